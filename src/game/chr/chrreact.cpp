// Reaction and one-shot action states: their entries, ticks and the dodge
// decisions (see chrreact.h).
#include "game/chr/chrreact.h"

#include "game/chr/animations.h"
#include "game/chr/chraction.h"
#include "game/chr/chrsight.h"
#include "game/level/lvl.h"
#include "game/model/anim.h"
#include "game/model/animtable.h"
#include "game/model/modelinst.h"
#include "game/prop/alarm.h"
#include "game/prop/objdamage.h"
#include "game/prop/prop.h"
#include "random.h"

#include <math.h>

#include <initializer_list>

#define REACT_PI 3.1415927f

// reactThud walks this list in order, so the sequence here is the sequence heard.
const s32 g_ChrThudSounds[CHR_THUD_SOUNDS] = {
    BODY_FALL_C1_SFX, BODY_FALL_C2_SFX, BODY_FALL_C3_SFX,  BODY_FALL_D1_SFX,
    BODY_FALL_D2_SFX, BODY_FALL_D3_SFX, BODY_FALL_D4_SFX,  BODY_FALL_E1_SFX,
    BODY_FALL_E2_SFX, BODY_FALL_E3_SFX, BODY_ROLLOVER_SFX,
};
// One index serves all characters, so bodies falling close together take successive sounds instead
// of repeating one. It names the next entry to play.
s32 thud_index;

// --- Small helpers ------------------------------------------------------------------------------

static ModelAnimation *reactAnim(ANIMATIONS a) {
    return chrAnimOf((s32)a);
}

// A frame exactly on the end frame counts as ended. Where reactPlay was given an end frame, that
// frame decides, not the animation's full length.
static s32 reactEnded(ChrRecord *chr) {
    return modelGetAnimFrame(chr->model) >= modelGetAnimEndFrame(chr->model);
}

// An animation missing from the list never matches. Without the null test, a model with no
// animation set would compare equal to it.
static bool reactAnimIs(ChrRecord *chr, ANIMATIONS a) {
    ModelAnimation *want = reactAnim(a);
    return want && objecthandlerGetModelAnim(chr->model) == want;
}

static s32 randomBit(void) {
    return (s32)(randomGetNext() & 1);
}

// Starts an animation of the list with an end frame (none when below 0); a
// list place without an animation leaves the pose as it is.
static void reactPlay(ChrRecord *chr, ANIMATIONS a, s32 mirror, f32 start, f32 speed, f32 merge, f32 end) {
    ModelAnimation *anim = reactAnim(a);
    if (!anim) return;
    modelSetAnimation(chr->model, anim, mirror, start, speed, merge);
    if (end >= 0.0f) modelSetAnimEndFrame(chr->model, end);
}

// Every entry stops firing first and sets the state; most also wake.
static void reactEnter(ChrRecord *chr, ACT_TYPE state, bool wake) {
    chrStopFiring(chr);
    chr->actiontype = (u8)state;
    if (wake) chr->sleep = 0;
}

// One body-fall sound when the frame has reached a thud frame (then spent).
static void reactThud(ChrRecord *chr, f32 &thudframe) {
    // A negative frame marks a thud as absent or already played. The test is "reached" rather than
    // "equal", so a tick that steps over the exact frame still plays the sound.
    if (thudframe < 0.0f || modelGetAnimFrame(chr->model) < thudframe) return;
    // The index is a writable global, so it is checked before use. Anything out of range starts
    // again at entry 0.
    const s32 at = thud_index >= 0 && thud_index < CHR_THUD_SOUNDS ? thud_index : 0;
    chrPlaySfxAtProp(chr, g_ChrThudSounds[at]);
    thudframe = -1.0f;
    thud_index = at + 1 >= CHR_THUD_SOUNDS ? 0 : at + 1;
}

// --- Entries -----------------------------------------------------------------------------------

