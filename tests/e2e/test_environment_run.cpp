// The environment tables at start: the real program on the test cartridge
// serves both tables from the code data and runs stage 57 under the
// cartridge's default sky.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include <string>

namespace {

class EnvironmentRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_SMALL_WINDOW_INI); }
};

TEST_F(EnvironmentRun, TablesAreServedFromTheCartridge) {
    E2eEnv env = {{"QV_STAGE", "57"}, {"QV_STAGE_AFTER", "0"}, {"QV_FRAMES", "30"}, {"QV_FOG_AUDIT", "1"},
                  {"GALLIUM_NOSSE", "1"}};
    E2eRun r = runCart(env);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("qv: romdata: fog_tables served from the ROM (47 environments)\n"), std::string::npos)
        << r.output;
    // One player on stage 57 has no fog record: the sky-only default, no fog.
    EXPECT_EQ(r.output.find("fogaudit: "), std::string::npos) << r.output;
}

} // namespace
