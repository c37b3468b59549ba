// The home-computer emulator in the real program: QV_MENU=z enters menu
// state 25 through the switch screen at tick 10, which starts snapshot 0 of
// the test cartridge; A is held from the pad layer's 60th sample take on.
// (The emulator's pad mapping takes the tick's samples again, so that count
// runs twice as fast while it runs: A is held to the end.) The picture at
// frame 100 shows the snapshot's colour bars at 1:1 in the middle of the
// console picture, its bright row at full intensity and the cell of key 0
// lit, with black around it: the tiles the program rewrites are imported
// again.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include "../../tools/testcart_homecomputer.h"

#include <stdlib.h>

#include <string>

namespace {

class HomeComputerRun : public E2eCartTest {
protected:
    void SetUp() override { cartSetUp(true, E2E_NATIVE_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

// Picture (32, 24)-(288, 216) of the 320x240 window: one pixel a
// Spectrum pixel.
const int kLeft = 32, kTop = 24;

void expectColour(const E2eShot &shot, int x, int y, int r, int g, int b, const char *what) {
    int c[3];
    shot.pixel(x, y, c);
    const int tol = 24;
    EXPECT_NEAR(c[0], r, tol) << what << " at " << x << "," << y;
    EXPECT_NEAR(c[1], g, tol) << what << " at " << x << "," << y;
    EXPECT_NEAR(c[2], b, tol) << what << " at " << x << "," << y;
}

TEST_F(HomeComputerRun, SnapshotZeroShowsItsBarsAndTheHeldKey) {
    E2eEnv env = {{"QV_MENU", "z,10"}, {"QV_AUTOBTN", "0x8000,60,100000"}, {"QV_FRAMES", "120"},
                  {"QV_SHOT", "100"},  {"QV_FIXEDTICK", "1"}};
    E2eRun r = runCart(env);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;
    EXPECT_NE(o.find("qv: QV_MENU harness: menu=25\n"), std::string::npos) << o;
    EXPECT_EQ(o.find("qv: spectrum:"), std::string::npos) << o;

    const E2eShot shot(e2eReadFile(dir + "/shot_00100.bmp"));
    ASSERT_TRUE(shot.ok()) << o;
    ASSERT_EQ(shot.w, 320);
    ASSERT_EQ(shot.h, 240);
    // Normal colours at 16 of 31, bright ones at 31.
    const int normal = 132, bright = 255;
    for (int c = 0; c < 8; c++) {
        const int x = kLeft + 32 * c + 16;
        expectColour(shot, x, kTop + 32, (c & 2) ? normal : 0, (c & 4) ? normal : 0, (c & 1) ? normal : 0, "bar");
        expectColour(shot, x, kTop + TC_SPEC_BRIGHT_ROW * 8 + 4, (c & 2) ? bright : 0, (c & 4) ? bright : 0,
                     (c & 1) ? bright : 0, "bright row");
    }
    // Key 0 (half-row 4, bit 0) lit in bright white; key 1 of that row idle.
    expectColour(shot, kLeft + 4, kTop + (TC_SPEC_KEY_ROW0 + 4) * 8 + 4, bright, bright, bright, "key 0");
    expectColour(shot, kLeft + 12, kTop + (TC_SPEC_KEY_ROW0 + 4) * 8 + 4, 0, 0, normal, "key 9");
    // No border: black outside the picture.
    expectColour(shot, kLeft / 2, 120, 0, 0, 0, "left of the picture");
    expectColour(shot, 320 - kLeft / 2, 120, 0, 0, 0, "right of the picture");
    expectColour(shot, 160, kTop / 2, 0, 0, 0, "above the picture");
    expectColour(shot, 160, 240 - kTop / 2, 0, 0, 0, "below the picture");
}

} // namespace
