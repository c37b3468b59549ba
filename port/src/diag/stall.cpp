// The stall watchdog: a thread that samples the main thread's progress and,
// when it has stopped, writes where it stands and ends the process.
//
// "Suspending" the main thread is a signal sent to it whose handler records
// the interrupted registers and then waits, parked, until the watchdog has
// walked its stack; the walk reads through portPtrRead, so a torn or bogus
// frame chain ends the walk instead of faulting.
#include "crash_internal.h"
#include "pcsched.h"

#include <atomic>
#include <errno.h>
#include <execinfo.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

// Ignored by default, so a stray one does no harm before the handler is set.
#define PORT_STALL_SIGNAL SIGURG
// How long the sampled thread stays parked at most, should the watchdog not
// release it, and how long the watchdog waits for it to arrive.
#define PORT_STALL_PARK_MAX_MS 5000
#define PORT_STALL_ARRIVE_MAX_MS 1000

static std::atomic<int> sModalDepth{0};
static std::atomic<bool> sStandDown{false};
static std::atomic<int> sPeriodMs{PORT_STALL_PERIOD_MS};
static std::atomic<int> sGapMs{PORT_STALL_SAMPLE_GAP_MS};
static pthread_t sStallMain;

void portStallModalBegin(void) { sModalDepth.fetch_add(1); }

void portStallModalEnd(void) {
    int d = sModalDepth.load();
    while (d > 0 && !sModalDepth.compare_exchange_weak(d, d - 1)) {
    }
}

int portStallModalDepth(void) { return sModalDepth.load(); }

void portStallStandDown(void) { sStandDown.store(true); }

void portStallSetTiming(int periodMs, int sampleGapMs) {
    sPeriodMs.store(periodMs > 0 ? periodMs : PORT_STALL_PERIOD_MS);
    sGapMs.store(sampleGapMs >= 0 ? sampleGapMs : PORT_STALL_SAMPLE_GAP_MS);
}

static void portStallSleepMs(int ms) {
    struct timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000L};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR) {
    }
}

// --- The decision ------------------------------------------------------------------------

int portStallStep(PortStallState *s, uint32_t frames, uint32_t tasks) {
    int verdict = PORT_STALL_GO_ON;
    s->taskFreeze = tasks == s->lastTasks ? s->taskFreeze + 1 : 0;
    if (frames != s->lastFrames) {
        s->frameFreeze = 0;
        if (s->taskFreeze > PORT_STALL_TASK_SAMPLES) {
            verdict = frames != 0 ? PORT_STALL_DUMP_TASKS : PORT_STALL_TASKS_FROZEN;
        } else {
            s->modalChecks = 0;
        }
    } else {
        s->frameFreeze++;
        if (frames == 0) {
            // Start-up (ROM search, first window) may take a while.
            if (s->frameFreeze > PORT_STALL_BOOT_SAMPLES) verdict = PORT_STALL_DUMP_FRAMES;
        } else if (s->taskFreeze > PORT_STALL_TASK_SAMPLES || s->frameFreeze > 1) {
            verdict = PORT_STALL_DUMP_FRAMES;
        }
    }
    s->lastFrames = frames;
    s->lastTasks = tasks;
    return verdict;
}

// --- Sampling -------------------------------------------------------------------------------

enum {
    SAMPLE_IDLE = 0,
    SAMPLE_WANTED,    // signal sent
    SAMPLE_CAPTURING, // the handler is recording
    SAMPLE_HELD,      // registers recorded, thread parked
    SAMPLE_RELEASE,   // the watchdog is done
};

static std::atomic<int> sSampleState{SAMPLE_IDLE};
static PortStallRegs sSampleRegs;

