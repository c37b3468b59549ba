// Tile walks, room lists, locus and volume tests, the line test with props
// and its height band, the breadth search and the special-tile test, on
// generated grids.
#include <gtest/gtest.h>

#include "game/level/bg.h"
#include "game/level/stan.h"
#include "game/prop/propcoll.h"
#include "level/stan_fixture.h"
#include "prop/prop_fixture.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

int oneRoom(int, int) { return 1; }

// A 5 x 5 grid of 100-unit tiles, rooms 1 to 5 by row, with a wall between
// tiles (1, 1) and (2, 1) (x = 200, z 100..200).
class StanWalkTest : public testing::Test {
protected:
    StanGrid g = {5, 5, 100, stanRowRoom, nullptr};
    StanFile f;
    int first = 0;
    ScopedPropPool pool{8};

    // A stage an earlier test loaded may join the grid's rooms by a portal,
    // which the room walk asks about: the grid has none.
    bg_portal_data_entry *savedPortals = nullptr;

    void SetUp() override {
        savedPortals = g_BgPortals;
        g_BgPortals = nullptr;
        ASSERT_TRUE(pool.ok());
        first = stanAddGrid(f, g);
        f.tile(idx(1, 1)).pts[2].link = -1;
        f.tile(idx(2, 1)).pts[0].link = -1;
        f.bind();
        stanResetHits();
    }
    void TearDown() override {
        stanUnbindForTest();
        g_BgPortals = savedPortals;
    }
    int idx(int c, int r) { return first + stanGridIndex(g, c, r); }
    StandTile *tile(int c, int r) { return f.at(idx(c, r)); }
};

const f32 kSquare240[] = {240, 140, 240, 160, 260, 160, 260, 140}; // x 240..260, z 140..160

TEST_F(StanWalkTest, WalksArriveCrossLinksAndStopAtWalls) {
    const struct {
        const char *what;
        int c, r;             // start tile
        f32 sx, sz, tx, tz;
        int ok;
        int endC, endR;       // the cursor afterwards
    } cases[] = {
        {"inside one tile", 0, 0, 20, 20, 80, 80, 1, 0, 0},
        {"destination on a linked edge ends beyond it", 0, 0, 50, 50, 100, 50, 1, 1, 0},
        {"across three tiles", 0, 0, 50, 50, 350, 50, 1, 3, 0},
        {"through a wall's end point", 1, 1, 150, 150, 250, 250, 1, 2, 2},
        {"across a wall", 1, 1, 150, 150, 250, 150, 0, 1, 1},
        {"out of the grid", 0, 0, 50, 50, -50, 50, 0, 0, 0},
    };
    for (const auto &c : cases) {
        StandTile *cursor = tile(c.c, c.r);
        EXPECT_EQ(walkTilesBetweenPoints_NoCallback(&cursor, c.sx, c.sz, c.tx, c.tz), c.ok) << c.what;
        EXPECT_EQ(cursor, tile(c.endC, c.endR)) << c.what;
    }
    // The last wall is remembered for sliding.
    coord3d a, b;
    ASSERT_EQ(getCollisionEdge_maybe(&a, &b), 1);
    EXPECT_EQ(stanSavedColl_tile, tile(0, 0));
    EXPECT_EQ(stanSavedColl_pointI, 0);
    EXPECT_FLOAT_EQ(a.x, 0);
    EXPECT_FLOAT_EQ(a.z, 0);
    EXPECT_FLOAT_EQ(b.z, 100);
    stanResetHits();
    EXPECT_EQ(getCollisionEdge_maybe(&a, &b), 0);
    StandTile *none = nullptr;
    EXPECT_EQ(walkTilesBetweenPoints_NoCallback(&none, 0, 0, 1, 1), 0);
}

TEST(StanWalk, StepLimitAndTilesWithoutPoints) {
    StanFile f;
    StanGrid strip = {510, 1, 10, oneRoom, nullptr};
    int first = stanAddGrid(f, strip);
    StanTileSpec empty;
    empty.id = 0x7000 << 8;
    empty.room = 2;
    empty.special = 0;
    int e = f.add(empty);
    f.bind();
    // 501 steps reach tile 501; the 502nd step fails there like a wall.
    StandTile *cursor = f.at(first);
    EXPECT_EQ(walkTilesBetweenPoints_NoCallback(&cursor, 5, 5, 5015, 5), 1);
    EXPECT_EQ(cursor, f.at(first + 501));
    cursor = f.at(first);
    EXPECT_EQ(walkTilesBetweenPoints_NoCallback(&cursor, 5, 5, 5025, 5), 0);
    EXPECT_EQ(cursor, f.at(first + 501));
    EXPECT_EQ(stanSavedColl_tile, f.at(first + 501));
    // A tile without points is an immediate arrival.
    cursor = f.at(e);
    EXPECT_EQ(walkTilesBetweenPoints_NoCallback(&cursor, 0, 0, 1000, 1000), 1);
    EXPECT_EQ(cursor, f.at(e));
    stanUnbindForTest();
}

