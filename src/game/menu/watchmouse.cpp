// The mouse on the open solo watch: once per tick it reads the pointer,
// hands the watch's keyboard actions over as pad presses, shows or hides the
// pointer, and acts on the tab row and the current tab's contents; once per
// frame it draws the pointer (and, for diagnostics, the hit areas). Every hit
// area on the watch face is projected to the screen each time, so the areas
// follow the watch as it moves and zooms.
#include "game/menu/watchmouse.h"

#include "game/level/lvl.h"
#include "game/menu/lang.h"
#include "game/menu/menu.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/playeropts.h"
#include "game/menu/text.h"
#include "game/menu/watchdev.h"
#include "game/menu/watchrows.h"
#include "game/menu/watchmenu_state.h"
#include "game/model/image.h"
#include "game/model/texdl.h"
#include "game/player/hud.h"
#include "game/player/inventory.h"
#include "game/player/jarnpause.h"
#include "game/player/jarnwatch.h"
#include "game/player/player.h"
#include "game/player/player_input.h"
#include "port_console.h"
#include "port_env.h"
#include "port_input.h"
#include "port_joy.h"
#include "port_settings.h"
#include "port_watch.h"

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

// The pointer's area in menu space and the part of it it may stand in.
#define MENU_W 320
#define MENU_H 240
// The clamp keeps the pointer 12 units inside every edge of the 320 by 240 menu area: 320 - 12 =
// 308 and 240 - 12 = 228.
#define CLAMP_LO_X 12
#define CLAMP_HI_X 308
#define CLAMP_LO_Y 12
#define CLAMP_HI_Y 228
// A pad stick past this hands the menu back to the pad.
#define STICK_DEADZONE 20
// The pointer-dropped line at most once per this many ticks.
#define DROP_LOG_TICKS 60
// Wheel notches the test switch and a single tick act on at most.
#define WHEEL_NOTCH_LIMIT 32
// Volume per wheel notch and its top.
#define VOLUME_NOTCH 1024
// One tick's cap of 32 notches at 1024 each comes to 32768, just over this top, so a single capped
// turn can cross the whole range.
#define VOLUME_MAX 32767
// Tabs on the face: tab t spans x TAB_X0 + TAB_STEP t .. + TAB_W, z TAB_Z0..TAB_Z1.
#define TAB_X0 (-299.0f)
#define TAB_STEP 125.0f
#define TAB_W 100.0f
#define TAB_Z0 310.0f
#define TAB_Z1 330.0f
// A click this far beside the tab row moves one tab.
#define TAB_SIDE_MARGIN 6.0f
// The volume sliders on the face, their boxes widened on screen.
#define SLIDER_X0 (-167.0f)
#define SLIDER_X1 301.0f
#define SLIDER_H 20.0f
#define SLIDER_WIDEN 3.0f
// Near edge of each slider, music first. The same 0 and 1 serve as the sliders' option indices, so
// k can go straight into game_options_index and portWatchSetVolume.
static const f32 kSliderZ0[2] = {-253.0f, -183.0f};
// Settings rows in menu space.
#define ROWS_X0 56.0f
#define ROWS_X1 305.0f
#define ROW_STEP 15
#define LABEL_BAND_Y0_MUSIC 34.0f
#define LABEL_BAND_Y0_SFX 56.0f
#define BAND_H 14.0f
// Player-option value areas: two values split at 225, three at 202 and 247.
#define VALUE_MID 225.0f
#define VALUE_THIRD_A 202.0f
#define VALUE_THIRD_B 247.0f
// The adapter view's three bands.
#define ADAPTER_X1 300.0f
// Each band is BAND_H (14) high, so they cover y 23 to 37, 40 to 54 and 57 to 71, and the gaps
// between them hit nothing.
static const f32 kAdapterBandY0[3] = {23.0f, 40.0f, 57.0f};
// Controller option index of each adapter band, top to bottom.
static const u32 kAdapterItem[3] = {0, 2, 1};
// The inventory list: lines from y 140, x from 75.
#define INV_X0 75.0f
// Added to the measured text width to get the list's right edge, so the clickable area grows with
// the text rather than having a fixed width.
#define INV_X_PAD 82.0f
#define INV_Y0 140.0f
#define INV_LINES 5
#define INV_LINE_H 12
#define INV_LINE_H_JP 14
// The abort dialog of the status tab; CONFIRM from x 187.
#define ABORT_X0 128.0f
#define ABORT_X1 252.0f
#define ABORT_Y0 73.0f
#define ABORT_Y1 87.0f
#define ABORT_CONFIRM_X 187.0f
// The pointer's alpha and the diagnostic print's period in frames.
#define POINTER_ALPHA 220
#define DBG_PRINT_FRAMES 60
// Drop-down entries shown at most.
#define DROP_VISIBLE_MAX 7
// Pad 0's buttons the keyboard's watch actions become.
#define PAD_A 0x8000
#define PAD_B 0x4000
#define PAD_DUP 0x0800
#define PAD_DDOWN 0x0400
#define PAD_DLEFT 0x0200
#define PAD_DRIGHT 0x0100

// The tab under the pointer when it is not the current one, else -1. This plain definition wins at
// link time over the weak one of the same name, as do the drag and taken-click variables below.
s32 g_portWatchHoverTab = -1;
// 0 for no drag, 1 for the music slider, 2 for the effects slider: the slider's index plus one.
s32 sPortWatchDrag = 0;
// Set by eat() and cleared by portWatchTakeClick or a reset. The tick itself does not clear it, so
// it stays up until the click is collected.
s32 sPortWatchAteClick = 0;
// 0 until the first full tick after a reset has centred the pointer; portWatchMouseDraw draws
// nothing before then.
s32 sPortWatchArmed = 0;
s32 sPortWatchCursorShown = 0;
f32 sPortWatchMouseX = 160.0f, sPortWatchMouseY = 120.0f;
// -1 until dbgOn has looked at the environment; after that the answer, 0 or 1, is kept.
static s32 sPortWatchDbg = -1;
// The drop-down's opening count last seen and whether the pointer or wheel
// moved since it opened.
static s32 sDropSeen = -1, sDropMoved = 0;
// QV_WATCHWHEEL: parsed (-1 not yet), notches, call number, calls so far.
static s32 sWheelParsed = -1, sWheelNotches = 0, sWheelCall = 0, sWheelCalls = 0;
// The pointer as last read: a motion report that leaves it there (the echo
// of the opening warp) is no movement.
static s32 sLastRawX = 160, sLastRawY = 120;
// The global timer at the last pointer-dropped line (none yet).
static s32 sDropLogged = 0, sDropLogAt = 0;
// Counts only the frames drawn with diagnostics on, to pace dbgPrint.
static s32 sDrawFrames = 0;

