// The getters through which game code, the renderer, the menus and netplay
// read settings: each combines a setting with its diagnostic switch, the
// number of players, demo playback and the netplay view lock. Also the
// by-key reader the registry and the settings file use, the view lock itself
// and the "adopt" operations through which the game's own option screens
// push values back.
#include "port_settings.h"
#include "settings_internal.h"

#include "port_env.h"
#include "port_input_settings.h"
#include "port_net_lobby.h"
#include "gfx/gfx_pc.h"
#include "game/menu/menuopts.h"
#include "game/player/player.h"
#include "game/input/ramrom.h"
#include "game/core/viewport.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>

// Answers each settings question by layering sources: an environment switch that is read once and
// cached, then the stored setting, then conditions such as player count, replay playback or the
// netplay lock. Getters with a plain on/off switch go through switchOr; those that need a
// different result call switchForced or keep a cache of their own. The adopt and set functions run
// the other way, changing the stored value first and then asking for a save. The lock's flag and
// per-slot fields of view are shared state: portNetLockSet fills them, and the getters here heed
// them only while a lobby is active too.
#define HUD_SCALE_MIN_LINES 480
#define EXPLOSIONS_UNLIMITED 100
#define EXPLOSIONS_CONSOLE 6
#define CONSOLE_SPACE_H 480
#define CONSOLE_SPACE_W_MIN 160
#define CONSOLE_SPACE_W_MAX 4096
// Limits in thousandths, so 1000 is 1:1 and 4000 is 4:1; portNetLockSet falls back to 4:3 outside
// them.
#define NETLOCK_ASPECT_MIN 1000
#define NETLOCK_ASPECT_MAX 4000

// Netplay view lock: a host-imposed aspect and one field of view per slot.
s32 s_NetLockOn;
// Keeps its last value after portNetLockClear, so a reader has to check the lock before using it.
f32 s_NetLockAspect = 4.0f / 3.0f;
// Read with player & 3 and filled from a four-entry array, so this code relies on CFG_PLAYER_SEATS
// being 4.
f32 s_NetLockFov[CFG_PLAYER_SEATS] = {CFG_FOV_DEFAULT, CFG_FOV_DEFAULT, CFG_FOV_DEFAULT, CFG_FOV_DEFAULT};

// While this is null, effectiveRenderHeight assumes no mission scene and so ignores low_res.
static int (*sSceneMissionRecent)(void);

// --- Switch caches -------------------------------------------------------------------

#define SWITCH_UNSET (-1)
// Distinct from unset, so an absent variable is remembered and not looked up again on each call.
#define SWITCH_ABSENT 2

// The lookup happens at the first getter call, not at start-up, so the environment counts as it
// stands at that moment.
typedef struct {
    const char *name;
    s32 cache;  // -1 unread; 2 absent (follow the setting); else the forced 0 or 1
} SwitchCache;

static SwitchCache sSwUlvo = {"QV_ULVO", SWITCH_UNSET};
static SwitchCache sSwUnlockAll = {"QV_UNLOCKALL", SWITCH_UNSET};
static SwitchCache sSwHudScale = {"QV_HUDSCALE", SWITCH_UNSET};
static SwitchCache sSwPausePillars = {"QV_PAUSEPILLARS", SWITCH_UNSET};
static SwitchCache sSwAlwaysCrosshair = {"QV_ALWAYSCROSSHAIR", SWITCH_UNSET};
static SwitchCache sSwMissionTimer = {"QV_MISSIONTIMER", SWITCH_UNSET};
static SwitchCache sSwStereoPan = {"QV_STEREOPAN", SWITCH_UNSET};
static SwitchCache sSwAimLock = {"QV_AIMLOCK", SWITCH_UNSET};
// Reads the same variable as sSwAimLock: one switch forces both aim locks while their settings
// stay separate.
static SwitchCache sSwMpAimLock = {"QV_AIMLOCK", SWITCH_UNSET};
static SwitchCache sSwNoHeadRoll = {"QV_NOHEADROLL", SWITCH_UNSET};
static SwitchCache sSwP1EndsMatch = {"QV_P1ENDSMATCH", SWITCH_UNSET};
static SwitchCache sSwRandomBlood = {"QV_RANDOMBLOOD", SWITCH_UNSET};
static SwitchCache sSwShowFps = {"QV_SHOWFPS", SWITCH_UNSET};
// Differs from SWITCH_UNSET so that an absent or unusable switch is remembered as well; both are
// negative, leaving 0 and up for real percentages.
#define SHADOW_FOLLOWS_SETTING (-2)
static s32 sSwShadowAlpha = SWITCH_UNSET;  // the switch's percentage when 0 or more
static s32 sSwMpPin = SWITCH_UNSET;

