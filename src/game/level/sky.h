// Sky, clouds and water (stand-ins until the sky issue: nothing scrolls or
// draws yet).
#pragma once

#include "console/gbi.h"

void skyTick(void);
Gfx *skyRender(Gfx *gdl);