// --- The mouse as the input layer gives it --------------------------------------------------------

static int realPos(int *x, int *y, int *moved) {
    return portMouseWatchPos(x, y, moved);
}
static u16 realBindMask(void) {
    return portMouseBindMask();
}
static const WatchMouseInput kRealInput = {
    realPos,      portMouseClickPressed, portMouseClickHeld, portMouseWheelSteps, portMouseAimPressed,
    realBindMask, portMouseMenuWarp,     portMouseMenuPark};
static const WatchMouseInput *sIn = &kRealInput;

// The struct is kept by pointer and not copied, so it has to outlive its use. Null goes back to
// the real mouse.
void portWatchMouseTestSetInput(const WatchMouseInput *input) {
    sIn = input ? input : &kRealInput;
}

void portWatchMouseResetForTest(void) {
    g_portWatchHoverTab = -1;
    sPortWatchDrag = sPortWatchAteClick = sPortWatchArmed = sPortWatchCursorShown = 0;
    sPortWatchMouseX = 160.0f;
    sPortWatchMouseY = 120.0f;
    sPortWatchDbg = -1;
    sDropSeen = -1;
    sDropMoved = 0;
    sWheelParsed = -1;
    sWheelNotches = sWheelCall = sWheelCalls = 0;
    sDropLogged = sDropLogAt = 0;
    sDrawFrames = 0;
    sLastRawX = 160;
    sLastRawY = 120;
    g_portWatchMouseOpen = 0;
}

static bool dbgOn(void) {
    if (sPortWatchDbg < 0) sPortWatchDbg = portEnvOn("QV_WATCHMOUSEDBG") ? 1 : 0;
    return sPortWatchDbg != 0;
}

// A decimal number from text, saturated to the int range; the text after it.
static const char *parseSaturated(const char *s, s32 *out) {
    char *end = nullptr;
    long v = strtol(s, &end, 10);
    // strtol leaves end at the start when it finds no number, and null tells the caller so; zero
    // would be a valid value.
    if (end == s) return nullptr;
    // strtol already saturates to long. These tests matter where long is wider than int, so that
    // the cast below cannot change the value.
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    *out = (s32)v;
    return end;
}

// QV_WATCHWHEEL="notches,call": the notches bounded to +-32, read once.
static void wheelSwitchParse(void) {
    if (sWheelParsed >= 0) return;
    // Marked as read before anything can fail, so a missing or malformed switch is looked at, and
    // complained about, only once. It becomes 1 only when both numbers parse.
    sWheelParsed = 0;
    const char *s = portEnvGet("QV_WATCHWHEEL");
    if (!s) return;
    s32 n = 0, call = 0;
    const char *p = parseSaturated(s, &n);
    // The comma must follow the first number directly: "3,10" gives 3 notches on call 10, while "3
    // 10" is refused. Text after the second number is not looked at.
    if (!p || *p != ',' || !parseSaturated(p + 1, &call)) {
        fprintf(stderr, "qv: watchwheel: QV_WATCHWHEEL=\"%s\" is not \"notches,call\", ignored\n", s);
        return;
    }
    if (n > WHEEL_NOTCH_LIMIT) n = WHEEL_NOTCH_LIMIT;
    if (n < -WHEEL_NOTCH_LIMIT) n = -WHEEL_NOTCH_LIMIT;
    sWheelNotches = n;
    sWheelCall = call;
    sWheelParsed = 1;
}

// --- Lifecycle ---------------------------------------------------------------------------------

void portWatchMouseReset(void) {
    // Dropping the armed flag makes the next full tick centre the pointer again and discard the
    // clicks and wheel turns read there. The last raw position and the wheel switch's call count
    // are kept.
    sPortWatchArmed = sPortWatchCursorShown = 0;
    g_portWatchMouseOpen = 0;
    sPortWatchDrag = sPortWatchAteClick = 0;
    g_portWatchHoverTab = -1;
    // Read with the result thrown away, as the tick does while press-to-assign swallows input, so
    // that this press does not become a B press in the tick.
    sIn->aimPressed();
}

// Reads and clears in one step, so one taken click is reported to one caller only. A second call
// before the next taken click gets 0.
s32 portWatchTakeClick(void) {
    const s32 ate = sPortWatchAteClick;
    sPortWatchAteClick = 0;
    return ate;
}

// --- Geometry ----------------------------------------------------------------------------------

typedef struct Box {
    f32 l, t, r, b;
} Box;

static bool inBox(const Box &b, f32 x, f32 y) {
    // All four edges count as inside, so boxes that share an edge both claim it; callers that loop
    // settle that by their search order.
    return x >= b.l && x <= b.r && y >= b.t && y <= b.b;
}

static Box faceBox(f32 x0, f32 z0, f32 x1, f32 z1) {
    Box b = {0, 0, 0, 0};
    portWatchFaceBox(x0, z0, x1, z1, &b.l, &b.t, &b.r, &b.b);
    return b;
}
static Box tabBox(s32 t) {
    // Tab 4, for example, runs from x -299 + 4 * 125 = 201 to 301. The step is 25 wider than a
    // tab, which leaves a gap between neighbours that belongs to neither.
    const f32 x0 = TAB_X0 + TAB_STEP * (f32)t;
    return faceBox(x0, TAB_Z0, x0 + TAB_W, TAB_Z1);
}
static Box sliderBox(s32 k) {
    Box b = faceBox(SLIDER_X0, kSliderZ0[k], SLIDER_X1, kSliderZ0[k] + SLIDER_H);
    // Widened after projection, so the extra 3 units are menu units and stay the same however far
    // the watch is zoomed.
    b.t -= SLIDER_WIDEN;
    b.b += SLIDER_WIDEN;
    return b;
}
static Box band(f32 x0, f32 x1, f32 y0) {
    return Box{x0, y0, x1, y0 + BAND_H};
}

