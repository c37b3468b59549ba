// Moving objects: the collision-tested step, the ray tests against props and
// characters, the motion profile, settling, surface placement, embedding and
// the gravity and spin steps.
#include "game/prop/objmove.h"

#include "game/chr/chr.h"
#include "game/chr/chrgeom.h"
#include "game/core/frametiming.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/level/stanmath.h"
#include "game/model/modelfile.h"
#include "game/model/modelhit.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/player/player.h"
#include "game/prop/objinit.h"
#include "game/prop/propcoll.h"
#include "game/prop/setupfile.h"
#include "random.h"

#include <math.h>

// Carries loose objects from flight to rest. A clear move writes prop->pos, runtime_pos and
// prop->stan together, while a blocked one reports the wall and tries to slide short of it. That
// move needs a projectile on the object, which objEnsureProjectile supplies; objSettle later
// stores the turn to the rest pose in it, and objEmbed ties the object to a model node instead.
// The two ray tests share *dist and the hit globals, so passing one *dist through successive tests
// leaves the nearest hit. The motion profile and the fall and spin steps work on plain values and
// touch no object.
#define OBJ_TWO_PI 6.2831855f
#define OBJ_PI 3.1415927f
// What a free object's move collides with: objects, doors, players,
// characters and path blockers.
#define OBJ_MOVE_CDTYPES (CDTYPE_OBJS | CDTYPE_DOORS | CDTYPE_PLAYERS | CDTYPE_CHRS | CDTYPE_PATHBLOCKER)

s32 g_portApplySpeedFieldPaced;

static f32 vDot(const coord3d *a, const coord3d *b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}
static f32 vLen(const coord3d *a) {
    return sqrtf(vDot(a, a));
}

// --- Moving a free object ----------------------------------------------------------------

f32 objGetWidth(ObjectRecord *obj) {
    return obj->header.type == PROPDEF_KEY ? OBJ_WIDTH_KEY : OBJ_WIDTH_DEFAULT;
}

// Returns null when there is no object, when an embedded object has no embedment, or when the pool
// gives nothing. The embedded case is tested first, so such an object gets its embedment's
// projectile and obj->projectile is left alone.
Projectile *objEnsureProjectile(PropRecord *prop) {
    ObjectRecord *obj = prop ? prop->obj : nullptr;
    if (!obj) return nullptr;
    if (obj->runtime_bitflags & RUNTIMEBITFLAG_EMBEDDED) {
        Embedment *e = obj->embedment;
        if (!e) return nullptr;
        // An embedment keeps the projectile it was given: a second call must
        // not take another pool slot and strand the first.
        if (!e->projectile) {
            e->projectile = projectileAllocate();
            if (e->projectile) e->projectile->obj = obj;
        }
        return e->projectile;
    }
    // Flag and pointer are both tested because a failed objEmbed nulls the pointer without
    // clearing the flag. In that state a new projectile is taken below.
    if ((obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) && obj->projectile) return obj->projectile;
    Projectile *p = projectileAllocate();
    if (!p) return nullptr;
    p->obj = obj;
    obj->projectile = p;
    obj->runtime_bitflags |= RUNTIMEBITFLAG_HASPROJECTILE;
    return p;
}

// Line from the current position to x, z, then the object's circle there.
static bool objPathClear(StandTile **tile, const coord3d *from, f32 x, f32 z, f32 radius, f32 top,
                         f32 bottom) {
    stanResetHits();
    // The walk runs on a copy, so the caller's tile changes only when both tests pass. The circle
    // test needs the tile the line test ended on, which is why the line goes first.
    StandTile *cursor = *tile;
    if (!stanTestLineUnobstructed(&cursor, from->x, from->z, x, z, OBJ_MOVE_CDTYPES, top, bottom, top,
                                  bottom))
        return false;
    // A result of zero or more means the circle touched something; a negative one means it fits.
    if (stanTestVolume(&cursor, x, z, radius, OBJ_MOVE_CDTYPES, top, bottom) >= 0) return false;
    *tile = cursor;
    return true;
}

