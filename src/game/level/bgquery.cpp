// Background hit tests and world queries.
#include "game/level/bgquery.h"

#include "game/level/bg.h"
#include "game/level/light.h"
#include "game/level/stan.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

// Fifteen rooms and the 0xFF end mark fill the 16 bytes.
#define BG_ROOMSET_BYTES 16
#define BG_ROOMSET_MAX 15
// Start and final sets are cut to this many rooms; with its end mark such a set takes 8 bytes.
#define BG_SEGMENT_ROOMS 7
#define BG_DEB_NAMES 10
#define BG_DEB_NAME_BYTES 9
// Also the limit of reach: a hit must have a squared distance below this, so one about 46341 room
// units away or farther is dropped.
#define BG_METRIC_START 0x7FFFFFFF
// Taken off a light's squared distance so that a lamp wins over the wall it sits on: wall at 100,
// lamp at 103 counts as 99 and is chosen.
#define BG_LIGHT_BONUS 4

// Display list commands, told apart by the top byte of w0.
#define G_VTX 0x04
#define G_TRI4 0xB1
#define G_ENDDL 0xB8
#define G_TRI1 0xBF
#define G_SETTIMG 0xFD


// Set by bgSegmentCrossesPortal as a second result. It belongs to the latest call and means
// something only when that call returned nonzero.
static f32 sLastCrossingDistance;
// Ten names are kept in turn, so a returned pointer holds its text until ten more names of the
// same kind have been asked for.
static char bgDebRoomOutBuffer[BG_DEB_NAMES][BG_DEB_NAME_BYTES];
static char bgDebPortalOutBuffer[BG_DEB_NAMES][BG_DEB_NAME_BYTES];
static s32 bgDebRoomOutLineNum;
static s32 bgDebPortalOutLineNum;

// Room units are world units times the stage's level scale.
static f32 bgLevelScale(void) { return get_room_data_float1(); }

static f32 bgDot(const coord3d *a, const coord3d *b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

static coord3d bgCross(const coord3d *a, const coord3d *b) {
    return {{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x}};
}

static coord3d bgSub(const coord3d *a, const coord3d *b) { return {{a->x - b->x, a->y - b->y, a->z - b->z}}; }

// --- Portal planes -----------------------------------------------------------------------------

void bgCalcPortalMetric(s32 portal, PortalMetric *out) {
    // The portal number is not checked here; callers keep it within 0 to bgPortalCount() - 1.
    const bg_portal_entry *poly = g_BgPortals[portal].offset_portal;
    out->normal = {{0.0f, 0.0f, 0.0f}};
    // Only the first three points set the normal, and their winding sets its sign, which decides
    // which side of the portal is the low one. With fewer points, or three in a line, the normal
    // stays zero.
    if (poly->numPoints >= 3) {
        coord3d a = bgSub(&poly->points[0], &poly->points[1]);
        coord3d b = bgSub(&poly->points[2], &poly->points[1]);
        coord3d n = bgCross(&a, &b);
        f32 len = sqrtf(bgDot(&n, &n));
        if (len != 0.0f) out->normal = {{n.x / len, n.y / len, n.z / len}};
    }
    // The range of the points along the normal. A flat polygon gives min and max equal but for
    // rounding; a bent one spreads them.
    out->min = STAN_FLT_MAX;
    out->max = -STAN_FLT_MAX;
    for (s32 i = 0; i < poly->numPoints; i++) {
        f32 d = bgDot(&out->normal, &poly->points[i]);
        if (d < out->min) out->min = d;
        if (d > out->max) out->max = d;
    }
}

s32 bgSegmentCrossesPortal(s32 portal, const coord3d *a, const coord3d *b) {
    PortalMetric m;
    bgCalcPortalMetric(portal, &m);
    f32 ls = bgLevelScale();
    // Portal points are in room units and a and b in world units, hence the scale on both
    // distances.
    f32 dA = bgDot(a, &m.normal) * ls, dB = bgDot(b, &m.normal) * ls;
    // The comparisons are strict, so an end lying exactly on the plane is not ruled out here.
    if ((dA > m.min && dB > m.min) || (dA < m.min && dB < m.min)) return 0;
    // Signed distance of the segment's midpoint from the plane: ends at 10 and 30 with the plane
    // at 15 give 40 / 2 - 15 = 5.
    sLastCrossingDistance = (dA + dB) / 2.0f - m.min;
    const bg_portal_entry *poly = g_BgPortals[portal].offset_portal;
    // Left in world units: its length scales both sides of the edge test alike, and only the sign
    // of that test matters.
    coord3d dir = bgSub(b, a);
    bool above = false, below = false;
    // Each edge and the segment's direction span a plane. The segment's line goes through the
    // polygon when it lies on the same side of all these planes, which holds for convex portals
    // only.
    for (s32 i = 0; i < poly->numPoints; i++) {
        const coord3d *v = &poly->points[i], *w = &poly->points[(i + 1) % poly->numPoints];
        coord3d e = bgSub(w, v);
        coord3d n = bgCross(&e, &dir);
        // An edge parallel to the segment or two equal points in a row give no plane, and the
        // portal counts as missed. A segment of no length ends here too.
        if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) return 0;
        if (bgDot(v, &n) > bgDot(a, &n) * ls) above = true;
        else below = true;
    }
    if (above && below) return 0;
    // A start exactly on the plane counts as the high side.
    return dA < m.min ? 1 : 2;
}

