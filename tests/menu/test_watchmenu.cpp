// The solo watch menu's input and its tabs' own input and geometry: the stick
// latches, auto-repeat at any tick length, closing, the tab ring with its
// beeps and zooms, the static flash, the pulses, the abort, option values,
// the volume sliders, the inventory list, and what the status, inventory and
// briefing tabs draw.
#include "player/items_fixture.h"

#include "boss.h"
#include "game/core/frametiming.h"
#include "game/menu/menu_frontend.h"
#include "game/core/dyn.h"
#include "game/menu/lang.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/text.h"
#include "game/menu/playeropts.h"
#include "game/menu/watchmenu_draw.h"
#include "game/menu/watchdev.h"
#include "game/menu/watchmouse.h"
#include "game/menu/watchrows.h"
#include "game/menu/watchmenu_state.h"
#include "game/player/inventory.h"
#include "game/player/jarnwatch.h"
#include "game/prop/objective.h"
#include "game/prop/setupfile.h"
#include "menu/text_fixture.h"
#include "random.h"
#include "settings/settings_internal.h"
#include "snd.h"
#include "test_root.h"

#include <math.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <vector>

namespace watchmenu_test {

namespace {

struct FakePad {
    u16 pressed, held;
    s8 x, y, prevX, prevY;
};
FakePad gPad;

// The overlap with the asked mask is returned, and pads other than 0 have nothing pressed.
u16 fakePressed(s32 pad, u16 mask) { return pad == 0 ? (u16)(gPad.pressed & mask) : 0; }
u16 fakeHeld(s32 pad, u16 mask) { return pad == 0 ? (u16)(gPad.held & mask) : 0; }
s8 fakeX(s32) { return gPad.x; }
s8 fakeY(s32) { return gPad.y; }
s8 fakePrevX(s32) { return gPad.prevX; }
s8 fakePrevY(s32) { return gPad.prevY; }
// The last tick's stick has its own callbacks here, which lets a test pose a swing from one side
// to the other between two ticks.
const WatchMenuInput kFake = {fakePressed, fakeHeld, fakeX, fakeY, fakePrevX, fakePrevY};

// Runs the solo watch menu on a fake pad. The menu works on globals shared with the rest of the
// game, so the fixture saves those its tests change, sets known values and puts the old ones back.
class WatchMenu : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        // The volumes and options handed to the settings are written to a
        // file of the test's own, and forgotten afterwards.
        char tmpl[] = "/tmp/qvwatchmenu.XXXXXX";
        // mkdtemp fills in the name inside the array itself, which is why tmpl is not a pointer to
        // a literal.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        videoIniTestSetPath((dir_ + "/qvmp.ini").c_str());
        savedStatic = s_CfgWatchStatic;
        savedDelta = portTickDelta;
        savedFrames = speedgraphframes;
        savedFolder = selected_folder_num;
        savedStage = g_MainStageNum;
        savedMusic = get_mTrack2Vol();
        savedSfx = call_sndGetSfxSlotFirstNaturalVolume();
        memcpy(savedOpts, game_options_entries, sizeof savedOpts);
        selected_folder_num = -1;
        // With the switch off no random flash can change the background green, so the colours the
        // tests expect stay fixed.
        s_CfgWatchStatic = 0;
        // 1.0 is one console frame per tick; the pulses and the auto-repeat are counted in such
        // frames.
        portTickDelta = 1.0f;
        speedgraphframes = 1;
        gPad = {};
        portWatchMenuTestSetInput(&kFake);
        watchMenuResetForTest();
        portWatchMenuFieldSet(1);
        g_sndTestLog.askedCount = 0;
    }
    void TearDown() override {
        portWatchMenuTestSetInput(nullptr);
        watchMenuResetForTest();
        portWatchMenuFieldSet(0);
        s_CfgWatchStatic = savedStatic;
        portTickDelta = savedDelta;
        speedgraphframes = savedFrames;
        selected_folder_num = savedFolder;
        g_MainStageNum = savedStage;
        set_mTrack2Vol(savedMusic);
        call_sndApplyVolumeAllSfxSlot(savedSfx);
        memcpy(game_options_entries, savedOpts, sizeof savedOpts);
        // Some tests set these three directly. Clearing them here also covers a test that left
        // early on a failed assertion.
        sPortWatchAteClick = 0;
        g_portWatchHoverTab = -1;
        j_text_trigger = 0;
        settingsResetForTest();
        testRootReset();
        std::filesystem::remove_all(dir_);
        ItemsTest::TearDown();
    }
    // One input tick with this pad; the stick's sample becomes last tick's.
    static void tick(u16 pressed = 0, u16 held = 0, s8 x = 0, s8 y = 0) {
        gPad.pressed = pressed;
        gPad.held = (u16)(held | pressed);
        gPad.x = x;
        gPad.y = y;
        watch_menu_input_tick();
        gPad.prevX = x;
        gPad.prevY = y;
        gPad.pressed = 0;
    }
    // Counts the tab beeps since askedCount was last zeroed. Requests beyond the log's
    // SND_TEST_ASKED entries are not stored and so not counted.
    static s32 beeps() {
        s32 n = 0;
        for (s32 i = 0; i < g_sndTestLog.askedCount && i < SND_TEST_ASKED; i++)
            if (g_sndTestLog.asked[i] == CAMERA_BEEP1_SFX) n++;
        return n;
    }
    std::string dir_;
    s32 savedStatic, savedFrames, savedFolder, savedStage, savedMusic, savedSfx;
    f32 savedDelta;
    game_options savedOpts[PLAYER_OPTION_COUNT];
};

// There are two resets of different depth: opening the watch returns it to the status tab, outside
// edit mode, with the briefing on its objectives, while the start of a stage also forgets the
// option index.
TEST_F(WatchMenu, StageStartAndOpeningValues) {
    watch_screen_index = 3;
    game_options_index = 2;
    watch_inventory_cursor_pos = 1.5f;
    mission_brief_index = 1;
    watch_item_is_actively_selected = 1;
    init_watch_on_open();
    EXPECT_EQ(watch_screen_index, 0u);
    EXPECT_EQ(watch_item_is_actively_selected, 0);
    EXPECT_EQ(mission_brief_index, BRIEF_INDEX_OBJECTIVES);
    // Opening keeps the option indices and the list position.
    EXPECT_EQ(game_options_index, 2u);
    EXPECT_FLOAT_EQ(watch_inventory_cursor_pos, 1.5f);
    init_watch_at_start_of_stage();
    EXPECT_EQ(game_options_index, 0u);
    EXPECT_EQ(watch_control_style_count, 8);
    EXPECT_EQ(g_WatchBackgroundGreen, WATCH_GREEN_CALM);
    EXPECT_EQ(watch_status_pulse_colour, 0x00FF00A0u);
    EXPECT_EQ(sPortWatchPendingPage, -1);
    EXPECT_EQ(mission_failed_or_aborted, 0);
}

