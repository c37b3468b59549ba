// Thrown and launched objects: hand grenades, knives, mines, gadgets, the key
// item, launcher rounds, rockets and tank shells become weapon objects in the
// world carrying a projectile; and the rocket loaded in the launcher.
#include <math.h>
#include <string.h>

#include "game/core/dyn.h"
#include "game/core/frametiming.h"
#include "game/input/ramrom.h"
#include "game/level/bgquery.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/modelmatrix.h"
#include "game/model/modeltypes.h"
#include "game/player/gun.h"
#include "game/player/gunfire.h"
#include "game/player/tank.h"
#include "game/player/gunfire_internal.h"
#include "game/player/inventory.h"
#include "game/player/player.h"
#include "game/player/player_input.h"
#include "game/prop/explosion.h"
#include "game/prop/initobjects.h"
#include "game/prop/objdamage.h"
#include "game/prop/objinit.h"
#include "game/prop/objmove.h"
#include "game/prop/projectile.h"
#include "game/prop/prop.h"
#include "game/prop/propsnd.h"
#include "game/prop/weaponobj.h"
#include "snd.h"

#define GT_PI 3.14159265358979f
// The weapon object's owner: runtime flag bits 17-18 hold the player number.
#define GT_OWNER_SHIFT 17
#define GT_OWNER_MASK (3u << GT_OWNER_SHIFT)
// The floor line test from the body to the launch point: every collision type.
#define GT_LAUNCH_CDTYPES 31
// Sound of an object leaving the hand.
#define GT_THROW_SOUND 4
// Rooms noted along the line from the eye to the launch point.
#define GT_SEGMENT_ROOMS 20

// The object models thrown.
enum {
    GT_PROP_CHRKNIFE = 186,
    GT_PROP_CHRGRENADE = 196,
    GT_PROP_CHRREMOTEMINE = 199,
    GT_PROP_CHRPROXIMITYMINE = 200,
    GT_PROP_CHRTIMEDMINE = 201,
    GT_PROP_CHRROCKET = 202,
    GT_PROP_CHRGRENADEROUND = 203,
    GT_PROP_CHRBOMBCASE = 226,
    GT_PROP_CHRBUG = 245,
    GT_PROP_CHRMICROCAMERA = 246,
    GT_PROP_CHRKELDAROTHKEY = 248,
    GT_PROP_CHRPLASTIQUE = 273,
};

static void gtSetOwner(ObjectRecord *obj) {
    obj->runtime_bitflags = (obj->runtime_bitflags & ~GT_OWNER_MASK) |
                            (((u32)get_cur_playernum() << GT_OWNER_SHIFT) & GT_OWNER_MASK);
}

static void gtSetTimer(ObjectRecord *obj, s32 timer) { ((WeaponObjRecord *)obj)->timer = (s16)timer; }

void gunfirePlayerMotion(coord3d *out) {
    *out = {{0.0f, 0.0f, 0.0f}};
    player *p = g_CurrentPlayer;
    if (!p || !p->prop || g_ClockTimer <= 0 || g_GlobalTimerDelta <= 0.0f) return;
    const coord3d *prev = getCurrentPlayerPrevPos();
    if (!prev) return;
    out->x = (p->prop->pos.x - prev->x) / g_GlobalTimerDelta;
    out->y = (p->prop->pos.y - prev->y) / g_GlobalTimerDelta;
    out->z = (p->prop->pos.z - prev->z) / g_GlobalTimerDelta;
}

// The hand's shot ray (with spread) in world space.
static void gtWorldAim(s32 hand, coord3d *dir) {
    coord3d origin, view;
    bullet_path_from_screen_center(&origin, &view, hand);
    Mtxf *v2w = currentPlayerGetViewToWorldMtxf();
    if (v2w) {
        matrix_4x4_rotate_vector(v2w, &view, dir);
    } else {
        *dir = view;
    }
}

static void gtRotationOnly(const Mtxf *in, Mtxf *out) {
    *out = *in;
    out->m[3][0] = out->m[3][1] = out->m[3][2] = 0.0f;
    out->m[3][3] = 1.0f;
}

// --- Launch -----------------------------------------------------------------------------

