// End-to-end runs of the pad tools: each runs instead of the game, before
// the cartridge is looked for or a window opens, and ends with exit code 0.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include <string>

namespace {

TEST(PadToolsRun, ToolsAnswerWithoutPadsAndExitZero) {
    struct Case {
        const char *name, *value, *line;
    } cases[] = {
        {"QV_LISTPADS", "1", "qv: pads 0\n"},
        {"QV_CAPTUREPAD", "0", "qv: capture none\n"},
        {"QV_CALIBRATE", "r0", "qv: calibrate none\n"},
        {"QV_RUMBLETEST", "r1", "qv: rumbletest: no raphnet adapter\n"},
    };
    std::string dir = e2eMakeProgramDir();
    ASSERT_FALSE(dir.empty());
    for (const Case &c : cases) {
        E2eRun run = e2eRunProgram(dir, {}, {{c.name, c.value}, {"SDL_JOYSTICK_DISABLE_UDEV", "1"}}, E2E_STREAMS_FILE,
                                   60);
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.output;
        EXPECT_NE(run.output.find(c.line), std::string::npos) << c.name << "\n" << run.output;
        EXPECT_EQ(run.output.find("booting"), std::string::npos) << c.name << ": the game did not start";
    }
    e2eRemoveDir(dir);
}

}  // namespace
