// Stage 44 (the armed start) in the real program: Z fires at frame 60, START
// at frame 110 opens the watch, which runs its states to fully open; the
// kill at step 330 closes the open watch, which runs back through the zoom
// out and the lowering to the weapons' return (state 8), and the dead
// player's view turns blood red. 430 frames, one tick a frame. The return to
// state 0 waits for the 60-tick tilt back (near frame 440), by which time the
// solo death camera has taken the view and the movement step that ticks the
// watch no longer runs.
//
// The HUD's and the watch screen's own checks (the magazine digits, the
// health arc, the watch model at the centre) join this run with their code.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include "../../tools/testcart_levels.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

class WatchRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_SMALL_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

// The states of the "pausebox: STATE a -> b" lines, in order.
std::vector<int> pauseStates(const std::string &o) {
    std::vector<int> out;
    const std::string key = "pausebox: STATE ";
    for (size_t at = o.find(key); at != std::string::npos; at = o.find(key, at + 1)) {
        int from = -1, to = -1;
        if (sscanf(o.c_str() + at + key.size(), "%d -> %d", &from, &to) != 2) continue;
        if (out.empty()) out.push_back(from);
        out.push_back(to);
    }
    return out;
}

TEST_F(WatchRun, TheWatchOpensAndTheKillClosesIt) {
    E2eEnv env = {{"QV_STAGE", std::to_string(TC_ARMED_STAGE)},
                  {"QV_STAGE_AFTER", "0"},
                  {"QV_FIXEDTICK", "1"},
                  {"QV_SHOT", "50"},
                  {"QV_HUDGAUGE", "1"},
                  {"QV_PAUSEDBG", "1"},
                  {"QV_WATCHDBG", "1"},
                  {"QV_AUTOBTN", "0x2000,60,61"},
                  {"QV_AUTOBTN2", "0x1000,110,111"},
                  {"QV_KILLJARN", "330"},
                  {"QV_FRAMES", "430"}};
    E2eRun r = runCart(env);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;
    EXPECT_EQ(pauseStates(o), (std::vector<int>{0, 1, 2, 3, 4, 5, 12, 6, 7, 8})) << o;
    const std::string log = e2eReadFile(dir + "/watchdbg.log");
    EXPECT_NE(log.find(" pausing 1"), std::string::npos) << log.substr(0, 400);
    // Shot 400: the dead player's view is red.
    const E2eShot shot(e2eReadFile(dir + "/shot_00400.bmp"));
    ASSERT_TRUE(shot.ok()) << o;
    int c[3];
    shot.pixel(shot.w / 2, shot.h / 2, c);
    EXPECT_GT(c[0], 100) << "blood red";
    EXPECT_GT(c[0], 2 * c[1]);
    EXPECT_GT(c[0], 2 * c[2]);
}

} // namespace
