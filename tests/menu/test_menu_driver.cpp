// The front-end menu driver: the switch step and the switch screen with its
// frame-buffer parity, the handler table's bounds, the run-stage hand-over
// and its return menus, the title-stage and boot resets, the overlay's
// request and the net match start.
#include <gtest/gtest.h>

#include "../level/level_fixture.h"
#include "black_clear.h"
#include "boss.h"
#include "game/core/viewport.h"
#include "game/input/ramrom.h"
#include "game/level/lvl.h"
#include "game/menu/frontcursor.h"
#include "game/menu/menu.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/menudriver.h"
#include "game/player/jarncamera.h"
#include "port_net.h"
#include "port_overlay.h"
#include "port_eeprom.h"
#include "port_settings.h"
#include "snd.h"

#include <stdlib.h>
#include <string.h>

#include <filesystem>

#include <string>
#include <algorithm>
#include <vector>

namespace {

class MenuDriver : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        unsetenv("QV_STAGE");
        portMenuLaunchResetForTest();
        prepareStage(0);
        initGameData();
        init_menus_or_reset();
        g_MainStageNum = -1;
        gamemode = GAMEMODE_SOLO; // the front end starts solo, whatever a match test left
    }
    void TearDown() override {
        portNetStartTestDeliver(nullptr, 0);
        portOverlayTakeMpSetup();
        portMenuDriverResetForTest();
        portFrontCursorResetForTest();
        portMenuLaunchResetForTest();
        g_ramromPlayBackFlag = 0;
        gamemode = GAMEMODE_SOLO;
        selected_stage = -1;
        selected_difficulty = -1;
        g_MainStageNum = -1;
        lvlSetSelectedDifficulty(0);
        MP_stage_selected = game_length = aim_sight_adjustment = 0;
        for (int i = 0; i < 4; i++) {
            player_char[i] = player_handicap[i] = controlstyle_player[i] = 0;
            set_players_team_or_scenario_item_flag(i, 0);
        }
        setMPWeaponSet(0);
        portNetLockClear();
        LevelTest::TearDown();
    }

    // One driver tick with the back video record holding standard buffer
    // `back` (the stage loop alternates them every tick).
    static void tick(int back) {
        viSetFrameBuf2(cfb_16[back]);
        menu_init();
    }
    // Ticks with alternating buffers, starting from `first`.
    static void ticks(int n, int first = 0) {
        for (int i = 0; i < n; i++) tick((first + i) & 1);
    }
    static int calls(const char *name) { return debCallCount(name); }
    // Puts the driver on menu m as if it had been entered, with the large
    // screen in place and no request pending.
    static void at(s32 m) {
        current_menu = m;
        maybe_prev_menu = menu_update = -1;
        spectrum_related_flag = is_emulating_spectrum = 0;
        screen_size = 1;
        debCallTraceBegin();
    }
};

