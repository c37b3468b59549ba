// Save folders and progress. saves[0..4] mirror the five EEPROM slots and
// every change is written at once; saves[5] is the demo record, which only
// lives in memory.
#include "game/files/savefile.h"

#include "debugmenu.h"
#include "game/level/lvl.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menuopts.h"
#include "game/player/player.h"
#include "port_console.h"
#include "port_eeprom.h"
#include "port_settings.h"

#include <stddef.h>
#include <string.h>

// Keeps each folder's best times, cheats and settings in a checksummed record. A progress or
// settings update edits a copy, which goes to a free slot before the old slot is blanked; a
// generation number in the flags tells two copies apart after an interruption. fileValidateSaves
// has to run first, because it reads the slots, settles duplicates and creates missing folders.
// Which stages are open is not stored but worked out from the times. The functions near the end
// act on the selected folder, and the debriefing feeds finished missions back into its record.
static_assert(sizeof(save_data) == SAVE_RECORD_BYTES, "a save folder is 96 bytes");
static_assert(offsetof(save_data, completion_bitflags) == 8, "checksums come first");
static_assert(offsetof(save_data, options) == 12, "options at offset 12");
static_assert(offsetof(save_data, times) == 18, "times at offset 18");
static_assert(sizeof(smallSave) == SAVE_HEADER_BYTES, "the header is 32 bytes");
static_assert(SAVE_SLOT_BLOCKS * EEPROM_BLOCK_SIZE == SAVE_RECORD_BYTES, "a slot is whole blocks");
static_assert(SAVE_SLOTS_BLOCK * EEPROM_BLOCK_SIZE + SAVE_SLOT_COUNT * SAVE_RECORD_BYTES == EEPROM_BYTES,
              "the slots fill the image");

#define SAVE_CHECKSUM_SKIP 8  // the checksum words themselves

// Records are recognised by address: a pointer to one of the first five entries can be written to
// the EEPROM, a copy elsewhere cannot.
save_data saves[SAVE_RECORD_COUNT];
// The look chosen for each folder, perhaps not saved yet; fileUpdateSelectedJarnInSave compares it
// with the record and stores a difference.
s8 save_selected_jarn[SAVE_FOLDER_COUNT];

// While set, the unlock-all option is ignored so that callers read what a
// folder has really earned.
static s32 sPortRawSave;

static bool unlockAllActive(void) { return !sPortRawSave && portUnlockAll(); }

static bool folderIsSlotFolder(s32 folder) { return folder >= 0 && folder < SAVE_FOLDER_COUNT; }

static s32 slotIndexOf(const save_data *save) {
    for (s32 i = 0; i < SAVE_SLOT_COUNT; i++) {
        if (save == &saves[i]) return i;
    }
    return -1;
}

// --- Checksums and default records ---------------------------------------------------

static void recordChecksum(const void *rec, size_t len, s32 sum[2]) {
    const u8 *p = (const u8 *)rec;
    // The sums start past the two checksum words, so storing them in the record does not change
    // what they cover.
    fileGenerateCRC(p + SAVE_CHECKSUM_SKIP, p + len, sum);
}

// Has to follow the last change to the record, or saveChecksumsOk fails at the next start and
// fileValidateSaves blanks the slot.
static void saveSetChecksums(save_data *save) {
    s32 sum[2];
    recordChecksum(save, sizeof *save, sum);
    save->chksum1 = sum[0];
    save->chksum2 = sum[1];
}

static bool saveChecksumsOk(const save_data *save) {
    s32 sum[2];
    recordChecksum(save, sizeof *save, sum);
    return save->chksum1 == sum[0] && save->chksum2 == sum[1];
}

// The result is marked empty, so in a slot it counts as free; saveNewForFolder clears the mark to
// make a usable record.
static void saveDefault(save_data *save) {
    memset(save, 0, sizeof *save);
    save->completion_bitflags = SAVE_FLAG_EMPTY;
    save->music_vol = SAVE_VOLUME_DEFAULT;
    save->sfx_vol = SAVE_VOLUME_DEFAULT;
    save->options = SAVE_OPT_DEFAULT;
}

// A folder's fresh record: the default record in use, with the folder
// number as folder and as hero look, generation 0.
static void saveNewForFolder(save_data *save, s32 folder) {
    saveDefault(save);
    // Drops the empty mark and puts the generation at 0; the two setters below then fill only
    // their own bits.
    save->completion_bitflags = 0;
    fileSetSaveFoldernum(save, folder);
    fileSetSelectedJarn(save, folder);
}

// The folder's record, or a fresh one for it.
static void saveCopyOrNew(s32 folder, save_data *out) {
    const save_data *save = fileGetSaveForFoldernum(folder);
    if (save) *out = *save;
    else saveNewForFolder(out, folder);
}

// --- Record accessors ----------------------------------------------------------------

s32 fileGetSaveFolder(const save_data *save) { return save->completion_bitflags & SAVE_FLAG_FOLDER_MASK; }

void fileSetSaveFoldernum(save_data *save, s32 folder) {
    save->completion_bitflags =
        (u8)((save->completion_bitflags & ~SAVE_FLAG_FOLDER_MASK) | (folder & SAVE_FLAG_FOLDER_MASK));
}

s32 fileGetSaveFlagSlot(const save_data *save) {
    return (save->completion_bitflags & SAVE_FLAG_SLOT_MASK) >> SAVE_FLAG_SLOT_SHIFT;
}