// A latch of 0 blocks the stick until it comes back within 10 of the centre, or until this sample
// and the last lie more than 10 out on opposite sides. At x -30 after 40 it re-arms; at x -11
// after 5 it does not, since 5 was never past the other side.
TEST_F(WatchMenu, LeftRightLatchRearmsOnlyInTheCentreOrOnASwingThrough) {
    struct Row {
        s8 x, prevX;
        u32 after;
    } rows[] = {
        {0, 60, 1}, {10, 60, 1}, {-10, -60, 1}, // back within ±10
        {30, 60, 0}, {-50, -20, 0},             // still pushed the same way
        {-30, 40, 1}, {30, -40, 1},             // swung through the centre
        {-11, 5, 0}, {11, -10, 0},              // the last sample was not past the other side
    };
    for (const Row &r : rows) {
        // Starting from 0 makes a 1 afterwards proof that this very tick armed the latch.
        controlstick_lr_enabled = 0;
        gPad.prevX = r.prevX;
        gPad.x = r.x;
        watch_screen_index = 99; // no tab input
        watch_menu_input_tick();
        EXPECT_EQ(controlstick_lr_enabled, r.after) << "x " << (int)r.x << " prev " << (int)r.prevX;
    }
}

// The repeat counts frames and not ticks. With 0.5 frames a tick the first step comes at tick 48,
// with 2.0 at tick 12, and both are frame 24.
TEST_F(WatchMenu, AutoRepeatStepsAfter24FramesThenEvery6AtAnyTickLength) {
    for (f32 delta : {0.5f, 1.0f, 2.0f}) {
        watchMenuResetForTest();
        watch_screen_index = 99;
        portTickDelta = delta;
        // 60 console frames of holding down after the first held tick.
        const s32 ticks = (s32)(60.0f / delta) + 1;
        std::vector<s32> frames;
        for (s32 t = 0; t < ticks; t++) {
            // Down is passed as held and not as pressed, so what is recorded is the repeat alone.
            // Entry 0 of port_watch_rep is up and entry 1 is down.
            tick(0, 0x0400);
            EXPECT_EQ(port_watch_rep[0], 0);
            if (port_watch_rep[1]) frames.push_back((s32)lroundf((f32)t * delta));
        }
        EXPECT_EQ(frames, (std::vector<s32>{24, 30, 36, 42, 48, 54, 60})) << "tick length " << delta;
        // Letting go starts again from nothing.
        tick();
        tick(0, 0x0400);
        EXPECT_EQ(port_watch_rep[1], 0);
    }
}

// The input tick does not close anything itself; it sets the player's flag to 1, and nothing but
// Start does so here.
TEST_F(WatchMenu, StartClosesTheWatch) {
    g_CurrentPlayer->open_close_solo_watch_menu = 0;
    tick(0x4000); // B no longer closes it
    EXPECT_EQ(g_CurrentPlayer->open_close_solo_watch_menu, 0);
    tick(WATCH_BTN_START);
    EXPECT_EQ(g_CurrentPlayer->open_close_solo_watch_menu, 1);
}

// Tabs 0 to 4 are status, inventory, controls, game options and briefing, in a ring. The zoom
// belongs to the tab being entered: 5.9 for status, 4.6 for inventory and briefing, 3.95 for the
// two option tabs. Between controls and game options there is neither beep nor zoom.
TEST_F(WatchMenu, TabRingBeepsAndZooms) {
    struct Row {
        const char *what;
        u32 from;
        // Right is d-pad right (0x0100), C-right (0x0001) or R (0x0010); left is d-pad left
        // (0x0200) or C-left (0x0002). With left and right pressed on status both tests run, hence
        // two beeps, and right sets the tab last.
        u16 pressed, held;
        s8 x;
        u32 to;
        s32 beeps;
        f32 zoom; // 0: no zoom
    } rows[] = {
        {"status d-pad right", 0, 0x0100, 0, 0, 1, 1, 4.6f},
        {"status R", 0, 0x0010, 0, 0, 1, 1, 4.6f},
        {"status stick left", 0, 0, 0, -60, 4, 1, 4.6f},
        {"status both ways: left first", 0, 0x0300, 0, 0, 1, 2, 4.6f},
        {"inventory right", 1, 0x0100, 0, 0, 2, 1, 3.95f},
        {"inventory left", 1, 0x0001 << 1, 0, 0, 0, 1, 5.9f},
        {"controls right is silent", 2, 0x0010, 0, 0, 3, 0, 0},
        {"game options left is silent", 3, 0x0002, 0, 0, 2, 0, 0},
        {"controls left", 2, 0x0200, 0, 0, 1, 1, 4.6f},
        {"game options right", 3, 0x0001, 0, 0, 4, 1, 4.6f},
        {"briefing left", 4, 0x0200, 0, 0, 3, 1, 3.95f},
        {"briefing right", 4, 0x0100, 0, 0, 0, 1, 5.9f},
        {"Z holds controls", 2, 0x0100, WATCH_BTN_Z, 0, 2, 0, 0},
        {"Z holds game options", 3, 0x0200, WATCH_BTN_Z, 0, 3, 0, 0},
    };
    for (const Row &r : rows) {
        watchMenuResetForTest();
        watch_screen_index = r.from;
        // The stick can move a tab only when the latch is armed, and the tick before may have
        // spent it.
        controlstick_lr_enabled = 1;
        // Cleared so that a zoomintimemax still at 0 afterwards means no zoom was started.
        g_CurrentPlayer->zoomintime = g_CurrentPlayer->zoomintimemax = 0.0f;
        g_CurrentPlayer->zoominfovynew = 0.0f;
        g_sndTestLog.askedCount = 0;
        // The last sample equals the new one, so the latch cannot be re-armed by a swing within
        // this tick.
        gPad.prevX = r.x;
        tick(r.pressed, r.held, r.x);
        EXPECT_EQ(watch_screen_index, r.to) << r.what;
        EXPECT_EQ(beeps(), r.beeps) << r.what;
        if (r.zoom > 0) {
            EXPECT_FLOAT_EQ(g_CurrentPlayer->zoominfovynew, r.zoom) << r.what;
            EXPECT_FLOAT_EQ(g_CurrentPlayer->zoomintimemax, 15.0f) << r.what;
        } else {
            EXPECT_FLOAT_EQ(g_CurrentPlayer->zoomintimemax, 0.0f) << r.what;
        }
    }
}

