// The pad map store: for each player slot one binding list per map entry,
// the binding tokens and their text, the built-in default maps, the two
// layout files, the raw-joystick fallback, the SDL mapping database and the
// names of raw controls. Bindings always name raw joystick controls; a game
// controller's are derived from SDL's mapping when its map is seeded.
#include "pad_internal.h"
#include "input_internal.h"
#include "port_console.h"
#include "port_file.h"
#include "port_input_settings.h"
#include "port_paths.h"
#include "port_settings.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

// Moves pad bindings between text and the per-slot maps. Layout lines are loaded into s_Layouts,
// user file first; for a slot, inputDefaultTokensForSlot takes the wanted layout, else the first
// match, else a built-in map, and gives one token list per entry. inputSetMapList parses such
// lists into s_PadMap and s_PadMapAlt, and the display functions go back from a raw binding to the
// SDL control that owns it. An entry's number is its position in this table: the built-in maps and
// the raw fallback use bare numbers, so changing the order breaks them, and changing a name breaks
// stored settings and layout files.
const char *const sPadMapNames[PAD_MAP_ENTRIES] = {
    "a", "b", "z", "start", "l", "r", "c_up", "c_down", "c_left", "c_right", "dpad_up", "dpad_down", "dpad_left",
    "dpad_right", "stick_x", "stick_y", "look_x", "look_y", "move_up", "move_down", "move_left", "move_right",
    "look_up", "look_down", "look_left", "look_right", "reload", "use", "walk", "run", "walk_toggle", "prev_weapon",
    "next_weapon", "prev_inventory", "next_inventory", "crouch_toggle", "crouch_hold", "watch_prev", "watch_next",
    "watch_objectives", "detonate", "zoom_in", "zoom_out", "menu_accept", "menu_back", "mouse_unlock",
    "classic_toggle", "watch_up", "watch_down",
};
// Lines up with the first 14 names above: entry 0, "a", has 0x8000 and entry 10, "dpad_up", has
// 0x0800.
const u16 sPadMapMask[14] = {0x8000, 0x4000, 0x2000, 0x1000, 0x0020, 0x0010, 0x0008,
                             0x0004, 0x0002, 0x0001, 0x0800, 0x0400, 0x0200, 0x0100};
// One token for each of entries 0 to 17, the row being the entry's number. The y axes take the
// minus half, since SDL counts up as negative.
const char *const sPadRawFallback[18] = {"b0",  "b1",  "b2",  "b3",  "b4",  "b5",  "b6",  "b7",  "b8",
                                         "b9",  "h0u", "h0d", "h0l", "h0r", "a0+", "a1-", "a2+", "a3-"};
const char *const sPadStyleNames[PAD_STYLE_COUNT] = {"1.1",   "1.2",   "1.3",   "1.4",   "2.1",   "2.2",
                                                     "2.3",   "2.4",   "2.1p2", "2.2p2", "2.3p2", "2.4p2"};

// The first binding of each entry; kind 0 means unbound.
PadMapEntry s_PadMap[PAD_SLOTS][PAD_MAP_ENTRIES];
// Further bindings of the same entry, in the order of its list.
PadMapEntry s_PadMapAlt[PAD_SLOTS][PAD_MAP_ENTRIES][PAD_MAP_ALTS];
// Set when a list was stored with markCustom, also by a bare "-"; built-in and layout defaults put
// in by inputApplyTokens leave it alone.
int s_PadMapCustom[PAD_SLOTS];
int s_PadMapSeeded[PAD_SLOTS];
int s_PadIsP64[PAD_SLOTS];
// The layout a slot asks for by name; empty leaves the choice to matching.
char s_PadLayoutWant[PAD_SLOTS][PAD_LAYOUT_NAME_MAX];
// Which file the wanted layout should come from: 1 the user's, 0 the default one, -1 either.
int s_PadLayoutUser[PAD_SLOTS] = {-1, -1, -1, -1};
PadLayout s_Layouts[PAD_LAYOUTS_MAX];
// Runs parallel to s_Layouts and is written together with the count.
int s_LayoutIsUser[PAD_LAYOUTS_MAX];
// -1 until the files are read. Zero is a finished load that found nothing.
int s_LayoutCount = -1;
int s_PadStyle[PAD_SLOTS] = {-1, -1, -1, -1};
// Indexed by s_PadRaphnet minus 1, not by player slot.
int s_RaphnetStyle[2] = {-1, -1};

// Layout entries whose left-out token was already logged (one line each).
static u64 sLayoutCutLogged[PAD_LAYOUTS_MAX];

static const char kUserFile[] = "gamecontrolleruser.txt";
static const char kDefaultFile[] = "gamecontrollerdefault.txt";
static const char kBuiltinName[] = "built-in Xbox layout";

// --- Tokens ------------------------------------------------------------------------

int inputMapEntryIndex(const char *name) {
    if (!name) return -1;
    for (int i = 0; i < PAD_MAP_ENTRIES; i++)
        if (strcmp(name, sPadMapNames[i]) == 0) return i;
    return -1;
}

static s16 tokenIndex(const char *digits) {
    // Reading stops once the number passes 32767, so neither the long nor the s16 overflows:
    // "40000" gives 32767. Text without digits gives 0.
    long n = 0;
    while (isdigit((unsigned char)*digits) && n <= 32767) n = n * 10 + (*digits++ - '0');
    return (s16)(n > 32767 ? 32767 : n);
}

char inputHatLetter(int mask) {
    // A diagonal gives one letter, the first that fits in this order: up and right together give
    // 'u'. A mask without up, down or left gives 'r'.
    return (mask & SDL_HAT_UP) ? 'u' : (mask & SDL_HAT_DOWN) ? 'd' : (mask & SDL_HAT_LEFT) ? 'l' : 'r';
}

int inputParseMapToken(const char *text, PadMapEntry *e) {
    // Cleared first, so text that is no token leaves an unbound entry behind.
    e->kind = 0;
    e->idx = 0;
    e->dir = 0;
    if (!text || !text[0]) return 0;
    size_t len = strlen(text);
    char last = text[len - 1];
    // Only the first letter, the digits and the last character count, so SDL names must be
    // resolved before they get here: "back" would read as button 0.
    switch (text[0]) {
    case 'b':
        e->kind = 'b';
        e->idx = tokenIndex(text + 1);
        return 1;
    case 'a':
        e->kind = 'a';
        e->idx = tokenIndex(text + 1);
        // An axis without a sign means its plus half, so "a3" and "a3+" are the same.
        e->dir = (len >= 2 && last == '-') ? -1 : 1;
        return 1;
    case 'h':
        e->kind = 'h';
        e->idx = tokenIndex(text + 1);
        // The directions are SDL's hat bits, up 1, right 2, down 4 and left 8, because bindIsRaw
        // tests them against a hat mask. "h0d" gives index 0 and direction 4.
        e->dir = last == 'u' ? 1 : last == 'd' ? 4 : last == 'l' ? 8 : 2;
        return 1;
    default:
        return 0;
    }
}

