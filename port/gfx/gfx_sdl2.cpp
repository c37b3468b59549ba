// The SDL2 window manager: the window and its OpenGL context, placement and
// full-screen modes, event pumping, and the end of every frame (screenshot,
// overlay, frame limiter, swap, timing statistics). The frame limiter itself
// is gfx_sdl2_limiter.cpp: it needs no SDL.
#include "gfx/gfx_sdl2.h"

#include "gfx/gfx_opengl_loader.h"
#include "gfx/gfx_pc.h"

#include "game/core/frametiming.h"
#include "game/level/lvl.h"
#include "pcsched.h"
#include "port_crash.h"
#include "port_env.h"
#include "port_input.h"
#include "port_mem.h"
#include "port_overlay.h"
#include "port_video.h"

#include <SDL.h>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Hybrid-GPU laptop drivers look these up in the program to run it on the
// high-performance GPU.
extern "C" {
// Default visibility keeps both names exported even when the build hides its symbols, and the C
// linkage around them keeps the names unmangled.
__attribute__((visibility("default"))) int NvOptimusEnablement = 1;
__attribute__((visibility("default"))) int AmdPowerXpressRequestHighPerformance = 1;
}

enum { WM_LOG_WARNING = 2, WM_LOG_NOTE = 3 };

#define WM_ICON_SIZE 64
#define WM_TITLE_POST_MAX 200
#define WM_RENDERER_NAME_MAX 128

static SDL_Window *wnd;
static SDL_GLContext ctx;
// The asked size until the window reports a size change, from then on the drawable size in pixels.
// gfx_sdl_get_dimensions falls back to it while there is no window.
static int window_width = 640, window_height = 480;
static bool fullscreen_state;
// Chooses the kind of full screen. SDL_WINDOW_FULLSCREEN means exclusive; the DESKTOP value is
// only a marker for borderless and is not handed to SDL, because set_borderless_fullscreen builds
// that mode by hand.
static uint32_t fullscreen_flag = SDL_WINDOW_FULLSCREEN_DESKTOP;
static bool borderless_state;
// The rectangle to return to when borderless ends. It is filled just before the window is
// stretched over the display, so it means nothing before the first such switch.
static int windowed_x, windowed_y, windowed_w, windowed_h;
static bool maximized_state;
// The last geometry seen while the window was really windowed, handed out by
// gfx_sdl_get_saved_geometry. Unlike windowed_x and its fellows it is not used to restore the
// window here.
static int saved_x, saved_y, saved_w, saved_h;
static bool saved_valid;
static int saved_display = -1;
// Set on the thread that owns the context and read by the pump on the main
// thread: atomic.
static bool vsync_enabled = true;
// Counts per second of the performance counter. It starts at 1 so that a conversion made before
// init has read the real value does not divide by zero.
static uint64_t qpc_freq = 1;
static void (*on_fullscreen_changed_callback)(bool is_now_fullscreen);

// Title text travelling from the thread that swaps to the one that pumps events. Text and dirty
// flag change together under title_post_lock; gfx_sdl_handle_events applies them.
static char title_post[WM_TITLE_POST_MAX];
static bool title_post_dirty;
static SDL_SpinLock title_post_lock;
// Counted by the event pump, read and reset by the statistics on the swapping thread, hence
// atomic.
static SDL_atomic_t stat_events, stat_mouse_events;
// Running totals that are not reset: wmTitleStats takes differences against its last snapshot.
static uint64_t stat_swap_us, stat_limit_us;

// Non-zero asks for one screenshot at the next frame end. gfx_sdl_maybe_screenshot clears it,
// whether or not the picture could be taken.
int qv_shot_force;

static uint8_t port_icon_rgba[WM_ICON_SIZE * WM_ICON_SIZE * 4];

// --- Pure steps ------------------------------------------------------------------------

void gfx_sdl_fit_pick(const int *modes_wh, int n, int aw, int ah, int *fw, int *fh) {
    // Picks the mode of largest area that fits into aw x ah. For 1904x1001 and the modes
    // 1920x1080, 1600x900 and 1280x1024, the first is too wide and the last too high, so 1600x900
    // wins.
    int bw = 0, bh = 0;
    int64_t best = 0;
    for (int i = 0; i < n; i++) {
        int w = modes_wh[2 * i], h = modes_wh[2 * i + 1];
        if (w <= 0 || h <= 0 || w > aw || h > ah) continue;
        // The product is taken in 64 bits so that large sides cannot overflow. The strict
        // comparison keeps the first of several modes with the same area, such as one size listed
        // at several refresh rates.
        if ((int64_t)w * h > best) {
            best = (int64_t)w * h;
            bw = w;
            bh = h;
        }
    }
    // Nothing fitted, or the list was empty: take the whole area, but at least 320x240. The result
    // can then be larger than the area, which the caller has to allow for when placing the window.
    if (best == 0) {
        bw = aw > 320 ? aw : 320;
        bh = ah > 240 ? ah : 240;
    }
    *fw = bw;
    *fh = bh;
}

int gfx_sdl_borderless_extra_line(void) {
    // By default the borderless window is one row taller than the display, so its size does not
    // match the display exactly. QV_BORDERLESS_EXACT=1 gives 0 extra rows; unset, empty or
    // starting with 0 gives 1.
    const char *v = portEnvGet("QV_BORDERLESS_EXACT");
    return (v && v[0] && v[0] != '0') ? 0 : 1;
}

bool gfx_sdl_rect_holds(int rx, int ry, int rw, int rh, int px, int py) {
    // The right and bottom edges are outside, so displays side by side do not both claim a point:
    // with one ending at x = 1920, pixel 1919 is its own and 1920 belongs to the neighbour.
    return px >= rx && py >= ry && px < rx + rw && py < ry + rh;
}

static void bmpPut16(uint8_t *p, uint16_t v) {
    // BMP fields are little-endian. Writing byte by byte gives the same file on any host and needs
    // no alignment of p.
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

static void bmpPut32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}

