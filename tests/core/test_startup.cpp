// Start-up of the real program in a fresh program folder: the root line, the
// settings-file migration, where the output goes, and the exit without an
// image.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

namespace {

class Startup : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = e2eMakeProgramDir();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { e2eRemoveDir(dir); }
    std::string dir;
};

TEST_F(Startup, LogsTheProgramFolderAndExitsWithoutAnImage) {
    E2eRun run = e2eRunProgram(dir, {});
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find("qv: root: " + dir + "/\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("qvk42 pc port: booting (QV_FRAMES=n limits the run)\n"), std::string::npos);
    EXPECT_NE(run.output.find("qv: steam overlay: no\n"), std::string::npos);
    // Started with its output in a file: nothing is redirected.
    EXPECT_FALSE(e2eFileExists(dir + "/Data/Logs/qv_direct.log"));
}

struct MigrationCase {
    const char *name;
    std::vector<std::string> present;  // files that exist before the start
    std::string expectQvmpFrom;        // whose text qvmp.ini holds afterwards
    std::vector<std::string> leftOver; // old files still there afterwards
    bool logsRename;
};

TEST_F(Startup, MigratesAnOlderSettingsFileOnce) {
    const MigrationCase cases[] = {
        {"both new and old", {"qvmp.ini", "vantix.ini"}, "qvmp.ini", {"vantix.ini"}, false},
        {"only qv.ini", {"qv.ini"}, "qv.ini", {}, true},
        {"both old names", {"vantix.ini", "qv.ini"}, "vantix.ini", {"qv.ini"}, true},
    };
    for (const MigrationCase &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *f : {"qvmp.ini", "vantix.ini", "qv.ini"}) std::remove((dir + "/" + f).c_str());
        for (const std::string &f : c.present) e2eWriteFile(dir + "/" + f, "[display]\n; from " + f + "\n");
        E2eRun run = e2eRunProgram(dir, {});
        EXPECT_EQ(e2eReadFile(dir + "/qvmp.ini"), "[display]\n; from " + c.expectQvmpFrom + "\n");
        for (const std::string &f : c.leftOver) EXPECT_TRUE(e2eFileExists(dir + "/" + f)) << f;
        std::string line = "qv: renamed " + c.expectQvmpFrom + " to qvmp.ini\n";
        EXPECT_EQ(run.output.find(line) != std::string::npos, c.logsRename) << run.output;
    }
}

TEST_F(Startup, OutputWithNowhereToGoIsWrittenToTheDirectLog) {
    const E2eStreams kinds[] = {E2E_STREAMS_DEVNULL, E2E_STREAMS_CLOSED};
    for (E2eStreams streams : kinds) {
        SCOPED_TRACE(streams);
        std::string log = dir + "/Data/Logs/qv_direct.log";
        E2eRun first = e2eRunProgram(dir, {}, {}, streams);
        EXPECT_EQ(first.exitCode, 3);
        std::string text = e2eReadFile(log);
        EXPECT_NE(text.find("qv: direct launch (no console): output -> " + log + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("qv: root: " + dir + "/\n"), std::string::npos) << text;
        // Standard output follows standard error into the file when it has a
        // descriptor; a closed one is sent to /dev/null.
        bool stdoutFollows = text.find("qvk42 pc port: booting") != std::string::npos;
        EXPECT_EQ(stdoutFollows, streams == E2E_STREAMS_DEVNULL) << text;
        // The file is emptied at each start.
        e2eRunProgram(dir, {}, {}, streams);
        std::string again = e2eReadFile(log);
        EXPECT_EQ(again.find("qv: direct launch"), again.rfind("qv: direct launch")) << again;
    }
}

TEST_F(Startup, NoDirectLogKeepsTheStreams) {
    E2eRun run = e2eRunProgram(dir, {}, {{"QV_NODIRECTLOG", "1"}}, E2E_STREAMS_DEVNULL);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_FALSE(e2eFileExists(dir + "/Data/Logs/qv_direct.log"));
}

} // namespace
