// Standing, facing and turning, the wall check, kneeling, scripted
// animations and the walk chooser; with the idle and spotting animations,
// the stop-firing reset and the free-distance probe they use.
#include "game/chr/chraction.h"

#include "game/chr/animations.h"
#include "game/chr/chrgeom.h"
#include "game/chr/chrsight.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/anim.h"
#include "game/model/animtable.h"
#include "game/model/modelinst.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "game/prop/propsnd.h"
#include "game/prop/weaponobj.h"
#include "port_console.h"
#include "random.h"
#include "snd.h"

#include <math.h>

// A full turn in radians. Relative angles here run from 0 up to this, so a small turn to the other
// side shows as a value just below it.
#define TWO_PI_STAND 6.2831855f
// A one-handed weapon (weapon statistics flag).
#define CHR_ITEMFLAG_ONE_HANDED 0x100
// More than 20 degrees off either way starts a turn.
#define CHR_FACE_MIN 0.34906587f
// A full turn less CHR_FACE_MIN, about 340 degrees. A target 10 degrees to the other side measures
// 350 degrees, which is above this and so starts no turn.
#define CHR_FACE_MAX 5.9341197f

// --- Animations by place ------------------------------------------------------------------------

ModelAnimation *chrAnimOf(s32 animID) {
    if (animID < 0 || animID >= ANIMTABLE_LIST1_ENTRIES) {
        portConLogf("qv: chr: animation %d is outside the animation list (0..%d) - not played\n", animID,
                    ANIMTABLE_LIST1_ENTRIES - 1);
        return nullptr;
    }
    const u32 entry = animation_table_ptrs1[animID];
    // An entry that holds no animation is a marker, not an address.
    if (entry == 0 || entry == ANIMTABLE_NO_ANIMATION) {
        portConLogf("qv: chr: animation %d is a marker without an animation - not played\n", animID);
        return nullptr;
    }
    return (ModelAnimation *)(uintptr_t)entry;
}

static ModelAnimation *chrAnim(ANIMATIONS a) { return chrAnimOf((s32)a); }

// No animation counts as 0 frames. In chrlvTickStand that makes the frame limit -1, so the turn
// ends at once instead of waiting on a missing animation.
static f32 chrAnimFrames(const ModelAnimation *anim) { return anim ? (f32)anim->unk04 : 0.0f; }

static s32 chrAnimEnded(ChrRecord *chr) {
    return modelGetAnimFrame(chr->model) >= modelGetAnimEndFrame(chr->model);
}

// --- Weapons in hand --------------------------------------------------------------------------------

static bool chrWeaponOneHanded(PropRecord *weapon) {
    if (!weapon || !weapon->weapon) return false;
    return jarnwalkItemCheckBitflags(((WeaponObjRecord *)weapon->weapon)->weaponnum, CHR_ITEMFLAG_ONE_HANDED) != 0;
}

// Sums up the weapons in hand for the animation choosers. Both hands armed and both hands empty
// are treated alike and return early with hand at -1; with exactly one weapon, hand is 1 for the
// left and 0 for the right.
ChrPose chrWeaponPose(ChrRecord *chr) {
    PropRecord *left = chrGetEquippedWeaponProp(chr, 1), *right = chrGetEquippedWeaponProp(chr, 0);
    ChrPose p = {true, false, false, -1};
    if ((left != nullptr) == (right != nullptr)) return p;
    p.single = true;
    p.hand = left ? 1 : 0;
    p.singleOneHanded = chrWeaponOneHanded(left ? left : right);
    p.oneHandedSet = p.singleOneHanded;
    return p;
}

// --- Pieces of later states ---------------------------------------------------------------------

void chrStopFiring(ChrRecord *chr) {
    chrSetFiring(chr, 0, 0);
    chrSetFiring(chr, 1, 0);
    chr->aimendcount = 10;
    chr->aimendlshoulder = chr->aimendrshoulder = chr->aimendback = chr->aimendsideback = 0.0f;
}