// Returns 1 without moving when there is no prop, no distance to cover or no projectile, so 1
// alone does not prove a move. hitpos and normal are written only when blocked.
// g_ProjectileHitProp is cleared on every call, even those that return early.
s32 objTryMovePropWithCollision(ObjectRecord *obj, const coord3d *target, coord3d *hitpos, coord3d *normal) {
    f32 radius = objGetWidth(obj);
    g_ProjectileHitProp = nullptr;
    PropRecord *prop = obj->prop;
    if (!prop) return 1;
    coord3d cur = prop->pos;
    if (cur.x == target->x && cur.y == target->y && cur.z == target->z) return 1;
    if (!(obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) || !obj->projectile) return 1;

    // The heights for the tests are relative to the floor under the start point. A thrown object
    // covers the whole vertical span of its step: with the floor at 100 and a move from y 150 to
    // 130, bottom is 30 and top is 50. Anything else uses a thin band from 0 to 1.
    f32 floor = prop->stan ? stanGetPositionYValue(prop->stan, cur.x, cur.z) : 0.0f;
    f32 top = 1.0f, bottom = 0.0f;
    if (obj->projectile->flags & PROJECTILEFLAG_THROWN) {
        bottom = fminf(cur.y, target->y) - floor;
        top = fmaxf(cur.y, target->y) - floor;
    }
    StandTile *tile = prop->stan;
    if (objPathClear(&tile, &cur, target->x, target->z, radius, top, bottom)) {
        obj->runtime_pos = *target;
        prop->pos = *target;
        prop->stan = tile;
        return 1;
    }

    // The edge comes from the test that has just failed, so it must be fetched before the slide
    // test below resets the hits.
    coord3d a = {}, b = {};
    getCollisionEdge_maybe(&a, &b);
    // Horizontal perpendicular of the edge. For a = (0, 0) and b = (10, 0) in x, z it is (0, 0,
    // -10), normalised to (0, 0, -1). An edge without length falls back to +z.
    coord3d n = {{b.z - a.z, 0.0f, a.x - b.x}};
    f32 len = vLen(&n);
    *normal = len > 0.0f ? coord3d{{n.x / len, 0.0f, n.z / len}} : coord3d{{0.0f, 0.0f, 1.0f}};
    coord3d move = {{target->x - cur.x, target->y - cur.y, target->z - cur.z}};
    chrlvStanLineDirIntersection(&cur, &move, hitpos);

    // Slide along the same line up to just short of where the circle meets
    // the edge.
    coord3d circle = {{radius, cur.x, cur.z}}; // radius, then the centre's x and z
    coord2d ea = {a.x, a.z}, eb = {b.x, b.z}, v = {move.x, move.z};
    f32 t = calculateRayToSegmentIntersectionNormalized(&circle, &ea, &eb, &v);
    // Staying a little short keeps the circle from ending in contact with the edge. With t at 0.5
    // and an x move of 40, the object advances 19.8.
    f32 sx = cur.x + OBJ_SLIDE_FRACTION * t * move.x;
    f32 sz = cur.z + OBJ_SLIDE_FRACTION * t * move.z;
    // The failed attempt left tile at the start, and the shortened path is tested in full again
    // because something else may block it. If it fails too, x, z and the tile stay as they were.
    tile = prop->stan;
    if (objPathClear(&tile, &cur, sx, sz, radius, top, bottom)) {
        obj->runtime_pos.x = prop->pos.x = sx;
        obj->runtime_pos.z = prop->pos.z = sz;
        prop->stan = tile;
    }
    // Height is taken from the target even when the way is blocked, so a falling object keeps
    // falling along a wall instead of hanging on it.
    obj->runtime_pos.y = target->y;
    prop->pos.y = target->y;
    return 0;
}

