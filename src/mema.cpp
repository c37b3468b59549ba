// The stage heap. Only free blocks are recorded; a freed block goes to the
// slot of its address's share of the heap when that is empty, so the table
// stays roughly in address order and merge passes find neighbours cheaply.
#include "mema.h"
#include "deb.h"
#include "game/level/roomaudit.h"

#include <stdio.h>
#include <string.h>

// Slot numbers past the table: the two upper sentinels.
#define MEMA_SLOT_END1 MEMA_SPACE_COUNT
#define MEMA_SLOT_END2 (MEMA_SPACE_COUNT + 1)
// Text of the debug memory display: one line per free block at most.
#define MEMA_DUMP_TEXT_BYTES (MEMA_SPACE_COUNT * 16)

memaheap g_MemoryAllocations;
s32 g_MemaHeapStart;
s32 g_MemaHeapSize;

static s32 mema_c_debug;
static char s_MemaDumpText[MEMA_DUMP_TEXT_BYTES];

static const memaspace kMemaEmpty = {0, 0};
static const memaspace kMemaEnd1 = {-1, 0};
static const memaspace kMemaEnd2 = {-1, 0xFFFFFFFFu};

static u32 memaAddr(const memaspace *s) { return (u32)s->addr; }
static bool memaIsEmpty(const memaspace *s) { return s->size == 0; }
static bool memaIsSentinel(const memaspace *s) { return s->addr == -1; }

// Slots 0..507 of the table, then end1 and end2: scans run on into the
// sentinels, which stop them.
static memaspace *memaSlot(memaheap *heap, int i) {
    if (i < MEMA_SPACE_COUNT) return &heap->spaces[i];
    return i == MEMA_SLOT_END1 ? &heap->end1 : &heap->end2;
}

static bool memaAudit(void) { return portRoomAuditEnabled(); }

void memaInit(void) { debTryAdd(&mema_c_debug, "mema_c_debug"); }

void memaReset(void *heapAddress, u32 heapSize) {
    memaheap *h = &g_MemoryAllocations;
    h->unk000 = 0;
    h->unk004 = 0;
    h->start = kMemaEmpty;
    h->end1 = kMemaEnd1;
    h->end2 = kMemaEnd2;
    for (int i = 0; i < MEMA_SPACE_COUNT; i++) h->spaces[i] = kMemaEmpty;
    g_MemaHeapStart = (s32)(uintptr_t)heapAddress;
    g_MemaHeapSize = (s32)heapSize;
    h->spaces[0].addr = g_MemaHeapStart;
    h->spaces[0].size = heapSize;
    if (memaAudit()) {
        fprintf(stderr, "roomaudit: mema reset %08x +%06x\n", (u32)g_MemaHeapStart, heapSize);
        fflush(stderr);
        portRoomAuditOnHeapReset();
    }
}

// Takes amount bytes from the front of the slot.
static void *memaTake(memaspace *s, u32 amount) {
    u32 result = memaAddr(s);
    s->size -= amount;
    s->addr = s->size == 0 ? 0 : (s32)(result + amount);
    if (memaAudit()) {
        fprintf(stderr, "roomaudit: mema alloc %08x +%06x\n", result, amount);
        fflush(stderr);
    }
    return (void *)(uintptr_t)result;
}

// The first slot from `from` on that holds amount bytes; the end2 sentinel
// holds any amount, so the scan always ends.
static int memaFirstFit(memaheap *heap, int from, u32 amount) {
    int i = from;
    while (i < MEMA_SLOT_END2 && memaSlot(heap, i)->size < amount) i++;
    return i;
}

void *memaAlloc(u32 amount) {
    memaheap *h = &g_MemoryAllocations;

    // Quick fit: the best of the first slots, stopping at a close fit.
    memaspace *candidate = nullptr;
    u32 bestWaste = 0;
    int i = 0;
    for (; i < MEMA_QUICK_FIT_SLOTS; i++) {
        memaspace *s = &h->spaces[i];
        if (memaIsSentinel(s)) break;
        if (s->size < amount) continue;
        u32 waste = s->size - amount;
        if (candidate && waste >= bestWaste) continue;
        candidate = s;
        bestWaste = waste;
        if (waste <= MEMA_CLOSE_FIT_WASTE || waste < amount / 4) break;
    }
    if (candidate) return memaTake(candidate, amount);

    memaspace *s = memaSlot(h, memaFirstFit(h, i, amount));
    if (memaIsSentinel(s)) {
        for (int pass = 0; pass < MEMA_ALLOC_MERGE_PASSES; pass++) memaDefragPass(h);
        s = memaSlot(h, memaFirstFit(h, 0, amount));
        if (memaIsSentinel(s)) {
            if (memaAudit()) {
                fprintf(stderr, "roomaudit: *** MEMA ALLOC FAILED +%06x\n", amount);
                fflush(stderr);
            }
            return nullptr;
        }
    }
    return memaTake(s, amount);
}

