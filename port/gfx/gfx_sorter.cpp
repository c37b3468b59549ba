// The translucency sorter: while it is open, translucent triangles that test
// depth without writing it are recorded instead of drawn, and a draw later
// replays them far to near. Recording, groups and scopes, and the draw
// itself; the plane and batching passes are in gfx_sorter_passes.cpp.
#include "gfx/gfx_sorter.h"

#include "gfx/gfx_dl.h"
#include "gfx/gfx_tex.h"

#include "port_env.h"
#include "port_mem.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

// The normal batch as the draw refills it.
#define DXLU_BATCH_FLOATS 0x6000
// At the widest recorded triangle, 96 floats, 255 triangles take 24480 floats, which fits in
// 0x6000 (24576), so the triangle limit is reached first.
#define DXLU_BATCH_TRIS 255
#define DXLU_CENSUS_MAX 64

DXluTri dxlu_tris[DXLU_MAX_TRIS];
DXluState dxlu_states[DXLU_MAX_STATES];
// Vertex floats back to back, found through each triangle's offset, so sorting never moves them.
// The size is the full table at its widest: 16384 triangles of 96 floats make 1572864.
float dxlu_vbo[DXLU_VBO_FLOATS];
uint32_t dxlu_vbo_len, dxlu_num_ret_units;
DXluUnit dxlu_units[DXLU_MAX_TRIS];
// Both orders are lists of indices; the unit and triangle tables themselves stay in recording
// order, which the tie-breaks depend on.
uint32_t dxlu_unit_order[DXLU_MAX_TRIS];
uint32_t dxlu_sort_idx[DXLU_MAX_TRIS];
// One bit per triangle: number 70 is bit 6 of word 2.
static uint32_t dxlu_trace_mark[DXLU_MAX_TRIS / 32];
static uint16_t sRetIndices[DXLU_RET_INDICES];

// Starts true, so nothing is recorded until gfx_dxlu_new_view opens the sorter; the reset after a
// draw closes it again.
bool dxlu_closed = true;
uint32_t dxlu_num_tris, dxlu_num_states;
bool dxlu_group_open;
uint32_t dxlu_group_depth, dxlu_group_mode, dxlu_group_start, dxlu_group_count;
uint32_t dxlu_scope_count, dxlu_scope_cur;

uint32_t dxlu_stat_passes, dxlu_stat_units, dxlu_stat_tests, dxlu_stat_visits, dxlu_stat_cut, dxlu_stat_moves,
    dxlu_stat_merged, dxlu_stat_frame_tris, dxlu_stat_frame_draws;
uint64_t dxlu_stat_sort_us, dxlu_stat_replay_us;

// --- Switches ---------------------------------------------------------------------------------------

static bool sSwitchesRead;
static DXluSwitches sSw;
static uint32_t sCensus[DXLU_CENSUS_MAX];
static int sCensusCount;

// The environment is read on the first call only. A later change goes unseen until
// gfx_dxlu_reset_for_test clears sSwitchesRead.
const DXluSwitches &gfx_dxlu_switches(void) {
    if (sSwitchesRead) return sSw;
    sSwitchesRead = true;
    sSw.off = portEnvGet("QV_NOXLUSORT") != nullptr;
    sSw.noPin = portEnvOn("QV_XLU_NOPIN");
    sSw.roomUnits = portEnvOn("QV_XLU_ROOMUNITS");
    sSw.roomMean = portEnvOn("QV_XLU_ROOMMEAN");
    sSw.noScope = portEnvOn("QV_XLU_NOSCOPE");
    sSw.depthKey = portEnvOn("QV_XLU_DEPTHKEY");
    sSw.noPlane = portEnvOn("QV_XLU_NOPLANE");
    sSw.groupLog = portEnvOn("QV_DXLU_GROUPLOG");
    sSw.census = portEnvGet("QV_XLU_CENSUS") != nullptr;
    const char *tr = portEnvGet("QV_DXLU_TRACE");
    sSw.traceAll = tr && tr[0] == 'a';
    sSw.traceTex = tr && !sSw.traceAll && tr[0] ? atol(tr) : -1;
    const char *fr = portEnvGet("QV_TRACE_DL_FRAME");
    sSw.traceFrame = fr ? atol(fr) : -1;
    return sSw;
}