int gfx_sdl_write_bmp(const char *path, const uint8_t *rgb, int w, int h) {
    // Expects tightly packed RGB with the bottom row first, as glReadPixels delivers it. A BMP
    // with positive height is stored bottom-up too, so rows are written in order without flipping.
    // Returns 0 on success and -1 on failure.
    if (w < 1 || h < 1) return -1;
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes of pixels, and (15
    // + 3) & ~3 = 16.
    uint32_t stride = ((uint32_t)w * 3 + 3) & ~3u;
    uint32_t imageSize = stride * (uint32_t)h;
    // A 14-byte file header followed by a 40-byte info header, 54 bytes in all, which is also the
    // offset of the pixels. Fields not set below stay 0, which for the compression field means
    // uncompressed.
    uint8_t hdr[54] = {};
    hdr[0] = 'B';
    hdr[1] = 'M';
    bmpPut32(hdr + 2, 54 + imageSize);
    bmpPut32(hdr + 10, 54);
    bmpPut32(hdr + 14, 40);
    bmpPut32(hdr + 18, (uint32_t)w);
    bmpPut32(hdr + 22, (uint32_t)h);
    bmpPut16(hdr + 26, 1);
    bmpPut16(hdr + 28, 24);
    bmpPut32(hdr + 34, imageSize);
    // Zeroed once, so the padding bytes at the end of each row are written as 0; the pixel loop
    // does not touch them.
    uint8_t *row = (uint8_t *)calloc(1, stride);
    if (!row) return -1;
    FILE *f = fopen(path, "wb");
    if (!f) {
        free(row);
        return -1;
    }
    bool ok = fwrite(hdr, 1, sizeof hdr, f) == sizeof hdr;
    for (int y = 0; y < h && ok; y++) {
        const uint8_t *src = rgb + (size_t)y * w * 3;
        for (int x = 0; x < w; x++) {
            // BMP stores blue first, so red and blue change places.
            row[x * 3 + 0] = src[x * 3 + 2];
            row[x * 3 + 1] = src[x * 3 + 1];
            row[x * 3 + 2] = src[x * 3 + 0];
        }
        ok = fwrite(row, 1, stride, f) == stride;
    }
    free(row);
    // Buffered data may reach the disk only at fclose, so its failure counts as a failed write as
    // well.
    if (fclose(f) != 0) ok = false;
    return ok ? 0 : -1;
}

GfxSdlPlacement gfx_sdl_choose_position(const GfxWindowInitSettings *set, const GfxSdlBounds *bounds, int n,
                                        int mode0_w, int mode0_h) {
    // Later rules override earlier ones: the fixed 100,100, then the middle of the preferred
    // display, or instead the remembered position if a display still holds it, and finally
    // centering on display 0. The two display indexes are returned even if they did not decide the
    // position, with -1 for none.
    GfxSdlPlacement p = {100, 100, -1, -1};
    int w = (int)set->width, h = (int)set->height;
    if (set->display >= 0 && set->display < n) p.preferred = set->display;
    if (set->has_position) {
        for (int d = 0; d < n; d++) {
            const GfxSdlBounds &b = bounds[d];
            // Tests a point 8 pixels inside the corner, so a window slightly over the edge still
            // counts: a remembered x of -8 tests 0, which a display starting at 0 holds. If no
            // display holds the point, for instance because the monitor is gone, the remembered
            // position is dropped.
            if (b.valid && gfx_sdl_rect_holds(b.x, b.y, b.w, b.h, set->x + 8, set->y + 8)) {
                p.held_by = d;
                break;
            }
        }
    }
    if (p.held_by >= 0) {
        p.x = set->x;
        p.y = set->y;
    } else if (p.preferred >= 0 && bounds[p.preferred].valid) {
        const GfxSdlBounds &b = bounds[p.preferred];
        // For a 1280x720 window on a 1920x1080 display whose origin is 1920,0 this gives x = 1920
        // + 960 - 640 = 2240 and y = 540 - 360 = 180.
        p.x = b.x + b.w / 2 - w / 2;
        p.y = b.y + b.h / 2 - h / 2;
    }
    // A negative mode size means that the mode of display 0 could not be read, and centering is
    // skipped.
    if (set->centered && mode0_w >= 0 && mode0_h >= 0) {
        p.x = mode0_w / 2 - w / 2;
        p.y = mode0_h / 2 - h / 2;
    }
    return p;
}

bool gfx_sdl_bring_within(int *w, int *h, const GfxSdlBounds *display) {
    // Each side is limited to GFX_SDL_MAX_WINDOW_SIDE and, if the display is known, to twice that
    // display's side. On 1920x1080 a request of 5000x900 becomes 3840x900, provided the fixed
    // limit is not lower. A null or invalid display leaves only the fixed limit.
    int maxW = GFX_SDL_MAX_WINDOW_SIDE, maxH = GFX_SDL_MAX_WINDOW_SIDE;
    if (display && display->valid && display->w > 0 && display->h > 0) {
        if (2 * display->w < maxW) maxW = 2 * display->w;
        if (2 * display->h < maxH) maxH = 2 * display->h;
    }
    int nw = *w < 1 ? 1 : *w > maxW ? maxW : *w;
    int nh = *h < 1 ? 1 : *h > maxH ? maxH : *h;
    bool changed = nw != *w || nh != *h;
    *w = nw;
    *h = nh;
    // True tells the caller that the size was altered and that any placement computed from the old
    // size is out of date.
    return changed;
}

// --- Counters --------------------------------------------------------------------------

static uint64_t wmCounter(void) {
    return SDL_GetPerformanceCounter();
}

static uint64_t wmCountsToUs(uint64_t counts) {
    // Meant for differences, not raw counter values: the product must stay below 2^64, which at 1
    // GHz is reached after about five hours of counts. At 10 MHz, 166667 counts give 16666 us.
    return counts * 1000000 / qpc_freq;
}

// --- Window geometry -------------------------------------------------------------------

static bool wmWindowIsWindowed(void) {
    // Borderless is not known to SDL as full screen, so the own state is checked as well as the
    // window flags. The SDL_WINDOW_FULLSCREEN bit is also part of the DESKTOP value, so one test
    // covers both.
    if (!wnd || fullscreen_state || borderless_state) return false;
    uint32_t f = SDL_GetWindowFlags(wnd);
    return !(f & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED));
}

// Bounds of a display, falling back to display 0's.
static bool wmDisplayBounds(int display, SDL_Rect *r) {
    if (display >= 0 && SDL_GetDisplayBounds(display, r) == 0) return true;
    return SDL_GetDisplayBounds(0, r) == 0;
}

static void fit_window_to_display(void) {
    // Does nothing in full screen, borderless, minimized or maximized state, where the size is not
    // the user's windowed size. Callers that leave a mode must therefore update the state
    // variables first.
    if (!wmWindowIsWindowed()) return;
    int d = SDL_GetWindowDisplayIndex(wnd);
    if (d < 0) return;
    SDL_Rect full, usable;
    if (SDL_GetDisplayBounds(d, &full) != 0) return;
    if (SDL_GetDisplayUsableBounds(d, &usable) != 0) usable = full;
    int top = 0, left = 0, bottom = 0, right = 0;
    // SDL positions and sizes describe the client area, without title bar and borders. The borders
    // are needed to tell whether the whole frame fits; if they are unknown they count as 0.
    if (SDL_GetWindowBordersSize(wnd, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    int x, y, w, h;
    SDL_GetWindowPosition(wnd, &x, &y);
    SDL_GetWindowSize(wnd, &w, &h);
    if (w <= full.w && h <= full.h) {
        // The size is fine, so only a title bar above the usable area is corrected, since the
        // window could not be dragged by it. With a 31 pixel title bar and usable.y = 0, a y of 10
        // becomes 31.
        if (y - top < usable.y) SDL_SetWindowPosition(wnd, x, usable.y + top);
        return;
    }
    // Room for the client area once the frame is taken off: a usable 1920x1040 with borders of 31
    // on top and 8 on the other sides leaves 1904x1001.
    int aw = usable.w - left - right, ah = usable.h - top - bottom;
    int n = SDL_GetNumDisplayModes(d);
    // If the allocation fails or the display lists no modes, got stays 0 and gfx_sdl_fit_pick
    // falls back to the area itself.
    int *modes = n > 0 ? (int *)calloc((size_t)n * 2, sizeof(int)) : nullptr;
    int got = 0;
    for (int i = 0; modes && i < n; i++) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(d, i, &m) != 0) continue;
        modes[2 * got] = m.w;
        modes[2 * got + 1] = m.h;
        got++;
    }
    int fw, fh;
    gfx_sdl_fit_pick(modes, got, aw, ah, &fw, &fh);
    free(modes);
    sysLogPrintf(WM_LOG_NOTE, "SDL: window %dx%d is bigger than display %d (%dx%d), now %dx%d", w, h, d,
                 full.w, full.h, fw, fh);
    SDL_SetWindowSize(wnd, fw, fh);
    // Centres the client area in the room inside the frame. In the example above with 1600x900
    // picked, x = 0 + 8 + 304 / 2 = 160 and y = 0 + 31 + 101 / 2 = 81.
    int nx = usable.x + left + (aw - fw) / 2;
    int ny = usable.y + top + (ah - fh) / 2;
    // The 320x240 minimum can be higher than the room, which makes the centred y too small; the
    // title bar takes precedence.
    if (ny - top < usable.y) ny = usable.y + top;
    if (nx != x || ny != y) SDL_SetWindowPosition(wnd, nx, ny);
}

