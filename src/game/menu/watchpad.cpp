// The control-options tab of the solo watch menu: the pad diagram, its
// labels and the style list.
#include "game/menu/watchpad.h"

#include "game/core/dyn.h"
#include "game/core/frametiming.h"
#include "game/menu/lang.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/playeropts.h"
#include "game/menu/text.h"
#include "game/menu/watchdev.h"
#include "game/menu/watchmouse.h"
#include "game/menu/watchrows.h"
#include "game/menu/watchmenu_state.h"
#include "game/model/gamemath.h"
#include "game/player/jarnwatch.h"
#include "game/player/player.h"
#include "libzorta/gu/gu.h"
#include "port_input_settings.h"
#include "port_joy.h"
#include "port_video.h"

#include <math.h>
#include <string.h>

#include "debugmenu.h"

#define WP_PI 3.1415927f
#define WP_TWO_PI 6.2831855f
// Stick readings are multiplied by this directly, so one unit of deflection counts as one degree
// before any gain.
#define WP_DEG_TO_RAD (WP_TWO_PI / 360.0f)

// Pad 0's buttons.
#define WP_A 0x8000
#define WP_B 0x4000
#define WP_Z 0x2000
#define WP_DUP 0x0800
#define WP_DDOWN 0x0400
#define WP_DLEFT 0x0200
#define WP_DRIGHT 0x0100
#define WP_DPAD 0x0F00
#define WP_L 0x0020
#define WP_R 0x0010
#define WP_CUP 0x0008
#define WP_CDOWN 0x0004
#define WP_CLEFT 0x0002
#define WP_CRIGHT 0x0001
#define WP_CBUTTONS 0x000F
// D-pad up (0x0800) and C up (0x0008) together, so either one moves the style list. WP_DOWN_MASK
// pairs the two down buttons the same way.
#define WP_UP_MASK 0x0808
#define WP_DOWN_MASK 0x0404

// Colours (0xRRGGBBAA).
#define WP_RGBA_LABEL 0x00AA00B0u
#define WP_RGBA_LIT 0xFFFFFFFFu
#define WP_RGBA_OUTLINE 0x007000A0u
#define WP_RGBA_ITEM 0x00FF00B0u
#define WP_RGBA_ITEM_HI 0xA0FFA0F0u

// Display-list words of the pad's projection.
#define WP_CMD_MTX_PROJECTION 0x01030040u
#define WP_CMD_PERSPNORM 0xBC00000Eu

// The pad's projection.
#define WP_FOVY 50.5f
// The eyes used below sit at height 2000 or 2500 and the pad at 200, so the pad is 1800 or 2300
// away, between the two planes. Moving an eye or g_ControllerPos has to keep it there.
#define WP_NEAR 1000.0f
#define WP_FAR 3000.0f
// A calm backdrop draws the pad opaque.
#define WP_GREEN_CALM 224
// Stick deflection the spin ignores; the spin's and pitch's gains.
#define WP_SPIN_DEADZONE 9
// The gain is negative, so pushing the stick right turns the angle downwards. A reading of 50 asks
// for 50 * -0.2 = -10 degrees, about -0.175 radians of speed.
#define WP_SPIN_GAIN -0.2f
// The style list's row height.
#define WP_ROW 10
#define WP_ROW_JP 14
// The list text: every style's name on a line.
#define WP_LIST_BYTES 512

// One row per style number, one text id per column, read through the WSC_ indices, so the column
// order must match them. Rows 4 to 7 repeat one id after the name, because the two-pad view takes
// its words from watchPadLabelsDual and not from here.
const u16 game_control_styles[WATCH_CONTROL_STYLES][WATCH_STYLE_COLUMNS] = {
    {44041, 44035, 44034, 44032, 44033, 44033, 44038, 44038, 44036, 44037},
    {44042, 44035, 44034, 44032, 44033, 44033, 44037, 44037, 44036, 44038},
    {44043, 44032, 44034, 44033, 44035, 44035, 44038, 44038, 44036, 44037},
    {44044, 44032, 44034, 44033, 44035, 44035, 44037, 44037, 44036, 44038},
    {44045, 44039, 44039, 44039, 44039, 44039, 44039, 44039, 44039, 44039},
    {44046, 44039, 44039, 44039, 44039, 44039, 44039, 44039, 44039, 44039},
    {44047, 44039, 44039, 44039, 44039, 44039, 44039, 44039, 44039, 44039},
    {44048, 44039, 44039, 44039, 44039, 44039, 44039, 44039, 44039, 44039},
};

