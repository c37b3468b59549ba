// The tick model. The game counts time in 60 Hz ticks; the simulation may run
// at another rate (up to 2,000 Hz, or uncapped). Whole ticks drive the game's
// counters; the fractional delta, smoothed against frame-time jitter, drives
// code that can step by part of a tick. The sub-tick remainder is carried so
// the average rate is exact, and a stall is cut to a few ticks so the game
// never leaps ahead.
#include "game/core/frametiming.h"

#include "game/chr/chr.h"
#include "game/level/lvl.h"
#include "game/input/ramrom.h"
#include "port_console.h"
#include "port_env.h"
#include "port_hwpace.h"
#include "port_net.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#define TICK_GATE_COUNTS_PER_HZ 23437500u
#define TICK_GATE_UNCAPPED 23437u
#define TICK_DBG_WINDOW_COUNTS 46874999u
#define TICK_DELTA_MIN 0.0001f
#define TICK_SMOOTH_STEP_FRACTION 0.75f
#define INTRO_BLOOD_DEFAULT 2
#define INTRO_BLOOD_MAX 8

s32 portTickCfgHz = -1;
s32 portTickHzCache = -1;

s32 currentFrameCounter;
s32 lastFrameCounter;
s32 halfFrameCounter;
s32 previousFrameCounter;
s32 halfMinusPreviousCounter;
s32 isFrameCounterOdd;
s32 speedgraphframes = 1;
s32 portTickCadence = 1;
f32 portTickDelta = 1.0f;
u32 copy_of_osgetcount_value_1;
u32 copy_of_osgetcount_value_0;
u32 portTickFieldAccum;
s32 frameDelay = 1;
u32 g_PortHwChrsLast;
s32 g_PortStatFps;
s32 g_PortStatTps;

static f32 sSmoothEma;
static f32 sSmoothBank;
static f32 sRenderPhase;
static u32 sIntroPaceStamp;

static u32 (*sCountNow)(void);

// Switches, read once. -1 = not read yet.
typedef struct TickSwitches {
    int read;
    bool tickHzSet;
    s32 tickHz;
    s32 maxStep;
    bool noTickCarry;
    bool noSmooth;
    bool noDeltaSmooth;
    bool fixedTick;
    bool tickDbg;
    s32 bloodDiv;
} TickSwitches;

static TickSwitches sSw;

// Debug statistics of the frame delta over about one second.
typedef struct TickDbgStats {
    s32 n;
    f64 rawSum, rawSq, rawMin, rawMax;
    f64 usedSum, usedSq, usedMin, usedMax;
    u64 counts;
} TickDbgStats;

static TickDbgStats sDbg;

// A switch of this model counts as set when its first character exists and
// is not "0".
static bool tickSwitchSet(const char *name) {
    const char *v = portEnvGet(name);
    return v != nullptr && v[0] != '\0' && v[0] != '0';
}

// An integer in any base prefix; false when the text holds no number.
static bool tickParseInt(const char *v, long *out) {
    char *end = nullptr;
    long n = strtol(v, &end, 0);
    if (end == v) return false;
    *out = n;
    return true;
}

static void tickDbgResetStats(void) {
    sDbg = {};
    sDbg.rawMin = sDbg.usedMin = 1e9;
}

static const TickSwitches *tickSwitches(void) {
    if (sSw.read) return &sSw;
    sSw.read = 1;
    long n = 0;
    const char *v = portEnvGet("QV_TICKHZ");
    sSw.tickHzSet = v != nullptr && v[0] != '\0';
    if (sSw.tickHzSet) {
        if (!tickParseInt(v, &n)) {
            portConLogf("qv: QV_TICKHZ=%s is not a number - ignored\n", v);
            sSw.tickHzSet = false;
        }
        sSw.tickHz = n > TICK_HZ_MAX ? TICK_HZ_MAX : n < -1 ? -1 : (s32)n;
    }
    sSw.maxStep = TICK_MAX_STEP_DEFAULT;
    v = portEnvGet("QV_TICKMAXSTEP");
    if (v != nullptr && v[0] != '\0' && tickParseInt(v, &n)) {
        sSw.maxStep = n < 0 ? 0 : n > INT32_MAX ? INT32_MAX : (s32)n;
    }
    sSw.noTickCarry = tickSwitchSet("QV_NOTICKCARRY");
    sSw.noSmooth = tickSwitchSet("QV_NOSMOOTH");
    sSw.noDeltaSmooth = tickSwitchSet("QV_NODELTASMOOTH");
    sSw.fixedTick = portEnvGet("QV_FIXEDTICK") != nullptr;
    sSw.tickDbg = tickSwitchSet("QV_TICKDBG");
    sSw.bloodDiv = INTRO_BLOOD_DEFAULT;
    v = portEnvGet("QV_INTROBLOOD");
    if (v != nullptr && v[0] != '\0') {
        sSw.bloodDiv = tickParseInt(v, &n) && n >= 1 ? (n > INTRO_BLOOD_MAX ? INTRO_BLOOD_MAX : (s32)n) : 1;
    }
    tickDbgResetStats();
    return &sSw;
}

