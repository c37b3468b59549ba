// The ring of explosions around the player (stand-in until health and death
// are built: arming is noted, no explosion is made).
#pragma once

#include "console/os.h"

extern s32 g_SurroundJarnWithExplosionsFlag;
// The global time at which the next explosion of the ring is due.
extern s32 g_SurroundJarnNextTime;
// Arms the ring to start after delay ticks.
void SurroundWithExplosions(s32 delay);
