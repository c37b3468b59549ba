// The watch's control-options tab: the labels at the pad's buttons for the
// style in force and the buttons held, the two-pad labels, the pad's spin
// and its return to rest, the style list's scrolling, its length and the
// style stored for the player's device.
#include <gtest/gtest.h>

#include "../input/pad_fixture.h"
#include "../level/level_fixture.h"
#include "game/core/frametiming.h"
#include "game/menu/lang.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/playeropts.h"
#include "game/menu/watchpad.h"
#include "game/menu/watchdev.h"
#include "game/menu/watchmouse.h"
#include "game/menu/watchrows.h"
#include "game/menu/watchmenu_state.h"
#include "game/player/player.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_joy.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace watchpad_test {

namespace {

// Pad buttons.
constexpr u16 kA = 0x8000, kB = 0x4000, kZ = 0x2000, kUp = 0x0800, kDown = 0x0400, kLeft = 0x0200,
              kRight = 0x0100, kL = 0x0020, kR = 0x0010, kCUp = 0x0008, kCDown = 0x0004, kCLeft = 0x0002;

// The watch state, the pads' samples and the clock this tab reads, saved
// and put back around each test.
struct WatchPadState {
    contdata cont[2];
    u8 connected;
    s32 frames, edit, styles, green, page;
    u32 item, yprev;

