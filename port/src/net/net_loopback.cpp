// The "loopback" transport: one machine runs the whole netplay path alone.
// It can only host; its room always holds peer 2, "Simulated", who is ready
// at once, answers lockstep frames ('I') and frame requests ('N') with
// neutral input and echoes every state hash ('K'), so hashes always agree.
// Everything it delivers can be held back by a fixed lag to imitate a slow
// network ("net loop [lag ms]").
#include "net/net_core.h"
#include "net/net_frame.h"
#include "net/net_queue.h"

#include <string.h>

#define SIMULATED_PEER 2
#define ANSWER_BYTES 2384

static struct {
    s32 inLobby;
    s32 lagMs;
    NetEventQueue events;
    NetMessageQueue inbox;
} sLoop;

static void queueEvent(const NetEvent &ev) { netEventQueuePush(&sLoop.events, &ev); }

static void deliver(NetChannel ch, const u8 *data, s32 len) {
    netMessageQueuePush(&sLoop.inbox, SIMULATED_PEER, ch, data, len, netCoreNowMs() + sLoop.lagMs);
}

static void loopOpen(const char *, const char *) { queueEvent(netEventMake(NET_EV_READY, 0, nullptr)); }

static void loopHost(const char *lobbyName, s32) {
    netEventQueueClear(&sLoop.events);
    netMessageQueueClear(&sLoop.inbox);
    sLoop.inLobby = 1;
    NetEvent joined = netEventMake(NET_EV_JOINED, 0, lobbyName);
    joined.self = NET_HOST_PEER;
    joined.host = NET_HOST_PEER;
    strcpy(joined.lobbyId, "LOOPBACK");
    queueEvent(joined);
    queueEvent(netEventMake(NET_EV_PEER_JOINED, SIMULATED_PEER, "Simulated"));
    NetEvent link = netEventMake(NET_EV_LINK, SIMULATED_PEER, nullptr);
    link.value = NET_LINK_DIRECT;
    queueEvent(link);
    const u8 ready[2] = {NET_MSG_READY, 1};
    deliver(NET_CH_RELIABLE, ready, sizeof ready);
}

static void loopJoin(const char *) {
    queueEvent(netEventMake(NET_EV_ERROR, 0, "the loopback transport can only host"));
}

static void loopList(void) { queueEvent(netEventMake(NET_EV_LOBBY_LIST, 0, nullptr)); }

static void loopLeave(void) {
    sLoop.inLobby = 0;
    netMessageQueueClear(&sLoop.inbox);
}

static void loopAdvertise(s32, s32) {}
static void loopUpdate(void) {}
static s32 loopPollEvent(NetEvent *out) { return netEventQueuePop(&sLoop.events, out); }

// 'F' or 'I' from the simulated member: count neutral frames from first on.
static void peerAnswersFrames(u8 type, u32 matchId, s32 first, s32 count) {
    u8 buf[ANSWER_BYTES];
    NetWriter w;
    netWriterInit(&w, buf, sizeof buf);
    netWriteU8(&w, type);
    netWriteU32(&w, matchId);
    netWriteU32(&w, (u32)first);
    netWriteU8(&w, (u32)count);
    NetFrame neutral;
    netFrameNeutral(&neutral);
    for (s32 i = 0; i < count; i++) netFrameWrite(&w, &neutral);
    if (w.failed) return;
    deliver(type == NET_MSG_FRAMES ? NET_CH_UNRELIABLE : NET_CH_RELIABLE, buf, w.len);
}

static void peerReceives(const u8 *data, s32 len) {
    if (len < 1) return;
    NetReader r;
    netReaderInit(&r, data, len);
    const u8 type = (u8)netReadU8(&r);
    if (type == NET_MSG_STATE_HASH) {
        if (len <= NET_MSG_MAX) deliver(NET_CH_RELIABLE, data, len);
    } else if (type == NET_MSG_FRAMES_NACK && len > 8) {
        const u32 id = netReadU32(&r);
        const s32 first = (s32)netReadU32(&r);
        peerAnswersFrames(NET_MSG_FRAMES_RESEND, id, first, 1);
    } else if (type == NET_MSG_FRAMES && len > 9) {
        const u32 id = netReadU32(&r);
        const s32 first = (s32)netReadU32(&r);
        const s32 count = (s32)netReadU8(&r);
        peerAnswersFrames(NET_MSG_FRAMES, id, first, count);
    }
}

static void loopSend(s32 peer, NetChannel, const u8 *data, s32 len) {
    if (!sLoop.inLobby || (peer != 0 && peer != SIMULATED_PEER)) return;
    peerReceives(data, len);
}

static s32 loopRecv(s32 *from, NetChannel *ch, u8 *buf, s32 cap) {
    return netMessageQueuePop(&sLoop.inbox, netCoreNowMs(), from, ch, buf, cap);
}

static const NetTransport sLoopback = {
    "loopback", loopOpen,      loopHost,   loopJoin,     loopList, loopLeave,
    loopAdvertise, loopUpdate, loopPollEvent, loopSend, loopRecv,
};

const NetTransport *netTransportLoopback(void) { return &sLoopback; }

void netLoopbackSetLag(s32 ms) { sLoop.lagMs = ms < 0 ? 0 : ms; }