static void memaAuditFree(u32 address, u32 size) {
    u64 lo = address, hi = (u64)address + size;
    u64 heapLo = (u32)g_MemaHeapStart, heapHi = heapLo + (u32)g_MemaHeapSize;
    fprintf(stderr, "roomaudit: mema free  %08x +%06x\n", address, size);
    if (lo < heapLo || hi > heapHi)
        fprintf(stderr, "roomaudit: *** MEMA FREE OUT OF HEAP %08x +%06x (heap %08x +%06x)\n", address, size,
                (u32)g_MemaHeapStart, (u32)g_MemaHeapSize);
    for (int i = 0; i < MEMA_SPACE_COUNT; i++) {
        const memaspace *s = &g_MemoryAllocations.spaces[i];
        if (memaIsEmpty(s)) continue;
        u64 sLo = memaAddr(s), sHi = sLo + s->size;
        if (sLo < hi && lo < sHi)
            fprintf(stderr, "roomaudit: *** MEMA DOUBLE/BAD FREE %08x +%06x overlaps free space %08x +%06x\n", address,
                    size, memaAddr(s), s->size);
    }
    fflush(stderr);
}

// The slot of the address's share of the heap. An address outside the heap
// maps to the nearest end of the table rather than past it.
static int memaHomeSlot(u32 address) {
    u32 heapStart = (u32)g_MemaHeapStart, heapSize = (u32)g_MemaHeapSize;
    if (heapSize == 0 || address < heapStart) return 0;
    u64 i = (u64)(address - heapStart) * MEMA_SPACE_COUNT / heapSize;
    return i < MEMA_SPACE_COUNT ? (int)i : MEMA_SPACE_COUNT - 1;
}

void memaFree(void *address, u32 size) {
    u32 a = (u32)(uintptr_t)address;
    if (memaAudit()) memaAuditFree(a, size);
    // A zero-size block would sit in the table as a free block of no room.
    if (size == 0) return;

    memaheap *h = &g_MemoryAllocations;
    memaspace *dest = nullptr;
    for (int i = memaHomeSlot(a); i < MEMA_SPACE_COUNT; i++) {
        if (memaIsEmpty(&h->spaces[i])) {
            dest = &h->spaces[i];
            break;
        }
    }
    if (!dest) dest = memaSearch(h);
    dest->addr = (s32)a;
    dest->size = size;
}

memaspace *memaSearch(memaheap *heap) {
    for (int round = 0; round < MEMA_SPACE_COUNT; round++) {
        for (int i = 0; i < MEMA_SPACE_COUNT; i++) {
            memaspace *cur = &heap->spaces[i];
            if (memaIsEmpty(cur)) return cur;
            if (i + 1 == MEMA_SPACE_COUNT) break;  // the next slot is end1
            memaspace *next = &heap->spaces[i + 1];
            if (memaAddr(next) < memaAddr(cur)) memaSwap(cur, next);
            if (memaAddr(cur) + cur->size == memaAddr(next) && !memaIsEmpty(next)) {
                cur->size += next->size;
                *next = kMemaEmpty;
                return next;
            }
        }
    }
    memaspace *smallest = &heap->spaces[0];
    for (int i = 1; i < MEMA_SPACE_COUNT; i++) {
        if (heap->spaces[i].size < smallest->size) smallest = &heap->spaces[i];
    }
    return smallest;
}

// One walk over the table; *exchanged tells whether any pair was out of
// order (such a pair joins only on a later pass).
static bool memaMergeWalk(memaheap *heap, bool *exchanged) {
    bool merged = false;
    *exchanged = false;
    memaspace *prev = &heap->start;
    for (int i = 0; i < MEMA_SPACE_COUNT; i++) {
        memaspace *cur = &heap->spaces[i];
        if (memaIsEmpty(cur)) continue;
        if (memaAddr(cur) < memaAddr(prev)) {
            memaSwap(prev, cur);
            *exchanged = true;
            prev = cur;
        } else if (memaAddr(prev) + prev->size == memaAddr(cur)) {
            prev->size += cur->size;
            *cur = kMemaEmpty;
            merged = true;
        } else {
            prev = cur;
        }
    }
    return merged;
}

