// The flight step of an object that carries a projectile: gravity or powered
// flight, the move through tiles and props, sticking, knife wounds, rockets,
// bounces and landings, tipping over and sliding to rest, the impact sounds
// and smoke trails of weapon objects, and the burning wreck's explosions.
#include "game/prop/objflight.h"

#include "game/chr/chrdamage.h"
#include "game/chr/chrshothit.h"
#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/chr/chr.h"
#include "game/player/impact.h"
#include "game/player/player.h"
#include "game/prop/explosion.h"
#include "game/prop/initobjects.h"
#include "game/prop/objdamage.h"
#include "game/prop/objective.h"
#include "game/prop/objtick.h"
#include "game/prop/weaponobj.h"
#include "game/prop/objinit.h"
#include "game/prop/objmove.h"
#include "game/prop/projectile.h"
#include "game/prop/propcoll.h"
#include "game/prop/propsnd.h"
#include "game/prop/proptick.h"
#include "snd.h"

#include <math.h>

// Ticks a projectile may fly before its object is removed.
#define FLIGHT_AGE_MAX 2400
// The least upward speed of a bounce; below it the object settles.
#define FLIGHT_BOUNCE_MIN 2.2222223f
// The extra lift of a rising projectile is capped at gravity and grows by
// this much a tick.
#define FLIGHT_RISE_STEP 0.011111111f
// Share of the gap between the object's height and the height in unkB0 that a rising projectile
// closes each tick; a gap of 100 closes by 7 in one tick.
#define FLIGHT_RISE_FOLLOW 0.07f
// A rocket faster than this (squared, units per tick) stops accelerating.
#define FLIGHT_ROCKET_TOPSPEED_SQ 27777.773f
// Compared with unkA8, the ticks spent airborne. From this count on a rocket loses its lift and
// its powered and rising flags, so gravity acts on it.
#define FLIGHT_ROCKET_POWER_TICKS 301
// Ticks between two impact sounds of one projectile.
#define FLIGHT_SOUND_GUARD 2
// An object lands this far above the floor.
#define FLIGHT_FLOOR_LIFT 4.0f
// A knife this far below the level's floor has fallen out of the world.
#define FLIGHT_KNIFE_BELOW_WORLD 200.0f
// Factor applied each tick to a slide whose unk94 is not above zero. A speed of 1 takes 22 such
// ticks to fall below FLIGHT_SLIDE_STOP.
#define FLIGHT_SLIDE_DAMPING 0.9f
#define FLIGHT_SLIDE_STOP 0.1f
// The burning wreck: explosions every 8 ticks, smoke every 40, offset from
// the object.
#define FLIGHT_WRECK_EVERY 8
// Tested only inside the FLIGHT_WRECK_EVERY gate, so it must stay a multiple of that value or some
// of the smoke would be lost.
#define FLIGHT_WRECK_SMOKE_EVERY 40
#define FLIGHT_WRECK_DX 400.0f
#define FLIGHT_WRECK_DY 1800.0f
#define FLIGHT_WRECK_DZ 400.0f
#define EXPLOSIONTYPE_WRECK 20
#define SMOKETYPE_ROCKET 8
#define SMOKETYPE_GRENADEROUND 9
#define SMOKETYPE_WRECK 10
// Sound low and high distances of the flight sounds.
#define FLIGHT_SND_LOW 5000.0f
#define FLIGHT_SND_HIGH 6000.0f
#define FLIGHT_ROCKET_DAMAGE 100.0f
// runtime bit: destruction made the object fall; its landing knocks nothing.
#define RUNTIMEBITFLAG_NOLANDINGKNOCK RUNTIMEBITFLAG_FALLING
#define RUNTIMEBITFLAG_KNOCKPENDING 0x00000100
// Prop flag 0x10: set when an object of its own room list comes to rest.
#define PROPFLAG_OWNROOMS_RESTED 0x10
// Values of bodypartshot for which a wounding knife leaves no blood stain.
#define HIT_GUN 100
#define HIT_HAT 110