// Written into the translation row of each pad's model matrix. Both pads stand at this one place;
// the eye is what moves them apart on screen.
const coord3d g_ControllerPos = {{0.0f, 200.0f, -200.0f}};

// Kept between frames, in radians. The spin angle stays within -pi to pi through wpWrap, and the
// second pad has its own set so the two turn independently.
f32 g_WatchControllerSpinAngle, g_WatchControllerSpinSpeed, g_WatchControllerPitch;
// Calls since the stick last steered the pad. It stops counting at WATCH_PAD_IDLE_FRAMES, so it
// cannot overflow.
s32 watch_controller_idle;
f32 g_WatchController2SpinAngle, g_WatchController2SpinSpeed, g_WatchController2Pitch;
s32 watch_controller2_idle;

// Writes one command and returns the slot after it. The caller has to carry on with the returned
// pointer, or the next command overwrites this one.
static Gfx *wpPut(Gfx *g, u32 w0, u32 w1) {
    g->w0 = w0;
    g->w1 = w1;
    return g + 1;
}
static u32 wpAddr(const void *p) {
    return (u32)(uintptr_t)p;
}

// A style outside the table falls back to style 0, which keeps the table lookups in range.
static s32 wpStyle(s32 style) {
    return style >= 0 && style < WATCH_CONTROL_STYLES ? style : 0;
}
// The list's scroll offsets are multiples of this height, so the scrolling and the text drawing
// must use the same value.
static s32 wpRowHeight(void) {
    return j_text_trigger ? WP_ROW_JP : WP_ROW;
}
// True only while that entry is both highlighted and being edited. Item 0 is the style list, item
// 1 the general control options entry, which lets the stick turn the pad.
static bool wpEditOn(u32 item) {
    return watch_item_is_actively_selected && controller_options_index == item;
}

// --- Who drives the pads ---------------------------------------------------------------------

s32 controllerCheckDualControllerTypesAllowed(void) {
    // Two pads are shown only if a second controller is connected and the style is 4 or higher.
    // Otherwise the single-pad view is drawn, even for a two-pad style.
    return joyGetControllerCount() >= 2 && cur_player_get_control_type() >= 4;
}

// Styles 4 to 7 are passed on as 0 to 3. A one-pad style, or an answer outside the four pads,
// gives pad 1, so the result can be used as a pad number without a further check.
s32 portWatchSecondPad(void) {
    const s32 style = cur_player_get_control_type();
    if (style < 4 || style >= WATCH_CONTROL_STYLES) return 1;
    const s32 slot = portInputSecondPadIndex(get_cur_playernum(), style - 4);
    return slot >= 0 && slot <= 3 ? slot : 1;
}

// --- Labels ----------------------------------------------------------------------------------

static WatchPadLabel *wpLabel(WatchPadLabel *out, s32 x, s32 y, s32 text, bool lit, bool right) {
    // Fills one entry and returns the next, so the builders below get their count by subtracting
    // the start of the array.
    out->x = x;
    out->y = y;
    out->text = (u16)text;
    out->lit = lit ? 1 : 0;
    out->right = right ? 1 : 0;
    return out + 1;
}

