// The input layer's settings side: the keyboard and mouse binds with their
// text form and device file.
#include "port_file.h"
#include "port_input_settings.h"
#include "port_paths.h"

#include "port_console.h"
#include "port_settings.h"
#include "input/input_internal.h"
#include "input/pad_internal.h"

#include <SDL.h>
#include <ctype.h>
#include <string>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

// --- Binds ---------------------------------------------------------------------------
// Each game control and port action holds up to four input codes: an SDL
// scancode (1-511), a mouse button (512-516) or a wheel direction (517 up,
// 518 down), packed from the front, 0 after the last.

typedef struct {
    // The key in the device file's [binds] section, compared without letter case.
    const char *name;
    // The control's button bit; the analog and look directions have 0, as no single button stands
    // for them.
    unsigned short mask;
    // A comma list in the same text form as the file, read by videoParseBindValue; an empty string
    // leaves the control unbound.
    const char *defaults;
} BindDef;

// The position in this table is the slot number that videoFindBindSlot returns and the row in
// sBindings, so an entry moved here moves its binds too.
static const BindDef sBindInfo[VIDEO_CONTROL_COUNT] = {
    {"a", 0x8000, ""},           {"b", 0x4000, ""},          {"z", 0x2000, "Mouse Left"},  {"l", 0x0020, ""},
    {"r", 0x0010, "Mouse Right"}, {"start", 0x1000, "Return"}, {"c_up", 0x0008, "W"},       {"c_down", 0x0004, "S"},
    {"c_left", 0x0002, "A"},     {"c_right", 0x0001, "D"},   {"dpad_up", 0x0800, ""},     {"dpad_down", 0x0400, ""},
    {"dpad_left", 0x0200, ""},   {"dpad_right", 0x0100, ""}, {"analog_up", 0, "W"},       {"analog_down", 0, "S"},
    {"analog_left", 0, "A"},     {"analog_right", 0, "D"},   {"look_up", 0, ""},          {"look_down", 0, ""},
    {"look_left", 0, ""},        {"look_right", 0, ""},
};

// Indexed by code minus VIDEO_CODE_MOUSE_LEFT, so the order has to follow the codes: 517 is entry
// 5, Mouse Wheel Up.
static const char *const sMouseBindNames[7] = {"Mouse Left", "Mouse Middle",   "Mouse Right",     "Mouse X1",
                                               "Mouse X2",   "Mouse Wheel Up", "Mouse Wheel Down"};

// Scancodes whose SDL name cannot stand in a comma list.
static const struct {
    // Searched in both directions, by code when writing and by name when reading, so that a key
    // saved under one of these names comes back as the same scancode.
    int sc;
    const char *name;
} sSepKeyNames[21] = {
    {54, "Comma"},           {133, "Keypad Comma"},    {100, "NonUS Backslash"}, {135, "International1"},
    {136, "International2"}, {137, "International3"}, {138, "International4"},  {139, "International5"},
    {140, "International6"}, {141, "International7"}, {142, "International8"},  {143, "International9"},
    {144, "Lang1"},          {145, "Lang2"},          {146, "Lang3"},           {147, "Lang4"},
    {148, "Lang5"},          {149, "Lang6"},          {150, "Lang7"},           {151, "Lang8"},
    {152, "Lang9"},
};

static int sBindings[VIDEO_CONTROL_COUNT][VIDEO_BIND_KEYS];
// Port actions have slot numbers of their own that also start at 0; a slot number means nothing
// without the isPortAction flag beside it.
static int sPortBindings[VIDEO_PORT_BIND_SLOTS][VIDEO_BIND_KEYS];
// Set once a port action has a line in the file or is marked by videoPortBindMarkBound. A slot
// still at 0 is new to this player, and videoPortBindNewDefaults checks its defaults for clashes.
static unsigned char sPortBindSeen[VIDEO_PORT_BIND_SLOTS];
// Empty means the normal device file; see kbmPath.
static char sKbmPath[1024];

// The number of port actions, held to the rows of sPortBindings so that a longer action list
// cannot index past the arrays.
static int portBindSlots(void) {
    int n = portJoyPortBindCount();
    return n < VIDEO_PORT_BIND_SLOTS ? n : VIDEO_PORT_BIND_SLOTS;
}

