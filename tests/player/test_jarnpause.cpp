// The pause box's easing and half-rate field, the credits scroll, and the
// player's own body: its pieces laid out in the hand buffer, the costume's
// body and head, and a body whose files the image lacks (the bodies built
// from the test cartridge are test_playerbody's).
#include "player/items_fixture.h"

#include "deb.h"
#include "game/chr/chr.h"
#include "game/chr/chrbody.h"
#include "game/core/frametiming.h"
#include "game/menu/text.h"
#include "game/player/jarnpause.h"
#include "settings/settings_internal.h"

#include <math.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// Checks the pause box, the credits and the player's body by driving their globals by hand and
// reading back globals, logged text or stderr. This fixture starts a test from a reset box with
// both tick deltas at one whole tick, and puts the saved settings back afterwards. The credits and
// body fixtures extend it, so their SetUp runs after this one and their TearDown, where they have
// one, before it. A test that uses an environment switch sets it first and then calls
// pauseTestReset again.
class PauseBox : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        pauseTestReset();
        g_GlobalTimerDelta = 1.0f;
        portTickDelta = 1.0f;
    }
    void TearDown() override {
        pauseTestReset();
        s_CfgFastPause = savedFast;
        g_GlobalTimerDelta = savedDelta;
        portTickDelta = savedTick;
        credits_pointer = nullptr;
        credits_state = 0;
        g_CreditsScroll = 0;
        g_portSkipHintFields = 0;
        unsetenv("QV_CREDITSHZ");
        unsetenv("QV_PAUSEDBG");
        langSetTextForTest(0, nullptr);
        textDrawLogClear();
        ItemsTest::TearDown();
    }
    // Ticks in watch state s until the raw value reaches its end (at most 200).
    static s32 ticksTo(s32 s, f32 end) {
        // Only the state is set here; the raw value carries on from wherever the last run left it.
        // The count includes the tick that arrives, and -1 means the end was not reached in 200
        // ticks, so a stuck box fails the comparison instead of hanging.
        g_CurrentPlayer->watch_animation_state = s;
        for (s32 t = 1; t <= 200; t++) {
            portPauseBoxTick();
            if (fabsf(g_portPauseBoxRaw - end) < 1e-4f) return t;
        }
        return -1;
    }
    // These initialisers run when the fixture is constructed, before SetUp overwrites the two
    // deltas, so they hold the values from before the test.
    s32 savedFast = s_CfgFastPause;
    f32 savedDelta = g_GlobalTimerDelta, savedTick = portTickDelta;
};

TEST_F(PauseBox, OpensIn95TicksFastIn51AndClosesIn60) {
    struct Case {
        const char *name;
        s32 fast;
        s32 openState, open;
        s32 closeState, close;
    } cases[] = {
        {"normal speed", 0, 2, 95, 7, 60},
        {"fast pause", 1, 1, 51, 8, 33},
    };
    for (const Case &c : cases) {
        pauseTestReset();
        s_CfgFastPause = c.fast;
        EXPECT_EQ(ticksTo(c.openState, 1.0f), c.open) << c.name;
        EXPECT_NEAR(g_portPauseBoxEased, 1.0f, 1e-5f) << c.name;
        EXPECT_NEAR(portPauseBoxShown(), 1.0f, 1e-5f) << c.name;
        // The closing run needs the opening run before it: it starts from the raw value 1 that run
        // reached. Called straight after a reset it would not measure a full close.
        EXPECT_EQ(ticksTo(c.closeState, 0.0f), c.close) << c.name;
        EXPECT_NEAR(g_portPauseBoxEased, 0.0f, 1e-5f) << c.name;
    }
}