void inputMapTokenText(const PadMapEntry *e, char *buf, int len) {
    if (!buf || len <= 0) return;
    // A null entry reads as unbound and gives "-", the text that the layout and settings code use
    // for no binding.
    switch (e ? e->kind : 0) {
    case 'b':
        snprintf(buf, (size_t)len, "b%d", e->idx);
        break;
    case 'a':
        snprintf(buf, (size_t)len, "a%d%c", e->idx, e->dir < 0 ? '-' : '+');
        break;
    case 'h':
        snprintf(buf, (size_t)len, "h%d%c", e->idx, inputHatLetter(e->dir));
        break;
    default:
        snprintf(buf, (size_t)len, "-");
    }
}

// Cuts the text in place and returns a pointer into it, so the text must be writable and the
// result must not be freed.
char *inputTrim(char *text) {
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') text++;
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r' || text[n - 1] == '\n'))
        text[--n] = '\0';
    return text;
}

// The next item of a list cut at sep, trimmed, cutting the text in place;
// null after the last item.
static char *nextItem(char **cursor, char sep) {
    // Empty items are handed out as empty strings, as in "b0,,b1", so callers skip them
    // themselves.
    char *item = *cursor;
    if (!item) return nullptr;
    char *end = strchr(item, sep);
    if (end) *end = '\0';
    *cursor = end ? end + 1 : nullptr;
    return inputTrim(item);
}

// Copies whole comma items of src into dst (cap bytes) while they fit, so a
// cut never turns a token into another one (b12 into b, a3- into a3).
// Returns the first item left out (its length in *skipLen), or null.
static const char *copyWholeItems(const char *src, char *dst, size_t cap, size_t *skipLen) {
    size_t used = 0;
    dst[0] = '\0';
    for (const char *p = src;;) {
        const char *end = strchr(p, ',');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        // Counts the comma that joins the item. With cap 8, "b0,b12,a3-" needs 2, then 6, then 10
        // characters, so "b0,b12" is kept and "a3-" is returned. Copying stops there even if a
        // later item would fit.
        size_t need = used + (used ? 1 : 0) + n;
        if (need >= cap) {
            *skipLen = n;
            return p;
        }
        if (used) dst[used++] = ',';
        memcpy(dst + used, p, n);
        used += n;
        dst[used] = '\0';
        if (!end) return nullptr;
        p = end + 1;
    }
}

// Binding lists are parsed item by item from the text itself: a list longer
// than 63 characters keeps its whole items and leaves the rest out.
void inputSetMapList(int slot, int entry, const char *list, int markCustom) {
    if (slot < 0 || slot >= PAD_SLOTS || entry < 0 || entry >= PAD_MAP_ENTRIES) return;
    inputBindsChanged();
    // The old bindings go first, so a shorter list leaves no former alternates behind. A null list
    // only clears.
    s_PadMap[slot][entry].kind = 0;
    for (auto &alt : s_PadMapAlt[slot][entry]) alt.kind = 0;
    if (!list) return;
    char copy[PAD_LIST_MAX];
    size_t skipLen = 0;
    if (const char *skipped = copyWholeItems(list, copy, sizeof copy, &skipLen))
        portConLogf("qv: input: pad%d_%s: the list is longer than %d characters - '%.*s' and what follows left out\n",
                    slot + 1, sPadMapNames[entry], PAD_LIST_MAX - 1, (int)skipLen, skipped);
    // Counts the tokens that parsed: the first becomes the main binding, the next PAD_MAP_ALTS the
    // alternates, and any more are dropped. Unreadable items take up no place.
    int parsed = 0;
    for (char *cur = copy, *t; (t = nextItem(&cur, ','));) {
        if (!t[0]) continue;
        PadMapEntry e;
        if (inputParseMapToken(t, &e)) {
            if (parsed == 0)
                s_PadMap[slot][entry] = e;
            else if (parsed <= PAD_MAP_ALTS)
                s_PadMapAlt[slot][entry][parsed - 1] = e;
            parsed++;
            // A stored "-" marks the slot as well, so an entry that was deliberately unbound
            // counts as the player's choice.
            if (markCustom) s_PadMapCustom[slot] = 1;
        } else if (t[0] == '-' && markCustom) {
            s_PadMapCustom[slot] = 1;
        }
    }
}

void inputClearMap(int slot) {
    if (slot < 0 || slot >= PAD_SLOTS) return;
    // Clears the bindings alone; the custom and seeded marks stay as they were.
    inputBindsChanged();
    memset(s_PadMap[slot], 0, sizeof s_PadMap[slot]);
    memset(s_PadMapAlt[slot], 0, sizeof s_PadMapAlt[slot]);
}

void inputApplyTokens(int slot, const PadTokens tokens) {
    // The zero keeps defaults from marking the slot's map as custom.
    for (int e = 0; e < PAD_MAP_ENTRIES; e++) inputSetMapList(slot, e, tokens[e], 0);
}

// --- Layout files ---------------------------------------------------------------------

static void copyBounded(char *dst, size_t cap, const char *src) { snprintf(dst, cap, "%s", src); }

static void layoutParseTerms(PadLayout *l, char *terms, const char *file) {
    // "name=My Pad, p64" sets the full name to match and the P64 tag. A repeated term overwrites
    // the earlier one, and an unknown term is logged while the others still count. A layout
    // without match terms fits every game controller.
    for (char *cur = terms, *t; (t = nextItem(&cur, ','));) {
        if (!t[0]) continue;
        if (strncmp(t, "type=", 5) == 0)
            copyBounded(l->mtype, sizeof l->mtype, t + 5);
        else if (strncmp(t, "name=", 5) == 0)
            copyBounded(l->mname, sizeof l->mname, t + 5);
        else if (strncmp(t, "name~", 5) == 0)
            copyBounded(l->msub, sizeof l->msub, t + 5);
        else if (strcmp(t, "noxy") == 0)
            l->noxy = 1;
        else if (strcmp(t, "p64") == 0)
            l->isP64 = 1;
        else if (strcmp(t, "any") == 0)
            copyBounded(l->mtype, sizeof l->mtype, "any");
        else
            portConLogf("qv: input: %s \"%s\": unknown match term \"%s\"\n", file, l->name, t);
    }
}

static void layoutNoteCut(int layout, int entry, const char *item, size_t n, int limit) {
    if (layout < 0 || layout >= PAD_LAYOUTS_MAX || entry < 0 || entry >= PAD_MAP_ENTRIES) return;
    // One bit per entry, so the u64 allows at most 64 entries. inputLayoutResolve runs again
    // whenever a layout is applied, and without the bit the same message would come each time.
    if (sLayoutCutLogged[layout] >> entry & 1) return;
    sLayoutCutLogged[layout] |= 1ull << entry;
    portConLogf("qv: input: layout '%s' %s: '%.*s' does not fit in %d characters - left out\n", s_Layouts[layout].name,
                sPadMapNames[entry], (int)n, item, limit);
}

