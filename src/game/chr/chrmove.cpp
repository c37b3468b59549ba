// How a character moves: every new root position of its model passes through
// the root callback, which slides the move along walls and round corners,
// adds the dying slide and the sideways push, and follows the floor with a
// smoothed height and a simple fall. Also the rooms a character occupies, its
// collision diamond as other movers see it, and its size.
#include "game/chr/chr.h"

#include <math.h>

#include "game/core/frametiming.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/modelinst.h"
#include "game/prop/objmove.h"
#include "game/prop/prop.h"
#include "game/prop/propcoll.h"

// What a character's move collides with.
#define CHR_MOVE_CDTYPES (CDTYPE_OBJS | CDTYPE_DOORS | CDTYPE_PLAYERS | CDTYPE_CHRS | CDTYPE_PATHBLOCKER)
// The step a character climbs; its tests cover the height above it.
#define CHR_STEP_HEIGHT 20.0f
// sumground is the running sum of the floor heights (factor 0.9), so the
// smoothed height is a tenth of it.
#define CHR_GROUND_LAG 0.9f
#define CHR_GROUND_SUM_SCALE 0.10000002f
// A push weaker than this stops.
#define CHR_PUSH_STOP 0.1f
// Half the side of the box the rooms are taken from.
#define CHR_ROOM_RADIUS 50.0f
#define CHR_ROOM_ABOVE 100.0f

// The line from src to (x, z) and the volume there are clear for the
// character; tile becomes the tile reached.
static bool chrPathClear(ChrRecord *chr, StandTile **tile, const coord3d *src, f32 x, f32 z) {
    const f32 h = chr->chrheight - CHR_STEP_HEIGHT;
    StandTile *cursor = *tile;
    if (!stanTestLineUnobstructed(&cursor, src->x, src->z, x, z, CHR_MOVE_CDTYPES, h, CHR_STEP_HEIGHT, 0.0f, 1.0f))
        return false;
    if (stanTestVolume(&cursor, x, z, chr->chrwidth, CHR_MOVE_CDTYPES, h, CHR_STEP_HEIGHT) >= 0) return false;
    *tile = cursor;
    return true;
}

// The candidate src + dir x (m . dir), with dir a unit vector in x and z. A
// move square to dir has no part along it: that is no slide (a character
// walking straight into a wall stops, blocked).
static bool chrTrySlide(ChrRecord *chr, StandTile **tile, const coord3d *src, coord3d *dst, f32 dirx, f32 dirz) {
    const f32 mx = dst->x - src->x, mz = dst->z - src->z;
    const f32 along = mx * dirx + mz * dirz;
    if (along == 0.0f) return false;
    const f32 x = src->x + dirx * along, z = src->z + dirz * along;
    if (!chrPathClear(chr, tile, src, x, z)) return false;
    dst->x = x;
    dst->z = z;
    return true;
}

static StandTile *chrMoveWithCollisionInner(ChrRecord *chr, StandTile *tile, coord3d *src, coord3d *dst,
                                            s32 updateLastMoveOk) {
    stanResetHits();
    // 1. Straight.
    StandTile *reached = tile;
    if (chrPathClear(chr, &reached, src, dst->x, dst->z)) {
        if (updateLastMoveOk) {
            chr->invalidmove = 0;
            chr->lastmoveok60 = g_GlobalTimer;
        }
        return reached;
    }
    // 2. The edge that stopped it.
    coord3d a, b;
    if (!getCollisionEdge_maybe(&a, &b)) {
        chr->invalidmove = 1;
        return nullptr;
    }
    // 3. Along the wall.
    const f32 ex = b.x - a.x, ez = b.z - a.z;
    const f32 elen = sqrtf(ex * ex + ez * ez);
    if (elen > 0.0f) {
        reached = tile;
        if (chrTrySlide(chr, &reached, src, dst, ex / elen, ez / elen)) {
            chr->invalidmove = reached ? 2 : 1;
            return reached;
        }
    }
    // 4. Round the corner the move ends near.
    const f32 w2 = chr->chrwidth * chr->chrwidth;
    const coord3d *corner = nullptr;
    if ((dst->x - a.x) * (dst->x - a.x) + (dst->z - a.z) * (dst->z - a.z) <= w2) corner = &a;
    else if ((dst->x - b.x) * (dst->x - b.x) + (dst->z - b.z) * (dst->z - b.z) <= w2) corner = &b;
    if (!corner || (corner->x == src->x && corner->z == src->z)) {
        chr->invalidmove = 1;
        return nullptr;
    }
    const f32 nx = corner->x - src->x, nz = corner->z - src->z;
    const f32 nlen = sqrtf(nx * nx + nz * nz);
    reached = tile;
    if (nlen > 0.0f && chrTrySlide(chr, &reached, src, dst, -nz / nlen, nx / nlen) && reached) {
        chr->invalidmove = 2;
        return reached;
    }
    chr->invalidmove = 1;
    return nullptr;
}

StandTile *chrMoveWithCollision(ChrRecord *chr, StandTile *tile, coord3d *src, coord3d *dst, s32 updateLastMoveOk) {
    // The character's own diamond must not stop its own move.
    chrSetMoving(chr, 0);
    StandTile *reached = chrMoveWithCollisionInner(chr, tile, src, dst, updateLastMoveOk);
    chrSetMoving(chr, 1);
    return reached;
}

