// Travel on the loaded stage 33, states started directly on guard A: the two
// patrol paths' steps, bad paths refused, go-tos across the waypoint groups
// walked on screen to "ARRIVE gopos-tgt", go-tos stopped by ten characters
// that saw their target, off-screen travel hopping pad to pad in leg time
// and staying when the end is occupied, the arrival test between updates,
// the re-plan countdown, and doors opened on the way.
#include "level/level_fixture.h"

#include "game/chr/chraction.h"
#include "game/chr/chrlvquery.h"
#include "game/chr/chrtravel.h"
#include "game/chr/pads.h"
#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/anim.h"
#include "game/model/animtable.h"
#include "game/model/modelinst.h"
#include "game/prop/door.h"
#include "game/prop/prop.h"
#include "game/prop/setup.h"
#include "game/prop/setupfile.h"

#include "../../tools/testcart_envrooms.h"
#include "../../tools/testcart_levels.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class ChrTravel : public LevelTest {
  protected:
    void SetUp() override {
        LevelTest::SetUp();
        savedSeen = g_SeenJarnRecentlyGuardCount;
        savedClock = g_ClockTimer;
        savedTimer = g_GlobalTimer;
        unsetenv("QV_AIDBG");
        chrTravelResetSwitches();
        // The travel animations' forward steps (the start-up's figures are
        // not measured in the tests): 4 units a frame walking, 8 running.
        memcpy(savedFigures, g_AnimLocomotionFigures, sizeof savedFigures);
        const f32 figures[ANIMTABLE_LOCOMOTION_COUNT] = {4, 8, 12, 4, 8, 12, 4, 8, 8};
        memcpy(g_AnimLocomotionFigures, figures, sizeof figures);
    }
    void TearDown() override {
        memcpy(g_AnimLocomotionFigures, savedFigures, sizeof savedFigures);
        g_SeenJarnRecentlyGuardCount = savedSeen;
        g_ClockTimer = savedClock;
        g_GlobalTimer = savedTimer;
        for (s32 r = 0; r < 8; r++)
            g_BgRoomInfo[r].room_rendered = 0;
        unsetenv("QV_AIDBG");
        chrTravelResetSwitches();
        LevelTest::TearDown();
    }
    // Loads stage 33; guard A standing on its pad, on screen, its rooms drawn
    // (or all unseen).
    ChrRecord *loadGuardA(bool seen = true) {
        std::string err;
        captured(1, [&] { err = captured(2, [&] { load(TC_ENV_FOG_STAGE, 1); }); });
        GuardRecord *g = (GuardRecord *)setupGetPtrToCommandByIndex(TC_DAM_GUARD_A);
        ChrRecord *c = g ? g->Data : nullptr;
        if (!c) return nullptr;
        g_GlobalTimer = 1000;
        g_ClockTimer = 2;
        g_SeenJarnRecentlyGuardCount = 0;
        c->lastmoveok60 = g_GlobalTimer;
        c->actiontype = ACT_STAND;
        modelSetAnimSpeed(c->model, 0.5f, 0.0f);
        if (seen)
            c->prop->flags |= PROPFLAG_ONSCREEN;
        else
            c->prop->flags &= (u8)~PROPFLAG_ONSCREEN;
        for (s32 r = 1; r < 8; r++)
            g_BgRoomInfo[r].room_rendered = seen ? 1 : 0;
        return c;
    }
    static bool place(ChrRecord *c, f32 x, f32 z) {
        StandTile *t = c->prop->stan;
        if (!walkTilesBetweenPoints_NoCallback(&t, c->prop->pos.x, c->prop->pos.z, x, z)) return false;
        c->prop->pos.x = x;
        c->prop->pos.z = z;
        c->prop->stan = t;
        return true;
    }
    // One update of a chr on screen: it covers up to step units toward the
    // point it turns toward (what its animation would do), then its state
    // runs. A wall stops it.
    static void walk(ChrRecord *c, f32 step) {
        const waydata &wd = c->actiontype == ACT_PATROL ? c->act_patrol.waydata : c->act_gopos.waydata;
        c->prevpos = c->prop->pos;
        const f32 dx = wd.pos_copy.x - c->prop->pos.x, dz = wd.pos_copy.z - c->prop->pos.z;
        const f32 d = sqrtf(dx * dx + dz * dz);
        g_GlobalTimer += g_ClockTimer;
        if (d > 0.0f) {
            const f32 f = d < step ? 1.0f : step / d;
            if (place(c, c->prop->pos.x + dx * f, c->prop->pos.z + dz * f)) c->lastmoveok60 = g_GlobalTimer;
        }
        if (c->actiontype == ACT_PATROL)
            chrlvTickPatrol(c);
        else if (c->actiontype == ACT_GOPOS)
            chrlvTickGoPos(c);
    }
    static PadRecord *waypointPadOf(s32 wp) { return padgraphWaypointPad(padgraphWaypoint(wp)); }

    s32 savedSeen = 0, savedClock = 0, savedTimer = 0;
    f32 savedFigures[ANIMTABLE_LOCOMOTION_COUNT] = {};
};

