// The online-room client: the game's side of the optional library
// oculmere.so, which lists rooms on an online board, tells a host when a
// guest is coming and a guest where the host is, and may relay traffic. It
// shares the LAN transport's socket: the transport offers it every datagram
// first and sends what it queues. The library is opened only by the absolute
// path of the program's folder, once; without it (or with QV_OCULMERE=0)
// every call is a no-op or an empty answer and rooms are LAN and address only.
//
// net_ocx.cpp: loading, the exports, hosting and joining, the datagram and
// event pumps; net_ocx_rooms.cpp: the room-list reader and the texts the
// board carries (app id, room version, meta).
#pragma once

#include "net/net_core.h"
#include "port_net.h"
#include "net/net_socket.h"

#define NET_OCX_APP_ID "keldarothmp"
#define NET_OCX_FLUSH_MAX 64
#define NET_OCX_VERSION_CHARS 16 // "qvmp-" and eight hexadecimal digits

enum NetOcxEventType {
    NET_OCX_NONE = 0,
    NET_OCX_HOSTING = 1,       // text: board id; name: the router translation found
    NET_OCX_HOST_ERROR = 2,    // text: the error
    NET_OCX_PEER_INCOMING = 3, // addr: where the guest's packets come from; text "relay"; name
    NET_OCX_JOIN_READY = 4,    // addr: the host; text "relay" through the relay
    NET_OCX_JOIN_FAILED = 5,   // text: the reason ("NOT_FOUND" when the room is gone)
    NET_OCX_ROOMS_UPDATED = 6,
    NET_OCX_ROOMS_FAILED = 7, // text: the reason
};

struct NetOcxEvent {
    NetOcxEventType type;
    NetAddress addr; // host order
    char text[160];
    char name[48];
};

// netOcxAvailable, netOcxPublish, netOcxSetPublish: port_net.h.
void netOcxHostStart(const char *roomName, const char *build, s32 maxPlayers, u16 port, u32 roomKey);
// mode: null keeps the room's listed mode.
void netOcxHostUpdate(s32 players, const char *mode);
void netOcxHostStop(void);
// True when the library took the join request.
s32 netOcxJoin(const char *roomId, const char *build, const char *name, u16 localPort);
void netOcxCancelJoin(void);
void netOcxRefresh(void);
// The board's rooms of this build: rows ("ocx:" ids, host "online") and
// their LAN keys (0 when none), at most cap; the count.
s32 netOcxRooms(const char *build, NetLobbyEntry *rows, u32 *keys, s32 cap);
// True when the datagram was the library's own traffic.
s32 netOcxOnPacket(const u8 *data, s32 len, const NetAddress *from);
// Sends up to 64 datagrams the library queued, from the socket.
void netOcxFlush(NetSocket *sock);
s32 netOcxPollEvent(NetOcxEvent *out);

// --- The texts of the board (net_ocx_rooms.cpp) ---------------------------------------
// "qvmp-%08x" of the build identifier's FNV-1a hash.
void netOcxRoomVersion(const char *build, char *out, s32 cap);
// The room's meta text for a mode and room key.
void netOcxHostMeta(const char *mode, u32 lanKey, char *out, s32 cap);
// Reads the room list text (len bytes, need not end with a zero): the rooms
// of that room version, at most cap.
s32 netOcxParseRooms(const char *text, s32 len, const char *roomVersion, NetLobbyEntry *rows, u32 *keys, s32 cap);

// Test seam: forgets the library (closing it) and the switches, so that the
// next call loads it again.
void netOcxTestReset(void);
