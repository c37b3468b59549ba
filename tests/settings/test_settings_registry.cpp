// The option registry: lookup, stepping with wrap-around, setting from text
// (range-checked for every kind of row), texts and indexes, saving, Classic
// Mode and the help texts.
#include "settings_fixture.h"

#include <string.h>

#include <string>

namespace {

// Drives the option table by key: a test looks up the row, seeds a value with
// portOptSetValueQuiet, runs one operation and compares the live value, its text or the saved file
// with a table of expected results. OptRegistryTest gives both suites reset options and an ini
// file that holds two empty sections. The ClassicMode half checks a takeover: live values are
// saved, replaced by fixed ones and later put back, so the order of seeding, toggling and reading
// matters there. A failed key lookup is reported here but does not stop the test.
int opt(const char *key) {
    int i = portOptFind(key);
    EXPECT_GE(i, 0) << key;
    return i;
}

// Reads the tick rate through the video option getter, because "tickhz" has no row in the registry
// and opt() would fail on it.
int getOptTick(void) {
    int v = 0;
    portVideoOptionGet("tickhz", &v);
    return v;
}

// A row that gives no file text yields "(unavailable)", so the failure shows up as a plain
// mismatch in the comparison instead of as leftover buffer contents.
std::string iniText(const char *key) {
    char buf[32];
    if (!portOptValueIni(opt(key), buf, sizeof buf)) return "(unavailable)";
    return buf;
}

class OptRegistryTest : public SettingsTest {
protected:
    // The base class must prepare the folder and path before writeIni can use them. [input] is put
    // ahead of [display] on purpose: the save test relies on that order to see that sections stay
    // where they were.
    void SetUp() override {
        SettingsTest::SetUp();
        portInputTestResetOptions();
        writeIni("[input]\n\n[display]\n");
    }
};

}  // namespace

using OptRegistry = OptRegistryTest;

TEST_F(OptRegistry, RowsAndLookup) {
    EXPECT_EQ(portOptCount(), 105);
    EXPECT_EQ(portOptCategoryCount(), 5);
    // Lookup ignores case: "MaxFPS" finds the same row as "maxfps". portOptHelp and
    // portClassicOwns differ, as they match the exact key.
    EXPECT_EQ(portOptFind("HW_MIPMAPS"), 10);
    EXPECT_EQ(portOptFind("MaxFPS"), 3);
    EXPECT_EQ(portOptFind("community_invite"), 104);
    EXPECT_EQ(portOptFind("tickhz"), -1);
    EXPECT_EQ(portOptFind(nullptr), -1);
    EXPECT_STREQ(portOptLabel(23), "Field of View\n");
    EXPECT_STREQ(portOptSection(76), "[input]");
    EXPECT_STREQ(portOptCategoryLabel(portOptCategoryOf(97)), "Audio\n");
    // Out of range: the stated failure values.
    EXPECT_EQ(portOptCategoryOf(105), -1);
    // There are five categories, numbered 0 to 4, so 5 is the first bad index. In the same way 105
    // is the first bad row. Text getters answer with a placeholder that can still be printed,
    // while portOptKey gives null.
    EXPECT_STREQ(portOptCategoryLabel(5), "?\n");
    EXPECT_STREQ(portOptLabel(-1), "?");
    EXPECT_EQ(portOptKey(105), nullptr);
    EXPECT_STREQ(portOptSection(105), "");
    EXPECT_STREQ(portOptValueText(105), "N/A\n");
    EXPECT_STREQ(portOptValueTextAt(3, 19), "?\n");
    EXPECT_EQ(portOptStep(105, 1), 0);
    EXPECT_EQ(portOptSetIndex(3, 19), 0);
    // Every key is unique and every label ends with a line break.
    for (int i = 0; i < portOptCount(); i++) {
        // If two rows shared a key, the lookup could return just one of their indexes, and the
        // other row would fail here. The round trip therefore proves that keys are unique without
        // comparing pairs.
        EXPECT_EQ(portOptFind(portOptKey(i)), i) << portOptKey(i);
        const char *label = portOptLabel(i);
        EXPECT_EQ(label[strlen(label) - 1], '\n') << portOptKey(i);
    }
}

TEST_F(OptRegistry, AvailabilityFollowsTheOwners) {
    EXPECT_TRUE(portOptAvailable(opt("vsync")));
    EXPECT_TRUE(portOptAvailable(opt("mouse_sens_x")));
    EXPECT_TRUE(portOptAvailable(opt("pads")));
}

