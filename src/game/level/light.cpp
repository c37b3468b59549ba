// Light fixtures: registration during list rewrites, breaking, darkening
// and re-darkening after a room reload.
#include "game/level/light.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "game/level/bg.h"
#include "game/level/glass.h"
#include "port_env.h"
#include "port_gfx_game.h"

// Opcodes of the commands the fixture code reads.
#define LIGHT_OP_VTX 0x04u
#define LIGHT_OP_TRI1 0xBFu
#define LIGHT_OP_TRI4 0xB1u
// Top byte of a vertex load's address when it refers to the room's own vertex array; the low 24
// bits are then a byte offset into that array.
#define LIGHT_SEG_ROOM_VTX 0x0Eu
// Shards along a broken fixture's edges: world units apart, and their size.
#define LIGHT_SHARD_SPACING 10.0f
#define LIGHT_SHARD_SIZE 10.0f
// How near (x levelscale, summed axis distances) a vertex must lie to a
// darkened one for its triangle to go dark too.
#define LIGHT_SPREAD_DISTANCE 100.0f
// Commands before a fixture that its trace lists.
#define LIGHT_TRACE_BEFORE 64

// An entry with room_index 0 is free. This works because lightRoomValid refuses room 0, so a free
// entry can't match a real room in the searches below.
s_lightfixture light_fixture_table[LIGHT_FIXTURE_MAX];
s_darkened_light darkened_light_table[LIGHT_DARKENED_MAX];
// The ring position written next, kept in 0..LIGHT_DARKENED_MAX - 1 by the modulo in
// darken_vertex_in_room.
s32 cur_entry_darkened_light_table;
// Set by clear_light_fixturetable_in_room and copied into each entry that lightFixtureEntryBegin
// opens, so the clear has to come before the room's fixtures are registered.
s16 current_light_fixture_room;
s16 current_light_fixture_slot = LIGHT_FIXTURE_NONE;

s32 g_LightDbgTexnum;
s32 g_LightDbgRoomLoad;
Gfx *g_LightDbgListBase;
s32 g_LightDbgListPrimary;

// Asks the environment once and keeps the answer; -1 means not asked yet. The variable only has to
// exist, its value is not looked at.
static s32 lightDbg(void) {
    static s32 on = -1;
    if (on < 0) on = portEnvGet("QV_LIGHTDBG") != nullptr;
    return on;
}

static u32 lightOp(const Gfx *c) { return c->w0 >> 24; }

// Guards each use of g_BgRoomInfo below. Room 0 is refused along with negative numbers, and
// nothing is valid while there is no room table.
static bool lightRoomValid(s32 room) { return room > 0 && room < g_MaxNumRooms && room < BG_MAX_ROOMS && g_BgRoomTable; }

void lightFixtureInitTables(void) {
    for (s_lightfixture &f : light_fixture_table) f = {};
    for (s_darkened_light &d : darkened_light_table) d = {};
    cur_entry_darkened_light_table = 0;
    // With no slot open, a lightFixtureEntryEnd that has no matching begin does nothing.
    current_light_fixture_slot = LIGHT_FIXTURE_NONE;
}

s32 check_if_imageID_is_light(s32 imageId) {
    static const s32 kLights[] = {201, 203, 205, 252, 253, 254, 255, 256, 428, 982, 1383};
    for (s32 id : kLights)
        if (id == imageId) return 1;
    return 0;
}

// Frees the old entries first because they point into a list that is about to be replaced. The
// darkened ring is left alone: redarken_lights_in_room needs it after the reload.
void clear_light_fixturetable_in_room(s32 room) {
    for (s_lightfixture &f : light_fixture_table)
        if (f.room_index == room) f = {};
    current_light_fixture_room = (s16)room;
}

// ---- vertices of a triangle ----

