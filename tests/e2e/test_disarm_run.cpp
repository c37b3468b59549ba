// Stage 48 in the real program, the disarm stage (testcart_duel.h): guard E
// stands facing the unarmed player with its pistol; its list lets 90 ticks
// pass, prints "disarm", takes the pistol out of its right hand and 90
// ticks later ends the stage. Meanwhile the lit grenade behind the spawn
// blows up the crate beside it. At the stage's end every object has gone,
// and the stage-end line finds all 20 projectile slots and all 40 embedment
// slots free again. The front end's stage loads near frame 250; 330 frames
// of one tick each leave room for a loaded machine.
//
// The pictures (every 5th frame): the player stands a little back from its
// pad, looking down so that the whole guard stands on the floor before the
// green block. The last picture before the "disarm" line shows the pistol's
// flat grey at the guard's right hand (the viewer's left, half way up the
// body); two pictures after it the hand is empty and no grey lies anywhere
// about the guard, down to the floor at its feet: the weapon was freed, not
// dropped.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include "../../tools/testcart_duel.h"
#include "../../tools/testcart_levels.h"
#include "game/chr/chrbodytable.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class DisarmRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_SMALL_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

#define DISARM_SHOT_EVERY 5

// The body's orange as lighting leaves it: each channel's share of the
// brightest within a tolerance, and not too dark to tell.
bool bodyColour(const int c[3]) {
    const int want[3] = {CHR_TESTBODY_RGBA >> 24 & 0xFF, CHR_TESTBODY_RGBA >> 16 & 0xFF, CHR_TESTBODY_RGBA >> 8 & 0xFF};
    const int cmax = c[0] > c[1] ? (c[0] > c[2] ? c[0] : c[2]) : (c[1] > c[2] ? c[1] : c[2]);
    if (cmax < 0x40) return false;
    for (int k = 0; k < 3; k++)
        if (abs(c[k] - want[k] * cmax / 0xFF) > cmax / 6) return false;
    return true;
}

// The pistol's grey: the box model is drawn in its flat colour.
bool gunColour(const int c[3]) {
    for (int k = 0; k < 3; k++)
        if (abs(c[k] - (int)(TC_DAM_RGBA_PISTOL >> (24 - 8 * k) & 0xFF)) > 2) return false;
    return true;
}

// The guard in a picture: the columns and rows holding its body (at least
// a few orange pixels each, so that a stray pixel of the sea does not count),
// and about it the box where its hands and the floor at its feet lie.
struct GuardBox {
    int x0 = -1, x1 = -1, y0 = -1, y1 = -1;
    bool found(void) const { return x0 >= 0 && y0 >= 0; }
};

GuardBox guardIn(const E2eShot &shot) {
    GuardBox b;
    for (int x = 0; x < shot.w; x++) {
        if (shot.countIn(x, 0, x + 1, shot.h, bodyColour) < 10) continue;
        if (b.x0 < 0) b.x0 = x;
        b.x1 = x;
    }
    for (int y = 0; y < shot.h; y++) {
        if (shot.countIn(0, y, shot.w, y + 1, bodyColour) < 5) continue;
        if (b.y0 < 0) b.y0 = y;
        b.y1 = y;
    }
    return b;
}

// The frames of the pictures written before and after at in the output.
std::vector<int> shotsWritten(const std::string &o, size_t from, size_t to) {
    std::vector<int> frames;
    for (size_t at = o.find("gfx: wrote shot_", from); at < to; at = o.find("gfx: wrote shot_", at + 1)) {
        int frame = 0;
        if (sscanf(o.c_str() + at, "gfx: wrote shot_%d.bmp", &frame) == 1) frames.push_back(frame);
    }
    return frames;
}

