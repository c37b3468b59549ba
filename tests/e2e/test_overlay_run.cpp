// The overlay over the real program's frames: Dear ImGui 1.86 drawn by its
// OpenGL 3 backend on the software driver, screenshots taken after the
// overlay (QV_SHOT_OVERLAY). The context is made only when something shows:
// the opening hint, raised after 240 pumps, in the top-right corner.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

class OverlayRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_NATIVE_WINDOW_INI); }
};

bool near(const int c[3], int r, int g, int b) { return abs(c[0] - r) < 14 && abs(c[1] - g) < 14 && abs(c[2] - b) < 14; }
bool paperLt(const int c[3]) { return near(c, 222, 211, 170); }
bool gold(const int c[3]) { return near(c, 196, 154, 36); }
bool ink(const int c[3]) { return near(c, 38, 32, 22); }

// Where the card is in a shot: its paper's bounding box in the top half.
struct Card {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, paper = 0;
};
Card findCard(const E2eShot &s) {
    Card c;
    for (int y = 0; y < s.h / 2; y++)
        for (int x = 0; x < s.w; x++) {
            int px[3];
            s.pixel(x, y, px);
            if (!paperLt(px)) continue;
            c.paper++;
            c.x0 = std::min(c.x0, x);
            c.y0 = std::min(c.y0, y);
            c.x1 = std::max(c.x1, x);
            c.y1 = std::max(c.y1, y);
        }
    return c;
}

TEST_F(OverlayRun, OpeningHintDrawsOverTheFrameWithALazyContext) {
    // The hint comes at the 240th pump: the run ends at the shot of frame
    // 300, the frame limit only bounds a run that never gets there.
    E2eRun r = runCartUntil({{"QV_STAGE", "57"},
                        {"QV_STAGE_AFTER", "0"},
                        {"QV_NOUPDATE", "1"},
                        {"QV_FRAMES", "420"},
                        {"QV_SHOT", "10"},
                        {"QV_SHOT_OVERLAY", "1"}},
                       "shot_00300.bmp");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string ready = "qv: overlay: Dear ImGui 1.86 ready";
    EXPECT_EQ(e2eCountOf(r.output, ready), 1u) << r.output;
    EXPECT_EQ(r.output.find("qv: overlay: open"), std::string::npos) << "the hint does not open the overlay";
    const size_t readyAt = r.output.find(ready);
    ASSERT_NE(readyAt, std::string::npos) << r.output;

    // The shots in the order written, and whether each came before the context.
    std::vector<std::pair<std::string, bool>> shots;
    for (size_t at = r.output.find("gfx: wrote "); at != std::string::npos; at = r.output.find("gfx: wrote ", at + 1)) {
        size_t name = at + sizeof "gfx: wrote " - 1;
        shots.emplace_back(r.output.substr(name, r.output.find(' ', name) - name), at < readyAt);
    }
    ASSERT_FALSE(shots.empty()) << r.output;
    ASSERT_TRUE(shots.front().second) << "the first shots come before the context: it is made lazily";

    int before = 0, withCard = 0;
    for (auto &[name, early] : shots) {
        const E2eShot s(e2eReadFile(dir + "/" + name));
        ASSERT_TRUE(s.ok()) << name;
        Card c = findCard(s);
        if (early) {
            before++;
            EXPECT_LT(c.paper, 400) << name << ": no card before the context exists (the scene has a few paper-coloured pixels)";
            continue;
        }
        // A card of the hint: paper across the top-right quarter, its strip on
        // the left edge in gold, the F1 key cap in ink inside it.
        if (c.paper < 800 || c.x1 < s.w / 2 || c.y0 > s.h / 4) continue;
        int strip = s.countIn(std::max(0, c.x0 - 5), c.y0, c.x0 + 2, c.y1 + 1, gold);
        int cap = s.countIn(c.x0, c.y0, c.x1 + 1, c.y1 + 1, ink);
        if (strip >= 10 && cap >= 40) withCard++;
    }
    EXPECT_GT(before, 0);
    EXPECT_GT(withCard, 0) << "no shot shows the hint's card";
}

}  // namespace
