// Wire helpers of the LAN transport's tests: packets spelt byte by byte
// from the packet layout, and a peer of the test's own (a plain UDP socket
// on 127.0.0.1).
#pragma once

#include "console/os.h"
#include "net/net_test_util.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

// Builds LAN packets as byte vectors and exchanges them over a loopback UDP socket. Bodies such as
// the hello or an envelope follow a five-byte prefix whose last byte is the kind, and the
// receiving side filters on that byte. An envelope is built first and then wrapped in a reliable
// packet; draining envelopes undoes that wrapping.
typedef std::vector<u8> Bytes;

inline u32 rd32(const Bytes &b, size_t at) {
    // Low byte first: 01 02 00 00 reads as 513. Each byte is widened before its shift so that a
    // top byte of 0x80 or more does not overflow a signed int. The caller ensures that at + 3 is
    // inside b.
    return (u32)b[at] | (u32)b[at + 1] << 8 | (u32)b[at + 2] << 16 | (u32)b[at + 3] << 24;
}

// The length goes in a single byte ahead of the text, with no terminator, so s may have at most
// 255 bytes.
inline void str(Bytes &b, const std::string &s) {
    b.push_back((u8)s.size());
    b.insert(b.end(), s.begin(), s.end());
}

inline Bytes packet(u8 kind) { return Bytes{'Q', 'V', 'L', '1', kind}; }

inline Bytes hello(u32 nonce, const std::string &build, const std::string &name) {
    Bytes b = packet(3);
    le32(b, nonce);
    str(b, build);
    str(b, name);
    return b;
}

inline Bytes envelope(u8 what, u32 src, u32 dst, const Bytes &payload) {
    Bytes e = {what};
    le32(e, src);
    le32(e, dst);
    e.insert(e.end(), payload.begin(), payload.end());
    return e;
}

// Puts seq at offset 5, ack at 9 and the envelope at 13, the offset drainEnvelopes cuts at.
inline Bytes reliable(u32 seq, u32 ack, const Bytes &env) {
    Bytes b = packet(6);
    le32(b, seq);
    le32(b, ack);
    b.insert(b.end(), env.begin(), env.end());
    return b;
}

// A peer of the test's own: a plain UDP socket on 127.0.0.1.
struct RawPeer {
    int fd = -1;
    u16 port = 0;
    // With bindPort 0 the kernel picks a free port. If the bind fails, fd stays -1 and port 0.
    explicit RawPeer(u16 bindPort = 0) {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in sa = {};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(bindPort);
        if (bind(fd, (sockaddr *)&sa, sizeof sa) != 0) {
            close(fd);
            fd = -1;
            return;
        }
        socklen_t len = sizeof sa;
        // Reads back the port really bound, which the kernel may have chosen.
        getsockname(fd, (sockaddr *)&sa, &len);
        port = ntohs(sa.sin_port);
        // Non-blocking, so that drain ends when the queue is empty instead of waiting.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    ~RawPeer() {
        if (fd >= 0) close(fd);
    }
    void send(u16 to, const Bytes &b) const {
        sockaddr_in sa = {};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(to);
        sendto(fd, b.data(), b.size(), 0, (sockaddr *)&sa, sizeof sa);
    }
    // Every datagram waiting now.
    std::vector<Bytes> drain(u16 *from = nullptr) const {
        std::vector<Bytes> out;
        u8 buf[8192];
        for (;;) {
            sockaddr_in sa = {};
            socklen_t len = sizeof sa;
            const ssize_t n = recvfrom(fd, buf, sizeof buf, 0, (sockaddr *)&sa, &len);
            if (n < 0) break;
            // After several datagrams this holds the last sender's port; with none waiting it is
            // left untouched.
            if (from) *from = ntohs(sa.sin_port);
            out.push_back(Bytes(buf, buf + n));
        }
        return out;
    }
    // Empties the whole socket: packets of other kinds are dropped, so a second call for another
    // kind won't find them.
    std::vector<Bytes> drainKind(u8 kind) const {
        std::vector<Bytes> out;
        for (Bytes &b : drain())
            if (b.size() >= 5 && b[4] == kind) out.push_back(b);
        return out;
    }
    // The APP, PEER and GONE envelopes of the RELIABLE packets waiting now.
    std::vector<Bytes> drainEnvelopes(void) const {
        std::vector<Bytes> out;
        for (Bytes &b : drainKind(6))
            out.push_back(Bytes(b.begin() + 13, b.end()));
        return out;
    }
};
