// The rooms of stage 57 on screen: the real program in a window, spawned in
// room 1 facing portal 0, lists the rooms it draws and shows red floor below,
// green room 2 through the portal and nothing of room 3 behind it. The stage
// has faded in by about frame 45; the picture is read at frame 70, and a run
// that reads only the room list ends on the first one.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include "../../tools/testcart_bgx.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <array>
#include <string>

namespace {

class RoomsRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_TINY_WINDOW_INI E2E_CONSOLE_RATE_INI); }

    // QV_FRAMES only bounds a run that never gets to its stop.
    static E2eEnv env(const char *forced, E2eEnv extra = {}) {
        const std::string spawn =
            e2eSpawnArg(TC_BGX_VIEW_X, TC_BGX_VIEW_Y, TC_BGX_VIEW_Z, 0, TC_BGX_VIEW_PITCH);
        E2eEnv env = {{"QV_STAGE", "57"},   {"QV_STAGE_AFTER", "0"}, {"QV_SPAWNXYZ", spawn},
                      {"QV_FRAMES", "450"}, {"QV_ROOMLIST", "1"},    {"QV_ROOM_AUDIT", "1"}};
        if (forced) env.push_back({"QV_FORCEROOM", forced});
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }

    // The rooms of the last "roomlist:" line.
    static std::string lastRoomList(const std::string &out) {
        size_t at = out.rfind("roomlist: n=");
        if (at == std::string::npos) return "";
        return out.substr(at, out.find('\n', at) - at);
    }
};

// One run checks the list and the picture: room 1's floor below, room 2
// through the portal's scissor with its half-transparent pane over the far
// wall, nothing of room 3 behind the eye.
TEST_F(RoomsRun, SpawnSeesRoomTwoThroughThePortal) {
    E2eRun r = runCartUntil(env(nullptr, {{"QV_XLU_CENSUS", "1"}, {"QV_SHOT", "70"}}), "shot_00070.bmp");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::string list = lastRoomList(r.output);
    // Room 1 first, the view's own room.
    EXPECT_NE(list.find(": 1(b0 "), std::string::npos) << r.output;
    for (int room : kTcBgxDrawnAtSpawn)
        EXPECT_NE(list.find(" " + std::to_string(room) + "(b"), std::string::npos) << list;
    EXPECT_NE(list.find(" 2(b1 "), std::string::npos) << list;
    EXPECT_EQ(list.find(" 3(b"), std::string::npos) << "room 3 lies behind the spawn: " << list;
    EXPECT_EQ(r.output.find("roomaudit: ***"), std::string::npos) << r.output;

    // The pane's triangles wait for the translucent pass under its render
    // mode: depth compared, not written, blended by alpha.
    EXPECT_NE(r.output.find("xlucensus: omode_l=005049d8 zmode=XLU"), std::string::npos) << r.output;
    const E2eShot shot(e2eReadFile(dir + "/shot_00070.bmp"));
    ASSERT_TRUE(shot.ok()) << r.output;
    const int w = shot.w, h = shot.h;
    auto px = [&](int x, int yFromTop) {
        std::array<int, 3> c;
        shot.pixel(x, yFromTop, c.data());
        return c;
    };
    auto bottom = px(w / 2, h - 3);
    EXPECT_GT(bottom[0], 200) << "red floor at the bottom";
    EXPECT_LT(bottom[1], 60);
    bool green = false, blue = false, pane = false;
    for (int y = 0; y < h; y += 4) {
        for (int x = 0; x < w; x += 4) {
            auto c = px(x, y);
            green |= c[1] > 200 && c[0] < 60 && c[2] < 60;
            blue |= c[2] > 200 && c[0] < 60 && c[1] < 60;
            // Half of the pane's light green over the wall's green; drawn
            // opaque it would show its own red and blue of 128.
            pane |= c[1] > 200 && c[0] > 40 && c[0] < 90 && c[2] > 40 && c[2] < 90;
        }
    }
    EXPECT_TRUE(green) << "room 2 through the portal";
    EXPECT_TRUE(pane) << "the pane blended over room 2's far wall";
    EXPECT_FALSE(blue) << "room 3 lies behind the spawn";
}

TEST_F(RoomsRun, ForcedRoomJoinsTheList) {
    // The forced room is drawn from the first frame on.
    E2eRun r = runCartUntilText(env("3"), "roomlist: n=");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::string list = lastRoomList(r.output);
    for (int room : kTcBgxDrawnForced3)
        EXPECT_NE(list.find(" " + std::to_string(room) + "(b"), std::string::npos) << r.output;
    EXPECT_NE(list.find(" 3(b0 "), std::string::npos) << r.output;
}

} // namespace
