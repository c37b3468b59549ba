// What the watch's mouse asks of the watch's settings rows before they exist
// (weak stand-ins in watchmouse_needs_standins.cpp).
#pragma once

#include "console/os.h"

// The first visible row of the current page, and whether the highlight was
// last moved by the mouse (the scroll follow then keeps no margin).
extern s32 sPortWatchScroll;
extern s32 sPortWatchIndexByMouse;

// Screen bounding box of a watch-face rectangle (face units in, pixels out).
void portWatchFaceBox(f32 x0, f32 z0, f32 x1, f32 z1, f32 *l, f32 *t, f32 *r, f32 *b);
// The open drop-down's place for a row at y: left edge, top, width and the
// number of entries shown.
void portWatchDropBox(s32 rowY, s32 *x0, s32 *y0, s32 *w, s32 *n);
// Places a newly opened drop-down of a row.
void portWatchDropAnchor(s32 row);
// Where a row's value area begins.
f32 portWatchValueSplitX(s32 page, s32 row);
// The value column under x, -1 when the row's values are not in columns.
s32 portWatchValueColumnHit(s32 page, s32 row, s32 count, f32 x);
// One value step of a row of the current page.
void portWatchStepRow(s32 row, s32 dir);
// Whether confirming a row opens a drop-down list.
s32 portWatchRowDropdown(s32 page, s32 row);
// Scrolls the current page by wheel notches (positive up); 1 when it moved.
s32 portWatchWheelScroll(s32 notches);
// Sets the music (0) or effects (1) volume from a level 0..1.
void portWatchSetVolume(s32 which, f32 level);