static void layoutParseValues(PadLayout *l, int layout, char *vals, const char *file) {
    for (char *cur = vals, *t; (t = nextItem(&cur, ';'));) {
        char *eq = strchr(t, '=');
        // Skips the empty piece after a closing semicolon, and pieces without a value.
        if (!t[0] || !eq) continue;
        *eq = '\0';
        char *key = inputTrim(t);
        char *value = inputTrim(eq + 1);
        int e = inputMapEntryIndex(key);
        if (e < 0) {
            portConLogf("qv: input: %s \"%s\": unknown key \"%s\"\n", file, l->name, key);
            continue;
        }
        size_t skipLen = 0;
        // The copy starts the value afresh, so the last of several equal keys wins.
        if (const char *skipped = copyWholeItems(value, l->val[e], sizeof l->val[e], &skipLen))
            layoutNoteCut(layout, e, skipped, skipLen, PAD_LAYOUT_VAL_MAX - 1);
    }
}

// One layout line into record `layout`; 1 when it counts as loaded.
static int layoutParseLine(char *line, int layout, const char *file) {
    char *t = inputTrim(line);
    if (!t[0] || t[0] == '#') return 0;
    char *bar1 = strchr(t, '|');
    char *bar2 = bar1 ? strchr(bar1 + 1, '|') : nullptr;
    // Two bars are needed, around the match terms. A line without them uses up no record.
    if (!bar2) return 0;
    *bar1 = *bar2 = '\0';
    PadLayout *l = &s_Layouts[layout];
    // The record may still hold a layout from an earlier load.
    memset(l, 0, sizeof *l);
    // After a reload this index may belong to another layout, whose cuts are not logged yet.
    sLayoutCutLogged[layout] = 0;
    // The name is stored before the rest is parsed, because the messages below print it.
    copyBounded(l->name, sizeof l->name, inputTrim(t));
    layoutParseTerms(l, bar1 + 1, file);
    layoutParseValues(l, layout, bar2 + 1, file);
    return 1;
}

int inputLoadLayoutFile(const char *path, int isUser) {
    const char *file = isUser ? kUserFile : kDefaultFile;
    // Both limits are compared with the total count, so the user file must be loaded first for its
    // limit to mean saved layouts.
    int limit = isUser ? PAD_LAYOUTS_USER_MAX : PAD_LAYOUTS_MAX;
    // Allows a call before any full load; the count is used as an index below.
    if (s_LayoutCount < 0) s_LayoutCount = 0;
    FILE *f = fopen(path, "r");
    if (!f) return 0;
    portFileSkipBom(f);
    char line[PAD_LAYOUT_LINE_MAX];
    int loaded = 0;
    while (s_LayoutCount < limit && fgets(line, sizeof line, f)) {
        size_t len = strlen(line);
        if (len == sizeof line - 1 && line[len - 1] != '\n') {
            // The rest of an overlong line is dropped, and so is its last,
            // possibly cut, value: a cut value could bind another control.
            int c;
            while ((c = fgetc(f)) != EOF && c != '\n') {
            }
            portConLogf("qv: input: %s: a line is longer than %d characters - its rest is skipped\n", file,
                        PAD_LAYOUT_LINE_MAX - 1);
            // Only a semicolon after the last bar ends a value. A line cut within "a=b0; b=b12" to
            // "a=b0; b=b1" keeps just "a=b0".
            char *semi = strrchr(line, ';');
            char *bar = strrchr(line, '|');
            if (semi && (!bar || semi > bar)) *semi = '\0';
        }
        // The count moves on only for an accepted line, so a skipped line's record is used again.
        if (layoutParseLine(line, s_LayoutCount, file)) {
            s_LayoutIsUser[s_LayoutCount++] = isUser;
            loaded++;
        }
    }
    fclose(f);
    return loaded;
}

void inputLoadLayouts(void) {
    // Set to zero before reading, so the list counts as loaded even when neither file can be
    // opened.
    s_LayoutCount = 0;
    // The user's layouts come first in the list, so they win over default ones when both match a
    // controller.
    inputLoadLayoutFile(portRootPath(kUserFile), 1);
    if (s_LayoutCount >= PAD_LAYOUTS_USER_MAX)
        portConLogf("qv: input: %s: only the first %d saved layouts are loaded\n", kUserFile, PAD_LAYOUTS_USER_MAX);
    // Opened only to tell a missing file from one without layouts, since inputLoadLayoutFile
    // returns 0 for both.
    FILE *probe = fopen(portRootPath(kDefaultFile), "r");
    if (!probe) {
        portConLogf("qv: input: no gamecontrollerdefault.txt next to the exe - built-in Xbox layout only\n");
    } else {
        fclose(probe);
        inputLoadLayoutFile(portRootPath(kDefaultFile), 0);
    }
    portConLogf("qv: input: %d layout(s) available\n", s_LayoutCount);
}

// --- Matching ---------------------------------------------------------------------------

const char *inputPadFamily(SDL_GameController *gc) {
    // Groups SDL's controller types into the words a "type=" term is compared with. The comparison
    // minds case, and a null controller is "other".
    switch (gc ? (int)SDL_GameControllerGetType(gc) : 0) {
    case 1:
    case 2:
        return "xbox";
    case 3:
    case 4:
    case 7:
        return "ps";
    case 5:
        return "switch";
    default:
        return "other";
    }
}

static int buttonBound(SDL_GameController *gc, SDL_GameControllerButton b) {
    return SDL_GameControllerGetBindForButton(gc, b).bindType != SDL_CONTROLLER_BINDTYPE_NONE;
}

int inputLayoutMatches(const PadLayout *l, SDL_GameController *gc) {
    if (!l || !gc) return 0;
    // The name as a saved layout line holds it.
    char name[PAD_LAYOUT_NAME_MAX];
    const char *sdlName = SDL_GameControllerName(gc);
    inputLayoutCleanDeviceName(sdlName ? sdlName : "", name, sizeof name);
    // The full name ignores case, while the "name~" part below must stand in the name with the
    // same case. Every condition that is set has to hold; empty ones are passed over.
    if (l->mname[0] && strcasecmp(name, l->mname) != 0) return 0;
    if (l->msub[0] && !strstr(name, l->msub)) return 0;
    // One bound button of the two is enough to rule the controller out.
    if (l->noxy && (buttonBound(gc, SDL_CONTROLLER_BUTTON_X) || buttonBound(gc, SDL_CONTROLLER_BUTTON_Y))) return 0;
    if (l->mtype[0] && strcmp(l->mtype, "any") != 0 && strcmp(l->mtype, inputPadFamily(gc)) != 0) return 0;
    return 1;
}

