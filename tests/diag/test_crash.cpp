// Crash, stall and hitch diagnostics: the signal-safe formatter and memory
// probes, the crash report of a real fault (in a child process), the
// watchpoint list, the stall watchdog's decisions and its run against the
// real program, the hitch log and the system layer.
#include <gtest/gtest.h>

#include "diag/crash_internal.h"
#include "e2e/e2e_util.h"
#include "console/gbi.h"
#include "pcsched.h"
#include "game/menu/menu.h"
#include "game/model/model.h"
#include "port_paths.h"
#include "test_child.h"
#include "test_watchdog.h"
#include "test_text.h"

#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// --- Helpers ------------------------------------------------------------------------------

// A child process (runChild) replays its test and adopts the parent's folder.
class TempDir {
  public:
    TempDir() {
        if (const char *parents = testChildFolder()) {
            path_ = parents;
            owned_ = false;
            return;
        }
        char tmpl[] = "/tmp/qvcrashXXXXXX";
        path_ = mkdtemp(tmpl) ? tmpl : "";
    }
    ~TempDir() {
        std::error_code ec;
        if (owned_ && !path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_;
    bool owned_ = true;
};

std::string readText(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void writeText(const std::string &path, const std::string &text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

struct ChildResult {
    bool exited = false; // ended by exit (not by a signal, not timed out)
    int code = -1;
    std::string out, err;
};

// Waits for pid at most timeoutMs; kills it when it overstays.
ChildResult waitChild(pid_t pid, int timeoutMs, const std::string &outPath, const std::string &errPath) {
    ChildResult r;
    int status = 0;
    for (int ms = 0;; ms += 10) {
        pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (ms >= timeoutMs) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            r.out = readText(outPath);
            r.err = readText(errPath);
            return r;
        }
        usleep(10 * 1000);
    }
    r.exited = WIFEXITED(status);
    r.code = r.exited ? WEXITSTATUS(status) : -WTERMSIG(status);
    r.out = readText(outPath);
    r.err = readText(errPath);
    return r;
}

// In a child: standard output and error to the two files, dir as the
// current folder and the program folder (the crash log's Data/Logs).
void enterChildFolder(const std::string &dir, const std::string &outPath, const std::string &errPath) {
    int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, STDOUT_FILENO);
    dup2(e, STDERR_FILENO);
    if (chdir(dir.c_str()) != 0) _exit(99);
    portRootTestSet((dir + "/").c_str());
}

// Runs body in a child process (testChildStart) whose current folder is dir
// and whose standard output and error go to dir/out.txt and dir/err.txt; exit
// code 0 when the body returns. In the child, the calls before its own give
// a clean exit without running anything.
ChildResult runChild(const std::string &dir, const std::function<void()> &body, int timeoutMs = 60000) {
    std::string outPath = dir + "/out.txt", errPath = dir + "/err.txt";
    pid_t pid = testChildStart(dir);
    if (pid == TEST_CHILD_ELSEWHERE) {
        ChildResult skipped;
        skipped.exited = true;
        skipped.code = 0;
        return skipped;
    }
    if (pid < 0) return ChildResult();
    if (pid == 0) {
        enterChildFolder(dir, outPath, errPath);
        body();
        fflush(nullptr);
        _exit(0);
    }
    return waitChild(pid, timeoutMs, outPath, errPath);
}

// Starts the real program from a copy in dir (the program folder is where
// the executable lies) with extra environment entries; standard output and
// error go to dir/out.txt and dir/err.txt. Its pid.
pid_t startProgram(const std::string &dir, const std::vector<std::string> &env) {
    std::string exe = dir + "/QVMP";
    std::filesystem::copy_file(QV_PROGRAM_PATH, exe, std::filesystem::copy_options::overwrite_existing);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        enterChildFolder(dir, dir + "/out.txt", dir + "/err.txt");
        setenv("QV_NOMSGBOX", "1", 1);
        for (const std::string &kv : env) putenv(strdup(kv.c_str()));
        execl(exe.c_str(), exe.c_str(), (char *)nullptr);
        _exit(98);
    }
    return pid;
}

// Seconds since a steady-clock start, for the end-to-end ledger.
double secondsSince(const struct timespec &start) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)(now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9;
}

// startProgram, waiting for its end at most timeoutMs.
ChildResult runProgram(const std::string &dir, const std::vector<std::string> &env, int timeoutMs) {
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = startProgram(dir, env);
    ChildResult r = waitChild(pid, timeoutMs, dir + "/out.txt", dir + "/err.txt");
    e2eNoteRun("QVMP", "-", secondsSince(start));
    return r;
}

