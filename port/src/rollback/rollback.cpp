// The rollback driver: snapshots before guessed ticks, restore and re-run
// within one frame when a guess proves wrong, sounds matched across the
// re-run, stage changes held until their tick is confirmed, and the
// QV_RBTEST self-test.
//
// Sounds: every start during a simulation tick of a match is recorded with
// its tick and epoch. A re-run that starts the same sound (bank and index)
// at the same tick keeps the one still playing and hands it to its new
// owner instead of starting it again; after the re-run, the sounds of the
// current epoch that the re-run no longer made are stopped, and the mission
// music is settled to what the corrected run says.
#include "rollback/rollback_internal.h"

#include "audio/musicmission.h"
#include "boss.h"
#include "game/core/dyn.h"
#include "game/player/player.h"
#include "memp.h"
#include "net/net_lockstep.h"
#include "port_console.h"
#include "port_env.h"
#include "port_net.h"
#include "port_rollback.h"

#include <chrono>
#include <stdlib.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#define RING 16
#define SOUNDS 256
#define TEST_DIFF_RANGES 300

struct Saved {
    GsSnapshot state;
    s32 tick;
    s32 epoch;
};

struct SoundRecord {
    s32 tick;
    s32 epoch;
    void *bank;
    s32 index;
    void *owner;
    void *state;
    void *sound;
    s32 matched;
};

// --- The real environment ------------------------------------------------------------------

static s32 realRunning(void) { return portNetMatchActive() && netLockstepActive(); }
static int realStillPlays(void *state, void *sound) { return portSndStillPlays(state, sound); }
static void realReown(void *state, void *owner) { portSndReown(state, owner); }
static void realStop(void *state) { portSndStop(state); }

static const RbEnv kReal = {
    realRunning,         netLockstepTick,    netLockstepEpoch,  netLockstepConfirmed, netLockstepGuesses,
    netLockstepRollbackFrom, netLockstepRollbackDone, netLockstepRewind, portBossSimTick, portBossApplyStage,
    portMissionMusicSettle, realStillPlays, realReown, realStop, gsSave, gsRestore,
};

static const RbEnv *sEnv = &kReal;

// --- State -------------------------------------------------------------------------------

static Saved sSaved[RING];
static bool sSavedReady;
static SoundRecord sSounds[SOUNDS];
static bool sSoundsReady;
static s32 sNextSound;

static int sInSimTick;
static int sResimulating;
static int sTestResimulating;
static int sForceHold;
static s32 sSoundsAgain, sSoundsNew, sSoundsStopped;
static s32 sMissionHeard = -1;
static s32 sHeldTick = -1, sHeldStage, sHeldEpoch;
// A change asked from outside the simulation, which no re-run asks again:
// a rollback does not forget it.
static s32 sKeptTick = -1, sKeptStage, sKeptEpoch;
static u8 *sSoundBlock;
static u32 sSoundBlockBytes;

// Prediction is only safe with a driver that repairs wrong guesses.
static const bool sPredictionOn = (netLockstepAllowPrediction(1), true);

static s32 ringIndex(s32 tick) { return ((tick % RING) + RING) % RING; }

static void initRings(void) {
    if (!sSavedReady) {
        for (Saved &s : sSaved) s.tick = -1;
        sSavedReady = true;
    }
    if (!sSoundsReady) {
        for (SoundRecord &r : sSounds) r.tick = -1;
        sSoundsReady = true;
    }
}

