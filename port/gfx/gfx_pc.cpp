// The renderer's frame shell: binds the window manager and the device,
// decides at every frame start how large the game picture is and whether it
// is drawn off-screen, presents it at the end, and keeps the framebuffer
// registry. The setters the settings call act at once, or leave their value
// for the render thread (gfx_async.cpp) while it owns the context.
#include "gfx/gfx_pc.h"
#include "gfx/gfx_dl.h"

#include "port_console.h"
#include "port_gfx_game.h"

#include <math.h>

GfxWindowManagerAPI *gfx_wapi;
GfxRenderingAPI *gfx_rapi;

GfxDimensions gfx_current_window_dimensions;
GfxDimensions gfx_current_dimensions;
// Starts zeroed, so the first frame, whose height is at least 1, always differs and runs the
// resize pass.
GfxDimensions gfx_prev_dimensions;
int32_t gfx_current_window_position_x, gfx_current_window_position_y;
uint32_t gfx_real_window_width;
XYWidthHeight gfx_current_game_window_viewport;
int32_t g_GfxPresentX, g_GfxPresentW;

XYWidthHeight gfx_current_native_viewport = {0, 0, 320, 240};
float gfx_current_native_aspect = 4.0f / 3.0f;
uint32_t gfx_qv_aspect_pin;
uint32_t gfx_low_res;
bool gfx_qv_pillarbox;
float gfx_qv_pillarbox_aspect = 4.0f / 3.0f;

uint32_t gfx_msaa_user = 1, gfx_msaa_level = 1;
uint32_t gfx_p64_aa_user, gfx_p64_aa;
int gfx_line_mode_req;
uint32_t gfx_line_mode;
bool gfx_framebuffers_enabled = true;

int game_framebuffer, game_framebuffer_msaa_resolved;
bool game_renders_to_framebuffer;
bool fbActive;
uintptr_t gfxFramebuffer;
bool dropped_frame;

int gfx_vi_blend = 1;
int gfx_composite = 1;
int gfx_tri_hoist = 1;
int gfx_kvex_gpu_lit = 1;
int gfx_kvex_part_skiptex = 1;
int gfx_kvex_xlu_planar_units = 1;
int gfx_kvex_xlu_retained = 1;
int gfx_kvex_xlu_batch = 1;
int gfx_kvex_xlu_visits_max = 8000;
uint32_t gfx_anisotropy = 1;
int gfx_filter_2d;
int gfx_mipmaps;

int g_PortRoomCacheMode;

int gfx_texture_filter_requested = FILTER_LINEAR;
int gfx_texture_cache_clears;

// The framebuffer registry, in id order (ids are small: the device hands
// them out from 1 upwards).
typedef struct FBSlot {
    bool used;
    int id;
    FBInfo info;
} FBSlot;
static FBSlot sFramebuffers[GFX_FRAMEBUFFERS_MAX];

// --- Binding ---------------------------------------------------------------------------

void gfx_init(const GfxInitSettings *settings) {
    // The window manager is initialised before the device because OpenGL calls need a current
    // context, and both tables are bound before either is called.
    gfx_wapi = settings->wapi;
    gfx_rapi = settings->rapi;
    gfx_wapi->init(&settings->window_settings);
    gfx_rapi->init();

    uint32_t w = settings->window_settings.width, h = settings->window_settings.height;
    gfx_rapi->update_framebuffer_parameters(0, w, h, 1, false, true, true, true);
    gfx_current_dimensions.internal_mul = 1.0f;
    gfx_current_dimensions.width = w;
    gfx_current_dimensions.height = h;
    gfx_current_game_window_viewport.width = w;
    gfx_current_game_window_viewport.height = h;

    // Only the ids are made here. Storage for these two is sized in gfx_start_frame, once the
    // frame's picture size and sample count are known.
    game_framebuffer = gfx_rapi->create_framebuffer();
    game_framebuffer_msaa_resolved = gfx_rapi->create_framebuffer();

    // Tested after the device's init, which is where gfx_framebuffers_enabled can have been
    // cleared. Both values drop to 1, since gfx_start_frame copies the user value over the level
    // every frame and would otherwise bring multisampling back.
    if (gfx_msaa_level > 1 && !gfx_framebuffers_enabled) {
        portConLogf("gfx: MSAA set to %d, but framebuffers are not available; disabling\n", (int)gfx_msaa_level);
        gfx_msaa_user = gfx_msaa_level = 1;
    }
    gfx_rsp_init_defaults();
    for (uintptr_t &s : segmentPointers) s = 0;
}

