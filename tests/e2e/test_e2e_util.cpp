// The end-to-end helpers clean up after themselves: a full test run leaves
// nothing in the temporary folder.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "e2e/e2e_background.h"
#include "e2e/e2e_util.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(E2eUtil, RemovingTheProgramFolderTakesItsPrivateParentAndWhatLiesThere) {
    const std::string game = e2eMakeProgramDir();
    ASSERT_FALSE(game.empty());
    const fs::path parent = fs::path(game).parent_path();
    e2eWriteFile((parent / "beside.z64").string(), "an image a test put beside the program folder");
    e2eRemoveDir(game);
    EXPECT_FALSE(fs::exists(parent));
}

TEST(E2eUtil, AnyOtherFolderLosesOnlyItself) {
    char tmpl[] = "/tmp/qvmp-keep-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path top = tmpl;
    fs::create_directory(top / "game");
    e2eWriteFile((top / "game" / "file").string(), "x");
    e2eWriteFile((top / "kept").string(), "x");
    e2eRemoveDir((top / "game").string());
    EXPECT_FALSE(fs::exists(top / "game"));
    EXPECT_TRUE(fs::exists(top / "kept"));
    fs::remove_all(top);
}

// A run stopped on a text in its output ends there, also when the text
// reaches the output file in two pieces; without a stop the same program
// would sleep until its timeout.
TEST(E2eUtil, ARunStopsOnceItsOutputShowsTheStopText) {
    struct Case {
        const char *name, *says;
    } const cases[] = {{"at once", "echo ready"},
                       {"in two pieces", "printf '%4094s' ''; printf re; sleep 0.3; echo ady"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string game = e2eMakeProgramDir();
        ASSERT_FALSE(game.empty());
        e2eWriteFile(game + "/QVMP", std::string("#!/bin/sh\n") + c.says + "; sleep 60; echo never\n");
        ASSERT_EQ(chmod((game + "/QVMP").c_str(), 0755), 0);
        const E2eRun r = e2eRunProgramUntilText(game, {}, {}, "ready", 30);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 128 + SIGTERM);
        EXPECT_NE(r.output.find("ready"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("never"), std::string::npos) << r.output;
        e2eRemoveDir(game);
    }
}

// A run whose output holds the renderer's assertion line fails its test
// unless the test said it provokes one; a model frame out of range fails it
// whatever the test said.
TEST(E2eUtil, AnAssertionLineFailsTheRunUnlessExpected) {
    const std::string game = e2eMakeProgramDir();
    ASSERT_FALSE(game.empty());
    e2eWriteFile(game + "/QVMP", "#!/bin/sh\nprintf '\\n--- ASSERTION FAULT - orig_addr - port/gfx/gfx_pc, line 9\\n\\n'\n");
    ASSERT_EQ(chmod((game + "/QVMP").c_str(), 0755), 0);
    EXPECT_NONFATAL_FAILURE(e2eRunProgramWithoutDisplay(game, {}, {}, 30),
                            "QVMP printed 1 unexpected renderer assertion line(s):\n--- ASSERTION FAULT - orig_addr");
    {
        E2eExpectAssertion provoked;
        const E2eRun r = e2eRunProgramWithoutDisplay(game, {}, {}, 30);
        EXPECT_NE(r.output.find("--- ASSERTION FAULT - orig_addr"), std::string::npos) << r.output;
    }
    e2eWriteFile(game + "/QVMP", "#!/bin/sh\necho 'subcalcmatrices: frame2b out of range!'\n");
    {
        E2eExpectAssertion provoked;
        EXPECT_NONFATAL_FAILURE(e2eRunProgramWithoutDisplay(game, {}, {}, 30),
                                "QVMP printed 1 animation frame line(s) out of range:\n"
                                "subcalcmatrices: frame2b out of range!");
    }
    e2eWriteFile(game + "/QVMP", "#!/bin/sh\necho fine\n");
    const E2eRun clean = e2eRunProgramWithoutDisplay(game, {}, {}, 30);
    EXPECT_EQ(clean.output, "fine\n");
    e2eRemoveDir(game);
}

// A background run its test lets go of while it still goes (a check that
// failed ended the test, a wait gave up) is killed and reaped with it; one
// handed on to another owner, or finished, is not the first owner's to end.
TEST(E2eUtil, ABackgroundRunEndsWithItsOwner) {
    const std::string game = e2eMakeProgramDir();
    ASSERT_FALSE(game.empty());
    e2eWriteFile(game + "/QVMP", "#!/bin/sh\necho started\nexec sleep 600\n");
    ASSERT_EQ(chmod((game + "/QVMP").c_str(), 0755), 0);
    pid_t abandoned = -1, handedOn = -1;
    {
        E2eBackgroundRun run = e2eStartProgramWithoutDisplay(game, {}, {});
        ASSERT_GT(run.pid, 0);
        abandoned = run.pid;
        EXPECT_FALSE(e2eWaitForLine(run, "started", 60).empty());
    }
    EXPECT_EQ(waitpid(abandoned, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "the run was left unreaped";
    {
        E2eBackgroundRun outer;
        {
            E2eBackgroundRun run = e2eStartProgramWithoutDisplay(game, {}, {});
            ASSERT_GT(run.pid, 0);
            handedOn = run.pid;
            outer = std::move(run);
        }
        EXPECT_EQ(waitpid(handedOn, nullptr, WNOHANG), 0) << "the run ended with the owner it left";
        const E2eRun finished = e2eFinishProgram(outer, "started", 60);
        EXPECT_EQ(finished.exitCode, 128 + SIGTERM) << finished.output;
        EXPECT_EQ(outer.pid, -1);
    }
    e2eRemoveDir(game);
}