void fileResetSaveFlagSlot(save_data *save) { save->completion_bitflags &= (u8)~SAVE_FLAG_SLOT_MASK; }

static void saveSetFlagSlot(save_data *save, s32 generation) {
    fileResetSaveFlagSlot(save);
    save->completion_bitflags |= (u8)((generation << SAVE_FLAG_SLOT_SHIFT) & SAVE_FLAG_SLOT_MASK);
}

s32 fileGetSelectedJarn(const save_data *save) {
    return (save->completion_bitflags & SAVE_FLAG_JARN_MASK) >> SAVE_FLAG_JARN_SHIFT;
}

void fileSetSelectedJarn(save_data *save, s32 jarn) {
    save->completion_bitflags = (u8)((save->completion_bitflags & ~SAVE_FLAG_JARN_MASK) |
                                     ((jarn << SAVE_FLAG_JARN_SHIFT) & SAVE_FLAG_JARN_MASK));
}

s32 fileGetSaveFlagDoReset(const save_data *save) { return (save->completion_bitflags & SAVE_FLAG_EMPTY) != 0; }

void fileSetSaveFlagDoReset(save_data *save, s32 on) {
    if (on) save->completion_bitflags |= SAVE_FLAG_EMPTY;
    else save->completion_bitflags &= (u8)~SAVE_FLAG_EMPTY;
}

// Time k = difficulty * 20 + stage is bits 10k..10k+9 of times, read as one
// big-endian bit string; three bytes always hold it (the last k ends at bit
// 599 of 608).
static s32 timeBitShift(s32 k, s32 *byte) {
    // For k = 3 the time starts at bit 30, so the window begins at byte 3 and the shift is 24 - 10
    // - 6 = 8: the value is the last two bits of byte 3 and the whole of byte 4.
    s32 bit = k * SAVE_TIME_BITS;
    *byte = bit >> 3;
    return 24 - SAVE_TIME_BITS - (bit & 7);
}

static u32 timesWindow(const u8 *t, s32 byte) { return ((u32)t[byte] << 16) | ((u32)t[byte + 1] << 8) | t[byte + 2]; }

static s32 timesRead(const u8 *t, s32 k) {
    s32 byte;
    s32 shift = timeBitShift(k, &byte);
    return (s32)((timesWindow(t, byte) >> shift) & SAVE_TIME_MAX);
}

static void timesWrite(u8 *t, s32 k, s32 value) {
    s32 byte;
    s32 shift = timeBitShift(k, &byte);
    u32 w = timesWindow(t, byte);
    // Only the ten bits of this time are replaced; neighbouring times that share the three bytes
    // go back unchanged.
    w = (w & ~((u32)SAVE_TIME_MAX << shift)) | (((u32)value & SAVE_TIME_MAX) << shift);
    t[byte] = (u8)(w >> 16);
    t[byte + 1] = (u8)(w >> 8);
    t[byte + 2] = (u8)w;
}

// Times lie by difficulty first: stage 4 on the second difficulty is 1 * 20 + 4 = 24.
static s32 timeIndex(s32 difficulty, s32 levelid) { return difficulty * (s32)SP_LEVEL_MAX + levelid; }

static bool stageInRange(s32 levelid) { return levelid >= 0 && levelid < SP_LEVEL_MAX; }

// The record has the K42 difficulty: its flag, or a Prime Agent time everywhere.
static bool saveK42Earned(const save_data *save) {
    if (save->flag_K42 & 1) return true;
    for (s32 s = 0; s < SP_LEVEL_MAX; s++) {
        if (timesRead(save->times, timeIndex(DIFFICULTY_00, s)) == 0) return false;
    }
    return true;
}

s32 fileGetSaveStageDifficultyTime(const save_data *save, s32 levelid, s32 difficulty) {
    if (!save || !stageInRange(levelid) || difficulty < DIFFICULTY_AGENT || difficulty > DIFFICULTY_K42) return 0;
    // No K42 time is stored: the difficulty counts as done everywhere once earned.
    if (difficulty == DIFFICULTY_K42) return saveK42Earned(save) ? SAVE_TIME_MAX : 0;
    return timesRead(save->times, timeIndex(difficulty, levelid));
}

void fileSetDifficultyStageTime(save_data *save, s32 levelid, s32 difficulty, s32 newtime) {
    // Unlike the reader, this refuses DIFFICULTY_K42: its row would lie past the 60 stored times.
    if (!save || !stageInRange(levelid) || difficulty < DIFFICULTY_AGENT || difficulty > DIFFICULTY_00) return;
    // 0 in the record means not completed, so a finished stage must be stored as something else.
    if (newtime <= 0) newtime = SAVE_TIME_ZERO_STORED;
    if (newtime > SAVE_TIME_MAX) newtime = SAVE_TIME_MAX;
    timesWrite(save->times, timeIndex(difficulty, levelid), newtime);
}

void fileCheckSaveStageDifficultyTime(save_data *save, s32 levelid, s32 difficulty, s32 newtime) {
    if (difficulty == DIFFICULTY_K42) return;
    // A 0 here is a missing time rather than a fast one, hence the separate test before the
    // comparison.
    s32 best = fileGetSaveStageDifficultyTime(save, levelid, difficulty);
    if (best == 0 || newtime < best) fileSetDifficultyStageTime(save, levelid, difficulty, newtime);
}

