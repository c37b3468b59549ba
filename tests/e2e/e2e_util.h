// End-to-end runs of the real program: a temporary program folder holding a
// copy of the binary (the program folder is where the executable really
// lies), started with chosen arguments and environment.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

struct E2eRun {
    int exitCode; // the exit status, or 128 + signal number, or -1 when it could not start
    bool timedOut;
    std::string output; // standard output and standard error, interleaved
};

typedef std::vector<std::pair<std::string, std::string>> E2eEnv;

// Where the tests' temporary folders go: /dev/shm when it is a RAM-backed
// file system with room to spare (4 GiB), else /tmp. The program syncs every
// file it saves, a few dozen at a stage's start, and on a disk each sync
// waits for it.
const std::string &e2eTempBase(void);
// A new program folder ("<private temporary folder>/game") with the program
// copied in as "QVMP"; its parent holds nothing else until a test puts files
// beside the program folder. e2eRemoveDir removes both, and those files.
std::string e2eMakeProgramDir(void);
// The same with another program file, copied in under its own file name.
std::string e2eMakeProgramDirWith(const std::string &binary);
void e2eRemoveDir(const std::string &dir);
// The builder's cartridge variant (qv_testcart --variant), built once per
// build of the builder and kept beside the test cartridge: its path, empty
// when the builder fails or the build has none. Tests copy it, never change it.
std::string e2eCartVariant(const std::string &variant);
// The variant copied to path; false when there is none.
bool e2eWriteCartVariant(const std::string &variant, const std::string &path);

// Runs dir/QVMP with args, in dir as the working folder, with the test's
// environment less every QV_ variable, plus env and QV_NOMSGBOX=1 unless env
// sets QV_NOMSGBOX itself. With $DISPLAY set the run gets an X server
// (Xvfb, 640x480) of its test's own, which the test's later runs reuse and
// no other test shares. Output
// goes to a file (so the program sees a regular file on its streams) unless
// stderrMode says otherwise. A run is stopped after timeoutSec: a windowed
// run under the i386 emulator with the software GL driver takes about a
// minute alone, over two on two cores, and twice that when two runs share
// them; the default stays under the ten minutes ctest gives a test.
enum E2eStreams {
    E2E_STREAMS_FILE,    // stdout and stderr to one file
    E2E_STREAMS_DEVNULL, // both to /dev/null (as when started from a desktop)
    E2E_STREAMS_CLOSED,  // both closed
};
// True when this machine runs 32-bit programs through the i386 emulator.
bool e2eEmulated(void);

E2eRun e2eRunProgram(const std::string &dir, const std::vector<std::string> &args, const E2eEnv &env = {},
                     E2eStreams streams = E2E_STREAMS_FILE, int timeoutSec = 540);
// The same for the program dir/name.
E2eRun e2eRunProgramNamed(const std::string &dir, const std::string &name,
                          const std::vector<std::string> &args, const E2eEnv &env = {},
                          E2eStreams streams = E2E_STREAMS_FILE, int timeoutSec = 540);

// The same, but once stopFile appears in dir the program is asked to quit as
// when its window is closed. QV_FRAMES then only bounds a run that never gets
// there: the number of retraces a run needs to reach a tick depends on how
// fast the machine is, the files it writes on a tick do not.
E2eRun e2eRunProgramUntil(const std::string &dir, const std::vector<std::string> &args, const E2eEnv &env,
                          const std::string &stopFile, int timeoutSec = 540);
// The same, ended once stopText appears in the output.
E2eRun e2eRunProgramUntilText(const std::string &dir, const std::vector<std::string> &args, const E2eEnv &env,
                              const std::string &stopText, int timeoutSec = 540);
// A tool of the build that opens no window (dir/name, e.g. the scene writer):
// run like the program, but with no X server and no $DISPLAY.
E2eRun e2eRunTool(const std::string &dir, const std::string &name, const std::vector<std::string> &args);
// The program as on a machine without a window server (no X server, no
// $DISPLAY: the window layer draws off-screen), for runs whose checks are
// done before the first picture, such as the cartridge search's. Opening a
// window on an X server costs such a run about half its time.
E2eRun e2eRunProgramWithoutDisplay(const std::string &dir, const std::vector<std::string> &args,
                                   const E2eEnv &env = {}, int timeoutSec = 540);

// With QVTEST_E2E_LEDGER naming a file (tools/dev.sh sets it for the
// per-process run), every run of a program appends a line to it: the test,
// the program, its frame count (QV_FRAMES, "-" when the run ends by itself),
// its time in seconds and the processor time its process took ("-" when not
// measured). The test command sums them up against the budget.
void e2eNoteRun(const std::string &program, const std::string &frames, double seconds,
                double cpuSeconds = -1.0);

std::string e2eReadFile(const std::string &path);
// The lines of a run's output that hold the text.
std::vector<std::string> e2eLinesWith(const std::string &output, const char *what);
// The character dump's line ("qv: chr ... num=%4d ...", QV_CHRDUMP) of a
// character number in the text: its first, or with last set its last; "" when
// none.
std::string e2eChrDumpLine(const std::string &text, int chrnum, bool last = false);
// QV_SPAWNXYZ's value: a place, a heading in degrees and, when given, a pitch.
std::string e2eSpawnArg(float x, float y, float z, int heading);
std::string e2eSpawnArg(float x, float y, float z, int heading, int pitch);
void e2eWriteFile(const std::string &path, const std::string &text);
bool e2eFileExists(const std::string &path);

// An X server to open windows on.
bool e2eHaveDisplay(void);

// The windows cartridge runs open, and the console's rate. The software GL
// driver's time goes into shading the window's pixels, so a run opens the
// smallest window its checks allow: the console's own 320 x 240 for single
// pixels of text or outlines, a quarter of it for pictures read by shares,
// boxes and colours, and a sixteenth for a run that reads no picture.
#define E2E_NATIVE_WINDOW_INI "[display]\nwindow_width=320\nwindow_height=240\nfullscreen=windowed\n"
#define E2E_SMALL_WINDOW_INI "[display]\nwindow_width=160\nwindow_height=120\nfullscreen=windowed\n"
#define E2E_TINY_WINDOW_INI "[display]\nwindow_width=80\nwindow_height=60\nfullscreen=windowed\n"
#define E2E_CONSOLE_RATE_INI "tickhz=60\nmaxfps=60\n"

// Runs of the real program on the test cartridge, each test in a fresh
// program folder that is removed afterwards. Skipped when the build has no
// cartridge, and for a windowed fixture also without an X server.
class E2eCartTest : public ::testing::Test {
  protected:
    void SetUp() override { cartSetUp(false, nullptr); }
    void TearDown() override;
    // The checks and the folder; ini, when given, becomes its qvmp.ini.
    void cartSetUp(bool needsDisplay, const char *ini);
    // The program on the cartridge, with env.
    E2eRun runCart(const E2eEnv &env);
    // The same, ended once stopFile appears in the folder (e2eRunProgramUntil).
    E2eRun runCartUntil(const E2eEnv &env, const std::string &stopFile);
    // The same, ended once stopText appears in the output (e2eRunProgramUntilText).
    E2eRun runCartUntilText(const E2eEnv &env, const std::string &stopText);
    std::string dir;
};
