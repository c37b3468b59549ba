// High-memory arenas. Minimal for now: the bank arena is a plain mapping
// above 0x10000000, the high arena serves nothing but dedicated blocks.
#include "port_mem.h"
#include "port_console.h"

#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>

// Maps zeroed private memory at chosen addresses: one shared arena, made on the first call and
// returned by each later one, and separate blocks for high requests. MAP_FIXED_NOREPLACE makes a
// taken range fail instead of replacing what is there, so portAllocHighDedicated can probe one
// address after another.
static void *portMapAbove(uint32_t size, uintptr_t hint) {
    void *p = mmap((void *)hint, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE,
                   -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void *portGetMempArena(uint32_t *size) {
    static void *arena;
    if (!arena) {
        arena = portMapAbove(PORT_ARENA_SIZE, 0x20000000u);
        if (!arena) {
            portConLogf("qv: memp arena allocation failed\n");
            exit(1);
        }
        portConLogf("qv: memp arena: %u MB at %p\n", PORT_ARENA_SIZE >> 20, arena);
    }
    if (size) *size = PORT_ARENA_SIZE;
    return arena;
}

void portAllocHighReserve(void) {}

void *portAllocHigh(uint32_t size) { return portAllocHighDedicated(size); }

void *portAllocHighDedicated(uint32_t size) {
    uint32_t n = (size + 0xFFFFu) & ~0xFFFFu;
    // Tries a start every 16 MB, up to 144 of them; the result is null when each is refused.
    for (uintptr_t at = 0x30000000u; at < 0xC0000000u; at += 0x01000000u) {
        if (void *p = portMapAbove(n, at)) return p;
    }
    return nullptr;
}

uint64_t portProfNow(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}
