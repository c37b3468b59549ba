// Display settings: the derived renderer values (anti-aliasing, filter,
// mipmaps, anisotropy), the tick's coupling to the frame cap and console
// pacing, live application, the display-mode switch and the resolution list.
#include "settings_fixture.h"

#include <string>

namespace {

// ASSERT_TRUE leaves only this helper when it fails; the calling test is marked as failed but runs
// on.
void setText(const char *key, const char *value) { ASSERT_TRUE(videoSetDisplayOption(key, value)) << key; }

}  // namespace

using DisplaySettings = SettingsTest;

// With classic mode off, a count of 3 falls back to 1 sample and 2 or 8 pass unchanged. With it
// on, 3 becomes 2, and the classic_p64aa part raises the minimum to 4, so that 2 and 3 both give 4
// while 8 stays.
TEST_F(DisplaySettings, AntiAliasingFollowsClassicMode) {
    struct Case {
        int p64, partP64Aa, msaa;
        uint32_t samples, blend;
    } cases[] = {
        {0, 1, 3, 1, 0}, {0, 1, 2, 2, 0}, {0, 0, 8, 8, 0}, {1, 0, 3, 2, 1}, {1, 0, 4, 4, 1},
        {1, 1, 2, 4, 1}, {1, 1, 3, 4, 1}, {1, 1, 8, 8, 1}, {1, 0, 8, 8, 1},
    };
    for (const Case &c : cases) {
        s_CfgP64Aa = c.p64;
        setText("classic_p64aa", c.partP64Aa ? "1" : "0");
        s_CfgMsaa = c.msaa;
        videoApplyAa();
        EXPECT_EQ(gfx_msaa_user, c.samples) << c.p64 << c.partP64Aa << " msaa " << c.msaa;
        EXPECT_EQ(gfx_p64_aa_user, c.blend) << c.p64 << c.partP64Aa << " msaa " << c.msaa;
        // This flag follows the classic_p64aa part alone, even in rows where classic mode is off.
        EXPECT_EQ(gfx_vi_blend, c.partP64Aa);
    }
}

TEST_F(DisplaySettings, FilterAndMipmapMode) {
    struct Case {
        // -1 leaves the choice to the classic settings, which give mipmaps only when both classic
        // mode and the mipmap part are on. 0 forces them off and 1 forces them on, whatever those
        // two say.
        int override_, p64, partMipmaps;
        const char *filtering;
        int filter;  // FilteringMode asked of the renderer
        // 0 is no mipmaps, 2 is for trilinear filtering, and 1 is for any other filter with
        // mipmaps on. An unknown filter text such as "anything" filters linearly and gets 1.
        int mode;
    } cases[] = {
        {-1, 1, 1, "trilinear", FILTER_LINEAR, 2},
        {0, 1, 1, "trilinear", FILTER_LINEAR, 0},
        {-1, 1, 1, "point", FILTER_NONE, 1},
        {-1, 1, 1, "Three-Point", FILTER_THREE_POINT, 1},
        {-1, 0, 1, "trilinear", FILTER_LINEAR, 0},
        {-1, 1, 0, "trilinear", FILTER_LINEAR, 0},
        {1, 0, 0, "bilinear", FILTER_LINEAR, 1},
        {1, 0, 0, "anything", FILTER_LINEAR, 1},
        {1, 0, 0, "TRILINEAR", FILTER_LINEAR, 2},
    };
    for (const Case &c : cases) {
        s_CfgHwMipmapsOverride = c.override_;
        s_CfgP64Aa = c.p64;
        setText("classic_mipmaps", c.partMipmaps ? "1" : "0");
        setText("filtering", c.filtering);
        videoApplyFiltering();
        EXPECT_EQ(gfx_texture_filter_requested, c.filter) << c.filtering;
        EXPECT_EQ(videoMipmapMode(), c.mode) << c.filtering << " override " << c.override_;
        EXPECT_EQ(gfx_mipmaps, c.mode);
    }
}

TEST_F(DisplaySettings, MipmapChangeRebuildsTheRoomCache) {
    fakeWindowBind();
    // The configured mode is 2 while the running mode is set to 0 below. A rebuild shows itself by
    // bringing the running mode back to 2.
    s_CfgRoomCache = 2;
    gfx_mipmaps = 0;
    portRoomCacheSetMode(0);
    setText("filtering", "trilinear");
    s_CfgHwMipmapsOverride = 1;
    videoApplyMipmaps();
    EXPECT_EQ(g_PortRoomCacheMode, 2);
    // Setting 0 again serves as a marker: if the second call rebuilt the cache, the mode would be
    // 2 once more.
    portRoomCacheSetMode(0);
    videoApplyMipmaps();  // unchanged: nothing rebuilt
    EXPECT_EQ(g_PortRoomCacheMode, 0);
}

