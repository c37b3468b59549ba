// Lockstep over the scripted transport and the fake clock: admission with
// and without guessing, guesses judged by their bytes, the stall's steps and
// what a stall sends again, the loading barrier, the 'I' message's layout,
// the resend window, and what a hostile member's messages can do.
#include "net/net_test_util.h"

#include "net/net_lockstep.h"
#include "net/net_match.h"
#include "port_joy.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <functional>

namespace net_lockstep_test {

namespace {

const u32 kMatch = 0x01020304;

s32 slotOfPeer(s32 peer) { return peer >= 2 && peer <= 4 ? peer - 1 : -1; }
bool gP2Gone = false;
s32 peerInSlot(s32 slot) { return slot >= 0 && slot <= 3 && !(slot == 1 && gP2Gone) ? slot + 1 : 0; }
std::vector<s32> gGaveUp;
void onGiveUp(s32 slot) { gGaveUp.push_back(slot); }

// An 'I' (or 'F') from a peer: frames for first.. and, for 'I', no pacing values.
std::vector<u8> framesMsg(char type, s32 first, const std::vector<NetFrame> &frames, u32 id = kMatch) {
    return netTestFramesMessage(type, id, first, frames);
}

NetFrame neutral(void) {
    NetFrame f;
    netFrameNeutral(&f);
    return f;
}

class NetLockstep : public NetFixture {
  protected:
    void SetUp() override {
        NetFixture::SetUp();
        unsetenv("QV_ROLLBACK");
        unsetenv("QV_RBCHAOS");
        gGaveUp.clear();
        gP2Gone = false;
        memset(samples, 0, sizeof samples);
    }
    void TearDown() override {
        netLockstepEnd();
        netLockstepAllowPrediction(0);
        unsetenv("QV_ROLLBACK");
        unsetenv("QV_RBCHAOS");
        NetFixture::TearDown();
    }
    void begin(s32 players, s32 delay, s32 waitForLoads = 0) {
        NetLockstepConfig cfg;
        memset(&cfg, 0, sizeof cfg);
        cfg.matchId = kMatch;
        cfg.players = players;
        cfg.localSlot = 0;
        cfg.inputDelay = delay;
        cfg.waitForLoads = waitForLoads;
        cfg.hooks.slotOfPeer = slotOfPeer;
        cfg.hooks.peerInSlot = peerInSlot;
        cfg.hooks.onGiveUp = onGiveUp;
        netLockstepBegin(&cfg);
    }
    void play(void) { last = netLockstepPlayback(samples, last); }
    // Runs ticks while admission lets them; the ticks run.
    int runAdmitted(int most) {
        int n = 0;
        while (n < most && netLockstepAdmit()) {
            play();
            n++;
        }
        return n;
    }
    contsample samples[JOY_RING_SAMPLES];
    s32 last = 0;
};

TEST_F(NetLockstep, DelayTwoWaitsWithoutGuessingAndGuessesTwelveWithIt) {
    setenv("QV_ROLLBACK", "0", 1);
    netLockstepAllowPrediction(1);
    begin(2, 2);
    EXPECT_EQ(runAdmitted(100), 2); // ticks 0 and 1 on the neutral frames of the delay
    EXPECT_EQ(netLockstepTick(), 2);
    EXPECT_EQ(netLockstepConfirmed(), 1);
    EXPECT_EQ(fakeSentOfType('I').size(), 2u);

    // Rollback on, but no driver to repair guesses yet: the same wait.
    unsetenv("QV_ROLLBACK");
    netLockstepAllowPrediction(0);
    begin(2, 2);
    EXPECT_EQ(runAdmitted(100), 2);

    netLockstepAllowPrediction(1);
    begin(2, 2);
    EXPECT_EQ(runAdmitted(100), 14); // 12 past confirmed tick 1: up to tick 13
    EXPECT_EQ(netLockstepTick(), 14);
    EXPECT_EQ(netLockstepStats().predicted, 12);
    EXPECT_EQ(netLockstepGuesses(13), 1);
    EXPECT_EQ(netLockstepGuesses(1), 0);
    EXPECT_EQ(netLockstepEpoch() >= 3, true);
}

TEST_F(NetLockstep, GuessesAreJudgedByTheirBytes) {
    netLockstepAllowPrediction(1);
    begin(2, 2);
    EXPECT_EQ(runAdmitted(6), 6); // ticks 0-5: 2-5 on guesses
    EXPECT_EQ(netLockstepRollbackFrom(), -1);

    message(2, framesMsg('I', 2, {neutral()})); // what was guessed: nothing to repair
    tick();
    EXPECT_EQ(netLockstepRollbackFrom(), -1);
    EXPECT_EQ(netLockstepConfirmed(), 2);

    NetFrame pressed = neutral();
    pressed.actionsPressed = 1;
    message(2, framesMsg('I', 4, {pressed})); // out of order: tick 4 first
    tick();
    EXPECT_EQ(netLockstepRollbackFrom(), 4);
    message(2, framesMsg('I', 3, {pressed}));
    tick();
    EXPECT_EQ(netLockstepRollbackFrom(), 3);
    message(2, framesMsg('I', 5, {pressed})); // a later wrong guess keeps the oldest
    tick();
    EXPECT_EQ(netLockstepRollbackFrom(), 3);
    EXPECT_EQ(netLockstepConfirmed(), 5);
    netLockstepRollbackDone(3);
    EXPECT_EQ(netLockstepRollbackFrom(), -1);
    EXPECT_EQ(netLockstepStats().deepest, 3);
}

TEST_F(NetLockstep, BadMessagesChangeNothing) {
    setenv("QV_ROLLBACK", "0", 1);
    begin(2, 2);
    runAdmitted(5);
    std::vector<NetFrame> nine(9, neutral());
    message(2, framesMsg('I', 2, nine));                    // count above 8
    message(2, framesMsg('I', 2, {}));                      // count 0
    message(2, framesMsg('I', 2, {neutral()}, kMatch + 1)); // another match
    message(5, framesMsg('I', 2, {neutral()}));             // a peer without a slot
    std::vector<u8> cut = framesMsg('I', 2, {neutral()});
    cut.resize(cut.size() - 1);
    message(2, cut); // a frame cut short
    message(2, framesMsg('I', 2 + NET_LOCKSTEP_AHEAD, {neutral()})); // too far ahead
    tick();
    EXPECT_EQ(netLockstepConfirmed(), 1);
    message(2, framesMsg('F', 2, {neutral(), neutral()}));
    tick();
    EXPECT_EQ(netLockstepConfirmed(), 3);
}

TEST_F(NetLockstep, StallCountsThenAsksThenLogsThenGivesUp) {
    setenv("QV_ROLLBACK", "0", 1);
    begin(2, 2);
    gNetTestNowMs = 1000.0;
    EXPECT_EQ(runAdmitted(5), 2); // the third admission counts the stall
    EXPECT_EQ(netLockstepStats().stalls, 1);
    EXPECT_EQ(netLockstepAdmit(), 0);
    EXPECT_TRUE(fakeSentOfType('N').empty());
    s32 slot = -1;
    double ms = -1;
    EXPECT_EQ(netLockstepWaiting(&slot, &ms), 1);
    EXPECT_EQ(slot, 1);

    gNetTestNowMs = 1120.0;
    netLockstepAdmit();
    EXPECT_TRUE(fakeSentOfType('N').empty()); // 120 ms is not yet more than 120
    gNetTestNowMs = 1121.0;
    netLockstepAdmit();
    auto n = fakeSentOfType('N');
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].peer, 2);
    EXPECT_EQ(n[0].ch, NET_CH_RELIABLE);
    EXPECT_EQ(n[0].bytes, (std::vector<u8>{'N', 4, 3, 2, 1, 2, 0, 0, 0}));
    const auto in = fakeSentOfType('I');
    ASSERT_EQ(in.size(), 3u); // ticks 0 and 1, then this machine's frames 0-3 again
    EXPECT_EQ(in[2].bytes[5], 0);
    EXPECT_EQ(in[2].bytes[9], 4);
    EXPECT_EQ(in[2].ch, NET_CH_UNRELIABLE);

