// The pads' [input] keys (dead zones, triggers, backends, pins, maps,
// layouts, styles, calibration, input modes, rumble, chords, player 1's
// view), parsed with their clamps and bounded copies, and the integer view
// of them the option registry shows; the devices by index with their labels,
// styles and input modes; binding one control and writing a slot's map out;
// the paths of the device records.
#include "pad_internal.h"
#include "input_internal.h"
#include "port_console.h"
#include "port_input_settings.h"
#include "port_net.h"
#include "port_paths.h"
#include "port_settings.h"
#include "game/menu/menu.h"
#include "game/player/player.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

// Initial values, before the settings file is read.
static constexpr PadOptions kPadOptDefaults = {
    3277, 3277, 3276, 1.0f, {1}, {}, 1, 1, 1, 0, 1, 0, 0, {}, {}, {}, {}, 1, 4, {1, 1, 1, 1}, {}, {}, 0, 0, {},
};
PadOptions g_PadOpt = kPadOptDefaults;

// The struct assignment covers g_PadOpt alone; the styles, layouts and map flags live in separate
// arrays, so each needs its own reset here. A new per-slot setting kept outside PadOptions has to
// be added to this loop, or it survives a reset.
void inputPadOptionsReset(void) {
    g_PadOpt = kPadOptDefaults;
    for (int s = 0; s < PAD_SLOTS; s++) {
        // -1 stands for "no style chosen"; portInputStyleName shows it as "auto".
        s_PadStyle[s] = -1;
        s_PadLayoutWant[s][0] = '\0';
        s_PadLayoutUser[s] = -1;
        s_PadMapCustom[s] = s_PadMapSeeded[s] = s_PadIsP64[s] = 0;
        inputClearMap(s);
    }
    // Indexed by adapter channel, not by player slot, hence outside the loop.
    s_RaphnetStyle[0] = s_RaphnetStyle[1] = -1;
}

static int clampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Matches without regard to case. A null or unknown name gives -1, so a misspelt style in the
// settings acts like no choice.
int portInputStyleCode(const char *name) {
    if (!name) return -1;
    for (int i = 0; i < PAD_STYLE_COUNT; i++)
        if (strcasecmp(name, sPadStyleNames[i]) == 0) return i;
    return -1;
}

const char *portInputStyleName(int code) {
    return (code >= 0 && code < PAD_STYLE_COUNT) ? sPadStyleNames[code] : "auto";
}

// The length test guarantees that the four characters read at offset 8 exist. Those are the GUID's
// vendor bytes, low byte first, so "9b28" is vendor 0x289b. Other values are stored as they come,
// cut to the size of the pin field.
static void setPin(int slot, const char *key, const char *value) {
    // An SDL GUID with the adapter's vendor field is its joystick face.
    if (strlen(value) >= 12 && strncasecmp(value + 8, "9b28", 4) == 0) {
        portConLogf("qv: input: %s=%s is a raphnet's joystick face - taken as raphnet0 (the RAW path)\n", key, value);
        value = "raphnet0";
    }
    snprintf(g_PadOpt.pin[slot], sizeof g_PadOpt.pin[slot], "%s", value);
}

// Reads up to 16 comma-separated numbers into 8 pairs: n / 2 picks the pair and n % 2 the member,
// so the sixth number (n = 5) lands in pair 2, member 1. An empty field between two commas reads
// as 0, and numbers after the sixteenth are ignored.
static void setCalib(int slot, const char *value) {
    int n = 0;
    for (const char *p = value; p && *p && n < 16; n++) {
        g_PadOpt.calib[slot][n / 2][n % 2] = (s16)clampInt(SDL_atoi(p), -32768, 32767);
        p = strchr(p, ',');
        if (p) p++;
    }
    // A shorter list has already overwritten the leading values by now, but it does not count as a
    // calibration; readers must test calibSet first.
    g_PadOpt.calibSet[slot] = n == 16;
}

// The two flags exclude each other, and a value other than "pad" or "kbm" clears both.
static void setP1View(const char *value) {
    g_PadOpt.p1ViewPad = strcasecmp(value, "pad") == 0;
    g_PadOpt.p1ViewKbm = strcasecmp(value, "kbm") == 0;
}

