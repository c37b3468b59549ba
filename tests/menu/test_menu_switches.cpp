// The front end's launch switches beyond QV_STAGE: the match launch and its
// details, the demo names, the menu harness and the cursor hold, ticked
// directly as the driver's switch step.
#include "menu/mpsetup_fixture.h"

#include "game/files/savefile.h"
#include "game/menu/frontcursor.h"
#include "game/menu/menu.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/menudriver.h"

#include "port_eeprom.h"

#include <string.h>

#include <string>

namespace {

// Puts the launch switches, the menu requests and the other globals a launch can write back to a
// known state around each test. A test sets its switches through SettingsEnv and then advances the
// switch step with ticks, which returns the log. The outcome shows in two globals: maybe_prev_menu
// receives an ordinary menu request and menu_update a direct one, with -1 in either meaning that
// nothing was requested. The switch state has to be reset before another value is tried, because a
// launch fires once per run.
class MenuSwitches : public MpSetupTest {
  protected:
    void SetUp() override {
        MpSetupTest::SetUp();
        portMenuLaunchResetForTest();
        gamemode = GAMEMODE_SOLO;
        maybe_prev_menu = menu_update = -1;
    }
    void TearDown() override {
        // A launch leaves its stage, mode, cursor and save changes in globals that outlive the
        // test object, so they are undone here, before the base fixture's own teardown.
        portMenuLaunchResetForTest();
        maybe_prev_menu = menu_update = -1;
        is_emulating_spectrum = 0;
        selected_stage = -1;
        briefingpage = -1;
        cursor_h_pos = 220;
        cursor_v_pos = 165;
        gamemode = GAMEMODE_SOLO;
        eepromResetForTest();
        memset(saves, 0, sizeof saves);
        MpSetupTest::TearDown();
    }
    // n switch steps; what they logged.
    std::string ticks(int n) {
        // The two captured strings are joined, so a test can look for a message without caring
        // which of them holds it.
        const auto out = capture([n] {
            for (int i = 0; i < n; i++) portMenuTestSwitchesTick();
        });
        return out.first + out.second;
    }
};

TEST_F(MenuSwitches, MenuCodesChooseTheMenuAndThePlayerCount) {
    struct Case {
        const char *value;
        // fireTick is the tick, counted from 1, on which the menu is requested: 120 when the value
        // gives no number, 1 for a delay of 0. A fireTick of 0 means no request within the 130
        // ticks watched, as with the huge delay.
        s32 menu, players, fireTick; // menu -1: none
    } cases[] = {
        {"xst3,10", MENU_MP_STAGE_SELECT, 3, 10},
        {"x3st", MENU_MP_OPTIONS, 2, 120},
        {"xch4,1", MENU_MP_CHAR_SELECT, 4, 1},
        {"xsc,0", MENU_MP_SCENARIO_SELECT, 2, 1},
        {"xp", MENU_MP_CONTROL_STYLE, 2, 120},
        {"i,3", MENU_MISSION_SELECT, 0, 3},
        {"s,99999999999", MENU_FILE_SELECT, 0, 0},
        {"5", -1, 0, 0},
        {"", -1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        portMpSetupResetForTest();
        portMenuLaunchResetForTest();
        gamemode = GAMEMODE_SOLO;
        maybe_prev_menu = -1;
        SettingsEnv env("QV_MENU", c.value);
        std::string out = ticks(1);
        // The player count and the mode are already set by the first tick, however long the menu
        // itself is delayed; for "xst3,10" that is nine ticks ahead of the request.
        EXPECT_EQ(selected_num_players, c.players);
        EXPECT_EQ(gamemode, c.players ? GAMEMODE_MULTI : GAMEMODE_SOLO);
        // The first tick has already run, so a request made on it counts as tick 1 and the loop
        // goes on from 2.
        int fired = maybe_prev_menu >= 0 ? 1 : 0;
        for (int t = 2; t <= 130 && !fired; t++) {
            out += ticks(1);
            if (maybe_prev_menu >= 0) fired = t;
        }
        EXPECT_EQ(fired, c.fireTick);
        EXPECT_EQ(maybe_prev_menu, c.fireTick ? c.menu : -1);
        if (c.fireTick) {
            EXPECT_NE(out.find("qv: QV_MENU harness: menu=" + std::to_string(c.menu) + "\n"), std::string::npos);
        }
        // Once per run.
        maybe_prev_menu = -1;
        // Another 130 ticks outlast even the default delay of 120, so a switch that armed itself
        // again would show here.
        ticks(130);
        EXPECT_EQ(maybe_prev_menu, -1);
    }
}

TEST_F(MenuSwitches, TheCursorHoldsForItsTicksAfterTheMenuSwitch) {
    struct Case {
        const char *menu, *cursor;
        int forcedTicks; // of 20
    } cases[] = {
        {"5", "100,200", 20},       // no menu: from the start, for ever
        {"5", "100,200,7", 7},      // no menu: from the start
        {"f,4", "100,200,3", 4 + 3}, // the four armed ticks, then three
        {"f,4", "100", 0},          // no y: not held
        {"f,4", "100,200,", 0},     // a hold of 0: never
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.menu) + " " + c.cursor);
        portMenuLaunchResetForTest();
        SettingsEnv menu("QV_MENU", c.menu), cursor("QV_CURSOR", c.cursor);
        int forced = 0;
        for (int t = 0; t < 20; t++) {
            // The pointer is moved away before each tick, so a tick counts as forced only if it
            // wrote the position itself. With "f,4" and a hold of 3 those are ticks 1 to 7.
            cursor_h_pos = cursor_v_pos = 1;
            ticks(1);
            if (cursor_h_pos == 100 && cursor_v_pos == 200) forced++;
        }
        EXPECT_EQ(forced, c.forcedTicks);
    }
}

