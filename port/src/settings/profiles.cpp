// Named player profiles: a seat's control choices and multiplayer character
// in Data/Profiles/<name>.qvprofile, with the autosave that writes a seat's
// profile again half a second after its settings stop changing, and the
// values carried for a seat that plays without the profile's device.
#include "player_store_internal.h"
#include "settings_internal.h"

#include "game/menu/menu.h"
#include "port_console.h"
#include "port_file.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_mem.h"
#include "port_paths.h"
#include "port_profiles.h"
#include "port_settings.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#define PROFILE_DIR "Data/Profiles"
#define PROFILE_OLD_DIR "Profiles"
#define PROFILE_EXT ".qvprofile"
#define PROFILE_STATS_EXT ".qvstats"
#define PROFILE_AUTOSAVE_US 500000u
// A line's first 127 characters are read; profReadLines drops the rest.
#define PROFILE_LINE_BYTES 128
#define PROFILE_NAME_MAX_REPORTED 10  // what portProfileNameMax answers

// Control lines and character as read from the seat's profile file. profBuildText writes them back
// when the seat has no device to ask, so saving such a seat does not lose them. Empty strings mean
// the line was absent.
typedef struct ProfCarry {
    char inputmode[8];
    char style[16];
    char layout[64];
    s32 character;
} ProfCarry;

static StoreName sNames[PROFILE_LIST_MAX];
// -1 means the list is out of date: the next portProfileCount reads the folder again. Saving and
// deleting set it.
static int sCount = -1;
// The profile name each seat plays under, empty for none. No two seats may hold the same name,
// since their saves would overwrite each other's file.
static StoreName sActive[PROFILE_SEATS];
// The text autosave compares against: what was last saved or loaded. Empty means there is none
// yet, and the next autosave pass takes one without writing.
static char sLastText[PROFILE_SEATS][PROFILE_TEXT_BYTES];
// A changed text waiting to be written, empty when nothing waits; sPendSince holds the time it
// last changed.
static char sPendText[PROFILE_SEATS][PROFILE_TEXT_BYTES];
static uint64_t sPendSince[PROFILE_SEATS];
static ProfCarry sCarry[PROFILE_SEATS];
static bool sMigrated;
static uint64_t (*sClock)(void) = portProfNow;

static bool seatValid(int player) { return player >= 0 && player < PROFILE_SEATS; }

// A cleaned profile name: usable, and not the word that means no profile.
static bool profCleanName(const char *in, StoreName out) {
    // "none" is refused in any letter case because the settings file uses that word for a seat
    // without a profile. out is filled even when the name is refused.
    return storeCleanName(in, out, STORE_NAME_BYTES) && strcasecmp(out, "none") != 0;
}

static bool profPath(const char *name, const char *ext, char *out, size_t n, char *spelled = nullptr) {
    return storePath(PROFILE_DIR, name, ext, out, n, spelled);
}

static void iniStoreSeat(int player, const char *name) {
    char key[32];
    snprintf(key, sizeof key, "player%d_profile", player + 1);
    portVideoIniSetKey(key, name);
}

// --- The profile's text -----------------------------------------------------------

typedef struct {
    // Points to PROFILE_TEXT_BYTES bytes; len leaves out the terminator.
    char *buf;
    size_t len;
} ProfText;