// Picks the idle animation from the weapon pose. A lone weapon without the one-handed flag uses
// ANIM_idle, mirrored when it is in the left hand; the other poses use the unarmed idle with a
// random mirror. If the animation is missing, the model keeps what it was playing.
void chrlvIdleAnimationRelated(ChrRecord *chr, s32 blend) {
    const ChrPose p = chrWeaponPose(chr);
    if (p.single && !p.singleOneHanded) {
        ModelAnimation *a = chrAnim(ANIM_idle);
        if (!a) return;
        modelSetAnimation(chr->model, a, p.hand == 1, 0.0f, 0.25f, (f32)blend);
        modelSetAnimLooping(chr->model, 0.0f, 16.0f);
        modelSetAnimEndFrame(chr->model, 120.0f);
        return;
    }
    const s32 mirror = (s32)(randomGetNext() & 1);
    ModelAnimation *a = chrAnim(ANIM_idle_unarmed);
    if (!a) return;
    modelSetAnimation(chr->model, a, mirror, 0.0f, 0.25f, (f32)blend);
    modelSetAnimLooping(chr->model, 0.0f, 16.0f);
}

// B: the speed rating blended with the K42 reaction speed, as a fraction.
static f32 chrRatingBlend(ChrRecord *chr) {
    // A rating of 40 gives 0.4 at reaction speed 0 and (40 + 60 * 0.5) / 100 = 0.7 at 0.5. At
    // reaction speed 1 the rating no longer matters and the result is 1.
    const f32 r = (f32)chr->speedrating;
    return (r + (100.0f - r) * get_k42_reaction_speed()) / 100.0f;
}

void chrlvSpotJarnAnimationRelated(ChrRecord *chr, s32 blend) {
    PropRecord *left = chrGetEquippedWeaponProp(chr, 1), *right = chrGetEquippedWeaponProp(chr, 0);
    s32 mirror;
    // A single weapon fixes the side, so the mirror follows the hand that holds it. With two or
    // none either side fits and a random bit decides.
    if ((left != nullptr) == (right != nullptr)) mirror = (s32)(randomGetNext() & 1);
    else mirror = left ? 1 : 0;
    ModelAnimation *a = chrAnim(ANIM_spotting_jarn);
    if (!a) return;
    // Plays from frame 10 to 52, at a speed running from 0.6 for a blend of 0 to 0.96 for a blend
    // of 1.
    modelSetAnimation(chr->model, a, mirror, 10.0f, 0.6f + 0.36f * chrRatingBlend(chr), (f32)blend);
    modelSetAnimEndFrame(chr->model, 52.0f);
}

// Measures the free distance from the prop along an angle, where 0 points along +z and a quarter
// turn along +x. A clear line gives maxdist; a blocked one gives the flat distance, height
// ignored, to where the ray crosses the reported wall edge.
f32 chrlvPathingCollisionRelated(PropRecord *prop, f32 angle, f32 maxdist, u32 types, f32 height, f32 step) {
    const coord3d dir = {{sinf(angle), 0.0f, cosf(angle)}};
    const coord3d &from = prop->pos;
    // The line test is handed the address of this local copy, so the prop's own tile pointer stays
    // as it was.
    StandTile *cursor = prop->stan;
    if (stanTestLineUnobstructed(&cursor, from.x, from.z, from.x + dir.x * maxdist, from.z + dir.z * maxdist, types,
                                 height, step, height, step))
        return maxdist;
    coord3d a, b, at;
    // Blocked but with no edge to measure against: reported as no room at all, which
    // chrlvStandWallCheckOn ranks as the nearest wall.
    if (!getCollisionEdge_maybe(&a, &b)) return 0.0f;
    // A ray along the wall meets it where the wall starts.
    if (!chrlvLineLineIntersection(&a, &b, &from, &dir, &at)) at = a;
    const f32 dx = at.x - from.x, dz = at.z - from.z;
    return sqrtf(dx * dx + dz * dz);
}

// --- Standing -----------------------------------------------------------------------------------

f32 chrlvReactionScaledSpeed(ChrRecord *chr, f32 k, f32 c) {
    const f32 s = (f32)chr->speedrating;
    const f32 v = s + (100.0f - s) * get_k42_reaction_speed();
    return v * k / 100.0f + c;
}

