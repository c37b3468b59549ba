// Stage 33's setup file in the real program: the loader reads the file from
// the test cartridge, lints it, finds the pane's portal and dumps the
// objects; the waypoint check runs after the load.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include "../../tools/testcart_envrooms.h"
#include "../../tools/testcart_levels.h"

#include <stdio.h>

#include <string>

namespace {

class SetupRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_SMALL_WINDOW_INI); }
};

TEST_F(SetupRun, StageThirtyThreeLoadsItsSetup) {
    E2eEnv env = {{"QV_STAGE", std::to_string(TC_ENV_FOG_STAGE)},
                  {"QV_STAGE_AFTER", "0"},
                  {"QV_PROPDUMP", "1"},
                  {"QV_DUMP_JARN", "1"},
                  {"QV_FRAMES", "20"},
                  {"GALLIUM_NOSSE", "1"}};
    E2eRun r = runCart(env);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;
    EXPECT_NE(o.find("qv: romdata: setup UsetupdamZ "), std::string::npos) << o;
    EXPECT_NE(o.find("qv: glassportal pad/portal/flags2 10001.00 2.00 0.00\n"), std::string::npos) << o;
    EXPECT_NE(o.find("qv: domakedefaultobj: prop 5 (model id 1, type 3, pad 5) not positioned"),
              std::string::npos)
        << o;
    EXPECT_NE(o.find("qv: domakedefaultobj: prop 6 has no model header (model id 400) - prop skipped\n"),
              std::string::npos)
        << o;
    EXPECT_NE(o.find("qv: setup lint: guard 14 (chrnum 1, pad 4) did not spawn\n"), std::string::npos) << o;
    EXPECT_NE(o.find("qv: setup lint: 2 issue(s) above\n"), std::string::npos) << o;
    // Until objects get props every dumped object says so.
    EXPECT_NE(
        o.find(
            "qv: prop   0 type= 3 model=  1 pad=    1 room= -1 cap=1.5 flags=00000100 pos=(0,0,0) NO-PROP\n"),
        std::string::npos)
        << o;
    EXPECT_NE(o.find("qv: prop  11 type=47 model=  3 pad=10001 room= -1 cap=1.0 flags=10000000"),
              std::string::npos)
        << o;
    // Three waypoints before the end row, none at 67, none out of range.
    EXPECT_NE(o.find("qv: wp67 post-stageload 3.00 -1.00 0.00 -1.00 -1.00\n"), std::string::npos) << o;
}

} // namespace
