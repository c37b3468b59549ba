// Prop against prop on the floor plane: the separating-axis test both ways,
// circle and point against a polygon, the clearance test of a prop's
// footprint; the vehicle's brush with a player and its ground alignment;
// tinted-glass opacity by distance.
#include "game/prop/objmove.h"

#include "game/chr/chr.h"
#include "game/core/frametiming.h"
#include "game/level/stan.h"
#include "game/level/stanmath.h"
#include "game/model/modelinst.h"
#include "game/player/player.h"
#include "game/prop/propcoll.h"
#include "game/prop/setupfile.h"

#include <math.h>
#include <string.h>


// Result of the latest propTestClearance: the prop that stopped it, or null when it found none.
// portVehiclePlayerBrush reads it, so no other clearance test may run in between.
PropRecord *s_portCollideBlocker;
// One prop that propTestClearance passes over. It stays in force until changed, so a caller has to
// put the old value back after its test.
PropRecord *s_portCollideSkip;
PortVehicleCarry s_portVehicleCarry[VEHICLE_CARRY_SLOTS];
PortVehicleCarry s_portVehicleCarryPending;

// --- Polygons ------------------------------------------------------------------------------

static f32 polyProject(const coord2d *nrm, const coord2d *p) {
    return nrm->x * p->x + nrm->y * p->y;
}
static s32 signOf(f32 v) {
    return v > 0.0f ? 1 : v < 0.0f ? -1 : 0;
}

// Returns 1 when the line through some edge of a has no vertex of b strictly on a's side. Vertices
// of b lying on that line do not count, so polygons that share only an edge come out as apart. For
// a unit square's edge (0,0)-(1,0) the normal is (0,-1) and a's side is negative; a b wholly at y
// -2 projects to +2 and is separated.
s32 chrobjSeparatingAxisTheorem(const coord2d *a, s32 na, const coord2d *b, s32 nb) {
    for (s32 i = 0; i < na; i++) {
        const coord2d *p0 = &a[i], *p1 = &a[(i + 1) % na];
        // A zero-length edge has no normal, so its point is tested against b directly; a point
        // inside b rules out any separation.
        if (p0->x == p1->x && p0->y == p1->y) {
            coord3d pt = {{p0->x, 0.0f, p0->y}};
            if (chrpropTestPointInPolygon(&pt, b, nb)) return 0;
            continue;
        }
        coord2d nrm = {p1->y - p0->y, p0->x - p1->x};
        f32 edge = polyProject(&nrm, p0);
        // A's side of the edge: its first vertex off the line, else the
        // mirror image of B's first vertex off it.
        s32 side = 0;
        for (s32 k = 2; k < na && !side; k++)
            side = signOf(polyProject(&nrm, &a[(i + k) % na]) - edge);
        // Reached when a is flat along this edge, such as a two-point polygon. Taking the side
        // opposite b's first vertex off the line means b must have vertices on both sides to avoid
        // being separated.
        for (s32 k = 0; k < nb && !side; k++)
            side = -signOf(polyProject(&nrm, &b[k]) - edge);
        if (!side) continue;
        bool onASide = false;
        for (s32 k = 0; k < nb && !onASide; k++)
            onASide = signOf(polyProject(&nrm, &b[k]) - edge) == side;
        if (!onASide) return 1;
    }
    return 0;
}

// Both orders are needed, since each call tries only the edge normals of its first polygon.
s32 chrobjTestPolygonsTouchingOrOverlap2D(const coord2d *a, s32 na, const coord2d *b, s32 nb) {
    return !chrobjSeparatingAxisTheorem(a, na, b, nb) && !chrobjSeparatingAxisTheorem(b, nb, a, na);
}

// Tests the circle against the outline only: a centre deeper inside than radius gives 0.
// propTestClearance therefore pairs it with a point-in-polygon test.
s32 chrobjTestPointPolygonCollision(const coord3d *point, f32 radius, const coord2d *polygon, s32 n) {
    for (s32 k = 0; k < n; k++) {
        const coord2d *a = &polygon[k], *b = &polygon[(k + 1) % n];
        f32 d = fabsf(stanGetSignedPointLineDistance(a->x, a->y, b->x, b->y, point->x, point->z));
        if (!(d < radius)) continue;
        coord2d p = {point->x, point->z};
        // The distance above is to the endless line, so a point near that line must also be within
        // radius of an end point or project onto the edge itself.
        if (distBetweenPoints2d(&p, a) < radius || distBetweenPoints2d(&p, b) < radius ||
            stanPointProjectsOntoEdge(a->x, a->y, b->x, b->y, p.x, p.y))
            return 1;
    }
    return 0;
}

