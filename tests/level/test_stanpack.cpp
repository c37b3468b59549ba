// Collision-tile files that were not converted: the packed copy, the
// gap-tolerant search for the next tile, the cache and its reusable buffer,
// and the fatal line when no memory is left.
#include <gtest/gtest.h>

#include "game/level/stan.h"
#include "level/stan_fixture.h"
#include "test_text.h"

#include <string.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

namespace {

std::list<std::vector<uint32_t>> gBlocks;
int gAllocs;

void *testAlloc(u32 size) {
    gAllocs++;
    gBlocks.emplace_back(size / 4 + 1, 0xA5A5A5A5u);
    return gBlocks.back().data();
}

void *noMemory(u32) { return nullptr; }

// One square tile of side 100 at (x0, 0), no links.
StanTileSpec square(uint32_t id, int room, int x0) {
    StanTileSpec t;
    t.id = id;
    t.room = room;
    t.special = 0;
    t.pts = {{x0, 0, 0, -1}, {x0, 0, 100, -1}, {x0 + 100, 0, 100, -1}, {x0 + 100, 0, 0, -1}};
    return t;
}

// The tiles of a packed copy in order: their ids.
std::vector<uint32_t> idsOf(const StandFile *packed) {
    std::vector<uint32_t> ids;
    const u8 *p = (const u8 *)packed->ptr_firstroom;
    for (u32 w; memcpy(&w, p, 4), w != 0; p += stanTileSize(((const StandTile *)p)->tail.pointCount))
        ids.push_back(((const StandTile *)p)->id);
    return ids;
}

class StanPackTest : public testing::Test {
protected:
    void SetUp() override {
        gAllocs = 0;
        stanPackSetAllocatorForTest(testAlloc);
    }
    void TearDown() override {
        stanSetFileConverted(1);
        stanUnbindForTest();
        stanPackSetAllocatorForTest(nullptr);
        gBlocks.clear();
    }
};

// Two linked squares of room 1 and a square of room 2, laid out with gaps:
// the copy holds them back to back after a header of addresses, so links
// and the room index work on it.
TEST_F(StanPackTest, PackedCopyBindsBackToBack) {
    StanFile f;
    StanGrid g = {2, 1, 100, nullptr, nullptr};
    stanAddGrid(f, g);
    f.add(square(3 << 8, 2, 300));
    f.bind();
    StanRawFile raw = stanRawFrom(f, {2, 5, 0}, {0, 0});
    StandFile *packed = portStanPackForProbe(raw.file());
    ASSERT_NE(packed, raw.file());
    EXPECT_EQ(gAllocs, 1);
    const u8 *base = (const u8 *)packed;
    const size_t header = 12 + 4 * 2;
    EXPECT_EQ(packed->stanfile, 0u);
    EXPECT_EQ((const u8 *)packed->ptr_firstroom, base + header);
    // Room entries keep the stored offsets from the start of the file, gaps
    // included.
    EXPECT_EQ((const u8 *)packed->rooms[0], base + raw.tileAt[0] * 4);
    EXPECT_EQ((const u8 *)packed->rooms[1], base + raw.tileAt[2] * 4);
    EXPECT_EQ(packed->rooms[2], nullptr);
    // The tiles are the fixture's own bytes in the fixture's own layout.
    EXPECT_EQ(memcmp(packed->ptr_firstroom, f.at(0), 3 * 40), 0);
    EXPECT_EQ(idsOf(packed), (std::vector<uint32_t>{1 << 8, 2 << 8, 3 << 8}));
    // A second probe finds the cached copy.
    EXPECT_EQ(portStanPackForProbe(raw.file()), packed);
    EXPECT_EQ(gAllocs, 1);

    stanUnbindForTest();
    stanSetFileConverted(0);
    stanDetermineEOF(raw.file(), 0, (u32)(uintptr_t)raw.file());
    stanLoadFile(raw.file());
    EXPECT_EQ(gAllocs, 1);
    StandTile *west = stanMatchTileName("p1a"), *east = stanMatchTileName("p2a");
    ASSERT_NE(west, nullptr);
    EXPECT_EQ((const u8 *)west, base + header);
    EXPECT_EQ(stanFirstTileInRoom(2), (StandTile *)(base + header + 80));
    StandTile *cursor = west;
    EXPECT_EQ(walkTilesBetweenPoints_NoCallback(&cursor, 50, 50, 150, 50), 1);
    EXPECT_EQ(cursor, east);
    coord3d pos = {{350, 10, 50}};
    EXPECT_EQ(stanFindTileBelowPos(&pos, nullptr, nullptr), stanFirstTileInRoom(2));
}

// What lies between two tiles decides whether the second one is found.
TEST_F(StanPackTest, GapTolerantSearchForTheNextTile) {
    // A tile without an id in room 5: a header word, then mid and tail
    // (point count in the tail's low nibble) and three points.
    auto nameless = [](uint32_t points) {
        std::vector<uint32_t> w = {5u << 24, points << 16};
        w.resize(points >= 1 && points <= 3 ? 8 : 2, 0);
        return w;
    };
    struct Case {
        const char *what;
        std::vector<uint32_t> between;
        std::vector<uint32_t> ids;
    };
    std::vector<uint32_t> zeros31(31, 0), zeros32(32, 0);
    const Case cases[] = {
        {"31 zero words are a gap", zeros31, {1 << 8, 2 << 8}},
        {"32 zero words end the list", zeros32, {1 << 8}},
        {"the word unst ends the list", {kStanRawEndWord}, {1 << 8}},
        {"a nameless tile with 3 points is a tile", nameless(3), {1 << 8, 0, 2 << 8}},
        {"a nameless word with no points ends the list", nameless(0), {1 << 8}},
    };
    for (const Case &c : cases) {
        StanFile f;
        f.add(square(1 << 8, 1, 0));
        f.add(square(2 << 8, 1, 100));
        f.bind();
        StanRawFile raw = stanRawFrom(f, {}, {}, false);
        size_t second = raw.tileAt[1];
        raw.mem.insert(raw.mem.begin() + (long)second, c.between.begin(), c.between.end());
        raw.mem[1] = (uint32_t)(uintptr_t)(raw.mem.data() + 3);
        StandFile *packed = portStanPackForProbe(raw.file());
        ASSERT_NE(packed, raw.file()) << c.what;
        EXPECT_EQ(idsOf(packed), c.ids) << c.what;
        EXPECT_EQ((const u8 *)packed->ptr_firstroom, (const u8 *)packed + 12) << c.what;
    }
}

// One buffer is reused by a later file that fits, which drops the copy it
// held from the cache; a larger file takes a new buffer and the earlier
// copy stays cached.
TEST_F(StanPackTest, CacheAndTheReusedBuffer) {
    StanFile fa, fb, fc;
    for (int i = 0; i < 3; i++) fa.add(square((uint32_t)(10 + i) << 8, 1, 100 * i));
    fb.add(square(20 << 8, 1, 0));
    for (int i = 0; i < 5; i++) fc.add(square((uint32_t)(30 + i) << 8, 1, 100 * i));
    fa.bind();
    fb.bind();
    fc.bind();
    StanRawFile a = stanRawFrom(fa, {}, {}), b = stanRawFrom(fb, {}, {}), c = stanRawFrom(fc, {}, {});

    StandFile *pa = portStanPackForProbe(a.file());
    StandFile *pb = portStanPackForProbe(b.file());
    EXPECT_EQ(pb, pa);
    EXPECT_EQ(gAllocs, 1);
    EXPECT_EQ(idsOf(pb), (std::vector<uint32_t>{20 << 8}));
    // a's copy was dropped: it is packed again, into the same buffer.
    EXPECT_EQ(portStanPackForProbe(a.file()), pa);
    EXPECT_EQ(idsOf(pa), (std::vector<uint32_t>{10 << 8, 11 << 8, 12 << 8}));
    EXPECT_EQ(gAllocs, 1);
    StandFile *pc = portStanPackForProbe(c.file());
    EXPECT_NE(pc, pa);
    EXPECT_EQ(gAllocs, 2);
    EXPECT_EQ(portStanPackForProbe(a.file()), pa);
    EXPECT_EQ(idsOf(pa), (std::vector<uint32_t>{10 << 8, 11 << 8, 12 << 8}));
    EXPECT_EQ(gAllocs, 2);
    // portStanPack packs without asking the cache.
    EXPECT_NE(portStanPack(a.file()), pa);
}

// A stage's bank can hold another file at the same address later: the
// cached copy is used only while it still matches the file.
TEST_F(StanPackTest, AChangedFileAtTheSameAddressIsPackedAgain) {
    StanFile f;
    f.add(square(1 << 8, 1, 0));
    f.add(square(2 << 8, 1, 100));
    f.bind();
    StanRawFile raw = stanRawFrom(f, {0, 3}, {});
    StandFile *packed = portStanPackForProbe(raw.file());
    ((StandTile *)&raw.mem[raw.tileAt[1]])->id = 7 << 8;
    EXPECT_EQ(portStanPackForProbe(raw.file()), packed);
    EXPECT_EQ(idsOf(packed), (std::vector<uint32_t>{1 << 8, 7 << 8}));
    // Room entries are the stored offsets from the start of the file.
    raw.mem[2] = __builtin_bswap32((uint32_t)raw.tileAt[1] * 4);
    EXPECT_EQ(portStanPackForProbe(raw.file()), packed);
    EXPECT_EQ((const u8 *)packed->rooms[0], (const u8 *)packed + raw.tileAt[1] * 4);
}

TEST_F(StanPackTest, WithoutHighMemoryTheFileItselfIsUsed) {
    stanPackSetAllocatorForTest(noMemory);
    StanFile f;
    f.add(square(1 << 8, 1, 0));
    f.bind();
    StanRawFile raw = stanRawFrom(f, {}, {});
    StandFile *got = nullptr;
    std::string log = logOf([&] { got = portStanPackForProbe(raw.file()); });
    EXPECT_EQ(got, raw.file());
    EXPECT_EQ(log, "qv: FATAL: portStanPack: no high memory for 64 bytes (stan pack); stage cannot load\n");
    // Bound as it is, its tiles still serve.
    stanSetFileConverted(0);
    logOf([&] { stanLoadFile(raw.file()); });
    EXPECT_EQ(stanMatchTileName("p1a"), (StandTile *)&raw.mem[raw.tileAt[0]]);
}

} // namespace