// A held direction's word in edit mode: up and down name the move or the
// look direction, left and right the turn.
static s32 wpDirWord(s32 function, s32 dir, s32 w1, s32 w2) {
    // Whatever is not the move text is treated as looking. The caller has already swapped w1 and
    // w2 to suit the look setting.
    const bool move = function == WATCH_TEXT_MOVE;
    switch (dir) {
    case 0:
        return move ? WATCH_TEXT_DIR_UP : w1;
    case 1:
        return move ? WATCH_TEXT_DIR_DOWN : w2;
    case 2:
        return WATCH_TEXT_DIR_LEFT;
    default:
        return WATCH_TEXT_DIR_RIGHT;
    }
}

// Fills nine labels from pad 0's buttons, so out needs room for nine. The left column starts at x
// 50 and the right one is aligned to x 270. L, R, Z, A and B light whenever held, while the D-pad
// and C words change only when item 1 is being edited.
s32 watchPadLabelsOne(s32 style, WatchPadLabel *out) {
    if (!out) return 0;
    const u16 *row = game_control_styles[wpStyle(style)];
    const u16 held = joyGetButtons(0, 0xFFFF);
    const bool edit = wpEditOn(1);
    const bool swapped = game_options_entries[PLAYER_OPTION_LOOK].current_value == 1;
    const s32 w1 = swapped ? WATCH_TEXT_LOOK_W2 : WATCH_TEXT_LOOK_W1;
    const s32 w2 = swapped ? WATCH_TEXT_LOOK_W1 : WATCH_TEXT_LOOK_W2;
    WatchPadLabel *o = out;

    o = wpLabel(o, 50, 82, row[WSC_L], held & WP_L, false);
    s32 dtext = row[WSC_DPAD];
    const bool dlit = edit && (held & WP_DPAD);
    if (dlit) {
        // With several directions held the first match wins, in the order up, down, left, right.
        // Up with left (0x0A00) therefore shows the word for up.
        const s32 dir = (held & WP_DUP) ? 0 : (held & WP_DDOWN) ? 1 : (held & WP_DLEFT) ? 2 : 3;
        dtext = wpDirWord(row[WSC_DPAD], dir, w1, w2);
    }
    o = wpLabel(o, 50, 107, dtext, dlit, false);
    o = wpLabel(o, 50, 132, row[WSC_START], false, false);
    o = wpLabel(o, 50, 157, row[WSC_Z], held & WP_Z, false);

    o = wpLabel(o, 270, 82, row[WSC_R], held & WP_R, true);
    s32 ctext = row[WSC_C];
    const u16 c = held & WP_CBUTTONS;
    // c & (c - 1) clears the lowest set bit, so the test passes for exactly one C button. C up
    // alone gives 8 & 7 = 0 and lights; C up with C right gives 9 & 8 = 8 and keeps the plain
    // text.
    const bool clit = edit && c && !(c & (c - 1));
    if (clit) {
        const s32 dir = c == WP_CUP ? 0 : c == WP_CDOWN ? 1 : c == WP_CLEFT ? 2 : 3;
        ctext = wpDirWord(row[WSC_C], dir, w1, w2);
    }
    o = wpLabel(o, 270, 107, ctext, clit, true);
    o = wpLabel(o, 270, 132, row[WSC_B], held & WP_B, true);
    o = wpLabel(o, 270, 157, row[WSC_A], held & WP_A, true);

    // The stick's word depends on the style: it changes only if the held L, Z or R is the button
    // this style's row assigns to aiming.
    const bool sight = ((held & WP_L) && row[WSC_L] == WATCH_TEXT_AIM) ||
                       ((held & WP_Z) && row[WSC_Z] == WATCH_TEXT_AIM) ||
                       ((held & WP_R) && row[WSC_R] == WATCH_TEXT_AIM);
    o = wpLabel(o, 250, 195, sight ? WATCH_TEXT_MOVE_SIGHT : row[WSC_STICK], sight, true);
    return (s32)(o - out);
}

