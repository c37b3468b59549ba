// Lockstep: frame rings, admission (the loading barrier, pacing, stalls,
// resend requests, the give-up), playback into the pad layer, and the I, F
// and N messages.
#include "net/net_lockstep.h"

#include "port_env.h"
#include "port_net.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Decides when the game may run its next tick and with which inputs, so that the machines simulate
// the same match. netLockstepAdmit comes first: it takes in messages and holds the tick back while
// too much input is missing. netLockstepPlayback then samples and sends the local input, fills the
// pad samples and advances the tick. Local and received frames both enter through storeFrame,
// which notes a guess that proved wrong; the caller can then rewind, play the ticks again and
// report with netLockstepRollbackDone. All of this shares the record sLs, which netLockstepBegin
// resets.
#define RING NET_LOCKSTEP_RING
#define PLAYERS NET_LOCKSTEP_PLAYERS
#define FIRST_SYNC_TICK 60
#define PAUSE_MS 8.0
#define PAUSE_GAP_TICKS 4
#define PAUSES_MAX 8
// Peers whose resend requests are counted at once; more evict the stalest.
#define ASKERS 8
#define REFUSED_LOG_MS 10000.0

// What this machine resent to one asking peer: when each tick's frame last
// went (cell by tick, with the tick + 1 it held) and the byte budget left.
struct Asker {
    s32 peer; // 0: free
    double seen;
    double budget, budgetAt;
    double refusedLogAt;
    s32 refused;
    double resentAt[NET_LOCKSTEP_RING];
    s32 resentTick[NET_LOCKSTEP_RING];
};

struct Lockstep {
    s32 active;
    NetLockstepConfig cfg;
    s32 tick;
    s32 current;
    // Newest tick this machine has its own frame for; it runs ahead of tick by the input delay.
    s32 localNewest;
    NetFrame frames[PLAYERS][RING];
    // Holds the tick + 1 whose frame is in the cell, so zeroed memory means empty and an older
    // tick in a reused cell is not mistaken for the wanted one.
    s32 have[PLAYERS][RING];
    // What each tick was really played with, guesses included; storeFrame compares a late frame
    // with it.
    NetFrame applied[PLAYERS][RING];
    s32 guessed[PLAYERS][RING];
    // Last tick up to which this player's frames are held without a gap; -1 before the first.
    s32 conf[PLAYERS];
    s32 maxPredict;
    s32 chaos;
    // Earliest tick played on a wrong guess, or -1 when nothing has to be played again.
    s32 rollbackFrom;
    s32 finalSent;
    s32 epoch;
    s32 newestFrom[PLAYERS];
    // Smoothed lead over each player in ticks, as seen here; theirs is the lead that player
    // reports over this machine.
    f32 mine[PLAYERS];
    f32 theirs[PLAYERS];
    s32 theirsKnown[PLAYERS];
    s32 nextSync;
    s32 skipBudget, nextSkip, skipping;
    double skipUntil;
    s32 dropped[PLAYERS];
    // Tick that admission is stalled on, or -1. The three times below belong to that stall and
    // start again with the next.
    s32 waitingTick;
    double waitStart, lastNack, lastNotice;
    // The loading barrier: loaded[p] once p's 'I' arrived (this machine: its
    // first admission); started once all have.
    s32 loaded[PLAYERS];
    s32 started;
    s32 loadWaitBegun;
    double loadWaitStart, lastBeacon, lastLoadNotice;
    s32 runningLogged;
    s32 over; // the match has ended: nobody is waited for
    Asker askers[ASKERS];
    NetLockstepStats stats;
};

static Lockstep sLs;
static s32 sPredictionAllowed;

void netLockstepAllowPrediction(s32 on) { sPredictionAllowed = on != 0; }

// The mask equals a remainder only while RING is a power of two.
static s32 cellOf(s32 t) { return t & (RING - 1); }
static bool holds(s32 p, s32 t) { return t >= 0 && sLs.have[p][cellOf(t)] == t + 1; }
static s32 players(void) { return sLs.cfg.players; }

