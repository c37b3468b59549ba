// Stage 31 in the real program: a lit grenade among crates in room 2, seen
// from the spawn through portal 0. The setup places every object; the
// grenade's blast damages what is near (QV_DMGDBG lines) and sets the second
// grenade off; the far crate in room 3 is never touched. The flames show in
// the shots (every 10th frame) only once the blast has begun. The chain of
// blasts ends near frame 220 (the last damage lines); 250 frames leave room
// for the pumps a loaded machine runs without a tick before the stage.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include "../../tools/testcart_levels.h"
#include "../../tools/testcart_textures.h"

#include <stdio.h>
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

class DamageRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_TINY_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

// Pixels in the flames' colours: full red, no blue, the green of the first
// to the last frame (as the 16-bit texels and the blend leave it). No room
// is drawn in them.
int flamePixels(const E2eShot &shot) {
    const int g0 = TC_FLAME_RGB >> 8 & 0xFF, g1 = g0 + 4 * (TC_FLAME_FRAMES - 1);
    int n = 0;
    for (int y = 0; y < shot.h; y++) {
        for (int x = 0; x < shot.w; x++) {
            int c[3];
            shot.pixel(x, y, c);
            n += c[0] >= 0xE0 && c[2] <= 0x20 && c[1] >= g0 - 0x10 && c[1] <= g1 + 0x10;
        }
    }
    return n;
}

