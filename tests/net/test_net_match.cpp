// Match start and end over the scripted transport: the host's 'G', a
// guest's acceptance rules, the input delay choice, the stage begin that
// starts lockstep, the give-up that ends the match for everyone, and an
// 'E' in each phase of a match (it ends the match once).
#include "net/net_test_util.h"

#include "game/menu/menu_frontend.h"
#include "game/menu/mpsetup.h"
#include "net/net_lockstep.h"
#include "net/net_match.h"
#include "net/net_session.h"
#include "port_joy.h"
#include "port_net.h"

#include <stdlib.h>
#include <string.h>

namespace {

std::vector<u8> startMsg(u32 id, u64 seed, u8 delay, u16 len, size_t bytes) {
    std::vector<u8> m = {'G'};
    le32(m, id);
    le32(m, (u32)seed);
    le32(m, (u32)(seed >> 32));
    m.push_back(delay);
    m.push_back((u8)len);
    m.push_back((u8)(len >> 8));
    for (size_t i = 0; i < bytes; i++) m.push_back((u8)(i + 1));
    return m;
}

class NetMatch : public NetFixture {
  protected:
    void SetUp() override {
        NetFixture::SetUp();
        netMatchTestReset();
        unsetenv("QV_NETDELAY");
        setenv("QV_ROLLBACK", "0", 1);
        keepMode = gamemode;
    }
    void TearDown() override {
        netMatchStageEnd();
        netMatchTestReset();
        gamemode = keepMode;
        unsetenv("QV_NETDELAY");
        unsetenv("QV_ROLLBACK");
        NetFixture::TearDown();
    }
    // A guest in a room hosted by peer 1, with Bob's "L" giving slots.
    void guestInRoom(void) {
        joinRoom(2);
        message(1, netTestLobbyStateTwoMembers());
        tick();
    }
    s32 keepMode = 0;
};

TEST_F(NetMatch, GuestTakesOnlyTheHostsWellFormedStart) {
    guestInRoom();
    u8 buf[64];
    message(3, startMsg(7, 9, 4, 5, 5)); // not the host
    message(1, startMsg(7, 9, 4, 0, 0)); // L 0
    message(1, startMsg(7, 9, 4, 4097, 4097));
    message(1, startMsg(7, 9, 4, 6, 5)); // cut short
    tick();
    EXPECT_EQ(netMatchTakeStart(buf, sizeof buf), 0);

    testing::internal::CaptureStderr();
    message(1, startMsg(0xA0B0C0D0, 0x1122334455667788ull, 6, 5, 5));
    tick();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("qv: net: the host started match 2695938256\n"),
              std::string::npos);
    EXPECT_EQ(netMatchTakeStart(buf, 4), 0); // too small: stays pending
    EXPECT_EQ(netMatchTakeStart(buf, sizeof buf), 5);
    EXPECT_EQ(memcmp(buf, "\x01\x02\x03\x04\x05", 5), 0);
    EXPECT_EQ(netMatchTakeStart(buf, sizeof buf), 0); // once
}

TEST_F(NetMatch, DelayByteOutsideTwoToThirtyFallsBack) {
    guestInRoom();
    setenv("QV_NETDELAY", "7", 1);
    for (u8 delay : {1, 31, 2, 30}) {
        message(1, startMsg(7, 9, delay, 1, 1));
        tick();
        u8 buf[4];
        ASSERT_EQ(netMatchTakeStart(buf, sizeof buf), 1);
        // The stage the menus chose starts the match: its delay shows.
        gamemode = GAMEMODE_MULTI;
        selected_num_players = 2;
        testing::internal::CaptureStderr();
        netMatchStageBegin(selected_stage);
        const std::string log = testing::internal::GetCapturedStderr();
        const int want = delay == 1 || delay == 31 ? 7 : delay;
        EXPECT_NE(log.find(", you are P2, input delay " + std::to_string(want) + " ticks (" +
                           std::to_string(want * 1000 / 60) + " ms)\n"),
                  std::string::npos)
            << log;
        netMatchStageEnd();
    }
}

