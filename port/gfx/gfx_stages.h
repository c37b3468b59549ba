// What the interpreter hands to the renderer's later stages: triangles,
// rectangles and pre-rasterised triangles, texture memory, the texture
// cache, the translucency sorter, the room and part cache, and the geometry
// and aspect stages. Renderer-internal.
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

// x (clip units of the current viewport, w its w) as the aspect mode maps it.
float gfx_adjust_x_for_aspect_ratio(float x, float w);
// The same mapping for x given across the whole picture (rectangles, sky
// polygons): the current viewport's own centre and width place it, so a
// viewport over part of the picture and what is drawn over it in picture
// units stay together.
float gfx_adjust_screen_x_for_aspect_ratio(float x, float w);
void gfx_adjust_viewport_or_scissor(XYWidthHeight *area, bool preserve_aspect);
extern uint32_t s_QvAspectForceCenter;
extern bool gfx_qv_con2d;
extern uint32_t gfx_qv_con2d_saved_w, gfx_qv_con2d_saved_h;
extern float gfx_qv_con2d_saved_aspect;
// Forgets the 2D size and the factor cache (tests).
void gfx_viewport_reset_for_test(void);

// --- Triangles (gfx_triangle.cpp, gfx_tritex.cpp) ---------------------------------------------------

struct ColorCombiner;

// A texture slot's size as uploaded and its tile's extent, in texels.
typedef struct GfxTexSize {
    uint32_t width, height;   // as uploaded (cropped to the masks)
    uint32_t width2, height2; // the tile's extent
} GfxTexSize;

// The state selection of a triangle: device state, combiner, program and
// texture sizes. The triangle stage keeps the last one and reuses it while
// the state serial and the key hold.
typedef struct GfxTriSel {
    bool valid;
    uint32_t serial, key;
    bool depth_test, depth_update, depth_compare, depth_source_prim;
    uint16_t zmode;
    uint8_t depth_mode;
    bool use_fog, use_pixfog, use_grayscale, use_alpha, use_modulate, use_skydiv;
    struct ColorCombiner *comb;
    uint32_t tm; // program clamp bits: bit 2t clamps s, 2t + 1 clamps t of slot t
    GfxTexSize tex[2];
    struct ShaderProgram *prg;
    uint8_t num_inputs;
    bool used_textures[2];
    GfxClipParameters clip;
    bool dec_pull;
    float dec_pull_b;
    uint64_t options; // the combiner options (CC_OPT_...)
} GfxTriSel;

void gfx_sp_tri1(uint8_t a, uint8_t b, uint8_t c, bool is_rect);
// Adds a kept triangle's estimated pixels to the console-speed model's load.
void gfx_tri_fill_estimate(const LoadedVertex *const v[3], bool is_rect);
// The texture step of slot t: imports a changed texture, works out the sizes,
// the program clamp bits and the sampler state.
void gfx_tri_texture_step(GfxTriSel *sel, int t);
// Floats per vertex of the selection's layout.
uint32_t gfx_tri_vertex_floats(const GfxTriSel *sel);
// Appends the three vertices to buf_vbo; the offsets of the fog and
// pixel-fog blocks in the first vertex (-1 without).
void gfx_tri_write_vertices(const GfxTriSel *sel, const LoadedVertex *const v[3], bool is_rect, int *fog_ofs,
                            int *pixfog_ofs);
// The level-of-detail byte of a vertex at clip w when no estimate ran.
uint8_t gfx_tri_distance_lod(float w);
// The decal pull distance (QV_DEC_PULL), the far-clip mode (QV_FARCLIP) and
// the other switches are read once; tests make them read again and forget
// the hoisted selection.
float gfx_tri_dec_pull(void);
void gfx_tri_reset_for_test(void);
void gfx_tritex_forget_switches(void);
extern float gfx_qv_dec_b, gfx_qv_dec_d;
extern int qv_mip_active;
// Diagnostic lines of the triangle stage (gfx_tridiag.cpp). The switches are
// read once; gfx_tri_diag_on says whether any is set, and the stage calls the
// two hooks only then: for every kept triangle, and once its state is
// selected.
extern bool gfx_tri_diag_on;
void gfx_tri_diag_read(void);
void gfx_tri_diag_forget(void);
void gfx_tri_diag_kept(const LoadedVertex *const v[3]);
void gfx_tri_diag_selected(const GfxTriSel *s, const LoadedVertex *const v[3]);
// Triangles per statistics label, and those handed to the sorter.
extern uint32_t roc_stat_tri_origin[16];
extern uint32_t roc_stat_tri_dxlu;

// --- Rectangles and pre-rasterised triangles (gfx_rect.cpp) -------------------------------------

void gfx_dp_texture_rectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s,
                              int16_t t, int16_t dsdx, int16_t dtdy, bool flip);
