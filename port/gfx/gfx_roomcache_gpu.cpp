// The room cache's retained side: captured rooms drawn from their retained
// buffers, one device draw per recorded draw, the retained draws of walked
// entries, and translucent retained draws handed to the translucency sorter
// as units (coplanar runs grouped) and drawn back through index lists.
#include "gfx/gfx_roomcache.h"

#include "gfx/gfx_dl.h"
#include "gfx/gfx_rendering_api.h"
#include "gfx/gfx_state.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace {

// Lights are passed when the uniforms have them and prim_env when the caller asks; otherwise the
// pointer is null. Draws made at once add their triangles here, while deferred ones add theirs in
// roc_xlu_replay_unit.
void deviceDraw(const RocDraw &d, const RocUniforms &u, bool withPrimEnv) {
    gfx_rapi->retained_draw(d.gpu_desc, u.mvp, u.fixup, u.fogp, u.fogsel, u.fog_rgb, d.cull_mode,
                            u.has_lights ? u.lights : nullptr, withPrimEnv ? u.prim_env : nullptr, u.decal);
    roc_stat_tris += d.num_tris;
}

// Compares addresses: roc_walk_list sets roc_walk to the entry it is running and roc_walk_end
// clears it.
bool isWalked(const RocRoom &r) { return roc_walk == &r; }

// Coplanar runs of the triangles just handed to the sorter become groups it
// treats as one unit.
void planarGroups(uint32_t first, uint32_t end, uint16_t zmode) {
    // Pinning needs zmode 0xC00 and changes the key alone; the runs are found in the same way with
    // or without it.
    const bool pin = zmode == 0xC00u && gfx_dxlu_pin_enabled();
    uint32_t i = first;
    // A greedy scan in draw order: triangle i gives the plane, and the run grows until a triangle
    // lacks eye positions or has a corner more than one unit off it. If triangles 0 to 2 share a
    // plane and 3 does not, 0 to 2 become one group and the scan goes on at 3. A run of one stays
    // ungrouped.
    while (i < end) {
        const DXluTri &t = dxlu_tris[i];
        if (!t.eye_ok) {
            i++;
            continue;
        }
        const float *a = t.e, *b = t.e + 3, *c = t.e + 6;
        const float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        float n[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0]};
        float len = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // The negated test also turns away a NaN length, which a plain "less or equal" would let
        // through to the division.
        if (!(len > 1e-6f)) {
            i++;
            continue;
        }
        for (float &v : n) v /= len;
        const float dd = a[0] * n[0] + a[1] * n[1] + a[2] * n[2];
        // dd is the plane's signed distance from the origin of the eye positions. Planes within
        // one unit of it are left ungrouped, and so is a NaN distance.
        if (!(fabsf(dd) >= 1.0f)) {
            i++;
            continue;
        }
        uint32_t j = i + 1;
        for (; j < end && dxlu_tris[j].eye_ok; j++) {
            bool on = true;
            for (int k = 0; k < 3 && on; k++) {
                const float *p = dxlu_tris[j].e + 3 * k;
                on = fabsf(p[0] * n[0] + p[1] * n[1] + p[2] * n[2] - dd) <= 1.0f;
            }
            if (!on) break;
        }
        if (j - i < 2) {
            i++;
            continue;
        }
        // The group sorts by the largest key of its members: keys 10, 14 and 12 give 14. All
        // members must get the same gkey to act as one unit.
        float key = 0.0f;
        for (uint32_t k = i; k < j; k++) key = std::max(key, dxlu_tris[k].key);
        const uint32_t grp = ++dxlu_group_count;
        for (uint32_t k = i; k < j; k++) {
            dxlu_tris[k].grp = grp;
            dxlu_tris[k].gkey = pin ? DXLU_PIN_KEY : key;
            dxlu_tris[k].gmode = DXLU_MODE_PLANAR;
        }
        roc_stat_xlu_planar_units++;
        i = j;
    }
}

