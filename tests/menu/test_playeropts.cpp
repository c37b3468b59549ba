// The per-player options, the volumes and their hand-over with the settings:
// the volume line once per new pair, the settings' player options over the
// game's where the file sets them, the per-pad look overrides in a match,
// and the stored control style placing the watch's style list.
#include <gtest/gtest.h>

#include "frontend_fixture.h"
#include "game/menu/lang.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menudriver.h"
#include "game/menu/menuopts.h"
#include "game/menu/playeropts.h"
#include "game/player/player.h"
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
        portJoyPortTestReset();  // the pads' own options back to unset
        portPlayerOptsResetForTest();
        j_text_trigger = 0;
        FrontEndTest::TearDown();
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

TEST_F(PlayerOpts, StoringAStylePlacesTheStyleList) {
    prepareStage(1);
    set_cur_player(0);
    struct Case {
        s32 style, japanese, offset;
    } cases[] = {{0, 0, 0}, {6, 0, -60}, {6, 1, -84}};
    for (const Case &c : cases) {
        j_text_trigger = c.japanese;
        cur_player_set_control_type(c.style);
        EXPECT_EQ(cur_player_get_control_type(), c.style);
        EXPECT_EQ(g_CurrentPlayer->cur_player_control_type_0, c.style);
        EXPECT_EQ(g_CurrentPlayer->cur_player_control_type_1, c.style);
        EXPECT_FLOAT_EQ(g_CurrentPlayer->cur_player_control_type_2, (f32)c.style);
        EXPECT_EQ(g_CurrentPlayer->neg_vspacing_for_control_type_entry, c.offset);
        EXPECT_EQ(g_CurrentPlayer->has_set_control_type_data, 1u);
    }
}

} // namespace