static s32 attackerOf(const ObjectRecord *obj) {
    return (s32)((obj->runtime_bitflags >> RUNTIMEBITFLAG_PLAYER_SHIFT) & 3);
}

// The cast to WeaponObjRecord is valid only behind the prop type test. The -1 for everything else
// matches no item, so callers compare the result without testing the type again.
static s32 weaponItemOf(const ObjectRecord *obj) {
    if (!obj->prop || obj->prop->type != PROP_TYPE_WEAPON) return -1;
    return ((const WeaponObjRecord *)obj)->weaponnum;
}

static void flightPlaySound(ObjectRecord *obj, s32 sfx) {
    ALSoundState *st = sndPlaySfx(g_sfxBankPtr, sfx, nullptr);
    chrobjSndCreatePostEvent(st, &obj->runtime_pos, FLIGHT_SND_LOW, FLIGHT_SND_HIGH);
}

// Clears the flag and the pointer together, as objTickFlight and wreckTick test both. The
// Projectile must not be read after this call; a caller that still needs its values copies them
// first, as flightAirborne does.
void objReleaseProjectile(ObjectRecord *obj) {
    PropRecord *prop = obj->prop;
    projectileFree(obj->projectile);
    obj->runtime_bitflags &= ~(u32)RUNTIMEBITFLAG_HASPROJECTILE;
    obj->projectile = nullptr;
    if (prop && (prop->flags & PROPFLAG_OWNROOMS)) prop->flags |= PROPFLAG_OWNROOMS_RESTED;
}

// Switches the owner's collision off around the move so that a projectile starting inside or
// beside its owner does not hit it. The callers read the result as 0 for a blocked move, 1 for a
// free one and 2 for an object that stuck.
static s32 flightMove(ObjectRecord *obj, Projectile *proj, const coord3d *p, coord3d *hit, coord3d *normal,
                      s32 stick, s32 clear) {
    PropRecord *owner = proj->ownerprop;
    if (owner) propSetCollisionEnabled(owner, 0);
    const s32 r = objMoveWithProjectile(obj, p, hit, normal, stick, clear);
    if (owner) propSetCollisionEnabled(owner, 1);
    return r;
}

static bool itemSticks(s32 item) {
    switch (item) {
    case ITEM_TIMEDMINE:
    case ITEM_PROXIMITYMINE:
    case ITEM_REMOTEMINE:
    case ITEM_BOMBCASE:
    case ITEM_PLASTIQUE:
    case ITEM_BUG:
    case ITEM_MICROCAMERA:
        return true;
    default:
        return false;
    }
}

// Expects n to have unit length. Restitution 1 mirrors the speed and 0 removes its part along the
// normal: a speed of (0, -10, 0) on a floor normal (0, 1, 0) with 0.5 gives d = -15 and leaves (0,
// 5, 0).
static void reflect(coord3d *v, const coord3d *n, f32 restitution) {
    const f32 d = (1.0f + restitution) * (n->x * v->x + n->y * v->y + n->z * v->z);
    v->x -= d * n->x;
    v->y -= d * n->y;
    v->z -= d * n->z;
}

// How far the model reaches below its origin (negative downwards), as it
// is turned now.
static f32 objBottom(ObjectRecord *obj) {
    ModelRoData_BoundingBoxRecord *box = chrobjGetBboxFromObjectRecord(obj);
    // Without a bounding box the origin counts as the bottom.
    return box ? chrpropSumMatrixPosY(box, &obj->mtx) : 0.0f;
}

// Writes both copies of the height, because the floor test reads the prop's while the movement
// starts from the object's.
static void objSetY(ObjectRecord *obj, f32 y) {
    obj->runtime_pos.y = y;
    if (obj->prop) obj->prop->pos.y = y;
}

static bool propIsPlayer(const PropRecord *p) {
    return p->type == PROP_TYPE_VIEWER || p->type == PROP_TYPE_PLAYER;
}

