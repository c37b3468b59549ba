// Sound effects and music on the game's side (minimal: the music fade step
// the pump runs, the music players' creation and the boot-sound flag).
#pragma once

#include "console/os.h"

// The boot-sound flag that the "-s" option token would set.
extern u8 g_sndBootswitchSound;

// Advances music fades by one 60 Hz step.
void musicFadeTick(void);
// Creates the music sequence players; once, before the stage loop.
void musicSeqPlayerInit(void);