GfxRenderingAPI *gfx_get_current_rendering_api(void) { return gfx_rapi; }

void gfx_get_dimensions(uint32_t *width, uint32_t *height, int32_t *posX, int32_t *posY) {
    gfx_wapi->get_dimensions(width, height, posX, posY);
}

// --- One frame -------------------------------------------------------------------------------

// The larger of floor(4L/3) and round(L * aspect) with its lowest bit
// cleared: a low-resolution picture never narrower than the console's.
static uint32_t lowResWidth(uint32_t lines, float aspect) {
    // Worked example: 240 lines at 16:9 give a = 320 and b = 427 made even, 426, so 426 wins; at
    // 5:4, b is 300 and the result stays 320. Only b is made even: 100 lines at 4:3 give a = 133
    // against b = 132, and the odd 133 is returned.
    uint32_t a = lines * 4u / 3u;
    uint32_t b = (uint32_t)lround((double)lines * (double)aspect) & ~1u;
    return a > b ? a : b;
}

// Upscaled entries are recomputed from their original size, not from the applied one, so repeated
// window changes do not compound the scale. The others simply take the size of the game picture.
static void resizeAutoFramebuffers(void) {
    for (FBSlot &s : sFramebuffers) {
        if (!s.used || !s.info.autoresize) continue;
        uint32_t w, h;
        if (s.info.upscale) {
            w = s.info.orig_width;
            h = s.info.orig_height;
            gfx_adjust_width_height_for_scale(w, h);
        } else {
            w = gfx_current_dimensions.width;
            h = gfx_current_dimensions.height;
        }
        // The device is called only when the size really changes; the applied size is then
        // recorded so the next pass can make the same comparison.
        if (w != s.info.applied_width || h != s.info.applied_height) {
            gfx_rapi->update_framebuffer_parameters(s.id, w, h, 1, true, true, true, true);
            s.info.applied_width = w;
            s.info.applied_height = h;
        }
    }
}

