// Frame submission and the render thread against fake tables (no window
// system): the mailbox hand-over, completions, stopping with a frame in the
// mailbox, redraws, the thread's start rule, and the aspect decisions.
#include <gtest/gtest.h>

#include "gfx/test_frame_fakes.h"

#include "console/gbi.h"
#include "game/core/frametiming.h"
#include "port_settings.h"
#include "settings/settings_internal.h"
#include "core/video_internal.h"

#include <stdlib.h>

#include <string>
#include <thread>

namespace {

class VideoFrames : public ::testing::Test {
  protected:
    void SetUp() override {
        settingsResetForTest();
        fakeGfxResetRenderer();
        unsetenv("QV_RENDERTHREAD");
        portTickSetHz(60);
        videoResetForTest();
        g_Fake = &fake;
        videoTestBringUp(&g_FakeWapi, &g_FakeRapi, 640, 480, nullptr);
        videoSettingsSetInitDone(1);
    }
    void TearDown() override {
        fakeGateOpen(&fake);
        videoResetForTest();
        unsetenv("QV_RENDERTHREAD");
        portTickSetHz(60);
        settingsResetForTest();
        fakeGfxResetRenderer();
        gfx_wapi = nullptr;
        gfx_rapi = nullptr;
        g_Fake = nullptr;
    }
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
    std::thread stopper([] { portRenderThreadStop(); });
    fakeGateOpen(&fake);
    stopper.join();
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
    std::thread third([&] {
        videoSubmitAsync(list);
        thirdPosted = true;
    });
    // The third frame cannot be posted until the render thread empties the
    // mailbox, which it does only after the held frame is swapped.
    EXPECT_FALSE(portRenderWaitCompletion(100));
    EXPECT_FALSE(thirdPosted.load());
    fakeGateOpen(&fake);
    third.join();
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
