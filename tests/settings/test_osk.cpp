// The menu on-screen keyboard with faked pad samples and frame time: the
// arming rule, typed characters, the length limit, blank OK, moves on the
// wide-key row, stick repeat, drawing, and the view layout in a net match.
#include "input/fake_sdl.h"
#include "port_joy.h"
#include "port_input.h"
#include "port_net.h"
#include "port_osk.h"
#include "port_view.h"
#include "snd.h"
#include "game/core/frametiming.h"
#include "game/menu/text.h"
#include "menu/text_fixture.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

namespace {

constexpr u16 kA = 0x8000, kB = 0x4000, kStart = 0x1000, kDRight = 0x0100, kDDown = 0x0400, kDUp = 0x0800;

class Osk : public ::testing::Test {
protected:
    void SetUp() override {
        fakeSdlReset();
        portInputTestSetSdl(fakeSdlTable());
        portKbmTestReset();
        joyTestReset();
        g_ConnectedControllers = 1;
        portTickDelta = 1.0f;
        portOskClose();
    }
    void TearDown() override {
        portOskClose();
        joyTestReset();
        portInputTestSetSdl(nullptr);
    }
    // One frame: the pad's held buttons, the buttons newly pressed and the stick.
    int frame(u16 held, u16 pressed = 0, int sx = 0, int sy = 0) {
        OSContPad &p = g_ContDataPtr->samples[g_ContDataPtr->curlast].pads[0];
        p.button = held;
        p.stick_x = (s8)sx;
        p.stick_y = (s8)sy;
        g_ContDataPtr->buttonspressed[0] = pressed;
        int r = portOskTick();
        g_ContDataPtr->buttonspressed[0] = 0;
        return r;
    }
    int tap(u16 b) { return frame(b, b); }
    void open(const char *start = "", int maxLen = 0, int allowEmpty = 0) {
        PortOskRequest req = {};
        req.start = start;
        req.maxLen = maxLen;
        req.allowEmpty = allowEmpty;
        portOskOpen(&req);
    }
};

TEST_F(Osk, TheOpeningPressTypesNothingUntilAllButtonsAreReleased) {
    open();
    EXPECT_EQ(tap(kA), PORT_OSK_RUNNING);     // still held from the menu
    EXPECT_EQ(frame(kA | kB), PORT_OSK_RUNNING);
    EXPECT_STREQ(portOskText(), "");
    frame(0);                                 // all released: armed
    EXPECT_EQ(tap(kA), PORT_OSK_RUNNING);
    EXPECT_STREQ(portOskText(), "Q");         // row 1, column 0, capitals
    EXPECT_EQ(g_sndTestLog.lastSound, 18);
}

TEST_F(Osk, TypingJumpsToOkAndEnterAccepts) {
    open();
    portTextInputPushChar('a');
    portTextInputPushChar('<');
    EXPECT_EQ(frame(kA), PORT_OSK_RUNNING);
    EXPECT_STREQ(portOskText(), "a");
    EXPECT_EQ(portOskRow(), 4);
    EXPECT_EQ(portOskCol(), 8);
    portTextInputPushKey(2);
    EXPECT_EQ(frame(kA), PORT_OSK_ACCEPTED);
    EXPECT_STREQ(portOskText(), "a");
}

TEST_F(Osk, OkRefusesABlankTextUnlessAllowed) {
    struct Case {
        const char *start;
        int allowEmpty, result;
    } cases[] = {{"", 0, PORT_OSK_RUNNING}, {"   ", 0, PORT_OSK_RUNNING}, {"", 1, PORT_OSK_ACCEPTED},
                 {"Ann", 0, PORT_OSK_ACCEPTED}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        open(c.start, 0, c.allowEmpty);
        frame(0);
        EXPECT_EQ(tap(kStart), c.result);
        EXPECT_EQ(portOskIsOpen(), c.result == PORT_OSK_RUNNING);
        if (c.result == PORT_OSK_ACCEPTED) {
            EXPECT_EQ(g_sndTestLog.lastSound, 199);
            EXPECT_STREQ(portOskText(), c.start);
        }
    }
    open("x");
    frame(0);
    EXPECT_EQ(tap(kB), PORT_OSK_CANCELLED);
    EXPECT_EQ(g_sndTestLog.lastSound, 118);
}

TEST_F(Osk, MaxLenCutsTheStartAndStopsTyping) {
    open("ABCDEF", 4);
    EXPECT_STREQ(portOskText(), "ABCD");
    frame(0);
    tap(kA);
    EXPECT_STREQ(portOskText(), "ABCD");
    open("", 99);  // out of range means 63
    frame(0);
    for (int i = 0; i < 70; i++) {
        tap(kA);
        frame(0);
    }
    EXPECT_EQ(strlen(portOskText()), 63u);
}

// Down from row 1, column 5 to row 3, then onto the wide keys (SPACE), right
// to OK and round to DEL, up keeps the column, down from row 4 wraps to row 0.
TEST_F(Osk, TheWideKeyRowMoves) {
    open();
    frame(0);
    for (int i = 0; i < 5; i++) tap(kDRight);
    tap(kDDown);
    tap(kDDown);
    EXPECT_EQ(portOskRow(), 3);
    EXPECT_EQ(portOskCol(), 5);
    tap(kDDown);
    EXPECT_EQ(portOskRow(), 4);
    EXPECT_EQ(portOskCol(), 4);  // SPACE
    tap(kDRight);
    tap(kDRight);
    EXPECT_EQ(portOskCol(), 8);  // OK
    tap(kDRight);
    EXPECT_EQ(portOskCol(), 0);  // DEL
    tap(kDUp);
    EXPECT_EQ(portOskRow(), 3);
    EXPECT_EQ(portOskCol(), 0);
    tap(kDDown);
    tap(kDDown);
    EXPECT_EQ(portOskRow(), 0);  // row 4 wraps to 0
}

TEST_F(Osk, TheStickRepeatsAfterAPauseThenFaster) {
    open();
    frame(0);
    frame(0, 0, 70, 0);  // a new direction moves at once
    EXPECT_EQ(portOskCol(), 1);
    // 0.34 s at 60 Hz is 21 frames of 1/60 s: the 21st moves.
    int frames = 0;
    while (portOskCol() == 1 && frames < 100) {
        frame(0, 0, 70, 0);
        frames++;
    }
    EXPECT_EQ(frames, 21);
    // At full tilt the repeat is 0.07 s: five frames.
    frames = 0;
    while (portOskCol() == 2 && frames < 100) {
        frame(0, 0, 70, 0);
        frames++;
    }
    EXPECT_EQ(frames, 5);
    frame(0, 0, 10, 0);  // inside the dead zone: the repeat stops
    frame(0, 0, 70, 0);
    EXPECT_EQ(portOskCol(), 4);
}

TEST_F(Osk, ALongTextIsDrawnFromItsEndBehindAMarker) {
    FixedWidthFonts fonts;
    open("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 40);
    textDrawLogClear();
    static Gfx dl[4096];
    portOskDraw(dl);
    std::string line;
    bool capsBox = false;
    for (int i = 0; i < textDrawLogCount(); i++) {
        const TextDrawCall *c = textDrawLogAt(i);
        if (c->kind == 'T' && c->rgba == 0xFFFFFFFFu && strchr(c->text, '_')) line = c->text;
        if (c->kind == 'R' && c->rgba == 0xA00000A0u) capsBox = true;
    }
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line[0], '<');
    EXPECT_EQ(line.substr(line.size() - 4), "XYZ_");
    EXPECT_LE((int)line.size() * 8, 192);  // the fixed-width font is 8 pixels a glyph
    EXPECT_TRUE(capsBox);
}

TEST_F(Osk, ViewLayoutInANetMatch) {
    portNetSetMatchActive(1);
    portNetSetLocalSlot(2);
    EXPECT_EQ(portViewLayoutPlayers(), 1);
    EXPECT_EQ(portViewSolo(), 1);
    EXPECT_EQ(portViewShowsPlayer(2), 1);
    EXPECT_EQ(portViewShowsPlayer(0), 0);
    portNetSetMatchActive(0);
    portNetSetLocalSlot(0);
    EXPECT_EQ(portViewSolo(), 0);
    EXPECT_EQ(portViewShowsPlayer(3), 1);
}

}  // namespace