TEST_F(DisplaySettings, SmallParsers) {
    // Numbers are rounded up to the next of 240, 480, 720 and 1080 lines, so 241 gives 480 and 600
    // gives 720. Anything larger stays at 1080, while zero, negative numbers and unknown words
    // turn the option off.
    struct {
        const char *text;
        int lines;
    } lowRes[] = {{"hw", 240}, {"HW", 240}, {"off", 0}, {"0", 0}, {"-4", 0}, {"1", 240}, {"240", 240},
                  {"241", 480}, {"480", 480}, {"600", 720}, {"721", 1080}, {"99999", 1080}, {"junk", 0}};
    for (const auto &c : lowRes) EXPECT_EQ(videoLowResLines(c.text), c.lines) << c.text;
    // Exactly six hex digits count, with blanks, one # in front or a line end allowed around them.
    // A failure is -1, which no colour can equal, since black is 0.
    struct {
        const char *text;
        int rgb;
    } hex[] = {{"FF8000", 0xFF8000}, {"  #00ff7f", 0x00FF7F}, {"abcdef ", 0xABCDEF}, {"abcdef\r\n", 0xABCDEF},
               {"abcde", -1},        {"abcdefa", -1},          {"ghijkl", -1},       {"", -1},
               {"default", -1}};
    for (const auto &c : hex) EXPECT_EQ(videoParseHexRGB(c.text), c.rgb) << c.text;
    EXPECT_EQ(videoClassicPartIndex("CLASSIC_P64AA"), 10);
    // The whole name has to match, not just its start: classic_saved is no part, and auto_aim2
    // below is no player option.
    EXPECT_EQ(videoClassicPartIndex("classic_saved"), -1);
    EXPECT_EQ(videoPlayerOptIndex("Ammo_On_Screen"), 5);
    EXPECT_EQ(videoPlayerOptIndex("auto_aim2"), -1);
    // Numbers are clamped to 0 to 2, so 7 means exclusive and -3 windowed; an unknown word means
    // windowed.
    struct {
        const char *text;
        int mode;
    } fs[] = {{"windowed", 0}, {"Borderless", 1}, {"fullscreen", 1}, {"exclusive", 2}, {"1", 1},
              {"7", 2},        {"0", 0},          {"-3", 0},         {"what", 0}};
    for (const auto &c : fs) {
        setText("fullscreen", c.text);
        EXPECT_EQ(getOpt("fullscreen"), c.mode) << c.text;
    }
}

TEST_F(DisplaySettings, TickFollowsTheFrameCap) {
    // A cap from 1 to 59 keeps the tick at 60, higher ones are taken over as they are, and 0 or -7
    // gives 0. The value -1 is missing here because it selects console pacing.
    struct Case {
        int maxfps, tick;
    } cases[] = {{30, 60}, {59, 60}, {60, 60}, {144, 144}, {0, 0}, {-7, 0}, {1000, 1000}};
    // The tick follows maxfps only after loading. This test loads no file, so it sets the mark by
    // hand.
    s_CfgTickLoadDone = 1;
    for (const Case &c : cases) {
        ASSERT_TRUE(portVideoOptionSet("maxfps", c.maxfps));
        EXPECT_EQ(getOpt("tickhz"), c.tick) << c.maxfps;
        EXPECT_EQ(portTickCfgHz, c.tick) << c.maxfps;
    }
}

