// Settings internals shared by the settings file, the option registry, the
// display settings, the getters and the video layer: the live [display]
// values and the module state that more than one of them touches.
#pragma once

#include <stdint.h>

#include "console/os.h"

#define CFG_NO_POSITION (-100000)   // window_x / window_y: no saved position
#define CFG_FILTER_TEXT_BYTES 16     // filtering: up to 15 characters
#define CFG_LINK_TEXT_BYTES 128      // community_link: up to 127 characters
#define CFG_COMMUNITY_LINK_DEFAULT "https://discord.gg/ombrivex"
#define CFG_CLASSIC_PARTS_ALL 2047   // all eleven Classic Mode parts on
#define CFG_CLASSIC_COUNT 7          // settings Classic Mode takes over
#define CFG_PLAYER_OPTS 6            // look_updown .. ammo_on_screen
#define CFG_PLAYER_SEATS 4
#define CFG_MP_CHEATS 7              // mp_invisibility .. mp_unlimited_ammo
#define CFG_FOV_DEFAULT 60.0f
#define CFG_FOV_MIN 40.0f
#define CFG_FOV_MAX 120.0f
#define CFG_CROSSHAIR_DEFAULT (-1)   // the game's own crosshair colour
#define CFG_CROSSHAIR_FOLLOW (-2)    // a seat follows the global colour
// s_CfgTickHz: console pacing, and the value held only while it is left.
#define CFG_TICK_HW (-1)
#define CFG_TICK_LEAVING (-2)

// --- Live [display] values ------------------------------------------------------

// window
extern s32 s_CfgWindowW, s_CfgWindowH, s_CfgWindowX, s_CfgWindowY, s_CfgWindowDisplay;
extern s32 s_CfgFullscreen;  // 0 windowed, 1 borderless, 2 exclusive
extern s32 s_CfgExclW, s_CfgExclH, s_CfgExclusiveResPicked;
// picture
extern s32 s_CfgWidescreen, s_CfgMsaa, s_CfgAnisotropy, s_CfgFilter2D, s_CfgLowRes, s_CfgMipmaps;
extern char s_CfgFiltering[CFG_FILTER_TEXT_BYTES];
extern char s_CfgCommunityLink[CFG_LINK_TEXT_BYTES];
extern s32 s_CfgP64Aa, s_CfgClassicParts, s_CfgRoomCache, s_CfgTriHoist, s_CfgHighLod;
extern s32 s_CfgKvexGpuLit, s_CfgKvexPartSkiptex, s_CfgKvexXluBatch, s_CfgKvexXluRetained, s_CfgKvexXluPlanarUnits;
extern s32 s_CfgKvexXluVisitsMax;
// pacing
extern s32 s_CfgMaxFps, s_CfgVsync, s_CfgTickHz, s_CfgTickAsWritten, s_CfgTickSeenInIni, s_RoomCacheBeforeHw;
extern s32 s_CfgRenderThread;
// field of view (vertical degrees) and whether hfov_wide was read
extern f32 s_CfgFov;
extern s32 s_FovWideRead;
// audio
extern s32 s_CfgMusicVolume, s_CfgSfxVolume;
// HUD, crosshair and player options
extern s32 s_CfgHudWide;  // -1: follow the game's own HUD ratio option
extern s32 s_CfgHudScale, s_CfgHealthWide, s_CfgCrosshairColor;
extern s32 s_CfgPlayerCrosshair[CFG_PLAYER_SEATS];
extern s32 s_CfgPlayerOpts[CFG_PLAYER_OPTS];
extern s32 s_CfgNoHeadRoll, s_CfgMpAutoAim;
extern s32 s_CfgShadowAlpha;
// gameplay switches
extern s32 s_CfgScopeSteady, s_CfgDistanceFading, s_CfgTrueEnemyRockets, s_CfgFixShootThrough, s_CfgShowFps;
extern s32 s_CfgRandomBlood, s_CfgUlvo, s_CfgUnlockAll, s_CfgPausePillars, s_CfgAlwaysCrosshair, s_CfgMissionTimer;
extern s32 s_CfgStereoPan, s_CfgAimLock, s_CfgP1EndsMatch;
extern s32 s_CfgUnlimitedExplosions, s_CfgWatchStatic, s_CfgFastPause, s_CfgArmorHud, s_CfgWeaponFov;
extern s32 s_CfgSettingHelp, s_CfgMouseAutoAim, s_CfgMuteUnfocused, s_CfgUpdateAlpha, s_CfgCommunityInvite;
// multiplayer switches
extern s32 s_CfgMpAimLock, s_CfgMpSightOnScreen, s_CfgMpShowNames, s_CfgMpHudWide, s_CfgMpPillarbox;
extern s32 s_CfgMpAlwaysCrosshair, s_CfgMpFixShootThrough, s_CfgMpSpawnWeapon, s_CfgMpRandomSpawns;
extern s32 s_CfgMpHeadRoll, s_CfgMpUnlimitedExplosions, s_CfgMpHarrunHealth, s_CfgMpNoArmor, s_CfgMpFriendlyFire;
extern s32 s_CfgMpCheats[CFG_MP_CHEATS];

