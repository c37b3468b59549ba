// Walks of cached entries: a model part (or a room with triangles that pass
// through to the interpreter) is drawn by running its list again with the
// vertex and triangle commands filtered, so that the matrices of this frame
// are seen; each recorded draw is issued from the entry's retained buffer at
// the command that ended it. Also the texture checks that walks and retained
// replays share.
#include "gfx/gfx_roomcache.h"

#include "gfx/gfx_dl.h"
#include "gfx/gfx_rendering_api.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <unordered_map>

// Index of the next recorded draw to issue. It moves on only when that draw's last_cmd is met,
// which keeps the recorded order.
size_t roc_walk_next;
// roc_mtx_gen at the start of the walk; the distance from it is the matrix slot, 0 to 15.
uint32_t roc_walk_gen0;
// Nonzero once a vertex load has been met under that slot; the two matrix arrays below hold
// nothing of this walk for other slots.
uint8_t roc_walk_gen_valid[16];
float roc_walk_mp[16][4][4];
float roc_walk_mv[16][4][4];
// Bit g is set once slot g has been sent to the device in this walk.
uint16_t roc_walk_gen_uploaded;

uint32_t roc_stat_parts_replayed, roc_stat_part_draws, roc_stat_part_misses, roc_stat_part_sigmiss,
    roc_stat_rebinds, roc_stat_fb_missing, roc_stat_fb_deleted, roc_stat_fb_id;

namespace {

int sPartDbg = -1;
// Time of the last miss message per entry key, which limits a key to one message a second.
std::unordered_map<uint64_t, std::chrono::steady_clock::time_point> sMissLogged;

const float (*modelviewTop(void))[4] {
    // The size is a count, so the top is at n - 1; an empty stack yields entry 0.
    uint8_t n = rsp.modelview_matrix_stack_size;
    return rsp.modelview_matrix_stack[n ? n - 1 : 0];
}

// A walk may skip these commands when no triangle passes through to the interpreter, because the
// retained draws bring their own texture ids.
bool isTextureLoad(uint32_t op) {
    switch (op) {
    case 0xE6: case 0xE7: case 0xE8: case 0xF0: case 0xF2: case 0xF3: case 0xF4: case 0xF5: case 0xFD: return true;
    default: return false;
    }
}

bool passedThrough(const RocRoom &r, const Gfx *cmd) {
    // The binary search needs pass_cmds sorted by address.
    return std::binary_search(r.pass_cmds.begin(), r.pass_cmds.end(), cmd);
}

} // namespace

// ---- Texture checks ------------------------------------------------------------------------

bool roc_validate_draw_tex(RocRoom &r, RocDraw &d, int t) {
    // Cleared first, so that a failed check leaves no old node for xluEnqueue or
    // roc_textures_still_live to use.
    d.tex_node[t] = nullptr;
    if (!d.tex_key_valid[t]) return true;
    TextureCacheValue *e = const_cast<TextureCacheValue *>(gfx_texcache_find(&d.tex_key[t]));
    if (!e) {
        roc_stat_fb_missing++;
        return false;
    }
    // An equal serial means the recorded cache entry, whose texture id must then match too.
    // Another serial means the key now has a different entry, which is adopted if nothing was
    // deleted since del_gen was stored: with del_gen 4 and a counter at 5 the check fails, with
    // both at 4 the draw is rebound.
    if (e->serial == d.tex_serial[t]) {
        if (e->texture_id != d.state.tex_id[t]) {
            roc_stat_fb_id++;
            return false;
        }
    } else if (r.del_gen != qv_texcache_delete_gen) {
        roc_stat_fb_deleted++;
        return false;
    } else {
        d.tex_serial[t] = e->serial;
        d.state.tex_id[t] = e->texture_id;
        roc_stat_rebinds++;
    }
    d.tex_node[t] = e;
    gfx_texcache_touch(e);
    return true;
}

// Uses the stored nodes without looking them up, so it may be called only while r.tex_gen still
// equals qv_texcache_gen.
bool roc_textures_still_live(RocRoom &r) {
    for (RocDraw &d : r.draws)
        for (TextureCacheValue *e : d.tex_node)
            if (e) gfx_texcache_touch(e);
    return true;
}

// On false the entry has gone to roc_drop_for_textures and must not be drawn from. The pins are
// undone before the loop, so a failure halfway leaves none behind.
bool roc_check_textures(RocRoom &r, bool replay) {
    if (r.tex_gen == qv_texcache_gen) return roc_textures_still_live(r);
    // The pins go with the entries they were taken on: a rebind below moves
    // a draw to another entry, and pinning twice would never be undone.
    if (r.pinned) {
        roc_pin(r, false);
        r.pinned = false;
    }
    for (RocDraw &d : r.draws)
        for (int t = 0; t < 2; t++) {
            if (roc_validate_draw_tex(r, d, t)) continue;
            roc_drop_for_textures(r, replay);
            return false;
        }
    r.pinned = true;
    // Stored after the loop because the checks in it compare against the old del_gen.
    r.tex_gen = qv_texcache_gen;
    r.del_gen = qv_texcache_delete_gen;
    roc_pin(r, true);
    return true;
}