u32 portTickNow(void) {
    return sCountNow ? sCountNow() : osGetCount();
}

void portTickSetClock(u32 (*countNow)(void)) {
    sCountNow = countNow;
}

static void (*sSpinRelax)(void);

void portTickSetSpinRelax(void (*relax)(void)) {
    sSpinRelax = relax;
}

void portTickResetForTest(void) {
    sSw = {};
    portTickCfgHz = -1;
    portTickHzCache = -1;
    currentFrameCounter = lastFrameCounter = halfFrameCounter = 0;
    previousFrameCounter = halfMinusPreviousCounter = isFrameCounterOdd = 0;
    speedgraphframes = 1;
    portTickCadence = 1;
    portTickDelta = 1.0f;
    copy_of_osgetcount_value_0 = copy_of_osgetcount_value_1 = 0;
    portTickFieldAccum = 0;
    frameDelay = 1;
    g_PortHwChrsLast = 0;
    sSmoothEma = sSmoothBank = sRenderPhase = 0.0f;
    sIntroPaceStamp = 0;
    tickDbgResetStats();
}

static bool tickDemoPlaying(void) {
    return get_is_ramrom_flag() != 0 || g_ramromPlayBackFlag != 0;
}
static bool tickDemoRecording(void) {
    return get_recording_ramrom_flag() != 0 || g_ramromRecordFlag != 0;
}

// --- Tick rate -------------------------------------------------------------------------

s32 portTickHz(void) {
    // Demos and net matches are simulated at the console's rate so that a
    // recording replays and every peer steps alike.
    if (tickDemoRecording() || portNetMatchActive()) return TICK_HZ_DEFAULT;
    if (portTickHzCache >= 0) return portTickHzCache;
    const TickSwitches *sw = tickSwitches();
    s32 hz = sw->tickHzSet ? sw->tickHz : portTickCfgHz;
    const char *source = sw->tickHzSet ? "QV_TICKHZ" : portTickCfgHz >= 0 ? "qvmp.ini tickhz" : "default";
    portTickHzCache = hz < 0 ? TICK_HZ_DEFAULT : hz > TICK_HZ_MAX ? TICK_HZ_MAX : hz;
    portConLogf("qv: sim tick rate = %d Hz%s (from %s)\n", portTickHzCache,
                portTickHzCache == 0 ? " UNCAPPED" : "", source);
    return portTickHzCache;
}

void portTickSetHz(s32 hz) {
    portTickCfgHz = hz;
    portTickHzCache = -1;
}

u32 portTickGateCounts(void) {
    s32 hz = portTickHz();
    return hz <= 0 ? TICK_GATE_UNCAPPED : TICK_GATE_COUNTS_PER_HZ / (u32)hz;
}

u32 portTickFieldGateCounts(void) {
    return TICK_FIELD_COUNTS;
}

s32 portTickMaxStep(void) {
    return tickSwitches()->maxStep;
}

// --- Counters ----------------------------------------------------------------------------

static void tickAdvance(s32 ticks, u32 now) {
    g_PortHwChrsLast = g_PortHwChrsTicked;
    g_PortHwChrsTicked = 0;
    if (tickSwitches()->fixedTick && ticks > 0) ticks = 1;
    copy_of_osgetcount_value_0 = copy_of_osgetcount_value_1;
    copy_of_osgetcount_value_1 = now;
    speedgraphframes = ticks;
    previousFrameCounter = halfFrameCounter;
    lastFrameCounter = currentFrameCounter;
    currentFrameCounter += ticks;
    portTickDelta = (f32)ticks;
    isFrameCounterOdd = currentFrameCounter & 1;
    s32 oldHalf = halfFrameCounter;
    halfFrameCounter = currentFrameCounter / 2;
    halfMinusPreviousCounter = halfFrameCounter - oldHalf;
    if (ticks > 0) portTickCadence = ticks;
}

void updateFrameCounters(s32 ticks) {
    tickAdvance(ticks, portTickNow());
}

