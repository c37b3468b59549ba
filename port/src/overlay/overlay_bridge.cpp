// The overlay's bridge to the game thread: the snapshot the render side
// reads, the command queue it writes, and the game-side tick. The tick here
// is a stand-in that only raises the opening hint; the data model and the
// commands' handlers come with the dossier pages.
#include "overlay/overlay_bridge.h"
#include "port_overlay.h"
#include "port_update.h"
#include <SDL_mutex.h>
#include <string.h>

static SDL_mutex *bridgeMutex() {
    static SDL_mutex *m = SDL_CreateMutex();  // made once, on first use
    return m;
}

void ovBridgeLock(void) { SDL_LockMutex(bridgeMutex()); }
void ovBridgeUnlock(void) { SDL_UnlockMutex(bridgeMutex()); }

static OvSnapshot sSnap;
static OvCmd sQueue[OV_CMD_QUEUE];
static int sQueueLen;

void ovBridgeGet(OvSnapshot *out) {
    ovBridgeLock();
    memcpy(out, &sSnap, sizeof sSnap);
    ovBridgeUnlock();
}

void ovBridgePush(const OvCmd *cmd) {
    if (!cmd) return;
    ovBridgeLock();
    if (sQueueLen < OV_CMD_QUEUE) {
        sQueue[sQueueLen] = *cmd;
        sQueue[sQueueLen].text[sizeof sQueue[0].text - 1] = 0;
        sQueueLen++;
    }
    ovBridgeUnlock();
}

int ovBridgeTake(OvCmd *out) {
    ovBridgeLock();
    int n = sQueueLen;
    memcpy(out, sQueue, sizeof(OvCmd) * (size_t)n);
    sQueueLen = 0;
    ovBridgeUnlock();
    return n;
}

void ovBridgePublish(const OvSnapshot *s) {
    ovBridgeLock();
    sSnap = *s;
    ovBridgeUnlock();
}

// Stand-in tick: the update client's start and tick, the opening hint after
// 240 calls, shown only while closed; commands are taken so none is carried
// across ticks.
void portOverlaySimTick(void) {
    static bool updStarted = false;
    if (!updStarted) {
        updStarted = true;
        portUpdateStart();
    }
    portUpdateTick();
    static int hint = 240;
    if (hint > 0 && --hint == 0 && !portOverlayIsOpen()) portOverlayOpenHint(PORT_OVERLAY_TOP_RIGHT, 7);
    OvCmd cmds[OV_CMD_QUEUE];
    ovBridgeTake(cmds);
}

// No data model yet: nothing to tell, no menu to step.
void portOverlaySetSoloMission(int) {}
void portOverlayMenuTick(int, int) {}
