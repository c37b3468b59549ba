// Settings: the settings file (qvmp.ini), the option registry that describes
// every setting a user can change, the display settings and how they reach
// the renderer, and the getters through which the rest of the program reads
// settings.
//
// The settings folder:
// - settings file (`settings_ini`)
// - option registry, display settings, getters, input settings until the input layer takes
//   them, moving files of an older folder layout into `Data` (`data_migrate`)
// - the player-data stores behind `port_profiles.h`: profiles and their autosave (`profiles`)
// - weapon sets and match files (`named_stores`)
// - match statistics (`mpstats`) and their shared name cleaning, paths and listing
//   (`player_store`)
#pragma once

#include <stdint.h>

// --- Settings file -------------------------------------------------------

#define INI_LINE_READ_BYTES 256   // lines are read through a buffer this size
#define INI_LINE_MAX_CHARS 254    // key=value of a written line
#define INI_KEYS_MAX 256          // keys one rewrite takes
#define INI_LINES_MAX 2000        // lines a rewritten file may hold
#define INI_LINE_SLOTS 2260       // the rewriter's line table

// Reads the file at start-up, or writes the default file when none exists.
void videoLoadConfig(void);
// Writes n key=value pairs into one section (names include the brackets,
// "[display]"); 1 when the file was written, 0 otherwise.
int portIniWriteStrs(const char *section, const char *const *keys, const char *const *vals, int n);
// Sets one setting from text and stores it: 1 taken, -1 a bind value was
// refused, 0 the key is unknown.
int portVideoIniSetKey(const char *key, const char *value);
// The setting's current text in buf (at most n bytes): 1 found, 0 not found.
int portVideoIniGetKey(const char *key, char *buf, int n);
// 1 when the file was missing at start-up and the default file was written.
int portVideoIniFresh(void);
// Stores the seven values saved before Classic Mode took over, and writes them.
void portVideoClassicSavedSet(const int v[7]);
// Copies the stored values (0, 4 or 7 of them) and returns their count.
int portVideoClassicSavedGet(int v[7]);
// Stores the exclusive full-screen size and writes it.
void videoExclusiveSizeSet(int w, int h);
// Saves the window geometry at exit (the video start-up registers it).
void videoSaveWindowIni(void);
// Start-up check that the settings can be written in the program folder;
// when they cannot, logs it, tells the player once in a message box and
// stops saving for the run. 1 when writable.
int videoIniCheckWritable(void);
// Whether settings are saved at all: QV_WINDOW and QV_NOINISAVE turn saving
// off, and so does a folder that cannot be written.
int videoIniWriteGateOpen(void);

// Moves each file of olddir (relative to the program folder) whose name ends
// with ext1 or ext2 (may be null) into newdir unless newdir has one of that
// name; creates Data and newdir. Returns the number moved.
int portDataMigrate(const char *olddir, const char *newdir, const char *ext1, const char *ext2);

// --- Option registry -----------------------------------------------------

#define PORTOPT_COUNT 105
#define PORTOPT_VALUE_TEXT_MAX 23  // a row's file text when saved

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
int portOptIsToggle(int i);
int portOptIsRanged(int i);
int portOptGet(int i);
// Display text of the live value; "N/A" when unavailable.
const char *portOptValueText(int i);
// The live value as written to the file; 0 when unavailable.
int portOptValueIni(int i, char *buf, int n);
// The accepted values, for the console; returns the text's length.
int portOptRangeText(int i, char *buf, int n);
int portOptValueCount(int i);
const char *portOptValueTextAt(int i, int idx);
// Index of the live value among the selectable values; -1 when off the list.
int portOptValueIndex(int i);
// The exact index, else a nearby one (dir > 0 forward, < 0 back, 0 nearest).
int portOptValueIndexNear(int i, int dir);
int portOptSetIndex(int i, int idx);
int portOptSetValue(int i, int v);
int portOptSetValueQuiet(int i, int v);
int portOptStep(int i, int dir);
// Parses text, sets and saves; 1 when taken, 0 when refused.
int portOptSetIni(int i, const char *text);
// Parses text and sets the live value without saving it; 1 when taken.
int portOptSetIniQuiet(int i, const char *text);
void portOptSave(void);
void portOptSaveHold(int on);
void portOptSaveFlushAtExit(void);
void portOptCaptureDefaults(void);
void portOptResetDefaults(void);
// The one-line help text of a key, null when none.
const char *portOptHelp(const char *key);

int portClassicCount(void);
const char *portClassicKey(int i);
int portClassicVal(int i);
int portClassicPartOn(int i);
int portClassicOwns(const char *key);
void portClassicSetLive(int on);
void portClassicToggle(void);

