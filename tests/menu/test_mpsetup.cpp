// The multiplayer setup: its start values and tables, the answers for
// arguments outside the tables, the set-up of players, scenarios and teams,
// the limits and lives, the length and aim steps and the bounded setters.
#include "menu/mpsetup_fixture.h"

#include "game/chr/chrbodytable.h"
#include "game/menu/menudriver.h"
#include "game/player/player.h"
#include "input/input_internal.h"
#include "port_input.h"

#include <limits.h>
#include <math.h>
#include <string.h>

#include <functional>
#include <set>
#include <string>

namespace {

// The parameter is a reference to an array of four, so a braced list such as {1, 0, 0, 1} can be
// passed straight in.
void setFlags(const u8 (&f)[4]) {
    for (int i = 0; i < 4; i++)
        g_playerPlayerData[i].have_token_or_zalvengun = f[i];
}

// Puts the four seats in one string, so a failed comparison shows them together: flags 0, 1, 1, 0
// read "0110". A flag of 2 stays visible as the digit 2.
std::string flagsOf(void) {
    std::string s;
    for (int i = 0; i < 4; i++)
        s += (char)('0' + g_playerPlayerData[i].have_token_or_zalvengun);
    return s;
}

// The same form for the stored sides, where 0 is red and 1 is blue.
std::string teamsOf(void) {
    std::string s;
    for (int i = 0; i < 4; i++)
        s += (char)('0' + port_mp_team[i]);
    return s;
}

// Pins the values that the other tests rely on as their starting point, such as length row 2, aim
// row 3 and weapon set 11, which later tables use to mean "unchanged".
TEST_F(MpSetupTest, StartsUninitialisedWithTenMinutesAndTheRocketSet) {
    EXPECT_EQ(selected_num_players, 0);
    EXPECT_EQ(scenario, SCENARIO_NORMAL);
    EXPECT_EQ(MP_stage_selected, 1);
    EXPECT_EQ(game_length, 2);
    EXPECT_EQ(aim_sight_adjustment, 3);
    // -1 marks a seat that has not chosen. Setting up the players fills such seats and leaves the
    // others alone.
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(player_char[i], -1) << i;
    EXPECT_EQ(port_mp_lim[0], 10);
    EXPECT_EQ(port_mp_lim[1], 0);
    EXPECT_EQ(port_mp_lim[2], 0);
    EXPECT_EQ(port_mp_teams_on, 0);
    EXPECT_EQ(teamsOf(), "0101");
    EXPECT_EQ(getMPWeaponSet(), 11);
    EXPECT_EQ(num_chars_selectable_mp, 70);
    EXPECT_EQ(portMpCharCount(), 70);
    // The seven switches are summed, so 7 means all of them are open and one closed switch gives
    // 6.
    EXPECT_EQ(unlock_stage_select + unlock_game_length + unlock_chars + unlock_weapon_select +
                  unlock_handicap + unlock_control_style + unlock_aim_sight,
              7);
    // Outside a match the setup counts one player, whatever was chosen.
    gamemode = GAMEMODE_SOLO;
    selected_num_players = 3;
    EXPECT_EQ(get_selected_num_players(), 1);
    gamemode = GAMEMODE_MULTI;
    EXPECT_EQ(get_selected_num_players(), 3);
}

TEST_F(MpSetupTest, TablesHoldTheirRules) {
    // Handicaps: 10, then 1.3 to the power (5 - row), then 0.1.
    EXPECT_FLOAT_EQ(MP_handicap_table[0].damage_modifier, 10.0f);
    EXPECT_FLOAT_EQ(MP_handicap_table[10].damage_modifier, 0.1f);
    // Row 5 is the neutral 1.0. Row 1 is 1.3 to the fourth, about 2.856, and row 9 is its inverse,
    // about 0.35. The two end rows do not follow the formula and are checked on their own above.
    for (int row = 1; row <= 9; row++)
        EXPECT_NEAR(MP_handicap_table[row].damage_modifier, powf(1.3f, (float)(5 - row)), 1e-5f) << row;
    // The text ids run on without a gap, from 0x9C3D for row 0 to 0x9C47 for row 10.
    for (int row = 0; row < MP_HANDICAP_ROWS; row++)
        EXPECT_EQ(MP_handicap_table[row].text_preset, 0x9C3D + row);

    // The display order is a permutation that puts each variant beside its row.
    std::set<int> seen(port_mp_char_order, port_mp_char_order + MP_CHAR_ROWS);
    // A row listed twice would shrink the set below 70, and a row past the table would raise its
    // largest value above 69.
    EXPECT_EQ(seen.size(), 70u);
    EXPECT_EQ(*seen.rbegin(), 69);
    // Row 1 comes sixth because rows 64 to 67 are placed right after row 0. This is why position 5
    // answers row 1 in the lookup test below.
    const int head[] = {0, 64, 65, 66, 67, 1, 69, 2, 68, 3};
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(port_mp_char_order[i], head[i]) << i;

    // Own portraits for rows 0-11, the shared one for 12-63; labels on the
    // seventeen rows that share a name, each one line of the game's form.
    std::set<int> photos;
    int labels = 0;
    // Both bounds start beyond the expected heights on the wrong side, so the first row replaces
    // them.
    float lo = 9, hi = 0;
    for (int c = 0; c < MP_CHAR_ROWS; c++) {
        const MP_selectable_chars &r = mp_chr_setup[c];
        if (c < 12) photos.insert(r.select_photo);
        if (c >= 12 && c < 64) {
            EXPECT_EQ(r.select_photo, 14) << c;
        }
        if (port_mp_char_names[c]) {
            labels++;
            std::string l = port_mp_char_names[c];
            EXPECT_EQ(l.back(), '\n') << c;
            // The first newline must also be the last character, which rules out a second line
            // inside a label.
            EXPECT_EQ(l.find('\n'), l.size() - 1) << c;
        }
        // Each row names a body of the body table, and a head unless the body
        // carries its own; sex and eye height are the body's.
        ASSERT_TRUE(r.body >= 0 && r.body < CHR_BODY_ROWS && !chrBodyRowIsHead(r.body)) << c;
        const ChrBodyFileRow &b = kChrBodyFileRows[r.body];
        // A body with a built-in head must not name another one, so its head is -1. For the rest,
        // the head must be a head row of the same body table.
        if (b.hasHead) {
            EXPECT_EQ(r.head, -1) << c;
        } else {
            EXPECT_TRUE(chrBodyRowIsHead(r.head)) << c;
        }
        EXPECT_EQ(r.gender, b.isMale) << c;
        EXPECT_FLOAT_EQ(r.pov, b.pov) << c;
        lo = fminf(lo, r.pov);
        hi = fmaxf(hi, r.pov);
        // Dropping the low ten bits leaves 39 for ids from 0x9C00 to 0x9FFF, the range that also
        // holds the handicap texts.
        EXPECT_EQ(r.text_preset >> 10, 39) << c;
    }
    // Twelve different portraits for rows 0 to 11 means none is shared among them, and the next
    // check shows that the common portrait 14 is not one of them.
    EXPECT_EQ(photos.size(), 12u);
    EXPECT_EQ(photos.count(14), 0u);
    EXPECT_EQ(labels, 17);
    EXPECT_FLOAT_EQ(lo, 0.7878f);
    EXPECT_FLOAT_EQ(hi, 1.199f);

    // Every arena can be chosen; the random one has no stage.
    for (int row = 0; row < MP_ARENA_ROWS; row++)
        EXPECT_EQ(check_if_mp_stage_unlocked(row), 1) << row;
    // Row 0 passes the unlock check like the others, so code that needs a real stage must also
    // look out for this -1.
    EXPECT_EQ(multi_stage_setups[0].stage_id, -1);
    EXPECT_EQ(multi_stage_setups[2].stage_id, 31);
}

TEST_F(MpSetupTest, ArgumentsOutsideTheTablesGetTheirFixedAnswers) {
    // Player 1 chose row 3; 2 chose nothing; 3 and 4 hold damaged rows.
    const s32 chars[4] = {3, -1, 70, 500};
    const s32 handicaps[4] = {11, -1, 10, 0};
    memcpy(player_char, chars, sizeof chars);
    memcpy(player_handicap, handicaps, sizeof handicaps);
    controlstyle_player[0] = 6;
    // The getters run later, in the loop, and see the damaged values copied in above. Double is
    // the common type for whole numbers and floats alike. The expected 0.1f is widened from float
    // too, because it becomes about 0.1000000015 and would not equal a plain 0.1.
    struct Case {
        const char *what;
        std::function<double()> got;
        double want;
    } cases[] = {
        {"chosen row", [] { return get_player_mp_char_body(0); }, (double)mp_chr_setup[3].body},
        {"-1 plays its own index", [] { return get_player_mp_char_head(1); }, (double)mp_chr_setup[1].head},
        {"row 70 plays its own index", [] { return get_player_mp_char_body(2); },
         (double)mp_chr_setup[2].body},
        {"row 500 plays its own index", [] { return get_player_mp_char_gender(3); },
         (double)mp_chr_setup[3].gender},
        {"height of -1", [] { return get_player_mp_char_height(1); }, (double)mp_chr_setup[1].pov},
        {"player -1 plays row 0", [] { return get_player_mp_char_body(-1); }, (double)mp_chr_setup[0].body},
        {"player 500 plays row 0", [] { return get_player_mp_char_head(500); }, (double)mp_chr_setup[0].head},
        {"handicap row 11", [] { return get_player_mp_handicap(0); }, 1.0},
        {"handicap row -1", [] { return get_player_mp_handicap(1); }, 1.0},
        {"handicap row 10", [] { return get_player_mp_handicap(2); }, (double)0.1f},
        {"handicap of player 4", [] { return get_player_mp_handicap(4); }, 1.0},
        {"style of player 0", [] { return get_player_control_style(0); }, 6},
        {"style of player -1", [] { return get_player_control_style(-1); }, 0},
        {"style of player 4", [] { return get_player_control_style(4); }, 0},
        {"team of player 9", [] { return portMpTeamOf(9); }, 0},
        {"flag of player 4", [] { return get_players_team_or_scenario_item_flag(4); }, 0},
        {"position -1", [] { return portMpCharAt(-1); }, -1},
        {"position 70", [] { return portMpCharAt(70); }, 70},
        {"position 5", [] { return portMpCharAt(5); }, 1},
        {"row 1's position", [] { return portMpCharPos(1); }, 5},
        {"row 99's position", [] { return portMpCharPos(99); }, 99},
        {"arena -1", [] { return check_if_mp_stage_unlocked(-1); }, 0},
        {"arena 14", [] { return check_if_mp_stage_unlocked(14); }, 0},
    };
    // The fallbacks differ by what is wrong. A bad character row plays the seat's own index, and a
    // bad seat plays row 0. A bad handicap row or seat gives the neutral 1.0, and a bad style seat
    // gives 0. Outside the order table, position and row lookups hand back their argument, so 70
    // gives 70.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(c.got(), c.want) << c.what;

    EXPECT_STREQ(portMpCharName(2), "Agent (Parka)\n");
    // Names outside the table fall back to row 0's, unlike the position lookups, which return what
    // they were given.
    EXPECT_STREQ(portMpCharName(-1), portMpCharName(0));
    EXPECT_STREQ(portMpCharName(70), portMpCharName(0));

    // Scenario 40 is stored with the flags reset, but takes no length or set.
    unlock_handicap = 0;
    reset_mp_options_for_scenario(40);
    EXPECT_EQ(get_scenario(), 40);
    // The switch was closed just before the call, so a 1 shows that the reset ran even for an
    // unknown scenario.
    EXPECT_EQ(unlock_handicap, 1);
    EXPECT_EQ(game_length, 2);
    EXPECT_EQ(getMPWeaponSet(), 11);
    EXPECT_EQ(portMpTeamScenario(), 0);
    // -1 means that the seat has no colour side.
    EXPECT_EQ(portMpColourSide(0), -1);
    // The next set-up of the players falls back to the ordinary scenario.
    init_mp_options_for_scenario(2);
    EXPECT_EQ(get_scenario(), SCENARIO_NORMAL);

    // A replay's damaged length row has no limits.
    portRamromTestSetState(1, 0);
    game_length = 40;
    // In a replay the limits come from the length row and not from port_mp_lim, so a row outside
    // the table has to answer 0, which is no limit.
    EXPECT_EQ(get_mp_timelimit(), 0);
    EXPECT_EQ(get_mp_pointlimit(), 0);
}

TEST_F(MpSetupTest, SettingUpPlayersFillsOnlyUnchosenSeats) {
    // The first group is the state before the call, the second the state after it. An unchosen
    // seat gets its own index as character and handicap 5; a seat that had chosen keeps its
    // character and the reset's handicap of 0. Seats beyond the player count stay at -1. Counts
    // below two become two, and counts above four become four.
    struct Row {
        const char *what;
        s32 count, scen;
        s32 chars[4], styles[4];
        s32 players, wantScen;
        s32 wantChars[4], wantHandicaps[4], wantStyles[4];
    } rows[] = {
        {"one raises to two",
         1,
         0,
         {-1, -1, -1, -1},
         {5, 5, 5, 5},
         2,
         0,
         {0, 1, -1, -1},
         {5, 5, 0, 0},
         {5, 5, 5, 5}},
        {"three: twin-stick styles drop",
         3,
         0,
         {7, -1, -1, -1},
         {5, 1, 6, 5},
         3,
         0,
         {7, 1, 2, -1},
         {0, 5, 5, 0},
         {0, 1, 0, 5}},
        {"two in 2 v 2 leaves it",
         2,
         SCENARIO_2v2,
         {-1, -1, -1, -1},
         {0, 0, 0, 0},
         2,
         0,
         {0, 1, -1, -1},
         {5, 5, 0, 0},
         {0, 0, 0, 0}},
        {"four keep 2 v 2",
         4,
         SCENARIO_2v2,
         {-1, -1, -1, -1},
         {0, 0, 0, 0},
         4,
         SCENARIO_2v2,
         {0, 1, 2, 3},
         {5, 5, 5, 5},
         {0, 0, 0, 0}},
        {"three keep 2 v 1",
         3,
         SCENARIO_2v1,
         {-1, -1, -1, -1},
         {0, 0, 0, 0},
         3,
         SCENARIO_2v1,
         {0, 1, 2, -1},
         {5, 5, 5, 0},
         {0, 0, 0, 0}},
        {"nine are four",
         9,
         0,
         {-1, -1, -1, -1},
         {0, 0, 0, 0},
         4,
         0,
         {0, 1, 2, 3},
         {5, 5, 5, 5},
         {0, 0, 0, 0}},
        {"zero raises to two",
         0,
         0,
         {-1, 9, -1, -1},
         {0, 0, 0, 0},
         2,
         0,
         {0, 9, -1, -1},
         {5, 0, 0, 0},
         {0, 0, 0, 0}},
    };
    // With three players, the playing seats' styles 5 and 6 fall to 0 while style 1 stays: {5, 1,
    // 6, 5} becomes {0, 1, 0, 5}. The fourth seat is not in the match, so its 5 stays. With two
    // players the 5s remain.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // The reset also clears the handicaps, so a 5 afterwards can come only from the set-up
        // under test.
        portMpSetupResetForTest();
        scenario = r.scen;
        memcpy(player_char, r.chars, sizeof r.chars);
        memcpy(controlstyle_player, r.styles, sizeof r.styles);
        std::string err = capture([&] { init_mp_options_for_scenario(r.count); }).second;
        EXPECT_EQ(selected_num_players, r.players);
        // A team scenario survives only with its own number of players. 2 v 2 with two players
        // drops to the ordinary scenario, while 2 v 1 with three stays.
        EXPECT_EQ(scenario, r.wantScen);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(player_char[i], r.wantChars[i]) << i;
            EXPECT_EQ(player_handicap[i], r.wantHandicaps[i]) << i;
            EXPECT_EQ(controlstyle_player[i], r.wantStyles[i]) << i;
        }
        // No profile is loaded here, so a profile line in the output would mean that a seat took a
        // character from somewhere it should not.
        EXPECT_EQ(err.find("qv: profiles:"), std::string::npos) << err;
        if (r.count > 4) {
            EXPECT_NE(err.find("qv: mp: 9 players asked, 4 at most\n"), std::string::npos) << err;
        }
    }
}

