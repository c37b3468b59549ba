// Save folders and progress: validation at start-up, the two-slot writes,
// stage times, unlocks, cheats, folder operations and the settings a folder
// keeps.
#include <gtest/gtest.h>

#include "game/menu/menu_frontend.h"
#include "game/menu/menuopts.h"
#include "game/player/player.h"
#include "game/files/savefile.h"
#include "port_eeprom.h"
#include "port_settings.h"
#include "settings/settings_internal.h"

#include "rom/save_test_util.h"
#include "core/memp_fixture.h"
#include "test_child.h"
#include "test_root.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

// Drives the real save code against a scratch folder and judges it by three things: the records in
// memory, the bytes of the save file, and the lines logged to stderr. The fixture's restart()
// drops the loaded image and validates the file again, so a value read after it has been through
// the disk, while finish() plays the end of a mission. Tests build their starting state either
// through those calls or by planting records and whole images. The last part runs this same
// executable as a child that saves without pause, kills it, and checks every save it had reported
// through a pipe. The save state is global, so each case has to reset it before it starts.
extern char **environ;

namespace {

typedef std::vector<u8> Bytes;

// The first 8 bytes of a header or record hold its two checksums, and the sums cover the rest,
// from byte 8 up to len. Changing anything after byte 7 therefore makes this false until the sums
// are stored again. The stored pair is copied out with memcpy, so rec needs no alignment.
bool checksumsHold(const u8 *rec, int len) {
    s32 sum[2], stored[2];
    fileGenerateCRC(rec + 8, rec + len, sum);
    memcpy(stored, rec, 8);
    return stored[0] == sum[0] && stored[1] == sum[1];
}

// What the next start-up accepts without repairing anything.
::testing::AssertionResult imageValid(const Bytes &img) {
    if (img.size() != EEPROM_BYTES) return ::testing::AssertionFailure() << "size " << img.size();
    // Byte 8 is the first byte the header's checksums cover, and a valid header has the letter B
    // there. Both are tested, since a header with matching sums could still hold another letter.
    if (!checksumsHold(img.data(), SAVE_HEADER_BYTES) || img[8] != 'B') {
        return ::testing::AssertionFailure() << "header";
    }
    for (int slot = 0; slot < SAVE_SLOT_COUNT; slot++) {
        if (!checksumsHold(img.data() + SAVE_HEADER_BYTES + slot * SAVE_RECORD_BYTES, SAVE_RECORD_BYTES)) {
            return ::testing::AssertionFailure() << "slot " << slot;
        }
    }
    return ::testing::AssertionSuccess();
}

Bytes bytesOf(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The mission table row of solo stage m.
s32 rowOfMission(s32 m) {
    for (s32 i = 0; i < MISSION_FOLDER_SETUP_ROWS; i++) {
        if (mission_folder_setup_entries[i].type == 0 && mission_folder_setup_entries[i].mission_num == m) return i;
    }
    // No row matched. finish() puts the result straight into briefingpage, where -1 is also the
    // value SetUp starts from.
    return -1;
}

// Gives each test an empty folder under /tmp as the save root and clears the global save state.
// SetUp loads nothing: a test has to call restart(), or otherwise load an image, before it looks
// at folders. The helpers set the same globals as the front end, so a test that calls finish()
// leaves its folder, difficulty and briefing page selected.
class Savefile : public ::testing::Test {
protected:
    TestBanks banks;
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so the template has to be a
        // writable array and not a string constant.
        char tmpl[] = "/tmp/qvsavefile.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        settingsResetForTest();
        videoIniTestSetPath((dir_ + "/qvmp.ini").c_str());
        // The root has to be set before the image is dropped, so that the next load looks in the
        // new folder and not in the one of an earlier test.
        eepromTestSetRoot(dir_.c_str());
        eepromResetForTest();
        memset(saves, 0, sizeof saves);
        memset(save_selected_jarn, 0, sizeof save_selected_jarn);
        fileResetRamRomSave();
        selected_folder_num = 0;
        selected_difficulty = DIFFICULTY_AGENT;
        briefingpage = -1;
        g_AppendCheatSinglePlayer = 0;
        g_NewCheatUnlocked = 0;
        mission_timer = 0;
        reset_play_data_ptrs();
    }
    void TearDown() override {
        settingsResetForTest();
        testRootReset();
        // The root goes back to its default before the image is dropped and the folder deleted, so
        // later code in the same process doesn't keep using a path that is gone.
        eepromTestSetRoot(nullptr);
        eepromResetForTest();
        reset_play_data_ptrs();
        selected_folder_num = 0;
        std::filesystem::remove_all(dir_);
    }

    // No save file and nothing loaded, for the next case of a table.
    void startOver() {
        std::filesystem::remove_all(dir_ + "/Data");
        eepromResetForTest();
        memset(saves, 0, sizeof saves);
        fileResetRamRomSave();
    }
    std::string savePath() const { return dir_ + "/Data/Saves/eeprom.bin"; }
    Bytes fileBytes() const { return bytesOf(savePath()); }
    // A new run: the image read from the file again and the folders validated.
    std::string restart() {
        eepromResetForTest();
        // Clears just the slots that come from the file. startOver() clears the whole array,
        // including records beyond the slots.
        memset(saves, 0, SAVE_SLOT_COUNT * sizeof(save_data));
        return quiet([] { fileValidateSaves(); });
    }
    // Runs fn and returns what it wrote to stderr, which keeps the log out of the test output and
    // lets a test search it. Google Test allows one stderr capture at a time, so fn must not call
    // quiet(), restart() or finish().
    template <typename F>
    std::string quiet(F fn) {
        ::testing::internal::CaptureStderr();
        fn();
        return ::testing::internal::GetCapturedStderr();
    }
    // Ends a mission of solo stage m in folder after secs seconds.
    std::string finish(s32 folder, s32 m, s32 difficulty, s32 secs) {
        selected_folder_num = folder;
        selected_difficulty = difficulty;
        briefingpage = rowOfMission(m);
        // The timer counts 60 ticks a second, and 59 more are added to show that a started second
        // is dropped. For 90 seconds it is 90 * 60 + 59 = 5459 ticks, which the log still reports
        // as time=90s.
        mission_timer = secs * 60 + 59;
        return quiet([] { end_of_mission_briefing(); });
    }
    s32 timeOf(s32 folder, s32 m, s32 difficulty) {
        return fileGetSaveStageDifficultyTime(fileGetSaveForFoldernum(folder), m, difficulty);
    }
    // Puts records straight into the slots and the file, as a new run finds them.
    void plantSlots(const save_data (&recs)[SAVE_SLOT_COUNT]) {
        quiet([&] {
            for (int i = 0; i < SAVE_SLOT_COUNT; i++) {
                // The record goes into the global slot first because fileWriteSave is given the
                // slot itself, and its place in the array says which part of the file is written.
                saves[i] = recs[i];
                fileWriteSave(&saves[i]);
            }
        });
    }
    // Builds a default record that claims a folder and a generation, both packed into
    // completion_bitflags: the folder in the low bits, the generation from SAVE_FLAG_SLOT_SHIFT
    // up. The folder isn't checked, so a test can name one that doesn't exist. The checksums are
    // left to the write.
    static save_data folderRecord(s32 folder, s32 generation) {
        save_data r;
        fileCopySave(-1, &r);  // the default record
        r.completion_bitflags = (u8)(folder | (generation << SAVE_FLAG_SLOT_SHIFT));
        return r;
    }

    std::string dir_;
};

// --- Start-up ---------------------------------------------------------------------------

TEST_F(Savefile, FreshStartCreatesAValidFileWithFourFolders) {
    restart();
    Bytes img = fileBytes();
    EXPECT_TRUE(imageValid(img));
    for (s32 f = 0; f < SAVE_FOLDER_COUNT; f++) {
        const save_data *s = fileGetSaveForFoldernum(f);
        ASSERT_EQ(s, &saves[f]);
        EXPECT_EQ(fileGetSelectedJarn(s), f);
        EXPECT_EQ(fileGetSaveFlagSlot(s), 0);
        EXPECT_EQ(s->music_vol, 255);
        EXPECT_EQ(s->options, SAVE_OPT_DEFAULT);
        EXPECT_EQ(save_selected_jarn[f], f);
    }
    // Five slots serve four folders, so one slot is spare, and after a fresh start it is slot 4. A
    // change to a folder is written to the spare slot, which is why one has to be free at all
    // times.
    EXPECT_TRUE(fileGetSaveFlagDoReset(&saves[4]));
    EXPECT_EQ(fileGetSaveFlagDoReset_any_folder(), 4);

    // A valid file is taken as it is.
    restart();
    EXPECT_EQ(fileBytes(), img);
}

TEST_F(Savefile, DamagedRecordsAreRepairedAtStartUp) {
    restart();
    // This save moves folder 1 out of slot 1 into the spare slot 4. The damage below hits the
    // header and slot 0, so folder 1's record stays whole.
    finish(1, 0, DIFFICULTY_AGENT, 50);
    Bytes img = fileBytes();
    // Byte 9 lies behind the checksums and is covered by them, so flipping it breaks the header's
    // sums while the letter at byte 8 stays right.
    img[9] ^= 0xFF;                                            // header
    img[SAVE_HEADER_BYTES + 0 * SAVE_RECORD_BYTES + 40] ^= 1;  // folder 0's slot
    std::filesystem::remove(savePath());
    std::ofstream(savePath(), std::ios::binary).write((const char *)img.data(), (std::streamsize)img.size());

    restart();
    EXPECT_TRUE(imageValid(fileBytes()));
    EXPECT_EQ(timeOf(1, 0, DIFFICULTY_AGENT), 50);  // intact folders keep their progress
    // Folder 0 lost its only copy. It has to come back as an empty record and not be missing, so
    // the pointer is checked before timeOf() reads through it.
    ASSERT_NE(fileGetSaveForFoldernum(0), nullptr);
    EXPECT_EQ(timeOf(0, 0, DIFFICULTY_AGENT), 0);
}

TEST_F(Savefile, SlotOfNoFolderIsFreedAtStartUp) {
    // The last record has good checksums but claims folder 6, while folders run from 0 to 3. Only
    // the folder number can give it away.
    save_data recs[SAVE_SLOT_COUNT] = {folderRecord(0, 0), folderRecord(1, 0), folderRecord(2, 0),
                                       folderRecord(3, 0), folderRecord(6, 0)};
    plantSlots(recs);
    restart();
    EXPECT_TRUE(fileGetSaveFlagDoReset(&saves[4]));
    EXPECT_TRUE(imageValid(fileBytes()));
}

// Two copies of one folder can be on disk when a save stopped between writing the new slot and
// blanking the old one. The later copy wins only when its generation is exactly one above the
// earlier one's, counted modulo 4: 3 then 0 is a step forward, while 1 then 3 is not, and equal
// generations keep the first.
TEST_F(Savefile, GenerationDecidesBetweenTwoCopiesOfAFolder) {
    struct Case {
        s32 first, second;  // generations of folder 2's copies in slots 1 and 3
        bool secondWins;
    } cases[] = {{3, 0, true}, {0, 1, true}, {1, 2, true}, {1, 3, false}, {2, 2, false}, {3, 2, false}, {0, 3, false}};
    for (const Case &c : cases) {
        startOver();
        save_data first = folderRecord(2, c.first), second = folderRecord(2, c.second);
        // The two copies carry different times, so the time read after the restart tells which one
        // was kept. The slot of the loser has to be marked free again.
        fileSetDifficultyStageTime(&first, 0, DIFFICULTY_AGENT, 111);
        fileSetDifficultyStageTime(&second, 0, DIFFICULTY_AGENT, 222);
        save_data recs[SAVE_SLOT_COUNT] = {folderRecord(0, 0), first, folderRecord(1, 0), second, folderRecord(3, 0)};
        plantSlots(recs);
        restart();
        EXPECT_EQ(timeOf(2, 0, DIFFICULTY_AGENT), c.secondWins ? 222 : 111) << c.first << " then " << c.second;
        EXPECT_TRUE(fileGetSaveFlagDoReset(&saves[c.secondWins ? 1 : 3])) << c.first << " then " << c.second;
    }
}

// --- Stage times ------------------------------------------------------------------------

TEST_F(Savefile, TimesAreTenBitFieldsOfOneBitString) {
    struct Case {
        s32 stage, difficulty, newtime, stored;
    } cases[] = {
        {0, DIFFICULTY_AGENT, 1, 1},          {5, DIFFICULTY_SECRET, 600, 600}, {19, DIFFICULTY_00, 1023, 1023},
        {3, DIFFICULTY_00, 0, 79},            {3, DIFFICULTY_00, 5000, 1023},   {7, DIFFICULTY_AGENT, 1024, 1023},
        {20, DIFFICULTY_AGENT, 50, -1},       {0, DIFFICULTY_K42, 50, -1},      {-1, DIFFICULTY_AGENT, 50, -1},
    };
    for (const Case &c : cases) {
        save_data s;
        fileCopySave(-1, &s);
        // Every other time holds 0x2AA, so a stray bit shows.
        for (s32 d = 0; d < 3; d++)
            for (s32 m = 0; m < 20; m++) fileSetDifficultyStageTime(&s, m, d, 0x2AA);
        save_data before = s;
        fileSetDifficultyStageTime(&s, c.stage, c.difficulty, c.newtime);
        if (c.stored < 0) {
            EXPECT_EQ(memcmp(&s, &before, sizeof s), 0) << "stage " << c.stage << " difficulty " << c.difficulty;
            continue;
        }
        EXPECT_EQ(fileGetSaveStageDifficultyTime(&s, c.stage, c.difficulty), c.stored) << "time " << c.newtime;
        for (s32 d = 0; d < 3; d++)
            for (s32 m = 0; m < 20; m++) {
                // The field just written is skipped, and the other 59 must still hold 0x2AA,
                // binary 1010101010. With ones and zeros side by side, a write that spills into a
                // neighbour changes something whichever value it writes.
                if (m == c.stage && d == c.difficulty) continue;
                ASSERT_EQ(fileGetSaveStageDifficultyTime(&s, m, d), 0x2AA) << m << "/" << d;
            }
    }
}

// Pins the layout on disk, where field k = difficulty * 20 + stage starts at bit 10 * k, highest
// bit first. Stage 3 at 00 is k = 43, so it starts at bit 430, which is byte 53, bit 6: two ones
// end byte 53 (0x03) and eight fill byte 54 (0xFF). A change here would make existing saves
// unreadable.
TEST_F(Savefile, TimeBitsLieBigEndianInTheTimesBytes) {
    struct Case {
        s32 stage, difficulty;
        int byte;
        std::vector<u8> bytes;  // times[byte..] after storing 1023 in an empty record
    } cases[] = {
        {0, DIFFICULTY_AGENT, 0, {0xFF, 0xC0, 0x00}},
        {3, DIFFICULTY_00, 53, {0x03, 0xFF, 0x00}},  // k 43: bits 430-439
        {19, DIFFICULTY_00, 73, {0x03, 0xFF, 0x00}}, // k 59: the last; byte 75 stays unused
    };
    for (const Case &c : cases) {
        save_data s;
        fileCopySave(-1, &s);
        fileSetDifficultyStageTime(&s, c.stage, c.difficulty, 1023);
        for (int i = 0; i < SAVE_TIMES_BYTES; i++) {
            // Bytes outside the listed window are expected to be 0, so the loop also catches bits
            // set anywhere else in the array.
            int at = i - c.byte;
            u8 want = (at >= 0 && at < (int)c.bytes.size()) ? c.bytes[(size_t)at] : 0;
            ASSERT_EQ(s.times[i], want) << "stage " << c.stage << " byte " << i;
        }
    }
}

// K42 has no time field of its own. Its time reads 1023 when flag_K42 is set or when all 20 stages
// are completed at 00, and 0 otherwise. The flag is cleared again before the stages are filled, so
// that the second way is tested alone.
TEST_F(Savefile, K42TimeIsTheFolderHavingTheDifficulty) {
    save_data s;
    fileCopySave(-1, &s);
    EXPECT_EQ(fileGetSaveStageDifficultyTime(&s, 4, DIFFICULTY_K42), 0);
    s.flag_K42 = 1;
    EXPECT_EQ(fileGetSaveStageDifficultyTime(&s, 4, DIFFICULTY_K42), 1023);
    s.flag_K42 = 0;
    for (s32 m = 0; m < 20; m++) fileSetDifficultyStageTime(&s, m, DIFFICULTY_00, 300);
    EXPECT_EQ(fileGetSaveStageDifficultyTime(&s, 4, DIFFICULTY_K42), 1023);
    fileCheckSaveStageDifficultyTime(&s, 4, DIFFICULTY_K42, 5);  // never stored
    // The 5 offered at K42 would beat the 300 held at 00, so an unchanged 300 shows that the call
    // did not fall through to another difficulty's field.
    EXPECT_EQ(fileGetSaveStageDifficultyTime(&s, 4, DIFFICULTY_00), 300);
}

// --- Missions, unlocks and cheats -------------------------------------------------------

TEST_F(Savefile, MissionGoesToAFreeSlotAndBlanksTheOldOne) {
    restart();
    std::string log = finish(0, 0, DIFFICULTY_AGENT, 90);
    EXPECT_NE(log.find("qv: debrief: briefingpage=1 stage=0 difficulty=0 cheats_active=0 folder=0 time=90s\n"),
              std::string::npos)
        << log;
    // Folder 0 started in slot 0 with generation 0. Its new record sits in the spare slot 4 with
    // generation 1, and slot 0 becomes the next spare. Pointers to a folder's record taken before
    // a save are therefore out of date after it.
    EXPECT_EQ(fileGetSaveForFoldernum(0), &saves[4]);
    EXPECT_EQ(fileGetSaveFlagSlot(&saves[4]), 1);
    EXPECT_TRUE(fileGetSaveFlagDoReset(&saves[0]));
    EXPECT_TRUE(imageValid(fileBytes()));
    restart();
    EXPECT_EQ(timeOf(0, 0, DIFFICULTY_AGENT), 90);
}

TEST_F(Savefile, FinishingAtAHardDifficultyCompletesTheEasierOnes) {
    restart();
    finish(0, 5, DIFFICULTY_AGENT, 150);
    std::string log = finish(0, 5, DIFFICULTY_00, 200);
    EXPECT_EQ(timeOf(0, 5, DIFFICULTY_00), 200);
    // Secret was never played, so it gets 1023: completed, with the slowest time there is, which
    // any real run will beat. Agent already had 150 and keeps it.
    EXPECT_EQ(timeOf(0, 5, DIFFICULTY_SECRET), 1023);
    EXPECT_EQ(timeOf(0, 5, DIFFICULTY_AGENT), 150);
    EXPECT_NE(log.find("qv: debrief: stage 5 @ difficulty 2 status=3; aztec agent=0 secret=0 00=0 (0 locked 1 "
                       "unlocked 3 completed)\n"),
              std::string::npos)
        << log;
    // A slower run keeps the better time.
    finish(0, 5, DIFFICULTY_00, 400);
    EXPECT_EQ(timeOf(0, 5, DIFFICULTY_00), 200);
}

// Walks one folder from empty to fully completed and checks the status at each step, where 0 is
// locked, 1 unlocked and 3 completed. The steps build on each other, so their order matters.
// Folder 1 is never played and serves as the contrast at the end.
TEST_F(Savefile, StageStatusFollowsTheUnlockRules) {
    restart();
    struct Query {
        s32 stage, difficulty, status;
    };
    auto check = [&](const char *when, std::initializer_list<Query> qs) {
        for (const Query &q : qs) {
            EXPECT_EQ(fileIsStageUnlockedAtDifficulty(0, q.stage, q.difficulty), q.status)
                << when << ": stage " << q.stage << " difficulty " << q.difficulty;
        }
    };
    // Completes stages 0 to last in ascending order, each in 100 seconds. It calls the unlock
    // function directly, so the target times and cheats of a finished mission play no part.
    auto completeAll = [&](s32 last, s32 difficulty) {
        quiet([&] {
            for (s32 m = 0; m <= last; m++) fileUnlockStageInFolderAtDifficulty(0, m, difficulty, 100);
        });
    };
    // An empty folder has stage 0 open at all four difficulties and the later stages shut.
    check("fresh", {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {1, 0, 0}, {1, 1, 0}, {1, 3, 0}, {18, 0, 0}});
    check("out of range", {{20, 0, 0}, {-1, 0, 0}, {0, 4, 0}});
    EXPECT_EQ(fileIsStageUnlockedAtDifficulty(4, 0, 0), 0);
    EXPECT_EQ(fileIsStageUnlockedAtDifficulty(-1, 0, 0), 0);

    completeAll(0, DIFFICULTY_AGENT);
    // Completing a stage opens the next one at the same difficulty and the easier ones, not above:
    // Agent on stage 0 opens stage 1 at Agent alone, and 00 opens it at Agent, Secret and 00.
    check("stage 0 at Agent", {{0, 0, 3}, {1, 0, 1}, {1, 1, 0}, {2, 0, 0}});
    completeAll(0, DIFFICULTY_00);
    check("stage 0 at 00", {{0, 1, 3}, {1, 0, 1}, {1, 1, 1}, {1, 2, 1}, {1, 3, 0}});

    completeAll(17, DIFFICULTY_AGENT);
    check("0-17 at Agent", {{5, 1, 1}, {5, 2, 0}, {18, 0, 0}, {18, 1, 0}, {19, 1, 0}, {18, 3, 0}});
    completeAll(17, DIFFICULTY_SECRET);
    // The bonus stages follow a rule of their own. With stages 0 to 17 done at Secret, stage 18
    // opens at Secret but stays locked at Agent, and stage 19 stays locked until stage 18 is done.
    check("0-17 at Secret", {{5, 2, 1}, {18, 0, 0}, {18, 1, 1}, {19, 1, 0}, {19, 2, 0}});
    EXPECT_FALSE(check_aztec_completed_any_folder_secret_00());
    EXPECT_TRUE(fileIsCradleCompletedAnyFolder());

    completeAll(19, DIFFICULTY_00);
    EXPECT_TRUE(fileIsK42ModeUnlocked(0));
    for (s32 m = 0; m < 20; m++) EXPECT_EQ(fileIsStageUnlockedAtDifficulty(0, m, DIFFICULTY_K42), 3) << m;
    // Finishing a bonus stage at Prime Agent completes it at the easier difficulties too.
    check("all at 00", {{18, 0, 3}, {19, 0, 3}, {19, 1, 3}, {19, 2, 3}});
    EXPECT_TRUE(fileIsEgyptCompletedOn00AnyFolder());
    EXPECT_EQ(fileGetHighestStageUnlockedAnyFolder(), 19);
    s32 stage, difficulty;
    fileGetHighestStageDifficultyCompletedForFolder(0, &stage, &difficulty);
    EXPECT_EQ(stage, 19);
    EXPECT_EQ(difficulty, DIFFICULTY_K42);
    EXPECT_FALSE(fileIsK42ModeUnlocked(1));
}

TEST_F(Savefile, TargetTimeEarnsTheMissionsCheat) {
    // The target is inclusive: mission 5 at Agent earns its cheat at 180 seconds and misses it at
    // 181. A mission with no target at the difficulty played earns nothing, even with a time of 0.
    struct Case {
        s32 mission, difficulty, secs;
        bool earned;
    } cases[] = {
        {5, DIFFICULTY_AGENT, 180, true},   {5, DIFFICULTY_AGENT, 181, false}, {0, DIFFICULTY_SECRET, 100, true},
        {2, DIFFICULTY_AGENT, 1, true},     {0, DIFFICULTY_AGENT, 0, false},  // no target at Agent
        {19, DIFFICULTY_00, 360, true},
    };
    for (const Case &c : cases) {
        // Each case needs an empty save, because a cheat once earned stays in the record. The
        // 181-second case would otherwise find the cheat earned by the 180-second case before it.
        startOver();
        restart();
        // The value 7 is neither possible result, so reading 0 or 1 afterwards shows that the end
        // of the mission set the variable itself.
        g_NewCheatUnlocked = 7;
        finish(2, c.mission, c.difficulty, c.secs);
        EXPECT_EQ(g_NewCheatUnlocked, c.earned ? 1 : 0) << "mission " << c.mission << " in " << c.secs;
        EXPECT_EQ(portFileGetIsCheatUnlockedRaw(fileGetSaveForFoldernum(2), c.mission), c.earned ? 1 : 0);
        EXPECT_TRUE(imageValid(fileBytes()));
    }
}

TEST_F(Savefile, NothingIsRecordedWithCheatsInUseOrAtK42) {
    restart();
    Bytes before = fileBytes();
    g_NewCheatUnlocked = 7;
    g_AppendCheatSinglePlayer = 1;
    std::string log = finish(0, 5, DIFFICULTY_AGENT, 10);
    EXPECT_NE(log.find("cheats_active=1"), std::string::npos) << log;
    g_AppendCheatSinglePlayer = 0;
    finish(0, 5, DIFFICULTY_K42, 10);
    // The 7 is still there, so neither run reached the step that sets this variable to 0 or 1.
    EXPECT_EQ(g_NewCheatUnlocked, 7);
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(timeOf(0, 5, DIFFICULTY_AGENT), 0);
}

TEST_F(Savefile, UnlockAllShowsEverythingButEarnsOnlyWhatWasPlayed) {
    restart();
    // The setting changes what the queries answer, not the record. portFileGetIsCheatUnlockedRaw
    // reads the record past the setting, which is how the test tells the two apart.
    s_CfgUnlockAll = 1;
    const save_data *s = fileGetSaveForFoldernum(1);
    EXPECT_EQ(fileGetIsCheatUnlocked(s, 5), 1);
    EXPECT_EQ(portFileGetIsCheatUnlockedRaw(s, 5), 0);
    EXPECT_EQ(fileIsStageUnlockedAtDifficulty(1, 12, DIFFICULTY_00), STAGESTATUS_COMPLETED);
    EXPECT_EQ(fileIsK42ModeUnlocked(1), 1);
    EXPECT_EQ(fileGetSaveStageDifficultyTime(s, 3, DIFFICULTY_K42), 0);

    finish(1, 5, DIFFICULTY_AGENT, 100);
    // Mission 5 was finished in 100 seconds, inside its 180-second target. The cheat counts as new
    // although the setting already showed it as unlocked, so the decision has to rest on the
    // record.
    EXPECT_EQ(g_NewCheatUnlocked, 1);
    // Fetched again because the save moved folder 1 to another slot; the old pointer now leads to
    // the blanked one.
    s = fileGetSaveForFoldernum(1);
    EXPECT_EQ(portFileGetIsCheatUnlockedRaw(s, 5), 1);
    EXPECT_EQ(portFileGetIsCheatUnlockedRaw(s, 6), 0);
    s_CfgUnlockAll = 0;
    EXPECT_EQ(fileGetIsCheatUnlocked(s, 6), 0);
}

TEST_F(Savefile, ChangeWithoutAFreeSlotIsDroppedAndLogged) {
    restart();
    // The copy exists in memory alone, so the file still shows the state before it. With all five
    // slots taken, the write finds nowhere to go and must leave both the memory record and the
    // file alone, not overwrite a slot in use.
    saves[4] = saves[0];  // a second copy of folder 0 fills the spare slot
    Bytes before = fileBytes();
    save_data folder1 = *fileGetSaveForFoldernum(1);
    std::string log = quiet([] { fileSaveFolderUnlockCheat(1, 3); });
    EXPECT_NE(log.find("qv: save: folder 1 write DROPPED - no free eeprom slot (vek=1)\n"), std::string::npos) << log;
    EXPECT_EQ(memcmp(fileGetSaveForFoldernum(1), &folder1, sizeof folder1), 0);
    EXPECT_EQ(fileBytes(), before);
}

// --- Folder operations ------------------------------------------------------------------

TEST_F(Savefile, CopyGoesToTheFirstFolderWithoutProgressAndDeleteBlanksInPlace) {
    restart();
    finish(0, 0, DIFFICULTY_AGENT, 70);
    finish(2, 1, DIFFICULTY_AGENT, 80);
    // A look chosen for folder 1 earlier must not stay behind when a copy lands there; after the
    // copy the choice is 0 again.
    save_selected_jarn[1] = 3;

    quiet([] { fileCopyFolderToFirstFree(0); });
    EXPECT_EQ(timeOf(1, 0, DIFFICULTY_AGENT), 70);
    EXPECT_EQ(timeOf(0, 0, DIFFICULTY_AGENT), 70);
    EXPECT_EQ(save_selected_jarn[1], 0);
    quiet([] { fileCopyFolderToFirstFree(0); });
    EXPECT_EQ(timeOf(3, 0, DIFFICULTY_AGENT), 70);  // folder 2 has progress of its own
    EXPECT_EQ(timeOf(2, 1, DIFFICULTY_AGENT), 80);
    Bytes full = fileBytes();
    quiet([] { fileCopyFolderToFirstFree(0); });  // no folder left without progress
    // Folders 1 and 3 were filled by the two copies and folder 2 was played, so the third copy has
    // no target and must write nothing.
    EXPECT_EQ(fileBytes(), full);

    save_data *slot = fileGetSaveForFoldernum(3);
    save_selected_jarn[3] = 2;
    quiet([] { fileDeleteSaveForFolder(3); });
    // Deleting does not go through the spare slot, so the pointer taken before the call still
    // leads to folder 3's record. That record goes back to look 3, the fresh default for this
    // folder, while the choice in save_selected_jarn becomes 0.
    EXPECT_EQ(fileGetSaveForFoldernum(3), slot);  // rewritten in place
    EXPECT_EQ(timeOf(3, 0, DIFFICULTY_AGENT), 0);
    EXPECT_EQ(fileGetSelectedJarn(slot), 3);
    EXPECT_EQ(save_selected_jarn[3], 0);
    Bytes afterDelete = fileBytes();
    quiet([] { fileDeleteSaveForFolder(3); });  // nothing completed: left alone
    EXPECT_EQ(fileBytes(), afterDelete);
    restart();
    EXPECT_TRUE(imageValid(fileBytes()));
    EXPECT_EQ(timeOf(1, 0, DIFFICULTY_AGENT), 70);
}

TEST_F(Savefile, LookChoiceIsWrittenOnlyWhenItChanged) {
    restart();
    Bytes before = fileBytes();
    fileUpdateJarnInCurrentFolder();  // folder 0 already has look 0
    EXPECT_EQ(fileBytes(), before);
    save_selected_jarn[0] = 2;
    quiet([] { fileUpdateJarnInCurrentFolder(); });
    EXPECT_EQ(fileGetSelectedJarn(fileGetSaveForFoldernum(0)), 2);
    // Together with the first half this shows both sides of the comparison: the same look writes
    // nothing, a different one reaches the file.
    EXPECT_NE(fileBytes(), before);
}

// --- Settings kept in a folder ----------------------------------------------------------

TEST_F(Savefile, SettingsAreStoredOnlyWhenChangedAndLoadedBack) {
    banks.stagePlayers(1);
    restart();
    // Every setting gets a value that can be told from the default options, including those
    // switched off, whose bits must be missing from the stored word.
    set_cur_player_look_vertical_inverted(1);
    cur_player_set_autoaim(0);
    cur_player_set_aim_control(1);
    cur_player_set_sight_onscreen_control(0);
    cur_player_set_lookahead(1);
    cur_player_set_ammo_onscreen_setting(0);
    cur_player_set_screen_setting(2);
    set_screen_ratio(1);
    cur_player_set_control_type(5);
    set_mTrack2Vol(16384);
    call_sndApplyVolumeAllSfxSlot(32767);

    // Despite its name, this call leaves the selected folder in place and stores the player's
    // current settings in it, as the checks below show.
    quiet([] { deleteCurrentSelectedFolder(); });
    const save_data *s = fileGetSaveForFoldernum(0);
    // The sum is 0x0D95. The control style takes a field from bit 8 up, so style 5 adds 0x0500;
    // the other terms are single bits.
    EXPECT_EQ(s->options, 0x0001 | 0x0004 | 0x0010 | 0x0800 | 0x0080 | (5 << 8));
    // Volumes run to 32767 in the sound code and are stored in one byte: 16384 / 128 = 128 and
    // 32767 / 128 = 255, rounded down. The same music volume is 50 in the setting, which is a
    // percentage.
    EXPECT_EQ(s->music_vol, 128);
    EXPECT_EQ(s->sfx_vol, 255);
    EXPECT_EQ(s_CfgMusicVolume, 50);
    Bytes stored = fileBytes();
    // Nothing changed since the last store, so this second storing call must leave the file as it
    // is.
    quiet([] { fileClearSavefileForFolder(0); });
    EXPECT_EQ(fileBytes(), stored);

    // The live settings are moved away from the stored ones first. Without that the checks after
    // the load would pass even if it did nothing.
    set_cur_player_look_vertical_inverted(0);
    cur_player_set_aim_control(0);
    cur_player_set_autoaim(1);
    cur_player_set_screen_setting(0);
    set_screen_ratio(0);
    cur_player_set_control_type(0);
    s_CfgHudWide = -1;
    s_CfgPlayerOptsMask = 0;
    quiet([] { fileLoadSaveSettingsForSelectedFolder(); });
    EXPECT_EQ(get_cur_player_look_vertical_inverted(), 1);
    EXPECT_EQ(cur_player_get_autoaim(), 0);
    EXPECT_EQ(cur_player_get_aim_control(), 1);
    EXPECT_EQ(cur_player_get_screen_setting(), 2);
    EXPECT_EQ(cur_player_get_stored_control_type(), 5);
    EXPECT_EQ(get_screen_ratio(), 1);
    EXPECT_EQ(s_CfgHudWide, 1);
    EXPECT_EQ(portPlayerOptCfg(0), 1);

    // With two players the style is not restored.
    banks.stagePlayers(2);
    quiet([] { fileLoadSettingsForFolder(0); });
    EXPECT_EQ(cur_player_get_stored_control_type(), 0);
}

TEST_F(Savefile, DemoRecordServesFolder100AndIsNeverWritten) {
    restart();
    Bytes before = fileBytes();
    save_data demo;
    fileCopySave(-1, &demo);
    // The folder bits are 0, the same as those of the real folder 0. The demo record is found by
    // the number SAVE_DEMO_FOLDER and not by these bits, and it must not be mistaken for a copy of
    // folder 0.
    demo.completion_bitflags = 0;
    // A volume of 0 would silence the music if the demo's settings were applied, so the comparison
    // of s_CfgMusicVolume below catches that.
    demo.music_vol = 0;
    fileSetDifficultyStageTime(&demo, 0, DIFFICULTY_AGENT, 42);
    selected_folder_num = 2;
    set_selected_foldernum_and_copy_demo_eeprom(&demo);
    EXPECT_EQ(selected_folder_num, SAVE_DEMO_FOLDER);
    EXPECT_EQ(selected_folder_num_copy, 2);
    EXPECT_EQ(fileGetSaveForFoldernum(SAVE_DEMO_FOLDER), &saves[SAVE_DEMO_RECORD]);
    EXPECT_EQ(timeOf(SAVE_DEMO_FOLDER, 0, DIFFICULTY_AGENT), 42);
    // Stage 1 is open because the demo record holds a time for stage 0, which shows that the
    // unlock rules read this record like any other folder's.
    EXPECT_EQ(fileIsStageUnlockedAtDifficulty(SAVE_DEMO_FOLDER, 1, DIFFICULTY_AGENT), STAGESTATUS_UNLOCKED);

    s32 music = s_CfgMusicVolume;
    quiet([] {
        fileLoadSettingsForFolder(SAVE_DEMO_FOLDER);
        fileWriteSave(&saves[SAVE_DEMO_RECORD]);
        fileResetSave(&saves[SAVE_DEMO_RECORD]);
        fileUnlockStageInFolderAtDifficulty(SAVE_DEMO_FOLDER, 1, DIFFICULTY_AGENT, 10);
    });
    EXPECT_EQ(s_CfgMusicVolume, music);
    g_AppendCheatSinglePlayer = 0;
    selected_difficulty = DIFFICULTY_AGENT;
    briefingpage = rowOfMission(1);
    mission_timer = 600;
    // The demo folder is still selected here, so this is a mission ending inside a demo. It has to
    // leave the file alone, like the direct calls above.
    quiet([] { end_of_mission_briefing(); });
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(Savefile, FrontEndSelections) {
    struct {
        s32 in, out;
    } difficulties[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}};
    for (auto c : difficulties) {
        set_selected_difficulty(c.in);
        EXPECT_EQ(selected_difficulty, c.out) << c.in;
    }
    struct {
        s32 stage, page;
    } briefings[] = {{33, 1}, {9, 6}, {32, 28}, {41, 24}, {99, -1}};
    for (auto c : briefings) {
        gamemode = 5;
        set_solo_and_ptr_briefing(c.stage);
        EXPECT_EQ(briefingpage, c.page) << c.stage;
        EXPECT_EQ(selected_stage, c.stage);
        EXPECT_EQ(gamemode, GAMEMODE_SOLO);
    }
    set_cur_player(2);
    store_favorite_weapon_current_player(7, 9);
    EXPECT_EQ(array_favweapon[2][0], 7);
    EXPECT_EQ(array_favweapon[2][1], 9);
    // Puts the current player back to 0, so that later tests don't run as player 2.
    set_cur_player(0);
}

// --- Unusual save files -----------------------------------------------------------------

// Four folders with progress (stage 0 at Agent in 100 + folder seconds) in
// slots 0, 1, 2 and 4; slot 3 is the free one.
Bytes fourFolderImage(bool bigEndian) {
    Bytes img(EEPROM_BYTES, 0);
    img[8] = 'B';
    // Stores the checksums over bytes 8 to len. It has to run last on a header or record, since
    // any later change breaks the sums.
    auto seal = [&](u8 *rec, int len) {
        s32 sum[2];
        fileGenerateCRC(rec + 8, rec + len, sum);
        for (int w = 0; w < 2; w++) {
            u32 v = (u32)sum[w];
            if (bigEndian) v = __builtin_bswap32(v);
            memcpy(rec + 4 * w, &v, 4);
        }
    };
    seal(img.data(), SAVE_HEADER_BYTES);
    // The slot marked -1 keeps the default record as fileCopySave gives it, with valid checksums
    // but no folder.
    const s32 folderOfSlot[SAVE_SLOT_COUNT] = {0, 1, 2, -1, 3};
    for (int slot = 0; slot < SAVE_SLOT_COUNT; slot++) {
        save_data r;
        fileCopySave(-1, &r);
        if (folderOfSlot[slot] >= 0) {
            r.completion_bitflags = (u8)folderOfSlot[slot];
            fileSetDifficultyStageTime(&r, 0, DIFFICULTY_AGENT, 100 + folderOfSlot[slot]);
        }
        // A default record's options (0x003A) read the same in both orders only
        // when swapped with the checksums, as a big-endian writer stores them.
        if (bigEndian) r.options = (u16)((r.options >> 8) | (r.options << 8));
        memcpy(img.data() + SAVE_HEADER_BYTES + slot * SAVE_RECORD_BYTES, &r, SAVE_RECORD_BYTES);
        seal(img.data() + SAVE_HEADER_BYTES + slot * SAVE_RECORD_BYTES, SAVE_RECORD_BYTES);
    }
    return img;
}

void putBytes(const std::string &path, const Bytes &b) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write((const char *)b.data(), (std::streamsize)b.size());
}