// --- Display settings ----------------------------------------------------

#define VIDEO_RES_MAX 48

// Parses and stores one [display] key; 1 when it is a display key.
int videoSetDisplayOption(const char *key, const char *value);
// Applies a value: 1 when applied, 0 when the key is not a display option.
int portVideoOptionSet(const char *key, int value);
void videoApplyAa(void);
void videoApplyFiltering(void);
int videoMipmapMode(void);
void videoApplyMipmaps(void);
// The filter index 0 point, 1 bilinear, 2 three-point, 3 trilinear.
int videoFilterIndex(void);
// Render height for a low_res text: 0 native, 240, 480, 720 or 1080.
int videoLowResLines(const char *value);
int videoClassicPartIndex(const char *key);
int videoPlayerOptIndex(const char *key);
// 0xRRGGBB, or -1 when the text is not six hex digits.
int videoParseHexRGB(const char *v);
void videoCoupleTickToMaxFps(void);
void videoPersistDerivedTick(void);

int portVideoResCount(void);
int portVideoResGet(int i, int *w, int *h);
int portVideoResCurrent(void);
int portVideoResLocked(void);
int portVideoResApply(int i);

// The video start-up tells the settings when the renderer is up.
void videoSettingsSetInitDone(int done);
// The video layer's scene markers: non-zero when a mission scene was marked
// within the last two frames (the HUD scale judges the render height by it).
void videoSettingsSetSceneQuery(int (*missionRecent)(void));

// --- Getters for game code -----------------------------------------------

// Current value of a [display] key: 1 and *out, or 0 for a key it does not know.
int portVideoOptionGet(const char *key, int *out);

int portUlvoMode(void);
int portUnlockAll(void);
int portMouseBlocksAutoAim(int player);
int portHealthWide(void);
int portHudScaleActive(void);
int portPausePillars(void);
int portClassicPillars(void);
int portAlwaysCrosshair(void);
int portShadowAlphaPct(void);
int portMissionTimer(void);
int portStereoPan(void);
int portCrosshairColor(void);
int portPlayerCrosshairOwn(int player);
int portPlayerCrosshairColor(int player);
void portPlayerCrosshairSet(int player, int rgb);
int portHudWideCfg(void);
void portHudWideAdopt(int wide);
int portPlayerOptCfg(int which);
void portPlayerOptsAdopt(const int vals[6], int fromload);
int portMusicVolumeRaw(void);
int portSfxVolumeRaw(void);
void portAdoptSaveVolumes(int musicraw, int sfxraw, int fromload);
int portAimLock(void);
int portMpAimLock(void);
int portMpShowNames(void);
int portMpSightAdjust(void);
int portNoHeadRoll(void);
int portExplosionCap(void);
int portMpFriendlyFireOff(void);
int portMpHarrunHealthActive(void);
int portMpNoArmorActive(void);
int portMpSpawnWeapon(void);
int portMpRandomSpawns(void);
int portMpP1EndsMatch(void);
int portVideoScopeSteady(void);
int portRandomBlood(void);
int portFastPause(void);
int portArmorHud(void);
int portWeaponFov(void);
int portWatchStatic(void);
int portVideoCommunityInvite(void);
// The community's invite link (qvmp.ini's community_link, only ever an
// https:// link; a built-in one when the file names none).
const char *portVideoCommunityLink(void);
int portVideoUpdateAlpha(void);
int portVideoMuteUnfocused(void);
int portHighLod(void);
int portFixShootThrough(void);
int portMpCheatSetting(int which);
int portMpHudWide(void);
int portDistanceFadingEnabled(void);
int portTrueEnemyRocketsEnabled(void);
int portVideoShowFps(void);
int portMpPinActive(void);
int portClassicPart(int i);
int portClassicHitches(void);
float portFovLocal(void);
float portFovForPlayer(int player);
float portFovDefault(void);
// The 16:9 horizontal field of view in tenths of a degree.
int portVideoHfovWideTrueTenths(void);
// The console's virtual screen in pixels.
void portConsoleSpace(int *w, int *h);
void portNetLockSet(int aspectMilli, const int fovCenti[4]);
void portNetLockClear(void);

// --- Match settings ---------------------------------------------------------------------
// The match-settings cheat rows of portMpCheatSetting: 0 invisibility, 1 Grob
// mode, 2 tiny players, 3 paintball, 4 no radar, 5 turbo, 6 unlimited ammo.
#define PORT_MP_CHEAT_ROWS 7
// Clears the per-match statistics sums at each stage load (the rest of the
// statistics store is in port_profiles.h).
void portMpStatsStageStart(void);
