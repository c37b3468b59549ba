// The multiplayer setup's values, its small tables and the rules that keep
// them consistent: scenarios, teams, limits, lives, game length, aim and
// sight, and the bounded setters a match record goes through. The character
// tables are in mpsetup_chars.cpp, the weapon sets in mpweapons.cpp.
#include "game/menu/mpsetup.h"

#include "game/input/ramrom.h"
#include "game/menu/menu.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menudriver.h"
#include "game/menu/mpweapons.h"
#include "game/player/player.h"
#include "port_console.h"
#include "port_input.h"
#include "port_profiles.h"
#include "port_settings.h"

#include <stdint.h>
#include <string.h>

// --- Tables -----------------------------------------------------------------------------------

const MP_game_length_settings multi_game_lengths[MP_GAME_LENGTH_ROWS] = {
    {0x9C2D, 0, 0}, {0x9C2E, 18000, 0}, {0x9C2F, 36000, 0}, {0x9C30, 72000, 0},
    {0x9C31, 0, 5}, {0x9C32, 0, 10},    {0x9C33, 0, 20},    {0x9C34, 0, 0},
};

// Indexed by scenario. init_mp_options_for_scenario falls back to SCENARIO_NORMAL when the player
// count lies outside min to max, so rows 5 and 6 (2v2 and 3v1) hold with exactly four players and
// row 7 (2v1) with exactly three.
const mp_stage_playercount mp_player_counts[MPSCENARIOS_MAX] = {
    {0x9C35, 2, 4}, {0x9C36, 2, 4}, {0x9C37, 2, 4}, {0x9C38, 2, 4},
    {0x9C39, 2, 4}, {0x9C3A, 4, 4}, {0x9C3B, 4, 4}, {0x9C3C, 3, 3},
};

// MP_stage_selected is a row of this table, not a stage_id, so reordering the rows changes what a
// stored selection means. Row 0 is the random arena.
const mp_stage_setup multi_stage_setups[MP_ARENA_ROWS] = {
    {0x9C9A, 0x9C9B, 16, -1, -1, 1, 4}, {0x9C9C, 0x9C9D, 12, 38, -1, 1, 4},
    {0x9C9E, 0x9C9F, 14, 31, -1, 1, 4}, {0x9CA2, 0x9CA3, 15, 50, -1, 1, 4},
    {0x9CA0, 0x9CA1, 13, 48, -1, 1, 4}, {0x9D0D, 0x9D0E, 13, 45, -1, 1, 4},
    {0x9D0F, 0x9D10, 13, 46, -1, 1, 4}, {0x9CA4, 0x9CA5, 4, 34, 1, 1, 4},
    {0x9CA6, 0x9CA7, 0, 27, 8, 1, 3},   {0x9CA8, 0x9CA9, 2, 24, 10, 1, 3},
    {0x9CAA, 0x9CAB, 1, 39, 16, 1, 3},  {0x9CAC, 0x9CAD, 10, 32, 19, 1, 2},
    {0x9C86, 0x9C86, 7, 22, 9, 1, 2},   {0x9C93, 0x9C93, 8, 41, 17, 1, 2},
};

// Rows 1-9 are 1.3 to the power (5 - row), as the single-precision products
// give them.
const MP_handicap_menu MP_handicap_table[MP_HANDICAP_ROWS] = {
    {0x9C3D, 10.0f},    {0x9C3E, 2.8561f},  {0x9C3F, 2.197f},   {0x9C40, 1.69f},
    {0x9C41, 1.3f},     {0x9C42, 1.0f},     {0x9C43, 0.76923f}, {0x9C44, 0.59172f},
    {0x9C45, 0.45517f}, {0x9C46, 0.35013f}, {0x9C47, 0.1f},
};

