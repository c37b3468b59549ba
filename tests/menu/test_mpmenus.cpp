// The multiplayer menus on the title stage's front end: the options hub's
// highlight, row actions, start and limits text; the arena grid, scenario
// and team select; the per-player character, handicap and control style
// menus, each player on their own fake pad.
#include "input/virtual_pad.h"
#include "net/net_test_util.h"
#include "menu/solo_fixture.h"
#include "menu/text_fixture.h"

#include "game/level/lvl.h"
#include "game/menu/frontcursor.h"
#include "game/menu/lang.h"
#include "game/menu/mpmenus.h"
#include "game/menu/mpmenus_needs.h"
#include "game/menu/mpsetup.h"
#include "game/player/player.h"
#include "net/net_session.h"
#include "port_net.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_paths.h"
#include "random.h"
#include "test_root.h"

#include <stdlib.h>

#include <string>

namespace mpmenus_test {

namespace {

#define BTN_A 0x8000
#define BTN_B 0x4000
#define BTN_START 0x1000
#define BTN_DUP 0x0800
#define BTN_DDOWN 0x0400
#define BTN_DLEFT 0x0200
#define BTN_DRIGHT 0x0100
#define BTN_R 0x0010
#define BTN_CUP 0x0008
#define BTN_CRIGHT 0x0001

struct MpFakePads {
    u16 pressed[4], held[4];
    s32 stickX[4], stickY[4];
    s32 controllers;
};
MpFakePads gPads;

u16 fakePressed(s32 pad, u16 mask) { return pad >= 0 && pad < 4 ? (u16)(gPads.pressed[pad] & mask) : 0; }
u16 fakeHeld(s32 pad, u16 mask) { return pad >= 0 && pad < 4 ? (u16)(gPads.held[pad] & mask) : 0; }
s32 fakeStickX(s32 pad) { return pad >= 0 && pad < 4 ? gPads.stickX[pad] : 0; }
s32 fakeStickY(s32 pad) { return pad >= 0 && pad < 4 ? gPads.stickY[pad] : 0; }
s32 fakeControllers(void) { return gPads.controllers; }
const MpMenuInput kFakeInput = {fakePressed, fakeHeld, fakeStickX, fakeStickY, fakeControllers};

// A controller with ids of its own: SDL names a controller's mapping after
// the first device it saw with those ids, for the rest of the process, so a
// borrowed pair would rename another suite's pad.
const VirtualPadDesc kStylePad = {"Test Style Pad", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x1234, 0x0081, 6, 15, 0};

// This machine in a net room over the tests' scripted transport, as the
// host or a guest, with Bob as the other member, ready or not.
enum RoomStand { ROOM_NONE, ROOM_HOST_ALL_READY, ROOM_HOST_WAITING, ROOM_GUEST, ROOM_GUEST_READY };

void leaveRoom(void) {
    netSessionTestReset();
    netCoreTestReset();
}

void standInRoom(RoomStand stand) {
    leaveRoom();
    if (stand == ROOM_NONE) return;
    fakeNet() = FakeNet{};
    ASSERT_EQ(netCoreUseTransport(fakeTransport()), 1);
    if (stand == ROOM_GUEST || stand == ROOM_GUEST_READY) {
        fakeNet().joinSelf = 2;
        netSessionJoin("10.0.0.2:27077");
        netCoreTick();
        if (stand == ROOM_GUEST_READY) portNetSetReady(1);
    } else {
        netSessionHost("Den");
        netCoreTick();
        fakeNet().events.push_back(netEventMake(NET_EV_PEER_JOINED, 2, "Bob"));
        if (stand == ROOM_HOST_ALL_READY) fakeNet().inbox.push_back(FakeMessage{2, NET_CH_RELIABLE, {'R', 1}});
        netCoreTick();
    }
    ASSERT_TRUE(portNetInLobby());
}

class MpMenus : public SoloMenuTest {
protected:
    void SetUp() override {
        SoloMenuTest::SetUp();
        portMpSetupResetForTest();
        portMpMenusResetForTest();
        portMpMenuTestSetInput(&kFakeInput);
        gPads = {};
        gPads.controllers = 4;
        savedGamemode_ = gamemode;
        gamemode = GAMEMODE_MULTI;
        savedClock_ = g_ClockTimer;
        g_ClockTimer = 1;
    }
    void TearDown() override {
        gamemode = savedGamemode_;
        g_ClockTimer = savedClock_;
        leaveRoom();
        portMpMenusResetForTest();
        portMpSetupResetForTest();
        menu_update = maybe_prev_menu = -1;
        is_emulating_spectrum = 0;
        SoloMenuTest::TearDown();
    }
    static void players(s32 n, s32 scen = SCENARIO_NORMAL) {
        quiet([&] {
            init_mp_options_for_scenario(n);
            reset_mp_options_for_scenario(scen);
        });
    }
    // One tick of a menu with these presses on pad p, released afterwards.
    template <typename F>
    static void tick(F menu, s32 pad = -1, u16 pressed = 0) {
        if (pad >= 0) gPads.pressed[pad] = pressed;
        quiet(menu);
        for (u16 &p : gPads.pressed) p = 0;
    }
    s32 savedClock_ = 0;
    s32 savedGamemode_ = 0;
};

// --- Options hub ------------------------------------------------------------------------------

TEST_F(MpMenus, HubLockedRowPassesTheHighlightToTheNearestOpenRowAbove) {
    struct Case {
        s32 scen;
        f32 y;
        s32 row;
    } cases[] = {
        {SCENARIO_NORMAL, 210.0f, MPHUB_ROW_WEAPONS},  {SCENARIO_OSTAK, 210.0f, MPHUB_ROW_LENGTH},
        {SCENARIO_SEFA, 190.0f, MPHUB_ROW_ARENA},      {SCENARIO_HARRUN, 250.0f, MPHUB_ROW_CHARACTER},
        {SCENARIO_NORMAL, 140.0f, MPHUB_ROW_PLAYERS},  {SCENARIO_NORMAL, 141.0f, MPHUB_ROW_SCENARIO},
        {SCENARIO_NORMAL, 280.9f, MPHUB_ROW_CONTROL},  {SCENARIO_NORMAL, 300.0f, MPHUB_ROW_AIM},
    };
    for (const Case &c : cases) {
        players(4, c.scen);
        cursorAt(100.0f, c.y);
        tick(interface_menu0E_mpoptions);
        EXPECT_EQ(mpHubHighlightedRow(), c.row) << "scenario " << c.scen << " y " << c.y;
    }
    // A press over the locked weapons row steps the game length instead.
    players(4, SCENARIO_OSTAK);
    const s32 set = getMPWeaponSet(), length = game_length;
    cursorAt(100.0f, 210.0f);
    tick(interface_menu0E_mpoptions, 0, BTN_A);
    EXPECT_EQ(getMPWeaponSet(), set);
    EXPECT_NE(game_length, length);
    // The highlight stays while A is held, wherever the pointer goes.
    gPads.held[0] = BTN_A;
    cursorAt(100.0f, 130.0f);
    tick(interface_menu0E_mpoptions);
    EXPECT_EQ(mpHubHighlightedRow(), MPHUB_ROW_LENGTH);
}

TEST_F(MpMenus, HubFollowsTheConnectedControllers) {
    players(4);
    // Fewer pads than players: the count follows them.
    gPads.controllers = 3;
    tick(interface_menu0E_mpoptions);
    EXPECT_EQ(selected_num_players, 3);
    EXPECT_EQ(maybe_prev_menu, -1);
    // The players row cycles within the pads connected.
    cursorAt(100.0f, 125.0f);
    std::string seen;
    for (int i = 0; i < 3; i++) {
        tick(interface_menu0E_mpoptions, 0, BTN_A);
        seen += std::to_string(selected_num_players);
    }
    EXPECT_EQ(seen, "232");
    gPads.controllers = 4;
    for (int i = 0; i < 3; i++) {
        tick(interface_menu0E_mpoptions, 0, BTN_A);
        seen += std::to_string(selected_num_players);
    }
    EXPECT_EQ(seen, "232342");
    // One pad: back to mode select, the pointer on the multiplayer row.
    gPads.controllers = 1;
    tick(interface_menu0E_mpoptions);
    EXPECT_EQ(maybe_prev_menu, MENU_MODE_SELECT);
    EXPECT_FLOAT_EQ(cursor_h_pos, 126.0f);
    EXPECT_FLOAT_EQ(cursor_v_pos, 258.0f);
}

TEST_F(MpMenus, HubStartRunsTheArenaOrDrawsTheRandomOne) {
    players(2);
    MP_stage_selected = 2;
    tick(interface_menu0E_mpoptions, 0, BTN_START);
    EXPECT_EQ(selected_stage, multi_stage_setups[2].stage_id);
    EXPECT_EQ(menu_update, MENU_RUN_STAGE);
    EXPECT_EQ(is_emulating_spectrum, 1);
    EXPECT_EQ(briefingpage, -1);
    EXPECT_EQ(portMpMenuBeeps(), 1);

    // The random arena: rows 1 + (draw mod 13) until an available one, the
    // draws taken from the main generator.
    ASSERT_LT(multi_stage_setups[0].stage_id, 0);
    randomSetSeed(77);
    u64 state = g_randomSeed;
    s32 row;
    do {
        row = 1 + (s32)(randomGetNextFrom(&state) % 13u);
    } while (!check_if_mp_stage_unlocked(row));
    EXPECT_EQ(mpHubArenaStage(0), multi_stage_setups[row].stage_id);
    EXPECT_EQ(g_randomSeed, state);
}

TEST_F(MpMenus, HubLimitsText) {
    struct Case {
        s32 scen, minutes, kills, lives;
        const char *text;
    } cases[] = {
        {SCENARIO_NORMAL, 0, 0, 1, "1 Life\n"},
        {SCENARIO_NORMAL, 0, 0, 3, "3 Lives\n"},
        {SCENARIO_NORMAL, 7, 0, 2, "7 Min, 2 Lives\n"},
        {SCENARIO_NORMAL, 7, 3, 0, "7 Min, 3 Pts\n"},
        {SCENARIO_NORMAL, 0, 3, 0, "3 Points\n"},
        {SCENARIO_NORMAL, 0, 3, 1, "3 Points, 1 Life\n"},
        // Kills do not count in this scenario.
        {SCENARIO_BRAKK, 7, 3, 0, "7 Min\n"},
    };
    char out[64];
    for (const Case &c : cases) {
        scenario = c.scen;
        port_mp_lim[0] = c.minutes;
        port_mp_lim[1] = c.kills;
        port_mp_lim[2] = c.lives;
        mpHubLimitsText(out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.minutes << "/" << c.kills << "/" << c.lives;
    }
    // A limit pair a length row names shows that row's text, cut at its
    // line break before the lives.
    scenario = SCENARIO_NORMAL;
    port_mp_lim[0] = multi_game_lengths[1].time / MP_TICKS_PER_MINUTE;
    port_mp_lim[1] = 0;
    port_mp_lim[2] = 2;
    std::string row = langGet(multi_game_lengths[1].text_preset);
    row = row.substr(0, row.find('\n'));
    mpHubLimitsText(out, sizeof out);
    EXPECT_EQ(std::string(out), (row.empty() ? "" : row + ", ") + "2 Lives\n");
    // A tiny buffer stays terminated.
    char tiny[4];
    mpHubLimitsText(tiny, sizeof tiny);
    EXPECT_EQ(strlen(tiny), 3u);
}

TEST_F(MpMenus, HubDrawsValuesAndDimsLockedRows) {
    players(2, SCENARIO_OSTAK);
    port_mp_lim[0] = port_mp_lim[1] = 0;
    port_mp_lim[2] = 1;
    FixedWidthFonts fonts;
    draw(constructor_menu0E_mpoptions);
    EXPECT_EQ(textAt(160, 121 + 20 * MPHUB_ROW_LENGTH), "1 Life\n");
    EXPECT_EQ(textAt(160, 121), "2\n");
    // Label colours: the locked weapons row is dimmed, the others are not.
    for (const TextDrawCall &t : texts()) {
        if (t.x != 57 || t.y < 121) continue;
        const s32 row = (t.y - 121) / 20;
        EXPECT_EQ(t.rgba, row == MPHUB_ROW_WEAPONS ? 0x00000070u : 0x000000FFu) << "row " << row;
    }
}

// The start tab's place on the hub: the ordinary tab outside a room, the
// room's own label inside one, drawn down the folder's edge where the tab's
// label goes, boxed when highlighted only while the room lets it be used.
TEST_F(MpMenus, HubDrawsTheRoomsStartLabelInTheStartTabsPlace) {
    players(2);
    FixedWidthFonts fonts;
    // Where the ordinary start tab puts a label of this text (rotated, on the
    // tab's row).
    auto tabPlace = [](const char *label) {
        standInRoom(ROOM_NONE);
        langSetTextForTest(TAB_START_TEXT, label);
        draw(constructor_menu0E_mpoptions);
        langSetTextForTest(0, nullptr);
        for (const TextDrawCall &t : texts())
            if (std::string(t.text) == label) return t;
        ADD_FAILURE() << "no start tab drawn";
        return TextDrawCall{};
    };
    auto startBoxes = [] {
        s32 n = 0;
        for (s32 i = 0; i < textDrawLogCount(); i++) {
            const TextDrawCall *c = textDrawLogAt(i);
            if (c->kind == 'R' && c->y == 51 && c->y2 == 117) n++;
        }
        return n;
    };
    struct Case {
        const char *what;
        RoomStand stand;
        const char *label;
        s32 highlighted;
        u32 rgba;
        s32 boxes;
    } cases[] = {
        {"the host with every member ready, highlighted", ROOM_HOST_ALL_READY, "START\n", 1, 0x000000FFu, 1},
        {"a guest not yet ready", ROOM_GUEST, "READY\n", 0, 0x000000FFu, 0},
        {"the host waiting for members, highlighted", ROOM_HOST_WAITING, "START\n", 1, 0x00000070u, 0},
        {"a ready guest, highlighted", ROOM_GUEST_READY, "UNREADY\n", 1, 0x000000FFu, 1},
    };
    for (const Case &c : cases) {
        const TextDrawCall place = tabPlace(c.label);
        langSetTextForTest(TAB_START_TEXT, "TAB\n");
        standInRoom(c.stand);
        tab_start_highlight = c.highlighted;
        draw(constructor_menu0E_mpoptions);
        tab_start_highlight = 0;
        s32 found = 0;
        for (const TextDrawCall &t : texts()) {
            if (std::string(t.text) != c.label) continue;
            found++;
            EXPECT_EQ(t.x, place.x) << c.what;
            EXPECT_EQ(t.y, place.y) << c.what;
            EXPECT_EQ(t.rgba, c.rgba) << c.what;
        }
        EXPECT_EQ(found, 1) << c.what;
        EXPECT_EQ(startBoxes(), c.boxes) << c.what;
        EXPECT_FALSE(drawn("TAB\n")) << c.what << ": the ordinary tab drawn too";
        langSetTextForTest(0, nullptr);
    }
    // Outside a room the ordinary tab is back, whatever a room last offered.
    standInRoom(ROOM_NONE);
    langSetTextForTest(TAB_START_TEXT, "TAB\n");
    tab_start_highlight = 1;
    draw(constructor_menu0E_mpoptions);
    tab_start_highlight = 0;
    EXPECT_TRUE(drawn("TAB\n"));
    EXPECT_FALSE(drawn("START\n"));
    EXPECT_EQ(startBoxes(), 1);
}

// --- Arena grid, scenario and team select ----------------------------------------------------

TEST_F(MpMenus, ArenaGridEmptyCellAndFourthRowOnlyBeep) {
    quiet([] { init_menu12_mpstage(); });
    MP_stage_selected = 1;
    struct Case {
        f32 x, y;
        s32 chosen; // -1: nothing chosen
    } cases[] = {{352.0f, 201.0f, -1}, {142.0f, 280.0f, -1}, {282.0f, 131.0f, 8}, {73.0f, 62.0f, 0}};
    for (const Case &c : cases) {
        maybe_prev_menu = -1;
        tab_next_selected = tab_prev_selected = 0;
        const s32 before = portMpMenuBeeps();
        cursorAt(c.x, c.y);
        tick(portMpStageInterface, 0, BTN_A);
        EXPECT_EQ(portMpMenuBeeps(), before + 1) << c.x << "," << c.y;
        if (c.chosen < 0) {
            EXPECT_EQ(current_mp_stage_highlighted, -1);
            EXPECT_EQ(maybe_prev_menu, -1);
        } else {
            EXPECT_EQ(MP_stage_selected, c.chosen);
            EXPECT_EQ(maybe_prev_menu, MENU_MP_OPTIONS);
        }
    }
}

TEST_F(MpMenus, ArenaLabelsAreCutUpperCasedAndDrawnTwice) {
    langSetTextForTest(multi_stage_setups[1].select_screen_text_preset, "abcdefghijklmnopqrstuvwxyz0123456789\nx\n");
    FixedWidthFonts fonts;
    quiet([] { init_menu12_mpstage(); });
    cursorAt(142.0f, 62.0f);
    tick(portMpStageInterface);
    ASSERT_EQ(current_mp_stage_highlighted, 1);
    draw(portMpStageConstruct);
    std::vector<std::pair<std::string, u32>> labels;
    for (const TextDrawCall &t : texts()) {
        if (t.x == 142 - 31 && t.y < 96) labels.push_back({t.text, t.rgba}); // row 0 only
    }
    const std::vector<std::pair<std::string, u32>> want = {{"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\n", 0xFFFFFFFFu},
                                                           {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\n", 0xFFFFFF64u}};
    EXPECT_EQ(labels, want);
}

TEST_F(MpMenus, ScenarioRowsFollowThePlayerCount) {
    quiet([] { init_menu13_mpscenariosel(); });
    // Two players: the team rows are closed, so the pointer on the last
    // row falls back to the last open scenario.
    players(2);
    cursorAt(100.0f, 131.0f + 22.0f * 7 + 2.0f);
    tick(interface_menu13_mpscenario, 0, BTN_A);
    EXPECT_EQ(mp_scenario_highlighted, SCENARIO_HARRUN + 1);
    EXPECT_EQ(scenario, SCENARIO_HARRUN);
    EXPECT_EQ(maybe_prev_menu, MENU_MP_OPTIONS);
    // Four players choose 2v2 and go on to the teams.
    players(4);
    maybe_prev_menu = -1;
    cursorAt(100.0f, 131.0f + 22.0f * 5 + 2.0f);
    tick(interface_menu13_mpscenario, 0, BTN_A);
    EXPECT_EQ(scenario, SCENARIO_2v2);
    EXPECT_EQ(maybe_prev_menu, MENU_MP_TEAMS);
}

TEST_F(MpMenus, TeamMovesStayInEachScenariosQuadrants) {
    const u16 buttons[] = {BTN_DRIGHT, BTN_DUP, BTN_DLEFT, BTN_DDOWN, BTN_CRIGHT, BTN_CUP};
    struct Case {
        s32 scen, players, lo, hi;
    } cases[] = {{SCENARIO_2v1, 3, 0, 2}, {SCENARIO_2v2, 4, 1, 3}, {SCENARIO_3v1, 4, 0, 3}};
    for (const Case &c : cases) {
        players(c.players, c.scen);
        for (s32 start = 0; start < 4; start++) {
            mp_team_quadrant = start;
            quiet([] { init_menu14_mpteamsel(); });
            ASSERT_GE(mp_team_quadrant, c.lo);
            ASSERT_LE(mp_team_quadrant, c.hi);
            // Every input from every reachable quadrant, twice over.
            for (int round = 0; round < 2; round++) {
                for (u16 b : buttons) {
                    tick(interface_menu14_mpteams, 0, b);
                    EXPECT_GE(mp_team_quadrant, c.lo) << c.scen;
                    EXPECT_LE(mp_team_quadrant, c.hi) << c.scen;
                }
                for (s32 sx : {1, -2}) {
                    gPads.stickX[0] = sx;
                    tick(interface_menu14_mpteams);
                    gPads.stickX[0] = 0;
                    gPads.stickY[0] = sx;
                    tick(interface_menu14_mpteams);
                    gPads.stickY[0] = 0;
                    EXPECT_GE(mp_team_quadrant, c.lo) << c.scen;
                    EXPECT_LE(mp_team_quadrant, c.hi) << c.scen;
                }
            }
        }
    }
    // Right is tried before down.
    players(4, SCENARIO_3v1);
    mp_team_quadrant = 0;
    tick(interface_menu14_mpteams, 0, BTN_DRIGHT | BTN_DDOWN);
    EXPECT_EQ(mp_team_quadrant, 1);
}

TEST_F(MpMenus, TeamConfirmSetsTheSideFlags) {
    struct Case {
        s32 scen, players, quadrant;
        const char *flags;
    } cases[] = {{SCENARIO_2v2, 4, 2, "0101"}, {SCENARIO_3v1, 4, 2, "0010"}, {SCENARIO_2v1, 3, 0, "1000"}};
    for (const Case &c : cases) {
        players(c.players, c.scen);
        quiet([] { init_menu14_mpteamsel(); });
        mp_team_quadrant = c.quadrant;
        maybe_prev_menu = -1;
        tick(interface_menu14_mpteams, 0, BTN_A);
        std::string flags;
        for (int p = 0; p < 4; p++) flags += (char)('0' + get_players_team_or_scenario_item_flag(p));
        EXPECT_EQ(flags, c.flags) << c.scen;
        EXPECT_EQ(maybe_prev_menu, MENU_MP_OPTIONS);
    }
    // B leaves without touching them.
    players(4, SCENARIO_3v1);
    for (int p = 0; p < 4; p++) set_players_team_or_scenario_item_flag(p, 0);
    mp_team_quadrant = 3;
    tick(interface_menu14_mpteams, 0, BTN_B | BTN_A);
    EXPECT_EQ(get_players_team_or_scenario_item_flag(3), 0);
    EXPECT_EQ(maybe_prev_menu, MENU_MP_OPTIONS);
}

TEST_F(MpMenus, TeamSidesAreColouredAndTheSelectionBlinks) {
    FixedWidthFonts fonts;
    struct Case {
        s32 scen, quadrant, blink;
        const char *sides; // per quadrant: r red, b blue, - not drawn
    } cases[] = {
        {SCENARIO_3v1, 2, 0, "rrbr"}, {SCENARIO_3v1, 2, 10, "rr-r"},
        {SCENARIO_2v2, 3, 9, "rbbr"}, {SCENARIO_2v2, 3, 19, "rbb-"},
    };
    for (const Case &c : cases) {
        players(4, c.scen);
        mp_team_quadrant = c.quadrant;
        mp_team_blink = c.blink;
        draw(constructor_menu14_mpteams);
        std::string sides = "----";
        for (const TextDrawCall &t : texts()) {
            if (t.y < 90) continue; // the title
            s32 w, h;
            soloMenuMeasure(t.text, &w, &h);
            const s32 q = (t.x + w / 2 > 213 ? 1 : 0) + (t.y > 170 ? 2 : 0);
            if (t.rgba == 0xFF0000FFu) sides[q] = 'r';
            if (t.rgba == 0x0000FFFFu) sides[q] = 'b';
        }
        EXPECT_EQ(sides, c.sides) << "scenario " << c.scen << " blink " << c.blink;
    }
}

// --- Character select --------------------------------------------------------------------------

TEST_F(MpMenus, CharacterStripTakesSevenStepsPerCharacter) {
    players(2);
    player_char[0] = portMpCharAt(5);
    quiet([] { init_menu0f_mpcharsel(); });
    ASSERT_EQ(mp_char_prev_select_player[0], 5);
    for (s32 dir : {+1, -1}) {
        const s32 from = mp_char_prev_select_player[0];
        tick(interface_menu0F_mpcharsel, 0, dir > 0 ? BTN_DRIGHT : BTN_DLEFT);
        EXPECT_EQ(mp_char_cur_select_player[0], from + dir);
        for (int t = 2; t <= 6; t++) tick(interface_menu0F_mpcharsel);
        tick(interface_menu0F_mpcharsel);
        const bool moved = mp_char_prev_select_player[0] == from + dir && mp_char_select_scroll_offset[0] == 0;
        EXPECT_TRUE(moved) << "dir " << dir << ": at " << mp_char_prev_select_player[0] << "+"
                           << mp_char_select_scroll_offset[0];
    }
    // No game tick this frame: nothing scrolls.
    tick(interface_menu0F_mpcharsel, 0, BTN_DRIGHT);
    g_ClockTimer = 0;
    tick(interface_menu0F_mpcharsel);
    EXPECT_EQ(mp_char_select_scroll_offset[0], 12);
    g_ClockTimer = 1;
    // While it scrolls the d-pad retargets at once; the stick waits for rest.
    gPads.stickX[0] = 1;
    const s32 target = mp_char_cur_select_player[0];
    tick(interface_menu0F_mpcharsel);
    EXPECT_EQ(mp_char_cur_select_player[0], target);
    tick(interface_menu0F_mpcharsel, 0, BTN_DRIGHT);
    EXPECT_EQ(mp_char_cur_select_player[0], target + 1);
}

TEST_F(MpMenus, CancelShrinksTheZoomBeforeBrowsing) {
    players(2);
    quiet([] { init_menu0f_mpcharsel(); });
    const s32 pos = mp_char_cur_select_player[1];
    tick(interface_menu0F_mpcharsel, 1, BTN_A);
    EXPECT_EQ(player_char[1], portMpCharAt(pos));
    for (int t = 0; t < 12; t++) tick(interface_menu0F_mpcharsel);
    EXPECT_EQ(size_mp_select_image_player[1], MPCHAR_ZOOM_MAX);
    EXPECT_EQ(maybe_prev_menu, -1); // player 1 has not chosen
    tick(interface_menu0F_mpcharsel, 1, BTN_B);
    EXPECT_EQ(player_has_selected_char[1], 0);
    for (int t = 0; t < MPCHAR_ZOOM_MAX - 1; t++) {
        tick(interface_menu0F_mpcharsel, 1, BTN_DRIGHT);
        EXPECT_EQ(mp_char_cur_select_player[1], pos) << "tick " << t;
    }
    tick(interface_menu0F_mpcharsel);
    EXPECT_EQ(size_mp_select_image_player[1], 0);
    tick(interface_menu0F_mpcharsel, 1, BTN_DRIGHT);
    EXPECT_EQ(mp_char_cur_select_player[1], pos + 1);
    // Both chosen and zoomed: back to the hub; R on any pad does it at once.
    tick(interface_menu0F_mpcharsel, 0, BTN_A);
    tick(interface_menu0F_mpcharsel, 1, BTN_START);
    for (int t = 0; t < 7 + MPCHAR_ZOOM_MAX && maybe_prev_menu < 0; t++) tick(interface_menu0F_mpcharsel);
    EXPECT_EQ(maybe_prev_menu, MENU_MP_OPTIONS);
    maybe_prev_menu = -1;
    quiet([] { init_menu0f_mpcharsel(); });
    tick(interface_menu0F_mpcharsel, 1, BTN_R);
    EXPECT_EQ(maybe_prev_menu, MENU_MP_OPTIONS);
}

// Also run under the address sanitizer: a character outside the table once
// read before the start of the display order.
class MpCharEntry : public MpMenus {};

TEST_F(MpCharEntry, CharacterOutsideTheTableEntersAtItsPlayersRow) {
    players(4);
    player_char[0] = -1;
    player_char[1] = 200;
    player_char[2] = 5;
    player_char[3] = -70;
    const std::string log = quiet([] { init_menu0f_mpcharsel(); });
    const s32 expected[4] = {portMpCharPos(0), portMpCharPos(1), portMpCharPos(5), portMpCharPos(3)};
    for (int p = 0; p < 4; p++) {
        EXPECT_EQ(mp_char_cur_select_player[p], expected[p]) << p;
        EXPECT_EQ(mp_char_prev_select_player[p], expected[p]) << p;
    }
    EXPECT_NE(log.find("qv: mp: player 2 has no character 200, shown as character 1\n"), std::string::npos) << log;
    // Browsing and drawing from there stay inside the order table.
    tick(interface_menu0F_mpcharsel, 3, BTN_DLEFT);
    std::vector<Gfx> dl(16384);
    quiet([&] { constructor_menu0F_mpcharsel(dl.data()); });
}

// --- Handicap and control style -------------------------------------------------------------------

TEST_F(MpMenus, HandicapStickStepsOnlyFromTheCentre) {
    players(2);
    // A stick held as the menu opens does not step.
    gPads.stickX[0] = 1;
    quiet([] { init_menu10_mphandicap(); });
    const s32 start = player_handicap[0];
    std::string steps;
    for (s32 sx : {1, 1, 0, 1, 1, -1, -2, -2, 0, -2}) {
        gPads.stickX[0] = sx;
        tick(interface_menu10_mphandicap);
        steps += std::to_string(player_handicap[0] - start) + " ";
    }
    EXPECT_EQ(steps, "0 0 0 1 1 1 0 0 0 -1 ");
    // The d-pad steps every press, within the table.
    gPads.stickX[0] = 0;
    for (int i = 0; i < 15; i++) tick(interface_menu10_mphandicap, 0, BTN_DRIGHT);
    EXPECT_EQ(player_handicap[0], MP_HANDICAP_ROWS - 1);
    // Both confirm: back to the hub.
    tick(interface_menu10_mphandicap, 0, BTN_A);
    EXPECT_EQ(maybe_prev_menu, -1);
    tick(interface_menu10_mphandicap, 1, 0x2000);
    EXPECT_EQ(maybe_prev_menu, MENU_MP_OPTIONS);
}

TEST_F(MpMenus, ControlStylesOfTwoPlayersAreCoupled) {
    ASSERT_EQ(portJoyTwinStickCapable(0), 0);
    ASSERT_EQ(portJoyTwinStickCapable(1), 0);
    players(2);
    quiet([] { init_menu11_mpcontrol(); });
    controlstyle_player[0] = 3;
    controlstyle_player[1] = 1;
    // The first player reaching a two-controller style takes the second along.
    tick(interface_menu11_mpcontrols, 0, BTN_DRIGHT);
    EXPECT_EQ(controlstyle_player[0], 4);
    EXPECT_EQ(controlstyle_player[1], 4);
    // The second may not drop back to one controller alone.
    tick(interface_menu11_mpcontrols, 1, BTN_DLEFT);
    EXPECT_EQ(controlstyle_player[1], 4);
    // It may drop from above 4, to 4.
    tick(interface_menu11_mpcontrols, 1, BTN_DRIGHT);
    tick(interface_menu11_mpcontrols, 1, BTN_DLEFT);
    EXPECT_EQ(controlstyle_player[1], 4);
    // The first dropping back puts the second on style 0.
    tick(interface_menu11_mpcontrols, 0, BTN_DLEFT);
    EXPECT_EQ(controlstyle_player[0], 3);
    EXPECT_EQ(controlstyle_player[1], 0);
    // In a larger match a pad without twin sticks stops at style 3.
    players(3);
    quiet([] { init_menu11_mpcontrol(); });
    controlstyle_player[2] = 3;
    tick(interface_menu11_mpcontrols, 2, BTN_DRIGHT);
    EXPECT_EQ(controlstyle_player[2], 3);
    // L or R leaves without further effect.
    tick(interface_menu11_mpcontrols, 2, BTN_R);
    EXPECT_EQ(maybe_prev_menu, MENU_MP_OPTIONS);
}


// The control style menu with the pad layer on virtual devices: player 1's
// pad, when there is one, is in slot 0.
class MpStyleStore : public MpMenus {
protected:
    void SetUp() override {
        MpMenus::SetUp();
        portRootTestSet((dir_ + "/").c_str());
        setenv("QV_ALLOWANYPAD", "1", 1);
        padTestUp();
    }
    void TearDown() override {
        padTestDown();
        unsetenv("QV_ALLOWANYPAD");
        testRootReset();
        MpMenus::TearDown();
    }
};

TEST_F(MpStyleStore, ConfirmedStylesAreStoredOnlyForDevicesWithAStyleOfTheirOwn) {
    struct Case {
        const char *what;
        bool attached;
        const char *style; // pad1_style before the menu
        bool leaveByTrigger;
        s32 stored; // slot 0's raw style afterwards
    } cases[] = {
        {"a pad with its own style", true, "1.1", false, 2},
        {"a pad on automatic", true, "auto", false, -1},
        {"keyboard and mouse", false, "1.1", false, 0},
        {"a pad with its own style, left by the trigger", true, "1.1", true, 0},
    };
    for (const Case &c : cases) {
        if (c.attached) {
            ASSERT_GE(virtualPadAttach(kStylePad), 0) << SDL_GetError();
        }
        portInputInit();
        portInputSetOption("pad1_style", c.style);
        ASSERT_EQ(portInputSlotDevice(0), c.attached ? 1 : -1) << c.what;
        ASSERT_EQ(portInputSlotDevice(1), -1) << c.what;
        players(2);
        quiet([] { init_menu11_mpcontrol(); });
        controlstyle_player[0] = 2;
        controlstyle_player[1] = 1;
        tick(interface_menu11_mpcontrols, 0, BTN_A);
        tick(interface_menu11_mpcontrols, 1, c.leaveByTrigger ? BTN_R : BTN_A);
        EXPECT_EQ(maybe_prev_menu, MENU_MP_OPTIONS) << c.what;
        EXPECT_EQ(portInputStyleRaw(0), c.stored) << c.what;
        // The second player has no device: nothing lands in its slot.
        EXPECT_EQ(portInputStyleRaw(1), -1) << c.what;
        maybe_prev_menu = -1;
        padTestDown();
        padTestUp();
    }
}

} // namespace

#undef BTN_A
#undef BTN_B
#undef BTN_START
#undef BTN_DUP
#undef BTN_DDOWN
#undef BTN_DLEFT
#undef BTN_DRIGHT
#undef BTN_R
#undef BTN_CUP
#undef BTN_CRIGHT

} // namespace mpmenus_test
