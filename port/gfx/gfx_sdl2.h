// The SDL2 window manager: the table gfx_sdl and the operations the pump,
// the render thread, the settings and the input code call directly.
#pragma once

#include "gfx/gfx_window_manager_api.h"

#include <stddef.h>
#include <stdint.h>

struct SDL_Window;

extern GfxWindowManagerAPI gfx_sdl;

// One-shot request for a screenshot at the next swap (the input test harness
// sets it).
extern int qv_shot_force;

// 0 when no windowed geometry was remembered; else 1 with the remembered
// position, size and display (the settings save them at exit).
int gfx_sdl_get_saved_geometry(int *x, int *y, int *w, int *h, int *display);
// Whether vsync paces the swap (the last swap interval set was non-zero and
// took effect).
int gfx_vsync_pacing(void);
// The refresh rate of the window's display in Hz, re-read at most every
// 500 ms; 0 when unknown.
int gfx_display_refresh_hz(void);
// Moving the context between the main thread and the render thread.
void gfx_sdl_gl_release_current(void);
void gfx_sdl_gl_make_current(void);
// The window (null before init).
struct SDL_Window *gfx_sdl_get_window(void);

// --- Pure steps of the window manager (exposed for tests) -----------------------------

// Frame limiter, in 100-nanosecond units: the next deadline after previous.
int64_t gfx_sdl_limiter_deadline(int64_t previous, int target_fps);
// Whether the limiter leaves the cadence to the pump: the pump paces (pumpHz
// above 0) at a rate the limit allows, so every frame already waits for the
// pump's deadline.
bool gfx_sdl_limiter_defers(int target_fps, int pumpHz);
// Runs the frame limiter as the end of a frame does (tests and benchmarks).
void gfx_sdl_limit_frame(void);
// The limiter's frame rate (Max FPS; 0 or less: no limit; 120 at start).
int gfx_sdl_limiter_fps(void);
void gfx_sdl_limiter_set_fps(int fps);
// The limiter's new previous_time: the deadline when the limiter slept and
// woke less than 1 ms after it, else now (a late frame restarts the cadence).
int64_t gfx_sdl_limiter_settle(int64_t deadline, int64_t now, bool slept);
// The size a window too big for its display takes: the largest of the modes
// (n pairs of width, height) within aw x ah (a later mode wins only when
// strictly larger); max(aw, 320) x max(ah, 240) when none fits.
void gfx_sdl_fit_pick(const int *modes_wh, int n, int aw, int ah, int *fw, int *fh);
// The extra line under a borderless window: 1, or 0 when QV_BORDERLESS_EXACT
// is set, not empty and not beginning with '0'.
int gfx_sdl_borderless_extra_line(void);
// Writes a 24-bit BMP from bottom-up RGB rows (w x h, tightly packed).
// Returns 0 on success, -1 when the file cannot be written.
int gfx_sdl_write_bmp(const char *path, const uint8_t *rgb, int w, int h);
// Whether (px, py) lies inside the rectangle: left and top inclusive, right
// and bottom exclusive.
bool gfx_sdl_rect_holds(int rx, int ry, int rw, int rh, int px, int py);

// Where init opens the window. Displays are given by their bounds (valid
// false when unreadable); mode0 is display 0's current mode (-1 when
// unreadable). A remembered position is kept when (x + 8, y + 8) lies on a
// display; otherwise the window is centred on the preferred display, or put
// at (100, 100) without one. centered overrides both with display 0's mode.
#define GFX_SDL_MAX_DISPLAYS 16
typedef struct GfxSdlBounds {
    int x, y, w, h;
    bool valid;
} GfxSdlBounds;
typedef struct GfxSdlPlacement {
    int x, y;
    int preferred; // the preferred display, -1 for none
    int held_by;   // the display holding the remembered position, -1 for none
} GfxSdlPlacement;
GfxSdlPlacement gfx_sdl_choose_position(const GfxWindowInitSettings *set, const GfxSdlBounds *bounds, int n,
                                        int mode0_w, int mode0_h);

// The largest side SDL creates a window with.
#define GFX_SDL_MAX_WINDOW_SIDE 16384
// Brings an asked window size within reach before the window is created:
// each side at least 1, at most 16384 and at most twice the display's (null
// or invalid bounds: SDL's limit only). A window up to twice its display
// still opens as asked and is fitted to it afterwards. Whether the size
// changed.
bool gfx_sdl_bring_within(int *w, int *h, const GfxSdlBounds *display);
