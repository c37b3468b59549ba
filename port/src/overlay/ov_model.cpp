// The data model's tick and its commands: the M commands the bridge
// forwarded, the photos when first wanted outside a stage, the resolution
// question's 12 s, the binding capture, and the throttled build and publish.
#include "overlay/ov_model.h"
#include "overlay/ov_model_internal.h"
#include "game/menu/mpweapons.h"
#include "game/menu/watchmenu_state.h"
#include "port_console.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_net.h"
#include "port_overlay.h"
#include "port_profiles.h"
#include "port_settings.h"
#include "port_watch.h"

#include <SDL_timer.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

// Filled by ovModelQueue and emptied by the next portOverlayMenuTick, in order of arrival.
static OvCmd sQueue[OV_MODEL_QUEUE];
static int sQueueLen;

static OvModel sPublished;  // guarded by the bridge mutex
static OvModel sBuilt;      // game thread
// Set whenever something may have changed the model. It starts at 1 so the first open tick builds,
// and it overrides the throttle.
static int sDirty = 1;
static int sSinceBuild;
static bool sWasOpen;
static int sLastInStage = -1, sLastFront = -1;

static bool sWantPhotos, sPhotosReady;  // guarded by the bridge mutex

OvModelState gOvModel = {{0}, false, 0, 0, -1, 0};

static unsigned realMs(void) { return SDL_GetTicks(); }
static unsigned (*sClock)(void) = realMs;

// Lets a test drive the 12 s time-out without waiting; null brings the real clock back.
void ovModelTestSetClock(unsigned (*ms)(void)) { sClock = ms ? ms : realMs; }

// A null command, or one that arrives while the queue is full, is dropped without notice to the
// caller.
void ovModelQueue(const OvCmd *cmd) {
    if (!cmd || sQueueLen >= OV_MODEL_QUEUE) return;
    sQueue[sQueueLen] = *cmd;
    // The text is later compared and printed as a C string, so it is terminated here whatever the
    // sender left in the last byte.
    sQueue[sQueueLen].text[sizeof sQueue[0].text - 1] = 0;
    sQueueLen++;
}

// Copies the model only if its version differs from the one the caller holds, and returns whether
// it did. The copy is made under the lock, so the reader cannot get half of a publish.
int ovModelGet(OvModel *out, int *version) {
    ovBridgeLock();
    int moved = *version != sPublished.version;
    if (moved) {
        memcpy(out, &sPublished, sizeof *out);
        *version = sPublished.version;
    }
    ovBridgeUnlock();
    return moved;
}

int ovModelPublish(OvModel *m) {
    ovBridgeLock();
    int old = sPublished.version;
    // Takes the published version first, so that the byte comparison below sees only differences
    // in content and not in the version field.
    m->version = old;
    // Version 0 means nothing has been published yet, so the first model goes out even if it is
    // all zeros.
    int changed = old == 0 || memcmp(m, &sPublished, sizeof *m) != 0;
    if (changed) {
        m->version = old + 1;
        memcpy(&sPublished, m, sizeof *m);
    }
    ovBridgeUnlock();
    return changed;
}

int ovPhotosGet(const OvPhoto **out) {
    ovBridgeLock();
    // Asking is what starts the decoding: the next tick outside a stage sees the flag and does the
    // work. Until then the return value is 0.
    sWantPhotos = true;
    int ready = sPhotosReady;
    ovBridgeUnlock();
    *out = ovPhotosPeek();
    return ready;
}

// Locked: the match sheet and weapon sets are not this machine's to change.
bool ovModelLocked(int inStage) {
    // In a lobby the host may still edit until the match starts; guests may not.
    return inStage || portNetMatchActive() || (portNetInLobby() && !portNetIsHost());
}

// Falls back to slot 0 outside a lobby, and also when the reported slot does not fit the profile
// seats.
int ovModelOwnSlot(void) {
    if (!portNetInLobby()) return 0;
    int s = portNetLocalSlot();
    return s >= 0 && s < PROFILE_SEATS ? s : 0;
}

// In a lobby the player can only act on their own seat, whatever seat was picked in the overlay.
int ovModelProfSeat(void) { return portNetInLobby() ? ovModelOwnSlot() : gOvModel.profSeat; }

