// The projectile and embedment pools, the ray tests of flying objects against
// props, and the sticky move a launched object makes each frame.
#include "game/prop/projectile.h"

#include "game/chr/chr.h"
#include "game/level/bg.h"
#include "game/level/bgquery.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/modelhit.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/player/player.h"
#include "game/prop/objdamage.h"
#include "game/player/tank.h"
#include "game/prop/objmove.h"
#include "game/prop/propcoll.h"
#include "snd.h"

#include <math.h>
#include <string.h>

// Keeps two fixed pools of motion and embedment records, finds the nearest prop on a flight
// segment, and moves launched objects by one step against rooms, props and floor tiles. An
// object's runtime bits say whether it owns a projectile directly or through an embedment, and the
// pool, release and move code all rely on them. A sticky move gathers the rooms on its path, tests
// their geometry, then tests the props in those rooms up to the wall or the target. The ray tests
// leave what they struck in shared globals that the next hit overwrites. projectilesReset has to
// run before the first allocation, because a zeroed slot counts as taken.
Projectile g_Projectiles[PROJECTILES_MAX];
Embedment g_Embedments[EMBEDMENTS_MAX];

PropRecord *g_ProjectileHitProp;
s32 bodypartshot;
Model *g_CurrentProjectileModel;
ModelNode *g_CurrentProjectileNode;
coord3d g_ProjectileHitDir, g_ProjectileHitViewDir;

// While this is null, handles_projectile_motion uses bgTestBulletHitBackground.
static ProjectileBgHitFunc s_bgHit;

void projectileSetBgHitForTest(ProjectileBgHitFunc fn) {
    s_bgHit = fn;
}

