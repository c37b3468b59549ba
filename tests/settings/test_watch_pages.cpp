// The watch settings pages: the rows each device gets, labels and the case
// rule, option rows of a pad's own slot, locked rows and device selection.
#include "input/pad_fixture.h"
#include "settings_fixture.h"

#include "port_input.h"
#include "port_input_settings.h"
#include "port_settings.h"
#include "port_watch.h"
#include "settings/watch_internal.h"

#include <string>
#include <vector>

namespace {

class WatchPages : public PadTest {
protected:
    void SetUp() override {
        PadTest::SetUp();
        portWatchTestReset();
        // The program folder is new: a settings file an earlier test read
        // elsewhere must not stop this one from being made.
        settingsResetForTest();
    }
    void TearDown() override {
        portWatchTestReset();
        settingsResetForTest();
        PadTest::TearDown();
    }
    // pad1 left unassigned: the first attached pad sits in slot 2, the next in 3.
    void startWith(int pads) {
        portInputSetOption("pad1", "none");
        for (int i = 0; i < pads; i++) attach(kXboxPad);
        testing::internal::CaptureStderr();
        portInputInit();
        testing::internal::GetCapturedStderr();
    }
    // A key's value as the settings file holds it ("" when absent).
    static std::string readIniKey(const char *key) {
        char buf[96] = "";
        return portVideoIniGetKey(key, buf, sizeof buf) ? buf : "";
    }
    static std::vector<int> kinds(int page) {
        std::vector<int> k;
        for (int r = 0; r < portWatchPageRows(page); r++) k.push_back(portWatchRowKind(page, r));
        return k;
    }
};

TEST_F(WatchPages, BindsPageRowsPerDevice) {
    startWith(1);
    struct Case {
        const char *name;
        int dev, p64;
        int rows, bindRows;
        bool bindMode, layout;
    } cases[] = {
        {"keyboard and mouse", 0, 0, 35, 32, false, false},
        {"pad, port mode", 1, 0, 36, 31, true, true},
        {"pad, P64 mode", 1, 1, 24, 19, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.dev) portInputDeviceModeSet(c.dev, c.p64);
        portWatchDeviceSet(c.dev);
        std::vector<int> k = kinds(PORTWATCH_BINDS);
        ASSERT_EQ((int)k.size(), c.rows);
        EXPECT_EQ(k[0], PWROW_ACTION);
        EXPECT_EQ(k[1], PWROW_HINT);
        EXPECT_EQ(k.back(), PWROW_BACK);
        int binds = 0;
        bool mode = false, layout = false;
        for (int x : k) {
            binds += x == PWROW_BIND;
            mode |= x == PWROW_BINDMODE;
            layout |= x == PWROW_LAYOUT;
        }
        EXPECT_EQ(binds, c.bindRows);
        EXPECT_EQ(mode, c.bindMode);
        EXPECT_EQ(layout, c.layout);
        EXPECT_EQ(portBindCount(c.dev), c.bindRows);
    }
    // The last bind row of every table is Classic Mode; only the keyboard has Mouse Unlock.
    EXPECT_STREQ(portBindLabel(0, 31), "Classic Mode\n");
    EXPECT_STREQ(portBindLabel(0, 30), "Mouse Unlock\n");
    EXPECT_STREQ(portBindLabel(0, 32), "\n");
}

TEST_F(WatchPages, ControllerPageWithoutPadsAndItsHintRow) {
    startWith(0);
    EXPECT_EQ(portWatchDeviceNoneConnected(), 1);
    ASSERT_EQ(portWatchPageRows(PORTWATCH_CONTROLLER), 5);
    EXPECT_EQ(portWatchRowKind(PORTWATCH_CONTROLLER, 1), PWROW_HINT);
    EXPECT_EQ(portWatchRowSelectable(PORTWATCH_CONTROLLER, 1), 0);
    EXPECT_EQ(portWatchRowSelectable(PORTWATCH_CONTROLLER, 0), 1);
    EXPECT_STREQ(portWatchRowLabel(PORTWATCH_CONTROLLER, 1), "connect a controller\n");
    EXPECT_STREQ(portWatchRowLabel(PORTWATCH_CONTROLLER, 3), "mouse and keyboard\n");
    EXPECT_EQ(portWatchRowSubPage(PORTWATCH_CONTROLLER, 2), PORTWATCH_BINDS);
    // Selecting a device that does not exist leaves the selection alone.
    portWatchDeviceSet(5);
    EXPECT_EQ(portWatchDevice(), 0);
}

TEST_F(WatchPages, PadRowsReadThePadsOwnSlotKey) {
    startWith(2);
    portInputDeviceModeSet(2, 1);
    portWatchDeviceSet(2);
    int page = PORTWATCH_CONTROLLER_MORE;
    int found = -1;
    for (int r = 0; r < portWatchPageRows(page); r++)
        if (portWatchRowOpt(page, r) >= 0 && std::string(portOptKey(portWatchRowOpt(page, r))) == "pad3_gadget_switch")
            found = r;
    ASSERT_GE(found, 0);
    EXPECT_STREQ(portWatchRowLabel(page, found), "b then z = next gadget\n");
    // The same row on the first pad reads that pad's key.
    portInputDeviceModeSet(1, 1);
    portWatchDeviceSet(1);
    EXPECT_STREQ(portOptKey(portWatchRowOpt(page, found)), "pad2_gadget_switch");
    // Port mode drops the two rows again (the shape changed, the page is rebuilt).
    portInputDeviceModeSet(1, 0);
    EXPECT_EQ(portWatchPageRows(page), 7);
}

// A pad bind row through captures on the watch: a pressed button binds the
// row, a button held for two seconds clears it, and the row's text follows
// each change at once.
TEST_F(WatchPages, PadCaptureBindsAPressAndAHeldButtonUnbinds) {
    constexpr int kStart = 7;  // Start on the test Xbox pad
    startWith(1);
    portWatchDeviceSet(1);
    int row = -1;
    for (int r = 0; r < portWatchPageRows(PORTWATCH_BINDS); r++)
        if (portWatchRowKind(PORTWATCH_BINDS, r) == PWROW_BIND &&
            std::string(portWatchRowLabel(PORTWATCH_BINDS, r)) == "reload\n")
            row = r;
    ASSERT_GE(row, 0);
    setAxis(0, 2, -32768);  // virtual triggers start half pulled
    setAxis(0, 5, -32768);
    auto tickAt = [](Uint32 at) {
        fakeSdl().ticks = 1000 + at;
        SDL_JoystickUpdate();
        testing::internal::CaptureStderr();
        int ended = portWatchBindCaptureTick();
        testing::internal::GetCapturedStderr();
        return ended;
    };

    fakeSdl().ticks = 1000;
    ASSERT_EQ(portWatchBindCaptureBegin(PORTWATCH_BINDS, row), 1);
    EXPECT_STREQ(portWatchRowValueText(PORTWATCH_BINDS, row), "press a key");
    EXPECT_EQ(tickAt(150), 0);
    setButton(0, 3, true);
    EXPECT_EQ(tickAt(200), 0);
    setButton(0, 3, false);
    EXPECT_EQ(tickAt(250), 1);
    EXPECT_NE(readIniKey("pad2_reload"), "");
    const std::string bound = portWatchRowValueText(PORTWATCH_BINDS, row);
    EXPECT_NE(bound, "unbound\n");

    setButton(0, kStart, true);  // down when the capture begins, and kept down
    fakeSdl().ticks = 2000;
    ASSERT_EQ(portWatchBindCaptureBegin(PORTWATCH_BINDS, row), 1);
    EXPECT_EQ(tickAt(1150), 0);
    EXPECT_EQ(tickAt(2000), 0);
    int ended = tickAt(4001);
    if (!ended) ended = tickAt(4017);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(portWatchBindCaptureActive());
    EXPECT_EQ(portBindCooldownActive(), 1);
    EXPECT_EQ(readIniKey("pad2_reload"), "-");
    EXPECT_STREQ(portWatchRowValueText(PORTWATCH_BINDS, row), "unbound\n");
    setButton(0, kStart, false);
}

TEST_F(WatchPages, DeviceStepWraps) {
    startWith(2);
    portWatchDeviceStep(-1);
    EXPECT_EQ(portWatchDevice(), 2);
    portWatchDeviceStep(1);
    EXPECT_EQ(portWatchDevice(), 0);
}

class WatchRows : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        portWatchTestReset();
    }
    void TearDown() override {
        portWatchTestReset();
        SettingsTest::TearDown();
    }
    static int rowOf(int page, const char *key) {
        for (int r = 0; r < portWatchPageRows(page); r++) {
            int o = portWatchRowOpt(page, r);
            if (o >= 0 && std::string(portOptKey(o)) == key) return r;
        }
        return -1;
    }
};

