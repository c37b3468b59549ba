// The short action states in which a character plays one animation and goes
// back to standing: dying, the hit reaction and its prelude, sidestepping and
// jumping aside, surrendering, surprise, pressing an alarm, throwing a
// grenade and the hero's intro; and the dodge decisions that start a
// sidestep, a jump or a sideways run. Their ticks are declared with the
// action dispatch (chraction.h).
#pragma once

#include "console/os.h"
#include "game/chr/chr.h"

struct PropRecord;

// The body-fall sounds, played in turn by every character's fall.
#define BODY_FALL_C1_SFX 123
#define BODY_FALL_C2_SFX 124
#define BODY_FALL_C3_SFX 125
#define BODY_FALL_D1_SFX 126
#define BODY_FALL_D2_SFX 127
#define BODY_FALL_D3_SFX 128
#define BODY_FALL_D4_SFX 129
#define BODY_FALL_E1_SFX 130
#define BODY_FALL_E2_SFX 131
#define BODY_FALL_E3_SFX 132
#define BODY_ROLLOVER_SFX 133
#define CHR_THUD_SOUNDS 11
extern const s32 g_ChrThudSounds[CHR_THUD_SOUNDS];
// The next body-fall sound; one for all characters, 0 at program start.
extern s32 thud_index;

// The second, slower fall after the left-leg death: from this frame of the
// backward jump, at this speed ramped to the next.
#define CHR_SECOND_FALL_FRAME 50.0f
#define CHR_SECOND_FALL_SPEED 0.3f
#define CHR_SECOND_FALL_END_SPEED 0.5f
// The alarm is pressed from this frame of its animation on.
#define CHR_ALARM_FRAME 60.0f
// The grenade throw's frames: the object is freed of its hold, the fuse lit,
// the throw turned toward the player, the grenade let go; the fuse's time.
#define CHR_GRENADE_UNHOLD_FRAME 20.0f
#define CHR_GRENADE_FUSE_FRAME 61.0f
#define CHR_GRENADE_TURN_FROM 87.0f
#define CHR_GRENADE_TURN_TO 110.0f
#define CHR_GRENADE_RELEASE_FRAME 119.0f
#define CHR_GRENADE_FUSE_UNITS 180
// The grenade object's runtime bit that keeps it in the hand.
#define CHR_GRENADE_HELD_BIT 0x800u
// The intro's draw continues from this frame to the next.
#define CHR_INTRO_DRAW_FRAME 86.0f
#define CHR_INTRO_DRAW_END 131.0f
// Shuffling feet: the player within 10 degrees of straight ahead.
#define CHR_SHUFFLE_AHEAD_LOW 0.17453294f
#define CHR_SHUFFLE_AHEAD_HIGH 6.1086526f
// Clearance wanted beside the character for a sidestep and a jump.
#define CHR_SIDESTEP_CLEARANCE 100.0f
#define CHR_JUMP_CLEARANCE 200.0f
// A sideways run waits this long after the last walk and runs 200 to 400 units.
#define CHR_SIDERUN_WAIT_UNITS 180
#define CHR_SIDERUN_MIN 200.0f
#define CHR_SIDERUN_SPAN 200.0f
#define CHR_RUNPOS_NEARDIST 30.0f
// The locomotion figures of the two running animations (per-frame forward distance).
#define CHR_LOCO_RUNNING 1
#define CHR_LOCO_RUNNING_ONE_HANDED 4

// --- State entries ----------------------------------------------------------------------------

void chrStartAlarmChooseAnimation(ChrRecord *chr);
// prop is the target the AI command threw at; hand 1 is the left.
void chrlvThrowGrenade(ChrRecord *chr, struct PropRecord *prop, s32 hand, s32 needsequip);
// Raising the arms (surprise); the look-around of a flustered character.
void chrlvSurrenderAnimationRelated(ChrRecord *chr);
void chrlvActorLookFlustered(ChrRecord *chr);
// Surrender: any held weapon is let go; carried items are dropped.
void chrlvActorThrowWeaponSurrender(ChrRecord *chr);
void chrlvSideStepAnimationRelated(ChrRecord *chr, s32 side);
void chrlvFireJumpToSideAnimationRelated(ChrRecord *chr, s32 side);
// Runs to pos (ticked by the travel code).
void chrlvRunToPosJog(ChrRecord *chr, coord3d *pos);

// --- Decisions (1 when they started something) ----------------------------------------------

s32 actor_steps_sideways(ChrRecord *chr);
s32 actor_hops_sideways(ChrRecord *chr);
s32 actor_jogs_sideways(ChrRecord *chr);
// The player straight ahead: surprise; otherwise back to standing unless
// stopped or patrolling.
void chrlvActorShuffleFeet(ChrRecord *chr);

// --- What these ask of the damage and shot-hit code (chrdamage, chrshothit) ------------------

// The damage code's reaction to a hit (the deferred one of the prelude).
void triggered_on_shot_hit(ChrRecord *chr, coord3d *direction, f32 angle, s32 hitpart, s32 item);
// Tells the characters that watch this one that it was shot (0) or died (1).
void chrlvIterateGuardSeeShotDie(ChrRecord *chr, s32 died);
// Marks every carried item but the hat and the held weapons dropped.
void chrDropItems(ChrRecord *chr);

// --- The interpreter's test (aichr.cpp) ----------------------------------------------------------
// Standing still, at the end of a scripted animation, or patrolling.
s32 chrHasStoppedOrPatroling(ChrRecord *chr);