static s32 minConf(void) {
    s32 c = 0x7FFFFFFF;
    for (s32 p = 0; p < players(); p++)
        if (sLs.conf[p] < c) c = sLs.conf[p];
    return players() > 0 ? c : -1;
}

static bool resimulating(void) { return portRollbackResimulating() != 0; }

// The frame must be marked as held before conf is advanced, because the loop counts it: with conf
// at 4 and tick 6 already held, storing tick 5 moves conf to 6. If the tick was already played on
// a guess that differs, the earliest such tick is kept, so one rollback covers all the wrong
// guesses.
static void storeFrame(s32 p, s32 t, const NetFrame *f) {
    const s32 cell = cellOf(t);
    sLs.frames[p][cell] = *f;
    sLs.have[p][cell] = t + 1;
    while (holds(p, sLs.conf[p] + 1)) sLs.conf[p]++;
    if (t < sLs.tick && sLs.guessed[p][cell] == t + 1 && !netFrameSame(&sLs.applied[p][cell], f)) {
        if (sLs.rollbackFrom == -1 || sLs.rollbackFrom > t) sLs.rollbackFrom = t;
    }
}

// Every tick below f has all players' frames and no correction pending. With frames complete to
// 10, no rollback due and tick at 9, f is min(11, 8) = 8. finalSent makes the reported value only
// rise, even while ticks are being run again.
static void reportFinal(void) {
    s32 f = minConf() + 1;
    if (sLs.rollbackFrom >= 0 && sLs.rollbackFrom < f) f = sLs.rollbackFrom;
    if (sLs.tick - 1 < f) f = sLs.tick - 1;
    if (f > sLs.finalSent && sLs.cfg.hooks.onFinal) {
        sLs.finalSent = f;
        sLs.cfg.hooks.onFinal(f);
    }
}

void netLockstepBegin(const NetLockstepConfig *cfg) {
    // The epoch is carried over the memset, so each match gets a number of its own.
    const s32 epoch = sLs.epoch + 1;
    memset(&sLs, 0, sizeof sLs);
    sLs.cfg = *cfg;
    if (sLs.cfg.players > PLAYERS) sLs.cfg.players = PLAYERS;
    if (sLs.cfg.players < 0) sLs.cfg.players = 0;
    if (sLs.cfg.inputDelay < 1) sLs.cfg.inputDelay = 1;
    sLs.finalSent = 0;
    sLs.epoch = epoch;
    sLs.waitingTick = -1;
    sLs.rollbackFrom = -1;
    const char *rb = portEnvGet("QV_ROLLBACK");
    const bool rollbackOff = rb && rb[0] == '0';
    // A limit of 0 makes admission wait for every player's real frame, so nothing is guessed and
    // nothing rolled back.
    sLs.maxPredict = rollbackOff || !sPredictionAllowed ? 0 : NET_LOCKSTEP_PREDICT;
    const char *chaos = portEnvGet("QV_RBCHAOS");
    sLs.chaos = chaos ? (s32)strtol(chaos, nullptr, 0) : 0;
    sLs.nextSync = FIRST_SYNC_TICK;
    for (s32 p = 0; p < PLAYERS; p++) {
        sLs.conf[p] = -1;
        sLs.newestFrom[p] = -1;
    }
    NetFrame neutral;
    netFrameNeutral(&neutral);
    // Input sampled at tick t is meant for t + inputDelay, so nobody can supply the first ticks.
    // With a delay of 3, ticks 0 to 2 are neutral on all machines and tick 0 samples for tick 3.
    // This has to follow the loop that sets conf to -1, since storeFrame counts up from there.
    for (s32 p = 0; p < sLs.cfg.players; p++)
        for (s32 t = 0; t < sLs.cfg.inputDelay; t++) storeFrame(p, t, &neutral);
    sLs.active = 1;
    sLs.localNewest = sLs.cfg.inputDelay - 1;
    sLs.started = !sLs.cfg.waitForLoads;
}

// Only the flag is cleared; the tick, epoch and statistics can still be read afterwards.
void netLockstepEnd(void) { sLs.active = 0; }
s32 netLockstepActive(void) { return sLs.active; }