// z selects the home-computer emulator, entered through the switch screen
// so that the standard set-up it draws in is back first.
TEST_F(MenuSwitches, TheEmulatorCodeGoesThroughTheSwitchScreen) {
    SettingsEnv menu("QV_MENU", "z,10");
    // Nine ticks are one short of the delay of 10, so nothing may be requested yet.
    std::string out = ticks(9);
    EXPECT_EQ(menu_update, -1);
    out += ticks(1);
    EXPECT_NE(out.find("qv: QV_MENU harness: menu=25\n"), std::string::npos) << out;
    EXPECT_EQ(menu_update, MENU_SPECTRUM_EMU);
    EXPECT_EQ(maybe_prev_menu, -1);
    EXPECT_EQ(is_emulating_spectrum, 1);
    EXPECT_EQ(gamemode, GAMEMODE_SOLO);
}

// The switch skips the legal screen, whose check reads the saves: folder 0's
// record is read when the switch takes it, so the menus see its progress.
TEST_F(MenuSwitches, TheMenuSwitchReadsTheSavesBeforeTakingFolderZero) {
    eepromResetForTest();
    memset(saves, 0, sizeof saves);
    capture([] {
        fileValidateSaves();
        fileUnlockStageInFolderAtDifficulty(0, 1, DIFFICULTY_AGENT, 100);
    });
    // A new run: the image on disk, nothing read yet.
    eepromResetForTest();
    // The copy in memory is wiped as well, and the check below proves the progress gone, so a
    // completed stage later on can only come from the switch reading the image again.
    memset(saves, 0, sizeof saves);
    ASSERT_EQ(fileIsStageUnlockedAtDifficulty(0, 1, DIFFICULTY_AGENT), STAGESTATUS_LOCKED);
    SettingsEnv menu("QV_MENU", "i,2");
    const std::string out = ticks(3);
    EXPECT_NE(out.find("qv: QV_MENU harness: menu=7\n"), std::string::npos) << out;
    EXPECT_EQ(selected_folder_num, 0);
    EXPECT_EQ(fileIsStageUnlockedAtDifficulty(0, 1, DIFFICULTY_AGENT), STAGESTATUS_COMPLETED);
    eepromResetForTest();
    memset(saves, 0, sizeof saves);
}

