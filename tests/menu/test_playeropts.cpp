// The per-player options, the volumes and their hand-over with the settings:
// the volume line once per new pair, the settings' player options over the
// game's where the file sets them, the per-pad look overrides in a match,
// the stored control style placing the watch's style list, and the style in
// force for the player's device with its reason logged on each change.
#include <gtest/gtest.h>

#include "../../port/src/input/pad_internal.h"
#include "frontend_fixture.h"
#include "game/files/savefile.h"
#include "game/input/ramrom.h"
#include "game/menu/lang.h"
#include "game/menu/menu.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menudriver.h"
#include "game/menu/menuopts.h"
#include "game/menu/playeropts.h"
#include "game/player/player.h"
#include "game/player/player_input.h"
#include "input/input_internal.h"
#include "port_input_settings.h"

#include <string>

namespace {

class PlayerOpts : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        portPlayerOptsResetForTest();
        portJoyPortTestReset();
    }
    void TearDown() override {
        resetDevices();
        portJoyPortTestReset();  // the pads' own options back to unset
        portPlayerOptsResetForTest();
        j_text_trigger = 0;
        FrontEndTest::TearDown();
    }
    // Pad 0 back to following its pad: no chosen style, no second stick, no demo.
    static void resetDevices() {
        inputPadOptionsReset();
        for (int slot = 0; slot < PAD_SLOTS; slot++) {
            s_PadHasRight[slot] = 0;
            portInputPadConsoleTestSet(slot, -1);
        }
        portRamromTestSetState(0, 0);
    }
    // What fn wrote to standard output.
    template <typename F>
    static std::string out(F fn) {
        ::testing::internal::CaptureStdout();
        fn();
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(PlayerOpts, TheVolumeLineIsWrittenOncePerPair) {
    struct Case {
        s32 music, sfx;
        const char *line;  // "" when none
    } cases[] = {
        {32767, 16384, "qv: audio: global volumes - music 100%, sound 50%\n"},  // the first always
        {32767, 16384, ""},
        {0, 16384, "qv: audio: global volumes - music 0%, sound 50%\n"},
        {0, 16384, ""},
        {32767, 16384, "qv: audio: global volumes - music 100%, sound 50%\n"},
    };
    for (const Case &c : cases) {
        const std::string got = out([&] { portApplyGlobalVolumes(c.music, c.sfx); });
        EXPECT_EQ(got, c.line) << c.music << "/" << c.sfx;
        EXPECT_EQ(get_mTrack2Vol(), c.music);
        EXPECT_EQ(call_sndGetSfxSlotFirstNaturalVolume(), c.sfx);
    }
}

TEST_F(PlayerOpts, TheApplyOnceRoutinesWorkOnlyOnce) {
    s_CfgMusicVolume = 50;
    const std::string first = out([] { portApplyGlobalVolumesOnce(); });
    EXPECT_NE(first.find("qv: audio: global volumes"), std::string::npos) << first;
    set_mTrack2Vol(100);
    EXPECT_EQ(out([] { portApplyGlobalVolumesOnce(); }), "");
    EXPECT_EQ(get_mTrack2Vol(), 100) << "not applied again";

    set_cur_player_look_vertical_inverted(0);
    s_CfgPlayerOpts[0] = 1;
    s_CfgPlayerOptsMask |= 1;
    portPlayerOptsApplyOnce();
    EXPECT_EQ(get_cur_player_look_vertical_inverted(), 1);
    set_cur_player_look_vertical_inverted(0);
    portPlayerOptsApplyOnce();
    EXPECT_EQ(get_cur_player_look_vertical_inverted(), 0);
}

TEST_F(PlayerOpts, SettingsOptionsWinOnlyWhereTheFileSetsThem) {
    // The save's values.
    set_cur_player_look_vertical_inverted(1);
    cur_player_set_autoaim(0);
    cur_player_set_ammo_onscreen_setting(0);
    set_screen_ratio(0);
    s_CfgPlayerOptsMask = 1 << 1;  // the file sets auto-aim only
    s_CfgPlayerOpts[1] = 1;
    s_CfgPlayerOpts[0] = 0;  // present in memory, not set by the file
    s_CfgHudWide = 1;
    portPlayerOptsApply();
    EXPECT_EQ(get_cur_player_look_vertical_inverted(), 1) << "no look option in the file";
    EXPECT_EQ(cur_player_get_autoaim(), 1);
    EXPECT_EQ(cur_player_get_ammo_onscreen_setting(), 0);
    EXPECT_EQ(get_screen_ratio(), 1) << "hud_wide sets the ratio";
    s_CfgHudWide = -1;
    set_screen_ratio(0);
    portPlayerOptsApply();
    EXPECT_EQ(get_screen_ratio(), 0) << "an unset hud_wide leaves it";
}

TEST_F(PlayerOpts, APadsOwnLookOptionsCountInAMatch) {
    prepareStage(2);
    set_cur_player_look_vertical_inverted(1);
    cur_player_set_lookahead(0);
    portJoyPortPadOptSet(1, 2, 0);  // pad 1 reverses its look; pad 0 sets nothing
    struct Case {
        s32 player, look, lookahead;
    } cases[] = {{0, 1, 0}, {1, 0, 0}};
    for (const Case &c : cases) {
        set_cur_player(c.player);
        EXPECT_EQ(get_cur_player_look_vertical_inverted(), c.look) << c.player;
        EXPECT_EQ(cur_player_get_lookahead(), c.lookahead) << c.player;
    }
    portJoyPortPadOptSet(0, 3, 1);
    set_cur_player(0);
    EXPECT_EQ(cur_player_get_lookahead(), 1) << "pad 0's own look-ahead";
    set_cur_player(0);
}

TEST_F(PlayerOpts, AOnePlayerGameIgnoresThePadOptions) {
    prepareStage(1);
    set_cur_player(0);
    set_cur_player_look_vertical_inverted(1);
    portJoyPortPadOptSet(0, 2, 0);
    EXPECT_EQ(get_cur_player_look_vertical_inverted(), 1);
}

// A seat's three switches (what its profile writes) and the net input's
// resolve: the seat's own value when set, else the game's option - look from
// option 0, look-ahead from option 4, anything else from auto-aim (option 1)
// - whatever the number of players.
TEST_F(PlayerOpts, SeatQueriesTakeThePadsOwnValueElseTheGamesOption) {
    prepareStage(1);
    set_cur_player_look_vertical_inverted(1);
    cur_player_set_autoaim(0);
    cur_player_set_lookahead(1);
    portJoyPortPadOptSet(2, 2, 0);
    portJoyPortPadOptSet(2, 4, 1);
    portJoyPortPadOptSet(3, 3, 0);
    struct Case {
        s32 seat, look, autoaim, lookahead;
    } cases[] = {{0, 1, 0, 1}, {2, 0, 1, 1}, {3, 1, 0, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(portPlayerLookUpright(c.seat), c.look) << c.seat;
        EXPECT_EQ(portPlayerAutoAim(c.seat), c.autoaim) << c.seat;
        EXPECT_EQ(portPlayerLookAhead(c.seat), c.lookahead) << c.seat;
    }
    struct Resolve {
        int which, own, want;
    } resolves[] = {{2, -1, 1}, {3, -1, 1}, {4, -1, 0}, {1, -1, 0}, {2, 0, 0}, {3, 0, 0}, {4, 1, 1}};
    for (const Resolve &r : resolves)
        EXPECT_EQ(portPlayerOptResolve(r.which, r.own), r.want) << r.which << " own " << r.own;
}

TEST_F(PlayerOpts, StoringAStylePlacesTheStyleList) {
    prepareStage(1);
    set_cur_player(0);
    struct Case {
        s32 style, japanese, offset;
    } cases[] = {{0, 0, 0}, {6, 0, -60}, {6, 1, -84}};
    for (const Case &c : cases) {
        j_text_trigger = c.japanese;
        cur_player_set_control_type(c.style);
        EXPECT_EQ(cur_player_get_stored_control_type(), c.style);
        EXPECT_EQ(g_CurrentPlayer->cur_player_control_type_0, c.style);
        EXPECT_EQ(g_CurrentPlayer->cur_player_control_type_1, c.style);
        EXPECT_FLOAT_EQ(g_CurrentPlayer->cur_player_control_type_2, (f32)c.style);
        EXPECT_EQ(g_CurrentPlayer->neg_vspacing_for_control_type_entry, c.offset);
        EXPECT_EQ(g_CurrentPlayer->has_set_control_type_data, 1u);
    }
}

// The four rules in order: the device's own choice on a console pad, the
// twin-stick promotion of a one-pad style, the stored style on a console pad
// or in a demo, and the fold to 1.1 / 1.2 for a device the port drives.
TEST_F(PlayerOpts, TheStyleInForceFollowsTheDeviceWithItsReason) {
    const char *const kChosen = "chosen for this device in Options (padN_style / raphnet<chan>_style)";
    const char *const kPromoted = "twin-stick promotion of a 1.x save";
    const char *const kDemo = "the recording's own - a demo is playing";
    const char *const kSave = "the save file's";
    const char *const kPortMode = "the save file's - port mode drives movement and look";
    const char *const kFolded = "the save's style folded to 1.1 / 1.2 - port mode keeps fire on z, aim on L / R";
    struct Case {
        const char *name;
        s32 players, stored, console, demo, chosen, twin;
        s32 style;
        const char *code, *why;
    } cases[] = {
        {"2.3 on keyboard and mouse", 1, 6, 0, 0, -1, 0, 0, "1.1", kFolded},
        {"2.4 on keyboard and mouse", 1, 7, 0, 0, -1, 0, 1, "1.2", kFolded},
        {"1.2 on keyboard and mouse stays", 1, 1, 0, 0, -1, 0, 1, "1.2", kPortMode},
        {"1.3 on a modern pad folds to 1.1", 1, 2, 0, 0, -1, 1, 0, "1.1", kFolded},
        {"a device's choice counts only on a console pad", 1, 7, 0, 0, 2, 0, 1, "1.2", kFolded},
        {"1.1 on a console pad with a second stick", 1, 0, 1, 0, -1, 1, 5, "2.2", kPromoted},
        {"1.4 on a console pad with a second stick", 1, 3, 1, 0, -1, 1, 5, "2.2", kPromoted},
        {"1.3 on a console pad without one", 1, 2, 1, 0, -1, 0, 2, "1.3", kSave},
        {"2.3 is never promoted", 1, 6, 1, 0, -1, 1, 6, "2.3", kSave},
        {"a demo on keyboard and mouse plays 2.3", 1, 6, 0, 1, -1, 0, 6, "2.3", kDemo},
        {"a demo ignores the choice and the second stick", 1, 1, 1, 1, 3, 1, 1, "1.2", kDemo},
        {"a chosen one-pad style beats the promotion", 1, 0, 1, 0, 3, 1, 3, "1.4", kChosen},
        {"a chosen 2.3 with two players", 2, 1, 1, 0, 6, 0, 6, "2.3", kChosen},
        {"a chosen 2.3 with three players and a second stick", 3, 1, 1, 0, 6, 1, 6, "2.3", kChosen},
        {"a chosen 2.3 with three players and one stick", 3, 1, 1, 0, 6, 0, 1, "1.2", kSave},
        {"a second-pad style is no choice", 1, 2, 1, 0, 9, 0, 2, "1.3", kSave},
    };
    s32 players = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.players != players) prepareStage(players = c.players);
        set_cur_player(0);
        portPlayerOptsResetForTest();  // nothing logged yet
        resetDevices();
        cur_player_set_control_type(c.stored);
        portInputPadConsoleTestSet(0, c.console);
        s_PadStyle[0] = c.chosen;
        s_PadHasRight[0] = c.twin;
        portRamromTestSetState(c.demo, 0);
        s32 style = -1;
        const std::string line = out([&] { style = cur_player_get_control_type(); });
        EXPECT_EQ(style, c.style);
        const std::string head = std::string("qv: input: player 1 control style = ") + c.code + " ";
        const std::string tail = std::string(" (") + c.why + ")\n";
        EXPECT_EQ(line.rfind(head, 0), 0u) << line;
        ASSERT_GE(line.size(), tail.size()) << line;
        EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
        EXPECT_EQ(cur_player_get_stored_control_type(), c.stored) << "the stored style stays";
    }
}

