// Collision tiles: binding a stage's file, the per-room index and the floor
// queries.
#include "game/level/stan.h"

#include "deb.h"
#include "game/level/stan_internal.h"
#include "game/level/stanmath.h"
#include "port_console.h"
#include "port_crash.h"
#include "port_hwpace.h"
#include "token.h"

#include <math.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

// Binds a stage's collision tiles and answers floor questions about them. A bind walks the tiles
// once to fix their extent and mark where each starts, then a second pass builds the first-tile
// table and bounding box per room. Link lookups, room searches and name matching all read that
// shared state, so they find nothing until a file is bound. Geometry works in file units:
// positions are multiplied by the level scale on the way in and heights by its inverse on the way
// out. Edge tests treat a negative signed distance as outside.
const u8 g_StanTileSpecialFlags[16] = {0x8d, 0x86, 0x04, 0xc5, 0x9d, 0xa4};
// Indexed by point count: 8 header bytes plus 8 per point, so 3 points give 8 + 24 = 32 and 10
// give 88. Counts 0 to 2 take the triangle's 32, and the 0 at index 11 marks an invalid count.
const s32 list_of_tilesizes[12] = {32, 32, 32, 32, 40, 48, 56, 64, 72, 80, 88, 0};

// A link addresses first tile - 128 + 8 x link; a u16 link reaches this many
// 8-byte slots past the first tile at most.
#define STAN_LINK_SLOTS 65536

static s32 stan_c_debug;
s32 stanlinelog_flag;
// Multiplying by this turns world units into file units; stanInvLevelScale goes back. The two must
// stay reciprocal, so change them together.
f32 stanLevelScale = 1.0f;
f32 stanInvLevelScale = 1.0f;

static StandFile *stan_prefix;
// Lies 128 bytes before the first tile, so link 16 addresses the first tile and links up to
// STAN_LINK_WALL_MAX would fall before it.
static u8 *standTileStart;
static StandTile *sFirstTile;
static u8 *sTilesEnd; // the final 0 word (or the first invalid tile)
// The end of the file being bound when its size is known: no tile may reach
// past it.
static u8 *sBindLimit;
static s32 sFileConverted = 1;
// Bit per 8-byte slot from the first tile: set where a tile starts, so a link
// that lands anywhere else reads as a wall.
static u8 sTileStarts[STAN_LINK_SLOTS / 8];
// Start of the room's run of tiles. Searches step from here until the room changes, so a room's
// tiles must lie back to back in the file.
static StandTile *firststaninroom[STAN_ROOMS];
// Minimum x, y, z, then maximum x, y, z, in file units. An entry means something only while
// firststaninroom has a tile for that room, because a new bind does not clear the boxes.
static s16 g_StanRoomBounds[STAN_ROOMS][6];
// Highest indexed room plus one, not the number of rooms with tiles: rooms 3 and 7 alone give 8,
// with null entries between.
static s32 sRoomCount;
static s32 sMatchLogged;

static const StandTilePoint kNoPoint = {0, 0, 0, 0};

void stanInit(void) { debTryAdd(&stan_c_debug, "stan_c_debug"); }

s32 stanTileSize(s32 pointCount) {
    // The 4-bit count field can hold up to 15, past the table's end, so the range test must come
    // before the lookup.
    return pointCount >= 0 && pointCount < 12 ? list_of_tilesizes[pointCount] : 0;
}

// A tile worth reading at p: a non-zero first word and a valid point count.
static bool stanIsTileAt(const u8 *p) {
    const StandTile *t = (const StandTile *)p;
    u32 word0;
    // The first word holds both id and room, and a 0 there ends the tile list. For that reason a
    // tile with id 0 in room 0 cannot exist.
    memcpy(&word0, p, 4);
    return word0 != 0 && stanTileSize(t->tail.pointCount) != 0;
}

StandTile *stanNextTile(const StandTile *tile) {
    if (!tile || !sTilesEnd) return nullptr;
    // Tiles vary in length, so the step comes from this tile's own point count; a pointer that is
    // not a tile start would lead the walk astray.
    u8 *next = (u8 *)tile + stanTileSize(tile->tail.pointCount);
    return next < sTilesEnd ? (StandTile *)next : nullptr;
}

