// The scratch display-list block of rollback re-simulated ticks. It lives on
// the port side, outside the game state that snapshots copy: a restore must
// never rewind the pointer to a block already given back.
#include "boss.h"

#include <stdint.h>
#include <stdlib.h>

// Every address the game holds lies at or above the program image.
#define BOSS_SIM_LOWEST_ADDRESS 0x10000000u
#define BOSS_SIM_ALIGN 16u

static u8 *sSimScratch;
static u32 sSimScratchSize;

u8 *portBossSimScratchReserve(u32 bytes) {
    if (sSimScratch && sSimScratchSize >= bytes) return sSimScratch;
    free(sSimScratch);
    sSimScratch = nullptr;
    sSimScratchSize = 0;
    if (bytes == 0 || bytes > 0xFFFFFFFFu - BOSS_SIM_ALIGN) return nullptr;
    u32 rounded = (bytes + BOSS_SIM_ALIGN - 1) & ~(BOSS_SIM_ALIGN - 1);
    u8 *p = (u8 *)aligned_alloc(BOSS_SIM_ALIGN, rounded);
    if (p && (uintptr_t)p < BOSS_SIM_LOWEST_ADDRESS) {
        free(p);
        p = nullptr;
    }
    if (!p) return nullptr;
    sSimScratch = p;
    sSimScratchSize = bytes;
    return p;
}

void portBossSimScratch(u8 **p, u32 *n) {
    if (p) *p = sSimScratch;
    if (n) *n = sSimScratchSize;
}
