// Re-tinting the loaded crosshair texture when the crosshair colour changes.
#pragma once

#include "console/os.h"

// Re-applies the crosshair_color setting to the loaded crosshair texture from
// its kept first copy.
void portTexCrosshairRefresh(s32 flag);
// Times the tint was refreshed since start (tests).
extern s32 g_PortTexCrosshairRefreshes;