int inputLayoutWantIndex(int slot) {
    if (slot < 0 || slot >= PAD_SLOTS || !s_PadLayoutWant[slot][0]) return -1;
    if (s_LayoutCount < 0) inputLoadLayouts();
    int other = -1;
    for (int i = 0; i < s_LayoutCount; i++) {
        if (strcasecmp(s_Layouts[i].name, s_PadLayoutWant[slot]) != 0) continue;
        // A layout of the right name from the wanted file wins at once. Otherwise the first one of
        // that name is kept: if the default file's "Pad" is wanted and only the user's exists, the
        // user's is returned.
        if (s_PadLayoutUser[slot] < 0 || s_LayoutIsUser[i] == s_PadLayoutUser[slot]) return i;
        if (other < 0) other = i;
    }
    return other;
}

void inputLayoutTagSlot(int slot) {
    if (slot < 0 || slot >= PAD_SLOTS || !s_PadLayoutWant[slot][0]) return;
    int i = inputLayoutWantIndex(slot);
    // A wanted layout that is not loaded clears the tag, while a slot without a wish returned
    // above with its tag untouched.
    s_PadIsP64[slot] = i >= 0 ? s_Layouts[i].isP64 : 0;
}

// --- Tokens of SDL bindings -----------------------------------------------------------------

void inputBindToken(char *out, SDL_GameControllerButtonBind bind, int dir) {
    // The buffer must hold PAD_TOKEN_MAX characters. Only an axis uses dir; a hat has its
    // direction in the bind's own mask.
    switch (bind.bindType) {
    case SDL_CONTROLLER_BINDTYPE_BUTTON:
        snprintf(out, PAD_TOKEN_MAX, "b%d", bind.value.button);
        break;
    case SDL_CONTROLLER_BINDTYPE_AXIS:
        snprintf(out, PAD_TOKEN_MAX, "a%d%c", bind.value.axis, dir < 0 ? '-' : '+');
        break;
    case SDL_CONTROLLER_BINDTYPE_HAT:
        snprintf(out, PAD_TOKEN_MAX, "h%d%c", bind.value.hat.hat, inputHatLetter(bind.value.hat.hat_mask));
        break;
    default:
        snprintf(out, PAD_TOKEN_MAX, "-");
    }
}

// The value after `field` (",leftx:") in a mapping string, or null.
static const char *mappingField(const char *mapping, const char *field) {
    // The comma and colon in the field keep a short name from being found inside a longer one.
    const char *p = mapping ? strstr(mapping, field) : nullptr;
    return p ? p + strlen(field) : nullptr;
}

void inputAxisToken(SDL_GameController *gc, SDL_GameControllerAxis axis, int dir, char *out) {
    const char *name = SDL_GameControllerGetStringForAxis(axis);
    // SDL hands out its own copy of the mapping text, which has to be released with SDL_free on
    // every path.
    char *mapping = gc ? SDL_GameControllerMapping(gc) : nullptr;
    bool done = false;
    if (name && mapping) {
        char field[40];
        // A mapping can bind each half of an axis to a control of its own, written like
        // "-leftx:b5". That form is looked for first, as it names the exact control for this
        // direction.
        snprintf(field, sizeof field, ",%c%s:", dir < 0 ? '-' : '+', name);
        if (const char *v = mappingField(mapping, field)) {
            if (v[0] == 'b' && isdigit((unsigned char)v[1])) {
                snprintf(out, PAD_TOKEN_MAX, "b%d", tokenIndex(v + 1));
                done = true;
            } else if (v[0] == 'h' && isdigit((unsigned char)v[1])) {
                const char *dot = v + 1;
                while (isdigit((unsigned char)*dot)) dot++;
                if (*dot == '.') {
                    // The number after the dot is the hat mask, so "h0.4" becomes "h0d".
                    snprintf(out, PAD_TOKEN_MAX, "h%d%c", tokenIndex(v + 1), inputHatLetter(atoi(dot + 1)));
                    done = true;
                }
            }
        } else {
            snprintf(field, sizeof field, ",%s:", name);
            const char *a = mappingField(mapping, field);
            if (a && a[0] == 'a' && isdigit((unsigned char)a[1])) {
                const char *end = a + 1;
                while (isdigit((unsigned char)*end)) end++;
                // A '~' after the axis number marks it as inverted, and asking for the minus half
                // turns the sign once more. For "lefty:a1~" and dir -1 the two cancel out to
                // "a1+"; without the '~' the result is "a1-".
                bool neg = (*end == '~') != (dir < 0);
                snprintf(out, PAD_TOKEN_MAX, "a%d%c", tokenIndex(a + 1), neg ? '-' : '+');
                done = true;
            }
        }
    }
    if (mapping) SDL_free(mapping);
    // Whatever the text did not settle is taken from SDL's bind. A null controller gives an empty
    // bind and so "-".
    if (!done) inputBindToken(out, gc ? SDL_GameControllerGetBindForAxis(gc, axis) : SDL_GameControllerButtonBind{},
                              dir);
}

int inputAxisInverted(SDL_GameController *gc, SDL_GameControllerAxis axis) {
    const char *name = SDL_GameControllerGetStringForAxis(axis);
    char *mapping = gc ? SDL_GameControllerMapping(gc) : nullptr;
    int inverted = 0;
    if (name && mapping) {
        char field[40];
        snprintf(field, sizeof field, ",%s:", name);
        const char *a = mappingField(mapping, field);
        if (a && a[0] == 'a' && isdigit((unsigned char)a[1])) {
            a++;
            while (isdigit((unsigned char)*a)) a++;
            // Looks at the whole-axis field only. bindingOwner uses the result to turn a raw
            // direction back into the controller's own.
            inverted = *a == '~';
        }
    }
    if (mapping) SDL_free(mapping);
    return inverted;
}

void inputLayoutResolve(SDL_GameController *gc, const char *value, char *out, int layout, int entry) {
    // The result when nothing in the list can be resolved; out must hold PAD_TOKEN_MAX characters.
    snprintf(out, PAD_TOKEN_MAX, "-");
    if (!value || !value[0]) return;
    char copy[PAD_LAYOUT_VAL_MAX];
    // A copy, because nextItem cuts the text and the layout's value is needed again for other
    // slots.
    copyBounded(copy, sizeof copy, value);
    char joined[PAD_TOKEN_MAX] = "";
    size_t used = 0;
    for (char *cur = copy, *t; (t = nextItem(&cur, ','));) {
        if (!t[0]) continue;
        char tok[PAD_TOKEN_MAX] = "-";
        // Names are tried before raw tokens: "a" is SDL's A button, while "a0" is no button name
        // and goes on as raw axis 0. With A on button 0 and the D-pad on hat 0, "a,dpad_up" gives
        // "b0,h0u".
        SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(t);
        if (b != SDL_CONTROLLER_BUTTON_INVALID) {
            inputBindToken(tok, SDL_GameControllerGetBindForButton(gc, b), 1);
        } else {
            char base[PAD_LAYOUT_VAL_MAX];
            copyBounded(base, sizeof base, t);
            size_t n = strlen(base);
            int dir = 1;
            // The sign chooses the axis half and is taken off before the lookup, so "lefty-" asks
            // for lefty in the minus direction. Without a sign the plus half is meant.
            if (n > 1 && (base[n - 1] == '+' || base[n - 1] == '-')) {
                dir = base[n - 1] == '-' ? -1 : 1;
                base[n - 1] = '\0';
            }
            SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(base);
            if (axis != SDL_CONTROLLER_AXIS_INVALID)
                inputAxisToken(gc, axis, dir, tok);
            else if ((t[0] == 'a' || t[0] == 'b' || t[0] == 'h') && isdigit((unsigned char)t[1]))
                copyBounded(tok, sizeof tok, t);
        }
        // A control this pad does not have is left out, and the rest of the list still works.
        if (strcmp(tok, "-") == 0) continue;
        size_t n = strlen(tok);
        if (used + (used ? 1 : 0) + n >= sizeof joined) {
            // Whole tokens only: what does not fit is left out, logged once.
            layoutNoteCut(layout, entry, t, strlen(t), PAD_TOKEN_MAX - 1);
            break;
        }
        if (used) joined[used++] = ',';
        // The terminator is copied along, so the joined text is complete after each token.
        memcpy(joined + used, tok, n + 1);
        used += n;
    }
    if (used) memcpy(out, joined, used + 1);
}

