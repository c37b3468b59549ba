// The solo watch menu's state and input: stage start and opening, the
// per-tick input (close, latches, auto-repeat, pulses, item spin, static),
// the tab ring, the confirm button, the abort and the player options' values.
#include "game/menu/watchmenu_state.h"

#include "boss.h"
#include "debugmenu.h"
#include "game/core/frametiming.h"
#include "game/files/savefile.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/playeropts.h"
#include "game/menu/watchdev.h"
#include "game/menu/watchmouse.h"
#include "game/menu/watchrows.h"
#include "game/player/inventory.h"
#include "game/player/jarnwatch.h"
#include "game/player/movedata.h"
#include "game/player/player.h"
#include "port_input.h"
#include "port_joy.h"
#include "port_settings.h"
#include "port_watch.h"
#include "random.h"
#include "snd.h"

#include <stdio.h>
#include <stdlib.h>

// Keeps the solo watch menu's state and turns pad input into tab changes, edit mode and option
// values. Once a tick, watch_menu_input_tick deals with closing, pending pages and the mouse,
// refreshes the stick latches and repeat flags, and last hands control to the current tab. Acting
// on a sideways push clears the shared latch controlstick_lr_enabled, which is set again when the
// stick comes back, so one push gives one step. The edit mode in watch_item_is_actively_selected
// decides whether sideways input changes tabs or a value. The confirm button has its own tick,
// which toggles that mode or activates a row.
#define WATCH_PAD 0
#define PI_F 3.14159265358979f
// Stick thresholds: a firm push, a light one and the latch's centre band.
#define STICK_FIRM 45
#define STICK_LIGHT 15
#define STICK_CENTRE 10
// Auto-repeat: the first step after this many console frames, then every step.
#define REPEAT_FIRST 24.0f
#define REPEAT_STEP 6.0f
// Zoom of each tab and the zoom's length in ticks.
#define WATCH_ZOOM_TICKS 15.0f
// Indexed by tab number, so the order must follow the WATCH_INDEX values.
static const f32 kTabZoom[WATCH_INDEX_COUNT] = {5.9f, 4.6f, 3.95f, 3.95f, 4.6f};
// The status word's and the objectives' pulse.
#define PULSE_COLOUR_TOP 0x00FF00A0u
// Reaching this value restarts the pulse in the same tick, so it is never left in the variable:
// the ten steps from green FF end at 5F, and the dimmest shade that stays is 6F.
#define PULSE_COLOUR_BOTTOM 0x005F00A0u
#define PULSE_COLOUR_STEP 0x100000u
#define PULSE_GREEN_TOP 255
#define PULSE_GREEN_BOTTOM 95
#define PULSE_GREEN_STEP 16
#define PULSE_WAIT_START 10
#define PULSE_WAIT_AGAIN 15
// The static flash and the scan line.
#define STATIC_FLASH_GREEN 128
#define SCANLINE_LIMIT 342
#define SCANLINE_STEP 4
#define DUMP_EVERY 30

u32 watch_screen_index;
// Edit mode: while set, sideways input belongs to the selected item and the tab handlers do not
// change tabs.
s32 watch_item_is_actively_selected;
u32 game_options_index;
u32 controller_options_index;
s32 mission_brief_index = BRIEF_INDEX_OBJECTIVES;
s32 watch_abort_confirm_selected;
// Sideways latch: a firm push counts only while this is 1. It starts at 0, so a stick already held
// over when the stage starts does nothing until it re-arms.
u32 controlstick_lr_enabled;
u32 watch_stick_y_nav_ready;
u32 watch_stick_y_prev_active;
// Repeat flags for up (0) and down (1), rewritten on each input tick, so a 1 lasts for a single
// tick.
s32 port_watch_rep[2];
s32 watch_control_style_count = 8;
f32 watch_inventory_cursor_pos;
s32 g_curWatchItemIndex;
s32 watch_inventory_text_y, watch_inventory_text_target_y;
bool watch_inventory_text_is_settled;
s32 watch_inventory_equip_flash;
s32 g_WatchBackgroundGreen = WATCH_GREEN_CALM;
u32 g_WatchStaticScanlineAlpha;
s32 g_WatchStaticScanlineY;
u32 watch_status_pulse_colour = PULSE_COLOUR_TOP;
s32 watch_status_pulse_wait = PULSE_WAIT_START;
s32 watch_objective_pulse_green = PULSE_GREEN_TOP;
s32 watch_objective_pulse_wait = PULSE_WAIT_START;
// The larger this is, the rarer the flash: the upper 16 bits of a draw have to reach it. 0xFFA0
// leaves 0x60 of 0x10000 values, about one tick in 683; the 0xF800 used for tab changes leaves one
// in 32.
u32 watch_static_tick_chance = 0xFFA0;
u32 watch_static_tab_chance = 0xF800;
f32 watch_item_spin_angle;
// Degrees per frame; at 2.5 a full turn takes 144 frames.
f32 watch_item_spin_rate = 2.5f;