std::string fmtCrash(const char *fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    crashFormat(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

std::string fmtLibc(const char *fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// The executable's own base name, as the module table names it.
std::string selfName() {
    char buf[1024];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    buf[n] = 0;
    const char *slash = strrchr(buf, '/');
    return slash ? slash + 1 : buf;
}

} // namespace

// --- Formatter ----------------------------------------------------------------------------------

// The crash formatter must print what printf prints for every form the
// reports use, since the log lines are compared byte for byte.
TEST(CrashFormat, MatchesPrintfForTheFormsTheReportsUse) {
    int x = 7;
#define SAME(...) EXPECT_EQ(fmtCrash(__VA_ARGS__), fmtLibc(__VA_ARGS__)) << #__VA_ARGS__
    SAME("%d %i %d", 0, -42, 2147483647);
    SAME("%d", (int)0x80000000);
    SAME("[%5d][%-5d][%05d][%+d][% d]", 42, 42, -42, 3, 3);
    SAME("%u %u", 0u, 4294967295u);
    SAME("0x%08lx 0x%lx %lu", 0x1234ul, 0xdeadbeeful, 4000000000ul);
    SAME("%llu %lld %llx", 18446744073709551615ull, -9223372036854775807ll - 1, 0x123456789abcdefull);
    SAME("%x %X %#x %#X %#x", 255u, 255u, 255u, 255u, 0u);
    SAME("%08x %8x|%-8x|", 0xabcu, 0xabcu, 0xabcu);
    SAME("%p %p", (void *)&x, (void *)nullptr);
    SAME("%s|%.3s|%10s|%-10s|%.255s", "hello", "hello", "hi", "hi", "tag");
    SAME("%c%c %% 100%%", 'o', 'k');
    SAME("%.5d %.0d|", 42, 0);
    SAME("%*d|%-*d|%.*s", 6, 1, 6, 2, 2, "abc");
    SAME("%zu %2d: %08x %08x", (size_t)12, 3, 0xFFFFFFFFu, 0u);
#undef SAME
    EXPECT_EQ(fmtCrash("%s", (const char *)nullptr), "(null)");
}

TEST(CrashFormat, TruncatesAndAlwaysTerminates) {
    char buf[8];
    memset(buf, 'x', sizeof buf);
    int n = crashFormatf(buf, sizeof buf, "%s-%d", "abcdef", 12345);
    EXPECT_EQ(n, 7);
    EXPECT_STREQ(buf, "abcdef-");
    EXPECT_EQ(crashFormatf(buf, 1, "abc"), 0);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(crashFormatf(nullptr, 0, "abc"), 0);
    EXPECT_EQ(fmtCrash("50%"), "50"); // a lone '%' at the end stops the text
}

// --- Memory probes and modules ---------------------------------------------------------------

TEST(CrashProbe, TellsReadableMemoryFromUnmappedAndNoAccessPages) {
    long page = sysconf(_SC_PAGESIZE);
    uint8_t *two = (uint8_t *)mmap(nullptr, (size_t)page * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(two, MAP_FAILED);
    memset(two, 0x5A, (size_t)page);
    ASSERT_EQ(mprotect(two + page, (size_t)page, PROT_NONE), 0);

    int local = 1234;
    EXPECT_EQ(portPtrReadable(&local, sizeof local), 1);
    EXPECT_EQ(portPtrReadable(two, (uint32_t)page), 1);
    EXPECT_EQ(portPtrReadable((void *)0x1000, 4), 0);
    EXPECT_EQ(portPtrReadable(nullptr, 8), 0);
    EXPECT_EQ(portPtrReadable(two + page, 4), 0);           // no-access page
    EXPECT_EQ(portPtrReadable(two + page - 8, 16), 0);      // runs into it
    EXPECT_EQ(portPtrReadable((void *)0xFFFFFFF0u, 64), 0); // wraps the address space

    uint32_t copy = 0;
    EXPECT_EQ(portPtrRead(&copy, two, sizeof copy), 1);
    EXPECT_EQ(copy, 0x5A5A5A5Au);
    // A failed probe leaves the pipe empty: the next read still sees its own bytes.
    EXPECT_EQ(portPtrRead(&copy, two + page - 2, sizeof copy), 0);
    EXPECT_EQ(portPtrRead(&copy, &local, sizeof copy), 1);
    EXPECT_EQ(copy, 1234u);
    munmap(two, (size_t)page * 2);
}

TEST(CrashModules, NamesTheProgramAndLeavesAnonymousMemoryUnknown) {
    portModulesRefresh();
    uintptr_t off = 0;
    uintptr_t code = (uintptr_t)&portModulesRefresh;
    EXPECT_EQ(std::string(portModuleFor(code, &off)), selfName());
    EXPECT_EQ(off, code - 0x10000000u) << "the program is linked at 0x10000000 from file offset 0";

    void *anon = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(anon, MAP_FAILED);
    portModulesRefresh();
    EXPECT_STREQ(portModuleFor((uintptr_t)anon, &off), "?");
    EXPECT_EQ(off, (uintptr_t)anon);
    munmap(anon, 4096);

    EXPECT_STREQ(portModuleFor(0x1000, &off), "?");
    EXPECT_NE(std::string(portModuleFor((uintptr_t)&write, &off)), "?");
}

namespace {
std::vector<uintptr_t> gChain;
void collectChain(int, uintptr_t ret, void *) { gChain.push_back(ret); }
// Three frames of the program under the walk; the barriers keep the calls
// from becoming jumps.
__attribute__((noipa)) int walkInner(void) {
    gChain.clear();
    int n = portCrashWalkChain((uintptr_t)__builtin_frame_address(0), 32, collectChain, nullptr);
    __asm__ volatile("" ::: "memory");
    return n;
}
__attribute__((noipa)) int walkMiddle(void) {
    int n = walkInner();
    __asm__ volatile("" ::: "memory");
    return n;
}
__attribute__((noipa)) int walkOuter(void) {
    int n = walkMiddle();
    __asm__ volatile("" ::: "memory");
    return n;
}
} // namespace

TEST(CrashWalk, FollowsTheFramePointerChainAndStopsOnBadFrames) {
    int n = walkOuter();
    ASSERT_GE(n, 4);
    portModulesRefresh();
    for (int i = 0; i < 3; i++) EXPECT_EQ(std::string(portModuleFor(gChain[i], nullptr)), selfName()) << i;

    gChain.clear();
    EXPECT_EQ(portCrashWalkChain(0x1000, 32, collectChain, nullptr), 0);
    uint32_t loop[2] = {0, 0x10001234u};
    loop[0] = (uint32_t)(uintptr_t)loop; // a frame that points at itself
    EXPECT_EQ(portCrashWalkChain((uintptr_t)loop, 32, collectChain, nullptr), 1);
    uint32_t end[2] = {0, 0}; // return address 0 ends the chain
    EXPECT_EQ(portCrashWalkChain((uintptr_t)end, 32, collectChain, nullptr), 0);
}

// --- The crash report -------------------------------------------------------------------------

namespace {

volatile int *volatile gBadPtr = (int *)0x1234;
volatile int gZero = 0;
volatile int gDepthLimit = 0x7FFFFFFF; // never reached: the stack runs out first

__attribute__((noinline)) void faultRead(void) { gZero = *gBadPtr; }
__attribute__((noinline)) void faultWrite(void) { *gBadPtr = 5; }
__attribute__((noinline)) void faultDivide(void) { gZero = 5 / gZero; }
__attribute__((noinline)) void faultIllegal(void) { __builtin_trap(); }
__attribute__((noinline)) int faultRecurse(int n) {
    volatile char pad[512];
    pad[0] = (char)n;
    if (n > gDepthLimit) return 0;
    return faultRecurse(n + 1) + pad[0];
}
void faultOverflow(void) { faultRecurse(0); }
void faultBus(void) {
    int fd = open("empty.bin", O_RDWR | O_CREAT | O_TRUNC, 0644);
    volatile int *p = (volatile int *)mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    gZero = *p; // beyond the end of the file
}

struct CrashCase {
    const char *name;
    void (*fault)(void);
    const char *code;
    const char *access; // "READ"/"WRITE" line expected, or null
};

const CrashCase kCrashCases[] = {
    {"read", faultRead, "0xc0000005", "READ of address 0x00001234 at eip 0x"},
    {"write", faultWrite, "0xc0000005", "WRITE of address 0x00001234 at eip 0x"},
    {"divide", faultDivide, "0xc0000094", nullptr},
    {"illegal", faultIllegal, "0xc000001d", nullptr},
    {"overflow", faultOverflow, "0xc0000005", "WRITE of address 0x"},
    {"bus", faultBus, "0xc0000006", "READ of address 0x"},
};

void PrintTo(const CrashCase &c, std::ostream *os) { *os << c.name; }

class CrashReport : public ::testing::TestWithParam<CrashCase> {};

} // namespace

TEST_P(CrashReport, WritesTheLogAndExitsWith139) {
    const CrashCase &c = GetParam();
    TempDir dir;
    ChildResult r = runChild(dir.path(), [&] {
        setenv("QV_NOSTALLDUMP", "1", 1);
        // The report names the menu the game was in; give it one of its own.
        current_menu = 7;
        // Before the intro: no matrix buffers (an earlier test may have run it).
        g_IntroMatrixIndex = 0;
        memset(g_IntroLogoMatrices, 0, sizeof g_IntroLogoMatrices);
        memset(g_IntroGunbarrelMatrices, 0, sizeof g_IntroGunbarrelMatrices);
        g_IntroBackdropMatrices = g_IntroHeroMatrices = nullptr;
        portCrashInstall();
        c.fault();
    });
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.code, 139) << r.err;
    std::string log = readText(dir.file("Data/Logs/crash.log"));
    ASSERT_FALSE(log.empty()) << r.err;
    EXPECT_NE(r.err.find(log), std::string::npos) << "standard error holds the same report";

    std::string head = std::string("\nqv: EXCEPTION ") + c.code + " (menu=7 stage=-1 frame=";
    EXPECT_NE(log.find(head), std::string::npos) << log;
    if (c.access) {
        EXPECT_NE(log.find(std::string("  ") + c.access), std::string::npos) << log;
    }
    EXPECT_NE(log.find("  eax="), std::string::npos);
    EXPECT_NE(log.find(" esp="), std::string::npos);
    EXPECT_NE(log.find("  memp arena: "), std::string::npos);
    EXPECT_NE(log.find("  D_8002A7D0=0 vorl0=(nil)"), std::string::npos);
    EXPECT_NE(log.find("qv: StackWalk64 backtrace:\n  #0 0x"), std::string::npos) << log;
    size_t chain = log.find("qv: EBP-chain backtrace (eip 0x");
    ASSERT_NE(chain, std::string::npos) << log;
    std::string program = "(" + selfName() + "+0x";
    EXPECT_NE(log.find(program, chain), std::string::npos) << "the fault and its callers lie in the program\n" << log;
    bool av = strcmp(c.code, "0xc0000005") == 0 || strcmp(c.code, "0xc0000006") == 0;
    EXPECT_EQ(countOf(log, "qv: AV(first-chance) "), av ? 1 : 0) << log;
}

INSTANTIATE_TEST_SUITE_P(Faults, CrashReport, ::testing::ValuesIn(kCrashCases),
                         [](const ::testing::TestParamInfo<CrashCase> &i) { return std::string(i.param.name); });

// After the intro has run, the report shows its counter and the seven matrix
// buffers it draws from.
TEST(CrashReport, NamesTheIntrosMatrixBuffers) {
    TempDir dir;
    static Mtx buffers[7][2];
    ChildResult r = runChild(dir.path(), [&] {
        setenv("QV_NOSTALLDUMP", "1", 1);
        g_IntroMatrixIndex = 1;
        for (int i = 0; i < 3; i++) g_IntroLogoMatrices[i] = buffers[i];
        for (int i = 0; i < 2; i++) g_IntroGunbarrelMatrices[i] = buffers[3 + i];
        g_IntroBackdropMatrices = buffers[5];
        g_IntroHeroMatrices = buffers[6];
        portCrashInstall();
        faultRead();
    });
    ASSERT_TRUE(r.exited) << r.err;
    const std::string log = readText(dir.file("Data/Logs/crash.log"));
    char want[256];
    snprintf(want, sizeof want, "  D_8002A7D0=1 vorl0=%p vorl1=%p vorl2=%p gb0=%p gb1=%p backdrop=%p jarn=%p\n",
             (void *)buffers[0], (void *)buffers[1], (void *)buffers[2], (void *)buffers[3], (void *)buffers[4],
             (void *)buffers[5], (void *)buffers[6]);
    EXPECT_NE(log.find(want), std::string::npos) << want << log;
}

// Every thread the program starts has its own signal stack, so a stack
// overflow away from the main thread is reported like one on it.
TEST(CrashReport, StackOverflowOnAStartedThreadIsReported) {
    TempDir dir;
    ChildResult r = runChild(dir.path(), [&] {
        setenv("QV_NOSTALLDUMP", "1", 1);
        portCrashInstall();
        pthread_t t;
        if (portThreadStart(&t, false, [](void *) -> void * {
                faultOverflow();
                return nullptr;
            }, nullptr) != 0) {
            _exit(97);
        }
        pthread_join(t, nullptr);
    });
    ASSERT_TRUE(r.exited) << "ended by the signal itself: no report\n" << r.err;
    EXPECT_EQ(r.code, 139) << r.err;
    std::string log = readText(dir.file("Data/Logs/crash.log"));
    EXPECT_NE(log.find("\nqv: EXCEPTION 0xc0000005 (menu="), std::string::npos) << r.err;
    EXPECT_NE(log.find("  WRITE of address 0x"), std::string::npos) << log;
    EXPECT_NE(log.find("qv: EBP-chain backtrace (eip 0x"), std::string::npos) << log;
}

TEST(CrashFirstChance, LogsOnlyTheFirstThreeAccessViolations) {
    TempDir dir;
    ChildResult r = runChild(dir.path(), [&] {
        crashSetLogPath("first.log");
        siginfo_t info;
        memset(&info, 0, sizeof info);
        info.si_addr = (void *)0x4321;
        ucontext_t uc;
        memset(&uc, 0, sizeof uc);
        uc.uc_mcontext.gregs[REG_ERR] = 6; // user write
        uc.uc_mcontext.gregs[REG_EIP] = 0x10001000;
        for (int i = 0; i < 4; i++) portFirstChanceAV(SIGSEGV, &info, &uc);
        portFirstChanceAV(SIGFPE, &info, &uc); // not an access violation
    });
    ASSERT_TRUE(r.exited);
    std::string log = readText(dir.file("first.log"));
    EXPECT_EQ(countOf(log, "qv: AV(first-chance) WRITE 0x00004321 eip=0x10001000 frame="), 3) << log;
    EXPECT_EQ(countOf(log, "qv: AV(first-chance)"), 3);
}

// --- Watchpoints -----------------------------------------------------------------------------------

TEST(CrashWatch, ParsesUpToFourHexAddressesAndRepeatsTheFirst) {
    struct Case {
        const char *text;
        int given;
        uintptr_t want[4];
    } cases[] = {
        {"1000,2000", 2, {0x1000, 0x2000, 0x1000, 0x1000}},
        {"1000", 1, {0x1000, 0x1000, 0x1000, 0x1000}},
        {"0x10,20,30,40,50", 4, {0x10, 0x20, 0x30, 0x40}},
        {"DeadBeef, 10", 2, {0xDEADBEEF, 0x10, 0xDEADBEEF, 0xDEADBEEF}},
        {"", 0, {0, 0, 0, 0}},
        {"zz", -1, {}},
        {"1000,,2000", -1, {}},
        {"1000;2000", -1, {}},
    };
    for (const Case &c : cases) {
        uintptr_t out[4] = {1, 1, 1, 1};
        EXPECT_EQ(portWatchParse(c.text, out), c.given) << c.text;
        if (c.given < 0) continue;
        for (int i = 0; i < 4; i++) EXPECT_EQ(out[i], c.want[i]) << c.text << " slot " << i;
    }
}

namespace {
volatile uint32_t gWatched;
}

// Where the kernel allows hardware breakpoints the write is reported; where
// it does not (emulated or locked-down machines) one line says so.
TEST(CrashWatch, ArmsOrSaysWhyNot) {
    TempDir dir;
    char addr[32];
    snprintf(addr, sizeof addr, "%lx", (unsigned long)(uintptr_t)&gWatched);
    ChildResult r = runChild(dir.path(), [&] {
        setenv("QV_NOSTALLDUMP", "1", 1);
        setenv("QV_WATCH_ADDR", addr, 1);
        portCrashInstall();
        gWatched = 0x1234;
    });
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.code, 0) << r.err;
    if (r.err.find("qv: WATCH armed on ") != std::string::npos) {
        // The one address fills all four slots, and the write hits each once.
        for (int slot = 0; slot < 4; slot++) {
            char want[128];
            snprintf(want, sizeof want, "qv: WATCH dr%d %p=0x00001234 written, eip after=0x", slot, (void *)&gWatched);
            const size_t at = r.err.find(want);
            EXPECT_NE(at, std::string::npos) << r.err;
            if (at != std::string::npos) {
                EXPECT_EQ(r.err.find(want, at + 1), std::string::npos) << r.err;
            }
        }
    } else {
        EXPECT_NE(r.err.find("qv: WATCH arm failed (perf_event_open err "), std::string::npos) << r.err;
    }
}

TEST(CrashWatch, BadAddressListIsReportedAndArmsNothing) {
    TempDir dir;
    ChildResult r = runChild(dir.path(), [&] {
        setenv("QV_NOSTALLDUMP", "1", 1);
        setenv("QV_WATCH_ADDR", "not-an-address", 1);
        portCrashInstall();
    });
    ASSERT_TRUE(r.exited);
    EXPECT_NE(r.err.find("qv: WATCH: QV_WATCH_ADDR 'not-an-address' is not a list of hexadecimal addresses"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("qv: WATCH arm"), std::string::npos);
}

// --- Stall watchdog ----------------------------------------------------------------------------------

TEST(StallWatchdog, DecidesFromTheFrameAndTaskCounts) {
    struct Sample {
        uint32_t frames, tasks;
        int verdict;
    };
    struct Scenario {
        const char *name;
        std::vector<Sample> samples;
    };
    std::vector<Scenario> scenarios;
    {
        // No frame yet: thirty samples (60 s) are waited out, the next dumps.
        Scenario s{"boot", {}};
        for (int i = 0; i < PORT_STALL_BOOT_SAMPLES; i++) s.samples.push_back({0, 0, PORT_STALL_GO_ON});
        s.samples.push_back({0, 0, PORT_STALL_DUMP_FRAMES});
        scenarios.push_back(s);
    }
    // Frames running, then one unchanged sample is tolerated, the second dumps.
    scenarios.push_back({"frozen", {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {3, 3, 0}, {3, 3, PORT_STALL_DUMP_FRAMES}}});
    {
        // Frames alive but no graphics task for eight samples (16 s).
        Scenario s{"tasks", {{1, 5, 0}}};
        for (uint32_t f = 2; f <= 8; f++) s.samples.push_back({f, 5, PORT_STALL_GO_ON});
        s.samples.push_back({9, 5, PORT_STALL_DUMP_TASKS});
        scenarios.push_back(s);
    }
    {
        // A frame counter stuck long before any task: the frame rule comes first.
        Scenario s{"tasks-then-frames", {{1, 5, 0}}};
        for (uint32_t f = 2; f <= 8; f++) s.samples.push_back({f, 5, PORT_STALL_GO_ON});
        s.samples.push_back({8, 5, PORT_STALL_DUMP_FRAMES});
        scenarios.push_back(s);
    }
    // A new task resets the task count.
    scenarios.push_back({"tasks-move", {{1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 2, 0}, {5, 2, 0}}});
    for (const Scenario &sc : scenarios) {
        PortStallState s;
        memset(&s, 0, sizeof s);
        for (size_t i = 0; i < sc.samples.size(); i++) {
            EXPECT_EQ(portStallStep(&s, sc.samples[i].frames, sc.samples[i].tasks), sc.samples[i].verdict)
                << sc.name << " sample " << i;
        }
    }
}

namespace {

// A watchdog with a short period on this process, writing to crash.log in
// the current folder; portStallStart then watches a thread.
void fastWatchdog(void) {
    crashSetLogPath("crash.log");
    portStallSetTiming(10, 5);
    portStallInstallSampler();
}

std::atomic<bool> gSpin;
__attribute__((noinline)) void spinUntilReleased(void) {
    while (gSpin.load()) {
    }
}
} // namespace

TEST(StallWatchdog, SuspendReadsTheRegistersOfAnotherThread) {
    portStallInstallSampler();
    portModulesRefresh();
    gSpin = true;
    pthread_t self = pthread_self();
    PortStallRegs regs{};
    int ok = 0;
    std::thread sampler([&] {
        usleep(20 * 1000);
        ok = portStallSuspend(self, &regs);
        if (ok) portStallResume();
        gSpin = false;
    });
    spinUntilReleased();
    sampler.join();
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(std::string(portModuleFor(regs.eip, nullptr)), selfName());
    EXPECT_NE(regs.esp, 0u);
}

// A sample signal that arrives after the watchdog stopped waiting for it (a
// loaded machine delivers it late) finds no sample wanted. Its handler's
// return must leave the thread its own thread pointer: under the i386
// emulator it would otherwise take the block of the thread started last, and
// the thread's next locked stream call waits for a lock that thread "holds".
TEST(StallWatchdog, ALateSampleSignalLeavesTheThreadItsOwnThreadPointer) {
    // In a child started afresh, not forked: a fork of a process where an
    // earlier test left threads running can inherit a lock one of them held,
    // and the child waited on it until the watchdog ended the test.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the child: a thread that lost its thread pointer takes its process down.
    auto lateSignal = [] {
        portStallInstallSampler();
        std::atomic<bool> started{false}, release{false};
        TestThread last([&] {
            started = true;
            while (!release.load()) usleep(1000);
        });
        for (int i = 0; i < 5000 && !started.load(); i++) usleep(1000);
        const uintptr_t self = portSignalTlsSelf();
        pthread_kill(pthread_self(), SIGURG); // the sampler's signal, with no sample wanted
        usleep(10 * 1000);
        const bool own = portSignalTlsSelf() == self;
        release = true;
        last.join("the thread started last");
        fprintf(stderr, "started=%d own thread pointer=%d\n", started.load() ? 1 : 0, own ? 1 : 0);
        fflush(stderr);
        _exit(0);
    };
    EXPECT_EXIT(lateSignal(), ::testing::ExitedWithCode(0), "started=1 own thread pointer=1\n");
    GTEST_FLAG_SET(death_test_style, style);
}

// A message box holds the main thread: reported once, never fatal; once it
// closes and the frames stay frozen, the dump ends the process.
TEST(StallWatchdog, ModalWaitIsReportedOnceThenTheDumpEndsTheProcess) {
    TempDir dir;
    ChildResult r = runChild(
        dir.path(),
        [] {
            fastWatchdog();
            portStallModalBegin();
            portStallStart(pthread_self());
            // Hold the "message box" until the watchdog has reported it, and a
            // while longer so that it checks again without a second line.
            for (int i = 0; i < 400 && readText("err.txt").find("modal loop") == std::string::npos; i++) {
                usleep(50 * 1000);
            }
            usleep(1000 * 1000);
            portStallModalEnd();
            for (int i = 0; i < 100; i++) usleep(100 * 1000);
        },
        60000);
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(countOf(r.err, "qv: STALL: main thread inside a Windows modal loop (window drag/resize/caption/menu) "
                             "at frame="),
              1)
        << r.err;
    EXPECT_NE(r.err.find("qv: STALL: modal loop ended ("), std::string::npos) << r.err;
    std::string log = readText(dir.file("crash.log"));
    EXPECT_EQ(countOf(log, "qv: STALL sample "), 3) << log;
    EXPECT_NE(log.find("qv: STALL: frame counter frozen - exiting after dump\n"), std::string::npos) << log;
}

namespace {

// Parks the calling thread in a system call for good, as a wedged main
// thread waiting on a lock or a device would.
__attribute__((noinline)) void parkInSystemCall(void) {
    for (;;) {
        sleep(1);
        __asm__ volatile("" ::: "memory"); // keeps the call a call
    }
}

// The addresses of the chain lines ("   #k 0x... (") of a dump.
std::vector<uintptr_t> chainAddresses(const std::string &log) {
    std::vector<uintptr_t> out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        unsigned k;
        unsigned long addr;
        if (sscanf(line.c_str(), "   #%u 0x%lx (", &k, &addr) == 2) out.push_back((uintptr_t)addr);
    }
    return out;
}

} // namespace

// A run that has decided to exit may wait long on the render thread; the
// watchdog stands down and the exit keeps its code 0.
TEST(StallWatchdog, AnExitUnderWayIsNoStall) {
    TempDir dir;
    ChildResult r = runChild(
        dir.path(),
        [] {
            fastWatchdog();
            portStallStart(pthread_self());
            usleep(50 * 1000); // the watchdog has sampled a few times
            portStallStandDown();
            // A hundred watchdog periods without a frame.
            usleep(1000 * 1000);
            fflush(stdout);
            _exit(0);
        },
        60000);
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("qv: STALL"), std::string::npos) << r.err;
}

