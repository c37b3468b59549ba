// PC pads in the four player slots: input start-up, opening and closing
// SDL game controllers and joysticks, assignment by pins, previous
// positions and order of discovery, hot-plug, and whether a slot runs the
// console control styles. On Linux SDL's evdev joystick driver (hot-plug
// through udev or inotify) and its HIDAPI drivers carry every pad; the
// Windows backends' options are read and shown but have no effect.
#include "pad_internal.h"
#include "input_internal.h"
#include "port_console.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_net.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

// Fills the player slots from SDL controllers, plain joysticks and raw adapter channels; a slot
// holds at most one of the three. Start-up sets the SDL hints, starts the subsystem, loads
// mappings, assigns all slots and then installs the event watch. inputAssignSlotsEx decides who
// sits where, and both hot-plug handlers go through it in its gentle form, which fills empty slots
// and moves pads only when an absent pinned device returns. Closing a slot resets its per-device
// state, so a rebuild notes the old positions before it closes anything.
SDL_GameController *s_Pads[PAD_SLOTS];
SDL_Joystick *s_Joys[PAD_SLOTS];
// Zero means no channel, so channel 0 is stored as 1 and channel 1 as 2.
int s_PadRaphnet[PAD_SLOTS];
// Stays -1 while the slot is empty or held by an adapter channel; compare it only after checking
// s_Pads or s_Joys.
SDL_JoystickID s_PadInstance[PAD_SLOTS] = {-1, -1, -1, -1};
int s_PadHasRumble[PAD_SLOTS];
int s_PadStickMode[PAD_SLOTS];
// One bit per raw axis whose rest has been learnt. Opening and closing clear it, so the next
// device does not inherit rests from the last one.
u32 s_PadAxisRestSeen[PAD_SLOTS];
// Set when another pad is let into a slot whose pinned device is absent. It lets a later
// assignment notice the pinned device and rebuild.
u8 s_PadPinFallback[PAD_SLOTS];
SDL_JoystickID s_P1Instance = -1;
int s_RaphnetClaimChan = -1;
// A rebuild forgets who sat in this slot, so the occupant gets no claim to its old place; -1 for
// none.
int s_PinFreshSlot = -1;
int s_RaphnetOpenTries = 5;
const char *const sStickModeName[3] = {"scaled", "raw 1:1", "calibrated"};

static bool s_InputInitDone;
static int s_AllowAnyPad = -1;       // QV_ALLOWANYPAD, read once
// The rule last logged for each slot, so that the line appears only when the rule changes.
static int sP64Reason[PAD_SLOTS] = {-1, -1, -1, -1};
static u32 sTestP64Mask;

// An unset or empty variable leaves *opt alone and returns false. Otherwise only the first
// character counts: "0" gives 0, "1" or "yes" gives 1.
static bool envFlag(const char *name, int *opt) {
    const char *v = getenv(name);
    if (!v || !v[0]) return false;
    *opt = v[0] != '0';
    return true;
}

// --- Start-up --------------------------------------------------------------------------

void inputBackendHints(void) {
    const char *d = getenv("QV_DINPUT");
    // The variable can only switch this on; "0" leaves the configured value as it is.
    if (d && d[0] && d[0] != '0') g_PadOpt.dinput = 1;
    if (!g_PadOpt.dinput) SDL_SetHint(SDL_HINT_DIRECTINPUT_ENABLED, "0");
    envFlag("QV_HIDAPI", &g_PadOpt.hidapi);
    envFlag("QV_RAWINPUT", &g_PadOpt.rawinput);
    // Records that the value came from the environment, even when it turned the option off.
    if (envFlag("QV_WGI", &g_PadOpt.wgi)) g_PadOpt.wgiExplicit = 1;
    envFlag("QV_XINPUT", &g_PadOpt.xinput);
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, g_PadOpt.hidapi ? "1" : "0");
    SDL_SetHint(SDL_HINT_JOYSTICK_RAWINPUT, g_PadOpt.rawinput ? "1" : "0");
    SDL_SetHint("SDL_JOYSTICK_WGI", g_PadOpt.wgi ? "1" : "0");
    SDL_SetHint(SDL_HINT_XINPUT_ENABLED, g_PadOpt.xinput ? "1" : "0");
    // Triggers and sticks are told apart by their learnt rests, which the
    // driver's own dead zones would hide.
    SDL_SetHint(SDL_HINT_LINUX_JOYSTICK_DEADZONES, "0");
}