// --- Ray against boxes and triangles ------------------------------------------------------------

bool bgTestRayIntersectsBbox(const coord3d *origin, const coord3d *dir, const s32 *bbmin, const s32 *bbmax) {
    f32 nearv[3], farv[3], c[3];
    for (s32 i = 0; i < 3; i++) {
        // Distances from the origin to the two faces on this axis. The ray has no far end here, so
        // a box beyond the caller's target still passes.
        f32 a = (f32)bbmin[i] - origin->f[i], b = (f32)bbmax[i] - origin->f[i];
        c[i] = dir->f[i];
        // Mirrors the axis so that the direction is never negative; the tests below rely on that
        // when they multiply across inequalities.
        if (c[i] < 0.0f) {
            a = -a;
            b = -b;
            c[i] = -c[i];
        }
        // Both faces lie behind the origin. If only one does, the origin is between them and the
        // near distance is negative, which is fine.
        if (a < 0.0f && b < 0.0f) return false;
        nearv[i] = a < b ? a : b;
        farv[i] = a < b ? b : a;
    }
    // Entry and exit as (distance, direction) pairs compared by cross
    // multiplication: no division, so a zero direction needs no special case.
    f32 e = nearv[0], ce = c[0], x = farv[0], cx = c[0];
    // Is x entered later than y? With near 4 and 1, direction 2 and 1, x is entered at 4/2 and y
    // at 1/1: 4 * 1 > 1 * 2, so x stays the entry. The ray misses if it enters one axis after
    // leaving the other.
    if (nearv[0] * c[1] > nearv[1] * c[0]) {
        if (nearv[0] * c[1] > farv[1] * c[0]) return false;
    } else {
        if (nearv[1] * c[0] > farv[0] * c[1]) return false;
        e = nearv[1];
        ce = c[1];
    }
    // Keeps the earlier exit of x and y.
    if (farv[0] * c[1] >= farv[1] * c[0]) {
        x = farv[1];
        cx = c[1];
    }
    // If z is entered last, that must happen no later than the exit from x and y; otherwise the x
    // or y entry must come no later than the exit from z.
    if (ce * nearv[2] > e * c[2]) return nearv[2] * cx <= x * c[2];
    return e * c[2] <= ce * farv[2];
}

// The texture of the triangle command at index ti: the nearest texture-image
// command before it (the list's first command not counted).
static s32 bgTriangleTexture(const Gfx *gdl, s32 ti) {
    for (s32 i = ti - 1; i > 0; i--) {
        if ((gdl[i].w0 >> 24) != G_SETTIMG) continue;
        u32 addr = gdl[i].w1;
        // Only such a value is taken as a real address; the texture number is then the two bytes
        // that start 8 bytes before the image. For others the answer is -1, without looking
        // further back.
        if (addr > 0x0FFFFFFF && (addr >> 16) != 0xABCD) {
            u16 num;
            memcpy(&num, (const void *)(uintptr_t)(addr - 8), sizeof num);
            return num;
        }
        return -1;
    }
    return -1;
}

