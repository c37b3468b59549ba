// The folder menus' cursor and tabs.
#include "game/menu/frontcursor.h"

#include "game/core/viewport.h"
#include "game/level/lvl.h"
#include "game/menu/lang.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/text.h"
#include "game/model/image.h"
#include "game/model/texdl.h"
#include "game/player/hud.h"
#include "game/player/player.h"
#include "port_console.h"
#include "port_env.h"
#include "port_input.h"
#include "port_joy.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>


// Each tick, frontUpdateControlStickPosition merges the stick and the mouse into one shared cursor
// position, which frontDrawCursor then draws and the tab hit tests read. The g_portMenuMouseOwns
// flag arbitrates: stick movement clears it, a mouse report sets it, and code that wants to place
// the cursor itself looks at it first. The tab labels are drawn through one shared routine that
// turns the text system sideways and back. The hit tests never look at the drawn boxes, so the
// rows passed for drawing and the hit limits must be kept in step by hand.
#define CURSOR_START_H 220.0f
#define CURSOR_START_V 165.0f
#define CURSOR_MOUSE_UNSEEN 1.0e9f
#define CURSOR_DEAD_ZONE 5
#define CURSOR_STICK_MAX 70
#define CURSOR_STICK_SCALE 0.075f
#define CURSOR_STICK_BASE 0.5f
#define CURSOR_EDGE 20.0f
#define CURSOR_ALPHA 220
#define CURSOR_DUMP_POS_EVERY 30
#define CURSOR_DUMP_SPRITE_EVERY 61

#define TAB_HIT_LEFT 390.0f
// The hit limits lie midway between the drawn boxes: 130.5 is halfway from 117, where the start
// box ends, to 144, where the next box begins, and 223 is halfway from 210 to 236. If a box moves,
// these must follow.
#define TAB_START_BOTTOM 130.5f
#define TAB_NEXT_BOTTOM 223.0f
#define TAB_COLUMN_RIGHT 411
#define TAB_HIGHLIGHT_RGBA 0x00000032u
#define TAB_LABEL_RGBA 0x000000FFu
#define TAB_NEXT_SEAT_X 399.0f
#define TAB_NEXT_SEAT_Y 144.0f
#define MP_EXIT_BUTTONS 0x0030

f32 cursor_h_pos = CURSOR_START_H;
f32 cursor_v_pos = CURSOR_START_V;
s32 g_portMenuMouseOwns;
s32 g_portMenuMouseReseat;
s32 tab_start_highlight, tab_next_highlight, tab_prev_highlight;
s32 tab_start_selected, tab_next_selected, tab_prev_selected;
const char *g_textPtrTAB1;
const char *g_textPtrTAB2;
const char *g_textPtrTAB3;

// The cursor reads its devices through this table, so a test can replace them all at once.
static const FrontCursorInput kRealInput = {joyGetStickX, joyGetStickY, portMouseMenuPos, portMouseMenuWarp,
                                            portConIsOpen};
static const FrontCursorInput *sInput = &kRealInput;

// Where the mouse last put the cursor. The starting value lies far outside the clamped range, so
// it can't equal a real position and counts as "moved by something else".
static f32 mouse_last_h = CURSOR_MOUSE_UNSEEN;
static f32 mouse_last_v = 0.0f;
// -1 until the environment has been read, then 0 or 1, so the lookup happens once rather than
// every tick.
static s32 sDumpJarn = -1;
static u32 sUpdateCalls;
static u32 sDrawCalls;

static bool cursorDump(void) {
    if (sDumpJarn < 0) sDumpJarn = portEnvGet("QV_DUMP_JARN") != nullptr;
    return sDumpJarn != 0;
}

// A stick axis after the dead zone, at most 70 either way.
static s32 cursorStickAxis(s32 s) {
    // The dead zone is subtracted, not just skipped, so movement starts gently: a raw 6 gives 1, a
    // raw 75 gives 70, and anything beyond stays at 70.
    if (s < -CURSOR_DEAD_ZONE) return s + CURSOR_DEAD_ZONE < -CURSOR_STICK_MAX ? -CURSOR_STICK_MAX : s + CURSOR_DEAD_ZONE;
    if (s > CURSOR_DEAD_ZONE) return s - CURSOR_DEAD_ZONE > CURSOR_STICK_MAX ? CURSOR_STICK_MAX : s - CURSOR_DEAD_ZONE;
    return 0;
}

static f32 cursorClamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Expects a non-zero p, since 0 would still yield the negative base; the caller checks first. With
// a timer delta of 1, p = 1 moves 0.575 units and p = 70 moves 5.75. Multiplying by the delta
// keeps the speed the same when ticks are longer.
static f32 cursorStickStep(s32 p) {
    f32 step = (f32)p * CURSOR_STICK_SCALE + (p > 0 ? CURSOR_STICK_BASE : -CURSOR_STICK_BASE);
    return step * g_GlobalTimerDelta;
}

