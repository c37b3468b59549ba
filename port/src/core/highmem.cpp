// High-memory arenas. Every block is committed at once at an address the
// game may hold (at or above 0x10000000): first at fixed candidate
// addresses, then wherever the scan of the address space finds room.
#include "port_mem.h"
#include "port_console.h"
#include "port_env.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>

#if defined(__SANITIZE_ADDRESS__) || defined(QV_SANITIZE)
// AddressSanitizer's 32-bit shadow covers 0x20000000-0x3FFFFFFF.
#define PORT_HIGH_SANITIZER 1
#else
#define PORT_HIGH_SANITIZER 0
#endif

#define PORT_ADDRESS_SPACE_END 0x100000000ull

typedef struct PortHighArena {
    uint8_t *start;  // null while absent
    uint32_t used;   // bytes handed out
    bool tried;      // reserving was attempted (once per run)
} PortHighArena;

static PortHighArena s_HighArena;
static uint32_t s_HighUsageMark = PORT_HIGH_USAGE_STEP;
static unsigned long s_HighLastError;

static uint64_t portRoundUp(uint64_t v, uint64_t grain) { return (v + grain - 1) & ~(grain - 1); }

int portHighScanOn(void) {
    static int cached = -1;
    if (cached < 0) {
        const char *v = portEnvGet("QV_HIGHSCAN");
        cached = PORT_HIGH_SANITIZER || (v && v[0] && v[0] != '0');
    }
    return cached;
}

unsigned long portHighLastError(void) { return s_HighLastError; }

void *portHighMapAt(uint32_t addr, uint32_t n) {
    void *want = (void *)(uintptr_t)addr;
    void *p = mmap(want, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED) {
        s_HighLastError = (unsigned long)errno;
        return nullptr;
    }
    // Kernels before 4.17, and user-mode emulators, take the flag as a mere
    // hint and place the block elsewhere: that is a failure here.
    if (p != want) {
        munmap(p, n);
        s_HighLastError = EEXIST;
        return nullptr;
    }
    return p;
}

void *portHighTryFixed(uint32_t first, uint32_t step, int tries, uint32_t n) {
    uint64_t at = first;
    for (int i = 0; i < tries && at + n <= PORT_ADDRESS_SPACE_END; i++, at += step) {
        if (at < PORT_HIGH_FLOOR) continue;
        if (void *p = portHighMapAt((uint32_t)at, n)) return p;
    }
    return nullptr;
}

// --- The address-space scan ----------------------------------------------

// One free region [start, end): the highest 64 KB-aligned place for n bytes
// below the ceiling becomes the candidate.
static void portHighWalkFree(PortHighWalk *w, uint64_t start, uint64_t end) {
    if (end <= PORT_HIGH_FLOOR) return;
    uint64_t lo = portRoundUp(start > PORT_HIGH_FLOOR ? start : PORT_HIGH_FLOOR, PORT_HIGH_GRAIN);
    uint64_t top = end < w->ceiling ? end : w->ceiling;
    if (lo < top && top - lo >= w->n) w->candidate = (uint32_t)((top - w->n) & ~(uint64_t)(PORT_HIGH_GRAIN - 1));
    if (end >= w->ceiling) w->done = 1;
}

void portHighWalkBegin(PortHighWalk *w, uint32_t n, uint32_t ceiling) {
    w->freeFrom = 0;
    w->n = n;
    w->ceiling = ceiling;
    w->candidate = 0;
    w->done = 0;
}

void portHighWalkMapped(PortHighWalk *w, uint64_t start, uint64_t end) {
    if (w->done) return;
    if (start > w->freeFrom) portHighWalkFree(w, w->freeFrom, start);
    if (w->done) return;
    if (end >= w->ceiling) w->done = 1;
    if (end > w->freeFrom) w->freeFrom = end;
}

