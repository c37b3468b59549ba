// The few SDL thread calls the render-thread hand-over and the overlay's
// kit lists and event queue use, for the native ThreadSanitizer build (no
// 64-bit SDL is installed). Implemented on POSIX threads and the compiler's
// atomics in sdl_shim.cpp.
#pragma once
#include <stdint.h>
typedef struct SDL_mutex SDL_mutex;
typedef struct SDL_cond SDL_cond;
typedef struct SDL_Thread SDL_Thread;
typedef unsigned long SDL_threadID;
typedef uint32_t Uint32;
typedef int (*SDL_ThreadFunction)(void *);
SDL_mutex *SDL_CreateMutex(void);
int SDL_LockMutex(SDL_mutex *);
int SDL_UnlockMutex(SDL_mutex *);
SDL_cond *SDL_CreateCond(void);
int SDL_CondSignal(SDL_cond *);
int SDL_CondWait(SDL_cond *, SDL_mutex *);
int SDL_CondWaitTimeout(SDL_cond *, SDL_mutex *, Uint32 ms);
SDL_Thread *SDL_CreateThread(SDL_ThreadFunction fn, const char *name, void *data);
void SDL_WaitThread(SDL_Thread *, int *status);
SDL_threadID SDL_ThreadID(void);
const char *SDL_GetError(void);
typedef struct {
    int value;
} SDL_atomic_t;
int SDL_AtomicGet(SDL_atomic_t *a);
int SDL_AtomicSet(SDL_atomic_t *a, int v);  // the old value
int SDL_AtomicAdd(SDL_atomic_t *a, int v);  // the old value