TEST_F(StanWalkTest, RoomsBetweenPoints) {
    s32 rooms[8];
    StandTile *dest = nullptr;
    EXPECT_EQ(stanGetRoomsBetweenPoints(tile(0, 0), 50, 50, &dest, 50, 450, rooms, 8), 5);
    EXPECT_EQ(dest, tile(0, 4));
    for (int i = 0; i < 5; i++) EXPECT_EQ(rooms[i], i + 1);
    // The buffer's size caps the list.
    dest = nullptr;
    EXPECT_EQ(stanGetRoomsBetweenPoints(tile(0, 0), 50, 50, &dest, 50, 450, rooms, 3), 3);
    EXPECT_EQ(rooms[2], 3);
    // A known destination in the start's room: that room alone, no walk.
    dest = tile(4, 0);
    EXPECT_EQ(stanGetRoomsBetweenPoints(tile(0, 0), 50, 50, &dest, 9999, 9999, rooms, 8), 1);
    EXPECT_EQ(rooms[0], 1);
    // A known destination that the walk does not end on: 0.
    dest = tile(3, 3);
    EXPECT_EQ(stanGetRoomsBetweenPoints(tile(0, 0), 50, 50, &dest, 50, 450, rooms, 8), 0);
    // A failed walk: 0.
    dest = nullptr;
    EXPECT_EQ(stanGetRoomsBetweenPoints(tile(1, 1), 150, 150, &dest, 250, 150, rooms, 8), 0);
}

TEST_F(StanWalkTest, LocusAndVolumeCountNearWalls) {
    const struct {
        const char *what;
        f32 x, z, r;
        s32 locus, volume, collect;
    } cases[] = {
        {"free", 50, 50, 10, STAN_COLLISION_NONE, STAN_COLLISION_NONE, STAN_COLLISION_NONE},
        {"one wall", 5, 50, 10, STAN_COLLISION_FOUND, STAN_COLLISION_NONE, STAN_COLLISION_NONE},
        {"two walls in a corner", 5, 5, 10, STAN_COLLISION_FOUND, STAN_COLLISION_FOUND, STAN_COLLISION_FOUND},
        {"beside a linked edge", 50, 95, 10, STAN_COLLISION_NONE, STAN_COLLISION_NONE, STAN_COLLISION_NONE},
    };
    for (const auto &c : cases) {
        StandTile *cursor = tile(0, 0);
        EXPECT_EQ(stanLocusWalk(&cursor, c.x, c.z, c.r, nullptr, nullptr, nullptr, nullptr), c.locus) << c.what;
        cursor = tile(0, 0);
        EXPECT_EQ(stanTestVolume(&cursor, c.x, c.z, c.r, 0, 0, 0), c.volume) << c.what;
        s32 rooms[4], n = -1;
        cursor = tile(0, 0);
        EXPECT_EQ(stanCollectLocusRooms(&cursor, c.x, c.z, c.r, rooms, &n, 4), c.collect) << c.what;
    }
    s32 rooms[4], n = 0;
    StandTile *cursor = tile(0, 0);
    stanCollectLocusRooms(&cursor, 50, 95, 10, rooms, &n, 4);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(rooms[0], 1);
    EXPECT_EQ(rooms[1], 2);
}

