// Press-to-assign on three virtual pads (two identical) and the fake
// keyboard: who claims, who is refused and what the take answers.
#include "pad_fixture.h"

#include "port_input.h"
#include "port_input_settings.h"

#include <string>
#include <vector>

namespace {

// A press: a button on a device index, or a key (device -1).
struct Press {
    int device, code;
};

// One row of the table below. Targets count from 0, so target 1 is player 2. The expected take is
// 1 or 2 in the rows where a press puts a pad in the target slot, 0 where player 1 gets keyboard
// and mouse, -1 where nothing is assigned and -2 where the press is refused.
struct AssignCase {
    const char *name;
    int target;
    // Otherwise a bit mask of slots: 1 << 2 marks slot 2.
    int seated;  // -1: not seating
    std::vector<Press> presses;
    Uint32 lastTickAt;  // after the presses (0: right after them)
    int take;
    int deviceInTarget;  // the device index expected in the target slot, -1 unchecked
    // Null skips the check, while an empty string expects the bare GUID.
    const char *pinSuffix;  // expected pin of the target: that device's GUID + this
};

class PadAssign : public PadTest {
protected:
    // Slots 0-2 hold device indices 0-2: a pad, another kind, the first's twin.
    void start() {
        attach(kXboxPad);
        attach(kPsPad);
        attach(kXboxPad);
        // Virtual triggers start at 0, half pulled: put them at rest.
        for (int i = 0; i < 3; i++) {
            setAxis(i, 2, -32768);
            setAxis(i, 5, -32768);
        }
        testing::internal::CaptureStderr();
        portInputInit();
        // Makes button 1 player 1's b, so the press {0, 1} backs out while {0, 3} on the same pad
        // claims.
        portInputPadBindSet(1, "b", "b1");
        testing::internal::GetCapturedStderr();
    }
    // The clock counts from 1000, the time at which the tests begin an assignment. The joystick
    // update has to come before the tick, because SDL applies changes to a virtual pad only then.
    int tickAt(Uint32 at) {
        fakeSdl().ticks = 1000 + at;
        SDL_JoystickUpdate();
        return portInputAssignTick();
    }
    // Compares instance IDs, since a claim can move a pad to another slot and the twins share a
    // name and GUID. Gives -1 when the device sits in no slot.
    int slotOfDevice(int index) {
        for (int s = 0; s < PAD_SLOTS; s++)
            if (inputSlotJoystick(s) && s_PadInstance[s] == SDL_JoystickGetDeviceInstanceID(index)) return s;
        return -1;
    }
};

TEST_F(PadAssign, WhoClaimsTheSlot) {
    const AssignCase cases[] = {
        {"the second of two identical pads is named by its rank", 0, -1, {{2, 4}}, 0, 1, 2, "#1"},
        {"player 1's own b backs out of an assignment for player 2", 1, -1, {{0, 1}}, 0, -1, 1, nullptr},
        {"any other button moves player 1's pad to player 2", 1, -1, {{0, 3}}, 0, 2, 0, ""},
        {"a key gives player 1 to keyboard and mouse", 0, -1, {{-1, SDL_SCANCODE_A}}, 0, 0, -1, nullptr},
        {"a key does not claim player 2", 1, -1, {{-1, SDL_SCANCODE_A}}, 10101, -1, 1, nullptr},
        {"Escape ends without a result", 0, -1, {{-1, SDL_SCANCODE_ESCAPE}}, 0, -1, 0, nullptr},
        {"seating: a seated pad is ignored, player 1's pad refused", 1, 1 << 2, {{2, 0}, {0, 0}}, 0, -2, 1, nullptr},
        {"seating: a key is refused for player 2", 1, 1 << 2, {{-1, SDL_SCANCODE_B}}, 0, -2, 1, nullptr},
    };
    for (const AssignCase &c : cases) {
        SCOPED_TRACE(c.name);
        // gtest has already set up the first case; each later one rebuilds the fixture so that
        // moved pads and pins do not carry over.
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        start();
        fakeSdl().ticks = 1000;
        // The seating rows add bit 0 for player 1's slot: 4 | 1 = 5 marks slots 0 and 2.
        ASSERT_EQ(c.seated < 0 ? portInputAssignBegin(c.target) : portInputAssignBeginEx(c.target, c.seated | 1), 1);
        EXPECT_EQ(tickAt(0), 0);
        EXPECT_EQ(tickAt(100), 0);  // baselines
        int done = 0;
        testing::internal::CaptureStderr();
        for (const Press &p : c.presses) {
            // Each press but the last must leave the assignment running, which is how the seating
            // row shows that the seated pad's press is ignored rather than refused.
            EXPECT_EQ(done, 0);
            if (p.device >= 0) setButton(p.device, p.code, true);
            else fakeSdl().keys[p.code] = 1;
            done = tickAt(200);
        }
        // Used by the row where a key does not claim player 2: the run is over once the clock
        // reads 1000 + 10101 = 11101, with nothing assigned.
        if (c.lastTickAt) done = tickAt(c.lastTickAt);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(portInputAssignActive(), 0);
        int took = portInputAssignTake();
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(took, c.take) << log;
        // Rows that assign nothing check this too, to show that the target slot kept its pad.
        if (c.deviceInTarget >= 0) {
            EXPECT_EQ(slotOfDevice(c.deviceInTarget), c.target) << log;
        }
        // Devices 0 and 2 have the same GUID, so device 2 is pinned with "#1" and device 0 without
        // a suffix.
        if (c.pinSuffix) {
            EXPECT_EQ(g_PadOpt.pin[c.target], guid(c.deviceInTarget) + c.pinSuffix);
        }
        if (c.take == 0) {
            EXPECT_EQ(portInputP1Device(), 0);
        }
        if (c.take >= 0 && c.target == 0 && c.deviceInTarget >= 0) {
            EXPECT_EQ(portInputP1Device(), 1);
        }
    }
}

TEST_F(PadAssign, EverySlotIsSilentWhileItRunsAndTheBackOutButtonIsHeldBack) {
    start();
    setButton(1, 6, true);  // Start
    // Proves that this button gets through beforehand; otherwise the zeros expected below would
    // show nothing.
    EXPECT_NE(merge(1).button, 0);
    fakeSdl().ticks = 1000;
    ASSERT_EQ(portInputAssignBegin(1), 1);
    for (int s = 0; s < 3; s++) EXPECT_EQ(merge(s).button, 0);
    tickAt(100);
    setButton(0, 1, true);  // player 1's b
    testing::internal::CaptureStderr();
    EXPECT_EQ(tickAt(200), 1);
    EXPECT_EQ(portInputAssignTake(), -1);
    testing::internal::GetCapturedStderr();
    // The b that ended the run is still down, so slot 0 stays blank in the merge until a merge has
    // seen the release; only then does the hold's slot return to -1.
    EXPECT_EQ(s_PadCapHold.slot, 0);
    EXPECT_EQ(merge(0).button, 0);
    setButton(0, 1, false);
    merge(0);
    EXPECT_EQ(s_PadCapHold.slot, -1);
    EXPECT_EQ(portInputAssignTake(), -1);  // nothing runs
}

}  // namespace