// Adds one line when it fits whole; a line that does not is left out.
static void profLine(ProfText *t, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
static void profLine(ProfText *t, const char *fmt, ...) {
    char line[PROFILE_TEXT_BYTES];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    // The sum must stay below the buffer size, which leaves the byte for the terminator that the
    // copy below brings along.
    if (n < 0 || (size_t)n >= sizeof line || t->len + (size_t)n >= PROFILE_TEXT_BYTES) return;
    memcpy(t->buf + t->len, line, (size_t)n + 1);
    t->len += (size_t)n;
}

// Autosave finds changes by comparing two of these texts, so equal settings must give equal text:
// nothing that varies by itself, such as a time, may be added. The caller checks the seat number.
static void profBuildText(int player, const char *name, char out[PROFILE_TEXT_BYTES]) {
    ProfText t = {out, 0};
    out[0] = '\0';
    const ProfCarry *c = &sCarry[player];
    int dev = portInputSlotDevice(player);
    bool hasDev = dev > 0;
    profLine(&t, "[profile]\n");
    profLine(&t, "name=%s\n", name);
    profLine(&t, "version=%d\n", PROFILE_VERSION);
    profLine(&t, "[controls]\n");
    if (hasDev) {
        // A raw mode of 0 writes no line, so the file then makes no choice of mode.
        int mode = portInputDeviceModeRaw(dev);
        if (mode) profLine(&t, "inputmode=%s\n", mode == 2 ? "p64" : "port");
        if (portInputDeviceModeIsP64(dev)) {
            const char *style = portInputStyleName(portInputStyleRaw(player));
            if (style) profLine(&t, "style=%s\n", style);
        }
        const char *layout = portInputLayoutActive(dev);
        profLine(&t, "layout=%s\n", layout ? layout : "");
    } else {
        // No device to ask, so the lines read from the file are written back unchanged.
        if (c->inputmode[0]) profLine(&t, "inputmode=%s\n", c->inputmode);
        if (c->style[0]) profLine(&t, "style=%s\n", c->style);
        profLine(&t, "layout=%s\n", c->layout);
    }
    profLine(&t, "look_updown=%d\n", portPlayerLookUpright(player) ? 1 : 0);
    profLine(&t, "look_ahead=%d\n", portPlayerLookAhead(player) ? 1 : 0);
    profLine(&t, "auto_aim=%d\n", portPlayerAutoAim(player) ? 1 : 0);
    int xhair = portPlayerCrosshairOwn(player);
    if (xhair == CFG_CROSSHAIR_FOLLOW) profLine(&t, "crosshair_color=-\n");
    else if (xhair == CFG_CROSSHAIR_DEFAULT) profLine(&t, "crosshair_color=default\n");
    else profLine(&t, "crosshair_color=%06X\n", xhair & 0xFFFFFF);
    profLine(&t, "detonate_use_reload=%d\n", portJoyPortPadOptGet(player, 1) ? 1 : 0);
    profLine(&t, "[multiplayer]\n");
    // The seat's current character comes first, then the one carried from the file, then the seat
    // number: with both at -1, seat index 2 writes character=2.
    int character = player_char[player] >= 0 ? player_char[player] : c->character >= 0 ? c->character : player;
    profLine(&t, "character=%d\n", character);
}

// Reads a profile file's key=value lines (";", "#" and "[" lines skipped,
// the rest of an over-long line dropped); false when it cannot be opened.
template <typename F>
static bool profReadLines(const char *path, F onKey) {
    FILE *f = fopen(path, "r");
    if (!f) return false;
    portFileSkipBom(f);
    char line[PROFILE_LINE_BYTES];
    // Tells a new line from the rest of a long one. A line of 300 characters arrives in pieces of
    // 127, 127 and 46 or so; the first is used and the others are skipped as tails.
    bool lineStart = true;
    while (fgets(line, sizeof line, f)) {
        bool tail = !lineStart;
        size_t len = strlen(line);
        lineStart = len > 0 && line[len - 1] == '\n';
        if (tail) continue;
        while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) line[--len] = '\0';
        if (line[0] == ';' || line[0] == '#' || line[0] == '[') continue;
        // The first '=' splits the line, so a value may contain more of them. Blanks around it are
        // not trimmed.
        char *eq = strchr(line, '=');
        if (!eq) continue;
        *eq = '\0';
        onKey(line, eq + 1);
    }
    fclose(f);
    return true;
}

// Gives -1 for text without a number and for numbers outside the character list, so a damaged line
// cannot select a character that does not exist.
static s32 profCharacterValue(const char *v) {
    char *end;
    long n = strtol(v, &end, 10);
    return (end != v && n >= 0 && n < portMpCharCount()) ? (s32)n : -1;
}

static void profCarryRead(int player, const char *name) {
    ProfCarry *c = &sCarry[player];
    // Starts from nothing, so values of the seat's previous profile cannot leak into this one when
    // the file is missing or lacks a line.
    memset(c, 0, sizeof *c);
    c->character = -1;
    // Autosave can get here before any listing has run, when the file may still lie in the old
    // folder.
    portProfileMigrate();
    char path[PORT_PATH_MAX];
    if (!profPath(name, PROFILE_EXT, path, sizeof path)) return;
    profReadLines(path, [c](const char *key, const char *v) {
        if (strcmp(key, "inputmode") == 0) snprintf(c->inputmode, sizeof c->inputmode, "%s", v);
        else if (strcmp(key, "style") == 0) snprintf(c->style, sizeof c->style, "%s", v);
        else if (strcmp(key, "layout") == 0) snprintf(c->layout, sizeof c->layout, "%s", v);
        else if (strcmp(key, "character") == 0) c->character = profCharacterValue(v);
    });
}

