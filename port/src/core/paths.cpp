// The program's folder and the paths resolved against it. Every relative file
// name of the port (settings, Data, logs, saves) goes through here.
#include "port_paths.h"
#include "port_console.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char sPortRootDir[PORT_ROOT_MAX];

// Thread-local so that the render thread can build paths while the main
// thread does too; each thread still sees the overwrite-on-next-call rule.
static thread_local char sPathBuf[PORT_PATH_MAX];
static thread_local char sLogPathBuf[PORT_PATH_MAX];

const char *portRootDir(void) { return sPortRootDir; }

// Root folder from the running executable: the text after the last separator
// is cut off, the separator stays. A failed or truncated lookup, or a path
// without a separator, leaves the root empty (the current folder).
void portRootInit(void) {
    char buf[PORT_ROOT_MAX];
    sPortRootDir[0] = '\0';
    ssize_t n = readlink("/proc/self/exe", buf, PORT_ROOT_MAX - 1);
    if (n <= 0 || n >= PORT_ROOT_MAX - 1) return;
    buf[n] = '\0';
    char *cut = nullptr;
    for (char *p = buf; *p; p++) {
        if (*p == '/' || *p == '\\') cut = p;
    }
    if (cut) {
        cut[1] = '\0';
        memcpy(sPortRootDir, buf, (size_t)(cut - buf) + 2);
    }
    portConLogf("qv: root: %s\n", sPortRootDir[0] ? sPortRootDir : "(cwd)");
}

void portRootTestSet(const char *dir) { snprintf(sPortRootDir, sizeof sPortRootDir, "%s", dir ? dir : ""); }

const char *portRootPath(const char *name) {
    snprintf(sPathBuf, sizeof sPathBuf, "%s%s", sPortRootDir, name);
    return sPathBuf;
}

FILE *portRootFopen(const char *name, const char *mode) { return fopen(portRootPath(name), mode); }

const char *portLogPath(const char *name) {
    snprintf(sLogPathBuf, sizeof sLogPathBuf, "%sData", sPortRootDir);
    mkdir(sLogPathBuf, 0755);
    snprintf(sLogPathBuf, sizeof sLogPathBuf, "%sData/Logs", sPortRootDir);
    mkdir(sLogPathBuf, 0755);
    snprintf(sLogPathBuf, sizeof sLogPathBuf, "%sData/Logs/%s", sPortRootDir, name);
    return sLogPathBuf;
}

// Renames a settings file of an older name to qvmp.ini, unless one exists.
void portMigrateIni(void) {
    FILE *f = portRootFopen("qvmp.ini", "r");
    if (f) {
        fclose(f);
        return;
    }
    // A qvmp.ini that is there but cannot be opened is still the player's
    // file: a rename here would replace it.
    if (errno != ENOENT) return;
    static const char *const kOldNames[] = {"vantix.ini", "qv.ini"};
    char target[PORT_PATH_MAX];
    snprintf(target, sizeof target, "%s", portRootPath("qvmp.ini"));
    for (const char *old : kOldNames) {
        if (rename(portRootPath(old), target) != 0) continue;
        portConLogf("qv: renamed %s to qvmp.ini\n", old);
        return;
    }
}
