// Stage 33's waypoint graph as the stage load leaves it: checked clean, the
// group left to the load filled in, the patrol paths, the pads' tile results
// and a route through all three rooms.
#include "level/level_fixture.h"

#include "game/chr/padhalllv.h"
#include "game/chr/padtile.h"
#include "game/chr/pads.h"
#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/prop/setup.h"

#include "../../tools/testcart_envrooms.h"
#include "../../tools/testcart_levels.h"

#include <string>

namespace {

class PadStage : public LevelTest {
  protected:
    std::string load33() {
        std::string err;
        std::string out = captured(1, [&] { err = captured(2, [&] { load(TC_ENV_FOG_STAGE, 1); }); });
        return err + out;
    }
};

TEST_F(PadStage, GraphOfStage33) {
    LEVEL_NEEDS_TEST_CART();
    const std::string log = load33();
    EXPECT_EQ(log.find("qv: waypoints:"), std::string::npos) << log;
    EXPECT_EQ(padgraphLastErrors(), 0);
    ASSERT_EQ(padgraphWaypointCount(), TC_DAM_WAYPOINTS);
    ASSERT_EQ(padgraphGroupCount(), TC_DAM_WAYGROUPS);
    const int rooms[TC_DAM_WAYPOINTS] = {1, 1, 2, 2, 3};
    const int groups[TC_DAM_WAYPOINTS] = {0, 0, 1, 1, 2};
    for (int i = 0; i < TC_DAM_WAYPOINTS; i++) {
        SCOPED_TRACE(i);
        waypoint *w = padgraphWaypoint(i);
        EXPECT_EQ(w->padID, kTcDamWaypoints[i].pad);
        EXPECT_EQ(w->groupNum, groups[i]); // w4's from the load
        PadRecord *pad = padgraphWaypointPad(w);
        ASSERT_NE(pad, nullptr);
        ASSERT_NE(pad->stan, nullptr);
        EXPECT_EQ(getTileRoom(pad->stan), rooms[i]);
    }
    for (int i = 0; i < TC_DAM_PATHS; i++) {
        const PathRecord &p = g_CurrentSetup.patrolpaths[i];
        EXPECT_EQ(p.ID, kTcDamPaths[i].id);
        EXPECT_EQ(p.isLoop & 1, kTcDamPaths[i].loop ? 1 : 0);
        EXPECT_EQ(p.len, i == 0 ? 3 : 4);
    }
    EXPECT_EQ(g_CurrentSetup.patrolpaths[TC_DAM_PATHS].waypoints, nullptr);

    // From room 2's far waypoint to room 3's: back through room 1.
    waypoint *route[6];
    ASSERT_EQ(waypointFindRoute(padgraphWaypoint(3), padgraphWaypoint(4), route, 6), 6);
    const int want[5] = {3, 2, 1, 0, 4};
    for (int k = 0; k < 5; k++) EXPECT_EQ(route[k], padgraphWaypoint(want[k])) << k;

    // The start of a route from guard A's pad, on room 1's first tile.
    PadRecord *guardA = setupGetPad(TC_DAM_PAD_GUARD_A);
    EXPECT_EQ(chrlvStanPathRelated(&guardA->pos, guardA->stan), padgraphWaypoint(0));
}

// The pads as the loader resolved them: on their named tiles (1), one named
// by room 1's tile lying in room 2 (2), and one off every tile under a name
// no tile has (0) - before the lint check moves it.
TEST_F(PadStage, PadTileResults) {
    LEVEL_NEEDS_TEST_CART();
    load33();
    const f32 scale = get_room_data_float2();
    struct Case {
        int pad, rc, room;
    } cases[] = {{TC_DAM_PAD_GUARD_A, 1, 1}, {TC_DAM_PAD_WAY2B, 1, 2}, {TC_DAM_PAD_MISNAMED, 2, 2}, {5, 0, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pad);
        PadRecord pad = {};
        for (int k = 0; k < 3; k++) pad.pos.f[k] = kTcDamPads[c.pad].pos[k] * scale;
        StandTile *tile = nullptr;
        EXPECT_EQ(init_pathtable_something(&pad, kTcDamPads[c.pad].name, &tile), c.rc);
        EXPECT_EQ(tile ? getTileRoom(tile) : -1, c.room);
    }
}

} // namespace
