// The front-end menu machine (minimal: the legal screen stays current, the
// gun-barrel intro never reaches its held phase, and the match settings are
// stand-in values). The driver runs the QV_STAGE launch switch so that a
// stage can be chosen before the menus exist.
#include "game/menu/menu.h"

#include "boss.h"
#include "deb.h"
#include "game/files/savefile.h"
#include "game/level/lvl.h"
#include "port_console.h"
#include "port_env.h"
#include "port_input_settings.h"
#include "port_profiles.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

// A launch switch's state: not read yet, armed, done (or not set).
enum MenuSwitchState {
    MENU_SWITCH_UNREAD = 0,
    MENU_SWITCH_ARMED = 1,
    MENU_SWITCH_DONE = 2,
};

s32 current_menu = MENU_LEGAL_SCREEN;
u8 gunbarrel_mode;
s32 selected_num_players = 1;
s32 scenario;
s32 g_MpTimeLimitTicks;
s32 g_MpPointLimit;
s32 port_mp_lives;
s32 port_mp_teams_on;
s32 port_mp_team[4];
s32 g_MpPlayerPoints[4];
s32 g_MpWatchStopPlay;
s32 g_MpAwardsCalls;

s32 MP_stage_selected;
s32 game_length;
s32 player_char[4];
s32 player_handicap[4];
s32 controlstyle_player[4];
s32 aim_sight_adjustment;
s32 prev_keypresses;
static s32 sMpWeaponSet;
static s32 sMpPlayerFlags[4];

s32 get_currentmenu(void) { return current_menu; }
void frontChangeMenu(s32 menu, s32) { current_menu = menu; }
s32 getMPWeaponSet(void) { return sMpWeaponSet; }
void setMPWeaponSet(s32 set) { sMpWeaponSet = set; }
s32 get_players_team_or_scenario_item_flag(s32 player) {
    return (player >= 0 && player < 4) ? sMpPlayerFlags[player] : 0;
}
void set_players_team_or_scenario_item_flag(s32 player, s32 flag) {
    if (player >= 0 && player < 4) sMpPlayerFlags[player] = flag;
}
s32 portMpTeamScenario(void) { return scenario >= 5 && scenario <= 7; }
s32 get_selected_num_players(void) { return selected_num_players; }
s32 get_player_control_style(s32) { return 0; }
bool portStageRunning(void) { return bossGetStageNum() != BOSS_TITLE_STAGE; }
bool portGunbarrelClampPhase(void) { return false; }
void initGameData(void) {}

// --- Match set-up ---------------------------------------------------------------------

s32 get_scenario(void) { return scenario; }
s32 get_mp_timelimit(void) { return g_MpTimeLimitTicks; }
s32 get_mp_pointlimit(void) { return g_MpPointLimit; }
f32 get_player_mp_handicap(s32) { return 1.0f; }
f32 get_player_mp_char_height(s32) { return 1.0f; }
s32 get_points_for_mp_player(s32 player) { return (player >= 0 && player < 4) ? g_MpPlayerPoints[player] : 0; }
s32 portMpLives(void) { return port_mp_lives; }
s32 portMpTeamsOn(void) { return port_mp_teams_on; }
s32 portMpTeamOf(s32 player) { return (player >= 0 && player < 4) ? port_mp_team[player] : 0; }
void copy_aim_settings_to_playerdata(void) { debStandinNote("copy_aim_settings_to_playerdata"); }
void portMpWeaponRoll(void) { debStandinNote("portMpWeaponRoll"); }

void mpCalculateAwards(s32) {
    debStandinNote("mpCalculateAwards");
    g_MpAwardsCalls++;
}

// --- Front end and watch ------------------------------------------------------------------

void init_menus_or_reset(void) { debStandinNote("init_menus_or_reset"); }
void init_watch_at_start_of_stage(void) { debStandinNote("init_watch_at_start_of_stage"); }

Gfx *menu_jump_constructor_handler(Gfx *gdl) {
    debStandinNote("menu_jump_constructor_handler");
    return gdl;
}

void mpwatchUnpauseGame(void) { debStandinNote("mpwatchUnpauseGame"); }
void mpwatchSetStopPlayFlag(void) { g_MpWatchStopPlay = 1; }
void mpwatchMenuTick(void) { debStandinNote("mpwatchMenuTick"); }

Gfx *mp_watch_menu_display(Gfx *gdl) { return gdl; }

static const char *const kXhairNames[] = {"Default", "Red", "Green", "Blue", "Yellow",
                                          "Cyan", "Magenta", "White", "Orange", "Black"};
#define XHAIR_CHOICES ((s32)(sizeof(kXhairNames) / sizeof(kXhairNames[0])))
static s32 sXhairChoice = -1;

s32 portXhairCount(void) { return XHAIR_CHOICES; }
const char *portXhairName(s32 i) { return (i >= 0 && i < XHAIR_CHOICES) ? kXhairNames[i] : ""; }
s32 portXhairIndex(void) { return sXhairChoice; }
void portXhairApply(s32 i) {
    debStandinNote("portXhairApply");
    if (i >= 0 && i < XHAIR_CHOICES) sXhairChoice = i;
}

