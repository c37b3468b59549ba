// The input recorder (record and replay of player 1's input) and touch: the
// merge, the touch defaults and the look drag.
#include "input/input_internal.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "game/menu/playeropts.h"
#include "port_settings.h"
#include "settings/settings_internal.h"
#include "test_root.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string.h>

#include <string>

namespace {

// Drives the recorder through its environment switches and one temporary file, which serves as the
// recording to write or to replay. The recorder and touch state are global, so both are reset
// before and after each test.
class InputRec : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qv_inputrec_XXXXXX";
        // mkstemp reserves a unique name by creating the file. The descriptor is closed at once
        // because only the path is needed.
        int fd = mkstemp(tmpl);
        ASSERT_GE(fd, 0);
        close(fd);
        path_ = tmpl;
        clearSwitches();
    }
    void TearDown() override {
        clearSwitches();
        unlink(path_.c_str());
    }
    static void clearSwitches() {
        unsetenv("QV_INPUTPLAY");
        unsetenv("QV_INPUTREC");
        unsetenv("QV_TOUCH");
        // The switches go first and the resets follow, so the recorder starts over with none of
        // them set.
        portInputRecTestReset();
        portTouchTestReset();
    }
    // Writes the text as a recording and selects it for replay. The file is not opened here but by
    // the first recorder call after the reset, so a test can begin capturing stderr after replay
    // and still see the opening log line.
    void replay(const char *text) {
        FILE *f = fopen(path_.c_str(), "w");
        fputs(text, f);
        fclose(f);
        setenv("QV_INPUTPLAY", path_.c_str(), 1);
        portInputRecTestReset();
    }
    // One poll of player 1 with a live button held. The default 0x0001 is in none of the
    // recordings, so it would show up in the result if live input leaked into a replay.
    static OSContPad pollPad(u16 live = 0x0001) {
        OSContPad pads[4] = {};
        pads[0].button = live;
        portInputRecPad(pads);
        return pads[0];
    }
    std::string path_;
};

// A P line holds the tick, the buttons in hex and the stick. Each tick has three records but is
// polled four times, so the fourth poll repeats the tick's last one: 10, 20, 30, 30. Tick 2 has
// the final record: its first poll gives 70, and the second gives neutral input instead of a
// repeat, since nothing is left in the recording.
TEST_F(InputRec, ThreePollsPerTickReplayedAtFourRepeatTheThird) {
    replay("P 0 10 5 fb\nP 0 20 0 0\nP 0 30 0 0\n# a comment\nP 1 40 0 0\nP 1 50 0 0\nP 1 60 0 0\nP 2 70 0 0\n");
    testing::internal::CaptureStderr();
    u16 got[8];
    for (int t = 0; t < 2; t++) {
        for (int p = 0; p < 4; p++) got[t * 4 + p] = pollPad().button;
        portInputRecTick();
    }
    OSContPad last = pollPad();
    OSContPad after = pollPad();
    std::string log = testing::internal::GetCapturedStderr();
    const u16 want[8] = {0x10, 0x20, 0x30, 0x30, 0x40, 0x50, 0x60, 0x60};
    for (int i = 0; i < 8; i++) EXPECT_EQ(got[i], want[i]) << i;
    EXPECT_TRUE(has(log, "qv: inputrec: replaying " + path_ + " (7 pad, 0 action, 0 mouse, 0 move records)\n")) << log;
    EXPECT_EQ(last.button, 0x70);
    EXPECT_EQ(after.button, 0) << "neutral once used up";
    EXPECT_TRUE(has(log, "qv: inputrec: recording used up at tick 2 - neutral input from here\n")) << log;
}

// "nan" and "inf" read as floats, but no recording holds them: the lines are
// skipped like unreadable ones.
TEST_F(InputRec, NotANumberAndInfinityLinesAreSkipped) {
    // Each of the first three M lines has its bad value in a different place, and the T line has
    // one too. Only the last M line is sound, hence the count of one mouse record.
    replay("M 0 1 nan 1.0 1.0 1.0\nM 1 1 1.0 inf 1.0 1.0\nM 2 1 1.0 1.0 -inf 1.0\nT 0 nan 1.0 2.0 3.0\n"
           "M 3 1 1.0 2.0 3.0 4.0\n");
    testing::internal::CaptureStderr();
    pollPad();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(has(log, "(0 pad, 0 action, 1 mouse, 0 move records)")) << log;
}

