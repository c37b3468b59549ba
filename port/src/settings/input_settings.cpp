// The input layer's settings side (minimal: the device code is not written,
// so the [input] options are accepted and kept in the settings file but have
// no live value to show; the keyboard binds are a plain table of SDL scancodes
// with their device file, enough for the settings file to migrate and store
// them).
#include "port_file.h"
#include "port_input_settings.h"
#include "port_paths.h"

#include <SDL.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

// --- [input] options -----------------------------------------------------------

static const char *const sInputKeys[] = {
    "mouse", "smart_mouse_lock", "p1_hybrid", "mouse_sens_x", "mouse_sens_y", "mouse_sens_aim", "deadzone",
    "deadzone_look", "trigger_threshold", "stick_scale", "pads", "rumble", "rawinput", "dinput", "overlay_pad",
    "show_input", "background_input", "pad1", "pad2", "pad3", "pad4",
};
static const char *const sJoyPortKeys[] = {"detonate_use_reload", "shoot_next_prev", "no_aim_crouch", "always_walk"};

// pad%d_%s with a pad number 1 to 4 and a name.
static bool inputIsPadKey(const char *key) {
    return strncasecmp(key, "pad", 3) == 0 && key[3] >= '1' && key[3] <= '4' && key[4] == '_' && key[5];
}

static bool keyListed(const char *key, const char *const *list, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (strcasecmp(key, list[i]) == 0) return true;
    return false;
}

int portInputSetOption(const char *key, const char *value) {
    if (!key || !value) return 0;
    return keyListed(key, sInputKeys, sizeof sInputKeys / sizeof sInputKeys[0]) || inputIsPadKey(key);
}

int portJoyPortSetOption(const char *key, const char *value) {
    if (!key || !value) return 0;
    if (keyListed(key, sJoyPortKeys, sizeof sJoyPortKeys / sizeof sJoyPortKeys[0])) return 1;
    int seat = 0;
    char tail[16];
    return sscanf(key, "player%d_%15s", &seat, tail) == 2 && seat >= 1 && seat <= 4 &&
           strcasecmp(tail, "profile") == 0;
}

// Live values exist only while a test switches the store on.
#define INPUT_TEST_STORE_MAX 64
static bool sTestStoreOn;
static struct {
    char key[32];
    int value;
} sTestStore[INPUT_TEST_STORE_MAX];
static int sTestStoreCount;

static int *testStoreSlot(const char *key, bool create) {
    for (int i = 0; i < sTestStoreCount; i++)
        if (strcasecmp(sTestStore[i].key, key) == 0) return &sTestStore[i].value;
    if (!create || sTestStoreCount >= INPUT_TEST_STORE_MAX || strlen(key) >= sizeof sTestStore[0].key) return nullptr;
    snprintf(sTestStore[sTestStoreCount].key, sizeof sTestStore[0].key, "%s", key);
    sTestStore[sTestStoreCount].value = 0;
    return &sTestStore[sTestStoreCount++].value;
}

static bool inputKnows(const char *key) {
    return key && (keyListed(key, sInputKeys, sizeof sInputKeys / sizeof sInputKeys[0]) || inputIsPadKey(key));
}
static bool joyPortKnows(const char *key) {
    return key && keyListed(key, sJoyPortKeys, sizeof sJoyPortKeys / sizeof sJoyPortKeys[0]);
}

static int testStoreGet(bool known, const char *key, int *out) {
    if (!sTestStoreOn || !known || !out) return 0;
    int *slot = testStoreSlot(key, true);
    if (!slot) return 0;
    *out = *slot;
    return 1;
}

static int testStoreSet(bool known, const char *key, int v) {
    if (!sTestStoreOn || !known) return 0;
    int *slot = testStoreSlot(key, true);
    if (!slot) return 0;
    *slot = v;
    return 1;
}

int portInputOptionGet(const char *key, int *out) { return testStoreGet(inputKnows(key), key, out); }
int portJoyPortOptionGet(const char *key, int *out) { return testStoreGet(joyPortKnows(key), key, out); }
int portInputOptionSet(const char *key, int v) { return testStoreSet(inputKnows(key), key, v); }
int portJoyPortOptionSet(const char *key, int v) { return testStoreSet(joyPortKnows(key), key, v); }

