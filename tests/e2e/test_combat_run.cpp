// Stage 34 in the real program: the player starts armed with the pistol,
// facing guard C, and holds the trigger from the 30th tick (30 ticks in
// every 120). C has the health of one hit: the first shot that meets its
// body (the chest's box) kills it, while guard D, behind the spawn, stays.
// The character dump of the first level tick lists C standing; by the
// 301st C is dying or dead (or already released) and D stands. The
// cartridge's death animations are long still records, so C lies dead
// until about tick 600 and fades after that: by the 901st dump it is gone
// and D still stands. The early screenshots (every 20th frame) show C's
// orange body and its hat's colour in front of the spawn, the one at
// frame 920 neither. No model is reported damaged. Frames of one tick each
// (QV_FIXEDTICK), the random numbers seeded (C's idle poses); the run ends
// once the shot of frame 920 is written, as a loaded machine needs more
// retraces (QV_FRAMES, here only a bound) for the same ticks.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include "../../tools/testcart.h"
#include "../../tools/testcart_levels.h"
#include "../../tools/testcart_models.h"
#include "game/chr/chrbodytable.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

class CombatRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_SMALL_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

// The character dumps in order: each from its "qv: jarn: t=" line to the
// next one.
std::vector<std::string> chrDumps(const std::string &o) {
    std::vector<std::string> dumps;
    const std::string head = "qv: jarn: t=";
    for (size_t at = o.find(head); at != std::string::npos;) {
        const size_t next = o.find(head, at + 1);
        std::string d = o.substr(at, next == std::string::npos ? std::string::npos : next - at);
        // Only the dump's own lines: the jarn line and the "qv: chr" lines.
        std::string kept;
        size_t p = 0;
        while (p < d.size()) {
            const size_t e = d.find('\n', p);
            const std::string line = d.substr(p, e == std::string::npos ? std::string::npos : e - p + 1);
            if (line.compare(0, 8, "qv: chr ") == 0 || line.compare(0, head.size(), head) == 0) kept += line;
            if (e == std::string::npos) break;
            p = e + 1;
        }
        dumps.push_back(kept);
        at = next;
    }
    return dumps;
}

// Pixels near a colour, as lighting leaves it: each channel's share of the
// brightest within a tolerance, and not too dark to tell.
bool nearHue(const int c[3], uint32_t rgba) {
    const int want[3] = {(int)(rgba >> 24 & 0xFF), (int)(rgba >> 16 & 0xFF), (int)(rgba >> 8 & 0xFF)};
    const int wmax = want[0] > want[1] ? (want[0] > want[2] ? want[0] : want[2]) : (want[1] > want[2] ? want[1] : want[2]);
    const int cmax = c[0] > c[1] ? (c[0] > c[2] ? c[0] : c[2]) : (c[1] > c[2] ? c[1] : c[2]);
    if (cmax < 0x40) return false;
    for (int k = 0; k < 3; k++) {
        const int scaled = want[k] * cmax / wmax;
        if (abs(c[k] - scaled) > cmax / 6) return false;
    }
    return true;
}

// Counted above the player's hand and gun (the lower 30% of the picture,
// whose cuff is near the hat's colour).
int countHue(const E2eShot &shot, uint32_t rgba) {
    int n = 0;
    for (int y = 0; y < shot.h * 7 / 10; y++) {
        for (int x = 0; x < shot.w; x++) {
            int c[3];
            shot.pixel(x, y, c);
            n += nearHue(c, rgba);
        }
    }
    return n;
}