// The renderer is up (set by the video start-up); before it a change only
// stores values.
extern bool s_VideoInitDone;
// Netplay view lock (inside a lobby session every player's field of view and
// the picture's aspect follow the host).
extern s32 s_NetLockOn;
extern f32 s_NetLockAspect;
extern f32 s_NetLockFov[CFG_PLAYER_SEATS];
// QV_HWMIPMAPS as read by the video start-up: -1 absent, 0 off, 1 on.
extern s32 s_CfgHwMipmapsOverride;

// --- Settings file state ------------------------------------------------------------

// 1 while videoLoadConfig reads the file's lines.
extern s32 s_IniLoading;
// 1 once videoLoadConfig has finished.
extern s32 s_CfgTickLoadDone;
extern s32 s_CfgClassicSaved[CFG_CLASSIC_COUNT];
extern s32 s_CfgClassicSavedSet;  // 0, 4 or 7
extern s32 s_CfgPlayerOptsMask, s_CfgVolumesSet;

// Rewrites one section of the file; 1 when written. Every writer except the
// exit-time window save goes through portIniWriteStrs.
int videoIniWriteKeys(const char *section, const char *const *keys, const char *const *vals, int n, int create);

// --- Shared helpers ---------------------------------------------------------------

// Integer and decimal reading that ignores trailing text (a non-number is 0).
int cfgAtoi(const char *s);
double cfgAtof(const char *s);
// 16:9 and 4:3 horizontal angles of a vertical field of view, in degrees.
double cfgHfovWideOf(double vfov);
double cfgHfov43Of(double vfov);
// Ends console pacing (room cache restored); the caller sets the next tick.
void videoLeaveConsolePacing(void);
// The renderer's frame limiter from maxfps and the tick, once it is up.
void videoApplyFrameTargetLive(void);
// The value of a key taken as a plain number; 0 when it is not one the
// by-key getter reports.
int videoDisplayIntGet(const char *key, int *out);
// The registry's set operation with Classic Mode's part handling.
int portOptSetInternal(int i, int v);
// Parses text for row i as the file, the console and match settings give it;
// 1 with *out when accepted (range-checked for every kind of row).
int portOptParseText(int i, const char *text, int *out);

// --- Test seams ----------------------------------------------------------------------

// The settings file's path (null = the program folder's qvmp.ini).
void videoIniTestSetPath(const char *path);
// The message box shown when the folder cannot be written (null = SDL's).
void videoIniTestSetMsgBox(void (*show)(const char *title, const char *text));
// Where the exit-time save takes the window geometry from (null = the window manager).
void videoIniTestSetGeometry(int (*get)(int *x, int *y, int *w, int *h, int *display));
// Every settings value, cache and flag back to its state at program start.
void settingsResetForTest(void);
void videoIniResetForTest(void);
void videoDisplayResetForTest(void);
void portOptResetForTest(void);
void portGettersResetForTest(void);
