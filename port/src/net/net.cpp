// Netplay (minimal: no session exists, so no match runs unless one is set).
#include "port_net.h"

static int sNetMatchActive;
static int sNetTickReady = 1;

int portNetMatchActive(void) { return sNetMatchActive; }
void portNetSetMatchActive(int active) { sNetMatchActive = active != 0; }
int portNetLocalPlayer(void) { return 0; }

static int sNetLocalSlot;
int portNetLocalSlot(void) { return sNetLocalSlot; }
void portNetSetLocalSlot(int slot) { sNetLocalSlot = slot; }

void portNetStageBegin(int) {}
void portNetStageEnd(void) {}

bool portNetTickReady(void) { return sNetTickReady != 0; }
void portNetSetTickReady(int ready) { sNetTickReady = ready != 0; }

// No synced frames until the match machinery exists.
int portNetFrameDigitalMove(int, int *dx, int *dy) {
    *dx = *dy = 0;
    return 0;
}
