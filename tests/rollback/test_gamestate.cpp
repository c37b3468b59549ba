// Game-state snapshots: the layout's splitting around holes, refused
// restores, the hash and the diff on small fixtures, and the game's real
// layout in this program's image.
#include <gtest/gtest.h>

#include "audio/music.h"
#include "audio/sndplayer.h"
#include "audiomgr.h"
#include "core/memp_fixture.h"
#include "game/core/frametiming.h"
#include "memp.h"
#include "pcsched.h"
#include "port_input.h"
#include "port_joy.h"
#include "random.h"
#include "rollback/gamestate.h"

#include <string.h>
#include <string>
#include <vector>

namespace test_gamestate {

struct Span {
    u32 off, n;
};

// Regions and holes as offsets into one buffer; the segments as offsets.
struct LayoutCase {
    const char *name;
    std::vector<Span> holes, regions, want;
};

TEST(GsLayout, SplitsRegionsAroundHoles) {
    static u8 mem[256];
    const LayoutCase cases[] = {
        {"hole across a region's start", {{0, 20}}, {{10, 40}}, {{20, 30}}},
        {"hole across a region's end", {{40, 20}}, {{10, 40}}, {{10, 30}}},
        {"adjacent holes leave no empty segment", {{20, 4}, {24, 4}}, {{0, 64}}, {{0, 20}, {28, 36}}},
        {"holes listed out of order", {{40, 4}, {20, 4}}, {{0, 64}}, {{0, 20}, {24, 16}, {44, 20}}},
        {"region inside a hole adds nothing", {{0, 100}}, {{10, 20}, {120, 8}}, {{120, 8}}},
        {"overlapping holes", {{10, 10}, {15, 10}}, {{0, 40}}, {{0, 10}, {25, 15}}},
        {"hole at the very end", {{60, 4}}, {{0, 64}}, {{0, 60}}},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        GsLayout l;
        gsLayoutClear(&l);
        for (const Span &h : c.holes) gsLayoutHole(&l, mem + h.off, h.n);
        for (const Span &r : c.regions) gsLayoutRange(&l, mem + r.off, r.n);
        ASSERT_EQ(l.h.count, c.want.size());
        for (size_t i = 0; i < c.want.size(); i++) {
            EXPECT_EQ((u8 *)l.h.seg[i].p - mem, (ptrdiff_t)c.want[i].off) << i;
            EXPECT_EQ(l.h.seg[i].n, c.want[i].n) << i;
        }
        EXPECT_TRUE(gsLayoutFits(&l));
    }
}

TEST(GsLayout, TooManySegmentsOrHolesFailTheSave) {
    static u8 mem[1024];
    GsSnapshot snap = {};
    // A null or empty hole is no hole at all.
    GsLayout l;
    gsLayoutClear(&l);
    gsLayoutHole(&l, nullptr, 4);
    gsLayoutHole(&l, mem, 0);
    EXPECT_EQ(l.wantHoles, 0u);

    struct {
        const char *name;
        u32 holes, regions;
        bool fits;
    } cases[] = {
        {"32 segments", 0, 32, true},
        {"33 segments", 0, 33, false},
        {"48 holes", 48, 1, true},
        {"49 holes", 49, 1, false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        gsLayoutClear(&l);
        l.h.magic = GS_MAGIC;
        // Holes every 16 bytes from 512; regions of 8 bytes every 16 below.
        for (u32 i = 0; i < c.holes; i++) gsLayoutHole(&l, mem + 512 + 8 * i, 4);
        for (u32 i = 0; i < c.regions; i++) gsLayoutRange(&l, mem + 16 * i, 8);
        EXPECT_EQ(gsLayoutFits(&l) != 0, c.fits);
        EXPECT_LE(l.h.count, (u32)GS_MAX_SEGMENTS);
        testing::internal::CaptureStderr();
        u32 saved = gsSaveLayout(&snap, &l);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(saved != 0, c.fits);
    }
    gsFree(&snap);
    EXPECT_EQ(snap.buf, nullptr);
    EXPECT_EQ(snap.cap, 0u);
}

TEST(GsLayout, BufferGrowsWithHeadroomAndIsReused) {
    static u8 mem[4096];
    GsSnapshot snap = {};
    GsLayout l;
    gsLayoutClear(&l);
    l.h.magic = GS_MAGIC;
    gsLayoutRange(&l, mem, 800);
    u32 need = gsSaveLayout(&snap, &l);
    EXPECT_EQ(need, (u32)sizeof(GsHeader) + 800);
    EXPECT_EQ(snap.cap, need + need / 8);
    EXPECT_EQ(snap.len, need);
    u8 *buf = snap.buf;
    // Smaller: same buffer, same capacity.
    l.h.seg[0].n = 100;
    EXPECT_EQ(gsSaveLayout(&snap, &l), (u32)sizeof(GsHeader) + 100);
    EXPECT_EQ(snap.buf, buf);
    EXPECT_EQ(snap.cap, need + need / 8);
    gsFree(&snap);
}

// A saved fixture of two segments over `mem`, and guard bytes around them.
struct Fixture {
    u8 mem[96];
    GsSnapshot snap = {};
    Fixture() {
        for (u32 i = 0; i < sizeof mem; i++) mem[i] = (u8)i;
        GsLayout l;
        gsLayoutClear(&l);
        l.h.magic = GS_MAGIC;
        gsLayoutHole(&l, mem + 40, 8);
        gsLayoutRange(&l, mem + 16, 64);
        EXPECT_EQ(l.h.count, 2u);
        gsSaveLayout(&snap, &l);
        memset(mem, 0xEE, sizeof mem);
    }
    ~Fixture() { gsFree(&snap); }
    GsHeader *header() { return (GsHeader *)snap.buf; }
    bool untouched() const {
        for (u8 b : mem)
            if (b != 0xEE) return false;
        return true;
    }
};

TEST(GsRestore, RefusalsLeaveMemoryUntouched) {
    struct {
        const char *name;
        void (*damage)(Fixture &);
    } cases[] = {
        {"len one byte short", [](Fixture &f) { f.snap.len--; }},
        {"len one byte long", [](Fixture &f) { f.snap.len++; }},
        {"wrong magic", [](Fixture &f) { f.header()->magic = 0x47535332; }},
        {"33 segments", [](Fixture &f) { f.header()->count = 33; }},
        {"shorter than a header", [](Fixture &f) { f.snap.len = sizeof(GsHeader) - 1; }},
        {"lengths that wrap to the right sum", [](Fixture &f) {
             f.header()->seg[0].n += 0x80000000u;
             f.header()->seg[1].n += 0x80000000u;
         }},
        {"no buffer", [](Fixture &f) {
             gsFree(&f.snap);
         }},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.damage(f);
        EXPECT_EQ(gsRestore(&f.snap), 0);
        EXPECT_TRUE(f.untouched());
    }
    Fixture f;
    EXPECT_EQ(gsRestore(&f.snap), 1);
    for (u32 i = 0; i < sizeof f.mem; i++) {
        bool saved = i >= 16 && i < 80 && !(i >= 40 && i < 48);
        EXPECT_EQ(f.mem[i], saved ? (u8)i : 0xEE) << i;
    }
}

// The hash worked by hand for one 11-byte segment: one word, three bytes.
TEST(GsHash, ElevenByteSegment) {
    static u8 mem[16] = {1, 2, 3, 4, 5, 6, 7, 8, 0xA0, 0xB0, 0xC0};
    GsLayout l;
    gsLayoutClear(&l);
    EXPECT_EQ(gsHashLayout(&l), 0x9E3779B97F4A7C15ull);
    gsLayoutRange(&l, mem, 11);
    u64 x = 0x9E3779B97F4A7C15ull;
    x ^= 0x0807060504030201ull;
    x *= 0x100000001B3ull;
    x ^= x >> 29;
    for (u8 b : {0xA0, 0xB0, 0xC0}) {
        x ^= b;
        x *= 0x100000001B3ull;
    }
    EXPECT_EQ(gsHashLayout(&l), x);
    mem[10] ^= 1;
    EXPECT_NE(gsHashLayout(&l), x);
    mem[10] ^= 1;
}

struct DiffPair {
    alignas(8) u8 mem[128];
    GsSnapshot a = {}, b = {};
    GsLayout l;
    DiffPair() {
        for (u32 i = 0; i < sizeof mem; i++) mem[i] = (u8)(i * 7);
        gsLayoutClear(&l);
        l.h.magic = GS_MAGIC;
        gsLayoutRange(&l, mem, 64);
        gsLayoutRange(&l, mem + 64, 64);
        gsSaveLayout(&a, &l);
    }
    ~DiffPair() {
        gsFree(&a);
        gsFree(&b);
    }
    std::string diff(int (*same)(u32, u32), u32 *bytes, s32 max = 300) {
        gsSaveLayout(&b, &l);
        testing::internal::CaptureStdout();
        *bytes = gsDiff(&a, &b, max, same);
        return testing::internal::GetCapturedStdout();
    }
};

std::string addr(const void *p) {
    char s[16];
    snprintf(s, sizeof s, "%08x", (unsigned)(uintptr_t)p);
    return s;
}

TEST(GsDiff, RangesAndTheirMerge) {
    u32 bytes = 1;
    {
        DiffPair d;
        EXPECT_EQ(d.diff(nullptr, &bytes), "qv: gsdiff: 0 differing ranges, 0 bytes\n");
        EXPECT_EQ(bytes, 0u);
    }
    {
        // Two changes 10 bytes apart: one range from the first to the second.
        DiffPair d;
        d.mem[5] ^= 0xFF;
        d.mem[15] ^= 0xFF;
        EXPECT_EQ(d.diff(nullptr, &bytes),
                  "qv: gsdiff: " + addr(d.mem + 5) + " +11\nqv: gsdiff: 1 differing ranges, 11 bytes\n");
        EXPECT_EQ(bytes, 11u);
    }
    {
        // 17 equal bytes between them: two ranges; max 1 prints only the first.
        DiffPair d;
        d.mem[5] ^= 0xFF;
        d.mem[23] ^= 0xFF;
        EXPECT_EQ(d.diff(nullptr, &bytes, 1),
                  "qv: gsdiff: " + addr(d.mem + 5) + " +1\nqv: gsdiff: 2 differing ranges, 2 bytes\n");
    }
    {
        // Near a segment's end the range stops at the first equal byte.
        DiffPair d;
        d.mem[60] ^= 0xFF;
        d.mem[62] ^= 0xFF;
        EXPECT_EQ(d.diff(nullptr, &bytes),
                  "qv: gsdiff: " + addr(d.mem + 60) + " +1\nqv: gsdiff: " + addr(d.mem + 62) +
                      " +1\nqv: gsdiff: 2 differing ranges, 2 bytes\n");
    }
}

TEST(GsDiff, SameSkipsAlignedWordsAndLayoutsMustMatch) {
    static u32 sCalls, sA, sB;
    auto same = [](u32 wa, u32 wb) -> int {
        sCalls++;
        sA = wa;
        sB = wb;
        return 1;
    };
    u32 bytes = 0;
    DiffPair d;
    u32 before;
    memcpy(&before, d.mem + 8, 4);
    d.mem[10] ^= 0x55; // unaligned byte inside the word at 8
    EXPECT_EQ(d.diff(same, &bytes), "qv: gsdiff: 0 differing ranges, 0 bytes\n");
    EXPECT_EQ(sCalls, 1u);
    EXPECT_EQ(sA, before);
    u32 after;
    memcpy(&after, d.mem + 8, 4);
    EXPECT_EQ(sB, after);

    // A refusing same() leaves the byte counted.
    EXPECT_EQ(d.diff([](u32, u32) { return 0; }, &bytes),
              "qv: gsdiff: " + addr(d.mem + 10) + " +1\nqv: gsdiff: 1 differing ranges, 1 bytes\n");

    GsLayout other;
    gsLayoutClear(&other);
    other.h.magic = GS_MAGIC;
    gsLayoutRange(&other, d.mem, 64);
    gsSaveLayout(&d.b, &other);
    testing::internal::CaptureStdout();
    EXPECT_EQ(gsDiff(&d.a, &d.b, 10, nullptr), (u32)-1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "qv: gsdiff: different layouts\n");

    // Same count, one segment resized: named, and the common part compared.
    other.h.seg[0].n = 60;
    gsLayoutRange(&other, d.mem + 64, 64);
    gsSaveLayout(&d.b, &other);
    testing::internal::CaptureStdout();
    gsDiff(&d.a, &d.b, 10, nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("qv: gsdiff: segment 0 moved or resized"), std::string::npos) << out;
    EXPECT_NE(out.find("differing ranges"), std::string::npos) << out;
}

// --- The game's real layout ---------------------------------------------------

bool inSegments(const GsLayout &l, const void *p) {
    for (u32 i = 0; i < l.h.count; i++) {
        const u8 *s = (const u8 *)l.h.seg[i].p;
        if ((const u8 *)p >= s && (const u8 *)p < s + l.h.seg[i].n) return true;
    }
    return false;
}

TEST(GsRealLayout, SpansHolesAndOutsiders) {
    static GsLayout l;
    gsLayoutBuild(&l);
    EXPECT_TRUE(gsLayoutFits(&l));
    EXPECT_LE(l.wantSegments, 24u);
    EXPECT_LE(l.wantHoles, 36u);
    EXPECT_GE(l.holeCount, 12u); // the six fixed ones and six buffer pointers
    EXPECT_TRUE(inSegments(l, &g_randomSeed));
    EXPECT_FALSE(inSegments(l, &g_PortFramesPumped)); // port
    EXPECT_FALSE(inSegments(l, &g_FrameSize));        // audio manager
    // Audio is never rewound: the heap over its arena, the synthesizer and
    // the effects player with its sound states.
    EXPECT_FALSE(inSegments(l, &g_musicHeap));
    EXPECT_FALSE(inSegments(l, &alGlobals));
    EXPECT_FALSE(inSegments(l, &g_sndPlayer));
    if (g_musicHeap.base) {
        EXPECT_FALSE(inSegments(l, g_musicHeap.base));
        EXPECT_FALSE(inSegments(l, g_musicHeap.base + g_musicHeap.len - 1));
    }
    for (u32 i = 0; i < l.holeCount; i++) {
        EXPECT_FALSE(inSegments(l, l.hole[i].p)) << i;
        EXPECT_FALSE(inSegments(l, l.hole[i].p + l.hole[i].n - 1)) << i;
    }
    EXPECT_EQ(gsSize(), sizeof(GsHeader) + [&] {
        u32 n = 0;
        for (u32 i = 0; i < l.h.count; i++) n += l.h.seg[i].n;
        return n;
    }());
}

// Every byte of [p, p + n) is copied by the layout or is one of its holes.
bool covered(const GsLayout &l, const void *p, u32 n) {
    for (u32 k = 0; k < n; k++) {
        const u8 *b = (const u8 *)p + k;
        bool hole = false;
        for (u32 i = 0; i < l.holeCount && !hole; i++) hole = b >= l.hole[i].p && b < l.hole[i].p + l.hole[i].n;
        if (!hole && !inSegments(l, b)) return false;
    }
    return true;
}

// The state outside the two static spans that a rollback must rewind: the
// pad layer's simulation ring, the action layer's simulation state and the
// used part of each memory pool. A layout that leaves one out lets a re-run
// start from the wrong input or the wrong heap.
TEST(GsRealLayout, HoldsTheStateOutsideTheSpans) {
    static u8 pool[256];
    const MemoryPool keep = g_mempPools[MEMPOOL_STAGE];
    g_mempPools[MEMPOOL_STAGE] = {pool, pool + 100, pool + sizeof pool, pool + 60};
    static GsLayout l;
    gsLayoutBuild(&l);
    g_mempPools[MEMPOOL_STAGE] = keep;

    u32 ringBytes = 0, simBytes = 0;
    void *ring = portJoySimRing(&ringBytes);
    void *sim = portJoyPortSimState(&simBytes);
    const struct {
        const char *name;
        const void *p;
        u32 n;
    } held[] = {
        {"the pad layer's simulation ring", ring, ringBytes},
        {"the action layer's simulation state", sim, simBytes},
        {"a used memory pool's used part", pool, 100},
    };
    for (const auto &r : held) {
        SCOPED_TRACE(r.name);
        ASSERT_NE(r.p, nullptr);
        ASSERT_GT(r.n, 0u);
        EXPECT_TRUE(covered(l, r.p, r.n));
    }
    // The pool's free part is not state.
    EXPECT_FALSE(inSegments(l, pool + 100));
    EXPECT_FALSE(inSegments(l, pool + sizeof pool - 1));
}

TEST(GsRealLayout, RestoreBringsStateBackAndKeepsHoles) {
    GsSnapshot snap = {};
    u64 seed = g_randomSeed;
    u32 count = copy_of_osgetcount_value_0;
    u32 size = gsSave(&snap);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(size, snap.len);
    u64 hash = gsHash();

    g_randomSeed = ~seed;
    copy_of_osgetcount_value_0 = count + 12345;
    EXPECT_NE(gsHash(), hash);
    ASSERT_EQ(gsRestore(&snap), 1);
    EXPECT_EQ(g_randomSeed, seed);
    EXPECT_EQ(copy_of_osgetcount_value_0, count + 12345); // a hole keeps the scribble
    EXPECT_EQ(gsHash(), hash);

    // Saved again: byte-identical to the first.
    GsSnapshot again = {};
    ASSERT_EQ(gsSave(&again), size);
    EXPECT_EQ(memcmp(snap.buf, again.buf, size), 0);
    copy_of_osgetcount_value_0 = count;
    gsFree(&snap);
    gsFree(&again);
}

// A bank that grows between saves: the next size, save and restore take the
// new bytes in, as a layout cut afresh does.
TEST(GsRealLayout, SavesFollowABankThatGrows) {
    TestBanks banks;
    TestBanks::stagePlayers(1);
    GsSnapshot snap = {};
    const u32 before = gsSave(&snap);
    ASSERT_GT(before, 0u);
    const u8 *pos = g_mempPools[MEMPOOL_STAGE].pos;
    u8 *grown = (u8 *)mempAllocBytesInBank(64, MEMPOOL_STAGE);
    ASSERT_NE(grown, nullptr);
    const u32 growth = (u32)(g_mempPools[MEMPOOL_STAGE].pos - pos);
    ASSERT_GE(growth, 64u);
    EXPECT_EQ(gsSize(), before + growth);
    memset(grown, 0x7E, 64);
    ASSERT_EQ(gsSave(&snap), before + growth);
    memset(grown, 0, 64);
    ASSERT_EQ(gsRestore(&snap), 1);
    EXPECT_EQ(grown[0], 0x7E);
    EXPECT_EQ(grown[63], 0x7E);
    static GsLayout fresh;
    gsLayoutBuild(&fresh);
    EXPECT_EQ(memcmp(snap.buf, &fresh.h, sizeof fresh.h), 0);
    gsFree(&snap);
}

} // namespace test_gamestate