void gfx_start_frame(void) {
    // Line mode needs an off-screen multisampled picture, hence the framebuffer test. It raises
    // the level to at least 4 samples: a user value of 2 becomes 4, while 8 stays 8. The user
    // values are left untouched, so the else branch restores them on the first frame after the
    // mode is switched off.
    if (__atomic_load_n(&gfx_line_mode_req, __ATOMIC_ACQUIRE) && gfx_framebuffers_enabled) {
        gfx_line_mode = 1;
        gfx_msaa_level = gfx_msaa_user > 4 ? gfx_msaa_user : 4;
        gfx_p64_aa = 1;
    } else {
        gfx_line_mode = 0;
        gfx_msaa_level = gfx_msaa_user;
        gfx_p64_aa = gfx_p64_aa_user;
    }
    // With a render thread, events are dispatched on the main thread through gfx_poll_events, so
    // this function must not pump them as well.
    if (!gfx_get_async_mode()) gfx_wapi->handle_events();

    uint32_t w = 0, h = 0;
    gfx_wapi->get_dimensions(&w, &h, &gfx_current_window_position_x, &gfx_current_window_position_y);
    if (h == 0) h = 1; // a minimised window: never divide by 0
    gfx_current_window_dimensions.width = w;
    gfx_current_window_dimensions.height = h;
    __atomic_store_n(&gfx_real_window_width, w, __ATOMIC_RELAXED);
    g_GfxPresentX = g_GfxPresentW = 0;
    gfx_current_game_window_viewport.x = 0;
    gfx_current_game_window_viewport.y = 0;
    gfx_current_window_dimensions.aspect_ratio = (float)w / (float)h;

    // Narrows the picture to the requested aspect and centres it. A 1920x1080 window at 4:3 gives
    // pw = 1440 and an offset of 240. The window must be at least 2 pixels wider than pw, leaving
    // a bar of one pixel or more on both sides; otherwise the full width is kept and the present
    // offset and width stay 0.
    if (gfx_qv_pillarbox) {
        uint32_t pw = (uint32_t)lround((double)h * (double)gfx_qv_pillarbox_aspect) & ~1u;
        if (pw >= 4 && w >= pw + 2) {
            int32_t ofs = (int32_t)((w - pw) / 2);
            gfx_current_window_dimensions.width = pw;
            g_GfxPresentX = ofs;
            gfx_current_game_window_viewport.x = (int16_t)ofs;
            g_GfxPresentW = (int32_t)pw;
            gfx_current_window_dimensions.aspect_ratio = (float)pw / (float)h;
        }
    }

    gfx_current_dimensions = gfx_current_window_dimensions;
    gfx_current_game_window_viewport.width = gfx_current_window_dimensions.width;
    gfx_current_game_window_viewport.height = gfx_current_window_dimensions.height;

    // Low resolution only ever shrinks the picture: a line count equal to or above the window
    // height is ignored. The aspect is recomputed from the rounded width so that it matches the
    // pixels actually drawn.
    uint32_t lines = gfx_low_res;
    if (lines != 0 && gfx_framebuffers_enabled && lines < gfx_current_window_dimensions.height) {
        uint32_t lw = lowResWidth(lines, gfx_current_window_dimensions.aspect_ratio);
        gfx_current_dimensions.width = lw;
        gfx_current_dimensions.height = lines;
        gfx_current_dimensions.aspect_ratio = (float)lw / (float)lines;
    }

    // Must follow the final choice of picture size, which the pass reads, and precede the copy
    // into gfx_prev_dimensions, which would hide the change.
    if (gfx_current_dimensions.height != gfx_prev_dimensions.height) resizeAutoFramebuffers();
    gfx_prev_dimensions = gfx_current_dimensions;

    bool sizesDiffer = gfx_current_dimensions.width != gfx_current_game_window_viewport.width ||
                       gfx_current_dimensions.height != gfx_current_game_window_viewport.height;
    if (sizesDiffer) {
        if (gfx_framebuffers_enabled) {
            game_renders_to_framebuffer = true;
            gfx_rapi->update_framebuffer_parameters(game_framebuffer, gfx_current_dimensions.width,
                                                    gfx_current_dimensions.height, gfx_msaa_level, false, true,
                                                    true, true);
            // The resolved copy has the picture's size, not the window's, because OpenGL cannot
            // scale while resolving a multisampled blit.
            if (gfx_msaa_level > 1)
                gfx_rapi->update_framebuffer_parameters(game_framebuffer_msaa_resolved,
                                                        gfx_current_dimensions.width,
                                                        gfx_current_dimensions.height, 1, false, false, false,
                                                        false);
        } else {
            game_renders_to_framebuffer = false;
        }
    } else if (gfx_framebuffers_enabled && gfx_msaa_level > 1) {
        // Picture and window sizes agree here, so gfx_present_game_fb can resolve straight into
        // the window and the intermediate buffer needs no sizing.
        game_renders_to_framebuffer = true;
        gfx_rapi->update_framebuffer_parameters(game_framebuffer, gfx_current_window_dimensions.width,
                                                gfx_current_window_dimensions.height, gfx_msaa_level, false,
                                                true, true, true);
    } else {
        game_renders_to_framebuffer = false;
    }

    fbActive = false;
    // Called last, when the picture size, viewport and pillarbox of this frame are all settled.
    gfx_update_aspect_mode();
}

// A dropped frame is neither finished nor swapped, so the window keeps what it showed before.
void gfx_end_frame(void) {
    if (dropped_frame) return;
    gfx_rapi->finish_render();
    gfx_wapi->swap_buffers_end();
}

// Picks one of four routes to the window by sample count, anti-aliasing style and size. The window
// is bound and cleared first, because the picture may not cover all of it. gfxFramebuffer is
// updated only on the routes that go through a single-sample buffer with a texture to offer.
void gfx_present_game_fb(void) {
    gfx_rapi->start_draw_to_framebuffer(0, 1.0f);
    gfx_rapi->clear_framebuffer(true, true);
    if (gfx_msaa_level <= 1) {
        gfxFramebuffer = (uintptr_t)gfx_rapi->get_framebuffer_texture_id(game_framebuffer);
        gfx_rapi->resolve_msaa_color_buffer(0, game_framebuffer);
        return;
    }
    // resolve_p64_aa is an optional entry of the device table; when it is null, the ordinary
    // resolve below takes over.
    if (gfx_p64_aa && gfx_rapi->resolve_p64_aa) {
        gfx_rapi->resolve_p64_aa(0, game_framebuffer);
        return;
    }
    if (gfx_current_dimensions.width == gfx_current_game_window_viewport.width &&
        gfx_current_dimensions.height == gfx_current_game_window_viewport.height) {
        gfx_rapi->resolve_msaa_color_buffer(0, game_framebuffer);
        return;
    }
    // Two steps: resolve the samples at picture size, then stretch the single-sample result to the
    // window. Merging them would ask a multisampled blit to scale.
    gfx_rapi->resolve_msaa_color_buffer(game_framebuffer_msaa_resolved, game_framebuffer);
    gfxFramebuffer = (uintptr_t)gfx_rapi->get_framebuffer_texture_id(game_framebuffer_msaa_resolved);
    gfx_rapi->resolve_msaa_color_buffer(0, game_framebuffer_msaa_resolved);
}

