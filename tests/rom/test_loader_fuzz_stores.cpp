// Seeded mutation runs over the player-data stores: the save image
// (Data/Saves/eeprom.bin; two thirds of the damaged images carry fresh
// checksums, as an edited save does), the settings file and the device file, profiles,
// statistics, weapon sets and match files. Each source is a file the program
// wrote itself in the round's folder; the damaged copy is loaded as a start-up
// or a menu loads it, read through the accessors the game uses, and then
// written over by the next save. A run passes when nothing crashes or hangs,
// the sanitizer build sees nothing, and every load leaves values the game can
// use (four folders after the save repair, weapon-set items of one byte,
// statistics that are not negative).
#include "settings/profiles_fixture.h"
#include "rom/fuzz_driver.h"

#include "core/memp_fixture.h"
#include "game/files/savefile.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menuopts.h"
#include "port_eeprom.h"
#include "port_input_settings.h"
#include "port_settings.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using fuzz::Bytes;

#define FUZZ_SAVE_ROUNDS 40
#define FUZZ_SETTINGS_ROUNDS 40
#define FUZZ_STORE_ROUNDS 80

Bytes bytesOf(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void putBytes(const std::string &path, const Bytes &b) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write((const char *)b.data(), (std::streamsize)b.size());
}

// The record's checksums over its bytes as they now are, in native order or
// as a big-endian writer stores them (the load imports such records).
void seal(u8 *rec, int len, bool bigEndian) {
    s32 sum[2];
    fileGenerateCRC(rec + 8, rec + len, sum);
    for (s32 &w : sum) {
        if (bigEndian) w = (s32)__builtin_bswap32((u32)w);
    }
    memcpy(rec, sum, sizeof sum);
}

} // namespace

class LoaderFuzzSaves : public ProfilesTest {
protected:
    TestBanks banks;
    void SetUp() override {
        ProfilesTest::SetUp();
        eepromTestSetRoot(dir_.c_str());
        eepromResetForTest();
        memset(saves, 0, sizeof saves);
        fileResetRamRomSave();
        selected_folder_num = 0;
        selected_difficulty = DIFFICULTY_AGENT;
    }
    void TearDown() override {
        eepromTestSetRoot(nullptr);
        eepromResetForTest();
        memset(saves, 0, sizeof saves);
        fileResetRamRomSave();
        selected_folder_num = 0;
        ProfilesTest::TearDown();
    }
    std::string savePath() const { return dir_ + "/Data/Saves/eeprom.bin"; }
    // A new run: the image read from the file again and the folders validated.
    void restart() {
        eepromResetForTest();
        memset(saves, 0, SAVE_SLOT_COUNT * sizeof(save_data));
        fileValidateSaves();
    }
    // Everything the front end and the mission end read of a folder.
    static void readFolder(s32 folder) {
        fileGetHighestStageUnlockedForFolder(folder);
        s32 stage, difficulty;
        fileGetHighestStageDifficultyCompletedForFolder(folder, &stage, &difficulty);
        fileIsK42ModeUnlocked(folder);
        fileIsCradleCompletedForFolder(folder);
        fileIsAztecCompletedOnSecretOr00ForFolder(folder);
        fileIsEgyptCompletedOn00ForFolder(folder);
        const save_data *s = fileGetSaveForFoldernum(folder);
        for (s32 d = DIFFICULTY_AGENT; d <= DIFFICULTY_K42; d++) {
            for (s32 m = 0; m < SP_LEVEL_MAX; m++) {
                fileIsStageUnlockedAtDifficulty(folder, m, d);
                if (s) fileGetSaveStageDifficultyTime(s, m, d);
            }
        }
        for (s32 c = 0; s && c < SAVE_CHEAT_COUNT; c++) fileGetIsCheatUnlocked(s, c);
        if (s) fileGetSelectedJarn(s);
        fileLoadSettingsForFolder(folder);
    }
};