void inputSetBgInput(int on) {
    on = on != 0;
    if (on != g_PadOpt.bgInput)
        portConLogf("qv: input: background_input %s\n", on ? "on - pads read while unfocused" : "off");
    // The option and the hint are written even without a change; only the log line depends on one.
    g_PadOpt.bgInput = on;
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, on ? "1" : "0");
}

void portInputInit(void) {
    if (s_InputInitDone) return;
    // Set before anything can fail, so a second call returns at once even if the controller
    // subsystem did not start.
    s_InputInitDone = true;
    for (int i = 0; i < PORTACT_COUNT; i++) {
        // Port action i has to be pad map entry PAD_PORT_ENTRY0 + i, since both tables are matched
        // by position. A mismatch is logged and start-up goes on.
        const char *act = portJoyPortBindName(i);
        if (!act || strcmp(act, sPadMapNames[PAD_PORT_ENTRY0 + i]) != 0)
            portConLogf("qv: input: port action %d is \"%s\" in joy_port but \"%s\" in the pad map - fix the order\n",
                        i, act ? act : "(none)", sPadMapNames[PAD_PORT_ENTRY0 + i]);
    }
    inputBackendHints();
    portConLogf("qv: input: rawinput, xinput, wgi and dinput have no effect on Linux - SDL's evdev and HIDAPI "
                "drivers carry every pad\n");
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_MODE_WARP, "0");
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SYSTEM_SCALE, "0");
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        // SDL reads these hints while its joystick drivers start, so they have to be in place
        // before SDL_InitSubSystem.
        inputBackendHints();
        portConLogf("qv: input: controller backends starting (hidapi=%d rawinput=%d wgi=%d xinput=%d dinput=%d)\n",
                    g_PadOpt.hidapi != 0, g_PadOpt.rawinput != 0, g_PadOpt.wgi != 0, g_PadOpt.xinput != 0,
                    g_PadOpt.dinput != 0);
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            portConLogf("qv: input: SDL controller init failed: %s\n", SDL_GetError());
            return;
        }
        portConLogf("qv: input: controller backends up\n");
    }
    inputDevRecPath("kbm");
    // Mappings have to be loaded before slots are assigned: SDL_IsGameController depends on them,
    // and a pad known only from the file would otherwise be opened as a raw joystick. A result of
    // 0 is passed over silently.
    int mappings = inputLoadMappingDb();
    if (mappings > 0)
        portConLogf("qv: input: %d mappings from gamecontrollerdb.txt\n", mappings);
    else if (mappings == -1)
        portConLogf("qv: input: gamecontrollerdb.txt not loaded (%s)\n", SDL_GetError());
    SDL_GameControllerUpdate();
    inputAssignSlotsEx(1);
    // Installed after the first assignment, so device events posted during start-up do not reach
    // the watch.
    SDL_AddEventWatch(inputEventWatch, nullptr);
}

// --- Device tests ---------------------------------------------------------------------------

static void deviceGuid(int index, char out[33]) {
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), out, 33);
}

int inputDeviceIsRaphnetClass(int index) {
    char guid[33];
    deviceGuid(index, guid);
    // In SDL's usual GUID layout characters 8 to 11 are the USB vendor id, low byte first, so
    // "9b28" is vendor 0x289b. Devices that do not match are tested by name instead.
    if (strlen(guid) >= 12 && strncasecmp(guid + 8, "9b28", 4) == 0) return 1;
    const char *name = SDL_JoystickNameForIndex(index);
    char lower[128];
    snprintf(lower, sizeof lower, "%s", name ? name : "");
    for (char *p = lower; *p; p++) *p = (char)tolower((unsigned char)*p);
    return strstr(lower, "raphnet") != nullptr;
}

