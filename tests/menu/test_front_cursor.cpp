// The folder menus' cursor: the stick's dead zone and speed, the mouse's
// ownership and re-seating, the console, the clamps, the tabs' hit tests and
// labels, and the diagnostic lines.
#include <gtest/gtest.h>

#include "../level/level_fixture.h"
#include "game/core/viewport.h"
#include "game/level/lvl.h"
#include "game/menu/frontcursor.h"
#include "game/menu/lang.h"
#include "game/menu/menu.h"
#include "game/menu/text.h"
#include "game/model/image.h"

#include <stdlib.h>

#include <string>
#include <vector>

namespace front_cursor_test {

namespace {

// What the fake devices report.
struct FakeInput {
    s8 x, y;
    bool moved;
    int mx, my;
    int console;
    int warps;
    int warpX, warpY;
} gIn;

s8 fakeStickX(s32) { return gIn.x; }
s8 fakeStickY(s32) { return gIn.y; }
int fakeMousePos(int *x, int *y, int, int, int, int) {
    if (!gIn.moved) return 0;
    gIn.moved = false;
    *x = gIn.mx;
    *y = gIn.my;
    return 1;
}
void fakeWarp(int x, int y, int, int, int, int) {
    gIn.warps++;
    gIn.warpX = x;
    gIn.warpY = y;
}
int fakeConsole(void) { return gIn.console; }
const FrontCursorInput kFake = {fakeStickX, fakeStickY, fakeMousePos, fakeWarp, fakeConsole};

class FrontCursor : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        prepareStage(0);
        // The cursor's image and the stage's texture pool, as the front end's
        // load leaves them (not whatever pool or image an earlier test left).
        set_mt_tex_alloc();
        texStaticPointTables();
        viSetViewSize(440, 330);
        viSetViewPosition(0, 0);
        gIn = {};
        portFrontCursorResetForTest();
        portFrontCursorTestSetInput(&kFake);
        g_GlobalTimerDelta = 1.0f;
    }
    void TearDown() override {
        portFrontCursorTestSetInput(nullptr);
        portFrontCursorResetForTest();
        unsetenv("QV_DUMP_JARN");
        langSetTextForTest(0, nullptr);
        textDrawLogClear();
        tab_start_highlight = tab_next_highlight = tab_prev_highlight = 0;
        LevelTest::TearDown();
    }
    static void mouseTo(int x, int y) {
        gIn.moved = true;
        gIn.mx = x;
        gIn.my = y;
    }
};

struct StickRow {
    s8 x, y;
    f32 dx, dy;
};

TEST_F(FrontCursor, StickDeadZoneAndSpeed) {
    const StickRow rows[] = {
        {5, -5, 0.0f, 0.0f},          // inside the dead zone
        {6, 0, 0.575f, 0.0f},         // 1 x 0.075 + 0.5
        {-6, 0, -0.575f, 0.0f},
        {0, 6, 0.0f, -0.575f},        // up is negative
        {127, -128, 5.75f, 5.75f},    // at most 70 after the dead zone
    };
    for (const StickRow &r : rows) {
        portFrontCursorResetForTest();
        gIn.x = r.x;
        gIn.y = r.y;
        frontUpdateControlStickPosition();
        EXPECT_FLOAT_EQ(cursor_h_pos, 220.0f + r.dx) << (int)r.x << "," << (int)r.y;
        EXPECT_FLOAT_EQ(cursor_v_pos, 165.0f + r.dy) << (int)r.x << "," << (int)r.y;
    }
    // Two fields' worth of time moves twice as far.
    portFrontCursorResetForTest();
    g_GlobalTimerDelta = 2.0f;
    gIn.x = 6;
    frontUpdateControlStickPosition();
    EXPECT_FLOAT_EQ(cursor_h_pos, 221.15f);
}

