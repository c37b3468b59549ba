// Fitting the console picture to the window: the aspect modes and the x
// mapping, viewports and scissors in window pixels, framebuffer sizes and
// the 2D virtual size.
#include "gfx/dl_fixture.h"

#include "testdl.h"

namespace {

// Checks the arithmetic that places a 320 x 240 console picture in windows of other shapes. A case
// sets the picture size, the pin and the HUD mode bits, then has the mode recomputed, runs a
// viewport or scissor command, or calls a mapping function directly. Results are read from the
// shared rsp and rdp globals or from what the functions return. That state is not reset between
// the cases of one test, so a value lasts until the next case overwrites it.
class Aspect : public DlFixture {
  protected:
    // x/w after the mapping, for a vertex with w = 1.
    static float mapped(float ndcX) { return gfx_adjust_x_for_aspect_ratio(ndcX, 1.0f); }
    // The offset and final mode are derived values, so setting the bits alone would leave the
    // mapping on the previous case's results.
    void hudMode(uint32_t mode) {
        rsp.extra_geometry_mode = mode;
        gfx_update_aspect_mode();
    }
};

TEST_F(Aspect, HudModesOnWidePictures) {
    // The expected mapping is (x + ofs) * factor, the factor being 4:3 over the picture's ratio,
    // or 1 when stretched. At 1280 x 720 it is 0.75: the left-edge case gives (-1 - 0.3333) * 0.75
    // = -1 and (1 - 0.3333) * 0.75 = 0.5.
    struct {
        const char *what;
        uint32_t w, h, pin, mode;
        float ofs, left, right;
        uint32_t aspectMode;
    } cases[] = {
        {"16:9, left edge", 1280, 720, 1, 0x10, -0.33333334f, -1.0f, 0.5f, 0x10},
        {"16:9, right edge", 1280, 720, 1, 0x20, 0.33333334f, -0.5f, 1.0f, 0x20},
        {"21:9, left edge within 16:9", 2240, 960, 1, 0x50, -0.5714286f, -0.8979592f, 0.24489796f, 0x50},
        {"pin 2 centres any mode", 1280, 720, 2, 0x10, 0.0f, -0.75f, 0.75f, 0x30},
        {"pin 0 without a mode stretches", 1280, 720, 0, 0, 0.0f, -1.0f, 1.0f, 0},
        {"crosshair group alone on pin 1", 1280, 720, 1, 0x40, 0.0f, -1.0f, 1.0f, 0},
    };
    for (const auto &c : cases) {
        // Size and pin must be in place before hudMode(), which recomputes the mode from them.
        picture(c.w, c.h);
        gfx_qv_aspect_pin = c.pin;
        hudMode(c.mode);
        EXPECT_EQ(rsp.aspect_mode, c.aspectMode) << c.what;
        EXPECT_NEAR(rsp.aspect_ofs, c.ofs, 1e-5) << c.what;
        EXPECT_NEAR(mapped(-1.0f), c.left, 1e-5) << c.what;
        EXPECT_NEAR(mapped(1.0f), c.right, 1e-5) << c.what;
    }
}

// Split-screen views on a wide window: a view over part of the picture lands
// where the full picture would put that part of it (the 4:3 picture at
// 640 x 360 spans x 80 to 560), and a HUD anchored to a side keeps the
// view's own edge.
TEST_F(Aspect, ViewportsOverPartOfTheWidePicture) {
    struct {
        const char *what;
        uint32_t pin, mode;
        // In quarter pixels: scale 320 and translation 960 are a half-width of 80 around x 240, so
        // console x 160 to 320. Centred at 1.5 window pixels each, that becomes 80 + 160 * 1.5 =
        // 320 to 560.
        int16_t vp[8]; // scale and translation of the viewport command
        float left, right; // window pixels of clip x -1 and +1
    } cases[] = {
        {"centred, lower-right quarter", 2, 0, {320, 240, 511, 0, 960, 720, 511, 0}, 320, 560},
        {"centred, upper-left quarter", 2, 0, {320, 240, 511, 0, 320, 240, 511, 0}, 80, 320},
        {"centred, top half", 2, 0, {640, 240, 511, 0, 640, 240, 511, 0}, 80, 560},
        {"left HUD in the right quarter", 1, 0x10, {320, 240, 511, 0, 960, 720, 511, 0}, 320, 560},
        {"right HUD in the right quarter", 1, 0x20, {320, 240, 511, 0, 960, 720, 511, 0}, 400, 640},
        {"centre HUD in the right quarter", 1, 0x30, {320, 240, 511, 0, 960, 720, 511, 0}, 360, 600},
    };
    picture(640, 360);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        gfx_qv_aspect_pin = c.pin;
        rsp.extra_geometry_mode = c.mode;
        run({{0x03800000u, addr(c.vp)}});
        gfx_update_aspect_mode();
        const float x0 = rdp.viewport.x, w = (float)rdp.viewport.width;
        // Clip x -1 falls on x0 and +1 on x0 + w. A 320-pixel view shows its HUD 320 * 0.75 = 240
        // wide, hence 320 to 560 anchored left and 400 to 640 anchored right.
        EXPECT_NEAR(x0 + (mapped(-1.0f) + 1.0f) * 0.5f * w, c.left, 0.01f);
        EXPECT_NEAR(x0 + (mapped(1.0f) + 1.0f) * 0.5f * w, c.right, 0.01f);
        // The same points given across the picture (a rectangle over the
        // view) land in the same places.
        const float vl = (x0 / 640.0f) * 2.0f - 1.0f, vr = ((x0 + w) / 640.0f) * 2.0f - 1.0f;
        EXPECT_NEAR((gfx_adjust_screen_x_for_aspect_ratio(vl, 1.0f) + 1.0f) * 320.0f, c.left, 0.01f);
        EXPECT_NEAR((gfx_adjust_screen_x_for_aspect_ratio(vr, 1.0f) + 1.0f) * 320.0f, c.right, 0.01f);
    }
    gfx_qv_aspect_pin = 0;
    rsp.extra_geometry_mode = 0;
}

