// Footprints by prop kind, the point-in-polygon test, the footprint of a box
// under a matrix, box and model extents, the padded bound-pad test, and
// which props a collision request selects.
#include "game/prop/propcoll.h"

#include "game/chr/chr.h"
#include "game/level/stan.h"
#include "game/model/modelfile.h"
#include "game/model/modelmatrix.h"
#include "game/model/modeltypes.h"
#include "game/player/player.h"
#include "game/prop/setup.h"

// Door and object flag bits the collision requests read.
#define OBJFLAG_AIOPAQUE_EXCLUDED 0x04000000u
#define OBJFLAG_EXPLOSION_TARGET 0x00020000u
#define OBJFLAG_PATHBLOCKER 0x00000800u
#define DOORFLAG2_LOCKEDTOAI 0x20000000u
#define OBJFLAG_COLLIDES 0x00000100u

// --- Footprints by kind -------------------------------------------------------------------

void objGetCollisionBounds(PropRecord *prop, coord2d **polygon, s32 *count, f32 *top, f32 *bottom) {
    *count = 0;
    const ObjectRecord *obj = prop->obj;
    collision_data *cd = obj ? obj->ptr_allocated_collisiondata_block : nullptr;
    // The count is already 0, so leaving here reports no footprint. Polygon, top and bottom stay
    // unwritten, so a caller may read them only when the count is above 0.
    if (!cd || !(obj->flags & OBJFLAG_COLLIDES) || (obj->header.state & PROPSTATE_COLLISIONOFF)) return;
    *polygon = cd->polygon;
    *count = cd->edges < 0 ? 0 : cd->edges > COLLISION_DATA_POINTS ? COLLISION_DATA_POINTS : cd->edges;
    *top = cd->top;
    *bottom = cd->bottom;
}

void chraiGetCollisionBounds(PropRecord *prop, coord2d **polygon, s32 *count, f32 *top, f32 *bottom) {
    *polygon = nullptr;
    *count = 0;
    if (prop->type == PROP_TYPE_OBJ || prop->type == PROP_TYPE_DOOR) {
        objGetCollisionBounds(prop, polygon, count, top, bottom);
    } else if (prop->type == PROP_TYPE_VIEWER) {
        // The polygon points into the player's own record, so it stays valid
        // after the call like an object's footprint does.
        s32 n = getPlayerPointerIndex(prop);
        rect4f bounds;
        s32 kind = 0;
        jarnviewGetPropHeightRelatedValues(prop, &bounds, &kind, top, bottom);
        // kind is both the sign that a footprint exists and its number of points, so 0 keeps the
        // null polygon and zero count set at the start. n must be checked because it indexes
        // g_playerPointers.
        if (kind && n >= 0) {
            *polygon = g_playerPointers[n]->collision_bounds.points;
            *count = kind;
        }
    } else if (prop->type == PROP_TYPE_CHR) {
        chrUpdateCollisionBounds(prop, polygon, count, top, bottom);
    }
}

void chraiGetCollisionBoundsWithoutY(PropRecord *prop, coord2d **polygon, s32 *count) {
    f32 top, bottom;
    chraiGetCollisionBounds(prop, polygon, count, &top, &bottom);
}

// Takes the cross product of each edge with the point and wants one sign from all of them, so
// either winding works but the polygon must be convex. For the square (0,0), (10,0), (10,10),
// (0,10), the point (5,5) gives -50 four times and is inside; (15,5) gives -50, then 50, and is
// outside.
s32 chrpropTestPointInPolygon(const coord3d *p, const coord2d *polygon, s32 count) {
    if (count <= 0) return 0;
    s32 sign = 0;
    for (s32 i = 0; i < count; i++) {
        const coord2d &a = polygon[i], &b = polygon[(i + 1) % count];
        // The polygon's y holds world z, hence p->z against a.y; the point's height plays no part.
        f32 cross = (b.y - a.y) * (p->x - a.x) - (b.x - a.x) * (p->z - a.y);
        // A zero means the point is on this edge's line, perhaps beyond its ends, so the other
        // edges decide. In the same square, (15,0) gives 0, then 50, then -100, and is refused.
        if (cross == 0.0f) continue;
        s32 s = cross > 0.0f ? 1 : -1;
        if (!sign) {
            sign = s;
        } else if (s != sign) {
            return 0;
        }
    }
    return 1;
}

void chrpropGetCollisionBounds(PropRecord *prop, f32 *radius, f32 *height, f32 *step) {
    s32 n = prop->type == PROP_TYPE_VIEWER ? getPlayerPointerIndex(prop) : -1;
    // Also taken by a viewer without a player number. Unless it is a character, only the radius is
    // written, so height and step must not be read then.
    if (n < 0) {
        *radius = 0.0f;
        if (prop->type == PROP_TYPE_CHR) chrGetChrWidthHeight(prop, radius, height, step);
        return;
    }
    *radius = g_playerPointers[n]->collision_info.collision_radius;
    *height = jarnviewGetPlayerDuckingHeightRelated(n);
    *step = 30.0f;
}