TEST_F(FrontCursor, ClampsTwentyUnitsInsideTheScreen) {
    gIn.x = 127;
    gIn.y = 127;
    for (int i = 0; i < 200; i++) frontUpdateControlStickPosition();
    EXPECT_FLOAT_EQ(cursor_h_pos, 420.0f);
    EXPECT_FLOAT_EQ(cursor_v_pos, 20.0f);
    gIn.x = 0;
    gIn.y = 0;
    mouseTo(-50, 500);
    frontUpdateControlStickPosition();
    EXPECT_EQ(gIn.warps, 1) << "the stick moved the cursor last";
    mouseTo(-50, 500);
    frontUpdateControlStickPosition();
    EXPECT_FLOAT_EQ(cursor_h_pos, 20.0f);
    EXPECT_FLOAT_EQ(cursor_v_pos, 310.0f);
}

TEST_F(FrontCursor, TheMouseAndTheStickHandOver) {
    // The cursor was last placed by the mouse (here: it is where the
    // remembered position says).
    mouseTo(100, 100);
    g_portMenuMouseOwns = 1;
    frontUpdateControlStickPosition();
    EXPECT_FLOAT_EQ(cursor_h_pos, 100.0f);
    EXPECT_EQ(g_portMenuMouseOwns, 1);
    mouseTo(150, 120);
    frontUpdateControlStickPosition();
    EXPECT_FLOAT_EQ(cursor_h_pos, 150.0f);
    EXPECT_FLOAT_EQ(cursor_v_pos, 120.0f);
    EXPECT_EQ(gIn.warps, 0);

    // The first stick movement takes ownership away.
    gIn.x = 30;
    frontUpdateControlStickPosition();
    gIn.x = 0;
    EXPECT_EQ(g_portMenuMouseOwns, 0);
    f32 stickX = cursor_h_pos;
    EXPECT_GT(stickX, 150.0f);

    // The next mouse movement brings the pointer to the cursor...
    mouseTo(300, 300);
    frontUpdateControlStickPosition();
    EXPECT_EQ(gIn.warps, 1);
    EXPECT_EQ(gIn.warpX, (int)stickX);
    EXPECT_EQ(gIn.warpY, 120);
    EXPECT_FLOAT_EQ(cursor_h_pos, stickX) << "the cursor stays";
    EXPECT_EQ(g_portMenuMouseOwns, 1);
    // ...and only then does the mouse move the cursor.
    mouseTo(300, 300);
    frontUpdateControlStickPosition();
    EXPECT_FLOAT_EQ(cursor_h_pos, 300.0f);
    EXPECT_EQ(gIn.warps, 1);
}

TEST_F(FrontCursor, AfterAStageTheFirstMouseMovementReseatsThePointer) {
    mouseTo(100, 100);
    g_portMenuMouseOwns = 1;
    frontUpdateControlStickPosition();
    // The run-stage hand-over.
    g_portMenuMouseOwns = 0;
    g_portMenuMouseReseat = 1;
    mouseTo(200, 200);
    frontUpdateControlStickPosition();
    EXPECT_EQ(g_portMenuMouseReseat, 0);
    EXPECT_EQ(gIn.warps, 1);
    EXPECT_FLOAT_EQ(cursor_h_pos, 100.0f);
}

TEST_F(FrontCursor, TheConsoleHidesTheMouseButNotTheStick) {
    gIn.console = 1;
    mouseTo(100, 100);
    gIn.x = 6;
    frontUpdateControlStickPosition();
    EXPECT_FLOAT_EQ(cursor_h_pos, 220.575f);
    EXPECT_FLOAT_EQ(cursor_v_pos, 165.0f);
    EXPECT_TRUE(gIn.moved) << "the mouse was not even asked";
}

