// The overlay's request to open the multiplayer setup (minimal: no overlay
// exists yet, so only tests raise it).
#include "port_overlay.h"

static int sMpSetupRequest;

int portOverlayTakeMpSetup(void) {
    int r = sMpSetupRequest;
    sMpSetupRequest = 0;
    return r;
}

void portOverlayTestRequestMpSetup(void) { sMpSetupRequest = 1; }
