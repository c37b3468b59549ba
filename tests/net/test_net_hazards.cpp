// Hostile or careless peers: texts that look like formats, chat that forges
// lines, names that impersonate, numbers from the wire that index tables.
#include "net/net_test_util.h"

#include "net/net_lan.h"
#include "net/net_session.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

// Feeds misleading or malformed input to the network session by two routes and checks what it lets
// through. For raw packets, joinRawHost makes the session join a loopback socket, and rawSend then
// delivers hand-built replies to the port that the HELLO came from, so joinRawHost has to run
// first. The other tests open a room and inject peer events and messages. On both routes tick()
// runs after the input, before the status, log, chat, names or slots are read back.
class NetHazards : public NetFixture {
  protected:
    static std::vector<u8> withString(char type, const std::string &s) {
        // The length travels in one byte, so s may hold at most 255 characters: "hi" gives type,
        // 2, 'h', 'i'.
        std::vector<u8> m = {(u8)type, (u8)s.size()};
        m.insert(m.end(), s.begin(), s.end());
        return m;
    }
    // The session joins a host played by a plain socket of the test's own,
    // over the real "lan" transport; returns the nonce of its HELLO.
    u32 joinRawHost(void) {
        netCoreTestReset();
        EXPECT_EQ(netCoreUseTransport(netTransportLan()), 1);
        rawFd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in sa = {};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(rawFd, (sockaddr *)&sa, sizeof sa), 0);
        // The bind asked for port 0, so the kernel chose one; only getsockname reveals it for the
        // join address.
        socklen_t len = sizeof sa;
        getsockname(rawFd, (sockaddr *)&sa, &len);
        // Without O_NONBLOCK a missing HELLO would hang recvfrom; this way the loop gives up after
        // 100 tries about 1 ms apart.
        fcntl(rawFd, F_SETFL, fcntl(rawFd, F_GETFL) | O_NONBLOCK);
        netSessionJoin(("127.0.0.1:" + std::to_string(ntohs(sa.sin_port))).c_str());
        tick();
        u8 buf[256];
        sockaddr_in from = {};
        len = sizeof from;
        for (int i = 0; i < 100; i++) {
            const ssize_t n = recvfrom(rawFd, buf, sizeof buf, 0, (sockaddr *)&from, &len);
            // The kind byte follows the four magic bytes and the little-endian nonce fills bytes 5
            // to 8, hence at least 9 bytes; 2A 01 00 00 reads as 298.
            if (n >= 9 && buf[4] == 3) {
                guestPort = ntohs(from.sin_port);
                return (u32)buf[5] | (u32)buf[6] << 8 | (u32)buf[7] << 16 | (u32)buf[8] << 24;
            }
            usleep(1000);
        }
        ADD_FAILURE() << "no HELLO";
        return 0;
    }
    void rawSend(const std::vector<u8> &b) {
        sockaddr_in sa = {};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(guestPort);
        sendto(rawFd, b.data(), b.size(), 0, (sockaddr *)&sa, sizeof sa);
        // Gives the datagram time to reach the session's socket before the caller's next tick.
        usleep(1000);
    }
    void TearDown() override {
        netSessionLeave();
        if (rawFd >= 0) close(rawFd);
        NetFixture::TearDown();
    }
    int rawFd = -1;
    u16 guestPort = 0;
};

TEST_F(NetHazards, RefusalReasonIsShownNotFormatted) {
    const u32 nonce = joinRawHost();
    std::vector<u8> refuse = {'Q', 'V', 'L', '1', 5};
    le32(refuse, nonce);
    const std::string reason = "%n%s%x";
    refuse.push_back((u8)reason.size());
    refuse.insert(refuse.end(), reason.begin(), reason.end());
    rawSend(refuse);
    testing::internal::CaptureStderr();
    tick();
    const std::string log = testing::internal::GetCapturedStderr();
    // Used as a format, the reason would make %n and %s follow arguments that were never passed;
    // it has to come out character for character.
    EXPECT_STREQ(netSessionStatus(), "%n%s%x");
    EXPECT_EQ(netSessionState(), NET_SESSION_IDLE);
    EXPECT_NE(log.find("qv: net: %n%s%x\n"), std::string::npos);
}

