// The attack states (see chrattack.h).
#include "game/chr/chrattack.h"

#include "game/chr/chraction.h"
#include "game/chr/chraim.h"
#include "game/chr/chrsight.h"
#include "game/chr/chrsteer.h"
#include "game/chr/chrtick.h"
#include "game/level/lvl.h"
#include "game/model/anim.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/model/animtable.h"
#include "game/chr/animations.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "port_console.h"
#include "random.h"

#include <math.h>
#include <stdlib.h>

// Angles here are in radians with one full turn as this value, and mirroring an angle means taking
// it away from a full turn.
#define ATTACK_TWO_PI 6.2831855f
// Each sector spans 11.25 degrees. A pose family is indexed by sector, so each family array needs
// an entry for indices 0 to 31.
#define ATTACK_SECTORS 32
#define ATTACK_BLEND 16.0f
// Restarts within the same row blend in half the time of a fresh start.
#define ATTACK_BLEND_REPLAY 8.0f

// --- Ratings ---------------------------------------------------------------------------------

static f32 chrRatingBlendOf(s32 r) { return ((f32)r + (100.0f - (f32)r) * get_k42_reaction_speed()) / 100.0f; }

// The rating is a percentage, and the reaction speed closes that share of the gap between it and
// 100. Rating 50 at reaction speed 0.5 blends to 0.75, so a range of 0.5 to 0.8 gives 0.725. At
// reaction speed 1 the result is max whatever the rating.
f32 chrlvGetGuardK42SpeedRating(ChrRecord *chr, f32 min, f32 max) {
    return min + (max - min) * chrRatingBlendOf(chr->speedrating);
}

f32 chrlvGetGuardK42ArghRating(ChrRecord *chr, f32 min, f32 max) {
    return min + (max - min) * chrRatingBlendOf(chr->arghrating);
}

// Runs the other way from the float versions: a higher rating or reaction speed gives a smaller
// result. With n 60, rating 40 and reaction speed 0.5 it is 60 * (60 - 30) / 100 = 18. Both the
// cast and the division drop fractions.
s32 chrlvGetGuardK42SpeedRatingInt(ChrRecord *chr, s32 n) {
    const s32 r = chr->speedrating;
    return n * (100 - r - (s32)((f32)(100 - r) * get_k42_reaction_speed())) / 100;
}

// The firing animations' speed.
static f32 attackSpeed(ChrRecord *chr) { return chrlvGetGuardK42SpeedRating(chr, 0.5f, 0.8f); }

// --- Weapons in hand ---------------------------------------------------------------------------

static s32 heldItem(PropRecord *prop) {
    // An empty hand gives -1, which the item tests below turn into false before any item lookup is
    // made with it.
    return prop && prop->weapon ? ((WeaponObjRecord *)prop->weapon)->weaponnum : -1;
}

static bool itemFireable(s32 item) {
    return item >= 0 && jarnwalkItemCheckBitflags(item, CHR_ATTACK_ITEM_FIREABLE) != 0;
}

static bool itemRapid(s32 item) {
    return item >= 0 && (jarnwalkItemGetAutomaticFiringRate(item) & CHR_ATTACK_RATE_RAPID) != 0;
}

static bool itemLauncher(s32 item) { return item == ITEM_GRENADELAUNCH || item == ITEM_ROCKETLAUNCH; }

// A null prop counts as not one-handed, so callers fall through to the rifle poses for it.
s32 weaponIsOneHanded(PropRecord *prop) {
    const s32 item = heldItem(prop);
    return item >= 0 && jarnwalkItemCheckBitflags(item, CHR_ATTACK_ITEM_ONE_HANDED) != 0;
}

static s32 handItem(ChrRecord *chr, s32 hand) { return heldItem(chrGetEquippedWeaponProp(chr, hand)); }

// The hand flags of the attack record from the hands in use: rapid per hand,
// launcher per hand, all rapid without the laser (unk36), some not rapid
// (unk37).
struct HandFlags {
    // Index 0 is the right hand and 1 the left, as everywhere in these attack records.
    u8 rapid[2], launcher[2];
    // These are not opposites: a rapid laser clears allRapid without setting someSlow, so both can
    // be 0. That case still repeats bursts, but over a different part of the row.
    u8 allRapid, someSlow;
};

static HandFlags handFlags(ChrRecord *chr, const u8 use[2]) {
    // allRapid starts at 1 and is only taken away, so it also stays 1 when no hand is in use. An
    // unused hand keeps its rapid and launcher entries at 0, which the turn-taking between hands
    // relies on.
    HandFlags f = {{0, 0}, {0, 0}, 1, 0};
    for (s32 h = 0; h < 2; h++) {
        if (!use[h]) continue;
        const s32 item = handItem(chr, h);
        if (itemRapid(item)) {
            f.rapid[h] = 1;
            if (item == ITEM_LASER) f.allRapid = 0;
        } else {
            f.someSlow = 1;
            f.allRapid = 0;
        }
        if (itemLauncher(item)) f.launcher[h] = 1;
    }
    return f;
}

// Bursts wanted: one per launcher (two with one in each hand), else 2 to 5,
// or one at a single target, and 2 to 5 more with both hands.
static u8 burstsWanted(const u8 use[2], const u8 launcher[2], bool single) {
    // Launchers are settled before any random number is drawn, so they override the single-target
    // rule and leave the random sequence untouched.
    if (launcher[1]) return launcher[0] ? 2 : 1;
    if (launcher[0]) return 1;
    s32 m = single ? 1 : 2 + (s32)(randomGetNext() % 4);
    // Two hands add a second draw: 4 to 10 bursts in all, or 3 to 6 at a single target.
    if (use[0] && use[1]) m += 2 + (s32)(randomGetNext() % 4);
    return (u8)m;
}

