// The pads' [input] keys (dead zones, triggers, backends, pins, maps,
// layouts, styles, calibration, input modes), parsed with their clamps and
// bounded copies; binding one control and writing a slot's map out; the
// paths of the device records.
#include "pad_internal.h"
#include "input_internal.h"
#include "port_console.h"
#include "port_input_settings.h"
#include "port_paths.h"
#include "port_settings.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

// Initial values, before the settings file is read.
static constexpr PadOptions kPadOptDefaults = {
    3277, 3277, 3276, 1.0f, {1}, {}, 1, 1, 1, 0, 1, 0, 0, {}, {}, {}, {},
};
PadOptions g_PadOpt = kPadOptDefaults;

void inputPadOptionsReset(void) {
    g_PadOpt = kPadOptDefaults;
    for (int s = 0; s < PAD_SLOTS; s++) {
        s_PadStyle[s] = -1;
        s_PadLayoutWant[s][0] = '\0';
        s_PadLayoutUser[s] = -1;
        s_PadMapCustom[s] = s_PadMapSeeded[s] = s_PadIsP64[s] = 0;
        inputClearMap(s);
    }
    s_RaphnetStyle[0] = s_RaphnetStyle[1] = -1;
}

static int clampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

static int styleCode(const char *name) {
    for (int i = 0; i < PAD_STYLE_COUNT; i++)
        if (strcasecmp(name, sPadStyleNames[i]) == 0) return i;
    return -1;
}

static void setPin(int slot, const char *key, const char *value) {
    // An SDL GUID with the adapter's vendor field is its joystick face.
    if (strlen(value) >= 12 && strncasecmp(value + 8, "9b28", 4) == 0) {
        portConLogf("qv: input: %s=%s is a raphnet's joystick face - taken as raphnet0 (the RAW path)\n", key, value);
        value = "raphnet0";
    }
    snprintf(g_PadOpt.pin[slot], sizeof g_PadOpt.pin[slot], "%s", value);
}

static void setCalib(int slot, const char *value) {
    int n = 0;
    for (const char *p = value; p && *p && n < 16; n++) {
        g_PadOpt.calib[slot][n / 2][n % 2] = (s16)clampInt(SDL_atoi(p), -32768, 32767);
        p = strchr(p, ',');
        if (p) p++;
    }
    g_PadOpt.calibSet[slot] = n == 16;
}

// padN_<suffix>; 0 when the suffix is not a pad key.
static int setSlotKey(int slot, const char *suffix, const char *value) {
    int entry = inputMapEntryIndex(suffix);
    if (entry >= 0) {
        inputSetMapList(slot, entry, value, 1);
    } else if (strcmp(suffix, "swap_sticks") == 0) {
        g_PadOpt.swapSticks[slot] = SDL_atoi(value) != 0;
        inputSwapLog(slot);
    } else if (strcmp(suffix, "calib") == 0) {
        setCalib(slot, value);
    } else if (strcmp(suffix, "style") == 0) {
        s_PadStyle[slot] = styleCode(value);
    } else if (strcmp(suffix, "inputmode") == 0) {
        g_PadOpt.inputMode[slot] = strcasecmp(value, "port") == 0  ? PAD_MODE_PORT
                                   : strcasecmp(value, "p64") == 0 ? PAD_MODE_P64
                                                                   : PAD_MODE_AUTO;
    } else if (strcmp(suffix, "layout") == 0) {
        snprintf(s_PadLayoutWant[slot], sizeof s_PadLayoutWant[slot], "%s", value);
    } else if (strcmp(suffix, "layout_user") == 0) {
        s_PadLayoutUser[slot] = value[0] ? SDL_atoi(value) : -1;
    } else if (strcmp(suffix, "stickmode") == 0) {
        if (strcasecmp(value, "calibrated") != 0)
            portConLogf("qv: input: pad%d_stickmode=%s ignored - raphnet-class adapters are raw 1:1, every other "
                        "controller is scaled (padN_calib = calibrated)\n",
                        slot + 1, value);
    } else if (strcmp(suffix, "rumble") == 0 || strcmp(suffix, "lr_classic") == 0 ||
               strcmp(suffix, "gadget_switch") == 0) {
        // Taken here; rumble and the classic and gadget chords read them later.
    } else {
        return 0;
    }
    return 1;
}

