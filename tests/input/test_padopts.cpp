// The pads' [input] keys and the device-record folder.
#include "pad_fixture.h"

#include "port_input_settings.h"
#include "port_settings.h"

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace {

class PadOptions : public PadTest {};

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
    EXPECT_EQ(g_PadOpt.deadzone, 0);
    EXPECT_EQ(g_PadOpt.deadzoneLook, 32767);
    EXPECT_EQ(SDL_AtomicGet(&g_PadOpt.overlayPad), 2);
    EXPECT_EQ(g_PadOpt.triggerThreshold, 99999);
    EXPECT_FLOAT_EQ(g_PadOpt.stickScale, 1.5f);
    EXPECT_EQ(s_PadStyle[2], 9);
    EXPECT_EQ(g_PadOpt.inputMode[3], PAD_MODE_PORT);
    EXPECT_EQ(s_PadLayoutUser[1], -1);
}

TEST_F(PadOptions, AdapterFacePinsBecomeTheRawChannel) {
    testing::internal::CaptureStderr();
    portInputSetOption("pad2", "030000009B2800000100000000000000");
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(g_PadOpt.pin[1], "raphnet0");
    EXPECT_NE(log.find("qv: input: pad2=030000009B2800000100000000000000 is a raphnet's joystick face - taken as "
                       "raphnet0 (the RAW path)"),
              std::string::npos);
    portInputSetOption("pad3", "9b28");
    EXPECT_STREQ(g_PadOpt.pin[2], "9b28");
    std::string longPin(100, 'f');
    portInputSetOption("pad4", longPin.c_str());
    EXPECT_EQ(strlen(g_PadOpt.pin[3]), (size_t)PAD_PIN_MAX - 1);
}

TEST_F(PadOptions, OldDeviceRecordsMoveIntoDataOnce) {
    mkdir((dir_ + "Devices").c_str(), 0755);
    mkdir((dir_ + "Data").c_str(), 0755);
    mkdir((dir_ + "Data/Devices").c_str(), 0755);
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
    EXPECT_EQ(b, "new pad");
    EXPECT_EQ(portDataMigrate("Nowhere", "Data/Devices", ".qvdevice", nullptr), 0);
}

TEST_F(PadOptions, DeviceIdsNeverLeaveTheDevicesFolder) {
    EXPECT_STREQ(inputDevRecPath("kbm"), "Data/Devices/kbm.qvdevice");
    testing::internal::CaptureStderr();
    for (const char *id : {"../qvmp", "a/b", "..", "", "x\\y"}) EXPECT_EQ(inputDevRecPath(id), nullptr) << id;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("qv: devices: '../qvmp' is not a device id - no record"),
              std::string::npos);
}

}  // namespace
