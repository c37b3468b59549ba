// The per-poll merge of a pad into its slot's console sample.
#include "pad_fixture.h"

#include "game/level/lvl.h"
#include "port_input.h"
#include "port_joy.h"
#include "port_input_settings.h"
#include "port_net.h"

#include <stdlib.h>

#include <string>

namespace {

class PadMerge : public PadTest {
protected:
    void TearDown() override {
        portNetSetMatchActive(0);
        unsetenv("QV_DRIVE");
        unsetenv("QV_DRIVEBACK");
        unsetenv("QV_MPDRIVE");
        joyTestReset();
        PadTest::TearDown();
    }
    int startWith(const VirtualPadDesc &d) {
        int i = attach(d);
        testing::internal::CaptureStderr();
        portInputInit();
        log_ = testing::internal::GetCapturedStderr();
        return i;
    }
    int rawButton(SDL_GameControllerButton b) { return SDL_GameControllerGetBindForButton(s_Pads[0], b).value.button; }
    Uint32 &ticks = fakeSdl().ticks;
    std::string log_;
};

TEST_F(PadMerge, BlankHoldsUntilReleaseOrFiveSeconds) {
    int i = startWith(kPsPad);
    int start = rawButton(SDL_CONTROLLER_BUTTON_START);
    setButton(i, start, true);
    EXPECT_EQ(merge(0).button, START_BUTTON);
    portInputPadNeutral(0);
    ticks += 1000;
    EXPECT_EQ(merge(0).button, 0);
    setButton(i, start, false);
    EXPECT_EQ(merge(0).button, 0);
    EXPECT_EQ(portInputTestBlankHeld(0), 0);
    setButton(i, start, true);
    EXPECT_EQ(merge(0).button, START_BUTTON);

    portInputPadNeutral(0);
    ticks += 4999;
    EXPECT_EQ(merge(0).button, 0);
    ticks += 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(merge(0).button, START_BUTTON);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "qv: input: player 1 still reads a button down 5 s after an input blank - letting the pad through"),
              std::string::npos);
}

TEST_F(PadMerge, NetMatchPassesOnlyZStartAndR) {
    int i = startWith(kPsPad);
    portInputSetOption("pad1_a", "b0");
    portInputSetOption("pad1_start", "b6");
    portInputSetOption("pad1_inputmode", "p64");
    ASSERT_EQ(s_PadMapCustom[0], 1);
    setButton(i, 0, true);
    setButton(i, 6, true);
    EXPECT_EQ(merge(0).button, A_BUTTON | START_BUTTON);
    portNetSetMatchActive(1);
    EXPECT_EQ(merge(0).button, START_BUTTON);
    portNetSetMatchActive(0);
    portInputSetOption("pad1_inputmode", "port");
    EXPECT_EQ(merge(0).button, START_BUTTON);
}

TEST_F(PadMerge, RawAndCalibratedSkipOctagonAndGate) {
    int i = startWith(kAdapterPad);  // no adapter answers: its SDL face plays raw 1:1
    ASSERT_EQ(s_PadStickMode[0], PAD_STICK_RAW);
    setAxis(i, 0, 32767);
    setAxis(i, 1, -32768);
    OSContPad p = merge(0);
    EXPECT_EQ(p.stick_x, 127);
    EXPECT_EQ(p.stick_y, 127);
    portInputStickGate(&p, 0);
    EXPECT_EQ(p.stick_x, 127);
    EXPECT_EQ(p.stick_y, 127);

    // Scaled: the same deflection meets the octagon, and the gate clamps what a driver writes.
    OSContPad g = {0, 100, 100, 0};
    portInputStickGate(&g, 2);
    EXPECT_EQ(g.stick_x, 65);
    EXPECT_EQ(g.stick_y, 65);
    g = {0, -85, 20, 0};
    portInputStickGate(&g, 2);
    EXPECT_EQ(g.stick_x, -85);
    EXPECT_EQ(g.stick_y, 20);
}

TEST_F(PadMerge, ScaledStickLandsOnTheOctagon) {
    int i = startWith(kPsPad);
    setAxis(i, 0, 23170);
    setAxis(i, 1, -23170);
    OSContPad p = merge(0);
    EXPECT_EQ(p.stick_x, 62);
    EXPECT_EQ(p.stick_y, 62);
}