namespace {

TEST_F(PadAssign, AnythingHeldOnAPadAKeyOrAMouseButton) {
    start();
    const struct {
        const char *name;
        int device, button, key;
        Uint32 mouse;
        int slot1Down, any;
    } cases[] = {
        {"nothing", -1, 0, 0, 0, 0, 0},
        {"a button on the pad in slot 1", 1, 2, 0, 0, 1, 1},
        {"a button on the pad in slot 0", 0, 2, 0, 0, 0, 1},
        {"a key", -1, 0, SDL_SCANCODE_SPACE, 0, 0, 1},
        {"a mouse button", -1, 0, 0, SDL_BUTTON_LMASK, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.device >= 0) setButton(c.device, c.button, true);
        if (c.key) fakeSdl().keys[c.key] = 1;
        fakeSdl().buttons = c.mouse;
        // A button on slot 0's pad must give 0 here but 1 for the check across all devices.
        EXPECT_EQ(portInputSlotAnyButtonDown(1), c.slot1Down);
        EXPECT_EQ(portInputAnyHeld(), c.any);
        // All rows share one start-up, so each lets go of what it pressed before the next begins.
        if (c.device >= 0) setButton(c.device, c.button, false);
        if (c.key) fakeSdl().keys[c.key] = 0;
        fakeSdl().buttons = 0;
    }
}

}  // namespace
