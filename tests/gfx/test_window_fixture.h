// A real window and GL context for the window and device tests: opened once
// per process through the window manager and the device, hidden from nothing
// (Xvfb draws it). Tests skip when no display is available.
#pragma once

#include <gtest/gtest.h>

#include "gfx/gfx_opengl.h"
#include "gfx/gfx_sdl2.h"

#include <SDL.h>
#include <stdlib.h>

inline bool qvTestWindowUp(void) {
    static int state = -1;
    if (state >= 0) return state == 1;
    state = 0;
    const char *display = getenv("DISPLAY");
    if (!display || !display[0]) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    GfxWindowInitSettings set = {};
    set.title = "qv test";
    set.width = 160;
    set.height = 120;
    set.display = -1;
    set.allow_hidpi = true;
    gfx_sdl.init(&set);
    gfx_opengl_api.init();
    state = 1;
    return true;
}

#define QV_NEED_WINDOW()                                                                                     \
    do {                                                                                                     \
        if (!qvTestWindowUp()) GTEST_SKIP() << "no display (run under xvfb-run)";                            \
    } while (0)

// Puts the shared window and device back as the first test found them:
// windowed at 160x120 in the borderless kind with that geometry remembered,
// and the depth range as the device's init left it. The window and device
// suites then pass in any order and run again in one process.
inline void qvTestWindowRestore(void) {
    SDL_Window *w = gfx_sdl_get_window();
    if (!w) return;
    gfx_sdl.set_fullscreen(false);
    gfx_sdl.set_fullscreen_flag(0);
    SDL_SetWindowSize(w, 160, 120);
    // The size arrives as a window event: wait for it, at most a second.
    for (int i = 0; i < 100; i++) {
        gfx_sdl.handle_events();
        uint32_t cw = 0, ch = 0;
        int sw = 0, sh = 0;
        gfx_sdl.get_dimensions(&cw, &ch, nullptr, nullptr);
        if (cw == 160 && ch == 120 && gfx_sdl_get_saved_geometry(nullptr, nullptr, &sw, &sh, nullptr) &&
            sw == 160 && sh == 120)
            break;
        SDL_Delay(10);
    }
    gfx_opengl_api.set_depth_range(0.0f, 1.0f);
}

// Clears the shared window's w x h corner to opaque black at the far depth,
// whatever scissor and depth mask the last draw left.
inline void qvTestWindowClear(int w, int h) {
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, w, h);
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The window's size once it reaches w x h, or as it stands after two seconds:
// a loaded X server may apply a resize after the call that asked for it.
inline void qvTestWindowSettledSize(int w, int h, int *outW, int *outH) {
    SDL_Window *wnd = gfx_sdl_get_window();
    for (int i = 0; i < 200; i++) {
        SDL_PumpEvents();
        SDL_GetWindowSize(wnd, outW, outH);
        if (*outW == w && *outH == h) return;
        SDL_Delay(10);
    }
}

// The fixture of the suites that use the shared window.
class QvWindowTest : public ::testing::Test {
  protected:
    void TearDown() override { qvTestWindowRestore(); }
};