void chrStartAlarmChooseAnimation(ChrRecord *chr) {
    reactEnter(chr, ACT_STARTALARM, true);
    PropRecord *left = chrGetEquippedWeaponProp(chr, 1), *right = chrGetEquippedWeaponProp(chr, 0);
    s32 mirror;
    // Hand 1 is the left and hand 0 the right. A weapon only in the left hand gives mirror 1, only
    // in the right gives 0; with both hands full or both empty either arm will do, so a coin
    // decides.
    if ((left != nullptr) == (right != nullptr))
        mirror = randomBit();
    else
        mirror = left ? 1 : 0;
    reactPlay(chr, ANIM_extending_left_hand, mirror, 40.0f, 1.0f, 16.0f, 82.0f);
}

// A character that still needs the grenade in hand plays from frame 0, while one already holding
// it skips to frame 84. Both run to frame 193, and chrlvTickThrowGrenade acts on the frames passed
// on the way.
void chrlvThrowGrenade(ChrRecord *chr, PropRecord *, s32 hand, s32 needsequip) {
    reactEnter(chr, ACT_THROWGRENADE, true);
    chr->act_throwgrenade.hand = (u32)hand;
    chr->act_throwgrenade.needsequip = needsequip;
    reactPlay(chr, ANIM_fire_throw_grenade, hand != 0, needsequip ? 0.0f : 84.0f,
              chrlvReactionScaledSpeed(chr, 0.3f, 0.5f), 16.0f, 193.0f);
}

void chrlvSurrenderAnimationRelated(ChrRecord *chr) {
    reactEnter(chr, ACT_SURPRISED, true);
    reactPlay(chr, ANIM_surrendering_armed, randomBit(), 0.0f, chrlvReactionScaledSpeed(chr, 0.21f, 0.35f),
              16.0f, 7.0f);
}

void chrlvActorLookFlustered(ChrRecord *chr) {
    reactEnter(chr, ACT_SURPRISED, true);
    // The end frame (a reaction-scaled frame pair) first, then the mirror.
    static const f32 kEnds[3][2] = {{-30.0f, 38.0f}, {-58.0f, 66.0f}, {-88.0f, 96.0f}};
    // The draw picks one of three look-around lengths, and the reaction scaling turns its frame
    // pair into one end frame. A result below 0 would make reactPlay set no end frame at all.
    const u32 r = randomGetNext() % 3;
    const f32 end = chrlvReactionScaledSpeed(chr, kEnds[r][0], kEnds[r][1]);
    reactPlay(chr, ANIM_look_around, randomBit(), 17.0f, 0.6f, 16.0f, end);
}

void chrlvActorThrowWeaponSurrender(ChrRecord *chr) {
    // A second call while surrendering must not restart the animation or drop the items again.
    if (chr->actiontype == ACT_SURRENDER) return;
    reactEnter(chr, ACT_SURRENDER, false);
    PropRecord *held[2] = {chrGetEquippedWeaponProp(chr, 0), chrGetEquippedWeaponProp(chr, 1)};
    const s32 mirror = randomBit();
    // Both animations loop instead of ending: the drop version returns to frame 40, the
    // empty-handed one to frame 30. The weapons are marked as dropped even when the drop animation
    // is missing, because that step lies outside the animation test.
    if (held[0] || held[1]) {
        if (ModelAnimation *a = reactAnim(ANIM_surrendering_armed_drop_weapon)) {
            modelSetAnimation(chr->model, a, mirror, 0.0f, 0.5f, 16.0f);
            modelSetAnimLooping(chr->model, 40.0f, 16.0f);
        }
        for (PropRecord *w : held) {
            if (w) propobjSetDropped(w, DROPTYPE_SURRENDER);
        }
        chr->hidden |= CHRHIDDEN_DROP_HELD_ITEMS;
    } else if (ModelAnimation *a = reactAnim(ANIM_surrendering_armed)) {
        modelSetAnimation(chr->model, a, mirror, 0.0f, 0.5f, 16.0f);
        modelSetAnimLooping(chr->model, 30.0f, 16.0f);
    }
    // reactEnter was told not to wake the character here, so sleep is set to 16 instead of the 0
    // the other entries use.
    chr->sleep = 16;
    chrDropItems(chr);
}