// A blood stain where the knife went in: the hit point in camera space,
// pushed out from the node's origin by half the offset, pulled back along
// the hit direction by half the node's size, in the node's own space.
static void knifeBloodStain(PropRecord *struck, const coord3d *hitWorld, const coord3d *dir) {
    Model *model = g_CurrentProjectileModel;
    ModelNode *node = g_CurrentProjectileNode;
    Mtxf *nodeMtx = model && node ? modelFindNodeMtx(model, node, 0) : nullptr;
    Mtxf *w2c = camGetWorldToScreenMtxf();
    // Without both matrices the point cannot be brought into the node's space, so no stain is
    // made.
    if (!nodeMtx || !w2c) return;
    coord3d p = *hitWorld, d = *dir;
    mtx4TransformVecInPlace(w2c, &p);
    mtx4RotateVecInPlace(w2c, &d);
    const coord3d origin = {{nodeMtx->m[3][0], nodeMtx->m[3][1], nodeMtx->m[3][2]}};
    const f32 half = getjointsize(model, node) * 0.5f;
    // With an offset of 4 from the node's origin, a direction component of 1 and a node size of 6,
    // the point moves by 4 * 0.5 - 3 = -1 on that axis.
    for (s32 i = 0; i < 3; i++) p.f[i] += (p.f[i] - origin.f[i]) * 0.5f - d.f[i] * half;
    Mtxf inv;
    matrix_4x4_invert(nodeMtx, &inv);
    mtx4TransformVecInPlace(&inv, &p);
    (void)struck;
    chrCreateBloodStain(model, bodypartshot, node, &p);
}

// Step 9: true when the knife wounded the character it struck.
static bool knifeWounds(ObjectRecord *obj, Projectile *proj, PropRecord *s, const coord3d *hit,
                        const coord3d *normal, const coord3d *dirBefore) {
    if (!s) return false;
    // Characters and other players can be wounded; the current player's own prop cannot.
    const bool target = s->type == PROP_TYPE_CHR || (propIsPlayer(s) && s != getCurrentPlayerProp());
    // unk90 counts contacts, those with walls and floors included, so a knife wounds only before
    // its first contact of any kind.
    if (!target || !(proj->flags & PROJECTILEFLAG_AIRBORNE) || proj->unk90 >= 1) return false;
    if (!(obj->runtime_bitflags & RUNTIMEBITFLAG_THROWING_KNIFE_RELATED)) return false;
    ChrRecord *chr = chrFromProp(s);
    const bool byPlayer = proj->ownerprop && propIsPlayer(proj->ownerprop);
    // When the hit is refused nothing has been changed yet, and the caller carries on with the
    // ordinary contact and floor handling.
    if (!handles_shot_actors(chr, bodypartshot, dirBefore, ITEM_THROWKNIFE, byPlayer)) return false;
    // Only the speed is turned here. The stain below uses dirBefore, which was taken before the
    // reflection and still points into the body.
    if (proj->unk8C > 0.0f) reflect(&proj->speed, normal, proj->unk8C);
    if (!(proj->flags & PROJECTILEFLAG_NOSPIN)) mtxLoadRandomRotation(&proj->mtx);
    proj->unk90++;
    recall_joy2_hits_edit_detail_edit_flag(ITEM_THROWKNIFE, s, -1);
    if ((s->flags & PROPFLAG_ONSCREEN) && bodypartshot != HIT_HAT && bodypartshot != HIT_GUN)
        knifeBloodStain(s, hit, dirBefore);
    return true;
}

// Step 10: the rocket hurts what it struck and goes off.
static void rocketStrikes(ObjectRecord *obj, PropRecord *s) {
    // Characters take explosion damage and objects take rocket damage credited to the attacker in
    // the runtime bits. Whatever was struck, the timer is set to 0 afterwards.
    if (s->type == PROP_TYPE_CHR) {
        chrlvExplosionDamage(chrFromProp(s), &obj->runtime_pos, 2.0f, 1);
    } else if ((s->type == PROP_TYPE_OBJ || s->type == PROP_TYPE_WEAPON) && s->obj) {
        objApplyDamage(s->obj, FLIGHT_ROCKET_DAMAGE, &obj->runtime_pos, ITEM_ROCKETROUND, attackerOf(obj));
    }
    ((WeaponObjRecord *)obj)->timer = 0;
}

