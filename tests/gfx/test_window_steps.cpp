// The window manager's pure steps: frame limiter cadence, fitting an
// oversized window, the borderless extra line and the screenshot file.
#include <gtest/gtest.h>

#include "gfx/gfx_sdl2.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

// Checks the window manager's calculations through plain function calls, mostly as tables of
// inputs and expected results, without opening a window. The fit, placement and size tests pass in
// made-up displays and modes, so their results do not depend on the machine. The screenshot tests
// write small BMP files into a directory of their own and compare bytes. Two tests touch process
// state: one changes an environment variable and puts it back, the other reads the remembered
// geometry and skips if a window is open.
TEST(WindowLimiter, DeadlineStepsByTargetRate) {
    // A second is 10,000,000 units, and the division drops the fraction: 10,000,000 / 120 =
    // 83333.33 gives 83333.
    EXPECT_EQ(gfx_sdl_limiter_deadline(0, 120), 83333);
    EXPECT_EQ(gfx_sdl_limiter_deadline(1000000, 60), 1000000 + 166666);
    // The first limited frame finds its deadline long past and restarts the
    // cadence from the present.
    EXPECT_EQ(gfx_sdl_limiter_settle(gfx_sdl_limiter_deadline(0, 120), 5000000000LL, false), 5000000000LL);
}

// The limiter steps aside when the pump has a known rate, above 0, that is not higher than the
// limit: a limit of 144 with a 60 Hz pump defers, while limits of 30 or 59 would be exceeded by it
// and do not.
TEST(WindowLimiter, DefersToAPumpThatPacesAtARateTheLimitAllows) {
    struct {
        int fps, pumpHz;
        bool defers;
    } cases[] = {{60, 60, true}, {144, 60, true}, {30, 60, false}, {60, 0, false}, {59, 60, false}};
    for (const auto &c : cases)
        EXPECT_EQ(gfx_sdl_limiter_defers(c.fps, c.pumpHz), c.defers) << c.fps << " " << c.pumpHz;
}

// After a sleep, lateness under 10000 units returns the deadline itself, so a frame timed from it
// makes up the slip: with 5000 late, the next 60 fps deadline is still 10166666. From 10000 on, or
// without a sleep, the present is returned, so that missed time is not chased by a burst of short
// frames.
TEST(WindowLimiter, LateWakeRestartsCadenceButSmallSlipKeepsIt) {
    const int64_t deadline = 10000000;
    struct {
        int64_t lateBy; // 100 ns units after the deadline
        bool slept;
        int64_t expected;
    } cases[] = {
        {5000, true, deadline},          // 0.5 ms late: keep the cadence
        {9999, true, deadline},          // just under 1 ms
        {10000, true, deadline + 10000}, // 1 ms: restart from now
        {20000, true, deadline + 20000}, // 2 ms late
        {0, false, deadline},            // spun only: now equals the deadline
        {3000, false, deadline + 3000},  // no sleep: always the present
    };
    for (const auto &c : cases) {
        EXPECT_EQ(gfx_sdl_limiter_settle(deadline, deadline + c.lateBy, c.slept), c.expected)
            << "late " << c.lateBy << " slept " << c.slept;
    }
}

// 1680x1050 has more pixels than 1600x900, but its 1050 lines pass the 1001 available, so it is
// not picked. In the last row the three modes all have 720,000 pixels, and the first in the list
// wins.
TEST(WindowFit, PicksTheLargestModeWithinTheClientArea) {
    // A 1920x1080 display, usable 1920x1040, borders 31, 8, 8, 8: 1904 x 1001.
    const std::vector<int> desktop = {1920, 1080, 1680, 1050, 1600, 900, 1280, 1024, 1280, 720};
    struct Case {
        const char *what;
        std::vector<int> modes; // width, height pairs
        int areaW, areaH;
        int wantW, wantH;
    } cases[] = {
        {"1600x900's 1,440,000 pixels beat 1280x1024's 1,310,720", desktop, 1904, 1001, 1600, 900},
        {"no mode fits: the client area", {1920, 1080}, 1904, 1001, 1904, 1001},
        {"no mode fits and the area is tiny: the 320x240 floor", {1920, 1080}, 200, 100, 320, 240},
        {"no modes at all: the client area", {}, 800, 600, 800, 600},
        {"equal pixel counts keep the earlier mode", {1200, 600, 900, 800, 800, 900}, 1904, 1001, 1200, 600},
    };
    for (const Case &c : cases) {
        int fw = 0, fh = 0;
        gfx_sdl_fit_pick(c.modes.empty() ? nullptr : c.modes.data(), (int)c.modes.size() / 2, c.areaW, c.areaH,
                         &fw, &fh);
        EXPECT_EQ(fw, c.wantW) << c.what;
        EXPECT_EQ(fh, c.wantH) << c.what;
    }
}