// An empty pin means the same as "auto", in any letter case.
static bool pinIsAuto(const char *pin) { return !pin[0] || strcasecmp(pin, "auto") == 0; }
static bool pinIsNone(const char *pin) { return strcasecmp(pin, "none") == 0; }
// Accepts exactly "raphnet0" or "raphnet1" in any letter case; "raphnet2" and "raphnet10" give -1.
static int pinRaphnet(const char *pin) {
    return (strncasecmp(pin, "raphnet", 7) == 0 && (pin[7] == '0' || pin[7] == '1') && !pin[8]) ? pin[7] - '0' : -1;
}
// A GUID pin's GUID and its #k; false for any other pin.
static bool pinGuid(const char *pin, char guid[33], int *k) {
    // Only the length before the '#' is tested, not the digits. A suffix of "#1" means the second
    // listed device with that GUID; no suffix or a negative number means the first.
    size_t n = strcspn(pin, "#");
    if (n != 32) return false;
    memcpy(guid, pin, 32);
    guid[32] = '\0';
    *k = pin[32] == '#' ? atoi(pin + 33) : 0;
    if (*k < 0) *k = 0;
    return true;
}
static bool deviceHasGuid(int index, const char *guid) {
    char g[33];
    deviceGuid(index, g);
    return strcasecmp(g, guid) == 0;
}

static bool adapterListed(int count) {
    for (int i = 0; i < count; i++)
        if (inputDeviceIsRaphnetClass(i)) return true;
    return false;
}

// Tells whether a slot's pinned device can be had now. "auto" and "none" give 0, as they name no
// device. A null used list means nothing is taken.
int inputPinPresent(int slot, const u8 *used, int count) {
    const char *pin = g_PadOpt.pin[slot];
    int chan = pinRaphnet(pin);
    if (chan >= 0) {
        // No DirectInput or WGI here: the adapter is reached through its raw interface only.
        return portRaphnetAvailable() && portRaphnetPeek(chan) == 1;
    }
    char guid[33];
    int k;
    if (!pinGuid(pin, guid, &k)) return 0;
    int matches = 0, untaken = 0;
    for (int i = 0; i < count; i++) {
        if (!deviceHasGuid(i, guid)) continue;
        matches++;
        if (!used || !used[i]) untaken++;
    }
    // With "#1" and a single matching device, 1 > 1 fails and the pin counts as absent. With two
    // matches of which one is taken, 2 > 1 holds and one is free, so it counts as present.
    return matches > k && untaken > 0;
}

// An absent pinned device opens the slot to other pads, while "none" keeps it shut to them.
int inputSlotOpenToAuto(int slot, const u8 *used, int count) {
    const char *pin = g_PadOpt.pin[slot];
    if (pinIsAuto(pin)) return 1;
    if (pinIsNone(pin)) return 0;
    return !inputPinPresent(slot, used, count);
}

// Call this only for a slot that inputSlotOpenToAuto has passed: a pin other than "auto" then
// names an absent device.
void inputNoteFallback(int slot) {
    const char *pin = g_PadOpt.pin[slot];
    if (pinIsAuto(pin)) return;
    s_PadPinFallback[slot] = 1;
    portConLogf("qv: input: pad%d=%s is not connected - player %d is open to the other pads until it is\n", slot + 1,
                pin, slot + 1);
}

// --- Open and close -----------------------------------------------------------------------

static bool slotEmpty(int s) { return !s_Pads[s] && !s_Joys[s] && !s_PadRaphnet[s]; }

// Null for an empty slot and also for one held by an adapter channel. A controller's joystick
// belongs to the controller, so callers must not close it.
SDL_Joystick *inputSlotJoystick(int slot) {
    if (slot < 0 || slot >= PAD_SLOTS) return nullptr;
    if (s_Joys[slot]) return s_Joys[slot];
    return s_Pads[slot] ? SDL_GameControllerGetJoystick(s_Pads[slot]) : nullptr;
}

// A stored calibration wins over the kind of device, so even an adapter with one is treated as
// calibrated.
static void stickModeSet(int slot, bool raphnetClass) {
    char reason[32];
    if (g_PadOpt.calibSet[slot]) {
        s_PadStickMode[slot] = PAD_STICK_CALIBRATED;
        snprintf(reason, sizeof reason, "pad%d_calib present", slot + 1);
    } else if (raphnetClass) {
        s_PadStickMode[slot] = PAD_STICK_RAW;
        snprintf(reason, sizeof reason, "raphnet-class adapter");
    } else {
        s_PadStickMode[slot] = PAD_STICK_SCALED;
        snprintf(reason, sizeof reason, "generic controller");
    }
    portConLogf("qv: input: player %d stick mode = %s (%s)\n", slot + 1, sStickModeName[s_PadStickMode[slot]],
                reason);
}

