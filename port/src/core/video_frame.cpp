// Frame submission and the render thread. Each frame's display list is drawn
// at once on the main thread (start, run, end) or handed to the render
// thread "qv-render", which owns the GL context while it runs and takes one
// list at a time from a single mailbox: the main thread runs at most one
// frame ahead of the renderer.
#include "video_internal.h"

#include "port_console.h"
#include "port_crash.h"
#include "port_env.h"
#include "settings/settings_internal.h"
#include "gfx/gfx_hwload.h"
#include "gfx/gfx_pc.h"
#include "gfx/gfx_sdl2.h"
#include "game/core/frametiming.h"
#include "game/core/viewport.h"

#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>

#define JARN_DUMP_EVERY 120u

// One frame for the renderer: everything the drawing reads of the main
// thread's state is decided at submission and travels with the frame.
typedef struct PortRtTask {
    Gfx *cmds;
    s16 viX, viY;
    u32 pin;
    u32 lowRes;
    bool pillar;        // the frame is pillarboxed
    float pillarAspect; // to this aspect
    s32 replay;         // a repeat of the last frame: never counts as finished
} PortRtTask;

uint32_t g_PortGfxTasksSubmitted;

// Guarded by s_RtMtx.
static PortRtTask s_RtTask;
static s32 s_RtTaskPending;
static s32 s_RtCompleted;
static s32 s_RtQuit;
static s32 s_RtRedraws;         // redraws posted and not yet drawn to the end
static PortHwLoad s_RtDoneLoad; // the work of the last finished frame
static bool s_RtDoneLoadSet;
static uint32_t sRtCompletedTotal;

static SDL_mutex *s_RtMtx;
static SDL_cond *s_RtCondTask; // work posted or quit asked
static SDL_cond *s_RtCondSlot; // mailbox emptied
static SDL_cond *s_RtCondDone; // a frame finished
static SDL_Thread *s_RtThread;
static SDL_threadID sRtThreadId;

// Main thread.
static s32 s_RtActive;
static bool s_RtAtexitArmed;
static s32 s_RtSeenMode = -2, s_RtSeenTickHz = -2;
static PortRtTask s_LastRtTask;
static PortRtTask sSyncTask; // the synchronous frame being drawn
static Gfx *s_LastCmds;
static bool sHaveLast;
static bool sVideoUp;

// --- The graphics context ------------------------------------------------------------------

static const VideoContextOps sSdlCtxOps = {gfx_sdl_gl_make_current, gfx_sdl_gl_release_current};
static VideoContextOps sCtxOps = sSdlCtxOps;

void videoContextCapture(void) {
    sCtxOps = sSdlCtxOps;
    sVideoUp = true;
}

static void ctxMakeCurrent(void) {
    if (sCtxOps.makeCurrent) sCtxOps.makeCurrent();
}
static void ctxRelease(void) {
    if (sCtxOps.releaseCurrent) sCtxOps.releaseCurrent();
}

// --- The synchronous frame -----------------------------------------------------------------

static void setNativeView(int x, int y) {
    gfx_current_native_viewport.width = (uint32_t)x;
    gfx_current_native_viewport.height = (uint32_t)y;
    gfx_current_native_aspect = (float)x / (float)y;
}

// The frame's values, decided on the main thread from its scene markers,
// settings and view.
static PortRtTask videoFrameTask(Gfx *cmds) {
    PortRtTask t = {};
    int x = viGetX(), y = viGetY();
    videoFramePinLowRes(y, &t.pin, &t.lowRes);
    t.cmds = cmds;
    t.viX = (s16)x;
    t.viY = (s16)y;
    t.pillar = portPillarboxFrame();
    t.pillarAspect = portPillarboxAspect();
    return t;
}

