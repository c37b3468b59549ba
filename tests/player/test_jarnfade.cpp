// The screen tint and its fades, the body fade, and the two HUD message
// boxes: their rings, timers, placement and the watch debug line.
#include <gtest/gtest.h>

#include "core/memp_fixture.h"
#include "game/chr/chr.h"
#include "game/level/lvl.h"
#include "game/menu/text.h"
#include "game/player/cheat.h"
#include "game/player/jarnfade.h"
#include "game/player/player.h"
#include "game/prop/alarm.h"
#include "game/player/items.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Calls the tint, fade and message functions directly and checks what they leave in the command
// buffer, the player record and the text draw log. Each test starts with one staged player, a 320
// x 240 view and empty boxes, and tests about a match stage again with more players. Time passes
// when a test sets the frame delta or clock global, or hands ticks to the bottom box, so each
// expected value follows from numbers in the test. Message tests with timing go show, tick,
// render, and then read the log through texts().
class HudFade : public ::testing::Test {
protected:
    void SetUp() override { stage(1); }
    // Every player gets the full 320 x 240 view, even in a match, so differences in placement come
    // from the player count and not from smaller views. Calling it again mid-test also empties
    // both boxes and the log.
    void stage(s32 players) {
        banks.stagePlayers(players);
        set_cur_player(0);
        for (s32 i = 0; i < players; i++) {
            player *p = playerGetRecord(i);
            p->viewleft = 0;
            p->viewtop = 0;
            p->viewx = 320;
            p->viewy = 240;
        }
        hudmsgBottomReset();
        jarnviewResetUpperTextDisplay();
        textDrawLogClear();
    }
    // The switches, counters and timers are globals shared by all tests in the process, so they
    // are put back here even when an assertion ends a test early.
    void TearDown() override {
        hudmsgBottomReset();
        jarnviewResetUpperTextDisplay();
        hudmsgTestResetSwitches();
        g_PortHudMsgQuiet = 0;
        cameraFrameCounter1 = cameraFrameCounter2 = 0;
        g_GlobalTimerDelta = savedDelta;
        g_ClockTimer = savedClock;
        // The body fade test attaches records that live on its own stack, so the link must not
        // survive into the next test.
        chrDetachAllForTest();
        textDrawLogClear();
    }
    // The texts drawn since the log was cleared, in order.
    static std::vector<TextDrawCall> texts() {
        std::vector<TextDrawCall> out;
        for (s32 i = 0; i < textDrawLogCount(); i++)
            if (textDrawLogAt(i)->kind == 'T') out.push_back(*textDrawLogAt(i));
        return out;
    }
    TestBanks banks;
    Gfx gbuf[4096] = {};
    // Member initialisers run before SetUp, so these two hold the timer values from before the
    // test touched them.
    f32 savedDelta = g_GlobalTimerDelta;
    s32 savedClock = g_ClockTimer;
};

// The whole command stream of a half-strength tint over a 320 x 240 view.
TEST_F(HudFade, TintWordStreamOver320x240View) {
    // Strength 0.5 becomes alpha 0x7F: 0.5 * 255 = 127.5, truncated to 127. It is the low byte of
    // the colour word 0x1234567F.
    currentPlayerSetFadeColour(0x12, 0x34, 0x56, 0.5f);
    Gfx buf[32] = {};
    Gfx *end = currentPlayerDrawFade(buf);
    // The rectangle word 0xF65003C0 holds the view's right and bottom edges times four: 320 * 4 =
    // 0x500 and 240 * 4 = 0x3C0. Another view size in the fixture would change it.
    static const u32 golden[][2] = {
        {0xE7000000, 0x00000000}, {0xBA001402, 0x00000000}, {0xBA000602, 0x000000C0}, {0xBA001301, 0x00000000},
        {0xB9000002, 0x00000000}, {0xBA001001, 0x00000000}, {0xBA000C02, 0x00002000}, {0xBA000903, 0x00000C00},
        {0xBA000E02, 0x00000000}, {0xB900031D, 0x00504340}, {0xFCFFFFFF, 0xFFFDF6FB}, {0xFA000000, 0x1234567F},
        {0xF65003C0, 0x00000000}, {0xE7000000, 0x00000000}, {0xBA000602, 0x00000040}, {0xBA001301, 0x00080000},
        {0xBA001001, 0x00010000},
    };
    const s32 n = (s32)(sizeof golden / sizeof golden[0]);
    // The returned pointer is one past the last command written. A wrong length stops the test
    // here, before the loop compares entries that were never filled.
    ASSERT_EQ(end - buf, n);
    for (s32 i = 0; i < n; i++) {
        EXPECT_EQ(buf[i].w0, golden[i][0]) << "command " << i;
        EXPECT_EQ(buf[i].w1, golden[i][1]) << "command " << i;
    }
}

