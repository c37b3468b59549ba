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

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

typedef std::vector<u8> Bytes;

bool checksumsHold(const u8 *rec, int len) {
    s32 sum[2], stored[2];
    fileGenerateCRC(rec + 8, rec + len, sum);
    memcpy(stored, rec, 8);
    return stored[0] == sum[0] && stored[1] == sum[1];
}

// What the next start-up accepts without repairing anything.
::testing::AssertionResult imageValid(const Bytes &img) {
    if (img.size() != EEPROM_BYTES) return ::testing::AssertionFailure() << "size " << img.size();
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

// The mission table row of solo stage m.
s32 rowOfMission(s32 m) {
    for (s32 i = 0; i < MISSION_FOLDER_SETUP_ROWS; i++) {
        if (mission_folder_setup_entries[i].type == 0 && mission_folder_setup_entries[i].mission_num == m) return i;
    }
    return -1;
}

class Savefile : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qvsavefile.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        settingsResetForTest();
        videoIniTestSetPath((dir_ + "/qvmp.ini").c_str());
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
        videoIniTestSetPath(nullptr);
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
    Bytes fileBytes() const {
        std::ifstream f(savePath(), std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    // A new run: the image read from the file again and the folders validated.
    std::string restart() {
        eepromResetForTest();
        memset(saves, 0, SAVE_SLOT_COUNT * sizeof(save_data));
        return quiet([] { fileValidateSaves(); });
    }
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
                saves[i] = recs[i];
                fileWriteSave(&saves[i]);
            }
        });
    }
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
    EXPECT_TRUE(fileGetSaveFlagDoReset(&saves[4]));
    EXPECT_EQ(fileGetSaveFlagDoReset_any_folder(), 4);

    // A valid file is taken as it is.
    restart();
    EXPECT_EQ(fileBytes(), img);
}

TEST_F(Savefile, DamagedRecordsAreRepairedAtStartUp) {
    restart();
    finish(1, 0, DIFFICULTY_AGENT, 50);
    Bytes img = fileBytes();
    img[9] ^= 0xFF;                                            // header
    img[SAVE_HEADER_BYTES + 0 * SAVE_RECORD_BYTES + 40] ^= 1;  // folder 0's slot
    std::filesystem::remove(savePath());
    std::ofstream(savePath(), std::ios::binary).write((const char *)img.data(), (std::streamsize)img.size());

    restart();
    EXPECT_TRUE(imageValid(fileBytes()));
    EXPECT_EQ(timeOf(1, 0, DIFFICULTY_AGENT), 50);  // intact folders keep their progress
    ASSERT_NE(fileGetSaveForFoldernum(0), nullptr);
    EXPECT_EQ(timeOf(0, 0, DIFFICULTY_AGENT), 0);
}

TEST_F(Savefile, SlotOfNoFolderIsFreedAtStartUp) {
    save_data recs[SAVE_SLOT_COUNT] = {folderRecord(0, 0), folderRecord(1, 0), folderRecord(2, 0),
                                       folderRecord(3, 0), folderRecord(6, 0)};
    plantSlots(recs);
    restart();
    EXPECT_TRUE(fileGetSaveFlagDoReset(&saves[4]));
    EXPECT_TRUE(imageValid(fileBytes()));
}

TEST_F(Savefile, GenerationDecidesBetweenTwoCopiesOfAFolder) {
    struct Case {
        s32 first, second;  // generations of folder 2's copies in slots 1 and 3
        bool secondWins;
    } cases[] = {{3, 0, true}, {0, 1, true}, {1, 2, true}, {1, 3, false}, {2, 2, false}, {3, 2, false}, {0, 3, false}};
    for (const Case &c : cases) {
        startOver();
        save_data first = folderRecord(2, c.first), second = folderRecord(2, c.second);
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
                if (m == c.stage && d == c.difficulty) continue;
                ASSERT_EQ(fileGetSaveStageDifficultyTime(&s, m, d), 0x2AA) << m << "/" << d;
            }
    }
}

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
            int at = i - c.byte;
            u8 want = (at >= 0 && at < (int)c.bytes.size()) ? c.bytes[(size_t)at] : 0;
            ASSERT_EQ(s.times[i], want) << "stage " << c.stage << " byte " << i;
        }
    }
}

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
    EXPECT_EQ(fileGetSaveStageDifficultyTime(&s, 4, DIFFICULTY_00), 300);
}

// --- Missions, unlocks and cheats -------------------------------------------------------