// Fills four labels for each pad, eight in all. Z and the stick are shared out so that each pad
// gets the opposite of the other. For style 5 the first pad has fire and look, the second aim and
// move; style 6 is the reverse.
s32 watchPadLabelsDual(s32 style, s32 secondpad, WatchPadLabel *out) {
    if (!out) return 0;
    const bool zFireFirst = style == 4 || style == 5;
    const bool moveFirst = style == 4 || style == 6;
    WatchPadLabel *o = out;
    for (s32 side = 0; side < 2; side++) {
        // Side 0 always reads pad 0; only the right-hand side follows secondpad.
        const u16 held = joyGetButtons(side ? secondpad : 0, 0xFFFF);
        const bool right = side == 1;
        const s32 x = right ? 230 : 90;
        const bool zfire = right ? !zFireFirst : zFireFirst;
        const bool move = right ? !moveFirst : moveFirst;
        o = wpLabel(o, x, 149, WATCH_TEXT_ACTION, held & WP_B, right);
        o = wpLabel(o, x, 167, WATCH_TEXT_WEAPON, held & WP_A, right);
        o = wpLabel(o, x, 185, zfire ? WATCH_TEXT_FIRE : WATCH_TEXT_AIM, held & WP_Z, right);
        o = wpLabel(o, x, 203, move ? WATCH_TEXT_MOVE : WATCH_TEXT_LOOK, false, right);
    }
    return (s32)(o - out);
}

static Gfx *wpDrawLabels(Gfx *gdl, const WatchPadLabel *labels, s32 n) {
    for (s32 i = 0; i < n; i++) {
        const WatchPadLabel &l = labels[i];
        gdl = draw_options_labels(gdl, l.x, l.y, langGet(l.text), l.lit ? WP_RGBA_LIT : WP_RGBA_LABEL, l.lit,
                                  WP_RGBA_OUTLINE, 0, 0, 0, l.right);
    }
    return gdl;
}

Gfx *draw_watch_controller_labels(Gfx *gdl) {
    WatchPadLabel labels[WATCH_PAD_LABELS_ONE];
    return wpDrawLabels(gdl, labels, watchPadLabelsOne(cur_player_get_control_type(), labels));
}

// Uses the same portWatchSecondPad answer as draw_watch_controller, so the labels light for the
// pad that is drawn turning.
Gfx *display_text_buttons_dual_control(Gfx *gdl) {
    WatchPadLabel labels[WATCH_PAD_LABELS_DUAL];
    return wpDrawLabels(gdl, labels,
                        watchPadLabelsDual(cur_player_get_control_type(), portWatchSecondPad(), labels));
}

// --- The pads --------------------------------------------------------------------------------

static f32 wpEase(f32 value, f32 target) {
    // Covers a quarter of the remaining distance on each call, whatever the frame time. From 0
    // towards 8 it gives 2, 3.5, 4.625.
    return value + (target - value) * 0.25f;
}

static f32 wpWrap(f32 a) {
    // fmodf keeps the sign of its input, so a negative remainder needs a full turn added. An angle
    // of 4.0 becomes 7.142, then 0.858, then -2.283, which is the same direction.
    if (a > WP_PI || a < -WP_PI) {
        a = fmodf(a + WP_PI, WP_TWO_PI);
        if (a < 0.0f) a += WP_TWO_PI;
        a -= WP_PI;
    }
    return a;
}

// The stick sets a speed, not an angle. While steering, the speed eases towards the push. Once
// editing ends, the last speed carries on until the idle count runs out, and then the pad turns
// back to angle 0.
void watch_controller_spin_tick(s32 pad, s32 *idle, f32 *speed, f32 *angle) {
    if (!idle || !speed || !angle) return;
    const s32 x = joyGetStickX(pad);
    const bool steering = wpEditOn(1);
    const f32 pushed = (f32)x * WP_SPIN_GAIN * WP_DEG_TO_RAD;
    if ((x >= -WP_SPIN_DEADZONE && x <= WP_SPIN_DEADZONE) || !steering) {
        // Left alone long enough, the pad springs back to its rest angle.
        if (*idle < WATCH_PAD_IDLE_FRAMES) (*idle)++;
        // The speed aimed for is a tenth of the remaining angle, backwards, so the return slows as
        // it nears rest. At 0.5 radians the target is -0.05.
        if (*idle >= WATCH_PAD_IDLE_FRAMES)
            *speed = wpEase(*speed, -*angle / 10.0f);
        else if (steering)
            *speed = wpEase(*speed, pushed);
    } else {
        *idle = 0;
        *speed = wpEase(*speed, pushed);
    }
    *angle = wpWrap(*angle + (f32)speedgraphframes * *speed * 0.5f);
}

