#include "test_child.h"
#include "test_watchdog.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <vector>

extern char **environ;

namespace {

const char kCallVar[] = "QVTEST_CHILD_CALL";
const char kFolderVar[] = "QVTEST_CHILD_FOLDER";
// A child that runs its test to the end without reaching its call.
const int kChildMissedItsCall = 96;

int childCall(void) {
    const char *v = getenv(kCallVar);
    return v ? atoi(v) : 0;
}

// A child ends inside its call with _exit: a normal exit means the replay
// went another way than the parent's run.
void childExitCheck(void) { _exit(kChildMissedItsCall); }
[[maybe_unused]] const bool sChildExitCheck = childCall() > 0 && atexit(childExitCheck) == 0;

// No process of the test program opens a message box: the box waits for a
// click that never comes (the runs have an X server, and a machine may have
// the dialog helper the box is shown through), and the test hangs without a
// line. Set before any test, so every child inherits it.
[[maybe_unused]] const bool sNoMessageBoxes = setenv("QV_NOMSGBOX", "1", 1) == 0;

// Death tests start their child the same way; gtest's default forks alone.
class ThreadsafeDeathTests : public ::testing::Environment {
  public:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
[[maybe_unused]] ::testing::Environment *const sDeathTestStyle =
    ::testing::AddGlobalTestEnvironment(new ThreadsafeDeathTests);

} // namespace

bool testChildInherits(const char *entry) {
    return strncmp(entry, "QVTEST_CHILD_", 13) != 0 && strncmp(entry, "GTEST_TOTAL_SHARDS=", 19) != 0 &&
           strncmp(entry, "GTEST_SHARD_INDEX=", 18) != 0 && strncmp(entry, "GTEST_SHARD_STATUS_FILE=", 24) != 0;
}

bool testChildIsChild(void) { return childCall() > 0; }

const char *testChildFolder(void) {
    const char *v = getenv(kFolderVar);
    return childCall() > 0 && v && *v ? v : nullptr;
}

pid_t testChildStart(const std::string &folder) {
    static const ::testing::TestInfo *owner;
    static int calls;
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test != owner) {
        owner = test;
        calls = 0;
    }
    const int call = ++calls;
    if (const int want = childCall()) return call == want ? 0 : TEST_CHILD_ELSEWHERE;
    if (!test) return -1;

    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    self[n] = '\0';
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<char *> argv = {self, filter.data(), nullptr};

    std::vector<std::string> envText;
    // The child runs exactly the calling test: a share of a sharded run
    // (gtest's GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX) would leave it
    // nothing to run whenever that one test falls in another share.
    for (char **e = environ; *e; e++)
        if (testChildInherits(*e)) envText.push_back(*e);
    envText.push_back(std::string(kCallVar) + "=" + std::to_string(call));
    envText.push_back(std::string(kFolderVar) + "=" + folder);
    std::vector<char *> envp;
    for (std::string &s : envText) envp.push_back(s.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    fflush(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, self, &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

bool testChildWait(pid_t pid, int *status, const char *what, int seconds) {
    const int left = testWaitLeftSec();
    if (seconds <= 0 || seconds > left) seconds = left;
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        const pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid) return true;
        if (r < 0) {
            ADD_FAILURE() << "child process " << pid << " (" << what << "): waitpid failed: " << strerror(errno);
            return false;
        }
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= seconds) break;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    testReap(pid, status);
    ADD_FAILURE() << "child process " << pid << " (" << what << ") did not end within " << seconds
                  << " s; it was killed";
    return false;
}

pid_t testReap(pid_t pid, int *status) {
    pid_t r;
    while ((r = waitpid(pid, status, 0)) < 0 && errno == EINTR) {
    }
    return r;
}