// Auto-repeat hold time and last tick's hold, per direction (up, down).
static f32 held[2];
static s32 prev[2];
static s32 sDumpCalls;

// --- Pad 0 -------------------------------------------------------------------------------------

static const WatchMenuInput kPadInput = {joyGetButtonsPressedThisFrame, joyGetButtons, joyGetStickX,
                                         joyGetStickY, joyGetStickXPrevTick, joyGetStickYPrevTick};
static const WatchMenuInput *sInput = &kPadInput;

// Keeps the pointer without copying, so the caller's table must outlive its use; null goes back to
// the real pad.
void portWatchMenuTestSetInput(const WatchMenuInput *input) { sInput = input ? input : &kPadInput; }

s32 watchStickX(void) { return sInput->stickX(WATCH_PAD); }
s32 watchStickY(void) { return sInput->stickY(WATCH_PAD); }
bool watchPressed(u16 mask) { return sInput->pressed(WATCH_PAD, mask) != 0; }
bool watchHeld(u16 mask) { return sInput->held(WATCH_PAD, mask) != 0; }
void watchPlay(s32 sfx) { sndPlaySfx(g_sfxBankPtr, sfx, nullptr); }
static s32 stickX(void) { return watchStickX(); }
static s32 stickY(void) { return watchStickY(); }
static bool pressed(u16 mask) { return watchPressed(mask); }
static bool held_(u16 mask) { return watchHeld(mask); }
static void play(s32 sfx) { watchPlay(sfx); }

// --- Stick tests and latches -------------------------------------------------------------------

s32 is_holding_greater_than_2E_left_on_stick(void) { return stickX() < -STICK_FIRM; }
s32 is_holding_greater_than_2E_right_on_stick(void) { return stickX() > STICK_FIRM; }
s32 is_holding_greater_than_2E_up_on_stick(void) { return stickY() > STICK_FIRM; }
s32 is_holding_greater_than_2E_down_on_stick(void) { return stickY() < -STICK_FIRM; }
// Despite the wording of the name, this is true for a push beyond the light threshold, from 16
// (hex 10) upwards.
s32 is_holding_less_than_10_up_on_stick(void) { return stickY() > STICK_LIGHT; }
s32 is_holding_less_than_10_down_on_stick(void) { return stickY() < -STICK_LIGHT; }
s32 watch_stick_left_ready(void) { return is_holding_greater_than_2E_left_on_stick() && controlstick_lr_enabled; }
s32 watch_stick_right_ready(void) { return is_holding_greater_than_2E_right_on_stick() && controlstick_lr_enabled; }
// Either source is enough: a repeat flag fires whatever the latch says, while a fresh push needs
// the latch armed. Whoever acts on the push has to call disable_watch_stick_y_nav_ready, or it
// counts again on the next tick.
s32 watch_nav_up_ready(void) {
    return port_watch_rep[0] || (is_holding_greater_than_2E_up_on_stick() && watch_stick_y_nav_ready);
}
s32 watch_nav_down_ready(void) {
    return port_watch_rep[1] || (is_holding_greater_than_2E_down_on_stick() && watch_stick_y_nav_ready);
}
// Counts a light push only while the previous-active flag is clear, which makes it an edge test
// and not a level test.
s32 watch_stick_y_pressed_up(void) { return is_holding_less_than_10_up_on_stick() && !watch_stick_y_prev_active; }
s32 watch_stick_y_pressed_down(void) {
    return is_holding_less_than_10_down_on_stick() && !watch_stick_y_prev_active;
}
u32 get_controlstick_lr_enabled(void) { return controlstick_lr_enabled; }
void set_controlstick_lr_disabled(void) { controlstick_lr_enabled = 0; }
u32 get_watch_stick_y_nav_ready(void) { return watch_stick_y_nav_ready; }
void disable_watch_stick_y_nav_ready(void) { watch_stick_y_nav_ready = 0; }
u32 watch_stick_y_was_active(void) { return watch_stick_y_prev_active; }
void reset_watch_stick_y_latch(void) { watch_stick_y_prev_active = 0; }
void reset_watch_item_is_actively_selected(void) { watch_item_is_actively_selected = 0; }

