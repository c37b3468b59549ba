// Stage 33 in the real program with the watch harness: a START pulse raises
// the watch, QV_WATCHPAGE=3,3,1,1,2,1 opens the game-options tab on the HUD
// page, highlights its crosshair row, opens the colour list, moves it two
// entries down (Default -> Orange) and, after a drawn frame, takes the entry;
// QV_WATCHWHEEL injects two wheel notches. qvmp.ini then holds the orange
// crosshair and the wheel's line appears once.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include <string>

namespace {

class WatchRowsRun : public E2eCartTest {
protected:
    void SetUp() override { cartSetUp(true, E2E_SMALL_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

TEST_F(WatchRowsRun, TheHarnessChoosesTheOrangeCrosshairOnTheWatch) {
    E2eEnv env = {{"QV_STAGE", "33"},
                  {"QV_STAGE_AFTER", "0"},
                  {"QV_FIXEDTICK", "1"},
                  {"QV_DUMP_JARN", "1"},
                  {"QV_AUTOSTART", "1"},
                  {"QV_AUTOSTART_AFTER", "81"},
                  {"QV_AUTOSTART_UNTIL", "90"},
                  {"QV_AUTOSTART_PERIOD", "40"},
                  {"QV_WATCHPAGE", "3,3,1,1,2,1"},
                  {"QV_WATCHWHEEL", "2,30"},
                  {"QV_FRAMES", "400"}};
    E2eRun r = runCart(env);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;

    // The harness put the watch on the game-options tab with the crosshair
    // row (index 3) highlighted.
    bool onRow = false;
    for (const std::string &line : e2eLinesWith(r.output, "watch: raw="))
        onRow = onRow || line.find("screen=3 gameopt=3") != std::string::npos;
    EXPECT_TRUE(onRow) << r.output;

    const std::string ini = e2eReadFile(dir + "/qvmp.ini");
    EXPECT_NE(ini.find("crosshair_color=FF8000\n"), std::string::npos) << ini << "\n" << r.output;
    EXPECT_EQ(e2eLinesWith(r.output, "qv: watchwheel: injected 2 notches").size(), 1u) << r.output;

}

} // namespace
