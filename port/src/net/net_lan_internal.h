// What the LAN transport's files share: the state record and the packet
// helpers. Room search lives in net_lan_list.cpp, the keep-alive thread for
// a busy main loop in net_lan_busy.cpp, the rest in net_lan.cpp.
#pragma once

#include "net/net_lan.h"

extern LanState gLan;
extern s32 gLanSkipBroadcast;

// The clock in whole ms, truncated to 32 bits (nonces, keys, ping stamps).
u32 lanClockMs32(double nowMs);
// Starts a packet of the kind in buf: the magic and the kind byte.
void lanPacketBegin(NetWriter *w, u8 *buf, s32 cap, LanKind kind);
// Sends a finished packet; one that did not fit its largest size is not sent.
void lanPacketSend(const NetAddress *to, const NetWriter *w);
void lanQueueEvent(NetEventType type, s32 peer, const char *text);
// Closes the socket and opens it on the port (0: any); 1 when open.
s32 lanReopen(u16 port);
// Names from the wire keep printable ASCII only: they reach log lines.
void lanCopyPrintable(char *dst, s32 cap, const char *src);

void lanListStart(void);
void lanHostOnDiscover(const NetAddress *from, NetReader *r);
void lanListerOnAdvert(const NetAddress *from, NetReader *r);
void lanCompleteSearch(double nowMs);
// The online board's rooms of this build merged into the search (a row
// already found on the LAN wins); ends the online search.
void lanMergeOnlineRooms(void);

// The busy-loop keep-alive (net_lan_busy.cpp). Publish after each update:
// the socket and the links' addresses, stamped now; starts the thread once
// a link exists (never under a test clock). Forget before the socket closes.
void lanBusyPublish(void);
void lanBusyForget(void);