TEST_F(Savefile, MissionGoesToAFreeSlotAndBlanksTheOldOne) {
    restart();
    std::string log = finish(0, 0, DIFFICULTY_AGENT, 90);
    EXPECT_NE(log.find("qv: debrief: briefingpage=1 stage=0 difficulty=0 cheats_active=0 folder=0 time=90s\n"),
              std::string::npos)
        << log;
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
    auto completeAll = [&](s32 last, s32 difficulty) {
        quiet([&] {
            for (s32 m = 0; m <= last; m++) fileUnlockStageInFolderAtDifficulty(0, m, difficulty, 100);
        });
    };
    check("fresh", {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {1, 0, 0}, {1, 1, 0}, {1, 3, 0}, {18, 0, 0}});
    check("out of range", {{20, 0, 0}, {-1, 0, 0}, {0, 4, 0}});
    EXPECT_EQ(fileIsStageUnlockedAtDifficulty(4, 0, 0), 0);
    EXPECT_EQ(fileIsStageUnlockedAtDifficulty(-1, 0, 0), 0);

    completeAll(0, DIFFICULTY_AGENT);
    check("stage 0 at Agent", {{0, 0, 3}, {1, 0, 1}, {1, 1, 0}, {2, 0, 0}});
    completeAll(0, DIFFICULTY_00);
    check("stage 0 at 00", {{0, 1, 3}, {1, 0, 1}, {1, 1, 1}, {1, 2, 1}, {1, 3, 0}});

    completeAll(17, DIFFICULTY_AGENT);
    check("0-17 at Agent", {{5, 1, 1}, {5, 2, 0}, {18, 0, 0}, {18, 1, 0}, {19, 1, 0}, {18, 3, 0}});
    completeAll(17, DIFFICULTY_SECRET);
    check("0-17 at Secret", {{5, 2, 1}, {18, 0, 0}, {18, 1, 1}, {19, 1, 0}, {19, 2, 0}});
    EXPECT_FALSE(check_aztec_completed_any_folder_secret_00());
    EXPECT_TRUE(fileIsCradleCompletedAnyFolder());

    completeAll(19, DIFFICULTY_00);
    EXPECT_TRUE(fileIsK42ModeUnlocked(0));
    for (s32 m = 0; m < 20; m++) EXPECT_EQ(fileIsStageUnlockedAtDifficulty(0, m, DIFFICULTY_K42), 3) << m;
    // Finishing a bonus stage at 00 Agent completes it at the easier difficulties too.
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
    struct Case {
        s32 mission, difficulty, secs;
        bool earned;
    } cases[] = {
        {5, DIFFICULTY_AGENT, 180, true},   {5, DIFFICULTY_AGENT, 181, false}, {0, DIFFICULTY_SECRET, 100, true},
        {2, DIFFICULTY_AGENT, 1, true},     {0, DIFFICULTY_AGENT, 0, false},  // no target at Agent
        {19, DIFFICULTY_00, 360, true},
    };
    for (const Case &c : cases) {
        startOver();
        restart();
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
    EXPECT_EQ(g_NewCheatUnlocked, 7);
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(timeOf(0, 5, DIFFICULTY_AGENT), 0);
}

TEST_F(Savefile, UnlockAllShowsEverythingButEarnsOnlyWhatWasPlayed) {
    restart();
    s_CfgUnlockAll = 1;
    const save_data *s = fileGetSaveForFoldernum(1);
    EXPECT_EQ(fileGetIsCheatUnlocked(s, 5), 1);
    EXPECT_EQ(portFileGetIsCheatUnlockedRaw(s, 5), 0);
    EXPECT_EQ(fileIsStageUnlockedAtDifficulty(1, 12, DIFFICULTY_00), STAGESTATUS_COMPLETED);
    EXPECT_EQ(fileIsK42ModeUnlocked(1), 1);
    EXPECT_EQ(fileGetSaveStageDifficultyTime(s, 3, DIFFICULTY_K42), 0);

    finish(1, 5, DIFFICULTY_AGENT, 100);
    EXPECT_EQ(g_NewCheatUnlocked, 1);
    s = fileGetSaveForFoldernum(1);
    EXPECT_EQ(portFileGetIsCheatUnlockedRaw(s, 5), 1);
    EXPECT_EQ(portFileGetIsCheatUnlockedRaw(s, 6), 0);
    s_CfgUnlockAll = 0;
    EXPECT_EQ(fileGetIsCheatUnlocked(s, 6), 0);
}

TEST_F(Savefile, ChangeWithoutAFreeSlotIsDroppedAndLogged) {
    restart();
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
    EXPECT_EQ(fileBytes(), full);

    save_data *slot = fileGetSaveForFoldernum(3);
    save_selected_jarn[3] = 2;
    quiet([] { fileDeleteSaveForFolder(3); });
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
    EXPECT_NE(fileBytes(), before);
}

// --- Settings kept in a folder ----------------------------------------------------------

TEST_F(Savefile, SettingsAreStoredOnlyWhenChangedAndLoadedBack) {
    init_player_data_ptrs_construct_viewports(1);
    restart();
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

    quiet([] { deleteCurrentSelectedFolder(); });
    const save_data *s = fileGetSaveForFoldernum(0);
    EXPECT_EQ(s->options, 0x0001 | 0x0004 | 0x0010 | 0x0800 | 0x0080 | (5 << 8));
    EXPECT_EQ(s->music_vol, 128);
    EXPECT_EQ(s->sfx_vol, 255);
    EXPECT_EQ(s_CfgMusicVolume, 50);
    Bytes stored = fileBytes();
    quiet([] { fileClearSavefileForFolder(0); });
    EXPECT_EQ(fileBytes(), stored);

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
    EXPECT_EQ(cur_player_get_control_type(), 5);
    EXPECT_EQ(get_screen_ratio(), 1);
    EXPECT_EQ(s_CfgHudWide, 1);
    EXPECT_EQ(portPlayerOptCfg(0), 1);

    // With two players the style is not restored.
    init_player_data_ptrs_construct_viewports(2);
    quiet([] { fileLoadSettingsForFolder(0); });
    EXPECT_EQ(cur_player_get_control_type(), 0);
}

TEST_F(Savefile, DemoRecordServesFolder100AndIsNeverWritten) {
    restart();
    Bytes before = fileBytes();
    save_data demo;
    fileCopySave(-1, &demo);
    demo.completion_bitflags = 0;
    demo.music_vol = 0;
    fileSetDifficultyStageTime(&demo, 0, DIFFICULTY_AGENT, 42);
    selected_folder_num = 2;
    set_selected_foldernum_and_copy_demo_eeprom(&demo);
    EXPECT_EQ(selected_folder_num, SAVE_DEMO_FOLDER);
    EXPECT_EQ(selected_folder_num_copy, 2);
    EXPECT_EQ(fileGetSaveForFoldernum(SAVE_DEMO_FOLDER), &saves[SAVE_DEMO_RECORD]);
    EXPECT_EQ(timeOf(SAVE_DEMO_FOLDER, 0, DIFFICULTY_AGENT), 42);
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
    set_cur_player(0);
}

// --- Crash safety -------------------------------------------------------------------------

// A child that keeps recording missions into an existing save is killed at
// varied moments; every file it leaves is one the next start-up accepts as
// it is.
TEST_F(Savefile, KilledWhileSavingNeverLeavesABrokenFile) {
    const int kRuns = 40;
    u32 lcg = 12345;
    int changed = 0;
    restart();  // the player already has a save
    Bytes last = fileBytes();
    for (int run = 0; run < kRuns; run++) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            eepromResetForTest();
            memset(saves, 0, sizeof saves);
            fileValidateSaves();
            if (write(ready[1], "r", 1) != 1) _exit(1);
            for (u32 i = (u32)run * 1000;; i++) {
                fileUnlockStageInFolderAtDifficulty((s32)(i % 4), (s32)(i % 20), (s32)(i % 3), 1000 - (s32)(i % 997));
                if (i % 5 == 0) fileSaveFolderUnlockCheat((s32)(i % 4), (s32)(i % 20));
            }
        }
        close(ready[1]);
        char c;
        bool started = read(ready[0], &c, 1) == 1;
        close(ready[0]);
        lcg = lcg * 1103515245u + 12345u;
        if (started) usleep((lcg >> 8) % 50000);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(started) << "run " << run;
        Bytes now = fileBytes();
        ASSERT_TRUE(imageValid(now)) << "after run " << run;
        if (now != last) changed++;
        last = now;
    }
    EXPECT_GT(changed, 0) << "the child never got to save";

    restart();
    EXPECT_TRUE(imageValid(fileBytes()));
    for (s32 f = 0; f < SAVE_FOLDER_COUNT; f++) EXPECT_NE(fileGetSaveForFoldernum(f), nullptr);
}

}  // namespace
