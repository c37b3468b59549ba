// The pads' [input] keys and the device-record folder.
#include "pad_fixture.h"
#include "core/memp_fixture.h"

#include "port_input.h"
#include "port_input_settings.h"
#include "port_settings.h"
#include "port_net.h"
#include "game/player/player.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

namespace {

// Puts the pads' keys in through inputPadSetOption, portInputSetOption and the integer registry,
// then reads the result from g_PadOpt, the s_Pad arrays or the query calls. The device tests set
// their slot pins and attach virtual pads first and call portInputInit after that, because the
// queries need the slots it hands out. Later tests follow the other ways out of the module: record
// paths, the moved record folder and bindings written to qvmp.ini. All of them work on global
// state, so they depend on the fixture around them.
class PadOptions : public PadTest {
protected:
    // Raw joysticks take slots too.
    void SetUp() override {
        PadTest::SetUp();
        setenv("QV_ALLOWANYPAD", "1", 1);
        // One local player and no match: the second-pad search starts after
        // the players' own slots.
        portNetSetMatchActive(0);
        banks.stagePlayers(1);
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a variable left set would let raw
        // joysticks into the suites that run after this one.
        unsetenv("QV_ALLOWANYPAD");
        PadTest::TearDown();
    }
    TestBanks banks;
};

// The last column is the return value: 1 for a key the pads own, 0 for one left to other readers.
// Names must match exactly: slot 5, an empty name after "pad1_", an unknown name and a capital D
// all give 0.
TEST_F(PadOptions, KeysTakeTheirClampsAndOthersStayForeign) {
    struct {
        const char *key, *value;
        int taken;
    } keys[] = {
        {"deadzone", "-5", 1},          {"deadzone_look", "40000", 1}, {"overlay_pad", "7", 1},
        {"trigger_threshold", "99999", 1}, {"stick_scale", "1.5", 1},  {"pad3_style", "2.2P2", 1},
        {"pad4_inputmode", "PORT", 1},  {"pad2_layout_user", "", 1},   {"pad2_look_updown", "1", 0},
        {"pad5", "auto", 0},            {"pad1_", "x", 0},             {"pad1_nonsense", "1", 0},
        {"Deadzone", "7", 0},
    };
    for (const auto &k : keys) EXPECT_EQ(inputPadSetOption(k.key, k.value), k.taken) << k.key;
    // Out-of-range values are pulled to the nearest limit and still count as taken: -5 becomes 0,
    // 40000 becomes 32767 and overlay_pad 7 becomes 2. trigger_threshold is stored as given, even
    // at 99999.
    EXPECT_EQ(g_PadOpt.deadzone, 0);
    EXPECT_EQ(g_PadOpt.deadzoneLook, 32767);
    EXPECT_EQ(SDL_AtomicGet(&g_PadOpt.overlayPad), 2);
    EXPECT_EQ(g_PadOpt.triggerThreshold, 99999);
    EXPECT_FLOAT_EQ(g_PadOpt.stickScale, 1.5f);
    // Keys count pads from 1 and the arrays from 0, so pad3 lands in index 2. Style "2.2P2" has
    // code 9, between 2.1P2 (8) and 2.3P2 (10), which a later test reads.
    EXPECT_EQ(s_PadStyle[2], 9);
    EXPECT_EQ(g_PadOpt.inputMode[3], PAD_MODE_PORT);
    // An empty value is accepted too, and the slot then holds -1.
    EXPECT_EQ(s_PadLayoutUser[1], -1);
}

TEST_F(PadOptions, AdapterFacePinsBecomeTheRawChannel) {
    testing::internal::CaptureStderr();
    portInputSetOption("pad2", "030000009B2800000100000000000000");
    std::string log = testing::internal::GetCapturedStderr();
    // Only the full id is swapped for the channel name; the short pin "9b28" below stays as typed.
    EXPECT_STREQ(g_PadOpt.pin[1], "raphnet0");
    EXPECT_NE(log.find("qv: input: pad2=030000009B2800000100000000000000 is a raphnet's joystick face - taken as "
                       "raphnet0 (the RAW path)"),
              std::string::npos);
    portInputSetOption("pad3", "9b28");
    EXPECT_STREQ(g_PadOpt.pin[2], "9b28");
    std::string longPin(100, 'f');
    portInputSetOption("pad4", longPin.c_str());
    // An overlong pin is cut, not refused: 100 characters shrink to PAD_PIN_MAX - 1, which leaves
    // room for the terminator.
    EXPECT_EQ(strlen(g_PadOpt.pin[3]), (size_t)PAD_PIN_MAX - 1);
}

TEST_F(PadOptions, OldDeviceRecordsMoveIntoDataOnce) {
    // mkdir makes one level at a time, so Data has to exist before Data/Devices.
    mkdir((dir_ + "Devices").c_str(), 0755);
    mkdir((dir_ + "Data").c_str(), 0755);
    mkdir((dir_ + "Data/Devices").c_str(), 0755);
    // Of the four old files only kbm.qvdevice may move. pad.qvdevice already has a newer record at
    // the target, notes.txt has the wrong suffix, and ".qvdevice" is a suffix with no id before
    // it. That is why the call returns 1.
    writeFile("Devices/kbm.qvdevice", "old kbm\n");
    writeFile("Devices/pad.qvdevice", "old pad\n");
    writeFile("Devices/notes.txt", "x\n");
    writeFile("Devices/.qvdevice", "x\n");
    writeFile("Data/Devices/pad.qvdevice", "new pad\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(portDataMigrate("Devices", "Data/Devices", ".qvdevice", nullptr), 1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: moved Devices/kbm.qvdevice into Data/Devices\n"), std::string::npos) << log;
    std::ifstream moved(dir_ + "Data/Devices/kbm.qvdevice"), kept(dir_ + "Data/Devices/pad.qvdevice");
    std::string a, b;
    std::getline(moved, a);
    std::getline(kept, b);
    EXPECT_EQ(a, "old kbm");
    // The record already in the target folder wins, so a move cannot overwrite newer settings with
    // old ones.
    EXPECT_EQ(b, "new pad");
    // A source folder that does not exist is no error: nothing is moved and the count is 0.
    EXPECT_EQ(portDataMigrate("Nowhere", "Data/Devices", ".qvdevice", nullptr), 0);
}

