// Sockets and addresses, on the loopback address only.
#include "net/net_test_util.h"

#include "net/net_socket.h"

#include <string.h>
#include <unistd.h>

// Checks the address helpers on plain values first, then opens real sockets and passes datagrams
// between them. Sockets are opened on port 0, so the system picks a free port, and the tests read
// it back from the socket to build the loopback address to send to. Receives do not wait, so a
// test either retries or sleeps before it expects data. Sockets are closed by hand at the end of a
// test.
TEST(NetSocket, AddressParseTable) {
    const struct {
        const char *text;
        bool ok;
        u32 ip;
        u16 port;
    } cases[] = {
        {"192.168.1.5", true, 0xC0A80105u, 27077},
        {"192.168.1.5:27078", true, 0xC0A80105u, 27078},
        {"127.0.0.1:27077x", true, 0x7F000001u, 27077}, // a leading integer is enough
        {"localhost:9", true, 0x7F000001u, 9},
        {"10.0.0.2:0", false, 0, 0},
        {"10.0.0.2:65536", false, 0, 0},
        {"10.0.0.2:", false, 0, 0},
        {":27077", false, 0, 0},
        {"::1", false, 0, 0}, // host part ":" does not resolve for IPv4
        {"", false, 0, 0},
    };
    // A rejected text skips the address checks, so what the output holds after a failure is left
    // open.
    for (const auto &c : cases) {
        NetAddress a = {1, 1};
        EXPECT_EQ(netAddressParse(c.text, 27077, &a) != 0, c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(a.ip, c.ip) << c.text;
        EXPECT_EQ(a.port, c.port) << c.text;
    }
    // A host of 128 letters and a null text both have to come back as 0.
    const std::string longHost(128, 'a');
    NetAddress a;
    EXPECT_EQ(netAddressParse(longHost.c_str(), 27077, &a), 0);
    EXPECT_EQ(netAddressParse(nullptr, 27077, &a), 0);
}

TEST(NetSocket, AddressFormatAndConstants) {
    char text[NET_ADDRESS_TEXT];
    NetAddress a = {0x0A000002u, 27077};
    netAddressFormat(&a, text, sizeof text);
    EXPECT_STREQ(text, "10.0.0.2:27077");
    NetAddress b = netAddressBroadcast(27080);
    netAddressFormat(&b, text, sizeof text);
    EXPECT_STREQ(text, "255.255.255.255:27080");
    NetAddress l = netAddressLoopback(5);
    EXPECT_TRUE(netAddressEqual(&l, &l));
    NetAddress l2 = netAddressLoopback(6);
    EXPECT_FALSE(netAddressEqual(&l, &l2));
}

TEST(NetSocket, BoundPortRefusesASecondSocket) {
    NetSocket a, b;
    ASSERT_EQ(netSocketOpen(&a, 0), 1);
    EXPECT_NE(a.port, 0);
    // Junk values go in first, so the zeros below can come only from the failed open.
    b.open = 7;
    b.port = 9;
    EXPECT_EQ(netSocketOpen(&b, a.port), 0);
    EXPECT_EQ(b.open, 0);
    EXPECT_EQ(b.port, 0);
    netSocketClose(&a);
    EXPECT_EQ(a.open, 0);
}

TEST(NetSocket, SendToAClosedPortDoesNotBreakTheNextReceive) {
    NetSocket a, b, gone;
    ASSERT_EQ(netSocketOpen(&a, 0), 1);
    ASSERT_EQ(netSocketOpen(&b, 0), 1);
    ASSERT_EQ(netSocketOpen(&gone, 0), 1);
    // The port is read while the socket is still open, then freed, which gives an address where
    // nobody listens.
    const NetAddress goneAddr = netAddressLoopback(gone.port);
    netSocketClose(&gone);
    const NetAddress bAddr = netAddressLoopback(b.port);
    // The send counts as done once the datagram is handed over. The system may report the refusal
    // on a later call, and that must read as "nothing waits".
    EXPECT_EQ(netSocketSendTo(&a, &goneAddr, (const u8 *)"x", 1), 1);
    u8 buf[16];
    NetAddress from;
    EXPECT_EQ(netSocketRecvFrom(&a, &from, buf, sizeof buf), -1); // nothing waits
    const NetAddress aAddr = netAddressLoopback(a.port);
    EXPECT_EQ(netSocketSendTo(&b, &aAddr, (const u8 *)"hi", 2), 1);
    s32 n = -1;
    // Tries up to 200 times, 1 ms apart; a negative result means no data yet.
    for (int i = 0; i < 200 && n < 0; i++) {
        n = netSocketRecvFrom(&a, &from, buf, sizeof buf);
        if (n < 0) usleep(1000);
    }
    ASSERT_EQ(n, 2);
    EXPECT_EQ(memcmp(buf, "hi", 2), 0);
    EXPECT_TRUE(netAddressEqual(&from, &bAddr));

    // A datagram longer than the buffer is refused, never handed up cut;
    // it is taken off the socket, so the one behind it still arrives.
    EXPECT_EQ(netSocketSendTo(&b, &aAddr, (const u8 *)"0123456789", 10), 1);
    EXPECT_EQ(netSocketSendTo(&b, &aAddr, (const u8 *)"ok", 2), 1);
    // The two receives below do not retry, so both datagrams need time to arrive.
    usleep(2000);
    // With room for 4 bytes, the 10-byte datagram is refused but its sender is still filled in.
    EXPECT_EQ(netSocketRecvFrom(&a, &from, buf, 4), NET_SOCKET_TOO_LONG);
    EXPECT_TRUE(netAddressEqual(&from, &bAddr));
    EXPECT_EQ(netSocketRecvFrom(&a, &from, buf, 4), 2);
    netSocketClose(&a);
    netSocketClose(&b);
    // On a closed socket a receive looks like an empty one, and a send reports 0.
    EXPECT_EQ(netSocketRecvFrom(&a, &from, buf, sizeof buf), -1);
    EXPECT_EQ(netSocketSendTo(&a, &aAddr, buf, 1), 0);
}
