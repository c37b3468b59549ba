// The renderer's frame shell: binding the window manager and the device,
// one frame's sizes and framebuffers, the hand-over of settings to the render
// thread, the sky ring, the frame run and its statistics, and the values the
// settings hand the renderer.
//
// Files of the renderer:
// - the renderer, behind `GfxRenderingAPI` and `GfxWindowManagerAPI`: frame shell (`gfx_pc`)
// - frame run (`gfx_run`)
// - the frame's set-up lists (`gfx_framelists`)
// - display-list interpreter (`gfx_dl`)
// - geometry (`gfx_geometry`)
// - viewport and aspect (`gfx_viewport`)
// - triangle set-up (`gfx_triangle`) with its texture step and vertex writer (`gfx_tritex`) and
//   diagnostic lines (`gfx_tridiag`)
// - the colour combiner (`gfx_cc`)
// - texture memory (`gfx_texmem`)
// - texture import and conversion (`gfx_texconv`) and the texture cache (`gfx_texcache`) with
//   their shared records (`gfx_tex.h`)
// - the translucency sorter (`gfx_sorter`, its plane and batching passes in
//   `gfx_sorter_passes`, its records in `gfx_sorter.h`)
// - the OpenGL device (`gfx_opengl`) with its framebuffers and resolves (`gfx_opengl_fb`) and
//   its shader generator (`gfx_opengl_shaders`)
// - the room and part cache (`gfx_roomcache`, with the game's hooks in `roc_hooks`)
// - the shared console state (`gfx_state.h`) and the entry points of the later stages
//   (`gfx_stages.h`: triangles, rectangles, texture memory and cache, sorter, room cache)
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "gfx/gfx_rendering_api.h"
#include "gfx/gfx_window_manager_api.h"

typedef struct Gfx Gfx;

// A rectangle in pixels: viewport, scissor and picture areas.
typedef struct XYWidthHeight {
    int16_t x, y;
    uint32_t width, height;
} XYWidthHeight;

typedef struct GfxDimensions {
    float internal_mul; // copied along, never consulted
    uint32_t width, height;
    float aspect_ratio; // width / height
} GfxDimensions;

typedef struct GfxInitSettings {
    GfxWindowManagerAPI *wapi;
    GfxRenderingAPI *rapi;
    GfxWindowInitSettings window_settings;
} GfxInitSettings;

// --- Bindings and per-frame sizes --------------------------------------------------

// The bound tables; null until gfx_init.
extern GfxWindowManagerAPI *gfx_wapi;
extern GfxRenderingAPI *gfx_rapi;

extern GfxDimensions gfx_current_window_dimensions; // drawable, narrowed when pillarboxed
extern GfxDimensions gfx_current_dimensions;        // the game picture
extern GfxDimensions gfx_prev_dimensions;
extern int32_t gfx_current_window_position_x, gfx_current_window_position_y;
// Drawable width before pillarboxing; written by the thread that draws and
// read by the main thread's aspect queries: access it atomically.
extern uint32_t gfx_real_window_width;
extern XYWidthHeight gfx_current_game_window_viewport; // where the picture lands in the window
extern int32_t g_GfxPresentX, g_GfxPresentW;          // pillarbox offset and width (0, 0 when none)

// Set before each frame by the frame submission, from the frame's own task
// when the render thread draws it: the console picture size, its aspect, the
// aspect pin mode, the low-resolution line count, and whether the frame is
// pillarboxed and to which aspect.
extern XYWidthHeight gfx_current_native_viewport;
extern float gfx_current_native_aspect;
extern uint32_t gfx_qv_aspect_pin;
extern uint32_t gfx_low_res;
extern bool gfx_qv_pillarbox;
extern float gfx_qv_pillarbox_aspect;

// Anti-aliasing asked for by the settings and in force this frame.
extern uint32_t gfx_msaa_user, gfx_msaa_level;
extern uint32_t gfx_p64_aa_user, gfx_p64_aa;
extern int gfx_line_mode_req; // atomic: 0 or 1
extern uint32_t gfx_line_mode;
// Whether the device can draw off-screen (the device clears it).
extern bool gfx_framebuffers_enabled;

// Framebuffer ids (0 is the window).
extern int game_framebuffer, game_framebuffer_msaa_resolved;
extern bool game_renders_to_framebuffer;
extern bool fbActive;
extern uintptr_t gfxFramebuffer; // texture of the picture last presented
extern bool dropped_frame;

// Registry of framebuffers made through gfx_create_framebuffer.
#define GFX_FRAMEBUFFERS_MAX 32
typedef struct FBInfo {
    uint32_t orig_width, orig_height;
    uint32_t applied_width, applied_height;
    bool upscale;
    bool autoresize;
} FBInfo;

// --- Frame shell ----------------------------------------------------------------------

