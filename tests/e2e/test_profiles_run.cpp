// End-to-end runs of the profile seats: two seats asking for one profile in
// different letter case, the old profile folder moved on the first menu
// pass, and a seat key that tries to leave the profile folder.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Each test seeds a program folder with an ini and profile files, runs the real program for 20
// frames, then judges it by its log and by the files left on disk. The seat keys go in through
// writeIni before the run. The escape test calls filesAround before and after the run, so that
// only new files are judged. Without QV_TESTCART_PATH both bodies are empty and pass.
class ProfilesRun : public E2eCartTest {
  protected:
    void writeIni(const std::string &input) {
        e2eWriteFile(dir + "/qvmp.ini",
                     E2E_TINY_WINDOW_INI "[input]\n" + input);
    }
    // Every file below the folder that holds the program folder.
    std::vector<std::string> filesAround() const {
        std::vector<std::string> out;
        std::filesystem::path top = std::filesystem::path(dir).parent_path();
        for (auto &e : std::filesystem::recursive_directory_iterator(top))
            if (!e.is_directory()) out.push_back(std::filesystem::relative(e.path(), top).string());
        // Relative to the parent, so a path inside the program folder starts with "game/" and one
        // beside it does not.
        return out;
    }
};

TEST_F(ProfilesRun, OneProfileForTwoSeatsAndTheOldFolderMoved) {
#ifdef QV_TESTCART_PATH
    writeIni("player1_profile=Ann\nplayer2_profile=ann\n");
    std::filesystem::create_directories(dir + "/Profiles");
    e2eWriteFile(dir + "/Profiles/Ann.qvprofile", "[profile]\nname=Ann\nversion=4\n[multiplayer]\ncharacter=2\n");
    E2eRun run = e2eRunProgram(dir, {QV_TESTCART_PATH}, {{"QV_FRAMES", "20"}});
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("qv: profiles: ann is already player 1's - player 2 starts without one\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("qv: moved Profiles/Ann.qvprofile into Data/Profiles\n"), std::string::npos)
        << run.output;
    // Both checks together tell a move from a copy.
    EXPECT_TRUE(e2eFileExists(dir + "/Data/Profiles/Ann.qvprofile"));
    EXPECT_FALSE(e2eFileExists(dir + "/Profiles/Ann.qvprofile"));
#endif
}

TEST_F(ProfilesRun, ASeatKeyNeverLeavesTheProfileFolder) {
#ifdef QV_TESTCART_PATH
    writeIni("player1_profile=../../escape\n");
    // From game/Profiles the raw key "../../escape" would resolve to exactly this file, one level
    // above the program folder.
    e2eWriteFile(dir + "/../escape.qvprofile", "[profile]\nname=escape\n[multiplayer]\ncharacter=1\n");
    std::vector<std::string> before = filesAround();
    E2eRun run = e2eRunProgram(dir, {QV_TESTCART_PATH}, {{"QV_FRAMES", "20"}});
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The slashes go and the dots stay: "..", ".." and "escape" join into the single file name
    // "....escape".
    EXPECT_NE(run.output.find("qv: profiles: player1_profile=\"../../escape\" cleaned to \"....escape\"\n"),
              std::string::npos)
        << run.output;
    for (const std::string &f : filesAround()) {
        if (std::find(before.begin(), before.end(), f) != before.end()) continue;
        EXPECT_TRUE(f.rfind("game/", 0) == 0) << f;
        // From game/Data/Profiles the raw key would give game/escape, which passes the "game/"
        // check above but fails here.
        EXPECT_TRUE(f.find("escape") == std::string::npos || f.rfind("game/Data/Profiles/", 0) == 0) << f;
    }
    // The loop skips this file because it was there before the run, so its text is compared to
    // catch an overwrite.
    EXPECT_EQ(e2eReadFile(dir + "/../escape.qvprofile"), "[profile]\nname=escape\n[multiplayer]\ncharacter=1\n");
#endif
}

}  // namespace
