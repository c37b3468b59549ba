// The rollback driver on a fake lockstep and a fake tick: what a wrong guess
// re-runs, how sounds are matched across the re-run, held stage changes,
// stale entries, and the self-test's switch.
#include <gtest/gtest.h>

#include "boss.h"
#include "net/net_lockstep.h"
#include "net/net_match.h"
#include "net/net_policy.h"
#include "port_net.h"
#include "port_rollback.h"
#include "rollback/rollback_internal.h"

#include <string.h>
#include <string>
#include <vector>

namespace {

// --- Fake lockstep -------------------------------------------------------------------------
struct FakeLockstep {
    s32 running = 1, tick = 0, epoch = 1, confirmed = -1, guessFrom = 1 << 30, rollbackFrom = -1;
    std::vector<s32> done, rewinds, applied;
    s32 settles = 0;
} gLs;

// --- Fake game: state the tick changes, driven by the input of each tick ----
struct Game {
    s32 steps;
    s32 sum;
    s32 stateOf[3]; // sound cells (hold fake sound pointers)
} gGame;
s32 gInput[256];
void (*gTickExtra)(s32 tick);

// --- Fake sound player -------------------------------------------------------------------
struct FakeSound {
    s32 playing;
    s32 index;
    uintptr_t serial;
};
FakeSound gSounds[16];
s32 gStarts;
uintptr_t gSerial;
s32 gBank;

FakeSound *play(s32 index, FakeSound **cell) {
    void *again = nullptr;
    if (portRbSoundAgain(&gBank, index, (void **)cell, &again)) return (FakeSound *)again;
    for (FakeSound &s : gSounds) {
        if (s.playing) continue;
        s = {1, index, ++gSerial};
        gStarts++;
        if (cell) *cell = &s;
        portRbSoundStarted(&gBank, index, cell, &s, (void *)s.serial);
        return &s;
    }
    return nullptr;
}

FakeSound *gCell[4];

void simTick(void) {
    portRollbackSimTick(1);
    const s32 t = gLs.tick;
    gGame.steps++;
    gGame.sum = gGame.sum * 3 + gInput[t & 255];
    gLs.tick++; // playback consumed the tick's frames
    if (gTickExtra) gTickExtra(t);
    portRollbackSimTick(0);
}

void frame(void) {
    portRollbackFrameStart();
    simTick();
}

GsLayout gLayout;
u32 fakeSave(GsSnapshot *s) { return gsSaveLayout(s, &gLayout); }

const RbEnv kFake = {
    [] { return gLs.running; },
    [] { return gLs.tick; },
    [] { return gLs.epoch; },
    [] { return gLs.confirmed; },
    [](s32 t) { return (s32)(t >= gLs.guessFrom); },
    [] { return gLs.rollbackFrom; },
    [](s32 n) {
        gLs.done.push_back(n);
        gLs.rollbackFrom = -1;
    },
    [](s32 t) {
        gLs.rewinds.push_back(t);
        gLs.tick = t;
    },
    simTick,
    [](s32 stage) { gLs.applied.push_back(stage); },
    [] { gLs.settles++; },
    [](void *state, void *sound) {
        const FakeSound *s = (const FakeSound *)state;
        return (int)(s && s->playing && (void *)s->serial == sound);
    },
    [](void *state, void *owner) {
        if (owner) *(FakeSound **)owner = (FakeSound *)state;
    },
    [](void *state) { ((FakeSound *)state)->playing = 0; },
    fakeSave,
    gsRestore,
};

class Rollback : public testing::Test {
protected:
    void SetUp() override {
        gLs = FakeLockstep();
        gGame = {};
        memset(gInput, 0, sizeof gInput);
        memset(gSounds, 0, sizeof gSounds);
        memset(gCell, 0, sizeof gCell);
        gStarts = 0;
        gTickExtra = nullptr;
        gsLayoutClear(&gLayout);
        gLayout.h.magic = GS_MAGIC;
        gsLayoutRange(&gLayout, &gGame, sizeof gGame);
        gsLayoutRange(&gLayout, gCell, sizeof gCell);
        rbSetEnvForTest(&kFake);
    }
    void TearDown() override { rbSetEnvForTest(nullptr); }