bool gfx_dxlu_enabled(void) { return !gfx_dxlu_switches().off; }
bool gfx_dxlu_pin_enabled(void) { return !gfx_dxlu_switches().noPin; }

// --- Eye positions ------------------------------------------------------------------------------

// The projection's scales, kept until the projection or the aspect changes.
static struct {
    // valid says the inputs below match the stored result; usable says that result can be divided
    // by. A bad projection is valid but not usable, so it is not measured again for each vertex.
    bool valid, usable;
    uint32_t pgen;
    float aspectScale, aspectRatio;
    float sx, sy, sw, aspect;
} sProj;

// Clip x, y and w each come from one column of the matrix, so the length of that column's upper
// three entries is the scale from eye units to clip units, and a rotation multiplied in ahead does
// not change it. A column (2, 0, 0) gives sx = 0.5, which takes clip x 6 back to eye x 3. Column 2
// is left out because w already carries the depth.
static void projectionScales(void) {
    float ratio = gfx_current_dimensions.aspect_ratio;
    if (sProj.valid && sProj.pgen == rsp_p_gen && sProj.aspectScale == rsp.aspect_scale &&
        sProj.aspectRatio == ratio)
        return;
    sProj.valid = true;
    sProj.pgen = rsp_p_gen;
    sProj.aspectScale = rsp.aspect_scale;
    sProj.aspectRatio = ratio;
    const float(*P)[4] = rsp.P_matrix;
    float len2[3];
    const int cols[3] = {0, 1, 3};
    sProj.usable = true;
    for (int i = 0; i < 3; i++) {
        int c = cols[i];
        len2[i] = P[0][c] * P[0][c] + P[1][c] * P[1][c] + P[2][c] * P[2][c];
        // A squared length under 1e-12 is a scale below about 1e-6, whose reciprocal would swamp
        // every distance.
        if (len2[i] < 1e-12f) sProj.usable = false;
    }
    if (!sProj.usable) return;
    sProj.sx = 1.0f / sqrtf(len2[0]);
    sProj.sy = 1.0f / sqrtf(len2[1]);
    sProj.sw = 1.0f / sqrtf(len2[2]);
    sProj.aspect = rsp.aspect_scale != 0.0f ? ratio / rsp.aspect_scale : 0.0f;
}

