// The sky of stage 57 on screen: the real program in a window, spawned
// looking steeply up, prints the sky probe and shows the cloud tint in the
// upper rows instead of black.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include "../../tools/testcart_bgx.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

class SkyRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_SMALL_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

// Stage 57 takes the served sky-only default record, which has clouds.
TEST_F(SkyRun, LookingUpShowsTheClouds) {
#ifdef QV_TESTCART_PATH
    const std::string spawn = e2eSpawnArg(TC_BGX_VIEW_X, TC_BGX_VIEW_Y, TC_BGX_VIEW_Z, 0, 70);
    E2eEnv env = {{"QV_STAGE", "57"},   {"QV_STAGE_AFTER", "0"}, {"QV_SPAWNXYZ", spawn},
                  {"QV_FRAMES", "400"}, {"QV_SHOT", "100"},      {"QV_SKY_PROBE", "1"},
                  {"QV_SKY_NOMIP", "0"}};
    // Ended by the shot; QV_FRAMES only bounds a run that never gets there.
    E2eRun r = runCartUntil(env, "shot_00100.bmp");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("skyprobe: fovy="), std::string::npos) << r.output;
    const E2eShot shot(e2eReadFile(dir + "/shot_00100.bmp"));
    ASSERT_TRUE(shot.ok()) << r.output;
    // The upper quarter of the picture is not black.
    int lit = 0, seen = 0;
    for (int y = 0; y < shot.h / 4; y += 2) {
        for (int x = 0; x < shot.w; x += 4) {
            int c[3];
            shot.pixel(x, y, c);
            lit += c[0] + c[1] + c[2] > 60;
            seen++;
        }
    }
    EXPECT_GT(lit, seen / 2) << "cloud tint in the upper rows";
#endif
}

} // namespace