// The row number is the value kept in controlstyle_player. Rows 4 to 7 need two controllers, and
// that boundary must stay equal to MP_ONE_PAD_STYLES.
const MP_controller_configuration_menu MP_controller_configuration_table[MP_CONTROL_STYLES] = {
    {0x9D15, 0, 1}, {0x9D16, 1, 1}, {0x9D17, 2, 1}, {0x9D18, 3, 1},
    {0x9D19, 4, 2}, {0x9D1A, 5, 2}, {0x9D1B, 6, 2}, {0x9D1C, 7, 2},
};

// Bit 0 of the row shows the sight, bit 1 turns auto-aim on.
const MP_sight_aim_settings mp_sight_adjust_table[MP_SIGHT_ROWS] = {
    {0x9C48, 0, 0},
    {0x9C49, 1, 0},
    {0x9C4A, 0, 1},
    {0x9C4B, 1, 1},
};

// These three lists are in minutes, kills and lives, with 0 for none. They don't bound
// port_mp_lim: portMpSetupSetLimit stores values between the entries too, such as 7 minutes.
const s32 port_lim_time[MP_LIM_TIME_CHOICES] = {0, 1, 2, 3, 5, 10, 15, 20, 30, 45, 60};
const s32 port_lim_kills[MP_LIM_KILLS_CHOICES] = {0, 1, 3, 5, 10, 15, 20, 25, 30, 50, 100};
const s32 port_lim_lives[MP_LIM_LIVES_CHOICES] = {0,  1,  2,  3,  4,  5,  6,  7,  8, 9,
                                                  10, 15, 20, 25, 30, 35, 40, 45, 50};

// --- Values ------------------------------------------------------------------------------------

s32 selected_num_players;
s32 scenario;
s32 MP_stage_selected = 1;
// Row 2 is 36000 ticks, which is the 10 minutes port_mp_lim starts with (36000 / 3600). Change one
// default and the other has to follow.
s32 game_length = 2;
s32 aim_sight_adjustment = 3;
s32 player_char[4] = {-1, -1, -1, -1};
s32 player_handicap[4];
s32 controlstyle_player[4];
s32 unlock_stage_select = 1, unlock_game_length = 1, unlock_chars = 1, unlock_weapon_select = 1;
s32 unlock_handicap = 1, unlock_control_style = 1, unlock_aim_sight = 1;
s32 num_chars_selectable_mp = MP_CHAR_ROWS;
s32 port_mp_lim[3] = {10, 0, 0};
s32 port_mp_teams_on;
// Read only outside the 2v2, 3v1 and 2v1 scenarios. Those keep their sides in
// have_token_or_zalvengun instead.
s32 port_mp_team[4] = {0, 1, 0, 1};

// Alternating sides leave neither side empty for any count from two players up, which is what
// portMpTeamsEnsure relies on when it restores them.
static const s32 kDefaultTeams[4] = {0, 1, 0, 1};

// Repeats the initialisers above by hand, so a changed default must be changed in both places. It
// also clears the per-player side or item flag and resets the weapon sets.
void portMpSetupResetForTest(void) {
    selected_num_players = 0;
    scenario = SCENARIO_NORMAL;
    MP_stage_selected = 1;
    game_length = 2;
    aim_sight_adjustment = 3;
    for (s32 i = 0; i < 4; i++) {
        player_char[i] = -1;
        player_handicap[i] = 0;
        controlstyle_player[i] = 0;
        port_mp_team[i] = kDefaultTeams[i];
        g_playerPlayerData[i].have_token_or_zalvengun = 0;
    }
    unlock_stage_select = unlock_game_length = unlock_chars = unlock_weapon_select = 1;
    unlock_handicap = unlock_control_style = unlock_aim_sight = 1;
    num_chars_selectable_mp = MP_CHAR_ROWS;
    port_mp_lim[0] = 10;
    port_mp_lim[1] = port_mp_lim[2] = 0;
    port_mp_teams_on = 0;
    mpWeaponsResetForTest();
}

// --- Bounds ------------------------------------------------------------------------------------

static bool inRange(s32 v, s32 lo, s32 hi) {
    return v >= lo && v <= hi;
}
static bool playerOk(s32 p) {
    return inRange(p, 0, 3);
}