// ---- The walk ------------------------------------------------------------------------------

void roc_walk_list(RocRoom &r, const Gfx *list) {
    // roc_walk is not yet set here, so the list runs unfiltered and the interpreter draws it all.
    if (!roc_check_textures(r, false)) {
        gfx_run_dl((Gfx *)list);
        return;
    }
    // All of this must be set before the list runs, as roc_walk_filter reads it at the commands.
    // The generation counter is noted rather than reset, which makes the matrix state on entry
    // slot 0.
    roc_walk = &r;
    roc_walk_gen_uploaded = 0;
    roc_walk_gen0 = roc_mtx_gen;
    memset(roc_walk_gen_valid, 0, sizeof roc_walk_gen_valid);
    roc_walk_next = 0;
    qv_tri_origin = 6;
    gfx_run_dl((Gfx *)list);
    roc_walk_end(r);
}

// True means the command has been dealt with and the interpreter skips it; false lets it run.
bool roc_walk_filter(const Gfx *cmd, uint32_t op) {
    RocRoom &r = *roc_walk;
    switch (op) {
    case 0x04: { // G_VTX
        // The matrices are copied at the first vertex load of a generation, when they are the ones
        // its vertices use. With roc_walk_gen0 at 40 and roc_mtx_gen at 42 this fills slot 2.
        // Generations beyond 15 are not captured.
        uint32_t g = roc_mtx_gen - roc_walk_gen0;
        if (g <= 15 && !roc_walk_gen_valid[g]) {
            roc_walk_gen_valid[g] = 1;
            memcpy(roc_walk_mv[g], modelviewTop(), sizeof roc_walk_mv[g]);
            memcpy(roc_walk_mp[g], rsp.MP_matrix, sizeof roc_walk_mp[g]);
        }
        // Triangles that pass through need their vertices loaded by the interpreter.
        return !r.passthrough;
    }
    case 0xBF: // G_TRI1
    case 0xB1: // G_TRI4
        if (r.passthrough && passedThrough(r, cmd)) return false;
        // A draw recorded from three triangle commands is issued at the third; the first two are
        // swallowed without drawing.
        if (roc_walk_next < r.draws.size() && r.draws[roc_walk_next].last_cmd == cmd) {
            const RocDraw &d = r.draws[roc_walk_next];
            roc_walk_next++;
            roc_stat_part_draws++;
            roc_issue_gpu_draw(r, d);
        }
        return true;
    default: return gfx_kvex_part_skiptex && !r.passthrough && isTextureLoad(op);
    }
}

void roc_walk_end(RocRoom &r) {
    // A draw whose last_cmd is not met also holds back those after it, so the walk ends short of
    // the list. That counts as a miss, logged or not.
    if (roc_walk == &r && roc_walk_next != r.draws.size()) {
        roc_stat_part_misses++;
        if (sPartDbg < 0) {
            const char *e = getenv("QV_ROCPARTDBG");
            sPartDbg = e && e[0] == '1';
        }
        if (sPartDbg) {
            auto now = std::chrono::steady_clock::now();
            auto it = sMissLogged.find(r.key);
            if (it == sMissLogged.end() || now - it->second >= std::chrono::seconds(1)) {
                sMissLogged[r.key] = now;
                const RocDraw *n = roc_walk_next < r.draws.size() ? &r.draws[roc_walk_next] : nullptr;
                fprintf(stderr,
                        "qv: roc: part MISS dl=%p vtx=%p issued %u of %u draws (next waits for cmd %p, %u tris, "
                        "xlu %d)\n",
                        (const void *)r.dl, r.vtx, (unsigned)roc_walk_next, (unsigned)r.draws.size(),
                        n ? (const void *)n->last_cmd : nullptr, n ? n->num_tris : 0u, n ? (int)n->xlu : 0);
            }
        }
    }
    roc_stat_parts_replayed++;
    // The retained draws set device state outside the interpreter's batches, so what follows must
    // take its textures, viewport and scissor as changed.
    qv_state_serial++;
    roc_walk = nullptr;
    rdp.textures_changed[0] = rdp.textures_changed[1] = true;
    rdp.viewport_or_scissor_changed = true;
}

// ---- The uniforms of a retained draw -------------------------------------------------------