bool stanIsTile(const StandTile *tile) {
    const u8 *p = (const u8 *)tile;
    if (!tile || !sFirstTile || p < (const u8 *)sFirstTile || p >= sTilesEnd) return false;
    const u32 off = (u32)(p - (const u8 *)sFirstTile);
    // Every tile size is a multiple of 8, so no tile starts at any other offset.
    if (off % 8u) return false;
    const u32 slot = off / 8u;
    if (slot < STAN_LINK_SLOTS) return (sTileStarts[slot >> 3] & (1u << (slot & 7))) != 0;
    // Tiles more than 512 KB past the first have no bit in sTileStarts, so only a walk from the
    // start can confirm them.
    for (const StandTile *t = sFirstTile; t; t = stanNextTile(t))
        if (t == tile) return true;
    return false;
}

StandTile *stanGetLinkedTile(const StandTile *tile, s32 k) {
    u16 link = stanTilePoint(tile, k)->link;
    if (link <= STAN_LINK_WALL_MAX || !sFirstTile) return nullptr;
    // Link 20 gives 160 - 128 = 32 bytes past the first tile, the tile right after a leading
    // triangle.
    u8 *addr = standTileStart + 8u * link;
    if (addr < (u8 *)sFirstTile || addr >= sTilesEnd) return nullptr;
    // The slot equals link - 16, at most 65519, so it always has a bit in sTileStarts.
    u32 slot = (u32)(addr - (u8 *)sFirstTile) / 8u;
    if (!(sTileStarts[slot >> 3] & (1u << (slot & 7)))) return nullptr;
    return (StandTile *)addr;
}

const StandTilePoint *stanTriplePoint(const StandTile *tile, s32 i) {
    s32 n = tile->tail.pointCount;
    s32 idx = i == 0 ? tile->tail.headerC : i == 1 ? tile->tail.headerD : tile->tail.headerE;
    // An index past the tile's points would read the next tile's bytes.
    if (idx < n) return &tile->points[idx];
    return n > 0 ? &tile->points[0] : &kNoPoint;
}

static void stanLogTileWalk(const StandTile *t, s32 count) {
    for (s32 i = 0; t && i < count; i++, t = stanNextTile(t)) {
        const u8 *b = (const u8 *)t;
        float v[10] = {(float)(uintptr_t)t, (float)stanTileSize(t->tail.pointCount)};
        for (int h = 0; h < 8; h++) v[2 + h] = b[h];
        qv_dbg_vec("stanwalk addr/step/h0..h7", v, 10);
    }
}

void stanSetFileConverted(s32 converted) { sFileConverted = converted; }

// The file whose tiles are bound: the file, or the packed copy of one that
// was not converted (whose end then bounds the tiles).
static StandFile *stanTileSource(StandFile *file, u8 **limit) {
    *limit = sBindLimit;
    // With no first tile there is nothing to pack, so the file goes back as it is and the caller
    // binds no tiles.
    if (sFileConverted || !file || !file->ptr_firstroom) return file;
    u32 bytes = 0;
    StandFile *packed = stanPackForProbeWithin(file, sBindLimit, &bytes);
    // The packer may hand back the file itself; the caller's limit then still applies, since no
    // new end is known.
    if (packed != file) *limit = (u8 *)packed + bytes;
    return packed;
}

// Fixes the tile area of a file: its first tile and the end of its tiles,
// which never reach past limit (when given).
static void stanBindTiles(StandTile *first, const u8 *limit) {
    sFirstTile = first;
    standTileStart = first ? (u8 *)first - 128 : nullptr;
    sTilesEnd = nullptr;
    // Cleared before the null test, so unbinding also drops the previous stage's tile starts.
    memset(sTileStarts, 0, sizeof sTileStarts);
    if (!first) return;
    u8 *p = (u8 *)first;
    // The 8-byte check comes first because stanIsTileAt reads the tile's header, which must lie
    // inside the limit.
    while ((!limit || p + 8 <= limit) && stanIsTileAt(p)) {
        // A tile whose points would cross the limit ends the list and is left out whole.
        if (limit && p + stanTileSize(((StandTile *)p)->tail.pointCount) > limit) break;
        u32 slot = (u32)(p - (u8 *)first) / 8u;
        if (slot < STAN_LINK_SLOTS) sTileStarts[slot >> 3] |= (u8)(1u << (slot & 7));
        p += stanTileSize(((StandTile *)p)->tail.pointCount);
    }
    sTilesEnd = p;
}

