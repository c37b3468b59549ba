#include "e2e/e2e_util.h"
#include "e2e/e2e_background.h"
#include "test_child.h"
#include "test_watchdog.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

// Last: its macros (None, Status, ...) must not reach the other headers.
#include <X11/Xlib.h>

extern char **environ;

namespace fs = std::filesystem;

const std::string &e2eTempBase(void) {
    static const std::string base = [] {
        const uint64_t room = 4ull << 30;
        struct statfs f;
        if (statfs("/dev/shm", &f) == 0 && f.f_type == TMPFS_MAGIC &&
            (uint64_t)f.f_bavail * (uint64_t)f.f_bsize >= room && access("/dev/shm", W_OK) == 0)
            return std::string("/dev/shm");
        return std::string("/tmp");
    }();
    return base;
}

// The program folder is nested one level below a private temporary folder,
// so that the program's look at its parent folder sees nothing but the test's
// own files.
static std::string makeProgramDir(const std::string &binary, const std::string &name) {
    std::string tmpl = e2eTempBase() + "/qvmp-e2e-XXXXXX";
    const char *top = mkdtemp(tmpl.data());
    if (!top) return "";
    std::string dir = std::string(top) + "/game";
    fs::create_directory(dir);
    fs::copy_file(binary, dir + "/" + name);
    chmod((dir + "/" + name).c_str(), 0755);
    return dir;
}

std::string e2eMakeProgramDir(void) {
    return makeProgramDir(QV_PROGRAM_PATH, "QVMP");
}

std::string e2eMakeProgramDirWith(const std::string &binary) {
    return makeProgramDir(binary, fs::path(binary).filename().string());
}

// Removes dir; when dir is the program folder made by e2eMakeProgramDir, its
// whole private parent goes too, with whatever a test put beside the program
// folder. Never anything else.
void e2eRemoveDir(const std::string &dir) {
    std::error_code ec;
    if (dir.empty() || dir == "/" || dir == "/tmp" || dir == "/dev/shm") return;
    fs::path p = fs::path(dir).lexically_normal();
    fs::path parent = p.parent_path();
    if (p.filename() == "game" && parent.filename().string().rfind("qvmp-e2e-", 0) == 0 &&
        parent.parent_path() == e2eTempBase()) {
        fs::remove_all(parent, ec);
        return;
    }
    fs::remove_all(p, ec);
}