// --- Sending ---------------------------------------------------------------------------------

static void writeFrames(NetWriter *w, u8 type, s32 first, s32 count) {
    netWriteU8(w, type);
    netWriteU32(w, sLs.cfg.matchId);
    netWriteU32(w, (u32)first);
    netWriteU8(w, (u32)count);
    for (s32 k = 0; k < count; k++) netFrameWrite(w, &sLs.frames[sLs.cfg.localSlot][cellOf(first + k)]);
}

s16 netLockstepQuarterTicks(f32 v) {
    const double q = (double)v * 4.0;
    if (q >= 32000.0) return 32000;
    if (q <= -32000.0) return -32000;
    return (s16)(q < 0 ? -floor(-q + 0.5) : floor(q + 0.5));
}

static void sendFramesFrom(s32 first, s32 count) {
    u8 buf[NET_LOCKSTEP_I_BYTES];
    NetWriter w;
    netWriterInit(&w, buf, sizeof buf);
    writeFrames(&w, NET_MSG_FRAMES, first, count);
    // One lead per slot follows the frames, and each receiver picks out the one for its own slot.
    netWriteU8(&w, (u32)players());
    for (s32 p = 0; p < players(); p++) netWriteU16(&w, (u16)netLockstepQuarterTicks(sLs.mine[p]));
    netCoreSend(0, NET_CH_UNRELIABLE, &w);
}

// Each message repeats the latest frames along with the newest, so a lost packet is usually made
// good by the next one without a resend request.
static void sendInput(void) {
    s32 first = sLs.localNewest - (NET_LOCKSTEP_SEND_FRAMES - 1);
    if (first < 0) first = 0;
    sendFramesFrom(first, sLs.localNewest + 1 - first);
}

// While this machine waits, its own frames go out again, unreliable, so
// that frames lost on the way (or behind a full reliable window, with the
// resend requests and answers) cannot leave two machines waiting for each
// other. A player who waits for this machine's frame t runs at most the
// prediction limit plus the delay past t, so this machine waits at tick
// m <= t + that: the frames from m - that on cover what it can lack.
static void resendOwn(s32 m) {
    s32 first = m - NET_LOCKSTEP_PREDICT - sLs.cfg.inputDelay;
    if (first < sLs.localNewest - NET_LOCKSTEP_RESEND_SPAN) first = sLs.localNewest - NET_LOCKSTEP_RESEND_SPAN;
    if (first < 0) first = 0;
    for (s32 t = first; t <= sLs.localNewest; t += NET_LOCKSTEP_SEND_FRAMES) {
        const s32 n = sLs.localNewest - t + 1;
        sendFramesFrom(t, n > NET_LOCKSTEP_SEND_FRAMES ? NET_LOCKSTEP_SEND_FRAMES : n);
    }
}

// Names only the first missing tick; the peer answers with its frames from there on.
static void sendNack(s32 peer, s32 tick) {
    u8 buf[9];
    NetWriter w;
    netWriterInit(&w, buf, sizeof buf);
    netWriteU8(&w, NET_MSG_FRAMES_NACK);
    netWriteU32(&w, sLs.cfg.matchId);
    netWriteU32(&w, (u32)tick);
    netCoreSend(peer, NET_CH_RELIABLE, &w);
}

// --- Admission -------------------------------------------------------------------------------

static const char *nameOf(s32 p) {
    const char *n = sLs.cfg.hooks.nameOfSlot ? sLs.cfg.hooks.nameOfSlot(p) : nullptr;
    return n ? n : "";
}

// Acts once per player. The dropped mark makes the next admission supply neutral frames for the
// slot, so the local simulation does not hang on it.
static void giveUp(s32 p, const char *what) {
    if (sLs.dropped[p]) return;
    sLs.stats.dropped++;
    sLs.dropped[p] = 1;
    const char *name = nameOf(p);
    if (name[0]) netLog("P%d (%s) %s - the match ends for everyone", (int)p + 1, name, what);
    else netLog("P%d %s - the match ends for everyone", (int)p + 1, what);
    if (sLs.cfg.hooks.onGiveUp) sLs.cfg.hooks.onGiveUp(p);
}

