// A headless overlay: Dear ImGui 1.86 with the built-in font (the font folder
// points nowhere), no GL backend, a 1920 x 1080 window, a clock the test
// moves, and fake SDL text input and controller types.
#pragma once
#include <gtest/gtest.h>

#include "overlay/ov_glyphs.h"
#include "overlay/ov_kit_internal.h"
#include "overlay/ov_theme.h"
#include "overlay/overlay_internal.h"
#include "port_overlay.h"

#include <SDL.h>

struct OverlayFake {
    static inline unsigned long long clock = 1;
    static inline int textOn = 0;
    static inline int ctrlType = 0;
    static inline int width = 1920, height = 1080;
};

class OverlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ovCoreTestReset();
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
        OverlayFake::textOn = 0;
        OverlayFake::ctrlType = 0;
        OverlayFake::width = 1920;
        OverlayFake::height = 1080;
    }
    void TearDown() override {
        // Leave nothing live or open for the next test.
        portOverlayClose();
        ov::kitTestClear();
        portOverlaySetBanner(nullptr);
        ovCoreTestReset();
    }
    // One render-hook call, dt seconds after the last.
    void frame(double dt = 1.0 / 60) {
        OverlayFake::clock += (unsigned long long)(dt * 1e6);
        portOverlayRender(nullptr);
    }
    static SDL_Event key(SDL_Keycode k, bool down, Uint16 mod = 0, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = k;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat;
        return e;
    }
    static SDL_Event pad(int button, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.button = (Uint8)button;
        return e;
    }
    static SDL_Event axis(int a, float v) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = (Uint8)a;
        e.caxis.value = (Sint16)(v * 32767.0f);
        return e;
    }
    static int send(SDL_Event e) { return portOverlayOnEvent(&e); }
    static std::vector<OvEv> queued() {
        std::vector<OvEv> v(OV_QUEUE_MAX);
        v.resize(ovCoreQueueCopy(v.data(), OV_QUEUE_MAX));
        return v;
    }
};