// Gives 0 inside, the distance to the nearest edge outside, and -1 for an empty polygon.
f32 portPointPolygonDist2D(const coord2d *polygon, s32 n, f32 x, f32 z) {
    if (n <= 0) return -1.0f;
    bool inside = false;
    f32 best = -1.0f;
    for (s32 k = 0; k < n; k++) {
        const coord2d *a = &polygon[k], *b = &polygon[(k + 1) % n];
        // Even-odd crossing count. The two comparisons must differ, which leaves out edges of
        // constant z, so the division has no zero divisor.
        if ((a->y > z) != (b->y > z) && x < a->x + (z - a->y) * (b->x - a->x) / (b->y - a->y))
            inside = !inside;
        f32 ex = b->x - a->x, ez = b->y - a->y, len2 = ex * ex + ez * ez;
        f32 t = len2 > 0.0f ? ((x - a->x) * ex + (z - a->y) * ez) / len2 : 0.0f;
        t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
        f32 dx = a->x + t * ex - x, dz = a->y + t * ez - z;
        f32 d = sqrtf(dx * dx + dz * dz);
        if (best < 0.0f || d < best) best = d;
    }
    return inside ? 0.0f : best;
}

// --- Clearance -----------------------------------------------------------------------------

static bool rangesMeet(f32 lo1, f32 hi1, f32 lo2, f32 hi2) {
    return !(hi1 < lo2 || hi2 < lo1);
}

// Returns 1 when clear, 0 at the first blocker in room-list order, which need not be the nearest.
// A prop without a footprint counts as clear.
s32 propTestClearance(PropRecord *prop) {
    s_portCollideBlocker = nullptr;
    coord2d *poly = nullptr;
    s32 n = 0;
    f32 top = 0.0f, bottom = 0.0f;
    chraiGetCollisionBounds(prop, &poly, &n, &top, &bottom);
    if (!poly || n <= 0) return 1;
    s32 rooms[PROP_ROOMS_MAX + 1];
    chraiGetPropRoomIds(prop, rooms);
    roomGetProps(rooms);
    s16 list[ROOM_PROP_QUERY_ENTRIES];
    s32 count = 0;
    for (; count < ROOM_PROP_QUERY_ENTRIES - 1 && ptr_list_object_lookup_indices &&
           ptr_list_object_lookup_indices[count] >= 0;
         count++)
        list[count] = ptr_list_object_lookup_indices[count];
    bool isDoor = prop->type == PROP_TYPE_DOOR;
    for (s32 i = 0; i < count; i++) {
        if (list[i] >= PROP_POOL_SIZE) continue;
        PropRecord *other = &g_Props[list[i]];
        if (other == prop || other == s_portCollideSkip) continue;
        switch (other->type) {
        case PROP_TYPE_CHR:
        case PROP_TYPE_PLAYER:
        case PROP_TYPE_VIEWER: {
            ChrRecord *chr = other->type == PROP_TYPE_CHR ? chrFromProp(other) : nullptr;
            if (chr && (chr->chrflags & CHRFLAG_HIDDEN)) continue;
            f32 radius = 0.0f, height = 0.0f, step = 0.0f;
            chrpropGetCollisionBounds(other, &radius, &height, &step);
            f32 ground = propGetGroundHeight(other);
            if (!rangesMeet(ground, ground + height, bottom, top)) continue;
            if (!chrpropTestPointInPolygon(&other->pos, poly, n) &&
                !chrobjTestPointPolygonCollision(&other->pos, radius, poly, n))
                continue;
            s_portCollideBlocker = other;
            if (chr && isDoor) chr->hidden |= CHRHIDDEN_OFFSCREEN_PATROL;
            return 0;
        }
        case PROP_TYPE_OBJ:
        case PROP_TYPE_WEAPON:
        case PROP_TYPE_DOOR: {
            if (other->type == PROP_TYPE_DOOR && isDoor) continue;
            if (!other->obj) continue;
            if (isDoor && other->type != PROP_TYPE_DOOR &&
                (other->obj->header.type == PROPDEF_AIRCRAFT || other->obj->header.type == PROPDEF_SAFE))
                continue;
            coord2d *poly2 = nullptr;
            s32 n2 = 0;
            f32 top2 = 0.0f, bottom2 = 0.0f;
            chraiGetCollisionBounds(other, &poly2, &n2, &top2, &bottom2);
            if (!poly2 || n2 <= 0 || !rangesMeet(bottom2, top2, bottom, top)) continue;
            if (!chrobjTestPolygonsTouchingOrOverlap2D(poly, n, poly2, n2)) continue;
            s_portCollideBlocker = other;
            return 0;
        }
        default:
            break;
        }
    }
    return 1;
}

