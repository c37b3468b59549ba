// The room and part cache's hooks on the game's side: the markers the room
// and model renderers write before a list call, and the requests that reach
// the renderer's tables through its queue.
#include "gfx/gfx_roomcache.h"
#include "port_gfx_game.h"

#include <stdlib.h>

// The marker command that arms the next list call: kind 1 rooms, 2 parts.
#define ROC_MARK_W0 0x4A000000u

static int s_AllowGun = -1, s_AllowModel = -1;

Gfx *portRoomCacheEmit(Gfx *gdl, int room) {
    if (g_PortRoomCacheMode == 0 || (unsigned)room >= ROC_ROOMS) return gdl;
    gdl->w0 = ROC_MARK_W0;
    gdl->w1 = (uint32_t)room | 0x10000u;
    return gdl + 1;
}

// The gun's lists (segment 5) are marked only when QV_ROCGUN begins with
// "1"; other models' (segment 4) unless QV_ROCMODEL begins with "0".
static bool segmentAllowed(int segment) {
    if (s_AllowGun < 0) {
        const char *g = getenv("QV_ROCGUN"), *m = getenv("QV_ROCMODEL");
        s_AllowGun = g && g[0] == '1';
        s_AllowModel = !(m && m[0] == '0');
    }
    return segment == 5 ? s_AllowGun != 0 : segment == 4 ? s_AllowModel != 0 : true;
}

Gfx *portPartCacheEmit(Gfx *gdl, int segment) {
    if (g_PortRoomCacheMode != 2 || (unsigned)segment > 15 || !segmentAllowed(segment)) return gdl;
    gdl->w0 = ROC_MARK_W0;
    gdl->w1 = (uint32_t)segment | 0x20000u;
    return gdl + 1;
}

void portPartCacheVerticesFreed(const void *vertices) {
    if (g_PortRoomCacheMode == 2 && vertices) gfx_roc_queue_op(1, 0, vertices);
}

void portRoomCacheRoomFreed(int room) {
    if (g_PortRoomCacheMode != 0) gfx_roc_queue_op(2, room, nullptr);
}

void portPartCacheStageLoaded(int stage) {
    if (g_PortRoomCacheMode != 0) gfx_roc_queue_op(3, stage, nullptr);
}

void portRoomCacheSetMode(int mode) {
    if (mode < 0 || mode >= 3) mode = 0;
    g_PortRoomCacheMode = mode;
    gfx_roc_queue_op(4, mode, nullptr);
}

void roc_hooks_reset_for_test(void) { s_AllowGun = s_AllowModel = -1; }