    void runTo(s32 tick) {
        while (gLs.tick < tick) frame();
    }
    // What a straight run over the same inputs leaves.
    static Game straight(s32 from, s32 to) {
        Game g = {};
        for (s32 t = from; t < to; t++) {
            g.steps++;
            g.sum = g.sum * 3 + gInput[t];
        }
        return g;
    }
};

TEST_F(Rollback, WrongGuessAt100SeenAt105ReRunsTicks100To104) {
    gLs.tick = 90;
    gLs.guessFrom = 100;
    for (s32 t = 0; t < 256; t++) gInput[t] = t % 7;
    runTo(105);
    EXPECT_EQ(rbSavedTickForTest(100), 100);
    EXPECT_EQ(rbSavedTickForTest(104), 104);
    EXPECT_EQ(rbSavedTickForTest(99), -1); // ran on real input: never saved

    // The real input of 100..104 differs from the guess.
    for (s32 t = 100; t < 105; t++) gInput[t] = 50 + t;
    gLs.rollbackFrom = 100;
    s32 ticksBefore = gGame.steps;
    portRollbackFrameStart();
    EXPECT_EQ(gLs.rewinds, std::vector<s32>{100});
    EXPECT_EQ(gLs.done, std::vector<s32>{5});
    EXPECT_EQ(gLs.tick, 105);
    EXPECT_EQ(gGame.steps, ticksBefore); // restored 10 steps, re-ran 5: as before
    Game want = straight(90, 105);
    EXPECT_EQ(gGame.sum, want.sum);
    EXPECT_EQ(gLs.settles, 1);
    EXPECT_FALSE(portRollbackResimulating());
}

TEST_F(Rollback, SoundsAreKeptStoppedOrLeftFinished) {
    gLs.tick = 98;
    gLs.guessFrom = 100;
    gTickExtra = [](s32 t) {
        if (t == 102) {
            play(1, &gCell[0]);                   // made in both runs
            if (gInput[102] == 0) play(2, &gCell[1]); // only the guessed run
        }
        if (t == 103) play(3, &gCell[2]); // finishes before the rollback
    };
    runTo(105);
    ASSERT_EQ(gStarts, 3);
    FakeSound *a = gCell[0], *b = gCell[1], *c = gCell[2];
    ASSERT_TRUE(a && b && c);
    c->playing = 0;

    gInput[102] = 1;
    gLs.rollbackFrom = 101;
    portRollbackFrameStart();
    EXPECT_EQ(gStarts, 3);      // nothing started again
    EXPECT_TRUE(a->playing);     // kept...
    EXPECT_EQ(gCell[0], a);      // ...and handed to the restored cell
    EXPECT_FALSE(b->playing);    // no longer made: stopped
    EXPECT_EQ(gCell[1], nullptr);
    EXPECT_FALSE(c->playing);    // finished: not restarted
    EXPECT_EQ(gCell[2], nullptr);
    RbCounters n = rbCountersForTest();
    EXPECT_EQ(n.soundsAgain, 2);
    EXPECT_EQ(n.soundsNew, 0);
    EXPECT_EQ(n.soundsStopped, 1);

    // A second rollback over the same ticks keeps the same sound again.
    gLs.rollbackFrom = 102;
    portRollbackFrameStart();
    EXPECT_TRUE(a->playing);
    EXPECT_EQ(gStarts, 3);
    EXPECT_EQ(rbCountersForTest().soundsStopped, 1);
}

TEST_F(Rollback, HeldStageChanges) {
    gLs.tick = 98;
    gLs.guessFrom = 100;
    gLs.confirmed = 99;
    static s32 sAsk;
    sAsk = 101;
    gTickExtra = [](s32 t) {
        if (t == sAsk) {
            EXPECT_EQ(portRollbackHoldStage(90), 1);
        }
        if (t == 103) {
            EXPECT_EQ(portRollbackHoldStage(31), 1); // a later one: the first stays
        }
    };
    runTo(104);
    EXPECT_EQ(rbCountersForTest().heldTick, 101);
    EXPECT_EQ(rbCountersForTest().heldStage, 90);
    frame();
    EXPECT_TRUE(gLs.applied.empty());
    gLs.confirmed = 101;
    frame();
    EXPECT_EQ(gLs.applied, std::vector<s32>{90});
    EXPECT_EQ(rbCountersForTest().heldTick, -1); // the later request was not kept
    gLs.applied.clear();

    // A confirmed tick's request goes ahead at once.
    gLs.confirmed = 200;
    sAsk = gLs.tick;
    gTickExtra = [](s32 t) {
        if (t == sAsk) {
            EXPECT_EQ(portRollbackHoldStage(90), 0);
        }
    };
    frame();

    // Dropped when the re-run no longer asks.
    gLs.confirmed = 99;
    sAsk = gLs.tick + 1;
    gTickExtra = [](s32 t) {
        if (t == sAsk) portRollbackHoldStage(90);
    };
    s32 from = gLs.tick;
    runTo(from + 4);
    EXPECT_GE(rbCountersForTest().heldTick, 0);
    sAsk = -1;
    gLs.rollbackFrom = from;
    portRollbackFrameStart();
    gLs.confirmed = 10000;
    frame();
    EXPECT_TRUE(gLs.applied.empty());

    // Dropped when the epoch changes.
    gLs.confirmed = 99;
    sAsk = gLs.tick;
    frame();
    EXPECT_GE(rbCountersForTest().heldTick, 0);
    gLs.epoch++;
    gLs.confirmed = 10000;
    frame();
    EXPECT_TRUE(gLs.applied.empty());
    EXPECT_EQ(rbCountersForTest().heldTick, -1);
}

// A match that has ended asks for the front-end stage; the request is held
// until its tick is confirmed. A rollback reaching back to that tick forgets
// the simulation's own requests, which the re-run makes again; the policy
// runs on live ticks only and would never ask again, so its request stays,
// through every rollback, until its tick is confirmed.
TEST_F(Rollback, AnEndedMatchLeavesThroughRollbacksOverItsRequest) {
    static s32 sAsks;
    static NetPolicyCalls calls;
    calls = *netPolicyRealCalls();
    calls.toast = [](const char *, const char *, int, float) { return 1; };
    calls.banner = [](const char *) {};
    calls.runTitleStage = [] {
        sAsks++;
        netPolicyRealCalls()->runTitleStage();
    };
    struct {
        const char *name;
        s32 from; // the wrong guess; the request was held for tick 102
    } cases[] = {{"wrong guesses at the held tick", 102}, {"wrong guesses before it", 100}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        gLs = FakeLockstep();
        gLs.tick = 98;
        gLs.guessFrom = 100;
        gLs.confirmed = 99;
        rbSetEnvForTest(&kFake);
        // A one-player match of its own, so that its end can be asked for.
        netMatchTestReset();
        NetLockstepConfig cfg = {};
        cfg.players = 1;
        cfg.inputDelay = 1;
        netLockstepBegin(&cfg);
        portNetSetInLobby(1);
        netPolicyTestReset();
        netPolicyTestSetCalls(&calls);
        sAsks = 0;
        g_MainStageNum = -1;
        // As the stage loop does: the policy after each live tick only.
        gTickExtra = [](s32) {
            if (!portRollbackResimulating()) portNetPolicyStageTick();
        };
        testing::internal::CaptureStderr();
        runTo(102);
        portNetEndMatch(); // the end arrives before tick 102
        runTo(105);
        EXPECT_EQ(sAsks, 1);

        // Three frames in a row find a wrong guess at or before the
        // request's tick, as a steady lag with wrong guesses does.
        for (s32 k = 0; k < 3; k++) {
            gLs.rollbackFrom = c.from;
            frame();
        }
        EXPECT_EQ(gLs.done, (std::vector<s32>{105 - c.from, 106 - c.from, 107 - c.from}));
        EXPECT_TRUE(gLs.applied.empty());
        EXPECT_EQ(g_MainStageNum, -1) << "nothing goes ahead before its tick is confirmed";

        gLs.confirmed = 102;
        frame();
        EXPECT_EQ(gLs.applied, std::vector<s32>{BOSS_TITLE_STAGE});
        EXPECT_EQ(sAsks, 1);
        EXPECT_EQ(netPolicyTestAfter(), NET_AFTER_ROOM);
        const std::string log = testing::internal::GetCapturedStderr();
        const std::string over = "qv: net: The match is over - back to the room\n";
        const size_t at = log.find(over);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(over, at + 1), std::string::npos) << "said once\n" << log;

        gTickExtra = nullptr;
        netLockstepEnd();
        netMatchTestReset();
        portNetSetInLobby(0);
        netPolicyTestSetCalls(nullptr);
        netPolicyTestReset();
        g_MainStageNum = -1;
    }
}

