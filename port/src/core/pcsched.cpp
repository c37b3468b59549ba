// The event pump and pacing: the emulated video retrace, and the submission
// path of graphics tasks with its graphics-done replies.
//
// Blocking queue operations call portPumpEvents; it paces to the next tick
// deadline and posts a retrace to every scheduler client, so the blocked
// receive finds a message. Game code run from inside the pump (a stage load
// waiting on a transfer) may pump again: the nested call paces and posts but
// leaves window events, input and audio to the outermost call.
#include "pcsched.h"

#include "game/core/frametiming.h"
#include "game/player/gun.h"
#include "game/level/lvl.h"
#include "gfx/gfx_pc.h"
#include "gfx/gfx_sdl2.h"
#include "port_audio.h"
#include "port_console.h"
#include "port_crash.h"
#include "port_env.h"
#include "port_input.h"
#include "port_mem.h"
#include "port_net.h"
#include "port_overlay.h"
#include "port_video.h"
#include "scheduler.h"
#include "snd.h"

#include <errno.h>
#include <sched.h>
#include <sys/prctl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#define PUMP_STATUS_EVERY 60
#define PUMP_GUN_AUDIT_DEFAULT 300
#define PUMP_FADE_STEP_COUNTS 781250u
#define PUMP_FADE_MAX_GAP_COUNTS 46875000u
// A display faster than 1.35 times the tick rate keeps the vsync lock off.
#define VLOCK_MAX_DISPLAY_PCT 135

uint32_t g_PortFramesPumped;
uint64_t g_PortPumpUs;
uint64_t g_PortJoyUs;
uint64_t g_PortAudioUs;
uint64_t g_PortPumpSleepUs;

static int sDepth;
static uint64_t sEntryUs;
static uint64_t sExitUs;
static uint64_t sPacedAtExitUs;
static bool sHasExited;

static bool sFrameLimitRead;
static uint32_t sFrameLimit;
static bool sGunAuditRead;
static uint32_t sGunAuditFrame; // 0 = never

static OSScMsg s_PortRetraceMsg = {OS_SC_RETRACE_MSG, {}};

// --- Services of other subsystems ----------------------------------------------------

const PortPumpServices g_PortPumpDefaultServices = {
    portNetTick,
    portOverlaySimTick,
    portRoomAuditTick,
    portGunTexAudit,
    gfx_poll_events,
    joyQueuesCreated,
    joyPoll,
    musicFadeTick,
    portAudioPump,
    gfx_vsync_pacing,
    gfx_display_refresh_hz,
    portRenderAsyncActive,
    portRenderCanWaitCompletion,
    portRenderWaitCompletion,
    portRenderDrainCompletions,
    portRenderThreadFollowTick,
    portRenderThreadStop,
    videoStartFrame,
    videoSubmitCommands,
    videoEndFrame,
    videoSubmitAsync,
    portNetGoodbye,
};

static const PortPumpServices *sSvc = &g_PortPumpDefaultServices;

void portPumpSetServices(const PortPumpServices *services) {
    sSvc = services ? services : &g_PortPumpDefaultServices;
}

// --- Atomic counters (the render thread's statistics, the watchdog and the
// hitch log read them on other threads; a 64-bit value can tear on i386) ---

static void pumpAdd64(uint64_t *total, uint64_t v) {
    __atomic_add_fetch(total, v, __ATOMIC_RELAXED);
}

// --- Pacing clock ---------------------------------------------------------------------

// Pacing sleeps to an absolute deadline on the monotonic clock, wakes a
// little before it and spins with the processor's pause hint for the rest:
// the sleep leaves the processor idle, the short spin keeps the cadence
// exact. The spin window is at most half a millisecond and never more than a
// fortieth of the period, so that even at 1000 Hz spinning stays a small
// share of a core.
#define PACE_NS_PER_SEC 1000000000
#define PACE_SPIN_MAX_NS 500000
#define PACE_SPIN_PERIOD_DIV 40

static uint64_t paceSystemNow(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * PACE_NS_PER_SEC + (uint64_t)ts.tv_nsec;
}