// An adapter channel takes a slot.
static void raphnetInto(int slot, int chan) {
    s_PadRaphnet[slot] = chan + 1;
    stickModeSet(slot, true);
}

static int inputOpenController(int slot, int index) {
    SDL_GameController *gc = SDL_GameControllerOpen(index);
    if (!gc) return 0;
    s_Pads[slot] = gc;
    s_PadHasRumble[slot] = SDL_GameControllerHasRumble(gc) ? 1 : 0;
    SDL_GameControllerSetPlayerIndex(gc, slot);
    s_PadInstance[slot] = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
    const char *name = SDL_GameControllerName(gc);
    portConLogf("qv: input: controller '%s' -> player %d (rumble %d)\n", name ? name : "?", slot + 1,
                s_PadHasRumble[slot]);
    // A custom layout is left as it is. Otherwise the default map is written and marked as seeded,
    // which lets inputCloseController clear it without ever wiping the player's own layout.
    if (s_PadMapCustom[slot]) {
        inputLayoutTagSlot(slot);
    } else {
        PadTokens tokens;
        inputDefaultTokensForSlot(slot, gc, tokens);
        inputApplyTokens(slot, tokens);
        s_PadMapSeeded[slot] = 1;
    }
    return 1;
}

// Refuses an occupied slot, so callers must close it first. On failure it returns 0 and the slot
// still counts as empty.
int inputOpenDevice(int slot, int index) {
    if (slot < 0 || slot >= PAD_SLOTS || !slotEmpty(slot)) return 0;
    s_PadAxisRestSeen[slot] = 0;
    stickModeSet(slot, inputDeviceIsRaphnetClass(index) != 0);
    // A device with a mapping is opened only as a controller; if that fails there is no second try
    // as a raw joystick.
    if (SDL_IsGameController(index)) return inputOpenController(slot, index);
    SDL_Joystick *joy = SDL_JoystickOpen(index);
    if (!joy) return 0;
    s_Joys[slot] = joy;
    s_PadHasRumble[slot] = SDL_JoystickHasRumble(joy) ? 1 : 0;
    s_PadInstance[slot] = SDL_JoystickInstanceID(joy);
    const char *name = SDL_JoystickName(joy);
    portConLogf("qv: input: raw joystick '%s' -> player %d (rumble %d; %s)\n", name ? name : "?", slot + 1,
                s_PadHasRumble[slot],
                s_PadMapCustom[slot] ? "custom layout"
                                     : "no mapping; fallback layout - add it to gamecontrollerdb.txt for full control");
    if (s_PadMapCustom[slot]) inputLayoutTagSlot(slot);
    return 1;
}

// May be called on an empty slot: each handle is tested first, and the remaining state is just
// reset.
void inputCloseController(int slot) {
    if (slot < 0 || slot >= PAD_SLOTS) return;
    s_PadAxisRestSeen[slot] = 0;
    // The chord cache is keyed by controller pointer. Dropping it here keeps a later controller
    // allocated at the same address from matching stale button numbers.
    inputChordForget(slot);
    if (s_Pads[slot]) {
        SDL_GameControllerClose(s_Pads[slot]);
        s_Pads[slot] = nullptr;
        portConLogf("qv: input: controller removed from player %d\n", slot + 1);
    }
    // Only a seeded map goes with its controller; a custom one stays for the next device in this
    // slot.
    if (s_PadMapSeeded[slot]) {
        inputClearMap(slot);
        s_PadMapSeeded[slot] = 0;
        s_PadIsP64[slot] = 0;
    }
    if (s_Joys[slot]) {
        SDL_JoystickClose(s_Joys[slot]);
        s_Joys[slot] = nullptr;
    }
    s_PadHasRumble[slot] = 0;
    s_PadRaphnet[slot] = 0;
    s_PadStickMode[slot] = PAD_STICK_SCALED;
    s_PadInstance[slot] = -1;
}

// --- Assignment -----------------------------------------------------------------------------

