// Memory banks. The arena is split once at start; each bank hands out memory
// by moving a pointer and gives it back only all at once, by a reset.
#include "memp.h"
#include "deb.h"
#include "port_texpack.h"
#include "port_crash.h"
#include "token.h"

#include <stdlib.h>

MemoryPool g_mempPools[MEMPOOL_COUNT];
s32 needmemallocation;
const MempMvals sdefaultmvals = {2, 0, 4, 82, 6, 15, 0, 0};
MempMvals s_mempMVALS;

static s32 memp_c_debug;

static MemoryPool *mempBank(u8 bank, const char *what, u32 bytes) {
    if (bank >= MEMPOOL_COUNT) sysFatalError("memp: %s of %u bytes in bank %u, which does not exist", what, bytes, bank);
    return &g_mempPools[bank];
}

static u32 mempRoom(const MemoryPool *p) { return (u32)(p->end - p->pos); }

void mempInit(void) { debTryAdd(&memp_c_debug, "memp_c_debug"); }

// The token's number, with the base its prefix gives ("0x" hexadecimal, a
// leading 0 octal, otherwise decimal).
static void mempReadSizeToken(const char *prefix, u32 *value) {
    const char *text = tokenFind(1, prefix);
    if (text) *value = (u32)strtoul(text, nullptr, 0);
}

void mempCheckMemflagTokens(void *arenaStart, u32 arenaSize) {
    g_mempPools[MEMPOOL_TOTAL].start = (u8 *)arenaStart;
    g_mempPools[MEMPOOL_TOTAL].end = (u8 *)arenaStart + arenaSize;

    s_mempMVALS = sdefaultmvals;
    mempReadSizeToken("-mf", &s_mempMVALS.mf);
    mempReadSizeToken("-ml", &s_mempMVALS.ml);
    mempReadSizeToken("-me", &s_mempMVALS.me);
    if (s_mempMVALS.me == 0) {
        s_mempMVALS.mf = 0;
        s_mempMVALS.me = MEMP_DEFAULT_ME_BYTES;
        s_mempMVALS.ml = arenaSize > s_mempMVALS.me ? arenaSize - s_mempMVALS.me : 0;
    }
    mempSetBankStarts(&s_mempMVALS.mfIndex);
}

void mempSetBankStarts(const u32 *pairs) {
    u64 sizes[MEMP_SIZE_TABLE] = {};
    for (int i = 0; i < MEMP_SIZE_TABLE && pairs[2 * i] != 0; i++) {
        if (pairs[2 * i] < MEMP_SIZE_TABLE) sizes[pairs[2 * i]] = pairs[2 * i + 1];
    }

    u64 bounds[MEMPOOL_COUNT];
    u64 sum = 0;
    for (int k = 0; k < MEMPOOL_COUNT; k++) {
        sum += sizes[k];
        bounds[k] = sum;
    }

    // Sizes are weights of the arena: each boundary becomes its share,
    // rounded down to 16. The weights are narrowed first when their total
    // passes 32 bits, so that the product stays within 64 bits.
    u8 *arena = g_mempPools[MEMPOOL_TOTAL].start;
    u64 arenaSize = (u64)(g_mempPools[MEMPOOL_TOTAL].end - arena);
    u64 total = bounds[MEMPOOL_COUNT - 1];
    int shift = 0;
    while ((total >> shift) > 0xFFFFFFFFull) shift++;
    u64 offsets[MEMPOOL_COUNT];
    for (int k = 0; k < MEMPOOL_COUNT; k++) {
        u64 scaled = total == 0 ? 0 : (bounds[k] >> shift) * arenaSize / (total >> shift);
        offsets[k] = scaled & ~(u64)15;
    }

    for (int k = 1; k < MEMPOOL_COUNT; k++) {
        g_mempPools[k].start = arena + offsets[k - 1];
        g_mempPools[k].end = arena + offsets[k];
        g_mempPools[k].pos = nullptr;
        g_mempPools[k].prevpos = nullptr;
    }
}

// The bank must have been reset and must not have run past its end.
static void mempCheckUsable(const MemoryPool *p, u8 bank, u32 bytes, const char *what) {
    if (p->pos == nullptr) sysFatalError("memp: %s of %u bytes in bank %u, which was never reset", what, bytes, bank);
    if (p->end < p->pos) sysFatalError("memp: %s of %u bytes in bank %u, whose position lies past its end", what, bytes, bank);
}

void *mempAllocBytesInBank(u32 bytes, u8 bank) {
    MemoryPool *p = mempBank(bank, "allocation", bytes);
    mempCheckUsable(p, bank, bytes, "allocation");
    if (bytes > mempRoom(p)) {
        MemoryPool *spill = &g_mempPools[MEMPOOL_PERMANENT];
        mempCheckUsable(spill, MEMPOOL_PERMANENT, bytes, "allocation");
        if (bytes > mempRoom(spill))
            sysFatalError("memp: allocation of %u bytes does not fit in bank %u (%u left) nor in bank 6 (%u left)",
                          bytes, bank, mempRoom(p), mempRoom(spill));
        needmemallocation = 1;
        p = spill;
    }
    u8 *result = p->pos;
    p->prevpos = p->pos;
    p->pos += bytes;
    return result;
}

void *mempAllocPackedBytesInBank(u32 sizeAndBank) { return mempAllocBytesInBank(sizeAndBank >> 3, sizeAndBank & 7); }

s32 mempAddEntryOfSizeToBank(void *address, u32 newSize, u8 bank) {
    MemoryPool *p = &g_mempPools[MEMPOOL_PERMANENT];
    u8 workBank = MEMPOOL_PERMANENT;
    if (!needmemallocation || (u8 *)address != p->prevpos) {
        p = mempBank(bank, "resize", newSize);
        workBank = bank;
        if ((u8 *)address != p->prevpos || address == nullptr) return 2;
    }
    mempCheckUsable(p, workBank, newSize, "resize");
    // The newest allocation runs from address to pos; it may only grow into
    // the room the bank still has.
    s64 growth = (s64)newSize - (s64)(p->pos - (u8 *)address);
    if (growth > 0 && (u64)growth > mempRoom(p))
        sysFatalError("memp: resize to %u bytes does not fit in bank %u (%u left)", newSize, workBank, mempRoom(p));
    p->pos = (u8 *)address + newSize;
    return 1;
}

u32 mempGetBankSizeLeft(u8 bank) {
    const MemoryPool *p = mempBank(bank, "size query", 0);
    const MemoryPool *spill = &g_mempPools[MEMPOOL_PERMANENT];
    if (needmemallocation || (bank == MEMPOOL_STAGE && p->start == p->end)) p = spill;
    // An unusable bank has no room, rather than its end address as room.
    if (p->pos == nullptr || p->end < p->pos) return 0;
    return mempRoom(p);
}

void mempResetBank(u8 bank) {
    MemoryPool *p = mempBank(bank, "reset", 0);
    portTexCrosshairForget(p->start, p->end);
    p->pos = p->start;
    p->prevpos = nullptr;
}

void mempNullNextEntryInBank(u8 bank) {
    MemoryPool *p = mempBank(bank, "null", 0);
    if (p->pos) p->pos = nullptr;
}

void nulled_mempLoopAllMemBanks(void) {}