s32 fileGetSaveStageCompletedForDifficulty(const save_data *save, s32 levelid, s32 difficulty) {
    return fileGetSaveStageDifficultyTime(save, levelid, difficulty) != 0;
}

void fileInitializeAllTimes(save_data *save) {
    if (save) memset(save->times, 0, sizeof save->times);
}

// Cheat n is bit n & 7 of the n / 8th cheat byte (n below 20).
static u8 *cheatByte(save_data *save, s32 cheat) {
    // For cheat 11 this picks the second byte, 11 >> 3 = 1, and the caller uses bit 11 & 7 = 3.
    // The number must be range-checked first.
    u8 *bytes[] = {&save->unlocked_cheats_1, &save->unlocked_cheats_2, &save->unlocked_cheats_3};
    return bytes[cheat >> 3];
}

static u8 cheatByteValue(const save_data *save, s32 cheat) {
    const u8 bytes[] = {save->unlocked_cheats_1, save->unlocked_cheats_2, save->unlocked_cheats_3};
    return bytes[cheat >> 3];
}

s32 fileGetIsCheatUnlocked(const save_data *save, s32 cheat) {
    // Comes before the argument checks, so with the option on even a null record reports the cheat
    // as unlocked.
    if (unlockAllActive()) return 1;
    if (!save || cheat < 0 || cheat >= SAVE_CHEAT_COUNT) return 0;
    return (cheatByteValue(save, cheat) >> (cheat & 7)) & 1;
}

s32 portFileGetIsCheatUnlockedRaw(const save_data *save, s32 cheat) {
    // The earlier value is put back rather than 0, so a caller that had already set sPortRawSave
    // keeps it set.
    s32 was = sPortRawSave;
    sPortRawSave = 1;
    s32 r = fileGetIsCheatUnlocked(save, cheat);
    sPortRawSave = was;
    return r;
}

void fileSetSaveCheatUnlocked(save_data *save, s32 cheat) {
    if (!save || cheat < 0 || cheat >= SAVE_CHEAT_COUNT) return;
    *cheatByte(save, cheat) |= (u8)(1 << (cheat & 7));
}

// --- Slot writes -----------------------------------------------------------------------

void fileWriteSave(save_data *save) {
    s32 slot = slotIndexOf(save);
    // The demo record and records on a caller's stack are left alone here, checksums included.
    if (slot < 0) return;
    saveSetChecksums(save);
    joyGameVekLongWrite((u8)(SAVE_SLOTS_BLOCK + slot * SAVE_SLOT_BLOCKS), (u8 *)save, SAVE_RECORD_BYTES);
}

void fileResetSave(save_data *save) {
    if (!save) return;
    saveDefault(save);
    // Needed for a record outside the slots, for which fileWriteSave returns before it sets any
    // checksum.
    saveSetChecksums(save);
    fileWriteSave(save);
}

void fileWriteSmallSave(smallSave *save) {
    s32 sum[2];
    recordChecksum(save, sizeof *save, sum);
    save->chksum1 = sum[0];
    save->chksum2 = sum[1];
    joyGameVekLongWrite(SAVE_HEADER_BLOCK, (u8 *)save, SAVE_HEADER_BYTES);
}

s32 fileGameVekProbe(void) { return joyGameVekProbe(); }

// Gives the number of the first free slot, not of a folder, or -1 when every slot is in use.
s32 fileGetSaveFlagDoReset_any_folder(void) {
    for (s32 i = 0; i < SAVE_SLOT_COUNT; i++) {
        if (fileGetSaveFlagDoReset(&saves[i])) return i;
    }
    return -1;
}

// Does not look for an existing record of the folder, so it must only be called when there is
// none; a second call would leave two copies with generation 0.
void fileBuildWriteNewSave(s32 folder) {
    s32 slot = fileGetSaveFlagDoReset_any_folder();
    if (slot < 0) return;
    saveNewForFolder(&saves[slot], folder);
    fileWriteSave(&saves[slot]);
}

// The new copy goes to a free slot before the old one is blanked, so that a
// crash between the two writes leaves both, and the generation picks the new.
void fileOverwriteSaveSlotWithNewSave(save_data *save1, const save_data *save2) {
    if (!save2) return;
    s32 slot = fileGetSaveFlagDoReset_any_folder();
    // Four folders with one record each leave one of the five slots free. Should none be free, the
    // old record stays in force and the change is lost apart from the log line.
    if (slot < 0) {
        portConLogf("qv: save: folder %d write DROPPED - no free eeprom slot (vek=%d)\n", fileGetSaveFolder(save2),
                    fileGameVekProbe());
        return;
    }
    // One more than the old copy, wrapping at SAVE_GENERATIONS; fileValidateSaves looks for
    // exactly this step to tell new from old.
    s32 generation = save1 ? (fileGetSaveFlagSlot(save1) + 1) % SAVE_GENERATIONS : 0;
    save_data *dst = &saves[slot];
    memmove(dst, save2, sizeof *dst);
    // save2 may carry another record's generation or an empty mark; left in, the mark would make
    // the fresh slot count as free.
    dst->completion_bitflags &= (u8) ~(SAVE_FLAG_SLOT_MASK | SAVE_FLAG_EMPTY);
    saveSetFlagSlot(dst, generation);
    fileWriteSave(dst);
    // Blanking releases the old slot for the next update. The test against dst keeps the new
    // record alive when save1 was itself the free slot chosen.
    if (save1 && save1 != dst && slotIndexOf(save1) >= 0) fileResetSave(save1);
}

