// The room and part cache: registration of marked lists, the recording of
// their triangles during a capture, invalidation, and the CPU replay of
// captured rooms. Retained buffers come from the device when it offers them.
#include "gfx/gfx_roomcache.h"

#include "gfx/gfx_cc.h"
#include "gfx/gfx_dl.h"
#include "gfx/gfx_opengl.h"
#include "gfx/gfx_rendering_api.h"
#include "game/core/dyn.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <unordered_map>

// Turns display lists that are drawn again and again into recordings. An entry's state drives it:
// 0 is free, 1 is registered and waiting for a capture, 2 is recorded, 3 is refused.
// roc_draw_record runs a list in state 1 through the interpreter with roc_capturing set; meanwhile
// roc_record_tri appends the triangles, and roc_capture_end then keeps or discards the result.
// Later draws walk the recording, replay it or fall back to the live list. Forgetting an entry
// returns it to state 0, and because that can happen in the middle of its own capture, the
// capture's end checks for it.
RocRoom roc_rooms[ROC_ROOMS];
// Base entries and their render-state variants share these slots. The part map stores indexes into
// this array, so a slot must leave the map before it is emptied for reuse.
RocRoom roc_parts[ROC_PARTS];
// Floats of kept recordings that still sit in main memory, checked against ROC_FLOAT_BUDGET. A
// recording is added when it enters state 2 and subtracted when its floats move to the device or
// are released.
uint32_t roc_total_floats;
int roc_log_budget = ROC_LOG_BUDGET;
int roc_stage = -1;
// Mode 2 is the one that lets parts register and recordings go into retained buffers. Operation 4
// changes it, after clearing the cache.
uint32_t gfx_room_cache;

// The entry being recorded, or null. It is set just for the run of the list inside capture; while
// it is null, roc_record_tri and roc_capture_passthrough return at once.
RocRoom *roc_capturing;
int roc_capturing_kind;
RocRoom *roc_walk;
uint32_t roc_capture_gen0;
// Once set, the whole recording is discarded at the end of the capture, however many good
// triangles came before or after. Recording cannot be resumed halfway.
bool roc_capture_bad;
const char *roc_capture_bad_why;
// Marks the vertex slots that the list under capture has filled itself. A triangle that uses an
// unmarked slot depends on what was drawn before the list, so the capture is refused.
uint8_t roc_slot_loaded[GFX_LOADED_VERTICES];
// The matrix load each slot's vertex belongs to, counted within the capture. It must stay within 0
// to 15 to fit the 16-bit gen_mask of a draw.
uint8_t roc_slot_gen[GFX_LOADED_VERTICES];
float roc_model_pos[GFX_LOADED_VERTICES][3];
float roc_model_nrm[GFX_LOADED_VERTICES][3];
uint32_t roc_dbg_ops[256];
uint32_t roc_stat_draw_origin[16];
uint32_t roc_stat_tri_origin[16];
uint32_t roc_stat_tri_dxlu;
uint32_t roc_stat_captured, roc_stat_foreign_slots, roc_stat_replayed, roc_stat_tris, roc_stat_culled,
    roc_stat_fallback;