std::string e2eReadFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void e2eWriteFile(const std::string &path, const std::string &text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

bool e2eFileExists(const std::string &path) {
    return fs::exists(path);
}

void e2eNoteRun(const std::string &program, const std::string &frames, double seconds, double cpuSeconds) {
    const char *ledger = getenv("QVTEST_E2E_LEDGER");
    if (!ledger || !ledger[0]) return;
    const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = t ? std::string(t->test_suite_name()) + "." + t->name() : "?";
    char line[512];
    char cpu[32] = "-";
    if (cpuSeconds >= 0.0) snprintf(cpu, sizeof cpu, "%.2f", cpuSeconds);
    int n = snprintf(line, sizeof line, "%s\t%s\t%s\t%.2f\t%s\n", test.c_str(), program.c_str(),
                     frames.c_str(), seconds, cpu);
    if (n <= 0) return;
    // One write on an appending descriptor: parallel tests never mix lines.
    int fd = open(ledger, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return;
    ssize_t w = write(fd, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
    (void)w;
    close(fd);
}

bool e2eEmulated(void) {
    static int emulated = -1;
    if (emulated < 0) {
        // The i386 emulator registered for this machine's 32-bit programs.
        char line[16] = {0};
        FILE *f = fopen("/proc/sys/fs/binfmt_misc/qemu-i386", "r");
        emulated = f && fgets(line, sizeof line, f) && strncmp(line, "enabled", 7) == 0;
        if (f) fclose(f);
    }
    return emulated != 0;
}

// An X server of the run's own. Runs side by side on one server share its
// pointer: a pointer another run grabbed, warped or left where this run's
// window opens would reach this run as mouse motion.
struct E2ePrivateX {
    pid_t pid = -1;
    std::string display; // ":N", empty when none could be started
};

static E2ePrivateX e2eStartPrivateX(void) {
    E2ePrivateX x;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return x;
    // The server writes its display number to this descriptor once it listens.
    const int kNumberFd = fds[1] == 9 ? 10 : 9;
    const std::string numberFd = std::to_string(kNumberFd);
    // -noreset: a server resets when its last client leaves, which here is
    // the end of every run, and a reset compiles the keymap again. A small
    // screen holds every run's window, and the runs that fit an oversized
    // window to the display draw a quarter of the pixels a larger one
    // would take.
    const char *argv[] = {"Xvfb",      "-displayfd", numberFd.c_str(), "-screen", "0", "640x480x24",
                          "-nolisten", "tcp",        "-noreset",       nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], kNumberFd);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "Xvfb", &fa, nullptr, (char *const *)argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return x;
    }
    std::string number;
    // A server that has not answered in half a minute is not coming. A
    // signal that interrupts the wait does not end it.
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long leftMs = 30000 - ((now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L);
        if (leftMs <= 0) break;
        struct pollfd pfd = {fds[0], POLLIN, 0};
        const int ready = poll(&pfd, 1, (int)leftMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready != 1) break;
        char c;
        const ssize_t n = read(fds[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        kill(pid, SIGKILL);
        testReap(pid, nullptr);
        return x;
    }
    x.pid = pid;
    x.display = ":" + number;
    return x;
}

static void e2eStopPrivateX(E2ePrivateX &x) {
    if (x.pid <= 0) return;
    kill(x.pid, SIGTERM);
    // A server that does not take its end in ten seconds is killed.
    for (int waited = 0; waitpid(x.pid, nullptr, WNOHANG) == 0; waited++) {
        if (waited == 1000) {
            kill(x.pid, SIGKILL);
            testReap(x.pid, nullptr);
            break;
        }
        usleep(10000);
    }
    x.pid = -1;
}

// --- Servers shared by the test processes of one run -------------------------------------
//
// A server's start costs about a seventh of a second of processor time, most
// of it loading the GL driver for its GLX. The tests of a run follow one
// another in a few slots (as many as run side by side), so each slot keeps
// one server for the tests that take it in turn:
//   - a test process holds its slot's lock file for its whole life, so no
//     two processes ever share a server at once;
//   - the slot's record names its server (pid, start time, display); a
//     server that is gone, or a pid now taken by another process, is
//     replaced;
//   - a keeper started beside each server stops it once the slot has been
//     free for half a minute (tests that open no window come between), so
//     nothing outlives the run for long.
// A test that finds a server used before resets its pointer to the middle of
// the screen, where a fresh server has it. The pool lies in $QVTEST_XPOOL,
// else in a folder of this user's under /tmp; without a usable pool a test
// process starts a server of its own and stops it at exit.

static const int kXPoolSlots = 64;
static const int kXPoolIdleSeconds = 30;

// The start time of a process (clock ticks since boot), 0 when unknown:
// with the pid it names one process, even after the pid is reused.
static unsigned long long e2eProcessStart(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t at = text.rfind(')');
    if (at == std::string::npos) return 0;
    std::istringstream rest(text.substr(at + 2));
    std::string field;
    // After the command: state is field 3, the start time field 22.
    for (int i = 3; i < 22 && (rest >> field); i++) {
    }
    unsigned long long start = 0;
    rest >> start;
    return rest ? start : 0;
}

static std::string e2eXPoolDir(void) {
    const char *chosen = getenv("QVTEST_XPOOL");
    std::string dir = chosen && chosen[0] ? chosen : "/tmp/qvmp-xpool-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    // Only a folder of this user's, and no link: another user's folder
    // could hand this test a server of theirs.
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 022))
        return "";
    return dir;
}

// The keeper: stops the server once the slot has been free for a while. It
// takes the slot's lock while it stops the server, so no test takes the
// slot meanwhile. Arguments: server pid, lock file, record file, idle
// seconds.
static const char kXKeeper[] =
    "x=$1 lock=$2 rec=$3 idle=0\n"
    "exec 9>>\"$lock\"\n"
    "while kill -0 \"$x\" 2>/dev/null; do\n"
    "  sleep 1\n"
    "  if flock -n 9; then\n"
    "    idle=$((idle + 1))\n"
    "    if [ \"$idle\" -ge \"$4\" ]; then rm -f \"$rec\"; kill \"$x\"; exit 0; fi\n"
    "    flock -u 9\n"
    "  else\n"
    "    idle=0\n"
    "  fi\n"
    "done\n";

static bool e2eSpawnXKeeper(pid_t server, const std::string &lock, const std::string &record) {
    const std::string pid = std::to_string(server), idle = std::to_string(kXPoolIdleSeconds);
    const char *argv[] = {"sh",         "-c",           kXKeeper,     "sh",   pid.c_str(),
                          lock.c_str(), record.c_str(), idle.c_str(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t keeper = -1;
    const int spawned = posix_spawn(&keeper, "/bin/sh", &fa, &attr, (char *const *)argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    return spawned == 0;
}

// The server a record names, when it still runs and takes connections. A
// server of the record's that runs but cannot be reached is stopped: the
// slot's holder starts another, and the old one's keeper would never see the
// slot free.
static E2ePrivateX e2eXFromRecord(const std::string &record) {
    E2ePrivateX x;
    std::ifstream f(record);
    long pid = 0;
    unsigned long long start = 0;
    std::string display;
    if (!(f >> pid >> start >> display) || pid <= 0) return x;
    if (kill((pid_t)pid, 0) != 0 || e2eProcessStart((pid_t)pid) != start) return x;
    const bool named = display.size() >= 2 && display[0] == ':' &&
                       display.find_first_not_of("0123456789", 1) == std::string::npos;
    if (!named || !fs::exists("/tmp/.X11-unix/X" + display.substr(1))) {
        kill((pid_t)pid, SIGTERM);
        return x;
    }
    x.pid = (pid_t)pid;
    x.display = display;
    return x;
}

struct E2eXSlot {
    int lockFd = -1;
    std::string lock, record;
    E2ePrivateX x;
    bool own = false; // a server of this process's, stopped at exit
    std::string lastTest;
};
static E2eXSlot sXSlot;

static void e2eStopOwnX(void) {
    if (sXSlot.own) e2eStopPrivateX(sXSlot.x);
}

static std::string e2eCurrentTestId(void) {
    const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
    return t ? std::string(t->test_suite_name()) + "." + t->name() : std::string();
}

static bool e2eTakeXSlot(void) {
    const std::string dir = e2eXPoolDir();
    if (dir.empty()) return false;
    for (int k = 0; k < kXPoolSlots; k++) {
        const std::string lock = dir + "/slot" + std::to_string(k) + ".lock";
        int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return false;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            sXSlot.lockFd = fd;
            sXSlot.lock = lock;
            sXSlot.record = dir + "/slot" + std::to_string(k) + ".x";
            return true;
        }
        close(fd);
    }
    return false;
}

// Puts the pointer in the middle of the screen, where a fresh server has it.
static void e2eCentrePointer(const std::string &display) {
    Display *d = XOpenDisplay(display.c_str());
    if (!d) return;
    const int screen = DefaultScreen(d);
    XWarpPointer(d, None, RootWindow(d, screen), 0, 0, 0, 0, DisplayWidth(d, screen) / 2,
                 DisplayHeight(d, screen) / 2);
    XSync(d, False);
    XCloseDisplay(d);
}

static const E2ePrivateX &e2eTestX(void) {
    static bool slotTried;
    if (!slotTried) {
        slotTried = true;
        atexit(e2eStopOwnX);
        e2eTakeXSlot();
    }
    const std::string test = e2eCurrentTestId();
    if (sXSlot.lockFd < 0) {
        // No pool: a server of this process's.
        if (sXSlot.x.pid > 0 && waitpid(sXSlot.x.pid, nullptr, WNOHANG) != 0) sXSlot.x.pid = -1;
        if (sXSlot.x.pid <= 0) {
            sXSlot.x = e2eStartPrivateX();
            sXSlot.own = true;
        }
        return sXSlot.x;
    }
    // A server of this process's that died is reaped first: as a zombie it
    // would still answer to its pid.
    if (sXSlot.x.pid > 0) waitpid(sXSlot.x.pid, nullptr, WNOHANG);
    E2ePrivateX found = e2eXFromRecord(sXSlot.record);
    if (found.pid > 0) {
        sXSlot.x = found;
        if (test != sXSlot.lastTest) e2eCentrePointer(found.display);
        sXSlot.lastTest = test;
        return sXSlot.x;
    }
    sXSlot.x = e2eStartPrivateX();
    sXSlot.lastTest = test;
    if (sXSlot.x.pid <= 0) return sXSlot.x;
    const unsigned long long start = e2eProcessStart(sXSlot.x.pid);
    const std::string tmp = sXSlot.record + ".new";
    e2eWriteFile(tmp,
                 std::to_string(sXSlot.x.pid) + " " + std::to_string(start) + " " + sXSlot.x.display + "\n");
    const bool kept = start != 0 && rename(tmp.c_str(), sXSlot.record.c_str()) == 0 &&
                      e2eSpawnXKeeper(sXSlot.x.pid, sXSlot.lock, sXSlot.record);
    // Without a keeper the server is this process's to stop.
    sXSlot.own = !kept;
    if (!kept) unlink(sXSlot.record.c_str());
    return sXSlot.x;
}

static int sExpectedAssertions;

E2eExpectAssertion::E2eExpectAssertion() { sExpectedAssertions++; }
E2eExpectAssertion::~E2eExpectAssertion() { sExpectedAssertions--; }

// The first eight of a run's lines holding text, for a failure message.
static std::string e2eFirstLines(const std::vector<std::string> &lines) {
    std::string shown;
    for (size_t i = 0; i < lines.size() && i < 8; i++) shown += lines[i] + "\n";
    return shown;
}

void e2eCheckRunOutput(const std::string &program, const std::string &output) {
    const std::vector<std::string> frames = e2eLinesWith(output, "out of range!");
    if (!frames.empty())
        ADD_FAILURE() << program << " printed " << frames.size() << " animation frame line(s) out of range:\n"
                      << e2eFirstLines(frames);
    if (sExpectedAssertions > 0) return;
    const std::vector<std::string> lines = e2eLinesWith(output, "--- ASSERTION FAULT");
    if (lines.empty()) return;
    ADD_FAILURE() << program << " printed " << lines.size() << " unexpected renderer assertion line(s):\n"
                  << e2eFirstLines(lines);
}

E2eRun e2eRunProgram(const std::string &dir, const std::vector<std::string> &args, const E2eEnv &env,
                     E2eStreams streams, int timeoutSec) {
    return e2eRunProgramNamed(dir, "QVMP", args, env, streams, timeoutSec);
}

// What ends a run before its frame limit: a file appearing in its folder, or
// a text appearing in its output (which then goes to a file).
struct E2eStop {
    std::string file, text;
};

// Whether a run gets an X server: the programs that open windows do; a tool
// that only writes files gets none, and no $DISPLAY either.
enum E2eDisplay { E2E_DISPLAY_OWN, E2E_DISPLAY_NONE };

// Reads what the output file gained since the last call and looks for the
// stop text in it, keeping the end of the last read for a text cut in two.
class E2eOutputWatch {
  public:
    E2eOutputWatch(const std::string &path, const std::string &text) : path_(path), text_(text) {}
    bool seen(void) {
        if (text_.empty()) return false;
        std::ifstream f(path_, std::ios::binary);
        if (!f) return false;
        f.seekg((std::streamoff)offset_);
        char buf[4096];
        while (f.read(buf, sizeof buf) || f.gcount() > 0) {
            const size_t n = (size_t)f.gcount();
            offset_ += n;
            tail_.append(buf, n);
            if (tail_.find(text_) != std::string::npos) return true;
            if (tail_.size() >= text_.size()) tail_.erase(0, tail_.size() - (text_.size() - 1));
        }
        return false;
    }

  private:
    std::string path_, text_, tail_;
    size_t offset_ = 0;
};

// Starts dir/name with its environment and streams set up as every run has
// them; the pid, or -1 when it could not start.
static pid_t e2eSpawnIn(const std::string &dir, const std::string &name, const std::vector<std::string> &args,
                        const E2eEnv &env, E2eStreams streams, E2eDisplay display, const std::string &outPath) {
    // With an X server to show windows on, the run shows them on one of its own.
    E2ePrivateX x;
    if (display == E2E_DISPLAY_OWN && e2eHaveDisplay()) {
        x = e2eTestX();
        if (x.display.empty()) fprintf(stderr, "e2e: no private X server (Xvfb) - the run shares $DISPLAY\n");
    }
    std::vector<std::string> envText;
    for (char **e = environ; *e; e++) {
        if (strncmp(*e, "QV_", 3) == 0 || strncmp(*e, "XCOMPOSEFILE=", 13) == 0) continue;
        if ((display == E2E_DISPLAY_NONE || !x.display.empty()) && strncmp(*e, "DISPLAY=", 8) == 0) continue;
        envText.push_back(*e);
    }
    if (!x.display.empty()) envText.push_back("DISPLAY=" + x.display);
    // The window layer opens an input method, which reads the locale's whole
    // compose table a character at a time: about a sixth of a short run's
    // processor time, for keys no run types.
    envText.push_back("XCOMPOSEFILE=/dev/null");
    bool msgBoxChosen = false, updateChosen = false, stallChosen = false, warpChosen = false, skyMipChosen = false,
         threadsChosen = getenv("LP_NUM_THREADS") != nullptr,
         audioChosen = getenv("SDL_AUDIODRIVER") != nullptr,
         trimChosen = getenv("MALLOC_TRIM_THRESHOLD_") != nullptr;
    for (const auto &kv : env) {
        envText.push_back(kv.first + "=" + kv.second);
        msgBoxChosen |= kv.first == "QV_NOMSGBOX";
        updateChosen |= kv.first == "QV_NOUPDATE";
        stallChosen |= kv.first == "QV_STALL_PERIOD_MS";
        warpChosen |= kv.first == "QV_WARPCLOCK";
        skyMipChosen |= kv.first == "QV_SKY_NOMIP";
        threadsChosen |= kv.first == "LP_NUM_THREADS";
        audioChosen |= kv.first == "SDL_AUDIODRIVER";
        trimChosen |= kv.first == "MALLOC_TRIM_THRESHOLD_";
    }
    if (!msgBoxChosen) envText.push_back("QV_NOMSGBOX=1");
    // No run reaches the release service unless it sets its own.
    if (!updateChosen) envText.push_back("QV_NOUPDATE=1");
    // A run checks what happens, not how fast: its pacing waits move the
    // clock instead of sleeping, so it takes the time its frames need to
    // draw, not a sixtieth of a second each. A run that needs real time (the
    // window's statistics line comes after half a second of it) sets
    // QV_WARPCLOCK=0.
    if (!warpChosen) envText.push_back("QV_WARPCLOCK=1");
    // The sky rebuilds its texture's mipmaps at every sampler setting, which
    // the software GL driver does by drawing each level: about half of a
    // frame's processor time in a small window. A run that checks the sky
    // keeps them with QV_SKY_NOMIP=0.
    if (!skyMipChosen) envText.push_back("QV_SKY_NOMIP=1");
    // The software GL driver draws on threads of its own, one per core, and
    // wakes them for every draw; in the small windows of these runs the
    // wake-ups cost more than the drawing they share: draw on the calling
    // thread, unless the caller chose.
    if (!threadsChosen) envText.push_back("LP_NUM_THREADS=0");
    // With no sound device the program tries the window system's audio
    // drivers one by one (ALSA's configuration alone is read a line at a
    // time) before it settles on the silent one: a fifth of a short run's
    // start. A run that captures what plays chooses the disk driver itself.
    if (!audioChosen) envText.push_back("SDL_AUDIODRIVER=dummy");
    // The software GL driver takes its binning memory in 64 KiB blocks for
    // each batch of draws and frees them at the flush; the C library then
    // hands the top of the heap back to the kernel, and the next batch
    // faults in and zeroes it again, several times a frame: about a tenth
    // of a long run's processor time. Keep freed heap up to 64 MiB.
    if (!trimChosen) envText.push_back("MALLOC_TRIM_THRESHOLD_=67108864");
    // Under the emulator the software GL driver's SSE4 code crashes and its
    // scalar code is several times slower than SSE2: cap it at SSE2 unless the
    // caller chose the driver's instruction set itself.
    if (e2eEmulated() && !getenv("GALLIUM_NOSSE") && !getenv("GALLIUM_OVERRIDE_CPU_CAPS"))
        envText.push_back("GALLIUM_OVERRIDE_CPU_CAPS=sse2");
    // The software GL driver compiles each new shader on first use; under the
    // i386 emulator on a loaded machine that alone can hold one frame for many
    // seconds, which the watchdog's two-second period would take for a stall.
    if (!stallChosen) envText.push_back("QV_STALL_PERIOD_MS=60000");
    std::vector<char *> envp;
    for (std::string &s : envText)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    std::string program = dir + "/" + name;
    std::vector<std::string> argText = {program};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &s : argText)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    // Spawned, not forked: a fork of this large process would copy its page
    // tables and then fault on every page it writes while the run goes on.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    if (streams == E2E_STREAMS_FILE) {
        posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
    } else if (streams == E2E_STREAMS_DEVNULL) {
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
    } else {
        posix_spawn_file_actions_addclose(&fa, 1);
        posix_spawn_file_actions_addclose(&fa, 2);
    }
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // No controlling terminal: /dev/tty is not this test's terminal.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    return spawned == 0 ? pid : -1;
}

// Waits for a started run's end and collects its exit, its output and its
// line in the ledger. stop, when given: once its file appears in dir or its
// text in the output, the program is asked to quit (SIGTERM, which the
// window layer turns into the same quit as closing the window), so a run
// ends on a state of the game and not on a count of retraces that depends on
// the machine's speed.
static E2eRun e2eWaitIn(pid_t pid, const struct timespec &start, const std::string &name, const E2eEnv &env,
                        E2eStreams streams, int timeoutSec, const E2eStop &stop, const std::string &dir,
                        const std::string &outPath) {
    E2eRun run = {-1, false, ""};
    struct timespec now;
    // Never past what the test has left of its bound: the runs of a test
    // that starts several share it.
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long spent = now.tv_sec - start.tv_sec;
    if (spent + testWaitLeftSec() < timeoutSec) timeoutSec = (int)(spent + testWaitLeftSec());
    // The checks below run every 10 ms; the run's end wakes the wait at once
    // through a descriptor of the process, where the kernel has one.
#ifdef SYS_pidfd_open
    const int pidfd = (int)syscall(SYS_pidfd_open, pid, 0);
#else
    const int pidfd = -1;
#endif
    int status = 0;
    struct rusage usage = {};
    bool stopAsked = false;
    E2eOutputWatch watch(outPath, streams == E2E_STREAMS_FILE ? stop.text : std::string());
    for (;;) {
        pid_t r = wait4(pid, &status, WNOHANG, &usage);
        if (r == pid) break;
        if (!stopAsked && ((!stop.file.empty() && e2eFileExists(dir + "/" + stop.file)) || watch.seen())) {
            // The file is complete by the time the program exits: the quit is
            // only taken up at its next event poll.
            kill(pid, SIGTERM);
            stopAsked = true;
        }
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= timeoutSec) {
            kill(pid, SIGKILL);
            while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
            }
            run.timedOut = true;
            break;
        }
        if (pidfd >= 0) {
            struct pollfd p = {pidfd, POLLIN, 0};
            poll(&p, 1, 10);
        } else {
            usleep(10000);
        }
    }
    if (pidfd >= 0) close(pidfd);
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.exitCode = 128 + WTERMSIG(status);
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::string frames = "-";
    for (const auto &kv : env) {
        if (kv.first == "QV_FRAMES") frames = kv.second;
    }
    const double cpu = (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    e2eNoteRun(name, frames, (double)(now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9, cpu);
    if (streams == E2E_STREAMS_FILE) {
        run.output = e2eReadFile(outPath);
        unlink(outPath.c_str());
        e2eCheckRunOutput(name, run.output);
    }
    return run;
}

static E2eRun e2eRunIn(const std::string &dir, const std::string &name, const std::vector<std::string> &args,
                       const E2eEnv &env, E2eStreams streams, int timeoutSec, const E2eStop &stop,
                       E2eDisplay display = E2E_DISPLAY_OWN) {
    const std::string outPath = dir + "/.e2e-output";
    if (timeoutSec <= 0) timeoutSec = testWaitLimitSec();
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = e2eSpawnIn(dir, name, args, env, streams, display, outPath);
    if (pid < 0) return E2eRun{-1, false, ""};
    return e2eWaitIn(pid, start, name, env, streams, timeoutSec, stop, dir, outPath);
}

// A run its owner let go of while it still went: killed and reaped.
static void e2eEndAbandonedRun(pid_t &pid, const std::string &dir) {
    if (pid <= 0) return;
    fprintf(stderr, "e2e: a background run (pid %d, in %s) still going when its test was done with it - killed\n",
            (int)pid, dir.c_str());
    kill(pid, SIGKILL);
    testReap(pid, nullptr);
    pid = -1;
}

E2eBackgroundRun::E2eBackgroundRun(E2eBackgroundRun &&other) noexcept
    : pid(other.pid), dir(std::move(other.dir)), outPath(std::move(other.outPath)), env(std::move(other.env)),
      start(other.start) {
    other.pid = -1;
}

E2eBackgroundRun &E2eBackgroundRun::operator=(E2eBackgroundRun &&other) noexcept {
    if (this != &other) {
        e2eEndAbandonedRun(pid, dir);
        pid = other.pid;
        other.pid = -1;
        dir = std::move(other.dir);
        outPath = std::move(other.outPath);
        env = std::move(other.env);
        start = other.start;
    }
    return *this;
}

E2eBackgroundRun::~E2eBackgroundRun() { e2eEndAbandonedRun(pid, dir); }

static E2eBackgroundRun e2eStartIn(const std::string &dir, const std::vector<std::string> &args, const E2eEnv &env,
                                   E2eDisplay display) {
    E2eBackgroundRun run;
    run.dir = dir;
    run.env = env;
    run.outPath = dir + "/.e2e-output";
    clock_gettime(CLOCK_MONOTONIC, &run.start);
    run.pid = e2eSpawnIn(dir, "QVMP", args, env, E2E_STREAMS_FILE, display, run.outPath);
    return run;
}

E2eBackgroundRun e2eStartProgramWithoutDisplay(const std::string &dir, const std::vector<std::string> &args,
                                               const E2eEnv &env) {
    return e2eStartIn(dir, args, env, E2E_DISPLAY_NONE);
}

E2eBackgroundRun e2eStartProgram(const std::string &dir, const std::vector<std::string> &args, const E2eEnv &env) {
    return e2eStartIn(dir, args, env, E2E_DISPLAY_OWN);
}

std::string e2eWaitForLine(const E2eBackgroundRun &run, const char *text, int timeoutSec) {
    if (run.pid < 0) return "";
    if (timeoutSec > testWaitLeftSec()) timeoutSec = testWaitLeftSec();
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        // Only whole lines: the program may be in the middle of writing one.
        const std::string out = e2eReadFile(run.outPath);
        size_t lineStart = 0;
        for (size_t end = out.find('\n'); end != std::string::npos; end = out.find('\n', lineStart)) {
            const std::string line = out.substr(lineStart, end - lineStart);
            if (line.find(text) != std::string::npos) return line;
            lineStart = end + 1;
        }
        // Ended (left unreaped for e2eFinishProgram): the line never comes.
        siginfo_t info = {};
        if (waitid(P_PID, (id_t)run.pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == run.pid)
            return "";
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= timeoutSec) return "";
        usleep(20000);
    }
}

