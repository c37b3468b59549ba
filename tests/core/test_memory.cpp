// High-memory arenas and memory banks: where the arenas land (fixed
// addresses, the address-space scan, QV_HIGHSCAN, an address space with no
// room), the high arena's bump allocation and dedicated blocks, the bank
// split from the option tokens, bump allocation, resizing, the spill into
// bank 6 and the fatal cases.
#include <gtest/gtest.h>

#include "core/memp_fixture.h"
#include "memp.h"
#include "port_mem.h"
#include "token.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// 4 GB, one past the last 32-bit address. It needs 64 bits and serves as an exclusive end.
const uint64_t kSpaceEnd = 0x100000000ull;

// A half-open range [start, end), in 64 bits because the process's map also lists blocks far above
// 4 GB.
struct Range {
    uint64_t start, end;
};

// Takes a snapshot of the process's address space from the kernel's map, in ascending order. Lines
// that do not start with a range are skipped, and a map that cannot be opened gives an empty list.
std::vector<Range> mappedRanges(void) {
    std::vector<Range> out;
    FILE *f = fopen("/proc/self/maps", "r");
    if (!f) return out;
    char line[1024];
    while (fgets(line, sizeof line, f)) {
        unsigned long long s, e;
        if (sscanf(line, "%llx-%llx", &s, &e) == 2) out.push_back({s, e});
    }
    fclose(f);
    return out;
}

// Reads the map anew on each call, so blocks mapped a moment ago count. Ranges that merely touch
// do not overlap: a block ending at 0x20000000 leaves a range starting there free.
bool rangeIsFree(uint64_t start, uint64_t n) {
    for (const Range &r : mappedRanges()) {
        if (r.start < start + n && start < r.end) return false;
    }
    return true;
}

// Where the fixed candidates put a block of n bytes in this process, or 0
// when every candidate is taken.
uint32_t firstFreeCandidate(uint32_t first, uint32_t step, int tries, uint32_t n) {
    for (int i = 0; i < tries; i++) {
        // The product is widened to 64 bits, so that a late candidate cannot wrap round to a low
        // address.
        uint64_t at = first + (uint64_t)i * step;
        if (rangeIsFree(at, n)) return (uint32_t)at;
    }
    return 0;
}

