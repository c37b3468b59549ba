// Stage 30 in the real program: the guards and the background lists run by
// their AI lists. Guard A waits until it could see the player, prints "fire"
// and shoots (its gunfire sounds follow); guard B switches itself to the
// built-in watch list, which hands over to list 6 and returns. The
// background list 4096 prints "bg" on every second stage tick (the governor
// runs background lists every other update); list 4097 never yields and is
// paused by the command budget, reported once. List 4098 waits until the
// player holds the Uzi (the dualsrm switch gives it after 239 ticks), then
// ends the stage 240 ticks later: the front end's stage loads, near frame
// 595. 640 frames of one tick each (QV_FIXEDTICK): the level's first tick
// comes some pumps after the start, more on a loaded machine.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include "../../tools/testcart_ai.h"
#include "../../tools/testcart_levels.h"

#include <string>
#include <vector>

namespace {

class AiRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_TINY_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

size_t lineAt(const std::string &o, const std::string &text, size_t from = 0) { return o.find(text, from); }

TEST_F(AiRun, GuardsAndBackgroundListsRunTheirLists) {
    const int frames = 640;
    // The stage's ticks all come within the run's first 600.
    const int stageTicksAtMost = 600;
    const std::string spawn =
        e2eSpawnArg(TC_AIRUN_SPAWN_X, TC_AIRUN_SPAWN_Y, TC_AIRUN_SPAWN_Z, TC_AIRUN_SPAWN_HEADING);
    E2eEnv env = {{"QV_STAGE", std::to_string(TC_AIRUN_STAGE)},
                  {"QV_STAGE_AFTER", "0"},
                  {"QV_SPAWNXYZ", spawn},
                  {"QV_CHEATS", "dualsrm"},
                  {"QV_AIDBG", "1"},
                  {"QV_DUMP_JARN", "1"},
                  {"QV_FIXEDTICK", "1"},
                  {"QV_FRAMES", std::to_string(frames)}};
    E2eRun r = runCart(env);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;

    const size_t loaded = lineAt(o, "post-lvlStageLoad " + std::to_string(TC_AIRUN_STAGE) + ".00");
    ASSERT_NE(loaded, std::string::npos) << o;

    // The governor: the background print on about every second tick of the
    // stage (which lasts some 480 of the run's ticks).
    const std::vector<std::string> bg = e2eLinesWith(o, "qv: ai: chr 254 PRINT bg");
    EXPECT_GE(bg.size(), 200u) << o;
    EXPECT_LE(bg.size(), (size_t)stageTicksAtMost / 2 + 2) << o;

    // The endless list is paused by the budget, reported once, by its id.
    const std::vector<std::string> budget = e2eLinesWith(o, "commands without a yield");
    ASSERT_EQ(budget.size(), 1u) << o;
    EXPECT_NE(budget[0].find("list " + std::to_string(TC_AIRUN_LIST_BG_SPIN) + ":"), std::string::npos)
        << budget[0];

    // Guard A sees the player, says so and fires.
    const std::string a = "qv: ai: chr " + std::to_string(TC_AIRUN_CHR_A) + " ";
    const size_t fire = lineAt(o, a + "PRINT fire", loaded);
    ASSERT_NE(fire, std::string::npos) << o;
    EXPECT_NE(lineAt(o, "gunsnd: chr=" + std::to_string(TC_AIRUN_CHR_A) + " ", fire), std::string::npos) << o;

    // Guard B switches itself to the watch list, which hands over and returns.
    const std::string b = "qv: ai: chr " + std::to_string(TC_AIRUN_CHR_B) + " ";
    const size_t to6 = lineAt(o, b + "SetChrAiList(SELF) id=6", loaded);
    ASSERT_NE(to6, std::string::npos) << o;
    EXPECT_NE(lineAt(o, b + "Return id=2", to6), std::string::npos) << o;

    // Once the player holds the Uzi the stage ends after its 240 ticks: the
    // front end's stage loads after the AI stage.
    const size_t ended = lineAt(o, "qv: ai: chr 254 SetChrAiList(SELF) id=15", loaded);
    ASSERT_NE(ended, std::string::npos) << o;
    EXPECT_NE(lineAt(o, "post-lvlStageLoad 90.00", ended), std::string::npos) << o;
}

} // namespace
