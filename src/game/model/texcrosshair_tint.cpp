// Crosshair re-tint (minimal: no crosshair copy is captured yet, so a
// refresh only counts).
#include "game/model/texcrosshair_tint.h"

s32 g_PortTexCrosshairRefreshes;

void portTexCrosshairRefresh(s32) { g_PortTexCrosshairRefreshes++; }