// The settings page on show and its layout.
static s32 rowsPage(void) {
    // A page number out of range falls back to page 0, so the row helpers are not handed a bad
    // page.
    return g_portWatchPage >= 0 && g_portWatchPage < PORTWATCH_PAGES ? g_portWatchPage : 0;
}
static s32 rowsFirst(s32 page) {
    // Lowest option index on the page. Indices 0 and 1 are the volume sliders, which only the
    // general page has; row r is index r + 2 on each page.
    return page == PORTWATCH_GENERAL ? 0 : 2;
}
static s32 rowsY0(s32 page) {
    return page == PORTWATCH_GENERAL ? 80 : 37;
}
static s32 rowsSlots(s32 page) {
    return page == PORTWATCH_GENERAL ? 9 : 11;
}
static s32 rowsVisible(s32 page) {
    // Rows that fit on the face at once; a page with more rows than slots has to scroll.
    const s32 rows = portWatchPageRows(page), slots = rowsSlots(page);
    return rows < slots ? rows : slots;
}

static bool jp(void) {
    return j_text_trigger != 0;
}

// --- The tick's pieces -------------------------------------------------------------------------

static void sfx(s32 id) {
    watchPlay(id);
}
static void eat(void) {
    sPortWatchAteClick = 1;
}

// The pad 0 buttons newly pressed this tick.
static u16 padPressed(void) {
    u16 b = 0;
    // The bit is 32 bits wide so that the loop can end: shifted on from 0x8000 it becomes 0x10000
    // and fails the test, where a 16-bit one would wrap to 0 and run forever.
    for (u32 bit = 1; bit <= 0x8000u; bit <<= 1)
        if (watchPressed((u16)bit)) b |= (u16)bit;
    return b;
}

static void injectKeyboardActions(void) {
    // Steps come back signed: positive is right or down, negative left or up. Injecting them as
    // pad 0 presses lets the watch's pad navigation serve the keyboard too.
    const s32 step = portJoyPortWatchStep();
    if (step > 0) portJoyInjectPressed(0, PAD_DRIGHT);
    if (step < 0) portJoyInjectPressed(0, PAD_DLEFT);
    const s32 ud = portJoyPortWatchStepUpDown();
    if (ud > 0) portJoyInjectPressed(0, PAD_DDOWN);
    if (ud < 0) portJoyInjectPressed(0, PAD_DUP);
    if (portJoyPortUseMenuPressed(0)) portJoyInjectPressed(0, PAD_A);
    if (portJoyPortMenuBackPressed(0)) portJoyInjectPressed(0, PAD_B);
    // The aim press is the left operand, so it is read on each run even while a bind is being
    // captured; during a capture it is dropped instead of backing out.
    if (sIn->aimPressed() && !portWatchBindCaptureActive()) portJoyInjectPressed(0, PAD_B);
}

static void dropLog(u16 buttons, s32 sx, s32 sy) {
    // The separate flag is needed because 0 is a possible timer value. The last test lets a line
    // through when the timer has gone back below the logged time, which would otherwise silence
    // the log until it caught up.
    if (sDropLogged && g_GlobalTimer - sDropLogAt < DROP_LOG_TICKS && g_GlobalTimer >= sDropLogAt) return;
    sDropLogged = 1;
    sDropLogAt = g_GlobalTimer;
    fprintf(stderr, "qv: watch: mouse cursor dropped - pad/keyboard activity (buttons=0x%04x stick=%d,%d)\n",
            buttons, sx, sy);
}

// The music (0) or effects (1) level from the pointer on the slider's track.
static void sliderFromPointer(s32 k, f32 x) {
    // Half of the slider's height of 20, so the two ends are projected along the middle of the
    // track.
    const f32 z = kSliderZ0[k] + 10.0f;
    f32 xL, xR, y;
    portWatchProjectFace(SLIDER_X0, z, &xL, &y);
    portWatchProjectFace(SLIDER_X1, z, &xR, &y);
    // A track that projects to almost no width, or reversed, gives no usable fraction; the volume
    // is left alone and the division below never sees zero.
    if (xR - xL <= 1.0f) return;
    const f32 f = (x - xL) / (xR - xL);
    // Solves the quadratic f = (60480 v - 3600 v * v) / 56880 for the level v, so equal pointer
    // steps are not equal volume steps. f = 0 gives (504 - 504) / 60 = 0, f = 1 gives (504 - 444)
    // / 60 = 1, and f = 0.5 gives about 0.484. Outside the track the level is pinned to its ends.
    f32 level;
    if (f <= 0.0f)
        level = 0.0f;
    else if (f >= 1.0f)
        level = 1.0f;
    else
        level = (504.0f - sqrtf(254016.0f - 56880.0f * f)) / 60.0f;
    portWatchSetVolume(k, level);
}

static s32 volumeOf(s32 k) {
    return k == 0 ? get_mTrack2Vol() : call_sndGetSfxSlotFirstNaturalVolume();
}

// The settings rows' hover index under the pointer, -1 for none.
static s32 rowsHover(s32 page, f32 x, f32 y) {
    if (x < ROWS_X0 || x > ROWS_X1) return -1;
    if (page == PORTWATCH_GENERAL) {
        if (inBox(band(ROWS_X0, ROWS_X1, LABEL_BAND_Y0_MUSIC), x, y)) return 0;
        if (inBox(band(ROWS_X0, ROWS_X1, LABEL_BAND_Y0_SFX), x, y)) return 1;
    }
    const s32 n = rowsVisible(page);
    for (s32 s = 0; s < n; s++) {
        // Each slot takes 15 whole lines, so stacked slots leave no gap for a whole-numbered
        // pointer. On the general page y 100 lies in slot 1 (92 to 106); with the list scrolled by
        // 3 that is index 1 + 2 + 3 = 6.
        const f32 top = (f32)(rowsY0(page) + ROW_STEP * s);
        if (y >= top - 3.0f && y <= top + 11.0f) return s + 2 + sPortWatchScroll;
    }
    return -1;
}