TEST_F(CombatRun, OneShotKillsGuardCWhileDStands) {
    // A bound for a run that never gets to the last shot.
    const int frames = 3000;
    // The spawn's floor probe stands the player 50 units to C's right: turned
    // onto C (13 degrees towards +x) and a little down, at its chest.
    const std::string spawn = e2eSpawnArg(TC_COMBAT_SPAWN_X, TC_COMBAT_SPAWN_Y, TC_COMBAT_SPAWN_Z, 13, -8);
    E2eEnv env = {{"QV_STAGE", std::to_string(TC_COMBAT_STAGE)},
                  {"QV_STAGE_AFTER", "0"},
                  {"QV_SPAWNXYZ", spawn},
                  {"QV_AUTOFIRE", "30"},
                  {"QV_CHRDUMP", "1"},
                  {"QV_FIREDBG", "1"},
                  {"QV_SEED", "1"},
                  {"QV_FIXEDTICK", "1"},
                  {"QV_FRAMES", std::to_string(frames)},
                  {"QV_SHOT", "20"}};
    E2eRun r = runCartUntil(env, "shot_00920.bmp");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;
    EXPECT_EQ(o.find("MODEL AUDIT"), std::string::npos) << o;
    // Every texture the stage draws has its address.
    EXPECT_EQ(o.find("--- ASSERTION FAULT"), std::string::npos) << o;
    // C's hat sits by the cartridge's own head hat table, found in its code data.
    char served[96];
    snprintf(served, sizeof served, "qv: romdata: head hat table served from the ROM (code data 0x%X, 168 rows)",
             (unsigned)TC_CDATA_HATS);
    EXPECT_NE(o.find(served), std::string::npos) << o;

    // The first dump (level tick 1): C stands on its pad (its list has not
    // run yet: act 0, or standing: act 1), D is there.
    const std::vector<std::string> dumps = chrDumps(o);
    ASSERT_GE(dumps.size(), 4u) << o;
    const std::string c0 = e2eChrDumpLine(dumps[0], TC_COMBAT_CHR_C);
    ASSERT_FALSE(c0.empty()) << dumps[0];
    EXPECT_TRUE(c0.find(" act= 0 ") != std::string::npos || c0.find(" act= 1 ") != std::string::npos) << c0;
    EXPECT_FALSE(e2eChrDumpLine(dumps[0], TC_COMBAT_CHR_D).empty()) << dumps[0];
    // The 301st: C was shot dead (dying, act 4, or dead, act 5, or released
    // already); D still stands.
    const std::string c1 = e2eChrDumpLine(dumps[1], TC_COMBAT_CHR_C);
    EXPECT_TRUE(c1.empty() || c1.find(" act= 4 ") != std::string::npos || c1.find(" act= 5 ") != std::string::npos)
        << c1 << "\n" << o;
    const std::string d1 = e2eChrDumpLine(dumps[1], TC_COMBAT_CHR_D);
    ASSERT_FALSE(d1.empty()) << dumps[1];
    EXPECT_NE(d1.find(" act= 1 "), std::string::npos) << d1;
    // The 901st: C has faded and been released; D remains.
    EXPECT_TRUE(e2eChrDumpLine(dumps[3], TC_COMBAT_CHR_C).empty()) << dumps[3];
    EXPECT_FALSE(e2eChrDumpLine(dumps[3], TC_COMBAT_CHR_D).empty()) << dumps[3];

    // C's colours (its body and its kind-3 hat) in front of the spawn once
    // the picture has faded in (the trigger's first pull comes after frame
    // 100).
    char name[32];
    snprintf(name, sizeof name, "/shot_%05d.bmp", 100);
    const E2eShot early(e2eReadFile(dir + name));
    ASSERT_TRUE(early.ok()) << o;
    EXPECT_GT(countHue(early, CHR_TESTBODY_RGBA), 500) << "C's body in front of the spawn";
    EXPECT_GT(countHue(early, TC_COMBAT_RGBA_HAT_KIND3), 50) << "C's hat";
    snprintf(name, sizeof name, "/shot_%05d.bmp", 920);
    const E2eShot late(e2eReadFile(dir + name));
    ASSERT_TRUE(late.ok()) << o;
    EXPECT_LT(countHue(late, CHR_TESTBODY_RGBA), 50) << "C's body after its release";
    EXPECT_LT(countHue(late, TC_COMBAT_RGBA_HAT_KIND3), 20) << "C's hat after its release";
}

// The builder's "guard-head-body" variant: stage 34 with guard C's head
// number 0, which names a body. C is left out with a line (hanging a body in
// a body's head would loop its tree); D stands, and the stage runs to its
// frame limit.
TEST_F(CombatRun, AGuardWhoseHeadIsABodyIsLeftOut) {
    const std::string cart = dir + "/headbody.z64";
    ASSERT_TRUE(e2eWriteCartVariant("guard-head-body", cart));
    E2eRun r = e2eRunProgram(dir, {cart},
                             {{"QV_STAGE", std::to_string(TC_COMBAT_STAGE)},
                              {"QV_STAGE_AFTER", "0"},
                              {"QV_CHRDUMP", "1"},
                              {"QV_FRAMES", "40"}});
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;
    EXPECT_NE(o.find("qv: frame limit reached: frames=40"), std::string::npos) << o;
    char refused[120];
    snprintf(refused, sizeof refused, "qv: chr: guard %d (chrnum %d): body ", TC_COMBAT_GUARD_C, TC_COMBAT_CHR_C);
    const size_t at = o.find(refused);
    ASSERT_NE(at, std::string::npos) << o;
    EXPECT_EQ(o.substr(o.find(" head ", at), 49), " head 0: the head number names no head - not made") << o;
    const std::vector<std::string> dumps = chrDumps(o);
    ASSERT_FALSE(dumps.empty()) << o;
    EXPECT_TRUE(e2eChrDumpLine(dumps[0], TC_COMBAT_CHR_C).empty()) << dumps[0];
    const std::string d = e2eChrDumpLine(dumps[0], TC_COMBAT_CHR_D);
    ASSERT_FALSE(d.empty()) << dumps[0];
    EXPECT_TRUE(d.find(" act= 0 ") != std::string::npos || d.find(" act= 1 ") != std::string::npos) << d;
}

} // namespace