E2eRun e2eFinishProgram(E2eBackgroundRun &run, const std::string &stopText, int timeoutSec) {
    if (run.pid < 0) return E2eRun{-1, false, ""};
    E2eRun r = e2eWaitIn(run.pid, run.start, "QVMP", run.env, E2E_STREAMS_FILE, timeoutSec, E2eStop{"", stopText},
                         run.dir, run.outPath);
    run.pid = -1;
    return r;
}

E2eRun e2eRunProgramNamed(const std::string &dir, const std::string &name,
                          const std::vector<std::string> &args, const E2eEnv &env, E2eStreams streams,
                          int timeoutSec) {
    return e2eRunIn(dir, name, args, env, streams, timeoutSec, E2eStop{});
}

E2eRun e2eRunTool(const std::string &dir, const std::string &name, const std::vector<std::string> &args) {
    return e2eRunIn(dir, name, args, {}, E2E_STREAMS_FILE, 0, E2eStop{}, E2E_DISPLAY_NONE);
}

E2eRun e2eRunProgramWithoutDisplay(const std::string &dir, const std::vector<std::string> &args,
                                   const E2eEnv &env, int timeoutSec) {
    return e2eRunIn(dir, "QVMP", args, env, E2E_STREAMS_FILE, timeoutSec, E2eStop{}, E2E_DISPLAY_NONE);
}