// What the program makes of save files a player may have: what it logs,
// what it keeps as eeprom.bin.bak before its first rewrite, and which
// folders hold their progress after the next save.
TEST_F(Savefile, UnusualSaveFiles) {
    enum Kind { VALID, CUT, BIG_ENDIAN_CUT, DAMAGED_SLOT, STALE_TMP, LINK, UNREADABLE_OLD };
    struct Case {
        const char *name;
        Kind kind;
        size_t length;            // bytes of the file as the player has it
        const char *log;          // a line (with %s for the save folder) the start-up logs
        bool backup;              // the file as found is kept as eeprom.bin.bak
        std::vector<s32> kept;    // folders whose progress survives
    } cases[] = {
        {"valid", VALID, 512, nullptr, false, {0, 1, 2, 3}},
        {"cut at 100 bytes", CUT, 100, "qv: eeprom.bin loaded (100 bytes)\n", true, {0}},
        {"cut at 416 bytes", CUT, 416, "qv: eeprom.bin loaded (416 bytes)\n", true, {0, 1, 2}},
        {"big-endian, one byte short", BIG_ENDIAN_CUT, 511, "qv: eeprom.bin loaded (511 bytes)\n", true, {}},
        {"a slot that fails its checksums", DAMAGED_SLOT, 512, nullptr, true, {0, 2, 3}},
        {"a stale temporary file", STALE_TMP, 512, "qv: eeprom: removed %s/eeprom.bin.tmp left by an interrupted save\n",
         false, {0, 1, 2, 3}},
        {"a symbolic link", LINK, 512, nullptr, false, {0, 1, 2, 3}},
        {"unreadable at the old location", UNREADABLE_OLD, 512,
         "qv: eeprom: cannot read %s/eeprom.bin (Too many open files) - saves are memory-only\n", false, {0, 1, 2, 3}},
    };
    // Inside this test the name saves means the path of the save folder and hides the global array
    // of records.
    const std::string saves = dir_ + "/Data/Saves", bak = savePath() + ".bak";
    for (const Case &c : cases) {
        startOver();
        // startOver() removes only the Data folder, so the link's target and the file at the old
        // location have to be cleared here, or one case would feed the next.
        std::filesystem::remove_all(dir_ + "/elsewhere");
        std::filesystem::remove(dir_ + "/eeprom.bin");
        Bytes full = fourFolderImage(c.kind == BIG_ENDIAN_CUT);
        // Flips one bit in slot 1 after the sums were stored, so the record no longer matches its
        // checksums.
        if (c.kind == DAMAGED_SLOT) full[SAVE_HEADER_BYTES + SAVE_RECORD_BYTES + 30] ^= 0x10;
        Bytes file(full.begin(), full.begin() + (long)c.length);
        std::string real = savePath();
        if (c.kind == LINK) {
            real = dir_ + "/elsewhere/eeprom.bin";
            std::filesystem::create_directories(saves);
            // The target is relative to the folder holding the link, so two steps up from
            // Data/Saves lead to the test folder.
            symlink("../../elsewhere/eeprom.bin", savePath().c_str());
        }
        if (c.kind == UNREADABLE_OLD) real = dir_ + "/eeprom.bin";
        putBytes(real, file);
        if (c.kind == STALE_TMP) putBytes(savePath() + ".tmp", Bytes(EEPROM_BYTES, 0x5A));

        std::string log;
        if (c.kind == UNREADABLE_OLD) {
            eepromResetForTest();
            ::testing::internal::CaptureStderr();
            {
                // While this object lives the process has no free file descriptor, so opening the
                // save fails with the error named in the expected log line. The scope ends before
                // validation, which must then work on the failed load. restart() can't be used
                // here, since it loads and validates in one go.
                NoFreeFds limit;
                osEepromProbe(nullptr);
            }
            fileValidateSaves();
            log = ::testing::internal::GetCapturedStderr();
        } else {
            log = restart();
        }
        if (c.log) {
            char want[512];
            // Rows without a %s simply ignore the extra argument.
            snprintf(want, sizeof want, c.log, saves.c_str());
            EXPECT_NE(log.find(want), std::string::npos) << c.name << "\n" << log;
        }
        std::string kept = "qv: eeprom: kept a copy of the damaged save as " + bak + "\n";
        EXPECT_EQ(log.find(kept) != std::string::npos, c.backup) << c.name << "\n" << log;
        if (c.backup) {
            // The copy has to match the file as it was found, cut length included, not the
            // repaired image.
            EXPECT_EQ(bytesOf(bak), file) << c.name;
        } else {
            EXPECT_FALSE(std::filesystem::exists(bak)) << c.name;
        }
        EXPECT_FALSE(std::filesystem::exists(savePath() + ".tmp")) << c.name;

        // It records stage 1, so the stage 0 times that mark each folder's progress stay as they
        // were built.
        finish(0, 1, DIFFICULTY_AGENT, 60);  // the next save
        if (c.kind == UNREADABLE_OLD) {
            // The file had been moved to the new location but could not be read. Had this save
            // been written, the player's folders would have been replaced by empty ones, so the
            // bytes must still be the original ones.
            EXPECT_EQ(bytesOf(savePath()), file) << c.name;
        }
        if (c.kind == LINK) {
            // A save that replaced the path itself would turn the link into a plain file. The link
            // must stay and its target receive the new image.
            EXPECT_TRUE(std::filesystem::is_symlink(savePath())) << c.name;
            EXPECT_TRUE(imageValid(bytesOf(real))) << c.name;
        }
        restart();
        EXPECT_TRUE(imageValid(fileBytes())) << c.name;
        if (c.backup) {
            EXPECT_EQ(bytesOf(bak), file) << c.name << ": the copy outlives the repair";
        }
        for (s32 f = 0; f < SAVE_FOLDER_COUNT; f++) {
            bool wanted = std::find(c.kept.begin(), c.kept.end(), f) != c.kept.end();
            // Folder f was built with 100 + f seconds, so a record that came back under the wrong
            // folder number fails here as well.
            EXPECT_EQ(timeOf(f, 0, DIFFICULTY_AGENT), wanted ? 100 + f : 0) << c.name << ": folder " << f;
        }
    }
}