uint32_t portHighWalkEnd(PortHighWalk *w) {
    if (!w->done && w->freeFrom < PORT_ADDRESS_SPACE_END) portHighWalkFree(w, w->freeFrom, PORT_ADDRESS_SPACE_END);
    w->done = 1;
    return w->candidate;
}

int portMapsNextRange(FILE *maps, uint64_t *start, uint64_t *end) {
    char line[256];
    bool lineStart = true;
    while (fgets(line, sizeof line, maps)) {
        // Only the address range at the start of a line counts; the rest of
        // a long line (a long path) arrives in further pieces.
        bool isStart = lineStart;
        lineStart = strchr(line, '\n') != nullptr;
        if (!isStart) continue;
        char *dash;
        uint64_t s = strtoull(line, &dash, 16);
        if (dash == line || *dash != '-') continue;
        char *after;
        uint64_t e = strtoull(dash + 1, &after, 16);
        if (after == dash + 1 || e <= s) continue;
        // The rest of a long line is passed over before the caller reads on.
        while (!lineStart && fgets(line, sizeof line, maps)) lineStart = strchr(line, '\n') != nullptr;
        *start = s;
        *end = e;
        return 1;
    }
    return 0;
}

uint32_t portHighScanCandidate(uint32_t n, uint32_t ceiling) {
    PortHighWalk w;
    portHighWalkBegin(&w, n, ceiling);
    FILE *f = fopen("/proc/self/maps", "r");
    if (!f) return 0;
    uint64_t start, end;
    while (!w.done && portMapsNextRange(f, &start, &end))
        portHighWalkMapped(&w, start, end > PORT_ADDRESS_SPACE_END ? PORT_ADDRESS_SPACE_END : end);
    fclose(f);
    return portHighWalkEnd(&w);
}

void *portHighScan(uint32_t n) {
    if (n == 0) return nullptr;
    uint32_t ceiling = PORT_HIGH_SCAN_CEILING;
    for (int attemptsLeft = PORT_HIGH_SCAN_ATTEMPTS; attemptsLeft > 0;) {
        uint32_t at = portHighScanCandidate(n, ceiling);
        if (at == 0) return nullptr;
        if (void *p = portHighMapAt(at, n)) return p;
        // Something took the range since the walk: look again below it.
        attemptsLeft--;
        if (at <= PORT_HIGH_FLOOR) return nullptr;
        ceiling = at;
    }
    return nullptr;
}

// --- The arenas ------------------------------------------------------------

static void *s_MempArena;

void *portMempArenaPeek(uint32_t *size) {
    if (size) *size = s_MempArena ? PORT_ARENA_SIZE : 0;
    return s_MempArena;
}

void *portGetMempArena(uint32_t *size) {
    void *&arena = s_MempArena;
    if (!arena) {
        if (!PORT_HIGH_SANITIZER) arena = portHighMapAt(PORT_MEMP_ARENA_ADDR, PORT_ARENA_SIZE);
        if (!arena) arena = portHighScan(PORT_ARENA_SIZE);
        if (!arena) {
            void *p = mmap(nullptr, PORT_ARENA_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p != MAP_FAILED) arena = p;
        }
        if (!arena) {
            portConLogf("qv: memp arena allocation failed\n");
            fflush(nullptr);
            exit(1);
        }
        if ((uintptr_t)arena < PORT_HIGH_FLOOR)
            portConLogf("qv: WARNING: memp arena at %p is inside the P64 segment-word range; segment resolution may "
                        "misfire\n",
                        arena);
        portConLogf("qv: memp arena: %u MB at %p\n", PORT_ARENA_SIZE >> 20, arena);
    }
    if (size) *size = PORT_ARENA_SIZE;
    return arena;
}

static void portHighLogLastError(void) { portConLogf("qv: portAllocHigh: last system error %lu\n", s_HighLastError); }