TEST_F(MenuDriver, FirstTitleLoadWaitsForTheLargeScreenThenShowsTheLegalScreen) {
    EXPECT_EQ(current_menu, -1);
    EXPECT_EQ(menu_update, MENU_LEGAL_SCREEN);
    EXPECT_NE(ptr_menu_videobuffer, nullptr);
    EXPECT_EQ((uintptr_t)ptr_menu_videobuffer % 64, 0u);
    debCallTraceBegin();
    // The back record holds the first buffer for ten ticks: the switch to
    // the large set-up cannot happen, so the switch screen stays.
    for (int i = 0; i < 10; i++) tick(0);
    EXPECT_EQ(current_menu, MENU_SWITCH_SCREENS);
    EXPECT_EQ(screen_size, 0);
    EXPECT_EQ(viGetX(), 320);
    EXPECT_EQ(calls("init_menu00_legalscreen"), 0);
    // The driver's first tick applies the stored volumes to the music
    // tracks (the audio layer notes that); no menu handler runs.
    for (const std::string &name : trace()) {
        if (name == "musicTrack1ApplySeqpVol" || name == "musicTrack2ApplySeqpVol") continue;
        EXPECT_EQ(name, "menu_init") << "no handler runs for menu -1";
    }
    // The second buffer: the large set-up replaces it with the front end's own.
    tick(1);
    EXPECT_EQ(screen_size, 1);
    EXPECT_EQ(spectrum_related_flag, 0);
    EXPECT_EQ(viGetFrameBuf2(), ptr_menu_videobuffer);
    EXPECT_EQ(viGetX(), 440);
    EXPECT_EQ(viGetY(), 330);
    EXPECT_EQ(maybe_prev_menu, MENU_LEGAL_SCREEN) << "eleven ticks have passed";
    // The legal screen's init checks the saves: they go to a folder of the
    // test's own.
    const std::string root = ::testing::TempDir() + "qv_driver_saves";
    eepromTestSetRoot(root.c_str());
    maybe_is_in_menu = 0;
    g_MenuTimer = 99;
    tick(0);
    EXPECT_EQ(current_menu, MENU_LEGAL_SCREEN);
    EXPECT_EQ(maybe_is_in_menu, 1) << "the legal screen's init ran";
    EXPECT_EQ(g_MenuTimer, g_ClockTimer) << "init and first tick on the same tick";
    EXPECT_EQ(menu_update, -1);
    eepromTestSetRoot(nullptr);
    eepromResetForTest();
    std::filesystem::remove_all(root);
}

TEST_F(MenuDriver, TheSwitchScreenLastsAtLeastFourTicks) {
    at(MENU_MODE_SELECT);
    menu_update = MENU_MISSION_SELECT;
    std::vector<int> seen;
    for (int i = 0; i < 6; i++) {
        tick(i & 1);
        seen.push_back(current_menu);
    }
    EXPECT_EQ(seen, (std::vector<int>{23, 23, 23, 23, 7, 7}));
    EXPECT_EQ(calls("init_menu07_missionselect"), 1);
}

TEST_F(MenuDriver, BothRequestsOnOneTick) {
    at(MENU_FILE_SELECT);
    maybe_prev_menu = MENU_MISSION_SELECT;
    menu_update = MENU_DIFFICULTY;
    tick(0);
    EXPECT_EQ(calls("update_menu05_filesel"), 1);
    EXPECT_EQ(current_menu, MENU_MISSION_SELECT) << "the direct request is entered at once";
    EXPECT_EQ(calls("init_menu07_missionselect"), 1);
    EXPECT_EQ(menu_update, MENU_DIFFICULTY);
    tick(1);
    EXPECT_EQ(current_menu, MENU_SWITCH_SCREENS) << "then left through the switch screen";
    ticks(4);
    EXPECT_EQ(current_menu, MENU_DIFFICULTY);
}

TEST_F(MenuDriver, RequestsWhileTheSwitchScreenRuns) {
    // A direct request leaves at once, even with a screen change pending.
    at(MENU_SWITCH_SCREENS);
    spectrum_related_flag = 1;
    menu_update = MENU_CHEAT;
    maybe_prev_menu = MENU_MODE_SELECT;
    tick(0);
    EXPECT_EQ(current_menu, MENU_MODE_SELECT);
    EXPECT_EQ(calls("init_menu06_modeselect"), 1);

    // A new switch-screen request replaces the target.
    at(MENU_SWITCH_SCREENS);
    g_MenuTimer = 0;
    menu_update = MENU_CHEAT;
    tick(0);
    menu_update = MENU_MP_TEAMS;
    ticks(4);
    EXPECT_EQ(current_menu, MENU_MP_TEAMS);
    EXPECT_EQ(calls("init_menu15_cheat"), 0);
}

