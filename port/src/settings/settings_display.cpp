// Display settings: the live [display] values, how one key's text enters
// them, how a change made while the game runs reaches the renderer, the
// window, the tick model and the audio, the derived renderer values
// (anti-aliasing, texture filter, mipmaps), the tick's coupling to the frame
// cap, and the list of selectable resolutions.
#include "port_settings.h"
#include "settings_internal.h"

#include "port_console.h"
#include "port_env.h"
#include "gfx/gfx_pc.h"
#include "game/core/frametiming.h"
#include "port_hwpace.h"
#include "game/menu/menuopts.h"
#include "port_texpack.h"

#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

// --- Live values ------------------------------------------------------------------

s32 s_CfgWindowW, s_CfgWindowH, s_CfgWindowX, s_CfgWindowY, s_CfgWindowDisplay;
// Holds 0 for windowed, 1 for borderless fullscreen and 2 for exclusive. The parser folds other
// numbers into these three, and the resolution functions below branch on them.
s32 s_CfgFullscreen;
s32 s_CfgExclW, s_CfgExclH, s_CfgExclusiveResPicked;
s32 s_CfgWidescreen, s_CfgMsaa, s_CfgAnisotropy, s_CfgFilter2D, s_CfgLowRes, s_CfgMipmaps;
char s_CfgFiltering[CFG_FILTER_TEXT_BYTES];
char s_CfgCommunityLink[CFG_LINK_TEXT_BYTES] = CFG_COMMUNITY_LINK_DEFAULT;
s32 s_CfgP64Aa, s_CfgClassicParts, s_CfgRoomCache, s_CfgTriHoist, s_CfgHighLod;
s32 s_CfgKvexGpuLit, s_CfgKvexPartSkiptex, s_CfgKvexXluBatch, s_CfgKvexXluRetained, s_CfgKvexXluPlanarUnits;
s32 s_CfgKvexXluVisitsMax;
// s_CfgTickHz is either a rate or one of the CFG_TICK_ markers. s_CfgTickAsWritten is the rate
// last parsed or written back, and s_CfgTickSeenInIni tells whether the file had a tickhz key.
// s_RoomCacheBeforeHw keeps the room cache mode that console pacing switched off, or 0 when there
// is nothing to restore.
s32 s_CfgMaxFps, s_CfgVsync, s_CfgTickHz, s_CfgTickAsWritten, s_CfgTickSeenInIni, s_RoomCacheBeforeHw;
s32 s_CfgRenderThread;
f32 s_CfgFov;
// Set once hfov_wide has been parsed. While the file is loading, fov and hfov are then ignored, so
// the wide angle wins in whatever order the three keys stand.
s32 s_FovWideRead;
s32 s_CfgMusicVolume, s_CfgSfxVolume;
s32 s_CfgHudWide, s_CfgHudScale, s_CfgHealthWide, s_CfgCrosshairColor;
// One entry per seat: a 24-bit colour, or one of the CFG_CROSSHAIR_ markers for "follow" and
// "default".
s32 s_CfgPlayerCrosshair[CFG_PLAYER_SEATS];
s32 s_CfgPlayerOpts[CFG_PLAYER_OPTS];
s32 s_CfgNoHeadRoll, s_CfgMpAutoAim;
s32 s_CfgShadowAlpha;
s32 s_CfgScopeSteady, s_CfgDistanceFading, s_CfgTrueEnemyRockets, s_CfgFixShootThrough, s_CfgShowFps;
s32 s_CfgRandomBlood, s_CfgUlvo, s_CfgUnlockAll, s_CfgPausePillars, s_CfgAlwaysCrosshair, s_CfgMissionTimer;
s32 s_CfgStereoPan, s_CfgAimLock, s_CfgP1EndsMatch;
s32 s_CfgUnlimitedExplosions, s_CfgWatchStatic, s_CfgFastPause, s_CfgArmorHud, s_CfgWeaponFov;
s32 s_CfgSettingHelp, s_CfgMouseAutoAim, s_CfgMuteUnfocused, s_CfgUpdateAlpha, s_CfgCommunityInvite;
s32 s_CfgMpAimLock, s_CfgMpSightOnScreen, s_CfgMpShowNames, s_CfgMpHudWide, s_CfgMpPillarbox;
s32 s_CfgMpAlwaysCrosshair, s_CfgMpFixShootThrough, s_CfgMpSpawnWeapon, s_CfgMpRandomSpawns;
s32 s_CfgMpHeadRoll, s_CfgMpUnlimitedExplosions, s_CfgMpHarrunHealth, s_CfgMpNoArmor, s_CfgMpFriendlyFire;
s32 s_CfgMpCheats[CFG_MP_CHEATS];

// Until this is set, changes are only stored and the renderer and window are left alone. The
// resolution list also stays empty.
bool s_VideoInitDone;
// Overrides the mipmap choice in videoMipmapMode: negative leaves it to the settings, 0 forces
// mipmaps off and a positive value forces them on.
s32 s_CfgHwMipmapsOverride = -1;
// Non-zero while the settings file is being read. The same key can act differently then: older
// spellings yield to newer ones, and a tickhz value counts as coming from the file.
s32 s_IniLoading;

// Legacy forms are ignored once the newer key was read from the file.
static s32 sHeadRollRead, sMpNoAutoAimRead;

// --- Keys taken as plain numbers -------------------------------------------------

enum { DK_INT, DK_BOOL };

// One row ties a key to its variable, so parsing, the by-key getter and the reset work from the
// same entry. A setting that needs clamping, words or a side effect while parsing needs its own
// branch in videoSetDisplayOption instead.
typedef struct {
    const char *key;
    s32 *var;
    // Used by the reset only. A value that can't be read as a number parses as 0, not as this
    // default.
    s32 def;
    u8 kind;     // DK_INT: as given; DK_BOOL: any non-zero is 1
    u8 getter;   // the by-key getter reports it
    int *mirror; // renderer value that follows the key when parsed
} DisplayIntKey;

