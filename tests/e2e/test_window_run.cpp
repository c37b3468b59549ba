// The real program in a window under the X server the test command provides:
// a bounded run on the test cartridge opens the window and its GL context,
// runs its frames on the main thread or on the render thread, logs its
// statistics, writes a screenshot of the window's size and exits cleanly;
// window sizes no window can have still start it.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <ostream>
#include <string>

namespace {

class WindowRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_SMALL_WINDOW_INI E2E_CONSOLE_RATE_INI); }

    E2eRun run(const char *renderThread, const char *shotEvery = "40") {
        // Real pacing: the statistics line comes half a second after the
        // first frame, which unpaced frames may not last; 45 paced ones last
        // three quarters of a second, a slower machine's longer.
        E2eEnv env = {{"QV_FRAMES", "45"}, {"QV_SHOT", shotEvery}, {"QV_WARPCLOCK", "0"}};
        if (renderThread) env.push_back({"QV_RENDERTHREAD", renderThread});
        return runCart(env);
    }

    // The screenshot's header agrees with the drawable the window manager logged.
    void expectScreenshotOfTheWindow(const std::string &out, const char *shot = "shot_00040.bmp") {
        int dw = 0, dh = 0;
        size_t at = out.find("SDL: drawable ");
        ASSERT_NE(at, std::string::npos) << out;
        ASSERT_EQ(sscanf(out.c_str() + at, "SDL: drawable %dx%d", &dw, &dh), 2);
        EXPECT_NE(out.find(std::string("gfx: wrote ") + shot + " ("), std::string::npos) << out;
        std::string bmp = e2eReadFile(dir + "/" + shot);
        ASSERT_GE(bmp.size(), 54u) << "no screenshot";
        auto u32 = [&](size_t o) {
            uint32_t v;
            memcpy(&v, bmp.data() + o, 4);
            return v;
        };
        auto u16 = [&](size_t o) {
            uint16_t v;
            memcpy(&v, bmp.data() + o, 2);
            return v;
        };
        EXPECT_EQ(bmp.substr(0, 2), "BM");
        EXPECT_EQ(u32(10), 54u);
        EXPECT_EQ(u32(14), 40u);
        EXPECT_EQ((int)u32(18), dw);
        EXPECT_EQ((int)u32(22), dh);
        EXPECT_EQ(u16(26), 1u);
        EXPECT_EQ(u16(28), 24u);
        uint32_t stride = (3u * (uint32_t)dw + 3u) & ~3u;
        EXPECT_EQ(u32(34), stride * (uint32_t)dh);
        EXPECT_EQ(u32(2), 54u + stride * (uint32_t)dh);
        EXPECT_EQ(bmp.size(), 54u + stride * (uint32_t)dh);
    }

    void expectCommonLines(const E2eRun &r) {
        const std::string &out = r.output;
        ASSERT_FALSE(r.timedOut) << out;
        EXPECT_EQ(r.exitCode, 0) << out;
        EXPECT_NE(out.find("qv: video: creating window + GL context\n"), std::string::npos) << out;
        EXPECT_NE(out.find("SDL: created GL"), std::string::npos) << out;
        EXPECT_NE(out.find("GL: renderer: "), std::string::npos) << out;
        EXPECT_NE(out.find("qv: video: window + GL context up\n"), std::string::npos) << out;
        EXPECT_NE(out.find("qv: video: config: maxfps=60 vsync="), std::string::npos) << out;
        EXPECT_NE(out.find("qv: sys: build "), std::string::npos) << out;
        EXPECT_NE(out.find("qv: stats: "), std::string::npos) << out;
        EXPECT_NE(out.find("qv: frame limit reached: frames=45 gfxtasks="), std::string::npos) << out;
        EXPECT_EQ(out.find("qv: FATAL"), std::string::npos) << out;
    }

};

TEST_F(WindowRun, FramesOnTheMainThread) {
    E2eRun r = run(nullptr);
    expectCommonLines(r);
    EXPECT_NE(r.output.find("qv: video: render thread OFF (auto; tickhz=60)\n"), std::string::npos) << r.output;
    expectScreenshotOfTheWindow(r.output);
}