TEST_F(WatchMenu, AHeldStickMovesOneTab) {
    controlstick_lr_enabled = 1;
    // 40 ticks are well past the 24 frames after which up and down start to repeat, so this also
    // shows that left and right have no repeat.
    for (s32 t = 0; t < 40; t++) tick(0, 0, 80);
    EXPECT_EQ(watch_screen_index, 1u);
    tick(0, 0, 0); // back to the centre
    tick(0, 0, 80);
    EXPECT_EQ(watch_screen_index, 2u);
}

// The flash comes when a random draw is above 0xF800 * 65536, that is for about 2048 of 65536
// values or 1 in 32. Over 3200 calls that is around 100, and the bounds allow half to twice as
// many.
TEST_F(WatchMenu, StaticFlashFollowsTheDrawsOnlyWithTheSwitchOn) {
    for (s32 on : {0, 1}) {
        s_CfgWatchStatic = on;
        randomSetSeed(7);
        s32 flashes = 0, expected = 0;
        for (s32 i = 0; i < 3200; i++) {
            // Looks ahead at the next random number and puts the seed back, so the menu draws the
            // same number and each flash can be predicted.
            const u64 seed = g_randomSeed;
            const u32 draw = randomGetNext();
            g_randomSeed = seed;
            if (on && draw > 0xF800u * 65536u) expected++;
            // Back to calm before each call, so a green of 128 afterwards can only be a new flash.
            g_WatchBackgroundGreen = WATCH_GREEN_CALM;
            watch_page_change_effects();
            if (g_WatchBackgroundGreen == 128) flashes++;
        }
        EXPECT_EQ(flashes, expected);
        if (on) {
            EXPECT_GT(flashes, 100 / 2);
            EXPECT_LT(flashes, 100 * 2);
        } else {
            EXPECT_EQ(flashes, 0);
        }
    }
}

// After a flash the green climbs back by 0 to 3 in this first tick, and the scan line's strength
// follows from it: at green 130 it is (224 - 130) * 4 = 376, and at 224 it is 0.
TEST_F(WatchMenu, StaticRecoversAndTheScanLineWraps) {
    watch_screen_index = 99;
    g_WatchBackgroundGreen = 128;
    // One step further down the line leaves the range and starts again at the top, at 342.
    g_WatchStaticScanlineY = -340;
    tick();
    EXPECT_GE(g_WatchBackgroundGreen, 128);
    EXPECT_LE(g_WatchBackgroundGreen, 131);
    EXPECT_EQ(g_WatchStaticScanlineAlpha, (u32)((224 - g_WatchBackgroundGreen) * 4));
    EXPECT_EQ(g_WatchStaticScanlineY, 342);
    for (s32 t = 0; t < 200; t++) tick();
    EXPECT_EQ(g_WatchBackgroundGreen, WATCH_GREEN_CALM);
    EXPECT_EQ(g_WatchStaticScanlineAlpha, 0u);
}

// Both pulses hold for 11 ticks, then lose 16 of their green each tick: 255, 239 and so on down to
// 111 (0x6F). The next tick jumps back to 255 and sets the wait to 15.
TEST_F(WatchMenu, PulsesStepDownThenReturn) {
    watch_screen_index = 99;
    for (s32 t = 0; t < 11; t++) tick();
    EXPECT_EQ(watch_status_pulse_colour, 0x00FF00A0u);
    EXPECT_EQ(watch_objective_pulse_green, 255);
    tick();
    EXPECT_EQ(watch_status_pulse_colour, 0x00EF00A0u);
    EXPECT_EQ(watch_objective_pulse_green, 239);
    for (s32 t = 0; t < 8; t++) tick();
    EXPECT_EQ(watch_status_pulse_colour, 0x006F00A0u);
    tick();
    EXPECT_EQ(watch_status_pulse_colour, 0x00FF00A0u);
    EXPECT_EQ(watch_status_pulse_wait, 15);
    EXPECT_EQ(watch_objective_pulse_green, 255);
    EXPECT_EQ(watch_objective_pulse_wait, 15);
}

TEST_F(WatchMenu, AbortDialogCancelsThenAborts) {
    // Stays pressed over the three calls below, so each call counts as another A: open, close,
    // open.
    gPad.pressed = gPad.held = WATCH_BTN_A;
    watch_confirm_button_tick(); // A opens the dialog on CANCEL
    EXPECT_EQ(watch_item_is_actively_selected, 1);
    EXPECT_EQ(watch_abort_confirm_selected, 0);
    watch_confirm_button_tick(); // A again closes it
    EXPECT_EQ(watch_item_is_actively_selected, 0);
    watch_confirm_button_tick();
    gPad = {};
    // The choice is moved by the drawing function, which reads the stick itself. The dialog
    // therefore has to be drawn once before A can confirm the abort.
    gPad.x = 80;
    static Gfx list[512];
    draw_abort_cancel_confirm(list); // stick right highlights CONFIRM
    EXPECT_EQ(watch_abort_confirm_selected, 1);
    mission_failed_or_aborted = 0;
    // A on CONFIRM marks the mission aborted, sends the game to the title stage and puts the
    // dialog back to CANCEL outside edit mode, ready for its next opening.
    tick(WATCH_BTN_A, 0, 80);
    EXPECT_EQ(mission_failed_or_aborted, 1);
    EXPECT_EQ(g_MainStageNum, BOSS_TITLE_STAGE);
    EXPECT_EQ(watch_abort_confirm_selected, 0);
    EXPECT_EQ(watch_item_is_actively_selected, 0);
}

