// Firing: the attack states set a hand's fire bit; the visual update hands
// the bits here once per frame. A shot at the player is not traced against
// the player's body: an aimed shot adds a hit chance to the character's
// running sum and each time the sum reaches 1 the player takes one hit, so
// the same sequence of shots always hits at the same shot.
#include "game/chr/chrfire.h"

#include <math.h>
#include <stdlib.h>

#include "game/chr/chraction.h"
#include "game/chr/chraim.h"
#include "game/chr/chrdamage.h"
#include "game/chr/chrshothit.h"
#include "game/chr/chrlvquery.h"
#include "game/chr/chrsight.h"
#include "game/chr/chrtick.h"
#include "game/core/frametiming.h"
#include "game/input/ramrom.h"
#include "game/level/glass.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/player/cheat.h"
#include "game/player/gunmodel.h"
#include "game/player/impact.h"
#include "game/player/items.h"
#include "game/player/jarndamage.h"
#include "game/player/player.h"
#include "game/prop/mechanism_util.h"
#include "game/prop/objdamage.h"
#include "game/prop/projectile.h"
#include "game/prop/prop.h"
#include "game/prop/propcoll.h"
#include "game/prop/weaponobj.h"
#include "port_console.h"
#include "snd.h"

#define FIRE_TWO_PI 6.2831855f
// The rate byte's bit of a weapon that fires on every call.
#define FIRE_RATE_RAPID 0x80
// The launchers' rounds: prop models and items.
#define FIRE_PROP_CHRROCKET 202
#define FIRE_PROP_CHRGRENADEROUND 203
#define FIRE_ROCKET_SPEED 1.111111f
#define FIRE_GRENADE_SPEED 33.333332f
#define FIRE_ROCKET_FLIGHT_SFX 1
#define FIRE_GRENADE_FUSE 180
// Where a weapon that is not drawn fires from: above and beside the body.
#define FIRE_FALLBACK_RAISE 30.0f
#define FIRE_FALLBACK_SIDE 10.0f
// A shot checks the player only when the player lies nearer than its end,
// measured from a point this far out of the muzzle.
#define FIRE_PLAYER_LEAD 15.0f
// The bullet spark where a shot meets a wall.
#define FIRE_SPARK_KIND 1
#define FIRE_SPARK_SIZE 26.0f

// The weapon item a prop holds, or -1.
static s32 fireItemOf(PropRecord *prop) {
    return prop && prop->weapon ? ((WeaponObjRecord *)prop->weapon)->weaponnum : -1;
}

// The rate byte (its low byte, so a doubled rapid rate stays rapid).
static u8 fireRateByte(s32 item) {
    return (u8)jarnwalkItemGetAutomaticFiringRate(item);
}

s32 chrWeaponIsRapid(s32 item) {
    return (fireRateByte(item) & FIRE_RATE_RAPID) != 0;
}

static bool fireDemoRunning(void) {
    return get_is_ramrom_flag() || get_recording_ramrom_flag();
}

static bool fireIsShotgun(s32 item) {
    return item == ITEM_SHOTGUN || item == ITEM_AUTOSHOT;
}

// Tracer beams show for the guns, not for the shotguns and launchers.
#define FIRE_BEAM_FIRST_A 4
#define FIRE_BEAM_LAST_A 14
#define FIRE_BEAM_FIRST_B 18
#define FIRE_BEAM_LAST_B 22

static bool fireHasBeam(s32 item) {
    return (item >= FIRE_BEAM_FIRST_A && item <= FIRE_BEAM_LAST_A) ||
           (item >= FIRE_BEAM_FIRST_B && item <= FIRE_BEAM_LAST_B);
}

static bool fireAttacking(ChrRecord *chr) {
    return chr->actiontype == ACT_ATTACK || chr->actiontype == ACT_ATTACKROLL;
}

static PropRecord *firePlayer(void) {
    return g_CurrentPlayer ? getCurrentPlayerProp() : nullptr;
}