TEST_F(WatchRows, WatchCaseFoldsOnlyTextsWithLowerCase) {
    struct Case {
        int page, row;
        const char *label;
    } cases[] = {
        {PORTWATCH_GAMEPLAY, 2, "port options\n"},
        {PORTWATCH_VIDEO, 1, "resolution\n"},
        {PORTWATCH_VIDEO, 4, "classic mode\n"},
        {PORTWATCH_HUD, 1, "crosshair colour\n"},
        {PORTWATCH_GENERAL, 0, nullptr},  // the game's own option: the menu labels it
        {PORTWATCH_GENERAL, 99, "?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        if (c.label)
            EXPECT_STREQ(portWatchRowLabel(c.page, c.row), c.label);
        else
            EXPECT_EQ(portWatchRowLabel(c.page, c.row), nullptr);
    }
    int msaa = rowOf(PORTWATCH_VIDEO, "msaa");
    ASSERT_GE(msaa, 0);
    portOptSetValueQuiet(portWatchRowOpt(PORTWATCH_VIDEO, msaa), 8);
    EXPECT_STREQ(portWatchRowValueText(PORTWATCH_VIDEO, msaa), portOptValueText(portWatchRowOpt(PORTWATCH_VIDEO, msaa)));
    EXPECT_EQ(std::string(portWatchRowValueText(PORTWATCH_VIDEO, msaa)).find_first_of("abcdefghijklmnopqrstuvwyz"),
              std::string::npos);
}

TEST_F(WatchRows, ClassicModeLocksTheRowsItOwns) {
    int msaa = rowOf(PORTWATCH_VIDEO, "msaa");
    int vsync = rowOf(PORTWATCH_VIDEO, "vsync");
    ASSERT_GE(msaa, 0);
    EXPECT_EQ(portWatchRowLocked(PORTWATCH_VIDEO, msaa), 0);
    capture([] { portClassicToggle(); });
    EXPECT_EQ(portWatchRowLocked(PORTWATCH_VIDEO, msaa), 1);
    EXPECT_EQ(portWatchRowLocked(PORTWATCH_VIDEO, vsync), 0);
    int before = portOptGet(portWatchRowOpt(PORTWATCH_VIDEO, msaa));
    portWatchRowStep(PORTWATCH_VIDEO, msaa, 1);
    portWatchRowSetIndex(PORTWATCH_VIDEO, msaa, 0);
    EXPECT_EQ(portOptGet(portWatchRowOpt(PORTWATCH_VIDEO, msaa)), before);
    EXPECT_EQ(portOptSetIni(portOptFind("classic_msaa"), "off"), 1);
    EXPECT_EQ(portWatchRowLocked(PORTWATCH_VIDEO, msaa), 0);
}

TEST_F(WatchRows, PageTreeAndOutOfRangeAnswers) {
    const int parent[PORTWATCH_PAGES] = {0, 0, 0, 2, 2, 1, 1, 1, 2, 0, 9, 9, 9};
    for (int p = 0; p < PORTWATCH_PAGES; p++) EXPECT_EQ(portWatchParentPage(p), parent[p]) << p;
    EXPECT_EQ(portWatchParentPage(40), 0);
    EXPECT_EQ(portWatchRowKind(PORTWATCH_AUDIO, 5), PWROW_BACK);
    EXPECT_STREQ(portWatchRowValueText(PORTWATCH_AUDIO, 5), "");
    EXPECT_EQ(portWatchRowOpt(PORTWATCH_AUDIO, -1), -1);
    EXPECT_EQ(portWatchRowPlayerOption(PORTWATCH_HUD, 4), 7);
    EXPECT_EQ(portWatchPageRows(PORTWATCH_PAGES), 0);
}

// The two presets: {key, console value, modern value, a third value for the
// keys on which the two agree (-1 where they differ)}.
struct PresetKey {
    const char *key;
    int console, modern, neither;
};
const PresetKey kPresetKeys[] = {
    {"low_res", 240, 0, 480},  {"p64_aa", 1, 0, -1},   {"filtering", 1, 2, 3},    {"anisotropy", 0, 16, 4},
    {"filter_2d", 1, 0, -1},   {"high_lod", 1, 1, 0},  {"hfov_wide", 90, 90, 100}, {"maxfps", 60, 120, 144},
};

size_t countOf(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// Applying a preset sets every key and saves once; the preset is active while
// every key holds its value, and any one key changed leaves none active.
TEST_F(WatchRows, PresetsSetEveryKeyAndSaveOnce) {
    for (int which : {1, 2, 1}) {
        SCOPED_TRACE(which);
        std::string out = capture([&] { portWatchPresetApply(which); }).first;
        EXPECT_EQ(countOf(out, "[display] option(s)"), 1u) << out;
        const std::string ini = readIni();
        for (const PresetKey &k : kPresetKeys) {
            SCOPED_TRACE(k.key);
            const int opt = portOptFind(k.key);
            ASSERT_GE(opt, 0);
            EXPECT_EQ(portOptGet(opt), which == 1 ? k.console : k.modern);
            char text[64] = "";
            ASSERT_TRUE(portOptValueIni(opt, text, sizeof text));
            EXPECT_NE(ini.find(std::string("\n") + k.key + "=" + text + "\n"), std::string::npos) << ini;
        }
        EXPECT_EQ(portWatchPresetActive(), which);
        for (const PresetKey &k : kPresetKeys) {
            const int opt = portOptFind(k.key);
            const int own = which == 1 ? k.console : k.modern, other = which == 1 ? k.modern : k.console;
            // Where the presets differ, the other preset's value: one key alone does not make it active.
            ASSERT_TRUE(portOptSetValueQuiet(opt, own != other ? other : k.neither)) << k.key;
            EXPECT_EQ(portWatchPresetActive(), 0) << k.key;
            portOptSetValueQuiet(opt, own);
        }
        EXPECT_EQ(portWatchPresetActive(), which);
    }
    // Neither preset: nothing changes and nothing is saved.
    for (int which : {0, 3}) {
        EXPECT_EQ(capture([&] { portWatchPresetApply(which); }).first, "");
        EXPECT_EQ(portWatchPresetActive(), 1);
    }
}

}  // namespace
