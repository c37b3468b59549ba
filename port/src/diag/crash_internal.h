// Internals shared by the diagnostics files (crash.cpp, crash_report.cpp,
// stall.cpp, hitch.cpp, sysinfo.cpp) and their tests.
#pragma once

#include "port_crash.h"

#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>
#include <ucontext.h>

// Counters of frame submission read by the watchdog and the hitch log.
#include "port_video.h"

// --- Signal-safe output ------------------------------------------------------------

// printf-like formatting into buf (always terminated when size > 0); the
// length written. Signal-safe: no allocation, no locale, no stdio.
int crashFormat(char *buf, size_t size, const char *fmt, va_list ap);
int crashFormatf(char *buf, size_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
int crashVprintf(const char *fmt, va_list ap);
// Writes all of the bytes to the descriptor (retrying short writes).
void crashWriteAll(int fd, const char *p, size_t n);
// Formats and writes to standard error only.
int crashErrPrintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// The crash log's path (computed at install, since the handlers may not
// build paths). An empty path keeps the lines on standard error only. The
// log is reopened, truncating, at the next line.
void crashSetLogPath(const char *path);
// Flushes standard output and error unless another thread holds them (a
// wedged main thread must not block the watchdog).
void crashFlushStd(void);

// Copies n bytes from src when all of them can be read; 1 on success.
// Signal-safe: the kernel reads the bytes (through a pipe of the calling
// thread), so an unmapped or no-access page gives 0 instead of a fault.
int portPtrRead(void *dst, const void *src, uint32_t n);

// Re-reads this process's mappings into the module table. Signal-safe
// (open/read/close); a refresh already running elsewhere is not repeated.
void portModulesRefresh(void);

// --- Crash report ---------------------------------------------------------------------

// Largest number of frames of each backtrace.
#define PORT_CRASH_STACKWALK_MAX 24
#define PORT_CRASH_CHAIN_MAX 32
#define PORT_FIRSTCHANCE_MAX 3
#define PORT_FIRSTCHANCE_CHAIN_MAX 12
#define PORT_CRASH_EXIT_CODE 139

// The crash report of a fault (signal, its record and the thread's context);
// returns 1 (the process is to end).
long portSehHandler(int sig, const siginfo_t *info, const ucontext_t *uc);
// Logs the first three access violations; returns 0 (keep looking).
long portFirstChanceAV(int sig, const siginfo_t *info, const ucontext_t *uc);
// The fatal-signal handler: first-chance line, crash report, exit 139.
void portCrashHandler(int sig, siginfo_t *info, void *uc);
// The exception code reported for a signal and its si_code.
uint32_t portCrashCode(int sig, int code);
// The frame-pointer chain from frame: calls line(index, return address) for
// each readable frame whose return address is not 0, at most max frames,
// while saved frame pointers grow. The number of frames given.
int portCrashWalkChain(uintptr_t frame, int max, void (*line)(int index, uintptr_t ret, void *ctx), void *ctx);

// The unwinder's walk of the thread a signal interrupted, called inside its
// handler: the unwind tables carry the walk through the signal frame and
// through code without frame pointers (the C library). Fills out with the
// interrupted instruction first, then its callers; the number given, 0 when
// the walk did not reach the interrupted instruction.
#define PORT_UNWIND_MAX 64
int portUnwindFromSignal(uintptr_t eip, uintptr_t *out, int max);

// The front end's menu and the stage loop's stage, as the reports name them.
int32_t portCrashCurrentMenu(void);
int32_t portCrashMainStageNum(void);

// --- Watchpoints ----------------------------------------------------------------------

#define PORT_WATCH_SLOTS 4

// Parses QV_WATCH_ADDR: up to four hexadecimal addresses separated by commas;
// slots not given repeat the first. The number of addresses given; -1 when a
// field is not a hexadecimal number.
int portWatchParse(const char *text, uintptr_t out[PORT_WATCH_SLOTS]);
// Arms the four hardware watchpoints on the thread (heap block holding its
// kernel thread id; freed here). Thread body; returns null.
void *portWatchArmThread(void *block);
// SIGTRAP handler body: reports watchpoint hits; -1 when it was one (go
// on), 0 otherwise.
long portWatchHandler(int sig, const siginfo_t *info, ucontext_t *uc);

extern uintptr_t s_WatchAddr[PORT_WATCH_SLOTS];

// --- Stall watchdog -----------------------------------------------------------------------

// Samples a frame count of 0 may stay unchanged before the dump (60 s).
#define PORT_STALL_BOOT_SAMPLES 30
// Samples without a new graphics task, frames pumping, before the dump.
#define PORT_STALL_TASK_SAMPLES 7
#define PORT_STALL_DUMP_SAMPLES 3
#define PORT_STALL_CHAIN_MAX 12
#define PORT_STALL_EXIT_CODE 3
#define PORT_STALL_PERIOD_MS 2000
#define PORT_STALL_SAMPLE_GAP_MS 300

// The watchdog's counters (local to its thread).
typedef struct PortStallState {
    uint32_t lastFrames;
    uint32_t lastTasks;
    int taskFreeze;
    int frameFreeze;
    int modalChecks;
} PortStallState;

enum PortStallVerdict {
    PORT_STALL_GO_ON = 0,
    PORT_STALL_TASKS_FROZEN = 1,      // log the tasks-frozen line, no dump (no frame yet)
    PORT_STALL_DUMP_TASKS = 2,        // log the tasks-frozen line, then dump
    PORT_STALL_DUMP_FRAMES = 3,       // frame counter frozen: dump
};

// One sample of the two counters; what to do next.
int portStallStep(PortStallState *s, uint32_t frames, uint32_t tasks);

// Sampling period and the gap between the dump's samples in milliseconds
// (QV_STALL_PERIOD_MS overrides the period at install so that tests of the
// watchdog take seconds).
void portStallSetTiming(int periodMs, int sampleGapMs);

// The registers of a sampled thread, and its callers as the unwinder found
// them from inside the sampling handler (none when the walk failed).
typedef struct PortStallRegs {
    uintptr_t eip;
    uintptr_t ebp;
    uintptr_t esp;
    int callerCount;
    uintptr_t callers[PORT_STALL_CHAIN_MAX];
} PortStallRegs;

// Stops the thread inside a signal handler and reads its registers; 1 on
// success. The thread stays parked until portStallResume (or 5 seconds).
int portStallSuspend(pthread_t thread, PortStallRegs *out);
void portStallResume(void);
// Installs the sampling signal's handler (process-wide).
void portStallInstallSampler(void);
// Starts the watchdog thread on the given main thread.
void portStallStart(pthread_t mainThread);
int portStallModalDepth(void);

// --- Hitch log -----------------------------------------------------------------------------

#define PORT_HITCH_DEFAULT_US 25000
#define PORT_HITCH_LINES_PER_SEC 10
#define PORT_HITCH_WINDOW_US 999999u
#define PORT_HITCH_EVENT_TEXT_MAX 255
#define PORT_HITCH_EVENT_TEXT_ROOM 207

// What the frame judge reads of other subsystems.
typedef struct PortHitchEnv {
    uint64_t pumpSleepUs; // the pump's pacing sleep total
    int32_t tickCount;    // game ticks with time passing
    int hwPace;           // the console's pacing model is in use
    int32_t stage;        // the running stage
    int32_t tickHz;       // the tick rate
    int renderAsync;      // the render thread takes frames
} PortHitchEnv;

void portHitchFrameEnv(const PortHitchEnv *env, uint64_t intervalUs, uint64_t renderUs, uint64_t swapUs,
                       uint64_t limiterUs, uint32_t draws);
// Forgets the threshold, the accumulators, the previous frame and the rate
// window (tests).
void portHitchReset(void);

// --- System information -------------------------------------------------------------------

// Power state as the Windows power-status record expresses it.
typedef struct PortPowerStatus {
    int acLine;        // 1 on AC, 0 on battery, 255 unknown
    int batteryFlag;   // 128 no battery, 255 unknown, else charge flags
    int batteryPct;    // 0..100, 255 unknown
    int saver;         // battery saver / low-power profile on
} PortPowerStatus;

// Reads the power state from a power-supply folder (the system's is
// /sys/class/power_supply) and a platform-profile file; 0 when it cannot.
int portPowerRead(const char *supplyDir, const char *profilePath, PortPowerStatus *out);
// The power line for a state (without line feed), at most 127 characters.
void portPowerLine(const PortPowerStatus *st, char *buf, size_t size);
// Forgets the last power key (tests).
void portPowerReset(void);
int portPowerLogIfChanged(const PortPowerStatus *st);