// An id becomes part of a file name, so only fixed forms pass: kbm, a raphnet channel such as
// raphnet1, or exactly 32 hex digits. Hex digits are lowered in the path, so both spellings share
// one record, but "KBM" is refused. The last row has the right length and still fails on its
// characters.
TEST_F(PadOptions, DeviceIdsNeverLeaveTheDevicesFolder) {
    struct {
        const char *id, *path;
    } ids[] = {
        {"kbm", "Data/Devices/kbm.qvdevice"},
        {"raphnet1", "Data/Devices/raphnet1.qvdevice"},
        {"030000005E0400008E02000010010000", "Data/Devices/030000005e0400008e02000010010000.qvdevice"},
        {"../qvmp", nullptr},
        {"a/b", nullptr},
        {"..", nullptr},
        {"", nullptr},
        {"raphnet2", nullptr},
        {"KBM", nullptr},
        {"030000005e0400008e0200001001000", nullptr},    // 31 digits
        {"030000005e0400008e020000100100000", nullptr},  // 33 digits
        {"030000005e0400008e02000010010/..", nullptr},
    };
    testing::internal::CaptureStderr();
    for (const auto &c : ids) {
        const char *got = inputDevRecPath(c.id);
        if (c.path)
            EXPECT_STREQ(got, c.path) << c.id;
        else
            EXPECT_EQ(got, nullptr) << c.id;
    }
    std::string log = testing::internal::GetCapturedStderr();
    // A refused id is also logged by name, so a record that is not loaded leaves a trace.
    EXPECT_NE(log.find("qv: devices: '../qvmp' is not a device id - no record read or written\n"), std::string::npos);
}