static bool profWrite(const char *path, const char *text) {
    PortFileResult r = portFileWriteWhole(path, text, strlen(text));
    return r == PORT_FILE_WRITTEN || r == PORT_FILE_WRITTEN_IN_PLACE;
}

// --- Listing and names -----------------------------------------------------------

void portProfileMigrate(void) {
    if (sMigrated) return;
    // Set before the move, so it is tried once per run even if it fails.
    sMigrated = true;
    portDataMigrate(PROFILE_OLD_DIR, PROFILE_DIR, PROFILE_EXT, PROFILE_STATS_EXT);
}

void portProfileRescan(void) {
    portProfileMigrate();
    int found = storeList(PROFILE_DIR, PROFILE_EXT, sNames, PROFILE_LIST_MAX,
                          "qv: profiles: %s: name longer than %d, not listed\n");
    // A folder that cannot be listed counts as 0 profiles, not -1, or every portProfileCount call
    // would try to read it again.
    sCount = found < 0 ? 0 : found < PROFILE_LIST_MAX ? found : PROFILE_LIST_MAX;
    if (found > PROFILE_LIST_MAX)
        portConLogf("qv: profiles: %d profiles in %s, only the first %d listed\n", found, PROFILE_DIR, PROFILE_LIST_MAX);
}

int portProfileCount(void) {
    if (sCount < 0) portProfileRescan();
    return sCount;
}

// The pointer leads into the list, which a rescan rewrites; copy the name before doing anything
// that may rescan.
const char *portProfileName(int i) { return (i >= 0 && i < portProfileCount()) ? sNames[i] : ""; }

const char *portProfileActive(int player) { return seatValid(player) ? sActive[player] : ""; }

const char *portProfilePlayerLabel(int player) { return seatValid(player) && sActive[player][0] ? sActive[player] : nullptr; }

// Letter case is ignored because storePath takes names differing only in case to the same file.
int portProfileSeatOf(const char *name) {
    if (!name || !name[0]) return -1;
    for (int s = 0; s < PROFILE_SEATS; s++)
        if (sActive[s][0] && strcasecmp(sActive[s], name) == 0) return s;
    return -1;
}

// The seat other than player that holds name, or -1.
static int profOtherSeat(int player, const char *name) {
    for (int s = 0; s < PROFILE_SEATS; s++)
        if (s != player && sActive[s][0] && strcasecmp(sActive[s], name) == 0) return s;
    return -1;
}

int portProfileNameMax(void) { return PROFILE_NAME_MAX_REPORTED; }

// Reads the character from the profile's file, not from the seat's current choice; -1 when there
// is no profile, file or valid number.
int portProfileCharacter(int player) {
    if (!seatValid(player) || !sActive[player][0]) return -1;
    char path[PORT_PATH_MAX];
    if (!profPath(sActive[player], PROFILE_EXT, path, sizeof path)) return -1;
    s32 character = -1;
    profReadLines(path, [&character](const char *key, const char *v) {
        if (strcmp(key, "character") == 0) character = profCharacterValue(v);
    });
    return character;
}

// --- Save, load, clear, delete ---------------------------------------------------

int portProfileSave(int player, const char *name) {
    // The refusals come before any change to the seat, so a refused save leaves it as it was.
    // Unlike autosave, this does not ask storeSavingOn.
    if (!seatValid(player)) return 0;
    StoreName clean;
    if (!profCleanName(name, clean)) {
        portConLogf("qv: profiles: \"%s\" is not a usable profile name - not saved\n", name ? name : "");
        return 0;
    }
    char path[PORT_PATH_MAX];
    // clean takes over the spelling on disk: saving "BOB" over an existing "bob" goes on as "bob".
    if (!profPath(clean, PROFILE_EXT, path, sizeof path, clean)) return 0;
    bool exists = storeExists(PROFILE_DIR, clean, PROFILE_EXT);
    // A full list refuses new names only; an existing profile can still be overwritten.
    if (!exists && portProfileCount() >= PROFILE_LIST_MAX) {
        portConLogf("qv: profiles: list full (%d) - %s not saved\n", PROFILE_LIST_MAX, clean);
        return 0;
    }
    int other = profOtherSeat(player, clean);
    if (other >= 0) {
        portConLogf("qv: profiles: %s is player %d's - not saved for player %d\n", clean, other + 1, player + 1);
        return 0;
    }
    // Under a name that is not the seat's current one, the carried values must come from that
    // file, and be read before the write below replaces it.
    if (strcmp(sActive[player], clean) != 0) profCarryRead(player, clean);
    profBuildText(player, clean, sLastText[player]);
    sPendText[player][0] = '\0';
    storeMakeFolder(PROFILE_DIR, "qv: profiles: created %s\n");
    if (!profWrite(path, sLastText[player])) {
        portConLogf("qv: profiles: cannot write %s\n", path);
        // Without a text to compare against, the next autosave pass reads the carried values again
        // and starts afresh from the profile the seat still holds.
        sLastText[player][0] = '\0';
        return 0;
    }
    portConLogf("qv: profiles: player %d saved as %s\n", player + 1, clean);
    sCount = -1;
    snprintf(sActive[player], sizeof sActive[player], "%s", clean);
    iniStoreSeat(player, clean);
    return 1;
}