// Converting a float outside the int range is undefined in C++, so large values are clamped and
// NaN becomes 0. The first test is written negated so that NaN falls into it.
static s32 bgTruncToInt(f32 v) {
    if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483648.0f) return INT32_MAX;
    return (s32)v;
}

// In 64 bits, since a difference of 50000 already squares to 2500000000, past the 32-bit range.
static s64 bgSq(s64 v) { return v * v; }

// Finds the nearest triangle hit in one vertex batch. from, to and dir are in room units, and *hit
// changes only when a triangle is accepted.
bool bgTestRayIntersectionInRoom(const coord3d *from, const coord3d *to, const coord3d *dir,
                                 const RoomVtxBatchBounds *batch, s32 room, HitThing *hit) {
    if (room <= 0 || room >= BG_MAX_ROOMS) return false;
    const s_room_info *r = &g_BgRoomInfo[room];
    const Gfx *gdl = r->ptr_expanded_mapping_info;
    if (!gdl || !r->vertices || batch->gdlindex < 0) return false;
    // The batch starts at its vertex load: w0 gives the first slot filled, the low 24 bits of w1
    // the byte offset of the first vertex in the room's vertices.
    const Gfx *load = &gdl[batch->gdlindex];
    u32 slot = (load->w0 >> 16) & 0xF;
    u32 base = load->w1 & 0xFFFFFF;
    // Compared with byte offsets below, so it is a size in bytes, not a number of vertices.
    s32 count = r->usize_point_index_binary;
    s64 best = BG_METRIC_START;
    bool found = false;
    s32 ipos[3] = {bgTruncToInt(r->pos.x), bgTruncToInt(r->pos.y), bgTruncToInt(r->pos.z)};
    // The walk has no length limit: it relies on a further vertex load or an end command closing
    // the batch.
    for (s32 ti = batch->gdlindex + 1;; ti++) {
        u32 op = gdl[ti].w0 >> 24;
        if (op == G_VTX || op == G_ENDDL) break;
        s32 tris = op == G_TRI1 ? 1 : op == G_TRI4 ? 4 : 0;
        for (s32 k = 0; k < tris; k++) {
            u32 idx[3];
            if (op == G_TRI1) {
                // This command stores its indices times 10: a byte of 30 is vertex 3.
                idx[0] = ((gdl[ti].w1 >> 16) & 0xFF) / 10;
                idx[1] = ((gdl[ti].w1 >> 8) & 0xFF) / 10;
                idx[2] = (gdl[ti].w1 & 0xFF) / 10;
            } else {
                // Four triangles share the command: each has two indices in one byte of w1 and the
                // third in four bits of w0. For k = 1 these are bits 8 to 11 and 12 to 15 of w1,
                // and bits 4 to 7 of w0.
                idx[0] = (gdl[ti].w1 >> (8 * k)) & 0xF;
                idx[1] = (gdl[ti].w1 >> (8 * k + 4)) & 0xF;
                idx[2] = (gdl[ti].w0 >> (4 * k)) & 0xF;
            }
            const Vertex *v[3];
            bool inside = true;
            for (s32 j = 0; j < 3 && inside; j++) {
                // An index below the load's slot or past the room's vertices
                // would address memory that is not this room's.
                u32 off = base + 16u * (idx[j] - slot);
                // With base 320 and slot 2, index 5 lies at 320 + 16 * 3 = 368. The subtraction is
                // unsigned and wraps for an index below the slot, so that is tested apart; the
                // last condition catches an offset whose end wraps past 32 bits.
                inside = idx[j] >= slot && off + 16u <= (u32)count && off + 16u > off;
                v[j] = inside ? (const Vertex *)((const u8 *)r->vertices + off) : nullptr;
            }
            if (!inside) continue;
            s32 bmin[3], bmax[3];
            for (s32 a = 0; a < 3; a++) {
                // Vertex coordinates are relative to the room's position, which is added once the
                // range is known.
                s32 lo = v[0]->coord[a], hi = lo;
                for (s32 j = 1; j < 3; j++) {
                    if (v[j]->coord[a] < lo) lo = v[j]->coord[a];
                    if (v[j]->coord[a] > hi) hi = v[j]->coord[a];
                }
                bmin[a] = lo + ipos[a];
                bmax[a] = hi + ipos[a];
            }
            if (!bgTestRayIntersectsBbox(from, dir, bmin, bmax)) continue;
            // The triangle test works on a copy, so a hit that is rejected below leaves *hit as it
            // was.
            HitThing h = *hit;
            if (!intersectRayTriangle(v[0], v[1], v[2], &r->pos, from, to, dir, &h)) continue;
            // Coordinates are truncated before subtracting, while bgTestBulletHitBackground
            // truncates the difference: from 0.6 to 2.4 counts as 2 here and 1 there. The two
            // metrics must not be mixed.
            s64 metric = bgSq((s64)bgTruncToInt(h.hitpos.x) - bgTruncToInt(from->x)) +
                         bgSq((s64)bgTruncToInt(h.hitpos.y) - bgTruncToInt(from->y)) +
                         bgSq((s64)bgTruncToInt(h.hitpos.z) - bgTruncToInt(from->z));
            s32 tex = bgTriangleTexture(gdl, ti);
            if (check_if_imageID_is_light(tex)) metric -= BG_LIGHT_BONUS;
            // On equal metrics the earlier triangle stays. A shot-through triangle is dropped
            // before it can set best, so what lies behind it can still be hit.
            if (metric >= best || tex == BG_SHOT_THROUGH_TEXTURE) continue;
            best = metric;
            found = true;
            hit->hitpos = h.hitpos;
            hit->normal = h.normal;
            hit->vtx0 = (Vertex *)v[0];
            hit->vtx1 = (Vertex *)v[1];
            hit->vtx2 = (Vertex *)v[2];
            hit->tricmd = (void *)&gdl[ti];
            // 0 for a single-triangle command, else 1 to 4 for the triangle within the command.
            hit->unk28 = (s16)(op == G_TRI1 ? 0 : k + 1);
            hit->texturenum = (s16)tex;
        }
    }
    return found;
}