u32 stanDetermineEOF(StandFile *file, u32 originBase, u32 newBase) {
    if (!file) return 0;
    u8 *limit;
    file = stanTileSource(file, &limit);
    u8 *start = (u8 *)file->ptr_firstroom;
    if (!start) {
        printf("qv: stanDetermineEOF: NULL ptr_firstroom (missing stan asset?) hdr=%p\n", (void *)file);
        fflush(stdout);
        // Without a first tile the walk starts at newBase - originBase. stanBindFileWithin passes
        // 0 and the file's address, which lands on the header's 0 word and so binds nothing.
        start = (u8 *)(uintptr_t)(newBase - originBase);
    }
    stanBindTiles(stanIsTileAt(start) ? (StandTile *)start : nullptr, limit);
    stanLogTileWalk(sFirstTile, 8);
    return sTilesEnd ? (u32)(uintptr_t)sTilesEnd : (u32)(uintptr_t)start;
}

static void stanBuildRoomData(void) {
    sRoomCount = 0;
    memset(firststaninroom, 0, sizeof firststaninroom);
    // No room is -1, so the first tile always opens a new run.
    s32 prevRoom = -1;
    s32 skipped = 0;
    u32 firstSkippedId = 0, firstSkippedRoom = 0;
    for (StandTile *t = sFirstTile; t; t = stanNextTile(t)) {
        s32 room = t->room;
        if (room >= STAN_ROOMS) {
            // The tables have no entry for it: the tile stays reachable by
            // links but no room search finds it.
            if (skipped++ == 0) {
                firstSkippedId = t->id;
                firstSkippedRoom = (u32)room;
            }
            prevRoom = room;
            continue;
        }
        // A change of room opens a run: it records the first tile and restarts the box. If a room
        // came up in two separate runs, the later one would replace the earlier.
        if (room != prevRoom) {
            firststaninroom[room] = t;
            if (sRoomCount < room + 1) sRoomCount = room + 1;
            s16 *b = g_StanRoomBounds[room];
            // The box starts inside out, with minimums at 32767 and maximums at -32768, so the
            // first point sets both sides.
            b[0] = b[1] = b[2] = 0x7fff;
            b[3] = b[4] = b[5] = -32768;
            prevRoom = room;
        }
        s16 *b = g_StanRoomBounds[room];
        for (s32 k = 0; k < t->tail.pointCount; k++) {
            const StandTilePoint *p = &t->points[k];
            const s16 v[3] = {p->x, p->y, p->z};
            for (int a = 0; a < 3; a++) {
                if (v[a] < b[a]) b[a] = v[a];
                if (v[a] > b[3 + a]) b[3 + a] = v[a];
            }
        }
    }
    if (skipped)
        portConLogf("qv: stan: %d tiles with a room above %d left out of the room index (first: id %06x room %u)\n",
                    skipped, STAN_ROOMS - 1, firstSkippedId, firstSkippedRoom);
}

const u8 *stanTileBase(void) { return standTileStart; }

void stanLoadFile(StandFile *file) {
    // Nothing the walks remember may point into the tiles of the stage before.
    stanWalkResetForStage();
    u8 *limit;
    file = stanTileSource(file, &limit);
    stan_prefix = file;
    stanBindTiles(file && stanIsTileAt((u8 *)file->ptr_firstroom) ? file->ptr_firstroom : nullptr, limit);
    stanlinelog_flag = tokenFind(1, "-stanlinelog") != nullptr;
    // Reads the extent that stanBindTiles has just set, so it has to follow it.
    stanBuildRoomData();
    stanLevelScale = 1.0f;
    stanInvLevelScale = 1.0f;
}

void stanBindFileWithin(StandFile *file, u8 *limit, s32 converted) {
    // The limit and the converted flag reach both calls below through globals, so they are set
    // first. Afterwards they return to their defaults, no limit and converted, for callers that
    // bind directly.
    sBindLimit = limit;
    sFileConverted = converted;
    stanDetermineEOF(file, 0, (u32)(uintptr_t)file);
    stanLoadFile(file);
    sBindLimit = nullptr;
    sFileConverted = 1;
}

