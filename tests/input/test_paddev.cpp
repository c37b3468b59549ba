// Pads in player slots: pins, previous positions, free devices, hot-plug.
#include "pad_fixture.h"

#include "port_input.h"
#include "port_input_settings.h"

#include <stdlib.h>

#include <string>

namespace {

// Most tests attach virtual pads, set pins, run the start-up and compare the whole slot order as
// one string. Slots count from 0 in the code, while options and log lines count players from 1.
class PadSlots : public PadTest {
protected:
    void TearDown() override {
        // The environment belongs to the whole process, so a value left set would reach later
        // tests.
        unsetenv("QV_ALLOWANYPAD");
        PadTest::TearDown();
    }
    // Joins the pad names in slot order with "|" and writes "-" for an empty slot, so a pad in the
    // wrong place shows up as well as a missing one.
    static std::string slots() {
        std::string s;
        for (int i = 0; i < PAD_SLOTS; i++) {
            SDL_Joystick *j = inputSlotJoystick(i);
            const char *name = j ? SDL_JoystickName(j) : "-";
            s += std::string(i ? "|" : "") + name;
        }
        return s;
    }
    // Turns the slot into the option's number: pin(1, "none") sets pad2.
    static void pin(int slot, const std::string &value) {
        std::string key = "pad" + std::to_string(slot + 1);
        portInputSetOption(key.c_str(), value.c_str());
    }
    // Start-up with the devices attached so far, log captured.
    std::string start() {
        testing::internal::CaptureStderr();
        portInputInit();
        return testing::internal::GetCapturedStderr();
    }
};

// Attached twice, this gives two devices with equal GUIDs, which only their rank or instance ID
// can tell apart.
const VirtualPadDesc kTwin = {"Twin Pad", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x1234, 0x0077, 6, 15, 0};

TEST_F(PadSlots, PinnedEmptySlotIsSkippedAndUnplugEmptiesOnlyItsSlot) {
    pin(1, "none");
    attach(kXboxPad);
    attach(kPsPad);
    attach(kP64Pad);
    std::string log = start();
    // The pads fill the slots in the order they were attached, passing over slot 1, so the second
    // pad becomes player 3.
    EXPECT_EQ(slots(), "Test Xbox Pad|-|Test PS Pad|P64");
    EXPECT_NE(log.find("qv: input: controller 'Test Xbox Pad' -> player 1 (rumble 0)"), std::string::npos) << log;
    EXPECT_NE(log.find("qv: input: player 3 stick mode = scaled (generic controller)"), std::string::npos);

    testing::internal::CaptureStderr();
    detach(0);
    log = testing::internal::GetCapturedStderr();
    // The remaining pads do not move up into the freed slot; players 3 and 4 keep theirs.
    EXPECT_EQ(slots(), "-|-|Test PS Pad|P64");
    EXPECT_NE(log.find("qv: input: hotplug REMOVED instance"), std::string::npos) << log;
    EXPECT_NE(log.find("qv: input: slots after REMOVED (2 SDL devices): p0=- p1=- p2='Test PS Pad' p3='P64' | pins "
                       "pad1=auto pad2=none pad3=auto pad4=auto\n"),
              std::string::npos)
        << log;
    testing::internal::CaptureStderr();
    attach(kXboxPad);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(slots(), "Test Xbox Pad|-|Test PS Pad|P64");
    // Two devices were left at indices 0 and 1, so the returning pad gets index 2, yet it lands in
    // slot 0. Slot order does not follow device order after a hot-plug.
    EXPECT_NE(log.find("qv: input: hotplug ADDED index 2 'Test Xbox Pad'"), std::string::npos) << log;
}

TEST_F(PadSlots, AbsentPinnedPadFallsBackThenTakesItsSlotOnArrival) {
    // Attached and removed again just to learn its GUID, so that the pin can name a pad that is
    // absent at start-up.
    int ps = attach(kPsPad);
    std::string psGuid = guid(ps);
    detach(ps);
    pin(0, psGuid);
    attach(kXboxPad);
    std::string log = start();
    EXPECT_EQ(slots(), "Test Xbox Pad|-|-|-");
    EXPECT_NE(log.find("qv: input: pad1=" + psGuid + " is not connected - player 1 is open to the other pads until it is"),
              std::string::npos)
        << log;
    testing::internal::CaptureStderr();
    attach(kPsPad);
    log = testing::internal::GetCapturedStderr();
    // The arriving pad takes its pinned slot, and the pad that stood in for it moves to the next
    // slot instead of being dropped.
    EXPECT_EQ(slots(), "Test PS Pad|Test Xbox Pad|-|-");
    EXPECT_NE(log.find("qv: input: pad1=" + psGuid + " is connected now - reassigning so it takes player 1"),
              std::string::npos)
        << log;
}

TEST_F(PadSlots, IdenticalPadsPinnedByGuidAndItsSecondCopy) {
    int a = attach(kTwin);
    int b = attach(kTwin);
    ASSERT_EQ(guid(a), guid(b));
    SDL_JoystickID first = SDL_JoystickGetDeviceInstanceID(a), second = SDL_JoystickGetDeviceInstanceID(b);
    // The pins run against the attach order: the bare GUID puts the first copy in slot 2, and "#1"
    // puts the second in slot 1. Slot 0 stays empty because both pads are spoken for.
    pin(2, guid(a));
    pin(1, guid(a) + "#1");
    start();
    EXPECT_EQ(s_PadInstance[2], first);
    EXPECT_EQ(s_PadInstance[1], second);
    EXPECT_EQ(s_Pads[0], nullptr);

    // Arriving one by one (no rebuild), each pinned empty slot takes the first untaken copy.
    detach(1);
    detach(0);
    EXPECT_EQ(slots(), "-|-|-|-");
    int c = attach(kTwin);
    // Slot 1 is pinned to the second copy but accepts the only one present, being the first empty
    // slot whose pin fits. The next arrival then goes to slot 2.
    EXPECT_EQ(s_PadInstance[1], SDL_JoystickGetDeviceInstanceID(c));
    int d = attach(kTwin);
    EXPECT_EQ(s_PadInstance[2], SDL_JoystickGetDeviceInstanceID(d));
}

TEST_F(PadSlots, UntypedStickNeedsTheSwitchOrAPin) {
    int stick = attach(kFlightStick);
    std::string log = start();
    EXPECT_EQ(slots(), "-|-|-|-");
    EXPECT_NE(log.find("qv: input: ignoring 'Test Flight Stick' - not a game controller (padN=" + guid(stick) +
                       " in qvmp.ini [input], or QV_ALLOWANYPAD=1, forces it)"),
              std::string::npos)
        << log;
    pin(3, guid(stick));
    // The stick is already attached, so no arrival would trigger an assignment; the slots are
    // reassigned by hand to apply the new pin.
    inputAssignSlotsEx(1);
    EXPECT_EQ(slots(), "-|-|-|Test Flight Stick");
    // Takes the pin back so that only the environment switch can let the stick in. It then lands
    // in slot 0 instead of the pinned slot 3.
    pin(3, "auto");
    setenv("QV_ALLOWANYPAD", "1", 1);
    portInputPadTestReset();
    log = start();
    EXPECT_EQ(slots(), "Test Flight Stick|-|-|-");
    EXPECT_NE(log.find("qv: input: raw joystick 'Test Flight Stick' -> player 1 (rumble 0; no mapping; fallback layout"),
              std::string::npos)
        << log;
}

TEST_F(PadSlots, AdapterClassPadWithoutItsAdapterPlaysRaw) {
    attach(kAdapterPad);
    std::string log = start();
    // A silent vendor interface does not cost the pad its slot: it still becomes player 1, with
    // the raw stick mode rather than the scaled one of a generic controller.
    EXPECT_EQ(slots(), "Test Adapter Pad|-|-|-");
    EXPECT_NE(log.find("its RAW vendor interface did not answer"), std::string::npos) << log;
    EXPECT_NE(log.find("qv: input: player 1 stick mode = raw 1:1 (raphnet-class adapter)"), std::string::npos) << log;
    EXPECT_EQ(s_PadStickMode[0], PAD_STICK_RAW);
}

TEST_F(PadSlots, ConsoleOrPortDecisionWithItsReasons) {
    attach(kP64Pad);
    attach(kXboxPad);
    start();
    // Capturing starts after the start-up, so the reasons checked below come from the queries
    // themselves.
    testing::internal::CaptureStderr();
    EXPECT_EQ(portInputPadIsP64(0), 1);
    EXPECT_EQ(portInputPadIsP64(1), 0);
    EXPECT_EQ(portInputPadIsP64(2), 0);
    // The choice overrides the guess made for the same pad just before, and the upper-case value
    // is accepted although the log writes it in lower case.
    portInputSetOption("pad2_inputmode", "P64");
    EXPECT_EQ(portInputPadIsP64(1), 1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: input: player 1 is P64-class via its SDL name"), std::string::npos) << log;
    EXPECT_NE(log.find("qv: input: player 2 is PORT-DRIVEN (guessed: no raphnet flag, no p64 layout tag, name has no "
                       "64)"),
              std::string::npos);
    EXPECT_NE(log.find("qv: input: player 2 is P64 control styles because the player chose it (padN_inputmode=p64)"),
              std::string::npos);
    // Searching from both ends finds the same position unless the text occurs twice.
    EXPECT_EQ(log.find("player 3 is"), log.rfind("player 3 is"));  // a reason is logged when it changes
}

}  // namespace