// The hands that fire when both hold props, or the single prop: the hands in
// use, whether the pose is mirrored and whether both hands fire. pick draws
// the two-weapon choice (a bit, then a number whose remainder by 3 decides).
struct HandChoice {
    u8 use[2];
    // Set when the left hand fires alone. With both hands firing it is a coin toss, which only
    // varies the pose.
    s32 mirror;
    s32 both; // two weapons fire
    // A value of 0 or more also tells startAttack that two fireable weapons are held, even when
    // the draw leaves only one of them firing.
    s32 pick; // the remainder by 3 of the two-weapon draw (-1 without one)
};

// Expects at least one weapon in hand, which attackRefused checks for the AI entry points. With
// none it still answers with the right hand.
static HandChoice chooseHands(ChrRecord *chr) {
    PropRecord *right = chrGetEquippedWeaponProp(chr, 0), *left = chrGetEquippedWeaponProp(chr, 1);
    HandChoice c = {{0, 0}, 0, 0, -1};
    if (right && left) {
        const bool fr = itemFireable(heldItem(right)), fl = itemFireable(heldItem(left));
        if (fr && fl) {
            const s32 m = (s32)(randomGetNext() & 1);
            c.pick = (s32)(randomGetNext() % 3);
            c.mirror = m;
            // Two remainders out of three fire both weapons. Remainder 0 fires only the hand
            // picked by the coin toss, which is also the hand the mirror follows.
            if (c.pick != 0) {
                c.both = 1;
                c.use[0] = c.use[1] = 1;
            } else {
                c.use[m] = 1;
            }
        } else {
            // When neither weapon is fireable the right hand is chosen.
            const s32 h = fl ? 1 : 0;
            c.use[h] = 1;
            c.mirror = h;
        }
    } else {
        const s32 h = left ? 1 : 0;
        c.use[h] = 1;
        c.mirror = h;
    }
    return c;
}

// Gate for starting an attack: refuses a dying or dead character, one in a pain reaction unless
// its flag allows interrupting it, and one with no usable weapon in either hand.
static bool attackRefused(ChrRecord *chr) {
    switch (chr->actiontype) {
    case ACT_DIE:
    case ACT_DEAD:
    case ACT_PREARGH: return true;
    case ACT_ARGH:
        if (!(chr->chrflags & CHRFLAG_00000200)) return true;
        break;
    default: break;
    }
    return !chrGetEquippedWeaponPropWithCheck(chr, 0) && !chrGetEquippedWeaponPropWithCheck(chr, 1);
}

static PropRecord *playerProp(void) { return g_CurrentPlayer ? g_CurrentPlayer->prop : nullptr; }

// The squared three-dimensional distance to the player (-1 without one).
static f32 playerDistSq(ChrRecord *chr) {
    // The -1 for a missing prop is below any squared minimum distance, so the callers' distance
    // test refuses the attack without a null check of its own.
    PropRecord *p = playerProp();
    if (!p || !chr->prop) return -1.0f;
    const f32 dx = p->pos.x - chr->prop->pos.x, dy = p->pos.y - chr->prop->pos.y, dz = p->pos.z - chr->prop->pos.z;
    return dx * dx + dy * dy + dz * dz;
}

// Time, position and tile are stored together so that the remembered position always belongs to
// the remembered tile. Without a player the old memory stays.
static void notePlayerSeen(ChrRecord *chr) {
    PropRecord *p = playerProp();
    if (!p) return;
    chr->lastseetarget60 = g_GlobalTimer;
    chr->lastknowntargetpos = p->pos;
    chr->targetTile = p->stan;
}

// Used whenever the current frame or time lies outside the part of an attack that aims, so that
// the offsets of an earlier aim do not carry on.
static void resetAimEnd(ChrRecord *chr) {
    chr->aimendcount = 10;
    chr->aimendlshoulder = chr->aimendrshoulder = chr->aimendback = chr->aimendsideback = 0.0f;
}

// Switching on only raises the request bit, while switching off also calls chrSetFiring with 0 for
// that hand. Clearing the bit by hand elsewhere would leave out that second half.
static void setFireBit(ChrRecord *chr, s32 hand, bool on) {
    const u16 bit = hand == 0 ? CHRHIDDEN_FIRE_WEAPON_RIGHT : CHRHIDDEN_FIRE_WEAPON_LEFT;
    if (on) {
        chr->hidden |= bit;
    } else {
        chr->hidden &= (u16)~bit;
        chrSetFiring(chr, hand, 0);
    }
}

static ModelAnimation *rowAnim(const weapon_firing_animation_table *row) {
    // A row whose animation was never resolved still holds a table offset.
    return row && row->anim && !portPtrLooksBad(row->anim) ? row->anim : nullptr;
}

// Plays the row's animation from frame, ending at end when 0 or more.
static void playRow(ChrRecord *chr, weapon_firing_animation_table *row, s32 mirror, f32 frame, f32 speed, f32 blend,
                    f32 end) {
    // Without a usable animation or model nothing changes: the old animation and its end frame
    // stay, although the caller may already have switched its record to the new row.
    ModelAnimation *a = rowAnim(row);
    if (!a || !chr->model) return;
    modelSetAnimation(chr->model, a, mirror, frame, speed, blend);
    modelSetAnimEndFrame(chr->model, end >= 0.0f ? end : -1.0f);
}

static f32 curFrame(ChrRecord *chr) { return modelGetAnimFrame(chr->model); }
// Compares with the end frame set on the model, which is often earlier than the row's own
// end_frame.
static bool animAtEnd(ChrRecord *chr) { return modelGetAnimFrame(chr->model) >= modelGetAnimEndFrame(chr->model); }
static s32 curMirror(ChrRecord *chr) { return objecthandlerGetModelGunhand(chr->model); }

// The end after a firing roll's row or a roll follow-up starts: the recoil's
// end (else the shooting's) when every hand is rapid, else the recoil's start
// (else the row's end).
static f32 rollRowEnd(const ActAttack &a, const weapon_firing_animation_table *t) {
    // A negative frame in a row means it has no such part, hence the fallbacks. With a recoil from
    // 20 to 32, rapid hands run on to 32 and others stop at 20.
    if (a.unk36) return t->recoil_end_frame >= 0.0f ? t->recoil_end_frame : t->shoot_end_frame;
    return t->recoil_start_frame >= 0.0f ? t->recoil_start_frame : t->end_frame;
}