// Looks through the game controls first, so a port action with the same name as a control would
// not be found. isPortAction is written on a match and left alone when -1 is returned.
int videoFindBindSlot(const char *key, int *isPortAction) {
    if (!key) return -1;
    for (int i = 0; i < VIDEO_CONTROL_COUNT; i++) {
        if (strcasecmp(key, sBindInfo[i].name) == 0) {
            if (isPortAction) *isPortAction = 0;
            return i;
        }
    }
    for (int i = 0; i < portBindSlots(); i++) {
        if (strcasecmp(key, portJoyPortBindName(i)) == 0) {
            if (isPortAction) *isPortAction = 1;
            return i;
        }
    }
    return -1;
}

// Returns the live row of VIDEO_BIND_KEYS codes, not a copy: writing through it changes the bind
// at once. A slot out of range gives null.
int *videoBindCodes(int slot, int isPortAction) {
    if (isPortAction) return (slot >= 0 && slot < portBindSlots()) ? sPortBindings[slot] : nullptr;
    return (slot >= 0 && slot < VIDEO_CONTROL_COUNT) ? sBindings[slot] : nullptr;
}

const char *videoControlBindName(int slot) { return (slot >= 0 && slot < VIDEO_CONTROL_COUNT) ? sBindInfo[slot].name : nullptr; }
const char *videoControlBindDefault(int slot) { return (slot >= 0 && slot < VIDEO_CONTROL_COUNT) ? sBindInfo[slot].defaults : ""; }
unsigned short videoControlBindMask(int slot) { return (slot >= 0 && slot < VIDEO_CONTROL_COUNT) ? sBindInfo[slot].mask : 0; }

int videoBindIsF1(int code) { return code == SDL_SCANCODE_F1; }

// The text form of a code, or null for 0, for a code outside the known ranges and for a key SDL
// has no name for. The separator table is asked before SDL, because a name such as "," would be
// split apart when read back.
const char *videoBindCodeName(int code) {
    if (code >= VIDEO_CODE_MOUSE_LEFT && code <= VIDEO_CODE_WHEEL_DOWN) return sMouseBindNames[code - VIDEO_CODE_MOUSE_LEFT];
    if (code <= 0 || code >= VIDEO_CODE_MOUSE_LEFT) return nullptr;
    for (const auto &k : sSepKeyNames)
        if (k.sc == code) return k.name;
    const char *name = SDL_GetScancodeName((SDL_Scancode)code);
    return (name && name[0]) ? name : nullptr;
}

// The reverse of videoBindCodeName, without letter case for the two tables. SDL answers 0 (unknown
// scancode) for a name it does not know, which the parser takes as a refusal.
static int bindCodeFromName(const char *name) {
    for (int i = 0; i < 7; i++)
        if (strcasecmp(name, sMouseBindNames[i]) == 0) return VIDEO_CODE_MOUSE_LEFT + i;
    for (const auto &k : sSepKeyNames)
        if (strcasecmp(name, k.name) == 0) return k.sc;
    return (int)SDL_GetScancodeFromName(name);
}

// Held actions cannot sit on the wheel: its pulse lasts one poll.
static bool bindIsHeldAction(const char *bindName) {
    static const char *const held[] = {"zoom_in", "zoom_out", "walk", "crouch_hold"};
    if (!bindName) return false;
    for (const char *h : held)
        if (strcasecmp(bindName, h) == 0) return true;
    return false;
}

