// Pads and the queries over waypoints: a pad's floor tile, the waypoint a
// position starts its route from, the strict quadrants, the unseen way, and
// the AI commands that set a character's presets.
#include "chr/chr_fixture.h"
#include "chr/pad_fixture.h"

#include "game/chr/padtile.h"
#include "game/level/bg.h"
#include "game/player/player.h"

#include <math.h>

#include <string>

namespace {

class Pads : public ChrStage {
  protected:
    void SetUp() override {
        ChrStage::SetUp();
        setup = std::make_unique<ScopedTestSetup>();
        clearRenderedRooms(); // earlier tests may leave rooms drawn: unseen ways read them
        // No current player left by another suite: id 248 names the current
        // player's body, and a stale player's prop may point at a record
        // this test fills with its own chr.
        reset_play_data_ptrs();
    }
    void TearDown() override {
        clearRenderedRooms();
        reset_play_data_ptrs();
        setup.reset();
        ChrStage::TearDown();
    }
    static void clearRenderedRooms(void) {
        for (s32 r = 0; r < BG_MAX_ROOMS; r++) g_BgRoomInfo[r].room_rendered = 0;
    }
    // A row of n square tiles of side 250 along z (tile k from z = 250k),
    // named "p<k+1>a", tile k in room k + 1 when rooms is set, else room 1.
    void bindRow(int n, bool rooms) {
        static bool sRooms;
        sRooms = rooms;
        StanGrid grid = {1, n, 250, [](int, int row) { return sRooms ? row + 1 : 1; }, nullptr};
        stanAddGrid(tiles, grid);
        tiles.bind();
    }
    // Waypoint k's pad at the middle of tile k, standing on it.
    void padsOnTiles(TestGraph &g) {
        for (size_t k = 0; k < g.pad.size(); k++) {
            g.pad[k].pos = {{125.0f, 0.0f, 250.0f * (f32)k + 125.0f}};
            g.pad[k].stan = tiles.at((int)k);
        }
    }
    ChrRecord *spawn(const coord3d &at, StandTile *tile) {
        coord3d pos = at;
        Model *m = newModel();
        PropRecord *p = m ? chrAllocate(m, &pos, 0.0f, tile, nullptr) : nullptr;
        return p ? p->chr : nullptr;
    }

