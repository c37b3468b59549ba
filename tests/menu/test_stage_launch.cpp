// The front end's stage launch switch: QV_STAGE by number or solo name, the
// delay of QV_STAGE_AFTER in driver ticks, and QV_DIFF.
#include <gtest/gtest.h>

#include "boss.h"
#include "game/level/lvl.h"
#include "game/menu/menu.h"

#include <stdlib.h>

namespace {

struct LaunchRow {
    const char *stage, *after, *diff;
    int launchTick;  // driver tick (1-based) of the launch, 0 for none
    int level, difficulty;
};

class StageLaunch : public ::testing::TestWithParam<LaunchRow> {
protected:
    void TearDown() override {
        unsetenv("QV_STAGE");
        unsetenv("QV_STAGE_AFTER");
        unsetenv("QV_DIFF");
        portMenuLaunchResetForTest();
        g_MainStageNum = -1;
        selected_num_players = 1;
        lvlSetSelectedDifficulty(0);
    }
};

void setOrClear(const char *name, const char *value) {
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

TEST_P(StageLaunch, LaunchesOnTheExpectedTick) {
    const LaunchRow &r = GetParam();
    setOrClear("QV_STAGE", r.stage);
    setOrClear("QV_STAGE_AFTER", r.after);
    setOrClear("QV_DIFF", r.diff);
    portMenuLaunchResetForTest();
    g_MainStageNum = -1;
    int launchedAt = 0;
    for (int tick = 1; tick <= 130 && !launchedAt; tick++) {
        menu_init();
        if (g_MainStageNum >= 0) launchedAt = tick;
    }
    EXPECT_EQ(launchedAt, r.launchTick);
    if (!r.launchTick) return;
    EXPECT_EQ(g_MainStageNum, r.level);
    EXPECT_EQ(lvlGetSelectedDifficulty(), r.difficulty);
    // Once per run: later ticks launch nothing more.
    g_MainStageNum = -1;
    for (int tick = 0; tick < 200; tick++) menu_init();
    EXPECT_EQ(g_MainStageNum, -1);
}

INSTANTIATE_TEST_SUITE_P(Switches, StageLaunch,
                         ::testing::Values(LaunchRow{"33", nullptr, nullptr, 121, 33, 0},
                                           LaunchRow{"dam", "0", "2", 2, 33, 2},
                                           LaunchRow{"DAM", "5", "7", 6, 33, 0},
                                           LaunchRow{"57x", "1", "3", 2, 57, 3},
                                           LaunchRow{"dam2", "0", nullptr, 0, 0, 0},
                                           LaunchRow{"", "0", nullptr, 0, 0, 0},
                                           LaunchRow{nullptr, "0", nullptr, 0, 0, 0}));

} // namespace