TEST_F(HudFade, TintColourWordByStrengthAndBlackFrames) {
    struct Case {
        const char *name;
        f32 frac;
        s32 blackFrame1, blackFrame2;
        s32 commands;
        u32 colour;
    } cases[] = {
        {"strength 0 emits nothing", 0.0f, 0, 0, 0, 0},
        {"solid", 1.0f, 0, 0, FADE_TINT_COMMANDS, 0xFF8000FFu},
        {"black frame over no tint", 0.0f, 1, 0, FADE_TINT_COMMANDS, 0x000000FFu},
        {"second black frame over a tint", 0.3f, 0, 2, FADE_TINT_COMMANDS, 0x000000FFu},
    };
    for (const Case &c : cases) {
        currentPlayerSetFadeColour(0xFF, 0x80, 0x00, c.frac);
        // Either counter being nonzero is enough to replace the tint with opaque black, whatever
        // strength was set: it turns strength 0 into a drawn frame and overrides the 0.3 orange.
        cameraFrameCounter1 = c.blackFrame1;
        cameraFrameCounter2 = c.blackFrame2;
        Gfx buf[32] = {};
        Gfx *end = currentPlayerDrawFade(buf);
        ASSERT_EQ(end - buf, c.commands) << c.name;
        if (c.commands) {
            // Index 11 is the colour command in the stream listed by the test above; adding or
            // removing a command before it moves this index.
            EXPECT_EQ(buf[11].w1, c.colour) << c.name;
        }
    }
}

// The steps of a case add up: with a total of 10, deltas 3, 4 and 3 reach 30%, 70% and 100%. Red
// goes 0.3 * 255 = 76.5 to 76, then 0.7 * 255 = 178.5 to 178, and ends exactly on 255.
TEST_F(HudFade, ColourFadeStepsTowardTheNewTint) {
    struct Step {
        f32 delta;
        s32 red;
        f32 frac;
        bool complete;
    };
    struct Case {
        const char *name;
        f32 total;
        std::vector<Step> steps;
    } cases[] = {
        {"zero ticks ends on the first step", 0.0f, {{1.0f, 255, 1.0f, true}}},
        {"channels truncate on the way", 10.0f, {{3.0f, 76, 0.3f, false}, {4.0f, 178, 0.7f, false}, {3.0f, 255, 1.0f, true}}},
        {"no frame time: nothing moves", 10.0f, {{0.0f, 0, 0.0f, false}}},
    };
    for (const Case &c : cases) {
        currentPlayerSetFadeColour(0, 0, 0, 0.0f);
        currentPlayerAdjustFade(c.total, 255, 0, 0, 1.0f);
        // Starting a fade never completes it by itself, even with a total of zero; that takes an
        // update.
        EXPECT_FALSE(currentPlayerIsFadeComplete()) << c.name;
        for (const Step &s : c.steps) {
            g_GlobalTimerDelta = s.delta;
            currentPlayerUpdateColourScreenProperties();
            EXPECT_EQ(g_CurrentPlayer->colourscreenred, s.red) << c.name;
            EXPECT_NEAR(g_CurrentPlayer->colourscreenfrac, s.frac, 1e-5f) << c.name;
            EXPECT_EQ(currentPlayerIsFadeComplete() != 0, s.complete) << c.name;
        }
    }
}