TEST_F(InputRec, OnlyCheckLinesReplayNeutralInputFromTheStart) {
    // A T line is a position to compare with and carries no input, so the recording counts as used
    // up at tick 0.
    replay("T 0 10.000 1.00 2.00 3.00\n");
    testing::internal::CaptureStderr();
    OSContPad pad = pollPad(0x8000);
    u8 acts[64];
    // The actions and the move start out non-zero, so the zeros below prove that replay overwrote
    // the live input and did not merely add nothing.
    memset(acts, 1, sizeof acts);
    portInputRecActions(acts, 64);
    int x = 5, y = 5;
    portInputRecDigMove(&x, &y);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(pad.button, 0);
    for (int j = 0; j < 64; j++) EXPECT_EQ(acts[j], 0) << j;
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(has(log, "recording used up at tick 0")) << log;
}

TEST_F(InputRec, DriftWrapsTheAngleAndComparesXAndZ) {
    struct Case {
        // recAngle goes into the recording, where the position is fixed at 1, 2, 3. The other
        // values are the live ones to compare with it.
        float recAngle, angle, x, y, z;
        bool drift;
    } cases[] = {
        {179.8f, -179.9f, 1, 2, 3, false},
        {-179.9f, 179.8f, 1, 2, 3, false},
        {10.0f, 10.6f, 1, 2, 3, true},
        {10.0f, 10.0f, 3.5f, 2, 3, true},
        {10.0f, 10.0f, 1, 50, 3, false}, // height is not compared
        {10.0f, 10.0f, 1, 2, 0.5f, true},
    };
    for (const Case &c : cases) {
        char line[128];
        snprintf(line, sizeof line, "T 0 %.3f 1.00 2.00 3.00\n", c.recAngle);
        replay(line);
        testing::internal::CaptureStderr();
        portInputRecCheck(c.angle, c.x, c.y, c.z);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(has(log, "qv: inputrec: DRIFT tick 0:"), c.drift) << c.recAngle << " " << c.angle << log;
    }
}

// Records one tick of each stream, then replays the same file and compares the values. The calls
// come in the same order both times.
TEST_F(InputRec, ARecordingReplaysEveryStream) {
    setenv("QV_INPUTREC", path_.c_str(), 1);
    portInputRecTestReset();
    testing::internal::CaptureStderr();
    OSContPad pads[4] = {};
    pads[0] = {0x8010, (s8)-5, 7, 0};
    portInputRecPad(pads);
    u8 acts[40] = {};
    // One action lies below 32 and one above, so a format that kept only 32 action bits would lose
    // the second.
    acts[3] = acts[33] = 1;
    portInputRecActions(acts, 40);
    // These values are exact in binary and need few decimals, so they survive the trip through
    // text and can be compared for equality below.
    float dx = 1.5f, dy = -2.25f, yaw = 90.125f, pitch = -3.0f;
    int direct = 1;
    portInputRecMouse(&dx, &dy, &direct, &yaw, &pitch);
    int mx = -1, my = 1;
    portInputRecDigMove(&mx, &my);
    portInputRecCheck(45.0f, 1.0f, 2.0f, 3.0f);
    portInputRecTick();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(has(log, "qv: inputrec: recording player 1 to " + path_ + "\n")) << log;
    // The recording switch is cleared before the replay switch is set, as both name the same file.
    unsetenv("QV_INPUTREC");

    setenv("QV_INPUTPLAY", path_.c_str(), 1);
    portInputRecTestReset();
    testing::internal::CaptureStderr();
    OSContPad got = pollPad(0);
    u8 back[40];
    memset(back, 0, sizeof back);
    portInputRecActions(back, 40);
    float rdx = 0, rdy = 0, ryaw = 0, rpitch = 0;
    int rdirect = 0;
    portInputRecMouse(&rdx, &rdy, &rdirect, &ryaw, &rpitch);
    int rx = 0, ry = 0;
    portInputRecDigMove(&rx, &ry);
    // The same angle and position as when recording, so the stored check line must not report a
    // drift.
    portInputRecCheck(45.0f, 1.0f, 2.0f, 3.0f);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(got.button, 0x8010);
    EXPECT_EQ(got.stick_x, -5);
    EXPECT_EQ(got.stick_y, 7);
    for (int j = 0; j < 40; j++) EXPECT_EQ(back[j], (j == 3 || j == 33) ? 1 : 0) << j;
    EXPECT_EQ(rdirect, 1);
    EXPECT_EQ(rdx, 1.5f);
    EXPECT_EQ(rdy, -2.25f);
    EXPECT_EQ(ryaw, 90.125f);
    EXPECT_EQ(rpitch, -3.0f);
    EXPECT_EQ(rx, -1);
    EXPECT_EQ(ry, 1);
    EXPECT_FALSE(has(log, "DRIFT")) << log;
}

