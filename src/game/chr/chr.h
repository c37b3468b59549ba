// Characters and AI (minimal: the counter the tick model takes each tick).
#pragma once

#include "console/os.h"

// Characters ticked since the last frame; the tick model takes and clears it.
extern u32 g_PortHwChrsTicked;