// The callers of the interrupted instruction. The walk runs here, on the
// sampled thread, because the unwinder can only cross the signal frame from
// inside it; it reaches the program's frames even from a system call, where
// the C library keeps no frame pointers.
static void portStallCallers(PortStallRegs *r) {
    uintptr_t frames[PORT_STALL_CHAIN_MAX + 1];
    int n = portUnwindFromSignal(r->eip, frames, PORT_STALL_CHAIN_MAX + 1);
    r->callerCount = n > 1 ? n - 1 : 0;
    for (int i = 0; i < r->callerCount; i++) r->callers[i] = frames[i + 1];
}

// A signal that comes after the watchdog gave up on it (a loaded machine can
// deliver it seconds late) finds no sample wanted and only returns: that
// return puts the thread pointer back too.
__attribute__((force_align_arg_pointer)) static void portStallSampleSignal(int, siginfo_t *, void *ctx) {
    uintptr_t tls = portSignalTlsSelf();
    int expected = SAMPLE_WANTED;
    if (!sSampleState.compare_exchange_strong(expected, SAMPLE_CAPTURING)) {
        portSignalTlsRestore(tls);
        return;
    }
    int saved = errno;
    const ucontext_t *uc = (const ucontext_t *)ctx;
    sSampleRegs.eip = (uint32_t)uc->uc_mcontext.gregs[REG_EIP];
    sSampleRegs.ebp = (uint32_t)uc->uc_mcontext.gregs[REG_EBP];
    sSampleRegs.esp = (uint32_t)uc->uc_mcontext.gregs[REG_ESP];
    portStallCallers(&sSampleRegs);
    sSampleState.store(SAMPLE_HELD);
    for (int ms = 0; ms < PORT_STALL_PARK_MAX_MS && sSampleState.load() != SAMPLE_RELEASE; ms++) {
        struct timespec ts = {0, 1000000L};
        nanosleep(&ts, nullptr);
    }
    sSampleState.store(SAMPLE_IDLE);
    errno = saved;
    portSignalTlsRestore(tls);
}

void portStallInstallSampler(void) {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = portStallSampleSignal;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(PORT_STALL_SIGNAL, &sa, nullptr);
    // The unwinder's library is loaded by its first walk, which must not
    // happen inside the handler.
    void *warm[2];
    backtrace(warm, 2);
}

static bool portStallWaitFor(int state, int maxMs) {
    for (int ms = 0; ms <= maxMs; ms++) {
        if (sSampleState.load() == state) return true;
        portStallSleepMs(1);
    }
    return false;
}

int portStallSuspend(pthread_t thread, PortStallRegs *out) {
    int expected = SAMPLE_IDLE;
    if (!sSampleState.compare_exchange_strong(expected, SAMPLE_WANTED)) return 0; // a parked thread still leaving
    if (pthread_kill(thread, PORT_STALL_SIGNAL) != 0) {
        sSampleState.store(SAMPLE_IDLE);
        return 0;
    }
    if (!portStallWaitFor(SAMPLE_HELD, PORT_STALL_ARRIVE_MAX_MS)) {
        expected = SAMPLE_WANTED;
        if (sSampleState.compare_exchange_strong(expected, SAMPLE_IDLE)) return 0; // never arrived
        if (!portStallWaitFor(SAMPLE_HELD, PORT_STALL_ARRIVE_MAX_MS)) return 0;
    }
    *out = sSampleRegs;
    return 1;
}

void portStallResume(void) {
    int expected = SAMPLE_HELD;
    if (!sSampleState.compare_exchange_strong(expected, SAMPLE_RELEASE)) return;
    portStallWaitFor(SAMPLE_IDLE, PORT_STALL_ARRIVE_MAX_MS);
}

// --- The watchdog ------------------------------------------------------------------------------

static uint32_t portStallFrames(void) { return __atomic_load_n(&g_PortFramesPumped, __ATOMIC_RELAXED); }
static uint32_t portStallTasks(void) { return __atomic_load_n(&g_PortGfxTasksSubmitted, __ATOMIC_RELAXED); }

