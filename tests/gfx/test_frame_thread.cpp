// Frame submission and the render thread against fake tables (no window
// system): the mailbox hand-over and its rules (a redraw never overwrites a
// waiting frame, switching off applies pending device changes, a finished
// frame wakes the waiting main thread), completions, stopping with a frame in
// the mailbox, redraws and the stage loop, the thread's start rule, and the
// aspect decisions.
#include <gtest/gtest.h>

#include "gfx/test_frame_fakes.h"

#include "boss.h"
#include "console/gbi.h"
#include "game/core/frametiming.h"
#include "game/core/viewport.h"
#include "port_settings.h"
#include "settings/settings_internal.h"
#include "core/video_internal.h"
#include "test_watchdog.h"

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

class VideoFrames : public ::testing::Test {
  protected:
    void SetUp() override { fakeVideoUp(&fake, 640, 480); }
    void TearDown() override { fakeVideoDown(&fake); }
    void startThread(void) {
        setenv("QV_RENDERTHREAD", "1", 1);
        testing::internal::CaptureStderr();
        portRenderThreadStart();
        std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(portRenderAsyncActive()) << log;
        EXPECT_NE(log.find("qv: video: render thread ON (QV_RENDERTHREAD; tickhz=60)\n"), std::string::npos) << log;
    }
    // Drains completions until n were seen (at most a few seconds).
    int drainUntil(int n) {
        int got = 0;
        for (int i = 0; i < 3000 && got < n; i++) {
            portRenderWaitCompletion(10);
            got += portRenderDrainCompletions();
        }
        return got;
    }
    FakeGfx fake;
    Gfx list[1] = {{0xB8000000u, 0}};
};

TEST_F(VideoFrames, SynchronousFrameRunsOnTheCallingThread) {
    videoStartFrame();
    videoSubmitCommands(list);
    videoEndFrame();
    ASSERT_EQ(fake.deviceFrames.load(), 1);
    EXPECT_EQ(fake.frameThreads[0], std::this_thread::get_id());
    EXPECT_EQ(fake.swapsEnded.load(), 1);
    EXPECT_FALSE(portRenderAsyncActive());
    EXPECT_EQ(portRenderDrainCompletions(), 0);
}

TEST_F(VideoFrames, RenderThreadDrawsEveryPostedFrameAndCountsCompletions) {
    startThread();
    for (int i = 0; i < 5; i++) videoSubmitAsync(list);
    EXPECT_EQ(drainUntil(5), 5);
    EXPECT_EQ(portRenderDrainCompletions(), 0) << "the count is taken";
    portRenderThreadStop();
    EXPECT_FALSE(portRenderAsyncActive());
    ASSERT_EQ(fake.deviceFrames.load(), 5);
    for (const auto &id : fake.frameThreads) EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_TRUE(portRenderCanWaitCompletion());
}

TEST_F(VideoFrames, StoppingDrawsTheFrameWaitingInTheMailbox) {
    startThread();
    fakeGateClose(&fake);
    videoSubmitAsync(list);       // taken at once, then held in the swap
    fakeGateWaitFor(&fake, 1);
    videoSubmitAsync(list);       // waits in the mailbox
    TestThread stopper([] { portRenderThreadStop(); });
    fakeGateOpen(&fake);
    stopper.join("the render thread's stop");
    EXPECT_EQ(fake.deviceFrames.load(), 2);
    EXPECT_EQ(videoTestCompletedTotal(), 2u);
    EXPECT_FALSE(portRenderAsyncActive());
}

TEST_F(VideoFrames, FullMailboxHoldsTheNextSubmission) {
    startThread();
    fakeGateClose(&fake);
    videoSubmitAsync(list);
    fakeGateWaitFor(&fake, 1);
    videoSubmitAsync(list);
    std::atomic<bool> thirdPosted{false};
    TestThread third([&] {
        videoSubmitAsync(list);
        thirdPosted = true;
    });
    // The third frame cannot be posted until the render thread empties the
    // mailbox, which it does only after the held frame is swapped.
    EXPECT_FALSE(portRenderWaitCompletion(100));
    EXPECT_FALSE(thirdPosted.load());
    fakeGateOpen(&fake);
    third.join("the third frame's post");
    EXPECT_TRUE(thirdPosted.load());
    EXPECT_EQ(drainUntil(3), 3);
}