TEST_F(DisplaySettings, ConsolePacingSetsTheRoomCacheAsideAndBack) {
    writeIni("[display]\nroom_cache=2\nmaxfps=120\ntickhz=120\n");
    load();
    EXPECT_EQ(getOpt("room_cache"), 2);
    // A cap of -1 switches to console pacing. The room cache of 2 is set aside, and both the
    // option and the running mode read 0 until the pacing ends.
    std::string err = capture([] { portVideoOptionSet("maxfps", -1); }).second;
    EXPECT_EQ(getOpt("tickhz"), -1);
    EXPECT_TRUE(portTickHwPaceFlag);
    EXPECT_EQ(getOpt("room_cache"), 0);
    EXPECT_EQ(g_PortRoomCacheMode, 0);
    EXPECT_NE(err.find("qv: video: tickhz=hw - room_cache forced 0 (the fill model reads the interpreter's triangles)\n"),
              std::string::npos);
    // A room cache asked for meanwhile waits too.
    err = capture([] { portVideoOptionSet("room_cache", 1); }).second;
    EXPECT_NE(err.find("qv: video: tickhz=hw - room_cache forced 0\n"), std::string::npos);
    EXPECT_EQ(getOpt("room_cache"), 0);

    err = capture([] { portVideoOptionSet("maxfps", 120); }).second;
    // The value that comes back is the 1 asked for during console pacing, not the 2 from the file.
    EXPECT_NE(err.find("qv: video: hw pacing off - room_cache 1 back on\n"), std::string::npos);
    EXPECT_EQ(getOpt("room_cache"), 1);
    EXPECT_EQ(g_PortRoomCacheMode, 1);
    EXPECT_EQ(getOpt("tickhz"), 120);
    EXPECT_FALSE(portTickHwPaceFlag);
    // The file held tickhz=120 and still does: no rewrite needed.
    EXPECT_NE(readIni().find("tickhz=120\n"), std::string::npos);
    EXPECT_EQ(err.find("tickhz follows maxfps"), std::string::npos);
}

TEST_F(DisplaySettings, DerivedTickIsPersistedOnlyWhenTheFileHoldsOne) {
    writeIni("[display]\nmaxfps=60\ntickhz=60\n");
    load();
    std::string err = capture([] { portVideoOptionSet("maxfps", 144); }).second;
    // The file has a tickhz line, and leaving it at 60 would bring the old tick back at the next
    // start, so it is rewritten.
    EXPECT_NE(err.find("qv: video: tickhz follows maxfps - qvmp.ini 60 -> 144\n"), std::string::npos);
    EXPECT_NE(readIni().find("tickhz=144\n"), std::string::npos);

    // The first half has already read a file with a tickhz line, and that has to be forgotten
    // before the second file is loaded.
    settingsResetForTest();
    writeIni("[display]\nmaxfps=60\n");
    load();
    portVideoOptionSet("maxfps", 144);
    EXPECT_EQ(getOpt("tickhz"), 144);
    // The tick is 144 in memory only. The unchanged text also shows that portVideoOptionSet does
    // not itself store maxfps in the file.
    EXPECT_EQ(readIni(), "[display]\nmaxfps=60\n");
}

TEST_F(DisplaySettings, FileConsolePacingSurvivesItsMaxFps) {
    // maxfps comes after tickhz, so a load that derived the tick from each maxfps line would
    // replace hw by 144.
    writeIni("[display]\ntickhz=hw\nmaxfps=144\nroom_cache=2\n");
    std::string err = load();
    EXPECT_EQ(getOpt("tickhz"), -1);
    EXPECT_EQ(getOpt("room_cache"), 0);
    EXPECT_NE(err.find("qv: video: tickhz=hw - room_cache forced 0\n"), std::string::npos);
}

