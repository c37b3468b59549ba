// The front-end menu machine as the stage loop, the console-speed model and
// the level module see it (the driver itself: menudriver.h; the match
// settings are stand-in values until the multiplayer menus exist).
#pragma once

#include "console/gbi.h"
#include "console/os.h"

#include "game/menu/menudriver.h"

#define SCENARIO_NORMAL 0
#define SCENARIO_BRAKK 2
#define SCENARIO_OSTAK 3
#define SCENARIO_HARRUN 4

// QV_STAGE_AFTER's default: driver ticks before the launch.
#define MENU_STAGE_LAUNCH_DEFAULT_TICKS 120

// The gun-barrel intro's current mode.
extern u8 gunbarrel_mode;

// The running menu (the stage loop's pacing reads it).
s32 get_currentmenu(void);
// The number of players chosen in the menus.
s32 get_selected_num_players(void);
// A stage entered from the front end is being played: the running menu is
// the run-stage hand-over, which stays current for the whole stage.
bool portStageRunning(void);
// The gun-barrel intro is in the phase whose ticks are held to field rate.
bool portGunbarrelClampPhase(void);
// The control style (0-7) the game's setup gives a player (1.1 until the
// multiplayer menus exist).
s32 get_player_control_style(s32 player);
// The boot reset of the front-end state.
void initGameData(void);

// --- Match set-up (stand-in values until the multiplayer menus exist) ---------------
extern s32 selected_num_players;
extern s32 scenario;
// The match limits: minutes x 3600 ticks and points (0 none), lives per
// player (0 none), teams on and each player's team.
extern s32 g_MpTimeLimitTicks;
extern s32 g_MpPointLimit;
extern s32 port_mp_lives;
extern s32 port_mp_teams_on;
extern s32 port_mp_team[4];
// Each player's points.
extern s32 g_MpPlayerPoints[4];

s32 get_scenario(void);
s32 get_mp_timelimit(void);
s32 get_mp_pointlimit(void);
f32 get_player_mp_handicap(s32 player);
f32 get_player_mp_char_height(s32 player);
s32 get_points_for_mp_player(s32 player);
s32 portMpLives(void);
s32 portMpTeamsOn(void);
s32 portMpTeamOf(s32 player);
void copy_aim_settings_to_playerdata(void);
void portMpWeaponRoll(void);
// Ends the match and computes the awards.
void mpCalculateAwards(s32 arg);

// The multiplayer set-up a demo header captures and installs (stand-in
// values until the multiplayer menus exist).
extern s32 MP_stage_selected;
extern s32 game_length;
extern s32 player_char[4];
extern s32 player_handicap[4];
extern s32 controlstyle_player[4];
extern s32 aim_sight_adjustment;
s32 getMPWeaponSet(void);
void setMPWeaponSet(s32 set);
s32 get_players_team_or_scenario_item_flag(s32 player);
void set_players_team_or_scenario_item_flag(s32 player, s32 flag);
// Whether the scenario is one of the team scenarios (5 to 7).
s32 portMpTeamScenario(void);
// The number of multiplayer characters (stand-in count until the character
// select exists); a profile's character lies below it.
s32 portMpCharCount(void);
// A seat's look up/down inversion, auto-aim and look-ahead switches, 0 or 1
// (stand-ins: the seat's pad options until the player options are the
// game's own).
s32 portPlayerLookUpright(s32 seat);
s32 portPlayerAutoAim(s32 seat);
s32 portPlayerLookAhead(s32 seat);

// --- Front end and watch (stand-ins) ---------------------------------------------------
// Requests a front-end menu: through the switch screen when reload is
// non-zero, else directly; a stage or the emulator first asks for the
// standard screen set-up.
void frontChangeMenu(s32 menu, s32 reload);
// Set to 1 when a real press ends a demo; the front end reads it.
extern s32 prev_keypresses;
// The title-stage reset, at every load of the front end.
void init_menus_or_reset(void);
void load_font_tables(void);
void init_watch_at_start_of_stage(void);
// The front end's driver for a tick, and the running menu's drawing.
void menu_init(void);
Gfx *menu_jump_constructor_handler(Gfx *gdl);
void mpwatchUnpauseGame(void);
void mpwatchSetStopPlayFlag(void);
void mpwatchMenuTick(void);
Gfx *mp_watch_menu_display(Gfx *gdl);

// Crosshair colour choices of the HUD options (stand-in list of ten until the
// HUD menus exist): the count, a choice's name, the current choice (-1 when
// the colour is not listed) and storing a choice.
s32 portXhairCount(void);
const char *portXhairName(s32 i);
s32 portXhairIndex(void);
void portXhairApply(s32 i);
s32 checkGamePaused(void);
// The watch's stop-play flag (set while the match winds down).
extern s32 g_MpWatchStopPlay;
// Calls of mpCalculateAwards since start, for tests.
extern s32 g_MpAwardsCalls;

// Forgets the launch switch's state, so a test can read it again.
void portMenuLaunchResetForTest(void);
// Whether the multiplayer menus show the current player's gauges.
s32 mpwatchShouldDisplayGauges(void);
// The mouse pointer over the open watch.
Gfx *portWatchMouseDraw(Gfx *gdl);
