// Memory banks: the bank arena carved once into numbered banks, each
// allocated by moving a pointer and reset as a whole. Bank 4 holds per-stage
// data and is reset at every stage start; bank 6 holds data kept for the
// whole run and takes whatever another bank cannot. Main thread only.
#pragma once

#include "console/os.h"

enum MEMPOOL {
    MEMPOOL_TOTAL = 0,  // the whole arena: start and end only
    MEMPOOL_MF = 1,
    MEMPOOL_2 = 2,
    MEMPOOL_ML = 3,
    MEMPOOL_STAGE = 4,
    MEMPOOL_ME = 5,
    MEMPOOL_PERMANENT = 6,
    MEMPOOL_COUNT = 7,
};

// One bank. pos 0 means the bank was never reset (or was nulled) and cannot
// be used; prevpos is the start of the newest allocation, so that it can be
// resized.
typedef struct MemoryPool {
    u8 *start;
    u8 *pos;
    u8 *end;
    u8 *prevpos;
} MemoryPool;

// Bank sizes as {bank index, size} pairs; a pair with index 0 ends the list.
typedef struct MempMvals {
    u32 mfIndex, mf;
    u32 mlIndex, ml;
    u32 meIndex, me;
    u32 EndIndex, EndPool;
} MempMvals;

#define MEMP_MVALS_PAIRS 4
#define MEMP_SIZE_TABLE 8
// Bank 6's share when the tokens give the banks no sizes ("-ml0 -me0").
#define MEMP_DEFAULT_ME_BYTES 0x4A000u

extern MemoryPool g_mempPools[MEMPOOL_COUNT];
// Set once an allocation has spilled into bank 6; never cleared.
extern s32 needmemallocation;
// The sizes the banks were split with.
extern MempMvals s_mempMVALS;
extern const MempMvals sdefaultmvals;

// Registers the debug notice list "memp_c_debug".
void mempInit(void);
// Sets bank 0 to the arena and splits it into banks 1..6, with the sizes of
// the "-mf", "-ml" and "-me" option tokens.
void mempCheckMemflagTokens(void *arenaStart, u32 arenaSize);
// The split itself: pairs as in MempMvals, ended by index 0; bank 0 must
// already hold the arena.
void mempSetBankStarts(const u32 *pairs);
// bytes from the bank (used as given: callers round them), or from bank 6
// when the bank is full. Stops the program when neither has room or the bank
// is not usable.
void *mempAllocBytesInBank(u32 bytes, u8 bank);
// The bank in the low 3 bits, the size in the rest.
void *mempAllocPackedBytesInBank(u32 sizeAndBank);
// Grows or shrinks the bank's newest allocation in place: 1 when resized,
// 2 when address is not the bank's newest allocation (nothing changes).
s32 mempAddEntryOfSizeToBank(void *address, u32 newSize, u8 bank);
// Bytes left in the bank (bank 6's room once anything spilled into it).
u32 mempGetBankSizeLeft(u8 bank);
// Empties the bank; crosshair textures held in it are forgotten first.
void mempResetBank(u8 bank);
// Makes the bank unusable until it is reset again.
void mempNullNextEntryInBank(u8 bank);
void nulled_mempLoopAllMemBanks(void);
