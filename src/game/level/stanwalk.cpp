// Tile walks across linked tiles, the locus (circle) walk, and the line and
// volume tests built on them, with the remembered collision that callers
// slide along.
#include "game/level/bgquery.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/level/stan_internal.h"
#include "game/level/stanmath.h"
#include "game/prop/propcoll.h"
#include "port_crash.h"
#include "port_hwpace.h"

#include <math.h>
#include <string.h>

// Steps a walk may take before it fails like a wall.
#define STAN_WALK_MAX_STEPS 501
// The locus walk's visit list: a linked tile joins while it holds at most
// this many, so at most one more is visited.
#define STAN_LOCUS_LIST_JOIN_MAX 38
#define STAN_LOCUS_LIST_SIZE (STAN_LOCUS_LIST_JOIN_MAX + 1)
#define STAN_TEST_ROOMS 20
#define STAN_FILL_MAX 350
#define STAN_LOCUSNULL_REPORTS 4

// The remembered edge has two forms: a tile with an edge index, or two points in world units with
// stanSavedColl_valid set. getCollisionEdge_maybe prefers the tile, so code that stores points for
// a prop must clear the tile as well.
StandTile *stanSavedColl_tile;
s32 stanSavedColl_pointI;
coord2d stanSavedColl_pntA, stanSavedColl_pntB;
s32 stanSavedColl_valid;
PropRecord *stanSavedColl_posData;
// Fraction of the last line test's segment that was free, 1 when nothing cut it short. Only
// stanTestLineUnobstructed writes it here.
f32 stanSavedColl_someMin;

// A record of the last prop that blocked a test. g_portBlockSrc is 1 for the line test and 2 for
// the volume test; the heights are the prop's own span and the span that was tested against it.
PropRecord *g_portBlockProp;
s32 g_portBlockSrc, g_portBlockTick, g_portBlockGate;
f32 g_portBlockTop, g_portBlockBot, g_portBlockLo, g_portBlockHi;
f32 g_portBlockFloor, g_portBlockTX, g_portBlockTZ;
StandTile *g_portBlockTileUsed;
s32 g_portBlockRooms[STAN_BLOCK_ROOMS];
s32 g_portBlockRoomCount;

// Passes a tile from stanSpecialEdge to stanGetMoveJarnCollisionTiles, so the locus walk has to
// run first. It keeps its value until a later walk meets another tile with flag 0x40.
static StandTile *sStepNeighbour;
static s32 sNullWalks;
static s32 sLocusNullReports;
// Set while the locus walk makes its closing call of the hit callback, which
// reports the end of the list rather than a wall.
static bool sLocusFinalCall;
// Height limit for stanEdgeAbove, held in level scale like the tile points. It must be set before
// the walk starts, because the callback's arguments don't carry it.
static f32 sEdgeAboveY;

static u8 stanSpecialFlags(const StandTile *tile) { return g_StanTileSpecialFlags[tile->mid.special]; }

// --- The tile walk ----------------------------------------------------------------------