TEST_F(HudFade, StrengthFadeKeepsTheColour) {
    currentPlayerSetFadeColour(10, 20, 30, 1.0f);
    currentPlayerSetFadeFrac(4.0f, 0.0f);
    // Two of the four ticks pass, so the strength is halfway from 1 to 0.
    g_GlobalTimerDelta = 2.0f;
    currentPlayerUpdateColourScreenProperties();
    EXPECT_NEAR(g_CurrentPlayer->colourscreenfrac, 0.5f, 1e-6f);
    EXPECT_EQ(g_CurrentPlayer->colourscreenblue, 30);
}

// A negative jarnfadetimemax60 means no fade is running. Two ticks of 150 cover the 300: the first
// gives 1 - 0.95 * 0.5 = 0.525, alpha 133, and the second 0.05 * 255 = 12.75, truncated to 12,
// after which the field is negative again.
TEST_F(HudFade, BodyFadeMovesTheBodysAlpha) {
    PropRecord prop = {};
    ChrRecord chr = {};
    chr.fadealpha = 255;
    g_CurrentPlayer->prop = &prop;
    // Without a body nothing starts.
    g_CurrentPlayer->jarnfadetimemax60 = -1.0f;
    currentPlayerStartChrFade(300.0f, 0.05f);
    EXPECT_LT(g_CurrentPlayer->jarnfadetimemax60, 0.0f);
    chrAttachForTest(&prop, &chr);
    currentPlayerStartChrFade(300.0f, 0.05f);
    g_GlobalTimerDelta = 150.0f;
    currentPlayerTickChrFade();
    EXPECT_EQ(chr.fadealpha, (u8)(s32)((1.0f + (0.05f - 1.0f) * 0.5f) * 255.0f));
    currentPlayerTickChrFade();
    EXPECT_EQ(chr.fadealpha, 12);
    EXPECT_LT(g_CurrentPlayer->jarnfadetimemax60, 0.0f);
    // The prop is a local, so the player must not keep pointing at it.
    g_CurrentPlayer->prop = nullptr;
}

// When the ring is full the newest message is lost and the waiting ones stay: A to E keep their
// slots and F is refused. After a reset, filling starts at slot 0 again.
TEST_F(HudFade, BottomRingDropsTheSixthAndCutsLongTexts) {
    for (s32 i = 0; i < 6; i++) hudmsgBottomShow(std::string(1, (char)('A' + i)).c_str());
    EXPECT_EQ(display_statusbar, HUDMSG_BOTTOM_SLOTS);
    for (s32 i = 0; i < HUDMSG_BOTTOM_SLOTS; i++) EXPECT_EQ(stringbuffer_lowerleft[i][0], 'A' + i);
    hudmsgBottomReset();
    const std::string longText(130, 'x');
    hudmsgBottomShow(longText.c_str());
    EXPECT_EQ(strlen(stringbuffer_lowerleft[0]), (size_t)HUDMSG_BOTTOM_CHARS);
    // Quiet: not accepted at all.
    g_PortHudMsgQuiet = 1;
    hudmsgBottomShow("quiet");
    // The count of 1 is the long text still waiting from above.
    EXPECT_EQ(display_statusbar, 1);
}