TEST_F(MenuSwitches, DemoNamesAndIndexes) {
    struct Case {
        const char *value;
        bool known;
    } cases[] = {
        {"14", false}, {"99999999999", false}, {"dam3", false}, {"dam", false},
        {"13", true},  {"DAM1", true},         {"train", true}, {"0x", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        portMenuLaunchResetForTest();
        SettingsEnv env("QV_DEMO", c.value);
        // Stopping at 100 ticks tests the recognition of the value without starting a demo.
        const std::string out = ticks(100); // the demo starts on the 120th tick after the read
        // Both sides are truth values, so this fails for a missing message as well as for an
        // unwanted one.
        EXPECT_EQ(out.find("not recognized") != std::string::npos, !c.known) << out;
        if (!c.known) {
            EXPECT_NE(out.find(std::string("qv: QV_DEMO=") + c.value + " not recognized\n"), std::string::npos);
        }
    }
}

TEST_F(MenuSwitches, MatchLaunchTakesItsDetailsOnTheHundredAndTwentiethTick) {
    SettingsEnv mp("QV_MP", "Complex"), players("QV_MPPLAYERS", "3"), scen("QV_MPSCENARIO", "9");
    // The character list is taken by position: 3 for player 1, nothing for player 2, -1 for player
    // 3, and 75 for player 4, which is above the limit of 69 and refused.
    SettingsEnv chars("QV_MPCHARS", "3,,-1,75"), len("QV_MPLENGTH", "2"), wset("QV_MPWSET", "randomset");
    SettingsEnv teams("QV_MPTEAMS", "b1r");
    // A value set beforehand shows that the empty field leaves player 2's character alone.
    player_char[1] = 12;
    // The first tick reads the switch and the launch follows 120 ticks later, so it is still
    // pending after 120 and happens on tick 121.
    std::string out = ticks(120);
    EXPECT_EQ(menu_update, -1) << out;
    out = ticks(1);
    EXPECT_EQ(menu_update, MENU_RUN_STAGE);
    EXPECT_EQ(gamemode, GAMEMODE_MULTI);
    EXPECT_EQ(selected_num_players, 3);
    EXPECT_EQ(scenario, 0);
    EXPECT_EQ(player_char[0], 3);
    EXPECT_EQ(player_char[1], 12);
    EXPECT_EQ(player_char[2], -1);
    EXPECT_EQ(player_char[3], -1);
    EXPECT_EQ(game_length, 2);
    // The length table counts in ticks, 3600 to the minute, while this limit is in minutes.
    EXPECT_EQ(port_mp_lim[0], multi_game_lengths[2].time / 3600);
    EXPECT_EQ(getMPWeaponSet(), MP_WEAPON_SET_RANDOM_SET);
    EXPECT_EQ(port_mp_teams_on, 1);
    // The players weigh 1, 2 and 4, so with team values of 0 and 1 a sum of 3 puts players 1 and 2
    // on team 1 and player 3 on team 0, as "b1r" asks.
    EXPECT_EQ(port_mp_team[0] + port_mp_team[1] * 2 + port_mp_team[2] * 4, 3);
    EXPECT_EQ(MP_stage_selected, 2);
    EXPECT_EQ(selected_stage, multi_stage_setups[2].stage_id);
    EXPECT_EQ(briefingpage, -1);
    EXPECT_EQ(is_emulating_spectrum, 1);
    // The lines are searched for as one string, so their order counts and nothing may be logged
    // between them. Player 2's empty field logs no line.
    const std::string want = "qv: QV_MPCHARS: player 1 = char 3\n"
                             "qv: QV_MPCHARS: player 3 = char -1\n"
                             "qv: QV_MPCHARS: player 4: char 75 refused (-1 to 69)\n"
                             "qv: QV_MPLENGTH: game_length=2\n"
                             "qv: QV_MPWSET: randomset\n"
                             "qv: QV_MPTEAMS: b1r\n"
                             "qv: QV_MP direct launch: arena=2 levelid=" +
                             std::to_string(multi_stage_setups[2].stage_id) + " scenario=0 players=3\n";
    EXPECT_NE(out.find(want), std::string::npos) << out;
}

TEST_F(MenuSwitches, AMatchFilesArenaReplacesTheSwitchs) {
    // The file names level 4 while the switch names complex, which is arena 2, so the arena in the
    // launch line tells which of the two won.
    put("Data/MatchSettings/e2e.qvmp", "[mpsettings]\nlevel=4\nlives=3\n[gameplay]\nmp_friendly_fire=off\n");
    SettingsEnv mp("QV_MP", "complex"), set("QV_MPSET", "e2e"), chars("QV_MPCHARS", "-");
    const std::string out = ticks(121);
    EXPECT_NE(out.find("qv: QV_MPSET: e2e loaded\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("QV_MPCHARS"), std::string::npos) << out;
    EXPECT_NE(out.find("qv: QV_MP direct launch: arena=4 levelid=" + std::to_string(multi_stage_setups[4].stage_id)),
              std::string::npos)
        << out;
    EXPECT_EQ(port_mp_lim[2], 3);
    EXPECT_NE(readIni().find("mp_friendly_fire=0"), std::string::npos) << readIni();

    portMenuLaunchResetForTest();
    SettingsEnv other("QV_MPSET", "absent"), unknown("QV_MP", "dam");
    EXPECT_NE(ticks(1).find("qv: QV_MP=dam not recognized\n"), std::string::npos);
    portMenuLaunchResetForTest();
    // QV_MPSET still names the absent file here; a valid arena lets the launch run its full 121
    // ticks, within which the missing file is reported.
    SettingsEnv known("QV_MP", "temple");
    EXPECT_NE(ticks(121).find("qv: QV_MPSET: absent NOT FOUND\n"), std::string::npos);
}

} // namespace