void portInputTestSetOptionStore(int on) {
    sTestStoreOn = on != 0;
    sTestStoreCount = 0;
}
void portInputPadSeedForKey(const char *) {}
int portJoyPortDetonateUseReload(void) { return 0; }
int portJoyPortShootNextPrev(void) { return 0; }
int portJoyPortNoAimCrouch(void) { return 0; }
int portInputP1Device(void) { return 0; }
int portInputP1KbmMuted(void) { return 0; }
int portTouchIsPlayer(void) { return 0; }

// --- Binds ---------------------------------------------------------------------------

typedef struct {
    const char *name;
    const char *defaults;
} BindDef;

static const BindDef sControls[VIDEO_CONTROL_COUNT] = {
    {"a", "E"},          {"b", "R"},           {"z", "Space"},       {"l", "Q"},           {"r", "Left Shift"},
    {"start", "Return"}, {"c_up", "W"},        {"c_down", "S"},      {"c_left", "A"},      {"c_right", "D"},
    {"dpad_up", "Up"},   {"dpad_down", "Down"}, {"dpad_left", "Left"}, {"dpad_right", "Right"}, {"analog_up", ""},
    {"analog_down", ""}, {"analog_left", ""},  {"analog_right", ""}, {"look_up", "I"},     {"look_down", "K"},
    {"look_left", "J"},  {"look_right", "L"},
};
static const BindDef sPortActions[] = {
    {"mouse_unlock", ""},
    {"screenshot", "F12"},
};
#define PORT_ACTION_COUNT ((int)(sizeof sPortActions / sizeof sPortActions[0]))

static int sControlCodes[VIDEO_CONTROL_COUNT][VIDEO_BIND_KEYS];
static int sPortCodes[VIDEO_PORT_BIND_SLOTS][VIDEO_BIND_KEYS];
static bool sPortBound[VIDEO_PORT_BIND_SLOTS];
static bool sMoveStickUpgraded;
static char sKbmPath[1024];

int portJoyPortBindCount(void) { return PORT_ACTION_COUNT; }
const char *portJoyPortBindName(int i) { return (i >= 0 && i < PORT_ACTION_COUNT) ? sPortActions[i].name : nullptr; }
const char *portJoyPortBindDefault(int i) { return (i >= 0 && i < PORT_ACTION_COUNT) ? sPortActions[i].defaults : ""; }
int portJoyPortActMouseUnlock(void) { return 0; }

int videoFindBindSlot(const char *key, int *isPortAction) {
    if (!key) return -1;
    for (int i = 0; i < VIDEO_CONTROL_COUNT; i++) {
        if (strcasecmp(key, sControls[i].name) == 0) {
            if (isPortAction) *isPortAction = 0;
            return i;
        }
    }
    for (int i = 0; i < PORT_ACTION_COUNT && i < VIDEO_PORT_BIND_SLOTS; i++) {
        if (strcasecmp(key, sPortActions[i].name) == 0) {
            if (isPortAction) *isPortAction = 1;
            return i;
        }
    }
    return -1;
}

int *videoBindCodes(int slot, int isPortAction) {
    if (isPortAction) return (slot >= 0 && slot < PORT_ACTION_COUNT && slot < VIDEO_PORT_BIND_SLOTS) ? sPortCodes[slot] : nullptr;
    return (slot >= 0 && slot < VIDEO_CONTROL_COUNT) ? sControlCodes[slot] : nullptr;
}

const char *videoControlBindName(int slot) { return (slot >= 0 && slot < VIDEO_CONTROL_COUNT) ? sControls[slot].name : nullptr; }
const char *videoControlBindDefault(int slot) { return (slot >= 0 && slot < VIDEO_CONTROL_COUNT) ? sControls[slot].defaults : ""; }

int videoBindIsF1(int code) { return code == SDL_SCANCODE_F1; }

int videoParseBindValue(const char *text, int codes[VIDEO_BIND_KEYS], const char *) {
    int out[VIDEO_BIND_KEYS] = {0, 0, 0, 0};
    if (!text) return 1;
    char buf[256];
    snprintf(buf, sizeof buf, "%s", text);
    int n = 0;
    char *save = nullptr;
    for (char *tok = strtok_r(buf, ",", &save); tok; tok = strtok_r(nullptr, ",", &save)) {
        while (*tok == ' ' || *tok == '\t') tok++;
        size_t len = strlen(tok);
        while (len > 0 && (tok[len - 1] == ' ' || tok[len - 1] == '\t' || tok[len - 1] == '\r' || tok[len - 1] == '\n'))
            tok[--len] = '\0';
        if (!*tok || strcasecmp(tok, "(unbound)") == 0) continue;
        SDL_Scancode sc = SDL_GetScancodeFromName(tok);
        if (sc == SDL_SCANCODE_UNKNOWN || n >= VIDEO_BIND_KEYS) return 1;
        out[n++] = (int)sc;
    }
    memcpy(codes, out, sizeof out);
    return 0;
}