// The first player, in slot order, who has not loaded the stage and has not
// been given up on; -1 when there is none.
static s32 firstUnloaded(void) {
    for (s32 p = 0; p < players(); p++)
        if (!sLs.loaded[p] && !sLs.dropped[p]) return p;
    return -1;
}

// The loading barrier; true once every player has loaded the stage. This
// machine has when it first asks to run a tick; it says so with its 'I'
// every resend period until the match starts (a machine still loading
// ignores it, so it is repeated).
static bool everyoneLoaded(double now) {
    const s32 me = sLs.cfg.localSlot;
    if (!sLs.loadWaitBegun) {
        sLs.loadWaitBegun = 1;
        if (me >= 0 && me < PLAYERS) sLs.loaded[me] = 1;
        sLs.loadWaitStart = sLs.lastLoadNotice = now;
        // Dated back by one period so that the first 'I' goes out at once.
        sLs.lastBeacon = now - NET_LOCKSTEP_NACK_MS;
    }
    const s32 p = firstUnloaded();
    if (p < 0) {
        sLs.started = 1;
        netLog("every player has loaded the stage (waited %.1f s): the match starts",
               (now - sLs.loadWaitStart) / 1000.0);
        return true;
    }
    if (now - sLs.lastBeacon >= NET_LOCKSTEP_NACK_MS) {
        sLs.lastBeacon = now;
        // Before the first tick this carries just the neutral frames of the input delay; what
        // matters is that an 'I' arrives, as that marks this machine as loaded.
        sendInput();
    }
    if (now - sLs.lastLoadNotice >= NET_LOCKSTEP_LOAD_NOTICE_MS) {
        sLs.lastLoadNotice = now;
        netLog("waiting %.0f s for P%d to load the stage", (now - sLs.loadWaitStart) / 1000.0, (int)p + 1);
    }
    // A slot without a peer is given up at once, a connected one only after the time limit. Either
    // way the next call looks for another unloaded player or starts the match.
    const s32 peer = sLs.cfg.hooks.peerInSlot ? sLs.cfg.hooks.peerInSlot(p) : 0;
    if (peer == 0) giveUp(p, "left before loading the stage");
    else if (now - sLs.loadWaitStart > NET_LOCKSTEP_LOAD_GIVE_UP_MS) giveUp(p, "did not load the stage within 60 s");
    return false;
}

// After the end: the frames nobody will send now are the guesses this
// machine ran on, or neutral beyond them.
static void settleAfterEnd(void) {
    NetFrame neutral;
    netFrameNeutral(&neutral);
    for (s32 p = 0; p < players(); p++) {
        if (p == sLs.cfg.localSlot) continue;
        // Each pass stores the tick right after conf, so conf rises and the loop ends. Storing the
        // very guess that was played compares equal and therefore asks for no rollback.
        while (sLs.conf[p] < sLs.tick + sLs.cfg.inputDelay) {
            const s32 t = sLs.conf[p] + 1, cell = cellOf(t);
            const bool ranOnGuess = t < sLs.tick && sLs.guessed[p][cell] == t + 1;
            storeFrame(p, t, ranOnGuess ? &sLs.applied[p][cell] : &neutral);
        }
    }
}

void netLockstepMatchOver(void) {
    if (sLs.active) sLs.over = 1;
}