  private:
    std::unique_ptr<ScopedTestSetup> setup;
};

// A pad on the tile its name gives (1), named by one tile but standing on
// another (2, the tile it stands on), and one on no tile with a name no tile
// has (0, none).
TEST_F(Pads, TileResultsOneTwoAndZero) {
    bindRow(2, false);
    struct Case {
        coord3d pos;
        const char *name;
        s32 rc;
        int tile; // -1 none
    } cases[] = {
        {{{50, 0, 200}}, "p1a", 1, 0},
        {{{50, 0, 450}}, "p1a", 2, 1},
        {{{200, 0, 50}}, "p1a", 2, 0}, // on the named tile, outside its first triangle
        {{{50, 0, 450}}, "p9z", 2, 1},
        {{{5000, 0, 5000}}, "p9z", 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.pos.x << "," << c.pos.z);
        PadRecord pad = {};
        pad.pos = c.pos;
        StandTile *tile = tiles.at(0);
        EXPECT_EQ(init_pathtable_something(&pad, c.name, &tile), c.rc);
        EXPECT_EQ(tile, c.tile < 0 ? nullptr : tiles.at(c.tile));
        EXPECT_EQ(pad.pos.x, c.pos.x); // the pad itself never moves
        EXPECT_EQ(pad.pos.z, c.pos.z);
    }
}

// The start of a route is the first waypoint found on the floor, or the
// last of its neighbours nearer than it - not the nearest one.
TEST_F(Pads, StartWaypointIsTheLastNearerNeighbour) {
    stanBindOneRoom(tiles);
    StandTile *floor = stanFirstTileInRoom(1);
    struct Case {
        std::vector<s32> neighbours;
        s32 want;
    } cases[] = {
        {{1, 2, 3}, 2}, // 1 is nearest, 2 nearer than 0 and last
        {{2, 1, 3}, 1},
        {{3}, 0},       // none nearer
    };
    coord3d pos = {{100, 0, 100}};
    for (const Case &c : cases) {
        TestGraph g({{0, c.neighbours, 0}, {1, {0}, 0}, {2, {0}, 0}, {3, {0}, 0}}, {{{}, {0, 1, 2, 3}}});
        g.pad[0].pos = {{500, 0, 500}};
        g.pad[0].stan = floor;
        g.pad[1].pos = {{110, 0, 100}};
        g.pad[2].pos = {{300, 0, 300}};
        g.pad[3].pos = {{900, 0, 900}};
        g.install();
        EXPECT_EQ(chrlvStanPathRelated(&pos, floor), g.w(c.want));
        // The other two queries take the nearest.
        EXPECT_EQ(waypointFindNearestToPos(&pos), g.w(1));
        EXPECT_EQ(waypointRefineNearestToPos(&pos, g.w(0)), c.want == 0 ? g.w(0) : g.w(1));
        EXPECT_EQ(get_ptrpreset_in_table_matching_tile(floor), g.w(0));
        EXPECT_TRUE(check_if_any_path_preset_lies_on_tile(floor));
        EXPECT_EQ(chrlvPadPresetRelated(&pos, g.w(2)), 2.0f * 200.0f * 200.0f);
    }
    // No waypoint on the floor: none.
    TestGraph none({{0, {}, 0}}, {{{}, {0}}});
    none.install();
    EXPECT_EQ(chrlvStanPathRelated(&pos, floor), nullptr);
    EXPECT_FALSE(check_if_any_path_preset_lies_on_tile(floor));
    // Of equally near waypoints the first in table order.
    TestGraph twins({{0, {}, 0}, {1, {}, 0}}, {{{}, {0, 1}}});
    twins.pad[0].pos = twins.pad[1].pos = {{200, 0, 100}};
    twins.install();
    EXPECT_EQ(waypointFindNearestToPos(&pos), twins.w(0));
}

// The floor search for a tile holding a waypoint gives up after 350 tiles.
TEST_F(Pads, TileSearchStopsAfterThreeHundredAndFiftyTiles) {
    bindRow(420, false);
    coord3d pos = {{125, 0, 125}};
    for (int at : {300, 400}) {
        TestGraph g({{0, {}, 0}}, {{{}, {0}}});
        g.pad[0].pos = {{125, 0, 250.0f * (f32)at + 125.0f}};
        g.pad[0].stan = tiles.at(at);
        g.install();
        EXPECT_EQ(chrlvStanPathRelated(&pos, tiles.at(0)), at == 300 ? g.w(0) : nullptr) << at;
    }
}

// A quarter turn from the heading is not ahead.
TEST_F(Pads, QuadrantsAreStrict) {
    bindRow(2, false);
    TestGraph g({{0, {1}, 0}, {1, {0}, 0}}, {{{}, {0, 1}}});
    g.pad[0].pos = {{125, 0, 125}};
    g.pad[0].stan = tiles.at(0);
    g.pad[1].pos = {{325, 0, -75}}; // a quarter turn to the right of +z
    g.install();
    coord3d pos = {{125, 0, -75}};
    const f32 halfPi = 1.5707964f;
    struct Case {
        f32 heading;
        s32 quadrant, want;
    } cases[] = {
        {0, 0, 0},      // straight on: pad 0 dead ahead
        {0, 2, 1},      // a quarter on: pad 0 exactly a quarter off, pad 1 ahead
        {0, 1, -1},     // behind: pad 1 exactly a quarter off
        {0, 4, -1},     // three quarters on: pad 0 exactly a quarter off
        {halfPi, 4, 0}, // a full turn, wrapped
        {halfPi, 0, 1},
        {0, 3, 0},      // other values leave the heading
    };
    for (const Case &c : cases)
        EXPECT_EQ(chrlvFindPathNeighborRelated(&pos, tiles.at(0), c.heading, c.quadrant), c.want)
            << c.heading << " " << c.quadrant;
    EXPECT_EQ(chrlvFindPathNeighborRelated(&pos, nullptr, 0, 0), -1);
}

// The way from a character to a point is unseen while none of the rooms it
// crosses is drawn.
TEST_F(Pads, UnseenWay) {
    bindRow(3, true);
    alloc_init_GUARDdata_entries(1);
    ChrRecord *chr = spawn({{125, 0, 125}}, tiles.at(0));
    ASSERT_NE(chr, nullptr);
    PadRecord pad = {};
    pad.pos = {{125, 0, 625}};
    pad.stan = tiles.at(2);
    EXPECT_TRUE(chrlvStanRoomRelatedPad(chr, &pad));
    g_BgRoomInfo[2].room_rendered = 1; // the room between
    EXPECT_FALSE(chrlvStanRoomRelatedPad(chr, &pad));
    g_BgRoomInfo[2].room_rendered = 0;
    g_BgRoomInfo[1].room_rendered = 1; // the character's own
    EXPECT_FALSE(chrlvStanRoomRelated(chr, &pad.pos, pad.stan));
    g_BgRoomInfo[1].room_rendered = 0;
    // A point beyond the wall: no way, so not known to be unseen.
    coord3d off = {{125, 0, -500}};
    EXPECT_FALSE(chrlvStanRoomRelated(chr, &off, nullptr));
    EXPECT_FALSE(chrlvStanRoomRelatedPad(chr, nullptr));
}

// A way through 20 rooms or more may have crossed more than the list
// holds: never unseen.
TEST_F(Pads, UnseenWayOfTwentyRoomsIsNot) {
    bindRow(22, true);
    alloc_init_GUARDdata_entries(1);
    ChrRecord *chr = spawn({{125, 0, 125}}, tiles.at(0));
    ASSERT_NE(chr, nullptr);
    for (int last : {18, 19}) {
        coord3d point = {{125, 0, 250.0f * (f32)last + 125.0f}};
        EXPECT_EQ(chrlvStanRoomRelated(chr, &point, tiles.at(last)), last == 18) << last + 1 << " rooms";
    }
}

// AI_TRYUnknown6e and 6f over a chain w0 - w1 - w2 - w3 along z.
TEST_F(Pads, PresetsFromTheGraph) {
    bindRow(4, false);
    TestGraph g({{0, {1}, 0}, {1, {0, 2}, 0}, {2, {1, 3}, 0}, {3, {2}, 0}}, {{{}, {0, 1, 2, 3}}});
    padsOnTiles(g);
    g.install();
    init_path_table_links();
    ASSERT_EQ(padgraphLastErrors(), 0);
    alloc_init_GUARDdata_entries(2);
    ChrRecord *chr = spawn(g.pad[1].pos, tiles.at(1)); // facing +z
    ASSERT_NE(chr, nullptr);
    PropRecord *me = testPlayerAt(g.pad[3].pos);
    me->stan = tiles.at(3);
    g_CurrentPlayer->vv_theta = 180.0f; // facing -z

    struct Case {
        bool nearPlayer;
        s32 value;
        bool ok;
        s32 pad;
    } cases[] = {
        {false, 0, true, 1},   // ahead of the chr: its own waypoint
        {false, 1, true, 0},   // behind it
        {false, 16, true, 2},  // the route's second waypoint toward the player
        {false, 32, true, 0},  // a step away from the player
        {true, 0, true, 2},    // ahead of the player (facing -z)
        {true, 1, true, 3},    // behind the player: the heading wraps to 0, and
                               // the player's own waypoint lies at angle 0
        {true, 16, true, 2},   // 16 and 32 as for 6e
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.nearPlayer ? "6f " : "6e ") << c.value);
        chr->padpreset1 = -1;
        const bool ok = c.nearPlayer ? chrlvSetPadPresetNearPlayer(chr, c.value)
                                     : check_2328_preset_set_with_method(chr, c.value);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(chr->padpreset1, c.pad);
    }
    // Sharing the nearest waypoint with the player: no second waypoint.
    me->pos = g.pad[1].pos;
    me->stan = tiles.at(1);
    chr->padpreset1 = -1;
    EXPECT_FALSE(check_2328_preset_set_with_method(chr, 16));
    EXPECT_EQ(chr->padpreset1, -1);
    // No player: the route values fail.
    reset_play_data_ptrs();
    EXPECT_FALSE(check_2328_preset_set_with_method(chr, 32));
    EXPECT_FALSE(chrlvSetPadPresetNearPlayer(chr, 0));
}

