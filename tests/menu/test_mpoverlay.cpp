// The match sheet's view of the multiplayer setup: one-line labels, the rows
// and their choices, applying a choice, characters, cheats and match files.
#include "menu/mpsetup_fixture.h"

#include "game/menu/menudriver.h"
#include "game/model/image.h"
#include "game/player/cheat.h"
#include "port_mpov.h"

#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Drives the portMpOv calls against the live setup globals: a test puts a match in place, changes
// limits, teams, scenario or weapon set, then has describe() collect the rows and find() pick one
// by its key. The value, choices and lock of that row must agree with the globals. Other tests go
// the opposite way, passing in a key, character, cheat or file name and reading the globals
// afterwards. Those globals outlive a test, so the teardown clears the cheats as well as running
// the fixture's own teardown.
class MpSheet : public MpSetupTest {
  protected:
    void TearDown() override {
        memset(g_CheatActivated, 0, sizeof g_CheatActivated);
        MpSetupTest::TearDown();
    }
    // Allocates one row more than cap and fills that extra row with 0x5A, so a write past the
    // capacity shows up as a changed byte even when it stays inside the vector. The result is
    // shortened to the count the call returned, so size() is the number of rows described.
    std::vector<PortMpOvRow> describe(int online = 0, int cap = 64) {
        std::vector<PortMpOvRow> rows((size_t)cap + 1);
        memset(&rows[(size_t)cap], 0x5A, sizeof(PortMpOvRow));
        const int n = portMpOvDescribe(rows.data(), cap, online);
        const u8 *guard = (const u8 *)&rows[(size_t)cap];
        for (size_t i = 0; i < sizeof(PortMpOvRow); i++) {
            if (guard[i] != 0x5A) ADD_FAILURE() << "row past the capacity written";
            // ADD_FAILURE does not leave the loop; this second test does, so an overrun is
            // reported once and not for each damaged byte.
            if (guard[i] != 0x5A) break;
        }
        rows.resize((size_t)n);
        return rows;
    }
    // Gives nullptr when no row has the key; tests for rows that may be missing assert on that
    // before reading a field.
    static const PortMpOvRow *find(const std::vector<PortMpOvRow> &rows, const char *key) {
        for (const PortMpOvRow &r : rows)
            if (strcmp(r.key, key) == 0) return &r;
        return nullptr;
    }
    // Copies the first count choice values; a row without choices, as the fixed ones are, gives an
    // empty list.
    static std::vector<int> values(const PortMpOvRow *r) {
        return std::vector<int>(r->values, r->values + r->count);
    }
};

// Newlines at either end are dropped and each inner one becomes a space, so "A\n\nB" keeps two
// spaces. Null reads as an empty label. The 43-character text is cut to 39, which leaves the
// fortieth byte for the terminator.
TEST_F(MpSheet, GameTextsBecomeOneLineLabels) {
    struct Case {
        const char *src, *want;
    } cases[] = {
        {"\nAB\nC\n", "AB C"},
        {"A\n", "A"},
        {"\n\n", ""},
        {"A\n\nB", "A  B"},
        {"", ""},
        {nullptr, ""},
        {"Slappers", "Slappers"},
        {"0123456789012345678901234567890123456789XYZ", "012345678901234567890123456789012345678"},
    };
    for (const Case &c : cases) {
        // Eight spare bytes filled with '#' follow the permitted size, so the byte at
        // MPOV_TEXT_BYTES still being '#' shows that the cut came in time.
        char dst[MPOV_TEXT_BYTES + 8];
        memset(dst, '#', sizeof dst);
        const int end = portMpOvText(dst, c.src);
        EXPECT_STREQ(dst, c.want) << (c.src ? c.src : "(null)");
        EXPECT_EQ(end, (int)strlen(c.want));
        EXPECT_EQ(dst[MPOV_TEXT_BYTES], '#') << "never past 40 bytes";
    }
}

