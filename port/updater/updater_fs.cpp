/*
 * Moves, copies, keeps and removes files with POSIX calls, reporting 0 or an errno value. A move
 * and a keep each try one cheap call first, rename or hard link, and fall back to the copy, which
 * builds a temporary beside the target and renames it into place. Removal walks a tree through
 * folder descriptors, so links are deleted and not entered. Nothing here retries a failed step.
 */
#include "updater_fs.h"

#include "updater.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// A staged tree's depth is bounded by its relative paths (UPDATER_MAX_REL);
// this bounds the removal of any tree, whatever made it.
#define UPD_FS_MAX_DEPTH 256

// Zero means success to callers, so a failure that left errno at 0 must still give a nonzero code.
static int errOr(int fallback) { return errno ? errno : fallback; }

// Syncs the folder holding path, so a rename into it survives a power cut.
static void syncFolderOf(const char *path) {
    char dir[UPDATER_MAX_PATH];
    const char *slash = strrchr(path, '/');
    if (!slash) {
        strcpy(dir, ".");
    } else {
        // The root keeps its slash: "/a" gives n = 1 and "/", while "/g/a" gives n = 2 and "/g".
        size_t n = slash == path ? 1 : (size_t)(slash - path);
        if (n >= sizeof dir) return;
        memcpy(dir, path, n);
        dir[n] = '\0';
    }
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

static int writeAll(int fd, const char *p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errOr(EIO);
        }
        // A write may take only part of the buffer; the loop goes on with the rest.
        p += w;
        n -= (size_t)w;
    }
    return 0;
}

// The target changes only at the final rename, so a failure before it leaves any old file there
// untouched.
int updFsCopy(const char *from, const char *to) {
    char tmp[UPDATER_MAX_PATH + 16];
    if ((size_t)snprintf(tmp, sizeof tmp, "%s.qvmp-tmp", to) >= sizeof tmp) return ENAMETOOLONG;
    int in = open(from, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return errOr(EIO);
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(in);
        return err;
    }
    unlink(tmp); // a temporary left by a run that was killed
    // O_EXCL demands a new file, hence the unlink above; mode 0600 holds until the content is
    // complete.
    int out = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        int err = errOr(EIO);
        close(in);
        return err;
    }
    int err = 0;
    // Static to stay off the stack, so two copies must not run at once.
    static char buf[65536];
    for (;;) {
        ssize_t r = read(in, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            err = errOr(EIO);
            break;
        }
        if (r == 0) break;
        if ((err = writeAll(out, buf, (size_t)r)) != 0) break;
    }
    close(in);
    if (!err && fchmod(out, st.st_mode & 07777) != 0) err = errOr(EIO);
    // Data must reach the disk before the rename, or a power cut could leave the final name on an
    // incomplete file.
    if (!err && fsync(out) != 0) err = errOr(EIO);
    if (close(out) != 0 && !err) err = errOr(EIO);
    if (!err && rename(tmp, to) != 0) err = errOr(EIO);
    if (err) {
        unlink(tmp);
        return err;
    }
    syncFolderOf(to);
    return 0;
}

int updFsMove(const char *from, const char *to) {
    if (rename(from, to) == 0) return 0;
    // Only a rename across file systems (EXDEV) is worth a copy; other errors go back to the
    // caller.
    if (errno != EXDEV) return errOr(EIO);
    int err = updFsCopy(from, to);
    if (err) return err;
    // The file is in place; a source that stays behind only costs space.
    unlink(from);
    return 0;
}

int updFsKeep(const char *from, const char *to) {
    if (linkat(AT_FDCWD, from, AT_FDCWD, to, 0) == 0) return 0;
    int err = errOr(EIO);
    // EEXIST is returned as it is, so a file already kept is not replaced by a newer one.
    struct stat st;
    // Some file systems have no hard links: a copy keeps the file as well.
    if (err == EEXIST || lstat(from, &st) != 0 || !S_ISREG(st.st_mode)) return err;
    return updFsCopy(from, to);
}

int updFsMakeDirs(const char *path) {
    char buf[UPDATER_MAX_PATH];
    size_t n = strlen(path);
    if (n >= sizeof buf) return ENAMETOOLONG;
    memcpy(buf, path, n + 1);
    // Each slash is cut in turn: "/g/Data/x" makes "/g", then "/g/Data"; the last part is taken as
    // a file name and not created.
    for (size_t i = 1; i < n; i++) {
        if (buf[i] != '/') continue;
        buf[i] = '\0';
        if (mkdir(buf, 0755) != 0 && errno != EEXIST) {
            int err = errOr(EIO);
            buf[i] = '/';
            return err;
        }
        buf[i] = '/';
    }
    return 0;
}

static int removeAt(int parent, const char *name, int depth) {
    struct stat st;
    // An entry already gone counts as removed, so a removal can be repeated.
    if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errOr(EIO);
    if (!S_ISDIR(st.st_mode)) return unlinkat(parent, name, 0) == 0 || errno == ENOENT ? 0 : errOr(EIO);
    if (depth >= UPD_FS_MAX_DEPTH) return ENAMETOOLONG;
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errOr(EIO);
    // A folder without write permission keeps its entries.
    if ((st.st_mode & S_IRWXU) != S_IRWXU) fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
    DIR *d = fdopendir(fd);
    if (!d) {
        int err = errOr(EIO);
        close(fd);
        return err;
    }
    int err = 0;
    for (;;) {
        errno = 0;
        struct dirent *e = readdir(d);
        if (!e) break;
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        int r = removeAt(dirfd(d), e->d_name, depth + 1);
        // The first error is kept while the other entries are still removed.
        if (r && !err) err = r;
    }
    closedir(d);
    if (unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT && !err) err = errOr(EIO);
    return err;
}

int updFsRemove(const char *path) { return removeAt(AT_FDCWD, path, 0); }

bool updFsExists(const char *path) {
    struct stat st;
    // lstat also finds a link whose target is missing.
    return lstat(path, &st) == 0;
}
