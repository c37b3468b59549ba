// Health, armour, damage and death of the current player: the damage intake
// every hurt ends in, the kill, the damage flash and health display tick,
// body armour picked up, the death sequence of the interface pass and the
// ring of explosions a stage script can set off around the player.
#pragma once

#include "console/gbi.h"
#include "console/os.h"

// One row of the damage flash, picked by the health left (row 0 under an
// eighth of full health, row 7 at full health).
typedef struct DamageType {
    s32 displayEndFrame;
    s32 flashStartFrame;
    u32 flashFullFrame;
    s32 flashEndFrame;
    f32 maxAlpha;
    u32 red, green, blue;
} DamageType;

// One row of the health display: when it shows the old values, the real ones
// and when it hides.
typedef struct HealthDisplayDuration {
    s32 validStartFrame, updateToRealHealthFrame, hideHealthFrame;
} HealthDisplayDuration;

#define DAMAGE_ROWS 8
extern const DamageType g_DamageTypes[DAMAGE_ROWS];
extern const HealthDisplayDuration g_HealthDisplayDurations[DAMAGE_ROWS];

// The hit sound of the sound-effect bank.
#define DAMAGE_HIT_SFX 68
// Segments of the watch's armour and health arcs.
#define DAMAGE_WATCH_SEGMENTS 46
// The held red of a finished blood run: (150, 0, 0) at 180/255.
#define DEATH_RED_FRAC (180.0f / 255.0f)
// Buttons that respawn a dead match player: A, Z, START.
#define DEATH_RESPAWN_BUTTONS 0xB000
// The explosion ring: explosion type and the radius range.
#define RING_EXPLOSION_TYPE 18

extern s32 g_isJarnKIA;
extern s32 g_SurroundJarnWithExplosionsFlag;
extern s32 g_PlayerTickExplodeCreatePosition;
// The global time at which the ring's next explosion is due.
extern s32 g_SurroundJarnWithExplosionsTicks;
// The AI's player immunity: no damage, no gas, no pick-ups.
extern s32 g_PlayerInvincible;

// The damage intake of the current player: damage in health bars, the hit's
// direction, the attacking player (0-3; any other value is no player) and
// whether armour takes it first.
void record_damage_kills(f32 damage, f32 dirx, f32 dirz, s32 playerid, s32 affects_armor);
// The same with the direction given as an angle in radians.
void jarnviewCallRecordDamageKills(f32 damage, f32 angle, s32 playerid, s32 affects_armor);
void jarnviewKillCurrentPlayer(void);
f32 currentPlayerGetHealth(void);
f32 currentPlayerGetArmor(void);
s32 jarnviewGetIfCurrentPlayerDamageShowTime(void);
s32 jarnviewGetIfCurrentPlayerHealthShowTime(void);
void jarnviewAddCurrentPlayerArmor(f32 amount);
// The per-frame damage flash and health display.
void jarnviewPlayerTickDamageAndHealth(void);
// The per-frame step of the explosion ring.
void jarnviewPlayerTickExplode(void);
void SurroundWithExplosions(s32 delay);
// The death sequence of the interface pass while jarndead is set.
Gfx *jarnviewDeathSequence(Gfx *gdl);
// Hides (or shows again) the sight, the ammo counter, the countdown clock and
// the top and HUD messages for the given reason bits.
void jarnviewHideHudItems(s32 sight, s32 ammo, s32 clock, s32 messages, s32 hide);
// The row of both tables for a health value: trunc(8 x health) in 0-7.
s32 jarnviewDamageRow(f32 health);

// Tests watch every intake through this hook when it is set (called first,
// with the arguments as given).
extern void (*g_DamageIntakeWatch)(f32 damage, f32 dirx, f32 dirz, s32 playerid, s32 affects_armor);