// Returns 1 when the tick may run and 0 when the caller should ask again later. Messages are taken
// in first, so that frames which have just arrived count in this decision.
s32 netLockstepAdmit(void) {
    const double now = netCoreNowMs();
    if (!sLs.active) return 1;
    netCoreTick();
    if (!sLs.active) return 1; // a message ended it
    if (sLs.over) {
        settleAfterEnd();
        reportFinal();
        return 1;
    }
    if (!sLs.started && !everyoneLoaded(now)) return 0;
    NetFrame neutral;
    netFrameNeutral(&neutral);
    // Neutral frames stand in for a dropped player far enough ahead for the tick to run. Where a
    // guess already played differs from neutral, storeFrame still marks a rollback.
    for (s32 p = 0; p < players(); p++) {
        if (!sLs.dropped[p]) continue;
        while (sLs.conf[p] < sLs.tick + sLs.cfg.inputDelay) storeFrame(p, sLs.conf[p] + 1, &neutral);
    }
    reportFinal();
    if (sLs.maxPredict > 0) {
        if (sLs.skipping) {
            if (sLs.skipUntil > now) return 0;
            sLs.skipping = 0;
        } else if (sLs.skipBudget > 0 && sLs.nextSkip <= sLs.tick) {
            sLs.skipBudget--;
            sLs.nextSkip = sLs.tick + PAUSE_GAP_TICKS;
            sLs.stats.skipped++;
            sLs.skipping = 1;
            sLs.skipUntil = now + PAUSE_MS;
            return 0;
        }
    }
    if (players() <= 0) return 1;
    const s32 c = minConf();
    // With frames complete to 10 and a prediction limit of 4, ticks up to 14 may run and 15 waits.
    if (c + sLs.maxPredict >= sLs.tick) return 1;

    const s32 m = c + 1;
    s32 p = -1;
    for (s32 q = 0; q < players() && p < 0; q++)
        if (!holds(q, m)) p = q;
    if (p < 0) return 1;
    // The first refusal for a tick counts the stall and starts its clocks; a request goes out only
    // after a full resend period, which gives a merely late frame time to arrive.
    if (sLs.waitingTick != m) {
        sLs.stats.stalls++;
        sLs.waitingTick = m;
        sLs.waitStart = sLs.lastNack = sLs.lastNotice = now;
        return 0;
    }
    if (now - sLs.lastNotice >= NET_LOCKSTEP_NOTICE_MS) {
        sLs.lastNotice = now;
        netLog("tick %d: waiting %.1f s for P%d's input", (int)m, (now - sLs.waitStart) / 1000.0, (int)p + 1);
    }
    const s32 peer = sLs.cfg.hooks.peerInSlot ? sLs.cfg.hooks.peerInSlot(p) : 0;
    if (peer == 0 || now - sLs.waitStart > NET_LOCKSTEP_GIVE_UP_MS) {
        giveUp(p, "stopped sending input");
        return 0;
    }
    if (now - sLs.lastNack > NET_LOCKSTEP_NACK_MS) {
        sLs.lastNack = now;
        sendNack(peer, m);
        resendOwn(m);
    }
    return 0;
}

// --- Playback --------------------------------------------------------------------------------

static void scramble(NetFrame *f, s32 p, s32 t) {
    const u32 h = ((u32)(p + 1) * 0x9E37u) ^ ((u32)t * 0x9E3779B1u);
    const s32 c = sLs.chaos;
    if (c != 2) {
        f->buttons = (u16)(h >> 7);
        if (c > 2) f->buttons &= (u16)c;
    }
    f->stickX = (s8)(u8)(h >> 3);
    f->stickY = (s8)(u8)(h >> 11);
}

// Each side's lead includes the travel time of the other's frames. Half the difference cancels
// that when both directions are equally slow: 5 here and 1 there means 2 ticks ahead. The largest
// value over the players counts, so this machine paces itself to the one furthest behind.
static void keepInStep(s32 t) {
    f32 ahead = 0.0f;
    bool known = false;
    for (s32 p = 0; p < players(); p++) {
        if (p == sLs.cfg.localSlot || sLs.newestFrom[p] < 0 || sLs.dropped[p]) continue;
        const f32 d = (f32)(t + sLs.cfg.inputDelay - sLs.newestFrom[p]);
        // Moves a tenth of the way to the new reading, so one late packet hardly shows: from 0, a
        // reading of 5 gives 0.5.
        sLs.mine[p] += (d - sLs.mine[p]) * 0.1f;
        if (!sLs.theirsKnown[p]) continue;
        const f32 a = (sLs.mine[p] - sLs.theirs[p]) * 0.5f;
        if (!known || a > ahead) ahead = a;
        known = true;
    }
    sLs.stats.ahead = known ? ahead : 0.0f;
    if (t >= sLs.nextSync) {
        sLs.nextSync = t + FIRST_SYNC_TICK;
        // The fraction is dropped, so 2.7 ticks ahead gives 2 pauses until the next check.
        if (known && sLs.maxPredict > 0 && ahead >= 1.0f) sLs.skipBudget = ahead > PAUSES_MAX ? PAUSES_MAX : (s32)ahead;
    }
}