// Replaces all codes of one bind with those in a comma list and returns how many names were
// refused. Accepted codes are packed from the front because n moves on acceptance alone:
// "W,Bogus,Up" gives W, Up, 0, 0 and returns 1. Null text clears the bind.
int videoParseBindValue(const char *text, int codes[VIDEO_BIND_KEYS], const char *bindName) {
    memset(codes, 0, sizeof(int) * VIDEO_BIND_KEYS);
    if (!text) return 0;
    const char *what = bindName ? bindName : "?";
    int n = 0, refused = 0, blanks = 0;
    const char *p = text;
    for (;;) {
        // The list ends at the fourth accepted code; names after it are neither checked nor
        // counted as refused.
        if (n >= VIDEO_BIND_KEYS) break;
        const char *end = strchr(p, ',');
        size_t len = end ? (size_t)(end - p) : strlen(p);
        while (len > 0 && (*p == ' ' || *p == '\t')) p++, len--;
        while (len > 0 && isspace((unsigned char)p[len - 1])) len--;
        char item[128];
        snprintf(item, sizeof item, "%.*s", (int)(len < sizeof item ? len : sizeof item - 1), p);
        if (!item[0]) {
            // Two blanks in a row: the comma key itself.
            if (++blanks == 2) {
                // A lone "," splits into two blank items and so binds the comma key, while "A,,B"
                // has one blank between names and gives just A and B.
                codes[n++] = SDL_SCANCODE_COMMA;
                blanks = 0;
            }
        } else {
            blanks = 0;
            // "(unbound)" takes no place and is no error, so a line holding just that word leaves
            // the bind empty.
            if (strcmp(item, "(unbound)") != 0) {
                int code = bindCodeFromName(item);
                if (code <= 0) {
                    portConLogf("qv: qvmp.ini: unknown key name \"%s\" for %s\n", item, what);
                    refused++;
                } else if (code == SDL_SCANCODE_ESCAPE || code == SDL_SCANCODE_GRAVE) {
                    portConLogf("qv: qvmp.ini: \"%s\" is a fixed PC key and cannot be bound (%s), ignored\n", item, what);
                    refused++;
                } else if ((code == VIDEO_CODE_WHEEL_UP || code == VIDEO_CODE_WHEEL_DOWN) && bindIsHeldAction(bindName)) {
                    portConLogf("qv: qvmp.ini: the mouse wheel cannot hold %s (one-poll pulse), ignored\n", what);
                    refused++;
                } else {
                    codes[n++] = code;
                }
            }
        }
        if (!end) break;
        p = end + 1;
    }
    return refused;
}

// Joins the names of the codes with commas, in the form videoParseBindValue reads. Codes without a
// name, the 0 of an empty place among them, are passed over; an unbound row gives an empty string.
void videoBindToText(const int codes[VIDEO_BIND_KEYS], char *buf, int n) {
    if (!buf || n <= 0) return;
    buf[0] = '\0';
    int len = 0;
    for (int k = 0; k < VIDEO_BIND_KEYS; k++) {
        const char *name = videoBindCodeName(codes[k]);
        if (!name) continue;
        if (len >= n - 1) break;
        int w = snprintf(buf + len, (size_t)(n - len), "%s%s", len ? "," : "", name);
        // snprintf returns the length it wanted, not what it wrote. With n = 8, "W" followed by
        // ",Mouse Left" wants 1 + 11, so len is held at 7 and the next round stops instead of
        // writing past the buffer.
        len = (w < 0 || len + w >= n) ? n - 1 : len + w;
    }
}

// Applies one key and value from the [binds] section. Returns 1 when the key is known, even if
// some names in the value were refused, and 0 for a key that is no bind.
int videoApplyBindLine(const char *key, const char *value, int *flags) {
    if (!key || !value) return 0;
    if (strcasecmp(key, "move_stick_upgraded") == 0) {
        // The presence of the line is the mark; its value is not read.
        if (flags) *flags |= VIDEO_BINDFLAG_MOVE_STICK_UPGRADED;
        return 1;
    }
    int isPort = 0;
    int slot = videoFindBindSlot(key, &isPort);
    if (slot < 0) return 0;
    videoParseBindValue(value, videoBindCodes(slot, isPort), key);
    // Marked even when the value is empty, so an action the player left unbound does not count as
    // new.
    if (isPort) sPortBindSeen[slot] = 1;
    return 1;
}

static void bindsSetDefault(int *dst, const char *text, const char *name) { videoParseBindValue(text, dst, name); }

// Puts the defaults in place and forgets which port actions were seen. It has to come before
// videoKbmBindsLoad, which overwrites just the binds the file names and sets the seen marks again.
void videoKbmBindsReset(void) {
    for (int i = 0; i < VIDEO_CONTROL_COUNT; i++) bindsSetDefault(sBindings[i], sBindInfo[i].defaults, sBindInfo[i].name);
    // Clears the rows beyond the current action count as well, which the loop below does not
    // reach.
    memset(sPortBindings, 0, sizeof sPortBindings);
    for (int i = 0; i < portBindSlots(); i++) bindsSetDefault(sPortBindings[i], portJoyPortBindDefault(i), portJoyPortBindName(i));
    memset(sPortBindSeen, 0, sizeof sPortBindSeen);
}

void videoPortBindMarkBound(int slot) {
    if (slot >= 0 && slot < VIDEO_PORT_BIND_SLOTS) sPortBindSeen[slot] = 1;
}

