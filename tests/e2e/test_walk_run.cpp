// A recorded walk on stage 57 (345 drawn frames): the player starts on room 2's
// raised triangle q1a3 at the cartridge's spawn, facing its long edge,
// stands still for 160 ticks, then walks with the stick at 80, meets the
// edge, slides along it into the corner by the west wall (by about tick 290)
// and stops there.
// (Room 1's first run of tiles, p1a with the portal's link, is not in the
// level's room index, so no spawn can be put on it.) A slow machine runs
// several ticks a frame, so the walk is judged by its trace.
//
// The dual-SRM gift arms the player on the way (300 render passes after the
// stage load; the counter shows from about frame 328, whole at once), so the
// last shot, at frame 345, also shows the right hand's ammo counter in the
// cartridge's HUD font: white numbers in their grey outline.
#include <gtest/gtest.h>

#include "e2e/e2e_hud.h"
#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include "../../tools/testcart_levels.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

class WalkRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_SMALL_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

struct Trace {
    float preX, preZ, postX, postZ;
};

std::vector<Trace> btraces(const std::string &out) {
    std::vector<Trace> v;
    for (size_t at = out.find("qv: btrace "); at != std::string::npos; at = out.find("qv: btrace ", at + 1)) {
        Trace t;
        const char *pre = strstr(out.c_str() + at, "pre=(");
        const char *post = strstr(out.c_str() + at, "post=(");
        if (pre && post && sscanf(pre, "pre=(%f %f)", &t.preX, &t.preZ) == 2 &&
            sscanf(post, "post=(%f %f)", &t.postX, &t.postZ) == 2)
            v.push_back(t);
    }
    return v;
}

// The seeds of the room audit's summary lines, in order, each once.
std::vector<int> auditSeeds(const std::string &out) {
    std::vector<int> v;
    for (size_t at = out.find("roomaudit: vis p0 seed="); at != std::string::npos;
         at = out.find("roomaudit: vis p0 seed=", at + 1)) {
        int s = -1;
        if (sscanf(out.c_str() + at, "roomaudit: vis p0 seed=%d", &s) == 1 && (v.empty() || v.back() != s))
            v.push_back(s);
    }
    return v;
}

TEST_F(WalkRun, TheWalkMeetsRoomTwosEdgeAndSlidesIntoTheCorner) {
    e2eWriteFile(dir + "/walk.txt", "P 0 0 0 0\nP 160 0 0 50\nP 440 0 0 0\n");
    const std::string spawn = e2eSpawnArg(TC_BGX_SPAWN_X, TC_BGX_SPAWN_FLOOR, TC_BGX_SPAWN_Z, 0);
#ifndef QV_TESTCART_PATH
    GTEST_SKIP() << "no test cartridge in this build";
#else
    // Ended by the shot of frame 345: a loaded machine needs more retraces
    // (QV_FRAMES, here only a bound) to draw as many frames.
    E2eRun r = e2eRunProgramUntil(dir, {QV_TESTCART_PATH},
                             {{"QV_STAGE", "57"},
                              {"QV_STAGE_AFTER", "0"},
                              {"QV_SPAWNXYZ", spawn},
                              {"QV_INPUTPLAY", dir + "/walk.txt"},
                              {"QV_BLOCKTRACE", "1"},
                              {"QV_BLOCKDBG", "1"},
                              {"QV_ROOM_AUDIT", "1"},
                              {"QV_CHEATS", "dualsrm"},
                              {"QV_SHOT", "345"},
                              {"QV_FRAMES", "1400"}},
                             "shot_00345.bmp", 900);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("qv: inputrec: replaying " + dir + "/walk.txt (3 pad"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("OFF-MESH"), std::string::npos) << r.output;
    // The replayed keyboard plays the default style as the port drives it,
    // said once.
    const std::string style = "qv: input: player 1 control style = 1.1 ";
    const size_t styleAt = r.output.find(style);
    ASSERT_NE(styleAt, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(style, styleAt + 1), std::string::npos) << "said once";
    const std::string styleLine = r.output.substr(styleAt, r.output.find('\n', styleAt) - styleAt);
    const std::string why = " (the save file's - port mode drives movement and look)";
    EXPECT_EQ(styleLine.substr(styleLine.size() - std::min(why.size(), styleLine.size())), why) << styleLine;

    // Along the long edge toward the west wall: never through the wall or
    // past the edge less the player's radius.
    std::vector<Trace> t = btraces(r.output);
    ASSERT_FALSE(t.empty()) << r.output;
    bool slid = false;
    for (size_t i = 0; i < t.size(); i++) {
        EXPECT_GE(t[i].postX, 30.0f - 0.5f) << i;
        EXPECT_LE(t[i].postX + t[i].postZ, 381.8f + 0.5f) << i;
        slid |= t[i].postX < t[i].preX - 0.1f;
    }
    EXPECT_LT(t.back().postX, 31.0f) << r.output;
    EXPECT_TRUE(slid) << r.output;
    EXPECT_NE(r.output.find("TILE id=800103 room=2"), std::string::npos) << r.output;

    std::vector<int> seeds = auditSeeds(r.output);
    ASSERT_FALSE(seeds.empty()) << r.output;
    EXPECT_EQ(seeds.back(), 2);
    EXPECT_EQ(r.output.find("*** VIS MISS"), std::string::npos) << r.output;

    // At the end room 2's green floor (a little warmed by its lamp) fills
    // the bottom of the view.
    const E2eShot after(e2eReadFile(dir + "/shot_00345.bmp"));
    ASSERT_TRUE(after.ok()) << r.output;
    std::array<int, 3> c;
    after.pixel(after.w / 2, after.h - 3, c.data());
    EXPECT_GT(c[1], 200) << "green floor";
    EXPECT_LT(c[0] * 2, c[1]);
    EXPECT_LT(c[2] * 2, c[1]);

    // The right hand's counter: near-white numbers (every channel at least
    // 240) in their outline's grey (100 +- 12), on both sides of the icon.
    E2eBox magazine, carried;
    e2eHudCounterBoxes(GUNRIGHT, after.w, after.h, &magazine, &carried);
    for (const E2eBox &b : {magazine, carried}) {
        const E2eHudTextCount n = e2eHudCountText(after, b);
        EXPECT_GT(n.white, 5) << "box " << b.x0 << "," << b.y0 << " - " << b.x1 << "," << b.y1;
        EXPECT_GT(n.grey, 5) << "box " << b.x0 << "," << b.y0 << " - " << b.x1 << "," << b.y1;
        EXPECT_GT(n.outlined, 5) << n.white << " near-white, " << n.grey << " grey";
    }
#endif
}

} // namespace