// padN_<suffix>; 0 when the suffix is not a pad key.
static int setSlotKey(int slot, const char *suffix, const char *value) {
    // Map entry names are tried before the fixed suffixes, so a new option suffix must not share a
    // name with a map entry.
    int entry = inputMapEntryIndex(suffix);
    if (entry >= 0) {
        inputSetMapList(slot, entry, value, 1);
    } else if (strcmp(suffix, "swap_sticks") == 0) {
        g_PadOpt.swapSticks[slot] = SDL_atoi(value) != 0;
        inputSwapLog(slot);
    } else if (strcmp(suffix, "calib") == 0) {
        setCalib(slot, value);
    } else if (strcmp(suffix, "style") == 0) {
        s_PadStyle[slot] = portInputStyleCode(value);
    } else if (strcmp(suffix, "inputmode") == 0) {
        // An unknown word falls back to automatic and is not reported as an error.
        g_PadOpt.inputMode[slot] = strcasecmp(value, "port") == 0  ? PAD_MODE_PORT
                                   : strcasecmp(value, "p64") == 0 ? PAD_MODE_P64
                                                                   : PAD_MODE_AUTO;
    } else if (strcmp(suffix, "layout") == 0) {
        snprintf(s_PadLayoutWant[slot], sizeof s_PadLayoutWant[slot], "%s", value);
    } else if (strcmp(suffix, "layout_user") == 0) {
        // An empty value means no user layout (-1), which keeps it apart from "0", a real index.
        s_PadLayoutUser[slot] = value[0] ? SDL_atoi(value) : -1;
    } else if (strcmp(suffix, "stickmode") == 0) {
        // Nothing is stored for this key. It still counts as known, and a value other than
        // "calibrated" only earns a console note.
        if (strcasecmp(value, "calibrated") != 0)
            portConLogf("qv: input: pad%d_stickmode=%s ignored - raphnet-class adapters are raw 1:1, every other "
                        "controller is scaled (padN_calib = calibrated)\n",
                        slot + 1, value);
    } else if (strcmp(suffix, "rumble") == 0) {
        g_PadOpt.slotRumble[slot] = SDL_atoi(value);
    } else if (strcmp(suffix, "lr_classic") == 0) {
        g_PadOpt.lrClassic[slot] = SDL_atoi(value) != 0;
    } else if (strcmp(suffix, "gadget_switch") == 0) {
        g_PadOpt.gadgetSwitch[slot] = SDL_atoi(value) != 0;
        if (g_PadOpt.gadgetSwitch[slot])
            portConLogf("qv: input: player %d gadget_switch=1 - B then Z = next gadget\n", slot + 1);
    } else {
        return 0;
    }
    return 1;
}

// Returns 1 when the key is known, whatever the value: text that is not a number parses as 0. A
// null key or value is refused before anything changes.
int inputPadSetOption(const char *key, const char *value) {
    if (!key || !value) return 0;
    if (strcmp(key, "deadzone") == 0) {
        // The range is the positive half of a signed 16-bit axis, so a dead zone can cover a whole
        // half but cannot be negative.
        g_PadOpt.deadzone = clampInt(SDL_atoi(value), 0, 32767);
    } else if (strcmp(key, "deadzone_look") == 0) {
        g_PadOpt.deadzoneLook = clampInt(SDL_atoi(value), 0, 32767);
    } else if (strcmp(key, "trigger_threshold") == 0) {
        g_PadOpt.triggerThreshold = SDL_atoi(value);
    } else if (strcmp(key, "stick_scale") == 0) {
        g_PadOpt.stickScale = (float)SDL_atof(value);
    } else if (strcmp(key, "overlay_pad") == 0) {
        // The field is an SDL atomic, so it is written and read through the atomic calls, here and
        // in registryValue.
        SDL_AtomicSet(&g_PadOpt.overlayPad, clampInt(SDL_atoi(value), 0, 2));
    } else if (strcmp(key, "rawinput") == 0) {
        g_PadOpt.rawinput = SDL_atoi(value) != 0;
    } else if (strcmp(key, "hidapi") == 0) {
        g_PadOpt.hidapi = SDL_atoi(value) != 0;
    } else if (strcmp(key, "xinput") == 0) {
        g_PadOpt.xinput = SDL_atoi(value) != 0;
    } else if (strcmp(key, "wgi") == 0) {
        g_PadOpt.wgi = SDL_atoi(value) != 0;
        // Set even when the value is 0: it records that the settings named the key, which the wgi
        // value alone cannot tell from the default.
        g_PadOpt.wgiExplicit = 1;
    } else if (strcmp(key, "dinput") == 0) {
        g_PadOpt.dinput = SDL_atoi(value);
    } else if (strcmp(key, "background_input") == 0) {
        inputSetBgInput(SDL_atoi(value));
    } else if (strcmp(key, "pads") == 0) {
        g_PadOpt.pads = SDL_atoi(value);
    } else if (strcmp(key, "rumble") == 0) {
        g_PadOpt.rumble = SDL_atoi(value);
    } else if (strcmp(key, "p1_view") == 0) {
        setP1View(value);
    } else if (strcmp(key, "p1_settings_for") == 0) {
        snprintf(g_PadOpt.p1SettingsFor, sizeof g_PadOpt.p1SettingsFor, "%s", value);
    } else if (strcmp(key, "mouse_mode") == 0 || strcmp(key, "right_stick_c") == 0 ||
               strcmp(key, "twin_stick") == 0) {
        // Accepted from older settings files; they change nothing.
    } else if (strcmp(key, "raphnet0_style") == 0 || strcmp(key, "raphnet1_style") == 0) {
        // key[7] is the channel digit of "raphnet0_style" or "raphnet1_style"; the two full
        // comparisons above keep the index at 0 or 1.
        s_RaphnetStyle[key[7] - '0'] = portInputStyleCode(value);
    } else if (strncmp(key, "pad", 3) == 0 && key[3] >= '1' && key[3] <= '4') {
        // Keys count players from 1 and slots count from 0. "pad2" alone pins a device to slot 1,
        // while "pad2_rumble" passes "rumble" (key + 5) to setSlotKey. Anything else after the
        // digit is an unknown key.
        int slot = key[3] - '1';
        if (!key[4])
            setPin(slot, key, value);
        else if (key[4] != '_' || !setSlotKey(slot, key + 5, value))
            return 0;
    } else {
        return 0;
    }
    return 1;
}