f32 propGetGroundHeight(PropRecord *prop) {
    if (prop->type == PROP_TYPE_CHR) {
        ChrRecord *chr = chrFromProp(prop);
        return chr ? chr->ground : 0.0f;
    }
    s32 n = prop->type == PROP_TYPE_VIEWER ? getPlayerPointerIndex(prop) : -1;
    // The fallback 0 looks the same as ground that really lies at height 0.
    return n >= 0 ? jarnviewGetPlayerStanHeight(n) : 0.0f;
}

// Sets or clears a state and keeps no count: after two calls to switch off, a single call to
// switch on restores collision.
void propSetCollisionEnabled(PropRecord *prop, s32 enabled) {
    if (prop->type == PROP_TYPE_VIEWER) {
        jarnviewUpdateGuardTankFlagsRelated(prop, enabled);
        return;
    }
    if (prop->type != PROP_TYPE_OBJ && prop->type != PROP_TYPE_DOOR && prop->type != PROP_TYPE_WEAPON) return;
    if (!prop->obj) return;
    if (enabled) {
        prop->obj->header.state &= (u8)~PROPSTATE_COLLISIONOFF;
    } else {
        // While this bit is set objGetCollisionBounds gives 0 points, so objFindByPointInRoom
        // passes over the object as well.
        prop->obj->header.state |= PROPSTATE_COLLISIONOFF;
    }
}

ObjectRecord *objFindByPointInRoom(const coord3d *pos, s32 room) {
    s32 steps = 0;
    // The step limit ends the walk even if the links ever form a loop.
    for (PropRecord *p = chrpropGetActiveTail(); p && ++steps <= PROP_ACTIVE_MAX; p = p->prev) {
        if (p->type != PROP_TYPE_OBJ || !p->stan || getTileRoom(p->stan) != room) continue;
        coord2d *polygon;
        s32 count;
        chraiGetCollisionBoundsWithoutY(p, &polygon, &count);
        if (chrpropTestPointInPolygon(pos, polygon, count)) return p->obj;
    }
    return nullptr;
}

// --- Box extents ------------------------------------------------------------------------

// The smallest (or largest) value of one output axis (the matrix column) over
// the box's corners, rotation part only.
static f32 boxExtent(const ModelRoData_BoundingBoxRecord *box, const Mtxf *m, s32 axis, bool largest) {
    // Each output coordinate is a sum of three independent terms, one per box axis, so choosing
    // the better end of each term gives the extreme over all eight corners without building them.
    const f32 lo[3] = {box->xmin, box->ymin, box->zmin};
    const f32 hi[3] = {box->xmax, box->ymax, box->zmax};
    f32 sum = 0.0f;
    for (s32 row = 0; row < 3; row++) {
        f32 c = m->m[row][axis];
        // A negative coefficient swaps the ends. With x from -1 to 2 and c = -1, the largest term
        // uses lo and gives 1, the smallest uses hi and gives -2.
        f32 v = largest ? (c > 0.0f ? hi[row] : lo[row]) : (c >= 0.0f ? lo[row] : hi[row]);
        sum += c * v;
    }
    // The translation is left out; a caller that needs a position adds m[3][axis], as
    // modelGetAxisExtents does.
    return sum;
}

f32 chrpropSumMatrixPosX(const ModelRoData_BoundingBoxRecord *b, const Mtxf *m) {
    return boxExtent(b, m, 0, false);
}
f32 chrpropSumMatrixPosY(const ModelRoData_BoundingBoxRecord *b, const Mtxf *m) {
    return boxExtent(b, m, 1, false);
}
f32 chrpropSumMatrixPosZ(const ModelRoData_BoundingBoxRecord *b, const Mtxf *m) {
    return boxExtent(b, m, 2, false);
}
f32 chrpropSumMatrixNegX(const ModelRoData_BoundingBoxRecord *b, const Mtxf *m) {
    return boxExtent(b, m, 0, true);
}
f32 chrpropSumMatrixNegY(const ModelRoData_BoundingBoxRecord *b, const Mtxf *m) {
    return boxExtent(b, m, 1, true);
}
f32 chrpropSumMatrixNegZ(const ModelRoData_BoundingBoxRecord *b, const Mtxf *m) {
    return boxExtent(b, m, 2, true);
}
f32 chrpropBBOXGetYmin(const ModelRoData_BoundingBoxRecord *box) {
    return box->ymin;
}
f32 chrpropBBOXGetYmax(const ModelRoData_BoundingBoxRecord *box) {
    return box->ymax;
}
f32 chrpropBBOXGetZmin(const ModelRoData_BoundingBoxRecord *box) {
    return box->zmin;
}