TEST_F(LoaderFuzzSaves, DamagedSaveImagesAreRepairedOrRead) {
    // The source: four folders with times, cheats and a K42 unlock, as the
    // program writes them.
    restart();
    fileUnlockStageInFolderAtDifficulty(0, 0, DIFFICULTY_AGENT, 100);
    fileUnlockStageInFolderAtDifficulty(1, 3, DIFFICULTY_00, 1023);
    fileUnlockStageInFolderAtDifficulty(2, SP_LEVEL_EGYPT, DIFFICULTY_00, 200);
    fileSaveFolderUnlockCheat(3, 7);
    const Bytes source = bytesOf(savePath());
    ASSERT_EQ(source.size(), (size_t)EEPROM_BYTES);

    fuzz::Rng r(fuzz::seed() ^ 0x53415645u);
    const int rounds = fuzz::rounds(FUZZ_SAVE_ROUNDS);
    for (int round = 0; round < rounds; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        fuzz::trace("save", round);
        Bytes b = source;
        fuzz::mutate(b, r);
        // A third of the images keep the damage's checksums, a third carry
        // fresh native ones, a third fresh big-endian ones; now and then the
        // file is longer than an image.
        const uint32_t sealing = r.below(3);
        if (sealing && b.size() == EEPROM_BYTES) {
            seal(b.data(), SAVE_HEADER_BYTES, sealing == 2);
            for (int slot = 0; slot < SAVE_SLOT_COUNT; slot++)
                seal(b.data() + SAVE_HEADER_BYTES + slot * SAVE_RECORD_BYTES, SAVE_RECORD_BYTES, sealing == 2);
        }
        if (r.below(8) == 0) b.resize(b.size() + 1 + r.below(EEPROM_BYTES), (uint8_t)r.next());
        if (fuzz::skip(round)) continue;
        std::filesystem::remove(savePath() + ".bak");
        putBytes(savePath(), b);
        fuzz::quiet();
        restart();
        for (s32 f = 0; f < SAVE_FOLDER_COUNT; f++) readFolder(f);
        readFolder(SAVE_DEMO_FOLDER);
        // The next save, and the start-up after it.
        fileUnlockStageInFolderAtDifficulty(round % SAVE_FOLDER_COUNT, 1, DIFFICULTY_AGENT, 60);
        fileSaveFolderUnlockCheat((round + 1) % SAVE_FOLDER_COUNT, round % SAVE_CHEAT_COUNT);
        restart();
        fuzz::loud();
        for (s32 f = 0; f < SAVE_FOLDER_COUNT; f++) {
            const save_data *s = fileGetSaveForFoldernum(f);
            ASSERT_NE(s, nullptr) << "folder " << f << " after the repair";
            EXPECT_GE(fileGetSaveStageDifficultyTime(s, 1, DIFFICULTY_AGENT), f == round % SAVE_FOLDER_COUNT ? 1 : 0);
        }
        EXPECT_EQ(bytesOf(savePath()).size(), (size_t)EEPROM_BYTES);
    }
}

TEST_F(LoaderFuzzSaves, DamagedSettingsAndDeviceFilesLoad) {
    // The sources: the settings file and the device file the program writes.
    load();
    const std::string ini = readIni();
    ASSERT_FALSE(ini.empty());
    capture([] { videoKbmBindsSave(); });
    const std::string kbm = readFile(kbmPath());
    ASSERT_FALSE(kbm.empty());

    fuzz::Rng r(fuzz::seed() ^ 0x53455454u);
    const int rounds = fuzz::rounds(FUZZ_SETTINGS_ROUNDS);
    for (int round = 0; round < rounds; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        fuzz::trace("settings", round);
        std::string a = ini, k = kbm;
        fuzz::mutateText(a, r);
        fuzz::mutateText(k, r);
        if (fuzz::skip(round)) continue;
        settingsResetForTest();
        videoKbmBindsReset();
        writeIni(a);
        writeFile(kbmPath(), k);
        fuzz::quiet();
        videoLoadConfig();
        int flags = 0;
        videoKbmBindsLoad(&flags);
        char value[64];
        portVideoIniGetKey("window_width", value, sizeof value);
        // The next saves rewrite both files over what they found.
        const char *keys[] = {"window_width", "sfx_volume"}, *vals[] = {"800", "12"};
        portIniWriteStrs("display", keys, vals, 2);
        videoKbmBindsSave();
        fuzz::loud();
        // A settings file holding a zero byte is not one the program wrote:
        // it is kept as it is rather than rewritten from what could be read.
        if (a.find('\0') != std::string::npos) {
            EXPECT_EQ(readIni(), a);
        } else {
            EXPECT_NE(readIni().find("sfx_volume=12"), std::string::npos) << readIni();
        }
    }
}