TEST_F(PauseBox, ReversingContinuesFromWhatIsShown) {
    // Three depths of opening, because a turn that matches at one point of the easing curve could
    // still jump at another.
    for (s32 openTicks : {10, 40, 80}) {
        pauseTestReset();
        g_CurrentPlayer->watch_animation_state = 3;
        for (s32 t = 0; t < openTicks; t++) portPauseBoxTick();
        const f32 shown = g_portPauseBoxEased;
        // The turn itself takes no time: the value on screen must not jump.
        g_GlobalTimerDelta = 0.0f;
        // With the delta at 0, this call handles only the change of state from opening to closing.
        // Any difference in the eased value is then a jump made by the turn itself, not movement.
        g_CurrentPlayer->watch_animation_state = 7;
        portPauseBoxTick();
        EXPECT_NEAR(g_portPauseBoxEased, shown, 1e-4f) << openTicks << " ticks open";
        g_GlobalTimerDelta = 1.0f;
        portPauseBoxTick();
        EXPECT_LT(g_portPauseBoxEased, shown) << openTicks << " ticks open";
        g_GlobalTimerDelta = 0.0f;
        g_CurrentPlayer->watch_animation_state = 4;
        const f32 closing = g_portPauseBoxEased;
        portPauseBoxTick();
        EXPECT_NEAR(g_portPauseBoxEased, closing, 1e-4f) << openTicks << " ticks open, turned back";
        // Whole ticks again, so that the next depth opens at the normal pace.
        g_GlobalTimerDelta = 1.0f;
    }
}

TEST_F(PauseBox, StatesThatHoldOrJump) {
    g_CurrentPlayer->watch_animation_state = 5;
    portPauseBoxTick();
    EXPECT_NEAR(g_portPauseBoxRaw, 0.1f, 1e-6f) << "fully open states add 0.1 a call";
    const f32 shown = g_portPauseBoxEased;
    g_CurrentPlayer->watch_animation_state = 6;
    portPauseBoxTick();
    portPauseBoxTick();
    EXPECT_NEAR(g_portPauseBoxEased, shown, 1e-4f) << "state 6 holds what is shown";
    // The raw value is read again because the check on state 6 covers only the eased value; the
    // raw one is not assumed to have stayed at 0.1.
    const f32 raw = g_portPauseBoxRaw;
    g_CurrentPlayer->watch_animation_state = 0;
    portPauseBoxTick();
    EXPECT_NEAR(g_portPauseBoxRaw, raw - 0.1f, 1e-5f) << "closed: a tenth a tick";
}

TEST_F(PauseBox, MatchKeepsTheBoxHidden) {
    players(2);
    // With one player this same state opens the box fully in 95 ticks, so 50 calls would leave the
    // raw value well above 0. With two players it must stay at exactly 0.
    g_CurrentPlayer->watch_animation_state = 2;
    for (s32 t = 0; t < 50; t++) portPauseBoxTick();
    EXPECT_EQ(g_portPauseBoxRaw, 0.0f);
}

// The field is a flag of 0 or 1 for each call, not a count of ticks. At 0.5 a call the first call
// gives nothing and the second completes a whole tick, hence 0, 1, 0, 1.
TEST_F(PauseBox, HalfRateFieldFromTheTickDelta) {
    struct Case {
        const char *name;
        f32 delta;
        std::vector<s32> fields;
    } cases[] = {
        {"half ticks: every other call", 0.5f, {0, 1, 0, 1}},
        {"whole ticks: every call", 1.0f, {1, 1, 1}},
        {"a long frame does not bank fields", 2.5f, {1, 1, 1}},
    };
    for (const Case &c : cases) {
        pauseTestReset();
        portTickDelta = c.delta;
        std::vector<s32> got, menu;
        for (size_t i = 0; i < c.fields.size(); i++) {
            portPauseBoxTick();
            got.push_back(g_portMenuField);
            menu.push_back(portWatchMenuField());
        }
        EXPECT_EQ(got, c.fields) << c.name;
        // The watch menu paces its animations by this field: a menu that
        // never saw it would leave an opened list at zero size.
        EXPECT_EQ(menu, c.fields) << c.name;
        // Three calls of 2.5 ticks bring in 7.5 and give out 3 fields. Without a limit 4.5 would
        // be left over, and later short frames would all get a field until it was used up.
        EXPECT_LE(g_portMenuFieldAcc, 1.5f) << c.name;
    }
}