// A main thread parked in a system call: the unwinder walks out of the C
// library (which keeps no frame pointers), so the dump names the function
// that made the call.
TEST(StallWatchdog, ParkedInASystemCallShowsItsCaller) {
    TempDir dir;
    ChildResult r = runChild(
        dir.path(),
        [] {
            fastWatchdog();
            portStallStart(pthread_self());
            parkInSystemCall();
        },
        60000);
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.code, 3) << r.err;
    std::string log = readText(dir.file("crash.log"));
    ASSERT_EQ(countOf(log, "qv: STALL sample "), 3) << log;
    uintptr_t park = (uintptr_t)&parkInSystemCall;
    int samplesInPark = 0;
    for (int i = 0; i < 3; i++) {
        size_t from = log.find("qv: STALL sample " + std::to_string(i) + ": ");
        size_t to = log.find("qv: STALL", from + 1);
        bool found = false;
        for (uintptr_t a : chainAddresses(log.substr(from, to == std::string::npos ? to : to - from))) {
            if (a > park && a < park + 64) found = true;
        }
        samplesInPark += found ? 1 : 0;
    }
    EXPECT_EQ(samplesInPark, 3) << "every sample names the parking function (at 0x" << std::hex << park << ")\n"
                                << log;
}

// The real program with QV_STALLTEST parks its main thread right after the
// watchdog starts, before the first frame; the watchdog (period shortened:
// start-up's 30 periods still leave it 0.3 s to print the parking line)
// dumps and ends it with code 3.
TEST(StallWatchdog, ProgramParkedByStallTestIsDumped) {
    TempDir dir;
    ChildResult r = runProgram(dir.path(), {"QV_STALLTEST=1", "QV_STALL_PERIOD_MS=10"}, 120000);
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_NE(r.err.find("qv: QV_STALLTEST: parking the main thread\n"), std::string::npos) << r.err;
    std::string log = readText(dir.file("Data/Logs/crash.log"));
    for (int i = 0; i < 3; i++) {
        std::string sample = "qv: STALL sample " + std::to_string(i) + ": eip=0x";
        EXPECT_NE(log.find(sample), std::string::npos) << log;
    }
    EXPECT_NE(log.find(" ebp=0x"), std::string::npos);
    EXPECT_NE(log.find("(frame=0)\n"), std::string::npos) << log;
    // The sleep lies in the C library; its caller, the program's start-up,
    // is named all the same.
    EXPECT_GE(countOf(log, " (QVMP+0x"), 3) << log;
    EXPECT_NE(log.find("qv: STALL: frame counter frozen - exiting after dump\n"), std::string::npos) << log;
    EXPECT_NE(r.err.find("qv: STALL: frame counter frozen"), std::string::npos);
}