TEST_F(MenuDriver, IdsWithoutHandlersRunAndDrawNothing) {
    for (s32 id : {26, 27, 99, -5}) {
        at(id);
        Gfx list[4];
        tick(0);
        EXPECT_EQ(menu_jump_constructor_handler(list), list) << id;
        EXPECT_EQ(current_menu, id);
        // Leaving it runs no exit handler and enters the next menu.
        maybe_prev_menu = MENU_MODE_SELECT;
        debCallTraceBegin();
        tick(1);
        EXPECT_EQ(current_menu, MENU_MODE_SELECT) << id;
        EXPECT_EQ(trace(), (std::vector<std::string>{"menu_init", "init_menu06_modeselect", "interface_menu06_modesel"}))
            << id;
    }
    // The no-controllers screen has only a constructor.
    at(MENU_NO_CONTROLLERS);
    tick(0);
    EXPECT_EQ(trace(), (std::vector<std::string>{"menu_init"}));
    static Gfx list[256];
    menu_jump_constructor_handler(list);
    EXPECT_EQ(calls("constructor_menu16_nocontrollers"), 1);
}

TEST_F(MenuDriver, TheSwitchScreenIsAClearToBlack) {
    at(MENU_SWITCH_SCREENS);
    Gfx list[8];
    EXPECT_EQ(menu_jump_constructor_handler(list), list + 4);
    EXPECT_TRUE(startsWithBlackClear(list));
}

TEST_F(MenuDriver, TheBufferParityDecidesTheReturnToTheStandardScreen) {
    at(MENU_BRIEFING);
    selected_stage = 33;
    frontChangeMenu(MENU_RUN_STAGE, 1);
    EXPECT_EQ(is_emulating_spectrum, 1);
    EXPECT_EQ(menu_update, MENU_RUN_STAGE);
    // The back record keeps the second buffer: the standard set-up waits.
    for (int i = 0; i < 8; i++) tick(1);
    EXPECT_EQ(current_menu, MENU_SWITCH_SCREENS);
    EXPECT_EQ(screen_size, 1);
    EXPECT_EQ(viGetFrameBuf2(), ptr_menu_videobuffer);
    EXPECT_EQ(g_MainStageNum, -1);
    tick(0);
    EXPECT_EQ(screen_size, 0);
    EXPECT_EQ(viGetX(), 320);
    EXPECT_EQ(viGetFrameBuf2(), cfb_16[0]);
    tick(1);
    EXPECT_EQ(current_menu, MENU_RUN_STAGE);
    EXPECT_EQ(g_MainStageNum, 33);
}

struct ReturnRow {
    const char *what;
    int demo, mode, stage;
    s32 expected;
};

TEST_F(MenuDriver, TheRunStageHandsOverAndQueuesTheWayBack) {
    const ReturnRow rows[] = {
        {"demo", 1, GAMEMODE_SOLO, 33, MENU_LEGAL_SCREEN},
        {"match", 0, GAMEMODE_MULTI, 33, MENU_MP_OPTIONS},
        {"credits", 0, GAMEMODE_SOLO, 54, MENU_DISPLAY_CAST},
        {"mission", 0, GAMEMODE_SOLO, 33, MENU_MISSION_FAILED},
    };
    for (const ReturnRow &r : rows) {
        at(MENU_BRIEFING);
        g_MainStageNum = -1;
        g_ramromPlayBackFlag = r.demo;
        gamemode = r.mode;
        selected_stage = r.stage;
        selected_difficulty = 2;
        full_actor_intro = 0;
        intro_character_index = 5;
        g_portMenuMouseOwns = 1;
        maybe_prev_menu = MENU_RUN_STAGE;
        tick(0);
        EXPECT_EQ(current_menu, MENU_RUN_STAGE) << r.what;
        EXPECT_TRUE(portStageRunning()) << r.what;
        EXPECT_EQ(g_MainStageNum, r.stage) << r.what;
        EXPECT_EQ(lvlGetSelectedDifficulty(), 2) << r.what;
        EXPECT_EQ(g_portMenuMouseOwns, 0) << r.what;
        EXPECT_EQ(g_portMenuMouseReseat, 1) << r.what;
        EXPECT_EQ(menu_update, r.expected) << r.what;
        EXPECT_EQ(full_actor_intro, r.expected == MENU_DISPLAY_CAST ? 1 : 0) << r.what;
        EXPECT_EQ(intro_character_index, r.expected == MENU_DISPLAY_CAST ? 0 : 5) << r.what;
    }
    // The title stage comes back: the queued menu is shown.
    init_menus_or_reset();
    EXPECT_EQ(current_menu, -1);
    EXPECT_FALSE(portStageRunning());
    EXPECT_EQ(menu_update, MENU_MISSION_FAILED);
    EXPECT_EQ(spectrum_related_flag, 1);
}

