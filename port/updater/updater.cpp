#include "updater.h"

#include "updater_fs.h"

#include <SDL.h>

#include <algorithm>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char **environ;

#define UPD_OLD_SUFFIX ".qvmp-old"
#define UPD_TMP_SUFFIX ".qvmp-tmp"
// Names listed in one staged folder at the most: a folder of endless
// skipped entries (links, empty folders) must not make the listing unbounded.
#define UPD_MAX_LISTED (UPDATER_MAX_FILES * 8)

static const char kInfoTitle[] = "KeldarothMP";
static const char kInfoText[] = "QVMP-Updater is started by KeldarothMP when it installs an update.";
static const char kWarnTitle[] = "KeldarothMP update";
static const char kStillRunningText[] = "KeldarothMP did not close, so the update was not installed.\n"
                                        "Nothing was changed. Try again from SETTINGS > UPDATES.";
static const char kRolledBackText[] = "The update could not be installed, so KeldarothMP was left as it was.\n"
                                      "Data/Logs/updater.log has the details.";

namespace {

struct Entry {
    char rel[UPDATER_MAX_REL]; // relative to the staged folder, parts separated by '/'
    int existed;               // the game had a file of this name before the swap (the swap list's "o")
    int hadOld;                // the old file is kept as ".qvmp-old"
    int moved;                 // the new file is in place
};

Entry sFiles[UPDATER_MAX_FILES];
int sCount;

struct Run {
    UpdaterSeams s;
    FILE *log = nullptr;
    std::string from, to, run, tag;
    std::string marker, journal;
    int markerFd = -1;          // holds the run's lock
    bool resumed = false;       // the swap list of an interrupted run drives this one
    long killAt = 0, steps = 0; // QV_UPDATER_KILLAT
    ~Run() {
        if (log) fclose(log);
        if (markerFd >= 0) close(markerFd);
    }
};

} // namespace

// ---------------------------------------------------------------- defaults

int updaterDoOp(UpdaterOp op, const char *a, const char *b) {
    switch (op) {
    case UPDATER_OP_KEEP_OLD: return updFsKeep(a, b);
    case UPDATER_OP_PLACE: return updFsMove(a, b);
    case UPDATER_OP_RETURN: {
        int err = updFsKeep(a, b);
        return err == EEXIST ? 0 : err;
    }
    case UPDATER_OP_RESTORE: {
        // A file kept but not yet replaced is another name of the game file:
        // rename would leave both names, so the kept name just goes.
        struct stat sa, sb;
        if (lstat(a, &sa) == 0 && lstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
            return unlink(a) == 0 ? 0 : errno;
        return updFsMove(a, b);
    }
    case UPDATER_OP_DELETE: return updFsRemove(a);
    case UPDATER_OP_MAKE_DIRS: return updFsMakeDirs(a);
    }
    return EINVAL;
}

int updaterLaunch(const char *path, const char *dir, int *pidOut) {
    *pidOut = 0;
    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&fa) != 0) return ENOMEM;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        return ENOMEM;
    }
    int err = posix_spawn_file_actions_addchdir_np(&fa, dir);
    // The game gets nothing of ours but the standard streams.
    if (!err) err = posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    if (!err) err = posix_spawnattr_setsigmask(&attr, &none);
    if (!err) err = posix_spawnattr_setsigdefault(&attr, &all);
    if (!err) err = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (!err) {
        char *argv[] = {const_cast<char *>(path), nullptr};
        pid_t pid;
        err = posix_spawn(&pid, path, &fa, &attr, argv, environ);
        if (!err) *pidOut = (int)pid;
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    return err;
}

static bool envOn(const char *name) {
    const char *v = getenv(name);
    return v && v[0] != '0';
}

void updaterShowBox(int warning, const char *title, const char *text) {
    const char *frames = getenv("QV_FRAMES");
    bool shown = false;
    if (!envOn("QV_NOMSGBOX") && !(frames && frames[0]))
        shown = SDL_ShowSimpleMessageBox(warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION, title,
                                         text, nullptr) == 0;
    if (!shown) fprintf(stderr, "%s: %s\n", title, text);
}

// ---------------------------------------------------------------- helpers