// --- Folders -------------------------------------------------------------------------

s32 fileIsFolderValid(s32 folder) { return folderIsSlotFolder(folder) || folder == SAVE_DEMO_FOLDER; }

// The pointer leads into saves and is good only until the next update of the folder, which moves
// the record to another slot and blanks this one; fetch it again afterwards. A null result means
// the folder has no record.
save_data *fileGetSaveForFoldernum(s32 folder) {
    if (folderIsSlotFolder(folder)) {
        for (s32 i = 0; i < SAVE_SLOT_COUNT; i++) {
            if (!fileGetSaveFlagDoReset(&saves[i]) && fileGetSaveFolder(&saves[i]) == folder) return &saves[i];
        }
    }
    if (folder == SAVE_DEMO_FOLDER) return &saves[SAVE_DEMO_RECORD];
    return nullptr;
}

static bool headerValid(const smallSave *header) {
    s32 sum[2];
    recordChecksum(header, sizeof *header, sum);
    return header->chksum1 == sum[0] && header->chksum2 == sum[1] && header->data[0] == SAVE_HEADER_MARK;
}

// The steps depend on each other: damaged slots are blanked first, then duplicates, and only then
// are missing folders created, since that needs free slots and a correct view of which folders
// exist.
void fileValidateSaves(void) {
    if (!fileGameVekProbe()) return;

    smallSave header;
    joyGameVekLongRead(SAVE_HEADER_BLOCK, (u8 *)&header, SAVE_HEADER_BYTES);
    if (!headerValid(&header)) {
        memset(&header, 0, sizeof header);
        header.data[0] = SAVE_HEADER_MARK;
        fileWriteSmallSave(&header);
    }

    joyGameVekLongRead(SAVE_SLOTS_BLOCK, (u8 *)saves, SAVE_SLOT_COUNT * SAVE_RECORD_BYTES);
    for (s32 i = 0; i < SAVE_SLOT_COUNT; i++) {
        save_data *save = &saves[i];
        // A slot holding no folder 0-3 would never be freed again.
        bool stray = !fileGetSaveFlagDoReset(save) && !folderIsSlotFolder(fileGetSaveFolder(save));
        if (!saveChecksumsOk(save) || stray) fileResetSave(save);
    }

    // Of two copies of a folder the later one wins only when its generation
    // is the next one.
    for (s32 folder = 0; folder < SAVE_FOLDER_COUNT; folder++) {
        s32 kept = -1;
        for (s32 i = 0; i < SAVE_SLOT_COUNT; i++) {
            if (fileGetSaveFlagDoReset(&saves[i]) || fileGetSaveFolder(&saves[i]) != folder) continue;
            if (kept < 0) {
                kept = i;
                continue;
            }
            // Generation 0 follows SAVE_GENERATIONS - 1, so the order survives the wrap. If the
            // later slot does not hold the next generation, for instance when both are equal, the
            // lower slot stays.
            s32 next = (fileGetSaveFlagSlot(&saves[kept]) + 1) % SAVE_GENERATIONS;
            if (fileGetSaveFlagSlot(&saves[i]) == next) {
                fileResetSave(&saves[kept]);
                kept = i;
            } else {
                fileResetSave(&saves[i]);
            }
        }
    }

    for (s32 folder = 0; folder < SAVE_FOLDER_COUNT; folder++) {
        if (!fileGetSaveForFoldernum(folder)) fileBuildWriteNewSave(folder);
    }
    for (s32 folder = 0; folder < SAVE_FOLDER_COUNT; folder++) {
        const save_data *save = fileGetSaveForFoldernum(folder);
        if (save) save_selected_jarn[folder] = (s8)fileGetSelectedJarn(save);
    }
}

void fileUnlockStageInFolderAtDifficulty(s32 folder, s32 levelid, s32 difficulty, s32 newtime) {
    // Only the four folders are written: a demo's record must never reach a slot.
    if (!folderIsSlotFolder(folder)) return;
    save_data *save = fileGetSaveForFoldernum(folder);
    save_data copy;
    saveCopyOrNew(folder, &copy);
    // For DIFFICULTY_K42 this stores nothing, but the loop below still completes the three stored
    // difficulties.
    fileCheckSaveStageDifficultyTime(&copy, levelid, difficulty, newtime);
    // Completing a stage completes it at every easier difficulty.
    for (s32 d = DIFFICULTY_AGENT; d < difficulty && d <= DIFFICULTY_00; d++) {
        // Goes through the same comparison, so a time already there survives unless it is longer
        // than SAVE_TIME_EASIER_DONE.
        fileCheckSaveStageDifficultyTime(&copy, levelid, d, SAVE_TIME_EASIER_DONE);
    }
    fileOverwriteSaveSlotWithNewSave(save, &copy);
}

static bool debugUnlocksStage(s32 difficulty) {
    return get_debug_enable_all_levels_flag() ||
           (get_debug_enable_agent_levels_flag() && difficulty == DIFFICULTY_AGENT);
}

static bool hasTime(const save_data *save, s32 levelid, s32 difficulty) {
    return fileGetSaveStageDifficultyTime(save, levelid, difficulty) != 0;
}

