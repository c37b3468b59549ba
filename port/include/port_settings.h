// Settings: the settings file (qvmp.ini), the option registry that describes
// every setting a user can change, and the getters through which the rest of
// the program reads and changes display settings.
#pragma once

#include <stdint.h>

// --- Settings file -------------------------------------------------------

// Writes n key=value pairs into one section (names include the brackets,
// "[display]"); 1 when the file was written, 0 otherwise.
int portIniWriteStrs(const char *section, const char *const *keys, const char *const *vals, int n);
// Sets one setting from text and stores it: 1 taken, -1 a bind value was
// refused, 0 the key is unknown.
int portVideoIniSetKey(const char *key, const char *value);
// The setting's current text in buf (at most n bytes): 1 found, 0 not found.
int portVideoIniGetKey(const char *key, char *buf, int n);

// --- Option registry -----------------------------------------------------

enum PortOptKind {
    PORTOPT_TOGGLE = 0,
    PORTOPT_LIST = 1,
    PORTOPT_RANGE = 2,
    PORTOPT_TENTHS = 3,
};

enum PortOptCategory {
    PORTOPT_CAT_DISPLAY = 0,
    PORTOPT_CAT_GAMEPLAY = 1,
    PORTOPT_CAT_MOUSE = 2,
    PORTOPT_CAT_CONTROLLER = 3,
    PORTOPT_CAT_AUDIO = 4,
    PORTOPT_CAT_COUNT = 5,
};

// One registry row. The registry holds no values: the row names a key and
// the value lives with the part that owns the key. Texts end with a line
// break, as the game's menu texts do.
typedef struct PortOpt {
    const char *key;
    const char *section;  // "[display]" or "[input]"
    const char *label;
    int32_t category;     // PortOptCategory
    int32_t kind;         // PortOptKind
    int32_t min;          // range, tenths: lowest value; list: entry count
    int32_t max;
    int32_t step;
    const char *suffix;
    int32_t base;         // list of fractions: full scale; else 0
    const int32_t *values;
    const char *const *valueText;
    const char *const *iniText;
} PortOpt;

int portOptCount(void);
int portOptCategoryCount(void);
int portOptCategoryOf(int i);
const char *portOptCategoryLabel(int cat);
const char *portOptLabel(int i);
const char *portOptKey(int i);
const char *portOptSection(int i);
// Row index of key (ASCII case ignored, hw_mipmaps read as mipmaps); -1 none.
int portOptFind(const char *key);
int portOptAvailable(int i);
int portOptGet(int i);
// The live value as written to the file; 0 when unavailable.
int portOptValueIni(int i, char *buf, int n);
// The accepted values, for the console; returns the text's length.
int portOptRangeText(int i, char *buf, int n);
// Parses text, sets and saves; 1 when taken, 0 when refused.
int portOptSetIni(int i, const char *text);
void portOptSave(void);

// --- Display settings and getters ----------------------------------------

// Current value of a [display] key: 1 and *out, or 0 for a key it does not know.
int portVideoOptionGet(const char *key, int *out);
// Applies a value: 1 when applied, 0 when the key is not a display option.
int portVideoOptionSet(const char *key, int value);
// The 16:9 horizontal field of view in tenths of a degree.
int portVideoHfovWideTrueTenths(void);
// The console's virtual screen in pixels.
void portConsoleSpace(int *w, int *h);