TEST_F(LoaderFuzzSaves, DamagedProfilesAndStoresLoad) {
    // The sources: a profile, its statistics after a match, a weapon set and
    // a match file, each as the program writes it.
    std::string sources[4];
    capture([&] {
        ASSERT_EQ(portProfileSave(0, "Ann"), 1);
        portMpStatsStageStart();
        PortMpMatchLine lines[2] = {};
        lines[0].won = 1, lines[0].kills = 6, lines[0].deaths = 2, lines[0].shots = 40, lines[0].head = 1;
        lines[0].streak = 3, lines[0].longestlife60 = 1800, lines[0].awards = 0x10001;
        portMpStatsDamage(1, 0, 0.5f);
        portMpStatsRecord(lines, 2, 300);
        const int32_t items[WSET_SLOTS] = {1, 2, 3, 4, 5, 6, 7, 8};
        ASSERT_EQ(portWsetSave("Fuzz", items), 1);
        ASSERT_EQ(portMpSetWrite("Fuzz", "scenario=2\nlength=10\nplayers=4\n"), 1);
    });
    const char *paths[4] = {"Profiles/Ann.qvprofile", "Profiles/Ann.qvstats", "WeaponSets/Fuzz.qvwset",
                            "MatchSettings/Fuzz.qvmp"};
    for (int i = 0; i < 4; i++) {
        sources[i] = readFile(data(paths[i]));
        ASSERT_FALSE(sources[i].empty()) << paths[i];
    }
    capture([] { portProfileClear(0); });

    fuzz::Rng r(fuzz::seed() ^ 0x53544F52u);
    const int rounds = fuzz::rounds(FUZZ_STORE_ROUNDS);
    for (int round = 0; round < rounds; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        fuzz::trace("store", round);
        const int which = round % 4;
        std::string t = sources[which];
        fuzz::mutateText(t, r);
        if (fuzz::skip(round)) continue;
        writeFile(data(paths[which]), t);
        fuzz::quiet();
        int32_t items[WSET_SLOTS];
        int32_t st[MPSTATS_COUNT];
        char buf[256];
        switch (which) {
        case 0:
            portProfileRescan();
            for (int i = 0; i < portProfileCount(); i++) {
                if (strcmp(portProfileName(i), "Ann") == 0) portProfileLoad(0, i);
            }
            portProfileCharacter(0);
            portProfileAutoSave(1);
            portProfileClear(0);
            break;
        case 1: portMpStatsLoad("Ann", st); break;
        case 2: portWsetLoad("Fuzz", items); break;
        default: portMpSetRead("Fuzz", buf, sizeof buf); break;
        }
        fuzz::loud();
        if (which == 1) {
            for (int k = 0; k < MPSTATS_COUNT; k++) EXPECT_GE(st[k], 0) << "statistic " << k;
        }
        if (which == 2) {
            for (int k = 0; k < WSET_SLOTS; k++) {
                EXPECT_GE(items[k], 0) << "slot " << k;
                EXPECT_LE(items[k], 255) << "slot " << k;
            }
        }
    }
}

#undef FUZZ_SAVE_ROUNDS
#undef FUZZ_SETTINGS_ROUNDS
#undef FUZZ_STORE_ROUNDS