// Resets what both ways into standing share. Callers still have to set prestand, wallcount and
// sleep themselves, and must store a facing target or the wall check flag afterwards, since this
// clears them.
static void chrStandFields(ChrRecord *chr) {
    chr->actiontype = ACT_STAND;
    chr->act_stand.turning = CHR_TURN_DONE;
    chr->act_stand.checkfacingwall = 0;
    chr->act_stand.face_entitytype = 0;
    chr->act_stand.face_entityid = 0;
    chr->act_stand.reaim = 0;
}

void chrlvMergeKneelToStand(ChrRecord *chr, s32 mergetime) {
    // 1.
    chrStopFiring(chr);
    // 2.
    chrStandFields(chr);
    // The idle animation is started below, so chrlvTickStand has no rising animation to wait for.
    chr->act_stand.prestand = 0;
    // A random 180 to 299, counted down by chrlvTickStand before it looks for a wall.
    chr->act_stand.wallcount = 180 + (s32)(randomGetNext() % 120);
    // 3.
    f32 sleep = (f32)mergetime;
    const f32 speed = chr->model ? chr->model->playspeed : 1.0f;
    // A model playing at half speed needs twice the wait: 16 becomes 32. A play speed of 0 is left
    // out because it would divide by zero.
    if (speed != 1.0f && speed != 0.0f) sleep = (f32)mergetime / speed;
    // sleep is stored in a signed byte, so anything longer is cut to 127 before the cast.
    // chrlvTickStand does nothing while sleep is above 0, which keeps it from disturbing the
    // merge.
    if (sleep > 127.0f) sleep = 127.0f;
    chr->sleep = (s8)(s32)sleep;
    // 4.
    chrlvIdleAnimationRelated(chr, mergetime);
}

// Standing up from a kneel.
static void chrStandUpFromKneel(ChrRecord *chr) {
    chrStopFiring(chr);
    chrStandFields(chr);
    // Makes chrlvTickStand wait for the end of the rising animation before it starts the idle one.
    // Sleep is 0 so that the end is looked for from the next tick.
    chr->act_stand.prestand = 1;
    chr->sleep = 0;
    chr->act_stand.wallcount = 180 + (s32)(randomGetNext() % 120);
    // The mirror is taken from the model as it plays now, so this must be read before the new
    // animation is set for the character to rise on the side it knelt on.
    const s32 mirror = objecthandlerGetModelGunhand(chr->model);
    const f32 speed = chrlvReactionScaledSpeed(chr, 0.3f, 0.5f);
    ModelAnimation *slow = chrAnim(ANIM_fire_kneel_forward_one_handed_weapon_slow);
    // The kneel in progress is recognised by its animation. The slow one-handed kneel rises over
    // its frames 109 to 140; otherwise frames 120 to 151 of the left-leg kneel are used.
    if (slow && objecthandlerGetModelAnim(chr->model) == slow) {
        modelSetAnimation(chr->model, slow, mirror, 109.0f, speed, 16.0f);
        modelSetAnimEndFrame(chr->model, 140.0f);
        return;
    }
    ModelAnimation *leg = chrAnim(ANIM_fire_kneel_left_leg);
    if (!leg) return;
    modelSetAnimation(chr->model, leg, mirror, 120.0f, speed, 16.0f);
    modelSetAnimEndFrame(chr->model, 151.0f);
}

void chrlvKneelingAnimationRelated(ChrRecord *chr) {
    if (chr->actiontype == ACT_KNEEL) chrStandUpFromKneel(chr);
    else chrlvMergeKneelToStand(chr, 16);
}

void chrlvMergeToStandCheckWall(ChrRecord *chr, s32 mergetime) {
    chrlvMergeKneelToStand(chr, mergetime);
    // Set after the call, because entering the stand state clears this flag. The same order
    // matters in chrlvKneelOrStandCheckWall.
    chr->act_stand.checkfacingwall = 1;
}

void chrlvKneelOrStandCheckWall(ChrRecord *chr) {
    chrlvKneelingAnimationRelated(chr);
    chr->act_stand.checkfacingwall = 1;
}