int inputPadSetOption(const char *key, const char *value) {
    if (!key || !value) return 0;
    if (strcmp(key, "deadzone") == 0) {
        g_PadOpt.deadzone = clampInt(SDL_atoi(value), 0, 32767);
    } else if (strcmp(key, "deadzone_look") == 0) {
        g_PadOpt.deadzoneLook = clampInt(SDL_atoi(value), 0, 32767);
    } else if (strcmp(key, "trigger_threshold") == 0) {
        g_PadOpt.triggerThreshold = SDL_atoi(value);
    } else if (strcmp(key, "stick_scale") == 0) {
        g_PadOpt.stickScale = (float)SDL_atof(value);
    } else if (strcmp(key, "overlay_pad") == 0) {
        SDL_AtomicSet(&g_PadOpt.overlayPad, clampInt(SDL_atoi(value), 0, 2));
    } else if (strcmp(key, "rawinput") == 0) {
        g_PadOpt.rawinput = SDL_atoi(value) != 0;
    } else if (strcmp(key, "hidapi") == 0) {
        g_PadOpt.hidapi = SDL_atoi(value) != 0;
    } else if (strcmp(key, "xinput") == 0) {
        g_PadOpt.xinput = SDL_atoi(value) != 0;
    } else if (strcmp(key, "wgi") == 0) {
        g_PadOpt.wgi = SDL_atoi(value) != 0;
        g_PadOpt.wgiExplicit = 1;
    } else if (strcmp(key, "dinput") == 0) {
        g_PadOpt.dinput = SDL_atoi(value);
    } else if (strcmp(key, "background_input") == 0) {
        inputSetBgInput(SDL_atoi(value));
    } else if (strcmp(key, "raphnet0_style") == 0 || strcmp(key, "raphnet1_style") == 0) {
        s_RaphnetStyle[key[7] - '0'] = styleCode(value);
    } else if (strncmp(key, "pad", 3) == 0 && key[3] >= '1' && key[3] <= '4') {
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

// --- Devices by index -------------------------------------------------------------------------

static bool slotHoldsDevice(int s) { return s_Pads[s] || s_Joys[s] || s_PadRaphnet[s]; }

static int deviceSlot(int dev) {
    for (int s = 0, n = 0; s < PAD_SLOTS && dev > 0; s++)
        if (slotHoldsDevice(s) && ++n == dev) return s;
    return -1;
}

static int slotDevice(int slot) {
    if (slot < 0 || slot >= PAD_SLOTS || !slotHoldsDevice(slot)) return -1;
    int n = 0;
    for (int s = 0; s <= slot; s++) n += slotHoldsDevice(s);
    return n;
}

// --- Seeding and binding one control --------------------------------------------------------

static void entryTokens(int slot, int e, char *out, size_t cap) {
    char tok[PAD_TOKEN_MAX];
    size_t len = 0;
    out[0] = '\0';
    const PadMapEntry *all[4] = {&s_PadMap[slot][e], &s_PadMapAlt[slot][e][0], &s_PadMapAlt[slot][e][1],
                                 &s_PadMapAlt[slot][e][2]};
    for (const PadMapEntry *b : all) {
        if (!b->kind) continue;
        inputMapTokenText(b, tok, sizeof tok);
        len += (size_t)snprintf(out + len, cap - len, "%s%s", len ? "," : "", tok);
        if (len >= cap) break;
    }
}

int portInputPadSeedMap(int dev) {
    int slot = deviceSlot(dev);
    if (slot < 0) return 0;
    if (s_PadMapCustom[slot]) return 1;
    static char lists[PAD_MAP_ENTRIES][PAD_LIST_MAX];
    PadTokens tokens;
    if (s_Pads[slot] && s_PadMapSeeded[slot]) {
        for (int e = 0; e < PAD_MAP_ENTRIES; e++) entryTokens(slot, e, lists[e], sizeof lists[e]);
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

void portInputPadSeedForKey(const char *key) {
    if (!key || strncmp(key, "pad", 3) != 0 || key[3] < '1' || key[3] > '4' || key[4] != '_') return;
    if (inputMapEntryIndex(key + 5) < 0) return;
    int dev = slotDevice(key[3] - '1');
    if (dev > 0) portInputPadSeedMap(dev);
}

int portInputPadBindSet(int dev, const char *name, const char *token) {
    int slot = deviceSlot(dev);
    int e = inputMapEntryIndex(name);
    if (slot < 0 || e < 0 || !portInputPadSeedMap(dev)) return 0;
    char key[32];
    snprintf(key, sizeof key, "pad%d_%s", slot + 1, name);
    if (!token || !token[0] || strcmp(token, "-") == 0) return portVideoIniSetKey(key, "-") == 1;
    PadMapEntry want;
    if (!inputParseMapToken(token, &want)) return 0;
    PadMapEntry have[4] = {s_PadMap[slot][e], s_PadMapAlt[slot][e][0], s_PadMapAlt[slot][e][1],
                           s_PadMapAlt[slot][e][2]};
    int n = 0;
    PadMapEntry list[5];
    for (const PadMapEntry &b : have) {
        if (!b.kind) continue;
        if (b.kind == want.kind && b.idx == want.idx && b.dir == want.dir) return 1;
        list[n++] = b;
    }
    list[n++] = want;
    int first = n > 4 ? 1 : 0;
    char value[PAD_LIST_MAX] = "", tok[PAD_TOKEN_MAX];
    size_t len = 0;
    for (int i = first; i < n; i++) {
        inputMapTokenText(&list[i], tok, sizeof tok);
        len += (size_t)snprintf(value + len, sizeof value - len, "%s%s", len ? "," : "", tok);
    }
    return portVideoIniSetKey(key, value) == 1;
}

int portInputDeviceBindText(int dev, const char *name, char *buf, int len) {
    int slot = deviceSlot(dev);
    int e = inputMapEntryIndex(name);
    if (slot < 0 || e < 0 || !buf || len < 1) return 0;
    buf[0] = '\0';
    size_t used = 0;
    const PadMapEntry *all[4] = {&s_PadMap[slot][e], &s_PadMapAlt[slot][e][0], &s_PadMapAlt[slot][e][1],
                                 &s_PadMapAlt[slot][e][2]};
    for (int i = 0; i < 4; i++) {
        if (!all[i]->kind) continue;
        char text[32];
        if (i > 0 || !inputMapEntryFriendly(slot, e, text)) inputMapTokenText(all[i], text, sizeof text);
        used += (size_t)snprintf(buf + used, (size_t)len - used, "%s%s", used ? " " : "", text);
        if (used >= (size_t)len) break;
    }
    if (!buf[0]) snprintf(buf, (size_t)len, "unbound");
    return 1;
}

// --- Device records ---------------------------------------------------------------------------

// A device id becomes a file name: it may not leave the Devices folder.
static bool devRecIdSafe(const char *id) {
    if (!id || !id[0] || id[0] == '.') return false;
    for (const char *p = id; *p; p++)
        if (*p == '/' || *p == '\\' || (unsigned char)*p < 0x20) return false;
    return true;
}

const char *inputDevRecPath(const char *id) {
    static bool migrated;
    if (!migrated) {
        migrated = true;
        portDataMigrate("Devices", "Data/Devices", ".qvdevice", nullptr);
    }
    if (!devRecIdSafe(id)) {
        portConLogf("qv: devices: '%s' is not a device id - no record\n", id ? id : "");
        return nullptr;
    }
    static char path[96];
    if (snprintf(path, sizeof path, "Data/Devices/%s.qvdevice", id) >= (int)sizeof path) return nullptr;
    return path;
}

void inputDevRecEnsureDir(void) {
    mkdir(portRootPath("Data"), 0755);
    if (mkdir(portRootPath("Data/Devices"), 0755) == 0) portConLogf("qv: devices: created %s\n", "Data/Devices");
}

const char *portInputKbmRecPath(void) {
    const char *rel = inputDevRecPath("kbm");
    inputDevRecEnsureDir();
    return portRootPath(rel);
}
