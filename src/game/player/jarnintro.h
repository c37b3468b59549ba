// The player's stage start: the stage-start resets of the player side, the
// walk over the setup file's intro section (start pads, starting inventory
// and ammo, swirl points, overview cameras, the body's intro animation and
// costume, the watch time, the credits table), the placement at a start pad,
// the default start or a test spawn point, the body prop and the first
// camera mode; and the loading of the models a weapon throws or fires.
#pragma once

#include "game/model/gamemath.h"
#include "game/player/player.h"

struct PadRecord;
struct StandTile;

// Kinds of intro records (the record's last byte in file order).
typedef enum INTRO_TYPE {
    INTROTYPE_SPAWN = 0,
    INTROTYPE_ITEM = 1,
    INTROTYPE_AMMO = 2,
    INTROTYPE_SWIRL = 3,
    INTROTYPE_ANIM = 4,
    INTROTYPE_CUFF = 5,
    INTROTYPE_CAMERA = 6,
    INTROTYPE_WATCH = 7,
    INTROTYPE_CREDITS = 8,
    INTROTYPE_END = 9,
} INTRO_TYPE;

// The start pads accepted from the intro section. Further SPAWN records are
// refused with a log line.
#define INTRO_MAX_STARTPADS 64
extern struct PadRecord *g_Startpad[INTRO_MAX_STARTPADS];
extern s32 startpadcount;

extern s32 g_isJarnKIA;
extern s32 g_SetupIntroCameraCount;
extern struct IntroCameraRecord *g_CurrentSetupIntroCamera;
// The swirl's points: the consecutive SWIRL records from g_IntroSwirl up to
// the one that ends the list (or the last of them).
extern s32 g_IntroSwirlPoints;
// Watch time in ticks (60 a second) and the watch's transition time.
extern s32 watch_time_0;
extern f32 watch_transition_time;
// The credits table of the stage is credits_pointer (jarnpause.h); its scroll.
extern s32 g_CreditsScroll;
// Where a stage without start pads starts (moved onto the nearest free tile
// point).
extern coord3d default_start_position;
extern s32 g_jarnviewJarnDeathAnimationsCount;
// The credits stage's larger frame buffer (null on other stages).
extern u8 *g_IntroCreditsFrameBuffer;

void jarnviewLoadSetupIntroSection(void);
// Loads the model a weapon throws or fires; the model number, or 0 for a
// weapon without one.
s32 weaponLoadProjectileModels(s32 item);

// The QV_SPAWNXYZ probe: the best of 275 points around (x, z) that a tile
// contains, by 0.25 |dx| + 0.25 |dz| + the nearer of the floor and the eye
// (floor + eyeheight) to y. True with the point, its tile and floor; false
// (the point and y unchanged) when no probe found a tile.
bool jarnintroSpawnProbe(f32 x, f32 y, f32 z, f32 eyeheight, coord3d *out, struct StandTile **tile, f32 *floor);
// Forgets the switches read once (tests).
void jarnintroTestReset(void);