TEST_F(MenuDriver, NoStageLoadedLeavesTheRunStageForTheQueuedMenu) {
    at(MENU_MP_STAGE_SELECT);
    gamemode = GAMEMODE_MULTI;
    selected_stage = -1;  // the random arena row
    maybe_prev_menu = MENU_RUN_STAGE;
    tick(0);
    EXPECT_EQ(g_MainStageNum, -1);
    EXPECT_EQ(menu_update, MENU_MP_OPTIONS);
    tick(1);
    EXPECT_EQ(current_menu, MENU_SWITCH_SCREENS);
    ticks(4);
    EXPECT_EQ(current_menu, MENU_MP_OPTIONS);
}

TEST_F(MenuDriver, TitleLoadChoosesTheQueuedMenuOrTheFileSelect) {
    menu_update = MENU_MISSION_FAILED;
    prev_keypresses = 1;
    init_menus_or_reset();
    EXPECT_EQ(menu_update, MENU_FILE_SELECT) << "a skipped intro goes to the file select";
    prev_keypresses = 0;
    menu_update = -1;
    init_menus_or_reset();
    EXPECT_EQ(menu_update, MENU_FILE_SELECT);
    menu_update = MENU_MP_OPTIONS;
    walletinst[2] = (Model *)this;
    init_menus_or_reset();
    EXPECT_EQ(menu_update, MENU_MP_OPTIONS);
    EXPECT_EQ(walletinst[2], nullptr);
}

TEST_F(MenuDriver, TheOverlaysRequestIsTakenEveryTickAndActsInMenusFiveToTen) {
    at(MENU_EYE_INTRO);
    portOverlayTestRequestMpSetup();
    tick(0);
    EXPECT_EQ(portOverlayTakeMpSetup(), 0) << "consumed";
    EXPECT_EQ(maybe_prev_menu, -1);
    EXPECT_EQ(gamemode, GAMEMODE_SOLO);

    at(MENU_MODE_SELECT);
    portOverlayTestRequestMpSetup();
    tick(0);
    EXPECT_EQ(gamemode, GAMEMODE_MULTI);
    EXPECT_EQ(maybe_prev_menu, MENU_MP_OPTIONS);
    tick(1);
    EXPECT_EQ(current_menu, MENU_MP_OPTIONS) << "directly, without the switch screen";
}

// A net match-start record: the header's words, then the text and its NUL.
std::vector<u8> netStart(s32 version, size_t textBytes) {
    std::vector<u8> rec(MENU_NETSTART_HEADER_BYTES + textBytes + 1, 0);
    s32 words[29] = {version, 3, 2, 4, 26, 5, 7, 10, 11, 12, 13, 1, 2, 3, 0, 0, 1, 2, 3, 2,
                     1, 0, 1, 0, 1777, 6000, 7000, 8000, 9050};
    for (int i = 0; i < 29; i++) {
        for (int b = 0; b < 4; b++) rec[i * 4 + b] = (u8)((u32)words[i] >> (8 * b));
    }
    for (size_t i = 0; i < textBytes; i++) rec[MENU_NETSTART_HEADER_BYTES + i] = (u8)('a' + i % 26);
    return rec;
}

