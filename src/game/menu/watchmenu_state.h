// The solo watch menu's shared state: the current tab, edit mode, the option
// tabs' indices, the stick latches and auto-repeat, the inventory list, the
// backdrop's static and the pulses, and the operations the tabs share (stick
// tests, the tab-change effect, labels, option values). Game thread only.
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "libzorta/gu/gu.h"

// The tabs, left to right.
enum WATCH_INDEX {
    WATCH_INDEX_MISSION_STATUS = 0,
    WATCH_INDEX_INVENTORY = 1,
    WATCH_INDEX_CONTROL_OPTIONS = 2,
    WATCH_INDEX_GAME_OPTIONS = 3,
    WATCH_INDEX_MISSION_BRIEFING = 4,
    WATCH_INDEX_COUNT = 5,
};

// Briefing sub-pages.
enum WATCH_BRIEF_INDEX {
    BRIEF_INDEX_BACKGROUND = 0,
    BRIEF_INDEX_CHARACTER1 = 1,
    BRIEF_INDEX_CHARACTER2 = 2,
    BRIEF_INDEX_CHARACTER3 = 3,
    BRIEF_INDEX_OBJECTIVES = 4,
};

// Pad 0's buttons and the masks the watch reads them through.
#define WATCH_BTN_A 0x8000
#define WATCH_BTN_B 0x4000
#define WATCH_BTN_Z 0x2000
#define WATCH_BTN_START 0x1000
#define WATCH_BTN_DRIGHT 0x0100
#define WATCH_BTN_DLEFT 0x0200
#define WATCH_MASK_UP 0x0808
#define WATCH_MASK_DOWN 0x0404
#define WATCH_MASK_LEFT 0x0222
#define WATCH_MASK_RIGHT 0x0111
#define WATCH_MASK_SHOULDER_LEFT 0x0022
#define WATCH_MASK_SHOULDER_RIGHT 0x0011
#define WATCH_MASK_CONFIRM 0xA000

// Sounds.
#define CAMERA_BEEP1_SFX 159
#define WATCH_STATIC_SFX 236
#define OPTION_CHOOSE_SFX 43

// Colours (0xRRGGBBAA).
#define WATCH_COL_PLAIN 0x00AA00B0u
#define WATCH_COL_WHITE 0xFFFFFFFFu
#define WATCH_COL_OUTLINE 0x007000A0u
#define WATCH_COL_BACKGROUND 0x003000B0u
#define WATCH_COL_GREEN 0x00FF00B0u
#define WATCH_COL_LIT 0xA0FFA0F0u
#define WATCH_COL_DIM 0x00800080u

// The backdrop's calm green level.
#define WATCH_GREEN_CALM 224

// --- State -------------------------------------------------------------------------------------
extern u32 watch_screen_index;
extern s32 watch_item_is_actively_selected;
extern u32 game_options_index;
extern u32 controller_options_index;
extern s32 mission_brief_index;
extern s32 watch_abort_confirm_selected;
extern u32 controlstick_lr_enabled;
extern u32 watch_stick_y_nav_ready;
extern u32 watch_stick_y_prev_active;
extern s32 port_watch_rep[2];
extern s32 watch_control_style_count;
extern f32 watch_inventory_cursor_pos;
extern s32 g_curWatchItemIndex;
extern s32 watch_inventory_text_y, watch_inventory_text_target_y;
extern bool watch_inventory_text_is_settled;
extern s32 watch_inventory_equip_flash;
extern s32 g_WatchBackgroundGreen;
extern u32 g_WatchStaticScanlineAlpha;
extern s32 g_WatchStaticScanlineY;
extern u32 watch_status_pulse_colour;
extern s32 watch_status_pulse_wait;
extern s32 watch_objective_pulse_green;
extern s32 watch_objective_pulse_wait;
extern u32 watch_static_tick_chance;
extern u32 watch_static_tab_chance;
extern f32 watch_item_spin_angle;
extern f32 watch_item_spin_rate;

// --- Lifecycle and the tick --------------------------------------------------------------------
void init_watch_at_start_of_stage(void);
void init_watch_on_open(void);
void watch_menu_input_tick(void);
void watch_screen0_navigation(void);
void watch_screen1_navigation(void);
void watch_screen2_navigation(void);
void watch_screen3_navigation(void);
void watch_screen4_navigation(void);
void watch_page_change_effects(void);
void watch_play_beep_sound(void);
void portWatchAbortMission(void);
// The confirm button, run by the tab drawing before a tab is drawn.
void watch_confirm_button_tick(void);

// Pad 0 as the watch reads it (a test may stand in for it), and a sound.
s32 watchStickX(void);
s32 watchStickY(void);
bool watchPressed(u16 mask);
bool watchHeld(u16 mask);
void watchPlay(s32 sfx);

// --- Stick tests and latches -------------------------------------------------------------------
s32 is_holding_greater_than_2E_left_on_stick(void);
s32 is_holding_greater_than_2E_right_on_stick(void);
s32 is_holding_greater_than_2E_up_on_stick(void);
s32 is_holding_greater_than_2E_down_on_stick(void);
s32 is_holding_less_than_10_up_on_stick(void);
s32 is_holding_less_than_10_down_on_stick(void);
s32 watch_stick_left_ready(void);
s32 watch_stick_right_ready(void);
s32 watch_nav_up_ready(void);
s32 watch_nav_down_ready(void);
s32 watch_stick_y_pressed_up(void);
s32 watch_stick_y_pressed_down(void);
u32 get_controlstick_lr_enabled(void);
void set_controlstick_lr_disabled(void);
u32 get_watch_stick_y_nav_ready(void);
void disable_watch_stick_y_nav_ready(void);
u32 watch_stick_y_was_active(void);
void reset_watch_stick_y_latch(void);
void reset_watch_item_is_actively_selected(void);

// --- Player options and labels -----------------------------------------------------------------
void game_option_toggle_input(s32 option);
void game_option_select_value(u32 *value, u32 v);
Gfx *draw_toggle_option_values(Gfx *gdl, s32 y, s32 option, s32 rowstate);
Gfx *draw_options_labels(Gfx *gdl, s32 x, s32 y, const char *text, u32 colour, s32 outlined, u32 outline,
                         s32 centred, s32 background, u32 backgroundColour, s32 rightAligned);

// --- Drawing shared with the control-options tab -----------------------------------------------
Gfx *draw_background_health_and_armor(Gfx *gdl, Mtx *face, s32 mode);
Gfx *watch_item_render_setup(Gfx *gdl);
// The control-options tab (its own file), and its pad spin back to rest at
// stage start (weak and empty until that tab defines it).
Gfx *draw_watch_control_options_page(Gfx *gdl, Mtx *face);
void watch_controller_reset_spin(void);

// Test support: the state's program-start values (auto-repeat included), and
// pad 0 read through a test's functions (null: the pad again).
void watchMenuResetForTest(void);
typedef struct WatchMenuInput {
    u16 (*pressed)(s32 pad, u16 mask);
    u16 (*held)(s32 pad, u16 mask);
    s8 (*stickX)(s32 pad);
    s8 (*stickY)(s32 pad);
    s8 (*stickXPrev)(s32 pad);
    s8 (*stickYPrev)(s32 pad);
} WatchMenuInput;
void portWatchMenuTestSetInput(const WatchMenuInput *input);