// Without the watchdog the parked program stays parked: it must have reached
// the parking line, and then outlived a hundred watchdog periods untouched.
TEST(StallWatchdog, NoStallDumpLeavesTheParkedProgramAlone) {
    TempDir dir;
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = startProgram(dir.path(), {"QV_STALLTEST=1", "QV_STALL_PERIOD_MS=5", "QV_NOSTALLDUMP=1"});
    const std::string parked = "qv: QV_STALLTEST: parking the main thread\n";
    bool seen = false, ended = false;
    int status = 0;
    for (int ms = 0; ms < 60000 && !seen && !ended; ms += 20) {
        seen = readText(dir.file("err.txt")).find(parked) != std::string::npos;
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!seen && !ended) usleep(20 * 1000);
    }
    if (seen && !ended) {
        usleep(500 * 1000);
        ended = waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    e2eNoteRun("QVMP", "-", secondsSince(start));
    std::string err = readText(dir.file("err.txt"));
    EXPECT_TRUE(seen) << err;
    EXPECT_FALSE(ended) << "still parked when the test ended it\n" << err;
    EXPECT_EQ(err.find("qv: STALL"), std::string::npos) << err;
}

// --- Hitch log ------------------------------------------------------------------------------------------

namespace {

class HitchLog : public ::testing::Test {
  protected:
    void SetUp() override {
        unsetenv("QV_HITCHMS");
        portHitchReset();
        env_ = PortHitchEnv{0, 0, 0, 5, 60, 0};
    }
    void TearDown() override {
        unsetenv("QV_HITCHMS");
        portHitchReset();
    }
    // Reads the threshold, swallowing its note.
    void readThreshold() {
        testing::internal::CaptureStdout();
        portHitchThresholdUs();
        testing::internal::GetCapturedStdout();
    }
    // One frame; what it printed.
    std::string frame(uint64_t interval, uint64_t render = 0, uint64_t swap = 0, uint64_t limiter = 0,
                      uint32_t draws = 0) {
        testing::internal::CaptureStdout();
        portHitchFrameEnv(&env_, interval, render, swap, limiter, draws);
        return testing::internal::GetCapturedStdout();
    }
    PortHitchEnv env_;
};

} // namespace