void portAllocHighReserve(void) {
    if (s_HighArena.tried) return;
    s_HighArena.tried = true;
    void *p = nullptr;
    if (!portHighScanOn())
        p = portHighTryFixed(PORT_HIGH_ARENA_FIRST, PORT_HIGH_ARENA_STEP, PORT_HIGH_ARENA_TRIES, PORT_ARENA_SIZE);
    if (!p) p = portHighScan(PORT_ARENA_SIZE);
    if (p) {
        s_HighArena.start = (uint8_t *)p;
        portConLogf("qv: portAllocHigh: %u MB arena at %p\n", PORT_ARENA_SIZE >> 20, p);
    } else {
        portConLogf("qv: portAllocHigh: no %u MB arena anywhere above 0x10000000 - props will draw with unconverted "
                    "textures\n",
                    PORT_ARENA_SIZE >> 20);
        portHighLogLastError();
    }
}

static void *portHighDedicatedBlock(uint32_t n) {
    if (!portHighScanOn()) {
        void *p = portHighTryFixed(PORT_HIGH_DEDICATED_FIRST, PORT_HIGH_DEDICATED_STEP, PORT_HIGH_DEDICATED_TRIES, n);
        if (p) return p;
    }
    return portHighScan(n);
}

void portFreeHighDedicated(void *p, uint32_t size) {
    uint64_t n = portRoundUp(size, PORT_HIGH_GRAIN);
    if (p && n > 0 && n <= UINT32_MAX) munmap(p, (size_t)n);
}

void *portAllocHigh(uint32_t size) {
    // Rounded in 64 bits: a size near 4 GB must not wrap to a tiny request.
    uint64_t n = portRoundUp(size, 16);
    if (n <= PORT_ARENA_SIZE) {
        portAllocHighReserve();
        if (s_HighArena.start && s_HighArena.used + n <= PORT_ARENA_SIZE) {
            void *p = s_HighArena.start + s_HighArena.used;
            s_HighArena.used += (uint32_t)n;
            if (s_HighArena.used >= s_HighUsageMark) {
                portConLogf("qv: portAllocHigh: %u MB of %u MB used\n", s_HighArena.used >> 20, PORT_ARENA_SIZE >> 20);
                s_HighUsageMark += PORT_HIGH_USAGE_STEP;
            }
            return p;
        }
    }
    void *p = n <= UINT32_MAX ? portHighDedicatedBlock((uint32_t)n) : nullptr;
    if (!p) {
        portConLogf("qv: portAllocHigh(%u) found no high address\n", n <= UINT32_MAX ? (uint32_t)n : size);
        portHighLogLastError();
    }
    return p;
}

void *portAllocHighDedicated(uint32_t size) {
    uint64_t n = portRoundUp(size, PORT_HIGH_GRAIN);
    if (n == 0 || n > UINT32_MAX) return nullptr;
    return portHighDedicatedBlock((uint32_t)n);
}

// Heap blocks are as high as the image's data in this non-PIE program; the
// check only catches a heap placed elsewhere. Tests raise the floor to
// reach the refusal.
static uintptr_t s_HeapFloor = PORT_HIGH_FLOOR;

void *portHeapAllocHigh(uint32_t size, const char *area, const char *what, const char *fallback, int *reported) {
    uint64_t n = portRoundUp(size, 16);
    void *p = n > 0 && n <= UINT32_MAX ? aligned_alloc(16, (size_t)n) : nullptr;
    if (p && (uintptr_t)p < s_HeapFloor) {
        free(p);
        p = nullptr;
    }
    if (!p && reported && !*reported) {
        *reported = 1;
        portConLogf("qv: %s: no %u-byte %s at or above 0x10000000 - %s\n", area, size, what, fallback);
    }
    return p;
}

void portHeapFloorSetForTest(uintptr_t floor) { s_HeapFloor = floor; }

// Whole seconds and the remainder are scaled apart, so the product cannot
// overflow however long the machine has been up.
uint64_t portProfNow(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec * 1000000u / 1000000000u;
}
