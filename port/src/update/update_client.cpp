// The update client's state record, its operations, the per-frame tick and
// the hand-over to QVMP-Updater. One worker thread at a time (sBusy); the
// record is only touched under sLock.
//
// After a hand-over the game's first ticks settle the update before anything
// else: while QVMP-Updater is at work (it holds the marker's lock) the new
// release tells it that it reached its first frame; a swap list left by an
// installer that was stopped has the installer run again on the kept staged
// release (the game quits for it); only when neither remains is the result
// reported and Data/Updates deleted.
#include "update/update.h"
#include "updater/updater.h"
#include "port_console.h"
#include "port_crash.h"
#include "port_overlay.h"
#include "port_settings.h"
#include "port_video.h"

#include <atomic>
#include <curl/curl.h>
#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static PortUpdateInfo sInfo;
static pthread_mutex_t sLock = PTHREAD_MUTEX_INITIALIZER;
static char sAssetUrl[512], sAssetSha[65];
static int64_t sAssetSize;
static std::atomic<int> sBusy{0}, sCancel{0};
static pthread_t sWorker;
static int sWorkerJoinable;
static char sGameDir[1024] = "./", sGameExe[1024] = UPD_GAME_EXE;
static int sStarted, sOff;
static char sFailedTag[32];
static UpdSeams sSeams = {};
// The check's back-off: a failed check is tried again after this long,
// doubled after each failure in a row up to the last.
#define UPD_RETRY_FIRST_MS 60000
#define UPD_RETRY_LAST_MS 3600000
static int64_t sRetryMs, sFailedAtMs = -1;
// Per-run tick memory. sMarkerPhase: 0 the marker is still to settle, 1 an
// installer at work is awaited, 2 settled.
static int sMarkerPhase, sHandshaken, sAnnounced, sAutoDone, sReadyTicks;
static char sAuto[8];

const UpdSeams *updSeams(void) { return &sSeams; }
UpdSeams *updTestSeams(void) { return &sSeams; }

const char *updCause(int err, char *buf, size_t cap) {
    if (err == ENOSPC || err == EDQUOT) snprintf(buf, cap, "disk full");
    else snprintf(buf, cap, "%d", err);
    return buf;
}

static int64_t nowMs(void) {
    if (sSeams.nowMs) return sSeams.nowMs();
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}
int updCancelled(void) { return sCancel.load(); }
const char *updGameDir(void) { return sGameDir; }

static const char *version(void) { return sSeams.version ? sSeams.version : portVersionString(); }
static const char *label(void) { return sSeams.label ? sSeams.label : portVersionLabel(); }

int updAlphaSetting(void) {
    if (sSeams.alphaSetting) return sSeams.alphaSetting == 2;
    int v = 0;
    return portVideoOptionGet("update_alpha", &v) && v != 0;
}

static void lock(void) { pthread_mutex_lock(&sLock); }
static void unlock(void) { pthread_mutex_unlock(&sLock); }

void updSetState(int state) {
    lock();
    sInfo.state = state;
    unlock();
}

void updSetError(int state, const char *fmt, ...) {
    char msg[UPD_ERR];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
    lock();
    sInfo.state = state;
    memcpy(sInfo.error, msg, sizeof msg);
    unlock();
    portConLogf("qv: update: %s\n", msg);
}

void updSetAlpha(int alpha) {
    lock();
    sInfo.alpha = alpha;
    unlock();
}

void updSetProgress(int64_t size, int64_t done) {
    lock();
    sInfo.size = size;
    sInfo.done = done;
    unlock();
}

void updPublish(const Release *r, int found, int alpha) {
    Ver cur = parseVer(version());
    int state = PORT_UPD_UPTODATE;
    lock();
    sInfo.alpha = alpha;
    if (found) {
        Ver v = parseVer(r->tag);
        snprintf(sInfo.latest, sizeof sInfo.latest, "%s", r->tag);
        sInfo.latestRc = v.rc != INT_MAX;
        snprintf(sInfo.published, sizeof sInfo.published, "%s", r->date);
        updCleanNotes(r->notes, sInfo.notes, sizeof sInfo.notes);
        snprintf(sAssetUrl, sizeof sAssetUrl, "%s", r->url);
        snprintf(sAssetSha, sizeof sAssetSha, "%s", r->sha);
        sAssetSize = r->size;
        if (!cur.ok || updVerCmp(&v, &cur) > 0) state = PORT_UPD_AVAILABLE;
    } else {
        sInfo.latest[0] = 0;
        sInfo.notes[0] = 0;
    }
    sInfo.state = state;
    unlock();
    portConLogf("qv: update: this is %s; the newest %s release is %s%s\n", label(), alpha ? "alpha" : "stable",
                found ? r->tag : "(none)", state == PORT_UPD_AVAILABLE ? " - available" : "");
}

