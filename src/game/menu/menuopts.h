// The game's own option values that the port's settings read and push back:
// the HUD screen ratio, the music and effects volumes, the player options.
#pragma once

#include "console/os.h"

// The HUD screen-ratio option: 0 4:3, 1 wide.
s32 get_screen_ratio(void);
void set_screen_ratio(s32 wide);
// Applies the music and effects volumes (0..32767) to the tracks and slots.
void portApplyGlobalVolumes(s32 musicRaw, s32 sfxRaw);
// Copies the settings' player options (where set) and the HUD ratio over the
// game's own option values.
void portPlayerOptsApply(void);