static void remember_window_geometry(void) {
    if (!wnd) return;
    int d = SDL_GetWindowDisplayIndex(wnd);
    // The display is updated in every mode, the rectangle only while windowed. Leaving the program
    // from full screen thus still reports the last windowed rectangle together with the display
    // now in use.
    if (d >= 0) saved_display = d;
    if (!wmWindowIsWindowed()) return;
    SDL_GetWindowPosition(wnd, &saved_x, &saved_y);
    SDL_GetWindowSize(wnd, &saved_w, &saved_h);
    saved_valid = true;
}

static void set_borderless_fullscreen(bool on) {
    if (!wnd) return;
    if (on && !borderless_state) {
        SDL_Rect b;
        // Read before anything is changed: if the bounds are not available, the window stays as it
        // was and borderless_state stays false.
        if (!wmDisplayBounds(SDL_GetWindowDisplayIndex(wnd), &b)) return;
        // Has to come before the calls below, which overwrite the position and size being saved.
        SDL_GetWindowPosition(wnd, &windowed_x, &windowed_y);
        SDL_GetWindowSize(wnd, &windowed_w, &windowed_h);
        borderless_state = true;
        SDL_SetWindowBordered(wnd, SDL_FALSE);
        SDL_SetWindowResizable(wnd, SDL_FALSE);
        SDL_SetWindowPosition(wnd, b.x, b.y);
        SDL_SetWindowSize(wnd, b.w, b.h + gfx_sdl_borderless_extra_line());
    } else if (!on && borderless_state) {
        // Cleared first because fit_window_to_display at the end does nothing while
        // borderless_state is set.
        borderless_state = false;
        SDL_SetWindowBordered(wnd, SDL_TRUE);
        SDL_SetWindowResizable(wnd, SDL_TRUE);
        SDL_SetWindowSize(wnd, windowed_w, windowed_h);
        SDL_SetWindowPosition(wnd, windowed_x, windowed_y);
        // The display may have become smaller, or the window may have started borderless, so the
        // restored rectangle has not necessarily been fitted yet.
        fit_window_to_display();
    }
}

static void set_fullscreen(bool on) {
    // Set before the window is touched: when borderless is left only to enter exclusive mode,
    // fit_window_to_display sees the new state and leaves the window alone.
    fullscreen_state = on;
    if (wnd) {
        if (fullscreen_flag == SDL_WINDOW_FULLSCREEN) {
            bool wasBorderless = borderless_state;
            set_borderless_fullscreen(false);
            if (on && wasBorderless) {
                // Coming from borderless, the exclusive mode is set to the desktop mode. Without
                // this SDL would derive the mode from the window size, which has just gone back to
                // the windowed one.
                SDL_DisplayMode m;
                int d = SDL_GetWindowDisplayIndex(wnd);
                if (d >= 0 && SDL_GetDesktopDisplayMode(d, &m) == 0) SDL_SetWindowDisplayMode(wnd, &m);
            }
            SDL_SetWindowFullscreen(wnd, on ? SDL_WINDOW_FULLSCREEN : 0);
        } else {
            // Ends an exclusive mode first, so that the bounds read for borderless are those of
            // the desktop. It changes nothing if SDL is not in full screen.
            SDL_SetWindowFullscreen(wnd, 0);
            set_borderless_fullscreen(on);
        }
    }
    // Called with or without a window, and also when the requested state is the one already in
    // force.
    if (on_fullscreen_changed_callback) on_fullscreen_changed_callback(on);
}

// --- Icon ------------------------------------------------------------------------------

// A ring on a dark disc: readable at task-bar sizes.
static void wmMakeIcon(void) {
    for (int y = 0; y < WM_ICON_SIZE; y++) {
        for (int x = 0; x < WM_ICON_SIZE; x++) {
            // Doubled coordinates put the centre between pixels 31 and 32: x = 31 gives -1 and x =
            // 32 gives 1, so the icon is symmetric without fractions.
            int dx = 2 * x - (WM_ICON_SIZE - 1), dy = 2 * y - (WM_ICON_SIZE - 1);
            int r2 = dx * dx + dy * dy; // in half-pixel units squared
            uint8_t *p = &port_icon_rgba[(y * WM_ICON_SIZE + x) * 4];
            // Radii in half pixels: 62 is 31 pixels for the outer edge, 44 is 22 pixels for the
            // inner disc. The corner pixel has r2 = 2 * 63 * 63 = 7938, above 3844, and is
            // transparent.
            if (r2 > 62 * 62) {
                p[0] = p[1] = p[2] = p[3] = 0;
            } else if (r2 > 44 * 44) {
                p[0] = 0xD0, p[1] = 0x30, p[2] = 0x20, p[3] = 0xFF;
            } else {
                p[0] = 0x20, p[1] = 0x20, p[2] = 0x28, p[3] = 0xFF;
            }
        }
    }
}

// --- init ------------------------------------------------------------------------------

typedef struct WmGlVersion {
    // One OpenGL version to ask for; text only serves the log messages.
    int major, minor;
    int profile; // SDL_GL_CONTEXT_PROFILE_*
    const char *text;
} WmGlVersion;

// Tried from top to bottom until a context is created, so the order is the order of preference and
// moving an entry changes what machines with several choices get.
static const WmGlVersion kGlVersions[] = {
    {3, 0, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY, ""}, {4, 1, SDL_GL_CONTEXT_PROFILE_CORE, "core"},
    {3, 2, SDL_GL_CONTEXT_PROFILE_CORE, "core"},      {3, 0, SDL_GL_CONTEXT_PROFILE_ES, "es"},
    {2, 1, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY, ""},
};