TEST_F(NetHazards, WelcomeWithoutAGuestIdIsIgnored) {
    const u32 nonce = joinRawHost();
    // Each WELCOME carries the right nonce, so only the id can disqualify it: 0, the host's own id
    // 1, or a value that is -1 when read as signed.
    for (u32 self : {0u, 1u, 0xFFFFFFFFu}) {
        std::vector<u8> w = {'Q', 'V', 'L', '1', 4};
        le32(w, nonce);
        le32(w, self);
        le32(w, 1);
        w.push_back(0);
        rawSend(w);
    }
    tick();
    EXPECT_EQ(netSessionState(), NET_SESSION_OPENING);
    EXPECT_EQ(netLanTestState()->role, LAN_ROLE_JOINING);
}

TEST_F(NetHazards, ChatCannotForgeASecondLine) {
    hostRoom();
    netSessionSetName("Ann");
    event(NET_EV_PEER_JOINED, 2, "Bob");
    tick();
    message(2, withString('C', "hi\nAnn: pw?"));
    tick();
    EXPECT_EQ(netSessionChatCount(), 1);
    // The line break is removed, not turned into a space, so the forged text stays behind Bob's
    // name.
    EXPECT_STREQ(netSessionChatLine(0), "Bob: hiAnn: pw?");
    netSessionSay("ok\r\nBob: yes");
    const auto c = fakeSentOfType('C');
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(std::string(c[0].bytes.begin() + 2, c[0].bytes.end()), "okBob: yes");
    // Index 0 is the newest line: it held Bob's message before this one.
    EXPECT_STREQ(netSessionChatLine(0), "Ann: okBob: yes");
}

TEST_F(NetHazards, NoMemberTakesAnothersName) {
    setenv("QV_NETNAME", "Ann", 1);
    hostRoom();
    event(NET_EV_PEER_JOINED, 2, "Bob");
    event(NET_EV_PEER_JOINED, 3, "ann"); // a newcomer under a taken name
    tick();
    // Names are compared without regard to case; a clashing newcomer gets its peer id as a tag,
    // while a member's clashing rename is refused outright.
    EXPECT_STREQ(netSessionMember(3)->name, "ann#3");
    testing::internal::CaptureStderr();
    message(2, withString('P', "ANN"));
    tick();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(netSessionMember(2)->name, "Bob");
    EXPECT_NE(log.find("qv: net: Bob may not take the name ANN: another member has it\n"), std::string::npos);
    // Nor does this machine rename itself to a member's name.
    unsetenv("QV_NETNAME");
    netSessionTestReset();
    // Empties the record of sent messages so that the count of 'P' below covers only the second
    // room.
    fakeNet().sent.clear();
    hostRoom();
    event(NET_EV_PEER_JOINED, 2, "Bob");
    tick();
    testing::internal::CaptureStderr();
    netSessionSetName("BOB");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("qv: net: the name BOB is taken in this lobby\n"),
              std::string::npos);
    EXPECT_STREQ(netSessionMember(1)->name, "Agent");
    EXPECT_TRUE(fakeSentOfType('P').size() == 1u); // only the newcomer's greeting
    // A long taken name is cut to make room for its tag.
    message(2, withString('P', "Bobbbbbbbbbbbbbbbbbb"));
    tick();
    event(NET_EV_PEER_JOINED, 4, "Bobbbbbbbbbbbbbbbbbbbbbbb");
    tick();
    EXPECT_STREQ(netSessionMember(4)->name, "Bobbbbbbbbbbbbbbbb#4");
}

TEST_F(NetHazards, LobbyStateSlotsOutsideTheTableAreSkipped) {
    joinRoom(2);
    event(NET_EV_PEER_PRESENT, 1, "Ann");
    tick();
    const struct {
        u8 slot;
        s32 local;
    } cases[] = {{7, -1}, {3, 3}, {4, 3}, {255, -1}, {2, 2}, {254, 2}};
    // The cases build on each other, as a skipped slot leaves the previous one standing: 3 is
    // accepted, 4 keeps 3, 255 clears it to -1, 2 is accepted and 254 keeps 2.
    for (const auto &c : cases) {
        std::vector<u8> l = {'L', 1};
        le32(l, 2);
        l.push_back(c.slot);
        l.push_back(0);
        message(1, l);
        tick();
        EXPECT_EQ(netSessionLocalSlot(), c.local) << (int)c.slot;
    }
    // An 'L' cut short changes nothing.
    message(1, {'L', 2, 2, 0, 0, 0, 0, 1});
    tick();
    EXPECT_EQ(netSessionLocalSlot(), 2);
}