// Lets the test reset clear these caches in one loop. A new SwitchCache must be listed here, or
// its value would carry over from one test to the next.
static SwitchCache *const sSwitches[] = {
    &sSwUlvo,        &sSwUnlockAll, &sSwHudScale,    &sSwPausePillars, &sSwAlwaysCrosshair,
    &sSwMissionTimer, &sSwStereoPan, &sSwAimLock,     &sSwMpAimLock,    &sSwNoHeadRoll,
    &sSwP1EndsMatch, &sSwRandomBlood, &sSwShowFps,
};

// The switch's forced 0 or 1, read once per run; -1 while it is absent.
static int switchForced(SwitchCache *c) {
    if (c->cache == SWITCH_UNSET) {
        const char *v = portEnvGet(c->name);
        // Presence and value are separate: a switch set to 0 forces the option off and does not
        // count as absent, while one set to 5 forces 1.
        c->cache = v ? (cfgAtoi(v) != 0) : SWITCH_ABSENT;
    }
    return c->cache == SWITCH_ABSENT ? -1 : c->cache;
}

// Squashes the setting to 0 or 1, so a getter whose setting has more values must call switchForced
// itself, as portVideoShowFps does.
static int switchOr(SwitchCache *c, s32 setting) {
    int forced = switchForced(c);
    return forced >= 0 ? forced : setting != 0;
}

static bool replayPlaying(void) { return get_is_ramrom_flag() != 0; }
static bool multiplayer(void) { return getPlayerCount() >= 2; }
// Both conditions are needed: a lock left set after the lobby has ended has no effect on the view.
static bool netLockInForce(void) { return s_NetLockOn && portNetInLobby(); }

// --- By-key reader ---------------------------------------------------------------------

int portVideoOptionGet(const char *key, int *out) {
    // Asks the display integers first, then the classic parts, the player options and finally the
    // table below; the first that knows the key wins, and 0 means none did.
    if (!key || !out) return 0;
    if (videoDisplayIntGet(key, out)) return 1;
    int part = videoClassicPartIndex(key);
    // The comma expression stores the bit in *out and then returns 1 for "found", not the bit
    // itself.
    if (part >= 0) return *out = (s_CfgClassicParts >> part) & 1, 1;
    int opt = videoPlayerOptIndex(key);
    if (opt >= 0) return *out = s_CfgPlayerOpts[opt], 1;

    // Rebuilt from the live settings on each call; a static table would freeze the values of the
    // first call. Some rows share one setting under two names, and pairs such as head_roll and
    // no_head_roll are opposites. Anisotropy below 2 reads as 0, the default field of view reads
    // as exactly 90 for hfov_wide, and a negative hud_wide is answered with the current screen
    // ratio.
    struct {
        const char *key;
        int value;
    } const simple[] = {
        {"fullscreen", s_CfgFullscreen},
        {"filtering", videoFilterIndex()},
        {"anisotropy", s_CfgAnisotropy < 2 ? 0 : s_CfgAnisotropy},
        {"low_res", s_CfgLowRes},
        {"mipmaps", s_CfgMipmaps},
        {"hw_mipmaps", s_CfgMipmaps},
        {"p64_aa", s_CfgP64Aa},
        {"room_cache", s_CfgRoomCache},
        {"tickhz", s_CfgTickHz},
        {"maxfps", s_CfgMaxFps},
        {"render_thread", s_CfgRenderThread},
        {"shadow_alpha", s_CfgShadowAlpha},
        {"kvex_xlu_visits_max", s_CfgKvexXluVisitsMax},
        {"fov", (int)lround(s_CfgFov)},
        {"hfov", (int)lround(cfgHfov43Of(s_CfgFov))},
        {"hfov_wide", s_CfgFov == CFG_FOV_DEFAULT ? 90 : (int)lround(cfgHfovWideOf(s_CfgFov))},
        {"music_volume", s_CfgMusicVolume},
        {"sfx_volume", s_CfgSfxVolume},
        {"head_roll", !s_CfgNoHeadRoll},
        {"no_head_roll", s_CfgNoHeadRoll},
        {"mp_no_auto_aim", !s_CfgMpAutoAim},
        {"mp_auto_aim", s_CfgMpAutoAim},
        {"hud_wide", s_CfgHudWide < 0 ? (int)get_screen_ratio() : s_CfgHudWide},
    };
    for (const auto &s : simple) {
        if (strcasecmp(key, s.key) == 0) {
            *out = s.value;
            return 1;
        }
    }
    return 0;
}