// Takes world units, but the position in *hit stays in room units. It is the nearest hit over the
// room's batches; *hit is untouched when the result is false.
bool bgTestBulletHitBackground(const coord3d *from, const coord3d *to, s32 room, HitThing *hit) {
    if (room <= 0 || room >= BG_MAX_ROOMS) return false;
    const s_room_info *r = &g_BgRoomInfo[room];
    if (!r->vtx_batch_bounds || r->num_vtx_batch_bounds <= 0) return false;
    f32 ls = bgLevelScale();
    coord3d f = {{from->x * ls, from->y * ls, from->z * ls}};
    coord3d t = {{to->x * ls, to->y * ls, to->z * ls}};
    coord3d dir = bgSub(&t, &f);
    s64 best = BG_METRIC_START;
    bool found = false;
    for (s32 i = 0; i < r->num_vtx_batch_bounds; i++) {
        const RoomVtxBatchBounds *b = &r->vtx_batch_bounds[i];
        const s32 bmin[3] = {b->xmin, b->ymin, b->zmin}, bmax[3] = {b->xmax, b->ymax, b->zmax};
        // Rejects whole batches cheaply before their display list commands are walked.
        if (!bgTestRayIntersectsBbox(&f, &dir, bmin, bmax)) continue;
        HitThing h = {};
        if (!bgTestRayIntersectionInRoom(&f, &t, &dir, b, room, &h)) continue;
        s64 dist = bgSq(bgTruncToInt(h.hitpos.x - f.x)) + bgSq(bgTruncToInt(h.hitpos.y - f.y)) +
                   bgSq(bgTruncToInt(h.hitpos.z - f.z));
        if (check_if_imageID_is_light(h.texturenum)) dist -= BG_LIGHT_BONUS;
        // Equal distances keep the earlier batch.
        if (dist >= best) continue;
        best = dist;
        found = true;
        hit->hitpos = h.hitpos;
        hit->normal = h.normal;
        hit->vtx0 = h.vtx0;
        hit->vtx1 = h.vtx1;
        hit->vtx2 = h.vtx2;
        hit->tricmd = h.tricmd;
        hit->unk28 = h.unk28;
        hit->texturenum = h.texturenum;
    }
    return found;
}

// --- Room sets and the rooms along a segment ------------------------------------------------------

