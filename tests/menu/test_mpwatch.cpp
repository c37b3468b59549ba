// The multiplayer pause and statistics screen: the per-player tick as input
// sequences on a fake pad (stick paging and its centre latch, the pages in
// play and at game over, the shared pause, the quit, leaving the screen at
// game over) and the drawing (side colours, the rank line of the
// elimination scenario, the wide views' offset).
#include <gtest/gtest.h>

#include "mpmatch_fixture.h"
#include "text_fixture.h"

#include "boss.h"
#include "game/core/viewport.h"
#include "game/player/movedata.h"
#include "port_profiles.h"
#include "port_settings.h"
#include "settings/settings_internal.h"
#include "console/cont.h"

#include <memory>
#include <string>
#include <vector>

namespace mpwatch_test {

namespace {

// Buttons pressed this tick and the stick's raw X, per pad.
struct FakePads {
    u16 pressed[4];
    s32 x[4];
};
FakePads gPads;

u16 fakePressed(s32 pad, u16 mask) { return pad >= 0 && pad < 4 ? (u16)(gPads.pressed[pad] & mask) : 0; }
// The pad layer's linear map of X (clamped to -60..60) onto min..max.
s32 fakeStick(s32 pad, s32 min, s32 max) {
    s32 x = pad >= 0 && pad < 4 ? gPads.x[pad] : 0;
    x = x < -60 ? -60 : x > 60 ? 60 : x;
    return min + (max - min) * (x + 60) / 120;
}
const MpWatchInput kFakePads = {fakePressed, fakeStick};

class MpWatch : public MpMatchTest {
  protected:
    void SetUp() override {
        MpMatchTest::SetUp();
        gPads = {};
        stage_ = g_MainStageNum;
        p1Ends_ = s_CfgP1EndsMatch;
        portMpWatchTestSetInput(&kFakePads);
    }
    void TearDown() override {
        g_MainStageNum = stage_;
        s_CfgP1EndsMatch = p1Ends_;
        MpMatchTest::TearDown();
    }
    // One tick of player p's menu with these buttons pressed and the stick at x.
    static void tick(s32 p, u16 pressed = 0, s32 x = 0) {
        gPads = {};
        gPads.pressed[p] = pressed;
        gPads.x[p] = x;
        set_cur_player(p);
        mpwatchMenuTick();
    }
    static player *P(s32 i) { return playerGetRecord(i); }
    s32 stage_ = 0, p1Ends_ = 0;
};

TEST_F(MpWatch, StickPagesOnceAndAgainOnlyAfterTheCentreBand) {
    players(2);
    tick(0, START_BUTTON);
    ASSERT_EQ(P(0)->mpmenuon, 1);
    ASSERT_EQ(P(0)->mpmenumode, MPWATCH_PAGE_SCORES);
    struct Step {
        s32 x, page;
    } steps[] = {
        {60, 4},  // fully right pages
        {60, 4},  // held: once
        {59, 4},  // back in the centre band
        {60, 5},  // pages again
        {0, 5},   {-20, 5}, // -20 is still the centre
        {-21, 4}, // left past -20
        {-60, 4}, // held left: once
        {59, 4},  {-21, 3},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.x);
        tick(0, 0, s.x);
        EXPECT_EQ(P(0)->mpmenumode, s.page);
    }
}

TEST_F(MpWatch, PagesInPlayAndAtGameOver) {
    players(2);
    tick(0, START_BUTTON);
    // In play: pages 1 to 5.
    for (s32 want : {4, 5, 5}) {
        tick(0, R_JPAD);
        EXPECT_EQ(P(0)->mpmenumode, want);
    }
    for (s32 want : {4, 3, 2, 1, 1}) {
        tick(0, L_CBUTTONS);
        EXPECT_EQ(P(0)->mpmenumode, want);
    }
    // At game over: pages 0 to 3.
    mpCalculateAwards(0);
    ASSERT_EQ(P(0)->mpmenumode, MPWATCH_PAGE_SCORES);
    tick(0, R_CBUTTONS);
    EXPECT_EQ(P(0)->mpmenumode, 3);
    for (s32 want : {2, 1, 0, 0}) {
        tick(0, L_JPAD);
        EXPECT_EQ(P(0)->mpmenumode, want);
    }
}

TEST_F(MpWatch, OnlyTheAuthorLiftsThePause) {
    players(2);
    tick(0, START_BUTTON);
    tick(0, R_JPAD);
    ASSERT_EQ(P(0)->mpmenumode, MPWATCH_PAGE_PAUSE);
    tick(0, A_BUTTON);
    EXPECT_EQ(checkGamePaused(), 1);
    EXPECT_EQ(lvlGetControlsLockedFlag(), 1);
    // Player 2 can neither resume on page 4 nor by leaving.
    tick(1, START_BUTTON);
    tick(1, R_JPAD);
    tick(1, A_BUTTON);
    EXPECT_EQ(checkGamePaused(), 1);
    tick(1, B_BUTTON);
    EXPECT_EQ(P(1)->mpmenuon, 0);
    EXPECT_EQ(P(1)->healthdisplaytime, MPWATCH_GAUGE_FRAMES);
    EXPECT_EQ(checkGamePaused(), 1);
    // The author resumes on page 4 ...
    tick(0, A_BUTTON);
    EXPECT_EQ(checkGamePaused(), 0);
    EXPECT_EQ(lvlGetControlsLockedFlag(), 0);
    // ... or by closing the menu.
    tick(0, A_BUTTON);
    ASSERT_EQ(checkGamePaused(), 1);
    tick(0, B_BUTTON);
    EXPECT_EQ(P(0)->mpmenuon, 0);
    EXPECT_EQ(checkGamePaused(), 0);
    EXPECT_EQ(lvlGetControlsLockedFlag(), 0);
}

TEST_F(MpWatch, AConfirmedQuitEndsTheMatchAsAbandoned) {
    portMpStatsStageStart();
    portProfileIniKey("player1_profile", "Ann");
    players(2);
    pd(0).kill_counts[1] = 3; // Ann leads, yet an abandoned match is no win
    tick(0, START_BUTTON);
    tick(0, R_JPAD);
    tick(0, R_JPAD);
    ASSERT_EQ(P(0)->mpmenumode, MPWATCH_PAGE_QUIT);
    tick(0, A_BUTTON);
    ASSERT_EQ(P(0)->mpmenumode, MPWATCH_PAGE_QUIT_CONFIRM);
    EXPECT_EQ(P(0)->mpquitconfirm, 0);
    // The cancelling choice leaves the menu.
    tick(0, A_BUTTON);
    EXPECT_EQ(P(0)->mpmenuon, 0);
    EXPECT_EQ(portMpGameOver(), 0);
    tick(0, START_BUTTON);
    tick(0, R_JPAD);
    tick(0, R_JPAD);
    tick(0, START_BUTTON);
    tick(0, R_CBUTTONS);
    EXPECT_EQ(P(0)->mpquitconfirm, 1);
    tick(0, L_JPAD);
    EXPECT_EQ(P(0)->mpquitconfirm, 0);
    tick(0, R_JPAD);
    std::string err = capture([] { tick(0, A_BUTTON); }).second;
    EXPECT_EQ(portMpGameOver(), 1);
    EXPECT_NE(err.find("qv: mpstats: Ann seat 1: abandoned, 3 kills"), std::string::npos) << err;
    int32_t st[MPSTATS_COUNT];
    portMpStatsLoad("Ann", st);
    EXPECT_EQ(st[0], 1); // matches
    EXPECT_EQ(st[1], 0); // wins
    EXPECT_EQ(st[2], 1); // abandoned
}

TEST_F(MpWatch, TheFrontEndLoadsWhenTheLastPlayerLeaves) {
    s_CfgP1EndsMatch = 0;
    players(3);
    mpCalculateAwards(0);
    g_MainStageNum = -1;
    tick(0, B_BUTTON);
    EXPECT_EQ(P(0)->mpmenumode, MPWATCH_PAGE_LEFT);
    tick(0, B_BUTTON); // back from waiting
    EXPECT_EQ(P(0)->mpmenumode, MPWATCH_PAGE_SCORES);
    tick(0, A_BUTTON);
    tick(1, START_BUTTON);
    EXPECT_EQ(g_MainStageNum, -1);
    // Without the setting, player 1's START on page 7 does nothing.
    tick(0, START_BUTTON);
    EXPECT_EQ(g_MainStageNum, -1);
    tick(2, B_BUTTON);
    EXPECT_EQ(g_MainStageNum, LEVEL_FRONT_END);
}

TEST_F(MpWatch, PlayerOnesStartEndsTheScreenForAll) {
    s_CfgP1EndsMatch = 1;
    players(3);
    mpCalculateAwards(0);
    g_MainStageNum = -1;
    // Another player's START leaves only that player.
    tick(1, START_BUTTON);
    EXPECT_EQ(P(2)->mpmenumode, MPWATCH_PAGE_SCORES);
    EXPECT_EQ(g_MainStageNum, -1);
    tick(0, START_BUTTON);
    for (s32 i = 0; i < 3; i++) EXPECT_EQ(P(i)->mpmenumode, MPWATCH_PAGE_LEFT) << i;
    EXPECT_EQ(g_MainStageNum, LEVEL_FRONT_END);
}

TEST_F(MpWatch, ADeadPlayersMenuClosesAndTheStatisticsKeepUp) {
    players(2);
    tick(0, START_BUTTON);
    P(0)->kills_this_life = 3;
    P(0)->jarndead = 1;
    tick(0);
    EXPECT_EQ(P(0)->mpmenuon, 0);
    EXPECT_EQ(pd(0).most_killed_one_life, 0) << "nothing more on the tick it closes";
    P(0)->jarndead = 0;
    tick(0);
    EXPECT_EQ(pd(0).most_killed_one_life, 3);
    // Controls held while the menu is open or play has stopped.
    set_cur_player(1);
    EXPECT_EQ(disablePlayerActionsWhenPausedOrInMpMenu(), 0);
    mpwatchSetStopPlayFlag();
    EXPECT_EQ(disablePlayerActionsWhenPausedOrInMpMenu(), 1);
}

// --- Drawing ---------------------------------------------------------------------------------------

class MpWatchDraw : public MpWatch {
  protected:
    void SetUp() override {
        MpWatch::SetUp();
        font_.prepare();
        fonts_ = std::make_unique<ScopedGameFonts>(font_);
    }
    void TearDown() override {
        fonts_.reset();
        MpWatch::TearDown();
    }
    // Player p's screen drawn: every text with its colour.
    std::vector<TextDrawCall> draw(s32 p) {
        set_cur_player(p);
        textDrawLogClear();
        gdl_.assign(8192, Gfx{});
        mp_watch_menu_display(gdl_.data());
        std::vector<TextDrawCall> out;
        for (s32 i = 0; i < textDrawLogCount(); i++) out.push_back(*textDrawLogAt(i));
        return out;
    }
    // The colours of the player numbers (the rows from y 70 on), outlines
    // included, in drawing order.
    std::vector<u32> numberColours(s32 p) {
        std::vector<u32> out;
        for (const TextDrawCall &t : draw(p)) {
            if (t.kind == 'T' && t.y >= viGetViewTop() + 70) out.push_back(t.rgba);
        }
        return out;
    }
    bool drew(s32 p, const char *text) {
        for (const TextDrawCall &t : draw(p)) {
            if (t.kind == 'T' && std::string(t.text) == text) return true;
        }
        return false;
    }
    TestFont font_;
    std::unique_ptr<ScopedGameFonts> fonts_;
    std::vector<Gfx> gdl_;
};

TEST_F(MpWatchDraw, ScoresAreColouredBySide) {
    const u32 gN = 0x00FF00B0, gH = 0xA0FFA0F0, gO = 0x007000A0;
    const u32 rN = 0xFF4040B0, rH = 0xFFA0A0F0, rO = 0x700000A0;
    const u32 bN = 0x4040FFB0, bH = 0xA0A0FFF0, bO = 0x000070A0;
    players(4);
    for (s32 i = 0; i < 4; i++) P(i)->mpmenuon = 1, P(i)->mpmenumode = MPWATCH_PAGE_SCORES;
    // No sides: the viewer's own number highlighted.
    EXPECT_EQ(numberColours(1), (std::vector<u32>{gN, gO, gH, gN, gN}));
    // Teams 0, 1, 0, 1.
    port_mp_teams_on = 1;
    for (s32 i = 0; i < 4; i++) port_mp_team[i] = i & 1;
    EXPECT_EQ(numberColours(0), (std::vector<u32>{rO, rH, bN, rN, bN}));
    EXPECT_EQ(numberColours(3), (std::vector<u32>{rN, bN, rN, bO, bH}));
}

TEST_F(MpWatchDraw, TheEliminationRankLineOnlyOncePlayHasStopped) {
    players(2, SCENARIO_SEFA);
    P(0)->mpmenuon = 1;
    P(0)->mpmenumode = MPWATCH_PAGE_SCORES;
    EXPECT_FALSE(drew(0, "1ST"));
    // No score numbers in this scenario.
    EXPECT_TRUE(numberColours(0).empty());
    mpwatchSetStopPlayFlag();
    EXPECT_TRUE(drew(0, "1ST"));
}

TEST_F(MpWatchDraw, ADeadPlayerWaitsOnlyWhileItWillComeBack) {
    langSetTextForTest(MPWATCH_TEXT_WAITING, "WAIT");
    struct Row {
        const char *what;
        s32 lives, deaths, finished, stop, over;
        bool drawn;
    } rows[] = {
        {"no lives limit", 0, 5, 1, 0, 0, true},
        {"a life left", 3, 2, 1, 0, 0, true},
        {"out of lives", 3, 3, 1, 0, 0, false},
        {"still dying", 0, 1, 0, 0, 0, false},
        {"play stopped", 0, 1, 1, 1, 0, false},
        {"game over", 0, 1, 1, 0, 1, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        memset(g_playerPlayerData, 0, sizeof g_playerPlayerData);
        players(2);
        port_mp_lim[2] = r.lives;
        pd(1).kill_counts[0] = r.deaths;
        P(0)->jarndead = 1;
        P(0)->deathanimfinished = P(0)->redbloodfinished = r.finished;
        g_stopPlayFlag = r.stop;
        g_gameOverFlag = r.over;
        EXPECT_EQ(drew(0, "WAIT"), r.drawn);
        // The gauges never show at game over.
        P(0)->healthdisplaytime = 10;
        EXPECT_EQ(mpwatchShouldDisplayGauges(), r.over ? 0 : 1);
    }
}

TEST_F(MpWatchDraw, TwoPlayersDrawEightyFurtherRight) {
    for (s32 n : {2, 3}) {
        SCOPED_TRACE(n);
        players(n);
        P(0)->mpmenuon = 1;
        P(0)->mpmenumode = MPWATCH_PAGE_SCORES;
        s32 right = -1, left = -1, top = -1;
        for (const TextDrawCall &t : draw(0)) {
            if (t.kind != 'T') continue;
            if (std::string(t.text) == ">") right = t.x, top = t.y;
            if (std::string(t.text) == "<") left = t.x;
        }
        const s32 o = n == 2 ? 80 : 0;
        EXPECT_EQ(right, viGetViewLeft() + 112 + o);
        EXPECT_EQ(left, viGetViewLeft() + 40 + o);
        EXPECT_EQ(top, viGetViewTop() + 22);
    }
}

} // namespace

} // namespace mpwatch_test