// The render thread draws what it can and the game does not wait for it:
// under the emulator the front end's first frame holds it for seconds while
// the software renderer compiles its shaders, and only a handful of the 45
// frames are drawn. The shot is of the first drawn frame.
TEST_F(WindowRun, FramesOnTheRenderThread) {
    E2eRun r = run("1", "1");
    expectCommonLines(r);
    EXPECT_NE(r.output.find("qv: video: render thread ON (QV_RENDERTHREAD; tickhz=60)\n"), std::string::npos)
        << r.output;
    expectScreenshotOfTheWindow(r.output, "shot_00001.bmp");
}

struct AskedSize {
    const char *name;
    const char *mode; // the fullscreen setting
    int w, h;
};

void PrintTo(const AskedSize &c, std::ostream *os) { *os << c.name; }

// The number after "key=" in the settings text, or -1.
int iniNumber(const std::string &ini, const std::string &key) {
    size_t at = ini.find("\n" + key + "=");
    if (at == std::string::npos) return -1;
    return atoi(ini.c_str() + at + key.size() + 2);
}

// Window sizes no window can have: the program must still start, fit its
// window to the display, and never save a size its window never had.
class WindowAskedSize : public WindowRun, public ::testing::WithParamInterface<AskedSize> {};

TEST_P(WindowAskedSize, StartsFitsAndSavesOnlyARealSize) {
#ifdef QV_TESTCART_PATH
    const AskedSize &c = GetParam();
    char ini[256];
    snprintf(ini, sizeof ini, "[display]\nwindow_width=%d\nwindow_height=%d\nfullscreen=%s\n", c.w, c.h, c.mode);
    e2eWriteFile(dir + "/qvmp.ini", ini);
    E2eRun r = e2eRunProgram(dir, {QV_TESTCART_PATH}, {{"QV_FRAMES", "20"}});
    const std::string &out = r.output;
    ASSERT_FALSE(r.timedOut) << out;
    EXPECT_EQ(r.exitCode, 0) << out;
    EXPECT_EQ(out.find("qv: FATAL"), std::string::npos) << out;
    EXPECT_EQ(out.find("Window is too large"), std::string::npos) << out;
    EXPECT_NE(out.find("SDL: created GL"), std::string::npos) << out;
    EXPECT_NE(out.find(" is more than display 0 can take ("), std::string::npos) << out;

    int dispW = 0, dispH = 0, winW = 0, winH = 0;
    size_t at = out.find("SDL: display 0 '");
    ASSERT_NE(at, std::string::npos) << out;
    at = out.find("' ", at);
    ASSERT_EQ(sscanf(out.c_str() + at, "' %dx%d", &dispW, &dispH), 2) << out;
    // The window's line after fitting: "SDL: window WxH at (x,y) display d".
    int winX = 0;
    at = out.find("SDL: window ", out.find("SDL: created GL"));
    while (at != std::string::npos && sscanf(out.c_str() + at, "SDL: window %dx%d at (%d", &winW, &winH, &winX) != 3)
        at = out.find("SDL: window ", at + 1);
    ASSERT_NE(at, std::string::npos) << out;

    std::string saved = e2eReadFile(dir + "/qvmp.ini");
    if (std::string(c.mode) == "windowed") {
        // The window is fitted to its display, and that is the size saved.
        EXPECT_LE(winW, dispW) << out;
        EXPECT_LE(winH, dispH) << out;
        EXPECT_NE(out.find("is bigger than display 0"), std::string::npos) << out;
        EXPECT_EQ(iniNumber(saved, "window_width"), winW) << saved << out;
        EXPECT_EQ(iniNumber(saved, "window_height"), winH) << saved << out;
    } else {
        // A borderless window was never windowed: the file keeps what the
        // player wrote.
        EXPECT_EQ(out.find("qv: qvmp.ini: saved window "), std::string::npos) << out;
        EXPECT_EQ(iniNumber(saved, "window_width"), c.w) << saved;
        EXPECT_EQ(iniNumber(saved, "window_height"), c.h) << saved;
    }
#endif
}

const AskedSize kAskedSizes[] = {
    {"windowed_width_past_sdl", "windowed", 16385, 600},
    {"windowed_both_far_too_big", "windowed", 20000, 20000},
    {"borderless_both_far_too_big", "borderless", 20000, 20000},
    {"borderless_height_past_sdl", "borderless", 800, 16385},
};

INSTANTIATE_TEST_SUITE_P(Sizes, WindowAskedSize, ::testing::ValuesIn(kAskedSizes),
                         [](const ::testing::TestParamInfo<AskedSize> &i) { return std::string(i.param.name); });

} // namespace