TEST_F(InputRec, AnUnreadableReplayFileLeavesTheRecorderOff) {
    // A file that cannot be opened is treated differently from one that is used up: the pad keeps
    // its live buttons and is not turned neutral.
    setenv("QV_INPUTPLAY", "/nonexistent/qv_rec.txt", 1);
    portInputRecTestReset();
    testing::internal::CaptureStderr();
    OSContPad pad = pollPad(0x0020);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(has(log, "qv: inputrec: cannot open /nonexistent/qv_rec.txt\n")) << log;
    EXPECT_EQ(pad.button, 0x0020) << "live input passes";
}

TEST_F(InputRec, TouchMergesIntoPlayerOne) {
    EXPECT_EQ(portTouchIsPlayer(), 0);
    OSContPad pad = {0x0001, 20, 30, 0};
    portTouchMerge(&pad);
    EXPECT_EQ(pad.button, 0x0001);
    EXPECT_EQ(pad.stick_x, 20) << "an idle touch stick leaves the pad's";

    // Buttons are combined, 0x0001 with 0x8000 giving 0x8001, but a moved touch stick replaces the
    // pad's: y becomes -3, where a sum with 30 would give 27. The x of 100 is limited to 85.
    portTouchSet(0x8000, 0, 100, -3);
    portTouchMerge(&pad);
    EXPECT_EQ(pad.button, 0x8001);
    EXPECT_EQ(pad.stick_x, 85) << "clamped";
    EXPECT_EQ(pad.stick_y, -3);
    EXPECT_EQ(portTouchIsPlayer(), 1) << "touch was used";
    portTouchEnd();
    pad = {0, 1, 2, 0};
    portTouchMerge(&pad);
    EXPECT_EQ(pad.button, 0);
    EXPECT_EQ(pad.stick_x, 1);

    // The touch used above already counts as touch play, so it is forgotten first. Otherwise the
    // next check would pass without the switch.
    portTouchTestReset();
    setenv("QV_TOUCH", "1", 1);
    EXPECT_EQ(portTouchIsPlayer(), 1) << "the switch alone";

    // The touch defaults asked for at a first touch: Auto-Aim goes on at the
    // next merge, logged once.
    game_options savedOpts[PLAYER_OPTION_COUNT];
    // The option table is global and Auto-Aim is about to change, so it is copied here and put
    // back at the end of this part, after the settings reset.
    memcpy(savedOpts, game_options_entries, sizeof savedOpts);
    // Sends the settings file to a temporary path, so the option changes cannot reach a real one.
    // That file is removed below.
    videoIniTestSetPath((path_ + ".ini").c_str());
    // Auto-Aim starts off, so the 1 read back later can only come from the touch defaults.
    ASSERT_TRUE(portVideoOptionSet("auto_aim", 0));
    portTouchDefaults();
    testing::internal::CaptureStderr();
    pad = {};
    portTouchMerge(&pad);
    portTouchMerge(&pad);
    const std::string log = testing::internal::GetCapturedStderr();
    int autoAim = -1;
    EXPECT_TRUE(portVideoOptionGet("auto_aim", &autoAim));
    EXPECT_EQ(autoAim, 1);
    EXPECT_EQ(countOf(log, "qv: touch: touch defaults applied (Auto-Aim on)\n"), 1) << log;
    settingsResetForTest();
    testRootReset();
    unlink((path_ + ".ini").c_str());
    memcpy(game_options_entries, savedOpts, sizeof savedOpts);

    // A look drag turns the view at the next tick by its counts: a tenth of
    // a degree each, with the mouse not captured.
    portInputMouseTestReset();
    // Drags before a tick add up: x is 35 + 0 = 35 counts and y is -70 + 10 = -60, which the tick
    // turns into 3.5 and -6.0 degrees.
    portTouchLook(35, -70);
    portTouchLook(0, 10);
    // Set to 1 so that the zero expected before the tick has to be written by the call.
    float dx = 1, dy = 1;
    portInputMouseLookDeltaDeg(&dx, &dy);
    EXPECT_EQ(dx, 0.0f) << "not before the tick";
    portInputMouseTickConsume();
    portInputMouseLookDeltaDeg(&dx, &dy);
    EXPECT_FLOAT_EQ(dx, 3.5f);
    EXPECT_FLOAT_EQ(dy, -6.0f);
    portInputMouseLookDelta(&dx, &dy);
    // The same 35 and -60 counts read through the other accessor, which has its own scale: about
    // 0.55 and -0.943. Reading the degrees first did not use them up. Only the next tick does.
    EXPECT_FLOAT_EQ(dx, 35 / 3.5f * 2.5f * 0.022f);
    EXPECT_FLOAT_EQ(dy, -60 / 3.5f * 2.5f * 0.022f);
    portInputMouseTickConsume();
    portInputMouseLookDeltaDeg(&dx, &dy);
    EXPECT_EQ(dx, 0.0f) << "one tick only";
    EXPECT_EQ(dy, 0.0f);
}

} // namespace