// A latch re-arms when the axis is back in the centre band or swung through it.
static bool latchRearms(s32 now, s32 before) {
    if (now >= -STICK_CENTRE && now <= STICK_CENTRE) return true;
    // Catches a fast flick from one side to the other between two ticks, such as 60 to -60, which
    // never reads as centred. Without it the second push would be ignored.
    return (now < -STICK_CENTRE && before > STICK_CENTRE) || (now > STICK_CENTRE && before < -STICK_CENTRE);
}

// --- Lifecycle ---------------------------------------------------------------------------------

void init_watch_at_start_of_stage(void) {
    // State is global and outlives a stage, so each value is put back to its initial one here. A
    // new variable above needs a line here too if it must not carry over.
    watch_screen_index = WATCH_INDEX_MISSION_STATUS;
    watch_item_is_actively_selected = 0;
    game_options_index = 0;
    controller_options_index = 0;
    mission_brief_index = BRIEF_INDEX_OBJECTIVES;
    watch_abort_confirm_selected = 0;
    controlstick_lr_enabled = 0;
    watch_stick_y_nav_ready = 0;
    watch_stick_y_prev_active = 0;
    watch_control_style_count = 8;
    watch_inventory_cursor_pos = 0.0f;
    g_curWatchItemIndex = 0;
    watch_inventory_text_y = watch_inventory_text_target_y = 0;
    watch_inventory_text_is_settled = false;
    watch_inventory_equip_flash = 0;
    g_WatchBackgroundGreen = WATCH_GREEN_CALM;
    g_WatchStaticScanlineAlpha = 0;
    g_WatchStaticScanlineY = 0;
    watch_status_pulse_colour = PULSE_COLOUR_TOP;
    watch_status_pulse_wait = PULSE_WAIT_START;
    watch_objective_pulse_green = PULSE_GREEN_TOP;
    watch_objective_pulse_wait = PULSE_WAIT_START;
    watch_static_tick_chance = 0xFFA0;
    watch_static_tab_chance = 0xF800;
    watch_item_spin_angle = 0.0f;
    watch_item_spin_rate = 2.5f;
    watch_controller_reset_spin();
    sPortWatchPendingPage = -1;
    player *p = g_CurrentPlayer;
    // The control-type fields are reset only when there is a current player; the rest of the reset
    // does not depend on one.
    if (p) {
        p->cur_player_control_type_0 = 0;
        p->cur_player_control_type_1 = 0;
        p->cur_player_control_type_2 = 0.0f;
        p->neg_vspacing_for_control_type_entry = 0;
        p->has_set_control_type_data = 1;
    }
    fileLoadSaveSettingsForSelectedFolder();
    // Clears the mark that portWatchAbortMission leaves, so an abort stays on record until the
    // next stage starts.
    mission_failed_or_aborted = 0;
}

