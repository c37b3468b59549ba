// The room and part cache's records and tables: what the capture keeps of a
// list and how it is found again. Renderer-internal (gfx_roomcache.cpp and
// its tests).
#pragma once

#include "gfx/gfx_pc.h"
#include "gfx/gfx_sorter.h"
#include "gfx/gfx_stages.h"
#include "gfx/gfx_tex.h"

#include <stddef.h>
#include <stdint.h>

#include <vector>

// The device state a run of recorded triangles shares: the sorter's record
// (the cache leaves its viewport and scissor zero).
typedef DXluState RocState;

// A run of recorded triangles under one state.
typedef struct RocDraw {
    RocState state;
    TextureCacheKey tex_key[2];
    bool tex_key_valid[2];
    uint32_t tex_serial[2];
    TextureCacheValue *tex_node[2];
    int gpu_desc;
    uint32_t gpu_first;
    const Gfx *first_cmd, *last_cmd;
    bool lit;
    uint8_t num_lights;
    uint8_t input_kind[8];
    int8_t shade_slot;
    uint32_t mtx_gen;
    uint8_t mtx_rel;
    uint16_t gen_mask;
    uint32_t first_float, first_model, num_tris, stride;
    int fog_ofs, pixfog_ofs;
    bool fog_on, invert_y, z01, dec_pull;
    float dec_pull_b, dec_pull_k;
    uint32_t cull_mode;
    bool no_clip, blender_fog, xlu;
} RocDraw;

// One cache entry: a room list or a model part.
struct RocRoom {
    const Gfx *dl;
    int room;  // room number, or the part's own slot
    int state; // 0 empty, 1 registered, 2 captured, 3 drawn live
    std::vector<float> floats; // the batch floats of every recorded vertex
    std::vector<float> model;  // model x, y, z and matrix generation per vertex
    std::vector<RocDraw> draws;
    std::vector<float> nrm; // normal per vertex
    uint32_t tris;
    int gpu_buffer;
    int kind; // 0 room, 1 part
    const void *vtx;
    uint32_t tex_gen;
    bool pinned;
    uint32_t del_gen;
    uint64_t sig;
    uint64_t key; // the part's 64-bit key, for log lines
    bool variant; // a part recorded under another render state than its first
    bool passthrough;
    std::vector<const Gfx *> pass_cmds;
};

#define ROC_ROOMS 1024
#define ROC_PARTS 2048
#define ROC_FLOAT_BUDGET 0x400000u
#define ROC_LOG_BUDGET 120

extern RocRoom roc_rooms[ROC_ROOMS];
extern RocRoom roc_parts[ROC_PARTS];
extern uint32_t roc_total_floats;
extern int roc_log_budget;
extern int roc_stage;
extern uint32_t gfx_room_cache;
extern uint32_t roc_stat_captured, roc_stat_foreign_slots, roc_stat_replayed, roc_stat_tris, roc_stat_culled,
    roc_stat_fallback;
// Walks and texture checks (gfx_roomcache_walk.cpp); per-label and
// translucency counters (gfx_roomcache_stats.cpp).
extern uint32_t roc_stat_parts_replayed, roc_stat_part_draws, roc_stat_part_misses, roc_stat_part_sigmiss,
    roc_stat_rebinds, roc_stat_fb_missing, roc_stat_fb_deleted, roc_stat_fb_id, roc_stat_tri_xluret,
    roc_stat_xlu_planar_units;

// The walk of the current entry: the next recorded draw to issue and, per
// matrix generation met since the walk began, the projection-times-modelview
// and modelview matrices at its first vertex load.
extern size_t roc_walk_next;
extern uint32_t roc_walk_gen0;
extern uint8_t roc_walk_gen_valid[16];
extern float roc_walk_mp[16][4][4];
extern float roc_walk_mv[16][4][4];
extern uint16_t roc_walk_gen_uploaded;

// The uniform values every retained draw of an entry receives.
struct RocUniforms {
    float mvp[16], fixup[4], fogp[4], fogsel[4], fog_rgb[3], lights[20], prim_env[12], decal[4];
    bool has_lights;
};

// The 64-bit key a part is logged under (two parts may share it).
uint64_t roc_part_key(const Gfx *dl, const void *vtx);
RocRoom *roc_part_alloc(const Gfx *dl, const void *vtx, uint64_t key);
// The entry registered for a room list, or null.
RocRoom *roc_room_by_dl(const Gfx *dl);
void roc_capture_end(RocRoom &r);
void roc_release_data(RocRoom &r);
void roc_pin(RocRoom &r, bool pin);
// Draws a captured room from its recording on the CPU; false when its
// textures are gone (the entry is then dropped and the list is interpreted).
bool roc_replay(RocRoom &r);
// Sends the draw's program, blending, depth mode, textures and samplers, and
// the viewport and scissor of the moment, where they differ from the device's.
void roc_apply_state(const RocDraw &d);
// Checks one texture slot of a recorded draw against the texture cache,
// rebinding it to a re-made entry when no delete request came between.
bool roc_validate_draw_tex(RocRoom &r, RocDraw &d, int slot);
// Refreshes the LRU places of the entry's textures; always true.
bool roc_textures_still_live(RocRoom &r);
// The texture check before a walk or retained replay; false when the entry
// was dropped back to registered (replay: with the evicted line).
bool roc_check_textures(RocRoom &r, bool replay);
// Drops an entry whose textures are gone back to registered, to be captured
// again; a replay says so within the log budget.
void roc_drop_for_textures(RocRoom &r, bool logLine);
// Starts a walk of a captured entry and interprets its list under it; the
// list is drawn live when the entry's textures are gone.
void roc_walk_list(RocRoom &r, const Gfx *list);
// Fills the uniforms of a recorded draw: the walk's matrices for the walked
// entry, the current ones otherwise.
void roc_draw_uniforms(const RocRoom &r, const RocDraw &d, RocUniforms *u);
// One recorded draw through its retained draw: opaque ones at once,
// translucent ones to the sorter when it takes them.
void roc_issue_gpu_draw(RocRoom &r, const RocDraw &d);
// A captured room drawn from its retained buffer, one device draw per
// recorded draw; false when its textures are gone.
bool roc_replay_gpu(RocRoom &r);
// The end of a replay: the next interpreted triangle sends its own state.
void roc_replay_end(void);
void roc_walk_end(RocRoom &r);
// The report line printer: "qv: " and the line under QV_ROCSTATS.
void roc_trace(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Zeroes the statistics, the worst frame and the switches read once (tests).
void roc_stats_reset_for_test(void);
void roc_walk_reset_for_test(void);
void portRoomCacheForgetRoom(int room);
void portPartCacheForgetVertices(const void *vtx);
void portPartCacheStage(int stage);
// Applies a room-cache operation at once, or queues it for the render thread.
void gfx_roc_queue_op(int op, int arg, const void *ptr);
// Forgets the marker switches read once (tests).
void roc_hooks_reset_for_test(void);
// Empties every table and forgets the switches and the log budget (tests).
void gfx_roc_reset_for_test(void);