void setLevelScale(f32 scale) {
    stanLevelScale = scale;
    // The scale must not be zero. A scale of 2 stores 0.5 here.
    stanInvLevelScale = 1.0f / scale;
}

s32 stanIndexedRoomCount(void) { return sRoomCount; }

StandTile *stanFirstTileInRoom(s32 room) {
    return room >= 0 && room < STAN_ROOMS ? firststaninroom[room] : nullptr;
}

bool stanGetRoomBounds(s32 room, s16 *lo, s16 *hi) {
    // The first-tile test keeps out rooms whose box is left over from an earlier bind.
    if (room < 0 || room >= sRoomCount || room >= STAN_ROOMS || !firststaninroom[room]) return false;
    for (s32 a = 0; a < 3; a++) {
        lo[a] = g_StanRoomBounds[room][a];
        hi[a] = g_StanRoomBounds[room][3 + a];
    }
    return true;
}

s32 getTileRoom(const StandTile *tile) { return tile->room; }

// --- Floor height and edge geometry -------------------------------------------------------

f32 stanGetPositionYValue(const StandTile *tile, f32 x, f32 z) {
    if (!tile) return 0.0f;
    const StandTilePoint *c = stanTriplePoint(tile, 0), *d = stanTriplePoint(tile, 1), *e = stanTriplePoint(tile, 2);
    f32 dcx = (f32)(d->x - c->x), dcy = (f32)(d->y - c->y), dcz = (f32)(d->z - c->z);
    f32 ecx = (f32)(e->x - c->x), ecy = (f32)(e->y - c->y), ecz = (f32)(e->z - c->z);
    // A, L and B are the x, y and z parts of the cross product of the two edges from c, the normal
    // of the tile's plane. Every point on the plane satisfies A*x + L*y + B*z = S.
    s64 L = (s64)(dcz * ecx - dcx * ecz);
    s64 A = (s64)(ecz * dcy - dcz * ecy);
    s64 B = (s64)(dcx * ecy - dcy * ecx);
    // L is zero when the triangle has no area seen from above, so the plane gives no single
    // height; corner c's height is used instead.
    if (L == 0) return (f32)c->y * stanInvLevelScale;
    f32 X = x * stanLevelScale, Z = z * stanLevelScale;
    s64 S = (s64)c->y * L + (s64)c->x * A + (s64)c->z * B;
    // With c (0,0,0), d (0,10,100) and e (100,0,0), L is 10000, A is 0, B is -1000 and S is 0. At
    // z = 50 the height is 50000 / 10000 = 5. Doubles keep the large products from losing the
    // small difference between them.
    f64 h = ((f64)S - (f64)X * (f64)A - (f64)Z * (f64)B) / (f64)L;
    return (f32)h * stanInvLevelScale;
}

static f32 stanEdgeDistance(const StandTilePoint *p, const StandTilePoint *q, f32 x, f32 z) {
    return stanGetSignedPointLineDistance(p->x, p->z, q->x, q->z, x, z);
}

f32 getShortest2dDispToInfTileEdge(const StandTile *tile, s32 k, f32 x, f32 z) {
    return stanEdgeDistance(stanTilePoint(tile, k), stanTilePoint(tile, k + 1), x, z);
}

f32 getShortest2dDispToInfTripleEdge(const StandTile *tile, s32 i, f32 x, f32 z) {
    return stanEdgeDistance(stanTriplePoint(tile, i), stanTriplePoint(tile, (i + 1) % 3), x, z);
}

f32 getShortest2dDispToInfTripleEdgeOrZero(const StandTile *tile, s32 i, f32 x, f32 z) {
    const StandTilePoint *p = stanTriplePoint(tile, i), *q = stanTriplePoint(tile, (i + 1) % 3);
    // Only x and z count: two points one above the other have no direction in plan. The 0 lets
    // such an edge exclude nothing.
    if (p->x == q->x && p->z == q->z) return 0.0f;
    return stanEdgeDistance(p, q, x, z);
}

f32 getShortest2dDispToInfTileEdgeUnscaled(const StandTile *tile, s32 k, f32 x, f32 z) {
    return getShortest2dDispToInfTileEdge(tile, k, x * stanLevelScale, z * stanLevelScale) * stanInvLevelScale;
}