TEST_F(MpSheet, AMatchOfThreeWithTeamsListsItsRowsInOrder) {
    match(3);
    port_mp_teams_on = 1;
    // With three players the fourth entry does not count: players 0 and 2 form one team and player
    // 1 the other, which gives "2 v 1".
    const s32 teams[4] = {0, 1, 0, 1};
    memcpy(port_mp_team, teams, sizeof teams);
    // Seven minutes is not among the choices, so the row falls back to the nearest lower one, "5
    // Min".
    port_mp_lim[0] = 7;
    port_mp_lim[2] = 0;
    const std::vector<PortMpOvRow> rows = describe();
    const char *order[] = {"scenario", "level", "time",    "kills", "lives",   "weapons", "teams",
                           "health1",  "team1", "health2", "team2", "health3", "team3"};
    // An assertion, because the loop below indexes thirteen rows and must not run on a shorter
    // list.
    ASSERT_GE(rows.size(), 13u);
    for (int i = 0; i < 13; i++)
        EXPECT_STREQ(rows[(size_t)i].key, order[i]) << i;

    const PortMpOvRow *t = find(rows, "teams");
    EXPECT_STREQ(t->value, "2 v 1");
    EXPECT_EQ(t->cur, 1);
    const PortMpOvRow *time = find(rows, "time");
    EXPECT_STREQ(time->value, "5 Min") << "the last choice not above 7 minutes";
    EXPECT_STREQ(time->choice[0], "None");
    EXPECT_STREQ(find(rows, "lives")->value, "Unlimited");
    EXPECT_EQ(values(find(rows, "scenario")), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(find(rows, "level")->count, 14);
    EXPECT_EQ(find(rows, "level")->cur, 1);
    EXPECT_STREQ(find(rows, "team2")->value, "Blue");
    EXPECT_EQ(find(rows, "health1")->count, 11);
    EXPECT_EQ(find(rows, "health1")->section, MPOV_SECTION_PLAYER);
    // The gameplay options follow, those after the separator as match cheats.
    const PortMpOvRow *ff = find(rows, "mp_friendly_fire");
    ASSERT_NE(ff, nullptr);
    EXPECT_EQ(ff->section, MPOV_SECTION_CHEATS);
    EXPECT_EQ(find(rows, "mp_no_auto_aim")->section, MPOV_SECTION_OPTIONS);

    // A short sheet stops at its capacity.
    EXPECT_EQ(describe(0, 2).size(), 2u);
    // A null array gives no rows, even with a capacity of 5.
    EXPECT_EQ(portMpOvDescribe(nullptr, 5, 0), 0);
}

// A locked row still shows its value but offers no choices. Teams are locked for two players, and
// in Ostak's scenario even with four, so both the player count and the scenario decide. Brakk's
// time stays open with 11 choices while Brakk's kills are fixed.
TEST_F(MpSheet, RowsLockWhereTheScenarioFixesThem) {
    struct Case {
        const char *what;
        s32 scen, players;
        const char *key;
        int locked;
        const char *value;
        int count;
    } cases[] = {
        {"Sefa's time", SCENARIO_SEFA, 2, "time", 1, "None", 0},
        {"Sefa's lives", SCENARIO_SEFA, 2, "lives", 1, "2", 0},
        {"Brakk's kills", SCENARIO_BRAKK, 2, "kills", 1, "None", 0},
        {"Brakk's time", SCENARIO_BRAKK, 2, "time", 0, "10 Min", 11},
        {"two players' teams", SCENARIO_NORMAL, 2, "teams", 1, "Off", 0},
        {"Ostak's teams", SCENARIO_OSTAK, 4, "teams", 1, "Off", 0},
        {"four with teams off", SCENARIO_NORMAL, 4, "teams", 0, "Off", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh setup, since the scenario's options written by the case
        // before would otherwise carry over.
        portMpSetupResetForTest();
        match(c.players);
        reset_mp_options_for_scenario(c.scen);
        const std::vector<PortMpOvRow> rows = describe();
        const PortMpOvRow *r = find(rows, c.key);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->locked, c.locked);
        EXPECT_STREQ(r->value, c.value);
        EXPECT_EQ(r->count, c.count);
    }
    // Ostak's set is fixed: the row shows it without choices; Harrun's handicaps too.
    portMpSetupResetForTest();
    match(2);
    reset_mp_options_for_scenario(SCENARIO_OSTAK);
    EXPECT_EQ(find(describe(), "weapons")->locked, 1);
    EXPECT_EQ(find(describe(), "weapons")->count, 0);
    reset_mp_options_for_scenario(SCENARIO_HARRUN);
    EXPECT_EQ(find(describe(), "health2")->count, 0);
    // A team scenario is offered only while it is current.
    match(3, SCENARIO_2v1);
    // The current team scenario adds its own value, 7, after the usual five.
    EXPECT_EQ(values(find(describe(), "scenario")), (std::vector<int>{0, 1, 2, 3, 4, 7}));
}

TEST_F(MpSheet, OnlineRoomsOfferNoRandomWeapons) {
    match(2);
    EXPECT_EQ(values(find(describe(1), "weapons")).size(), 14u);
    std::vector<int> offline = values(find(describe(0), "weapons"));
    // Offline has two more choices than the online list's 14. They are the values 15 and 16, which
    // the row text below calls "Random" and "Random Set".
    ASSERT_EQ(offline.size(), 16u);
    EXPECT_EQ(offline[14], 15);
    EXPECT_EQ(offline[15], 16);
    // The custom set shows under its saved name, or as "Custom".
    const s32 items[MP_WEAPON_SLOTS] = {6, 6, 6, 6, 6, 6, 6, 6};
    portMpWeaponCustomApply(items);
    portWsetSetCurrent("");
    const PortMpOvRow *w = find(describe(1), "weapons");
    EXPECT_EQ(w->count, 15);
    EXPECT_STREQ(w->value, "Custom");
    portWsetSetCurrent("Mine");
    // The menu text ends in a newline; the overlay's label for the same set drops it, as "Random
    // Set" shows at the end.
    EXPECT_STREQ(portWsetRowText(), "Mine\n");
    setMPWeaponSet(15);
    EXPECT_STREQ(portWsetRowText(), "Random\n");
    setMPWeaponSet(16);
    EXPECT_STREQ(portWsetRowText(), "Random Set\n");
    EXPECT_STREQ(find(describe(0), "weapons")->value, "Random Set");
}

// The cases run in order on one setup, so level 3 from the third case is still expected in the
// later ones. The result 1 does not prove a change: scenario 5 is accepted as a known key, yet
// scenario stays 0. An unknown or overlong key gives 0.
TEST_F(MpSheet, SettingAChoiceGoesThroughTheRegistryOrTheReader) {
    struct Case {
        const char *key;
        int value, applied;
        int level, scenario; // the setup after the choice
    } cases[] = {
        {"weapons", 14, 0, 0, 0},
        {"mp_no_such_option", 1, 0, 0, 0},
        {"level", 3, 1, 3, 0},
        {"scenario", 5, 1, 3, 0}, // the reader takes scenarios 0-4 only
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 1, 0, 3, 0},
    };
    match(2);
    MP_stage_selected = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(portMpOvSet(c.key, c.value), c.applied);
        EXPECT_EQ(MP_stage_selected, c.level);
        EXPECT_EQ(scenario, c.scenario);
    }
    // The refused value 14 of the first case must have left the weapon set as it was.
    EXPECT_EQ(getMPWeaponSet(), 11);
    const int ff = portOptFind("mp_friendly_fire");
    ASSERT_GE(ff, 0);
    capture([] { EXPECT_EQ(portMpOvSet("mp_friendly_fire", 0), 1); });
    EXPECT_EQ(portOptValueIndex(ff), 0);
}

