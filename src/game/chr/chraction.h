// The characters' per-update heartbeat and their calm action states: the AI
// sleep counter and list run, the action dispatch, the background lists'
// governor, the dead-body fade, the character dump; standing, facing and
// turning, the wall check, kneeling, scripted animations and the walk chooser.
#pragma once

#include "console/os.h"
#include "game/chr/ai.h"
#include "game/chr/chr.h"
#include "game/chr/chrsight.h"

struct PropRecord;

// Governor accumulators: one per invisible record the per-tick code treats
// as global; a stored value is only ever 0 or 1.
extern u8 portAiGovAcc[CHR_GLOBAL_RECORDS_MAX];
// -1 until first needed, then whether QV_NOAIGOV is present.
extern s32 portAiGovOff;
// The governor's cap on an accumulator before the units of this update.
#define CHR_AIGOV_CAP 200
// The character dump prints on every 300th level tick (the first included).
#define CHR_DUMP_PERIOD 300
// A target seen at most this many units ago counts as seen recently.
#define CHR_SEEN_RECENTLY_UNITS 119
#define CHR_DUMP_SAWTARGET_UNITS 599
// The dead-body fade's length in clock units.
#define CHR_FADE_UNITS 90

// --- Per-update action and the level-tick pass -------------------------------------------------

void chrlvActionTick(ChrRecord *chr);
void chrlvAllChrTick(void);
// Whether chr is one of the invisible records the governor accounts for
// (its index, or -1).
s32 chrGlobalRecordIndex(const ChrRecord *chr);
void chrlvTickDead(ChrRecord *chr);
// Forgets the dump switch, the dump counter and the governor switch, so a
// test's environment is read again (the accumulators are never reset).
void chrActionResetSwitches(void);

// --- Standing, kneeling, scripted animations -----------------------------------------------------

// The stand state's turn states.
#define CHR_TURN_TURNING 1
#define CHR_TURN_DONE 2
#define CHR_TURN_FACING 3
// Scripted animation request bits.
#define CHR_ANIMBIT_MIRROR 0x1
#define CHR_ANIMBIT_02 0x2
#define CHR_ANIMBIT_HOLD 0x4
#define CHR_ANIMBIT_SFX 0x8
#define CHR_ANIMBIT_IDLE_ON_END 0x10
#define CHR_ANIMBIT_FAST_TRANSLATE 0x20
#define CHR_ANIMBIT_NO_TRANSLATE 0x40
#define CHR_ANIMBIT_BACKWARDS 0x80
// The sneeze: the record at this offset of the animation table, its sound
// from this frame, heard within this distance.
#define CHR_SNEEZE_ANIM_OFFSET 47528u
#define CHR_SNEEZE_FRAME 42.0f
#define CHR_SNEEZE_DISTANCE 800.0f
#define SNEEZE_SFX 0x34
// The wall check: how far each direction is probed; a wall farther than
// this ahead ends the checks; everything nearer than this is boxed in.
#define CHR_WALLCHECK_PROBE 1000.0f
#define CHR_WALLCHECK_CLEAR_AHEAD 490.0f
#define CHR_WALLCHECK_BOXED 200.0f

void chrlvMergeKneelToStand(ChrRecord *chr, s32 mergetime);
void chrlvKneelingAnimationRelated(ChrRecord *chr);
void chrlvMergeToStandCheckWall(ChrRecord *chr, s32 mergetime);
void chrlvKneelOrStandCheckWall(ChrRecord *chr);
s32 check_set_actor_standing_still(ChrRecord *chr, s32 type, s32 id);
s32 chrlvSetSubroty(ChrRecord *chr, s32 turning, f32 framelimit, f32 turnspeed, f32 angleoffset);
void chrlvTickStand(ChrRecord *chr);
void chrlvTickKneel(ChrRecord *chr);
void chrlvTickAnim(ChrRecord *chr);
void chrKneelChooseAnimation(ChrRecord *chr);
void chrlvPerformAnimationForActor(ChrRecord *chr, s32 animID, f32 startframe, f32 endframe, u32 bitfield,
                                   s32 interpol_time60);
void chrlvWalkingAnimationRelated(ChrRecord *chr);
// The unarmed walk's speed: 0.5 x the armed walk's forward distance per frame
// over the unarmed walk's (0.5 when the unarmed walk does not move).
f32 chrlvUnarmedWalkSpeed(void);
// The wall check of the stand tick: the direction turned to (0-7), or -1
// when it stopped checking or turned nowhere.
s32 chrlvStandWallCheck(ChrRecord *chr);
// The same on the eight free distances given (direction i at facing + i x 45
// degrees).
s32 chrlvStandWallCheckOn(ChrRecord *chr, const f32 dist[8]);
// The eight direction numbers ordered by distance, nearest first; equal
// distances keep the lower number first.
void chrlvSortDirections(const f32 dist[8], s32 order[8]);
// v x k / 100 + c with v the speed rating blended with the K42 reaction speed.
f32 chrlvReactionScaledSpeed(ChrRecord *chr, f32 k, f32 c);
// The animation record of a place of the first list, or null (with a line)
// for a place outside it or a marker without an animation.
struct ModelAnimation *chrAnimOf(s32 animID);

// The weapon pose: both or neither hand armed, or one hand with a
// one-handed weapon: the one-handed set; one hand with another weapon: the
// two-handed set. hand is the armed hand when exactly one is.
struct ChrPose {
    bool oneHandedSet;
    bool single;  // exactly one hand holds a weapon
    bool singleOneHanded;
    s32 hand;
};
ChrPose chrWeaponPose(ChrRecord *chr);

// --- Pieces of later states these use -----------------------------------------------------------

// Hides both hands' flashes and resets the aim blend.
void chrStopFiring(ChrRecord *chr);
void chrlvIdleAnimationRelated(ChrRecord *chr, s32 blend);
void chrlvSpotJarnAnimationRelated(ChrRecord *chr, s32 blend);
// Free distance from the prop along angle, up to maxdist.
f32 chrlvPathingCollisionRelated(struct PropRecord *prop, f32 angle, f32 maxdist, u32 types, f32 height, f32 step);

// --- The other action states (chrreact, chrattack, chrtravel) and the sound at a character -----

void chrlvTickDie(ChrRecord *chr);
void chrlvTickArgh(ChrRecord *chr);
void chrlvTickPreArgh(ChrRecord *chr);
void chrlvTickAttack(ChrRecord *chr);
void chrlvTickAttackWalk(ChrRecord *chr);
void chrlvTickAttackRoll(ChrRecord *chr);
void chrlvTickSidestep(ChrRecord *chr);
void chrlvTickJumpout(ChrRecord *chr);
void chrlvTickRunPos(ChrRecord *chr);
void chrlvTickPatrol(ChrRecord *chr);
void chrlvTickGoPos(ChrRecord *chr);
void chrlvTickSurprised(ChrRecord *chr);
void chrlvTickStartAlarm(ChrRecord *chr);
void chrlvTickThrowGrenade(ChrRecord *chr);
void chrlvTickJarnIntro(ChrRecord *chr);
// The sound of a character's position (the sneeze): plays on the effects
// bank and posts the positioned event.
void chrPlaySfxAtProp(ChrRecord *chr, s32 sfx);