s32 stanWalkTilesToPoint(StandTile **cursor, f32 sx, f32 sz, f32 tx, f32 tz, StanWalkCallback callback,
                         StandTileWalkCallbackRecord *record) {
    g_PortHwWork[5]++;
    StandTile *cur = *cursor;
    if (!cur) {
        float v[3] = {(float)++sNullWalks, sx, sz};
        qv_dbg_vec("stanwalk NULL start tile (count/x/z)", v, 3);
        return 0;
    }
    f32 Sx = sx * stanLevelScale, Sz = sz * stanLevelScale;
    f32 Tx = tx * stanLevelScale, Tz = tz * stanLevelScale;
    // The last two tiles are kept so that the walk doesn't turn straight back through an edge it
    // has just touched, for instance when the segment runs through a shared corner.
    StandTile *prev = cur, *prev2 = cur;
    for (s32 steps = 0;; steps++) {
        // The callback runs before any edge is tested, so it also sees the start tile, where prev
        // equals cur, and the tile in which the walk ends or fails.
        if (callback) callback(cur, prev, record);
        s32 n = cur->tail.pointCount;
        if (n == 0) return 1;
        s32 crossed = 0, exitK = -1, lastK = -1;
        StandTile *exitTile = nullptr;
        for (s32 k = 0; k < n; k++) {
            // The test depends on the order of the tile's points. For travel along +x an edge is
            // skipped when z grows from p to q, and an edge parallel to the travel gives 0 and
            // stays in.
            const StandTilePoint *p = stanTilePoint(cur, k), *q = stanTilePoint(cur, k + 1);
            // Only edges that face the direction of travel can be left by.
            if ((f32)(q->x - p->x) * (Sz - Tz) + (f32)(q->z - p->z) * (Tx - Sx) > 0.0f) continue;
            StandTile *across = stanGetLinkedTile(cur, k);
            // A linked edge counts when touched, a wall only when crossed.
            if (!stanSegmentCrossesEdge(Sx, Sz, Tx, Tz, p->x, p->z, q->x, q->z, across ? 1 : 0)) continue;
            crossed++;
            lastK = k;
            // The last matching edge in point order wins. A crossed wall also matches, with a null
            // tile, so a wall found after a linked edge turns the step into a failure.
            if (across != prev && across != prev2) {
                exitK = k;
                exitTile = across;
            }
        }
        // With no edge crossed the target lies in this tile, and the walk has arrived. A tile
        // linked to itself also ends the walk here instead of looping.
        if (crossed == 0 || exitTile == cur) return 1;
        // There is no exit when the chosen edge is a wall or when the crossed edges lead only to
        // the last two tiles. In the second case exitK is still -1 and the last crossed edge is
        // remembered instead. The cursor stays on the tile where the walk stopped.
        if (!exitTile || steps + 1 > STAN_WALK_MAX_STEPS) {
            stanSavedColl_tile = cur;
            stanSavedColl_pointI = exitK >= 0 ? exitK : lastK;
            return 0;
        }
        *cursor = exitTile;
        prev2 = prev;
        prev = cur;
        cur = exitTile;
    }
}

s32 walkTilesBetweenPoints_NoCallback(StandTile **cursor, f32 sx, f32 sz, f32 tx, f32 tz) {
    return stanWalkTilesToPoint(cursor, sx, sz, tx, tz, nullptr, nullptr);
}

static void stanNoteWalkRoom(StandTile *tile, StandTile *prev, StandTileWalkCallbackRecord *rec) {
    (void)prev;
    s32 room = getTileRoom(tile);
    // Only a change of room is noted, so a walk through rooms A, B, A stores three entries. Once
    // the buffer is full further rooms are dropped and the walk goes on.
    if (room != rec->lastRoom && rec->count < rec->bufMax) {
        rec->roomBuf[rec->count++] = room;
        rec->lastRoom = room;
    }
}

// Walks from *cursor noting the rooms passed; the walk's result.
static s32 stanWalkNotingRooms(StandTile **cursor, f32 sx, f32 sz, f32 tx, f32 tz, s32 *rooms, s32 size, s32 *count) {
    // The last room starts at -1 so that the room of the first tile is noted. With a null start
    // the callback never runs and the count stays 0.
    StandTileWalkCallbackRecord rec = {rooms, 0, size, -1};
    s32 ok = stanWalkTilesToPoint(cursor, sx, sz, tx, tz, stanNoteWalkRoom, &rec);
    *count = rec.count;
    return ok;
}

// The destination is both input and output. When it is set, the walk must arrive at exactly that
// tile; when it is null, it receives the tile reached. A result of 0 means that no route was
// found, and rooms may still have been written by then.
s32 stanGetRoomsBetweenPoints(StandTile *start, f32 sx, f32 sz, StandTile **dest, f32 tx, f32 tz, s32 *rooms,
                              s32 size) {
    if (!start || size < 1) return 0;
    if (*dest) {
        s32 r1 = getTileRoom(start), r2 = getTileRoom(*dest);
        if (r1 == r2) {
            rooms[0] = r1;
            return 1;
        }
        // Equal rooms and rooms that share a portal are answered without a walk, so walls between
        // the two points are not looked at in these cases.
        if (size >= 2 && bgRoomsSharePortal(r1, r2)) {
            rooms[0] = r1;
            rooms[1] = r2;
            return 2;
        }
    }
    StandTile *cursor = start;
    s32 count;
    if (!stanWalkNotingRooms(&cursor, sx, sz, tx, tz, rooms, size, &count)) return 0;
    if (*dest) return cursor == *dest ? count : 0;
    *dest = cursor;
    return count;
}

