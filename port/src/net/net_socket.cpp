// BSD sockets behind the netplay socket layer. Nothing is logged here: every
// failure is a 0 or -1 for the caller.
#include "net/net_socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

// Wraps one UDP socket in plain success-or-failure calls and turns host text into addresses.
// netSocketOpen has to succeed first: sending and receiving both test the open flag it sets, and
// netSocketClose clears the record, so later calls fail without reaching the descriptor. Byte
// order is swapped right at the system calls, by toSockaddr on the way out and field by field on
// the way in.
#define NET_HOST_TEXT_MAX 127

static sockaddr_in toSockaddr(const NetAddress *a) {
    sockaddr_in sa;
    memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(a->ip);
    sa.sin_port = htons(a->port);
    return sa;
}

s32 netSocketOpen(NetSocket *s, u16 port) {
    memset(s, 0, sizeof *s);
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    const int on = 1;
    sockaddr_in sa;
    memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    sa.sin_port = htons(port);
    socklen_t len = sizeof sa;
    const int flags = fcntl(fd, F_GETFL, 0);
    // A failure in any step closes the descriptor while the record is still zero, so the caller is
    // left with a closed socket. getsockname overwrites sa with the bound address, which is how a
    // request for port 0 ends with the port the system picked.
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        bind(fd, (const sockaddr *)&sa, sizeof sa) != 0 || flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 ||
        getsockname(fd, (sockaddr *)&sa, &len) != 0) {
        close(fd);
        return 0;
    }
    s->open = 1;
    s->handle = fd;
    s->port = ntohs(sa.sin_port);
    return 1;
}

// A second call does nothing, because the cleared record has no open flag. Without the clearing it
// could close a descriptor number that something else has since been given.
void netSocketClose(NetSocket *s) {
    if (s->open) close(s->handle);
    memset(s, 0, sizeof *s);
}

s32 netSocketSendTo(NetSocket *s, const NetAddress *to, const u8 *data, s32 len) {
    if (!s->open || len < 0) return 0;
    const sockaddr_in sa = toSockaddr(to);
    const ssize_t n = sendto(s->handle, data, (size_t)len, MSG_NOSIGNAL, (const sockaddr *)&sa, sizeof sa);
    // The socket does not block, so a full send buffer also ends here as 0; nothing is queued for
    // another try.
    return n == len ? 1 : 0;
}

s32 netSocketRecvFrom(NetSocket *s, NetAddress *from, u8 *buf, s32 cap) {
    if (!s->open) return -1;
    for (;;) {
        sockaddr_in sa;
        socklen_t len = sizeof sa;
        memset(&sa, 0, sizeof sa);
        // MSG_TRUNC reports a datagram's real length, so an over-long one is
        // refused here rather than handed up cut.
        const ssize_t n = recvfrom(s->handle, buf, (size_t)(cap < 0 ? 0 : cap), MSG_TRUNC, (sockaddr *)&sa, &len);
        if (n < 0) {
            // The echo of an earlier datagram that reached a closed port.
            if (errno == ECONNREFUSED || errno == ECONNRESET) continue;
            return -1;
        }
        if (from) {
            from->ip = ntohl(sa.sin_addr.s_addr);
            from->port = ntohs(sa.sin_port);
        }
        // n can exceed what was stored: with cap 1200 and a datagram of 1400 bytes, n is 1400 and
        // the caller gets NET_SOCKET_TOO_LONG.
        return n > cap ? NET_SOCKET_TOO_LONG : (s32)n;
    }
}

// Resolves through getaddrinfo, so a host name may block the calling thread during the lookup. out
// is written only on success.
s32 netAddressParse(const char *text, u16 defaultPort, NetAddress *out) {
    if (!text) return 0;
    const char *colon = strrchr(text, ':');
    const size_t hostLen = colon ? (size_t)(colon - text) : strlen(text);
    if (hostLen < 1 || hostLen > NET_HOST_TEXT_MAX) return 0;
    long port = defaultPort;
    if (colon) {
        char *end = nullptr;
        errno = 0;
        port = strtol(colon + 1, &end, 10);
        // A leading integer is enough ("27077x" reads as 27077).
        if (end == colon + 1 || errno != 0 || port < 1 || port > 65535) return 0;
    }
    char host[NET_HOST_TEXT_MAX + 1];
    memcpy(host, text, hostLen);
    host[hostLen] = '\0';
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *res = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return 0;
    const sockaddr_in *sa = (const sockaddr_in *)res->ai_addr;
    out->ip = ntohl(sa->sin_addr.s_addr);
    out->port = (u16)port;
    freeaddrinfo(res);
    return 1;
}

void netAddressFormat(const NetAddress *a, char *out, s32 cap) {
    // Shifts bind tighter than the mask: 0x7F000001 prints as 127.0.0.1.
    snprintf(out, (size_t)cap, "%u.%u.%u.%u:%u", (unsigned)(a->ip >> 24), (unsigned)(a->ip >> 16 & 255),
             (unsigned)(a->ip >> 8 & 255), (unsigned)(a->ip & 255), (unsigned)a->port);
}

s32 netAddressEqual(const NetAddress *a, const NetAddress *b) { return a->ip == b->ip && a->port == b->port; }

NetAddress netAddressBroadcast(u16 port) { return NetAddress{0xFFFFFFFFu, port}; }

NetAddress netAddressLoopback(u16 port) { return NetAddress{0x7F000001u, port}; }