s32 portMpSetupPlayersOk(s32 count) {
    return inRange(count, MP_PLAYERS_MIN, MP_PLAYERS_MAX);
}
s32 portMpSetupScenarioOk(s32 s) {
    return inRange(s, 0, MPSCENARIOS_MAX - 1);
}
s32 portMpSetupArenaOk(s32 row) {
    return inRange(row, 0, MP_ARENA_ROWS - 1);
}
s32 portMpSetupGameLengthOk(s32 row) {
    return inRange(row, 0, MP_GAME_LENGTH_ROWS - 1);
}
// Unlike the other row checks this one accepts -1, the mark for a character not chosen yet. Code
// that indexes mp_chr_setup must go through charRowOf, which turns -1 into a real row.
s32 portMpSetupCharOk(s32 row) {
    return inRange(row, -1, MP_CHAR_ROWS - 1);
}
s32 portMpSetupHandicapOk(s32 row) {
    return inRange(row, 0, MP_HANDICAP_ROWS - 1);
}
s32 portMpSetupControlStyleOk(s32 style) {
    return inRange(style, 0, MP_CONTROL_STYLES - 1);
}
s32 portMpSetupAimSightOk(s32 row) {
    return inRange(row, 0, MP_SIGHT_ROWS - 1);
}

// Clamps where get_selected_num_players returns the raw value: in a match a count of 0 reads as 1
// here and a count of 7 as 4.
s32 portMpSetupPlayerCount(void) {
    if (gamemode != GAMEMODE_MULTI) return 1;
    if (selected_num_players < 1) return 1;
    return selected_num_players > MP_PLAYERS_MAX ? MP_PLAYERS_MAX : selected_num_players;
}

// The character row a player plays: the chosen row, else the row of the
// player's own index (also for a damaged value outside the table).
static s32 charRowOf(s32 player) {
    // A bad player index gives row 0. Falling back to the player's own index is always within the
    // table, as it is at most 3.
    if (!playerOk(player)) return 0;
    const s32 c = player_char[player];
    return inRange(c, 0, MP_CHAR_ROWS - 1) ? c : player;
}

// --- Accessors -----------------------------------------------------------------------------

s32 get_selected_num_players(void) {
    return gamemode == GAMEMODE_MULTI ? selected_num_players : 1;
}
s32 get_scenario(void) {
    return scenario;
}
s32 get_player_control_style(s32 player) {
    return playerOk(player) ? controlstyle_player[player] : 0;
}
s32 get_player_mp_char_head(s32 player) {
    return mp_chr_setup[charRowOf(player)].head;
}
s32 get_player_mp_char_body(s32 player) {
    return mp_chr_setup[charRowOf(player)].body;
}
s32 get_player_mp_char_gender(s32 player) {
    return mp_chr_setup[charRowOf(player)].gender;
}
f32 get_player_mp_char_height(s32 player) {
    return mp_chr_setup[charRowOf(player)].pov;
}

// Both the player index and the stored row are checked, and either failing gives row 5, whose
// factor of 1.0 leaves damage unchanged.
f32 get_player_mp_handicap(s32 player) {
    s32 row = playerOk(player) ? player_handicap[player] : MP_HANDICAP_DEFAULT_ROW;
    if (!portMpSetupHandicapOk(row)) row = MP_HANDICAP_DEFAULT_ROW;
    return MP_handicap_table[row].damage_modifier;
}

// Never returns null: a game_length outside the table gets a row of zeros, which callers read as
// no time limit and no point limit.
static const MP_game_length_settings *lengthRow(void) {
    static const MP_game_length_settings none = {0, 0, 0};
    return portMpSetupGameLengthOk(game_length) ? &multi_game_lengths[game_length] : &none;
}

// With the ramrom flag set the limit comes from the game length row, and port_mp_lim is ignored.
// Otherwise minutes become ticks: 10 * 3600 = 36000.
s32 get_mp_timelimit(void) {
    if (get_is_ramrom_flag()) return lengthRow()->time;
    if (scenario == SCENARIO_SEFA) return 0;
    return port_mp_lim[0] * MP_TICKS_PER_MINUTE;
}

