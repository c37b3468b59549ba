// The renderer's per-frame work counters (stand-in: no frame is counted yet,
// so both records stay zero).
#include "gfx/gfx_hwload.h"

PortHwLoad g_PortHwLoad;
PortHwLoad g_PortHwLoadLast;