void updTakeAsset(char *url, char *sha, char *tag, int64_t *size) {
    lock();
    memcpy(url, sAssetUrl, sizeof sAssetUrl);
    memcpy(sha, sAssetSha, sizeof sAssetSha);
    memcpy(tag, sInfo.latest, sizeof sInfo.latest);
    *size = sAssetSize;
    sInfo.state = PORT_UPD_DOWNLOADING;
    sInfo.size = sAssetSize;
    sInfo.done = 0;
    sInfo.error[0] = 0;
    unlock();
}

static void *workerMain(void *arg) {
    ((void (*)(void))arg)();
    sCancel = 0;
    sBusy = 0;
    return nullptr;
}

static void joinWorker(void) {
    if (sWorkerJoinable) {
        pthread_join(sWorker, nullptr);
        sWorkerJoinable = 0;
    }
}

static bool startWorker(void (*fn)(void)) {
    int expect = 0;
    if (!sBusy.compare_exchange_strong(expect, 1)) return false;
    joinWorker(); // the previous worker has ended; collect it
    if (pthread_create(&sWorker, nullptr, workerMain, (void *)fn) != 0) {
        sBusy = 0;
        return false;
    }
    sWorkerJoinable = 1;
    return true;
}

void portUpdateShutdown(void) {
    sCancel = 1;
    joinWorker();
    sCancel = 0;
}

static void findGame(void) {
    if (sSeams.gameDir) {
        snprintf(sGameDir, sizeof sGameDir, "%s", sSeams.gameDir);
    } else {
        char exe[1024];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0 || n >= (ssize_t)sizeof exe - 1) {
            snprintf(sGameDir, sizeof sGameDir, "./");
            snprintf(sGameExe, sizeof sGameExe, "%s", UPD_GAME_EXE);
        } else {
            exe[n] = 0;
            char *slash = strrchr(exe, '/');
            if (!slash) {
                snprintf(sGameDir, sizeof sGameDir, "./");
                snprintf(sGameExe, sizeof sGameExe, "%s", exe);
            } else {
                snprintf(sGameExe, sizeof sGameExe, "%s", slash + 1);
                slash[1] = 0;
                snprintf(sGameDir, sizeof sGameDir, "%s", exe);
            }
        }
    }
    if (sSeams.gameExe) snprintf(sGameExe, sizeof sGameExe, "%s", sSeams.gameExe);
}

static void gamePath(char *out, size_t cap, const char *rel) { snprintf(out, cap, "%s%s", sGameDir, rel); }

static bool exists(const char *path) {
    struct stat st;
    return lstat(path, &st) == 0;
}

void portUpdateStart(void) {
    if (sStarted) return;
    sStarted = 1;
    findGame();
    lock();
    snprintf(sInfo.current, sizeof sInfo.current, "%s", label());
    sInfo.dev = version()[0] == 0;
    sInfo.alpha = updAlphaSetting();
    sInfo.state = PORT_UPD_IDLE;
    unlock();
    const char *auto_ = getenv("QV_UPDATE_AUTO");
    snprintf(sAuto, sizeof sAuto, "%s", auto_ ? auto_ : "");
    const char *off = getenv("QV_NOUPDATE");
    if (off && off[0] == '1') {
        sOff = 1;
        updSetState(PORT_UPD_UNSUPPORTED);
        portConLogf("qv: update: off (QV_NOUPDATE=1)\n");
        return;
    }
    // Before any thread: libcurl's global set-up is not thread-safe. The
    // shutdown registered after it runs before the libraries' own clean-up.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    static bool registered = false;
    if (!registered) {
        registered = true;
        atexit(portUpdateShutdown);
    }
    char marker[1100], updates[1100];
    gamePath(marker, sizeof marker, UPDATER_MARKER);
    gamePath(updates, sizeof updates, "Data/Updates");
    if (!exists(marker)) removeTree(updates);
    updSetState(PORT_UPD_CHECKING);
    startWorker(updCheckWorker);
}

// A worker publishes its last state and only then returns and clears sBusy.
// A request made in between (the menu saw "available" and the player pressed
// install at once) would be dropped: every operation first marks the state
// of the worker it starts (checking, downloading), so a settled state while
// busy means that worker is only returning, and is collected.
static bool inProgress(int st) {
    return st == PORT_UPD_CHECKING || (st >= PORT_UPD_DOWNLOADING && st <= PORT_UPD_EXTRACTING);
}