void extract_vertex_indices_from_triangle(const Gfx *tri, s32 kind, s32 idx[3]) {
    // A one-triangle command stores each index times 10 in a byte of w1. With w1 = 0x00000A1E the
    // bytes 0, 10 and 30 give the indices 0, 1 and 3.
    if (kind == 0) {
        idx[0] = (s32)((tri->w1 >> 16) & 0xFF) / 10;
        idx[1] = (s32)((tri->w1 >> 8) & 0xFF) / 10;
        idx[2] = (s32)(tri->w1 & 0xFF) / 10;
        return;
    }
    // Kinds 1..4 pick one of four packed triangles: two 4-bit indices from w1, the third from w0.
    // For kind 2, k is 1, so w1 = 0x00005300 gives 3 and 5, and w0 = 0xB1000070 gives 7.
    const u32 k = (u32)(kind - 1) & 3;
    idx[0] = (s32)((tri->w1 >> (8 * k)) & 0xF);
    idx[1] = (s32)((tri->w1 >> (8 * k + 4)) & 0xF);
    idx[2] = (s32)((tri->w0 >> (4 * k)) & 0xF);
}

// The start of the list that holds the command: one of the room's lists, or
// the list being expanded while a room loads.
static const Gfx *lightListStart(const Gfx *c, s32 room) {
    if (lightRoomValid(room)) {
        const s_room_info *ri = &g_BgRoomInfo[room];
        const Gfx *lists[2] = {ri->ptr_expanded_mapping_info, ri->ptr_secondary_expanded_mapping_info};
        // The sizes are in bytes, so they are divided by the command size before being added to a
        // Gfx pointer.
        const s32 bytes[2] = {ri->usize_primary_DL_binary, ri->usize_secondary_DL_binary};
        for (s32 i = 0; i < 2; i++)
            if (lists[i] && c >= lists[i] && c < lists[i] + bytes[i] / (s32)sizeof(Gfx)) return lists[i];
    }
    // The list under construction has no length recorded here, so only its lower end can be
    // tested. The room's installed lists are tried first.
    if (g_LightDbgRoomLoad && g_LightDbgListBase && c >= g_LightDbgListBase) return g_LightDbgListBase;
    return nullptr;
}

// The vertices the nearest vertex load before the triangle loaded.
static Vertex *lightFindVertexBaseForTri(const Gfx *tri, s32 room) {
    const Gfx *start = lightListStart(tri, room);
    if (!start) return nullptr;
    // Walks backwards so that the load closest to the triangle wins, and stops at the list's first
    // command. The result is the address that load read from; the triangle's indices are added
    // straight to it.
    for (const Gfx *c = tri - 1; c >= start; c--) {
        if (lightOp(c) != LIGHT_OP_VTX) continue;
        if (c->w1 >> 24 == LIGHT_SEG_ROOM_VTX) {
            Vertex *v = lightRoomValid(room) ? g_BgRoomInfo[room].vertices : nullptr;
            return v ? (Vertex *)((u8 *)v + (c->w1 & 0xFFFFFFu)) : nullptr;
        }
        // Any other address is taken as a plain pointer. lightTriangleVertices refuses it later
        // unless the vertices land inside the room's array.
        return (Vertex *)(uintptr_t)c->w1;
    }
    return nullptr;
}

// A vertex's index in the room's vertex array; -1 when it lies outside it
// (a damaged list must not make the darkening write elsewhere).
static s32 lightVertexIndex(const Vertex *v, s32 room) {
    if (!v || !lightRoomValid(room)) return -1;
    const s_room_info *ri = &g_BgRoomInfo[room];
    if (!ri->vertices) return -1;
    // Measured in bytes, so a pointer into the middle of a vertex shows up as a remainder instead
    // of being rounded to a neighbouring index.
    const intptr_t off = (const u8 *)v - (const u8 *)ri->vertices;
    if (off < 0 || off % (intptr_t)sizeof(Vertex) != 0 || off >= ri->usize_point_index_binary) return -1;
    return (s32)(off / (intptr_t)sizeof(Vertex));
}

