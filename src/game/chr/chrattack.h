// The attack states: standing and kneeling fire in 32 direction sectors,
// walking and running fire, the firing roll; how the AI commands start them,
// the burst count and the replays of a row's shooting part, each hand's fire
// bit for the firing code, how each state ends; the speed and reaction
// ratings every attack animation plays at, and the test that lets a hit
// reaction wait for a roll to finish.
//
// The attack files:
// - the attack states: the AI entry points with their refusals, hand and family choice, the 32
//   direction sectors (mirrored for the left hand)
// - bursts, the end-frame rule, replays of the shooting part, the 30-unit give-up, each hand's
//   fire bit, the aim-only hold, lowering and re-aim with `QV_NOFRAMENUDGE`, rolls with their
//   follow-up poses and chains, the hit-reaction deferral, walking fire's ends and pace, and
//   the speed and reaction ratings (`chrattack`)
// - the authored firing families, walking-fire and roll tables (`firing_animation_table_1`,
//   `_2`)
// - the hit reactions' death and flinch lists, the wall and blast deaths (`chranim`)
// - and the places of the records they play, shared with the cartridge builder, which makes
//   them long still records (`chranim_places.h`, `TC_ANIM_COMBAT` in `tools/testcart_anims`)
#pragma once

#include "console/os.h"
#include "game/chr/chr.h"
#include "game/chr/chranim.h"

struct PropRecord;

// What an attack aims at, besides the target kinds of chrsight.h.
#ifndef ATTACKTYPE_JARN
#define ATTACKTYPE_JARN 0x1
#endif
#ifndef ATTACKTYPE_AIMONLY
#define ATTACKTYPE_AIMONLY 0x20 // raise the weapon and hold, never fire
#endif
#ifndef ATTACKTYPE_DONTTURN
#define ATTACKTYPE_DONTTURN 0x40 // the aim is held: no turning toward the target
#endif
#ifndef ATTACKTYPE_TARGET
#define ATTACKTYPE_TARGET 0x80 // one burst only
#endif

// Weapon statistics flags and the rate byte's rapid bit.
#define CHR_ATTACK_ITEM_FIREABLE 0x200
#define CHR_ATTACK_ITEM_ONE_HANDED 0x100
#define CHR_ATTACK_RATE_RAPID 0x80

// The walking-fire table (firing_animation_table_1) and the roll table
// (firing_animation_table_2).
#define CHR_WALKFIRE_ROWS 8
#define CHR_ROLL_ROWS 20
#define CHR_ROLL_FIRST_CUT 4      // rows 4-7: the rolls cut where a firing pose follows
#define CHR_ROLL_FIRST_FOLLOWUP 8 // rows 8-19: those poses
#define chrWalkFireTable firing_animation_table_1
#define chrRollTable firing_animation_table_2

// A burst that has not gone at the target for longer than this gives up.
#define CHR_ATTACK_GIVEUP_UNITS 30
// Walking fire: refused within this long of the last walk, or this near the
// player; it ends this near the player in both x and z, or when the last
// good move is older than the stale limit.
#define CHR_ATTACKWALK_REST_UNITS 180
#define CHR_ATTACKWALK_MIN_DIST 1000.0f
#define CHR_ATTACKWALK_END_DIST 300.0f
#define CHR_ATTACKWALK_STALE_UNITS 60
#define CHR_ATTACKWALK_AIM_UNITS 20
#define CHR_ATTACKWALK_FIRE_UNITS 30
// The roll needs the player this far away and this much room to the side.
#define CHR_ROLL_MIN_DIST 200.0f
#define CHR_ROLL_SIDE_ROOM 200.0f

// --- Ratings ---------------------------------------------------------------------------------

// min + (max - min) x B, B the speed rating blended with the K42 reaction speed.
f32 chrlvGetGuardK42SpeedRating(ChrRecord *chr, f32 min, f32 max);
// The same with the hit-reaction rating.
f32 chrlvGetGuardK42ArghRating(ChrRecord *chr, f32 min, f32 max);
// n x (100 - r - the integer part of (100 - r) x q) / 100, in integers.
s32 chrlvGetGuardK42SpeedRatingInt(ChrRecord *chr, s32 n);

// --- AI entry points (false when refused) -------------------------------------------------------

s32 actor_aim_at_actor(ChrRecord *chr, s32 attacktype, s32 entity);
s32 actor_kneel_aim_at_actor(ChrRecord *chr, s32 attacktype, s32 entity);
s32 actor_fire_or_aim_at_target_update(ChrRecord *chr, s32 attacktype, s32 entity);
s32 actor_walks_and_fires(ChrRecord *chr);
s32 actor_runs_and_fires(ChrRecord *chr);
s32 actor_rolls_fires_crouched(ChrRecord *chr);

// --- Entering the states ---------------------------------------------------------------------------

void chrlvStartAttackStanding(ChrRecord *chr, s32 attacktype, s32 entity);
void chrlvStartAttackKneeling(ChrRecord *chr, s32 attacktype, s32 entity);
// hands: in use, right then left. False (nothing changed) when the sector's
// group has no rows.
s32 chrlvInitActAttack(ChrRecord *chr, anim_group_info **family, s32 mirror, const u8 hands[2], s32 attacktype,
                       s32 entity, s32 standing);
void chrlvInitActAttackWalk(ChrRecord *chr, s32 run);
void chrlvInitActAttackRoll(ChrRecord *chr, s32 side);

// --- Ticks and their pieces -----------------------------------------------------------------------

void chrlvTickAttack(ChrRecord *chr);
void chrlvTickAttackWalk(ChrRecord *chr);
void chrlvTickAttackRoll(ChrRecord *chr);
void chrlvTickAttackCommon(ChrRecord *chr);
// The end-frame rule of the current row.
void chrlvAttackActionRelated(ChrRecord *chr);
void chrlvSkipToFiringEnd(ChrRecord *chr);
s32 chrlvChainRollAnimation(ChrRecord *chr);
// Whether a hit reaction waits (until *frame when rolling).
s32 chrlvDeferHitReaction(ChrRecord *chr, f32 *frame);
// The blend into a roll's follow-up row.
s32 chrlvRollFollowupBlend(s32 row);
s32 weaponIsOneHanded(struct PropRecord *prop);

// Forgets QV_NOFRAMENUDGE so a test's environment is read again.
void chrAttackResetSwitches(void);