// A click on a slider label (or left of a row's value): out of edit mode on
// another index it moves the highlight; otherwise the confirm handles it.
static void clickAsLabel(s32 index) {
    // When nothing changes here the click is deliberately not taken, so portWatchTakeClick still
    // reports it as free for the confirm.
    if (watch_item_is_actively_selected && (s32)game_options_index != index) {
        watch_item_is_actively_selected = 0;
        game_options_index = (u32)index;
        eat();
    }
}

static void highlight(s32 index) {
    game_options_index = (u32)index;
    watch_item_is_actively_selected = 0;
}

static s32 playerOptionValues(s32 option) {
    // A fourth text entry marks an option with three values; without one it has two.
    return game_options_entries[option].text[3] != 0 ? 3 : 2;
}

// The remaining wheel notches on the rows (outside a drop-down).
static void rowsWheel(s32 page, s32 wheel) {
    const s32 rows = portWatchPageRows(page);
    if (!watch_item_is_actively_selected) {
        // Outside edit mode the wheel moves the highlight and wraps. With 5 rows on a page other
        // than the general one, first is 2 and span 5; one notch up from index 2 gives -1, then 4,
        // so index 6, the last row. The correction is needed because % keeps the sign.
        const s32 first = rowsFirst(page), span = rows + 2 - first;
        if (span <= 0) return;
        s32 i = ((s32)game_options_index - first - wheel) % span;
        if (i < 0) i += span;
        game_options_index = (u32)(first + i);
        return;
    }
    // In edit mode a positive wheel raises the value, whereas outside it a positive wheel moves
    // the highlight up the list.
    const s32 dir = wheel > 0 ? 1 : -1;
    s32 count = wheel > 0 ? wheel : -wheel;
    if (count > WHEEL_NOTCH_LIMIT) count = WHEEL_NOTCH_LIMIT;
    const s32 index = (s32)game_options_index;
    if (page == PORTWATCH_GENERAL && (index == 0 || index == 1)) {
        // Clamped, not wrapped: 32000 plus one notch is 33024 and becomes 32767. The result is
        // scaled to 0 to 1 because portWatchSetVolume takes a fraction, as sliderFromPointer
        // passes it.
        s32 v = volumeOf(index) + dir * count * VOLUME_NOTCH;
        if (v < 0) v = 0;
        if (v > VOLUME_MAX) v = VOLUME_MAX;
        portWatchSetVolume(index, (f32)v / (f32)VOLUME_MAX);
        return;
    }
    const s32 r = index - 2;
    // Guards against an index that is not a row of this page, and leaves locked rows unchanged.
    if (r < 0 || r >= rows || portWatchRowLocked(page, r)) return;
    const s32 option = portWatchRowKind(page, r) == PWROW_PLAYEROPT ? portWatchRowPlayerOption(page, r) : -1;
    if (option >= 0 && option < PLAYER_OPTION_COUNT) {
        const s32 n = playerOptionValues(option);
        u32 *value = &game_options_entries[option].current_value;
        // Player options wrap: with three values, one notch down from 0 gives -1, corrected to 2.
        // A full turn can land on the old value, and then nothing is selected.
        s32 v = ((s32)*value + dir * count) % n;
        if (v < 0) v += n;
        if ((u32)v != *value) game_option_select_value(value, (u32)v);
        return;
    }
    // Other row kinds are stepped one notch at a time through portWatchRowStep, but the sound
    // plays once for the whole turn.
    for (s32 i = 0; i < count; i++)
        portWatchRowStep(page, r, dir);
    controlstick_lr_enabled = 0;
    sfx(OPTION_CHOOSE_SFX);
}

// The open drop-down of this page takes the pointer and the wheel.
static void rowsDropDown(s32 page, f32 x, f32 y, s32 moved, s32 click, s32 wheel) {
    // A changed opening count means a new drop-down, so the record of movement starts afresh;
    // otherwise the last list's movement would count for this one.
    if (portWatchDropOpens() != sDropSeen) {
        sDropSeen = portWatchDropOpens();
        sDropMoved = 0;
    }
    const s32 entries = portWatchDropCount();
    const s32 shown = entries < DROP_VISIBLE_MAX ? entries : DROP_VISIBLE_MAX;
    const bool scrolls = wheel != 0 && entries > shown;
    // A list longer than seven scrolls under the pointer. A shorter one has nowhere to scroll, so
    // the wheel moves its chosen entry instead, one step per notch.
    if (scrolls) {
        portWatchDropScrollBy(-wheel, shown);
    } else if (wheel != 0) {
        s32 n = wheel > 0 ? wheel : -wheel;
        if (n > WHEEL_NOTCH_LIMIT) n = WHEEL_NOTCH_LIMIT;
        for (s32 i = 0; i < n; i++)
            portWatchDropMove(wheel > 0 ? -1 : 1);
    }
    // Movement counts only once the opening animation is done. Until then the pointer, still
    // resting where it clicked to open the list, cannot pick the entry that happens to unfold
    // beneath it.
    if ((moved || wheel) && portWatchDropAnimDone()) sDropMoved = 1;
    // Where the owning row stands now: on a page starting at y 37, row 5 with a scroll of 2 is at
    // 37 + 15 * 3 = 82.
    const s32 rowY = rowsY0(page) + ROW_STEP * (portWatchDropRow() - sPortWatchScroll);
    s32 x0 = 0, y0 = 0, w = 0, n = 0;
    portWatchDropBox(rowY, &x0, &y0, &w, &n);
    const bool inside = sDropMoved && n > 0 && x >= (f32)x0 && x <= (f32)(x0 + w) && y >= (f32)(y0 - 3) &&
                        y < (f32)(y0 + ROW_STEP * n - 3);
    if (inside) {
        s32 line = ((s32)y - y0 + 3) / ROW_STEP;
        if (line > n - 1) line = n - 1;
        const s32 entry = portWatchDropScroll() + line;
        if (!click) {
            // After a scroll the entry under a still pointer has changed, so it is chosen anew.
            // When the wheel has just stepped a short list, its choice stands and the pointer does
            // not override it.
            if (scrolls || (moved && !wheel)) portWatchDropSetIndex(entry);
            return;
        }
        portWatchDropSetIndex(entry);
        portWatchDropChoose();
        sfx(OPTION_CHOOSE_SFX);
        eat();
        return;
    }
    // Reached for a click outside the box, but also for one on the box before any movement was
    // recorded; both close the list without choosing.
    if (click) {
        portWatchDropClose();
        sfx(CAMERA_BEEP1_SFX);
        eat();
    }
}

