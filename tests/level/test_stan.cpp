// Collision tiles: binding and the room index (with a room byte past the
// tables), tile names and sizes, floor heights and the floor queries.
#include <gtest/gtest.h>

#include "game/level/stan.h"
#include "level/stan_fixture.h"
#include "port_hwpace.h"
#include "romfile_convert.h"

#include "../../tools/testcart_levels.h"
#include "test_text.h"

#include <math.h>
#include <string.h>

#include <functional>
#include <string>

namespace {

// One square tile of side 100 at (x0, z0) with height y, no links.
StanTileSpec square(uint32_t id, int room, int x0, int z0, int y) {
    StanTileSpec t;
    t.id = id;
    t.room = room;
    t.special = 0;
    t.pts = {{x0, y, z0, -1}, {x0, y, z0 + 100, -1}, {x0 + 100, y, z0 + 100, -1}, {x0 + 100, y, z0, -1}};
    return t;
}

class StanTest : public testing::Test {
protected:
    void TearDown() override { stanUnbindForTest(); }
};

TEST_F(StanTest, NamesPackAndMatch) {
    const struct {
        const char *name;
        s32 result;
        u16 hi;
        u8 lo;
    } cases[] = {
        {"p12a", 0, 12, 0},         {"q12a3", 3, 0x800c, 3},    {"p32767z7", 25 * 8 + 7, 0x7fff, 207},
        {"p12a8", -1, 0xffff, 0xff}, {"p12", -1, 0xffff, 0xff},  {"x1a", -1, 0xffff, 0xff},
        {"p40000a", -1, 0xffff, 0xff}, {"pa", -1, 0xffff, 0xff}, {"p1a0", -1, 0xffff, 0xff},
        {"p1ab", -1, 0xffff, 0xff},  {"", -1, 0xffff, 0xff},
    };
    for (const auto &c : cases) {
        u16 hi = 0;
        u8 lo = 0;
        EXPECT_EQ(stanPackId(c.name, &hi, &lo), c.result) << c.name;
        EXPECT_EQ(hi, c.hi) << c.name;
        EXPECT_EQ(lo, c.lo) << c.name;
    }

    StanFile f;
    f.add(square(12 << 8, 1, 0, 0, 0));
    f.add(square(0x800c03, 1, 100, 0, 0));
    f.add(square(12 << 8, 1, 200, 0, 0)); // the same name again: the first wins
    f.bind();
    uint32_t calls = g_PortHwWork[0], compared = g_PortHwWork[1];
    EXPECT_EQ(stanMatchTileName("p12a"), f.at(0));
    EXPECT_EQ(stanMatchTileName("q12a3"), f.at(1));
    EXPECT_EQ(stanMatchTileName("p13a"), nullptr);
    EXPECT_EQ(stanMatchTileName("p12a8"), nullptr);
    EXPECT_EQ(stanMatchTileName(""), nullptr);
    EXPECT_EQ(g_PortHwWork[0] - calls, 5u);
    EXPECT_EQ(g_PortHwWork[1] - compared, 1u + 2u + 3u);
}

TEST_F(StanTest, TileSizesAndTheEndOfTheWalk) {
    const int sizes[12] = {32, 32, 32, 32, 40, 48, 56, 64, 72, 80, 88, 0};
    for (int n = 0; n < 12; n++) EXPECT_EQ(stanTileSize(n), sizes[n]) << n;
    EXPECT_EQ(stanTileSize(15), 0);

    StanFile f;
    StanTileSpec tri = square(1 << 8, 1, 0, 0, 0);
    tri.pts.pop_back();
    f.add(tri);
    f.add(square(2 << 8, 1, 100, 0, 0));
    f.add(square(3 << 8, 1, 200, 0, 0));
    StandFile *file = f.bind();
    EXPECT_EQ((u8 *)f.at(1) - (u8 *)f.at(0), 32);
    EXPECT_EQ(stanNextTile(f.at(0)), f.at(1));
    EXPECT_EQ((u8 *)f.at(2) - (u8 *)f.at(1), 40);
    EXPECT_EQ(stanNextTile(f.at(2)), nullptr);
    // A point count of 11 ends every walk over the file at that tile.
    f.at(1)->tail.pointCount = 11;
    stanLoadFile(file);
    EXPECT_EQ(stanNextTile(f.at(0)), nullptr);
    EXPECT_EQ(stanMatchTileName("p3a"), nullptr);
}

TEST_F(StanTest, RoomIndexTakesTheLastRunAndWidensBounds) {
    StanFile f;
    f.add(square(1 << 8, 3, 0, 0, 0));
    f.add(square(2 << 8, 4, 100, 0, 0));
    f.add(square(3 << 8, 3, 200, 0, 10)); // a second run of room 3 replaces the first
    f.add(square(4 << 8, 3, 300, 0, 20));
    f.bind();
    EXPECT_EQ(stanIndexedRoomCount(), 5);
    EXPECT_EQ(stanFirstTileInRoom(3), f.at(2));
    EXPECT_EQ(stanFirstTileInRoom(4), f.at(1));
    EXPECT_EQ(stanFirstTileInRoom(0), nullptr);
    // Room 3's bounds now span x 200..400: a point in its first run's tile
    // finds nothing, one in the second run finds the tile.
    coord3d early = {{50, 100, 50}}, late = {{350, 100, 50}};
    EXPECT_EQ(stanFindTileBelowPos(&early, nullptr, nullptr), nullptr);
    EXPECT_EQ(stanFindTileBelowPos(&late, nullptr, nullptr), f.at(3));
}

// The converter's fixture holds a tile whose room byte is 0xEF and links that
// address far past the file: the index leaves that tile out (one log line)
// and every such link reads as a wall.
TEST_F(StanTest, ConvertedFixtureWithAnOutOfRangeRoom) {
    TcLevelFile tc = tcLevelStan();
    std::vector<uint8_t> d = tc.be;
    logOf([&] { romfileStanConvert(d.data(), (uint32_t)d.size(), "Tbg_test_all_p_stanZ", nullptr); });
    std::string log = logOf([&] { stanLoadFile((StandFile *)d.data()); });
    EXPECT_EQ(log, "qv: stan: 1 tiles with a room above 138 left out of the room index (first: id 00abcd room 239)\n");
    EXPECT_EQ(stanIndexedRoomCount(), 3);
    StandTile *first = stanFirstTileInRoom(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ((u8 *)first - d.data(), (long)tc.at["tiles"]);
    EXPECT_EQ((u8 *)stanFirstTileInRoom(2) - d.data(), (long)tc.at["tile_10points"]);
    for (StandTile *t = first; t; t = stanNextTile(t))
        for (int k = 0; k < t->tail.pointCount; k++) EXPECT_EQ(stanGetLinkedTile(t, k), nullptr);
    // The queries run over every tile (the small ones name triple points
    // they do not have) without reading outside them.
    coord3d pos = {{-150, 100, 0x3002}};
    stanFindTileBelowPos(&pos, nullptr, nullptr);
    float x = 0, y = 0, z = 0;
    stanFindNearestFreeTilePoint(&x, &y, &z, 5);
}

TEST_F(StanTest, FloorHeightOfSlopedAndVerticalTiles) {
    StanFile f;
    StanTileSpec slope = square(1 << 8, 1, 0, 0, 0);
    slope.pts[2].y = 100; // y = x
    slope.pts[3].y = 100;
    f.add(slope);
    StanTileSpec wall = square(2 << 8, 1, 0, 0, 0);
    wall.pts = {{0, 10, 0, -1}, {0, 20, 100, -1}, {0, 30, 50, -1}};
    f.add(wall);
    f.bind();
    EXPECT_FLOAT_EQ(stanGetPositionYValue(f.at(0), 50, 50), 50.0f);
    EXPECT_FLOAT_EQ(stanGetPositionYValue(f.at(0), 25.5f, 80), 25.5f);
    EXPECT_FLOAT_EQ(stanGetPositionYValue(f.at(1), 40, 40), 10.0f); // L = 0: the triple's first y
    EXPECT_FLOAT_EQ(stanGetPositionYValue(nullptr, 1, 1), 0.0f);
    setLevelScale(2.0f); // world x 25 is file x 50
    EXPECT_FLOAT_EQ(stanGetPositionYValue(f.at(0), 25, 25), 25.0f);
    EXPECT_FLOAT_EQ(stanGetPositionYValue(f.at(1), 40, 40), 5.0f);
}

TEST_F(StanTest, TileBelowPicksTheHighestFloorNotAbove) {
    StanFile f;
    f.add(square(1 << 8, 1, 0, 0, 0));
    f.add(square(2 << 8, 2, 0, 0, 200)); // a floor above, same plan
    f.bind();
    const struct {
        float y;
        int tile;
        float h;
    } cases[] = {{300, 1, 200}, {200, 1, 200}, {199, 0, 0}, {0, 0, 0}, {-1, -1, 0}};
    for (const auto &c : cases) {
        coord3d pos = {{50, c.y, 50}};
        float h = -99;
        StandTile *t = stanFindTileBelowPos(&pos, nullptr, &h);
        EXPECT_EQ(t, c.tile < 0 ? nullptr : f.at(c.tile)) << c.y;
        if (t) EXPECT_FLOAT_EQ(h, c.h) << c.y;
        else EXPECT_FLOAT_EQ(h, -99) << c.y;
    }
}

TEST_F(StanTest, TileBelowHonoursOnlyFourListedRooms) {
    StanFile f;
    f.add(square(1 << 8, 2, 0, 0, 0));
    f.bind();
    coord3d pos = {{50, 10, 50}};
    const u8 fifth[] = {5, 6, 7, 8, 2, 255};
    const u8 listed[] = {9, 2, 255};
    const u8 endsFirst[] = {255, 2};
    EXPECT_EQ(stanFindTileBelowPos(&pos, fifth, nullptr), nullptr);
    EXPECT_EQ(stanFindTileBelowPos(&pos, listed, nullptr), f.at(0));
    EXPECT_EQ(stanFindTileBelowPos(&pos, endsFirst, nullptr), nullptr);
    EXPECT_EQ(stanFindTileBelowPos(&pos, nullptr, nullptr), f.at(0));
}

TEST_F(StanTest, TileBelowOnASharedEdgeGoesToTheEarlierRoom) {
    // Two triangles of the same height sharing the diagonal of a square.
    StanFile f;
    StanTileSpec a, b;
    a.id = 1 << 8;
    a.room = 1;
    a.special = 0;
    a.pts = {{0, 0, 0, -1}, {0, 0, 100, -1}, {100, 0, 100, 1}};
    b.id = 2 << 8;
    b.room = 2;
    b.special = 0;
    b.pts = {{0, 0, 0, 0}, {100, 0, 100, -1}, {100, 0, 0, -1}};
    f.add(a);
    f.add(b);
    f.bind();
    coord3d onEdge = {{50, 5, 50}}, inB = {{60, 5, 40}}, justPastTheEdge = {{51, 5, 49}};
    EXPECT_EQ(stanFindTileBelowPos(&onEdge, nullptr, nullptr), f.at(0));
    EXPECT_EQ(stanFindTileBelowPos(&inB, nullptr, nullptr), f.at(1));
    // Within A's 2-unit tolerance, but the walk back from A ends on B.
    EXPECT_EQ(stanFindTileBelowPos(&justPastTheEdge, nullptr, nullptr), f.at(1));
}

// Points at the ends of the 16-bit range: the cross products reach 2^32.
TEST_F(StanTest, ZeroAreaAcrossTheWholeCoordinateRange) {
    StanFile f;
    StanTileSpec line = square(1 << 8, 1, 0, 0, 0), wide = square(2 << 8, 1, 0, 0, 0);
    line.pts = {{-32768, 0, -32768, -1}, {32767, 0, 32767, -1}, {32766, 0, 32766, -1}};
    wide.pts = {{-32768, 0, -32768, -1}, {32767, 0, 32767, -1}, {32767, 0, -32768, -1}};
    f.add(line);
    f.add(wide);
    f.bind();
    EXPECT_TRUE(stanTileHasZeroArea(f.at(0)));
    EXPECT_FALSE(stanTileHasZeroArea(f.at(1)));
}

TEST_F(StanTest, EdgeAndInsideTests) {
    StanFile f;
    StanTileSpec t = square(1 << 8, 1, 0, 0, 0);
    t.rgb[0] = 0xf;
    t.rgb[1] = 0x1;
    t.rgb[2] = 0x0;
    f.add(t);
    StanTileSpec flat = square(2 << 8, 1, 0, 0, 0);
    flat.pts = {{0, 0, 0, -1}, {50, 0, 50, -1}, {100, 0, 100, -1}};
    f.add(flat);
    f.bind();
    StandTile *s = f.at(0);
    EXPECT_FLOAT_EQ(getShortest2dDispToInfTileEdge(s, 0, 30, 50), 30.0f);
    EXPECT_FLOAT_EQ(getShortest2dDispToInfTileEdge(s, 0, -5, 50), -5.0f);
    EXPECT_FLOAT_EQ(getShortest2dDispToInfTileEdge(s, 3, 30, 20), 20.0f); // edge 3 wraps to point 0
    EXPECT_TRUE(isPointInsideTriStandTileUnscaled_Maybe(s, 10, 50));
    EXPECT_FALSE(isPointInsideTriStandTileUnscaled_Maybe(s, -0.5f, 50));
    EXPECT_TRUE(stanTestPointWithinTileBoundsMaybe(s, -1.5f, 50));
    EXPECT_FALSE(stanTestPointWithinTileBoundsMaybe(s, -2.5f, 50));
    EXPECT_TRUE(stanPointProjectsOntoTileEdge(s, 0, 10, 50));
    EXPECT_FALSE(stanPointProjectsOntoTileEdge(s, 0, 10, 100));
    EXPECT_FALSE(stanTileHasZeroArea(s));
    EXPECT_TRUE(stanTileHasZeroArea(f.at(1)));
    u8 rgb[3];
    copy_tile_RGB_as_24bit(s, 0, 0, rgb);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 17);
    EXPECT_EQ(rgb[2], 0);
    copy_tile_RGB_as_24bit(nullptr, 0, 0, rgb);
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 3 * 255);
    setLevelScale(2.0f);
    EXPECT_FLOAT_EQ(getShortest2dDispToInfTileEdgeUnscaled(s, 0, 15, 25), 15.0f);
    coord3d mid, in0;
    getTileMidPoint(s, &mid); // triple (0,0), (0,100), (100,100) in file units
    EXPECT_NEAR(mid.x, 100.0f / 3 / 2, 1e-4);
    EXPECT_NEAR(mid.z, 200.0f / 3 / 2, 1e-4);
    getPointJustInsideOfTileTriple(s, 0, &in0);
    EXPECT_NEAR(in0.x, mid.x * 0.1f, 1e-4);
    EXPECT_NEAR(in0.z, mid.z * 0.1f, 1e-4);
}