// The triangle's three vertices inside the room's array, or 0.
static s32 lightTriangleVertices(Gfx *tri, s32 kind, s32 room, Vertex *out[3]) {
    Vertex *base = lightFindVertexBaseForTri(tri, room);
    if (!base) return 0;
    s32 idx[3];
    extract_vertex_indices_from_triangle(tri, kind, idx);
    // Stops at the first bad corner and leaves out partly filled, so callers may read it only
    // after a result of 1.
    for (s32 i = 0; i < 3; i++) {
        out[i] = base + idx[i];
        if (lightVertexIndex(out[i], room) < 0) return 0;
    }
    return 1;
}

// The coordinates are relative to the room; callers that need world positions add the room
// position and scale. On 0 the output array is untouched.
s32 extract_vertex_coords_from_triangle(Gfx *tri, s32 kind, s32 room, s16 coords[3][3]) {
    Vertex *v[3];
    if (!lightTriangleVertices(tri, kind, room, v)) return 0;
    for (s32 i = 0; i < 3; i++)
        for (s32 a = 0; a < 3; a++) coords[i][a] = v[i]->coord[a];
    return 1;
}

// ---- the darkened-vertex ring ----

static s32 lightRemembered(s32 index, s32 room) {
    // Searches the whole ring, since a room's entries may be scattered through it. Unused entries
    // carry room 0 and so match no valid room.
    for (const s_darkened_light &d : darkened_light_table)
        if (d.room_index == room && d.vtx_index == index) return 1;
    return 0;
}

s32 darkened_light_table_contains_vertex(Vertex *vtx, s32 room) {
    const s32 index = lightVertexIndex(vtx, room);
    return index >= 0 && lightRemembered(index, room);
}

s32 darkened_light_table_contains_triangle(Gfx *tri, s32 kind, s32 room) {
    Vertex *v[3];
    if (!lightTriangleVertices(tri, kind, room, v)) return 0;
    return darkened_light_table_contains_vertex(v[0], room) + darkened_light_table_contains_vertex(v[1], room) +
           darkened_light_table_contains_vertex(v[2], room);
}

// Quarters all the bytes of rgba, rounding down: 255 becomes 63 and 3 becomes 0. It isn't
// repeatable, as a second pass would turn 63 into 15, so darken_vertex_in_room checks the ring
// first.
static void lightDim(Vertex *v) {
    for (u8 &c : v->rgba) c = (u8)(c / 4);
}

void darken_vertex_in_room(Vertex *vtx, s32 room) {
    const s32 index = lightVertexIndex(vtx, room);
    // Neighbouring triangles share vertices, so the same one may arrive several times during a
    // single break; only its first arrival changes the colour.
    if (index < 0 || lightRemembered(index, room)) return;
    const s32 entry = cur_entry_darkened_light_table;
    darkened_light_table[entry] = {(u16)room, (u16)index};
    // After the last slot this returns to 0. A vertex whose entry is overwritten keeps its dark
    // colour for now but is no longer known to the ring, so a reload won't darken it.
    cur_entry_darkened_light_table = (entry + 1) % LIGHT_DARKENED_MAX;
    const u8 *c = vtx->rgba;
    // Copied because c points at the live vertex: after lightDim it reads the new colour, which
    // the trace prints next to the old one.
    const u8 before[4] = {c[0], c[1], c[2], c[3]};
    lightDim(vtx);
    // Follows the colour change, as it does in redarken_lights_in_room. New code that alters room
    // vertices should keep this pairing.
    portRoomCacheRoomFreed(room);
    if (lightDbg())
        fprintf(stderr, "lightdbg: darken room=%d vtx=%d cn=[%02x %02x %02x %02x] -> [%02x %02x %02x %02x] (entry %d)\n",
                room, index, before[0], before[1], before[2], before[3], c[0], c[1], c[2], c[3], entry);
}

void darken_triangle_in_room(Gfx *tri, s32 kind, s32 room) {
    Vertex *v[3];
    // All three corners have to resolve before any is touched, so a triangle that can't be found
    // leaves both the ring and the colours unchanged.
    if (!lightTriangleVertices(tri, kind, room, v)) return;
    for (Vertex *p : v) darken_vertex_in_room(p, room);
}

