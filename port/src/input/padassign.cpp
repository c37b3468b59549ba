// Press-to-assign: the player chooses which device becomes a player by
// pressing something on it. Every SDL device is opened as a probe; after a
// short settle the controls already held are the baseline, and the first
// new press claims the slot and pins the device there for the run. In
// seating mode devices already seated are refused. Main thread only.
#include "pad_internal.h"
#include "input_internal.h"
#include "port_console.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_settings.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Time between opening the probes and reading their baselines. Until it has passed, the tick looks
// at no presses, so what is held down during it becomes baseline and not an answer.
#define ASSIGN_SETTLE_MS 100
// Counted from the begin call like the settle time, so the 100 ms are part of the ten seconds.
#define ASSIGN_LIMIT_MS 10000
#define ASSIGN_PROBES PAD_MAX_DEVICES
#define ASSIGN_BUTTONS 64
#define ASSIGN_HATS 8
#define ASSIGN_AXES 32
#define ASSIGN_KEYS 512
#define ADAPTER_B_BUTTON 0x4000
#define ENTRY_B 1
#define ENTRY_MENU_BACK (PAD_PORT_ENTRY0 + PORTACT_MENU_BACK)

// RESULT_NONE stands for no answer yet as well as for a back-out or a timeout; the done flag tells
// them apart. RESULT_REFUSED ends the assignment without changing a slot.
enum { RESULT_NONE = -1, RESULT_KBM = 0, RESULT_DEVICE = 1, RESULT_REFUSED = 2 };

// The probe index p ties the arrays together: baseBtn[p], baseHat[p] and baseAxis[p] belong to
// probe[p]. A slot of -1 means idle. A finished assignment keeps its slot and its open probes
// until the take or cancel call.
static struct AssignState {
    int slot = -1;
    int settle, done;
    Uint32 t0;
    int result;
    int exclude, seating;
    int nprobe;
    SDL_Joystick *probe[ASSIGN_PROBES];
    u8 baseBtn[ASSIGN_PROBES][ASSIGN_BUTTONS];
    u8 baseHat[ASSIGN_PROBES][ASSIGN_HATS];
    s16 baseAxis[ASSIGN_PROBES][ASSIGN_AXES];
    u16 rnBase[2];
    int rnOk;
    u8 keyBase[ASSIGN_KEYS];
    u32 mouseBase;
} s_Assign;

// Whether the adapter has answered: 0 not yet asked, 1 unavailable, 2 available.
static int sAdapterSeen;
// The console state at the previous tick, so that the tick in which the console closes can still
// be told apart.
static bool sConsoleWasOpen;

static inline Uint32 nowMs(void) { return g_PortInputSdl->getTicks(); }

// Every successful SDL_JoystickOpen needs its own close. SDL counts the opens of a device, so
// closing a probe leaves a pad that a slot also holds open usable.
void inputAssignProbesClose(void) {
    for (int p = 0; p < s_Assign.nprobe; p++)
        if (s_Assign.probe[p]) SDL_JoystickClose(s_Assign.probe[p]);
    s_Assign.nprobe = 0;
}

// Starts over even when an assignment is running: the old probes are closed first, or their open
// counts would leak. Returns 0 for a slot out of range and leaves the running state alone.
static int beginAssign(int slot, int seating, int seatedMask) {
    if (slot < 0 || slot >= PAD_SLOTS) return 0;
    inputAssignProbesClose();
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n && s_Assign.nprobe < ASSIGN_PROBES; i++)
        if (SDL_Joystick *j = SDL_JoystickOpen(i)) s_Assign.probe[s_Assign.nprobe++] = j;
    s_Assign.slot = slot;
    s_Assign.settle = 1;
    s_Assign.done = 0;
    s_Assign.t0 = nowMs();
    s_Assign.result = RESULT_NONE;
    s_Assign.seating = seating;
    // One bit per slot, with the target's own bit removed so that its present device may claim it
    // again. A mask of 7 with target slot 2 gives 7 & ~4 = 3, which shuts out the devices of slots
    // 0 and 1.
    s_Assign.exclude = seating ? seatedMask & ~(1 << slot) : 0;
    return 1;
}

int portInputAssignBegin(int slot) { return beginAssign(slot, 0, 0); }
int portInputAssignBeginEx(int slot, int seatedMask) { return beginAssign(slot, 1, seatedMask); }

static void finish(int result) {
    s_Assign.result = result;
    s_Assign.done = 1;
}

// --- Baselines ------------------------------------------------------------------------------