TEST_F(MpSetupTest, ASeatsProfileChoosesItsCharacter) {
    put("Data/Profiles/Ann.qvprofile", "[profile]\nname=Ann\nversion=4\n[multiplayer]\ncharacter=2\n");
    // 70 is one past the last character row, 69, so this profile loads but its character cannot be
    // used.
    put("Data/Profiles/Bo.qvprofile", "[profile]\nname=Bo\nversion=4\n[multiplayer]\ncharacter=70\n");
    capture([] {
        // The first argument is the seat and the second the profile, so Ann sits in seat 0 and Bo
        // in seat 2. Seat 1 has no profile.
        EXPECT_EQ(portProfileLoad(0, 0), 1);
        EXPECT_EQ(portProfileLoad(2, 1), 1);
    });
    // A profile's character counts only for a seat that has not chosen, so all seats are put back
    // to -1 before the set-up.
    for (s32 &c : player_char)
        c = -1;
    std::string err = capture([] { init_mp_options_for_scenario(3); }).second;
    EXPECT_NE(err.find("qv: profiles: player 1 starts as character 2 (Ann)\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("player 3 starts"), std::string::npos) << "a character outside the table is not taken";
    EXPECT_EQ(player_char[0], 2);
    EXPECT_EQ(player_char[1], 1);
    // This 2 is the third seat's own index, used because Bo's 70 was refused. It is not Ann's
    // character, which happens to be the same number.
    EXPECT_EQ(player_char[2], 2);
    // A character taken from a profile brings the default handicap just as an own-index one does.
    EXPECT_EQ(player_handicap[0], 5);
    // A seat that already chose keeps its choice and its handicap.
    player_char[0] = 12;
    player_handicap[0] = 3;
    err = capture([] { init_mp_options_for_scenario(2); }).second;
    EXPECT_EQ(player_char[0], 12);
    EXPECT_EQ(player_handicap[0], 3);
    // The silence shows that the profile was not consulted again for a seat that had already
    // chosen.
    EXPECT_EQ(err.find("qv: profiles:"), std::string::npos) << err;
}

TEST_F(MpSetupTest, EachScenarioFixesItsLengthSetAndLocks) {
    // The limits start at 33 and 44, so those numbers in the last two columns mean the length did
    // not change. When the length row changes, the limits are rewritten from it: row 2 gives 10
    // and 0, and Sefa's row 7 gives 0 and 0. The ordinary scenario leaves row 7 but keeps a kill
    // length, while Brakk turns a kill length into row 2.
    struct Row {
        const char *what;
        s32 scen, oldLength;
        s32 length, lockedLength, lockedWeapons, lockedHandicap, weapons, lim0, lim1;
    } rows[] = {
        {"normal from the Sefa row", SCENARIO_NORMAL, 7, 2, 0, 0, 0, 11, 10, 0},
        {"normal keeps a kill length", SCENARIO_NORMAL, 4, 4, 0, 0, 0, 11, 33, 44},
        {"Sefa", SCENARIO_SEFA, 2, 7, 1, 0, 0, 11, 0, 0},
        {"Sefa already on its row", SCENARIO_SEFA, 7, 7, 1, 0, 0, 11, 33, 44},
        {"Brakk from a kill length", SCENARIO_BRAKK, 4, 2, 0, 0, 0, 11, 10, 0},
        {"Brakk keeps 20 minutes", SCENARIO_BRAKK, 3, 3, 0, 0, 0, 11, 33, 44},
        {"Ostak", SCENARIO_OSTAK, 7, 2, 0, 1, 0, 13, 10, 0},
        {"Harrun", SCENARIO_HARRUN, 1, 1, 0, 0, 1, 1, 33, 44},
        {"2 v 1 from the Sefa row", SCENARIO_2v1, 7, 2, 0, 0, 0, 11, 10, 0},
        {"scenario 9", 9, 7, 7, 0, 0, 0, 11, 33, 44},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        portMpSetupResetForTest();
        game_length = r.oldLength;
        port_mp_lim[0] = 33;
        port_mp_lim[1] = 44;
        port_mp_lim[2] = 5;
        // The switches are closed first, so an open one afterwards must have been opened by the
        // reset and not left over.
        unlock_stage_select = unlock_game_length = unlock_weapon_select = unlock_handicap = 0;
        reset_mp_options_for_scenario(r.scen);
        EXPECT_EQ(scenario, r.scen);
        EXPECT_EQ(game_length, r.length);
        EXPECT_EQ(unlock_stage_select, 1);
        EXPECT_EQ(unlock_game_length, !r.lockedLength);
        EXPECT_EQ(unlock_weapon_select, !r.lockedWeapons);
        EXPECT_EQ(unlock_handicap, !r.lockedHandicap);
        // Ostak and Harrun bring sets of their own, 13 and 1, and each locks one choice: Ostak the
        // weapons, Harrun the handicaps. The others end on set 11.
        EXPECT_EQ(getMPWeaponSet(), r.weapons);
        EXPECT_EQ(port_mp_lim[0], r.lim0);
        EXPECT_EQ(port_mp_lim[1], r.lim1);
        EXPECT_EQ(port_mp_lim[2], 5) << "the lives limit never follows the length";
    }
}

TEST_F(MpSetupTest, TeamRepairKeepsValidSidesAndRewritesTheRest) {
    // Team scenarios keep their sides in the flags, while an ordinary match with teams keeps them
    // in port_mp_team. Each row therefore fills both and names the expected state of both, which
    // also shows that the one not in use is left alone.
    struct Row {
        const char *what;
        s32 scen, players, teamsOn, mode;
        u8 flags[4];
        s32 teams[4];
        const char *wantFlags, *wantTeams;
    } rows[] = {
        {"2 v 2 valid", SCENARIO_2v2, 4, 0, GAMEMODE_MULTI, {0, 1, 1, 0}, {0, 0, 0, 0}, "0110", "0000"},
        {"2 v 2 other valid pair",
         SCENARIO_2v2,
         4,
         0,
         GAMEMODE_MULTI,
         {1, 1, 0, 0},
         {0, 0, 0, 0},
         "1100",
         "0000"},
        {"2 v 2 one short", SCENARIO_2v2, 4, 0, GAMEMODE_MULTI, {1, 0, 0, 0}, {0, 0, 0, 0}, "0110", "0000"},
        {"2 v 2 a flag of 2", SCENARIO_2v2, 4, 0, GAMEMODE_MULTI, {0, 1, 2, 0}, {0, 0, 0, 0}, "0110", "0000"},
        {"3 v 1 valid", SCENARIO_3v1, 4, 0, GAMEMODE_MULTI, {1, 0, 0, 0}, {0, 0, 0, 0}, "1000", "0000"},
        {"3 v 1 two alone", SCENARIO_3v1, 4, 0, GAMEMODE_MULTI, {1, 1, 0, 0}, {0, 0, 0, 0}, "0001", "0000"},
        {"2 v 1 counts three",
         SCENARIO_2v1,
         3,
         0,
         GAMEMODE_MULTI,
         {0, 0, 1, 1},
         {0, 0, 0, 0},
         "0011",
         "0000"},
        {"2 v 1 nobody alone",
         SCENARIO_2v1,
         3,
         0,
         GAMEMODE_MULTI,
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         "0010",
         "0000"},
        {"three all on red",
         SCENARIO_NORMAL,
         3,
         1,
         GAMEMODE_MULTI,
         {0, 0, 0, 0},
         {0, 0, 0, 1},
         "0000",
         "0101"},
        {"three all on blue",
         SCENARIO_NORMAL,
         3,
         1,
         GAMEMODE_MULTI,
         {0, 0, 0, 0},
         {1, 1, 1, 0},
         "0000",
         "0101"},
        {"three split", SCENARIO_NORMAL, 3, 1, GAMEMODE_MULTI, {0, 0, 0, 0}, {0, 1, 0, 0}, "0000", "0100"},
        {"two alike", SCENARIO_NORMAL, 2, 1, GAMEMODE_MULTI, {0, 0, 0, 0}, {0, 0, 0, 0}, "0000", "0000"},
        {"teams off", SCENARIO_NORMAL, 4, 0, GAMEMODE_MULTI, {0, 0, 0, 0}, {0, 0, 0, 0}, "0000", "0000"},
        {"Brakk", SCENARIO_BRAKK, 4, 1, GAMEMODE_MULTI, {0, 0, 0, 0}, {0, 0, 0, 0}, "0000", "0000"},
        {"outside a match", SCENARIO_NORMAL, 4, 1, GAMEMODE_SOLO, {0, 0, 0, 0}, {0, 0, 0, 0}, "0000", "0000"},
    };
    // 2 v 2 needs two flags of 0 and two of 1, or it becomes "0110". 3 v 1 needs exactly one seat
    // alone, or it becomes "0001". 2 v 1 looks at the first three seats, so {0, 0, 1, 1} is valid
    // and stays, while nobody alone gives "0010".
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        match(r.players, r.scen);
        port_mp_teams_on = r.teamsOn;
        // Set after match() so that the row's mode is the one in force when the repair runs.
        gamemode = r.mode;
        setFlags(r.flags);
        memcpy(port_mp_team, r.teams, sizeof r.teams);
        portMpTeamsEnsure();
        EXPECT_EQ(flagsOf(), r.wantFlags);
        // Three players on one side are rewritten to "0101". The fourth seat does not count, so a
        // 1 there does not save {0, 0, 0, 1}. Two players may share a side, and with teams off, in
        // Brakk or outside a match nothing is touched.
        EXPECT_EQ(teamsOf(), r.wantTeams);
    }
}

TEST_F(MpSetupTest, LimitsAndLivesFollowScenarioAndReplay) {
    // A minute is 3600 units, so the limit of 7 gives 25200 and the replay's 20 minutes give
    // 72000. A replay takes its limits from the length row: row 5 means 10 kills, whatever
    // port_mp_lim holds.
    struct Row {
        const char *what;
        s32 scen, replay, length;
        s32 lives, time, points;
    } rows[] = {
        {"ordinary", SCENARIO_NORMAL, 0, 2, 3, 7 * 3600, 15},
        {"Sefa", SCENARIO_SEFA, 0, 7, 2, 0, 0},
        {"Brakk", SCENARIO_BRAKK, 0, 2, 3, 7 * 3600, 0},
        {"replay of 20 minutes", SCENARIO_NORMAL, 1, 3, 0, 72000, 0},
        {"replay of 10 kills", SCENARIO_NORMAL, 1, 5, 0, 0, 10},
        {"replay of Sefa", SCENARIO_SEFA, 1, 7, 2, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        match(2, r.scen);
        game_length = r.length;
        port_mp_lim[0] = 7;
        port_mp_lim[1] = 15;
        port_mp_lim[2] = 3;
        portRamromTestSetState(r.replay, 0);
        // Sefa answers 2 lives in and out of a replay and ignores the stored 3. Any lives limit in
        // an ordinary replay counts as 0.
        EXPECT_EQ(portMpLives(), r.lives);
        EXPECT_EQ(get_mp_timelimit(), r.time);
        // Brakk has no point limit even though 15 is stored, while its time limit works as usual.
        EXPECT_EQ(get_mp_pointlimit(), r.points);
    }
}

TEST_F(MpSetupTest, TeamsAndColourSidesApplyOnlyWhereTheyCan) {
    // A side of -1 means no team colour. Teams count from three players up, and neither in a
    // replay nor outside a match. Brakk has colours without teams, because the flag marks the
    // holder.
    struct Row {
        const char *what;
        s32 scen, players, teamsOn, mode, replay;
        s32 on, side0, side1, team1;
    } rows[] = {
        {"three with teams", SCENARIO_NORMAL, 3, 1, GAMEMODE_MULTI, 0, 1, 0, 1, 1},
        {"two with teams", SCENARIO_NORMAL, 2, 1, GAMEMODE_MULTI, 0, 0, -1, -1, 1},
        {"three without teams", SCENARIO_NORMAL, 3, 0, GAMEMODE_MULTI, 0, 0, -1, -1, 1},
        {"three in a replay", SCENARIO_NORMAL, 3, 1, GAMEMODE_MULTI, 1, 0, -1, -1, 1},
        {"outside a match", SCENARIO_NORMAL, 3, 1, GAMEMODE_SOLO, 0, 0, -1, -1, 1},
        {"Brakk's holder", SCENARIO_BRAKK, 3, 1, GAMEMODE_MULTI, 0, 0, 1, 0, 1},
        {"2 v 2 by flags", SCENARIO_2v2, 4, 0, GAMEMODE_MULTI, 0, 1, 1, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        match(r.players, r.scen);
        port_mp_teams_on = r.teamsOn;
        gamemode = r.mode;
        portRamromTestSetState(r.replay, 0);
        // For seats 0 and 1 the flags are the opposite of the teams stored next, so the answer
        // tells which of the two was read: 0 and 1 from the teams, 1 and 0 from the flags.
        setFlags({1, 0, 0, 1});
        const s32 teams[4] = {0, 1, 0, 1};
        memcpy(port_mp_team, teams, sizeof port_mp_team);
        EXPECT_EQ(portMpTeamsOn(), r.on);
        EXPECT_EQ(portMpColourSide(0), r.side0);
        EXPECT_EQ(portMpColourSide(1), r.side1);
        // The stored side is returned even when teams are off, hence 1 in most rows. In 2 v 2 the
        // flag decides instead and gives 0.
        EXPECT_EQ(portMpTeamOf(1), r.team1);
    }
}

TEST_F(MpSetupTest, LengthStepsCycleTheirRowsAndSetTheLimits) {
    // Brakk wraps after row 3, so it never reaches the kill lengths, and the ordinary scenario
    // wraps after row 6, so it never reaches Sefa's row 7. A row outside the table, 40 or -9,
    // steps to row 0.
    struct Row {
        s32 scen, from, to, lim0, lim1;
    } rows[] = {
        {SCENARIO_BRAKK, 3, 0, 0, 0},   {SCENARIO_BRAKK, 0, 1, 5, 0},   {SCENARIO_NORMAL, 6, 0, 0, 0},
        {SCENARIO_NORMAL, 3, 4, 0, 5},  {SCENARIO_NORMAL, 1, 2, 10, 0}, {SCENARIO_NORMAL, 40, 0, 0, 0},
        {SCENARIO_NORMAL, -9, 0, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.from);
        match(2, r.scen);
        game_length = r.from;
        // 99 is not a limit of any row here, so both limits must be rewritten by the step. Row 4
        // clears the time and sets 5 kills; row 2 clears the kills and sets 10 minutes.
        port_mp_lim[0] = port_mp_lim[1] = 99;
        select_game_length();
        EXPECT_EQ(game_length, r.to);
        EXPECT_EQ(port_mp_lim[0], r.lim0);
        EXPECT_EQ(port_mp_lim[1], r.lim1);
    }
}

TEST_F(MpSetupTest, AimRowsComeFromTheSettingsAndTheSeatsOwnAutoAim) {
    capture([] {
        // The second key is a negative: 0 means auto-aim is on. Sight adds 1 to the row and
        // auto-aim adds 2, so these two settings give row 3.
        portVideoIniSetKey("mp_sight_on_screen", "1");
        portVideoIniSetKey("mp_no_auto_aim", "0");
    });
    // Seat 2 turned auto-aim off for itself; the others follow the game's
    // option (on).
    portJoyPortPadOptSet(1, 4, 1);
    portJoyPortPadOptSet(2, 4, 0);
    copy_aim_settings_to_playerdata();
    EXPECT_EQ(aim_sight_adjustment, 3);
    for (int p = 0; p < 4; p++) {
        EXPECT_EQ(g_playerPlayerData[p].sight, 1) << p;
        EXPECT_EQ(g_playerPlayerData[p].autoaim, p != 2) << "each seat's own auto-aim " << p;
    }
    // The step writes both settings, then copies the new row.
    struct Step {
        s32 row, sight;
        const char *sightKey, *aimKey;
    } steps[] = {
        {0, 0, "mp_sight_on_screen=0", "mp_no_auto_aim=1"},
        {1, 1, "mp_sight_on_screen=1", "mp_no_auto_aim=1"},
        {2, 0, "mp_sight_on_screen=0", "mp_no_auto_aim=0"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.row);
        capture([] { advance_aim_settings_selection(); });
        EXPECT_EQ(aim_sight_adjustment, s.row);
        EXPECT_EQ(g_playerPlayerData[0].sight, s.sight);
        EXPECT_EQ(g_playerPlayerData[1].autoaim, s.row == 2 ? 1 : 0);
        EXPECT_EQ(g_playerPlayerData[0].autoaim, s.row == 2 ? 1 : 0);
        // On row 2 the game's option turns auto-aim back on for seats 0 and 1, but this seat's own
        // choice keeps it off.
        EXPECT_EQ(g_playerPlayerData[2].autoaim, 0);
        const std::string ini = readIni();
        EXPECT_NE(ini.find(s.sightKey), std::string::npos) << ini;
        EXPECT_NE(ini.find(s.aimKey), std::string::npos) << ini;
    }
}

TEST_F(MpSetupTest, SettersRefuseValuesOutsideTheirTables) {
    // A refused value leaves the field at its starting value, which is what stored holds in those
    // rows. Setters count seats from 0 and messages from 1, so seat 3 is reported as player 4. The
    // row for player 5 watches seat 3, the last valid one, to show that the refused write did not
    // land there. Limits are not refused but clamped to 0 to 999 without a message.
    struct Case {
        const char *what;
        std::function<void()> set;
        const s32 *field;
        const char *line; // null: stored
        s32 stored;
    } cases[] = {
        {"5 players", [] { portMpSetupSetPlayers(5); }, &selected_num_players,
         "qv: mp: player count 5 refused (2 to 4)\n", 0},
        {"1 player", [] { portMpSetupSetPlayers(1); }, &selected_num_players,
         "qv: mp: player count 1 refused (2 to 4)\n", 0},
        {"4 players", [] { portMpSetupSetPlayers(4); }, &selected_num_players, nullptr, 4},
        {"scenario 8", [] { portMpSetupSetScenario(8); }, &scenario, "qv: mp: scenario 8 refused (0 to 7)\n",
         0},
        {"scenario -1", [] { portMpSetupSetScenario(-1); }, &scenario,
         "qv: mp: scenario -1 refused (0 to 7)\n", 0},
        {"scenario 7", [] { portMpSetupSetScenario(7); }, &scenario, nullptr, 7},
        {"arena 14", [] { portMpSetupSetArena(14); }, &MP_stage_selected,
         "qv: mp: arena 14 refused (0 to 13)\n", 1},
        {"length 8", [] { portMpSetupSetGameLength(8); }, &game_length,
         "qv: mp: game length 8 refused (0 to 7)\n", 2},
        {"character 70", [] { portMpSetupSetChar(0, 70); }, &player_char[0],
         "qv: mp: player 1's character 70 refused (-1 to 69)\n", -1},
        {"character INT_MIN", [] { portMpSetupSetChar(3, INT_MIN); }, &player_char[3],
         "qv: mp: player 4's character -2147483648 refused (-1 to 69)\n", -1},
        {"character 69", [] { portMpSetupSetChar(3, 69); }, &player_char[3], nullptr, 69},
        {"player 5's character", [] { portMpSetupSetChar(4, 3); }, &player_char[3],
         "qv: mp: player 5 refused (1 to 4)\n", -1},
        {"handicap 11", [] { portMpSetupSetHandicap(1, 11); }, &player_handicap[1],
         "qv: mp: player 2's handicap 11 refused (0 to 10)\n", 0},
        {"style 8", [] { portMpSetupSetControlStyle(2, 8); }, &controlstyle_player[2],
         "qv: mp: player 3's control style 8 refused (0 to 7)\n", 0},
        {"aim row 4", [] { portMpSetupSetAimSight(4); }, &aim_sight_adjustment,
         "qv: mp: aim and sight row 4 refused (0 to 3)\n", 3},
        {"time 5000", [] { portMpSetupSetLimit(0, 5000); }, &port_mp_lim[0], nullptr, 999},
        {"kills -3", [] { portMpSetupSetLimit(1, -3); }, &port_mp_lim[1], nullptr, 0},
        {"lives INT_MAX", [] { portMpSetupSetLimit(2, INT_MAX); }, &port_mp_lim[2], nullptr, 999},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The expected values of refused calls are the reset's own, so each row needs a fresh
        // setup.
        portMpSetupResetForTest();
        const std::string err = capture(c.set).second;
        EXPECT_EQ(*c.field, c.stored);
        // The whole output is compared, so a stored or clamped value must print nothing and a
        // refusal exactly one line.
        EXPECT_EQ(err, c.line ? c.line : "");
    }
    // The record's bounds as a reader checks them before storing anything.
    EXPECT_TRUE(portMpSetupCharOk(-1) && portMpSetupCharOk(69) && !portMpSetupCharOk(-2));
    EXPECT_TRUE(portMpSetupArenaOk(0) && !portMpSetupArenaOk(14));
    EXPECT_TRUE(portMpSetupPlayersOk(2) && !portMpSetupPlayersOk(0));
}

TEST_F(MpSetupTest, NumbersFromTextSaturate) {
    // Reading stops at the first character that is not a digit, so "12x4" gives 12, and a leading
    // space gives 0 because no digit was read. Values beyond s32 stick at its ends: 2147483648 is
    // one too many and gives INT_MAX. The long run of zeros shows that the size of the number
    // matters and not its count of digits.
    struct Case {
        const char *text;
        s32 want;
    } cases[] = {
        {"5000", 5000},
        {"-3", -3},
        {"", 0},
        {"abc", 0},
        {" 5", 0},
        {"-", 0},
        {"12x4", 12},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX},
        {"00000000000000000000000000000042", 42},
    };
    for (const Case &c : cases)
        EXPECT_EQ(portMpParseNumber(c.text), c.want) << c.text;
    // A null text reads as 0, the same as an empty one.
    EXPECT_EQ(portMpParseNumber(nullptr), 0);
}

} // namespace