int portInputSetOption(const char *key, const char *value) {
    if (!key || !value) return 0;
    // The mouse parser's result is held in a variable so that both parsers run; calling it after
    // the || would skip it whenever the pad parser knew the key.
    int mouse = portInputMouseOption(key, value);
    return inputPadSetOption(key, value) || mouse;
}

// --- The option registry's integer view ---------------------------------------------------------

enum { REG_BOOL, REG_TENTHS, REG_INT };

// The registry kind of a key and its current value; false for other keys.
static bool registryValue(const char *key, int *kind, float *value) {
    static const char *const bools[] = {"mouse", "smart_mouse_lock", "p1_hybrid", "show_input"};
    static const char *const tenths[] = {"mouse_sens_x", "mouse_sens_y", "mouse_sens_aim"};
    // The comma expression sets the kind first and then returns the mouse getter's own success, so
    // a listed key can still come back as false.
    for (const char *k : bools)
        if (strcmp(key, k) == 0) return *kind = REG_BOOL, portInputMouseOptionGet(key, value);
    for (const char *k : tenths)
        if (strcmp(key, k) == 0) return *kind = REG_TENTHS, portInputMouseOptionGet(key, value);
    // Built anew on each call because it holds the current values; making it static would freeze
    // them at the first lookup.
    const struct {
        const char *key;
        int kind;
        float value;
    } own[] = {
        {"rumble", REG_BOOL, (float)g_PadOpt.rumble},
        {"stick_scale", REG_TENTHS, g_PadOpt.stickScale},
        {"deadzone", REG_INT, (float)g_PadOpt.deadzone},
        {"deadzone_look", REG_INT, (float)g_PadOpt.deadzoneLook},
        {"trigger_threshold", REG_INT, (float)g_PadOpt.triggerThreshold},
        {"pads", REG_INT, (float)g_PadOpt.pads},
        {"background_input", REG_INT, (float)g_PadOpt.bgInput},
        {"overlay_pad", REG_INT, (float)SDL_AtomicGet(&g_PadOpt.overlayPad)},
    };
    for (const auto &o : own)
        if (strcmp(key, o.key) == 0) return *kind = o.kind, *value = o.value, true;
    // From here on only "padN_" keys with N from 1 to 4 remain, and of those only the three
    // switches below are shown to the registry.
    if (strncmp(key, "pad", 3) != 0 || key[3] < '1' || key[3] > '4' || key[4] != '_') return false;
    int slot = key[3] - '1';
    const struct {
        const char *suffix;
        int value;
    } slotBools[] = {{"swap_sticks", g_PadOpt.swapSticks[slot]},
                     {"gadget_switch", g_PadOpt.gadgetSwitch[slot]},
                     {"lr_classic", g_PadOpt.lrClassic[slot]}};
    for (const auto &o : slotBools)
        if (strcmp(key + 5, o.suffix) == 0) return *kind = REG_BOOL, *value = (float)o.value, true;
    return false;
}

// Tenths are scaled by ten and rounded, so a stick scale of 1.25 reads as 13. Switches collapse to
// 0 or 1, so a stored rumble value of 2 reads as 1. On failure *out is left alone.
int portInputOptionGet(const char *key, int *out) {
    int kind;
    float v;
    if (!key || !out || !registryValue(key, &kind, &v)) return 0;
    *out = kind == REG_TENTHS ? (int)(10.0f * v + 0.5f) : kind == REG_BOOL ? (v != 0.0f) : (int)v;
    return 1;
}

// The registry's value goes through the same key parser as the settings file.
int portInputOptionSet(const char *key, int v) {
    int kind;
    float old;
    // The lookup supplies the key's kind and rejects keys outside the registry; the old value
    // itself is not used.
    if (!key || !registryValue(key, &kind, &old)) return 0;
    char text[32];
    // Undoes the scaling of portInputOptionGet: 15 for a tenths key becomes the text "1.5". The
    // pad count is held to 1..4 here, a limit the settings parser does not apply by itself.
    if (kind == REG_BOOL)
        snprintf(text, sizeof text, "%d", v != 0);
    else if (kind == REG_TENTHS)
        snprintf(text, sizeof text, "%g", v / 10.0);
    else
        snprintf(text, sizeof text, "%d", strcmp(key, "pads") == 0 ? clampInt(v, 1, 4) : v);
    return portInputSetOption(key, text);
}

// --- Devices by index -------------------------------------------------------------------------

static bool slotHoldsDevice(int s) { return s_Pads[s] || s_Joys[s] || s_PadRaphnet[s]; }

// Device 0 is the mouse and keyboard and has no slot; devices from 1 up are the occupied slots in
// order. With slots 0 and 2 occupied, device 2 is slot 2 and device 3 gives -1. An index shifts
// when a lower slot fills or empties, so it should not be kept across device changes.
int portInputDeviceSlot(int dev) {
    for (int s = 0, n = 0; s < PAD_SLOTS && dev > 0; s++)
        if (slotHoldsDevice(s) && ++n == dev) return s;
    return -1;
}

