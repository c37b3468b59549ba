// The geometry stage: the modelview stack and the projection, and the vertex
// load that takes console vertex records into clip space, lights or colours
// them, generates texture coordinates from normals, and computes the fog
// factor and the clip flags the triangle stage rejects by.
#include "gfx/gfx_stages.h"
#include "gfx/gfx_state.h"

#include "port_env.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The fog term needs 1/w. When |w| is below FOG_NEAR_W the fixed reciprocal takes its place, so w
// = 0 is never divided by; a negative reciprocal, from a vertex behind the eye, becomes
// FOG_BEHIND_RECIP.
#define FOG_NEAR_W 0.001f
#define FOG_NEAR_RECIP 999.99994f
#define FOG_BEHIND_RECIP 32767.0f
#define FOG_STATS_EVERY 20000u

// roc_mtx_gen rises on each matrix command and each pop, so vertices loaded under different
// matrices can be told apart during a capture; rsp_p_gen rises on projection commands alone.
uint32_t roc_mtx_gen;
uint32_t rsp_p_gen;

// Switches, read at the first use.
static bool sSwitchesRead;
// -1 turns the dump off; a value N dumps the matrices of tasks N and N + 1.
static long sDumpMtxFrame = -1;
static bool sVtxWhite, sShadeWhite, sFogStats;

// Fog statistics.
static uint32_t sFogCount;
static float sFogMaxZw = -2.0f, sFogAtMax, sFogWAtMax;

// The flag makes this cheap enough to call from every matrix and vertex command.
// gfx_rsp_init_defaults clears it, so the environment is read again after an init.
static void readSwitches(void) {
    if (sSwitchesRead) return;
    sSwitchesRead = true;
    const char *v = portEnvGet("QV_DUMP_MTX");
    // Base 0 accepts decimal, octal and hexadecimal, so "0x10" selects task 16.
    sDumpMtxFrame = v ? strtol(v, nullptr, 0) : -1;
    sVtxWhite = portEnvOn("QV_VTXWHITE");
    sShadeWhite = portEnvOn("QV_SHADE_WHITE");
    sFogStats = portEnvOn("QV_FOG_STATS");
}

// The look-at directions are signed bytes where 127 stands for 1.0. Their float coefficients are
// filled in here too, so they hold valid unit axes before lightDirections first runs.
void gfx_rsp_init_defaults(void) {
    memset(&rsp.lookat, 0, sizeof rsp.lookat);
    rsp.lookat[0].dir[0] = 127;
    rsp.lookat[1].dir[1] = 127;
    rsp.lookat_enabled = true;
    const float x[3] = {1.0f, 0.0f, 0.0f}, y[3] = {0.0f, 1.0f, 0.0f};
    memcpy(rsp.current_lookat_coeffs[0], x, sizeof x);
    memcpy(rsp.current_lookat_coeffs[1], y, sizeof y);
    sSwitchesRead = false;
}

// The top of the modelview stack; entry 0 while the stack is empty.
static float (*mvTop(void))[4] {
    uint8_t n = rsp.modelview_matrix_stack_size;
    return rsp.modelview_matrix_stack[n ? n - 1 : 0];
}

