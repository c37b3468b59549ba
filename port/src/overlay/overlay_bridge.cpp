// The overlay's bridge to the game thread: the snapshot the render side
// reads and the command queue it writes (the game-side tick that fills and
// empties them: ov_bridge_tick.cpp).
#include "overlay/overlay_bridge.h"
#include "port_overlay.h"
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