TEST_F(NetMatch, InputDelayChoice) {
    hostRoom();
    event(NET_EV_PEER_JOINED, 2, "Bob");
    event(NET_EV_PEER_JOINED, 3, "Cy");
    tick();
    struct Case {
        const char *delayEnv;
        const char *rollbackEnv;
        int rttBob, rttCy, linkCy;
        int ticks;
    } cases[] = {
        {nullptr, nullptr, 30, 10, NET_LINK_DIRECT, 2}, // rollback on
        {"0", "0", 30, 10, NET_LINK_DIRECT, 4},         // 0 is no delay: ignored
        {"60", "0", 30, 10, NET_LINK_DIRECT, 4},
        {"59", "0", 30, 10, NET_LINK_DIRECT, 59},
        {nullptr, "0", 30, 10, NET_LINK_DIRECT, 4},     // 50 ms
        {nullptr, "0", 80, 60, NET_LINK_DIRECT, 8},     // 125 ms
        {nullptr, "0", 1000, 1000, NET_LINK_DIRECT, 30}, // 1520 ms
        {nullptr, "0", 10, 20, NET_LINK_RELAYED, 7},    // (100 + 10) x 3/4 + 20 = 102 ms
        {nullptr, "0", -1, -1, NET_LINK_DIRECT, 4},
    };
    for (const Case &c : cases) {
        if (c.delayEnv) setenv("QV_NETDELAY", c.delayEnv, 1);
        else unsetenv("QV_NETDELAY");
        if (c.rollbackEnv) setenv("QV_ROLLBACK", c.rollbackEnv, 1);
        else unsetenv("QV_ROLLBACK");
        event(NET_EV_RTT, 2, nullptr, c.rttBob);
        event(NET_EV_RTT, 3, nullptr, c.rttCy);
        event(NET_EV_LINK, 3, nullptr, c.linkCy);
        tick();
        EXPECT_EQ(netMatchInputDelay(), c.ticks) << c.rttBob << "/" << c.rttCy;
    }
    testing::internal::CaptureStderr();
    event(NET_EV_RTT, 2, nullptr, 80);
    event(NET_EV_RTT, 3, nullptr, 60);
    event(NET_EV_LINK, 3, nullptr, NET_LINK_DIRECT);
    tick();
    netMatchInputDelay();
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "qv: net: slow links (round trips 80 / 60 ms): input delay 125 ms\n"),
              std::string::npos);
}