bool isPointInsideTriStandTileUnscaled_Maybe(const StandTile *tile, f32 x, f32 z) {
    f32 X = x * stanLevelScale, Z = z * stanLevelScale;
    // No tolerance here: a point exactly on an edge counts as inside. Only the triangle of the
    // three header points is tested, not the full outline.
    for (s32 i = 0; i < 3; i++)
        if (getShortest2dDispToInfTripleEdge(tile, i, X, Z) < 0.0f) return false;
    return true;
}

bool stanTestPointWithinTileBoundsMaybe(const StandTile *tile, f32 x, f32 z) {
    f32 X = x * stanLevelScale, Z = z * stanLevelScale;
    // Allows up to 2 file units outside an edge, whatever the level scale, and skips edges with no
    // length in plan.
    for (s32 i = 0; i < 3; i++)
        if (getShortest2dDispToInfTripleEdgeOrZero(tile, i, X, Z) < -2.0f) return false;
    return true;
}

bool stanPointProjectsOntoTileEdge(const StandTile *tile, s32 k, f32 x, f32 z) {
    const StandTilePoint *p = stanTilePoint(tile, k), *q = stanTilePoint(tile, k + 1);
    return stanPointProjectsOntoEdge(p->x, p->z, q->x, q->z, x, z);
}

bool stanTileHasZeroArea(const StandTile *tile) {
    // Area is measured in plan, so a vertical tile counts as having none however tall it is.
    const StandTilePoint *c = stanTriplePoint(tile, 0), *d = stanTriplePoint(tile, 1), *e = stanTriplePoint(tile, 2);
    // Differences of 16-bit points reach 65535: their products need 64 bits.
    return (s64)(e->x - c->x) * (s64)(d->z - c->z) == (s64)(e->z - c->z) * (s64)(d->x - c->x);
}

void getTileMidPoint(const StandTile *tile, coord3d *out) {
    const StandTilePoint *c = stanTriplePoint(tile, 0), *d = stanTriplePoint(tile, 1), *e = stanTriplePoint(tile, 2);
    out->x = (f32)(c->x + d->x + e->x) / 3.0f * stanInvLevelScale;
    out->y = (f32)(c->y + d->y + e->y) / 3.0f * stanInvLevelScale;
    out->z = (f32)(c->z + d->z + e->z) / 3.0f * stanInvLevelScale;
}

void getPointJustInsideOfTileTriple(const StandTile *tile, s32 i, coord3d *out) {
    coord3d mid;
    getTileMidPoint(tile, &mid);
    const StandTilePoint *p = stanTriplePoint(tile, i);
    f32 px = p->x * stanInvLevelScale, py = p->y * stanInvLevelScale, pz = p->z * stanInvLevelScale;
    // Moves a tenth of the way from the corner to the midpoint: corner 0 and midpoint 100 give 10.
    out->x = px + (mid.x - px) * 0.1f;
    out->y = py + (mid.y - py) * 0.1f;
    out->z = pz + (mid.z - pz) * 0.1f;
}

void copy_tile_RGB_as_24bit(const StandTile *tile, f32 x, f32 z, u8 *rgb) {
    (void)x;
    (void)z;
    if (!tile) {
        // No tile means white, full brightness on every channel.
        rgb[0] = rgb[1] = rgb[2] = 255;
        return;
    }
    // Multiplying by 17 spreads 4 bits over the whole byte: 0 stays 0, 8 becomes 136 and 15
    // becomes 255.
    rgb[0] = (u8)(tile->mid.r * 17);
    rgb[1] = (u8)(tile->mid.g * 17);
    rgb[2] = (u8)(tile->mid.b * 17);
}

// --- Floor queries --------------------------------------------------------------------------

// A float truncated toward zero into the s32 range (out-of-range values
// saturate instead of being undefined).
static s32 stanTruncS32(f32 v) {
    // Written as a negated comparison so that NaN lands here too and becomes 0.
    if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483648.0f) return INT32_MAX;
    return (s32)v;
}

static bool stanPointOnOrInsideTile(const StandTile *tile, f32 x, f32 z) {
    // Takes file units and tests every edge of the outline, unlike the triangle tests; a point on
    // an edge passes.
    for (s32 k = 0; k < tile->tail.pointCount; k++)
        if (getShortest2dDispToInfTileEdge(tile, k, x, z) < 0.0f) return false;
    return true;
}