// A click on a row (hover index of a row or slider label).
static void rowsClick(s32 page, s32 index, f32 x) {
    // Indices 0 and 1 are slider labels and must leave here, since index - 2 would give a negative
    // row below.
    if (index < 2) {
        clickAsLabel(index);
        return;
    }
    const s32 r = index - 2;
    const s32 kind = portWatchRowKind(page, r);
    const f32 split = portWatchValueSplitX(page, r);
    // Links to other pages are handled before the locked test, and act across the whole width of
    // the row.
    if (kind == PWROW_SUBSCREEN) {
        highlight(index);
        portWatchGotoSubPage(portWatchRowSubPage(page, r));
        eat();
        return;
    }
    if (kind == PWROW_BACK) {
        highlight(index);
        portWatchGotoSubPage(portWatchParentPage(page));
        eat();
        return;
    }
    // A click on a locked row still moves the highlight and is taken, so the confirm cannot act on
    // it afterwards.
    if (portWatchRowLocked(page, r)) {
        highlight(index);
        eat();
        return;
    }
    // Only the value side opens the list; a click left of the split goes on to be treated as a
    // label.
    if (portWatchRowDropdown(page, r) && x >= split) {
        highlight(index);
        portWatchDropOpen(page, r);
        portWatchDropAnchor(r);
        sfx(CAMERA_BEEP1_SFX);
        eat();
        return;
    }
    if (kind == PWROW_DEVICE) {
        game_options_index = (u32)index;
        portWatchAssignBegin();
        eat();
        return;
    }
    if (kind == PWROW_BIND && x >= split) {
        // Highlighting ends edit mode, so it is done only when moving from another row;
        // portWatchActivateRow then acts on the row that game_options_index names. A zero result
        // gets a beep.
        if ((s32)game_options_index != index) highlight(index);
        if (!portWatchActivateRow()) watch_play_beep_sound();
        eat();
        return;
    }
    if (x < split) {
        clickAsLabel(index);
        return;
    }
    highlight(index);
    const s32 option = kind == PWROW_PLAYEROPT ? portWatchRowPlayerOption(page, r) : -1;
    if (option >= 0 && option < PLAYER_OPTION_COUNT) {
        u32 *value = &game_options_entries[option].current_value;
        // Boundaries belong to the value on their right: with two values x 224 gives 0 and 225
        // gives 1; with three, 201 gives 0, 202 gives 1 and 247 gives 2.
        u32 v;
        if (playerOptionValues(option) == 2)
            v = x < VALUE_MID ? 0 : 1;
        else
            v = x < VALUE_THIRD_A ? 0 : x < VALUE_THIRD_B ? 1 : 2;
        if (v != *value) game_option_select_value(value, v);
    } else {
        // A negative column means the row has no value column under the pointer; the click then
        // steps the row back or forward, depending on which side of x 225 it fell.
        const s32 col = portWatchValueColumnHit(page, r, portWatchRowValueCount(page, r), x);
        if (col >= 0) {
            if (col != portWatchRowValueIndex(page, r)) {
                portWatchRowSetIndex(page, r, col);
                controlstick_lr_enabled = 0;
                sfx(OPTION_CHOOSE_SFX);
            }
        } else {
            portWatchStepRow(r, x < VALUE_MID ? -1 : 1);
        }
    }
    eat();
}

// The settings rows of the game-options tab (and of the control-options tab
// outside the adapter view).
static void settingsRows(f32 x, f32 y, s32 moved, s32 click, s32 held, s32 wheel) {
    const s32 page = rowsPage();
    // 1.-2. A drop-down of this page takes everything.
    if (portWatchDropIsVisible() && portWatchDropPage() == page) {
        // The list is still visible but no longer open. Clicks are taken, so they do not reach the
        // rows drawn behind it.
        if (!portWatchDropIsOpen()) {
            if (click) eat();
            return;
        }
        rowsDropDown(page, x, y, moved, click, wheel);
        return;
    }
    // 3.
    if (portWatchBindCaptureActive()) return;
    // 4.
    if (wheel && !watch_item_is_actively_selected && portWatchWheelScroll(wheel)) wheel = 0;
    // 5.
    const s32 hover = rowsHover(page, x, y);
    // 6. The volume sliders: a drag owns the tick.
    if (page == PORTWATCH_GENERAL) {
        // A drag starts only inside the slider's box but goes on while the button is held, even
        // when the pointer leaves it. Both cases return early, so the pointer crossing a row
        // cannot move the highlight and any wheel turn is dropped.
        for (s32 k = 0; k < 2; k++) {
            const bool starts = click && inBox(sliderBox(k), x, y);
            if (starts) {
                sPortWatchDrag = k + 1;
                eat();
            }
            if (starts || (held && sPortWatchDrag == k + 1)) {
                watch_item_is_actively_selected = 0;
                game_options_index = (u32)k;
                sliderFromPointer(k, x);
                return;
            }
        }
    }
    // 7.
    if (wheel) rowsWheel(page, wheel);
    // 8.
    if (hover < 0) return;
    // Set whenever the pointer is over a row or slider label, including when the highlight below
    // stays where it was.
    sPortWatchIndexByMouse = 1;
    if (!watch_item_is_actively_selected) {
        // On a page that fits, a resting pointer must not pull the highlight back from where the
        // wheel or pad put it. On a page that scrolls, rows pass under the pointer, so the
        // highlight follows it on each tick. A click always moves it.
        const bool fits = portWatchPageRows(page) <= rowsSlots(page);
        const bool stays = !click && fits && (!moved || wheel);
        if (!stays) game_options_index = (u32)hover;
    }
    // 9.
    if (click) rowsClick(page, hover, x);
}

