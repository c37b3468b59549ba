// The environment tables at start: the real program on the test cartridge
// serves both tables from the code data and runs stage 57 under the
// cartridge's default sky.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include <stdlib.h>

#include <string>

namespace {

TEST(EnvironmentRun, TablesAreServedFromTheCartridge) {
#ifndef QV_TESTCART_PATH
    GTEST_SKIP() << "no test cartridge in this build";
#else
    if (!e2eFileExists(QV_TESTCART_PATH)) GTEST_SKIP() << "the test cartridge was not built";
    const char *display = getenv("DISPLAY");
    if (!display || !display[0]) GTEST_SKIP() << "no X server (run the tests under xvfb-run)";
    const std::string dir = e2eMakeProgramDir();
    ASSERT_FALSE(dir.empty());
    e2eWriteFile(dir + "/qvmp.ini", "[display]\nwindow_width=320\nwindow_height=240\nfullscreen=windowed\n");
    E2eEnv env = {{"QV_STAGE", "57"}, {"QV_STAGE_AFTER", "0"}, {"QV_FRAMES", "30"}, {"QV_FOG_AUDIT", "1"},
                  {"GALLIUM_NOSSE", "1"}};
    E2eRun r = e2eRunProgram(dir, {QV_TESTCART_PATH}, env);
    e2eRemoveDir(dir);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("qv: romdata: fog_tables served from the ROM (47 environments)\n"), std::string::npos)
        << r.output;
    // One player on stage 57 has no fog record: the sky-only default, no fog.
    EXPECT_EQ(r.output.find("fogaudit: "), std::string::npos) << r.output;
#endif
}

} // namespace