// Attack rows come from other tables too, so -1 is an ordinary answer meaning the row is not part
// of a roll. Comparing addresses as integers keeps the range test valid for a pointer into another
// array.
static s32 rollRowIndex(const weapon_firing_animation_table *t) {
    const uintptr_t at = (uintptr_t)t, first = (uintptr_t)chrRollTable;
    if (at < first || at >= first + CHR_ROLL_ROWS * sizeof(weapon_firing_animation_table)) return -1;
    return (s32)((at - first) / sizeof(weapon_firing_animation_table));
}

// The attack record's words at the start of an attack or a roll: the hand
// flags, the first hand (a draw) and the bursts wanted (draws).
static void fillAttack(ChrRecord *chr, ActAttack &s, weapon_firing_animation_table *row, const u8 hands[2],
                       s32 attacktype, s32 entity, s32 standing, u8 separate) {
    const HandFlags f = handFlags(chr, hands);
    s.animfloats = row;
    // Turning state, handed to chrlvSetSubroty and replaced by its result on each turning tick.
    // The follow-on rows of an attack or roll start it at 2 instead.
    s.unk30 = 1;
    // Becomes 1 once a rapid hand has fired in the current pass of the row, and blocks another
    // shot until the pass is restarted.
    s.unk31 = 0;
    // The hand whose turn it is to fire. This draw comes before those of burstsWanted, and
    // swapping them would change what a given random sequence produces.
    s.unk32 = (u8)(randomGetNext() & 1);
    // Bursts fired so far, compared with unk34. One more than unk34 means the attack is finishing.
    s.unk33 = 0;
    s.unk35 = separate;
    s.unk36 = f.allRapid;
    s.unk37 = f.someSlow;
    for (s32 h = 0; h < 2; h++) {
        s.unk38[h] = hands[h];
        s.unk3a[h] = f.rapid[h];
        s.unk3c[h] = f.launcher[h];
    }
    // Both clocks below start at 0 along with attack_time, so the give-up test in
    // chrlvTickAttackCommon sees a difference of 0 until a hand has fired.
    s.unk40 = 0;
    s.unk44 = 0;
    s.attack_time = 0;
    s.type_of_motion = 0;
    s.attacktype = (u32)attacktype;
    s.entityid = entity;
    s.unk54 = standing;
    chr->sleep = 0;
    s.unk34 = burstsWanted(hands, f.launcher, (attacktype & ATTACKTYPE_TARGET) != 0);
}

// --- Entering ACT_ATTACK ---------------------------------------------------------------------------

void chrlvAttackActionRelated(ChrRecord *chr) {
    // Sets only the end frame, from the row, the attack type and unk36, so those must be stored
    // first. It runs when an attack starts and again when the AI changes the type of one in
    // progress.
    ActAttack &a = chr->act_attack;
    const weapon_firing_animation_table *t = a.animfloats;
    if (!t || !chr->model) return;
    f32 end;
    if (a.attacktype & ATTACKTYPE_AIMONLY) {
        // Raise the weapon, never reaching the shooting.
        end = t->shoot_start_frame;
        // An aim-only hold stops at whichever comes first. With shooting from 30 and recoil from
        // 24 it ends at 24.
        if (t->recoil_start_frame >= 0.0f && t->recoil_start_frame < end) end = t->recoil_start_frame;
    } else if (a.unk36) {
        // Rapid weapons stop at the start of the part that chrlvTickAttackCommon then repeats for
        // each burst.
        end = t->recoil_start_frame >= 0.0f ? t->recoil_start_frame : t->shoot_start_frame;
    } else {
        // Without a recoil part, a row for slower weapons simply plays through to its end.
        end = t->recoil_start_frame >= 0.0f ? t->recoil_start_frame : t->end_frame;
    }
    modelSetAnimEndFrame(chr->model, end >= 0.0f ? end : -1.0f);
}

// Picks the row by the target's direction, fills the attack record and starts the animation.
// Returns 0, with the character's action unchanged, when the family has no rows for that
// direction.
s32 chrlvInitActAttack(ChrRecord *chr, anim_group_info **family, s32 mirror, const u8 hands[2], s32 attacktype,
                       s32 entity, s32 standing) {
    // 2.
    const f32 a = chrlvDistanceToChrRelated(chr, attacktype, entity);
    // Adding 0.5 rounds to the nearest sector. A quarter turn gives sector 8, or 24 when mirrored,
    // because the row will be played flipped.
    s32 sector = (s32)((mirror ? ATTACK_TWO_PI - a : a) * ATTACK_SECTORS / ATTACK_TWO_PI + 0.5f);
    // Angles just short of a full turn round up to 32, which is the same direction as sector 0.
    if (sector >= ATTACK_SECTORS) sector = 0;
    if (sector < 0) sector = 0;
    // These checks come before actiontype is written, so a refused start leaves the previous
    // action running.
    anim_group_info *g = family ? family[sector] : nullptr;
    if (!g || g->len <= 0 || !g->table) {
        portConLogf("qv: chr %d: no firing rows for sector %d - attack not started\n", chr->chrnum, sector);
        return 0;
    }
    // 1.
    chr->actiontype = ACT_ATTACK;
    // 3.
    s32 n = (s32)(randomGetNext() % (u32)g->len);
    // A character with this flag passes over the plain hip-fire row for the next one, wrapping at
    // the end. In a group with a single row it keeps that row.
    if ((chr->chrflags & CHRSTART_FORCENOBLOOD) &&
        (u32)(uintptr_t)g->table[n].anim == animation_table_ptrs1[ANIM_fire_hip])
        n = (n + 1) % g->len;
    weapon_firing_animation_table *row = &g->table[n];
    // 4.-6.
    fillAttack(chr, chr->act_attack, row, hands, attacktype, entity, standing, 0);
    // 7.
    playRow(chr, row, mirror, row->start_frame, attackSpeed(chr), ATTACK_BLEND, -1.0f);
    // Has to follow playRow, which was given -1 and would otherwise wipe out the end frame set
    // here.
    chrlvAttackActionRelated(chr);
    return 1;
}