// The first other bind (game controls, then port actions) that holds code.
static const char *bindHolder(int code, int exceptPort) {
    for (int i = 0; i < VIDEO_CONTROL_COUNT; i++)
        for (int k = 0; k < VIDEO_BIND_KEYS; k++)
            if (sBindings[i][k] == code) return sBindInfo[i].name;
    for (int i = 0; i < portBindSlots(); i++) {
        // The slot being checked holds the code itself and would otherwise be reported as its own
        // rival.
        if (i == exceptPort) continue;
        for (int k = 0; k < VIDEO_BIND_KEYS; k++)
            if (sPortBindings[i][k] == code) return portJoyPortBindName(i);
    }
    return nullptr;
}

// Takes from each unseen port action the default keys that another bind already holds, so a new
// action cannot steal a key the player uses. Meant to follow a reset and a load. Returns 1 if a
// key was taken away. When two new actions share a default, the earlier slot gives it up and the
// later one, by then alone, keeps it.
int videoPortBindNewDefaults(void) {
    int changed = 0;
    for (int i = 0; i < portBindSlots(); i++) {
        if (sPortBindSeen[i]) continue;
        int *codes = sPortBindings[i];
        // k stays put after a removal, since the next code has moved into its place; the first 0
        // ends the row.
        for (int k = 0; k < VIDEO_BIND_KEYS && codes[k];) {
            const char *holder = bindHolder(codes[k], i);
            if (!holder) {
                k++;
                continue;
            }
            const char *keyName = videoBindCodeName(codes[k]);
            portConLogf("qv: input: new bind %s left without its default %s, already on %s\n", portJoyPortBindName(i),
                        keyName ? keyName : "?", holder);
            // Closes the gap to keep the codes packed: removing the first of {4, 5, 6, 0} moves
            // three ints down and leaves {5, 6, 0, 0}.
            memmove(&codes[k], &codes[k + 1], sizeof(int) * (size_t)(VIDEO_BIND_KEYS - 1 - k));
            codes[VIDEO_BIND_KEYS - 1] = 0;
            changed = 1;
        }
    }
    return changed;
}

// --- Device file -------------------------------------------------------------------

#define KBM_KEEP_LINES 256

// Null or an empty path goes back to the normal device file.
void videoKbmTestSetPath(const char *path) { snprintf(sKbmPath, sizeof sKbmPath, "%s", path ? path : ""); }

static const char *kbmPath(void) { return sKbmPath[0] ? sKbmPath : portInputKbmRecPath(); }

static bool kbmIsBindsHeader(const char *line) {
    while (*line == ' ' || *line == '\t') line++;
    // Compares just these seven characters, so anything after the closing bracket is ignored.
    return strncasecmp(line, "[binds]", 7) == 0;
}

void portInputDevRecHeader(FILE *f, const char *id) { fprintf(f, "[device]\nid=%s\nversion=%d\n", id, 4); }

// Writes a line for each control and port action, unbound ones too, as "name=" with nothing after
// it. Without those lines an emptied bind would return to its default on the next load.
void portVideoKbmBindsAppend(FILE *out) {
    fputs("[binds]\n", out);
    char text[160];
    for (int i = 0; i < VIDEO_CONTROL_COUNT; i++) {
        videoBindToText(sBindings[i], text, sizeof text);
        fprintf(out, "%s=%s\n", sBindInfo[i].name, text);
    }
    for (int i = 0; i < portBindSlots(); i++) {
        videoBindToText(sPortBindings[i], text, sizeof text);
        fprintf(out, "%s=%s\n", portJoyPortBindName(i), text);
    }
    // Written with each save, so that loading the file raises VIDEO_BINDFLAG_MOVE_STICK_UPGRADED.
    fputs("move_stick_upgraded=1\n", out);
}

// Reads the [binds] section over the binds already in memory; those without a line keep their
// values. Returns 1 if the section exists, even an empty one, and 0 if it does not or the file
// cannot be opened.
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
        // Splits at the first equals sign, so "a==" is key a with the value "=", SDL's name for
        // that key.
        char *eq = strchr(p, '=');
        if (!in || !eq) continue;
        *eq = '\0';
        char *v = eq + 1;
        size_t kl = strlen(p);
        while (kl > 0 && (p[kl - 1] == ' ' || p[kl - 1] == '\t')) p[--kl] = '\0';
        // Trims the line end too, including the carriage return of a file edited on Windows.
        size_t vl = strlen(v);
        while (vl > 0 && (v[vl - 1] == '\n' || v[vl - 1] == '\r' || v[vl - 1] == ' ' || v[vl - 1] == '\t')) v[--vl] = '\0';
        videoApplyBindLine(p, v, flags);
    }
    fclose(f);
    return found ? 1 : 0;
}