// The plain step: to the left, mirrored for side 0.
static void sidestepPlain(ChrRecord *chr, s32 side) {
    reactPlay(chr, ANIM_side_step_left, !side, 5.0f, chrlvReactionScaledSpeed(chr, 0.33f, 0.55f), 16.0f,
              27.0f);
}

void chrlvSideStepAnimationRelated(ChrRecord *chr, s32 side) {
    reactEnter(chr, ACT_SIDESTEP, true);
    // Reduced to 0 or 1 because it is compared with the mirror value below; a side of 2 would
    // otherwise match neither.
    side = side != 0;
    const ChrPose p = chrWeaponPose(chr);
    s32 m;
    // Without a single weapon, hand 0 alone is asked: empty means the plain step, filled means
    // either mirroring suits the slide.
    if (!p.single) {
        PropRecord *any = chrGetEquippedWeaponProp(chr, 0);
        if (!any) {
            // No weapon at all: the plain step at once.
            sidestepPlain(chr, side);
            return;
        }
        m = randomBit();
    } else if (p.singleOneHanded) {
        sidestepPlain(chr, side);
        return;
    } else {
        m = p.hand == 1;
    }
    // Even a character who could slide takes the plain step half the time.
    if (!randomBit()) {
        sidestepPlain(chr, side);
        return;
    }
    // Mirroring reverses the direction seen, so the animation is chosen to cancel it. Side 1 is
    // left: unmirrored (m 0) it needs the left slide, mirrored (m 1) the right slide. For side 0
    // the same test gives the right slide unmirrored and the left slide mirrored.
    const bool right = m == side;
    reactPlay(chr, right ? ANIM_slide_right : ANIM_slide_left, m, 5.0f,
              chrlvReactionScaledSpeed(chr, 0.42f, 0.7f), 16.0f, right ? 32.0f : 34.0f);
}

void chrlvFireJumpToSideAnimationRelated(ChrRecord *chr, s32 side) {
    reactEnter(chr, ACT_JUMPOUT, true);
    side = side != 0;
    const ChrPose p = chrWeaponPose(chr);
    s32 f;
    // A single weapon in hand 1 mirrors the jump, even if it is one-handed. Otherwise a one-handed
    // weapon, or anything but a single weapon, leaves the mirror to chance, and the rest jump
    // unmirrored.
    if (p.single && p.hand == 1)
        f = 1;
    else if (!p.single || p.singleOneHanded)
        f = randomBit();
    else
        f = 0;
    const s32 b = randomBit();
    struct Jump {
        ANIMATIONS anim;
        f32 start, end;
    };
    Jump j;
    // Each animation supplies two frame windows, and whether the mirror equals the side decides
    // which pair is usable. With f 0 and side 1 the choice is frames 5 to 49 of the left animation
    // or 130 to 173 of the right one; b picks between them.
    if (f == side)
        j = b == 0 ? Jump{ANIM_fire_jump_to_side_left, 91.0f, 136.0f}
                   : Jump{ANIM_fire_jump_to_side_right, 20.0f, 63.0f};
    else
        j = b == 1 ? Jump{ANIM_fire_jump_to_side_left, 5.0f, 49.0f}
                   : Jump{ANIM_fire_jump_to_side_right, 130.0f, 173.0f};
    reactPlay(chr, j.anim, f, j.start, chrlvReactionScaledSpeed(chr, 0.3f, 0.5f), 16.0f, j.end);
}

