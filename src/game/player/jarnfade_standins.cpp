// Weak stand-ins for what the HUD message boxes ask of the watch, not written
// yet: a watch that reports nothing.
#include "game/player/jarnfade.h"

#define WEAK __attribute__((weak))

WEAK s32 portWatchDbgFrames(void) { return 0; }