static f32 vecDot(const coord3d *a, const coord3d *b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

// --- Pools --------------------------------------------------------------------------------

void projectilesReset(void) {
    // Zero flags mean a slot in use, so after the clear each slot needs its free bit set.
    memset(g_Projectiles, 0, sizeof g_Projectiles);
    for (s32 i = 0; i < PROJECTILES_MAX; i++)
        g_Projectiles[i].flags = PROJECTILEFLAG_FREE;
    memset(g_Embedments, 0, sizeof g_Embedments);
    for (s32 i = 0; i < EMBEDMENTS_MAX; i++)
        g_Embedments[i].flags = EMBEDMENTFLAG_FREE;
}

// Writing 0 to flags also drops the free bit, which is what claims the slot. Fields not written
// here, such as mtx and unkCC, keep the last user's values until the caller fills them.
void projectileReset(Projectile *p) {
    p->flags = 0;
    p->speed = {{0.0f, 0.0f, 0.0f}};
    p->unk10 = {{0.0f, 0.0f, 0.0f}};
    p->unk1C = 0.0f;
    p->unk60 = 1.0f;
    p->ownerprop = nullptr;
    p->unk8C = 0.1f;
    p->unk90 = 0;
    p->unk94 = 0.0f;
    p->lastSfxTimer = (u32)-1;
    p->soundSlot = 0;
    p->unkA8 = 0;
    p->unkAC = (u32)-1;
    p->droptype = 0; // DROPTYPE_DEFAULT
    p->refreshrate = 0;
    p->unkC0 = p->unkC4 = p->unkC8 = 1.0f;
    p->age = 0;
    p->obj = nullptr;
    p->unkE8 = 0;
}

static Projectile *objProjectileOf(ObjectRecord *obj);

// Takes the first free slot, or else reclaims the one with the lowest unkE8 among those that have
// an object. With values 40, 12 and 30 the slot holding 12 goes; on a tie the lower index goes.
// Slots without an object are never reclaimed, so the result is null when all are in use and none
// has one.
Projectile *projectileAllocate(void) {
    Projectile *p = nullptr;
    for (s32 i = 0; i < PROJECTILES_MAX && !p; i++)
        if (g_Projectiles[i].flags & PROJECTILEFLAG_FREE) p = &g_Projectiles[i];
    if (!p) {
        // All in use: the launch made longest ago gives its slot up, and its
        // object goes at its next tick.
        for (s32 i = 0; i < PROJECTILES_MAX; i++) {
            Projectile *q = &g_Projectiles[i];
            if (q->obj && (!p || q->unkE8 < p->unkE8)) p = q;
        }
        if (!p) return nullptr;
        ObjectRecord *victim = p->obj;
        // Only an object whose record still is this slot loses it: a weapon
        // record reused since it let go of the slot is somebody else's now.
        if (objProjectileOf(victim) == p) {
            // The shared release finds the object through its prop, so it can be used only while
            // prop and object still point at each other. Otherwise the link is undone by hand.
            if (victim->prop && victim->prop->obj == victim) {
                objFreeEmbedmentOrProjectile(victim->prop);
            } else {
                projectileFree(p);
                victim->runtime_bitflags &= ~(u32)(RUNTIMEBITFLAG_HASPROJECTILE | RUNTIMEBITFLAG_EMBEDDED);
                victim->projectile = nullptr;
            }
            victim->runtime_bitflags |= RUNTIMEBITFLAG_REMOVE;
        }
    }
    // The reset has to follow the release above, which marks this same slot free; the reset claims
    // it again and clears the old obj.
    projectileReset(p);
    return p;
}

// Marks the slot free and stops its sounds if it was launching, but leaves the owner's pointer and
// runtime bits alone. Callers must clear those themselves, or the object would go on using a slot
// that can be handed out again.
void projectileFree(Projectile *p) {
    if (!p) return;
    if (p->flags & PROJECTILEFLAG_LAUNCHING) {
        for (s32 i = 0; i < 2; i++)
            if (p->sounds[i] && sndGetPlayingState(p->sounds[i])) sndDeactivate(p->sounds[i]);
    }
    p->flags |= PROJECTILEFLAG_FREE;
}

// Unlike projectileAllocate, a full pool reclaims nothing and gives null, so callers must handle
// that.
Embedment *embedmentAllocate(void) {
    for (s32 i = 0; i < EMBEDMENTS_MAX; i++) {
        Embedment *e = &g_Embedments[i];
        if (e->flags & EMBEDMENTFLAG_FREE) {
            e->flags = 0;
            e->projectile = nullptr;
            return e;
        }
    }
    return nullptr;
}

void embedmentFree(Embedment *e) {
    if (e) e->flags |= EMBEDMENTFLAG_FREE;
}

s32 projectilesFreeCount(void) {
    s32 n = 0;
    for (const Projectile &p : g_Projectiles) n += (p.flags & PROJECTILEFLAG_FREE) != 0;
    return n;
}

s32 embedmentsFreeCount(void) {
    s32 n = 0;
    for (const Embedment &e : g_Embedments) n += (e.flags & EMBEDMENTFLAG_FREE) != 0;
    return n;
}

void objFreeEmbedmentOrProjectile(PropRecord *prop) {
    ObjectRecord *obj = prop ? prop->obj : nullptr;
    if (!obj) return;
    // The embedded bit is tested first, in the same order as objProjectileOf. An embedment may
    // hold a projectile of its own, which has to go back to its pool before the pointer to it is
    // cleared.
    if (obj->runtime_bitflags & RUNTIMEBITFLAG_EMBEDDED) {
        Embedment *e = obj->embedment;
        if (e) {
            if (e->projectile) projectileFree(e->projectile);
            e->projectile = nullptr;
            embedmentFree(e);
        }
        obj->runtime_bitflags &= ~(u32)RUNTIMEBITFLAG_EMBEDDED;
    } else if (obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) {
        projectileFree(obj->projectile);
        obj->runtime_bitflags &= ~(u32)RUNTIMEBITFLAG_HASPROJECTILE;
    }
    obj->projectile = nullptr;
}

// The object's moving record: its own projectile or its embedment's.
static Projectile *objProjectileOf(ObjectRecord *obj) {
    if (!obj) return nullptr;
    if (obj->runtime_bitflags & RUNTIMEBITFLAG_EMBEDDED)
        return obj->embedment ? obj->embedment->projectile : nullptr;
    if (obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) return obj->projectile;
    return nullptr;
}

// Starts the room list with the room of the prop's floor tile, or empty without a tile;
// handles_projectile_motion then carries it from move to move. The projectile must already be
// attached and its runtime bit set, otherwise nothing happens.
void projectileSetSticky(PropRecord *prop) {
    Projectile *p = objProjectileOf(prop ? prop->obj : nullptr);
    if (!p) return;
    p->flags |= PROJECTILEFLAG_STICKY;
    p->unkCC[0] = prop->stan ? (u8)getTileRoom(prop->stan) : PROP_ROOM_END;
    p->unkCC[1] = PROP_ROOM_END;
}

// --- Ray tests -------------------------------------------------------------------------------

s32 projectileTestPropBoundingSphere(const coord3d *origin, const coord3d *dir, const coord3d *centre,
                                     f32 radius) {
    coord3d v = {{centre->x - origin->x, centre->y - origin->y, centre->z - origin->z}};
    f32 dv = vecDot(dir, &v);
    // A centre level with or behind the origin is a miss, even if the origin lies inside the
    // sphere.
    if (dv <= 0.0f) return 0;
    // Compares the squared distance from centre to line with the squared radius, multiplied
    // through by the squared length of dir, so dir need not be a unit vector and no root is taken.
    // With dir (0,0,1), offset (3,0,4) and radius 3, dv is 4 and 16 >= (25 - 9) * 1 holds: a
    // grazing touch counts. Distance along the ray has no upper limit here.
    return dv * dv >= (vecDot(&v, &v) - radius * radius) * vecDot(dir, dir);
}

// The camera's matrices of the current player, or null before a view exists.
static Mtxf *projWorldToCam(void) {
    return g_CurrentPlayer ? g_CurrentPlayer->mtxworldtocamf : nullptr;
}
static Mtxf *projCamToWorld(void) {
    return g_CurrentPlayer ? g_CurrentPlayer->mtxcamtoworldf : nullptr;
}

// The object's model against a camera-space ray: the world hit point and
// normal, the model and node struck.
static s32 projectileLineTestModel(PropRecord *prop, const coord3d *camOrigin, const coord3d *camDir,
                                   const coord3d *worldDir, coord3d *hitpos, coord3d *normal,
                                   ModelNode **nodeOut) {
    ObjectRecord *obj = prop->obj;
    Model *model = obj->model;
    Mtxf *camToWorld = projCamToWorld();
    if (!model || !model->obj || !camToWorld) return 0;
    HitThing hit = {};
    s32 mtxindex = 0;
    ModelNode *node = nullptr;
    // Local copies keep the shared ray unchanged for the props tested after this one.
    coord3d o = *camOrigin, d = *camDir;
    bool found = false;
    if (prop->type == PROP_TYPE_DOOR) {
        // A door is searched from its root once the ray meets its box.
        const ModelRoData_BoundingBoxRecord *box =
            (const ModelRoData_BoundingBoxRecord *)((DoorRecord *)obj)->bbox;
        Mtxf *root = getsubmatrix(model);
        if (!root || !modelTestRayIntersectsTransformedBBox(box, root, &o, &d)) return 0;
        found = propobjFindHit(model, model->obj->RootNode, &o, &d, &hit, &mtxindex, &node) > 0;
    } else {
        ModelNode *cand = nullptr;
        // The first candidate with a hit ends the search; later ones are not compared for
        // distance. The guard stops it after 256 candidates.
        s32 guard = 0;
        while (!found && ++guard <= 256 && modelFindNextProjectileHitCandidate(model, &o, &d, &cand) > 0)
            found = propobjFindHit(model, cand, &o, &d, &hit, &mtxindex, &node) > 0;
    }
    if (!found || !node) return 0;
    // The hit is in the node's own space, so the node's matrix takes it to camera space and
    // camToWorld then takes it to world space. Without a node matrix it is treated as being in
    // camera space already. The normal is only rotated, since a direction must not pick up the
    // translation.
    Mtxf *m = modelFindNodeMtx(model, node, 0);
    coord3d p = hit.hitpos, n = hit.normal;
    if (m) {
        mtx4TransformVecInPlace(m, &p);
        mtx4RotateVecInPlace(m, &n);
    }
    mtx4TransformVecInPlace(camToWorld, &p);
    mtx4RotateVecInPlace(camToWorld, &n);
    // The normal is made to face against the flight: for direction (0,0,1), a normal of (0,0,1)
    // becomes (0,0,-1).
    if (vecDot(&n, worldDir) > 0.0f) n = {{-n.x, -n.y, -n.z}};
    // A normal without length cannot be scaled to one, so a fixed unit vector replaces it and
    // callers still get a unit normal.
    f32 len = sqrtf(vecDot(&n, &n));
    if (len > 0.0f) {
        n = {{n.x / len, n.y / len, n.z / len}};
    } else {
        n = {{0.0f, 0.0f, 1.0f}};
    }
    *hitpos = p;
    *normal = n;
    *nodeOut = node;
    return 1;
}

// One segment in both world and camera space, prepared once per query so that each prop can be
// tested in the space its test needs.
typedef struct ProjectileRay {
    coord3d origin, end, dir; // world, dir unit
    f32 length;
    coord3d camOrigin, camDir;
} ProjectileRay;

static s32 projectileTestObjectCollision(PropRecord *prop, const ProjectileRay *ray, f32 *dist,
                                         coord3d *hitpos, coord3d *normal, Model **modelOut,
                                         ModelNode **nodeOut) {
    ObjectRecord *obj = prop->obj;
    Model *model = obj ? obj->model : nullptr;
    f32 R = model ? getinstsize(model) : 0.0f;
    coord3d v = {{prop->pos.x - ray->origin.x, prop->pos.y - ray->origin.y, prop->pos.z - ray->origin.z}};
    // A rough range check along the ray, widened by the model's size: with length 10 and size 2,
    // centres from -2 to 12 pass. For a prop with a parent the value is set to 0, so its position
    // cannot rule it out.
    f32 along = prop->parent ? 0.0f : vecDot(&v, &ray->dir);
    if (along < -R || along > ray->length + R) return 0;
    // On-screen props are tested against the model itself, and a miss there is final. The others
    // get the sphere test and then their collision bounds.
    if ((prop->flags & PROPFLAG_ONSCREEN) && model) {
        coord3d p, n;
        ModelNode *node = nullptr;
        if (!projectileLineTestModel(prop, &ray->camOrigin, &ray->camDir, &ray->dir, &p, &n, &node)) return 0;
        coord3d w = {{p.x - ray->origin.x, p.y - ray->origin.y, p.z - ray->origin.z}};
        f32 d = vecDot(&w, &ray->dir);
        // The model test follows an endless line, so hits behind the start or beyond the end are
        // dropped here.
        if (d < 0.0f || d > ray->length) return 0;
        *dist = d;
        *hitpos = p;
        *normal = n;
        *modelOut = model;
        *nodeOut = node;
        return 1;
    }
    if (!projectileTestPropBoundingSphere(&ray->origin, &ray->dir, &prop->pos, R)) return 0;
    // Starts from the caller's nearest distance, which the bounds test receives along with the
    // ray.
    f32 d = *dist;
    if (!propRayHitCollisionBounds(prop, &ray->origin, &ray->end, &ray->dir, hitpos, normal, &d)) return 0;
    *dist = d;
    *modelOut = model;
    *nodeOut = model && model->obj ? model->obj->RootNode : nullptr;
    return 1;
}

static void projectileTestObjectCollisionRecursive(PropRecord *prop, const ProjectileRay *ray, f32 *best,
                                                   coord3d *hitpos, coord3d *normal, s32 *found, s32 depth) {
    // Results go to locals first, so a test that fails or finds something farther away leaves the
    // best hit untouched. The comparison is strict: at equal distance the earlier prop stays.
    f32 d = *best;
    coord3d p, n;
    Model *model = nullptr;
    ModelNode *node = nullptr;
    if (projectileTestObjectCollision(prop, ray, &d, &p, &n, &model, &node) && d < *best) {
        *best = d;
        *hitpos = p;
        *normal = n;
        *found = 1;
        g_ProjectileHitProp = prop;
        bodypartshot = -1;
        g_CurrentProjectileModel = model;
        g_CurrentProjectileNode = node;
    }
    // Children are tested even if the parent was missed, but only below an on-screen parent. The
    // depth limit and the guard on the sibling walk bound the work if the links form a loop.
    if (!(prop->flags & PROPFLAG_ONSCREEN) || depth >= 8) return;
    s32 guard = 0;
    // From the newest child through the older ones.
    for (PropRecord *c = prop->child; c && ++guard <= PROP_ACTIVE_MAX; c = c->prev) {
        if ((c->type == PROP_TYPE_OBJ || c->type == PROP_TYPE_WEAPON || c->type == PROP_TYPE_DOOR) &&
            c->obj && (c->flags & PROPFLAG_ONSCREEN))
            projectileTestObjectCollisionRecursive(c, ray, best, hitpos, normal, found, depth + 1);
    }
}

// Tests the props listed for the rooms and shortens best with each nearer hit, so the result does
// not depend on list order except for ties. On a return of 0 the caller must not use hitpos and
// normal. The ignored prop is skipped together with its children.
s32 projectileFindCollidingProp(PropRecord *ignore, const coord3d *start, const coord3d *end, u32 types,
                                coord3d *hitpos, coord3d *normal, const s32 *rooms) {
    ProjectileRay ray;
    ray.origin = *start;
    ray.end = *end;
    ray.dir = {{end->x - start->x, end->y - start->y, end->z - start->z}};
    ray.length = sqrtf(vecDot(&ray.dir, &ray.dir));
    // A segment without length has no direction and would divide by zero below.
    if (ray.length == 0.0f || types == 0) return 0;
    ray.dir = {{ray.dir.x / ray.length, ray.dir.y / ray.length, ray.dir.z / ray.length}};
    ray.camOrigin = ray.origin;
    ray.camDir = ray.dir;
    // Without a current player or camera matrix the camera copy simply stays equal to the world
    // ray.
    if (Mtxf *w2c = projWorldToCam()) {
        mtx4TransformVecInPlace(w2c, &ray.camOrigin);
        mtx4RotateVecInPlace(w2c, &ray.camDir);
    }
    s16 props[ROOM_PROP_QUERY_ENTRIES];
    const s32 np = roomCopyProps(rooms, props);
    // Starting at the segment's length limits object hits to those before its end.
    f32 best = ray.length;
    s32 found = 0;
    for (s32 i = 0; i < np; i++) {
        if (props[i] >= PROP_POOL_SIZE) continue;
        PropRecord *prop = &g_Props[props[i]];
        if (prop == ignore) continue;
        switch (prop->type) {
        case PROP_TYPE_OBJ:
        case PROP_TYPE_WEAPON:
        case PROP_TYPE_DOOR: {
            ObjectRecord *obj = prop->obj;
            if (!obj || (obj->runtime_bitflags & RUNTIMEBITFLAG_NOPROJECTILEHIT) ||
                (obj->flags2 & PROPFLAG2_THROWTHROUGH))
                continue;
            // The tank the player rides, while its collision is off.
            if (obj == get_ptr_for_players_tank() && (obj->header.state & PROPSTATE_COLLISIONOFF)) continue;
            if (prop->type == PROP_TYPE_DOOR) {
                // A door must pass both the general door bit and propIsOfCdType, which can narrow
                // the choice further.
                if (!(types & CDTYPE_DOORS) || !propIsOfCdType(prop, types)) continue;
            } else if (!(types & CDTYPE_OBJS)) {
                continue;
            }
            projectileTestObjectCollisionRecursive(prop, &ray, &best, hitpos, normal, &found, 0);
            break;
        }
        case PROP_TYPE_CHR: {
            ChrRecord *chr = chrFromProp(prop);
            if (!chr || (chr->flags2 & FLAGS2_DONT_POINT_AT_JARN) || !(types & CDTYPE_CHRS)) continue;
            if (chrRayHitModel(prop, &ray.origin, &ray.dir, ray.length, &ray.camOrigin, &ray.camDir, hitpos,
                               normal, &best))
                found = 1;
            break;
        }
        case PROP_TYPE_PLAYER:
        case PROP_TYPE_VIEWER: {
            s32 n = getPlayerPointerIndex(prop);
            if (n < 0 || !g_playerPointers[n] || !g_playerPointers[n]->collisionenabled) continue;
            // Without a character record there is no body to test, so the collision bounds are
            // used.
            if (!chrFromProp(prop)) {
                if (propRayHitCollisionBounds(prop, &ray.origin, &ray.end, &ray.dir, hitpos, normal, &best))
                    found = 1;
            } else if (types & CDTYPE_PLAYERS) {
                if (chrRayHitModel(prop, &ray.origin, &ray.dir, ray.length, &ray.camOrigin, &ray.camDir,
                                   hitpos, normal, &best))
                    found = 1;
            }
            break;
        }
        default:
            break;
        }
    }
    if (!found) return 0;
    // Both directions are published only on a hit, so a miss leaves those of an earlier ray in
    // place.
    g_ProjectileHitDir = ray.dir;
    g_ProjectileHitViewDir = ray.camDir;
    return 1;
}

// --- The sticky move -------------------------------------------------------------------------

s32 objMoveWithProjectile(ObjectRecord *obj, const coord3d *target, coord3d *hitpos, coord3d *normal,
                          s32 stick, s32 clearpath) {
    // Both routes fill hitpos and normal, but stick and clearpath matter only to the sticky one.
    Projectile *p = objProjectileOf(obj);
    if (p && (p->flags & PROJECTILEFLAG_STICKY))
        return handles_projectile_motion(obj, target, hitpos, normal, stick, clearpath);
    return objTryMovePropWithCollision(obj, target, hitpos, normal);
}

// The rooms a segment passes through from the projectile's rooms, plus the
// rooms drawn this frame, ended by -1; the rooms at its end into finalRooms.
static void projectileSegmentRooms(const Projectile *p, const coord3d *from, const coord3d *to, s32 *list,
                                   u8 *finalRooms) {
    // The list must hold PROJECTILE_SEGMENT_ROOMS + PROJECTILE_VISIBLE_ROOMS + 1 entries. Nothing
    // here removes a room that is both on the path and visible, so it can appear twice.
    u8 start[PROP_ROOMS_MAX + 1];
    s32 k = 0;
    for (; k < PROP_ROOMS_MAX && p->unkCC[k] != PROP_ROOM_END; k++)
        start[k] = p->unkCC[k];
    start[k] = PROP_ROOM_END;
    // The caller's finalRooms must have 16 bytes. Filling it with end marks makes it read as empty
    // if the search writes nothing.
    memset(finalRooms, PROP_ROOM_END, 16);
    s32 n = 0;
    bgFindRoomsAlongSegment(from, to, start, finalRooms, list, &n, PROJECTILE_SEGMENT_ROOMS);
    n += bgCopyVisibleRoomsToList(list + n, PROJECTILE_VISIBLE_ROOMS);
    list[n] = -1;
}

// Accepts the ends in either order, both included: 3 lies between 5 and 2. If both ends are equal,
// only that exact value passes.
static bool projBetween(f32 v, f32 a, f32 b) {
    return a <= b ? v >= a && v <= b : v >= b && v <= a;
}

// Finds the first obstacle, settles the new position and result, then updates the floor tile and
// the room list. With clearpath set, a contact returns before anything on the object changes,
// though a free path still moves it. An object that is not sticky or has nowhere to go returns 1
// at once.
s32 handles_projectile_motion(ObjectRecord *obj, const coord3d *target, coord3d *hitpos, coord3d *normal,
                              s32 stick, s32 clearpath) {
    // Cleared before the early returns so that a prop from an earlier ray is not taken for this
    // move's hit.
    g_ProjectileHitProp = nullptr;
    Projectile *p = objProjectileOf(obj);
    PropRecord *prop = obj->prop;
    coord3d pos = obj->runtime_pos;
    if (!prop || !p || !(p->flags & PROJECTILEFLAG_STICKY)) return 1;
    if (pos.x == target->x && pos.y == target->y && pos.z == target->z) return 1;

    s32 rooms[PROJECTILE_SEGMENT_ROOMS + PROJECTILE_VISIBLE_ROOMS + 1];
    u8 finalRooms[16];
    projectileSegmentRooms(p, &pos, target, rooms, finalRooms);

    // The room geometry: a later room's hit replaces an earlier one.
    bool wall = false;
    f32 scale = get_room_data_float2();
    ProjectileBgHitFunc bgHit = s_bgHit ? s_bgHit : bgTestBulletHitBackground;
    for (s32 i = 0; rooms[i] >= 0; i++) {
        HitThing hit = {};
        if (!bgHit(&pos, target, rooms[i], &hit)) continue;
        // Room hits come back in the rooms' own scale and must be brought to world units before
        // being compared with the move.
        coord3d h = {{hit.hitpos.x * scale, hit.hitpos.y * scale, hit.hitpos.z * scale}};
        if (!projBetween(h.x, pos.x, target->x) || !projBetween(h.y, pos.y, target->y) ||
            !projBetween(h.z, pos.z, target->z))
            continue;
        // A hit exactly at the start is ignored; otherwise an object already touching a surface
        // could not move away from it.
        if (h.x == pos.x && h.y == pos.y && h.z == pos.z) continue;
        wall = true;
        *hitpos = h;
        f32 len = sqrtf(vecDot(&hit.normal, &hit.normal));
        *normal = len > 0.0f ? coord3d{{hit.normal.x / len, hit.normal.y / len, hit.normal.z / len}}
                             : coord3d{{0.0f, 0.0f, 1.0f}};
    }

    coord3d newpos = pos;
    s32 result;
    coord3d ph, pn;
    if (wall) {
        coord3d move = {{target->x - pos.x, target->y - pos.y, target->z - pos.z}};
        f32 mlen = sqrtf(vecDot(&move, &move));
        // Stops the object just short of the wall. A move of 2 along x that hits at 1.5 ends at
        // 1.4; a move of only 0.06 is pulled back by half, 0.03, rather than by more than its own
        // length.
        f32 back = mlen > PROJECTILE_WALL_PULLBACK ? PROJECTILE_WALL_PULLBACK : mlen * 0.5f;
        coord3d end = *hitpos;
        if (mlen > 0.0f) {
            end.x -= move.x / mlen * back;
            end.y -= move.y / mlen * back;
            end.z -= move.z / mlen * back;
        }
        // Props are searched only as far as the pulled-back end, so one in front of the wall
        // replaces the wall's hit point and normal, and one behind it is not reached.
        if (projectileFindCollidingProp(prop, &pos, &end, PROJECTILE_CDTYPES, &ph, &pn, rooms)) {
            *hitpos = ph;
            *normal = pn;
            if (clearpath) return 0;
            // The object stays where it was, so the rooms are worked out again for a segment from
            // pos to pos. Without this, the rooms at the unreached target would be stored below.
            projectileSegmentRooms(p, &pos, &pos, rooms, finalRooms);
            result = stick ? 2 : 0;
        } else if (stick) {
            if (clearpath) return 2;
            coord3d wallpoint = *hitpos;
            // When sticking to a wall, runtime_pos stays at the start: the caller gets the contact
            // point through hitpos, while the room list already moves on to that point.
            projectileSegmentRooms(p, &pos, &wallpoint, rooms, finalRooms);
            result = 2;
        } else {
            if (clearpath) return 0;
            newpos = end;
            result = 0;
        }
    } else if (projectileFindCollidingProp(prop, &pos, target, PROJECTILE_CDTYPES, &ph, &pn, rooms)) {
        *hitpos = ph;
        *normal = pn;
        if (clearpath) return 1;
        projectileSegmentRooms(p, &pos, &pos, rooms, finalRooms);
        result = stick ? 2 : 0;
    } else {
        newpos = *target;
        result = 1;
    }
    obj->runtime_pos = newpos;

    // The floor tile: walked to while the object has one, searched for below
    // it once it has lost it.
    if (!(p->flags & PROJECTILEFLAG_NOFLOOR)) {
        // The walk works on a local copy, so a failed walk leaves prop->stan as it was.
        StandTile *tile = prop->stan;
        if (tile && walkTilesBetweenPoints_NoCallback(&tile, prop->pos.x, prop->pos.z, newpos.x, newpos.z)) {
            prop->stan = tile;
            prop->pos.x = newpos.x;
            prop->pos.z = newpos.z;
        } else {
            p->flags |= PROJECTILEFLAG_NOFLOOR;
            prop->flags |= PROPFLAG_OWNROOMS;
        }
    }
    // Not an else branch: a tile lost just above is searched for again within the same move, using
    // the rooms gathered for it.
    if (p->flags & PROJECTILEFLAG_NOFLOOR) {
        u8 search[PROJECTILE_SEGMENT_ROOMS + PROJECTILE_VISIBLE_ROOMS + 1];
        s32 n = 0;
        // The int list ends with a negative value, but the tile search takes bytes ended by
        // PROP_ROOM_END, so the copy stops at either.
        for (; rooms[n] >= 0 && rooms[n] < PROP_ROOM_END; n++)
            search[n] = (u8)rooms[n];
        search[n] = PROP_ROOM_END;
        f32 floor;
        // Finding a tile ends the lost state: both flags set on losing it are cleared together,
        // and the next move walks tiles again.
        if (StandTile *below = stanFindTileBelowPos(&newpos, search, &floor)) {
            prop->stan = below;
            prop->pos.x = newpos.x;
            prop->pos.z = newpos.z;
            p->flags &= ~(u32)PROJECTILEFLAG_NOFLOOR;
            prop->flags &= (u8)~PROPFLAG_OWNROOMS;
        }
    }
    prop->pos.y = newpos.y;

    // These rooms are where the next move's search starts. unkCC has 8 bytes, so PROP_ROOMS_MAX
    // may be at most 7 to leave space for the end mark.
    s32 k = 0;
    for (; k < PROP_ROOMS_MAX && finalRooms[k] != PROP_ROOM_END; k++)
        p->unkCC[k] = finalRooms[k];
    p->unkCC[k] = PROP_ROOM_END;
    return result;
}