// The flag works for one click: the confirm that finds it set does nothing but clear it, so the
// next A counts again.
TEST_F(WatchMenu, ClickTakenByTheMouseIsIgnored) {
    sPortWatchAteClick = 1;
    gPad.pressed = WATCH_BTN_A;
    watch_confirm_button_tick();
    EXPECT_EQ(watch_item_is_actively_selected, 0);
    EXPECT_EQ(sPortWatchAteClick, 0);
}

// Values stop at both ends and do not wrap. The screen option has three, 0 to 2, so right from 2
// stays at 2; auto-aim has two. C-right (0x0001) and L (0x0020) step like the d-pad.
TEST_F(WatchMenu, OptionValuesStepWithinTheirLabels) {
    struct Row {
        s32 option;
        u32 from;
        u16 pressed;
        u32 to;
    } rows[] = {
        {PLAYER_OPTION_AUTOAIM, 1, 0x0100, 1}, // two values: right on the second stays
        {PLAYER_OPTION_AUTOAIM, 1, 0x0200, 0},
        {PLAYER_OPTION_AUTOAIM, 0, 0x0200, 0},
        {PLAYER_OPTION_SCREEN, 0, 0x0100, 1},
        {PLAYER_OPTION_SCREEN, 1, 0x0001, 2},
        {PLAYER_OPTION_SCREEN, 2, 0x0100, 2},
        {PLAYER_OPTION_SCREEN, 2, 0x0020, 1},
    };
    watch_item_is_actively_selected = 1;
    for (const Row &r : rows) {
        game_options_entries[r.option].current_value = r.from;
        gPad.pressed = r.pressed;
        game_option_toggle_input(r.option);
        EXPECT_EQ(game_options_entries[r.option].current_value, r.to) << r.option << " from " << r.from;
    }
    // Outside edit mode nothing changes.
    watch_item_is_actively_selected = 0;
    game_options_entries[PLAYER_OPTION_SCREEN].current_value = 0;
    gPad.pressed = 0x0100;
    game_option_toggle_input(PLAYER_OPTION_SCREEN);
    EXPECT_EQ(game_options_entries[PLAYER_OPTION_SCREEN].current_value, 0u);
}

// The current value is bright and the others dim. Row state 2 gives the current one a lighter
// green, while states 0 and 1 look the same. The Japanese layout spreads the three screen labels
// wider.
TEST_F(WatchMenu, OptionValueLabelsMarkTheCurrentValue) {
    struct Row {
        s32 option, japanese, rowstate;
        u32 value;
        std::vector<s32> centres;
        std::vector<u32> colours;
    } rows[] = {
        {PLAYER_OPTION_SCREEN, 0, 0, 1, {180, 225, 270}, {0x00800080u, 0x00FF00B0u, 0x00800080u}},
        {PLAYER_OPTION_SCREEN, 1, 1, 2, {170, 220, 270}, {0x00800080u, 0x00800080u, 0x00FF00B0u}},
        {PLAYER_OPTION_AUTOAIM, 0, 2, 0, {200, 250}, {0xA0FFA0F0u, 0x00800080u}},
        {PLAYER_OPTION_RATIO, 1, 0, 1, {190, 250}, {0x00800080u, 0x00FF00B0u}},
    };
    // Known character widths make the centres below exact numbers. The object has to live as long
    // as the drawing goes on.
    FixedWidthFonts fonts;
    for (const Row &r : rows) {
        j_text_trigger = r.japanese;
        game_options_entries[r.option].current_value = r.value;
        static Gfx list[512];
        textDrawLogClear();
        draw_toggle_option_values(list, 100, r.option, r.rowstate);
        std::vector<TextDrawCall> drawn;
        for (s32 i = 0; i < textDrawLogCount(); i++)
            if (textDrawLogAt(i)->kind == 'T') drawn.push_back(*textDrawLogAt(i));
        // Stops here on a wrong count, because the loop below uses the same index for the drawn
        // texts and the expected columns.
        ASSERT_EQ(drawn.size(), r.colours.size()) << r.option;
        for (size_t i = 0; i < drawn.size(); i++) {
            s32 h = 0, w = 0;
            textMeasure(&h, &w, drawn[i].text, ptrFontBankGothicChars, ptrFontBankGothic, 10);
            // Labels are centred on their columns, so the left edge varies with the text while x +
            // w / 2 does not.
            EXPECT_EQ(drawn[i].x + w / 2, r.centres[i]) << r.option << " value " << i;
            EXPECT_EQ(drawn[i].y, 100);
            EXPECT_EQ(drawn[i].rgba, r.colours[i]) << r.option << " value " << i;
        }
    }
    j_text_trigger = 0;
}

// The green byte tells the state: 0xF0 for the current tab, 0xA0 for it in edit mode, 0xB0 for
// another tab under the mouse and 0x70 for the rest. The current tab wins over hovering.
TEST_F(WatchMenu, TabRectangleColours) {
    WatchRectangle rects[5] = {};
    g_portWatchHoverTab = 3;
    set_page_rectangle_colors(1, rects);
    EXPECT_EQ(rects[1].vtx[2].rgba[1], 0xF0);
    EXPECT_EQ(rects[3].vtx[0].rgba[1], 0xB0);
    EXPECT_EQ(rects[0].vtx[3].rgba[1], 0x70);
    watch_item_is_actively_selected = 1;
    g_portWatchHoverTab = 1; // hovering the current tab changes nothing
    set_page_rectangle_colors(1, rects);
    EXPECT_EQ(rects[1].vtx[0].rgba[1], 0xA0);
    EXPECT_EQ(rects[3].vtx[0].rgba[1], 0x70);
    g_portWatchHoverTab = -1;
}

// --- Tabs ----------------------------------------------------------------------------------------

struct Span {
    s32 left, right;
};
// Vertices 0 and 2 of a four-vertex box lie on its left and right edges, which is enough to
// measure it.
Span spanOf(const Vertex *r) { return {r[0].coord[0], r[2].coord[0]}; }