TEST(WindowBorderless, ExtraLineUnlessExactSwitchOn) {
    const char *old = getenv("QV_BORDERLESS_EXACT");
    // Copied because the setenv calls below can invalidate the pointer from getenv.
    std::string saved = old ? old : "";
    struct {
        const char *value; // null: unset
        int extra;
    } cases[] = {{nullptr, 1}, {"1", 0}, {"yes", 0}, {"0", 1}, {"", 1}};
    for (const auto &c : cases) {
        if (c.value) {
            setenv("QV_BORDERLESS_EXACT", c.value, 1);
        } else {
            unsetenv("QV_BORDERLESS_EXACT");
        }
        EXPECT_EQ(gfx_sdl_borderless_extra_line(), c.extra) << (c.value ? c.value : "(unset)");
    }
    if (old) {
        setenv("QV_BORDERLESS_EXACT", saved.c_str(), 1);
    } else {
        unsetenv("QV_BORDERLESS_EXACT");
    }
}

TEST(WindowPlacement, PointInsideDisplayBounds) {
    // Left and top edges inclusive, right and bottom exclusive.
    EXPECT_TRUE(gfx_sdl_rect_holds(0, 0, 1920, 1080, 0, 0));
    EXPECT_TRUE(gfx_sdl_rect_holds(0, 0, 1920, 1080, 1919, 1079));
    EXPECT_FALSE(gfx_sdl_rect_holds(0, 0, 1920, 1080, 1920, 10));
    EXPECT_FALSE(gfx_sdl_rect_holds(0, 0, 1920, 1080, 10, 1080));
    // At x = -1920 with width 1920 the last column inside is -1, as -1920 + 1920 = 0 is already
    // outside.
    EXPECT_TRUE(gfx_sdl_rect_holds(-1920, 0, 1920, 1080, -1, 5));
    EXPECT_FALSE(gfx_sdl_rect_holds(1920, 0, 1920, 1080, 1919, 5));
}

// An unreadable file gives an empty vector, which the callers' size assertions catch before a byte
// is indexed.
static std::vector<unsigned char> slurp(const std::string &path) {
    std::vector<unsigned char> b;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return b;
    int c;
    while ((c = fgetc(f)) != EOF)
        b.push_back((unsigned char)c);
    fclose(f);
    return b;
}

// Needs off + 3 below b.size(), which the tests assert first. The top byte is widened to unsigned
// before the shift, since 0x80 << 24 does not fit an int.
static uint32_t le32(const std::vector<unsigned char> &b, size_t off) {
    return b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | ((uint32_t)b[off + 3] << 24);
}

class WindowScreenshot : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qv_shot_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) ADD_FAILURE() << "could not remove " << dir;
    }
    std::string dir;
};

// 58 is a 14-byte file header, a 40-byte info header, one 3-byte pixel and 1 byte that pads the
// row to 4.
TEST_F(WindowScreenshot, OnePixelFileIs58BytesWithBgrPadding) {
    const uint8_t rgb[3] = {0x11, 0x22, 0x33};
    std::string path = dir + "/shot_00001.bmp";
    ASSERT_EQ(gfx_sdl_write_bmp(path.c_str(), rgb, 1, 1), 0);
    std::vector<unsigned char> b = slurp(path);
    ASSERT_EQ(b.size(), 58u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), 58u);  // file size
    EXPECT_EQ(le32(b, 10), 54u); // pixel offset
    EXPECT_EQ(le32(b, 14), 40u); // info header
    EXPECT_EQ(le32(b, 18), 1u);  // width
    EXPECT_EQ(le32(b, 22), 1u);  // height (bottom-up)
    EXPECT_EQ(b[26] | (b[27] << 8), 1);
    EXPECT_EQ(b[28] | (b[29] << 8), 24);
    EXPECT_EQ(le32(b, 30), 0u); // no compression
    EXPECT_EQ(le32(b, 34), 4u); // image size: one padded row
    EXPECT_EQ(b[54], 0x33);     // B
    EXPECT_EQ(b[55], 0x22);     // G
    EXPECT_EQ(b[56], 0x11);     // R
    EXPECT_EQ(b[57], 0x00);     // padding
}