static void gfx_sdl_init(const GfxWindowInitSettings *set) {
    window_width = (int)set->width;
    window_height = (int)set->height;
    // Hints must be set before the video subsystem starts, because SDL reads them during its
    // initialisation.
    if (!set->allow_hidpi) {
        SDL_SetHint("SDL_VIDEO_HIGHDPI_DISABLED", "1");
        SDL_SetHint("SDL_WINDOWS_DPI_AWARENESS", "permonitorv2");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) sysFatalError("Could not init SDL:\n%s", SDL_GetError());
    // The attributes apply to windows and contexts created afterwards, so they are set before the
    // creation loop.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (sysArgCheck("--debug-gl")) SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);

    int numDisplays = SDL_GetNumVideoDisplays();
    if (numDisplays < 0) numDisplays = 0;
    if (numDisplays > GFX_SDL_MAX_DISPLAYS) numDisplays = GFX_SDL_MAX_DISPLAYS;
    // Zeroed, so a display whose bounds cannot be read keeps valid = false and is passed over by
    // the placement.
    GfxSdlBounds bounds[GFX_SDL_MAX_DISPLAYS] = {};
    for (int d = 0; d < numDisplays; d++) {
        SDL_Rect b;
        if (SDL_GetDisplayBounds(d, &b) != 0) continue;
        bounds[d] = GfxSdlBounds{b.x, b.y, b.w, b.h, true};
    }
    SDL_DisplayMode m0;
    bool haveMode0 = SDL_GetCurrentDisplayMode(0, &m0) == 0;
    int mode0w = haveMode0 ? m0.w : -1, mode0h = haveMode0 ? m0.h : -1;
    GfxSdlPlacement place = gfx_sdl_choose_position(set, bounds, numDisplays, mode0w, mode0h);
    // A size no window can have (SDL refuses sides above 16384, the driver
    // runs out of memory long before) is brought within reach first; the
    // window is then placed and fitted with the size it gets.
    GfxWindowInitSettings within = *set;
    // The unsigned size is limited before the cast: a width of 4000000000 would turn negative as
    // an int and be raised to 1 instead of being cut to the maximum.
    int askW = set->width > INT_MAX ? INT_MAX : (int)set->width;
    int askH = set->height > INT_MAX ? INT_MAX : (int)set->height;
    // The display that sets the limit: the one holding the remembered position, else the preferred
    // one, else display 0. With no display at all, the empty bounds leave only the fixed limit.
    int d0 = place.held_by >= 0 ? place.held_by : place.preferred >= 0 ? place.preferred : 0;
    GfxSdlBounds none = {};
    const GfxSdlBounds *onto = d0 < numDisplays ? &bounds[d0] : &none;
    bool broughtWithin = gfx_sdl_bring_within(&askW, &askH, onto);
    if (broughtWithin) {
        sysLogPrintf(WM_LOG_NOTE, "SDL: window %ux%u is more than display %d can take (%dx%d), asking %dx%d",
                     set->width, set->height, d0, onto->w, onto->h, askW, askH);
        within.width = (uint32_t)askW;
        within.height = (uint32_t)askH;
        window_width = askW;
        window_height = askH;
        // Placed again because centering depends on the size. The indexes do not depend on it and
        // come out the same.
        place = gfx_sdl_choose_position(&within, bounds, numDisplays, mode0w, mode0h);
    }
    int preferred = place.preferred, heldBy = place.held_by;
    int px = place.x, py = place.y;

    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    // Recorded even when the window starts windowed, so that a later switch to full screen uses
    // the chosen kind.
    if (set->fullscreen_is_exclusive) fullscreen_flag = SDL_WINDOW_FULLSCREEN;
    if (set->fullscreen) {
        fullscreen_state = true;
        if (set->fullscreen_is_exclusive) {
            int d = preferred >= 0 ? preferred : 0;
            SDL_DisplayMode want = {}, got;
            want.w = window_width;
            want.h = window_height;
            // SDL returns null when no mode of the display is large enough; the desktop size is
            // then used.
            if (!SDL_GetClosestDisplayMode(d, &want, &got)) {
                SDL_DisplayMode desk;
                if (SDL_GetDesktopDisplayMode(d, &desk) == 0) {
                    sysLogPrintf(WM_LOG_NOTE, "SDL: no %dx%d mode on display %d, exclusive opens at %dx%d",
                                 window_width, window_height, d, desk.w, desk.h);
                    window_width = desk.w;
                    window_height = desk.h;
                }
            }
            flags |= SDL_WINDOW_FULLSCREEN;
        } else {
            // Here the preferred display comes before the one that holds the remembered position;
            // display 0 is the last resort.
            int d = preferred >= 0 ? preferred : (heldBy >= 0 ? heldBy : 0);
            SDL_Rect b;
            if (wmDisplayBounds(d, &b)) {
                // Where the window stands when borderless ends.
                windowed_x = px;
                windowed_y = py;
                windowed_w = window_width;
                windowed_h = window_height;
                px = b.x;
                py = b.y;
                window_width = b.w;
                window_height = b.h + gfx_sdl_borderless_extra_line();
                borderless_state = true;
                // Replaces the flags rather than adding to them: without the resizable flag and
                // without a border, the window starts in the state set_borderless_fullscreen would
                // produce.
                flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
            }
        }
    }
    if (set->maximized) {
        flags |= SDL_WINDOW_MAXIMIZED;
        maximized_state = true;
    }

    wmMakeIcon();
    const WmGlVersion *used = nullptr;
    // Window and context are created together for each version, because the window's pixel format
    // is chosen from the attributes at creation. If the context fails, its window is destroyed
    // before the next version is tried.
    for (const WmGlVersion &v : kGlVersions) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, v.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, v.minor);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, v.profile);
        wnd = SDL_CreateWindow(set->title ? set->title : "", px, py, window_width, window_height, flags);
        if (!wnd) {
            sysLogPrintf(WM_LOG_WARNING, "SDL: could not open SDL window for GL%d.%d%s:\n%s", v.major,
                         v.minor, v.text, SDL_GetError());
            continue;
        }
        // The surface uses port_icon_rgba without copying it, so the array has to outlive the
        // surface. SDL_SetWindowIcon makes its own copy, and the surface can be freed at once.
        SDL_Surface *icon = SDL_CreateRGBSurfaceWithFormatFrom(port_icon_rgba, WM_ICON_SIZE, WM_ICON_SIZE, 32,
                                                               WM_ICON_SIZE * 4, SDL_PIXELFORMAT_RGBA32);
        if (icon) {
            SDL_SetWindowIcon(wnd, icon);
            SDL_FreeSurface(icon);
        }
        ctx = SDL_GL_CreateContext(wnd);
        if (!ctx) {
            sysLogPrintf(WM_LOG_WARNING, "SDL: could not create GL%d.%d%s context: %s", v.major, v.minor,
                         v.text, SDL_GetError());
            SDL_DestroyWindow(wnd);
            wnd = nullptr;
            continue;
        }
        used = &v;
        break;
    }
    if (!used)
        sysFatalError("Could not open SDL window with an OpenGL context of any supported version:\n%s",
                      SDL_GetError());
    sysLogPrintf(WM_LOG_NOTE, "SDL: created GL%d.%d%s context", used->major, used->minor, used->text);

    if (!borderless_state) {
        // Fitted before it is remembered, so the corrected rectangle is the one reported later.
        fit_window_to_display();
        remember_window_geometry();
    } else {
        // The window already covers the display, so its windowed rectangle is taken from the
        // values stored before opening instead of being asked from SDL.
        saved_x = windowed_x;
        saved_y = windowed_y;
        saved_w = windowed_w;
        saved_h = windowed_h;
        // A size brought within reach was never the window's: nothing is
        // remembered until the window really is windowed.
        saved_valid = windowed_w > 0 && windowed_h > 0 && !broughtWithin;
        int d = SDL_GetWindowDisplayIndex(wnd);
        saved_display = d >= 0 ? d : preferred;
    }

    int wx, wy, ww, wh, dw, dh;
    SDL_GetWindowPosition(wnd, &wx, &wy);
    SDL_GetWindowSize(wnd, &ww, &wh);
    SDL_GL_GetDrawableSize(wnd, &dw, &dh);
    sysLogPrintf(WM_LOG_NOTE, "SDL: window %dx%d at (%d,%d) display %d%s%s", ww, wh, wx, wy,
                 SDL_GetWindowDisplayIndex(wnd), set->has_position ? " (remembered)" : "",
                 borderless_state ? " borderless" : "");
    const char *driver = SDL_GetCurrentVideoDriver();
    sysLogPrintf(WM_LOG_NOTE, "SDL: drawable %dx%d, video driver %s", dw, dh, driver ? driver : "?");
    for (int d = 0; d < SDL_GetNumVideoDisplays(); d++) {
        SDL_DisplayMode cur, desk;
        if (SDL_GetCurrentDisplayMode(d, &cur) != 0) continue;
        if (SDL_GetDesktopDisplayMode(d, &desk) != 0) desk = cur;
        float ddpi = 0.0f;
        if (SDL_GetDisplayDPI(d, &ddpi, nullptr, nullptr) != 0) ddpi = 0.0f;
        const char *name = SDL_GetDisplayName(d);
        sysLogPrintf(WM_LOG_NOTE, "SDL: display %d '%s' %dx%d @ %dHz (desktop %dx%d @ %dHz, %d dpi)", d,
                     name ? name : "?", cur.w, cur.h, cur.refresh_rate, desk.w, desk.h, desk.refresh_rate,
                     (int)ddpi);
    }

    // The swap interval belongs to the current context, so the context is made current before it
    // is set.
    SDL_GL_MakeCurrent(wnd, ctx);
    gfx_sdl.set_swap_interval(1);
    SDL_ShowWindow(wnd);
    // Read after the window is shown, so that the log gives the mode in force and not the one
    // asked for.
    if (fullscreen_state && fullscreen_flag == SDL_WINDOW_FULLSCREEN) {
        int d = SDL_GetWindowDisplayIndex(wnd);
        SDL_DisplayMode cur;
        if (d >= 0 && SDL_GetCurrentDisplayMode(d, &cur) == 0)
            sysLogPrintf(WM_LOG_NOTE, "SDL: exclusive mode %dx%d @ %dHz on display %d", cur.w, cur.h,
                         cur.refresh_rate, d);
    }
    qpc_freq = SDL_GetPerformanceFrequency();
    if (qpc_freq == 0) qpc_freq = 1;
}