static void logf(Run &r, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
static void logf(Run &r, const char *fmt, ...) {
    if (!r.log) return;
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    fprintf(r.log, "%04u-%02u-%02u %02u:%02u:%02u  ", (unsigned)t.tm_year + 1900, (unsigned)t.tm_mon + 1,
            (unsigned)t.tm_mday, (unsigned)t.tm_hour, (unsigned)t.tm_min, (unsigned)t.tm_sec);
    va_list ap;
    va_start(ap, fmt);
    vfprintf(r.log, fmt, ap);
    va_end(ap);
    fputc('\n', r.log);
    fflush(r.log);
}

static void sleepMs(int ms) {
    if (ms <= 0) return;
    struct timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000L};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR) {
    }
}

static long long monoMs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// a + "/" + b, without doubling the slash of the root folder.
static std::string join(const std::string &a, const std::string &b) {
    if (!a.empty() && a.back() == '/') return a + b;
    return a + "/" + b;
}

// Counts the run's steps for QV_UPDATER_KILLAT.
static void step(Run &r) {
    if (r.killAt > 0 && ++r.steps == r.killAt) raise(SIGKILL);
}

static int doOp(Run &r, UpdaterOp op, const char *a, const char *b) {
    step(r);
    return r.s.op(op, a, b);
}

// Retry rule of every move: a file held open for a moment by another program
// (a virus scanner, a file indexer) is retried for about five seconds.
static int retry(Run &r, UpdaterOp op, const char *a, const char *b) {
    int err = 0;
    for (int k = 0; k < UPDATER_RETRY_ATTEMPTS; k++) {
        err = doOp(r, op, a, b);
        if (!err) return 0;
        if (k + 1 < UPDATER_RETRY_ATTEMPTS) sleepMs(r.s.retryPauseMs);
    }
    return err;
}

static std::string programDirOfSelf(void) {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    buf[n] = '\0';
    char *slash = strrchr(buf, '/');
    if (!slash) return "";
    if (slash == buf) slash[1] = '\0';
    else *slash = '\0';
    return buf;
}

static std::string realPath(const std::string &p) {
    char *c = realpath(p.c_str(), nullptr);
    if (!c) return "";
    std::string out = c;
    free(c);
    return out;
}

// The game folder and the staged folder come from the command line, so both
// are checked against where this program lies before anything is touched: the
// game folder must be the program's own folder, or the folder whose
// Data/Updates holds it (where the update client starts its copy); the staged
// folder must be one folder directly inside that game folder's Data/Updates.
// Everything the run touches is then a path below those two.
static bool checkFolders(Run &r, const char *fromArg, const char *toArg) {
    std::string self = realPath(r.s.programDir ? r.s.programDir : programDirOfSelf());
    std::string to = realPath(toArg);
    if (self.empty() || to.empty()) return false;
    if (self != to && self != join(to, "Data/Updates")) return false;
    std::string prefix = join(toArg, "Data/Updates/");
    std::string from = fromArg;
    if (from.compare(0, prefix.size(), prefix) != 0) return false;
    std::string tag = from.substr(prefix.size());
    if (tag.empty() || tag == "." || tag == ".." || tag.find('/') != std::string::npos) return false;
    r.to = to;
    r.from = join(to, "Data/Updates/" + tag);
    r.tag = tag;
    r.marker = join(to, UPDATER_MARKER);
    r.journal = join(to, UPDATER_JOURNAL);
    return true;
}

// ---------------------------------------------------------------- wait

// The game's process has ended when it is gone or only a zombie (exited, not
// yet reaped by whoever started it).
static bool processEnded(pid_t pid) {
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    char path[64], buf[512];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE *f = fopen(path, "re");
    if (!f) return true;
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = '\0';
    const char *p = strrchr(buf, ')');
    return p && p[1] == ' ' && (p[2] == 'Z' || p[2] == 'X');
}

// True when the game has ended within the limit.
static bool waitForGame(pid_t pid, int limitMs) {
    int fd = (int)syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        // A process descriptor becomes readable when the process exits, reaped or not.
        struct pollfd p = {fd, POLLIN, 0};
        long long end = monoMs() + limitMs;
        int rc;
        for (;;) {
            long long left = end - monoMs();
            rc = poll(&p, 1, left > 0 ? (int)left : 0);
            if (rc >= 0 || errno != EINTR) break;
        }
        close(fd);
        return rc != 0;
    }
    if (errno == ESRCH) return true;
    // No process descriptors (an old kernel): look every 50 ms.
    long long end = monoMs() + limitMs;
    while (!processEnded(pid)) {
        if (monoMs() >= end) return false;
        sleepMs(50);
    }
    return true;
}