    testing::internal::CaptureStderr();
    gNetTestNowMs = 1999.0;
    netLockstepAdmit();
    gNetTestNowMs = 2000.0;
    netLockstepAdmit();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("qv: net: tick 2: waiting 1.0 s for P2's input\n"), log.rfind("qv: net: tick"));
    EXPECT_NE(log.find("qv: net: tick 2: waiting 1.0 s for P2's input\n"), std::string::npos) << log;
    EXPECT_EQ(netLockstepStats().stalls, 1); // the same stall

    testing::internal::CaptureStderr();
    gNetTestNowMs = 16000.0;
    EXPECT_EQ(netLockstepAdmit(), 0);
    EXPECT_TRUE(gGaveUp.empty());
    gNetTestNowMs = 16001.0;
    EXPECT_EQ(netLockstepAdmit(), 0);
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: net: P2 stopped sending input - the match ends for everyone\n"), std::string::npos)
        << log;
    EXPECT_EQ(gGaveUp, (std::vector<s32>{1}));
    EXPECT_EQ(netLockstepStats().dropped, 1);
    // From now on P2's ticks are neutral: the game goes on.
    EXPECT_EQ(runAdmitted(3), 3);
    EXPECT_EQ(gGaveUp.size(), 1u);
}

TEST_F(NetLockstep, AnEmptiedSlotIsGivenUpOnAtOnce) {
    setenv("QV_ROLLBACK", "0", 1);
    NetLockstepConfig cfg;
    memset(&cfg, 0, sizeof cfg);
    cfg.matchId = kMatch;
    cfg.players = 2;
    cfg.inputDelay = 2;
    cfg.hooks.slotOfPeer = slotOfPeer;
    cfg.hooks.peerInSlot = [](s32) { return 0; };
    cfg.hooks.onGiveUp = onGiveUp;
    netLockstepBegin(&cfg);
    runAdmitted(5); // its last admission counts the stall
    EXPECT_TRUE(gGaveUp.empty());
    EXPECT_EQ(netLockstepAdmit(), 0); // gone: given up
    EXPECT_EQ(gGaveUp, (std::vector<s32>{1}));
    EXPECT_TRUE(fakeSentOfType('N').empty());
}