void gfx_init(const GfxInitSettings *settings);
void gfx_start_frame(void);
void gfx_end_frame(void);
void gfx_present_game_fb(void);
void gfx_get_dimensions(uint32_t *width, uint32_t *height, int32_t *posX, int32_t *posY);
GfxRenderingAPI *gfx_get_current_rendering_api(void);
void gfx_set_target_fps(int fps);
void gfx_set_vsync(int on);
void gfx_set_aa(uint32_t msaa, int consoleBlend);
void gfx_set_line_mode(int on);
void gfx_set_async_mode(int on);
int gfx_get_async_mode(void);
void gfx_async_apply_pending(void);
int gfx_create_framebuffer(uint32_t width, uint32_t height, int upscale, int autoresize);
void gfx_resize_framebuffer(int id, uint32_t width, uint32_t height, int upscale, int autoresize);
void gfx_set_framebuffer(int id, float noise_scale);
void gfx_reset_framebuffer(void);
void gfx_copy_framebuffer(int destination, int source, int left, int top, int use_back);
void gfx_qv_gpu_reset_c(void);
void gfx_destroy(void);
// The registry entry of an id; null when the id was never sized.
const FBInfo *gfx_framebuffer_info(int id);

// --- Hand-over to the render thread ---------------------------------------------------

// Single-value slots (-1 = empty), exchanged atomically on both sides.
extern int gfx_async_pending_swapint;
extern int gfx_async_pending_filter;
extern int gfx_async_pending_aa; // MSAA count * 2 + console-style flag

typedef struct RocPendingOp {
    int op;
    int arg;
    const void *ptr;
} RocPendingOp;

// Queues guarded by one mutex: texture forgets, a whole-cache clear and
// room-cache operations. The render thread applies them before its frame.
void gfx_async_queue_texture_delete(const void *addr);
void gfx_async_queue_texture_clear(void);
void gfx_async_queue_roc_op(int op, int arg, const void *ptr);

// --- Settings-facing values ----------------------------------------------------------------

extern int gfx_vi_blend;        // Classic Mode's console edge blend
extern int gfx_composite;       // Classic Mode's composite look
extern int gfx_tri_hoist;
extern int gfx_kvex_gpu_lit;
extern int gfx_kvex_part_skiptex;
extern int gfx_kvex_xlu_planar_units;
extern int gfx_kvex_xlu_retained;
extern int gfx_kvex_xlu_batch;
extern int gfx_kvex_xlu_visits_max;
extern uint32_t gfx_anisotropy;
extern int gfx_filter_2d;
extern int gfx_mipmaps;         // 0 off, 1 where the console uses levels of detail, 2 also elsewhere

// Texture filter: applied at once, or handed to the render thread.
void gfx_set_texture_filter(FilteringMode mode);
// Drops every cached texture (queued while the render thread runs).
void gfx_texture_cache_clear_c(void);

// Room and part cache mode: 0 off, 1 rooms, 2 rooms and parts; anything
// else is 0.
extern int g_PortRoomCacheMode;
void portRoomCacheSetMode(int mode);

// Observation of the settings hand-over: the filter last asked for and the
// number of cache clears asked for.
extern int gfx_texture_filter_requested;
extern int gfx_texture_cache_clears;

// --- Sky ring ------------------------------------------------------------------------------

#define QV_SKY_RING_SIZE 64
#define QV_SKY_CORNERS 5

typedef struct QvSkyEntry {
    int full;
    int n;
    uint32_t seq;
    float x[QV_SKY_CORNERS], y[QV_SKY_CORNERS];
    float sw[QV_SKY_CORNERS], tw[QV_SKY_CORNERS], iw[QV_SKY_CORNERS];
    float r[QV_SKY_CORNERS], g[QV_SKY_CORNERS], b[QV_SKY_CORNERS], a[QV_SKY_CORNERS];
} QvSkyEntry;

extern QvSkyEntry s_QvSkyRingBuf[QV_SKY_RING_SIZE];
extern int s_QvSkyPendingValid;
extern uint32_t s_QvSkyPendingSeq;

uint32_t qv_sky_push(int n, const float *x, const float *y, const float *s, const float *t, const float *iw,
                     const float *r, const float *g, const float *b, const float *a, float texMul);
// Forgets the ring and the push counter (tests).
void qv_sky_reset(void);

// --- Frame run and statistics ---------------------------------------------------------------

void gfx_run(Gfx *commands);

extern uint32_t g_PortGfxDraws;    // device draw calls since start
extern uint64_t g_PortGfxRunT0Us;  // start of the current frame (portProfNow)
extern uint64_t g_PortGfxRunUs;    // microseconds spent in gfx_run since start
extern uint32_t num_dls;           // frames run since start
extern uint32_t qv_tris_submitted, qv_tris_cliprej, qv_tris_culled, qv_tris_drawn;
extern uint32_t qv_dbg0, qv_dbg1, qv_dbg2;

// Texture churn, counted by the texture cache.
#define QV_CHURN_FIELDS 8
extern uint64_t qv_churn_next_us;
extern uint32_t qv_churn_new, qv_churn_again, qv_churn_variant, qv_churn_evict;
extern uint32_t qv_churn_field[QV_CHURN_FIELDS];
// Counts one import of a texture address for the churn report's top list.
void qv_churn_note_addr(const void *addr);

// The frame run's microsecond clock (tests; null = portProfNow).
void gfx_run_test_set_clock(uint64_t (*nowUs)(void));
// The graphics-error poll (tests; null = the OpenGL device's).
void gfx_run_test_set_gl_poll(uint32_t (*poll)(void));
// Forgets the prewarm, churn and error-poll state and the switches (tests).
void gfx_run_reset_for_test(void);

// In render-thread mode dispatches the window's pending events on the calling
// (main) thread; the pump calls it every outermost pass.
void gfx_poll_events(void);
