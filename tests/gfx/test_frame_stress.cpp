// A stress run of the hand-over between the main thread and the render
// thread, shaped like the pump: frames submitted one after another while the
// settings change, textures are dropped, redraws come in, frames switch
// between pillarboxed and not, and the render thread is switched on and off.
// Every frame must be drawn with the pillarbox decided for it, and every
// work record the main thread receives must be one frame's whole record.
#include <gtest/gtest.h>

#include "gfx/gfx_hwload.h"
#include "gfx/test_frame_fakes.h"

#include "console/gbi.h"
#include "game/core/frametiming.h"
#include "game/core/viewport.h"
#include "port_settings.h"
#include "settings/settings_internal.h"
#include "core/video_internal.h"

#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

namespace {

#define STRESS_FRAMES 600
#define STRESS_LISTS 16
#define STRESS_VIEW_BASE 100u
#define STRESS_PILLAR_W 1440 // a 1920 x 1080 window at 4:3

// Frame k draws list k % STRESS_LISTS: (k % 7) + 1 pipe syncs and the end,
// so its work record counts (k % 7) + 2 commands. Its view width names it.
Gfx s_Lists[STRESS_LISTS][9];

uint32_t listCmds(int k) { return (uint32_t)(k % 7) + 2u; }

void buildLists(void) {
    for (int k = 0; k < STRESS_LISTS; k++) {
        int n = k % 7 + 1;
        for (int i = 0; i < n; i++) s_Lists[k][i] = {0xE7000000u, 0};
        s_Lists[k][n] = {0xB8000000u, 0};
    }
}

// A small generator with a fixed seed: the run is the same every time.
uint32_t s_Seed;
uint32_t nextRandom(void) {
    s_Seed = s_Seed * 1103515245u + 12345u;
    return s_Seed >> 16;
}

struct Stress {
    std::vector<std::pair<uint32_t, bool>> decided; // view width, pillarboxed; in submission order
    std::vector<PortHwLoad> records;                // what the main thread received
};

void takeCompletions(Stress *st) {
    if (portRenderDrainCompletions() > 0) st->records.push_back(g_PortHwLoadLast);
}

void submit(Stress *st, int k) {
    bool pillar = (nextRandom() & 3) == 0;
    uint32_t view = STRESS_VIEW_BASE + (uint32_t)k % STRESS_LISTS;
    st->decided.push_back({view, pillar});
    portSetScenePillar(pillar ? 1 : 0);
    viSetXY((int)view, 240);
    Gfx *list = s_Lists[k % STRESS_LISTS];
    if (portRenderAsyncActive()) {
        videoSubmitAsync(list);
    } else {
        videoStartFrame();
        videoSubmitCommands(list);
        videoEndFrame();
        st->records.push_back(g_PortHwLoadLast);
    }
}

class FrameStress : public ::testing::Test {
  protected:
    void SetUp() override {
        fakeVideoUp(&fake, 1920, 1080);
        s_CfgMpPillarbox = 1;
        s_CfgRenderThread = -1;
        s_CfgTickHz = 60;
        buildLists();
        s_Seed = 12345;
    }
    void TearDown() override { fakeVideoDown(&fake); }
    FakeGfx fake;
};

TEST_F(FrameStress, EveryFrameKeepsItsOwnPillarboxAndEveryWorkRecordIsWhole) {
    Stress st;
    testing::internal::CaptureStderr(); // the render thread's ON and OFF lines
    int switches = 0;
    for (int k = 0; k < STRESS_FRAMES; k++) {
        switch (nextRandom() % 8) {
        case 0: gfx_set_vsync((int)(nextRandom() & 1)); break;
        case 1: gfx_set_aa(1u << (nextRandom() % 3), (int)(nextRandom() & 1)); break;
        case 2: gfx_set_texture_filter((FilteringMode)(nextRandom() % 3)); break;
        case 3: gfx_texture_cache_clear_c(); break;
        case 4: gfx_async_queue_texture_delete(s_Lists[nextRandom() % STRESS_LISTS]); break;
        default: break;
        }
        if (k % 50 == 25) {
            // The tick rate decides the thread: 60 off, 90 on.
            s_CfgTickHz = s_CfgTickHz == 60 ? 90 : 60;
            portTickSetHz(s_CfgTickHz);
            portRenderThreadFollowTick();
            switches++;
        }
        submit(&st, k);
        if ((nextRandom() & 7) == 0) videoRepresentLast();
        takeCompletions(&st);
    }
    portRenderThreadStop();
    takeCompletions(&st);
    testing::internal::GetCapturedStderr();
    ASSERT_GE(switches, 10);

    // Frames are drawn in submission order, each with the pillarbox decided
    // for it; a redraw repeats the frame before it.
    ASSERT_GE(fake.frameMarks.size(), (size_t)STRESS_FRAMES);
    const std::vector<std::pair<uint32_t, bool>> &decided = st.decided;
    std::map<uint32_t, uint32_t> viewOfFrame;
    for (const FakeGfx::FrameMark &m : fake.frameMarks) viewOfFrame[m.num] = m.viewW;
    std::map<uint32_t, bool> redraw; // frame number -> a redraw
    size_t next = 0;
    for (const FakeGfx::FrameMark &m : fake.frameMarks) {
        redraw[m.num] = !(next < decided.size() && decided[next].first == m.viewW);
        // A redraw repeats the frame before it; a new frame is the next one.
        if (next < decided.size() && decided[next].first == m.viewW) {
            EXPECT_EQ(m.presentW, decided[next].second ? STRESS_PILLAR_W : 0) << "frame " << next;
            next++;
        } else {
            ASSERT_GT(next, 0u);
            EXPECT_EQ(m.viewW, decided[next - 1].first) << "a redraw repeats the last frame";
            EXPECT_EQ(m.presentW, decided[next - 1].second ? STRESS_PILLAR_W : 0) << "redraw after " << next;
        }
    }
    EXPECT_EQ(next, decided.size()) << "every frame drawn once, in order";

    // Every record the main thread received is one finished frame's, whole:
    // never a redraw's, never older than the one before.
    ASSERT_FALSE(st.records.empty());
    uint32_t lastFrame = 0;
    for (const PortHwLoad &r : st.records) {
        EXPECT_FALSE(redraw[r.frame]) << "record of frame " << r.frame;
        EXPECT_GE(r.frame, lastFrame);
        lastFrame = r.frame;
        ASSERT_TRUE(viewOfFrame.count(r.frame)) << "record of frame " << r.frame;
        uint32_t view = viewOfFrame[r.frame];
        EXPECT_EQ(r.cmds, listCmds((int)(view - STRESS_VIEW_BASE))) << "record of frame " << r.frame;
    }
}

} // namespace

#undef STRESS_FRAMES
#undef STRESS_LISTS
#undef STRESS_VIEW_BASE
#undef STRESS_PILLAR_W