TEST_F(StanTest, NearestFreePointSkipsQTilesAndCounts) {
    StanFile f;
    StanGrid g = {3, 3, 100, stanRowRoom, nullptr};
    int first = stanAddGrid(f, g);
    f.bind();
    StandTile *middle = f.at(first + stanGridIndex(g, 1, 1));
    coord3d mid;
    getTileMidPoint(middle, &mid);
    uint32_t w2 = g_PortHwWork[2], w3 = g_PortHwWork[3], w4 = g_PortHwWork[4];
    float x = mid.x + 1, y = 0, z = mid.z;
    EXPECT_EQ(stanFindNearestFreeTilePoint(&x, &y, &z, 10), middle);
    EXPECT_FLOAT_EQ(x, mid.x);
    EXPECT_FLOAT_EQ(z, mid.z);
    EXPECT_EQ(g_PortHwWork[2] - w2, 1u);
    EXPECT_EQ(g_PortHwWork[3] - w3, 9u);
    EXPECT_EQ(g_PortHwWork[4] - w4, 36u);
    // A "q" tile is never a candidate.
    middle->id |= 0x800000;
    x = mid.x + 1, z = mid.z;
    StandTile *t = stanFindNearestFreeTilePoint(&x, &y, &z, 10);
    EXPECT_NE(t, middle);
    EXPECT_NE(t, nullptr);
    // A radius that reaches a wall from every candidate: nothing qualifies.
    x = 1, y = 2, z = 3;
    EXPECT_EQ(stanFindNearestFreeTilePoint(&x, &y, &z, 500), nullptr);
    EXPECT_FLOAT_EQ(x, 1);
    EXPECT_FLOAT_EQ(z, 3);
}

} // namespace

