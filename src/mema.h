// The stage heap: one block taken from bank 4 at every stage start, from which
// the level code loads and unloads room geometry. No headers live in the
// managed memory: callers pass the size back when freeing, and the heap only
// records free blocks, in a fixed table whose order roughly follows the
// addresses. Fragments are joined lazily, one merge pass per tick. Main
// thread only.
#pragma once

#include "console/os.h"

#define MEMA_SPACE_COUNT 508
// Merge passes memaAlloc runs before it gives up.
#define MEMA_ALLOC_MERGE_PASSES 8
// memaAlloc's quick fit looks at this many slots first.
#define MEMA_QUICK_FIT_SLOTS 16
// A fit wasting at most this many bytes is taken at once.
#define MEMA_CLOSE_FIT_WASTE 63

// One free block; an empty slot is {0, 0}.
typedef struct memaspace {
    s32 addr;
    u32 size;
} memaspace;

typedef struct memaheap {
    u32 unk000;
    u32 unk004;
    memaspace start;  // lower sentinel {0, 0}
    memaspace spaces[MEMA_SPACE_COUNT];
    memaspace end1;  // {-1, 0}: scans that stop at an addr of -1 end here
    memaspace end2;  // {-1, 0xFFFFFFFF}: stops every search for a large enough slot
} memaheap;

extern memaheap g_MemoryAllocations;
extern s32 g_MemaHeapStart;
extern s32 g_MemaHeapSize;

// Registers the debug notice list "mema_c_debug".
void memaInit(void);
// Empties the table and makes the whole block one free block.
void memaReset(void *heapAddress, u32 heapSize);
// A block of amount bytes (used as given: callers round it), or null when
// nothing fits even after MEMA_ALLOC_MERGE_PASSES merge passes.
void *memaAlloc(u32 amount);
// Gives back a block, or a sub-range of one, with the size it was taken with.
void memaFree(void *address, u32 size);
// 1 when the block now has newSize bytes in place; 0 when it cannot grow
// there (the caller then allocates elsewhere).
s32 memaRealloc(void *address, u32 oldSize, u32 newSize);
// The largest free block after complete merging.
u32 memaGetLongestFree(void);
// One merge pass; the stage loop runs one after every tick.
void memaSingleDefragPass(void);
// One merge pass over the table; true when at least one merge happened.
bool memaDefragPass(memaheap *heap);
// A slot that may be overwritten with a new free block (at worst the
// smallest free block, which is then forgotten).
memaspace *memaSearch(memaheap *heap);
// The debug menu's memory display: free-block sizes before and after full
// merging (text that nothing shows).
void memaDumpPrePostMerge(void);

// Present for the debug tools; nothing in the game calls these.
// Takes amount bytes from the front of the free block starting exactly at
// address: 1 when taken.
s32 memaGrow(void *address, u32 amount);
void memaSwap(memaspace *a, memaspace *b);
// b joins a when it follows a directly.
void memaMerge(memaspace *a, memaspace *b);
// Merge passes until one merges nothing.
void memaDefrag(void);
// (total - largest) / total of the free space; 0 when nothing is free.
f32 memaCalculateNonLargestToTotalRatio(void);
// Calls back for each free block.
void mema7000A2F8(void (*callback)(memaspace *space));
void mema7000A040(void);