s32 get_mp_pointlimit(void) {
    if (get_is_ramrom_flag()) return lengthRow()->points;
    if (scenario == SCENARIO_SEFA || scenario == SCENARIO_BRAKK) return 0;
    return port_mp_lim[1];
}

// The scenario test comes before the ramrom test, so SCENARIO_SEFA has its two lives in both
// cases. In other scenarios a set ramrom flag means no lives limit.
s32 portMpLives(void) {
    if (scenario == SCENARIO_SEFA) return 2;
    if (get_is_ramrom_flag()) return 0;
    return port_mp_lim[2];
}

// Depends on 2v2, 3v1 and 2v1 being consecutive enum values (5 to 7). teamScenarioSides also uses
// that order to index its table.
s32 portMpTeamScenario(void) {
    return scenario >= SCENARIO_2v2 && scenario <= SCENARIO_2v1;
}

// In these two scenarios have_token_or_zalvengun marks the item holder instead of a team side,
// which is why the port's own teams are kept out of them.
static bool itemScenario(void) {
    return scenario == SCENARIO_BRAKK || scenario == SCENARIO_OSTAK;
}

// The port's own teams in an ordinary scenario: asked for, a match of more
// than two, a scenario without an item holder.
static bool portTeamsApply(void) {
    return port_mp_teams_on && gamemode == GAMEMODE_MULTI && selected_num_players > 2 && !itemScenario();
}

// The three team scenarios count as teams even with the ramrom flag set. Only the port's own teams
// are switched off by it.
s32 portMpTeamsOn(void) {
    if (portMpTeamScenario()) return 1;
    return portTeamsApply() && !get_is_ramrom_flag();
}

s32 get_players_team_or_scenario_item_flag(s32 player) {
    return playerOk(player) ? g_playerPlayerData[player].have_token_or_zalvengun : 0;
}

void set_players_team_or_scenario_item_flag(s32 player, s32 flag) {
    if (playerOk(player)) g_playerPlayerData[player].have_token_or_zalvengun = (u8)flag;
}

// Doesn't test whether teams are on: in an ordinary scenario it answers the stored side
// regardless. Ask portMpTeamsOn first where that matters.
s32 portMpTeamOf(s32 player) {
    if (!playerOk(player)) return 0;
    if (portMpTeamScenario()) return get_players_team_or_scenario_item_flag(player) != 0;
    return port_mp_team[player];
}

// Answers 0 or 1 from the flag in team and item scenarios, the stored team when the port's teams
// apply, and -1 when the player has no side to show. Callers must handle -1 before using the
// result as an index.
s32 portMpColourSide(s32 player) {
    if (portMpTeamScenario() || itemScenario()) return get_players_team_or_scenario_item_flag(player) != 0;
    if (portTeamsApply() && !get_is_ramrom_flag()) return playerOk(player) ? port_mp_team[player] : 0;
    return -1;
}

s32 check_if_mp_stage_unlocked(s32 row) {
    return portMpSetupArenaOk(row) && multi_stage_setups[row].min_player != 0;
}
s32 get_players_who_have_selected_mp_char(void) {
    return 0;
}
void unlock_all_mp_chars(void) {
    num_chars_selectable_mp = MP_CHAR_ROWS;
}

// --- Scenario, players and teams ----------------------------------------------------------

static void limitsFromLength(void) {
    // Overwrites minutes and kills from the row and leaves lives alone. Row 1 gives 18000 / 3600 =
    // 5 minutes and no kill limit; row 5 gives no time limit and 10 kills.
    const MP_game_length_settings *row = lengthRow();
    port_mp_lim[0] = row->time / MP_TICKS_PER_MINUTE;
    port_mp_lim[1] = row->points;
}