// Returns the distance a vertex sorts by and rebuilds its eye position. eye_ok is only ever
// cleared here, so the caller sets it true once and can share it over several vertices. Without
// usable scales the result falls back to w, and eye holds no real position.
float gfx_dxlu_vertex_dist(const float clip[4], float eye[3], bool *eye_ok) {
    projectionScales();
    float w = clip[3];
    if (!sProj.usable) {
        eye[0] = eye[1] = 0.0f;
        eye[2] = w;
        *eye_ok = false;
        return w;
    }
    // Undo the horizontal aspect mapping the geometry stage applied.
    float x = fbActive ? clip[0] : clip[0] * sProj.aspect - w * rsp.aspect_ofs;
    eye[0] = sProj.sx * x;
    eye[1] = sProj.sy * clip[1];
    eye[2] = sProj.sw * w;
    // Only the returned distance changes under this switch; the eye position is already filled in,
    // so the plane tests work the same.
    if (gfx_dxlu_switches().depthKey) return w;
    return sqrtf(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
}

void gfx_dxlu_measure(DXluTri *t, const float *const clip[3], uint16_t zmode, float dist[3]) {
    bool ok = true;
    float d[3];
    for (int k = 0; k < 3; k++) d[k] = gfx_dxlu_vertex_dist(clip[k], t->e + 3 * k, &ok);
    if (dist) memcpy(dist, d, sizeof d);
    t->eye_ok = ok;
    t->mind = std::min(d[0], std::min(d[1], d[2]));
    t->maxd = std::max(d[0], std::max(d[1], d[2]));
    // The farthest vertex decides, so distances 4, 9 and 6 give key 9.
    t->key = t->maxd;
    // A decal sorts ahead of all ordinary distances through gkey, while key keeps its real
    // distance. closeGroup may overwrite both later.
    t->gkey = zmode == 0xC00u && gfx_dxlu_pin_enabled() ? DXLU_PIN_KEY : t->key;
    // The box starts inside out, so the first vertex sets both ends of each range.
    float bb[4] = {1e30f, -1e30f, 1e30f, -1e30f};
    for (int k = 0; k < 3; k++) {
        // The negated test also catches a NaN w. Dividing by a w at or below zero would mirror the
        // corner and could leave the box too small, and the passes would then take overlapping
        // triangles for disjoint ones.
        float w = clip[k][3];
        // At or behind the eye: the triangle may cover the whole screen.
        if (!(w > 1e-6f)) {
            bb[0] = -1e30f, bb[1] = 1e30f, bb[2] = -1e30f, bb[3] = 1e30f;
            break;
        }
        float x = clip[k][0] / w, y = clip[k][1] / w;
        bb[0] = std::min(bb[0], x), bb[1] = std::max(bb[1], x);
        bb[2] = std::min(bb[2], y), bb[3] = std::max(bb[3], y);
    }
    memcpy(t->bb, bb, sizeof bb);
}

// --- Recording ----------------------------------------------------------------------------------

uint32_t gfx_dxlu_state_index(const DXluState *s) {
    // Only the last record is compared, so states A, A, B, A get indices 0, 0, 1, 2. The batching
    // pass compares indices, so it will not join the two separate records of A. The comparison is
    // bytewise: a difference in padding costs an extra record, never a wrong match.
    if (dxlu_num_states > 0 && memcmp(&dxlu_states[dxlu_num_states - 1], s, sizeof *s) == 0)
        return dxlu_num_states - 1;
    dxlu_states[dxlu_num_states] = *s;
    return dxlu_num_states++;
}

static const char *zmodeName(uint32_t zmode) {
    switch (zmode) {
    case 0x000u:
        return "OPA";
    case 0x400u:
        return "INTER";
    case 0x800u:
        return "XLU";
    default:
        return "DEC";
    }
}

// Prints each distinct mode word once, in order of first use. When the table is full, further new
// words are passed over silently.
static void censusLine(void) {
    uint32_t oml = rdp.other_mode_l;
    for (int i = 0; i < sCensusCount; i++)
        if (sCensus[i] == oml) return;
    if (sCensusCount >= DXLU_CENSUS_MAX) return;
    sCensus[sCensusCount++] = oml;
    fprintf(stderr, "xlucensus: omode_l=%08x zmode=%s task=%u\n", oml, zmodeName(oml & 0xC00u), num_dls);
}

// The frame reset leaves the marks alone and triangle numbers are reused, so a traced capture must
// write its bit either way; otherwise a mark from an earlier draw would stick to a new triangle.
static void setTraceMark(uint32_t tri, bool on) {
    uint32_t bit = 1u << (tri & 31u);
    if (on) {
        dxlu_trace_mark[tri >> 5] |= bit;
    } else {
        dxlu_trace_mark[tri >> 5] &= ~bit;
    }
}

static bool traceMarked(uint32_t tri) { return (dxlu_trace_mark[tri >> 5] >> (tri & 31u)) & 1u; }

static void traceCapture(uint32_t i, const DXluTri &t, const float *const clip[3], const void *texAddr,
                         const float dist[3]) {
    const DXluSwitches &sw = gfx_dxlu_switches();
    int grp = dxlu_group_open ? (int)dxlu_group_mode : 0;
    // Either form traces only the frame QV_TRACE_DL_FRAME names, when set.
    bool inFrame = sw.traceFrame < 0 || (long)num_dls == sw.traceFrame;
    if (sw.traceTex >= 0) {
        // A triangle without a texture gets -1, which cannot match because traceTex is at least 0
        // here.
        long num = texAddr ? (long)qv_texnum_of(texAddr) : -1;
        bool on = inFrame && num == sw.traceTex;
        setTraceMark(i, on);
        if (on)
            fprintf(stderr, "dxlutrace: cap tri=%u tex=%ld key=%.1f d=(%.1f %.1f %.1f) state=%u grp=%d\n", i, num,
                    t.key, dist[0], dist[1], dist[2], t.state, grp);
        return;
    }
    if (!sw.traceAll) return;
    bool on = inFrame;
    setTraceMark(i, on);
    if (!on) return;
    float ndc[3][2];
    for (int k = 0; k < 3; k++) {
        // With w at 0 the raw clip coordinates are printed, to avoid the division.
        float w = clip[k][3];
        ndc[k][0] = w != 0.0f ? clip[k][0] / w : clip[k][0];
        ndc[k][1] = w != 0.0f ? clip[k][1] / w : clip[k][1];
    }
    fprintf(stderr,
            "dxlutrace: cap tri=%u key=%.1f d=(%.1f %.1f %.1f) ndc=(%.3f,%.3f)(%.3f,%.3f)(%.3f,%.3f) state=%u grp=%d "
            "scope=%u tex=%p\n",
            i, t.key, dist[0], dist[1], dist[2], ndc[0][0], ndc[0][1], ndc[1][0], ndc[1][1], ndc[2][0], ndc[2][1],
            t.state, grp, t.scope, texAddr);
}

// The device state a triangle is drawn under, as the sorter and the room
// cache record it (all but the viewport and scissor, which only the sorter
// keeps); st starts zeroed, so records compare as a whole.
void gfx_tri_state_of(const GfxTriSel *sel, DXluState *st) {
    st->prg = sel->prg;
    st->use_alpha = sel->use_alpha;
    st->use_modulate = sel->use_modulate;
    st->depth_test = sel->depth_test;
    st->depth_update = sel->depth_update;
    st->depth_compare = sel->depth_compare;
    st->depth_source_prim = sel->depth_source_prim;
    st->zmode = sel->zmode;
    st->depth_mode_enc = sel->depth_mode;
    for (int t = 0; t < 2; t++) {
        const TextureCacheValue *entry = rendering_state.textures[t];
        // A slot the triangle does not use stays zero in the record. Copying what happens to be
        // bound there would make otherwise equal states differ and split runs.
        if (!sel->used_textures[t] || !entry) continue;
        st->tex_used[t] = true;
        st->tex_id[t] = entry->texture_id;
        st->tex_linear[t] = entry->linear_filter;
        st->tex_mip[t] = entry->mip_filter;
        st->tex_cms[t] = entry->cms;
        st->tex_cmt[t] = entry->cmt;
    }
}

bool gfx_dxlu_capture_state(const DXluState *recorded, size_t vstart, size_t nf) {
    const DXluSwitches &sw = gfx_dxlu_switches();
    // Every limit is checked before anything is written, so a refusal leaves the tables untouched.
    // A full state table refuses even a triangle whose state equals the last one. nf must divide
    // by 3 because the vertices are split into equal strides below.
    if (sw.off || dxlu_closed || nf > DXLU_TRI_FLOATS_MAX || nf % 3 != 0 || dxlu_num_tris >= DXLU_MAX_TRIS ||
        dxlu_num_states >= DXLU_MAX_STATES || dxlu_vbo_len + nf > DXLU_VBO_FLOATS || vstart + nf > buf_vbo_len)
        return false;

    DXluState st = *recorded;
    // The replay comes later, when the current viewport and scissor may be different ones, so each
    // record carries its own.
    st.viewport = rendering_state.viewport;
    st.scissor = rendering_state.scissor;

    uint32_t i = dxlu_num_tris;
    DXluTri &t = dxlu_tris[i];
    // The slot may hold a triangle from an earlier draw. Clearing it sets grp to 0, so the
    // triangle counts as ungrouped until a group closes over it.
    t = DXluTri{};
    size_t stride = nf / 3;
    // Each vertex begins with its clip x, y, z, w: with nf = 30 the stride is 10, and the corners
    // start at vstart, vstart + 10 and vstart + 20.
    const float *clip[3] = {buf_vbo + vstart, buf_vbo + vstart + stride, buf_vbo + vstart + 2 * stride};
    float dist[3];
    gfx_dxlu_measure(&t, clip, st.zmode, dist);
    t.scope = dxlu_scope_cur;
    t.ret = -1;
    t.state = gfx_dxlu_state_index(&st);
    t.offset = dxlu_vbo_len;
    t.nfloats = (uint16_t)nf;
    memcpy(dxlu_vbo + dxlu_vbo_len, buf_vbo + vstart, nf * sizeof(float));
    dxlu_vbo_len += (uint32_t)nf;
    dxlu_num_tris++;

    if (sw.census) censusLine();
    if (sw.traceTex >= 0 || sw.traceAll) {
        const TextureCacheValue *tex0 = st.tex_used[0] ? rendering_state.textures[0] : nullptr;
        const void *addr = tex0 && tex0->key ? tex0->key->texture_addr : nullptr;
        traceCapture(i, t, clip, addr, dist);
    }
    return true;
}

bool gfx_dxlu_capture(const GfxTriSel *sel, size_t vstart, size_t nf) {
    DXluState st{};
    gfx_tri_state_of(sel, &st);
    return gfx_dxlu_capture_state(&st, vstart, nf);
}

// --- Groups and scopes ----------------------------------------------------------------------------

static void closeGroup(void) {
    const DXluSwitches &sw = gfx_dxlu_switches();
    // A group covers everything recorded from its opening to now. All its triangles get one number
    // and one gkey, which is what lets buildUnits gather them into a single unit.
    uint32_t mode = dxlu_group_mode, start = dxlu_group_start, end = dxlu_num_tris;
    if (dxlu_group_open && start < end) {
        // Modes without a branch below keep key 0 and so sort behind every positive distance.
        float key = 0.0f;
        if (mode == DXLU_MODE_PINNED) {
            key = DXLU_PIN_KEY;
        } else if (mode == DXLU_MODE_SURFACE || (mode == DXLU_MODE_ROOM && sw.roomMean)) {
            double sum = 0.0;
            // Triangle keys 10, 20 and 60 give a surface key of 30; the room branch below would
            // take 60.
            for (uint32_t i = start; i < end; i++) sum += dxlu_tris[i].key;
            key = (float)(sum / (double)(end - start));
        } else if (mode == DXLU_MODE_ROOM) {
            for (uint32_t i = start; i < end; i++) key = std::max(key, dxlu_tris[i].key);
        }
        // Numbers start at 1 because 0 means no group. Two groups recorded back to back get
        // different numbers and stay separate units.
        uint32_t grp = ++dxlu_group_count;
        float lo = 1e30f, hi = -1e30f;
        for (uint32_t i = start; i < end; i++) {
            DXluTri &t = dxlu_tris[i];
            t.grp = grp;
            t.gmode = (uint8_t)mode;
            // This also replaces the pin of a decal recorded inside the group: the group's key now
            // decides.
            t.gkey = key;
            // Must come after the mean or maximum is taken from these keys. Only room groups are
            // sorted inside by key, in expandUnits; mind and maxd keep the real distances for the
            // plane pass.
            if (mode != DXLU_MODE_ROOM) t.key = 0.0f;
            lo = std::min(lo, t.key);
            hi = std::max(hi, t.key);
        }
        if (sw.groupLog)
            fprintf(stderr, "dxlugrp task=%u mode=%u n=%u gkey=%.2f min=%.1f max=%.1f\n", num_dls, mode, end - start,
                    key, lo, hi);
    }
    dxlu_group_open = false;
}

void gfx_dxlu_group(uint32_t mode) {
    const DXluSwitches &sw = gfx_dxlu_switches();
    switch (mode) {
    case DXLU_MODE_SCOPE_OPEN:
        // Scopes do not nest: opening another replaces the current one, and a close returns to 0
        // whatever was open before.
        dxlu_scope_cur = ++dxlu_scope_count;
        return;
    case DXLU_MODE_SCOPE_CLOSE:
        dxlu_scope_cur = 0;
        return;
    case DXLU_MODE_NONE:
        // A close with nothing open is ignored, so the unsigned depth cannot wrap.
        if (dxlu_group_depth == 0) return;
        if (--dxlu_group_depth == 0) closeGroup();
        return;
    case DXLU_MODE_ROOM:
        if (!sw.roomUnits) return;
        break;
    case DXLU_MODE_PINNED:
        if (sw.noPin) return;
        break;
    default:
        break;
    }
    // Only the outermost group counts. An inner one just raises the depth, its mode is dropped,
    // and its triangles belong to the outer group.
    if (dxlu_group_depth++ != 0) return;
    dxlu_group_open = true;
    dxlu_group_mode = mode;
    dxlu_group_start = dxlu_num_tris;
}

// --- Drawing --------------------------------------------------------------------------------------

void gfx_dxlu_frame_reset(void) {
    dxlu_vbo_len = dxlu_num_ret_units = dxlu_num_states = dxlu_num_tris = 0;
    // A group still open at this point is never closed: its triangles went through the draw with
    // grp 0, each as a unit of its own.
    dxlu_group_depth = dxlu_group_count = dxlu_scope_cur = dxlu_scope_count = 0;
    dxlu_group_open = false;
    dxlu_closed = true;
}

void gfx_dxlu_reset_for_test(void) {
    gfx_dxlu_frame_reset();
    sSwitchesRead = false;
    sCensusCount = 0;
    sProj.valid = false;
    memset(dxlu_trace_mark, 0, sizeof dxlu_trace_mark);
}

// The unit's plane when all its vertices lie within 1 of one plane that
// passes at least 1 from the eye, with the eye on its positive side.
static void unitPlane(DXluUnit &u) {
    // Cleared first, so each early return below leaves the unit without a plane.
    u.plane_ok = false;
    const DXluTri *tris = dxlu_tris + u.first;
    for (uint32_t i = 0; i < u.count; i++)
        if (!tris[i].eye_ok) return;
    float n[3] = {0, 0, 0}, d = 0.0f;
    bool found = false;
    // The first triangle with a usable area defines the plane; slivers are skipped. Corners
    // (0,0,5), (1,0,5), (0,1,5) give normal (0,0,1) and d = -5.
    for (uint32_t i = 0; i < u.count && !found; i++) {
        const float *a = tris[i].e, *b = a + 3, *c = a + 6;
        float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        n[0] = ab[1] * ac[2] - ab[2] * ac[1];
        n[1] = ab[2] * ac[0] - ab[0] * ac[2];
        n[2] = ab[0] * ac[1] - ab[1] * ac[0];
        float len = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(len > 1e-6f)) continue;
        for (float &v : n) v /= len;
        d = -(n[0] * a[0] + n[1] * a[1] + n[2] * a[2]);
        found = true;
    }
    // The eye is the origin, so d is its signed distance from the plane. Closer than 1 the plane
    // is seen nearly edge-on, and which side the eye is on means little against the tolerance of
    // 1.
    if (!found || fabsf(d) < 1.0f) return;
    // Turns the plane so that the eye's side is positive: the example becomes normal (0,0,-1) with
    // d = 5. The plane pass relies on this sign.
    if (d < 0.0f) {
        for (float &v : n) v = -v;
        d = -d;
    }
    for (uint32_t i = 0; i < u.count; i++)
        for (int k = 0; k < 3; k++) {
            const float *p = tris[i].e + 3 * k;
            // In the example a corner at z 5.5 gives -0.5 and passes, while one at z 7 gives -2
            // and rejects the whole unit. The negated test rejects NaN as well.
            if (!(fabsf(n[0] * p[0] + n[1] * p[1] + n[2] * p[2] + d) <= 1.0f)) return;
        }
    u.plane_ok = true;
    memcpy(u.n, n, sizeof n);
    u.d = d;
}