Projectile *gunInitProjectileObject(ObjectRecord *obj, const coord3d *pos, StandTile *stan, const Mtxf *orient,
                                    const coord3d *velocity, const Mtxf *spin, PropRecord *owner) {
    if (!obj || !obj->prop) return nullptr;
    PropRecord *prop = obj->prop;
    // 1.
    chrpropActivate(prop);
    chrpropEnable(prop);
    // 2.
    Mtxf m = *orient;
    f32 scale = obj->model ? obj->model->scale : 1.0f;
    for (s32 r = 0; r < 3; r++)
        for (s32 c = 0; c < 3; c++) m.m[r][c] *= scale;
    objChangeShading(obj, pos, &m, stan);
    setupUpdateObjectRoomPosition(obj);
    chrobjCollisionRelated(obj);
    // 3.
    Projectile *pr = objEnsureProjectile(prop);
    if (!pr || !(obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE)) return nullptr;
    // 4.
    pr->flags |= PROJECTILEFLAG_AIRBORNE | PROJECTILEFLAG_THROWN;
    pr->ownerprop = owner;
    projectileSetSticky(prop);
    pr->mtx = *spin;
    pr->speed = *velocity;
    pr->obj = obj;
    pr->unkE8 = g_GlobalTickCount;
    return pr;
}

void gunInitProjectileFromPlayer(ObjectRecord *obj, const coord3d *pos, const Mtxf *mtx, const coord3d *velocity,
                                 const Mtxf *spin) {
    player *p = g_CurrentPlayer;
    if (!obj || !obj->prop || !p || !p->prop) return;
    PropRecord *me = p->prop;
    // 1. The height band, measured from the floor under the feet.
    f32 floor = jarnviewGetPlayerStanHeight(get_cur_playernum());
    f32 a = pos->y - floor, b = me->pos.y - floor;
    f32 lo = a < b ? a : b, hi = a < b ? b : a;
    // 2.
    StandTile *tile = me->stan;
    s32 clear = 0;
    if (tile) {
        jarnviewUpdateGuardTankFlagsRelated(me, 0);
        clear = stanTestLineUnobstructed(&tile, me->pos.x, me->pos.z, pos->x, pos->z, GT_LAUNCH_CDTYPES, hi, lo,
                                         hi, lo);
        jarnviewUpdateGuardTankFlagsRelated(me, 1);
    }
    // 3.
    Projectile *pr;
    coord3d at = *pos;
    if (clear) {
        pr = gunInitProjectileObject(obj, &at, tile, mtx, velocity, spin, me);
    } else {
        at = me->pos;
        pr = gunInitProjectileObject(obj, &at, me->stan, mtx, velocity, spin, me);
        if (pr) {
            pr->flags |= PROJECTILEFLAG_LAUNCHMOVE;
            pr->unkd4 = pos->x;
            pr->unkD8 = pos->y;
            pr->unkDC = pos->z;
        }
    }
    // 4. The rooms from the eye to the launch point.
    if (pr) {
        u8 from[8] = {(u8)jarnviewGetCurrentPlayersRoom(), 0xFF};
        coord3d *eye = jarnviewGetCurrentPlayersPosition3();
        u8 last[16];
        s32 crossed[GT_SEGMENT_ROOMS], n = 0;
        if (eye) bgFindRoomsAlongSegment(eye, &at, from, last, crossed, &n, GT_SEGMENT_ROOMS);
        s32 k = 0;
        for (s32 i = 0; i < n && k < (s32)sizeof pr->unkCC - 1; i++)
            if (crossed[i] > 0 && crossed[i] < 0xFF) pr->unkCC[k++] = (u8)crossed[i];
        pr->unkCC[k] = 0xFF;
    }
}

// --- Hand throws --------------------------------------------------------------------------

typedef struct GtThrow {
    s32 item;
    s32 model;
    f32 speed;
} GtThrow;