static bool adapterConsulted(void) {
    // Once the adapter was found unavailable it is asked again only on a sign of it: a slot that
    // holds one of its channels, or a listed device of its class.
    if (sAdapterSeen != 1) return true;
    for (int s = 0; s < PAD_SLOTS; s++)
        if (s_PadRaphnet[s]) return true;
    for (int i = 0, n = SDL_NumJoysticks(); i < n; i++)
        if (inputDeviceIsRaphnetClass(i)) return true;
    return false;
}

// A channel without a pad, or with an error, reads as nothing pressed.
static u16 adapterButtons(int c) {
    u16 b = 0;
    s8 x, y;
    return portRaphnetPoll(c, &b, &x, &y) == 1 ? b : 0;
}

static void kbmBaseline(void) {
    int n = 0;
    const Uint8 *keys = g_PortInputSdl->getKeyboardState(&n);
    memset(s_Assign.keyBase, 0, sizeof s_Assign.keyBase);
    for (int k = 0; keys && k < n && k < ASSIGN_KEYS; k++) s_Assign.keyBase[k] = keys[k] != 0;
    s_Assign.mouseBase = g_PortInputSdl->getMouseState(nullptr, nullptr);
}

// Controls a device does not have are stored as zero, so nothing from an earlier assignment stays
// in the arrays.
static void takeBaselines(void) {
    for (int p = 0; p < s_Assign.nprobe; p++) {
        SDL_Joystick *j = s_Assign.probe[p];
        for (int b = 0; b < ASSIGN_BUTTONS; b++) s_Assign.baseBtn[p][b] = b < SDL_JoystickNumButtons(j) && SDL_JoystickGetButton(j, b);
        for (int h = 0; h < ASSIGN_HATS; h++) s_Assign.baseHat[p][h] = h < SDL_JoystickNumHats(j) ? SDL_JoystickGetHat(j, h) : 0;
        for (int a = 0; a < ASSIGN_AXES; a++) s_Assign.baseAxis[p][a] = a < SDL_JoystickNumAxes(j) ? SDL_JoystickGetAxis(j, a) : 0;
    }
    // rnOk says that the channels were read for this assignment, not that the adapter is there.
    // When it is 0, rnBase is stale and the channels must not be compared with it.
    s_Assign.rnOk = adapterConsulted();
    if (s_Assign.rnOk) {
        sAdapterSeen = portRaphnetAvailable() ? 2 : 1;
        for (int c = 0; c < 2; c++) s_Assign.rnBase[c] = adapterButtons(c);
    }
    kbmBaseline();
}

// --- Presses ----------------------------------------------------------------------------------

// The first new press on a probe: a button (*button its number), a hat or
// an axis moved far; false when nothing new is pressed.
static bool probePress(int p, int *button) {
    SDL_Joystick *j = s_Assign.probe[p];
    *button = -1;
    int nb = SDL_JoystickNumButtons(j), nh = SDL_JoystickNumHats(j), na = SDL_JoystickNumAxes(j);
    // The loop runs on after the first hit, because it also clears the baseline of released
    // buttons. A button held at the start thus counts once it is let go and pressed again.
    for (int b = 0; b < nb && b < ASSIGN_BUTTONS; b++) {
        bool down = SDL_JoystickGetButton(j, b) != 0;
        if (!down) s_Assign.baseBtn[p][b] = 0;
        else if (!s_Assign.baseBtn[p][b] && *button < 0) *button = b;
    }
    if (*button >= 0) return true;
    for (int h = 0; h < nh && h < ASSIGN_HATS; h++) {
        Uint8 v = SDL_JoystickGetHat(j, h);
        if (v != s_Assign.baseHat[p][h] && v != SDL_HAT_CENTERED) return true;
    }
    for (int a = 0; a < na && a < ASSIGN_AXES; a++) {
        s32 v = SDL_JoystickGetAxis(j, a), base = s_Assign.baseAxis[p][a];
        // The baseline follows small movements, so slow drift never adds up to a press. A jump
        // from exactly 0 to an end value is taken as the rest of a trigger that had not reported
        // before.
        if ((base == 0 && (v == -32768 || v == 32767)) || abs(v - base) < 4000) {
            s_Assign.baseAxis[p][a] = (s16)v;
            continue;
        }
        // The threshold depends on where the axis rested. From a base of 200, a stick must pass
        // 24000 either way. A trigger resting at -32768 claims above 8000, and one resting at
        // 32767 claims below -8000.
        if (base >= -7999 && base <= 7999 && (v > 24000 || v < -24000)) return true;
        if (base < -16000 && v - base > 16000 && v > 8000) return true;
        if (base > 16000 && base - v > 16000 && v < -8000) return true;
    }
    return false;
}

