// A multiplayer match's end state for the scores and statistics-screen
// tests: the setup fixture (a private program folder, a match in progress)
// with n player records in the stage bank, cleared statistics, the rank and
// award texts given short names, and the screen's flags at a stage's start;
// all put back at the end.
#pragma once

#include "core/memp_fixture.h"
#include "mpsetup_fixture.h"

#include "game/level/lvl.h"
#include "game/menu/lang.h"
#include "game/menu/mpscores.h"
#include "game/menu/mpwatch.h"
#include "game/player/player.h"
#include "port_settings.h"
#include "random.h"

#include <stdio.h>
#include <string.h>

class MpMatchTest : public MpSetupTest {
  protected:
    void SetUp() override {
        MpSetupTest::SetUp();
        seed_ = g_randomSeed;
        portMpWatchResetForTest();
        memset(g_playerPlayerData, 0, sizeof g_playerPlayerData);
        static const char *const ranks[] = {"1ST", "2ND", "3RD", "4TH"};
        for (s32 i = 0; i < 4; i++) langSetTextForTest(MP_RANK_TEXT_FIRST + i, ranks[i]);
        for (s32 k = 0; k < MP_AWARD_COUNT; k++) {
            snprintf(awardNames_[k], sizeof awardNames_[k], "AWARD%d", k);
            langSetTextForTest(MP_AWARD_FIRST_TEXT + k, awardNames_[k]);
        }
    }
    void TearDown() override {
        portMpWatchResetForTest();
        lvlSetControlsLockedFlag(0);
        memset(g_playerPlayerData, 0, sizeof g_playerPlayerData);
        reset_play_data_ptrs();
        langSetTextForTest(0, nullptr);
        g_randomSeed = seed_;
        // A match's end records the statistics once per stage.
        portMpStatsStageStart();
        MpSetupTest::TearDown();
    }
    // n player records in a match of the scenario, player 0 current.
    void players(s32 n, s32 scen = SCENARIO_NORMAL) {
        match(n, scen);
        banks_.stagePlayers(n);
        set_cur_player(0);
    }
    static player_data &pd(s32 i) { return g_playerPlayerData[i]; }
    static std::string award(s32 k) { return "AWARD" + std::to_string(k); }
    // Draws taken from the main generator since state `from`.
    static int drawsSince(u64 from) {
        for (int n = 0; n < 100000; n++) {
            if (from == g_randomSeed) return n;
            randomGetNextFrom(&from);
        }
        return -1;
    }

    TestBanks banks_;
    u64 seed_ = 0;
    char awardNames_[MP_AWARD_COUNT][12] = {};
};