// --- Props ----------------------------------------------------------------------------------

struct StanPropOutline {
    PropRecord *prop;
    f32 xz[PROP_OUTLINE_MAX_POINTS * 2];
    s32 n;
    f32 top, bottom;
};

// The props registered in the rooms (count room numbers), as indices into
// the pool copied out of the query's buffer; how many.
static s32 stanPropsInRooms(const s32 *rooms, s32 count, s16 *out) {
    // The extra slot holds the -1 that ends the list for the query. At most STAN_TEST_ROOMS rooms
    // are asked about, and out needs space for ROOM_PROP_QUERY_ENTRIES indices.
    s32 list[STAN_TEST_ROOMS + 1];
    s32 n = 0;
    for (s32 i = 0; i < count && n < STAN_TEST_ROOMS; i++) list[n++] = rooms[i];
    list[n] = -1;
    roomGetProps(list);
    s32 np = 0;
    for (const s16 *p = ptr_list_object_lookup_indices; p && *p >= 0 && np < ROOM_PROP_QUERY_ENTRIES; p++) {
        if (*p < PROP_POOL_SIZE) out[np++] = *p;
    }
    return np;
}

// The next prop of the given types that has an outline; false at the end.
static bool stanNextOutline(const s16 *props, s32 count, s32 *i, u32 types, StanPropOutline *out) {
    while (*i < count) {
        // The position moves on before the filters run, so a rejected prop is not looked at again
        // and the caller's next call continues after the prop returned.
        PropRecord *p = &g_Props[props[(*i)++]];
        if (!propIsOfCdType(p, types)) continue;
        coord2d *poly = nullptr;
        chraiGetCollisionBounds(p, &poly, &out->n, &out->top, &out->bottom);
        if (!poly || out->n < 1) continue;
        for (s32 k = 0; k < out->n; k++) {
            out->xz[k * 2] = poly[k].x;
            out->xz[k * 2 + 1] = poly[k].y;
        }
        out->prop = p;
        return true;
    }
    return false;
}

static void stanRememberPropEdge(PropRecord *prop, const f32 *a, const f32 *b) {
    stanSavedColl_pntA = {a[0], a[1]};
    stanSavedColl_pntB = {b[0], b[1]};
    stanSavedColl_valid = 1;
    // Clearing the tile makes getCollisionEdge_maybe return these two points instead of a wall
    // edge left from an earlier walk.
    stanSavedColl_tile = nullptr;
    stanSavedColl_posData = prop;
}

static void stanNoteBlock(s32 src, s32 gate, const StanPropOutline &o, f32 lo, f32 hi) {
    g_portBlockProp = o.prop;
    g_portBlockSrc = src;
    g_portBlockTick = g_GlobalTimer;
    g_portBlockGate = gate;
    g_portBlockTop = o.top;
    g_portBlockBot = o.bottom;
    g_portBlockLo = lo;
    g_portBlockHi = hi;
}