void store_osgetcount(void) {
    u32 now = portTickNow();
    copy_of_osgetcount_value_0 = now;
    copy_of_osgetcount_value_1 = now;
}

void setFrameDelay(s32 ticks) {
    frameDelay = ticks;
}

// --- The wait ------------------------------------------------------------------------------

// Elapsed counts limited to the step limit; true when the limit cut them (the
// carried remainder is then dropped too).
static bool tickLimitElapsed(u64 *elapsed) {
    s32 limit = portTickMaxStep();
    if (limit > 0 && *elapsed > (u64)limit * TICK_UNIT_COUNTS) {
        *elapsed = (u64)limit * TICK_UNIT_COUNTS;
        return true;
    }
    return false;
}

// The frame delta at rates other than 60: an average that follows slow drift,
// plus a bank of the differences paid back gradually, so one late frame does
// not jolt the game; a step change of more than 75% passes straight through.
static f32 tickSmooth(f32 f) {
    f32 g = sSmoothEma > 0.0f ? sSmoothEma : f;
    f32 diff = f - g;
    if (diff > TICK_SMOOTH_STEP_FRACTION * g || diff < -TICK_SMOOTH_STEP_FRACTION * g) {
        sSmoothEma = g + 0.25f * diff;
        return f;
    }
    sSmoothEma = g + diff / 16.0f;
    sSmoothBank += f - sSmoothEma;
    f32 limit = sSmoothEma / 2.0f;
    f32 used;
    if (sSmoothBank > limit || sSmoothBank < -limit) {
        used = sSmoothEma + sSmoothBank;
        sSmoothBank = 0.0f;
        if (used < limit) {
            sSmoothBank = used - limit;
            used = limit;
        }
    } else {
        used = sSmoothEma + sSmoothBank / 8.0f;
        sSmoothBank -= sSmoothBank / 8.0f;
    }
    return used > 0.0f ? used : f;
}

static f64 tickDbgSd(f64 sum, f64 sq, s32 n) {
    f64 mean = sum / n;
    f64 var = sq / n - mean * mean;
    return var > 0.0 ? sqrt(var) : 0.0;
}

static void tickDbgNote(f32 raw, f32 used, u64 elapsed) {
    sDbg.n++;
    sDbg.rawSum += raw;
    sDbg.rawSq += (f64)raw * raw;
    if (raw < sDbg.rawMin) sDbg.rawMin = raw;
    if (raw > sDbg.rawMax) sDbg.rawMax = raw;
    sDbg.usedSum += used;
    sDbg.usedSq += (f64)used * used;
    if (used < sDbg.usedMin) sDbg.usedMin = used;
    if (used > sDbg.usedMax) sDbg.usedMax = used;
    sDbg.counts += elapsed;
    if (sDbg.counts <= TICK_DBG_WINDOW_COUNTS) return;
    f64 rawMean = sDbg.rawSum / sDbg.n;
    printf(
        "qv: tickdbg: ticks=%d (%.1f Hz) raw mean=%.4f min=%.4f max=%.4f sd=%.4f | used mean=%.4f min=%.4f "
        "max=%.4f sd=%.4f\n",
        sDbg.n, rawMean > 0.0 ? 60.0 / rawMean : 0.0, rawMean, sDbg.rawMin, sDbg.rawMax,
        tickDbgSd(sDbg.rawSum, sDbg.rawSq, sDbg.n), sDbg.usedSum / sDbg.n, sDbg.usedMin, sDbg.usedMax,
        tickDbgSd(sDbg.usedSum, sDbg.usedSq, sDbg.n));
    tickDbgResetStats();
}