// A file longer than an image: the image is read, and the bytes past it are
// the player's, so the first save keeps the file as found before rewriting it.
TEST_F(Savefile, BytesPastTheImageAreKeptInTheCopyBeforeTheFirstSave) {
    Bytes file = fourFolderImage(false);
    // The 100 extra bytes make the file 612 bytes long. The first 512 are a valid image, so no
    // folder needs repair and the copy is made for the extra bytes alone.
    file.resize(EEPROM_BYTES + 100, 0x5A);
    putBytes(savePath(), file);
    std::string log = restart();
    EXPECT_NE(log.find("qv: eeprom: " + savePath() + " holds more than the 512 bytes of a save - a copy is kept before "
                       "it is rewritten\n"),
              std::string::npos)
        << log;
    log = finish(0, 1, DIFFICULTY_AGENT, 60);
    const std::string bak = savePath() + ".bak";
    EXPECT_NE(log.find("qv: eeprom: kept a copy of the damaged save as " + bak + "\n"), std::string::npos) << log;
    EXPECT_EQ(bytesOf(bak), file);
    EXPECT_TRUE(imageValid(fileBytes()));
    restart();
    for (s32 f = 0; f < SAVE_FOLDER_COUNT; f++) EXPECT_EQ(timeOf(f, 0, DIFFICULTY_AGENT), 100 + f) << "folder " << f;
}

