// Stage 44 (the armed start) in the real program: Z fires at tick 60, START
// at tick 110 opens the watch, which runs its states to fully open (near
// the level's frame 223); the kill at step 280 closes the open watch, which
// runs back through the zoom out and the lowering to the weapons' return
// (state 8) and back to rest (state 0) some 20 ticks later, and the dead
// player's view turns blood red. One tick a frame; the run ends once the
// pause box reports the return to rest (near the level's frame 393, after
// the last shot at 350). 600 frames
// only bound a run that never gets there: the level's first tick comes some
// pumps after the start. The return to rest waits for the pause box's tilt
// back, which the dead player's steps finish only while the death sequence
// (its blood paced on the game's count) has not yet handed over to the death
// camera: the warped clock keeps that count to the frames, whatever the
// machine's load.
//
// The screenshots every 50 frames show the HUD and the watch: the shot at
// tick 60 takes a round from the magazine between shots 50 and 100; both
// show the health arc on the left (shot 50 still darkened by the stage
// start's fade from black, which dims the HUD as much as the view); shot 250,
// some 25 frames after the watch is fully open and 35 before the kill, the
// open watch's model at the centre; shot 350, 65 frames after the kill, the
// dead player's view.
#include <gtest/gtest.h>

#include "e2e/e2e_hud.h"
#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"
#include "e2e/e2e_watch.h"

#include "game/player/watchview.h"

#include "../../tools/testcart_levels.h"
#include "../../tools/testcart_watch.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class WatchRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_WATCH_INI); }
};

// The states of the "pausebox: STATE a -> b" lines, in order.
std::vector<int> pauseStates(const std::string &o) {
    std::vector<int> out;
    const std::string key = "pausebox: STATE ";
    for (size_t at = o.find(key); at != std::string::npos; at = o.find(key, at + 1)) {
        int from = -1, to = -1;
        if (sscanf(o.c_str() + at + key.size(), "%d -> %d", &from, &to) != 2) continue;
        if (out.empty()) out.push_back(from);
        out.push_back(to);
    }
    return out;
}

// The health arc's drawn segments at full health, each sampled a quarter
// of the way out from its inner edge, halfway along: the vertices the HUD
// builds, through the gauges' projection over the whole (solo, 4:3) view,
// seen from above with -z up. Every channel is the vertices' colour times
// fade (1 when the view is not darkened); segments whose green is 60 or
// less (the top ones, under the message line) are left out.
void expectHealthArc(const E2eShot &shot, float fade, const char *what) {
    damage_display_val v[HUD_ARC_VERTICES];
    hudMakeDamageSegments(v, HUD_ARC_VERTICES, HUD_ARC_SIDE_HEALTH, 1.0f);
    f32 x[4];
    watchGaugeRanges(1.0f, 1.0f, 1.0f, 0.0f, 0, x);
    int checked = 0;
    for (int i = 0; i <= HUD_ARC_VERTICES / 2 - 2; i++) {
        if (!hudArcSegmentDrawn(i)) continue;
        const Vertex &o0 = v[2 * i], &i0 = v[2 * i + 1], &o1 = v[2 * i + 2], &i1 = v[2 * i + 3];
        ASSERT_EQ(o0.rgba[3], 255) << "full health fills segment " << i;
        const float want[3] = {0.5f * (o0.rgba[0] + o1.rgba[0]), 0.5f * (o0.rgba[1] + o1.rgba[1]),
                               0.5f * (o0.rgba[2] + o1.rgba[2])};
        if (want[1] <= 60.0f) continue;
        const float wx = 0.375f * (i0.coord[0] + i1.coord[0]) + 0.125f * (o0.coord[0] + o1.coord[0]);
        const float wz = 0.375f * (i0.coord[2] + i1.coord[2]) + 0.125f * (o0.coord[2] + o1.coord[2]);
        const int px = (int)((wx - x[0]) / (x[1] - x[0]) * (float)shot.w);
        const int py =
            (int)((WATCH_GAUGE_HALF_HEIGHT + wz) / (2.0f * WATCH_GAUGE_HALF_HEIGHT) * (float)shot.h);
        ASSERT_LT(px, shot.w / 2) << "the health arc is on the left";
        int c[3];
        shot.pixel(px, py, c);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(c[k], want[k] * fade, 12.0f)
                << what << " segment " << i << " at " << px << "," << py << " channel " << k;
        checked++;
    }
    EXPECT_GE(checked, 8) << what;
}