// Expects vertices with their loaded colours. It doesn't check for earlier dimming, so a second
// call on the same data would take 200 to 50 and then to 12.
void redarken_lights_in_room(s32 room) {
    if (!lightRoomValid(room)) return;
    s_room_info *ri = &g_BgRoomInfo[room];
    // Zero without a vertex array, which makes the loop skip each entry. The count also keeps a
    // remembered index from reaching past the end of the array.
    const s32 count = ri->vertices ? ri->usize_point_index_binary / (s32)sizeof(Vertex) : 0;
    for (const s_darkened_light &d : darkened_light_table) {
        if (d.room_index != room || d.vtx_index >= count) continue;
        Vertex *v = &ri->vertices[d.vtx_index];
        if (lightDbg())
            fprintf(stderr, "lightdbg: redarken room=%d vtx=%d cn=[%02x %02x %02x %02x]\n", room, d.vtx_index,
                    v->rgba[0], v->rgba[1], v->rgba[2], v->rgba[3]);
        lightDim(v);
        portRoomCacheRoomFreed(room);
    }
}

s32 lightIsCoordNearDarkenedVertex(s16 x, s16 y, s16 z, s32 room) {
    if (!lightRoomValid(room)) return 0;
    const s_room_info *ri = &g_BgRoomInfo[room];
    const s32 count = ri->vertices ? ri->usize_point_index_binary / (s32)sizeof(Vertex) : 0;
    // Compared with the sum of the three axis differences, and the limit itself is already too
    // far. With a scale of 0.5 the limit is 50: differences 20, 20 and 9 count as near, 20, 20 and
    // 10 don't.
    const s32 limit = (s32)(get_room_data_float1() * LIGHT_SPREAD_DISTANCE);
    for (const s_darkened_light &d : darkened_light_table) {
        if (d.room_index != room || d.vtx_index >= count) continue;
        const s16 *c = ri->vertices[d.vtx_index].coord;
        if (abs(c[0] - x) + abs(c[1] - y) + abs(c[2] - z) < limit) return 1;
    }
    return 0;
}

// ---- registration ----

void lightFixtureEntryBegin(Gfx *at) {
    // Cleared before the search, so when the table is full no fixture is open and the matching
    // lightFixtureEntryEnd is ignored.
    current_light_fixture_slot = LIGHT_FIXTURE_NONE;
    for (s32 i = 0; i < LIGHT_FIXTURE_MAX; i++) {
        s_lightfixture *f = &light_fixture_table[i];
        if (f->room_index != 0) continue;
        f->room_index = current_light_fixture_room;
        f->ptr_start_pertinent_DL = at;
        // While the end is null the range test in lightFixtureBreak fails, so a half-registered
        // fixture can't be hit.
        f->ptr_end_pertinent_DL = nullptr;
        current_light_fixture_slot = (s16)i;
        return;
    }
}

