#include "test_watchdog.h"

#include "port_crash.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

const int kNativeLimitSec = 240;
// Under the emulator an end-to-end test on a loaded machine takes minutes;
// the limit stays under the ten minutes ctest gives each test, so even there
// the report comes before ctest's kill.
const int kEmulatedLimitSec = 540;
const char kLimitVar[] = "QVTEST_WATCHDOG_SEC";
// How many test programs above this one started it (a death test's child, a
// test's child): each level reports a tenth of the limit earlier.
const char kDepthVar[] = "QVTEST_WATCHDOG_DEPTH";
const int kMaxFrames = 48;
const int kMaxThreads = 64;
// The most the naming of the stacks' addresses may take.
const int kNamingSec = 40;

int envInt(const char *name, int fallback) {
    const char *v = getenv(name);
    if (!v || !*v) return fallback;
    char *end = nullptr;
    long n = strtol(v, &end, 10);
    return end && *end == '\0' && n >= 0 && n < 1000000 ? (int)n : fallback;
}

std::string readSmall(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    while (!s.empty() && (s.back() == '\n' || s.back() == '\0')) s.pop_back();
    return s;
}

// The report goes to standard error as the process found it at its start:
// a test may have sent it elsewhere meanwhile (a death test captures it
// while its child runs).
int sReportFd = STDERR_FILENO;

// Whole lines with one write each: the report shares standard error with
// whatever the hung test still prints.
void say(const std::string &line) {
    std::string text = line + "\n";
    const char *p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = write(sReportFd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= (size_t)n;
    }
}

// --- Stacks of this process's threads -----------------------------------------------------

// Each thread in turn is signalled and records its own return addresses
// here; the watchdog thread names them afterwards, outside the handler. The
// handler puts the thread pointer back as the program's own do: under the
// i386 emulator the hung test would otherwise go on with another thread's
// thread-locals (its test trace among them) and crash before the report is
// out.
int sDumpSignal;
void *sFrames[kMaxFrames];
std::atomic<int> sFrameCount{-1};

void recordStack(int, siginfo_t *, void *) {
    const uintptr_t tls = portSignalTlsSelf();
    const int saved = errno;
    sFrameCount.store(backtrace(sFrames, kMaxFrames));
    errno = saved;
    portSignalTlsRestore(tls);
}

void installDumpHandler(void) {
    sDumpSignal = SIGRTMIN + 5;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = recordStack;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(sDumpSignal, &sa, nullptr);
    // The first backtrace loads the unwinder, which a signal handler must not do.
    void *warm[2];
    backtrace(warm, 2);
}

std::string selfPath(void) {
    char self[PATH_MAX];
    ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    self[len > 0 ? len : 0] = '\0';
    return self;
}

// A return address points after its call: the call itself is one byte back.
uintptr_t callSite(void *ret) { return (uintptr_t)ret - 1; }

// A frame's address, and for a shared library's its file and nearest
// exported symbol. The program's own (linked at a fixed address, without
// exported symbols) are named after all stacks are out (addressNames).
std::string frameLine(void *ret, std::vector<uintptr_t> *own) {
    const uintptr_t pc = callSite(ret);
    char text[PATH_MAX + 200];
    snprintf(text, sizeof text, "0x%lx", (unsigned long)pc);
    Dl_info info;
    if (dladdr(ret, &info) && info.dli_fname && info.dli_fbase && strstr(info.dli_fname, ".so")) {
        const size_t n = strlen(text);
        snprintf(text + n, sizeof text - n, " %s in %s+0x%lx", info.dli_sname ? info.dli_sname : "??",
                 info.dli_fname, (unsigned long)(pc - (uintptr_t)info.dli_fbase));
    } else {
        own->push_back(pc);
    }
    return text;
}