void gfx_dp_fill_rectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
// The pre-rasterised triangle collected in words (gfx_sky.cpp).
void gfx_rdp_triangle(const uint32_t *words, int count);
void gfx_qv_draw_rect_pinned(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
// Shared by rectangles and pre-rasterised triangles: a combine mode or first
// tile set for the duration of a draw (raising the state serial, or marking
// the texture slots for lookup, when it changes), and the viewport over the
// whole console picture.
void gfx_rect_force_combine(uint64_t mode);
void gfx_rect_set_first_tile(uint8_t tile);
void gfx_rect_full_viewport(void);
// A fill-mode rectangle over the whole picture in one opaque colour becomes a
// clear of the target (same pixels, no rasterising); the renderer's tests
// and benchmark turn this off to compare the two.
extern bool gfx_fill_as_clear;
// Forget the switches and line budgets (tests): of rectangles and of the
// pre-rasterised triangles (which qv_sky_reset forgets too), or of the
// triangles alone.
void gfx_rect_reset_for_test(void);
void gfx_rdp_tri_reset_for_test(void);
// What the rectangle and sky drawing tell the triangle stage about the
// triangles it is being handed: a rectangle (with its texel span in 10.5
// units and the glyph margin), or a sky triangle (per-vertex divide, pixel
// divide and its three q values).
extern int s_DrawingRect, s_RectUvValid, s_RectGlyphBorder;
extern int32_t s_RectUvS0, s_RectUvS1, s_RectUvT0, s_RectUvT1;
extern int qv_sky_tri_active, qv_sky_persw_active, qv_sky_pixdiv_active;
extern float qv_sky_q[3];

// --- Texture memory (gfx_texmem.cpp, gfx_texconv.cpp) ---------------------------------------

// The texture log of the frame is on.
bool gfx_texlog_active(void);
// Palette load; the corners are the integer parts of the command's fields.
void gfx_dp_load_tlut(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt);
void gfx_dp_load_block(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t dxt);
void gfx_dp_load_tile(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt);
// Describes a tile; false when every field restates the tile's.
bool gfx_dp_set_tile(uint8_t fmt, uint8_t siz, uint32_t line, uint32_t tmem, uint8_t tile, uint8_t palette,
                     uint8_t cmt, uint8_t maskt, uint8_t shiftt, uint8_t cms, uint8_t masks, uint8_t shifts);
// Makes texture slot 0 or 1 show the texels of a tile: binds the cached
// texture, or converts and uploads a new one.
void import_texture(int slot, int tile);
// Whether the tile's texels repeat by its masks rather than by its size.
bool qv_maskwrap_tile(int tile, uint32_t width);
// The number of the model texture that holds an address, or -1 (log lines).
int qv_texnum_of(const void *addr);

// --- Texture cache (gfx_texcache.cpp) --------------------------------------------------------------

struct TextureCacheKey;
// A cached texture: the device texture, the sampler state last applied, and
// the number of room-cache entries that hold it. Entries never move while
// they are cached, so slots and the room cache point at them.
typedef struct TextureCacheValue {
    uint32_t texture_id;
    uint32_t serial;
    uint16_t pins;
    uint8_t cms, cmt;
    bool linear_filter, mip_filter;
    const struct TextureCacheKey *key;
    // The entry's place in the least-recently-used list.
    struct TextureCacheValue *lru_prev, *lru_next;
} TextureCacheValue;
// Rises whenever an entry leaves the cache or the cache is cleared; the
// second for each entry a delete request removes.
extern uint32_t qv_texcache_gen, qv_texcache_delete_gen;
// gfx_texture_cache_clear and gfx_texture_cache_delete_now: gfx_dl.h.

// --- Translucency sorter (gfx_sorter.cpp) ------------------------------------------------------------

// Records and sorting: gfx_sorter.h. What the triangle stage and the
// interpreter use:
extern bool dxlu_closed; // nothing is recorded
extern uint32_t dxlu_num_tris, dxlu_num_states;
// Groups (modes 1, 2, 3, 4 and 7 open one, 0 closes) and scopes (5 opens
// one, 6 closes it).
void gfx_dxlu_group(uint32_t mode);
// The sorter is on (QV_NOXLUSORT unset, whatever its value).
bool gfx_dxlu_enabled(void);
// Decals are pinned ahead of every other translucent unit (QV_XLU_NOPIN off).
bool gfx_dxlu_pin_enabled(void);
// Offers a translucent triangle, nf floats at buf_vbo[vstart], to the
// sorter; true when it took the triangle (the batch then drops its floats).
bool gfx_dxlu_capture(const GfxTriSel *sel, size_t vstart, size_t nf);
// A vertex's distance from the eye from its clip-space x, y, z, w; writes its
// eye-space position and clears eye_ok (never sets it) when the projection
// cannot be undone.
float gfx_dxlu_vertex_dist(const float clip[4], float eye[3], bool *eye_ok);

// --- Room and part cache (gfx_roomcache.cpp) ---------------------------------------------------------

// A cached room or part list (gfx_roomcache.h).
struct RocRoom;

// The cache mode the renderer draws under (0 off, 1 rooms, 2 rooms and
// parts); it follows the game's mode when the queued set-mode is applied.
extern uint32_t gfx_room_cache;
extern RocRoom *roc_capturing;
extern int roc_capturing_kind;
extern RocRoom *roc_walk;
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
// Drops every captured list (the textures they hold are about to go).
void portRoomCacheClear(void);
void portPartCacheRegister(const Gfx *list, uintptr_t vertices);
// The record of a registered room list, or of a part list with its vertex
// block; null when none.
RocRoom *roc_room_find(const Gfx *list);
RocRoom *roc_part_find(const Gfx *list, uintptr_t vertices);
// During a cached walk: true when the command is drawn from the cache or
// passed over (the interpreter then goes on with the next command).
bool roc_walk_filter(const Gfx *cmd, uint32_t opcode);
// During a capture: records a triangle of the list, or passes the list
// command through when its translucent triangles cannot be retained.
void roc_record_tri(const GfxTriSel *sel, size_t vstart, int fog_ofs, int pixfog_ofs,
                    const LoadedVertex *const v[3], bool xlu);
void roc_capture_passthrough(const Gfx *cmd);
// Draws a list that has a cache record: captures, walks or replays it, or
// interprets it live.
// sig is the render-state signature of the moment (parts only).
void roc_draw_record(RocRoom *record, const Gfx *list, uint64_t sig);
