// The mode select's multiplayer line in the real program, counted in ticks
// (one a frame): the menu switch opens the mode select at tick 5 with the
// cursor held on the multiplayer line; A (ticks 20-21) opens the online entry
// page on its MODE rows, LOCAL above INTERNET. Once the hold ends the stick
// pushes the cursor up (ticks 28-40) above the INTERNET row's top, so LOCAL
// is the highlighted row; START, pulsed, is pressed at tick 48 (LOCAL: the
// options hub opens) and again at tick 64 (the hub starts a match), and the
// stage loop loads an arena after the title stage.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include "game/menu/mpsetup.h"


#include <set>
#include <string>
#include <vector>

namespace {

#define MPENTRY_FRAMES 120 // the arena loads near tick 66

class MpEntryRun : public E2eCartTest {
protected:
    // Two controllers: the hub sends a lone player back to the mode select.
    void SetUp() override { cartSetUp(true, E2E_TINY_WINDOW_INI E2E_CONSOLE_RATE_INI "[input]\npads=2\n"); }
};

TEST_F(MpEntryRun, TheMultiplayerLineLeadsToTheHubAndAMatch) {
    const E2eEnv env = {{"QV_FRAMES", std::to_string(MPENTRY_FRAMES)},
                        {"QV_FIXEDTICK", "1"},
                        {"QV_DUMP_JARN", "1"},
                        {"QV_MENU", "f,5"},
                        {"QV_CURSOR", "100,258,20"},
                        {"QV_AUTOBTN", "0x8000,20,21"},
                        {"QV_AUTOSTICK", "0,80,28,40"},
                        {"QV_AUTOBTN2", "0x1000,48,70,1"}};
    const E2eRun r = runCart(env);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;
    EXPECT_EQ(e2eLinesWith(o, "qv: QV_MENU harness: menu=6").size(), 1u) << o;
    // The match starts from the options hub.
    EXPECT_EQ(e2eLinesWith(o, "qv: mp: cheats from Multiplayer Options").size(), 1u) << o;
    // The title stage, then an arena of the multiplayer stage table.
    std::set<int> arenas;
    for (const mp_stage_setup &s : multi_stage_setups) arenas.insert(s.stage_id);
    const std::vector<int> stages = e2eStagesLoaded(o);
    ASSERT_GE(stages.size(), 2u) << o;
    EXPECT_EQ(stages[0], 90) << o;
    EXPECT_TRUE(arenas.count(stages[1])) << "stage " << stages[1] << "\n" << o;
}

} // namespace

#undef MPENTRY_FRAMES