// Puts the character into standing with a target to face, and returns 1 if it took the order.
// Dying, dead and ACT_PREARGH characters refuse with 0, as does ACT_ARGH without its flag. One
// already standing keeps its animation and just gets the new target.
s32 check_set_actor_standing_still(ChrRecord *chr, s32 type, s32 id) {
    switch (chr->actiontype) {
    case ACT_STAND: break;
    case ACT_KNEEL: chrStandUpFromKneel(chr); break;
    case ACT_DIE:
    case ACT_DEAD:
    case ACT_PREARGH: return 0;
    case ACT_ARGH:
        if (!(chr->chrflags & CHRFLAG_00000200)) return 0;
        chrlvMergeKneelToStand(chr, 16);
        break;
    default: chrlvMergeKneelToStand(chr, 16); break;
    }
    // Written after the switch, since the transitions above reset these fields. Clearing reaim
    // makes chrlvTickStand measure the angle afresh for the new target.
    chr->act_stand.reaim = 0;
    chr->act_stand.checkfacingwall = 0;
    chr->act_stand.face_entitytype = type;
    chr->act_stand.face_entityid = id;
    return 1;
}

// Brings an angle into 0 up to, but not including, a full turn. The order of the loops matters: a
// tiny negative angle plus a full turn can round to exactly a full turn, which the second loop
// takes back to 0.
static f32 chrWrapAngle(f32 a) {
    while (a < 0.0f) a += TWO_PI_STAND;
    while (a >= TWO_PI_STAND) a -= TWO_PI_STAND;
    return a;
}

// Turns the model one step toward its target and returns the new turn state. The target comes from
// the attack or stand fields by action type, and is the current player for other actions.
// CHR_TURN_DONE on entry changes nothing.
s32 chrlvSetSubroty(ChrRecord *chr, s32 turning, f32 framelimit, f32 turnspeed, f32 angleoffset) {
    // 1.
    if (turning == CHR_TURN_DONE) return CHR_TURN_DONE;
    // 2.
    const f32 c = getsubroty(chr->model);
    f32 d;
    if (chr->actiontype == ACT_ATTACK) {
        d = chrlvDistanceToChrRelated(chr, (s32)chr->act_attack.attacktype, chr->act_attack.entityid);
    } else if (chr->actiontype == ACT_STAND) {
        d = chrlvDistanceToChrRelated(chr, chr->act_stand.face_entitytype, chr->act_stand.face_entityid);
    } else {
        // Without a current player the difference stays 0, so apart from angleoffset the facing is
        // kept.
        d = 0.0f;
        if (g_CurrentPlayer && g_CurrentPlayer->prop) {
            const coord3d &t = g_CurrentPlayer->prop->pos, &me = chr->prop->pos;
            d = atan2f(t.x - me.x, t.z - me.z) - c;
            if (d < 0.0f) d += TWO_PI_STAND;
        }
    }
    // The final facing is the target's direction less this offset.
    d -= angleoffset;
    if (d < 0.0f) d += TWO_PI_STAND;
    // 3.
    const f32 step = (f32)g_ClockTimer * 0.06283186f * turnspeed * chr->model->playspeed;
    // 4.
    f32 facing;
    // Within one step of the target from either side the facing snaps onto it, which avoids
    // swinging past and back. With a step of 0.126, a difference of 6.2 is above 6.157 and snaps.
    if (step > d || d > TWO_PI_STAND - step) {
        facing = chrWrapAngle(c + d);
        turning = CHR_TURN_FACING;
    } else {
        // Takes the shorter way round: a difference of 4 radians is more than half a turn, so the
        // facing goes down.
        facing = chrWrapAngle(d < (f32)M_PI ? c + step : c - step);
    }
    // 5.
    setsubroty(chr->model, facing);
    // The frame limit outranks the angle: once the animation reaches it, the turn is reported done
    // even if the target is not yet faced.
    return modelGetAnimFrame(chr->model) >= framelimit ? CHR_TURN_DONE : turning;
}

// Fills order with direction numbers, nearest wall first. Distances 50, 20, 20 and then five of 90
// give 1, 2, 0, 3, 4, 5, 6, 7.
void chrlvSortDirections(const f32 dist[8], s32 order[8]) {
    for (s32 i = 0; i < 8; i++) order[i] = i;
    // Selection of the nearest left, moved up by shifting the rest: equal
    // distances keep the lower direction number first.
    for (s32 i = 0; i < 7; i++) {
        s32 best = i;
        for (s32 j = i + 1; j < 8; j++) {
            if (dist[order[j]] < dist[order[best]]) best = j;
        }
        const s32 v = order[best];
        for (s32 k = best; k > i; k--) order[k] = order[k - 1];
        order[i] = v;
    }
}