void addToByteSetMaxSize15(u8 *set, s32 room) {
    for (s32 i = 0; i < BG_ROOMSET_BYTES; i++) {
        // Tested before the end mark, so a room already present is not added twice, and 255, which
        // equals the mark, is never added. Room numbers must fit a byte below that.
        if (set[i] == room) return;
        if (set[i] == 0xFF) {
            // The last byte is kept for the end mark: a sixteenth room is dropped without notice.
            if (i == BG_ROOMSET_MAX) return;
            set[i] = (u8)room;
            set[i + 1] = 0xFF;
            return;
        }
    }
}

static s32 bgSetCount(const u8 *set, s32 max) {
    s32 n = 0;
    while (n < max && set[n] != 0xFF) n++;
    return n;
}

// The first max rooms of a set and its end mark.
static void bgCopySet(u8 *dst, const u8 *src, s32 max) {
    // dst needs max + 1 bytes, for the end mark.
    s32 n = bgSetCount(src, max);
    memcpy(dst, src, (size_t)n);
    dst[n] = 0xFF;
}

// Writes a plain list without an end mark; only the count tells its length.
static void bgTraversed(const u8 *set, s32 *out, s32 *count, s32 max) {
    s32 n = 0;
    for (; n < max && n < BG_ROOMSET_MAX && set[n] != 0xFF; n++) out[n] = set[n];
    *count = n;
}

// Follows the segment from room to room through the portals it crosses. finalRooms gets the rooms
// reached last, traversedRooms all rooms met, the start rooms included when the stage has portals.
void bgFindRoomsAlongSegment(const coord3d *fromPos, const coord3d *toPos, const u8 *fromRooms, u8 *finalRooms,
                             s32 *traversedRooms, s32 *traversedRoomCount, s32 maxTraversedRooms) {
    u8 source[BG_ROOMSET_BYTES], all[BG_ROOMSET_BYTES];
    bgCopySet(source, fromRooms, BG_SEGMENT_ROOMS);
    s32 portals = bgPortalCount();
    if (portals > 0) {
        u8 status[BG_MAX_PORTALS];
        // Crossings are worked out once, before the walk. status has one entry per portal, so the
        // count must stay within BG_MAX_PORTALS.
        for (s32 p = 0; p < portals; p++) status[p] = (u8)bgSegmentCrossesPortal(p, fromPos, toPos);
        memcpy(all, source, sizeof all);
        // Each pass moves from the rooms in source to those directly beyond them. Starting in 3
        // and 4 with only 3 leading on to 5, the final set is 5 alone and the traversed list 3, 4,
        // 5.
        for (;;) {
            u8 found[BG_ROOMSET_BYTES];
            found[0] = 0xFF;
            for (s32 p = 0; p < portals; p++) {
                if (!status[p]) continue;
                const bg_portal_data_entry *e = &g_BgPortals[p];
                for (s32 i = 0; i < BG_ROOMSET_MAX && source[i] != 0xFF; i++) {
                    s32 beyond;
                    // A portal is followed only in the direction in which the segment crosses it.
                    if (status[p] == 1 && source[i] == e->connectedRoom1) beyond = e->connectedRoom2;
                    else if (status[p] == 2 && source[i] == e->connectedRoom2) beyond = e->connectedRoom1;
                    else continue;
                    addToByteSetMaxSize15(found, beyond);
                    addToByteSetMaxSize15(all, beyond);
                    // Using up the portal keeps the walk from repeating it and guarantees that the
                    // passes come to an end.
                    status[p] = 0;
                    break;
                }
            }
            // Nothing lies further on, so source still holds the last rooms reached.
            if (found[0] == 0xFF) break;
            memcpy(source, found, sizeof source);
        }
        bgCopySet(finalRooms, source, BG_SEGMENT_ROOMS);
        bgTraversed(all, traversedRooms, traversedRoomCount, maxTraversedRooms);
        return;
    }
    // Without portals: the rooms whose boxes the segment's box meets.
    f32 ls = bgLevelScale();
    coord3d a = {{fromPos->x * ls, fromPos->y * ls, fromPos->z * ls}};
    coord3d e = {{toPos->x * ls, toPos->y * ls, toPos->z * ls}};
    coord3d segMin = {{fminf(a.x, e.x), fminf(a.y, e.y), fminf(a.z, e.z)}};
    coord3d segMax = {{fmaxf(a.x, e.x), fmaxf(a.y, e.y), fmaxf(a.z, e.z)}};
    u8 swept[BG_ROOMSET_BYTES] = {0xFF}, here[BG_ROOMSET_BYTES] = {0xFF};
    // Room 255 would read as the end mark of a set, so the loop stops before it.
    for (s32 room = 1; room < g_MaxNumRooms && room < 255 && room < BG_MAX_ROOMS; room++) {
        const s_room_info *r = &g_BgRoomInfo[room];
        if (!bgIsBboxOverlapping(&r->minbounds, &r->maxbounds, &segMin, &segMax)) continue;
        addToByteSetMaxSize15(swept, room);
        // The end point passed as both corners makes a box of no size: this asks whether the
        // room's box holds the end of the segment.
        if (bgIsBboxOverlapping(&r->minbounds, &r->maxbounds, &e, &e)) addToByteSetMaxSize15(here, room);
    }
    // Rooms holding the end point come first, then those the segment's box touches, then the start
    // rooms, so a segment outside every box keeps its rooms.
    const u8 *pick = here[0] != 0xFF ? here : swept[0] != 0xFF ? swept : source;
    bgCopySet(finalRooms, pick, BG_SEGMENT_ROOMS);
    // The start rooms are not added here, so the count can be 0 while finalRooms is not empty.
    bgTraversed(swept, traversedRooms, traversedRoomCount, maxTraversedRooms);
}

