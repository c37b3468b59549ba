// Each test program has a program folder of its own (test_root.h): test
// programs side by side never share a qvmp.ini, and the processes a test
// starts share their parent's.
#include "test_child.h"
#include "test_env.h"
#include "test_root.h"

#include "port_paths.h"
#include "port_settings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;

std::string readText(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string currentFolder(void) {
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : "";
}

// Saves one key of a section of its own in the program folder's qvmp.ini.
bool saveMarker(const char *value) {
    const char *keys[] = {"marker"};
    const char *vals[] = {value};
    return portIniWriteStrs("[testroot]", keys, vals, 1) == 1;
}

// The qvmp.ini of the program folder as it was, put back at the end of the
// scope (another test of the process may have left one); meanwhile a file
// with the marker's section only.
class KeptIni {
  public:
    KeptIni() : path_(std::string(testRootDir()) + "qvmp.ini"), had_(exists(path_)) {
        if (had_) text_ = readText(path_);
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << "[testroot]\nmarker=none\n";
    }
    ~KeptIni() {
        if (had_) std::ofstream(path_, std::ios::binary | std::ios::trunc) << text_;
        else unlink(path_.c_str());
    }
    const std::string &path(void) const { return path_; }

  private:
    std::string path_;
    bool had_;
    std::string text_;
};

} // namespace

TEST(TestProgram, TheProgramFolderIsPrivateAndNotTheCurrentFolder) {
    const std::string root = portRootDir();
    EXPECT_EQ(root, testRootDir());
    const std::string parent = std::string(QV_BUILD_DIR) + "/testroots/";
    EXPECT_EQ(root.rfind(parent, 0), 0u) << root;
    EXPECT_NE(root, currentFolder());
    EXPECT_TRUE(fs::is_directory(root)) << root;

    // A fixture's scratch folder is left again for the process's own.
    portRootTestSet("/tmp/");
    testRootReset();
    EXPECT_EQ(std::string(portRootDir()), root);

    // The settings file is saved there.
    KeptIni kept;
    ASSERT_TRUE(saveMarker("parent"));
    EXPECT_NE(readText(kept.path()).find("[testroot]\nmarker=parent\n"), std::string::npos) << kept.path();
}

// gtest starts a death test's child in the folder the program was started
// in: it still works in its parent's program folder.
TEST(TestProgram, ADeathTestsChildWorksInItsParentsFolder) {
    const std::string root = testRootDir();
    EXPECT_EXIT(_exit(root == portRootDir() ? 0 : 1), ::testing::ExitedWithCode(0), "") << root;
}

// A child of a test works in its parent's folder; another test program,
// started without it, makes its own and the parent's qvmp.ini stays as it was.
TEST(TestProgram, AChildSharesItsParentsFolderAndAnotherTestProgramHasItsOwn) {
    const std::string root = testRootDir();
    char tmpl[] = "/tmp/qvtest-root-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string scratch = tmpl;
    KeptIni kept;
    ASSERT_TRUE(saveMarker("parent"));
    const std::string before = readText(kept.path());

    // The child of this test: the same folder.
    pid_t pid = testChildStart(scratch);
    if (pid == 0) {
        std::ofstream(std::string(testChildFolder()) + "/root1.txt") << portRootDir();
        _exit(0);
    }
    int status = 0;
    if (pid != TEST_CHILD_ELSEWHERE) {
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(testChildWait(pid, &status, "the child reporting its program folder"));
        EXPECT_EQ(readText(scratch + "/root1.txt"), root);
    }

    // A test program started on its own (no folder handed down): a folder
    // of its own, where its save goes.
    {
        ScopedEnv own("QVTEST_ROOT", nullptr);
        pid = testChildStart(scratch);
    }
    if (pid == 0) {
        std::ofstream(std::string(testChildFolder()) + "/root2.txt") << portRootDir();
        _exit(saveMarker("other") ? 0 : 1);
    }
    if (pid != TEST_CHILD_ELSEWHERE) {
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(testChildWait(pid, &status, "the test program saving settings in its own folder"));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const std::string other = readText(scratch + "/root2.txt");
        EXPECT_NE(other, "");
        EXPECT_NE(other, root);
        EXPECT_EQ(other.rfind(std::string(QV_BUILD_DIR) + "/testroots/" + std::to_string(pid) + "-", 0), 0u)
            << other;
        EXPECT_NE(readText(other + "qvmp.ini").find("[testroot]\nmarker=other\n"), std::string::npos);
        EXPECT_EQ(readText(kept.path()), before) << "the other program's save reached this one's qvmp.ini";
        // That child ended by _exit, which leaves its folder.
        std::error_code ec;
        if (!other.empty() && other != root) fs::remove_all(other, ec);
    }
    fs::remove_all(scratch);
}

// A test program that ends normally takes its folder with it.
TEST(TestProgram, ATestProgramRemovesItsFolderAtItsEnd) {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    std::vector<std::string> envText;
    for (char **e = environ; *e; e++)
        if (testChildInherits(*e) && strncmp(*e, "QVTEST_ROOT=", 12) != 0) envText.push_back(*e);
    std::vector<char *> envp;
    for (std::string &s : envText) envp.push_back(s.data());
    envp.push_back(nullptr);
    char filter[] = "--gtest_filter=NoSuchSuite.NoSuchTest";
    char *argv[] = {self, filter, nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, self, &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ASSERT_EQ(spawned, 0) << strerror(spawned);
    int status = 0;
    ASSERT_TRUE(testChildWait(pid, &status, "a test program running no test"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string prefix = std::to_string(pid) + "-";
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(std::string(QV_BUILD_DIR) + "/testroots", ec))
        EXPECT_NE(e.path().filename().string().rfind(prefix, 0), 0u) << e.path() << " was left";
    EXPECT_TRUE(fs::is_directory(testRootDir())) << "the folder of this program is still there";
}