static void statusTab(f32 x, f32 y, s32 moved, s32 click) {
    // Only the open dialog reacts. The pointer just picks between its two answers, and the click
    // is not taken here, so it remains available to the confirm.
    if (!watch_item_is_actively_selected || !(moved || click)) return;
    if (x >= ABORT_X0 && x <= ABORT_X1 && y >= ABORT_Y0 && y <= ABORT_Y1)
        watch_abort_confirm_selected = x >= ABORT_CONFIRM_X ? 1 : 0;
}

static void inventoryTab(f32 x, f32 y, s32 click, s32 wheel) {
    const s32 count = jarninvCountTotalItemsInInv();
    if (wheel && !watch_item_is_actively_selected && count > 0) {
        // The cursor holds the entry plus a half, so floor recovers the entry: 3.5 with one notch
        // up gives 2, stored as 2.5. The list stops at its ends instead of wrapping.
        s32 i = (s32)floorf(watch_inventory_cursor_pos) - wheel;
        if (i > count - 1) i = count - 1;
        if (i < 0) i = 0;
        g_curWatchItemIndex = i;
        watch_inventory_cursor_pos = (f32)i + 0.5f;
    }
    if (!click) return;
    const s32 lh = jp() ? INV_LINE_H_JP : INV_LINE_H;
    if (x < INV_X0 || x > (f32)g_portWatchInvTextWidth + INV_X_PAD || y < INV_Y0 ||
        y >= INV_Y0 + (f32)(lh * INV_LINES))
        return;
    const s32 k = ((s32)y - (s32)INV_Y0) / lh;
    const s32 entry = g_curWatchItemIndex + k - 2;
    // Lines above the first entry or below the last are blank; clicks there are not taken. An
    // empty inventory always ends here.
    if (entry < 0 || entry >= count) return;
    g_curWatchItemIndex = entry;
    watch_inventory_cursor_pos = (f32)entry + 0.5f;
    const s32 item = jarninvGetTextbyInvIndex(entry);
    // The clicked entry becomes current either way; the weapon calls, flash and beep run only when
    // its item is not already in use.
    if (getCurrentPlayerWeaponId(0) != item) {
        currentPlayerUnEquipWeaponWrapper(0, item);
        currentPlayerUnEquipWeaponWrapper(1, 0);
        jarninvSetCurEquippedItem(entry);
        watch_inventory_equip_flash = 10;
        sfx(CAMERA_BEEP1_SFX);
    }
    eat();
}

static void adapterView(f32 x, f32 y, s32 click, s32 wheel) {
    s32 under = -1;
    if (x >= ROWS_X0 && x <= ADAPTER_X1)
        for (s32 i = 0; i < 3; i++)
            if (inBox(band(ROWS_X0, ADAPTER_X1, kAdapterBandY0[i]), x, y)) under = i;
    // Bands and options are in different orders: y 45 is in band 1, which maps to option 2. In
    // edit mode hovering leaves the option alone.
    if (under >= 0 && !watch_item_is_actively_selected) controller_options_index = kAdapterItem[under];
    if (click && under == 1) {
        portWatchAssignBegin();
        eat();
    }
    // Anywhere but over the middle band, even off all three, the wheel changes the control style.
    // The first turn also selects option 0 and enters edit mode.
    if (wheel && under != 1) {
        player *p = g_CurrentPlayer;
        if (!watch_item_is_actively_selected) {
            controller_options_index = 0;
            watch_item_is_actively_selected = 1;
            sfx(CAMERA_BEEP1_SFX);
        }
        if (p) {
            // Stored as the style plus a half, like the inventory cursor, and held between 0 and
            // the last style.
            s32 s = (s32)floorf(p->cur_player_control_type_2) - wheel;
            if (s > watch_control_style_count - 1) s = watch_control_style_count - 1;
            if (s < 0) s = 0;
            p->cur_player_control_type_2 = (f32)s + 0.5f;
        }
    }
}

static void briefingTab(s32 wheel) {
    if (!wheel) return;
    // Wraps over the five sub-pages: one notch up from 0 gives -1, corrected to 4.
    s32 i = (mission_brief_index - wheel) % 5;
    if (i < 0) i += 5;
    mission_brief_index = i;
    disable_watch_stick_y_nav_ready();
    watch_item_is_actively_selected = 0;
}

// A click nothing took: beside the tab row it moves one tab.
static void clickBesideTabs(f32 x, f32 y) {
    const s32 cur = (s32)watch_screen_index;
    // A click on the current tab that nothing else used is taken with no further effect.
    if (cur >= 0 && cur < WATCH_INDEX_COUNT && inBox(tabBox(cur), x, y)) {
        eat();
        return;
    }
    // Only x is compared, so height does not matter. Going left from tab 0 leads to tab 4, and
    // right from tab 4 to tab 0. Clicks between the two limits stay untaken.
    const Box first = tabBox(0), last = tabBox(WATCH_INDEX_COUNT - 1);
    if (x < first.l - TAB_SIDE_MARGIN) {
        portWatchGotoPage(cur == 0 ? WATCH_INDEX_COUNT - 1 : cur - 1);
        eat();
    } else if (x > last.r + TAB_SIDE_MARGIN) {
        portWatchGotoPage(cur == WATCH_INDEX_COUNT - 1 ? 0 : cur + 1);
        eat();
    }
}

// --- The tick ----------------------------------------------------------------------------------