// Three boxes share twelve vertices: the empty track, the filled part and a soft edge between
// them. They always join: at half, the fill ends at 56, the soft edge runs to 98 and the track
// starts there. At full, the track and the soft edge shrink to nothing at 301.
TEST(WatchSlider, VerticesAtEmptyHalfAndFull) {
    struct Row {
        f32 fill;
        Span track, full, soft;
        // The fill brightens with the volume: 128 + 96 * fill, so half gives 176 and full gives
        // 224.
        u8 fillGreen;
    } rows[] = {
        {0.0f, {-131, 301}, {-167, -167}, {-167, -131}, 128},
        {0.5f, {98, 301}, {-167, 56}, {56, 98}, 176},
        {1.0f, {301, 301}, {-167, 301}, {301, 301}, 224},
    };
    for (const Row &r : rows) {
        Vertex v[12] = {};
        update_volume_slider_verts(v, r.fill, 30);
        EXPECT_EQ(spanOf(v).left, r.track.left) << r.fill;
        EXPECT_EQ(spanOf(v).right, r.track.right) << r.fill;
        EXPECT_EQ(spanOf(v + 4).left, r.full.left) << r.fill;
        EXPECT_EQ(spanOf(v + 4).right, r.full.right) << r.fill;
        EXPECT_EQ(spanOf(v + 8).left, r.soft.left) << r.fill;
        EXPECT_EQ(spanOf(v + 8).right, r.soft.right) << r.fill;
        EXPECT_EQ(v[4].rgba[1], r.fillGreen) << r.fill;
        EXPECT_EQ(v[8].rgba[1], r.fillGreen) << r.fill; // soft edge starts in the fill colour
        EXPECT_EQ(v[10].rgba[1], 0x70) << r.fill;        // and ends in the base colour
        EXPECT_EQ(v[0].rgba[3], 0xE0) << r.fill;
    }
}

// A push and its mirror move the volume by the same amount: 71 adds 1843 and -71 takes 1843 away.
// Rounding down would make the negative side larger. A push of 7 does nothing, and the result
// stays within 0 to 32767.
TEST_F(WatchMenu, SliderQuotientsTruncateTowardZero) {
    struct Row {
        s8 x;
        u16 held;
        s32 from, to;
    } rows[] = {
        {8, 0, 16000, 16029},   {-8, 0, 16000, 15971}, {69, 0, 16000, 17813},  {71, 0, 16000, 17843},
        {-71, 0, 16000, 14157}, {7, 0, 16000, 16000},  {0, 0x0100, 32000, 32767}, {0, 0x0200, 500, 0},
    };
    for (const Row &r : rows) {
        gPad.x = r.x;
        gPad.held = r.held;
        s32 v = r.from;
        watch_adjust_volume_slider(&v);
        EXPECT_EQ(v, r.to) << (int)r.x;
    }
}

// The cursor position counts rows, and the middle of row 0 is 0.5. With one entry, down at frame 3
// and up at frame 6 have nowhere to go, so the cursor settles there again.
TEST_F(WatchMenu, OneEntryInventorySnapsToTheMiddle) {
    jarninvReinitInv();
    jarninvAddInvItem(1);
    ASSERT_EQ(jarninvCountTotalItemsInInv(), 1);
    watch_inventory_cursor_pos = 0.0f;
    for (s32 f = 0; f < 20; f++) {
        gPad.pressed = (f == 3) ? 0x0400 : (f == 6 ? 0x0800 : 0);
        game_options_inventory_navigation();
    }
    EXPECT_EQ(g_curWatchItemIndex, 0);
    EXPECT_NEAR(watch_inventory_cursor_pos, 0.5f, 0.051f);
    for (s32 f = 0; f < 40; f++) game_options_inventory_navigation();
    // Two 12-pixel lines down, the resting place of entry 0.
    EXPECT_EQ(watch_inventory_text_y, 24);
    EXPECT_TRUE(watch_inventory_text_is_settled);
}

// Start on the item already in hand leaves it alone, without flash or beep. A goes through the
// equip even for that item, so the player gets an answer to the press.
TEST_F(WatchMenu, StartOnTheHeldItemClosesWithoutEquippingAndARequipsWithAFlash) {
    jarninvReinitInv();
    g_curWatchItemIndex = 0;
    const s32 item = jarninvGetTextbyInvIndex(0);
    // The test means nothing unless the list's first entry is the weapon in the right hand, so it
    // stops if that is not so.
    ASSERT_EQ(getCurrentPlayerWeaponId(0), item);
    gPad.pressed = WATCH_BTN_START;
    watch_inventory_select_tick();
    EXPECT_EQ(watch_inventory_equip_flash, 0);
    EXPECT_EQ(beeps(), 0);
    gPad.pressed = WATCH_BTN_A;
    watch_inventory_select_tick();
    EXPECT_EQ(watch_inventory_equip_flash, 10);
    EXPECT_EQ(beeps(), 1);
}

// A closing line break belongs to the last line and does not open another one: "a\nb\n" has two
// lines.
TEST(WatchText, LastLineAndCountAndBoundedAppend) {
    EXPECT_EQ(watch_text_count_lines("a\nb\n"), 2);
    EXPECT_STREQ(watch_text_last_line("a\nbc\n"), "bc\n");
    EXPECT_STREQ(watch_text_last_line("abc"), "abc");
    char buf[8] = "ab";
    EXPECT_TRUE(watchTextAppend(buf, sizeof buf, "cd"));
    // The buffer holds 7 characters and the terminator. "abcd" leaves room for three more, so
    // "efg" is kept, the rest is cut and the result is false. A full buffer stays as it is.
    EXPECT_FALSE(watchTextAppend(buf, sizeof buf, "efghij"));
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_FALSE(watchTextAppend(buf, sizeof buf, "x"));
    EXPECT_STREQ(buf, "abcdefg");
}