// A lighter reset than the stage start: the latches, pulses, static and inventory cursor are not
// touched here and carry on from the last time the watch was open.
void init_watch_on_open(void) {
    watch_item_is_actively_selected = 0;
    watch_screen_index = WATCH_INDEX_MISSION_STATUS;
    // Up to one controller offers 4 control styles, two or more offer 8.
    watch_control_style_count = joyGetControllerCount() <= 1 ? 4 : 8;
    portWatchResetPage();
    mission_brief_index = BRIEF_INDEX_OBJECTIVES;
    jarninvDetermineEquippedItem();
}

void watchMenuResetForTest(void) {
    init_watch_at_start_of_stage();
    held[0] = held[1] = 0.0f;
    prev[0] = prev[1] = 0;
    port_watch_rep[0] = port_watch_rep[1] = 0;
    sDumpCalls = 0;
    mission_failed_or_aborted = 0;
    // The rows, the mouse and the device tab share flags with the menu (an
    // open list, a click taken, the assign swallow): back to none as well.
    portWatchRowsResetForTest();
    portWatchMouseResetForTest();
    portWatchDevTestReset();
}

// --- Edit mode, the tab-change effect, the abort ------------------------------------------------

void watch_play_beep_sound(void) {
    // Toggles edit mode; the beep marks only the way in, and leaving is silent.
    if (watch_item_is_actively_selected) {
        watch_item_is_actively_selected = 0;
        return;
    }
    watch_item_is_actively_selected = 1;
    play(CAMERA_BEEP1_SFX);
}

// A static flash when the draw exceeds the chance and the switch allows it.
static void staticChance(u32 chance) {
    // Drawn before the switch is looked at, so turning the static off does not change how many
    // numbers this function takes from the random sequence.
    u32 r = randomGetNext();
    // The chance is moved into the upper 16 bits to compare with a 32-bit draw. It must stay at or
    // below 0xFFFF, since 0x10000 would wrap to 0 and flash on nearly every draw.
    if (r > chance * 65536u && portWatchStatic()) {
        g_WatchBackgroundGreen = STATIC_FLASH_GREEN;
        play(WATCH_STATIC_SFX);
    }
}

void watch_page_change_effects(void) {
    // Disarms the sideways latch so that a stick still held over does not run on through the next
    // tabs.
    controlstick_lr_enabled = 0;
    play(CAMERA_BEEP1_SFX);
    staticChance(watch_static_tab_chance);
}

// Every tab change leaves edit mode; most beep and zoom.
static void goTab(u32 tab) {
    watch_screen_index = tab;
    watch_item_is_actively_selected = 0;
}
static void goTabWithEffect(u32 tab) {
    goTab(tab);
    watch_page_change_effects();
    trigger_watch_zoom(kTabZoom[tab], WATCH_ZOOM_TICKS);
}
// Plays no sound and starts no zoom. Coming from the inventory the caller adds both; coming from
// the game options it adds neither. The latch is therefore cleared here as well.
static void enterControllerTab(void) {
    goTab(WATCH_INDEX_CONTROL_OPTIONS);
    portWatchResetPage();
    controller_options_index = 0;
    portWatchEnterControllerTab();
    controlstick_lr_enabled = 0;
}

// The confirm choice is cleared first so that it is not still on the next time the status tab
// takes input.
void portWatchAbortMission(void) {
    watch_abort_confirm_selected = 0;
    set_missionstate(0);
    bossRunTitleStage();
    mission_failed_or_aborted = 1;
    deleteCurrentSelectedFolder();
}

// --- Tab navigation ----------------------------------------------------------------------------

static bool shouldersAllowed(void) { return !get_debug_gunwatchpos_flag(); }
// The shoulder buttons change tabs here unless the gun and watch position debug flag is on.
static bool leftOnTabs01(void) {
    return pressed(WATCH_BTN_DLEFT) || watch_stick_left_ready() ||
           (shouldersAllowed() && pressed(WATCH_MASK_SHOULDER_LEFT));
}
static bool rightOnTabs01(void) {
    return pressed(WATCH_BTN_DRIGHT) || watch_stick_right_ready() ||
           (shouldersAllowed() && pressed(WATCH_MASK_SHOULDER_RIGHT));
}
static bool leftOnOptionTabs(void) { return pressed(WATCH_MASK_LEFT) || watch_stick_left_ready(); }
static bool rightOnOptionTabs(void) { return pressed(WATCH_MASK_RIGHT) || watch_stick_right_ready(); }

