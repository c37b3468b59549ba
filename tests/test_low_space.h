// The address space below 0x10000000 in a test process that runs many tests.
// The renderer reads any list or vertex address below it as a console segment
// address, and the game keeps its own memory above it; the test program's
// lists, vertices and matrices live in ordinary heap memory, which a long run
// can push below it once the space between the heap and the shared libraries
// is used up (the emulator then places new blocks, and the heap's overflow,
// at the bottom of the address space). Such a list is silently skipped by the
// interpreter, and whichever test draws it fails for a reason of its own.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <vector>

struct LowSpaceGap {
    uint64_t start, end; // [start, end)
};

// The free ranges of [lo, ceiling) in a process map (/proc/<pid>/maps text).
// Lines that do not start with a range are passed over.
std::vector<LowSpaceGap> lowSpaceGaps(FILE *maps, uint64_t lo, uint64_t ceiling);

// The lowest address this process may map (the system's mmap_min_addr,
// rounded up to a page; 64 KB when it cannot be read).
uint64_t lowSpaceFloor(void);

// Maps every free range of [lowSpaceFloor(), 0x10000000) of this process as
// inaccessible reserved memory, so that no later allocation lands there.
// Returns the bytes reserved now; ranges that cannot be had are left.
uint64_t lowSpaceReserve(void);