// --- Vehicles ------------------------------------------------------------------------------

s32 portVehiclePlayerBrush(PropRecord *prop, const coord3d *from, f32 yaw, f32 prevyaw) {
    // Meant to follow a failed propTestClearance(prop): the blocker it left is the player judged
    // here. Returns 1 when the vehicle may pass despite that contact: no turn in this move, the
    // player not ahead of the front, not being pressed closer, and nothing else in the way.
    PropRecord *player = s_portCollideBlocker;
    if (!portFastTickFixOn() || !player || yaw != prevyaw) return 0;
    if (player->type != PROP_TYPE_VIEWER && player->type != PROP_TYPE_PLAYER) return 0;
    coord2d *poly = nullptr;
    s32 n = 0;
    f32 top = 0.0f, bottom = 0.0f;
    chraiGetCollisionBounds(prop, &poly, &n, &top, &bottom);
    if (!poly || n <= 0) return 0;
    coord2d facing = {sinf(yaw), cosf(yaw)};
    // Yaw 0 faces +z. front is the footprint's furthest reach along the facing, so a player
    // projecting beyond it is ahead of the vehicle and keeps blocking.
    f32 front = polyProject(&facing, &poly[0]);
    for (s32 k = 1; k < n; k++)
        front = fmaxf(front, polyProject(&facing, &poly[k]));
    coord2d pp = {player->pos.x, player->pos.z};
    if (polyProject(&facing, &pp) > front) return 0;
    f32 radius = 0.0f, height = 0.0f, step = 0.0f;
    chrpropGetCollisionBounds(player, &radius, &height, &step);
    f32 d0 = portPointPolygonDist2D(poly, n, pp.x, pp.y);
    // Shifting the player by the vehicle's move equals shifting the footprint back to from, so d1
    // is the distance before the move. With d1 12, d0 10 and radius 20 the gap is closing inside
    // the radius and the brush is refused.
    f32 d1 = portPointPolygonDist2D(poly, n, pp.x + (prop->pos.x - from->x), pp.y + (prop->pos.z - from->z));
    if (d1 > d0 && d0 < radius - 0.01f) return 0;
    PropRecord *saved = s_portCollideSkip;
    s_portCollideSkip = player;
    s32 clear = propTestClearance(prop);
    s_portCollideSkip = saved;
    return clear;
}

void portVehicleCarryReset(void) {
    memset(s_portVehicleCarry, 0, sizeof s_portVehicleCarry);
    memset(&s_portVehicleCarryPending, 0, sizeof s_portVehicleCarryPending);
}

// A switch node of the vehicle's model, or null.
static ModelNode *vehicleSwitch(Model *model, s32 i) {
    if (!model || !model->obj || !model->obj->Switches || i >= model->obj->numSwitches) return nullptr;
    return model->obj->Switches[i];
}

static void vecCross(const coord3d *a, const coord3d *b, coord3d *out) {
    *out = {{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x}};
}

