// What the LAN transport asks of the online-room client: listing a hosted
// room on the online board, joining an online room through it, and taking
// its own datagrams off the shared socket.
#pragma once

#include "net/net_socket.h"

// Whether the online-room library is usable (loaded on first call).
s32 netOcxAvailable(void);
void netOcxHostStart(const char *roomName, const char *build, s32 maxPlayers, u16 port, u32 roomKey);
// mode: null keeps the room's listed mode.
void netOcxHostUpdate(s32 players, const char *mode);
void netOcxHostStop(void);
// True when the library took the join request.
s32 netOcxJoin(const char *roomId, const char *build, const char *name, u16 localPort);
void netOcxCancelJoin(void);
void netOcxRefresh(void);
// True when the datagram was the library's own traffic.
s32 netOcxOnPacket(const u8 *data, s32 len, const NetAddress *from);
void netOcxFlush(NetSocket *sock);
