// Save folders and progress. Four folders hold the best time of every solo
// stage at every difficulty, the earned cheats, a few options and the hero's
// look. They live in five 96-byte EEPROM slots, one more than there are
// folders: a changed folder goes to the free slot first and its old slot is
// blanked afterwards, and a 2-bit generation settles which copy wins when
// both survive. A sixth record, never written, serves demo playback.
#pragma once

#include "console/os.h"

#define SAVE_FOLDER_COUNT 4
#define SAVE_SLOT_COUNT 5
#define SAVE_DEMO_RECORD 5       // index in saves
#define SAVE_RECORD_COUNT 6
#define SAVE_DEMO_FOLDER 100
#define SAVE_RECORD_BYTES 96
#define SAVE_HEADER_BYTES 32
#define SAVE_HEADER_BLOCK 0
#define SAVE_SLOTS_BLOCK 4
#define SAVE_SLOT_BLOCKS 12      // 96 bytes in 8-byte blocks
#define SAVE_HEADER_MARK 'B'
#define SAVE_TIMES_BYTES 76
#define SAVE_TIME_BITS 10
#define SAVE_TIME_MAX 1023
#define SAVE_TIME_ZERO_STORED 79  // what a time of 0 seconds is stored as
#define SAVE_TIME_EASIER_DONE 99999999
#define SAVE_CHEAT_COUNT 20

// completion_bitflags
#define SAVE_FLAG_FOLDER_MASK 0x07
#define SAVE_FLAG_SLOT_SHIFT 3
#define SAVE_FLAG_SLOT_MASK 0x18
#define SAVE_FLAG_JARN_SHIFT 5
#define SAVE_FLAG_JARN_MASK 0x60
#define SAVE_FLAG_EMPTY 0x80
#define SAVE_GENERATIONS 4

// options
#define SAVE_OPT_LOOK_INVERTED 0x0001
#define SAVE_OPT_AUTOAIM 0x0002
#define SAVE_OPT_AIM_CONTROL 0x0004
#define SAVE_OPT_SIGHT_ONSCREEN 0x0008
#define SAVE_OPT_LOOKAHEAD 0x0010
#define SAVE_OPT_AMMO_ONSCREEN 0x0020
#define SAVE_OPT_SCREEN_MODE_1 0x0040
#define SAVE_OPT_WIDE_RATIO 0x0080
#define SAVE_OPT_STYLE_SHIFT 8
#define SAVE_OPT_STYLE_MASK 0x0700
#define SAVE_OPT_SCREEN_MODE_2 0x0800
#define SAVE_OPT_DEFAULT 0x003A

#define SAVE_VOLUME_DEFAULT 255

typedef enum DIFFICULTY {
    DIFFICULTY_AGENT = 0,
    DIFFICULTY_SECRET = 1,
    DIFFICULTY_00 = 2,
    DIFFICULTY_K42 = 3,
} DIFFICULTY;

// The solo stages 0-19 in play order.
typedef enum LEVEL_SOLO_SEQUENCE {
    SP_LEVEL_FIRST = 0,
    SP_LEVEL_CRADLE = 17,
    SP_LEVEL_AZTEC = 18,
    SP_LEVEL_EGYPT = 19,
    SP_LEVEL_MAX = 20,
} LEVEL_SOLO_SEQUENCE;

typedef enum STAGESTATUS {
    STAGESTATUS_LOCKED = 0,
    STAGESTATUS_UNLOCKED = 1,
    STAGESTATUS_NOTCOMPLETED = 2,
    STAGESTATUS_COMPLETED = 3,
} STAGESTATUS;

// One folder, byte for byte as in the EEPROM image (the checksums and
// options in native order). The checksums cover bytes 8-95.
typedef struct save_data {
    s32 chksum1;
    s32 chksum2;
    u8 completion_bitflags;  // folder, generation, look, empty
    u8 flag_K42;             // bit 0: the K42 difficulty is unlocked
    u8 music_vol;
    u8 sfx_vol;
    u16 options;
    u8 unlocked_cheats_1;    // cheats 0-7
    u8 unlocked_cheats_2;    // cheats 8-15
    u8 unlocked_cheats_3;    // cheats 16-19
    u8 padding;
    u8 times[SAVE_TIMES_BYTES];  // 60 times of 10 bits, one big-endian bit string
    u8 tail[2];
} save_data;

// The header record at the start of the image.
typedef struct smallSave {
    s32 chksum1;
    s32 chksum2;
    u8 data[SAVE_HEADER_BYTES - 8];  // data[0] is 'B'
} smallSave;

extern save_data saves[SAVE_RECORD_COUNT];
extern s8 save_selected_jarn[SAVE_FOLDER_COUNT];

// --- Record accessors ---------------------------------------------------------------