TEST_F(NetMatch, HostStartsAndAGiveUpEndsItForEveryone) {
    hostRoom();
    event(NET_EV_PEER_JOINED, 2, "Bob");
    tick();
    gamemode = GAMEMODE_MULTI;
    netMatchHostStart();
    const auto g = fakeSentOfType('G');
    ASSERT_EQ(g.size(), 1u);
    const std::vector<u8> &m = g[0].bytes;
    ASSERT_GE(m.size(), 17u);
    EXPECT_EQ(g[0].peer, 0);
    EXPECT_EQ(g[0].ch, NET_CH_RELIABLE);
    EXPECT_EQ(m[13], 4); // round trips unknown: 20 ms
    const size_t len = m[14] | m[15] << 8;
    EXPECT_EQ(m.size(), 16 + len);
    EXPECT_STREQ(netSessionStatus(), "starting the match");
    const u32 id = m[1] | m[2] << 8 | m[3] << 16 | (u32)m[4] << 24;

    // The host takes its own record like a guest.
    std::vector<u8> rec(4096);
    ASSERT_EQ(netMatchTakeStart(rec.data(), (s32)rec.size()), (s32)len);
    EXPECT_EQ(memcmp(rec.data(), m.data() + 16, len), 0);
    netMatchStageBegin(selected_stage + 1); // another stage: stays armed
    EXPECT_FALSE(netMatchActive());
    testing::internal::CaptureStderr();
    netMatchStageBegin(selected_stage);
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(netMatchActive());
    EXPECT_NE(log.find("qv: net: match " + std::to_string(id) + " on stage " + std::to_string(selected_stage) +
                       ": 2 players, you are P1, input delay 4 ticks (66 ms)\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(joyGetContDataIndex(), 1);

    // An 'E' for another match changes nothing.
    std::vector<u8> e = {'E'};
    le32(e, id + 1);
    message(2, e);
    tick();
    EXPECT_EQ(netMatchTakeEnd(), 0);

    // Bob has loaded the stage (his first 'I'), then stops sending: after
    // 15 s this machine gives up on him, and ends the match for everyone
    // rather than play on alone.
    NetFrame neutral;
    netFrameNeutral(&neutral);
    message(2, netTestFramesMessage('I', id, 0, {neutral}), NET_CH_UNRELIABLE);
    contsample samples[JOY_RING_SAMPLES];
    memset(samples, 0, sizeof samples);
    s32 last = 0;
    for (int i = 0; i < 4 && netLockstepAdmit(); i++) last = netLockstepPlayback(samples, last);
    EXPECT_EQ(netLockstepTick(), 4);
    testing::internal::CaptureStderr();
    gNetTestNowMs = 100.0;
    EXPECT_EQ(netLockstepAdmit(), 0);
    gNetTestNowMs = 15101.0;
    netLockstepAdmit();
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: net: P2 (Bob) stopped sending input - the match ends for everyone\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("qv: net: leaving match " + std::to_string(id) + ": it ends for everyone\n"),
              std::string::npos)
        << log;
    const auto end = fakeSentOfType('E');
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].bytes, (std::vector<u8>{'E', m[1], m[2], m[3], m[4]}));
    EXPECT_EQ(portNetTakeMatchEnd(), 1);
    EXPECT_EQ(portNetTakeMatchEnd(), 0);

    // It ends once: a second give-up or a peer's end of it changes nothing.
    netMatchRequestEnd();
    e = {'E'};
    le32(e, id);
    message(2, e);
    tick();
    EXPECT_EQ(fakeSentOfType('E').size(), 1u);
    EXPECT_EQ(netMatchTakeEnd(), 0);

    testing::internal::CaptureStderr();
    netMatchStageEnd();
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: net: match " + std::to_string(id) + " over after 4 ticks (1 stalls, 0 desyncs)\n"),
              std::string::npos)
        << log;
    EXPECT_FALSE(netMatchActive());
    EXPECT_EQ(joyGetContDataIndex(), 0);
}

TEST_F(NetMatch, GuestStartMessageFromANonHostOrWithoutSlot) {
    // A guest's own start does nothing: only the host starts.
    guestInRoom();
    netMatchHostStart();
    EXPECT_TRUE(fakeSentOfType('G').empty());
}

