// A view from room 2 of stage 57: the real program, spawned on room 2's
// spawn tile facing portal 0, draws room 2 and room 1 through the portal,
// each in its own place while the camera works in room 2's model space.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include "../../tools/testcart_bgx.h"

#include <stdio.h>

#include <array>
#include <string>

namespace {

class RoomViewRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_TINY_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

// The stage loads and has faded in by about frame 45; the shot is taken at
// frame 70 and ends the run (QV_FRAMES only bounds it: a loaded machine needs
// more retraces for as many frames).
TEST_F(RoomViewRun, RoomTwoSeesRoomOneThroughThePortal) {
    const std::string spawn = e2eSpawnArg(TC_BGX_SPAWN_X, TC_BGX_SPAWN_FLOOR, TC_BGX_SPAWN_Z,
                                          TC_BGX_ROOM2_HEADING, TC_BGX_ROOM2_PITCH);
    E2eRun r = runCartUntil({{"QV_STAGE", "57"},
                        {"QV_STAGE_AFTER", "0"},
                        {"QV_SPAWNXYZ", spawn},
                        {"QV_ROOMLIST", "1"},
                        {"QV_SHOT", "70"},
                        {"QV_FRAMES", "450"}},
                            "shot_00070.bmp");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const size_t at = r.output.rfind("roomlist: n=");
    ASSERT_NE(at, std::string::npos) << r.output;
    const std::string list = r.output.substr(at, r.output.find('\n', at) - at);
    // Room 2 first, the view's own room.
    const size_t first = list.find(": ", sizeof "roomlist:");
    ASSERT_NE(first, std::string::npos) << list;
    EXPECT_EQ(list.compare(first, 7, ": 2(b0 "), 0) << list;
    EXPECT_NE(list.find(" 1(b"), std::string::npos) << list;

    const E2eShot shot(e2eReadFile(dir + "/shot_00070.bmp"));
    ASSERT_TRUE(shot.ok()) << r.output;
    auto px = [&](float fx, float fy) {
        std::array<int, 3> c;
        shot.pixel((int)(fx * (float)shot.w), (int)(fy * (float)shot.h), c.data());
        return c;
    };
    auto green = px(TC_BGX_ROOM2_GREEN_FX, TC_BGX_ROOM2_GREEN_FY);
    EXPECT_GT(green[1], 200) << "room 2";
    EXPECT_LT(green[0], 60);
    auto red = px(TC_BGX_ROOM2_RED_FX, TC_BGX_ROOM2_RED_FY);
    EXPECT_GT(red[0], 200) << "room 1 through portal 0";
    EXPECT_LT(red[1], 60);
}

} // namespace
