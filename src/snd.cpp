// Sound effects and music (minimal: no music plays yet, so fades have
// nothing to advance).
#include "snd.h"

void musicFadeTick(void) {}

u8 g_sndBootswitchSound;

// No sound banks are loaded yet, so there are no players to create.
void musicSeqPlayerInit(void) {}