// The inverse of portInputDeviceSlot: counts the occupied slots up to and including this one, so a
// valid answer is at least 1.
int portInputSlotDevice(int slot) {
    if (slot < 0 || slot >= PAD_SLOTS || !slotHoldsDevice(slot)) return -1;
    int n = 0;
    for (int s = 0; s <= slot; s++) n += slotHoldsDevice(s);
    return n;
}

// Starts at 1 for the mouse and keyboard, which count as a device at all times.
int portInputDeviceCount(void) {
    int n = 1;
    for (int s = 0; s < PAD_SLOTS; s++) n += slotHoldsDevice(s);
    return n;
}

// The key carries the slot's number, not the device's: with slots 0 and 2 occupied, device 2 and
// "style" give "pad3_style". Device 0 fails, having no slot.
int portInputDeviceIniKey(int dev, const char *name, char *buf, int len) {
    int slot = portInputDeviceSlot(dev);
    if (slot < 0 || !name || !buf || len < 1) return 0;
    snprintf(buf, (size_t)len, "pad%d_%s", slot + 1, name);
    return 1;
}

// A device name for a one-line label: cut at its first line break, every
// multi-byte character shown as one "?".
static void labelAscii(const char *name, char *out, size_t cap) {
    size_t n = 0;
    // Leaves room for the terminator, which is written even for an empty name; cap must be at
    // least 1.
    for (const unsigned char *p = (const unsigned char *)name; *p && *p != '\n' && n + 1 < cap; p++) {
        // UTF-8 continuation bytes are dropped and the lead byte alone becomes "?", so a two-byte
        // letter takes one place in the label.
        if (*p >= 0x80 && *p < 0xC0) continue;
        out[n++] = *p >= 0xC0 ? '?' : (char)*p;
    }
    out[n] = '\0';
}

// Each label ends in a line break. Names of slotted devices are built in one static buffer that
// the next call overwrites, so a caller that needs two labels at once must copy the first.
const char *portInputDeviceLabel(int dev) {
    static char label[64];
    if (dev <= 0) return "Mouse and Keyboard\n";
    int slot = portInputDeviceSlot(dev);
    if (slot < 0) return "?\n";
    // Tested before the SDL handles, since a slot can be occupied through the adapter alone. Past
    // this point a null controller handle means the joystick handle is set.
    if (s_PadRaphnet[slot]) {
        snprintf(label, sizeof label, "Raphnet Ch%d\n", s_PadRaphnet[slot]);
        return label;
    }
    const char *name = s_Pads[slot] ? SDL_GameControllerName(s_Pads[slot]) : SDL_JoystickName(s_Joys[slot]);
    // At most 62 characters, leaving room for the line end.
    labelAscii(name ? name : "", label, sizeof label - 1);
    strcat(label, "\n");
    return label;
}

int portInputDeviceIsRaphnet(int dev) {
    int slot = portInputDeviceSlot(dev);
    return slot >= 0 && s_PadRaphnet[slot] != 0;
}

// Asks what the device is, without regard to the configured input mode; portInputDeviceModeIsP64
// answers for the slot through portInputPadIsP64.
int portInputDeviceIsP64(int dev) {
    int slot = portInputDeviceSlot(dev);
    if (slot < 0) return 0;
    return s_PadRaphnet[slot] || s_PadIsP64[slot] || (s_Pads[slot] && inputIsP64Pad(s_Pads[slot]));
}

int portInputDeviceModeIsP64(int dev) {
    int slot = portInputDeviceSlot(dev);
    return slot >= 0 ? portInputPadIsP64(slot) : 0;
}

// Gives the configured mode itself, not what it resolves to. Empty slots and raphnet slots, whose
// mode cannot be changed here, give 0.
int portInputDeviceModeRaw(int dev) {
    int slot = portInputDeviceSlot(dev);
    return (slot < 0 || s_PadRaphnet[slot]) ? 0 : g_PadOpt.inputMode[slot];
}

// Goes out as a settings key and does not touch g_PadOpt directly. Only the two explicit modes can
// be written this way, not automatic.
void portInputDeviceModeSet(int dev, int isP64) {
    int slot = portInputDeviceSlot(dev);
    if (slot < 0 || s_PadRaphnet[slot]) return;
    char key[32];
    snprintf(key, sizeof key, "pad%d_inputmode", slot + 1);
    portVideoIniSetKey(key, isP64 ? "p64" : "port");
}

// --- Styles -------------------------------------------------------------------------------------

int portInputStyleRaw(int slot) {
    if (slot < 0 || slot >= PAD_SLOTS) return -1;
    // s_PadRaphnet holds the channel plus one, with 0 for none, so channel value 1 reads
    // s_RaphnetStyle[0]. A raphnet's style follows its channel and not the player slot it sits in.
    return s_PadRaphnet[slot] ? s_RaphnetStyle[s_PadRaphnet[slot] - 1] : s_PadStyle[slot];
}

// Styles above 7 belong to second pads, as portInputSecondPadIndex uses them, and are reported
// here as no style. Callers that need them must use portInputStyleRaw.
int portInputStyleGet(int slot) {
    int style = portInputStyleRaw(slot);
    return style > 7 ? -1 : style;
}