void reset_mp_options_for_scenario(s32 s) {
    // Kept so that the limits are rewritten only if the row really changes. A scenario switch that
    // leaves the row alone thus preserves limits the player set by hand.
    const s32 oldLength = game_length;
    unlock_stage_select = unlock_game_length = unlock_chars = unlock_weapon_select = 1;
    unlock_handicap = unlock_control_style = unlock_aim_sight = 1;
    scenario = s;
    switch (s) {
    case SCENARIO_NORMAL:
    case SCENARIO_2v2:
    case SCENARIO_3v1:
    case SCENARIO_2v1:
        // Row 7 is the one SCENARIO_SEFA forces. Leaving that scenario goes back to row 2, and the
        // limits then become 10 minutes and no kills.
        if (oldLength > 6) game_length = 2;
        break;
    case SCENARIO_SEFA:
        game_length = 7;
        unlock_game_length = 0;
        break;
    case SCENARIO_BRAKK:
        // Rows 4 to 6 are point limits, which get_mp_pointlimit ignores in this scenario, so only
        // the time rows 0 to 3 may remain.
        if (oldLength > 3) game_length = 2;
        break;
    case SCENARIO_OSTAK:
        if (oldLength > 6) game_length = 2;
        // The weapon set is forced and its choice locked. SCENARIO_HARRUN below also sets a weapon
        // set but leaves the choice open, and locks the handicap instead.
        setMPWeaponSet(MP_WEAPON_SET_ZALVEN);
        unlock_weapon_select = 0;
        break;
    case SCENARIO_HARRUN:
        if (oldLength > 6) game_length = 2;
        setMPWeaponSet(MP_WEAPON_SET_PISTOLS);
        unlock_handicap = 0;
        break;
    default:
        break; // stored, but nothing of the scenario's own applies
    }
    if (game_length != oldLength) limitsFromLength();
    // Must come after scenario is stored, since the sides are checked against the new scenario.
    portMpTeamsEnsure();
}

void init_mp_options_for_scenario(s32 count) {
    s32 n = count < MP_PLAYERS_MIN ? MP_PLAYERS_MIN : count;
    if (n > MP_PLAYERS_MAX) {
        portConLogf("qv: mp: %d players asked, %d at most\n", count, MP_PLAYERS_MAX);
        n = MP_PLAYERS_MAX;
    }
    selected_num_players = n;
    for (s32 i = 0; i < n; i++) {
        // -1 marks a player not set up yet. Character and handicap get their defaults only then,
        // so calling this again with another count keeps earlier choices. The row equal to the
        // player index stands unless the profile supplies a valid one.
        if (player_char[i] == -1) {
            player_char[i] = i;
            const s32 c = portProfileCharacter(i);
            if (c >= 0 && c < MP_CHAR_ROWS) {
                player_char[i] = c;
                const char *name = portProfileActive(i);
                portConLogf("qv: profiles: player %d starts as character %d (%s)\n", i + 1, c,
                            name ? name : "");
            }
            player_handicap[i] = MP_HANDICAP_DEFAULT_ROW;
        }
        // With more than two players a two-controller style (4 to 7) drops to style 0, unless
        // portJoyTwinStickCapable accepts that player.
        if (count > 2 && controlstyle_player[i] >= MP_ONE_PAD_STYLES && !portJoyTwinStickCapable(i))
            controlstyle_player[i] = 0;
    }
    // Tested first because scenario indexes mp_player_counts in the next condition. With 2v2
    // selected and three players, 3 is below the minimum of 4 and the scenario returns to normal.
    const bool known = portMpSetupScenarioOk(scenario);
    if (!known || n < mp_player_counts[scenario].min || n > mp_player_counts[scenario].max)
        reset_mp_options_for_scenario(SCENARIO_NORMAL);
}

