// The tick model on a fake console clock: the tick rate and its sources, the
// carry and the step limit of the wait, the frame delta and its smoothing at
// other rates, fractional lag steps and the pacing gates.
#include <gtest/gtest.h>

#include "game/chr/chr.h"
#include "game/core/frametiming.h"
#include "game/level/lvl.h"
#include "game/input/ramrom.h"
#include "port_net.h"

#include <math.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace tick_test {

namespace {

// The console clock: moves only when a test moves it, or by `step` on every
// reading (the 60 Hz wait spins on the clock until the tick is due).
u32 s_Now;
u32 s_Step;
// Counts clock readings, so a test can tell a wait that reads once from one that spins.
u32 s_Reads;

// Returns the time before adding the step, so the first reading after a test moves the clock is
// exact. With a step of 0 the value returned still equals s_Now afterwards, which the checks of
// copy_of_osgetcount_value_1 rely on.
u32 fakeCount(void) {
    s_Reads++;
    u32 now = s_Now;
    s_Now += s_Step;
    return now;
}

// Cleared before and after each test of this fixture. A test that sets another variable has to add
// it here or unset it itself, or the value leaks into the tests that run later in the same
// process.
const char *const kSwitches[] = {"QV_TICKHZ",        "QV_TICKMAXSTEP", "QV_NOTICKCARRY", "QV_NOSMOOTH",
                                 "QV_NODELTASMOOTH", "QV_FIXEDTICK",   "QV_TICKDBG",     "QV_INTROBLOOD"};

class FrameTiming : public ::testing::Test {
  protected:
    // The order matters. The switches are gone before portTickResetForTest drops the tick state,
    // and the fake clock is installed and set to 1000 before store_osgetcount takes the first base
    // reading from it. UpdateFrameCountersAdvancesEveryCounter sees that 1000 again as the
    // previous count.
    void SetUp() override {
        for (const char *name : kSwitches)
            unsetenv(name);
        s_Now = 1000;
        s_Step = 0;
        s_Reads = 0;
        portTickSetClock(fakeCount);
        portTickResetForTest();
        portNetSetMatchActive(0);
        g_ramromRecordFlag = g_ramromPlayBackFlag = 0;
        g_GlobalTimerDelta = 0.0f;
        g_ClockTimer = 0;
        store_osgetcount();
    }
    // The clock, the match flag and the demo flags are globals shared with the rest of the test
    // program, so they are put back even when a test fails half way.
    void TearDown() override {
        for (const char *name : kSwitches)
            unsetenv(name);
        portTickSetClock(nullptr);
        portTickResetForTest();
        portNetSetMatchActive(0);
        g_ramromRecordFlag = g_ramromPlayBackFlag = 0;
        g_GlobalTimerDelta = 0.0f;
        g_ClockTimer = 0;
    }

    // Resolves the rate quietly (its log line is checked elsewhere).
    static s32 quietHz(void) {
        // The rate is resolved on the first portTickHz call after a change, so calling this after
        // portTickSetHz also gets the resolving done before the measured part. Google Test allows
        // one stderr capture at a time, so this must not be called while a test is capturing
        // stderr itself.
        testing::internal::CaptureStderr();
        s32 hz = portTickHz();
        testing::internal::GetCapturedStderr();
        return hz;
    }