// --- Table operations ------------------------------------------------------------------

static void gfx_sdl_close(void) {}

static int gfx_sdl_get_display_mode(int modenum, int *out_w, int *out_h) {
    // The mode index refers to the display the window is on now, so the same index can mean
    // another size after the window has moved. Returns 1 on success; on 0 the outputs are
    // untouched, and either output may be null.
    if (!wnd) return 0;
    int d = SDL_GetWindowDisplayIndex(wnd);
    SDL_DisplayMode m;
    if (d < 0 || SDL_GetDisplayMode(d, modenum, &m) != 0) return 0;
    if (out_w) *out_w = m.w;
    if (out_h) *out_h = m.h;
    return 1;
}

static int gfx_sdl_get_current_display_mode(int *out_w, int *out_h) {
    if (!wnd) return 0;
    int d = SDL_GetWindowDisplayIndex(wnd);
    SDL_DisplayMode m;
    if (d < 0 || SDL_GetCurrentDisplayMode(d, &m) != 0) return 0;
    if (out_w) *out_w = m.w;
    if (out_h) *out_h = m.h;
    return 1;
}

static int gfx_sdl_get_num_display_modes(void) {
    if (!wnd) return 0;
    int d = SDL_GetWindowDisplayIndex(wnd);
    int n = d >= 0 ? SDL_GetNumDisplayModes(d) : 0;
    // SDL reports failure as a negative number, which callers get as an empty list.
    return n > 0 ? n : 0;
}

static int32_t gfx_sdl_get_fullscreen_state(void) {
    return fullscreen_state;
}

static void gfx_sdl_set_fullscreen_changed_callback(void (*fn)(bool)) {
    on_fullscreen_changed_callback = fn;
}

static void gfx_sdl_set_fullscreen(bool enable) {
    set_fullscreen(enable);
}

static void gfx_sdl_set_fullscreen_exclusive(bool enable) {
    uint32_t want = enable ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Returns early if nothing changes, so the display is not switched for no reason.
    if (want == fullscreen_flag) return;
    fullscreen_flag = want;
    if (fullscreen_state) {
        // If full screen is already on, the new kind takes effect now through set_fullscreen;
        // otherwise the flag waits for the next switch.
        fullscreen_state = false;
        set_fullscreen(enable);
    }
}

static void gfx_sdl_set_fullscreen_flag(int32_t mode) {
    // Changes only the kind used by the next set_fullscreen, 0 for borderless and 1 for exclusive.
    // Other values leave it as it is, and the window is not touched.
    if (mode == 0) fullscreen_flag = SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (mode == 1) fullscreen_flag = SDL_WINDOW_FULLSCREEN;
}

static int32_t gfx_sdl_get_fullscreen_flag_mode(void) {
    return fullscreen_flag != SDL_WINDOW_FULLSCREEN_DESKTOP;
}

static int32_t gfx_sdl_get_maximized_state(void) {
    return maximized_state;
}

static void gfx_sdl_set_maximize_window(bool enable) {
    // Stored before the window check, so the wish can be read back even while there is no window.
    maximized_state = enable;
    if (!wnd) return;
    if (enable) {
        SDL_MaximizeWindow(wnd);
    } else {
        SDL_RestoreWindow(wnd);
    }
}

static void gfx_sdl_get_active_window_refresh_rate(uint32_t *refresh_rate) {
    if (!refresh_rate) return;
    *refresh_rate = 0;
    if (!wnd) return;
    int d = SDL_GetWindowDisplayIndex(wnd);
    SDL_DisplayMode m;
    // SDL gives 0 for an unknown rate, so 0 in the output means unknown as well as no window.
    if (d >= 0 && SDL_GetCurrentDisplayMode(d, &m) == 0 && m.refresh_rate > 0)
        *refresh_rate = (uint32_t)m.refresh_rate;
}