int portInputDeviceStyleGet(int dev) { return portInputStyleRaw(portInputDeviceSlot(dev)); }

// -1 is accepted and returns the device to automatic.
void portInputDeviceStyleSet(int dev, int style) {
    int slot = portInputDeviceSlot(dev);
    if (slot >= 0 && style >= -1 && style < PAD_STYLE_COUNT) inputSlotStyleSet(slot, style);
}

// Finds the spare pad that serves as a player's second controller, or -1. Players with style fam +
// 4 want one, and unclaimed pads with raw style fam + 8 are handed out in player order. With two
// players both on style 4 (fam 0) and slots 2 and 3 on style 8, player 0 gets slot 2 and player 1
// gets slot 3. During a network match the answer is -1.
int portInputSecondPadIndex(int playernum, int fam) {
    if (portNetMatchActive()) return -1;
    int players = getPlayerCount();
    auto styleOf = [&](int p) {
        int st = portInputStyleRaw(p);
        if (st > 7) st = -1;
        // With several players, one without a pad style of their own is judged by the control
        // style the game holds for them.
        if (st < 0 && players > 1) st = get_player_control_style(p);
        return st;
    };
    // The rank is the number of earlier players who want a second pad of the same family, and so
    // how many matching pads to pass over.
    int rank = 0;
    for (int p = 0; p < playernum && p <= 3; p++) rank += styleOf(p) == fam + 4;
    // Starts after the players' own slots, so a pad that drives a player is not taken as
    // somebody's second one.
    for (int s = players; s < PAD_SLOTS; s++) {
        if (s == playernum || !slotHoldsDevice(s) || portInputStyleRaw(s) != fam + 8) continue;
        if (rank-- == 0) return s;
    }
    return -1;
}

// --- Seeding and binding one control --------------------------------------------------------

// The direction entries (move_up .. look_right) with the axis entry each is
// a half of, and whether it is that axis's negative-going half.
static int directionAxis(int e, bool *reversed) {
    static const struct {
        int axisEntry;
        bool reversed;
    } kDirs[8] = {{15, false}, {15, true}, {14, true}, {14, false}, {17, false}, {17, true}, {16, true}, {16, false}};
    // For entries that are not directions *reversed is left untouched, so callers set it
    // beforehand.
    if (e < 18 || e > 25) return -1;
    if (reversed) *reversed = kDirs[e - 18].reversed;
    return kDirs[e - 18].axisEntry;
}

// The main binding comes first and the alternates follow in order; an empty place has kind 0.
static void bindingsOf(int slot, int e, PadMapEntry out[4]) {
    out[0] = s_PadMap[slot][e];
    for (int a = 0; a < PAD_MAP_ALTS; a++) out[1 + a] = s_PadMapAlt[slot][e][a];
}

// Tokens of a binding list joined by commas (empty when none).
static void joinTokens(const PadMapEntry *list, int n, char *out, size_t cap) {
    char tok[PAD_TOKEN_MAX];
    size_t len = 0;
    out[0] = '\0';
    for (int i = 0; i < n && len < cap; i++) {
        if (!list[i].kind) continue;
        inputMapTokenText(&list[i], tok, sizeof tok);
        // snprintf returns the length it wanted, so a list that does not fit pushes len to cap or
        // beyond and the loop stops with the text cut but terminated.
        len += (size_t)snprintf(out + len, cap - len, "%s%s", len ? "," : "", tok);
    }
}

// Makes sure the slot's whole map exists as settings keys before a single one is changed. Returns
// 1 when the map is already custom or has just been written, and 0 when the device has no slot.
int portInputPadSeedMap(int dev) {
    int slot = portInputDeviceSlot(dev);
    if (slot < 0) return 0;
    if (s_PadMapCustom[slot]) return 1;
    // Static, so the lists are shared between calls and the function must not be re-entered.
    static char lists[PAD_MAP_ENTRIES][PAD_LIST_MAX];
    PadTokens tokens;
    // A seeded controller writes out the bindings it has now, alternates included. Otherwise the
    // built-in tokens are written, one per entry: from the controller where SDL knows it, from the
    // raw fallback where it does not.
    if (s_Pads[slot] && s_PadMapSeeded[slot]) {
        for (int e = 0; e < PAD_MAP_ENTRIES; e++) {
            PadMapEntry all[4];
            bindingsOf(slot, e, all);
            joinTokens(all, 4, lists[e], sizeof lists[e]);
        }
    } else {
        if (s_Pads[slot])
            inputDefaultTokensForSlot(slot, s_Pads[slot], tokens);
        else
            inputRawFallbackTokens(slot, tokens);
        for (int e = 0; e < PAD_MAP_ENTRIES; e++) snprintf(lists[e], sizeof lists[e], "%.15s", tokens[e]);
    }
    const char *ptrs[PAD_MAP_ENTRIES];
    for (int e = 0; e < PAD_MAP_ENTRIES; e++) ptrs[e] = lists[e];
    inputPadWriteVals(slot, ptrs);
    portConLogf("qv: input: player %d had the built-in layout; wrote it out as %d keys so a rebind cannot unbind the "
                "rest\n",
                slot + 1, PAD_MAP_ENTRIES);
    return 1;
}