TEST_F(StanWalkTest, LineTestWithPropsAndTheHeightBand) {
    PropRecord *prop = pool.addObject(2, kSquare240, 4, 80, 0);
    ASSERT_NE(prop, nullptr);
    const struct {
        const char *what;
        u32 types;
        f32 top, bottom, endTop, endBottom;
        s32 ok;
    } cases[] = {
        {"no types", 0, 0, 1, 0, 1, 1},
        {"other types", 2, 0, 1, 0, 1, 1},
        {"no band", 1, 0, 1, 0, 1, 0},
        {"band along the floor, prop below it", 1, 150, 90, 0, 1, 1},
        {"band along the floor, prop within it", 1, 150, 70, 0, 1, 0},
        {"prop above the band", 1, 0, -50, 0, 1, 1},
        {"sloped band rises over the prop", 1, 100, 50, 200, 150, 1},
        {"sloped band still low at the prop", 1, 100, 20, 200, 60, 0},
    };
    for (const auto &c : cases) {
        stanResetHits();
        StandTile *cursor = tile(2, 1);
        EXPECT_EQ(stanTestLineUnobstructed(&cursor, 210, 150, 290, 150, c.types, c.top, c.bottom, c.endTop,
                                           c.endBottom),
                  c.ok)
            << c.what;
        EXPECT_EQ(cursor, tile(2, 1)) << c.what;
        EXPECT_EQ(stanSavedColl_posData, c.ok ? nullptr : prop) << c.what;
        EXPECT_FLOAT_EQ(stanSavedColl_someMin, c.ok ? 1.0f : 30.0f / 80.0f) << c.what;
    }
    // The blocking edge is the prop's west edge, with the block diagnostics.
    StandTile *cursor = tile(2, 1);
    stanTestLineUnobstructed(&cursor, 210, 150, 290, 150, 1, 0, 1, 0, 1);
    coord3d a, b;
    ASSERT_EQ(getCollisionEdge_maybe(&a, &b), 1);
    EXPECT_FLOAT_EQ(a.x, 240);
    EXPECT_FLOAT_EQ(a.z, 140);
    EXPECT_FLOAT_EQ(b.z, 160);
    EXPECT_EQ(g_portBlockProp, prop);
    EXPECT_EQ(g_portBlockSrc, 1);
    EXPECT_EQ(g_portBlockGate, 0);
    EXPECT_EQ(stanFindFirstPropOnSegment(tile(2, 1), 210, 150, 290, 150, 1), prop);
    EXPECT_EQ(stanFindFirstPropOnSegment(tile(2, 1), 210, 150, 230, 150, 1), nullptr);
}

// A wall right after the start leaves a tiny free fraction; a prop beyond the
// wall never reaches the floor band's slopes, so nothing divides by it.
TEST_F(StanWalkTest, LineTestStoppedAtTheStartByAWall) {
    pool.addObject(2, kSquare240, 4, 80, 0);
    g_portBlockLo = 12345;
    StandTile *cursor = tile(1, 1);
    EXPECT_EQ(stanTestLineUnobstructed(&cursor, 199.5f, 150, 300, 150, 1, 100, 0, 0, 1), 0);
    EXPECT_NEAR(stanSavedColl_someMin, 0.5f / 100.5f, 1e-5);
    EXPECT_FALSE(isnan(stanSavedColl_someMin));
    EXPECT_EQ(stanSavedColl_posData, nullptr);
    EXPECT_EQ(g_portBlockLo, 12345);
    EXPECT_EQ(cursor, tile(1, 1));
}

TEST_F(StanWalkTest, VolumeTestWithProps) {
    PropRecord *prop = pool.addObject(2, kSquare240, 4, 80, 0);
    const struct {
        const char *what;
        f32 x, z, top, bottom;
        s32 result;
    } cases[] = {
        {"near the south edge", 250, 130, 0, 1, STAN_COLLISION_FOUND},
        {"too far", 250, 120, 0, 1, STAN_COLLISION_NONE},
        {"near a corner", 232, 132, 0, 1, STAN_COLLISION_FOUND},
        {"band above the prop", 250, 130, 200, 90, STAN_COLLISION_NONE},
        {"band over the prop", 250, 130, 100, 50, STAN_COLLISION_FOUND},
    };
    for (const auto &c : cases) {
        StandTile *cursor = tile(2, 1);
        EXPECT_EQ(stanTestVolume(&cursor, c.x, c.z, 15, 1, c.top, c.bottom), c.result) << c.what;
    }
    StandTile *cursor = tile(2, 1);
    stanTestVolume(&cursor, 250, 130, 15, 1, 100, 50);
    EXPECT_EQ(g_portBlockSrc, 2);
    EXPECT_EQ(g_portBlockGate, 1);
    EXPECT_EQ(g_portBlockTileUsed, tile(2, 1));
    EXPECT_EQ(g_portBlockRoomCount, 1);
    EXPECT_EQ(g_portBlockRooms[0], 2);
    EXPECT_EQ(stanSavedColl_posData, prop);
    coord3d a, b;
    ASSERT_EQ(getCollisionEdge_maybe(&a, &b), 1);
    // The west edge hits first (its corner is within reach); the south and
    // east edges lie no farther away, so they are not tested after it.
    EXPECT_FLOAT_EQ(a.x, 240);
    EXPECT_FLOAT_EQ(a.z, 140);
    EXPECT_FLOAT_EQ(b.x, 240);
    EXPECT_FLOAT_EQ(b.z, 160);
}