// --- Ray tests -----------------------------------------------------------------------------

s32 propRayHitCollisionBounds(PropRecord *prop, const coord3d *start, const coord3d *end, const coord3d *dir,
                              coord3d *hitpos, coord3d *normal, f32 *dist) {
    coord2d *poly = nullptr;
    s32 n = 0;
    f32 top = 0.0f, bottom = 0.0f;
    chraiGetCollisionBounds(prop, &poly, &n, &top, &bottom);
    if (!poly || n <= 0) return 0;
    // Rejects a segment only when both ends are above the prop or both below it; one that passes
    // through the height range goes on to the edge tests.
    if ((start->y > top && end->y > top) || (start->y < bottom && end->y < bottom)) return 0;
    s32 nearest = -1;
    // Starts above the 0 to 1 range of a segment fraction, so the first crossed edge is accepted.
    f32 bestFrac = 2.0f;
    coord2d s = {start->x, start->z}, e = {end->x, end->z};
    for (s32 k = 0; k < n; k++) {
        // The polygon lies in the ground plane, with coord2d's y holding world z. The modulo joins
        // the last point to the first to close it.
        const coord2d *p = &poly[k], *q = &poly[(k + 1) % n];
        if (!doSegmentsIntersect(s.x, s.y, e.x, e.y, p->x, p->y, q->x, q->y)) continue;
        f32 f = calculateSegmentIntersectionFraction(&s, &e, p, q);
        if (f < bestFrac) {
            bestFrac = f;
            nearest = k;
        }
    }
    if (nearest < 0) return 0;
    const coord2d *p = &poly[nearest], *q = &poly[(nearest + 1) % n];
    coord3d a = {{p->x, 0.0f, p->y}}, b = {{q->x, 0.0f, q->y}}, hit;
    if (!chrlvLineLineIntersection(&a, &b, start, dir, &hit)) return 0;
    coord3d w = {{hit.x - start->x, hit.y - start->y, hit.z - start->z}};
    // This is a true distance only if dir has unit length. The caller must set *dist to its limit
    // beforehand; an equal or greater distance leaves all outputs untouched.
    f32 d = vDot(&w, dir);
    if (!(d < *dist)) return 0;
    *hitpos = hit;
    *dist = d;
    // The normal points back along the ray horizontally and does not depend on the edge that was
    // hit. A vertical ray has no horizontal part and gets +z.
    f32 h = sqrtf(dir->x * dir->x + dir->z * dir->z);
    *normal = h > 0.0f ? coord3d{{-dir->x / h, 0.0f, -dir->z / h}} : coord3d{{0.0f, 0.0f, 1.0f}};
    g_ProjectileHitProp = prop;
    // Zero and the null pointers mark a hit on bounds alone, clearing what an earlier
    // chrRayHitModel may have left.
    bodypartshot = 0;
    g_CurrentProjectileModel = nullptr;
    g_CurrentProjectileNode = nullptr;
    return 1;
}