static int slotOfInstance(SDL_JoystickID inst) {
    for (int s = 0; s < PAD_SLOTS; s++)
        if ((s_Pads[s] || s_Joys[s]) && s_PadInstance[s] == inst) return s;
    return -1;
}

// Device indices shift when something is plugged in or removed, so the index is looked up from the
// instance id each time. -1 means the device is gone.
static int deviceIndexOf(SDL_JoystickID inst) {
    for (int i = 0, n = SDL_NumJoysticks(); i < n; i++)
        if (SDL_JoystickGetDeviceInstanceID(i) == inst) return i;
    return -1;
}

// The pin goes last because it rebuilds the slots, which must already see the changed player 1
// state. For slot 0 the view switches to the pad; for another slot, a device that was player 1's
// is first released from that role. Adapter channels pass -1 as they have no instance.
static void claimed(const char *pin, SDL_JoystickID inst) {
    int target = s_Assign.slot;
    finish(RESULT_DEVICE);
    if (target == 0) {
        portVideoIniSetKey("p1_view", "pad");
        inputP1SetDevice(1);
    } else if (inst >= 0 && inst == s_P1Instance) {
        s_P1Instance = -1;
    }
    inputAssignPin(target, pin);
}

// Newly pressed buttons on an adapter channel claim as a device does, with
// the console pad's own B as the back-out.
static bool adapterChannelPress(int c, u16 now) {
    // Bits down now but not at the last look. With a base of 0x8000 and now 0xC000, fresh is
    // 0x4000. Storing now as the base lets a button count again after its release.
    u16 fresh = (u16)(now & ~s_Assign.rnBase[c]);
    s_Assign.rnBase[c] = now;
    if (!fresh) return false;
    int target = s_Assign.slot, seat = -1;
    for (int s = 0; s < PAD_SLOTS; s++)
        if (s_PadRaphnet[s] == c + 1) seat = s;
    if (s_Assign.seating) {
        // In seating mode player 1's pad gets a visible refusal when it presses for another slot,
        // while the pads of the other excluded slots are skipped and the wait goes on.
        if (seat == 0 && target != 0) return finish(RESULT_REFUSED), true;
        if (seat > 0 && (s_Assign.exclude >> seat & 1)) return false;
    } else if (seat == 0 && target != 0 && (fresh & ADAPTER_B_BUTTON)) {
        return finish(RESULT_NONE), true;
    }
    char pin[16];
    snprintf(pin, sizeof pin, "raphnet%d", c);
    claimed(pin, -1);
    return true;
}

// Returns true when the press ended the assignment, whether by claim, refusal or back-out. The
// press is read before the seat checks, so the baselines of shut-out devices stay current too.
static bool probeClaims(int p) {
    SDL_Joystick *j = s_Assign.probe[p];
    SDL_JoystickID inst = SDL_JoystickInstanceID(j);
    int index = deviceIndexOf(inst);
    if (index < 0) return false;
    int button;
    if (!probePress(p, &button)) return false;
    int target = s_Assign.slot, seat = slotOfInstance(inst);
    if (s_Assign.seating && seat > 0 && (s_Assign.exclude >> seat & 1)) return false;
    PadMapEntry pressed = {'b', (s16)button, 0};
    if (s_Assign.seating && seat == 0 && target != 0) {
        // The press would also reach player 1's game input, so the merge is told to keep slot 0
        // silent until the button is released.
        if (button >= 0) inputPadCapHoldSet(0, pressed);
        finish(RESULT_REFUSED);
        return true;
    }
    if (inputDeviceIsRaphnetClass(index)) {
        // The adapter's joystick face: the channel that pressed claims.
        for (int c = 0; s_Assign.rnOk && c < 2; c++)
            if (adapterChannelPress(c, adapterButtons(c))) return true;
        return false;
    }
    if (button >= 0) {
        // Outside seating mode, player 1 can back out of choosing a device for someone else with B
        // or the menu-back control. The hold then goes to slot 0, where that button acts, and not
        // to the target.
        bool p1Back = target != 0 && !s_Assign.seating && seat == 0 &&
                      (inputCapIsControl(ENTRY_B, &pressed) || inputCapIsControl(ENTRY_MENU_BACK, &pressed));
        inputPadCapHoldSet(p1Back ? 0 : target, pressed);
        if (p1Back) {
            finish(RESULT_NONE);
            return true;
        }
    }
    // The k-th of several identical devices is named by its rank.
    char guid[33], pin[PAD_PIN_MAX];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    // Counts the devices with the same GUID at lower indices. The first of three identical pads is
    // pinned by the plain GUID, the third as the GUID followed by #2.
    int k = 0;
    for (int i = 0; i < index; i++) {
        char other[33];
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(i), other, sizeof other);
        k += strcmp(other, guid) == 0;
    }
    if (k) snprintf(pin, sizeof pin, "%s#%d", guid, k);
    else snprintf(pin, sizeof pin, "%s", guid);
    claimed(pin, inst);
    return true;
}

