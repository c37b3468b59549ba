// The overlay's bridge to the game (minimal: no overlay exists yet, so no
// command ever waits).
#include "port_overlay.h"

void portOverlaySimTick(void) {}

// No overlay yet: nothing to tell, no menu to step.
void portOverlaySetSoloMission(int) {}
void portOverlayMenuTick(int, int) {}

// --- Window events and drawing ------------------------------------------------------
// No overlay yet: no event is consumed and nothing is drawn.
int portOverlayOnEvent(const union SDL_Event *) { return 0; }
void portOverlayRender(struct SDL_Window *) {}

// No overlay yet: it never owns the pads or the keyboard.
bool portOverlayBlocksInput(bool) { return false; }
bool portOverlayCapturesInput(void) { return false; }