static void wpPitchTick(s32 pad, f32 *pitch) {
    // Unlike the spin, the stick here sets the tilt itself: a reading of 30 leads to 30 degrees.
    // Outside editing the target is 0, so the pad levels out.
    const f32 target = wpEditOn(1) ? (f32)joyGetStickY(pad) * WP_DEG_TO_RAD : 0.0f;
    *pitch = wpEase(*pitch, target);
}

// One pad: its projection, its placement seen from eye, and the model.
static Gfx *wpDrawPad(Gfx *gdl, s32 pad, f32 angle, f32 pitch, const coord3d &eye,
                      const WatchContButtonPositions *anchors) {
    // The display list keeps only this matrix's address, so it cannot be a local variable. When
    // none can be allocated the pad is left out and the list goes back unchanged.
    Mtx *proj = dynAllocateMatrix();
    if (!proj) return gdl;
    u16 persp = 0;
    // The wide factor stretches the aspect ratio with the picture. The value returned in persp
    // belongs to this projection and is sent along with it below.
    guPerspective(proj, &persp, WP_FOVY, 4.0f / 3.0f * portFrameWideFactor(), WP_NEAR, WP_FAR, 1.0f);
    gdl = wpPut(gdl, WP_CMD_MTX_PROJECTION, wpAddr(proj));
    gdl = wpPut(gdl, WP_CMD_PERSPNORM, persp);
    Mtxf rz, rx, model, look, base;
    matrix_4x4_set_rotation_around_z(angle, &rz);
    // At pitch 0 the pad is already tipped by 45 degrees, its resting pose.
    matrix_4x4_set_rotation_around_x(-pitch - WP_PI / 4.0f, &rx);
    // The right-hand matrix acts first, as with look and model below: the pad spins about its own
    // axis and is then tipped. Swapping the two would make it turn about the wrong axis.
    matrix_4x4_multiply(&rx, &rz, &model);
    // The position goes in after the multiply, which fills the whole matrix and would overwrite
    // it.
    model.m[3][0] = g_ControllerPos.x;
    model.m[3][1] = g_ControllerPos.y;
    model.m[3][2] = g_ControllerPos.z;
    // The target lies straight below the eye, so the view points down the y axis. Up therefore has
    // to be another axis; with -z as up, +x is to the right on screen.
    const coord3d target = {{eye.x, 0.0f, eye.z}}, up = {{0.0f, 0.0f, -1.0f}};
    matrix_4x4_set_lookat_target(&look, &eye, &target, &up);
    matrix_4x4_multiply(&look, &model, &base);
    gdl = watch_item_render_setup(gdl);
    // From 224 upwards the pad is drawn opaque. Below that the green level less 6 is handed on, so
    // 223 passes 217.
    if (g_WatchBackgroundGreen >= WP_GREEN_CALM)
        return watchRenderControllerOpaque(gdl, &base, 1, anchors, pad);
    return watchRenderController(gdl, &base, g_WatchBackgroundGreen - 6, 1, anchors, pad);
}

