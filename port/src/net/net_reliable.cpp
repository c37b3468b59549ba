// Reliable channel: sliding windows of 32 slots indexed by seq & 31.
#include "net/net_reliable.h"

#include <string.h>

#define SLOT(seq) ((seq) & (NET_RELIABLE_WINDOW - 1))

void netReliableReset(NetReliable *c) {
    c->nextSeq = 0;
    c->nextExpected = 0;
    c->ackDue = 0;
    for (int i = 0; i < NET_RELIABLE_WINDOW; i++) {
        c->out[i].used = 0;
        c->in[i].used = 0;
    }
}

s32 netReliableQueue(NetReliable *c, const u8 *data, s32 len) {
    if (len < 0 || len > NET_MSG_MAX) return 0;
    NetReliableSlot *s = &c->out[SLOT(c->nextSeq)];
    if (s->used) return 0;
    s->used = 1;
    s->seq = c->nextSeq;
    s->lastSentMs = -1.0;
    s->len = len;
    if (len > 0) memcpy(s->data, data, (size_t)len);
    c->nextSeq++;
    return 1;
}

s32 netReliableWindowFull(const NetReliable *c) { return c->out[SLOT(c->nextSeq)].used; }

void netReliableFlush(NetReliable *c, double nowMs, NetReliableEmit emit, void *ctx) {
    const u32 ack = c->nextExpected;
    // nextSeq & 31 holds the oldest number the window can hold: visit in order.
    for (u32 i = 0; i < NET_RELIABLE_WINDOW; i++) {
        NetReliableSlot *s = &c->out[SLOT(c->nextSeq + i)];
        if (!s->used) continue;
        if (s->lastSentMs >= 0.0 && nowMs - s->lastSentMs < NET_RELIABLE_RESEND_MS) continue;
        emit(ctx, s->seq, ack, s->data, s->len);
        s->lastSentMs = nowMs;
        c->ackDue = 0;
    }
}

void netReliableOnAck(NetReliable *c, u32 ack) {
    // The peer cannot have received what was never sent: such a number is
    // forged or damaged, and taking it would free messages still in flight.
    if (netSeqBefore(c->nextSeq, ack)) return;
    for (int i = 0; i < NET_RELIABLE_WINDOW; i++) {
        NetReliableSlot *s = &c->out[i];
        if (s->used && netSeqBefore(s->seq, ack)) s->used = 0;
    }
}

void netReliableOnData(NetReliable *c, u32 seq, const u8 *data, s32 len) {
    // Even a duplicate is answered, so the sender stops resending.
    c->ackDue = 1;
    if (netSeqBefore(seq, c->nextExpected)) return;
    if (seq - c->nextExpected >= NET_RELIABLE_WINDOW) return;
    if (len < 0 || len > NET_MSG_MAX) return;
    NetReliableSlot *s = &c->in[SLOT(seq)];
    if (s->used) return;
    s->used = 1;
    s->seq = seq;
    s->lastSentMs = -1.0;
    s->len = len;
    if (len > 0) memcpy(s->data, data, (size_t)len);
}

s32 netReliablePop(NetReliable *c, u8 *buf, s32 cap) {
    NetReliableSlot *s = &c->in[SLOT(c->nextExpected)];
    if (!s->used || s->seq != c->nextExpected) return -1;
    s32 n = s->len < cap ? s->len : cap;
    if (n < 0) n = 0;
    if (n > 0) memcpy(buf, s->data, (size_t)n);
    s->used = 0;
    c->nextExpected++;
    return n;
}

u32 netReliableAck(const NetReliable *c) { return c->nextExpected; }

s32 netReliableTakeAckDue(NetReliable *c) {
    const s32 due = c->ackDue;
    c->ackDue = 0;
    return due;
}
