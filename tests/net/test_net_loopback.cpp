// The loopback transport on the fake clock: hosting's events, the simulated
// member's answers and their lag, who it hears, and the refused join.
#include "net/net_test_util.h"

#include "net/net_frame.h"

#include <string.h>

namespace {

// Drives the loopback transport through its function table, on a clock that moves only when a test
// writes gNetTestNowMs, so a lag can be checked to a fraction of a millisecond. Tests act through
// open, host, send and join, then read the results back through events() and recv(). SetUp leaves
// the room and drains old events, so a test doesn't see what an earlier one left.
class NetLoopback : public ::testing::Test {
  protected:
    void SetUp() override {
        gNetTestNowMs = 1000.0;
        netCoreTestSetClock(netTestClock);
        t = netTransportLoopback();
        ASSERT_NE(t, nullptr);
        t->leave();
        NetEvent ev;
        while (t->pollEvent(&ev)) {
        }
        netLoopbackSetLag(0);
    }
    void TearDown() override {
        t->leave();
        netLoopbackSetLag(0);
        netCoreTestSetClock(nullptr);
    }
    // Empties the queue, so a second call returns only what was queued after the first.
    std::vector<NetEvent> events() {
        std::vector<NetEvent> out;
        NetEvent ev;
        while (t->pollEvent(&ev)) out.push_back(ev);
        return out;
    }
    // The next message due now: its bytes (empty when none), sender, channel.
    std::vector<u8> recv(s32 *from = nullptr, NetChannel *ch = nullptr) {
        u8 buf[NET_MSG_MAX];
        s32 f = -1;
        NetChannel c = NET_CH_RELIABLE;
        const s32 n = t->recv(&f, &c, buf, sizeof buf);
        // With nothing due, from and ch stay as the caller set them.
        if (n < 0) return {};
        if (from) *from = f;
        if (ch) *ch = c;
        return std::vector<u8>(buf, buf + n);
    }
    void send(s32 peer, const std::vector<u8> &m) { t->send(peer, NET_CH_UNRELIABLE, m.data(), (s32)m.size()); }
    const NetTransport *t = nullptr;
};

// Ten bytes: the type, then id and first with the low byte first (0xA1B2C3D4 goes out as D4 C3 B2
// A1), then the count in one byte.
std::vector<u8> header(char type, u32 id, s32 first, s32 count) {
    std::vector<u8> m = {(u8)type};
    for (u32 v : {id, (u32)first})
        for (int i = 0; i < 4; i++) m.push_back((u8)(v >> (8 * i)));
    m.push_back((u8)count);
    return m;
}

// What the simulated member answers: the header and count neutral frames.
std::vector<u8> neutralAnswer(char type, u32 id, s32 first, s32 count) {
    std::vector<u8> m = header(type, id, first, count);
    NetFrame f;
    netFrameNeutral(&f);
    for (s32 i = 0; i < count; i++) {
        u8 buf[NET_FRAME_BYTES];
        NetWriter w;
        netWriterInit(&w, buf, sizeof buf);
        netFrameWrite(&w, &f);
        m.insert(m.end(), buf, buf + w.len);
    }
    return m;
}

TEST_F(NetLoopback, HostingQueuesTheRoomAndTheReadyMemberAfterTheLag) {
    EXPECT_STREQ(t->name, "loopback");
    t->open("build", "Ann");
    std::vector<NetEvent> ev = events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].type, NET_EV_READY);
    t->open("build", "Ann"); // hosting starts from empty queues
    netLoopbackSetLag(200);
    t->host("Den", 4);
    ev = events();
    // A blank event in front makes the indexes below start at 1: three queued events plus this one
    // give 4.
    ev.insert(ev.begin(), NetEvent{});
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[1].type, NET_EV_JOINED);
    EXPECT_EQ(ev[1].self, 1);
    EXPECT_EQ(ev[1].host, 1);
    EXPECT_STREQ(ev[1].text, "Den");
    EXPECT_STREQ(ev[1].lobbyId, "LOOPBACK");
    EXPECT_EQ(ev[2].type, NET_EV_PEER_JOINED);
    EXPECT_EQ(ev[2].peer, 2);
    EXPECT_STREQ(ev[2].text, "Simulated");
    EXPECT_EQ(ev[3].type, NET_EV_LINK);
    EXPECT_EQ(ev[3].peer, 2);
    EXPECT_EQ(ev[3].value, NET_LINK_DIRECT);

    // Hosted at 1000 with a lag of 200, the message is due at 1200: not at 1199, but at exactly
    // 1200.
    gNetTestNowMs += 199.0;
    EXPECT_TRUE(recv().empty());
    gNetTestNowMs += 1.0;
    s32 from = 0;
    // Starts as the other channel, so the check below proves that recv set it.
    NetChannel ch = NET_CH_UNRELIABLE;
    EXPECT_EQ(recv(&from, &ch), (std::vector<u8>{'R', 1}));
    EXPECT_EQ(from, 2);
    EXPECT_EQ(ch, NET_CH_RELIABLE);
}