// The registry deals in whole numbers: stick_scale counts tenths (15 is 1.5), switches come back
// as 0 or 1 whatever was set (5 reads as 1), and ranges are clamped on the way in, so pads 9 reads
// 4 and pads 0 reads 1.
TEST_F(PadOptions, RegistryShowsTenthsBooleansAndClamps) {
    struct {
        const char *key;
        int set, get;
    } rows[] = {
        {"mouse_sens_x", 37, 37},   {"stick_scale", 15, 15},  {"mouse", 5, 1},          {"rumble", 0, 0},
        {"deadzone", -5, 0},        {"deadzone_look", 40000, 32767}, {"pads", 9, 4},    {"pads", 0, 1},
        {"overlay_pad", 7, 2},      {"trigger_threshold", 99999, 99999}, {"pad3_lr_classic", 2, 1},
        {"pad2_gadget_switch", 1, 1}, {"background_input", 1, 1},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(portInputOptionSet(r.key, r.set), 1) << r.key;
        // No row expects -99, so a getter that returns 1 without writing its result is caught.
        int v = -99;
        EXPECT_EQ(portInputOptionGet(r.key, &v), 1) << r.key;
        EXPECT_EQ(v, r.get) << r.key;
    }
    EXPECT_FLOAT_EQ(g_PadOpt.stickScale, 1.5f);
    EXPECT_EQ(g_PadOpt.gadgetSwitch[1], 1);
    int v;
    // The registry covers fewer keys than the settings text: p1_view and pad1_style are accepted
    // by portInputSetOption, yet both calls here answer 0 for them.
    for (const char *foreign : {"pad1_style", "p1_view", "look_updown", "pad5_rumble", "tickhz"}) {
        EXPECT_EQ(portInputOptionGet(foreign, &v), 0) << foreign;
        EXPECT_EQ(portInputOptionSet(foreign, 1), 0) << foreign;
    }
    // The settings file's text takes the same values.
    portInputSetOption("mouse_sens_y", "0.44");
    portInputOptionGet("mouse_sens_y", &v);
    // 0.44 is 4.4 tenths, and the registry hands back the whole part, 4.
    EXPECT_EQ(v, 4);
    portInputSetOption("pads", "9");
    // Text is stored unclamped, unlike the registry's 9 to 4. portInputPadMask limits it when it
    // is read, where 9 gives the mask of four pads.
    EXPECT_EQ(g_PadOpt.pads, 9);
}

TEST_F(PadOptions, ViewFlagsAndIgnoredKeys) {
    struct {
        const char *value;
        int pad, kbm;
    } views[] = {{"PAD", 1, 0}, {"kbm", 0, 1}, {"both", 0, 0}, {"", 0, 0}};
    // The order of rows matters: "kbm" follows "PAD", so it must clear the pad flag as well as set
    // its own. Case is ignored, and "both" or an empty value leaves the two flags at 0.
    for (const auto &c : views) {
        EXPECT_EQ(portInputSetOption("p1_view", c.value), 1);
        EXPECT_EQ(g_PadOpt.p1ViewPad, c.pad) << c.value;
        EXPECT_EQ(g_PadOpt.p1ViewKbm, c.kbm) << c.value;
    }
    // These keys change nothing that is checked here, but they must still return 1 so they are not
    // treated as foreign.
    for (const char *k : {"mouse_mode", "right_stick_c", "twin_stick"}) EXPECT_EQ(portInputSetOption(k, "1"), 1);
    std::string longId(80, 'a');
    portInputSetOption("p1_settings_for", longId.c_str());
    EXPECT_EQ(strlen(g_PadOpt.p1SettingsFor), 47u);
    testing::internal::CaptureStderr();
    portInputSetOption("pad2_gadget_switch", "1");
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "qv: input: player 2 gadget_switch=1 - B then Z = next gadget\n"),
              std::string::npos);
}

// The name is split before the "d" because a hex escape takes every hex digit that follows, and
// \xa4d would be one oversized character. Each two-byte letter becomes a single "?" in the label,
// and the label stops at the line break.
const VirtualPadDesc kAccented = {"Man\xc3\xa9tte P\xc3\xa4" "d\nsecond line", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x1234,
                                  0x0099, 6, 15, 0};

TEST_F(PadOptions, DevicesByIndexAndTheirLabels) {
    // With slot 0 kept empty the two pads take slots 1 and 2. This has to be set before
    // portInputInit assigns them.
    portInputSetOption("pad1", "none");
    attach(kAccented);
    attach(kFlightStick);
    portInputInit();
    // Mouse and keyboard are device 0, so two pads make three devices. Device 0 has no pad slot
    // and answers -1, as does an index past the end.
    EXPECT_EQ(portInputDeviceCount(), 3);
    EXPECT_EQ(portInputDeviceSlot(1), 1);
    EXPECT_EQ(portInputDeviceSlot(2), 2);
    EXPECT_EQ(portInputDeviceSlot(3), -1);
    EXPECT_EQ(portInputDeviceSlot(0), -1);
    EXPECT_EQ(portInputSlotDevice(0), -1);
    EXPECT_EQ(portInputSlotDevice(2), 2);
    EXPECT_STREQ(portInputDeviceLabel(0), "Mouse and Keyboard\n");
    EXPECT_STREQ(portInputDeviceLabel(1), "Man?tte P?d\n");
    EXPECT_STREQ(portInputDeviceLabel(2), "Test Flight Stick\n");
    EXPECT_STREQ(portInputDeviceLabel(5), "?\n");
    char key[32];
    // The key is named after the device's slot, counted from 1: device 2 sits in slot 2 and gives
    // pad3. A device without a slot returns 0.
    EXPECT_EQ(portInputDeviceIniKey(2, "style", key, sizeof key), 1);
    EXPECT_STREQ(key, "pad3_style");
    EXPECT_EQ(portInputDeviceIniKey(4, "style", key, sizeof key), 0);
    EXPECT_EQ(portInputStyleCode("2.3P2"), 10);
    EXPECT_EQ(portInputStyleCode("3.1"), -1);
    EXPECT_STREQ(portInputStyleName(12), "auto");
    portInputSetOption("pad3_style", "2.1p2");
    EXPECT_EQ(portInputStyleRaw(2), 8);
    // A P2 style shows up in the raw and the per-device query but reads as -1 through
    // portInputStyleGet, so the three calls are not interchangeable.
    EXPECT_EQ(portInputStyleGet(2), -1);
    EXPECT_EQ(portInputDeviceStyleGet(2), 8);
    // Player 1 on style 2.1 (family 0) finds the second pad in slot 3.
    portInputSetOption("pad1_style", "2.1");
    EXPECT_EQ(portInputSecondPadIndex(0, 0), 2);
    EXPECT_EQ(portInputSecondPadIndex(0, 1), -1);
}