TEST_F(OptRegistry, StepMovesAndWraps) {
    struct Case {
        const char *key;
        // The start value is seeded without being held to the list or the range, which is how 37
        // or 130 gets in. Example: deadzone 5000 lies between the entries 4915 and 6554, so a
        // forward step gives 6554 and a backward step 4915.
        int from, dir, to;
    } cases[] = {
        {"maxfps", 360, 1, -1},
        {"maxfps", -1, -1, 360},
        {"maxfps", 37, 1, 40},       // unlisted: from the listed value below
        {"maxfps", 37, -1, 30},      // ... or above
        {"deadzone", 5000, 1, 6554},
        {"deadzone", 5000, -1, 4915},
        {"deadzone", 20000, 1, 0},   // above every entry: wraps on from the last
        {"deadzone", 20000, -1, 16384},
        {"msaa", 3, 1, 4},
        {"msaa", 3, -1, 2},
        {"msaa", 0, 1, 1},           // unlisted and not positive: first or last entry
        {"msaa", 0, -1, 8},
        {"low_res", 1080, 1, 0},     // list order, not value order
        {"low_res", 0, 1, 240},
        {"hfov_wide", 72, 1, 75},
        {"hfov_wide", 72, -1, 70},
        {"hfov_wide", 140, 1, 70},
        {"hfov_wide", 70, -1, 140},
        {"mouse_sens_x", 27, 1, 30},
        {"mouse_sens_x", 27, -1, 25},
        {"mouse_sens_x", 100, 1, 5},
        {"mouse_sens_x", 2, 1, 5},   // below min
        {"mouse_sens_x", 2, -1, 100},
        {"mouse_sens_x", 130, 1, 5},  // above max
        {"vsync", 1, 1, 0},
        {"vsync", 0, -1, 1},
        {"pads", 4, 1, 1},
    };
    for (const Case &c : cases) {
        int i = opt(c.key);
        // An assertion, because the step result means nothing if the start value was not taken.
        ASSERT_TRUE(portOptSetValueQuiet(i, c.from)) << c.key;
        EXPECT_EQ(portOptStep(i, c.dir), 1) << c.key << " from " << c.from;
        EXPECT_EQ(portOptGet(i), c.to) << c.key << " from " << c.from << " dir " << c.dir;
    }
    // Direction 0 is no step, and the return value 0 says that nothing changed.
    EXPECT_EQ(portOptStep(opt("vsync"), 0), 0);
}

TEST_F(OptRegistry, SetFromTextIsParsedAndRangeChecked) {
    struct Case {
        const char *key;
        const char *text;
        int ok;
        // The number held by the row after a successful set. Sensitivities are kept in tenths and
        // further digits are dropped, so "2.55" becomes 25, while "10.5" would be 105, above the
        // maximum of 100, and is refused.
        int live;  // when ok
    } cases[] = {
        {"vsync", "Yes", 1, 1},
        {"vsync", "OFF", 1, 0},
        {"vsync", "maybe", 0, 0},
        {"vsync", "", 0, 0},
        {"mouse_sens_x", "2.55", 1, 25},
        {"mouse_sens_x", "10.5", 0, 0},
        {"mouse_sens_x", "0.5", 1, 5},
        {"mouse_sens_x", "-1", 0, 0},
        {"mouse_sens_x", ".5", 1, 5},
        {"mouse_sens_x", "2.", 1, 20},
        {"mouse_sens_x", ".", 0, 0},
        {"mouse_sens_x", "99999999999999999999", 0, 0},
        {"pads", "3.9", 1, 3},
        {"pads", "5", 0, 0},
        {"pads", "2 ", 1, 2},
        {"pads", "2 x", 0, 0},
        {"hfov_wide", "72", 1, 72},  // the step is not checked
        {"hfov_wide", "69", 0, 0},
        {"music_volume", "55%", 1, 55},
        {"music_volume", "101", 0, 0},
        {"low_res", "hw", 1, 240},
        {"low_res", "Native", 1, 0},
        {"low_res", "7", 1, 240},    // the display setter rounds it up
        {"low_res", "2000", 0, 0},   // outside the listed values' span
        {"maxfps", "Hardware", 1, -1},
        {"maxfps", "37", 1, 37},
        {"maxfps", "-5", 0, 0},
        {"maxfps", "144 please", 0, 0},
        {"fullscreen", "borderless", 1, 1},
        {"fullscreen", "EXCLUSIVE", 1, 2},
        {"fullscreen", "3", 0, 0},
        {"filtering", "three-point", 1, 2},
        {"filtering", "Trilinear", 1, 3},
        {"deadzone", "50%", 1, 16384},  // the label, not a number
        {"deadzone", "12", 1, 12},
        {"deadzone", "40000", 0, 0},
        {"stick_scale", "1.5", 1, 15},  // the file word
        {"stick_scale", "31", 0, 0},
        {"overlay_pad", "l3 + r3", 1, 1},
    };
    for (const Case &c : cases) {
        int i = opt(c.key);
        // Starts from a known value, so that a refused text can be shown to leave it alone.
        // low_res is the one key here that begins with 'l'; its 480 differs from both results the
        // table accepts for it, 240 and 0.
        portOptSetValueQuiet(i, c.key[0] == 'l' ? 480 : 1);
        // Read back instead of assumed, because a setter may adjust what it is given, as the
        // low_res row does when it turns 7 into 240.
        int before = portOptGet(i);
        EXPECT_EQ(portOptSetIni(i, c.text), c.ok) << c.key << " " << c.text;
        EXPECT_EQ(portOptGet(i), c.ok ? c.live : before) << c.key << " " << c.text;
    }
    // Null text is refused like unparsable text and is not treated as an empty value to store.
    EXPECT_EQ(portOptSetIni(opt("vsync"), nullptr), 0);
}