static void collectSettledWorker(void) {
    if (!sBusy) return;
    lock();
    const int st = sInfo.state;
    unlock();
    if (!inProgress(st)) joinWorker();
}

void portUpdateCheck(void) {
    if (!sStarted || sOff) return;
    collectSettledWorker();
    if (sBusy) return;
    lock();
    int st = sInfo.state;
    bool refuse = (st >= PORT_UPD_DOWNLOADING && st <= PORT_UPD_READY) || st == PORT_UPD_RESTARTING;
    if (!refuse) sInfo.state = PORT_UPD_CHECKING;
    unlock();
    if (refuse) return;
    sFailedAtMs = -1; // its failure, if it fails, starts the next back-off
    startWorker(updCheckWorker);
}

void portUpdateInstall(void) {
    if (!sStarted || sOff) return;
    collectSettledWorker();
    if (sBusy) return;
    lock();
    const int before = sInfo.state;
    bool ok = (before == PORT_UPD_AVAILABLE || before == PORT_UPD_FAILED) && sAssetUrl[0];
    if (ok) sInfo.state = PORT_UPD_DOWNLOADING;
    unlock();
    if (!ok) return;
    sCancel = 0;
    if (!startWorker(updInstallWorker)) updSetState(before);
}

void portUpdateCancel(void) { sCancel = 1; }

void portUpdateGet(PortUpdateInfo *out) {
    if (!sStarted) {
        memset(out, 0, sizeof *out);
        out->state = PORT_UPD_IDLE;
        snprintf(out->current, sizeof out->current, "%s", label());
        out->dev = version()[0] == 0;
        return;
    }
    lock();
    *out = sInfo;
    unlock();
}

static int copyFile(const char *from, const char *to, mode_t mode) {
    FILE *in = fopen(from, "rb");
    if (!in) return 0;
    unlink(to);
    FILE *out = fopen(to, "wb");
    if (!out) {
        fclose(in);
        return 0;
    }
    char buf[65536];
    size_t n;
    int ok = 1;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0)
        if (fwrite(buf, 1, n, out) != n) ok = 0;
    if (ferror(in)) ok = 0;
    fclose(in);
    if (fclose(out) != 0) ok = 0;
    if (ok) ok = chmod(to, mode) == 0;
    if (!ok) unlink(to);
    return ok;
}

static int realSpawn(const char *path, char *const argv[], char *const envp[], const char *dir) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, dir);
    // Only 0-2: the game's sockets must never reach the restarted game.
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    posix_spawnattr_t at;
    posix_spawnattr_init(&at);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&at, &none);
    posix_spawnattr_setsigdefault(&at, &all);
    posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid;
    int rc = posix_spawn(&pid, path, &fa, &at, argv, envp);
    posix_spawnattr_destroy(&at);
    posix_spawn_file_actions_destroy(&fa);
    return rc;
}

// Starts the installer copy run for the staged release tag; 0 or an errno value.
static int spawnInstaller(char *run, const char *tag) {
    char stage[1200];
    snprintf(stage, sizeof stage, "%sData/Updates/%s", sGameDir, tag);
    char target[1024];
    snprintf(target, sizeof target, "%s", sGameDir);
    size_t tl = strlen(target);
    if (tl > 1 && target[tl - 1] == '/') target[tl - 1] = 0;
    char pid[16];
    snprintf(pid, sizeof pid, "%lu", (unsigned long)getpid());
    char *argv[] = {run, (char *)"--wait", pid, (char *)"--from", stage, (char *)"--to", target, (char *)"--run", sGameExe,
                    nullptr};
    // The child's environment without QV_UPDATE_AUTO, built here: unsetenv
    // would race other threads reading the environment.
    size_t ne = 0;
    for (char **e = environ; *e; e++) ne++;
    char **envp = (char **)calloc(ne + 1, sizeof(char *));
    size_t k = 0;
    for (char **e = environ; envp && *e; e++)
        if (strncmp(*e, "QV_UPDATE_AUTO=", 15) != 0) envp[k++] = *e;
    int rc = envp ? (sSeams.spawn ? sSeams.spawn : realSpawn)(run, argv, envp, sGameDir) : ENOMEM;
    free(envp);
    return rc;
}