TEST_F(Aspect, RatioZeroGivesFactorZero) {
    hudMode(0x10);
    // Set after hudMode(), so only the mapping meets the zero ratio. The exact comparisons would
    // fail on an infinity or NaN from dividing by it.
    gfx_current_dimensions.aspect_ratio = 0.0f;
    EXPECT_EQ(mapped(0.7f), 0.0f);
    EXPECT_EQ(mapped(-3.0f), 0.0f);
}

TEST_F(Aspect, ViewportOrScissorInWindowPixels) {
    // The input y is the lower edge counted down from the top, while the result counts up from the
    // bottom: y 120 gives (240 - 120) * 3 = 360. An empty area still comes out 1 x 1.
    struct {
        const char *what;
        XYWidthHeight in;
        bool preserve;
        XYWidthHeight want;
    } cases[] = {
        {"full view", {0, 240, 320, 240}, false, {0, 0, 1280, 720}},
        {"full view, 4:3 kept", {0, 240, 320, 240}, true, {160, 0, 960, 720}},
        {"top-right quarter", {160, 120, 160, 120}, false, {640, 360, 640, 360}},
        {"empty", {10, 10, 0, 0}, false, {40, 690, 1, 1}},
    };
    picture(1280, 720);
    for (const auto &c : cases) {
        XYWidthHeight a = c.in;
        gfx_adjust_viewport_or_scissor(&a, c.preserve);
        EXPECT_EQ(a.x, c.want.x) << c.what;
        EXPECT_EQ(a.y, c.want.y) << c.what;
        EXPECT_EQ(a.width, c.want.width) << c.what;
        EXPECT_EQ(a.height, c.want.height) << c.what;
    }
    // Drawn straight into a pillarboxed window: moved by the picture's place.
    gfx_current_game_window_viewport = XYWidthHeight{160, 0, 1280, 720};
    // The window is now taller than the picture, which sits at its top, so 800 - 720 = 80 rows lie
    // below it.
    gfx_current_window_dimensions.height = 800;
    XYWidthHeight a = {0, 240, 320, 240};
    gfx_adjust_viewport_or_scissor(&a, false);
    EXPECT_EQ(a.x, 160);
    EXPECT_EQ(a.y, 80);
}