// Path 0 is open over three waypoints: 0, 1, 2, 1, 0, 1. Path 1 loops over
// four: 0, 1, 2, 3, 0. Steps backwards reverse the direction.
TEST_F(ChrTravel, PatrolSteps) {
    LEVEL_NEEDS_TEST_CART();
    ChrRecord *c = loadGuardA();
    ASSERT_NE(c, nullptr);
    struct Case {
        int path;
        std::vector<int> steps;
    } const cases[] = {{0, {0, 1, 2, 1, 0, 1}}, {1, {0, 1, 2, 3, 0, 1}}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.path);
        PathRecord *path = &g_CurrentSetup.patrolpaths[k.path];
        ASSERT_TRUE(if_actor_able_set_on_path(c, path));
        ASSERT_EQ(c->actiontype, ACT_PATROL);
        c->act_patrol.nextstep = 0;
        c->act_patrol.forward = 1;
        std::vector<int> seen;
        for (size_t i = 0; i < k.steps.size(); i++) {
            seen.push_back(c->act_patrol.nextstep);
            chrlvAdvancePatrolStep(c);
        }
        EXPECT_EQ(seen, k.steps);
        // The pad aimed at is the current step's.
        PadRecord *pad = waypointPadOf(path->waypoints[c->act_patrol.nextstep]);
        EXPECT_EQ(c->act_patrol.waydata.pos.x, pad->pos.x);
        EXPECT_EQ(c->act_patrol.waydata.mode, WAYMODE_0);
    }
    // Two steps back from step 1 of the open path going forward: 0, then 1.
    c->act_patrol.path = &g_CurrentSetup.patrolpaths[0];
    c->act_patrol.nextstep = 1;
    s32 forward = 1;
    EXPECT_EQ(chrlvPatrolCalculateStep(c, &forward, -2), 1);
    EXPECT_EQ(forward, 1);
    EXPECT_EQ(chrlvPatrolCalculateStep(c, &forward, 0), 1);
}

// A path of one waypoint, or naming a waypoint outside the table, is refused
// and the chr keeps its state; so is any patrol of a dying chr.
TEST_F(ChrTravel, BadPathsRefused) {
    LEVEL_NEEDS_TEST_CART();
    ChrRecord *c = loadGuardA();
    ASSERT_NE(c, nullptr);
    s32 one[] = {0, -1}, outside[] = {0, 99, -1};
    PathRecord paths[] = {{one, 7, 0, 1}, {outside, 8, 1, 2}};
    for (PathRecord &p : paths) {
        EXPECT_FALSE(if_actor_able_set_on_path(c, &p));
        EXPECT_EQ(c->actiontype, ACT_STAND);
    }
    EXPECT_FALSE(if_actor_able_set_on_path(c, nullptr));
    c->actiontype = ACT_DIE;
    EXPECT_FALSE(if_actor_able_set_on_path(c, &g_CurrentSetup.patrolpaths[0]));
    EXPECT_FALSE(chrGoToPad(c, TC_DAM_PAD_WAY2B, SPEED_RUN));
    EXPECT_EQ(c->actiontype, ACT_DIE);
}

