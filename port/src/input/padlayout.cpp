// Layout management: the loaded layouts by index, applying one to a device,
// which layout a device uses, and the user layout file's two edits (delete
// a layout, save a device's map as a new line). The file is always written
// whole beside itself and renamed over, so a failed write leaves the old
// one. Names written into a line are cleaned so that no device name can add
// match terms, values or lines of its own. Main thread only.
#include "pad_internal.h"
#include "input_internal.h"
#include "port_console.h"
#include "port_file.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_paths.h"
#include "port_settings.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

// Turns a layout's index into its name, its values and a device's bindings, and edits the user's
// file by layout name. A negative s_LayoutCount means the list is not loaded: queries load it on
// demand, and a delete or save sets it back to -1 so that the next query reads the files again. An
// index or name pointer taken from here therefore holds only until the next delete or save.
// Applying sends a layout's values through inputPadWriteVals, while saving goes the other way,
// from a slot's bindings to one line of text. Both also store the layout's name in the slot's
// settings.
#define LAYOUT_LINE_FILL 960  // values are added while the line is shorter
#define LAYOUT_UNIQUE_MAX 99

static const char kUserFile[] = "gamecontrolleruser.txt";

// --- Names --------------------------------------------------------------------------------

static void cleanName(const char *in, char *out, size_t cap, const char *seps, bool dropHash) {
    size_t n = 0;
    // Bytes are read unsigned so that those of UTF-8 text, 0x80 and up, are not taken for control
    // characters. The bound keeps one byte for the terminator, so cap must be at least 1.
    for (const unsigned char *p = (const unsigned char *)(in ? in : ""); *p && n + 1 < cap; p++) {
        if (*p < 0x20 || *p == 0x7f) continue;
        // With dropHash a leading '#' goes too, since layoutParseLine would read such a line as a
        // comment: "# My pad" becomes "My pad".
        if (n == 0 && (*p == ' ' || (dropHash && *p == '#'))) continue;
        out[n++] = strchr(seps, *p) ? '/' : (char)*p;
    }
    while (n > 0 && out[n - 1] == ' ') n--;
    out[n] = '\0';
}

// A device name stands inside the comma-separated match terms, so "Pad, v2" is kept as "Pad/ v2".
// inputLayoutMatches cleans the connected controller's name the same way, which is why the two
// still compare equal.
void inputLayoutCleanDeviceName(const char *in, char *out, size_t cap) { cleanName(in, out, cap, "|,;", false); }
void inputLayoutCleanName(const char *in, char *out, size_t cap) { cleanName(in, out, cap, "|", true); }

static bool layoutsLoaded(void) {
    // Loading leaves the count at 0 or more even when both files are missing, so an empty list is
    // not loaded again on each query.
    if (s_LayoutCount < 0) inputLoadLayouts();
    return s_LayoutCount >= 0;
}

static bool layoutIndexValid(int i) { return layoutsLoaded() && i >= 0 && i < s_LayoutCount; }

// --- Queries ------------------------------------------------------------------------------

int portInputLayoutCount(void) { return layoutsLoaded() ? s_LayoutCount : 0; }

// The pointer leads into s_Layouts, which the next load overwrites; copy the name to keep it
// longer.
const char *portInputLayoutName(int i) { return layoutIndexValid(i) ? s_Layouts[i].name : ""; }

int portInputLayoutIsUser(int i) { return layoutIndexValid(i) ? s_LayoutIsUser[i] : 0; }

// A slot without an open game controller fits no layout, because the match terms are tested
// against SDL's controller data.
int portInputLayoutFitsSlot(int slot, int i) {
    if (slot < 0 || slot >= PAD_SLOTS || !s_Pads[slot] || s_PadRaphnet[slot] || !layoutIndexValid(i)) return 0;
    return inputLayoutMatches(&s_Layouts[i], s_Pads[slot]);
}

// Gives the name asked for, which may belong to no loaded layout. Empty means that none was asked
// for or the device has no slot.
const char *portInputLayoutActive(int dev) {
    int slot = portInputDeviceSlot(dev);
    return slot >= 0 ? s_PadLayoutWant[slot] : "";
}

int portInputLayoutInUse(int dev) {
    int slot = portInputDeviceSlot(dev);
    if (slot < 0) return -1;
    int want = inputLayoutWantIndex(slot);
    if (want >= 0) return want;
    // Without a usable wish the first match in load order counts, the same order
    // inputDefaultTokensForSlot follows.
    for (int i = 0; s_Pads[slot] && layoutsLoaded() && i < s_LayoutCount; i++)
        if (inputLayoutMatches(&s_Layouts[i], s_Pads[slot])) return i;
    return -1;
}

