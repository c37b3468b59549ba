// Slot queries around the merge: console-mode chords on a fake clock, the
// twin-stick latches, digital move, the presence mask and rumble.
#include "pad_fixture.h"

#include "port_input.h"
#include "port_input_settings.h"
#include "port_net.h"

#include <string>

namespace {

class PadSlot : public PadTest {
protected:
    void SetUp() override {
        PadTest::SetUp();
        portJoyPortTestReset();
        portInputTestSetP64(0xF);
    }
    void TearDown() override {
        portInputTestSetP64(0);
        portNetSetMatchActive(0);
        portJoyPortTestReset();
        PadTest::TearDown();
    }
    // One chord call at time t; whether the action was raised by it.
    bool chord(int slot, u16 buttons, Uint32 t, int act, u16 *out = nullptr) {
        fakeSdl().ticks = t;
        OSContPad pad = {};
        pad.button = buttons;
        portInputPadGadgetChord(slot, &pad);
        if (out) *out = pad.button;
        portJoyPortPollCommit();
        return portJoyPortTakeLocal(slot, act) != 0;
    }
};

TEST_F(PadSlot, ClassicToggleFiresOnce500MsIntoTheHold) {
    portInputSetOption("pad2_lr_classic", "1");
    const u16 lr = L_TRIG | R_TRIG;
    // Released at 499 ms: nothing.
    EXPECT_FALSE(chord(1, lr, 1001, PORTACT_CLASSIC_TOGGLE));
    EXPECT_FALSE(chord(1, lr, 1500, PORTACT_CLASSIC_TOGGLE));
    EXPECT_FALSE(chord(1, L_TRIG, 1600, PORTACT_CLASSIC_TOGGLE));
    // Held on: once at 500 ms, never again during the hold.
    EXPECT_FALSE(chord(1, lr, 2001, PORTACT_CLASSIC_TOGGLE));
    EXPECT_TRUE(chord(1, lr, 2501, PORTACT_CLASSIC_TOGGLE));
    EXPECT_FALSE(chord(1, lr, 4000, PORTACT_CLASSIC_TOGGLE));
    // Outside the console styles or in a net match it does nothing.
    portInputTestSetP64(0);
    EXPECT_FALSE(chord(1, lr, 5000, PORTACT_CLASSIC_TOGGLE));
    EXPECT_FALSE(chord(1, lr, 6000, PORTACT_CLASSIC_TOGGLE));
    portInputTestSetP64(0xF);
    portNetSetMatchActive(1);
    EXPECT_FALSE(chord(1, 0, 7000, PORTACT_CLASSIC_TOGGLE));
    EXPECT_FALSE(chord(1, lr, 7100, PORTACT_CLASSIC_TOGGLE));
    EXPECT_FALSE(chord(1, lr, 8000, PORTACT_CLASSIC_TOGGLE));
}

TEST_F(PadSlot, BThenZSelectsTheNextGadgetAndHoldsZBack) {
    portInputSetOption("pad1_gadget_switch", "1");
    u16 out;
    EXPECT_FALSE(chord(0, B_BUTTON, 1000, PORTACT_NEXT_INVENTORY, &out));
    EXPECT_TRUE(chord(0, B_BUTTON | Z_TRIG, 1016, PORTACT_NEXT_INVENTORY, &out));
    EXPECT_EQ(out, B_BUTTON);
    EXPECT_FALSE(chord(0, Z_TRIG, 1032, PORTACT_NEXT_INVENTORY, &out));
    EXPECT_EQ(out, 0);  // Z stays held back until released
    EXPECT_FALSE(chord(0, 0, 1048, PORTACT_NEXT_INVENTORY, &out));
    // Z first, then B: Z fires as usual.
    EXPECT_FALSE(chord(0, Z_TRIG, 1064, PORTACT_NEXT_INVENTORY, &out));
    EXPECT_FALSE(chord(0, Z_TRIG | B_BUTTON, 1080, PORTACT_NEXT_INVENTORY, &out));
    EXPECT_EQ(out, Z_TRIG | B_BUTTON);
    // Option off: nothing is held back.
    portInputSetOption("pad1_gadget_switch", "0");
    chord(0, 0, 1100, PORTACT_NEXT_INVENTORY);
    EXPECT_FALSE(chord(0, B_BUTTON | Z_TRIG, 1116, PORTACT_NEXT_INVENTORY, &out));
    EXPECT_EQ(out, B_BUTTON | Z_TRIG);
}

TEST_F(PadSlot, TwinStickReadArmsItsLatchesOnlyWithMuteC) {
    s8 x = 7, y = 7;
    EXPECT_EQ(portInputPadTwinStick(0, &x, &y, 1, 1), 0);
    EXPECT_EQ(x, 7);
    inputTwinCommit(0, nullptr, 0, 0, 20, -30, 1);
    fakeSdl().ticks = 5000;
    u32 cmute, swap;
    EXPECT_EQ(portInputPadTwinStick(0, &x, &y, 0, 1), 1);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, -30);
    portInputTestLatches(0, &cmute, &swap);
    EXPECT_EQ(cmute, 0u);
    EXPECT_EQ(swap, 0u);
    EXPECT_EQ(portInputPadTwinStick(0, &x, &y, 1, 0), 1);
    portInputTestLatches(0, &cmute, &swap);
    EXPECT_EQ(cmute, 5150u);
    EXPECT_EQ(swap, 0u);
    EXPECT_EQ(portInputPadTwinStick(0, &x, &y, 1, 1), 1);
    portInputTestLatches(0, &cmute, &swap);
    EXPECT_EQ(swap, 5150u);
    EXPECT_EQ(portInputPadTwinStick(4, &x, &y, 1, 1), 0);
    EXPECT_EQ(portInputPadLookYP1(), -30);
}