    // The old values are copied out before anything is overwritten, so this must run once, ahead
    // of any other change a test makes. A second call would replace the saved values with the
    // test's own, and restore() would then bring those back.
    void save() {
        memcpy(cont, g_ContData, sizeof cont);
        connected = g_ConnectedControllers;
        frames = speedgraphframes;
        edit = watch_item_is_actively_selected;
        item = controller_options_index;
        styles = watch_control_style_count;
        green = g_WatchBackgroundGreen;
        yprev = watch_stick_y_prev_active;
        page = g_portWatchPage;
        // Pads 0 and 1 present, nothing held, one console frame per tick.
        g_ContDataPtr->playbackcontcount = -1;
        g_ConnectedControllers = 1;
        clearPads();
        // The spin's idle count and the list's easing are checked per tick with exact numbers.
        // With one frame per tick, ten ticks give an idle count of 10.
        speedgraphframes = 1;
        watch_item_is_actively_selected = 0;
        controller_options_index = 0;
        watch_control_style_count = 4;
        g_WatchBackgroundGreen = 224;
        watch_stick_y_prev_active = 0;
        spinReset();
        portWatchMenuFieldSet(0);
        portInputPadConsoleTestSet(0, 1);
    }
    // Not everything here goes back to a saved value: the spin, the menu field flag, the pad 0
    // console setting and the look option are put to fixed values because save() keeps no copy of
    // them.
    void restore() {
        memcpy(g_ContData, cont, sizeof cont);
        g_ConnectedControllers = connected;
        speedgraphframes = frames;
        watch_item_is_actively_selected = edit;
        controller_options_index = item;
        watch_control_style_count = styles;
        g_WatchBackgroundGreen = green;
        watch_stick_y_prev_active = yprev;
        g_portWatchPage = page;
        spinReset();
        portWatchMenuFieldSet(0);
        portInputPadConsoleTestSet(0, -1);
        game_options_entries[PLAYER_OPTION_LOOK].current_value = 0;
    }
    // Angle, speed and idle count build up from tick to tick, so a leftover from one test would
    // shift the next one's numbers. The two-pad test, for example, expects an idle count of
    // exactly 5 after five draws.
    static void spinReset() {
        g_WatchControllerSpinAngle = g_WatchControllerSpinSpeed = g_WatchControllerPitch = 0.0f;
        g_WatchController2SpinAngle = g_WatchController2SpinSpeed = g_WatchController2Pitch = 0.0f;
        watch_controller_idle = watch_controller2_idle = 0;
    }
    static void clearPads() {
        for (s32 i = 0; i < MAXCONTROLLERS; i++)
            pad(i, 0, 0, 0, 0);
    }
    // Pad i's sample now: buttons held, pressed this tick, and the stick.
    static void pad(s32 i, u16 held, u16 pressed, s8 x, s8 y) {
        // Writes into the sample at curlast, the one in force, and leaves the other samples alone.
        // The pressed mask is set separately and not worked out from the held one, so a test can
        // hold a button without a fresh press, or give a fresh press on every call.
        OSContPad &p = g_ContDataPtr->samples[g_ContDataPtr->curlast].pads[i];
        p.button = held;
        p.stick_x = x;
        p.stick_y = y;
        g_ContDataPtr->buttonspressed[i] = pressed;
    }
};

class WatchPad : public LevelTest {
  protected:
    // The base class and the stage come first, as the tests need a current player. The player
    // options are reset before state.save(), and TearDown undoes the steps in the reverse order.
    void SetUp() override {
        LevelTest::SetUp();
        prepareStage(1);
        portPlayerOptsResetForTest();
        state.save();
    }
    void TearDown() override {
        state.restore();
        portPlayerOptsResetForTest();
        // One test switches to Japanese text, which changes the row height; clearing it here keeps
        // that from reaching later tests.
        j_text_trigger = 0;
        LevelTest::TearDown();
    }
    // The style in force for the current player (a console pad plays its
    // stored style).
    static void style(s32 s) { cur_player_set_control_type(s); }
    WatchPadState state;
};

// One expected label: its position, which is also the key used to find it, its text number, and
// whether it is lit.
struct Want {
    s32 x, y, text, lit;
};

// Lists the labels for a failure message, with a star after a lit one: aim held at the top left
// reads "(50,82)=44033* ".
std::string describe(const WatchPadLabel *labels, s32 n) {
    std::string s;
    for (s32 i = 0; i < n; i++)
        s += "(" + std::to_string(labels[i].x) + "," + std::to_string(labels[i].y) +
             ")=" + std::to_string(labels[i].text) + (labels[i].lit ? "*" : "") + " ";
    return s;
}

// Finds a label by its exact position, so the tests don't depend on the order in which labels are
// filled in. Returns null when none is there, which callers check before reading the text.
const WatchPadLabel *labelAt(const WatchPadLabel *labels, s32 n, s32 x, s32 y) {
    for (s32 i = 0; i < n; i++)
        if (labels[i].x == x && labels[i].y == y) return &labels[i];
    return nullptr;
}

TEST_F(WatchPad, OnePadLabelsNameEachButtonsFunctionAndLightWhileHeld) {
    // Style 1.1's plain layout: every button's function, left column
    // left-aligned, right column and the stick right-aligned.
    WatchPadLabel labels[WATCH_PAD_LABELS_ONE];
    ASSERT_EQ(watchPadLabelsOne(0, labels), WATCH_PAD_LABELS_ONE);
    // The text numbers, as the cases below use them: 44032 fire, 44033 aim, 44035 weapon, 44036
    // START, 44037 move, 44038 look, 44039 question marks, 44040 the sight. The d-pad and the C
    // buttons share one label each, at height 107, and the stick's label is at (250, 195).
    const Want plain[] = {
        {50, 82, 44033, 0},   {50, 107, 44038, 0},  {50, 132, 44036, 0},
        {50, 157, 44032, 0},  {270, 82, 44033, 0},  {270, 107, 44038, 0},
        {270, 132, 44034, 0}, {270, 157, 44035, 0}, {250, 195, 44037, 0},
    };
    for (const Want &w : plain) {
        const WatchPadLabel *l = labelAt(labels, WATCH_PAD_LABELS_ONE, w.x, w.y);
        ASSERT_NE(l, nullptr) << w.x << "," << w.y;
        EXPECT_EQ(l->text, w.text) << w.x << "," << w.y;
        EXPECT_EQ(l->lit, 0);
        // Only the column at x 50 is left-aligned; the stick's label at x 250 counts as
        // right-aligned along with the column at x 270.
        EXPECT_EQ(l->right, w.x != 50);
    }

    // Each case lists just the labels it is about. In edit mode on item 1 the label at height 107
    // names the direction held: 44076 for looking up, 44079 and 44078 for left and right, 44080
    // and 44081 for forward and back. Swapping the look option exchanges 44076 and 44077. Two held
    // directions needn't cancel: up with down on the d-pad still gives 44080, while C-up with
    // C-left leaves the plain word.
    struct Case {
        const char *what;
        // Counted from 0, so 0 is style 1.1, 1 is 1.2, 2 is 1.3 and 4 is 2.1, the first two-pad
        // style.
        s32 style;
        u16 held;
        s32 edit;    // edit mode on item 1
        s32 swapped; // look option 1
        std::vector<Want> want;
    } cases[] = {
        {"1.1 L held: aim lit, the stick moves the sight",
         0,
         kL,
         0,
         0,
         {{50, 82, 44033, 1}, {250, 195, 44040, 1}}},
        {"1.1 Z held: fire lit, the stick still moves",
         0,
         kZ,
         0,
         0,
         {{50, 157, 44032, 1}, {250, 195, 44037, 0}}},
        {"1.1 A and B lit, START never",
         0,
         kA | kB | 0x1000,
         0,
         0,
         {{270, 157, 44035, 1}, {270, 132, 44034, 1}, {50, 132, 44036, 0}}},
        {"1.2 R held: the stick looks, then moves the sight",
         1,
         kR,
         0,
         0,
         {{270, 82, 44033, 1}, {250, 195, 44040, 1}, {270, 107, 44037, 0}}},
        {"1.2 plain stick is look", 1, 0, 0, 0, {{250, 195, 44038, 0}, {50, 107, 44037, 0}}},
        {"1.3 Z is aim", 2, kZ, 0, 0, {{50, 157, 44033, 1}, {250, 195, 44040, 1}}},
        {"1.3 L is the weapon: no sight", 2, kL, 0, 0, {{50, 82, 44035, 1}, {250, 195, 44037, 0}}},
        {"1.1 edit: d-pad up looks up", 0, kUp, 1, 0, {{50, 107, 44076, 1}}},
        {"1.1 edit, look swapped: d-pad up", 0, kUp, 1, 1, {{50, 107, 44077, 1}}},
        {"1.1 edit, look swapped: C-down", 0, kCDown, 1, 1, {{270, 107, 44076, 1}}},
        {"1.1 edit: d-pad left and right turn", 0, kLeft, 1, 0, {{50, 107, 44079, 1}}},
        {"1.2 edit: d-pad up moves forward", 1, kUp, 1, 0, {{50, 107, 44080, 1}}},
        {"1.2 edit: up wins over down", 1, kUp | kDown, 1, 0, {{50, 107, 44080, 1}}},
        {"1.2 edit: d-pad down", 1, kDown, 1, 0, {{50, 107, 44081, 1}}},
        {"1.2 edit: d-pad right", 1, kRight, 1, 0, {{50, 107, 44078, 1}}},
        {"1.2 edit: C-up moves forward", 1, kCUp, 1, 0, {{270, 107, 44080, 1}}},
        {"1.2 edit: C-left", 1, kCLeft, 1, 0, {{270, 107, 44079, 1}}},
        {"1.1 edit: two C buttons name nothing", 0, kCUp | kCLeft, 1, 0, {{270, 107, 44038, 0}}},
        {"1.1 outside edit mode the d-pad stays", 0, kUp, 0, 0, {{50, 107, 44038, 0}}},
        {"2.1 on one pad: question marks", 4, kZ, 0, 0, {{50, 157, 44039, 1}, {250, 195, 44039, 0}}},
    };
    // Every input is written anew for each case, so none carries over from the one before. The
    // pressed mask stays 0: labels light from what is held, not from fresh presses.
    for (const Case &c : cases) {
        WatchPadState::pad(0, c.held, 0, 0, 0);
        watch_item_is_actively_selected = c.edit;
        controller_options_index = 1;
        game_options_entries[PLAYER_OPTION_LOOK].current_value = (u32)c.swapped;
        ASSERT_EQ(watchPadLabelsOne(c.style, labels), WATCH_PAD_LABELS_ONE);
        for (const Want &w : c.want) {
            const WatchPadLabel *l = labelAt(labels, WATCH_PAD_LABELS_ONE, w.x, w.y);
            ASSERT_NE(l, nullptr) << c.what;
            EXPECT_EQ(l->text, w.text) << c.what << ": " << describe(labels, WATCH_PAD_LABELS_ONE);
            EXPECT_EQ(l->lit, w.lit) << c.what << ": " << describe(labels, WATCH_PAD_LABELS_ONE);
        }
    }
    // Edit mode on another item leaves the d-pad's word alone.
    WatchPadState::pad(0, kUp, 0, 0, 0);
    watch_item_is_actively_selected = 1;
    controller_options_index = 0;
    watchPadLabelsOne(0, labels);
    EXPECT_EQ(labelAt(labels, WATCH_PAD_LABELS_ONE, 50, 107)->text, 44038);
}

TEST_F(WatchPad, TwoPadLabelsSplitTheStyleAndLightWithTheirOwnPad) {
    // The text expected at the Z button and the stick of the first pad, then of the second. Going
    // from an even style to the next odd one swaps move and look between the sticks; styles 6 and
    // 7 swap fire and aim between the Z buttons. Style 7 thus has aim and look on the first pad,
    // fire and move on the second.
    struct Case {
        s32 style;
        s32 z1, stick1, z2, stick2;
    } cases[] = {
        {4, 44032, 44037, 44033, 44038},
        {5, 44032, 44038, 44033, 44037},
        {6, 44033, 44037, 44032, 44038},
        {7, 44033, 44038, 44032, 44037},
    };
    g_ConnectedControllers = 0x0F;
    // Z on the first pad, B on the second (in slot 2).
    WatchPadState::pad(0, kZ, 0, 0, 0);
    // Slot 1 stays at rest, so the lit B label at x 230 can only come from the slot number handed
    // to watchPadLabelsDual.
    WatchPadState::pad(2, kB, 0, 0, 0);
    for (const Case &c : cases) {
        WatchPadLabel labels[WATCH_PAD_LABELS_DUAL];
        ASSERT_EQ(watchPadLabelsDual(c.style, 2, labels), WATCH_PAD_LABELS_DUAL);
        const std::string all = describe(labels, WATCH_PAD_LABELS_DUAL);
        const Want want[] = {
            {90, 149, 44034, 0},  {90, 167, 44035, 0},  {90, 185, c.z1, 1},  {90, 203, c.stick1, 0},
            {230, 149, 44034, 1}, {230, 167, 44035, 0}, {230, 185, c.z2, 0}, {230, 203, c.stick2, 0},
        };
        for (const Want &w : want) {
            const WatchPadLabel *l = labelAt(labels, WATCH_PAD_LABELS_DUAL, w.x, w.y);
            ASSERT_NE(l, nullptr) << c.style;
            EXPECT_EQ(l->text, w.text) << "style " << c.style << ": " << all;
            EXPECT_EQ(l->lit, w.lit) << "style " << c.style << ": " << all;
            EXPECT_EQ(l->right, w.x == 230);
        }
    }
}

TEST_F(WatchPad, TwoPadsNeedTwoConnectedAndATwoPadStyle) {
    // The connected value is a bit mask, one bit per pad: 1 is a single pad, 3 is two, 0x0F is
    // four. The cases take away one condition at a time: a two-pad style with one pad, then two
    // pads with style 3, the last one-pad style.
    struct Case {
        u8 connected;
        s32 style, dual;
    } cases[] = {{1, 4, 0}, {3, 3, 0}, {3, 4, 1}, {3, 7, 1}, {0x0F, 0, 0}};
    for (const Case &c : cases) {
        g_ConnectedControllers = c.connected;
        style(c.style);
        // Shows that the style was taken even with one pad connected, so a 0 from the next check
        // comes from the pad count and not from a refused style.
        ASSERT_EQ(cur_player_get_control_type(), c.style);
        EXPECT_EQ(controllerCheckDualControllerTypesAllowed(), c.dual) << (int)c.connected << " " << c.style;
    }
    // Without a second pad found for the player, pad 1 serves.
    g_ConnectedControllers = 3;
    style(1);
    EXPECT_EQ(portWatchSecondPad(), 1);
    style(4);
    // Which slot is found depends on the input setup, so the expected value is built from the same
    // lookup, with slot 1 standing in for any result outside 0 to 3.
    const s32 found = portInputSecondPadIndex(get_cur_playernum(), 0);
    EXPECT_EQ(portWatchSecondPad(), found >= 0 && found <= 3 ? found : 1);
}

TEST_F(WatchPad, TheStickTurnsThePadOnlyInEditModeAndItSpringsBackAfterIdling) {
    // The test keeps its own idle count, speed and angle and carries them through all its phases,
    // so each phase starts from the state the last one left.
    s32 idle = 0;
    f32 speed = 0.0f, angle = 0.0f;
    // Outside edit mode the stick does nothing.
    WatchPadState::pad(0, 0, 0, 80, 0);
    for (int i = 0; i < 10; i++)
        watch_controller_spin_tick(0, &idle, &speed, &angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(idle, 10);
    // A push inside the dead zone nudges the pad but counts as idle.
    watch_item_is_actively_selected = 1;
    controller_options_index = 1;
    WatchPadState::pad(0, 0, 0, 9, 0);
    watch_controller_spin_tick(0, &idle, &speed, &angle);
    // Full speed is -0.2 degrees per frame for each unit of stick, turned into radians. From rest,
    // one frame reaches a quarter of it: for 9 units that is -1.8 degrees, about -0.0314 radians,
    // so about -0.00785.
    EXPECT_NEAR(speed, 9 * -0.2f * 6.2831855f / 360.0f / 4.0f, 1e-6f);
    EXPECT_EQ(idle, 11);
    // Pushed right, it turns the other way and the idle count restarts.
    WatchPadState::pad(0, 0, 0, 80, 0);
    for (int i = 0; i < 40; i++)
        watch_controller_spin_tick(0, &idle, &speed, &angle);
    EXPECT_EQ(idle, 0);
    EXPECT_LT(speed, 0.0f);
    // At 80 units full speed is -16 degrees a frame, about -0.279 radians. If each frame closes a
    // quarter of the gap, 40 frames leave about a hundred-thousandth of it, well inside the
    // tolerance.
    EXPECT_NEAR(speed, 80 * -0.2f * 6.2831855f / 360.0f, 1e-4f);
    EXPECT_GT(fabsf(angle), 0.5f);
    // Forty frames at up to 16 degrees make more than a full turn, so this holds only if the angle
    // is wrapped to within half a turn either way.
    EXPECT_LE(fabsf(angle), 3.1415927f);
    // Released: the turn dies away and the pad stays put until 100 idle
    // frames have passed...
    WatchPadState::pad(0, 0, 0, 0, 0);
    for (int i = 0; i < 60; i++)
        watch_controller_spin_tick(0, &idle, &speed, &angle);
    // Taken after 60 idle frames, when the remaining speed is too small to matter, so any later
    // change would mean the return to rest had begun early. The next 39 ticks bring the idle count
    // to 99, one short of the threshold.
    const f32 held = angle;
    for (int i = 60; i < 99; i++)
        watch_controller_spin_tick(0, &idle, &speed, &angle);
    EXPECT_EQ(idle, 99);
    EXPECT_NEAR(angle, held, 1e-3f);
    EXPECT_GT(fabsf(angle), 0.5f);
    // ...then it springs back to rest.
    for (int i = 0; i < 400; i++)
        watch_controller_spin_tick(0, &idle, &speed, &angle);
    // The count stops at 100 though 400 more ticks have passed.
    EXPECT_EQ(idle, 100);
    EXPECT_NEAR(angle, 0.0f, 1e-3f);
}

TEST_F(WatchPad, TwoPadsSpinEachWithItsOwnStick) {
    g_ConnectedControllers = 3;
    style(4);
    ASSERT_TRUE(controllerCheckDualControllerTypesAllowed());
    const s32 second = portWatchSecondPad();
    // If the second pad were slot 0, the push below would land on the first pad's sample and the
    // checks for a still first pad would mean nothing.
    ASSERT_NE(second, 0);
    watch_item_is_actively_selected = 1;
    controller_options_index = 1;
    WatchPadState::pad(second, 0, 0, -80, 40);
    Gfx list[2048];
    for (int i = 0; i < 5; i++) {
        // Each draw starts at the head of the buffer again, so the limit of 2048 commands applies
        // to a single draw. Drawing also advances the spin, which is why the checks below can
        // count five idle frames.
        Gfx *end = draw_watch_controller(list);
        ASSERT_GE(end, list);
        ASSERT_LT(end, list + 2048);
    }
    EXPECT_EQ(g_WatchControllerSpinAngle, 0.0f);
    EXPECT_EQ(g_WatchControllerPitch, 0.0f);
    EXPECT_EQ(watch_controller_idle, 5);
    // Stick left is negative and the speed factor is too, so the angle grows upwards. Five frames
    // at no more than 16 degrees stay below half a turn, so wrapping can't flip the sign.
    EXPECT_GT(g_WatchController2SpinAngle, 0.0f);
    EXPECT_GT(g_WatchController2Pitch, 0.0f);
    EXPECT_EQ(watch_controller2_idle, 0);
}

TEST_F(WatchPad, TheListScrollsEasesAndSnapsWithinItsRows) {
    // The cursor is a fractional row and the index is its whole part, so 1.9 is still row 1. A
    // press or flick moves a whole row, a held button 0.1, and the snap goes 0.1 towards the row's
    // middle, as in 1.7 to 1.6. Beyond either end the excess shrinks to a quarter: with last row
    // 3, 5.0 is 2 too far and becomes 3.5.
    struct Step {
        const char *what;
        u16 held, pressed;
        s8 y;
        s32 field, enabled;
        f32 cursorIn;
        f32 cursorOut;
        s32 index;
    } steps[] = {
        {"down pressed", kDown, kDown, 0, 0, 1, 0.0f, 1.0f, 1},
        {"up pressed at the top", kUp, kUp, 0, 0, 1, 0.0f, 0.0f, 0},
        {"down pressed at the bottom", kDown, kDown, 0, 0, 1, 3.0f, 3.0f, 3},
        {"C-up held on a field", 0x0008, 0, 0, 1, 1, 2.0f, 1.9f, 1},
        {"held off a field", 0x0008, 0, 0, 0, 1, 2.0f, 2.0f, 2},
        {"stick flicked down", 0, 0, -20, 0, 1, 1.0f, 2.0f, 2},
        {"disabled", kDown, kDown, -90, 1, 0, 1.0f, 1.0f, 1},
        {"past the end", 0, 0, 0, 0, 0, 5.0f, 3.5f, 3},
        {"before the start", 0, 0, 0, 0, 0, -2.0f, -0.5f, 0},
        {"snap down to the row", 0, 0, 0, 1, 0, 1.7f, 1.6f, 1},
        {"snap up to the row", 0, 0, 0, 1, 0, 1.3f, 1.4f, 1},
        {"no snap off a field", 0, 0, 0, 0, 0, 1.3f, 1.3f, 1},
    };
    for (const Step &s : steps) {
        WatchPadState::pad(0, s.held, s.pressed, 0, s.y);
        portWatchMenuFieldSet(s.field);
        // Cleared for every step so that the stick's push counts as a new flick and not as one
        // already acted on.
        watch_stick_y_prev_active = 0;
        f32 cursor = s.cursorIn;
        // A start before the first row is raised to row 0, so the index handed in is never
        // negative.
        s32 index = (s32)fmaxf(0.0f, s.cursorIn), offset = 0, wanted = 0, settled = 0;
        watch_scroll_list(&cursor, &index, 4, &offset, &wanted, &settled, 0, s.enabled, 10);
        EXPECT_NEAR(cursor, s.cursorOut, 1e-5f) << s.what;
        EXPECT_EQ(index, s.index) << s.what;
        EXPECT_EQ(wanted, -10 * s.index) << s.what;
    }

    // The offset eases to the wanted row from either side without passing it.
    WatchPadState::pad(0, 0, 0, 0, 0);
    portWatchMenuFieldSet(0);
    for (s32 from : {0, -70}) {
        f32 cursor = from == 0 ? 7.0f : 0.0f;
        // Settled starts at 1 with the offset 70 away from its goal, so the first call has to
        // clear it. The index starts at 0 even when the cursor is at row 7; the call works it out
        // from the cursor.
        s32 index = 0, offset = from, wanted = 0, settled = 1;
        const s32 to = from == 0 ? -70 : 0;
        // Counts the calls after the first. The cap of 100 makes an offset that never arrives fail
        // the test instead of hanging it.
        s32 calls = 0;
        do {
            const s32 before = offset;
            watch_scroll_list(&cursor, &index, 8, &offset, &wanted, &settled, 0, 1, 10);
            EXPECT_EQ(wanted, to);
            EXPECT_LE(abs(offset - to), abs(before - to)) << "moves towards it";
            EXPECT_EQ(settled, offset == to);
        } while (!settled && ++calls < 100);
        EXPECT_EQ(offset, to);
        EXPECT_LT(calls, 20);
    }
}

TEST_F(WatchPad, TheStyleListFollowsTheStyleInForceAndOffersFourOrEight) {
    player *p = g_CurrentPlayer;
    ASSERT_NE(p, nullptr);
    Gfx list[1024];
    // Outside edit mode the list takes the style in force when it is one
    // of its rows.
    style(2);
    // Moves the list away from row 2 so the draw has something to correct. Both offsets are then
    // expected at -20, two rows of 10, after a single draw: following the style in force jumps
    // there without easing.
    p->cur_player_control_type_0 = 0;
    p->cur_player_control_type_2 = 0.0f;
    p->neg_vspacing_for_control_type_entry = p->cur_player_control_type_1 = 0;
    draw_controller_style_text(list);
    EXPECT_EQ(p->cur_player_control_type_0, 2);
    EXPECT_FLOAT_EQ(p->cur_player_control_type_2, 2.0f);
    EXPECT_EQ(p->neg_vspacing_for_control_type_entry, -20);
    EXPECT_EQ(p->cur_player_control_type_1, -20);
    // Rows are 14 high with Japanese text.
    j_text_trigger = 1;
    style(3);
    p->cur_player_control_type_0 = 0;
    draw_controller_style_text(list);
    EXPECT_EQ(p->neg_vspacing_for_control_type_entry, -42);
    j_text_trigger = 0;
    // A two-pad style in force is not a row of the four-row list.
    style(5);
    // Row 1 is neither the style in force nor the first row, so both a wrong follow to 5 and a
    // reset to 0 would show.
    p->cur_player_control_type_0 = 1;
    p->cur_player_control_type_2 = 1.0f;
    draw_controller_style_text(list);
    EXPECT_EQ(p->cur_player_control_type_0, 1);
    EXPECT_FLOAT_EQ(p->cur_player_control_type_2, 1.0f);

    // In edit mode on the list, d-pad down presses stop at the last row.
    struct Case {
        s32 count, last;
    } cases[] = {{4, 3}, {8, 7}};
    for (const Case &c : cases) {
        watch_control_style_count = c.count;
        style(0);
        watch_item_is_actively_selected = 1;
        controller_options_index = 0;
        // Twelve presses are more than the seven steps from the top to the bottom of the longer
        // list, so both lists run into their end.
        for (int i = 0; i < 12; i++) {
            WatchPadState::pad(0, kDown, kDown, 0, 0);
            draw_controller_style_text(list);
        }
        EXPECT_EQ(p->cur_player_control_type_0, c.last) << c.count;
        // With the button released the row stays put, and 30 draws give the offset time to ease to
        // its place, -70 for row 7.
        WatchPadState::pad(0, 0, 0, 0, 0);
        for (int i = 0; i < 30; i++)
            draw_controller_style_text(list);
        EXPECT_EQ(p->neg_vspacing_for_control_type_entry, -10 * c.last) << c.count;
        EXPECT_EQ(p->has_set_control_type_data, 1u);
        watch_item_is_actively_selected = 0;
    }
}

// The style chosen in the list, with the player's device in a slot.
class WatchPadDevice : public PadTest {
  protected:
    void SetUp() override {
        PadTest::SetUp();
        // Set before any pad is attached or portInputInit() runs in the test, and removed again in
        // TearDown because the environment outlives the fixture.
        setenv("QV_ALLOWANYPAD", "1", 1);
        banks.stagePlayers(1);
        portPlayerOptsResetForTest();
        state.save();
    }
    void TearDown() override {
        state.restore();
        portPlayerOptsResetForTest();
        unsetenv("QV_ALLOWANYPAD");
        PadTest::TearDown();
    }
    TestBanks banks;
    WatchPadState state;
};

TEST_F(WatchPadDevice, AChosenStyleIsStoredOnlyForADeviceWithItsOwnStyle) {
    struct Case {
        const char *what;
        bool attached;
        const char *style; // pad1_style
        // Style 1.1 is stored as 0 and automatic as -1. One step down stores 1 for the pad with
        // its own style; the other two keep what they had, though the list itself still moves to
        // row 1.
        s32 stored;        // pad1's raw style after one step down
    } cases[] = {
        {"a pad with its own style", true, "1.1", 1},
        {"a pad on automatic", true, "auto", -1},
        {"keyboard and mouse", false, "1.1", 0},
    };
    for (const Case &c : cases) {
        int index = -1;
        if (c.attached) index = attach(kXboxPad);
        // Runs after the pad is attached, so that slot 0 can pick it up, and before the style
        // option is set.
        portInputInit();
        portInputSetOption("pad1_style", c.style);
        ASSERT_EQ(portInputSlotDevice(0), c.attached ? 1 : -1) << c.what;
        // Starts each case from style 1.1, so that one press down means row 1 whatever the case
        // before had chosen.
        cur_player_set_control_type(0);
        watch_control_style_count = 4;
        watch_item_is_actively_selected = 1;
        controller_options_index = 0;
        WatchPadState::pad(0, kDown, kDown, 0, 0);
        Gfx list[1024];
        draw_controller_style_text(list);
        EXPECT_EQ(g_CurrentPlayer->cur_player_control_type_0, 1) << c.what;
        EXPECT_EQ(portInputStyleRaw(0), c.stored) << c.what;
        // The last case needs a slot without a device, so the pad must not stay attached from one
        // case to the next.
        if (index >= 0) detach(index);
        portInputSetOption("pad1_style", "auto");
    }
}

} // namespace

} // namespace watchpad_test