TEST_F(DisarmRun, TheGuardLosesItsGunAndTheStageEndFindsEverySlotFree) {
    const E2eEnv env = {{"QV_STAGE", std::to_string(TC_DISARM_STAGE)},
                        {"QV_STAGE_AFTER", "0"},
                        {"QV_SPAWNXYZ", e2eSpawnArg(0.0f, -90.0f, -120.0f, 0, -12)},
                        {"QV_SHOT", std::to_string(DISARM_SHOT_EVERY)},
                        {"QV_AIDBG", "1"},
                        {"QV_DMGDBG", "1"},
                        {"QV_DUMP_JARN", "1"},
                        {"QV_FIXEDTICK", "1"},
                        {"QV_FRAMES", "330"}};
    const E2eRun r = runCart(env);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;
    const size_t loaded = o.find("post-lvlStageLoad " + std::to_string(TC_DISARM_STAGE) + ".00");
    ASSERT_NE(loaded, std::string::npos) << o;
    const std::string guard = "qv: ai: chr " + std::to_string(TC_DISARM_CHR_E) + " ";
    const size_t disarm = o.find(guard + "PRINT disarm", loaded);
    ASSERT_NE(disarm, std::string::npos) << o;
    // The guard's list goes on to end the stage.
    const size_t end = o.find(guard + "SetChrAiList(SELF) id=15", disarm);
    ASSERT_NE(end, std::string::npos) << o;
    // The grenade went off by the crate: it is destroyed before the end.
    bool crateDestroyed = false;
    for (const std::string &line : e2eLinesWith(o.substr(loaded, end - loaded), "qv: dmg: "))
        crateDestroyed = crateDestroyed || (line.find("type=3 ") != std::string::npos &&
                                            line.find("destroyed=0") == std::string::npos);
    EXPECT_TRUE(crateDestroyed) << o;
    // The stage's own end: its line comes after the list's last command.
    const size_t line = o.find("qv: props: stage end - ", end);
    ASSERT_NE(line, std::string::npos) << o;
    EXPECT_EQ(o.substr(line, o.find('\n', line) - line),
              "qv: props: stage end - 20 of 20 projectile slots free, 40 of 40 embedment slots free")
        << o;
    EXPECT_EQ(o.find("EXCEPTION"), std::string::npos) << o;

    // The pictures: the last before the command (the picture has long faded
    // in, 90 ticks into the stage), and the second after it (the weapon is
    // freed at the guard's next tick; a picture drawn meanwhile may still
    // hold it).
    const std::vector<int> before = shotsWritten(o, loaded, disarm), after = shotsWritten(o, disarm, end);
    ASSERT_FALSE(before.empty()) << o;
    ASSERT_GE(after.size(), 2u) << o;
    char name[32];
    snprintf(name, sizeof name, "/shot_%05d.bmp", before.back());
    const E2eShot held(e2eReadFile(dir + name));
    snprintf(name, sizeof name, "/shot_%05d.bmp", after[1]);
    const E2eShot empty(e2eReadFile(dir + name));
    ASSERT_TRUE(held.ok() && empty.ok()) << o;

    const GuardBox g = guardIn(held);
    ASSERT_TRUE(g.found()) << "guard E in frame " << before.back();
    // Its hands lie beside the body half way up; the box reaches down to the
    // floor under its feet.
    const int bx0 = std::max(0, g.x0 - held.w / 16), bx1 = std::min(held.w, g.x1 + 1 + held.w / 16);
    const int by1 = std::min(held.h, g.y1 + 1 + held.h / 24);
    int gun = 0, gunX = 0, gunY = 0;
    for (int y = g.y0; y < by1; y++) {
        for (int x = bx0; x < bx1; x++) {
            int c[3];
            held.pixel(x, y, c);
            if (!gunColour(c)) continue;
            gun++;
            gunX += x;
            gunY += y;
        }
    }
    ASSERT_GE(gun, 4) << "no pistol about guard E in frame " << before.back();
    // In its right hand: on the viewer's left of the body's middle, between
    // a quarter and three quarters of its height.
    EXPECT_LT(gunX / gun, (g.x0 + g.x1) / 2) << before.back();
    EXPECT_GT(gunY / gun, g.y0 + (g.y1 - g.y0) / 4) << before.back();
    EXPECT_LT(gunY / gun, g.y1 - (g.y1 - g.y0) / 4) << before.back();

    // Afterwards the guard still stands there, and nothing of the pistol is
    // seen in its hand or on the floor about it. A held pistol shows at least
    // four pixels of its grey; a lone one can be the body's filtered edge
    // (seen once on a loaded two-core run).
    const GuardBox g2 = guardIn(empty);
    ASSERT_TRUE(g2.found()) << "guard E in frame " << after[1];
    EXPECT_LE(abs(g2.x0 - g.x0), 2);
    EXPECT_LE(abs(g2.y1 - g.y1), 2);
    EXPECT_LE(empty.countIn(bx0, g.y0, bx1, by1, gunColour), 1) << "the pistol in frame " << after[1];
}

} // namespace

#undef DISARM_SHOT_EVERY