static double nowMs(void) {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

static bool logOn(void) {
    static int sLog = -1;
    if (sLog < 0) {
        const char *v = portEnvGet("QV_RBLOG");
        sLog = v && v[0] != '0';
    }
    return sLog != 0;
}

static void say(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
static void say(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vprintf(fmt, ap);
    va_end(ap);
    fflush(stdout);
}

// --- Saving and re-running -----------------------------------------------------------------

static void saveIfGuessing(void) {
    const s32 t = sEnv->tick();
    if (!sEnv->guesses(t)) return;
    initRings();
    Saved &e = sSaved[ringIndex(t)];
    e.tick = sEnv->save(&e.state) ? t : -1;
    e.epoch = sEnv->epoch();
}

void rbResimulate(s32 ticks) {
    sResimulating = 1;
    for (s32 i = 0; i < ticks; i++) {
        saveIfGuessing();
        sEnv->simTick();
    }
    sResimulating = 0;
}

static void rollBack(s32 from) {
    initRings();
    const s32 now = sEnv->tick(), epoch = sEnv->epoch();
    const Saved &e = sSaved[ringIndex(from)];
    if (e.tick != from || e.epoch != epoch || from >= now) {
        say("qv: rollback: no state to go back to for tick %d - this machine may desync\n", from);
        sEnv->rollbackDone(0);
        return;
    }
    const double start = nowMs();
    sEnv->restore(&e.state);
    sEnv->rewind(from);
    if (sHeldTick >= from) sHeldTick = -1;
    for (SoundRecord &r : sSounds)
        if (r.tick >= from) r.matched = 0;
    rbResimulate(now - from);

    for (SoundRecord &r : sSounds) {
        if (r.tick < from || r.matched) continue;
        if (r.epoch == epoch && sEnv->stillPlays(r.state, r.sound)) {
            sEnv->stop(r.state);
            sSoundsStopped++;
        }
        r.tick = -1;
    }
    sEnv->musicSettle();
    sEnv->rollbackDone(now - from);
    if (logOn())
        say("qv: rollback: tick %d guessed wrong; ran %d ticks again from %d in %.2f ms (sounds so far: %d kept, %d "
            "new, %d stopped)\n",
            from, now - from, from, nowMs() - start, sSoundsAgain, sSoundsNew, sSoundsStopped);
}

static void releaseHeld(s32 *tick, s32 stage, s32 epoch) {
    if (*tick < 0) return;
    if (epoch != sEnv->epoch()) {
        *tick = -1;
        return;
    }
    if (sEnv->confirmed() < *tick) return;
    if (logOn()) say("qv: rollback: tick %d confirmed - the stage change it asked for goes ahead\n", *tick);
    *tick = -1;
    sEnv->applyStage(stage);
}

static void releaseHeldStage(void) {
    releaseHeld(&sHeldTick, sHeldStage, sHeldEpoch);
    releaseHeld(&sKeptTick, sKeptStage, sKeptEpoch);
}

static int rbTestFrameStart(void);

void portRollbackFrameStart(void) {
    if (rbTestFrameStart()) return;
    if (!sEnv->running()) return;
    const s32 from = sEnv->rollbackFrom();
    if (from >= 0) rollBack(from);
    releaseHeldStage();
    saveIfGuessing();
}

static void rbTraceMark(int point);

void portRollbackSimTick(int on) {
    if (on) rbTraceMark(0);
    sInSimTick = on != 0;
    if (!on) rbTraceMark(2);
}
void portRollbackSimDrawing(void) { rbTraceMark(1); }
int portRollbackResimulating(void) { return sResimulating || sTestResimulating; }
void portRollbackTestSetResimulating(int on) { sTestResimulating = on != 0; }
void portRollbackSetHold(int hold) { sForceHold = hold != 0; }

static int holdStage(int stage, s32 *heldTick, s32 *heldStage, s32 *heldEpoch) {
    if (sForceHold) return 1;
    if (!sEnv->running()) return 0;
    const s32 ran = sEnv->tick() - 1, epoch = sEnv->epoch();
    if (sEnv->confirmed() >= ran) return 0;
    // The earliest request of this epoch stands: it is the one that happens.
    if (!(*heldTick >= 0 && *heldEpoch == epoch && *heldTick <= ran)) {
        *heldTick = ran;
        *heldStage = stage;
        *heldEpoch = epoch;
    }
    return 1;
}

int portRollbackHoldStage(int stage) { return holdStage(stage, &sHeldTick, &sHeldStage, &sHeldEpoch); }
int portRollbackHoldStageKept(int stage) { return holdStage(stage, &sKeptTick, &sKeptStage, &sKeptEpoch); }

void portRbMissionHeard(int state) { sMissionHeard = state; }
int portRbMissionHeardGet(void) { return sMissionHeard; }

// --- Sounds ----------------------------------------------------------------------------------

static bool noting(void) { return sInSimTick && sEnv->running(); }

void portRbSoundStarted(void *bank, s32 index, void *owner, void *state, void *sound) {
    if (!noting()) return;
    initRings();
    sSounds[sNextSound] = {sEnv->tick() - 1, sEnv->epoch(), bank, index, owner, state, sound, 1};
    sNextSound = (sNextSound + 1) % SOUNDS;
    if (sResimulating) sSoundsNew++;
}

int portRbSoundAgain(void *bank, s32 index, void **owner, void **again) {
    if (!sResimulating || !noting()) return 0;
    initRings();
    const s32 tick = sEnv->tick() - 1, epoch = sEnv->epoch();
    for (SoundRecord &r : sSounds) {
        if (r.tick != tick || r.matched || r.bank != bank || r.index != index || r.epoch != epoch) continue;
        sSoundsAgain++;
        r.matched = 1;
        if (sEnv->stillPlays(r.state, r.sound)) {
            r.owner = owner;
            sEnv->reown(r.state, owner);
            *again = r.state;
        } else {
            *again = nullptr;
            if (owner) *owner = nullptr;
        }
        return 1;
    }
    return 0;
}

void portSndStateBlock(void *p, u32 n) {
    sSoundBlock = (u8 *)p;
    sSoundBlockBytes = n;
}

int rbIsSoundHandle(const void *p) {
    const u8 *b = (const u8 *)p;
    return !p || (sSoundBlock && b >= sSoundBlock && b < sSoundBlock + sSoundBlockBytes);
}

// --- Self-test ----------------------------------------------------------------------------

int rbTestParse(const char *value, RbTestConfig *out) {
    RbTestConfig c = {0, 0, 0};
    if (!value || sscanf(value, "%d,%d,%d", &c.t, &c.k, &c.inl) < 2 || c.t <= 0 || c.k <= 0) return 0;
    // Lockstep rewinds at most this far: a longer replay could never come back.
    if (c.k > NET_LOCKSTEP_REWIND) {
        portConLogf("qv: rbtest: %d ticks is past the %d a rewind reaches - self-test off\n", c.k, NET_LOCKSTEP_REWIND);
        return 0;
    }
    *out = c;
    return 1;
}

struct RbTest {
    int read, on, phase;
    RbTestConfig cfg;
    s32 epoch;
    u64 hash;
    GsSnapshot a, b;
};
static RbTest sTest;

// --- Self-test trace ----------------------------------------------------------------------
//
// QV_RBTRACE (debug, with QV_RBTEST): the first run keeps the whole state at
// three points of each of its k ticks (the tick's start, the end of its
// simulation, the end of its drawing); the replay prints each point's hash
// against the first run's and, for the first few points that differ, the
// differing ranges. The first of them names the tick and the part of the
// tick (simulation or drawing) where a replay leaves the first run's path.

#define TRACE_POINTS 3
#define TRACE_DIFF_POINTS 4
#define TRACE_DIFF_RANGES 40

static const char *const kTracePoint[TRACE_POINTS] = {"start", "simulated", "drawn"};

struct RbTrace {
    int read, on;
    s32 tick; // the tick the current simulation tick runs
    s32 diffs; // points that differed in the replay
    GsSnapshot *snap; // [k][TRACE_POINTS] of the first run
};
static RbTrace sTrace;

static int sameMeaning(u32 wa, u32 wb);

static void rbTraceMark(int point) {
    if (!sTrace.read) {
        sTrace.read = 1;
        const char *v = portEnvGet("QV_RBTRACE");
        sTrace.on = v && v[0] && v[0] != '0';
    }
    if (!sTrace.on || !sTest.on || (sTest.phase != 1 && sTest.phase != 2)) return;
    if (point == 0) sTrace.tick = sEnv->tick();
    const s32 i = sTrace.tick - sTest.cfg.t, k = sTest.cfg.k;
    if (i < 0 || i >= k) return;
    if (!sTrace.snap) sTrace.snap = (GsSnapshot *)calloc((size_t)k * TRACE_POINTS, sizeof(GsSnapshot));
    if (!sTrace.snap) return;
    GsSnapshot *first = &sTrace.snap[i * TRACE_POINTS + point];
    if (sTest.phase == 1) {
        sEnv->save(first);
        return;
    }
    if (!first->len) return;
    static GsSnapshot now;
    sEnv->save(&now);
    const char *verdict = "same";
    if (now.len != first->len || memcmp(now.buf, first->buf, now.len) != 0) {
        // Pointers to frame memory and sound handles may differ by address.
        const s32 ranges = sTrace.diffs < TRACE_DIFF_POINTS ? TRACE_DIFF_RANGES : 0;
        const u32 d = gsDiff(first, &now, ranges, sameMeaning);
        verdict = d ? "DIFFERENT" : "same apart from pointers";
        if (d) sTrace.diffs++;
    }
    say("qv: rbtest: trace tick %d %s - %s\n", sTrace.tick, kTracePoint[point], verdict);
}

static int sameMeaning(u32 wa, u32 wb) {
    u8 *scratch = nullptr;
    u32 scratchBytes = 0;
    portBossSimScratch(&scratch, &scratchBytes);
    auto frameLocal = [&](u32 w) {
        const u8 *p = (const u8 *)(uintptr_t)w;
        return portDynFrameMemory(p) || (scratch && p >= scratch && p < scratch + scratchBytes);
    };
    if (frameLocal(wa) && frameLocal(wb)) return 1;
    if (rbIsSoundHandle((const void *)(uintptr_t)wa)) return rbIsSoundHandle((const void *)(uintptr_t)wb);
    return 0;
}

static void testReportDifferent(void) {
    GsSnapshot now = {};
    sEnv->save(&now);
    const u32 d = gsDiff(&sTest.b, &now, TEST_DIFF_RANGES, sameMeaning);
    say("qv: rbtest: %s\n", d == 0 ? "SAME apart from display-list pointers and sound handles" : "the simulation differs");
    for (s32 i = 0; i < 4; i++) say("qv: rbtest: player %d at %08x\n", i, (unsigned)(uintptr_t)g_playerPointers[i]);
    for (s32 i = 0; i < MEMPOOL_COUNT; i++)
        say("qv: rbtest: pool %d %08x..%08x (end %08x)\n", i, (unsigned)(uintptr_t)g_mempPools[i].start,
            (unsigned)(uintptr_t)g_mempPools[i].pos, (unsigned)(uintptr_t)g_mempPools[i].end);
    gsFree(&now);
}

static int rbTestFrameStart(void) {
    if (!sTest.read) {
        sTest.read = 1;
        sTest.on = rbTestParse(portEnvGet("QV_RBTEST"), &sTest.cfg);
    }
    if (!sTest.on) return 0;
    if (sTest.phase >= 3 || !sEnv->running()) return 1;
    const s32 t = sTest.cfg.t, k = sTest.cfg.k, tick = sEnv->tick();
    // A new stage's match holds other addresses: snapshot A is stale.
    if (sTest.phase > 0 && sEnv->epoch() != sTest.epoch) {
        say("qv: rbtest: a new stage began before the replay ended - finished\n");
        sTest.phase = 3;
        return 1;
    }
    if (sTest.phase == 0 && tick == t) {
        const double start = nowMs();
        const u32 size = sEnv->save(&sTest.a);
        if (!size) {
            say("qv: rbtest: the state could not be saved - finished\n");
            sTest.phase = 3;
            return 1;
        }
        sTest.epoch = sEnv->epoch();
        say("qv: rbtest: saved tick %d: %u KB in %.2f ms\n", t, size / 1024, nowMs() - start);
        sTest.phase = 1;
    } else if (sTest.phase == 1 && tick == t + k) {
        double start = nowMs();
        sTest.hash = gsHash();
        sEnv->save(&sTest.b);
        say("qv: rbtest: tick %d hash %016llx (%.2f ms)\n", t + k, (unsigned long long)sTest.hash, nowMs() - start);
        start = nowMs();
        if (!sEnv->restore(&sTest.a)) {
            say("qv: rbtest: restore refused\n");
            sTest.phase = 3;
            return 1;
        }
        sEnv->rewind(t);
        if (sEnv->tick() != t) {
            say("qv: rbtest: restore refused\n");
            sTest.phase = 3;
            return 1;
        }
        say("qv: rbtest: restored tick %d in %.2f ms, replaying %d ticks\n", t, nowMs() - start, k);
        sTest.phase = 2;
        if (sTest.cfg.inl) {
            start = nowMs();
            rbResimulate(k);
            const double ms = nowMs() - start;
            say("qv: rbtest: re-ran %d ticks in one frame: %.2f ms (%.3f ms a tick)\n", k, ms, ms / k);
        }
    }
    if (sTest.phase == 2 && sEnv->tick() == t + k) {
        const u64 h2 = gsHash();
        say("qv: rbtest: replayed to tick %d hash %016llx - %s\n", t + k, (unsigned long long)h2,
            h2 == sTest.hash ? "IDENTICAL" : "DIFFERENT");
        if (h2 != sTest.hash) testReportDifferent();
        sTest.phase = 3;
    }
    return 1;
}

// --- Test seams -----------------------------------------------------------------------------

void rbSetEnvForTest(const RbEnv *env) {
    sEnv = env ? env : &kReal;
    for (Saved &s : sSaved) s.tick = -1;
    sSavedReady = true;
    for (SoundRecord &r : sSounds) r.tick = -1;
    sSoundsReady = true;
    sNextSound = 0;
    sInSimTick = sResimulating = 0;
    sSoundsAgain = sSoundsNew = sSoundsStopped = 0;
    sHeldTick = sKeptTick = -1;
    gsFree(&sTest.a);
    gsFree(&sTest.b);
    sTest = {};
}

RbCounters rbCountersForTest(void) {
    return {sSoundsAgain, sSoundsNew, sSoundsStopped, sHeldTick, sHeldStage, sHeldEpoch};
}

s32 rbSavedTickForTest(s32 tick) { return sSaved[ringIndex(tick)].tick; }
