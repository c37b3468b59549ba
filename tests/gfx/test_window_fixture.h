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
