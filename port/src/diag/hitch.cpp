// The hitch log: one line on standard output for each slow frame, saying
// where its time went (rendering, simulation, pacing, timed loads).
#include "crash_internal.h"
#include "port_env.h"

#include <atomic>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "boss.h"
#include "game/core/frametiming.h"
#include "game/level/lvl.h"
#include "pcsched.h"
#include "port_hwpace.h"



// Tells slow frames apart and prints a breakdown of where each one's time went. portHitchNote and
// portHitchSimSpan gather timings in atomics, so they may run on other threads. portHitchFrame
// snapshots the game's globals and hands them to portHitchFrameEnv, which drains those atomics,
// compares the frame with the threshold and prints. The plain statics have no locking, so that
// step must stay on the presenting thread. Category numbers index this name table and both counter
// arrays alike, so their order must match.
static const char *const sHitchName[PORT_HITCH_CATEGORIES] = {"rooms", "models", "tex", "shaders", "uploads"};
static std::atomic<uint32_t> sHitchCount[PORT_HITCH_CATEGORIES];
static std::atomic<uint64_t> sHitchUs[PORT_HITCH_CATEGORIES];
static std::atomic<uint64_t> sHitchSimMaxUs{0};
// Threshold in microseconds: -1 means not read yet, 0 means logging is off.
static std::atomic<int> s_Us{-1};

// Touched only by the thread that presents frames.
static uint64_t sWindowUs;
static int sWindowLines;
static int sDropped;
// False until one frame has passed, because the first has no earlier sleep total or tick count to
// subtract.
static bool sPrimed;
static uint64_t sPrevSleepUs;
static int32_t sPrevTicks;

// --- Threshold -------------------------------------------------------------------------------

static int portHitchMsToUs(int ms) {
    if (ms <= 0) return 0;
    // Clamped before multiplying so the result fits an int: the largest threshold is 2147483000
    // us.
    return ms > INT_MAX / 1000 ? INT_MAX / 1000 * 1000 : ms * 1000;
}

int portHitchThresholdUs(void) {
    int us = s_Us.load();
    if (us >= 0) return us;
    const char *v = portEnvGet("QV_HITCHMS");
    // Unset or empty gives the default, while text without a leading number becomes 0 and turns
    // logging off.
    int ms = (v && v[0]) ? atoi(v) : PORT_HITCH_DEFAULT_US / 1000;
    us = portHitchMsToUs(ms);
    int expected = -1;
    if (!s_Us.compare_exchange_strong(expected, us)) return expected; // another thread read it first
    if (us > 0) {
        printf("qv: hitchlog: frames of %d ms or more are logged as 'qv: hitch:' (QV_HITCHMS, 0 = off)\n", us / 1000);
        fflush(stdout);
    }
    return us;
}

int portHitchMs(void) { return portHitchThresholdUs() / 1000; }

void portHitchSetMs(int ms) {
    // Makes the first read happen now; storing first would make later calls skip the environment
    // and its announcement.
    portHitchThresholdUs();
    s_Us.store(portHitchMsToUs(ms));
}

// --- Accumulation --------------------------------------------------------------------------------

void portHitchNote(int category, uint64_t us) {
    if (category < 0 || category >= PORT_HITCH_CATEGORIES) return;
    sHitchCount[category].fetch_add(1);
    uint64_t old = sHitchUs[category].load();
    // A failed exchange reloads old, so the sum is recomputed from the current total and no
    // addition is lost.
    while (!sHitchUs[category].compare_exchange_weak(old, old + us)) {
    }
}

void portHitchSimSpan(uint64_t us) {
    uint64_t old = sHitchSimMaxUs.load();
    // Keeps the longest span, not a sum; the loop also ends once another thread has stored a
    // larger one.
    while (us > old && !sHitchSimMaxUs.compare_exchange_weak(old, us)) {
    }
}

// --- The frame judge ---------------------------------------------------------------------------------

static unsigned long long portMs(uint64_t us) { return (unsigned long long)(us / 1000); }
static unsigned long long portTenth(uint64_t us) { return (unsigned long long)((us % 1000) / 100); }

