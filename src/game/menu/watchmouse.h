// The mouse as a pointer on the open solo watch: it hovers and clicks the
// tabs, moves and clicks the settings rows, opens and picks drop-down
// entries, drags the volume sliders, scrolls with the wheel, picks inventory
// entries and briefing pages, and moves between the adapter view's items.
// Game thread only. The watch's opening (portWatchMouseReset) is declared
// with the pause code, the pointer's drawing (portWatchMouseDraw) with the
// menus.
//
// The mouse on the watch:
// - the mouse as a pointer on the open solo watch (`watchmouse`): the tick (no usable mouse,
//   press-to-assign swallowing, the keyboard's watch actions as pad presses, console and the
//   `mouse` option, the centring warp on opening, clamp and park, `QV_WATCHWHEEL`'s injected
//   notches, show and hide with the rate-limited "cursor dropped" line, tab hover and clicks
//   from projected face boxes, zoom eating clicks, per-tab handling: abort dialog, inventory
//   lines and wheel, the adapter view's bands, the settings rows with drop-down arming, slider
//   drags on the bar's fill curve and the wheel, briefing pages; clicks beside the tab row)
// - the eaten-click flag, the pointer (quarter-size crosshair image, alpha 220) and
//   `QV_WATCHMOUSEDBG`'s boxes and "qv: watchmouse:" lines
#pragma once

#include "console/gbi.h"
#include "console/os.h"

// Once per tick from the watch's input tick, after the test harness.
void portWatchMouseTick(void);
// Whether the mouse handled this tick's click; clears the flag.
s32 portWatchTakeClick(void);

// The pointer's state (menu space, 320 x 240).
extern s32 sPortWatchArmed;
// Shared with the watch menu: a slider drag in progress, a click the mouse
// took this tick, the tab under the pointer (-1 none), and the inventory
// list's width as last drawn.
extern s32 sPortWatchDrag;
extern s32 sPortWatchAteClick;
extern s32 g_portWatchHoverTab;
extern s32 g_portWatchInvTextWidth;
extern s32 sPortWatchCursorShown;
extern f32 sPortWatchMouseX, sPortWatchMouseY;

// The mouse as the watch reads it; tests stand in for it. pos answers 0 when
// no mouse can be used, else the pointer in menu space and whether it moved.
typedef struct WatchMouseInput {
    int (*pos)(int *x, int *y, int *moved);
    int (*clickPressed)(void);
    int (*clickHeld)(void);
    int (*wheel)(void);
    int (*aimPressed)(void);
    u16 (*bindMask)(void);
    void (*warp)(int x, int y, int left, int top, int width, int height);
    void (*park)(int x, int y, int cx, int cy, int left, int top, int width, int height);
} WatchMouseInput;
// Null: the input layer's mouse again.
void portWatchMouseTestSetInput(const WatchMouseInput *input);
// Everything back to the program's start (switches read again).
void portWatchMouseResetForTest(void);
