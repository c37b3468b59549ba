// Lockstep over the scripted transport and the fake clock: admission with
// and without guessing, guesses judged by their bytes, the stall's steps,
// the 'I' message's layout and the resend window.
#include "net/net_test_util.h"

#include "net/net_lockstep.h"
#include "port_joy.h"

#include <stdlib.h>
#include <string.h>

namespace net_lockstep_test {

namespace {

const u32 kMatch = 0x01020304;

s32 slotOfPeer(s32 peer) { return peer >= 2 && peer <= 4 ? peer - 1 : -1; }
s32 peerInSlot(s32 slot) { return slot >= 0 && slot <= 3 ? slot + 1 : 0; }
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
        memset(samples, 0, sizeof samples);
    }
    void TearDown() override {
        netLockstepEnd();
        netLockstepAllowPrediction(0);
        unsetenv("QV_ROLLBACK");
        unsetenv("QV_RBCHAOS");
        NetFixture::TearDown();
    }
    void begin(s32 players, s32 delay) {
        NetLockstepConfig cfg;
        memset(&cfg, 0, sizeof cfg);
        cfg.matchId = kMatch;
        cfg.players = players;
        cfg.localSlot = 0;
        cfg.inputDelay = delay;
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
    EXPECT_NE(log.find("qv: net: P2 stopped sending input - they stand still from now on\n"), std::string::npos)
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

} // namespace

} // namespace net_lockstep_test