// A stored time outranks the locks on single stages, so it is tested before the two special cases;
// after those, the first rule that fits unlocks the stage.
STAGESTATUS fileIsStageUnlockedAtDifficulty(s32 folder, s32 levelid, s32 difficulty) {
    if (!fileIsFolderValid(folder) || !stageInRange(levelid) || difficulty < DIFFICULTY_AGENT ||
        difficulty > DIFFICULTY_K42) {
        return STAGESTATUS_LOCKED;
    }
    if (unlockAllActive()) return STAGESTATUS_COMPLETED;
    const save_data *save = fileGetSaveForFoldernum(folder);
    if (!save) {
        if (levelid == SP_LEVEL_FIRST || debugUnlocksStage(difficulty)) return STAGESTATUS_UNLOCKED;
        return STAGESTATUS_LOCKED;
    }
    if (hasTime(save, levelid, difficulty)) return STAGESTATUS_COMPLETED;
    // With a record, these combinations never count as merely unlocked; a time, such as one filled
    // in by finishing a harder difficulty, makes them completed.
    if ((levelid == SP_LEVEL_AZTEC && difficulty == DIFFICULTY_AGENT) ||
        (levelid == SP_LEVEL_EGYPT && difficulty <= DIFFICULTY_SECRET)) {
        return STAGESTATUS_LOCKED;
    }
    if (levelid == SP_LEVEL_FIRST) return STAGESTATUS_UNLOCKED;
    // Looks for one difficulty, this or harder, at which every earlier stage is done. Once K42 is
    // earned its row reads as done throughout, so the search succeeds there at the latest.
    for (s32 d = difficulty; d <= DIFFICULTY_K42; d++) {
        bool all = true;
        for (s32 s = 0; s < levelid && all; s++) all = hasTime(save, s, d);
        if (all) return STAGESTATUS_UNLOCKED;
    }
    // Up to Cradle the stage just before is enough: finishing stage 4 on Secret opens stage 5 on
    // Agent and Secret.
    if (difficulty <= DIFFICULTY_00 && levelid <= SP_LEVEL_CRADLE) {
        for (s32 d = difficulty; d <= DIFFICULTY_K42; d++) {
            if (hasTime(save, levelid - 1, d)) return STAGESTATUS_UNLOCKED;
        }
    }
    if (difficulty == DIFFICULTY_K42) return STAGESTATUS_LOCKED;
    // The rules that remain need every stage up to Cradle done on Agent.
    for (s32 s = 0; s <= SP_LEVEL_CRADLE; s++) {
        if (!hasTime(save, s, DIFFICULTY_AGENT)) return STAGESTATUS_LOCKED;
    }
    // The stage itself is then climbed one difficulty at a time: Secret needs its Agent time, 00
    // needs both lower ones.
    switch (difficulty) {
    case DIFFICULTY_AGENT:
        return STAGESTATUS_UNLOCKED;
    case DIFFICULTY_SECRET:
        return hasTime(save, levelid, DIFFICULTY_AGENT) ? STAGESTATUS_UNLOCKED : STAGESTATUS_LOCKED;
    default:
        return (hasTime(save, levelid, DIFFICULTY_AGENT) && hasTime(save, levelid, DIFFICULTY_SECRET))
                   ? STAGESTATUS_UNLOCKED
                   : STAGESTATUS_LOCKED;
    }
}

// Scans down from the last stage and accepts any difficulty that is not locked. 0 is both the
// first stage and the answer for a folder without a record.
s32 fileGetHighestStageUnlockedForFolder(s32 folder) {
    if (!fileGetSaveForFoldernum(folder)) return 0;
    for (s32 s = SP_LEVEL_MAX - 1; s >= 0; s--) {
        for (s32 d = DIFFICULTY_AGENT; d <= DIFFICULTY_K42; d++) {
            if (fileIsStageUnlockedAtDifficulty(folder, s, d) != STAGESTATUS_LOCKED) return s;
        }
    }
    return 0;
}

s32 fileGetHighestStageUnlockedAnyFolder(void) {
    s32 best = 0;
    for (s32 folder = 0; folder < SAVE_FOLDER_COUNT; folder++) {
        s32 s = fileGetHighestStageUnlockedForFolder(folder);
        if (s > best) best = s;
    }
    return best;
}

// Difficulty outranks stage: with stage 12 done on Agent, stage 3 on DIFFICULTY_00 and K42 not
// earned, the answer is stage 3 at DIFFICULTY_00. Both results are -1 when nothing is done, and
// either pointer may be null.
void fileGetHighestStageDifficultyCompletedForFolder(s32 folder, s32 *stage, s32 *difficulty) {
    s32 foundStage = -1, foundDifficulty = -1;
    const save_data *save = fileGetSaveForFoldernum(folder);
    for (s32 d = DIFFICULTY_K42; save && d >= DIFFICULTY_AGENT && foundStage < 0; d--) {
        for (s32 s = SP_LEVEL_MAX - 1; s >= 0; s--) {
            if (hasTime(save, s, d)) {
                foundStage = s;
                foundDifficulty = d;
                break;
            }
        }
    }
    if (stage) *stage = foundStage;
    if (difficulty) *difficulty = foundDifficulty;
}

// Judged by stored times, so the unlock-all option does not make an untouched folder look used.
static bool folderCompletedAnything(s32 folder) {
    s32 stage, difficulty;
    fileGetHighestStageDifficultyCompletedForFolder(folder, &stage, &difficulty);
    return stage >= 0;
}

// Goes through the unlock rules, so with the unlock-all option active every valid folder and stage
// counts as completed.
static bool stageCompleted(s32 folder, s32 levelid, s32 difficulty) {
    return fileIsStageUnlockedAtDifficulty(folder, levelid, difficulty) == STAGESTATUS_COMPLETED;
}