// The pump paces the main thread and the frame limiter the thread that
// swaps, so the first sleep of each thread tightens that thread's timer
// slack; the line is printed once.
static void paceSystemSleepUntil(uint64_t deadlineNs) {
    static thread_local bool tightened;
    static bool announced;
    if (!tightened) {
        tightened = true;
        // The default timer slack lets the kernel end a sleep up to 50 us
        // late; pacing wants its wake-up close to the asked time.
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    }
    if (!__atomic_exchange_n(&announced, true, __ATOMIC_RELAXED)) {
        struct timespec res = {0, 0};
        bool fine = clock_getres(CLOCK_MONOTONIC, &res) == 0 && res.tv_sec == 0 && res.tv_nsec <= 1000000;
        printf("qv: sys: pacer sleep = %s, power throttling opt-out %s\n",
               fine ? "high-resolution waitable timer" : "Sleep() (no high-resolution timer on this Windows)",
               "unavailable");
        fflush(stdout);
    }
    struct timespec ts = {(time_t)(deadlineNs / PACE_NS_PER_SEC), (long)(deadlineNs % PACE_NS_PER_SEC)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

static void paceSystemRelax(void) {
    sysCpuRelax();
}

static const PortPaceClock sSystemClock = {paceSystemNow, paceSystemSleepUntil, paceSystemRelax};
static PortPaceClock sClock = sSystemClock;

// --- Warped clock ------------------------------------------------------------------------

// A test run that checks what happens, not how fast, need not wait for real
// time: with the warped clock every pacing wait moves the clock forward
// instead of sleeping. The clock is virtual: it starts at the real time of
// the switch and moves only by those waits, so the game's count (osGetCount
// reads it too) sees the same time pass per frame however long the machine
// takes to draw it, and timers paced on the count (the blood's frames, the
// tick gate) run the same ticks on a loaded machine as on an idle one. Each
// reading of the game's count nudges the clock, so a loop that waits on the
// count without pacing still gets there. The offset only grows.
#define PACE_WARP_RELAX_NS 20000
#define PACE_WARP_READ_NS 1000

static uint64_t sWarpNs, sWarpBaseNs;

uint64_t portPaceWarpNs(void) {
    return __atomic_load_n(&sWarpNs, __ATOMIC_RELAXED);
}

static uint64_t paceWarpNow(void) {
    return sWarpBaseNs + portPaceWarpNs();
}

static void paceWarpSleepUntil(uint64_t deadlineNs) {
    uint64_t now = paceWarpNow();
    if (deadlineNs > now) __atomic_add_fetch(&sWarpNs, deadlineNs - now, __ATOMIC_RELAXED);
}

static void paceWarpRelax(void) {
    __atomic_add_fetch(&sWarpNs, (uint64_t)PACE_WARP_RELAX_NS, __ATOMIC_RELAXED);
}

// Whether the warped clock is the one installed.
static bool paceWarped(void) {
    return sClock.sleepUntil == paceWarpSleepUntil;
}

uint64_t portPaceGameUs(void) {
    if (!paceWarped()) return portProfNow();
    return (sWarpBaseNs + __atomic_add_fetch(&sWarpNs, (uint64_t)PACE_WARP_READ_NS, __ATOMIC_RELAXED)) / 1000u;
}

static const PortPaceClock sWarpClock = {paceWarpNow, paceWarpSleepUntil, paceWarpRelax};

void portPaceWarpInit(void) {
    if (!portEnvOn("QV_WARPCLOCK")) return;
    sWarpBaseNs = paceSystemNow();
    portPaceSetClock(&sWarpClock);
    // The 60 Hz tick wait spins on the game's count until the tick is due;
    // on this clock the spin moves the count too, as any other wait does.
    portTickSetSpinRelax(paceWarpRelax);
    portConLogf("qv: pacing: warped clock (QV_WARPCLOCK) - waits move the clock instead of sleeping\n");
}

// Pacing state in nanoseconds of the pacing clock.
static bool sPaceStarted;
static int64_t s_PaceTarget;
static int64_t s_PaceWake;
// All pacing time, spinning included: the hitch log's simulation span leaves
// out every pacing wait, while g_PortPumpSleepUs counts real sleep only.
static uint64_t sPacedUs;

// What the pump last decided, for the render thread's statistics and the
// window manager's frame limiter (either thread may read them).
static int sPublishedTickHz;
static int sPublishedPaceHz;

// Vsync lock.
static int sVlockAllowed = -1; // -1 = not read yet
static bool s_Last;
static int sVlockDbg = -1;
static uint32_t sVlockPumps;
static uint32_t sVlockFullPumps;
static uint32_t s_VlockWoke;

// Music fade gate (console counts).
static bool sFadePrimed;
static uint32_t sFadeLast;
static uint32_t sFadeAccum;

void portPaceSetClock(const PortPaceClock *clock) {
    sClock = clock ? *clock : sSystemClock;
    sPaceStarted = false;
    s_PaceTarget = 0;
    s_PaceWake = 0;
}

uint64_t portPaceTarget(void) {
    return (uint64_t)s_PaceTarget;
}
uint64_t portPaceWake(void) {
    return (uint64_t)s_PaceWake;
}
int portPaceVsyncLocked(void) {
    return s_Last ? 1 : 0;
}
int portPumpDepth(void) {
    return sDepth;
}
int portPumpTickHz(void) {
    return __atomic_load_n(&sPublishedTickHz, __ATOMIC_RELAXED);
}
int portPumpPaceHz(void) {
    return __atomic_load_n(&sPublishedPaceHz, __ATOMIC_RELAXED);
}

void portPumpResetForTest(void) {
    portPaceSetClock(nullptr);
    portPumpSetServices(nullptr);
    schedDoneReset();
    sDepth = 0;
    sHasExited = false;
    sFrameLimitRead = false;
    sGunAuditRead = false;
    sVlockAllowed = -1;
    sVlockDbg = -1;
    s_Last = false;
    sVlockPumps = sVlockFullPumps = s_VlockWoke = 0;
    sFadePrimed = false;
    sFadeLast = sFadeAccum = 0;
    __atomic_store_n(&sPublishedTickHz, 0, __ATOMIC_RELAXED);
    __atomic_store_n(&sPublishedPaceHz, 0, __ATOMIC_RELAXED);
}

// --- Sleeping -----------------------------------------------------------------------------

static int64_t paceSpinWindow(int64_t period) {
    int64_t w = period / PACE_SPIN_PERIOD_DIV;
    return w < PACE_SPIN_MAX_NS ? w : PACE_SPIN_MAX_NS;
}

// Sleeps until spin before the deadline, then spins to it; *now is the
// clock on return. The result is the time really slept.
static int64_t paceUntil(int64_t deadline, int64_t spin, int64_t *now) {
    int64_t slept = 0;
    while (*now < deadline) {
        if (deadline - *now > spin) {
            int64_t t0 = *now;
            sClock.sleepUntil((uint64_t)(deadline - spin));
            *now = (int64_t)sClock.now();
            slept += *now - t0;
        } else {
            sClock.relax();
            *now = (int64_t)sClock.now();
        }
    }
    return slept;
}

static uint64_t paceNsToUs(int64_t ns) {
    return ns > 0 ? (uint64_t)ns / 1000u : 0;
}

uint64_t portPaceNowNs(void) {
    return sClock.now();
}

uint64_t portPaceUntilNs(uint64_t deadlineNs, uint64_t periodNs) {
    int64_t now = (int64_t)sClock.now();
    return (uint64_t)paceUntil((int64_t)deadlineNs, paceSpinWindow((int64_t)periodNs), &now);
}

void paceSleepMs(int ms) {
    if (ms <= 0) {
        sched_yield();
        return;
    }
    sClock.sleepUntil(sClock.now() + (uint64_t)ms * 1000000u);
}

// --- Quitting -------------------------------------------------------------------------------

void portPumpQuit(int code) {
    // The others in a room hear of it first: the render thread may take long.
    if (sSvc->netGoodbye) sSvc->netGoodbye();
    // The exit is decided: stopping the render thread may wait long on a
    // slow driver, which is no stall.
    portStallStandDown();
    // The render thread may be drawing from memory the exit tears down.
    sSvc->renderThreadStop();
    fflush(stdout);
    fflush(stderr);
    exit(code);
}

// --- The warped clock and the render thread ---------------------------------------------------

#define PUMP_WARP_RENDER_WAIT_MS 100
#define PUMP_WARP_RENDER_WAITS 100

// Under the warped clock a pump takes no real time, so a frame handed to the
// render thread would still be drawing when the game asks for its reply, and
// the game would spend pumps and warped ticks waiting for it. The warped wait
// first lets the render thread finish the oldest frame in flight, as a real
// period would on a machine that keeps up; ten seconds at most, so a wedged
// driver is still the watchdog's to report.
static void pumpWarpAwaitRender(void) {
    if (!paceWarped() || schedDonePending() == 0 || !sSvc->renderAsyncActive() ||
        !sSvc->renderCanWaitCompletion())
        return;
    for (int i = 0; i < PUMP_WARP_RENDER_WAITS && !sSvc->renderWaitCompletion(PUMP_WARP_RENDER_WAIT_MS); i++) {
    }
}

// --- Vsync lock and the wait -----------------------------------------------------------------

typedef struct PumpPace {
    int tickHz; // N
    int paceHz; // R
    bool lock;
    bool full; // lock on and more than one frame waiting for its reply
} PumpPace;

static PumpPace pumpVsyncDecide(int tickHz) {
    PumpPace p = {tickHz, tickHz, false, false};
    if (sVlockAllowed < 0) {
        const char *v = portEnvGet("QV_VSYNCLOCK");
        sVlockAllowed = v == nullptr || v[0] != '0';
    }
    if (sVlockDbg < 0) sVlockDbg = portEnvOn("QV_VSYNCLOCKDBG");

    bool renderThread = sSvc->renderAsyncActive();
    bool vsync = sSvc->vsyncPacing() != 0;
    int display = 0;
    if (sVlockAllowed && tickHz != 60) {
        display = sSvc->displayRefreshHz();
        p.lock = renderThread && vsync && sSvc->renderCanWaitCompletion() && display >= 1 &&
                 100 * display <= VLOCK_MAX_DISPLAY_PCT * tickHz;
    }
    if (p.lock) {
        int faster = display + (display + 49) / 50; // about 2% above the display
        p.paceHz = faster > tickHz ? faster : tickHz;
        p.full = schedDonePending() > 1;
    }
    if (p.lock != s_Last) {
        printf(
            "qv: video: vsync lock %s (display %d Hz, tickhz %d, pump %d Hz, render thread %s, vsync %s%s)\n",
            p.lock ? "ON - frames paced by the swap" : "off", p.lock ? display : sSvc->displayRefreshHz(),
            tickHz, p.paceHz, renderThread ? "on" : "off", vsync ? "on" : "off",
            sVlockAllowed ? "" : ", QV_VSYNCLOCK=0");
        fflush(stdout);
        s_Last = p.lock;
    }
    if (sVlockDbg) {
        sVlockPumps++;
        if (p.full) sVlockFullPumps++;
        if (sVlockPumps >= (uint32_t)p.paceHz) {
            printf("qv: vsynclockdbg: lock %s, %u pumps, %u with the pipeline full, %u woken by a finished "
                   "frame, "
                   "gfx tasks %u\n",
                   p.lock ? "on" : "off", sVlockPumps, sVlockFullPumps, s_VlockWoke, g_PortGfxTasksSubmitted);
            sVlockPumps = sVlockFullPumps = s_VlockWoke = 0;
        }
    }
    return p;
}

static void pumpWait(const PumpPace *p) {
    int64_t now = (int64_t)sClock.now();
    int64_t base;
    if (!sPaceStarted) {
        sPaceStarted = true;
        base = now;
    } else {
        base = s_PaceTarget;
    }
    const int64_t f = PACE_NS_PER_SEC;
    const int64_t period = f / p->paceHz;
    const int64_t spin = paceSpinWindow(period);
    const bool lockFull = p->lock && p->full;
    s_PaceTarget = base + period;
    const int64_t start = now;
    int64_t slept = 0;

    bool wait = true;
    if (s_PaceTarget + 2 * f / p->paceHz < now) {
        // More than two periods late: restart from now rather than run a
        // burst of unpaced pumps to catch up.
        s_PaceTarget = now;
        if (!p->full) wait = false;
    }
    if (lockFull) s_PaceTarget += period;

    if (wait && !lockFull) slept = paceUntil(s_PaceTarget, spin, &now);
    while (wait && lockFull && now < s_PaceTarget) {
        // With the pipeline full, sleep through the first half tick, then
        // wait for the render thread to finish a frame; a finished frame
        // ends the wait at once.
        int64_t half = s_PaceWake + f / (2 * p->tickHz);
        if (half > now) {
            if (half >= s_PaceTarget) {
                slept += paceUntil(s_PaceTarget, spin, &now);
                break;
            }
            int64_t t0 = now;
            sClock.sleepUntil((uint64_t)half);
            now = (int64_t)sClock.now();
            slept += now - t0;
            continue;
        }
        int64_t room = s_PaceTarget - spin - now;
        int64_t t0 = now;
        bool done;
        if (room >= f / 1000) {
            done = sSvc->renderWaitCompletion((int)(room / (f / 1000)));
            now = (int64_t)sClock.now();
            slept += now - t0;
        } else {
            done = sSvc->renderWaitCompletion(0);
            if (!done) sClock.relax();
            now = (int64_t)sClock.now();
        }
        if (done) {
            s_VlockWoke++;
            s_PaceTarget = now;
        }
    }
    pumpAdd64(&g_PortPumpSleepUs, paceNsToUs(slept));
    sPacedUs += paceNsToUs(now - start);
    s_PaceWake = now;
}

// --- The pump ---------------------------------------------------------------------------------

static uint32_t pumpFrameLimit(void) {
    if (!sFrameLimitRead) {
        sFrameLimitRead = true;
        const char *v = portEnvGet("QV_FRAMES");
        sFrameLimit = v ? (uint32_t)strtoul(v, nullptr, 0) : 0;
    }
    return sFrameLimit;
}

static uint32_t pumpGunAuditFrame(void) {
    if (!sGunAuditRead) {
        sGunAuditRead = true;
        const char *v = portEnvGet("QV_GUN_AUDIT");
        if (v == nullptr) {
            sGunAuditFrame = 0;
        } else {
            long n = strtol(v, nullptr, 0);
            sGunAuditFrame = n <= 9 ? PUMP_GUN_AUDIT_DEFAULT : (uint32_t)n;
        }
    }
    return sGunAuditFrame;
}

// Music fades step at 60 Hz of console time whatever the pump's rate: at most
// one step per pump, and a long gap is not made up.
static void pumpMusicFade(int tickHz) {
    if (tickHz == 60) {
        sSvc->musicFadeTick();
        return;
    }
    uint32_t now = portTickNow();
    if (!sFadePrimed) {
        sFadePrimed = true;
        sFadeLast = now;
        sSvc->musicFadeTick();
        return;
    }
    uint32_t gap = now - sFadeLast;
    sFadeAccum += gap < PUMP_FADE_MAX_GAP_COUNTS ? gap : PUMP_FADE_MAX_GAP_COUNTS;
    sFadeLast = now;
    if (sFadeAccum >= PUMP_FADE_STEP_COUNTS) {
        sFadeAccum -= PUMP_FADE_STEP_COUNTS;
        if (sFadeAccum >= PUMP_FADE_STEP_COUNTS) sFadeAccum = 0;
        sSvc->musicFadeTick();
    }
}

int portPumpEvents(void) {
    sDepth++;
    const bool outer = sDepth == 1;
    if (outer) {
        sEntryUs = portProfNow();
        if (sHasExited) {
            // Time the game computed between two retraces, without the
            // pacing done by nested pumps in between.
            uint64_t elapsed = sEntryUs - sExitUs;
            uint64_t slept = sPacedUs - sPacedAtExitUs;
            portHitchSimSpan(slept >= elapsed ? 0 : elapsed - slept);
        }
    }
    uint32_t frames = __atomic_add_fetch(&g_PortFramesPumped, 1u, __ATOMIC_RELAXED);

    sSvc->netTick();
    sSvc->overlaySimTick();

    uint32_t limit = pumpFrameLimit();
    if (limit != 0 && frames >= limit) {
        printf("qv: frame limit reached: frames=%u gfxtasks=%u\n", frames, g_PortGfxTasksSubmitted);
        fflush(stdout);
        portPumpQuit(0);
    }

    int tickHz = portTickHz();
    int paceHz = 0;
    if (!portEnvOn("QV_NOSLEEP") && tickHz > 0) {
        pumpWarpAwaitRender();
        PumpPace pace = pumpVsyncDecide(tickHz);
        paceHz = pace.paceHz;
        pumpWait(&pace);
    }
    __atomic_store_n(&sPublishedTickHz, tickHz, __ATOMIC_RELAXED);
    __atomic_store_n(&sPublishedPaceHz, paceHz, __ATOMIC_RELAXED);

    if (frames % PUMP_STATUS_EVERY == 0) {
        printf("qv: frame %u | gfx tasks submitted %u\n", frames, g_PortGfxTasksSubmitted);
        fflush(stdout);
    }
    uint32_t auditFrame = pumpGunAuditFrame();
    if (auditFrame != 0 && auditFrame == frames) sSvc->gunTexAudit();
    sSvc->roomAuditTick();

    if (outer) {
        sSvc->pollEvents();
        if (sSvc->joyReady()) {
            uint64_t t0 = portProfNow();
            sSvc->joyPoll();
            pumpAdd64(&g_PortJoyUs, portProfNow() - t0);
        }
        pumpMusicFade(tickHz);
        uint64_t t0 = portProfNow();
        sSvc->audioPump();
        pumpAdd64(&g_PortAudioUs, portProfNow() - t0);
    }

    // Replies for frames the render thread finished.
    int finished = sSvc->renderDrainCompletions();
    for (int i = 0; i < finished && schedDonePostOldest(); i++) {
    }

    for (OSScClient *c = os_scheduler.clientList; c; c = c->next) {
        if (c->msgQ) osSendMesg(c->msgQ, (OSMesg)&s_PortRetraceMsg, OS_MESG_NOBLOCK);
    }

    sDepth--;
    if (sDepth == 0) {
        sExitUs = portProfNow();
        pumpAdd64(&g_PortPumpUs, sExitUs - sEntryUs);
        sPacedAtExitUs = sPacedUs;
        sHasExited = true;
    }
    return 0;
}

// --- Graphics-task submission -------------------------------------------------------------------

typedef struct SchedDoneEntry {
    OSMesgQueue *q;
    OSMesg m;
} SchedDoneEntry;

// Replies of tasks handed to the render thread, in submission order. The
// counters only grow; an entry is the counter modulo the ring size. Port
// state: a rollback restore must never bring back answered replies.
static SchedDoneEntry s_DonePending[SCHED_DONE_RING];
static uint32_t s_DoneTail;
static uint32_t s_DoneHead;

uint32_t schedDonePending(void) {
    return s_DoneTail - s_DoneHead;
}

int schedDonePostOldest(void) {
    if (s_DoneHead == s_DoneTail) return 0;
    SchedDoneEntry e = s_DonePending[s_DoneHead % SCHED_DONE_RING];
    s_DoneHead++;
    schedPostDone(e.q, e.m);
    return 1;
}

void schedDoneReset(void) {
    s_DoneHead = s_DoneTail = 0;
}

s32 schedPostDone(OSMesgQueue *queue, OSMesg message) {
    if (queue == nullptr) return 0;
    if (osSendMesg(queue, message, OS_MESG_NOBLOCK) == 0) return 0;
    portConLogf("qv: sched: reply queue full at task %u - evicting one retrace for the DONE msg\n",
                g_PortGfxTasksSubmitted);
    osRecvMesg(queue, nullptr, OS_MESG_NOBLOCK);
    return osSendMesg(queue, message, OS_MESG_NOBLOCK);
}

void schedSubmitTask(OSScTask *task) {
    __atomic_add_fetch(&g_PortGfxTasksSubmitted, 1u, __ATOMIC_RELAXED);
    sSvc->renderThreadFollowTick();
    Gfx *cmds = (Gfx *)task->list.data_ptr;
    if (sSvc->renderAsyncActive()) {
        if (schedDonePending() >= SCHED_DONE_RING) {
            // Never overwrite an unanswered reply: the stage loop would wait
            // for it forever. Answer the oldest now instead.
            portConLogf("qv: sched: %u graphics tasks in flight - answering the oldest early\n",
                        schedDonePending());
            schedDonePostOldest();
        }
        s_DonePending[s_DoneTail % SCHED_DONE_RING] = {task->msgQ, task->msg};
        s_DoneTail++;
        sSvc->videoSubmitAsync(cmds);
        return;
    }
    sSvc->videoStartFrame();
    sSvc->videoSubmitCommands(cmds);
    sSvc->videoEndFrame();
    schedPostDone(task->msgQ, task->msg);
}