// The program's addresses named with function, file and line by addr2line.
// Bounded: on a loaded machine reading the debug information takes long (a
// minute was seen), and the report must not hang in its turn; the addresses
// were printed before.
std::vector<std::string> addressNames(const std::vector<uintptr_t> &pcs) {
    std::vector<std::string> names(pcs.size());
    const std::string self = selfPath();
    if (pcs.empty() || self.empty()) return names;
    std::vector<std::string> args = {"addr2line", "-f", "-C", "-i", "-p", "-e", self};
    for (uintptr_t pc : pcs) {
        char hex[24];
        snprintf(hex, sizeof hex, "0x%lx", (unsigned long)pc);
        args.push_back(hex);
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return names;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const bool spawned = posix_spawnp(&pid, "addr2line", &fa, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    std::string out;
    if (spawned) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kNamingSec);
        char buf[4096];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            struct pollfd p = {fds[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, (int)left.count()) <= 0) break;
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, (size_t)n);
        }
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    close(fds[0]);
    // One line per address; an inlined call adds lines starting "(inlined by)".
    std::istringstream in(out);
    size_t k = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("(inlined by)") != std::string::npos) {
            if (k > 0) names[k - 1] += "\n        " + line.substr(line.find_first_not_of(' '));
            continue;
        }
        if (k < names.size()) names[k++] = line;
    }
    return names;
}

std::vector<int> ownThreads(void) {
    std::vector<int> tids;
    DIR *d = opendir("/proc/self/task");
    if (!d) return tids;
    while (struct dirent *e = readdir(d))
        if (e->d_name[0] >= '0' && e->d_name[0] <= '9') tids.push_back(atoi(e->d_name));
    closedir(d);
    return tids;
}

// The state and the kernel's wait channel of a thread or process: where it
// sleeps ("do_wait", "pipe_read", "futex_wait_queue", ...).
std::string whereItWaits(const std::string &proc) {
    std::string stat = readSmall(proc + "/stat");
    size_t close = stat.rfind(')');
    std::string state = close != std::string::npos && close + 2 < stat.size() ? stat.substr(close + 2, 1) : "?";
    std::string wchan = readSmall(proc + "/wchan");
    return "state " + state + (wchan.empty() || wchan == "0" ? "" : ", waiting in " + wchan);
}

// ownStack: the reporting thread's stack too (not when it is the
// watchdog's own thread, whose stack says nothing).
void reportThreads(bool ownStack) {
    const int self = (int)syscall(SYS_gettid);
    std::vector<int> tids = ownThreads();
    if (tids.size() > (size_t)kMaxThreads) tids.resize(kMaxThreads);
    // Each thread's stack as addresses as soon as it comes (a thread that
    // does not answer costs two seconds), then one look-up of all of them.
    std::vector<uintptr_t> own;
    for (int tid : tids) {
        const std::string proc = "/proc/self/task/" + std::to_string(tid);
        std::string head = "[ WATCHDOG ] thread " + std::to_string(tid) + " (" + readSmall(proc + "/comm") + "), " +
                           whereItWaits(proc) + (tid == self ? ", the one reporting" : "");
        std::vector<void *> stack;
        if (tid == self) {
            if (ownStack) {
                void *frames[kMaxFrames];
                const int n = backtrace(frames, kMaxFrames);
                stack.assign(frames, frames + n);
            }
        } else {
            sFrameCount.store(-1);
            int count = -1;
            if (syscall(SYS_tgkill, getpid(), tid, sDumpSignal) == 0)
                for (int i = 0; i < 200 && (count = sFrameCount.load()) < 0; i++) usleep(10000);
            if (count < 0) head += " (its stack did not come)";
            // The first two frames are the handler and the signal's return.
            else stack.assign(sFrames + (count > 2 ? 2 : 0), sFrames + count);
        }
        say(head);
        for (size_t i = 0; i < stack.size(); i++) say("    #" + std::to_string(i) + " " + frameLine(stack[i], &own));
    }
    std::sort(own.begin(), own.end());
    own.erase(std::unique(own.begin(), own.end()), own.end());
    const std::vector<std::string> names = addressNames(own);
    say("[ WATCHDOG ] the program's addresses above, named:");
    for (size_t i = 0; i < own.size(); i++) {
        char hex[24];
        snprintf(hex, sizeof hex, "0x%lx", (unsigned long)own[i]);
        say(std::string("    ") + hex + " " + (names[i].empty() ? "(not named in time)" : names[i]));
    }
}