// ---------------------------------------------------------------- collect

static bool endsWith(const char *s, const char *suffix) {
    size_t n = strlen(s), m = strlen(suffix);
    return n >= m && memcmp(s + n - m, suffix, m) == 0;
}

// Adds the files under from/rel to the list, each folder's names in byte
// order (the list order drives the swap and its rollback, and the order in
// which a folder lists its names varies). False when the tree does not fit:
// more than UPDATER_MAX_FILES files, or a path too long for the limits.
static bool collect(Run &r, const std::string &rel) {
    std::string dir = rel.empty() ? r.from : join(r.from, rel);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return true; // a folder that cannot be listed adds nothing
    DIR *d = fdopendir(fd);
    if (!d) {
        close(fd);
        return true;
    }
    std::vector<std::string> names;
    bool ok = true;
    for (struct dirent *e; (e = readdir(d)) != nullptr;) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        if (names.size() >= UPD_MAX_LISTED) {
            logf(r, "the staged folder %s holds too many entries", dir.c_str());
            ok = false;
            break;
        }
        names.push_back(e->d_name);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string &a, const std::string &b) { return strcmp(a.c_str(), b.c_str()) < 0; });
    for (size_t i = 0; ok && i < names.size(); i++) {
        const std::string &name = names[i];
        std::string childRel = rel.empty() ? name : rel + "/" + name;
        size_t longest = std::max(r.from.size(), r.to.size()) + 1 + childRel.size() + sizeof UPD_OLD_SUFFIX +
                         sizeof UPD_TMP_SUFFIX;
        if (childRel.size() >= UPDATER_MAX_REL || longest >= UPDATER_MAX_PATH) {
            logf(r, "the staged path %s is too long", childRel.c_str());
            ok = false;
            break;
        }
        struct stat st;
        if (fstatat(dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            ok = collect(r, childRel);
        } else if (!S_ISREG(st.st_mode) || endsWith(name.c_str(), UPD_OLD_SUFFIX) ||
                   endsWith(name.c_str(), UPD_TMP_SUFFIX) || strchr(name.c_str(), '\n')) {
            // A link would put its target's contents (anything on the
            // machine) into the game folder; the installer's own names would
            // take the place of a file kept for the rollback; the swap list
            // holds one name a line.
            logf(r, "skipped %s", childRel.c_str());
        } else if (sCount >= UPDATER_MAX_FILES) {
            ok = false;
        } else {
            Entry &en = sFiles[sCount++];
            memcpy(en.rel, childRel.c_str(), childRel.size() + 1);
            en.existed = updFsExists(join(r.to, childRel).c_str());
            en.hadOld = 0;
            en.moved = 0;
        }
    }
    closedir(d);
    return ok;
}

// ---------------------------------------------------------------- swap list

// The swap list: a first line naming the format, then one line a file: "o "
// (the game had a file of that name) or "n " (it had none) and the relative
// path. Written beside and renamed, synced, so it is whole or absent.
static const char kJournalHead[] = "qvmp-swap-list 1";

static int writeJournal(Run &r) {
    std::string text = std::string(kJournalHead) + "\n";
    for (int i = 0; i < sCount; i++) text += std::string(sFiles[i].existed ? "o " : "n ") + sFiles[i].rel + "\n";
    std::string tmp = r.journal + UPD_TMP_SUFFIX;
    step(r);
    unlink(tmp.c_str());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return errno ? errno : EIO;
    int err = 0;
    for (size_t off = 0; off < text.size() && !err;) {
        ssize_t w = write(fd, text.data() + off, text.size() - off);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) err = w < 0 ? errno : EIO;
        else off += (size_t)w;
    }
    if (!err && fsync(fd) != 0) err = errno;
    if (close(fd) != 0 && !err) err = errno;
    if (!err && rename(tmp.c_str(), r.journal.c_str()) != 0) err = errno;
    if (err) {
        unlink(tmp.c_str());
        return err;
    }
    std::string dir = join(r.to, "Data/Updates");
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return 0;
}

