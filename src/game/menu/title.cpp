// The title screens (minimal: see title.h).
#include "game/menu/title.h"

Gfx *gunbarrelgfxListPointer;
Gfx *barrelDisplayListPtr;
