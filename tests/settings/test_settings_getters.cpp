// The getters game code reads settings through: with and without their QV_
// switches (read once per run), with one or more players, during a demo
// replay and under the netplay view lock; the by-key reader; the adopt
// operations of the game's own option screens.
#include "settings_fixture.h"
#include "core/memp_fixture.h"

#include "port_net_lobby.h"
#include "game/menu/menuopts.h"
#include "game/player/player.h"
#include "game/input/ramrom.h"
#include "game/core/viewport.h"

#include <string>

namespace {

// The getters depend on the number of players, the lobby flag and the game's screen ratio, none of
// which is a qvmp.ini setting. Each test therefore starts from one player, no lobby and ratio 0,
// set after the base fixture is up. TearDown puts the first two back before the base fixture goes
// down.
class SettingGettersTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        banks.stagePlayers(1);
        portNetSetInLobby(0);
        // hud_wide falls back to this ratio while nothing has set it, so ByKeyReaderForms can
        // expect 0 as its default.
        set_screen_ratio(0);
    }
    void TearDown() override {
        banks.stagePlayers(1);
        portNetSetInLobby(0);
        SettingsTest::TearDown();
    }
    TestBanks banks;
};

// The answer missionSceneRecent gives once HudScaleJudgesTheRenderHeight has registered it as the
// scene query. The test flips it between 0 and 1 to step in and out of a mission scene.
int sMissionScene;
int missionSceneRecent(void) { return sMissionScene; }

}  // namespace

using SettingGetters = SettingGettersTest;

TEST_F(SettingGetters, SwitchesForceTheirValueForTheWholeRun) {
    // QV_AIMLOCK has two rows because the one switch forces both the single-player and the
    // multiplayer aim lock.
    struct Getter {
        const char *sw;
        const char *key;
        int (*get)(void);
    } getters[] = {
        {"QV_ULVO", "ulvo", portUlvoMode},
        {"QV_UNLOCKALL", "unlock_all", portUnlockAll},
        {"QV_PAUSEPILLARS", "pause_pillars", portPausePillars},
        {"QV_ALWAYSCROSSHAIR", "always_crosshair", portAlwaysCrosshair},
        {"QV_MISSIONTIMER", "mission_timer", portMissionTimer},
        {"QV_STEREOPAN", "stereo_pan", portStereoPan},
        {"QV_AIMLOCK", "aim_lock", portAimLock},
        {"QV_AIMLOCK", "mp_aim_lock", portMpAimLock},
        {"QV_P1ENDSMATCH", "p1_ends_match", portMpP1EndsMatch},
        {"QV_RANDOMBLOOD", "random_blood", portRandomBlood},
        {"QV_SHOWFPS", "show_fps", portVideoShowFps},
    };
    for (const Getter &g : getters) {
        // Absent: the getter follows the setting live.
        portGettersResetForTest();
        {
            // nullptr means the switch is absent. The first get() below fixes that answer for the
            // run, so both values of the setting must show through afterwards.
            SettingsEnv none(g.sw, nullptr);
            portVideoOptionSet(g.key, 1);
            EXPECT_EQ(g.get(), 1) << g.key;
            portVideoOptionSet(g.key, 0);
            EXPECT_EQ(g.get(), 0) << g.key;
            SettingsEnv late(g.sw, "1");  // read once: too late now
            EXPECT_EQ(g.get(), 0) << g.key;
        }
        // The switch is judged as a number: 7 forces 1 just as 1 does, while abc has no digits,
        // gives 0 in atoi and so forces 0.
        for (const char *value : {"1", "7", "0", "abc"}) {
            // The switch value read in the previous round would stay in force without this reset,
            // and the new value would never be seen.
            portGettersResetForTest();
            SettingsEnv sw(g.sw, value);
            int forced = atoi(value) != 0;
            // The setting is put to the opposite of the forced value, so a getter that still
            // followed it would give the wrong answer.
            portVideoOptionSet(g.key, !forced);
            EXPECT_EQ(g.get(), forced) << g.sw << "=" << value;
            // The setting moves to the forced value and away again after the first read, which
            // shows that later changes do not get through either.
            portVideoOptionSet(g.key, forced);
            portVideoOptionSet(g.key, !forced);
            EXPECT_EQ(g.get(), forced) << g.sw << "=" << value;
        }
    }
}