// Builds the product in a temporary because callers pass res as one of the operands. Vectors are
// rows here, so a is applied first and b second.
void gfx_matrix_mul(float res[4][4], const float a[4][4], const float b[4][4]) {
    float t[4][4];
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            t[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
    memcpy(res, t, sizeof t);
}

// Dots v with each row of the upper 3x3, which is a multiplication by the transpose. For a pure
// rotation that is the inverse, so it carries a direction from view space back to model space.
// Translation is ignored, and res may be v itself.
void gfx_transposed_matrix_mul(float res[3], const float v[3], const float m[4][4]) {
    float t[3];
    for (int j = 0; j < 3; j++) t[j] = v[0] * m[j][0] + v[1] * m[j][1] + v[2] * m[j][2];
    memcpy(res, t, sizeof t);
}

// The vector must not have zero length, since the length is divided by without a test.
static void normalise3(float v[3]) {
    float len = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
}

// Brings the light into the model space of the current modelview top, so the vertex loop can dot
// it with untransformed normals.
void calculate_normal_dir(const Light_t *light, float res[3]) {
    float d[3] = {light->dir[0] / 127.0f, light->dir[1] / 127.0f, light->dir[2] / 127.0f};
    gfx_transposed_matrix_mul(res, d, mvTop());
    normalise3(res);
}

// A console fixed-point matrix: integer halves, then fraction halves, two
// elements to a word with the lower column in the high half.
static void mtxToFloat(const void *addr, float out[4][4]) {
    const uint32_t *w = (const uint32_t *)addr;
    for (int k = 0; k < 16; k++) {
        uint32_t iw = w[k >> 1], fw = w[8 + (k >> 1)];
        uint32_t ih = (k & 1) ? iw & 0xFFFFu : iw >> 16;
        uint32_t fh = (k & 1) ? fw & 0xFFFFu : fw >> 16;
        // Both halves are joined before the signed conversion, so the fraction counts correctly
        // for negatives: 0x0001 and 0x8000 give 1.5, 0xFFFF and 0x8000 give -0.5.
        out[k >> 2][k & 3] = (float)(int32_t)(ih << 16 | fh) / 65536.0f;
    }
}

void gfx_sp_matrix(uint8_t parameters, const void *addr) {
    readSwitches();
    // A capture of kind 0 is marked bad, with the reason, but the matrix still takes effect so the
    // current drawing goes on.
    if (roc_capturing && roc_capturing_kind == 0) {
        roc_capture_bad = true;
        roc_capture_bad_why = "matrix load in a room list";
    }
    roc_mtx_gen++;
    bool projection = parameters & 1u, load = parameters & 2u, push = parameters & 4u;
    if (projection) {
        qv_state_serial++;
        rsp_p_gen++;
    }
    float m[4][4];
    mtxToFloat(addr, m);
    if (sDumpMtxFrame >= 0 && (num_dls == (uint32_t)sDumpMtxFrame || num_dls == (uint32_t)sDumpMtxFrame + 1)) {
        fprintf(stderr, "gfx: mtx task=%u param=%02x diag=(%.3f,%.3f,%.3f,%.3f) trans=(%.1f,%.1f,%.1f,%.1f)\n",
                num_dls, parameters, m[0][0], m[1][1], m[2][2], m[3][3], m[3][0], m[3][1], m[3][2], m[3][3]);
    }
    if (projection) {
        // Without the load bit the new matrix goes on the left, so it acts on vertices before the
        // matrix already there. The push bit has no effect on the projection.
        if (load)
            memcpy(rsp.P_matrix, m, sizeof m);
        else
            gfx_matrix_mul(rsp.P_matrix, m, rsp.P_matrix);
    } else {
        // Every entry popped: the command works on entry 0 again.
        if (rsp.modelview_matrix_stack_size == 0) rsp.modelview_matrix_stack_size = 1;
        // The push duplicates the top, and the load or multiply below then changes only the copy.
        // On a full stack nothing is pushed and the top itself is changed.
        if (push && rsp.modelview_matrix_stack_size < GFX_MTX_STACK) {
            uint8_t n = rsp.modelview_matrix_stack_size++;
            memcpy(rsp.modelview_matrix_stack[n], rsp.modelview_matrix_stack[n - 1], sizeof m);
        }
        if (load)
            memcpy(mvTop(), m, sizeof m);
        else
            gfx_matrix_mul(mvTop(), m, mvTop());
        // Light and look-at coefficients are stored in model space, so a new modelview makes them
        // stale; the next lit vertex load recomputes them.
        rsp.lights_changed = true;
    }
    // Vertices are transformed by this product alone, so it must be refreshed after either matrix
    // changes.
    gfx_matrix_mul(rsp.MP_matrix, mvTop(), rsp.P_matrix);
}

// Popping the last entry leaves MP_matrix as it was; popping an empty stack changes only the
// generation counter.
void gfx_sp_pop_matrix(void) {
    roc_mtx_gen++;
    if (rsp.modelview_matrix_stack_size > 0) {
        rsp.modelview_matrix_stack_size--;
        if (rsp.modelview_matrix_stack_size > 0) gfx_matrix_mul(rsp.MP_matrix, mvTop(), rsp.P_matrix);
    }
}

// n counts the directional lights without the ambient one, which has no direction to transform.
// Clearing the flag lets later vertex loads reuse the results.
static void lightDirections(uint32_t n) {
    for (uint32_t i = 0; i < n; i++) calculate_normal_dir(&rsp.current_lights[i], rsp.current_lights_coeffs[i]);
    if (rsp.lookat_enabled) {
        calculate_normal_dir(&rsp.lookat[0], rsp.current_lookat_coeffs[0]);
        calculate_normal_dir(&rsp.lookat[1], rsp.current_lookat_coeffs[1]);
    }
    rsp.lights_changed = false;
}

static float clampUnit(float v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; }

// Every fogged vertex is counted, but only w strictly above FOG_NEAR_W can set the maximum. The
// caller passes exactly FOG_NEAR_W for tiny w, so those vertices never do. After 20000 vertices
// the line is printed and the search restarts.
static void fogStatsNote(float z, float w, float fog) {
    if (w > FOG_NEAR_W && z / w > sFogMaxZw) {
        sFogMaxZw = z / w;
        sFogAtMax = fog;
        sFogWAtMax = w;
    }
    if (++sFogCount < FOG_STATS_EVERY) return;
    fprintf(stderr, "fog: mul=%d off=%d maxzw=%f fog@max=%f w@max=%f\n", rsp.fog_mul, rsp.fog_offset, sFogMaxZw,
            sFogAtMax, sFogWAtMax);
    sFogCount = 0;
    sFogMaxZw = -2.0f;
}

void gfx_sp_vertex(uint32_t count, uint32_t first, const void *records) {
    readSwitches();
    if (count > GFX_VTX_SLOTS) gfx_assert_line("n_vertices <= 128", __LINE__);
    else if (first + count > GFX_VTX_SLOTS) gfx_assert_line("dest_index + n_vertices <= 128", __LINE__);
    if (count == 0 || first >= GFX_VTX_SLOTS) return;
    // Only the slots that fit are loaded: nothing is written past slot 127.
    if (count > GFX_VTX_SLOTS - first) count = GFX_VTX_SLOTS - first;

    const GfxVtx *vtx = (const GfxVtx *)records;
    const uint32_t mode = rsp.geometry_mode;
    const bool lit = mode & G_LIGHTING;
    // The ambient light sits after the directional ones: with 3 lights, entries 0 and 1 are
    // directional and entry 2 is ambient. A count of 0 takes entry 0 as ambient.
    uint32_t n = rsp.current_num_lights ? rsp.current_num_lights - 1u : 0u;
    if (lit && rsp.lights_changed) lightDirections(n);
    const float (*mp)[4] = rsp.MP_matrix;

    for (uint32_t k = 0; k < count; k++) {
        const GfxVtx *v = &vtx[k];
        uint32_t s = first + k;
        LoadedVertex *d = &rsp.loaded_vertices[s];
        int8_t nx = (int8_t)v->cn[0], ny = (int8_t)v->cn[1], nz = (int8_t)v->cn[2];
        if (roc_capturing) {
            roc_slot_loaded[s] = 1;
            uint32_t g = roc_mtx_gen - roc_capture_gen0;
            // The generation is kept relative to the capture's start and saturates at 255 to fit a
            // byte.
            roc_slot_gen[s] = (uint8_t)(g > 255u ? 255u : g);
            roc_model_pos[s][0] = v->ob[0];
            roc_model_pos[s][1] = v->ob[1];
            roc_model_pos[s][2] = v->ob[2];
            roc_model_nrm[s][0] = nx / 127.0f;
            roc_model_nrm[s][1] = ny / 127.0f;
            roc_model_nrm[s][2] = nz / 127.0f;
        }
        float X = v->ob[0], Y = v->ob[1], Z = v->ob[2];
        float x = X * mp[0][0] + Y * mp[1][0] + Z * mp[2][0] + mp[3][0];
        float y = X * mp[0][1] + Y * mp[1][1] + Z * mp[2][1] + mp[3][1];
        float z = X * mp[0][2] + Y * mp[1][2] + Z * mp[2][2] + mp[3][2];
        float w = X * mp[0][3] + Y * mp[1][3] + Z * mp[2][3] + mp[3][3];
        // The correction comes before the clip flags, so they test the x that will be drawn.
        if (!fbActive) x = gfx_adjust_x_for_aspect_ratio(x, w);

        // The scale is a fraction of 65536: a factor of 0x8000 turns 64 into 32. The 64-bit
        // product leaves room for the multiplication.
        int16_t u = (int16_t)(((int64_t)v->tc[0] * rsp.texture_scaling_factor.s) >> 16);
        int16_t t = (int16_t)(((int64_t)v->tc[1] * rsp.texture_scaling_factor.t) >> 16);

        if (lit) {
            const uint8_t *amb = rsp.current_lights[n].col;
            int r = amb[0], g = amb[1], b = amb[2];
            for (uint32_t i = 0; i < n; i++) {
                const float *c = rsp.current_lights_coeffs[i];
                float intensity = (c[0] * nx + c[1] * ny + c[2] * nz) / 127.0f;
                // Lights behind the surface are skipped rather than subtracted. Sums may pass 255
                // and are clamped only after the last light: 200 + 100 gives 255.
                if (intensity > 0.0f) {
                    const uint8_t *col = rsp.current_lights[i].col;
                    r = (int)(r + col[0] * intensity);
                    g = (int)(g + col[1] * intensity);
                    b = (int)(b + col[2] * intensity);
                }
            }
            d->color.r = (uint8_t)(r > 255 ? 255 : r);
            d->color.g = (uint8_t)(g > 255 ? 255 : g);
            d->color.b = (uint8_t)(b > 255 ? 255 : b);
            if (sShadeWhite) d->color.r = d->color.g = d->color.b = 255;

            // Generated coordinates replace the scaled ones from the record, and only for lit
            // vertices, whose cn bytes hold a normal.
            if (mode & G_TEXTURE_GEN) {
                float dx, dy;
                if (rsp.lookat_enabled) {
                    const float *lx = rsp.current_lookat_coeffs[0], *ly = rsp.current_lookat_coeffs[1];
                    dx = (nx * lx[0] + ny * lx[1] + nz * lx[2]) / 127.0f;
                    dy = (nx * ly[0] + ny * ly[1] + nz * ly[2]) / 127.0f;
                } else {
                    float nv[3] = {nx / 127.0f, ny / 127.0f, nz / 127.0f}, e[3];
                    gfx_transposed_matrix_mul(e, nv, mvTop());
                    normalise3(e);
                    dx = e[0];
                    dy = e[1];
                }
                // Rounding or an unnormalised normal can push a dot product past 1, where acosf
                // would return NaN.
                dx = clampUnit(dx);
                dy = clampUnit(dy);
                float fu, fv;
                if (mode & G_TEXTURE_GEN_LINEAR) {
                    fu = 0.25f * acosf(-dx);
                    fv = 0.25f * acosf(-dy);
                } else {
                    // Maps -1..1 onto 0..0.5, so dx = 1 with a scale of 0x8000 gives u = 16384.
                    fu = (dx + 1.0f) * 0.25f;
                    fv = (dy + 1.0f) * 0.25f;
                }
                // Going through int32_t keeps the float conversion in range; larger results then
                // wrap into 16 bits.
                u = (int16_t)(int32_t)(rsp.texture_scaling_factor.s * fu);
                t = (int16_t)(int32_t)(rsp.texture_scaling_factor.t * fv);
            }
        } else {
            d->color.r = sVtxWhite ? 255 : v->cn[0];
            d->color.g = sVtxWhite ? 255 : v->cn[1];
            d->color.b = sVtxWhite ? 255 : v->cn[2];
        }
        d->u = u;
        d->v = t;

        uint8_t clip = 0;
        // Comparing with w avoids a division. Several flags can be set at once: x = 0 with w = -1
        // sets both left and right. No flag is set for z below -w.
        if (x < -w) clip |= CLIP_LEFT;
        if (x > w) clip |= CLIP_RIGHT;
        if (y < -w) clip |= CLIP_BOTTOM;
        if (y > w) clip |= CLIP_TOP;
        if (z > w) clip |= CLIP_FAR;
        d->clip_rej = clip;
        d->x = x;
        d->y = y;
        d->z = z;
        d->w = w;

        if (mode & G_FOG) {
            float recip = fabsf(w) < FOG_NEAR_W ? FOG_NEAR_RECIP : 1.0f / w;
            if (recip < 0.0f) recip = FOG_BEHIND_RECIP;
            float fog = rsp.fog_mul * z * recip + rsp.fog_offset;
            // The clamp precedes the byte conversion. With fog_mul 400, fog_offset -100, z 64 and
            // w 128, the factor is 200 - 100 = 100.
            d->fog = fog < 0.0f ? 0 : fog > 255.0f ? 255 : (uint8_t)fog;
            if (sFogStats) fogStatsNote(z, fabsf(w) < FOG_NEAR_W ? FOG_NEAR_W : w, fog);
        } else {
            d->fog = rdp.fog_color.a;
        }
        // Alpha comes from the record in both branches; lighting changes only red, green and blue.
        d->color.a = v->cn[3];
    }
}