TEST_F(DisplaySettings, LiveEffectsWaitForTheRenderer) {
    // No window is bound yet: the call succeeds and stores the value, but must not touch the
    // renderer's textures.
    ASSERT_TRUE(portVideoOptionSet("anisotropy", 0));
    EXPECT_EQ(gfx_texture_cache_clears, 0);
    fakeWindowBind();
    // The renderer gets at least 1 and at most 16, so 0 becomes 1 and 32 becomes 16. The option
    // itself keeps the 32, as checked below.
    struct {
        int value;
        uint32_t aniso;
    } aniso[] = {{0, 1}, {1, 1}, {8, 8}, {32, 16}};
    for (const auto &c : aniso) {
        ASSERT_TRUE(portVideoOptionSet("anisotropy", c.value));
        EXPECT_EQ(gfx_anisotropy, c.aniso) << c.value;
    }
    // One clear for each of the four calls, also for 0 followed by 1, where the renderer's value
    // stays the same. The call before the window was bound adds none.
    EXPECT_EQ(gfx_texture_cache_clears, 4);
    EXPECT_EQ(getOpt("anisotropy"), 32);

    portVideoOptionSet("vsync", 0);
    EXPECT_EQ(gFakeWindow.swapInterval, 0);
    portVideoOptionSet("filter_2d", 5);
    EXPECT_EQ(gfx_filter_2d, 1);
    portVideoOptionSet("tri_hoist", 0);
    EXPECT_EQ(gfx_tri_hoist, 0);
    // The stored value itself is limited to 200 here, unlike anisotropy, where only the renderer's
    // copy is.
    portVideoOptionSet("shadow_alpha", 500);
    EXPECT_EQ(getOpt("shadow_alpha"), 200);
    // The frame cap limits frames at a 60 Hz tick; otherwise the tick paces.
    s_CfgTickLoadDone = 1;
    portVideoOptionSet("maxfps", 30);
    EXPECT_EQ(gFakeWindow.targetFps, 30);
    // The tick is now 144 and sets the pace, so the window's own limit is switched off with 0.
    portVideoOptionSet("maxfps", 144);
    EXPECT_EQ(gFakeWindow.targetFps, 0);
    portVideoOptionSet("filtering", 0);
    EXPECT_EQ(gfx_texture_filter_requested, FILTER_NONE);
    EXPECT_EQ(getOpt("filtering"), 0);
    portVideoOptionSet("filtering", 9);
    EXPECT_EQ(getOpt("filtering"), 1);
    // These names are refused with 0 just like an unknown one, so a caller has to check the
    // result.
    EXPECT_EQ(portVideoOptionSet("window_width", 800), 0);
    EXPECT_EQ(portVideoOptionSet("crosshair_color", 1), 0);
    EXPECT_EQ(portVideoOptionSet("nonsense", 1), 0);
}

TEST_F(DisplaySettings, BorderlessToExclusiveUsesTheDesktopSize) {
    writeIni("[display]\n");
    fakeWindowBind();
    gFakeWindow.fullscreen = true;  // borderless
    ASSERT_TRUE(portVideoOptionSet("fullscreen", 2));
    // The fake window notes its calls in order, and the order is part of the test: fullscreen is
    // asked for before the size is chosen and again after it. No exclusive size is stored, so the
    // desktop's 1920x1080 is used.
    std::vector<std::string> want = {"exclusive 1", "fullscreen 1", "closest 1920x1080 centred", "fullscreen 1"};
    EXPECT_EQ(gFakeWindow.calls, want);
    EXPECT_NE(readIni().find("exclusive_width=1920\nexclusive_height=1080\n"), std::string::npos);

    // Back to a window: centred at the stored window size.
    gFakeWindow.calls.clear();
    ASSERT_TRUE(portVideoOptionSet("fullscreen", 0));
    // Centred on the desktop: (1920 - 640) / 2 = 640 and (1080 - 480) / 2 = 300.
    want = {"exclusive 0", "fullscreen 0", "dimensions 640x480 at 640,300"};
    EXPECT_EQ(gFakeWindow.calls, want);

    // A stored exclusive size wins over the desktop's.
    gFakeWindow.calls.clear();
    setText("exclusive_width", "1280");
    setText("exclusive_height", "720");
    ASSERT_TRUE(portVideoOptionSet("fullscreen", 2));
    want = {"exclusive 1", "fullscreen 1", "closest 1280x720 centred", "fullscreen 1"};
    EXPECT_EQ(gFakeWindow.calls, want);
}

// --- Resolution list -----------------------------------------------------------------------

using ResolutionList = SettingsTest;

TEST_F(ResolutionList, ModesAndTheWindowSortedByArea) {
    EXPECT_EQ(portVideoResCount(), 0);  // renderer not up
    EXPECT_EQ(portVideoResCurrent(), -1);
    fakeWindowBind();
    s_CfgFullscreen = 0;
    // The second 1280x720 and the mode without a width must drop out. Three of the others have the
    // same area, 921600, so their order depends on the rule for ties.
    gFakeWindow.modes = {{1920, 1080}, {1280, 720}, {1280, 720}, {0, 600}, {1200, 768}, {1024, 900}};
    gFakeWindow.windowW = 700;
    gFakeWindow.windowH = 500;
    // Equal areas: narrower first.
    std::vector<std::pair<int, int>> want = {{700, 500}, {1024, 900}, {1200, 768}, {1280, 720}, {1920, 1080}};
    ASSERT_EQ(portVideoResCount(), (int)want.size());
    for (int i = 0; i < (int)want.size(); i++) {
        int w = 0, h = 0;
        EXPECT_EQ(portVideoResGet(i, &w, &h), 1);
        EXPECT_EQ(std::make_pair(w, h), want[(size_t)i]) << i;
    }
    EXPECT_EQ(portVideoResGet(5, nullptr, nullptr), 0);
    // Null pointers are allowed for a valid index; the 0 in the line above comes from index 5
    // being past the end.
    EXPECT_EQ(portVideoResGet(0, nullptr, nullptr), 1);
    EXPECT_EQ(portVideoResCurrent(), 0);
    // Borderless lists the modes only and is locked.
    s_CfgFullscreen = 1;
    gFakeWindow.windowW = 701;  // a new key rebuilds the list
    EXPECT_EQ(portVideoResCount(), 4);
    EXPECT_EQ(portVideoResLocked(), 1);
    // While the list is locked even a valid index is refused.
    EXPECT_EQ(portVideoResApply(0), 0);
}