// Turns the hand choice into one of six pose families, three standing and three crouched, and
// hands over to chrlvInitActAttack, whose result it returns.
static s32 startAttack(ChrRecord *chr, s32 attacktype, s32 entity, bool standing) {
    const HandChoice c = chooseHands(chr);
    anim_group_info **family;
    if (c.both) {
        family = standing ? ptr_doubles_firing_animation_groups : ptr_crouched_doubles_firing_animation_groups;
    } else {
        const s32 hand = c.use[1] ? 1 : 0;
        // A weapon beside another in the other hand fires with the pistol poses.
        const bool pistol = c.pick >= 0 || (chrGetEquippedWeaponProp(chr, 0) && chrGetEquippedWeaponProp(chr, 1)) ||
                            weaponIsOneHanded(chrGetEquippedWeaponProp(chr, hand));
        if (pistol) family = standing ? ptr_pistol_firing_animation_groups : ptr_crouched_pistol_firing_animation_groups;
        else family = standing ? ptr_rifle_firing_animation_groups : ptr_crouched_rifle_firing_animation_groups;
    }
    // The stance is stored with the attack so that chrlvTickAttack can start again in the same one
    // after lowering.
    return chrlvInitActAttack(chr, family, c.mirror, c.use, attacktype, entity, standing ? 1 : 0);
}

// This and the kneeling version skip the attackRefused test and drop the result, so the caller
// answers for the character being alive and armed.
void chrlvStartAttackStanding(ChrRecord *chr, s32 attacktype, s32 entity) { startAttack(chr, attacktype, entity, true); }
void chrlvStartAttackKneeling(ChrRecord *chr, s32 attacktype, s32 entity) {
    startAttack(chr, attacktype, entity, false);
}

// --- AI entry points ---------------------------------------------------------------------------------

s32 actor_aim_at_actor(ChrRecord *chr, s32 attacktype, s32 entity) {
    if (!chr || attackRefused(chr)) return 0;
    return startAttack(chr, attacktype, entity, true);
}

s32 actor_kneel_aim_at_actor(ChrRecord *chr, s32 attacktype, s32 entity) {
    if (!chr || attackRefused(chr)) return 0;
    return startAttack(chr, attacktype, entity, false);
}

// Holds -1 until the environment is read, then 0 or 1, so getenv runs once until
// chrAttackResetSwitches puts it back.
static s32 s_NoFrameNudge = -1;

void chrAttackResetSwitches(void) { s_NoFrameNudge = -1; }

// Retargets an attack in progress without choosing a new row, for example turning a raised aim
// into firing. Only an aim-only or non-turning attack can be changed; otherwise it returns 0 and
// touches nothing.
s32 actor_fire_or_aim_at_target_update(ChrRecord *chr, s32 attacktype, s32 entity) {
    if (!chr || chr->actiontype != ACT_ATTACK) return 0;
    ActAttack &a = chr->act_attack;
    if (!(a.attacktype & (ATTACKTYPE_AIMONLY | ATTACKTYPE_DONTTURN))) return 0;
    if (s_NoFrameNudge < 0) s_NoFrameNudge = getenv("QV_NOFRAMENUDGE") != nullptr;
    // Two equal interpolation frames would hold a pose the new end frame
    // never moves off.
    if (!s_NoFrameNudge && chr->model && chr->model->frameb == chr->model->framea) chr->model->frameb += 1;
    // Replaces the whole set of bits, including the ATTACKTYPE_DONTTURN that a finished raise
    // added, so the body turns again unless the caller passes that bit.
    a.attacktype = (u32)attacktype;
    a.entityid = entity;
    // Reads the new attack type, so it has to come after the assignment. Going from aiming to
    // firing moves the end frame past the point where the hold stopped.
    chrlvAttackActionRelated(chr);
    return 1;
}

static s32 startWalkingFire(ChrRecord *chr, s32 run) {
    if (!chr || attackRefused(chr)) return 0;
    // lastwalk60 is refreshed on every tick of a walking attack, so this rest counts from the end
    // of the last one.
    if (g_GlobalTimer - chr->lastwalk60 <= CHR_ATTACKWALK_REST_UNITS) return 0;
    const f32 d2 = playerDistSq(chr);
    if (d2 < CHR_ATTACKWALK_MIN_DIST * CHR_ATTACKWALK_MIN_DIST) return 0;
    chrlvInitActAttackWalk(chr, run);
    return 1;
}

s32 actor_walks_and_fires(ChrRecord *chr) { return startWalkingFire(chr, 0); }
s32 actor_runs_and_fires(ChrRecord *chr) { return startWalkingFire(chr, 1); }

s32 actor_rolls_fires_crouched(ChrRecord *chr) {
    if (!chr || attackRefused(chr)) return 0;
    const f32 d2 = playerDistSq(chr);
    if (d2 < CHR_ROLL_MIN_DIST * CHR_ROLL_MIN_DIST) return 0;
    // The random bit decides which side is tried first. If that side lacks room the other is
    // tried, and with neither free there is no roll.
    const s32 h = (s32)(randomGetNext() & 1);
    s32 side;
    if (chrlvTestSideClearanceToPlayer(chr, 1 - h, CHR_ROLL_SIDE_ROOM)) side = 1 - h;
    else if (chrlvTestSideClearanceToPlayer(chr, h, CHR_ROLL_SIDE_ROOM)) side = h;
    else return 0;
    chrlvInitActAttackRoll(chr, side);
    return 1;
}

// --- ACT_ATTACK update ---------------------------------------------------------------------------------