// --- Crash safety -------------------------------------------------------------------------

// One acknowledged save: after the call that made it returned, the file held
// at most this time for the stage (or the cheat, when cheat is not negative).
struct SaveAck {
    s32 folder, stage, difficulty, time, cheat;
};

const char kKillChildDir[] = "QV_SAVE_KILL_DIR";
const char kKillChildSeed[] = "QV_SAVE_KILL_SEED";
const int kKillChildFd = 3;

// The child of the kill test, started by it as a program of its own: it keeps
// recording missions and cheats into the save and reports each one on
// descriptor 3 once the call that saved it has returned.
TEST(SavefileKill, DISABLED_Child) {
    // A plain TEST, because the fixture would point the saves at a new folder of its own. Without
    // the two variables the test is skipped, so running the disabled tests by hand doesn't start
    // an endless loop.
    const char *dir = getenv(kKillChildDir), *seed = getenv(kKillChildSeed);
    if (!dir || !seed) GTEST_SKIP() << "started by SavefileKill only";
    eepromTestSetRoot(dir);
    eepromResetForTest();
    memset(saves, 0, sizeof saves);
    fileValidateSaves();
    // Each run starts at seed * 1000, so runs begin at different points of the sequence. For i =
    // 1000 that is folder 0, stage 0, difficulty 1 and time 1000 - 3 = 997, followed by a cheat
    // because 1000 divides by 5. Times stay between 4 and 1000, so they fit ten bits and are never
    // 0.
    for (u32 i = (u32)atoi(seed) * 1000;; i++) {
        SaveAck a = {(s32)(i % 4), (s32)(i % 20), (s32)(i % 3), 1000 - (s32)(i % 997), -1};
        fileUnlockStageInFolderAtDifficulty(a.folder, a.stage, a.difficulty, a.time);
        // The report must come after the save call. Sent earlier, it would claim a save that a
        // kill could still prevent. When the report can't be written the child ends, so it does
        // not outlive the test.
        if (write(kKillChildFd, &a, sizeof a) != (ssize_t)sizeof a) _exit(1);
        if (i % 5 == 0) {
            fileSaveFolderUnlockCheat(a.folder, a.stage);
            a.cheat = a.stage;
            if (write(kKillChildFd, &a, sizeof a) != (ssize_t)sizeof a) _exit(1);
        }
    }
}

