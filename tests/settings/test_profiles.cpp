// Named profiles: names as the player types them, the list limit, two seats
// and one name, the half-second autosave, newer files, the values a seat
// without a device carries, seat keys of the settings file and the move of
// the old profile folder.
#include "settings/profiles_fixture.h"

#include "input/pad_fixture.h"
#include "game/menu/menu.h"
#include "game/menu/menu_frontend.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_paths.h"

#include "test_child.h"
#include "test_watchdog.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>

namespace {

// One typed name with its outcome. A null file marks a refused name, for which no file or active
// profile is checked.
struct NameCase {
    const char *typed;
    int saved;         // portProfileSave's result
    const char *file;  // the profile file it makes, when saved
};

// Cleaning drops characters such as the colon, tab, bar and question mark, trims spaces at both
// ends and dots at the end, and cuts at 23 characters: " my:name. " becomes "myname". A name with
// nothing left, a device name, or "none", which the settings file uses for a seat without a
// profile, is refused.
TEST_F(ProfilesTest, SavedNamesAreCleanedAndDeviceNamesRefused) {
    const NameCase cases[] = {
        {" my:name. ", 1, "myname"},
        {"COM3", 0, nullptr},
        {"nul.txt", 0, nullptr},
        {"Lpt1", 0, nullptr},
        {"console", 1, "console"},
        {"com10", 1, "com10"},
        {"abcdefghijklmnopqrstuvwx", 1, "abcdefghijklmnopqrstuvw"},
        {"none", 0, nullptr},
        {"  ..  ", 0, nullptr},
        {"a\tb|c?", 1, "abc"},
    };
    for (const NameCase &c : cases) {
        // Clearing the seat first makes each case a save from an empty seat, independent of the
        // row before.
        portProfileClear(0);
        capture([&] { EXPECT_EQ(portProfileSave(0, c.typed), c.saved) << c.typed; });
        if (c.file) {
            EXPECT_TRUE(exists(profilePath(c.file))) << c.typed;
            EXPECT_STREQ(portProfileActive(0), c.file);
            // The name line inside the file must hold the cleaned name, not the typed one, so that
            // file name and content agree.
            EXPECT_NE(readFile(profilePath(c.file)).find(std::string("\nname=") + c.file + "\n"), std::string::npos);
        }
    }
    std::vector<std::string> names;
    for (int i = 0; i < portProfileCount(); i++) names.push_back(portProfileName(i));
    // The list is alphabetical, whatever the order of saving, and the five refused names have left
    // no file behind.
    EXPECT_EQ(names, (std::vector<std::string>{"abc", "abcdefghijklmnopqrstuvw", "com10", "console", "myname"}));
}

// Only the part before the first dot counts, without trailing spaces and in any letter case: "nul
// .x" is compared as "nul". com and lpt need exactly one digit, so com0 is reserved while com and
// com12 are not.
TEST_F(ProfilesTest, ReservedNamesCompareUpToTheFirstDot) {
    const std::pair<const char *, int> cases[] = {
        {"con", 1}, {"CON.txt", 1}, {"aux.a.b", 1}, {"com0", 1}, {"lpt9.x", 1}, {"prn ", 1}, {"nul  .x", 1},
        {"com", 0}, {"com12", 0}, {"conx", 0}, {"xcon", 0}, {"console.txt", 0}, {"con.", 1}, {"", 0},
    };
    for (auto &c : cases) EXPECT_EQ(portNameIsReserved(c.first), c.second) << '"' << c.first << '"';
}

TEST_F(ProfilesTest, TheThirtyThirdNewProfileIsRefusedButAnOldOneSaves) {
    // Empty files are enough to fill the list, since a profile counts by its file name. They are
    // p100 to p131.
    for (int i = 0; i < PROFILE_LIST_MAX; i++) put("Data/Profiles/p" + std::to_string(100 + i) + ".qvprofile", "");
    std::string err = capture([] { EXPECT_EQ(portProfileSave(0, "newcomer"), 0); }).second;
    EXPECT_NE(err.find("qv: profiles: list full (32) - newcomer not saved\n"), std::string::npos) << err;
    EXPECT_FALSE(exists(profilePath("newcomer")));
    // Any letter case finds the file that is there, which keeps its name.
    capture([] { EXPECT_EQ(portProfileSave(0, "P105"), 1); });
    EXPECT_STREQ(portProfileActive(0), "p105");
    EXPECT_FALSE(exists(profilePath("P105")));
    // The save was asked for "P105", but both the file and its name line keep the spelling already
    // on disk. The header at the very start shows that the empty file was really written.
    EXPECT_EQ(readFile(profilePath("p105")).rfind("[profile]\nname=p105\nversion=4\n", 0), 0u);
}

// Calls count seats from 0, messages count players from 1. Seat 1 tries all three ways to the
// profile of seat 0, by name in another letter case and by list index, and each must be refused.
TEST_F(ProfilesTest, TwoSeatsNeverHoldOneProfile) {
    capture([] { EXPECT_EQ(portProfileSave(0, "Ann"), 1); });
    std::string err = capture([] {
        EXPECT_EQ(portProfileSave(1, "ann"), 0);
        EXPECT_EQ(portProfileLoad(1, 0), 0);
        EXPECT_EQ(portProfileDelete(1, "ANN"), 0);
    }).second;
    EXPECT_NE(err.find("qv: profiles: Ann is player 1's - not saved for player 2\n"), std::string::npos) << err;
    EXPECT_NE(err.find("qv: profiles: Ann is player 1's - not loaded for player 2\n"), std::string::npos) << err;
    EXPECT_NE(err.find("qv: profiles: Ann is player 1's - not deleted\n"), std::string::npos) << err;
    EXPECT_EQ(portProfileSeatOf("aNN"), 0);
    // A null label means the seat holds no profile; the refused save and load must not leave it
    // half assigned.
    EXPECT_EQ(portProfilePlayerLabel(1), nullptr);
    EXPECT_TRUE(exists(profilePath("Ann")));
}

TEST_F(ProfilesTest, AutosaveWritesTheFinalStateOnceHalfASecondAfterTheLastChange) {
    // The seat has no values of its own, so it follows the game's options:
    // both off here, so each value the pad then sets is a change.
    cur_player_set_autoaim(0);
    cur_player_set_lookahead(0);
    capture([] { EXPECT_EQ(portProfileSave(0, "Ann"), 1); });
    EXPECT_NE(readFile(profilePath("Ann")).find("\nauto_aim=0\n"), std::string::npos);
    std::string log;
    // One autosave call at a chosen time. Time comes from sNowUs in microseconds, so the test
    // needs no real waiting, and the log of all passes is gathered in one string.
    auto pass = [&](uint64_t atUs) {
        sNowUs = atUs;
        log += capture([] { portProfileAutoSave(0); }).second;
    };
    pass(1000000);
    // The second argument picks the option: 4 is auto_aim, 3 look_ahead and 2 look_updown, as the
    // files written in these tests show.
    portJoyPortPadOptSet(0, 4, 1);
    pass(1100000);
    portJoyPortPadOptSet(0, 4, 0);
    pass(1200000);
    portJoyPortPadOptSet(0, 4, 1);
    // This pass is the first to see the last change, so the wait runs from 1300000 and ends at
    // 1800000. The passes at 1.1 and 1.2 s saw earlier changes, and each new one started the wait
    // again.
    pass(1300000);
    // One microsecond short of the half second: the file must still hold the old value.
    pass(1799999);
    EXPECT_EQ(readFile(profilePath("Ann")).find("auto_aim=1"), std::string::npos);
    pass(1800000);
    // Nothing has changed since the write, so this pass must not add a second log line.
    pass(2500000);
    EXPECT_EQ(textCount(log, "qv: profiles: player 1 autosaved Ann\n"), 1) << log;
    EXPECT_NE(readFile(profilePath("Ann")).find("\nauto_aim=1\n"), std::string::npos);

    // Without saving the autosave neither writes nor logs; a save still writes.
    SettingsEnv noSave("QV_NOINISAVE", "1");
    portJoyPortPadOptSet(0, 3, 1);
    pass(2600000);
    // 1.4 seconds after the change was first seen, so the wait is long over and only the setting
    // holds the write back. The count of 1 below is the autosave from before.
    pass(4000000);
    EXPECT_EQ(textCount(log, "autosaved"), 1) << log;
    EXPECT_EQ(readFile(profilePath("Ann")).find("look_ahead=1"), std::string::npos);
    capture([] { EXPECT_EQ(portProfileSave(0, "Ann"), 1); });
    EXPECT_NE(readFile(profilePath("Ann")).find("\nlook_ahead=1\n"), std::string::npos);
}

TEST_F(ProfilesTest, ANewerFileLoadsWhatItKnowsWithOneWarning) {
    // teleport is an unknown key and "; character=1" a comment; neither may stop the load or
    // change the character, which is 7. Seat index 2 is player 3 in the log and in the settings
    // file.
    put("Data/Profiles/Bo.qvprofile",
        "[profile]\nname=Bo\nversion=5\n[controls]\nlook_updown=1\nteleport=1\n; character=1\n"
        "crosshair_color=00FF80\n[multiplayer]\ncharacter=7\n");
    std::string err = capture([] { EXPECT_EQ(portProfileLoad(2, 0), 1); }).second;
    EXPECT_EQ(textCount(err, "qv: profiles: Bo is version 5, newer than this build's 4 - loading what it knows\n"), 1)
        << err;
    EXPECT_NE(err.find("qv: profiles: player 3 loaded Bo\n"), std::string::npos) << err;
    // Loading sets the game's own player_char as well as the value the profile code reports, and
    // the two must agree.
    EXPECT_EQ(player_char[2], 7);
    EXPECT_EQ(portProfileCharacter(2), 7);
    EXPECT_EQ(portPlayerLookUpright(2), 1);
    EXPECT_EQ(portPlayerCrosshairOwn(2), 0x00FF80);
    std::string ini = readIni();
    // The load is also recorded in the settings file under the keys of the seat, both the profile
    // name and the crosshair colour.
    EXPECT_NE(ini.find("player3_profile=Bo\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("player3_crosshair_color=00FF80\n"), std::string::npos) << ini;
}

// A damaged profile repeating its lines: each key counts once, from its last
// line, so the settings file is not rewritten for every copy.
TEST_F(ProfilesTest, RepeatedLinesApplyOnceFromTheLastCopy) {
    std::string text = "[profile]\nname=Di\nversion=4\n[controls]\n";
    // Each round adds one more copy of three keys, so 400 rounds give the 1200 repeated lines in
    // the log. The different values appended afterwards must win.
    for (int i = 0; i < 400; i++) text += "look_updown=1\ncrosshair_color=00FF80\nversion=9\n";
    text += "look_updown=0\ncrosshair_color=112233\n[multiplayer]\ncharacter=5\n";
    put("Data/Profiles/Di.qvprofile", text);
    std::string err = capture([] { EXPECT_EQ(portProfileLoad(0, 0), 1); }).second;
    EXPECT_EQ(textCount(err, "qv: profiles: Di repeats 1200 lines - each key's last line counts\n"), 1) << err;
    // The last version line says 9, not 4, so the file counts as newer, and the warning must come
    // once and not for each copy.
    EXPECT_EQ(textCount(err, "newer than this build's"), 1) << err;
    // An upper bound, not an exact count: saves may grow with the number of different keys but not
    // with the number of lines.
    EXPECT_LE(textCount(err, "qv: qvmp.ini: saved"), 4) << err;
    EXPECT_EQ(portPlayerLookUpright(0), 0);
    EXPECT_EQ(portPlayerCrosshairOwn(0), 0x112233);
    EXPECT_EQ(player_char[0], 5);
}

// Input mode, style and layout belong to a device, and seat 2 has none to read them back from. The
// seat has to carry the loaded values itself, or the next autosave would lose them.
TEST_F(ProfilesTest, ASeatWithoutADeviceKeepsTheValuesItCarries) {
    put("Data/Profiles/Cy.qvprofile",
        "[profile]\nname=Cy\nversion=4\n[controls]\ninputmode=p64\nstyle=B2\nlayout=Arcade pad\n"
        "auto_aim=1\n[multiplayer]\ncharacter=12\n");
    capture([] { EXPECT_EQ(portProfileLoad(1, 0), 1); });
    // The game's character is reset while the profile still holds 12; the file must keep 12.
    player_char[1] = -1;
    portJoyPortPadOptSet(1, 2, 1);
    // Two passes are needed. The first notices the change and starts the wait, the second comes
    // 0.6 s later, past the half second, and writes. The argument 0 is not a seat, as it is player
    // 2's file that gets written.
    sNowUs += 600000;
    capture([] { portProfileAutoSave(0); });
    sNowUs += 600000;
    capture([] { portProfileAutoSave(0); });
    // Keys missing from the loaded file are written as well. The dash for crosshair_color marks a
    // seat without a colour of its own.
    EXPECT_EQ(readFile(profilePath("Cy")),
              "[profile]\nname=Cy\nversion=4\n[controls]\ninputmode=p64\nstyle=B2\nlayout=Arcade pad\n"
              "look_updown=1\nlook_ahead=1\nauto_aim=1\ncrosshair_color=-\ndetonate_use_reload=1\n"
              "[multiplayer]\ncharacter=12\n");
}

// Player 1's seat holding a controller (a virtual pad in slot 1).
class ProfileOnAPad : public ProfilesTest {
protected:
    void SetUp() override {
        ProfilesTest::SetUp();
        padTestUp();
        // The pad is attached before portInputInit, so that it is already there when input starts
        // and goes to seat 0.
        padTestAttach(kXboxPad);
        capture([] { portInputInit(); });
        // A failure here skips the test body, which relies on device 1 being in the first seat.
        ASSERT_EQ(portInputSlotDevice(0), 1);
    }
    // Teardown goes in the reverse order of setup, the pad before the base fixture.
    void TearDown() override {
        padTestDown();
        ProfilesTest::TearDown();
    }
};

TEST_F(ProfileOnAPad, LoadingSetsTheSeatsPadAndAutosaveReadsThePadBack) {
    put("Data/Profiles/Cy.qvprofile",
        "[profile]\nname=Cy\nversion=4\n[controls]\ninputmode=p64\nstyle=2.2\nlayout=Arcade pad\n"
        "look_updown=0\nlook_ahead=0\nauto_aim=1\ndetonate_use_reload=1\n[multiplayer]\ncharacter=12\n");
    // A layout that cannot be used costs one log line, but the load still succeeds and the other
    // values are applied.
    std::string err = capture([] { EXPECT_EQ(portProfileLoad(0, 0), 1); }).second;
    EXPECT_NE(err.find("qv: profiles: Cy wants bind config \"Arcade pad\", which is not installed or does not fit "
                       "player 1's pad - left as it is\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("qv: profiles: player 1 loaded Cy\n"), std::string::npos) << err;
    // The argument is the device number, 1, while the calls around it take seat 0.
    EXPECT_EQ(portInputDeviceModeIsP64(1), 1);
    EXPECT_STREQ(portInputStyleName(portInputStyleRaw(0)), "2.2");
    EXPECT_EQ(portPlayerAutoAim(0), 1);
    std::string ini = readIni();
    // The input mode is stored under the pad's key and not under a player key.
    EXPECT_NE(ini.find("pad1_inputmode=p64\n"), std::string::npos) << ini;

    // The pad's own values are what the profile keeps: switched back to port
    // mode, the autosave writes no style and the pad's (empty) layout.
    capture([] { portInputDeviceModeSet(1, 0); });
    sNowUs += 600000;
    capture([] { portProfileAutoSave(0); });
    sNowUs += 600000;
    capture([] { portProfileAutoSave(0); });
    // Where the seat without a device kept "Arcade pad", a seat with a pad writes what the pad
    // really has: an empty layout, and no style line in port mode.
    EXPECT_EQ(readFile(profilePath("Cy")),
              "[profile]\nname=Cy\nversion=4\n[controls]\ninputmode=port\nlayout=\n"
              "look_updown=0\nlook_ahead=0\nauto_aim=1\ncrosshair_color=-\ndetonate_use_reload=1\n"
              "[multiplayer]\ncharacter=12\n");
}

TEST_F(ProfilesTest, ClearAndDeleteLeaveTheSeatAndTheFiles) {
    capture([] { EXPECT_EQ(portProfileSave(0, "Dee"), 1); });
    // The statistics lie beside the profile under the same name and have to go with it, or a new
    // profile called Dee would inherit them.
    put("Data/Profiles/Dee.qvstats", "[mpstats]\nmatches=3\n");
    std::string err = capture([] { EXPECT_EQ(portProfileDelete(0, "dee"), 1); }).second;
    EXPECT_NE(err.find("qv: profiles: deleted Dee\n"), std::string::npos) << err;
    EXPECT_EQ(portProfilePlayerLabel(0), nullptr);
    EXPECT_FALSE(exists(profilePath("Dee")));
    EXPECT_FALSE(exists(data("Profiles/Dee.qvstats")));
    EXPECT_NE(readIni().find("player1_profile=none\n"), std::string::npos);
    // With the file already gone the delete returns 0 and logs the full path instead of passing
    // silently.
    err = capture([] { EXPECT_EQ(portProfileDelete(0, "Dee"), 0); }).second;
    EXPECT_NE(err.find("qv: profiles: cannot delete " + profilePath("Dee") + "\n"), std::string::npos) << err;
}

// One settings line and the state after it. Rows build on each other: the seats are not cleared in
// between, so active shows both seats after all rows so far.
struct SeatKeyCase {
    const char *key, *value;
    const char *active[2];  // seats 1 and 2 afterwards
    const char *logged;     // a line expected, or null for none
};

TEST_F(ProfilesTest, SeatKeysOfTheSettingsFile) {
    // Row 2 is refused because seat 1 holds Ann from row 1. Row 5 loses its slashes but keeps the
    // four dots, which can no longer lead to another folder. The last value has 26 letters and is
    // cut to 23.
    const SeatKeyCase cases[] = {
        {"player1_profile", "Ann", {"Ann", ""}, nullptr},
        {"player2_profile", "ann", {"Ann", ""}, "qv: profiles: ann is already player 1's - player 2 starts without one\n"},
        {"player2_profile", "Bo", {"Ann", "Bo"}, nullptr},
        {"PLAYER2_PROFILE", "none", {"Ann", ""}, nullptr},
        {"player1_profile", "../../escape", {"....escape", ""},
         "qv: profiles: player1_profile=\"../../escape\" cleaned to \"....escape\"\n"},
        {"player1_profile", "con", {"", ""},
         "qv: profiles: player1_profile=\"con\" is not a usable profile name - player 1 starts without one\n"},
        {"player2_profile", "abcdefghijklmnopqrstuvwxyz", {"", "abcdefghijklmnopqrstuvw"}, "cleaned to"},
    };
    for (const SeatKeyCase &c : cases) {
        // The result only says whether the key is a seat key. It is 1 even when the value is
        // refused, and 0 for the keys tried below, such as player0 and player5.
        std::string err = capture([&] { EXPECT_EQ(portProfileIniKey(c.key, c.value), 1) << c.key; }).second;
        EXPECT_STREQ(portProfileActive(0), c.active[0]) << c.key << "=" << c.value;
        EXPECT_STREQ(portProfileActive(1), c.active[1]) << c.key << "=" << c.value;
        // Without an expected line the log must be completely empty, so ordinary values stay
        // quiet.
        if (c.logged) EXPECT_NE(err.find(c.logged), std::string::npos) << err;
        else EXPECT_EQ(err, "");
    }
    for (const char *other : {"player5_profile", "player0_profile", "player1_profiles", "pad1_profile"})
        EXPECT_EQ(portProfileIniKey(other, "Ann"), 0) << other;
}

TEST_F(ProfilesTest, TheOldFolderMovesOnceWithoutReplacingAnyLetterCase) {
    put("Profiles/Eve.qvprofile", "old eve\n");
    put("Profiles/Eve.qvstats", "old stats\n");
    put("Profiles/fay.qvprofile", "old fay\n");
    put("Profiles/notes.txt", "kept\n");
    put("Data/Profiles/FAY.qvprofile", "new fay\n");
    // The first count does the move. It finds Eve and FAY; the statistics file is no profile, and
    // fay stays behind because FAY already has the name.
    std::string err = capture([] { EXPECT_EQ(portProfileCount(), 2); }).second;
    EXPECT_NE(err.find("qv: moved Profiles/Eve.qvprofile into Data/Profiles\n"), std::string::npos) << err;
    EXPECT_NE(err.find("qv: moved Profiles/Eve.qvstats into Data/Profiles\n"), std::string::npos) << err;
    EXPECT_EQ(readFile(profilePath("Eve")), "old eve\n");
    EXPECT_EQ(readFile(profilePath("FAY")), "new fay\n");
    EXPECT_EQ(readFile(dir_ + "/Profiles/fay.qvprofile"), "old fay\n");
    EXPECT_TRUE(exists(dir_ + "/Profiles/notes.txt"));
    // A file that turns up in the old folder after the move stays there, even when the list is
    // read again.
    put("Profiles/Gus.qvprofile", "later\n");
    portProfileRescan();
    EXPECT_TRUE(exists(dir_ + "/Profiles/Gus.qvprofile"));
}

}  // namespace

namespace {

// A save killed at any moment leaves the old profile or the new one whole.
TEST_F(ProfilesTest, AKilledSaveNeverLeavesAShortProfile) {
    // Parent and child must agree on one folder: the child takes the one handed to it, the parent
    // uses its own fixture folder.
    const std::string folder = testChildFolder() ? testChildFolder() : dir_;
    const std::string path = folder + "/Data/Profiles/Kim.qvprofile";
    for (int round = 0; round < 4; round++) {
        pid_t pid = testChildStart(folder);
        if (pid == TEST_CHILD_ELSEWHERE) continue;
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child removes its own fixture folder now, because SIGKILL ends it and no
            // teardown will run.
            std::filesystem::remove_all(dir_);
            portRootTestSet((folder + "/").c_str());
            videoIniTestSetPath((folder + "/qvmp.ini").c_str());
            for (int i = 0;; i++) {
                // The two characters give files of different length, so a longer text cut short or
                // a shorter one written over a longer one would show at the end of the file.
                player_char[0] = (i & 1) ? 7 : 1234567;
                portProfileSave(0, "Kim");
            }
        }
        // The child is a start of the test program: on a loaded machine under
        // the emulator its first save comes after a minute or more.
        struct timespec start, now;
        clock_gettime(CLOCK_MONOTONIC, &start);
        // The wait is limited by the time the test has left, so a child that saves nothing ends in
        // a readable failure.
        const int limit = testWaitLeftSec();
        bool saved = exists(path);
        for (now = start; !saved && now.tv_sec - start.tv_sec < limit; clock_gettime(CLOCK_MONOTONIC, &now)) {
            usleep(5000);
            saved = exists(path);
        }
        // The delay grows by round, 3, 10, 17 and 24 ms, to let the kill land at different moments
        // of the endless saving.
        if (saved) usleep(3000 + 7000 * round);
        kill(pid, SIGKILL);
        int status = 0;
        // The child is reaped before the file is read, so nothing can change it any more. The
        // assertion comes later still, so that a failure leaves no child running.
        testReap(pid, &status);
        ASSERT_TRUE(saved) << "round " << round << ": the child saved no profile within " << limit << " s";
        std::string text = readFile(path);
        ASSERT_EQ(text.rfind("[profile]\nname=Kim\nversion=4\n", 0), 0u) << text;
        // A whole file ends with one of the two complete character lines, newline included. The
        // size check comes first because text.size() - 18 would wrap around on a very short file
        // and make compare throw.
        const bool whole = text.size() > 20 && (text.compare(text.size() - 12, 12, "character=7\n") == 0 ||
                                                text.compare(text.size() - 18, 18, "character=1234567\n") == 0);
        EXPECT_TRUE(whole) << text;
    }
}

}  // namespace
