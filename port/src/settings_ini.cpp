// The settings file qvmp.ini (minimal: no file is read or written yet, so no
// key is known and nothing is ever saved).
#include "port_settings.h"

int portIniWriteStrs(const char *, const char *const *, const char *const *, int) { return 0; }

int portVideoIniSetKey(const char *, const char *) { return 0; }

int portVideoIniGetKey(const char *, char *buf, int n) {
    if (buf && n > 0) buf[0] = '\0';
    return 0;
}
