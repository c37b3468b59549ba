// Whole-file writes through a temporary file beside the target. The player's
// file is only ever replaced by a rename of a complete, synced copy, so a
// kill, a full disk or a power cut leaves the old contents or the new ones.
#include "port_file.h"

#include "port_console.h"
#include "port_paths.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#define FILE_TMP_SUFFIX ".tmp"
// Links followed to reach the real file; more means a loop.
#define FILE_LINK_HOPS_MAX 16
#define FILE_TEXT_FIRST_BYTES 8192
// How long a writer waits for its turn in a folder, and how often it looks.
#define FILE_TURN_WAIT_MS 10000
#define FILE_TURN_POLL_MS 5

static PortFileStep sFailStep = PORT_FILE_STEP_NONE;
static int sFailErr;

static bool fileStepFails(PortFileStep step) {
    if (sFailStep != step) return false;
    errno = sFailErr;
    return true;
}

// The file a path names once its symbolic links are followed (a link that
// names no file yet still leads to where that file will be).
static bool fileResolve(const char *path, char *out, size_t n) {
    char cur[PORT_PATH_MAX];
    if (snprintf(cur, sizeof cur, "%s", path) >= (int)sizeof cur) return false;
    for (int hop = 0;; hop++) {
        struct stat st;
        if (lstat(cur, &st) != 0 || !S_ISLNK(st.st_mode)) break;
        if (hop == FILE_LINK_HOPS_MAX) return false;
        char target[PORT_PATH_MAX];
        ssize_t k = readlink(cur, target, sizeof target - 1);
        if (k <= 0 || k >= (ssize_t)sizeof target - 1) return false;
        target[k] = '\0';
        char next[PORT_PATH_MAX];
        const char *slash = strrchr(cur, '/');
        int dirLen = target[0] == '/' || !slash ? 0 : (int)(slash - cur) + 1;
        if (snprintf(next, sizeof next, "%.*s%s", dirLen, cur, target) >= (int)sizeof next) return false;
        memcpy(cur, next, sizeof cur);
    }
    return snprintf(out, n, "%s", cur) < (int)n;
}

bool portFileTempPath(const char *path, char *out, size_t n) {
    char target[PORT_PATH_MAX];
    if (!path || !fileResolve(path, target, sizeof target)) return false;
    return snprintf(out, n, "%s%s", target, FILE_TMP_SUFFIX) < (int)n;
}