TEST_F(VideoFrames, RedrawIsDrawnButNeverCountsAsFinished) {
    startThread();
    videoRepresentLast(); // nothing submitted yet: nothing to repeat
    videoSubmitAsync(list);
    EXPECT_EQ(drainUntil(1), 1);
    videoRepresentLast();
    portRenderThreadStop(); // the mailbox is drained before the thread ends
    EXPECT_EQ(fake.deviceFrames.load(), 2);
    EXPECT_EQ(videoTestCompletedTotal(), 1u);
    EXPECT_EQ(portRenderDrainCompletions(), 0);
}

// --- Mailbox rules ------------------------------------------------------------------------

TEST_F(VideoFrames, ARedrawIntoAFullMailboxIsDroppedNotWrittenOverTheFrame) {
    startThread();
    fakeGateClose(&fake);
    videoSubmitAsync(list); // drawing, held in the swap
    fakeGateWaitFor(&fake, 1);
    videoSubmitAsync(list); // waits in the mailbox
    videoRepresentLast();   // the mailbox is full: dropped
    EXPECT_EQ(portRenderRedrawsInFlight(), 0);
    fakeGateOpen(&fake);
    EXPECT_EQ(drainUntil(2), 2) << "both real frames finish";
    portRenderThreadStop();
    EXPECT_EQ(fake.deviceFrames.load(), 2) << "no third, repeated frame";
    EXPECT_EQ(videoTestCompletedTotal(), 2u);
}

TEST_F(VideoFrames, SwitchingTheThreadOffAppliesPendingDeviceChangesFirst) {
    s_CfgRenderThread = -1;
    s_CfgTickHz = 90;
    portTickSetHz(90);
    testing::internal::CaptureStderr();
    portRenderThreadStart();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(portRenderAsyncActive());
    // Left for the render thread's next frame, which never comes.
    gfx_set_vsync(0);
    gfx_set_aa(4, 1);
    gfx_set_texture_filter(FILTER_NONE);
    EXPECT_TRUE(fake.swapIntervals.empty());

    s_CfgTickHz = 60;
    portTickSetHz(60);
    testing::internal::CaptureStderr();
    portRenderThreadFollowTick();
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(portRenderAsyncActive());
    EXPECT_EQ(fake.deviceFrames.load(), 0) << "applied before any frame";
    ASSERT_EQ(fake.swapIntervals.size(), 1u);
    EXPECT_EQ(fake.swapIntervals[0], 0);
    EXPECT_EQ(gfx_msaa_user, 4u);
    EXPECT_EQ(gfx_p64_aa_user, 1u);
    ASSERT_FALSE(fake.filters.empty());
    EXPECT_EQ(fake.filters.back(), FILTER_NONE);
}

TEST_F(VideoFrames, AFinishedFrameWakesAWaitingMainThreadAtOnce) {
    startThread();
    fakeGateClose(&fake);
    videoSubmitAsync(list);
    fakeGateWaitFor(&fake, 1);
    TestThread opener([this] {
        // Long enough for the main thread to be waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        fakeGateOpen(&fake);
    });
    // A lost wake-up would only end at the time-out, a minute away.
    const int timeoutMs = 60000;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(portRenderWaitCompletion(timeoutMs));
    auto waited = std::chrono::steady_clock::now() - t0;
    opener.join("the gate's opening");
    EXPECT_LT(waited, std::chrono::milliseconds(timeoutMs / 2)) << "woken by the signal, not the time-out";
    EXPECT_EQ(portRenderDrainCompletions(), 1);
}

// --- A redraw in flight and the stage loop ----------------------------------------------------

// Ticks write the two display-list buffers in turn and mark each with the
// buffer's number in the view width, which the render thread applies when it
// draws the frame (or a redraw of it).
Gfx s_Buffers[2][1] = {{{0xB8000000u, 0}}, {{0xB8000000u, 0}}};
int s_LoopTicks;
int s_DrawingBuffer = -1;         // the buffer the render thread holds in its swap
std::vector<int> s_RewrittenDrawn; // buffers a tick wrote while they were drawn
u32 s_LoopCount;
u32 loopClock(void) { return s_LoopCount += 1000000; } // always past the tick gate

void loopTick(void) {
    int b = s_LoopTicks++ % 2;
    if (b == s_DrawingBuffer) {
        // The fault: recorded, and not submitted, as the mailbox is full.
        s_RewrittenDrawn.push_back(b);
        return;
    }
    viSetXY(100 + b, 240);
    videoSubmitAsync(s_Buffers[b]);
}

