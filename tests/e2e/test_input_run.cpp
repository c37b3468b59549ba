// End-to-end runs of the pad layer on the test cartridge: the test drivers
// reach the game's samples, scripted port actions fire at their tick (the
// debug line still says "poll"), and a first run writes the keyboard binds
// file.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// The console's rate keeps the frames on the main thread, one tick each: on
// the render thread a tick waits for the last frame's drawing, and under the
// emulator the front end's screens take long enough to draw that a bounded
// run would see too few ticks for the lines it checks.
class InputRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(false, E2E_TINY_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

// The unknown action is reported at start-up and the press at poll 40 comes
// before the first "joywin" trace (the 60th tick), which ends the run.
TEST_F(InputRun, ScriptedButtonsReachTheSamplesAndActionsFireAtTheirPoll) {
#ifdef QV_TESTCART_PATH
    E2eRun run = e2eRunProgramUntilText(dir, {QV_TESTCART_PATH},
                                        {{"QV_FRAMES", "200"},
                                         {"QV_AUTOBTN", "0x2000,1,100000"},
                                         {"QV_DUMP_JARN", "1"},
                                         {"QV_JOYPORT_AUTO", "reload:40,nonsense:50"},
                                         {"QV_JOYPORT_DBG", "1"}},
                                        "qv: joywin press/raw/cs/cl/nl/calls/reads/dis/cnt ");
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    size_t at = run.output.find("qv: joywin press/raw/cs/cl/nl/calls/reads/dis/cnt ");
    ASSERT_NE(at, std::string::npos) << run.output;
    std::string line = run.output.substr(at, run.output.find('\n', at) - at);
    EXPECT_NE(line.find(" 8192.00 "), std::string::npos) << line;
    EXPECT_NE(run.output.find("qv: joyport: AUTO press reload at poll 40\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("qv: QV_JOYPORT_AUTO: unknown action \"nonsense\"\n"), std::string::npos);
#endif
}

TEST_F(InputRun, FirstRunWritesTheBindsFileAndANewBindYieldsToAnOldOne) {
#ifdef QV_TESTCART_PATH
    E2eRun run = e2eRunProgram(dir, {QV_TESTCART_PATH}, {{"QV_FRAMES", "5"}});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::string kbm = e2eReadFile(dir + "/Data/Devices/kbm.qvdevice");
    EXPECT_EQ(kbm.rfind("[device]\nid=kbm\nversion=4\n[binds]\na=\n", 0), 0u) << kbm;
    EXPECT_NE(kbm.find("\nnext_inventory=Q\n"), std::string::npos) << kbm;

    e2eWriteFile(dir + "/Data/Devices/kbm.qvdevice", "[device]\nid=kbm\nversion=4\n[binds]\nc_left=Q\nmove_stick_upgraded=1\n");
    run = e2eRunProgram(dir, {QV_TESTCART_PATH}, {{"QV_FRAMES", "5"}});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("qv: input: new bind next_inventory left without its default Q, already on c_left\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(e2eReadFile(dir + "/Data/Devices/kbm.qvdevice").find("\nnext_inventory=\n"), std::string::npos);
#endif
}

TEST_F(InputRun, AFreshInstallWithoutAPadStartsPlayerOneOnTheKeyboard) {
#ifdef QV_TESTCART_PATH
    remove((dir + "/qvmp.ini").c_str());
    E2eRun run = e2eRunProgram(dir, {QV_TESTCART_PATH}, {{"QV_FRAMES", "60"}, {"QV_PADLAYOUT", "save=Mine"}});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("qv: devices: fresh install, player 1 starts as kbm ('keyboard and mouse')\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(e2eReadFile(dir + "/qvmp.ini").find("p1_settings_for=kbm\n"), std::string::npos);
    EXPECT_NE(run.output.find("qv: input: QV_PADLAYOUT save refused (no pad in player 1)\n"), std::string::npos);
    EXPECT_FALSE(e2eFileExists(dir + "/gamecontrolleruser.txt"));
#endif
}

// Every line checked comes at start-up, the layout list last: the run ends on
// its last entry.
TEST_F(InputRun, PadFilesAreReadAndOldDeviceRecordsMove) {
#ifdef QV_TESTCART_PATH
    e2eWriteFile(dir + "/gamecontrollerdb.txt",
                 "03000000aa5500000b00000000000000,QV Test Stick,a:b0,b:b1,x:b2,y:b3,start:b4,leftx:a0,lefty:a1,"
                 "platform:Linux,\n");
    e2eWriteFile(dir + "/gamecontrollerdefault.txt",
                 "# layouts beside the program\n"
                 "Family | type=ps, shiny | a=a; z=righttrigger\n"
                 "Console | name~64, p64 | z=lefttrigger; c_up=righty-\n");
    e2eWriteFile(dir + "/gamecontrolleruser.txt", "Mine | any | start=start\n");
    mkdir((dir + "/Devices").c_str(), 0755);
    e2eWriteFile(dir + "/Devices/kbm.qvdevice", "[device]\nid=kbm\nversion=4\n[binds]\nc_left=Q\nmove_stick_upgraded=1\n");
    E2eRun run = e2eRunProgramUntilText(dir, {QV_TESTCART_PATH}, {{"QV_FRAMES", "200"}, {"QV_PADLAYOUT", "list"}},
                                        "qv: input: layout 2 'Console'\n");
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char *line : {"qv: input: 1 mappings from gamecontrollerdb.txt\n",
                             "qv: input: gamecontrollerdefault.txt \"Family\": unknown match term \"shiny\"\n",
                             "qv: input: 3 layout(s) available\n", "qv: input: layout 0 'Mine' (saved)\n",
                             "qv: input: layout 1 'Family'\n", "qv: input: layout 2 'Console'\n",
                             "qv: moved Devices/kbm.qvdevice into Data/Devices\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
    EXPECT_NE(e2eReadFile(dir + "/Data/Devices/kbm.qvdevice").find("\nc_left=Q\n"), std::string::npos);
    EXPECT_FALSE(e2eFileExists(dir + "/Devices/kbm.qvdevice"));
#endif
}

// The second value of each "joywin" trace (player 1's raw buttons) before and
// after a position in the output.
static std::vector<std::string> joywinRaw(const std::string &out, size_t from, size_t to) {
    std::vector<std::string> raw;
    const std::string tag = "qv: joywin press/raw/cs/cl/nl/calls/reads/dis/cnt ";
    for (size_t at = out.find(tag, from); at != std::string::npos && at < to; at = out.find(tag, at + 1)) {
        std::string line = out.substr(at + tag.size(), out.find('\n', at) - at - tag.size());
        size_t a = line.find(' ');
        raw.push_back(line.substr(a + 1, line.find(' ', a + 1) - a - 1));
    }
    return raw;
}

// A recording of 100 frames (some 95 ticks): the replay's first "joywin"
// trace (the 60th tick) comes while it lasts, and the replay ends on the
// first trace showing player 1's buttons released (the 120th tick), which
// the checks then place after the recording was used up.
TEST_F(InputRun, ARecordingOfPlayerOneReplaysUntilUsedUp) {
#ifdef QV_TESTCART_PATH
    E2eRun run = e2eRunProgram(dir, {QV_TESTCART_PATH},
                               {{"QV_FRAMES", "100"}, {"QV_INPUTREC", "rec.txt"}, {"QV_AUTOBTN", "0x8000,1,100000"}});
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("qv: inputrec: recording player 1 to rec.txt\n"), std::string::npos) << run.output;
    std::string rec = e2eReadFile(dir + "/rec.txt");
    EXPECT_NE(rec.find("\nP "), std::string::npos) << rec.substr(0, 400);
    EXPECT_NE(rec.find(" 8000 0 0\n"), std::string::npos) << rec.substr(0, 400);

    run = e2eRunProgramUntilText(dir, {QV_TESTCART_PATH},
                                 {{"QV_FRAMES", "300"}, {"QV_INPUTPLAY", "rec.txt"}, {"QV_DUMP_JARN", "1"}},
                                 "qv: joywin press/raw/cs/cl/nl/calls/reads/dis/cnt 0.00 0.00 ");
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("qv: inputrec: replaying rec.txt ("), std::string::npos) << run.output;
    size_t used = run.output.find("qv: inputrec: recording used up at tick ");
    ASSERT_NE(used, std::string::npos) << run.output;
    std::vector<std::string> before = joywinRaw(run.output, 0, used), after = joywinRaw(run.output, used, std::string::npos);
    ASSERT_FALSE(before.empty()) << run.output;
    ASSERT_FALSE(after.empty()) << run.output;
    for (const std::string &v : before) EXPECT_EQ(v, "32768.00");
    for (const std::string &v : after) EXPECT_EQ(v, "0.00");
#endif
}

// Mode 3 holds Z while (tick mod 300) mod 180 < 120. A trace at tick n shows
// the sample the polls took after tick n-1: Z at ticks 60, 120 and 240, none
// at 180, on any machine, as the mode counts ticks. The fourth trace comes
// at about frame 245; 280 frames leave a margin for a late first tick.
TEST_F(InputRun, DriveModeThreeHoldsZInTheSamples) {
#ifdef QV_TESTCART_PATH
    E2eRun run = e2eRunProgram(dir, {QV_TESTCART_PATH}, {{"QV_FRAMES", "280"}, {"QV_DRIVE", "3"}, {"QV_DUMP_JARN", "1"}});
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> raw = joywinRaw(run.output, 0, std::string::npos);
    ASSERT_GE(raw.size(), 4u) << run.output;
    raw.resize(4);
    EXPECT_EQ(raw, (std::vector<std::string>{"8192.00", "8192.00", "0.00", "8192.00"})) << run.output;
#endif
}

// Shots at about frames 60 and 120: 160 frames hold two on a slow machine.
TEST_F(InputRun, AutostartAsksForAScreenshotEveryPeriod) {
#ifdef QV_TESTCART_PATH
    const char *display = getenv("DISPLAY");
    if (!display || !display[0]) GTEST_SKIP() << "no X server (run the tests under xvfb-run)";
    E2eRun run = e2eRunProgram(dir, {QV_TESTCART_PATH},
                               {{"QV_FRAMES", "160"}, {"QV_AUTOSTART", "1"}, {"QV_AUTOSTART_PERIOD", "60"}});
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    int shots = 0;
    for (size_t at = run.output.find("gfx: wrote shot_"); at != std::string::npos;
         at = run.output.find("gfx: wrote shot_", at + 1))
        shots++;
    EXPECT_GE(shots, 2) << run.output;
#endif
}

TEST_F(InputRun, PlayerOneWithoutItsPadSavesThePadsRecordAndSwitchesToTheKeyboard) {
#ifdef QV_TESTCART_PATH
    const std::string id = "030000005e0400008e02000010010000";
    e2eWriteFile(dir + "/qvmp.ini", "[input]\np1_settings_for=" + id +
                                        "\ndeadzone=1234\n[display]\nwindow_width=320\nwindow_height=240\n"
                                        "fullscreen=windowed\n");
    E2eRun run = e2eRunProgram(dir, {QV_TESTCART_PATH}, {{"QV_FRAMES", "60"}, {"QV_PADBIND", "z=b1"}});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::string rec = e2eReadFile(dir + "/Data/Devices/" + id + ".qvdevice");
    EXPECT_EQ(rec.rfind("[device]\nid=" + id + "\nversion=4\n[shared]\n", 0), 0u) << rec;
    EXPECT_NE(rec.find("deadzone=1234\n"), std::string::npos) << rec;
    EXPECT_NE(rec.find("\n[pad]\nstyle=auto\n"), std::string::npos) << rec;
    EXPECT_NE(run.output.find("qv: devices: saved player 1's settings as " + id + "\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("qv: devices: player 1 is now kbm ('keyboard and mouse')"), std::string::npos);
    EXPECT_NE(e2eReadFile(dir + "/qvmp.ini").find("p1_settings_for=kbm\n"), std::string::npos);
    EXPECT_NE(run.output.find("qv: input: QV_PADBIND refused (no pad in player 1)\n"), std::string::npos);

    // An id that is no device name: nothing outside Data/Devices.
    e2eWriteFile(dir + "/qvmp.ini", "[input]\np1_settings_for=../../escape\n[display]\nwindow_width=320\n"
                                    "window_height=240\nfullscreen=windowed\n");
    run = e2eRunProgram(dir, {QV_TESTCART_PATH}, {{"QV_FRAMES", "60"}});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("qv: devices: '../../escape' is not a device id - no record read or written\n"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(e2eFileExists(dir + "/../../escape.qvdevice"));
    EXPECT_FALSE(e2eFileExists(dir + "/Data/escape.qvdevice"));
#endif
}

}  // namespace