void chrlvSkipToFiringEnd(ChrRecord *chr) {
    weapon_firing_animation_table *t = chr->act_attack.animfloats;
    if (!t) return;
    // Plays only the tail of the row, after the last frame that shoots or recoils. A recoil end of
    // 0 or less counts as none.
    const f32 from = t->recoil_end_frame > 0.0f ? t->recoil_end_frame : t->shoot_end_frame;
    playRow(chr, t, curMirror(chr), from, attackSpeed(chr), ATTACK_BLEND_REPLAY, t->end_frame);
}

// Rolls in rows 2 and 3 continue into row 1. Returning 1 means animfloats has changed, so a caller
// holding the old row must reload it. Row 1 does not match the test itself, so the chain happens
// at most once.
s32 chrlvChainRollAnimation(ChrRecord *chr) {
    ActAttack &a = chr->act_attack;
    const s32 i = rollRowIndex(a.animfloats);
    if (i != 2 && i != 3) return 0;
    weapon_firing_animation_table *t = &chrRollTable[1];
    a.animfloats = t;
    a.unk30 = 2;
    chr->sleep = 0;
    playRow(chr, t, curMirror(chr), t->start_frame, chrlvGetGuardK42SpeedRating(chr, 0.7f, 1.12f), 22.0f,
            t->end_frame);
    return 1;
}

// Restarts at the recoil's end: to the row's end when some hand is not rapid,
// else to the shooting's end.
static void replayAfterRecoil(ChrRecord *chr) {
    ActAttack &a = chr->act_attack;
    weapon_firing_animation_table *t = a.animfloats;
    if (a.unk36 || !(t->recoil_end_frame > 0.0f)) return;
    const f32 f = curFrame(chr);
    // Lets the restart happen once. With an end frame of 20 and a recoil end of 32, frame 21 jumps
    // to 32; from then on the frame is either below the new end or past 32.
    if (f > t->recoil_end_frame || f < modelGetAnimEndFrame(chr->model)) return;
    playRow(chr, t, curMirror(chr), t->recoil_end_frame, attackSpeed(chr), ATTACK_BLEND,
            a.unk37 ? t->end_frame : t->shoot_end_frame);
}

static void attackEnds(ChrRecord *chr) {
    if (chr->act_attack.attacktype & ATTACKTYPE_JARN) notePlayerSeen(chr);
    chrlvMergeToStandCheckWall(chr, 16);
}

// type_of_motion steers an aim-only attack: 0 raises or holds, 1 starts lowering and 2 waits for
// the lowering to finish, after which a new attack starts at the same target. Firing attacks stay
// at 0 and go on to the shared tick.
void chrlvTickAttack(ChrRecord *chr) {
    ActAttack &a = chr->act_attack;
    weapon_firing_animation_table *t = a.animfloats;
    if (!t || !chr->model) {
        chrlvMergeToStandCheckWall(chr, 16);
        return;
    }
    // 1. Lowering after an aim-only hold.
    if (a.type_of_motion == 1) {
        const f32 from = t->recoil_end_frame >= 0.0f ? t->recoil_end_frame : t->shoot_end_frame;
        playRow(chr, t, curMirror(chr), from, attackSpeed(chr), ATTACK_BLEND, t->end_frame);
        a.type_of_motion = 2;
        resetAimEnd(chr);
        return;
    }
    // 2. Lowered: aim again.
    if (a.type_of_motion == 2) {
        if (animAtEnd(chr)) {
            // Type and target are copied out first because startAttack rewrites this same record.
            // ATTACKTYPE_DONTTURN is dropped so that the new attack can turn the body and raise
            // the weapon afresh.
            const s32 type = (s32)(a.attacktype & ~(u32)ATTACKTYPE_DONTTURN), id = a.entityid;
            // A weapon lost meanwhile leaves nothing to aim again with.
            if (attackRefused(chr) || !startAttack(chr, type, id, a.unk54 != 0)) chrlvMergeToStandCheckWall(chr, 16);
        }
        return;
    }
    // 3. Aim only: raise, then hold while the target stays within the limits.
    if (a.attacktype & ATTACKTYPE_AIMONLY) {
        // Together with ATTACKTYPE_AIMONLY this bit means the weapon is up and held. Once the aim
        // update reports 0, the next tick begins to lower it.
        if (a.attacktype & ATTACKTYPE_DONTTURN) {
            if (!chrlvUpdateAimendsideback(chr, t, a.unk38[1], a.unk38[0], 0.2f)) a.type_of_motion = 1;
            return;
        }
        if (animAtEnd(chr)) {
            // Marks the raise as complete. Until then the shared tick below keeps turning the body
            // toward the target.
            a.attacktype |= ATTACKTYPE_DONTTURN;
            a.unk30 = 2;
            return;
        }
    }
    // 4.
    replayAfterRecoil(chr);
    // 5.
    chrlvTickAttackCommon(chr);
}

// The speed of a replay of e - s frames: about 24 ticks for short parts,
// 32 for long ones; doubled with two rapid weapons.
static f32 replaySpeed(const ActAttack &a, f32 s, f32 e) {
    const f32 n = e - s;
    // The pieces meet at both limits, since 12 / 24 and 16 / 32 are both 0.5. A part of 6 frames
    // plays at 0.25 and one of 24 at 0.75.
    f32 v = n < 12.0f ? n / 24.0f : n > 16.0f ? n / 32.0f : 0.5f;
    // Two rapid weapons take turns, one shot per pass, so doubling the speed keeps each hand near
    // its usual rate.
    if (a.unk3a[0] && a.unk3a[1]) v *= 2.0f;
    return v;
}