// --- Framebuffers ------------------------------------------------------------------------------

static FBSlot *fbSlotFor(int id, bool create) {
    // Remembers the first gap while looking for the id. The whole table is searched before a gap
    // is used, so an id never gets two entries, and a known id is still found when the table is
    // full.
    FBSlot *freeSlot = nullptr;
    for (FBSlot &s : sFramebuffers) {
        if (s.used && s.id == id) return &s;
        if (!s.used && !freeSlot) freeSlot = &s;
    }
    if (!create) return nullptr;
    if (!freeSlot) {
        portConLogf("gfx: framebuffer registry full (%d entries) - id %d not recorded\n", GFX_FRAMEBUFFERS_MAX, id);
        return nullptr;
    }
    // Keep the table in id order, as the resize pass walks it.
    FBSlot *at = freeSlot;
    // Finds the first entry with a larger id. With ids 1, 3, 5 stored and 4 arriving, that is the
    // third slot: 5 moves up one and 4 takes its place.
    for (FBSlot &s : sFramebuffers)
        if (s.used && s.id > id && &s < at) at = &s;
    if (at != freeSlot) {
        // Runs from the gap downwards so that each entry is copied before it is overwritten.
        for (FBSlot *p = freeSlot; p > at; p--) p[0] = p[-1];
    }
    *at = FBSlot{true, id, FBInfo{}};
    return at;
}

// The pointer leads into the registry itself. Recording a new, lower id shifts later entries, so
// look it up again rather than keep it across framebuffer creation.
const FBInfo *gfx_framebuffer_info(int id) {
    FBSlot *s = fbSlotFor(id, false);
    return s ? &s->info : nullptr;
}

// The id is returned even when the registry is full. Such a framebuffer is sized and usable, but
// it has no entry and the automatic resize passes over it.
int gfx_create_framebuffer(uint32_t width, uint32_t height, int upscale, int autoresize) {
    int id = gfx_rapi->create_framebuffer();
    gfx_resize_framebuffer(id, width, height, upscale, autoresize);
    return id;
}

void gfx_resize_framebuffer(int id, uint32_t width, uint32_t height, int upscale, int autoresize) {
    FBInfo info = {};
    // If either dimension is 0 the framebuffer follows the game picture: it takes the current size
    // and autoresize is forced on, whatever the two flags say. Otherwise the unscaled size is kept
    // beside the applied one for later rescaling.
    if (width != 0 && height != 0) {
        info.orig_width = info.applied_width = width;
        info.orig_height = info.applied_height = height;
        if (upscale) gfx_adjust_width_height_for_scale(info.applied_width, info.applied_height);
        info.upscale = upscale != 0;
        info.autoresize = autoresize != 0;
    } else {
        info.orig_width = info.applied_width = gfx_current_dimensions.width;
        info.orig_height = info.applied_height = gfx_current_dimensions.height;
        info.upscale = false;
        info.autoresize = true;
    }
    gfx_rapi->update_framebuffer_parameters(id, info.applied_width, info.applied_height, 1, true, true, true, true);
    if (FBSlot *s = fbSlotFor(id, true)) s->info = info;
}

// Picture pixels per console line, for example 1080 / 240 = 4.5. A native height of 0 yields 1
// instead of a division by zero.
static float pictureToNative(void) {
    uint32_t nh = gfx_current_native_viewport.height;
    return nh ? (float)gfx_current_dimensions.height / (float)nh : 1.0f;
}

void gfx_set_framebuffer(int id, float noise_scale) {
    gfx_rapi->start_draw_to_framebuffer(id, noise_scale);
    gfx_rapi->clear_framebuffer(true, true);
}