TEST_F(OptRegistry, TextsIndexesAndRanges) {
    struct Case {
        const char *key;
        int value;
        // The menu text ends with a line break and may differ from the word used in the file:
        // filtering 2 shows as "3-Point" but is saved as "3point".
        const char *text;
        const char *ini;
        // Position in the row's list, or -1 when the value is not an entry. For a stepped row it
        // is the distance from the minimum divided by the step: mouse_sens_x 25 gives (25 - 5) / 5
        // = 4.
        int index;
        // The entry at or below the value, the entry at or above it, and the closest one. For
        // mouse_sens_x 27 these are 4 (25), 5 (30) and 4. Outside the range the first two may lie
        // one off the list: 3 gives -1 going forward and 120 gives 20 going back, so moving one
        // entry in that direction lands on the first or last entry.
        int nearFwd, nearBack, nearAny;
    } cases[] = {
        {"deadzone", 5000, "15%\n", "5000", -1, 11, 12, 11},
        {"deadzone", 3277, "10%\n", "3277", 10, 10, 10, 10},
        {"trigger_threshold", 3276, "10%\n", "3276", -1, 9, 10, 10},
        {"maxfps", 37, "37\n", "37", -1, 2, 3, 3},
        {"maxfps", 35, "35\n", "35", -1, 2, 3, 2},  // ties go to the lower value
        {"filtering", 2, "3-Point\n", "3point", 2, 2, 2, 2},
        {"weapon_fov", 0, "Match View\n", "0", 0, 0, 0, 0},
        {"vsync", 1, "ON\n", "1", 1, 1, 1, 1},
        {"mouse_sens_x", 25, "2.5\n", "2.5", 4, 4, 4, 4},
        {"mouse_sens_x", 27, "2.7\n", "2.7", -1, 4, 5, 4},
        {"mouse_sens_x", 28, "2.8\n", "2.8", -1, 4, 5, 5},
        {"mouse_sens_x", 3, "0.3\n", "0.3", -1, -1, 0, 0},
        {"mouse_sens_x", 120, "12.0\n", "12.0", -1, 19, 20, 19},
        {"music_volume", 55, "55%\n", "55", 11, 11, 11, 11},
        {"hfov_wide", 72, "72\n", "72", -1, 0, 1, 0},
        {"stick_scale", 15, "1.5\n", "1.5", 10, 10, 10, 10},
        {"msaa", 0, "0\n", "0", -1, -1, -1, -1},
    };
    for (const Case &c : cases) {
        int i = opt(c.key);
        ASSERT_TRUE(portOptSetValueQuiet(i, c.value)) << c.key;
        EXPECT_STREQ(portOptValueText(i), c.text) << c.key << " " << c.value;
        EXPECT_EQ(iniText(c.key), c.ini) << c.key << " " << c.value;
        EXPECT_EQ(portOptValueIndex(i), c.index) << c.key << " " << c.value;
        EXPECT_EQ(portOptValueIndexNear(i, 1), c.nearFwd) << c.key << " " << c.value;
        EXPECT_EQ(portOptValueIndexNear(i, -1), c.nearBack) << c.key << " " << c.value;
        EXPECT_EQ(portOptValueIndexNear(i, 0), c.nearAny) << c.key << " " << c.value;
    }
    struct Range {
        const char *key;
        // For a stepped row the count is (max - min) / step + 1, so 70..140 step 5 gives 15
        // entries. For a listed row it is the length of the list.
        int count;
        const char *text;
    } ranges[] = {
        {"vsync", 2, "on | off"},
        {"fullscreen", 3, "one of: windowed fullscreen exclusive"},
        {"anisotropy", 5, "one of: 0 2 4 8 16"},
        {"mouse_sens_aim", 15, "0.2..3.0"},
        {"hfov_wide", 15, "70..140 step 5"},
        {"deadzone", 19, "one of: 0 328 655 983 1311 1638 1966 2294 2621 2949 3277 4915 6554 8192 9830 11469 13107 14746 "
                         "16384"},
    };
    for (const Range &r : ranges) {
        // Must hold the longest text in the table. The deadzone list takes 100 characters plus the
        // terminator.
        char buf[160];
        portOptRangeText(opt(r.key), buf, sizeof buf);
        EXPECT_STREQ(buf, r.text) << r.key;
        EXPECT_EQ(portOptValueCount(opt(r.key)), r.count) << r.key;
    }
    // The last of 15 entries: starting at 2 tenths, fourteen steps of 2 tenths reach 30, shown as
    // 3.0.
    EXPECT_STREQ(portOptValueTextAt(opt("mouse_sens_aim"), 14), "3.0\n");
    EXPECT_STREQ(portOptValueTextAt(opt("hud_scale"), 1), "High\n");
    EXPECT_STREQ(portOptValueTextAt(opt("trigger_threshold"), 18), "50%\n");
}