const char *portInputLayoutShown(int dev) {
    const char *want = portInputLayoutActive(dev);
    // The wanted name is shown even when no loaded layout bears it; the index lookup serves slots
    // without a wish.
    if (want[0]) return want;
    return portInputLayoutName(portInputLayoutInUse(dev));
}

// Takes a slot tagged as P64 out of PAD_MODE_PORT and stores "auto" for it; slot 0 is written as
// pad1_inputmode. Other modes stay as set. A negative slot is let through to the guard, so callers
// may pass portInputDeviceSlot's result unchecked.
void inputLayoutReconcileMode(int slot) {
    if (slot < 0 || slot >= PAD_SLOTS || s_PadRaphnet[slot] || !s_PadIsP64[slot]) return;
    if (g_PadOpt.inputMode[slot] != PAD_MODE_PORT) return;
    g_PadOpt.inputMode[slot] = PAD_MODE_AUTO;
    char key[32];
    snprintf(key, sizeof key, "pad%d_inputmode", slot + 1);
    portVideoIniSetKey(key, "auto");
}

void portInputLayoutReconcileMode(int dev) { inputLayoutReconcileMode(portInputDeviceSlot(dev)); }

static void saveSlotLayout(int slot, const char *name, const char *user) {
    char key[32];
    snprintf(key, sizeof key, "pad%d_layout", slot + 1);
    portVideoIniSetKey(key, name);
    // A null user leaves the stored pad*_layout_user value alone, which is what a delete asks for.
    if (!user) return;
    snprintf(key, sizeof key, "pad%d_layout_user", slot + 1);
    portVideoIniSetKey(key, user);
}

// --- Apply ---------------------------------------------------------------------------------

int portInputLayoutApply(int dev, int i) {
    int slot = portInputDeviceSlot(dev);
    if (slot < 0 || !layoutIndexValid(i)) return 0;
    // A copy, so that the name and values stay the same through the calls below even if the list
    // is loaded again.
    const PadLayout l = s_Layouts[i];
    int isUser = s_LayoutIsUser[i];
    static char vals[PAD_MAP_ENTRIES][PAD_TOKEN_MAX];
    const char *lists[PAD_MAP_ENTRIES];
    for (int e = 0; e < PAD_MAP_ENTRIES; e++) {
        const char *v = l.val[e];
        // An empty value becomes "-", so the entry is unbound and not left at its former binding.
        // With a game controller SDL names are resolved; a plain joystick has no such names, so a
        // value must start with a raw token: "b3,h0u" is taken as it is, "leftx+" becomes "-".
        if (!v[0])
            snprintf(vals[e], sizeof vals[e], "-");
        else if (s_Pads[slot])
            inputLayoutResolve(s_Pads[slot], v, vals[e], i, e);
        else if ((v[0] == 'a' || v[0] == 'b' || v[0] == 'h') && v[1] >= '0' && v[1] <= '9')
            snprintf(vals[e], sizeof vals[e], "%s", v);
        else
            snprintf(vals[e], sizeof vals[e], "-");
        lists[e] = vals[e];
    }
    inputPadWriteVals(slot, lists);
    snprintf(s_PadLayoutWant[slot], sizeof s_PadLayoutWant[slot], "%s", l.name);
    // Must be set before the next call, which acts on this flag.
    s_PadIsP64[slot] = l.isP64;
    inputLayoutReconcileMode(slot);
    saveSlotLayout(slot, l.name, isUser ? "1" : "0");
    portConLogf("qv: input: layout '%s' applied to player %d\n", l.name, slot + 1);
    return 1;
}

// --- The user file -----------------------------------------------------------------------------

// The user file's text (empty when missing, *missing set); false when it
// exists and cannot be read.
static bool readUserFile(PortFileText *t, bool *missing) {
    *missing = false;
    FILE *f = fopen(portRootPath(kUserFile), "rb");
    if (!f) {
        *missing = errno == ENOENT;
        // Any other failure to open, such as denied access, counts as an error. Were it taken for
        // an empty file, a save would replace the user's layouts with the new line alone.
        return *missing;
    }
    char buf[4096];
    size_t n;
    // One byte less than the buffer is read, leaving room for the terminator that
    // portFileTextAdd's plain string needs.
    while ((n = fread(buf, 1, sizeof buf - 1, f)) > 0) {
        buf[n] = '\0';
        if (memchr(buf, '\0', n)) {
            // A NUL cannot stand in a layout file: keep what precedes it.
            portFileTextAdd(t, buf);
            break;
        }
        portFileTextAdd(t, buf);
    }
    // Checked before the file is closed: a read error ends the loop just as the end of the file
    // does, and rewriting from such a part would lose the remaining layouts.
    bool ok = !ferror(f) && !t->failed;
    fclose(f);
    return ok;
}

