// Shared between the settings rows' logic and their drawing.
#pragma once

#include "console/os.h"
#include "game/menu/watchrows.h"

#define WATCHROWS_LINE_SPACING 10

const WatchRowsSource &watchRowsSrc(void);
// Width of a text in the watch's font (0 without fonts).
s32 watchRowsTextWidth(const char *text);
// The row's label, or its player option's text ("" without either).
const char *watchRowsLabel(s32 page, s32 row);
// The current page's bottom line and the y of a row at the current scroll.
s32 watchRowsBottomLine(void);
s32 watchRowsRowY(s32 row);
void watchRowsDrawResetForTest(void);