TEST_F(OptRegistry, SetIndexAndSaveRewriteEachSectionOnce) {
    // Without a hold, the change goes to the file right away, which is why the file can be read
    // back below with no explicit save.
    EXPECT_EQ(portOptSetIndex(opt("maxfps"), 10), 1);
    EXPECT_EQ(portOptGet(opt("maxfps")), 144);
    EXPECT_EQ(portOptSetIndex(opt("mouse_sens_y"), 3), 1);
    EXPECT_EQ(portOptGet(opt("mouse_sens_y")), 20);
    std::string ini = readIni();
    EXPECT_NE(ini.find("maxfps=144\n"), std::string::npos);
    // This test never sets filtering or fullscreen. Their lines appear because a save writes the
    // options of the whole section, and they use file words rather than numbers.
    EXPECT_NE(ini.find("filtering=3point\n"), std::string::npos);
    EXPECT_NE(ini.find("fullscreen=fullscreen\n"), std::string::npos);
    EXPECT_NE(ini.find("mouse_sens_y=2.0\n"), std::string::npos);
    // The [input] section keeps its place before [display], as laid out in SetUp. If either string
    // were missing, the checks above or this comparison would show it.
    EXPECT_LT(ini.find("mouse_sens_y"), ini.find("[display]"));

    // Held: nothing is written until the hold is released, then once.
    portOptSaveHold(1);
    EXPECT_EQ(portOptSetIni(opt("maxfps"), "60"), 1);
    // The set has returned success and the live value has moved on, yet the file must still equal
    // the snapshot taken before the hold.
    EXPECT_EQ(readIni(), ini);
    std::string out = capture([] { portOptSaveHold(0); }).first;
    EXPECT_NE(readIni().find("maxfps=60\n"), std::string::npos);
    // One line for each section, although just one display option changed during the hold. The
    // counts add up to the 105 rows of the registry, so adding a row means changing one of them as
    // well as the expected row count.
    EXPECT_EQ(out, "qv: qvmp.ini: saved 80 [display] option(s)\nqv: qvmp.ini: saved 25 [input] option(s)\n");
    // The first release used up the pending save, so a second release has nothing to write and
    // prints nothing.
    out = capture([] { portOptSaveHold(0); }).first;
    EXPECT_EQ(out, "");
}