s32 netLockstepPlayback(void *samples, s32 lastSample) {
    const s32 t = sLs.tick;
    if (!sLs.active) return lastSample;
    const s32 me = sLs.cfg.localSlot;
    const s32 lt = t + sLs.cfg.inputDelay;
    // When a tick is run again its frame is already held, so the input first sampled and sent is
    // used and the pad is not read a second time.
    if (me >= 0 && me < players() && !holds(me, lt)) {
        NetFrame f;
        netGameSampleLocalInput(me, &f);
        storeFrame(me, lt, &f);
        if (lt > sLs.localNewest) sLs.localNewest = lt;
    }
    const bool resim = resimulating();
    if (!resim) sendInput();

    sLs.current = cellOf(t);
    for (s32 p = 0; p < players(); p++) {
        if (holds(p, t)) {
            sLs.applied[p][sLs.current] = sLs.frames[p][sLs.current];
            sLs.guessed[p][sLs.current] = 0;
            continue;
        }
        NetFrame g;
        // The guess repeats the last frame held without a gap, as most input lasts longer than a
        // tick. The pressed actions are cleared, or a single press would fire again on each
        // guessed tick.
        if (sLs.conf[p] >= 0) g = sLs.frames[p][cellOf(sLs.conf[p])];
        else netFrameNeutral(&g);
        g.actionsPressed = 0;
        if (sLs.chaos) scramble(&g, p, t);
        sLs.applied[p][sLs.current] = g;
        sLs.guessed[p][sLs.current] = t + 1;
        if (!resim) sLs.stats.predicted++;
    }
    // Called once the applied frames are in place but before tick advances, so netLockstepFrame
    // already answers for t.
    if (sLs.cfg.hooks.onTick) sLs.cfg.hooks.onTick(t);

    const s32 idx = (lastSample + 1) % netGameSampleRingSize();
    // Slots beyond the match are cleared too, so that old pad data in the reused sample is not
    // read as input.
    for (s32 p = 0; p < PLAYERS; p++) {
        if (p < players()) netGameApplyFrame(samples, idx, p, &sLs.applied[p][sLs.current]);
        else netGameClearPad(samples, idx, p);
    }
    sLs.tick = t + 1;
    reportFinal();
    if (!resim) keepInStep(t);
    if (sLs.tick == FIRST_SYNC_TICK && !sLs.runningLogged) {
        sLs.runningLogged = 1; // re-runs pass tick 60 again
        netLog("lockstep running (first second simulated)");
    }
    return idx;
}

// --- Receiving -------------------------------------------------------------------------------

static void readFrames(s32 from, u8 type, NetReader *r) {
    const s32 slot = sLs.cfg.hooks.slotOfPeer ? sLs.cfg.hooks.slotOfPeer(from) : -1;
    const u32 matchId = netReadU32(r);
    const s32 first = (s32)netReadU32(r);
    const s32 count = (s32)netReadU8(r);
    if (r->failed || matchId != sLs.cfg.matchId || slot < 0 || slot >= players() || slot == sLs.cfg.localSlot) return;
    if (count < 1 || count > NET_LOCKSTEP_SEND_FRAMES) return;
    // No tick of this match is negative or further ahead than the ring
    // (checked before first + k is formed).
    if (first < 0 || first >= sLs.tick + RING) return;
    // Only a machine that has loaded the stage sends 'I' ('F' answers
    // requests, which a machine may read while it loads).
    if (type == NET_MSG_FRAMES) sLs.loaded[slot] = 1;
    for (s32 k = 0; k < count; k++) {
        const s32 t = first + k;
        NetFrame f;
        netFrameRead(r, &f);
        if (r->failed) return;
        // The first copy of a frame wins: repeats are skipped, so a tick cannot change once it is
        // held.
        if (sLs.conf[slot] < t && t < sLs.tick + NET_LOCKSTEP_AHEAD && !holds(slot, t)) storeFrame(slot, t, &f);
        if (t > sLs.newestFrom[slot] && t < sLs.tick + RING) sLs.newestFrom[slot] = t;
    }
    // An 'F' ends after its frames; the leads follow only in an 'I'.
    if (netReaderRemaining(r) <= 0) return;
    const s32 reported = (s32)netReadU8(r);
    for (s32 q = 0; q < reported && q < PLAYERS; q++) {
        const s16 v = (s16)netReadU16(r);
        if (r->failed) return;
        if (q == sLs.cfg.localSlot) {
            sLs.theirs[slot] = (f32)v * 0.25f;
            sLs.theirsKnown[slot] = 1;
        }
    }
}