// Guard A runs from room 1 to room 2's far waypoint pad (its route crosses
// from group 0 to group 1; the way is open, so shortcuts skip waypoints) and
// to room 3's pad behind portal 1's door (round the wall to w0's pad first,
// then round the doorway's end of the wall, not the room's corner, through the
// portal); each time it stands when it arrives.
TEST_F(ChrTravel, GoToAcrossGroupsArrives) {
    LEVEL_NEEDS_TEST_CART();
    struct Case {
        int pad, lastWaypoint;
        bool viaWaypoint;
    } const cases[] = {{TC_DAM_PAD_WAY2B, 3, false}, {TC_DAM_PAD_ROOM3, 4, true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.pad);
        ChrRecord *c = loadGuardA();
        ASSERT_NE(c, nullptr);
        setEnv("QV_AIDBG", "1");
        chrTravelResetSwitches();
        ASSERT_TRUE(chrGoToPad(c, k.pad, SPEED_RUN));
        ASSERT_EQ(c->actiontype, ACT_GOPOS);
        EXPECT_EQ(c->act_gopos.waydata.mode, WAYMODE_0); // seen: no off-screen leg
        EXPECT_EQ(c->act_gopos.waypoints[0], padgraphWaypoint(0));
        EXPECT_EQ(c->act_gopos.target_path, padgraphWaypoint(k.lastWaypoint));
        std::string err;
        int n = 0;
        std::string log = captured(1, [&] {
            err = captured(2, [&] {
                while (c->actiontype == ACT_GOPOS && n++ < 3000)
                    walk(c, 12.0f);
            });
        });
        log += err;
        EXPECT_EQ(c->actiontype, ACT_STAND) << log;
        EXPECT_NE(log.find("ARRIVE gopos-tgt"), std::string::npos) << log;
        EXPECT_EQ(log.find("ARRIVE gopos-wp") != std::string::npos, k.viaWaypoint) << log;
        PadRecord *pad = setupGetPad(k.pad);
        EXPECT_LT(hypotf(c->prop->pos.x - pad->pos.x, c->prop->pos.z - pad->pos.z), 40.0f);
        EXPECT_EQ(getTileRoom(c->prop->stan), getTileRoom(pad->stan));
    }
}

// Ten characters that saw their target recently: no go-to starts, and one
// already going stops and stands.
TEST_F(ChrTravel, SeenRecentlyStopsGoTos) {
    LEVEL_NEEDS_TEST_CART();
    ChrRecord *c = loadGuardA();
    ASSERT_NE(c, nullptr);
    g_SeenJarnRecentlyGuardCount = 10;
    EXPECT_FALSE(chrGoToPad(c, TC_DAM_PAD_WAY2B, SPEED_WALK));
    EXPECT_EQ(c->actiontype, ACT_STAND);
    g_SeenJarnRecentlyGuardCount = 9;
    ASSERT_TRUE(chrGoToPad(c, TC_DAM_PAD_WAY2B, SPEED_WALK));
    g_SeenJarnRecentlyGuardCount = 10;
    walk(c, 12.0f);
    EXPECT_EQ(c->actiontype, ACT_STAND);
    EXPECT_EQ(c->act_stand.checkfacingwall, 1u);
    // Pad 9000 without a preset, a negative pad and a pad the file lacks.
    g_SeenJarnRecentlyGuardCount = 0;
    c->padpreset1 = -1;
    EXPECT_FALSE(chrGoToPad(c, CHR_PAD_PRESET, SPEED_RUN));
    EXPECT_FALSE(chrGoToPad(c, -1, SPEED_RUN));
    EXPECT_FALSE(chrGoToPad(c, TC_DAM_PADS, SPEED_RUN));
    EXPECT_EQ(c->actiontype, ACT_STAND);
}