// --- Getters ------------------------------------------------------------------------------

int portUlvoMode(void) { return switchOr(&sSwUlvo, s_CfgUlvo); }
int portUnlockAll(void) { return switchOr(&sSwUnlockAll, s_CfgUnlockAll); }

int portMouseBlocksAutoAim(int player) {
    // Blocking applies to player 0 alone, and replays are exempt, so the mouse setup cannot change
    // how a recording plays.
    if (player != 0 || s_CfgMouseAutoAim || replayPlaying() || portTouchIsPlayer()) return 0;
    int mouseLook = 1;  // taken as on when the input layer does not answer
    // Set again because the failed query may have written to the variable.
    if (!portInputOptionGet("mouse", &mouseLook)) mouseLook = 1;
    return mouseLook && portInputP1Device() == 0 && !portInputP1KbmMuted();
}

int portHealthWide(void) { return s_CfgHealthWide != 0; }

// The height the 3D picture is drawn at this frame, limited by the window.
static int effectiveRenderHeight(void) {
    // Without a window backend the height stays 0, which keeps portHudScaleActive off.
    uint32_t ww = 0, wh = 0;
    int32_t wx = 0, wy = 0;
    if (gfx_wapi) gfx_wapi->get_dimensions(&ww, &wh, &wx, &wy);
    int h = (int)wh;
    bool missionScene = sSceneMissionRecent && sSceneMissionRecent();
    // During a mission, low_res takes precedence over the p64_aa height. With low_res at 240, a
    // 1080-line window gives 240 and a 200-line window gives 200.
    if (s_CfgLowRes != 0 && missionScene) return s_CfgLowRes < h ? s_CfgLowRes : h;
    int viY = viGetY();
    if (s_CfgP64Aa && viY > 0) return viY < h ? viY : h;
    return h;
}

int portHudScaleActive(void) {
    if (!switchOr(&sSwHudScale, s_CfgHudScale) || !s_VideoInitDone) return 0;
    // Judged by the drawn height, not the window: low_res 240 in a mission turns scaling off even
    // in a 1080-line window.
    return effectiveRenderHeight() >= HUD_SCALE_MIN_LINES;
}

int portPausePillars(void) { return switchOr(&sSwPausePillars, s_CfgPausePillars); }
// Needs p64_aa as well as bit 7, whereas portClassicPart(7) reports the bit alone.
int portClassicPillars(void) { return s_CfgP64Aa && ((s_CfgClassicParts >> 7) & 1); }

int portAlwaysCrosshair(void) {
    return switchOr(&sSwAlwaysCrosshair, multiplayer() ? s_CfgMpAlwaysCrosshair : s_CfgAlwaysCrosshair);
}