TEST_F(ResolutionList, ManyModesLeaveNoRoomForTheWindow) {
    fakeWindowBind();
    s_CfgFullscreen = 0;
    // These 47 modes fill the list completely, so the window's size of 300x200 is left out,
    // although its small area would put it first.
    for (int i = 0; i < 47; i++) gFakeWindow.modes.push_back({640 + i, 480});
    gFakeWindow.windowW = 300;
    gFakeWindow.windowH = 200;
    EXPECT_EQ(portVideoResCount(), 47);
    // With one mode fewer the window gets the last place, and sorting by area then moves it to
    // index 0.
    gFakeWindow.modes.pop_back();
    EXPECT_EQ(portVideoResCount(), 47);  // 46 modes and the window
    int w = 0, h = 0;
    portVideoResGet(0, &w, &h);
    EXPECT_EQ(w, 300);
    for (int i = 0; i < 20; i++) gFakeWindow.modes.push_back({2000 + i, 1000});
    EXPECT_EQ(portVideoResCount(), 47);  // the scan stops after 47 modes
}

TEST_F(ResolutionList, ApplyInAWindowAndInExclusiveMode) {
    writeIni("[display]\n");
    fakeWindowBind();
    s_CfgFullscreen = 0;
    gFakeWindow.modes = {{800, 600}, {1280, 720}};
    gFakeWindow.windowW = 800;
    gFakeWindow.windowH = 600;
    // A maximized window has to be restored before it is resized, so "maximize 0" is expected
    // ahead of the new dimensions.
    gFakeWindow.maximized = true;
    std::string err = capture([] { EXPECT_EQ(portVideoResApply(0), 1); }).second;
    EXPECT_NE(err.find("qv: video: resolution 800x600 unchanged\n"), std::string::npos);
    // Choosing the size already in use counts as success but must not touch the window, which also
    // stays maximized.
    EXPECT_TRUE(gFakeWindow.calls.empty());
    err = capture([] { EXPECT_EQ(portVideoResApply(1), 1); }).second;
    EXPECT_NE(err.find("qv: video: resolution -> 1280x720 (window)\n"), std::string::npos);
    // The new position is centred again: (1920 - 1280) / 2 = 320 and (1080 - 720) / 2 = 180.
    std::vector<std::string> want = {"maximize 0", "dimensions 1280x720 at 320,180"};
    EXPECT_EQ(gFakeWindow.calls, want);
    EXPECT_EQ(s_CfgWindowW, 1280);
    EXPECT_EQ(s_CfgWindowH, 720);
    // The window's size equals one of the two modes and adds no entry, so index 2 is past the end.
    EXPECT_EQ(portVideoResApply(2), 0);

    gFakeWindow.calls.clear();
    s_CfgFullscreen = 2;
    err = capture([] { EXPECT_EQ(portVideoResApply(0), 1); }).second;
    EXPECT_NE(err.find("qv: video: resolution -> 800x600 (exclusive)\n"), std::string::npos);
    // Here the size is chosen first and fullscreen is entered once, unlike the switch from
    // borderless, which asks for fullscreen both before and after.
    want = {"closest 800x600 centred", "exclusive 1", "fullscreen 1"};
    EXPECT_EQ(gFakeWindow.calls, want);
    // In exclusive mode the choice goes to the exclusive keys of the settings file, apart from the
    // window's own size.
    EXPECT_NE(readIni().find("exclusive_width=800\nexclusive_height=600\n"), std::string::npos);
}
