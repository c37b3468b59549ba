// End-to-end runs of the real program: a temporary program folder holding a
// copy of the binary (the program folder is where the executable really
// lies), started with chosen arguments and environment.
//
// The test folders and the end-to-end harness:
// - GoogleTest units by subsystem (`core`, `diag`, `rom`, `settings`, `gfx`, `chr`, ...) and
//   end-to-end runs (`e2e`; under an X server each test process holds one slot of a pool of
//   Xvfb servers (`$QVTEST_XPOOL`, else `/tmp/qvmp-xpool-<uid>`; `tools/dev.sh` keeps it in
//   `build/xpool`) for its whole life, so runs side by side never share a pointer or the
//   keyboard focus, while the tests that follow in a slot reuse its server (started with
//   `-noreset`, the pointer put back in the middle for each new test) and a keeper stops it
//   half a minute after the slot falls free; a tool that opens no window (the scene writer,
//   `e2eRunTool`) gets none and no `DISPLAY`, and so do the cartridge search's runs
//   (`e2eRunProgramWithoutDisplay`: their lines all come before the window opens, which then
//   draws off-screen as on a machine without a window server); runs are spawned, not forked,
//   and the harness waits on a process descriptor of the run, so a run's end wakes it at once;
//   each run sets `QV_WARPCLOCK=1` unless it chooses otherwise: the pacing clock and the game's
//   count become a virtual clock that real time does not move; the pump's pacing waits and the
//   60 Hz tick wait's spin move it forward instead of sleeping or spinning (after letting the
//   render thread finish the frame in flight), and each reading of the count nudges it a
//   microsecond, so a run takes the time its frames need to draw and count-paced timers see the
//   same time per frame on a loaded machine as on an idle one, while the window runs keep real
//   pacing (`QV_WARPCLOCK=0`) for their statistics line's half second; unless a run chooses
//   otherwise it also gets `QV_SKY_NOMIP=1` (the sky's per-set mipmaps, half a small frame's
//   time in the software driver; the sky run keeps them), `LP_NUM_THREADS=0` (the software
//   driver draws on the calling thread), `SDL_AUDIODRIVER=dummy` (no probing of the sound
//   systems a test machine lacks; the music run captures through `disk`),
//   `MALLOC_TRIM_THRESHOLD_=67108864` (the C library keeps the heap the driver's binning blocks
//   free at each flush, instead of returning it and faulting it in again several times a frame)
//   and an empty compose table
//   (`XCOMPOSEFILE=/dev/null`); the builder's cartridge variants are built once per build of
//   the builder and kept in `build/testcart-variants` (`e2eCartVariant`); the program folders
//   (and the cartridge search's folders) go under `/dev/shm` when it is a RAM-backed file
//   system with 4 GiB to spare, else under `/tmp` (`e2eTempBase`): the program syncs each file
//   it saves, a few dozen at a stage's start; a run opens the smallest window its checks allow
//   (`E2E_NATIVE_WINDOW_INI` 320 x 240 for single pixels of text, `E2E_SMALL_WINDOW_INI` 160 x
//   120 for small text, narrow shapes and counts of pixels that an 80 x 60 picture would
//   repeat, `E2E_TINY_WINDOW_INI` 80 x 60 when it reads no picture, or only the colour at a
//   point, the mean of a box or pixels found in a region), as the software GL driver's time
//   goes into shading pixels, and a fixture's settings file (`cartSetUp`) gets `filtering=point`
//   unless it names a filter (the three-point filter samples each texture three times); a run may
//   end on a state of the game instead of its frame limit, once
//   a file (a shot) appears in its folder (`runCartUntil`) or a text in its output
//   (`runCartUntilText`); with
//   `QVTEST_E2E_LEDGER` set each run of the real program, the scene runner or the watchdog
//   tests' program notes its test, frame count, time and processor time there; `e2e_hud.h`
//   finds the ammo counter's numbers in a solo view's screenshot from the HUD layout code;
//   `e2e_watch.h` is the fixture of the runs that raise the watch on stage 33 and reads their
//   "watch: raw=" lines; `chr/ai_chr_fixture.h` runs one AI command on any chr and loads stage
//   33 with its guards for the command and built-in list tests)
// - `tests/sanitized_suites.txt` lists the suites run again under the sanitizers (the sanitized
//   build compiles only the sources defining them)
// - the test program's units share one precompiled header (the test framework and the standard
//   headers, built at the program's -Og) and the benchmarks another, and ccache is told to take
//   units built on them; `tests/tsan/` is a separate native 64-bit project that runs the
//   render-thread hand-over and the overlay's kit lists and event queue under ThreadSanitizer
//   (`tools/dev.sh test` runs it)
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
// stderrMode says otherwise. A run is stopped after timeoutSec; 0, the
// default, is the harness's bound for one wait (testWaitLimitSec: three
// minutes, about seven under the i386 emulator, where a windowed run with the
// software GL driver takes about a minute alone, over two on two cores, and
// twice that when two runs share them). It stays under the watchdog's limit
// for one test, so a run that never ends fails its test by itself.
enum E2eStreams {
    E2E_STREAMS_FILE,    // stdout and stderr to one file
    E2E_STREAMS_DEVNULL, // both to /dev/null (as when started from a desktop)
    E2E_STREAMS_CLOSED,  // both closed
};
// True when this machine runs 32-bit programs through the i386 emulator.
bool e2eEmulated(void);