static void smokeAt(ObjectRecord *obj, s32 type) {
    PropRecord *prop = obj->prop;
    explosionCreateSmoke(&obj->runtime_pos, prop->stan, (s16)type, prop->rooms,
                         (prop->flags & PROPFLAG_OWNROOMS) != 0);
}

// Step 15: sounds and smoke of weapon objects.
static void weaponEffects(ObjectRecord *obj, Projectile *proj, bool contact, bool landed) {
    const s32 item = weaponItemOf(obj);
    if (item < 0) return;
    WeaponObjRecord *w = (WeaponObjRecord *)obj;
    const u32 now = (u32)g_GlobalTickCount;
    if (item == ITEM_THROWKNIFE) {
        const f32 floorY = bgGetLevelFloorY();
        // The height is scaled by get_room_data_float1() before it is compared. A floor value of
        // 3e38 or more counts as no floor, and the knife then just keeps its sound updated.
        if (floorY < 3e38f && portProjectileBelowWorld(obj->runtime_pos.y * get_room_data_float1(), floorY))
            obj->runtime_bitflags |= RUNTIMEBITFLAG_REMOVE;
        else
            objUpdateThrowKnifeSound(obj);
    }
    if (item == ITEM_ROCKETROUND) {
        if (contact) {
            w->timer = 0;
            // unkAC holds the tick of the last contact and is renewed even when no sound plays, so
            // an unbroken contact stays quiet after its first sound. With a last contact at 100,
            // tick 102 is silent and tick 103 sounds.
            if ((s32)proj->unkAC < (s32)now - FLIGHT_SOUND_GUARD) flightPlaySound(obj, DROP_GUN_SFX);
            proj->unkAC = now;
            return;
        }
        const coord3d &v = proj->speed;
        // The limit is a speed of about 166.7 units per tick. Past it the acceleration is cleared
        // on all three axes, and the rocket keeps the speed it has.
        if (v.x * v.x + v.y * v.y + v.z * v.z > FLIGHT_ROCKET_TOPSPEED_SQ) proj->unk10 = {};
        if (proj->unkA8 < FLIGHT_ROCKET_POWER_TICKS) {
            smokeAt(obj, SMOKETYPE_ROCKET);
        } else {
            proj->flags &= ~(u32)(PROJECTILEFLAG_POWERED | PROJECTILEFLAG_RISING);
            proj->unk1C = 0.0f;
        }
        return;
    }
    // Only a landing sets the timer to 0; touching a wall does not. Both cases go on to the
    // contact sound below.
    if (item == ITEM_GRENADEROUND) {
        if (landed)
            w->timer = 0;
        else
            smokeAt(obj, SMOKETYPE_GRENADEROUND);
    }
    if (contact) {
        if ((s32)proj->unkAC < (s32)now - FLIGHT_SOUND_GUARD)
            flightPlaySound(obj, item == ITEM_KNIFE || item == ITEM_THROWKNIFE ? KNIFE_HIT_WALL_SFX : DROP_GUN_SFX);
        proj->unkAC = now;
    }
}