// --- Default tokens --------------------------------------------------------------------------

int inputIsP64Pad(SDL_GameController *gc) {
    const char *name = gc ? SDL_GameControllerName(gc) : nullptr;
    if (!name) return 0;
    // "P64" in the name settles it. Otherwise the name must contain "64" and neither X nor Y may
    // be bound.
    if (strstr(name, "P64")) return 1;
    return !buttonBound(gc, SDL_CONTROLLER_BUTTON_X) && !buttonBound(gc, SDL_CONTROLLER_BUTTON_Y) &&
           strstr(name, "64") != nullptr;
}

static void tokButton(SDL_GameController *gc, SDL_GameControllerButton b, char *out) {
    inputBindToken(out, SDL_GameControllerGetBindForButton(gc, b), 1);
}

// An alternate takes the place of a "-", else follows after a comma.
static void tokAppend(char *dst, const char *alt) {
    if (strcmp(alt, "-") == 0) return;
    if (strcmp(dst, "-") == 0) {
        copyBounded(dst, PAD_TOKEN_MAX, alt);
        return;
    }
    size_t n = strlen(dst);
    // An alternate that does not fit is left out whole, as a cut one could name another control.
    if (n + 1 + strlen(alt) < PAD_TOKEN_MAX) snprintf(dst + n, PAD_TOKEN_MAX - n, ",%s", alt);
}

// One row of a built-in map: an entry and the SDL button it takes.
typedef struct {
    // The entry's number in sPadMapNames.
    int entry;
    SDL_GameControllerButton b;
} PadButtonRow;

static void tokButtons(SDL_GameController *gc, const PadButtonRow *rows, size_t n, PadTokens t) {
    for (size_t i = 0; i < n; i++) tokButton(gc, rows[i].b, t[rows[i].entry]);
}

