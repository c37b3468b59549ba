// End-to-end runs of the front end's launch switches: a match launch with a
// match settings file and a rolled weapon set, its two players' views drawn
// on the arena, and the menu harness with a profile's character and a demo
// by name.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include <filesystem>
#include <string>

namespace {

class SwitchesRun : public E2eCartTest {};

// The share of a view's pixels (rows y0..y1, left of the HUD's counters at
// the right edge) that are not the clear colour.
double drawnShare(const E2eShot &shot, const int clear[3], int y0, int y1) {
    const int x1 = shot.w * 3 / 4;
    int drawn = 0, all = 0;
    for (int y = y0; y <= y1; y++) {
        for (int x = 0; x < x1; x++) {
            int c[3];
            shot.pixel(x, y, c);
            drawn += c[0] != clear[0] || c[1] != clear[1] || c[2] != clear[2];
            all++;
        }
    }
    return all ? (double)drawn / all : 0.0;
}

TEST_F(SwitchesRun, MatchLaunchWithASettingsFile) {
#ifdef QV_TESTCART_PATH
    // The console's rate, and the drawing on the game's thread, so that a
    // frame is one tick and one picture whatever the machine's load.
    e2eWriteFile(dir + "/qvmp.ini", E2E_SMALL_WINDOW_INI E2E_CONSOLE_RATE_INI);
    std::filesystem::create_directories(dir + "/Data/MatchSettings");
    e2eWriteFile(dir + "/Data/MatchSettings/e2e.qvmp",
                 "[mpsettings]\nname=e2e\nlevel=2\nlives=3\n[gameplay]\nmp_friendly_fire=off\n");
    // One tick a frame, and the mode select at once (the legal screen and
    // the logos would hold the front end for seconds of a loaded machine):
    // the launch comes 120 driver ticks in, the match's stage soon after;
    // the shot of tick 300 shows the match well under way, and the run ends
    // there (320 frames only bound a run that never gets there).
    std::filesystem::remove(dir + "/shot_00300.bmp");
    E2eRun run = e2eRunProgramUntil(dir, {QV_TESTCART_PATH},
                                    {{"QV_FRAMES", "320"},
                                     {"QV_SHOT", "150"},
                                     {"QV_RENDERTHREAD", "0"},
                                     {"QV_FIXEDTICK", "1"},
                                     {"QV_MENU", "f,1"},
                                     {"QV_MP", "complex"},
                                     {"QV_MPPLAYERS", "2"},
                                     {"QV_MPCHARS", "1,0"},
                                     {"QV_MPWSET", "random"},
                                     {"QV_MPSET", "e2e"}},
                                    "shot_00300.bmp");
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char *line : {"qv: QV_MPCHARS: player 1 = char 1\n", "qv: QV_MPCHARS: player 2 = char 0\n",
                             "qv: QV_MPWSET: random\n", "qv: QV_MPSET: e2e loaded\n",
                             "qv: QV_MP direct launch: arena=2 levelid=31 scenario=0 players=2\n",
                             "qv: romdata: setup Ump_setuprefZ", "qv: mp: random weapons rolled\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
    EXPECT_NE(e2eReadFile(dir + "/qvmp.ini").find("mp_friendly_fire=0"), std::string::npos)
        << e2eReadFile(dir + "/qvmp.ini");
    // The arena's match setup: both players on spawn pads of their own.
    EXPECT_EQ(e2eLinesWith(run.output, "qv: mp spawn p0 startpad=").size(), 1u) << run.output;
    EXPECT_EQ(e2eLinesWith(run.output, "qv: mp spawn p1 startpad=").size(), 1u) << run.output;
    EXPECT_TRUE(e2eLinesWith(run.output, "EXCLUDED").empty()) << run.output;

    // Both views drawn: the top one (rows 0-118) and the bottom one (rows
    // 121-239 of the console's 240), each largely the arena's rooms rather
    // than the clear colour, which the two rows between them keep from edge
    // to edge (a front-end screen draws across them).
    const E2eShot shot(e2eReadFile(dir + "/shot_00300.bmp"));
    ASSERT_TRUE(shot.ok()) << run.output;
    int clear[3];
    shot.pixel(0, shot.h * 119 / 240, clear);
    for (int row : {119, 120}) {
        const int y = shot.h * row / 240;
        int differ = 0;
        for (int x = 0; x < shot.w; x++) {
            int c[3];
            shot.pixel(x, y, c);
            differ += c[0] != clear[0] || c[1] != clear[1] || c[2] != clear[2];
        }
        EXPECT_EQ(differ, 0) << "row " << row << " between the views";
    }
    const struct {
        const char *name;
        int y0, y1;
    } views[] = {{"top view", 0, shot.h * 118 / 240}, {"bottom view", shot.h * 121 / 240, shot.h - 1}};
    for (const auto &v : views) EXPECT_GT(drawnShare(shot, clear, v.y0, v.y1), 0.10) << v.name;
#endif
}

TEST_F(SwitchesRun, MenuHarnessProfileCharacterAndDemoByName) {
#ifdef QV_TESTCART_PATH
    e2eWriteFile(dir + "/qvmp.ini", E2E_SMALL_WINDOW_INI E2E_CONSOLE_RATE_INI "[input]\nplayer1_profile=Ann\n");
    std::filesystem::create_directories(dir + "/Data/Profiles");
    e2eWriteFile(dir + "/Data/Profiles/Ann.qvprofile", "[profile]\nname=Ann\nversion=4\n[multiplayer]\ncharacter=2\n");
    // The demo's line is the last of the three: the run ends on it (about
    // the 120th frame), the frame limit only bounds a run that never gets
    // there.
    E2eRun run = e2eRunProgramUntilText(
        dir, {QV_TESTCART_PATH}, {{"QV_FRAMES", "600"}, {"QV_FIXEDTICK", "1"}, {"QV_MENU", "xch3,5"}, {"QV_DEMO", "dam1"}},
        "qv: QV_DEMO direct playback: dam1 (index 0)\n");
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char *line : {"qv: profiles: player 1 starts as character 2 (Ann)\n", "qv: QV_MENU harness: menu=15\n",
                             "qv: QV_DEMO direct playback: dam1 (index 0)\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
#endif
}

} // namespace