TEST_F(PadMerge, CalibratedSlotGoesThroughTheFan) {
    portInputSetOption("pad1_calib", "30000,0,20000,-20000,0,-30000,-20000,-20000,-30000,0,-20000,20000,0,30000,"
                                     "20000,20000,7");
    ASSERT_EQ(g_PadOpt.calibSet[0], 1);
    int i = startWith(kPsPad);
    EXPECT_NE(log_.find("qv: input: player 1 stick mode = calibrated (pad1_calib present)"), std::string::npos);
    setAxis(i, 0, 30000);
    setAxis(i, 1, 0);
    OSContPad p = merge(0);
    EXPECT_EQ(p.stick_x, 85);
    EXPECT_EQ(p.stick_y, 0);
    portInputSetOption("pad2_calib", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15");
    EXPECT_EQ(g_PadOpt.calibSet[1], 0);
}

// A latch with 150 ms left, then a 1 s stall of the polling: 100 ms remain.
TEST_F(PadMerge, LatchesOutliveAStallOfThePolling) {
    startWith(kPsPad);
    merge(0);
    u32 t0 = ticks;
    portInputTestArmLatches(0, t0 + 150, t0 + 10);
    ticks += 1000;
    merge(0);
    u32 cMute, swap;
    portInputTestLatches(0, &cMute, &swap);
    EXPECT_EQ(cMute, ticks + 100);
    EXPECT_EQ(swap, t0 + 10 + 950);  // pushed back by the lag too, though long run out
}

// A merged sample against the one expected; false (and a failure) when they differ.
bool sampleIs(const OSContPad &got, const OSContPad &want, const std::string &where) {
    if (got.button == want.button && got.stick_x == want.stick_x && got.stick_y == want.stick_y) return true;
    ADD_FAILURE() << where << ": button 0x" << std::hex << got.button << " want 0x" << want.button << std::dec
                  << ", stick " << (int)got.stick_x << "," << (int)got.stick_y << " want " << (int)want.stick_x
                  << "," << (int)want.stick_y;
    return false;
}

// The drive modes count game ticks: every merge of a tick gives player 1 the
// same sample, however many merges the tick takes (one to three here).
TEST_F(PadMerge, DriveModesFollowTicksHoweverManyMergesATickTakes) {
    struct {
        const char *mode;
        OSContPad (*want)(u32 k);
    } cases[] = {
        {"3", [](u32 k) { return OSContPad{(k % 300) % 180 < 120 ? (u16)Z_TRIG : (u16)0, 0, 0, 0}; }},
        {"2", [](u32) { return OSContPad{0, 55, 0, 0}; }},
        // QV_DRIVEBACK=10,5: back on ticks 10-14.
        {"4", [](u32 k) { return OSContPad{0, 0, (s8)(k >= 10 && k <= 14 ? -70 : 0), 0}; }},
        {"1", [](u32 k) { return OSContPad{0, (s8)(k % 300 < 40 ? 35 : 0), 70, 0}; }},
    };
    setenv("QV_DRIVEBACK", "10,5", 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("QV_DRIVE=") + c.mode);
        setenv("QV_DRIVE", c.mode, 1);
        portInputPadMergeTestReset();
        joyTestReset();
        int zTicks = 0, fails = 0;
        for (u32 k = 0; k < 600 && fails < 5; k++) {
            const OSContPad want = c.want(k);
            zTicks += (want.button & Z_TRIG) != 0;
            for (u32 m = 0; m <= k % 3; m++) {
                fails += !sampleIs(merge(0), want, "tick " + std::to_string(k) + " merge " + std::to_string(m));
                EXPECT_EQ(merge(1).button, 0);
            }
            joyConsumeSamplesWrapper();
        }
        if (c.mode[0] == '3') EXPECT_EQ(zTicks, 480);  // (k mod 300) mod 180 < 120
    }
}

