// What the interpreter hands to the renderer's later stages: triangles,
// rectangles and pre-rasterised triangles, texture memory, the texture
// cache, the translucency sorter, the room and part cache, and the geometry
// and aspect stages. Renderer-internal.
//
// Triangle set-up, rectangles, texture memory, the sorter and the room cache
// are not written yet: their entry points here record each call (see
// gfx_stage_calls) and draw nothing.
#pragma once

#include <stdint.h>

#include "gfx/gfx_state.h"

// --- Geometry (gfx_geometry.cpp) -----------------------------------------------------------

void gfx_sp_matrix(uint8_t parameters, const void *addr);
void gfx_sp_pop_matrix(void);
void gfx_sp_vertex(uint32_t count, uint32_t first, const void *records);
void gfx_matrix_mul(float res[4][4], const float a[4][4], const float b[4][4]);
void gfx_transposed_matrix_mul(float res[3], const float v[3], const float m[4][4]);
void calculate_normal_dir(const Light_t *light, float res[3]);
// Matrix generations: every modelview or projection command and pop, and
// every projection command.
extern uint32_t roc_mtx_gen;
extern uint32_t rsp_p_gen;

// --- Aspect, viewport and scissor (gfx_viewport.cpp) -----------------------------------------

float gfx_adjust_x_for_aspect_ratio(float x, float w);
void gfx_adjust_viewport_or_scissor(XYWidthHeight *area, bool preserve_aspect);
extern uint32_t s_QvAspectForceCenter;
extern bool gfx_qv_con2d;
extern uint32_t gfx_qv_con2d_saved_w, gfx_qv_con2d_saved_h;
extern float gfx_qv_con2d_saved_aspect;
// Forgets the 2D size and the factor cache (tests).
void gfx_viewport_reset_for_test(void);

// --- Recorded calls of the stages not written yet ---------------------------------------------

#define GFX_STAGE_ARGS 10
typedef struct GfxStageCall {
    const char *fn;
    int nargs;
    int64_t arg[GFX_STAGE_ARGS];
} GfxStageCall;

// Keeps the last calls in a ring (the program runs for hours: never more).
#define GFX_STAGE_CALLS_KEPT 1024
void gfx_stage_note(const char *fn, int nargs, const int64_t *args);
// Calls noted since the last reset, and the i-th of the kept ones (oldest
// first; null when no longer kept).
uint32_t gfx_stage_calls(void);
const GfxStageCall *gfx_stage_call(uint32_t i);
void gfx_stage_calls_reset(void);

// --- Triangles (gfx_triangle.cpp) ---------------------------------------------------------------

void gfx_sp_tri1(uint8_t a, uint8_t b, uint8_t c, bool is_rect);

// --- Rectangles and pre-rasterised triangles (gfx_rect.cpp) -------------------------------------

void gfx_dp_texture_rectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s,
                              int16_t t, int16_t dsdx, int16_t dtdy, bool flip);
void gfx_dp_fill_rectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
void gfx_rdp_triangle(const uint32_t *words, int count);
void gfx_qv_draw_rect_pinned(int16_t x0, int16_t y0, int16_t x1, int16_t y1);

// --- Texture memory (gfx_texmem.cpp) ----------------------------------------------------------

// The texture log of the frame is on.
bool gfx_texlog_active(void);
void gfx_dp_load_tlut(uint8_t tile, uint32_t first, uint32_t last);
void gfx_dp_load_block(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t dxt);
void gfx_dp_load_tile(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt);
// Describes a tile; false when every field restates the tile's.
bool gfx_dp_set_tile(uint8_t fmt, uint8_t siz, uint32_t line, uint32_t tmem, uint8_t tile, uint8_t palette,
                     uint8_t cmt, uint8_t maskt, uint8_t shiftt, uint8_t cms, uint8_t masks, uint8_t shifts);

// --- Texture cache (gfx_texcache.cpp) --------------------------------------------------------------
// gfx_texture_cache_clear and gfx_texture_cache_delete_now: gfx_dl.h.

// --- Translucency sorter (gfx_sorter.cpp) ------------------------------------------------------------

extern bool dxlu_closed;
void gfx_dxlu_group(uint32_t mode);

// --- Room and part cache (gfx_roomcache.cpp) ---------------------------------------------------------

// A cached room or part list.
typedef struct RocRecord {
    int kind;  // 0 room, 1 part
    int state; // 1 capture next, 2 captured, 3 drawn live
    uint64_t sig;
    bool passthrough;
} RocRecord;

extern RocRecord *roc_capturing;
extern int roc_capturing_kind;
extern RocRecord *roc_walk;
extern uint32_t roc_capture_gen0;
extern bool roc_capture_bad;
extern const char *roc_capture_bad_why;
extern uint8_t roc_slot_loaded[GFX_LOADED_VERTICES];
extern uint8_t roc_slot_gen[GFX_LOADED_VERTICES];
extern float roc_model_pos[GFX_LOADED_VERTICES][3];
extern float roc_model_nrm[GFX_LOADED_VERTICES][3];
extern uint32_t roc_dbg_ops[256];
// Device draws per statistics label of the batch they flushed.
extern uint32_t roc_stat_draw_origin[16];

void portRoomCacheRegister(int room, const Gfx *list);
void portPartCacheRegister(const Gfx *list, uintptr_t vertices);
// The record of a registered room list, or of a part list with its vertex
// block; null when none.
RocRecord *roc_room_find(const Gfx *list);
RocRecord *roc_part_find(const Gfx *list, uintptr_t vertices);
// During a cached walk: true when the command is drawn from the cache or
// passed over (the interpreter then goes on with the next command).
bool roc_walk_filter(const Gfx *cmd, uint32_t opcode);
// Draws a list that has a cache record: captures, walks or replays it, or
// interprets it live.
void roc_draw_record(RocRecord *record, const Gfx *list, uint64_t sig);
