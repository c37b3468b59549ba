// Stage 33 in the real program with the watch menu's diagnostic line: one
// START press (ticks 81-90) raises the watch, whose menu then reads the pad
// every tick; two d-pad right presses 60 ticks apart step it from the status
// tab to the inventory tab and on to the control tab, as the "watch: raw="
// lines report. The watch is up by about frame 200 and its first line
// (about frame 222) still reports the status tab; the first press (tick 230)
// comes after it. Screenshots: at frame 60 room 1's red floor fills the lower
// view; at frame 270, with the watch fully up again after the first press's
// change of tab (some 20 frames), the world is not drawn (no red at all) and
// the watch's green face lies across the view's centre. The second press
// (tick 290) comes after that shot, so the run ends once a "watch: raw="
// line reports the control tab (about frame 312); 480 frames only bound a
// run that never gets there (on a loaded machine the level's ticks lag the
// frames by dozens).
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_watch.h"

#include <string>
#include <vector>

namespace {

class WatchMenuRun : public E2eWatchTest {};

// The tabs the "watch: raw=" lines report, with repeats folded.
std::vector<int> screens(const std::string &o) {
    std::vector<int> out;
    for (const E2eWatchRaw &r : e2eWatchRawLines(o))
        if (out.empty() || out.back() != r.screen) out.push_back(r.screen);
    return out;
}

bool isRed(const int c[3]) { return c[0] > 200 && c[1] < 40 && c[2] < 40; }
// The face's green: its tab rectangles and backdrop, over the watch's box or
// the cleared view.
bool isGreen(const int c[3]) { return c[1] > 40 && c[1] > 2 * c[0] && c[1] > 2 * c[2] + 10; }
int countPixels(const E2eShot &shot, bool (*test)(const int c[3])) { return shot.countIn(0, 0, shot.w, shot.h, test); }

TEST_F(WatchMenuRun, StartRaisesTheWatchAndTheDpadStepsItsTabs) {
    E2eRun r = runCartUntilText(watchEnv({{"QV_AUTOBTN", "0x0100,230,231"},
                                 {"QV_AUTOBTN2", "0x0100,290,291"},
                                 {"QV_SHOT", "30"},
                                 {"QV_FRAMES", "480"}}),
                                "screen=2 gameopt=");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(screens(r.output), (std::vector<int>{0, 1, 2})) << r.output;

    const E2eShot world(e2eReadFile(dir + "/shot_00060.bmp")), watch(e2eReadFile(dir + "/shot_00270.bmp"));
    ASSERT_TRUE(world.ok() && watch.ok()) << r.output;
    EXPECT_GT(countPixels(world, isRed), world.w * world.h / 10) << "room 1's floor before the watch";
    // The face's own red marks are a few pixels; room 1's floor would fill
    // a tenth of the view.
    EXPECT_LT(countPixels(watch, isRed), watch.w * watch.h / 100) << "the world drawn behind the open watch";
    EXPECT_GT(countPixels(watch, isGreen), watch.w * watch.h / 50) << "the watch's green face";
    int greenNearCentre = 0;
    for (int dy = -12; dy <= 12; dy += 4) {
        for (int dx = -30; dx <= 30; dx += 6) {
            int c[3];
            watch.pixel(watch.w / 2 + dx, watch.h / 2 + dy, c);
            greenNearCentre += isGreen(c);
        }
    }
    EXPECT_GT(greenNearCentre, 20) << "the face across the view's centre";
}

} // namespace