static bool stanRoomListed(const u8 *rooms, s32 room) {
    // The list holds at most four room bytes, and 255 ends a shorter one.
    for (s32 i = 0; i < 4 && rooms[i] != 255; i++)
        if (rooms[i] == room) return true;
    return false;
}

StandTile *stanFindTileBelowPos(const coord3d *pos, const u8 *rooms, f32 *heightOut) {
    f32 X = pos->x * stanLevelScale, Y = pos->y * stanLevelScale, Z = pos->z * stanLevelScale;
    // Keeps Y within 16 bits before the cast below. A Y of 40000 would otherwise wrap to -25536
    // and put the point beneath nearly every room.
    if (Y < -32767.0f) Y = -32767.0f;
    if (Y > 32767.0f) Y = 32767.0f;
    s16 ix = (s16)stanTruncS32(X), iy = (s16)stanTruncS32(Y), iz = (s16)stanTruncS32(Z);
    if (sRoomCount == 0) return nullptr;
    f32 best = -STAN_FLT_MAX;
    StandTile *bestTile = nullptr;
    for (s32 room = 0; room < sRoomCount; room++) {
        StandTile *t = firststaninroom[room];
        if (!t) continue;
        const s16 *b = g_StanRoomBounds[room];
        // Cheap rejection by room. There is no test against the box's top, b[4], because a floor
        // far below the point is still a valid answer.
        if (ix < b[0] || ix > b[3] || iz < b[2] || iz > b[5] || b[1] > iy) continue;
        if (rooms && !stanRoomListed(rooms, room)) continue;
        for (; t && (s32)t->room == room; t = stanNextTile(t)) {
            bool outside = false;
            // Rejects most tiles before the costlier walk, with the same 2-unit tolerance as
            // stanTestPointWithinTileBoundsMaybe.
            for (s32 i = 0; i < 3 && !outside; i++) outside = getShortest2dDispToInfTripleEdge(t, i, X, Z) < -2.0f;
            if (outside || stanTileHasZeroArea(t)) continue;
            coord3d mid;
            getTileMidPoint(t, &mid);
            StandTile *cursor = t;
            // The walk starts at the tile's midpoint and moves cursor across links towards the
            // point; if it cannot get there, the tile is dropped.
            if (!walkTilesBetweenPoints_NoCallback(&cursor, mid.x, mid.z, pos->x, pos->z)) continue;
            // A walk to a point exactly on a linked edge ends beyond it, so
            // a point on a shared edge would belong to neither tile: one that
            // lies on this tile's own boundary counts for it too.
            if (cursor != t && !stanPointOnOrInsideTile(t, X, Z)) continue;
            f32 h = stanGetPositionYValue(t, pos->x, pos->z);
            // Keeps the highest floor that is not above the point; of equal heights the first
            // found stays.
            if (h <= pos->y && h > best) {
                best = h;
                bestTile = t;
            }
        }
    }
    // Left untouched when no tile is found, so callers must check the returned tile before reading
    // the height.
    if (bestTile && heightOut) *heightOut = best;
    return bestTile;
}

StandTile *stanFindNearestFreeTilePoint(f32 *x, f32 *y, f32 *z, f32 radius) {
    g_PortHwWork[2]++;
    // This is 65536 squared, so a candidate 65536 or more world units away is never chosen.
    f32 best = 4294967296.0f;
    StandTile *bestTile = nullptr;
    // Starts as the input position, so x, y and z come back unchanged when nothing fits.
    coord3d bestPos = {{*x, *y, *z}};
    for (StandTile *t = sFirstTile; t; t = stanNextTile(t)) {
        g_PortHwWork[3]++;
        // Bit 0x800000 is what stanPackId sets for names starting with 'q', so those tiles are
        // never offered.
        if ((t->id & 0x800000) || stanTileHasZeroArea(t)) continue;
        // Tries a point just inside each of the three triple corners, then the midpoint.
        for (s32 c = 0; c < 4; c++) {
            g_PortHwWork[4]++;
            coord3d cand;
            if (c < 3) getPointJustInsideOfTileTriple(t, c, &cand);
            else getTileMidPoint(t, &cand);
            StandTile *cursor = t;
            // A candidate counts only if a walk of the given radius around it meets no collision.
            // This runs up to four times per tile across the whole file, so the search is
            // expensive.
            if (stanLocusWalk(&cursor, cand.x, cand.z, radius, nullptr, nullptr, nullptr, nullptr) !=
                STAN_COLLISION_NONE)
                continue;
            f32 dx = cand.x - *x, dy = cand.y - *y, dz = cand.z - *z;
            f32 d2 = dx * dx + dy * dy + dz * dz;
            if (d2 < best) {
                best = d2;
                bestTile = t;
                bestPos = cand;
            }
        }
    }
    *x = bestPos.x;
    *y = bestPos.y;
    *z = bestPos.z;
    return bestTile;
}