void watch_screen0_navigation(void) {
    if (watch_item_is_actively_selected) {
        // A press that the mouse has already used as a click must not confirm the abort. The flag
        // is only read here; watch_confirm_button_tick is what clears it.
        if (watch_abort_confirm_selected == 1 && pressed(WATCH_MASK_CONFIRM) && !sPortWatchAteClick) {
            watch_item_is_actively_selected = 0;
            portWatchAbortMission();
        }
        return;
    }
    // Both sides are read before either acts, because a tab change clears the latch that the other
    // test needs. If both are pressed, both changes run and the right one stands, leaving the
    // inventory tab.
    bool left = leftOnTabs01(), right = rightOnTabs01();
    if (left) goTabWithEffect(WATCH_INDEX_MISSION_BRIEFING);
    if (right) goTabWithEffect(WATCH_INDEX_INVENTORY);
}

void watch_screen1_navigation(void) {
    // Has no edit-mode test of its own: tabInput calls it only outside edit mode. As on the status
    // tab, right wins when both sides are pressed.
    bool left = leftOnTabs01(), right = rightOnTabs01();
    if (left) {
        goTabWithEffect(WATCH_INDEX_MISSION_STATUS);
        watch_abort_confirm_selected = 0;
    }
    if (right) {
        enterControllerTab();
        watch_page_change_effects();
        trigger_watch_zoom(kTabZoom[WATCH_INDEX_CONTROL_OPTIONS], WATCH_ZOOM_TICKS);
    }
}

// Holding Z also blocks leaving the option tabs, not just edit mode.
static bool optionTabsFree(void) { return !held_(WATCH_BTN_Z) && !watch_item_is_actively_selected; }

void watch_screen2_navigation(void) {
    if (!optionTabsFree()) return;
    if (leftOnOptionTabs()) {
        goTab(WATCH_INDEX_INVENTORY);
        portWatchResetPage();
        watch_page_change_effects();
        trigger_watch_zoom(kTabZoom[WATCH_INDEX_INVENTORY], WATCH_ZOOM_TICKS);
    } else if (rightOnOptionTabs()) {
        // Moving between the two option tabs is silent and without zoom, so the latch has to be
        // cleared by hand here; the other way out gets that from watch_page_change_effects.
        goTab(WATCH_INDEX_GAME_OPTIONS);
        game_options_index = 0;
        portWatchResetPage();
        controlstick_lr_enabled = 0;
    }
}

void watch_screen3_navigation(void) {
    if (!optionTabsFree()) return;
    if (leftOnOptionTabs()) {
        enterControllerTab();
    } else if (rightOnOptionTabs()) {
        goTab(WATCH_INDEX_MISSION_BRIEFING);
        portWatchResetPage();
        watch_page_change_effects();
        trigger_watch_zoom(kTabZoom[WATCH_INDEX_MISSION_BRIEFING], WATCH_ZOOM_TICKS);
    }
}

void watch_screen4_navigation(void) {
    if (watch_item_is_actively_selected) return;
    if (leftOnOptionTabs()) {
        goTab(WATCH_INDEX_GAME_OPTIONS);
        game_options_index = 0;
        portWatchResetPage();
        watch_page_change_effects();
        trigger_watch_zoom(kTabZoom[WATCH_INDEX_GAME_OPTIONS], WATCH_ZOOM_TICKS);
    } else if (rightOnOptionTabs()) {
        goTab(WATCH_INDEX_MISSION_STATUS);
        // Each way into the status tab by navigation drops an earlier abort choice, so the player
        // has to select it again.
        watch_abort_confirm_selected = 0;
        watch_page_change_effects();
        trigger_watch_zoom(kTabZoom[WATCH_INDEX_MISSION_STATUS], WATCH_ZOOM_TICKS);
    }
}