// origin and dir describe the ray in the world, modelOrigin and modelDir the same ray in the space
// of the model's node matrices. The hit is searched in the second and hitpos is built in the
// first, so both pairs must match.
s32 chrRayHitModel(PropRecord *prop, const coord3d *origin, const coord3d *dir, f32 reach,
                   const coord3d *modelOrigin, const coord3d *modelDir, coord3d *hitpos, coord3d *normal,
                   f32 *dist) {
    ChrRecord *chr = chrFromProp(prop);
    Model *model = chr ? chr->model : nullptr;
    if (!model || !(prop->flags & PROPFLAG_ONSCREEN)) return 0;
    f32 s = getinstsize(model);
    coord3d v = {{prop->pos.x - origin->x, prop->pos.y - origin->y, prop->pos.z - origin->z}};
    // Cheap rejection by depth along the ray only: the character may lie up to its size behind the
    // origin or beyond reach. Sideways distance is left to the model test.
    f32 along = vDot(&v, dir);
    if (along < -s || along > s + reach) return 0;
    ModelHitEntry *entries = modelHitEntriesAppend(nullptr, model);
    if (!entries) return 0;
    // The search moves cursor, while entries keeps the head of the list for the release at the
    // end.
    ModelHitEntry *cursor = entries;
    coord3d mo = *modelOrigin, md = *modelDir;
    Model *hitModel = nullptr;
    ModelNode *hitNode = nullptr;
    s32 part = modelHitEntriesFindRayHit(&cursor, &mo, &md, &hitModel, &hitNode);
    s32 result = 0;
    if (part > 0 && hitModel && hitNode) {
        Mtxf *m = modelFindNodeMtx(hitModel, hitNode, 0);
        if (m) {
            coord3d mp = {
                {m->m[3][0] - modelOrigin->x, m->m[3][1] - modelOrigin->y, m->m[3][2] - modelOrigin->z}};
            // The depth is that of the hit node's matrix origin projected on the ray, not of the
            // exact surface point. Dividing by the length allows a modelDir that is not
            // normalised: a dot product of 60 with length 2 gives 30.
            f32 ml = vLen(modelDir);
            f32 d = ml > 0.0f ? vDot(&mp, modelDir) / ml : 0.0f;
            if (d < *dist) {
                *dist = d;
                *hitpos = {{origin->x + dir->x * d, origin->y + dir->y * d, origin->z + dir->z * d}};
                f32 h = sqrtf(dir->x * dir->x + dir->z * dir->z);
                *normal = h > 0.0f ? coord3d{{-dir->x / h, 0.0f, -dir->z / h}} : coord3d{{0.0f, 0.0f, 1.0f}};
                g_ProjectileHitProp = prop;
                bodypartshot = part;
                g_CurrentProjectileModel = hitModel;
                g_CurrentProjectileNode = hitNode;
                result = 1;
            }
        }
    }
    modelHitEntriesFree(entries);
    return result;
}

// --- Motion profile ------------------------------------------------------------------------

// One step of length s of the profile; true when the target was reached.
static bool objProfileStep(f32 *pos, f32 target, f32 *v, f32 accel, f32 decel, f32 maxspeed, f32 s) {
    f32 d = target - *pos;
    f32 speed = *v;
    // Distance needed to stop at this deceleration. At speed 4 and decel 0.5 it is 16, so braking
    // starts once the target is 16 or less away.
    f32 brake = speed * speed / (2.0f * decel);
    f32 next, move;
    if (d > 0.0f) {
        if (speed > 0.0f && d <= brake) {
            next = speed - decel * s;
            move = s * next;
            // Braking never drops the speed below decel, otherwise the value could stall just
            // short of the target.
            if (next < decel) {
                next = decel;
                move = s * decel;
            }
        } else if (speed >= maxspeed) {
            next = speed;
            // A speed already at or above the maximum is held, not cut back.
            move = s * next;
        } else if (speed < 0.0f) {
            // Moving away from the target: decel turns the motion round before accel takes over.
            next = fminf(speed + decel * s, maxspeed);
            move = s * next;
        } else {
            next = fminf(speed + accel * s, maxspeed);
            move = s * next;
        }
        // Arrival snaps to the target but leaves this step's speed in *v, so a caller that wants
        // rest must clear it.
        if (*pos + move >= target) {
            *pos = target;
            *v = next;
            return true;
        }
    } else {
        // Mirror of the upward case with negative speeds; a distance of exactly zero also lands
        // here.
        if (speed < 0.0f && -d <= brake) {
            next = fminf(-decel, speed + decel * s);
            move = s * next;
        } else if (speed <= -maxspeed) {
            next = speed;
            move = s * next;
        } else if (speed > 0.0f) {
            next = speed - decel * s;
            move = s * next;
        } else {
            next = fmaxf(speed - accel * s, -maxspeed);
            move = s * next;
        }
        if (*pos + move <= target) {
            *pos = target;
            *v = next;
            return true;
        }
    }
    *pos += move;
    *v = next;
    return false;
}