s32 fileIsCradleCompletedForFolder(s32 folder) {
    return stageCompleted(folder, SP_LEVEL_CRADLE, DIFFICULTY_AGENT) ||
           stageCompleted(folder, SP_LEVEL_CRADLE, DIFFICULTY_SECRET) ||
           stageCompleted(folder, SP_LEVEL_CRADLE, DIFFICULTY_00);
}

s32 fileIsAztecCompletedOnSecretOr00ForFolder(s32 folder) {
    return stageCompleted(folder, SP_LEVEL_AZTEC, DIFFICULTY_SECRET) ||
           stageCompleted(folder, SP_LEVEL_AZTEC, DIFFICULTY_00);
}

s32 fileIsEgyptCompletedOn00ForFolder(s32 folder) { return stageCompleted(folder, SP_LEVEL_EGYPT, DIFFICULTY_00); }

static s32 anyFolder(s32 (*check)(s32 folder)) {
    for (s32 folder = 0; folder < SAVE_FOLDER_COUNT; folder++) {
        if (check(folder)) return 1;
    }
    return 0;
}

s32 fileIsCradleCompletedAnyFolder(void) { return anyFolder(fileIsCradleCompletedForFolder); }
s32 check_aztec_completed_any_folder_secret_00(void) { return anyFolder(fileIsAztecCompletedOnSecretOr00ForFolder); }
s32 fileIsEgyptCompletedOn00AnyFolder(void) { return anyFolder(fileIsEgyptCompletedOn00ForFolder); }

s32 fileIsK42ModeUnlocked(s32 folder) {
    if (unlockAllActive()) return 1;
    const save_data *save = fileGetSaveForFoldernum(folder);
    return save && saveK42Earned(save);
}

static bool k42Played(void) { return lvlGetSelectedDifficulty() == DIFFICULTY_K42; }

f32 get_k42_reaction_speed(void) { return k42Played() ? slider_K42_mode_reaction : 0.0f; }
f32 get_k42_health_mod(void) { return k42Played() ? slider_K42_mode_health : 1.0f; }
f32 get_k42_damage_mod(void) { return k42Played() ? slider_K42_mode_damage : 1.0f; }
f32 get_k42_accuracy_mod(void) { return k42Played() ? slider_K42_mode_accuracy : 1.0f; }

void fileSaveFolderUnlockCheat(s32 folder, s32 cheat) {
    if (!folderIsSlotFolder(folder) || cheat < 0 || cheat >= SAVE_CHEAT_COUNT) return;
    save_data *save = fileGetSaveForFoldernum(folder);
    // The raw reading is essential: with unlock-all active the ordinary one would report every
    // cheat as held, and the earned one would never be stored.
    if (save && portFileGetIsCheatUnlockedRaw(save, cheat)) return;
    save_data copy;
    saveCopyOrNew(folder, &copy);
    fileSetSaveCheatUnlocked(&copy, cheat);
    fileOverwriteSaveSlotWithNewSave(save, &copy);
}

// A deletion rewrites the folder's own slot in place.
void fileDeleteSaveForFolder(s32 folder) {
    if (!folderIsSlotFolder(folder)) return;
    save_data *save = fileGetSaveForFoldernum(folder);
    if (!save || !folderCompletedAnything(folder)) return;
    // Times, cheats and settings all return to their defaults. The generation can restart at 0
    // because validation leaves no second copy of the folder to compare it with.
    saveNewForFolder(save, folder);
    save_selected_jarn[folder] = 0;
    fileWriteSave(save);
}

void fileCopyFolderToFirstFree(s32 folder) {
    if (!folderIsSlotFolder(folder)) return;
    const save_data *source = fileGetSaveForFoldernum(folder);
    if (!source || !folderCompletedAnything(folder)) return;
    for (s32 target = 0; target < SAVE_FOLDER_COUNT; target++) {
        save_data *old = fileGetSaveForFoldernum(target);
        // The source folder has completed something, so this test passes over it too. If all four
        // folders are in use, nothing is copied.
        if (old && folderCompletedAnything(target)) continue;
        save_data copy = *source;
        // Renumbered before the write; otherwise the slot would be a second copy of the source
        // folder, and one of the two would be blanked at the next validation.
        fileSetSaveFoldernum(&copy, target);
        save_selected_jarn[target] = 0;
        fileOverwriteSaveSlotWithNewSave(old, &copy);
        return;
    }
}

void fileUpdateSelectedJarnInSave(s32 folder) {
    if (!folderIsSlotFolder(folder)) return;
    save_data *save = fileGetSaveForFoldernum(folder);
    if (!save || save_selected_jarn[folder] == fileGetSelectedJarn(save)) return;
    save_data copy = *save;
    fileSetSelectedJarn(&copy, save_selected_jarn[folder]);
    fileOverwriteSaveSlotWithNewSave(save, &copy);
}

void fileCopySave(s32 folder, save_data *out_save) {
    if (!out_save) return;
    const save_data *save = fileGetSaveForFoldernum(folder);
    if (save) *out_save = *save;
    else saveDefault(out_save);
}

void fileCopyDemoSaveToRamRomSave(const save_data *save) {
    if (save && selected_folder_num == SAVE_DEMO_FOLDER) memmove(&saves[SAVE_DEMO_RECORD], save, sizeof *save);
}

