// End-to-end runs of the front end's launch switches: a match launch with a
// match settings file and a rolled weapon set, and the menu harness with a
// profile's character and a demo by name.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include <filesystem>
#include <string>

namespace {

class SwitchesRun : public E2eCartTest {};

TEST_F(SwitchesRun, MatchLaunchWithASettingsFile) {
#ifdef QV_TESTCART_PATH
    e2eWriteFile(dir + "/qvmp.ini", E2E_SMALL_WINDOW_INI);
    std::filesystem::create_directories(dir + "/Data/MatchSettings");
    e2eWriteFile(dir + "/Data/MatchSettings/e2e.qvmp",
                 "[mpsettings]\nname=e2e\nlevel=2\nlives=3\n[gameplay]\nmp_friendly_fire=off\n");
    // One tick a frame, and the mode select at once (the legal screen and
    // the logos would hold the front end for seconds of a loaded machine):
    // the launch comes 120 driver ticks in, the match's stage soon after.
    E2eRun run = e2eRunProgram(dir, {QV_TESTCART_PATH},
                               {{"QV_FRAMES", "800"},
                                {"QV_FIXEDTICK", "1"},
                                {"QV_MENU", "f,1"},
                                {"QV_MP", "complex"},
                                {"QV_MPPLAYERS", "2"},
                                {"QV_MPCHARS", "1,0"},
                                {"QV_MPWSET", "random"},
                                {"QV_MPSET", "e2e"}});
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char *line : {"qv: QV_MPCHARS: player 1 = char 1\n", "qv: QV_MPCHARS: player 2 = char 0\n",
                             "qv: QV_MPWSET: random\n", "qv: QV_MPSET: e2e loaded\n",
                             "qv: QV_MP direct launch: arena=2 levelid=31 scenario=0 players=2\n",
                             "qv: romdata: setup Ump_setuprefZ", "qv: mp: random weapons rolled\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
    EXPECT_NE(e2eReadFile(dir + "/qvmp.ini").find("mp_friendly_fire=0"), std::string::npos)
        << e2eReadFile(dir + "/qvmp.ini");
#endif
}

TEST_F(SwitchesRun, MenuHarnessProfileCharacterAndDemoByName) {
#ifdef QV_TESTCART_PATH
    e2eWriteFile(dir + "/qvmp.ini", E2E_SMALL_WINDOW_INI E2E_CONSOLE_RATE_INI "[input]\nplayer1_profile=Ann\n");
    std::filesystem::create_directories(dir + "/Data/Profiles");
    e2eWriteFile(dir + "/Data/Profiles/Ann.qvprofile", "[profile]\nname=Ann\nversion=4\n[multiplayer]\ncharacter=2\n");
    E2eRun run = e2eRunProgram(dir, {QV_TESTCART_PATH},
                               {{"QV_FRAMES", "600"}, {"QV_FIXEDTICK", "1"}, {"QV_MENU", "xch3,5"}, {"QV_DEMO", "dam1"}});
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char *line : {"qv: profiles: player 1 starts as character 2 (Ann)\n", "qv: QV_MENU harness: menu=15\n",
                             "qv: QV_DEMO direct playback: dam1 (index 0)\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
#endif
}

} // namespace