void waitForNextFrame(void) {
    const TickSwitches *sw = tickSwitches();
    if (portNetMatchActive()) {
        // Every peer advances exactly one tick per wait.
        frameDelay = 1;
        tickAdvance(1, portTickNow());
        portTickFieldAccum = 0;
        return;
    }
    s32 hz = portTickHz();
    const u32 last = copy_of_osgetcount_value_1;
    const s32 delay = frameDelay > 0 ? frameDelay : 1;
    u32 now;

    if (hz == TICK_HZ_DEFAULT && sw->noTickCarry) {
        u64 fields;
        for (;;) {
            now = portTickNow();
            fields = ((u64)(u32)(now - last) + TICK_HALF_FIELD_COUNTS) / TICK_FIELD_COUNTS;
            if (fields >= (u64)delay) break;
            if (sSpinRelax) sSpinRelax();
        }
        frameDelay = 1;
        s32 limit = portTickMaxStep();
        if (limit > 0 && fields > (u64)limit) fields = (u64)limit;
        tickAdvance((s32)fields, now);
        return;
    }

    u64 elapsed;
    if (hz == TICK_HZ_DEFAULT) {
        for (;;) {
            now = portTickNow();
            elapsed = (u32)(now - last);
            if (portTickFieldAccum + elapsed >= (u64)delay * TICK_UNIT_COUNTS) break;
            if (sSpinRelax) sSpinRelax();
        }
    } else {
        now = portTickNow();
        elapsed = (u32)(now - last);
    }
    frameDelay = 1;
    u64 total = tickLimitElapsed(&elapsed) ? elapsed : portTickFieldAccum + elapsed;
    tickAdvance((s32)(total / TICK_UNIT_COUNTS), now);
    portTickFieldAccum = (u32)(total % TICK_UNIT_COUNTS);
    if (hz == TICK_HZ_DEFAULT) return;

    f32 f = (f32)elapsed;
    f32 used = f;
    if (!sw->noDeltaSmooth && !sw->noSmooth && f > 0.0f) used = tickSmooth(f);
    portTickDelta = used / (f32)TICK_UNIT_COUNTS;
    if (sw->tickDbg) tickDbgNote(f / (f32)TICK_UNIT_COUNTS, portTickDelta, elapsed);
    if (portTickDelta < TICK_DELTA_MIN) portTickDelta = TICK_DELTA_MIN;
}

// --- What game code reads ---------------------------------------------------------------------

bool portSmoothOn(void) {
    return !tickSwitches()->noSmooth && portTickHz() != TICK_HZ_DEFAULT && !tickDemoPlaying();
}

f32 portAnimTicks(void) {
    return portSmoothOn() ? g_GlobalTimerDelta : (f32)g_ClockTimer;
}

f32 portTickFieldPhase(void) {
    return (f32)portTickFieldAccum / (f32)TICK_UNIT_COUNTS;
}

f32 portRenderFieldPhase(void) {
    if (!portSmoothOn()) return 0.0f;
    // Held on frames where time stood still, so a paused picture does not
    // shimmer.
    if (g_GlobalTimerDelta > 0.0f) sRenderPhase = portTickFieldPhase();
    return sRenderPhase;
}

void portLagStep(f32 *x, f32 d, f32 in, f32 delta) {
    if (!(delta > 0.0f)) return;
    if (delta <= (f32)TICK_LAG_EXACT_STEPS && delta == floorf(delta)) {
        // Whole ticks step exactly as the per-tick code would.
        for (s32 n = (s32)delta; n > 0; n--)
            *x = *x * d + in;
        return;
    }
    f32 oneMinusD = 1.0f - d;
    if (oneMinusD > 0.0f) {
        f32 a = powf(d, delta);
        *x = a * *x + (1.0f - a) / oneMinusD * in;
    }
}

void portDecayStep(f32 *x, f32 d, f32 delta) {
    if (!(delta > 0.0f)) return;
    if (delta <= (f32)TICK_LAG_EXACT_STEPS && delta == floorf(delta)) {
        for (s32 n = (s32)delta; n > 0; n--)
            *x = *x * d;
        return;
    }
    if (1.0f - d > 0.0f) *x = powf(d, delta) * *x;
}

bool portFastTickFixOn(void) {
    return g_GlobalTimerDelta > 0.0f && g_GlobalTimerDelta < 2.0f && !portTickHwPace() &&
           !tickDemoPlaying() && !tickDemoRecording();
}

// --- Pacing gates ---------------------------------------------------------------------------------

bool portPaceDue(u32 *stamp, u32 counts) {
    u32 now = portTickNow();
    if (*stamp == 0) {
        *stamp = now ? now : 1;
        return true;
    }
    if (now - *stamp < counts) return false;
    *stamp += counts;
    // After a long pause start over from now instead of a burst of dues.
    if ((u64)(u32)(now - *stamp) >= 4 * (u64)counts) *stamp = now ? now : 1;
    return true;
}

bool portTickIntroPaceDue(s32 fields) {
    u32 counts = fields > 0 ? (u32)fields * TICK_FIELD_COUNTS : 0;
    return portPaceDue(&sIntroPaceStamp, counts);
}

void portTickIntroPaceReset(void) {
    sIntroPaceStamp = 0;
}

s32 portGunbarrelBloodDiv(void) {
    return tickSwitches()->bloodDiv;
}

void portFrameTimingHoles(void (*hole)(void *start, u32 size)) {
    hole(&g_PortStatFps, sizeof g_PortStatFps);
    hole(&g_PortStatTps, sizeof g_PortStatTps);
}