// --- Child processes -----------------------------------------------------------------

// Every process below this one, parents before their children.
std::vector<int> descendants(void) {
    std::multimap<int, int> children;
    DIR *d = opendir("/proc");
    if (d) {
        while (struct dirent *e = readdir(d)) {
            if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
            std::string stat = readSmall(std::string("/proc/") + e->d_name + "/stat");
            size_t close = stat.rfind(')');
            int ppid = 0;
            char state;
            if (close == std::string::npos || sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2)
                continue;
            children.emplace(ppid, atoi(e->d_name));
        }
        closedir(d);
    }
    std::vector<int> out;
    std::vector<int> todo = {getpid()};
    while (!todo.empty() && out.size() < 256) {
        int p = todo.back();
        todo.pop_back();
        auto range = children.equal_range(p);
        for (auto it = range.first; it != range.second; ++it) {
            out.push_back(it->second);
            todo.push_back(it->second);
        }
    }
    return out;
}

void reportAndEndChildren(void) {
    std::vector<int> pids = descendants();
    for (int pid : pids) {
        const std::string proc = "/proc/" + std::to_string(pid);
        std::string cmd = readSmall(proc + "/cmdline");
        for (char &c : cmd)
            if (c == '\0') c = ' ';
        if (cmd.size() > 300) cmd = cmd.substr(0, 300) + "...";
        say("[ WATCHDOG ] child process " + std::to_string(pid) + " (" + cmd + "), " + whereItWaits(proc));
    }
    // The process ends next: its children would outlive it, still holding
    // whatever they hold.
    for (int pid : pids) kill(pid, SIGKILL);
}

// --- The alarm -------------------------------------------------------------------------

// The running test, shared with the watchdog's thread. Never freed: the
// thread waits on it until the process ends, and a condition variable
// destroyed under a waiter (as static destructors would at exit) blocks.
struct WatchState {
    std::mutex mu;
    std::condition_variable cv;
    bool started = false;
    std::string name; // empty between tests
    std::chrono::steady_clock::time_point start;
    unsigned serial = 0;
    int limitSec = 0;
};

// why: what the test overran, said after its name.
[[noreturn]] void fire(const std::string &name, const std::string &why, long ms, bool ownStack) {
    say("[ WATCHDOG ] " + name + " " + why + "; the stacks of its process " + std::to_string(getpid()) +
        " and its child processes follow, then the process ends");
    reportThreads(ownStack);
    reportAndEndChildren();
    say("[  FAILED  ] " + name + " (" + std::to_string(ms) + " ms, ended by the watchdog)");
    // What the tests printed before: taken only when no thread holds the
    // stream, which a hung test may.
    if (ftrylockfile(stdout) == 0) {
        fflush(stdout);
        funlockfile(stdout);
    }
    _exit(TEST_WATCHDOG_EXIT);
}

void watch(WatchState *w) {
    std::unique_lock<std::mutex> lk(w->mu);
    for (;;) {
        if (w->name.empty()) {
            w->cv.wait(lk);
            continue;
        }
        const unsigned serial = w->serial;
        const auto deadline = w->start + std::chrono::seconds(w->limitSec);
        if (w->cv.wait_until(lk, deadline, [&] { return w->serial != serial; })) continue;
        const std::string name = w->name;
        lk.unlock();
        fire(name,
             "has run for " + std::to_string(w->limitSec) +
                 " s, past the watchdog's limit for one test (QVTEST_WATCHDOG_SEC sets it)",
             w->limitSec * 1000L, false);
    }
}

WatchState *sState;

// A test starts: the alarm is set for it.
void arm(WatchState *w, const std::string &name) {
    std::lock_guard<std::mutex> lk(w->mu);
    if (!w->started) {
        w->started = true;
        installDumpHandler();
        std::thread(watch, w).detach();
    }
    w->name = name;
    w->start = std::chrono::steady_clock::now();
    w->serial++;
    w->cv.notify_one();
}