void fileResetRamRomSave(void) { saveDefault(&saves[SAVE_DEMO_RECORD]); }

// --- Settings kept in a folder -------------------------------------------------------------

#define SAVE_VOLUME_SHIFT 7  // 16-bit volume / 128 is the stored byte

// Clamped because a volume outside 0 to 32,767 would not fit the byte. volumeRaw gives back a
// value that stores as the same byte: 200 becomes 25,600 + 100 = 25,700, and 25,700 >> 7 is 200
// again.
static u8 volumeByte(s32 raw) {
    s32 v = raw >> SAVE_VOLUME_SHIFT;
    return (u8)(v < 0 ? 0 : v > 255 ? 255 : v);
}

// 255 comes back as 32,767.
static s32 volumeRaw(u8 v) { return ((s32)v << SAVE_VOLUME_SHIFT) + v / 2; }

// Fills in the settings fields of the record and writes nothing to the EEPROM;
// fileClearSavefileForFolder does the storing.
void fileSaveSettingsForFolder(save_data *save) {
    if (!save) return;
    s32 music = get_mTrack2Vol();
    s32 sfx = call_sndGetSfxSlotFirstNaturalVolume();
    save->music_vol = volumeByte(music);
    save->sfx_vol = volumeByte(sfx);
    portAdoptSaveVolumes(music, sfx, 0);

    u16 o = 0;
    if (get_cur_player_look_vertical_inverted()) o |= SAVE_OPT_LOOK_INVERTED;
    if (cur_player_get_autoaim()) o |= SAVE_OPT_AUTOAIM;
    if (cur_player_get_aim_control()) o |= SAVE_OPT_AIM_CONTROL;
    if (cur_player_get_sight_onscreen_control()) o |= SAVE_OPT_SIGHT_ONSCREEN;
    if (cur_player_get_lookahead()) o |= SAVE_OPT_LOOKAHEAD;
    if (cur_player_get_ammo_onscreen_setting()) o |= SAVE_OPT_AMMO_ONSCREEN;
    s32 screen = cur_player_get_screen_setting();
    if (screen == 1) o |= SAVE_OPT_SCREEN_MODE_1;
    else if (screen == 2) o |= SAVE_OPT_SCREEN_MODE_2;
    if (get_screen_ratio()) o |= SAVE_OPT_WIDE_RATIO;
    o |= (u16)((cur_player_get_stored_control_type() << SAVE_OPT_STYLE_SHIFT) & SAVE_OPT_STYLE_MASK);
    save->options = o;
}

void fileLoadSettingsForFolder(s32 folder) {
    const save_data *save = fileGetSaveForFoldernum(folder);
    if (!save) return;
    // A demo plays with the folder's options but leaves the player's settings alone.
    bool demo = save == &saves[SAVE_DEMO_RECORD];
    if (!demo) portAdoptSaveVolumes(volumeRaw(save->music_vol), volumeRaw(save->sfx_vol), 1);
    portApplyStoredVolumes();

    u16 o = save->options;
    cur_player_set_control_type(getPlayerCount() == 1 ? (o & SAVE_OPT_STYLE_MASK) >> SAVE_OPT_STYLE_SHIFT : 0);
    set_cur_player_look_vertical_inverted((o & SAVE_OPT_LOOK_INVERTED) != 0);
    cur_player_set_autoaim((o & SAVE_OPT_AUTOAIM) != 0);
    cur_player_set_aim_control((o & SAVE_OPT_AIM_CONTROL) != 0);
    cur_player_set_sight_onscreen_control((o & SAVE_OPT_SIGHT_ONSCREEN) != 0);
    cur_player_set_lookahead((o & SAVE_OPT_LOOKAHEAD) != 0);
    cur_player_set_ammo_onscreen_setting((o & SAVE_OPT_AMMO_ONSCREEN) != 0);
    if (!demo) {
        portPlayerOptsAdoptLive(1);
        portPlayerOptsApply();
    }
    // The second mode is tested first, so it wins if a record has both bits.
    cur_player_set_screen_setting((o & SAVE_OPT_SCREEN_MODE_2) ? 2 : (o & SAVE_OPT_SCREEN_MODE_1) ? 1 : 0);
    s32 wide = (o & SAVE_OPT_WIDE_RATIO) != 0;
    set_screen_ratio(wide);
    if (!demo) {
        // A configured value of 0 or more overrides the folder's ratio; with a negative one the
        // folder's ratio stays and is passed to portHudWideAdopt.
        s32 cfg = portHudWideCfg();
        if (cfg >= 0) set_screen_ratio(cfg);
        else portHudWideAdopt(wide);
    }
}

// Despite the name, progress is kept: times and cheats are copied over, and only the options and
// volumes are refreshed from the current settings.
void fileClearSavefileForFolder(s32 folder) {
    if (!folderIsSlotFolder(folder)) return;
    save_data *save = fileGetSaveForFoldernum(folder);
    save_data copy;
    saveCopyOrNew(folder, &copy);
    fileSaveSettingsForFolder(&copy);
    // The copy still has the old checksums and flags, so it differs from the record only if a
    // setting changed; an unchanged folder costs no EEPROM write.
    if (!save || memcmp(&copy, save, sizeof copy) != 0) fileOverwriteSaveSlotWithNewSave(save, &copy);
}

// --- Front-end helpers -------------------------------------------------------------------