TEST_F(WindowScreenshot, RowsKeepReadOrderAndPadToFourBytes) {
    // 5 x 2: stride 16 (15 rounded up); rows bottom-up as read.
    std::vector<uint8_t> rgb(5 * 2 * 3);
    // Each byte holds its own index, so a value in the file tells which input byte it came from.
    for (size_t i = 0; i < rgb.size(); i++)
        rgb[i] = (uint8_t)i;
    std::string path = dir + "/s.bmp";
    ASSERT_EQ(gfx_sdl_write_bmp(path.c_str(), rgb.data(), 5, 2), 0);
    std::vector<unsigned char> b = slurp(path);
    ASSERT_EQ(b.size(), 54u + 32u);
    EXPECT_EQ(le32(b, 34), 32u);
    EXPECT_EQ(b[54 + 0], 2); // first row, first pixel: B = rgb[2]
    EXPECT_EQ(b[54 + 2], 0);
    EXPECT_EQ(b[54 + 15], 0);  // padding byte
    EXPECT_EQ(b[54 + 16], 17); // second row, first pixel: B = rgb[15 + 2]
}

TEST_F(WindowScreenshot, UnwritableOrEmptyTakesNoShot) {
    const uint8_t rgb[3] = {1, 2, 3};
    EXPECT_EQ(gfx_sdl_write_bmp((dir + "/missing/x.bmp").c_str(), rgb, 1, 1), -1);
    EXPECT_EQ(gfx_sdl_write_bmp((dir + "/zero.bmp").c_str(), rgb, 0, 1), -1);
    // A refused size leaves no file behind.
    EXPECT_NE(access((dir + "/zero.bmp").c_str(), F_OK), 0);
}

TEST(WindowSavedGeometry, NothingRememberedBeforeAWindow) {
    // The remembered state belongs to the process, so a window opened by an earlier test would
    // make the expectations below wrong.
    if (gfx_sdl_get_window()) GTEST_SKIP() << "a window is already open in this process";
    int x = -7, y = -7, w = -7, h = -7, d = -7;
    EXPECT_EQ(gfx_sdl_get_saved_geometry(&x, &y, &w, &h, &d), 0);
    EXPECT_EQ(x, -7);
    EXPECT_EQ(gfx_vsync_pacing(), 0);
    EXPECT_EQ(gfx_display_refresh_hz(), 0);
}

namespace {
GfxWindowInitSettings placementSettings(int x, int y, bool hasPos, int display, bool centered) {
    GfxWindowInitSettings s = {};
    s.title = "t";
    s.width = 640;
    s.height = 480;
    s.x = x;
    s.y = y;
    s.has_position = hasPos;
    s.display = display;
    s.centered = centered;
    return s;
}
} // namespace