// The first tick after a show loads the timer instead of counting, so 120 is seen before 10 ticks
// bring it to 110. A waiting message then cuts the rest to 30. A message leaves once its timer
// falls below zero, which is why 31 ticks end the first and 121 the second.
TEST_F(HudFade, BottomTimersShowAloneFor120AndCutTo30WhenAnotherWaits) {
    player *p = g_CurrentPlayer;
    hudmsgBottomShow("first");
    hudmsgBottomTick(1);
    EXPECT_EQ(p->jarnmesscnt, HUDMSG_BOTTOM_TICKS);
    hudmsgBottomTick(10);
    EXPECT_EQ(p->jarnmesscnt, 110);
    hudmsgBottomShow("second");
    hudmsgBottomTick(1);
    EXPECT_EQ(p->jarnmesscnt, HUDMSG_BOTTOM_TICKS_QUEUED);
    // Hidden: the timing stops.
    hudmsgsSetOff(2);
    // Fifty ticks would have ended the message with 30 left, so an unchanged timer proves the
    // pause.
    hudmsgBottomTick(50);
    EXPECT_EQ(p->jarnmesscnt, HUDMSG_BOTTOM_TICKS_QUEUED);
    hudmsgsSetOn(2);
    hudmsgBottomTick(31);
    // The first ran out: the second is alone now and shows its full time.
    EXPECT_EQ(display_statusbar, 1);
    EXPECT_EQ(p->jarnmesscnt, HUDMSG_BOTTOM_TICKS);
    hudmsgBottomRender(gbuf);
    ASSERT_FALSE(texts().empty());
    EXPECT_STREQ(texts().back().text, "second");
    hudmsgBottomTick(121);
    EXPECT_EQ(display_statusbar, 0);
    EXPECT_LT(p->jarnmesscnt, 0);
}

TEST_F(HudFade, BottomBoxPlacement) {
    const s32 savedClockHidden = clock_drawn_flag;
    struct Case {
        const char *name;
        s32 players, current, leftItem, clock;
        s32 x, y;
    } cases[] = {
        {"solo", 1, 0, ITEM_UNARMED, 0, 30, 228},
        {"left hand counts ammo", 1, 0, ITEM_WPPK, 0, 30, 200},
        {"countdown clock drawn", 1, 0, ITEM_UNARMED, 1, 30, 200},
        {"second of two players", 2, 1, ITEM_UNARMED, 0, 30, 220},
        {"four players: top of the view", 4, 2, ITEM_UNARMED, 0, 10, 16},
    };
    for (const Case &c : cases) {
        stage(c.players);
        set_cur_player(c.current);
        g_CurrentPlayer->hands[GUNLEFT].weaponnum = c.leftItem;
        // The clock's hide bits: it is drawn only without any.
        clock_drawn_flag = c.clock ? 0 : CLOCK_HIDDEN_START;
        hudmsgBottomShow("HELLO");
        // The solo ring needs one tick to start its message's timer. In a match the show call
        // starts it directly.
        if (c.players == 1) hudmsgBottomTick(1);
        textDrawLogClear();
        hudmsgBottomRender(gbuf);
        // Restored before the assertions, since a failing ASSERT leaves the test at once and would
        // skip it.
        clock_drawn_flag = savedClockHidden;
        const std::vector<TextDrawCall> t = texts();
        ASSERT_EQ(t.size(), 2u) << c.name << ": the outline and the text";
        EXPECT_EQ(t[1].rgba, 0xFFFFFFFFu) << c.name;
        EXPECT_EQ(t[0].rgba, 0x646464FFu) << c.name;
        EXPECT_EQ(t[1].x, c.x) << c.name;
        EXPECT_EQ(t[1].y, c.y) << c.name;
        hudmsgBottomReset();
    }
}

// In a match the player's number picks the buffer slot, and a new line starts that player's timer
// without a tick.
TEST_F(HudFade, MatchBottomLinesArePerPlayer) {
    stage(2);
    set_cur_player(1);
    hudmsgBottomShow("mine");
    EXPECT_EQ(g_CurrentPlayer->jarnmesscnt, HUDMSG_BOTTOM_TICKS);
    EXPECT_STREQ(stringbuffer_lowerleft[1], "mine");
    EXPECT_EQ(display_statusbar, 0) << "a match keeps no ring";
    set_cur_player(0);
    textDrawLogClear();
    hudmsgBottomRender(gbuf);
    EXPECT_TRUE(texts().empty()) << "player 1's line is not player 0's";
    g_CurrentPlayer->mpmenuon = 0;
    set_cur_player(1);
    g_CurrentPlayer->mpmenuon = 1;
    // Player 1's line is still live here, so an empty log can come only from the menu flag.
    hudmsgBottomRender(gbuf);
    EXPECT_TRUE(texts().empty()) << "the match menu hides the box";
    g_CurrentPlayer->mpmenuon = 0;
}