// Puts a small readable block every 32 MB in [lo, hi) where the address is
// free, so that no 64 MB block fits anywhere there (readable, so that it
// shows in the process's map like any other block).
void blockEvery32MB(uint64_t lo, uint64_t hi) {
    // With a 64 KB block at each 32 MB step the largest hole is 32 MB less 64 KB. An address that
    // is already taken needs no block, as whatever lies there breaks up the space too.
    for (uint64_t at = lo; at < hi; at += 0x2000000) {
        void *want = (void *)(uintptr_t)at;
        void *p = mmap(want, 0x10000, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        // A kernel that does not know MAP_FIXED_NOREPLACE treats the address as a hint and may map
        // elsewhere; such a stray block is given back.
        if (p != MAP_FAILED && p != want) munmap(p, 0x10000);
    }
}

// The end is exclusive: the byte at arena + PORT_ARENA_SIZE is already outside.
bool insideArena(const void *p, const void *arena) {
    uintptr_t a = (uintptr_t)arena, q = (uintptr_t)p;
    return q >= a && q < a + PORT_ARENA_SIZE;
}

// The placement tests run in a fresh copy of the test program (the arenas
// are reserved once per process), which reports on standard error and exits
// with 0 after writing "done".
#define EXPECT_IN_FRESH_PROCESS(pattern, ...)                              \
    do {                                                                   \
        const std::string savedStyle_ = GTEST_FLAG_GET(death_test_style);  \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                    \
        EXPECT_EXIT(                                                       \
            {                                                              \
                __VA_ARGS__;                                               \
                fprintf(stderr, "done\n");                                 \
                fflush(stderr);                                            \
                _exit(0);                                                  \
            },                                                             \
            ::testing::ExitedWithCode(0), pattern);                        \
        GTEST_FLAG_SET(death_test_style, savedStyle_);                     \
    } while (0)

#if defined(__SANITIZE_ADDRESS__)
// Set in a build with AddressSanitizer. The tests that expect fixed arena addresses skip
// themselves then, because the arenas come from the scan.
const bool kSanitizerBuild = true;
#else
const bool kSanitizerBuild = false;
#endif

// A failed check inside the child process: report it and exit with 2, which
// the parent sees as a wrong exit code.
#define CHILD_CHECK(cond)                                                   \
    do {                                                                    \
        if (!(cond)) {                                                      \
            fprintf(stderr, "child check failed: %s (line %d)\n", #cond, __LINE__); \
            fflush(stderr);                                                 \
            _exit(2);                                                       \
        }                                                                   \
    } while (0)

// A null value removes the variable, which differs from an empty one: the QV_HIGHSCAN cases below
// cover both.
void setEnv(const char *name, const char *value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

}  // namespace

// --- The address-space walk ---------------------------------------------

TEST(HighMemWalk, PicksTheHighestAlignedFitBetweenFloorAndCeiling) {
    // A made-up address space, the request put to it and the address the walk must give, where 0
    // means that nothing fits. The ranges are in ascending order, as in the process's map.
    struct Case {
        const char *name;
        std::vector<Range> mapped;
        uint32_t n, ceiling, expect;
    };
    // In the empty space the answer 0x7BFF0000 plus 64 MB ends at 0x7FFF0000. For several gaps,
    // the 1 MB gap at 0x50000000 is too small, so the block goes to the top of the gap ending at
    // 0x28000000, at 0x24000000. A gap of exactly the requested size is used too, as 0x20000000 to
    // 0x24000000 shows. With an unaligned top, 0x2001F000 - 0x10000 = 0x2000F000 is rounded down
    // to 0x20000000.
    const uint32_t ceil = PORT_HIGH_SCAN_CEILING;
    const Case cases[] = {
        {"empty space: just under the ceiling", {}, PORT_ARENA_SIZE, ceil, 0x7BFF0000u},
        {"a block across the ceiling: below it",
         {{0x10000000, 0x10400000}, {0x70000000, 0x90000000}},
         PORT_ARENA_SIZE, ceil, 0x6C000000u},
        {"the highest of several gaps that fit",
         {{0x10000000, 0x20000000}, {0x28000000, 0x50000000}, {0x50100000, 0xC0000000}},
         PORT_ARENA_SIZE, ceil, 0x24000000u},
        {"a gap too small is passed over",
         {{0x10000000, 0x20000000}, {0x24000000, 0x50000000}, {0x53000000, 0xC0000000}},
         PORT_ARENA_SIZE, ceil, 0x20000000u},
        {"nothing free above the floor", {{0x08000000, 0xC0000000}}, 0x10000, ceil, 0},
        {"the floor and 64 KB alignment bound the bottom",
         {{0x0F000000, 0x10008000}, {0x10030000, 0xC0000000}},
         0x20000, ceil, 0x10010000u},
        {"an unaligned top rounds the start down",
         {{0x10000000, 0x20000000}, {0x2001F000, 0xC0000000}},
         0x10000, ceil, 0x20000000u},
        {"a lowered ceiling", {{0x10000000, 0x10100000}}, 0x10000, 0x30008000u, 0x2FFF0000u},
        {"a request larger than the space", {}, 0xF0000000u, ceil, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PortHighWalk w;
        portHighWalkBegin(&w, c.n, c.ceiling);
        // Each mapped range closes the free gap below it. The gap between the last range and the
        // ceiling is still open afterwards and is left to portHighWalkEnd.
        for (const Range &r : c.mapped) portHighWalkMapped(&w, r.start, r.end);
        uint32_t got = portHighWalkEnd(&w);
        EXPECT_EQ(got, c.expect) << std::hex << got;
        // These rules hold for a found address only; 0 stands for no fit and lies below the floor.
        if (got) {
            EXPECT_EQ(got % PORT_HIGH_GRAIN, 0u);
            EXPECT_GE(got, PORT_HIGH_FLOOR);
            // Added in 64 bits, so that a block running past 4 GB cannot wrap and pass as low.
            EXPECT_LE((uint64_t)got + c.n, c.ceiling);
        }
    }
}

TEST(HighMem, MapAtIsExactOrNothing) {
    // The candidate is a free address that has only been looked up, not reserved, so it is mapped
    // right away.
    uint32_t at = portHighScanCandidate(0x20000, PORT_HIGH_SCAN_CEILING);
    ASSERT_NE(at, 0u);
    void *p = portHighMapAt(at, 0x20000);
    ASSERT_EQ(p, (void *)(uintptr_t)at);
    memset(p, 0xA5, 0x20000);  // committed read-write
    // The request covers just the second half of the block. It must fail rather than replace those
    // pages or land at another address.
    EXPECT_EQ(portHighMapAt(at + 0x10000, 0x10000), nullptr) << "overlaps a block";
    EXPECT_EQ(portHighLastError(), (unsigned long)EEXIST);
    EXPECT_EQ(portHighMapAt(at, 0x20000), nullptr);
    munmap(p, 0x20000);
    p = portHighMapAt(at, 0x20000);
    EXPECT_EQ(p, (void *)(uintptr_t)at) << "free again";
    munmap(p, 0x20000);
}

TEST(HighMem, FixedTriesTakeTheFirstFreeCandidate) {
    // The 4 MB hole has room for the three candidates, 1 MB apart, so the blocker set at the first
    // is the one obstacle on the initial try.
    uint32_t base = portHighScanCandidate(0x400000, PORT_HIGH_SCAN_CEILING);
    ASSERT_NE(base, 0u);
    void *blocker = portHighMapAt(base, 0x10000);
    ASSERT_NE(blocker, nullptr);
    void *p = portHighTryFixed(base, 0x100000, 3, 0x10000);
    EXPECT_EQ(p, (void *)(uintptr_t)(base + 0x100000));
    // The first candidate holds the blocker and the second holds p. The third at base + 0x200000
    // was not used, so a null result also shows that the number of tries is kept.
    void *q = portHighTryFixed(base, 0x100000, 2, 0x10000);
    EXPECT_EQ(q, nullptr) << "both candidates taken";
    if (p) munmap(p, 0x10000);
    munmap(blocker, 0x10000);
}

TEST(HighMem, ScanTakesTheWalksCandidate) {
    const uint32_t n = 0x30000;
    // Asked before the scan maps anything; afterwards the same walk would find this address taken
    // and answer with another.
    uint32_t expect = portHighScanCandidate(n, PORT_HIGH_SCAN_CEILING);
    void *p = portHighScan(n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, (void *)(uintptr_t)expect);
    EXPECT_GE((uintptr_t)p, PORT_HIGH_FLOOR);
    EXPECT_LE((uintptr_t)p + n, PORT_HIGH_SCAN_CEILING);
    munmap(p, n);
}

TEST(HighMem, ProfClockCountsMicroseconds) {
    uint64_t a = portProfNow();
    // A pause of 20 ms is at least 20,000 us. A clock counting nanoseconds would show at least
    // 20,000,000 and fail the upper limit, which leaves a slow machine 20 seconds of room.
    struct timespec pause = {0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    uint64_t b = portProfNow();
    EXPECT_GE(b - a, 20000u);
    EXPECT_LT(b - a, 20000000u) << "microseconds, not nanoseconds";
}

// --- Arena placement, each case in a fresh process ------------------------

TEST(HighMemPlacement, BankArenaAtItsAddressOrByScanWhenTaken) {
    if (kSanitizerBuild) GTEST_SKIP() << "sanitizer build: the bank arena always comes from the scan";
    // The range is checked first, so that a fixed address already in use is reported as such and
    // not as a wrong placement. Later calls return the same arena, with or without a size pointer.
    EXPECT_IN_FRESH_PROCESS("qv: memp arena: 64 MB at 0x20000000\n.*done", {
        CHILD_CHECK(rangeIsFree(PORT_MEMP_ARENA_ADDR, PORT_ARENA_SIZE));
        uint32_t size = 0;
        void *a = portGetMempArena(&size);
        CHILD_CHECK(a == (void *)(uintptr_t)PORT_MEMP_ARENA_ADDR);
        CHILD_CHECK(size == PORT_ARENA_SIZE);
        CHILD_CHECK(portGetMempArena(nullptr) == a);
        memset(a, 1, PORT_ARENA_SIZE);  // committed read-write
    });

    // A block 16 MB into the fixed range is enough to rule it out. The expected address is worked
    // out after the blocker is mapped and before the arena is, because both change what the scan
    // finds.
    EXPECT_IN_FRESH_PROCESS("qv: memp arena: 64 MB at 0x[0-9a-f]+\n.*done", {
        void *blocker = portHighMapAt(PORT_MEMP_ARENA_ADDR + 0x1000000, 0x10000);
        CHILD_CHECK(blocker != nullptr);
        uint32_t expect = portHighScanCandidate(PORT_ARENA_SIZE, PORT_HIGH_SCAN_CEILING);
        void *a = portGetMempArena(nullptr);
        CHILD_CHECK(a == (void *)(uintptr_t)expect);
        CHILD_CHECK((uintptr_t)a >= PORT_HIGH_FLOOR);
    });
}

TEST(HighMemPlacement, HighArenaFixedCandidatesAndTheScanSwitch) {
    if (kSanitizerBuild) GTEST_SKIP() << "sanitizer build: no fixed candidates";
    // One setting of the switch and whether the arena must then come from the scan. Of the values
    // tried, just "1" turns the scan on; "0" and an empty value act like an unset variable.
    struct Case {
        const char *name;
        const char *highscan;  // QV_HIGHSCAN, null = unset
        bool blockFirst;       // take part of 0x30000000's range before the arena is reserved
        bool expectScan;
    };
    const Case cases[] = {
        {"unset", nullptr, false, false},
        {"first candidate taken", nullptr, true, false},
        {"QV_HIGHSCAN=1", "1", false, true},
        {"QV_HIGHSCAN=0", "0", false, false},
        {"QV_HIGHSCAN empty", "", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set outside the macro, before the child starts, so that the child has the value from its
        // beginning.
        setEnv("QV_HIGHSCAN", c.highscan);
        // Both possible addresses are worked out before portAllocHigh(1) reserves the arena and
        // takes one of them. With the first range blocked 32 MB in, the expected address is the
        // next free candidate; if no candidate were free, it would be the scan's.
        EXPECT_IN_FRESH_PROCESS("qv: portAllocHigh: 64 MB arena at 0x[0-9a-f]+\n.*done", {
            if (c.blockFirst) CHILD_CHECK(portHighMapAt(PORT_HIGH_ARENA_FIRST + 0x2000000, 0x10000) != nullptr);
            uint32_t fixed =
                firstFreeCandidate(PORT_HIGH_ARENA_FIRST, PORT_HIGH_ARENA_STEP, PORT_HIGH_ARENA_TRIES, PORT_ARENA_SIZE);
            uint32_t scan = portHighScanCandidate(PORT_ARENA_SIZE, PORT_HIGH_SCAN_CEILING);
            CHILD_CHECK(portHighScanOn() == (int)c.expectScan);
            void *p = portAllocHigh(1);
            uint32_t expect = c.expectScan || fixed == 0 ? scan : fixed;
            CHILD_CHECK(p == (void *)(uintptr_t)expect);
            if (c.blockFirst) CHILD_CHECK(expect != PORT_HIGH_ARENA_FIRST);
        });
    }
    // Environment changes outlive a test, so the variable is removed for the tests that follow.
    unsetenv("QV_HIGHSCAN");
}

TEST(HighMemPlacement, HighArenaHandsOutSixteenByteUnitsAndLogsItsUse) {
    // Requests of 1, 16 and 17 bytes take 16, 16 and 32, so the fourth starts at offset 64 and
    // ends at 16 MB exactly, which logs the first mark. The last fill jumps from just past 16 MB
    // to 64 MB and logs one line, with none for the marks between. 4294967288 is 0xFFFFFFF8, which
    // would round up to 0 in 32 bits. The dedicated call with that size fails without a line of
    // its own, as "done" follows directly.
    EXPECT_IN_FRESH_PROCESS("qv: portAllocHigh: 64 MB arena at 0x[0-9a-f]+\n"
                            "qv: portAllocHigh: 16 MB of 64 MB used\n"
                            "qv: portAllocHigh: 64 MB of 64 MB used\n"
                            "qv: portAllocHigh\\(4294967288\\) found no high address\n"
                            "qv: portAllocHigh: last system error [0-9]+\n"
                            "done",
                            {
                                uint8_t *a = (uint8_t *)portAllocHigh(1);
                                uint8_t *b = (uint8_t *)portAllocHigh(16);
                                uint8_t *c = (uint8_t *)portAllocHigh(17);
                                uint8_t *d = (uint8_t *)portAllocHigh(0x1000000 - 64);  // reaches 16 MB exactly
                                CHILD_CHECK(a && (uintptr_t)a >= PORT_HIGH_FLOOR);
                                CHILD_CHECK(b == a + 16 && c == b + 16 && d == c + 32);
                                uint8_t *e = (uint8_t *)portAllocHigh(16);  // past 16 MB: the next mark is 32 MB
                                CHILD_CHECK(e == d + 0x1000000 - 64);
                                // More than the arena holds: a dedicated block.
                                uint8_t *big = (uint8_t *)portAllocHigh(PORT_ARENA_SIZE + 1);
                                CHILD_CHECK(big && !insideArena(big, a) && (uintptr_t)big >= PORT_HIGH_FLOOR);
                                big[PORT_ARENA_SIZE] = 1;
                                // Fill the arena to the last byte; the next request gets its own block.
                                uint8_t *rest = (uint8_t *)portAllocHigh(PORT_ARENA_SIZE - (uint32_t)(e + 16 - a));
                                CHILD_CHECK(rest == e + 16);
                                uint8_t *spill = (uint8_t *)portAllocHigh(16);
                                CHILD_CHECK(spill && !insideArena(spill, a) && (uintptr_t)spill >= PORT_HIGH_FLOOR);
                                // Sizes that would wrap when rounded are not served as tiny blocks.
                                CHILD_CHECK(portAllocHigh(0xFFFFFFF8u) == nullptr);
                                CHILD_CHECK(portAllocHighDedicated(0xFFFFFFF8u) == nullptr);
                            });
}

TEST(HighMemPlacement, DedicatedBlocksAre64KBAndHigh) {
    // The writes to the last byte prove the rounding to 64 KB: 1 byte gives 0x10000 and 0x10001
    // bytes give 0x20000.
    EXPECT_IN_FRESH_PROCESS("done", {
        uint8_t *a = (uint8_t *)portAllocHighDedicated(1);
        uint8_t *b = (uint8_t *)portAllocHighDedicated(0x10001);
        CHILD_CHECK(a && b && a != b);
        CHILD_CHECK((uintptr_t)a % PORT_HIGH_GRAIN == 0 && (uintptr_t)b % PORT_HIGH_GRAIN == 0);
        CHILD_CHECK((uintptr_t)a >= PORT_HIGH_FLOOR && (uintptr_t)b >= PORT_HIGH_FLOOR);
        a[0xFFFF] = 1;
        b[0x1FFFF] = 1;
        if (!portHighScanOn()) {
            // There are eight fixed candidates, from the first address to seven steps above it.
            // They are expected while the scan switch is off.
            CHILD_CHECK((uintptr_t)a >= PORT_HIGH_DEDICATED_FIRST);
            CHILD_CHECK((uintptr_t)a <= PORT_HIGH_DEDICATED_FIRST + 7 * PORT_HIGH_DEDICATED_STEP);
        }
    });
}

// The expected lines follow the order of the calls: the failed reservation, the request for
// 2147418112 bytes (0x7FFF0000), then the bank arena. The 100-byte request logs nothing, because
// the holes of nearly 32 MB still take a small dedicated block. The space below the floor is left
// unblocked, which is where the bank arena can go.
TEST(HighMemPlacement, NoRoomForA64MBBlockAboveTheFloor) {
    // No 64 MB block fits at or above the floor: the high arena is absent and
    // its requests get dedicated blocks, a request that fits nowhere fails
    // with its two lines, and the bank arena lands below the floor with a
    // warning.
    EXPECT_IN_FRESH_PROCESS(
        "qv: portAllocHigh: no 64 MB arena anywhere above 0x10000000 - props will draw with unconverted textures\n"
        "qv: portAllocHigh: last system error [0-9]+\n"
        "qv: portAllocHigh\\(2147418112\\) found no high address\n"
        "qv: portAllocHigh: last system error [0-9]+\n"
        "qv: WARNING: memp arena at 0x[0-9a-f]+ is inside the P64 segment-word range; segment resolution may "
        "misfire\n"
        "qv: memp arena: 64 MB at 0x[0-9a-f]+\n"
        "done",
        {
            blockEvery32MB(PORT_HIGH_FLOOR, kSpaceEnd);
            portAllocHighReserve();
            uint8_t *p = (uint8_t *)portAllocHigh(100);
            CHILD_CHECK(p && (uintptr_t)p >= PORT_HIGH_FLOOR);
            p[111] = 1;
            CHILD_CHECK(portAllocHigh(0x7FFF0000u) == nullptr);
            void *a = portGetMempArena(nullptr);
            CHILD_CHECK(a && (uintptr_t)a < PORT_HIGH_FLOOR);
        });
}

TEST(HighMemPlacement, NoRoomAnywhereStopsTheProgram) {
    // The fresh-process macro expects exit code 0 and "done", so this test sets the style itself.
    // A clean process matters here too, since an arena reserved earlier would simply be returned.
    // Should an arena be found after all, the exit code 0 below fails the test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            blockEvery32MB(0x10000, kSpaceEnd);
            portGetMempArena(nullptr);
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "qv: memp arena allocation failed\n");
}

// --- Memory banks ----------------------------------------------------------

namespace {

// 296 KB, the size bank 6 gets from "-me0". It leaves 66,805,760 bytes of the 64 MB block to bank
// 4, a number the fatal messages below repeat.
const u32 kDefaultMe = 303104;

// Banks split over a private 64 MB block; the process's banks are put back
// afterwards.
class MempBanks : public ::testing::Test {
protected:
    // Splits without the option tokens, so that most bank tests do not depend on them. The banks
    // come out split but not reset: a test must reset a bank before it allocates there.
    void SetUp() override {
        splitPairs(0, PORT_ARENA_SIZE - kDefaultMe, kDefaultMe);  // what "-ml0 -me0" gives
        ASSERT_NE(arena, nullptr);
    }
    // Splits the block that SetUp made once more, this time by the option string. The tokens must
    // be set first, as the split reads them.
    void split(const char *tokens) {
        tokenSetString(tokens);
        mempCheckMemflagTokens(arena, PORT_ARENA_SIZE);
    }
    // Banks 2, 4 and 6 sized directly, without the option tokens.
    void splitPairs(u32 mf, u32 ml, u32 me) {
        // Pairs of bank number and weight, closed by a zero pair. Weights that add up to the arena
        // size come out as exact byte sizes, while 0, 0, 5 gives bank 6 the whole block.
        const u32 pairs[] = {2, mf, 4, ml, 6, me, 0, 0};
        arena = banks.splitPrivate(PORT_ARENA_SIZE, pairs);
    }
    static u32 bankSize(int k) { return (u32)(g_mempPools[k].end - g_mempPools[k].start); }
    static u32 offset(const void *p, const u8 *base) { return (u32)((const u8 *)p - base); }

    TestBanks banks;
    u8 *arena = nullptr;
};

using MempBanksDeathTest = MempBanks;

}  // namespace

TEST_F(MempBanks, SplitFollowsTheSizeTokens) {
    struct Case {
        const char *tokens;
        u32 sizes[MEMPOOL_COUNT];  // banks 0..6
    };
    const u32 all = PORT_ARENA_SIZE;
    // The product 67,108,864 x 82 exceeds 32 bits, hence the u64. The share of 56,731,204 is
    // rounded down to 56,731,200, a multiple of 16, and bank 6 takes the rest, so that no byte of
    // the arena is lost.
    const u32 builtIn4 = (u32)((u64)all * 82 / 97) & ~15u;
    const Case cases[] = {
        {"-ml0 -me0 -mgfx100 -mvtx50 -mt700 -ma400", {all, 0, 0, 0, all - kDefaultMe, 0, kDefaultMe}},
        {"", {all, 0, 0, 0, builtIn4, 0, all - builtIn4}},  // the built-in weights 82:15
        {"-mf1 -ml2 -me1", {all, 0, all / 4, 0, all / 2, 0, all / 4}},
        {"-mf0x10 -ml010 -me8", {all, 0, all / 2, 0, all / 4, 0, all / 4}},  // hexadecimal and octal
        {"-mf3 -me0", {all, 0, 0, 0, all - kDefaultMe, 0, kDefaultMe}},        // -me0 overrides -mf
    };
    // A probe: if the token just set cannot be found, the splits below would all see no options,
    // so the test is skipped.
    tokenSetString("-ml7");
    if (!tokenFind(1, "-ml")) GTEST_SKIP() << "the option tokens are not served yet";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tokens);
        split(c.tokens);
        for (int k = 0; k < MEMPOOL_COUNT; k++) {
            SCOPED_TRACE(k);
            EXPECT_EQ(bankSize(k), c.sizes[k]);
            EXPECT_EQ(offset(g_mempPools[k].start, arena) % 16, 0u);
            // Bank 0 spans the whole arena and overlaps the others, so the chain starts at bank 1.
            // From there each bank begins where the one before it ends, also when that one is
            // empty.
            if (k >= 1) {
                EXPECT_EQ(g_mempPools[k].pos, nullptr) << "not usable before a reset";
                EXPECT_EQ(g_mempPools[k].start, k == 1 ? arena : g_mempPools[k - 1].end);
            }
        }
        EXPECT_EQ(g_mempPools[6].end, arena + all);
    }
}

TEST_F(MempBanks, BumpAllocationResetAndNull) {
    mempResetBank(MEMPOOL_STAGE);
    u8 *start = g_mempPools[MEMPOOL_STAGE].start;
    EXPECT_EQ(mempAllocBytesInBank(100, MEMPOOL_STAGE), start);
    EXPECT_EQ(mempAllocBytesInBank(28, MEMPOOL_STAGE), start + 100) << "sizes are used as given";
    // prevpos marks the start of the newest allocation, which is what a later resize is compared
    // with.
    EXPECT_EQ(g_mempPools[MEMPOOL_STAGE].prevpos, start + 100);
    EXPECT_EQ(mempGetBankSizeLeft(MEMPOOL_STAGE), PORT_ARENA_SIZE - kDefaultMe - 128);
    // The packed form holds the bank in the low three bits and the size above them: 32 x 8 + 4
    // asks for 32 bytes of bank 4.
    EXPECT_EQ(mempAllocPackedBytesInBank((32u << 3) | MEMPOOL_STAGE), start + 128);
    // A request for exactly the remaining room is served from the bank itself; the spill flag
    // checked below stays 0.
    EXPECT_EQ(mempAllocBytesInBank(mempGetBankSizeLeft(MEMPOOL_STAGE), MEMPOOL_STAGE), start + 160) << "to the end";
    EXPECT_EQ(mempGetBankSizeLeft(MEMPOOL_STAGE), 0u);
    EXPECT_EQ(needmemallocation, 0);

    mempResetBank(MEMPOOL_STAGE);
    EXPECT_EQ(g_mempPools[MEMPOOL_STAGE].pos, start);
    EXPECT_EQ(g_mempPools[MEMPOOL_STAGE].prevpos, nullptr);
    mempNullNextEntryInBank(MEMPOOL_STAGE);
    EXPECT_EQ(g_mempPools[MEMPOOL_STAGE].pos, nullptr);
    EXPECT_EQ(mempGetBankSizeLeft(MEMPOOL_STAGE), 0u) << "a nulled bank has no room";
    // Nulling a bank that is already nulled changes nothing.
    mempNullNextEntryInBank(MEMPOOL_STAGE);
    EXPECT_EQ(g_mempPools[MEMPOOL_STAGE].pos, nullptr);
}

TEST_F(MempBanks, FullBankSpillsIntoBank6AndSetsTheFlag) {
    mempResetBank(MEMPOOL_PERMANENT);
    mempResetBank(MEMPOOL_ME);
    mempResetBank(MEMPOOL_STAGE);
    u8 *six = g_mempPools[MEMPOOL_PERMANENT].start;
    // Asked before any spill. Once needmemallocation is set, the same question is answered with
    // bank 6's room.
    EXPECT_EQ(mempGetBankSizeLeft(MEMPOOL_ME), 0u) << "bank 5 is reset but empty";
    // Bank 5 has no room at all, so the request moves on to bank 6, which must have been reset
    // beforehand.
    void *p = mempAllocBytesInBank(64, MEMPOOL_ME);
    EXPECT_EQ(p, six);
    EXPECT_EQ(needmemallocation, 1);
    EXPECT_EQ(g_mempPools[MEMPOOL_ME].pos, g_mempPools[MEMPOOL_ME].start) << "bank 5 untouched";
    // 303,104 - 64 = 303,040 bytes, even for bank 4, which is almost wholly free, and for a bank
    // that was not reset in this test.
    for (u8 bank : {MEMPOOL_MF, MEMPOOL_STAGE, MEMPOOL_PERMANENT})
        EXPECT_EQ(mempGetBankSizeLeft(bank), kDefaultMe - 64) << "every bank reports bank 6's room";
    // The spilled allocation is bank 6's newest: it can be resized through
    // the bank it was asked of.
    EXPECT_EQ(mempAddEntryOfSizeToBank(p, 200, MEMPOOL_ME), 1);
    // The size is the new total, not an addition: the 64 bytes at the start of bank 6 become 200.
    EXPECT_EQ(g_mempPools[MEMPOOL_PERMANENT].pos, six + 200);
    // Bank 4 still serves what fits.
    EXPECT_EQ(mempAllocBytesInBank(16, MEMPOOL_STAGE), g_mempPools[MEMPOOL_STAGE].start);
}

TEST_F(MempBanks, EmptyStageBankReportsBank6sRoom) {
    splitPairs(0, 0, 5);  // bank 6 takes the whole arena, bank 4 nothing
    mempResetBank(MEMPOOL_PERMANENT);
    mempResetBank(MEMPOOL_STAGE);
    EXPECT_EQ(bankSize(MEMPOOL_STAGE), 0u);
    // An empty bank 4 reports bank 6's room without a spill having happened. Bank 5 is just as
    // empty but reports 0 until the flag is set.
    EXPECT_EQ(mempGetBankSizeLeft(MEMPOOL_STAGE), PORT_ARENA_SIZE);
    EXPECT_EQ(mempGetBankSizeLeft(MEMPOOL_ME), 0u);
    EXPECT_EQ(needmemallocation, 0);
}

// A result of 1 means resized and 2 means refused with nothing moved. Only the newest allocation
// can change, because the bank keeps a single previous position and an older block has another one
// right behind it.
TEST_F(MempBanks, ResizeOnlyTheNewestAllocation) {
    mempResetBank(MEMPOOL_STAGE);
    u8 *a = (u8 *)mempAllocBytesInBank(1000, MEMPOOL_STAGE);
    u8 *b = (u8 *)mempAllocBytesInBank(1000, MEMPOOL_STAGE);
    u8 *pos = g_mempPools[MEMPOOL_STAGE].pos;
    EXPECT_EQ(mempAddEntryOfSizeToBank(a, 10, MEMPOOL_STAGE), 2) << "not the newest";
    EXPECT_EQ(g_mempPools[MEMPOOL_STAGE].pos, pos);
    EXPECT_EQ(mempAddEntryOfSizeToBank(b, 400, MEMPOOL_STAGE), 1);
    EXPECT_EQ(g_mempPools[MEMPOOL_STAGE].pos, b + 400) << "shrunk";
    EXPECT_EQ(mempAddEntryOfSizeToBank(b, 5000, MEMPOOL_STAGE), 1);
    EXPECT_EQ(g_mempPools[MEMPOOL_STAGE].pos, b + 5000) << "grown";
    u32 left = mempGetBankSizeLeft(MEMPOOL_STAGE);
    // left is the room beyond the 5000 bytes, so this total ends exactly at the bank's end, the
    // largest size that fits.
    EXPECT_EQ(mempAddEntryOfSizeToBank(b, 5000 + left, MEMPOOL_STAGE), 1) << "grown to the very end";
    EXPECT_EQ(g_mempPools[MEMPOOL_STAGE].pos, g_mempPools[MEMPOOL_STAGE].end);
    mempResetBank(MEMPOOL_STAGE);
    // After a reset prevpos is null as well, so a null pointer equals it and must still be
    // refused.
    EXPECT_EQ(mempAddEntryOfSizeToBank(nullptr, 16, MEMPOOL_STAGE), 2) << "nothing allocated since the reset";
}

TEST_F(MempBanksDeathTest, MisuseStopsTheProgramNamingBankAndSize) {
    // A misuse to run and the pattern its message must match. Parentheses are escaped because the
    // message is a regular expression. The functions capture nothing, so they convert to plain
    // pointers.
    struct Case {
        const char *name;
        void (*run)(void);
        const char *message;
    };
    const Case cases[] = {
        {"bank never reset", [] { mempAllocBytesInBank(48, MEMPOOL_STAGE); },
         "qv: FATAL: memp: allocation of 48 bytes in bank 4, which was never reset"},
        {"bank 4 between two stages",
         [] {
             mempResetBank(MEMPOOL_PERMANENT);
             mempResetBank(MEMPOOL_STAGE);
             mempNullNextEntryInBank(MEMPOOL_STAGE);
             mempAllocBytesInBank(32, MEMPOOL_STAGE);
         },
         "qv: FATAL: memp: allocation of 32 bytes in bank 4, which was never reset"},
        {"no room in the bank nor in bank 6",
         [] {
             mempResetBank(MEMPOOL_PERMANENT);
             mempResetBank(MEMPOOL_STAGE);
             // The size of the whole arena exceeds bank 4, which lacks bank 6's share, and bank 6
             // itself, so the message lists the room in both.
             mempAllocBytesInBank(PORT_ARENA_SIZE, MEMPOOL_STAGE);
         },
         "qv: FATAL: memp: allocation of 67108864 bytes does not fit in bank 4 \\(66805760 left\\) nor in bank 6 "
         "\\(303104 left\\)"},
        {"spill into a bank 6 never reset",
         [] {
             mempResetBank(MEMPOOL_ME);
             // Bank 5 is asked, but its request spills, so the message names bank 6 as the bank
             // that was not reset.
             mempAllocBytesInBank(16, MEMPOOL_ME);
         },
         "qv: FATAL: memp: allocation of 16 bytes in bank 6, which was never reset"},
        {"position past the end",
         [] {
             mempResetBank(MEMPOOL_STAGE);
             // With the position past the end, the room left would be negative and read as a huge
             // unsigned number, so this state needs its own check.
             g_mempPools[MEMPOOL_STAGE].pos = g_mempPools[MEMPOOL_STAGE].end + 16;
             mempAllocBytesInBank(16, MEMPOOL_STAGE);
         },
         "qv: FATAL: memp: allocation of 16 bytes in bank 4, whose position lies past its end"},
        {"a size that would wrap the address",
         [] {
             mempResetBank(MEMPOOL_PERMANENT);
             mempResetBank(MEMPOOL_STAGE);
             // Added to a 32-bit address this size wraps to 16 bytes below the bank's position,
             // which would look like a fit. It has to be compared with the room left.
             mempAllocBytesInBank(0xFFFFFFF0u, MEMPOOL_STAGE);
         },
         "qv: FATAL: memp: allocation of 4294967280 bytes does not fit in bank 4"},
        {"resize beyond the room",
         [] {
             mempResetBank(MEMPOOL_PERMANENT);
             void *p = mempAllocBytesInBank(100, MEMPOOL_PERMANENT);
             // One byte more than the whole bank. The message gives the room behind the 100 bytes
             // already allocated, 303,104 - 100 = 303,004.
             mempAddEntryOfSizeToBank(p, kDefaultMe + 1, MEMPOOL_PERMANENT);
         },
         "qv: FATAL: memp: resize to 303105 bytes does not fit in bank 6 \\(303004 left\\)"},
        {"resize in a nulled bank",
         [] {
             mempResetBank(MEMPOOL_STAGE);
             void *p = mempAllocBytesInBank(100, MEMPOOL_STAGE);
             // The pointer was the newest allocation until this call; a nulled bank refuses a
             // resize just as it refuses an allocation.
             mempNullNextEntryInBank(MEMPOOL_STAGE);
             mempAddEntryOfSizeToBank(p, 50, MEMPOOL_STAGE);
         },
         "qv: FATAL: memp: resize of 50 bytes in bank 4, which was never reset"},
        {"no such bank", [] { mempAllocBytesInBank(16, 7); },
         "qv: FATAL: memp: allocation of 16 bytes in bank 7, which does not exist"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each misuse runs in a child process, so the broken bank state ends with it and the next
        // case starts from the fixture's split.
        EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(1), c.message);
    }
}

#undef EXPECT_IN_FRESH_PROCESS
#undef CHILD_CHECK