TEST_F(Rollback, NoStateToGoBackTo) {
    gLs.tick = 98;
    gLs.guessFrom = 100;
    runTo(105);
    struct {
        const char *name;
        s32 epochStep, from;
    } cases[] = {
        {"a previous epoch's entry", 1, 100},
        {"a tick never saved", 0, 99},
        {"a tick not yet run", 0, 106},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        gLs.epoch += c.epochStep;
        gLs.done.clear();
        gLs.rewinds.clear();
        gLs.rollbackFrom = c.from;
        s32 steps = gGame.steps;
        testing::internal::CaptureStdout();
        portRollbackFrameStart();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "qv: rollback: no state to go back to for tick " + std::to_string(c.from) +
                           " - this machine may desync\n");
        EXPECT_EQ(gLs.done, std::vector<s32>{0});
        EXPECT_TRUE(gLs.rewinds.empty());
        EXPECT_EQ(gGame.steps, steps);
    }
}

TEST(RollbackSelfTest, Parsing) {
    struct {
        const char *value;
        int on;
        RbTestConfig cfg;
    } cases[] = {
        {"300,60,1", 1, {300, 60, 1}}, {"0,5", 0, {}},        {"5", 0, {}},           {"300,244", 0, {}},
        {"300,243", 1, {300, 243, 0}}, {"60,30", 1, {60, 30, 0}}, {"-1,5", 0, {}}, {nullptr, 0, {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        RbTestConfig got = {-9, -9, -9};
        testing::internal::CaptureStderr();
        EXPECT_EQ(rbTestParse(c.value, &got), c.on);
        testing::internal::GetCapturedStderr();
        if (c.on) {
            EXPECT_EQ(got.t, c.cfg.t);
            EXPECT_EQ(got.k, c.cfg.k);
            EXPECT_EQ(got.inl, c.cfg.inl);
        }
    }
}

TEST(RollbackSounds, HandlesAreTheRegisteredBlock) {
    static u8 block[64];
    portSndStateBlock(block, sizeof block);
    EXPECT_EQ(rbIsSoundHandle(nullptr), 1);
    EXPECT_EQ(rbIsSoundHandle(block + 63), 1);
    EXPECT_EQ(rbIsSoundHandle(block + 64), 0);
    EXPECT_EQ(rbIsSoundHandle(&gGame), 0);
}

} // namespace