// Long frames are cut into unit steps, so braking starts at nearly the same place whatever the
// frame rate. With 2.6 ticks it runs two full steps and one of 0.6 and returns 3, or fewer if the
// target is reached early.
s32 chrobjApplySpeed(f32 *pos, f32 target, f32 *speed, f32 accel, f32 decel, f32 maxspeed) {
    f32 ticks;
    if (g_portApplySpeedFieldPaced == 0) {
        ticks = portAnimTicks();
    } else if (g_portApplySpeedFieldPaced == 1) {
        ticks = (f32)g_ClockTimer;
    } else {
        ticks = 1.0f;
    }
    // Written as a negation so that NaN stops here as well as zero; position and speed stay
    // unchanged.
    if (!(ticks > 0.0f)) return 0;
    s32 whole = (s32)ticks;
    f32 frac = ticks - (f32)whole;
    f32 v = *speed;
    s32 steps = 0;
    bool done = false;
    for (s32 i = 0; i < whole && !done; i++) {
        done = objProfileStep(pos, target, &v, accel, decel, maxspeed, 1.0f);
        steps++;
    }
    if (!done && frac > 0.0f) {
        objProfileStep(pos, target, &v, accel, decel, maxspeed, frac);
        steps++;
    }
    *speed = v;
    return steps;
}

// Shifts the target by one turn when that is the shorter way. From 6.0 to 0.5 the target becomes
// about 6.78, the angle rises past 2pi and is then wrapped back to 0.5. Only one turn is corrected
// each way, so both angles should come in within [0, 2pi).
s32 chrobjCallsApplySpeed(f32 *angle, f32 target, f32 *speed, f32 accel, f32 decel, f32 maxspeed) {
    if (target < *angle - OBJ_PI) {
        target += OBJ_TWO_PI;
    } else if (target >= *angle + OBJ_PI) {
        target -= OBJ_TWO_PI;
    }
    s32 steps = chrobjApplySpeed(angle, target, speed, accel, decel, maxspeed);
    if (*angle >= OBJ_TWO_PI) {
        *angle -= OBJ_TWO_PI;
    } else if (*angle < 0.0f) {
        *angle += OBJ_TWO_PI;
    }
    return steps;
}

// --- Settling ----------------------------------------------------------------------------------