// QV_MPDRIVE drives every slot on the tick count, each slot's timeline offset
// by 137 ticks. A slot draws its turn from the shared generator once, on the
// tick that starts its 300-tick period, however many merges that tick takes,
// or on the first merged tick after it when that tick goes unmerged (ticks
// 900 and 901 here, where slot 0's period starts), so the draws keep their
// order.
TEST_F(PadMerge, MultiDriveFollowsTicksAndDrawsEachTurnOnce) {
    setenv("QV_MPDRIVE", "1", 1);
    portInputPadMergeTestReset();
    joyTestReset();
    u32 rand = 0x12345678;
    int turn[4] = {};
    bool drawDue[4] = {};
    int fails = 0, draws = 0;
    for (u32 tick = 0; tick < 1200 && fails < 5; tick++) {
        const bool merged = tick != 900 && tick != 901;
        for (int s = 0; s < 4; s++) {
            const u32 t = tick + 137u * (u32)s;
            if (t % 300 == 0) drawDue[s] = true;
            if (merged && drawDue[s]) {
                drawDue[s] = false;
                draws++;
                rand = rand * 1664525u + 1013904223u;
                turn[s] = (rand >> 16 & 1) ? 45 : -45;
            }
        }
        for (u32 m = 0; merged && m <= tick % 3; m++) {
            for (int s = 0; s < 4; s++) {
                const u32 t = tick + 137u * (u32)s;
                u16 button = (t % 300 <= 179 ? Z_TRIG : 0) | (t % 600 <= 2 ? A_BUTTON : 0) |
                             (t % 600 >= 300 && t % 600 <= 302 ? B_BUTTON : 0);
                const OSContPad want = {button, (s8)(t % 300 <= 69 ? turn[s] : 0), 70, 0};
                fails += !sampleIs(merge(s), want,
                                   "tick " + std::to_string(tick) + " merge " + std::to_string(m) + " slot " +
                                       std::to_string(s));
            }
        }
        joyConsumeSamplesWrapper();
    }
    EXPECT_EQ(draws, 16);  // four periods a slot: slot 0 from tick 0, the others from their first
}

TEST_F(PadMerge, AdapterRecheckGivesUpAfterFiveLooks) {
    startWith(kAdapterPad);
    std::string log;
    for (int n = 0; n < 7; n++) {
        testing::internal::CaptureStderr();
        portInputPollTick();
        portInputPollTick();  // within 1.1 s: no second look
        log += testing::internal::GetCapturedStderr();
        ticks += 1100;
    }
    size_t at = log.find("qv: input: raphnet still not answering - next look on the next hotplug or press-to-assign");
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(log.find("still not answering", at + 60), std::string::npos);
    EXPECT_EQ(s_RaphnetOpenTries, 0);
}

// QV_PADBIND binds one more control on player 1 after 30 merges; the
// built-in map is written out first so the rest stays bound.
TEST_F(PadMerge, PadBindHarnessSeedsThenBinds) {
    setenv("QV_PADBIND", "z=b3", 1);
    startWith(kPsPad);
    std::string before = s_PadMap[0][2].kind ? "bound" : "-";
    testing::internal::CaptureStderr();
    for (int n = 0; n < 30; n++) merge(0);
    std::string log = testing::internal::GetCapturedStderr();
    unsetenv("QV_PADBIND");
    EXPECT_NE(log.find("qv: input: QV_PADBIND z = b3 on player 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("qv: input: player 1 had the built-in layout; wrote it out as 49 keys"), std::string::npos);
    EXPECT_NE(log.find("qv: input: z now reads '"), std::string::npos) << log;
    EXPECT_EQ(s_PadMapCustom[0], 1);
    EXPECT_EQ(before, "bound");
    EXPECT_EQ(s_PadMap[0][2].kind, 'a');  // the right trigger stays, b3 joins it
    EXPECT_EQ(s_PadMapAlt[0][2][0].kind, 'b');
    EXPECT_EQ(s_PadMapAlt[0][2][0].idx, 3);
}

TEST_F(PadMerge, ActionLevelOfATriggerBinding) {
    int i = startWith(kPsPad);
    portInputSetOption("pad1_zoom_in", "a5+");
    setAxis(i, 5, -32768);
    EXPECT_FLOAT_EQ(portInputPadActionLevel(0, PORTACT_ZOOM_IN), 0.0f);
    setAxis(i, 5, 32767);
    EXPECT_FLOAT_EQ(portInputPadActionLevel(0, PORTACT_ZOOM_IN), 1.0f);
    EXPECT_FLOAT_EQ(portInputPadActionLevel(4, PORTACT_ZOOM_IN), 0.0f);
    EXPECT_FLOAT_EQ(portInputPadActionLevel(1, PORTACT_ZOOM_IN), 0.0f);
}

}  // namespace

namespace {

// The level's walk-to-point harness writes player 1's stick while it steers.
TEST_F(PadMerge, GotoHarnessSteersPlayerOne) {
    g_PortGotoActive = 1;
    g_PortGotoStickX = -60;
    g_PortGotoStickY = 70;
    OSContPad p1 = merge(0), p2 = merge(1);
    g_PortGotoActive = 0;
    OSContPad after = merge(0);
    g_PortGotoStickX = g_PortGotoStickY = 0;
    EXPECT_EQ(p1.stick_x, -60);
    EXPECT_EQ(p1.stick_y, 70);
    EXPECT_EQ(p2.stick_x, 0);
    EXPECT_EQ(after.stick_x, 0);
    EXPECT_EQ(after.stick_y, 0);
}

}  // namespace