// Returns 1 when all four corner points found floor and the body was tilted to it, 0 for the
// upright fallback or when the model or prop is missing. Switch nodes 1 to 4 give the corners and
// node 6 the bounding box.
s32 vehicleAlignToGround(ObjectRecord *vehicle) {
    VehichleRecord *v = (VehichleRecord *)vehicle;
    Model *model = vehicle->model;
    PropRecord *prop = vehicle->prop;
    if (!model || !prop) return 0;
    f32 scale = model->scale;
    f32 s = sinf(v->roty), c = cosf(v->roty);
    ModelNode *boxNode = vehicleSwitch(model, 6);
    f32 ymin = boxNode && boxNode->Data ? boxNode->Data->BoundingBox.ymin : 0.0f;
    coord3d local[4], world[4];
    f32 floor[4];
    bool all = true;
    for (s32 i = 0; i < 4; i++) {
        local[i] = {{0.0f, 0.0f, 0.0f}};
        if (ModelNode *node = vehicleSwitch(model, i + 1)) getpartoffset(model, node, &local[i]);
        const coord3d &l = local[i];
        world[i] = {{vehicle->runtime_pos.x + (c * l.x + s * l.z) * scale,
                     vehicle->runtime_pos.y + l.y * scale,
                     vehicle->runtime_pos.z + (-s * l.x + c * l.z) * scale}};
        StandTile *tile = prop->stan;
        // Each walk starts from a copy of the prop's tile. A failed walk leaves its floor entry
        // unset, so the tilt branch, which reads the floors, is skipped.
        if (tile &&
            walkTilesBetweenPoints_NoCallback(&tile, prop->pos.x, prop->pos.z, world[i].x, world[i].z)) {
            floor[i] = stanGetPositionYValue(tile, world[i].x, world[i].z);
            world[i].y = floor[i];
        } else {
            all = false;
        }
    }
    Mtxf m;
    matrix_4x4_set_identity(&m);
    if (all) {
        // Goes round the outline 0, 1, 3, 2, so each pass takes two neighbouring edges: k 0 uses
        // corners 0, 1 and 3.
        const s32 order[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
        coord3d best = {{0.0f, 1.0f, 0.0f}};
        f32 bestY = -2.0f;
        for (s32 k = 0; k < 4; k++) {
            const coord3d &p0 = world[order[k][0]], &p1 = world[order[k][1]],
                          &p2 = world[order[(k + 1) % 4][1]];
            coord3d e1 = {{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z}},
                    e2 = {{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z}};
            coord3d nrm;
            vecCross(&e2, &e1, &nrm);
            f32 len = sqrtf(nrm.x * nrm.x + nrm.y * nrm.y + nrm.z * nrm.z);
            if (len <= 0.0f) continue;
            nrm = {{nrm.x / len, nrm.y / len, nrm.z / len}};
            if (nrm.y < 0.0f) nrm = {{-nrm.x, -nrm.y, -nrm.z}};
            // The four floor points need not lie in one plane; the corner whose normal is nearest
            // to vertical wins.
            if (nrm.y > bestY) {
                bestY = nrm.y;
                best = nrm;
            }
        }
        const coord3d &u = best;
        // With u straight up, r0 is (c, 0, -s) and r2 is (s, 0, c), the same turn that placed the
        // corners above.
        coord3d r0 = {{c * u.y, s * u.z - c * u.x, -s * u.y}}, r2;
        vecCross(&r0, &u, &r2);
        for (s32 j = 0; j < 3; j++) {
            m.m[0][j] = r0.f[j] * scale;
            m.m[1][j] = u.f[j] * scale;
            m.m[2][j] = r2.f[j] * scale;
        }
        coord3d p1 = local[0];
        mtx4RotateVecInPlace(&m, &p1);
        vehicle->mtx = m;
        // Corner 0 ends at floor[0] - ymin * scale. With floor 100, ymin -5, scale 2 and p1.y -20
        // the origin goes to 130 and the corner to 110.
        vehicle->runtime_pos.y = floor[0] - ymin * scale - p1.y;
        prop->pos.y = vehicle->runtime_pos.y;
        return 1;
    }
    matrix_4x4_set_rotation_around_y(v->roty, &m);
    matrix_scalar_multiply(scale, &m);
    vehicle->mtx = m;
    f32 ground = prop->stan ? stanGetPositionYValue(prop->stan, prop->pos.x, prop->pos.z) : prop->pos.y;
    vehicle->runtime_pos.y = ground - (ymin + local[0].y) * scale;
    prop->pos.y = vehicle->runtime_pos.y;
    return 0;
}

// --- Glass ---------------------------------------------------------------------------------

s32 glassCalculateOpacity(const coord3d *pos, f32 xludist, f32 opadist, f32 frac) {
    const coord3d *eye =
        g_CurrentPlayer ? (g_CurrentPlayer->prop ? &g_CurrentPlayer->prop->pos : &g_CurrentPlayer->pos) : pos;
    f32 dx = pos->x - eye->x, dy = pos->y - eye->y, dz = pos->z - eye->z;
    f32 d = sqrtf(dx * dx + dy * dy + dz * dz);
    if (d > opadist) return 255;
    // Equal distances (from the file) leave no span to blend over: the near
    // value holds, and no division by zero reaches the integer.
    if (d < xludist || !(opadist > xludist)) return (s32)(frac * 255.0f);
    // With xludist 100, opadist 300, frac 0.2 and d 200 this is (100 * 0.8 / 200 + 0.2) * 255,
    // about 153.
    return (s32)(((d - xludist) * (1.0f - frac) / (opadist - xludist) + frac) * 255.0f);
}