TEST_F(SettingGetters, AimLockSwitchHoldsBothGetters) {
    SettingsEnv sw("QV_AIMLOCK", "1");
    portVideoOptionSet("aim_lock", 0);
    portVideoOptionSet("mp_aim_lock", 0);
    EXPECT_EQ(portAimLock(), 1);
    EXPECT_EQ(portMpAimLock(), 1);
}

TEST_F(SettingGetters, ShadowAlphaHeadRollAndPin) {
    struct {
        // Absent, negative and non-numeric values all give the default of 65. A plain 0 is a real
        // choice and stays 0, so x must not be taken for 0.
        const char *value;
        int pct;
    } shadow[] = {{nullptr, 65}, {"150", 150}, {"0", 0}, {"-3", 65}, {"x", 65}};
    for (const auto &c : shadow) {
        portGettersResetForTest();
        SettingsEnv sw("QV_SHADOWALPHA", c.value);
        EXPECT_EQ(portShadowAlphaPct(), c.pct) << (c.value ? c.value : "(absent)");
    }
    struct {
        // The pin is on unless switched off. An empty value leaves it on, and 07 turns it off
        // although it is not zero as a number.
        const char *value;
        int on;
    } pin[] = {{nullptr, 1}, {"0", 0}, {"1", 1}, {"", 1}, {"07", 0}};
    for (const auto &c : pin) {
        portGettersResetForTest();
        SettingsEnv sw("QV_MPPIN", c.value);
        EXPECT_EQ(portMpPinActive(), c.on) << (c.value ? c.value : "(absent)");
    }
    portGettersResetForTest();
    {
        SettingsEnv sw("QV_NOHEADROLL", nullptr);
        // The getter answers the reverse of the setting: head_roll 0 gives 1. The two settings
        // hold opposite values, so going to two players flips the answer and shows that
        // mp_head_roll is now the one read.
        portVideoOptionSet("head_roll", 0);
        portVideoOptionSet("mp_head_roll", 1);
        EXPECT_EQ(portNoHeadRoll(), 1);
        banks.stagePlayers(2);
        EXPECT_EQ(portNoHeadRoll(), 0);
    }
    portGettersResetForTest();
    SettingsEnv sw("QV_NOHEADROLL", "0");
    EXPECT_EQ(portNoHeadRoll(), 0);
}

TEST_F(SettingGetters, PlayersAndReplayChooseTheSetting) {
    // Each single-player setting gets the opposite of its mp_ partner, so the result tells which
    // of the two was read.
    portVideoOptionSet("unlimited_explosions", 1);
    portVideoOptionSet("mp_unlimited_explosions", 0);
    portVideoOptionSet("fix_shootthrough", 1);
    portVideoOptionSet("mp_fix_shootthrough", 0);
    portVideoOptionSet("mp_harrun_health", 1);
    portVideoOptionSet("mp_no_armor", 1);
    portVideoOptionSet("mp_friendly_fire", 0);
    portVideoOptionSet("fast_pause", 1);
    // With one player the cap is 100 because unlimited_explosions is on. The harrun and no-armor
    // rules stay 0 although set, since they need more than one player, while friendly fire off
    // already answers with one.
    EXPECT_EQ(portExplosionCap(), 100);
    EXPECT_EQ(portFixShootThrough(), 1);
    EXPECT_EQ(portMpHarrunHealthActive(), 0);
    EXPECT_EQ(portMpNoArmorActive(), 0);
    EXPECT_EQ(portMpFriendlyFireOff(), 1);
    EXPECT_EQ(portFastPause(), 1);
    // During a replay these settings give way although they are still set: the cap falls from 100
    // to 6, and friendly fire off and fast pause read 0.
    portRamromTestSetState(1, 0);
    EXPECT_EQ(portExplosionCap(), 6);
    EXPECT_EQ(portMpFriendlyFireOff(), 0);
    EXPECT_EQ(portFastPause(), 0);
    portRamromTestSetState(0, 0);
    // The replay has ended, so the cap of 6 now comes from mp_unlimited_explosions being 0.
    banks.stagePlayers(3);
    EXPECT_EQ(portExplosionCap(), 6);
    EXPECT_EQ(portFixShootThrough(), 0);
    EXPECT_EQ(portMpHarrunHealthActive(), 1);
    EXPECT_EQ(portMpNoArmorActive(), 1);
    portRamromTestSetState(1, 0);
    EXPECT_EQ(portMpHarrunHealthActive(), 0);
}