// videoSetDisplayOption searches this table before its own branches, so a key listed here never
// reaches a branch of the same name further down.
static const DisplayIntKey sDisplayInts[] = {
    {"window_width", &s_CfgWindowW, 640, DK_INT, 0, nullptr},
    {"window_height", &s_CfgWindowH, 480, DK_INT, 0, nullptr},
    {"window_x", &s_CfgWindowX, CFG_NO_POSITION, DK_INT, 0, nullptr},
    {"window_y", &s_CfgWindowY, CFG_NO_POSITION, DK_INT, 0, nullptr},
    {"window_display", &s_CfgWindowDisplay, -1, DK_INT, 0, nullptr},
    {"exclusive_width", &s_CfgExclW, 0, DK_INT, 0, nullptr},
    {"exclusive_height", &s_CfgExclH, 0, DK_INT, 0, nullptr},
    {"widescreen", &s_CfgWidescreen, 1, DK_INT, 1, nullptr},
    {"msaa", &s_CfgMsaa, 1, DK_INT, 1, nullptr},
    {"vsync", &s_CfgVsync, 1, DK_INT, 1, nullptr},
    {"scope_steady", &s_CfgScopeSteady, 0, DK_INT, 1, nullptr},
    {"filter_2d", &s_CfgFilter2D, 0, DK_INT, 1, nullptr},
    {"high_lod", &s_CfgHighLod, 1, DK_INT, 1, nullptr},
    {"distance_fading", &s_CfgDistanceFading, 0, DK_INT, 1, nullptr},
    {"true_enemy_rockets", &s_CfgTrueEnemyRockets, 1, DK_INT, 1, nullptr},
    {"fix_shootthrough", &s_CfgFixShootThrough, 1, DK_INT, 1, nullptr},
    {"show_fps", &s_CfgShowFps, 0, DK_INT, 1, nullptr},
    {"random_blood", &s_CfgRandomBlood, 0, DK_INT, 1, nullptr},
    {"ulvo", &s_CfgUlvo, 0, DK_INT, 1, nullptr},
    {"unlock_all", &s_CfgUnlockAll, 0, DK_INT, 1, nullptr},
    {"pause_pillars", &s_CfgPausePillars, 0, DK_INT, 1, nullptr},
    {"always_crosshair", &s_CfgAlwaysCrosshair, 0, DK_INT, 1, nullptr},
    {"mission_timer", &s_CfgMissionTimer, 0, DK_INT, 1, nullptr},
    {"stereo_pan", &s_CfgStereoPan, 1, DK_INT, 1, nullptr},
    {"aim_lock", &s_CfgAimLock, 0, DK_INT, 1, nullptr},
    {"p1_ends_match", &s_CfgP1EndsMatch, 1, DK_INT, 1, nullptr},
    {"hud_scale", &s_CfgHudScale, 0, DK_BOOL, 1, nullptr},
    {"health_wide", &s_CfgHealthWide, 0, DK_BOOL, 1, nullptr},
    {"tri_hoist", &s_CfgTriHoist, 1, DK_BOOL, 1, &gfx_tri_hoist},
    {"kvex_gpu_lit", &s_CfgKvexGpuLit, 1, DK_BOOL, 1, &gfx_kvex_gpu_lit},
    {"kvex_part_skiptex", &s_CfgKvexPartSkiptex, 1, DK_BOOL, 1, &gfx_kvex_part_skiptex},
    {"kvex_xlu_batch", &s_CfgKvexXluBatch, 1, DK_BOOL, 1, &gfx_kvex_xlu_batch},
    {"kvex_xlu_retained", &s_CfgKvexXluRetained, 1, DK_BOOL, 1, &gfx_kvex_xlu_retained},
    {"kvex_xlu_planar_units", &s_CfgKvexXluPlanarUnits, 1, DK_BOOL, 1, &gfx_kvex_xlu_planar_units},
    {"mp_aim_lock", &s_CfgMpAimLock, 0, DK_BOOL, 1, nullptr},
    {"mp_sight_on_screen", &s_CfgMpSightOnScreen, 1, DK_BOOL, 1, nullptr},
    {"mp_show_names", &s_CfgMpShowNames, 1, DK_BOOL, 1, nullptr},
    {"mp_invisibility", &s_CfgMpCheats[0], 0, DK_BOOL, 1, nullptr},
    {"mp_grob_mode", &s_CfgMpCheats[1], 0, DK_BOOL, 1, nullptr},
    {"mp_tiny_players", &s_CfgMpCheats[2], 0, DK_BOOL, 1, nullptr},
    {"mp_paintball", &s_CfgMpCheats[3], 0, DK_BOOL, 1, nullptr},
    {"mp_no_radar", &s_CfgMpCheats[4], 0, DK_BOOL, 1, nullptr},
    {"mp_turbo_mode", &s_CfgMpCheats[5], 0, DK_BOOL, 1, nullptr},
    {"mp_unlimited_ammo", &s_CfgMpCheats[6], 0, DK_BOOL, 1, nullptr},
    {"mp_hud_wide", &s_CfgMpHudWide, 0, DK_BOOL, 1, nullptr},
    {"mp_pillarbox", &s_CfgMpPillarbox, 0, DK_BOOL, 1, nullptr},
    {"mp_always_crosshair", &s_CfgMpAlwaysCrosshair, 0, DK_BOOL, 1, nullptr},
    {"mp_fix_shootthrough", &s_CfgMpFixShootThrough, 1, DK_BOOL, 1, nullptr},
    {"mp_spawn_weapon", &s_CfgMpSpawnWeapon, 0, DK_BOOL, 1, nullptr},
    {"mp_random_spawns", &s_CfgMpRandomSpawns, 0, DK_BOOL, 1, nullptr},
    {"mp_head_roll", &s_CfgMpHeadRoll, 1, DK_BOOL, 1, nullptr},
    {"unlimited_explosions", &s_CfgUnlimitedExplosions, 1, DK_BOOL, 1, nullptr},
    {"mp_unlimited_explosions", &s_CfgMpUnlimitedExplosions, 1, DK_BOOL, 1, nullptr},
    {"watch_static", &s_CfgWatchStatic, 1, DK_BOOL, 1, nullptr},
    {"fast_pause", &s_CfgFastPause, 0, DK_BOOL, 1, nullptr},
    {"armor_hud", &s_CfgArmorHud, 0, DK_BOOL, 1, nullptr},
    {"weapon_fov", &s_CfgWeaponFov, 0, DK_BOOL, 1, nullptr},
    {"setting_help", &s_CfgSettingHelp, 1, DK_BOOL, 1, nullptr},
    {"mouse_auto_aim", &s_CfgMouseAutoAim, 0, DK_BOOL, 1, nullptr},
    {"mute_unfocused", &s_CfgMuteUnfocused, 0, DK_BOOL, 1, nullptr},
    {"update_alpha", &s_CfgUpdateAlpha, 0, DK_BOOL, 1, nullptr},
    {"community_invite", &s_CfgCommunityInvite, 0, DK_BOOL, 1, nullptr},
    {"mp_harrun_health", &s_CfgMpHarrunHealth, 0, DK_BOOL, 1, nullptr},
    {"mp_no_armor", &s_CfgMpNoArmor, 0, DK_BOOL, 1, nullptr},
    {"mp_friendly_fire", &s_CfgMpFriendlyFire, 1, DK_BOOL, 1, nullptr},
};
#define DISPLAY_INT_COUNT ((int)(sizeof sDisplayInts / sizeof sDisplayInts[0]))

// A linear search that ignores case. The key must not be null, because it goes straight to
// strcasecmp.
static const DisplayIntKey *displayIntFind(const char *key) {
    for (int i = 0; i < DISPLAY_INT_COUNT; i++)
        if (strcasecmp(sDisplayInts[i].key, key) == 0) return &sDisplayInts[i];
    return nullptr;
}