// The elapsed time comes from g_ClockTimer here, not from an argument. "three" finds both slots
// taken and is dropped, so "two" is what follows "one".
TEST_F(HudFade, TopRingTimersAndDrop) {
    g_ClockTimer = 1;
    hudmsgTopShow("one");
    hudmsgTopShow("two");
    hudmsgTopShow("three");
    EXPECT_EQ(display_upper_text_window, HUDMSG_TOP_SLOTS);
    jarnviewUpperTextWindowTimerTick();
    EXPECT_EQ(upper_text_window_timer, HUDMSG_TOP_TICKS_QUEUED);
    // The watch hides the box and stops its timer.
    jarnviewSetUpperTextDisplayFlag(HUDMSG_TOP_HIDE_WATCH);
    // Long enough to end the message if the timer were running.
    g_ClockTimer = 100;
    jarnviewUpperTextWindowTimerTick();
    EXPECT_EQ(upper_text_window_timer, HUDMSG_TOP_TICKS_QUEUED);
    jarnviewClearUpperTextDisplayFlag(HUDMSG_TOP_HIDE_WATCH);
    g_ClockTimer = 61;
    jarnviewUpperTextWindowTimerTick();
    EXPECT_EQ(display_upper_text_window, 1);
    EXPECT_EQ(upper_text_window_timer, HUDMSG_TOP_TICKS);
    textDrawLogClear();
    hudmsgTopRender(gbuf);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_STREQ(texts()[0].text, "two");
    EXPECT_EQ(texts()[0].x, 30);
    EXPECT_EQ(texts()[0].y, 13);
    const std::string longText(200, 'y');
    jarnviewResetUpperTextDisplay();
    hudmsgTopShow(longText.c_str());
    EXPECT_EQ(strlen(stringbuffer_top[0]), (size_t)HUDMSG_TOP_CHARS);
}

TEST_F(HudFade, WatchDebugLineGoesToTheScreenAndTheLog) {
    char dir[] = "/tmp/qv_watchdbg_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    char old[512];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // The log is opened in the working directory, so the test moves into its own temporary one and
    // returns before removing it.
    ASSERT_EQ(chdir(dir), 0);
    setenv("QV_WATCHDBG", "1", 1);
    // The environment switch is remembered once read, so the reset makes the next render read it
    // again. The second reset below likewise lets the later "0" take effect.
    hudmsgTestResetSwitches();
    g_CurrentPlayer->pausing_flag = 1;
    g_portWatchDrawnThisFrame = 1;
    hudmsgTopRender(gbuf);
    hudmsgTestResetSwitches();
    unsetenv("QV_WATCHDBG");
    const std::vector<TextDrawCall> t = texts();
    ASSERT_EQ(t.size(), 1u);
    // The first figure counts the frames with watch activity so far.
    const std::string head = "F " + std::to_string(portWatchDbgFrames()) + "  W 0/0 A 0 R 1  LH";
    // Searching backwards from position 0 makes this a prefix test; the rest of the line is left
    // unchecked.
    EXPECT_EQ(std::string(t[0].text).rfind(head, 0), 0u) << t[0].text;
    EXPECT_EQ(g_portWatchDrawnThisFrame, 0) << "cleared after each frame";
    std::ifstream log(std::string(dir) + "/watchdbg.log");
    std::string line;
    ASSERT_TRUE(std::getline(log, line));
    EXPECT_NE(line.find(" pausing 1"), std::string::npos) << line;
    unlink((std::string(dir) + "/watchdbg.log").c_str());
    ASSERT_EQ(chdir(old), 0);
    rmdir(dir);
    // "0" leaves it off.
    setenv("QV_WATCHDBG", "0", 1);
    textDrawLogClear();
    hudmsgTopRender(gbuf);
    unsetenv("QV_WATCHDBG");
    EXPECT_TRUE(texts().empty());
}

} // namespace