TEST_F(PauseBox, DebugLinesOnStateChanges) {
    setenv("QV_PAUSEDBG", "1", 1);
    pauseTestReset();
    g_CurrentPlayer->watch_animation_state = 0;
    // The first call settles state 0 and must print no change; the second sees state 1 and must
    // print one. Both run inside the capture so that the absence of a 0 -> 0 line is checked too.
    const std::string err = stderrOf([] {
        portPauseBoxTick();
        g_CurrentPlayer->watch_animation_state = 1;
        portPauseBoxTick();
    });
    EXPECT_NE(err.find("pausebox: STATE 0 -> 1 at frame"), std::string::npos) << err;
    EXPECT_EQ(err.find("pausebox: STATE 0 -> 0"), std::string::npos) << err;
}

// --- Credits -------------------------------------------------------------------------

class Credits : public PauseBox {
protected:
    void SetUp() override {
        PauseBox::SetUp();
        g_CurrentPlayer->viewleft = 0;
        g_CurrentPlayer->viewtop = 0;
        g_CurrentPlayer->viewx = 320;
        g_CurrentPlayer->viewy = 240;
        for (u16 id : {101, 102, 103, 104}) langSetTextForTest(id, ("T" + std::to_string(id)).c_str());
    }
    // Draws one frame and returns copies of its text entries, so a result stays valid when the
    // next call clears the log. Each call also moves the scroll on, which callers have to allow
    // for.
    std::vector<TextDrawCall> draw() {
        textDrawLogClear();
        static Gfx buf[4096];
        creditsDraw(buf);
        std::vector<TextDrawCall> out;
        for (s32 i = 0; i < textDrawLogCount(); i++)
            if (textDrawLogAt(i)->kind == 'T') out.push_back(*textDrawLogAt(i));
        return out;
    }
};

// The switch is a rate in lines per second against 60 ticks per second: 15 needs 4 ticks a line,
// so 8 calls give 2 lines, and unset behaves as 30. Zero or a negative value moves one line per
// call whatever the delta, as the cases with deltas 0 and 4 show.
TEST_F(Credits, ScrollRateFromTheSwitch) {
    static CreditsEntry rows[] = {{101, CREDITS_EMPTY_TEXT, -1, 0x8000, -1, 0x8000}, {0, 0, 0, 0, 0, 0}};
    struct Case {
        const char *hz;
        f32 delta;
        s32 calls, lines;
    } cases[] = {
        {"60", 1.0f, 3, 3},
        {"0", 0.0f, 3, 3},
        {"-5", 4.0f, 2, 2},
        {nullptr, 1.0f, 4, 2},
        {"15", 1.0f, 8, 2},
    };
    for (const Case &c : cases) {
        if (c.hz) setenv("QV_CREDITSHZ", c.hz, 1);
        else unsetenv("QV_CREDITSHZ");
        pauseTestReset();
        credits_pointer = rows;
        credits_state = CREDITS_RUNNING;
        g_CreditsScroll = 0;
        g_GlobalTimerDelta = c.delta;
        for (s32 i = 0; i < c.calls; i++) draw();
        EXPECT_EQ(g_CreditsScroll, c.lines) << (c.hz ? c.hz : "default");
    }
}