static bool kbmClaims(void) {
    bool open = portConIsOpen() != 0, wasOpen = sConsoleWasOpen;
    sConsoleWasOpen = open;
    // Typing in the console must not claim. The baseline is renewed for one more tick after it
    // closes, so the key that closed it does not count as new.
    if (open || wasOpen) {
        kbmBaseline();
        return false;
    }
    int n = 0;
    const Uint8 *keys = g_PortInputSdl->getKeyboardState(&n);
    u32 mouse = g_PortInputSdl->getMouseState(nullptr, nullptr);
    bool fresh = (mouse & ~s_Assign.mouseBase) != 0;
    for (int k = 0; keys && k < n && k < ASSIGN_KEYS; k++) {
        bool down = keys[k] != 0;
        if (down && !s_Assign.keyBase[k]) {
            // A new Escape backs out at once, even when other keys went down in the same tick.
            if (k == SDL_SCANCODE_ESCAPE) return finish(RESULT_NONE), true;
            fresh = true;
        }
    }
    kbmBaseline();
    if (!fresh) return false;
    if (s_Assign.slot == 0) {
        portVideoIniSetKey("p1_view", "kbm");
        inputP1SetDevice(0);
        finish(RESULT_KBM);
        return true;
    }
    // Outside seating mode a key press for slots 1 to 3 is ignored and the wait goes on.
    if (s_Assign.seating) return finish(RESULT_REFUSED), true;
    return false;
}

// Returns 1 once there is a result to take, 0 when idle or still waiting. It must be called
// repeatedly, since presses are found by comparing one call with the last.
int portInputAssignTick(void) {
    if (s_Assign.slot < 0) return 0;
    if (s_Assign.done) return 1;
    if (s_Assign.settle) {
        if ((s32)(nowMs() - s_Assign.t0) >= ASSIGN_SETTLE_MS) {
            takeBaselines();
            sConsoleWasOpen = portConIsOpen() != 0;
            s_Assign.settle = 0;
        }
        return 0;
    }
    if ((s32)(nowMs() - s_Assign.t0) > ASSIGN_LIMIT_MS) {
        finish(RESULT_NONE);
        return 1;
    }
    for (int p = 0; p < s_Assign.nprobe; p++)
        if (probeClaims(p)) return 1;
    for (int c = 0; s_Assign.rnOk && c < 2; c++)
        if (adapterChannelPress(c, adapterButtons(c))) return 1;
    return kbmClaims() ? 1 : 0;
}

// Ends the assignment and returns -1 for no choice, -2 for a refusal, 0 for keyboard and mouse, or
// else the device number of the slot. Called before the end, it abandons the wait and returns -1.
int portInputAssignTake(void) {
    if (s_Assign.slot < 0) return -1;
    int result = s_Assign.done ? s_Assign.result : RESULT_NONE, target = s_Assign.slot;
    inputAssignProbesClose();
    s_Assign.slot = -1;
    s_Assign.done = 0;
    // Claims and refusals start the cooldown; a back-out or a timeout does not.
    if (result != RESULT_NONE) portBindCooldownStart();
    if (result == RESULT_REFUSED) return -2;
    if (result == RESULT_NONE) return -1;
    if (result == RESULT_KBM) return 0;
    int dev = portInputSlotDevice(target);
    return dev < 0 ? 0 : dev;
}

int portInputAssignActive(void) { return s_Assign.slot >= 0 && !s_Assign.done; }

void portInputAssignCancel(void) {
    inputAssignProbesClose();
    s_Assign.slot = -1;
    s_Assign.done = 0;
}

void inputAssignTestReset(void) {
    portInputAssignCancel();
    sAdapterSeen = 0;
    sConsoleWasOpen = false;
}
