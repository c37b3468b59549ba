// Stage 48 in the real program, the disarm stage (testcart_duel.h): guard E
// stands facing the unarmed player with its pistol; its list lets 90 ticks
// pass, prints "disarm", takes the pistol out of its right hand and 90
// ticks later ends the stage. Meanwhile the lit grenade behind the spawn
// blows up the crate beside it. At the stage's end every object has gone,
// and the stage-end line finds all 20 projectile slots and all 40 embedment
// slots free again. The front end's stage loads near frame 250; 330 frames
// of one tick each leave room for a loaded machine.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include "../../tools/testcart_duel.h"

#include <string>
#include <vector>

namespace {

class DisarmRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_TINY_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

TEST_F(DisarmRun, TheGuardLosesItsGunAndTheStageEndFindsEverySlotFree) {
    const E2eEnv env = {{"QV_STAGE", std::to_string(TC_DISARM_STAGE)},
                        {"QV_STAGE_AFTER", "0"},
                        {"QV_AIDBG", "1"},
                        {"QV_DMGDBG", "1"},
                        {"QV_DUMP_JARN", "1"},
                        {"QV_FIXEDTICK", "1"},
                        {"QV_FRAMES", "330"}};
    const E2eRun r = runCart(env);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;
    const size_t loaded = o.find("post-lvlStageLoad " + std::to_string(TC_DISARM_STAGE) + ".00");
    ASSERT_NE(loaded, std::string::npos) << o;
    const std::string guard = "qv: ai: chr " + std::to_string(TC_DISARM_CHR_E) + " ";
    const size_t disarm = o.find(guard + "PRINT disarm", loaded);
    ASSERT_NE(disarm, std::string::npos) << o;
    // The guard's list goes on to end the stage.
    const size_t end = o.find(guard + "SetChrAiList(SELF) id=15", disarm);
    ASSERT_NE(end, std::string::npos) << o;
    // The grenade went off by the crate: it is destroyed before the end.
    bool crateDestroyed = false;
    for (const std::string &line : e2eLinesWith(o.substr(loaded, end - loaded), "qv: dmg: "))
        crateDestroyed = crateDestroyed || (line.find("type=3 ") != std::string::npos &&
                                            line.find("destroyed=0") == std::string::npos);
    EXPECT_TRUE(crateDestroyed) << o;
    // The stage's own end: its line comes after the list's last command.
    const size_t line = o.find("qv: props: stage end - ", end);
    ASSERT_NE(line, std::string::npos) << o;
    EXPECT_EQ(o.substr(line, o.find('\n', line) - line),
              "qv: props: stage end - 20 of 20 projectile slots free, 40 of 40 embedment slots free")
        << o;
    EXPECT_EQ(o.find("EXCEPTION"), std::string::npos) << o;
}

} // namespace
