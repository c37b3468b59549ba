// The SDL2 window manager (minimal: no window is opened yet, so every query
// answers "nothing" and every change is ignored).
#include "gfx/gfx_sdl2.h"

static void wmInit(const GfxWindowInitSettings *) {}
static void wmClose(void) {}
static int wmGetDisplayMode(int, int *, int *) { return 0; }
static int wmGetCurrentDisplayMode(int *, int *) { return 0; }
static int wmGetNumDisplayModes(void) { return 0; }
static int32_t wmGetFullscreenState(void) { return 0; }
static void wmSetFullscreenChangedCallback(void (*)(bool)) {}
static void wmSetFullscreen(bool) {}
static void wmSetFullscreenExclusive(bool) {}
static void wmSetFullscreenFlag(int32_t) {}
static int32_t wmGetFullscreenFlagMode(void) { return 0; }
static int32_t wmGetMaximizedState(void) { return 0; }
static void wmSetMaximize(bool) {}
static void wmGetRefreshRate(uint32_t *rate) {
    if (rate) *rate = 0;
}
static void wmSetCursorVisibility(bool) {}
static void wmSetClosestResolution(int32_t, int32_t, bool) {}
static void wmSetDimensions(uint32_t, uint32_t, int32_t, int32_t) {}
static void wmGetDimensions(uint32_t *w, uint32_t *h, int32_t *x, int32_t *y) {
    if (w) *w = 0;
    if (h) *h = 0;
    if (x) *x = 0;
    if (y) *y = 0;
}
static void wmGetCenteredPositions(int32_t, int32_t, int32_t *x, int32_t *y) {
    if (x) *x = 0;
    if (y) *y = 0;
}
static void wmHandleEvents(void) {}
static bool wmStartFrame(void) { return true; }
static void wmSwapBegin(void) {}
static void wmSwapEnd(void) {}
static double wmGetTime(void) { return 0.0; }
static int sTargetFps = 120;
static int32_t wmGetTargetFps(void) { return sTargetFps; }
static void wmSetTargetFps(int fps) { sTargetFps = fps; }
static bool wmCanDisableVsync(void) { return true; }
static void *wmGetWindowHandle(void) { return nullptr; }
static void wmSetWindowTitle(const char *) {}
static int sSwapInterval = 1;
static int wmGetSwapInterval(void) { return sSwapInterval; }
static bool wmSetSwapInterval(int interval) {
    sSwapInterval = interval;
    return true;
}

GfxWindowManagerAPI gfx_sdl = {
    wmInit, wmClose, wmGetDisplayMode, wmGetCurrentDisplayMode, wmGetNumDisplayModes, wmGetFullscreenState,
    wmSetFullscreenChangedCallback, wmSetFullscreen, wmSetFullscreenExclusive, wmSetFullscreenFlag,
    wmGetFullscreenFlagMode, wmGetMaximizedState, wmSetMaximize, wmGetRefreshRate, wmSetCursorVisibility,
    wmSetClosestResolution, wmSetDimensions, wmGetDimensions, wmGetCenteredPositions, wmHandleEvents, wmStartFrame,
    wmSwapBegin, wmSwapEnd, wmGetTime, wmGetTargetFps, wmSetTargetFps, wmCanDisableVsync, wmGetWindowHandle,
    wmSetWindowTitle, wmGetSwapInterval, wmSetSwapInterval,
};

int gfx_sdl_get_saved_geometry(int *, int *, int *, int *, int *) { return 0; }
