// The multiplayer setup at its start-of-run values inside a private program
// folder (settings, profiles, weapon sets), a match in progress and no demo
// playing; all put back at the end.
#pragma once

#include "settings/profiles_fixture.h"

#include "game/input/ramrom.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/mpsetup.h"
#include "game/menu/mpweapons.h"

class MpSetupTest : public ProfilesTest {
  protected:
    void SetUp() override {
        ProfilesTest::SetUp();
        portMpSetupResetForTest();
        gamemode = GAMEMODE_MULTI;
    }
    void TearDown() override {
        portRamromTestSetState(0, 0);
        ProfilesTest::TearDown();
        portMpSetupResetForTest();
    }
    // A match of n players as the options menu leaves it.
    static void match(s32 n, s32 scen = SCENARIO_NORMAL) {
        selected_num_players = n;
        scenario = scen;
    }
};