TEST_F(NetLockstep, InputMessageOfEightFramesAndFourPlayers) {
    setenv("QV_ROLLBACK", "0", 1);
    begin(4, 8);
    // P2's newest tick 3 (below its confirmed 7: not stored, but counted):
    // after tick 0 this machine is (0 + 8 - 3) x 0.1 = 0.5 ticks ahead of it.
    message(2, framesMsg('I', 3, {neutral()}));
    tick();
    play();
    play();
    const auto in = fakeSentOfType('I');
    ASSERT_EQ(in.size(), 2u);
    const std::vector<u8> &m = in[1].bytes;
    ASSERT_EQ(m.size(), 315u);
    EXPECT_EQ(in[1].peer, 0);
    EXPECT_EQ(in[1].ch, NET_CH_UNRELIABLE);
    EXPECT_EQ(m[5], 2); // first tick: newest 9 - 7
    EXPECT_EQ(m[9], 8);
    EXPECT_EQ(m[10 + 37 * 8], 4);
    const size_t v = 11 + 37 * 8;
    EXPECT_EQ(m[v + 2], 2); // P2: 0.5 ticks = 2 quarters
    EXPECT_EQ(m[v + 3], 0);
    EXPECT_EQ(m[v + 4], 0);
    EXPECT_EQ(m[v + 6], 0);

    struct Case {
        f32 ticks;
        s16 quarters;
    } cases[] = {{0.375f, 2}, {-0.375f, -2}, {0.125f, 1}, {0.1f, 0}, {8000.0f, 32000}, {9000.5f, 32000},
                 {-8000.25f, -32000}, {7999.8f, 31999}};
    for (const Case &c : cases) EXPECT_EQ(netLockstepQuarterTicks(c.ticks), c.quarters) << c.ticks;
}

