// The address space below 0x10000000 in a test process that runs many tests.
// The renderer reads any list or vertex address below it as a console segment
// address, and the game keeps its own memory above it; the test program's
// lists, vertices and matrices live in ordinary heap memory, which a long run
// can push below it once the space between the heap and the shared libraries
// is used up (the emulator then places new blocks, and the heap's overflow,
// at the bottom of the address space). Such a list is silently skipped by the
// interpreter, and whichever test draws it fails for a reason of its own.
//
// Low address space in the test program (`tests/test_low_space.cpp`): a test process that runs
// more than one test maps the free space below 0x10000000 inaccessible before its first test, as
// the game keeps its own memory above it. Without it a long run (the shuffled one-process run or
// one of its shards) used up the space between the heap and the shared libraries, the emulator
// put the heap's overflow at the bottom of the address space, and a test's list there read as a
// segment address: the interpreter skipped it and room-cache tests found room 7 never captured.
// A process that runs one test (each test in its own process, death-test children) keeps the
// space free for tests that place data there on purpose (the served-file test that maps its image
// at 0x0F800000 runs in its own process and skips in a process of many). Children that re-run the
// test program for one test drop the parent's shard variables (`testChildInherits`).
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
