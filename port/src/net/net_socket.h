// One non-blocking IPv4 UDP socket that may broadcast, and the address type
// with its parsing and formatting. Addresses are in host byte order (the
// first number of a dotted address is the top byte of ip); network order
// exists only inside this layer. No address reuse is set, so binding a port
// that is taken fails: the LAN host finds its free port by that.
#pragma once

#include "console/os.h"

#define NET_ADDRESS_TEXT 32

struct NetAddress {
    u32 ip;
    u16 port;
};

struct NetSocket {
    s32 open;
    s32 handle;
    u16 port; // the local port actually bound
};

// port 0: any free port. 1 on success; 0 with the record cleared.
s32 netSocketOpen(NetSocket *s, u16 port);
void netSocketClose(NetSocket *s);
// 1 when the whole datagram was accepted.
s32 netSocketSendTo(NetSocket *s, const NetAddress *to, const u8 *data, s32 len);
// The next datagram's length (0 is possible) and sender; -1 when none waits,
// the socket is closed or on an error. A datagram longer than cap is taken
// off the socket and reported as NET_SOCKET_TOO_LONG (with its sender),
// never handed up cut: the caller may go on receiving what follows it.
#define NET_SOCKET_TOO_LONG (-2)
s32 netSocketRecvFrom(NetSocket *s, NetAddress *from, u8 *buf, s32 cap);

// "host" or "host:port" (the last colon splits); 1 and the address, or 0.
s32 netAddressParse(const char *text, u16 defaultPort, NetAddress *out);
void netAddressFormat(const NetAddress *a, char *out, s32 cap);
s32 netAddressEqual(const NetAddress *a, const NetAddress *b);
NetAddress netAddressBroadcast(u16 port);
NetAddress netAddressLoopback(u16 port);