namespace {

// The test cartridge's stage-57 tiles, converted as the ROM layer serves
// them and bound at the stage's level scale.
TEST_F(StanTest, TestCartridgeStage57Tiles) {
    TcLevelFile tc = tcLevelBgxStan();
    std::vector<uint8_t> d = tc.be;
    int ok = 0;
    logOf([&] { ok = romfileStanConvert(d.data(), (uint32_t)d.size(), "TbgxZ", nullptr); });
    ASSERT_EQ(ok, 1);
    stanDetermineEOF((StandFile *)d.data(), 0, (u32)(uintptr_t)d.data());
    stanLoadFile((StandFile *)d.data());
    setLevelScale(TC_BGX_LEVELSCALE);

    StandTile *q = stanMatchTileName("q1a3");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(getTileRoom(q), 2);
    coord3d spawn = {{TC_BGX_SPAWN_X, TC_BGX_SPAWN_FLOOR + 10, TC_BGX_SPAWN_Z}};
    float h = 0;
    EXPECT_EQ(stanFindTileBelowPos(&spawn, nullptr, &h), q);
    EXPECT_NEAR(h, TC_BGX_SPAWN_FLOOR, 1e-3);

    StandTile *p1 = stanMatchTileName("p1a"), *p2 = stanMatchTileName("p2a"), *p5 = stanMatchTileName("p5a");
    StandTile *deca = stanMatchTileName("p3a"), *vert = stanMatchTileName("p4a"), *p6 = stanMatchTileName("p6a");
    ASSERT_TRUE(p1 && p2 && p5 && deca && vert && p6);
    EXPECT_EQ(deca->tail.pointCount, 10);
    EXPECT_EQ(g_StanTileSpecialFlags[deca->mid.special] & 0x02, 0x02);
    EXPECT_EQ(stanFirstTileInRoom(1), p6); // room 1's second run
    EXPECT_FLOAT_EQ(stanGetPositionYValue(vert, 0, 0), 0.0f);
    // Linked edges carry a walk from the square through the pentagon onto
    // the step tile; the square's south edge is a wall.
    const float s = 1.0f / TC_BGX_LEVELSCALE;
    StandTile *cursor = p1;
    EXPECT_EQ(walkTilesBetweenPoints_NoCallback(&cursor, 100 * s, 100 * s, 420 * s, 200 * s), 1);
    EXPECT_EQ(cursor, p5);
    cursor = p1;
    EXPECT_EQ(walkTilesBetweenPoints_NoCallback(&cursor, 100 * s, 100 * s, 100 * s, -50 * s), 0);
    // Beside the pentagon's edge to the step tile: a step neighbour.
    StandTileLocusCallbackRecord rec;
    cursor = p2;
    EXPECT_EQ(stanTileDistanceRelated(&cursor, 340 * s, 170 * s, 20 * s, &rec), STAN_COLLISION_NONE);
    EXPECT_EQ(rec.count, 1);
}

} // namespace