// The asking peer's record: found, or a free one, or the one heard from
// least recently (a peer id nobody asks with again is forgotten).
static Asker *askerOf(s32 peer, double now) {
    Asker *stalest = nullptr;
    for (Asker &a : sLs.askers) {
        if (a.peer == peer) {
            a.seen = now;
            return &a;
        }
        // A free record is preferred to any used one; among used ones the longest silent is taken.
        if (!stalest || (stalest->peer != 0 && (a.peer == 0 || a.seen < stalest->seen))) stalest = &a;
    }
    memset(stalest, 0, sizeof *stalest);
    stalest->peer = peer;
    stalest->seen = stalest->budgetAt = now;
    // Starts with a full second's allowance, and the log time is dated back so that the first
    // refusal is reported at once.
    stalest->budget = NET_LOCKSTEP_ANSWER_BYTES_PER_S;
    stalest->refusedLogAt = now - REFUSED_LOG_MS;
    return stalest;
}

static bool resentLately(const Asker *a, s32 t, double now) {
    const s32 cell = cellOf(t);
    return a->resentTick[cell] == t + 1 && now - a->resentAt[cell] < NET_LOCKSTEP_NACK_MS;
}

static void answerNack(s32 from, NetReader *r) {
    const u32 matchId = netReadU32(r);
    const s32 asked = (s32)netReadU32(r);
    if (r->failed || matchId != sLs.cfg.matchId) return;
    if (asked < 0 || asked > sLs.localNewest) return; // no such frame (yet)
    const double now = netCoreNowMs();
    Asker *a = askerOf(from, now);
    // The allowance refills with time and is capped at one second's worth: 250 ms give back a
    // quarter, and a long silence saves up no more than the cap.
    a->budget += (now - a->budgetAt) * (NET_LOCKSTEP_ANSWER_BYTES_PER_S / 1000.0);
    if (a->budget > NET_LOCKSTEP_ANSWER_BYTES_PER_S) a->budget = NET_LOCKSTEP_ANSWER_BYTES_PER_S;
    a->budgetAt = now;
    s32 t = asked;
    if (t < sLs.localNewest - NET_LOCKSTEP_RESEND_SPAN) t = sLs.localNewest - NET_LOCKSTEP_RESEND_SPAN;
    if (t < 0) t = 0;
    while (t <= sLs.localNewest) {
        if (resentLately(a, t, now)) { // the same frame answers once per resend period
            t++;
            continue;
        }
        s32 count = 0;
        // Gathers a run of frames not sent lately. It holds at least one, since t itself has just
        // passed the same test, so the outer loop moves on.
        while (count < NET_LOCKSTEP_SEND_FRAMES && t + count <= sLs.localNewest && !resentLately(a, t + count, now))
            count++;
        const s32 bytes = 10 + NET_FRAME_BYTES * count;
        if (a->budget < bytes) {
            a->refused++;
            if (now - a->refusedLogAt >= REFUSED_LOG_MS) {
                a->refusedLogAt = now;
                netLog("peer %d asks for more resends than %d bytes a second - %d requests not answered", (int)from,
                       NET_LOCKSTEP_ANSWER_BYTES_PER_S, (int)a->refused);
                a->refused = 0;
            }
            // The rest is left unanswered; a peer that still lacks the frames asks again after its
            // resend period.
            return;
        }
        a->budget -= bytes;
        u8 buf[10 + NET_FRAME_BYTES * NET_LOCKSTEP_SEND_FRAMES];
        NetWriter w;
        netWriterInit(&w, buf, sizeof buf);
        writeFrames(&w, NET_MSG_FRAMES_RESEND, t, count);
        netCoreSend(from, NET_CH_RELIABLE, &w);
        for (s32 k = 0; k < count; k++) {
            a->resentAt[cellOf(t + k)] = now;
            a->resentTick[cellOf(t + k)] = t + k + 1;
        }
        t += count;
    }
}