static void lightTraceFixture(s32 slot, const s_lightfixture *f) {
    const Gfx *s = f->ptr_start_pertinent_DL, *e = f->ptr_end_pertinent_DL;
    const s32 room = f->room_index;
    const s32 ncmd = (s32)(e - s);
    if (!g_LightDbgRoomLoad) {
        fprintf(stderr, "lightdbg: entry slot=%d room=%d tex=%d dl=%p..%p ncmd=%d (MODEL dl - vanilla quirk, not dumped)\n",
                slot, room, g_LightDbgTexnum, (const void *)s, (const void *)e, ncmd);
        return;
    }
    fprintf(stderr, "lightdbg: entry slot=%d room=%d tex=%d dl=%p..%p ncmd=%d\n", slot, room, g_LightDbgTexnum,
            (const void *)s, (const void *)e, ncmd);
    const Gfx *base = lightListStart(s, room);
    if (base && base == g_LightDbgListBase)
        fprintf(stderr, "lightdbg:   in %s dl\n", g_LightDbgListPrimary ? "PRIMARY" : "SECONDARY");
    else if (base)
        fprintf(stderr, "lightdbg:   in %s dl\n",
                base == g_BgRoomInfo[room].ptr_expanded_mapping_info ? "PRIMARY" : "SECONDARY");
    // Starts up to LIGHT_TRACE_BEFORE commands early without leaving the list: a run at command
    // 100 is traced from 36, a run at command 10 from 0.
    const Gfx *from = base ? (s - base > LIGHT_TRACE_BEFORE ? s - LIGHT_TRACE_BEFORE : base) : s;
    for (const Gfx *c = from; c < e; c++) {
        const u32 op = lightOp(c);
        if (op == 0xFA || op == 0xFB || op == 0xFC || op == 0xEF)
            fprintf(stderr, "lightdbg:   %+4d: op=%02x %08x %08x\n", (s32)(c - s), op, c->w0, c->w1);
    }
    s32 tri1 = 0, tri4 = 0;
    Gfx *first = nullptr;
    for (Gfx *c = (Gfx *)s; c < e; c++) {
        const u32 op = lightOp(c);
        if (op == LIGHT_OP_TRI1) tri1++;
        if (op == LIGHT_OP_TRI4) tri4++;
        if (!first && (op == LIGHT_OP_TRI1 || op == LIGHT_OP_TRI4)) first = c;
    }
    fprintf(stderr, "lightdbg:   tris: tri1=%d tri4=%d\n", tri1, tri4);
    Vertex *v[3];
    // For a four-triangle command, kind 1 picks the first of its triangles.
    const s32 kind = first && lightOp(first) == LIGHT_OP_TRI4 ? 1 : 0;
    if (!first || !lightTriangleVertices(first, kind, room, v)) return;
    s32 idx[3];
    extract_vertex_indices_from_triangle(first, kind, idx);
    fprintf(stderr,
            "lightdbg:   first tri idx=%d,%d,%d cn=[%02x %02x %02x %02x] [%02x %02x %02x %02x] [%02x %02x %02x %02x]\n",
            idx[0], idx[1], idx[2], v[0]->rgba[0], v[0]->rgba[1], v[0]->rgba[2], v[0]->rgba[3], v[1]->rgba[0],
            v[1]->rgba[1], v[1]->rgba[2], v[1]->rgba[3], v[2]->rgba[0], v[2]->rgba[1], v[2]->rgba[2], v[2]->rgba[3]);
    const coord3d *pos = getRoomPositionByIndex(room);
    const f32 inv = get_room_data_float2();
    f32 w[3][3];
    // Room position and vertex are added in room units, then scaled to world units: a vertex at
    // 100 in a room at 300 with a factor of 0.5 gives 200.
    for (s32 i = 0; i < 3; i++)
        for (s32 a = 0; a < 3; a++) w[i][a] = ((f32)v[i]->coord[a] + pos->f[a]) * inv;
    fprintf(stderr,
            "lightdbg:   first tri world v1=(%.0f,%.0f,%.0f) v2=(%.0f,%.0f,%.0f) v3=(%.0f,%.0f,%.0f)\n", w[0][0],
            w[0][1], w[0][2], w[1][0], w[1][1], w[1][2], w[2][0], w[2][1], w[2][2]);
}

void lightFixtureEntryEnd(Gfx *at) {
    const s32 slot = current_light_fixture_slot;
    if (slot == LIGHT_FIXTURE_NONE) return;
    s_lightfixture *f = &light_fixture_table[slot];
    // The end is exclusive. It must be stored before the trace, which measures the run by it.
    f->ptr_end_pertinent_DL = at;
    current_light_fixture_slot = LIGHT_FIXTURE_NONE;
    if (lightDbg() && f->room_index >= 1 && f->ptr_start_pertinent_DL) lightTraceFixture(slot, f);
}

// ---- breaking ----