void portHitchFrameEnv(const PortHitchEnv *env, uint64_t intervalUs, uint64_t renderUs, uint64_t swapUs,
                       uint64_t limiterUs, uint32_t draws) {
    int threshold = portHitchThresholdUs();
    // Drained on every frame, even a fast one, so its events are not charged to a later hitch.
    uint64_t simMax = sHitchSimMaxUs.exchange(0);
    uint32_t count[PORT_HITCH_CATEGORIES];
    uint64_t catUs[PORT_HITCH_CATEGORIES];
    for (int i = 0; i < PORT_HITCH_CATEGORIES; i++) {
        count[i] = sHitchCount[i].exchange(0);
        catUs[i] = sHitchUs[i].exchange(0);
    }

    uint64_t slept = env->pumpSleepUs >= sPrevSleepUs ? env->pumpSleepUs - sPrevSleepUs : 0;
    uint64_t judged = intervalUs;
    // With hwPace set, pacing sleep is not held against the frame: 50000 us with 40000 slept is
    // judged as 10000.
    if (env->hwPace && slept < intervalUs) judged = intervalUs - slept;

    if (sPrimed && threshold > 0 && judged >= (uint64_t)threshold) {
        if (sWindowLines >= PORT_HITCH_LINES_PER_SEC) {
            sDropped++;
        } else {
            char events[PORT_HITCH_EVENT_TEXT_MAX + 1];
            size_t len = 0;
            events[0] = '\0';
            for (int i = 0; i < PORT_HITCH_CATEGORIES && len <= PORT_HITCH_EVENT_TEXT_ROOM; i++) {
                if (count[i] == 0) continue;
                int n = snprintf(events + len, sizeof events - len, " %s %u (%llu.%llu ms)", sHitchName[i], count[i],
                                 portMs(catUs[i]), portTenth(catUs[i]));
                // snprintf returns the untruncated length, so len is capped at the terminator's
                // index and the size left never wraps.
                if (n > 0) len += (size_t)n < sizeof events - len ? (size_t)n : sizeof events - 1 - len;
            }
            if (len == 0) snprintf(events, sizeof events, " no timed events");

            // What remains of rendering after swap and limiter: 20000 - 5000 - 3000 gives 12000
            // us. The test stops the unsigned subtraction wrapping.
            uint64_t gl = swapUs + limiterUs < renderUs ? renderUs - swapUs - limiterUs : 0;
            uint64_t idle = renderUs < intervalUs ? intervalUs - renderUs : 0;
            bool reset = env->tickCount < sPrevTicks;
            // After a restart the new count is itself the ticks elapsed: from 500 to 12 reports
            // 12, not -488.
            int32_t ticks = reset ? env->tickCount : env->tickCount - sPrevTicks;
            printf("qv: hitch: %llu.%llu ms frame (stage %d, tick%d, render thread %s) | render: gl %llu.%llu swap "
                   "%llu.%llu lim %llu.%llu idle %llu.%llu | sim: longest %llu.%llu ms, pacer %llu.%llu ms, %d "
                   "tick(s)%s | draws %u |%s%s\n",
                   portMs(intervalUs), portTenth(intervalUs), (int)env->stage, (int)env->tickHz,
                   env->renderAsync ? "on" : "off", portMs(gl), portTenth(gl), portMs(swapUs), portTenth(swapUs),
                   portMs(limiterUs), portTenth(limiterUs), portMs(idle), portTenth(idle), portMs(simMax),
                   portTenth(simMax), portMs(slept), portTenth(slept), (int)ticks, reset ? " (clock reset)" : "", draws,
                   events, sDropped > 0 ? " (more hitches were dropped by the rate limit)" : "");
            fflush(stdout);
            sWindowLines++;
            sDropped = 0;
        }
    }

    // The window is measured in summed frame intervals, fast frames included, rather than by
    // reading a clock.
    sWindowUs += intervalUs;
    if (sWindowUs > PORT_HITCH_WINDOW_US) {
        sWindowUs = 0;
        sWindowLines = 0;
    }
    sPrimed = true;
    // Updated for unlogged frames too, so the next differences span exactly one frame.
    sPrevSleepUs = env->pumpSleepUs;
    sPrevTicks = env->tickCount;
}

void portHitchFrame(uint64_t intervalUs, uint64_t renderUs, uint64_t swapUs, uint64_t limiterUs, uint32_t draws) {
    PortHitchEnv env;
    env.pumpSleepUs = __atomic_load_n(&g_PortPumpSleepUs, __ATOMIC_RELAXED);
    env.tickCount = g_GlobalTickCount;
    env.hwPace = (int)portTickHwPace();
    env.stage = g_StageNum;
    env.tickHz = portTickHz();
    env.renderAsync = portRenderAsyncActive() ? 1 : 0;
    portHitchFrameEnv(&env, intervalUs, renderUs, swapUs, limiterUs, draws);
}

void portHitchReset(void) {
    // The next threshold query reads QV_HITCHMS again, dropping any value set by portHitchSetMs.
    s_Us.store(-1);
    sHitchSimMaxUs.store(0);
    for (int i = 0; i < PORT_HITCH_CATEGORIES; i++) {
        sHitchCount[i].store(0);
        sHitchUs[i].store(0);
    }
    sWindowUs = 0;
    sWindowLines = 0;
    sDropped = 0;
    sPrimed = false;
    sPrevSleepUs = 0;
    sPrevTicks = 0;
}
