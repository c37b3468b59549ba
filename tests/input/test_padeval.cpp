// Binding evaluation and the axis arithmetic of the pads.
#include "pad_fixture.h"

#include "port_input.h"

#include <string>

namespace {

class PadEval : public PadTest {};

TEST_F(PadEval, ScaledUnitsDeadZoneAndOctagon) {
    struct {
        s32 raw, units;
    } axes[] = {{3276, 0}, {3277, 0}, {32767, 84}, {-32768, -85}, {16384, 37}, {-3000, 0}};
    for (const auto &c : axes) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(inputConsoleUnits(inputAxisScale(c.raw)), c.units);
    }
    // The dead zone is taken per axis: a full diagonal reads short of the octagon until the step.
    s32 x = inputConsoleUnits(inputAxisScale(23170)), y = inputConsoleUnits(inputAxisScale(23170));
    EXPECT_EQ(x, 57);
    EXPECT_EQ(y, 57);
    inputCircleToOctagon(&x, &y);
    EXPECT_EQ(x, 62);
    EXPECT_EQ(y, 62);
    struct {
        s32 x, y, ox, oy;
    } oct[] = {{60, 60, 65, 65}, {85, 0, 85, 0}, {0, -85, 0, -85}, {0, 0, 0, 0}, {-60, 60, -65, 65}};
    for (const auto &c : oct) {
        s32 ox = c.x, oy = c.y;
        inputCircleToOctagon(&ox, &oy);
        EXPECT_EQ(ox, c.ox) << c.x << "," << c.y;
        EXPECT_EQ(oy, c.oy) << c.x << "," << c.y;
    }
    g_PadOpt.stickScale = 2.0f;
    EXPECT_EQ(inputAxisScale(32767), 32767);
    EXPECT_EQ(inputAxisScale(-32768), -32768);
    EXPECT_EQ(inputRawUnits(-32768), -127);
    EXPECT_EQ(inputRawUnits(32768), 127);
    EXPECT_EQ(inputRawUnits(-300), -1);
}

TEST_F(PadEval, CalibrationFanMapsMeasuredPointsOntoTheConsoleOnes) {
    const s16 measured[8][2] = {{30000, 0},  {20000, 20000},  {0, 28000},  {-20000, 20000},
                                {-31000, 0}, {-20000, -20000}, {0, -29000}, {20000, -20000}};
    memcpy(g_PadOpt.calib[1], measured, sizeof measured);
    g_PadOpt.calibSet[1] = 1;
    OSContPad pad = {};
    inputCalibApply(1, 30000.0f, 0.0f, &pad);
    EXPECT_EQ(pad.stick_x, 85);
    EXPECT_EQ(pad.stick_y, 0);
    inputCalibApply(1, 10000.0f, 10000.0f, &pad);
    EXPECT_EQ(pad.stick_x, 32);
    EXPECT_EQ(pad.stick_y, 32);
    pad.stick_x = pad.stick_y = 9;
    inputCalibApply(1, 1000.0f, 1000.0f, &pad);  // inside the dead zone: untouched
    EXPECT_EQ(pad.stick_x, 9);
}