// Hands a translucent retained draw to the sorter; false when it cannot
// take it (the draw is then drawn at once).
bool xluEnqueue(RocRoom &r, const RocDraw &d, const RocUniforms &u) {
    // The refusals come before the first write to the sorter's arrays, so after a false return the
    // caller can draw at once with nothing to undo. The model array holds 12 floats per triangle:
    // a draw of 2 triangles with first_model 24 needs at least 48 floats.
    if (!gfx_kvex_xlu_retained || !gfx_dxlu_enabled() || dxlu_closed || r.model.empty() || d.gpu_desc < 0 ||
        dxlu_num_ret_units >= DXLU_MAX_RET_UNITS || dxlu_num_tris + d.num_tris > DXLU_MAX_TRIS ||
        dxlu_num_states >= DXLU_MAX_STATES || (size_t)d.first_model + 12u * d.num_tris > r.model.size())
        return false;
    // The sorter draws it back by 16-bit vertex indices into its buffer.
    if ((uint64_t)d.gpu_first + 3u * (uint64_t)d.num_tris > 0x10000u) return false;
    // The recorded state is copied so that the viewport and scissor of the moment can replace the
    // recorded ones.
    DXluState st = d.state;
    st.viewport = rdp.viewport;
    st.scissor = rdp.scissor;
    // A texture slot without a cache node keeps its recorded id.
    for (int t = 0; t < 2; t++)
        if (st.tex_used[t] && d.tex_node[t]) st.tex_id[t] = d.tex_node[t]->texture_id;
    const uint32_t state = gfx_dxlu_state_index(&st);

    const bool walked = isWalked(r);
    const uint32_t unit = dxlu_num_ret_units++;
    // The uniforms are copied into the unit because it is drawn later, when the matrices, lights
    // and colours may have changed.
    DXluRetUnit &ru = dxlu_ret_units[unit];
    ru.desc = d.gpu_desc;
    memcpy(ru.mvp, u.mvp, sizeof ru.mvp);
    memcpy(ru.fx, u.fixup, sizeof ru.fx);
    memcpy(ru.fogp, u.fogp, sizeof ru.fogp);
    memcpy(ru.fogsel, u.fogsel, sizeof ru.fogsel);
    memcpy(ru.fog_rgb, u.fog_rgb, sizeof ru.fog_rgb);
    memcpy(ru.decal, u.decal, sizeof ru.decal);
    memcpy(ru.lights, u.lights, sizeof ru.lights);
    ru.has_lights = u.has_lights;
    memcpy(ru.prim_env, u.prim_env, sizeof ru.prim_env);
    // The colours are copied in either case, but this flag decides whether the replay passes them
    // on, by the same rule as a draw made at once.
    ru.has_prim_env = walked;
    ru.cull_mode = d.cull_mode;
    ru.nmats = 0;
    // Later walks overwrite roc_walk_mp, so the slots this draw uses are copied too. A gen_mask of
    // 0x000A copies slots 1 and 3 and leaves nmats at 2. Slot 0 is not in the list because it
    // already travels as mvp.
    if (walked)
        for (int g = 1; g < 16; g++)
            if ((d.gen_mask >> g & 1u) && roc_walk_gen_valid[g]) {
                ru.mat_slot[ru.nmats] = (uint8_t)g;
                memcpy(ru.mats[ru.nmats], roc_walk_mp[g], sizeof ru.mats[0]);
                ru.nmats++;
            }

    const uint32_t first = dxlu_num_tris;
    for (uint32_t i = 0; i < d.num_tris; i++) {
        DXluTri &t = dxlu_tris[dxlu_num_tris];
        t = DXluTri{};
        float clip[3][4];
        for (int v = 0; v < 3; v++) {
            // Corner v of triangle i is x, y, z and a matrix slot. With first_model 0, corner 2 of
            // triangle 1 starts at float 20.
            const float *p = r.model.data() + d.first_model + 12 * i + 4 * v;
            const int g = (int)p[3];
            // A replayed room, or a slot this walk has not captured, falls back to the current MP
            // matrix.
            const float(*M)[4] = walked && g >= 0 && g <= 15 && roc_walk_gen_valid[g] ? roc_walk_mp[g] : rsp.MP_matrix;
            for (int c = 0; c < 4; c++) clip[v][c] = p[0] * M[0][c] + p[1] * M[1][c] + p[2] * M[2][c] + M[3][c];
            // As the vertex stage places x, so eye positions and boxes match
            // the sorter's other triangles.
            if (!fbActive) clip[v][0] = gfx_adjust_x_for_aspect_ratio(clip[v][0], clip[v][3]);
        }
        const float *const cp[3] = {clip[0], clip[1], clip[2]};
        gfx_dxlu_measure(&t, cp, d.state.zmode, nullptr);
        t.scope = dxlu_scope_cur;
        t.state = state;
        t.ret = (int32_t)unit;
        // The retained buffer has three vertices per triangle, so triangle 2 of a draw that starts
        // at vertex 300 begins at 306.
        t.ret_first = d.gpu_first + 3 * i;
        dxlu_num_tris++;
        roc_stat_tri_xluret++;
    }
    if (!dxlu_group_open && gfx_kvex_xlu_planar_units) planarGroups(first, dxlu_num_tris, d.state.zmode);
    return true;
}

} // namespace