// Returns to the window without clearing it, unlike gfx_set_framebuffer, so what is already drawn
// there survives.
void gfx_reset_framebuffer(void) { gfx_rapi->start_draw_to_framebuffer(0, pictureToNative()); }

void gfx_copy_framebuffer(int destination, int source, int left, int top, int use_back) {
    // Converts console coordinates to picture pixels and flips y, as OpenGL counts rows from the
    // bottom. With a 1440x1080 picture and a 320x240 console screen, (160, 60) becomes left 720
    // and top 1079 - 270 = 809. Coordinates of 0 or below, and other sources, pass through
    // unchanged.
    if (source == 0 && left > 0 && top > 0) {
        uint32_t pw = gfx_current_dimensions.width, ph = gfx_current_dimensions.height;
        uint32_t nw = gfx_current_native_viewport.width, nh = gfx_current_native_viewport.height;
        if (nw != 0 && nh != 0) {
            left = (int)((uint32_t)left * pw / nw);
            top = (int)((ph - 1u) - (uint32_t)top * ph / nh);
        }
    }
    int src = source;
    // With multisampling the frame is being drawn in game_framebuffer, so a back-buffer read is
    // redirected there. The flag passed below still tests the caller's source, and so stays true
    // after the redirect.
    if (source == 0) src = (use_back && gfx_msaa_level > 1) ? game_framebuffer : 0;
    gfx_rapi->copy_framebuffer(destination, src, left, top, source == 0, use_back != 0);
}

void gfx_qv_gpu_reset_c(void) {
    qv_state_serial++;
    gfx_rendering_state_invalidate();
}

void gfx_destroy(void) { gfx_texture_cache_clear(); }

// --- Settings setters ---------------------------------------------------------------------------

void gfx_set_target_fps(int fps) {
    // Both the table and the entry are checked, so a call before gfx_init, or on a window manager
    // without this feature, does nothing.
    if (gfx_wapi && gfx_wapi->set_target_fps) gfx_wapi->set_target_fps(fps);
}

void gfx_set_vsync(int on) {
    int v = on ? 1 : 0;
    if (gfx_get_async_mode()) {
        // The slot holds one value, so a newer request replaces one not yet taken. Normalising to
        // 0 or 1 keeps it distinct from the -1 that marks an empty slot.
        __atomic_exchange_n(&gfx_async_pending_swapint, v, __ATOMIC_ACQ_REL);
        return;
    }
    if (gfx_wapi && gfx_wapi->set_swap_interval) gfx_wapi->set_swap_interval(v);
}

void gfx_set_aa(uint32_t msaa, int consoleBlend) {
    uint32_t blend = consoleBlend ? 1u : 0u;
    if (gfx_get_async_mode()) {
        // Packs both settings into one integer so that the render thread cannot see half of a
        // change: 4 samples with the blend on is 4 * 2 + 1 = 9.
        __atomic_exchange_n(&gfx_async_pending_aa, (int)(msaa * 2u + blend), __ATOMIC_ACQ_REL);
        return;
    }
    gfx_msaa_user = gfx_msaa_level = msaa;
    gfx_p64_aa_user = gfx_p64_aa = blend;
}

// Needs no pending slot: the flag is atomic and gfx_start_frame reads it on whichever thread
// draws, so a change takes effect at the next frame start.
void gfx_set_line_mode(int on) { __atomic_store_n(&gfx_line_mode_req, on ? 1 : 0, __ATOMIC_RELEASE); }

void gfx_set_texture_filter(FilteringMode mode) {
    // Recorded in both modes and even before a device is bound, in which case nothing else
    // happens.
    gfx_texture_filter_requested = mode;
    if (gfx_get_async_mode()) {
        __atomic_exchange_n(&gfx_async_pending_filter, (int)mode, __ATOMIC_ACQ_REL);
        return;
    }
    if (gfx_rapi) gfx_set_texture_filter_now(mode);
}

void gfx_texture_cache_clear_c(void) {
    // Counts requests, not clears carried out: queued calls and calls made without a device are
    // included.
    gfx_texture_cache_clears++;
    if (gfx_get_async_mode()) {
        gfx_async_queue_texture_clear();
        return;
    }
    if (!gfx_rapi) return;
    qv_state_serial++;
    gfx_texture_cache_clear();
}


