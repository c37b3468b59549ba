// The control-options tab's device: a device that changed under the watch
// sends the tab back to the player's device on the controller page, the
// adapter view's items in their screen order with wrap and its device
// stepping, press-to-assign whose claiming A confirms nothing, and the
// harness's steps and accept.
#include <gtest/gtest.h>

#include "../input/pad_fixture.h"
#include "../level/level_fixture.h"
#include "game/menu/menu.h"
#include "game/menu/watchdev.h"
#include "game/menu/watchrows.h"
#include "game/menu/watchmouse.h"
#include "game/menu/watchmenu_state.h"
#include "input/input_internal.h"
#include "input/pad_internal.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_watch.h"
#include "settings/settings_internal.h"
#include "snd.h"
#include "test_root.h"

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace watchdev_test {

namespace {

// These are N64 controller bits, the same masks the menu code asks its input callbacks about.
constexpr u16 kA = 0x8000, kUp = 0x0800, kDown = 0x0400, kLeft = 0x0200, kRight = 0x0100;

// The pad the fake callbacks read. It keeps its values until a test changes them, so a press lasts
// through as many calls as are made before the next press().
struct FakePad {
    u16 pressed, held;
    s8 x, y;
};
FakePad gPad;

// Pad 0 alone answers, and the result is the overlap with the asked mask, so a caller asking for
// several buttons gets non-zero when one of them is down.
u16 fakePressed(s32 pad, u16 mask) { return pad == 0 ? (u16)(gPad.pressed & mask) : 0; }
u16 fakeHeld(s32 pad, u16 mask) { return pad == 0 ? (u16)(gPad.held & mask) : 0; }
s8 fakeX(s32) { return gPad.x; }
s8 fakeY(s32) { return gPad.y; }
// The last two slots are the previous tick's stick sample. They read the current one here, so the
// stick seems to have rested where it is and no swing through the centre can be seen.
const WatchMenuInput kFake = {fakePressed, fakeHeld, fakeX, fakeY, fakeX, fakeY};

// Puts the control-options tab on a fake pad and on a settings file in a directory of its own. The
// tab's state is global, so it is reset both before and after each test.
class WatchDev : public PadTest {
protected:
    void SetUp() override {
        PadTest::SetUp();
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/qvwatchdev.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        iniDir_ = tmpl;
        videoIniTestSetPath((iniDir_ + "/qvmp.ini").c_str());
        banks.stagePlayers(1);
        gPad = {};
        portWatchMenuTestSetInput(&kFake);
        watchMenuResetForTest();
        portWatchTestReset();
        portWatchDevTestReset();
        // Read after the resets above, so TearDown puts back the values as they stood at this
        // point.
        savedPage = g_portWatchPage;
        savedScroll = sPortWatchScroll;
        g_sndTestLog.askedCount = 0;
    }
    // The environment switches and a running press-to-assign belong to the whole process. Left in
    // place, they would reach the next test, also when this one stopped early on a failed
    // assertion.
    void TearDown() override {
        unsetenv("QV_WATCHPAGE");
        unsetenv("QV_WATCHDEV");
        portInputAssignCancel();
        portWatchMenuTestSetInput(nullptr);
        watchMenuResetForTest();
        portWatchTestReset();
        portWatchDevTestReset();
        g_portWatchPage = savedPage;
        sPortWatchScroll = savedScroll;
        settingsResetForTest();
        testRootReset();
        std::filesystem::remove_all(iniDir_);
        PadTest::TearDown();
    }
    // Adapter channels (1 and 2) in the given slots, 0 leaving a slot empty.
    static void channels(std::vector<int> perSlot) {
        // Slots past the end of the list keep what they had: channels({1, 2}) writes slots 0 and 1
        // and leaves slot 2 alone.
        for (size_t s = 0; s < perSlot.size() && s < PAD_SLOTS; s++) s_PadRaphnet[s] = (u8)perSlot[s];
    }
    // A fresh press counts as held too, as on a real pad. The state is not cleared afterwards;
    // press(0) lets go.
    static void press(u16 pressed, u16 held = 0, s8 x = 0, s8 y = 0) {
        gPad.pressed = pressed;
        gPad.held = (u16)(held | pressed);
        gPad.x = x;
        gPad.y = y;
    }
    // How often a sound was asked for since askedCount was last zeroed. The log array holds
    // SND_TEST_ASKED entries while the count may run past it, hence both limits.
    static s32 sounds(s32 id) {
        s32 n = 0;
        for (s32 i = 0; i < g_sndTestLog.askedCount && i < SND_TEST_ASKED; i++) n += g_sndTestLog.asked[i] == id;
        return n;
    }
    TestBanks banks;
    std::string iniDir_;
    s32 savedPage, savedScroll;
};

// Each case lets the tab see one adapter layout, changes the slots, and calls the view again. The
// second call must notice that the shown number now means another channel, or nothing.
TEST_F(WatchDev, ADeviceChangedUnderTheWatchGoesBackToThePlayersDeviceOnTheControllerPage) {
    struct Case {
        const char *what;
        // Device 0 is keyboard and mouse; the adapter channels follow, numbered over the occupied
        // slots. With {1, 2}, slot 1 is device 2, but with {0, 2} the same slot is device 1.
        int shown;                      // the device on the tab
        std::vector<int> before, after; // channels per slot before and after
        bool assigning;                 // press-to-assign running meanwhile
        bool reset;
        int deviceAfter;                // -1 unchecked
    } cases[] = {
        {"the shown channel unplugged: its number no longer exists", 2, {1, 2}, {1, 0}, false, true, 0},
        {"the first channel unplugged: the same number is now the other slot", 1, {1, 2}, {0, 2}, false, true, -1},
        {"a channel moved to another slot under the same number", 1, {1, 0}, {0, 1}, false, true, -1},
        {"nothing changed", 2, {1, 2}, {1, 2}, false, false, 2},
        {"another device unplugged, the shown one keeps its number", 1, {1, 2}, {1, 0}, false, false, 1},
        {"unplugged while press-to-assign runs: the device is only validated", 2, {1, 2}, {1, 0}, true, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        channels(c.before);
        portWatchDevTestReset();
        portWatchDeviceSet(c.shown);
        ASSERT_EQ(portWatchDevice(), c.shown);
        // This call also takes note of the device behind the number. The call after the change
        // compares against it.
        EXPECT_EQ(portWatchRaphnetView(), 1);
        g_portWatchPage = PORTWATCH_CTLGENERAL;
        // Every value here differs from what the reset leaves (index 2, scroll 0, item 0, no edit
        // mode), so a reset that misses one of them shows up.
        game_options_index = 5;
        sPortWatchScroll = 1;
        controller_options_index = 1;
        watch_item_is_actively_selected = 1;
        channels(c.after);
        // An assign may change the pads by itself, so while it runs the view keeps the page and
        // the indices and merely brings a device number that no longer exists back to 0.
        if (c.assigning) ASSERT_EQ(portInputAssignBegin(0), 1);
        portWatchRaphnetView();
        portInputAssignCancel();
        if (c.reset) {
            EXPECT_EQ(g_portWatchPage, PORTWATCH_CONTROLLER);
            EXPECT_EQ(game_options_index, 2u);
            EXPECT_EQ(sPortWatchScroll, 0);
            EXPECT_EQ(controller_options_index, 0u);
            EXPECT_EQ(watch_item_is_actively_selected, 0);
        } else {
            EXPECT_EQ(g_portWatchPage, PORTWATCH_CTLGENERAL);
            EXPECT_EQ(game_options_index, 5u);
            EXPECT_EQ(controller_options_index, 1u);
            EXPECT_EQ(watch_item_is_actively_selected, 1);
        }
        // Holds for every case, also for those whose exact device is left unchecked: the tab must
        // not keep a number past the end of the device list.
        EXPECT_LT(portWatchDevice(), portInputDeviceCount());
        if (c.deviceAfter >= 0) {
            EXPECT_EQ(portWatchDevice(), c.deviceAfter);
        }
        // Once seen, the device is no change on the next call.
        g_portWatchPage = PORTWATCH_BINDS;
        // For the press-to-assign case this also shows that the change was taken in during the
        // assign: no late reset follows once the assign is cancelled.
        portWatchRaphnetView();
        EXPECT_EQ(g_portWatchPage, PORTWATCH_BINDS);
        // Empties both slots and goes back to keyboard and mouse, so the next case starts without
        // this one's adapter.
        channels({0, 0});
        portWatchDeviceSet(0);
    }
}

TEST_F(WatchDev, TheAdapterViewIsAChannelOutsideTheGeneralOptionsPage) {
    channels({0, 1});
    portWatchDeviceSet(1);
    // The result is dropped. This call lets the tab take note of the new device, so the checks
    // below see a steady state.
    portWatchRaphnetView();
    EXPECT_EQ(portWatchRaphnetView(), 1);
    // The device stays the same channel here; the page alone switches the adapter view off.
    g_portWatchPage = PORTWATCH_CTLGENERAL;
    EXPECT_EQ(portWatchRaphnetView(), 0);
    g_portWatchPage = PORTWATCH_CONTROLLER;
    portWatchDeviceSet(0);
    EXPECT_EQ(portWatchRaphnetView(), 0) << "keyboard and mouse";
}

// The items' numbers are not their screen order: from top to bottom they are 0 (style list), 2
// (device row) and 1 (general options entry). Down therefore runs 0, 2, 1, 0 and up runs 0, 1, 2.
TEST_F(WatchDev, AdapterItemsGoInScreenOrderWithWrapAndTheDeviceRowStepsInEditMode) {
    // Two channels and the keyboard make three devices, 0 to 2. That is why right from 2 gives 0
    // and left from 0 gives 2.
    channels({1, 2});
    portWatchDeviceSet(1);
    ASSERT_EQ(portWatchRaphnetView(), 1);
    struct Step {
        const char *what;
        // The rows form a chain: with -1 a step starts from the item, and always from the device,
        // that the row before it left.
        s32 from;      // the item before the step (-1: where the last step left it)
        u16 pressed;
        s8 x, y;
        u32 latch;     // both stick latches before the step
        s32 edit;
        u32 item;      // the item afterwards
        s32 device;    // the device afterwards
        bool stepped;  // a device step (its sound, its latch cleared)
    } steps[] = {
        {"down from the style list to the device row", 0, kDown, 0, 0, 1, 0, 2, 1, false},
        {"down to the general options entry", -1, kDown, 0, 0, 1, 0, 1, 1, false},
        {"down wraps to the style list", -1, kDown, 0, 0, 1, 0, 0, 1, false},
        {"up wraps to the general options entry", -1, kUp, 0, 0, 1, 0, 1, 1, false},
        {"stick up with its latch", -1, 0, 0, 60, 1, 0, 2, 1, false},
        {"stick up without its latch", -1, 0, 0, 60, 0, 0, 2, 1, false},
        {"in edit mode up does nothing", -1, kUp, 0, 0, 1, 1, 2, 1, false},
        {"right steps the device", -1, kRight, 0, 0, 1, 1, 2, 2, true},
        {"right again wraps to keyboard and mouse", -1, kRight, 0, 0, 1, 1, 2, 0, true},
        {"stick left with its latch", -1, 0, -60, 0, 1, 1, 2, 2, true},
        {"stick left without its latch", -1, 0, -60, 0, 0, 1, 2, 2, false},
        {"left on the style list in edit mode does nothing", 0, kLeft, 0, 0, 1, 1, 0, 2, false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        if (s.from >= 0) controller_options_index = (u32)s.from;
        // Both latches get the same value, so a row's latch column covers up/down and left/right
        // alike. With 0 a pushed stick must do nothing.
        controlstick_lr_enabled = watch_stick_y_nav_ready = s.latch;
        watch_item_is_actively_selected = s.edit;
        g_sndTestLog.askedCount = 0;
        press(s.pressed, 0, s.x, s.y);
        portWatchRaphnetNavigate();
        EXPECT_EQ(controller_options_index, s.item);
        EXPECT_EQ(portWatchDevice(), s.device);
        // Moving between items makes no choose sound; a device step makes exactly one.
        EXPECT_EQ(sounds(OPTION_CHOOSE_SFX), s.stepped ? 1 : 0);
        if (s.stepped) {
            // The latch is spent by a d-pad step too, not just by the stick: the rows with kRight
            // start with it at 1.
            EXPECT_EQ(controlstick_lr_enabled, 0u);
        }
    }
}

class WatchDevAssign : public WatchDev {
protected:
    // One SDL pad in slot 0 with its triggers at rest.
    int padInSlot0() {
        int index = attach(kXboxPad);
        // A trigger axis runs from -32768 when released to 32767 when fully pulled, so 0 would
        // stand for half pulled.
        setAxis(index, 2, -32768);
        setAxis(index, 5, -32768);
        // The capture keeps what the input start-up prints out of the test's output. It must be
        // ended by fetching the text.
        testing::internal::CaptureStderr();
        portInputInit();
        testing::internal::GetCapturedStderr();
        return index;
    }
    // Sets the fake clock to 1000 + at milliseconds and lets SDL take in the button changes before
    // the assign runs. The result is 1 while the tab must ignore its other input for this tick.
    s32 tickAt(Uint32 at) {
        fakeSdl().ticks = 1000 + at;
        SDL_JoystickUpdate();
        return portWatchAssignTick();
    }
};

TEST_F(WatchDevAssign, TheClaimingPressConfirmsNothing) {
    int pad = padInSlot0();
    watch_screen_index = WATCH_INDEX_CONTROL_OPTIONS;
    g_portWatchPage = PORTWATCH_BINDS;
    watch_item_is_actively_selected = 1;
    // The assign begins at clock 1000, so tickAt(0) is the same instant and the later ticks count
    // from there.
    fakeSdl().ticks = 1000;
    portWatchAssignBegin();
    ASSERT_EQ(portInputAssignActive(), 1);
    EXPECT_EQ(sounds(CAMERA_BEEP1_SFX), 1);
    EXPECT_EQ(watch_item_is_actively_selected, 0);
    // The armed latch must be cleared by the tick, or a stick pushed during the assign could move
    // the tab's selection.
    watch_stick_y_nav_ready = 1;
    EXPECT_EQ(tickAt(0), 1) << "the tab takes no other input while assigning";
    EXPECT_EQ(watch_stick_y_nav_ready, 0u);
    EXPECT_EQ(tickAt(100), 1);

    // The A that claims the pad is the watch's A too.
    g_sndTestLog.askedCount = 0;
    // One physical press arrives by two ways: as the SDL button that claims the pad and, through
    // press(), as the watch's A. Both are set before the tick.
    setButton(pad, 0, true);
    press(kA);
    // The assign ends within this tick, yet the tick still answers 1, so the tab does not handle
    // the same A.
    EXPECT_EQ(tickAt(200), 1);
    EXPECT_EQ(portInputAssignActive(), 0);
    EXPECT_EQ(portWatchAssignSwallowing(), 1);
    EXPECT_EQ(portWatchDevice(), portInputSlotDevice(0));
    EXPECT_EQ(g_portWatchPage, PORTWATCH_CONTROLLER);
    EXPECT_EQ(game_options_index, 2u);
    EXPECT_EQ(sounds(OPTION_CHOOSE_SFX), 1);
    g_sndTestLog.askedCount = 0;
    // gPad still has A pressed here. Silence shows that the confirm was swallowed, and the next
    // check that it did not start another assign.
    watch_confirm_button_tick();
    EXPECT_EQ(g_sndTestLog.askedCount, 0) << "the claiming A confirmed something";
    EXPECT_EQ(portInputAssignActive(), 0);

    // Held on, it is still swallowed; once A is up the next press counts.
    press(0, kA);
    // The tick answers 0 again because the assign is over, while the swallowing goes on until A is
    // let go.
    EXPECT_EQ(tickAt(300), 0);
    EXPECT_EQ(portWatchAssignSwallowPoll(), 1);
    press(0);
    EXPECT_EQ(tickAt(316), 0);
    EXPECT_EQ(portWatchAssignSwallowing(), 0);
    press(kA);
    watch_confirm_button_tick();
    EXPECT_GT(g_sndTestLog.askedCount, 0) << "a later A is a confirm again";
}

TEST_F(WatchDev, TheHarnessStepsOnceAndAcceptsOnlyAfterStepsAndADrawnFrame) {
    struct Case {
        const char *what;
        // The numbers are tab, page, row, whether to open the row's list, steps down and whether
        // to accept. "3,3,1,1,2,1" opens row 1 of the HUD page, moves two entries down and
        // accepts.
        const char *page;
        bool stepped; // two entries down
        bool open;    // a list open at the end of the input call after the drawn frame
    } cases[] = {
        {"open, two steps, accept", "3,3,1,1,2,1", true, false},
        {"accept without steps never accepts", "3,3,1,1,0,1", false, true},
        {"steps without accept leave the list open", "3,3,1,1,2,0", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        portWatchTestReset();
        portWatchDevTestReset();
        watch_screen_index = WATCH_INDEX_GAME_OPTIONS;
        setenv("QV_WATCHPAGE", c.page, 1);
        const s32 before = portWatchRowValueIndex(PORTWATCH_HUD, 1);
        portWatchHarnessTick();
        EXPECT_EQ(watch_screen_index, (u32)WATCH_INDEX_GAME_OPTIONS);
        EXPECT_EQ(g_portWatchPage, PORTWATCH_HUD);
        EXPECT_EQ(game_options_index, 3u);
        ASSERT_EQ(portWatchDropOpenOn(PORTWATCH_HUD, 1), 1);
        EXPECT_EQ(watch_item_is_actively_selected, 0) << "an open list is not edit mode";
        // A value that matches no entry has index -1, and the list then opens on entry 0. The two
        // steps count from the opening entry.
        const s32 opened = before < 0 ? 0 : before;
        EXPECT_EQ(portWatchDropIndex(), c.stepped ? opened + 2 : opened);
        // Another input call before any frame: no second step, no accept.
        portWatchHarnessTick();
        EXPECT_EQ(portWatchDropIndex(), c.stepped ? opened + 2 : opened);
        EXPECT_EQ(portWatchDropIsOpen(), 1);
        // Marks the next tick as coming from the drawing side. The accept needs such a drawn frame
        // and then another input call, so a list can be seen on screen before it closes.
        sPortWatchHarnessDraw = 1;
        portWatchHarnessTick();
        sPortWatchHarnessDraw = 0;
        EXPECT_EQ(portWatchDropIsOpen(), 1) << "the drawing call only notes the frame";
        portWatchHarnessTick();
        EXPECT_EQ(portWatchDropIsOpen(), c.open ? 1 : 0);
        EXPECT_EQ(portWatchRowValueIndex(PORTWATCH_HUD, 1), c.open ? before : opened + 2);
        // The accept happens once: the list reopens on the chosen entry.
        portWatchDropCloseNow();
        portWatchHarnessTick();
        sPortWatchHarnessDraw = 1;
        portWatchHarnessTick();
        sPortWatchHarnessDraw = 0;
        portWatchHarnessTick();
        EXPECT_EQ(portWatchDropIsOpen(), 1);
        portXhairApply(0);
    }
}

// The device row has no list to open, so the same wait for steps and a drawn frame ends in a
// press-to-assign. It is still running when the test ends, and TearDown cancels it.
TEST_F(WatchDev, TheHarnessAcceptOnTheDeviceRowStartsPressToAssign) {
    watch_screen_index = WATCH_INDEX_CONTROL_OPTIONS;
    setenv("QV_WATCHPAGE", "2,9,0,0,1,1", 1);
    portWatchHarnessTick();
    ASSERT_EQ(g_portWatchPage, PORTWATCH_CONTROLLER);
    ASSERT_EQ(portWatchRowKind(PORTWATCH_CONTROLLER, 0), PWROW_DEVICE);
    EXPECT_EQ(portInputAssignActive(), 0);
    sPortWatchHarnessDraw = 1;
    portWatchHarnessTick();
    sPortWatchHarnessDraw = 0;
    EXPECT_EQ(portInputAssignActive(), 0);
    portWatchHarnessTick();
    EXPECT_EQ(portInputAssignActive(), 1);
    EXPECT_EQ(sounds(CAMERA_BEEP1_SFX), 1);
}

// A bad tab leaves everything alone, while a bad page still lets the tab change: "3,13,0" goes to
// tab 3 and stays on page 0. Page 12 is accepted.
TEST_F(WatchDev, TheHarnessSwitchIsReadOnceAndBounded) {
    struct Case {
        const char *what;
        const char *page;
        u32 tab;     // the watch tab afterwards (it starts on status)
        s32 sub;     // the settings page afterwards
    } cases[] = {
        {"unset", nullptr, 0, 0},
        {"empty", "", 0, 0},
        {"no numbers", "x", 0, 0},
        {"a tab past the last", "5,3", 0, 0},
        {"the smallest number everywhere", "-2147483648,-2147483648,-2147483648,1,-2147483648,1", 0, 0},
        {"a page past the last", "3,13,0", 3, 0},
        {"huge numbers saturate", "3,99999999999999,99999999999,1,99999999999999,1", 3, 0},
        {"two numbers", "2,12", 2, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The switch is remembered after the first tick, so each case has to forget it first.
        portWatchDevTestReset();
        watch_screen_index = 0;
        g_portWatchPage = 0;
        if (c.page) setenv("QV_WATCHPAGE", c.page, 1);
        else unsetenv("QV_WATCHPAGE");
        testing::internal::CaptureStderr();
        portWatchHarnessTick();
        // Read once: a changed switch is not seen again.
        setenv("QV_WATCHPAGE", "4", 1);
        portWatchHarnessTick();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(watch_screen_index, c.tab);
        EXPECT_EQ(g_portWatchPage, c.sub);
        portWatchDropCloseNow();
    }
}

TEST_F(WatchDev, TheHarnessFindsAnAdapterChannelForQV_WATCHDEV) {
    // The channel sits in slot 2 but is the sole adapter device, so it becomes device 1. Starting
    // on device 0 shows that the harness itself picked it.
    channels({0, 0, 2});
    setenv("QV_WATCHPAGE", "2", 1);
    setenv("QV_WATCHDEV", "raphnet", 1);
    portWatchDeviceSet(0);
    portWatchHarnessTick();
    EXPECT_EQ(portWatchDevice(), 1);
    EXPECT_EQ(portWatchDeviceIsRaphnet(portWatchDevice()), 1);
    EXPECT_EQ(watch_screen_index, (u32)WATCH_INDEX_CONTROL_OPTIONS);
    EXPECT_EQ(portWatchRaphnetView(), 1);
}

}  // namespace

} // namespace watchdev_test
