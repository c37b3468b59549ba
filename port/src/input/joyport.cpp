// Port actions: commands the console pad never had a button for. Any input
// source raises them per poll; one-shot presses become latches that live
// 250 ms on the console clock and are taken once by the code that acts.
#include "port_input.h"
#include "port_input_settings.h"
#include "port_settings.h"
#include "input_internal.h"
#include "port_console.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

typedef struct {
    const char *name;
    const char *defkeys;
    s32 oneshot;
} PortAct;

static const PortAct sPortActs[PORTACT_COUNT] = {
    {"reload", "R", 1},
    {"use", "E", 1},
    {"walk", "Left Shift", 0},
    {"run", "", 0},
    {"walk_toggle", "", 1},
    {"prev_weapon", "Mouse Wheel Up", 1},
    {"next_weapon", "Mouse Wheel Down", 1},
    {"prev_inventory", "[", 1},
    {"next_inventory", "Q", 1},
    {"crouch_toggle", "", 1},
    {"crouch_hold", "Left Ctrl", 0},
    {"watch_prev", "Comma", 1},
    {"watch_next", ".", 1},
    {"watch_objectives", "", 1},
    {"detonate", "", 1},
    {"zoom_in", "", 0},
    {"zoom_out", "", 0},
    {"menu_accept", "", 1},
    {"menu_back", "", 1},
    {"mouse_unlock", "F1", 1},
    {"classic_toggle", "Tab", 1},
    {"watch_up", "Up", 1},
    {"watch_down", "Down", 1},
};

int portJoyPortBindCount(void) { return PORTACT_COUNT; }
const char *portJoyPortBindName(int i) { return (i >= 0 && i < PORTACT_COUNT) ? sPortActs[i].name : nullptr; }
const char *portJoyPortBindDefault(int i) { return (i >= 0 && i < PORTACT_COUNT) ? sPortActs[i].defkeys : ""; }
int portJoyPortActOneShot(int i) { return (i >= 0 && i < PORTACT_COUNT) ? sPortActs[i].oneshot : 0; }
int portJoyPortActMouseUnlock(void) { return PORTACT_MOUSE_UNLOCK; }
int portJoyPortActClassicToggle(void) { return PORTACT_CLASSIC_TOGGLE; }
int portJoyPortActZoomIn(void) { return PORTACT_ZOOM_IN; }
int portJoyPortActZoomOut(void) { return PORTACT_ZOOM_OUT; }
int portJoyPortAlwaysWalk(void) { return 0; }

// --- Options -----------------------------------------------------------------------

static s32 sDetonateUseReload = 1;
static s32 sShootNextPrev = 1;
static s32 sNoAimCrouch = 0;
// Per pad: -1 follows the global or profile value.
static s32 sPadDetonateOwn[4] = {-1, -1, -1, -1};
static s32 sPadLookOwn[4] = {-1, -1, -1, -1};
static s32 sPadLookAheadOwn[4] = {-1, -1, -1, -1};
static s32 sPadAutoAimOwn[4] = {-1, -1, -1, -1};

static s32 *globalOption(const char *key) {
    if (strcasecmp(key, "detonate_use_reload") == 0) return &sDetonateUseReload;
    if (strcasecmp(key, "shoot_next_prev") == 0) return &sShootNextPrev;
    if (strcasecmp(key, "no_aim_crouch") == 0) return &sNoAimCrouch;
    return nullptr;
}

// padN_<name> with N 1 to 4: the pad's own cell, or null (always_walk has none).
static s32 *padOption(const char *key, bool *isPadKey) {
    *isPadKey = false;
    if (strncasecmp(key, "pad", 3) != 0 || key[3] < '1' || key[3] > '4' || key[4] != '_') return nullptr;
    int pad = key[3] - '1';
    const char *name = key + 5;
    *isPadKey = true;
    if (strcasecmp(name, "detonate_use_reload") == 0) return &sPadDetonateOwn[pad];
    if (strcasecmp(name, "look_updown") == 0) return &sPadLookOwn[pad];
    if (strcasecmp(name, "look_ahead") == 0) return &sPadLookAheadOwn[pad];
    if (strcasecmp(name, "auto_aim") == 0) return &sPadAutoAimOwn[pad];
    if (strcasecmp(name, "always_walk") == 0) return nullptr;
    *isPadKey = false;
    return nullptr;
}

int portJoyPortSetOption(const char *key, const char *value) {
    if (!key || !value) return 0;
    if (strcasecmp(key, "always_walk") == 0) return 1;
    if (s32 *g = globalOption(key)) {
        *g = atoi(value) != 0;
        return 1;
    }
    bool isPadKey;
    s32 *own = padOption(key, &isPadKey);
    if (isPadKey) {
        if (own) *own = (value[0] >= '0' && value[0] <= '9') ? (atoi(value) != 0) : -1;
        return 1;
    }
    return portProfileIniKey(key, value);
}

int portJoyPortOptionGet(const char *key, int *out) {
    s32 *g = key ? globalOption(key) : nullptr;
    if (!g || !out) return 0;
    *out = *g;
    return 1;
}

int portJoyPortOptionSet(const char *key, int v) {
    if (!key) return 0;
    if (strcasecmp(key, "always_walk") == 0) return 1;
    s32 *g = globalOption(key);
    if (!g) return 0;
    *g = v != 0;
    return 1;
}

int portJoyPortDetonateUseReload(void) { return sDetonateUseReload; }
int portJoyPortShootNextPrev(void) { return sShootNextPrev; }
int portJoyPortNoAimCrouch(void) { return sNoAimCrouch; }

static const char *const sPadOptNames[5] = {"always_walk", "detonate_use_reload", "look_updown", "look_ahead", "auto_aim"};