// --- The footprint of a box ---------------------------------------------------------------

// Which side of the chord a -> b the point lies on: negative on the outer
// side of the walk (smallest x, smallest z, largest x, largest z turns
// anticlockwise with x to the right and z up).
static f32 chordSide(const coord2d &a, const coord2d &b, const coord2d &p) {
    // For the chord (0,0) to (5,-5), the point (1,-4) gives -15 and lies outside, while (4,-1)
    // gives 15 and lies inside.
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Projects the corners on the floor, walks the four extremes and puts in at most one further
// corner per chord, so at most 8 points result. An unrotated unit box has the extremes (0,0),
// (1,0) and (0,1); the chord from (1,0) to (0,1) then adds (1,1), which completes the square.
void propBboxFootprint(const ModelRoData_BoundingBoxRecord *box, const Mtxf *m, coord2d *polygon,
                       collision_data *data) {
    coord2d c[8];
    for (s32 k = 0; k < 8; k++) {
        // The bits of k choose the ends: k = 5 is xmax, ymin, zmax.
        f32 x = (k & 4) ? box->xmax : box->xmin;
        f32 y = (k & 2) ? box->ymax : box->ymin;
        f32 z = (k & 1) ? box->zmax : box->zmin;
        c[k].x = m->m[0][0] * x + m->m[1][0] * y + m->m[2][0] * z;
        c[k].y = m->m[0][2] * x + m->m[1][2] * y + m->m[2][2] * z;
    }
    // The extremes, the first corner of each on a tie.
    s32 minX = 0, maxZ = 0, maxX = 0, minZ = 0;
    for (s32 k = 1; k < 8; k++) {
        if (c[k].x < c[minX].x) minX = k;
        if (c[k].y > c[maxZ].y) maxZ = k;
        if (c[k].x > c[maxX].x) maxX = k;
        if (c[k].y < c[minZ].y) minZ = k;
    }
    s32 candidates[4], nc = 0;
    // Extremes can share a corner, which leaves more than four others; the bound on nc keeps the
    // array from overflowing.
    for (s32 k = 0; k < 8 && nc < 4; k++) {
        if (k != minX && k != maxZ && k != maxX && k != minZ) candidates[nc++] = k;
    }
    const s32 walk[4] = {minX, minZ, maxX, maxZ};
    s32 n = 0;
    // Coincident extremes give one point.
    auto add = [&](const coord2d &p) {
        if (n > 0 && polygon[n - 1].x == p.x && polygon[n - 1].y == p.y) return;
        // The walk is closed, so its last points can fall on the first one again; this keeps the
        // polygon from ending with a repeat.
        if (n > 0 && polygon[0].x == p.x && polygon[0].y == p.y) return;
        if (n < COLLISION_DATA_POINTS) polygon[n++] = p;
    };
    for (s32 i = 0; i < 4; i++) {
        const coord2d &a = c[walk[i]], &b = c[walk[(i + 1) % 4]];
        add(a);
        for (s32 j = 0; j < nc; j++) {
            if (chordSide(a, b, c[candidates[j]]) < 0.0f) {
                add(c[candidates[j]]);
                break;
            }
        }
    }
    // The shift comes last because it moves all points alike and changes neither the extremes nor
    // the chord sides.
    for (s32 i = 0; i < n; i++) {
        polygon[i].x += m->m[3][0];
        polygon[i].y += m->m[3][2];
    }
    data->edges = n;
}

// --- Model extents ----------------------------------------------------------------------

void modelGetAxisExtents(Model *model, f32 *max, f32 *min, s32 axis) {
    if (!model || !model->obj || axis < 0 || axis > 2) return;
    ModelNode *root = model->obj->RootNode;
    if (!modelPtrUsable(root)) return;
    bool found = false;
    f32 hi = 0.0f, lo = 0.0f;
    s32 steps = 0;
    for (ModelNode *n = root; modelPtrUsable(n) && ++steps <= MODEL_WALK_MAX_STEPS;
         n = modelTreeNext(n, nullptr, true)) {
        // Only box nodes have Data that may be read as a BoundingBox, so the kind is tested before
        // the pointer is used.
        if (MODELNODE_KIND(n) != MODELNODE_OPCODE_BBOX || !modelPtrUsable(n->Data)) continue;
        const Mtxf *m = modelFindNodeMtx(model, n, 0);
        if (!m) continue;
        const ModelRoData_BoundingBoxRecord *box = &n->Data->BoundingBox;
        f32 nodeMax = boxExtent(box, m, axis, true) + m->m[3][axis];
        f32 nodeMin = boxExtent(box, m, axis, false) + m->m[3][axis];
        // The first box sets both limits whatever its values. Compared with the starting zeros
        // instead, a model spanning 5 to 9 would report a minimum of 0.
        if (!found || nodeMax > hi) hi = nodeMax;
        if (!found || nodeMin < lo) lo = nodeMin;
        found = true;
    }
    if (!found) return;
    *max = hi;
    *min = lo;
}

void modelGetXYExtents(Model *model, f32 *xmax, f32 *xmin, f32 *ymax, f32 *ymin) {
    modelGetAxisExtents(model, xmax, xmin, 0);
    modelGetAxisExtents(model, ymax, ymin, 1);
}

// --- The padded bound-pad test ---------------------------------------------------------------

s32 chrpropTestPointInPaddedBoundPad(const coord3d *p, f32 r, const BoundPadRecord *pad) {
    // The pad stores two axes; the third is up cross look, so up (0,1,0) and look (0,0,1) give
    // side (1,0,0). The projections below are true distances only when up and look are
    // perpendicular unit vectors.
    const coord3d &up = pad->pad.up, &look = pad->pad.look;
    coord3d side = {
        {up.y * look.z - up.z * look.y, up.z * look.x - up.x * look.z, up.x * look.y - up.y * look.x}};
    coord3d d = {{p->x - pad->pad.pos.x, p->y - pad->pad.pos.y, p->z - pad->pad.pos.z}};
    f32 x = d.x * side.x + d.y * side.y + d.z * side.z;
    f32 y = d.x * up.x + d.y * up.y + d.z * up.z;
    f32 z = d.x * look.x + d.y * look.y + d.z * look.z;
    // The limits are inclusive and r widens each axis by itself, so the grown box keeps square
    // corners. With xmin -50, xmax 50 and r 10, x passes from -60 to 60.
    return x >= pad->xmin - r && x <= pad->xmax + r && y >= pad->ymin - r && y <= pad->ymax + r &&
           z >= pad->zmin - r && z <= pad->zmax + r;
}

// --- Collision requests --------------------------------------------------------------------

u32 propDoorGetCdTypes(const PropRecord *prop) {
    const DoorRecord *door = (const DoorRecord *)prop->door;
    // The prop must have a door, which propIsOfCdType checks before calling. Closed is tested
    // first, so a door whose maxFrac is 0 counts as closed at position 0, not open.
    u32 types = door->openPosition <= 0.0f            ? CDTYPE_CLOSEDDOORS
                : door->openPosition >= door->maxFrac ? CDTYPE_OPENDOORS
                                                      : CDTYPE_AJARDOORS;
    // Added to the position bit, not put in its place: a closed, locked door gives 0x9000.
    if (door->base.flags2 & DOORFLAG2_LOCKEDTOAI) types |= CDTYPE_DOORSLOCKEDTOAI;
    return types;
}

s32 propIsOfCdType(PropRecord *prop, u32 types) {
    switch (prop->type) {
    case PROP_TYPE_DOOR:
        if (!prop->door) return 0;
        // CDTYPE_AIOPAQUE only narrows a request. Alone it selects nothing; together with a door
        // or object type it removes props that carry the flag.
        if ((types & CDTYPE_AIOPAQUE) && (prop->door->flags & OBJFLAG_AIOPAQUE_EXCLUDED)) return 0;
        if (types & CDTYPE_DOORS) return 1;
        return (types & propDoorGetCdTypes(prop)) != 0;
    case PROP_TYPE_VIEWER:
        return (types & CDTYPE_PLAYERS) != 0;
    case PROP_TYPE_CHR:
        return (types & CDTYPE_CHRS) != 0;
    case PROP_TYPE_OBJ:
    case PROP_TYPE_WEAPON: {
        const ObjectRecord *obj = prop->obj;
        if (!obj) return 0;
        if ((types & CDTYPE_AIOPAQUE) && (obj->flags & OBJFLAG_AIOPAQUE_EXCLUDED)) return 0;
        if ((types & CDTYPE_OBJSIMMUNETOEXPLOSIONS) && !(obj->flags & OBJFLAG_EXPLOSION_TARGET)) return 0;
        // A path blocker answers to its own type alone, so a request for CDTYPE_OBJS without
        // CDTYPE_PATHBLOCKER passes over it.
        if (obj->flags & OBJFLAG_PATHBLOCKER) return (types & CDTYPE_PATHBLOCKER) != 0;
        return (types & CDTYPE_OBJS) != 0;
    }
    default:
        // Explosions, smoke and empty props have no object record to ask.
        return 0;
    }
}
