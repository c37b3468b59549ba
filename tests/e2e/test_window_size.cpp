// Window sizes no window can have: the real program under the test's X
// server must still start, fit its window to the display, and never save a
// size its window never had.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace {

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

class WindowAskedSize : public ::testing::TestWithParam<AskedSize> {
  protected:
    void SetUp() override {
#ifndef QV_TESTCART_PATH
        GTEST_SKIP() << "no test cartridge in this build";
#else
        if (!e2eFileExists(QV_TESTCART_PATH)) GTEST_SKIP() << "the test cartridge was not built";
        const char *display = getenv("DISPLAY");
        if (!display || !display[0]) GTEST_SKIP() << "no X server (run the tests under xvfb-run)";
        dir = e2eMakeProgramDir();
        ASSERT_FALSE(dir.empty());
#endif
    }
    void TearDown() override {
        if (!dir.empty()) e2eRemoveDir(dir);
    }
    std::string dir;
};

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
        EXPECT_LE(winH, dispH + 1) << out;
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
