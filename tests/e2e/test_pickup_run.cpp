// Stage 32, the pickup stage, in the real program: spawned on its raised
// tile looking down at six objects lying ahead within reach, the player
// collects the magazine, the key, the renamed WPPK and the body armour on
// walking in, and the two twins that must stay (an uncollectable key, a
// use-only magazine) stay.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include "../../tools/testcart_levels.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace {

class PickupRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_SMALL_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

// Frames of one tick each (QV_FIXEDTICK), the run ended by the shot at frame
// 72 (QV_FRAMES only bounds it): the stage loads, the objects in reach are
// taken on the first ticks, and the stage's 60-tick fade from black has ended
// however fast the machine draws.
TEST_F(PickupRun, TheFourCollectablesGoAndTheTwinsStay) {
    const std::string spawn = e2eSpawnArg(TC_PICK_SPAWN_X, TC_PICK_SPAWN_Y, TC_PICK_SPAWN_Z,
                                          TC_PICK_SPAWN_HEADING, TC_PICK_SPAWN_PITCH);
    E2eRun r = runCartUntil({{"QV_STAGE", std::to_string(TC_PICK_STAGE)},
                        {"QV_STAGE_AFTER", "0"},
                        {"QV_SPAWNXYZ", spawn},
                        {"QV_PROPDUMP", "1"},
                        {"QV_FIXEDTICK", "1"},
                        {"QV_FRAMES", "600"},
                        {"QV_SHOT", "72"}},
                       "shot_00072.bmp");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;
    EXPECT_NE(o.find("qv: romdata: setup UsetupcrypZ "), std::string::npos) << o;
    // The spawn stands on its raised tile.
    EXPECT_EQ(o.find("qv: spawnxyz: NO tile"), std::string::npos) << o;
    // The dump lists the six objects in room 1 where the setup puts them.
    for (const TcPickPlaced &p : kTcPickPlaced) {
        char head[32];
        snprintf(head, sizeof head, "qv: prop %3d type=", p.record);
        const size_t at = o.find(head);
        ASSERT_NE(at, std::string::npos) << p.record << "\n" << o;
        const std::string line = o.substr(at, o.find('\n', at) - at);
        char model[32], pos[96];
        snprintf(model, sizeof model, " model=%3d ", p.model);
        snprintf(pos, sizeof pos, " pos=(%.0f,%.0f,%.0f)", TC_PICK_SPAWN_X + p.dx,
                 TC_PICK_WORLD(TC_DAM_FLOOR_FILE) + 4, TC_PICK_SPAWN_Z + p.dz);
        EXPECT_NE(line.find(model), std::string::npos) << line;
        EXPECT_NE(line.find(" room=  1 "), std::string::npos) << line;
        EXPECT_NE(line.find(pos), std::string::npos) << line << " wants" << pos;
        EXPECT_EQ(line.find("NO-PROP"), std::string::npos) << line;
    }
    // Shot 72: room 1's red floor below the view's middle, and nowhere a
    // collected object's own colour (the renamed WPPK's and the armour's).
    const E2eShot shot(e2eReadFile(dir + "/shot_00072.bmp"));
    ASSERT_TRUE(shot.ok()) << o;
    int c[3];
    // The floor beside the twins, which lie below the view's middle.
    shot.pixel(shot.w / 4, shot.h * 3 / 4, c);
    EXPECT_GT(c[0], 200) << "red floor";
    EXPECT_LT(c[1], 60);
    // The twins stand, shaded: the key's cyan (green and blue over red) and
    // the use-only magazine's magenta (red and blue over green).
    bool keyTwin = false, magazineTwin = false;
    for (int y = 0; y < shot.h; y += 2) {
        for (int x = 0; x < shot.w; x += 2) {
            shot.pixel(x, y, c);
            keyTwin |= c[1] > c[0] + 20 && c[2] > c[0] + 20 && abs(c[1] - c[2]) * 4 < c[1] + c[2];
            // Red and blue alike: not the armour's violet (blue near twice red).
            magazineTwin |= c[0] > c[1] + 20 && c[2] > c[1] + 20 && abs(c[0] - c[2]) * 4 < c[0] + c[2];
        }
    }
    EXPECT_TRUE(keyTwin) << "the uncollectable key";
    EXPECT_TRUE(magazineTwin) << "the use-only magazine";
    const unsigned gone[] = {TC_PICK_RGBA_WPPK, TC_PICK_RGBA_ARMOUR};
    for (int y = 0; y < shot.h; y += 2) {
        for (int x = 0; x < shot.w; x += 2) {
            shot.pixel(x, y, c);
            for (unsigned rgba : gone) {
                const int want[3] = {(int)(rgba >> 24), (int)(rgba >> 16 & 0xFF), (int)(rgba >> 8 & 0xFF)};
                const bool same =
                    abs(c[0] - want[0]) < 12 && abs(c[1] - want[1]) < 12 && abs(c[2] - want[2]) < 12;
                ASSERT_FALSE(same) << "a collected object's colour at " << x << "," << y;
            }
        }
    }
}

} // namespace
