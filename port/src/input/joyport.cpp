// Port actions: commands the console pad never had a button for. Any input
// source raises them per poll; one-shot presses become latches that live
// 250 ms on the console clock and are taken once by the code that acts.
#include "port_input.h"
#include "port_input_settings.h"
#include "port_profiles.h"
#include "port_settings.h"
#include "input_internal.h"
#include "port_console.h"
#include "game/player/player.h"
#include "game/player/player_input.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

// Turns named actions into effects for the player. Input sources mark actions as pending,
// portJoyPortPollCommit turns these into held states and counted one-shot latches, and the effect
// functions use them up through take and held. In a net match those two read the last applied
// frame instead: portJoyPortNetSampleLocal packs the local state into bits and portJoyPortNetSet
// unpacks them for each pad. Option values, global or per pad, decide how some actions behave. At
// the end stands a test driver that can replace the second stick.
typedef struct {
    const char *name;
    const char *defkeys;
    s32 oneshot;
} PortAct;

// Indexed by the PORTACT_ constants, so the rows must keep the order of that enum. An action's
// index is also its bit number in the 32-bit net words, which limits the table to 32 rows.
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

#define PADS 4

// The last applied net frame: its held and pressed bits and each pad's
// options. In a net match every peer reads these, never its own seat's.
static u32 sNetHeld[PADS], sNetLatch[PADS];
// Second index as in sPadOptNames. Entries 0 and 1 hold one bit, entries 2 to 4 two bits, so a
// value here is 0 to 3 and not the -1 of the local cells.
static s32 sNetOpt[PADS][5];
static s32 sNetShootNextPrev[PADS], sNetNoAimCrouch[PADS];
static bool sNetOn;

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
    // The tests run left to right and stop at the first failure, so a key as short as "pad" is not
    // read past its end. "pad2_auto_aim" gives pad index 1 and the name from position 5.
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
    // An unknown name counts as no pad key, so that portJoyPortSetOption passes it on to the
    // profile code instead of swallowing it.
    return nullptr;
}