static int deviceByInstance(SDL_JoystickID inst, int count) {
    // Device indices shift as pads come and go, while an instance id stays with one connection, so
    // positions are remembered by id and turned into an index here.
    for (int i = 0; i < count; i++)
        if (SDL_JoystickGetDeviceInstanceID(i) == inst) return i;
    return -1;
}

// The device is marked as used only when it opened, so after a failure a later pass can still try
// it.
static bool openInto(int slot, int index, u8 *used) {
    if (!inputOpenDevice(slot, index)) return false;
    used[index] = 1;
    return true;
}

// The lowest empty slot that is "auto" or whose pinned device is absent, or -1.
static int firstOpenEmptySlot(const u8 *used, int count) {
    for (int s = 0; s < PAD_SLOTS; s++)
        if (slotEmpty(s) && inputSlotOpenToAuto(s, used, count)) return s;
    return -1;
}

// Serves a GUID pin; true when the pinned device took the slot.
static bool servePin(int s, int rebuild, SDL_JoystickID prev, u8 *used, int count) {
    char guid[33];
    int k;
    if (!pinGuid(g_PadOpt.pin[s], guid, &k)) return false;
    // The device that sat here before comes first if it still fits the pin, so two identical pads
    // do not change places on a rebuild.
    int prevIndex = prev >= 0 ? deviceByInstance(prev, count) : -1;
    if (prevIndex >= 0 && !used[prevIndex] && deviceHasGuid(prevIndex, guid)) return openInto(s, prevIndex, used);
    int seen = 0;
    for (int i = 0; i < count; i++) {
        if (!deviceHasGuid(i, guid)) continue;
        // A rebuild insists on match number k: with "#1" it skips the first match and tries the
        // second, failing if that is taken. Hot-plug ignores k and takes the first match that is
        // free.
        if (rebuild) {
            if (seen++ == k) return !used[i] && openInto(s, i, used);
        } else if (!used[i]) {
            return openInto(s, i, used);
        }
    }
    return false;
}

static bool allowAnyPad(void) {
    if (s_AllowAnyPad < 0) {
        const char *v = getenv("QV_ALLOWANYPAD");
        // A variable that is set but empty counts as yes here, unlike in envFlag.
        s_AllowAnyPad = v && v[0] != '0';
    }
    return s_AllowAnyPad != 0;
}

// Devices that have no mapping and that SDL cannot classify give false; the first pass over free
// devices leaves them out.
static bool deviceTyped(int index) {
    return SDL_IsGameController(index) || SDL_JoystickGetDeviceType(index) != SDL_JOYSTICK_TYPE_UNKNOWN;
}

