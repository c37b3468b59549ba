// Firing: a character's hands turned into shots. The cadence of each hand's
// weapon, the muzzle and the door test, the shot's ray through the world, the
// hit chance against the player (a running sum, no random draw), launchers'
// rockets and grenade rounds, hits on objects and (only when allowed) other
// characters, tracers, the muzzle flash and the gunfire sound.
// chrSetFiring, chrGetHeldWeaponFirePos and chrIsFiringVisible are declared
// in chr.h, chrlvTriggerFireWeapon in chrtick.h, chrStopFiring in chraction.h.
#pragma once

#include "console/os.h"
#include "game/chr/chr.h"

struct StandTile;

// Shots from a weapon that has not seen the player for longer than this
// (clock units) are held back, unless the weapon is rapid.
#define CHR_FIRE_SEEN_WINDOW 120
// The far end of a shot's ray and how far a hit point is pulled back.
#define CHR_FIRE_REACH 65536.0f
#define CHR_FIRE_PULLBACK 26.0f
// Launchers hold fire at anything nearer than 400 units (squared).
#define CHR_FIRE_LAUNCH_MIN_SQ 160000.0f
// Shots ending nearer than 100 units (squared) on anything but a body make
// no effects.
#define CHR_FIRE_NO_EFFECT_SQ 10000.0f
// The body part a permitted shot at another character hurts.
#define CHR_FIRE_CHR_PART 15
// The line types: the shot, the line to a character, to a pad, to the player.
#define CHR_FIRE_SHOT_TYPES 27
#define CHR_FIRE_CHR_TYPES 279
#define CHR_FIRE_PAD_TYPES 287
#define CHR_FIRE_PLAYER_TYPES 283

// One fire call of a hand (0 right, 1 left).
void chrlvFireWeaponRelated(ChrRecord *chr, s32 hand);
// Whether the line of fire from the muzzle (on its tile) reaches the target;
// notes the player as seen when it reaches the player.
s32 chrlvCanHitTarget(ChrRecord *chr, const coord3d *muzzle, struct StandTile *tile);
// The hit chance of a shot against the player: *aimed when it was aimed
// close enough, *hit when it hurt the player.
void chrlvUpdateShotjarnsum(ChrRecord *chr, s32 *aimed, s32 *hit, s32 item);
// The hand's weapon's cadence: 1 when the weapon is rapid (fires every call).
s32 chrWeaponIsRapid(s32 item);