void chrlvRunToPosJog(ChrRecord *chr, coord3d *pos) {
    reactEnter(chr, ACT_RUNPOS, true);
    const f32 dx = pos->x - chr->prop->pos.x, dz = pos->z - chr->prop->pos.z;
    const f32 dist = sqrtf(dx * dx + dz * dz);
    const ChrPose p = chrWeaponPose(chr);
    const s32 mirror = p.single ? p.hand == 1 : randomBit();
    const ANIMATIONS anim = p.oneHandedSet ? ANIM_running_one_handed_weapon : ANIM_running;
    // This figure is the ground covered per animation frame. The run plays at speed 0.5, so the
    // estimate divides by half of it: a distance of 300 at 5 per frame gives 300 / 2.5 = 120.
    const f32 perframe =
        g_AnimLocomotionFigures[p.oneHandedSet ? CHR_LOCO_RUNNING_ONE_HANDED : CHR_LOCO_RUNNING];
    // The position is copied because actor_jogs_sideways passes a local that is gone once it
    // returns.
    chr->act_runpos.pos = *pos;
    chr->act_runpos.neardist = CHR_RUNPOS_NEARDIST;
    chr->act_runpos.turnspeed = 0.0f;
    // A running animation that covers no ground gives no estimate (0) rather
    // than a division by nothing; a huge one is held to what the word holds.
    const f32 eta = perframe != 0.0f ? dist / (0.5f * perframe) : 0.0f;
    // Written as "not above 0" so that a NaN also ends as 0. The upper limit is the largest float
    // below 2^31; converting anything larger to s32 would be undefined.
    if (!(eta > 0.0f))
        chr->act_runpos.eta60 = 0;
    else if (eta >= 2147483520.0f)
        chr->act_runpos.eta60 = 0x7FFFFFFF;
    else
        chr->act_runpos.eta60 = (s32)eta;
    reactPlay(chr, anim, mirror, 0.0f, 0.5f, 16.0f, -1.0f);
}

// --- Decisions ---------------------------------------------------------------------------------

// Dying, dead, about to react to a hit, or reacting without leave to move.
static bool reactBusy(ChrRecord *chr) {
    switch (chr->actiontype) {
    case ACT_DIE:
    case ACT_DEAD:
    case ACT_PREARGH:
        return true;
    case ACT_ARGH:
        return !(chr->chrflags & CHRFLAG_00000200);
    default:
        return false;
    }
}

// The player roughly ahead or behind (never to the side).
static bool reactPlayerAheadOrBehind(ChrRecord *chr) {
    // The angle wraps at a full turn, so "ahead" is two ranges, below 45 degrees and above 315,
    // while "behind" is the one range from 135 to 225. A player at 90 degrees fails every test.
    const f32 a = chrGetAngleToJarn(chr);
    return a < REACT_PI / 4 || a > 7 * REACT_PI / 4 || (a > 3 * REACT_PI / 4 && a < 5 * REACT_PI / 4);
}

static s32 reactDodge(ChrRecord *chr, f32 clearance, void (*start)(ChrRecord *, s32)) {
    if (reactBusy(chr) || !reactPlayerAheadOrBehind(chr)) return 0;
    const s32 h = randomBit();
    // A random side is tried first and the other only if that one is blocked: h 0 tries side 1,
    // then 0. With both blocked, nothing has been started and the character's state is unchanged.
    for (s32 side : {1 - h, h}) {
        if (chrlvTestSideClearanceToPlayer(chr, side, clearance)) {
            start(chr, side);
            return 1;
        }
    }
    return 0;
}

s32 actor_steps_sideways(ChrRecord *chr) {
    return reactDodge(chr, CHR_SIDESTEP_CLEARANCE, chrlvSideStepAnimationRelated);
}

s32 actor_hops_sideways(ChrRecord *chr) {
    return reactDodge(chr, CHR_JUMP_CLEARANCE, chrlvFireJumpToSideAnimationRelated);
}