// With rebuild set, all slots are closed and dealt again; with 0, occupants stay and only empty
// slots are filled. The passes run by falling priority: claim, pins, previous positions, adapter
// channels, free devices. The used array, indexed by SDL device index, keeps a device from being
// given out twice.
void inputAssignSlotsEx(int rebuild) {
    int n = SDL_NumJoysticks();
    // An error from SDL counts as no devices, and devices past PAD_MAX_DEVICES are ignored so that
    // indices stay inside used.
    int count = n < PAD_MAX_DEVICES ? (n < 0 ? 0 : n) : PAD_MAX_DEVICES;
    u8 used[PAD_MAX_DEVICES] = {};
    SDL_JoystickID prev[PAD_SLOTS] = {-1, -1, -1, -1};
    int prevChanSlot[2] = {-1, -1};
    if (rebuild) {
        for (int s = 0; s < PAD_SLOTS; s++) {
            // The slot is still closed below, but its former device is not remembered.
            if (s == s_PinFreshSlot) continue;
            if (s_Pads[s] || s_Joys[s]) prev[s] = s_PadInstance[s];
            if (s_PadRaphnet[s]) prevChanSlot[s_PadRaphnet[s] - 1] = s;
        }
        // This has to follow the loop above, since closing resets the instance ids and channels it
        // copies.
        for (int s = 0; s < PAD_SLOTS; s++) {
            inputCloseController(s);
            s_PadPinFallback[s] = 0;
        }
    } else {
        for (int i = 0; i < count; i++) {
            SDL_JoystickID inst = SDL_JoystickGetDeviceInstanceID(i);
            // Devices already open must be marked, or the later passes would open them again for
            // another slot.
            for (int s = 0; s < PAD_SLOTS; s++)
                if ((s_Pads[s] || s_Joys[s]) && s_PadInstance[s] == inst) used[i] = 1;
        }
    }
    // The player-1 claim.
    if (s_P1Instance >= 0 && slotEmpty(0) && inputSlotOpenToAuto(0, used, count)) {
        // s_P1Instance is not cleared, so later assignments also offer slot 0 to this pad while it
        // is empty. If the pad is no longer listed, the index is -1 and the slot goes on to the
        // passes below.
        int i = deviceByInstance(s_P1Instance, count);
        if (i >= 0 && !used[i]) {
            inputNoteFallback(0);
            openInto(0, i, used);
        }
    }
    // Pins.
    for (int s = 0; s < PAD_SLOTS; s++) {
        if (!slotEmpty(s)) {
            if (s_PadPinFallback[s] && inputPinPresent(s, used, count)) {
                portConLogf("qv: input: pad%d=%s is connected now - reassigning so it takes player %d\n", s + 1,
                            g_PadOpt.pin[s], s + 1);
                // The nested rebuild starts by clearing all fallback flags. This call has to
                // return afterwards, because its used and prev arrays no longer describe the
                // slots.
                inputAssignSlotsEx(1);
                return;
            }
            continue;
        }
        s_PadPinFallback[s] = 0;
        const char *pin = g_PadOpt.pin[s];
        if (pinIsAuto(pin) || pinIsNone(pin)) continue;
        if (int chan = pinRaphnet(pin); chan >= 0) {
            // A pinned channel takes its slot as soon as the adapter answers, without asking
            // whether a pad is plugged into that channel.
            if (portRaphnetAvailable()) {
                portConLogf("qv: input: raphnet RAW ch%d -> player %d\n", chan, s + 1);
                raphnetInto(s, chan);
            }
            continue;
        }
        servePin(s, rebuild, prev[s], used, count);
    }
    // Previous positions.
    for (int s = 0; s < PAD_SLOTS; s++) {
        // prev is filled only on a rebuild, so this pass does nothing on hot-plug. Running after
        // the pins, it cannot take a slot that a pinned device has just filled.
        if (prev[s] < 0 || !slotEmpty(s) || !inputSlotOpenToAuto(s, used, count)) continue;
        // Slot 0 is left empty for the claimed adapter channel, which is placed only in the next
        // pass.
        if (s == 0 && s_RaphnetClaimChan >= 0) continue;
        int i = deviceByInstance(prev[s], count);
        if (i >= 0 && !used[i] && !inputDeviceIsRaphnetClass(i)) openInto(s, i, used);
    }
    // Adapter channels. No DirectInput or WGI here: whenever the adapter's raw
    // interface answers, its channels serve and its SDL face is not used.
    if (portRaphnetAvailable()) {
        // Marking the adapter's SDL devices as used keeps the free pass from opening the same pads
        // a second time.
        for (int i = 0; i < count; i++)
            if (inputDeviceIsRaphnetClass(i)) used[i] = 1;
        // The claimed channel goes first so that it meets slot 0 while it is empty. A claim on
        // channel 1 gives the order 1, 0; no claim gives 0, 1.
        int first = s_RaphnetClaimChan >= 0 ? s_RaphnetClaimChan : 0;
        for (int k = 0; k < 2; k++) {
            int c = k == 0 ? first : 1 - first;
            bool claimed = c == s_RaphnetClaimChan, held = false;
            for (int s = 0; s < PAD_SLOTS; s++) held = held || s_PadRaphnet[s] == c + 1;
            // The claim serves for one assignment. It may be cleared only after claimed has been
            // read from it on the line above.
            if (k == 0) s_RaphnetClaimChan = -1;
            if (held || portRaphnetPeek(c) != 1) continue;
            // A claimed channel does not return to its old slot; it takes the first open one,
            // which is slot 0 if that is free.
            int back = claimed ? -1 : prevChanSlot[c];
            if (back >= 0 && slotEmpty(back) && inputSlotOpenToAuto(back, used, count)) {
                portConLogf("qv: input: raphnet RAW ch%d -> player %d (auto, kept, '%s')\n", c, back + 1,
                            portRaphnetName());
                raphnetInto(back, c);
            } else if (int s = firstOpenEmptySlot(used, count); s >= 0) {
                portConLogf("qv: input: raphnet RAW ch%d -> player %d (auto, '%s')\n", c, s + 1, portRaphnetName());
                raphnetInto(s, c);
            }
        }
    } else if (adapterListed(count)) {
        portConLogf("qv: input: a raphnet-class adapter is on the bus but its RAW vendor interface did not answer - "
                    "it cannot be used as an P64 pad. See the 'qv: raphnet:' lines above for the interfaces that were "
                    "tried.\n");
    }
    // Free devices in SDL's order.
    for (int pass = 1; pass <= 2; pass++) {
        // The first pass serves devices of a known type, and the second serves the rest, but only
        // when QV_ALLOWANYPAD permits it.
        if (pass == 2 && !allowAnyPad()) break;
        for (int i = 0; i < count; i++) {
            if (used[i] || deviceTyped(i) != (pass == 1)) continue;
            int s = firstOpenEmptySlot(used, count);
            if (s < 0) break;
            // Has to come before the open, while the slot is still known to be empty and its pin
            // absent.
            inputNoteFallback(s);
            openInto(s, i, used);
        }
    }
    if (!allowAnyPad()) {
        for (int i = 0; i < count; i++) {
            if (used[i] || deviceTyped(i)) continue;
            char guid[33];
            deviceGuid(i, guid);
            const char *name = SDL_JoystickNameForIndex(i);
            portConLogf("qv: input: ignoring '%s' - not a game controller (padN=%s in qvmp.ini [input], or "
                        "QV_ALLOWANYPAD=1, forces it)\n",
                        name ? name : "?", guid);
        }
    }
}