// Every run's output is checked for the renderer's assertion line
// ("--- ASSERTION FAULT"): one in a run fails the test, as a sanitizer
// report would, since it marks a draw the renderer could not make. A test
// that provokes one on purpose holds an E2eExpectAssertion while it runs.
// A model's animation frame "out of range!" fails it too, always: that model
// was drawn in its default pose.
struct E2eExpectAssertion {
    E2eExpectAssertion();
    ~E2eExpectAssertion();
    E2eExpectAssertion(const E2eExpectAssertion &) = delete;
    E2eExpectAssertion &operator=(const E2eExpectAssertion &) = delete;
};
// The check every run goes through: a failure naming the program and its
// frame lines, or its assertion lines unless an E2eExpectAssertion is held.
void e2eCheckRunOutput(const std::string &program, const std::string &output);

E2eRun e2eRunProgram(const std::string &dir, const std::vector<std::string> &args, const E2eEnv &env = {},
                     E2eStreams streams = E2E_STREAMS_FILE, int timeoutSec = 0);
// The same for the program dir/name.
E2eRun e2eRunProgramNamed(const std::string &dir, const std::string &name,
                          const std::vector<std::string> &args, const E2eEnv &env = {},
                          E2eStreams streams = E2E_STREAMS_FILE, int timeoutSec = 0);

// The same, but once stopFile appears in dir the program is asked to quit as
// when its window is closed. QV_FRAMES then only bounds a run that never gets
// there: the number of retraces a run needs to reach a tick depends on how
// fast the machine is, the files it writes on a tick do not.
E2eRun e2eRunProgramUntil(const std::string &dir, const std::vector<std::string> &args, const E2eEnv &env,
                          const std::string &stopFile, int timeoutSec = 0);
// The same, ended once stopText appears in the output.
E2eRun e2eRunProgramUntilText(const std::string &dir, const std::vector<std::string> &args, const E2eEnv &env,
                              const std::string &stopText, int timeoutSec = 0);
// A tool of the build that opens no window (dir/name, e.g. the scene writer):
// run like the program, but with no X server and no $DISPLAY.
E2eRun e2eRunTool(const std::string &dir, const std::string &name, const std::vector<std::string> &args);
// The program as on a machine without a window server (no X server, no
// $DISPLAY: the window layer draws off-screen), for runs whose checks are
// done before the first picture, such as the cartridge search's. Opening a
// window on an X server costs such a run about half its time.
E2eRun e2eRunProgramWithoutDisplay(const std::string &dir, const std::vector<std::string> &args,
                                   const E2eEnv &env = {}, int timeoutSec = 0);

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
// The digits right after the first text in a run's output (a match id, a
// count), or "" when the text is not there.
std::string e2eNumberAfter(const std::string &output, const std::string &text);
// The value of a key=value line of a settings file's text ("" when absent).
std::string e2eIniValue(const std::string &ini, const std::string &key);
// The stages the stage loop loaded, in order (the load markers QV_DUMP_JARN
// writes, "BC boss:pre-lvlStageLoad").
std::vector<int> e2eStagesLoaded(const std::string &output);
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
// pixels of text or outlines, a quarter of it for small text, narrow shapes
// and pixel counts that a coarser picture would repeat, and a sixteenth for a
// run that reads no picture, or colours at points, means of boxes and pixels
// found in a region.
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