// Saved through a temporary file renamed over the old one, so a crash never
// leaves half a file.
int videoKbmBindsSave(void) {
    // Either variable being set, whatever its value, turns saving off.
    if (getenv("QV_WINDOW") || getenv("QV_NOINISAVE")) return 0;
    char path[PORT_PATH_MAX];
    snprintf(path, sizeof path, "%s", kbmPath());
    FILE *in = fopen(path, "r");
    if (!in && errno != ENOENT) {
        // It is there but cannot be read: replacing it would lose its other sections.
        portConLogf("qv: devices: cannot write %s\n", path);
        return 0;
    }
    // The lines outside [binds]; a longer line counts once.
    std::string kept;
    // Counts lines, not buffers: the further pieces of a long line are kept in the text without
    // raising it.
    int keptLines = 0;
    bool lastEnded = true;
    if (in) {
        char line[256];
        bool skip = false, lineStart = true;
        while (fgets(line, sizeof line, in)) {
            bool tail = !lineStart;
            size_t len = strlen(line);
            lineStart = len > 0 && line[len - 1] == '\n';
            const char *p = line;
            while (*p == ' ' || *p == '\t') p++;
            // A bracket at the start of a later piece of a long line is no section header. skip
            // holds until the next header, so the whole old [binds] section drops out.
            if (!tail && *p == '[') skip = kbmIsBindsHeader(p);
            if (skip || len == 0) continue;
            // Stops at the 257th kept line, leaving the count above the limit as the sign for the
            // check below to refuse the save rather than cut the file.
            if (!tail && ++keptLines > KBM_KEEP_LINES) break;
            kept += line;
            lastEnded = lineStart;
        }
        // Asked before fclose, after which the stream may not be used. A read that broke off would
        // otherwise save a shortened file.
        bool readFailed = ferror(in) != 0;
        fclose(in);
        if (readFailed) {
            portConLogf("qv: devices: cannot write %s\n", path);
            return 0;
        }
        if (keptLines > KBM_KEEP_LINES) {
            portConLogf("qv: devices: %s is too long, binds not saved\n", path);
            return 0;
        }
    }
    // Gathered in memory, then written whole through the one atomic writer
    // (links and the file's mode are kept).
    char *text = nullptr;
    size_t textLen = 0;
    // text and textLen are valid only after the stream is flushed or closed, and the buffer is
    // then ours to free.
    FILE *out = open_memstream(&text, &textLen);
    if (!out) {
        portConLogf("qv: devices: cannot write %s\n", path);
        return 0;
    }
    // Nothing kept means a new file or one that held nothing but [binds], so the device header has
    // to be written first.
    if (keptLines == 0) {
        portInputDevRecHeader(out, "kbm");
    } else {
        fputs(kept.c_str(), out);
        // A last line without its line end would swallow the header.
        if (!lastEnded) fputc('\n', out);
    }
    // The binds go last, wherever the section stood before.
    portVideoKbmBindsAppend(out);
    bool ok = !ferror(out);
    // fclose stands on the left of the && so that it runs even after a write error.
    ok = (fclose(out) == 0) && ok;
    PortFileResult r = ok ? portFileWriteWhole(path, text, textLen) : PORT_FILE_WRITE_FAILED;
    free(text);
    if (r != PORT_FILE_WRITTEN && r != PORT_FILE_WRITTEN_IN_PLACE) {
        portConLogf("qv: devices: writing %s failed\n", path);
        return 0;
    }
    return 1;
}

// Hands the default texts to portVideoIniSetKey, port actions first; the rows in sBindings and
// sPortBindings are not written here.
void portVideoBindsResetDefaults(void) {
    for (int i = 0; i < portBindSlots(); i++) portVideoIniSetKey(portJoyPortBindName(i), portJoyPortBindDefault(i));
    for (int i = 0; i < VIDEO_CONTROL_COUNT; i++) portVideoIniSetKey(sBindInfo[i].name, sBindInfo[i].defaults);
}

