// What the wrist watch asks of the solo watch menu: drawing its current
// page onto the watch face.
//
// The solo watch menu's files:
// - what the watch asks of the solo watch menu (`watchmenu.h`)
// - the solo watch menu's state, stick tests, latches and shared operations
//   (`watchmenu_state.h`)
// - its input: stage start and opening, the input tick with auto-repeat, pulses, item spin,
//   static and the `QV_DUMP_JARN` "watch:" line, the tab ring with its beeps and zooms, the
//   confirm button, the abort and the player options' values (`watchmenu_input`)
// - its drawing: the face with its tab rectangles, bars, backdrop and static scan line, the
//   labels and option values, the status, inventory, game-options and briefing tabs with their
//   list, equip, slider and sub-page input and the bounded inventory and briefing texts
//   (`watchmenu_draw`)
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "libzorta/gu/gu.h"

// Draws the current page of the solo watch menu onto the watch face placed
// by the fixed-point matrix; open is true while the watch is fully open.
// Returns the advanced list.
Gfx *draw_watch_current_page(Gfx *gdl, Mtx *face, s32 open);