void netLockstepOnMessage(s32 from, u8 type, NetReader *r) {
    if (!sLs.active) return;
    if (type == NET_MSG_FRAMES || type == NET_MSG_FRAMES_RESEND) readFrames(from, type, r);
    else if (type == NET_MSG_FRAMES_NACK) answerNack(from, r);
}

// --- Queries ---------------------------------------------------------------------------------

const NetFrame *netLockstepFrame(s32 player) {
    if (!sLs.active || player < 0 || player >= players()) return nullptr;
    // Points into the ring, so the contents change when the cell is played again or reused.
    return &sLs.applied[player][sLs.current];
}

s32 netLockstepTick(void) { return sLs.tick; }
s32 netLockstepEpoch(void) { return sLs.epoch; }
s32 netLockstepConfirmed(void) { return sLs.active ? minConf() : -1; }

s32 netLockstepGuesses(s32 t) {
    if (!sLs.active) return 0;
    for (s32 p = 0; p < players(); p++)
        if (!holds(p, t)) return 1;
    return 0;
}

s32 netLockstepRollbackFrom(void) { return sLs.active ? sLs.rollbackFrom : -1; }

// To be called after the ticks have been played again: until the mark is cleared, reportFinal
// reports nothing beyond the wrong tick.
void netLockstepRollbackDone(s32 resimulated) {
    sLs.stats.rollbacks++;
    sLs.rollbackFrom = -1;
    sLs.stats.rolledTicks += resimulated;
    if (resimulated > sLs.stats.deepest) sLs.stats.deepest = resimulated;
}

// Moves only the tick back; the held frames stay, so playback finds the corrected input. A target
// ahead of the current tick or too far back is ignored without notice.
void netLockstepRewind(s32 t) {
    if (!sLs.active || t < 0 || t > sLs.tick || sLs.tick - t > NET_LOCKSTEP_REWIND) return;
    sLs.tick = t;
    sLs.waitingTick = -1;
}

s32 netLockstepStarted(void) { return sLs.active && sLs.started; }

s32 netLockstepWaiting(s32 *slot, double *ms) {
    if (!sLs.active || players() <= 0) return 0;
    if (!sLs.started) {
        const s32 p = sLs.loadWaitBegun ? firstUnloaded() : -1;
        if (p < 0) return 0;
        if (slot) *slot = p;
        if (ms) *ms = netCoreNowMs() - sLs.loadWaitStart;
        return 1;
    }
    const s32 c = minConf();
    // Reports a wait only if admission has begun one for this very tick and the prediction limit
    // is used up, so a frame that has since arrived ends it at once.
    if (sLs.waitingTick != c + 1 || sLs.tick <= c + sLs.maxPredict) return 0;
    for (s32 p = 0; p < players(); p++) {
        if (holds(p, sLs.waitingTick)) continue;
        if (slot) *slot = p;
        if (ms) *ms = netCoreNowMs() - sLs.waitStart;
        return 1;
    }
    return 0;
}

NetLockstepStats netLockstepStats(void) {
    // The tick and player count are filled into the copy here, as the stored statistics do not
    // keep them.
    NetLockstepStats s = sLs.stats;
    s.tick = sLs.tick;
    s.players = players();
    return s;
}
