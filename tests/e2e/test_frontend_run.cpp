// The front end from boot in a fresh program folder (no Data/Saves): the
// legal screen's save check writes the first save, the intro is skipped by
// the pad's A presses (QV_SKIPINTRO: every 40 polls from poll 80), the file
// select opens and a press chooses the folder under the cursor. 650 frames,
// one tick a frame.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include "game/files/savefile.h"
#include "port_eeprom.h"

#include <stdio.h>
#include <string.h>

#include <string>

namespace {

class FrontEndRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_SMALL_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

bool recordChecks(const unsigned char *rec, int len) {
    s32 sum[2], stored[2];
    fileGenerateCRC(rec + 8, rec + len, sum);
    memcpy(stored, rec, 8);
    return stored[0] == sum[0] && stored[1] == sum[1];
}

TEST_F(FrontEndRun, BootSavesThenPressesOnTheFileSelect) {
    ASSERT_FALSE(e2eFileExists(dir + "/Data/Saves/eeprom.bin"));
    // One tick a frame, so the presses fall on the same screens whatever the
    // machine's load.
    E2eEnv env = {{"QV_SKIPINTRO", "1"}, {"QV_DUMP_JARN", "1"}, {"QV_FIXEDTICK", "1"}, {"QV_FRAMES", "650"}};
    E2eRun r = runCart(env);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;

    // The first save: a valid header and one record for each folder.
    const std::string img = e2eReadFile(dir + "/Data/Saves/eeprom.bin");
    ASSERT_EQ(img.size(), 512u) << o;
    const unsigned char *b = (const unsigned char *)img.data();
    EXPECT_TRUE(recordChecks(b, SAVE_HEADER_BYTES) && b[8] == SAVE_HEADER_MARK) << "header";
    int folders[SAVE_FOLDER_COUNT] = {};
    for (int slot = 0; slot < SAVE_SLOT_COUNT; slot++) {
        const unsigned char *rec = b + SAVE_HEADER_BYTES + slot * SAVE_RECORD_BYTES;
        EXPECT_TRUE(recordChecks(rec, SAVE_RECORD_BYTES)) << "slot " << slot;
        const int flags = rec[8];
        if (!(flags & SAVE_FLAG_EMPTY) && (flags & SAVE_FLAG_FOLDER_MASK) < SAVE_FOLDER_COUNT)
            folders[flags & SAVE_FLAG_FOLDER_MASK]++;
    }
    for (int f = 0; f < SAVE_FOLDER_COUNT; f++) EXPECT_EQ(folders[f], 1) << "folder " << f;

    // Every list the front end draws has what it samples: no tile is read
    // without a texture behind it.
    EXPECT_EQ(o.find("--- ASSERTION FAULT"), std::string::npos) << o;

    // The cursor's and the folders' diagnostic lines.
    EXPECT_NE(o.find("cursor: raw="), std::string::npos) << o;
    EXPECT_NE(o.find("qv: folderhit n/ch/cv/r/l/d/u/icon 0.00"), std::string::npos) << o;
}

} // namespace