// Runs bursts, turning, aiming and the fire bits for both standing attacks and rolls. A roll fills
// its record through act_attackroll but is read here through act_attack, so the two members must
// share storage.
void chrlvTickAttackCommon(ChrRecord *chr) {
    ActAttack &a = chr->act_attack;
    weapon_firing_animation_table *t = a.animfloats;
    if (!t || !chr->model) return;
    // Read once: the window tests further down still use this frame even if a restart in between
    // has moved the model.
    const f32 f = curFrame(chr);
    const s32 now = g_GlobalTimer;
    // 1. Give up a burst that does not reach the target.
    if (a.unk44 - a.attack_time > CHR_ATTACK_GIVEUP_UNITS && !chr->model->anim2 && f > t->shoot_start_frame + 10.0f &&
        f < t->shoot_end_frame && (t->recoil_end_frame < 0.0f || f < t->recoil_end_frame)) {
        if (a.unk36) {
            chrlvSkipToFiringEnd(chr);
        } else if (!chrlvChainRollAnimation(chr)) {
            playRow(chr, t, curMirror(chr), t->shoot_end_frame, attackSpeed(chr), ATTACK_BLEND_REPLAY, t->end_frame);
        }
        // Counts past the wanted number, 4 when 3 were wanted, so the next arrival at the end
        // frame finishes the attack instead of repeating a burst.
        a.unk33 = (u8)(a.unk34 + 1);
        t = a.animfloats;
    }
    // 2. At the end frame: another burst, or the end.
    else if (f >= modelGetAnimEndFrame(chr->model)) {
        // Only attacks without a slow hand repeat. With 2 bursts wanted, the first shot makes
        // unk33 1 and the pass restarts; the second makes it 2, which plays the tail and sets 3;
        // the end of the tail then ends the attack.
        if (!a.unk37 && a.unk34 >= a.unk33) {
            if (a.unk34 == a.unk33) {
                a.unk33++;
                chrlvSkipToFiringEnd(chr);
            } else if (a.unk31) {
                // Rapid hands repeat the recoil part, while a laser, which clears unk36, repeats
                // the shooting part up to the recoil.
                f32 s, e;
                if (a.unk36) {
                    s = t->recoil_start_frame > 0.0f ? t->recoil_start_frame : t->shoot_start_frame;
                    e = t->recoil_end_frame > 0.0f ? t->recoil_end_frame : t->shoot_end_frame;
                } else {
                    s = t->shoot_start_frame;
                    e = t->recoil_start_frame > 0.0f ? t->recoil_start_frame : t->shoot_end_frame;
                }
                // Permits the next shot. Without this the row would repeat but no hand would fire
                // again.
                a.unk31 = 0;
                playRow(chr, t, curMirror(chr), s, replaySpeed(a, s, e), ATTACK_BLEND_REPLAY, e);
            }
        } else if (chrlvChainRollAnimation(chr)) {
            // The chained row is now the current one, and the turning and aiming below must use
            // its frames.
            t = a.animfloats;
        } else {
            attackEnds(chr);
            // The character is already merging to a stand, so the turning and fire bits below must
            // not run for this attack any more.
            return;
        }
    }
    // 3. Turning.
    if (!(a.attacktype & ATTACKTYPE_DONTTURN)) {
        f32 limit = t->unk04;
        // An aim-only attack stops before the row's turning limit may be reached, so the limit is
        // brought back to the frame where it will stop.
        if ((a.attacktype & ATTACKTYPE_AIMONLY) && limit > modelGetAnimEndFrame(chr->model))
            limit = modelGetAnimEndFrame(chr->model);
        // The row's built-in twist changes side when the animation is played mirrored.
        const f32 off = curMirror(chr) ? ATTACK_TWO_PI - t->angle_offset : t->angle_offset;
        a.unk30 = (u8)chrlvSetSubroty(chr, a.unk30, limit, chrlvGetGuardK42SpeedRating(chr, 1.0f, 1.6f), off);
    }
    // 4. Aim within the row's window.
    if (t->aim_start_frame < f && f < t->aim_end_frame) chrlvUpdateAimendsideback(chr, t, a.unk38[1], a.unk38[0], 1.0f);
    else resetAimEnd(chr);
    // 5. The hands, right then left.
    for (s32 h = 0; h < 2; h++) {
        if (!a.unk38[h]) {
            setFireBit(chr, h, false);
            continue;
        }
        // A rapid hand gets its bit for one tick per pass: on the next tick unk31 is 1 and the
        // other branch clears it.
        if (a.unk3a[h]) {
            const bool window = t->recoil_start_frame >= 0.0f
                                    ? f >= t->recoil_start_frame && f <= t->recoil_end_frame
                                    : f >= t->shoot_start_frame;
            // A hand fires on its turn, or out of turn when the other one is not rapid. That
            // second case lets a single rapid weapon fire every pass although the turn flips after
            // each shot.
            if (!a.unk31 && (a.unk32 == h || !a.unk3a[a.unk32 & 1]) && window) {
                a.unk33++;
                a.unk32 ^= 1;
                a.unk31 = 1;
                a.unk44 = now;
                setFireBit(chr, h, true);
                if (h == 1) return;
            } else {
                setFireBit(chr, h, false);
            }
            continue;
        }
        // A slower hand keeps its bit for the whole shooting part, renewed each tick, and the end
        // frame itself is already outside.
        if (t->shoot_start_frame <= f && f < t->shoot_end_frame) {
            setFireBit(chr, h, true);
            a.unk44 = now;
            // For a shooting part of 10 frames after a roll the limit is 60 - 20 = 40, so it plays
            // at 0.1 until unk40 has gathered 40 clock units, then at 0.5. Parts of 30 frames or
            // more are not slowed.
            const f32 window = t->shoot_end_frame - t->shoot_start_frame;
            if (chr->actiontype == ACT_ATTACKROLL && window < 30.0f && (f32)a.unk40 < 60.0f - 2.0f * window) {
                // A short shooting part after a roll is drawn out a little.
                modelSetAnimSpeed(chr->model, 0.1f, 0.0f);
                a.unk40 += g_ClockTimer;
            } else {
                modelSetAnimSpeed(chr->model, 0.5f, 0.0f);
            }
        } else {
            setFireBit(chr, h, false);
            // Only a slower hand resets the speed here. Repeated bursts need every hand in use to
            // be rapid, so the speed from replaySpeed is not overwritten.
            modelSetAnimSpeed(chr->model, attackSpeed(chr), 0.0f);
        }
    }
}

// --- ACT_ATTACKROLL -------------------------------------------------------------------------------

