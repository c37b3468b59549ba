// The hand-over between the main thread and the render thread. While the
// render thread owns the graphics context, the main thread's setting changes
// wait in single-value slots (the last change wins) and queues (in order),
// and the render thread applies them at the top of its next frame. The
// queues are swapped out under the lock and worked on after it, so the main
// thread never waits for cache work.
#include "gfx/gfx_pc.h"
#include "gfx/gfx_dl.h"
#include "gfx/gfx_pc.h"
#include "gfx/gfx_sdl2.h"

#include "port_crash.h"

#include <pthread.h>

#include <vector>

static bool gfx_async_mode;

int gfx_async_pending_swapint = -1;
int gfx_async_pending_filter = -1;
int gfx_async_pending_aa = -1;

static pthread_mutex_t gfx_async_inval_mtx = PTHREAD_MUTEX_INITIALIZER;
static std::vector<const void *> gfx_async_pending_deletes;
static bool gfx_async_pending_clear;
static std::vector<RocPendingOp> gfx_roc_pending_ops;

static void invalLock(void) {
    if (pthread_mutex_lock(&gfx_async_inval_mtx) != 0) sysFatalError("gfx: hand-over mutex lock failed");
}
static void invalUnlock(void) { pthread_mutex_unlock(&gfx_async_inval_mtx); }

void gfx_set_async_mode(int on) { gfx_async_mode = on != 0; }
int gfx_get_async_mode(void) { return gfx_async_mode ? 1 : 0; }

// While the render thread owns the context, window events are still taken on
// the thread that created the window: the pump calls this on the main thread.
void gfx_poll_events(void) {
    if (gfx_async_mode && gfx_wapi) gfx_wapi->handle_events();
}

void gfx_async_queue_texture_delete(const void *addr) {
    invalLock();
    if (!gfx_async_pending_clear) gfx_async_pending_deletes.push_back(addr);
    invalUnlock();
}

void gfx_async_queue_texture_clear(void) {
    invalLock();
    gfx_async_pending_clear = true;
    gfx_async_pending_deletes.clear();
    invalUnlock();
}

void gfx_async_queue_roc_op(int op, int arg, const void *ptr) {
    invalLock();
    gfx_roc_pending_ops.push_back(RocPendingOp{op, arg, ptr});
    invalUnlock();
}

void gfx_async_apply_pending(void) {
    int swapint = __atomic_exchange_n(&gfx_async_pending_swapint, -1, __ATOMIC_ACQ_REL);
    if (swapint >= 0 && gfx_wapi && gfx_wapi->set_swap_interval) gfx_wapi->set_swap_interval(swapint);

    std::vector<const void *> deletes;
    invalLock();
    deletes.swap(gfx_async_pending_deletes);
    bool clear = gfx_async_pending_clear;
    gfx_async_pending_clear = false;
    invalUnlock();
    if (clear) {
        qv_state_serial++;
        gfx_texture_cache_clear();
    } else {
        for (const void *a : deletes) gfx_texture_cache_delete_now(a);
    }

    int filter = __atomic_exchange_n(&gfx_async_pending_filter, -1, __ATOMIC_ACQ_REL);
    if (filter >= 0) gfx_set_texture_filter_now((FilteringMode)filter);

    int aa = __atomic_exchange_n(&gfx_async_pending_aa, -1, __ATOMIC_ACQ_REL);
    if (aa >= 0) {
        gfx_p64_aa_user = gfx_p64_aa = (uint32_t)aa & 1u;
        gfx_msaa_user = gfx_msaa_level = (uint32_t)aa / 2u;
    }

    std::vector<RocPendingOp> ops;
    invalLock();
    ops.swap(gfx_roc_pending_ops);
    invalUnlock();
    for (const RocPendingOp &op : ops) gfx_roc_apply_op(&op);
}