TEST_F(SettingGetters, CrosshairColours) {
    videoSetDisplayOption("crosshair_color", "FF0000");
    videoSetDisplayOption("player2_crosshair_color", "00FF00");
    videoSetDisplayOption("player3_crosshair_color", "default");
    EXPECT_EQ(portPlayerCrosshairColor(1), 0xFF0000);  // one player: the global colour
    banks.stagePlayers(4);
    EXPECT_EQ(portPlayerCrosshairColor(1), 0x00FF00);
    // Player 3's default reads as -1, a choice of its own that does not fall back to the global
    // colour.
    EXPECT_EQ(portPlayerCrosshairColor(2), -1);
    EXPECT_EQ(portPlayerCrosshairColor(3), 0xFF0000);  // follows the global colour
    EXPECT_EQ(portPlayerCrosshairColor(9), 0xFF0000);
    // -2 means the player has no colour of their own and follows the global one. An index outside
    // the four players gives the same answer.
    EXPECT_EQ(portPlayerCrosshairOwn(-1), -2);

    writeIni("[display]\n");
    // Players count from 0 here and from 1 in the file, so index 3 writes player4_crosshair_color.
    // -9 is held to -2 and saved as a dash, -1 is saved as default, and index 4 writes nothing.
    // New keys are added in the order of the calls.
    portPlayerCrosshairSet(3, 0x12AB34);
    portPlayerCrosshairSet(0, -9);
    portPlayerCrosshairSet(1, -1);
    portPlayerCrosshairSet(4, 0);
    EXPECT_EQ(portPlayerCrosshairOwn(3), 0x12AB34);
    EXPECT_EQ(portPlayerCrosshairOwn(0), -2);
    EXPECT_EQ(readIni(), "[display]\nplayer4_crosshair_color=12AB34\nplayer1_crosshair_color=-\n"
                         "player2_crosshair_color=default\n");
    // Text that is no colour gives -1 and does not keep the FF0000 set before.
    videoSetDisplayOption("crosshair_color", "nonsense");
    EXPECT_EQ(portCrosshairColor(), -1);
}

