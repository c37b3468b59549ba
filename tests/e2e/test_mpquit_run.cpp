// A two-player match on the arena stage quit from player 1's pause and
// statistics screen, all in ticks (one tick a frame): START (tick 161) opens
// the screen on the scores page; d-pad right pulses (ticks 176, 192, 208)
// page to the pause page and the quit entry, and on the confirmation move
// the highlight to the confirming choice; A pulses (ticks 196, 208, 224)
// open the confirmation (the one at 208 comes with a right and is taken by
// it) and then confirm it. The quit ends the match as abandoned, every
// screen opens on the scores page, and a later START (tick 241) by player 1,
// who may end the match for everyone, sends all players back to the front
// end. Player 1's profile keeps the match in its statistics file. The arena
// stage unloads at about frame 245; the run ends 35 frames later.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

class MpQuitRun : public E2eCartTest {
protected:
    void SetUp() override {
        cartSetUp(true, E2E_TINY_WINDOW_INI E2E_CONSOLE_RATE_INI "p1_ends_match=1\n[input]\nplayer1_profile=Ann\n");
    }
};

std::map<std::string, std::string> keysOf(const std::string &text) {
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

TEST_F(MpQuitRun, QuitFromThePauseScreenIsRecordedAndPlayerOneEndsTheScreen) {
    std::filesystem::create_directories(dir + "/Data/Profiles");
    std::filesystem::create_directories(dir + "/Data/MatchSettings");
    e2eWriteFile(dir + "/Data/Profiles/Ann.qvprofile", "[profile]\nname=Ann\nversion=4\n");
    e2eWriteFile(dir + "/Data/MatchSettings/l1.qvmp", "[mpsettings]\nname=l1\nlevel=2\n");
    // The mode select at once; the match launches 120 driver ticks in and
    // its stage runs well before tick 161.
    const E2eEnv env = {{"QV_FRAMES", "280"},
                        {"QV_FIXEDTICK", "1"},
                        {"QV_MENU", "f,1"},
                        {"QV_MP", "complex"},
                        {"QV_MPPLAYERS", "2"},
                        {"QV_MPSET", "l1"},
                        {"QV_AUTOSTART", "1"},
                        {"QV_AUTOSTART_AFTER", "161"},
                        {"QV_AUTOSTART_PERIOD", "80"},
                        {"QV_AUTOSTART_UNTIL", "250"},
                        {"QV_AUTOBTN", "0x0100,176,215,1"},
                        {"QV_AUTOBTN2", "0x8000,196,231,1"}};
    const E2eRun r = runCart(env);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("qv: QV_MP direct launch: arena=2 levelid=31 scenario=0 players=2\n"), std::string::npos)
        << r.output;

    const std::vector<std::string> stats = e2eLinesWith(r.output, "qv: mpstats:");
    ASSERT_EQ(stats.size(), 1u) << r.output;
    EXPECT_EQ(stats[0].rfind("qv: mpstats: Ann seat 1: abandoned, ", 0), 0u) << stats[0];
    EXPECT_EQ(stats[0].find("(won)"), std::string::npos) << stats[0];
    EXPECT_EQ(stats[0].find("not written"), std::string::npos) << stats[0];

    const std::string file = e2eReadFile(dir + "/Data/Profiles/Ann.qvstats");
    std::map<std::string, std::string> keys = keysOf(file);
    EXPECT_EQ(keys["matches"], "1") << file;
    EXPECT_EQ(keys["abandoned"], "1") << file;
    EXPECT_EQ(keys["wins"], "0") << file;

    // The arena stage goes after the statistics line: the front end loads.
    const size_t statsAt = r.output.find("qv: mpstats:");
    EXPECT_NE(r.output.find("qv: snd: stage unload", statsAt), std::string::npos) << r.output;
}

} // namespace