s32 checkGamePaused(void) { return 0; }

// --- The stage launch switch -----------------------------------------------------------

// Solo stage names for QV_STAGE, lower case; a value matches only a row of
// exactly its length.
static const struct {
    const char *name;
    s32 stage;
} sSoloStages[] = {
    {"dam", 33},       {"facility", 34}, {"runway", 35},  {"surface", 36},  {"bunker1", 9},  {"silo", 20},
    {"frigate", 26},   {"surface2", 43}, {"bunker2", 27}, {"statue", 22},   {"archives", 24}, {"streets", 29},
    {"depot", 30},     {"train", 25},    {"jungle", 37},  {"control", 23},  {"caverns", 39}, {"cradle", 41},
    {"aztec", 28},     {"egypt", 32},    {"citadel", 40}, {"complex", 31},  {"temple", 38},  {"cuba", 54},
};

static s32 sStageSwitch = MENU_SWITCH_UNREAD;
static s32 sStageLaunch;
static s32 sStageTicks;
static s32 sStageAfter = -1;

// The leading decimal digits of text (it starts with one), saturating
// rather than overflowing on a long run of digits.
static s32 menuLeadingNumber(const char *text) {
    s32 v = 0;
    for (; isdigit((unsigned char)*text); text++) v = v > 100000000 ? v : v * 10 + (*text - '0');
    return v;
}

static bool menuNameIs(const char *value, const char *name) {
    size_t n = strlen(name);
    if (strlen(value) != n) return false;
    for (size_t i = 0; i < n; i++) {
        if ((char)(value[i] | 0x20) != name[i]) return false;
    }
    return true;
}

static void menuStageSwitchRead(void) {
    const char *value = portEnvGet("QV_STAGE");
    sStageSwitch = MENU_SWITCH_DONE;
    if (!value || !*value) return;
    if (isdigit((unsigned char)value[0])) {
        sStageLaunch = menuLeadingNumber(value);
        sStageSwitch = MENU_SWITCH_ARMED;
        return;
    }
    for (const auto &row : sSoloStages) {
        if (!menuNameIs(value, row.name)) continue;
        sStageLaunch = row.stage;
        sStageSwitch = MENU_SWITCH_ARMED;
        return;
    }
    portConLogf("qv: QV_STAGE=%s not recognized\n", value);
}

static void menuStageSwitchTick(void) {
    if (sStageAfter < 0) {
        const char *after = portEnvGet("QV_STAGE_AFTER");
        sStageAfter = (after && isdigit((unsigned char)after[0])) ? menuLeadingNumber(after)
                                                                 : MENU_STAGE_LAUNCH_DEFAULT_TICKS;
    }
    if (++sStageTicks < sStageAfter) return;
    const char *diffText = portEnvGet("QV_DIFF");
    s32 diff = (diffText && diffText[0] >= '0' && diffText[0] <= '3') ? diffText[0] - '0' : 0;
    fileSetCurrentFolder(0);
    set_selected_difficulty(diff);
    set_solo_and_ptr_briefing(sStageLaunch);
    // The run-stage hand-over of the menus: one player, the chosen difficulty.
    selected_num_players = 1;
    lvlSetSelectedDifficulty(diff);
    bossSetLoadedStage(sStageLaunch);
    portConLogf("qv: QV_STAGE direct launch: levelid=%d diff=%d\n", sStageLaunch, diff);
    sStageSwitch = MENU_SWITCH_DONE;
}

void menu_init(void) {
    debStandinNote("menu_init");
    portProfileAutoSave(0);
    if (sStageSwitch == MENU_SWITCH_UNREAD) {
        menuStageSwitchRead();
    } else if (sStageSwitch == MENU_SWITCH_ARMED) {
        menuStageSwitchTick();
    }
}

// As many as the character-select image table holds.
#define MENU_MP_CHAR_STANDIN_COUNT 64

s32 portMpCharCount(void) {
    debStandinNote("portMpCharCount");
    return MENU_MP_CHAR_STANDIN_COUNT;
}

// The pad options 2-4 (look up/down, look ahead, auto-aim) of the seat, off
// while unset.
static s32 menuSeatSwitch(s32 seat, int which) { return portJoyPortPadOptGet(seat, which) > 0; }

s32 portPlayerLookUpright(s32 seat) {
    debStandinNote("portPlayerLookUpright");
    return menuSeatSwitch(seat, 2);
}

s32 portPlayerLookAhead(s32 seat) {
    debStandinNote("portPlayerLookAhead");
    return menuSeatSwitch(seat, 3);
}

s32 portPlayerAutoAim(s32 seat) {
    debStandinNote("portPlayerAutoAim");
    return menuSeatSwitch(seat, 4);
}

void portMenuLaunchResetForTest(void) {
    sStageSwitch = MENU_SWITCH_UNREAD;
    sStageLaunch = 0;
    sStageTicks = 0;
    sStageAfter = -1;
}

s32 mpwatchShouldDisplayGauges(void) { return 0; }
Gfx *portWatchMouseDraw(Gfx *gdl) {
    debStandinNote("portWatchMouseDraw");
    return gdl;
}