// Units in recording order: a single ungrouped triangle, or a run of
// triangles of one group.
static uint32_t buildUnits(void) {
    uint32_t nunits = 0;
    for (uint32_t i = 0; i < dxlu_num_tris;) {
        const DXluTri &t0 = dxlu_tris[i];
        uint32_t end = i + 1;
        // The test for 0 matters: ungrouped triangles all share grp 0 and would otherwise melt
        // into one unit.
        if (t0.grp != 0)
            while (end < dxlu_num_tris && dxlu_tris[end].grp == t0.grp) end++;
        DXluUnit &u = dxlu_units[nunits++];
        u = DXluUnit{};
        u.first = i;
        u.count = end - i;
        // The first triangle speaks for the unit: closeGroup gave them all the same gkey, and the
        // scope is the one current when the first was recorded.
        u.key = t0.gkey;
        u.scope = t0.scope;
        u.mode = t0.grp != 0 ? t0.gmode : 0;
        u.mind = 1e30f, u.maxd = -1e30f;
        u.bb[0] = 1e30f, u.bb[1] = -1e30f, u.bb[2] = 1e30f, u.bb[3] = -1e30f;
        for (uint32_t k = i; k < end; k++) {
            const DXluTri &t = dxlu_tris[k];
            u.mind = std::min(u.mind, t.mind);
            u.maxd = std::max(u.maxd, t.maxd);
            u.bb[0] = std::min(u.bb[0], t.bb[0]), u.bb[1] = std::max(u.bb[1], t.bb[1]);
            u.bb[2] = std::min(u.bb[2], t.bb[2]), u.bb[3] = std::max(u.bb[3], t.bb[3]);
        }
        unitPlane(u);
        i = end;
    }
    return nunits;
}