void videoBindToText(const int codes[VIDEO_BIND_KEYS], char *buf, int n) {
    if (!buf || n <= 0) return;
    buf[0] = '\0';
    int len = 0;
    for (int k = 0; k < VIDEO_BIND_KEYS && len < n; k++) {
        if (codes[k] <= 0) continue;
        len += snprintf(buf + len, (size_t)(n - len), "%s%s", len ? "," : "", SDL_GetScancodeName((SDL_Scancode)codes[k]));
    }
}

int videoApplyBindLine(const char *key, const char *value, int *flags) {
    if (!key || !value) return 0;
    if (strcasecmp(key, "move_stick_upgraded") == 0) {
        if (atoi(value) != 0 && flags) *flags |= VIDEO_BINDFLAG_MOVE_STICK_UPGRADED;
        return 1;
    }
    int isPort = 0;
    int slot = videoFindBindSlot(key, &isPort);
    if (slot < 0) return 0;
    int codes[VIDEO_BIND_KEYS];
    if (videoParseBindValue(value, codes, key) == 0) memcpy(videoBindCodes(slot, isPort), codes, sizeof codes);
    if (isPort) sPortBound[slot] = true;
    return 1;
}

static void bindsSetDefault(int *dst, const char *text) {
    int codes[VIDEO_BIND_KEYS] = {0, 0, 0, 0};
    if (videoParseBindValue(text, codes, nullptr) != 0) memset(codes, 0, sizeof codes);
    memcpy(dst, codes, sizeof codes);
}

void videoKbmBindsReset(void) {
    for (int i = 0; i < VIDEO_CONTROL_COUNT; i++) bindsSetDefault(sControlCodes[i], sControls[i].defaults);
    for (int i = 0; i < PORT_ACTION_COUNT && i < VIDEO_PORT_BIND_SLOTS; i++) {
        bindsSetDefault(sPortCodes[i], sPortActions[i].defaults);
        sPortBound[i] = false;
    }
    sMoveStickUpgraded = false;
}

void videoPortBindMarkBound(int slot) {
    if (slot >= 0 && slot < VIDEO_PORT_BIND_SLOTS) sPortBound[slot] = true;
}

static bool bindCodeHeld(int code) {
    for (int i = 0; i < VIDEO_CONTROL_COUNT; i++)
        for (int k = 0; k < VIDEO_BIND_KEYS; k++)
            if (sControlCodes[i][k] == code) return true;
    for (int i = 0; i < PORT_ACTION_COUNT; i++)
        for (int k = 0; k < VIDEO_BIND_KEYS; k++)
            if (sPortCodes[i][k] == code) return true;
    return false;
}

int videoPortBindNewDefaults(void) {
    int changed = 0;
    for (int i = 0; i < PORT_ACTION_COUNT && i < VIDEO_PORT_BIND_SLOTS; i++) {
        if (sPortBound[i]) continue;
        int codes[VIDEO_BIND_KEYS] = {0, 0, 0, 0};
        if (videoParseBindValue(sPortActions[i].defaults, codes, nullptr) != 0) continue;
        int kept[VIDEO_BIND_KEYS] = {0, 0, 0, 0}, n = 0;
        for (int k = 0; k < VIDEO_BIND_KEYS; k++) {
            if (codes[k] <= 0) continue;
            bool mine = false;
            for (int j = 0; j < VIDEO_BIND_KEYS; j++) mine = mine || sPortCodes[i][j] == codes[k];
            if (!mine && bindCodeHeld(codes[k])) {
                fprintf(stderr, "qv: binds: %s default %s is taken by another bind\n", sPortActions[i].name,
                        SDL_GetScancodeName((SDL_Scancode)codes[k]));
                continue;
            }
            kept[n++] = codes[k];
        }
        sPortBound[i] = true;
        if (memcmp(kept, sPortCodes[i], sizeof kept) != 0) {
            memcpy(sPortCodes[i], kept, sizeof kept);
            changed = 1;
        }
    }
    return changed;
}