// --- Hot-plug --------------------------------------------------------------------------------

void inputDeviceAdded(int index) {
    const char *name = SDL_JoystickNameForIndex(index);
    portConLogf("qv: input: hotplug ADDED index %d '%s'\n", index, name ? name : "?");
    s_RaphnetOpenTries = 5;
    // Passing 0 leaves pads in play where they are, unless a slot's absent pinned device has just
    // appeared.
    inputAssignSlotsEx(0);
    inputLogSlots("ADDED");
}

void inputDeviceRemoved(SDL_JoystickID instance) {
    int held = -1;
    // SDL reports removal by instance id, not by device index, so the slot is found through
    // s_PadInstance. Adapter channels have no such id and are not matched.
    for (int s = 0; s < PAD_SLOTS; s++)
        if ((s_Pads[s] || s_Joys[s]) && s_PadInstance[s] == instance) held = s;
    if (held >= 0) inputCloseController(held);
    portConLogf("qv: input: hotplug REMOVED instance %d -> %s\n", (int)instance,
                held >= 0 ? "player slot below" : "no slot held it");
    // The slot just freed can go at once to a connected device that had found no place.
    inputAssignSlotsEx(0);
    inputLogSlots("REMOVED");
}

bool inputPadsStarted(void) { return s_InputInitDone; }

// --- Log lines --------------------------------------------------------------------------------

void inputLogSlots(const char *event) {
    char line[1024];
    int len = snprintf(line, sizeof line, "qv: input: slots after %s (%d SDL devices):", event, SDL_NumJoysticks());
    // snprintf returns the length it wanted, so len can pass the end of the buffer. The test then
    // drops all further pieces, and the line is cut short but still terminated.
    auto add = [&](const char *fmt, auto... args) {
        if (len < 0 || len >= (int)sizeof line) return;
        len += snprintf(line + len, sizeof line - (size_t)len, fmt, args...);
    };
    // Slots are printed from p0 here, while the pins further down are printed from pad1.
    for (int s = 0; s < PAD_SLOTS; s++) {
        if (s_PadRaphnet[s]) {
            add(" p%d=raphnet%d", s, s_PadRaphnet[s] - 1);
            continue;
        }
        SDL_Joystick *joy = inputSlotJoystick(s);
        if (!joy) {
            add(" p%d=%s%s%s", s, "", "-", "");
            continue;
        }
        const char *name = s_Pads[s] ? SDL_GameControllerName(s_Pads[s]) : SDL_JoystickName(joy);
        add(" p%d=%s%s%s", s, "'", name ? name : "?", SDL_JoystickGetAttached(joy) ? "'" : "' DETACHED");
    }
    add(" | pins");
    for (int s = 0; s < PAD_SLOTS; s++)
        add(" pad%d=%s%s", s + 1, g_PadOpt.pin[s][0] ? g_PadOpt.pin[s] : "auto", s_PadPinFallback[s] ? "(absent)" : "");
    fprintf(stderr, "%s\n", line);
}

