// Frame display-list memory (minimal: no area yet, so nothing is free).
#include "dyn.h"

s32 dynGetFreeGfx(Gfx *) { return 0; }
s32 dynGetFreeGfx2(Gfx *) { return 0; }
