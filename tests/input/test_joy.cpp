// The console pad layer: rings, per-tick consume, queries, hub and rumble.
#include "port_joy.h"
#include "port_input.h"
#include "port_console.h"
#include "input/input_internal.h"
#include "input/pad_internal.h"
#include "port_input_settings.h"
#include "game/menu/menu.h"
#include "gfx/gfx_sdl2.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// A test sets the fake pads, joyPoll adds a sample to the ring, joyConsumeSamplesWrapper closes a
// tick over the samples added since the last one, and the queries answer for that tick. The
// layer's state is global, so it is cleared on both sides of a test. A test that changes the
// number of pads, the rumble slots or an environment switch repeats joyTestReset, joyInit and
// joyCheckStatusThreadSafe after the change.
class JoyLayer : public ::testing::Test {
protected:
    void SetUp() override {
        resetSources();
        joyInit();
        joyCheckStatusThreadSafe();
    }
    void TearDown() override {
        if (portConIsOpen()) portConToggle();
        resetSources();
    }
    // The pad options at their defaults (another suite may have set stick
    // modes or dead zones), the console closed and no bind capture's
    // cooldown or input blank pending (a test's frozen clock keeps them on):
    // each of them changes the samples.
    static void resetSources() {
        unsetenv("QV_NOINPUT");
        unsetenv("QV_DRIVE");
        unsetenv("QV_SKIPINTRO");
        // portConToggle flips the state, so without the check it would open a closed console.
        if (portConIsOpen()) portConToggle();
        portInputTestResetOptions();
        portKbmTestReset();
        portInputPadMergeTestReset();
        for (int i = 0; i < 4; i++) portInputTestSetPad(i, 0, 0, 0);
        setPads(4);
        setVek(0);
        joyTestReset();
    }
    // Slots reported present without a device; slots offering rumble.
    static void setPads(int n) { portInputSetOption("pads", std::to_string(n).c_str()); }
    // Bit 0 of the mask goes to pad1_rumble and bit 3 to pad4_rumble. All four are written, so 0x1
    // also turns off whatever an earlier test left on.
    static void setVek(u32 mask) {
        for (int s = 0; s < 4; s++)
            portInputSetOption(("pad" + std::to_string(s + 1) + "_rumble").c_str(), (mask >> s & 1) ? "1" : "0");
    }
    static void pollWith(u16 button, s8 x = 0, s8 y = 0) {
        portInputTestSetPad(0, button, x, y);
        joyPoll();
    }
};

// The pressed buttons are gathered over both samples of the tick, so A counts though it was up
// again by the second poll. The held buttons come from the newest sample alone, which leaves Z.
TEST_F(JoyLayer, PressBetweenTicksIsReportedAndANewTickWithoutSamplesRepeats) {
    pollWith(A_BUTTON | Z_TRIG);
    pollWith(Z_TRIG);
    joyConsumeSamplesWrapper();
    EXPECT_EQ(joyGetButtonsPressedThisFrame(0, 0xFFFF), A_BUTTON | Z_TRIG);
    EXPECT_EQ(joyGetButtons(0, 0xFFFF), Z_TRIG);

    // No poll before the next tick: nothing pressed, the held state repeats.
    joyConsumeSamplesWrapper();
    EXPECT_EQ(joyGetButtonsPressedThisFrame(0, 0xFFFF), 0);
    EXPECT_EQ(joyGetButtons(0, A_BUTTON | Z_TRIG), Z_TRIG);
}

TEST_F(JoyLayer, AFullRingOverwritesOnlyItsNewestSample) {
    joyConsumeSamplesWrapper();
    const contdata &ring = g_ContData[0];
    // Copied by value, since the consume further down moves curlast. Polls 1 to 19 fill the slots
    // start + 1 to start + 19; polls 20 to 25 find the ring full and rewrite start + 19, which
    // ends up holding 25.
    s32 start = ring.curlast;
    for (int i = 1; i <= 25; i++) pollWith(0, (s8)i);
    // Nineteen slots were free; the last six polls all landed in the newest.
    EXPECT_EQ(ring.nextlast, (start + 19) % JOY_RING_SAMPLES);
    EXPECT_EQ(ring.samples[ring.nextlast].pads[0].stick_x, 25);
    for (int k = 1; k < 19; k++) EXPECT_EQ(ring.samples[(start + k) % JOY_RING_SAMPLES].pads[0].stick_x, k);
    joyConsumeSamplesWrapper();
    EXPECT_EQ(joyGetStickX(0), 25);
    // The previous tick's stick is the resting one from the first consume, not the sample before
    // the newest, which holds 18.
    EXPECT_EQ(joyGetStickXPrevTick(0), 0);
}