namespace {

// Parts are found by their list and vertex buffer themselves, never by a
// value folded from both: two addresses can fold to the same value in a
// 32-bit process. Variants add the render state they were recorded under.
struct PartKey {
    const Gfx *dl;
    const void *vtx;
    // Zero for a base entry, so that it can be found without knowing the render state it was
    // recorded under.
    uint64_t sig;
    bool variant;
    bool operator==(const PartKey &o) const {
        return dl == o.dl && vtx == o.vtx && sig == o.sig && variant == o.variant;
    }
};
struct PartKeyHash {
    // A collision costs time but never picks a wrong entry, because operator== compares the full
    // fields.
    size_t operator()(const PartKey &k) const {
        uint64_t h = (uint64_t)(uintptr_t)k.dl * 0x9E3779B97F4A7C15ull;
        h ^= (uint64_t)(uintptr_t)k.vtx + 0x5BD1E9955BD1E995ull + (h << 6) + (h >> 2);
        h ^= k.sig + (k.variant ? 0xC2B2AE3D27D4EB4Full : 0) + (h << 6) + (h >> 2);
        // Folds the upper half into the lower one, so those bits still count where size_t has 32
        // bits.
        return (size_t)(h ^ (h >> 32));
    }
};

std::unordered_map<const Gfx *, int> sByDl;
std::unordered_map<PartKey, int, PartKeyHash> sPartByKey;
// Where allocPart starts its search, one past the slot it handed out last.
int sNextSlot;
bool sLogAllRead, sFullLogged;
int sFarClip = -1;

// Has to yield the same key for as long as the entry is in the map. A capture rewrites the sig of
// a base entry, which is why sig goes into the key for variants alone.
PartKey keyOf(const RocRoom &r) { return PartKey{r.dl, r.vtx, r.variant ? r.sig : 0, r.variant}; }

const char *kindName(const RocRoom &r) { return r.kind == 1 ? "part" : "room"; }

// A refusal line spends the log budget; once it is spent only rooms still
// print.
void budgetLine(const RocRoom &r, const char *fmt, const char *why) {
    if (roc_log_budget > 0) {
        roc_log_budget--;
    } else if (r.kind == 1) {
        return;
    }
    // fmt must take the kind name, the number and the reason, in that order.
    fprintf(stderr, fmt, kindName(r), r.room, why);
}

void emptyEntry(RocRoom &r) {
    // Must run before state is cleared: the release subtracts the entry's floats from the total
    // only while state is 2.
    roc_release_data(r);
    r.dl = nullptr;
    r.vtx = nullptr;
    r.state = 0;
    r.variant = false;
    r.passthrough = false;
    r.pass_cmds.clear();
}

// Removes a part for good. If it is being captured, the capture is marked bad and roc_capture_end
// finds state 0; if it is being walked, the walk loses its entry.
void forgetPart(RocRoom &r) {
    if (roc_capturing == &r) roc_capture_bad = true;
    if (roc_walk == &r) roc_walk = nullptr;
    // The key is built from dl, vtx and sig, so the map entry has to go before emptyEntry clears
    // them.
    sPartByKey.erase(keyOf(r));
    emptyEntry(r);
}

void forgetRoomEntry(int room) {
    RocRoom &r = roc_rooms[room];
    if (roc_capturing == &r) roc_capture_bad = true;
    if (r.dl) sByDl.erase(r.dl);
    emptyEntry(r);
}

// Decides whether a triangle can join the previous draw. The matrix load is left out on purpose:
// triangles that differ only in it share a draw, and gen_mask collects the loads used. The memcmp
// relies on the new draw having been zeroed before it was filled, padding included.
bool sameDrawKind(const RocDraw &d, const RocDraw &n) {
    return memcmp(&d.state, &n.state, sizeof d.state) == 0 && d.stride == n.stride && d.fog_ofs == n.fog_ofs &&
           d.pixfog_ofs == n.pixfog_ofs && d.fog_on == n.fog_on && d.invert_y == n.invert_y && d.z01 == n.z01 &&
           d.dec_pull == n.dec_pull && d.dec_pull_b == n.dec_pull_b && d.dec_pull_k == n.dec_pull_k &&
           d.cull_mode == n.cull_mode && d.no_clip == n.no_clip && d.blender_fog == n.blender_fog &&
           d.lit == n.lit && d.xlu == n.xlu && d.num_lights == n.num_lights;
}

// Classifies each shader input by where the combiner's colour mapping takes it from, with 0 for
// unused or unlisted inputs. For example, mapping 5 gives kind 2. Mapping 4 gives kind 7 and also
// stores the input's index in shade_slot; if several inputs had it, the last would win.
void inputKinds(RocDraw &d, const ColorCombiner *comb, uint8_t numInputs, bool useAlpha) {
    for (int j = 0; j < 8; j++) {
        d.input_kind[j] = 0;
        if (!comb || j >= numInputs || j >= CC_MAPPING_INPUTS) continue;
        switch (comb->shader_input_mapping[0][j]) {
        case 3: d.input_kind[j] = 1; break;
        case 4:
            d.input_kind[j] = 7;
            d.shade_slot = (int8_t)j;
            break;
        case 5: d.input_kind[j] = 2; break;
        case 10: d.input_kind[j] = 3; break;
        case 12: d.input_kind[j] = 4; break;
        case 14: d.input_kind[j] = 5; break;
        // Kind 6 is found through the alpha mapping, and just when the colour mapping matched none
        // of the cases above.
        default: d.input_kind[j] = useAlpha && comb->shader_input_mapping[1][j] == 6 ? 6 : 0; break;
        }
    }
}

// Builds the entry's retained buffer; false when the device refuses it.
bool gpuBuild(RocRoom &r) {
    // Checked before anything is created, so this refusal leaves no buffer to give back.
    for (const RocDraw &d : r.draws)
        if (d.invert_y) return false;
    uint32_t total = 0;
    // Vertices are not shared between triangles. Draws of 10 and 4 triangles need 42 vertices and
    // start at vertices 0 and 30.
    for (const RocDraw &d : r.draws) total += 3 * d.num_tris;
    int buffer = gfx_rapi->retained_create(total);
    if (buffer < 0) return false;
    uint32_t first = 0;
    for (RocDraw &d : r.draws) {
        // The model array holds four floats a vertex and the normals three. A first_model of 40 is
        // vertex 10, whose normal starts at float 30.
        const float *normals = d.lit ? r.nrm.data() + 3 * (d.first_model / 4) : nullptr;
        int desc = gfx_rapi->retained_build(buffer, first, d.state.prg, r.floats.data() + d.first_float, d.stride,
                                            d.num_tris, r.model.data() + d.first_model, normals, d.state.tex_id,
                                            d.state.tex_used, d.input_kind, d.shade_slot);
        if (desc < 0) {
            // r.gpu_buffer has not been set yet, so the later release of the entry will not
            // destroy this buffer a second time.
            if (gfx_rapi->retained_destroy) gfx_rapi->retained_destroy(buffer);
            return false;
        }
        d.gpu_desc = desc;
        d.gpu_first = first;
        first += 3 * d.num_tris;
    }
    r.gpu_buffer = buffer;
    uint32_t n = (uint32_t)r.floats.size();
    // The device now holds the vertices, so they stop counting against the budget. The test keeps
    // the unsigned total from wrapping below zero.
    roc_total_floats = roc_total_floats > n ? roc_total_floats - n : 0;
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<float>().swap(r.floats);
    bool xlu = std::any_of(r.draws.begin(), r.draws.end(), [](const RocDraw &d) { return d.xlu; });
    // Model positions stay in memory if even one draw is translucent; the normals are dropped
    // either way.
    if (!xlu) std::vector<float>().swap(r.model);
    std::vector<float>().swap(r.nrm);
    return true;
}

// Spends one unit of the log budget for a room and up to two for a part, whose first six draws are
// listed with the bounds of their positions.
void captureLines(const RocRoom &r) {
    if (roc_log_budget <= 0) return;
    roc_log_budget--;
    fprintf(stderr, "qv: roc: room %d captured: %u draws, %u tris, %u KB (total %u KB)\n", r.room,
            (unsigned)r.draws.size(), r.tris, (unsigned)(r.floats.size() * 4 / 1024),
            (unsigned)((uint64_t)roc_total_floats * 4 / 1024));
    if (r.kind != 1 || roc_log_budget <= 0) return;
    roc_log_budget--;
    fprintf(stderr, "qv: roc: part dl=%p vtx=%p draws=%u tris=%u\n", (const void *)r.dl, r.vtx,
            (unsigned)r.draws.size(), r.tris);
    for (size_t k = 0; k < r.draws.size() && k < 6; k++) {
        const RocDraw &d = r.draws[k];
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (uint32_t v = 0; v < 3 * d.num_tris; v++)
            for (int c = 0; c < 3; c++) {
                float p = r.model[d.first_model + 4 * v + c];
                lo[c] = std::min(lo[c], p);
                hi[c] = std::max(hi[c], p);
            }
        fprintf(stderr,
                "qv: roc:   draw %u: tris %u stride %u lit %d nl %u mtx %u rel %u gens %x tex0 used %d id %u tex1 used "
                "%d id %u shade %d kinds %d%d%d%d fog %d ofs %d pos [%.0f..%.0f %.0f..%.0f %.0f..%.0f]\n",
                (unsigned)k, d.num_tris, d.stride, d.lit, d.num_lights, d.mtx_gen, d.mtx_rel, d.gen_mask,
                d.state.tex_used[0], d.state.tex_id[0], d.state.tex_used[1], d.state.tex_id[1], d.shade_slot,
                d.input_kind[0], d.input_kind[1], d.input_kind[2], d.input_kind[3], d.fog_on, d.fog_ofs,
                (double)lo[0], (double)hi[0], (double)lo[1], (double)hi[1], (double)lo[2], (double)hi[2]);
    }
}

// Records the list while it draws as usual, so the frame of the capture needs no second pass.
// roc_capturing must be set before the list runs, and roc_capture_end clears it and settles the
// entry's state.
void capture(RocRoom &r, const Gfx *list, uint64_t sig) {
    r.passthrough = false;
    roc_capturing = &r;
    roc_capturing_kind = r.kind;
    roc_capture_gen0 = roc_mtx_gen;
    roc_capture_bad = false;
    // The reason reported when the flag is raised without a more specific one; roc_record_tri
    // overwrites it where it knows better.
    roc_capture_bad_why = "matrix load / rect / deferred-XLU inside its list";
    r.del_gen = qv_texcache_delete_gen;
    r.tex_gen = 0xFFFFFFFFu;
    r.pass_cmds.clear();
    // Vertices loaded before this point belong to earlier lists and must count as foreign.
    memset(roc_slot_loaded, 0, sizeof roc_slot_loaded);
    roc_release_data(r);
    qv_tri_origin = 5;
    r.sig = sig;
    gfx_run_dl((Gfx *)list);
    roc_capture_end(r);
}

// A label of 0 leaves qv_tri_origin as it was.
void drawLive(const Gfx *list, uint32_t label) {
    if (label) qv_tri_origin = label;
    gfx_run_dl((Gfx *)list);
}

// ---- CPU replay ----------------------------------------------------------------------------

bool sameRect(const XYWidthHeight &a, const XYWidthHeight &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

} // namespace

void roc_apply_state(const RocDraw &d) {
    const RocState &s = d.state;
    // Viewport and scissor come from the current rdp state, not from the recording, so a recorded
    // list follows the picture it is drawn into.
    bool vp = !sameRect(rdp.viewport, rendering_state.viewport);
    bool sc = !sameRect(rdp.scissor, rendering_state.scissor);
    bool prg = s.prg != rendering_state.shader_program;
    bool blend = s.use_alpha != rendering_state.alpha_blend || s.use_modulate != rendering_state.modulate;
    bool depth = s.depth_mode_enc != rendering_state.depth_mode;
    bool changed = prg || blend || depth || vp || sc;
    bool bind[2] = {false, false}, samp[2] = {false, false};
    for (int t = 0; t < 2; t++) {
        if (!s.tex_used[t]) continue;
        const TextureCacheValue *n = d.tex_node[t];
        bind[t] = rendering_state.textures[t] != n;
        // Filter and wrap modes are remembered on the texture's cache node. A newly bound texture,
        // or one without a node, has its sampler set again in any case.
        samp[t] = bind[t] || !n || n->linear_filter != s.tex_linear[t] || n->mip_filter != s.tex_mip[t] ||
                  n->cms != s.tex_cms[t] || n->cmt != s.tex_cmt[t];
        changed = changed || samp[t];
    }
    if (!changed) return;
    // Triangles already in the batch were queued under the old state and have to be drawn before
    // any of it changes. When nothing differs, the return above lets batches from several draws
    // run together.
    gfx_flush();
    if (prg) {
        if (rendering_state.shader_program) gfx_rapi->unload_shader(rendering_state.shader_program);
        gfx_rapi->load_shader(s.prg);
        rendering_state.shader_program = s.prg;
    }
    if (blend) {
        gfx_rapi->set_use_alpha(s.use_alpha, s.use_modulate);
        rendering_state.alpha_blend = s.use_alpha;
        rendering_state.modulate = s.use_modulate;
    }
    if (depth) {
        gfx_rapi->set_depth_mode(s.depth_test, s.depth_update, s.depth_compare, s.depth_source_prim, s.zmode);
        rendering_state.depth_mode = s.depth_mode_enc;
    }
    if (vp) {
        gfx_rapi->set_viewport(rdp.viewport.x, rdp.viewport.y, (int)rdp.viewport.width, (int)rdp.viewport.height);
        rendering_state.viewport = rdp.viewport;
    }
    if (sc) {
        gfx_rapi->set_scissor(rdp.scissor.x, rdp.scissor.y, (int)rdp.scissor.width, (int)rdp.scissor.height);
        rendering_state.scissor = rdp.scissor;
    }
    for (int t = 0; t < 2; t++) {
        TextureCacheValue *n = d.tex_node[t];
        if (bind[t]) {
            gfx_rapi->select_texture(t, s.tex_id[t], s.tex_linear[t]);
            rendering_state.textures[t] = n;
        }
        if (samp[t]) {
            // Holds the recorded mip choice just for the duration of the sampler call and is put
            // back to 0 right after it.
            qv_mip_active = s.tex_mip[t];
            gfx_rapi->set_sampler_parameters(t, s.tex_linear[t], s.tex_cms[t], s.tex_cmt[t]);
            qv_mip_active = 0;
            if (n) {
                n->linear_filter = s.tex_linear[t];
                n->mip_filter = s.tex_mip[t];
                n->cms = (uint8_t)s.tex_cms[t];
                n->cmt = (uint8_t)s.tex_cmt[t];
            }
        }
    }
}

void roc_drop_for_textures(RocRoom &r, bool logLine) {
    // Release first, while state is still 2, or the floats would stay in the total. State 1 then
    // makes the next draw capture the list again.
    roc_release_data(r);
    roc_stat_fallback++;
    r.state = 1;
    if (logLine && roc_log_budget > 0) {
        roc_log_budget--;
        fprintf(stderr, "qv: roc: room %d texture evicted - recapturing\n", r.room);
    }
}

namespace {

int farClipMode(void) {
    if (sFarClip < 0) {
        const char *e = getenv("QV_FARCLIP");
        // Unset gives 2, a value starting with 0 gives 0, and other text gives 1, even "2". In
        // roc_replay, 0 never rejects by the far plane, 1 rejects for all draws, and 2 spares
        // draws with blender fog.
        sFarClip = !e ? 2 : e[0] == '0' ? 0 : 1;
    }
    return sFarClip;
}

} // namespace

void roc_replay_end(void) {
    // The replay changed device state behind the interpreter's back. The new serial and the
    // changed flags make it set up textures, viewport and scissor again for what follows.
    qv_state_serial++;
    roc_stat_replayed++;
    rdp.textures_changed[0] = rdp.textures_changed[1] = true;
    rdp.viewport_or_scissor_changed = true;
}

uint64_t roc_part_key(const Gfx *dl, const void *vtx) {
    // Different pairs can fold to the same number, so this value is stored in the entry but not
    // used for lookups here.
    return ((uint64_t)(uintptr_t)dl << 20) ^ (uint64_t)(uintptr_t)vtx;
}

// ---- Registration --------------------------------------------------------------------------

void portRoomCacheRegister(int room, const Gfx *dl) {
    // The cast turns a negative room into a huge number, so one comparison rejects both ends.
    if ((unsigned)room >= ROC_ROOMS || !dl) return;
    RocRoom &r = roc_rooms[room];
    // Registering the same list again keeps its recording; without this, each repeat would force a
    // new capture.
    if (r.dl == dl) return;
    // The old list must leave the map while r.dl still names it, or it would go on leading to this
    // room.
    if (r.dl) sByDl.erase(r.dl);
    roc_release_data(r);
    r.dl = dl;
    r.room = room;
    r.kind = 0;
    r.state = 1;
    r.passthrough = false;
    r.pass_cmds.clear();
    sByDl[dl] = room;
}

// Takes the first free slot at or after sNextSlot, wrapping round. With sNextSlot at 5 and slots 5
// and 6 in use, it takes 7 and the next search starts at 8. Nothing is evicted: when all slots are
// in use the result is null.
static RocRoom *allocPart(const Gfx *dl, const void *vtx, uint64_t key, bool variant, uint64_t sig) {
    for (int k = 0; k < ROC_PARTS; k++) {
        int i = (sNextSlot + k) % ROC_PARTS;
        RocRoom &r = roc_parts[i];
        if (r.state != 0) continue;
        sNextSlot = (i + 1) % ROC_PARTS;
        roc_release_data(r);
        r.room = i;
        r.kind = 1;
        r.dl = dl;
        r.vtx = vtx;
        r.key = key;
        r.state = 1;
        r.sig = sig;
        r.variant = variant;
        r.passthrough = false;
        r.pass_cmds.clear();
        // keyOf reads dl, vtx, sig and variant, so all four have to be set by now.
        sPartByKey[keyOf(r)] = i;
        return &r;
    }
    return nullptr;
}

RocRoom *roc_part_alloc(const Gfx *dl, const void *vtx, uint64_t key) { return allocPart(dl, vtx, key, false, 0); }

void portPartCacheRegister(const Gfx *dl, uintptr_t vertices) {
    const void *vtx = (const void *)vertices;
    // Parts can be drawn only from a retained buffer, which needs mode 2, so registering them in
    // another mode would just end in refusals.
    if (gfx_room_cache != 2 || !dl || !vtx || roc_stage == 90 || portIsDynVertexPointer(vtx)) return;
    if (sPartByKey.count(PartKey{dl, vtx, 0, false})) return;
    roc_part_alloc(dl, vtx, roc_part_key(dl, vtx));
}

RocRoom *roc_room_by_dl(const Gfx *dl) {
    auto it = sByDl.find(dl);
    return it == sByDl.end() ? nullptr : &roc_rooms[it->second];
}

RocRoom *roc_room_find(const Gfx *list) { return roc_room_by_dl(list); }

// Finds base entries only. Variants are looked up in roc_draw_record, once the render state is
// known.
RocRoom *roc_part_find(const Gfx *list, uintptr_t vertices) {
    auto it = sPartByKey.find(PartKey{list, (const void *)vertices, 0, false});
    return it == sPartByKey.end() ? nullptr : &roc_parts[it->second];
}

// ---- Recording -----------------------------------------------------------------------------

void roc_capture_passthrough(const Gfx *cmd) {
    if (!roc_capturing) return;
    RocRoom &r = *roc_capturing;
    r.passthrough = true;
    // One command can report several triangles in a row; comparing with the last entry stores it
    // once for such a run.
    if (r.pass_cmds.empty() || r.pass_cmds.back() != cmd) r.pass_cmds.push_back(cmd);
}

void roc_record_tri(const GfxTriSel *sel, size_t vstart, int fog_ofs, int pixfog_ofs, const LoadedVertex *const v[3],
                    bool xlu) {
    if (!roc_capturing || !sel) return;
    RocRoom &r = *roc_capturing;
    // The floats this triangle has just added to the batch, three vertices together. 36 floats
    // mean a stride of 12.
    size_t nf = buf_vbo_len > vstart ? buf_vbo_len - vstart : 0;
    // Generated texture coordinates depend on the view, so a recording would freeze them as they
    // were at capture time.
    if (nf == 0 || nf % 3 != 0 || (rsp.geometry_mode & G_TEXTURE_GEN)) {
        roc_capture_bad = true;
        return;
    }
    int slot[3];
    uint16_t mask = 0;
    uint8_t rel = 0;
    for (int i = 0; i < 3; i++) {
        slot[i] = (int)(v[i] - rsp.loaded_vertices);
        if (slot[i] < 0 || slot[i] >= GFX_VTX_SLOTS) continue;
        uint8_t g = roc_slot_gen[slot[i]];
        if (g > 15) {
            roc_capture_bad = true;
            roc_capture_bad_why = "more than 16 matrix loads";
            return;
        }
        // One bit for each matrix load used: vertices from loads 0 and 3 give 0x9.
        mask |= (uint16_t)(1u << g);
        if (i == 0) rel = g;
    }

    RocDraw n;
    // Zeroes the padding too, which the memcmp in sameDrawKind needs.
    memset(&n, 0, sizeof n);
    gfx_tri_state_of(sel, &n.state);
    n.lit = (rsp.geometry_mode & G_LIGHTING) != 0;
    n.fog_on = (rsp.geometry_mode & G_FOG) != 0;
    n.cull_mode = rsp.geometry_mode & 0x3000u;
    n.no_clip = (rsp.extra_geometry_mode & 0x100u) != 0;
    n.blender_fog = (rdp.other_mode_l >> 30) == 3 || (rdp.other_mode_l >> 26) == 1;
    n.stride = (uint32_t)(nf / 3);
    n.num_lights = rsp.current_num_lights;
    n.fog_ofs = fog_ofs;
    n.pixfog_ofs = pixfog_ofs;
    n.invert_y = sel->clip.invert_y;
    n.z01 = sel->clip.z_is_from_0_to_1;
    n.dec_pull = sel->dec_pull;
    n.dec_pull_b = sel->dec_pull_b;
    n.dec_pull_k = sel->dec_pull ? gfx_tri_dec_pull() : 0.0f;
    n.xlu = xlu;

    // Only the latest draw is tried. Joining an earlier one would change the order in which
    // triangles are drawn.
    if (!r.draws.empty() && sameDrawKind(r.draws.back(), n)) {
        RocDraw &d = r.draws.back();
        d.last_cmd = roc_cur_cmd;
        d.gen_mask |= mask;
    } else {
        n.gpu_desc = -1;
        n.shade_slot = -1;
        n.first_cmd = n.last_cmd = roc_cur_cmd;
        n.mtx_gen = roc_mtx_gen;
        n.mtx_rel = rel;
        n.gen_mask = mask;
        n.first_float = (uint32_t)r.floats.size();
        n.first_model = (uint32_t)r.model.size();
        for (int t = 0; t < 2; t++) {
            const TextureCacheValue *e = rendering_state.textures[t];
            if (!n.state.tex_used[t] || !e || !e->key) continue;
            // The key is copied by value because the cache node may be gone when the recording is
            // used. The serial tells a texture later stored under the same key from this one.
            n.tex_key[t] = *e->key;
            n.tex_key_valid[t] = true;
            n.tex_serial[t] = e->serial;
        }
        inputKinds(n, sel->comb, sel->num_inputs, sel->use_alpha);
        r.draws.push_back(n);
    }
    RocDraw &d = r.draws.back();
    r.floats.insert(r.floats.end(), buf_vbo + vstart, buf_vbo + vstart + nf);
    for (int i = 0; i < 3; i++) {
        int sl = slot[i];
        // Slots out of range were skipped in the first loop and are refused here. Floats already
        // appended do no harm, since a bad capture is discarded whole.
        if (sl < 0 || sl >= GFX_VTX_SLOTS) {
            roc_capture_bad = true;
            return;
        }
        if (!roc_slot_loaded[sl]) {
            roc_stat_foreign_slots++;
            roc_capture_bad = true;
            roc_capture_bad_why = "vertex not loaded by the list";
            return;
        }
        r.model.insert(r.model.end(), roc_model_pos[sl], roc_model_pos[sl] + 3);
        // The fourth float of a position is its matrix load, not a w; roc_replay leaves it unread.
        r.model.push_back((float)roc_slot_gen[sl]);
        r.nrm.insert(r.nrm.end(), roc_model_nrm[sl], roc_model_nrm[sl] + 3);
    }
    d.num_tris++;
    r.tris++;
}

void roc_capture_end(RocRoom &r) {
    roc_capturing = nullptr;
    if (!sLogAllRead) {
        // The environment is read at the end of the first capture, and the raised budget holds
        // from then on.
        sLogAllRead = true;
        const char *e = getenv("QV_ROCLOGALL");
        if (e && e[0] == '1') roc_log_budget = 0x40000000;
    }
    // An entry forgotten while it was being captured stays forgotten: as a
    // refused entry it would hold its slot with nothing left to find it.
    if (r.state == 0) {
        budgetLine(r, "qv: roc: %s %d UNCACHEABLE (%s)\n", "forgotten during its capture");
        roc_release_data(r);
        return;
    }
    if (roc_capture_bad) {
        roc_release_data(r);
        // A refusal is lasting: the list goes to the interpreter until the entry is registered
        // anew, forgotten or, for a part, drawn under another render state.
        r.state = 3;
        budgetLine(r, "qv: roc: %s %d UNCACHEABLE (%s)\n", roc_capture_bad_why ? roc_capture_bad_why : "");
        return;
    }
    if (r.draws.empty()) {
        roc_release_data(r);
        // A list that drew nothing this time is not refused; the next draw tries again.
        r.state = 1;
        return;
    }
    std::sort(r.pass_cmds.begin(), r.pass_cmds.end());
    // Summed in 64 bits so that the addition cannot wrap and slip under the budget.
    if ((uint64_t)roc_total_floats + r.floats.size() > ROC_FLOAT_BUDGET) {
        if (!sFullLogged) {
            sFullLogged = true;
            fprintf(stderr, "qv: roc: cache full (%u floats), room %d and later stay on the interpreter\n",
                    roc_total_floats, r.room);
        }
        roc_release_data(r);
        r.state = 1;
        return;
    }
    // A walk draws retained draws only: without a buffer a part, or a room
    // with pass-through triangles, would show just those triangles.
    const bool retain =
        gfx_room_cache == 2 && gfx_rapi && gfx_rapi->retained_create && gfx_rapi->retained_build;
    if (!retain && (r.kind == 1 || r.passthrough)) {
        roc_release_data(r);
        r.state = 3;
        budgetLine(r, "qv: roc: %s %d UNCACHEABLE (%s)\n", "walked without a retained buffer");
        return;
    }
    roc_stat_captured++;
    // Goes together with state 2 below: roc_release_data subtracts the floats for that state
    // alone, so setting one without the other would upset the total.
    roc_total_floats += (uint32_t)r.floats.size();
    r.state = 2;
    // Has to come before gpuBuild, which empties the vectors these lines are printed from.
    captureLines(r);
    if (retain && !gpuBuild(r)) {
        // State is still 2 here, so the release also takes the floats back out of the total.
        roc_release_data(r);
        r.state = 3;
        budgetLine(r, "qv: roc: %s %d not GPU-retainable (%s) - interpreter\n", "inverted y / backend");
    }
}

// ---- Release, pins, invalidation -----------------------------------------------------------

void roc_release_data(RocRoom &r) {
    if (r.pinned) {
        r.pinned = false;
        // The draws must still be present, as roc_pin reaches the textures through their keys. The
        // release leaves state alone; setting it is up to the caller.
        roc_pin(r, false);
    }
    if (r.gpu_buffer >= 0) {
        if (gfx_rapi && gfx_rapi->retained_destroy) gfx_rapi->retained_destroy(r.gpu_buffer);
    }
    r.gpu_buffer = -1;
    // Only a kept recording counts in the total: a capture being refused
    // never added its floats.
    uint32_t n = r.state == 2 ? (uint32_t)r.floats.size() : 0;
    roc_total_floats = roc_total_floats > n ? roc_total_floats - n : 0;
    std::vector<float>().swap(r.floats);
    std::vector<float>().swap(r.model);
    std::vector<float>().swap(r.nrm);
    std::vector<RocDraw>().swap(r.draws);
    r.tris = 0;
}

void roc_pin(RocRoom &r, bool pin) {
    for (const RocDraw &d : r.draws)
        for (int t = 0; t < 2; t++) {
            if (!d.tex_key_valid[t]) continue;
            TextureCacheValue *e = const_cast<TextureCacheValue *>(gfx_texcache_find(&d.tex_key[t]));
            // A different serial means another texture now lives under this key. Its pins belong
            // to others and must not be touched.
            if (!e || e->serial != d.tex_serial[t]) continue;
            if (pin)
                e->pins++;
            else if (e->pins > 0)
                e->pins--;
        }
}

void portPartCacheForgetVertices(const void *vtx) {
    if (!vtx) return;
    // Scans all slots, so variants that share the vertices go along with their base entry.
    for (RocRoom &r : roc_parts)
        if (r.state != 0 && r.vtx == vtx) forgetPart(r);
}

void portRoomCacheForgetRoom(int room) {
    if ((unsigned)room >= ROC_ROOMS) return;
    // A room has two entries, ROC_ROOMS / 2 apart, and both go. An index already in the upper half
    // drops just itself.
    if (room < ROC_ROOMS / 2) forgetRoomEntry(room + ROC_ROOMS / 2);
    forgetRoomEntry(room);
}

void portPartCacheStage(int stage) {
    roc_stage = stage;
    for (RocRoom &r : roc_parts)
        if (r.state != 0) forgetPart(r);
    sPartByKey.clear();
}

void portRoomCacheClear(void) {
    for (int i = 0; i < ROC_ROOMS; i++) forgetRoomEntry(i);
    sByDl.clear();
    // Passes the current stage back in, so the parts are dropped without the stage changing.
    portPartCacheStage(roc_stage);
    roc_walk = nullptr;
    roc_total_floats = 0;
    if (roc_capturing) roc_capture_bad = true;
}

// ---- Operations from the main thread -------------------------------------------------------

void gfx_roc_apply_op(const RocPendingOp *op) {
    if (!op) return;
    switch (op->op) {
    case 1: portPartCacheForgetVertices(op->ptr); break;
    case 2: portRoomCacheForgetRoom(op->arg); break;
    case 3: portPartCacheStage(op->arg); break;
    case 4:
        // Clearing comes first, so no recording made under the old mode is drawn under the new
        // one.
        portRoomCacheClear();
        gfx_room_cache = (uint32_t)op->arg;
        break;
    default: break;
    }
}

void gfx_roc_queue_op(int op, int arg, const void *ptr) {
    // In async mode the operation is queued instead of touching entries at once. ptr is just
    // compared with stored addresses when it is applied, so the vertices need not exist any more
    // by then.
    if (gfx_get_async_mode()) {
        gfx_async_queue_roc_op(op, arg, ptr);
        return;
    }
    const RocPendingOp o = {op, arg, ptr};
    gfx_roc_apply_op(&o);
}

// ---- Drawing a list that has an entry ------------------------------------------------------

bool roc_replay(RocRoom &r) {
    // Resolves the textures of all draws before the first triangle goes out. A miss in the last
    // draw therefore leaves nothing half drawn, and the caller can draw the whole list live.
    for (RocDraw &d : r.draws)
        for (int t = 0; t < 2; t++) {
            d.tex_node[t] = nullptr;
            if (!d.tex_key_valid[t]) continue;
            TextureCacheValue *e = const_cast<TextureCacheValue *>(gfx_texcache_find(&d.tex_key[t]));
            if (!e || e->texture_id != d.state.tex_id[t]) {
                roc_drop_for_textures(r, true);
                return false;
            }
            d.tex_node[t] = e;
            gfx_texcache_touch(e);
        }
    const int farClip = farClipMode();
    const float fogR = rdp.fog_color.r / 255.0f, fogG = rdp.fog_color.g / 255.0f, fogB = rdp.fog_color.b / 255.0f;
    const float fogA = rdp.fog_color.a / 255.0f;
    const float fogMul = rsp.fog_mul, fogOffset = rsp.fog_offset;
    const float(*M)[4] = rsp.MP_matrix;
    // The aspect correction's factor, taken once: x' = (x + w * ofs) * k.
    const bool aspect = !fbActive;
    const float aspectK = aspect ? gfx_adjust_x_for_aspect_ratio(1.0f, 0.0f) : 1.0f, aspectOfs = rsp.aspect_ofs;
    for (const RocDraw &d : r.draws) {
        roc_apply_state(d);
        const uint32_t nf = 3 * d.stride;
        for (uint32_t i = 0; i < d.num_tris; i++) {
            // Twelve floats a triangle: three vertices of x, y, z and matrix load.
            const float *model = r.model.data() + d.first_model + 12 * i;
            float c[3][4];
            uint8_t code[3];
            for (int k = 0; k < 3; k++) {
                float X = model[4 * k], Y = model[4 * k + 1], Z = model[4 * k + 2];
                float x = X * M[0][0] + Y * M[1][0] + Z * M[2][0] + M[3][0];
                float y = X * M[0][1] + Y * M[1][1] + Z * M[2][1] + M[3][1];
                float z = X * M[0][2] + Y * M[1][2] + Z * M[2][2] + M[3][2];
                float w = X * M[0][3] + Y * M[1][3] + Z * M[2][3] + M[3][3];
                // Done before the clip codes, which must see the corrected x. With w 100, no
                // offset and a factor of 0.75, an x of 120 becomes 90 and is inside again.
                if (aspect) x = (x + w * aspectOfs) * aspectK;
                c[k][0] = x, c[k][1] = y, c[k][2] = z, c[k][3] = w;
                code[k] = (uint8_t)((x < -w ? 1 : 0) | (x > w ? 2 : 0) | (y < -w ? 4 : 0) | (y > w ? 8 : 0) |
                                    (z > w ? 0x20 : 0));
            }
            bool keep = true;
            if (!d.no_clip) {
                uint8_t a = code[0] & code[1] & code[2];
                // Rejects a triangle only when all three corners lie beyond the same plane. Codes
                // 1, 1 and 5 share bit 1 and are dropped; codes 1, 2 and 0 share none and are
                // kept. 0xDF covers the sides, while the far plane's 0x20 follows farClip.
                if ((a & 0xDF) || ((a & 0x20) && (farClip == 1 || (farClip == 2 && !d.blender_fog)))) keep = false;
            }
            if (keep && d.cull_mode) {
                float x0 = c[0][0] / c[0][3], y0 = c[0][1] / c[0][3];
                float x1 = c[1][0] / c[1][3], y1 = c[1][1] / c[1][3];
                float x2 = c[2][0] / c[2][3], y2 = c[2][1] / c[2][3];
                // The sign gives the winding after projection. Corners (0,0), (1,0), (0,1) give
                // -1, which cull mode 0x2000 keeps and 0x1000 drops; with both bits set nothing is
                // kept.
                float area = (y2 - y1) * (x0 - x1) - (x2 - x1) * (y0 - y1);
                // A negative w mirrors its corner in the division, so an odd number of them
                // reverses the sign.
                if ((c[2][3] < 0) != ((c[0][3] < 0) != (c[1][3] < 0))) area = -area;
                keep = d.cull_mode == 0x1000u ? area > 0 : d.cull_mode == 0x2000u ? area < 0 : false;
            }
            if (!keep) {
                roc_stat_culled++;
                continue;
            }
            // Flush before a triangle that would not fit the batch.
            if (buf_vbo_len + nf > GFX_VBO_FLOATS) gfx_flush();
            float *out = buf_vbo + buf_vbo_len;
            // Copies the recorded vertices whole; the loop below overwrites just position and fog,
            // the values that change from frame to frame.
            memcpy(out, r.floats.data() + d.first_float + (size_t)nf * i, nf * sizeof(float));
            for (int k = 0; k < 3; k++) {
                float *v = out + d.stride * k;
                float x = c[k][0], y = c[k][1], z = c[k][2], w = c[k][3];
                float zz = z;
                // The limit on w keeps the divisor at more than three times dec_pull_k. With k 2,
                // b 1 and w 10, z grows by 2 / 8 = 0.25.
                if (d.dec_pull && w > 4.0f * d.dec_pull_k) zz += d.dec_pull_b * d.dec_pull_k / (w - d.dec_pull_k);
                // Maps depth from -w..w to 0..w: z = -w becomes 0 and z = w stays w.
                if (d.z01) zz = (zz + w) / 2.0f;
                v[0] = x;
                v[1] = d.invert_y ? -y : y;
                v[2] = zz;
                v[3] = w;
                if (d.fog_ofs >= 0) {
                    float *f = v + d.fog_ofs;
                    f[0] = fogR, f[1] = fogG, f[2] = fogB;
                    if (d.fog_on) {
                        // Guards the division near w = 0, and a negative w is given a large
                        // positive scale. Fog uses the plain z, not the adjusted zz. With z/w 0.5,
                        // a multiplier of 255 and no offset, fog is 127.5 and is stored as 127 /
                        // 255.
                        float s = fabsf(w) < 0.001f ? 999.99994f : 1.0f / w;
                        if (s < 0) s = 32767.0f;
                        float fog = fogOffset + s * z * fogMul;
                        // Whole steps, as the vertex stage stores its fog byte.
                        f[3] = fog < 0 ? 0.0f : fog > 255 ? 1.0f : (float)(int)fog / 255.0f;
                    } else {
                        f[3] = fogA;
                    }
                }
                if (d.pixfog_ofs >= 0) {
                    v[d.pixfog_ofs] = fogMul;
                    v[d.pixfog_ofs + 1] = fogOffset;
                }
            }
            roc_stat_tris++;
            const size_t vstart = buf_vbo_len;
            buf_vbo_len += nf;
            // A translucent triangle goes to the sorter as a live one does:
            // drawn now it would blend unsorted, and whatever is drawn
            // behind it later would cover it.
            if (d.xlu && gfx_dxlu_capture_state(&d.state, vstart, nf)) {
                // The sorter has taken the triangle, so its space in the batch is given back and
                // the next one overwrites it.
                buf_vbo_len = vstart;
                roc_stat_tri_dxlu++;
                continue;
            }
            if (++buf_vbo_num_tris >= 256) gfx_flush();
        }
    }
    roc_replay_end();
    return true;
}

// Picks the way to draw from the entry's kind and state. Rooms ignore sig; parts are recorded for
// one render state, and a draw under another looks for a variant or creates one.
void roc_draw_record(RocRoom *record, const Gfx *list, uint64_t sig) {
    RocRoom &r = *record;
    if (r.kind != 1) {
        switch (r.state) {
        case 1: capture(r, list, 0); return;
        case 2:
            // Pass-through triangles need the interpreter: such a room is
            // walked, its recorded draws issued from its retained buffer.
            if (r.passthrough) {
                roc_walk_list(r, list);
            } else if (!(r.gpu_buffer >= 0 ? roc_replay_gpu(r) : roc_replay(r))) {
                // Reached when the replay reports failure, for instance after a texture was
                // evicted; the list still appears in this frame.
                drawLive(list, 0);
            }
            return;
        case 3: drawLive(list, 2); return;
        default: drawLive(list, 0); return;
        }
    }
    // The first render state a part is drawn under becomes that of its base entry.
    if (r.state == 1) return capture(r, list, sig);
    if (r.state == 2 && sig == r.sig) return roc_walk_list(r, list);
    if (r.state == 3 && sig == r.sig) return drawLive(list, 3);
    if (r.state != 2 && r.state != 3) return drawLive(list, 0);
    // Another render state: the variant recorded under it.
    RocRoom *v = &r;
    auto it = sPartByKey.find(PartKey{r.dl, r.vtx, sig, true});
    if (it != sPartByKey.end()) {
        v = &roc_parts[it->second];
    } else {
        uint64_t key = (sig * 0x9E3779B97F4A7C15ull) ^ roc_part_key(r.dl, r.vtx) ^ 0x5BD1E9955BD1E995ull;
        // With no free slot, v stays the base entry, whose sig differs. That is what the mismatch
        // branches below handle: a recorded base is left alone and the list drawn live, while a
        // refused base is captured again under the new state.
        if (RocRoom *n = allocPart(r.dl, r.vtx, key, true, sig)) v = n;
    }
    switch (v->state) {
    case 1: capture(*v, list, sig); return;
    case 2:
        if (sig == v->sig) return roc_walk_list(*v, list);
        roc_stat_part_sigmiss++;
        drawLive(list, 4);
        return;
    case 3:
        if (sig == v->sig) return drawLive(list, 3);
        capture(*v, list, sig);
        return;
    default: drawLive(list, 0); return;
    }
}

void gfx_roc_reset_for_test(void) {
    // Cleared before the cache is, so that emptying the entries does not count as forgetting one
    // in the middle of its capture.
    roc_capturing = nullptr;
    roc_walk = nullptr;
    portRoomCacheClear();
    roc_capture_bad = false;
    sNextSlot = 0;
    roc_total_floats = 0;
    roc_log_budget = ROC_LOG_BUDGET;
    roc_stage = -1;
    sLogAllRead = sFullLogged = false;
    sFarClip = -1;
    gfx_room_cache = 0;
    roc_stats_reset_for_test();
}
