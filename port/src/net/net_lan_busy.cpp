// Keep-alives while the main loop is busy. A stage load, a shader build on
// first use of a model or any long frame keeps the main thread away from the
// transport's update for seconds, and the peers would take the silence for a
// machine that is gone (they drop a link after 6 s). A small thread of the
// transport sends every link the bare magic, which does nothing but keep a
// link alive, once a second while the main loop has not updated for a second;
// after 30 s it stops, so a program that is truly stuck is still let go.
//
// The thread touches only a copy of the socket and of the links' addresses,
// published by the main thread after each update and forgotten before the
// socket closes, under one mutex: a send never meets a closed socket.
// Receiving, answering and judging silence stay on the main thread, which
// reads everything that arrived during a long frame before it judges.
//
// Started once, it lives as long as the program, waiting while there is
// nothing to keep alive, and takes no signal: it never ends, allocates or
// runs a handler while the program's exit tears the rest down (under the
// i386 user-mode emulator a thread that ends, or is interrupted, then can
// be left on another thread's thread pointer, and its allocator's cache).
#include "net/net_lan_internal.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>

static const u8 kBareMagic[4] = {'Q', 'V', 'L', '1'};

static pthread_mutex_t sBusyMutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t sBusyWake = PTHREAD_COND_INITIALIZER; // links to keep alive again

static struct {
    NetSocket sock;
    NetAddress addrs[LAN_MAX_LINKS];
    s32 count;        // 0: nothing to keep alive (the thread waits)
    double updatedMs; // the main loop's last update, on the busy clock
    double sentMs;    // the thread's last keep-alive
    s32 started;
} sBusy;

static double monotonicMs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec * 1000.0 + (double)ts.tv_nsec / 1e6;
}

// Real time, not the console clock: a warped clock stands still in a long frame.
static double busyNowMs(void) {
    return netCoreClockIsTest() ? netCoreNowMs() : monotonicMs();
}

static s32 busyTickLocked(double nowMs) {
    if (sBusy.count <= 0) return 0;
    const double idle = nowMs - sBusy.updatedMs;
    if (idle < LAN_BUSY_AFTER_MS || idle > LAN_BUSY_MAX_MS) return 0;
    if (nowMs - sBusy.sentMs < LAN_PING_MS) return 0;
    sBusy.sentMs = nowMs;
    for (s32 i = 0; i < sBusy.count; i++)
        netSocketSendTo(&sBusy.sock, &sBusy.addrs[i], kBareMagic, sizeof kBareMagic);
    return sBusy.count;
}

static void *busyThread(void *) {
    for (;;) {
        pthread_mutex_lock(&sBusyMutex);
        while (sBusy.count <= 0)
            pthread_cond_wait(&sBusyWake, &sBusyMutex);
        if (!netCoreClockIsTest()) busyTickLocked(monotonicMs());
        pthread_mutex_unlock(&sBusyMutex);
        struct timespec nap = {0, 100 * 1000 * 1000};
        nanosleep(&nap, nullptr);
    }
    return nullptr;
}

// Born with every signal blocked: it inherits the mask of the thread that
// makes it, so no handler can run on it even before its first instruction.
static void busyStart(void) {
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, busyThread, nullptr);
    pthread_attr_destroy(&attr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (rc != 0) netLog("lan: no keep-alive thread - a long frame may cost the room");
}

void lanBusyPublish(void) {
    const double now = busyNowMs();
    pthread_mutex_lock(&sBusyMutex);
    sBusy.sock = gLan.sock;
    sBusy.count = 0;
    if (gLan.sock.open)
        for (const LanLink &l : gLan.links)
            if (l.used) sBusy.addrs[sBusy.count++] = l.addr;
    sBusy.updatedMs = now;
    const bool start = sBusy.count > 0 && !sBusy.started && !netCoreClockIsTest();
    if (start) sBusy.started = 1;
    if (sBusy.count > 0) pthread_cond_signal(&sBusyWake);
    pthread_mutex_unlock(&sBusyMutex);
    if (start) busyStart();
}

void lanBusyForget(void) {
    pthread_mutex_lock(&sBusyMutex);
    sBusy.count = 0;
    pthread_mutex_unlock(&sBusyMutex);
}

s32 netLanTestBusyTick(double nowMs) {
    pthread_mutex_lock(&sBusyMutex);
    const s32 n = busyTickLocked(nowMs);
    pthread_mutex_unlock(&sBusyMutex);
    return n;
}