// Applies one line of a profile being loaded into a seat.
static void profApplyKey(int player, int dev, const char *name, const char *key, const char *v) {
    bool hasDev = dev > 0;
    if (strcmp(key, "version") == 0) {
        if (atoi(v) > PROFILE_VERSION)
            portConLogf("qv: profiles: %s is version %s, newer than this build's %d - loading what it knows\n", name, v,
                        PROFILE_VERSION);
    } else if (strcmp(key, "inputmode") == 0) {
        if (hasDev) portInputDeviceModeSet(dev, strcmp(v, "p64") == 0);
    } else if (strcmp(key, "style") == 0) {
        if (hasDev) portInputDeviceStyleSet(dev, portInputStyleCode(v));
    } else if (strcmp(key, "layout") == 0) {
        if (!hasDev || !v[0]) return;
        int found = -1;
        for (int i = 0; found < 0 && i < portInputLayoutCount(); i++)
            if (strcmp(portInputLayoutName(i), v) == 0) found = i;
        // A layout that is missing or does not fit the seat leaves the current one in place and is
        // only logged.
        if (found >= 0 && portInputLayoutFitsSlot(player, found)) portInputLayoutApply(dev, found);
        else
            portConLogf("qv: profiles: %s wants bind config \"%s\", which is not installed or does not fit player %d's pad "
                        "- left as it is\n",
                        name, v, player + 1);
    } else if (strcmp(key, "detonate_use_reload") == 0 || strcmp(key, "look_updown") == 0 ||
               strcmp(key, "look_ahead") == 0 || strcmp(key, "auto_aim") == 0) {
        // The position in this list plus 1 is the option number, so the order matters:
        // detonate_use_reload is option 1, the number profBuildText reads it with.
        static const char *const kOpts[] = {"detonate_use_reload", "look_updown", "look_ahead", "auto_aim"};
        for (int w = 0; w < 4; w++)
            if (strcmp(key, kOpts[w]) == 0) portJoyPortPadOptSet(player, w + 1, atoi(v) != 0);
    } else if (strcmp(key, "crosshair_color") == 0) {
        char iniKey[40];
        snprintf(iniKey, sizeof iniKey, "player%d_crosshair_color", player + 1);
        // Goes through the settings file's own key, for instance player1_crosshair_color for seat
        // 0.
        portVideoIniSetKey(iniKey, v);
    } else if (strcmp(key, "character") == 0) {
        s32 character = profCharacterValue(v);
        // A value out of range leaves the seat's character as it is.
        if (character >= 0) player_char[player] = character;
    }
}

// The keys a profile load applies. Several of them rewrite the settings
// file, so each is applied once, from its last line: a damaged profile that
// repeats a line thousands of times must not rewrite that file thousands of
// times (the last line is the one that counted anyway).
static const char *const kProfKeys[] = {"version",  "inputmode",   "style",      "layout",          "look_updown",
                                        "look_ahead", "auto_aim", "crosshair_color", "detonate_use_reload",
                                        "character"};
#define PROF_KEY_COUNT ((int)(sizeof kProfKeys / sizeof kProfKeys[0]))

// "name" is not among the keys and gives -1 like an unknown one: a profile is called what its file
// is called.
static int profKeyIndex(const char *key) {
    for (int k = 0; k < PROF_KEY_COUNT; k++)
        if (strcmp(key, kProfKeys[k]) == 0) return k;
    return -1;
}