// The briefing tab's objectives sub-page drawn into a display list with
// fixed-width fonts: each objective's status word and its colour.
class WatchBriefing : public WatchMenu {
protected:
    void SetUp() override {
        WatchMenu::SetUp();
        objectivesResetForTest();
        savedJapanese = j_text_trigger;
        j_text_trigger = 0;
        dynInitMemory();
        dynSwapBuffers();
        // Short invented words stand in for complete, incomplete and failed, each one different,
        // so a drawn text shows which status the page chose.
        langSetTextForTest(44072, "DONE");
        langSetTextForTest(44073, "OPEN");
        langSetTextForTest(44087, "LOST");
        langSetTextForTest(44092, "OBJECTIVES");
        langSetTextForTest(200, "Short\n");
        langSetTextForTest(201, "A long objective line that reaches past the middle\n");
    }
    void TearDown() override {
        objectivesResetForTest();
        j_text_trigger = savedJapanese;
        langSetTextForTest(0, nullptr);
        WatchMenu::TearDown();
    }
    // Objective n with text id (0: none) and a recorded status.
    void objective(s32 n, u16 text, OBJECTIVESTATUS status) {
        u32 *w = records[n];
        objective_entry *e = (objective_entry *)w;
        e->hdr.type = PROPDEF_OBJECTIVE_START;
        e->menu = (u32)n;
        e->text = text;
        ((PropDefHeaderRecord *)&w[4])->type = PROPDEF_OBJECTIVE_END;
        // Text id 0 leaves the entry out of the objective list, so the objective has a status but
        // no text.
        if (text) add_ptr_to_objective(e);
        objectiveStatuses[n] = status;
        // objective_count is the highest objective number and not how many there are: objectives 0
        // and 1 give 1.
        if (objective_count < n) objective_count = n;
    }
    // The texts drawn that end with the word, in order.
    static std::vector<TextDrawCall> drawnEndingWith(const char *word) {
        std::vector<TextDrawCall> out;
        const size_t n = strlen(word);
        for (s32 i = 0; i < textDrawLogCount(); i++) {
            const TextDrawCall *t = textDrawLogAt(i);
            const size_t len = strlen(t->text);
            if (t->kind == 'T' && len >= n && strcmp(t->text + len - n, word) == 0) out.push_back(*t);
        }
        return out;
    }
    // Draws the objectives sub-page into an empty log. No zoom may be running, because a zoom
    // hides the page's texts, and the sub-page is set each time because the navigation may have
    // moved it.
    void drawBriefing() {
        static Gfx list[4096];
        textDrawLogClear();
        g_CurrentPlayer->zoomintime = g_CurrentPlayer->zoomintimemax = 0.0f;
        watch_screen_index = WATCH_INDEX_MISSION_BRIEFING;
        mission_brief_index = BRIEF_INDEX_OBJECTIVES;
        draw_watch_mission_briefing_page(list, nullptr);
    }
    // The game keeps pointers into these records, so they live in the fixture until TearDown has
    // reset the objectives.
    u32 records[4][8] = {};
    s32 savedJapanese;
    FixedWidthFonts fonts;
};

// The status is placed by the line breaks in front of it and not by its own y. "DONE" after one
// break shares the short text's line; after four breaks it stands under the long one.
TEST_F(WatchBriefing, StatusSitsOnAShortLastLineAndBelowALongOne) {
    // Objectives without criteria are complete.
    objective(0, 200, OBJECTIVESTATUS_COMPLETE);
    objective(1, 201, OBJECTIVESTATUS_COMPLETE);
    drawBriefing();
    std::vector<TextDrawCall> words = drawnEndingWith("DONE");
    ASSERT_EQ(words.size(), 2u);
    // "a: Short" is one line below the heading: its status shares that line.
    EXPECT_STREQ(words[0].text, " \nDONE");
    // The long one's last line passes the middle: its status goes one line
    // further down, after the first objective's two-line gap.
    EXPECT_STREQ(words[1].text, " \n \n \n\nDONE");
    EXPECT_EQ(words[0].x, 175);
    EXPECT_EQ(words[0].rgba, 0xA0FFA0F0u);
}

TEST_F(WatchBriefing, FailedAndOpenWordColoursInBothLanguages) {
    objective(0, 0, OBJECTIVESTATUS_FAILED);
    objective(1, 0, OBJECTIVESTATUS_INCOMPLETE);
    // The open word takes its green from the objective pulse, so 0x90 here turns up as 0x409040FF
    // in either language. The failed word is the one whose colour depends on the language.
    watch_objective_pulse_green = 0x90;
    for (s32 japanese : {0, 1}) {
        j_text_trigger = japanese;
        drawBriefing();
        std::vector<TextDrawCall> lost = drawnEndingWith("LOST"), open = drawnEndingWith("OPEN");
        ASSERT_EQ(lost.size(), 1u) << japanese;
        ASSERT_EQ(open.size(), 1u) << japanese;
        EXPECT_EQ(lost[0].rgba, japanese ? 0xA0FFA0F0u : 0x00FF00B0u);
        EXPECT_EQ(open[0].rgba, 0x409040FFu);
    }
}

// Up and down are tested one after the other and not as alternatives. With both pressed on the
// background page the down test has the last word, so the result is the first character page and
// not the objectives.
TEST_F(WatchBriefing, DownOnObjectivesGoesToTheBackgroundAndUpFromItWrapsThenFollowsDown) {
    mission_brief_index = BRIEF_INDEX_OBJECTIVES;
    gPad.pressed = 0x0400;
    mission_brief_objectives_navigation();
    EXPECT_EQ(mission_brief_index, BRIEF_INDEX_BACKGROUND);
    gPad.pressed = 0x0800;
    mission_brief_background_navigation();
    EXPECT_EQ(mission_brief_index, BRIEF_INDEX_OBJECTIVES);
    gPad.pressed = 0x0C00; // both: up then the down test in the same tick
    mission_brief_index = BRIEF_INDEX_BACKGROUND;
    mission_brief_background_navigation();
    EXPECT_EQ(mission_brief_index, BRIEF_INDEX_CHARACTER1);
}

// The cut loses the text's end, so the drawn text ends in "x". The status word must still follow,
// once.
TEST_F(WatchBriefing, AnObjectiveTextLongerThanTheBufferIsCut) {
    // Static, so the characters outlast the test body that hands out the pointer to them.
    static std::string huge(6000, 'x');
    langSetTextForTest(202, huge.c_str());
    objective(0, 202, OBJECTIVESTATUS_COMPLETE);
    drawBriefing();
    std::vector<TextDrawCall> words = drawnEndingWith("x");
    ASSERT_FALSE(words.empty());
    EXPECT_TRUE(drawnEndingWith("DONE").size() == 1u);
}