s32 chrlvRollFollowupBlend(s32 row) {
    // The cases are positions in chrRollTable, so reordering that table means changing these
    // numbers as well.
    switch (row) {
    case 8:
    case 9:
    case 12:
    case 16: return 24;
    case 10:
    case 14:
    case 18: return 32;
    case 13:
    case 17: return 34;
    case 11:
    case 15:
    case 19: return 44;
    // The same length as ATTACK_BLEND, the blend of an ordinary start.
    default: return 16;
    }
}

void chrlvInitActAttackRoll(ChrRecord *chr, s32 side) {
    // 1.
    const HandChoice c = chooseHands(chr);
    PropRecord *right = chrGetEquippedWeaponProp(chr, 0), *left = chrGetEquippedWeaponProp(chr, 1);
    // With two weapons or a one-handed one, the roll and the firing pose are separate rows, joined
    // by chrlvTickAttackRoll. Otherwise a single row covers both.
    const bool separate = (right && left) || weaponIsOneHanded(c.use[1] ? left : right);
    // 2.
    const s32 mirror = c.mirror;
    const bool draw = (randomGetNext() & 1) != 0;
    // Mirroring flips the direction of a roll, so the row depends on whether side and mirror
    // agree: rows 1 and 3 when they do, 0 and 2 when they differ. The draw picks one of the pair.
    s32 row = ((side != 0) == (mirror != 0)) ? (draw ? 3 : 1) : (draw ? 2 : 0);
    if (separate) row += CHR_ROLL_FIRST_CUT;
    weapon_firing_animation_table *t = &chrRollTable[row];
    // 3.
    chr->actiontype = ACT_ATTACKROLL;
    // The roll attacks the player, standing.
    ActAttack &s = chr->act_attackroll;
    // Must come before playRow, because rollRowEnd reads the unk36 stored here.
    fillAttack(chr, s, t, c.use, ATTACKTYPE_JARN, 0, 1, separate ? 1 : 0);
    // 4.
    playRow(chr, t, mirror, t->start_frame, attackSpeed(chr), ATTACK_BLEND, separate ? -1.0f : rollRowEnd(s, t));
}

void chrlvTickAttackRoll(ChrRecord *chr) {
    ActAttack &a = chr->act_attackroll;
    weapon_firing_animation_table *t = a.animfloats;
    if (!t || !chr->model) {
        chrlvMergeToStandCheckWall(chr, 16);
        return;
    }
    // Taken before any change of row, so a roll that switches to its firing pose in this tick does
    // not also run the recoil restart.
    const s32 i = rollRowIndex(t);
    if (a.unk35 && i >= CHR_ROLL_FIRST_CUT && i < CHR_ROLL_FIRST_FOLLOWUP) {
        // 1. The roll is over: the firing pose follows.
        if (t->end_frame >= 0.0f && curFrame(chr) >= t->end_frame) {
            // The groups lie four rows apart: one hand uses the first follow-up group, and two
            // hands use either of the next two with equal chance.
            s32 next = i + 4;
            if (a.unk38[0] && a.unk38[1]) next = (randomGetNext() & 1) ? i + 12 : i + 8;
            weapon_firing_animation_table *n = &chrRollTable[next];
            const s32 blend = chrlvRollFollowupBlend(next);
            // Read before the new row starts so that the firing pose keeps the side the roll was
            // played on.
            const s32 mirror = curMirror(chr);
            // The row alone marks the change of phase: from the next tick its index lies in the
            // follow-up range. The burst count and the hand turn carry over from the roll.
            a.animfloats = n;
            a.unk30 = 2;
            chr->sleep = 0;
            playRow(chr, n, mirror, n->start_frame, attackSpeed(chr), (f32)blend, rollRowEnd(a, n));
            if (n->angle_offset != 0.0f) {
                // The body turns into the pose's fixed twist over the blend.
                if (ModelRwData_HeaderRecord *r = modelGetRootRwData(chr->model)) {
                    // Length and step go together: an offset of 0.32 over a blend of 32 gives
                    // steps of 0.01, negative unless mirrored, which add up to the full twist.
                    r->unk5c = (f32)blend;
                    r->unk58 = (mirror ? n->angle_offset : -n->angle_offset) / (f32)blend;
                }
            }
        }
    } else if (a.unk35 && i >= CHR_ROLL_FIRST_FOLLOWUP) {
        // 2.
        replayAfterRecoil(chr);
    }
    // 3.
    chrlvTickAttackCommon(chr);
}

// Returns 1 when a hit reaction has to wait. During a roll, frame receives the animation frame to
// wait for; for ACT_PREARGH it stays at -1, so callers must handle a wait without a frame.
s32 chrlvDeferHitReaction(ChrRecord *chr, f32 *frame) {
    if (frame) *frame = -1.0f;
    if (chr->actiontype != ACT_ATTACKROLL) return chr->actiontype == ACT_PREARGH;
    const ActAttack &a = chr->act_attackroll;
    const weapon_firing_animation_table *t = a.animfloats;
    if (!t || !chr->model) return 0;
    f32 at;
    if (a.unk35) {
        const s32 i = rollRowIndex(t);
        if (i < CHR_ROLL_FIRST_CUT || i >= CHR_ROLL_FIRST_FOLLOWUP) return 0;
        // With a turning limit of 40 and a row end of 50 the reaction waits for frame 32. If the
        // row ends at 36, before the limit, it waits for 36.
        at = t->unk04 > t->end_frame ? t->end_frame : t->unk04 - 8.0f;
    } else {
        at = t->unk04 - 8.0f;
    }
    // Once that frame has been reached there is nothing left to wait for, and the reaction can
    // start at once.
    if (!(at > curFrame(chr))) return 0;
    if (frame) *frame = at;
    return 1;
}

// --- ACT_ATTACKWALK -----------------------------------------------------------------------------