// The stick gives up mouse ownership first, then the mouse is applied, then the stick's step is
// added on top. Because mouse_last_h and mouse_last_v are stored before that step, a stick move
// leaves them different from the cursor, and this mismatch makes the next mouse report warp the
// pointer instead of snapping the cursor back.
void frontUpdateControlStickPosition(void) {
    s32 rawX = sInput->stickX(0);
    s32 rawY = sInput->stickY(0);
    s32 px = cursorStickAxis(rawX);
    // The stick's y is negated because the screen's y grows downwards.
    s32 py = cursorStickAxis(-rawY);
    if (px || py) g_portMenuMouseOwns = 0;
    if (g_portMenuMouseReseat) {
        g_portMenuMouseReseat = 0;
        mouse_last_h = CURSOR_MOUSE_UNSEEN;
    }

    f32 left = getPlayer_c_screenleft();
    f32 top = getPlayer_c_screentop();
    f32 width = getPlayer_c_screenwidth();
    f32 height = getPlayer_c_screenheight();
    f32 minX = left + CURSOR_EDGE, maxX = left + width - CURSOR_EDGE;
    f32 minY = top + CURSOR_EDGE, maxY = top + height - CURSOR_EDGE;

    int mx = 0, my = 0;
    // While the console is open the mouse isn't asked at all, but the stick still moves the
    // cursor.
    if (!sInput->consoleOpen() && sInput->mousePos(&mx, &my, (int)left, (int)top, (int)width, (int)height)) {
        // Something else moved the cursor since the mouse last placed it:
        // the pointer comes to the cursor before it may move it again.
        if ((cursor_h_pos != mouse_last_h || cursor_v_pos != mouse_last_v) && !g_portMenuMouseOwns) {
            sInput->mouseWarp((int)cursor_h_pos, (int)cursor_v_pos, (int)left, (int)top, (int)width, (int)height);
        } else {
            cursor_h_pos = cursorClamp((f32)mx, minX, maxX);
            cursor_v_pos = cursorClamp((f32)my, minY, maxY);
        }
        g_portMenuMouseOwns = 1;
        mouse_last_h = cursor_h_pos;
        mouse_last_v = cursor_v_pos;
    }

    if (px) cursor_h_pos += cursorStickStep(px);
    if (py) cursor_v_pos += cursorStickStep(py);
    // Clamped again because the stick step comes after the mouse's own clamp. On a 440 x 330 view
    // at the origin the cursor stays within 20 to 420 and 20 to 310, which still reaches the tabs
    // beyond 390.
    cursor_h_pos = cursorClamp(cursor_h_pos, minX, maxX);
    cursor_v_pos = cursorClamp(cursor_v_pos, minY, maxY);

    if (cursorDump() && ++sUpdateCalls % CURSOR_DUMP_POS_EVERY == 0)
        fprintf(stderr, "cursor: raw=%d,%d post=%d,%d pos=%.1f,%.1f\n", rawX, rawY, px, py, cursor_h_pos, cursor_v_pos);
}

Gfx *frontDrawCursor(Gfx *gdl) {
    s32 opt = folder_selection_screen_option_icon;
    sImageTableEntry *img = crosshairimage;
    if (opt == 1) img = mainfolderimages ? &mainfolderimages[0] : nullptr;
    if (opt == 2) img = mainfolderimages ? &mainfolderimages[1] : nullptr;
    // Before the image tables are set up there is nothing to draw.
    if (!img) return gdl;
    // Taken before texSelect so that the dump below can show the number from both before and after
    // the call.
    u32 idx = img->texturenum;
    texSelect(&gdl, img, TEX_KIND_TRANSLUCENT, 0, 2);
    // Rounded to the nearest whole unit, so the sprite is not drawn at fractional positions while
    // the cursor itself keeps its fraction.
    const coord2d centre = {floorf(cursor_h_pos + 0.5f), floorf(cursor_v_pos + 0.5f)};
    const coord2d half = {img->width * 0.5f, img->height * 0.5f};
    s32 mip = img->level > 1;
    if (opt == 0) {
        gdl = portDisplayCrosshairImage(gdl, &centre, &half, img->width, img->height, CURSOR_ALPHA, mip);
    } else {
        gdl = display_image_at_position(gdl, &centre, &half, img->width, img->height, 0, 0, 0, 255, 255, 255,
                                        CURSOR_ALPHA, mip, 0);
    }
    if (cursorDump() && ++sDrawCalls % CURSOR_DUMP_SPRITE_EVERY == 0) {
        fprintf(stderr, "cursor: opt=%d img=%08x idx=%08x w=%d h=%d fmt=%d copyidx=%08x\n", opt,
                (u32)(uintptr_t)img, idx, img->width, img->height, img->format, img->texturenum);
        fflush(stderr);
    }
    return gdl;
}

