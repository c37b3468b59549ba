// The option registry (minimal: a few rows of the full table, with the
// generic operations the console uses). Every behaviour is driven by the row
// data, so rows can be added without touching the operations.
#include "port_settings.h"

#include <stdio.h>
#include <string.h>

// Describes each option as a table row and lets callers list, read, print, parse and save options
// by row index. The rows hold no current values: reads go through optLive to portVideoOptionGet,
// and portOptSetIni parses text by the row's kind, hands the number to portVideoOptionSet and then
// saves. A row whose key the getter does not know is still listed but counts as unavailable and is
// left out of saving.
static const int32_t sMaxfpsValues[] = {-1, 0, 30, 40, 50, 60, 75, 90, 100, 120,
                                        144, 165, 180, 200, 240, 280, 300, 320, 360};
// Runs parallel to sMaxfpsValues, so both arrays need the same length and order: "Hardware" at
// index 0 stands for -1.
static const char *const sMaxfpsText[] = {
    "Hardware\n", "Uncapped\n", "30\n", "40\n", "50\n", "60\n", "75\n", "90\n", "100\n", "120\n",
    "144\n", "165\n", "180\n", "200\n", "240\n", "280\n", "300\n", "320\n", "360\n"};
#define MAXFPS_ENTRIES ((int32_t)(sizeof sMaxfpsValues / sizeof sMaxfpsValues[0]))

// For a list row the min field holds the number of entries, not a lower bound. Tenths rows store
// ten times the shown number, so 5 to 100 means 0.5 to 10.0.
static const PortOpt sOpts[] = {
    {"vsync", "[display]", "VSync\n", PORTOPT_CAT_DISPLAY, PORTOPT_TOGGLE, 0, 1, 1, "", 0, nullptr, nullptr, nullptr},
    {"maxfps", "[display]", "Max FPS\n", PORTOPT_CAT_DISPLAY, PORTOPT_LIST, MAXFPS_ENTRIES, 0, 0, "", 0,
     sMaxfpsValues, sMaxfpsText, nullptr},
    {"hfov_wide", "[display]", "Field of View\n", PORTOPT_CAT_DISPLAY, PORTOPT_RANGE, 70, 140, 5, "", 0, nullptr,
     nullptr, nullptr},
    {"show_fps", "[display]", "FPS Counter\n", PORTOPT_CAT_GAMEPLAY, PORTOPT_TOGGLE, 0, 1, 1, "", 0, nullptr, nullptr,
     nullptr},
    {"mouse_sens_x", "[input]", "Sensitivity X\n", PORTOPT_CAT_MOUSE, PORTOPT_TENTHS, 5, 100, 5, "", 0, nullptr,
     nullptr, nullptr},
};
#define OPT_COUNT ((int)(sizeof sOpts / sizeof sOpts[0]))

// Indexed by category number, so the order must follow the PORTOPT_CAT_ values.
static const char *const sCategoryLabels[PORTOPT_CAT_COUNT] = {"Display\n", "Gameplay\n", "Mouse\n", "Controller\n",
                                                               "Audio\n"};

static bool optIndexOk(int i) { return i >= 0 && i < OPT_COUNT; }