void portWatchMouseTick(void) {
    // 1.
    int ix = 160, iy = 120, moved = 0;
    // With no position to read the tick does nothing at all, so the keyboard actions are not
    // injected either.
    if (!sIn->pos(&ix, &iy, &moved)) return;
    g_portWatchMouseOpen = 1;
    if (moved && ix == sLastRawX && iy == sLastRawY) moved = 0;
    sLastRawX = ix;
    sLastRawY = iy;
    // 2.
    if (portInputAssignActive() || sPortWatchAssignSwallow) {
        // Everything is read and thrown away, and the return comes before injectKeyboardActions,
        // so a key or button pressed for the assignment does not also work the menu.
        sIn->clickPressed();
        sIn->wheel();
        portJoyPortUseMenuPressed(0);
        portJoyPortMenuBackPressed(0);
        sIn->aimPressed();
        return;
    }
    // 3.
    injectKeyboardActions();
    // 4.
    if (portConIsOpen()) {
        // With the console open, clicks and wheel turns are read and dropped. The pointer and any
        // drag keep their state.
        sIn->clickPressed();
        sIn->wheel();
        g_portWatchHoverTab = -1;
        return;
    }
    // Tested after the keyboard step, so keyboard actions work with the mouse turned off. If the
    // option is not found the mouse counts as on.
    const s32 opt = portOptFind("mouse");
    if (opt >= 0 && !portOptGet(opt)) {
        sIn->clickPressed();
        sIn->wheel();
        g_portWatchHoverTab = -1;
        sPortWatchDrag = 0;
        sPortWatchCursorShown = 0;
        return;
    }
    // 5.
    if (!sPortWatchArmed) {
        // First full tick: centre the pointer, read the position back, and discard movement,
        // clicks and wheel from before the watch was ready. Without this an old click could land
        // on whatever is at the centre.
        sIn->warp(160, 120, 0, 0, MENU_W, MENU_H);
        int m = 0;
        ix = 160;
        iy = 120;
        sIn->pos(&ix, &iy, &m);
        sLastRawX = ix;
        sLastRawY = iy;
        moved = 0;
        sPortWatchCursorShown = 0;
        sIn->clickPressed();
        sIn->wheel();
        sPortWatchArmed = 1;
    }
    // 6.
    const int cx = ix < CLAMP_LO_X ? CLAMP_LO_X : ix > CLAMP_HI_X ? CLAMP_HI_X : ix;
    const int cy = iy < CLAMP_LO_Y ? CLAMP_LO_Y : iy > CLAMP_HI_Y ? CLAMP_HI_Y : iy;
    // The input layer gets both the raw and the clamped position, so an ix of 315 is parked at
    // 308; the hit tests below use only the clamped one.
    if (cx != ix || cy != iy) sIn->park(ix, iy, cx, cy, 0, 0, MENU_W, MENU_H);
    const f32 x = (f32)cx, y = (f32)cy;
    sPortWatchMouseX = x;
    sPortWatchMouseY = y;
    // 7.
    const s32 click = sIn->clickPressed() ? 1 : 0;
    const s32 held = sIn->clickHeld() ? 1 : 0;
    s32 wheel = sIn->wheel();
    wheelSwitchParse();
    // Counts only ticks that get this far, starting at 1, and is not restarted when the watch is
    // reset.
    sWheelCalls++;
    if (sWheelParsed == 1 && sWheelCalls == sWheelCall) {
        wheel += sWheelNotches;
        fprintf(stderr, "qv: watchwheel: injected %d notches\n", sWheelNotches);
    }
    // 8.
    if (moved || click || wheel) sPortWatchCursorShown = 1;
    // Buttons in the bind mask are left out, so their presses do not count as pad activity and
    // hide the pointer.
    const u16 pad = (u16)(padPressed() & ~sIn->bindMask());
    const s32 sx = watchStickX(), sy = watchStickY();
    // A stick at 20 is still at rest, 21 is not. Pad activity wins the whole tick: a click or
    // wheel turn read just above is dropped with it.
    if (pad || sx > STICK_DEADZONE || sx < -STICK_DEADZONE || sy > STICK_DEADZONE || sy < -STICK_DEADZONE) {
        if (sPortWatchCursorShown) dropLog(pad, sx, sy);
        sPortWatchCursorShown = 0;
        sPortWatchDrag = 0;
        g_portWatchHoverTab = -1;
        return;
    }
    // A pointer that has not been used since it was hidden must not hover or select anything,
    // wherever it happens to lie.
    if (!sPortWatchCursorShown) {
        g_portWatchHoverTab = -1;
        sPortWatchDrag = 0;
        return;
    }
    // 9.
    if (!held) sPortWatchDrag = 0;
    // 10.
    const s32 cur = (s32)watch_screen_index;
    s32 under = -1;
    for (s32 t = 0; t < WATCH_INDEX_COUNT && under < 0; t++)
        if (inBox(tabBox(t), x, y)) under = t;
    // On tab 3, pointing at tab 1 gives 1, while pointing at tab 3 or at no tab gives -1.
    g_portWatchHoverTab = under != cur ? under : -1;
    // 11.
    if (check_watch_page_transistion_running()) {
        // A click during the page change is taken but does nothing, so it acts on neither the old
        // page nor the new one.
        if (click) eat();
        return;
    }
    // 12.
    if (click && under >= 0) {
        // Clicking the options tab from one of its sub-pages returns to the general page. On other
        // occasions a click on the current tab goes on to the tab's contents and then to
        // clickBesideTabs.
        if (under == cur && cur == WATCH_INDEX_GAME_OPTIONS && g_portWatchPage != PORTWATCH_GENERAL) {
            portWatchGotoSubPage(PORTWATCH_GENERAL);
            eat();
            return;
        }
        if (under != cur) {
            portWatchGotoPage(under);
            // The target is about to become the current tab, which is never shown as hovered.
            g_portWatchHoverTab = -1;
            eat();
            return;
        }
    }
    // 13.
    switch (cur) {
    case WATCH_INDEX_MISSION_STATUS:
        statusTab(x, y, moved, click);
        break;
    case WATCH_INDEX_INVENTORY:
        inventoryTab(x, y, click, wheel);
        break;
    case WATCH_INDEX_CONTROL_OPTIONS:
        if (portWatchRaphnetView())
            adapterView(x, y, click, wheel);
        else
            settingsRows(x, y, moved, click, held, wheel);
        break;
    case WATCH_INDEX_GAME_OPTIONS:
        settingsRows(x, y, moved, click, held, wheel);
        break;
    case WATCH_INDEX_MISSION_BRIEFING:
        briefingTab(wheel);
        break;
    default:
        break;
    }
    // 14.
    if (click && !sPortWatchAteClick) clickBesideTabs(x, y);
}