static const GtThrow kThrows[] = {
    {ITEM_GRENADE, GT_PROP_CHRGRENADE, 16.666666f},
    {ITEM_THROWKNIFE, GT_PROP_CHRKNIFE, 25.0f},
    {ITEM_TIMEDMINE, GT_PROP_CHRTIMEDMINE, 16.666666f},
    {ITEM_PROXIMITYMINE, GT_PROP_CHRPROXIMITYMINE, 16.666666f},
    {ITEM_REMOTEMINE, GT_PROP_CHRREMOTEMINE, 16.666666f},
    {ITEM_BOMBCASE, GT_PROP_CHRBOMBCASE, 16.666666f},
    {ITEM_PLASTIQUE, GT_PROP_CHRPLASTIQUE, 16.666666f},
    {ITEM_BUG, GT_PROP_CHRBUG, 16.666666f},
    {ITEM_MICROCAMERA, GT_PROP_CHRMICROCAMERA, 16.666666f},
    {ITEM_KELDAROTHKEY, GT_PROP_CHRKELDAROTHKEY, 6.6666665f},
};

static const GtThrow *gtRow(s32 item) {
    for (const GtThrow &t : kThrows)
        if (t.item == item) return &t;
    return nullptr;
}

// The timer a thrown or placed item's object starts with.
s32 gunThrowTimer(s32 item) {
    switch (item) {
    case ITEM_GRENADE: {
        s32 held = g_CurrentPlayer ? g_CurrentPlayer->last_z_trigger_timer : 0;
        return held > 240 ? 0 : 240 - held;
    }
    case ITEM_TIMEDMINE:
    case ITEM_PROXIMITYMINE:
    case ITEM_REMOTEMINE:
    case ITEM_BOMBCASE: return getPlayerCount() > 1 ? 180 : 300;
    default: return 1;
    }
}

// The key's own object from the inventory, both hands back to what they held.
static ObjectRecord *gtTakeKey(void) {
    ObjectRecord *key = jarninvRemovePropWeaponByID(ITEM_KELDAROTHKEY);
    jarninvRemoveItemByID(ITEM_KELDAROTHKEY);
    gunSwitchBothToPreviousWeapons();
    if (!key || !key->prop) return nullptr;
    objDetach(key->prop);
    return key;
}

static void gtHandThrow(s32 hand, s32 item) {
    player *p = g_CurrentPlayer;
    const GtThrow *row = gtRow(item);
    if (!p || !row) return;
    PlayerHand *h = &p->hands[hand & 1];
    // 1.
    coord3d unusedVel;
    Mtxf spin;
    objRandomVelocityAndSpin(&unusedVel, &spin);
    // 2.
    coord3d dir;
    gtWorldAim(hand, &dir);
    coord3d vel = {{dir.x * row->speed, dir.y * row->speed + 5.0f, dir.z * row->speed}};
    coord3d motion;
    gunfirePlayerMotion(&motion);
    vel.x += motion.x;
    vel.y += motion.y;
    vel.z += motion.z;
    // 3.
    coord3d pos = {{h->throw_item_pos_related.m[3][0], h->throw_item_pos_related.m[3][1],
                    h->throw_item_pos_related.m[3][2]}};
    coord3d fixed = dir;
    if (gunWeaponFovLaunch(hand, &pos, &fixed)) {
        vel.x += (fixed.x - dir.x) * row->speed;
        vel.y += (fixed.y - dir.y) * row->speed;
        vel.z += (fixed.z - dir.z) * row->speed;
    }
    // 4.
    Mtxf orient;
    gtRotationOnly(&h->throw_item_pos_related, &orient);
    if (item == ITEM_THROWKNIFE) {
        Mtxf rx, rz, t;
        matrix_4x4_set_rotation_around_x(GT_PI, &rx);
        matrix_4x4_set_rotation_around_z(GT_PI * 1.5f, &rz);
        matrix_4x4_multiply(&rx, &rz, &t);
        Mtxf o = orient;
        matrix_4x4_multiply(&o, &t, &orient);
    }
    // 5.
    ObjectRecord *obj = item == ITEM_KELDAROTHKEY ? gtTakeKey() : nullptr;
    if (!obj) obj = create_new_item_instance_of_model(row->model, item);
    if (!obj) return;
    // 6.
    if (item != ITEM_THROWKNIFE) gtSetTimer(obj, gunThrowTimer(item));
    gtSetOwner(obj);
    gunInitProjectileFromPlayer(obj, &pos, &orient, &vel, &spin);
    if (!(obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) || !obj->projectile) return;
    Projectile *pr = obj->projectile;
    bool grenade = item == ITEM_GRENADE;
    pr->unk8C = grenade ? 0.3f : 0.1f;
    pr->unk94 = grenade ? 0.13333333f : 0.0f;
    pr->refreshrate = 60;
    pr->flags |= PROJECTILEFLAG_BOUNCEMIN;
    if (item == ITEM_THROWKNIFE) {
        f32 deg = 360.0f / (12.1f + gunfireRandomUnit());
        matrix_4x4_set_rotation_around_y(deg * GT_PI / 180.0f, &pr->mtx);
        obj->runtime_bitflags |= RUNTIMEBITFLAG_THROWING_KNIFE_RELATED;
        objUpdateThrowKnifeSound(obj);
    } else {
        ALSoundState *s = sndPlaySfx(g_sfxBankPtr, GT_THROW_SOUND, nullptr);
        if (s) chrobjSndCreatePostEventDefault(s, &obj->prop->pos);
    }
}