// Advances the spin and pitch and then draws, so it should run once per frame; a second call would
// move the pads twice. The second pad is ticked only in the two-pad view.
Gfx *draw_watch_controller(Gfx *gdl) {
    const bool dual = controllerCheckDualControllerTypesAllowed();
    watch_controller_spin_tick(0, &watch_controller_idle, &g_WatchControllerSpinSpeed,
                               &g_WatchControllerSpinAngle);
    wpPitchTick(0, &g_WatchControllerPitch);
    // An eye at x 495 looks down with the pad to its left, and the second eye at -505 puts its pad
    // on the right. The greater height makes both smaller, and z 32 moves them up the screen,
    // above their labels.
    const coord3d eye1 = dual ? coord3d{{495.0f, 2500.0f, 32.0f}} : coord3d{{-5.0f, 2000.0f, -168.0f}};
    gdl = wpDrawPad(gdl, 0, g_WatchControllerSpinAngle, g_WatchControllerPitch, eye1,
                    dual ? &g_2ContLeftButtonPositions : &g_1ContButtonPositions);
    if (!dual) return draw_watch_controller_labels(gdl);
    const s32 pad2 = portWatchSecondPad();
    watch_controller_spin_tick(pad2, &watch_controller2_idle, &g_WatchController2SpinSpeed,
                               &g_WatchController2SpinAngle);
    wpPitchTick(pad2, &g_WatchController2Pitch);
    const coord3d eye2 = {{-505.0f, 2500.0f, 32.0f}};
    gdl = wpDrawPad(gdl, pad2, g_WatchController2SpinAngle, g_WatchController2Pitch, eye2,
                    &g_2ContRightButtonPositions);
    return display_text_buttons_dual_control(gdl);
}

// --- The style list --------------------------------------------------------------------------

void watch_scroll_list(f32 *cursor, s32 *index, s32 count, s32 *offset, s32 *wanted, s32 *settled,
                       s32 firstrow, s32 enabled, s32 rowheight) {
    // The cursor is a fractional row position and the index its whole part. The wanted offset
    // follows from the index, and the drawn offset eases after it. All of this state belongs to
    // the caller and must persist between calls. An empty list changes nothing.
    if (!cursor || !index || !offset || !wanted || !settled || count < 1) return;
    const s32 b = count - 1;
    if (enabled) {
        const s32 sy = joyGetStickY(0);
        // Gates the held nudges, the glide and the snap, which advance only on calls where it is
        // non-zero. Single presses and flicks ignore it, so none is lost.
        const bool field = portWatchMenuField() != 0;
        // 1. Steps and held nudges.
        if (!get_debug_gunwatchpos_flag()) {
            // A button steps once per press, but a stick beyond 70 moves a whole row on every
            // call. The cast tests the whole row, so a cursor at 0.6 does not step up.
            if (joyGetButtonsPressedThisFrame(0, WP_UP_MASK) || sy > 70) {
                if ((s32)*cursor > 0) *cursor -= 1.0f;
            } else if (joyGetButtonsPressedThisFrame(0, WP_DOWN_MASK) || sy < -70) {
                if (*cursor < (f32)b) *cursor += 1.0f;
            }
            if (joyGetButtons(0, WP_UP_MASK)) {
                if (*cursor > 0.0f && field) *cursor -= 0.1f;
            } else if (joyGetButtons(0, WP_DOWN_MASK)) {
                if (*cursor < (f32)b && field) *cursor += 0.1f;
            }
        }
        // 2. The stick's glide, then its flick.
        if (((sy >= 31 && sy <= 69) && *index > 0) || ((sy >= -69 && sy <= -31) && *cursor < (f32)b)) {
            // A reading of 45 moves the cursor up by 0.15 of a row. A negative reading makes the
            // subtraction an addition, so one line serves both directions.
            if (field) *cursor -= (f32)sy / 300.0f;
        }
        // A flick counts once: the stick has to come back within 15 of centre before another is
        // taken. The flag is updated after both tests, since they need the previous call's state.
        if (sy > 15 && !watch_stick_y_prev_active) {
            if (*index > 0) *cursor -= 1.0f;
        } else if (sy < -15 && !watch_stick_y_prev_active) {
            if (*index < b) *cursor += 1.0f;
        }
        watch_stick_y_prev_active = (sy >= 16 || sy <= -16) ? 1 : 0;
    }
    // 3. Bounds.
    if (*cursor > (f32)count - 0.5f) {
        *cursor = (f32)count - 0.5f;
    } else if (*cursor < -0.5f) {
        *cursor = -0.5f;
        *index = 0;
    }
    // A cursor between -0.5 and 0 still belongs to row 0. At the other end eight rows stop at 7.5,
    // which truncates to row 7.
    if (*cursor >= 0.0f)
        *index = (s32)*cursor;
    else
        *index = 0;
    if (*index > b) *index = b;
    *wanted = rowheight * (firstrow - *index);
    // 4. The scroll eases towards the wanted offset and never overshoots.
    const s32 diff = *wanted - *offset;
    // A third of the distance plus one is never more than the distance itself, so the offset lands
    // exactly. A gap of 10 closes in steps of 4, 3, 2 and 1.
    if (diff > 0)
        *offset += diff / 3 + 1;
    else if (diff < 0)
        *offset -= (-diff) / 3 + 1;
    *settled = *offset == *wanted ? 1 : 0;
    // 5. The snap to the row.
    if (!joyGetButtons(0, 0xFFFF) && portWatchMenuField()) {
        // With pad 0's buttons released the cursor drifts to the middle of its row. From 2.8 it
        // goes through 2.7 and 2.6 to 2.5 and stays, since 2.45 to 2.55 counts as centred.
        if (*cursor > (f32)*index + 0.55f)
            *cursor -= 0.1f;
        else if (*cursor <= (f32)*index + 0.45f)
            *cursor += 0.1f;
    }
}