int portProfileLoad(int player, int i) {
    if (!seatValid(player) || i < 0 || i >= portProfileCount()) return 0;
    StoreName name;
    // Copied, because the list entry may be replaced by a rescan while the name is still needed.
    snprintf(name, sizeof name, "%s", sNames[i]);
    int other = profOtherSeat(player, name);
    if (other >= 0) {
        portConLogf("qv: profiles: %s is player %d's - not loaded for player %d\n", name, other + 1, player + 1);
        return 0;
    }
    // Loading the seat's own profile again means going back to the file. Taking the current
    // settings as already saved keeps the flush below from writing them over it.
    if (strcmp(sActive[player], name) == 0) profBuildText(player, name, sLastText[player]);
    // Writes waiting changes while the old settings are still in place; after the load the seat's
    // previous profile could no longer be brought up to date.
    portProfileAutoSave(1);
    char path[PORT_PATH_MAX] = "";
    int dev = portInputSlotDevice(player);
    int last[PROF_KEY_COUNT], line = 0, repeats = 0;
    for (int &l : last) l = -1;
    bool read = profPath(name, PROFILE_EXT, path, sizeof path) && profReadLines(path, [&](const char *key, const char *) {
                    const int k = profKeyIndex(key);
                    if (k >= 0 && last[k] >= 0) repeats++;
                    if (k >= 0) last[k] = line;
                    line++;
                });
    if (read && repeats > 0)
        portConLogf("qv: profiles: %s repeats %d line%s - each key's last line counts\n", name, repeats,
                    repeats == 1 ? "" : "s");
    // The second pass must count lines exactly as the first did, unknown keys included, or the
    // wrong line would be applied.
    line = 0;
    read = read && profReadLines(path, [&](const char *key, const char *v) {
               const int k = profKeyIndex(key);
               if (k >= 0 && last[k] == line) profApplyKey(player, dev, name, key, v);
               line++;
           });
    if (!read) {
        portConLogf("qv: profiles: cannot read %s\n", path);
        return 0;
    }
    // Runs after the last key, when both the input mode and the layout of the file have been
    // applied.
    if (dev > 0) portInputLayoutReconcileMode(dev);
    portConLogf("qv: profiles: player %d loaded %s\n", player + 1, name);
    snprintf(sActive[player], sizeof sActive[player], "%s", name);
    iniStoreSeat(player, name);
    // The carried values must be in place before the text is built from them. The text describes
    // the seat as it is now, not the file, so a line that could not be applied does not set off an
    // autosave.
    profCarryRead(player, name);
    profBuildText(player, name, sLastText[player]);
    sPendText[player][0] = '\0';
    return 1;
}

void portProfileClear(int player) {
    if (!seatValid(player) || !sActive[player][0]) return;
    // Flushed while the seat still has its name; afterwards autosave would pass it over. The
    // settings themselves stay as they are.
    portProfileAutoSave(1);
    sActive[player][0] = '\0';
    sLastText[player][0] = sPendText[player][0] = '\0';
    iniStoreSeat(player, "none");
}

int portProfileDelete(int player, const char *name) {
    StoreName clean;
    if (!profCleanName(name, clean)) {
        portConLogf("qv: profiles: \"%s\" is not a usable profile name - not deleted\n", name ? name : "");
        return 0;
    }
    char path[PORT_PATH_MAX] = "";
    bool placed = profPath(clean, PROFILE_EXT, path, sizeof path, clean);
    // With a player outside the seats this looks at every seat, so a profile in use is then not
    // deleted.
    int other = profOtherSeat(player, clean);
    if (other >= 0) {
        portConLogf("qv: profiles: %s is player %d's - not deleted\n", clean, other + 1);
        return 0;
    }
    // Must come before the file is removed: clearing flushes the autosave, which could otherwise
    // write the deleted file anew.
    if (seatValid(player) && sActive[player][0] && strcasecmp(sActive[player], clean) == 0) portProfileClear(player);
    if (!placed || remove(path) != 0) {
        portConLogf("qv: profiles: cannot delete %s\n", path);
        return 0;
    }
    char stats[PORT_PATH_MAX];
    // The statistics file goes once the profile is gone; it need not exist, so the result is
    // ignored.
    if (profPath(clean, PROFILE_STATS_EXT, stats, sizeof stats)) remove(stats);
    portConLogf("qv: profiles: deleted %s\n", clean);
    sCount = -1;
    return 1;
}

// --- Autosave ---------------------------------------------------------------------