// --- The input tick ----------------------------------------------------------------------------

static bool sliderEdited(void) {
    // True while one of the first two rows of the game options' page 0 is in edit mode. The input
    // tick then leaves the volumes alone, so the value being changed is not adopted halfway.
    return watch_screen_index == WATCH_INDEX_GAME_OPTIONS && g_portWatchPage == 0 && watch_item_is_actively_selected &&
           game_options_index <= 1;
}

static void dumpLine(void) {
    static s32 enabled = -1;
    // The environment is read on the first call only; -1 means not read yet, so setting the
    // variable later has no effect.
    if (enabled < 0) enabled = getenv("QV_DUMP_JARN") != nullptr;
    if (!enabled) return;
    if (++sDumpCalls % DUMP_EVERY != 0) return;
    printf("watch: raw=%d,%d lrrdy=%d yrdy=%d screen=%d gameopt=%d\n", stickX(), stickY(), (int)controlstick_lr_enabled,
           (int)watch_stick_y_nav_ready, (int)watch_screen_index, (int)game_options_index);
    // Pushes the line out at once even when the output goes to a file or pipe.
    fflush(stdout);
}

// Turns a held direction into single-tick repeat flags. With a delta of 1, the tick of the press
// sets the time to 0, the 24th tick after it repeats and drops the time to 18, and further repeats
// follow every 6 ticks. Two of the sources are read straight from the port layer, so an input
// table set by portWatchMenuTestSetInput does not replace them.
static void portWatchHoldRepeatTick(void) {
    int dx = 0, dy = 0, upAct = 0, downAct = 0;
    portInputPadDigMoveP1(&dx, &dy);
    portJoyPortWatchHeldUpDown(&upAct, &downAct);
    s32 y = stickY();
    bool dir[2] = {y > STICK_FIRM || dy > 0 || upAct || held_(WATCH_MASK_UP),
                   y < -STICK_FIRM || dy < 0 || downAct || held_(WATCH_MASK_DOWN)};
    for (s32 i = 0; i < 2; i++) {
        port_watch_rep[i] = 0;
        // The first tick of a press only records it; the step for the press itself comes from the
        // normal navigation tests, not from here.
        if (dir[i] && prev[i]) {
            held[i] += portTickDelta;
            if (held[i] >= REPEAT_FIRST) {
                port_watch_rep[i] = 1;
                // Subtracting, and not setting a fixed value, keeps the fraction left over from
                // uneven tick lengths, so the repeat rate does not drift.
                held[i] -= REPEAT_STEP;
            }
        } else {
            held[i] = 0.0f;
        }
        prev[i] = dir[i];
    }
}

static void pulseTick(void) {
    // The wait is tested before it is lowered, so a start value of 10 holds the top colour for 11
    // ticks and the first darker step comes on the 12th.
    if (watch_status_pulse_wait < 0) watch_status_pulse_colour -= PULSE_COLOUR_STEP;
    watch_status_pulse_wait--;
    if (watch_status_pulse_colour <= PULSE_COLOUR_BOTTOM) {
        watch_status_pulse_colour = PULSE_COLOUR_TOP;
        watch_status_pulse_wait = PULSE_WAIT_AGAIN;
    }
    if (watch_objective_pulse_wait < 0) watch_objective_pulse_green -= PULSE_GREEN_STEP;
    watch_objective_pulse_wait--;
    if (watch_objective_pulse_green <= PULSE_GREEN_BOTTOM) {
        watch_objective_pulse_green = PULSE_GREEN_TOP;
        watch_objective_pulse_wait = PULSE_WAIT_AGAIN;
    }
}