// --- Drawing -----------------------------------------------------------------------------------

// Translucent diagnostic boxes.
#define DBG_COL_TAB 0xFF000060u
#define DBG_COL_SLIDER 0x0000FF60u
#define DBG_COL_BAND 0xFFFF0040u
#define DBG_COL_MARK 0xFF00FFA0u

static Gfx *dbgBox(Gfx *gdl, const Box &b, u32 colour) {
    return microcode_constructor_related_to_menus(gdl, (s32)b.l, (s32)b.t, (s32)b.r, (s32)b.b, colour);
}

static Gfx *dbgDraw(Gfx *gdl) {
    // Built from the same box functions as the hit tests, so what is drawn is what the tick tests.
    // Tabs and sliders are drawn whatever the tab; the rest depends on the tab on show.
    for (s32 t = 0; t < WATCH_INDEX_COUNT; t++)
        gdl = dbgBox(gdl, tabBox(t), DBG_COL_TAB);
    for (s32 k = 0; k < 2; k++)
        gdl = dbgBox(gdl, sliderBox(k), DBG_COL_SLIDER);
    const s32 tab = (s32)watch_screen_index;
    if (tab == WATCH_INDEX_INVENTORY) {
        const s32 lh = jp() ? INV_LINE_H_JP : INV_LINE_H;
        for (s32 k = 0; k < INV_LINES; k++)
            gdl = dbgBox(gdl,
                         Box{INV_X0, INV_Y0 + (f32)(lh * k), (f32)g_portWatchInvTextWidth + INV_X_PAD,
                             INV_Y0 + (f32)(lh * (k + 1) - 1)},
                         DBG_COL_BAND);
    } else if (tab == WATCH_INDEX_CONTROL_OPTIONS && portWatchRaphnetView()) {
        for (s32 i = 0; i < 3; i++)
            gdl = dbgBox(gdl, band(ROWS_X0, ADAPTER_X1, kAdapterBandY0[i]), DBG_COL_BAND);
    } else if (tab == WATCH_INDEX_CONTROL_OPTIONS || tab == WATCH_INDEX_GAME_OPTIONS) {
        const s32 page = rowsPage();
        if (page == PORTWATCH_GENERAL) {
            gdl = dbgBox(gdl, band(ROWS_X0, ROWS_X1, LABEL_BAND_Y0_MUSIC), DBG_COL_BAND);
            gdl = dbgBox(gdl, band(ROWS_X0, ROWS_X1, LABEL_BAND_Y0_SFX), DBG_COL_BAND);
        }
        const s32 y0 = rowsY0(page);
        for (s32 s = 0; s < 8; s++) {
            const f32 top = (f32)(y0 + ROW_STEP * s);
            gdl = dbgBox(gdl, Box{ROWS_X0, top - 3.0f, ROWS_X1, top + 11.0f}, DBG_COL_BAND);
        }
        static const f32 kMarks[4] = {165.0f, VALUE_THIRD_A, VALUE_MID, VALUE_THIRD_B};
        for (s32 m = 0; m < 4; m++)
            gdl = dbgBox(gdl, Box{kMarks[m], (f32)y0 - 3.0f, kMarks[m], (f32)(y0 + ROW_STEP * 8)},
                         DBG_COL_MARK);
    }
    return gdl;
}

static void dbgPrint(void) {
    for (s32 t = 0; t < WATCH_INDEX_COUNT; t++) {
        const Box b = tabBox(t);
        fprintf(stderr, "qv: watchmouse: tab %d box %.1f,%.1f..%.1f,%.1f\n", t, b.l, b.t, b.r, b.b);
    }
    for (s32 k = 0; k < 2; k++) {
        const Box b = sliderBox(k);
        fprintf(stderr, "qv: watchmouse: slider %d box %.1f,%.1f..%.1f,%.1f\n", k, b.l, b.t, b.r, b.b);
    }
    Mtxf m;
    f32 fovy = 0, aspect = 0;
    // The matrix and view values are printed beside the projected boxes so that a misplaced box
    // can be traced to its projection.
    portWatchGetHandMatrix(&m, &fovy, &aspect);
    for (s32 r = 0; r < 4; r++)
        fprintf(stderr, "qv: watchmouse: hand %d: %.3f %.3f %.3f %.3f\n", r, m.m[r][0], m.m[r][1], m.m[r][2],
                m.m[r][3]);
    fprintf(stderr, "qv: watchmouse: fovy %.2f aspect %.3f\n", fovy, aspect);
    fprintf(stderr, "qv: watchmouse: mouse %.1f,%.1f shown %d hover %d\n", sPortWatchMouseX, sPortWatchMouseY,
            sPortWatchCursorShown, g_portWatchHoverTab);
}

Gfx *portWatchMouseDraw(Gfx *gdl) {
    // Until the first full tick there is no centred position to draw at.
    if (!sPortWatchArmed) return gdl;
    const bool dbg = dbgOn();
    if (dbg) {
        gdl = dbgDraw(gdl);
        // Prints on the first diagnostic frame and then on each 60th after it.
        if (sDrawFrames++ % DBG_PRINT_FRAMES == 0) dbgPrint();
    }
    // With diagnostics on, the pointer is drawn even while it is hidden from use.
    if (!sPortWatchCursorShown && !dbg) return gdl;
    sImageTableEntry *img = crosshairimage;
    if (!img) return gdl;
    texSelect(&gdl, img, TEX_KIND_TRANSLUCENT, 0, 2);
    // Cut to whole units, so the image does not land between pixels of menu space.
    const coord2d centre = {(f32)(s32)sPortWatchMouseX, (f32)(s32)sPortWatchMouseY};
    // A quarter of the image each way from the centre, so the pointer appears at half the image's
    // size: 32 units wide becomes 16.
    const coord2d half = {img->width * 0.25f, img->height * 0.25f};
    return portDisplayCrosshairImage(gdl, &centre, &half, img->width, img->height, POINTER_ALPHA,
                                     img->level > 1);
}