TEST_F(NetLockstep, ResendsStartNoFurtherBackThanTheRingHolds) {
    setenv("QV_ROLLBACK", "0", 1);
    begin(1, 2); // alone: every tick runs
    runAdmitted(300);
    const s32 newest = 301;
    fakeNet().sent.clear();
    std::vector<u8> nack = {'N'};
    le32(nack, kMatch);
    le32(nack, 5);
    message(2, nack);
    tick();
    const auto f = fakeSentOfType('F');
    ASSERT_EQ(f.size(), 32u); // ticks 53..301 in eights
    EXPECT_EQ(f[0].peer, 2);
    EXPECT_EQ(f[0].bytes[5] | f[0].bytes[6] << 8, newest - NET_LOCKSTEP_RESEND_SPAN);
    EXPECT_EQ(f[0].bytes[9], 8);
    EXPECT_EQ(f.back().bytes[9], 1);
    EXPECT_EQ(f.back().bytes.size(), 10u + 37u);

    netLockstepRewind(netLockstepTick() + 1);
    netLockstepRewind(-1);
    netLockstepRewind(netLockstepTick() - 244);
    EXPECT_EQ(netLockstepTick(), 300);
    netLockstepRewind(300 - 243);
    EXPECT_EQ(netLockstepTick(), 57);
}

// A stall sends this machine's frames again from the oldest one a player
// stalled on it can lack (the tick waited for less the prediction limit and
// the delay), every resend period, beside the request for the missing
// frame; the frame that comes in answer ends the stall.
TEST_F(NetLockstep, AStallSendsOwnFramesAgainAndALostFrameIsRecovered) {
    netLockstepAllowPrediction(1);
    begin(2, 2);
    gNetTestNowMs = 1000.0;
    // P2's frames 2..40 arrive; 41 is lost, 42..45 arrive.
    for (s32 t = 2; t <= 45; t++) {
        if (t == 41) continue;
        message(2, framesMsg('I', t, {neutral()}));
        tick();
        runAdmitted(1);
    }
    runAdmitted(100);
    EXPECT_EQ(netLockstepConfirmed(), 40);
    EXPECT_EQ(netLockstepTick(), 53); // 12 past confirmed tick 40
    const s32 newest = 54;
    EXPECT_EQ(netLockstepAdmit(), 0); // the stall counted

    for (int round = 1; round <= 2; round++) {
        fakeNet().sent.clear();
        gNetTestNowMs = 1000.0 + 121.0 * round;
        EXPECT_EQ(netLockstepAdmit(), 0);
        const auto n = fakeSentOfType('N');
        ASSERT_EQ(n.size(), 1u) << round;
        EXPECT_EQ(n[0].bytes[5], 41);
        const auto in = fakeSentOfType('I');
        ASSERT_EQ(in.size(), 4u) << round; // ticks 27..54 in eights
        s32 next = 41 - NET_LOCKSTEP_PREDICT - 2;
        for (const FakeMessage &m : in) {
            EXPECT_EQ(m.peer, 0);
            EXPECT_EQ(m.ch, NET_CH_UNRELIABLE);
            EXPECT_EQ(m.bytes[5] | m.bytes[6] << 8, next);
            next += m.bytes[9];
        }
        EXPECT_EQ(next, newest + 1);
    }
    message(2, framesMsg('F', 41, {neutral()}));
    tick();
    EXPECT_EQ(netLockstepConfirmed(), 45);
    EXPECT_GT(runAdmitted(100), 0);
}

// After the end the others stop sending: what ran on guesses stays as it
// ran (no rollback), and the ticks after it need nobody.
TEST_F(NetLockstep, AfterTheEndNobodyIsWaitedFor) {
    netLockstepAllowPrediction(1);
    setenv("QV_RBCHAOS", "1", 1); // guesses unlike any neutral frame
    begin(2, 2);
    EXPECT_EQ(runAdmitted(100), 14);
    netLockstepMatchOver();
    EXPECT_EQ(runAdmitted(20), 20);
    EXPECT_EQ(netLockstepRollbackFrom(), -1);
    EXPECT_GE(netLockstepConfirmed(), netLockstepTick());
    EXPECT_EQ(netLockstepWaiting(nullptr, nullptr), 0);
}

