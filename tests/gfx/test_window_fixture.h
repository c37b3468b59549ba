// A real window and GL context for the window and device tests: opened once
// per process through the window manager and the device, hidden from nothing
// (Xvfb draws it). Tests skip when no display is available.
#pragma once

#include <gtest/gtest.h>

#include "gfx/gfx_opengl.h"
#include "gfx/gfx_sdl2.h"

#include <SDL.h>
#include <stdlib.h>

#include <vector>

// How long the window's own requests may take to come back from the X
// server: far beyond what a loaded machine needs, only there so that a lost
// event ends in a failure rather than a hang.
#define QV_TEST_WINDOW_WAIT_MS 30000

inline bool qvTestWindowUp(void) {
    static int state = -1;
    if (state == 1) {
        // Each test starts with the context current on this thread, whatever
        // an earlier test handed to another thread or released.
        gfx_sdl_gl_make_current();
        return true;
    }
    if (state >= 0) return false;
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
// the context current, the depth state, depth range and blending as the
// device's init left them (through the device, so that its own record of
// the state stays true), its frame count at 0 (shaders vary with it) and no
// upload failure pending or switched on. The window and device suites then
// pass in any order and run again in one process.
inline void qvTestWindowRestore(void) {
    SDL_Window *w = gfx_sdl_get_window();
    if (!w) return;
    gfx_sdl.set_fullscreen(false);
    gfx_sdl.set_fullscreen_flag(0);
    SDL_SetWindowSize(w, 160, 120);
    // The size arrives as a window event, as late as the X server gets to it:
    // wait for the event rather than for a time, so that the next test never
    // sees a resize meant for this one.
    for (uint32_t start = SDL_GetTicks(); SDL_GetTicks() - start < QV_TEST_WINDOW_WAIT_MS;) {
        gfx_sdl.handle_events();
        uint32_t cw = 0, ch = 0;
        int sw = 0, sh = 0;
        gfx_sdl.get_dimensions(&cw, &ch, nullptr, nullptr);
        if (cw == 160 && ch == 120 && gfx_sdl_get_saved_geometry(nullptr, nullptr, &sw, &sh, nullptr) &&
            sw == 160 && sh == 120)
            break;
        SDL_Delay(5);
    }
    gfx_sdl_gl_make_current();
    gfx_opengl_api.set_depth_mode(true, true, true, true, 0x000); // writes on, LEQUAL, no offset
    gfx_opengl_api.set_depth_mode(false, true, false, false, 0x000); // then the test off
    gfx_opengl_api.set_use_alpha(false, false);
    gfx_opengl_api.set_depth_range(0.0f, 1.0f);
    frame_count = 0;
    g_GfxUploadError = 0;
    gfx_opengl_forget_upload_switches();
}

// The window's w x h corner once drawn, RGBA, bottom row first.
inline std::vector<uint8_t> qvTestWindowPixels(int w, int h) {
    glFinish();
    std::vector<uint8_t> px(4 * (size_t)w * (size_t)h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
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

// The window's size once it reaches w x h (a loaded X server may apply a
// resize well after the call that asked for it), or as it stands when the
// X server never gets there.
inline void qvTestWindowSettledSize(int w, int h, int *outW, int *outH) {
    SDL_Window *wnd = gfx_sdl_get_window();
    for (uint32_t start = SDL_GetTicks(); SDL_GetTicks() - start < QV_TEST_WINDOW_WAIT_MS;) {
        SDL_PumpEvents();
        SDL_GetWindowSize(wnd, outW, outH);
        if (*outW == w && *outH == h) return;
        SDL_Delay(5);
    }
}

// The fixture of the suites that use the shared window.
class QvWindowTest : public ::testing::Test {
  protected:
    void TearDown() override { qvTestWindowRestore(); }
};
