// The save device: a 512-byte EEPROM image held in memory and mirrored to
// Data/Saves/eeprom.bin next to the program, the save checksum, and the game's
// wrappers that pause controller polling around each transfer.
#pragma once

#include "console/eeprom.h"

// The seed of the save checksum. Images written by other programs validate
// only when they used the same value, so it is fixed at build time.
#ifndef QV_SAVE_CHECKSUM_SEED
#define QV_SAVE_CHECKSUM_SEED 0x3B9E4C1D8F2A6507ull
#endif

#define EEPROM_FILE_NAME "eeprom.bin"
#define EEPROM_SAVE_DIR "Data/Saves"
#define EEPROM_SAVE_PATH "Data/Saves/eeprom.bin"

// The checksum pair over the bytes [start, end), written to retval[0] and
// retval[1]; an empty range gives 0 and 0.
void fileGenerateCRC(const void *start, const void *end, s32 *retval);

// Reads the file into the image (on first use of any EEPROM call).
void eepromLoad(void);
// Writes the whole image to the file (after every write call).
void eepromFlush(void);
// Creates Data and Data/Saves when missing; false when they are not there after.
bool eepromEnsureDir(void);
// Recognises one big-endian record (checksums and the u16 at optionsoff,
// negative for none) and converts it to native order; 1 when converted.
int eepromImportRecord(u8 *rec, int len, int optionsoff);

// The game's wrappers: each pauses controller polling around the call.
s32 joyGameVekProbe(void);
s32 joyGameVekRead(u8 block, u8 *buffer);
s32 joyGameVekWrite(u8 block, u8 *buffer);
s32 joyGameVekLongRead(u8 block, u8 *buffer, int nbytes);
s32 joyGameVekLongWrite(u8 block, u8 *buffer, int nbytes);

// --- Test seams ------------------------------------------------------------------

// The folder taken as the program folder (null = the real one).
void eepromTestSetRoot(const char *dir);
// An unloaded all-zero image and both flags cleared.
void eepromResetForTest(void);
// The image in memory.
const u8 *eepromTestImage(void);
