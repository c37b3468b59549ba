// The overlay's event queue (see overlay_internal.h). Nothing here touches
// Dear ImGui, so the ThreadSanitizer build (tests/tsan) runs it natively.
#include "overlay/overlay_internal.h"
#include <SDL.h>
#include <string.h>

namespace {

SDL_mutex *queueLock() {
    static SDL_mutex *m = SDL_CreateMutex();  // made once, before the first push or drain
    return m;
}
OvEv gQueue[OV_QUEUE_MAX];
int gQueueLen;

}  // namespace

void ovQueuePush(const OvEv &e) {
    SDL_LockMutex(queueLock());
    if (gQueueLen < OV_QUEUE_MAX) gQueue[gQueueLen++] = e;
    SDL_UnlockMutex(queueLock());
}

int ovQueueDrain(OvEv *out) {
    SDL_LockMutex(queueLock());
    int n = gQueueLen;
    memcpy(out, gQueue, sizeof(OvEv) * (size_t)n);
    gQueueLen = 0;
    SDL_UnlockMutex(queueLock());
    return n;
}

void ovQueueClear(void) {
    SDL_LockMutex(queueLock());
    gQueueLen = 0;
    SDL_UnlockMutex(queueLock());
}

int ovCoreQueueCopy(OvEv *out, int max) {
    SDL_LockMutex(queueLock());
    int n = gQueueLen < max ? gQueueLen : max;
    memcpy(out, gQueue, sizeof(OvEv) * (size_t)n);
    SDL_UnlockMutex(queueLock());
    return n;
}