// Reads the swap list of an interrupted run into sFiles. False when it is
// not one this program wrote (then it is of no use and is removed).
static bool readJournal(Run &r) {
    FILE *f = fopen(r.journal.c_str(), "re");
    if (!f) return false;
    char line[UPDATER_MAX_REL + 8];
    bool ok = fgets(line, sizeof line, f) && !strcmp(line, std::string(kJournalHead).append("\n").c_str());
    while (ok && fgets(line, sizeof line, f)) {
        size_t n = strlen(line);
        if (n < 4 || line[n - 1] != '\n' || (line[0] != 'o' && line[0] != 'n') || line[1] != ' ' ||
            sCount >= UPDATER_MAX_FILES) {
            ok = false;
            break;
        }
        line[n - 1] = '\0';
        const char *rel = line + 2;
        // Only paths below the two folders, as the collection makes them.
        if (strlen(rel) >= UPDATER_MAX_REL || rel[0] == '/' || strstr(rel, "..") || endsWith(rel, UPD_OLD_SUFFIX) || endsWith(rel, UPD_TMP_SUFFIX) ||
            std::max(r.from.size(), r.to.size()) + 2 + strlen(rel) + sizeof UPD_OLD_SUFFIX + sizeof UPD_TMP_SUFFIX >=
                UPDATER_MAX_PATH) {
            ok = false;
            break;
        }
        Entry &en = sFiles[sCount++];
        memcpy(en.rel, rel, strlen(rel) + 1);
        en.existed = line[0] == 'o';
        en.hadOld = 0;
        en.moved = 0;
    }
    fclose(f);
    return ok && sCount > 0;
}

// ---------------------------------------------------------------- marker

// The marker is the client's; a run started without one (by hand) writes one
// naming the staged tag, so the game's start never takes the staged release
// for leftovers. The run holds an exclusive lock on it while it works.
static bool lockMarker(Run &r) {
    updFsMakeDirs(r.marker.c_str());
    int fd = open(r.marker.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        fd = open(r.marker.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            std::string text = "\n" + r.tag + "\n";
            if (write(fd, text.data(), text.size()) != (ssize_t)text.size()) {
                // A short marker only makes the game's report vaguer.
            }
        }
    }
    if (fd < 0) return true; // no marker can be had: the run works without the lock
    // The game only tests the lock for a moment: a few tries ride that out.
    for (int k = 0; k < 40; k++) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            r.markerFd = fd;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            close(fd);
            return true;
        }
        sleepMs(50);
    }
    close(fd);
    return false;
}

// The restarted game has written the handshake line after the marker's two.
static bool gameStarted(Run &r) {
    FILE *f = fopen(r.marker.c_str(), "re");
    if (!f) return false;
    char line[128];
    bool found = false;
    for (int n = 0; !found && fgets(line, sizeof line, f); n++)
        found = n >= 2 && !strcmp(line, UPDATER_STARTED_LINE "\n");
    fclose(f);
    return found;
}

// ---------------------------------------------------------------- swap

static int launchGame(Run &r, int *pid) {
    std::string path = join(r.to, r.run);
    step(r);
    *pid = 0;
    int err = r.s.launch(path.c_str(), r.to.c_str(), pid);
    if (err) logf(r, "can't start %s (error %lu)", path.c_str(), (unsigned long)err);
    else logf(r, "started %s", path.c_str());
    return err;
}

static void launchGame(Run &r) {
    int pid;
    launchGame(r, &pid);
}

// Temporaries a killed copy left beside a game file or its kept file.
static void removeTemporaries(Run &r, const std::string &dst) {
    for (const std::string &t : {dst + UPD_TMP_SUFFIX, dst + UPD_OLD_SUFFIX UPD_TMP_SUFFIX})
        if (updFsExists(t.c_str())) doOp(r, UPDATER_OP_DELETE, t.c_str(), nullptr);
}

// The swap is finished or undone: the swap list goes last.
static void removeJournal(Run &r) {
    step(r);
    unlink(r.journal.c_str());
}

