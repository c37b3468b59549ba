// Stage 33 in the real program with the watch harness: a START pulse raises
// the watch, QV_WATCHPAGE=3,3,1,1,2,1 opens the game-options tab on the HUD
// page, highlights its crosshair row, opens the colour list, moves it two
// entries down (Default -> Orange) and, after a drawn frame, takes the entry;
// QV_WATCHWHEEL injects two wheel notches. qvmp.ini then holds the orange
// crosshair and the wheel's line appears once. The harness keeps the row
// open, so the list opens again and, grown to full size at the menu's field
// pace (by about frame 220, the same frame on a loaded machine), shows the
// taken entry in white on its bar at frame 280. The entry is saved (about
// frame 205) and the wheel's line written (about frame 225) well before that
// shot, so the run ends once the shot is written; 400 frames only bound a run
// that never gets there.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_watch.h"

#include <algorithm>
#include <string>

namespace {

class WatchRowsRun : public E2eWatchTest {};

// The list's selected entry is drawn in white; the rows' own highlight is a
// pale green.
bool isWhite(const int c[3]) { return c[0] > 200 && c[1] > 200 && c[2] > 200; }
// The list's bar under its live entry: a dark green.
bool isListBar(const int c[3]) { return c[0] < 20 && c[1] > 60 && c[1] < 100 && c[2] > 10 && c[2] < 45; }

TEST_F(WatchRowsRun, TheHarnessChoosesTheOrangeCrosshairOnTheWatch) {
    E2eRun r = runCartUntil(watchEnv({{"QV_WATCHPAGE", "3,3,1,1,2,1"},
                                 {"QV_WATCHWHEEL", "2,30"},
                                 {"QV_SHOT", "280"},
                                 {"QV_FRAMES", "400"}}),
                            "shot_00280.bmp");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;

    // The harness put the watch on the game-options tab with the crosshair
    // row (index 3) highlighted.
    bool onRow = false;
    for (const E2eWatchRaw &raw : e2eWatchRawLines(r.output)) onRow = onRow || (raw.screen == 3 && raw.gameopt == 3);
    EXPECT_TRUE(onRow) << r.output;

    const std::string ini = e2eReadFile(dir + "/qvmp.ini");
    EXPECT_NE(ini.find("crosshair_color=FF8000\n"), std::string::npos) << ini << "\n" << r.output;
    EXPECT_EQ(e2eLinesWith(r.output, "qv: watchwheel: injected 2 notches").size(), 1u) << r.output;

    // The open list: white text in the value column right of the view's
    // centre, within the rows area, on the list's bar.
    const E2eShot shot(e2eReadFile(dir + "/shot_00280.bmp"));
    ASSERT_TRUE(shot.ok()) << r.output;
    int x0 = shot.w, y0 = shot.h, x1 = -1, y1 = -1, white = 0;
    for (int y = 0; y < shot.h; y++) {
        for (int x = 0; x < shot.w; x++) {
            int c[3];
            shot.pixel(x, y, c);
            if (!isWhite(c)) continue;
            white++;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    ASSERT_GT(white, shot.w * shot.h / 1000) << "no white entry: the list did not open to full size";
    EXPECT_GT(x0, shot.w / 2) << "white text outside the list's column";
    EXPECT_LT(y1, shot.h * 2 / 3) << "white text below the rows";
    EXPECT_LT(y1 - y0, shot.h / 16) << "more than one line of white text";
    const int bar = shot.countIn(x0, std::max(0, y0 - 2), std::min(shot.w, x1 + 3), std::min(shot.h, y1 + 3), isListBar);
    EXPECT_GT(bar, (x1 - x0) * 2) << "the white entry is not on the list's bar";
}

} // namespace