int portJoyPortPadOptGet(int pad, int which) {
    if (pad < 0 || pad > 3) return 0;
    switch (which) {
    case 0: return 0;
    case 2: return sPadLookOwn[pad];
    case 3: return sPadLookAheadOwn[pad];
    case 4: return sPadAutoAimOwn[pad];
    default: return sPadDetonateOwn[pad] >= 0 ? sPadDetonateOwn[pad] : sDetonateUseReload;
    }
}

void portJoyPortPadOptSet(int pad, int which, int v) {
    if (pad < 0 || pad > 3) return;
    char key[48];
    snprintf(key, sizeof key, "pad%d_%s", pad + 1, sPadOptNames[(which >= 0 && which <= 4) ? which : 1]);
    portVideoIniSetKey(key, v ? "1" : "0");
}

// --- Raising, committing and taking --------------------------------------------------

#define PADS 4
#define LATCH_MAX 8
#define LATCH_COUNTS (250u * OS_COUNTS_PER_MS)

static u8 sPending[PADS][PORTACT_COUNT];
static u8 sPrevDown[PADS][PORTACT_COUNT];
static u8 sHeld[PADS][PORTACT_COUNT];
static u8 sLatchN[PADS][PORTACT_COUNT];
static u32 sLatchPoll[PADS][PORTACT_COUNT];
static OSTime sLatchCount[PADS][PORTACT_COUNT];
static u32 sPollCount;
static int sAutoCount = -1;
static int sAutoAct[16];
static u32 sAutoPoll[16];
static int sDbg = -1;
static OSTime (*sClock)(void) = osGetTime;

void portJoyPortTestSetClock(OSTime (*clock)(void)) { sClock = clock ? clock : osGetTime; }

static bool dbg(void) {
    if (sDbg < 0) sDbg = getenv("QV_JOYPORT_DBG") != nullptr;
    return sDbg != 0;
}

static int actByName(const char *name) {
    for (int i = 0; i < PORTACT_COUNT; i++)
        if (strcmp(name, sPortActs[i].name) == 0) return i;
    return -1;
}

void portJoyPortPadDown(int pad, int act) {
    if (pad < 0 || pad >= PADS || act < 0 || act >= PORTACT_COUNT) return;
    sPending[pad][act] = 1;
}

void portJoyPortPoll(const u8 *down) {
    for (int a = 0; a < PORTACT_COUNT; a++)
        if (down[a]) sPending[0][a] = 1;
}

static void parseAuto(void) {
    sAutoCount = 0;
    const char *v = getenv("QV_JOYPORT_AUTO");
    if (!v) return;
    char buf[1024];
    snprintf(buf, sizeof buf, "%s", v);
    char *save = nullptr;
    for (char *item = strtok_r(buf, ",", &save); item && sAutoCount < 16; item = strtok_r(nullptr, ",", &save)) {
        char name[32];
        unsigned poll = 0;
        if (sscanf(item, "%31[^:]:%u", name, &poll) != 2) continue;
        int act = actByName(name);
        if (act < 0) {
            portConLogf("qv: QV_JOYPORT_AUTO: unknown action \"%s\"\n", name);
            continue;
        }
        sAutoAct[sAutoCount] = act;
        sAutoPoll[sAutoCount++] = poll;
    }
}

void portJoyPortPollCommit(void) {
    sPollCount++;
    if (sAutoCount < 0) parseAuto();
    for (int i = 0; i < sAutoCount; i++) {
        if (sAutoPoll[i] != sPollCount) continue;
        sPending[0][sAutoAct[i]] = 1;
        if (dbg()) portConLogf("qv: joyport: AUTO press %s at poll %u\n", sPortActs[sAutoAct[i]].name, sPollCount);
    }
    portInputRecActions(sPending[0], PORTACT_COUNT);
    OSTime now = sClock();
    for (int p = 0; p < PADS; p++) {
        for (int a = 0; a < PORTACT_COUNT; a++) {
            if (!sPortActs[a].oneshot) {
                sHeld[p][a] = sPending[p][a];
            } else if (sPending[p][a] && !sPrevDown[p][a]) {
                sLatchPoll[p][a] = sPollCount;
                sLatchCount[p][a] = now;
                if (sLatchN[p][a] < LATCH_MAX) sLatchN[p][a]++;
            }
            sPrevDown[p][a] = sPending[p][a];
            sPending[p][a] = 0;
        }
        // walk_toggle's press is never delivered; only its held state reaches net frames.
        sLatchN[p][PORTACT_WALK_TOGGLE] = 0;
        sLatchPoll[p][PORTACT_WALK_TOGGLE] = 0;
    }
}

int portJoyPortTakeLocal(int pad, int act) {
    if (pad < 0 || pad >= PADS || act < 0 || act >= PORTACT_COUNT) return 0;
    if (sLatchPoll[pad][act] && sLatchN[pad][act] && sClock() - sLatchCount[pad][act] <= LATCH_COUNTS) {
        if (--sLatchN[pad][act] == 0) sLatchPoll[pad][act] = 0;
        return 1;
    }
    sLatchPoll[pad][act] = 0;
    sLatchN[pad][act] = 0;
    return 0;
}

int portJoyPortHeld(int act) {
    if (act < 0 || act >= PORTACT_COUNT) return 0;
    return sHeld[0][act];
}

void portJoyPortTestReset(void) {
    memset(sPending, 0, sizeof sPending);
    memset(sPrevDown, 0, sizeof sPrevDown);
    memset(sHeld, 0, sizeof sHeld);
    memset(sLatchN, 0, sizeof sLatchN);
    memset(sLatchPoll, 0, sizeof sLatchPoll);
    memset(sLatchCount, 0, sizeof sLatchCount);
    sPollCount = 0;
    sAutoCount = -1;
    sDbg = -1;
}
