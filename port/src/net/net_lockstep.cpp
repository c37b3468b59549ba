// Lockstep: frame rings, admission (pacing, stalls, resend requests, the
// give-up), playback into the pad layer, and the I, F and N messages.
#include "net/net_lockstep.h"

#include "port_env.h"
#include "port_net.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#define RING NET_LOCKSTEP_RING
#define PLAYERS NET_LOCKSTEP_PLAYERS
#define FIRST_SYNC_TICK 60
#define PAUSE_MS 8.0
#define PAUSE_GAP_TICKS 4
#define PAUSES_MAX 8

struct Lockstep {
    s32 active;
    NetLockstepConfig cfg;
    s32 tick;
    s32 current;
    s32 localNewest;
    NetFrame frames[PLAYERS][RING];
    s32 have[PLAYERS][RING];
    NetFrame applied[PLAYERS][RING];
    s32 guessed[PLAYERS][RING];
    s32 conf[PLAYERS];
    s32 maxPredict;
    s32 chaos;
    s32 rollbackFrom;
    s32 finalSent;
    s32 epoch;
    s32 newestFrom[PLAYERS];
    f32 mine[PLAYERS];
    f32 theirs[PLAYERS];
    s32 theirsKnown[PLAYERS];
    s32 nextSync;
    s32 skipBudget, nextSkip, skipping;
    double skipUntil;
    s32 dropped[PLAYERS];
    s32 waitingTick;
    double waitStart, lastNack, lastNotice;
    NetLockstepStats stats;
};

static Lockstep sLs;
static s32 sPredictionAllowed;

void netLockstepAllowPrediction(s32 on) { sPredictionAllowed = on != 0; }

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

static void storeFrame(s32 p, s32 t, const NetFrame *f) {
    const s32 cell = cellOf(t);
    sLs.frames[p][cell] = *f;
    sLs.have[p][cell] = t + 1;
    while (holds(p, sLs.conf[p] + 1)) sLs.conf[p]++;
    if (t < sLs.tick && sLs.guessed[p][cell] == t + 1 && !netFrameSame(&sLs.applied[p][cell], f)) {
        if (sLs.rollbackFrom == -1 || sLs.rollbackFrom > t) sLs.rollbackFrom = t;
    }
}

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
    for (s32 p = 0; p < sLs.cfg.players; p++)
        for (s32 t = 0; t < sLs.cfg.inputDelay; t++) storeFrame(p, t, &neutral);
    sLs.active = 1;
    sLs.localNewest = sLs.cfg.inputDelay - 1;
}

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

static void sendInput(void) {
    u8 buf[NET_LOCKSTEP_I_BYTES];
    NetWriter w;
    netWriterInit(&w, buf, sizeof buf);
    s32 first = sLs.localNewest - (NET_LOCKSTEP_SEND_FRAMES - 1);
    if (first < 0) first = 0;
    writeFrames(&w, NET_MSG_FRAMES, first, sLs.localNewest + 1 - first);
    netWriteU8(&w, (u32)players());
    for (s32 p = 0; p < players(); p++) netWriteU16(&w, (u16)netLockstepQuarterTicks(sLs.mine[p]));
    netCoreSend(0, NET_CH_UNRELIABLE, &w);
}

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

s32 netLockstepAdmit(void) {
    const double now = netCoreNowMs();
    if (!sLs.active) return 1;
    netCoreTick();
    if (!sLs.active) return 1; // a message ended it
    NetFrame neutral;
    netFrameNeutral(&neutral);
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
    if (c + sLs.maxPredict >= sLs.tick) return 1;

    const s32 m = c + 1;
    s32 p = -1;
    for (s32 q = 0; q < players() && p < 0; q++)
        if (!holds(q, m)) p = q;
    if (p < 0) return 1;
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
        if (!sLs.dropped[p]) {
            sLs.stats.dropped++;
            sLs.dropped[p] = 1;
            netLog("P%d stopped sending input - they stand still from now on", (int)p + 1);
            if (sLs.cfg.hooks.onGiveUp) sLs.cfg.hooks.onGiveUp(p);
        }
        return 0;
    }
    if (now - sLs.lastNack > NET_LOCKSTEP_NACK_MS) {
        sLs.lastNack = now;
        sendNack(peer, m);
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

static void keepInStep(s32 t) {
    f32 ahead = 0.0f;
    bool known = false;
    for (s32 p = 0; p < players(); p++) {
        if (p == sLs.cfg.localSlot || sLs.newestFrom[p] < 0 || sLs.dropped[p]) continue;
        const f32 d = (f32)(t + sLs.cfg.inputDelay - sLs.newestFrom[p]);
        sLs.mine[p] += (d - sLs.mine[p]) * 0.1f;
        if (!sLs.theirsKnown[p]) continue;
        const f32 a = (sLs.mine[p] - sLs.theirs[p]) * 0.5f;
        if (!known || a > ahead) ahead = a;
        known = true;
    }
    sLs.stats.ahead = known ? ahead : 0.0f;
    if (t >= sLs.nextSync) {
        sLs.nextSync = t + FIRST_SYNC_TICK;
        if (known && sLs.maxPredict > 0 && ahead >= 1.0f) sLs.skipBudget = ahead > PAUSES_MAX ? PAUSES_MAX : (s32)ahead;
    }
}

s32 netLockstepPlayback(void *samples, s32 lastSample) {
    const s32 t = sLs.tick;
    if (!sLs.active) return lastSample;
    const s32 me = sLs.cfg.localSlot;
    const s32 lt = t + sLs.cfg.inputDelay;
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
        if (sLs.conf[p] >= 0) g = sLs.frames[p][cellOf(sLs.conf[p])];
        else netFrameNeutral(&g);
        g.actionsPressed = 0;
        if (sLs.chaos) scramble(&g, p, t);
        sLs.applied[p][sLs.current] = g;
        sLs.guessed[p][sLs.current] = t + 1;
        if (!resim) sLs.stats.predicted++;
    }
    if (sLs.cfg.hooks.onTick) sLs.cfg.hooks.onTick(t);

    const s32 idx = (lastSample + 1) % netGameSampleRingSize();
    for (s32 p = 0; p < PLAYERS; p++) {
        if (p < players()) netGameApplyFrame(samples, idx, p, &sLs.applied[p][sLs.current]);
        else netGameClearPad(samples, idx, p);
    }
    sLs.tick = t + 1;
    reportFinal();
    if (!resim) keepInStep(t);
    if (sLs.tick == FIRST_SYNC_TICK) netLog("lockstep running (first second simulated)");
    return idx;
}

