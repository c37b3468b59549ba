// The solo path in the real program, counted in ticks: a save whose first
// folder has missions 0-3 done at Agent; the menu switch opens the mission
// select with the cursor held on mission 0's cell, and A, pulsed from then
// on (pressed every 16 ticks), picks mission 0 and its difficulty, pages
// through the briefing and starts stage 33. There START raises the watch;
// on its status tab each A opens or closes the abort dialog, d-pad right
// held while it is open chooses to abort and the next A aborts the mission:
// the title stage shows the status and statistics pages, whose Next leads to
// the same briefing (the mission was not accomplished) and into stage 33
// again, which comes near tick 492; the run ends on the shot of drawn frame
// (and tick) 520, and its 660 frames only bound a run that never gets there.
// Stage 33 first loads near tick 125, and START comes some 84 ticks later,
// as in the runs that load the stage at once and press it at tick 81.
// (The run returns through the abort rather than a death: the
// cartridge's player death records are the guards' long still records, so
// the fall alone would take 600 to 1,000 ticks.)
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include "game/files/savefile.h"
#include "port_eeprom.h"
#include "testcart_wallet.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Frames of the run (one tick each).
#define SOLO_GRID_SHOT 40
#define SOLO_A_FROM 48
// START raises the watch (ticks 209-218: its period starts a tick before, so
// it is held for the whole window).
#define SOLO_WATCH_FROM 209
#define SOLO_WATCH_UNTIL 218
#define SOLO_RIGHT_FROM 372 // the dialog is open from the A at 368
#define SOLO_RIGHT_UNTIL 398 // the A at 384 aborts
#define SOLO_STOP_SHOT "shot_00520.bmp" // some 28 ticks after stage 33's second load
#define SOLO_FRAMES 660

class SoloPathRun : public E2eCartTest {
protected:
    void SetUp() override {
        cartSetUp(true, E2E_TINY_WINDOW_INI E2E_CONSOLE_RATE_INI);
        if (!dir.empty() && !IsSkipped()) writeSave();
    }
    // The program folder's save image, written by the saves' own code: the
    // legal screen's fresh image, then folder 0's missions 0-3 at Agent.
    void writeSave(void) {
        eepromTestSetRoot((dir + "/").c_str());
        eepromResetForTest();
        memset(saves, 0, sizeof saves);
        ::testing::internal::CaptureStderr();
        fileValidateSaves();
        for (s32 m = 0; m < 4; m++) fileUnlockStageInFolderAtDifficulty(0, m, DIFFICULTY_AGENT, 100);
        ::testing::internal::GetCapturedStderr();
        eepromTestSetRoot(nullptr);
        eepromResetForTest();
        memset(saves, 0, sizeof saves);
    }
};

int countLines(const std::string &o, const char *what) { return (int)e2eLinesWith(o, what).size(); }

// The mean colour of the middle half of mission m's picture box (the
// close-up folder's 440 x 330 screen, scaled to the shot).
void pictureColour(const E2eShot &shot, int m, int out[3]) {
    static const int kX[] = TC_WALLET_PIC_CELL_X, kY[] = TC_WALLET_PIC_CELL_Y;
    const int box[4] = {kX[m % 5] - TC_WALLET_PIC_HALF, kY[m / 5] - TC_WALLET_PIC_HALF, kX[m % 5] + TC_WALLET_PIC_HALF,
                        kY[m / 5] + TC_WALLET_PIC_HALF};
    const int qx = (box[2] - box[0]) / 4, qy = (box[3] - box[1]) / 4;
    long sum[3] = {0, 0, 0}, n = 0;
    for (int y = box[1] + qy; y <= box[3] - qy; y++) {
        for (int x = box[0] + qx; x <= box[2] - qx; x++) {
            int c[3];
            shot.pixel(x * shot.w / 440, y * shot.h / 330, c);
            for (int k = 0; k < 3; k++) sum[k] += c[k];
            n++;
        }
    }
    for (int k = 0; k < 3; k++) out[k] = n ? (int)(sum[k] / n) : 0;
}

TEST_F(SoloPathRun, GridBriefingStageAbortResultsAndTheSameBriefingAgain) {
    ASSERT_TRUE(e2eFileExists(dir + "/Data/Saves/eeprom.bin"));
    E2eEnv env = {{"QV_FIXEDTICK", "1"},
                  {"QV_DUMP_JARN", "1"},
                  {"QV_MENU", "i,5"},
                  {"QV_CURSOR", "73,62,40"},
                  {"QV_AUTOBTN", "0x8000," + std::to_string(SOLO_A_FROM) + "," + std::to_string(SOLO_FRAMES) + ",1"},
                  {"QV_AUTOSTART", "1"},
                  {"QV_AUTOSTART_AFTER", std::to_string(SOLO_WATCH_FROM)},
                  {"QV_AUTOSTART_UNTIL", std::to_string(SOLO_WATCH_UNTIL)},
                  {"QV_AUTOSTART_PERIOD", std::to_string(SOLO_WATCH_FROM - 1)},
                  {"QV_AUTOBTN2", "0x0100," + std::to_string(SOLO_RIGHT_FROM) + "," + std::to_string(SOLO_RIGHT_UNTIL)},
                  {"QV_SHOT", std::to_string(SOLO_GRID_SHOT)},
                  {"QV_FRAMES", std::to_string(SOLO_FRAMES)}};
    E2eRun r = runCartUntil(env, SOLO_STOP_SHOT);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;
    EXPECT_EQ(countLines(o, "qv: QV_MENU harness: menu=7"), 1) << o;

    // The grid: mission 0 (playable, under the cursor) lit, 1-4 (done, or
    // next at Agent) grey, the rest dark.
    const E2eShot grid(e2eReadFile(dir + "/shot_000" + std::to_string(SOLO_GRID_SHOT) + ".bmp"));
    ASSERT_TRUE(grid.ok()) << o;
    for (int m = 0; m < 20; m++) {
        int c[3];
        pictureColour(grid, m, c);
        SCOPED_TRACE("mission " + std::to_string(m) + ": " + std::to_string(c[0]) + "," + std::to_string(c[1]) +
                     "," + std::to_string(c[2]));
        if (m == 0) {
            EXPECT_GT(c[0], 180);
        } else {
            const int want = m <= 4 ? 110 : 15;
            for (int k = 0; k < 3; k++) EXPECT_NEAR(c[k], want, 12);
        }
    }

    // Into stage 33, back to the title stage after the abort, then into
    // stage 33 again: each change unloads the stage before. The watch never
    // left its status tab (the right press went to the open dialog), and the
    // aborted mission is not debriefed (nothing recorded in the save).
    EXPECT_EQ(e2eStagesLoaded(o), (std::vector<int>{90, 33, 90, 33})) << o;
    EXPECT_EQ(countLines(o, "live sfx state(s) killed"), 3) << o;
    const std::vector<std::string> watch = e2eLinesWith(o, "watch: raw=");
    EXPECT_FALSE(watch.empty()) << o;
    for (const std::string &line : watch) EXPECT_NE(line.find(" screen=0 "), std::string::npos) << line;
    EXPECT_EQ(countLines(o, "qv: debrief: briefingpage="), 0) << o;
}

} // namespace

#undef SOLO_GRID_SHOT
#undef SOLO_A_FROM
#undef SOLO_WATCH_FROM
#undef SOLO_WATCH_UNTIL
#undef SOLO_RIGHT_FROM
#undef SOLO_RIGHT_UNTIL
#undef SOLO_STOP_SHOT
#undef SOLO_FRAMES