static void portStallChainLine(int index, uintptr_t ret, void *) {
    uintptr_t off;
    const char *mod = portModuleFor(ret, &off);
    crashPrintf("   #%d 0x%08lx (%s+0x%lx)\n", index, (unsigned long)ret, mod, (unsigned long)off);
}

// Dumps three samples of the main thread; returns when the stall resolved.
static void portStallDump(PortStallState *s, uint32_t frames) {
    if (portStallModalDepth() > 0) {
        // A message box (or another modal wait) holds the main thread: the
        // player is reading, the game is not wedged.
        if (s->modalChecks == 0) {
            crashErrPrintf("qv: STALL: main thread inside a Windows modal loop (window drag/resize/caption/menu) at "
                           "frame=%u - OS pause, not a wedge; waiting\n",
                           frames);
        }
        s->modalChecks++;
        s->taskFreeze = 0;
        s->frameFreeze = 0;
        return;
    }
    if (s->modalChecks > 0) {
        crashErrPrintf("qv: STALL: modal loop ended (%d checks) but frames still frozen - dumping\n", s->modalChecks);
    }
    portModulesRefresh();
    for (int i = 0; i < PORT_STALL_DUMP_SAMPLES; i++) {
        PortStallRegs regs;
        if (portStallSuspend(sStallMain, &regs)) {
            uintptr_t off;
            const char *mod = portModuleFor(regs.eip, &off);
            crashPrintf("qv: STALL sample %d: eip=0x%08lx (%s+0x%lx) ebp=0x%08lx (frame=%u)\n", i, (unsigned long)regs.eip,
                        mod, (unsigned long)off, (unsigned long)regs.ebp, portStallFrames());
            if (regs.callerCount > 0) {
                for (int k = 0; k < regs.callerCount; k++) portStallChainLine(k, regs.callers[k], nullptr);
            } else {
                portCrashWalkChain(regs.ebp, PORT_STALL_CHAIN_MAX, portStallChainLine, nullptr);
            }
            portStallResume();
        }
        crashFlushStd();
        portStallSleepMs(sGapMs.load());
    }
    uint32_t now = portStallFrames();
    if (s->frameFreeze > 0 && now != frames) {
        crashPrintf("qv: STALL: frames resumed during the dump (frame=%u) - OS pause, not a wedge; continuing\n", now);
        crashFlushStd();
        s->taskFreeze = 0;
        s->frameFreeze = 0;
        s->modalChecks = 0;
        return;
    }
    // An exit decided while the samples were taken keeps its own code.
    if (sStandDown.load()) return;
    crashPrintf("qv: STALL: frame counter frozen - exiting after dump\n");
    crashFlushStd();
    _exit(PORT_STALL_EXIT_CODE);
}

static void *portStallWatchdog(void *) {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, PORT_STALL_SIGNAL);
    pthread_sigmask(SIG_BLOCK, &block, nullptr);
    PortStallState s;
    memset(&s, 0, sizeof s);
    for (;;) {
        portStallSleepMs(sPeriodMs.load());
        // Once the exit is under way the frames stop on purpose.
        if (sStandDown.load()) return nullptr;
        uint32_t frames = portStallFrames();
        uint32_t tasks = portStallTasks();
        int verdict = portStallStep(&s, frames, tasks);
        if (verdict == PORT_STALL_TASKS_FROZEN || verdict == PORT_STALL_DUMP_TASKS) {
            crashErrPrintf("qv: STALL (tasks frozen, frames alive) frame=%u tasks=%u\n", frames, tasks);
        }
        if (verdict == PORT_STALL_DUMP_TASKS || verdict == PORT_STALL_DUMP_FRAMES) portStallDump(&s, frames);
    }
    return nullptr;
}

void portStallStart(pthread_t mainThread) {
    sStallMain = mainThread;
    portThreadStart(nullptr, true, portStallWatchdog, nullptr);
}