// --- Device file -------------------------------------------------------------------

void videoKbmTestSetPath(const char *path) { snprintf(sKbmPath, sizeof sKbmPath, "%s", path ? path : ""); }

static const char *kbmPath(void) { return sKbmPath[0] ? sKbmPath : portRootPath("Data/Devices/kbm.qvdevice"); }

static bool kbmIsBindsHeader(const char *line) {
    while (*line == ' ' || *line == '\t') line++;
    return strncasecmp(line, "[binds]", 7) == 0;
}

int videoKbmBindsLoad(int *flags) {
    FILE *f = fopen(kbmPath(), "r");
    if (!f) return 0;
    char line[256];
    bool in = false, found = false, lineStart = true;
    while (fgets(line, sizeof line, f)) {
        // The rest of a line longer than the buffer is not a line of its own.
        bool tail = !lineStart;
        size_t len = strlen(line);
        lineStart = len > 0 && line[len - 1] == '\n';
        if (tail) continue;
        char *p = line;
        while (*p == ' ' || *p == '\t') p++;
        if (*p == '[') {
            in = kbmIsBindsHeader(p);
            found = found || in;
            continue;
        }
        char *eq = strchr(p, '=');
        if (!in || !eq) continue;
        *eq = '\0';
        char *v = eq + 1;
        size_t kl = strlen(p);
        while (kl > 0 && (p[kl - 1] == ' ' || p[kl - 1] == '\t')) p[--kl] = '\0';
        size_t vl = strlen(v);
        while (vl > 0 && (v[vl - 1] == '\n' || v[vl - 1] == '\r' || v[vl - 1] == ' ')) v[--vl] = '\0';
        int fl = 0;
        videoApplyBindLine(p, v, &fl);
        if (fl & VIDEO_BINDFLAG_MOVE_STICK_UPGRADED) sMoveStickUpgraded = true;
        if (flags) *flags |= fl;
    }
    fclose(f);
    return found ? 1 : 0;
}

int videoKbmBindsSave(void) {
    char path[PORT_PATH_MAX];
    snprintf(path, sizeof path, "%s", kbmPath());
    if (!sKbmPath[0]) {
        mkdir(portRootPath("Data"), 0755);
        mkdir(portRootPath("Data/Devices"), 0755);
    }
    PortFileText out = {};
    FILE *in = fopen(path, "r");
    bool lastEnded = true;  // what was copied ends with a line end
    if (!in && errno != ENOENT) return 0;  // there but unreadable: replacing it would lose its other sections
    if (in) {
        char line[256];
        bool skip = false, lineStart = true;
        while (fgets(line, sizeof line, in)) {
            // The rest of a line longer than the buffer goes with its start.
            bool tail = !lineStart;
            size_t len = strlen(line);
            lineStart = len > 0 && line[len - 1] == '\n';
            const char *p = line;
            while (*p == ' ' || *p == '\t') p++;
            if (!tail && *p == '[') skip = kbmIsBindsHeader(p);
            if (!skip && len > 0) {
                portFileTextAdd(&out, line);
                lastEnded = lineStart;
            }
        }
        bool readFailed = ferror(in) != 0;
        fclose(in);
        if (readFailed) {
            portFileTextDrop(&out);
            return 0;
        }
    }
    // A last line without its line end would swallow the header.
    if (!lastEnded) portFileTextAdd(&out, "\n");
    portFileTextAdd(&out, "[binds]\n");
    char text[128];
    for (int i = 0; i < VIDEO_CONTROL_COUNT; i++) {
        videoBindToText(sControlCodes[i], text, sizeof text);
        portFileTextAddf(&out, "%s=%s\n", sControls[i].name, text[0] ? text : "(unbound)");
    }
    for (int i = 0; i < PORT_ACTION_COUNT; i++) {
        if (!sPortBound[i]) continue;
        videoBindToText(sPortCodes[i], text, sizeof text);
        portFileTextAddf(&out, "%s=%s\n", sPortActions[i].name, text[0] ? text : "(unbound)");
    }
    portFileTextAdd(&out, "move_stick_upgraded=1\n");
    PortFileResult r = portFileTextCommit(&out, path);
    if (r != PORT_FILE_WRITTEN && r != PORT_FILE_WRITTEN_IN_PLACE) return 0;
    sMoveStickUpgraded = true;
    return 1;
}