// Defaults are whatever the rows hold when they are captured, so the capture has to come before
// the changes. Each of the four rows is then moved off its captured value; for example maxfps goes
// from 120 to 60 and must return to 120.
TEST_F(OptRegistry, DefaultsAreCapturedAndRestored) {
    portOptCaptureDefaults();
    portOptSetValueQuiet(opt("maxfps"), 60);
    portOptSetValueQuiet(opt("vsync"), 0);
    portOptSetValueQuiet(opt("p64_aa"), 1);
    portOptSetValueQuiet(opt("mouse_sens_x"), 50);
    portOptResetDefaults();
    EXPECT_EQ(portOptGet(opt("maxfps")), 120);
    EXPECT_EQ(portOptGet(opt("vsync")), 1);
    EXPECT_EQ(portOptGet(opt("p64_aa")), 0);
    EXPECT_EQ(portOptGet(opt("mouse_sens_x")), 25);
}

TEST_F(OptRegistry, HelpTexts) {
    EXPECT_STREQ(portOptHelp("look_updown"), "Upright: push up to look up. Reverse inverts it.");
    EXPECT_STREQ(portOptHelp("p64_aa"), "P64 look and pacing.");
    EXPECT_STREQ(portOptHelp("@bind"), "Press, then a key or button to add. Del or hold to unbind.");
    // Compares pointers, not characters: the fourth pad must share the very string of the first.
    // The next check compares contents and would also accept a copy.
    EXPECT_EQ(portOptHelp("pad4_lr_classic"), portOptHelp("pad1_lr_classic"));
    EXPECT_STREQ(portOptHelp("pad3_gadget_switch"), portOptHelp("pad1_gadget_switch"));
    EXPECT_EQ(portOptHelp("pad5_lr_classic"), nullptr);
    EXPECT_EQ(portOptHelp("LOOK_UPDOWN"), nullptr);  // exact keys only
    EXPECT_EQ(portOptHelp(nullptr), nullptr);
    EXPECT_NE(portOptHelp("crosshair_color"), nullptr);
}

// --- Classic Mode --------------------------------------------------------------------------------

using ClassicMode = OptRegistryTest;

namespace {

// The fields follow the order of the classic_saved list, so index 0 is low_res, 4 is msaa and 6 is
// filter_2d. Keep both orders in step, because the tests below use the raw indexes.
struct Owned {
    int lowRes, filtering, aniso, maxfps, msaa, mipmaps, filter2d;
};

// The braces fill Owned by position, and since the fields are all int, a swapped pair would
// compile without a word. The reads must stay in declaration order.
Owned owned(void) {
    return {portOptGet(opt("low_res")), portOptGet(opt("filtering")), portOptGet(opt("anisotropy")),
            portOptGet(opt("maxfps")),  portOptGet(opt("msaa")),      portOptGet(opt("mipmaps")),
            portOptGet(opt("filter_2d"))};
}

// Compares field by field with non-fatal checks, so one run reports each setting that differs, and
// the text in what tells which phase it was.
void expectOwned(const Owned &o, const Owned &want, const char *what) {
    EXPECT_EQ(o.lowRes, want.lowRes) << what;
    EXPECT_EQ(o.filtering, want.filtering) << what;
    EXPECT_EQ(o.aniso, want.aniso) << what;
    EXPECT_EQ(o.maxfps, want.maxfps) << what;
    EXPECT_EQ(o.msaa, want.msaa) << what;
    EXPECT_EQ(o.mipmaps, want.mipmaps) << what;
    EXPECT_EQ(o.filter2d, want.filter2d) << what;
}

}  // namespace

TEST_F(ClassicMode, TakesOverAndGivesBack) {
    s_CfgTickLoadDone = 1;
    // msaa and filtering get values that differ from the ones Classic Mode applies (2 for both),
    // so the restore at the end cannot pass by accident.
    portOptSetValueQuiet(opt("msaa"), 4);
    portOptSetValueQuiet(opt("filtering"), 3);
    const Owned before = owned();
    portClassicToggle();
    EXPECT_EQ(portOptGet(opt("p64_aa")), 1);
    // In field order: low_res 240, filtering 2, anisotropy 8, maxfps -1, msaa 2, mipmaps 1 and
    // filter_2d 1.
    expectOwned(owned(), {240, 2, 8, -1, 2, 1, 1}, "on");
    EXPECT_EQ(getOptTick(), -1);
    int saved[7];
    EXPECT_EQ(portVideoClassicSavedGet(saved), 7);
    EXPECT_EQ(saved[4], 4);
    // The seven earlier values also go to the file, with the 3 and the 4 seeded above at indexes 1
    // and 4.
    EXPECT_NE(readIni().find("classic_saved=0,3,0,120,4,0,0\n"), std::string::npos) << readIni();
    EXPECT_TRUE(portClassicOwns("msaa"));
    EXPECT_FALSE(portClassicOwns("MSAA"));
    portClassicToggle();
    EXPECT_EQ(portOptGet(opt("p64_aa")), 0);
    expectOwned(owned(), before, "off");
    EXPECT_EQ(getOptTick(), 120);
}