// Whether a line's text before its first bar names the layout.
static bool lineNames(const char *line, size_t len, const char *name) {
    const char *bar = (const char *)memchr(line, '|', len);
    // Blank lines and comments without a bar name no layout, so they survive a rewrite.
    if (!bar) return false;
    const char *a = line, *b = bar;
    while (a < b && (*a == ' ' || *a == '\t')) a++;
    while (b > a && (b[-1] == ' ' || b[-1] == '\t')) b--;
    return (size_t)(b - a) == strlen(name) && strncasecmp(a, name, (size_t)(b - a)) == 0;
}

// The user file's text without the lines of layout `name`; false when the
// file cannot be read (missing counts as empty when allowMissing).
static bool userTextWithout(const char *name, PortFileText *out, bool allowMissing) {
    PortFileText old = {};
    bool missing;
    if (!readUserFile(&old, &missing) || (missing && !allowMissing)) {
        portFileTextDrop(&old);
        return false;
    }
    // The gathered text has no terminator: walk it by its length.
    for (const char *p = old.text, *end = old.text + old.len; p && p < end;) {
        const char *nl = (const char *)memchr(p, '\n', (size_t)(end - p));
        // The length takes in the newline, so kept lines are copied with their endings. The last
        // line may have none.
        size_t len = nl ? (size_t)(nl - p) + 1 : (size_t)(end - p);
        // Every line with this name is left out, so duplicates go together.
        if (!lineNames(p, len, name)) {
            char *line = strndup(p, len);
            // A line that cannot be copied fails the whole edit, as going on would silently drop
            // that layout from the file.
            if (!line) out->failed = true;
            else portFileTextAdd(out, line);
            free(line);
        }
        p += len;
    }
    portFileTextDrop(&old);
    return !out->failed;
}

static bool writeUserText(PortFileText *t) {
    // Neither caller drops the text after this call; they do so only when gathering it failed.
    PortFileResult r = portFileTextCommit(t, portRootPath(kUserFile));
    return r == PORT_FILE_WRITTEN || r == PORT_FILE_WRITTEN_IN_PLACE;
}

int portInputLayoutDelete(int i) {
    if (!layoutIndexValid(i) || !s_LayoutIsUser[i]) return 0;
    char name[PAD_LAYOUT_NAME_MAX];
    snprintf(name, sizeof name, "%s", s_Layouts[i].name);
    PortFileText text = {};
    // A missing file fails the delete, since there is no line to take out.
    if (!userTextWithout(name, &text, false)) {
        portFileTextDrop(&text);
        return 0;
    }
    if (!writeUserText(&text)) return 0;
    // Forces a reload, as the indexes after the deleted layout have moved.
    s_LayoutCount = -1;
    for (int s = 0; s < PAD_SLOTS; s++)
        if (strcasecmp(s_PadLayoutWant[s], name) == 0) saveSlotLayout(s, "", nullptr);
    portConLogf("qv: input: deleted saved layout '%s'\n", name);
    return 1;
}

// --- Save ----------------------------------------------------------------------------------------

static int layoutIndexNamed(const char *name, bool userOnly) {
    // Needs the list loaded beforehand: with a count of -1 the loop does not run and no name is
    // found.
    for (int i = 0; i < s_LayoutCount; i++)
        if ((!userOnly || s_LayoutIsUser[i]) && strcasecmp(s_Layouts[i].name, name) == 0) return i;
    return -1;
}

// One entry's bindings as a layout value: SDL names where the controller
// has them, else tokens, comma-joined while the value stays short.
static void entryValue(int slot, int e, char *out, size_t cap) {
    size_t n = 0;
    out[0] = '\0';
    const PadMapEntry *all[1 + PAD_MAP_ALTS] = {&s_PadMap[slot][e]};
    for (int a = 0; a < PAD_MAP_ALTS; a++) all[1 + a] = &s_PadMapAlt[slot][e][a];
    for (const PadMapEntry *b : all) {
        // The first binding stays first and the alternates follow. Items are added only while the
        // value is shorter than PAD_LIST_MAX - 1, the most that inputSetMapList takes in.
        if (!b->kind || n >= PAD_LIST_MAX - 1) continue;
        char item[32];
        if (!inputBindingSdlName(slot, b, item)) inputMapTokenText(b, item, sizeof item);
        int w = snprintf(out + n, cap - n, "%s%s", n ? "," : "", item);
        if (w < 0 || (size_t)w >= cap - n) break;
        n += (size_t)w;
    }
}