// Side 1 of a team scenario: who stands alone, or the pair in 2 v 2.
static void teamScenarioSides(void) {
    // Rows follow the enum from SCENARIO_2v2: players 2 and 3 form side 1 in 2v2, player 4 stands
    // alone in 3v1, and player 3 in 2v1. Call it only in a team scenario, or the index leaves the
    // table.
    static const u8 kSides[3][4] = {{0, 1, 1, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}};
    const u8 *sides = kSides[scenario - SCENARIO_2v2];
    for (s32 i = 0; i < 4; i++)
        g_playerPlayerData[i].have_token_or_zalvengun = sides[i];
}

// Repairs the sides only when they break the rules, so a valid arrangement chosen by the players
// survives. A team scenario needs exactly two players on side 1 for 2v2, or one for the others;
// the port's own teams just need both sides occupied.
void portMpTeamsEnsure(void) {
    const s32 n = portMpSetupPlayerCount();
    if (portMpTeamScenario()) {
        const s32 wanted = scenario == SCENARIO_2v2 ? 2 : 1;
        s32 side1 = 0;
        bool valid = true;
        for (s32 i = 0; i < n; i++) {
            const u8 f = g_playerPlayerData[i].have_token_or_zalvengun;
            // The flag is a byte shared with the item scenarios, so a value other than 0 or 1
            // makes the whole arrangement invalid.
            if (f > 1) valid = false;
            side1 += f == 1;
        }
        if (!valid || side1 != wanted) teamScenarioSides();
        return;
    }
    if (gamemode != GAMEMODE_MULTI) return;
    if (!port_mp_teams_on || selected_num_players <= 2 || itemScenario()) return;
    s32 zero = 0, other = 0;
    for (s32 i = 0; i < n; i++)
        (port_mp_team[i] == 0 ? zero : other)++;
    // Only the players taking part are counted. Three players with teams 0, 0, 0, 1 leave the
    // other side empty, so all four entries go back to 0, 1, 0, 1.
    if (zero == 0 || other == 0) memcpy(port_mp_team, kDefaultTeams, sizeof port_mp_team);
}

// --- Length, aim and sight ------------------------------------------------------------------

void select_game_length(void) {
    // SCENARIO_BRAKK cycles through the time rows 0 to 3 and other scenarios through rows 0 to 6,
    // so row 7 is never reached by cycling.
    const s32 rows = scenario == SCENARIO_BRAKK ? 4 : 7;
    // A damaged row restarts the cycle rather than indexing past the table.
    const s32 row = portMpSetupGameLengthOk(game_length) ? game_length : -1;
    // Row 6 wraps to 0, and a damaged row, taken as -1, also gives 0. The limits are rewritten on
    // each step, replacing minutes and kills set by hand.
    game_length = (row + 1) % rows;
    limitsFromLength();
}

void copy_aim_settings_to_playerdata(void) {
    // The row is taken afresh from portMpSightAdjust, replacing the stored value. The mask keeps
    // it within the four table rows.
    aim_sight_adjustment = portMpSightAdjust() & 3;
    const MP_sight_aim_settings *row = &mp_sight_adjust_table[aim_sight_adjustment];
    for (s32 p = 0; p < 4; p++) {
        g_playerPlayerData[p].sight = row->sight;
        g_playerPlayerData[p].autoaim = row->autoaim;
        // Bit 1 only permits auto-aim: when it is set each player's own setting decides, and when
        // it is clear the table's 0 stands for everyone.
        if (aim_sight_adjustment & 2) g_playerPlayerData[p].autoaim = portPlayerAutoAim(p) != 0;
    }
}

// The settings keys are written before the copy because the copy replaces aim_sight_adjustment
// with portMpSightAdjust's answer. The second key is inverted: going from row 1 to row 2 writes 0
// for the sight and 0 for mp_no_auto_aim, meaning auto-aim on.
void advance_aim_settings_selection(void) {
    const s32 row = ((aim_sight_adjustment & 3) + 1) % MP_SIGHT_ROWS;
    aim_sight_adjustment = row;
    portVideoIniSetKey("mp_sight_on_screen", (row & 1) ? "1" : "0");
    portVideoIniSetKey("mp_no_auto_aim", (row & 2) ? "0" : "1");
    copy_aim_settings_to_playerdata();
}