// Starts the child on the save folder dir; its reports arrive on *reports.
pid_t spawnSavingChild(const std::string &dir, int run, int *reports) {
    int fds[2];
    // Both ends close by themselves when the child's program starts, so the child keeps just the
    // copy made on descriptor 3 below.
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return -1;
    // readlink does not end the text with a zero, hence the byte held back in the size above.
    exe[n] = '\0';
    std::vector<std::string> envText = {std::string(kKillChildDir) + "=" + dir,
                                        std::string(kKillChildSeed) + "=" + std::to_string(run)};
    for (char **e = environ; *e; e++)
        if (testChildInherits(*e)) envText.push_back(*e);
    std::vector<char *> envp;
    // The pointers lead into the strings of envText, so they are collected after the last one was
    // added. Growing the vector later would leave them dangling.
    for (std::string &t : envText) envp.push_back(t.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=SavefileKill.DISABLED_Child";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char *argv[] = {exe, filter.data(), disabled.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], kKillChildFd);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, exe, &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // The parent has to give up its writing end. While it stayed open, reading would never report
    // the end of the pipe, even after the child was dead.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return -1;
    }
    *reports = fds[0];
    return pid;
}

// Takes every whole report waiting on fd (or, with wait, that arrives before
// the writer ends); false when the fd gave nothing more.
bool takeReports(int fd, std::vector<SaveAck> *acks, std::string *partial, int waitMs) {
    pollfd p = {fd, POLLIN, 0};
    // Nothing arriving in time is not the end, so this returns true and the caller may try again.
    // False is kept for the end of the pipe or a read error.
    if (poll(&p, 1, waitMs) <= 0) return true;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    partial->append(buf, (size_t)n);
    // A read may stop in the middle of a report. The rest stays in partial until the next call, so
    // the caller must pass the same string for the whole run.
    while (partial->size() >= sizeof(SaveAck)) {
        SaveAck a;
        memcpy(&a, partial->data(), sizeof a);
        acks->push_back(a);
        partial->erase(0, sizeof a);
    }
    return true;
}

