// A renderer with no device: interpreter, geometry and aspect state reset,
// a 320 x 240 console picture drawn at 320 x 240, and the recorded calls of
// the later stages readable by name.
#pragma once

#include <gtest/gtest.h>

#include "console/gbi.h"
#include "gfx/gfx_cc.h"
#include "gfx/gfx_dl.h"
#include "gfx/gfx_opengl.h"
#include "gfx/gfx_pc.h"
#include "gfx/gfx_sorter.h"
#include "gfx/gfx_stages.h"
#include "gfx/gfx_state.h"

#include <string.h>

#include <string>
#include <vector>

class DlFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        gfx_wapi = nullptr;
        gfx_rapi = nullptr;
        gfx_dl_reset_for_test();
        gfx_viewport_reset_for_test();
        gfx_tri_reset_for_test();
        gfx_dxlu_reset_for_test();
        gfx_cc_pool_clear();
        g_PortRoomCacheMode = 0;
        fbActive = false;
        game_renders_to_framebuffer = false;
        gfx_msaa_level = 1;
        gfx_qv_aspect_pin = 0;
        picture(320, 240);
        gfx_current_native_viewport = XYWidthHeight{0, 0, 320, 240};
        gfx_current_native_aspect = 4.0f / 3.0f;
        gfx_update_aspect_mode();
    }
    void TearDown() override {
        gfx_rapi = nullptr;
        gfx_cc_pool_clear();
        gfx_tri_reset_for_test();
        gfx_dxlu_reset_for_test();
        gfx_dl_reset_for_test();
        gfx_viewport_reset_for_test();
        gfx_current_native_viewport = XYWidthHeight{0, 0, 320, 240};
        gfx_current_native_aspect = 4.0f / 3.0f;
    }

    // Drawn by OpenGL into the shared test window, w x h, in the caller's
    // thread; a test before may have left an off-screen target current.
    static void intoTheWindow(uint32_t w, uint32_t h) {
        picture(w, h);
        gfx_current_native_viewport = XYWidthHeight{0, 0, w, h};
        gfx_current_native_aspect = (float)w / (float)h;
        gfx_update_aspect_mode();
        gfx_set_async_mode(0);
        gfx_rapi = &gfx_opengl_api;
        gfx_opengl_framebuffers_forget_for_test();
    }
    // The picture and the window, both w x h.
    static void picture(uint32_t w, uint32_t h) {
        gfx_current_dimensions = GfxDimensions{1.0f, w, h, (float)w / (float)h};
        gfx_current_window_dimensions = gfx_current_dimensions;
        gfx_current_game_window_viewport = XYWidthHeight{0, 0, w, h};
    }

    // Interprets the commands, with an end command added.
    void run(std::vector<Gfx> cmds) {
        cmds.push_back(Gfx{0xB8000000u, 0});
        list = cmds;
        gfx_run_dl(list.data());
    }

    static uint32_t addr(const void *p) { return (uint32_t)(uintptr_t)p; }

    std::vector<Gfx> list;
};
