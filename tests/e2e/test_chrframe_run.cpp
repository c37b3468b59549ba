// A guard drawn in the real program: stage 33 with the eye in room 1 facing
// guard A (one tick a frame; the picture at frame 150). The run ends once
// the character dump's second print (its player line at the 301st level
// tick, "t=301") is out, so that the dump reads the flags the visual update
// set; 400 frames only bound a run that never gets there (the level's first
// tick comes some pumps after the start, more on a loaded machine). Guard
// A's box on the picture holds its face's warm colour (red above green above
// blue, green above 40), which none of the stage's rooms gives; the
// character dump has A on screen and B (behind the eye, in room 2) not.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include "../../tools/testcart_envrooms.h"
#include "../../tools/testcart_levels.h"

#include <stdio.h>

#include <string>

namespace {

class ChrFrameRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_TINY_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

TEST_F(ChrFrameRun, GuardAStandsDrawnInView) {
    const std::string spawn = e2eSpawnArg(TC_DAM_GUARDA_SPAWN_X, TC_DAM_GUARDA_SPAWN_Y, TC_DAM_GUARDA_SPAWN_Z,
                                          TC_DAM_GUARDA_SPAWN_HEADING);
    E2eEnv env = {{"QV_STAGE", std::to_string(TC_ENV_FOG_STAGE)},
                  {"QV_STAGE_AFTER", "0"},
                  {"QV_SPAWNXYZ", spawn},
                  {"QV_CHRDUMP", "1"},
                  {"QV_AIDBG", "2"},
                  {"QV_SHOT", "150"},
                  {"QV_FIXEDTICK", "1"},
                  {"QV_FRAMES", "400"}};
    E2eRun r = runCartUntilText(env, "qv: jarn: t=301 ");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;
    EXPECT_NE(o.find("qv: spawnxyz ("), std::string::npos) << o;
    EXPECT_EQ(o.find("spawn is OFF-MESH"), std::string::npos) << o;

    const int chrA = kTcDamGuards[0].chrnum, chrB = kTcDamGuards[1].chrnum;
    const std::string a = e2eChrDumpLine(o, chrA, true), b = e2eChrDumpLine(o, chrB, true);
    EXPECT_NE(a.find(" onscr=1 "), std::string::npos) << a << "\n" << o;
    EXPECT_NE(b.find(" onscr=0 "), std::string::npos) << b << "\n" << o;

    const E2eShot shot(e2eReadFile(dir + "/shot_00150.bmp"));
    ASSERT_TRUE(shot.ok()) << o;
    int warm = 0;
    const int x0 = (int)(TC_DAM_GUARDA_BOX_X0 * (float)shot.w),
              x1 = (int)(TC_DAM_GUARDA_BOX_X1 * (float)shot.w);
    const int y0 = (int)(TC_DAM_GUARDA_BOX_Y0 * (float)shot.h),
              y1 = (int)(TC_DAM_GUARDA_BOX_Y1 * (float)shot.h);
    for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) {
            int c[3];
            shot.pixel(x, y, c);
            if (c[0] > c[1] && c[1] > c[2] && c[1] > 40) warm++;
        }
    }
    EXPECT_GT(warm, 0) << "no guard-coloured pixel in guard A's box";
}

} // namespace
