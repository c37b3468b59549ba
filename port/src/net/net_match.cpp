// Match start and end: 'G' and 'E', the input delay choice, the stage
// begin and end that start and stop lockstep and the desync checks.
#include "net/net_match.h"

#include "net/net_desync.h"
#include "net/net_frame.h"
#include "net/net_lockstep.h"
#include "net/net_session.h"
#include "pcsched.h"
#include "port_env.h"
#include "port_net.h"

#include <stdlib.h>
#include <string.h>

#define G_HEADER_BYTES 16
#define MATCH_LOG_TICKS 600
#define DESCRIBE_CHARS 256
#define RELAYED_MIN_RTT_MS 100
#define FAST_LINK_MS 54
#define FAST_LINK_TICKS 4
// Round trips a member reports beyond this are taken as this (ms).
#define RTT_MAX_MS 2000
#define LOAD_HOLD_MAX_MS 600000L
#define LOAD_HOLD_STEP_MS 5

struct Match {
    u32 matchId;
    u64 seed;
    u8 start[NET_MATCH_RECORD_BYTES];
    s32 startLength;
    s32 armed;
    s32 inputDelay;
    s32 endPending;
    // The match was ended (here or by a peer): it ends once, whatever more
    // give-ups or 'E's follow; an 'E' that comes while this machine loads
    // the stage ends it as soon as it begins.
    s32 ended;
    // The newest tick summary waiting for its tick to become final, with
    // the players' state at that tick's start (the last pass of it wins),
    // and the last one logged.
    s32 summaryTick, summaryLogged;
    char summary[DESCRIBE_CHARS];
};

static Match sMatch;

void netMatchTestReset(void) { memset(&sMatch, 0, sizeof sMatch); }

static bool rollbackOff(void) {
    const char *v = portEnvGet("QV_ROLLBACK");
    return v && v[0] == '0';
}

s32 netMatchInputDelay(void) {
    const char *v = portEnvGet("QV_NETDELAY");
    if (v && *v) {
        const long d = strtol(v, nullptr, 10);
        if (d >= 1 && d <= 59) return (s32)d;
    }
    if (!rollbackOff()) return NET_MATCH_DELAY_MIN;
    s32 largest = 0, second = 0;
    for (s32 slot = 0; slot < NET_MAX_MEMBERS; slot++) {
        const NetMember *m = netSessionMemberInSlot(slot);
        if (!m || m->id == netSessionSelf()) continue;
        s32 rtt = m->rtt > 0 ? m->rtt : 0;
        if (rtt > RTT_MAX_MS) rtt = RTT_MAX_MS; // a member reports its own: keep the sum in range
        if (m->link == NET_LINK_RELAYED && rtt < RELAYED_MIN_RTT_MS) rtt = RELAYED_MIN_RTT_MS;
        if (rtt > largest) {
            second = largest;
            largest = rtt;
        } else if (rtt > second) {
            second = rtt;
        }
    }
    const s32 ms = (largest + second) * 3 / 4 + 20;
    if (ms <= FAST_LINK_MS) return FAST_LINK_TICKS;
    netLog("slow links (round trips %d / %d ms): input delay %d ms", (int)largest, (int)second, (int)ms);
    const s32 ticks = (ms * 60 + 999) / 1000;
    return ticks > NET_MATCH_DELAY_MAX ? NET_MATCH_DELAY_MAX : ticks;
}

void netMatchHostStart(void) {
    if (!netSessionIsHost()) return;
    const s32 len = netGameCaptureMatch(sMatch.start, NET_MATCH_RECORD_BYTES);
    if (len <= 0) {
        netSessionSetStatus("could not pack the match settings");
        return;
    }
    sMatch.matchId = (u32)osGetTime() ^ ((u32)netSessionSelf() << 24);
    sMatch.startLength = len > NET_MATCH_RECORD_BYTES ? NET_MATCH_RECORD_BYTES : len;
    const u64 s = (u64)osGetTime();
    sMatch.seed = s * 6364136223846793005ull + 1442695040888963407ull;
    sMatch.inputDelay = netMatchInputDelay();
    sMatch.ended = 0;

    static u8 msg[G_HEADER_BYTES + NET_MATCH_RECORD_BYTES + 16];
    NetWriter w;
    netWriterInit(&w, msg, sizeof msg);
    netWriteU8(&w, NET_MSG_MATCH_START);
    netWriteU32(&w, sMatch.matchId);
    netWriteU32(&w, (u32)sMatch.seed);
    netWriteU32(&w, (u32)(sMatch.seed >> 32));
    netWriteU8(&w, (u32)sMatch.inputDelay);
    netWriteU16(&w, (u32)sMatch.startLength);
    netWriteBytes(&w, sMatch.start, sMatch.startLength);
    netCoreSend(0, NET_CH_RELIABLE, &w);
    netSessionSetStatus("starting the match");
}