TEST_F(NetLoopback, TheSimulatedMemberAnswersAfterTheLag) {
    t->host("Den", 4);
    // Taken while the lag is still 0; left queued, it would be read in place of the first answer.
    recv(); // READY
    netLoopbackSetLag(200);
    const u32 id = 0xA1B2C3D4;
    std::vector<u8> frames = header('I', id, 10, 4);
    // Filler unlike the expected neutral frames, so a plain echo would fail the comparison.
    frames.resize(frames.size() + 4 * NET_FRAME_BYTES, 0x55);
    send(2, frames);
    gNetTestNowMs += 199.5;
    EXPECT_TRUE(recv().empty());
    gNetTestNowMs += 0.5;
    NetChannel ch = NET_CH_RELIABLE;
    EXPECT_EQ(recv(nullptr, &ch), neutralAnswer('I', id, 10, 4));
    EXPECT_EQ(ch, NET_CH_UNRELIABLE);

    // A frames request gets one frame back, reliably; a hash comes back as sent.
    std::vector<u8> nack = header('N', id, 7, 0);
    // A request ends after its tick, so the count byte that header() adds comes off, leaving 9
    // bytes.
    nack.pop_back();
    send(0, nack);
    const std::vector<u8> hash = {'K', 1, 2, 3, 4, 5};
    send(0, hash);
    send(0, {'C', 'h', 'i'}); // chat: ignored
    send(0, {'I', 1, 2, 3}); // too short to answer
    // Both answers fall due together and must come out in the order of their requests.
    gNetTestNowMs += 200.0;
    EXPECT_EQ(recv(nullptr, &ch), neutralAnswer('F', id, 7, 1));
    EXPECT_EQ(ch, NET_CH_RELIABLE);
    EXPECT_EQ(recv(), hash);
    EXPECT_TRUE(recv().empty());
}

TEST_F(NetLoopback, OnlyTheSimulatedMemberHearsAndOnlyInARoom) {
    // If this were kept, it would still be queued after the single recv() below and break the
    // first empty check.
    send(2, {'K', 9}); // no room yet
    t->host("Den", 4);
    recv();
    send(3, {'K', 3});
    EXPECT_TRUE(recv().empty());
    send(0, {'K', 0});
    EXPECT_EQ(recv(), (std::vector<u8>{'K', 0}));

    // With no lag the answer is already due, so only leave() can remove it.
    send(2, {'K', 2});
    t->leave(); // the inbox goes with the room
    EXPECT_TRUE(recv().empty());
    send(2, {'K', 2});
    EXPECT_TRUE(recv().empty());

    netLoopbackSetLag(-5);
    t->host("Den", 4);
    EXPECT_EQ(recv(), (std::vector<u8>{'R', 1})); // no lag

    // Drops the events of hosting, so the two counted below come from join and list.
    events();
    t->join("LOOPBACK");
    t->list();
    std::vector<NetEvent> ev = events();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].type, NET_EV_ERROR);
    EXPECT_STREQ(ev[0].text, "the loopback transport can only host");
    EXPECT_EQ(ev[1].type, NET_EV_LOBBY_LIST);
    EXPECT_EQ(ev[1].lobbyCount, 0);
}

} // namespace
