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
#include <sys/stat.h>
#include <sys/syscall.h>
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
    int hadOld;                // the old file is kept as ".qvmp-old"
    int moved;                 // the new file is in place
};

Entry sFiles[UPDATER_MAX_FILES];
int sCount;

struct Run {
    UpdaterSeams s;
    FILE *log = nullptr;
    std::string from, to, run;
    ~Run() {
        if (log) fclose(log);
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
    case UPDATER_OP_RESTORE: return updFsMove(a, b);
    case UPDATER_OP_DELETE: return updFsRemove(a);
    case UPDATER_OP_MAKE_DIRS: return updFsMakeDirs(a);
    }
    return EINVAL;
}

int updaterLaunch(const char *path, const char *dir) {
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

// Retry rule of every move: a file held open for a moment by another program
// (a virus scanner, a file indexer) is retried for about five seconds.
static int retry(Run &r, UpdaterOp op, const char *a, const char *b) {
    int err = 0;
    for (int k = 0; k < UPDATER_RETRY_ATTEMPTS; k++) {
        err = r.s.op(op, a, b);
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
                   endsWith(name.c_str(), UPD_TMP_SUFFIX)) {
            // A link would put its target's contents (anything on the
            // machine) into the game folder; the installer's own names would
            // take the place of a file kept for the rollback.
            logf(r, "skipped %s", childRel.c_str());
        } else if (sCount >= UPDATER_MAX_FILES) {
            ok = false;
        } else {
            Entry &en = sFiles[sCount++];
            memcpy(en.rel, childRel.c_str(), childRel.size() + 1);
            en.hadOld = 0;
            en.moved = 0;
        }
    }
    closedir(d);
    return ok;
}

// ---------------------------------------------------------------- swap

static void launchGame(Run &r) {
    std::string path = join(r.to, r.run);
    int err = r.s.launch(path.c_str(), r.to.c_str());
    if (err) logf(r, "can't start %s (error %lu)", path.c_str(), (unsigned long)err);
    else logf(r, "started %s", path.c_str());
}

// Undoes every move so far, from the last entry to the first, and goes on
// past a file that cannot be restored. A new file goes back to the staged
// folder first, so that the folder is whole again.
static int rollBack(Run &r) {
    int failed = 0;
    for (int i = sCount - 1; i >= 0; i--) {
        Entry &en = sFiles[i];
        std::string src = join(r.from, en.rel), dst = join(r.to, en.rel), old = dst + UPD_OLD_SUFFIX;
        if (en.moved) {
            r.s.op(UPDATER_OP_MAKE_DIRS, src.c_str(), nullptr);
            int err = r.s.op(UPDATER_OP_RETURN, dst.c_str(), src.c_str());
            if (err)
                logf(r, "ROLLBACK: can't return %s to the staged folder (error %lu)", dst.c_str(),
                     (unsigned long)err);
            // The kept file is renamed over the new one: the game file never goes missing.
            err = en.hadOld ? retry(r, UPDATER_OP_RESTORE, old.c_str(), dst.c_str())
                            : r.s.op(UPDATER_OP_DELETE, dst.c_str(), nullptr);
            if (err) {
                logf(r, "ROLLBACK: can't restore %s (error %lu)", dst.c_str(), (unsigned long)err);
                failed++;
                continue;
            }
            en.moved = 0;
            en.hadOld = 0;
        } else if (en.hadOld) {
            // The game file was never replaced: only the kept name goes.
            r.s.op(UPDATER_OP_DELETE, old.c_str(), nullptr);
            en.hadOld = 0;
        }
    }
    if (failed) logf(r, "rolled back, but %d file(s) could not be restored", failed);
    else logf(r, "rolled back: the game is as it was");
    r.s.box(1, kWarnTitle, kRolledBackText);
    launchGame(r);
    return 1;
}

static int swapIn(Run &r) {
    for (int i = 0; i < sCount; i++) {
        Entry &en = sFiles[i];
        std::string src = join(r.from, en.rel), dst = join(r.to, en.rel), old = dst + UPD_OLD_SUFFIX;
        if (updFsExists(dst.c_str())) {
            r.s.op(UPDATER_OP_DELETE, old.c_str(), nullptr); // stale, from an interrupted run
            int err = retry(r, UPDATER_OP_KEEP_OLD, dst.c_str(), old.c_str());
            if (err) {
                logf(r, "can't move %s aside (error %lu)", dst.c_str(), (unsigned long)err);
                return rollBack(r);
            }
            en.hadOld = 1;
        }
        r.s.op(UPDATER_OP_MAKE_DIRS, dst.c_str(), nullptr);
        int err = retry(r, UPDATER_OP_PLACE, src.c_str(), dst.c_str());
        if (err) {
            logf(r, "can't put %s in place (error %lu)", dst.c_str(), (unsigned long)err);
            return rollBack(r);
        }
        en.moved = 1;
        logf(r, "  %s", en.rel);
    }
    for (int i = 0; i < sCount; i++) {
        if (!sFiles[i].hadOld) continue;
        std::string old = join(r.to, sFiles[i].rel) + UPD_OLD_SUFFIX;
        r.s.op(UPDATER_OP_DELETE, old.c_str(), nullptr);
    }
    r.s.op(UPDATER_OP_DELETE, r.from.c_str(), nullptr);
    logf(r, "installed %d file(s)", sCount);
    launchGame(r);
    return 0;
}

// ---------------------------------------------------------------- run

int updaterRun(int argc, const char *const *argv, const UpdaterSeams *seams) {
    Run r;
    r.s = seams ? *seams : UpdaterSeams{};
    if (!r.s.op) r.s.op = updaterDoOp;
    if (!r.s.launch) r.s.launch = updaterLaunch;
    if (!r.s.box) r.s.box = updaterShowBox;
    if (r.s.waitLimitMs <= 0) r.s.waitLimitMs = UPDATER_WAIT_MS;
    if (r.s.retryPauseMs < 0) r.s.retryPauseMs = UPDATER_RETRY_PAUSE_MS;
    sCount = 0;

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

    if (wait != 0) {
        if (!waitForGame((pid_t)wait, r.s.waitLimitMs)) {
            logf(r, "the game (pid %lu) is still running after a minute: nothing changed", wait);
            r.s.box(1, kWarnTitle, kStillRunningText);
            return 1;
        }
        logf(r, "the game has closed");
    }

    if (!collect(r, "") || sCount == 0) {
        logf(r, "the staged folder is empty or too big (%d files): nothing changed", sCount);
        launchGame(r);
        return 1;
    }
    return swapIn(r);
}
