// The test program's guard of the space below 0x10000000: the map walk and
// the reservation in this process.
#include "test_low_space.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

// Runs lowSpaceGaps over a made-up map text. The stream reads from a local copy that outlives it.
// A stream that cannot be opened gives the gap [0,0), which no case expects, so the test fails
// instead of passing as "no gaps".
std::vector<LowSpaceGap> gapsOf(const std::string &text, uint64_t lo, uint64_t ceiling) {
    std::string copy = text;
    FILE *f = fmemopen(copy.data(), copy.size(), "r");
    if (!f) return {{0, 0}};
    std::vector<LowSpaceGap> gaps = lowSpaceGaps(f, lo, ceiling);
    fclose(f);
    return gaps;
}

// Turns gaps into text, such as "[20000,400000) ", so that a mismatch prints both lists in
// hexadecimal. No gaps give an empty string. The longest entry takes 37 bytes with its terminator,
// within the 48 of the buffer.
std::string show(const std::vector<LowSpaceGap> &gaps) {
    std::string s;
    char one[48];
    for (const LowSpaceGap &g : gaps) {
        snprintf(one, sizeof one, "[%llx,%llx) ", (unsigned long long)g.start, (unsigned long long)g.end);
        s += one;
    }
    return s;
}

TEST(LowSpace, TheMapWalkFindsTheFreeRangesBetweenFloorAndCeiling) {
    // Long enough to overrun a short line buffer, and made of a letter that is no hexadecimal
    // digit, so that a leftover piece cannot pass for an address range.
    const std::string longPath(400, 'p');
    struct Case {
        const char *what;
        std::string maps;
        std::vector<LowSpaceGap> gaps;
    } cases[] = {
        {"an empty map", "", {{0x10000, 0x1000000}}},
        {"a block across the floor and one across the ceiling",
         "00008000-00020000 rw-p 00000000 00:00 0\n00400000-00500000 r--p 00000000 00:00 0\n"
         "00f00000-01100000 rw-p 00000000 00:00 0\n",
         {{0x20000, 0x400000}, {0x500000, 0xf00000}}},
        {"blocks side by side leave no gap between them",
         "00010000-00020000 rw-p 00000000 00:00 0\n00020000-00030000 rw-p 00000000 00:00 0\n",
         {{0x30000, 0x1000000}}},
        {"blocks wholly above the ceiling", "20000000-20010000 rw-p 00000000 00:00 0\n", {{0x10000, 0x1000000}}},
        {"a long path's further pieces and junk lines are passed over",
         "00100000-00200000 r--p 00000000 fe:00 1 /" + longPath + "\n" + "junk\n-\n00300000-00200000 bad\n" +
             "00400000-00500000 rw-p 00000000 00:00 0\n",
         {{0x10000, 0x100000}, {0x200000, 0x400000}, {0x500000, 0x1000000}}},
        {"a map that covers everything", "00000000-ffffffff rw-p 00000000 00:00 0\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(show(gapsOf(c.maps, 0x10000, 0x1000000)), show(c.gaps));
    }
}

// After the reservation nothing below 0x10000000 is free, so a heap that
// runs out of room above it cannot spill there.
TEST(LowSpace, TheReservationLeavesNoFreeRangeBelowTheMemoryBase) {
    // The result is not checked here; the map read afterwards decides. The reservation must come
    // before that reading, since the map shows the process as it stands when read.
    lowSpaceReserve();
    FILE *maps = fopen("/proc/self/maps", "r");
    ASSERT_NE(maps, nullptr);
    const std::vector<LowSpaceGap> left = lowSpaceGaps(maps, lowSpaceFloor(), 0x10000000u);
    fclose(maps);
    EXPECT_EQ(show(left), "");
    EXPECT_EQ(lowSpaceReserve(), 0u) << "a second reservation finds nothing to take";
}

} // namespace
