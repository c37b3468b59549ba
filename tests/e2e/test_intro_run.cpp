// Stage 47 in the real program: the intro stage. Its start pads are logged
// (one excluded), the overview camera runs until A is pressed at frame 150,
// the fade and the swirl follow, and the stage then plays in first person
// from pad 0. 430 frames, one tick a frame.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include "../../tools/testcart_levels.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace {

class IntroRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_SMALL_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

TEST_F(IntroRun, OverviewSkippedThenSwirlThenFirstPerson) {
    E2eEnv env = {{"QV_STAGE", std::to_string(TC_INTRO_STAGE)},
                  {"QV_STAGE_AFTER", "0"},
                  {"QV_AUTOBTN", "0x8000,150,151"},
                  {"QV_SHOT", "70"},
                  // One tick a frame, so frames and ticks line up whatever
                  // the machine's load.
                  {"QV_FIXEDTICK", "1"},
                  {"QV_FRAMES", "430"}};
    E2eRun r = runCart(env);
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
    // The press comes at the 150th poll of the program; the stage's first
    // tick comes a few frames after the first poll.
    EXPECT_NEAR(fields, 150.0f, 10.0f) << o.substr(at, 120);
    EXPECT_LT(fields, 150.5f) << o.substr(at, 120);
    const size_t by = o.find("by a skip press (buttons 0x8000)\n", at);
    EXPECT_NE(by, std::string::npos) << o.substr(at, 120);
    EXPECT_NE(o.find("qv: intro: Jarn swirl ended after", at), std::string::npos) << o;
    // Shot 420: first person from pad 0, looking into room 2 over room 1's
    // red floor.
    const E2eShot shot(e2eReadFile(dir + "/shot_00420.bmp"));
    ASSERT_TRUE(shot.ok()) << o;
    int c[3];
    shot.pixel(shot.w / 2, shot.h * 7 / 8, c);
    EXPECT_GT(c[0], 200) << "red floor";
    EXPECT_LT(c[1], 60);
}

} // namespace