// An arena's texture is the first word of its photo's entry in the arena
// image table; outside the fourteen arenas, or without the table, -1.
TEST_F(MpSheet, ArenaTexturesComeFromThePhotoTable) {
    // The global is pointed at a local array below, so the old pointer has to be put back before
    // the test returns. The checks in between are EXPECTs, which do not return early.
    sImageTableEntry *const saved = mpstageselimages;
    sImageTableEntry table[MPSTAGESEL_IMAGE_COUNT] = {};
    // Distinct numbers make the entry recognisable: index 3 carries 0x103.
    for (u32 i = 0; i < MPSTAGESEL_IMAGE_COUNT; i++) table[i].texturenum = 0x100 + i;
    mpstageselimages = table;
    const struct {
        int a, want;
    } cases[] = {
        {-1, -1},
        {0, (int)table[multi_stage_setups[0].photo].texturenum},
        {13, (int)table[multi_stage_setups[13].photo].texturenum},
        {14, -1},
    };
    for (const auto &c : cases) EXPECT_EQ(portMpOvArenaTexture(c.a), c.want) << "arena " << c.a;
    EXPECT_NE(portMpOvArenaTexture(0), portMpOvArenaTexture(13)) << "two arenas, two photos";
    mpstageselimages = nullptr;
    EXPECT_EQ(portMpOvArenaTexture(0), -1) << "no table yet";
    mpstageselimages = saved;
}