TEST_F(Credits, ColumnsCarryTheirPositionAndAlignment) {
    // One line per call, so the draw below moves the scroll from 39 to exactly 40: row 0 lands at
    // 240 - 40 = 200 and row 1 at 216.
    setenv("QV_CREDITSHZ", "0", 1);
    pauseTestReset();
    static CreditsEntry rows[] = {
        {101, 102, 40, 0, 200, CREDITS_ALIGN_RIGHT},
        {103, 104, -1, 0x8000, -1, CREDITS_ALIGN_CENTRE},
        {0, 0, 0, 0, 0, 0},
    };
    credits_pointer = rows;
    credits_state = CREDITS_RUNNING;
    // Scrolled so both rows show: row k at 240 + 16 k - scroll (one line
    // more scrolls in as it draws).
    g_CreditsScroll = 39;
    const std::vector<TextDrawCall> t = draw();
    ASSERT_EQ(t.size(), 4u);
    const s32 w = (s32)strlen("T101");
    // The right column's texts measured in the font the credits draw with
    // (whatever a test loaded).
    s32 glyph = 0, glyph4 = 0, h = 0;
    textMeasure(&h, &glyph, "T102", ptrFontBankGothicChars, ptrFontBankGothic, 0);
    textMeasure(&h, &glyph4, "T104", ptrFontBankGothicChars, ptrFontBankGothic, 0);
    EXPECT_EQ(t[0].x, 40);
    EXPECT_EQ(t[0].y, 200);
    EXPECT_EQ(t[1].x, 200 - glyph) << "right-aligned at its column";
    EXPECT_EQ(t[2].x, 40) << "position -1 keeps the column";
    EXPECT_EQ(t[2].y, 216);
    EXPECT_EQ(t[3].x, 200 - glyph4 / 2) << "centred on the kept column";
    (void)w;
    EXPECT_EQ(credits_state, CREDITS_RUNNING) << "the end row is still on screen";
    // The end row is row 2. At scroll 40 it sits at 240 + 32 - 40 = 232, still inside the 240-high
    // view; after this draw it is at 272 - 301 = -29, above the top, and the credits finish.
    g_CreditsScroll = 300;
    draw();
    EXPECT_EQ(credits_state, CREDITS_DONE) << "the end row has scrolled above the view";
}

TEST_F(Credits, SkipHintFadesInItsLastTicks) {
    // The table holds nothing but its end row, so the one text logged must be the hint.
    static CreditsEntry rows[] = {{0, 0, 0, 0, 0, 0}};
    struct Case {
        s32 fields;
        u32 textAlpha;
    } cases[] = {{100, 255}, {15, 127}};
    for (const Case &c : cases) {
        credits_pointer = rows;
        credits_state = CREDITS_RUNNING;
        g_portSkipHintFields = c.fields;
        const std::vector<TextDrawCall> t = draw();
        ASSERT_EQ(t.size(), 1u);
        EXPECT_STREQ(t[0].text, "Press Start to Skip\n");
        // Only the low byte, the alpha, differs between the cases: opaque with 100 fields left,
        // and about half, 127 of 255, with 15 left.
        EXPECT_EQ(t[0].rgba, 0xE0000000u | c.textAlpha);
    }
}

// --- The player's body ---------------------------------------------------------------

TEST(SoloCharLayout, PiecesFitTheRoomOrTheBodyIsRefused) {
    // A weapon that does not fit is dropped and the layout still succeeds: at offset 2156 its 200
    // bytes end at 2356, past a room of 2200. A body, head or instance that does not fit refuses
    // the whole layout. In the wrapping case 0xFFFFFFF0 + 0x40 is 0x30 in 32 bits, which would
    // pass a plain check of the sum.
    struct Case {
        const char *name;
        u32 body, head, instance, weapon, room;
        bool fits;
        SoloCharLayout at;
    } cases[] = {
        {"all fit", 1000, 500, 300, 200, 84000, true, {0, 1024, 1664, 2156, 1}},
        {"no room for the weapon", 1000, 500, 300, 200, 2200, true, {0, 1024, 1664, 0, 0}},
        {"body larger than the buffer", 90000, 500, 300, 200, 84000, false, {}},
        {"head pushes past the end", 83000, 1500, 300, 0, 84000, false, {}},
        {"instance past the end", 1000, 500, 83000, 0, 84000, false, {}},
        {"sizes that would wrap", 0xFFFFFFF0u, 0x40u, 0x40u, 0, 84000, false, {}},
    };
    for (const Case &c : cases) {
        SoloCharLayout at;
        EXPECT_EQ(soloCharLayout(c.body, c.head, c.instance, c.weapon, c.room, &at), c.fits) << c.name;
        // A refused layout promises nothing about its offsets, and this local starts
        // uninitialised, so it must not be read.
        if (!c.fits) continue;
        EXPECT_EQ(at.head, c.at.head) << c.name;
        EXPECT_EQ(at.instance, c.at.instance) << c.name;
        EXPECT_EQ(at.hasWeapon, c.at.hasWeapon) << c.name;
        if (at.hasWeapon) {
            EXPECT_EQ(at.weapon, c.at.weapon) << c.name;
        }
    }
}

