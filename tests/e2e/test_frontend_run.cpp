// The front end from boot in a fresh program folder (no Data/Saves): the
// legal screen's save check writes the first save, the intro is skipped by
// the pad's A presses (QV_SKIPINTRO: two ticks of A in every 40 from tick 80
// until the mode select runs, and a picture 30 ticks after each press and 60
// and 90 after the last), the file select opens, a press chooses the folder
// under the cursor and the mode select shows it open. One tick a frame; the
// presses and pictures count ticks, so they fall on the same screens at any
// speed, and the presses go on until the file select has taken one however
// late it gets ready for it. The file select takes the press at tick 480
// (the screens before it count ticks too), so the last picture comes at tick
// 570. 700 frames: room for the pumps that run no tick while the machine is
// loaded (a dozen or so), the 30-frame margin, and two presses more.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include "game/files/savefile.h"
#include "port_eeprom.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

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

// Luminance of the pixel at (x, y) of the 440 x 330 front-end screen.
int lum(const E2eShot &s, int x, int y) {
    int c[3];
    s.pixel(x * s.w / 440, y * s.h / 330, c);
    return (c[0] + c[1] + c[2]) / 3;
}

// True when the pixel at (x, y) of the 440 x 330 screen is the cartridge's
// folder cover colour (0x8A6A3C, brown).
bool isCover(const E2eShot &s, int x, int y) {
    int c[3];
    s.pixel(x * s.w / 440, y * s.h / 330, c);
    return abs(c[0] - 0x8A) <= 12 && abs(c[1] - 0x6A) <= 12 && abs(c[2] - 0x3C) <= 12;
}

// The file select: the copy and erase labels in white around y 285, the
// desk backdrop's rows growing lighter downwards at the left edge, where no
// folder lies, and the four closed folders' covers (a point of each below
// and right of the switch quads).
bool looksLikeFileSelect(const E2eShot &s) {
    static const int kCovers[4][2] = {{180, 154}, {373, 154}, {114, 226}, {307, 226}};
    for (const auto &p : kCovers) {
        if (!isCover(s, p[0], p[1])) return false;
    }
    int white = 0;
    for (int y = 276; y <= 294; y++) {
        for (int x = 240; x <= 430; x++) {
            int c[3];
            s.pixel(x * s.w / 440, y * s.h / 330, c);
            if (c[0] > 200 && c[1] > 200 && c[2] > 200) white++;
        }
    }
    const int top = lum(s, 10, 30), bottom = lum(s, 10, 300);
    return white >= 10 && bottom > top && bottom < 90;
}

// The mode select: the open folder close up fills the bottom of the screen,
// its cover brown below the switch quads.
bool looksLikeOpenFolder(const E2eShot &s) {
    if (!isCover(s, 300, 290)) return false;
    int lit = 0, all = 0;
    for (int y = 250; y <= 320; y += 4) {
        for (int x = 60; x <= 380; x += 4) {
            all++;
            if (lum(s, x, y) > 8) lit++;
        }
    }
    return lit * 10 >= all * 8;
}

TEST_F(FrontEndRun, BootSavesThenOpensTheChosenFolder) {
    ASSERT_FALSE(e2eFileExists(dir + "/Data/Saves/eeprom.bin"));
    // One tick a frame, so the screens' timers count the same ticks as the
    // presses.
    E2eEnv env = {{"QV_SKIPINTRO", "1"}, {"QV_DUMP_JARN", "1"}, {"QV_FIXEDTICK", "1"}, {"QV_FRAMES", "700"}};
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

    // The presses end once the mode select runs. The pictures the presses
    // asked for (no others: QV_SHOT is not set), one after each press from
    // tick 80 to the last and two more, in the order the program wrote
    // them: one of the file select, and a later one of the open folder.
    const std::vector<std::string> ended = e2eLinesWith(o, "qv: skipintro: mode select at tick ");
    ASSERT_EQ(ended.size(), 1u) << o;
    unsigned modeSelect = 0, lastPress = 0;
    ASSERT_EQ(sscanf(ended[0].c_str() + ended[0].find("qv: skipintro:"),
                     "qv: skipintro: mode select at tick %u, last press at tick %u", &modeSelect, &lastPress),
              2)
        << ended[0];
    EXPECT_GE(lastPress, 80u);
    EXPECT_EQ(lastPress % 40, 0u);
    EXPECT_LE(modeSelect - lastPress, 2u) << "the mode select follows the press the file select takes";
    EXPECT_EQ(e2eLinesWith(o, "qv: skipintro: picture at tick ").size(), (lastPress - 80) / 40 + 1 + 2) << o;
    int fileSelect = -1, openFolder = -1;
    for (const std::string &line : e2eLinesWith(o, "gfx: wrote shot_")) {
        int frame = 0;
        if (sscanf(line.c_str() + line.find("shot_"), "shot_%d.bmp", &frame) != 1) continue;
        char name[32];
        snprintf(name, sizeof name, "/shot_%05d.bmp", frame);
        const E2eShot shot(e2eReadFile(dir + name));
        if (!shot.ok()) continue;
        if (fileSelect < 0 && looksLikeFileSelect(shot)) {
            fileSelect = frame;
        } else if (fileSelect >= 0 && looksLikeOpenFolder(shot)) {
            openFolder = frame;
            break;
        }
    }
    EXPECT_GT(fileSelect, 0) << "no picture of the file select\n" << o;
    EXPECT_GT(openFolder, fileSelect) << "no later picture of the open folder\n" << o;
}

} // namespace