// Meant to run ahead of a write to a single map key such as the first entry of "pad2_...". Keys
// that are not map entries, and slots without a device, give 0 and change nothing.
int portInputPadSeedForKey(const char *key) {
    if (!key || strncmp(key, "pad", 3) != 0 || key[3] < '1' || key[3] > '4' || key[4] != '_') return 0;
    if (inputMapEntryIndex(key + 5) < 0) return 0;
    int dev = portInputSlotDevice(key[3] - '1');
    return dev > 0 ? portInputPadSeedMap(dev) : 0;
}

int portInputPadResetDefaults(int dev) {
    int slot = portInputDeviceSlot(dev);
    if (slot < 0 || s_PadRaphnet[slot]) return 0;
    // Both flags must go first: with the custom flag set portInputPadSeedMap returns at once, and
    // with the seeded flag set it would write the present bindings back in place of the defaults.
    s_PadMapCustom[slot] = s_PadMapSeeded[slot] = 0;
    return portInputPadSeedMap(dev);
}

// An axis token naming a raw stick axis (not a trigger): by the controller
// mapping, else by a learnt rest near the middle.
static bool tokenIsStickAxis(int slot, const char *token) {
    PadMapEntry b;
    if (!token || token[0] != 'a' || !isdigit((unsigned char)token[1]) || !inputParseMapToken(token, &b)) return false;
    // A negative answer means the mapping does not say; 0 means not a trigger, and above 0 a
    // trigger.
    int trig = inputAxisTriggerByMapping(slot, b.idx);
    if (trig >= 0) return trig == 0;
    // One bit per axis tells whether its rest has been seen. A rest at an end of the range, such
    // as -32768, marks a trigger, while a stick rests near 0. With no evidence at all the axis is
    // taken for a stick.
    if (b.idx < PAD_AXES_LEARNT && (s_PadAxisRestSeen[slot] >> b.idx & 1)) {
        s32 rest = inputAxisRest(slot, b.idx, 0);
        return rest >= -23999 && rest <= 23999;
    }
    return true;
}

static int setSlotIniKey(int slot, const char *name, const char *value) {
    char key[32];
    snprintf(key, sizeof key, "pad%d_%s", slot + 1, name);
    return portVideoIniSetKey(key, value) == 1;
}

// Adds one control to an entry, or clears the entry for a null, empty or "-" token. Returns 1 when
// the setting was written or the control was already there.
int portInputPadBindSet(int dev, const char *name, const char *token) {
    int slot = portInputDeviceSlot(dev);
    int e = inputMapEntryIndex(name);
    // Seeding precedes every write below, because writing one key over a built-in layout would
    // leave the other entries unbound.
    if (slot < 0 || e < 0 || !portInputPadSeedMap(dev)) return 0;
    PadMapEntry have[4];
    bindingsOf(slot, e, have);
    bool reversed = false;
    int axisEntry = directionAxis(e, &reversed);
    bool clearing = !token || !token[0] || strcmp(token, "-") == 0;
    char value[PAD_LIST_MAX];
    if (axisEntry >= 0 && !clearing && tokenIsStickAxis(slot, token)) {
        // A direction bound to a stick axis is that axis's half: the axis
        // entry takes it, the direction keeps its other controls.
        PadMapEntry rest[4];
        int n = 0;
        bool hadAxis = false;
        for (const PadMapEntry &b : have) {
            if (b.kind == 'a') hadAxis = true;
            else if (b.kind) rest[n++] = b;
        }
        // The direction's own key is rewritten only if it held an axis, which would otherwise stay
        // active next to the new one. With nothing left over, "-" marks it as unbound.
        if (hadAxis) {
            joinTokens(rest, n, value, sizeof value);
            setSlotIniKey(slot, name, value[0] ? value : "-");
        }
        snprintf(value, sizeof value, "%.15s", token);
        size_t len = strlen(value);
        // The axis entry stores its positive-going half, so a reversed direction flips the sign:
        // "a1-" on entry 19 is written to entry 15 as "a1+", while on entry 18 it stays "a1-". A
        // token without a sign is written unchanged.
        if (reversed && len > 0 && (value[len - 1] == '+' || value[len - 1] == '-'))
            value[len - 1] = value[len - 1] == '+' ? '-' : '+';
        return setSlotIniKey(slot, sPadMapNames[axisEntry], value);
    }
    if (clearing) {
        // A direction with no main binding of its own works through the axis entry, so clearing it
        // has to clear that entry. The opposite direction shares the entry and loses the axis too.
        if (axisEntry >= 0 && !have[0].kind && s_PadMap[slot][axisEntry].kind == 'a')
            setSlotIniKey(slot, sPadMapNames[axisEntry], "-");
        return setSlotIniKey(slot, name, "-");
    }
    PadMapEntry want;
    if (!inputParseMapToken(token, &want)) return 0;
    int n = 0;
    PadMapEntry list[5];
    for (const PadMapEntry &b : have) {
        if (!b.kind) continue;
        // Binding the same control twice succeeds without a write, which keeps duplicates out of
        // the list.
        if (b.kind == want.kind && b.idx == want.idx && b.dir == want.dir) return 1;
        list[n++] = b;
    }
    list[n++] = want;
    // An entry holds four controls. A fifth pushes out the first: A, B, C, D plus E is written as
    // B, C, D, E, and B becomes the main binding.
    int first = n > 4 ? 1 : 0;
    joinTokens(list + first, n - first, value, sizeof value);
    return setSlotIniKey(slot, name, value);
}