// Step 16: the burning wreck's explosions and smoke.
static void wreckTick(ObjectRecord *obj) {
    // Reads the projectile from the object again because the airborne step may have released it
    // and be working on a local copy.
    if (!(obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) || !obj->projectile) return;
    if (!(obj->projectile->flags & PROJECTILEFLAG_FALLING)) return;
    const s32 t = g_GlobalTickCount;
    if (t % FLIGHT_WRECK_EVERY) return;
    PropRecord *prop = obj->prop;
    // Bit 8 of the tick count changes between successive explosions, so they alternate in z: tick
    // 8 gives -400, tick 16 gives +400 and tick 24 gives -400.
    coord3d at = {{obj->runtime_pos.x + FLIGHT_WRECK_DX, obj->runtime_pos.y - FLIGHT_WRECK_DY,
                   obj->runtime_pos.z + ((t & 8) ? -FLIGHT_WRECK_DZ : FLIGHT_WRECK_DZ)}};
    explosionCreate(nullptr, &at, prop->stan, EXPLOSIONTYPE_WRECK, 0, 0, prop->rooms, 0);
    if (t % FLIGHT_WRECK_SMOKE_EVERY == 0) explosionCreateSmoke(&at, prop->stan, SMOKETYPE_WRECK, prop->rooms, 0);
}

// What the airborne branch leaves for the end: whether the step ends here.
enum class FlightEnd { Common, Skip };

