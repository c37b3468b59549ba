// Desync detection: fingerprints every 30 ticks, 'K' once a tick is final,
// and the comparison with the other players' fingerprints.
#include "net/net_desync.h"

#include "net/net_session.h"

#include <string.h>

// Keeps two rings of fingerprints, this machine's and one per player, indexed by slotOf so that
// both sides of a tick meet at the same index. netDesyncOnTick fills the local slot,
// netDesyncOnFinal sends it and compares it with what has already arrived, and netDesyncOnMessage
// compares at once or parks the message until then. So whichever side comes second triggers the
// comparison. netDesyncBegin must run first; the counters outlive netDesyncEnd until the next
// begin.
#define PLAYERS 4
#define DIFF_CHARS 160
#define DETAIL_EVERY 20
#define DETAIL_FIRST 5

struct Desync {
    s32 active;
    u32 matchId;
    s32 players;
    s32 localSlot;
    HashSlot mine[NET_DESYNC_SLOTS];
    HashSlot theirs[PLAYERS][NET_DESYNC_SLOTS];
    s32 desyncs;
    s32 checked;
};

static Desync sDs;

// Tick 30 gives slot 1, tick 480 slot 0 and tick 510 slot 1 again. A slot is reused after 480
// ticks, so its tick has to be checked before its hash is used.
static s32 slotOf(s32 tick) { return (tick / NET_DESYNC_INTERVAL) % NET_DESYNC_SLOTS; }

void netDesyncBegin(u32 matchId, s32 players, s32 localSlot) {
    memset(&sDs, 0, sizeof sDs);
    sDs.matchId = matchId;
    sDs.players = players;
    sDs.localSlot = localSlot;
    for (s32 k = 0; k < NET_DESYNC_SLOTS; k++) {
        sDs.mine[k].tick = -1;
        for (s32 p = 0; p < PLAYERS; p++) sDs.theirs[p][k].tick = -1;
    }
    sDs.active = 1;
}

void netDesyncEnd(void) { sDs.active = 0; }
s32 netDesyncCount(void) { return sDs.desyncs; }
s32 netDesyncChecked(void) { return sDs.checked; }

void netDesyncOnTick(s32 tick) {
    if (!sDs.active || tick <= 0 || tick % NET_DESYNC_INTERVAL != 0) return;
    HashSlot &s = sDs.mine[slotOf(tick)];
    // A sent fingerprint is frozen. An unsent one is taken again if the tick is run again, so the
    // last run before sending counts.
    if (s.tick == tick && s.sent) return;
    s.tick = tick;
    s.sent = 0;
    s.nparts = netGameFingerprintParts(sDs.players, s.parts);
    s.hash = netGameFingerprint(sDs.players);
}

static void compare(s32 p, s32 tick, const HashSlot *mine, const HashSlot *theirs) {
    sDs.desyncs++;
    char list[DIFF_CHARS];
    list[0] = '\0';
    size_t len = 0;
    // Stops at 158 characters; the inner loops stop at 159, which leaves the last byte for the
    // terminator.
    for (s32 i = 0; i < mine->nparts && i < theirs->nparts && len <= DIFF_CHARS - 2; i++) {
        if (mine->parts[i] == theirs->parts[i]) continue;
        const char *name = netGamePartName(i);
        const char *sep = len ? ", " : "";
        for (const char *q = sep; *q && len < DIFF_CHARS - 1; q++) list[len++] = *q;
        for (const char *q = name; *q && len < DIFF_CHARS - 1; q++) list[len++] = *q;
        list[len] = '\0';
    }
    const NetMember *m = netSessionMemberInSlot(p);
    netSessionSetStatus("DESYNC with %s at tick %d", m ? m->name : "?", (int)tick);
    // Details are logged for mismatches 1 to 5, then for 20, 40 and so on; the status line changes
    // every time.
    if (sDs.desyncs <= DETAIL_FIRST || sDs.desyncs % DETAIL_EVERY == 0)
        netLog("desync detail: tick %d differs in: %s", (int)tick, len ? list : "(unknown)");
}

static void sendK(const HashSlot *s) {
    u8 buf[NET_DESYNC_K_BYTES + 2];
    NetWriter w;
    netWriterInit(&w, buf, sizeof buf);
    netWriteU8(&w, NET_MSG_STATE_HASH);
    netWriteU32(&w, sDs.matchId);
    netWriteU32(&w, (u32)s->tick);
    netWriteU32(&w, s->hash);
    netWriteU8(&w, (u32)s->nparts);
    for (s32 i = 0; i < s->nparts; i++) netWriteU32(&w, s->parts[i]);
    netCoreSend(0, NET_CH_RELIABLE, &w);
}

void netDesyncOnFinal(s32 f) {
    if (!sDs.active) return;
    for (s32 k = 0; k < NET_DESYNC_SLOTS; k++) {
        HashSlot &s = sDs.mine[k];
        // Takes every unsent tick up to f, so a call that jumps several intervals still sends them
        // all.
        if (s.tick <= 0 || s.sent || s.tick > f) continue;
        sendK(&s);
        s.sent = 1;
        for (s32 p = 0; p < sDs.players && p < PLAYERS; p++) {
            if (p == sDs.localSlot) continue;
            const HashSlot &t = sDs.theirs[p][k];
            // The parked slot may be empty or hold a tick from another round of the ring.
            if (t.tick != s.tick) continue;
            sDs.checked++;
            if (t.hash != s.hash) compare(p, s.tick, &s, &t);
        }
    }
}

void netDesyncOnMessage(s32 from, NetReader *r) {
    HashSlot in;
    memset(&in, 0, sizeof in);
    const u32 matchId = netReadU32(r);
    in.tick = (s32)netReadU32(r);
    in.hash = netReadU32(r);
    if (r->failed) return;
    const s32 slot = netSessionSlotOfPeer(from);
    const s32 n = (s32)netReadU8(r);
    // A larger count leaves nparts at 0: the hash is still compared, but a mismatch is logged as
    // "(unknown)".
    if (n <= NET_FINGERPRINT_PARTS) {
        in.nparts = n;
        for (s32 i = 0; i < n; i++) in.parts[i] = netReadU32(r);
    }
    // The tick bound also keeps the index from slotOf from going negative.
    if (!sDs.active || r->failed || matchId != sDs.matchId || slot < 0 || slot >= sDs.players || slot >= PLAYERS ||
        in.tick < 1)
        return;
    const s32 k = slotOf(in.tick);
    const HashSlot &mine = sDs.mine[k];
    if (mine.tick == in.tick && mine.sent) {
        sDs.checked++;
        if (mine.hash != in.hash) compare(slot, in.tick, &mine, &in);
        return;
    }
    in.sent = 1;
    sDs.theirs[slot][k] = in;
}