static void gfx_sdl_set_cursor_visibility(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

static void gfx_sdl_set_closest_resolution(int32_t width, int32_t height, bool should_center) {
    if (!wnd) return;
    int d = SDL_GetWindowDisplayIndex(wnd);
    SDL_DisplayMode want = {}, mode;
    want.w = width;
    want.h = height;
    // With no display index the search is skipped, and the desktop mode of display 0 is used.
    if (d < 0 || !SDL_GetClosestDisplayMode(d, &want, &mode)) {
        if (SDL_GetDesktopDisplayMode(d < 0 ? 0 : d, &mode) != 0) return;
    }
    // The display mode matters for exclusive full screen, the window size for windowed use; both
    // are set so that the choice holds in either state.
    SDL_SetWindowDisplayMode(wnd, &mode);
    SDL_SetWindowSize(wnd, mode.w, mode.h);
    if (should_center) {
        SDL_DisplayMode desk;
        SDL_Rect b;
        if (SDL_GetDesktopDisplayMode(d < 0 ? 0 : d, &desk) == 0 && wmDisplayBounds(d, &b))
            SDL_SetWindowPosition(wnd, b.x + desk.w / 2 - mode.w / 2, b.y + desk.h / 2 - mode.h / 2);
    }
}

static void gfx_sdl_set_dimensions(uint32_t width, uint32_t height, int32_t posX, int32_t posY) {
    if (!wnd) return;
    SDL_SetWindowSize(wnd, (int)width, (int)height);
    SDL_SetWindowPosition(wnd, posX, posY);
    // The caller's size and position are taken as given and corrected only afterwards, so the
    // result may differ from what was asked.
    fit_window_to_display();
}

static void gfx_sdl_get_dimensions(uint32_t *width, uint32_t *height, int32_t *posX, int32_t *posY) {
    int w = window_width, h = window_height, x = 0, y = 0;
    if (wnd) {
        // The size is in drawable pixels but the position in window units. On a high-DPI display
        // the size can therefore differ from the one passed to gfx_sdl_set_dimensions.
        SDL_GL_GetDrawableSize(wnd, &w, &h);
        SDL_GetWindowPosition(wnd, &x, &y);
    }
    // Negative values are cut to 0 before they become unsigned, where they would be huge.
    if (width) *width = (uint32_t)(w > 0 ? w : 0);
    if (height) *height = (uint32_t)(h > 0 ? h : 0);
    if (posX) *posX = x;
    if (posY) *posY = y;
}

static void gfx_sdl_get_centered_positions(int32_t width, int32_t height, int32_t *posX, int32_t *posY) {
    SDL_Rect b = {0, 0, 0, 0};
    int d = wnd ? SDL_GetWindowDisplayIndex(wnd) : 0;
    if (!wmDisplayBounds(d, &b)) b = SDL_Rect{0, 0, 0, 0};
    // Positions for the client area, frame not included. A window wider than the display gets a
    // start left of it: 1920 / 2 - 2560 / 2 = -320.
    if (posX) *posX = b.x + b.w / 2 - width / 2;
    if (posY) *posY = b.y + b.h / 2 - height / 2;
}

// Alt+Enter toggles full screen; keys for the game's text entry.
static void wmKeyDown(const SDL_KeyboardEvent &k) {
    SDL_Keycode sym = k.keysym.sym;
    if (sym == SDLK_RETURN && (k.keysym.mod & KMOD_ALT)) {
        // Repeats are ignored so that holding the keys does not flip the mode over and over. The
        // return below covers repeats too and keeps this Enter from reaching the text entry as key
        // 2.
        if (!k.repeat) set_fullscreen(!fullscreen_state);
        portVideoHoldOverKey(k.keysym.scancode);
        return;
    }
    // Only editing keys are passed on here, as numbers 1 to 7; printable characters arrive
    // separately as SDL_TEXTINPUT events.
    if (!portTextInputActive()) return;
    switch (sym) {
    case SDLK_BACKSPACE:
        portTextInputPushKey(1);
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        portTextInputPushKey(2);
        break;
    case SDLK_ESCAPE:
        portTextInputPushKey(3);
        break;
    case SDLK_UP:
        portTextInputPushKey(4);
        break;
    case SDLK_DOWN:
        portTextInputPushKey(5);
        break;
    case SDLK_LEFT:
        portTextInputPushKey(6);
        break;
    case SDLK_RIGHT:
        portTextInputPushKey(7);
        break;
    default:
        break;
    }
}

static void wmWindowMoved(void) {
    static int lastDisplay = -1;
    static char firstRenderer[WM_RENDERER_NAME_MAX];
    int d = SDL_GetWindowDisplayIndex(wnd);
    // Reports only when the display changes. lastDisplay starts at -1, so the first move onto a
    // valid display is reported too.
    if (d != lastDisplay) {
        // The loaded GL pointers may still be null, and glGetString itself returns null without a
        // current context on this thread; the message then shows a question mark.
        const char *renderer = glGetString ? (const char *)glGetString(GL_RENDERER) : nullptr;
        const char *vendor = glGetString ? (const char *)glGetString(GL_VENDOR) : nullptr;
        unsigned err = glGetError ? (unsigned)glGetError() : 0;
        bool changed = false;
        if (renderer) {
            if (!firstRenderer[0]) {
                snprintf(firstRenderer, sizeof firstRenderer, "%s", renderer);
            } else {
                // Compared with the first renderer seen, not the previous one. The length matches
                // the cut made by snprintf, so a long name is not taken for a change.
                changed = strncmp(firstRenderer, renderer, sizeof firstRenderer - 1) != 0;
            }
        }
        fprintf(stderr,
                "qv: gfx: window moved to display %d (was %d) renderer=\"%s\" vendor=\"%s\" glerr=0x%x%s\n",
                d, lastDisplay, renderer ? renderer : "?", vendor ? vendor : "?", err,
                changed ? "   <-- RENDERER CHANGED: GL context migrated adapters" : "");
        lastDisplay = d;
    }
    remember_window_geometry();
}

static void gfx_sdl_handle_events(void) {
    SDL_AtomicLock(&title_post_lock);
    if (title_post_dirty) {
        // Copied under the lock and applied after releasing it: the other thread spins on this
        // lock, and setting a title can take long.
        char copy[WM_TITLE_POST_MAX];
        memcpy(copy, title_post, sizeof copy);
        title_post_dirty = false;
        SDL_AtomicUnlock(&title_post_lock);
        if (wnd) SDL_SetWindowTitle(wnd, copy);
    } else {
        SDL_AtomicUnlock(&title_post_lock);
    }
    // Every quit ends where the frame limit's does: goodbye to a netplay
    // room, the stall watchdog stood down, the render thread stopped.
    if (portQuitSignalled()) portPumpQuit(0);
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        SDL_AtomicIncRef(&stat_events);
        if (ev.type == SDL_MOUSEMOTION) SDL_AtomicIncRef(&stat_mouse_events);
        // The overlay sees each event first. What it takes is still counted above but does not
        // reach the game's handling.
        if (portOverlayOnEvent(&ev)) continue;
        switch (ev.type) {
        case SDL_QUIT:
            portPumpQuit(0);
        case SDL_WINDOWEVENT:
            // Events of other windows are ignored.
            if (!wnd || ev.window.windowID != SDL_GetWindowID(wnd)) break;
            if (ev.window.event == SDL_WINDOWEVENT_MOVED) {
                wmWindowMoved();
            } else if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                SDL_GL_GetDrawableSize(wnd, &window_width, &window_height);
                // In full screen or borderless the flag says nothing about the windowed state, so
                // the earlier value is kept.
                if (!fullscreen_state)
                    maximized_state = (SDL_GetWindowFlags(wnd) & SDL_WINDOW_MAXIMIZED) != 0;
                remember_window_geometry();
            } else if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
                portPumpQuit(0);
            }
            break;
        case SDL_KEYDOWN:
            wmKeyDown(ev.key);
            break;
        case SDL_TEXTINPUT:
            if (portTextInputActive()) {
                // The UTF-8 text is passed on byte by byte, so a character outside ASCII arrives
                // as several calls.
                for (const char *c = ev.text.text; *c && c < ev.text.text + sizeof ev.text.text; c++)
                    portTextInputPushChar((unsigned char)*c);
            }
            break;
        default:
            break;
        }
    }
}

static bool gfx_sdl_start_frame(void) {
    return true;
}

// --- End of frame ----------------------------------------------------------------------

static void gfx_sdl_maybe_screenshot(void) {
    // -2 means that QV_SHOT has not been read yet, -1 that it is unset. With QV_SHOT=60 frames 60,
    // 120 and so on are written, the first as shot_00060.bmp.
    static int interval = -2;
    static int counter;
    if (interval == -2) {
        const char *v = portEnvGet("QV_SHOT");
        interval = v ? atoi(v) : -1;
    }
    // Counts every call, not every picture, so a forced screenshot carries the number of its
    // frame.
    counter++;
    bool force = qv_shot_force != 0;
    qv_shot_force = 0;
    if (!force && !(interval > 0 && counter % interval == 0)) return;
    if (!wnd || !glReadPixels) return;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(wnd, &w, &h);
    if (w < 1 || h < 1) return;
    uint8_t *rgb = (uint8_t *)malloc((size_t)w * h * 3);
    if (!rgb) return;
    // Rows are packed tightly, as gfx_sdl_write_bmp expects. The default alignment of 4 would pad
    // them whenever w * 3 is not a multiple of 4 and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // This must happen before the swap: the back buffer's contents are undefined afterwards.
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    char name[32];
    snprintf(name, sizeof name, "shot_%05d.bmp", counter);
    if (gfx_sdl_write_bmp(name, rgb, w, h) == 0) fprintf(stderr, "gfx: wrote %s (%dx%d)\n", name, w, h);
    free(rgb);
}