TEST_F(FrontCursor, TabHitTests) {
    struct {
        f32 x, y;
        int start, next, prev;
    } rows[] = {
        {390.0f, 100.0f, 0, 0, 0}, {390.5f, 100.0f, 1, 0, 0}, {400.0f, 130.5f, 1, 0, 0},
        {400.0f, 130.6f, 0, 1, 0}, {400.0f, 223.0f, 0, 1, 0}, {400.0f, 223.1f, 0, 0, 1},
    };
    for (const auto &r : rows) {
        cursor_h_pos = r.x;
        cursor_v_pos = r.y;
        EXPECT_EQ(frontCheckCursorOnStartTab(), r.start) << r.x << "," << r.y;
        EXPECT_EQ(frontCheckCursorOnNextTab(), r.next) << r.x << "," << r.y;
        EXPECT_EQ(frontCheckCursorOnPreviousTab(), r.prev) << r.x << "," << r.y;
    }
    EXPECT_EQ(frontSetCursorPositionToNextTab(), 0);
    EXPECT_FLOAT_EQ(cursor_h_pos, 399.0f);
    EXPECT_FLOAT_EQ(cursor_v_pos, 144.0f);
    EXPECT_EQ(frontCheckCursorOnNextTab(), 1);
    g_portMenuMouseOwns = 1;
    cursor_h_pos = 50.0f;
    EXPECT_EQ(frontSetCursorPositionToNextTab(), 1);
    EXPECT_FLOAT_EQ(cursor_h_pos, 50.0f);
}

TEST_F(FrontCursor, TabLabelsReadDownTheRightEdge) {
    langSetTextForTest(TAB_START_TEXT, "START");
    langSetTextForTest(TAB_PREVIOUS_TEXT, "BACK");
    textDrawLogClear();
    // Room for the glyphs too: the front end's fonts are loaded when an
    // earlier test loaded the title stage.
    std::vector<Gfx> list(4096);
    tab_start_highlight = 1;
    frontAddStartTabText(list.data());
    frontAddPreviousTabText(list.data());
    EXPECT_STREQ(g_textPtrTAB1, "START");
    EXPECT_STREQ(g_textPtrTAB3, "BACK");
    // Measured as the labels are: with the letters' spacing inverted.
    s32 h = 0, w = 0;
    setTextSpacingInverted(1);
    textMeasure(&h, &w, "START", ptrFontBankGothicChars, ptrFontBankGothic, 0);
    s32 column = 411 - h / 2;
    ASSERT_EQ(textDrawLogCount(), 3) << "a box for the highlighted tab only";
    const TextDrawCall *box = textDrawLogAt(0);
    EXPECT_EQ(box->kind, 'R');
    EXPECT_EQ(box->x, column - h + 1);
    EXPECT_EQ(box->y, 51);
    EXPECT_EQ(box->x2, column);
    EXPECT_EQ(box->y2, 117);
    EXPECT_EQ(box->rgba, 0x00000032u);
    const TextDrawCall *label = textDrawLogAt(1);
    EXPECT_EQ(label->kind, 'T');
    EXPECT_EQ(label->x, 84 - w / 2);
    EXPECT_EQ(label->y, column);
    EXPECT_EQ(label->rgba, 0x000000FFu);
    textMeasure(&h, &w, "BACK", ptrFontBankGothicChars, ptrFontBankGothic, 0);
    setTextSpacingInverted(0);
    EXPECT_EQ(textDrawLogAt(2)->x, 269 - w / 2);
}

TEST_F(FrontCursor, DumpLinesEveryThirtiethAndSixtyFirstCall) {
    setenv("QV_DUMP_JARN", "1", 1);
    gIn.x = 6;
    gIn.y = -10;
    std::string out = captured(2, [] {
        for (int i = 0; i < 60; i++) frontUpdateControlStickPosition();
    });
    EXPECT_EQ(out.find("cursor: raw=6,-10 post=1,5 pos="), 0u) << out;
    size_t second = out.find("cursor: raw=", 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(out.find("cursor: raw=", second + 1), std::string::npos) << "twice in 60 calls";

    ASSERT_NE(crosshairimage, nullptr);
    Gfx list[64];
    out = captured(2, [&] {
        for (int i = 0; i < 61; i++) frontDrawCursor(list);
    });
    // The image's first load logs its own lines ahead of the dump's.
    const size_t dump = out.find("cursor:");
    ASSERT_NE(dump, std::string::npos) << out;
    EXPECT_TRUE(dump == 0 || out[dump - 1] == '\n') << out;
    EXPECT_EQ(out.find("cursor: opt=0 img=", dump), dump) << out;
    EXPECT_EQ(out.find("cursor:", dump + 1), std::string::npos) << out;
}

}  // namespace

} // namespace front_cursor_test