// DXluTri::ret indexes this array, and the entries below dxlu_num_ret_units are in use.
DXluRetUnit dxlu_ret_units[DXLU_MAX_RET_UNITS];

// ---- Retained draws ------------------------------------------------------------------------

void roc_issue_gpu_draw(RocRoom &r, const RocDraw &d) {
    if (!gfx_rapi->retained_draw) return;
    // A translucent draw applies its state only after the sorter has refused it, so a deferred
    // draw does not disturb the current state.
    if (!d.xlu) roc_apply_state(d);
    // A slot's matrix stays fixed once the walk has captured it, so one upload per walk is enough;
    // roc_walk_gen_uploaded remembers which were sent.
    if (isWalked(r) && gfx_rapi->retained_matrices)
        for (int g = 1; g < 16; g++) {
            const uint16_t bit = (uint16_t)(1u << g);
            if (!(d.gen_mask & bit) || (roc_walk_gen_uploaded & bit) || !roc_walk_gen_valid[g]) continue;
            gfx_rapi->retained_matrices(g, 1, &roc_walk_mp[g][0][0]);
            roc_walk_gen_uploaded |= bit;
        }
    RocUniforms u;
    roc_draw_uniforms(r, d, &u);
    if (d.xlu) {
        if (xluEnqueue(r, d, u)) return;
        roc_apply_state(d);
    }
    // The colours of the moment belong to a walked list, which set them;
    // a replayed room keeps the ones it was recorded with.
    deviceDraw(d, u, isWalked(r));
}

bool roc_replay_gpu(RocRoom &r) {
    if (!roc_check_textures(r, true)) return false;
    // Triangles the interpreter has batched must reach the device before the room's draws, or the
    // drawing order would change.
    gfx_flush();
    for (const RocDraw &d : r.draws) roc_issue_gpu_draw(r, d);
    roc_replay_end();
    return true;
}

// idx holds n vertex indices, three per triangle. The uniforms come from the copy xluEnqueue made.
// The matrix slots are uploaded on each call because another unit or walk may have put its own
// matrices in them since.
void roc_xlu_replay_unit(int unit, const uint16_t *idx, uint32_t n) {
    if (unit < 0 || (uint32_t)unit >= dxlu_num_ret_units || !gfx_rapi || !gfx_rapi->retained_draw_indexed) return;
    gfx_flush();
    const DXluRetUnit &u = dxlu_ret_units[unit];
    if (gfx_rapi->retained_matrices)
        for (uint32_t m = 0; m < u.nmats; m++) gfx_rapi->retained_matrices(u.mat_slot[m], 1, &u.mats[m][0][0]);
    gfx_rapi->retained_draw_indexed(u.desc, idx, n, u.mvp, u.fx, u.fogp, u.fogsel, u.fog_rgb, u.cull_mode,
                                    u.has_lights ? u.lights : nullptr, u.has_prim_env ? u.prim_env : nullptr,
                                    u.decal);
    // Origin 8 stands for retained translucent draws, which noteWorstFrame separates from the
    // interpreter's.
    roc_stat_draw_origin[8]++;
    roc_stat_tris += n / 3;
}