TEST_F(JoyLayer, AbsentSlotAnswersNeutralAndCountsBadReads) {
    setPads(3);
    joyTestReset();
    joyInit();
    joyCheckStatusThreadSafe();
    portInputTestSetPad(3, A_BUTTON, 50, 50);
    joyPoll();
    joyConsumeSamplesWrapper();
    EXPECT_EQ(g_ContData[0].samples[g_ContData[0].curlast].pads[3].errnum, CONT_NO_RESPONSE_ERROR);
    EXPECT_EQ(g_ContData[0].samples[g_ContData[0].curlast].pads[2].errnum, 0);
    EXPECT_EQ(joyGetConnectedControllers(), 0x7);
    EXPECT_EQ(joyGetControllerCount(), 3);
    EXPECT_EQ(joyGetButtons(3, 0xFFFF), 0);
    EXPECT_EQ(joyGetButtonsPressedThisFrame(3, 0xFFFF), 0);
    EXPECT_EQ(joyGetStickX(3), 0);
    // A neutral stick lands in the middle of the asked range: 50 for 0 to 100, and 5 for 0 to 10
    // below.
    EXPECT_EQ(joyGetStickXInRange(3, 0, 100), 50);
    EXPECT_FLOAT_EQ(joyGetStickYInRangef(3, 0.0f, 10.0f), 5.0f);
    EXPECT_EQ(g_ContBadReadsButtons[3], 1u);
    EXPECT_EQ(g_ContBadReadsButtonsPressed[3], 1u);
    // joyGetStickX and joyGetStickXInRange each count one bad read, hence two here and one for Y.
    EXPECT_EQ(g_ContBadReadsStickX[3], 2u);
    EXPECT_EQ(g_ContBadReadsStickY[3], 1u);
    // Every 60th poll clears the counters.
    for (int i = 0; i < 59; i++) joyPoll();
    EXPECT_EQ(g_ContBadReadsStickX[3], 0u);
}

TEST_F(JoyLayer, PadsOutsideTheFourSlotsReadAsAbsentAndWriteNothing) {
    pollWith(A_BUTTON, 40, 40);
    joyConsumeSamplesWrapper();
    for (s32 pad : {-1, 4, 127, -128}) {
        SCOPED_TRACE(pad);
        EXPECT_EQ(joyGetButtons(pad, 0xFFFF), 0);
        EXPECT_EQ(joyGetButtonsPressedThisFrame(pad, 0xFFFF), 0);
        EXPECT_EQ(joyGetStickY(pad), 0);
        EXPECT_EQ(joyGetStickXPrevTick(pad), 0);
        EXPECT_EQ(joyGetStickYInRange(pad, 0, 100), 50);
        portJoyInjectHeld(pad, B_BUTTON);
        portJoyInjectPressed(pad, B_BUTTON);
    }
    for (int i = 0; i < 4; i++) {
        // A bad pad number must not be charged to a real slot's counters, nor may the injected B
        // end up in one.
        EXPECT_EQ(g_ContBadReadsButtons[i] + g_ContBadReadsStickX[i] + g_ContBadReadsStickY[i], 0u);
        EXPECT_EQ(g_ContData[0].buttonspressed[i] & B_BUTTON, 0);
    }
    // The slot is taken as a signed byte: 256 is slot 0.
    EXPECT_EQ(joyGetButtons(256, 0xFFFF), A_BUTTON);
}

