// The render-thread hand-over under ThreadSanitizer, shaped like the pump:
// frames are submitted while settings change, textures and room-cache
// operations are queued, redraws come in, the pillarbox switches and the
// render thread is switched on and off. The sanitizer reports any access the
// two threads share unguarded; the checks confirm every frame kept its own
// pillarbox and every work record the main thread took is one frame's, whole.
#include <gtest/gtest.h>

#include "handover_fakes.h"

#include "console/gbi.h"
#include "core/video_internal.h"
#include "gfx/gfx_hwload.h"
#include "gfx/gfx_pc.h"
#include "settings/settings_internal.h"

#include <map>
#include <utility>
#include <vector>

namespace {

#define TSAN_FRAMES 2000
#define TSAN_VIEWS 16
#define TSAN_VIEW_BASE 100u

uint32_t s_Seed = 12345;
uint32_t nextRandom(void) {
    s_Seed = s_Seed * 1103515245u + 12345u;
    return s_Seed >> 16;
}

Gfx s_List[1] = {{0xB8000000u, 0}};

TEST(HandoverTsan, EveryFrameKeepsItsPillarboxAndEveryRecordIsWhole) {
    fakeHandoverBringUp();
    std::vector<std::pair<uint32_t, bool>> decided; // in submission order
    std::vector<PortHwLoad> records;
    auto take = [&] {
        if (portRenderDrainCompletions() > 0) records.push_back(g_PortHwLoadLast);
    };
    for (int k = 0; k < TSAN_FRAMES; k++) {
        switch (nextRandom() % 8) {
        case 0: __atomic_exchange_n(&gfx_async_pending_swapint, (int)(nextRandom() & 1), __ATOMIC_ACQ_REL); break;
        case 1: __atomic_exchange_n(&gfx_async_pending_aa, (int)(nextRandom() % 17), __ATOMIC_ACQ_REL); break;
        case 2: __atomic_exchange_n(&gfx_async_pending_filter, (int)(nextRandom() % 3), __ATOMIC_ACQ_REL); break;
        case 3: gfx_async_queue_texture_clear(); break;
        case 4: gfx_async_queue_texture_delete(s_List); break;
        case 5: gfx_async_queue_roc_op(1, k, s_List); break;
        default: break;
        }
        if (k % 100 == 50) {
            s_CfgTickHz = g_FakeTickHz = s_CfgTickHz == 60 ? 90 : 60;
            portRenderThreadFollowTick();
        }
        g_FakeViewX = (int)(TSAN_VIEW_BASE + (uint32_t)k % TSAN_VIEWS);
        g_FakePillar = (nextRandom() & 3) == 0;
        decided.push_back({(uint32_t)g_FakeViewX, g_FakePillar});
        if (portRenderAsyncActive()) {
            videoSubmitAsync(s_List);
        } else {
            videoStartFrame();
            videoSubmitCommands(s_List);
            videoEndFrame();
            records.push_back(g_PortHwLoadLast);
        }
        if ((nextRandom() & 7) == 0) videoRepresentLast();
        take();
    }
    portRenderThreadStop();
    take();

    size_t next = 0;
    std::map<uint32_t, bool> redraw;
    std::map<uint32_t, uint32_t> viewOf;
    for (const FakeDrawn &d : g_FakeDrawn) {
        viewOf[d.num] = d.viewW;
        bool isNew = next < decided.size() && decided[next].first == d.viewW;
        redraw[d.num] = !isNew;
        if (isNew) next++;
        ASSERT_GT(next, 0u);
        EXPECT_EQ(d.viewW, decided[next - 1].first);
        EXPECT_EQ(d.pillar, decided[next - 1].second) << "frame " << d.num;
    }
    EXPECT_EQ(next, decided.size());
    uint32_t last = 0;
    for (const PortHwLoad &r : records) {
        EXPECT_FALSE(redraw[r.frame]) << "record of frame " << r.frame;
        EXPECT_GE(r.frame, last);
        last = r.frame;
        EXPECT_EQ(r.cmds, fakeListCmds(viewOf[r.frame]));
        EXPECT_EQ(r.tris, r.frame * 3);
    }
    EXPECT_GT(g_FakeSwapIntervals + g_FakeFilters + g_FakeTexDeletes + g_FakeTexClears + g_FakeRocOps, 0);
}

} // namespace
