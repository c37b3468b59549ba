// Player 1's device records: the settings follow the device in slot 0.
#include "pad_fixture.h"

#include "port_input.h"
#include "port_input_settings.h"
#include "port_settings.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Adds to the pad fixture a reader for files in the program folder and a way to run the settings
// check and get its log. The tests change which device is in slot 0 first and then call check,
// which is where the save and load take place.
class DevRec : public PadTest {
protected:
    std::string read(const std::string &rel) {
        std::ifstream in(dir_ + rel);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string check() {
        testing::internal::CaptureStderr();
        inputP1DeviceSettingsCheck();
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(DevRec, SettingsFollowThePadInAndOutOfSlotZero) {
    attach(kXboxPad);
    std::string id = guid(0), upper = id;
    // The ini gets the id in capitals while SDL reports it in lower case, so the first check
    // passes only if the two are compared without regard to case.
    for (char &c : upper) c = (char)toupper((unsigned char)c);
    writeFile("qvmp.ini", "[input]\np1_settings_for=" + upper + "\n");
    portInputSetOption("p1_settings_for", upper.c_str());
    portInputInit();
    ASSERT_NE(s_Pads[0], nullptr);
    EXPECT_EQ(check().find("qv: devices:"), std::string::npos);  // same device, any case
    // These edits belong to the pad, which is still player 1's device. One is a shared setting and
    // the other a pad setting, so both sections of the record are covered.
    portVideoIniSetKey("deadzone", "1000");
    portVideoIniSetKey("pad1_swap_sticks", "1");

    testing::internal::CaptureStderr();
    detach(0);
    testing::internal::GetCapturedStderr();
    std::string log = check();
    EXPECT_NE(log.find("qv: devices: saved player 1's settings as " + upper + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("qv: devices: player 1 is now kbm ('keyboard and mouse') - shared settings kept\n"),
              std::string::npos)
        << log;
    // The file name carries SDL's lower-case GUID, while the id line inside keeps the capitals
    // from the ini.
    std::string rec = read("Data/Devices/" + id + ".qvdevice");
    EXPECT_EQ(rec.rfind("[device]\nid=" + upper + "\nversion=4\n[shared]\n", 0), 0u) << rec;
    // One search over consecutive lines, so it fixes the order of the keys and the place where
    // [shared] ends and [pad] begins, not just the values.
    EXPECT_NE(rec.find("deadzone=1000\ndeadzone_look=3277\ntrigger_threshold=3276\nstick_scale=1\n[pad]\nstyle=auto\n"
                       "swap_sticks=1\ngadget_switch=0\nrumble=1\ncalib=\nlr_classic=0\ninputmode=auto\nlayout=\n"
                       "layout_user=-1\np64tag=0\nbinds=seeded\n"),
              std::string::npos)
        << rec;
    EXPECT_STREQ(g_PadOpt.p1SettingsFor, "kbm");
    EXPECT_NE(read("qvmp.ini").find("p1_settings_for=kbm\n"), std::string::npos);

    // Back in slot 0: the keyboard's settings saved, the pad's loaded.
    portVideoIniSetKey("deadzone", "2000");
    testing::internal::CaptureStderr();
    attach(kXboxPad);
    testing::internal::GetCapturedStderr();
    log = check();
    EXPECT_NE(log.find("qv: devices: saved player 1's settings as kbm\n"), std::string::npos) << log;
    EXPECT_NE(log.find("- its saved settings loaded\n"), std::string::npos) << log;
    EXPECT_NE(read("Data/Devices/kbm.qvdevice").find("deadzone=2000\n"), std::string::npos);
    // The deadzone is 1000 again and not the 2000 set under the keyboard, which shows that the
    // keyboard's settings were saved before the pad's were loaded over them.
    EXPECT_EQ(g_PadOpt.deadzone, 1000);
    EXPECT_EQ(g_PadOpt.swapSticks[0], 1);
}

TEST_F(DevRec, AFirstSeenPadGetsThePadDefaultsAndKeepsTheShared) {
    writeFile("qvmp.ini", "[input]\np1_settings_for=kbm\n");
    portInputSetOption("p1_settings_for", "kbm");
    // deadzone_look is a shared setting and the gadget switch a pad setting. Both are moved off
    // their defaults, so the checks below can tell which one a first-seen pad resets: the switch
    // returns to 0 and 999 stays.
    portVideoIniSetKey("deadzone_look", "999");
    portVideoIniSetKey("pad1_gadget_switch", "1");
    attach(kPsPad);
    testing::internal::CaptureStderr();
    portInputInit();
    testing::internal::GetCapturedStderr();
    std::string log = check();
    EXPECT_NE(log.find("- first time seen, defaults\n"), std::string::npos) << log;
    EXPECT_EQ(g_PadOpt.gadgetSwitch[0], 0);
    EXPECT_EQ(g_PadOpt.deadzoneLook, 999);
    EXPECT_EQ(s_PadStyle[0], -1);
}

TEST_F(DevRec, AnIdThatIsNoDeviceReadsAndWritesNothing) {
    // Two ids contain path separators, and the third has 31 hex digits, one short of a GUID. None
    // may become part of a file name.
    for (const char *hostile : {"../../escape", "a/b", "030000005e0400008e0200001001000"}) {
        SCOPED_TRACE(hostile);
        writeFile("qvmp.ini", std::string("[input]\np1_settings_for=") + hostile + "\n");
        portInputSetOption("p1_settings_for", hostile);
        // Starts the check afresh for each id, so that no result carries over from the turn
        // before.
        inputP1DeviceCheckTestReset();
        std::string log = check();
        EXPECT_NE(log.find("is not a device id - no record read or written\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("saved player 1's settings"), std::string::npos) << log;
        // With no pad attached, player 1 falls to the keyboard, and the bad id is replaced by kbm.
        EXPECT_STREQ(g_PadOpt.p1SettingsFor, "kbm");
        size_t files = 0;
        for (auto &e : std::filesystem::recursive_directory_iterator(dir_)) files += e.is_regular_file();
        EXPECT_EQ(files, 1u);  // qvmp.ini only
    }
}

TEST_F(DevRec, PadsSwappedBetweenSlotsZeroAndOneKeepTheirOwnSettings) {
    attach(kXboxPad);
    attach(kPsPad);
    std::string a = guid(0), b = guid(1);
    writeFile("qvmp.ini", "[input]\np1_settings_for=" + a + "\n");
    portInputSetOption("p1_settings_for", a.c_str());
    testing::internal::CaptureStderr();
    portInputInit();
    testing::internal::GetCapturedStderr();
    // Settles the first pad as the current device before any edit, so the values set next are
    // saved under its id.
    check();
    portVideoIniSetKey("deadzone", "1111");
    portVideoIniSetKey("pad1_swap_sticks", "1");

    // Pins the device with this GUID to slot 0, discards the assignment's own log and returns only
    // what the settings check wrote.
    auto swapTo = [&](const std::string &first) {
        testing::internal::CaptureStderr();
        inputAssignPin(0, first.c_str());
        testing::internal::GetCapturedStderr();
        return check();
    };
    std::string log = swapTo(b);
    ASSERT_EQ(s_PadInstance[0], SDL_JoystickGetDeviceInstanceID(1));
    EXPECT_NE(log.find("qv: devices: saved player 1's settings as " + a + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("first time seen, defaults"), std::string::npos) << log;
    // The second pad has no record yet, so its stick swap is back at the default. The 2222 set
    // next is its own deadzone and must not reach the first pad's 1111.
    EXPECT_EQ(g_PadOpt.swapSticks[0], 0);
    portVideoIniSetKey("deadzone", "2222");

    log = swapTo(a);
    ASSERT_EQ(s_PadInstance[0], SDL_JoystickGetDeviceInstanceID(0));
    EXPECT_NE(log.find("qv: devices: saved player 1's settings as " + b + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("its saved settings loaded"), std::string::npos) << log;
    EXPECT_EQ(g_PadOpt.deadzone, 1111);
    EXPECT_EQ(g_PadOpt.swapSticks[0], 1);
    EXPECT_NE(read("Data/Devices/" + b + ".qvdevice").find("deadzone=2222\n"), std::string::npos);

    // The second pad is no longer new: this time its values come from the record written one swap
    // earlier.
    log = swapTo(b);
    EXPECT_EQ(g_PadOpt.deadzone, 2222);
    EXPECT_EQ(g_PadOpt.swapSticks[0], 0);
}

TEST_F(DevRec, SteadyPollsOpenNoFiles) {
    attach(kXboxPad);
    attach(kPsPad);
    writeFile("qvmp.ini", "[input]\np1_settings_for=" + guid(0) + "\n");
    portInputSetOption("p1_settings_for", guid(0).c_str());
    testing::internal::CaptureStderr();
    portInputInit();
    auto poll = [&] {
        // The fake clock moves 16 ms a poll, about one frame at 60 Hz, so work that depends on
        // elapsed time gets its chance to run: 1000 polls cover 16 seconds.
        fakeSdl().ticks += 16;
        portInputPollTick();
        for (int s = 0; s < PAD_SLOTS; s++) {
            OSContPad pad = {};
            portInputPadMerge(s, &pad);
            portInputPadGadgetChord(s, &pad);
        }
    };
    for (int i = 0; i < 50; i++) poll();  // past the harnesses' first polls
    // Non-blocking, because the expected outcome is that there is nothing to read: a blocking read
    // would then hang the test.
    int fd = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(fd, 0);
    // An inotify watch covers one folder and not the tree below it, so each subfolder needs its
    // own. The program folder itself is not among the iterator's entries and is added separately.
    for (auto &e : std::filesystem::recursive_directory_iterator(dir_))
        if (e.is_directory()) inotify_add_watch(fd, e.path().c_str(), IN_OPEN | IN_CREATE);
    ASSERT_GE(inotify_add_watch(fd, dir_.c_str(), IN_OPEN | IN_CREATE), 0);
    for (int i = 0; i < 1000; i++) poll();
    testing::internal::GetCapturedStderr();
    char buf[4096];
    ssize_t got = ::read(fd, buf, sizeof buf);
    close(fd);
    // With no event queued the read returns -1. A positive count means that some file was opened
    // or created during the 1000 polls.
    EXPECT_LE(got, 0) << "a steady poll touched the program folder";
}

}  // namespace
