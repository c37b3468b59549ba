// The level world: stage loading and the per-tick and per-frame level
// drivers (minimal: the clocks the tick model and the diagnostics read, and
// drivers that load, tick and draw nothing yet).
#pragma once

#include "console/gbi.h"
#include "console/os.h"

// The game's whole-tick clock and fractional timer delta for this tick, set
// by the level tick (both 0 while the game is paused).
extern s32 g_ClockTimer;
extern f32 g_GlobalTimerDelta;
// Level ticks in which time passed, since start.
extern s32 g_GlobalTickCount;

// Per-pump room-audit bookkeeping; does nothing unless QV_ROOM_AUDIT is set.
void portRoomAuditTick(void);

// Registers "lv_c_debug" and takes its 192-byte block from bank 6.
void lvInit(void);
// Loads a stage: background, collision tiles, sky, setup, characters and
// players. May block on transfer queues, so nested pumps happen inside.
void lvlStageLoad(s32 stage);
// Advances the level clocks and the per-tick game state.
void lvlTick(void);
// The current player's movement and view for the tick.
void lvlViewMoveTick(void);
// Writes the frame's display lists from gdl; the new end.
Gfx *lvlRender(Gfx *gdl);
// Releases the stage's text bank and per-stage sound state.
void lvlUnloadStageTextData(void);
// The stage being loaded or run.
s32 lvlGetCurrentStageToLoad(void);
s32 lvlGetSelectedDifficulty(void);
void lvlSetSelectedDifficulty(s32 difficulty);
