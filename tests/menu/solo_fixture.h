// The solo folder menus on the title stage's front end: a fake pad (pressed
// and held buttons), a still cursor the test places, the chosen folder's
// progress, and the drawn texts; all put back at the end.
#pragma once

#include "black_clear.h"
#include "frontend_fixture.h"
#include "game/core/viewport.h"
#include "game/files/savefile.h"
#include "game/menu/briefing.h"
#include "game/menu/filesel.h"
#include "game/menu/frontcursor.h"
#include "game/menu/lang.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/missionsel.h"
#include "game/menu/text.h"
#include "snd.h"

#include <string>
#include <vector>

struct SoloFakePad {
    u16 pressed, held;
};
inline SoloFakePad gSoloPad;

inline u16 soloFakePressed(s32 pad, u16 mask) { return pad == 0 ? (u16)(gSoloPad.pressed & mask) : 0; }
inline u16 soloFakeHeld(s32 pad, u16 mask) { return pad == 0 ? (u16)(gSoloPad.held & mask) : 0; }
inline const SoloMenuInput kSoloFakePad = {soloFakePressed, soloFakeHeld};

inline s8 soloStillStick(s32) { return 0; }
inline int soloNoMouse(int *, int *, int, int, int, int) { return 0; }
inline void soloNoWarp(int, int, int, int, int, int) {}
inline int soloNoConsole(void) { return 0; }
inline const FrontCursorInput kSoloStillCursor = {soloStillStick, soloStillStick, soloNoMouse, soloNoWarp,
                                                  soloNoConsole};

class SoloMenuTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        portFileSelResetForTest();
        portMissionSelResetForTest();
        portBriefingResetForTest();
        portSoloMenuTestSetInput(&kSoloFakePad);
        portFrontCursorResetForTest();
        portFrontCursorTestSetInput(&kSoloStillCursor);
        gSoloPad = {};
        // The large front-end screen, which the cursor is kept inside.
        viSetViewSize(440, 330);
        viSetViewPosition(0, 0);
        selected_folder_num = 0;
        selected_difficulty = -1;
        briefingpage = -1;
        g_AppendCheatSinglePlayer = 0;
        tab_start_selected = tab_next_selected = tab_prev_selected = 0;
    }
    void TearDown() override {
        portSoloMenuTestSetInput(nullptr);
        portMissionSelResetForTest();
        portBriefingResetForTest();
        portFileSelResetForTest();
        portFrontCursorTestSetInput(nullptr);
        portFrontCursorResetForTest();
        langSetTextForTest(0, nullptr);
        j_text_trigger = 0;
        g_AppendCheatSinglePlayer = 0;
        selected_difficulty = -1;
        selected_stage = -1;
        briefingpage = -1;
        slider_K42_mode_reaction = 0.0f;
        slider_K42_mode_health = slider_K42_mode_damage = slider_K42_mode_accuracy = 1.0f;
        FrontEndTest::TearDown();
    }
    // Folder f has a time for mission m at the difficulty.
    static void progress(s32 f, s32 m, s32 difficulty) {
        quiet([&] { fileUnlockStageInFolderAtDifficulty(f, m, difficulty, 100); });
    }
    static void cursorAt(f32 x, f32 y) {
        cursor_h_pos = x;
        cursor_v_pos = y;
    }
    // One tick of a menu with these buttons newly pressed and held.
    static void tick(void (*menu)(void), u16 pressed = 0, u16 held = 0) {
        gSoloPad = {pressed, held};
        g_sndTestLog.lastSound = -1;
        quiet([&] { menu(); });
        gSoloPad = {};
    }
    static void draw(Gfx *(*menu)(Gfx *)) {
        static Gfx list[8192];
        textDrawLogClear();
        quiet([&] { menu(list); });
        EXPECT_TRUE(startsWithBlackClear(list)) << "every solo and multiplayer page starts from black";
    }
    static std::vector<TextDrawCall> texts() {
        std::vector<TextDrawCall> out;
        for (s32 i = 0; i < textDrawLogCount(); i++) {
            if (textDrawLogAt(i)->kind == 'T') out.push_back(*textDrawLogAt(i));
        }
        return out;
    }
    // The first text drawn at (x, y), or "" when none.
    static std::string textAt(s32 x, s32 y) {
        for (const TextDrawCall &t : texts()) {
            if (t.x == x && t.y == y) return t.text;
        }
        return "";
    }
    static bool drawn(const std::string &text) {
        for (const TextDrawCall &t : texts()) {
            if (text == t.text) return true;
        }
        return false;
    }
};
