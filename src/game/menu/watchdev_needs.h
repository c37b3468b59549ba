// What the watch's device row and harness ask of the settings rows before
// they exist (weak stand-ins in watchdev_needs_standins.cpp).
#pragma once

#include "console/gbi.h"
#include "console/os.h"

// The rows' first visible row, and set while the row drawing runs the
// harness in its drawing mode.
extern s32 sPortWatchScroll;
extern s32 sPortWatchHarnessDraw;

// The text, or a shortened copy ending in "..." that fits width pixels.
const char *portWatchFitText(const char *text, s32 width);
// One value text centred on x with its top at y.
Gfx *portWatchDrawValueAt(Gfx *gdl, s32 x, s32 y, const char *text, u32 colour);
// Whether confirming the row opens a drop-down list.
s32 portWatchRowDropdown(s32 page, s32 row);
// Places a newly opened drop-down beside its row.
void portWatchDropAnchor(s32 row);