// Turns to direction d (0-7) of the facing f.
static void chrTurnToDirection(ChrRecord *chr, f32 f, s32 d) {
    f32 angle = f + (f32)d * TWO_PI_STAND * 0.125f;
    while (angle >= TWO_PI_STAND) angle -= TWO_PI_STAND;
    // The direction is passed as an id in 65536ths of a turn: facing 0 with d 2 is a quarter turn,
    // 16384.
    check_set_actor_standing_still(chr, ATTACKTYPE_DIRECTION, (s32)(angle * 65536.0f / TWO_PI_STAND));
}

// Probes eight ways, 45 degrees apart, starting from the facing, so index 0 is ahead and 4 is
// behind.
s32 chrlvStandWallCheck(ChrRecord *chr) {
    const f32 f = getsubroty(chr->model);
    f32 dist[8];
    for (s32 i = 0; i < 8; i++)
        dist[i] = chrlvPathingCollisionRelated(chr->prop, f + (f32)i * (f32)M_PI_4, CHR_WALLCHECK_PROBE, 0, 0.0f, 1.0f);
    return chrlvStandWallCheckOn(chr, dist);
}

// Decides from the eight distances whether to turn, and returns the direction or -1. Entries 5 to
// 7 of the order are the three farthest. With order 0, 1, 7, 4, 2, 3, 5, 6 the way behind is taken
// one time in three, otherwise one of 3, 5 and 6.
s32 chrlvStandWallCheckOn(ChrRecord *chr, const f32 dist[8]) {
    const f32 f = getsubroty(chr->model);
    s32 order[8];
    chrlvSortDirections(dist, order);
    s32 to = -1;
    if (dist[0] >= CHR_WALLCHECK_CLEAR_AHEAD) {
        // 1.
    } else if (dist[order[4]] < CHR_WALLCHECK_BOXED) {
        // 2. Boxed in: the farthest way.
        to = order[7];
    } else if (order[0] == 0 || order[1] == 0 || order[2] == 0) {
        // 3. Facing one of the nearest walls: sometimes straight behind.
        if (order[3] == 4) to = randomGetNext() % 3 == 0 ? order[3] : order[5 + randomGetNext() % 3];
        else if (order[4] == 4) to = randomGetNext() % 3 == 0 ? order[4] : order[5 + randomGetNext() % 3];
        else to = order[5 + randomGetNext() % 3];
    } else if ((order[0] == 1 || order[0] == 7) && order[5] != 0 && order[6] != 0 && order[7] != 0) {
        // 4. A wall on a front diagonal.
        to = order[5 + randomGetNext() % 3];
    }
    if (to < 0) {
        // The check is spent. A standing character that does turn loses the flag too, in
        // check_set_actor_standing_still, so one request gives one check.
        chr->act_stand.checkfacingwall = 0;
        return -1;
    }
    chrTurnToDirection(chr, f, to);
    return to;
}

