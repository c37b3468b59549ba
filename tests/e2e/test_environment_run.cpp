// The environment tables at start: the real program on the test cartridge
// serves both tables from the code data and runs stage 57 under the
// cartridge's default sky; stage 33, the same rooms under a fog
// environment, applies its record and registers room 2's lamp.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include "../../tools/testcart.h"
#include "../../tools/testcart_bgx.h"
#include "../../tools/testcart_envrooms.h"

#include <stdio.h>

#include <string>

namespace {

class EnvironmentRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_TINY_WINDOW_INI); }
};

TEST_F(EnvironmentRun, TablesAreServedFromTheCartridge) {
    E2eEnv env = {{"QV_STAGE", "57"}, {"QV_STAGE_AFTER", "0"}, {"QV_FRAMES", "30"}, {"QV_FOG_AUDIT", "1"}};
    E2eRun r = runCart(env);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("qv: romdata: fog_tables served from the ROM (47 environments)\n"),
              std::string::npos)
        << r.output;
    // One player on stage 57 has no fog record: the sky-only default, no fog.
    EXPECT_EQ(r.output.find("fogaudit: "), std::string::npos) << r.output;
}

// Spawned in room 1 facing portal 0, so room 2 loads for the first frames.
TEST_F(EnvironmentRun, StageThirtyThreeFogsItsRoomsAndRegistersTheLamp) {
    const float toStage33 = TC_BGX_LEVELSCALE / TC_ENV_FOG_LEVELSCALE;
    const std::string spawn =
        e2eSpawnArg(TC_BGX_VIEW_X * toStage33, TC_BGX_VIEW_Y, TC_BGX_VIEW_Z * toStage33, 0);
    E2eEnv env = {{"QV_STAGE", std::to_string(TC_ENV_FOG_STAGE)},
                  {"QV_STAGE_AFTER", "0"},
                  {"QV_SPAWNXYZ", spawn},
                  {"QV_FRAMES", "30"},
                  {"QV_FOG_AUDIT", "1"},
                  {"QV_LIGHTDBG", "1"}};
    E2eRun r = runCart(env);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The one-player record of stage 33 under the stage's visibility scale.
    char audit[96];
    snprintf(audit, sizeof audit, "fogaudit: n=10.0 f=%.1f mn=970 mx=1000 vs=%f ", TC_ENV_33_FAR,
             TC_ENV_FOG_VISIBILITY);
    const size_t at = r.output.find(audit);
    ASSERT_NE(at, std::string::npos) << r.output;
    const std::string line = r.output.substr(at, r.output.find('\n', at) - at);
    EXPECT_NE(line.find(" nfd=1500/3000/2000"), std::string::npos) << line;
    // Room 2's list opens a fixture at texture 201: its two triangles, lit.
    char entry[64];
    snprintf(entry, sizeof entry, "lightdbg: entry slot=0 room=%d tex=%d ", TC_ENV_LIGHT_ROOM,
             TC_ENV_LIGHT_TEXNUM);
    EXPECT_NE(r.output.find(entry), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("lightdbg:   in PRIMARY dl\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("lightdbg:   tris: tri1=2 tri4=0\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("lightdbg:   first tri idx=0,1,2 cn=[ff f0 a0 ff] [ff f0 a0 ff] [ff f0 a0 ff]\n"),
              std::string::npos)
        << r.output;
}

} // namespace