// --- Portal queries -------------------------------------------------------------------------------

static bool bgPortalJoins(const bg_portal_data_entry *e, s32 r1, s32 r2) {
    return (e->connectedRoom1 == r1 && e->connectedRoom2 == r2) || (e->connectedRoom1 == r2 && e->connectedRoom2 == r1);
}

// If several portals between the two rooms are crossed, the one with the highest number is
// returned; -1 if none is.
s32 bgGetPortalBetweenRooms(s32 room1, s32 room2, const coord3d *a, const coord3d *b) {
    s32 found = -1, portals = bgPortalCount();
    for (s32 p = 0; p < portals; p++)
        if (bgPortalJoins(&g_BgPortals[p], room1, room2) && bgSegmentCrossesPortal(p, a, b)) found = p;
    return found;
}

// Nearest means that the portal's plane is closest to the segment's midpoint, not to a. Returns -1
// when nothing is crossed.
s32 bgFindNearestCrossedPortal(const coord3d *a, const coord3d *b) {
    s32 found = -1, portals = bgPortalCount();
    f32 best = STAN_FLT_MAX;
    for (s32 p = 0; p < portals; p++) {
        if (!bgSegmentCrossesPortal(p, a, b)) continue;
        // Must be read before the next crossing test overwrites it.
        f32 d = fabsf(sLastCrossingDistance);
        if (d < best) {
            best = d;
            found = p;
        }
    }
    return found;
}

// Boxes that merely touch count as overlapping, which also lets a single point be tested as a box.
bool bgIsBboxOverlapping(const coord3d *portalbbmin, const coord3d *portalbbmax, const coord3d *propbbmin,
                         const coord3d *propbbmax) {
    for (s32 i = 0; i < 3; i++)
        if (propbbmin->f[i] > portalbbmax->f[i] || portalbbmin->f[i] > propbbmax->f[i]) return false;
    return true;
}

static bool bgListHas(const s32 *list, s32 n, s32 room) {
    for (s32 i = 0; i < n; i++)
        if (list[i] == room) return true;
    return false;
}

