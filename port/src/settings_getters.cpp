// Display settings and their getters (minimal: a few [display] values held
// in memory with their defaults; the field of view is kept as the vertical
// angle and shown at 16:9 as the settings file does).
#include "port_settings.h"

#include <math.h>
#include <string.h>
#include <strings.h>

// Keeps the display options in memory and serves them as integers under keys that ignore case.
// Plain options sit in a table, while the field of view is one vertical angle behind both fov and
// hfov_wide, so setting either changes the other. An unknown key or a null pointer gives 0 and
// changes nothing.
typedef struct {
    const char *key;
    int value;
} DisplayVal;

static DisplayVal sDisplayVals[] = {
    {"vsync", 1},
    {"maxfps", 120},
    {"show_fps", 0},
    {"tickhz", 60},
};
#define DISPLAY_VAL_COUNT ((int)(sizeof sDisplayVals / sizeof sDisplayVals[0]))

#define FOV_DEFAULT 60.0
#define FOV_MIN 40.0
#define FOV_MAX 120.0
#define DEG_PER_RAD (180.0 / 3.14159265358979323846)

static double sCfgFov = FOV_DEFAULT;  // vertical, degrees

static DisplayVal *displayVal(const char *key) {
    for (int i = 0; i < DISPLAY_VAL_COUNT; i++)
        if (strcasecmp(sDisplayVals[i].key, key) == 0) return &sDisplayVals[i];
    return nullptr;
}

static double hfovWideOf(double fov) { return 2.0 * atan(tan(fov / 2.0 / DEG_PER_RAD) * 16.0 / 9.0) * DEG_PER_RAD; }

int portVideoOptionGet(const char *key, int *out) {
    if (!key || !out) return 0;
    if (strcasecmp(key, "fov") == 0) {
        *out = (int)lround(sCfgFov);
        return 1;
    }
    // The default is pinned to 90 because its true width, about 91.5, would round to 91.
    if (strcasecmp(key, "hfov_wide") == 0) {
        *out = sCfgFov == FOV_DEFAULT ? 90 : (int)lround(hfovWideOf(sCfgFov));
        return 1;
    }
    DisplayVal *d = displayVal(key);
    if (!d) return 0;
    *out = d->value;
    return 1;
}

int portVideoOptionSet(const char *key, int value) {
    if (!key) return 0;
    if (strcasecmp(key, "fov") == 0 || strcasecmp(key, "hfov_wide") == 0) {
        double fov = value;
        if (strcasecmp(key, "hfov_wide") == 0)
            fov = value == 90 ? FOV_DEFAULT : 2.0 * atan(0.5625 * tan(value / 2.0 / DEG_PER_RAD)) * DEG_PER_RAD;
        // Snaps near misses to exactly 60, since the getter tests for equality: an hfov_wide of 91
        // gives about 59.6 here, is stored as 60 and reads back as 90.
        if (fabs(fov - FOV_DEFAULT) < 0.5) fov = FOV_DEFAULT;
        sCfgFov = fov < FOV_MIN ? FOV_MIN : fov > FOV_MAX ? FOV_MAX : fov;
        return 1;
    }
    DisplayVal *d = displayVal(key);
    if (!d) return 0;
    d->value = value;
    return 1;
}

// Bypasses the pinned 90, so the default angle gives 915.
int portVideoHfovWideTrueTenths(void) { return (int)lround(hfovWideOf(sCfgFov) * 10.0); }

void portConsoleSpace(int *w, int *h) {
    if (w) *w = 640;
    if (h) *h = 480;
}