// Puts one name on each line in style order, so that line i sits i row heights down, as the scroll
// offset expects. Text that does not fit is cut, and one byte is kept for the terminator. The
// count must not exceed the table's rows.
static s32 wpJoinNames(char *buf, s32 size, s32 count) {
    s32 used = 0;
    buf[0] = '\0';
    for (s32 i = 0; i < count; i++) {
        const char *name = langGet(game_control_styles[i][WSC_NAME]);
        if (!name) name = "";
        // A name with its own line break is taken as it is.
        const size_t len = strlen(name);
        const bool ends = len && name[len - 1] == '\n';
        for (size_t k = 0; k < len && used < size - 1; k++)
            buf[used++] = name[k];
        if (!ends && used < size - 1) buf[used++] = '\n';
        buf[used] = '\0';
    }
    return used;
}

Gfx *draw_controller_style_text(Gfx *gdl) {
    player *p = g_CurrentPlayer;
    if (!gdl || !p) return gdl;
    // The count is held between 1 and the table's size, because it limits both the names read and
    // the rows that can be scrolled to.
    s32 count = watch_control_style_count;
    if (count < 1) count = 1;
    if (count > WATCH_CONTROL_STYLES) count = WATCH_CONTROL_STYLES;
    const s32 r = wpRowHeight();
    char list[WP_LIST_BYTES];
    wpJoinNames(list, sizeof list, count);

    if (!wpEditOn(0)) {
        // The list follows the style in force.
        const s32 inforce = cur_player_get_control_type();
        // Acts only on a change to a style that the list contains. Cursor, index and both offsets
        // are set together, so the list jumps without easing: style 3 at row height 10 gives -30.
        if (inforce != p->cur_player_control_type_0 && inforce >= 0 && inforce < count) {
            p->cur_player_control_type_0 = inforce;
            p->cur_player_control_type_2 = (f32)inforce;
            p->cur_player_control_type_1 = p->neg_vspacing_for_control_type_entry = -r * inforce;
        }
    } else {
        // Remembered so that a device's style is written only when the choice really changes, not
        // on every frame of editing.
        const s32 before = p->cur_player_control_type_0;
        s32 settled = (s32)p->has_set_control_type_data;
        // The player's fields serve as the list's state: type_2 is the cursor, type_0 the chosen
        // row, type_1 the wanted offset and neg_vspacing the drawn one.
        watch_scroll_list(&p->cur_player_control_type_2, &p->cur_player_control_type_0, count,
                          &p->neg_vspacing_for_control_type_entry, &p->cur_player_control_type_1, &settled, 0,
                          1, r);
        p->has_set_control_type_data = (u32)settled;
        // A device with a style of its own keeps the choice; the keyboard
        // and mouse (device 0) never do.
        const s32 slot = get_cur_playernum();
        if (p->cur_player_control_type_0 != before && portInputStyleGet(slot) >= 0) {
            const s32 dev = portInputSlotDevice(slot);
            if (dev > 0) portInputDeviceStyleSet(dev, p->cur_player_control_type_0);
        }
    }

    // The list text needs both font tables, so it is left out while either is null.
    if (ptrFontBankGothic && ptrFontBankGothicChars) {
        s32 w = 0, h = 0;
        textMeasure(&h, &w, list, ptrFontBankGothicChars, ptrFontBankGothic, r);
        s32 x = 170, y = 26;
        // The box is a single row high and the text slides through it by the offset, so names pass
        // by as the list scrolls.
        gdl = textRender(gdl, &x, &y, list, ptrFontBankGothicChars, ptrFontBankGothic, WP_RGBA_LABEL, w + 1,
                         r, p->neg_vspacing_for_control_type_entry, r);
    }
    // The bright name of the style in force is drawn over the list at the same place only once the
    // scroll has settled; during the scroll it would cover the moving text.
    if (p->has_set_control_type_data) {
        const s32 shown = wpStyle(cur_player_get_control_type());
        gdl = draw_options_labels(gdl, 170, 26, langGet(game_control_styles[shown][WSC_NAME]),
                                  WP_RGBA_ITEM_HI, 0, WP_RGBA_OUTLINE, 0, 0, 0, 0);
    }
    return gdl;
}

