// The title screens' display lists (minimal: no title screen is drawn yet;
// both pointers stay null). Only read by diagnostics.
#pragma once

#include "console/gbi.h"

// A position inside the gun-barrel intro's list, and the barrel's own list.
extern Gfx *gunbarrelgfxListPointer;
extern Gfx *barrelDisplayListPtr;
