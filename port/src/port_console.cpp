// The log and the in-game console (minimal: the log only).
#include "port_console.h"

#include <stdarg.h>
#include <stdio.h>

void portConInit(void) {}

int portConLogf(const char *fmt, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    fputs(buf, stderr);
    return n;
}