PropRecord *stanFindFirstPropOnSegment(StandTile *start, f32 sx, f32 sz, f32 tx, f32 tz, u32 types) {
    s32 rooms[STAN_TEST_ROOMS], count;
    StandTile *cursor = start;
    // The result is ignored on purpose of the search: a walk stopped by a wall still yields the
    // rooms up to it, and props in those rooms are tested.
    stanWalkNotingRooms(&cursor, sx, sz, tx, tz, rooms, STAN_TEST_ROOMS, &count);
    if (!types) return nullptr;
    s16 props[ROOM_PROP_QUERY_ENTRIES];
    s32 np = stanPropsInRooms(rooms, count, props);
    PropRecord *best = nullptr;
    f32 bestF = 1.0f;
    coord2d s = {sx, sz}, t = {tx, tz};
    StanPropOutline o;
    for (s32 i = 0; stanNextOutline(props, np, &i, types, &o);) {
        for (s32 k = 0; k < o.n; k++) {
            const f32 *a = &o.xz[k * 2], *b = &o.xz[((k + 1) % o.n) * 2];
            // The crossing test has to come first, since the fraction is computed against the
            // endless line through a and b and would also report edges the segment passes by.
            if (!doSegmentsIntersect(sx, sz, tx, tz, a[0], a[1], b[0], b[1])) continue;
            coord2d ca = {a[0], a[1]}, cb = {b[0], b[1]};
            f32 f = calculateSegmentIntersectionFraction(&s, &t, &ca, &cb);
            // The comparison is strict, so an edge met only at the far end, with fraction 1, does
            // not count, and of two equal fractions the first one found stays.
            if (f < bestF) {
                bestF = f;
                best = o.prop;
            }
        }
    }
    return best;
}

// --- The locus walk --------------------------------------------------------------------------

