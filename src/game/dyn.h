// Frame display-list memory: the double-buffered command areas.
#pragma once

#include "console/gbi.h"

// Commands (8 bytes each) left between gdl and the end of the active area.
s32 dynGetFreeGfx(Gfx *gdl);
s32 dynGetFreeGfx2(Gfx *gdl);