TEST_F(DamageRun, AGrenadeBlowsUpACrateInView) {
    const std::string spawn =
        e2eSpawnArg(TC_REF_SPAWN_X, TC_REF_SPAWN_Y, TC_REF_SPAWN_Z, TC_REF_SPAWN_HEADING);
    E2eEnv env = {{"QV_STAGE", "31"},    {"QV_STAGE_AFTER", "0"}, {"QV_SPAWNXYZ", spawn},
                  {"QV_PROPDUMP", "1"},  {"QV_DMGDBG", "1"},      {"QV_SMOKEDBG", "1"},
                  {"QV_FIXEDTICK", "1"}, {"QV_FRAMES", "250"},    {"QV_SHOT", "10"}};
    E2eRun r = runCart(env);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;
    EXPECT_NE(o.find("qv: romdata: setup UsetuprefZ "), std::string::npos) << o;
    // Every object has its prop, in room 2 (the far crate in room 3).
    const int rooms[TC_REF_RECORDS] = {2, 2, 2, 2, 2, 3};
    for (int i = 0; i < TC_REF_RECORDS; i++) {
        char head[32], room[32];
        snprintf(head, sizeof head, "qv: prop %3d type=", i);
        snprintf(room, sizeof room, " room=%3d ", rooms[i]);
        const size_t at = o.find(head);
        ASSERT_NE(at, std::string::npos) << i << "\n" << o;
        const std::string line = o.substr(at, o.find('\n', at) - at);
        EXPECT_NE(line.find(room), std::string::npos) << line;
        EXPECT_EQ(line.find("NO-PROP"), std::string::npos) << line;
    }
    // Never more explosions at once than the console allowed.
    EXPECT_EQ(o.find("qv: explosions: slot"), std::string::npos) << o;
    // The far crate (type 3, no flags) is never damaged.
    for (const std::string &line : e2eLinesWith(o, "qv: dmg: "))
        EXPECT_FALSE(line.find("type=3 ") != std::string::npos &&
                     line.find("flags=00000000") != std::string::npos)
            << line;

    // The fragile crate: explosion damage (item 29), then destroyed, its
    // counter never stepping past a multiple of 4 in one call.
    std::vector<std::string> crate;
    for (const std::string &line : e2eLinesWith(o, "qv: dmg: "))
        if (line.find("type=3 ") != std::string::npos && line.find("flags=00000001") != std::string::npos)
            crate.push_back(line);
    ASSERT_FALSE(crate.empty()) << o;
    EXPECT_NE(crate[0].find("item=29"), std::string::npos) << crate[0];
    bool destroyed = false;
    float last = -1.0f;
    int lastLevel = 0;
    for (const std::string &line : crate) {
        const size_t t = line.find("taken="), d = line.find("destroyed=");
        ASSERT_NE(t, std::string::npos);
        const float taken = strtof(line.c_str() + t + 6, nullptr);
        const int level = atoi(line.c_str() + d + 10);
        if (level >= 1 && lastLevel >= 1 && last >= 0.0f) {
            EXPECT_LE((int)taken / 4 - (int)last / 4, 1) << line;
        }
        destroyed = destroyed || level >= 1;
        last = taken;
        lastLevel = level;
    }
    EXPECT_TRUE(destroyed) << o;
    // The invincible crate stays intact; the key is immortal.
    for (const std::string &line : e2eLinesWith(o, "qv: dmg: ")) {
        if (line.find("flags=00020000") == std::string::npos) continue;
        EXPECT_NE(line.find("destroyed=0"), std::string::npos) << line;
    }
    EXPECT_FALSE(e2eLinesWith(o, "IMMORTAL type=4 ").empty()) << o;
    // The second grenade is hit (a collectable's line), and its own blast
    // brings more.
    const std::vector<std::string> all = e2eLinesWith(o, "qv: dmg: ");
    size_t grenade = all.size();
    for (size_t i = 0; i < all.size(); i++)
        if (all[i].find("type=8 ") != std::string::npos) {
            grenade = i;
            break;
        }
    ASSERT_LT(grenade, all.size()) << o;
    EXPECT_GT(all.size(), grenade + 1) << o;
    // The spawn stands on the floor, so its room and the smoke are drawn.
    EXPECT_EQ(o.find("qv: spawnxyz: NO tile"), std::string::npos) << o;
    const std::vector<std::string> smoke = e2eLinesWith(o, "smokedbg:");
    EXPECT_FALSE(smoke.empty()) << o;
    EXPECT_LE(smoke.size(), 600u);

    // The flames on screen: none in a shot 10 or more frames before the
    // blast, some within 40 frames after it. The damage line counts frames
    // pumped, the shots count frames drawn, and a pump that ran no tick drew
    // nothing: how many such pumps there were depends on how the machine kept
    // up while the stage loaded. They only come before the steady run, so
    // the first frame status line after the blast bounds them.
    ASSERT_FALSE(all.empty());
    const size_t f = all[0].find("f=");
    ASSERT_NE(f, std::string::npos) << all[0];
    const int blast = atoi(all[0].c_str() + f + 2);
    ASSERT_GT(blast, 20) << "the blast comes after the first shots\n" << all[0];
    int undrawn = -1;
    for (const std::string &line : e2eLinesWith(o, "qv: frame ")) {
        unsigned pumped = 0, tasks = 0;
        if (sscanf(line.c_str(), "qv: frame %u | gfx tasks submitted %u", &pumped, &tasks) != 2) continue;
        if ((int)pumped < blast) continue;
        undrawn = (int)pumped - (int)tasks;
        break;
    }
    ASSERT_GE(undrawn, 0) << "no frame status line after the blast at frame " << blast << "\n" << o;
    const int blastDrawn = blast - undrawn;
    int before = 0;
    bool flames = false;
    for (int frame = 10; frame <= blast + 40; frame += 10) {
        char name[32];
        snprintf(name, sizeof name, "/shot_%05d.bmp", frame);
        const E2eShot shot(e2eReadFile(dir + name));
        ASSERT_TRUE(shot.ok()) << name << "\n" << o;
        const int n = flamePixels(shot);
        if (frame <= blastDrawn - 10) {
            before++;
            EXPECT_EQ(n, 0) << name << ": flames before the blast at drawn frame " << blastDrawn << " (pumped "
                            << blast << ")";
        } else if (frame >= blast) {
            flames = flames || n >= 20;
        }
    }
    EXPECT_GT(before, 0);
    EXPECT_TRUE(flames) << "no flames within 40 frames of the blast at frame " << blast;
}

} // namespace
