// The overlay's two-thread units under ThreadSanitizer: layers raised,
// dismissed and polled from other threads while the render side takes them
// into its live list, answers and settles them each frame; events pushed on
// one thread while another drains the queue per frame.
#include "overlay/ov_kit_internal.h"
#include "overlay/overlay_internal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

// The render side's share of a frame, without drawing: every live layer
// that is not closing answers on its second frame.
void renderFrame(double now) {
    ov::kitAdopt(now);
    for (ov::Item &it : ov::kitLive())
        if (it.closing < 0 && now - it.born > 0.001) ov::kitAnswer(it, it.kind == ov::K_POPUP ? 0 : 1, now);
    ov::kitSettle(now);
    (void)ov::capturing();
}

TEST(OverlayTsan, LayersRaisedFromTwoThreadsWhileFramesRun) {
    ov::kitTestClear();
    constexpr int kEach = 300;
    std::atomic<int> finished{0};
    std::vector<int> ids[2];
    std::vector<int> answers[2];
    auto raiser = [&](int t) {
        std::vector<int> open;
        // Collects the oldest open question's answer; false while it has none.
        auto collect = [&] {
            int r = ov::result(open.front());
            if (r == -1) {
                std::this_thread::yield();
                return false;
            }
            answers[t].push_back(r);
            open.erase(open.begin());
            return true;
        };
        for (int i = 0; i < kEach; i++) {
            int id = i % 3 == 0 ? ov::popup(ov::PopupDesc{}) : i % 3 == 1 ? ov::toast(ov::ToastDesc{}) : ov::sidebar(ov::SidebarDesc{});
            ids[t].push_back(id);
            if (i % 5 == 0) ov::dismiss(id);
            // Keep few questions open (the kit keeps 64 answers).
            open.push_back(id);
            while (open.size() > 8) collect();
        }
        while (!open.empty()) collect();
        finished++;
    };
    std::thread a(raiser, 0), b(raiser, 1);
    double now = 0;
    for (int frame = 0; frame < 2000000 && finished < 2; frame++) {
        now += 1.0 / 60;
        renderFrame(now);
    }
    a.join();
    b.join();
    for (int i = 0; i < 30; i++) renderFrame(now += 1.0 / 60);
    std::set<int> unique(ids[0].begin(), ids[0].end());
    unique.insert(ids[1].begin(), ids[1].end());
    EXPECT_EQ(unique.size(), 2u * kEach) << "ids are never reused";
    EXPECT_EQ(answers[0].size() + answers[1].size(), 2u * kEach) << "every layer answers once";
    EXPECT_FALSE(ov::capturing());
    EXPECT_FALSE(ov::anyVisible());
}

TEST(OverlayTsan, EventQueueFilledAndDrainedOnTwoThreads) {
    ovQueueClear();
    constexpr int kEvents = 20000;
    std::atomic<bool> done{false};
    std::thread pusher([&] {
        for (int i = 0; i < kEvents; i++) ovQueuePush(OvEv{EV_KEY, i, 1, 0, 0, 0});
        done = true;
    });
    static OvEv drained[OV_QUEUE_MAX];
    int got = 0, last = -1;
    bool ordered = true;
    for (;;) {
        bool finished = done;
        int n = ovQueueDrain(drained);
        ASSERT_LE(n, OV_QUEUE_MAX);
        for (int i = 0; i < n; i++) {
            ordered = ordered && drained[i].a > last;
            last = drained[i].a;
        }
        got += n;
        if (finished && n == 0) break;
        std::this_thread::yield();
    }
    pusher.join();
    EXPECT_TRUE(ordered) << "records come out in the order they went in";
    EXPECT_GT(got, 0);
    EXPECT_LE(got, kEvents) << "a full queue drops, never duplicates";
}

}  // namespace