// The units' triangles in draw order; a room group's own triangles far to near.
static void expandUnits(uint32_t nunits) {
    uint32_t n = 0;
    for (uint32_t p = 0; p < nunits; p++) {
        const DXluUnit &u = dxlu_units[dxlu_unit_order[p]];
        uint32_t *out = dxlu_sort_idx + n;
        for (uint32_t k = 0; k < u.count; k++) out[k] = u.first + k;
        // Other units keep recording order. A room unit of triangles 10, 11, 12 with keys 5, 9, 7
        // comes out as 11, 12, 10.
        if (u.mode == DXLU_MODE_ROOM && u.count > 1)
            std::stable_sort(out, out + u.count,
                             [](uint32_t a, uint32_t b) { return dxlu_tris[a].key > dxlu_tris[b].key; });
        n += u.count;
    }
}

// Sends only what differs from rendering_state and updates that mirror along with each change.
// Waiting vertices must be flushed before the call, or they would be drawn under the new state.
static void applyState(const DXluState &st) {
    RenderingState &rs = rendering_state;
    if (st.prg != rs.shader_program) {
        gfx_rapi->unload_shader(rs.shader_program);
        gfx_rapi->load_shader(st.prg);
        rs.shader_program = st.prg;
        qv_state_serial++;
    }
    if (st.use_alpha != rs.alpha_blend || st.use_modulate != rs.modulate) {
        gfx_rapi->set_use_alpha(st.use_alpha, st.use_modulate);
        rs.alpha_blend = st.use_alpha;
        rs.modulate = st.use_modulate;
    }
    // The encoded mode is compared on behalf of the five settings sent with it, so it has to
    // differ whenever one of them does.
    if (st.depth_mode_enc != rs.depth_mode) {
        gfx_rapi->set_depth_mode(st.depth_test, st.depth_update, st.depth_compare, st.depth_source_prim, st.zmode);
        rs.depth_mode = st.depth_mode_enc;
    }
    const XYWidthHeight &v = st.viewport, &rv = rs.viewport;
    if (v.x != rv.x || v.y != rv.y || v.width != rv.width || v.height != rv.height) {
        gfx_rapi->set_viewport(v.x, v.y, (int)v.width, (int)v.height);
        rs.viewport = v;
        qv_state_serial++;
    }
    const XYWidthHeight &s = st.scissor, &rsc = rs.scissor;
    if (s.x != rsc.x || s.y != rsc.y || s.width != rsc.width || s.height != rsc.height) {
        gfx_rapi->set_scissor(s.x, s.y, (int)s.width, (int)s.height);
        rs.scissor = s;
        qv_state_serial++;
    }
    // The textures are bound by id: the slots no longer hold a cache entry,
    // so the next normal triangle binds its own again.
    for (int slot = 0; slot < 2; slot++) {
        if (!st.tex_used[slot]) continue;
        gfx_rapi->select_texture(slot, st.tex_id[slot], st.tex_linear[slot]);
        // The mip flag reaches the sampler call through this global, so it is set just before and
        // put back to 0 right after.
        qv_mip_active = st.tex_mip[slot];
        gfx_rapi->set_sampler_parameters(slot, st.tex_linear[slot], st.tex_cms[slot], st.tex_cmt[slot]);
        qv_mip_active = 0;
        qv_state_serial++;
        rs.textures[slot] = nullptr;
        rdp.textures_changed[slot] = true;
    }
}