// --- Bounded setters -------------------------------------------------------------------------

static bool refused(bool ok, const char *what, s32 player, s32 value, s32 lo, s32 hi) {
    // Returns true when the value must not be stored. A player of -1 selects the message without a
    // player; other indexes are logged counting from 1.
    if (ok) return false;
    if (player >= 0)
        portConLogf("qv: mp: player %d's %s %d refused (%d to %d)\n", player + 1, what, value, lo, hi);
    else
        portConLogf("qv: mp: %s %d refused (%d to %d)\n", what, value, lo, hi);
    return true;
}

static bool playerRefused(s32 player) {
    if (playerOk(player)) return false;
    portConLogf("qv: mp: player %d refused (1 to 4)\n", player + 1);
    return true;
}

void portMpSetupSetPlayers(s32 count) {
    if (refused(portMpSetupPlayersOk(count), "player count", -1, count, MP_PLAYERS_MIN, MP_PLAYERS_MAX))
        return;
    selected_num_players = count;
}

// Stores the number and nothing else. Weapon set, game length, unlock flags and teams stay as they
// are, unlike with reset_mp_options_for_scenario.
void portMpSetupSetScenario(s32 s) {
    if (refused(portMpSetupScenarioOk(s), "scenario", -1, s, 0, MPSCENARIOS_MAX - 1)) return;
    scenario = s;
}

void portMpSetupSetArena(s32 row) {
    if (refused(portMpSetupArenaOk(row), "arena", -1, row, 0, MP_ARENA_ROWS - 1)) return;
    MP_stage_selected = row;
}

// Leaves port_mp_lim alone, so outside ramrom mode the limits in force don't change with the row,
// unlike with select_game_length.
void portMpSetupSetGameLength(s32 row) {
    if (refused(portMpSetupGameLengthOk(row), "game length", -1, row, 0, MP_GAME_LENGTH_ROWS - 1)) return;
    game_length = row;
}

void portMpSetupSetChar(s32 player, s32 row) {
    // The player check comes first because the index is used on a four-entry array, and a negative
    // one would make refused log the wrong form of message.
    if (playerRefused(player)) return;
    if (refused(portMpSetupCharOk(row), "character", player, row, -1, MP_CHAR_ROWS - 1)) return;
    player_char[player] = row;
}

void portMpSetupSetHandicap(s32 player, s32 row) {
    if (playerRefused(player)) return;
    if (refused(portMpSetupHandicapOk(row), "handicap", player, row, 0, MP_HANDICAP_ROWS - 1)) return;
    player_handicap[player] = row;
}

void portMpSetupSetControlStyle(s32 player, s32 style) {
    if (playerRefused(player)) return;
    if (refused(portMpSetupControlStyleOk(style), "control style", player, style, 0, MP_CONTROL_STYLES - 1))
        return;
    controlstyle_player[player] = style;
}

void portMpSetupSetAimSight(s32 row) {
    if (refused(portMpSetupAimSightOk(row), "aim and sight row", -1, row, 0, MP_SIGHT_ROWS - 1)) return;
    aim_sight_adjustment = row;
}

s32 portMpParseNumber(const char *text) {
    if (!text) return 0;
    const bool negative = *text == '-';
    if (negative) text++;
    s64 v = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        v = v * 10 + (*text - '0');
        // Clamping at 2147483648 keeps the next multiplication far inside 64 bits however many
        // digits follow. Negated, that value is exactly INT32_MIN, so both limits come out right
        // below.
        if (v > (s64)INT32_MAX + 1) v = (s64)INT32_MAX + 1; // stays past either limit
    }
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return (s32)v;
}

void portMpSetupSetLimit(s32 which, s32 value) {
    // Refuses silently, without the log line the other setters write. Zero is accepted and means
    // no limit; 1500 is stored as 999.
    if (!inRange(which, 0, 2) || value < 0) return;
    port_mp_lim[which] = value > MP_LIMIT_MAX ? MP_LIMIT_MAX : value;
}
