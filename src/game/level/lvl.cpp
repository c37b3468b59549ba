// The level world (minimal: its clocks and the stage being run; no level
// loads, ticks or draws anything yet).
#include "game/level/lvl.h"

#include "deb.h"
#include "game/core/frametiming.h"
#include "memp.h"
#include "port_hwpace.h"

#include <string.h>

#define LV_BLOCK_BYTES 192

s32 g_ClockTimer;
f32 g_GlobalTimerDelta;
s32 g_GlobalTickCount;

static s32 lv_c_debug;
static u8 *sLvBlock;
static s32 sStageToLoad = -1;
static s32 sSelectedDifficulty;

// No room keeps a shadow copy yet, so there is nothing to check even with
// QV_ROOM_AUDIT set.
void portRoomAuditTick(void) {}

void lvInit(void) {
    debTryAdd(&lv_c_debug, "lv_c_debug");
    sLvBlock = (u8 *)mempAllocBytesInBank(LV_BLOCK_BYTES, MEMPOOL_PERMANENT);
    memset(sLvBlock, 0, LV_BLOCK_BYTES);
}

void lvlStageLoad(s32 stage) {
    sStageToLoad = stage;
    // The level loader closes the console-speed model's stage bracket.
    portHwLoadStageLoaded();
}

void lvlTick(void) {
    g_ClockTimer = speedgraphframes;
    g_GlobalTimerDelta = portTickDelta;
    if (g_ClockTimer > 0 || g_GlobalTimerDelta > 0.0f) g_GlobalTickCount++;
}

void lvlViewMoveTick(void) {}

Gfx *lvlRender(Gfx *gdl) { return gdl; }

void lvlUnloadStageTextData(void) {}

s32 lvlGetCurrentStageToLoad(void) { return sStageToLoad; }
s32 lvlGetSelectedDifficulty(void) { return sSelectedDifficulty; }
void lvlSetSelectedDifficulty(s32 difficulty) { sSelectedDifficulty = difficulty; }