static void replayRetained(int32_t ret, uint32_t *pending) {
    if (*pending == 0) return;
    if (ret >= 0) roc_xlu_replay_unit(ret, sRetIndices, *pending);
    *pending = 0;
}

// Walks the final order and gathers neighbours into as few draws as it can: recorded floats refill
// the normal batch, retained triangles collect as indices in sRetIndices. A change of state sends
// out both before the new state is applied.
static void replay(uint32_t ntris) {
    const DXluSwitches &sw = gfx_dxlu_switches();
    // Wider than the state index, so -1 matches no index and the first triangle always applies its
    // state.
    int64_t curState = -1;
    int32_t curRet = -1;
    uint32_t pending = 0;
    for (uint32_t slot = 0; slot < ntris; slot++) {
        uint32_t ti = dxlu_sort_idx[slot];
        const DXluTri &t = dxlu_tris[ti];
        if ((sw.traceAll || sw.traceTex >= 0) && traceMarked(ti))
            fprintf(stderr, "dxlutrace: draw slot=%u/%u tri=%u gkey=%.1f key=%.1f\n", slot, ntris, ti, t.gkey,
                    t.key);
        if ((int64_t)t.state != curState) {
            replayRetained(curRet, &pending);
            gfx_flush();
            qv_state_serial++;
            applyState(dxlu_states[t.state]);
            curState = t.state;
            curRet = t.ret;
        } else if (t.ret != curRet) {
            // The waiting indices count into curRet's buffer, so they must go out before curRet
            // changes.
            replayRetained(curRet, &pending);
            curRet = t.ret;
        }
        if (t.ret >= 0) {
            if (pending + 3 > DXLU_RET_INDICES) replayRetained(curRet, &pending);
            // A retained triangle is three consecutive vertices: ret_first 12 adds 12, 13, 14.
            for (uint32_t k = 0; k < 3; k++) sRetIndices[pending++] = (uint16_t)(t.ret_first + k);
            continue;
        }
        // Checked before the copy, so the batch never goes past either limit.
        if (buf_vbo_len + t.nfloats > DXLU_BATCH_FLOATS || buf_vbo_num_tris + 1 > DXLU_BATCH_TRIS) gfx_flush();
        memcpy(buf_vbo + buf_vbo_len, dxlu_vbo + t.offset, t.nfloats * sizeof(float));
        buf_vbo_len += t.nfloats;
        buf_vbo_num_tris++;
    }
    replayRetained(curRet, &pending);
    gfx_flush();
    // The device is left with the viewport and scissor of the last recorded state; this marks them
    // as changed for the normal drawing that follows.
    rdp.viewport_or_scissor_changed = true;
}