TEST_F(HitchLog, ThresholdFromTheSwitch) {
    struct Case {
        const char *value; // null = unset
        int us;
        bool note;
    } cases[] = {
        {nullptr, 25000, true}, {"", 25000, true}, {"40", 40000, true}, {"0", 0, false}, {"-5", 0, false},
    };
    for (const Case &c : cases) {
        portHitchReset();
        if (c.value) setenv("QV_HITCHMS", c.value, 1);
        else unsetenv("QV_HITCHMS");
        testing::internal::CaptureStdout();
        EXPECT_EQ(portHitchThresholdUs(), c.us) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(portHitchThresholdUs(), c.us);
        std::string out = testing::internal::GetCapturedStdout();
        std::string note = "qv: hitchlog: frames of " + std::to_string(c.us / 1000) +
                           " ms or more are logged as 'qv: hitch:' (QV_HITCHMS, 0 = off)\n";
        EXPECT_EQ(out, c.note ? note : "") << (c.value ? c.value : "(unset)");
    }
}

TEST_F(HitchLog, SetMsOverridesAndZeroTurnsItOff) {
    testing::internal::CaptureStdout();
    portHitchSetMs(50);
    EXPECT_EQ(portHitchMs(), 50);
    portHitchSetMs(-3);
    EXPECT_EQ(portHitchMs(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(countOf(out, "qv: hitchlog:"), 1) << "the switch is read, with its note, before the override";
    frame(10000);
    EXPECT_EQ(frame(500000), "");
}

TEST_F(HitchLog, LineNamesWhereTheTimeWent) {
    readThreshold();
    env_.pumpSleepUs = 1000;
    env_.tickCount = 10;
    EXPECT_EQ(frame(100000), "") << "the first frame is never judged";
    portHitchNote(PORT_HITCH_ROOMS, 1500);
    portHitchNote(PORT_HITCH_ROOMS, 1700);
    portHitchNote(PORT_HITCH_SHADERS, 12345);
    portHitchNote(5, 999999);  // no such category
    portHitchNote(-1, 999999); // nor this
    portHitchSimSpan(4000);
    portHitchSimSpan(2500);
    env_.pumpSleepUs = 3500;
    env_.tickCount = 12;
    EXPECT_EQ(frame(30000, 20000, 5000, 3000, 7),
              "qv: hitch: 30.0 ms frame (stage 5, tick60, render thread off) | render: gl 12.0 swap 5.0 lim 3.0 idle "
              "10.0 | sim: longest 4.0 ms, pacer 2.5 ms, 2 tick(s) | draws 7 | rooms 2 (3.2 ms) shaders 1 (12.3 ms)\n");
    // The accumulators were taken: the next hitch has no events; render below
    // swap + limiter gives gl 0.0; a tick count that went back is a reset.
    env_.tickCount = 3;
    env_.renderAsync = 1;
    EXPECT_EQ(frame(26000, 1000, 800, 400, 2),
              "qv: hitch: 26.0 ms frame (stage 5, tick60, render thread on) | render: gl 0.0 swap 0.8 lim 0.4 idle "
              "25.0 | sim: longest 0.0 ms, pacer 0.0 ms, 3 tick(s) (clock reset) | draws 2 | no timed events\n");
}

TEST_F(HitchLog, PumpSleepIsNotAHitchUnderTheConsolePacingModel) {
    readThreshold();
    frame(16000);
    env_.pumpSleepUs += 20000;
    env_.hwPace = 1;
    EXPECT_EQ(frame(40000), "") << "40 ms of which 20 ms slept: judged 20 ms";
    env_.pumpSleepUs += 20000;
    env_.hwPace = 0;
    EXPECT_NE(frame(40000), "") << "without the pacing model the whole interval counts";
}

TEST_F(HitchLog, TenLinesPerSecondThenTheDropIsSaid) {
    readThreshold();
    frame(30000);
    int lines = 0;
    for (int i = 0; i < 12; i++) lines += countOf(frame(30000), "qv: hitch:");
    EXPECT_EQ(lines, 10);
    for (int i = 0; i < 100; i++) EXPECT_EQ(frame(10000), "");
    std::string next = frame(30000);
    EXPECT_NE(next.find("| no timed events (more hitches were dropped by the rate limit)\n"), std::string::npos) << next;
    EXPECT_EQ(frame(30000).find("dropped"), std::string::npos);
}

TEST_F(HitchLog, LongEventTextStaysBounded) {
    readThreshold();
    frame(10000);
    for (int c = 0; c < PORT_HITCH_CATEGORIES; c++) portHitchNote(c, 18446744073709551ull);
    std::string line = frame(30000);
    size_t bar = line.rfind('|');
    ASSERT_NE(bar, std::string::npos);
    EXPECT_LE(line.size() - bar - 2, (size_t)PORT_HITCH_EVENT_TEXT_MAX) << line;
    EXPECT_NE(line.find(" rooms 1 ("), std::string::npos);
}

// --- System layer -----------------------------------------------------------------------------------------

TEST(SysLayer, FixedAnswersAndVersionTexts) {
    EXPECT_EQ(sysArgCheck("--gl-version"), 0);
    EXPECT_EQ(sysArgGetString("--debug-gl"), nullptr);
    EXPECT_STREQ(portVersionString(), "v1.1.0");
    EXPECT_STREQ(portVersionLabel(), "v1.1.0");
    EXPECT_STREQ(portPlatformName(), "PC-Port");
    std::string build = portBuildString();
    size_t dash = build.find('-');
    ASSERT_NE(dash, std::string::npos);
    EXPECT_EQ(build.size() - dash - 1, 8u) << build;
    EXPECT_EQ(build.find_first_not_of("0123456789", dash + 1), std::string::npos) << build;
    sysCpuRelax();
}

TEST(SysLayer, SleepTruncatesToWholeMilliseconds) {
    timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    sysSleep(159999);
    clock_gettime(CLOCK_MONOTONIC, &b);
    long us = (b.tv_sec - a.tv_sec) * 1000000L + (b.tv_nsec - a.tv_nsec) / 1000;
    EXPECT_GE(us, 15000);
    sysSleep(-5); // nothing to sleep
}

TEST(SysLayer, SystemInformationLines) {
    setenv("QV_CRASHTEST_MARK", "7", 1);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    portPowerReset();
    sysLogSystemInfo();
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    unsetenv("QV_CRASHTEST_MARK");
    EXPECT_NE(err.find(std::string("qv: sys: build ") + portBuildString() + " commit "), std::string::npos) << err;
    EXPECT_NE(err.find(" branch - (sysstubs compiled "), std::string::npos);
    EXPECT_NE(err.find("qv: sys: cpu '"), std::string::npos);
    EXPECT_NE(err.find(" logical cores, RAM "), std::string::npos);
    EXPECT_NE(err.find("qv: sys: Linux "), std::string::npos);
    EXPECT_NE(err.find("qv: sys: env QV_CRASHTEST_MARK=7\n"), std::string::npos);
    if (access("/sys/class/power_supply", R_OK) == 0) {
        EXPECT_NE(out.find("qv: sys: power: "), std::string::npos);
    }
}

TEST(SysLayer, PowerStateFromThePowerSupplyFolder) {
    struct Supply {
        const char *name, *type, *file, *value;
    };
    struct Case {
        const char *name;
        std::vector<Supply> files;
        const char *profile;
        const char *line;
    } cases[] = {
        {"desktop", {{"AC", "Mains", "online", "1"}}, nullptr, "qv: sys: power: no battery (desktop)"},
        {"empty", {}, nullptr, "qv: sys: power: no battery (desktop)"},
        {"charging",
         {{"AC", "Mains", "online", "1"}, {"BAT0", "Battery", "capacity", "80"}, {"BAT0", "Battery", "status", "Charging"}},
         nullptr,
         "qv: sys: power: on AC, battery 80%"},
        {"saver",
         {{"AC", "Mains", "online", "0"}, {"BAT0", "Battery", "capacity", "15"}, {"BAT0", "Battery", "status", "Discharging"}},
         "low-power",
         "qv: sys: power: ON BATTERY, battery 15%, BATTERY SAVER ON"},
        {"no-mains", {{"BAT1", "Battery", "status", "Discharging"}}, "balanced", "qv: sys: power: ON BATTERY, battery -1%"},
    };
    for (const Case &c : cases) {
        TempDir dir;
        std::string supply = dir.file("supply");
        std::filesystem::create_directories(supply);
        for (const Supply &s : c.files) {
            writeText(supply + "/" + s.name + "/type", std::string(s.type) + "\n");
            writeText(supply + "/" + s.name + "/" + s.file, std::string(s.value) + "\n");
        }
        std::string profile = dir.file("profile");
        if (c.profile) writeText(profile, std::string(c.profile) + "\n");
        PortPowerStatus st;
        ASSERT_EQ(portPowerRead(supply.c_str(), profile.c_str(), &st), 1) << c.name;
        char line[128];
        portPowerLine(&st, line, sizeof line);
        EXPECT_STREQ(line, c.line) << c.name;
    }
    PortPowerStatus st;
    EXPECT_EQ(portPowerRead("/nonexistent/power_supply", nullptr, &st), 0);
}

TEST(SysLayer, PowerIsLoggedOnlyWhenItChanges) {
    portPowerReset();
    PortPowerStatus ac{1, 1, 90, 0}, battery{0, 1, 90, 0};
    testing::internal::CaptureStdout();
    EXPECT_EQ(portPowerLogIfChanged(&ac), 1);
    EXPECT_EQ(portPowerLogIfChanged(&ac), 0);
    PortPowerStatus acLower{1, 1, 50, 0}; // the percentage alone is no change
    EXPECT_EQ(portPowerLogIfChanged(&acLower), 0);
    EXPECT_EQ(portPowerLogIfChanged(&battery), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "qv: sys: power: on AC, battery 90%\nqv: sys: power: ON BATTERY, battery 90%\n");
}

TEST(SysLayer, DiagnosticDumps) {
    TempDir dir;
    ChildResult r = runChild(dir.path(), [] {
        setenv("QV_DUMP_JARN", "1", 1);
        const float v[3] = {1.0f, -2.5f, 1000.125f};
        qv_dbg_vec("probe a/b/c", v, 3);
        qv_dbg_vec("none", nullptr, 4);
        Gfx list[2] = {{0xE7000000u, 0}, {0xB8000000u, 0x12345678u}};
        qv_dbg_gfxdump("dl", list, 2);
        qv_dbg_gfxdump("null", nullptr, 3);
    });
    ASSERT_TRUE(r.exited);
    EXPECT_NE(r.err.find("qv: probe a/b/c 1.00 -2.50 1000.12\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("qv: none\n"), std::string::npos);
    EXPECT_NE(r.err.find("   0: e7000000 00000000\n   1: b8000000 12345678\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("qv: null at (nil):\n"), std::string::npos);

    ChildResult off = runChild(dir.path(), [] {
        unsetenv("QV_DUMP_JARN");
        const float v[1] = {1.0f};
        qv_dbg_vec("quiet", v, 1);
    });
    EXPECT_EQ(off.err.find("quiet"), std::string::npos);
}