// Text of one binding list: friendly names where the slot's controller has
// them, else tokens, separated by spaces.
static size_t bindListText(int slot, int e, const PadMapEntry *all, bool friendly, char *buf, size_t len,
                           size_t used) {
    for (int i = 0; i < 4 && used < len; i++) {
        if (!all[i].kind) continue;
        char text[32];
        // Only the main binding can have a friendly name, since the lookup goes by entry and not
        // by control; alternates are shown as tokens.
        if (i > 0 || !friendly || !inputMapEntryFriendly(slot, e, text)) inputMapTokenText(&all[i], text, sizeof text);
        used += (size_t)snprintf(buf + used, len - used, "%s%s", used ? " " : "", text);
    }
    return used;
}

// The text of map entry e of a slot, as portInputDeviceBindText gives it
// (cut to len - 1 characters).
static void bindTextBuild(int slot, int e, char *buf, int len) {
    buf[0] = '\0';
    // A raw joystick on its built-in map reads the fallback rows.
    PadMapEntry fallback[18][4] = {};
    bool useFallback = s_Joys[slot] && !s_Pads[slot] && !s_PadMapCustom[slot];
    // Only the first place of each row is filled, as the fallback has one control per entry. Rows
    // this joystick lacks stay empty and end up as "unbound".
    if (useFallback)
        for (int r = 0; r < 18; r++)
            if (!inputRawFallbackLacks(slot, s_Joys[slot], r)) inputParseMapToken(sPadRawFallback[r], &fallback[r][0]);
    // One reader for both sources. The fallback has no rows from 18 up, so there the directions
    // get their text only from the axis half added below.
    auto bindings = [&](int entry, PadMapEntry out[4]) {
        if (!useFallback) return bindingsOf(slot, entry, out);
        for (int i = 0; i < 4; i++) out[i] = entry < 18 ? fallback[entry][i] : PadMapEntry{};
    };
    PadMapEntry all[4];
    bindings(e, all);
    size_t used = bindListText(slot, e, all, !useFallback, buf, (size_t)len, 0);
    bool reversed = false;
    int axisEntry = directionAxis(e, &reversed);
    PadMapEntry axis[4];
    // The comma expression loads the axis entry before its kind is tested. The last test matters
    // because used can pass len when the list was cut, and len - used would then wrap around.
    if (axisEntry >= 0 && (bindings(axisEntry, axis), axis[0].kind == 'a') && used < (size_t)len) {
        PadMapEntry half = axis[0];
        // The axis entry describes the positive half, so a reversed direction shows the other one:
        // dir 1 on entry 14 appears as -1 for entry 20.
        if (reversed) half.dir = (s16)-half.dir;
        char text[PAD_TOKEN_MAX];
        inputMapTokenText(&half, text, sizeof text);
        snprintf(buf + used, (size_t)len - used, "%s%s", used ? " " : "", text);
    }
    if (!buf[0]) snprintf(buf, (size_t)len, "unbound");
}

// Bind texts are asked for every row of a bind page on every frame it is
// shown, and each one walks the controller's mapping: they are kept per
// slot and entry until the map store changes or the slot's device, its
// custom flag, stick mode or calibration does. A text is kept whole (the
// callers' cuts are prefixes of it).
#define BIND_TEXT_MAX 160
namespace {
struct BindTextCache {
    // These fields are a snapshot of what the texts were built from. Anything new that changes a
    // bind text needs either a field here or a call to inputBindsChanged.
    unsigned serial;
    SDL_JoystickID instance;
    int raphnet, custom, stickMode, calib;
    // Limits the map to 64 entries.
    uint64_t have; // one bit per map entry
    char text[PAD_MAP_ENTRIES][BIND_TEXT_MAX];
};
BindTextCache sBindTexts[PAD_SLOTS];
// Starts at 1 while the zeroed caches hold 0, so the first lookup in each slot counts as stale.
unsigned sBindSerial = 1;
} // namespace

// Drops nothing itself: each slot notices the new serial at its next lookup and rebuilds its texts
// as they are asked for.
void inputBindsChanged(void) { sBindSerial++; }

static const char *bindTextCached(int slot, int e) {
    BindTextCache &c = sBindTexts[slot];
    if (c.serial != sBindSerial || c.instance != s_PadInstance[slot] || c.raphnet != s_PadRaphnet[slot] ||
        c.custom != s_PadMapCustom[slot] || c.stickMode != s_PadStickMode[slot] || c.calib != g_PadOpt.calibSet[slot]) {
        c.serial = sBindSerial;
        c.instance = s_PadInstance[slot];
        c.raphnet = s_PadRaphnet[slot];
        c.custom = s_PadMapCustom[slot];
        c.stickMode = s_PadStickMode[slot];
        c.calib = g_PadOpt.calibSet[slot];
        c.have = 0;
    }
    if (!(c.have >> e & 1)) {
        bindTextBuild(slot, e, c.text[e], BIND_TEXT_MAX);
        // The cast comes before the shift because entry numbers can exceed what a plain int shift
        // can hold.
        c.have |= (uint64_t)1 << e;
    }
    return c.text[e];
}

