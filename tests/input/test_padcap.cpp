// Pad capture on virtual pads with the fake clock: what becomes a token,
// what is ignored, the hold gesture and the held-back control.
#include "pad_fixture.h"

#include "port_input.h"
#include "port_input_settings.h"

#include <string>
#include <vector>

namespace {

constexpr int kStart = 7;  // Start on the test Xbox pad: every input mode passes it

// One change of the pad at a time after the capture began ('b' button,
// 'a' axis, 'h' hat; 0 only lets the clock run), then a tick.
struct CapStep {
    Uint32 at;
    char kind;
    int idx = 0, value = 0;
};

struct CapCase {
    const char *name;
    const VirtualPadDesc *pad;
    std::vector<CapStep> before;  // the pad's state when the capture begins
    std::vector<CapStep> steps;
    const char *token;  // "" for none
};

class PadCapture : public PadTest {
protected:
    void startOn(const VirtualPadDesc &d) {
        int index = attach(d);
        if (d.type != SDL_JOYSTICK_TYPE_GAMECONTROLLER) portInputSetOption("pad1", guid(index).c_str());
        testing::internal::CaptureStderr();
        portInputInit();
        testing::internal::GetCapturedStderr();
        ASSERT_NE(inputSlotJoystick(0), nullptr);
    }
    // Virtual triggers start at 0, half pulled: put them at rest.
    void restTriggers(int index) {
        setAxis(index, 2, -32768);
        setAxis(index, 5, -32768);
    }
    void apply(const CapStep &s) {
        if (s.kind == 'b') setButton(0, s.idx, s.value != 0);
        if (s.kind == 'a') setAxis(0, s.idx, (Sint16)s.value);
        if (s.kind == 'h') setHat(0, s.idx, (Uint8)s.value);
    }
    int tickAt(Uint32 at) {
        fakeSdl().ticks = 1000 + at;
        SDL_JoystickUpdate();
        return portInputPadCaptureTick();
    }
};

TEST_F(PadCapture, TokensFromTheNextControl) {
    const CapCase cases[] = {
        {"a button is taken on its release", &kXboxPad, {}, {{150, 0}, {200, 'b', 3, 1}, {300, 'b', 3, 0}}, "b3"},
        {"a button held at the start counts only when pressed again",
         &kXboxPad,
         {{0, 'b', 0, 1}},
         {{150, 0}, {300, 0}, {400, 'b', 0, 0}, {500, 'b', 0, 1}, {600, 'b', 0, 0}},
         "b0"},
        {"a trigger's first jump to its rest is not a pull",
         &kXboxPad,
         {},
         {{150, 0}, {200, 'a', 2, -32768}, {300, 'a', 2, 32767}},
         "a2+"},
        {"a raw axis jumping from 0 to its end is re-baselined, then a hat counts",
         &kFlightStick,
         {},
         {{150, 0}, {200, 'a', 2, -32768}, {300, 'h', 0, SDL_HAT_UP}},
         "h0u"},
        {"a raw axis moved far", &kFlightStick, {}, {{150, 0}, {200, 'a', 1, -20000}}, "a1-"},
        {"nothing within 10 s gives no token", &kXboxPad, {}, {{150, 0}, {5000, 0}, {10101, 0}}, ""},
    };
    for (const CapCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        startOn(*c.pad);
        for (const CapStep &s : c.before) apply(s);
        fakeSdl().ticks = 1000;
        ASSERT_EQ(portInputPadCaptureBegin(1), 1);
        EXPECT_EQ(portInputPadCaptureTick(), 0);
        int finished = 0;
        for (const CapStep &s : c.steps) {
            ASSERT_EQ(finished, 0) << "finished before step at " << s.at;
            apply(s);
            testing::internal::CaptureStderr();
            finished = tickAt(s.at);
            testing::internal::GetCapturedStderr();
        }
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(portInputPadCaptureActive(), 0);
        char buf[16] = "x";
        EXPECT_EQ(portInputPadCaptureTake(buf, sizeof buf), c.token[0] ? 1 : 0);
        EXPECT_STREQ(buf, c.token);
    }
}

TEST_F(PadCapture, KeyboardAdapterlessAndEmptyDevicesRefuse) {
    EXPECT_EQ(portInputPadCaptureBegin(0), 0);
    EXPECT_EQ(portInputPadCaptureBegin(1), 0);
    EXPECT_EQ(portInputPadCaptureTick(), 0);
}

TEST_F(PadCapture, HoldingTwoSecondsIsTheClearGestureAndTheButtonIsHeldBack) {
    startOn(kXboxPad);
    restTriggers(0);
    setButton(0, kStart, true);  // Start, already down when the capture begins
    fakeSdl().ticks = 1000;
    ASSERT_EQ(portInputPadCaptureBegin(1), 1);
    EXPECT_EQ(tickAt(150), 0);
    EXPECT_EQ(tickAt(1000), 0);
    EXPECT_EQ(portInputPadCaptureHoldLong(), 0);
    EXPECT_EQ(merge(0).button, 0);  // the capturing slot is silent
    EXPECT_EQ(tickAt(3001), 0);
    EXPECT_EQ(portInputPadCaptureHoldLong(), 1);
    portInputPadCaptureCancel();
    // The gesture's button stays out of the game until released.
    for (int i = 0; i < 3; i++) EXPECT_EQ(merge(0).button, 0);
    setButton(0, kStart, false);
    EXPECT_EQ(merge(0).button, 0);
    setButton(0, kStart, true);
    u16 seen = 0;
    for (int i = 0; i < 3; i++) seen |= merge(0).button;  // Start waits a poll to rule out the overlay chord
    EXPECT_NE(seen, 0);
}

TEST_F(PadCapture, ACapturedButtonIsHeldBackUntilReleasedAndAVanishedPadEndsIt) {
    startOn(kXboxPad);
    fakeSdl().ticks = 1000;
    ASSERT_EQ(portInputPadCaptureBegin(1), 1);
    tickAt(150);
    setButton(0, 1, true);
    EXPECT_EQ(tickAt(200), 0);
    setButton(0, 1, false);
    testing::internal::CaptureStderr();
    EXPECT_EQ(tickAt(250), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("qv: input: captured b1 on player 1\n"), std::string::npos);
    char buf[16];
    ASSERT_EQ(portInputPadCaptureTake(buf, sizeof buf), 1);
    EXPECT_EQ(s_PadCapHold.slot, 0);
    setButton(0, 1, true);  // pressed again before the hold was seen released
    EXPECT_EQ(merge(0).button, 0);
    setButton(0, 1, false);
    merge(0);
    EXPECT_EQ(s_PadCapHold.slot, -1);

    ASSERT_EQ(portInputPadCaptureBegin(1), 1);
    testing::internal::CaptureStderr();
    detach(0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(tickAt(400), 1);
    EXPECT_EQ(portInputPadCaptureTake(buf, sizeof buf), 0);
}

}  // namespace
