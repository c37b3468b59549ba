// The reliable channel: an ordered stream of whole messages over lossy,
// unordered datagrams between two machines. A fixed window of 32 messages
// each way, cumulative acknowledgement, a resend every 100 ms with no limit
// (a dead peer is found by the transport's silence timeout). Sequence
// numbers run modulo 2^32. It knows nothing of sockets: received numbers and
// payloads are handed in, and outgoing ones leave through a callback.
#pragma once

#include "net/net_core.h"

#define NET_RELIABLE_WINDOW 32
#define NET_RELIABLE_RESEND_MS 100.0

struct NetReliableSlot {
    s32 used;
    u32 seq;
    double lastSentMs; // -1 until first sent
    s32 len;
    u8 data[NET_MSG_MAX];
};

struct NetReliable {
    u32 nextSeq;      // the next queued message's number
    u32 nextExpected; // the next to deliver; also the acknowledgement sent
    s32 ackDue;       // data arrived since an acknowledgement last went out
    NetReliableSlot out[NET_RELIABLE_WINDOW];
    NetReliableSlot in[NET_RELIABLE_WINDOW];
};

typedef void (*NetReliableEmit)(void *ctx, u32 seq, u32 ack, const u8 *data, s32 len);

// a is before b (modulo 2^32).
static inline bool netSeqBefore(u32 a, u32 b) { return (s32)(a - b) < 0; }

void netReliableReset(NetReliable *c);
// 0 for a length outside 0..4400 or a full window; else queued (not sent).
s32 netReliableQueue(NetReliable *c, const u8 *data, s32 len);
// The next message queued would be refused: 32 are still unacknowledged.
s32 netReliableWindowFull(const NetReliable *c);
// Sends the new messages and those last sent 100 ms ago or more.
void netReliableFlush(NetReliable *c, double nowMs, NetReliableEmit emit, void *ctx);
// An acknowledgement of numbers never sent (after nextSeq) is ignored.
void netReliableOnAck(NetReliable *c, u32 ack);
void netReliableOnData(NetReliable *c, u32 seq, const u8 *data, s32 len);
// The next in-order message's length copied (cut to cap), or -1.
s32 netReliablePop(NetReliable *c, u8 *buf, s32 cap);
u32 netReliableAck(const NetReliable *c);
s32 netReliableTakeAckDue(NetReliable *c);
