// A headless run of the real program on the test cartridge, bounded by
// QV_FRAMES: the game initialises, loads the front end first and runs its
// stage loop, one graphics task per tick, until the frame limit ends it.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include "../../tools/testcart_levels.h"

#include <stdio.h>

#include <string>

namespace {

class RunFrames : public E2eCartTest {
  protected:
};

// The numbers of the frame-limit line, or false when it is missing.
bool frameLimitLine(const std::string &out, unsigned *frames, unsigned *tasks) {
    size_t at = out.find("qv: frame limit reached: ");
    if (at == std::string::npos) return false;
    return sscanf(out.c_str() + at, "qv: frame limit reached: frames=%u gfxtasks=%u", frames, tasks) == 2;
}

TEST_F(RunFrames, SixHundredFramesOnTheTestCartridge) {
#ifdef QV_TESTCART_PATH
    // The console's rate: a tick at every retrace.
    e2eWriteFile(dir + "/qvmp.ini", E2E_TINY_WINDOW_INI E2E_CONSOLE_RATE_INI);
    E2eRun run = e2eRunProgram(dir, {QV_TESTCART_PATH}, {{"QV_FRAMES", "600"}, {"QV_DUMP_JARN", "1"}});
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;

    unsigned frames = 0, tasks = 0;
    ASSERT_TRUE(frameLimitLine(run.output, &frames, &tasks)) << run.output;
    EXPECT_EQ(frames, 600u);
    // One graphics task per admitted tick, and a tick at nearly every
    // retrace: only the first retraces of the stage load pass without one.
    EXPECT_GE(tasks, 560u) << run.output;
    EXPECT_LE(tasks, frames);

    // The front end is the first stage; it loads once and runs to the end.
    size_t first = run.output.find("qv: BC boss:pre-viewports stage ");
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("qv: BC boss:pre-viewports stage 90.00\n"), first)
        << run.output.substr(first, 60);
    EXPECT_NE(run.output.find("qv: BC boss:post-lvlStageLoad 90.00\n"), std::string::npos);
    EXPECT_EQ(run.output.find("game loop returned"), std::string::npos);
#endif
}

// The stage launch switch takes the front end straight into stage 57, which
// loads its collision tiles from the cartridge, sets the player down on the
// floor at the cartridge's spawn point, ticks and draws until the frame
// limit. Before it, start-up loaded the seven permanent text banks once
// each, in order, and the fonts needed no repair.
TEST_F(RunFrames, StageLaunchSwitchLoadsTheTestStage) {
#ifdef QV_TESTCART_PATH
    const std::string spawn = e2eSpawnArg(TC_BGX_SPAWN_X, TC_BGX_SPAWN_FLOOR, TC_BGX_SPAWN_Z, 90);
    // The default tick rate, in a window that reads no picture.
    e2eWriteFile(dir + "/qvmp.ini", E2E_TINY_WINDOW_INI);
    E2eRun run = e2eRunProgram(dir, {QV_TESTCART_PATH},
                               {{"QV_STAGE", "57"},
                                {"QV_STAGE_AFTER", "0"},
                                {"QV_DUMP_JARN", "1"},
                                {"QV_FRAMES", "300"},
                                {"QV_SPAWNXYZ", spawn}});
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    size_t launch = run.output.find("qv: QV_STAGE direct launch: levelid=57 diff=0\n");
    ASSERT_NE(launch, std::string::npos) << run.output;
    // The front end is torn down, then the stage loads with the spawn asked for.
    size_t unload =
        run.output.find("qv: snd: stage unload - 0 live sfx state(s) killed (0 with a voice)\n", launch);
    size_t loaded = run.output.find("qv: BC boss:post-lvlStageLoad 57.00\n", launch);
    EXPECT_NE(unload, std::string::npos) << run.output;
    ASSERT_NE(loaded, std::string::npos) << run.output;
    EXPECT_LT(unload, loaded);
    size_t bound = run.output.find("qv: load_bg_file levelid=57 stan=TbgxZ hdr=0x", launch);
    ASSERT_NE(bound, std::string::npos) << run.output;
    // The file's second word: its first tile, just past the header.
    unsigned hdr = 0, first = 0;
    ASSERT_EQ(sscanf(run.output.c_str() + bound, "qv: load_bg_file levelid=57 stan=TbgxZ hdr=%x first=%x",
                     &hdr, &first),
              2);
    EXPECT_EQ(first, hdr + 28) << run.output.substr(bound, 80);
    EXPECT_EQ(run.output.find("no usable collision tiles"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("NO tile contains"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("qv: spawnxyz (53 42 318) floor=42 askedY=42 dy=0 hdg=90 pitch=- stan=0x"),
              std::string::npos)
        << run.output;
    unsigned frames = 0, tasks = 0;
    ASSERT_TRUE(frameLimitLine(run.output, &frames, &tasks)) << run.output;
    EXPECT_EQ(frames, 300u);
    size_t bankAt = 0;
    for (const char *name :
         {"LgunE", "LtitleE", "LmpmenuE", "LpropobjE", "LmpweaponsE", "LoptionsE", "LmiscE"}) {
        const std::string line = std::string("qv: romdata: text ") + name + " ";
        const size_t found = run.output.find(line, bankAt);
        ASSERT_NE(found, std::string::npos) << name << "\n" << run.output;
        EXPECT_LT(found, launch) << name;
        EXPECT_EQ(run.output.find(line, found + 1), std::string::npos) << name << " loaded twice";
        bankAt = found;
    }
    EXPECT_EQ(run.output.find("qv: text: font"), std::string::npos) << run.output;
#endif
}

} // namespace
