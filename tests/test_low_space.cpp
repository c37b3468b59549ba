#include "test_low_space.h"

#include "port_mem.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const uint64_t kTop = 0x10000000u, kPiece = 0x10000u;

} // namespace

std::vector<LowSpaceGap> lowSpaceGaps(FILE *maps, uint64_t lo, uint64_t ceiling) {
    std::vector<LowSpaceGap> gaps;
    uint64_t freeFrom = lo, start, end;
    while (freeFrom < ceiling && portMapsNextRange(maps, &start, &end)) {
        if (start > freeFrom) gaps.push_back(LowSpaceGap{freeFrom, start < ceiling ? start : ceiling});
        if (end > freeFrom) freeFrom = end;
    }
    if (freeFrom < ceiling) gaps.push_back(LowSpaceGap{freeFrom, ceiling});
    return gaps;
}

uint64_t lowSpaceFloor(void) {
    const uint64_t page = (uint64_t)sysconf(_SC_PAGESIZE);
    uint64_t floor = 0x10000;
    if (FILE *f = fopen("/proc/sys/vm/mmap_min_addr", "r")) {
        unsigned long long v;
        if (fscanf(f, "%llu", &v) == 1) floor = v;
        fclose(f);
    }
    floor = (floor + page - 1) / page * page;
    return floor < page ? page : floor;
}

namespace {

// Takes [start, end) whole, or else each half of it, down to 64 KB pieces: a
// piece the system keeps for itself (the emulator holds a few low pages)
// stays out. Returns the bytes taken.
uint64_t reserveRange(uint64_t start, uint64_t end) {
    if (end <= start) return 0;
    void *want = (void *)(uintptr_t)start;
    const size_t n = (size_t)(end - start);
    void *p = mmap(want, n, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == want) return n;
    // Systems that take the flag as a hint place the block elsewhere.
    if (p != MAP_FAILED) munmap(p, n);
    if (n <= kPiece) return 0;
    uint64_t mid = (start + (end - start) / 2 + kPiece - 1) & ~(kPiece - 1);
    if (mid <= start || mid >= end) mid = start + kPiece;
    return reserveRange(start, mid) + reserveRange(mid, end);
}

} // namespace

uint64_t lowSpaceReserve(void) {
    FILE *maps = fopen("/proc/self/maps", "r");
    if (!maps) return 0;
    const std::vector<LowSpaceGap> gaps = lowSpaceGaps(maps, lowSpaceFloor(), kTop);
    fclose(maps);
    uint64_t reserved = 0;
    for (const LowSpaceGap &g : gaps) reserved += reserveRange(g.start, g.end);
    return reserved;
}

namespace {

// A process that runs one test (each test in its own process) starts with
// the space free and keeps it for tests that place data there on purpose;
// one that runs many keeps it from the heap. The sanitizers lay out the
// address space themselves and are left to it.
class LowSpaceGuard : public ::testing::Environment {
  public:
    void SetUp() override {
#if !defined(__SANITIZE_ADDRESS__) && !defined(QV_SANITIZE)
        if (::testing::UnitTest::GetInstance()->test_to_run_count() > 1) lowSpaceReserve();
#endif
    }
};
[[maybe_unused]] ::testing::Environment *const sLowSpaceGuard = ::testing::AddGlobalTestEnvironment(new LowSpaceGuard);

} // namespace
