// Stage 47 in the real program: the intro stage. Its start pads are logged
// (one excluded), the overview camera shows its caption in the large bold
// font and runs until A is pressed at tick 138, the fade to black and the
// swirl follow, and the stage then plays in first person from pad 0. One
// tick a frame, a shot every 66 frames: the first before the caption, the
// second with it just before the press, the third at the fade's darkest
// (60 ticks after the press), the fifth and last, which ends the run, some
// 10 ticks after the swirl's end (180 ticks after the press).
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include "game/player/jarnfade.h"

#include "../../tools/testcart_levels.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace {

class IntroRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_NATIVE_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

TEST_F(IntroRun, OverviewSkippedThenSwirlThenFirstPerson) {
    E2eEnv env = {{"QV_STAGE", std::to_string(TC_INTRO_STAGE)},
                  {"QV_STAGE_AFTER", "0"},
                  {"QV_AUTOBTN", "0x8000,138,139"},
                  {"QV_SHOT", "66"},
                  // One tick a frame, so frames and ticks line up whatever
                  // the machine's load.
                  {"QV_FIXEDTICK", "1"},
                  // Only a bound: the run ends on its last shot, as a loaded
                  // machine needs more retraces for as many frames.
                  {"QV_FRAMES", "1300"}};
    E2eRun r = runCartUntil(env, "shot_00330.bmp");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;
    EXPECT_NE(o.find("qv: romdata: setup UsetuplueZ "), std::string::npos) << o;
    // The start pads: pad 1 lies on no tile.
    char line[160];
    const char *names[TC_START_PADS] = {"p1a", "p9z", "p2a"};
    const int index[TC_START_PADS] = {0, 1, 1};
    for (int i = 0; i < TC_START_PADS; i++) {
        snprintf(line, sizeof line, "qv: startpad %d = pad %d (%s) stanroom=%d ", index[i], i, names[i],
                 kTcStartPads[i].room);
        const size_t at = o.find(line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << o;
        const std::string whole = o.substr(at, o.find('\n', at) - at);
        EXPECT_EQ(whole.find(" - EXCLUDED (no sound tile under pad)") != std::string::npos, i == 1) << whole;
    }
    // The overview ends at the press, then the swirl ends.
    const char *ended = "qv: intro: overview camera ended at ";
    const size_t at = o.find(ended);
    ASSERT_NE(at, std::string::npos) << o;
    const float fields = strtof(o.c_str() + at + strlen(ended), nullptr);
    // The press comes at the program's 138th tick; the stage's first tick
    // comes a few ticks after the program's first.
    EXPECT_NEAR(fields, 138.0f, 10.0f) << o.substr(at, 120);
    EXPECT_LT(fields, 138.5f) << o.substr(at, 120);
    const size_t by = o.find("by a skip press (buttons 0x8000)\n", at);
    EXPECT_NE(by, std::string::npos) << o.substr(at, 120);
    EXPECT_NE(o.find("qv: intro: Jarn swirl ended after", at), std::string::npos) << o;
    // Shot 132: the caption (shown at the overview's 120th tick) in white,
    // outlined in grey, where the bottom box puts it: its first glyph's left
    // edge 30 in from the view's left, its top 12 above the view's bottom
    // (no ammo counter, clock, gadget name or timer in the way) in a 320 x 240
    // view. The test cartridge's large bold font draws 11-row glyphs, the
    // small one 8-row ones: only the bold font reaches the caption's tenth row.
    // Shot 66, before the caption, has no white there.
    {
        const E2eShot before(e2eReadFile(dir + "/shot_00066.bmp")), shot(e2eReadFile(dir + "/shot_00132.bmp"));
        ASSERT_TRUE(before.ok() && shot.ok()) << o;
        ASSERT_EQ(shot.w, 320);
        ASSERT_EQ(shot.h, 240);
        const int left = HUDMSG_BOTTOM_LEFT, top = shot.h - HUDMSG_BOTTOM_RAISE;
        auto white = [](const E2eShot &s, int x, int y) {
            int c[3];
            s.pixel(x, y, c);
            return c[0] > 200 && c[1] > 200 && c[2] > 200;
        };
        auto whiteIn = [&](const E2eShot &s, int x0, int x1, int y0, int y1) {
            int n = 0;
            for (int y = y0; y < y1; y++)
                for (int x = x0; x < x1; x++) n += white(s, x, y);
            return n;
        };
        EXPECT_EQ(whiteIn(before, 0, shot.w, top - 2, shot.h), 0) << "no caption yet in shot 66";
        EXPECT_EQ(whiteIn(shot, 0, left, top - 2, shot.h), 0) << "nothing white left of the caption";
        EXPECT_EQ(whiteIn(shot, 0, shot.w, top - 20, top - 1), 0) << "nor above its outline";
        EXPECT_GT(whiteIn(shot, left, shot.w, top + 9, top + 11), 8) << "glyph rows of the bold font";
        // The first glyph's left edge (its kerning step may move it a pixel
        // right of the pen) with its grey outline beside it.
        int edge = left;
        while (edge < left + 3 && whiteIn(shot, edge, edge + 1, top, shot.h) == 0) edge++;
        EXPECT_LT(edge, left + 3) << "the first glyph's left edge";
        int outline = 0;
        for (int y = top; y < shot.h; y++) {
            int c[3];
            shot.pixel(edge - 1, y, c);
            outline += c[0] == c[1] && c[1] == c[2] && c[0] > 60 && c[0] < 140;
        }
        EXPECT_GT(outline, 8) << "the grey outline left of the first glyph";
    }
    // Shot 198: the fade to black the skip started at tick 138 has run its
    // 60 ticks.
    {
        const E2eShot shot(e2eReadFile(dir + "/shot_00198.bmp"));
        ASSERT_TRUE(shot.ok()) << o;
        int brightest = 0;
        for (int y = 0; y < shot.h; y += 2)
            for (int x = 0; x < shot.w; x += 2) {
                int c[3];
                shot.pixel(x, y, c);
                for (int k = 0; k < 3; k++) brightest = c[k] > brightest ? c[k] : brightest;
            }
        EXPECT_LT(brightest, 40) << "near-black at the fade's end";
    }
    // Shot 330: first person from pad 0, looking into room 2 over room 1's
    // red floor.
    const E2eShot shot(e2eReadFile(dir + "/shot_00330.bmp"));
    ASSERT_TRUE(shot.ok()) << o;
    int c[3];
    shot.pixel(shot.w / 2, shot.h * 7 / 8, c);
    EXPECT_GT(c[0], 200) << "red floor";
    EXPECT_LT(c[1], 60);
}

} // namespace
