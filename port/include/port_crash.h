// Crash, stall and hitch diagnostics, and the fatal-error exit.
#pragma once

// Installs the fatal-signal handlers, optional watchpoints and the stall
// watchdog, in that order (start-up calls it once, before the arenas).
void portCrashInstall(void);

// Writes "qv: FATAL: " and the message to standard error, flushes every
// stream and exits with code 1.
[[noreturn]] void sysFatalError(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Hitch log threshold in whole milliseconds (0 = off); not saved.
int portHitchMs(void);
void portHitchSetMs(int ms);