// Reads one key of the settings file's [input] section ("" when absent).
std::string iniValue(const std::string &dir, const std::string &key) {
    // The file is opened again on each call, so a check sees what the last bind wrote. Sections
    // are not looked at and the first matching line wins, which is enough for a file that holds
    // only [input].
    std::ifstream in(dir + "qvmp.ini");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

TEST_F(PadOptions, BindingsOfARawJoystick) {
    writeFile("qvmp.ini", "[input]\n");
    attach(kFlightStick);
    portInputInit();
    char text[64];
    // The built-in rows, with the stick halves on the directions.
    struct {
        const char *entry, *text;
    } built[] = {{"a", "b0"}, {"move_up", "a1-"}, {"move_down", "a1+"}, {"move_left", "a0-"}, {"reload", "unbound"}};
    for (const auto &b : built) {
        ASSERT_EQ(portInputDeviceBindText(1, b.entry, text, sizeof text), 1);
        EXPECT_STREQ(text, b.text) << b.entry;
    }
    // Both an absent device and an unknown entry name return 0.
    EXPECT_EQ(portInputDeviceBindText(2, "a", text, sizeof text), 0);
    EXPECT_EQ(portInputDeviceBindText(1, "nothing", text, sizeof text), 0);

    // A direction bound to an axis half moves to its axis entry; the
    // reversed direction writes the same half.
    testing::internal::CaptureStderr();
    EXPECT_EQ(portInputPadBindSet(1, "move_up", "a2-"), 1);
    EXPECT_EQ(iniValue(dir_, "pad1_stick_y"), "a2-");
    EXPECT_EQ(portInputPadBindSet(1, "move_down", "a2+"), 1);
    // Down on a2+ means up on a2-, so the stick entry stays as it was. The direction's own entry
    // holds "-", which keeps one control from being bound in two places.
    EXPECT_EQ(iniValue(dir_, "pad1_stick_y"), "a2-");
    EXPECT_EQ(iniValue(dir_, "pad1_move_up"), "-");
    // A fifth control drops the primary; a control already there changes nothing.
    for (const char *t : {"b1", "b2", "b3", "b4"}) EXPECT_EQ(portInputPadBindSet(1, "reload", t), 1);
    EXPECT_EQ(iniValue(dir_, "pad1_reload"), "b1,b2,b3,b4");
    EXPECT_EQ(portInputPadBindSet(1, "reload", "b5"), 1);
    // The list runs from oldest to newest, so b1 goes and b5 joins at the end.
    EXPECT_EQ(iniValue(dir_, "pad1_reload"), "b2,b3,b4,b5");
    EXPECT_EQ(portInputPadBindSet(1, "reload", "b3"), 1);
    EXPECT_EQ(iniValue(dir_, "pad1_reload"), "b2,b3,b4,b5");
    EXPECT_EQ(portInputPadBindSet(1, "reload", "x9"), 0);
    // Clearing a direction whose axis carries it clears the axis too.
    EXPECT_EQ(portInputPadBindSet(1, "move_up", "-"), 1);
    EXPECT_EQ(iniValue(dir_, "pad1_stick_y"), "-");
    // The log is thrown away, but the capture must be closed, since only one stderr capture can be
    // open at a time.
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(portInputDeviceBindText(1, "reload", text, sizeof text), 1);
    // Display text separates controls with spaces, the file with commas. The refused "x9" left no
    // mark.
    EXPECT_STREQ(text, "b2 b3 b4 b5");
}

}  // namespace
