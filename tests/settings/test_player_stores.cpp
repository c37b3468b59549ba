// Weapon sets, saved match files and per-profile statistics: what a file
// holds, what the lists show, what one match adds, and names that try to
// leave their store's folder.
#include "settings/profiles_fixture.h"

#include "game/input/ramrom.h"
#include "game/menu/menu_frontend.h"
#include "port_settings.h"

#include <algorithm>
#include <filesystem>

namespace {

// Slots outside 1-8 are ignored; an item outside 0-255 leaves its slot empty
// with a line.
TEST_F(ProfilesTest, WeaponSetSlotsOutsideOneToEightAreIgnored) {
    // slot0, slot9 and slotx name no slot, so 5, 4 and 1 must show up nowhere. 255 is the largest
    // item accepted and 256 the first refused.
    put("Data/WeaponSets/Mixed.qvwset",
        "[weaponset]\nslot0=5\nslot1=7\nslot3=-2\nslot4=256\nslot5=255\nslot8=30\nslot9=4\nslotx=1\n");
    int32_t items[WSET_SLOTS];
    // The file is Mixed.qvwset and the request says "mixed", so this load also proves that letter
    // case does not matter when a set is looked up.
    std::string err = capture([&] { ASSERT_EQ(portWsetLoad("mixed", items), 1); }).second;
    EXPECT_EQ(std::vector<int32_t>(items, items + WSET_SLOTS), (std::vector<int32_t>{7, 0, 0, 0, 255, 0, 0, 30}));
    EXPECT_NE(err.find("slot 3 names item -2, outside 0-255 - the slot stays empty\n"), std::string::npos) << err;
    EXPECT_NE(err.find("slot 4 names item 256, outside 0-255 - the slot stays empty\n"), std::string::npos) << err;
    EXPECT_EQ(portWsetLoad("absent", items), 0);

    // Saving replaces the whole file. The exact comparison below would fail if slot0, slot9 or
    // slotx of the old text survived.
    const int32_t saved[WSET_SLOTS] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(portWsetSave("Mixed", saved), 1);
    EXPECT_EQ(readFile(data("WeaponSets/Mixed.qvwset")),
              "[weaponset]\nname=Mixed\nversion=1\nslot1=1\nslot2=2\nslot3=3\nslot4=4\nslot5=5\nslot6=6\nslot7=7\n"
              "slot8=8\n");
}

// One file more than the limit goes into each store, s10 to s60. The numbers start at 10 so that
// all have two digits and alphabetical order equals numeric order; the name left out is therefore
// s60.
TEST_F(ProfilesTest, ListsKeepTheFiftyAlphabeticallyFirstNames) {
    for (int i = 0; i < STORE_LIST_MAX + 1; i++) {
        std::string name = "s" + std::to_string(10 + i);
        put("Data/WeaponSets/" + name + ".qvwset", "");
        put("Data/MatchSettings/" + name + ".qvmp", "");
    }
    // These 24 letters sort before s10, so if the name were listed it would appear at index 0 and
    // push s59 off the end.
    put("Data/WeaponSets/abcdefghijklmnopqrstuvwx.qvwset", "");  // a name too long to list
    put("Data/WeaponSets/.qvwset", "");
    std::string err = capture([] {
        EXPECT_EQ(portWsetCount(), STORE_LIST_MAX);
        EXPECT_EQ(portMpSetCount(), STORE_LIST_MAX);
    }).second;
    // Asking for the count and later for names must not repeat the warning, and the two unlistable
    // files must not alter its text.
    EXPECT_EQ(textCount(err, "qv: wsets: more than 50 sets in Data/WeaponSets - only the first 50 alphabetically are listed\n"),
              1)
        << err;
    // The match store stops at the same limit but logs nothing about it.
    EXPECT_EQ(textCount(err, "mpsettings"), 0) << err;
    EXPECT_TRUE(portWsetFull());
    EXPECT_STREQ(portWsetName(0), "s10");
    EXPECT_STREQ(portWsetName(49), "s59");
    EXPECT_STREQ(portMpSetName(49), "s59");
    // An index past the end gives an empty string, not null, so callers may print it unchecked.
    EXPECT_STREQ(portWsetName(50), "");
}

TEST_F(ProfilesTest, MatchFilesComeBackAsWrittenAndCutToTheBuffer) {
    const std::string text = "scenario=2\nlength=10\nplayers=4\n";
    ASSERT_EQ(portMpSetWrite("Friday", text.c_str()), 1);
    // Sixteen bytes hold 15 characters and the terminator, so the text is cut after
    // "scenario=2\nleng". The read still returns 1: a cut is not reported as a failure.
    char buf[16];
    ASSERT_EQ(portMpSetRead("FRIDAY", buf, sizeof buf), 1);
    EXPECT_EQ(std::string(buf), text.substr(0, 15));
    char whole[128];
    ASSERT_EQ(portMpSetRead("Friday", whole, sizeof whole), 1);
    EXPECT_EQ(std::string(whole), text);
    // The set is made current first because deleting it must also clear the current name. The
    // delete asks for "friday", yet the log shows the spelling of the file.
    portMpSetSetCurrent("Friday");
    std::string err = capture([] { EXPECT_EQ(portMpSetDelete("friday"), 1); }).second;
    EXPECT_NE(err.find("qv: mpsettings: deleted Friday\n"), std::string::npos) << err;
    EXPECT_STREQ(portMpSetCurrent(), "");
    EXPECT_EQ(portMpSetRead("Friday", whole, sizeof whole), 0);
}

// The first count triggers the move. Kept.qvwset differs from the new kept.qvwset only in letter
// case, which is enough to leave it where it is, so the listing holds two sets: Old and kept.
TEST_F(ProfilesTest, OldWeaponSetsMoveIntoDataBeforeTheFirstListing) {
    put("WeaponSets/Old.qvwset", "slot1=3\n");
    put("WeaponSets/Kept.qvwset", "old\n");
    put("Data/WeaponSets/kept.qvwset", "new\n");
    std::string err = capture([] { EXPECT_EQ(portWsetCount(), 2); }).second;
    EXPECT_NE(err.find("qv: wsets: moved Old.qvwset into Data/WeaponSets\n"), std::string::npos) << err;
    EXPECT_EQ(readFile(data("WeaponSets/kept.qvwset")), "new\n");
    EXPECT_TRUE(exists(dir_ + "/WeaponSets/Kept.qvwset"));
}

// --- Statistics ------------------------------------------------------------------------

PortMpMatchLine line(int won, int kills, int streak, int life60, uint32_t awards) {
    // Zeroing first keeps members not named here at 0. The fixed numbers (2 deaths, 1 suicide, 40
    // shots, hits 1/5/2/3) are the ones the expected totals below are built from; life60 counts
    // sixtieths of a second.
    PortMpMatchLine l = {};
    l.won = won, l.kills = kills, l.deaths = 2, l.suicides = 1, l.shots = 40;
    l.head = 1, l.body = 5, l.limb = 2, l.other = 3;
    l.streak = streak, l.longestlife60 = life60, l.awards = awards;
    return l;
}

class MpStats : public ProfilesTest {
protected:
    void SetUp() override {
        ProfilesTest::SetUp();
        // Recording works once per stage and damage adds up within a stage, so each test has to
        // begin a new stage to be free of what an earlier one left.
        portMpStatsStageStart();
        portProfileIniKey("player1_profile", "Ann");
        portProfileIniKey("player2_profile", "Bo");
    }
    // Order of the counters as the tests use them: 0 matches, 1 wins, 2 abandoned, 3 time, 4
    // kills, 5 deaths, 6 suicides, 7 shots, 8 to 11 hits, 12 best streak, 13 longest life, 14
    // damage dealt, 15 damage taken, and from 16 on one count for each award bit.
    std::vector<int32_t> stats(const char *name) {
        int32_t out[MPSTATS_COUNT];
        portMpStatsLoad(name, out);
        return std::vector<int32_t>(out, out + MPSTATS_COUNT);
    }
};

TEST_F(MpStats, OneMatchAddsItsLineAndTheDamageInHundredths) {
    // The line starting with a semicolon is a comment and bogus is an unknown key. Both are
    // skipped, so kills end at 6 and not 106.
    put("Data/Profiles/Ann.qvstats", "[mpstats]\nversion=2\nmatches=4\nwins=1\nbest_streak=9\nlongest_life=10\n"
                                     "award_16=2\n; kills=100\nbogus=5\n");
    // The first argument is the seat that is hurt, the second the seat that did it. Two hits of
    // 0.333 make 0.666, or 67 hundredths; rounding each hit on its own would give only 66.
    portMpStatsDamage(1, 0, 0.333f);
    portMpStatsDamage(1, 0, 0.333f);
    portMpStatsDamage(0, 0, 0.5f);   // own damage is taken, not dealt
    portMpStatsDamage(0, -1, -1.0f); // nothing
    // 30 * 60 + 59 sixtieths are 30 whole seconds, as the fraction is dropped. Award value 0x10001
    // has bits 0 and 16 set.
    PortMpMatchLine lines[2] = {line(1, 6, 3, 30 * 60 + 59, 0x10001), line(0, 2, 12, 5 * 60, 0x2)};
    std::string err = capture([&] { portMpStatsRecord(lines, 2, 300); }).second;
    EXPECT_NE(err.find("qv: mpstats: Ann seat 1: played (won), 6 kills, 2 deaths, 1 suicides, 40 shots, 1/5/2/3 hits, "
                       "streak 3, 30 s, damage 67 dealt / 50 taken, awards 0x10001\n"),
              std::string::npos)
        << err;
    std::vector<int32_t> ann = stats("Ann");
    // Matches and wins go up by one, from 4 to 5 and 1 to 2. Best streak and longest life are
    // maxima instead: the stored 9 beats this match's 3, and 30 beats the stored 10.
    EXPECT_EQ(std::vector<int32_t>(ann.begin(), ann.begin() + 16),
              (std::vector<int32_t>{5, 2, 0, 300, 6, 2, 1, 40, 1, 5, 2, 3, 9, 30, 67, 50}));
    EXPECT_EQ(ann[16], 1);
    // Award bit 16 lives at index 16 + 16, where the stored 2 becomes 3.
    EXPECT_EQ(ann[32], 3);
    std::vector<int32_t> bo = stats("Bo");
    EXPECT_EQ(bo[12], 12);
    // What Ann dealt is what Bo took, booked from the same two hits.
    EXPECT_EQ(bo[15], 67);
    EXPECT_EQ(bo[17], 1);
    std::string text = readFile(data("Profiles/Ann.qvstats"));
    EXPECT_EQ(text.rfind("[mpstats]\nversion=2\nmatches=5\nwins=2\n", 0), 0u) << text;

    // Once per stage.
    capture([&] { portMpStatsRecord(lines, 2, 300); });
    // The second call in the same stage must leave every counter alone, or one match could be
    // counted twice.
    EXPECT_EQ(stats("Ann"), ann);
    portMpStatsStageStart();
    capture([&] { portMpStatsRecord(lines, 2, 300); });
    EXPECT_EQ(stats("Ann")[0], 6);
    EXPECT_EQ(stats("Ann")[14], 67);  // the new stage's damage starts from nothing
}

// Damaged or worn-out counters: a negative stored count reads 0, a count at
// the largest value stays there.
TEST_F(MpStats, CountersSaturateAndNegativeOnesReadZero) {
    // Values too large for 32 bits are clamped at the side they overflow: shots end at INT32_MAX,
    // while deaths fall below zero and read 0 like kills.
    put("Data/Profiles/Ann.qvstats",
        "[mpstats]\nversion=2\nmatches=2147483647\nkills=-5\nshots=99999999999\ndeaths=-99999999999\n");
    std::vector<int32_t> before = stats("Ann");
    EXPECT_EQ(before[0], INT32_MAX);
    EXPECT_EQ(before[4], 0);
    EXPECT_EQ(before[7], INT32_MAX);
    EXPECT_EQ(before[5], 0);
    PortMpMatchLine lines[2] = {line(1, 6, 3, 60, 0), line(0, 2, 12, 60, 0)};
    // One more match and 40 more shots are added to counters that are already full; a plain
    // addition would overflow a signed int here.
    capture([&] { portMpStatsRecord(lines, 2, 300); });
    std::vector<int32_t> ann = stats("Ann");
    EXPECT_EQ(ann[0], INT32_MAX);
    // The stored -5 counts as 0 before the addition, so the result is 6 and not 1.
    EXPECT_EQ(ann[4], 6);
    EXPECT_EQ(ann[7], INT32_MAX);
}

TEST_F(MpStats, AnAbandonedMatchIsNeverAWin) {
    PortMpMatchLine lines[2] = {line(1, 1, 1, 60, 0), line(0, 0, 0, 0, 0)};
    // The mark has to be set before the record call. It overrides won = 1 in the line, so the
    // match goes to index 2 and the wins stay at 0.
    portMpStatsAbandoned();
    std::string err = capture([&] { portMpStatsRecord(lines, 2, 50); }).second;
    EXPECT_NE(err.find("qv: mpstats: Ann seat 1: abandoned, "), std::string::npos) << err;
    std::vector<int32_t> ann = stats("Ann");
    EXPECT_EQ(ann[0], 1);
    EXPECT_EQ(ann[1], 0);
    EXPECT_EQ(ann[2], 1);
}

TEST_F(MpStats, OnlyMultiplayerMatchesOfSeveralPlayersOutsideDemosCount) {
    PortMpMatchLine lines[4] = {line(1, 1, 1, 60, 0), line(0, 0, 0, 0, 0), line(0, 0, 0, 0, 0), line(0, 0, 0, 0, 0)};
    // Each refused call here differs from a valid one in a single condition. None of them may use
    // up the stage's one recording, since the valid call further down follows without a new stage.
    capture([&] { portMpStatsRecord(lines, 1, 50); });
    gamemode = GAMEMODE_SOLO;
    capture([&] { portMpStatsRecord(lines, 2, 50); });
    gamemode = GAMEMODE_MULTI;
    // Either of the two flags alone is enough to refuse the match, so each is set while the other
    // is 0.
    portRamromTestSetState(1, 0);
    capture([&] { portMpStatsRecord(lines, 2, 50); });
    portRamromTestSetState(0, 1);
    capture([&] { portMpStatsRecord(lines, 2, 50); });
    portRamromTestSetState(0, 0);
    EXPECT_FALSE(exists(data("Profiles/Ann.qvstats")));

    // Seat 2 without a profile: one file; a harness run writes none.
    portProfileIniKey("player2_profile", "none");
    capture([&] { portMpStatsRecord(lines, 4, 50); });
    EXPECT_TRUE(exists(data("Profiles/Ann.qvstats")));
    EXPECT_FALSE(exists(data("Profiles/Bo.qvstats")));
    // With a new stage and no file left over, only the harness setting can explain why nothing is
    // written.
    portMpStatsStageStart();
    std::filesystem::remove(data("Profiles/Ann.qvstats"));
    SettingsEnv window("QV_WINDOW", "1");
    std::string err = capture([&] { portMpStatsRecord(lines, 2, 50); }).second;
    EXPECT_NE(err.find(" - harness run, not written\n"), std::string::npos) << err;
    EXPECT_FALSE(exists(data("Profiles/Ann.qvstats")));
}

// --- Hostile names ---------------------------------------------------------------------

TEST_F(ProfilesTest, NamesNeverReachAPathOutsideTheirFolder) {
    // Files a name with separators or dots could reach from each store folder.
    const std::vector<std::string> bait = {
        "x.qvwset", "x.qvmp", "x.qvprofile", "x.qvstats", "Data/x.qvwset", "Data/x.qvmp", "Data/x.qvprofile",
        "Data/x.qvstats",
    };
    // The text carries a key of the weapon set, profile and statistics formats, so a store that
    // read a bait file would show item 9, character 3 or 8 matches.
    for (const std::string &b : bait) put(b, "slot1=9\ncharacter=3\nmatches=8\n");
    const int32_t items[WSET_SLOTS] = {1, 1, 1, 1, 1, 1, 1, 1};
    for (const char *name : {"../x", "a/b", "..", "../../x", "/b", "..\\x", "Data/../x"}) {
        SCOPED_TRACE(name);
        capture([&] {
            int32_t got[WSET_SLOTS];
            char buf[64];
            int32_t st[MPSTATS_COUNT];
            // Either result is allowed here, as a store may clean the name and look inside its own
            // folder. What must not come back is the bait's content.
            if (portWsetLoad(name, got)) {
                EXPECT_EQ(got[0], 0);
            }
            if (portMpSetRead(name, buf, sizeof buf)) {
                EXPECT_EQ(std::string(buf).find("slot1=9"), std::string::npos);
            }
            portMpStatsLoad(name, st);
            EXPECT_EQ(st[0], 0);
            portWsetSave(name, items);
            portMpSetWrite(name, "x\n");
            portProfileSave(0, name);
            portProfileIniKey("player2_profile", name);
            portProfileAutoSave(1);
            EXPECT_EQ(portProfileCharacter(1), -1);
            portProfileClear(0);
            // Seat 2 gives up the name before the deletes, because seat 1 cannot delete a profile
            // another seat holds.
            portProfileClear(1);
            portWsetDelete(name);
            portMpSetDelete(name);
            portProfileDelete(0, name);
        });
    }
    for (const std::string &b : bait) EXPECT_TRUE(exists(dir_ + "/" + b)) << b;
    // Whatever the calls created must lie inside one of the three store folders. A leftover .tmp
    // file fails even there.
    for (const std::string &f : allFiles()) {
        bool inStore = f.rfind("Data/Profiles/", 0) == 0 || f.rfind("Data/WeaponSets/", 0) == 0 ||
                       f.rfind("Data/MatchSettings/", 0) == 0;
        bool known = f == "qvmp.ini" || std::find(bait.begin(), bait.end(), f) != bait.end();
        EXPECT_TRUE(inStore || known) << f;
        EXPECT_EQ(f.find(".tmp"), std::string::npos) << f;
    }
}

}  // namespace