// Widens the caller's list: *count rooms are already in it on entry, and rooms joined by portals
// the box touches are appended up to maxCount.
void bgAddRoomsInBboxThroughPortals(const coord3d *bbmin, const coord3d *bbmax, s32 *roomList, s32 *count,
                                    s32 maxCount) {
    f32 ls = bgLevelScale();
    coord3d mn = {{bbmin->x * ls, bbmin->y * ls, bbmin->z * ls}};
    coord3d mx = {{bbmax->x * ls, bbmax->y * ls, bbmax->z * ls}};
    s32 portals = bgPortalCount();
    // start to end marks the rooms still to be searched. With two rooms given and one found, the
    // first round covers entries 0 and 1, the second only entry 2.
    s32 n = *count, start = 0, end = n;
    for (;;) {
        for (s32 i = start; i < end; i++) {
            s32 room = roomList[i];
            for (s32 p = 0; p < portals; p++) {
                const bg_portal_data_entry *e = &g_BgPortals[p];
                // A disabled portal blocks this search, unlike bgFindRoomsAlongSegment, which does
                // not look at the flag.
                if (e->controlbytes1 & PORTALFLAG_DISABLED) continue;
                if (e->connectedRoom1 != room && e->connectedRoom2 != room) continue;
                // Starts inside out so that the first point sets both corners.
                coord3d pmin = {{STAN_FLT_MAX, STAN_FLT_MAX, STAN_FLT_MAX}};
                coord3d pmax = {{-STAN_FLT_MAX, -STAN_FLT_MAX, -STAN_FLT_MAX}};
                for (s32 k = 0; k < e->offset_portal->numPoints; k++) {
                    for (s32 a = 0; a < 3; a++) {
                        pmin.f[a] = fminf(pmin.f[a], e->offset_portal->points[k].f[a]);
                        pmax.f[a] = fmaxf(pmax.f[a], e->offset_portal->points[k].f[a]);
                    }
                }
                // Compares the box around the portal, not its exact outline, so a slanted portal
                // can pass without being touched.
                if (!bgIsBboxOverlapping(&pmin, &pmax, &mn, &mx)) continue;
                s32 other = e->connectedRoom1 == room ? e->connectedRoom2 : e->connectedRoom1;
                // Leaving out known rooms avoids duplicates and lets the search end where portals
                // form a loop.
                if (bgListHas(roomList, n, other)) continue;
                if (n >= maxCount) {
                    *count = n;
                    return;
                }
                roomList[n++] = other;
            }
        }
        if (n == end) break;
        start = end;
        end = n;
    }
    *count = n;
}

// Each neighbour is listed once even if several portals lead to it, and disabled portals count
// too. The search stops once max rooms are found.
s32 bgGetConnectedRooms(s32 roomIndex, s32 *list, s32 max) {
    s32 n = 0, portals = bgPortalCount();
    for (s32 p = 0; p < portals && n < max; p++) {
        const bg_portal_data_entry *e = &g_BgPortals[p];
        if (e->connectedRoom1 != roomIndex && e->connectedRoom2 != roomIndex) continue;
        s32 other = e->connectedRoom1 == roomIndex ? e->connectedRoom2 : e->connectedRoom1;
        if (!bgListHas(list, n, other)) list[n++] = other;
    }
    return n;
}

bool bgRoomsSharePortal(s32 room1, s32 room2) {
    s32 portals = bgPortalCount();
    for (s32 p = 0; p < portals; p++)
        if (bgPortalJoins(&g_BgPortals[p], room1, room2)) return true;
    return false;
}

// Compares only the low 32 bits of the polygon's address. A result of 0 stands for portal 0 as
// well as for no match.
s32 getIndexOfPORTALID(s32 polygonAddress) {
    s32 portals = bgPortalCount();
    for (s32 p = 0; p < portals; p++)
        if ((s32)(uintptr_t)g_BgPortals[p].offset_portal == polygonAddress) return p;
    return 0;
}

void bgToggleDataPortalsContrlBytes1Bit1(s32 portal, s32 toggle) {
    if (portal < 0 || portal >= bgPortalCount()) return;
    // A nonzero toggle enables the portal by clearing the disabled flag; zero sets the flag.
    if (toggle) g_BgPortals[portal].controlbytes1 &= (u8)~PORTALFLAG_DISABLED;
    else g_BgPortals[portal].controlbytes1 |= PORTALFLAG_DISABLED;
}

static const char *bgDebName(char (*buf)[BG_DEB_NAME_BYTES], s32 *line, const char *prefix, s32 num) {
    *line = (*line + 1) % BG_DEB_NAMES;
    // Cut to 8 characters and the terminator: room 12345 comes out as ROOM1234.
    snprintf(buf[*line], BG_DEB_NAME_BYTES, "%s%d", prefix, num);
    return buf[*line];
}

const char *bgDebPrintROOMID(s32 room) { return bgDebName(bgDebRoomOutBuffer, &bgDebRoomOutLineNum, "ROOM", room); }

const char *bgDebPrintPORTALID(s32 portal) {
    return bgDebName(bgDebPortalOutBuffer, &bgDebPortalOutLineNum, "PORT", portal);
}
