// The translucency sorter's records: what is recorded per triangle and per
// render state, the units a draw sorts, the sorter's statistics, and the
// entry points the room cache uses to hand it retained triangles.
// Renderer-internal; the triangle stage's entry points are in gfx_stages.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "gfx/gfx_stages.h"

// Capacities: fixed arrays, none grows.
#define DXLU_MAX_TRIS 16384
#define DXLU_MAX_STATES 1024
#define DXLU_VBO_FLOATS 1572864
#define DXLU_MAX_RET_UNITS 256
#define DXLU_TRI_FLOATS_MAX 96
#define DXLU_RET_INDICES (3 * DXLU_MAX_TRIS)
// Keys of pinned units (decals, mode 4 groups): they draw first.
#define DXLU_PIN_KEY 1e30f

// Group modes (the second word of the group command, and a unit's mode).
enum {
    DXLU_MODE_NONE = 0,
    DXLU_MODE_SURFACE = 1, // authored surface: keyed by the mean distance
    DXLU_MODE_LAST = 2,    // key 0: after every positive key, never moved
    DXLU_MODE_ROOM = 3,    // only with QV_XLU_ROOMUNITS
    DXLU_MODE_PINNED = 4,  // key 1e30: first
    DXLU_MODE_SCOPE_OPEN = 5,
    DXLU_MODE_SCOPE_CLOSE = 6,
    DXLU_MODE_PLANAR = 7, // coplanar retained run formed by the room cache
};

// The render state of recorded triangles (the room cache keeps the same
// record per cached draw). Built zero-filled, so equal states compare equal
// byte for byte.
typedef struct DXluState {
    struct ShaderProgram *prg;
    bool use_alpha, use_modulate, depth_test, depth_update, depth_compare, depth_source_prim;
    uint16_t zmode; // 0 opaque, 0x400 interpenetrating, 0x800 translucent, 0xC00 decal
    uint8_t depth_mode_enc;
    XYWidthHeight viewport, scissor;
    bool tex_used[2];
    uint32_t tex_id[2];
    bool tex_linear[2], tex_mip[2];
    uint32_t tex_cms[2], tex_cmt[2];
} DXluState;

// Fills a zeroed record with the state a triangle is drawn under, all but
// the viewport and scissor.
void gfx_tri_state_of(const GfxTriSel *sel, DXluState *st);

typedef struct DXluTri {
    float key;        // largest vertex distance; 0 in a closed group of any mode but 3
    float gkey;       // what its unit sorts by
    float mind, maxd; // smallest and largest vertex distance
    float bb[4];      // screen box in device coordinates: x min, x max, y min, y max
    float e[9];       // eye-space vertices
    uint32_t grp;     // group number, 0 for none
    uint32_t scope;   // scope current when recorded, 0 for none
    uint32_t state;   // index into dxlu_states
    uint32_t offset;  // vertex floats in dxlu_vbo (retained: 0)
    uint16_t nfloats;
    uint8_t gmode;
    uint8_t eye_ok;   // the eye positions could be rebuilt
    int32_t ret;      // -1: floats in dxlu_vbo; else its retained draw
    uint32_t ret_first; // retained: first vertex in the draw's buffer
} DXluTri;

// A run of triangles sorted as one.
typedef struct DXluUnit {
    uint32_t first, count;
    float key;
    float mind, maxd;
    float bb[4];
    bool plane_ok;
    float n[3], d; // the unit's plane, eye on the positive side, d >= 1
    uint32_t scope;
    uint8_t mode;
} DXluUnit;

extern DXluTri dxlu_tris[DXLU_MAX_TRIS];
extern DXluState dxlu_states[DXLU_MAX_STATES];
extern float dxlu_vbo[DXLU_VBO_FLOATS];
extern uint32_t dxlu_vbo_len;
// Retained draws recorded by the room cache this draw (its records hold
// them); the sorter empties the count with everything else.
extern uint32_t dxlu_num_ret_units;
// One translucent retained draw of the room cache: what its device draw
// needs, and the walk matrices it uses with their slots.
typedef struct DXluRetUnit {
    int desc;
    float mvp[16];
    float fx[4], fogp[4], fogsel[4], fog_rgb[3], decal[4];
    float lights[20];
    bool has_lights;
    float prim_env[12];
    bool has_prim_env;
    uint32_t cull_mode;
    uint8_t nmats;
    uint8_t mat_slot[16];
    float mats[16][4][4];
} DXluRetUnit;
extern DXluRetUnit dxlu_ret_units[DXLU_MAX_RET_UNITS];
extern DXluUnit dxlu_units[DXLU_MAX_TRIS];
extern uint32_t dxlu_unit_order[DXLU_MAX_TRIS];
extern uint32_t dxlu_sort_idx[DXLU_MAX_TRIS];

extern bool dxlu_group_open;
extern uint32_t dxlu_group_depth, dxlu_group_mode, dxlu_group_start, dxlu_group_count;
extern uint32_t dxlu_scope_count, dxlu_scope_cur;

extern uint32_t dxlu_stat_passes, dxlu_stat_units, dxlu_stat_tests, dxlu_stat_visits, dxlu_stat_cut,
    dxlu_stat_moves, dxlu_stat_merged, dxlu_stat_frame_tris, dxlu_stat_frame_draws;
extern uint64_t dxlu_stat_sort_us, dxlu_stat_replay_us;

// --- Recording ----------------------------------------------------------------------------------

// The state's index in dxlu_states: the last one when equal, else appended.
// The caller makes sure a state fits (dxlu_num_states < DXLU_MAX_STATES).
uint32_t gfx_dxlu_state_index(const DXluState *s);
// Fills a triangle's eye positions, distances, key and screen box from the
// clip-space x, y, z, w of its three vertices; gkey follows the decal pin.
// The three distances go to dist when it is not null.
void gfx_dxlu_measure(DXluTri *t, const float *const clip[3], uint16_t zmode, float dist[3]);
// Records a translucent triangle whose vertex floats lie at vstart in the
// batch (nf floats, counted in buf_vbo_len) under a recorded state, with the
// viewport and scissor of the moment; false when the sorter cannot take it.
bool gfx_dxlu_capture_state(const DXluState *recorded, size_t vstart, size_t nf);

// --- Drawing ---------------------------------------------------------------------------------------

// Draws what is recorded and opens the sorter (nothing in the system calls it).
void gfx_dxlu_new_view(void);
// The passes of a draw, over the units built from the recorded triangles.
bool gfx_dxlu_authored_pair(const DXluUnit *a, const DXluUnit *b);
bool gfx_dxlu_unit_on_side(const DXluUnit *u, const float n[3], float d, int side);
bool gfx_dxlu_can_precede(const DXluUnit *a, const DXluUnit *b);
void gfx_dxlu_plane_pass(uint32_t nunits);
void gfx_dxlu_batch_pass(uint32_t ntris);

// Draws count retained indices of retained draw ret (the room cache's).
void roc_xlu_replay_unit(int ret, const uint16_t *indices, uint32_t count);

// Forgets the switches and empties the sorter (tests).
void gfx_dxlu_reset_for_test(void);
// The sorter's switches, read once (the passes consult them).
struct DXluSwitches {
    bool off, noPin, roomUnits, roomMean, noScope, depthKey, noPlane, groupLog, census;
    long traceTex;   // -1: none
    bool traceAll;   // QV_DXLU_TRACE starts with "a"
    long traceFrame; // -1: every frame
};
const DXluSwitches &gfx_dxlu_switches(void);