// A trigger resting at -32768 is held only past trigger_threshold of its
// pull, and its rest is reported once with the percentage.
TEST_F(PadEval, TriggerRestLearntOnceAndGatedAtTheThreshold) {
    const VirtualPadDesc stick = {"Trigger Stick", SDL_JOYSTICK_TYPE_UNKNOWN, 0x1234, 0x0003, 4, 4, 0};
    int i = attach(stick);
    SDL_Joystick *j = joy(i);
    setAxis(i, 2, -32768);
    PadMapEntry trig = {'a', 2, 1};
    testing::internal::CaptureStderr();
    EXPECT_EQ(inputEntryDown(j, 0, &trig), 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: input: player 1 axis 2 rests at -32768 - trigger, gates at trigger_threshold 3276 (10% "
                       "of the pull)"),
              std::string::npos)
        << log;
    struct {
        Sint16 v;
        int held;
    } pulls[] = {{-26214, 0}, {-26213, 1}, {0, 1}};
    for (const auto &p : pulls) {
        setAxis(i, 2, p.v);
        EXPECT_EQ(inputEntryDown(j, 0, &trig), p.held) << p.v;
    }
    setAxis(i, 2, 32767);
    EXPECT_FLOAT_EQ(inputEntryLevel(j, 0, &trig), 1.0f);
    setAxis(i, 2, -32768);
    EXPECT_FLOAT_EQ(inputEntryLevel(j, 0, &trig), 0.0f);
    // A stick axis resting at 0 uses the half-deflection test.
    PadMapEntry left = {'a', 0, -1};
    setAxis(i, 0, -16385);
    EXPECT_EQ(inputEntryDown(j, 0, &left), 1);
    setAxis(i, 0, -16384);
    EXPECT_EQ(inputEntryDown(j, 0, &left), 0);
}

TEST_F(PadEval, StickSwapExchangesOnlyWhenAllFourAreAxes) {
    inputSetMapList(2, 14, "a0+", 1);
    inputSetMapList(2, 15, "a1-", 1);
    inputSetMapList(2, 16, "a3+", 1);
    inputSetMapList(2, 17, "a4-", 1);
    g_PadOpt.swapSticks[2] = 1;
    EXPECT_EQ(inputMapAxis(2, 0), 3);
    EXPECT_EQ(inputMapAxis(2, 3), 0);
    EXPECT_EQ(inputMapAxis(2, 1), 4);
    EXPECT_EQ(inputMapAxis(2, 5), 5);
    inputSetMapList(2, 17, "b2", 1);
    EXPECT_EQ(inputMapAxis(2, 0), 0);
}

// With overlay_pad 0 a tap of BACK arrives as an 80 ms press after its
// release, a hold from 120 ms on, and BACK + START never.
TEST_F(PadEval, OverlayChordFilter) {
    int i = attach(kPsPad);  // back: b4, start: b6
    s_Pads[0] = SDL_GameControllerOpen(i);
    SDL_Joystick *j = SDL_GameControllerGetJoystick(s_Pads[0]);
    SDL_AtomicSet(&g_PadOpt.overlayPad, 0);
    PadMapEntry back = {'b', 4, 0}, start = {'b', 6, 0}, a = {'b', 0, 0};
    Uint32 &t = fakeSdl().ticks;
    setButton(i, 4, true);
    EXPECT_EQ(inputEntryDown(j, 0, &back), 0);
    t += 100;
    EXPECT_EQ(inputEntryDown(j, 0, &back), 0);
    setButton(i, 4, false);
    EXPECT_EQ(inputEntryDown(j, 0, &back), 1);  // the tap, after release
    t += 79;
    EXPECT_EQ(inputEntryDown(j, 0, &back), 1);
    t += 1;
    EXPECT_EQ(inputEntryDown(j, 0, &back), 0);
    setButton(i, 4, true);
    EXPECT_EQ(inputEntryDown(j, 0, &back), 0);
    t += 120;
    EXPECT_EQ(inputEntryDown(j, 0, &back), 1);  // a hold passes
    setButton(i, 6, true);
    EXPECT_EQ(inputEntryDown(j, 0, &back), 0);
    EXPECT_EQ(inputEntryDown(j, 0, &start), 0);
    setButton(i, 4, false);
    t += 500;
    EXPECT_EQ(inputEntryDown(j, 0, &start), 0);  // still the chord until both are up
    setButton(i, 6, false);
    EXPECT_EQ(inputEntryDown(j, 0, &start), 0);
    setButton(i, 0, true);
    EXPECT_EQ(inputEntryDown(j, 0, &a), 1);  // other buttons are never filtered
    SDL_GameControllerClose(s_Pads[0]);
    s_Pads[0] = nullptr;
}

}  // namespace