// Undoes every move so far, from the last entry to the first, and goes on
// past a file that cannot be restored. What was moved is read from the disk,
// so a resumed run undoes the moves of the run it resumes: a file no longer
// staged is in place, a ".qvmp-old" is the old file. A new file goes back to
// the staged folder first, so that the folder is whole again.
static int rollBack(Run &r) {
    int failed = 0;
    for (int i = sCount - 1; i >= 0; i--) {
        Entry &en = sFiles[i];
        std::string src = join(r.from, en.rel), dst = join(r.to, en.rel), old = dst + UPD_OLD_SUFFIX;
        bool moved = !updFsExists(src.c_str()) && updFsExists(dst.c_str());
        bool hadOld = en.existed && updFsExists(old.c_str());
        if (moved) {
            doOp(r, UPDATER_OP_MAKE_DIRS, src.c_str(), nullptr);
            int err = doOp(r, UPDATER_OP_RETURN, dst.c_str(), src.c_str());
            if (err)
                logf(r, "ROLLBACK: can't return %s to the staged folder (error %lu)", dst.c_str(),
                     (unsigned long)err);
        }
        int err = 0;
        if (hadOld) {
            // The kept file is renamed over the game file, new or (not moved
            // yet) old: the game file never goes missing.
            err = retry(r, UPDATER_OP_RESTORE, old.c_str(), dst.c_str());
        } else if (!en.existed && updFsExists(dst.c_str())) {
            // The game had no such file: whatever stands there is the release's.
            err = doOp(r, UPDATER_OP_DELETE, dst.c_str(), nullptr);
        }
        if (err) {
            logf(r, "ROLLBACK: can't restore %s (error %lu)", dst.c_str(), (unsigned long)err);
            failed++;
            continue;
        }
        removeTemporaries(r, dst);
        en.moved = 0;
        en.hadOld = 0;
    }
    // Nothing is left to resume, even where a file could not be restored:
    // the log names it, and a list kept would start the swap over and over.
    removeJournal(r);
    if (failed) logf(r, "rolled back, but %d file(s) could not be restored", failed);
    else logf(r, "rolled back: the game is as it was");
    r.s.box(1, kWarnTitle, kRolledBackText);
    launchGame(r);
    return 1;
}

// Every file in place: the kept files, the temporaries, the staged folder
// and the swap list go.
static int commit(Run &r) {
    for (int i = 0; i < sCount; i++) {
        std::string dst = join(r.to, sFiles[i].rel), old = dst + UPD_OLD_SUFFIX;
        if (updFsExists(old.c_str())) doOp(r, UPDATER_OP_DELETE, old.c_str(), nullptr);
        removeTemporaries(r, dst);
    }
    doOp(r, UPDATER_OP_DELETE, r.from.c_str(), nullptr);
    removeJournal(r);
    logf(r, "installed %d file(s)", sCount);
    return 0;
}

// Waits for the restarted game's handshake. False when the game ended
// without it, or is still silent at the limit (it is then killed).
static bool awaitFirstFrame(Run &r, int pid) {
    long long end = monoMs() + r.s.startLimitMs;
    for (;;) {
        if (gameStarted(r)) return true;
        if (pid > 0) {
            int status = 0;
            pid_t w = waitpid((pid_t)pid, &status, WNOHANG);
            if (w == (pid_t)pid) {
                if (gameStarted(r)) return true; // it said so, then ended
                if (WIFSIGNALED(status))
                    logf(r, "the new game ended (signal %d) before its first frame", WTERMSIG(status));
                else
                    logf(r, "the new game ended (exit %d) before its first frame", WEXITSTATUS(status));
                return false;
            }
        }
        if (monoMs() >= end) {
            logf(r, "the new game did not reach its first frame within %d s", (r.s.startLimitMs + 999) / 1000);
            if (pid > 0) {
                kill((pid_t)pid, SIGKILL);
                waitpid((pid_t)pid, nullptr, 0);
            }
            return false;
        }
        sleepMs(50);
    }
}

static int swapIn(Run &r) {
    for (int i = 0; i < sCount; i++) {
        Entry &en = sFiles[i];
        std::string src = join(r.from, en.rel), dst = join(r.to, en.rel), old = dst + UPD_OLD_SUFFIX;
        if (r.resumed && !updFsExists(src.c_str()) && updFsExists(dst.c_str())) {
            en.moved = 1; // placed by the run this one resumes
            en.hadOld = en.existed && updFsExists(old.c_str());
            continue;
        }
        if (r.resumed && en.existed && updFsExists(old.c_str())) {
            // Kept by the run this one resumes: the kept file is the old
            // one, whatever a half-done copy left at the game file's name.
            en.hadOld = 1;
        } else if (en.existed && updFsExists(dst.c_str())) {
            doOp(r, UPDATER_OP_DELETE, old.c_str(), nullptr); // stale, from an interrupted run
            int err = retry(r, UPDATER_OP_KEEP_OLD, dst.c_str(), old.c_str());
            if (err) {
                logf(r, "can't move %s aside (error %lu)", dst.c_str(), (unsigned long)err);
                return rollBack(r);
            }
            en.hadOld = 1;
        }
        doOp(r, UPDATER_OP_MAKE_DIRS, dst.c_str(), nullptr);
        int err = retry(r, UPDATER_OP_PLACE, src.c_str(), dst.c_str());
        if (err) {
            logf(r, "can't put %s in place (error %lu)", dst.c_str(), (unsigned long)err);
            return rollBack(r);
        }
        en.moved = 1;
        logf(r, "  %s", en.rel);
    }
    // The old files stay until the new game has shown it runs.
    int pid = 0;
    if (launchGame(r, &pid) != 0 || !awaitFirstFrame(r, pid)) {
        logf(r, "the new release does not start: putting the old files back");
        return rollBack(r);
    }
    return commit(r);
}