TEST_F(Aspect, ViewportAndScissorCommands) {
    // Scale 640 in quarter pixels is a half-width of 160, the full 320. The left half spans clip x
    // -1 to 0, hence centre -0.5 and half-width 0.5.
    const int16_t full[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    const int16_t leftHalf[8] = {320, 480, 511, 0, 320, 480, 511, 0};
    picture(1280, 720);
    run({{0x03800000u, addr(full)}});
    EXPECT_EQ(rdp.viewport.x, 0);
    EXPECT_EQ(rdp.viewport.width, 1280u);
    EXPECT_EQ(rdp.viewport.height, 720u);
    EXPECT_EQ(s_QvViewportCenterNdc, 0.0f);
    EXPECT_EQ(s_QvViewportHalfWndc, 1.0f);
    EXPECT_TRUE(rdp.viewport_or_scissor_changed);
    run({{0x03800000u, addr(leftHalf)}});
    EXPECT_EQ(rdp.viewport.width, 640u);
    EXPECT_FLOAT_EQ(s_QvViewportCenterNdc, -0.5f);
    EXPECT_FLOAT_EQ(s_QvViewportHalfWndc, 0.5f);
    run({{0x03800000u, addr(full)}});

    struct {
        const char *what;
        uint32_t pin, mode;
        XYWidthHeight want;
    } scissors[] = {
        {"stretched", 0, 0, {0, 0, 1280, 720}},
        {"centred 4:3", 2, 0, {160, 0, 960, 720}},
        {"left-anchored HUD on pin 1", 1, 0x10, {0, 0, 1280, 720}},
    };
    testdl::Cmd sc = testdl::setScissor(0, 0, 1280, 960);
    for (const auto &c : scissors) {
        gfx_qv_aspect_pin = c.pin;
        rsp.extra_geometry_mode = c.mode;
        run({{sc.w0, sc.w1}});
        EXPECT_EQ(rdp.scissor.x, c.want.x) << c.what;
        EXPECT_EQ(rdp.scissor.width, c.want.width) << c.what;
        EXPECT_EQ(rdp.scissor.height, c.want.height) << c.what;
        // The raw scissor stays in console pixels, 1280 / 4 = 320, even where the 4:3 case narrows
        // the window scissor to 960.
        EXPECT_EQ(s_QvRawScissor.width, 320u) << c.what;
    }
    gfx_qv_aspect_pin = 0;
    rsp.extra_geometry_mode = 0;
    // No area, or corners the wrong way round: 1 x 1.
    const testdl::Cmd empty[] = {testdl::setScissor(40, 40, 40, 40), testdl::setScissor(400, 400, 40, 40)};
    for (const testdl::Cmd &e : empty) {
        run({{e.w0, e.w1}});
        EXPECT_EQ(rdp.scissor.width, 1u);
        EXPECT_EQ(rdp.scissor.height, 1u);
    }
    // A negative scale would give a negative size, which an unsigned width would hold as a huge
    // number; 1 x 1 is expected instead.
    const int16_t inverted[8] = {-640, -480, 511, 0, 640, 480, 511, 0};
    run({{0x03800000u, addr(inverted)}});
    EXPECT_EQ(rdp.viewport.width, 1u);
    EXPECT_EQ(rdp.viewport.height, 1u);
}

TEST_F(Aspect, FramebufferSizesAtThePictureScale) {
    picture(1280, 720);
    // Both sides use the vertical scale, 720 / 240 = 3, not the horizontal 1280 / 320 = 4, so
    // shapes are kept. Zero becomes 1.
    struct {
        uint32_t w, h, wantW, wantH;
    } cases[] = {{100, 50, 300, 150}, {0, 0, 1, 1}, {1, 1, 3, 3}};
    for (const auto &c : cases) {
        uint32_t w = c.w, h = c.h;
        gfx_adjust_width_height_for_scale(w, h);
        EXPECT_EQ(w, c.wantW);
        EXPECT_EQ(h, c.wantH);
    }
}

TEST_F(Aspect, TwoDimensionalSizeLastsUntilRestored) {
    // Zero by zero means restore, and with no 2D size active it must change nothing.
    gfx_qv_con2d_set(0, 0);
    EXPECT_FALSE(gfx_qv_con2d);
    EXPECT_EQ(gfx_current_native_viewport.width, 320u);
    gfx_qv_con2d_set(640, 480);
    gfx_qv_con2d_set(800, 600);
    EXPECT_EQ(gfx_current_native_viewport.width, 640u) << "the first size stays";
    EXPECT_FLOAT_EQ(gfx_current_native_aspect, 640.0f / 480.0f);
    gfx_qv_aspect_pin = 1;
    hudMode(0x10);
    EXPECT_EQ(rsp.aspect_mode, 0u) << "a 2D layout fills the window";
    // Must return to the view from before the first set; had the ignored 800 x 600 call saved the
    // current size, 640 x 480 would come back here.
    gfx_qv_con2d_set(0, 0);
    EXPECT_FALSE(gfx_qv_con2d);
    EXPECT_EQ(gfx_current_native_viewport.width, 320u);
    EXPECT_EQ(gfx_current_native_viewport.height, 240u);
    EXPECT_FLOAT_EQ(gfx_current_native_aspect, 4.0f / 3.0f);
}

} // namespace