// Returns 0 and leaves *out untouched for an unknown key and for rows whose getter flag is 0, such
// as the window position and size. The out pointer must be valid.
int videoDisplayIntGet(const char *key, int *out) {
    const DisplayIntKey *d = displayIntFind(key);
    if (!d || !d->getter) return 0;
    *out = *d->var;
    return 1;
}

// The position in this list is the bit number in s_CfgClassicParts, so the order is part of the
// stored value. The CLASSIC_BIT_ constants below must move with their entries: "classic_mipmaps"
// is entry 5, hence bit 5.
static const char *const sClassicPartKeys[] = {
    "classic_res",     "classic_filter",   "classic_aniso",   "classic_pacing",
    "classic_msaa",    "classic_mipmaps",  "classic_filter2d", "classic_pillars",
    "classic_hitches", "classic_composite", "classic_p64aa",
};
#define CLASSIC_PART_COUNT ((int)(sizeof sClassicPartKeys / sizeof sClassicPartKeys[0]))
#define CLASSIC_BIT_COMPOSITE 9
#define CLASSIC_BIT_P64AA 10
#define CLASSIC_BIT_MIPMAPS 5

// The order gives the index into s_CfgPlayerOpts, the bit in s_CfgPlayerOptsMask and the place in
// the reset's default list. All of them have to change together.
static const char *const sPlayerOptKeys[CFG_PLAYER_OPTS] = {
    "look_updown", "auto_aim", "aim_control", "sight_on_screen", "look_ahead", "ammo_on_screen",
};

// --- Number reading -----------------------------------------------------------------

int cfgAtoi(const char *s) {
    if (!s) return 0;
    errno = 0;
    // Reading stops at the first character that is not a digit, so "60fps" gives 60, while text
    // without a leading number, such as "auto", gives 0.
    long v = strtol(s, nullptr, 10);
    // Where long is wider than int, a plain cast would wrap. With the clamp, "3000000000" becomes
    // 2147483647.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return (int)v;
}