// ---------------------------------------------------------------- run

UpdaterSeams updaterSeamsOrDefaults(const UpdaterSeams *seams) {
    UpdaterSeams s = seams ? *seams : UpdaterSeams{};
    if (!s.op) s.op = updaterDoOp;
    if (!s.launch) s.launch = updaterLaunch;
    if (!s.box) s.box = updaterShowBox;
    if (s.waitLimitMs <= 0) s.waitLimitMs = UPDATER_WAIT_MS;
    if (s.startLimitMs <= 0) s.startLimitMs = UPDATER_START_LIMIT_MS;
    if (s.retryPauseMs == 0) s.retryPauseMs = UPDATER_RETRY_PAUSE_MS;
    return s;
}

int updaterRun(int argc, const char *const *argv, const UpdaterSeams *seams) {
    Run r;
    r.s = updaterSeamsOrDefaults(seams);
    sCount = 0;
    const char *killAt = getenv("QV_UPDATER_KILLAT");
    r.killAt = killAt ? strtol(killAt, nullptr, 10) : 0;

    // An argument vector, read as pairs while a full pair remains.
    const char *from = nullptr, *to = nullptr, *run = "QVMP";
    unsigned long wait = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const char *key = argv[i], *val = argv[i + 1];
        if (!strcmp(key, "--wait")) {
            char *end;
            errno = 0;
            wait = strtoul(val, &end, 10);
            // Anything but a plain pid of this system waits for nothing.
            if (errno || *end || val[0] < '0' || val[0] > '9' || wait > INT_MAX) wait = 0;
        } else if (!strcmp(key, "--from")) {
            from = val;
        } else if (!strcmp(key, "--to")) {
            to = val;
        } else if (!strcmp(key, "--run")) {
            run = val;
        }
    }
    if (argc < 3 || !from || !to || strchr(run, '/') || strchr(run, '\\') || !checkFolders(r, from, to)) {
        r.s.box(0, kInfoTitle, kInfoText);
        return 2;
    }
    r.run = run;

    std::string logPath = join(r.to, "Data/Logs/updater.log");
    updFsMakeDirs(logPath.c_str());
    r.log = fopen(logPath.c_str(), "ae");
    logf(r, "update from %s into %s", r.from.c_str(), r.to.c_str());
    if (!lockMarker(r)) {
        logf(r, "another QVMP-Updater is at work on %s: nothing changed", r.to.c_str());
        return 1;
    }

    if (wait != 0) {
        if (!waitForGame((pid_t)wait, r.s.waitLimitMs)) {
            logf(r, "the game (pid %lu) is still running after a minute: nothing changed", wait);
            r.s.box(1, kWarnTitle, kStillRunningText);
            return 1;
        }
        logf(r, "the game has closed");
    }

    if (updFsExists(r.journal.c_str())) {
        if (!readJournal(r)) {
            logf(r, "the swap list %s is unreadable: removed", r.journal.c_str());
            unlink(r.journal.c_str());
            launchGame(r);
            return 1;
        }
        r.resumed = true;
        logf(r, "resuming an interrupted swap of %d file(s)", sCount);
        // The new game already reached its first frame: only the clean-up was left.
        if (gameStarted(r)) {
            commit(r);
            launchGame(r);
            return 0;
        }
        return swapIn(r);
    }

    if (!collect(r, "") || sCount == 0) {
        logf(r, "the staged folder is empty or too big (%d files): nothing changed", sCount);
        launchGame(r);
        return 1;
    }
    int err = writeJournal(r);
    if (err) {
        logf(r, "can't write %s (error %lu): nothing changed", r.journal.c_str(), (unsigned long)err);
        r.s.box(1, kWarnTitle, kRolledBackText);
        launchGame(r);
        return 1;
    }
    return swapIn(r);
}
