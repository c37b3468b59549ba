// Stage 46 in a two-player match, the duel (testcart_duel.h), all in ticks
// (one tick a frame): the match launches at once (QV_MP with a match file
// naming arena row 6); the two players, both of the short character 15,
// start on the two start pads, which face each other, each armed with the
// pistol. The intro's cameras end near tick 225; from then each half of the
// split screen (player 1 above, player 2 below) shows the other player's
// body in the middle of the view. Player 1 pulls the trigger at tick 270:
// the shot meets player 2's body. START at tick 321 opens player 1's pause
// and statistics screen and, as in the match-quit run, d-pad right pulses
// (ticks 336-375) and A pulses (356-391) quit the match; player 1's
// statistics line counts the shot and the hit. The players' bodies hold a
// pistol and so animate through their hold class's aim tables: the run must
// neither fault nor read an animation from a stray address.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include "../../tools/testcart_duel.h"

#include <stdio.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

class DuelRun : public E2eCartTest {
  protected:
    void SetUp() override {
        cartSetUp(true, E2E_SMALL_WINDOW_INI E2E_CONSOLE_RATE_INI "p1_ends_match=1\n[input]\nplayer1_profile=Ann\n");
    }
};

// The body's orange front, as the software driver's shading leaves it.
bool bodyOrange(const int c[3]) { return c[0] >= 0xE0 && c[1] >= 0x60 && c[1] <= 0xA0 && c[2] <= 0x30; }

TEST_F(DuelRun, EachSeesTheOtherAndPlayerOnesShotIsCountedAsAHit) {
    std::filesystem::create_directories(dir + "/Data/Profiles");
    std::filesystem::create_directories(dir + "/Data/MatchSettings");
    e2eWriteFile(dir + "/Data/Profiles/Ann.qvprofile", "[profile]\nname=Ann\nversion=4\n");
    e2eWriteFile(dir + "/Data/MatchSettings/duel.qvmp",
                 "[mpsettings]\nname=duel\nlevel=" + std::to_string(TC_DUEL_ARENA) + "\n");
    const E2eEnv env = {{"QV_FRAMES", "440"},
                        {"QV_FIXEDTICK", "1"},
                        {"QV_MENU", "f,1"},
                        {"QV_MP", "complex"},
                        {"QV_MPPLAYERS", "2"},
                        {"QV_MPSET", "duel"},
                        {"QV_MPCHARS", "15,15"},
                        {"QV_AUTOFIRE", "270"},
                        {"QV_AUTOSTART", "1"},
                        {"QV_AUTOSTART_AFTER", "321"},
                        {"QV_AUTOSTART_PERIOD", "80"},
                        {"QV_AUTOSTART_UNTIL", "410"},
                        {"QV_AUTOBTN", "0x0100,336,375,1"},
                        {"QV_AUTOBTN2", "0x8000,356,391,1"},
                        {"QV_SHOT", "10"}};
    const E2eRun r = runCart(env);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;
    char launch[96];
    snprintf(launch, sizeof launch, "qv: QV_MP direct launch: arena=%d levelid=%d scenario=0 players=2\n",
             TC_DUEL_ARENA, TC_DUEL_STAGE);
    EXPECT_NE(o.find(launch), std::string::npos) << o;
    EXPECT_EQ(o.find("EXCLUDED"), std::string::npos) << "both pads are start pads\n" << o;
    // One player on each pad.
    std::set<std::string> pads;
    for (const std::string &line : e2eLinesWith(o, "qv: mp spawn p")) {
        const size_t at = line.find("startpad=");
        ASSERT_NE(at, std::string::npos) << line;
        pads.insert(line.substr(at, line.find(' ', at) - at));
    }
    EXPECT_EQ(pads.size(), 2u) << o;
    EXPECT_EQ(o.find("anim bad ptr"), std::string::npos) << o;
    EXPECT_EQ(o.find("EXCEPTION"), std::string::npos) << o;

    // Before the shot, once the intro is over: the other body in the middle
    // third of each half.
    int both = 0;
    std::string counts;
    for (int frame = 230; frame <= 260; frame += 10) {
        char name[32];
        snprintf(name, sizeof name, "/shot_%05d.bmp", frame);
        const E2eShot shot(e2eReadFile(dir + name));
        ASSERT_TRUE(shot.ok()) << name << "\n" << o;
        const int x0 = shot.w / 3, x1 = shot.w - shot.w / 3;
        const int top = shot.countIn(x0, 0, x1, shot.h / 2, bodyOrange);
        const int bottom = shot.countIn(x0, shot.h / 2, x1, shot.h, bodyOrange);
        counts += std::string(name) + " " + std::to_string(top) + "/" + std::to_string(bottom) + "\n";
        both += top >= 50 && bottom >= 50;
    }
    EXPECT_GT(both, 0) << counts;

    // The quit records the match: player 1 fired, and hit.
    const std::vector<std::string> stats = e2eLinesWith(o, "qv: mpstats: Ann seat 1: abandoned, ");
    ASSERT_EQ(stats.size(), 1u) << o;
    int kills = 0, deaths = 0, suicides = 0, shots = 0, head = 0, body = 0, limb = 0, other = 0;
    ASSERT_EQ(sscanf(stats[0].c_str(),
                     "qv: mpstats: Ann seat 1: abandoned, %d kills, %d deaths, %d suicides, %d shots, %d/%d/%d/%d hits",
                     &kills, &deaths, &suicides, &shots, &head, &body, &limb, &other),
              8)
        << stats[0];
    EXPECT_GE(shots, 1) << stats[0];
    EXPECT_GE(head + body + limb + other, 1) << stats[0];
    EXPECT_EQ(deaths, 0) << stats[0];
}

} // namespace