TEST_F(WatchRun, TheWatchOpensAndTheKillClosesIt) {
    E2eEnv env = {{"QV_STAGE", std::to_string(TC_ARMED_STAGE)},
                  {"QV_STAGE_AFTER", "0"},
                  {"QV_FIXEDTICK", "1"},
                  {"QV_SHOT", "50"},
                  {"QV_HUDGAUGE", "1"},
                  {"QV_PAUSEDBG", "1"},
                  {"QV_WATCHDBG", "1"},
                  {"QV_AUTOBTN", "0x2000,60,61"},
                  {"QV_AUTOBTN2", "0x1000,110,111"},
                  {"QV_KILLJARN", "280"},
                  {"QV_FRAMES", "600"}};
    E2eRun r = runCartUntilText(env, "pausebox: STATE 8 -> 0");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;
    EXPECT_EQ(pauseStates(o), (std::vector<int>{0, 1, 2, 3, 4, 5, 12, 6, 7, 8, 0})) << o;
    const std::string log = e2eReadFile(dir + "/watchdbg.log");
    EXPECT_NE(log.find(" pausing 1"), std::string::npos) << log.substr(0, 400);

    // Shots 50 and 100: the magazine's number changed with the round fired
    // at tick 60, the carried count did not. The text's face is compared
    // by where it is, the fade at shot 50 aside.
    const E2eShot before(e2eReadFile(dir + "/shot_00050.bmp")), after(e2eReadFile(dir + "/shot_00100.bmp"));
    ASSERT_TRUE(before.ok() && after.ok()) << o;
    ASSERT_EQ(before.w, after.w);
    E2eBox magazine, carried;
    e2eHudCounterBoxes(GUNRIGHT, after.w, after.h, &magazine, &carried);
    const std::vector<bool> magBefore = e2eHudTextFace(before, magazine, 0.6f),
                            magAfter = e2eHudTextFace(after, magazine, 0.6f);
    const std::vector<bool> carriedBefore = e2eHudTextFace(before, carried, 0.6f),
                            carriedAfter = e2eHudTextFace(after, carried, 0.6f);
    EXPECT_GT(std::count(magAfter.begin(), magAfter.end(), true), 5) << "the magazine's digits";
    EXPECT_GT(std::count(carriedAfter.begin(), carriedAfter.end(), true), 5) << "the carried count's digits";
    EXPECT_NE(magBefore, magAfter) << "the magazine's digits did not change";
    EXPECT_EQ(carriedBefore, carriedAfter) << "the carried count changed";
    // At full brightness the numbers are white inside their grey outline.
    const E2eHudTextCount text = e2eHudCountText(after, magazine);
    EXPECT_GT(text.outlined, 5) << text.white << " near-white, " << text.grey << " grey";

    // The health arc on the left, at shot 50 under the fade (its colours
    // dimmed as much as the view's pure red floor there).
    int floor[3];
    before.pixel(before.w / 2, before.h - 3, floor);
    const float fade = (float)floor[0] / 255.0f;
    EXPECT_GE(fade, 0.5f) << "the floor's red at shot 50: " << floor[0];
    expectHealthArc(before, fade, "shot 50");
    expectHealthArc(after, 1.0f, "shot 100");

    // The open watch's model loads and is drawn (the debug line's "R 1")
    // while the watch is fully open (state 5); at shot 250 its box covers
    // the view in the model's colour, shaded evenly, with the menu's green
    // face across the centre.
    EXPECT_EQ(o.find("model " TC_WATCH_HAND_NAME " could not be converted"), std::string::npos) << o;
    EXPECT_EQ(o.find("qv: watch: model has"), std::string::npos) << o;
    EXPECT_NE(log.find(" W 5/"), std::string::npos) << log.substr(0, 400);
    for (size_t at = log.find(" W 5/"); at != std::string::npos; at = log.find(" W 5/", at + 1)) {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end - at);
        EXPECT_NE(line.find(" R 1 "), std::string::npos) << "the open watch not drawn: " << line;
    }
    const E2eShot open(e2eReadFile(dir + "/shot_00250.bmp"));
    ASSERT_TRUE(open.ok()) << o;
    int w[3];
    open.pixel(open.w / 8, open.h / 2, w);
    const float watch[3] = {(float)(TC_WATCH_RGBA >> 24), (float)(TC_WATCH_RGBA >> 16 & 0xFF),
                            (float)(TC_WATCH_RGBA >> 8 & 0xFF)};
    const float shade = (float)w[0] / watch[0];
    EXPECT_GT(shade, 0.4f) << "the watch left of the face: " << w[0] << "," << w[1] << "," << w[2];
    for (int k = 1; k < 3; k++)
        EXPECT_NEAR(w[k], watch[k] * shade, 12.0f)
            << "the watch left of the face, channel " << k << ": " << w[0] << "," << w[1] << "," << w[2];
    int face = 0;
    for (int dx = -40; dx <= 40; dx += 4) {
        int c[3];
        open.pixel(open.w / 2 + dx, open.h / 2 + 2, c);
        face += c[1] > 40 && c[1] > 2 * c[0] && c[1] > 2 * c[2] + 10;
    }
    EXPECT_GT(face, 5) << "the menu's green face across the centre";

    // Shot 350: the dead player's view is red.
    const E2eShot shot(e2eReadFile(dir + "/shot_00350.bmp"));
    ASSERT_TRUE(shot.ok()) << o;
    int c[3];
    shot.pixel(shot.w / 2, shot.h / 2, c);
    EXPECT_GT(c[0], 100) << "blood red";
    EXPECT_GT(c[0], 2 * c[1]);
    EXPECT_GT(c[0], 2 * c[2]);
}

} // namespace