TEST_F(SettingGetters, ViewLockAndFieldOfView) {
    // Angles come in hundredths of a degree: 9000 is 90.0. The lowest accepted value is 4000, so
    // 3999 falls back to 60, as does 12500, which is too large.
    const int fov[4] = {9000, 12500, 3999, 4000};
    // The aspect comes in thousandths: 1778 gives 1.778, while 500 is refused and becomes 4:3.
    portNetLockSet(500, fov);
    EXPECT_FLOAT_EQ(s_NetLockAspect, 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(s_NetLockFov[0], 90.0f);
    EXPECT_FLOAT_EQ(s_NetLockFov[1], 60.0f);
    EXPECT_FLOAT_EQ(s_NetLockFov[2], 60.0f);
    EXPECT_FLOAT_EQ(s_NetLockFov[3], 40.0f);
    portNetLockSet(1778, fov);
    EXPECT_FLOAT_EQ(s_NetLockAspect, 1.778f);

    portVideoOptionSet("weapon_fov", 1);
    // Outside a lobby the lock does not count.
    EXPECT_FLOAT_EQ(portFovForPlayer(5), 60.0f);
    EXPECT_EQ(portWeaponFov(), 1);
    portNetSetInLobby(1);
    EXPECT_FLOAT_EQ(portFovForPlayer(5), 60.0f);  // slot 5 & 3 = 1
    EXPECT_FLOAT_EQ(portFovForPlayer(0), 90.0f);
    // portFovDefault takes the current player's slot, so player 0 gets the locked 90. The lock
    // also holds portWeaponFov at 0 although weapon_fov is on.
    set_cur_player(0);
    EXPECT_FLOAT_EQ(portFovDefault(), 90.0f);
    EXPECT_EQ(portWeaponFov(), 0);
    // The lobby flag is still set here, so clearing the lock is enough on its own to bring the
    // local values back.
    portNetLockClear();
    EXPECT_FLOAT_EQ(portFovForPlayer(0), 60.0f);
    EXPECT_FLOAT_EQ(portFovLocal(), 60.0f);
    EXPECT_EQ(portWeaponFov(), 1);

    // Tenths of a degree: a vertical 60 at 16:9 gives 2 * atan(tan(30) * 16 / 9), about 91.5.
    EXPECT_EQ(portVideoHfovWideTrueTenths(), 915);
    // The three angles describe one view. 100 degrees wide at 16:9 is 2 * atan(tan(50) * 9 / 16),
    // about 68 vertically, and that in turn is about 84 wide at 4:3.
    portVideoOptionSet("hfov_wide", 100);
    int v = 0;
    portVideoOptionGet("hfov_wide", &v);
    EXPECT_EQ(v, 100);
    portVideoOptionGet("fov", &v);
    EXPECT_EQ(v, 68);
    portVideoOptionGet("hfov", &v);
    EXPECT_EQ(v, 84);
}

TEST_F(SettingGetters, ConsoleSpaceFromTheWindow) {
    int w = 0, h = 0;
    portConsoleSpace(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    fakeWindowBind();
    struct {
        uint32_t ww, wh;
        // The height stays 480 and the width follows the window's shape: 480 * 1920 / 1080 is 853.
        // The result is held to 160 to 4096, so 48 becomes 160 and 48000 becomes 4096. A window
        // height of 0 gives 640 instead of a division by zero.
        int w;
    } cases[] = {{1920, 1080, 853}, {640, 480, 640}, {100, 1000, 160}, {10000, 100, 4096}, {800, 0, 640}};
    for (const auto &c : cases) {
        gFakeWindow.windowW = c.ww;
        gFakeWindow.windowH = c.wh;
        portConsoleSpace(&w, &h);
        EXPECT_EQ(w, c.w) << c.ww << "x" << c.wh;
        EXPECT_EQ(h, 480);
    }
}

TEST_F(SettingGetters, HudScaleJudgesTheRenderHeight) {
    portVideoOptionSet("hud_scale", 1);
    EXPECT_EQ(portHudScaleActive(), 0);  // renderer not up
    fakeWindowBind();
    videoSettingsSetSceneQuery(missionSceneRecent);
    gFakeWindow.windowW = 1920;
    gFakeWindow.windowH = 1080;
    EXPECT_EQ(portHudScaleActive(), 1);
    // A low_res of 240 counts only while a mission scene is recent. Outside one the 1080 window
    // height is judged and the scale stays on.
    portVideoOptionSet("low_res", 240);
    sMissionScene = 0;
    EXPECT_EQ(portHudScaleActive(), 1);
    sMissionScene = 1;
    EXPECT_EQ(portHudScaleActive(), 0);
    portVideoOptionSet("low_res", 720);
    EXPECT_EQ(portHudScaleActive(), 1);
    // With p64_aa on, the 240 lines given to viSetXY are judged even outside a mission scene, so
    // the scale goes off.
    sMissionScene = 0;
    portVideoOptionSet("p64_aa", 1);
    viSetXY(320, 240);
    EXPECT_EQ(portHudScaleActive(), 0);
    // Back to the plain window height, 400 is too small. Together with the 720 accepted above,
    // this puts the limit somewhere between the two.
    gFakeWindow.windowH = 400;
    portVideoOptionSet("p64_aa", 0);
    EXPECT_EQ(portHudScaleActive(), 0);
    portVideoOptionSet("hud_scale", 0);
    gFakeWindow.windowH = 1080;
    EXPECT_EQ(portHudScaleActive(), 0);
}

TEST_F(SettingGetters, MouseBlocksAutoAimForTheKeyboardPlayer) {
    EXPECT_EQ(portMouseBlocksAutoAim(0), 1);
    EXPECT_EQ(portMouseBlocksAutoAim(1), 0);
    // The block needs player 0, no replay, mouse_auto_aim off and the mouse on. From here each
    // step breaks one of these and restores it before the next.
    portRamromTestSetState(1, 0);
    EXPECT_EQ(portMouseBlocksAutoAim(0), 0);
    portRamromTestSetState(0, 0);
    portVideoOptionSet("mouse_auto_aim", 1);
    EXPECT_EQ(portMouseBlocksAutoAim(0), 0);
    portVideoOptionSet("mouse_auto_aim", 0);
    portInputOptionSet("mouse", 0);
    EXPECT_EQ(portMouseBlocksAutoAim(0), 0);
}

TEST_F(SettingGetters, ByKeyReaderForms) {
    struct {
        const char *key;
        int value;
    } cases[] = {
        {"hud_wide", 0},    {"anisotropy", 0},   {"head_roll", 1},  {"no_head_roll", 0}, {"mp_no_auto_aim", 0},
        {"mp_auto_aim", 1}, {"classic_pillars", 1}, {"tickhz", 60}, {"render_thread", -1}, {"music_volume", 70},
        {"fov", 60},        {"hfov", 75},        {"hfov_wide", 90}, {"filtering", 2},     {"HW_MIPMAPS", 0},
    };
    for (const auto &c : cases) {
        // A value no row expects, so a getter that returned 1 without writing its result would be
        // caught.
        int v = -99;
        EXPECT_EQ(portVideoOptionGet(c.key, &v), 1) << c.key;
        EXPECT_EQ(v, c.value) << c.key;
    }
    // The by-key reader must refuse these, although the file loader knows them. Some are read
    // through their own functions, and mouse belongs to portInputOptionGet.
    for (const char *key : {"window_width", "window_x", "window_display", "exclusive_width", "classic_saved",
                            "crosshair_color", "player1_crosshair_color", "composite", "rom", "mouse"}) {
        int v;
        EXPECT_EQ(portVideoOptionGet(key, &v), 0) << key;
    }
    // hud_wide follows the game's own option until the file or a menu sets it.
    int v = 0;
    set_screen_ratio(1);
    portVideoOptionGet("hud_wide", &v);
    EXPECT_EQ(v, 1);
    // -1 says that no setting has been made, even though the reader has just resolved hud_wide to
    // the game's 1.
    EXPECT_EQ(portHudWideCfg(), -1);
    // Setting hud_wide also writes through to the game's own option, so the two agree afterwards.
    videoSetDisplayOption("hud_wide", "0");
    EXPECT_EQ(get_screen_ratio(), 0);
    portVideoOptionGet("hud_wide", &v);
    EXPECT_EQ(v, 0);
    videoSetDisplayOption("anisotropy", "1");
    portVideoOptionGet("anisotropy", &v);
    EXPECT_EQ(v, 0);
    // The classic parts are numbered 0 to 10, so 11 is just past the end and gives 0.
    EXPECT_EQ(portClassicPart(10), 1);
    EXPECT_EQ(portClassicPart(11), 0);
    EXPECT_EQ(portMpCheatSetting(7), 0);
    videoSetDisplayOption("mp_turbo_mode", "3");
    EXPECT_EQ(portMpCheatSetting(5), 1);
    EXPECT_EQ(portMpSightAdjust(), 3);
    // Auto-aim is worth 2 in this sum: turning it off takes the default 3 down to 1.
    videoSetDisplayOption("mp_no_auto_aim", "1");
    EXPECT_EQ(portMpSightAdjust(), 1);
}

TEST_F(SettingGetters, AdoptingFromTheGame) {
    // The loaded file settles look_updown only. The file is then emptied on disk, so whatever the
    // adopt call saves can be seen in it.
    writeIni("[display]\nlook_updown=0\n");
    load();
    writeIni("[display]\n");
    const int game[6] = {1, 0, 1, 0, 0, 0};
    portPlayerOptsAdopt(game, 1);
    EXPECT_EQ(portPlayerOptCfg(0), 0);  // the file's value wins at load
    EXPECT_EQ(portPlayerOptCfg(1), 0);
    EXPECT_EQ(portPlayerOptCfg(2), 1);
    EXPECT_EQ(portPlayerOptCfg(6), -1);
    EXPECT_NE(readIni().find("aim_control=1\n"), std::string::npos);
    std::string before = readIni();
    portPlayerOptsAdopt(game, 1);  // the file set them all now
    EXPECT_EQ(readIni(), before);
    // With the flag at 0 this is a change made in the game and not a load, so it overrides even
    // look_updown, which the file had set.
    portPlayerOptsAdopt(game, 0);
    EXPECT_EQ(portPlayerOptCfg(0), 1);

    EXPECT_EQ(portMusicVolumeRaw(), 70 * 32767 / 100);
    // Volumes are kept as whole percents: 16384 is 50 percent and reads back as 50 * 32767 / 100 =
    // 16383.
    portAdoptSaveVolumes(32767, 16384, 1);
    EXPECT_EQ(portMusicVolumeRaw(), 32767);
    EXPECT_EQ(portSfxVolumeRaw(), 50 * 32767 / 100);
    portAdoptSaveVolumes(0, 0, 1);  // the volumes were set: a load changes nothing
    EXPECT_EQ(portMusicVolumeRaw(), 32767);
    // With the flag at 0 the volumes do change, held to the range 0 to 32767.
    portAdoptSaveVolumes(-5, 99999, 0);
    EXPECT_EQ(portMusicVolumeRaw(), 0);
    EXPECT_EQ(portSfxVolumeRaw(), 32767);

    portHudWideAdopt(5);
    EXPECT_EQ(portHudWideCfg(), 1);
    EXPECT_NE(readIni().find("hud_wide=1\n"), std::string::npos);
}
