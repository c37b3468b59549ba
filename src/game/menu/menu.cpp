// What the stage loop and the game ask of the menus beyond the driver
// (minimal: the match settings are stand-in values).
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
static s32 sMpWeaponSet;
static s32 sMpPlayerFlags[4];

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

void init_watch_at_start_of_stage(void) { debStandinNote("init_watch_at_start_of_stage"); }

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

s32 mpwatchShouldDisplayGauges(void) { return 0; }
Gfx *portWatchMouseDraw(Gfx *gdl) {
    debStandinNote("portWatchMouseDraw");
    return gdl;
}