bool inRoom5(StandTile *t) { return getTileRoom(t) == 5; }
bool never(StandTile *) { return false; }

TEST_F(StanWalkTest, BreadthSearch) {
    EXPECT_EQ(stanFillSearch(tile(0, 0), inRoom5), tile(0, 4));
    EXPECT_EQ(stanFillSearch(tile(0, 4), inRoom5), tile(0, 4));
    EXPECT_EQ(stanFillSearch(tile(0, 0), never), nullptr);
}

TEST_F(StanWalkTest, SpecialTilesStepNeighboursAndLedges) {
    tile(1, 0)->mid.special = 1; // flags 0x86: reported
    tile(0, 1)->mid.special = 3; // flags 0xc5: a step neighbour
    tile(1, 1)->mid.special = 3;
    StandTileLocusCallbackRecord rec;
    StandTile *cursor = tile(0, 0);
    EXPECT_EQ(stanTileDistanceRelated(&cursor, 50, 50, 10, &rec), STAN_COLLISION_NONE);
    EXPECT_EQ(rec.specialTouched, 0);
    EXPECT_EQ(rec.count, 0);
    EXPECT_EQ(stanTileDistanceRelated(&cursor, 95, 50, 10, &rec), STAN_COLLISION_FOUND);
    EXPECT_EQ(rec.specialTouched, 1);
    EXPECT_EQ(stanTileDistanceRelated(&cursor, 50, 95, 10, &rec), STAN_COLLISION_NONE);
    EXPECT_EQ(rec.specialTouched, 0);
    EXPECT_EQ(rec.count, 1);
    StandTile *b = nullptr, *n = nullptr;
    coord3d corners[4];
    ASSERT_EQ(stanGetMoveJarnCollisionTiles(&b, &n, corners), 1);
    EXPECT_EQ(b, tile(0, 1));
    EXPECT_EQ(n, tile(1, 1));
    // Flat floors: the first arrangement holds: N's triple, then B's triple
    // point (2 + 2) mod 3 = 1, i.e. (0, 200).
    EXPECT_FLOAT_EQ(corners[0].x, 100);
    EXPECT_FLOAT_EQ(corners[0].z, 100);
    EXPECT_FLOAT_EQ(corners[3].x, 0);
    EXPECT_FLOAT_EQ(corners[3].z, 200);

    // A step up beside the start: reported only when both its ends are above.
    for (StanPt &p : f.tile(idx(1, 0)).pts) p.y = 50;
    f.bind();
    cursor = tile(0, 0);
    EXPECT_EQ(stanTestLocusEdgeAboveY(&cursor, 95, 50, 10, 30), STAN_COLLISION_FOUND);
    EXPECT_EQ(stanTestLocusEdgeAboveY(&cursor, 95, 50, 10, 60), STAN_COLLISION_NONE);
}

// The step neighbour and the remembered wall point into a stage's tiles: the
// next stage's load forgets them, as the game's next walk must not read the
// old tiles.
TEST_F(StanWalkTest, AStageLoadForgetsTheWalksTiles) {
    tile(0, 1)->mid.special = 3; // a step neighbour
    tile(1, 1)->mid.special = 3;
    StandTileLocusCallbackRecord rec;
    StandTile *cursor = tile(0, 0);
    EXPECT_EQ(stanTileDistanceRelated(&cursor, 50, 95, 10, &rec), STAN_COLLISION_NONE);
    cursor = tile(1, 1);
    EXPECT_EQ(walkTilesBetweenPoints_NoCallback(&cursor, 150, 150, 250, 150), 0);
    StandTile *b = nullptr, *n = nullptr;
    coord3d corners[4], ea, eb;
    ASSERT_EQ(stanGetMoveJarnCollisionTiles(&b, &n, corners), 1);
    ASSERT_EQ(getCollisionEdge_maybe(&ea, &eb), 1);

    StanFile next;
    stanAddGrid(next, g);
    next.bind();
    EXPECT_EQ(stanGetMoveJarnCollisionTiles(&b, &n, corners), 0);
    EXPECT_EQ(getCollisionEdge_maybe(&ea, &eb), 0);
    EXPECT_EQ(stanSavedColl_tile, nullptr);
}