int portJoyPortSetOption(const char *key, const char *value) {
    if (!key || !value) return 0;
    // The key is accepted and ignored, so settings that contain it are not reported as unknown.
    if (strcasecmp(key, "always_walk") == 0) return 1;
    if (s32 *g = globalOption(key)) {
        *g = atoi(value) != 0;
        return 1;
    }
    bool isPadKey;
    s32 *own = padOption(key, &isPadKey);
    if (isPadKey) {
        // A value that does not start with a digit, "-1" included, puts the cell back to follow
        // the global or profile value; "0" gives 0 and "2" gives 1.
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
int portJoyPortNoAimCrouch(void) {
    // In a net match the answer is the current player's option from the frame, so that every peer
    // simulates that player alike.
    if (!sNetOn) return sNoAimCrouch;
    int pad = get_cur_playernum();
    return (pad >= 0 && pad < PADS) ? sNetNoAimCrouch[pad] : 0;
}

static const char *const sPadOptNames[5] = {"always_walk", "detonate_use_reload", "look_updown", "look_ahead", "auto_aim"};

int portJoyPortPadOptGet(int pad, int which) {
    if (pad < 0 || pad > 3) return 0;
    // The frame's values are already resolved. The local look and aim cells below may still return
    // -1, which leaves the choice to the caller, while the detonate option is resolved here
    // against the global one.
    if (sNetOn && which >= 0 && which <= 4) return sNetOpt[pad][which];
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
    // A which outside 0 to 4 falls back to name 1, detonate_use_reload, the same option
    // portJoyPortPadOptGet falls back to. Pad 1 with option 2 makes the key "pad2_look_updown".
    snprintf(key, sizeof key, "pad%d_%s", pad + 1, sPadOptNames[(which >= 0 && which <= 4) ? which : 1]);
    portVideoIniSetKey(key, v ? "1" : "0");
}

// --- Raising, committing and taking --------------------------------------------------

#define LATCH_MAX 8
#define LATCH_COUNTS (250u * OS_COUNTS_PER_MS)

static u8 sPending[PADS][PORTACT_COUNT];
static u8 sPrevDown[PADS][PORTACT_COUNT];
static u8 sHeld[PADS][PORTACT_COUNT];
// Presses not yet taken, at most LATCH_MAX. A latch is live while sLatchPoll is also non-zero;
// sPollCount is raised before its first use, so a real press does not store 0 there.
static u8 sLatchN[PADS][PORTACT_COUNT];
static u32 sLatchPoll[PADS][PORTACT_COUNT];
static OSTime sLatchCount[PADS][PORTACT_COUNT];
static u32 sPollCount;
// QV_JOYPORT_AUTO's presses, each at a game tick (portJoyTicksConsumed), not
// a poll: polls follow the wall clock, so on a slow or loaded machine several
// fall within one tick and a press counted in polls comes ticks early. A
// press is down for every poll of its tick (of the first tick after it that
// is polled, should its own go unpolled), so the tick reads a held action as
// held and a one-shot action latches once.
#define AUTO_MAX 16
// -1 until QV_JOYPORT_AUTO has been parsed, which the first commit does; 0 means parsed with
// nothing to press.
static int sAutoCount = -1;
static int sAutoAct[AUTO_MAX];
static u32 sAutoTick[AUTO_MAX];
static bool sAutoRaised[AUTO_MAX];
static u32 sAutoRaisedTick[AUTO_MAX];
static int sDbg = -1;
static OSTime (*sClock)(void) = osGetTime;
// The twin-stick test driver (QV_TWINSTICK_AUTO), -1 until read.
static int sTwinAuto = -1;
static int sTwinAutoX, sTwinAutoY, sTwinAutoStyle = -1, sTwinAutoPads = 1;
static u32 sTwinReads;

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
    // Stays set until the next commit, so several sources can raise the same action in one poll
    // and it still counts as a single press.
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
    // strtok_r writes into the text it splits, and the string from getenv must not be changed,
    // hence the copy. An item looks like "reload:120", an action name and a tick.
    snprintf(buf, sizeof buf, "%s", v);
    char *save = nullptr;
    for (char *item = strtok_r(buf, ",", &save); item && sAutoCount < AUTO_MAX; item = strtok_r(nullptr, ",", &save)) {
        char name[32];
        unsigned tick = 0;
        if (sscanf(item, "%31[^:]:%u", name, &tick) != 2) continue;
        int act = actByName(name);
        if (act < 0) {
            portConLogf("qv: QV_JOYPORT_AUTO: unknown action \"%s\"\n", name);
            continue;
        }
        sAutoAct[sAutoCount] = act;
        sAutoRaised[sAutoCount] = false;
        sAutoTick[sAutoCount++] = tick;
    }
}

void portJoyPortPollCommit(void) {
    sPollCount++;
    if (sAutoCount < 0) parseAuto();
    const u32 tick = portJoyTicksConsumed();
    for (int i = 0; i < sAutoCount; i++) {
        // Compared with >= because the exact tick may pass without a poll. The tick that was
        // really used is stored, and the press stays down for the polls of that tick.
        if (!sAutoRaised[i] && tick >= sAutoTick[i]) {
            sAutoRaised[i] = true;
            sAutoRaisedTick[i] = tick;
            // The line keeps its word "poll"; the number is the tick.
            if (dbg()) portConLogf("qv: joyport: AUTO press %s at poll %u\n", sPortActs[sAutoAct[i]].name, tick);
        }
        if (sAutoRaised[i] && sAutoRaisedTick[i] == tick) sPending[0][sAutoAct[i]] = 1;
    }
    // Placed between raising and latching: a recording includes the automatic presses, and a
    // replay overwrites pad 0's pending actions, those presses included, before they take effect.
    portInputRecActions(sPending[0], PORTACT_COUNT);
    OSTime now = sClock();
    // A one-shot counts when it goes down, not while it stays down: polls of down, down, up, down
    // add two presses. Each new press also renews the time stamp that all waiting presses of the
    // action share.
    for (int p = 0; p < PADS; p++) {
        for (int a = 0; a < PORTACT_COUNT; a++) {
            if (!sPortActs[a].oneshot) {
                sHeld[p][a] = sPending[p][a];
            } else if (sPending[p][a] && !sPrevDown[p][a]) {
                sLatchPoll[p][a] = sPollCount;
                sLatchCount[p][a] = now;
                if (sLatchN[p][a] < LATCH_MAX) sLatchN[p][a]++;
            }
            // Kept for holds and one-shots alike; held and the net sample read it as the state at
            // the last commit.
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
    // One press is taken per call. With two waiting and the last made at 0 ms, a take at 200 ms
    // returns 1, but a second at 300 ms finds the latch older than 250 ms and drops what is left.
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
    // sHeld is filled for hold actions only, so asking for a one-shot action gives 0 even while
    // its key is down.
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
    sTwinAuto = -1;
    sTwinAutoStyle = -1;
    sTwinAutoPads = 1;
    sTwinReads = 0;
    portJoyPortOptionsTestReset();
    portJoyPortNetBegin(0);
}

// Options another test (a profile, a settings file) may have set.
void portJoyPortOptionsTestReset(void) {
    sDetonateUseReload = 1;
    sShootNextPrev = 1;
    sNoAimCrouch = 0;
    for (int pad = 0; pad < 4; pad++)
        sPadDetonateOwn[pad] = sPadLookOwn[pad] = sPadLookAheadOwn[pad] = sPadAutoAimOwn[pad] = -1;
}

// --- Effects ------------------------------------------------------------------------------

#include "port_audio.h"

// The item ids that the inventory actions stop at, skipping other entries. The same list decides
// when the gadget sound plays and when portJoyPortGadgetHudName has a name to give.
static const s16 sInvScrollItems[14] = {33, 34, 47, 48, 61, 38, 39, 55, 50, 73, 46, 44, 40, 60};
#define ITEM_TANKSHELLS 32
#define SFX_ATTACH_MINE 241

// portJoyPortSimState hands this out as one block of bytes to be saved and put back, so it should
// hold plain values and no pointers. shootTap is a fresh fire press not yet used by a chord,
// shootPrev the fire state one call earlier, and useNoReload marks a use press until it is asked
// for.
typedef struct {
    s32 shootPrev[PADS];
    s32 shootTap[PADS];
    s32 useNoReload[PADS];
} JoyPortSim;
static JoyPortSim sSim;

// wanted is the toggle's latch and holdWas the hold key's last state. standPending means the
// player is still owed a stand-up, wasSquat that the full crouch was reached, and holdEaten that
// the key press now held was spent on clearing the toggle.
typedef struct {
    s32 wanted, holdWas, standPending, wasSquat, holdEaten;
} JoyPortCrouch;
static JoyPortCrouch sCrouch[PADS];

static s32 sLastRightWeapon[PADS] = {-1, -1, -1, -1};
static u32 sHandsLogCalls, sCrouchLogCalls;

static int curPad(void) {
    int p = get_cur_playernum();
    return (p >= 0 && p < PADS) ? p : -1;
}

// A press of the current pad: the net frame's in a net match, else a local latch.
static bool take(int pad, int act) {
    if (sNetOn) {
        bool v = (sNetLatch[pad] >> act) & 1;
        // A taken press is removed from the frame, so two effects cannot both use it. Net presses
        // have no time limit; the next portJoyPortNetSet replaces them.
        sNetLatch[pad] &= ~(1u << act);
        return v;
    }
    return portJoyPortTakeLocal(pad, act) != 0;
}
// Down at the last commit (held actions and one-shots alike).
static bool held(int pad, int act) {
    if (sNetOn) return (sNetHeld[pad] >> act) & 1;
    return sPrevDown[pad][act];
}
static bool shootNextPrevOn(int pad) { return sNetOn ? sNetShootNextPrev[pad] != 0 : sShootNextPrev != 0; }

int portJoyPortWeaponStep(void) {
    int pad = curPad();
    if (pad < 0) return 0;
    // Both are taken before the controls are tested, so presses made while the controls are dead
    // are thrown away instead of changing the weapon later.
    bool prev = take(pad, PORTACT_PREV_WEAPON), next = take(pad, PORTACT_NEXT_WEAPON);
    if (!portJarnControlsLive()) return 0;
    // Fire tapped while next_weapon is down steps back. Clearing shootTap lets one tap serve one
    // step, and keeps the inventory chord in portJoyPortPlayerTick from using the same tap.
    if (sSim.shootTap[pad] && held(pad, PORTACT_NEXT_WEAPON) && shootNextPrevOn(pad)) {
        sSim.shootTap[pad] = 0;
        return -1;
    }
    int step = next ? 1 : prev ? -1 : 0;
    if (step && dbg())
        portConLogf("qv: joyport: weapon %s (right=%d left=%d before)\n", step > 0 ? "NEXT" : "PREV",
                    getCurrentPlayerWeaponId(0), getCurrentPlayerWeaponId(1));
    return step;
}

int portJoyPortUseTap(void) {
    int pad = curPad();
    if (pad < 0 || !portJarnControlsLive()) return 0;
    // menu_accept has no effect in play; taking it here keeps the press from reaching a menu
    // opened a moment later.
    take(pad, PORTACT_MENU_ACCEPT);
    if (!take(pad, PORTACT_USE)) return 0;
    // Remembered until portJoyPortUseNoReload reads and clears it, or portJoyPortDetonate clears
    // it, so it applies to this one press.
    sSim.useNoReload[pad] = 1;
    if (dbg()) portConLogf("qv: joyport: pad %d use -> B tap (tank=%d)\n", pad, g_PlayerIsInTank);
    return 1;
}

int portJoyPortUseNoReload(void) {
    int pad = curPad();
    if (pad < 0) return 0;
    int v = sSim.useNoReload[pad];
    sSim.useNoReload[pad] = 0;
    return v;
}

static bool detonateUseReloadOn(int pad) {
    if (sNetOn) return sNetOpt[pad][1] != 0;
    // A pad's own setting counts only with more than one player; alone, the global option decides
    // even if the pad has a value of its own.
    if (getPlayerCount() > 1 && sPadDetonateOwn[pad] >= 0) return sPadDetonateOwn[pad] != 0;
    return sDetonateUseReload != 0;
}

int portJoyPortDetonate(int minesInHand) {
    int pad = curPad();
    if (pad < 0) return 0;
    sSim.useNoReload[pad] = 0;
    if (!portJarnControlsLive()) return 0;
    // Taken before the hand is checked, so a detonate press without mines is dropped and cannot go
    // off when mines are drawn shortly after.
    bool pressed = take(pad, PORTACT_DETONATE);
    if (!minesInHand) return 0;
    bool fire = pressed;
    if (!fire && detonateUseReloadOn(pad)) {
        bool reloadHeld = held(pad, PORTACT_RELOAD), useHeld = held(pad, PORTACT_USE);
        if (reloadHeld && useHeld) {
            // Both are taken into variables first, as u || r on the calls themselves would leave
            // the second press latched. With both keys down but no fresh press of either, nothing
            // fires, so holding them does not repeat.
            bool u = take(pad, PORTACT_USE), r = take(pad, PORTACT_RELOAD);
            fire = u || r;
        } else if (reloadHeld) {
            // Covers a use key that went down and up again between two ticks: it is no longer
            // held, but its latch is still there.
            fire = take(pad, PORTACT_USE);
        } else if (useHeld) {
            fire = take(pad, PORTACT_RELOAD);
        }
    }
    if (fire && dbg()) portConLogf("qv: joyport: pad %d detonate (remote mines)\n", pad);
    return fire;
}

int portJoyPortShootChord(int fireHeld) {
    int pad = curPad();
    if (pad < 0) return 0;
    // The tap is true for the one call in which fire goes down, so this has to run before the
    // weapon and inventory steps that look for it. The return value is non-zero while a next key
    // is held and the option is on.
    sSim.shootTap[pad] = fireHeld && !sSim.shootPrev[pad];
    sSim.shootPrev[pad] = fireHeld != 0;
    if (!shootNextPrevOn(pad)) return 0;
    return held(pad, PORTACT_NEXT_WEAPON) || held(pad, PORTACT_NEXT_INVENTORY);
}

// Returns -1 to crouch, 1 to stand up and 0 for no request. The code treats crouchpos 2 as
// standing and 0 as fully down, and repeats its request each call until the position is reached.
int portJoyPortCrouchStep(void) {
    int pad = curPad();
    if (pad < 0) return 0;
    JoyPortCrouch &c = sCrouch[pad];
    bool toggle = take(pad, PORTACT_CROUCH_TOGGLE);
    bool hold = held(pad, PORTACT_CROUCH_HOLD);
    int crouchpos = portPlayerCrouchPos();
    bool live = portJarnControlsLive() != 0;
    if (g_PlayerIsInTank) {
        c.wanted = 0;
        c.wasSquat = 0;
        // Follows the key inside the tank, so that a key still down on leaving counts as held on
        // and not as a new press.
        c.holdWas = hold;
        return 0;
    }
    if (toggle && live) {
        c.wanted = !c.wanted;
        if (dbg())
            portConLogf("qv: joyport: pad %d crouch toggle -> %s (crouchpos %d)\n", pad, c.wanted ? "CROUCH" : "STAND",
                        crouchpos);
        if (!c.wanted) c.standPending = 1;
    }
    bool down;
    if (hold && !c.holdWas) {
        // A hold press while the toggle is on means stand up, not crouch. holdWas is left at 0 and
        // holdEaten set, so the following calls with the key still down land in the branch below
        // and do not crouch again until it is released.
        if (c.wanted) {
            c.wanted = 0;
            c.standPending = 1;
            c.holdEaten = 1;
            if (dbg()) portConLogf("qv: joyport: pad %d crouch key cleared the toggle latch -> STAND\n", pad);
            down = false;
        } else if (c.holdEaten) {
            down = false;
        } else {
            c.holdWas = 1;
            down = true;
        }
    } else if (hold) {
        down = true;
    } else {
        c.holdEaten = 0;
        // Letting go of the hold key stands the player up unless the toggle was switched on
        // meanwhile, in which case the crouch goes on.
        if (c.holdWas && !c.wanted) {
            c.standPending = 1;
            c.holdWas = 0;
            down = false;
        } else {
            c.holdWas = 0;
            if (c.wanted) {
                // Position 2 is normal while the player is still on the way down, so it ends the
                // toggle only once position 0 has been seen: by then something else has stood the
                // player up, and holding on would force a new crouch.
                if (c.wasSquat && crouchpos == 2) {
                    c.wanted = 0;
                    c.standPending = 0;
                    if (dbg()) portConLogf("qv: joyport: crouch latch dropped (game reset crouchpos)\n");
                    down = false;
                } else {
                    down = true;
                }
            } else {
                down = false;
            }
        }
    }
    if (down) {
        // An open console keeps the crouch request going, so the player does not rise while it is
        // used; with controls dead for another reason nothing is requested.
        if (!live) return portConIsOpen() ? -1 : 0;
        c.standPending = 0;
        if (crouchpos == 0) c.wasSquat = 1;
        if (dbg() && ++sCrouchLogCalls % 120 == 0)
            portConLogf("qv: joyport: crouch held down (crouchpos %d, aim=%d)\n", crouchpos, portPlayerInSightAim());
        return -1;
    }
    c.wasSquat = 0;
    // The debt is kept while the controls are dead and paid when they come back, with 1 returned
    // on each call until crouchpos is 2.
    if (!live || !c.standPending) return 0;
    if (crouchpos == 2) {
        c.standPending = 0;
        if (dbg()) portConLogf("qv: joyport: crouch UP done\n");
        return 0;
    }
    if (dbg()) portConLogf("qv: joyport: crouch UP owed (crouchpos %d)\n", crouchpos);
    return 1;
}

int portJoyPortCrouchRelease(void) {
    int pad = curPad();
    if (pad < 0) return 0;
    if (sCrouch[pad].wanted) {
        sCrouch[pad].wanted = 0;
        sCrouch[pad].standPending = 1;
        if (dbg()) portConLogf("qv: joyport: pad %d P64 stand-up cleared the toggle latch -> STAND\n", pad);
    }
    // Zero while the hold key is down, which tells the caller that the crouch is still wanted.
    return !held(pad, PORTACT_CROUCH_HOLD);
}

static bool isScrollItem(int id) {
    for (s16 it : sInvScrollItems)
        if (it == id) return true;
    return false;
}

static void joyPortCycleInventory(int dir) {
    int n = jarninvCountTotalItemsInInv();
    if (n <= 0) return;
    int cur = jarninvGetCurEquippedItem();
    // With no valid current entry the search starts one step outside the list: forward from n - 1,
    // so entry 0 comes first, and backward from 0, so entry n - 1 does.
    if (cur < 0 || cur >= n) cur = dir > 0 ? n - 1 : 0;
    const char *way = dir > 0 ? "next" : "prev";
    for (int k = 1; k <= n; k++) {
        // The remainder of a negative number is negative in C++, so n is added and taken out
        // again: with n = 5, from entry 0 backward, (-1 % 5 + 5) % 5 = 4.
        int idx = ((cur + k * dir) % n + n) % n;
        int item = jarninvGetTextbyInvIndex(idx);
        if (!isScrollItem(item)) continue;
        int right = getCurrentPlayerWeaponId(0);
        // k runs up to n, which comes back to the current entry. If that is the sole match and
        // already in the right hand there is nothing to change; if another weapon is in hand, the
        // item is still requested.
        if (idx == cur && right == item) return;
        gunRequestHandWeaponChange(0, item, dir);
        gunRequestHandWeaponChange(1, 0, dir);
        if (dbg())
            portConLogf("qv: joyport: inventory %s -> watch index %d item %d (was index %d, right=%d)\n", way, idx, item,
                        cur, right);
        return;
    }
    if (dbg()) portConLogf("qv: joyport: inventory %s: no non-gun item (%d entries)\n", way, n);
}

void portJoyPortPlayerTick(void) {
    int pad = curPad();
    if (pad < 0) return;
    int right = getCurrentPlayerWeaponId(0);
    // The stored weapon starts at -1, so the first tick counts as a change too. This stands before
    // the controls test, so a weapon change made while they are dead is noticed at once.
    if (right != sLastRightWeapon[pad]) {
        sLastRightWeapon[pad] = right;
        if (isScrollItem(right)) {
            void *snd = portAudioPlayMusicBankSfx(SFX_ATTACH_MINE, 2.0f);
            if (dbg())
                portConLogf("qv: joyport: gadget cue - sfx %d ATTACH_MINE x2 speed on item %d, state %s\n",
                            SFX_ATTACH_MINE, right, snd ? "ok" : "NULL");
        }
    }
    if (!portJarnControlsLive()) return;
    // Taken and dropped, so that the press does not close a menu opened shortly afterwards.
    take(pad, PORTACT_MENU_BACK);
    bool reload = take(pad, PORTACT_RELOAD);
    bool prevInv = take(pad, PORTACT_PREV_INVENTORY);
    bool nextInv = take(pad, PORTACT_NEXT_INVENTORY);
    if (g_PlayerIsInTank) {
        // The inventory presses were taken above, so those made in the tank are gone on leaving
        // it, and item 32 in the right hand blocks the reload.
        if (reload && right != ITEM_TANKSHELLS) {
            if (dbg()) portConLogf("qv: joyport: reload in tank (right=%d)\n", right);
            attempt_reload_item_in_hand(0);
            attempt_reload_item_in_hand(1);
        }
        return;
    }
    if (reload) {
        attempt_reload_item_in_hand(0);
        attempt_reload_item_in_hand(1);
    }
    if (sSim.shootTap[pad] && held(pad, PORTACT_NEXT_INVENTORY) && shootNextPrevOn(pad)) {
        sSim.shootTap[pad] = 0;
        joyPortCycleInventory(-1);
    } else if (prevInv) {
        joyPortCycleInventory(-1);
    }
    if (nextInv) joyPortCycleInventory(1);
    if (dbg() && ++sHandsLogCalls % 60 == 0)
    {
        int r[3], l[3];
        portPlayerHandLogState(0, &r[0], &r[1], &r[2]);
        portPlayerHandLogState(1, &l[0], &l[1], &l[2]);
        portConLogf("qv: joyport: hands right=%d (state %d next %d prev %d) left=%d (state %d next %d prev %d) equipidx=%d\n",
                    right, r[0], r[1], r[2], getCurrentPlayerWeaponId(1), l[0], l[1], l[2], jarninvGetCurEquippedItem());
    }
}

int portJoyPortWalkActive(void) {
    int pad = curPad();
    if (pad < 0) return 0;
    // With the always_walk bit of the frame set the keys swap sense: the player walks unless run
    // is held. Otherwise walking needs the walk action held.
    if (sNetOn && sNetOpt[pad][0]) return !held(pad, PORTACT_RUN);
    return held(pad, PORTACT_WALK);
}

float portJoyPortLevel(int act) {
    int pad = curPad();
    if (pad < 0 || act < 0 || act >= PORTACT_COUNT) return 0.0f;
    // The frame carries one bit per action, so a net match knows 0 or 1 and no analogue level;
    // using the local level would make the peers differ.
    if (sNetOn) return held(pad, act) ? 1.0f : 0.0f;
    // An analogue level from the pad wins over the plain held state, so a half-pressed input is
    // not turned into a full 1.0.
    float level = portInputPadActionLevel(pad, act);
    if (level > 0.0f) return level;
    return sHeld[pad][act] ? 1.0f : 0.0f;
}

int portJoyPortWatchStep(void) {
    int pad = curPad();
    if (pad < 0) return 0;
    // Both latches are emptied whatever the result, and next wins if both were pressed; a prev
    // left behind would undo the step on the next call.
    bool prev = take(pad, PORTACT_WATCH_PREV), next = take(pad, PORTACT_WATCH_NEXT);
    return next ? 1 : prev ? -1 : 0;
}
int portJoyPortWatchStepUpDown(void) {
    int pad = curPad();
    if (pad < 0) return 0;
    bool up = take(pad, PORTACT_WATCH_UP), down = take(pad, PORTACT_WATCH_DOWN);
    return down ? 1 : up ? -1 : 0;
}
void portJoyPortWatchHeldUpDown(int *up, int *down) {
    int pad = curPad();
    if (pad < 0) return;
    // Joined into the caller's values, not assigned, so the caller must set them first; they stay
    // untouched when there is no valid pad.
    if (up) *up |= held(pad, PORTACT_WATCH_UP);
    if (down) *down |= held(pad, PORTACT_WATCH_DOWN);
}

static bool padOk(int pad) { return pad >= 0 && pad < PADS; }
int portJoyPortUseMenuPressed(int pad) {
    if (!padOk(pad)) return 0;
    // Two separate takes, since u || a on the calls would stop after the first and leave the other
    // press to act on the next screen.
    bool u = take(pad, PORTACT_USE), a = take(pad, PORTACT_MENU_ACCEPT);
    return u || a;
}
int portJoyPortUseHeld(int pad) { return padOk(pad) && held(pad, PORTACT_USE); }
int portJoyPortBackMenuPressed(int pad) {
    if (!padOk(pad)) return 0;
    bool p = take(pad, PORTACT_PREV_INVENTORY), n = take(pad, PORTACT_NEXT_INVENTORY), b = take(pad, PORTACT_MENU_BACK);
    return p || n || b;
}
int portJoyPortMenuBackPressed(int pad) { return padOk(pad) && take(pad, PORTACT_MENU_BACK); }
int portJoyPortSkipPressed(int pad) {
    if (!padOk(pad)) return 0;
    bool any = false;
    for (int a = 0; a < PORTACT_COUNT; a++) {
        if (!sPortActs[a].oneshot || a == PORTACT_WATCH_UP || a == PORTACT_WATCH_DOWN) continue;
        // take stands on the left so that it runs for each action even when any is already true,
        // which clears all these presses at once. The watch up and down presses are left for their
        // own readers.
        any = take(pad, a) || any;
    }
    return any;
}
int portJoyPortWatchObjectivesPressed(int pad) { return padOk(pad) && take(pad, PORTACT_WATCH_OBJECTIVES); }
int portJoyPortClassicTogglePressed(int pad) { return padOk(pad) && take(pad, PORTACT_CLASSIC_TOGGLE); }
int portJoyPortInvScrollItem(int id) { return isScrollItem(id); }

const char *portJoyPortGadgetHudName(void) {
    // Shared by all calls: the returned text is valid until the next one, so copy it to keep it.
    static char buf[64];
    int right = getCurrentPlayerWeaponId(0);
    if (!isScrollItem(right)) return nullptr;
    int n = jarninvCountTotalItemsInInv();
    for (int i = 0; i < n; i++) {
        if (jarninvGetTextbyInvIndex(i) != right) continue;
        const char *name = jarninvGetNameByIndex(i);
        if (!name || !name[0]) name = jarninvGetLongNameByIndex(i);
        // At most 62 characters, which leaves room in the 64 bytes for the newline and the
        // terminator added below. Line ends in the name are cut first, so the result ends in
        // exactly one newline.
        snprintf(buf, 63, "%.62s", name ? name : "");
        size_t len = strlen(buf);
        while (len > 0 && (buf[len - 1] == '\n' || buf[len - 1] == '\r')) buf[--len] = '\0';
        buf[len] = '\n';
        buf[len + 1] = '\0';
        return buf;
    }
    return nullptr;
}

// --- Net frame and rollback --------------------------------------------------------------

void portJoyPortNetBegin(int on) {
    // Clearing both words at the start and at the end keeps presses of one match out of the next.
    // The options keep their old values until portJoyPortNetSet fills them.
    sNetOn = on != 0;
    memset(sNetHeld, 0, sizeof sNetHeld);
    memset(sNetLatch, 0, sizeof sNetLatch);
}

void portJoyPortNetSampleLocal(int player, u32 *heldBits, u32 *pressedBits, u16 *opts) {
    u32 h = 0, p = 0;
    for (int a = 0; a < PORTACT_COUNT; a++) {
        // The input is that of local pad 0 whatever player is; player only picks whose option
        // cells are sent.
        if (sPrevDown[0][a] || sHeld[0][a]) h |= 1u << a;
        // Taking the latch puts each press into a single frame. It also means that after this call
        // the press is gone for local readers.
        if (sPortActs[a].oneshot && portJoyPortTakeLocal(0, a)) p |= 1u << a;
    }
    int pad = (player >= 0 && player <= 3) ? player : 0;
    int own = sPadDetonateOwn[pad] >= 0 ? sPadDetonateOwn[pad] : sDetonateUseReload;
    u16 o = 0;
    // Bit 1 is detonate, bits 2-3, 4-5 and 6-7 the look, look-ahead and aim options, bit 8
    // shoot_next_prev and bit 9 no_aim_crouch; bit 0 stays 0. With just detonate and
    // shoot_next_prev on, the word is 0x102. portJoyPortNetSet unpacks the same layout, so change
    // both together.
    o |= (u16)((own != 0) << 1);
    o |= (u16)((portPlayerOptResolve(2, sPadLookOwn[pad]) & 3) << 2);
    o |= (u16)((portPlayerOptResolve(3, sPadLookAheadOwn[pad]) & 3) << 4);
    o |= (u16)((portPlayerOptResolve(4, sPadAutoAimOwn[pad]) & 3) << 6);
    o |= (u16)((sShootNextPrev != 0) << 8);
    o |= (u16)((sNoAimCrouch != 0) << 9);
    if (heldBits) *heldBits = h;
    if (pressedBits) *pressedBits = p;
    if (opts) *opts = o;
}

void portJoyPortNetSet(int pad, u32 heldBits, u32 pressedBits, u16 opts) {
    if (!padOk(pad)) return;
    sNetHeld[pad] = heldBits;
    // Replaces the word instead of adding to it, so presses of the previous frame that nothing
    // took are dropped.
    sNetLatch[pad] = pressedBits;
    sNetOpt[pad][0] = opts & 1;
    sNetOpt[pad][1] = (opts >> 1) & 1;
    sNetOpt[pad][2] = (opts >> 2) & 3;
    sNetOpt[pad][3] = (opts >> 4) & 3;
    sNetOpt[pad][4] = (opts >> 6) & 3;
    sNetShootNextPrev[pad] = (opts >> 8) & 1;
    sNetNoAimCrouch[pad] = (opts >> 9) & 1;
}

void *portJoyPortSimState(u32 *size) {
    if (size) *size = sizeof sSim;
    return &sSim;
}

void portJoyPortEffectsTestReset(void) {
    memset(&sSim, 0, sizeof sSim);
    memset(sCrouch, 0, sizeof sCrouch);
    for (s32 &w : sLastRightWeapon) w = -1;
    portJoyPortNetBegin(0);
}

// --- Twin-stick test driver --------------------------------------------------------------


static void twinAutoRead(void) {
    if (sTwinAuto >= 0) return;
    // Set before the variable is parsed, so that a missing or malformed value counts as off and is
    // not read again on each call.
    sTwinAuto = 0;
    const char *v = getenv("QV_TWINSTICK_AUTO");
    int x, y, style;
    if (!v || sscanf(v, "%d,%d,%d", &x, &y, &style) != 3) return;
    sTwinAuto = 1;
    sTwinAutoX = x;
    sTwinAutoY = y;
    sTwinAutoStyle = style;
    const char *n = getenv("QV_TWINSTICK_AUTO_PADS");
    sTwinAutoPads = n ? atoi(n) : 1;
    // Kept within 1 to 4, so "0" or a text that is no number drives one pad and "9" drives four.
    if (sTwinAutoPads < 1) sTwinAutoPads = 1;
    if (sTwinAutoPads > 4) sTwinAutoPads = 4;
    portConLogf("qv: joyport: QV_TWINSTICK_AUTO pad0 right=(%d,%d) style=%d\n", x, y, style);
}

int portJoyTwinStickCapable(int pad) {
    twinAutoRead();
    // A driven pad passes as capable without any device, so the twin-stick code can be tested on a
    // machine with no pad.
    if (sTwinAuto && pad >= 0 && pad < sTwinAutoPads) return 1;
    return portInputPadTwinStickCapable(pad);
}

void portJoyTwinStickRead(int pad, s8 *x, s8 *y, int muteC, int lookOnPad1) {
    twinAutoRead();
    s8 sx, sy;
    if (sTwinAuto && pad >= 0 && pad < sTwinAutoPads) {
        sx = (s8)sTwinAutoX;
        sy = (s8)sTwinAutoY;
    } else {
        // With no second stick to read, the values become 0, a centred stick, so the caller does
        // not get them unset.
        if (!portInputPadTwinStick(pad, &sx, &sy, muteC, lookOnPad1)) sx = sy = 0;
    }
    if (dbg() && ++sTwinReads % 60 == 0)
        portConLogf("qv: joyport: twin stick pad %d second=(%d,%d) muteC=%d lookOnPad1=%d\n", pad, sx, sy, muteC,
                    lookOnPad1);
    if (x) *x = sx;
    if (y) *y = sy;
}

int portJoyTwinStickAutoStyle(void) {
    twinAutoRead();
    return sTwinAuto ? sTwinAutoStyle : -1;
}