int portShadowAlphaPct(void) {
    if (sSwShadowAlpha == SWITCH_UNSET) {
        const char *v = portEnvGet("QV_SHADOWALPHA");
        char *end = nullptr;
        long n = v ? strtol(v, &end, 10) : -1;
        // The end pointer rejects text without a leading number: "abc" follows the setting, while
        // "50x" gives 50. Negative and huge values follow the setting too.
        sSwShadowAlpha = (v && end != v && n >= 0 && n <= 100000) ? (s32)n : SHADOW_FOLLOWS_SETTING;
    }
    return sSwShadowAlpha >= 0 ? sSwShadowAlpha : s_CfgShadowAlpha;
}

int portMissionTimer(void) { return switchOr(&sSwMissionTimer, s_CfgMissionTimer); }
int portStereoPan(void) { return switchOr(&sSwStereoPan, s_CfgStereoPan); }
int portCrosshairColor(void) { return s_CfgCrosshairColor; }

int portPlayerCrosshairOwn(int player) {
    return (player >= 0 && player < CFG_PLAYER_SEATS) ? s_CfgPlayerCrosshair[player] : CFG_CROSSHAIR_FOLLOW;
}

int portPlayerCrosshairColor(int player) {
    int own = portPlayerCrosshairOwn(player);
    // A player's own colour counts with two or more players; otherwise, or when it is below
    // CFG_CROSSHAIR_DEFAULT, the shared colour is used.
    return (multiplayer() && own >= CFG_CROSSHAIR_DEFAULT) ? own : s_CfgCrosshairColor;
}

void portPlayerCrosshairSet(int player, int rgb) {
    if (player < 0 || player >= CFG_PLAYER_SEATS) return;
    if (rgb < CFG_CROSSHAIR_FOLLOW) rgb = CFG_CROSSHAIR_FOLLOW;
    // Stored before the save, so the choice holds for this run even if the file cannot be written.
    s_CfgPlayerCrosshair[player] = rgb;
    char key[32], text[16];
    // Players count from 0 here but from 1 in the file, so player 0 is saved as
    // player1_crosshair_color. The colour is written as six hex digits: 255 becomes 0000FF.
    snprintf(key, sizeof key, "player%d_crosshair_color", player + 1);
    if (rgb == CFG_CROSSHAIR_FOLLOW) snprintf(text, sizeof text, "-");
    else if (rgb == CFG_CROSSHAIR_DEFAULT) snprintf(text, sizeof text, "default");
    else snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFF);
    portVideoIniSetKey(key, text);
}

// Hands on the raw setting, including a negative one, which portVideoOptionGet would replace with
// the screen ratio.
int portHudWideCfg(void) { return s_CfgHudWide; }

void portHudWideAdopt(int wide) {
    s32 w = wide != 0;
    if (s_CfgHudWide == w) return;
    s_CfgHudWide = w;
    portOptSave();
}

int portPlayerOptCfg(int which) {
    // A clear mask bit means nobody has chosen this option yet, reported as -1 so that it differs
    // from a chosen 0.
    if (which < 0 || which >= CFG_PLAYER_OPTS || !((s_CfgPlayerOptsMask >> which) & 1)) return -1;
    return s_CfgPlayerOpts[which];
}

void portPlayerOptsAdopt(const int vals[6], int fromload) {
    const s32 all = (1 << CFG_PLAYER_OPTS) - 1;
    if (!vals || (fromload && (s_CfgPlayerOptsMask & all) == all)) return;
    bool changed = false;
    for (int i = 0; i < CFG_PLAYER_OPTS; i++) {
        // At load, what the settings file says wins.
        if (fromload && ((s_CfgPlayerOptsMask >> i) & 1)) continue;
        s32 v = vals[i] != 0;
        changed = changed || s_CfgPlayerOpts[i] != v;
        s_CfgPlayerOpts[i] = v;
    }
    // Every option now counts as chosen, so a later load-time call returns at once. The mask
    // changes even when no value did, and that alone triggers no save.
    s_CfgPlayerOptsMask |= all;
    if (changed) portOptSave();
}

// Integer scaling rounds down: 100 gives 32767 and 50 gives 16383.
int portMusicVolumeRaw(void) { return s_CfgMusicVolume * 32767 / 100; }
int portSfxVolumeRaw(void) { return s_CfgSfxVolume * 32767 / 100; }