// Hands a frame's values to the renderer, on the thread that draws it.
static void videoApplyFrame(const PortRtTask *t) {
    if (t->viX > 0 && t->viY > 0) setNativeView(t->viX, t->viY);
    gfx_qv_aspect_pin = t->pin;
    gfx_low_res = t->lowRes;
    gfx_qv_pillarbox = t->pillar;
    gfx_qv_pillarbox_aspect = t->pillarAspect;
}

void videoStartFrame(void) {
    if (!sVideoUp) return;
    sSyncTask = videoFrameTask(nullptr);
    videoApplyFrame(&sSyncTask);
    gfx_start_frame();
}

// The synchronous frame's drawing; a redraw's work record stays the
// renderer's, as on the render thread.
static void videoDrawSync(Gfx *cmds, bool redraw) {
    s_LastCmds = cmds;
    sHaveLast = true;
    s_FrameNum++;
    if (portEnvGet("QV_DUMP_JARN") && s_FrameNum % JARN_DUMP_EVERY == 0) {
        fprintf(stderr, "pin=%u wf=%.3f scenewide=%d win=%ux%u\n", sSyncTask.pin, (double)portWideFactor(),
                videoMissionSceneRecent(), gfx_real_window_width, gfx_current_window_dimensions.height);
    }
    gfx_run(cmds);
    // Drawn on this thread: the work record is the main thread's at once.
    if (!redraw) g_PortHwLoadLast = g_PortHwLoadFrame;
}

void videoSubmitCommands(Gfx *cmds) {
    if (!sVideoUp) return;
    videoDrawSync(cmds, false);
}

void videoEndFrame(void) {
    if (!sVideoUp) return;
    gfx_end_frame();
}

// --- The render thread --------------------------------------------------------------------------

static void rtDraw(const PortRtTask *t) {
    videoApplyFrame(t);
    gfx_async_apply_pending();
    gfx_start_frame();
    gfx_run(t->cmds);
    gfx_end_frame();
}

static int portRenderThreadProc(void *) {
    portThreadSignalStack();
    // Known only once the thread runs: a stop asked from this thread must
    // not wait for itself.
    __atomic_store_n(&sRtThreadId, SDL_ThreadID(), __ATOMIC_RELEASE);
    ctxMakeCurrent();
    for (;;) {
        SDL_LockMutex(s_RtMtx);
        while (!s_RtTaskPending) {
            if (s_RtQuit) {
                SDL_UnlockMutex(s_RtMtx);
                ctxRelease();
                return 0;
            }
            SDL_CondWait(s_RtCondTask, s_RtMtx);
        }
        PortRtTask task = s_RtTask;
        s_RtTaskPending = 0;
        SDL_CondSignal(s_RtCondSlot);
        SDL_UnlockMutex(s_RtMtx);

        rtDraw(&task);

        // The frame's work record goes back with its completion, under the
        // lock, so the main thread never reads one being written.
        SDL_LockMutex(s_RtMtx);
        if (task.replay) {
            s_RtRedraws--;
        } else {
            s_RtCompleted++;
            sRtCompletedTotal++;
            s_RtDoneLoad = g_PortHwLoadFrame;
            s_RtDoneLoadSet = true;
            if (s_RtCondDone) SDL_CondSignal(s_RtCondDone);
        }
        SDL_UnlockMutex(s_RtMtx);
    }
}

static void rtPost(const PortRtTask *t) {
    SDL_LockMutex(s_RtMtx);
    while (s_RtTaskPending) SDL_CondWait(s_RtCondSlot, s_RtMtx);
    s_RtTask = *t;
    s_RtTaskPending = 1;
    SDL_CondSignal(s_RtCondTask);
    SDL_UnlockMutex(s_RtMtx);
}

void videoSubmitAsync(Gfx *cmds) {
    if (!sVideoUp || !s_RtActive) return;
    PortRtTask t = videoFrameTask(cmds);
    s_FrameNum++;
    s_LastCmds = cmds;
    s_LastRtTask = t;
    sHaveLast = true;
    rtPost(&t);
}

