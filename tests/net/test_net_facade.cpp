// The netplay facade over the scripted transport: the exit message by
// session state, the member and state copies, the frame readers over
// lockstep's applied frames, and the tick gate's bounded busy wait.
#include "net/net_test_util.h"

#include "net/net_facade.h"
#include "net/net_lockstep.h"
#include "net/net_session.h"
#include "port_joy.h"
#include "port_net.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace net_facade_test {

namespace {

const u32 kMatch = 0x0A0B0C0D;

// An 'I' from peer 2 (slot 1) with one frame for tick t.
std::vector<u8> oneFrame(s32 t, const NetFrame &f) { return netTestFramesMessage('I', kMatch, t, {f}); }

s32 slotOfPeer(s32 peer) { return peer == 2 ? 1 : -1; }
s32 peerInSlot(s32 slot) { return slot == 1 ? 2 : slot == 0 ? 1 : 0; }

// A clock that moves 0.25 ms at every reading, so a busy wait ends.
double sSteppingMs;
double steppingClock(void) {
    sSteppingMs += 0.25;
    return sSteppingMs;
}

class NetFacade : public NetFixture {
  protected:
    void SetUp() override {
        NetFixture::SetUp();
        unsetenv("QV_NETWAIT");
        setenv("QV_ROLLBACK", "0", 1);
        portNetTestRereadWait();
        memset(samples, 0, sizeof samples);
    }
    void TearDown() override {
        netLockstepEnd();
        unsetenv("QV_NETWAIT");
        unsetenv("QV_ROLLBACK");
        portNetTestRereadWait();
        NetFixture::TearDown();
    }
    // Two players, this machine P1, input delay 1: tick 0 runs on the
    // neutral frames, tick 1 needs P2's frame.
    void beginTwoPlayers(void) {
        NetLockstepConfig cfg;
        memset(&cfg, 0, sizeof cfg);
        cfg.matchId = kMatch;
        cfg.players = 2;
        cfg.localSlot = 0;
        cfg.inputDelay = 1;
        cfg.hooks.slotOfPeer = slotOfPeer;
        cfg.hooks.peerInSlot = peerInSlot;
        netLockstepBegin(&cfg);
    }
    void play(void) { last = netLockstepPlayback(samples, last); }
    contsample samples[JOY_RING_SAMPLES];
    s32 last = 0;
};

TEST_F(NetFacade, ExitMessageFollowsTheSession) {
    EXPECT_EQ(portNetExitMessage(), nullptr); // idle

    portNetJoin("10.0.0.2:27077"); // the join still opens
    ASSERT_EQ(portNetState(), NET_SESSION_OPENING);
    EXPECT_STREQ(portNetExitMessage(), "Exiting multiplayer, left the server");
    tick();
    ASSERT_EQ(portNetInLobby(), 1);
    EXPECT_STREQ(portNetExitMessage(), "Exiting multiplayer, left the server");

    portNetLeave();
    EXPECT_EQ(portNetExitMessage(), nullptr);
    portNetHost("Den");
    tick();
    ASSERT_EQ(portNetIsHost(), 1);
    EXPECT_STREQ(portNetExitMessage(), "Exiting multiplayer, server closed");
}

TEST_F(NetFacade, MembersAndTheirStateBlobs) {
    portNetSetName("Ann");
    hostRoom();
    event(NET_EV_PEER_JOINED, 2, "Bob");
    tick();

    // A slot's question without a record to fill.
    EXPECT_EQ(portNetMemberInSlot(1, nullptr), 1);
    EXPECT_EQ(portNetMemberInSlot(2, nullptr), 0);
    PortNetMemberInfo info;
    memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(portNetMemberInSlot(2, &info), 0);

    ASSERT_EQ(portNetMemberInSlot(0, &info), 1);
    EXPECT_STREQ(info.name, "Ann");
    EXPECT_EQ(info.isHost, 1);
    EXPECT_EQ(info.isYou, 1);
    EXPECT_EQ(info.link, 3);

    ASSERT_EQ(portNetMemberInSlot(1, &info), 1);
    EXPECT_STREQ(info.name, "Bob");
    EXPECT_EQ(info.isHost, 0);
    EXPECT_EQ(info.isYou, 0);
    EXPECT_EQ(info.link, 0); // still connecting
    EXPECT_EQ(info.rtt, -1);
    event(NET_EV_LINK, 2, nullptr, NET_LINK_RELAYED);
    event(NET_EV_RTT, 2, nullptr, 42);
    tick();
    ASSERT_EQ(portNetMemberInSlot(1, &info), 1);
    EXPECT_EQ(info.link, 2);
    EXPECT_EQ(info.rtt, 42);

    // State blobs: an empty slot, a member without one, one with one.
    int len = 99;
    EXPECT_EQ(portNetMemberState(3, &len), nullptr);
    EXPECT_EQ(len, 0);
    len = 99;
    EXPECT_EQ(portNetMemberState(1, &len), nullptr);
    EXPECT_LE(len, 0);
    const u8 mine[3] = {7, 8, 9};
    portNetPublishMemberState(mine, sizeof mine);
    const u8 *got = (const u8 *)portNetMemberState(0, &len);
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(len, 3);
    EXPECT_EQ(memcmp(got, mine, 3), 0);
}

TEST_F(NetFacade, FrameReadersReadTheAppliedFrame) {
    // No match: no frame.
    int dx = 5, dy = 5, direct = 5;
    float lx = 5, ly = 5, yaw = 5, pitch = 5;
    EXPECT_EQ(portNetFrameDigitalMove(1, &dx, &dy), 0);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    portNetFrameMouse(1, &lx, &ly, &direct, &yaw, &pitch);
    EXPECT_EQ(lx, 0.0f);
    EXPECT_EQ(direct, 0);
    EXPECT_EQ(yaw, 0.0f);
    EXPECT_EQ(portNetFrameAimScale(1), 1.0f);

    struct Case {
        f32 aimScale;
        u8 direct;
        s8 moveX, moveY;
        f32 wantAim;
    };
    const Case cases[] = {
        {0.0f, 0, 0, 0, 1.0f},      // a truncated frame's scale reads as neutral
        {-0.0f, 1, 1, 0, 1.0f},
        {-2.5f, 0, 0, -1, 1.0f},
        {0.5f, 1, -1, 1, 0.5f},
        {NAN, 0, 0, 0, 1.0f},
    };
    beginTwoPlayers();
    ASSERT_EQ(netLockstepAdmit(), 1);
    play(); // tick 0: neutral
    s32 t = 1;
    for (const Case &c : cases) {
        NetFrame f;
        netFrameNeutral(&f);
        f.aimScale = c.aimScale;
        f.mouseDirect = c.direct;
        f.moveX = c.moveX;
        f.moveY = c.moveY;
        f.lookX = 1.5f;
        f.lookY = -2.0f;
        f.yaw = 30.0f;
        f.pitch = -10.0f;
        message(2, oneFrame(t, f), NET_CH_UNRELIABLE);
        ASSERT_EQ(netLockstepAdmit(), 1) << "tick " << t;
        play();
        SCOPED_TRACE(t);
        EXPECT_EQ(portNetFrameAimScale(1), c.wantAim);
        EXPECT_EQ(portNetFrameDigitalMove(1, &dx, &dy), c.moveX != 0 || c.moveY != 0);
        EXPECT_EQ(dx, c.moveX);
        EXPECT_EQ(dy, c.moveY);
        portNetFrameMouse(1, &lx, &ly, &direct, &yaw, &pitch);
        EXPECT_EQ(lx, 1.5f);
        EXPECT_EQ(ly, -2.0f);
        EXPECT_EQ(direct, c.direct);
        EXPECT_EQ(yaw, c.direct ? 30.0f : 0.0f); // the view change counts only in direct mode
        EXPECT_EQ(pitch, c.direct ? -10.0f : 0.0f);
        t++;
    }
    EXPECT_EQ(portNetFrameAimScale(2), 1.0f); // beyond the player count
    EXPECT_EQ(portNetFrameDigitalMove(-1, &dx, &dy), 0);
}

TEST_F(NetFacade, TickGateAsksOnceOrWaitsItsTime) {
    netCoreTestSetClock(steppingClock);
    beginTwoPlayers();
    ASSERT_EQ(portNetTickReady(), 1);
    play(); // tick 1 now waits on P2

    struct Case {
        const char *wait; // null: unset
        double leastMs, mostMs;
        bool once;
    };
    const Case cases[] = {
        {"0", 0, 1, true},
        {"-3", 0, 1, true},
        {nullptr, 4, 6, false},
        {"10", 10, 12, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wait ? c.wait : "unset");
        if (c.wait) setenv("QV_NETWAIT", c.wait, 1);
        else unsetenv("QV_NETWAIT");
        portNetTestRereadWait();
        const int before = fakeNet().updates;
        const double from = sSteppingMs;
        EXPECT_EQ(portNetTickReady(), 0);
        const int asked = fakeNet().updates - before; // each admission pumps the network once
        const double waited = sSteppingMs - from;
        if (c.once) EXPECT_EQ(asked, 1);
        else EXPECT_GT(asked, 2);
        EXPECT_GE(waited, c.leastMs);
        EXPECT_LE(waited, c.mostMs);
    }

    // P2's frame arrives: the first admission lets the tick run.
    unsetenv("QV_NETWAIT");
    portNetTestRereadWait();
    NetFrame f;
    netFrameNeutral(&f);
    message(2, oneFrame(1, f), NET_CH_UNRELIABLE);
    const int before = fakeNet().updates;
    EXPECT_EQ(portNetTickReady(), 1);
    EXPECT_EQ(fakeNet().updates - before, 1);
}

} // namespace

} // namespace net_facade_test
