// Crash, stall and hitch diagnostics, the fatal-error exit and the small
// system layer the renderer calls.
#pragma once

#include <pthread.h>
#include <stdint.h>

typedef struct Gfx Gfx;

// --- Start-up ----------------------------------------------------------------

// Installs, in this order: the fatal-signal handler for segmentation faults
// (and bus errors), the crash report, watchpoints when QV_WATCH_ADDR or
// QV_WATCH is set, the stall watchdog unless QV_NOSTALLDUMP is set, the
// first-chance access-violation logger, and the handler for floating-point
// errors and illegal instructions. Called once by main on the main thread.
void portCrashInstall(void);

// --- Threads -------------------------------------------------------------------

// Gives the calling thread its own alternate signal stack, so that a stack
// overflow on it still reaches the crash report; the stack is given back when
// the thread ends. Every thread the program starts calls it first
// (portThreadStart does); a thread that has one already keeps it.
void portThreadSignalStack(void);
// Starts body(arg) on a new thread that first takes its own signal stack;
// detached when asked. pthread_create's result.
int portThreadStart(pthread_t *thread, bool detached, void *(*body)(void *), void *arg);

// Every signal handler that returns calls portSignalTlsRestore with the
// value portSignalTlsSelf gave on entry. User-mode emulators keep one
// descriptor table for all threads and reload %gs from it when a handler
// returns, which would hand this thread the thread block of the thread that
// started last (its errno, its current GL context, its test trace); the entry
// is rewritten when it differs. Signal-safe.
uintptr_t portSignalTlsSelf(void);
void portSignalTlsRestore(uintptr_t self);

// --- Fatal error and crash lines ------------------------------------------------

// Writes "qv: FATAL: " and the message to standard error, flushes every
// stream and exits with code 1.
[[noreturn]] void sysFatalError(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Writes to standard error and to Data/Logs/crash.log (opened, truncating,
// at the first line). Safe inside signal handlers: it formats with its own
// small formatter (%d %i %u %x %X %p %s %c %%, flags "-0", width, precision
// for %s, length l, ll, z) and writes with write(2) only.
int crashPrintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// 1 when the whole range can be read, else 0. Signal-safe.
int portPtrReadable(const void *p, uint32_t n);

// The file mapped at the address (its base name, "[vdso]" for the kernel's
// helper page) and the offset from the file's load base; "?" with the offset
// equal to the address when no file holds it. Signal-safe; the text lives
// in a table that the next refresh of the mappings rewrites.
const char *portModuleFor(uintptr_t addr, uintptr_t *offset);

// --- Stall watchdog ---------------------------------------------------------------

// Marks a modal wait of the main thread (a message box): while one is open the
// watchdog reports the pause once and does not end the process. Nest freely.
void portStallModalBegin(void);
void portStallModalEnd(void);
// The program has decided to exit: however long the exit then waits (on the
// render thread, on a slow driver), the watchdog neither dumps nor ends the
// process, so the exit code stays the one chosen.
void portStallStandDown(void);

// --- Hitch log ------------------------------------------------------------------------

enum PortHitchCategory {
    PORT_HITCH_ROOMS = 0,
    PORT_HITCH_MODELS = 1,
    PORT_HITCH_TEX = 2,
    PORT_HITCH_SHADERS = 3,
    PORT_HITCH_UPLOADS = 4,
    PORT_HITCH_CATEGORIES = 5,
};

// The threshold in microseconds (QV_HITCHMS on first use; 0 = off).
int portHitchThresholdUs(void);
// The threshold in whole milliseconds / set it (0 or less turns the log off;
// not saved).
int portHitchMs(void);
void portHitchSetMs(int ms);
// One timed event of a category (above 4: ignored). Any thread.
void portHitchNote(int category, uint64_t us);
// One simulation span; the longest since the last frame is kept. Any thread.
void portHitchSimSpan(uint64_t us);
// Judges one presented frame and may print a "qv: hitch:" line on standard
// output. Called by the thread that presents frames.
void portHitchFrame(uint64_t intervalUs, uint64_t renderUs, uint64_t swapUs, uint64_t limiterUs, uint32_t draws);

// --- System layer ----------------------------------------------------------------------

// The message and a line feed on standard output; the level is ignored.
int sysLogPrintf(int level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Sleeps t100ns / 10,000 whole milliseconds.
void sysSleep(int64_t t100ns);
// The processor's spin-wait pause.
void sysCpuRelax(void);
// No command-line switch is ever reported: 0 / null.
int sysArgCheck(const char *name);
const char *sysArgGetString(const char *name);

const char *portBuildString(void);
const char *portVersionString(void);
const char *portVersionLabel(void);
const char *portPlatformName(void);

// Build, processor, memory, system, timer, QV_ environment and power lines,
// once at start.
void sysLogSystemInfo(void);
// Logs the power state when it changed since the last call; 1 when it logged.
int sysLogPowerIfChanged(void);

// Diagnostic dumps: a tagged float vector (only while QV_DUMP_JARN is set),
// and n display-list commands on standard error.
void qv_dbg_vec(const char *tag, const float *values, int n);
void qv_dbg_gfxdump(const char *tag, const Gfx *list, int n);