// A child that keeps saving progress is killed at varied moments. After every
// kill the next start-up accepts the file as it is, and every save the child
// had acknowledged is still in it.
TEST_F(Savefile, KilledWhileSavingKeepsEveryAcknowledgedSave) {
    const int kRuns = 24;
    u32 lcg = 12345;
    int changed = 0;
    size_t acked = 0;
    restart();  // the player already has a save
    Bytes last = fileBytes();
    // Both collections live across all runs, so a save acknowledged in the first run is still
    // checked after the last one.
    std::map<std::tuple<s32, s32, s32>, s32> best;  // the lowest acknowledged time per stage
    std::set<std::pair<s32, s32>> cheats;
    for (int run = 0; run < kRuns; run++) {
        int fd = -1;
        pid_t pid = spawnSavingChild(dir_, run, &fd);
        ASSERT_GT(pid, 0) << "run " << run;
        std::vector<SaveAck> acks;
        std::string partial;
        // Up to a minute for the child to start, then a varied time of saving.
        for (int waited = 0; acks.empty() && waited < 600 && takeReports(fd, &acks, &partial, 100); waited++) {
        }
        // A fixed generator gives the same sequence of delays in each test run. Its lowest bits
        // repeat quickly, so they are shifted away: the first run gets (3554416254 >> 8) % 60 = 18
        // waits of at most 1 ms.
        lcg = lcg * 1103515245u + 12345u;
        for (u32 ms = (lcg >> 8) % 60; ms > 0; ms--) takeReports(fd, &acks, &partial, 1);
        kill(pid, SIGKILL);
        int status = 0;
        // The child is reaped before the pipe is emptied. After that nothing new can be written,
        // and reports already sent can still be read up to the end.
        testReap(pid, &status);
        while (takeReports(fd, &acks, &partial, 0)) {
        }
        close(fd);
        ASSERT_FALSE(acks.empty()) << "run " << run << ": the child never saved";
        acked += acks.size();
        for (const SaveAck &a : acks) {
            if (a.cheat >= 0) {
                cheats.insert({a.folder, a.cheat});
                continue;
            }
            auto key = std::make_tuple(a.folder, a.stage, a.difficulty);
            auto it = best.find(key);
            // The save keeps the better time of a stage, so only a lower acknowledged time
            // replaces the one expected.
            if (it == best.end() || a.time < it->second) best[key] = a.time;
        }

        Bytes now = fileBytes();
        // The file is checked before restart(), which would repair a damaged image and hide the
        // damage.
        ASSERT_TRUE(imageValid(now)) << "after run " << run;
        if (now != last) changed++;
        restart();
        // Read again after the start-up, so that changed counts what the next child writes and not
        // what this validation may have written.
        last = fileBytes();
        for (const auto &kv : best) {
            auto [folder, stage, difficulty] = kv.first;
            s32 t = timeOf(folder, stage, difficulty);
            // A lower time than the acknowledged one is right too: the child may have stored a
            // better one and been killed before reporting it. A 0 or a higher time means an
            // acknowledged save was lost.
            ASSERT_TRUE(t > 0 && t <= kv.second) << "after run " << run << ": folder " << folder << " stage " << stage
                                                 << " difficulty " << difficulty << " holds " << t << ", acknowledged "
                                                 << kv.second;
        }
        for (const auto &fc : cheats) {
            ASSERT_EQ(portFileGetIsCheatUnlockedRaw(fileGetSaveForFoldernum(fc.first), fc.second), 1)
                << "after run " << run << ": folder " << fc.first << " cheat " << fc.second;
        }
    }
    EXPECT_GT(changed, 0);
    // More reports than runs shows that at least one child got past its first save before it was
    // killed.
    EXPECT_GT(acked, (size_t)kRuns);
    for (s32 f = 0; f < SAVE_FOLDER_COUNT; f++) EXPECT_NE(fileGetSaveForFoldernum(f), nullptr);
}

}  // namespace