E2eRun e2eRunProgramUntil(const std::string &dir, const std::vector<std::string> &args, const E2eEnv &env,
                          const std::string &stopFile, int timeoutSec) {
    return e2eRunIn(dir, "QVMP", args, env, E2E_STREAMS_FILE, timeoutSec, E2eStop{stopFile, ""});
}

E2eRun e2eRunProgramUntilText(const std::string &dir, const std::vector<std::string> &args, const E2eEnv &env,
                              const std::string &stopText, int timeoutSec) {
    return e2eRunIn(dir, "QVMP", args, env, E2E_STREAMS_FILE, timeoutSec, E2eStop{"", stopText});
}

bool e2eHaveDisplay(void) {
    const char *display = getenv("DISPLAY");
    return display && display[0];
}

void E2eCartTest::cartSetUp(bool needsDisplay, const char *ini) {
#ifndef QV_TESTCART_PATH
    (void)needsDisplay;
    (void)ini;
    GTEST_SKIP() << "no test cartridge in this build";
#else
    if (!e2eFileExists(QV_TESTCART_PATH)) GTEST_SKIP() << "the test cartridge was not built";
    if (needsDisplay && !e2eHaveDisplay()) GTEST_SKIP() << "no X server (run the tests under xvfb-run)";
    dir = e2eMakeProgramDir();
    ASSERT_FALSE(dir.empty());
    if (ini) {
        // The software GL driver's time goes into shading pixels, and the
        // console's three-point filter samples each texture three times: a
        // run takes the plain nearest texel unless its settings choose.
        std::string text = ini;
        const size_t display = text.find("[display]\n");
        if (display != std::string::npos && text.find("filtering=") == std::string::npos)
            text.insert(display + sizeof "[display]\n" - 1, "filtering=point\n");
        e2eWriteFile(dir + "/qvmp.ini", text);
    }
#endif
}

