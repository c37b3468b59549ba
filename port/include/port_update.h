// The update client: finds a newer release, downloads and verifies it,
// stages it and hands over to QVMP-Updater (port/updater). The overlay's
// bridge calls start, tick and the swap on the main thread; its updates page
// calls get, check, install and cancel. Details: port/src/update/update.h.
#pragma once

#include <stdint.h>

// The game's releases on the release service, one name for both users: the
// client reads their list, the UPDATES page names their page.
#define PORT_UPDATE_REPO "keldaroth-mp/qvmp"
#define PORT_UPDATE_RELEASES_PAGE "https://github.com/" PORT_UPDATE_REPO "/releases"

enum {
    PORT_UPD_UNSUPPORTED = 0, // off for the whole run
    PORT_UPD_IDLE = 1,
    PORT_UPD_CHECKING = 2,
    PORT_UPD_UPTODATE = 3,
    PORT_UPD_AVAILABLE = 4,
    PORT_UPD_CHECK_FAILED = 5,
    PORT_UPD_DOWNLOADING = 6,
    PORT_UPD_VERIFYING = 7, // checking SHA-256
    PORT_UPD_EXTRACTING = 8,
    PORT_UPD_READY = 9,      // staged, restart to install
    PORT_UPD_FAILED = 10,    // install failed
    PORT_UPD_RESTARTING = 11 // installer started
};

typedef struct PortUpdateInfo {
    int state;
    int dev;   // 1: a development build (no release version)
    int alpha; // 1: the alpha channel (release candidates count)
    char current[48];
    char latest[32]; // "" when none
    int latestRc;
    char published[16];
    char notes[1024];
    int64_t size; // download: bytes; unpacking: zip entries
    int64_t done;
    char error[160];
} PortUpdateInfo;

#ifdef __cplusplus
extern "C" {
#endif

void portUpdateStart(void);
void portUpdateCheck(void);
void portUpdateInstall(void);
void portUpdateCancel(void);
void portUpdateGet(PortUpdateInfo *out);
int portUpdateLaunchSwap(void);
void portUpdateTick(void);
// Cancels and joins a running worker: a worker left running at exit would
// crash inside the network and crypto libraries' clean-up. Registered with
// atexit by portUpdateStart; safe to call more than once.
void portUpdateShutdown(void);

#ifdef __cplusplus
}
#endif