int portUpdateLaunchSwap(void) {
    if (!sStarted || sOff) return 0;
    char tag[32];
    lock();
    int st = sInfo.state;
    memcpy(tag, sInfo.latest, sizeof tag);
    unlock();
    if (st != PORT_UPD_READY) return 0;
    char stage[1200], src[1300], run[1200], marker[1200];
    snprintf(stage, sizeof stage, "%sData/Updates/%s", sGameDir, tag);
    gamePath(run, sizeof run, "Data/Updates/" UPD_INSTALLER_RUN);
    gamePath(marker, sizeof marker, UPDATER_MARKER);
    // A release that carries the installer installs itself with its own.
    snprintf(src, sizeof src, "%s/%s", stage, UPD_INSTALLER);
    if (!exists(src)) gamePath(src, sizeof src, UPD_INSTALLER);
    if (!copyFile(src, run, 0755)) {
        updSetError(PORT_UPD_FAILED, "can't start the updater: %s is missing", UPD_INSTALLER);
        return 0;
    }
    FILE *m = fopen(marker, "w");
    if (!m || fprintf(m, "%s\n%s\n", sInfo.current, tag) < 0 || fclose(m) != 0) {
        if (m) fclose(m);
        unlink(marker);
        updSetError(PORT_UPD_FAILED, "can't write %s (%d)", marker, errno);
        return 0;
    }
    int rc = spawnInstaller(run, tag);
    if (rc != 0) {
        unlink(marker);
        updSetError(PORT_UPD_FAILED, "can't start the updater (%d)", rc);
        return 0;
    }
    updSetState(PORT_UPD_RESTARTING);
    portConLogf("qv: update: %s runs; the game closes for the swap to %s\n", UPD_INSTALLER, tag);
    return 1;
}

static void toast(const char *title, const char *text, float seconds) {
    if (sSeams.toast) sSeams.toast(title, text, seconds);
    else portOverlayToast(title, text, 0, seconds);
}

// The marker's two lines: the version label before the update and the tag.
static bool markerLines(const char *marker, char *a, char *b) {
    FILE *f = fopen(marker, "r");
    if (!f) return false;
    a[0] = b[0] = 0;
    if (!fgets(a, 64, f)) a[0] = 0;
    if (!fgets(b, 64, f)) b[0] = 0;
    fclose(f);
    a[strcspn(a, "\r\n")] = 0;
    b[strcspn(b, "\r\n")] = 0;
    a[47] = 0;
    b[31] = 0;
    return true;
}

// True while an installer holds the marker's lock.
static bool installerAtWork(const char *marker) {
    int fd = open(marker, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd); // and with it a lock taken for the test
    return held;
}