// A tab's label reads down the folder's right edge, centred on its row.
static Gfx *frontAddTabText(Gfx *gdl, s32 textId, const char **label, s32 highlight, s32 boxTop, s32 boxBottom,
                            s32 centreRow) {
    *label = langGet(textId);
    return frontAddTabLabel(gdl, *label, highlight, boxTop, boxBottom, centreRow, TAB_LABEL_RGBA);
}

// The measured height h becomes the label's width across the tab, and w its length down the
// screen. With h = 12 the column is 405 and the box covers 394 to 405; with w = 40 and centreRow
// 84 the text starts at row 64. The spacing and orientation switches are global text state, so
// both must be put back before returning or later text would be drawn sideways. A null label
// returns before either is touched.
Gfx *frontAddTabLabel(Gfx *gdl, const char *label, s32 highlight, s32 boxTop, s32 boxBottom, s32 centreRow, u32 rgba) {
    if (!label) return gdl;
    setTextSpacingInverted(1);
    s32 h = 0, w = 0;
    textMeasure(&h, &w, label, ptrFontBankGothicChars, ptrFontBankGothic, 0);
    s32 column = TAB_COLUMN_RIGHT - h / 2;
    if (highlight)
        gdl = microcode_constructor_related_to_menus(gdl, column - h + 1, boxTop, column, boxBottom,
                                                     TAB_HIGHLIGHT_RGBA);
    setTextOrientation(1);
    s32 x = centreRow - w / 2, y = column;
    gdl = textRender(gdl, &x, &y, label, ptrFontBankGothicChars, ptrFontBankGothic, rgba, viGetY(), viGetX(), 0, 0);
    setTextOrientation(0);
    setTextSpacingInverted(0);
    return gdl;
}

Gfx *frontAddStartTabText(Gfx *gdl) {
    return frontAddTabText(gdl, TAB_START_TEXT, &g_textPtrTAB1, tab_start_highlight, 51, 117, 84);
}

Gfx *frontAddNextTabText(Gfx *gdl) {
    return frontAddTabText(gdl, TAB_NEXT_TEXT, &g_textPtrTAB2, tab_next_highlight, 144, 210, 177);
}

Gfx *frontAddPreviousTabText(Gfx *gdl) {
    return frontAddTabText(gdl, TAB_PREVIOUS_TEXT, &g_textPtrTAB3, tab_prev_highlight, 236, 302, 269);
}

// The three tests split the strip right of 390 without gaps or overlap: a row of exactly 130.5 is
// the start tab's and exactly 223 the next tab's.
s32 frontCheckCursorOnStartTab(void) { return cursor_h_pos > TAB_HIT_LEFT && cursor_v_pos <= TAB_START_BOTTOM; }

s32 frontCheckCursorOnNextTab(void) {
    return cursor_h_pos > TAB_HIT_LEFT && cursor_v_pos > TAB_START_BOTTOM && cursor_v_pos <= TAB_NEXT_BOTTOM;
}

s32 frontCheckCursorOnPreviousTab(void) { return cursor_h_pos > TAB_HIT_LEFT && cursor_v_pos > TAB_NEXT_BOTTOM; }

// The seat (399, 144) passes frontCheckCursorOnNextTab. A mouse-owned cursor is left alone, since
// moving it would fight the pointer.
s32 frontSetCursorPositionToNextTab(void) {
    if (!g_portMenuMouseOwns) {
        cursor_h_pos = TAB_NEXT_SEAT_X;
        cursor_v_pos = TAB_NEXT_SEAT_Y;
    }
    return g_portMenuMouseOwns;
}

// Reads the real pads directly, not through the test table. A count above 4 is cut to 4, and zero
// or less gives 0.
s32 portMpWaitScreenExitPressed(s32 numplayers) {
    for (s32 pad = 0; pad < numplayers && pad < 4; pad++) {
        if (joyGetButtonsPressedThisFrame(pad, MP_EXIT_BUTTONS)) return 1;
    }
    return 0;
}

// Leaves the input table and the tab flags as they are; a test that replaced the input must
// restore it separately.
void portFrontCursorResetForTest(void) {
    cursor_h_pos = CURSOR_START_H;
    cursor_v_pos = CURSOR_START_V;
    g_portMenuMouseOwns = 0;
    g_portMenuMouseReseat = 0;
    mouse_last_h = CURSOR_MOUSE_UNSEEN;
    mouse_last_v = 0.0f;
    sDumpJarn = -1;
    sUpdateCalls = 0;
    sDrawCalls = 0;
}

// Only the pointer is kept, so the caller's table must outlive its use.
void portFrontCursorTestSetInput(const FrontCursorInput *input) { sInput = input ? input : &kRealInput; }