double cfgAtof(const char *s) {
    if (!s) return 0.0;
    while (*s == ' ' || *s == '\t') s++;
    // Only plain decimal numbers: "nan" or "inf" would slip through the clamps.
    const char *p = (*s == '+' || *s == '-') ? s + 1 : s;
    // Demands a digit, or a point followed by a digit, after the optional sign. "-.5" passes,
    // while "." and "inf" give 0.
    if (!((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9'))) return 0.0;
    double v = strtod(s, nullptr);
    // A number too large for a double, such as "1e999", comes back from strtod as infinity and is
    // turned into 0 here.
    return isfinite(v) ? v : 0.0;
}

#define DEG_PER_RAD (180.0 / 3.14159265358979323846)

// Scales the tangent of the half angle, since the angle itself does not grow in proportion to the
// width. A vertical 60 gives about 91.5 degrees at 16:9, and about 75.2 at 4:3 in the function
// below.
double cfgHfovWideOf(double vfov) { return 2.0 * atan(tan(vfov / 2.0 / DEG_PER_RAD) * 16.0 / 9.0) * DEG_PER_RAD; }
double cfgHfov43Of(double vfov) { return 2.0 * atan(tan(vfov / 2.0 / DEG_PER_RAD) * 4.0 / 3.0) * DEG_PER_RAD; }

// The inverse of the two conversions above. Here ratio is height over width: 0.75 for 4:3 and
// 0.5625 for 16:9.
static double vfovOfH(double h, double ratio) { return 2.0 * atan(ratio * tan(h / 2.0 / DEG_PER_RAD)) * DEG_PER_RAD; }

// Both comparisons are false for a NaN, which would pass through unchanged, so text has to come
// through cfgAtof first.
static f32 fovClamp(double v) {
    if (v < CFG_FOV_MIN) v = CFG_FOV_MIN;
    if (v > CFG_FOV_MAX) v = CFG_FOV_MAX;
    return (f32)v;
}

// A horizontal angle converted to vertical; near-60 results snap to 60 so
// that a round trip through the menus keeps the default exact.
static f32 fovFromHorizontal(double h, double ratio) {
    double v = vfovOfH(h, ratio);
    // Example: the default 60 is about 75.2 degrees across at 4:3. Stored as a whole 75, it
    // converts back to about 59.84, which is within half a degree and becomes 60 again.
    if (fabs(v - CFG_FOV_DEFAULT) < 0.5) v = CFG_FOV_DEFAULT;
    return fovClamp(v);
}

// --- Small parsers ------------------------------------------------------------------

int videoLowResLines(const char *value) {
    if (!value) return 0;
    if (strcasecmp(value, "hw") == 0) return 240;
    if (strcasecmp(value, "off") == 0) return 0;
    // Numbers are rounded up to the next supported line count: 300 gives 480, 481 gives 720, and
    // anything above 720 gives 1080. Zero, negative numbers and unreadable text give 0, the same
    // as "off".
    int n = cfgAtoi(value);
    if (n <= 0) return 0;
    if (n <= 240) return 240;
    if (n <= 480) return 480;
    if (n <= 720) return 720;
    return 1080;
}

// The result doubles as the bit number in s_CfgClassicParts; -1 means that the key is not a
// classic part.
int videoClassicPartIndex(const char *key) {
    if (!key) return -1;
    for (int i = 0; i < CLASSIC_PART_COUNT; i++)
        if (strcasecmp(key, sClassicPartKeys[i]) == 0) return i;
    return -1;
}

int videoPlayerOptIndex(const char *key) {
    if (!key) return -1;
    for (int i = 0; i < CFG_PLAYER_OPTS; i++)
        if (strcasecmp(key, sPlayerOptKeys[i]) == 0) return i;
    return -1;
}

static int hexDigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts exactly six hex digits after any run of spaces or '#' signs and returns them as
// 0xRRGGBB. "#FF8000" gives 0xFF8000, while five or seven digits give -1. A valid colour fits in
// 24 bits, so it can't be mistaken for that -1.
int videoParseHexRGB(const char *v) {
    if (!v) return -1;
    while (*v == ' ' || *v == '#') v++;
    int rgb = 0;
    for (int k = 0; k < 6; k++) {
        // The terminating zero is not a hex digit, so a short string returns here before anything
        // beyond its end is read.
        int d = hexDigit((unsigned char)v[k]);
        if (d < 0) return -1;
        rgb = rgb << 4 | d;
    }
    char end = v[6];
    return (end == '\0' || end == ' ' || end == '\r' || end == '\n') ? rgb : -1;
}

// The numbers match the word list in portVideoOptionSet: 0 point, 1 bilinear, 2 three-point, 3
// trilinear. A word that isn't recognised counts as bilinear.
int videoFilterIndex(void) {
    if (strcasecmp(s_CfgFiltering, "point") == 0) return 0;
    if (strcasecmp(s_CfgFiltering, "3point") == 0 || strcasecmp(s_CfgFiltering, "threepoint") == 0 ||
        strcasecmp(s_CfgFiltering, "three-point") == 0)
        return 2;
    if (strcasecmp(s_CfgFiltering, "trilinear") == 0) return 3;
    return 1;
}

// player%d_crosshair_color with a seat 1..4: the seat index 0..3, else -1.
static int playerCrosshairSeat(const char *key) {
    static const char kTail[] = "_crosshair_color";
    // key[6] is read only after six characters have matched, so at worst it is the terminator,
    // which fails the range test. "player3_crosshair_color" gives seat 2.
    if (strncasecmp(key, "player", 6) != 0 || key[6] < '1' || key[6] > '4') return -1;
    return strcasecmp(key + 7, kTail) == 0 ? key[6] - '1' : -1;
}

// "%d,%d,..." with exactly 4 or 7 numbers; any other count changes nothing.
static void parseClassicSaved(const char *v) {
    // Numbers are collected here first, so that a list with a wrong count leaves the saved values
    // as they were.
    s32 vals[CFG_CLASSIC_COUNT];
    int n = 0;
    const char *p = v;
    for (;;) {
        char *end;
        // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
        // end the list too early.
        errno = 0;
        long x = strtol(p, &end, 10);
        if (end == p || errno == ERANGE || x < INT_MIN || x > INT_MAX) break;
        // An eighth number raises n past the full count, which makes the test after the loop
        // reject the whole list instead of keeping its first seven.
        if (n == CFG_CLASSIC_COUNT) {
            n++;  // too many
            break;
        }
        vals[n++] = (s32)x;
        p = end;
        while (*p == ' ' || *p == '\t') p++;
        // Anything but a comma ends the list without an error, so "1,2,3,4 x" still counts as four
        // numbers.
        if (*p != ',') break;
        p++;
    }
    if (n != 4 && n != CFG_CLASSIC_COUNT) return;
    // A list of four replaces only the first four entries. The count stored on the next line tells
    // readers how many came from the text.
    memcpy(s_CfgClassicSaved, vals, sizeof(s32) * (size_t)n);
    s_CfgClassicSavedSet = n;
}

// --- Console pacing and the tick ---------------------------------------------------

static void roomCacheRestoreAfterHw(void) {
    // Nothing was saved, or it has already been restored, so a second call does nothing.
    if (s_RoomCacheBeforeHw <= 0) return;
    s_CfgRoomCache = s_RoomCacheBeforeHw;
    s_RoomCacheBeforeHw = 0;
    portRoomCacheSetMode(s_CfgRoomCache);
    portConLogf("qv: video: hw pacing off - room_cache %d back on\n", (int)s_CfgRoomCache);
}

// Console pacing still runs the tick at 60 Hz; what differs is the pacing flag and the CFG_TICK_HW
// marker in s_CfgTickHz. The room cache has to be off meanwhile, so its mode is put aside for the
// way back.
static void consolePacingOn(void) {
    s_CfgTickHz = CFG_TICK_HW;
    portTickSetHz(60);
    portTickSetHwPace(1);
    // When the cache is already off, an earlier saved mode is kept. Turning console pacing on
    // twice therefore doesn't overwrite it with 0.
    if (s_CfgRoomCache != 0) {
        s_RoomCacheBeforeHw = s_CfgRoomCache;
        s_CfgRoomCache = 0;
        portRoomCacheSetMode(0);
        portConLogf("qv: video: tickhz=hw - room_cache forced 0 (the fill model reads the interpreter's triangles)\n");
    }
    // Only a value from the file counts as written there. Console pacing chosen later must not
    // alter what videoPersistDerivedTick compares against.
    if (s_IniLoading) {
        s_CfgTickAsWritten = CFG_TICK_HW;
        s_CfgTickSeenInIni = 1;
    }
}

// Ends console pacing; the caller sets the tick that follows.
void videoLeaveConsolePacing(void) {
    // Pacing is switched off before the room cache comes back, because the two must not run
    // together. The marker left in s_CfgTickHz is not a rate, so the caller must store a real one
    // next.
    portTickSetHwPace(0);
    roomCacheRestoreAfterHw();
    s_CfgTickHz = CFG_TICK_LEAVING;
}

static void parseTickHz(const char *value) {
    // Both the word and the number -1 select console pacing, so a menu that can only pass integers
    // reaches it as well.
    if (strcasecmp(value, "hw") == 0 || cfgAtoi(value) == -1) {
        consolePacingOn();
        return;
    }
    int hz = cfgAtoi(value);
    portTickSetHwPace(0);
    s_CfgTickHz = hz;
    portTickSetHz(hz);
    // An explicit number becomes the new reference for later write-backs, at run time too, so only
    // a tick derived from maxfps afterwards can differ from it.
    s_CfgTickAsWritten = hz;
    if (s_IniLoading) s_CfgTickSeenInIni = 1;
}

void videoCoupleTickToMaxFps(void) {
    // A maxfps of -1 stands for console pacing. This goes through the tickhz key, whose parser
    // does not call back into this function, so the two can't loop.
    if (s_CfgMaxFps == -1) {
        if (s_CfgTickHz != CFG_TICK_HW) videoSetDisplayOption("tickhz", "hw");
        return;
    }
    if (s_CfgTickHz == CFG_TICK_HW) {
        // A file that asks for console pacing keeps it whatever its maxfps.
        if (!s_CfgTickLoadDone) return;
        videoLeaveConsolePacing();
    }
    // The tick follows the cap but never drops below 60 unless there is no cap: 144 gives 144, 30
    // gives 60, and 0 gives 0.
    s32 derived = s_CfgMaxFps <= 0 ? 0 : s_CfgMaxFps < 60 ? 60 : s_CfgMaxFps;
    if (derived == s_CfgTickHz) return;
    s_CfgTickHz = derived;
    portTickSetHwPace(0);
    portTickSetHz(derived);
    // While the file is still being read, a later tickhz line may replace the derived value, so
    // nothing is written back before loading is done.
    if (s_CfgTickLoadDone) videoPersistDerivedTick();
}

void videoPersistDerivedTick(void) {
    // Writes only when the file had a tickhz key and its value no longer matches. A file without
    // the key doesn't gain one, and console pacing is never replaced by a derived number.
    if (s_CfgTickHz == CFG_TICK_HW || !s_CfgTickSeenInIni || s_CfgTickHz == s_CfgTickAsWritten) return;
    portConLogf("qv: video: tickhz follows maxfps - qvmp.ini %d -> %d\n", (int)s_CfgTickAsWritten, (int)s_CfgTickHz);
    char num[16];
    snprintf(num, sizeof num, "%d", (int)s_CfgTickHz);
    const char *keys[1] = {"tickhz"};
    const char *vals[1] = {num};
    portIniWriteStrs("[display]", keys, vals, 1);
    // The file's value is now taken to be the new one, so another call with the same tick returns
    // early.
    s_CfgTickAsWritten = s_CfgTickHz;
}

// The renderer's frame limiter: the frame cap at a 60 Hz tick; otherwise the
// tick paces the frames.
static void videoApplyFrameTarget(void) { gfx_set_target_fps(portTickHz() == 60 ? (s_CfgMaxFps < 0 ? 0 : s_CfgMaxFps) : 0); }

// Lets callers that change the tick or the cap refresh the limiter without checking whether video
// has started.
void videoApplyFrameTargetLive(void) {
    if (s_VideoInitDone) videoApplyFrameTarget();
}

// --- Parsing one key ------------------------------------------------------------------

static void classicPartsMirror(void) {
    // The renderer reads these two parts from variables of its own, so they have to be copied
    // after every change to s_CfgClassicParts. The other parts have no copy made here.
    gfx_vi_blend = (s_CfgClassicParts >> CLASSIC_BIT_P64AA) & 1;
    gfx_composite = (s_CfgClassicParts >> CLASSIC_BIT_COMPOSITE) & 1;
}

// Parses and stores one key, for the file reader and for run-time changes alike. It returns 0 only
// for a null argument or an unknown key; a bad value for a known key still returns 1. Most keys
// are merely stored here, and portVideoOptionSet applies them to a running renderer.
int videoSetDisplayOption(const char *key, const char *value) {
    if (!key || !value) return 0;
    // Words give 0 here, so the branches that accept words compare the text itself before they
    // fall back on n.
    int n = cfgAtoi(value);

    if (const DisplayIntKey *d = displayIntFind(key)) {
        *d->var = d->kind == DK_BOOL ? (n != 0) : n;
        if (d->mirror) *d->mirror = *d->var;
        return 1;
    }
    int part = videoClassicPartIndex(key);
    if (part >= 0) {
        // Each part changes its own bit and leaves the others: a non-zero "classic_aniso", entry
        // 2, sets the bit worth 4.
        if (n) s_CfgClassicParts |= 1 << part;
        else s_CfgClassicParts &= ~(1 << part);
        classicPartsMirror();
        return 1;
    }
    int opt = videoPlayerOptIndex(key);
    if (opt >= 0) {
        s_CfgPlayerOpts[opt] = n != 0;
        // Records that this option was given explicitly, even when the value equals the default.
        s_CfgPlayerOptsMask |= 1 << opt;
        return 1;
    }
    int seat = playerCrosshairSeat(key);
    if (seat >= 0) {
        // An empty value or "-" makes the seat follow the shared colour, which differs from
        // "default". Other text must be a hex colour.
        if (!value[0] || strcmp(value, "-") == 0) s_CfgPlayerCrosshair[seat] = CFG_CROSSHAIR_FOLLOW;
        else if (strcasecmp(value, "default") == 0) s_CfgPlayerCrosshair[seat] = CFG_CROSSHAIR_DEFAULT;
        else s_CfgPlayerCrosshair[seat] = videoParseHexRGB(value);
        return 1;
    }

    if (strcasecmp(key, "fullscreen") == 0) {
        if (strcasecmp(value, "windowed") == 0) s_CfgFullscreen = 0;
        else if (strcasecmp(value, "fullscreen") == 0 || strcasecmp(value, "borderless") == 0) s_CfgFullscreen = 1;
        else if (strcasecmp(value, "exclusive") == 0) s_CfgFullscreen = 2;
        else s_CfgFullscreen = n == 1 ? 1 : n > 1 ? 2 : 0;
    } else if (strcasecmp(key, "filtering") == 0) {
        // The word is stored unchecked and cut to the buffer size. videoFilterIndex gives it a
        // meaning later, with bilinear for unknown words.
        snprintf(s_CfgFiltering, sizeof s_CfgFiltering, "%s", value);
    } else if (strcasecmp(key, "community_link") == 0) {
        // Handed to the system's browser: only a whole secure web link is kept.
        if (strncmp(value, "https://", 8) == 0 && value[8] && strlen(value) < sizeof s_CfgCommunityLink &&
            !strpbrk(value, " \t\"'<>`"))
            snprintf(s_CfgCommunityLink, sizeof s_CfgCommunityLink, "%s", value);
        else
            portConLogf("qv: qvmp.ini: community_link must be an https:// link under %d characters - kept %s\n",
                        (int)sizeof s_CfgCommunityLink, s_CfgCommunityLink);
    } else if (strcasecmp(key, "anisotropy") == 0) {
        // Kept as given; the limit of 1 to 16 is applied when portVideoOptionSet hands the value
        // to the renderer.
        s_CfgAnisotropy = n;
    } else if (strcasecmp(key, "low_res") == 0) {
        s_CfgLowRes = videoLowResLines(value);
    } else if (strcasecmp(key, "mipmaps") == 0 || strcasecmp(key, "hw_mipmaps") == 0) {
        s_CfgMipmaps = n != 0;
    } else if (strcasecmp(key, "p64_aa") == 0) {
        s_CfgP64Aa = n != 0;
    } else if (strcasecmp(key, "classic_saved") == 0) {
        parseClassicSaved(value);
    } else if (strcasecmp(key, "room_cache") == 0) {
        // The valid modes are 0 to 2, and anything else turns the cache off.
        s_CfgRoomCache = (n < 0 || n >= 3) ? 0 : n;
        // Under console pacing the requested mode is remembered instead of used. Asking for mode 2
        // leaves the cache at 0 and brings 2 back when videoLeaveConsolePacing runs.
        if (s_CfgRoomCache != 0 && s_CfgTickHz == CFG_TICK_HW) {
            s_RoomCacheBeforeHw = s_CfgRoomCache;
            s_CfgRoomCache = 0;
            portConLogf("qv: video: tickhz=hw - room_cache forced 0\n");
        }
        portRoomCacheSetMode(s_CfgRoomCache);
    } else if (strcasecmp(key, "tickhz") == 0) {
        parseTickHz(value);
    } else if (strcasecmp(key, "maxfps") == 0) {
        s_CfgMaxFps = n;
        // A maxfps line can change the tick as well, so its effect depends on whether tickhz has
        // been read before it and whether loading has finished.
        videoCoupleTickToMaxFps();
    } else if (strcasecmp(key, "render_thread") == 0) {
        // The menus write "auto"; read it back as auto rather than as off.
        s_CfgRenderThread = strcasecmp(value, "auto") == 0 ? -1 : n;
    } else if (strcasecmp(key, "shadow_alpha") == 0) {
        s_CfgShadowAlpha = n < 0 ? 0 : n > 200 ? 200 : n;
    } else if (strcasecmp(key, "kvex_xlu_visits_max") == 0) {
        s_CfgKvexXluVisitsMax = n < 0 ? 0 : n;
        gfx_kvex_xlu_visits_max = s_CfgKvexXluVisitsMax;
    } else if (strcasecmp(key, "fov") == 0) {
        // After loading the guard no longer applies, so a change made in the menus takes effect
        // even if the file had hfov_wide.
        if (!(s_IniLoading && s_FovWideRead)) s_CfgFov = fovClamp(cfgAtof(value));
    } else if (strcasecmp(key, "hfov") == 0) {
        if (!(s_IniLoading && s_FovWideRead)) s_CfgFov = fovFromHorizontal(cfgAtof(value), 0.75);
    } else if (strcasecmp(key, "hfov_wide") == 0) {
        double h = cfgAtof(value);
        // 90 degrees across at 16:9 is about 58.7 vertical, too far from 60 for the snap in
        // fovFromHorizontal. It is therefore mapped to the default by hand.
        s_CfgFov = h == 90.0 ? CFG_FOV_DEFAULT : fovFromHorizontal(h, 0.5625);
        s_FovWideRead = 1;
    } else if (strcasecmp(key, "music_volume") == 0 || strcasecmp(key, "sfx_volume") == 0) {
        s32 pct = n < 0 ? 0 : n > 100 ? 100 : n;
        if (strcasecmp(key, "music_volume") == 0) s_CfgMusicVolume = pct;
        else s_CfgSfxVolume = pct;
        // Marks the volumes as given by the user, whichever of the two keys arrived.
        s_CfgVolumesSet = 1;
    } else if (strcasecmp(key, "crosshair_color") == 0) {
        s_CfgCrosshairColor = videoParseHexRGB(value);
        // The refresh has to follow the new colour, since it takes no colour argument.
        portTexCrosshairRefresh(0);
    } else if (strcasecmp(key, "head_roll") == 0) {
        // The variable holds the opposite of the key: head_roll=1 stores 0.
        s_CfgNoHeadRoll = n == 0;
        sHeadRollRead = 1;
    } else if (strcasecmp(key, "no_head_roll") == 0) {
        // In a file, head_roll wins in either order: if it came first, this line is skipped, and
        // if it comes later, it overwrites the value.
        if (!(s_IniLoading && sHeadRollRead)) s_CfgNoHeadRoll = n != 0;
    } else if (strcasecmp(key, "mp_no_auto_aim") == 0) {
        s_CfgMpAutoAim = n == 0;
        sMpNoAutoAimRead = 1;
    } else if (strcasecmp(key, "mp_auto_aim") == 0) {
        // The same rule as for head roll: mp_no_auto_aim takes precedence while loading, and
        // afterwards this key works as usual.
        if (!(s_IniLoading && sMpNoAutoAimRead)) s_CfgMpAutoAim = n != 0;
    } else if (strcasecmp(key, "hud_wide") == 0) {
        s_CfgHudWide = n != 0;
        set_screen_ratio(s_CfgHudWide);
    } else if (strcasecmp(key, "composite") == 0) {
        // an older key, accepted so that old files load quietly
    } else {
        // Tells the caller that the key is not a display setting.
        return 0;
    }
    return 1;
}

// --- Derived renderer values ---------------------------------------------------------

void videoApplyAa(void) {
    // Only 2, 4 and 8 count as real sample counts; other values fall back to a minimum that
    // depends on the mode. With msaa=1 the result is 1 sample when p64_aa is off, 2 with blending
    // when it is on, and 4 with blending when the classic part is set too.
    bool valid = s_CfgMsaa == 2 || s_CfgMsaa == 4 || s_CfgMsaa == 8;
    uint32_t samples;
    int blend = 0;
    if (!s_CfgP64Aa) {
        samples = valid ? (uint32_t)s_CfgMsaa : 1u;
    } else if (!((s_CfgClassicParts >> CLASSIC_BIT_P64AA) & 1)) {
        samples = valid ? (uint32_t)s_CfgMsaa : 2u;
        blend = 1;
    } else {
        // The classic part needs at least 4 samples, so an msaa of 2 is raised to 4 while 8 stays
        // at 8.
        samples = (valid && s_CfgMsaa >= 4) ? (uint32_t)s_CfgMsaa : 4u;
        blend = 1;
    }
    gfx_set_aa(samples, blend);
}

// Returns 0 for none, 1 for mipmaps and 2 for mipmaps with the trilinear filter. The override is
// checked first; without it, both p64_aa and the classic mipmaps part must be on.
int videoMipmapMode(void) {
    bool on;
    if (s_CfgHwMipmapsOverride == 0) return 0;
    if (s_CfgHwMipmapsOverride > 0) on = true;
    else on = s_CfgP64Aa && ((s_CfgClassicParts >> CLASSIC_BIT_MIPMAPS) & 1);
    if (!on) return 0;
    return videoFilterIndex() == 3 ? 2 : 1;
}

void videoApplyMipmaps(void) {
    int mode = videoMipmapMode();
    // Compared before the assignment below, so that applying the same mode again does not rebuild
    // the cached rooms.
    bool changed = mode != gfx_mipmaps;
    gfx_mipmaps = mode;
    // Cached rooms hold their texture sampling: rebuild them.
    if (changed && s_CfgRoomCache) portRoomCacheSetMode(s_CfgRoomCache);
}

void videoApplyFiltering(void) {
    int idx = videoFilterIndex();
    // Trilinear is passed on as plain linear. What sets it apart is mipmap mode 2, so the mipmaps
    // are worked out again after each filter change.
    gfx_set_texture_filter(idx == 0 ? FILTER_NONE : idx == 2 ? FILTER_THREE_POINT : FILTER_LINEAR);
    videoApplyMipmaps();
}

// --- Display mode ------------------------------------------------------------------------

static void videoApplyFullscreen(void) {
    GfxWindowManagerAPI *w = gfx_wapi;
    if (!w) return;
    // The window's state has to be read before the calls below change it, since both later
    // decisions depend on where the switch started.
    bool wasExclusive = w->get_fullscreen_state() && w->get_fullscreen_flag_mode() != 0;
    int dw = 0, dh = 0;
    // Taken while the old mode is still active, so that the size can serve as the fallback below.
    bool desktop = w->get_current_display_mode(&dw, &dh) && dw > 0 && dh > 0;
    s32 mode = s_CfgFullscreen;
    // The kind of fullscreen is set first, so the switch on the next line already uses it.
    w->set_fullscreen_exclusive(mode == 2);
    w->set_fullscreen(mode != 0);
    // Only on entering exclusive mode: a window that was already exclusive keeps its resolution.
    // The chosen size comes first, and without one the desktop size is used and recorded as the
    // exclusive size.
    if (mode == 2 && !wasExclusive) {
        if (s_CfgExclW > 0 && s_CfgExclH > 0) {
            w->set_closest_resolution(s_CfgExclW, s_CfgExclH, true);
            w->set_fullscreen(true);
        } else if (desktop) {
            w->set_closest_resolution(dw, dh, true);
            w->set_fullscreen(true);
            videoExclusiveSizeSet(dw, dh);
        }
    }
    // Coming back from exclusive to a window, the exclusive size would otherwise remain, so the
    // stored window size is restored and centred. Going to borderless needs no such step.
    if (wasExclusive && mode == 0 && s_CfgWindowW > 0 && s_CfgWindowH > 0) {
        int32_t x = 0, y = 0;
        w->get_centered_positions(s_CfgWindowW, s_CfgWindowH, &x, &y);
        w->set_dimensions((uint32_t)s_CfgWindowW, (uint32_t)s_CfgWindowH, x, y);
    }
}

// --- Applying a value at run time ----------------------------------------------------------

int portVideoOptionSet(const char *key, int value) {
    if (!key) return 0;
    // Handled before the lookup below, so this key does not depend on the by-key getter knowing
    // it.
    if (strcasecmp(key, "shadow_alpha") == 0) {
        s_CfgShadowAlpha = value < 0 ? 0 : value > 200 ? 200 : value;
        return 1;
    }
    int known;
    // The getter serves only as a check that the key is known; the value it returns is not used.
    if (!portVideoOptionGet(key, &known)) return 0;
    char text[16];
    // Filtering is stored as a word, so the menu's number is translated before parsing: 2 becomes
    // "3point". Numbers outside 0 to 3 become "bilinear".
    if (strcasecmp(key, "filtering") == 0) {
        static const char *const kWords[] = {"point", "bilinear", "3point", "trilinear"};
        snprintf(text, sizeof text, "%s", (value >= 0 && value <= 3) ? kWords[value] : "bilinear");
    } else {
        snprintf(text, sizeof text, "%d", value);
    }
    if (!videoSetDisplayOption(key, text)) return 0;

    if (strcasecmp(key, "music_volume") == 0 || strcasecmp(key, "sfx_volume") == 0) {
        // Percentages are scaled to the 0 to 32767 range: 70 becomes 22936. Both volumes are sent
        // whichever one changed, and this happens above the video check because audio does not
        // depend on it.
        portApplyGlobalVolumes(s_CfgMusicVolume * 32767 / 100, s_CfgSfxVolume * 32767 / 100);
        return 1;
    }
    if (videoPlayerOptIndex(key) >= 0) {
        portPlayerOptsApply();
        return 1;
    }
    // The value is stored and that counts as success.
    if (!s_VideoInitDone) return 1;

    if (strcasecmp(key, "filter_2d") == 0) {
        gfx_filter_2d = s_CfgFilter2D != 0;
    } else if (strcasecmp(key, "tri_hoist") == 0) {
        gfx_tri_hoist = s_CfgTriHoist;
    } else if (strcasecmp(key, "room_cache") == 0) {
        portRoomCacheSetMode(s_CfgRoomCache);
    } else if (strcasecmp(key, "p64_aa") == 0 || strcasecmp(key, "msaa") == 0) {
        // p64_aa is also an input to videoMipmapMode, so the sample count and the mipmaps both
        // have to be worked out again.
        videoApplyAa();
        videoApplyMipmaps();
    } else if (strcasecmp(key, "classic_p64aa") == 0) {
        videoApplyAa();
    } else if (strcasecmp(key, "classic_mipmaps") == 0) {
        videoApplyMipmaps();
    } else if (strcasecmp(key, "filtering") == 0) {
        videoApplyFiltering();
    } else if (strcasecmp(key, "anisotropy") == 0) {
        gfx_anisotropy = (uint32_t)(s_CfgAnisotropy < 1 ? 1 : s_CfgAnisotropy > 16 ? 16 : s_CfgAnisotropy);
        // The cache is cleared after the new level is in place, so that textures loaded from here
        // on meet the new value.
        gfx_texture_cache_clear_c();
    } else if (strcasecmp(key, "vsync") == 0) {
        gfx_set_vsync(s_CfgVsync);
    } else if (strcasecmp(key, "maxfps") == 0 || strcasecmp(key, "tickhz") == 0) {
        // The tick matters here as much as the cap, because the limiter is used only at a tick of
        // 60 Hz. With a cap of 120, a 60 Hz tick sets the limiter to 120 and any other tick sets
        // it to 0.
        videoApplyFrameTarget();
    } else if (strcasecmp(key, "fullscreen") == 0) {
        videoApplyFullscreen();
    }
    return 1;
}

void videoSettingsSetInitDone(int done) { s_VideoInitDone = done != 0; }

// --- Resolution list ---------------------------------------------------------------------------

static u16 sResW[VIDEO_RES_MAX], sResH[VIDEO_RES_MAX];
// The value -1 means that no list has been built yet, unlike 0, which is a list without entries.
static int s_ResCount = -1;
// The display and window state the current list was built from. The list is rebuilt when one of
// these values changes, so an index is only good for as long as they stay the same.
static struct {
    int modes, desktopW, desktopH;
    uint32_t windowW, windowH;
    bool valid;
} sResKey;

static bool resListed(int w, int h) {
    for (int i = 0; i < s_ResCount; i++)
        if (sResW[i] == w && sResH[i] == h) return true;
    return false;
}

static void resAppend(int w, int h) {
    // Sizes must fit the 16-bit arrays. Repeats are dropped, as displays often report one size
    // several times with different refresh rates.
    if (s_ResCount >= VIDEO_RES_MAX || w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF || resListed(w, h)) return;
    sResW[s_ResCount] = (u16)w;
    sResH[s_ResCount] = (u16)h;
    s_ResCount++;
}

static bool resBefore(int a, int b) {
    // The cast makes the product unsigned: 65535 x 65535 still fits in 32 bits but would overflow
    // a signed int. Equal areas are ordered by width, narrower first.
    uint32_t areaA = (uint32_t)sResW[a] * sResH[a], areaB = (uint32_t)sResW[b] * sResH[b];
    return areaA != areaB ? areaA < areaB : sResW[a] < sResW[b];
}

static void videoResBuild(void) {
    GfxWindowManagerAPI *w = gfx_wapi;
    // The stored state is invalidated as well, so the first call after video starts builds a real
    // list.
    if (!s_VideoInitDone || !w) {
        s_ResCount = 0;
        sResKey.valid = false;
        return;
    }
    int modes = w->get_num_display_modes();
    uint32_t ww = 0, wh = 0;
    int32_t wx = 0, wy = 0;
    w->get_dimensions(&ww, &wh, &wx, &wy);
    int dw = 0, dh = 0;
    if (!w->get_current_display_mode(&dw, &dh)) dw = dh = 0;
    // Each public resolution function calls the builder first, so this early return spares them a
    // new enumeration when nothing has changed.
    if (sResKey.valid && sResKey.modes == modes && sResKey.desktopW == dw && sResKey.desktopH == dh &&
        sResKey.windowW == ww && sResKey.windowH == wh && s_ResCount >= 0)
        return;
    sResKey.modes = modes;
    sResKey.desktopW = dw;
    sResKey.desktopH = dh;
    sResKey.windowW = ww;
    sResKey.windowH = wh;
    sResKey.valid = true;

    s_ResCount = 0;
    // Stops once 47 sizes are held. The limit counts distinct sizes, not reported modes, because
    // repeats do not raise s_ResCount.
    for (int m = 0; m < modes && s_ResCount <= 46; m++) {
        int mw = 0, mh = 0;
        if (w->get_display_mode(m, &mw, &mh)) resAppend(mw, mh);
    }
    // Room is kept for the window's own size only below 47 modes.
    if (ww && wh && s_ResCount < 47 && s_CfgFullscreen != 1 && ww <= 0xFFFF && wh <= 0xFFFF)
        resAppend((int)ww, (int)wh);
    // Insertion sort from the smallest area to the largest. Widths and heights sit in separate
    // arrays, so each swap must move both or the pairs would be mixed up.
    for (int i = 1; i < s_ResCount; i++) {
        for (int j = i; j > 0 && resBefore(j, j - 1); j--) {
            u16 tw = sResW[j], th = sResH[j];
            sResW[j] = sResW[j - 1];
            sResH[j] = sResH[j - 1];
            sResW[j - 1] = tw;
            sResH[j - 1] = th;
        }
    }
    if (portEnvGet("QV_RESDBG"))
        for (int i = 0; i < s_ResCount; i++) portConLogf("qv: video: resolution %2d: %dx%d\n", i, sResW[i], sResH[i]);
}

int portVideoResCount(void) {
    videoResBuild();
    return s_ResCount < 0 ? 0 : s_ResCount;
}

int portVideoResGet(int i, int *w, int *h) {
    videoResBuild();
    // An index outside the list returns 0 and leaves the outputs alone. Either output pointer may
    // be null.
    if (i < 0 || i >= s_ResCount) return 0;
    if (w) *w = sResW[i];
    if (h) *h = sResH[i];
    return 1;
}

// Finds the entry equal to the window's present size. It returns -1 before video has started or
// when that size isn't listed.
int portVideoResCurrent(void) {
    videoResBuild();
    if (!s_VideoInitDone || !gfx_wapi) return -1;
    uint32_t ww = 0, wh = 0;
    int32_t wx = 0, wy = 0;
    gfx_wapi->get_dimensions(&ww, &wh, &wx, &wy);
    for (int i = 0; i < s_ResCount; i++)
        if (sResW[i] == ww && sResH[i] == wh) return i;
    return -1;
}

// In borderless fullscreen the resolution can't be chosen, and portVideoResApply refuses for the
// same reason.
int portVideoResLocked(void) { return s_CfgFullscreen == 1; }

int portVideoResApply(int i) {
    videoResBuild();
    GfxWindowManagerAPI *w = gfx_wapi;
    if (!s_VideoInitDone || !w || s_CfgFullscreen == 1 || i < 0 || i >= s_ResCount) return 0;
    // Copied out now, because the call to portVideoResCurrent below may rebuild and reorder the
    // list behind the index.
    int rw = sResW[i], rh = sResH[i];
    // Exclusive mode changes the display's resolution and records it as the exclusive size; the
    // stored window size stays as it is for a later return to windowed mode.
    if (s_CfgFullscreen == 2) {
        w->set_closest_resolution(rw, rh, true);
        w->set_fullscreen_exclusive(true);
        w->set_fullscreen(true);
        videoExclusiveSizeSet(rw, rh);
        portConLogf("qv: video: resolution -> %dx%d (%s)\n", rw, rh, "exclusive");
        return 1;
    }
    if (i == portVideoResCurrent()) {
        portConLogf("qv: video: resolution %dx%d unchanged\n", rw, rh);
        return 1;
    }
    // Maximizing is undone before the window gets its new size and centred position.
    if (w->get_maximized_state()) w->set_maximize(false);
    int32_t x = 0, y = 0;
    w->get_centered_positions(rw, rh, &x, &y);
    w->set_dimensions((uint32_t)rw, (uint32_t)rh, x, y);
    // Keeps the stored size in step with the window, so that videoApplyFullscreen restores this
    // size after exclusive mode.
    s_CfgWindowW = rw;
    s_CfgWindowH = rh;
    portConLogf("qv: video: resolution -> %dx%d (%s)\n", rw, rh, "window");
    return 1;
}

// --- Reset ------------------------------------------------------------------------------------

void videoDisplayResetForTest(void) {
    // Table rows reset themselves, together with their renderer copies. Settings outside the table
    // are listed by hand below, so a new one needs its own line there.
    for (int i = 0; i < DISPLAY_INT_COUNT; i++) {
        *sDisplayInts[i].var = sDisplayInts[i].def;
        if (sDisplayInts[i].mirror) *sDisplayInts[i].mirror = sDisplayInts[i].def;
    }
    s_CfgFullscreen = 1;
    s_CfgExclusiveResPicked = 0;
    s_CfgAnisotropy = 0;
    s_CfgLowRes = 0;
    s_CfgMipmaps = 0;
    snprintf(s_CfgFiltering, sizeof s_CfgFiltering, "3point");
    snprintf(s_CfgCommunityLink, sizeof s_CfgCommunityLink, "%s", CFG_COMMUNITY_LINK_DEFAULT);
    s_CfgP64Aa = 0;
    s_CfgClassicParts = CFG_CLASSIC_PARTS_ALL;
    // Must come after the parts are assigned, since it copies two of their bits to the renderer.
    classicPartsMirror();
    s_CfgRoomCache = 0;
    s_CfgKvexXluVisitsMax = 8000;
    gfx_kvex_xlu_visits_max = 8000;
    s_CfgMaxFps = 120;
    // Only variables are set here; the tick and the room cache are not called. The function also
    // runs as a constructor, before main.
    s_CfgTickHz = 60;
    s_CfgTickAsWritten = 60;
    s_CfgTickSeenInIni = 0;
    s_RoomCacheBeforeHw = 0;
    s_CfgRenderThread = -1;
    s_CfgFov = CFG_FOV_DEFAULT;
    s_FovWideRead = 0;
    s_CfgMusicVolume = s_CfgSfxVolume = 70;
    // The parser stores only 0 or 1 for this key, so -1 shows that no value has been given.
    s_CfgHudWide = -1;
    s_CfgCrosshairColor = CFG_CROSSHAIR_DEFAULT;
    for (s32 &c : s_CfgPlayerCrosshair) c = CFG_CROSSHAIR_FOLLOW;
    // In the order of sPlayerOptKeys: everything starts on except "aim_control".
    static const s32 kPlayerOptDefaults[CFG_PLAYER_OPTS] = {1, 1, 0, 1, 1, 1};
    memcpy(s_CfgPlayerOpts, kPlayerOptDefaults, sizeof s_CfgPlayerOpts);
    s_CfgNoHeadRoll = 0;
    s_CfgMpAutoAim = 1;
    s_CfgShadowAlpha = 65;
    s_VideoInitDone = false;
    s_CfgHwMipmapsOverride = -1;
    s_IniLoading = 0;
    sHeadRollRead = sMpNoAutoAimRead = 0;
    // Marks the resolution list as not built, and the next line discards the state it was compared
    // with, so nothing from before the reset is reused.
    s_ResCount = -1;
    sResKey.valid = false;
}

// Program-start values: every setting starts at its default before anything
// reads or captures it.
__attribute__((constructor)) static void videoDisplayInitDefaults(void) { videoDisplayResetForTest(); }