TEST_F(MenuDriver, NetMatchStarts) {
    // Shorter than its header: dropped without a word; the tick ends.
    std::vector<u8> rec = netStart(3, 0);
    at(MENU_MODE_SELECT);
    portNetStartTestDeliver(rec.data(), 60);
    std::string out = captured(2, [] { tick(0); });
    EXPECT_EQ(out.find("qv: net:"), std::string::npos) << out;
    EXPECT_EQ(calls("interface_menu06_modesel"), 0);
    EXPECT_EQ(current_menu, MENU_MODE_SELECT);
    EXPECT_EQ(menu_update, -1);

    // Another version: one line; the tick ends.
    rec = netStart(2, 10);
    at(MENU_MODE_SELECT);
    portNetStartTestDeliver(rec.data(), (int)rec.size());
    out = captured(2, [] { tick(0); });
    EXPECT_NE(out.find("qv: net: match start from a different version (2) - ignored\n"), std::string::npos) << out;
    EXPECT_EQ(calls("interface_menu06_modesel"), 0);
    EXPECT_EQ(menu_update, -1);
    EXPECT_EQ(gamemode, GAMEMODE_SOLO);

    // A start with 5,000 bytes of text: the text is cut at 4,095 bytes, so
    // the line "time=77" that straddles the cut reads as "time=7".
    rec = netStart(3, 5000);
    memset(&rec[MENU_NETSTART_HEADER_BYTES], ';', 4088);
    memcpy(&rec[MENU_NETSTART_HEADER_BYTES + 4088], "\ntime=77\n", 9);
    at(MENU_MP_OPTIONS);
    portNetStartTestDeliver(rec.data(), (int)rec.size());
    out = captured(2, [] { tick(0); });
    EXPECT_NE(out.find("qv: net: starting the match: 3 players, stage 26 (setup 4), scenario 2\n"
                       "qv: net: everyone plays at 1.777:1, FOV 60 / 70 / 80 / 90\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(port_mp_lim[0], 7);
    EXPECT_EQ(gamemode, GAMEMODE_MULTI);
    EXPECT_EQ(selected_num_players, 3);
    EXPECT_EQ(scenario, 2);
    EXPECT_EQ(MP_stage_selected, 4);
    EXPECT_EQ(selected_stage, 26);
    EXPECT_EQ(game_length, 5);
    EXPECT_EQ(getMPWeaponSet(), 7);
    EXPECT_EQ(player_char[3], 13);
    EXPECT_EQ(player_handicap[1], 2);
    EXPECT_EQ(controlstyle_player[2], 2);
    EXPECT_EQ(aim_sight_adjustment, 2);
    EXPECT_EQ(get_players_team_or_scenario_item_flag(0), 1);
    EXPECT_EQ(get_players_team_or_scenario_item_flag(1), 0);
    EXPECT_EQ(briefingpage, -1);
    EXPECT_EQ(is_emulating_spectrum, 1);
    EXPECT_EQ(menu_update, MENU_RUN_STAGE);
    EXPECT_EQ(calls("interface_menu0E_mpoptions"), 0);
    setMPWeaponSet(0);
    port_mp_lim[0] = 10;
}

TEST_F(MenuDriver, NoNetPollDuringTheIntroOrTheRunStage) {
    std::vector<u8> rec = netStart(3, 4);
    for (s32 m : {MENU_LEGAL_SCREEN, MENU_KELDAROTH_LOGO, MENU_RUN_STAGE}) {
        at(m);
        selected_stage = -1;
        portNetStartTestDeliver(rec.data(), (int)rec.size());
        tick(0);
        u8 buf[MENU_NETSTART_BUFFER_BYTES];
        EXPECT_EQ(portNetTakeMatchStart(buf, sizeof buf), (int)rec.size()) << "still waiting on menu " << m;
    }
}

TEST_F(MenuDriver, FrontChangeMenuWritesTheRequests) {
    at(MENU_CHEAT);
    frontChangeMenu(MENU_MODE_SELECT, 0);
    EXPECT_EQ(maybe_prev_menu, MENU_MODE_SELECT);
    EXPECT_EQ(is_emulating_spectrum, 0);
    frontChangeMenu(MENU_SPECTRUM_EMU, 1);
    EXPECT_EQ(menu_update, MENU_SPECTRUM_EMU);
    EXPECT_EQ(is_emulating_spectrum, 1);
}

// Netplay's return to the online entry on the title stage's first tick after
// a match, while the stage's own way back to the MP options is still pending:
// the player must end on the mode select, and its set-up must run once,
// not be undone a tick later.
TEST_F(MenuDriver, ReturnToAMenuWinsOverTheStagesPendingReturn) {
    struct Case {
        const char *what;
        s32 pending;
    };
    for (const Case &c : {Case{"the stage's return pending", MENU_MP_OPTIONS}, Case{"nothing pending", -1}}) {
        at(c.pending >= 0 ? -1 : MENU_MP_OPTIONS);
        menu_update = c.pending;
        std::vector<int> seen;
        for (int i = 0; i < 8; i++) {
            if (i == 0) {
                tick(0);
                frontReturnToMenu(MENU_MODE_SELECT);
                seen.push_back(current_menu);
                continue;
            }
            tick(i & 1);
            seen.push_back(current_menu);
        }
        EXPECT_EQ(seen.back(), MENU_MODE_SELECT) << c.what;
        EXPECT_EQ(calls("init_menu06_modeselect"), 1) << c.what;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), MENU_MP_OPTIONS), c.pending >= 0 ? 0 : 1) << c.what;
        EXPECT_EQ(menu_update, -1) << c.what;
    }
}

