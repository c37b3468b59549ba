// The scratch display-list block of rollback re-simulated ticks. It lives on
// the port side, outside the game state that snapshots copy: a restore must
// never rewind the pointer to a block already given back.
#include "boss.h"
#include "port_mem.h"

#include <stdint.h>
#include <stdlib.h>

static u8 *sSimScratch;
static u32 sSimScratchSize;

u8 *portBossSimScratchReserve(u32 bytes) {
    if (sSimScratch && sSimScratchSize >= bytes) return sSimScratch;
    free(sSimScratch);
    sSimScratch = nullptr;
    sSimScratchSize = 0;
    if (bytes == 0) return nullptr;
    static int reported;
    u8 *p = (u8 *)portHeapAllocHigh(bytes, "boss", "re-simulation scratch block",
                                    "re-simulated ticks draw into the live frame buffer", &reported);
    if (!p) return nullptr;
    sSimScratch = p;
    sSimScratchSize = bytes;
    return p;
}

void portBossSimScratch(u8 **p, u32 *n) {
    if (p) *p = sSimScratch;
    if (n) *n = sSimScratchSize;
}
