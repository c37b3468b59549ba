// High-memory arenas: every address the game holds lies at or above
// 0x10000000, since smaller 32-bit values are console segment addresses.
// Two 64 MB arenas are taken at start and never released: one for the
// memory banks, one bump-allocated for other long-lived data (converted
// textures); larger or later requests get dedicated blocks. Main thread only.
#pragma once

#include <stdint.h>
#include <stdio.h>

#define PORT_ARENA_SIZE 0x4000000u /* 64 MB */
// Lowest address the game may hold.
#define PORT_HIGH_FLOOR 0x10000000u
// Granularity of every block placed by address.
#define PORT_HIGH_GRAIN 0x10000u /* 64 KB */
// Preferred place of the bank arena.
#define PORT_MEMP_ARENA_ADDR 0x20000000u
// Fixed candidates of the high arena: 0x30000000, 0x40000000 ... 0xA0000000.
#define PORT_HIGH_ARENA_FIRST 0x30000000u
#define PORT_HIGH_ARENA_STEP 0x10000000u
#define PORT_HIGH_ARENA_TRIES 8
// Fixed candidates of dedicated blocks: 0x50000000, 0x58000000 ... 0x88000000.
#define PORT_HIGH_DEDICATED_FIRST 0x50000000u
#define PORT_HIGH_DEDICATED_STEP 0x08000000u
#define PORT_HIGH_DEDICATED_TRIES 8
// The address-space scan looks below this address, with this many tries.
#define PORT_HIGH_SCAN_CEILING 0x7FFF0000u
#define PORT_HIGH_SCAN_ATTEMPTS 8
// High-arena use is logged each time it crosses a multiple of this.
#define PORT_HIGH_USAGE_STEP 0x1000000u /* 16 MB */

// The memory-bank arena: reserved on the first call, the same block after.
// Exits with code 1 when no 64 MB block can be had anywhere.
void *portGetMempArena(uint32_t *size);
// The bank arena if it was reserved, else null; never reserves (crash reports).
void *portMempArenaPeek(uint32_t *size);
// Reserves the high arena unless that was tried already.
void portAllocHighReserve(void);
// size rounded up to 16 from the high arena, else from a dedicated block;
// null when no address at or above 0x10000000 is free. Never freed.
void *portAllocHigh(uint32_t size);
// The one exception to "never freed": gives back a block of
// portAllocHighDedicated, with the size it was asked for (the block a
// refused candidate ROM image was read into).
void portFreeHighDedicated(void *p, uint32_t size);
// A dedicated block of size rounded up to 64 KB at or above 0x10000000, or
// null. Never freed.
void *portAllocHighDedicated(uint32_t size);
// A heap block of size rounded up to 16 (16-aligned, given back with free)
// at or above 0x10000000, or null. The first refusal is logged once per
// *reported flag: "qv: <area>: no <size>-byte <what> at or above 0x10000000 -
// <fallback>".
void *portHeapAllocHigh(uint32_t size, const char *area, const char *what, const char *fallback, int *reported);
// The port's microsecond clock (monotonic).
uint64_t portProfNow(void);

// --- Placement steps, exposed so that tests can drive them ---------------

// QV_HIGHSCAN (read once: set, non-empty and not beginning with "0"), or a
// sanitizer build, whose shadow memory lies where the fixed candidates are:
// the fixed addresses are skipped and the scan is used at once.
int portHighScanOn(void);
// Commits n bytes read-write at exactly addr; null when any of the range is
// taken (the error is kept for the last-error line).
void *portHighMapAt(uint32_t addr, uint32_t n);
// Tries first, first + step, ... (tries addresses); the first block
// committed there, or null.
void *portHighTryFixed(uint32_t first, uint32_t step, int tries, uint32_t n);
// Heap blocks below floor count as unusable from now on (tests; the floor is
// 0x10000000).
void portHeapFloorSetForTest(uintptr_t floor);
// The address-space scan: commits n bytes at the highest 64 KB-aligned free
// range at or above 0x10000000 below the ceiling; null when none.
void *portHighScan(uint32_t n);
// The error number of the last failed commit (0 when none failed).
unsigned long portHighLastError(void);

// The scan's walk over the address space in ascending order. The caller
// reports each mapped region; the free regions are the gaps between them.
typedef struct PortHighWalk {
    uint64_t freeFrom; // start of the free region still open
    uint32_t n;        // bytes wanted
    uint32_t ceiling;  // nothing at or above it is used
    uint32_t candidate; // highest fitting address so far, 0 = none
    int done;          // a region reached the ceiling: the walk is over
} PortHighWalk;

void portHighWalkBegin(PortHighWalk *w, uint32_t n, uint32_t ceiling);
// One mapped region [start, end); regions come in ascending order.
void portHighWalkMapped(PortHighWalk *w, uint64_t start, uint64_t end);
// Closes the walk (the space above the last region is free); the candidate
// or 0.
uint32_t portHighWalkEnd(PortHighWalk *w);
// The walk over this process's own mappings (/proc/self/maps).
uint32_t portHighScanCandidate(uint32_t n, uint32_t ceiling);
// Reads the next range [start, end) of a process map (/proc/<pid>/maps text),
// passing over lines that do not start with one; 0 at the end of the map.
int portMapsNextRange(FILE *maps, uint64_t *start, uint64_t *end);