// Runs one of three branches: finish rising from a kneel, face a target, or idle with the wall
// check. Rising comes first, so a target stored meanwhile waits for a later tick.
void chrlvTickStand(ChrRecord *chr) {
    if (chr->sleep > 0) return;
    ActStand &st = chr->act_stand;
    bool clearType = false;  // step 4
    if (st.prestand) {
        // 1.
        if (chrAnimEnded(chr)) {
            chrlvIdleAnimationRelated(chr, 8);
            st.prestand = 0;
        }
    } else if (st.face_entitytype > 0) {
        // 2.
        if (st.reaim) {
            ModelAnimation *cur = objecthandlerGetModelAnim(chr->model);
            st.turning = chrlvSetSubroty(chr, st.turning, chrAnimFrames(cur) - 1.0f, 1.0f, 0.0f);
            // Either facing the target or running out of frames ends the turn. A character or pad
            // target is kept, so later ticks measure it again and can start another turn; a fixed
            // direction is dropped.
            if (st.turning != CHR_TURN_TURNING) {
                chrlvIdleAnimationRelated(chr, 8);
                st.reaim = 0;
                clearType = true;
            }
        } else {
            const f32 a = chrlvDistanceToChrRelated(chr, st.face_entitytype, st.face_entityid);
            if (a > CHR_FACE_MIN && a < CHR_FACE_MAX) {
                st.turning = CHR_TURN_TURNING;
                st.reaim = 1;
                const ChrPose p = chrWeaponPose(chr);
                s32 mirror;
                ModelAnimation *walk;
                if (p.oneHandedSet) {
                    mirror = (s32)(randomGetNext() & 1);
                    walk = chrAnim(ANIM_walking_unarmed);
                } else {
                    mirror = p.hand == 1;
                    walk = chrAnim(ANIM_walking);
                }
                // With no walk animation the turn still goes ahead, timed by whatever the model is
                // playing.
                if (walk) {
                    modelSetAnimation(chr->model, walk, mirror, 0.0f, 0.5f, 16.0f);
                    modelSetAnimEndFrame(chr->model, chrAnimFrames(walk) - 1.0f);
                }
            } else {
                clearType = true;
            }
        }
    } else {
        // 3.
        chr->sleep = (s8)(14 + randomGetNext() % 5);
        if (!st.checkfacingwall) return;
        if (chr->chrflags & CHRFLAG_00000080) {
            st.checkfacingwall = 0;
            return;
        }
        // Starting from 180 with sleeps of 18, the count reaches 0 on the tenth pass and falls
        // below it on the eleventh, when the check runs.
        st.wallcount -= chr->sleep;
        if (st.wallcount >= 0) return;
        // A turn ordered here begins after the sleep chosen above, since this branch returns
        // without resetting it.
        chrlvStandWallCheck(chr);
        return;
    }
    // 4.
    if (clearType && (st.face_entitytype & ATTACKTYPE_DIRECTION)) st.face_entitytype = 0;
    // 5.
    chr->sleep = 0;
}

void chrlvTickKneel(ChrRecord *chr) { chr->sleep = 0; }

// Goes down on one knee, stopping at frame 28 or 27. chrStandUpFromKneel later plays the rising
// part of the same two animations, so the choices must stay matched. ACT_KNEEL is set even when
// the animation is missing.
void chrKneelChooseAnimation(ChrRecord *chr) {
    chrStopFiring(chr);
    const ChrPose p = chrWeaponPose(chr);
    const s32 mirror = p.oneHandedSet ? (s32)(randomGetNext() & 1) : p.hand == 1;
    ModelAnimation *a = chrAnim(p.oneHandedSet ? ANIM_fire_kneel_forward_one_handed_weapon_slow : ANIM_fire_kneel_left_leg);
    if (a) {
        modelSetAnimation(chr->model, a, mirror, 0.0f, chrlvReactionScaledSpeed(chr, 0.3f, 0.5f), 16.0f);
        modelSetAnimEndFrame(chr->model, p.oneHandedSet ? 28.0f : 27.0f);
    }
    chr->actiontype = ACT_KNEEL;
    chr->sleep = 0;
}

// Plays a listed animation as ACT_ANIM and keeps its option bits for chrlvTickAnim. The backwards
// bit plays it at -0.5, and a negative endframe sets no end frame.
void chrlvPerformAnimationForActor(ChrRecord *chr, s32 animID, f32 startframe, f32 endframe, u32 bitfield,
                                   s32 interpol_time60) {
    // A list's number that names no animation leaves the character as it is.
    ModelAnimation *a = chrAnimOf(animID);
    if (!a) return;
    // 1.
    chrStopFiring(chr);
    // 2.
    modelSetAnimation(chr->model, a, (bitfield & CHR_ANIMBIT_MIRROR) != 0, startframe,
                      (bitfield & CHR_ANIMBIT_BACKWARDS) ? -0.5f : 0.5f, (f32)interpol_time60);
    // 3.
    if (endframe >= 0.0f) modelSetAnimEndFrame(chr->model, endframe);
    // 4.
    if (bitfield & CHR_ANIMBIT_FAST_TRANSLATE) chr->model->anim_translation_scale *= 4.0f;
    // 5.
    chr->chrflags &= ~(u32)CHRFLAG_02000000;
    chr->actiontype = ACT_ANIM;
    chr->act_anim.unk02c = (bitfield & CHR_ANIMBIT_02) != 0;
    chr->act_anim.holdLastFrame = (bitfield & CHR_ANIMBIT_HOLD) != 0;
    chr->act_anim.playSfx = (bitfield & CHR_ANIMBIT_SFX) != 0;
    chr->act_anim.idleOnEnd = (bitfield & CHR_ANIMBIT_IDLE_ON_END) != 0;
    chr->act_anim.noTranslate = (bitfield & CHR_ANIMBIT_NO_TRANSLATE) != 0;
    // 6.
    chr->sleep = (bitfield & CHR_ANIMBIT_IDLE_ON_END) ? (s8)interpol_time60 : 0;
}