TEST(WindowPlacement, RememberedPositionCentredFallbackAndCentredOverride) {
    // Two displays side by side: 1920x1080 at 0, 2560x1440 at 1920.
    const GfxSdlBounds two[] = {{0, 0, 1920, 1080, true}, {1920, 0, 2560, 1440, true}};
    // A remembered position wins if the point 8 right and 8 below it lies on a display: 2000, 50
    // tests 2008, 58, inside display 1. Failing that, the window is centred on the preferred
    // display, at x = 1920 + 1280 - 320 = 2880 for display 1, or put at 100, 100 if there is none.
    // The centred setting overrides this and uses the size in the last two arguments, giving 640,
    // 300 even with display 1 preferred.
    struct {
        const char *what;
        int x, y;
        bool hasPos;
        int display;
        bool centered;
        int wantX, wantY, wantPreferred, wantHeld;
    } cases[] = {
        {"remembered on display 1", 2000, 50, true, 0, false, 2000, 50, 0, 1},
        {"(x+8, y+8) just inside", -8, -8, true, -1, false, -8, -8, -1, 0},
        {"off every display, preferred 1", 9000, 9000, true, 1, false, 1920 + 1280 - 320, 720 - 240, 1, -1},
        {"off every display, none preferred", 9000, 9000, true, -1, false, 100, 100, -1, -1},
        {"preferred out of range counts as none", 0, 0, false, 5, false, 100, 100, -1, -1},
        {"no position, preferred 0", 0, 0, false, 0, false, 960 - 320, 540 - 240, 0, -1},
        {"centered beats the remembered position", 2000, 50, true, 1, true, 1920 / 2 - 320, 1080 / 2 - 240, 1,
         1},
    };
    for (const auto &c : cases) {
        GfxWindowInitSettings s = placementSettings(c.x, c.y, c.hasPos, c.display, c.centered);
        GfxSdlPlacement p = gfx_sdl_choose_position(&s, two, 2, 1920, 1080);
        EXPECT_EQ(p.x, c.wantX) << c.what;
        EXPECT_EQ(p.y, c.wantY) << c.what;
        EXPECT_EQ(p.preferred, c.wantPreferred) << c.what;
        EXPECT_EQ(p.held_by, c.wantHeld) << c.what;
    }
}

// The numbers would hold the point 18, 18; only the false flag rules the display out, both for the
// remembered position and for centring.
TEST(WindowPlacement, UnreadableBoundsNeverHoldAPosition) {
    const GfxSdlBounds bad[] = {{0, 0, 1920, 1080, false}};
    GfxWindowInitSettings s = placementSettings(10, 10, true, 0, false);
    GfxSdlPlacement p = gfx_sdl_choose_position(&s, bad, 1, -1, -1);
    EXPECT_EQ(p.held_by, -1);
    EXPECT_EQ(p.x, 100); // preferred display's bounds unknown too
    EXPECT_EQ(p.y, 100);
    s.centered = true; // display 0's mode unreadable: no override
    p = gfx_sdl_choose_position(&s, bad, 1, -1, -1);
    EXPECT_EQ(p.x, 100);
}

// An asked size is brought within what SDL creates and the display can take
// before the window exists; sizes a window can have pass unchanged, so the
// fit step still sees a window bigger than its display.
TEST(WindowAskedSize, BroughtWithinSdlAndTheDisplay) {
    const GfxSdlBounds fullHd = {0, 0, 1920, 1080, true};
    const GfxSdlBounds unknown = {0, 0, 1920, 1080, false};
    const GfxSdlBounds huge = {0, 0, 15360, 8640, true};
    // Each side is handled alone. One above 16384 becomes twice the display's side, or 16384 if
    // that is smaller or the bounds are unknown: 20000 x 20000 gives 3840 x 2160 on the first
    // display, and 16384 x 16384 on the huge one, whose doubled sides are 30720 and 17280. A side
    // below 1 becomes 1.
    struct Case {
        const char *what;
        int w, h;
        const GfxSdlBounds *display;
        int wantW, wantH;
        bool changed;
    } cases[] = {
        {"fits", 1280, 720, &fullHd, 1280, 720, false},
        {"bigger than the display, left to the fit step", 2560, 1600, &fullHd, 2560, 1600, false},
        {"twice the display exactly", 3840, 2160, &fullHd, 3840, 2160, false},
        {"one past SDL's limit", 16385, 600, &fullHd, 3840, 600, true},
        {"both sides far too big", 20000, 20000, &fullHd, 3840, 2160, true},
        {"height alone", 800, 16385, &fullHd, 800, 2160, true},
        {"display unknown: SDL's limit", 20000, 16384, &unknown, 16384, 16384, true},
        {"no display at all", 16385, 100, nullptr, 16384, 100, true},
        {"a display whose double passes SDL's limit", 20000, 20000, &huge, 16384, 16384, true},
        {"empty side", 0, -5, &fullHd, 1, 1, true},
    };
    for (const Case &c : cases) {
        int w = c.w, h = c.h;
        EXPECT_EQ(gfx_sdl_bring_within(&w, &h, c.display), c.changed) << c.what;
        EXPECT_EQ(w, c.wantW) << c.what;
        EXPECT_EQ(h, c.wantH) << c.what;
    }
}
