// Damaged files on a cartridge: the builder's "damaged-files" variant holds
// stage 57's bg file with an unknown command in room 3's primary list, and a
// body model and stage 33's key model whose roots are their own parents. The
// real program loads stage 57, drops room 3 with a line instead of stopping
// on the command, draws rooms 1 and 2 from the spawn, and ends normally; on
// stage 33 the key's model is refused when its object loads it, the key is
// left out and the other objects stand.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include "../../tools/testcart_bgx.h"
#include "../../tools/testcart_levels.h"

#include <stdio.h>

#include <string>

namespace {

class DamagedFilesRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_TINY_WINDOW_INI E2E_CONSOLE_RATE_INI); }

    // The variant written by the builder into the program folder.
    std::string writeVariant(void) {
        const std::string path = dir + "/damaged.z64";
        return e2eWriteCartVariant("damaged-files", path) ? path : "";
    }
};

TEST_F(DamagedFilesRun, StageFiftySevenDropsTheDamagedRoomAndDrawsTheOthers) {
    const std::string cart = writeVariant();
    ASSERT_FALSE(cart.empty());
    const std::string spawn = e2eSpawnArg(TC_BGX_VIEW_X, TC_BGX_VIEW_Y, TC_BGX_VIEW_Z, 0, TC_BGX_VIEW_PITCH);
    E2eRun r = e2eRunProgram(dir, {cart},
                             {{"QV_STAGE", "57"},
                              {"QV_STAGE_AFTER", "0"},
                              {"QV_SPAWNXYZ", spawn},
                              {"QV_FRAMES", "65"},
                              {"QV_ROOMLIST", "1"}},
                             E2E_STREAMS_FILE);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("qv: bg: bg/bgx.seg: room 3's primary list has the unknown command 0x4B at "),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("Unknown GBI opcode"), std::string::npos) << r.output;
    // The other rooms are drawn: the spawn's list (printed once a second)
    // holds rooms 1 and 2.
    const size_t at = r.output.rfind("roomlist: n=");
    ASSERT_NE(at, std::string::npos) << r.output;
    const std::string list = r.output.substr(at, r.output.find('\n', at) - at);
    for (int room : kTcBgxDrawnAtSpawn) {
        EXPECT_NE(list.find(" " + std::to_string(room) + "(b"), std::string::npos) << list;
    }
}

TEST_F(DamagedFilesRun, StageThirtyThreeLeavesOutTheObjectWhoseModelIsDamaged) {
    const std::string cart = writeVariant();
    ASSERT_FALSE(cart.empty());
    E2eRun r = e2eRunProgram(dir, {cart}, {{"QV_STAGE", "33"}, {"QV_STAGE_AFTER", "0"}, {"QV_FRAMES", "30"}});
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string key = kPropModelFileRows[TC_DAM_MODEL_KEY].filename;
    const size_t refused = r.output.find("model " + key + ": ");
    ASSERT_NE(refused, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("rendering nothing", refused), std::string::npos) << r.output;
    char noHeader[96];
    snprintf(noHeader, sizeof noHeader, "prop %d has no model header (model id %d)", TC_DAM_KEY + 1,
             TC_DAM_MODEL_KEY);
    EXPECT_NE(r.output.find(noHeader), std::string::npos) << r.output;
    // The crates' model is whole: their objects are made.
    snprintf(noHeader, sizeof noHeader, "prop %d has no model header", TC_DAM_CRATE_A + 1);
    EXPECT_EQ(r.output.find(noHeader), std::string::npos) << r.output;
}

} // namespace
