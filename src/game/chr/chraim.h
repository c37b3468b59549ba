// Aiming: the end values of a firing character's back and shoulder angles
// (pitch toward the target's height with a spread that makes guards aim at
// different heights of the player, twist toward the target corrected for the
// muzzle's offset, with a slow sway by distance), the split of a pitch
// between back and shoulders within a firing row's limits, and the heading
// the weapon points along. The per-frame blend toward the end values is the
// visual update's (chrtick).
#pragma once

#include "console/os.h"
#include "game/chr/chr.h"
#include "game/chr/chranim.h"

// The target kinds the aim and fire code reads (the rest are chrsight.h's).
#ifndef ATTACKTYPE_JARN
#define ATTACKTYPE_JARN 0x1
#endif
#ifndef ATTACKTYPE_AIMONLY
#define ATTACKTYPE_AIMONLY 0x20
#endif
#ifndef ATTACKTYPE_DONTTURN
#define ATTACKTYPE_DONTTURN 0x40
#endif
// A target kind with this bit aims level (what is seen still counts).
#define CHR_AIM_LEVEL_BIT 0x100
// Frames over which every update blends the aim to its end values.
#define CHR_AIMEND_FRAMES 10

// Computes the end aim values for a firing row (null: no limits) with the
// hands in use and a vertical spread k (1, or 0.2 while an aim-only attack
// holds its pose); 1 when the twist needed lies within the row's limits.
// Draws from the game's generator whenever the player is the target.
s32 chrlvUpdateAimendsideback(ChrRecord *chr, weapon_firing_animation_table *row, s32 left, s32 right, f32 k);
// Splits a pitch between the back and the shoulders (declared in chr.h:
// chrlvUpdateAimendbackShoulders(chr, row, left, right, pitch)).
// aimuprshoulder + aimupback, plus 2pi when negative.
f32 chrlvGetAimUpAngle(ChrRecord *chr);
// aimendcount = 10 and the four end values 0.
void chrlvResetAimend(ChrRecord *chr);
// A uniform draw in [0, 1) from the game's generator (one 32-bit draw).
f32 chrlvRandomUnit(void);
// The sway amplitude for a squared distance (half the aim tolerance).
f32 chrlvAimSwayAmplitude(f32 distsq);