// There are 70 characters, so 69 is the last valid one and 70 the first invalid. Outside the table
// a photo falls back to 14, and a character position such as -3 comes back unchanged.
TEST_F(MpSheet, CharactersAndCheatsAnswerOutsideTheirTables) {
    EXPECT_EQ(portMpOvCharCount(), 70);
    EXPECT_EQ(portMpOvCharAt(5), 1);
    EXPECT_EQ(portMpOvCharAt(-3), -3);
    EXPECT_STREQ(portMpOvCharName(2), "Agent (Parka)");
    EXPECT_EQ(portMpOvCharPhoto(-1), 14);
    EXPECT_EQ(portMpOvCharPhoto(70), 14);
    EXPECT_EQ(portMpOvCharPhoto(0), mp_chr_setup[0].select_photo);
    EXPECT_EQ(portMpOvPlayerChar(4), -1);
    // Character 70 and player 4 are both one past the end, so neither call may store anything; the
    // third call shows that the last character is accepted.
    portMpOvSetPlayerChar(0, 70);
    portMpOvSetPlayerChar(4, 3);
    portMpOvSetPlayerChar(1, 69);
    EXPECT_EQ(player_char[0], -1);
    EXPECT_EQ(player_char[1], 69);
    EXPECT_EQ(portMpOvArenaCount(), 14);

    EXPECT_EQ(portMpOvCheatCount(), 4);
    EXPECT_STREQ(portMpOvCheatName(1), "Sniper Rifle + Rockets");
    EXPECT_STREQ(portMpOvCheatName(4), "");
    // A value other than 0 is stored as 1, so 5 reads back as 1. The indexes 9 and -1 lie outside
    // the four cheats.
    portMpOvCheatSet(1, 5);
    portMpOvCheatSet(9, 1);
    portMpOvCheatSet(-1, 1);
    EXPECT_EQ(g_CheatActivated[CHEAT_PORT_SNIPER_ROCKET], 1);
    EXPECT_EQ(portMpOvCheatOn(1), 1);
    EXPECT_EQ(portMpOvCheatOn(0), 0);
    EXPECT_EQ(portMpOvCheatOn(4), 0);
    EXPECT_STREQ(portMpOvWeaponName(0), "Slappers");
    // Numbers inside the range can lack a name too: 1 gives "?" just as 30 and -1 do.
    EXPECT_STREQ(portMpOvWeaponName(1), "?");
    EXPECT_STREQ(portMpOvWeaponName(29), "Remote Mine");
    EXPECT_STREQ(portMpOvWeaponName(30), "?");
    EXPECT_STREQ(portMpOvWeaponName(-1), "?");
}

TEST_F(MpSheet, MatchFilesLoadByNameAndUnusableNamesSaveNothing) {
    MP_stage_selected = 0;
    EXPECT_EQ(portMpOvMatchLoad("absent"), 0);
    EXPECT_EQ(MP_stage_selected, 0);
    put("Data/MatchSettings/Duel.qvmp", "[mpsettings]\nlevel=2\n");
    EXPECT_EQ(portMpOvMatchLoad("Duel"), 1);
    EXPECT_EQ(MP_stage_selected, 2);
    EXPECT_STREQ(portMpSetCurrent(), "Duel");

    // The file list is taken after the load, so the rejected names must neither add a file nor
    // replace "Duel" as the current match. They include names of dots and spaces alone and "con",
    // a reserved device name on Windows.
    const std::vector<std::string> before = allFiles();
    for (const char *name : {" . .. ", "", "con", "...."})
        EXPECT_EQ(portMpOvMatchSave(name), 0) << name;
    EXPECT_EQ(portMpOvMatchSave(nullptr), 0);
    EXPECT_EQ(allFiles(), before);
    EXPECT_STREQ(portMpSetCurrent(), "Duel");
}

} // namespace