static void lineAdd(char *line, size_t cap, const char *key, const char *value) {
    size_t n = strlen(line);
    // Unset entries are not written; on loading, a missing key leaves the value empty, which means
    // unbound. The length is tested before adding, so the line may pass the limit by one entry.
    if (n >= LAYOUT_LINE_FILL || !value[0] || strcmp(value, "-") == 0) return;
    snprintf(line + n, cap - n, "%s=%s; ", key, value);
}

int portInputLayoutSaveCurrent(int dev, const char *name) {
    int slot = portInputDeviceSlot(dev);
    if (slot < 0 || !layoutsLoaded()) return 0;
    const char *sdlName = nullptr;
    if (!s_PadRaphnet[slot]) sdlName = s_Pads[slot] ? SDL_GameControllerName(s_Pads[slot]) : SDL_JoystickName(s_Joys[slot]);
    if (!sdlName || !sdlName[0]) sdlName = "controller";
    char devName[PAD_LAYOUT_NAME_MAX], lname[PAD_LAYOUT_NAME_MAX];
    inputLayoutCleanDeviceName(sdlName, devName, sizeof devName);
    if (name && name[0]) {
        inputLayoutCleanName(name, lname, sizeof lname);
    } else {
        char base[PAD_LAYOUT_NAME_MAX];
        inputLayoutCleanName(sdlName, base, sizeof base);
        snprintf(lname, sizeof lname, "%s", base);
        // Without a given name a free one is sought: if "Pad" is taken, "Pad 2" is tried, then
        // "Pad 3". A given name skips this search and so replaces the user layout that has it.
        for (int k = 2; k <= LAYOUT_UNIQUE_MAX && layoutIndexNamed(lname, false) >= 0; k++) {
            char tried[PAD_LAYOUT_NAME_MAX + 8];
            snprintf(tried, sizeof tried, "%s %d", base, k);
            inputLayoutCleanName(tried, lname, sizeof lname);
        }
    }
    // A name made only of blanks or '#' is empty after cleaning and cannot be saved.
    if (!lname[0]) return 0;
    int users = 0;
    for (int i = 0; i < s_LayoutCount; i++) users += s_LayoutIsUser[i];
    int replaced = layoutIndexNamed(lname, true);
    // Replacing adds no layout, so it is allowed even at the limit.
    if (replaced < 0 && users >= PAD_LAYOUTS_USER_MAX) {
        portConLogf("qv: input: %d saved layouts already - delete one before saving '%s'\n", users, lname);
        return 0;
    }
    // One bit per slot that will store this name: the saving slot and, when replacing, the others
    // that already ask for it. Slot 2 alone gives 4.
    int requesting = 1 << slot;
    for (int s = 0; replaced >= 0 && s < PAD_SLOTS; s++)
        if (strcasecmp(s_PadLayoutWant[s], lname) == 0) requesting |= 1 << s;

    char line[PAD_LAYOUT_LINE_MAX];
    // A line starts like "My layout | name=Some Pad, p64 | ", so it later matches controllers of
    // that name, ignoring case.
    snprintf(line, sizeof line, "%s | name=%s%s | ", lname, devName, portInputPadIsP64(slot) ? ", p64" : "");
    // A plain joystick without a custom map works from the raw fallback, so those tokens are saved
    // in place of the slot's map.
    if (s_Joys[slot] && !s_Pads[slot] && !s_PadMapCustom[slot]) {
        PadTokens tokens;
        inputRawFallbackTokens(slot, tokens);
        for (int e = 0; e < PAD_MAP_ENTRIES; e++) lineAdd(line, sizeof line, sPadMapNames[e], tokens[e]);
    } else {
        for (int e = 0; e < PAD_MAP_ENTRIES; e++) {
            // Fits the longest value: at most PAD_LIST_MAX - 2 characters before the last item,
            // then a comma, 31 characters and the terminator.
            char value[PAD_LIST_MAX + 32];
            entryValue(slot, e, value, sizeof value);
            lineAdd(line, sizeof line, sPadMapNames[e], value);
        }
    }

    PortFileText text = {};
    bool ok = userTextWithout(lname, &text, true);
    if (ok) {
        // Without this newline the new layout would be joined to an unfinished last line.
        if (text.len && text.text[text.len - 1] != '\n') portFileTextAdd(&text, "\n");
        portFileTextAdd(&text, line);
        portFileTextAdd(&text, "\n");
        ok = writeUserText(&text);
    } else {
        portFileTextDrop(&text);
    }
    if (!ok) {
        portConLogf("qv: input: could not write %s\n", kUserFile);
        return 0;
    }
    s_LayoutCount = -1;
    for (int s = 0; s < PAD_SLOTS; s++)
        if (requesting >> s & 1) saveSlotLayout(s, lname, "1");
    portConLogf("qv: input: saved layout '%s' from player %d\n", lname, slot + 1);
    return 1;
}