// Unseen: the patrol jumps to its next pad once the time walking the leg
// would take has passed, and on to the one after; with another chr standing
// on the next pad it stays and walks on screen.
TEST_F(ChrTravel, UnseenPatrolHopsPadToPad) {
    LEVEL_NEEDS_TEST_CART();
    ChrRecord *c = loadGuardA(false);
    ASSERT_NE(c, nullptr);
    PathRecord *path = &g_CurrentSetup.patrolpaths[0];
    ASSERT_TRUE(if_actor_able_set_on_path(c, path));
    ASSERT_EQ(c->act_patrol.waydata.mode, WAYMODE_MAGIC);
    const waydata &wd = c->act_patrol.waydata;
    const f32 perUnit = modelGetAbsAnimSpeed(c->model) * g_AnimLocomotionFigures[0];
    ASSERT_GT(perUnit, 0.0f);
    for (int leg = 0; leg < 2; leg++) {
        SCOPED_TRACE(leg);
        const coord3d start = c->prop->pos;
        const s32 step = c->act_patrol.nextstep;
        PadRecord *pad = waypointPadOf(path->waypoints[step]);
        // The updates the leg takes, as the distance covered adds up.
        f32 done = 0.0f;
        int updates = 0;
        while (done < wd.segdisttotal) {
            done += (f32)g_ClockTimer * perUnit;
            updates++;
        }
        for (int i = 1; i < updates; i++) {
            g_GlobalTimer += g_ClockTimer;
            chrlvTickPatrol(c);
            ASSERT_EQ(c->prop->pos.x, start.x) << i;
        }
        g_GlobalTimer += g_ClockTimer;
        chrlvTickPatrol(c);
        EXPECT_EQ(c->prop->pos.x, pad->pos.x);
        EXPECT_EQ(c->prop->pos.z, pad->pos.z);
        EXPECT_EQ(c->prop->stan, pad->stan);
        EXPECT_NE(c->act_patrol.nextstep, step);
        EXPECT_EQ(c->act_patrol.waydata.mode, WAYMODE_MAGIC);
    }
    // Guard B on the next pad: the leg ends where it started, on screen.
    GuardRecord *gb = (GuardRecord *)setupGetPtrToCommandByIndex(TC_DAM_GUARD_B);
    ASSERT_NE(gb, nullptr);
    ChrRecord *b = gb->Data;
    PadRecord *next = waypointPadOf(path->waypoints[c->act_patrol.nextstep]);
    ASSERT_TRUE(place(b, next->pos.x, next->pos.z));
    chrDetectRooms(b);
    const coord3d start = c->prop->pos;
    for (int i = 0; i < 2000 && c->act_patrol.waydata.mode == WAYMODE_MAGIC; i++) {
        g_GlobalTimer += g_ClockTimer;
        chrlvTickPatrol(c);
    }
    EXPECT_EQ(c->act_patrol.waydata.mode, WAYMODE_0);
    EXPECT_EQ(c->prop->pos.x, start.x);
    EXPECT_EQ(c->prop->pos.z, start.z);
    EXPECT_EQ(c->act_patrol.lastvisible60, g_GlobalTimer);
}

// The arrival test: a move that passes the pad within range between two
// updates arrives although neither end is within range; moving away, or
// passing wide, does not; a chr that stays arrives only within range.
TEST(ChrArrival, BetweenUpdates) {
    struct Case {
        const char *what;
        coord3d a, c;
        bool arrives;
    } const cases[] = {
        {"passes through", {{-100, 0, 10}}, {{100, 0, 10}}, true},
        {"passes wide", {{-100, 0, 40}}, {{100, 0, 40}}, false},
        {"moves away", {{20, 0, 0}}, {{100, 0, 0}}, false},
        {"stops within range", {{-100, 0, 0}}, {{-25, 0, 0}}, true},
        {"stands within range", {{10, 0, 10}}, {{10, 0, 10}}, true},
        {"stands outside", {{40, 0, 0}}, {{40, 0, 0}}, false},
        {"both ends on one side", {{-100, 0, -50}}, {{-31, 0, 50}}, false},
    };
    const coord3d t = {{0, 0, 0}};
    for (const Case &k : cases)
        EXPECT_EQ(chrlvIsArrivingLaterallyAtPos(&k.a, &k.c, &t, 30.0f) != 0, k.arrives) << k.what;
}