TEST_F(MenuDriver, BootResetsTheFrontEnd) {
    current_menu = 7;
    selected_stage = 30;
    is_first_time_on_legal_screen = 0;
    slider_K42_mode_health = 3.0f;
    cast_model = this;
    initGameData();
    EXPECT_EQ(current_menu, -1);
    EXPECT_EQ(menu_update, MENU_LEGAL_SCREEN);
    EXPECT_EQ(selected_stage, -1);
    EXPECT_EQ(is_first_time_on_legal_screen, 1);
    EXPECT_EQ(slider_K42_mode_health, 1.0f);
    EXPECT_EQ(cast_model, nullptr);
}

// After the credits the title stage comes back with the front-end music not
// yet started; the full cast roll plays the intro music over it, and its end
// hands over to the mission select, whose entry starts track 23 once.
TEST_F(MenuDriver, TheFullCastRollsEndGivesTheMusicToTheMissionSelect) {
    maybe_is_in_menu = 0;
    init_menus_or_reset();
    EXPECT_EQ(maybe_is_in_menu, 1);
    at(MENU_DISPLAY_CAST);
    full_actor_intro = 1;
    intro_character_index = 7;
    g_portCreditsSkipParade = 1; // START skipped the credits: the roll ends at once
    g_musicTrack1LastAsked = -1;
    tick(0);
    EXPECT_EQ(menu_update, MENU_MISSION_SELECT);
    EXPECT_EQ(g_portCreditsSkipParade, 0);
    EXPECT_EQ(g_musicTrack1LastAsked, -1) << "nothing played before the mission select";
    ticks(5, 1);
    EXPECT_EQ(current_menu, MENU_MISSION_SELECT);
    EXPECT_EQ(g_musicTrack1LastAsked, 23);
    EXPECT_EQ(maybe_is_in_menu, 0);
    EXPECT_EQ(calls("musicTrack1Play"), 1) << "the track starts once";
    full_actor_intro = 0;
    intro_character_index = 0;
    g_musicTrack1LastAsked = -1;
}

}  // namespace
