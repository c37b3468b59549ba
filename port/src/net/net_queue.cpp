// Event and message rings. Overflow never blocks or overwrites: the new item
// is dropped. Pop looks only at the oldest message, so nothing overtakes an
// older one; producers stamp now plus one fixed delay, so that costs nothing.
#include "net/net_queue.h"

#include <string.h>

// Keeps two circular buffers, each described by the index of its oldest item and a count. Push
// copies an item in at (head + count) modulo the capacity; pop copies out from head and then
// advances it, so callers hold no pointers into the rings. Clearing resets the indices and leaves
// the old contents until they are overwritten. There is no locking here, so one thread at a time
// may use a ring.
void netEventQueueClear(NetEventQueue *q) {
    q->head = 0;
    q->count = 0;
}

void netEventQueuePush(NetEventQueue *q, const NetEvent *ev) {
    if (q->count >= NET_EVENT_QUEUE_CAP) {
        netLog("event queue full - dropped event %d", (int)ev->type);
        return;
    }
    // The slot just past the newest item, wrapped: with head 30 and count 3 it is 33 % 32 = 1.
    q->items[(q->head + q->count) % NET_EVENT_QUEUE_CAP] = *ev;
    q->count++;
}

s32 netEventQueuePop(NetEventQueue *q, NetEvent *out) {
    if (q->count <= 0) return 0;
    *out = q->items[q->head];
    q->head = (q->head + 1) % NET_EVENT_QUEUE_CAP;
    q->count--;
    return 1;
}

NetEvent netEventMake(NetEventType type, s32 peer, const char *text) {
    NetEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.type = type;
    ev.peer = peer;
    if (text) {
        strncpy(ev.text, text, sizeof ev.text - 1);
        ev.text[sizeof ev.text - 1] = '\0';
    }
    return ev;
}

void netMessageQueueClear(NetMessageQueue *q) {
    q->head = 0;
    q->count = 0;
    q->fullLogged = 0;
}

s32 netMessageQueuePush(NetMessageQueue *q, s32 from, NetChannel ch, const u8 *data, s32 len, double deliverAtMs) {
    if (len < 0 || len > NET_MSG_MAX) return 0;
    if (q->count >= NET_MESSAGE_QUEUE_CAP) {
        if (!q->fullLogged) netLog("message queue full - dropped a message");
        q->fullLogged = 1;
        return 0;
    }
    q->fullLogged = 0;
    NetQueuedMessage *m = &q->items[(q->head + q->count) % NET_MESSAGE_QUEUE_CAP];
    m->from = from;
    m->ch = ch;
    m->deliverAtMs = deliverAtMs;
    m->len = len;
    if (len > 0) memcpy(m->data, data, (size_t)len);
    q->count++;
    return 1;
}

s32 netMessageQueuePop(NetMessageQueue *q, double nowMs, s32 *from, NetChannel *ch, u8 *buf, s32 cap) {
    if (q->count <= 0) return -1;
    const NetQueuedMessage *m = &q->items[q->head];
    if (m->deliverAtMs > nowMs) return -1;
    s32 n = m->len < cap ? m->len : cap;
    // A negative cap would become a huge size_t in memcpy; as 0 it copies nothing, yet the message
    // is still removed.
    if (n < 0) n = 0;
    if (n > 0) memcpy(buf, m->data, (size_t)n);
    if (from) *from = m->from;
    if (ch) *ch = m->ch;
    q->head = (q->head + 1) % NET_MESSAGE_QUEUE_CAP;
    q->count--;
    return n;
}
