// The match settings text (writer and reader) and the net match-start record
// (builder, header check and the driver's apply).
#include "menu/mpsetup_fixture.h"

#include "game/menu/menudriver.h"
#include "game/menu/mpmenus.h"
#include "game/menu/mpsettext.h"
#include "port_net.h"
#include "port_net_lobby.h"
#include "random.h"

#include <string.h>

#include <string>
#include <vector>

namespace {

// Fixture for the settings text. build runs the writer and apply runs the reader, so a test can
// send one setup through both and compare the results.
class MpText : public MpSetupTest {
  protected:
    // The peer session, the published member state and the weapon clock outlive a test body.
    // Undoing them here also covers a test that stopped at a failed ASSERT.
    void TearDown() override {
        portMpSettingsSessionEnd();
        portNetTestSetMemberState(0, nullptr);
        portMpWeaponTestSetClock(nullptr);
        MpSetupTest::TearDown();
    }
    // Reads a text through a writable copy, as callers do.
    static void apply(const std::string &text) {
        // The range of a std::string leaves its terminator out, so one is pushed afterwards. An
        // empty text becomes a single zero byte, not an empty buffer.
        std::vector<char> buf(text.begin(), text.end());
        buf.push_back('\0');
        portMpSetApplyText(buf.data());
    }
    // Takes the text by the returned length, so a wrong count shows up as a wrong string. A
    // negative result fails the test and yields an empty string, which keeps -1 from being cast to
    // a huge size.
    static std::string build(const char *name = "lobby") {
        std::vector<char> buf(MPSET_TEXT_BYTES);
        const int n = portMpSetBuildText(name, buf.data(), (int)buf.size());
        EXPECT_GE(n, 0);
        return n < 0 ? std::string() : std::string(buf.data(), (size_t)n);
    }
    // A constant answer takes the time of day out of a weapon roll.
    static u64 fixedClock(void) { return 0x1234567u; }
};

TEST_F(MpText, WriterEmitsTheLinesInOrderForACustomSet) {
    match(2);
    scenario = SCENARIO_2v2; // team scenarios travel only in the record
    MP_stage_selected = 4;
    // Three different limits, with a zero among them, show that a zero still gets its line and
    // that no two limits are swapped: time=15, kills=0, lives=3.
    port_mp_lim[0] = 15;
    port_mp_lim[1] = 0;
    port_mp_lim[2] = 3;
    port_mp_teams_on = 1;
    port_mp_team[0] = port_mp_team[2] = port_mp_team[3] = 0;
    port_mp_team[1] = 1;
    player_handicap[0] = 5;
    player_handicap[3] = 10;
    const s32 items[MP_WEAPON_SLOTS] = {0, 3, 4, 5, 6, 7, 8, 9};
    portMpWeaponCustomApply(items);
    portWsetSetCurrent("Duel");
    s32 slots[MP_WEAPON_SLOTS];
    // The expected slots are read back from the custom set instead of copied from items, so the
    // text is held against what the setup really stores.
    portMpWeaponSetItems(MP_WEAPON_SET_CUSTOM, slots);
    std::string want = "[mpsettings]\nname=Ann\nversion=1\nscenario=0\nlevel=4\ntime=15\nkills=0\nlives=3\n"
                       "teams=1\nteam1=0\nteam2=1\nteam3=0\nteam4=0\nweapons=14\nweapons_name=Duel\n";
    for (int i = 0; i < MP_WEAPON_SLOTS; i++) want += "weapon" + std::to_string(i + 1) + "=" + std::to_string(slots[i]) + "\n";
    // Only seats 1 and 4 were given a handicap above, so the other two are taken from the live
    // values. All four seats get a line even though two players are in the match.
    want += "health1=5\nhealth2=" + std::to_string(player_handicap[1]) + "\nhealth3=" +
            std::to_string(player_handicap[2]) + "\nhealth4=10\n[gameplay]\n";
    const std::string text = build("Ann");
    // This has to stop the test on a mismatch, because the walk below starts at want.size() and
    // would otherwise begin in the middle of a line.
    ASSERT_EQ(text.substr(0, want.size()), want);
    // Then one line per gameplay option, in the table's order.
    std::string keys;
    // Each pass cuts one key out of a key=value line and moves at just past the newline. Requiring
    // eq < nl stops a line without an equals sign from borrowing the one in the next line.
    for (size_t at = want.size(); at < text.size();) {
        const size_t eq = text.find('=', at), nl = text.find('\n', at);
        ASSERT_NE(eq, std::string::npos);
        ASSERT_LT(eq, nl);
        keys += text.substr(at, eq - at) + " ";
        at = nl + 1;
    }
    EXPECT_EQ(keys, "mp_sight_on_screen mp_no_auto_aim mp_aim_lock mp_show_names mp_always_crosshair "
                    "mp_fix_shootthrough mp_spawn_weapon mp_random_spawns mp_head_roll mp_unlimited_explosions "
                    "mp_harrun_health mp_no_armor mp_hud_wide mp_pillarbox mp_friendly_fire mp_invisibility "
                    "mp_grob_mode mp_tiny_players mp_paintball mp_no_radar mp_turbo_mode mp_unlimited_ammo ");

    // What the writer wrote reads back to the same setup.
    portMpSetupResetForTest();
    // The reset wipes the setup, so mode and players are put back before the text is applied.
    // Building again and comparing whole texts then covers all written keys without a second list
    // of fields.
    gamemode = GAMEMODE_MULTI;
    match(2);
    apply(text);
    EXPECT_EQ(build("Ann"), text);
}

TEST_F(MpText, WriterNeverWritesPastItsCapacity) {
    match(2);
    const std::string text = build();
    // The first capacity equals the text length, which is one byte short because the terminator
    // needs room too. The last two leave no room for even that.
    for (int cap : {(int)text.size(), (int)text.size() - 40, 1, 0, -5}) {
        SCOPED_TRACE(cap);
        std::vector<char> buf(text.size() + 16, '#');
        EXPECT_EQ(portMpSetBuildText("lobby", buf.data(), cap), -1);
        // With a capacity of zero or less the whole buffer counts as out of bounds, so the check
        // starts at byte 0.
        const size_t from = cap > 0 ? (size_t)cap : 0;
        for (size_t i = from; i < buf.size(); i++) ASSERT_EQ(buf[i], '#') << "byte " << i;
        // A refused text is cut but still terminated inside the capacity. Capacity 1 leaves an
        // empty string, and a capacity of text.size() leaves all but the last character.
        if (cap > 0) {
            EXPECT_EQ(std::string(buf.data()), text.substr(0, (size_t)cap - 1));
        }
    }
    std::vector<char> buf(text.size() + 1);
    // The exact fit is the text plus its terminator, and the returned length leaves the terminator
    // out.
    EXPECT_EQ(portMpSetBuildText("lobby", buf.data(), (int)buf.size()), (int)text.size());
}

TEST_F(MpText, ReaderTakesExactKeysAndValuesInRange) {
    // Each row starts from time 10, kills 0, teams off, handicap 5 and arena 0, so those numbers
    // mean the line was not taken. Limits clamp at 999 (5000 gives 999) but a negative one is
    // ignored, while a value without digits reads as 0. Handicaps and arenas outside their range
    // are ignored. Keys must match exactly, case and spaces included, and of two equal keys the
    // last wins: kills=2 then kills=8 gives 8.
    struct Case {
        const char *text;
        s32 time, kills, teamsOn, handicap2, level;
    } cases[] = {
        {"time=5000\n", 999, 0, 0, 5, 0},
        {"time=-3\nhealth2=11\n", 10, 0, 0, 5, 0},
        {"teams=7\n", 10, 0, 1, 5, 0},
        {"time=\n", 0, 0, 0, 5, 0},
        {"Time=4\ntime =4\n time=4\n", 10, 0, 0, 5, 0},
        {"time=abc\nkills= 5\n", 0, 0, 0, 5, 0},
        {"time=99999999999\n", 999, 0, 0, 5, 0},
        {"time=-99999999999\n", 10, 0, 0, 5, 0},
        {"kills=7\r\nhealth2=3\r\nlevel=5 \r\n", 10, 7, 0, 3, 5},
        {"[mpsettings]\n;time=4\nkills=2\nkills=8\n", 10, 8, 0, 5, 0},
        {"level=14\nlevel=-1\nhealth2=10x\n", 10, 0, 0, 10, 0},
        {"no equals sign\n=5\nhealth22=1\nhealth0=1\n", 10, 0, 0, 5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Without a reset per row, a limit stored by one text would pass for the untouched value
        // of the next.
        portMpSetupResetForTest();
        gamemode = GAMEMODE_MULTI;
        match(2);
        player_handicap[1] = 5;
        MP_stage_selected = 0;
        apply(c.text);
        EXPECT_EQ(port_mp_lim[0], c.time);
        EXPECT_EQ(port_mp_lim[1], c.kills);
        EXPECT_EQ(port_mp_teams_on, c.teamsOn);
        EXPECT_EQ(player_handicap[1], c.handicap2);
        EXPECT_EQ(MP_stage_selected, c.level);
    }
    // Nothing is asserted about an empty or a null text except that the calls return.
    apply(std::string());
    portMpSetApplyText(nullptr); // only the team check
}

TEST_F(MpText, ReaderScenarioAndWeaponsRules) {
    // The set starts as 11 under the name "keep", so that pair marks a refused weapons line. A
    // built-in set clears the name. Set 14 needs all eight slot lines: with seven, the text
    // changes neither set nor name. Scenario 3 is taken in a match, but scenario 6 is not, nor is
    // a scenario line outside a match.
    struct Case {
        s32 mode, players;
        const char *text;
        s32 scenario, weapons;
        const char *name;
    } cases[] = {
        {GAMEMODE_MULTI, 2, "scenario=3\nweapons=5\n", SCENARIO_OSTAK, 5, ""},
        {GAMEMODE_MULTI, 2, "scenario=6\n", SCENARIO_NORMAL, 11, "keep"},
        {GAMEMODE_SOLO, 2, "scenario=1\n", SCENARIO_NORMAL, 11, "keep"},
        {GAMEMODE_MULTI, 2, "weapons=14\nweapon1=0\nweapon2=3\nweapon3=4\nweapon4=5\nweapon5=6\nweapon6=7\nweapon7=8\n",
         SCENARIO_NORMAL, 11, "keep"},
        {GAMEMODE_MULTI, 2,
         "weapons=14\nweapons_name=Pair\nweapon1=0\nweapon2=3\nweapon3=4\nweapon4=5\nweapon5=6\nweapon6=7\nweapon7=8\n"
         "weapon8=9\n",
         SCENARIO_NORMAL, 14, "Pair"},
        {GAMEMODE_MULTI, 2, "weapons=16\n", SCENARIO_NORMAL, 16, ""},
        {GAMEMODE_MULTI, 2, "weapons=17\n", SCENARIO_NORMAL, 11, "keep"},
        {GAMEMODE_MULTI, 2, "weapons=-1\n", SCENARIO_NORMAL, 11, "keep"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        portMpSetupResetForTest();
        gamemode = c.mode;
        match(c.players);
        portWsetSetCurrent("keep");
        apply(c.text);
        EXPECT_EQ(scenario, c.scenario);
        EXPECT_EQ(getMPWeaponSet(), c.weapons);
        EXPECT_STREQ(portWsetCurrent(), c.name);
    }
}

TEST_F(MpText, APeersOptionsHoldForTheSessionOnly) {
    const int ff = portOptFind("mp_friendly_fire");
    ASSERT_GE(ff, 0);
    const int own = portOptGet(ff);
    // The text below sets the option to 0, so the player's own value must differ from 0 or the
    // change could not be seen.
    ASSERT_NE(own, 0);
    const std::string before = readIni();
    // The level line stands under [gameplay] and is still taken, so the section headings do not
    // decide which keys count.
    portMpSettingsApply("[gameplay]\nmp_friendly_fire=0\nlevel=3\n");
    EXPECT_EQ(portOptGet(ff), 0);
    EXPECT_EQ(MP_stage_selected, 3);
    EXPECT_EQ(readIni(), before) << "the file keeps the player's values";
    // Nor may a peer make this machine roll weapons of its own.
    setMPWeaponSet(3);
    capture([] { portMpSettingsApply("weapons=15\n"); });
    EXPECT_EQ(getMPWeaponSet(), 3);
    // Ending the session brings back the player's own value in memory. The file needs no repair,
    // since the peer's value was not written to it.
    portMpSettingsSessionEnd();
    EXPECT_EQ(portOptGet(ff), own);
    EXPECT_EQ(readIni().find("mp_friendly_fire=0"), std::string::npos);

    // A local text (a match file) saves its options.
    put("Data/MatchSettings/Calm.qvmp", "[gameplay]\nmp_friendly_fire=off\n");
    char text[MPSET_TEXT_BYTES];
    // The file is found by its bare name, without folder or extension. Its "off" has to come out
    // as 0 both in the option and in the saved settings.
    ASSERT_TRUE(portMpSetRead("Calm", text, sizeof text));
    apply(text);
    EXPECT_EQ(portOptGet(ff), 0);
    EXPECT_NE(readIni().find("mp_friendly_fire=0"), std::string::npos) << readIni();
}

// --- Match-start record ---------------------------------------------------------------------

class MpRecord : public MpText {
  protected:
    // Builds a record into cap bytes followed by eight guard bytes, and fails if any guard byte
    // changed. The whole buffer comes back, guard included, so the record's real length is in n.
    std::vector<u8> record(int cap, int *n) {
        std::vector<u8> out((size_t)cap + 8, 0xA5);
        *n = portNetMatchCapture(out.data(), cap);
        for (size_t i = (size_t)cap; i < out.size(); i++) EXPECT_EQ(out[i], 0xA5) << "byte " << i;
        return out;
    }
    static s32 word(const std::vector<u8> &r, int off) { return netStartWord(r.data() + off); }
};

TEST_F(MpRecord, BuildsTheHeaderAndTheOnlineText) {
    match(3);
    MP_stage_selected = 2;
    player_char[0] = 7;
    player_handicap[2] = 9;
    int n = 0;
    record(179, &n);
    EXPECT_EQ(n, -1);
    std::vector<u8> rec = record(MENU_NETSTART_BUFFER_BYTES, &n);
    // The text starts at byte 116 and its terminator is counted, so a record is 117 bytes plus the
    // text. The size must be checked first, as the string below reads from that offset.
    ASSERT_GT(n, 117);
    const std::string text((const char *)rec.data() + 116);
    EXPECT_EQ((size_t)n, 117 + text.size());
    EXPECT_EQ(text.find("[mpsettings]\nname=online\n"), 0u);
    EXPECT_EQ(word(rec, NETSTART_VERSION), 3);
    EXPECT_EQ(word(rec, NETSTART_PLAYERS), 3);
    EXPECT_EQ(word(rec, NETSTART_ARENA), 2);
    EXPECT_EQ(word(rec, NETSTART_STAGE), multi_stage_setups[2].stage_id);
    EXPECT_EQ(word(rec, NETSTART_CHARS), 7);
    // A seat without a choice travels as its own index, so player 2 is sent as character 1 and not
    // as -1. Per-player fields are four bytes apart, which makes +4 player 2 and +8 player 3.
    EXPECT_EQ(word(rec, NETSTART_CHARS + 4), player_char[1] < 0 ? 1 : player_char[1]);
    EXPECT_EQ(word(rec, NETSTART_HANDICAPS + 8), 9);
    // No member state was published, so these are the defaults. The fourth seat's field is filled
    // too, although three play.
    EXPECT_EQ(word(rec, NETSTART_ASPECT), 1333);
    EXPECT_EQ(word(rec, NETSTART_FOVS + 12), 6000);
    // A text that does not fit: -1 and nothing past the capacity.
    record(117 + (int)text.size(), &n);
    EXPECT_EQ(n, -1);
    record(118 + (int)text.size(), &n);
    EXPECT_EQ(n, 118 + (int)text.size() - 1);
}

TEST_F(MpRecord, AspectIsTheNarrowestWideEnoughScreenAmongThePlayers) {
    match(2);
    // What the members published (outside a room no slot is this machine's).
    portNetTestSetMemberState(0, "char=1\nscreen=1777\n"); // no fov: the default
    portNetTestSetMemberState(1, "char=2\nscreen=999\nfov=9050\n"); // too small to count
    portNetTestSetMemberState(2, "screen=1250\n");                    // not a player
    int n = 0;
    std::vector<u8> rec = record(MENU_NETSTART_BUFFER_BYTES, &n);
    ASSERT_GT(n, 0);
    // Slot 1's 999 is too small and slot 2 is outside the two-player match, so 1777 remains. If
    // slot 2 counted, its narrower 1250 would win. Slot 1's fov of 9050 is still used although its
    // screen is not.
    EXPECT_EQ(word(rec, NETSTART_ASPECT), 1777);
    EXPECT_EQ(word(rec, NETSTART_FOVS + 4), 9050);
    EXPECT_EQ(word(rec, NETSTART_FOVS), 6000);
}

TEST_F(MpRecord, RandomArenaCarriesRowZeroAndTheDrawnStage) {
    match(2);
    MP_stage_selected = 0;
    randomSetSeed(77);
    // The draws the builder makes, from the same seed.
    s32 want = -1;
    while (want < 0) {
        // A remainder of 0 to 12 becomes row 1 to 13, so row 0, the random entry itself, is never
        // drawn.
        const s32 r = 1 + (s32)(randomGetNext() % 13);
        if (check_if_mp_stage_unlocked(r)) want = multi_stage_setups[r].stage_id;
    }
    // The loop above moved the generator on, so the seed is set again to let the builder make the
    // same draws.
    randomSetSeed(77);
    int n = 0;
    std::vector<u8> rec = record(MENU_NETSTART_BUFFER_BYTES, &n);
    ASSERT_GT(n, 0);
    EXPECT_EQ(word(rec, NETSTART_ARENA), 0);
    EXPECT_EQ(word(rec, NETSTART_STAGE), want);
    EXPECT_EQ(selected_stage, want);
}

// The options hub's start and the host's record draw the random arena
// alike: the same stage from the same seed, the generator left in the same
// state, and the same draws as the row-by-row rule computes them.
TEST_F(MpRecord, TheHubAndTheRecordDrawTheSameRandomArena) {
    match(2);
    for (u32 seed : {1u, 77u, 4096u, 0x89ABCDEFu}) {
        SCOPED_TRACE(seed);
        randomSetSeed(seed);
        // Drawing from a copy leaves g_randomSeed alone. Once the loop ends, state is where the
        // real generator must stand after the same number of draws.
        u64 state = g_randomSeed;
        s32 row;
        do {
            row = 1 + (s32)(randomGetNextFrom(&state) % 13u);
        } while (!check_if_mp_stage_unlocked(row) || multi_stage_setups[row].stage_id < 0);

        randomSetSeed(seed);
        EXPECT_EQ(portMpDrawArenaStage(), multi_stage_setups[row].stage_id);
        EXPECT_EQ(g_randomSeed, state);

        randomSetSeed(seed);
        // Row 0 is the random entry, so the hub has to draw here instead of looking up a stage.
        EXPECT_EQ(mpHubArenaStage(0), multi_stage_setups[row].stage_id);
        EXPECT_EQ(g_randomSeed, state);

        randomSetSeed(seed);
        MP_stage_selected = 0;
        int n = 0;
        std::vector<u8> rec = record(MENU_NETSTART_BUFFER_BYTES, &n);
        ASSERT_GT(n, 0);
        EXPECT_EQ(word(rec, NETSTART_STAGE), multi_stage_setups[row].stage_id);
    }
}

TEST_F(MpRecord, ARolledSetTravelsAsTheCustomSet) {
    match(2);
    portMpWeaponTestSetClock(fixedClock);
    setMPWeaponSet(MP_WEAPON_SET_RANDOM);
    int n = 0;
    std::vector<u8> rec = record(MENU_NETSTART_BUFFER_BYTES, &n);
    ASSERT_GT(n, 0);
    // The record never carries the random set itself. It names the custom set and brings the
    // rolled slots in its text, so peers do not roll their own.
    EXPECT_EQ(word(rec, NETSTART_WEAPONSET), MP_WEAPON_SET_CUSTOM);
    s32 rolled[MP_WEAPON_SLOTS];
    portMpWeaponSetItems(MP_WEAPON_SET_CUSTOM, rolled);

    // A peer takes the record: the custom set with the host's slots.
    mpWeaponsResetForTest();
    // Empty slots and set 3 replace the host's roll before the record is applied, so a match below
    // can come only from the record's text.
    const s32 other[MP_WEAPON_SLOTS] = {0, 0, 0, 0, 0, 0, 0, 0};
    portMpWeaponCustomApply(other);
    setMPWeaponSet(3);
    portMpSettingsApply((const char *)rec.data() + 116);
    EXPECT_EQ(getMPWeaponSet(), MP_WEAPON_SET_CUSTOM);
    s32 got[MP_WEAPON_SLOTS];
    portMpWeaponSetItems(MP_WEAPON_SET_CUSTOM, got);
    for (int i = 0; i < MP_WEAPON_SLOTS; i++) EXPECT_EQ(got[i], rolled[i]) << i;
}

TEST_F(MpRecord, HeaderFieldsOutOfTheirTablesAreRefused) {
    match(2);
    MP_stage_selected = 2;
    int n = 0;
    const std::vector<u8> good = record(MENU_NETSTART_BUFFER_BYTES, &n);
    ASSERT_GT(n, 0);
    // The unchanged record must pass first. Each refusal below is then owed to the one field that
    // was altered.
    EXPECT_EQ(portNetMatchStartCheck(good.data()), 1);
    // Fields of seats that do not play are checked as well: NETSTART_CHARS + 12 is player 4 in a
    // two-player match. Weapon set 16 is refused here although the settings text accepts it.
    struct Case {
        int off;
        s32 value;
        const char *line;
    } cases[] = {
        {NETSTART_PLAYERS, 1, "player count 1"},      {NETSTART_PLAYERS, 5, "player count 5"},
        {NETSTART_SCENARIO, 8, "scenario 8"},         {NETSTART_ARENA, 14, "arena 14"},
        {NETSTART_ARENA, -1, "arena -1"},             {NETSTART_STAGE, 9999, "stage 9999"},
        {NETSTART_LENGTH, 8, "game length 8"},        {NETSTART_WEAPONSET, 15, "weapon set 15"},
        {NETSTART_WEAPONSET, 16, "weapon set 16"},    {NETSTART_CHARS + 4, 70, "player 2's character 70"},
        {NETSTART_CHARS + 12, 500, "character 500"},  {NETSTART_CHARS, -2, "character -2"},
        {NETSTART_HANDICAPS, 11, "handicap 11"},      {NETSTART_STYLES + 8, 8, "control style 8"},
        {NETSTART_AIMSIGHT, 4, "aim and sight row 4"}, {NETSTART_FLAGS + 4, 2, "player 2's flag 2"},
        {NETSTART_PLAYERS, INT32_MIN, "player count -2147483648"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<u8> rec = good;
        // Stores the value with its lowest byte first, as the record holds it: 9999 is 0x270F and
        // becomes 0F 27 00 00. The cast to u32 makes the shifts of negative values well defined.
        for (int b = 0; b < 4; b++) rec[(size_t)c.off + b] = (u8)((u32)c.value >> (8 * b));
        // Starting at -1 keeps a check that never ran from passing as a refusal.
        s32 ok = -1;
        const std::string out = SettingsTest::capture([&] { ok = portNetMatchStartCheck(rec.data()); }).second;
        EXPECT_EQ(ok, 0);
        EXPECT_NE(out.find("qv: net: match start refused: "), std::string::npos) << out;
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
    }
}

} // namespace
