// Crash, stall and hitch diagnostics.
#include "port_crash.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

void portCrashInstall(void) {}

// Does not return: exit still runs atexit handlers and static destructors before ending with
// status 1.
void sysFatalError(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    fputs("qv: FATAL: ", stderr);
    vfprintf(stderr, fmt, ap);
    fputc('\n', stderr);
    va_end(ap);
    fflush(nullptr);
    exit(1);
}

static int s_HitchMs;
int portHitchMs(void) { return s_HitchMs; }
// Negative values clamp to 0: -5 reads back as 0.
void portHitchSetMs(int ms) { s_HitchMs = ms > 0 ? ms : 0; }
