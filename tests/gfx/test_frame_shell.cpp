// The renderer's frame shell, frame run and sky ring against fake tables:
// picture sizes, draw targets, the hand-over slots and queues, the error
// poll, dropped frames and the work counters.
#include <gtest/gtest.h>

#include "gfx/test_frame_fakes.h"

#include "console/gbi.h"
#include "gfx/gfx_dl.h"
#include "gfx/gfx_pc.h"
#include "gfx/gfx_stages.h"
#include "gfx/gfx_sdl2.h"
#include "gfx/gfx_hwload.h"
#include "settings/settings_internal.h"

#include <math.h>

#include <string>

namespace {

// The renderer keeps its state in process globals, so each test resets it on both sides of its
// run. The fake belongs to the fixture and starts out fresh for each test.
class GfxFrame : public ::testing::Test {
  protected:
    void SetUp() override {
        fakeGfxResetRenderer();
        s_CfgWidescreen = 1;
        s_CfgMpPillarbox = 0;
    }
    void TearDown() override {
        fakeGfxResetRenderer();
        s_CfgWidescreen = 1;
        // These pointers outlive the fixture while the fake dies with it, so they are cleared
        // before a later test could reach a destroyed object.
        gfx_wapi = nullptr;
        gfx_rapi = nullptr;
        g_Fake = nullptr;
    }
    FakeGfx fake;
};

TEST_F(GfxFrame, LowResolutionPictureSizes) {
    struct {
        uint32_t winW, winH, lines;
        uint32_t picW, picH;
        bool offscreen;
    } cases[] = {
        {1920, 1080, 240, 426, 240, true},  // round(240 * 16/9) = 427, lowest bit cleared
        {1280, 1024, 240, 320, 240, true},  // floor(4 * 240 / 3) wins over 300
        {640, 200, 240, 640, 200, false},   // the window is no taller than the line count
        {800, 600, 0, 800, 600, false},     // off
    };
    for (const auto &c : cases) {
        fakeGfxInit(&fake, c.winW, c.winH);
        gfx_low_res = c.lines;
        gfx_start_frame();
        EXPECT_EQ(gfx_current_dimensions.width, c.picW) << c.winW << "x" << c.winH;
        EXPECT_EQ(gfx_current_dimensions.height, c.picH) << c.winW << "x" << c.winH;
        EXPECT_EQ(game_renders_to_framebuffer, c.offscreen) << c.winW << "x" << c.winH;
        // The off-screen target has to take the picture's size and not the window's: in the first
        // row it is 426 x 240 while the window stays 1920 x 1080.
        if (c.offscreen) {
            EXPECT_EQ(fake.fb[game_framebuffer].w, c.picW);
            EXPECT_EQ(fake.fb[game_framebuffer].h, c.picH);
        }
    }
}

// With framebuffers off there is nowhere to draw a smaller picture, so the request for 240 lines
// has no effect and the height stays at the window's 1080.
TEST_F(GfxFrame, LowResolutionWithoutFramebuffersDrawsAtWindowSize) {
    fakeGfxInit(&fake, 1920, 1080);
    gfx_framebuffers_enabled = false;
    gfx_low_res = 240;
    gfx_start_frame();
    EXPECT_EQ(gfx_current_dimensions.height, 1080u);
    EXPECT_FALSE(game_renders_to_framebuffer);
}

// A height of 0 would make the aspect ratio a division by zero. Raised to 1, it gives 800 / 1 =
// 800, which is odd but finite.
TEST_F(GfxFrame, MinimisedWindowIsOnePixelHigh) {
    fakeGfxInit(&fake, 800, 0);
    gfx_start_frame();
    EXPECT_EQ(gfx_current_dimensions.height, 1u);
    EXPECT_TRUE(std::isfinite(gfx_current_window_dimensions.aspect_ratio));
    EXPECT_FLOAT_EQ(gfx_current_window_dimensions.aspect_ratio, 800.0f);
}

// At 1080 lines a 4:3 picture is 1080 * 4 / 3 = 1440 wide. The 480 columns left over are split
// evenly, which puts the picture at x = 240. The real window width is kept apart and stays 1920.
TEST_F(GfxFrame, PillarboxNarrowsTheWindowToFourThirds) {
    gfx_qv_pillarbox = true;
    gfx_qv_pillarbox_aspect = 4.0f / 3.0f;
    fakeGfxInit(&fake, 1920, 1080);
    gfx_start_frame();
    EXPECT_EQ(gfx_current_window_dimensions.width, 1440u);
    EXPECT_EQ(g_GfxPresentX, 240);
    EXPECT_EQ(g_GfxPresentW, 1440);
    EXPECT_EQ(gfx_current_game_window_viewport.x, 240);
    EXPECT_EQ(gfx_real_window_width, 1920u);

    // Too narrow to hold the pillarbox plus two pixels: left alone.
    fakeGfxInit(&fake, 1441, 1080);
    gfx_start_frame();
    EXPECT_EQ(gfx_current_window_dimensions.width, 1441u);
    // Only one column is left beside a 1440 wide picture here. A present width of 0 stands for no
    // pillarbox, so the 1440 of the frame before must not linger.
    EXPECT_EQ(g_GfxPresentW, 0);
}

// Line mode needs at least four samples: 2 is raised to 4, while 8 is already enough. The raise
// applies only while the mode is on, so turning it off brings back the count the user chose. Both
// switches show at the next frame start.
TEST_F(GfxFrame, LineModeRaisesSamplesToFourAndTurnsOnTheConsoleResolve) {
    struct {
        uint32_t msaa, level;
    } cases[] = {{2, 4}, {8, 8}};
    for (const auto &c : cases) {
        fakeGfxInit(&fake, 640, 480);
        // The second argument leaves the user's own console resolve off, so the resolve seen below
        // comes from line mode alone.
        gfx_set_aa(c.msaa, 0);
        gfx_set_line_mode(1);
        gfx_start_frame();
        EXPECT_EQ(gfx_line_mode, 1u);
        EXPECT_EQ(gfx_msaa_level, c.level);
        EXPECT_EQ(gfx_p64_aa, 1u);
        EXPECT_TRUE(game_renders_to_framebuffer);
        gfx_set_line_mode(0);
        gfx_start_frame();
        EXPECT_EQ(gfx_msaa_level, c.msaa);
        EXPECT_EQ(gfx_p64_aa, 0u);
    }
}

TEST_F(GfxFrame, WithoutMsaaOrLowResolutionTheGameDrawsIntoTheWindow) {
    fakeGfxInit(&fake, 640, 480);
    Gfx list[1] = {{0xB8000000u, 0}};
    gfx_start_frame();
    gfx_run(list);
    gfx_end_frame();
    EXPECT_FALSE(game_renders_to_framebuffer);
    EXPECT_TRUE(fake.resolves.empty());
    ASSERT_FALSE(fake.drawTargets.empty());
    // Id 0 is the window itself, so the last draw target shows that the frame ended there with no
    // resolve needed.
    EXPECT_EQ(fake.drawTargets.back(), 0);
    EXPECT_EQ(fake.swapsBegun.load(), 1);
    EXPECT_EQ(fake.finishRenders, 1);
    EXPECT_EQ(fake.swapsEnded.load(), 1);
    // Outside render-thread mode the frame start takes the window's events.
    EXPECT_EQ(fake.handleEvents.load(), 1);
}

// The resolve is part of gfx_run: it is found done although gfx_end_frame is never called. Each
// recorded pair holds the target first and the source second, here the window and the multisampled
// picture.
TEST_F(GfxFrame, MsaaPictureIsResolvedIntoTheWindow) {
    fakeGfxInit(&fake, 640, 480);
    gfx_set_aa(4, 0);
    Gfx list[1] = {{0xB8000000u, 0}};
    gfx_start_frame();
    gfx_run(list);
    EXPECT_TRUE(game_renders_to_framebuffer);
    EXPECT_EQ(fake.fb[game_framebuffer].msaa, 4u);
    ASSERT_EQ(fake.resolves.size(), 1u);
    EXPECT_EQ(fake.resolves[0], std::make_pair(0, game_framebuffer));
    EXPECT_EQ(gfxFramebuffer, 0u) << "cleared at the end of every frame";
}

// In render-thread mode a setter only fills a slot, and a second call replaces the first. Both
// values of gfx_set_aa travel together, so (2, 0) replaces (8, 1) whole and no resolve flag is
// left over from the earlier call.
TEST_F(GfxFrame, RenderThreadSlotsKeepOnlyTheLastChange) {
    fakeGfxInit(&fake, 640, 480);
    gfx_set_async_mode(1);
    gfx_set_vsync(1);
    gfx_set_vsync(0);
    gfx_set_aa(8, 1);
    gfx_set_aa(2, 0);
    gfx_set_texture_filter(FILTER_NONE);
    EXPECT_TRUE(fake.swapIntervals.empty()) << "nothing reaches the window before the render frame";
    EXPECT_EQ(gfx_msaa_user, 1u);
    gfx_async_apply_pending();
    ASSERT_EQ(fake.swapIntervals.size(), 1u);
    EXPECT_EQ(fake.swapIntervals[0], 0);
    EXPECT_EQ(gfx_msaa_user, 2u);
    EXPECT_EQ(gfx_p64_aa_user, 0u);
    ASSERT_EQ(fake.filters.size(), 1u);
    EXPECT_EQ(fake.filters[0], FILTER_NONE);
    // The slots are empty again.
    gfx_async_apply_pending();
    EXPECT_EQ(fake.swapIntervals.size(), 1u);
    // Outside render-thread mode the events are the frame start's, not the pump's.
    gfx_poll_events();
    EXPECT_EQ(fake.handleEvents.load(), 1);
    // In render-thread mode the poll above took the events itself. With the mode off the same call
    // must leave the count at 1, or events would be handled twice per frame.
    gfx_set_async_mode(0);
    gfx_poll_events();
    EXPECT_EQ(fake.handleEvents.load(), 1);
}

TEST_F(GfxFrame, QueuedClearAfterForgetsDropsTheCacheOnce) {
    fakeGfxInit(&fake, 640, 480);
    gfx_set_async_mode(1);
    // Only the addresses matter: they stand for two different textures.
    int a = 0, b = 0;
    gfx_async_queue_texture_delete(&a);
    gfx_async_queue_texture_delete(&b);
    // The clear covers the two single forgets queued before it, so applying all three moves the
    // serial by one step and not by three.
    gfx_texture_cache_clear_c();
    unsigned before = qv_state_serial;
    gfx_async_apply_pending();
    EXPECT_EQ(qv_state_serial, before + 1) << "one whole-cache drop";
    gfx_async_apply_pending();
    EXPECT_EQ(qv_state_serial, before + 1) << "the queue was emptied";
    // The operation waits in the queue like the texture drops, so mode 2 shows only after the next
    // apply.
    gfx_async_queue_roc_op(4, 2, nullptr);
    EXPECT_NE(gfx_room_cache, 2u);
    gfx_async_apply_pending();
    EXPECT_EQ(gfx_room_cache, 2u);
    // Puts the room cache mode back for later tests. Render-thread mode is still on, so the apply
    // that follows lets a queued change take effect.
    portRoomCacheSetMode(0);
    gfx_async_apply_pending();
}

TEST_F(GfxFrame, AutoresizedFramebuffersFollowThePictureHeight) {
    fakeGfxInit(&fake, 640, 480);
    gfx_start_frame();
    // Zero sizes ask for a framebuffer that follows the picture. It takes the current 480 lines at
    // creation, and later window changes reach it at a frame start.
    int id = gfx_create_framebuffer(0, 0, 0, 0);
    ASSERT_NE(gfx_framebuffer_info(id), nullptr);
    EXPECT_TRUE(gfx_framebuffer_info(id)->autoresize);
    EXPECT_EQ(fake.fb[id].h, 480u);
    fake.winW = 800;
    fake.winH = 600;
    gfx_start_frame();
    EXPECT_EQ(fake.fb[id].w, 800u);
    EXPECT_EQ(fake.fb[id].h, 600u);
    EXPECT_EQ(gfx_framebuffer_info(id)->applied_height, 600u);
}

// --- Frame run ---------------------------------------------------------------------------

uint64_t sFakeNow;
// Stands in for the run's clock, in microseconds, so the tests step through seconds without
// waiting.
uint64_t fakeNow(void) { return sFakeNow; }
int sPolls;
// Answers each poll with 0x505, OpenGL's out-of-memory error, and counts how often it was asked.
uint32_t pollOutOfMemory(void) {
    sPolls++;
    return 0x505;
}

TEST_F(GfxFrame, OutOfMemoryIsReportedSixteenTimesThenClearsSilently) {
    fakeGfxInit(&fake, 64, 48);
    gfx_run_test_set_clock(fakeNow);
    gfx_run_test_set_gl_poll(pollOutOfMemory);
    sFakeNow = 0;
    sPolls = 0;
    Gfx list[1] = {{0xB8000000u, 0}};
    testing::internal::CaptureStdout();
    // The clock reads 0 s, 2 s and so on up to 38 s, and the first run at each reading polls: 20
    // polls in all. Sixteen of them print the line and the last four stay silent.
    for (int i = 0; i < 20; i++) {
        gfx_run(list);
        gfx_run(list); // within the same 2 s: no poll
        sFakeNow += 2000000;
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(sPolls, 20);
    size_t lines = 0;
    for (size_t at = 0; (at = out.find("qv: gfx: GL error 0x0505 in the last 2 s (out of memory) - re-importing "
                                       "every texture\n",
                                       at)) != std::string::npos;
         at++)
        lines++;
    EXPECT_EQ(lines, 16u);
}

// When the window manager declines a frame, the run still gives it a number, but the device start,
// the finish and the swap are all left out.
TEST_F(GfxFrame, DroppedFrameDrawsNothingButCountsItsTime) {
    fakeGfxInit(&fake, 64, 48);
    fake.startFrameAnswer = false;
    Gfx list[1] = {{0xB8000000u, 0}};
    uint32_t frames = num_dls;
    gfx_start_frame();
    gfx_run(list);
    gfx_end_frame();
    EXPECT_EQ(num_dls, frames + 1);
    EXPECT_TRUE(dropped_frame);
    EXPECT_EQ(fake.deviceFrames.load(), 0);
    EXPECT_EQ(fake.finishRenders, 0);
    EXPECT_EQ(fake.swapsBegun.load(), 0);
}

TEST_F(GfxFrame, WorkCountersCloseEachFrame) {
    fakeGfxInit(&fake, 64, 48);
    Gfx sub[2] = {{0xE7000000u, 0}, {0xB8000000u, 0}};
    Gfx list[3] = {{0x06000000u, (uint32_t)(uintptr_t)sub}, {0xE7000000u, 0}, {0xB8000000u, 0}};
    gfx_run(list);
    // The outer list has three commands (call, sync, end) and the nested one two (sync, end),
    // which makes 5. Closing the frame moves the totals to the frame record and sets the running
    // counter back to 0.
    EXPECT_EQ(g_PortHwLoadFrame.cmds, 5u) << "nested list followed";
    EXPECT_EQ(g_PortHwLoadFrame.frame, num_dls);
    EXPECT_EQ(g_PortHwLoad.cmds, 0u);
    // A list without its end is walked only so far, and a call to an
    // unresolvable segment address is skipped.
    Gfx odd[2] = {{0x06000000u, 0x05000010u}, {0xB8000000u, 0}};
    gfx_run(odd);
    // The skipped call still counts as a command, so the call and the end make 2.
    EXPECT_EQ(g_PortHwLoadFrame.cmds, 2u);
}

TEST_F(GfxFrame, ChurnReportEveryTenSeconds) {
    fakeGfxInit(&fake, 64, 48);
    gfx_run_test_set_clock(fakeNow);
    Gfx list[1] = {{0xB8000000u, 0}};
    int a, b;
    sFakeNow = 0;
    // The report takes its import total from these counters and its list of addresses from the
    // notes, so three notes beside two new imports still print as 2 imports.
    qv_churn_new = 2;
    qv_churn_note_addr(&a);
    qv_churn_note_addr(&b);
    qv_churn_note_addr(&b);
    testing::internal::CaptureStdout();
    gfx_run(list);
    std::string first = testing::internal::GetCapturedStdout();
    EXPECT_NE(first.find("qv: texchurn: 2 imports in 10 s (new 2, again after eviction 0, variant 0)"),
              std::string::npos)
        << first;
    // The text of %p differs between platforms, so the expected part is built with the same
    // format. The address noted most often comes first.
    char top[64];
    snprintf(top, sizeof top, "| top %p x2, %p x1,", (void *)&b, (void *)&a);
    EXPECT_NE(first.find(top), std::string::npos) << first;

    // Five seconds after the first report nothing is printed, but the import counted now is kept.
    // It appears in the report at 10 s, where "new 0" shows that the first report cleared its
    // counters.
    sFakeNow = 5000000;
    qv_churn_again = 1;
    testing::internal::CaptureStdout();
    gfx_run(list);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("texchurn"), std::string::npos);
    sFakeNow = 10000000;
    testing::internal::CaptureStdout();
    gfx_run(list);
    std::string third = testing::internal::GetCapturedStdout();
    EXPECT_NE(third.find("qv: texchurn: 1 imports in 10 s (new 0, again after eviction 1"), std::string::npos)
        << third;
}

// --- Sky ring ------------------------------------------------------------------------------

TEST(GfxSkyRing, CornersRepeatAndEntriesAreReusedAfterSixtyFourPushes) {
    qv_sky_reset();
    float x[4] = {1, 2, 3, 4}, y[4] = {5, 6, 7, 8}, s[4] = {1, 1, 1, 1}, t[4] = {2, 2, 2, 2};
    float iw[4] = {0.5f, 0.5f, 0.25f, 1}, c[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    // Only three or four corners make an entry. Other counts return 0, which is no valid sequence
    // number, and use none up: the first accepted push below gets 1.
    EXPECT_EQ(qv_sky_push(5, x, y, s, t, iw, c, c, c, c, 1.0f), 0u);
    EXPECT_EQ(qv_sky_push(2, x, y, s, t, iw, c, c, c, c, 1.0f), 0u);

    uint32_t seq = qv_sky_push(3, x, y, s, t, iw, c, c, c, c, 1.0f);
    EXPECT_EQ(seq, 1u);
    const QvSkyEntry &e = s_QvSkyRingBuf[1];
    EXPECT_EQ(e.full, 1);
    EXPECT_EQ(e.n, 3);
    // A triangle fills the spare corners with its last one, so x[3] and x[4] both repeat x[2] = 3.
    // The products repeat too: tw[4] is the third corner's t * iw, 2 * 0.25 = 0.5.
    EXPECT_EQ(e.x[3], 3.0f);
    EXPECT_EQ(e.x[4], 3.0f);
    EXPECT_FLOAT_EQ(e.tw[4], 2.0f * 0.25f);
    EXPECT_FLOAT_EQ(e.iw[0], 0.5f * 32767.0f);
    // These pushes take sequence numbers 2 to 64. An entry's place is its number modulo 64, so
    // entry 1 still holds number 1 until push 65 lands there, as 65 % 64 = 1.
    for (int i = 0; i < 63; i++) qv_sky_push(4, x, y, s, t, iw, c, c, c, c, 1.0f);
    EXPECT_EQ(s_QvSkyRingBuf[1].seq, 1u);
    uint32_t later = qv_sky_push(4, x, y, s, t, iw, c, c, c, c, 1.0f);
    EXPECT_EQ(later, 65u);
    EXPECT_EQ(s_QvSkyRingBuf[1].seq, 65u) << "the 65th push after reuses the entry";
    qv_sky_reset();
}

} // namespace
