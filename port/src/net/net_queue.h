// The two fixed rings a transport hands up through: transport events, and
// received messages stamped with the time from which they may be delivered
// (the core's lag switch and a lagging transport hold messages back with it).
#pragma once

#include "net/net_core.h"

#define NET_EVENT_QUEUE_CAP 32
#define NET_MESSAGE_QUEUE_CAP 64

struct NetEventQueue {
    NetEvent items[NET_EVENT_QUEUE_CAP];
    s32 head; // the oldest
    s32 count;
};

struct NetQueuedMessage {
    s32 from;
    NetChannel ch;
    double deliverAtMs;
    s32 len;
    u8 data[NET_MSG_MAX];
};

struct NetMessageQueue {
    NetQueuedMessage items[NET_MESSAGE_QUEUE_CAP];
    s32 head;
    s32 count;
    s32 fullLogged; // the full line was logged; re-armed by the next message stored
};

void netEventQueueClear(NetEventQueue *q);
// A full queue drops the new event with "event queue full - dropped event %d".
void netEventQueuePush(NetEventQueue *q, const NetEvent *ev);
s32 netEventQueuePop(NetEventQueue *q, NetEvent *out);
// Every field zero but type, peer and text (cut to 95 characters).
NetEvent netEventMake(NetEventType type, s32 peer, const char *text);

void netMessageQueueClear(NetMessageQueue *q);
// 1 when stored; 0 silently for a length outside 0..4400; 0 when full, with
// "message queue full - dropped a message" for the first message dropped
// since one was last stored (a flood of messages is one line, not one each).
s32 netMessageQueuePush(NetMessageQueue *q, s32 from, NetChannel ch, const u8 *data, s32 len, double deliverAtMs);
// The oldest message once its time has come (never one behind it): the bytes
// copied (cut to cap; the tail is lost), or -1.
s32 netMessageQueuePop(NetMessageQueue *q, double nowMs, s32 *from, NetChannel *ch, u8 *buf, s32 cap);
