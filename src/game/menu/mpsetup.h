// The multiplayer setup: the values the multiplayer menus, the match settings
// text, the net match-start record and the overlay edit, the tables they
// index, and the accessors the stage loader, the level tick, the player code
// and the demo recorder read. Game thread only.
//
// Every accessor bounds what it indexes: demo headers, match records and
// settings files store the same fields, so a damaged value must never reach
// past a table.
#pragma once

#include "console/os.h"

enum MPSCENARIOS {
    SCENARIO_NORMAL = 0,
    SCENARIO_SEFA = 1,
    SCENARIO_BRAKK = 2,
    SCENARIO_OSTAK = 3,
    SCENARIO_HARRUN = 4,
    SCENARIO_2v2 = 5,
    SCENARIO_3v1 = 6,
    SCENARIO_2v1 = 7,
    MPSCENARIOS_MAX = 8,
};

// Table sizes, the bounds every setter and accessor checks against.
#define MP_PLAYERS_MIN 2
#define MP_PLAYERS_MAX 4
#define MP_GAME_LENGTH_ROWS 8
#define MP_ARENA_ROWS 14
#define MP_CHAR_ROWS 70
#define MP_HANDICAP_ROWS 11
#define MP_HANDICAP_DEFAULT_ROW 5
#define MP_CONTROL_STYLES 8
#define MP_ONE_PAD_STYLES 4 // styles 0-3 use one controller, 4-7 two
#define MP_SIGHT_ROWS 4
#define MP_LIM_TIME_CHOICES 11
#define MP_LIM_KILLS_CHOICES 11
#define MP_LIM_LIVES_CHOICES 19
#define MP_LIMIT_MAX 999 // a limit read from text saturates here
#define MP_TICKS_PER_MINUTE 3600

// --- Tables ------------------------------------------------------------------------------

typedef struct MP_game_length_settings {
    u16 text_preset;
    s32 time; // ticks of 1/60 s, 0 none
    s32 points;
} MP_game_length_settings;

typedef struct mp_stage_playercount {
    u16 stage; // text id of the scenario's name
    u8 min, max;
} mp_stage_playercount;

typedef struct mp_stage_setup {
    u16 folder_text_preset;
    u16 select_screen_text_preset;
    s32 photo;
    s32 stage_id; // -1: pick at random
    s32 unlock_after;
    s32 min_player; // read as the arena's availability flag
    s32 max_player;
} mp_stage_setup;

typedef struct MP_selectable_chars {
    u16 text_preset;
    u8 gender; // 1 male, 0 female
    u8 select_photo;
    s16 body, head;
    f32 pov; // eye-height factor
} MP_selectable_chars;

typedef struct MP_handicap_menu {
    u16 text_preset;
    f32 damage_modifier;
} MP_handicap_menu;

typedef struct MP_controller_configuration_menu {
    u16 text_preset;
    u8 style;
    u8 controllers;
} MP_controller_configuration_menu;

typedef struct MP_sight_aim_settings {
    u16 text_preset;
    u8 sight, autoaim;
} MP_sight_aim_settings;

extern const MP_game_length_settings multi_game_lengths[MP_GAME_LENGTH_ROWS];
extern const mp_stage_playercount mp_player_counts[MPSCENARIOS_MAX];
extern const mp_stage_setup multi_stage_setups[MP_ARENA_ROWS];
extern const MP_selectable_chars mp_chr_setup[MP_CHAR_ROWS];
extern const u8 port_mp_char_order[MP_CHAR_ROWS];
extern const char *const port_mp_char_names[MP_CHAR_ROWS];
extern const MP_handicap_menu MP_handicap_table[MP_HANDICAP_ROWS];
extern const MP_controller_configuration_menu MP_controller_configuration_table[MP_CONTROL_STYLES];
extern const MP_sight_aim_settings mp_sight_adjust_table[MP_SIGHT_ROWS];
extern const s32 port_lim_time[MP_LIM_TIME_CHOICES];
extern const s32 port_lim_kills[MP_LIM_KILLS_CHOICES];
extern const s32 port_lim_lives[MP_LIM_LIVES_CHOICES];

// --- Setup values -------------------------------------------------------------------------

extern s32 selected_num_players; // 2-4 once the options menu ran; 0 = not initialised
extern s32 scenario;
extern s32 MP_stage_selected;
extern s32 game_length;
extern s32 aim_sight_adjustment;
extern s32 player_char[4]; // -1 = not chosen
extern s32 player_handicap[4];
extern s32 controlstyle_player[4];
extern s32 unlock_stage_select, unlock_game_length, unlock_chars, unlock_weapon_select;
extern s32 unlock_handicap, unlock_control_style, unlock_aim_sight;
extern s32 num_chars_selectable_mp;
extern s32 port_mp_lim[3]; // minutes, kills, lives; 0 none
extern s32 port_mp_teams_on;
extern s32 port_mp_team[4];

// --- Accessors ------------------------------------------------------------------------------

s32 get_selected_num_players(void);
s32 get_scenario(void);
s32 get_player_control_style(s32 player);
s32 get_player_mp_char_head(s32 player);
s32 get_player_mp_char_body(s32 player);
s32 get_player_mp_char_gender(s32 player);
f32 get_player_mp_char_height(s32 player);
f32 get_player_mp_handicap(s32 player);
s32 get_mp_timelimit(void);
s32 get_mp_pointlimit(void);
s32 portMpLives(void);
s32 portMpTeamScenario(void);
s32 portMpTeamsOn(void);
s32 portMpTeamOf(s32 player);
s32 portMpColourSide(s32 player);
s32 get_players_team_or_scenario_item_flag(s32 player);
void set_players_team_or_scenario_item_flag(s32 player, s32 flag);
s32 portMpCharCount(void);
const char *portMpCharName(s32 c);
s32 portMpCharAt(s32 pos);
s32 portMpCharPos(s32 c);
s32 check_if_mp_stage_unlocked(s32 row);
s32 get_players_who_have_selected_mp_char(void);
// The players the setup counts now: the chosen count in a match, else 1
// (never outside 1..4, so it may bound a walk over the four players).
s32 portMpSetupPlayerCount(void);

// --- Operations -----------------------------------------------------------------------------

void init_mp_options_for_scenario(s32 count);
void reset_mp_options_for_scenario(s32 s);
void portMpTeamsEnsure(void);
void select_game_length(void);
void advance_aim_settings_selection(void);
void copy_aim_settings_to_playerdata(void);
void unlock_all_mp_chars(void);

// The setters a match record or a settings reader goes through (declared in
// menudriver.h): each refuses, with one log line and nothing changed, a value
// outside its table. The predicates answer the same bounds, so a reader can
// check a whole record before it stores any field.
s32 portMpSetupPlayersOk(s32 count);
s32 portMpSetupScenarioOk(s32 s);
s32 portMpSetupArenaOk(s32 row);
s32 portMpSetupGameLengthOk(s32 row);
s32 portMpSetupCharOk(s32 row);
s32 portMpSetupHandicapOk(s32 row);
s32 portMpSetupControlStyleOk(s32 style);
s32 portMpSetupAimSightOk(s32 row);
// A limit (minutes, kills or lives; index 0-2) from text: negative values
// are refused, values above 999 stored as 999.
void portMpSetupSetLimit(s32 which, s32 value);

// A number in a settings text or a launch switch: an optional '-', then
// decimal digits up to the first other character (none: 0). Saturates at
// the 32-bit limits instead of overflowing.
s32 portMpParseNumber(const char *text);

// Back to the values at program start (tests).
void portMpSetupResetForTest(void);
