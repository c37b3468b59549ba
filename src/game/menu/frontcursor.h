// The folder menus' free cursor, which player 1 moves with the stick and the
// PC mouse can also move, its sprite, and the three tabs on the folder's
// right edge (start, next, previous). Positions are in the large 440 x 330
// front-end screen's units, y growing downwards.
#pragma once

#include "console/gbi.h"
#include "console/os.h"

extern f32 cursor_h_pos;  // initial (220, 165), the large screen's centre
extern f32 cursor_v_pos;
// The mouse, not the stick, last placed the cursor.
extern s32 g_portMenuMouseOwns;
// Set by the run-stage hand-over: the next mouse movement brings the system
// pointer to the cursor instead of the cursor to the pointer.
extern s32 g_portMenuMouseReseat;

extern s32 tab_start_highlight, tab_next_highlight, tab_prev_highlight;
extern s32 tab_start_selected, tab_next_selected, tab_prev_selected;
// The tab labels as last fetched from the text banks.
extern const char *g_textPtrTAB1;
extern const char *g_textPtrTAB2;
extern const char *g_textPtrTAB3;

// Text ids of the tab labels.
#define TAB_START_TEXT 39940
#define TAB_NEXT_TEXT 39941
#define TAB_PREVIOUS_TEXT 39942

// Moves the cursor for this tick; the folder menus call it once per tick.
void frontUpdateControlStickPosition(void);
// Draws the cursor sprite at the cursor.
Gfx *frontDrawCursor(Gfx *gdl);
// One tab's highlight box (when its flag is set) and vertical label.
Gfx *frontAddStartTabText(Gfx *gdl);
Gfx *frontAddNextTabText(Gfx *gdl);
Gfx *frontAddPreviousTabText(Gfx *gdl);
// Any label down the right edge the same way, in rgba, centred on centreRow,
// boxed from boxTop to boxBottom when highlighted.
Gfx *frontAddTabLabel(Gfx *gdl, const char *label, s32 highlight, s32 boxTop, s32 boxBottom, s32 centreRow, u32 rgba);
// 1 when the cursor is over that tab.
s32 frontCheckCursorOnStartTab(void);
s32 frontCheckCursorOnNextTab(void);
s32 frontCheckCursorOnPreviousTab(void);
// Puts the cursor on the next tab unless the mouse owns it; returns
// g_portMenuMouseOwns.
s32 frontSetCursorPositionToNextTab(void);
// 1 when one of pads 0 to numplayers - 1 pressed L or R this tick.
s32 portMpWaitScreenExitPressed(s32 numplayers);
// Puts the cursor and its mouse state back to their start, for tests.
void portFrontCursorResetForTest(void);
// Test seam: the stick, mouse and console the cursor reads (null: the real
// ones).
typedef struct FrontCursorInput {
    s8 (*stickX)(s32 pad);
    s8 (*stickY)(s32 pad);
    int (*mousePos)(int *x, int *y, int left, int top, int width, int height);
    void (*mouseWarp)(int x, int y, int left, int top, int width, int height);
    int (*consoleOpen)(void);
} FrontCursorInput;
void portFrontCursorTestSetInput(const FrontCursorInput *input);
