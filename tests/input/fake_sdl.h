// A fake of the SDL calls the keyboard and mouse code makes: a key array,
// a mouse with absolute and relative motion, focus, warps and a clock that
// tests set directly (pushed SDL events would not change the key array).
#pragma once

#include "input/input_internal.h"

#include <string.h>

struct FakeSdlState {
    Uint8 keys[512];
    Uint32 buttons;
    int x, y;
    int relX, relY;
    bool relative;
    int cursorShown;
    bool focus;
    bool pointerAway;  // the pointer is outside the window (no mouse focus)
    bool warpIgnored;
    int warps;
    Uint32 ticks;
    bool textOn;
};

inline FakeSdlState &fakeSdl() {
    static FakeSdlState s;
    return s;
}

// Everything up, the pointer at (100, 100) in a focused 640 by 480 window.
inline void fakeSdlReset() {
    FakeSdlState &s = fakeSdl();
    memset(&s, 0, sizeof s);
    s.x = s.y = 100;
    s.cursorShown = 1;
    s.focus = true;
    s.ticks = 1000;
}

inline const PortInputSdl *fakeSdlTable() {
    static const PortInputSdl table = {
        [](int *n) -> const Uint8 * {
            if (n) *n = 512;
            return fakeSdl().keys;
        },
        [](int *x, int *y) -> Uint32 {
            if (x) *x = fakeSdl().x;
            if (y) *y = fakeSdl().y;
            return fakeSdl().buttons;
        },
        [](int *x, int *y) -> Uint32 {
            FakeSdlState &s = fakeSdl();
            if (x) *x = s.relX;
            if (y) *y = s.relY;
            s.relX = s.relY = 0;
            return s.buttons;
        },
        [](SDL_Window *, int x, int y) {
            FakeSdlState &s = fakeSdl();
            s.warps++;
            if (!s.warpIgnored) {
                s.x = x;
                s.y = y;
            }
        },
        [](SDL_bool on) {
            fakeSdl().relative = on;
            return 0;
        },
        []() { return fakeSdl().relative ? SDL_TRUE : SDL_FALSE; },
        [](int on) { return fakeSdl().cursorShown = on; },
        []() { return KMOD_NONE; },
        []() { return fakeSdl().ticks; },
        []() { fakeSdl().textOn = true; },
        []() { fakeSdl().textOn = false; },
        []() { return fakeSdl().textOn ? SDL_TRUE : SDL_FALSE; },
        []() { return 1; },
        []() { return fakeSdl().focus ? 1 : 0; },
        []() { return fakeSdl().pointerAway ? 0 : 1; },
        []() -> SDL_Window * { return (SDL_Window *)&fakeSdl(); },
        [](int *w, int *h) {
            *w = 640;
            *h = 480;
        },
    };
    return &table;
}
