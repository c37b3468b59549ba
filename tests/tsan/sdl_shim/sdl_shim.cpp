/*
 * Each SDL object is a small heap struct around its POSIX counterpart, and the calls mostly pass
 * straight through. Condition variables and their timeouts share the monotonic clock. A thread's
 * struct carries its entry point in and its exit status out, and lives until SDL_WaitThread joins
 * and frees it.
 */
#include "SDL.h"

#include <errno.h>
#include <pthread.h>
#include <time.h>

struct SDL_mutex {
    pthread_mutex_t m;
};
struct SDL_cond {
    pthread_cond_t c;
};
struct SDL_Thread {
    pthread_t t;
    SDL_ThreadFunction fn;
    void *data;
    int status;
};

SDL_mutex *SDL_CreateMutex(void) {
    SDL_mutex *m = new SDL_mutex;
    // Default attributes make it non-recursive, so a thread must not lock a mutex it already
    // holds.
    pthread_mutex_init(&m->m, nullptr);
    return m;
}
int SDL_LockMutex(SDL_mutex *m) { return pthread_mutex_lock(&m->m); }
int SDL_UnlockMutex(SDL_mutex *m) { return pthread_mutex_unlock(&m->m); }

SDL_cond *SDL_CreateCond(void) {
    SDL_cond *c = new SDL_cond;
    pthread_condattr_t a;
    pthread_condattr_init(&a);
    // Must match the clock read in SDL_CondWaitTimeout, since the wait takes an absolute time.
    pthread_condattr_setclock(&a, CLOCK_MONOTONIC);
    pthread_cond_init(&c->c, &a);
    return c;
}
int SDL_CondSignal(SDL_cond *c) { return pthread_cond_signal(&c->c); }
int SDL_CondWait(SDL_cond *c, SDL_mutex *m) { return pthread_cond_wait(&c->c, &m->m); }
int SDL_CondWaitTimeout(SDL_cond *c, SDL_mutex *m, Uint32 ms) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    ts.tv_sec += ms / 1000;
    ts.tv_nsec += (long)(ms % 1000) * 1000000L;
    // Carries into the seconds, as tv_nsec must stay below one billion: 1500 ms added to 10 s and
    // 700000000 ns gives 12 s and 200000000 ns.
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_sec++;
        ts.tv_nsec -= 1000000000L;
    }
    int r = pthread_cond_timedwait(&c->c, &m->m, &ts);
    // SDL reports a timeout as 1, not as an errno value.
    return r == ETIMEDOUT ? 1 : r;
}

static void *threadMain(void *p) {
    SDL_Thread *t = (SDL_Thread *)p;
    t->status = t->fn(t->data);
    return nullptr;
}
SDL_Thread *SDL_CreateThread(SDL_ThreadFunction fn, const char *, void *data) {
    // Filled in before the thread starts, because threadMain reads fn and data at once.
    SDL_Thread *t = new SDL_Thread{{}, fn, data, 0};
    if (pthread_create(&t->t, nullptr, threadMain, t) != 0) {
        delete t;
        return nullptr;
    }
    return t;
}
void SDL_WaitThread(SDL_Thread *t, int *status) {
    if (!t) return;
    // The join orders the thread's write of status before the read below; the handle is invalid
    // after the delete.
    pthread_join(t->t, nullptr);
    if (status) *status = t->status;
    delete t;
}
SDL_threadID SDL_ThreadID(void) { return (SDL_threadID)pthread_self(); }
const char *SDL_GetError(void) { return "pthread_create failed"; }

int SDL_AtomicGet(SDL_atomic_t *a) { return __atomic_load_n(&a->value, __ATOMIC_SEQ_CST); }
int SDL_AtomicSet(SDL_atomic_t *a, int v) { return __atomic_exchange_n(&a->value, v, __ATOMIC_SEQ_CST); }
int SDL_AtomicAdd(SDL_atomic_t *a, int v) { return __atomic_fetch_add(&a->value, v, __ATOMIC_SEQ_CST); }