    // Advances the clock by `counts`, waits, and returns the ticks reported.
    static s32 waitAfter(u32 counts) {
        // The result is a difference of the frame counter, so several waits in one test can be
        // checked without resetting it. With a step of 0 the clock stands still during the wait,
        // and the elapsed time is exactly `counts`.
        s32 before = currentFrameCounter;
        s_Now += counts;
        waitForNextFrame();
        return currentFrameCounter - before;
    }
};

// --- Tick rate -------------------------------------------------------------------------

TEST_F(FrameTiming, TheRateComesFromTheSwitchTheSettingOrTheDefault) {
    // The switch wins over the setting, and a setting of -1 leaves the default of 60. Both sources
    // are cut to 2000, and 0 means no cap. 0x78 is read as hexadecimal, 7 x 16 + 8 = 120. A
    // negative switch still beats the setting of 90 but yields 60.
    struct Case {
        const char *env; // QV_TICKHZ, or null
        s32 cfg;         // the settings file's tickhz
        s32 hz;
        const char *line;
    } cases[] = {
        {nullptr, -1, 60, "qv: sim tick rate = 60 Hz (from default)\n"},
        {nullptr, 90, 90, "qv: sim tick rate = 90 Hz (from qvmp.ini tickhz)\n"},
        {nullptr, 5000, 2000, "qv: sim tick rate = 2000 Hz (from qvmp.ini tickhz)\n"},
        {"0", 90, 0, "qv: sim tick rate = 0 Hz UNCAPPED (from QV_TICKHZ)\n"},
        {"0x78", -1, 120, "qv: sim tick rate = 120 Hz (from QV_TICKHZ)\n"},
        {"-5", 90, 60, "qv: sim tick rate = 60 Hz (from QV_TICKHZ)\n"},
        {"99999", -1, 2000, "qv: sim tick rate = 2000 Hz (from QV_TICKHZ)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        if (c.env)
            setenv("QV_TICKHZ", c.env, 1);
        else
            unsetenv("QV_TICKHZ");
        // The reset follows the change of the environment and comes before portTickSetHz, so each
        // row resolves from its own switch and setting and not from the row before.
        portTickResetForTest();
        portTickSetHz(c.cfg);
        testing::internal::CaptureStderr();
        EXPECT_EQ(portTickHz(), c.hz);
        EXPECT_EQ(portTickHz(), c.hz) << "resolved once";
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        // Equal first and last positions mean a single occurrence. Both would also be equal if the
        // text were absent, but the check above has already ruled that out.
        EXPECT_EQ(log.find("sim tick rate"), log.rfind("sim tick rate")) << "logged once: " << log;
    }
}

// The log line for a rate taken from the setting names qvmp.ini and not the switch, so finding
// QV_TICKHZ in the output shows that the rejected value was reported.
TEST_F(FrameTiming, ANumberThatIsNoNumberLeavesTheSettingInForce) {
    setenv("QV_TICKHZ", "fast", 1);
    portTickResetForTest();
    portTickSetHz(90);
    testing::internal::CaptureStderr();
    EXPECT_EQ(portTickHz(), 90);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("QV_TICKHZ"), std::string::npos) << log;
}

// The gate is half a tick period in clock counts: the clock runs at 46,875,000 counts a second,
// and half of that divided by the rate is 23,437,500 / 144 = 162,760 after truncation.
TEST_F(FrameTiming, SettingTheRateResolvesAgainAtTheNextCall) {
    portTickSetHz(60);
    EXPECT_EQ(quietHz(), 60);
    portTickSetHz(144);
    EXPECT_EQ(quietHz(), 144);
    EXPECT_EQ(portTickGateCounts(), 23437500u / 144);
}

// The forced 60 is applied on each call while a flag is up and does not overwrite the stored rate:
// 240 is back as soon as both flags are down, with no new portTickSetHz.
TEST_F(FrameTiming, DemoRecordingAndNetMatchesRunAtSixty) {
    portTickSetHz(240);
    EXPECT_EQ(quietHz(), 240);
    g_ramromRecordFlag = 1;
    EXPECT_EQ(portTickHz(), 60);
    g_ramromRecordFlag = 0;
    portNetSetMatchActive(1);
    EXPECT_EQ(portTickHz(), 60);
    portNetSetMatchActive(0);
    EXPECT_EQ(portTickHz(), 240);
}

// Uncapped has no period to halve, and the gate equals that of 1000 Hz: 23,437,500 / 1000,
// truncated. At 60 Hz it is half of 781,250. The field gate of 775,875 is a separate, slightly
// shorter period, the one used by the wait without carry and by the intro pace.
TEST_F(FrameTiming, GateCounts) {
    portTickSetHz(0);
    EXPECT_EQ(quietHz(), 0);
    EXPECT_EQ(portTickGateCounts(), 23437u) << "uncapped";
    portTickSetHz(60);
    EXPECT_EQ(portTickGateCounts(), 390625u);
    EXPECT_EQ(portTickFieldGateCounts(), 775875u);
}

// --- The wait at 60 Hz ------------------------------------------------------------------------

TEST_F(FrameTiming, SixtyHertzCarriesTheRemainderAndCutsStalls) {
    // One wait: the counts that pass before it, the whole ticks it must report and the remainder
    // it must leave for the next step of the same case.
    struct Step {
        u32 elapsed;
        s32 ticks;
        u32 accum;
    };
    // A tick is 46,875,000 / 60 = 781,250 counts. The limit is compared with the elapsed time
    // alone, without the carry. Exactly 8 ticks plus a carry of 390,625 gives 8 and keeps the
    // 390,625, while one count more gives 8 and clears the carry. Without a limit, 10 ticks and 5
    // counts give 10 and carry 5.
    struct Case {
        const char *what;
        const char *maxStep; // QV_TICKMAXSTEP, or null
        std::vector<Step> steps;
    } cases[] = {
        {"1.5 ticks gives 1 and carries half", nullptr, {{1171875, 1, 390625}, {390625, 1, 0}}},
        {"a one-second stall gives the limit of 8 and drops the rest",
         nullptr,
         {{781250, 1, 0}, {46875000, 8, 0}}},
        {"a stall just above the limit drops the carry too",
         nullptr,
         {{1171875, 1, 390625}, {8 * 781250 + 1, 8, 0}}},
        {"a stall of exactly the limit keeps its carry",
         nullptr,
         {{1171875, 1, 390625}, {8 * 781250, 8, 390625}}},
        {"QV_TICKMAXSTEP=0 lifts the limit", "0", {{46875000, 60, 0}}},
        {"QV_TICKMAXSTEP=3", "3", {{46875000, 3, 0}}},
        {"a negative limit means no limit", "-4", {{10 * 781250 + 5, 10, 5}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.maxStep)
            setenv("QV_TICKMAXSTEP", c.maxStep, 1);
        else
            unsetenv("QV_TICKMAXSTEP");
        // Reset, rate, resolve, base reading: each case needs all four in this order after its
        // switch is set, so that neither the limit nor a carry of the previous case reaches it.
        portTickResetForTest();
        portTickSetHz(60);
        quietHz();
        store_osgetcount();
        for (const Step &st : c.steps) {
            EXPECT_EQ(waitAfter(st.elapsed), st.ticks);
            EXPECT_EQ(portTickFieldAccum, st.accum);
            EXPECT_EQ(copy_of_osgetcount_value_1, s_Now) << "the count at the tick";
        }
    }
}

// The step is switched on only after the base reading, so that reading does not move the clock.
TEST_F(FrameTiming, SixtyHertzSpinsUntilTheTickIsDue) {
    portTickSetHz(60);
    quietHz();
    store_osgetcount();
    s_Step = 100000; // every reading moves the clock 100,000 counts
    s32 ticks = waitAfter(300000);
    EXPECT_EQ(ticks, 1);
    EXPECT_GE(s_Reads, 5u) << "it kept reading the clock";
    // 300,000 + 5 readings of 100,000 = 800,000 counts when due.
    EXPECT_EQ(portTickFieldAccum, 800000u - 781250u);
    // The delta is one whole tick although 800,000 counts went by; the surplus of 18,750 goes to
    // the carry instead.
    EXPECT_FLOAT_EQ(portTickDelta, 1.0f);
}

// A clock that only moves when the spin relaxes (the warped test clock): the
// 60 Hz wait relaxes on every turn until the tick is due, with and without
// the carry. A wait that spun without relaxing would read this clock forever;
// past 10,000 readings the clock jumps a whole tick, so such a wait ends, and
// fails the counts.
u32 s_Relaxes;
// The jump is a way out for a wait that never relaxes. It depends on s_Reads being set to zero
// before each case.
u32 stuckCount(void) {
    if (++s_Reads > 10000) s_Now += 781250;
    return s_Now;
}
void relaxByTenThousand(void) {
    s_Relaxes++;
    s_Now += 10000;
}

TEST_F(FrameTiming, TheSixtyHertzSpinRelaxesUntilTheTickIsDue) {
    // For the second case, eight relaxes reach 300,000 + 80,000 = 380,000, short of 387,938, and
    // the ninth reaches 390,000. The due point is half a field of 775,875 rounded up, since from
    // there the elapsed time rounds to one field.
    struct Case {
        const char *what;
        bool noCarry;
        u32 counts, relaxes;
    } cases[] = {
        // 400,000 + 39 x 10,000 = 790,000 >= 781,250.
        {"carried", false, 400000, 39},
        // Rounded to whole fields of 775,875: due at 387,938.
        {"without carry", true, 300000, 9},
    };
    portTickSetClock(stuckCount);
    portTickSetSpinRelax(relaxByTenThousand);
    for (const Case &c : cases) {
        // Nothing unsets the switch between the cases, so the case with the carry has to come
        // first. TearDown clears it.
        if (c.noCarry) setenv("QV_NOTICKCARRY", "1", 1);
        portTickResetForTest();
        portTickSetHz(60);
        quietHz();
        store_osgetcount();
        // Zeroed after store_osgetcount, because that takes a reading of its own.
        s_Reads = s_Relaxes = 0;
        EXPECT_EQ(waitAfter(c.counts), 1) << c.what;
        EXPECT_EQ(s_Relaxes, c.relaxes) << c.what;
        // Shows that the jump in stuckCount never took part, so the tick became due through the
        // relaxes alone.
        EXPECT_LE(s_Reads, 10000u) << c.what;
    }
    // TearDown does not detach the relax hook, so it has to be done here; otherwise later waits
    // would keep moving s_Now.
    portTickSetSpinRelax(nullptr);
}

// One tick has passed when the wait starts, and two are asked for. The clock must therefore get
// from 781,250 to 1,562,500 in steps of 50,000 before the wait may end.
TEST_F(FrameTiming, FrameDelayMakesTheWaitCoverSeveralTicks) {
    portTickSetHz(60);
    quietHz();
    store_osgetcount();
    setFrameDelay(2);
    s_Step = 50000;
    EXPECT_EQ(waitAfter(781250), 2);
    EXPECT_EQ(frameDelay, 1) << "reset after the wait";
}

// Each wait rounds its elapsed time to the nearest field of 775,875 counts. Half a field is
// 387,937.5, so 387,938 extra counts round up and 387,937 round down. What rounding drops or adds
// is not carried, which is why the accumulator stays 0. The limit of 8 applies here too: a second
// would be 60 fields.
TEST_F(FrameTiming, WithoutCarryTheWaitRoundsToWholeFields) {
    setenv("QV_NOTICKCARRY", "1", 1);
    portTickResetForTest();
    portTickSetHz(60);
    quietHz();
    store_osgetcount();
    EXPECT_EQ(waitAfter(775875 + 387938), 2) << "one and a half fields round up";
    EXPECT_EQ(waitAfter(775875 + 387937), 1);
    EXPECT_EQ(waitAfter(46875000), 8) << "limited";
    EXPECT_EQ(portTickFieldAccum, 0u);
}

// A whole second gives one tick, not the 8 of the ordinary limit. The carry planted here must be
// cleared as well, and the base count still moves to now, so the dropped time cannot turn up in a
// later wait. No rate is set because a running match forces 60.
TEST_F(FrameTiming, ANetMatchAdvancesExactlyOneTick) {
    portNetSetMatchActive(1);
    portTickFieldAccum = 1234;
    EXPECT_EQ(waitAfter(46875000), 1);
    EXPECT_EQ(portTickFieldAccum, 0u);
    EXPECT_EQ(copy_of_osgetcount_value_1, s_Now);
}

// Three full ticks are due by the clock, yet the switch makes the wait report one.
TEST_F(FrameTiming, FixedTickReportsOneTickWhateverElapsed) {
    setenv("QV_FIXEDTICK", "", 1);
    portTickResetForTest();
    portTickSetHz(60);
    quietHz();
    store_osgetcount();
    EXPECT_EQ(waitAfter(3 * 781250), 1);
}

// --- The wait at other rates ---------------------------------------------------------------------

TEST_F(FrameTiming, At120HzHalfATickGivesNoTickAndADeltaOfAHalf) {
    portTickSetHz(120);
    quietHz();
    store_osgetcount();
    // Set to zero after the base reading, so that only the readings of the wait are counted.
    s_Reads = 0;
    EXPECT_EQ(waitAfter(390625), 0);
    EXPECT_EQ(s_Reads, 1u) << "one reading: no spinning";
    // The delta is measured in ticks of 1/60 second whatever the rate: 390,625 / 781,250 = 0.5.
    EXPECT_NEAR(portTickDelta, 0.5f, 1e-6);
    EXPECT_EQ(portTickFieldAccum, 390625u);
    EXPECT_EQ(waitAfter(390625), 1) << "the carried half completes a tick";
    EXPECT_EQ(portTickFieldAccum, 0u);
    EXPECT_NEAR(portTickDelta, 0.5f, 1e-6);
    EXPECT_EQ(portTickCadence, 1);
    EXPECT_EQ(speedgraphframes, 1);
}

// The two frame times are 507,812 / 781,250 = 0.65 and 273,437 / 781,250 = 0.35 of a tick, with a
// mean of one half.
TEST_F(FrameTiming, SmoothingKeepsTheDeltaNearAHalfUnderJitter) {
    portTickSetHz(120);
    quietHz();
    store_osgetcount();
    // Frame times alternating 30% around half a tick.
    f32 minDelta = 10.0f, maxDelta = 0.0f;
    for (int i = 0; i < 200; i++) {
        waitAfter(i % 2 ? 507812 : 273437);
        // The first 20 frames are left out so that the smoothing has settled before the extremes
        // are taken.
        if (i >= 20) {
            minDelta = fminf(minDelta, portTickDelta);
            maxDelta = fmaxf(maxDelta, portTickDelta);
        }
    }
    EXPECT_GT(minDelta, 0.40f);
    EXPECT_LT(maxDelta, 0.60f);
    // The bound is a spread of 0.25, against 0.30 for the raw deltas.
    EXPECT_LT(maxDelta - minDelta, 0.6f - 0.35f) << "narrower than the raw deltas (0.35 .. 0.65)";
}

// Either switch alone must turn smoothing off, so each is set by itself and unset before the next.
// The same jitter as in the test above then comes through frame by frame.
TEST_F(FrameTiming, WithoutSmoothingTheDeltaIsTheRawOne) {
    for (const char *sw : {"QV_NOSMOOTH", "QV_NODELTASMOOTH"}) {
        SCOPED_TRACE(sw);
        setenv(sw, "1", 1);
        portTickResetForTest();
        portTickSetHz(120);
        quietHz();
        store_osgetcount();
        for (int i = 0; i < 10; i++) {
            u32 e = i % 2 ? 507812 : 273437;
            waitAfter(e);
            EXPECT_FLOAT_EQ(portTickDelta, (f32)e / 781250.0f);
        }
        unsetenv(sw);
    }
}

// The 30 equal frames give the smoothing a settled value of 0.5. The long frame must then read its
// full 1.5 at once; any blending with the earlier frames would pull it below that.
TEST_F(FrameTiming, AStepChangePassesThroughUnsmoothed) {
    portTickSetHz(120);
    quietHz();
    store_osgetcount();
    for (int i = 0; i < 30; i++)
        waitAfter(390625);
    waitAfter(3 * 390625); // a frame three times as long
    EXPECT_NEAR(portTickDelta, 1.5f, 1e-5);
}

// With no time elapsed the delta is 0.0001 and not zero, while the tick count is 0. A one-second
// stall would be 60 ticks, and both the count and the delta stop at 8.
TEST_F(FrameTiming, TheDeltaHasAFloorAndStallsAreCut) {
    portTickSetHz(0);
    quietHz();
    store_osgetcount();
    EXPECT_EQ(waitAfter(0), 0);
    EXPECT_FLOAT_EQ(portTickDelta, 0.0001f);
    EXPECT_EQ(waitAfter(46875000), 8);
    EXPECT_NEAR(portTickDelta, 8.0f, 1e-5) << "the delta of a stall is cut with the ticks";
}

TEST_F(FrameTiming, TickDebugPrintsOncePerSecond) {
    setenv("QV_TICKDBG", "1", 1);
    portTickResetForTest();
    portTickSetHz(120);
    quietHz();
    store_osgetcount();
    testing::internal::CaptureStdout();
    // 120 waits of 390,625 counts make exactly one second, and 121 are far too few for a second
    // report. The 120 in the line counts waits, not whole ticks, as each wait covers only half a
    // tick.
    for (int i = 0; i < 121; i++)
        waitAfter(390625);
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("qv: tickdbg: ticks=120 (120.0 Hz) raw mean=0.5000 min=0.5000 max=0.5000 sd=0.0000 |"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("tickdbg"), out.rfind("tickdbg"));
}

// --- Counters --------------------------------------------------------------------------------------

TEST_F(FrameTiming, UpdateFrameCountersAdvancesEveryCounter) {
    // A running count: the update moves it to g_PortHwChrsLast and starts it again from zero.
    g_PortHwChrsTicked = 7;
    s_Now = 5000;
    // The half counter is the frame counter divided by two, rounded down: 3 gives 1, and the
    // remainder sets the odd flag. The old base count of 1000 moves to value 0 as the new reading
    // of 5000 enters value 1.
    updateFrameCounters(3);
    EXPECT_EQ(currentFrameCounter, 3);
    EXPECT_EQ(lastFrameCounter, 0);
    EXPECT_EQ(halfFrameCounter, 1);
    EXPECT_EQ(previousFrameCounter, 0);
    EXPECT_EQ(halfMinusPreviousCounter, 1);
    EXPECT_EQ(isFrameCounterOdd, 1);
    EXPECT_EQ(speedgraphframes, 3);
    EXPECT_EQ(portTickCadence, 3);
    EXPECT_FLOAT_EQ(portTickDelta, 3.0f);
    EXPECT_EQ(copy_of_osgetcount_value_1, 5000u);
    EXPECT_EQ(copy_of_osgetcount_value_0, 1000u);
    EXPECT_EQ(g_PortHwChrsLast, 7u);
    EXPECT_EQ(g_PortHwChrsTicked, 0u);

    // A step of zero still shifts the current values into the previous ones, so the differences
    // become 0. Only the cadence keeps its old value.
    updateFrameCounters(0);
    EXPECT_EQ(currentFrameCounter, 3);
    EXPECT_EQ(lastFrameCounter, 3);
    EXPECT_EQ(previousFrameCounter, 1);
    EXPECT_EQ(halfMinusPreviousCounter, 0);
    EXPECT_EQ(speedgraphframes, 0);
    EXPECT_EQ(portTickCadence, 3) << "the last non-zero count";

    // The frame counter goes from 3 to 4, so the half counter moves from 1 to 2 and the odd flag
    // clears.
    updateFrameCounters(1);
    EXPECT_EQ(halfFrameCounter, 2);
    EXPECT_EQ(halfMinusPreviousCounter, 1);
    EXPECT_EQ(isFrameCounterOdd, 0);
}

// --- Fractional steps ---------------------------------------------------------------------------

TEST_F(FrameTiming, LagStepsMatchPerTickSteppingForWholeDeltas) {
    const f32 d = 0.9137f, in = 1.731f;
    for (int n = 1; n <= 16; n++) {
        SCOPED_TRACE(n);
        volatile f32 ref = 3.25f;
        for (int i = 0; i < n; i++)
            ref = ref * d + in;
        f32 x = 3.25f;
        portLagStep(&x, d, in, (f32)n);
        EXPECT_EQ(x, ref) << "bit-identical";

        volatile f32 dref = 3.25f;
        for (int i = 0; i < n; i++)
            dref = dref * d;
        f32 y = 3.25f;
        portDecayStep(&y, d, (f32)n);
        EXPECT_EQ(y, dref);
    }
}

// With d = 0.8 and an input of 2, two steps from 1 give 4.24 and three give 5.392; the closed form
// for 2.5 steps gives about 4.85.
TEST_F(FrameTiming, LagStepsUseTheClosedFormOtherwise) {
    const f32 d = 0.8f, in = 2.0f;
    f32 x = 1.0f;
    portLagStep(&x, d, in, 2.5f);
    f32 a = powf(d, 2.5f);
    EXPECT_FLOAT_EQ(x, a * 1.0f + (1.0f - a) / (1.0f - d) * in);
    // The closed form lies between two and three per-tick steps.
    f32 two = (1.0f * d + in) * d + in, three = two * d + in;
    EXPECT_GT(x, two);
    EXPECT_LT(x, three);

    f32 y = 4.0f;
    portDecayStep(&y, 0.5f, 0.5f);
    EXPECT_NEAR(y, 4.0f * sqrtf(0.5f), 1e-5);

    // In these cases the value must stay untouched. A d of 1 would divide by 1 - d = 0 in the
    // closed form. The growth case uses 17, a whole delta beyond the 16 that the test above checks
    // step by step.
    struct Case {
        const char *what;
        f32 d, delta;
    } still[] = {{"no time", 0.5f, 0.0f},
                 {"negative time", 0.5f, -1.0f},
                 {"d of 1", 1.0f, 2.5f},
                 {"growth", 1.5f, 17.0f}};
    for (const Case &c : still) {
        SCOPED_TRACE(c.what);
        f32 z = 5.0f;
        portLagStep(&z, c.d, 1.0f, c.delta);
        EXPECT_EQ(z, 5.0f);
    }
}

// --- What game code reads ----------------------------------------------------------------------

TEST_F(FrameTiming, SmoothingAnimationTicksAndPhases) {
    g_ClockTimer = 2;
    g_GlobalTimerDelta = 0.5f;
    portTickSetHz(60);
    quietHz();
    EXPECT_FALSE(portSmoothOn()) << "at 60 Hz";
    EXPECT_FLOAT_EQ(portAnimTicks(), 2.0f);
    EXPECT_FLOAT_EQ(portRenderFieldPhase(), 0.0f);

    portTickSetHz(120);
    quietHz();
    EXPECT_TRUE(portSmoothOn());
    EXPECT_FLOAT_EQ(portAnimTicks(), 0.5f);
    portTickFieldAccum = 390625;
    EXPECT_FLOAT_EQ(portTickFieldPhase(), 0.5f);
    EXPECT_FLOAT_EQ(portRenderFieldPhase(), 0.5f);
    // The accumulator is cleared along with the delta, so the 0.5 read next can only be the phase
    // kept from the earlier call.
    g_GlobalTimerDelta = 0.0f; // paused: the phase is held
    portTickFieldAccum = 0;
    EXPECT_FLOAT_EQ(portRenderFieldPhase(), 0.5f);

    g_ramromPlayBackFlag = 1;
    EXPECT_FALSE(portSmoothOn()) << "a demo plays";
    EXPECT_FLOAT_EQ(portAnimTicks(), 2.0f);
}

// The fix is on for deltas above 0 and below 2, so 1.99 counts and 2.0 does not. Either demo flag
// alone turns it off.
TEST_F(FrameTiming, FastTickFixNeedsAFractionalDeltaAndNoDemo) {
    struct Case {
        f32 delta;
        s32 rec, play;
        bool on;
    } cases[] = {{0.5f, 0, 0, true},  {1.99f, 0, 0, true}, {0.0f, 0, 0, false},
                 {2.0f, 0, 0, false}, {0.5f, 1, 0, false}, {0.5f, 0, 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.delta);
        g_GlobalTimerDelta = c.delta;
        g_ramromRecordFlag = c.rec;
        g_ramromPlayBackFlag = c.play;
        EXPECT_EQ(portFastTickFixOn(), c.on);
    }
}

// --- Pacing gates ---------------------------------------------------------------------------------

TEST_F(FrameTiming, PaceDueIsPeriodicAndResynchronisesAfterAPause) {
    u32 stamp = 0;
    s_Now = 0;
    EXPECT_TRUE(portPaceDue(&stamp, 1000));
    EXPECT_EQ(stamp, 1u) << "a stamp of 0 means unset, so now 0 is kept as 1";
    s_Now = 999;
    EXPECT_FALSE(portPaceDue(&stamp, 1000));
    s_Now = 1001;
    EXPECT_TRUE(portPaceDue(&stamp, 1000));
    EXPECT_EQ(stamp, 1001u);
    s_Now = 2500;
    EXPECT_TRUE(portPaceDue(&stamp, 1000));
    EXPECT_EQ(stamp, 2001u) << "behind by less than four periods: keeps the phase";

    // Called once every ten periods: due once each time, never a burst.
    for (int i = 1; i <= 3; i++) {
        // Ten periods behind, the stamp jumps to now instead of advancing by one period. That is
        // why the second call at the same time is not due.
        s_Now = 2001 + 10000u * i;
        EXPECT_TRUE(portPaceDue(&stamp, 1000));
        EXPECT_EQ(stamp, s_Now);
        EXPECT_FALSE(portPaceDue(&stamp, 1000));
    }
}

// Two fields are 2 x 775,875 = 1,551,750 counts; one count less is still too early.
TEST_F(FrameTiming, IntroPaceCountsFields) {
    portTickIntroPaceReset();
    EXPECT_TRUE(portTickIntroPaceDue(2));
    s_Now += 2 * 775875 - 1;
    EXPECT_FALSE(portTickIntroPaceDue(2));
    s_Now += 1;
    EXPECT_TRUE(portTickIntroPaceDue(2));
    portTickIntroPaceReset();
    EXPECT_TRUE(portTickIntroPaceDue(1)) << "a reset stamp is due at once";
}

// Numbers are kept within 1 to 8, so 12 becomes 8, and 0 and -3 become 1. Text that is no number
// also gives 1 and not the 2 of an unset variable.
TEST_F(FrameTiming, IntroBloodDivisor) {
    struct Case {
        const char *value;
        s32 div;
    } cases[] = {{nullptr, 2}, {"", 2},    {"1", 1}, {"5", 5}, {"8", 8},
                 {"12", 8},    {"red", 1}, {"0", 1}, {"-3", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv("QV_INTROBLOOD", c.value, 1);
        else
            unsetenv("QV_INTROBLOOD");
        portTickResetForTest();
        EXPECT_EQ(portGunbarrelBloodDiv(), c.div);
    }
}

TEST_F(FrameTiming, RollbackLeavesTheStatisticsAlone) {
    std::vector<std::pair<void *, u32>> holes;
    // The callback is a plain function pointer, so the lambda may not capture anything. A static
    // pointer can be used without a capture and leads it to the local vector.
    static std::vector<std::pair<void *, u32>> *sink;
    sink = &holes;
    portFrameTimingHoles([](void *p, u32 n) { sink->push_back({p, n}); });
    ASSERT_EQ(holes.size(), 2u);
    EXPECT_EQ(holes[0].first, (void *)&g_PortStatFps);
    EXPECT_EQ(holes[1].first, (void *)&g_PortStatTps);
    EXPECT_EQ(holes[0].second, 4u);
    EXPECT_EQ(holes[1].second, 4u);
}

} // namespace

} // namespace tick_test