int portInputDeviceBindText(int dev, const char *name, char *buf, int len) {
    int slot = portInputDeviceSlot(dev);
    int e = inputMapEntryIndex(name);
    if (slot < 0 || e < 0 || !buf || len < 1) return 0;
    snprintf(buf, (size_t)len, "%s", bindTextCached(slot, e));
    return 1;
}

// Gives the device to one slot only: another slot with the same pin goes back to "auto" before the
// slots are assigned again.
void inputAssignPin(int slot, const char *want) {
    if (slot < 0 || slot >= PAD_SLOTS || !want) return;
    // A private copy keeps the text steady while the loop rewrites the pins, even if the caller
    // passed a pointer to one of them.
    char pin[PAD_PIN_MAX];
    snprintf(pin, sizeof pin, "%s", want);
    for (int s = 0; s < PAD_SLOTS; s++) {
        char key[8];
        snprintf(key, sizeof key, "pad%d", s + 1);
        if (s != slot && strcasecmp(g_PadOpt.pin[s], pin) == 0) portInputSetOption(key, "auto");
        else if (s == slot) portInputSetOption(key, pin);
    }
    portConLogf("qv: input: player %d <- %s (assigned by pressing a button on it, for this session)\n", slot + 1, pin);
    inputAssignProbesClose();
    // Holds the slot just for the reassignment that follows and must return to -1, or later
    // reassignments would still see it as freshly pinned.
    s_PinFreshSlot = slot;
    inputAssignSlotsEx(1);
    s_PinFreshSlot = -1;
}

// --- Device records ---------------------------------------------------------------------------

// A record's id names a file: only the ids a device can have are taken, the
// GUID lower-cased so that any spelling finds the same record.
bool inputDevRecIdValid(const char *id, char out[33]) {
    if (!id) return false;
    if (strcmp(id, "kbm") == 0 || strcmp(id, "raphnet0") == 0 || strcmp(id, "raphnet1") == 0) {
        snprintf(out, 33, "%s", id);
        return true;
    }
    // A GUID is exactly 32 hex digits, so separators and dots cannot reach the file name. out
    // needs 33 bytes, and its contents mean nothing when the result is false.
    if (strlen(id) != 32) return false;
    for (int i = 0; i < 32; i++) {
        if (!isxdigit((unsigned char)id[i])) return false;
        out[i] = (char)tolower((unsigned char)id[i]);
    }
    out[32] = '\0';
    return true;
}

// Returns a path relative to the data root in a static buffer that the next call overwrites, or
// null for an id that is not valid.
const char *inputDevRecPath(const char *id) {
    static bool migrated;
    if (!migrated) {
        // Set before the call, so the move of old records is tried once per run and comes ahead of
        // the first path handed out.
        migrated = true;
        portDataMigrate("Devices", "Data/Devices", ".qvdevice", nullptr);
    }
    char name[33];
    if (!inputDevRecIdValid(id, name)) {
        char shown[64];
        // A rejected id may hold anything, so it is cut at a line break and to 63 characters
        // before it is logged.
        labelAscii(id ? id : "", shown, sizeof shown);
        portConLogf("qv: devices: '%s' is not a device id - no record read or written\n", shown);
        return nullptr;
    }
    static char path[96];
    snprintf(path, sizeof path, "Data/Devices/%s.qvdevice", name);
    return path;
}

void inputDevRecEnsureDir(void) {
    // The parent comes first, since mkdir creates one level only. A directory that already exists
    // makes the call fail, which is ignored; the log line appears only on creation.
    mkdir(portRootPath("Data"), 0755);
    if (mkdir(portRootPath("Data/Devices"), 0755) == 0) portConLogf("qv: devices: created %s\n", "Data/Devices");
}

const char *portInputKbmRecPath(void) {
    // Cannot be null here, because "kbm" is one of the fixed ids.
    const char *rel = inputDevRecPath("kbm");
    inputDevRecEnsureDir();
    return portRootPath(rel);
}

void portInputTestResetOptions(void) {
    inputPadOptionsReset();
    // The action layer's options are read from the same settings file.
    portJoyPortOptionsTestReset();
    portInputMouseTestReset();
}

// --- The console pad layout for the player's input step -----------------------------------------

static int s_ConsolePadTest[4] = {-1, -1, -1, -1};

// A test value of 0 or more overrides the detected pad, but a network match answers 0 ahead of
// both.
int portInputPadIsConsolePad(int slot) {
    if (portNetMatchActive() || slot < 0 || slot > 3) return 0;
    if (s_ConsolePadTest[slot] >= 0) return s_ConsolePadTest[slot];
    return portInputPadIsP64(slot) ? 1 : 0;
}

// A negative value removes the override and returns the slot to detection.
void portInputPadConsoleTestSet(int slot, int consoleLayout) {
    if (slot >= 0 && slot <= 3) s_ConsolePadTest[slot] = consoleLayout;
}