s32 actor_jogs_sideways(ChrRecord *chr) {
    if (reactBusy(chr) || g_GlobalTimer - chr->lastwalk60 <= CHR_SIDERUN_WAIT_UNITS) return 0;
    // The draw is scaled to 0 to 1, so the run length lies between CHR_SIDERUN_MIN and that plus
    // CHR_SIDERUN_SPAN.
    const f32 u = (f32)randomGetNext() / 4294967296.0f;
    const f32 d = CHR_SIDERUN_MIN + CHR_SIDERUN_SPAN * u;
    const s32 side = randomBit();
    coord3d dir;
    chrlvNormDistanceToPlayer(chr, side, &dir);
    // The second pass reverses the direction, so a blocked side run is tried the opposite way at
    // the same length before giving up.
    for (f32 sign : {1.0f, -1.0f}) {
        coord3d way = {{dir.x * sign, 0.0f, dir.z * sign}};
        coord3d target = {{chr->prop->pos.x + d * way.x, chr->prop->pos.y, chr->prop->pos.z + d * way.z}};
        if (chrlvTestClearance(chr->prop, &target, &way)) {
            chrlvRunToPosJog(chr, &target);
            return 1;
        }
    }
    return 0;
}

void chrlvActorShuffleFeet(ChrRecord *chr) {
    const f32 a = chrGetAngleToJarn(chr);
    if (a < CHR_SHUFFLE_AHEAD_LOW || a > CHR_SHUFFLE_AHEAD_HIGH) {
        // The state is entered after the animation call so that it is ACT_SURPRISED whatever that
        // call set. chrlvTickSurprised then sees the animation through and recognises it by its
        // identity.
        chrlvSpotJarnAnimationRelated(chr, 16);
        reactEnter(chr, ACT_SURPRISED, true);
        return;
    }
    if (!chrHasStoppedOrPatroling(chr)) chrlvKneelingAnimationRelated(chr);
}

// --- Ticks -------------------------------------------------------------------------------------

void chrlvTickDie(ChrRecord *chr) {
    // 1, 2.
    reactThud(chr, chr->act_die.thudframe1);
    reactThud(chr, chr->act_die.thudframe2);
    // 3.
    if (reactEnded(chr)) {
        // This branch runs once per death: the animation is then the backwards jump, so its own
        // end falls through to ACT_DEAD below. The return also skips step 4 for this tick.
        if (reactAnimIs(chr, ANIM_death_left_leg)) {
            // A second, slower fall backwards.
            if (ModelAnimation *back = reactAnim(ANIM_jump_backwards)) {
                // The frames left from the start of the second fall to the last frame, taking
                // unk04 as a frame count: 60 frames started at 20 would leave 39. Blend and speed
                // change both spread over this length.
                f32 units = (f32)back->unk04 - 1.0f - CHR_SECOND_FALL_FRAME;
                if (units < 0.0f) units = 0.0f; // a record too short for the fall: no blend, no ramp
                modelSetAnimation(chr->model, back, objecthandlerGetModelGunhand(chr->model) == 0,
                                  CHR_SECOND_FALL_FRAME, CHR_SECOND_FALL_SPEED, units);
                modelSetAnimSpeed(chr->model, CHR_SECOND_FALL_END_SPEED, units);
                return;
            }
        }
        if (chr->actiontype != ACT_DEAD) {
            chrStopFiring(chr);
            chr->act_dead.allowfade = -1;
            chr->actiontype = ACT_DEAD;
            chr->sleep = 0;
        }
    }
    // 4.
    chrlvIterateGuardSeeShotDie(chr, 1);
}

void chrlvTickArgh(ChrRecord *chr) {
    if (reactEnded(chr)) {
        chrlvSetTargetToPlayer(chr);
        // The left-leg animation gets the longer blend of 26 back to standing. The wall check is
        // requested after this call, so nothing the call writes to act_stand can replace it.
        chrlvMergeKneelToStand(chr, reactAnimIs(chr, ANIM_death_left_leg) ? 26 : 16);
        chr->act_stand.checkfacingwall = 1;
    }
    chrlvIterateGuardSeeShotDie(chr, 0);
}

void chrlvTickPreArgh(ChrRecord *chr) {
    if (!reactEnded(chr)) return;
    // The reaction rewrites the state: hand over copies.
    ActPreargh hit = chr->act_preargh;
    triggered_on_shot_hit(chr, &hit.pos, hit.unk038, hit.unk03c, hit.unk040);
}