// Integrates speed and position into the target p, moves the object there, then sorts out what it
// met in a fixed order: sticking, knife and rocket hits, wall reflection, floor. *result is
// written only when the object gets embedded in another prop; otherwise the caller's value stands.
static FlightEnd flightAirborne(PropRecord *prop, ObjectRecord *obj, Projectile *proj, coord3d *p, s32 *result) {
    const f32 dt = g_GlobalTimerDelta;
    const coord3d p0 = obj->runtime_pos;
    proj->unkA8 += (u32)g_ClockTimer;
    // Taken before the spin turns the matrix, since objSettle needs the axis the object had at the
    // start of the step.
    const coord3d xaxis = {{obj->mtx.m[0][0], obj->mtx.m[0][1], obj->mtx.m[0][2]}};

    // Vertical speed.
    const f32 a = proj->unk10.y;
    f32 e = proj->unk1C;
    f32 v = 0.0f;
    bool vDone = false;
    if (proj->flags & PROJECTILEFLAG_RISING) {
        // First phase of the rise: the lift e grows towards gravity while unkB4 and unkB0
        // integrate a guide speed and height that the object does not follow yet.
        if (e < OBJ_GRAVITY) {
            proj->unkB4 += dt * a;
            proj->unkB0 += proj->unkB4 * dt;
            e += FLIGHT_RISE_STEP * dt;
            if (e > OBJ_GRAVITY) e = OBJ_GRAVITY;
        } else if (p->y >= proj->unkB0) {
            // The object has reached the guide height. It snaps to it, takes over the guide speed,
            // drops the extra lift and changes from rising to powered flight. vDone keeps the
            // general integration below from moving it a second time.
            p->y = proj->unkB0;
            e = 0.0f;
            proj->flags = (proj->flags & ~(u32)PROJECTILEFLAG_RISING) | PROJECTILEFLAG_POWERED;
            v = proj->unkB4 + dt * a;
            p->y += v * dt;
            vDone = true;
        } else {
            // Full lift but still below the guide: the guide moves on and the object closes part
            // of the gap, in addition to the general integration below.
            proj->unkB4 += dt * a;
            proj->unkB0 += proj->unkB4 * dt;
            p->y += (proj->unkB0 - p->y) * FLIGHT_RISE_FOLLOW * dt;
        }
        proj->unk1C = e;
    }
    if (!vDone) {
        v = proj->speed.y + (a + e) * dt;
        if (proj->flags & PROJECTILEFLAG_POWERED) {
            p->y += v * dt;
        } else {
            // Unpowered flight moves by the mean of the speeds before and after gravity. If
            // gravity were 0.5, a speed of 10 over 2 ticks would become 9 and the object would
            // rise 19. A lift equal to gravity cancels the fall.
            const f32 next = v - OBJ_GRAVITY * dt;
            p->y += (v + next) * dt / 2.0f;
            v = next;
        }
    }
    proj->speed.y = v;
    proj->speed.z += proj->unk10.z * dt;
    proj->speed.x += proj->unk10.x * dt;
    p->z += proj->speed.z * dt;
    p->x += proj->speed.x * dt;
    objApplySpinSteps(&obj->mtx, &proj->mtx, g_ClockTimer);

    // The move.
    const s32 item = weaponItemOf(obj);
    coord3d hit = {}, normal = {};
    s32 r = flightMove(obj, proj, p, &hit, &normal, itemSticks(item), 0);
    PropRecord *s = g_ProjectileHitProp;

    Projectile kept; // the values of a released projectile, for the floor test
    if (r == 2) {
        // Characters, players and objects that are themselves in flight give no lasting surface to
        // stick to.
        const bool soft = s && (s->type == PROP_TYPE_CHR || propIsPlayer(s) ||
                                (s->obj && (s->obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE)));
        if (soft) {
            r = 1; // nothing sticks: only a floor contact counts
        } else {
            // The copy must come before the release. From here on proj points at it, so the code
            // below still has flags and speed to read, and what it writes there ends with this
            // step.
            kept = *proj;
            objReleaseProjectile(obj);
            proj = &kept;
            flightPlaySound(obj, ATTACH_MINE_SFX);
            // The object has come to rest, so the deposit criteria are checked now, before
            // embedding can end the step. A prop without a tile passes room -1.
            objectivestatusCheckDeposit(item, prop->stan ? getTileRoom(prop->stan) : -1);
            objPlaceOnSurface(obj, &hit, prop->stan, &normal);
            // Once embedded, the object's place depends on the struck prop. The caller is told
            // that the prop list changed, and the room and shade updates at the end of the tick
            // are skipped.
            if (s && objEmbed(prop, s, g_CurrentProjectileModel, g_CurrentProjectileNode)) {
                *result = TICKOP_CHANGEDLIST;
                return FlightEnd::Skip;
            }
        }
    }
    if (s && r != 2) {
        // The travel direction must be taken before any reflection changes the speed. A projectile
        // at rest gets a zero vector instead of a division by zero.
        const f32 len = sqrtf(proj->speed.x * proj->speed.x + proj->speed.y * proj->speed.y +
                              proj->speed.z * proj->speed.z);
        const coord3d dir = len > 0.0f ? coord3d{{proj->speed.x / len, proj->speed.y / len, proj->speed.z / len}}
                                       : coord3d{{0.0f, 0.0f, 0.0f}};
        // A wounding knife ends its step here, without the floor test, the contact sound or a
        // second count in unk90.
        if (item == ITEM_THROWKNIFE && knifeWounds(obj, proj, s, &hit, &normal, &dir)) {
            wreckTick(obj);
            return FlightEnd::Common;
        }
        if (item == ITEM_ROCKETROUND) {
            rocketStrikes(obj, s);
            wreckTick(obj);
            return FlightEnd::Common;
        }
    }
    bool bounce = false;
    if (r == 0 && proj->unk8C > 0.0f) {
        const f32 vyBefore = proj->speed.y;
        reflect(&proj->speed, &normal, proj->unk8C);
        // Only a projectile that was not rising can have landed by this contact. It counts when
        // the reflected speed no longer points down or the move brought the object no lower than
        // it started.
        if (vyBefore <= 0.0f) bounce = proj->speed.y >= 0.0f || !(obj->runtime_pos.y < p0.y);
    }

    // Floor test.
    bool onFloor = false;
    f32 f = 0.0f, b = 1.0f;
    if (!(proj->flags & PROJECTILEFLAG_NOFLOOR) && prop->stan) {
        f = stanGetPositionYValue(prop->stan, obj->runtime_pos.x, obj->runtime_pos.z);
        b = objBottom(obj);
        // b is negative when the model reaches below its origin. With the floor at 100 and b =
        // -20, an origin below 120 means the bottom is under the floor; the landing then puts the
        // origin at 124.
        onFloor = f - b > prop->pos.y;
    }

    bool contact = false, landed = false;
    if (onFloor || r == 0) {
        contact = true;
        if (!(proj->flags & PROJECTILEFLAG_NOSPIN)) mtxLoadRandomRotation(&proj->mtx);
        // Read by knifeWounds to allow one wound, and below to recognise the first contact.
        proj->unk90++;
        if (onFloor || bounce) {
            landed = true;
            const f32 y = onFloor ? f : hit.y;
            objSetY(obj, y - b + FLIGHT_FLOOR_LIFT);
            if (!(obj->runtime_bitflags & RUNTIMEBITFLAG_NOLANDINGKNOCK))
                obj->runtime_bitflags |= RUNTIMEBITFLAG_KNOCKPENDING;
            if (proj->unk8C > 0.0f) {
                // With restitution 0.5 a fall at -10 becomes 5 and the flight goes on, while -4
                // becomes 2, below the minimum, and the object settles. PROJECTILEFLAG_BOUNCEMIN
                // raises such a weak bounce to the minimum, on the first contact only.
                proj->speed.y = -proj->unk8C * proj->speed.y;
                if (proj->speed.y < FLIGHT_BOUNCE_MIN) {
                    if ((proj->flags & PROJECTILEFLAG_BOUNCEMIN) && proj->unk90 == 1)
                        proj->speed.y = FLIGHT_BOUNCE_MIN;
                    else
                        objSettle(obj, &xaxis);
                }
            } else {
                objSettle(obj, &xaxis);
            }
        }
    }
    // Runs after the landing is decided, because a grenade round's timer depends on it.
    weaponEffects(obj, proj, contact, landed);
    wreckTick(obj);
    return FlightEnd::Common;
}