// The test a death test's child runs ("" in any other process). Such a
// child tells its listeners nothing, so its alarm is set as it starts.
std::string deathTestChildsTest(void) {
    std::string cmd = readSmall("/proc/self/cmdline");
    bool child = false;
    std::string name;
    for (size_t at = 0; at < cmd.size();) {
        size_t end = cmd.find('\0', at);
        if (end == std::string::npos) end = cmd.size();
        const std::string arg = cmd.substr(at, end - at);
        if (arg.rfind("--gtest_internal_run_death_test=", 0) == 0) child = true;
        if (arg.rfind("--gtest_filter=", 0) == 0) name = arg.substr(15);
        at = end + 1;
    }
    return child ? name : "";
}

class Watchdog : public ::testing::EmptyTestEventListener {
  public:
    explicit Watchdog(int limitSec) : w_(new WatchState) {
        w_->limitSec = limitSec;
        sState = w_;
        const std::string child = deathTestChildsTest();
        if (!child.empty()) arm(w_, child + " (in the child of its death test)");
    }

    void OnTestStart(const ::testing::TestInfo &test) override {
        arm(w_, std::string(test.test_suite_name()) + "." + test.name());
    }

    void OnTestEnd(const ::testing::TestInfo &) override {
        std::lock_guard<std::mutex> lk(w_->mu);
        w_->name.clear();
        w_->serial++;
        w_->cv.notify_one();
    }

  private:
    WatchState *const w_;
};

int processLimitSec(void) {
    const int limit = testWatchdogLimitSec();
    if (limit == 0) return 0;
    const int depth = envInt(kDepthVar, 0);
    // Every test program this one starts sees one level more.
    setenv(kDepthVar, std::to_string(depth + 1).c_str(), 1);
    const int earlier = depth * (limit >= 10 ? limit / 10 : 1);
    return earlier < limit / 2 ? limit - earlier : limit / 2;
}

[[maybe_unused]] const bool sInstalled = [] {
    const int limit = processLimitSec();
    if (limit == 0) return false;
    const int fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 10);
    if (fd >= 0) sReportFd = fd;
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog(limit));
    return true;
}();

// --- A crash names its test ----------------------------------------------------------------

// A brief log prints nothing for a test that takes its whole process down with
// a fatal signal, so the shuffled one-process runs named no test. The handler
// writes the running test's name, puts back the handler it found and raises
// the signal again: it then goes where it would have gone (the sanitizer's
// report, or the default core dump) once this handler returns.
// SIGPIPE too: a write to a socket whose peer has gone ends the process
// without a word otherwise.
const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGPIPE};
struct sigaction sCrashOld[sizeof kCrashSignals / sizeof kCrashSignals[0]];
char sCrashLine[320];
std::atomic<int> sCrashLineLen{0};

void onCrash(int sig, siginfo_t *, void *) {
    const uintptr_t tls = portSignalTlsSelf();
    const int len = sCrashLineLen.load();
    if (len > 0) {
        ssize_t n = write(STDERR_FILENO, sCrashLine, (size_t)len);
        (void)n;
    }
    for (size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; i++)
        if (kCrashSignals[i] == sig) sigaction(sig, &sCrashOld[i], nullptr);
    raise(sig);
    portSignalTlsRestore(tls);
}

// A run's time limit ends the test program with SIGTERM, sent to its whole
// process group (`timeout` does so), so its children (a tool, an X server)
// get it too. A library's handler that only notes the signal (the window
// library installs one for SIGTERM when it starts) would let the test go on
// to fail on what the signal broke (a wait interrupted, a tool or a server
// gone) and leave the log naming the wrong test. The handler names the
// running test and ends the process as the signal would have.
char sTermLine[320];
std::atomic<int> sTermLineLen{0};

void onTerm(int sig) {
    const uintptr_t tls = portSignalTlsSelf();
    const int len = sTermLineLen.load();
    if (len > 0) {
        ssize_t n = write(STDERR_FILENO, sTermLine, (size_t)len);
        (void)n;
    }
    signal(sig, SIG_DFL);
    raise(sig);
    portSignalTlsRestore(tls);
}