void videoRepresentLast(void) {
    if (!sVideoUp || !sHaveLast) return;
    if (!s_RtActive) {
        videoStartFrame();
        videoDrawSync(s_LastCmds, true);
        videoEndFrame();
        return;
    }
    // A full mailbox holds a real frame: the repeat is dropped, never
    // written over it.
    SDL_LockMutex(s_RtMtx);
    if (!s_RtTaskPending) {
        s_RtTask = s_LastRtTask;
        s_RtTask.replay = 1;
        s_RtTaskPending = 1;
        s_RtRedraws++;
        SDL_CondSignal(s_RtCondTask);
    }
    SDL_UnlockMutex(s_RtMtx);
}

int portRenderRedrawsInFlight(void) {
    if (!s_RtMtx) return 0;
    SDL_LockMutex(s_RtMtx);
    int n = s_RtRedraws;
    SDL_UnlockMutex(s_RtMtx);
    return n;
}

bool portRenderAsyncActive(void) { return s_RtActive != 0; }

int portRenderDrainCompletions(void) {
    if (!s_RtMtx) return 0;
    SDL_LockMutex(s_RtMtx);
    int n = s_RtCompleted;
    s_RtCompleted = 0;
    if (n > 0 && s_RtDoneLoadSet) g_PortHwLoadLast = s_RtDoneLoad;
    SDL_UnlockMutex(s_RtMtx);
    return n;
}

bool portRenderCanWaitCompletion(void) { return s_RtMtx && s_RtCondDone; }

bool portRenderWaitCompletion(int ms) {
    if (!s_RtMtx) return false;
    SDL_LockMutex(s_RtMtx);
    if (s_RtCompleted == 0 && ms > 0 && s_RtCondDone) SDL_CondWaitTimeout(s_RtCondDone, s_RtMtx, (Uint32)ms);
    bool done = s_RtCompleted > 0;
    SDL_UnlockMutex(s_RtMtx);
    return done;
}

// The render-thread mode: QV_RENDERTHREAD when set, else the setting.
static int rtMode(bool *fromEnv) {
    const char *v = portEnvGet("QV_RENDERTHREAD");
    *fromEnv = v != nullptr;
    return v ? atoi(v) : (int)s_CfgRenderThread;
}

bool portRenderThreadWanted(void) {
    bool env;
    int mode = rtMode(&env);
    if (mode == 1) return true;
    if (mode == 0) return false;
    return portTickHz() != 60;
}

static const char *rtSource(void) {
    if (portEnvGet("QV_RENDERTHREAD")) return "QV_RENDERTHREAD";
    return s_CfgRenderThread < 0 ? "auto" : "qvmp.ini render_thread";
}

void portRenderThreadStart(void) {
    s_RtSeenMode = s_CfgRenderThread;
    s_RtSeenTickHz = s_CfgTickHz;
    s_RtActive = portRenderThreadWanted() ? 1 : 0;
    if (!s_RtActive) {
        portConLogf("qv: video: render thread OFF (%s; tickhz=%d)\n", rtSource(), portTickHz());
        return;
    }
    if (!s_RtMtx) s_RtMtx = SDL_CreateMutex();
    if (!s_RtCondTask) s_RtCondTask = SDL_CreateCond();
    if (!s_RtCondSlot) s_RtCondSlot = SDL_CreateCond();
    if (!s_RtCondDone) s_RtCondDone = SDL_CreateCond();
    if (!s_RtMtx || !s_RtCondTask || !s_RtCondSlot) {
        portConLogf("qv: video: render thread primitives failed - staying synchronous\n");
        s_RtActive = 0;
        return;
    }
    s_RtQuit = 0;
    gfx_set_async_mode(1);
    ctxRelease();
    s_RtThread = SDL_CreateThread(portRenderThreadProc, "qv-render", nullptr);
    if (!s_RtThread) {
        portConLogf("qv: video: render thread failed (%s) - staying synchronous\n", SDL_GetError());
        gfx_set_async_mode(0);
        ctxMakeCurrent();
        s_RtActive = 0;
        return;
    }
    if (!s_RtAtexitArmed) {
        s_RtAtexitArmed = true;
        atexit(portRenderThreadStop);
    }
    portConLogf("qv: video: render thread ON (%s; tickhz=%d)\n", rtSource(), portTickHz());
}