// The chr preset from a nearby character: a cube with its bounds, live
// characters only, the first in slot order.
TEST_F(Pads, NearbyChrPreset) {
    stanBindOneRoom(tiles);
    StandTile *floor = stanFirstTileInRoom(1);
    alloc_init_GUARDdata_entries(3);
    ChrRecord *self = spawn({{500, 0, 500}}, floor);
    ChrRecord *other = spawn({{600, 0, 450}}, floor);
    ASSERT_NE(self, nullptr);
    ASSERT_NE(other, nullptr);
    other->chrnum = 7;
    self->chrpreset1 = -1;
    EXPECT_FALSE(chrSetChrPresetToNearbyChr(self, 99.0f));
    EXPECT_EQ(self->chrpreset1, -1);
    EXPECT_TRUE(chrSetChrPresetToNearbyChr(self, 100.0f));
    EXPECT_EQ(self->chrpreset1, 7);
    other->actiontype = ACT_DEAD;
    self->chrpreset1 = -1;
    EXPECT_FALSE(chrSetChrPresetToNearbyChr(self, 1000.0f));
    other->actiontype = ACT_STAND;
    other->prop->pos = self->prop->pos;
    EXPECT_TRUE(chrSetChrPresetToNearbyChr(self, 0.0f));
    other->prop->pos.y += 0.5f;
    EXPECT_FALSE(chrSetChrPresetToNearbyChr(self, 0.0f));
}