StanCollisionResult stanLocusWalk(StandTile **cursor, f32 x, f32 z, f32 radius, StanTileCallback tileCallback,
                                  StanEdgeCallback edgeCallback, StanHitCallback hitCallback,
                                  StandTileLocusCallbackRecord *record) {
    f32 X = x * stanLevelScale, Z = z * stanLevelScale, r = radius * stanLevelScale;
    StandTile *list[STAN_LOCUS_LIST_SIZE];
    s32 n = 1;
    list[0] = *cursor;
    // The list grows while it is being read, which makes this a breadth-first spread from the
    // start tile. Only linked tiles are added, so a null entry can only be the start itself.
    for (s32 i = 0; i < n; i++) {
        StandTile *t = list[i];
        if (!t) {
            // Nothing is known about the surroundings: not free.
            if (sLocusNullReports < STAN_LOCUSNULL_REPORTS) {
                sLocusNullReports++;
                float v[8] = {(float)i, 0.0f, (float)(uintptr_t)*cursor, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
                qv_dbg_vec("locusnull visited/cat/start/stanbase/s0..s3", v, 8);
            }
            return STAN_COLLISION_FOUND;
        }
        if (tileCallback) tileCallback(t, record);
        for (s32 k = 0; k < t->tail.pointCount; k++) {
            const StandTilePoint *p = stanTilePoint(t, k), *q = stanTilePoint(t, k + 1);
            f32 d = getShortest2dDispToInfTileEdge(t, k, X, Z);
            f32 dA = sqrtf((X - p->x) * (X - p->x) + (Z - p->z) * (Z - p->z));
            f32 dB = sqrtf((X - q->x) * (X - q->x) + (Z - q->z) * (Z - q->z));
            if (!(r > d && (r > dA || r > dB || stanPointProjectsOntoTileEdge(t, k, X, Z)))) continue;
            StandTile *across = stanGetLinkedTile(t, k);
            // The edge callback is called even for an edge without a link, because callbacks also
            // use it to note things in the record. Such an edge is a hit whatever the callback
            // returns.
            bool hit = (edgeCallback && edgeCallback(t, k, d, dA, dB, record)) || !across;
            if (hit) {
                stanSavedColl_tile = t;
                stanSavedColl_pointI = k;
                // Only a return value of 1 lets the walk go on past a hit. Without a hit callback
                // the first hit ends it, and the saved edge is then the one that stopped it.
                if (!hitCallback || hitCallback(list, n, record) != 1) return STAN_COLLISION_FOUND;
            }
            if (!across || n > STAN_LOCUS_LIST_JOIN_MAX) continue;
            bool listed = false;
            for (s32 j = 0; j < n && !listed; j++) listed = list[j] == across;
            if (!listed) list[n++] = across;
        }
    }
    if (hitCallback) {
        sLocusFinalCall = true;
        hitCallback(list, n, record);
        sLocusFinalCall = false;
    }
    return STAN_COLLISION_NONE;
}

static void stanLocusNoteRoom(StandTile *tile, StandTileLocusCallbackRecord *rec) {
    s32 room = getTileRoom(tile);
    // Each room is stored once, in the order of first visit, unlike stanNoteWalkRoom, which stores
    // a room again when the walk comes back to it.
    for (s32 i = 0; i < rec->count; i++)
        if (rec->rooms[i] == room) return;
    if (rec->count < rec->bufMax) rec->rooms[rec->count++] = room;
}

static s32 stanLocusCountWall(StandTile **visited, s32 count, StandTileLocusCallbackRecord *rec) {
    (void)visited;
    (void)count;
    // The closing call is left out of the count, otherwise a circle touching one wall would be
    // counted as touching two. Returning 1 keeps the walk going, so all touched walls within the
    // visited tiles are counted.
    if (!sLocusFinalCall) rec->nearEdgeCount++;
    return 1;
}

s32 stanCollectLocusRooms(StandTile **cursor, f32 x, f32 z, f32 radius, s32 *rooms, s32 *count, s32 size) {
    StandTileLocusCallbackRecord rec = {};
    rec.rooms = rooms;
    rec.bufMax = size;
    s32 res = stanLocusWalk(cursor, x, z, radius, stanLocusNoteRoom, nullptr, stanLocusCountWall, &rec);
    *count = rec.count;
    // One touched wall is accepted and two are a collision. As the counting callback never stops
    // the walk, res itself is a collision only for a null start tile.
    return rec.nearEdgeCount >= 2 ? STAN_COLLISION_FOUND : res;
}

static void stanSpecialTile(StandTile *tile, StandTileLocusCallbackRecord *rec) {
    if (stanSpecialFlags(tile) & 0x02) rec->specialTouched = 1;
}

static s32 stanSpecialEdge(StandTile *tile, s32 k, f32 d, f32 dA, f32 dB, StandTileLocusCallbackRecord *rec) {
    (void)d;
    (void)dA;
    (void)dB;
    StandTile *across = stanGetLinkedTile(tile, k);
    if (!across) return 0;
    u8 flags = stanSpecialFlags(across);
    // Flag 0x02 turns a linked edge into a hit, while flag 0x40 only notes the neighbour and lets
    // the walk continue. In this walk count serves as a mark that such a neighbour was met, not as
    // a number of rooms.
    if (flags & 0x02) {
        rec->specialTouched = 1;
        return 1;
    }
    if (flags & 0x40) {
        sStepNeighbour = across;
        rec->count = 1;
    }
    return 0;
}

s32 stanTileDistanceRelated(StandTile **cursor, f32 x, f32 z, f32 radius, StandTileLocusCallbackRecord *record) {
    memset(record, 0, sizeof *record);
    return stanLocusWalk(cursor, x, z, radius, stanSpecialTile, stanSpecialEdge, nullptr, record);
}

static s32 stanEdgeAbove(StandTile *tile, s32 k, f32 d, f32 dA, f32 dB, StandTileLocusCallbackRecord *rec) {
    (void)d;
    (void)dA;
    (void)dB;
    (void)rec;
    // Both ends must lie strictly above the limit. An edge that rises through the limit, or lies
    // level with it, doesn't block.
    return stanTilePoint(tile, k)->y > sEdgeAboveY && stanTilePoint(tile, k + 1)->y > sEdgeAboveY;
}

s32 stanTestLocusEdgeAboveY(StandTile **cursor, f32 x, f32 z, f32 radius, f32 height) {
    sEdgeAboveY = height * stanLevelScale;
    StandTileLocusCallbackRecord rec = {};
    return stanLocusWalk(cursor, x, z, radius, nullptr, stanEdgeAbove, nullptr, &rec);
}

// --- Volume and line tests ---------------------------------------------------------------------

s32 stanTestVolume(StandTile **cursor, f32 x, f32 z, f32 radius, u32 types, f32 top, f32 bottom) {
    s32 rooms[STAN_TEST_ROOMS];
    StandTileLocusCallbackRecord rec = {};
    rec.rooms = rooms;
    rec.bufMax = STAN_TEST_ROOMS;
    stanLocusWalk(cursor, x, z, radius, stanLocusNoteRoom, nullptr, stanLocusCountWall, &rec);
    if (rec.nearEdgeCount >= 2) return STAN_COLLISION_FOUND;
    stanSavedColl_posData = nullptr;
    if (!types) return STAN_COLLISION_NONE;
    // Passing a top below the bottom switches the height test off, so props block at any height.
    // Otherwise both values are relative to the floor: floor 100 with bottom 20 and top 180 tests
    // the span from 120 to 280.
    bool gate = top >= bottom;
    f32 lo = bottom, hi = top;
    if (gate) {
        f32 floor = stanGetPositionYValue(*cursor, x, z);
        lo = floor + bottom;
        hi = floor + top;
        g_portBlockFloor = floor;
        g_portBlockTX = x;
        g_portBlockTZ = z;
        g_portBlockTileUsed = *cursor;
    }
    g_portBlockRoomCount = 0;
    for (s32 i = 0; i < rec.count && i < STAN_BLOCK_ROOMS; i++) g_portBlockRooms[g_portBlockRoomCount++] = rooms[i];
    s16 props[ROOM_PROP_QUERY_ENTRIES];
    s32 np = stanPropsInRooms(rooms, rec.count, props);
    StanPropOutline o;
    for (s32 i = 0; stanNextOutline(props, np, &i, types, &o);) {
        // Spans that merely touch still count as overlapping here, whereas the line test lets them
        // pass.
        if (gate && (hi < o.bottom || o.top < lo)) continue;
        bool hit = false;
        f32 hitD = 0.0f;
        for (s32 k = 0; k < o.n; k++) {
            const f32 *a = &o.xz[k * 2], *b = &o.xz[((k + 1) % o.n) * 2];
            f32 d = fabsf(stanGetSignedPointLineDistance(a[0], a[1], b[0], b[1], x, z));
            // Among the touched edges of one prop, the one whose line is farthest from the centre
            // is remembered.
            if (hit && !(d > hitD)) continue;
            f32 dA = sqrtf((x - a[0]) * (x - a[0]) + (z - a[1]) * (z - a[1]));
            f32 dB = sqrtf((x - b[0]) * (x - b[0]) + (z - b[1]) * (z - b[1]));
            // Being near the endless line is not enough. For radius 5 and an edge from (0, 0) to
            // (10, 0), a centre at (13, 3) is about 4.2 from the end and touches, while (20, 3) is
            // also 3 from the line but misses both ends and the projection.
            if (!(radius > d && (radius > dA || radius > dB || stanPointProjectsOntoEdge(a[0], a[1], b[0], b[1], x, z))))
                continue;
            stanRememberPropEdge(o.prop, a, b);
            stanNoteBlock(2, gate, o, lo, hi);
            hit = true;
            hitD = d;
        }
        // The first touching prop in query order ends the test; it need not be the nearest one.
        if (hit) return STAN_COLLISION_FOUND;
    }
    return STAN_COLLISION_NONE;
}

s32 stanTestLineUnobstructed(StandTile **cursor, f32 sx, f32 sz, f32 tx, f32 tz, u32 types, f32 top, f32 bottom,
                             f32 endTop, f32 endBottom) {
    StandTile *start = *cursor;
    StandTile *reached = start;
    s32 rooms[STAN_TEST_ROOMS], count;
    s32 res = stanWalkNotingRooms(&reached, sx, sz, tx, tz, rooms, STAN_TEST_ROOMS, &count);
    coord2d s = {sx, sz}, t = {tx, tz};
    // fstar is the fraction of the full segment that is still free. It starts at 1, drops to the
    // wall's fraction when the walk fails, and from then on only a nearer prop lowers it.
    f32 fstar = 1.0f;
    if (!res && start) { // a failed walk from a tile always remembers its edge
        coord3d a, b;
        getTileEdgePoints(stanSavedColl_tile, stanSavedColl_pointI, &a, &b);
        stanSavedColl_valid = 1;
        stanSavedColl_pntA = {a.x, a.z};
        stanSavedColl_pntB = {b.x, b.z};
        fstar = calculateSegmentIntersectionFraction(&s, &t, &stanSavedColl_pntA, &stanSavedColl_pntB);
    }
    stanSavedColl_posData = nullptr;
    s16 props[ROOM_PROP_QUERY_ENTRIES];
    s32 np = types ? stanPropsInRooms(rooms, count, props) : 0;
    if (np == 0) {
        *cursor = reached;
        stanSavedColl_someMin = fstar;
        return res;
    }
    bool gate = top >= bottom, slopesKnown = false;
    f32 topSlope = 0.0f, botSlope = 0.0f;
    f32 ex = tx, ez = tz; // the end the crossing tests use
    bool blocked = false;
    StanPropOutline o;
    for (s32 i = 0; stanNextOutline(props, np, &i, types, &o);) {
        for (s32 k = 0; k < o.n; k++) {
            const f32 *a = &o.xz[k * 2], *b = &o.xz[((k + 1) % o.n) * 2];
            if (!doSegmentsIntersect(sx, sz, ex, ez, a[0], a[1], b[0], b[1])) continue;
            coord2d ca = {a[0], a[1]}, cb = {b[0], b[1]};
            f32 f = calculateSegmentIntersectionFraction(&s, &t, &ca, &cb);
            if (!(f < fstar)) continue;
            // The slopes are worked out once, at the first crossing that needs them. No prop has
            // lowered fstar before that point, so it still describes the wall, or is 1.
            if (gate && !slopesKnown) {
                slopesKnown = true;
                // With a valid end span the heights are absolute and run in a straight line from
                // start to end. Otherwise top and bottom are offsets from the floor, and the floor
                // heights at both ends set the slope.
                if (endTop >= endBottom) {
                    topSlope = endTop - top;
                    botSlope = endBottom - bottom;
                } else {
                    // The walk stopped at the wall, so reached is the tile at that point and the
                    // end must be moved there before its floor height is read. The rise is then
                    // scaled to the full segment: 50 up to fraction 0.5 gives a slope of 100, and
                    // 25 at f = 0.25.
                    if (fstar < 1.0f) {
                        ex = sx + (tx - sx) * fstar;
                        ez = sz + (tz - sz) * fstar;
                    }
                    f32 y0 = stanGetPositionYValue(start, sx, sz);
                    f32 y1 = stanGetPositionYValue(reached, ex, ez);
                    top += y0;
                    bottom += y0;
                    // f < fstar with f >= 0, so fstar is above 0 here: the
                    // division never yields an infinity or NaN.
                    topSlope = botSlope = (y1 - y0) / fstar;
                }
            }
            f32 lo = bottom + botSlope * f, hi = top + topSlope * f;
            if (gate && (lo >= o.top || o.bottom >= hi)) continue;
            fstar = f;
            stanRememberPropEdge(o.prop, a, b);
            stanNoteBlock(1, gate, o, lo, hi);
            res = 0;
            blocked = true;
        }
    }
    if (blocked) {
        StandTile *c = start;
        // The walk is repeated up to the blocking point, because reached may lie well beyond the
        // prop. The cursor then names the tile in which the movement ends.
        walkTilesBetweenPoints_NoCallback(&c, sx, sz, sx + (tx - sx) * fstar, sz + (tz - sz) * fstar);
        *cursor = c;
    } else {
        *cursor = reached;
    }
    stanSavedColl_someMin = fstar;
    return res;
}

// --- The remembered collision --------------------------------------------------------------------

void stanResetHits(void) {
    // The two saved points may keep old values, as they are ignored once the tile is null and the
    // valid mark is 0.
    stanSavedColl_tile = nullptr;
    stanSavedColl_pointI = 0;
    stanSavedColl_valid = 0;
}

void getTileEdgePoints(const StandTile *tile, s32 k, coord3d *a, coord3d *b) {
    const StandTilePoint *p = stanTilePoint(tile, k), *q = stanTilePoint(tile, k + 1);
    *a = {{p->x * stanInvLevelScale, p->y * stanInvLevelScale, p->z * stanInvLevelScale}};
    *b = {{q->x * stanInvLevelScale, q->y * stanInvLevelScale, q->z * stanInvLevelScale}};
}

s32 getCollisionEdge_maybe(coord3d *a, coord3d *b) {
    // A tile edge comes back with its real heights. An edge saved as points has only x and z, so
    // both heights are returned as 0 and must not be read as a floor level.
    if (stanSavedColl_tile && stanSavedColl_tile->tail.pointCount > 0 && stanSavedColl_pointI >= 0) {
        getTileEdgePoints(stanSavedColl_tile, stanSavedColl_pointI, a, b);
        return 1;
    }
    if (!stanSavedColl_valid) return 0;
    *a = {{stanSavedColl_pntA.x, 0.0f, stanSavedColl_pntA.y}};
    *b = {{stanSavedColl_pntB.x, 0.0f, stanSavedColl_pntB.y}};
    return 1;
}

s32 *stanGetLocusField0(StandTileLocusCallbackRecord *record) { return record->rooms; }
s32 stanGetLocusCount(StandTileLocusCallbackRecord *record) { return record->count; }

// --- Breadth search and the step quad ------------------------------------------------------------

StandTile *stanFillSearch(StandTile *start, bool (*predicate)(StandTile *tile)) {
    if (!start) return nullptr;
    if (predicate(start)) return start;
    StandTile *seen[STAN_FILL_MAX + 1];
    s32 n = 1;
    seen[0] = start;
    for (;;) {
        s32 added = 0;
        for (s32 i = 0; i < n; i++) {
            for (s32 k = 0; k < seen[i]->tail.pointCount; k++) {
                StandTile *nb = stanGetLinkedTile(seen[i], k);
                if (!nb) continue;
                bool listed = false;
                for (s32 j = 0; j < n && !listed; j++) listed = seen[j] == nb;
                if (listed) continue;
                // A neighbour is tested before the size check, so a match is still returned when
                // the list is full at 351 tiles. A null result therefore means that no match was
                // found within that limit, not that none exists.
                if (predicate(nb)) return nb;
                if (n > STAN_FILL_MAX) return nullptr;
                seen[n++] = nb;
                added++;
            }
        }
        // Tiles added during a pass are also expanded in that pass, since n is read anew each
        // time. The search ends after a pass that adds nothing.
        if (!added) return nullptr;
    }
}

static void stanTripleWorld(const StandTile *tile, s32 i, coord3d *out) {
    const StandTilePoint *p = stanTriplePoint(tile, i);
    *out = {{p->x * stanInvLevelScale, p->y * stanInvLevelScale, p->z * stanInvLevelScale}};
}

s32 stanGetMoveJarnCollisionTiles(StandTile **outB, StandTile **outN, coord3d *corners) {
    StandTile *b = sStepNeighbour;
    if (!b) return 0;
    StandTile *nb = nullptr;
    s32 i = 0;
    for (; i < b->tail.pointCount && !nb; i++) {
        StandTile *l = stanGetLinkedTile(b, i);
        if (l && (stanSpecialFlags(l) & 0x40)) nb = l;
    }
    if (!nb) return 0;
    // The loop increments i once more after finding the neighbour, so it is taken back to the edge
    // the two tiles share.
    i--;
    *outB = b;
    *outN = nb;
    // The twelve tries combine three rotations of nb's points with four starting corners, and each
    // try fills all four corners. The fourth comes from b at the index that is neither i nor i +
    // 1: i = 1 gives 0.
    for (s32 j = 0; j < 12; j++) {
        s32 rot = j / 4;
        for (s32 m = 0; m < 3; m++) stanTripleWorld(nb, (rot + m) % 3, &corners[(j + m) % 4]);
        stanTripleWorld(b, (i + 2) % 3, &corners[(j + 3) % 4]);
        // The wanted order has corners 2 and 3 no lower than corners 0 and 1. If no try fits, the
        // last one is left in corners and the result is still 1.
        if (corners[2].y >= corners[0].y && corners[2].y >= corners[1].y && corners[3].y >= corners[0].y &&
            corners[3].y >= corners[1].y)
            break;
    }
    return 1;
}
