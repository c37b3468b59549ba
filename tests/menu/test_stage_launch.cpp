// The front end's stage launch switch: QV_STAGE by number or solo name, the
// delay of QV_STAGE_AFTER in driver ticks, and QV_DIFF. The launch queues the
// run-stage menu through the switch screen; the stage is asked for when that
// menu is entered.
#include <gtest/gtest.h>

#include "../level/level_fixture.h"
#include "boss.h"
#include "game/core/viewport.h"
#include "game/files/savefile.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menu_handlers.h"
#include "game/level/lvl.h"
#include "game/menu/menu.h"

#include <stdlib.h>

namespace {

struct LaunchRow {
    const char *stage, *after, *diff;
    int launchTick;  // driver tick (1-based) of the launch, 0 for none
    int enterTick;   // driver tick on which the run-stage menu is entered
    int level, difficulty;
};

class StageLaunch : public LevelTest, public ::testing::WithParamInterface<LaunchRow> {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        prepareStage(0);
        initGameData();
        init_menus_or_reset();
    }
    void TearDown() override {
        portMenuDriverResetForTest();
        gamemode = 0;
        selected_stage = -1;
        unsetenv("QV_STAGE");
        unsetenv("QV_STAGE_AFTER");
        unsetenv("QV_DIFF");
        portMenuLaunchResetForTest();
        g_MainStageNum = -1;
        selected_num_players = 1;
        lvlSetSelectedDifficulty(0);
        LevelTest::TearDown();
    }
    // One driver tick; the stage loop alternates the back frame buffer.
    static void tick(int n) {
        viSetFrameBuf2(cfb_16[n & 1]);
        menu_init();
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
        StageLaunch::tick(tick);
        EXPECT_EQ(g_MainStageNum, -1) << "no stage before the run-stage menu";
        if (menu_update == MENU_RUN_STAGE) launchedAt = tick;
    }
    EXPECT_EQ(launchedAt, r.launchTick);
    if (!r.launchTick) return;
    EXPECT_EQ(is_emulating_spectrum, 1);
    EXPECT_EQ(selected_stage, r.level);
    EXPECT_EQ(selected_folder_num, 0);
    if (r.level == 33) {
        EXPECT_EQ(briefingpage, 1) << "the dam's briefing";
    }
    // The switch screen puts back the standard set-up, then the run-stage
    // menu asks for the stage on the tick it is entered.
    int enteredAt = 0;
    for (int tick = launchedAt + 1; tick <= launchedAt + 10 && !enteredAt; tick++) {
        StageLaunch::tick(tick);
        if (current_menu == MENU_RUN_STAGE) {
            enteredAt = tick;
        } else {
            EXPECT_EQ(current_menu, MENU_SWITCH_SCREENS);
            EXPECT_EQ(g_MainStageNum, -1);
        }
    }
    ASSERT_EQ(enteredAt, r.enterTick);
    EXPECT_EQ(g_MainStageNum, r.level);
    EXPECT_EQ(lvlGetSelectedDifficulty(), r.difficulty);
    EXPECT_TRUE(portStageRunning());
    // Once per run: later ticks launch nothing more.
    g_MainStageNum = -1;
    init_menus_or_reset();
    for (int tick = 0; tick < 200; tick++) StageLaunch::tick(tick);
    EXPECT_EQ(g_MainStageNum, -1);
}

INSTANTIATE_TEST_SUITE_P(Switches, StageLaunch,
                         ::testing::Values(LaunchRow{"33", nullptr, nullptr, 121, 125, 33, 0},
                                           LaunchRow{"dam", "0", "2", 2, 5, 33, 2},
                                           LaunchRow{"DAM", "5", "7", 6, 10, 33, 0},
                                           LaunchRow{"57x", "1", "3", 2, 5, 57, 3},
                                           LaunchRow{"dam2", "0", nullptr, 0, 0, 0, 0},
                                           LaunchRow{"", "0", nullptr, 0, 0, 0, 0},
                                           LaunchRow{nullptr, "0", nullptr, 0, 0, 0, 0}));

} // namespace