void netMatchOnMessage(s32 from, NetReader *r) {
    if (from != netSessionHostPeer()) return;
    const u32 matchId = netReadU32(r);
    const u32 lo = netReadU32(r);
    const u32 hi = netReadU32(r);
    const s32 delay = (s32)netReadU8(r);
    const s32 len = (s32)netReadU16(r);
    if (r->failed || len <= 0 || len > NET_MATCH_RECORD_BYTES) return;
    const u8 *record = netReaderTake(r, len);
    if (!record) return;
    memcpy(sMatch.start, record, (size_t)len);
    sMatch.matchId = matchId;
    sMatch.seed = (u64)hi << 32 | lo;
    sMatch.inputDelay =
        delay >= NET_MATCH_DELAY_MIN && delay <= NET_MATCH_DELAY_MAX ? delay : netMatchInputDelay();
    sMatch.startLength = len;
    sMatch.ended = 0;
    netLog("the host started match %u", matchId);
}

s32 netMatchTakeStart(u8 *buf, s32 cap) {
    if (sMatch.startLength <= 0 || sMatch.startLength > cap || !buf) return 0;
    if (netSessionState() != NET_SESSION_LOBBY) return 0;
    const s32 n = sMatch.startLength;
    memcpy(buf, sMatch.start, (size_t)n);
    sMatch.startLength = 0;
    sMatch.armed = 1;
    return n;
}

// Every 600 ticks the players' state at the tick's start is noted on each
// pass of the tick (a re-run after a wrong guess replaces it) and logged
// with the statistics once the tick is final, so that machines in step log
// the same state.
static void onTick(s32 tick) {
    netDesyncOnTick(tick);
    // A final tick's start cannot change, but a wrong guess of its own input
    // runs it again: logged once.
    if (tick <= 0 || tick % MATCH_LOG_TICKS != 0 || tick <= sMatch.summaryLogged) return;
    sMatch.summaryTick = tick;
    netGameDescribe(netLockstepStats().players, sMatch.summary, sizeof sMatch.summary);
}

static void onFinal(s32 f) {
    netDesyncOnFinal(f);
    if (sMatch.summaryTick <= sMatch.summaryLogged || f < sMatch.summaryTick) return;
    const NetLockstepStats s = netLockstepStats();
    netLog("match tick %d | stalls %d | desyncs %d of %d checked | dropped %d | guessed %d, rollbacks %d (%d ticks "
           "again, deepest %d) | ahead %.1f, skipped %d",
           (int)sMatch.summaryTick, (int)s.stalls, (int)netDesyncCount(), (int)netDesyncChecked(), (int)s.dropped,
           (int)s.predicted, (int)s.rollbacks, (int)s.rolledTicks, (int)s.deepest, (double)s.ahead, (int)s.skipped);
    netLog("  %s", sMatch.summary);
    sMatch.summaryLogged = sMatch.summaryTick;
}

static const char *nameOfSlot(s32 slot) {
    const NetMember *m = netSessionMemberInSlot(slot);
    return m ? m->name : nullptr;
}

// Testing: QV_NETLOADDELAY=<ms> holds this machine's match start back that
// long before the stage loads, as a slow machine's load would, with the
// network pumped so that the room stays up.
static void holdLoadForTest(void) {
    const char *v = portEnvGet("QV_NETLOADDELAY");
    const long ms = v && *v ? strtol(v, nullptr, 10) : 0;
    if (ms <= 0 || ms > LOAD_HOLD_MAX_MS) return;
    netLog("holding the stage load back %ld ms (QV_NETLOADDELAY)", ms);
    const double until = netCoreNowMs() + (double)ms;
    while (netCoreNowMs() < until) {
        netCoreTick();
        paceSleepMs(LOAD_HOLD_STEP_MS);
    }
}