// The re-plan countdown: 2 e + 300 for e clock units to the next waypoint,
// so 100 units to go re-plans after 500; a chr that does not move forward
// waits the longest countdown rather than dividing by nothing.
TEST_F(ChrTravel, ReplanCountdown) {
    LEVEL_NEEDS_TEST_CART();
    ChrRecord *c = loadGuardA();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(chrGoToPad(c, TC_DAM_PAD_WAY2B, SPEED_RUN));
    const f32 per = chrlvModelScaleAnimationRelated(c) * modelGetAbsAnimSpeed(c->model);
    ASSERT_GT(per, 0.0f);
    PadRecord *wp = waypointPadOf(0);
    // 100 units to go, all along x.
    c->prop->pos.x = wp->pos.x - 100.5f * per;
    c->prop->pos.z = wp->pos.z;
    ASSERT_EQ(chrlvMovementTargetRelated(c), 100);
    c->act_gopos.unk5a = 0;
    g_ClockTimer = 4;
    chrlvPlotCourseRelated(c);
    EXPECT_EQ(c->act_gopos.unk5a, 500);
    int updates = 0;
    while (c->act_gopos.unk5a != 0 && updates < 200) {
        chrlvPlotCourseRelated(c);
        updates++;
    }
    EXPECT_EQ(updates, 125); // 124 x 4 leaves 4, which is not above 4: re-plan
    EXPECT_EQ(c->actiontype, ACT_GOPOS);

    modelSetAnimSpeed(c->model, 0.0f, 0.0f);
    EXPECT_EQ(chrlvMovementTargetRelated(c), 32767);
    c->act_gopos.unk5a = 0;
    chrlvPlotCourseRelated(c);
    EXPECT_EQ(c->act_gopos.unk5a, 65535);
}

