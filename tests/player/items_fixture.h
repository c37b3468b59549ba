// Players from the stage bank with their inventory slots, for the item,
// inventory and ammo tests; the switches, texts and logs the tests change
// are put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include "core/memp_fixture.h"
#include "core/view_fixture.h"
#include "game/core/frametiming.h"
#include "game/level/lvl.h"
#include "game/menu/lang.h"
#include "game/player/player.h"
#include "level/level_fixture.h"

#include <algorithm>
#include <functional>
#include <string.h>
#include <string>

class ItemsTest : public ::testing::Test {
protected:
    // players records, each with 30 + extra slots and the held-time table free.
    void players(int count, int extra = 0) {
        LevelTest::prepareStage(count);
        for (int n = 0; n < count; n++) {
            set_cur_player(n);
            alloc_additional_item_slots(extra);
            reinit_gunheld_totaltime();
        }
        set_cur_player(0);
    }
    void SetUp() override {
        memcpy(savedData, g_playerPlayerData, sizeof savedData);
        memset(g_playerPlayerData, 0, sizeof g_playerPlayerData);
        itemsTestResetLog();
        ammoTestResetLog();
        players(1);
    }
    void TearDown() override {
        portTickCadence = savedCadence;
        langSetTextForTest(0, nullptr);
        itemsTestResetLog();
        ammoTestResetLog();
        reset_play_data_ptrs();
        memcpy(g_playerPlayerData, savedData, sizeof savedData);
    }
    // What fn writes to standard error.
    static std::string stderrOf(const std::function<void()> &fn) {
        ::testing::internal::CaptureStderr();
        fn();
        return ::testing::internal::GetCapturedStderr();
    }
    static int lines(const std::string &s) { return (int)std::count(s.begin(), s.end(), '\n'); }

    s32 savedCadence = portTickCadence;
    player_data savedData[MAX_PLAYER_COUNT];
    TestBanks banks;
    SavedViews views;
};