// An 'E' of the match in each phase on a guest: before the record is
// taken it is not started; while the stage loads the match ends as soon as
// it begins; while it runs it ends; after this machine ended it, nothing
// more (one end, one "The match is over").
TEST_F(NetMatch, AnEndInEachPhaseEndsTheMatchOnce) {
    enum Phase { PENDING, LOADING, PLAYING, ENDED_HERE };
    struct Case {
        Phase phase;
        const char *line; // "%u" is the match id
        s32 ends;         // end flags taken after the stage begin
    } cases[] = {
        {PENDING, "qv: net: peer 1 left match %u before it started here: it is not started\n", 0},
        {LOADING, "qv: net: peer 1 left match %u while this machine loads it: it ends\n", 1},
        {PLAYING, "qv: net: peer 1 left match %u: it ends\n", 1},
        {ENDED_HERE, nullptr, 1},
    };
    guestInRoom();
    gamemode = GAMEMODE_MULTI;
    selected_num_players = 2;
    u32 id = 40;
    for (const Case &c : cases) {
        SCOPED_TRACE((int)c.phase);
        id++;
        message(1, startMsg(id, 9, 2, 1, 1));
        tick();
        std::vector<u8> e = {'E'};
        le32(e, id);
        u8 buf[4];
        testing::internal::CaptureStderr();
        if (c.phase == PENDING) {
            message(1, e);
            tick();
        }
        const s32 taken = netMatchTakeStart(buf, sizeof buf);
        EXPECT_EQ(taken, c.phase == PENDING ? 0 : 1);
        if (c.phase == LOADING) {
            message(1, e);
            tick();
        }
        netMatchStageBegin(selected_stage);
        EXPECT_EQ(netMatchActive(), taken != 0);
        if (c.phase == ENDED_HERE) netMatchRequestEnd();
        if (c.phase == PLAYING || c.phase == ENDED_HERE) {
            message(1, e);
            tick();
        }
        s32 ends = 0;
        while (netMatchTakeEnd()) ends++;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ends, c.ends);
        if (c.line) {
            char want[128];
            snprintf(want, sizeof want, c.line, (unsigned)id);
            EXPECT_NE(log.find(want), std::string::npos) << log;
        }
        EXPECT_EQ(log.find("left match"), log.rfind("left match")) << log;
        netMatchStageEnd();
    }
}

// The tick summary comes when its tick is final, with the state at that
// tick's start and the number of fingerprints compared.
TEST_F(NetMatch, TheTickSummaryWaitsForItsTickToBeFinal) {
    hostRoom();
    event(NET_EV_PEER_JOINED, 2, "Bob");
    tick();
    gamemode = GAMEMODE_MULTI;
    selected_num_players = 2;
    setenv("QV_NETDELAY", "2", 1);
    netMatchHostStart();
    const auto g = fakeSentOfType('G');
    ASSERT_EQ(g.size(), 1u);
    const u32 id = g[0].bytes[1] | g[0].bytes[2] << 8 | g[0].bytes[3] << 16 | (u32)g[0].bytes[4] << 24;
    std::vector<u8> rec(4096);
    ASSERT_GT(netMatchTakeStart(rec.data(), (s32)rec.size()), 0);
    netMatchStageBegin(selected_stage);
    ASSERT_TRUE(netMatchActive());
    NetFrame neutral;
    netFrameNeutral(&neutral);
    contsample samples[JOY_RING_SAMPLES];
    memset(samples, 0, sizeof samples);
    s32 last = 0;
    testing::internal::CaptureStderr();
    // The host's frames come 8 at a time; every tick runs once they are in.
    for (s32 first = 0; first < 608; first += 8) {
        message(2, netTestFramesMessage('I', id, first, std::vector<NetFrame>(8, neutral)), NET_CH_UNRELIABLE);
        while (netLockstepTick() < first + 8 && netLockstepAdmit()) last = netLockstepPlayback(samples, last);
        if (first == 64) netLockstepRewind(50); // a re-run passes tick 60 again
    }
    // A wrong guess of tick 600's own input runs that final tick again.
    netLockstepRewind(600);
    message(2, netTestFramesMessage('I', id, 608, std::vector<NetFrame>(8, neutral)), NET_CH_UNRELIABLE);
    while (netLockstepTick() < 616 && netLockstepAdmit()) last = netLockstepPlayback(samples, last);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(netLockstepTick(), 616);
    EXPECT_NE(log.find("qv: net: match tick 600 | stalls "), std::string::npos) << log;
    EXPECT_NE(log.find(" | desyncs 0 of 0 checked | dropped 0 |"), std::string::npos) << log;
    EXPECT_EQ(log.find("qv: net: match tick 600"), log.rfind("qv: net: match tick 600")) << log;
    EXPECT_EQ(log.find("lockstep running"), log.rfind("lockstep running")) << log;
    EXPECT_EQ(log.find("stopped sending"), std::string::npos) << log;
}

} // namespace