// The setters: 252 and 9000 leave the running chr's own preset, and hand it
// to another chr.
TEST_F(Pads, PresetSetters) {
    stanBindOneRoom(tiles);
    alloc_init_GUARDdata_entries(2);
    ChrRecord *self = spawn({{500, 0, 500}}, stanFirstTileInRoom(1));
    ChrRecord *other = spawn({{600, 0, 500}}, stanFirstTileInRoom(1));
    ASSERT_NE(self, nullptr);
    ASSERT_NE(other, nullptr);
    self->chrnum = 3;
    other->chrnum = 4;
    self->chrpreset1 = 40;
    self->padpreset1 = 12;
    self->chrseeshot = 50;
    self->chrseedie = 51;
    struct Case {
        s32 id, want;
    } cases[] = {{252, 40}, {253, 3}, {251, 51}, {250, 50}, {249, 10003}, {248, 248}, {17, 17}};
    for (const Case &c : cases) {
        self->chrpreset1 = 40;
        chrSetChrPreset(self, c.id);
        EXPECT_EQ(self->chrpreset1, c.want) << c.id;
        other->chrpreset1 = -1;
        EXPECT_EQ(chrSetChrPreset2(self, 4, c.id), other);
        EXPECT_EQ(other->chrpreset1, c.want) << c.id;
    }
    EXPECT_EQ(chrSetChrPreset2(self, 99, 17), nullptr);

    chrSetPadPreset(self, 9000);
    EXPECT_EQ(self->padpreset1, 12);
    EXPECT_EQ(chrSetPadPresetByChrnum(self, 4, 9000), other);
    EXPECT_EQ(other->padpreset1, 12);
    chrSetPadPreset(self, 10002);
    EXPECT_EQ(self->padpreset1, 10002);
    EXPECT_EQ(chrSetPadPresetByChrnum(self, 253, 5), self);
    EXPECT_EQ(self->padpreset1, 5);
    EXPECT_EQ(chrSetPadPresetByChrnum(self, 99, 5), nullptr);
}

} // namespace