void E2eCartTest::TearDown() {
    if (!dir.empty()) e2eRemoveDir(dir);
}

E2eRun E2eCartTest::runCart(const E2eEnv &env) {
#ifdef QV_TESTCART_PATH
    return e2eRunProgram(dir, {QV_TESTCART_PATH}, env);
#else
    (void)env;
    return E2eRun{-1, false, ""};
#endif
}

E2eRun E2eCartTest::runCartUntil(const E2eEnv &env, const std::string &stopFile) {
#ifdef QV_TESTCART_PATH
    return e2eRunProgramUntil(dir, {QV_TESTCART_PATH}, env, stopFile);
#else
    (void)env;
    (void)stopFile;
    return E2eRun{-1, false, ""};
#endif
}

E2eRun E2eCartTest::runCartUntilText(const E2eEnv &env, const std::string &stopText) {
#ifdef QV_TESTCART_PATH
    return e2eRunProgramUntilText(dir, {QV_TESTCART_PATH}, env, stopText);
#else
    (void)env;
    (void)stopText;
    return E2eRun{-1, false, ""};
#endif
}

// The builder takes about a sixth of a second per variant, and the tests of
// a run ask for the same few dozen again and again, each in a process of its
// own: the variants are kept beside the test cartridge and built again only
// when the builder is newer than the kept file.
static bool e2eKeptVariantFresh(const std::string &kept, const char *builder) {
    struct stat k, b;
    return stat(kept.c_str(), &k) == 0 && stat(builder, &b) == 0 &&
           (k.st_mtim.tv_sec > b.st_mtim.tv_sec ||
            (k.st_mtim.tv_sec == b.st_mtim.tv_sec && k.st_mtim.tv_nsec >= b.st_mtim.tv_nsec));
}