void fileSetCurrentFolder(s32 foldernum) { selected_folder_num = foldernum; }
void fileLoadSaveSettingsForSelectedFolder(void) { fileLoadSettingsForFolder(selected_folder_num); }
// Stores the current settings in the selected folder; fileDeleteSaveForFolder is the one that
// removes progress.
void deleteCurrentSelectedFolder(void) { fileClearSavefileForFolder(selected_folder_num); }
void fileUpdateJarnInCurrentFolder(void) { fileUpdateSelectedJarnInSave(selected_folder_num); }

// Every folder plays with the first look.
s8 fileGetJarnForCurrentFolder(void) { return 0; }
s8 fileGetJarnForFolder(s32) { return 0; }

void fileSetSelectedJarnTofolder(s32 folder, s32) {
    if (folderIsSlotFolder(folder)) save_selected_jarn[folder] = 0;
}

void set_selected_difficulty(s32 difficulty) {
    if (difficulty == DIFFICULTY_00 || difficulty == DIFFICULTY_K42) selected_difficulty = difficulty;
    else if (difficulty == DIFFICULTY_SECRET) selected_difficulty = DIFFICULTY_SECRET;
    else selected_difficulty = DIFFICULTY_AGENT;
}

void set_solo_and_ptr_briefing(s32 stage) {
    gamemode = GAMEMODE_SOLO;
    selected_stage = stage;
    // Stays -1 when no row matches, and end_of_mission_briefing then records nothing for the
    // mission. A row with folder_text_preset 0 ends the search early.
    briefingpage = -1;
    for (s32 i = 0; i < MISSION_FOLDER_SETUP_ROWS && mission_folder_setup_entries[i].folder_text_preset != 0; i++) {
        if (mission_folder_setup_entries[i].stage_id == stage) {
            briefingpage = i;
            return;
        }
    }
}

void sub_GAME_7F01D61C(save_data *savefile) { fileCopySave(selected_folder_num, savefile); }

void set_selected_foldernum_and_copy_demo_eeprom(const save_data *eeprom) {
    selected_folder_num_copy = selected_folder_num;
    selected_folder_num = SAVE_DEMO_FOLDER;
    // Has to come after the selection above, since the copy is refused unless the demo folder is
    // selected.
    fileCopyDemoSaveToRamRomSave(eeprom);
}

void store_favorite_weapon_current_player(s32 right, s32 left) {
    s32 p = get_cur_playernum();
    if (p < 0 || p >= FAVWEAPON_PLAYERS) return;
    array_favweapon[p][0] = right;
    array_favweapon[p][1] = left;
}

// The solo stage (play order) of a mission table row, or -1.
static s32 missionOfBriefingPage(s32 page) {
    if (page < 0 || page >= MISSION_FOLDER_SETUP_ROWS) return -1;
    s32 m = mission_folder_setup_entries[page].mission_num;
    return stageInRange(m) ? m : -1;
}

#define TICKS_PER_SECOND 60

void end_of_mission_briefing(void) {
    // Whole seconds, rounded down: 7,259 ticks give 120.
    s32 secs = getMissiontimer() / TICKS_PER_SECOND;
    s32 folder = selected_folder_num;
    s32 difficulty = selected_difficulty;
    s32 stage = missionOfBriefingPage(briefingpage);
    portConLogf("qv: debrief: briefingpage=%d stage=%d difficulty=%d cheats_active=%d folder=%d time=%ds\n",
                briefingpage, stage, difficulty, g_AppendCheatSinglePlayer, folder, secs);
    if (briefingpage < 0 || difficulty == DIFFICULTY_K42 || g_AppendCheatSinglePlayer) return;
    // Also turns the demo folder away, and bounds the two indices used for the target time below.
    if (stage < 0 || !folderIsSlotFolder(folder) || difficulty < DIFFICULTY_AGENT || difficulty > DIFFICULTY_00) return;

    fileUnlockStageInFolderAtDifficulty(folder, stage, difficulty, secs);
    portConLogf("qv: debrief: stage %d @ difficulty %d status=%d; aztec agent=%d secret=%d 00=%d (0 locked 1 "
                "unlocked 3 completed)\n",
                stage, difficulty, fileIsStageUnlockedAtDifficulty(folder, stage, difficulty),
                fileIsStageUnlockedAtDifficulty(folder, SP_LEVEL_AZTEC, DIFFICULTY_AGENT),
                fileIsStageUnlockedAtDifficulty(folder, SP_LEVEL_AZTEC, DIFFICULTY_SECRET),
                fileIsStageUnlockedAtDifficulty(folder, SP_LEVEL_AZTEC, DIFFICULTY_00));

    // A target of 0 means the stage has no cheat at this difficulty.
    s32 target = solo_target_time_array[stage][difficulty];
    // Meeting the target exactly counts: with a target of 120, 7,259 ticks earn the cheat and
    // 7,260 ticks, which make 121 seconds, do not. The record is fetched afresh because saving the
    // time moves it to another slot.
    if (target > 0 && target >= secs && !portFileGetIsCheatUnlockedRaw(fileGetSaveForFoldernum(folder), stage)) {
        // The cheat has the same number as the stage that earns it.
        fileSaveFolderUnlockCheat(folder, stage);
        g_NewCheatUnlocked = 1;
    } else {
        g_NewCheatUnlocked = 0;
    }
}

void portMissionEndLog(s32 stage, s32 allcomplete) {
    portConLogf("qv: mission end: levelid=%d all_objectives_complete=%d\n", stage, allcomplete);
}