void chrlvInitActAttackWalk(ChrRecord *chr, s32 run) {
    // Chooses hands much like chooseHands, but draws among three outcomes for two fireable
    // weapons: one hand alone or either of two double poses.
    PropRecord *right = chrGetEquippedWeaponProp(chr, 0), *left = chrGetEquippedWeaponProp(chr, 1);
    u8 use[2] = {0, 0};
    s32 base, mirror = 0;
    // 1.
    if (right && left && itemFireable(heldItem(right)) && itemFireable(heldItem(left))) {
        const s32 m = (s32)(randomGetNext() & 1);
        const s32 n = (s32)(randomGetNext() % 3);
        mirror = m;
        if (n == 0) {
            use[m] = 1;
            base = 2;
        } else {
            use[0] = use[1] = 1;
            base = n == 1 ? 4 : 6;
        }
    } else if (right && left) {
        const s32 h = itemFireable(heldItem(left)) ? 1 : 0;
        use[h] = 1;
        mirror = h;
        base = 2;
    } else {
        const s32 h = left ? 1 : 0;
        use[h] = 1;
        mirror = h;
        base = weaponIsOneHanded(h ? left : right) ? 2 : 0;
    }
    // Rows come in pairs, walking then running. Two weapons with a remainder of 2, while running,
    // give 6 + 1 = row 7.
    weapon_firing_animation_table *t = &chrWalkFireTable[base + (run ? 1 : 0)];
    // 2.
    ActAttackWalk &w = chr->act_attackwalk;
    chr->actiontype = ACT_ATTACKWALK;
    w.clock_timer30 = 0;
    w.unk038 = 0;
    w.timer40 = 0;
    // A reaction speed that rounds to nothing leaves the shortest walk
    // rather than dividing by zero; the draw is made all the same.
    const u32 draw = randomGetNext();
    // At a reaction speed of 0.5 the spread is 200, so the walk lasts 120 to 319 clock units. With
    // a spread of 0 it is 120.
    const s32 spread = (s32)(400.0f * g_AiReactionSpeed);
    w.clock_timer34 = 120 + (spread > 0 ? (s32)(draw % (u32)spread) : 0);
    w.speed = 0.0f;
    w.unk044 = (s32)(randomGetNext() & 1);
    w.animfloats = t;
    const HandFlags f = handFlags(chr, use);
    for (s32 h = 0; h < 2; h++) {
        w.unk48[h] = use[h];
        w.unk4a[h] = f.rapid[h];
        w.unk4C[h] = f.launcher[h];
    }
    chr->sleep = 0;
    // 3.
    playRow(chr, t, mirror, 0.0f, 0.5f, ATTACK_BLEND, -1.0f);
}

void chrlvTickAttackWalk(ChrRecord *chr) {
    ActAttackWalk &w = chr->act_attackwalk;
    const s32 now = g_GlobalTimer;
    // 1.
    w.clock_timer30 += g_ClockTimer;
    // Keeps startWalkingFire's rest period from starting until this walk is over.
    chr->lastwalk60 = now;
    // 2. The end.
    PropRecord *p = playerProp();
    // A square test on the ground plane: both axes must be close, and height is ignored.
    const bool near = p && chr->prop && fabsf(p->pos.x - chr->prop->pos.x) < CHR_ATTACKWALK_END_DIST &&
                      fabsf(p->pos.z - chr->prop->pos.z) < CHR_ATTACKWALK_END_DIST;
    // Besides a blocked, stalled, expired or completed walk, this catches a missing player or
    // model, so the steps after it can use both without checks.
    if (chr->invalidmove == 1 || now - chr->lastmoveok60 > CHR_ATTACKWALK_STALE_UNITS ||
        w.clock_timer30 > w.clock_timer34 || near || !p || !chr->model) {
        if (chr->model && chr->model->anim) {
            // Step out on a foot: back to the start, or to the middle.
            const f32 half = (f32)chr->model->anim->unk04 * 0.5f;
            // The blend heads for one of two foot positions. In an animation of 30 frames, frame
            // 20 goes on to 0 and frame 10 goes on to 15.
            modelSetAnimSpeedForFrame(chr->model, curFrame(chr) > half ? 0.0f : half, 16.0f);
        }
        notePlayerSeen(chr);
        chrlvMergeToStandCheckWall(chr, 16);
        return;
    }
    // 3.
    if (chrlvApplySpeed(chr, &p->pos, SPEED_WALK, &w.speed)) w.unk038 = 1;
    // 4.
    if (w.clock_timer30 > CHR_ATTACKWALK_AIM_UNITS) chrlvUpdateAimendsideback(chr, w.animfloats, w.unk48[1], w.unk48[0], 1.0f);
    else resetAimEnd(chr);
    // 5. Fire, paced for rapid weapons.
    const bool firing = w.clock_timer30 > CHR_ATTACKWALK_FIRE_UNITS && w.unk038;
    for (s32 h = 0; h < 2; h++) {
        if (!firing || !w.unk48[h]) {
            setFireBit(chr, h, false);
            continue;
        }
        // A slower weapon keeps its bit for as long as firing is allowed, with no pacing from
        // here.
        if (!w.unk4a[h]) {
            setFireBit(chr, h, true);
            continue;
        }
        const s32 next = w.unk044 & 1;
        // A shot needs both the pause to be over and the hand's turn. An unused hand is never
        // marked rapid, so a single weapon does not wait for it.
        if (w.timer40 < w.clock_timer30 && (next == h || !w.unk4a[next])) {
            setFireBit(chr, h, true);
            w.unk044 ^= 1;
            const bool twoRapid = w.unk48[1 - h] && w.unk4a[1 - h];
            // Two rapid weapons at 20 units apart take turns, so each fires every 40, the same as
            // one alone. Launchers follow the same pattern with 90 and 180.
            const s32 pace = twoRapid ? (w.unk4C[h] ? 90 : 20) : (w.unk4C[h] ? 180 : 40);
            w.timer40 = w.clock_timer30 + pace;
        } else {
            // Clears the bit on the tick after a shot, so each paced shot is a single request.
            setFireBit(chr, h, false);
        }
    }
}