// Appends the handshake line: this release reached its first frame.
static void sayStarted(const char *marker) {
    int fd = open(marker, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    const char line[] = UPDATER_STARTED_LINE "\n";
    if (write(fd, line, sizeof line - 1) == (ssize_t)(sizeof line - 1)) fsync(fd);
    close(fd);
}

// A swap cut short (its list is left and no installer is at work): the
// installer copy runs again on the kept staged release and finishes or undoes
// it; the game quits for it. False when it cannot be started.
static bool resumeSwap(const char *tag) {
    char run[1200], src[1200];
    gamePath(run, sizeof run, "Data/Updates/" UPD_INSTALLER_RUN);
    gamePath(src, sizeof src, UPD_INSTALLER);
    if (!exists(run) && !copyFile(src, run, 0755)) {
        updSetError(PORT_UPD_FAILED, "can't start the updater: %s is missing", UPD_INSTALLER);
        return false;
    }
    int rc = spawnInstaller(run, tag);
    if (rc != 0) {
        updSetError(PORT_UPD_FAILED, "can't start the updater (%d)", rc);
        return false;
    }
    updSetState(PORT_UPD_RESTARTING);
    portConLogf("qv: update: the swap to %s was cut short; %s runs again to finish it\n", tag, UPD_INSTALLER);
    (sSeams.quit ? sSeams.quit : portRequestQuit)();
    return true;
}

static void readMarker(void) {
    char marker[1100], updates[1100];
    gamePath(marker, sizeof marker, UPDATER_MARKER);
    gamePath(updates, sizeof updates, "Data/Updates");
    char a[64], b[64];
    if (!markerLines(marker, a, b)) return;
    unlink(marker);
    removeTree(updates);
    char text[160];
    if (strcmp(version(), b) != 0) {
        snprintf(sFailedTag, sizeof sFailedTag, "%s", b);
        toast("UPDATE FAILED", "The game is unchanged. Data/Logs/updater.log says why.", 9.0f);
        portConLogf("qv: update: still %s after an update to %s - see Data/Logs/updater.log\n", label(), b);
    } else {
        snprintf(text, sizeof text, "KeldarothMP is now %s (was %s).", b, a);
        toast("MISSION ACCOMPLISHED", text, 7.0f);
        portConLogf("qv: update: now %s (was %s)\n", b, a);
    }
}

// Settles the marker left by a hand-over; false while the tick must do
// nothing else (an installer is at work, or the game quits for one).
static bool settleMarker(void) {
    char marker[1100], journal[1100], a[64], b[64];
    gamePath(marker, sizeof marker, UPDATER_MARKER);
    gamePath(journal, sizeof journal, UPDATER_JOURNAL);
    if (!markerLines(marker, a, b)) {
        sMarkerPhase = 2;
        return true;
    }
    if (installerAtWork(marker)) {
        if (!sHandshaken && !strcmp(version(), b)) {
            sHandshaken = 1;
            sayStarted(marker);
            portConLogf("qv: update: %s reached its first frame; %s may remove the old files\n", b, UPD_INSTALLER);
        }
        sMarkerPhase = 1;
        return false;
    }
    sMarkerPhase = 2;
    // The tag names a folder: only a version text is taken for one.
    if (exists(journal) && parseVer(b).ok) {
        if (resumeSwap(b)) return false;
        // The swap stays as it is, its list and staged release kept for
        // the next start; the error says why.
        return true;
    }
    readMarker();
    return true;
}

void portUpdateTick(void) {
    if (!sStarted) return;
    // Even with the client off: an installer waiting for this release's
    // first frame would otherwise undo the update.
    if (sMarkerPhase < 2 && !settleMarker()) return;
    if (sOff) return;
    PortUpdateInfo info;
    portUpdateGet(&info);
    int st = info.state;
    if ((st == PORT_UPD_UPTODATE || st == PORT_UPD_AVAILABLE || st == PORT_UPD_CHECK_FAILED) &&
        updAlphaSetting() != info.alpha) {
        portUpdateCheck();
        return;
    }
    // A release list that cannot be had is asked for again after a back-off
    // that doubles with each failure in a row, never tick after tick.
    if (st == PORT_UPD_CHECK_FAILED) {
        int64_t now = nowMs();
        if (sFailedAtMs < 0) {
            sFailedAtMs = now;
            sRetryMs = sRetryMs ? (sRetryMs * 2 < UPD_RETRY_LAST_MS ? sRetryMs * 2 : UPD_RETRY_LAST_MS)
                                : UPD_RETRY_FIRST_MS;
        } else if (now - sFailedAtMs >= sRetryMs) {
            sFailedAtMs = -1;
            portUpdateCheck();
            return;
        }
    } else if (st != PORT_UPD_CHECKING) {
        sFailedAtMs = -1;
        sRetryMs = 0;
    }
    bool failedTag = sFailedTag[0] && !strcmp(info.latest, sFailedTag);
    if ((sAuto[0] == '1' || sAuto[0] == '2') && !sAutoDone && !failedTag) {
        if (st == PORT_UPD_AVAILABLE) {
            portUpdateInstall();
        } else if (st == PORT_UPD_READY && sAuto[0] == '2') {
            if (++sReadyTicks > 180 && portUpdateLaunchSwap()) {
                sAutoDone = 1;
                (sSeams.quit ? sSeams.quit : portRequestQuit)();
            }
            return;
        } else {
            return;
        }
    }
    if (st == PORT_UPD_AVAILABLE && !sAnnounced) {
        sAnnounced = 1;
        if (!info.dev && !failedTag) {
            char text[160];
            snprintf(text, sizeof text, "KeldarothMP %s%s is out. SETTINGS > UPDATES installs it.", info.latest,
                     info.latestRc ? " (alpha)" : "");
            toast("NEW ORDERS FROM ZR8", text, 9.0f);
        }
    }
}

void updTestReset(const UpdSeams *seams) {
    portUpdateShutdown();
    lock();
    memset(&sInfo, 0, sizeof sInfo);
    sAssetUrl[0] = sAssetSha[0] = 0;
    sAssetSize = 0;
    unlock();
    sStarted = sOff = 0;
    sFailedTag[0] = 0;
    sMarkerPhase = sHandshaken = sAnnounced = sAutoDone = sReadyTicks = 0;
    sRetryMs = 0;
    sFailedAtMs = -1;
    sAuto[0] = 0;
    sBusy = 0;
    sCancel = 0;
    if (seams) sSeams = *seams;
    else memset(&sSeams, 0, sizeof sSeams);
}