void setCrashName(const std::string &name) {
    const std::string line =
        "[ CRASHED  ] " + name + " took its process down with a fatal signal (the lines after say which)\n";
    sCrashLineLen.store(0);
    const size_t n = std::min(line.size(), sizeof sCrashLine);
    memcpy(sCrashLine, line.data(), n);
    sCrashLineLen.store((int)n);
    const std::string term = "[ ENDED    ] " + name +
                             " was running when the test program was told to end (SIGTERM: a time limit of "
                             "the run, which its child processes got too)\n";
    sTermLineLen.store(0);
    const size_t t = std::min(term.size(), sizeof sTermLine);
    memcpy(sTermLine, term.data(), t);
    sTermLineLen.store((int)t);
}

// A death test's child gets no test events: it is named from its arguments.
class CrashNamer : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &test) override {
        setCrashName(std::string(test.test_suite_name()) + "." + test.name());
    }
    void OnTestEnd(const ::testing::TestInfo &) override {
        sCrashLineLen.store(0);
        sTermLineLen.store(0);
    }
};

[[maybe_unused]] const bool sCrashNamerInstalled = [] {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = onCrash;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; i++)
        sigaction(kCrashSignals[i], &sa, &sCrashOld[i]);
    // Only over the default: a SIGTERM the test program was started with
    // ignored stays ignored.
    struct sigaction term;
    if (sigaction(SIGTERM, nullptr, &term) == 0 && term.sa_handler == SIG_DFL) {
        memset(&term, 0, sizeof term);
        term.sa_handler = onTerm;
        term.sa_flags = SA_RESTART;
        sigemptyset(&term.sa_mask);
        sigaction(SIGTERM, &term, nullptr);
    }
    const std::string child = deathTestChildsTest();
    if (!child.empty()) setCrashName(child + " (in the child of its death test)");
    ::testing::UnitTest::GetInstance()->listeners().Append(new CrashNamer);
    return true;
}();

} // namespace

bool testEmulated(void) {
    static int emulated = -1;
    if (emulated < 0) {
        char line[16] = {0};
        FILE *f = fopen("/proc/sys/fs/binfmt_misc/qemu-i386", "r");
        emulated = f && fgets(line, sizeof line, f) && strncmp(line, "enabled", 7) == 0;
        if (f) fclose(f);
    }
    return emulated != 0;
}

int testWatchdogLimitSec(void) {
    return envInt(kLimitVar, testEmulated() ? kEmulatedLimitSec : kNativeLimitSec);
}

int testWaitLimitSec(void) {
    int limit = testWatchdogLimitSec();
    if (limit == 0) limit = testEmulated() ? kEmulatedLimitSec : kNativeLimitSec;
    return limit * 3 / 4 > 0 ? limit * 3 / 4 : 1;
}

int testWaitLeftSec(void) {
    const int limit = testWaitLimitSec();
    if (!sState) return limit;
    std::lock_guard<std::mutex> lk(sState->mu);
    if (sState->name.empty()) return limit;
    const long ran =
        (long)std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - sState->start)
            .count();
    return limit - ran > 1 ? (int)(limit - ran) : 1;
}

void testWatchdogEnd(const std::string &what) {
    std::string name = "(no test)";
    long ms = 0;
    if (const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info())
        name = std::string(t->test_suite_name()) + "." + t->name();
    if (sState) {
        std::lock_guard<std::mutex> lk(sState->mu);
        if (!sState->name.empty())
            ms = (long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                             sState->start)
                     .count();
    }
    if (sDumpSignal == 0) installDumpHandler();
    fire(name, "waited too long for " + what, ms, true);
}

void TestThread::join(const char *what) {
    {
        std::unique_lock<std::mutex> lk(done_->mu);
        if (!done_->cv.wait_for(lk, std::chrono::seconds(testWaitLimitSec()), [&] { return done_->ended; }))
            testWatchdogEnd(std::string(what) + " (a thread of the test, not ended within " +
                            std::to_string(testWaitLimitSec()) + " s)");
    }
    thread_.join();
}