void generate_player_thrown_grenade(s32 hand) { gtHandThrow(hand, ITEM_GRENADE); }
void generate_player_thrown_knife(s32 hand) { gtHandThrow(hand, ITEM_THROWKNIFE); }
void generate_player_thrown_object(s32 hand) { gtHandThrow(hand, getCurrentPlayerWeaponId(hand)); }

// --- Rounds, rockets, shells ----------------------------------------------------------------

void gunSpawnGLGrenade(s32 hand) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    PlayerHand *h = &p->hands[hand & 1];
    coord3d dir, pos = h->muzzle_pos;
    gtWorldAim(hand, &dir);
    gunWeaponFovLaunch(hand, &pos, &dir);
    coord3d motion;
    gunfirePlayerMotion(&motion);
    coord3d vel = {{dir.x * 33.333332f + motion.x, dir.y * 33.333332f + motion.y, dir.z * 33.333332f + motion.z}};
    Mtxf orient, spin;
    gtRotationOnly(&h->throw_item_pos_related, &orient);
    matrix_4x4_set_identity(&spin);
    ObjectRecord *obj = create_new_item_instance_of_model(GT_PROP_CHRGRENADEROUND, ITEM_GRENADEROUND);
    if (!obj) return;
    gtSetTimer(obj, 1200);
    gtSetOwner(obj);
    gunInitProjectileFromPlayer(obj, &pos, &orient, &vel, &spin);
    if (!(obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) || !obj->projectile) return;
    obj->projectile->unk8C = 0.3f;
    obj->projectile->unk94 = 0.13333333f;
    obj->projectile->refreshrate = 60;
}

void currentPlayerCreateRocket(s32 hand) {
    player *p = g_CurrentPlayer;
    if (!p || (hand != 0 && hand != 1)) return;
    PlayerHand *h = &p->hands[hand];
    if (h->rocket || h->weapon_ammo_in_magazine <= 0) return;
    ObjectRecord *obj = create_new_item_instance_of_model(GT_PROP_CHRROCKET, ITEM_ROCKETROUND);
    if (!obj) return;
    h->rocket = obj;
    h->firedrocket = 0;
    gtSetTimer(obj, 1);
}

// The magazine refill's name for the loaded rocket.
void gunCreateLoadedRocket(s32 hand) { currentPlayerCreateRocket(hand); }