// Doors on the way, checked every tenth update: a closed door within 200
// units between the chr and its point opens and the chr waits idling; one
// flagged never to be opened by walking chrs, or 200 units away, does not.
TEST_F(ChrTravel, DoorsOnTheWay) {
    LEVEL_NEEDS_TEST_CART();
    ChrRecord *c = loadGuardA();
    ASSERT_NE(c, nullptr);
    ObjectRecord *obj = (ObjectRecord *)setupGetPtrToCommandByIndex(TC_DAM_DOOR);
    ASSERT_NE(obj, nullptr);
    ASSERT_NE(obj->prop, nullptr);
    DoorRecord *door = (DoorRecord *)obj;
    const coord3d dp = obj->prop->pos;
    struct Case {
        const char *what;
        f32 away;
        u32 flags2;
        bool pushed, opens, waits;
    } const cases[] = {
        {"within reach", 120.0f, 0, false, true, true},
        {"flagged", 120.0f, PROPFLAG2_20000000, false, false, false},
        {"too far", 260.0f, 0, false, false, false},
        // A door pushing the chr: it opens the door but walks on.
        {"pushed", 120.0f, 0, true, true, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        door->openstate = DOORSTATE_STATIONARY;
        door->openPosition = 0.0f;
        const u32 savedFlags = obj->flags2;
        obj->flags2 |= k.flags2;
        chrlvWalkingAnimationRelated(c);
        ASSERT_TRUE(place(c, dp.x, dp.z + k.away));
        // The cartridge's door is tall: its centre lies 342 units above the
        // floor, beyond the reach in three dimensions. Level with it, the
        // distance along the floor decides.
        c->prop->pos.y = dp.y;
        c->hidden = k.pushed ? (u16)(c->hidden | CHRHIDDEN_OFFSCREEN_PATROL)
                             : (u16)(c->hidden & ~CHRHIDDEN_OFFSCREEN_PATROL);
        c->actiontype = ACT_PATROL;
        c->act_patrol.path = &g_CurrentSetup.patrolpaths[0];
        c->act_patrol.speed = 0.0f;
        waydata &wd = c->act_patrol.waydata;
        wd = {};
        wd.age = 10;
        wd.unk03 = 1; // the point turned toward stays beyond the door
        wd.pos_copy = {{dp.x, dp.y, dp.z - 200.0f}};
        c->lastmoveok60 = 0;
        coord3d goal = wd.pos_copy;
        chrlvTravelTick(c, &goal, nullptr, &wd);
        EXPECT_EQ(door->openstate == DOORSTATE_OPENING, k.opens);
        EXPECT_EQ(c->lastmoveok60 == g_GlobalTimer, k.waits);
        // A door found keeps the pushed mark; none found clears it.
        EXPECT_EQ((c->hidden & CHRHIDDEN_OFFSCREEN_PATROL) != 0, k.pushed && k.opens);
        obj->flags2 = savedFlags;
    }
    // Not a tenth update: no door check at all.
    door->openstate = DOORSTATE_STATIONARY;
    ASSERT_TRUE(place(c, dp.x, dp.z + 120.0f));
    c->act_patrol.waydata.age = 11;
    coord3d goal = c->act_patrol.waydata.pos_copy;
    chrlvTravelTick(c, &goal, nullptr, &c->act_patrol.waydata);
    EXPECT_EQ(door->openstate, DOORSTATE_STATIONARY);
}

// QV_AIDBG: level 1 prints stuck re-plans and arrivals, level 2 also a crumb
// on every update whose stage time is a multiple of 16.
TEST_F(ChrTravel, DiagnosticLines) {
    LEVEL_NEEDS_TEST_CART();
    ChrRecord *c = loadGuardA();
    ASSERT_NE(c, nullptr);
    auto run = [&](const char *level, s32 at, const std::function<void()> &fn) {
        setEnv("QV_AIDBG", level);
        chrTravelResetSwitches();
        g_GlobalTimer = at;
        std::string err;
        std::string out = captured(1, [&] { err = captured(2, fn); });
        return err + out;
    };
    ASSERT_TRUE(if_actor_able_set_on_path(c, &g_CurrentSetup.patrolpaths[0]));
    const std::string crumb = run("2", 1024, [&] { chrlvTickPatrol(c); });
    EXPECT_EQ(crumb.rfind("qv: aidbg t=1024 chr=2 POS walk dist=", 0), 0u) << crumb;
    EXPECT_NE(crumb.find(" spd="), std::string::npos) << crumb;
    EXPECT_EQ(run("2", 1026, [&] { chrlvTickPatrol(c); }).find("POS"), std::string::npos);
    EXPECT_EQ(run("1", 1040, [&] { chrlvTickPatrol(c); }).find("POS"), std::string::npos);
    EXPECT_EQ(run("0", 1056, [&] { chrlvTickPatrol(c); }).find("aidbg"), std::string::npos);

    ASSERT_TRUE(chrGoToPad(c, TC_DAM_PAD_WAY2B, SPEED_RUN));
    c->lastmoveok60 = 1100 - 61;
    char want[96];
    snprintf(want, sizeof want, "qv: aidbg t=1100 chr=2 REPLOT pos=(%.0f %.0f)\n", c->prop->pos.x,
             c->prop->pos.z);
    EXPECT_NE(run("1", 1100, [&] { chrlvTickGoPos(c); }).find(want), std::string::npos);
}

// A pad on a wall: the go-to's destination stands 1.1 widths off it along
// the pad's up vector, on the floor tile reached from the pad.
TEST_F(ChrTravel, WallPadDestinationMovedOff) {
    LEVEL_NEEDS_TEST_CART();
    ChrRecord *c = loadGuardA();
    ASSERT_NE(c, nullptr);
    PadRecord *pad = setupGetPad(TC_DAM_PAD_WALL);
    ASSERT_LT(pad->up.y, 0.5f);
    ASSERT_TRUE(chrGoToPad(c, TC_DAM_PAD_WALL, SPEED_WALK));
    const f32 off = 1.1f * c->chrwidth;
    EXPECT_FLOAT_EQ(c->act_gopos.targetpos.x, pad->pos.x + pad->up.x * off);
    EXPECT_FLOAT_EQ(c->act_gopos.targetpos.z, pad->pos.z + pad->up.z * off);
    ASSERT_NE(c->act_gopos.target, nullptr);
    EXPECT_EQ(getTileRoom(c->act_gopos.target), 1);
}

// Unseen, a go-to hops waypoint to waypoint; between hops the chr's place
// for the mines is part way along the leg; at the destination it faces
// along the last leg and stands.
TEST_F(ChrTravel, UnseenGoToHopsAndStands) {
    LEVEL_NEEDS_TEST_CART();
    ChrRecord *c = loadGuardA(false);
    ASSERT_NE(c, nullptr);
    // A point in room 2 beside its far waypoint's pad.
    PadRecord *w3 = waypointPadOf(3);
    coord3d dest = {{w3->pos.x + 60.0f, w3->pos.y, w3->pos.z - 60.0f}};
    StandTile *destTile = w3->stan;
    ASSERT_TRUE(walkTilesBetweenPoints_NoCallback(&destTile, w3->pos.x, w3->pos.z, dest.x, dest.z));
    ASSERT_TRUE(plot_course_for_actor(c, &dest, destTile, SPEED_WALK));
    ASSERT_EQ(c->act_gopos.waydata.mode, WAYMODE_MAGIC);
    PadRecord *prev = padgraphWaypointPad(c->act_gopos.target_path);
    // Part way along the first leg.
    for (int i = 0; i < 3; i++) {
        g_GlobalTimer += g_ClockTimer;
        chrlvTickGoPos(c);
    }
    const waydata &wd = c->act_gopos.waydata;
    ASSERT_GT(wd.segdistdone, 0.0f);
    ASSERT_LT(wd.segdistdone, wd.segdisttotal);
    coord3d at, point;
    StandTile *tile;
    chrlvGetPatrolPercentOrPosition(c, &at);
    chrlvActGoposRelated(c, &point, &tile);
    const f32 f = wd.segdistdone / wd.segdisttotal;
    EXPECT_NEAR(at.x, c->prop->pos.x + (point.x - c->prop->pos.x) * f, 0.01f);
    EXPECT_NEAR(at.z, c->prop->pos.z + (point.z - c->prop->pos.z) * f, 0.01f);
    int n = 0;
    while (c->actiontype == ACT_GOPOS && n++ < 20000) {
        g_GlobalTimer += g_ClockTimer;
        chrlvTickGoPos(c);
    }
    ASSERT_EQ(c->actiontype, ACT_STAND);
    EXPECT_EQ(c->act_stand.checkfacingwall, 1u);
    EXPECT_EQ(c->prop->pos.x, dest.x);
    EXPECT_EQ(c->prop->pos.z, dest.z);
    EXPECT_EQ(c->prop->stan, destTile);
    f32 facing = atan2f(dest.x - prev->pos.x, dest.z - prev->pos.z);
    if (facing < 0.0f) facing += 6.2831855f;
    EXPECT_NEAR(getsubroty(c->model), facing, 1e-4f);
}

// Running to a point: the expected time runs down first, then the arrival
// radius grows by the ground a run covers; arriving, or stuck, the chr
// stands.
TEST_F(ChrTravel, RunToPosition) {
    LEVEL_NEEDS_TEST_CART();
    ChrRecord *c = loadGuardA();
    ASSERT_NE(c, nullptr);
    auto start = [&](f32 dist) {
        c->actiontype = ACT_RUNPOS;
        c->act_runpos.pos = {{c->prop->pos.x + dist, c->prop->pos.y, c->prop->pos.z}};
        c->act_runpos.neardist = CHR_ARRIVE_RANGE;
        c->act_runpos.eta60 = 10;
        c->act_runpos.turnspeed = 0.0f;
        c->invalidmove = 0;
        c->prevpos = c->prop->pos;
        c->lastmoveok60 = g_GlobalTimer;
    };
    g_ClockTimer = 4;
    start(100.0f);
    std::vector<s32> eta;
    std::vector<f32> near;
    for (int i = 0; i < 6 && c->actiontype == ACT_RUNPOS; i++) {
        c->lastmoveok60 = g_GlobalTimer;
        chrlvTickRunPos(c);
        eta.push_back(c->act_runpos.eta60);
        near.push_back(c->act_runpos.neardist);
    }
    // 10, 6, 2, -2; then the radius grows 4 x 8 x 0.5 = 16 a tick: 46, 62,
    // 78, 94, and at 110 the chr (not moving) is within it.
    EXPECT_EQ(eta, (std::vector<s32>{6, 2, -2, -2, -2, -2}));
    EXPECT_EQ(near, (std::vector<f32>{30, 30, 30, 46, 62, 78}));
    for (int i = 0; i < 2; i++)
        chrlvTickRunPos(c);
    EXPECT_EQ(c->actiontype, ACT_RUNPOS);
    chrlvTickRunPos(c);
    EXPECT_EQ(c->actiontype, ACT_STAND);
    // A blocked move stands at once.
    start(100.0f);
    c->invalidmove = 1;
    chrlvTickRunPos(c);
    EXPECT_EQ(c->actiontype, ACT_STAND);
    EXPECT_EQ(c->act_stand.checkfacingwall, 1u);
    // The eta of a run: half the per-frame distance, 0 for a run that does
    // not move.
    EXPECT_EQ(chrlvRunPosEta60(100.0f, 4.0f), 50);
    EXPECT_EQ(chrlvRunPosEta60(100.0f, 0.0f), 0);
    EXPECT_EQ(chrlvRunPosEta60(1e9f, 1e-9f), 32767);
}

} // namespace