static s32 volumePercentOf(int raw) {
    // Adding half the divisor rounds to the nearest percent. Raw 16383 comes back as 50; plain
    // division would give 49 and the volume would creep down with each round trip.
    long long pct = ((long long)raw * 100 + 16383) / 32767;
    return (s32)(pct < 0 ? 0 : pct > 100 ? 100 : pct);
}

void portAdoptSaveVolumes(int musicraw, int sfxraw, int fromload) {
    // At load, volumes already chosen win over those from the save.
    if (fromload && s_CfgVolumesSet) return;
    s32 music = volumePercentOf(musicraw), sfx = volumePercentOf(sfxraw);
    bool changed = music != s_CfgMusicVolume || sfx != s_CfgSfxVolume;
    s_CfgMusicVolume = music;
    s_CfgSfxVolume = sfx;
    s_CfgVolumesSet = 1;
    if (changed) portOptSave();
}

int portAimLock(void) { return switchOr(&sSwAimLock, s_CfgAimLock); }
int portMpAimLock(void) { return switchOr(&sSwMpAimLock, s_CfgMpAimLock); }
int portMpShowNames(void) { return s_CfgMpShowNames != 0; }
// Bit 0 is the sight and bit 1 is auto aim, so both on gives 3.
int portMpSightAdjust(void) { return (s_CfgMpSightOnScreen != 0) | (s_CfgMpAutoAim ? 2 : 0); }

int portNoHeadRoll(void) {
    int forced = switchForced(&sSwNoHeadRoll);
    if (forced >= 0) return forced;
    // The multiplayer setting is stored as "roll on" and the other as "roll off", hence the single
    // inversion.
    return multiplayer() ? !s_CfgMpHeadRoll : s_CfgNoHeadRoll != 0;
}

int portExplosionCap(void) {
    s32 on = multiplayer() ? s_CfgMpUnlimitedExplosions : s_CfgUnlimitedExplosions;
    // Replays keep the lower cap whatever the setting says, so playback does not depend on it.
    return (on && !replayPlaying()) ? EXPLOSIONS_UNLIMITED : EXPLOSIONS_CONSOLE;
}

// Unlike the two getters below, this does not look at the player count.
int portMpFriendlyFireOff(void) { return !s_CfgMpFriendlyFire && !replayPlaying(); }
int portMpHarrunHealthActive(void) { return s_CfgMpHarrunHealth && multiplayer() && !replayPlaying(); }
int portMpNoArmorActive(void) { return s_CfgMpNoArmor && multiplayer() && !replayPlaying(); }
int portMpSpawnWeapon(void) { return s_CfgMpSpawnWeapon != 0; }
int portMpRandomSpawns(void) { return s_CfgMpRandomSpawns != 0; }
int portMpP1EndsMatch(void) { return switchOr(&sSwP1EndsMatch, s_CfgP1EndsMatch); }
int portVideoScopeSteady(void) { return s_CfgScopeSteady; }
int portRandomBlood(void) { return switchOr(&sSwRandomBlood, s_CfgRandomBlood); }
int portFastPause(void) { return s_CfgFastPause && !replayPlaying(); }
int portArmorHud(void) { return s_CfgArmorHud; }
int portWeaponFov(void) { return s_CfgWeaponFov && !netLockInForce(); }
int portWatchStatic(void) { return s_CfgWatchStatic; }
int portVideoCommunityInvite(void) { return s_CfgCommunityInvite; }
const char *portVideoCommunityLink(void) { return s_CfgCommunityLink; }
int portVideoUpdateAlpha(void) { return s_CfgUpdateAlpha; }
int portVideoMuteUnfocused(void) { return s_CfgMuteUnfocused; }
int portHighLod(void) { return s_CfgHighLod; }
int portFixShootThrough(void) { return multiplayer() ? s_CfgMpFixShootThrough : s_CfgFixShootThrough; }

int portMpCheatSetting(int which) {
    return (which >= 0 && which < CFG_MP_CHEATS) ? s_CfgMpCheats[which] != 0 : 0;
}