void chrlvTickSidestep(ChrRecord *chr) {
    if (!reactEnded(chr)) return;
    chrlvSetTargetToPlayer(chr);
    chrlvMergeToStandCheckWall(chr, 10);
}

void chrlvTickJumpout(ChrRecord *chr) {
    if (!reactEnded(chr)) return;
    chrlvSetTargetToPlayer(chr);
    chrlvKneelOrStandCheckWall(chr);
}

void chrlvTickSurprised(ChrRecord *chr) {
    if (!reactEnded(chr)) return;
    // ACT_SURPRISED is shared by several entries, so the animation tells which one is ending.
    // Surrendering and spotting blend to a stand; looking around goes on to kneeling.
    if (reactAnimIs(chr, ANIM_surrendering_armed) || reactAnimIs(chr, ANIM_spotting_jarn))
        chrlvMergeKneelToStand(chr, 26);
    else
        chrlvKneelingAnimationRelated(chr);
    chr->act_stand.checkfacingwall = 1;
}

void chrlvTickStartAlarm(ChrRecord *chr) {
    // The call repeats on each tick from this frame until the state changes, so a skipped frame
    // cannot lose the alarm.
    if (modelGetAnimFrame(chr->model) >= CHR_ALARM_FRAME) alarmActivate();
    if (reactEnded(chr)) chrlvKneelOrStandCheckWall(chr);
}

void chrlvTickThrowGrenade(ChrRecord *chr) {
    const s32 g = objecthandlerGetModelGunhand(chr->model) != 0 ? 1 : 0;
    PropRecord *w = chrGetEquippedWeaponProp(chr, g);
    const f32 frame = modelGetAnimFrame(chr->model);
    // 1.
    if (w && w->weapon && frame >= CHR_GRENADE_UNHOLD_FRAME) {
        // The later thresholds are nested here, so fuse and release also require the unhold frame
        // to be reached. The fuse is rewritten each tick while the weapon stays equipped, so it
        // counts from the last such tick.
        w->obj->runtime_bitflags &= ~CHR_GRENADE_HELD_BIT;
        // Only a weapon object has a fuse.
        if (frame >= CHR_GRENADE_FUSE_FRAME && w->type == PROP_TYPE_WEAPON)
            ((WeaponObjRecord *)w->weapon)->timer = CHR_GRENADE_FUSE_UNITS;
        if (frame >= CHR_GRENADE_RELEASE_FRAME) {
            propobjSetDropped(w, DROPTYPE_THROWGRENADE);
            chr->hidden |= CHRHIDDEN_DROP_HELD_ITEMS;
        }
    }
    const bool ended = reactEnded(chr);
    // 2. Turning toward the player only through the middle of the throw.
    if (frame >= CHR_GRENADE_TURN_FROM && frame <= CHR_GRENADE_TURN_TO && !ended)
        chrlvSetSubroty(chr, CHR_TURN_TURNING, CHR_GRENADE_TURN_TO, chrlvReactionScaledSpeed(chr, 0.6f, 1.0f),
                        0.0f);
    // 3.
    if (ended) chrlvKneelingAnimationRelated(chr);
}

void chrlvTickJarnIntro(ChrRecord *chr) {
    if (!reactEnded(chr)) return;
    // The intro can end twice. An end before the draw frame switches to the draw animation from
    // that frame at the current speed; the next end is then past it and leads to kneeling. If the
    // draw animation is missing, kneeling follows at once.
    if (modelGetAnimFrame(chr->model) < CHR_INTRO_DRAW_FRAME) {
        if (ModelAnimation *draw = reactAnim(ANIM_fire_standing_draw_one_handed_weapon_fast)) {
            modelSetAnimation(chr->model, draw, 0, CHR_INTRO_DRAW_FRAME, modelGetAnimSpeed(chr->model),
                              24.0f);
            modelSetAnimEndFrame(chr->model, CHR_INTRO_DRAW_END);
            return;
        }
    }
    chrlvKneelingAnimationRelated(chr);
}