// Steps 17 to 19; Skip when the projectile was released (or the release
// waits a frame).
static FlightEnd flightGround(PropRecord *prop, ObjectRecord *obj, Projectile *proj, coord3d *p) {
    const f32 dt = g_GlobalTimerDelta;
    bool tipDoneNow = false;
    // unk60 is the progress of tipping over, from 0 to 1, between the rotations in unk68 and
    // unk78. Its rate grows by a tenth for each frame in which the clock moved, not for each tick,
    // so the object tips faster and faster.
    if (proj->unk60 < 1.0f) {
        proj->unk60 += proj->unk64 * dt;
        if (g_ClockTimer > 0) proj->unk64 *= 1.1f;
        if (proj->unk60 > 1.0f || (proj->flags & PROJECTILEFLAG_NOFLOOR)) proj->unk60 = 1.0f;
        // Remembers that the tipping ended in this very step, which holds the release below back
        // until the next one.
        if (proj->unk60 >= 1.0f) tipDoneNow = true;
        quatf q;
        quaternion_slerp((const quatf *)proj->unk68, (const quatf *)proj->unk78, proj->unk60, &q);
        Mtxf rot;
        quaternion_to_matrix(&q, &rot);
        // The quaternion yields a pure rotation, so the scale of each row is put back; without it
        // the object would change size while tipping.
        const f32 sc[3] = {proj->unkC0, proj->unkC4, proj->unkC8};
        for (s32 i = 0; i < 3; i++)
            for (s32 j = 0; j < 3; j++) obj->mtx.m[i][j] = rot.m[i][j] * sc[i];
    }
    // Comes after the blend, which this flag has forced to its end, so the object is released in
    // its final pose.
    if (proj->flags & PROJECTILEFLAG_NOFLOOR) {
        objReleaseProjectile(obj);
        return FlightEnd::Skip;
    }
    const bool moving = proj->speed.x != 0.0f || proj->speed.z != 0.0f;
    if (!moving && proj->unk60 >= 1.0f) {
        if (!tipDoneNow) objReleaseProjectile(obj);
        return FlightEnd::Skip;
    }
    // One pass per tick, with the speed in units per tick. While the object still tips it slides
    // without friction.
    for (s32 i = 0; i < g_ClockTimer; i++) {
        p->x += proj->speed.x;
        p->z += proj->speed.z;
        if (proj->unk60 < 1.0f) continue;
        if (proj->unk94 > 0.0f) {
            const f32 sp = sqrtf(proj->speed.x * proj->speed.x + proj->speed.z * proj->speed.z);
            // Takes a fixed amount off the speed rather than a share: at speed 5 with unk94 = 0.5
            // and dt = 1, k is 0.1 and the speed becomes 4.5. When k reaches 1 the object stops
            // instead of reversing.
            const f32 k = sp > 0.0f ? proj->unk94 * dt / sp : 1.0f;
            if (k >= 1.0f) {
                proj->speed.x = proj->speed.z = 0.0f;
            } else {
                proj->speed.x *= 1.0f - k;
                proj->speed.z *= 1.0f - k;
            }
        } else {
            proj->speed.x *= FLIGHT_SLIDE_DAMPING;
            proj->speed.z *= FLIGHT_SLIDE_DAMPING;
        }
    }
    coord3d hit, normal;
    flightMove(obj, proj, p, &hit, &normal, 0, 0);
    // The move only follows x and z; the height is taken afresh from the floor under the new
    // position, so a sliding object follows slopes.
    if (prop->stan)
        objSetY(obj, stanGetPositionYValue(prop->stan, obj->runtime_pos.x, obj->runtime_pos.z) - objBottom(obj) +
                         FLIGHT_FLOOR_LIFT);
    // Both axes must be slow before either is cleared. Exact zeros are what the moving test above
    // needs to let a later step release the projectile.
    if (fabsf(proj->speed.x) <= FLIGHT_SLIDE_STOP && fabsf(proj->speed.z) <= FLIGHT_SLIDE_STOP)
        proj->speed.x = proj->speed.z = 0.0f;
    return FlightEnd::Common;
}