// A temporary file for target, made afresh: one left by a run that was
// killed is removed first, and an existing name is never written through.
static int fileCreateTemp(const char *tmp) {
    if (fileStepFails(PORT_FILE_STEP_CREATE)) return -1;
    unlink(tmp);
    return open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// Writes, flushes, (in place: cuts the file to the new length,) syncs and
// closes; the name of the step that failed, or null. The stream is closed
// either way.
static const char *fileWriteSteps(FILE *f, const void *data, size_t len, bool cutToLength) {
    const char *failed = nullptr;
    if (fileStepFails(PORT_FILE_STEP_WRITE) || (len > 0 && fwrite(data, 1, len, f) != len)) failed = "write";
    else if (fileStepFails(PORT_FILE_STEP_FLUSH) || fflush(f) != 0) failed = "flush";
    else if (cutToLength && ftruncate(fileno(f), (off_t)len) != 0) failed = "truncate";
    // A file system that cannot sync (EINVAL) has nothing more to give.
    else if (fileStepFails(PORT_FILE_STEP_SYNC) || (fsync(fileno(f)) != 0 && errno != EINVAL)) failed = "sync";
    int err = errno;
    bool closeFailed = fileStepFails(PORT_FILE_STEP_CLOSE);
    if (fclose(f) != 0) closeFailed = true;
    if (!failed && closeFailed) failed = "close";
    else errno = err;
    return failed;
}

static int fileOpenFolder(const char *target) {
    char dir[PORT_PATH_MAX];
    const char *slash = strrchr(target, '/');
    if (!slash) snprintf(dir, sizeof dir, ".");
    else snprintf(dir, sizeof dir, "%.*s", slash == target ? 1 : (int)(slash - target), target);
    return open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Writers in one folder take turns, from the temporary file's creation to
// its rename. Two processes writing the same file (two copies of the game in
// one folder, test processes side by side) would otherwise remove each
// other's temporary file mid-write: one then renames the other's unfinished
// file over the player's, or finds the name taken and reports the folder
// unwritable. The turn is the folder's lock, which a writer's end (even a
// kill) gives back; a writer that waits too long writes anyway. The folder's
// descriptor, or -1.
static int fileTakeTurn(const char *target) {
    int fd = fileOpenFolder(target);
    if (fd < 0) return -1;
    for (int waited = 0; flock(fd, LOCK_EX | LOCK_NB) != 0; waited += FILE_TURN_POLL_MS) {
        if (errno != EWOULDBLOCK && errno != EINTR) break; // no locks on this file system
        if (waited >= FILE_TURN_WAIT_MS) {
            portConLogf("qv: files: %s: another writer kept the folder for %d s - writing anyway\n", target,
                        FILE_TURN_WAIT_MS / 1000);
            break;
        }
        usleep(FILE_TURN_POLL_MS * 1000);
    }
    return fd;
}

// The folder entry of the rename reaches the disk too; the turn ends.
static void fileEndTurn(int folder, bool sync) {
    if (folder < 0) return;
    int saved = errno;
    if (sync) fsync(folder);
    close(folder);
    errno = saved;
}

// Folders that refuse new files but hold a file the player may write (a
// shared install, a read-only folder with a writable settings file): the
// file is rewritten where it is, without the temporary file's protection.
static PortFileResult fileRewriteInPlace(const char *target, const void *data, size_t len, int why) {
    int fd = open(target, O_WRONLY | O_CLOEXEC);
    FILE *f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!f) {
        if (fd >= 0) close(fd);
        errno = why;
        return PORT_FILE_NOT_WRITABLE;
    }
    portConLogf("qv: files: the folder of %s refuses new files (%s) - rewriting the file in place\n", target,
                strerror(why));
    if (const char *step = fileWriteSteps(f, data, len, true)) {
        portConLogf("qv: files: %s: %s failed (%s) - the file may be incomplete\n", target, step, strerror(errno));
        return PORT_FILE_WRITE_FAILED;
    }
    return PORT_FILE_WRITTEN_IN_PLACE;
}

static bool fileRefusedByFolder(int err) { return err == EACCES || err == EPERM || err == EROFS; }

PortFileResult portFileWriteWhole(const char *path, const void *data, size_t len) {
    char target[PORT_PATH_MAX], tmp[PORT_PATH_MAX + sizeof FILE_TMP_SUFFIX];
    if (!path || !fileResolve(path, target, sizeof target) || !portFileTempPath(target, tmp, sizeof tmp)) {
        errno = ENAMETOOLONG;
        return PORT_FILE_NOT_WRITABLE;
    }
    const int folder = fileTakeTurn(target);
    struct stat st;
    bool had = stat(target, &st) == 0 && S_ISREG(st.st_mode);
    int fd = fileCreateTemp(tmp);
    if (fd < 0) {
        int err = errno;
        PortFileResult r = had && fileRefusedByFolder(err) ? fileRewriteInPlace(target, data, len, err)
                                                           : PORT_FILE_NOT_WRITABLE;
        fileEndTurn(folder, false);
        if (r == PORT_FILE_NOT_WRITABLE) errno = err;
        return r;
    }
    // The player's permission bits, not the process's defaults.
    if (had) fchmod(fd, st.st_mode & 07777);
    FILE *f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(tmp);
        fileEndTurn(folder, false);
        return PORT_FILE_NOT_WRITABLE;
    }
    const char *step = fileWriteSteps(f, data, len, false);
    if (!step && (fileStepFails(PORT_FILE_STEP_RENAME) || rename(tmp, target) != 0)) step = "rename";
    if (step) {
        int err = errno;
        unlink(tmp);
        fileEndTurn(folder, false);
        portConLogf("qv: files: %s: %s failed (%s) - the old file is kept\n", target, step, strerror(err));
        errno = err;
        return PORT_FILE_WRITE_FAILED;
    }
    fileEndTurn(folder, true);
    return PORT_FILE_WRITTEN;
}

bool portFileCanWrite(const char *path) {
    char target[PORT_PATH_MAX], tmp[PORT_PATH_MAX + sizeof FILE_TMP_SUFFIX];
    if (!path || !fileResolve(path, target, sizeof target) || !portFileTempPath(target, tmp, sizeof tmp)) return false;
    const int folder = fileTakeTurn(target);
    int fd = fileCreateTemp(tmp);
    if (fd >= 0) {
        close(fd);
        unlink(tmp);
    }
    fileEndTurn(folder, false);
    if (fd >= 0) return true;
    fd = open(target, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// --- Text gathered for a write -----------------------------------------------------

static void fileTextAppend(PortFileText *t, const char *s, size_t n) {
    if (t->failed) return;
    if (t->len + n > t->cap) {
        size_t cap = t->cap ? t->cap : FILE_TEXT_FIRST_BYTES;
        while (cap < t->len + n) cap *= 2;
        char *grown = (char *)realloc(t->text, cap);
        if (!grown) {
            t->failed = true;
            return;
        }
        t->text = grown;
        t->cap = cap;
    }
    memcpy(t->text + t->len, s, n);
    t->len += n;
}

void portFileTextAdd(PortFileText *t, const char *s) { fileTextAppend(t, s, strlen(s)); }

void portFileTextAddf(PortFileText *t, const char *fmt, ...) {
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    if (n < 0 || n >= (int)sizeof line) {
        t->failed = true;  // a cut line would change what the file says
        return;
    }
    fileTextAppend(t, line, (size_t)n);
}

PortFileResult portFileTextCommit(PortFileText *t, const char *path) {
    PortFileResult r = t->failed ? PORT_FILE_WRITE_FAILED : portFileWriteWhole(path, t->text ? t->text : "", t->len);
    portFileTextDrop(t);
    return r;
}

void portFileTextDrop(PortFileText *t) {
    free(t->text);
    memset(t, 0, sizeof *t);
}

// --- Reading -------------------------------------------------------------------------

void portFileSkipBom(FILE *f) {
    if (!f) return;
    unsigned char b[3];
    if (fread(b, 1, sizeof b, f) == sizeof b && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return;
    rewind(f);
}

void portFileTestFailStep(PortFileStep step, int err) {
    sFailStep = step;
    sFailErr = err;
}