void portProfileAutoSave(int flush) {
    for (int s = 0; s < PROFILE_SEATS; s++) {
        if (!sActive[s][0]) {
            sLastText[s][0] = sPendText[s][0] = '\0';
            continue;
        }
        // First pass for a name that came from the settings file: the current settings become the
        // starting point and nothing is written, even on a flush.
        if (!sLastText[s][0]) {
            profCarryRead(s, sActive[s]);
            profBuildText(s, sActive[s], sLastText[s]);
            continue;
        }
        char now[PROFILE_TEXT_BYTES];
        profBuildText(s, sActive[s], now);
        // Settings changed and then put back before the wait is over need no write.
        if (strcmp(now, sLastText[s]) == 0) {
            sPendText[s][0] = '\0';
            continue;
        }
        // Each further change starts the half second again: changes at 0, 0.3 and 0.6 s lead to
        // one write, at about 1.1 s.
        if (strcmp(now, sPendText[s]) != 0) {
            memcpy(sPendText[s], now, sizeof now);
            sPendSince[s] = sClock();
        }
        if (!flush && sClock() - sPendSince[s] < PROFILE_AUTOSAVE_US) continue;
        bool written = false;
        if (storeSavingOn()) {
            char path[PORT_PATH_MAX];
            storeMakeFolder(PROFILE_DIR, "qv: profiles: created %s\n");
            if (profPath(sActive[s], PROFILE_EXT, path, sizeof path)) {
                written = profWrite(path, sPendText[s]);
                if (!written) portConLogf("qv: profiles: cannot write %s\n", path);
            }
        }
        // Done even when saving is off or the write failed, so the same text is not tried again on
        // every pass; the next change brings the next attempt.
        memcpy(sLastText[s], sPendText[s], sizeof sLastText[s]);
        sPendText[s][0] = '\0';
        if (written) portConLogf("qv: profiles: player %d autosaved %s\n", s + 1, sActive[s]);
    }
}

// --- Seat keys of the settings file -----------------------------------------------

int portProfileIniKey(const char *key, const char *value) {
    int seat = 0, used = 0;
    // Returns 0 for a key that is not a seat's profile key; from here on a rejected value still
    // returns 1, as the key was recognised. In "player2_profile", %n reports one character read,
    // so the rest is compared with "_profile".
    if (!key || strncasecmp(key, "player", 6) != 0 || sscanf(key + 6, "%d%n", &seat, &used) != 1 ||
        strcasecmp(key + 6 + used, "_profile") != 0 || seat < 1 || seat > PROFILE_SEATS)
        return 0;
    int player = seat - 1;
    const char *v = value ? value : "";
    StoreName clean;
    bool usable = profCleanName(v, clean);
    if (strcmp(sActive[player], clean) == 0 && usable) return 1;  // the key written back by a save or a load
    // Cleared before the checks, so a rejected value leaves the seat without a profile instead of
    // with its former one.
    sActive[player][0] = '\0';
    sLastText[player][0] = sPendText[player][0] = '\0';
    if (!v[0] || strcasecmp(v, "none") == 0) return 1;
    // The key reaches a path: a name that needs cleaning is cleaned here.
    if (!usable) {
        portConLogf("qv: profiles: %s=\"%s\" is not a usable profile name - player %d starts without one\n", key, v, seat);
        return 1;
    }
    if (strcmp(clean, v) != 0) portConLogf("qv: profiles: %s=\"%s\" cleaned to \"%s\"\n", key, v, clean);
    int other = profOtherSeat(player, clean);
    if (other >= 0) {
        portConLogf("qv: profiles: %s is already player %d's - player %d starts without one\n", clean, other + 1, seat);
        return 1;
    }
    // Only the name is noted here. The file is not read until the next autosave pass finds no text
    // to compare against.
    snprintf(sActive[player], sizeof sActive[player], "%s", clean);
    return 1;
}

// --- Test seams -------------------------------------------------------------------

void portProfileTestSetClock(uint64_t (*now)(void)) { sClock = now ? now : portProfNow; }

void profStoreTestReset(void) {
    // Enough to force a new listing, so sNames needs no clearing; sPendSince has no meaning
    // without a waiting text. A clock set for a test stays in place.
    sCount = -1;
    sMigrated = false;
    memset(sActive, 0, sizeof sActive);
    memset(sLastText, 0, sizeof sLastText);
    memset(sPendText, 0, sizeof sPendText);
    memset(sCarry, 0, sizeof sCarry);
}