TEST_F(VideoFrames, ABufferIsNeverRewrittenWhileARedrawOfItIsDrawn) {
    startThread();
    portTickSetClock(loopClock);
    portBossSetTickHook(loopTick);
    s_LoopTicks = 0;
    s_DrawingBuffer = -1;
    s_RewrittenDrawn.clear();
    BossStageLoop loop = {0};
    auto retrace = [&] { bossStageMessage(&loop, OS_SC_RETRACE_MSG); };
    auto done = [&](int n) {
        for (int got = drainUntil(n); got > 0; got--) bossStageMessage(&loop, OS_SC_DONE_MSG);
    };

    retrace(); // buffer 0
    done(1);
    ASSERT_EQ(loop.pendingGfx, 0);

    fakeGateClose(&fake);
    videoRepresentLast(); // buffer 0 again, held in the swap
    fakeGateWaitFor(&fake, 2);
    s_DrawingBuffer = (int)gfx_current_native_viewport.width - 100;
    ASSERT_EQ(s_DrawingBuffer, 0);
    EXPECT_EQ(portRenderRedrawsInFlight(), 1);

    retrace(); // buffer 1, into the mailbox
    retrace(); // would be buffer 0, which the redraw still reads
    retrace();
    EXPECT_EQ(s_LoopTicks, 2) << "the redraw counts as a frame in flight";
    EXPECT_TRUE(s_RewrittenDrawn.empty());

    s_DrawingBuffer = -1;
    fakeGateOpen(&fake);
    done(1);
    EXPECT_EQ(portRenderRedrawsInFlight(), 0);
    retrace();
    EXPECT_EQ(s_LoopTicks, 3) << "free again once the redraw is drawn";
    done(1);

    portBossSetTickHook(nullptr);
    portTickSetClock(nullptr);
}

TEST_F(VideoFrames, SettingsChangedOnTheMainThreadReachTheNextRenderFrame) {
    startThread();
    gfx_set_vsync(0);
    EXPECT_TRUE(fake.swapIntervals.empty());
    videoSubmitAsync(list);
    EXPECT_EQ(drainUntil(1), 1);
    portRenderThreadStop();
    ASSERT_EQ(fake.swapIntervals.size(), 1u);
    EXPECT_EQ(fake.swapIntervals[0], 0);
}

TEST_F(VideoFrames, ThreadWantedByModeAndTickRate) {
    struct {
        const char *env; // null: unset
        int setting;
        int tickHz;
        bool wanted;
    } cases[] = {
        {nullptr, -1, 60, false}, {nullptr, -1, 90, true}, {"1", -1, 60, true}, {"0", -1, 90, false},
        {nullptr, 1, 60, true},   {nullptr, 0, 120, false},
    };
    for (const auto &c : cases) {
        if (c.env)
            setenv("QV_RENDERTHREAD", c.env, 1);
        else
            unsetenv("QV_RENDERTHREAD");
        s_CfgRenderThread = c.setting;
        portTickSetHz(c.tickHz);
        EXPECT_EQ(portRenderThreadWanted(), c.wanted) << (c.env ? c.env : "-") << " " << c.setting << " " << c.tickHz;
    }
}

TEST_F(VideoFrames, TickRateChangeStartsAndStopsTheThreadAtTheNextSubmission) {
    s_CfgRenderThread = -1;
    s_CfgTickHz = 60;
    testing::internal::CaptureStderr();
    portRenderThreadStart();
    std::string off = testing::internal::GetCapturedStderr();
    EXPECT_NE(off.find("qv: video: render thread OFF (auto; tickhz=60)\n"), std::string::npos) << off;
    EXPECT_FALSE(portRenderAsyncActive());

    s_CfgTickHz = 90;
    portTickSetHz(90);
    testing::internal::CaptureStderr();
    portRenderThreadFollowTick();
    std::string on = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(portRenderAsyncActive());
    EXPECT_NE(on.find("qv: video: render thread ON (auto; tickhz=90)\n"), std::string::npos) << on;
    EXPECT_TRUE(gfx_get_async_mode());

    s_CfgTickHz = 60;
    portTickSetHz(60);
    testing::internal::CaptureStderr();
    portRenderThreadFollowTick();
    std::string back = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(portRenderAsyncActive());
    EXPECT_FALSE(gfx_get_async_mode());
    EXPECT_NE(back.find("qv: video: render thread OFF (auto; tickhz=60)\n"), std::string::npos) << back;
}