TEST_F(PadSlot, DigitalMoveNetFrameFirstThenTheSlotsPad) {
    s_PadDigMove[0][0] = 1;
    s_PadDigMove[2][1] = -1;
    int dx, dy;
    EXPECT_EQ(portInputDigitalMove(0, &dx, &dy), 1);
    EXPECT_EQ(dx, 1);
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(portInputDigitalMove(2, &dx, &dy), 1);
    EXPECT_EQ(dy, -1);
    EXPECT_EQ(portInputDigitalMove(5, &dx, &dy), 0);
    portNetSetMatchActive(1);
    EXPECT_EQ(portInputDigitalMove(0, &dx, &dy), 0);  // no synced frame
    EXPECT_EQ(dx, 0);
}

TEST_F(PadSlot, PresenceMaskCountsPadsAndDevices) {
    struct {
        const char *pads;
        u32 mask;
    } rows[] = {{"4", 0xF}, {"1", 0x1}, {"0", 0x1}, {"-3", 0x1}, {"9", 0xF}, {"2", 0x3}};
    for (const auto &r : rows) {
        portInputSetOption("pads", r.pads);
        EXPECT_EQ(portInputPadMask(), r.mask) << r.pads;
    }
    // pads 2 with a controller in slot 3 only.
    for (const char *k : {"pad1", "pad2", "pad3"}) portInputSetOption(k, "none");
    attach(kXboxPad);
    portInputInit();
    ASSERT_NE(inputSlotJoystick(3), nullptr);
    EXPECT_EQ(portInputPadMask(), 0x0Bu);
}

struct RumbleLog {
    int calls;
    Uint16 low, high;
};
RumbleLog gRumble;

int fakeRumble(void *, Uint16 low, Uint16 high) {
    gRumble.calls++;
    gRumble.low = low;
    gRumble.high = high;
    return 0;
}

TEST_F(PadSlot, RumbleReachesTheDeviceAndFollowsTheViewRule) {
    // Ids of its own: SDL keeps a controller's name by its ids for the rest
    // of the process, and other suites name pads with the common ones.
    const VirtualPadDesc rumblePad = {"Rumble Pad", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x1234, 0x0079, 6, 15, 0};
    ASSERT_GE(virtualPadAttach(rumblePad, fakeRumble), 0) << SDL_GetError();
    portInputInit();
    ASSERT_NE(s_Pads[0], nullptr);
    ASSERT_TRUE(s_PadHasRumble[0]);
    gRumble = {};
    portInputRumble(0, 1);
    EXPECT_EQ(gRumble.calls, 1);
    EXPECT_EQ(gRumble.low, 0xC000);
    EXPECT_EQ(gRumble.high, 0xC000);
    portInputRumble(0, 0);
    EXPECT_EQ(gRumble.calls, 2);
    EXPECT_EQ(gRumble.low, 0);
    // Player 1 looking with the mouse: on is refused for slot 0, off passes.
    portInputSetOption("p1_view", "kbm");
    portInputRumble(0, 1);
    EXPECT_EQ(gRumble.calls, 2);
    portInputSetOption("p1_view", "");
    portInputRumble(0, 1);
    EXPECT_EQ(gRumble.calls, 3);
    portInputSetOption("p1_view", "KBM");
    portInputRumble(0, 0);
    EXPECT_EQ(gRumble.calls, 4);
    EXPECT_EQ(gRumble.low, 0);
    // The slot's or the global option off: nothing, and no accessory.
    portInputSetOption("p1_view", "");
    portInputSetOption("pad1_rumble", "0");
    portInputRumble(0, 1);
    EXPECT_EQ(portInputVekPresent(0), 0);
    portInputSetOption("pad1_rumble", "1");
    portInputSetOption("rumble", "0");
    portInputRumble(0, 1);
    EXPECT_EQ(gRumble.calls, 4);
    EXPECT_EQ(portInputVekPresent(1), 0);
}

}  // namespace