static f32 clampf(f32 v, f32 lo, f32 hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

void objSettle(ObjectRecord *obj, const coord3d *contact) {
    // Cleared before the checks, so an object without a projectile also stops counting as falling.
    obj->runtime_bitflags &= ~(u32)RUNTIMEBITFLAG_FALLING;
    if (!(obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) || !obj->projectile) return;
    if (obj->header.type == PROPDEF_DOOR) {
        if (obj->prop) objFreeEmbedmentOrProjectile(obj->prop);
        return;
    }
    Projectile *p = obj->projectile;
    p->flags &= ~(u32)(PROJECTILEFLAG_AIRBORNE | PROJECTILEFLAG_STICKY);
    p->ownerprop = nullptr;

    // Quaternions hold rotation only, so the length of each matrix row is saved beside them and
    // divided out. A row of zero length is replaced by the identity row to avoid dividing by zero.
    const Mtxf *m = &obj->mtx;
    coord3d row[3];
    f32 scale[3];
    for (s32 i = 0; i < 3; i++) {
        row[i] = {{m->m[i][0], m->m[i][1], m->m[i][2]}};
        scale[i] = vLen(&row[i]);
    }
    p->unkC0 = scale[0];
    p->unkC4 = scale[1];
    p->unkC8 = scale[2];
    Mtxf rot;
    matrix_4x4_set_identity(&rot);
    for (s32 i = 0; i < 3; i++)
        for (s32 j = 0; j < 3; j++)
            rot.m[i][j] = scale[i] > 0.0f ? m->m[i][j] / scale[i] : (i == j ? 1.0f : 0.0f);
    coord3d angles;
    matrix_4x4_get_rotation_around_xyz(&rot, &angles);
    quaternion_set_rotation_around_xyzf(&angles, (quatf *)p->unk68);

    // At rest: the X axis keeps its heading, the Y axis stands straight up
    // (or down when the object lies upside down).
    coord3d x = {{rot.m[0][0], 0.0f, rot.m[0][2]}};
    f32 h = vLen(&x);
    // An X axis that points straight up or down has no heading, so world X is used.
    x = h > 0.0f ? coord3d{{x.x / h, 0.0f, x.z / h}} : coord3d{{1.0f, 0.0f, 0.0f}};
    f32 up = rot.m[1][1] < 0.0f ? -1.0f : 1.0f;
    Mtxf rest;
    matrix_4x4_set_identity(&rest);
    rest.m[0][0] = x.x, rest.m[0][1] = 0.0f, rest.m[0][2] = x.z;
    rest.m[1][0] = 0.0f, rest.m[1][1] = up, rest.m[1][2] = 0.0f;
    // z = x cross y keeps the frame right-handed.
    rest.m[2][0] = -x.z * up, rest.m[2][1] = 0.0f, rest.m[2][2] = x.x * up;
    coord3d restAngles;
    matrix_4x4_get_rotation_around_xyz(&rest, &restAngles);
    quaternion_set_rotation_around_xyzf(&restAngles, (quatf *)p->unk78);
    // A quaternion and its negative are the same rotation; matching them here keeps a blend
    // between the two from taking the long way round.
    quaternion_ensure_shortest_path((quatf *)p->unk68, (quatf *)p->unk78);
    p->unk60 = 0.0f;

    coord3d cx = {{rot.m[0][0], rot.m[0][1], rot.m[0][2]}};
    // Rounding can push the dot product slightly past 1, where acosf gives NaN. The angle a is the
    // tilt of the X axis out of the horizontal, from 0 to a quarter turn.
    f32 cosA = clampf(vDot(&cx, &x), -1.0f, 1.0f);
    f32 a = acosf(cosA);
    f32 w = cx.y;
    f32 rate;
    if (a > 0.0f && ((w > 0.0f && w > contact->y) || (w < 0.0f && w < contact->y))) {
        // Smaller tilts get a higher rate: a quarter turn gives 0.05 and an eighth gives 0.1.
        // Below a twelfth of a turn the result passes 0.15 and the final clamp holds it.
        rate = 0.05f / (4.0f * a / OBJ_TWO_PI);
    } else if (a == 0.0f) {
        rate = 0.15f;
    } else {
        coord3d sx = row[0];
        f32 s2 = scale[0] * scale[0];
        // Dividing by the squared scale yields a cosine only if contact is as long as the object's
        // scaled X row. The angle between them, per tick and as a share of the tilt, becomes the
        // rate, which continues the turn at its present pace.
        f32 c = s2 > 0.0f ? clampf(vDot(contact, &sx) / s2, -1.0f, 1.0f) : 1.0f;
        f32 delta = g_GlobalTimerDelta > 0.0f ? g_GlobalTimerDelta : 1.0f;
        rate = fabsf(acosf(c) / delta / a);
    }
    p->unk64 = clampf(rate, 0.03f, 0.15f);
}

// --- Placement -----------------------------------------------------------------------------------

void mtxOrientToNormal(const coord3d *dir, Mtxf *out) {
    // The result is a pure rotation, so callers apply the scale themselves. dir need not be
    // normalised; a zero dir stays zero and takes the vertical branch, where nothing is divided by
    // D.
    coord3d n = *dir;
    f32 l = vLen(&n);
    if (l > 0.0f) n = {{n.x / l, n.y / l, n.z / l}};
    f32 D = sqrtf(n.x * n.x + n.z * n.z);
    f32 h;
    coord3d t;
    if (D > 0.0f) {
        h = atan2f(n.z / D, -n.x / D);
        // A unit vector at right angles to n, in the vertical plane through it. Turning it by -h
        // takes out the heading, so the pitch can be read from its x and y.
        t = {{n.x * n.y / D, -D, n.y * n.z / D}};
    } else {
        h = atan2f(1.0f, 0.0f);
        t = {{0.0f, 0.0f, n.y}};
    }
    Mtxf r;
    matrix_4x4_set_rotation_around_y(-h, &r);
    mtx4RotateVecInPlace(&r, &t);
    f32 pitch = atan2f(t.x, t.y);
    Mtxf ry, rx;
    matrix_4x4_set_rotation_around_y(h - OBJ_PI / 2.0f, &ry);
    matrix_4x4_set_rotation_around_x(-OBJ_PI / 2.0f - pitch, &rx);
    matrix_4x4_multiply(&ry, &rx, out);
}

// The first bounding box of the model's file, or null.
static const ModelRoData_BoundingBoxRecord *objModelBox(Model *model) {
    if (!model || !model->obj || !modelPtrUsable(model->obj->RootNode)) return nullptr;
    // The step limit ends the walk even if damaged links form a loop.
    s32 steps = 0;
    for (ModelNode *n = model->obj->RootNode; modelPtrUsable(n) && ++steps <= 4096;
         n = modelTreeNext(n, nullptr, true))
        if (MODELNODE_KIND(n) == MODELNODE_OPCODE_BBOX && modelPtrUsable(n->Data))
            return &n->Data->BoundingBox;
    return nullptr;
}


void objPlaceOnSurface(ObjectRecord *obj, const coord3d *pos, StandTile *tile, const coord3d *normal) {
    Mtxf m;
    mtxOrientToNormal(normal, &m);
    matrix_scalar_multiply(obj->model ? obj->model->scale : 1.0f, &m);
    // Position and matrix must be on the object before the shift below, which reads the axis from
    // obj->mtx.
    objChangeShading(obj, pos, &m, tile);
    const ModelRoData_BoundingBoxRecord *box = objModelBox(obj->model);
    f32 ymin = box ? box->ymin : 0.0f;
    // Moves the object along its own Y axis until the bottom of its box touches pos. The axis
    // carries the scale, so ymin is scaled too: ymin -10 at scale 0.5 on a level floor lifts it by
    // 5. Without a box nothing shifts.
    obj->runtime_pos.x -= ymin * obj->mtx.m[1][0];
    obj->runtime_pos.y -= ymin * obj->mtx.m[1][1];
    obj->runtime_pos.z -= ymin * obj->mtx.m[1][2];
    // Must come last, since the collision polygon is computed from the shifted runtime_pos.
    chrobjCollisionRelated(obj);
}

// Returns 0 without an object or an on-screen parent, or when no embedment is free; the prop then
// keeps its rooms and parent.
s32 objEmbed(PropRecord *prop, PropRecord *parent, Model *model, ModelNode *node) {
    ObjectRecord *obj = prop ? prop->obj : nullptr;
    if (!obj || !parent || !(parent->flags & PROPFLAG_ONSCREEN)) return 0;
    Embedment *e = embedmentAllocate();
    if (!e) {
        obj->projectile = nullptr;
        return 0;
    }
    e->flags = 0;
    e->projectile = nullptr;
    obj->embedment = e;
    obj->runtime_bitflags |= RUNTIMEBITFLAG_EMBEDDED;
    // The prop leaves its rooms and the active list before it becomes a child, so it is not
    // handled both on its own and through its parent.
    chrpropDeregisterRooms(prop);
    chrpropDelist(prop);
    chrpropDisable(prop);
    if (obj->model) {
        obj->model->attachedto = model;
        obj->model->attachedto_objinst = node;
    }
    chrpropReparent(prop, parent);

    Mtxf objm = obj->mtx;
    objm.m[3][0] = obj->runtime_pos.x;
    objm.m[3][1] = obj->runtime_pos.y;
    objm.m[3][2] = obj->runtime_pos.z;
    Mtxf nodeWorld;
    Mtxf *nm = model ? modelFindNodeMtx(model, node, 0) : nullptr;
    Mtxf *v2w = g_CurrentPlayer ? g_CurrentPlayer->mtxcamtoworldf : nullptr;
    // The node matrix is relative to the camera, so the current player's camera-to-world matrix
    // brings it into the world. If either is missing, identity is used and e->matrix holds the
    // plain world placement.
    if (nm && v2w) {
        matrix_4x4_multiply(v2w, nm, &nodeWorld);
    } else {
        matrix_4x4_set_identity(&nodeWorld);
    }
    Mtxf inv;
    // Stores the object relative to the node: multiplying the node's later world matrix by
    // e->matrix gives the object's place as the node moves.
    matrix_4x4_invert_affine(&nodeWorld, &inv);
    matrix_4x4_multiply(&inv, &objm, &e->matrix);
    return 1;
}

// --- Throw and fall steps ---------------------------------------------------------------------

static f32 objRandomFrac(void) {
    // Divides by 2^32, so a 32-bit draw of 2^31 gives 0.5. The largest draws can round up to
    // exactly 1 in f32.
    return (f32)randomGetNext() / 4294967296.0f;
}

void mtxLoadRandomRotation(Mtxf *m) {
    coord3d angles;
    // Each angle lies within pi/32 of zero, about 5.6 degrees either way. It is kept small because
    // objApplySpinSteps applies the matrix once per tick.
    for (s32 i = 0; i < 3; i++)
        angles.f[i] = -OBJ_PI / 32.0f + (OBJ_PI / 16.0f) * objRandomFrac();
    matrix_4x4_set_rotation_around_xyz(&angles, m);
}

void objRandomVelocityAndSpin(coord3d *vel, Mtxf *m) {
    // Sideways speed goes up to 3.33 either way, and vertical speed starts between 0 and 6.67, so
    // the object is never thrown downwards.
    vel->x = -3.3333333f + 6.6666665f * objRandomFrac();
    vel->y = 6.6666665f * objRandomFrac();
    vel->z = -3.3333333f + 6.6666665f * objRandomFrac();
    mtxLoadRandomRotation(m);
}

void objFallStep1D(f32 *pos, f32 *vel, f32 dt) {
    // Averaging the old and new speed is exact under constant gravity, so the step size does not
    // alter the path. From speed 5, one step of 2 and two steps of 1 both move 9.44 and end at
    // speed 4.44.
    f32 v = *vel, next = v - OBJ_GRAVITY * dt;
    *pos += (v + next) * dt / 2.0f;
    *vel = next;
}

void objFallStep3D(coord3d *pos, coord3d *vel, f32 dt) {
    objFallStep1D(&pos->y, &vel->y, dt);
    pos->x += vel->x * dt;
    pos->z += vel->z * dt;
}

void objApplySpinSteps(Mtxf *mtx, const Mtxf *spin, s32 n) {
    for (s32 i = 0; i < n; i++) {
        // The product goes to a temporary because mtx is also an input. The result is not
        // renormalised, and n of zero or less leaves the matrix unchanged.
        Mtxf out;
        matrix_4x4_multiply(spin, mtx, &out);
        *mtx = out;
    }
}

void objFallStepWithSpin(coord3d *pos, coord3d *vel, Mtxf *mtx, const Mtxf *spin, s32 n) {
    // The same n is the fall time and the number of spin multiplications, which keeps both in
    // step: n = 3 makes one fall step of 3 ticks and three turns.
    objFallStep3D(pos, vel, (f32)n);
    objApplySpinSteps(mtx, spin, n);
}