// The status and inventory tabs drawn with fixed-width fonts (every
// character 8 pixels wide): where each text and box sits and in which colour.
class WatchTabs : public WatchBriefing {
protected:
    // Gives the status labels and three items known texts through the text ids in their item
    // records. The first name is for the inventory list, the two titles for the status tab.
    void SetUp() override {
        WatchBriefing::SetUp();
        langSetTextForTest(44068, "ABORT");
        langSetTextForTest(44069, "CONFIRM");
        langSetTextForTest(44070, "CANCEL");
        langSetTextForTest(44071, "STATUS:");
        langSetTextForTest(44075, "VERSION");
        struct Names {
            s32 item;
            const char *name, *title1, *title2;
        } names[] = {{ITEM_KNIFE, "KNIFE\n", "HUNTING\n", "KNIFE\n"},
                     {ITEM_WPPK, "PPK\n", "PISTOL\n", "7.65MM\n"},
                     {ITEM_KEYCARD, "KEYCARD\n", "DOOR\n", "KEYCARD\n"}};
        for (const Names &n : names) {
            langSetTextForTest(gitem_structs[n.item].watch_equipment_text, n.name);
            langSetTextForTest(gitem_structs[n.item].upper_watch_text, n.title1);
            langSetTextForTest(gitem_structs[n.item].lower_watch_text, n.title2);
        }
        jarninvReinitInv();
        // The list does not follow the order of adding: it reads KNIFE, PPK, KEYCARD, at index 0,
        // 1 and 2.
        for (s32 item : {ITEM_WPPK, ITEM_KEYCARD, ITEM_KNIFE}) jarninvAddInvItem(item);
        g_WatchBackgroundGreen = WATCH_GREEN_CALM;
        g_CurrentPlayer->zoomintime = g_CurrentPlayer->zoomintimemax = 0.0f;
    }
    // Every drawing of exactly this text, in order (an outlined text is its
    // outline, then the text).
    static std::vector<TextDrawCall> drawn(const char *text) {
        std::vector<TextDrawCall> out;
        for (s32 i = 0; i < textDrawLogCount(); i++) {
            const TextDrawCall *t = textDrawLogAt(i);
            if (t->kind == 'T' && strcmp(t->text, text) == 0) out.push_back(*t);
        }
        return out;
    }
    // The boxes drawn in a colour.
    static std::vector<TextDrawCall> boxes(u32 rgba) {
        std::vector<TextDrawCall> out;
        for (s32 i = 0; i < textDrawLogCount(); i++) {
            const TextDrawCall *t = textDrawLogAt(i);
            if (t->kind == 'R' && t->rgba == rgba) out.push_back(*t);
        }
        return out;
    }
    // The texts drawn, quoted, for a failure's message.
    static std::string texts() {
        std::string out;
        for (s32 i = 0; i < textDrawLogCount(); i++) {
            const TextDrawCall *t = textDrawLogAt(i);
            if (t->kind != 'T') continue;
            out += " \"";
            for (const char *c = t->text; *c; c++) out += *c == '\n' ? std::string("\\n") : std::string(1, *c);
            out += "\"";
        }
        return out;
    }
    // Asks for exactly one drawing, so a text with an outline fails here. A failed count leaves
    // this helper but not the test that called it.
    static void expectAt(const char *text, s32 x, s32 y, u32 rgba) {
        std::vector<TextDrawCall> t = drawn(text);
        ASSERT_EQ(t.size(), 1u) << text << " among" << texts();
        EXPECT_EQ(t[0].x, x) << text;
        EXPECT_EQ(t[0].y, y) << text;
        EXPECT_EQ(t[0].rgba, rgba) << text;
    }
    // White text comes as a pair: the dark green outline first and the white letters over it.
    static void expectOutlinedWhite(const char *text) {
        std::vector<TextDrawCall> t = drawn(text);
        ASSERT_EQ(t.size(), 2u) << text << " among" << texts();
        EXPECT_EQ(t[0].rgba, 0x007000A0u) << text;
        EXPECT_EQ(t[1].rgba, 0xFFFFFFFFu) << text;
    }
    static void expectBox(u32 rgba, s32 x, s32 y, s32 x2, s32 y2) {
        std::vector<TextDrawCall> b = boxes(rgba);
        ASSERT_EQ(b.size(), 1u) << std::hex << rgba;
        EXPECT_EQ(b[0].x, x);
        EXPECT_EQ(b[0].y, y);
        EXPECT_EQ(b[0].x2, x2);
        EXPECT_EQ(b[0].y2, y2);
    }
    static void drawStatus() {
        static Gfx list[8192];
        textDrawLogClear();
        draw_watch_mission_status_page(list, nullptr);
    }
    static void drawInventory() {
        static Gfx list[8192];
        textDrawLogClear();
        draw_watch_inventory_page(list, nullptr);
    }
    // Entry index with the list scrolled onto it and the cursor in the
    // middle of its row: the list is settled from the first frame.
    static void settledOn(s32 index) {
        g_curWatchItemIndex = index;
        watch_inventory_cursor_pos = (f32)index + 0.5f;
        watch_inventory_text_y = (2 - index) * (j_text_trigger ? 14 : 12);
    }
};

// Only "STATUS:" keeps its place in both languages. The word after it starts at 81 + 56 + 4 = 141,
// or at 81 + 56 + 38 = 175 in Japanese.
TEST_F(WatchTabs, StatusTextsSitByLanguage) {
    struct Row {
        s32 japanese;
        s32 versionX, statusGap, abortY, cancelX, confirmX;
    } rows[] = {{0, 101, 4, 76, 136, 189}, {1, 96, 38, 79, 146, 204}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.japanese);
        j_text_trigger = r.japanese;
        drawStatus();
        expectAt("VERSION", r.versionX, 49, 0x00FF00B0u);
        expectAt("STATUS:", 81, 65, 0x00FF00B0u);
        // No objective left open: the complete word, after "STATUS:" (7
        // characters, 56 pixels) and the gap.
        expectAt("DONE", 81 + 56 + r.statusGap, 65, 0x00FF00B0u);
        // Outside edit mode the abort line is dim.
        expectAt("ABORT", 81, r.abortY, 0x00800080u);
        expectAt("CANCEL", r.cancelX, r.abortY, 0x00800080u);
        expectAt("CONFIRM", r.confirmX, r.abortY, 0x00800080u);
    }
}