void gfx_dxlu_draw(void) {
    // Returns before the reset, so an empty draw leaves the sorter open or closed as it was, along
    // with its group and scope counters.
    if (dxlu_num_tris == 0) return;
    uint64_t t0 = portProfNow();
    uint32_t ntris = dxlu_num_tris;
    dxlu_stat_frame_tris += ntris;
    // Sends out the ordinary geometry first, since the replay refills the same buffer and must
    // draw over it.
    gfx_flush();

    uint32_t nunits = buildUnits();
    for (uint32_t p = 0; p < nunits; p++) dxlu_unit_order[p] = p;
    // Far to near, with ties in recording order: keys 5, 1e30, 0, 12 draw as 1e30, 12, 5, 0. The
    // plane pass needs this order and moves whole units, so it runs before expandUnits; the
    // batching pass works on the triangle list that expandUnits writes.
    std::stable_sort(dxlu_unit_order, dxlu_unit_order + nunits,
                     [](uint32_t a, uint32_t b) { return dxlu_units[a].key > dxlu_units[b].key; });
    if (!gfx_dxlu_switches().noPlane) gfx_dxlu_plane_pass(nunits);
    expandUnits(nunits);
    if (gfx_kvex_xlu_batch && ntris > 1) gfx_dxlu_batch_pass(ntris);

    uint64_t t1 = portProfNow();
    dxlu_stat_sort_us += t1 - t0;
    uint32_t draws0 = g_PortGfxDraws;
    qv_flush_origin = 8;
    // Without a rendering backend the triangles are dropped, but the reset below still empties the
    // sorter.
    if (gfx_rapi) replay(ntris);

    gfx_dxlu_frame_reset();
    dxlu_stat_frame_draws += g_PortGfxDraws - draws0;
    dxlu_stat_replay_us += portProfNow() - t1;
}

// What was recorded for the previous view is drawn before opening, because the draw's reset closes
// the sorter; the other way round it would stay closed.
void gfx_dxlu_new_view(void) {
    gfx_dxlu_draw();
    dxlu_closed = false;
}