// Follows msaa through the part switch. 4 is saved and 2 applied; switching the part off brings 4
// back; the player picks 8; switching it on again saves 8 and applies 2. The saved entry must
// therefore be refreshed at each switch-on, or the 8 would be lost.
TEST_F(ClassicMode, PartSwitchesApplyOrRestoreOneSetting) {
    portOptSetValueQuiet(opt("msaa"), 4);
    portClassicToggle();
    EXPECT_EQ(portOptGet(opt("msaa")), 2);
    EXPECT_EQ(portOptSetIni(opt("classic_msaa"), "off"), 1);
    EXPECT_EQ(portOptGet(opt("msaa")), 4);
    EXPECT_FALSE(portClassicOwns("msaa"));
    portOptSetValueQuiet(opt("msaa"), 8);
    EXPECT_EQ(portOptSetIni(opt("classic_msaa"), "on"), 1);
    EXPECT_EQ(portOptGet(opt("msaa")), 2);
    int saved[7];
    portVideoClassicSavedGet(saved);
    EXPECT_EQ(saved[4], 8);
    // A part switched off keeps what the player set when Classic Mode ends.
    portOptSetIni(opt("classic_aniso"), "off");
    portOptSetValueQuiet(opt("anisotropy"), 16);
    portClassicToggle();
    EXPECT_EQ(portOptGet(opt("anisotropy")), 16);
    // The msaa part is still on here, so leaving Classic Mode restores its saved 8. The anisotropy
    // part was off, so its live 16 is not overwritten by the older saved value.
    EXPECT_EQ(portOptGet(opt("msaa")), 8);
    // With Classic Mode off, switching a part changes nothing else.
    portOptSetIni(opt("classic_msaa"), "off");
    portOptSetIni(opt("classic_msaa"), "on");
    EXPECT_EQ(portOptGet(opt("msaa")), 8);
}

TEST_F(ClassicMode, FourSavedValuesCompleteWhenAPartComesOn) {
    videoSetDisplayOption("classic_saved", "480,0,4,60");
    // Marks Classic Mode as on by setting the row directly, not through portClassicToggle, so the
    // list of four stays as written. The lines below put the applied values in by hand.
    portOptSetValueQuiet(opt("p64_aa"), 1);
    portOptSetValueQuiet(opt("low_res"), 240);
    portOptSetValueQuiet(opt("msaa"), 2);
    portOptSetValueQuiet(opt("mipmaps"), 1);
    portOptSetValueQuiet(opt("filter_2d"), 1);
    portClassicSetLive(0);
    // Only indexes 0 to 3 come back.
    EXPECT_EQ(portOptGet(opt("low_res")), 480);
    EXPECT_EQ(portOptGet(opt("filtering")), 0);
    EXPECT_EQ(portOptGet(opt("anisotropy")), 4);
    EXPECT_EQ(portOptGet(opt("maxfps")), 60);
    // msaa has index 4, which the short list lacks, so the live 2 stays instead of being replaced
    // by a made-up value.
    EXPECT_EQ(portOptGet(opt("msaa")), 2);
    EXPECT_EQ(portOptGet(opt("filter_2d")), 1);

    settingsResetForTest();
    videoSetDisplayOption("classic_saved", "480,0,4,60");
    portOptSetValueQuiet(opt("p64_aa"), 1);
    // Starts the second half with the 2D filter part off, so that switching it on needs a saved
    // entry at index 6, beyond the four present.
    portOptSetValueQuiet(opt("classic_filter2d"), 0);
    portOptSetValueQuiet(opt("msaa"), 4);
    portOptSetIni(opt("classic_filter2d"), "on");
    int saved[7];
    EXPECT_EQ(portVideoClassicSavedGet(saved), 7);
    EXPECT_EQ(saved[0], 480);
    EXPECT_EQ(saved[4], 4);  // completed from the live values
    // Shows the order of work: the live 0 was saved first, and then the part applied its 1. The
    // other way round, 1 would be stored and the player's setting lost.
    EXPECT_EQ(saved[6], 0);
    EXPECT_EQ(portOptGet(opt("filter_2d")), 1);
}