static bool e2eBuildCartVariant(const char *builder, const std::string &variant, const std::string &path) {
    std::vector<std::string> text = {builder, "--variant", variant, path};
    std::vector<char *> argv;
    for (std::string &s : text)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid;
    int status = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    if (!testChildWait(pid, &status, "the cartridge builder, for a variant")) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string e2eCartVariant(const std::string &variant) {
#if defined(QV_TESTCART_TOOL) && defined(QV_TESTCART_PATH)
    // A name the builder would take for an option or a path is none of its
    // variants.
    if (variant.empty() ||
        variant.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos ||
        variant[0] == '-')
        return "";
    const std::string keptDir = fs::path(QV_TESTCART_PATH).parent_path().string() + "/testcart-variants";
    const std::string kept = keptDir + "/" + variant + ".img";
    if (e2eKeptVariantFresh(kept, QV_TESTCART_TOOL)) return kept;
    std::error_code ec;
    fs::create_directories(keptDir, ec);
    // Written aside and renamed: a process building the same variant at the
    // same time never reads half a file.
    const std::string tmp = kept + "." + std::to_string(getpid()) + ".new";
    if (!ec && e2eBuildCartVariant(QV_TESTCART_TOOL, variant, tmp) && rename(tmp.c_str(), kept.c_str()) == 0)
        return kept;
    unlink(tmp.c_str());
    return "";
#else
    (void)variant;
    return "";
#endif
}

bool e2eWriteCartVariant(const std::string &variant, const std::string &path) {
    const std::string kept = e2eCartVariant(variant);
    if (kept.empty()) return false;
    std::error_code ec;
    fs::copy_file(kept, path, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

std::string e2eSpawnArg(float x, float y, float z, int heading) {
    char s[96];
    snprintf(s, sizeof s, "%.3f,%.3f,%.3f,%d", x, y, z, heading);
    return s;
}

std::string e2eSpawnArg(float x, float y, float z, int heading, int pitch) {
    return e2eSpawnArg(x, y, z, heading) + "," + std::to_string(pitch);
}

std::vector<std::string> e2eLinesWith(const std::string &output, const char *what) {
    std::vector<std::string> out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.find(what) != std::string::npos) out.push_back(line);
    return out;
}

std::string e2eNumberAfter(const std::string &output, const std::string &text) {
    const size_t at = output.find(text);
    if (at == std::string::npos) return "";
    const size_t from = at + text.size();
    const size_t end = output.find_first_not_of("0123456789", from);
    return output.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

std::string e2eIniValue(const std::string &ini, const std::string &key) {
    size_t at = ini.find("\n" + key + "=");
    if (at == std::string::npos) return "";
    at += key.size() + 2;
    return ini.substr(at, ini.find('\n', at) - at);
}

std::vector<int> e2eStagesLoaded(const std::string &output) {
    static const char kMarker[] = "BC boss:pre-lvlStageLoad";
    std::vector<int> out;
    for (const std::string &line : e2eLinesWith(output, kMarker)) {
        float stage;
        if (sscanf(line.c_str() + line.find(kMarker) + strlen(kMarker), "%f", &stage) == 1) out.push_back((int)stage);
    }
    return out;
}

std::string e2eChrDumpLine(const std::string &text, int chrnum, bool last) {
    char key[24];
    snprintf(key, sizeof key, " num=%4d ", chrnum);
    const size_t at = last ? text.rfind(key) : text.find(key);
    if (at == std::string::npos) return "";
    const size_t start = text.rfind('\n', at);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    return text.substr(from, text.find('\n', at) - from);
}