void chrlvTickAnim(ChrRecord *chr) {
    // 1.
    if (!chr->act_anim.holdLastFrame && chrAnimEnded(chr)) {
        // While the action is ACT_ANIM this merges to standing over 16. The return matters because
        // the character is then in the stand state and the animation steps below no longer apply.
        chrlvKneelingAnimationRelated(chr);
        return;
    }
    // 2. The sneeze is heard once per play of its animation.
    const ModelAnimation *cur = objecthandlerGetModelAnim(chr->model);
    if (ptr_animation_table && cur == (const ModelAnimation *)(ptr_animation_table + CHR_SNEEZE_ANIM_OFFSET) &&
        modelGetAnimFrame(chr->model) >= CHR_SNEEZE_FRAME && !(chr->chrflags & CHRFLAG_02000000)) {
        // The low bit of the tick count acts as a coin toss: on an odd tick, or with the player
        // too far off, this play stays silent.
        if ((g_GlobalTickCount & 1) == 0 && chrGetDistanceToJarn(chr) < CHR_SNEEZE_DISTANCE)
            chrPlaySfxAtProp(chr, SNEEZE_SFX);
        // Set whether or not the sound played, so later frames do not try again.
        // chrlvPerformAnimationForActor clears it for the next play.
        chr->chrflags |= CHRFLAG_02000000;
    }
    // 3.
    if (chr->sleep <= 0 && chr->act_anim.idleOnEnd) chr->sleep = (s8)(14 + randomGetNext() % 5);
}

f32 chrlvUnarmedWalkSpeed(void) {
    // Both sets cover ground alike: the unarmed walk is sped up by the two
    // walks' forward distance per frame. An unarmed walk that does not move
    // keeps the plain speed rather than dividing by nothing.
    const f32 dw = g_AnimLocomotionFigures[0], du = g_AnimLocomotionFigures[3];
    // Walks covering 12 and 10 per frame give 0.5 * 12 / 10 = 0.6.
    return du != 0.0f ? 0.5f * dw / du : 0.5f;
}

void chrlvWalkingAnimationRelated(ChrRecord *chr) {
    const ChrPose p = chrWeaponPose(chr);
    s32 mirror;
    // One weapon ties the mirror to its hand, even when it is one-handed and uses the unarmed
    // walk; two or none leave it to chance.
    if (!p.single) mirror = (s32)(randomGetNext() & 1);
    else mirror = p.hand == 1;
    if (p.oneHandedSet) {
        if (ModelAnimation *a = chrAnim(ANIM_walking_unarmed))
            modelSetAnimation(chr->model, a, mirror, 0.0f, chrlvUnarmedWalkSpeed(), 16.0f);
        return;
    }
    if (ModelAnimation *a = chrAnim(ANIM_walking)) modelSetAnimation(chr->model, a, mirror, 0.0f, 0.5f, 16.0f);
}

void chrPlaySfxAtProp(ChrRecord *chr, s32 sfx) {
    ALSoundState *state = sndPlaySfx(g_sfxBankPtr, sfx, nullptr);
    // The position event needs a prop; a character without one still has the sound played, but
    // with no position given.
    if (chr->prop) chrobjSndCreatePostEventDefault(state, &chr->prop->pos);
}