// A player given up on by this machine alone would stand still here and
// move on the other machines: the match ends for everyone instead.
static void onGiveUp(s32) { netMatchRequestEnd(); }

// Once the match has ended nobody waits for anyone (the others stop
// sending), and no more fingerprints are compared: this machine's last
// ticks may run on input the others never had.
static void over(void) {
    netDesyncEnd();
    netLockstepMatchOver();
}

void netMatchStageBegin(s32 stage) {
    if (!sMatch.armed || stage != netGameMatchStage()) return;
    sMatch.armed = 0;
    holdLoadForTest();
    NetLockstepConfig cfg;
    memset(&cfg, 0, sizeof cfg);
    cfg.matchId = sMatch.matchId;
    cfg.players = netGameMatchPlayers();
    cfg.localSlot = netSessionLocalSlot();
    cfg.inputDelay = sMatch.inputDelay > 0 ? sMatch.inputDelay : netMatchInputDelay();
    cfg.hooks.slotOfPeer = netSessionSlotOfPeer;
    cfg.hooks.peerInSlot = netSessionPeerInSlot;
    cfg.hooks.onTick = onTick;
    cfg.waitForLoads = 1;
    cfg.hooks.onFinal = onFinal;
    cfg.hooks.onGiveUp = onGiveUp;
    cfg.hooks.nameOfSlot = nameOfSlot;
    if (cfg.localSlot < 0 || cfg.localSlot >= cfg.players) {
        netSessionSetStatus("no player slot for this machine - match not started");
        return;
    }
    netGameSeed(sMatch.seed);
    sMatch.summaryTick = sMatch.summaryLogged = 0;
    // Ended while this machine loaded: the match begins only to be left at
    // once (the net policy returns to the room on the end).
    sMatch.endPending = sMatch.ended;
    netLockstepBegin(&cfg);
    netDesyncBegin(cfg.matchId, cfg.players, cfg.localSlot);
    if (sMatch.ended) over();
    netGameActionsNetMode(1);
    netGameInstallPlayback(netLockstepPlayback, cfg.players);
    netLog("match %u on stage %d: %d players, you are P%d, input delay %d ticks (%d ms)", cfg.matchId, (int)stage,
           (int)cfg.players, (int)cfg.localSlot + 1, (int)cfg.inputDelay, (int)(cfg.inputDelay * 1000 / 60));
}

void netMatchStageEnd(void) {
    if (!netLockstepActive()) return;
    const NetLockstepStats s = netLockstepStats();
    netGameRemovePlayback();
    netGameActionsNetMode(0);
    netDesyncEnd();
    netLockstepEnd();
    netLog("match %u over after %d ticks (%d stalls, %d desyncs)", sMatch.matchId, (int)s.tick, (int)s.stalls,
           (int)netDesyncCount());
}

s32 netMatchActive(void) { return netLockstepActive(); }

void netMatchRequestEnd(void) {
    if (!netLockstepActive() || sMatch.ended) return;
    sMatch.ended = 1;
    over();
    u8 buf[5];
    NetWriter w;
    netWriterInit(&w, buf, sizeof buf);
    netWriteU8(&w, NET_MSG_MATCH_END);
    netWriteU32(&w, sMatch.matchId);
    netCoreSend(0, NET_CH_RELIABLE, &w);
    sMatch.endPending = 1;
    netLog("leaving match %u: it ends for everyone", sMatch.matchId);
}

void netMatchOnEnd(s32 from, NetReader *r) {
    const u32 matchId = netReadU32(r);
    if (r->failed || matchId != sMatch.matchId || sMatch.ended) return;
    if (netLockstepActive()) {
        sMatch.ended = 1;
        sMatch.endPending = 1;
        over();
        netLog("peer %d left match %u: it ends", (int)from, matchId);
    } else if (sMatch.armed) {
        // Taken and loading: it ends as soon as its stage begins.
        sMatch.ended = 1;
        netLog("peer %d left match %u while this machine loads it: it ends", (int)from, matchId);
    } else if (sMatch.startLength > 0) {
        sMatch.ended = 1;
        sMatch.startLength = 0;
        netLog("peer %d left match %u before it started here: it is not started", (int)from, matchId);
    }
}

s32 netMatchTakeEnd(void) {
    const s32 e = sMatch.endPending;
    sMatch.endPending = 0;
    return e;
}