TEST_F(VideoFrames, StopOnTheRenderThreadItselfDoesNothing) {
    startThread();
    fake.onSwap = [] { portRenderThreadStop(); };
    videoSubmitAsync(list);
    EXPECT_EQ(drainUntil(1), 1);
    EXPECT_TRUE(portRenderAsyncActive());
    fake.onSwap = nullptr;
    videoSubmitAsync(list);
    EXPECT_EQ(drainUntil(1), 1) << "the thread still takes frames";
    portRenderThreadStop();
    EXPECT_FALSE(portRenderAsyncActive());
}

TEST_F(VideoFrames, FullscreenCallbackRecordsTheMode) {
    struct {
        bool on;
        int flagMode;
        int expect;
    } cases[] = {{true, 0, 1}, {true, 1, 2}, {false, 1, 0}};
    for (const auto &c : cases) {
        fake.fullscreenFlagMode = c.flagMode;
        videoOnFullscreenChanged(c.on);
        EXPECT_EQ(s_CfgFullscreen, c.expect) << c.on << " " << c.flagMode;
    }
}

TEST_F(VideoFrames, AssumedFocusNeedsANonZeroValue) {
    struct {
        const char *value;
        bool focus;
    } cases[] = {{"1", true}, {"yes", true}, {"0", false}, {"", false}};
    for (const auto &c : cases) {
        setenv("QV_ASSUMEFOCUS", c.value, 1);
        // The fake window has no handle, so only the switch can grant focus.
        EXPECT_EQ(videoHasFocus(), c.focus) << "'" << c.value << "'";
    }
    unsetenv("QV_ASSUMEFOCUS");
}

// --- Aspect ------------------------------------------------------------------------------

TEST_F(VideoFrames, WideFactorAndScreenAspect) {
    struct {
        int widescreen;
        uint32_t w, h;
        float wide;
        int milli;
    } cases[] = {
        {1, 1920, 1080, 1.3333334f, 1777},
        {1, 5000, 500, 6.0f, 4000},
        {2, 1920, 1080, 1.0f, 1333},
        {0, 1920, 1080, 1.0f, 1333},
        {1, 1024, 1024, 1.0f, 1333},
    };
    for (const auto &c : cases) {
        s_CfgWidescreen = c.widescreen;
        fake.winW = c.w;
        fake.winH = c.h;
        gfx_real_window_width = 0;
        EXPECT_FLOAT_EQ(portWideFactor(), c.wide) << c.widescreen << " " << c.w << "x" << c.h;
        EXPECT_EQ(portScreenAspectMilli(), c.milli) << c.widescreen << " " << c.w << "x" << c.h;
    }
}

TEST_F(VideoFrames, PinFollowsTheSceneMarkersForTwoFrames) {
    s_CfgWidescreen = 1;
    fake.winW = 1920;
    fake.winH = 1080;
    uint32_t pin, lowRes;
    videoFramePinLowRes(240, &pin, &lowRes);
    EXPECT_EQ(pin, 2u);
    EXPECT_EQ(lowRes, 0u);
    portSetSceneWide(1);
    videoFramePinLowRes(240, &pin, &lowRes);
    EXPECT_EQ(pin, 1u);
    EXPECT_FLOAT_EQ(portFrameWideFactor(), portWideFactor());
    portSetSceneMp(1);
    videoFramePinLowRes(240, &pin, &lowRes);
    EXPECT_EQ(pin, 0u);
    s_CfgLowRes = 480;
    videoFramePinLowRes(240, &pin, &lowRes);
    EXPECT_EQ(lowRes, 480u) << "low resolution applies to mission scenes";
    // Three frames later the markers have lapsed.
    for (int i = 0; i < 3; i++) {
        videoStartFrame();
        videoSubmitCommands(list);
        videoEndFrame();
    }
    videoFramePinLowRes(240, &pin, &lowRes);
    EXPECT_EQ(pin, 2u);
    EXPECT_EQ(lowRes, 0u);
    EXPECT_FLOAT_EQ(portFrameWideFactor(), 1.0f);
    s_CfgP64Aa = 1;
    videoFramePinLowRes(240, &pin, &lowRes);
    EXPECT_EQ(lowRes, 240u) << "the console-style resolve draws at the console's height";
}

} // namespace