// Copies the game's current weapon set into the editor, replacing whatever was being edited there.
void ovModelFillEditor(void) {
    s32 items[MP_WEAPON_SLOTS];
    portMpWeaponSetItems(getMPWeaponSet(), items);
    for (int i = 0; i < 8; i++) gOvModel.wset[i] = items[i];
    gOvModel.wsetFilled = true;
}

static void applyEditor(void) {
    s32 items[MP_WEAPON_SLOTS];
    for (int i = 0; i < 8; i++) items[i] = gOvModel.wset[i];
    portMpWeaponCustomApply(items);
}

// The digits after "cheat", read saturating; -1 when there are none.
static int cheatNumber(const char *key) {
    // Skips the five letters of "cheat", which the caller has already matched.
    const char *p = key + 5;
    if (*p < '0' || *p > '9') return -1;
    long v = 0;
    for (; *p >= '0' && *p <= '9'; p++) v = v > INT_MAX / 10 ? INT_MAX : v * 10 + (*p - '0');
    // Anything after the digits makes the name invalid: "cheat12" gives 12, "cheat12x" gives -1.
    if (*p) return -1;
    return v > INT_MAX ? INT_MAX : (int)v;
}

static void optSet(const OvCmd &c, int inStage) {
    if (strcmp(c.text, "resolution") == 0) {
        if (portVideoResLocked()) return;
        // Read before applying, since afterwards it would already report the new mode.
        int prev = portVideoResCurrent();
        if (!portVideoResApply(c.arg)) return;
        int fs = portOptFind("fullscreen");
        if (fs >= 0 && portOptGet(fs) == 2) {
            // Only the first change stores the mode to return to. Going from A to B to C without
            // confirming falls back to A, while the 12 s start again with each change.
            if (gOvModel.resPrev < 0) gOvModel.resPrev = prev;
            gOvModel.resAt = sClock();
        }
        return;
    }
    int opt = portOptFind(c.text);
    // Cheats are tried only when no option has that name.
    if (opt < 0 && strncmp(c.text, "cheat", 5) == 0) {
        if (inStage || portNetInLobby()) {
            portConLogf("qv: overlay: %s refused (in a mission or an online room)\n", c.text);
            return;
        }
        int k = cheatNumber(c.text);
        if (k >= 0 && k < portMpOvCheatCount()) portMpOvCheatSet(k, c.arg != 0);
        return;
    }
    if (opt < 0) return;
    // Classic Mode: the option stored and its parts made live together
    // (making them live alone left the option, and so every lock, off).
    if (strcmp(c.text, "p64_aa") == 0) {
        // The toggle takes no target value, so it is called only when the stored state differs
        // from the wanted one. Asking for on while it is on does nothing.
        if ((portOptGet(opt) != 0) != (c.arg != 0)) portClassicToggle();
    } else
        portOptSetIndex(opt, c.arg);
}