static int asciiLower(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

static bool asciiIEq(const char *a, const char *b) {
    while (*a && asciiLower((unsigned char)*a) == asciiLower((unsigned char)*b)) a++, b++;
    // The loop stops at the end of a or at the first difference, so this last test succeeds only
    // when both strings end together.
    return asciiLower((unsigned char)*a) == asciiLower((unsigned char)*b);
}

// Label equality ignoring case and the label's own line break.
static bool labelIEq(const char *label, const char *text) {
    size_t n = strcspn(label, "\n");
    if (strlen(text) != n) return false;
    for (size_t k = 0; k < n; k++)
        if (asciiLower((unsigned char)label[k]) != asciiLower((unsigned char)text[k])) return false;
    return true;
}

int portOptCount(void) { return OPT_COUNT; }
int portOptCategoryCount(void) { return PORTOPT_CAT_COUNT; }
int portOptCategoryOf(int i) { return optIndexOk(i) ? sOpts[i].category : -1; }
const char *portOptCategoryLabel(int cat) {
    return (cat >= 0 && cat < PORTOPT_CAT_COUNT) ? sCategoryLabels[cat] : "?\n";
}
const char *portOptLabel(int i) { return optIndexOk(i) ? sOpts[i].label : "?"; }
// A bad index gives nullptr here, unlike the label and section getters, which return a string.
const char *portOptKey(int i) { return optIndexOk(i) ? sOpts[i].key : nullptr; }
const char *portOptSection(int i) { return optIndexOk(i) ? sOpts[i].section : ""; }

int portOptFind(const char *key) {
    if (!key) return -1;
    // The alias is replaced before the scan, so both spellings give the same result.
    if (asciiIEq(key, "hw_mipmaps")) key = "mipmaps";
    for (int i = 0; i < OPT_COUNT; i++)
        if (asciiIEq(sOpts[i].key, key)) return i;
    return -1;
}

// The live value comes from the part that owns the key.
static bool optLive(int i, int *out) {
    int v = 0;
    if (!optIndexOk(i) || !portVideoOptionGet(sOpts[i].key, &v)) return false;
    *out = v;
    return true;
}

int portOptAvailable(int i) {
    int v;
    return optLive(i, &v) ? 1 : 0;
}

// An unavailable row also gives 0; portOptAvailable tells that apart from a live 0.
int portOptGet(int i) {
    int v = 0;
    return optLive(i, &v) ? v : 0;
}

int portOptValueIni(int i, char *buf, int n) {
    int v;
    if (!buf || n <= 0) return 0;
    // Cleared before the lookup so that a failed call leaves an empty string.
    buf[0] = '\0';
    if (!optLive(i, &v)) return 0;
    const PortOpt *o = &sOpts[i];
    if (o->kind == PORTOPT_LIST && o->iniText) {
        // A list value that matches no entry with a text falls through and is printed as a plain
        // number.
        for (int e = 0; e < o->min; e++) {
            if (o->values[e] == v && o->iniText[e]) {
                snprintf(buf, n, "%s", o->iniText[e]);
                return 1;
            }
        }
    }
    if (o->kind == PORTOPT_TENTHS) {
        // The sign is split off first because -5 / 10 is 0 and would lose it; -5 prints as "-0.5".
        int a = v < 0 ? -v : v;
        snprintf(buf, n, "%s%d.%d", v < 0 ? "-" : "", a / 10, a % 10);
    } else {
        snprintf(buf, n, "%d", v);
    }
    return 1;
}

int portOptRangeText(int i, char *buf, int n) {
    if (!buf || n <= 0) return 0;
    buf[0] = '\0';
    if (!optIndexOk(i)) return 0;
    const PortOpt *o = &sOpts[i];
    int len = 0;
    switch (o->kind) {
    case PORTOPT_TOGGLE: len = snprintf(buf, n, "on | off"); break;
    case PORTOPT_LIST:
        len = snprintf(buf, n, "one of:");
        // snprintf returns the length it wanted, so len can pass n; stopping there keeps n - len
        // positive.
        for (int e = 0; e < o->min && len < n; e++) {
            if (o->iniText && o->iniText[e]) len += snprintf(buf + len, n - len, " %s", o->iniText[e]);
            else len += snprintf(buf + len, n - len, " %d", (int)o->values[e]);
        }
        break;
    case PORTOPT_TENTHS:
        len = snprintf(buf, n, "%d.%d..%d.%d", (int)o->min / 10, (int)o->min % 10, (int)o->max / 10, (int)o->max % 10);
        break;
    case PORTOPT_RANGE: len = snprintf(buf, n, "%d..%d step %d", (int)o->min, (int)o->max, (int)o->step); break;
    default: break;
    }
    // Turns a wanted length into the stored one: with n = 8, "one of:" fills the buffer, a further
    // " 30" raises len to 10, and 7 is returned.
    return len < n ? len : n - 1;
}

// Tenths syntax: optional sign, digits, an optional point and digits (only
// the first counts), an optional '%', then only blanks; at least one digit.
static bool optParseTenths(const char *s, int *tenths) {
    int sign = 1;
    long whole = 0;
    int frac = 0;
    bool digits = false;
    // The sign is kept apart and applied to the whole sum at the end, so "-0.5" gives -5.
    if (*s == '+' || *s == '-') sign = (*s++ == '-') ? -1 : 1;
    while (*s >= '0' && *s <= '9') {
        if (whole < 100000000) whole = whole * 10 + (*s - '0');
        digits = true;
        s++;
    }
    if (*s == '.') {
        s++;
        // Further decimals are skipped, not rounded: "0.75" gives 7.
        if (*s >= '0' && *s <= '9') frac = *s - '0';
        while (*s >= '0' && *s <= '9') {
            digits = true;
            s++;
        }
    }
    if (*s == '%') s++;
    while (*s == ' ' || *s == '\t') s++;
    // Digits on either side of the point are enough, so ".5" gives 5 and "5." gives 50, while a
    // lone "." is refused.
    if (*s || !digits) return false;
    *tenths = sign * (int)(whole * 10 + frac);
    return true;
}

// Writes *out only when it returns true.
static bool optParseText(const PortOpt *o, const char *text, int *out) {
    int t;
    switch (o->kind) {
    case PORTOPT_TOGGLE: {
        static const char *const on[] = {"on", "1", "true", "yes"};
        static const char *const off[] = {"off", "0", "false", "no"};
        for (int k = 0; k < 4; k++) {
            if (asciiIEq(text, on[k])) return *out = 1, true;
            if (asciiIEq(text, off[k])) return *out = 0, true;
        }
        return false;
    }
    case PORTOPT_LIST:
        // Ini words are tried first, then the labels without their line break, then a number.
        for (int e = 0; e < o->min; e++)
            if (o->iniText && o->iniText[e] && asciiIEq(o->iniText[e], text)) return *out = o->values[e], true;
        for (int e = 0; e < o->min; e++)
            if (o->valueText && o->valueText[e] && labelIEq(o->valueText[e], text)) return *out = o->values[e], true;
        // The number need not be in the list: "45" gives 45, and "144.9" loses its fraction and
        // gives 144.
        if (!optParseTenths(text, &t)) return false;
        *out = t / 10;
        return true;
    case PORTOPT_TENTHS:
        if (!optParseTenths(text, &t) || t < o->min || t > o->max) return false;
        *out = t;
        return true;
    case PORTOPT_RANGE:
        // Bounds are checked after the fraction is dropped, so with 70 to 140 "140.9" passes as
        // 140 and "69.9" fails as 69.
        if (!optParseTenths(text, &t) || t / 10 < o->min || t / 10 > o->max) return false;
        *out = t / 10;
        return true;
    default: return false;
    }
}

// Returns 1 once the value is set, whatever becomes of the save. Bad text is refused before
// anything changes.
int portOptSetIni(int i, const char *text) {
    int v;
    if (!optIndexOk(i) || !text || !*text) return 0;
    if (!optParseText(&sOpts[i], text, &v)) return 0;
    if (!portVideoOptionSet(sOpts[i].key, v)) return 0;
    // Must follow the set, because saving reads the live values back; an hfov_wide entered as 91
    // is therefore passed on as 90.
    portOptSave();
    return 1;
}

// Each section is rewritten once with every available row it holds.
void portOptSave(void) {
    // A row with a section missing from this list is never written, so a new section has to be
    // added here too.
    static const char *const sections[] = {"[display]", "[input]"};
    char texts[OPT_COUNT][24];
    const char *keys[OPT_COUNT];
    const char *vals[OPT_COUNT];
    for (const char *section : sections) {
        // n counts only the rows kept, so the arrays stay packed and a row that fails leaves its
        // slot to the next one.
        int n = 0;
        for (int i = 0; i < OPT_COUNT; i++) {
            if (strcmp(sOpts[i].section, section) != 0) continue;
            if (!portOptValueIni(i, texts[n], sizeof texts[n])) continue;
            keys[n] = sOpts[i].key;
            // Points into the local texts array, so the strings last only until this function
            // returns.
            vals[n] = texts[n];
            n++;
        }
        // A section without available rows is not passed on at all.
        if (n > 0) portIniWriteStrs(section, keys, vals, n);
    }
}
