// State the stage load and the level drivers share (private to the level
// module and its tests).
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "snd.h"

// Time stands still and player control is frozen while non-zero.
extern s32 g_LvlControlsLocked;
// Sum of g_ClockTimer since the stage began, and the never-reset total.
extern s32 g_LvlMatchTicks;
extern s32 g_LvlMatchTickTotal;
extern f32 g_CurrentMultiPlayerSec;
extern f32 g_CurrentMultiPlayerMin;
// The test harnesses of the render pass and the tick (QV_CHEATS, dual SRM,
// QV_SPAWNWEAPON, QV_GOTO; QV_INVIS), and their state back to the start.
#define LV_SPAWNWEP_TRACED 8
extern s32 g_PortDualSrmCountdown;
extern s32 g_PortSpawnWepCount;
extern struct PropRecord *g_PortSpawnWepProps[LV_SPAWNWEP_TRACED];
void lvlRenderHarnesses(void);
void lvlTickHarnesses(void);
void lvlHarnessTestReset(void);
// The "-stanshow_" tiles of players 1 to 3.
Gfx *lvlStanShowTiles(Gfx *gdl);
// Whether a (lower-case) word occurs anywhere in text, each character of text
// lower-cased by setting bit 0x20.
bool lvlTextHasWord(const char *text, const char *word);
// One weapon a QV_SPAWNWEAPON value names; the entries of a value (at most max).
typedef struct {
    s32 model, item;
} LvlSpawnWeapon;
s32 lvlSpawnWeaponParse(const char *value, LvlSpawnWeapon *out, s32 max);
// The walk's steering toward a point dx, dz away for a heading in degrees:
// the heading error (-180, 180] and the stick it gives.
f32 lvlGotoSteer(f32 dx, f32 dz, f32 heading, s32 *stickX, s32 *stickY);

// The debug views and controls the debug settings select (none in play).
// Debug mode 8 is the animation viewer's.
#define LV_DEBUG_MODE_ANIMVIEW 8
// Render pass, after the rooms: the portal view and the collision overlays.
Gfx *lvlDebugOverlays(Gfx *gdl);
Gfx *lvlPortalDebug(Gfx *gdl);
// Tick: the detail-edit buffer, the portal controls and debug modes 4 and 8
// (not on the front end), then modes 13, 56 and 12.
void lvlDebugTick(bool frontEnd);
// Stage load: the detail-edit buffer goes with the stage bank.
void lvlDebugStageReset(void);
void lvlDebugTestReset(void);
// The music test's next sequence from n: step -1 back, +1 forward, over 1-62.
s32 lvlMusicTestStep(s32 n, s32 step);
// The portal the controls act on; the view's last five A states.
#define LV_PORTAL_HISTORY 5
s32 lvlPortalDebugIndex(void);
extern s16 g_DebugMpGameSoundFxIndex;
extern s32 musictrack1_playing;
extern u8 *g_LvlDetailEditBuf;

// The final-countdown sound while it exists.
extern ALSoundState *g_MpSoundStateRelated;

// For tests and benchmarks: the arena split by a fixed memory string, then
// the banks, players and frame memory as the stage loop sets them up before
// a load (0 players: the front end's one full-screen record).
void lvlTestPrepareStage(s32 players);
// Sets the stage the load last took (tests of code that asks which it is).
void lvlTestSetStageToLoad(s32 stage);
