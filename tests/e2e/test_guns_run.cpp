// Stage 44 in the real program: the armed start. The player holds the pistol
// from pad 0, looks 45 degrees down and fires from tick 60 on: the fire
// trace names the right hand and the pistol, the firing sound takes its
// slot, a bullet meets room 1's floor ahead of the pad, and the pistol's
// first-person model shows in the lower right of the view. One tick a frame;
// the run ends once the fire trace's line comes, with the second press at
// tick 180 (the trace counts a second's shots when the next second's first
// shot is fired), after the floor hits and shot 100. 300 frames only bound a
// run that never gets there.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include "../../src/game/player/gunmodels_table.h"
#include "../../tools/testcart_levels.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace {

class GunsRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_SMALL_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

TEST_F(GunsRun, ThePistolFiresIntoTheFloorAndShows) {
    E2eEnv env = {{"QV_STAGE", std::to_string(TC_ARMED_STAGE)},
                  {"QV_STAGE_AFTER", "0"},
                  {"QV_SPAWNLOOK", "0,-45"},
                  {"QV_AUTOFIRE", "60"},
                  {"QV_FIREDBG", "1"},
                  {"QV_SNDDBG", "1"},
                  {"QV_DUMP_JARN", "1"},
                  {"QV_SHOT", "100"},
                  {"QV_FIXEDTICK", "1"},
                  {"QV_FRAMES", "300"}};
    E2eRun r = runCartUntilText(env, "firedbg: hand=0 item=4 ");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;
    EXPECT_NE(o.find("firedbg: hand=0 item=4 "), std::string::npos) << o;
    const size_t snd = o.find("qv: firesnd ");
    ASSERT_NE(snd, std::string::npos) << o;
    const std::string sndLine = o.substr(snd, o.find('\n', snd) - snd);
    EXPECT_NE(sndLine.find(" -> slot0"), std::string::npos) << sndLine;
    // A bullet meets room 1's floor (texture 1) ahead of pad 0 once the view
    // has settled 45 degrees down (the second press, at tick 180).
    const float floorY = TC_START_WORLD(TC_DAM_FLOOR_FILE);
    const float padX = TC_START_WORLD(kTcStartPads[0].pos[0]), padZ = TC_START_WORLD(kTcStartPads[0].pos[2]);
    int floorHits = 0;
    std::string hits;
    for (size_t at = o.find("bghit: texnum="); at != std::string::npos;
         at = o.find("bghit: texnum=", at + 1)) {
        int tex = -1, material = -1;
        float x = 0, y = 0, z = 0;
        if (sscanf(o.c_str() + at, "bghit: texnum=%d material=%d pos=(%f,%f,%f)", &tex, &material, &x, &y,
                   &z) != 5)
            continue;
        hits += o.substr(at, o.find('\n', at) - at) + "\n";
        const float ahead = z - padZ, aside = fabsf(x - padX);
        if (tex == 1 && fabsf(y - floorY) <= 2.0f && ahead > 20.0f && aside < ahead) floorHits++;
    }
    EXPECT_GT(floorHits, 0) << "floor at " << floorY << ", pad at (" << padX << ", " << padZ << ")\n" << hits;
    // Shot 100: the pistol's colour in the view's lower right third.
    const E2eShot shot(e2eReadFile(dir + "/shot_00100.bmp"));
    ASSERT_TRUE(shot.ok()) << o;
    // The model is shaded by the tile's colour: its hue, not its value.
    const float want[3] = {(float)(GUN_TC_RGBA_WPPK >> 24), (float)(GUN_TC_RGBA_WPPK >> 16 & 0xFF),
                           (float)(GUN_TC_RGBA_WPPK >> 8 & 0xFF)};
    int found = 0;
    for (int py = shot.h * 2 / 3; py < shot.h; py++) {
        for (int px = shot.w * 2 / 3; px < shot.w; px++) {
            int c[3];
            shot.pixel(px, py, c);
            if (c[0] < 40 || c[2] < 20) continue;
            const float k = (float)c[0] / want[0];
            bool near = true;
            for (int i = 1; i < 3; i++)
                near = near && fabsf((float)c[i] - want[i] * k) <= 12.0f;
            found += near;
        }
    }
    EXPECT_GT(found, 100) << "pixels of the pistol's colour in the lower right third";
}

} // namespace
