// Stage 33 in the real program with the watch menu's diagnostic line: one
// START press (polls 81-90) raises the watch, whose menu then reads the pad
// every tick; two d-pad right presses 60 polls apart step it from the status
// tab to the inventory tab and on to the control tab, as the "watch: raw="
// lines report. Screenshots: at frame 60 room 1's red floor fills the lower
// view; at frame 300, with the watch fully up, the world is not drawn (no
// red at all).
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include <stdio.h>

#include <string>
#include <vector>

namespace {

class WatchMenuRun : public E2eCartTest {
protected:
    void SetUp() override { cartSetUp(true, E2E_SMALL_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

// The tabs the "watch: raw=" lines report, with repeats folded.
std::vector<int> screens(const std::string &o) {
    std::vector<int> out;
    for (const std::string &line : e2eLinesWith(o, "watch: raw=")) {
        int x, y, lr, yr, screen, opt;
        if (sscanf(line.c_str(), "watch: raw=%d,%d lrrdy=%d yrdy=%d screen=%d gameopt=%d", &x, &y, &lr, &yr, &screen,
                   &opt) != 6)
            continue;
        if (out.empty() || out.back() != screen) out.push_back(screen);
    }
    return out;
}

bool isRed(const int c[3]) { return c[0] > 200 && c[1] < 40 && c[2] < 40; }
int countPixels(const E2eShot &shot, bool (*test)(const int c[3])) {
    int n = 0;
    for (int y = 0; y < shot.h; y++) {
        for (int x = 0; x < shot.w; x++) {
            int c[3];
            shot.pixel(x, y, c);
            if (test(c)) n++;
        }
    }
    return n;
}

TEST_F(WatchMenuRun, StartRaisesTheWatchAndTheDpadStepsItsTabs) {
    E2eEnv env = {{"QV_STAGE", "33"},
                  {"QV_STAGE_AFTER", "0"},
                  {"QV_FIXEDTICK", "1"},
                  {"QV_DUMP_JARN", "1"},
                  {"QV_AUTOSTART", "1"},
                  {"QV_AUTOSTART_AFTER", "81"},
                  {"QV_AUTOSTART_UNTIL", "90"},
                  {"QV_AUTOSTART_PERIOD", "40"},
                  {"QV_AUTOBTN", "0x0100,260,261"},
                  {"QV_AUTOBTN2", "0x0100,320,321"},
                  {"QV_SHOT", "60"},
                  {"QV_FRAMES", "420"}};
    E2eRun r = runCart(env);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(screens(r.output), (std::vector<int>{0, 1, 2})) << r.output;

    const E2eShot world(e2eReadFile(dir + "/shot_00060.bmp")), watch(e2eReadFile(dir + "/shot_00300.bmp"));
    ASSERT_TRUE(world.ok() && watch.ok()) << r.output;
    EXPECT_GT(countPixels(world, isRed), world.w * world.h / 10) << "room 1's floor before the watch";
    EXPECT_EQ(countPixels(watch, isRed), 0) << "the world drawn behind the open watch";
}

} // namespace