// --- The tab ---------------------------------------------------------------------------------

// An entry of the adapter view: plain, highlighted, or white while edited.
static Gfx *wpItemLabel(Gfx *gdl, s32 x, s32 y, const char *text, u32 item) {
    const bool on = controller_options_index == item;
    const bool edited = on && watch_item_is_actively_selected;
    const u32 colour = edited ? WP_RGBA_LIT : on ? WP_RGBA_ITEM_HI : WP_RGBA_ITEM;
    return draw_options_labels(gdl, x, y, text, colour, edited, WP_RGBA_OUTLINE, 0, 0, 0, 0);
}

// Shows either the settings rows or the adapter view with its turning pads. During a page
// transition only the background is drawn, and as the pads are not drawn then, their spin stands
// still too.
Gfx *draw_watch_control_options_page(Gfx *gdl, Mtx *face) {
    if (!gdl) return gdl;
    if (!portWatchRaphnetView()) {
        // A page number below 9 is not one of this tab's, so the tab is entered before its rows
        // are drawn.
        if (g_portWatchPage < 9) portWatchEnterControllerTab();
        gdl = draw_background_health_and_armor(gdl, face, 0);
        if (!check_watch_page_transistion_running()) gdl = portWatchDrawRows(gdl);
        return gdl;
    }
    gdl = draw_background_health_and_armor(gdl, face, 0);
    if (check_watch_page_transistion_running()) return gdl;
    gdl = draw_watch_controller(gdl);
    gdl = portWatchDrawDeviceRow(gdl);
    // The last argument is the number compared with controller_options_index. It has to agree with
    // wpEditOn: 0 for the style list, 1 for the general entry below.
    gdl = wpItemLabel(gdl, 64, 26, langGet(WATCH_TEXT_CONTROL_STYLE), 0);
    gdl = draw_controller_style_text(gdl);
    gdl = wpItemLabel(gdl, 64, 60, "general control options\n", 1);
    return gdl;
}

// With angle and speed both at zero the pads stay still at their rest pose until the stick steers
// them. Both pads are cleared, whichever view is in use.
void watch_controller_reset_spin(void) {
    g_WatchControllerSpinAngle = g_WatchControllerSpinSpeed = g_WatchControllerPitch = 0.0f;
    g_WatchController2SpinAngle = g_WatchController2SpinSpeed = g_WatchController2Pitch = 0.0f;
    watch_controller_idle = watch_controller2_idle = 0;
}
