// The overlay's bridge to the game (minimal: no overlay exists yet, so no
// command ever waits).
#include "port_overlay.h"

void portOverlaySimTick(void) {}