// --- Tile names -------------------------------------------------------------------------------

s32 stanPackId(const char *text, u16 *idHigh, u8 *idLow) {
    *idHigh = 0xffff;
    *idLow = 0xff;
    if (!text || (text[0] != 'p' && text[0] != 'q')) return -1;
    const char *s = text + 1;
    u32 number = 0;
    s32 digits = 0;
    for (; *s >= '0' && *s <= '9'; s++, digits++) {
        number = number * 10 + (u32)(*s - '0');
        // Checked after each digit, so a long run of digits cannot overflow. The limit also leaves
        // the top bit of idHigh free for 'q'.
        if (number > 0x7fff) return -1;
    }
    // At least one digit and a lowercase letter are required; only the digit after the letter is
    // optional.
    if (digits == 0 || *s < 'a' || *s > 'z') return -1;
    // "p123b4" gives number 123, letter 1 and digit 4, so idHigh is 123 and idLow is 1 * 8 + 4 =
    // 12.
    u32 letter = (u32)(*s++ - 'a');
    u32 digit = 0;
    if (*s >= '1' && *s <= '7') digit = (u32)(*s++ - '0');
    if (*s != '\0') return -1;
    *idHigh = (u16)(number + (text[0] == 'q' ? 0x8000 : 0));
    *idLow = (u8)(letter * 8 + digit);
    // Valid names return 0 to 207, and 0 is a success (letter 'a' with no digit), so callers must
    // test for a negative result.
    return *idLow;
}

static void stanLogMatchWalk(void) {
    s32 walked = 0;
    StandTile *t = sFirstTile;
    // The cap bounds the count that goes into the log.
    for (; t && walked < 100000; t = stanNextTile(t)) walked++;
    float v[8] = {(float)(uintptr_t)sFirstTile,
                  sFirstTile ? (float)sFirstTile->id : 0.0f,
                  (float)walked,
                  (float)(uintptr_t)sTilesEnd,
                  (float)sizeof(StandTilePoint),
                  (float)offsetof(StandTilePoint, link),
                  (float)offsetof(StandTile, points),
                  sFirstTile && sFirstTile->tail.pointCount ? (float)sFirstTile->points[0].link : 0.0f};
    qv_dbg_vec("stanmatch start/id0/walked/end/szpt/offlink/offpts/link0", v, 8);
}

StandTile *stanMatchTileName(const char *text) {
    g_PortHwWork[0]++;
    if (!text || !text[0]) return nullptr;
    // Logged on the first non-empty lookup only, and not again after a later bind.
    if (!sMatchLogged) {
        sMatchLogged = 1;
        stanLogMatchWalk();
    }
    u16 hi;
    u8 lo;
    if (stanPackId(text, &hi, &lo) < 0) return nullptr;
    // Matches the tile's 24-bit id layout: "p123b4" becomes 0x007b0c.
    u32 want = (u32)hi << 8 | lo;
    for (StandTile *t = sFirstTile; t; t = stanNextTile(t)) {
        g_PortHwWork[1]++;
        // Ids are not checked for duplicates; the first tile in file order wins.
        if (t->id == want) return t;
    }
    return nullptr;
}

// Returns the display list position unchanged, so a caller can go on writing from the result.
Gfx *stanDrawDebugTile(Gfx *gdl, StandTile *, u32) { return gdl; }

// The collision debug views draw nothing here and have no tile to step.
Gfx *stanRenderDebugStanView(Gfx *gdl) { return gdl; }
Gfx *stanDrawDebugProblems(Gfx *gdl) { return gdl; }
Gfx *stanDrawDebugRegions(Gfx *gdl) { return gdl; }
void stanDebugStepTile(s32) {}