void portRenderThreadStop(void) {
    if (!s_RtThread) return;
    if (SDL_ThreadID() == __atomic_load_n(&sRtThreadId, __ATOMIC_ACQUIRE)) return;
    SDL_LockMutex(s_RtMtx);
    s_RtQuit = 1;
    SDL_CondSignal(s_RtCondTask);
    SDL_UnlockMutex(s_RtMtx);
    SDL_WaitThread(s_RtThread, nullptr);
    s_RtThread = nullptr;
    // The last finished frame's record is the main thread's now: frames
    // drawn synchronously from here on must not be followed by an older one
    // when the pump later takes the count.
    SDL_LockMutex(s_RtMtx);
    if (s_RtDoneLoadSet) g_PortHwLoadLast = s_RtDoneLoad;
    s_RtDoneLoadSet = false;
    SDL_UnlockMutex(s_RtMtx);
    __atomic_store_n(&sRtThreadId, (SDL_threadID)0, __ATOMIC_RELEASE);
    s_RtActive = 0;
}

void portRenderThreadFollowTick(void) {
    if (!sVideoUp) return;
    if (s_CfgTickHz == s_RtSeenTickHz && s_CfgRenderThread == s_RtSeenMode) return;
    s_RtSeenTickHz = s_CfgTickHz;
    s_RtSeenMode = s_CfgRenderThread;
    bool wanted = portRenderThreadWanted();
    if (wanted == (s_RtActive != 0)) return;
    if (wanted) {
        portRenderThreadStart();
        return;
    }
    portRenderThreadStop();
    ctxMakeCurrent();
    gfx_set_async_mode(0);
    gfx_async_apply_pending();
    portConLogf("qv: video: render thread OFF (%s; tickhz=%d)\n",
                s_CfgRenderThread < 0 ? "auto" : "qvmp.ini render_thread", portTickHz());
}

// --- Test seams -------------------------------------------------------------------------------

void videoTestBringUp(GfxWindowManagerAPI *wapi, GfxRenderingAPI *rapi, uint32_t w, uint32_t h,
                      const VideoContextOps *ops) {
    GfxInitSettings set = {};
    set.wapi = wapi;
    set.rapi = rapi;
    set.window_settings.title = "test";
    set.window_settings.width = w;
    set.window_settings.height = h;
    gfx_init(&set);
    sCtxOps = ops ? *ops : VideoContextOps{nullptr, nullptr};
    sVideoUp = true;
}

void videoResetForTest(void) {
    portRenderThreadStop();
    gfx_set_async_mode(0);
    s_RtActive = 0;
    s_RtTaskPending = 0;
    s_RtCompleted = 0;
    s_RtQuit = 0;
    s_RtRedraws = 0;
    s_RtDoneLoadSet = false;
    sRtCompletedTotal = 0;
    s_RtSeenMode = s_RtSeenTickHz = -2;
    s_LastCmds = nullptr;
    s_LastRtTask = PortRtTask{};
    sHaveLast = false;
    sVideoUp = false;
    sCtxOps = sSdlCtxOps;
    videoScenesResetForTest();
}

uint32_t videoTestCompletedTotal(void) {
    if (!s_RtMtx) return sRtCompletedTotal;
    SDL_LockMutex(s_RtMtx);
    uint32_t n = sRtCompletedTotal;
    SDL_UnlockMutex(s_RtMtx);
    return n;
}