TEST(SoloCharLayout, CostumeBodyAndHead) {
    // With hero 0 the head follows the costume; in the other rows heroes 1 to 3 give head 78 and
    // heroes 4, 5 and 7 give 75. Costume 8 is the one whose body depends on the hero as well: 5
    // for hero 3, 23 for hero 4.
    struct Case {
        s32 type, hero, body, head;
    } cases[] = {
        {1, 0, 5, 78}, {6, 5, 5, 75}, {6, 2, 5, 78}, {2, 0, 24, 76}, {2, 7, 24, 75}, {2, 3, 24, 78},
        {3, 0, 22, 74}, {4, 0, 25, 75}, {4, 1, 25, 78}, {8, 3, 5, 78},  {8, 4, 23, 75}, {0, 2, 23, 78},
    };
    for (const Case &c : cases) {
        // Starting from -1, which no row expects, shows that both outputs are written.
        s32 body = -1, head = -1;
        soloCharBodyHead(c.type, c.hero, &body, &head);
        EXPECT_EQ(body, c.body) << "costume " << c.type << " hero " << c.hero;
        EXPECT_EQ(head, c.head) << "costume " << c.type << " hero " << c.hero;
    }
}

class SoloBody : public PauseBox {
protected:
    void SetUp() override {
        PauseBox::SetUp();
        // The table as a stage load leaves it: a row an earlier test found
        // missing stays marked empty, and is not looked up (nor logged) again.
        chrBodyTableForget();
    }
    void TearDown() override {
        // The prop is a member of this fixture while the player is global, so the links are cut
        // here before the prop is destroyed.
        chrDetachAllForTest();
        g_CurrentPlayer->prop = nullptr;
        g_CurrentPlayer->bodyModel = nullptr;
        PauseBox::TearDown();
    }
    PropRecord prop = {};
};

// Without the model files (no cartridge here) there is no body: a line says
// why, and the player keeps its prop, room and, in a match, its hands.
TEST_F(SoloBody, ABodyMissingFromTheImageIsNotBuilt) {
    for (int count : {1, 2}) {
        SCOPED_TRACE(count);
        players(count);
        init_player_JARNdata_stats();
        prop = {};
        prop.type = PROP_TYPE_VIEWER;
        g_CurrentPlayer->prop = &prop;
        g_CurrentPlayer->registeredroom = 2;
        g_CurrentPlayer->hand_item[GUNRIGHT] = ITEM_TT33;
        const std::string err = stderrOf([] { solo_char_load(); });
        EXPECT_NE(err.find("is not in the ROM image"), std::string::npos) << err;
        EXPECT_EQ(g_CurrentPlayer->bodyModel, nullptr);
        EXPECT_EQ(chrFromProp(&prop), nullptr);
        EXPECT_EQ(prop.type, PROP_TYPE_VIEWER);
        EXPECT_EQ(g_CurrentPlayer->registeredroom, 2) << "the prop keeps its room";
        if (count > 1) {
            EXPECT_EQ(g_CurrentPlayer->hand_item[GUNRIGHT], ITEM_TT33) << "a match body uses no hand";
        }
        // Unlinked before the next pass sets up its players and wipes the prop for reuse.
        g_CurrentPlayer->prop = nullptr;
    }
}

} // namespace
