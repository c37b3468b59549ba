// Port actions: commands the console pad never had a button for. Any input
// source raises them per poll; one-shot presses become latches that live
// 250 ms on the console clock and are taken once by the code that acts.
#include "port_input.h"
#include "port_input_settings.h"
#include "port_settings.h"
#include "input_internal.h"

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
