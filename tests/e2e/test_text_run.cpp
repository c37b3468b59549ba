// Text banks in the real program: start-up loads the seven permanent banks of
// the test cartridge once each, in order, before the stage launch switch
// takes the front end into stage 57. 120 frames.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include "../../tools/testcart_levels.h"

#include <stdio.h>

#include <string>

namespace {

class TextRun : public E2eCartTest {};

TEST_F(TextRun, PermanentBanksLoadOnceInOrderBeforeTheLaunch) {
#ifdef QV_TESTCART_PATH
    char spawn[96];
    snprintf(spawn, sizeof spawn, "%.3f,%.3f,%.3f,90", TC_BGX_SPAWN_X, TC_BGX_SPAWN_FLOOR, TC_BGX_SPAWN_Z);
    E2eRun run = e2eRunProgram(dir, {QV_TESTCART_PATH},
                               {{"QV_STAGE", "57"}, {"QV_STAGE_AFTER", "0"}, {"QV_DUMP_JARN", "1"},
                                {"QV_FRAMES", "120"}, {"QV_SPAWNXYZ", spawn}});
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const size_t launch = run.output.find("qv: QV_STAGE direct launch: levelid=57 diff=0\n");
    ASSERT_NE(launch, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("qv: BC boss:post-lvlStageLoad 57.00\n", launch), std::string::npos) << run.output;
    size_t at = 0;
    for (const char *name : {"LgunE", "LtitleE", "LmpmenuE", "LpropobjE", "LmpweaponsE", "LoptionsE", "LmiscE"}) {
        const std::string line = std::string("qv: romdata: text ") + name + " ";
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << name << "\n" << run.output;
        EXPECT_LT(found, launch) << name;
        EXPECT_EQ(run.output.find(line, found + 1), std::string::npos) << name << " loaded twice";
        at = found;
    }
    // The cartridge's fonts are sound: nothing to repair.
    EXPECT_EQ(run.output.find("qv: text: font"), std::string::npos) << run.output;
#endif
}

} // namespace