// One step of the smoothed height and the decaying push.
static void chrSmoothGround(ChrRecord *chr) {
    if (portSmoothOn()) {
        const f32 dt = portAnimTicks();
        portLagStep(&chr->sumground, CHR_GROUND_LAG, chr->ground, dt);
        portDecayStep(&chr->fallspeed.x, CHR_GROUND_LAG, dt);
        portDecayStep(&chr->fallspeed.z, CHR_GROUND_LAG, dt);
    } else {
        for (s32 i = 0; i < g_ClockTimer; i++) {
            chr->sumground = chr->sumground * CHR_GROUND_LAG + chr->ground;
            chr->fallspeed.x *= CHR_GROUND_LAG;
            chr->fallspeed.z *= CHR_GROUND_LAG;
        }
    }
    chr->manground = chr->sumground * CHR_GROUND_SUM_SCALE;
    if (chr->fallspeed.x > -CHR_PUSH_STOP && chr->fallspeed.x < CHR_PUSH_STOP && chr->fallspeed.z > -CHR_PUSH_STOP &&
        chr->fallspeed.z < CHR_PUSH_STOP) {
        chr->fallspeed.x = 0.0f;
        chr->fallspeed.z = 0.0f;
    }
}

static void chrFollowFloor(ChrRecord *chr, Model *model) {
    if (chr->chrflags & CHRFLAG_INIT) {
        chr->manground = chr->ground;
        chr->sumground = chr->ground / CHR_GROUND_SUM_SCALE;
        chr->chrflags &= ~(u32)CHRFLAG_INIT;
        // The first frame must not jump from the animation's old height.
        if (ModelRwData_HeaderRecord *r = modelGetRootRwData(model)) r->unk34.y = r->unk24.y;
        return;
    }
    if (chr->fallspeed.y != 0.0f || chr->manground > chr->ground) {
        objFallStep1D(&chr->manground, &chr->fallspeed.y, g_GlobalTimerDelta);
        if (chr->manground > chr->ground) return;
        chr->manground = chr->ground;
        chr->fallspeed.y = 0.0f;
        chr->sumground = chr->ground / CHR_GROUND_SUM_SCALE;
    }
    chrSmoothGround(chr);
}

s32 chrMoveRootCallback(Model *model, coord3d *src, coord3d *dst, f32 *groundout) {
    ChrRecord *chr = model ? model->chr : nullptr;
    PropRecord *prop = chr ? chr->prop : nullptr;
    // 1. Nowhere to stand: no move.
    if (!prop || !prop->stan) {
        *groundout = 0.0f;
        dst->x = src->x;
        dst->z = src->z;
        return 1;
    }
    // 2. The extra slide of a dying body, slowing to nothing.
    if (chr->actiontype == ACT_DIE && chr->act_die.timeextra > 0.0f) {
        ActDie *d = &chr->act_die;
        const f32 b = g_GlobalTimerDelta * model->playspeed * (d->timeextra - d->elapseextra) / d->timeextra;
        dst->x += d->extraspeed.x * b;
        dst->y += d->extraspeed.y * b;
        dst->z += d->extraspeed.z * b;
        d->elapseextra += model->playspeed * g_GlobalTimerDelta;
        if (d->elapseextra > d->timeextra) d->timeextra = 0.0f;
    }
    // 3. The sideways push.
    dst->x += chr->fallspeed.x * g_GlobalTimerDelta;
    dst->z += chr->fallspeed.z * g_GlobalTimerDelta;
    // 4. The move.
    StandTile *reached = chrMoveWithCollision(chr, prop->stan, src, dst, 1);
    const bool moved = reached != nullptr;
    if (moved) prop->stan = reached;
    const coord3d *at = moved ? dst : src;
    // 5-7. The floor.
    if (!(chr->chrflags & CHRFLAG_LOCK_Y_POS)) {
        chr->ground = stanGetPositionYValue(prop->stan, at->x, at->z);
        chrFollowFloor(chr, model);
        // 8. The body is drawn at the smoothed height.
        dst->y += chr->manground - chr->ground;
    }
    // 9.
    *groundout = chr->ground;
    if (!moved) {
        dst->x = src->x;
        dst->z = src->z;
    }
    return 1;
}

void chrDetectRooms(ChrRecord *chr) {
    PropRecord *prop = chr ? chr->prop : nullptr;
    if (!prop) return;
    chrpropDeregisterRooms(prop);
    const coord3d min = {{prop->pos.x - CHR_ROOM_RADIUS, chr->ground - 1.0f, prop->pos.z - CHR_ROOM_RADIUS}};
    const coord3d max = {{prop->pos.x + CHR_ROOM_RADIUS, prop->pos.y + CHR_ROOM_ABOVE, prop->pos.z + CHR_ROOM_RADIUS}};
    chrpropUpdateRoomList(prop, &min, &max, CHR_ROOM_RADIUS);
    chrpropRegisterRooms(prop);
}

void chrUpdateCollisionBounds(PropRecord *prop, coord2d **polygon, s32 *edges, f32 *ytop, f32 *ground) {
    ChrRecord *chr = chrFromProp(prop);
    *edges = 0;
    if (!chr || chr->actiontype == ACT_DIE || chr->actiontype == ACT_DEAD) return;
    if (chr->chrflags & (CHRFLAG_HIDDEN | CHRFLAG_00010000)) return;
    if (chr->hidden & CHRHIDDEN_MOVING) return;
    const f32 w = chr->chrwidth, x = prop->pos.x, z = prop->pos.z;
    coord2d *p = chr->collision_bounds.points;
    p[0] = {x + w, z};
    p[1] = {x, z + w};
    p[2] = {x - w, z};
    p[3] = {x, z - w};
    *polygon = p;
    *edges = 4;
    *ground = chr->ground;
    *ytop = chr->ground + chr->chrheight;
}

void chrGetChrWidthHeight(PropRecord *prop, f32 *width, f32 *height, f32 *step) {
    ChrRecord *chr = chrFromProp(prop);
    if (!chr) return;
    *width = chr->chrwidth;
    *height = chr->chrheight - CHR_STEP_HEIGHT;
    *step = CHR_STEP_HEIGHT;
}