static void staticTick(void) {
    staticChance(watch_static_tick_chance);
    // Recovers by the top two bits of a draw, 0 to 3 a tick, which makes the flash fade unevenly.
    // It can overshoot the calm value, and the next test clamps that.
    if (g_WatchBackgroundGreen <= WATCH_GREEN_CALM - 1) g_WatchBackgroundGreen += (s32)(randomGetNext() >> 30);
    if (g_WatchBackgroundGreen > WATCH_GREEN_CALM) {
        g_WatchBackgroundGreen = WATCH_GREEN_CALM;
        g_WatchStaticScanlineAlpha = 0;
    } else {
        // The scan line is as strong as the background is far from calm: 20 below gives alpha 80,
        // and at the calm value it is 0.
        g_WatchStaticScanlineAlpha = (u32)((WATCH_GREEN_CALM - g_WatchBackgroundGreen) * 4);
    }
    g_WatchStaticScanlineY -= SCANLINE_STEP;
    if (g_WatchStaticScanlineY > SCANLINE_LIMIT) g_WatchStaticScanlineY = -SCANLINE_LIMIT;
    // The line moves by 4 a tick in the negative direction and starts again at the other end: -342
    // steps to -346, which becomes 342.
    if (g_WatchStaticScanlineY < -SCANLINE_LIMIT) g_WatchStaticScanlineY = SCANLINE_LIMIT;
}

// A drop-down list or a bind capture takes the tab's input.
static bool rowsModal(void) { return portWatchDropIsOpen() || portWatchBindCaptureActive(); }

static void tabInput(void) {
    switch (watch_screen_index) {
    case WATCH_INDEX_MISSION_STATUS: watch_screen0_navigation(); break;
    case WATCH_INDEX_INVENTORY:
        // The edit-mode test sits here because the inventory's handler lacks one, while the other
        // tabs' handlers make it themselves.
        if (!watch_item_is_actively_selected) watch_screen1_navigation();
        break;
    case WATCH_INDEX_CONTROL_OPTIONS:
        // An assignment in progress takes the whole tick: neither rows nor tabs see the input.
        if (portWatchAssignTick()) break;
        if (portWatchRaphnetView()) {
            portWatchRaphnetNavigate();
        } else if (rowsModal()) {
            // Cleared on every tick that a list or capture is open, so that the sideways push that
            // ends it cannot also change the tab.
            controlstick_lr_enabled = 0;
            portWatchRowNavigate();
            break;
        } else {
            portWatchRowNavigate();
        }
        watch_screen2_navigation();
        break;
    case WATCH_INDEX_GAME_OPTIONS:
        if (rowsModal()) {
            controlstick_lr_enabled = 0;
            portWatchRowNavigate();
            break;
        }
        portWatchRowNavigate();
        watch_screen3_navigation();
        break;
    case WATCH_INDEX_MISSION_BRIEFING: watch_screen4_navigation(); break;
    default: break;
    }
}

void watch_menu_input_tick(void) {
    // The order of the tests matters: portWatchModalBack is asked only for a Start press that is
    // not already spoken for, and when it takes the press the watch stays open.
    if (pressed(WATCH_BTN_START) && !portReturnStartThisTick() && !portWatchModalBack())
        set_open_close_solo_watch_menu_to1();
    portWatchApplyPendingPage();
    portWatchHarnessTick();
    portWatchMouseTick();
    // Taking over the current volumes is skipped during a slider edit or a mouse drag, so it
    // cannot interfere with the change under way.
    if (!sliderEdited() && !sPortWatchDrag)
        portAdoptSaveVolumes(get_mTrack2Vol(), call_sndGetSfxSlotFirstNaturalVolume() & 0xFFFF, 0);
    dumpLine();
    // Latches, like the repeat flags, are updated before tabInput, so a push is judged on this
    // tick's state and a repeat is seen in the tick it fires.
    if (!controlstick_lr_enabled && latchRearms(stickX(), sInput->stickXPrev(WATCH_PAD))) controlstick_lr_enabled = 1;
    portWatchHoldRepeatTick();
    if (!watch_stick_y_nav_ready && latchRearms(stickY(), sInput->stickYPrev(WATCH_PAD))) watch_stick_y_nav_ready = 1;
    pulseTick();
    watch_item_spin_angle += (f32)speedgraphframes * watch_item_spin_rate * 2.0f * PI_F / 360.0f;
    // One correction by a full turn is enough to stay within plus or minus pi as long as a single
    // tick adds less than a turn.
    if (watch_item_spin_angle > PI_F) watch_item_spin_angle -= 2.0f * PI_F;
    if (watch_item_spin_angle < -PI_F) watch_item_spin_angle += 2.0f * PI_F;
    staticTick();
    tabInput();
}