TEST_F(JoyLayer, StickRangeUsesTruncatingIntegerMaths) {
    // The wanted values fit a stick clamped to 60 either way and then low + (x + 60) * (high -
    // low) / 120 in whole numbers. 6 gives 66 * 100 / 120 = 55; -59 gives 100 / 120, cut to 0; -58
    // gives 200 / 120, cut to 1.
    struct {
        s8 x;
        s32 want;
    } cases[] = {{-70, 0}, {70, 100}, {6, 55}, {0, 50}, {-61, 0}, {-59, 0}, {-58, 1}};
    for (auto c : cases) {
        SCOPED_TRACE(c.x);
        pollWith(0, c.x, 0);
        joyConsumeSamplesWrapper();
        EXPECT_EQ(joyGetStickXInRange(0, 0, 100), c.want);
    }
    pollWith(0, 0, 30);
    joyConsumeSamplesWrapper();
    // 30 gives -10 + 90 * 20 / 120 = 5; the float form below gives 90 / 120 = 0.75.
    EXPECT_EQ(joyGetStickYInRange(0, -10, 10), 5);
    EXPECT_FLOAT_EQ(joyGetStickYInRangef(0, 0.0f, 1.0f), 0.75f);
}

TEST_F(JoyLayer, OpenConsoleGivesNeutralSamplesButKeepsAbsentSlots) {
    setPads(2);
    joyTestReset();
    joyInit();
    joyCheckStatusThreadSafe();
    portConToggle();
    ASSERT_TRUE(portConIsOpen());
    portInputTestSetPad(1, A_BUTTON, 20, 20);
    joyPoll();
    // Bound to the slot that is newest now. The check after the console closes looks nextlast up
    // again, because the next poll writes another slot.
    const contsample &s = g_ContData[0].samples[g_ContData[0].nextlast];
    EXPECT_EQ(s.pads[1].button, 0);
    EXPECT_EQ(s.pads[1].stick_x, 0);
    EXPECT_EQ(s.pads[1].errnum, 0);
    EXPECT_EQ(s.pads[2].errnum, CONT_NO_RESPONSE_ERROR);
    portConToggle();
    joyPoll();
    EXPECT_EQ(g_ContData[0].samples[g_ContData[0].nextlast].pads[1].button, A_BUTTON);
}

TEST_F(JoyLayer, NoInputStopsPadMergesUnlessADriveSwitchIsSet) {
    struct {
        const char *drive;
        bool merged;
    } cases[] = {{nullptr, false}, {"0", false}, {"1", true}};
    for (auto c : cases) {
        SCOPED_TRACE(c.drive ? c.drive : "unset");
        setenv("QV_NOINPUT", "1", 1);
        if (c.drive)
            setenv("QV_DRIVE", c.drive, 1);
        else
            unsetenv("QV_DRIVE");
        joyTestReset();
        joyInit();
        joyCheckStatusThreadSafe();
        pollWith(B_BUTTON);
        EXPECT_EQ(g_ContData[0].samples[g_ContData[0].nextlast].pads[0].button, c.merged ? B_BUTTON : 0);
    }
}

// QV_SKIPINTRO presses A every 40 ticks until the mode select runs, however
// late the file select is ready to take a press, and never past tick 880;
// a picture 30 ticks after each press and 60 and 90 after the last. The
// game here: two polls a tick, and the file select, from its ready tick,
// hands over to the mode select on the tick after the press it takes.
TEST_F(JoyLayer, SkipIntroPressesUntilTheModeSelectRuns) {
    // ready is the first tick whose press the file select takes. With 500, the presses run 80, 120
    // and so on to 520, the first one at or after 500, and the mode select is there at 521. With
    // ~0u no tick is late enough, and the presses end at 880.
    struct {
        unsigned ready, lastPress;
        const char *end;
    } cases[] = {
        {0, 80, "qv: skipintro: mode select at tick 81, last press at tick 80\n"},
        {500, 520, "qv: skipintro: mode select at tick 521, last press at tick 520\n"},
        {~0u, 880, "qv: skipintro: no mode select by tick 900, last press at tick 880\n"},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.ready);
        setenv("QV_SKIPINTRO", "1", 1);
        portInputPadMergeTestReset();
        joyTestReset();
        joyInit();
        joyCheckStatusThreadSafe();
        current_menu = MENU_FILE_SELECT;
        std::vector<unsigned> presses, pictures;
        bool chosen = false;
        testing::internal::CaptureStderr();
        // The last picture of the longest case is due at 880 + 90 = 970, so the loop has to run
        // past that.
        for (unsigned tick = 0; tick < 1000; tick++) {
            if (chosen) current_menu = MENU_MODE_SELECT;
            pollWith(0);
            pollWith(0);
            joyConsumeSamplesWrapper();
            if (!joyGetButtonsPressedThisFrame(0, A_BUTTON)) continue;
            presses.push_back(tick);
            if (tick >= c.ready) chosen = true;
        }
        const std::string log = testing::internal::GetCapturedStderr();
        // The number starts 31 characters in, the length of the text searched for; at++ moves off
        // this match so that the search goes on to the next.
        for (size_t at = 0; (at = log.find("qv: skipintro: picture at tick ", at)) != std::string::npos; at++)
            pictures.push_back((unsigned)atoi(log.c_str() + at + 31));
        std::vector<unsigned> wantPresses, wantPictures;
        for (unsigned p = 80; p <= c.lastPress; p += 40) {
            wantPresses.push_back(p);
            wantPictures.push_back(p + 30);
        }
        wantPictures.push_back(c.lastPress + 60);
        wantPictures.push_back(c.lastPress + 90);
        EXPECT_EQ(presses, wantPresses);
        EXPECT_EQ(pictures, wantPictures) << log;
        EXPECT_NE(log.find(c.end), std::string::npos) << log;
    }
    current_menu = MENU_INVALID;
    qv_shot_force = 0;
}

