// A headless overlay: Dear ImGui 1.86 with the built-in font (the font folder
// points nowhere), no GL backend, a window of OverlayFake's size (1920 x 1080
// unless a test says otherwise), a clock the caller moves, and fake SDL text
// input and controller types. Shared by the tests and the overlay benchmarks.
#pragma once
#include "overlay/ov_theme.h"
#include "overlay/overlay_internal.h"

#include <SDL.h>

struct OverlayFake {
    static inline unsigned long long clock = 1;
    static inline int textOn = 0;
    static inline int ctrlType = 0;
    static inline int width = 1920, height = 1080;
};

inline void overlayHeadless() {
    OvPlatform *p = ovCorePlatform();
    p->textInputActive = [] { return OverlayFake::textOn; };
    p->startTextInput = [] { OverlayFake::textOn = 1; };
    p->stopTextInput = [] { OverlayFake::textOn = 0; };
    p->controllerTypeOfInstance = [](int) { return OverlayFake::ctrlType; };
    p->controllerTypeOfIndex = [](int) { return OverlayFake::ctrlType; };
    p->buttonLabelsHint = [] { return 1; };
    p->windowSize = [](SDL_Window *, int *w, int *h, int *dw, int *dh) {
        *w = *dw = OverlayFake::width;
        *h = *dh = OverlayFake::height;
    };
    p->counter = [] { return OverlayFake::clock; };
    p->frequency = [] { return 1000000ull; };
    OvRenderer *r = ovCoreRenderer();
    r->init = [] {};
    r->newFrame = [] {
        unsigned char *px;
        int w, h;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    };
    r->render = [](ImDrawData *) {};
    ovThemeSetFontDir("/nonexistent-font-folder");
}