static f32 fireDist2(const coord3d &a, const coord3d &b) {
    const f32 x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// --- Muzzle flash and position ------------------------------------------------------------------

void chrSetFiring(ChrRecord *chr, s32 hand, s32 firing) {
    if (!chr || hand < 0 || hand > 1 || !chr->weapons_held[hand]) return;
    weaponSetGunfireVisible(chr->weapons_held[hand], firing);
}

s32 chrIsFiringVisible(ChrRecord *chr, s32 hand) {
    if (!chr || hand < 0 || hand > 1 || !chr->weapons_held[hand]) return 0;
    return weaponIsGunfireVisible(chr->weapons_held[hand]) != 0;
}

s32 chrGetHeldWeaponFirePos(ChrRecord *chr, s32 hand, coord3d *out) {
    if (!chr || hand < 0 || hand > 1 || !out) return 0;
    PropRecord *w = chr->weapons_held[hand];
    if (!w || !(w->flags & PROPFLAG_ONSCREEN) || !w->weapon || !g_CurrentPlayer) return 0;
    Model *model = w->weapon->model;
    Mtxf *v2w = currentPlayerGetViewToWorldMtxf();
    if (!model || !v2w) return 0;
    coord3d view;
    ModelNode *node = mechSwitch(model, 0);
    Mtxf *m = node && node->Data && MODELNODE_KIND(node) == MODELNODE_OPCODE_GUNFIRE
                  ? mechNodeMatrix(model, node)
                  : nullptr;
    if (m) {
        matrix_4x4_transform_vector(m, &node->Data->Gunfire.Offset, &view);
    } else {
        m = mechNodeMatrix(model, mechSwitch(model, 1));
        if (!m) return 0;
        view = {{m->m[3][0], m->m[3][1], m->m[3][2]}};
    }
    matrix_4x4_transform_vector(v2w, &view, out);
    return 1;
}

// --- Line of fire ---------------------------------------------------------------------------------

// A floor line at the heights of its two ends, with the character out of
// collision; the tile reached into *tile.
static s32 fireLine(ChrRecord *chr, StandTile **tile, const coord3d &a, const coord3d &b, u32 types) {
    if (!*tile) return 0;
    chrSetMoving(chr, 0);
    const s32 clear = stanTestLineUnobstructed(tile, a.x, a.z, b.x, b.z, types, a.y, a.y, b.y, b.y);
    chrSetMoving(chr, 1);
    return clear;
}

s32 chrlvCanHitTarget(ChrRecord *chr, const coord3d *muzzle, StandTile *tile) {
    if (!chr || !muzzle) return 0;
    if (chr->actiontype == ACT_ATTACK) {
        const u32 kind = chr->act_attack.attacktype;
        if (kind & ATTACKTYPE_FORWARD) return 1;
        if (!(kind & ATTACKTYPE_JARN)) {
            if (!(kind & (ATTACKTYPE_CHR | ATTACKTYPE_PAD))) return 0;
            StandTile *want = nullptr;
            coord3d *at = chrlvGetChrOrPresetLocation(chr, (s32)kind, chr->act_attack.entityid, &want);
            if (!at) return 0;
            StandTile *cursor = tile;
            const u32 types = (kind & ATTACKTYPE_CHR) ? CHR_FIRE_CHR_TYPES : CHR_FIRE_PAD_TYPES;
            return fireLine(chr, &cursor, *muzzle, *at, types) && cursor == want;
        }
    }
    PropRecord *jp = firePlayer();
    if (!jp) return 0;
    jarnviewUpdateGuardTankFlagsRelated(jp, 0);
    StandTile *cursor = tile;
    const s32 seen = jarnviewGetVisibleToGuardsFlag() &&
                     fireLine(chr, &cursor, *muzzle, jp->pos, CHR_FIRE_PLAYER_TYPES) && cursor == jp->stan;
    jarnviewUpdateGuardTankFlagsRelated(jp, 1);
    if (seen) chr->seen_jarn_time = g_GlobalTimer;
    return seen;
}

// --- Hit chance against the player ---------------------------------------------------------------

void chrlvUpdateShotjarnsum(ChrRecord *chr, s32 *aimed, s32 *hit, s32 item) {
    *aimed = *hit = 0;
    PropRecord *jp = firePlayer();
    if (!chr || !chr->prop || !jp) return;
    // 1.
    const f32 s2 = fireDist2(chr->prop->pos, jp->pos);
    const f32 a = chrlvGetAimLimitAngle(s2);
    // 2.
    const f32 yaw = chrlvGetSubrotySideback(chr);
    f32 g = atan2f(jp->pos.x - chr->prop->pos.x, jp->pos.z - chr->prop->pos.z) - yaw;
    if (g < 0.0f) g += FIRE_TWO_PI;
    *aimed = g < a || g > FIRE_TWO_PI - a;
    // 3.
    if (jarnviewGetIfCurrentPlayerDamageShowTime() || !*aimed) return;
    // 4.
    f32 p = fireDemoRunning() ? 0.16f * (f32)portTickCadence : 0.48f;
    // 5.
    const f32 s = sqrtf(s2);
    if (s > 300.0f) p = p * 300.0f / s;
    // 6.
    const s32 r = chr->accuracyrating;
    if (r > 0)
        p = p * ((f32)r / 10.0f + 1.0f);
    else if (r < -99)
        p = 0.0f;
    else if (r < 0)
        p = p * (f32)(r + 100) / 100.0f;
    // 7.
    const f32 m = get_k42_accuracy_mod();
    p = m <= 1.0f ? p * m : p * 9.0f / (10.001f - m);
    // 8.
    p *= g_AiAccuracyModifier;
    if ((s8)fireRateByte(item) < 1) p *= 2.0f;
    // 9.
    chr->shotjarnsum += fireIsShotgun(item) ? 2.0f * p : p;
    // 10.
    if (chr->shotjarnsum >= 1.0f) {
        f32 damage = gunItemGetDestructionAmount(item) * 0.125f * g_AiDamageModifier * get_k42_damage_mod();
        if (fireIsShotgun(item)) damage *= 3.0f;
        jarnviewCallRecordDamageKills(damage, yaw, -1, 1);
        chr->shotjarnsum = 0.0f;
        *hit = jarnviewGetIfCurrentPlayerDamageShowTime() != 0;
    }
}

// --- One fire call ------------------------------------------------------------------------------

// A launcher's round from the muzzle along the aim, owned by the character.
static void fireLaunchRound(ChrRecord *chr, s32 item, const coord3d &muzzle, StandTile *tile, f32 yaw,
                            f32 pitch, const coord3d &dir) {
    const bool rocket = item == ITEM_ROCKETLAUNCH;
    ObjectRecord *obj = rocket
                            ? create_new_item_instance_of_model(FIRE_PROP_CHRROCKET, ITEM_ROCKETROUND)
                            : create_new_item_instance_of_model(FIRE_PROP_CHRGRENADEROUND, ITEM_GRENADEROUND);
    if (!obj) return;
    Mtxf rx, ry, orient, spin;
    matrix_4x4_set_rotation_around_x(pitch, &rx);
    matrix_4x4_set_rotation_around_y(yaw, &ry);
    matrix_4x4_multiply(&ry, &rx, &orient);
    matrix_4x4_set_identity(&spin);
    const f32 speed =
        rocket ? FIRE_ROCKET_SPEED * (fireDemoRunning() ? (f32)portTickCadence : 3.0f) : FIRE_GRENADE_SPEED;
    const coord3d vel = {{dir.x * speed, dir.y * speed, dir.z * speed}};
    gunInitProjectileObject(obj, &muzzle, tile, &orient, &vel, &spin, chr->prop);
    WeaponObjRecord *w = (WeaponObjRecord *)obj;
    Projectile *pr = (obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) ? obj->projectile : nullptr;
    if (!rocket) {
        w->timer = FIRE_GRENADE_FUSE;
        if (pr) {
            pr->unk8C = 0.3f;
            pr->unk94 = 0.13333334f;
            pr->refreshrate = 60;
        }
        return;
    }
    if (!pr) return;
    pr->flags |= PROJECTILEFLAG_LAUNCHING | PROJECTILEFLAG_RISING;
    w->timer = -1;
    pr->unkB0 = obj->prop ? obj->prop->pos.y : muzzle.y;
    pr->unkB4 = pr->speed.y;
    pr->unk10 = {{dir.x * FIRE_ROCKET_SPEED, dir.y * FIRE_ROCKET_SPEED, dir.z * FIRE_ROCKET_SPEED}};
    for (s32 i = 0; i < 2; i++) {
        if (!pr->sounds[i]) {
            sndPlaySfx(g_sfxBankPtr, FIRE_ROCKET_FLIGHT_SFX, &pr->sounds[i]);
            break;
        }
    }
}

// Another character struck by a shot: hurt only when the shooter may shoot
// characters or the friendly-fire cheat is on.
static void fireHitChr(ChrRecord *chr, PropRecord *prop, s32 item, const coord3d &muzzle,
                       const coord3d &dir) {
    ChrRecord *victim = chrFromProp(prop);
    if (!victim) return;
    const bool cheat = cheatIsActive(CHEAT_PORT_ENEMY_FF) != 0;
    if (!(chr->chrflags & CHRFLAG_CAN_SHOOT_CHRS) && !cheat) return;
    s32 part = CHR_FIRE_CHR_PART, byModel = 0;
    if (cheat) {
        part = portChrStrayHitPart(prop, &muzzle, &dir);
        byModel = g_PortStrayHitByModel;
    }
    const char *log = getenv("QV_ENEMYFF_LOG");
    if (log && log[0] == '1') {
        portConLogf("qv: enemyff: chr %d's shot hit chr %d (item %d, part %d by %s)\n", chr->chrnum,
                    victim->chrnum, item, part, byModel ? "model" : "height");
    }
    handles_shot_actors(victim, part, &dir, item, 0);
}

// Where a shot that did not hurt the player ends: sparks on walls, impact
// sounds, damage to objects and (when allowed) characters, else a ricochet.
static void fireWorldHit(ChrRecord *chr, s32 item, const coord3d &muzzle, const coord3d &end,
                         const coord3d &dir, f32 d2, PropRecord *hit, bool wall, StandTile *tile) {
    const bool body = hit && (hit->type == PROP_TYPE_CHR || hit->type == PROP_TYPE_VIEWER);
    if (!body && d2 < CHR_FIRE_NO_EFFECT_SQ) return;
    if (wall)
        bullet_spark_create(&end, FIRE_SPARK_KIND, FIRE_SPARK_SIZE, (s16)(tile ? getTileRoom(tile) : 0));
    if (!hit) {
        recall_joy2_hits_edit_flag(item, &end, -1);
        return;
    }
    recall_joy2_hits_edit_detail_edit_flag(item, hit, -1);
    if ((hit->type == PROP_TYPE_OBJ || hit->type == PROP_TYPE_WEAPON) && hit->obj) {
        chrobjMaybeDetonateObjectIfFlags(hit->obj, gunItemGetDestructionAmount(item), &end, item,
                                         get_cur_playernum());
    } else if (hit->type == PROP_TYPE_CHR) {
        fireHitChr(chr, hit, item, muzzle, dir);
    }
}

// The end of a call: the gunfire sound (fired: the call shot or skipped by
// cadence) and the flash, shown only when the call shot.
static void fireEnd(ChrRecord *chr, s32 hand, s32 fired, s32 shot) {
    chrlvPlayGunfireSound(chr, hand, fired);
    chrSetFiring(chr, hand, shot);
}

void chrlvFireWeaponRelated(ChrRecord *chr, s32 hand) {
    // 1.
    if (!chr || !chr->prop || hand < 0 || hand > 1) return;
    PropRecord *weapon = chr->weapons_held[hand];
    const s32 item = fireItemOf(weapon);
    if (item < 0) return;
    const bool rapid = chrWeaponIsRapid(item) != 0;
    // 2.
    const bool atOther = chr->actiontype == ACT_ATTACK && !(chr->act_attack.attacktype & ATTACKTYPE_JARN);
    if (!atOther && chr->seen_jarn_time < g_GlobalTimer - CHR_FIRE_SEEN_WINDOW && !rapid) {
        chrSetFiring(chr, hand, 0);
        return;
    }
    // 3.
    chr->firecount[hand]++;
    bool tracer = true;
    if (!rapid) {
        // A rate byte of 0 would stop the cadence's count: it fires every call.
        s32 r = (s8)fireRateByte(item);
        if (r < 1) r = 1;
        if (chr->firecount[hand] % r != 0) {
            fireEnd(chr, hand, 1, 0);
            return;
        }
        tracer = chr->firecount[hand] % (2 * r) == 0 || item == ITEM_LASER;
    }
    // 4.
    const f32 yaw = chrlvGetSubrotySideback(chr), pitch = chrlvGetAimUpAngle(chr);
    // 5.
    const coord3d &pos = chr->prop->pos;
    coord3d muzzle;
    if (!chrGetHeldWeaponFirePos(chr, hand, &muzzle)) {
        const f32 s = hand == 1 ? FIRE_FALLBACK_SIDE : -FIRE_FALLBACK_SIDE;
        muzzle = {{pos.x + cosf(yaw) * s, pos.y + FIRE_FALLBACK_RAISE, pos.z - sinf(yaw) * s}};
    }
    // 6. The gun must not reach through a door.
    StandTile *tile = chr->prop->stan;
    const f32 above = muzzle.y - chr->ground;
    if (!tile || !stanTestLineUnobstructed(&tile, pos.x, pos.z, muzzle.x, muzzle.z, CDTYPE_DOORS, above,
                                           above, 0.0f, 1.0f)) {
        chr->firecount[hand]--;
        fireEnd(chr, hand, 0, 0);
        return;
    }
    // 7.
    const s32 t = chrlvCanHitTarget(chr, &muzzle, tile);
    // 8.
    const coord3d dir = {{cosf(pitch) * sinf(yaw), sinf(pitch), cosf(pitch) * cosf(yaw)}};
    coord3d end = {{muzzle.x + CHR_FIRE_REACH * dir.x, muzzle.y + CHR_FIRE_REACH * dir.y,
                    muzzle.z + CHR_FIRE_REACH * dir.z}};
    StandTile *hitTile = tile;
    PropRecord *hitProp = nullptr;
    bool wall = false;
    if (!fireLine(chr, &hitTile, muzzle, end, CHR_FIRE_SHOT_TYPES)) {
        hitProp = stanSavedColl_posData;
        wall = !hitProp;
        const f32 f = stanSavedColl_someMin;
        for (s32 k = 0; k < 3; k++)
            end.f[k] = muzzle.f[k] + (end.f[k] - muzzle.f[k]) * f - CHR_FIRE_PULLBACK * dir.f[k];
    }
    const f32 d2 = fireDist2(muzzle, end);
    // 9, 10.
    if (item == ITEM_ROCKETLAUNCH || item == ITEM_GRENADELAUNCH) {
        if (d2 <= CHR_FIRE_LAUNCH_MIN_SQ) {
            fireEnd(chr, hand, 0, 0);
            return;
        }
        fireLaunchRound(chr, item, muzzle, tile, yaw, pitch, dir);
        fireEnd(chr, hand, 1, 1);
        return;
    }
    // 11a.
    const bool toPlayer = chr->actiontype != ACT_ATTACK || (chr->act_attack.attacktype & ATTACKTYPE_JARN);
    bool world = true;
    if (t && toPlayer) {
        PropRecord *jp = firePlayer();
        const coord3d lead = {{muzzle.x + FIRE_PLAYER_LEAD * dir.x, muzzle.y + FIRE_PLAYER_LEAD * dir.y,
                               muzzle.z + FIRE_PLAYER_LEAD * dir.z}};
        if (jp && d2 >= fireDist2(lead, jp->pos)) {
            s32 aimed, hit;
            chrlvUpdateShotjarnsum(chr, &aimed, &hit, item);
            if (aimed && fireAttacking(chr)) chr->act_attack.attack_time = g_GlobalTimer;
            if (hit) {
                end = jp->pos;
                recall_joy2_hits_edit_detail_edit_flag(item, jp, -1);
                world = false;
            }
        }
    } else if (fireAttacking(chr)) {
        // 11b.
        chr->act_attack.attack_time = g_GlobalTimer;
    }
    if (world) fireWorldHit(chr, item, muzzle, end, dir, d2, hitProp, wall, hitTile);
    // 11c.
    if (tracer && fireHasBeam(item)) CapBeamLengthAndDecideIfRendered(&chr->beams[hand], item, &muzzle, &end);
    // 12, 13.
    fireEnd(chr, hand, 1, 1);
}

void chrlvTriggerFireWeapon(ChrRecord *chr) {
    if (!chr) return;
    chr->hidden &= (u16)~CHRHIDDEN_FIRE_TRACER;
    if (chr->hidden & CHRHIDDEN_FIRE_WEAPON_RIGHT) {
        chrlvFireWeaponRelated(chr, 0);
        chr->hidden &= (u16)~CHRHIDDEN_FIRE_WEAPON_RIGHT;
    }
    if (chr->hidden & CHRHIDDEN_FIRE_WEAPON_LEFT) {
        chrlvFireWeaponRelated(chr, 1);
        chr->hidden &= (u16)~CHRHIDDEN_FIRE_WEAPON_LEFT;
    }
}