// --- Receiving -------------------------------------------------------------------------------

static void readFrames(s32 from, NetReader *r) {
    const s32 slot = sLs.cfg.hooks.slotOfPeer ? sLs.cfg.hooks.slotOfPeer(from) : -1;
    const u32 matchId = netReadU32(r);
    const s32 first = (s32)netReadU32(r);
    const s32 count = (s32)netReadU8(r);
    if (r->failed || matchId != sLs.cfg.matchId || slot < 0 || slot >= players() || slot == sLs.cfg.localSlot) return;
    if (count < 1 || count > NET_LOCKSTEP_SEND_FRAMES) return;
    for (s32 k = 0; k < count; k++) {
        const s32 t = first + k;
        NetFrame f;
        netFrameRead(r, &f);
        if (r->failed) return;
        if (sLs.conf[slot] < t && t < sLs.tick + NET_LOCKSTEP_AHEAD && !holds(slot, t)) storeFrame(slot, t, &f);
        if (t > sLs.newestFrom[slot] && t < sLs.tick + RING) sLs.newestFrom[slot] = t;
    }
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

static void answerNack(s32 from, NetReader *r) {
    const u32 matchId = netReadU32(r);
    const s32 asked = (s32)netReadU32(r);
    if (r->failed || matchId != sLs.cfg.matchId) return;
    s32 t = asked;
    if (t < sLs.localNewest - NET_LOCKSTEP_RESEND_SPAN) t = sLs.localNewest - NET_LOCKSTEP_RESEND_SPAN;
    if (t < 0) t = 0;
    for (; t <= sLs.localNewest; t += NET_LOCKSTEP_SEND_FRAMES) {
        s32 count = sLs.localNewest - t + 1;
        if (count > NET_LOCKSTEP_SEND_FRAMES) count = NET_LOCKSTEP_SEND_FRAMES;
        u8 buf[10 + NET_FRAME_BYTES * NET_LOCKSTEP_SEND_FRAMES];
        NetWriter w;
        netWriterInit(&w, buf, sizeof buf);
        writeFrames(&w, NET_MSG_FRAMES_RESEND, t, count);
        netCoreSend(from, NET_CH_RELIABLE, &w);
    }
}

void netLockstepOnMessage(s32 from, u8 type, NetReader *r) {
    if (!sLs.active) return;
    if (type == NET_MSG_FRAMES || type == NET_MSG_FRAMES_RESEND) readFrames(from, r);
    else if (type == NET_MSG_FRAMES_NACK) answerNack(from, r);
}

// --- Queries ---------------------------------------------------------------------------------

const NetFrame *netLockstepFrame(s32 player) {
    if (!sLs.active || player < 0 || player >= players()) return nullptr;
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

void netLockstepRollbackDone(s32 resimulated) {
    sLs.stats.rollbacks++;
    sLs.rollbackFrom = -1;
    sLs.stats.rolledTicks += resimulated;
    if (resimulated > sLs.stats.deepest) sLs.stats.deepest = resimulated;
}

void netLockstepRewind(s32 t) {
    if (!sLs.active || t < 0 || t > sLs.tick || sLs.tick - t > NET_LOCKSTEP_REWIND) return;
    sLs.tick = t;
    sLs.waitingTick = -1;
}

s32 netLockstepWaiting(s32 *slot, double *ms) {
    if (!sLs.active || players() <= 0) return 0;
    const s32 c = minConf();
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
    NetLockstepStats s = sLs.stats;
    s.tick = sLs.tick;
    s.players = players();
    return s;
}
