// What the wrist watch asks of the solo watch menu: drawing its current
// page onto the watch face.
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "libzorta/gu/gu.h"

// Draws the current page of the solo watch menu onto the watch face placed
// by the fixed-point matrix; open is true while the watch is fully open.
// Returns the advanced list.
Gfx *draw_watch_current_page(Gfx *gdl, Mtx *face, s32 open);