s32 fileGetSaveFolder(const save_data *save);
void fileSetSaveFoldernum(save_data *save, s32 folder);
s32 fileGetSaveFlagSlot(const save_data *save);
void fileResetSaveFlagSlot(save_data *save);
s32 fileGetSelectedJarn(const save_data *save);
void fileSetSelectedJarn(save_data *save, s32 jarn);
s32 fileGetSaveFlagDoReset(const save_data *save);
void fileSetSaveFlagDoReset(save_data *save, s32 on);
// 0 when not completed; for DIFFICULTY_K42, 1023 when the record has the K42
// difficulty unlocked.
s32 fileGetSaveStageDifficultyTime(const save_data *save, s32 levelid, s32 difficulty);
void fileSetDifficultyStageTime(save_data *save, s32 levelid, s32 difficulty, s32 newtime);
// Stores newtime when the stage is not completed at difficulty or it is better.
void fileCheckSaveStageDifficultyTime(save_data *save, s32 levelid, s32 difficulty, s32 newtime);
s32 fileGetSaveStageCompletedForDifficulty(const save_data *save, s32 levelid, s32 difficulty);
void fileInitializeAllTimes(save_data *save);
s32 fileGetIsCheatUnlocked(const save_data *save, s32 cheat);
// What the record has really earned, whatever the unlock-all option says.
s32 portFileGetIsCheatUnlockedRaw(const save_data *save, s32 cheat);
void fileSetSaveCheatUnlocked(save_data *save, s32 cheat);

// --- Folder operations (by folder number) ------------------------------------------

// The folder's slot record (the demo record for folder 100), or null.
save_data *fileGetSaveForFoldernum(s32 folder);
s32 fileIsFolderValid(s32 folder);
// Index of the first empty slot, or -1.
s32 fileGetSaveFlagDoReset_any_folder(void);
// Start-up: repairs the header, resets damaged slots, settles duplicate
// folders and creates missing ones.
void fileValidateSaves(void);
void fileUnlockStageInFolderAtDifficulty(s32 folder, s32 levelid, s32 difficulty, s32 newtime);
STAGESTATUS fileIsStageUnlockedAtDifficulty(s32 folder, s32 levelid, s32 difficulty);
s32 fileGetHighestStageUnlockedForFolder(s32 folder);
s32 fileGetHighestStageUnlockedAnyFolder(void);
// The hardest difficulty with a completed stage and its highest such stage;
// -1 and -1 when none.
void fileGetHighestStageDifficultyCompletedForFolder(s32 folder, s32 *stage, s32 *difficulty);
s32 fileIsK42ModeUnlocked(s32 folder);
void fileSaveFolderUnlockCheat(s32 folder, s32 cheat);
void fileDeleteSaveForFolder(s32 folder);
void fileCopyFolderToFirstFree(s32 folder);
void fileLoadSettingsForFolder(s32 folder);
void fileSaveSettingsForFolder(save_data *save);
// Stores the current settings into the folder; written only when changed.
void fileClearSavefileForFolder(s32 folder);
void fileUpdateSelectedJarnInSave(s32 folder);
void fileCopySave(s32 folder, save_data *out_save);
// Copies save into the demo record while folder 100 is selected.
void fileCopyDemoSaveToRamRomSave(const save_data *save);
// Sets the memory-only demo record to the default record (start-up).
void fileResetRamRomSave(void);
s32 fileIsCradleCompletedForFolder(s32 folder);
s32 fileIsCradleCompletedAnyFolder(void);
s32 fileIsAztecCompletedOnSecretOr00ForFolder(s32 folder);
s32 check_aztec_completed_any_folder_secret_00(void);
s32 fileIsEgyptCompletedOn00ForFolder(s32 folder);
s32 fileIsEgyptCompletedOn00AnyFolder(void);

// --- Slot writes ---------------------------------------------------------------------

// Checksums and writes a slot record (the demo record is never written).
void fileWriteSave(save_data *save);
// The default record, checksummed and written.
void fileResetSave(save_data *save);
void fileBuildWriteNewSave(s32 folder);
// Writes save2 as the new copy of save1's folder (save1 may be null).
void fileOverwriteSaveSlotWithNewSave(save_data *save1, const save_data *save2);
void fileWriteSmallSave(smallSave *save);
s32 fileGameVekProbe(void);

// --- Front-end helpers (current folder = selected_folder_num) ----------------------

void fileSetCurrentFolder(s32 foldernum);
void fileLoadSaveSettingsForSelectedFolder(void);
void deleteCurrentSelectedFolder(void);
void fileUpdateJarnInCurrentFolder(void);
s8 fileGetJarnForCurrentFolder(void);
s8 fileGetJarnForFolder(s32 folder);
void fileSetSelectedJarnTofolder(s32 folder, s32 jarn);
void set_selected_difficulty(s32 difficulty);
void set_solo_and_ptr_briefing(s32 stage);
// Copies the current folder's record, for a demo recording.
void sub_GAME_7F01D61C(save_data *savefile);
void set_selected_foldernum_and_copy_demo_eeprom(const save_data *eeprom);
void store_favorite_weapon_current_player(s32 right, s32 left);
// Records a finished mission in the current folder.
void end_of_mission_briefing(void);
// "qv: mission end: levelid=%d all_objectives_complete=%d".
void portMissionEndLog(s32 stage, s32 allcomplete);
// The K42 sliders while the K42 difficulty is played, else 1.0 (the
// reaction speed 0): the guards' health, damage and accuracy multipliers and
// their reaction speed.
f32 get_k42_reaction_speed(void);
f32 get_k42_health_mod(void);
f32 get_k42_damage_mod(void);
f32 get_k42_accuracy_mod(void);