static void runCommand(const OvCmd &c, int inStage) {
    // Taken once per command: a change of device affects the commands after it, not the one that
    // makes it.
    const int dev = gOvModel.bindDev;
    switch (c.type) {
    case OV_CMD_GAMESET:
        if (ovModelLocked(inStage))
            portConLogf("qv: overlay: %s refused (not this machine's to change now)\n", c.text);
        else
            portMpOvSet(c.text, c.arg);
        break;
    case OV_CMD_OPTSET: optSet(c, inStage); break;
    case OV_CMD_OPTSTEP: {
        int opt = portOptFind(c.text);
        // Only the sign counts: -5 steps back by one, 0 and 5 step forward by one.
        if (opt >= 0) portOptStep(opt, c.arg < 0 ? -1 : 1);
        break;
    }
    case OV_CMD_CHAR:
        if (inStage && portNetMatchActive()) break;
        portMpOvSetPlayerChar(ovModelOwnSlot(), c.arg);
        break;
    case OV_CMD_WSET_EDIT:
        ovModelFillEditor();
        // With a non-zero argument the set just copied is also applied as the custom one, unless
        // it is locked.
        if (c.arg && !ovModelLocked(inStage)) applyEditor();
        break;
    case OV_CMD_WSET_SLOT: {
        if (ovModelLocked(inStage)) break;
        // Slot and item share one number: 3007 is slot 3, item 7. A small negative such as -5
        // gives slot 0 but item -5, which the check below turns away.
        int slot = c.arg / 1000, item = c.arg % 1000;
        if (slot >= 0 && slot < 8 && item >= 0) gOvModel.wset[slot] = item;
        applyEditor();
        break;
    }
    case OV_CMD_WSET_LOAD: {
        if (ovModelLocked(inStage)) break;
        int32_t items[WSET_SLOTS];
        if (portWsetLoad(c.text, items)) {
            for (int i = 0; i < 8; i++) gOvModel.wset[i] = items[i];
            gOvModel.wsetFilled = true;
            portWsetSetCurrent(c.text);
            applyEditor();
        }
        break;
    }
    case OV_CMD_WSET_SAVE: {
        char name[32];
        int32_t items[WSET_SLOTS];
        for (int i = 0; i < 8; i++) items[i] = gOvModel.wset[i];
        // The cleaned name is used for both saving and selecting, so the two cannot differ. A name
        // that cannot be cleaned saves nothing.
        if (portWsetCleanName(c.text, name, sizeof name) && portWsetSave(name, items)) {
            portWsetSetCurrent(name);
            portWsetRescan();
        }
        break;
    }
    case OV_CMD_WSET_DELETE:
        portWsetDelete(c.text);
        portWsetRescan();
        break;
    case OV_CMD_BIND_DEV:
        // An armed capture belongs to the old device and row, so it ends before the device
        // changes.
        portBindCaptureCancel();
        if (c.arg >= 0 && c.arg < portInputDeviceCount()) gOvModel.bindDev = c.arg;
        break;
    case OV_CMD_BIND_MODE:
        portBindCaptureCancel();
        portBindModeToggle(dev);
        break;
    case OV_CMD_BIND_ARM:
        // The range is checked first, so a capture is begun only for a row that exists on this
        // device.
        if (c.arg < 0 || c.arg >= portBindCount(dev) || !portBindCaptureBegin(dev, c.arg))
            portConLogf("qv: overlay: row %d has nothing to bind on device %d\n", c.arg, dev);
        break;
    case OV_CMD_BIND_CANCEL: portBindCaptureCancel(); break;
    case OV_CMD_BIND_CLEAR:
        portBindCaptureCancel();
        if (c.arg >= 0 && c.arg < portBindCount(dev)) portBindUnbind(dev, c.arg);
        break;
    case OV_CMD_BIND_RESET: portBindResetDefaults(dev); break;
    case OV_CMD_LAYOUT_APPLY:
        portBindCaptureCancel();
        if (c.arg >= 0 && c.arg < portInputLayoutCount()) portInputLayoutApply(dev, c.arg);
        break;
    case OV_CMD_LAYOUT_SAVE:
        if (dev > 0 && c.text[0]) portInputLayoutSaveCurrent(dev, c.text);
        break;
    case OV_CMD_LAYOUT_DELETE:
        // The index is checked before it is used to ask whether the layout is the user's own;
        // others are not deleted.
        if (c.arg >= 0 && c.arg < portInputLayoutCount() && portInputLayoutIsUser(c.arg))
            portInputLayoutDelete(c.arg);
        break;
    case OV_CMD_MATCH_LOAD:
        if (ovModelLocked(inStage)) {
            portConLogf("qv: overlay: loading %s refused (not this machine's to change now)\n", c.text);
        } else if (portMpOvMatchLoad(c.text)) {
            // Loading may have changed the weapon set, so the editor is filled again from the
            // game.
            ovModelFillEditor();
        } else {
            portConLogf("qv: overlay: cannot load match settings %s\n", c.text);
        }
        break;
    case OV_CMD_MATCH_SAVE: portMpOvMatchSave(c.text); break;
    case OV_CMD_MATCH_DELETE: portMpSetDelete(c.text); break;
    case OV_CMD_PROF_SEAT:
        if (c.arg >= 0 && c.arg < PROFILE_SEATS) gOvModel.profSeat = c.arg;
        break;
    case OV_CMD_PROF_LOAD:
        if (inStage) {
            portConLogf("qv: overlay: profile %s refused in a mission\n", c.text);
            break;
        }
        for (int i = 0; i < portProfileCount(); i++) {
            // Commands carry a name but loading takes an index, so the list is searched and the
            // first match is loaded.
            const char *n = portProfileName(i);
            if (n && strcmp(n, c.text) == 0) {
                portProfileLoad(ovModelProfSeat(), i);
                break;
            }
        }
        break;
    case OV_CMD_PROF_SAVE: portProfileSave(ovModelProfSeat(), c.text); break;
    case OV_CMD_PROF_CLEAR: portProfileClear(ovModelProfSeat()); break;
    case OV_CMD_PROF_DELETE: portProfileDelete(ovModelProfSeat(), c.text); break;
    case OV_CMD_RES_KEEP:
        // An argument of 0 means go back, anything else means keep. Both end the question, which
        // stops the time-out below.
        if (gOvModel.resPrev >= 0 && c.arg == 0) portVideoResApply(gOvModel.resPrev);
        gOvModel.resPrev = -1;
        break;
    case OV_CMD_ABORT:
        if (!inStage) break;
        if (portNetMatchActive())
            portNetEndMatch();
        else
            portWatchAbortMission();
        portOverlayClose();
        break;
    default: break;
    }
}