bool memaDefragPass(memaheap *heap) {
    bool exchanged;
    return memaMergeWalk(heap, &exchanged);
}

void memaSingleDefragPass(void) { memaDefragPass(&g_MemoryAllocations); }

// Until a pass neither merges nor exchanges: a pass that only put a pair in
// order has not joined it yet.
void memaDefrag(void) {
    bool exchanged = true;
    while (memaMergeWalk(&g_MemoryAllocations, &exchanged) || exchanged) {
    }
}

u32 memaGetLongestFree(void) {
    memaDefrag();
    u32 longest = 0;
    for (int i = 0; i < MEMA_SPACE_COUNT; i++) {
        if (g_MemoryAllocations.spaces[i].size > longest) longest = g_MemoryAllocations.spaces[i].size;
    }
    return longest;
}

s32 memaRealloc(void *address, u32 oldSize, u32 newSize) {
    u32 a = (u32)(uintptr_t)address;
    if (newSize <= oldSize) {
        if (newSize < oldSize) memaFree((void *)(uintptr_t)(a + newSize), oldSize - newSize);
        return 1;
    }
    u32 grow = newSize - oldSize;
    u32 follow = a + oldSize;
    memaheap *h = &g_MemoryAllocations;
    for (int i = 0; i < MEMA_SPACE_COUNT; i++) {
        memaspace *s = &h->spaces[i];
        if (memaIsSentinel(s)) break;
        if (memaIsEmpty(s) || memaAddr(s) != follow || s->size < grow) continue;
        s->size -= grow;
        s->addr = s->size == 0 ? 0 : (s32)(a + newSize);
        return 1;
    }
    return 0;
}

s32 memaGrow(void *address, u32 amount) {
    u32 a = (u32)(uintptr_t)address;
    for (int i = 0; i < MEMA_SPACE_COUNT; i++) {
        memaspace *s = &g_MemoryAllocations.spaces[i];
        if (memaIsEmpty(s) || memaAddr(s) != a || s->size < amount) continue;
        s->size -= amount;
        s->addr = s->size == 0 ? 0 : (s32)(a + amount);
        return 1;
    }
    return 0;
}

void memaSwap(memaspace *a, memaspace *b) {
    memaspace t = *a;
    *a = *b;
    *b = t;
}

void memaMerge(memaspace *a, memaspace *b) {
    if (memaIsEmpty(a) || memaIsEmpty(b) || memaAddr(a) + a->size != memaAddr(b)) return;
    a->size += b->size;
    *b = kMemaEmpty;
}

f32 memaCalculateNonLargestToTotalRatio(void) {
    u64 total = 0;
    u32 largest = 0;
    for (int i = 0; i < MEMA_SPACE_COUNT; i++) {
        u32 size = g_MemoryAllocations.spaces[i].size;
        total += size;
        if (size > largest) largest = size;
    }
    return total == 0 ? 0.0f : (f32)(total - largest) / (f32)total;
}

void mema7000A2F8(void (*callback)(memaspace *space)) {
    for (int i = 0; i < MEMA_SPACE_COUNT; i++) {
        memaspace *s = &g_MemoryAllocations.spaces[i];
        if (!memaIsEmpty(s)) callback(s);
    }
}

void mema7000A040(void) {}

// Free-block sizes in KB, largest first, into the display's text.
static void memaDumpFreeBlocks(void) {
    u32 sizes[MEMA_SPACE_COUNT];
    int n = 0;
    for (int i = 0; i < MEMA_SPACE_COUNT; i++) {
        u32 size = g_MemoryAllocations.spaces[i].size;
        if (size == 0) continue;
        int at = n++;
        while (at > 0 && sizes[at - 1] < size) {
            sizes[at] = sizes[at - 1];
            at--;
        }
        sizes[at] = size;
    }
    size_t used = 0;
    s_MemaDumpText[0] = '\0';
    for (int i = 0; i < n && used + 1 < sizeof s_MemaDumpText; i++) {
        int w = snprintf(s_MemaDumpText + used, sizeof s_MemaDumpText - used, "%u\n", sizes[i] / 1024);
        if (w < 0) break;
        used += (size_t)w;
    }
}

void memaDumpPrePostMerge(void) {
    memaDumpFreeBlocks();
    for (int pass = 0; pass < MEMA_SPACE_COUNT; pass++) memaDefragPass(&g_MemoryAllocations);
    memaDumpFreeBlocks();
}
