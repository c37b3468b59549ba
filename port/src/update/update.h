// The update client's folder header (port/include/port_update.h is its
// boundary). Files:
// - update_http.cpp: httpGet on libcurl (verification always on, https-only
//   redirects, only a final 200's body reaches the sink) and memSink.
// - update_check.cpp: parseVer, the tolerant JSON scanner, release selection,
//   notes cleaning and the check worker.
// - update_zip.cpp: the ZIP reader (raw DEFLATE through zlib), the name
//   check, makeDirs and removeTree (never follows links).
// - update_install.cpp: downSink (SHA-256 through OpenSSL EVP while the
//   download streams) and the install worker.
// - update_client.cpp: the state record and its lock, the operations, the
//   per-frame tick (with the check's back-off), the hand-over to the
//   installer and its settling at the next start: the first-frame handshake,
//   the installer run again on a swap cut short, the report.
//
// Port choices: the release asset is UPD_ASSET_NAME with QVMP and
// QVMP-Updater at its top; names carry no ".exe"; QVMP, QVMP-Updater and
// entries with a stored Unix execute bit are written 0755 (else the swapped-in
// game cannot start); QV_UPDATE_CA (a PEM file) adds the one CA a test's
// server uses. Verification of peer and host is never turned off.
//
// Safety beyond the plain reading of the release service's data: a tag is
// only a candidate when it is exactly "v" and three bounded numbers (the tag
// becomes a path); entry names with "." or empty components are skipped like
// the player's files; archive offsets are checked in 64 bits; nested JSON is
// skipped by counting brackets, not by recursion; the list address must be
// https; only http and https are fetched. An archive is refused when two
// entries share a name, when its entry count disagrees with its directory or
// needs ZIP64, or when its entries would unpack to more than UPD_UNPACK_CAP
// in all; anything under a first path part "qvmp.ini" (any case) is the
// player's; the programs' names are matched exactly.
#pragma once

#include "port_update.h"

#include <stddef.h>
#include <stdint.h>

#define UPD_ASSET_NAME "KeldarothMP-linux-i686.zip"
#define UPD_GAME_EXE "QVMP"
#define UPD_INSTALLER "QVMP-Updater"
#define UPD_INSTALLER_RUN "QVMP-Updater-run"
#define UPD_DEFAULT_API "https://api.github.com/repos/" PORT_UPDATE_REPO "/releases?per_page=30"
#define UPD_BODY_CAP 8388609        // a release list body, with its terminator
#define UPD_DOWNLOAD_CAP 268435456LL // the archive
#define UPD_UNPACK_CAP (4 * UPD_DOWNLOAD_CAP) // all its entries unpacked (1 GiB)
#define UPD_ERR 160
#define UPD_MIN_RATE 1024 // bytes a second: a transfer slower than this ...
#define UPD_STALL_SEC 60  // ... for this long is ended

typedef struct {
    int ok, major, minor, patch, rc; // rc: INT_MAX for a final release
} Ver;

typedef struct {
    char tag[32];
    char date[16];
    int draft, prerelease;
    char notes[1024];
    char url[512];
    char sha[65];
    int64_t size;
} Release;

typedef struct {
    char *data;
    size_t len, cap;
    int tooBig; // set when a piece would pass the body cap
} MemBuf;

// What tests replace; zero fields take the defaults.
typedef struct {
    const char *gameDir;   // with its trailing '/'; null: the executable's folder
    const char *gameExe;   // null: the executable's name
    const char *version;   // null: portVersionString()
    const char *label;     // null: portVersionLabel()
    long connectMs;        // resolve and connect; 0: 20000
    long stallSec;         // under UPD_MIN_RATE for this long ends a transfer; 0: UPD_STALL_SEC
    int64_t downloadCap;   // 0: UPD_DOWNLOAD_CAP
    int64_t unpackCap;     // 0: UPD_UNPACK_CAP
    size_t bodyCap;        // 0: UPD_BODY_CAP
    // posix_spawn of path in dir; null: the real one. 0 or an errno value.
    int (*spawn)(const char *path, char *const argv[], char *const envp[], const char *dir);
    void (*quit)(void);    // null: portRequestQuit
    void (*toast)(const char *title, const char *text, float seconds); // null: portOverlayToast
    int alphaSetting;      // 0: the update_alpha setting; 1: stable; 2: alpha
    int64_t (*nowMs)(void); // a monotonic clock for the check's back-off; null: the real one
} UpdSeams;

typedef int (*HttpSink)(void *ctx, const char *data, size_t len);

// Version text: "v" and three numbers, optionally "-rcN", nothing after.
Ver parseVer(const char *text);
// <0, 0, >0; a final ranks above every rc.
int updVerCmp(const Ver *a, const Ver *b);
// The newest candidate of a release list body: 1 found, 0 none, -1 the body
// is not a JSON array. A scan error ends the list but keeps what was found.
int updPickRelease(const char *body, int alpha, Release *out);
void updCleanNotes(const char *body, char *out, size_t cap);

int memSink(void *m, const char *data, size_t len); // MemBuf *
// 1: the whole body of a final 200 went to sink; else 0 with err set.
int httpGet(const char *url, int apiHeaders, HttpSink sink, void *ctx, char *err);

// Unpacks an archive in memory into stage (no trailing '/'). 1 on success
// with *files set, else 0 with the reason in err.
int updUnpack(const unsigned char *zip, size_t n, const char *stage, int64_t *files, char *err);
uint32_t updCrc32(const unsigned char *p, size_t n);
int makeDirs(const char *path);
int removeTree(const char *dir);

// Client internals shared by the files.
const UpdSeams *updSeams(void);
int updCancelled(void);
void updSetState(int state);
void updSetError(int state, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void updSetProgress(int64_t size, int64_t done);
void updCheckWorker(void);
void updInstallWorker(void);
// Publishes a check's result; under the lock.
void updPublish(const Release *r, int found, int alpha);
// Copies what the install worker needs; under the lock.
void updTakeAsset(char *url, char *sha, char *tag, int64_t *size);
const char *updGameDir(void);
int updAlphaSetting(void); // the channel now: the seam, else the setting

// "disk full" for a full disk or quota, else the error's number, in buf.
const char *updCause(int err, char *buf, size_t cap);
// Stores the channel a check uses, whatever its result; under the lock.
void updSetAlpha(int alpha);

// Tests: reset the whole client (joins a worker) and set its seams; the
// seams in place, to change between ticks.
void updTestReset(const UpdSeams *seams);
UpdSeams *updTestSeams(void);