// Shards along one edge (room units), LIGHT_SHARD_SPACING world units apart.
static void lightShedEdge(const coord3d *roomPos, const s16 from[3], const s16 to[3]) {
    const f32 inv = get_room_data_float2();
    const f32 d[3] = {(f32)(to[0] - from[0]), (f32)(to[1] - from[1]), (f32)(to[2] - from[2])};
    // Step along the edge as a fraction of its length. An edge of 40 world units gives 0.25 and
    // shards at 0, 0.25, 0.5 and 0.75, leaving out the far corner. An edge without length gives an
    // infinite step and so one shard.
    const f32 step = LIGHT_SHARD_SPACING / (sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) * inv);
    // More shards than the pool holds would only overwrite each other (and a
    // step lost in t's rounding would never end the walk).
    const s32 most = glassShardPoolSize() > 0 ? glassShardPoolSize() : 1;
    s32 made = 0;
    for (f32 t = 0.0f; t < 1.0f && made < most; t += step, made++) {
        coord3d at;
        for (s32 a = 0; a < 3; a++) at.f[a] = (roomPos->f[a] + (f32)from[a] + t * d[a]) * inv;
        glassCreateShard(&at, 0.0f, LIGHT_SHARD_SIZE);
    }
}

// Whether a vertex of triangle kind of the command lies near a darkened one.
static s32 lightTriangleNearDark(Gfx *c, s32 kind, s32 room) {
    s16 v[3][3];
    if (!extract_vertex_coords_from_triangle(c, kind, room, v)) return 0;
    for (s32 i = 0; i < 3; i++)
        if (lightIsCoordNearDarkenedVertex(v[i][0], v[i][1], v[i][2], room)) return 1;
    return 0;
}

void lightFixtureBreak(Gfx *tri, s32 kind, s32 room) {
    if (!tri || !lightRoomValid(room)) return;
    // The first entry whose half-open range holds the command wins; a hit outside every registered
    // run has no effect.
    s32 slot = -1;
    for (s32 i = 0; i < LIGHT_FIXTURE_MAX && slot < 0; i++) {
        const s_lightfixture *f = &light_fixture_table[i];
        if (f->room_index == room && f->ptr_start_pertinent_DL <= tri && tri < f->ptr_end_pertinent_DL) slot = i;
    }
    if (slot < 0) return;
    const s_lightfixture *f = &light_fixture_table[slot];
    // Has to be read before the darkening below, which would make it nonzero. A single dark corner
    // is enough to stop here, so a repeated hit sheds no more glass.
    const s32 already = darkened_light_table_contains_triangle(tri, kind, room);
    if (lightDbg())
        fprintf(stderr, "lightdbg: BREAK room=%d slot=%d hit_gfx=%p (+%d) tri_type=%u already=%d\n", room, slot,
                (void *)tri, (s32)(tri - f->ptr_start_pertinent_DL), (unsigned)kind, already);
    if (already) return;
    // Comes before the sweep because the sweep measures distances from remembered vertices, and
    // this call enters the first ones.
    darken_triangle_in_room(tri, kind, room);
    s16 v[3][3];
    if (extract_vertex_coords_from_triangle(tri, kind, room, v)) {
        const coord3d *pos = getRoomPositionByIndex(room);
        lightShedEdge(pos, v[1], v[0]);
        lightShedEdge(pos, v[2], v[0]);
        lightShedEdge(pos, v[2], v[1]);
    }
    // Vertices darkened during the sweep join the ring at once, so later triangles are also
    // measured against them. With a limit of 100, a triangle 90 away goes dark and can pass it on
    // to one 90 further, if that one comes later in the list. The hit triangle is met again, but
    // its vertices are remembered and stay as they are.
    for (Gfx *c = f->ptr_start_pertinent_DL; c < f->ptr_end_pertinent_DL; c++) {
        const u32 op = lightOp(c);
        if (op == LIGHT_OP_TRI1) {
            if (lightTriangleNearDark(c, 0, room)) darken_triangle_in_room(c, 0, room);
        } else if (op == LIGHT_OP_TRI4) {
            for (s32 k = 1; k <= 4; k++)
                if (lightTriangleNearDark(c, k, room)) darken_triangle_in_room(c, k, room);
        }
    }
}