s32 portProjectileBelowWorld(f32 y, f32 floorY) {
    return y < floorY - FLIGHT_KNIFE_BELOW_WORLD;
}

s32 objTickFlight(PropRecord *prop) {
    ObjectRecord *obj = prop ? prop->obj : nullptr;
    if (!obj || !(obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) || !obj->projectile) return TICKOP_NONE;
    Projectile *proj = obj->projectile;
    s32 result = TICKOP_NONE;

    proj->age += (u32)g_ClockTimer;
    // Only marks the object; the rest of this step still runs and uses it.
    if (proj->age > FLIGHT_AGE_MAX) obj->runtime_bitflags |= RUNTIMEBITFLAG_REMOVE;

    // A single move to the launch point in unkd4, unkD8 and unkDC, done before p is read so that
    // the flight starts from there. A rocket that cannot reach it freely has its timer set to 0 at
    // once.
    if (proj->flags & PROJECTILEFLAG_LAUNCHMOVE) {
        const bool rocket = weaponItemOf(obj) == ITEM_ROCKETROUND;
        const coord3d to = {{proj->unkd4, proj->unkD8, proj->unkDC}};
        coord3d hit, normal;
        const s32 r = flightMove(obj, proj, &to, &hit, &normal, 0, rocket ? 0 : 1);
        if (rocket && r != 1) ((WeaponObjRecord *)obj)->timer = 0;
        proj->flags &= ~(u32)PROJECTILEFLAG_LAUNCHMOVE;
    }

    coord3d p = obj->runtime_pos;
    if (proj->refreshrate > 0) proj->refreshrate -= g_ClockTimer;

    const FlightEnd end = (proj->flags & PROJECTILEFLAG_AIRBORNE) ? flightAirborne(prop, obj, proj, &p, &result)
                                                                  : flightGround(prop, obj, proj, &p);
    // Skip means the object was embedded or came to rest on the ground, so the collision, room,
    // shade and proximity mine updates below are left out.
    if (end == FlightEnd::Skip) return result;

    if (obj->ptr_allocated_collisiondata_block) chrobjCollisionRelated(obj);
    setupUpdateObjectRoomPosition(obj);
    objSetShadeFromTile(prop, obj->nextcol);
    // Comes last so that mines are tested against the position the object ended the step in.
    detonate_proxmine_In_range(&obj->runtime_pos);
    return result;
}