void roc_draw_uniforms(const RocRoom &r, const RocDraw &d, RocUniforms *u) {
    const bool walked = roc_walk == &r;
    // A walked entry uses the captured matrix, since the list may have changed the current one
    // before the draw's last command.
    const float(*mp)[4] = walked && roc_walk_gen_valid[0] ? roc_walk_mp[0] : rsp.MP_matrix;
    memcpy(u->mvp, mp, sizeof u->mvp);
    // Lighting uses the modelview of the draw's own slot, mtx_rel, and falls back to the stack top
    // when it was not captured.
    const float(*lm)[4] =
        walked && d.mtx_rel <= 15 && roc_walk_gen_valid[d.mtx_rel] ? roc_walk_mv[d.mtx_rel] : modelviewTop();

    // An aspect_scale of 4/3 on a 16/9 picture gives xs = 0.75. A ratio of 0 leaves the scale at
    // 1.
    float xs = 1.0f, xo = 0.0f;
    if (!fbActive) {
        float ar = gfx_current_dimensions.aspect_ratio;
        xs = ar != 0.0f ? rsp.aspect_scale / ar : 1.0f;
        xo = xs * rsp.aspect_ofs;
    }
    const float fixup[4] = {xs, xo, d.z01 ? 0.5f : 1.0f, d.z01 ? 0.5f : 0.0f};
    memcpy(u->fixup, fixup, sizeof fixup);
    const float fogp[4] = {rsp.fog_mul / 255.0f, rsp.fog_offset / 255.0f, 0.001f, rdp.fog_color.a / 255.0f};
    memcpy(u->fogp, fogp, sizeof fogp);
    // Exactly one of the first three is 1: without fog, kind 1 gives 0, 1, 0 and another kind
    // gives 0, 0, 1.
    const float fogsel[4] = {d.fog_on ? 1.0f : 0.0f, !d.fog_on && r.kind == 1 ? 1.0f : 0.0f,
                             !d.fog_on && r.kind != 1 ? 1.0f : 0.0f, 0.0f};
    memcpy(u->fogsel, fogsel, sizeof fogsel);
    u->fog_rgb[0] = rdp.fog_color.r / 255.0f;
    u->fog_rgb[1] = rdp.fog_color.g / 255.0f;
    u->fog_rgb[2] = rdp.fog_color.b / 255.0f;
    const RGBA p = rdp.prim_color, e = rdp.env_color;
    const float pe[12] = {p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, p.a / 255.0f, e.r / 255.0f, e.g / 255.0f,
                          e.b / 255.0f, e.a / 255.0f, rdp.prim_lod_fraction / 255.0f, 0, 0, 0};
    memcpy(u->prim_env, pe, sizeof pe);
    const float k = d.dec_pull_k;
    // With dec_pull_b = 2 and k = 0.5 this is 1, 0.5, 2, 0; a draw without dec_pull gets zeros.
    const float decal[4] = {d.dec_pull ? d.dec_pull_b * k : 0.0f, d.dec_pull ? k : 0.0f, d.dec_pull ? 4 * k : 0.0f,
                            0.0f};
    memcpy(u->decal, decal, sizeof decal);

    memset(u->lights, 0, sizeof u->lights);
    const uint32_t n = rsp.current_num_lights;
    // The ambient light is the last of the n, so n = 1 means ambient alone. With no lights or more
    // than GFX_LIGHTS the array stays zero and has_lights is false.
    u->has_lights = d.lit && gfx_kvex_gpu_lit && n != 0 && n <= GFX_LIGHTS;
    if (!u->has_lights) return;
    const Light_t &amb = rsp.current_lights[n - 1];
    for (int c = 0; c < 3; c++) u->lights[c] = amb.col[c] / 255.0f;
    // At most two directional lights are taken. Light i has its direction at 4 + 8i and its colour
    // at 8 + 8i, so light 1 uses 12 and 16.
    for (uint32_t i = 0; i < n - 1 && i < 2; i++) {
        const Light_t &l = rsp.current_lights[i];
        float dir[3] = {l.dir[0] / 127.0f, l.dir[1] / 127.0f, l.dir[2] / 127.0f}, out[3];
        gfx_transposed_matrix_mul(out, dir, lm);
        float len = sqrtf(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
        for (int c = 0; c < 3; c++) {
            // A direction of length zero stays zero instead of being divided by it.
            u->lights[4 + 8 * i + c] = len > 0.0f ? out[c] / len : 0.0f;
            u->lights[8 + 8 * i + c] = l.col[c] / 255.0f;
        }
    }
}

void roc_walk_reset_for_test(void) {
    roc_walk = nullptr;
    sPartDbg = -1;
    sMissLogged.clear();
}