// Tick 0 waits until every player has loaded the stage, told by the
// player's first 'I'; meanwhile this machine sends its own every resend
// period, and no give-up runs before 60 s (or before the player leaves).
// After a give-up the others play on (the match layer ends the match).
TEST_F(NetLockstep, TheMatchStartsWhenEveryPlayerHasLoaded) {
    setenv("QV_ROLLBACK", "0", 1);
    struct Case {
        const char *what;
        bool gone;
        std::vector<u8> arrives;
        double atMs;
        int ticksThen; // run once admitted
        const char *line; // in the log, or null
    } cases[] = {
        {"P2's I", false, framesMsg('I', 0, {neutral()}), 59000.0, 2,
         "qv: net: every player has loaded the stage (waited 59.0 s): the match starts\n"},
        {"an F says nothing about loading", false, framesMsg('F', 0, {neutral()}), 59000.0, 0,
         "qv: net: waiting 55 s for P2 to load the stage\n"},
        {"another match's I", false, framesMsg('I', 0, {neutral()}, kMatch + 1), 59000.0, 0, nullptr},
        {"nothing for 60 s", false, {}, 60001.0, 100,
         "qv: net: P2 did not load the stage within 60 s - the match ends for everyone\n"},
        {"P2 left", true, {}, 100.0, 100,
         "qv: net: P2 left before loading the stage - the match ends for everyone\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fakeNet().sent.clear();
        gGaveUp.clear();
        gP2Gone = c.gone;
        gNetTestNowMs = 0.0;
        begin(2, 2, 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(netLockstepAdmit(), 0);
        EXPECT_EQ(fakeSentOfType('I').size(), 1u); // loaded: said at once
        if (!c.gone) {
            gNetTestNowMs = 100.0;
            EXPECT_EQ(netLockstepAdmit(), 0);
            EXPECT_EQ(fakeSentOfType('I').size(), 1u);
            s32 slot = -1;
            double ms = 0;
            EXPECT_EQ(netLockstepWaiting(&slot, &ms), 1);
            EXPECT_EQ(slot, 1);
            EXPECT_EQ(ms, 100.0);
            for (double t = 120.0; t < c.atMs && !HasFailure(); t += 500.0) { // far past a stall's 15 s
                gNetTestNowMs = t;
                EXPECT_EQ(netLockstepAdmit(), 0) << t;
            }
            EXPECT_TRUE(gGaveUp.empty());
            EXPECT_GE(fakeSentOfType('I').size(), 100u); // said again while waiting
        }
        gNetTestNowMs = c.atMs;
        if (!c.arrives.empty()) {
            message(2, c.arrives);
            tick();
        }
        netLockstepAdmit();
        const std::string log = testing::internal::GetCapturedStderr();
        if (c.line) EXPECT_NE(log.find(c.line), std::string::npos) << log;
        const bool givesUp = c.gone || c.atMs > NET_LOCKSTEP_LOAD_GIVE_UP_MS;
        EXPECT_EQ(gGaveUp, givesUp ? std::vector<s32>{1} : std::vector<s32>{});
        EXPECT_EQ(runAdmitted(100), c.ticksThen);
        EXPECT_EQ(netLockstepStarted(), c.ticksThen > 0);
    }
}

// A member's hostile frames and resend requests: resends stay bounded per
// member, and numbers near the ends of the s32 range are refused before any
// arithmetic (the sanitized build checks that none overflows).
class NetLockstepHostile : public NetLockstep {
  protected:
    static std::vector<u8> nack(s32 asked) {
        std::vector<u8> m = {'N'};
        le32(m, kMatch);
        le32(m, (u32)asked);
        return m;
    }
    static size_t answered(s32 peer, size_t *bytes) {
        size_t n = 0;
        *bytes = 0;
        for (const FakeMessage &m : fakeSentOfType('F')) {
            if (m.peer != peer) continue;
            n++;
            *bytes += m.bytes.size();
        }
        return n;
    }
};

TEST_F(NetLockstepHostile, ResendsAreBoundedPerMember) {
    setenv("QV_ROLLBACK", "0", 1);
    const size_t budget = NET_LOCKSTEP_ANSWER_BYTES_PER_S;
    struct Case {
        const char *what;
        std::function<void()> send;
        size_t fromBob, mostBytes; // F messages to Bob (peer 2), at most these bytes
    } cases[] = {
        {"twenty requests for tick 5 in one update: one answer",
         [&] {
             for (int i = 0; i < 20; i++) message(2, nack(5));
             tick();
         },
         32, 9533},
        {"the same recent tick again within the resend period, then after it",
         [&] {
             for (double dt : {0.0, 100.0, 21.0}) {
                 gNetTestNowMs += dt;
                 message(2, nack(296));
                 tick();
             }
         },
         2, 2 * (10 + 37 * 6)},
        {"another tick every 10 ms for 2 s: the budget, and Cy still answered",
         [&] {
             for (int i = 0; i < 200; i++) {
                 message(2, nack(53 + (i * 37) % 240));
                 tick();
                 gNetTestNowMs += 10.0;
             }
             message(3, nack(53));
             tick();
         },
         0, 3 * budget},
        {"ticks INT_MAX, INT_MIN, -1 and one past the newest",
         [&] {
             for (s32 asked : {INT_MAX, INT_MIN, -1, 302}) message(2, nack(asked));
             tick();
         },
         0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        begin(1, 2);      // alone: every tick runs
        runAdmitted(300); // newest own frame 301
        fakeNet().sent.clear();
        gNetTestNowMs += 1000.0;
        testing::internal::CaptureStderr();
        c.send();
        const std::string log = testing::internal::GetCapturedStderr();
        size_t bytes = 0;
        const size_t n = answered(2, &bytes);
        if (c.fromBob) EXPECT_EQ(n, c.fromBob);
        EXPECT_LE(bytes, c.mostBytes);
        if (c.mostBytes > budget) {
            EXPECT_GT(bytes, budget); // the budget refills
            EXPECT_EQ(answered(3, &bytes), 32u);
            EXPECT_NE(log.find("qv: net: peer 2 asks for more resends than 16384 bytes a second - "),
                      std::string::npos)
                << log;
        }
    }
}

TEST_F(NetLockstepHostile, FrameTicksOutOfRangeAreRefused) {
    setenv("QV_ROLLBACK", "0", 1);
    begin(2, 2);
    runAdmitted(5);
    for (s32 first : {INT_MAX, INT_MAX - 7, INT_MIN, -1, 2 + NET_LOCKSTEP_RING}) {
        message(2, framesMsg('I', first, std::vector<NetFrame>(8, neutral())));
        message(2, framesMsg('F', first, std::vector<NetFrame>(8, neutral())));
    }
    tick();
    EXPECT_EQ(netLockstepConfirmed(), 1);
    EXPECT_EQ(runAdmitted(5), 0);
}

// A member reports its own round trip (its ping reply): however large,
// the input delay stays within its range.
TEST_F(NetLockstepHostile, AHugeRoundTripKeepsTheDelayInRange) {
    hostRoom();
    event(NET_EV_PEER_JOINED, 2, "Bob");
    event(NET_EV_PEER_JOINED, 3, "Cy");
    tick();
    setenv("QV_ROLLBACK", "0", 1);
    unsetenv("QV_NETDELAY");
    for (s32 rtt : {INT_MAX, INT_MAX / 2, 2001, -5}) {
        event(NET_EV_RTT, 2, nullptr, rtt);
        event(NET_EV_RTT, 3, nullptr, rtt);
        tick();
        testing::internal::CaptureStderr();
        const s32 d = netMatchInputDelay();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(d, rtt < 0 ? 4 : 30) << rtt;
    }
}

} // namespace

} // namespace net_lockstep_test