TEST_F(WatchTabs, AnOpenObjectiveShowsThePulsingWord) {
    objective(0, 0, OBJECTIVESTATUS_INCOMPLETE);
    // A colour the pulse would not have by itself, so finding it on the word shows that the page
    // reads the pulse variable.
    watch_status_pulse_colour = 0x00C000B0u;
    drawStatus();
    EXPECT_TRUE(drawn("DONE").empty());
    expectAt("OPEN", 81 + 56 + 4, 65, 0x00C000B0u);
}

// In edit mode the abort line turns light, the chosen word is white with an outline and the other
// one takes the normal green, where both are dim outside it.
TEST_F(WatchTabs, TheAbortDialogLightsItsChoice) {
    watch_item_is_actively_selected = 1;
    for (s32 confirm : {0, 1}) {
        SCOPED_TRACE(confirm);
        watch_abort_confirm_selected = confirm;
        drawStatus();
        EXPECT_EQ(watch_abort_confirm_selected, confirm) << "no stick, no buttons: the choice stays";
        expectAt("ABORT", 81, 76, 0xA0FFA0F0u);
        expectOutlinedWhite(confirm ? "CONFIRM" : "CANCEL");
        expectAt(confirm ? "CANCEL" : "CONFIRM", confirm ? 136 : 189, 76, 0x00FF00B0u);
    }
}

TEST_F(WatchTabs, TheSelectedEntrysTitlesNotTheListPosition) {
    ASSERT_EQ(jarninvCountTotalItemsInInv(), 3);
    ASSERT_EQ(jarninvGetTextbyInvIndex(1), ITEM_WPPK);
    // The equipped entry is the PPK at 1 while the list stands on the key card at 2. The titles
    // must follow the first of these.
    jarninvSetCurEquippedItem(1);
    g_curWatchItemIndex = 2;
    drawStatus();
    expectAt("PISTOL\n", 96, 160, 0x00FF00B0u);
    expectAt("7.65MM\n", 96, 170, 0x00FF00B0u);
    EXPECT_TRUE(drawn("DOOR\n").empty());
}

TEST_F(WatchTabs, DuringAZoomOnlyTheFaceIsDrawn) {
    // A zoom is under way while zoomintime is below zoomintimemax.
    g_CurrentPlayer->zoomintime = 2.0f;
    g_CurrentPlayer->zoomintimemax = 10.0f;
    settledOn(1);
    // Entry 1 would rest at 12, so a list that moved during the zoom would leave 0.
    watch_inventory_text_y = 0;
    drawStatus();
    EXPECT_EQ(textDrawLogCount(), 0);
    drawInventory();
    EXPECT_EQ(textDrawLogCount(), 0);
    EXPECT_EQ(watch_inventory_text_y, 0) << "the list does not move either";
}

// The selected name lies two lines below the list's top whatever its index: 140 + 2 * 12 = 164, or
// 140 + 2 * 14 = 168 in Japanese. The bar is drawn around that row, and its width follows the
// widest name.
TEST_F(WatchTabs, InventoryListBoxesAndTheSettledName) {
    struct Row {
        s32 japanese;
        s32 boxBottom, barTop, barBottom, nameY;
    } rows[] = {{0, 200, 165, 175, 164}, {1, 210, 169, 181, 168}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.japanese);
        j_text_trigger = r.japanese;
        settledOn(1);
        drawInventory();
        // One name a line; the widest, "KEYCARD", is 56 pixels.
        expectAt("KNIFE\nPPK\nKEYCARD\n", 78, 140, 0x00AA00B0u);
        EXPECT_EQ(g_portWatchInvTextWidth, 56);
        expectBox(0x00000000u, 78, 140, 78 + 56, r.boxBottom);
        expectBox(0x00800050u, 75, r.barTop, 56 + 82, r.barBottom);
        expectAt("PPK\n", 78, r.nameY, 0xA0FFA0F0u);
    }
    // A name without its line break still takes one line.
    j_text_trigger = 0;
    // The page has to add the missing break itself, or the next name would run on in the same
    // line.
    langSetTextForTest(gitem_structs[ITEM_WPPK].watch_equipment_text, "PPK");
    drawInventory();
    expectAt("KNIFE\nPPK\nKEYCARD\n", 78, 140, 0x00AA00B0u);
}

TEST_F(WatchTabs, TheNameWaitsForTheListAndOnlyThenTakesAnEquip) {
    settledOn(2);
    watch_inventory_text_y = 24;  // still where entry 0 sat: it scrolls towards 0
    gPad.pressed = WATCH_BTN_A;
    drawInventory();
    EXPECT_TRUE(drawn("KEYCARD\n").empty());
    EXPECT_EQ(watch_inventory_equip_flash, 0) << "no equip while the list moves";
    // A must be up while the list scrolls, or the equip would happen on the first settled frame
    // and the check below would prove nothing.
    gPad.pressed = 0;
    s32 frames = 1;
    // Each draw clears the log, so the search looks at the latest frame alone. The limit of 20
    // keeps a list that does not settle from looping forever.
    for (; frames < 20 && drawn("KEYCARD\n").empty(); frames++) drawInventory();
    EXPECT_FALSE(drawn("KEYCARD\n").empty());
    EXPECT_EQ(watch_inventory_text_y, 0);
    gPad.pressed = WATCH_BTN_A;
    drawInventory();
    EXPECT_EQ(watch_inventory_equip_flash, 10);
    EXPECT_EQ(jarninvGetCurEquippedItem(), 2);
}

// The count goes down first and the name is drawn from the new value, so a flash of 1 already
// draws the plain name and 3 gives the outline.
TEST_F(WatchTabs, TheEquipFlashCountsDownBeforeTheNameIsDrawn) {
    struct Row {
        s32 flash, after;
        bool outlined;
    } rows[] = {{3, 2, true}, {1, 0, false}, {0, 0, false}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.flash);
        settledOn(0);
        watch_inventory_equip_flash = r.flash;
        drawInventory();
        EXPECT_EQ(watch_inventory_equip_flash, r.after);
        if (r.outlined) expectOutlinedWhite("KNIFE\n");
        else expectAt("KNIFE\n", 78, 164, 0xA0FFA0F0u);
    }
}

} // namespace

} // namespace watchmenu_test
