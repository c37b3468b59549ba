// The event pump on a fake pacing clock and fake neighbours: the order and
// depth of its calls (a nested pump never touches events, input or audio),
// the retrace it posts, pacing to the tick deadline (an absolute sleep to
// just before it, then a spin), recovery after a stall, the vsync lock, the music-fade
// gate and the frame limit.
#include <gtest/gtest.h>

#include "console/gbi.h"
#include "gfx/gfx_sdl2.h"
#include "game/core/frametiming.h"
#include "pcsched.h"
#include "port_video.h"
#include "scheduler.h"

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace pump_test {

namespace {

// --- Fake pacing clock: nanoseconds that move only by sleeping or spinning.

const uint64_t kFreq = 1000000000u;
const uint64_t kMs = 1000000u;
// A sleep ends this late; one spin step takes this long.
const uint64_t kOversleep = 100000u;
const uint64_t kRelax = 2000u;
// The spin window at 60 Hz: a fortieth of the period.
const uint64_t kSpin60 = kFreq / 60 / 40;

uint64_t s_ClockNs;
uint64_t s_OversleepNs = kOversleep;
std::vector<uint64_t> s_Sleeps; // the deadline of each sleep
int s_Yields;                   // spin steps

uint64_t fakeNow(void) {
    return s_ClockNs;
}
void fakeSleepUntil(uint64_t deadline) {
    s_Sleeps.push_back(deadline);
    if (deadline > s_ClockNs) s_ClockNs = deadline;
    s_ClockNs += s_OversleepNs;
}
void fakeRelax(void) {
    s_Yields++;
    s_ClockNs += kRelax;
}
const PortPaceClock kFakeClock = {fakeNow, fakeSleepUntil, fakeRelax};

// --- Fake neighbours: each call is recorded with the pump's depth.

struct Call {
    std::string what;
    int depth;
};
std::vector<Call> s_Calls;
int s_NestAt = -1; // the netTick call (by count) that pumps again inside
int s_NetCalls;

void note(const char *what) {
    s_Calls.push_back({what, portPumpDepth()});
}

struct FakeRender {
    bool async, vsync, canWait;
    int displayHz;
    int finished;     // frames finished, taken by the drain
    int finishOnWait; // a wait of at least this many ms reports a frame (-1: never)
    std::vector<int> waits;
};
FakeRender s_Render;

PortPumpServices fakeServices(void) {
    PortPumpServices s = g_PortPumpDefaultServices;
    s.netTick = [] {
        note("net");
        if (s_NetCalls++ == s_NestAt) portPumpEvents();
    };
    s.overlaySimTick = [] { note("overlay"); };
    s.roomAuditTick = [] { note("roomaudit"); };
    s.gunTexAudit = [] { note("gunaudit"); };
    s.pollEvents = [] { note("events"); };
    s.joyReady = [] { return true; };
    s.joyPoll = [] { note("joy"); };
    s.musicFadeTick = [] { note("fade"); };
    s.audioPump = [] { note("audio"); };
    s.vsyncPacing = [] { return s_Render.vsync ? 1 : 0; };
    s.displayRefreshHz = [] { return s_Render.displayHz; };
    s.renderAsyncActive = [] { return s_Render.async; };
    s.renderCanWaitCompletion = [] { return s_Render.canWait; };
    s.renderWaitCompletion = [](int ms) {
        s_Render.waits.push_back(ms);
        if (s_Render.finishOnWait >= 0 && ms >= s_Render.finishOnWait) {
            s_Render.finished++;
            return true;
        }
        s_ClockNs += (uint64_t)ms * kMs; // waited the whole time for nothing
        return false;
    };
    s.renderDrainCompletions = [] {
        note("drain");
        int n = s_Render.finished;
        s_Render.finished = 0;
        return n;
    };
    s.renderThreadStop = [] { fprintf(stderr, "render thread stopped\n"); };
    s.videoSubmitAsync = [](Gfx *) {};
    return s;
}

PortPumpServices s_Services;

#define CLIENT_SLOTS 64
OSMesg s_ClientBuf[CLIENT_SLOTS];
OSMesgQueue s_ClientQ;
OSScClient s_Client[3];

const char *const kSwitches[] = {"QV_NOSLEEP",   "QV_FRAMES", "QV_VSYNCLOCK", "QV_VSYNCLOCKDBG",
                                 "QV_GUN_AUDIT", "QV_TICKHZ", "QV_WARPCLOCK"};

class PcSchedPump : public ::testing::Test {
  protected:
    OSSched saved;

    void SetUp() override {
        for (const char *name : kSwitches)
            unsetenv(name);
        saved = os_scheduler;
        s_Calls.clear();
        s_NestAt = -1;
        s_NetCalls = 0;
        s_Render = FakeRender();
        s_Render.finishOnWait = -1;
        s_ClockNs = 5 * kFreq;
        s_OversleepNs = kOversleep;
        s_Sleeps.clear();
        s_Yields = 0;
        portPumpResetForTest();
        s_Services = fakeServices();
        portPumpSetServices(&s_Services);
        portPaceSetClock(&kFakeClock);
        setHz(60);
        os_scheduler.clientList = nullptr;
        osCreateMesgQueue(&s_ClientQ, s_ClientBuf, CLIENT_SLOTS);
        osScAddClient(&os_scheduler, &s_Client, &s_ClientQ, nullptr);
    }
    void TearDown() override {
        for (const char *name : kSwitches)
            unsetenv(name);
        portPumpResetForTest();
        portTickSetClock(nullptr);
        portTickResetForTest();
        os_scheduler = saved;
    }

    static void setHz(s32 hz) {
        portTickSetHz(hz);
        testing::internal::CaptureStderr();
        portTickHz();
        testing::internal::GetCapturedStderr();
    }

    static std::string pumpCapturingStdout(int times = 1) {
        testing::internal::CaptureStdout();
        for (int i = 0; i < times; i++)
            portPumpEvents();
        fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }

    static std::vector<std::string> callsAt(int depth) {
        std::vector<std::string> out;
        for (const Call &c : s_Calls)
            if (c.depth == depth) out.push_back(c.what);
        return out;
    }
};

// --- Order and nesting ------------------------------------------------------------------

TEST_F(PcSchedPump, OneCallRunsItsStepsInOrder) {
    setenv("QV_NOSLEEP", "1", 1);
    u32 frames = g_PortFramesPumped;
    portPumpEvents();
    EXPECT_EQ(g_PortFramesPumped - frames, 1u);
    std::vector<std::string> want = {"net", "overlay", "roomaudit", "events",
                                     "joy", "fade",    "audio",     "drain"};
    EXPECT_EQ(callsAt(1), want);
    EXPECT_EQ(s_ClientQ.validCount, 1) << "a retrace for the client";
    OSMesg m = nullptr;
    osRecvMesg(&s_ClientQ, &m, OS_MESG_NOBLOCK);
    EXPECT_EQ(((OSScMsg *)m)->type, OS_SC_RETRACE_MSG);
    EXPECT_EQ(portPumpDepth(), 0);
}

TEST_F(PcSchedPump, ANestedPumpNeverTouchesEventsInputOrAudio) {
    setenv("QV_NOSLEEP", "1", 1);
    s_NestAt = 0; // the outer pump's network step blocks and pumps again
    u32 frames = g_PortFramesPumped;
    portPumpEvents();

    EXPECT_EQ(g_PortFramesPumped - frames, 2u) << "nested calls count too";
    std::vector<std::string> nested = {"net", "overlay", "roomaudit", "drain"};
    EXPECT_EQ(callsAt(2), nested);
    std::vector<std::string> outer = {"net", "overlay", "roomaudit", "events",
                                      "joy", "fade",    "audio",     "drain"};
    EXPECT_EQ(callsAt(1), outer);
    EXPECT_EQ(s_ClientQ.validCount, 2) << "both post a retrace";
    EXPECT_EQ(portPumpDepth(), 0);
}

TEST_F(PcSchedPump, ControllersArePolledOnlyOnceTheirQueuesExist) {
    setenv("QV_NOSLEEP", "1", 1);
    s_Services.joyReady = [] { return false; };
    portPumpEvents();
    for (const Call &c : s_Calls)
        EXPECT_NE(c.what, "joy");
}

TEST_F(PcSchedPump, AFullClientQueueDropsTheRetrace) {
    setenv("QV_NOSLEEP", "1", 1);
    for (int i = 0; i < CLIENT_SLOTS; i++)
        osSendMesg(&s_ClientQ, nullptr, OS_MESG_NOBLOCK);
    u32 frames = g_PortFramesPumped;
    portPumpEvents();
    EXPECT_EQ(g_PortFramesPumped - frames, 1u) << "a full queue does not make the pump wait";
    EXPECT_EQ(s_ClientQ.validCount, CLIENT_SLOTS);
}

TEST_F(PcSchedPump, TheGunAuditRunsOnceOnItsFrame) {
    setenv("QV_NOSLEEP", "1", 1);
    u32 at = g_PortFramesPumped + 3;
    if (at <= 9) at = 300; // small values mean frame 300
    setenv("QV_GUN_AUDIT", std::to_string(at).c_str(), 1);
    while (g_PortFramesPumped < at + 2)
        portPumpEvents();
    int audits = 0;
    for (const Call &c : s_Calls)
        audits += c.what == "gunaudit";
    EXPECT_EQ(audits, 1);
}

TEST_F(PcSchedPump, AStatusLineEverySixtyFrames) {
    setenv("QV_NOSLEEP", "1", 1);
    std::string out = pumpCapturingStdout(60);
    u32 at = g_PortFramesPumped - g_PortFramesPumped % 60;
    char want[96];
    snprintf(want, sizeof want, "qv: frame %u | gfx tasks submitted %u\n", at, g_PortGfxTasksSubmitted);
    EXPECT_NE(out.find(want), std::string::npos) << out;
}

// --- Pacing -------------------------------------------------------------------------------------

TEST_F(PcSchedPump, PacingSleepsToJustBeforeTheDeadlineThenSpins) {
    const uint64_t period = kFreq / 60;
    uint64_t start = s_ClockNs;
    uint64_t sleptUs = g_PortPumpSleepUs;
    for (int i = 1; i <= 5; i++) {
        s_Sleeps.clear();
        s_Yields = 0;
        portPumpEvents();
        uint64_t target = start + i * period;
        EXPECT_EQ(portPaceTarget(), target) << "one period per pump";
        EXPECT_GE(s_ClockNs, target) << "never before the deadline";
        EXPECT_LT(s_ClockNs, target + kRelax + 1) << "within one spin step after it";
        ASSERT_EQ(s_Sleeps.size(), 1u);
        EXPECT_EQ(s_Sleeps[0], target - kSpin60) << "an absolute sleep to the spin window";
        EXPECT_GT(s_Yields, 0) << "the rest is spun";
        EXPECT_EQ(portPaceWake(), s_ClockNs);
    }
    // Only the sleeping counts as idle: each wait slept from about the last
    // deadline to its wake-up, the spin window less the oversleep short of
    // the deadline.
    double idlePerWait = (double)(period - kSpin60 + kOversleep) / 1000.0;
    EXPECT_NEAR((double)(g_PortPumpSleepUs - sleptUs), 5 * idlePerWait, 5 * (kRelax / 1000.0 + 1));
}

TEST_F(PcSchedPump, GameTimeShortensTheWaitAndAShortRemainderIsOnlySpun) {
    struct Case {
        const char *what;
        uint64_t workNs;
        size_t sleeps;
    } cases[] = {
        {"15 ms of work: sleep, then spin", 15 * kMs, 1},
        {"within the spin window: spin only", kFreq / 60 - kSpin60 / 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        portPaceSetClock(&kFakeClock);
        portPumpEvents();
        uint64_t target = portPaceTarget();
        s_ClockNs += c.workNs;
        s_Sleeps.clear();
        uint64_t idle = g_PortPumpSleepUs;
        portPumpEvents();
        EXPECT_EQ(s_Sleeps.size(), c.sleeps);
        if (c.sleeps == 0) {
            EXPECT_EQ(g_PortPumpSleepUs, idle) << "spinning is not idle";
        }
        EXPECT_GE(s_ClockNs, target + kFreq / 60);
    }
}

TEST_F(PcSchedPump, TheSpinWindowIsAtMostHalfAMillisecondAndAFortiethOfThePeriod) {
    struct Case {
        s32 hz;
        uint64_t spin;
    } cases[] = {{20, 500000}, {60, kSpin60}, {1000, 25000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hz);
        setHz(c.hz);
        portPaceSetClock(&kFakeClock);
        portPumpEvents();
        s_Sleeps.clear();
        portPumpEvents();
        ASSERT_EQ(s_Sleeps.size(), 1u);
        EXPECT_EQ(portPaceTarget() - s_Sleeps[0], c.spin);
    }
}

TEST_F(PcSchedPump, AfterAStallThePumpDoesNotWaitAndRestartsFromNow) {
    portPumpEvents();
    s_ClockNs += 200 * kMs;
    uint64_t stalledAt = s_ClockNs;
    s_Sleeps.clear();
    s_Yields = 0;
    portPumpEvents();
    EXPECT_EQ(s_ClockNs, stalledAt) << "no wait at all";
    EXPECT_EQ(portPaceTarget(), stalledAt);
    EXPECT_TRUE(s_Sleeps.empty());
    EXPECT_EQ(s_Yields, 0);

    portPumpEvents();
    EXPECT_EQ(portPaceTarget(), stalledAt + kFreq / 60) << "spaced by one period again";
    EXPECT_GE(s_ClockNs, stalledAt + kFreq / 60);
}

TEST_F(PcSchedPump, ASmallDelayIsCaughtUpWithoutRestarting) {
    portPumpEvents();
    uint64_t target = portPaceTarget();
    s_ClockNs += 25 * kMs; // later than the next deadline, within two periods
    portPumpEvents();
    EXPECT_EQ(portPaceTarget(), target + kFreq / 60) << "the deadline keeps its phase";
}

TEST_F(PcSchedPump, NoPacingWhenSwitchedOffOrUncapped) {
    struct Case {
        const char *what;
        const char *noSleep;
        s32 hz;
    } cases[] = {{"QV_NOSLEEP", "1", 60}, {"uncapped", nullptr, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.noSleep) setenv("QV_NOSLEEP", c.noSleep, 1);
        setHz(c.hz);
        uint64_t before = s_ClockNs;
        portPumpEvents();
        portPumpEvents();
        EXPECT_EQ(s_ClockNs, before);
        unsetenv("QV_NOSLEEP");
    }
}

TEST_F(PcSchedPump, TheRateIsReReadAtEveryPump) {
    portPumpEvents();
    uint64_t t = portPaceTarget();
    setHz(120);
    portPumpEvents();
    EXPECT_EQ(portPaceTarget(), t + kFreq / 120);
}

// --- One cadence with the window manager's frame limiter -------------------------------------------

// The frame as it runs at tick 60 without the render thread: the pump paces,
// the game works, the swap runs the limiter. Returns the pump's deadlines.
std::vector<uint64_t> runFramesWithLimiter(int fps, int frames) {
    gfx_sdl.set_target_fps(fps);
    std::vector<uint64_t> starts;
    for (int i = 0; i < frames; i++) {
        portPumpEvents();
        starts.push_back(s_ClockNs);
        s_ClockNs += (3 + i % 2) * kMs; // the tick and the drawing
        gfx_sdl_limit_frame();
    }
    gfx_sdl.set_target_fps(0);
    return starts;
}

TEST_F(PcSchedPump, TheLimiterAndThePumpKeepOneCadence) {
    // Every sleep ends 1.5 ms late: a limiter with a cadence of its own
    // restarts it at each late wake-up, drifts against the pump's deadlines
    // and then holds frames past them (about 56 frames a second).
    const uint64_t lateWake = 1500000u;
    s_OversleepNs = lateWake;
    struct Case {
        const char *what;
        int fps;
        uint64_t interval; // between two frame starts
        uint64_t within;
    } cases[] = {
        // Every wake-up is equally late, so the pump's cadence stays exact.
        {"Max FPS 60 at tick 60: the pump alone paces", 60, kFreq / 60, 2 * kRelax},
        {"Max FPS above the tick rate changes nothing", 144, kFreq / 60, 2 * kRelax},
        // The limiter restarts its cadence after each late wake-up.
        {"Max FPS 30 at tick 60: the limiter holds every frame", 30, kFreq / 30, lateWake},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        portPaceSetClock(&kFakeClock);
        std::vector<uint64_t> starts = runFramesWithLimiter(c.fps, 40);
        // Skip the frames where the two settle in; after that every frame
        // starts one interval after the one before.
        for (size_t i = 5; i < starts.size(); i++)
            EXPECT_NEAR((double)(starts[i] - starts[i - 1]), (double)c.interval, (double)c.within)
                << "frame " << i;
    }
}

// --- Vsync lock -----------------------------------------------------------------------------------

TEST_F(PcSchedPump, TheVsyncLockNeedsTheRenderThreadVsyncAndAModestDisplay) {
    struct Case {
        const char *what;
        s32 hz;
        bool async, vsync, canWait;
        int display;
        const char *env; // QV_VSYNCLOCK
        bool lock;
        uint64_t paceHz;
    } cases[] = {
        {"60 Hz ticks never lock", 60, true, true, true, 60, nullptr, false, 60},
        {"50 Hz on a 60 Hz display", 50, true, true, true, 60, nullptr, true, 62},
        {"a display much faster than the ticks", 50, true, true, true, 144, nullptr, false, 50},
        {"1.35 times the ticks still locks", 100, true, true, true, 135, nullptr, true, 138},
        {"forbidden by the switch", 50, true, true, true, 60, "0", false, 50},
        {"allowed by the switch", 50, true, true, true, 60, "1", true, 62},
        {"no render thread", 50, false, true, true, 60, nullptr, false, 50},
        {"no vsync", 50, true, false, true, 60, nullptr, false, 50},
        {"render thread not waitable", 50, true, true, false, 60, nullptr, false, 50},
        {"unknown display", 50, true, true, true, 0, nullptr, false, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        portPumpResetForTest();
        portPumpSetServices(&s_Services);
        portPaceSetClock(&kFakeClock);
        if (c.env)
            setenv("QV_VSYNCLOCK", c.env, 1);
        else
            unsetenv("QV_VSYNCLOCK");
        setHz(c.hz);
        s_Render.async = c.async;
        s_Render.vsync = c.vsync;
        s_Render.canWait = c.canWait;
        s_Render.displayHz = c.display;

        std::string out = pumpCapturingStdout();
        uint64_t t = portPaceTarget();
        pumpCapturingStdout();
        EXPECT_EQ(portPaceVsyncLocked(), c.lock ? 1 : 0);
        EXPECT_EQ(portPaceTarget() - t, kFreq / c.paceHz) << "pump rate";
        if (c.lock) {
            char want[200];
            snprintf(
                want, sizeof want,
                "qv: video: vsync lock ON - frames paced by the swap (display %d Hz, tickhz %d, pump %d Hz, "
                "render thread on, vsync on)\n",
                c.display, c.hz, (int)c.paceHz);
            EXPECT_NE(out.find(want), std::string::npos) << out;
        } else {
            EXPECT_EQ(out.find("vsync lock"), std::string::npos) << "no change, no line: " << out;
        }
    }
}

TEST_F(PcSchedPump, SwitchingTheLockOffSaysSoOnce) {
    setHz(50);
    s_Render = {true, true, true, 60, 0, -1, {}};
    pumpCapturingStdout();
    s_Render.displayHz = 144;
    std::string out = pumpCapturingStdout(2);
    EXPECT_NE(
        out.find("qv: video: vsync lock off (display 144 Hz, tickhz 50, pump 50 Hz, render thread on, vsync "
                 "on)\n"),
        std::string::npos)
        << out;
    EXPECT_EQ(out.find("vsync lock"), out.rfind("vsync lock"));

    setenv("QV_VSYNCLOCK", "0", 1);
    portPumpResetForTest();
    portPumpSetServices(&s_Services);
    portPaceSetClock(&kFakeClock);
    s_Render.displayHz = 60;
    out = pumpCapturingStdout();
    EXPECT_EQ(out.find("vsync lock"), std::string::npos) << "never on, so never switched: " << out;
}

TEST_F(PcSchedPump, WithThePipelineFullAFinishedFrameEndsTheWait) {
    setHz(50);
    s_Render = {true, true, true, 60, 0, -1, {}};
    // Two frames with the render thread: their replies wait in the ring.
    static Gfx list[2];
    OSScTask tasks[2] = {};
    OSScMsg done[2] = {{OS_SC_DONE_MSG, {}}, {OS_SC_DONE_MSG, {}}};
    for (int i = 0; i < 2; i++) {
        tasks[i].list.data_ptr = (u64 *)list;
        tasks[i].msgQ = &s_ClientQ;
        tasks[i].msg = &done[i];
        schedSubmitTask(&tasks[i]);
    }
    ASSERT_EQ(schedDonePending(), 2u);

    pumpCapturingStdout(); // locks on; the first wait starts the deadlines
    uint64_t start = s_ClockNs;
    uint64_t portPaceWakeBefore = portPaceWake();
    uint64_t target = portPaceTarget();
    s_Render.finishOnWait = 0; // the render thread finishes a frame when waited on
    s_Render.waits.clear();
    s_Sleeps.clear();
    testing::internal::CaptureStdout();
    portPumpEvents();
    testing::internal::GetCapturedStdout();

    // Half a tick period at 50 Hz is slept first, then the frame wait ends it.
    ASSERT_FALSE(s_Sleeps.empty());
    EXPECT_EQ(s_Sleeps[0], portPaceWakeBefore + kFreq / 100) << "to half a tick at 50 Hz after the last wake";
    ASSERT_FALSE(s_Render.waits.empty());
    EXPECT_LT(s_ClockNs, target + 2 * (kFreq / 62)) << "ended by the frame, before the deadline";
    EXPECT_GT(s_ClockNs, start);
    EXPECT_EQ(schedDonePending(), 1u) << "the finished frame's reply was posted";
}

// --- The warped clock ------------------------------------------------------------------------

TEST_F(PcSchedPump, TheWarpedClockMovesThePacingAndTheGameCountInsteadOfSleeping) {
    // Without the switch the installed clock stays.
    portPaceWarpInit();
    portPumpEvents();
    portPumpEvents();
    EXPECT_EQ(s_Sleeps.size(), 2u) << "both pumps slept on the fake clock";

    setenv("QV_WARPCLOCK", "1", 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    portPaceWarpInit();
    std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: pacing: warped clock (QV_WARPCLOCK) - waits move the clock instead of sleeping\n"),
              std::string::npos)
        << log;

    const int pumps = 30;
    const uint64_t period = kFreq / 60;
    uint64_t warp0 = portPaceWarpNs();
    uint64_t pace0 = portPaceNowNs();
    u32 count0 = osGetCount();
    for (int i = 0; i < pumps; i++)
        portPumpEvents();
    // Each pump ends at or past its deadline, a period after the one before.
    EXPECT_GE(portPaceNowNs() - pace0, pumps * period);
    EXPECT_GT(portPaceWarpNs(), warp0);
    // The game's count moved with it: thirty ticks of 781,250 counts, less
    // the rounding of two clock readings to whole counts.
    EXPECT_GE(osGetCount() - count0, (u32)pumps * 781250u - 100u);
    EXPECT_EQ(s_Sleeps.size(), 2u) << "nothing more slept on the fake clock";
    // The clock is virtual: real time passing moves neither it nor the
    // game's count, and a reading of the count nudges both by a microsecond
    // (46.875 counts), so a loop waiting on the count still gets there.
    pace0 = portPaceNowNs();
    count0 = osGetCount();
    usleep(30 * 1000);
    const u32 moved = osGetCount() - count0;
    EXPECT_GE(moved, 46u);
    EXPECT_LE(moved, 47u) << "30 ms of real time are not in the game's count";
    EXPECT_EQ(portPaceNowNs() - pace0, 2000u) << "the two readings' nudges";
    u32 reads = 0;
    for (count0 = osGetCount(); osGetCount() - count0 < 781250u && reads < 100000u;)
        reads++;
    EXPECT_LT(reads, 100000u) << "a wait on the count alone ends";
}

TEST_F(PcSchedPump, UnderTheWarpedClockThePumpFirstLetsTheRenderThreadFinish) {
    setenv("QV_WARPCLOCK", "1", 1);
    testing::internal::CaptureStdout();
    portPaceWarpInit();
    testing::internal::GetCapturedStdout();
    static Gfx list[1];
    OSScTask task = {};
    OSScMsg done = {OS_SC_DONE_MSG, {}};
    task.list.data_ptr = (u64 *)list;
    task.msgQ = &s_ClientQ;
    task.msg = &done;

    struct Case {
        const char *what;
        int finishOnWait; // -1: the render thread never finishes
        size_t waits;
        u32 pendingAfter;
    } cases[] = {{"the frame finishes", 0, 1, 0}, {"a wedged render thread", -1, 100, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        s_Render = {true, false, true, 0, 0, c.finishOnWait, {}};
        schedDoneReset();
        schedSubmitTask(&task);
        ASSERT_EQ(schedDonePending(), 1u);
        portPumpEvents();
        // Waited a bounded number of times, then the pump went on.
        EXPECT_EQ(s_Render.waits.size(), c.waits);
        EXPECT_EQ(schedDonePending(), c.pendingAfter);
    }
    // Nothing in flight: no wait at all.
    schedDoneReset();
    s_Render = {true, false, true, 0, 0, 0, {}};
    portPumpEvents();
    EXPECT_TRUE(s_Render.waits.empty());
}

// --- Music fade -----------------------------------------------------------------------------------

u32 s_Count;
u32 fakeCount(void) {
    return s_Count;
}

TEST_F(PcSchedPump, MusicFadesStepAtSixtyHertzOfConsoleTime) {
    setenv("QV_NOSLEEP", "1", 1);
    portTickSetClock(fakeCount);
    struct Case {
        const char *what;
        s32 hz;
        std::vector<u32> gaps;  // counts before each pump
        std::vector<int> fades; // fade steps of each pump
    } cases[] = {
        {"every pump at 60", 60, {0, 0, 0}, {1, 1, 1}},
        {"every other pump at 120", 120, {0, 390625, 390625, 390625, 390625}, {1, 0, 1, 0, 1}},
        {"at most one per pump, the rest dropped", 120, {0, 3 * 781250}, {1, 1}},
        {"a remainder below a step is kept", 30, {0, 781250 + 100, 781250 - 100}, {1, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        portPumpResetForTest();
        portPumpSetServices(&s_Services);
        setHz(c.hz);
        s_Count = 1000;
        for (size_t i = 0; i < c.gaps.size(); i++) {
            s_Count += c.gaps[i];
            s_Calls.clear();
            portPumpEvents();
            int fades = 0;
            for (const Call &call : s_Calls)
                fades += call.what == "fade";
            EXPECT_EQ(fades, c.fades[i]) << "pump " << i;
        }
    }
}

// --- Frame limit ---------------------------------------------------------------------------------

TEST_F(PcSchedPump, TheFrameLimitEndsTheRunWithExitCodeZero) {
    EXPECT_EXIT(
        {
            dup2(2, 1); // the limit line goes to standard output
            setenv("QV_NOSLEEP", "1", 1);
            s_NestAt = 1; // the second pump nests a third
            setenv("QV_FRAMES", std::to_string(g_PortFramesPumped + 3).c_str(), 1);
            portPumpResetForTest();
            portPumpSetServices(&s_Services);
            portPumpEvents();
            fprintf(stderr, "first pump survived\n");
            portPumpEvents();
            fprintf(stderr, "not reached\n");
            exit(5);
        },
        ::testing::ExitedWithCode(0),
        "first pump survived\nqv: frame limit reached: frames=[0-9]+ gfxtasks=[0-9]+\nrender thread "
        "stopped\n");
}

} // namespace

#undef CLIENT_SLOTS

} // namespace pump_test