int portMpHudWide(void) { return s_CfgMpHudWide != 0; }
int portDistanceFadingEnabled(void) { return s_CfgDistanceFading; }
int portTrueEnemyRocketsEnabled(void) { return s_CfgTrueEnemyRockets; }

int portVideoShowFps(void) {
    int forced = switchForced(&sSwShowFps);
    return forced >= 0 ? forced : s_CfgShowFps;
}

int portMpPinActive(void) {
    if (sSwMpPin == SWITCH_UNSET) {
        const char *v = portEnvGet("QV_MPPIN");
        // On by default: just a value starting with '0' turns it off.
        sSwMpPin = (v && v[0] == '0') ? 0 : 1;
    }
    return sSwMpPin;
}

int portClassicPart(int i) { return (i >= 0 && i <= 10) ? (s_CfgClassicParts >> i) & 1 : 0; }
int portClassicHitches(void) { return (s_CfgClassicParts >> 8) & 1; }

float portFovLocal(void) { return s_CfgFov; }
// The mask keeps the index inside the array: 4 reads slot 0 and -1 reads slot 3.
float portFovForPlayer(int player) { return netLockInForce() ? s_NetLockFov[player & 3] : s_CfgFov; }
float portFovDefault(void) { return portFovForPlayer(get_cur_playernum()); }

int portVideoHfovWideTrueTenths(void) { return (int)lround(cfgHfovWideOf(s_CfgFov) * 10.0); }

void portConsoleSpace(int *w, int *h) {
    uint32_t ww = (uint32_t)(s_CfgWindowW > 0 ? s_CfgWindowW : 0), wh = (uint32_t)(s_CfgWindowH > 0 ? s_CfgWindowH : 0);
    if (s_VideoInitDone && gfx_wapi) {
        int32_t x = 0, y = 0;
        gfx_wapi->get_dimensions(&ww, &wh, &x, &y);
    }
    // With no known height the console space is 640 by 480, which is 4:3.
    int cw = 640;
    if (wh > 0) {
        // Keeps 480 lines and widens to the window's shape: 1920x1080 gives 853. The clamp below
        // stops extreme windows from producing unusable widths.
        long long v = llround(480.0 * (double)ww / (double)wh);
        cw = (int)(v < CONSOLE_SPACE_W_MIN ? CONSOLE_SPACE_W_MIN : v > CONSOLE_SPACE_W_MAX ? CONSOLE_SPACE_W_MAX : v);
    }
    if (w) *w = cw;
    if (h) *h = CONSOLE_SPACE_H;
}

void portNetLockSet(int aspectMilli, const int fovCenti[4]) {
    s_NetLockOn = 1;
    s_NetLockAspect = (aspectMilli >= NETLOCK_ASPECT_MIN && aspectMilli <= NETLOCK_ASPECT_MAX)
                          ? (f32)aspectMilli / 1000.0f
                          : 4.0f / 3.0f;
    for (int i = 0; i < CFG_PLAYER_SEATS; i++) {
        f32 fov = fovCenti ? (f32)fovCenti[i] / 100.0f : CFG_FOV_DEFAULT;
        s_NetLockFov[i] = (fov >= CFG_FOV_MIN && fov <= CFG_FOV_MAX) ? fov : CFG_FOV_DEFAULT;
    }
}

void portNetLockClear(void) { s_NetLockOn = 0; }

void videoSettingsSetSceneQuery(int (*missionRecent)(void)) { sSceneMissionRecent = missionRecent; }

// Makes the next getter call read the environment again, so a test can change a switch between
// cases.
void portGettersResetForTest(void) {
    for (SwitchCache *c : sSwitches) c->cache = SWITCH_UNSET;
    sSwShadowAlpha = SWITCH_UNSET;
    sSwMpPin = SWITCH_UNSET;
    s_NetLockOn = 0;
    s_NetLockAspect = 4.0f / 3.0f;
    for (f32 &f : s_NetLockFov) f = CFG_FOV_DEFAULT;
    sSceneMissionRecent = nullptr;
}

void settingsResetForTest(void) {
    videoDisplayResetForTest();
    videoIniResetForTest();
    portOptResetForTest();
    portGettersResetForTest();
}
