// The overlay tests' fixture: the headless overlay (overlay_headless.h),
// reset around each test, with helpers for frames and synthetic SDL events.
#pragma once
#include <gtest/gtest.h>

#include "input/input_internal.h"
#include "overlay/overlay_headless.h"
#include "overlay/ov_glyphs.h"
#include "overlay/ov_kit_internal.h"
#include "overlay/ov_theme.h"
#include "overlay/overlay_internal.h"
#include "overlay/overlay_text.h"
#include "port_overlay.h"

#include <SDL.h>

#include <filesystem>

class OverlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ovCoreTestReset();
        overlayHeadless();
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
        // A capture the test ended leaves the input cooldown on.
        portKbmTestReset();
    }
    // One render-hook call, dt seconds after the last.
    void frame(double dt = 1.0 / 60) {
        OverlayFake::clock += (unsigned long long)(dt * 1e6);
        DrawnTexts::runs.clear();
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

// A test that points the overlay at a font folder of its own: when it ends,
// the context and fonts it found are put back, the folder is the headless
// overlay's (none) again and the test's folder is removed.
struct OvFontDirRestore {
    explicit OvFontDirRestore(const std::filesystem::path &d)
        : ctx(ImGui::GetCurrentContext()), ui(ov::fontUi), type(ov::fontType), dir(d) {}
    ~OvFontDirRestore() {
        ImGui::SetCurrentContext(ctx);
        ov::fontUi = ui;
        ov::fontType = type;
        ovThemeSetFontDir("/nonexistent-font-folder");
        std::filesystem::remove_all(dir);
    }
    ImGuiContext *ctx;
    ImFont *ui, *type;
    std::filesystem::path dir;
};