// --- The confirm button ------------------------------------------------------------------------

void watch_confirm_button_tick(void) {
    // Runs before the early returns so that the swallow state is polled on each call, even on the
    // inventory tab or without a press.
    portWatchAssignSwallowPoll();
    if (watch_screen_index == WATCH_INDEX_INVENTORY) return;
    if (!pressed(WATCH_MASK_CONFIRM)) return;
    s32 ate = sPortWatchAteClick;
    // Used up by the press it belongs to, whatever is decided next; otherwise it would also cancel
    // the following confirm.
    sPortWatchAteClick = 0;
    if (ate || portInputAssignActive() || sPortWatchAssignSwallow) return;
    switch (watch_screen_index) {
    case WATCH_INDEX_CONTROL_OPTIONS:
        if (portWatchRaphnetView()) {
            // In this view, row 2 starts an assignment, row 1 opens the general controller page,
            // and the remaining rows toggle edit mode.
            if (controller_options_index == 2) portWatchAssignBegin();
            else if (controller_options_index == 1) portWatchGotoSubPage(PORTWATCH_CTLGENERAL);
            else watch_play_beep_sound();
            break;
        }
        // A row that does not handle the press itself returns false, and the press then toggles
        // edit mode.
        if (!portWatchActivateRow()) watch_play_beep_sound();
        break;
    case WATCH_INDEX_GAME_OPTIONS:
        if (!portWatchActivateRow()) watch_play_beep_sound();
        break;
    case WATCH_INDEX_MISSION_STATUS:
    case WATCH_INDEX_MISSION_BRIEFING: watch_play_beep_sound(); break;
    default: break;
    }
}

// --- Player options ----------------------------------------------------------------------------

static bool hasThirdValue(s32 option) { return game_options_entries[option].text[3] != 0; }

// Stores a value and passes it on to the port's settings. The option is recognised by the address
// of its value, so the pointer must point into game_options_entries; any other is stored and
// sounded but not passed on.
void game_option_select_value(u32 *value, u32 v) {
    *value = v;
    controlstick_lr_enabled = 0;
    play(OPTION_CHOOSE_SFX);
    s32 option = -1;
    for (s32 k = 0; k < PLAYER_OPTION_COUNT; k++)
        if (value == &game_options_entries[k].current_value) option = k;
    if (option >= PLAYER_OPTION_LOOK && option <= PLAYER_OPTION_AMMODISPLAY) {
        int vals[6];
        // All six values go over together, and the table already holds the new one because it was
        // stored first.
        for (s32 k = 0; k < 6; k++) vals[k] = (int)game_options_entries[k].current_value;
        portPlayerOptsAdopt(vals, 0);
    } else if (option == PLAYER_OPTION_RATIO) {
        portHudWideAdopt((int)v);
    }
}

// Moves one value per push without wrapping round: left takes 2 to 1 to 0, right takes 0 to 1 and
// on to 2 only where a third value exists. At either end nothing happens, not even a sound.
void game_option_toggle_input(s32 option) {
    if (option < 0 || option >= PLAYER_OPTION_COUNT || !watch_item_is_actively_selected) return;
    u32 *value = &game_options_entries[option].current_value;
    if (pressed(WATCH_MASK_LEFT) || watch_stick_left_ready()) {
        if (*value == 1 || *value == 2) game_option_select_value(value, *value - 1);
    } else if (pressed(WATCH_MASK_RIGHT) || watch_stick_right_ready()) {
        if (*value == 0) game_option_select_value(value, 1);
        else if (*value == 1 && hasThirdValue(option)) game_option_select_value(value, 2);
    }
}