static void builtinP64(SDL_GameController *gc, PadTokens t) {
    // The left numbers are entries: 0 and 1 are "a" and "b", 3 is "start", 4 and 5 are "l" and
    // "r", and 10 to 13 are the D-pad directions.
    static const PadButtonRow buttons[] = {{0, SDL_CONTROLLER_BUTTON_A},          {1, SDL_CONTROLLER_BUTTON_B},
                   {3, SDL_CONTROLLER_BUTTON_START},      {4, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
                   {5, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER}, {10, SDL_CONTROLLER_BUTTON_DPAD_UP},
                   {11, SDL_CONTROLLER_BUTTON_DPAD_DOWN}, {12, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
                   {13, SDL_CONTROLLER_BUTTON_DPAD_RIGHT}};
    tokButtons(gc, buttons, sizeof buttons / sizeof buttons[0], t);
    const char *name = SDL_GameControllerName(gc);
    name = name ? name : "";
    char alt[PAD_TOKEN_MAX];
    inputAxisToken(gc, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1, t[2]);
    // For the pad named here the right trigger becomes c_down further below, so it must not also
    // act as "z".
    if (strcmp(name, "Pavrosta P64 Controller") != 0) {
        inputAxisToken(gc, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1, alt);
        tokAppend(t[2], alt);
    }
    // The four C directions are taken from the right stick, where the minus half of Y is up.
    inputAxisToken(gc, SDL_CONTROLLER_AXIS_RIGHTY, -1, t[6]);
    inputAxisToken(gc, SDL_CONTROLLER_AXIS_RIGHTY, 1, t[7]);
    inputAxisToken(gc, SDL_CONTROLLER_AXIS_RIGHTX, -1, t[8]);
    inputAxisToken(gc, SDL_CONTROLLER_AXIS_RIGHTX, 1, t[9]);
    inputAxisToken(gc, SDL_CONTROLLER_AXIS_LEFTX, 1, t[14]);
    inputAxisToken(gc, SDL_CONTROLLER_AXIS_LEFTY, -1, t[15]);
    // Pads known by their full name replace the four C entries just set, so this has to come after
    // the right stick's tokens.
    if (strcmp(name, "Pavrosta P64 Controller") == 0) {
        tokButton(gc, SDL_CONTROLLER_BUTTON_Y, t[6]);
        inputAxisToken(gc, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1, t[7]);
        tokButton(gc, SDL_CONTROLLER_BUTTON_X, t[8]);
        tokButton(gc, SDL_CONTROLLER_BUTTON_BACK, t[9]);
    } else if (strcmp(name, "8BitDo 64") == 0) {
        // These are raw joystick button numbers, written straight in without asking SDL's mapping.
        copyBounded(t[6], PAD_TOKEN_MAX, "b15");
        copyBounded(t[7], PAD_TOKEN_MAX, "b16");
        copyBounded(t[8], PAD_TOKEN_MAX, "b18");
        copyBounded(t[9], PAD_TOKEN_MAX, "b19");
    }
}

static void builtinXbox(SDL_GameController *gc, PadTokens t) {
    char alt[PAD_TOKEN_MAX];
    // Entries this map does not name, such as "a" and "b", keep the "-" that tokensClear put
    // there.
    inputAxisToken(gc, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1, t[2]);
    inputAxisToken(gc, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1, t[5]);
    tokButton(gc, SDL_CONTROLLER_BUTTON_START, t[3]);
    inputAxisToken(gc, SDL_CONTROLLER_AXIS_LEFTX, 1, t[14]);
    inputAxisToken(gc, SDL_CONTROLLER_AXIS_LEFTY, -1, t[15]);
    inputAxisToken(gc, SDL_CONTROLLER_AXIS_RIGHTX, 1, t[16]);
    inputAxisToken(gc, SDL_CONTROLLER_AXIS_RIGHTY, -1, t[17]);
    // Each shoulder button stands in two rows, once for changing the weapon (31, 32) and once for
    // the watch pages (37, 38).
    static const PadButtonRow buttons[] = {{18, SDL_CONTROLLER_BUTTON_DPAD_UP},       {19, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
                   {20, SDL_CONTROLLER_BUTTON_DPAD_LEFT},     {21, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
                   {26, SDL_CONTROLLER_BUTTON_X},             {27, SDL_CONTROLLER_BUTTON_A},
                   {31, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},  {32, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
                   {33, SDL_CONTROLLER_BUTTON_Y},             {34, SDL_CONTROLLER_BUTTON_B},
                   {35, SDL_CONTROLLER_BUTTON_LEFTSTICK},     {37, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
                   {38, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER}};
    tokButtons(gc, buttons, sizeof buttons / sizeof buttons[0], t);
    tokButton(gc, SDL_CONTROLLER_BUTTON_RIGHTSTICK, alt);
    // A click of either stick toggles crouching.
    tokAppend(t[35], alt);
    // Zooming in takes the left stick pushed up or the D-pad's up, and zooming out the opposite
    // directions.
    inputAxisToken(gc, SDL_CONTROLLER_AXIS_LEFTY, -1, t[41]);
    tokButton(gc, SDL_CONTROLLER_BUTTON_DPAD_UP, alt);
    tokAppend(t[41], alt);
    inputAxisToken(gc, SDL_CONTROLLER_AXIS_LEFTY, 1, t[42]);
    tokButton(gc, SDL_CONTROLLER_BUTTON_DPAD_DOWN, alt);
    tokAppend(t[42], alt);
    int type = (int)SDL_GameControllerGetType(gc);
    // Only for the types that inputPadFamily calls "ps"; elsewhere watch_objectives stays unbound.
    if (type == 3 || type == 4 || type == 7) tokButton(gc, SDL_CONTROLLER_BUTTON_BACK, t[39]);
}

static void tokensClear(PadTokens tokens) {
    for (int e = 0; e < PAD_MAP_ENTRIES; e++) copyBounded(tokens[e], PAD_TOKEN_MAX, "-");
}

void inputDefaultTokensBuiltin(SDL_GameController *gc, PadTokens tokens) {
    // Done before a builder runs, because builders fill only some entries and tokAppend expects
    // "-" where nothing is bound.
    tokensClear(tokens);
    if (!gc) return;
    if (inputIsP64Pad(gc))
        builtinP64(gc, tokens);
    else
        builtinXbox(gc, tokens);
}

static const char *tokensFromLayout(int slot, int li, SDL_GameController *gc, PadTokens tokens) {
    const PadLayout *l = &s_Layouts[li];
    for (int e = 0; e < PAD_MAP_ENTRIES; e++) {
        if (l->val[e][0])
            inputLayoutResolve(gc, l->val[e], tokens[e], li, e);
        else
            copyBounded(tokens[e], PAD_TOKEN_MAX, "-");
    }
    // A caller may pass a slot out of range just to read the tokens; then no tag is changed.
    if (slot >= 0 && slot < PAD_SLOTS) s_PadIsP64[slot] = l->isP64;
    return l->name;
}

const char *inputDefaultTokensForSlot(int slot, SDL_GameController *gc, PadTokens tokens) {
    if (s_LayoutCount < 0) inputLoadLayouts();
    bool isSlot = slot >= 0 && slot < PAD_SLOTS;
    if (isSlot && s_PadLayoutWant[slot][0]) {
        int want = inputLayoutWantIndex(slot);
        // A wanted layout is taken without testing its match terms, so a player can use one made
        // for another controller.
        if (want >= 0) return tokensFromLayout(slot, want, gc, tokens);
        portConLogf("qv: input: player %d asked for layout '%s' and there is no such layout - using the first match\n",
                    slot + 1, s_PadLayoutWant[slot]);
    }
    // Load order decides between several matches. A null controller matches none and ends at the
    // built-in map, where all entries are "-".
    for (int i = 0; i < s_LayoutCount; i++)
        if (inputLayoutMatches(&s_Layouts[i], gc)) return tokensFromLayout(slot, i, gc, tokens);
    // Clears a tag left by an earlier layout, since the built-in map comes from no layout.
    if (isSlot) s_PadIsP64[slot] = 0;
    inputDefaultTokensBuiltin(gc, tokens);
    return kBuiltinName;
}

// --- Raw fallback -----------------------------------------------------------------------------

int inputRawFallbackLacks(int slot, SDL_Joystick *joy, int row) {
    // Without a joystick nothing counts as lacking, so the full fallback is given.
    if (!joy || row < 0 || row >= 18) return 0;
    PadMapEntry e;
    inputParseMapToken(sPadRawFallback[row], &e);
    int have = e.kind == 'b' ? SDL_JoystickNumButtons(joy) : e.kind == 'h' ? SDL_JoystickNumHats(joy)
                                                                            : SDL_JoystickNumAxes(joy);
    // Indexes start at 0, so "b9" needs ten buttons.
    if (e.idx >= have) return 1;
    // Rows 16 and 17 are look_x and look_y. Both are dropped when there are fewer than four axes,
    // even though "a2+" alone would exist with three, and also when the slot's stick mode is raw,
    // or calibrated with a stored calibration.
    if (row >= 16) {
        if (SDL_JoystickNumAxes(joy) < 4) return 1;
        if (slot >= 0 && slot < PAD_SLOTS &&
            (s_PadStickMode[slot] == PAD_STICK_RAW ||
             (s_PadStickMode[slot] == PAD_STICK_CALIBRATED && g_PadOpt.calibSet[slot])))
            return 1;
    }
    return 0;
}

void inputRawFallbackTokens(int slot, PadTokens tokens) {
    tokensClear(tokens);
    SDL_Joystick *joy = (slot >= 0 && slot < PAD_SLOTS) ? s_Joys[slot] : nullptr;
    // The row number serves as the entry number here.
    for (int r = 0; r < 18; r++)
        if (!inputRawFallbackLacks(slot, joy, r)) copyBounded(tokens[r], PAD_TOKEN_MAX, sPadRawFallback[r]);
    // The second stick also works as the C buttons: c_up becomes "b6,a3-", or just "a3-" on a
    // joystick without button 6.
    if (joy && SDL_JoystickNumAxes(joy) >= 4) {
        tokAppend(tokens[6], "a3-");
        tokAppend(tokens[7], "a3+");
        tokAppend(tokens[8], "a2-");
        tokAppend(tokens[9], "a2+");
    }
}

// --- Display names ----------------------------------------------------------------------------

int inputPadStyle(SDL_GameController *gc) {
    // The result picks a column in the name tables below. Types 11 to 13 count as style 2 here,
    // though inputPadFamily calls them "other".
    switch (gc ? (int)SDL_GameControllerGetType(gc) : 0) {
    case 3:
    case 4:
    case 7:
        return 1;
    case 5:
    case 11:
    case 12:
    case 13:
        return 2;
    default:
        return 0;
    }
}

const char *inputPadButtonName(int style, int button) {
    // Rows follow SDL's order A, B, X, Y, and columns are the styles 0 to 2.
    static const char *const kFace[4][3] = {
        {"A", "Cross", "B"}, {"B", "Circle", "A"}, {"X", "Square", "Y"}, {"Y", "Triangle", "X"}};
    static const char *const kRest[][3] = {
        {"Back", "Share", "Minus"},
        {"Guide", "PS", "Home"},
        {"Start", "Options", "Plus"},
        {"L stick click", "L3", "L stick click"},
        {"R stick click", "R3", "R stick click"},
        {"LB", "L1", "L"},
        {"RB", "R1", "R"},
    };
    static const char *const kDpad[4] = {"D-Pad Up", "D-Pad Down", "D-Pad Left", "D-Pad Right"};
    // In SDL's order, where the second paddle is the one marked P3.
    static const char *const kPaddles[4] = {"P1", "P3", "P2", "P4"};
    if (style < 0 || style > 2) style = 0;
    if (button >= SDL_CONTROLLER_BUTTON_A && button <= SDL_CONTROLLER_BUTTON_Y) {
        // With this hint on, which is the default passed here, SDL reports these pads by the
        // printed label, so its A is the button marked A. With the hint off it goes by position,
        // and the third column gives the label found there.
        if (style == 2 && SDL_GetHintBoolean(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, SDL_TRUE))
            return kFace[button][0];
        return kFace[button][style];
    }
    if (button >= SDL_CONTROLLER_BUTTON_BACK && button <= SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)
        return kRest[button - SDL_CONTROLLER_BUTTON_BACK][style];
    if (button >= SDL_CONTROLLER_BUTTON_DPAD_UP && button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT)
        return kDpad[button - SDL_CONTROLLER_BUTTON_DPAD_UP];
    if (button == SDL_CONTROLLER_BUTTON_MISC1) return style == 1 ? "Mic" : style == 2 ? "Capture" : "Share";
    if (button >= SDL_CONTROLLER_BUTTON_PADDLE1 && button <= SDL_CONTROLLER_BUTTON_PADDLE4)
        return kPaddles[button - SDL_CONTROLLER_BUTTON_PADDLE1];
    if (button == SDL_CONTROLLER_BUTTON_TOUCHPAD) return "Touchpad";
    // Null means there is no name to show; bindingOwner passes over such buttons.
    return nullptr;
}

const char *inputPadAxisName(int style, int axis, int dir) {
    static const char *const kSticks[4][2] = {{"L stick Left", "L stick Right"},
                                              {"L stick Up", "L stick Down"},
                                              {"R stick Left", "R stick Right"},
                                              {"R stick Up", "R stick Down"}};
    static const char *const kTriggers[2][3] = {{"LT", "L2", "ZL"}, {"RT", "R2", "ZR"}};
    if (style < 0 || style > 2) style = 0;
    // Axes 0 to 3 are the sticks, with minus being left or up. The triggers below have one name
    // whatever the direction.
    if (axis >= 0 && axis < 4) return kSticks[axis][dir < 0 ? 0 : 1];
    if (axis == 4 || axis == 5) return kTriggers[axis - 4][style];
    return nullptr;
}

static int bindIsRaw(SDL_GameControllerButtonBind b, const PadMapEntry *e) {
    if (e->kind == 'b') return b.bindType == SDL_CONTROLLER_BINDTYPE_BUTTON && b.value.button == e->idx;
    // Only the axis number is compared; the caller works out the direction.
    if (e->kind == 'a') return b.bindType == SDL_CONTROLLER_BINDTYPE_AXIS && b.value.axis == e->idx;
    if (e->kind == 'h')
        return b.bindType == SDL_CONTROLLER_BINDTYPE_HAT && b.value.hat.hat == e->idx && (b.value.hat.hat_mask & e->dir);
    return 0;
}

// What names a binding of a controller slot: the SDL button or axis bound
// to that raw control (*axisDir the axis half), -1 when none.
static int bindingOwner(int slot, const PadMapEntry *e, int *isAxis, int *axisDir) {
    SDL_GameController *gc = s_Pads[slot];
    *isAxis = 0;
    *axisDir = 1;
    if (e->kind == 'b' || e->kind == 'h') {
        // Buttons come before axes. A raw button whose SDL button has no display name is passed
        // over, so it may still be found as an axis below.
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++)
            if (bindIsRaw(SDL_GameControllerGetBindForButton(gc, (SDL_GameControllerButton)b), e) &&
                (e->kind == 'h' || inputPadButtonName(0, b)))
                return b;
        // Hats are matched with buttons only.
        if (e->kind == 'h') return -1;
    }
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; a++) {
        if (!bindIsRaw(SDL_GameControllerGetBindForAxis(gc, (SDL_GameControllerAxis)a), e)) continue;
        *isAxis = 1;
        int dir = e->kind == 'a' ? e->dir : 1;
        // Undoes what inputAxisToken did: with "lefty:a1~" the raw "a1+" is the stick's up half,
        // so the direction becomes -1.
        if (e->kind == 'a' && inputAxisInverted(gc, (SDL_GameControllerAxis)a)) dir = -dir;
        *axisDir = dir;
        return a;
    }
    return -1;
}

static const PadMapEntry *slotBinding(int slot, int entry) {
    if (slot < 0 || slot >= PAD_SLOTS || entry < 0 || entry >= PAD_MAP_ENTRIES || !s_Pads[slot]) return nullptr;
    const PadMapEntry *e = &s_PadMap[slot][entry];
    // An unbound entry gives null just like a bad index, so callers have one case to test.
    // Alternates are not looked at.
    return e->kind ? e : nullptr;
}

int inputMapEntryFriendly(int slot, int entry, char *buf) {
    const PadMapEntry *e = slotBinding(slot, entry);
    if (!e || !buf) return 0;
    if (e->kind == 'h') {
        // A hat is named by its own direction, without asking SDL which button it is bound to. The
        // buffer must hold 32 characters, here and in inputBindingSdlName.
        snprintf(buf, 32, "D-Pad %s", (e->dir & 1) ? "Up" : (e->dir & 4) ? "Down" : (e->dir & 8) ? "Left" : "Right");
        return 1;
    }
    int isAxis, dir;
    int owner = bindingOwner(slot, e, &isAxis, &dir);
    if (owner < 0) return 0;
    int style = inputPadStyle(s_Pads[slot]);
    const char *name = isAxis ? inputPadAxisName(style, owner, dir) : inputPadButtonName(style, owner);
    if (!name) return 0;
    snprintf(buf, 32, "%s", name);
    return 1;
}

int inputMapEntrySdlName(int slot, int entry, char *buf) { return inputBindingSdlName(slot, slotBinding(slot, entry), buf); }

int inputBindingSdlName(int slot, const PadMapEntry *e, char *buf) {
    // A null binding is accepted, so slotBinding's result can be passed on directly.
    if (slot < 0 || slot >= PAD_SLOTS || !s_Pads[slot] || !e || !e->kind || !buf) return 0;
    if (e->kind == 'h') {
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++)
            if (bindIsRaw(SDL_GameControllerGetBindForButton(s_Pads[slot], (SDL_GameControllerButton)b), e)) {
                snprintf(buf, 32, "%s", SDL_GameControllerGetStringForButton((SDL_GameControllerButton)b));
                return 1;
            }
        // Zero tells entryValue to write the raw token in place of a name.
        return 0;
    }
    // Unlike in bindingOwner, a button counts here even without a display name, since SDL's own
    // name is what gets written.
    if (e->kind == 'b')
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++)
            if (bindIsRaw(SDL_GameControllerGetBindForButton(s_Pads[slot], (SDL_GameControllerButton)b), e)) {
                snprintf(buf, 32, "%s", SDL_GameControllerGetStringForButton((SDL_GameControllerButton)b));
                return 1;
            }
    int isAxis, dir;
    int owner = bindingOwner(slot, e, &isAxis, &dir);
    if (owner < 0 || !isAxis) return 0;
    // Gives text that inputLayoutResolve can read back: raw "a1-" on a pad with "lefty:a1" becomes
    // "lefty-".
    snprintf(buf, 32, "%s%c", SDL_GameControllerGetStringForAxis((SDL_GameControllerAxis)owner), dir < 0 ? '-' : '+');
    return 1;
}

int inputAxisTriggerByMapping(int slot, int rawAxis) {
    if (slot < 0 || slot >= PAD_SLOTS || !s_Pads[slot]) return -1;
    int stick = 0;
    for (int a = 0; a <= 5; a++) {
        SDL_GameControllerButtonBind b = SDL_GameControllerGetBindForAxis(s_Pads[slot], (SDL_GameControllerAxis)a);
        if (b.bindType != SDL_CONTROLLER_BINDTYPE_AXIS || b.value.axis != rawAxis) continue;
        // Axes 4 and 5 are the triggers. The loop goes on after a stick match, so a raw axis bound
        // to both counts as a trigger; -1 means it is bound to neither.
        if (a >= 4) return 1;
        stick = 1;
    }
    return stick ? 0 : -1;
}

int inputCapIsControl(int entry, const PadMapEntry *binding) {
    if (!binding || entry < 0 || entry >= PAD_MAP_ENTRIES) return 0;
    // Compares buttons only. Hat and axis bindings can match solely through the raw fallback row
    // below.
    auto same = [&](const PadMapEntry &e) { return e.kind == 'b' && binding->kind == 'b' && e.idx == binding->idx; };
    if (same(s_PadMap[0][entry])) return 1;
    for (const auto &alt : s_PadMapAlt[0][entry])
        if (same(alt)) return 1;
    // The fallback speaks for the first player only while there is no game controller and no
    // custom map, and it has rows for entries 0 to 17 alone.
    if (s_Pads[0] || s_PadMapCustom[0] || entry >= 18) return 0;
    PadMapEntry row;
    inputParseMapToken(sPadRawFallback[entry], &row);
    if (row.kind != binding->kind || row.idx != binding->idx) return 0;
    // A hat needs a shared direction bit; an axis matches whichever half is used.
    return row.kind != 'h' || (row.dir & binding->dir) != 0;
}

// --- Stored maps and styles ----------------------------------------------------------------------

void inputPadWriteVals(int slot, const char *const lists[PAD_MAP_ENTRIES]) {
    if (slot < 0 || slot >= PAD_SLOTS) return;
    // Static, as the pointers in keyPtrs lead into it until the write below. The next call
    // overwrites it.
    static char keys[PAD_MAP_ENTRIES][32];
    const char *keyPtrs[PAD_MAP_ENTRIES], *vals[PAD_MAP_ENTRIES];
    for (int e = 0; e < PAD_MAP_ENTRIES; e++) {
        // A missing or empty list is stored as "-", which unbinds the entry and, through
        // inputSetMapList, marks the slot as custom.
        const char *list = lists && lists[e] && lists[e][0] ? lists[e] : "-";
        inputSetMapList(slot, e, list, 1);
        snprintf(keys[e], sizeof keys[e], "pad%d_%s", slot + 1, sPadMapNames[e]);
        keyPtrs[e] = keys[e];
        vals[e] = list;
    }
    portIniWriteStrs("[input]", keyPtrs, vals, PAD_MAP_ENTRIES);
    // The map now comes from stored values and no longer from seeded defaults.
    s_PadMapSeeded[slot] = 0;
}

void inputSlotStyleSet(int slot, int style) {
    if (slot < 0 || slot >= PAD_SLOTS) return;
    // Any style outside the table is stored as "auto".
    const char *value = (style >= 0 && style < PAD_STYLE_COUNT) ? sPadStyleNames[style] : "auto";
    char key[32];
    if (s_PadRaphnet[slot]) {
        // s_PadRaphnet counts from 1, with 0 for none, so a value of 1 gives raphnet0_style, while
        // player slot 0 gives pad1_style.
        int c = s_PadRaphnet[slot] - 1;
        s_RaphnetStyle[c] = style;
        snprintf(key, sizeof key, "raphnet%d_style", c);
    } else {
        s_PadStyle[slot] = style;
        snprintf(key, sizeof key, "pad%d_style", slot + 1);
    }
    portVideoIniSetKey(key, value);
}

// --- SDL mapping database ----------------------------------------------------------------------

int inputLoadMappingDb(void) {
    FILE *f = fopen(portRootPath("gamecontrollerdb.txt"), "rb");
    // A missing file has its own result, -2, so that it can be told from a failed read, -1.
    // Otherwise the result is the number of mappings added.
    if (!f) return -2;
    char *data = nullptr;
    size_t len = 0, cap = 0;
    char chunk[4096];
    size_t n;
    bool failed = false;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (len + n > cap) {
            // Doubling keeps the copies few: the first full chunk makes room for 8192 bytes, and
            // the third raises that to 24576.
            cap = (len + n) * 2;
            // The result goes into its own variable, because a failed realloc leaves the old block
            // alive and it still has to be freed.
            char *grown = (char *)realloc(data, cap);
            if (!grown) {
                failed = true;
                break;
            }
            data = grown;
        }
        memcpy(data + len, chunk, n);
        len += n;
    }
    // The error state must be read before the file is closed.
    failed = failed || ferror(f);
    fclose(f);
    if (failed) {
        free(data);
        // Leaves a reason for callers that print SDL's error text, as they can when SDL itself
        // refuses the mappings.
        SDL_SetError("cannot read gamecontrollerdb.txt");
        return -1;
    }
    // SDL reads straight from this memory, so it is freed only after the call; the last argument
    // makes SDL close the stream itself.
    int added = SDL_GameControllerAddMappingsFromRW(SDL_RWFromConstMem(data ? data : "", (int)len), 1);
    free(data);
    inputBindsChanged(); // an open controller may have a new mapping
    return added < 0 ? -1 : added;
}
