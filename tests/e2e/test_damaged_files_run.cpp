// Damaged files on a cartridge: the builder's "damaged-files" variant holds
// stage 57's bg file with an unknown command in room 3's primary list and a
// body model whose root is its own parent. The real program loads stage 57,
// drops room 3 with a line instead of stopping on the command, draws rooms 1
// and 2 from the spawn, and ends normally.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include "../../tools/testcart_bgx.h"

#include <stdio.h>

#include <string>

namespace {

class DamagedFilesRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_SMALL_WINDOW_INI E2E_CONSOLE_RATE_INI); }

    // The variant written by the builder into the program folder.
    std::string writeVariant(void) {
        const std::string path = dir + "/damaged.z64";
        return e2eWriteCartVariant("damaged-files", path) ? path : "";
    }
};

TEST_F(DamagedFilesRun, StageFiftySevenDropsTheDamagedRoomAndDrawsTheOthers) {
    const std::string cart = writeVariant();
    ASSERT_FALSE(cart.empty());
    char spawn[96];
    snprintf(spawn, sizeof spawn, "%.3f,%.3f,%.3f,0", TC_BGX_VIEW_X, TC_BGX_VIEW_Y, TC_BGX_VIEW_Z);
    E2eRun r = e2eRunProgram(dir, {cart},
                             {{"QV_STAGE", "57"},
                              {"QV_STAGE_AFTER", "0"},
                              {"QV_SPAWNXYZ", spawn},
                              {"QV_FRAMES", "65"},
                              {"QV_ROOMLIST", "1"},
                              {"GALLIUM_NOSSE", "1"}},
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

} // namespace