void inputSwapLog(int slot) {
    int on = g_PadOpt.swapSticks[slot];
    portConLogf("qv: input: player %d swap_sticks=%d - Move is the %s stick, Look (with its C buttons) the %s\n",
                slot + 1, on, on ? "RIGHT" : "left", on ? "LEFT" : "right");
}

// --- Console control styles or port controls ------------------------------------------------

static const char *const kP64Reasons[] = {
    "P64-class via the raphnet RAW flag (padN=raphnet<chan>; always P64, padN_inputmode ignored)",
    "PORT-DRIVEN because the player chose it (padN_inputmode=port)",
    "P64 control styles because the player chose it (padN_inputmode=p64)",
    "P64-class via its layout's p64 tag",
    "P64-class via its SDL name",
    "P64 control styles (guessed: no Look stick or look left/right bound, port mode could not turn)",
    "PORT-DRIVEN (guessed: no raphnet flag, no p64 layout tag, name has no 64)",
};

// The rule that decides a slot, and its result.
static int p64Rule(int s, int *isP64) {
    // The first rule that fits wins. Each return uses the comma operator to store the result and
    // hand back the rule's number, which indexes kP64Reasons, so the order of that table must
    // match.
    bool device = s_Pads[s] || s_Joys[s];
    if (s_PadRaphnet[s]) return *isP64 = 1, 0;
    // Choosing port mode applies even to an empty slot, while the p64 choice below needs an open
    // device.
    if (g_PadOpt.inputMode[s] == PAD_MODE_PORT) return *isP64 = 0, 1;
    if (g_PadOpt.inputMode[s] == PAD_MODE_P64 && device) return *isP64 = 1, 2;
    if (s_PadIsP64[s] && device) return *isP64 = 1, 3;
    if (s_Pads[s] && inputIsP64Pad(s_Pads[s])) return *isP64 = 1, 4;
    // Tested after the explicit choices and the tag and name tests, because it is only a guess
    // from the map. It looks at controllers, not at raw joysticks.
    if (s_Pads[s] && s_PadMap[s][16].kind != 'a' && !s_PadMap[s][24].kind && !s_PadMap[s][25].kind)
        return *isP64 = 1, 5;
    return *isP64 = 0, 6;
}

// Answers 0 for a bad slot and for the whole of an active net match, even where the test mask is
// set. The mask comes next and skips both the rules and the log.
int portInputPadIsP64(int slot) {
    if (slot < 0 || slot >= PAD_SLOTS || portNetMatchActive()) return 0;
    if (sTestP64Mask >> slot & 1) return 1;
    int isP64;
    int rule = p64Rule(slot, &isP64);
    if (rule != sP64Reason[slot]) {
        sP64Reason[slot] = rule;
        portConLogf("qv: input: player %d is %s\n", slot + 1, kP64Reasons[rule]);
    }
    return isP64;
}

void portInputTestSetP64(u32 mask) { sTestP64Mask = mask; }

// Puts back the state from before portInputInit, so that the next call runs the whole start-up
// again.
void portInputPadTestReset(void) {
    for (int s = 0; s < PAD_SLOTS; s++) {
        inputCloseController(s);
        s_PadPinFallback[s] = 0;
        s_PadMapCustom[s] = s_PadMapSeeded[s] = s_PadIsP64[s] = 0;
        inputClearMap(s);
        sP64Reason[s] = -1;
    }
    inputPadCaptureTestReset();
    inputAssignTestReset();
    inputEventWatchTestReset();
    // The next portInputInit adds the watch again; leaving this one in place would have each event
    // handled twice.
    if (s_InputInitDone) SDL_DelEventWatch(inputEventWatch, nullptr);
    s_InputInitDone = false;
    s_P1Instance = -1;
    s_RaphnetClaimChan = s_PinFreshSlot = -1;
    s_RaphnetOpenTries = 5;
    s_AllowAnyPad = -1;
    s_LayoutCount = -1;
}
