// The control-options tab of the solo watch menu: the adapter view with the
// turning pad model (one pad, or two for a two-pad style), a label at each
// button naming its function in the style in force, and the one-line list
// for choosing the style.
//
// The control-options tab:
// - the watch's control-options tab (`watchpad`): the settings rows or the adapter view, the
//   turning pad models (one, or two for a two-pad style) with their spin, pitch and views, the
//   labels at the buttons with the look-word swap, the edit-mode direction words and "move
//   sight", the two-pad labels, the style list with its scrolling (`watch_scroll_list`) and the
//   style stored for the player's device, `portWatchSecondPad`
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/model/modeltypes.h"
#include "game/player/watchitems.h"

#define WATCH_CONTROL_STYLES 8
// Column 0 the style's name, then A, B, Z, L, R, the C buttons, the d-pad,
// START and the stick.
#define WATCH_STYLE_COLUMNS 10
enum WatchStyleColumn {
    WSC_NAME = 0,
    WSC_A,
    WSC_B,
    WSC_Z,
    WSC_L,
    WSC_R,
    WSC_C,
    WSC_DPAD,
    WSC_START,
    WSC_STICK,
};

// The function texts of the labels.
#define WATCH_TEXT_FIRE 44032
#define WATCH_TEXT_AIM 44033
#define WATCH_TEXT_ACTION 44034
#define WATCH_TEXT_WEAPON 44035
#define WATCH_TEXT_PAUSE 44036
#define WATCH_TEXT_MOVE 44037
#define WATCH_TEXT_LOOK 44038
#define WATCH_TEXT_UNKNOWN 44039
#define WATCH_TEXT_MOVE_SIGHT 44040
// The look words (swapped with the look option) and the move words of a
// held direction in edit mode.
#define WATCH_TEXT_LOOK_W1 44076
#define WATCH_TEXT_LOOK_W2 44077
#define WATCH_TEXT_DIR_RIGHT 44078
#define WATCH_TEXT_DIR_LEFT 44079
#define WATCH_TEXT_DIR_UP 44080
#define WATCH_TEXT_DIR_DOWN 44081
#define WATCH_TEXT_CONTROL_STYLE 44082

// Frames without a push on the stick before the pad turns back.
#define WATCH_PAD_IDLE_FRAMES 100

extern const u16 game_control_styles[WATCH_CONTROL_STYLES][WATCH_STYLE_COLUMNS];
extern const coord3d g_ControllerPos;

// Spin of the first and the second pad (zeroed at stage start).
extern f32 g_WatchControllerSpinAngle, g_WatchControllerSpinSpeed, g_WatchControllerPitch;
extern s32 watch_controller_idle;
extern f32 g_WatchController2SpinAngle, g_WatchController2SpinSpeed, g_WatchController2Pitch;
extern s32 watch_controller2_idle;

// The tab: the settings rows, or in the adapter view the pad, the device
// row, the style list and the entry of the general control options.
Gfx *draw_watch_control_options_page(Gfx *gdl, Mtx *face);
// The pad models and their labels.
Gfx *draw_watch_controller(Gfx *gdl);
Gfx *draw_watch_controller_labels(Gfx *gdl);
Gfx *display_text_buttons_dual_control(Gfx *gdl);
// The style list and its input.
Gfx *draw_controller_style_text(Gfx *gdl);

// One step of a scrolling one-line list: the fractional cursor, the index
// under it, the current and wanted pixel offsets and whether they agree.
void watch_scroll_list(f32 *cursor, s32 *index, s32 count, s32 *offset, s32 *wanted, s32 *settled,
                       s32 firstrow, s32 enabled, s32 rowheight);
// One frame of a pad's turning from the stick of pad.
void watch_controller_spin_tick(s32 pad, s32 *idle, f32 *speed, f32 *angle);
// Two or more pads and a two-pad style in force.
s32 controllerCheckDualControllerTypesAllowed(void);
// The pad of the second half of a two-pad style.
s32 portWatchSecondPad(void);

// One label of the pad diagram: text id at (x, y), lit (white, outlined)
// or plain, right-aligned or left-aligned.
typedef struct WatchPadLabel {
    s32 x, y;
    u16 text;
    u8 lit, right;
} WatchPadLabel;
#define WATCH_PAD_LABELS_ONE 9
#define WATCH_PAD_LABELS_DUAL 8
// The labels for style (0..7) from the pads' state now; the number written.
s32 watchPadLabelsOne(s32 style, WatchPadLabel *out);
s32 watchPadLabelsDual(s32 style, s32 secondpad, WatchPadLabel *out);