void gunUpdateAttachedRocket(s32 hand) {
    player *p = g_CurrentPlayer;
    if (!p || (hand != 0 && hand != 1)) return;
    PlayerHand *h = &p->hands[hand];
    ObjectRecord *obj = h->rocket;
    if (!obj || !obj->prop) return;
    Mtxf m;
    gtRotationOnly(&h->throw_item_pos_related, &m);
    f32 scale = obj->model ? obj->model->scale : 1.0f;
    for (s32 r = 0; r < 3; r++)
        for (s32 c = 0; c < 3; c++) m.m[r][c] *= scale;
    objChangeShading(obj, &h->muzzle_pos, &m, p->prop ? p->prop->stan : nullptr);
    chrobjCollisionRelated(obj);
    obj->prop->flags |= PROPFLAG_ONSCREEN;
    Mtxf *w2c = camGetWorldToScreenMtxf();
    if (!w2c) return;
    // Its matrices for this frame, so it is drawn as a world object.
    Model *model = obj->model;
    s32 n = model && model->obj ? model->obj->numMatrices : 0;
    Mtxf *mtx = n > 0 ? (Mtxf *)dynAllocate(sizeof(Mtxf) * (u32)n) : nullptr;
    Mtxf place = obj->mtx;
    place.m[3][0] = obj->runtime_pos.x;
    place.m[3][1] = obj->runtime_pos.y;
    place.m[3][2] = obj->runtime_pos.z;
    Mtxf root;
    matrix_4x4_multiply(w2c, &place, &root);
    if (mtx) {
        for (s32 i = 1; i < n; i++) matrix_4x4_set_identity(&mtx[i]);
        mtx[0] = root;
        model->render_pos = mtx;
        if (model->obj->RootNode) modelUpdateRelationsQuick(model, model->obj->RootNode);
    }
    obj->prop->zDepth = -root.m[3][2];
}

void gunFireTankShell(s32 hand) {
    player *p = g_CurrentPlayer;
    if (!p || !p->prop) return;
    s32 item = getCurrentPlayerWeaponId(hand);
    PlayerHand *h = &p->hands[hand & 1];
    coord3d dir, pos, motion;
    gunfirePlayerMotion(&motion);
    coord3d accel = {{0.0f, 0.0f, 0.0f}};
    bool rocket = item == ITEM_ROCKETLAUNCH;
    if (rocket) {
        // 2.
        gtWorldAim(hand, &dir);
        pos = h->muzzle_pos;
        gunWeaponFovLaunch(hand, &pos, &dir);
        accel = {{dir.x * GUN_ROCKET_THRUST, dir.y * GUN_ROCKET_THRUST, dir.z * GUN_ROCKET_THRUST}};
        f32 mult = (get_is_ramrom_flag() || get_recording_ramrom_flag()) ? (f32)portTickCadence : 3.0f;
        dir = {{accel.x * mult, accel.y * mult, accel.z * mult}};
    } else {
        // 1. From the tank's gun while the tank is on screen, else along the
        // crosshair ray from the player.
        if (jarnviewGetTankGunPosition(&pos)) {
            jarnviewGetTankGunDirection(&dir);
        } else {
            coord3d view;
            gunGetCrosshairRay(&view);
            Mtxf *v2w = currentPlayerGetViewToWorldMtxf();
            if (v2w) matrix_4x4_rotate_vector(v2w, &view, &dir);
            else dir = view;
            pos = p->prop->pos;
        }
        dir = {{dir.x * GUN_TANKSHELL_SPEED, dir.y * GUN_TANKSHELL_SPEED, dir.z * GUN_TANKSHELL_SPEED}};
        setSixExplosionAndSmokeEntries();
    }
    coord3d vel = {{dir.x + motion.x, dir.y + motion.y, dir.z + motion.z}};
    // 3.
    Mtxf orient, spin;
    gtRotationOnly(&h->throw_item_pos_related, &orient);
    matrix_4x4_set_identity(&spin);
    ObjectRecord *obj = nullptr;
    if (rocket && h->rocket) {
        obj = h->rocket;
        h->rocket = nullptr;
        h->firedrocket = 1;
    } else {
        obj = create_new_item_instance_of_model(GT_PROP_CHRROCKET, ITEM_ROCKETROUND);
    }
    if (!obj) return;
    gtSetOwner(obj);
    gtSetTimer(obj, -1);
    // 4.
    gunInitProjectileFromPlayer(obj, &pos, &orient, &vel, &spin);
    if (!(obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) || !obj->projectile) return;
    Projectile *pr = obj->projectile;
    pr->flags |= PROJECTILEFLAG_LAUNCHING;
    if (!rocket) return;
    pr->flags |= PROJECTILEFLAG_RISING;
    pr->unkB0 = obj->prop->pos.y;
    pr->unkB4 = pr->speed.y;
    pr->unk10 = accel;
    pr->refreshrate = 60;
    for (s32 i = 0; i < 2; i++) {
        if (!pr->sounds[i]) {
            sndPlaySfx(g_sfxBankPtr, 1, &pr->sounds[i]);
            break;
        }
    }
}