// A locus walk from no tile reports its surroundings once through the
// diagnostic vector, which reads its switch once per process.
TEST_F(StanWalkTest, ALocusWalkFromNoTileReportsItsSurroundings) {
    const char *was = getenv("QV_DUMP_JARN");
    const std::string saved = was ? was : "";
    setenv("QV_DUMP_JARN", "1", 1);
    auto walk = [] {
        StandTile *none = nullptr;
        s32 rooms[4];
        s32 count = 0;
        stanCollectLocusRooms(&none, 50, 50, 10, rooms, &count, 4);
        fflush(stderr);
        _exit(0);
    };
    EXPECT_EXIT(walk(), ::testing::ExitedWithCode(0),
        "qv: locusnull visited/cat/start/stanbase/s0..s3 0\\.00 1\\.00 -1\\.00 [1-9][0-9]*\\.00 -1\\.00 -1\\.00 "
        "-1\\.00 -1\\.00\n");
    if (was) {
        setenv("QV_DUMP_JARN", saved.c_str(), 1);
    } else {
        unsetenv("QV_DUMP_JARN");
    }
}

// A prop blocking the line leaves the cursor where a walk from the start to
// the blocking point ends, not where the unobstructed walk got to.
TEST_F(StanWalkTest, APropBlockWalksAgainToTheBlockingPoint) {
    const f32 square[] = {240, 40, 240, 60, 260, 60, 260, 40}; // x 240..260, z 40..60
    PropRecord *prop = pool.addObject(1, square, 4, 80, 0);
    ASSERT_NE(prop, nullptr);
    StandTile *cursor = tile(0, 0);
    EXPECT_EQ(stanTestLineUnobstructed(&cursor, 50, 50, 450, 50, 1, 0, 1, 0, 1), 0);
    EXPECT_EQ(stanSavedColl_posData, prop);
    EXPECT_FLOAT_EQ(stanSavedColl_someMin, 190.0f / 400.0f);
    EXPECT_EQ(cursor, tile(2, 0)) << "the free walk ends on tile (4, 0)";
    cursor = tile(0, 0);
    EXPECT_EQ(stanTestLineUnobstructed(&cursor, 50, 50, 450, 50, 2, 0, 1, 0, 1), 1);
    EXPECT_EQ(cursor, tile(4, 0));
}

int rampY(int col, int) { return col * 40; }

// The floor-following band rises with the floor from the start to the end
// of the line (or to the wall that stops it, measured on the full line): a
// low prop on the way up stays under it.
TEST(StanWalk, TheFloorFollowingBandRisesWithTheFloor) {
    const f32 square[] = {240, 40, 240, 60, 260, 60, 260, 40}; // the prop at f = 0.475
    struct Case {
        const char *what;
        bool wall;       // between tiles (3, 0) and (4, 0): f* = 0.875
        f32 propTop;
        s32 ok;
        bool blocked;    // the prop is the remembered collision
    } cases[] = {
        // Band -20..80 over the floor: at the prop the floor is 76 above the start.
        {"the band passes over a low prop", false, 40, 1, false},
        {"a prop reaching into the band", false, 60, 0, true},
        // The wall ends the line at x 400 (floor 120) after 0.875 of it.
        {"up to a wall, over the low prop", true, 44, 0, false},
        {"up to a wall, into the band", true, 50, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StanGrid g = {5, 1, 100, oneRoom, rampY};
        StanFile f;
        int first = stanAddGrid(f, g);
        if (c.wall) {
            f.tile(first + 3).pts[2].link = -1;
            f.tile(first + 4).pts[0].link = -1;
        }
        f.bind();
        stanResetHits();
        ScopedPropPool pool{8};
        ASSERT_TRUE(pool.ok());
        PropRecord *prop = pool.addObject(1, square, 4, c.propTop, 0);
        StandTile *cursor = f.at(first);
        EXPECT_EQ(stanTestLineUnobstructed(&cursor, 50, 50, 450, 50, 1, 80, -20, 0, 1), c.ok);
        EXPECT_EQ(stanSavedColl_posData, c.blocked ? prop : nullptr);
        stanUnbindForTest();
    }
}

} // namespace