// Title statistics: running snapshots between updates.
static struct {
    // False until the first frame has set the baseline; no figures are computed before that.
    bool started;
    // lastMs starts the current interval of about half a second, lastLogMs the longer span between
    // two log lines.
    uint32_t lastMs, lastLogMs;
    uint64_t lastQ;
    // The worst frame time and, below, the lowest frame rate cover the time since the last log
    // line, not just one interval.
    uint64_t worstUs;
    int frames;
    int minFps;
    int updates;
    // From here on the fields hold the totals at the start of the interval, to be subtracted from
    // the current ones.
    int32_t ticks;
    uint32_t pumped, rnPolls;
    uint64_t sleepUs, limitUs, swapUs, pumpUs, joyUs, audioUs, gfxUs;
    uint32_t draws;
} sStat = {false, 0, 0, 0, 0, 0, INT_MAX, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The main thread's counters, read from the thread that swaps.
template <typename T> static T wmLoad32(const T *v) {
    // Relaxed order keeps each value whole but gives no order between counters, so figures from
    // one reading may be slightly out of step. That is enough for statistics.
    return __atomic_load_n(v, __ATOMIC_RELAXED);
}
static uint64_t wmLoad64(const uint64_t *v) {
    return __atomic_load_n(v, __ATOMIC_RELAXED);
}

static void wmStatSnapshot(uint32_t nowMs) {
    // Sets the baseline for the next interval. A counter that wmTitleStats subtracts has to be
    // recorded here, or its figure would grow from one interval to the next.
    sStat.lastMs = nowMs;
    sStat.frames = 0;
    sStat.ticks = wmLoad32(&g_GlobalTickCount);
    sStat.pumped = wmLoad32(&g_PortFramesPumped);
    sStat.rnPolls = g_PortRaphnetPolls.load(std::memory_order_relaxed);
    sStat.sleepUs = wmLoad64(&g_PortPumpSleepUs);
    sStat.limitUs = stat_limit_us;
    sStat.swapUs = stat_swap_us;
    sStat.pumpUs = wmLoad64(&g_PortPumpUs);
    sStat.joyUs = wmLoad64(&g_PortJoyUs);
    sStat.audioUs = wmLoad64(&g_PortAudioUs);
    sStat.gfxUs = g_PortGfxRunUs;
    sStat.draws = g_PortGfxDraws;
}

static int wmPerSecond(uint64_t n, uint32_t dt) {
    // Rounds to the nearest: 30 frames in 500 ms give (30000 + 250) / 500 = 60. dt must not be 0,
    // which the caller's minimum interval ensures.
    return (int)((n * 1000 + dt / 2) / dt);
}

static int wmTenths(uint64_t us, int frames) {
    // Average per frame in tenths of a millisecond: 48000 us over 30 frames give 480000 / 30000 =
    // 16, printed as 1.6. frames must not be 0.
    return (int)(us * 10 / ((uint64_t)frames * 1000));
}

static void wmTitleStats(void) {
    static int showTitle = -1;
    // Read once and kept. The title is shown only if the variable is on and not empty; the figures
    // are computed and logged either way.
    if (showTitle < 0) showTitle = portEnvOn("QV_TITLESTATS") && portEnvGet("QV_TITLESTATS")[0] ? 1 : 0;
    uint32_t nowMs = SDL_GetTicks();
    uint64_t q = wmCounter();
    if (sStat.started) {
        // Time from one call to the next, so it covers the whole frame, including limiter and
        // swap.
        uint64_t us = wmCountsToUs(q - sStat.lastQ);
        if (us > sStat.worstUs) sStat.worstUs = us;
    }
    sStat.lastQ = q;
    sStat.frames++;
    if (!sStat.started) {
        sStat.started = true;
        wmStatSnapshot(nowMs);
        sStat.lastLogMs = nowMs;
        return;
    }
    // The unsigned difference stays right when the millisecond count wraps.
    uint32_t dt = nowMs - sStat.lastMs;
    if (dt <= 499) return;
    int frames = sStat.frames > 0 ? sStat.frames : 1;
    int fps = wmPerSecond((uint64_t)frames, dt);
    // The tick count starts again with each stage and goes back with a
    // rollback: that counts as no ticks, not as a wrapped count.
    const int32_t ticks = (int32_t)((uint32_t)wmLoad32(&g_GlobalTickCount) - (uint32_t)sStat.ticks);
    int tps = wmPerSecond((uint64_t)(ticks > 0 ? ticks : 0), dt);
    int pump = wmPerSecond(wmLoad32(&g_PortFramesPumped) - sStat.pumped, dt);
    int rn = wmPerSecond(g_PortRaphnetPolls.load(std::memory_order_relaxed) - sStat.rnPolls, dt);
    // Share of the interval the pump slept: 250000 us within 500 ms give 25000000 / 500000 = 50
    // percent.
    int idle = (int)((wmLoad64(&g_PortPumpSleepUs) - sStat.sleepUs) * 100 / ((uint64_t)dt * 1000));
    uint64_t limUs = stat_limit_us - sStat.limitUs, swpUs = stat_swap_us - sStat.swapUs;
    uint64_t runUs = g_PortGfxRunUs - sStat.gfxUs;
    // What remains of the run time after limiter and swap are taken off. The test avoids an
    // unsigned wrap if the two sums exceed it.
    uint64_t glUs = runUs > limUs + swpUs ? runUs - limUs - swpUs : 0;
    int lim = wmTenths(limUs, frames), swp = wmTenths(swpUs, frames);
    int pmp = wmTenths(wmLoad64(&g_PortPumpUs) - sStat.pumpUs, frames),
        joy = wmTenths(wmLoad64(&g_PortJoyUs) - sStat.joyUs, frames);
    int aud = wmTenths(wmLoad64(&g_PortAudioUs) - sStat.audioUs, frames), gl = wmTenths(glUs, frames);
    int draws = (int)((g_PortGfxDraws - sStat.draws) / (uint32_t)frames);
    // Published for readers on other threads, hence the atomic stores.
    __atomic_store_n(&g_PortStatFps, fps, __ATOMIC_RELAXED);
    __atomic_store_n(&g_PortStatTps, tps, __ATOMIC_RELAXED);
    char line[WM_TITLE_POST_MAX];
    snprintf(line, sizeof line,
             "qvk42 | %dfps %dtps | tick%d pump%d | idle%d%% gl%d.%d lim%d.%d swp%d.%d | pmp%d.%d joy%d.%d "
             "aud%d.%d | "
             "draws %d rn%dHz",
             fps, tps, portPumpTickHz(), pump, idle, gl / 10, gl % 10, lim / 10, lim % 10, swp / 10,
             swp % 10, pmp / 10, pmp % 10, joy / 10, joy % 10, aud / 10, aud % 10, draws, rn);
    if (showTitle) {
        SDL_AtomicLock(&title_post_lock);
        // Both buffers have the size WM_TITLE_POST_MAX and snprintf has ended the text, so the
        // whole buffer can be copied.
        memcpy(title_post, line, sizeof title_post);
        title_post_dirty = true;
        SDL_AtomicUnlock(&title_post_lock);
    }
    if (fps < sStat.minFps) sStat.minFps = fps;
    // True at the first update and then at every tenth, about every five seconds at two updates a
    // second.
    if (sStat.updates % 10 == 0) {
        uint32_t span = sStat.updates == 0 ? dt : nowMs - sStat.lastLogMs;
        if (span == 0) span = 1;
        // Fetches and resets in one step, so an event counted in between is not lost but falls
        // into the next span.
        unsigned ev = (unsigned)SDL_AtomicSet(&stat_events, 0);
        unsigned mouse = (unsigned)SDL_AtomicSet(&stat_mouse_events, 0);
        // Tenths of a millisecond: 23456 us become 234, printed as 23.4ms.
        int worst = (int)(sStat.worstUs / 100);
        fprintf(stdout, "qv: stats: %s | since last: min %dfps worst %d.%dms | ev %u/s mouse %u/s\n",
                line + 8, sStat.minFps, worst / 10, worst % 10, (unsigned)((uint64_t)ev * 1000 / span),
                (unsigned)((uint64_t)mouse * 1000 / span));
        fflush(stdout);
        sysLogPowerIfChanged();
        sStat.minFps = INT_MAX;
        sStat.worstUs = 0;
        sStat.lastLogMs = nowMs;
    }
    sStat.updates++;
    // Last, because everything above still needs the old baseline.
    wmStatSnapshot(nowMs);
}

static void gfx_sdl_swap_buffers_begin(void) {
    // Frame end in a fixed order: screenshot and overlay work on the back buffer, the limiter then
    // waits, and the swap shows the frame. The wait comes before t1, so it counts as limiter time
    // and not as swap time.
    static bool haveFrame;
    static uint64_t lastT2;
    static uint32_t lastDraws;
    // QV_SHOT_OVERLAY=1 takes the screenshot over the overlay (tests of it);
    // by default it shows the game frame alone.
    static int shotOverlay = -1;
    if (shotOverlay < 0) {
        const char *v = portEnvGet("QV_SHOT_OVERLAY");
        shotOverlay = v && atoi(v) == 1 ? 1 : 0;
    }
    if (!shotOverlay) gfx_sdl_maybe_screenshot();
    portOverlayRender(wnd);
    if (shotOverlay) gfx_sdl_maybe_screenshot();
    uint64_t t0 = wmCounter();
    gfx_sdl_limit_frame();
    uint64_t t1 = wmCounter();
    if (wnd) SDL_GL_SwapWindow(wnd);
    uint64_t t2 = wmCounter();
    uint64_t swapUs = wmCountsToUs(t2 - t1), limitUs = wmCountsToUs(t1 - t0);
    stat_swap_us += swapUs;
    stat_limit_us += limitUs;
    // The first frame has no earlier swap to measure from and is not reported.
    if (haveFrame) {
        uint64_t t0us = g_PortGfxRunT0Us;
        // A start time of 0 means that no start was recorded, and the render time is given as 0.
        uint64_t render = t0us ? portProfNow() - t0us : 0;
        portHitchFrame(wmCountsToUs(t2 - lastT2), render, swapUs, limitUs, g_PortGfxDraws - lastDraws);
    }
    haveFrame = true;
    lastT2 = t2;
    lastDraws = g_PortGfxDraws;
    // Runs after the totals have been updated, so this frame's swap and limiter times belong to
    // the interval that counts the frame.
    wmTitleStats();
}

static void gfx_sdl_swap_buffers_end(void) {}

static double gfx_sdl_get_time(void) {
    // Seconds from an arbitrary start; only differences have a meaning.
    return (double)wmCounter() / (double)qpc_freq;
}

static int32_t gfx_sdl_get_target_fps(void) {
    return gfx_sdl_limiter_fps();
}
static void gfx_sdl_set_target_fps(int fps) {
    gfx_sdl_limiter_set_fps(fps);
}
static bool gfx_sdl_can_disable_vsync(void) {
    return true;
}
static void *gfx_sdl_get_window_handle(void) {
    return wnd;
}

static void gfx_sdl_set_window_title(const char *title) {
    // Takes effect at once, unlike the statistics title, which waits for the event pump and
    // replaces this one when it is posted.
    if (wnd) SDL_SetWindowTitle(wnd, title ? title : "");
}

static int gfx_sdl_get_swap_interval(void) {
    return SDL_GL_GetSwapInterval();
}

static bool gfx_sdl_set_swap_interval(int interval) {
    bool ok = SDL_GL_SetSwapInterval(interval) >= 0;
    // Vsync counts as on only if SDL accepted a non-zero interval; -1, adaptive vsync, is
    // included. After a failure it counts as off, and gfx_vsync_pacing returns 0.
    __atomic_store_n(&vsync_enabled, ok && interval != 0, __ATOMIC_RELAXED);
    if (!ok) sysLogPrintf(WM_LOG_WARNING, "SDL: failed to set vsync %d: %s", interval, SDL_GetError());
    return ok;
}

// Filled by position: the entries must stay in the order in which GfxWindowManagerAPI declares its
// members.
GfxWindowManagerAPI gfx_sdl = {
    gfx_sdl_init,
    gfx_sdl_close,
    gfx_sdl_get_display_mode,
    gfx_sdl_get_current_display_mode,
    gfx_sdl_get_num_display_modes,
    gfx_sdl_get_fullscreen_state,
    gfx_sdl_set_fullscreen_changed_callback,
    gfx_sdl_set_fullscreen,
    gfx_sdl_set_fullscreen_exclusive,
    gfx_sdl_set_fullscreen_flag,
    gfx_sdl_get_fullscreen_flag_mode,
    gfx_sdl_get_maximized_state,
    gfx_sdl_set_maximize_window,
    gfx_sdl_get_active_window_refresh_rate,
    gfx_sdl_set_cursor_visibility,
    gfx_sdl_set_closest_resolution,
    gfx_sdl_set_dimensions,
    gfx_sdl_get_dimensions,
    gfx_sdl_get_centered_positions,
    gfx_sdl_handle_events,
    gfx_sdl_start_frame,
    gfx_sdl_swap_buffers_begin,
    gfx_sdl_swap_buffers_end,
    gfx_sdl_get_time,
    gfx_sdl_get_target_fps,
    gfx_sdl_set_target_fps,
    gfx_sdl_can_disable_vsync,
    gfx_sdl_get_window_handle,
    gfx_sdl_set_window_title,
    gfx_sdl_get_swap_interval,
    gfx_sdl_set_swap_interval,
};

// --- Outside the table -----------------------------------------------------------------

int gfx_sdl_get_saved_geometry(int *x, int *y, int *w, int *h, int *display) {
    // Returns 0 and leaves the outputs alone until a windowed rectangle is known. Any output
    // pointer may be null, and the display can be -1 if it was not found.
    if (!saved_valid) return 0;
    if (x) *x = saved_x;
    if (y) *y = saved_y;
    if (w) *w = saved_w;
    if (h) *h = saved_h;
    if (display) *display = saved_display;
    return 1;
}

// Without a window nothing paces the swap, so the pump keeps its own pacing.
int gfx_vsync_pacing(void) {
    return wnd && __atomic_load_n(&vsync_enabled, __ATOMIC_RELAXED);
}

int gfx_display_refresh_hz(void) {
    // The rate is asked again at most about every half second, and the kept value is returned in
    // between. 0 means unknown.
    static int lastHz;
    static uint32_t lastReadMs;
    if (!wnd) return lastHz;
    uint32_t now = SDL_GetTicks();
    if (lastReadMs == 0 || now - lastReadMs > 499) {
        int d = SDL_GetWindowDisplayIndex(wnd);
        SDL_DisplayMode m;
        lastHz = (d >= 0 && SDL_GetCurrentDisplayMode(d, &m) == 0) ? m.refresh_rate : 0;
        // 0 marks a rate that was never read, so a reading at time 0 is stored as 1.
        lastReadMs = now ? now : 1;
    }
    return lastHz;
}

void gfx_sdl_gl_release_current(void) {
    // A context can be current on only one thread at a time. The thread that holds it calls this
    // before another one calls gfx_sdl_gl_make_current.
    if (wnd) SDL_GL_MakeCurrent(wnd, nullptr);
}

void gfx_sdl_gl_make_current(void) {
    if (wnd && ctx) SDL_GL_MakeCurrent(wnd, ctx);
}

SDL_Window *gfx_sdl_get_window(void) {
    return wnd;
}
