// The level module: the stage table, the order in which a stage comes up and
// goes away, and the per-tick and per-frame level drivers.
//
// Files of this folder:
// - stage table, stage load and unload (`lvl`)
// - tick and render drivers (`lvl_drivers`) with their test harnesses (`lvl_harness`) and debug
//   views and controls (`lvl_debug`)
// - rooms (`bg`)
// - portal records (`bgportal`)
// - sky, clouds and water (`sky`) with its polygon commands (`skypoly`)
// - glass and sparks (`glass`)
// - collision tiles (`stan`, the stage's file `stanbind`, packed copies of unconverted files
//   `stanpack`)
// - intersection maths (`stanmath`)
// - tile walks and line tests (`stanwalk`)
// - background hit and portal queries (`bgquery`)
// - coordinates (`coord`)
// - fog and environment tables (`fog`, `fog_tables`)
// - room audit (`roomaudit`)
// - light fixtures (`light`)
#pragma once

#include "console/gbi.h"
#include "console/os.h"

#define LEVEL_FRONT_END 90
#define LEVELINFO_ROWS 38
// Cheat ids run 1..CHEAT_ID_LAST.
#define CHEAT_ID_LAST 77

// One row of the stage table.
typedef struct levelentry {
    s32 levelID;
    const char *bg_seg_filename;
    const char *bg_stan_filename;
    f32 levelscale;  // collision-tile units per world unit
    f32 visibility;  // the stage's visibility scale
    f32 unknownfloat;
} levelentry;

extern const levelentry levelinfotable[LEVELINFO_ROWS];
// The row of a stage id; an id no row holds selects row 0.
const levelentry *lvlGetLevelEntry(s32 stage);

// --- Clocks (reset at stage load) --------------------------------------------------
// Ticks passing this frame and the fractional delta (both 0 while locked or
// paused).
extern s32 g_ClockTimer;
extern f32 g_GlobalTimerDelta;
// Frames on which g_ClockTimer was above 0.
extern s32 g_GlobalTickCount;
// Sum of g_ClockTimer since the stage began.
extern s32 g_GlobalTimer;
// +1 on every lvlTick, paused or not; never reset.
extern s32 g_PortTickSerial;
// The match limits set at load: ticks and points, 0 = none.
extern s32 g_MpTime;
extern s32 g_MpPoint;
// Passes left before the render-pass test drivers read their switches.
extern s32 g_PortCheatCountdown;
extern s32 g_PortSpawnWepCountdown;
// While the walk-to-point harness steers, the pad merge puts these into
// player 1's stick.
extern s32 g_PortGotoActive, g_PortGotoStickX, g_PortGotoStickY;
// The difficulty factors (their consumers read them).
extern f32 g_AiHealthModifier, g_AiDamageModifier, g_AiAccuracyModifier, g_AiReactionSpeed;
extern f32 g_SpExplosionDamageMult, g_AutogunDamageScalar, g_AutogunPendingDamageTick, g_SoloAmmoMultiplier;
extern f32 g_ObjTimerDifficultyFactor, g_CameraDamageDifficultyFactor, g_ObjDamageDifficultyFactor;
extern f32 difficulty;
// The font display list copied at boot; segment 1 of every frame.
extern u8 *ptr_font_DL;

// Per-pump room-audit bookkeeping; does nothing unless QV_ROOM_AUDIT is set.
void portRoomAuditTick(void);

// Registers "lv_c_debug" (set to 1) and copies the font list into bank 6.
void lvInit(void);
// Brings a stage up in the fixed order the rest of the game relies on
// (background before setup, guards before the setup file, players last).
void lvlStageLoad(s32 stage);
// Tears the stage down; the stage bank and heap are reset afterwards.
void lvlUnloadStageTextData(void);
// Advances the clocks, applies the first-tick cheats and the match end
// rules, and runs the world's per-tick updates (or the front end's menus).
void lvlTick(void);
// The current player's cheat input, movement, statistics and scenario rules.
void lvlViewMoveTick(void);
// Writes the frame: each player's view, props, world, effects and HUD.
Gfx *lvlRender(Gfx *gdl);

s32 lvlGetCurrentStageToLoad(void);
s32 lvlGetSelectedDifficulty(void);
void lvlSetSelectedDifficulty(s32 difficulty);
s32 lvlGetControlsLockedFlag(void);
void lvlSetControlsLockedFlag(s32 flag);
s32 lvlGetDrawWorldFlag(void);
void lvlSetDrawWorldFlag(s32 flag);
void lvlSetMultipliersForDifficulty(void);
f32 lvlGetCurrentMultiPlayerSec(void);
f32 lvlGetCurrentMultiPlayerMin(void);