// Commands, photos and the resolution time-out run on every tick, even with the overlay closed.
// Only the steps after them depend on it being open.
void portOverlayMenuTick(int inStage, int inFrontMenus) {
    // 1. Commands.
    if (sQueueLen > 0) {
        for (int i = 0; i < sQueueLen; i++) runCommand(sQueue[i], inStage);
        sQueueLen = 0;
        sDirty = 1;
    }

    // 2. Photos, once, outside a stage.
    ovBridgeLock();
    // The flags are read under the lock but the decoding runs outside it, so readers waiting in
    // ovModelGet are not held up.
    bool decode = sWantPhotos && !sPhotosReady && !inStage;
    ovBridgeUnlock();
    if (decode) {
        ovPhotosDecode();
        ovBridgeLock();
        // Set only after decoding has finished, so ready is never reported for photos still being
        // worked on.
        sPhotosReady = true;
        ovBridgeUnlock();
    }

    // 3. The resolution question's time-out.
    if (gOvModel.resPrev >= 0 && sClock() - gOvModel.resAt > 11999u) {
        // Reached once 12000 ms have passed since the last change. The unsigned subtraction stays
        // right when the millisecond counter wraps round to 0.
        portConLogf("qv: overlay: resolution not kept - back to mode %d\n", gOvModel.resPrev);
        portVideoResApply(gOvModel.resPrev);
        gOvModel.resPrev = -1;
        sDirty = 1;
    }

    // 4. The binding capture lives only while the overlay is open.
    int open = portOverlayIsOpen();
    if (portBindCaptureActive()) {
        if (!open) {
            // Closing the overlay in the middle of a capture ends it, so the next key press goes
            // to the game and not to a binding.
            portBindCaptureCancel();
            sWasOpen = false;
            return;
        }
        // Runs ahead of the throttle, so a capture is polled on every tick.
        if (portBindCaptureTick()) sDirty = 1;
    } else if (!open) {
        // Forgetting that it was open makes the next opening count as a change, which forces a
        // fresh build at once.
        sWasOpen = false;
        return;
    }

    // 5. Throttle.
    sSinceBuild++;
    bool same = sWasOpen && inStage == sLastInStage && inFrontMenus == sLastFront;
    sWasOpen = true;
    sLastInStage = inStage;
    sLastFront = inFrontMenus;
    // While nothing has changed, the model is rebuilt only on every tenth tick. Opening, entering
    // or leaving a stage or the front menus, or a dirty flag skips the wait.
    if (same && sSinceBuild < 10 && !sDirty) return;
    ovModelBuild(&sBuilt, inStage, inFrontMenus);
    // A rebuild with the same content keeps its version, so readers do not copy it again.
    ovModelPublish(&sBuilt);
    sDirty = 0;
    sSinceBuild = 0;
}

void ovModelTestReset(void) {
    sQueueLen = 0;
    sDirty = 1;
    sSinceBuild = 0;
    sWasOpen = false;
    sLastInStage = sLastFront = -1;
    gOvModel = OvModelState{{0}, false, 0, 0, -1, 0};
    sClock = realMs;
    // These are the fields shared with other threads, so they are reset under the bridge mutex,
    // unlike the ones above.
    ovBridgeLock();
    memset(&sPublished, 0, sizeof sPublished);
    sWantPhotos = sPhotosReady = false;
    ovBridgeUnlock();
    ovPhotosTestDrop();
}