TEST_F(PlayerOpts, TheStyleLineIsWrittenOnlyWhenStyleOrReasonChange) {
    prepareStage(2);
    set_cur_player(0);
    portInputPadConsoleTestSet(0, 0);
    portInputPadConsoleTestSet(1, 0);
    auto say = [] { return out([] { cur_player_get_control_type(); }); };
    cur_player_set_control_type(6);
    EXPECT_NE(say().find("player 1 control style = 1.1"), std::string::npos);
    EXPECT_EQ(say(), "") << "asked again";
    cur_player_set_control_type(4);
    EXPECT_EQ(say(), "") << "another stored style, the same style and reason";
    cur_player_set_control_type(0);
    EXPECT_NE(say().find("1.1 "), std::string::npos) << "the reason changed";
    // Each player has a line of its own.
    set_cur_player(1);
    cur_player_set_control_type(0);
    EXPECT_NE(say().find("player 2 control style = 1.1 "), std::string::npos);
    EXPECT_EQ(out([] { portStyleSay(9, "a test"); }), "qv: input: player 2 control style = ? (a test)\n");
    set_cur_player(0);
    EXPECT_EQ(say(), "") << "player 1 unchanged";
}

// The save keeps the stored style, whatever the device plays.
TEST_F(PlayerOpts, TheSaveStoresTheStoredStyleNotTheFoldedOne) {
    prepareStage(1);
    set_cur_player(0);
    portInputPadConsoleTestSet(0, 0);
    cur_player_set_control_type(6);
    out([] { EXPECT_EQ(cur_player_get_control_type(), 0); });
    save_data save;
    memset(&save, 0, sizeof save);
    fileSaveSettingsForFolder(&save);
    EXPECT_EQ((save.options & SAVE_OPT_STYLE_MASK) >> SAVE_OPT_STYLE_SHIFT, 6);
}

} // namespace