TEST_F(JoyLayer, RumbleRunsForItsTimeAndIsIgnoredDuringPlayback) {
    setVek(0x1);
    joyTestReset();
    joyInit();
    joyCheckStatusThreadSafe();
    ASSERT_EQ(g_ContRumbleVekInitState[0], 1);
    EXPECT_EQ(g_ContRumbleVekInitState[1], 0);  // no accessory on slot 2
    joyRumbleVekStart(1, 1.0f);
    EXPECT_EQ(g_ContRumbleVekTimer60[1], 0);

    joyRumbleVekStart(0, 0.1f);  // 6 ticks
    joyRumbleVekStart(0, 0.05f); // shorter: keeps 6
    EXPECT_EQ(g_ContRumbleVekTimer60[0], 6);
    joyPoll();
    EXPECT_EQ(portInputTestLastRumble(0), 1);
    // The first poll and these five use up the 6 ticks with the motor on; the seventh poll turns
    // it off.
    for (int i = 0; i < 5; i++) joyPoll();
    EXPECT_EQ(portInputTestLastRumble(0), 1);
    joyPoll();
    EXPECT_EQ(portInputTestLastRumble(0), 0);

    // With a playback function set, a start is dropped: the timer ran out above and stays at 0.
    joySetPlaybackFunc([](contsample *, s32 curlast) { return curlast; }, 1);
    joyRumbleVekStart(0, 1.0f);
    EXPECT_EQ(g_ContRumbleVekTimer60[0], 0);
    joySetPlaybackFunc(nullptr, 0);
    EXPECT_EQ(g_ContData[1].playbackcontcount, -1);
}

TEST_F(JoyLayer, PauseRequestsAreAnsweredByThePoll) {
    joyDisablePoll();
    EXPECT_TRUE(joyPollingPaused());
    // The paused joyPoll must not read the pads, and the one after joyEnablePoll reads them once;
    // both are checked against this count.
    s32 reads = qv_joy_reads;
    joyPoll();
    EXPECT_EQ(qv_joy_reads, reads);
    joyEnablePoll();
    EXPECT_FALSE(joyPollingPaused());
    joyPoll();
    EXPECT_EQ(qv_joy_reads, reads + 1);
}

// A comes from the tick already consumed and B from the first waiting sample, and B stays though
// the second sample has it up. The stick is not combined: it is the newest sample's, 20 and -5.
TEST_F(JoyLayer, LocalTickPadOrsTheUnconsumedSamples) {
    pollWith(A_BUTTON);
    joyConsumeSamplesWrapper();
    pollWith(B_BUTTON, 10, 0);
    pollWith(0, 20, -5);
    OSContPad out;
    portJoyLocalTickPad(&out);
    EXPECT_EQ(out.button, A_BUTTON | B_BUTTON);
    EXPECT_EQ(out.stick_x, 20);
    EXPECT_EQ(out.stick_y, -5);
    // Sixteen places, one a bit from the highest down: A is the top bit and C-right the lowest,
    // and clear bits are blanks. The string below is built with its length, so it needs no closing
    // zero.
    char text[16];
    joyButtonBitsToText(text, A_BUTTON | R_CBUTTONS);
    EXPECT_EQ(std::string(text, 16), "1              1");
}

}  // namespace
