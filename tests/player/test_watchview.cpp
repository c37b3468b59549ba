// The watch in view: the dial's hands, when the model is drawn, the node
// matrices and face placement, the refused big model, the gauge bars' words,
// the pillar overlay's bands and the FPS counter.
#include <gtest/gtest.h>

#include "core/memp_fixture.h"
#include "core/view_fixture.h"
#include "deb.h"
#include "game/core/frametiming.h"
#include "game/core/viewport.h"
#include "game/player/items.h"
#include "game/player/jarnintro.h"
#include "game/player/jarnpause.h"
#include "game/player/player.h"
#include "game/player/watchview.h"
#include "level/level_fixture.h"
#include "libzorta/gu/gu.h"
#include "model/node_fixture.h"

#include "game/menu/text.h"
#include "game/menu/watchmenu_state.h"
#include "game/model/modelfile.h"

#include <functional>
#include <math.h>

#include <algorithm>
#include <stdlib.h>
#include <string>

// The settings' switch caches (read once per run).
void portGettersResetForTest(void);

namespace {

// The single-precision 2 pi that the expected angles are built from, so they carry the same
// rounding as wrapped() and the range check.
constexpr f32 kTwoPi = 6.2831855f;

// A turn in [0, 2 pi) as the dial wraps it.
f32 wrapped(f32 a) {
    // fmodf keeps the sign of its first argument, and the expected angles are negative. A quarter
    // turn of -pi/2 is still -pi/2 here; the next line lifts it to 3 pi/2.
    a = fmodf(a, kTwoPi);
    return a < 0.0f ? a + kTwoPi : a;
}

// Compares watchHandAngles with angles worked out by hand. An hour is 216000 ticks and a minute
// 3600, so 60 ticks make a second. The hands turn by negative angles: at 13:05:00 the hour hand
// stands at -30 - 2.5 degrees, which wraps to 327.5, and the minute hand at -30, which wraps to
// 330.
TEST(WatchDial, HandsWrapToATwelveHourDial) {
    struct Row {
        const char *name;
        s32 ticks;
        f32 hours, minutes, seconds;
    } rows[] = {
        // 13 h 5 min shows 1:05:00.
        {"13:05:00", 216000 * 13 + 3600 * 5, wrapped(-kTwoPi / 12 - kTwoPi * 5 / 60 / 12), wrapped(-kTwoPi * 5 / 60), 0},
        {"1:05:00", 216000 + 3600 * 5, wrapped(-kTwoPi / 12 - kTwoPi * 5 / 60 / 12), wrapped(-kTwoPi * 5 / 60), 0},
        {"0:00:00", 0, 0, 0, 0},
        // 30 s: the second hand half way, the others drawn along by it.
        {"0:00:30", 1800, wrapped(-kTwoPi / 720), wrapped(-kTwoPi / 2 / 60), wrapped(-kTwoPi / 2)},
        // A tick within the second moves the second hand by its fraction.
        {"0:00:00 + 30 ticks", 30, wrapped(-kTwoPi * 0.5f / 60 / 720 * 2), wrapped(-kTwoPi * 0.5f / 60 / 60),
         wrapped(-kTwoPi * 0.5f / 60)},
    };
    for (const Row &r : rows) {
        f32 h, m, s;
        watchHandAngles(r.ticks, &h, &m, &s);
        EXPECT_NEAR(h, r.hours, 1e-4f) << r.name;
        EXPECT_NEAR(m, r.minutes, 1e-4f) << r.name;
        EXPECT_NEAR(s, r.seconds, 1e-4f) << r.name;
        // The near check alone would let a value just below zero pass for 0, so the range is
        // checked separately for each hand.
        for (f32 a : {h, m, s}) {
            EXPECT_GE(a, 0.0f) << r.name;
            EXPECT_LT(a, kTwoPi) << r.name;
        }
    }
}

// Gives each test a one-player stage and a closed watch menu, and puts back the globals and
// environment switches the tests change. The members are built before SetUp and destroyed after
// TearDown, so the memory banks and saved views span both.
class WatchView : public ::testing::Test {
  protected:
    void SetUp() override {
        LevelTest::prepareStage(1);
        // The menu on its first tab with nothing open, as a stage start has it.
        watchMenuResetForTest();
        // Taken before the test body runs, because the tests overwrite these globals and TearDown
        // writes the saved values back.
        savedTime = watch_time_0;
        savedPillars = g_portClassicPillarsEased;
        savedBox = g_portPauseBoxEased;
    }
    void TearDown() override {
        unsetenv("QV_WATCHREST");
        unsetenv("QV_FULLHEIGHT");
        unsetenv("QV_SHOWFPS");
        // The switches are cached on first read, so clearing the environment is not enough:
        // without these three resets a later test would still see this one's values.
        portGettersResetForTest();
        watchTestResetSwitches();
        jarnviewTestResetSwitches();
        watch_time_0 = savedTime;
        g_portClassicPillarsEased = savedPillars;
        g_portPauseBoxEased = savedBox;
        g_portWatchDrawnThisFrame = 0;
        // The model headers are locals of the test bodies and are already gone when TearDown runs,
        // so no player record may keep pointing at them or at the instance made from them.
        for (s32 n = 0; n < getPlayerCount(); n++) {
            playerGetRecord(n)->copy_of_body_obj_header[GUNLEFT] = nullptr;
            playerGetRecord(n)->something_with_watch_object_instance = nullptr;
        }
        // Only the hands test begins a trace. Ending it here also covers a test body that leaves
        // early through a failed ASSERT.
        debCallTraceEnd();
        reset_play_data_ptrs();
    }
    // Runs fn and returns what it wrote to stderr. Google Test allows one stderr capture at a
    // time, so fn must not start its own.
    static std::string stderrOf(const std::function<void()> &fn) {
        ::testing::internal::CaptureStderr();
        fn();
        return ::testing::internal::GetCapturedStderr();
    }
    s32 savedTime = 0;
    f32 savedPillars = 0, savedBox = 0;
    TestBanks banks;
    SavedViews views;
};

// A watch model: a root joint (matrix 0) over three hand joints (matrices
// 1-3) whose pivots the switch table's entries 0-2 name, and a switch as
// entry 3.
struct WatchTree {
    NodeTree tree;
    ModelRoData_GroupRecord rootRec = {}, handRec[3] = {};
    ModelRoData_SwitchRecord menuRec = {};
    ModelNode *switches[4] = {};
    ModelNode *menu = nullptr;

    // Wires the records into the tree by address, and the header points back into this struct. A
    // WatchTree must therefore stay where it was built, and outlive the model instance made from
    // it.
    WatchTree() {
        rootRec.MatrixID0 = 0;
        rootRec.MatrixID1 = rootRec.MatrixID2 = -1;
        ModelNode *root = tree.add(MODELNODE_OPCODE_GROUP, &rootRec, nullptr);
        // All nine coordinates differ, so a hand turned about another hand's pivot, or with two
        // axes swapped, gives a matrix that fails the comparison.
        const f32 pivots[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
        for (int i = 0; i < 3; i++) {
            handRec[i].Origin = {{pivots[i][0], pivots[i][1], pivots[i][2]}};
            // Entry i of the switch table writes matrix 1 + i. The order is hour, minute, second,
            // the same as the outputs of watchHandAngles, which lets the hands test use one index
            // for pivot, angle and matrix.
            handRec[i].MatrixID0 = (s16)(1 + i);
            handRec[i].MatrixID1 = handRec[i].MatrixID2 = -1;
            switches[i] = tree.add(MODELNODE_OPCODE_GROUP, &handRec[i], root);
        }
        menu = switches[3] = tree.add(MODELNODE_OPCODE_SWITCH, &menuRec, root);
        tree.header.Switches = switches;
        tree.header.numSwitches = 4;
        // The root was added first, so it is node 0. The four matrices are the root's and one for
        // each hand.
        tree.header.RootNode = &tree.nodes[0];
        tree.header.numMatrices = 4;
    }
};

TEST_F(WatchView, TheModelIsDrawnFromTheRestFrameWhileItMoves) {
    struct Row {
        // Given in tenths of a frame: "25" hides the model at 2.4 and shows it at 2.5, and "0"
        // shows it from the first frame. Null leaves the variable unset, for the default.
        const char *rest;  // QV_WATCHREST
        s32 players, state, pausing, model;
        f32 frame;
        s32 shown;
    } rows[] = {
        {nullptr, 1, 3, 1, 1, 4.9f, 0}, {nullptr, 1, 3, 1, 1, 5.0f, 1}, {nullptr, 1, 3, 1, 2, 5.0f, 1},
        {nullptr, 1, 5, 1, 3, 0.0f, 1}, {nullptr, 1, 3, 1, 0, 20.0f, 0}, {nullptr, 1, 3, 0, 3, 20.0f, 0},
        {nullptr, 1, 0, 1, 3, 20.0f, 0}, {"0", 1, 3, 1, 1, 0.0f, 1},     {"25", 1, 3, 1, 1, 2.4f, 0},
        {"25", 1, 3, 1, 1, 2.5f, 1},    {nullptr, 2, 3, 1, 0, 0.0f, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << (r.rest ? r.rest : "default") << " players " << r.players << " state "
                                        << r.state << " model " << r.model << " frame " << r.frame);
        if (r.rest) setenv("QV_WATCHREST", r.rest, 1);
        else unsetenv("QV_WATCHREST");
        // Has to follow the change of environment, or this row would be judged by the rest frame
        // cached for the row before.
        watchTestResetSwitches();
        // The number of players varies by row, so the stage is prepared again before
        // g_CurrentPlayer is read and its fields are filled.
        LevelTest::prepareStage(r.players);
        player *p = g_CurrentPlayer;
        p->watch_animation_state = r.state;
        p->pausing_flag = r.pausing;
        p->step_in_view_watch_animation = r.model;
        p->pause_animation_counter = r.frame;
        EXPECT_EQ(watchModelShown(p), r.shown);
    }
}

TEST_F(WatchView, HandsTurnAboutTheirPivotsAndTheFaceFollowsTheSecondHand) {
    WatchTree w;
    player *p = g_CurrentPlayer;
    // The header has to be in place before jarnviewInitWatchModel, which builds the instance from
    // it. That call leaves the model step at 0, so the state of an open watch is set only
    // afterwards.
    p->copy_of_body_obj_header[GUNLEFT] = &w.tree.header;
    p->hand_invisible[GUNLEFT] = 1;
    p->hand_item[GUNLEFT] = ITEM_SUIT_LF_HAND;
    jarnviewInitWatchModel();
    Model *m = watchModelInstance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(p->step_in_view_watch_animation, 0);
    EXPECT_FLOAT_EQ(p->watch_scale_destination, m->scale);
    p->watch_animation_state = 5;
    p->pausing_flag = 1;
    p->step_in_view_watch_animation = 3;
    p->outside_watch_menu = 1;
    p->zoominfovy = 5.9f;
    // 13:05:00 gives the hour and minute hands different turns, 327.5 and 330 degrees, and leaves
    // the second hand at 0.
    watch_time_0 = 216000 * 13 + 3600 * 5;
    debCallTraceBegin();
    // Room for the whole open watch, whatever tab an earlier test left: the
    // settings rows alone draw hundreds of commands.
    static Gfx list[8192];
    Gfx *end = jarnviewRenderWatch(list);
    ASSERT_LT(end - list, 8192);
    EXPECT_GT(end - list, 2);
    EXPECT_EQ(g_portWatchDrawnThisFrame, 1);
    EXPECT_EQ(list[0].w0, 0x01030040u) << "the watch's projection first";
    EXPECT_EQ(list[1].w0, 0xBC00000Eu);
    // The menu's page was drawn once: one face prologue's primitive colour.
    EXPECT_EQ(std::count_if(list, end, [](const Gfx &g) { return g.w0 == 0xFA000000u && g.w1 == 0xE6E6E600u; }), 1);
    // The switch node's run-time word must equal the 1 stored in outside_watch_menu before the
    // draw.
    EXPECT_EQ(*modelGetNodeRwData(m, w.menu), 1u) << "the menu switch takes outside_watch_menu";
    // The matrices went to the display list as fixed point at unit scale:
    // read them back and compare each hand with root x pivot x turn.
    MtxF mf[4];
    for (int i = 0; i < 4; i++) guMtxL2F(mf[i], (Mtx *)&m->render_pos[i]);
    Mtxf root;
    memcpy(root.m, mf[0], sizeof root.m);
    f32 turn[3];
    watchHandAngles(watch_time_0, &turn[0], &turn[1], &turn[2]);
    for (int i = 0; i < 3; i++) {
        Mtxf local, want;
        // Builds the expected matrix apart from the renderer: a turn about y placed at the hand's
        // pivot, then carried through the root matrix that was read back from the drawn model.
        matrix_4x4_set_position_and_rotation_around_y(&w.handRec[i].Origin, turn[i], &local);
        matrix_4x4_multiply(&root, &local, &want);
        // Fixed point keeps steps of 1/65536. A pivot such as (7, 8, 9) can magnify the root's
        // loss about 24 times, to some 4e-4, so the tolerance has to be wider than one step.
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) EXPECT_NEAR(mf[1 + i][r][c], want.m[r][c], 2e-3f) << i << " " << r << c;
    }
    // The root keeps its rotation without scale, times the instance's scale.
    const f32 len = sqrtf(root.m[0][0] * root.m[0][0] + root.m[0][1] * root.m[0][1] + root.m[0][2] * root.m[0][2]);
    EXPECT_NEAR(len, p->watch_scale_destination, 1e-3f);
    // Closed again: the tile colour in reverse byte order is the colour word
    // (and nothing is drawn without pausing).
    p->pausing_flag = 0;
    // The draw above left this flag at 1, so it is cleared by hand; otherwise the check below
    // could not tell whether the second call set it.
    g_portWatchDrawnThisFrame = 0;
    EXPECT_EQ(jarnviewRenderWatch(list), list);
    EXPECT_EQ(g_portWatchDrawnThisFrame, 0);
}

// The header node and its 27 switches come to 51 records, one over the limit of 50. The instance
// must stay null, and a later draw must return the list pointer unchanged.
TEST_F(WatchView, AWatchModelOfMoreThanFiftyNodeRecordsIsRefusedWithOneLine) {
    NodeTree tree;
    ModelRoData_HeaderRecord head = headerRecord(0);
    ModelNode *root = tree.add(MODELNODE_OPCODE_HEADER, &head, nullptr);
    ModelRoData_SwitchRecord recs[27] = {};
    for (auto &r : recs) tree.add(MODELNODE_OPCODE_SWITCH, &r, root);
    tree.header.RootNode = root;
    tree.header.numMatrices = 1;
    // Guards the premise: if the record sizes changed and the model fitted, the rest of the test
    // would prove nothing.
    ASSERT_GT(modelCalculateRwDataLen(&tree.header), WATCH_MODEL_RECORDS_MAX);
    player *p = g_CurrentPlayer;
    p->copy_of_body_obj_header[GUNLEFT] = &tree.header;
    // Initialises twice, since the message must be printed for the first refusal and not repeated
    // for the second.
    std::string out = stderrOf([] {
        jarnviewInitWatchModel();
        jarnviewInitWatchModel();
    });
    EXPECT_EQ(watchModelInstance(), nullptr);
    size_t first = out.find("qv: watch: model has 51 node records (at most 50) - the watch is not drawn");
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find("qv: watch: model has", first + 1), std::string::npos) << "one line: " << out;
    // The same state, pausing and step values with which the hands test does draw, so the empty
    // list here comes from the refused model.
    p->watch_animation_state = 5;
    p->pausing_flag = 1;
    p->step_in_view_watch_animation = 3;
    Gfx list[8];
    EXPECT_EQ(jarnviewRenderWatch(list), list);
    EXPECT_EQ(g_portWatchDrawnThisFrame, 0);
}

TEST_F(WatchView, TheGaugeBarsShareOneProjectionInSoloAndEndWithThePlayersOwn) {
    player *p = g_CurrentPlayer;
    Gfx list[32];
    Gfx *end = jarnviewRenderGaugeBars(list);
    ASSERT_EQ(end - list, 12);
    // Nine set-up commands come before the two bar lists and the closing projection. The second
    // words of the first two are matrix addresses, which vary from run to run, so the loop
    // compares second words only from index 2.
    const u32 words[][2] = {{0x01030040u, 0},          {0x01020040u, 0},          {0xE7000000u, 0},
                            {0xBA001402u, 0},          {0xB900031Du, 0x005041C8u}, {0xB9000002u, 0},
                            {0xFCFFFFFFu, 0xFFFE793Cu}, {0xFA000000u, 0xE6E6E600u}, {0xB6000000u, 0x00003000u}};
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(list[i].w0, words[i][0]) << i;
        if (i >= 2) EXPECT_EQ(list[i].w1, words[i][1]) << i;
    }
    EXPECT_EQ(list[9].w0, 0x06000000u);
    EXPECT_EQ(list[9].w1, (u32)(uintptr_t)p->watch_body_armor_bar_gdl);
    EXPECT_EQ(list[10].w1, (u32)(uintptr_t)p->watch_health_bar_gdl);
    // Loads the player's own projection again, so that whatever is drawn after the bars does not
    // inherit theirs.
    EXPECT_EQ(list[11].w0, 0x01030040u);
    EXPECT_EQ(list[11].w1, (u32)(uintptr_t)currentPlayerGetProjectionMatrix());
    (void)end;
}

// The bars split only when anchored, and then for one player at any width or for three and four
// players on a wide frame; two players share one projection. The ranges come back as armour left
// and right, then health left and right.
TEST(WatchGauges, OneSharedProjectionOrTwoSlidingTowardsTheEdges) {
    struct Split {
        s32 anchored, players, wide, split;
    } splits[] = {{0, 1, 0, 0}, {1, 1, 0, 1}, {1, 2, 1, 0}, {1, 3, 0, 0}, {1, 3, 1, 1}, {1, 4, 1, 1}, {0, 4, 1, 0}};
    for (const Split &c : splits)
        EXPECT_EQ(watchGaugesSplit(c.anchored, c.players, c.wide), c.split)
            << c.anchored << " " << c.players << " " << c.wide;
    // One: symmetric about the centre, widened by the frame and the views.
    f32 x[4];
    // Unsplit, the half width is 800 x 1.25 x 2 = 2000 for both bars, and the slide of 0.7 has no
    // effect.
    watchGaugeRanges(1.0f, 1.25f, 2.0f, 0.7f, 0, x);
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(x[i], i % 2 ? 2000.0f : -2000.0f) << i;
    // Two on a 16:9 frame (w = 4/3): T = 1066.67, F = 1333.33.
    const f32 w = 4.0f / 3.0f, T = 800.0f * w, F = (2.0f * w - 1.0f) * 800.0f;
    struct Slide {
        f32 s, armour[2], health[2];
    } slides[] = {{0.0f, {-T, T}, {-T, T}}, {1.0f, {-800.0f, F}, {-F, 800.0f}}, {0.5f, {-933.3333f, 1200.0f}, {-1200.0f, 933.3333f}}};
    // At slide 0.5 each edge is half way between its ends: the armour's left is -(1066.67 + 800) /
    // 2 = -933.33 and its right (1066.67 + 1333.33) / 2 = 1200. The width stays 2133.33
    // throughout.
    for (const Slide &c : slides) {
        watchGaugeRanges(1.0f, w, 1.0f, c.s, 1, x);
        EXPECT_NEAR(x[0], c.armour[0], 1e-2f) << c.s;
        EXPECT_NEAR(x[1], c.armour[1], 1e-2f) << c.s;
        EXPECT_NEAR(x[2], c.health[0], 1e-2f) << c.s;
        EXPECT_NEAR(x[3], c.health[1], 1e-2f) << c.s;
        // Each keeps the 4:3 width: the armour bar slides right, the health
        // bar left, mirror images.
        EXPECT_NEAR(x[1] - x[0], x[3] - x[2], 1e-2f);
        EXPECT_NEAR(x[0], -x[3], 1e-2f);
    }
}

// The fill rectangles of an overlay (upper-left and lower-right corners in
// quarter pixels).
struct Rect {
    s32 ulx, uly, lrx, lry;
};
// Picks out the commands whose top byte is 0xF6 and unpacks their 12-bit corners: the upper left
// lies in the second word, the lower right in the first. List order is kept, so the top band is
// f[0] and the bottom one f[1].
std::vector<Rect> fills(const Gfx *from, const Gfx *to) {
    std::vector<Rect> v;
    for (const Gfx *g = from; g < to; g++) {
        if ((g->w0 >> 24) != 0xF6) continue;
        v.push_back({(s32)(g->w1 >> 12 & 0xFFF), (s32)(g->w1 & 0xFFF), (s32)(g->w0 >> 12 & 0xFFF), (s32)(g->w0 & 0xFFF)});
    }
    return v;
}

// The full box gives bands of 10 pixels, or 40 quarters, and half a box 20. At 0.05 the band would
// be half a pixel, and nothing at all is written. The pillars are held at 0, so only the box can
// add rectangles.
TEST_F(WatchView, PauseBoxBandsOnAFourThreeFrame) {
    viSetXY(320, 240);
    struct Row {
        const char *fullheight;
        f32 box;
        s32 band;  // quarter pixels, 0 none
    } rows[] = {{nullptr, 0.5f, 20}, {nullptr, 1.0f, 40}, {nullptr, 0.05f, 0}, {nullptr, 0.0f, 0}, {"0", 0.5f, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "box " << r.box << " full height " << (r.fullheight ? r.fullheight : "on"));
        if (r.fullheight) setenv("QV_FULLHEIGHT", r.fullheight, 1);
        else unsetenv("QV_FULLHEIGHT");
        jarnviewTestResetSwitches();
        g_portPauseBoxEased = r.box;
        g_portClassicPillarsEased = 0.0f;
        Gfx list[16];
        Gfx *end = portPillarOverlayDraw(list);
        if (!r.band) {
            EXPECT_EQ(end, list);
            continue;
        }
        ASSERT_EQ(end - list, 8);
        EXPECT_EQ(list[2].w0, 0xB900031Du);
        EXPECT_EQ(list[3].w1, 0x00010001u);
        const std::vector<Rect> f = fills(list, end);
        ASSERT_EQ(f.size(), 2u);
        EXPECT_EQ(f[0].uly, 0);
        // The lower-right corner names the last pixel covered. A 5-pixel band from 0 therefore
        // ends at 16, not 20, and the bottom one runs from 940 to 956.
        EXPECT_EQ(f[0].lry, r.band - 4);
        EXPECT_EQ(f[0].lrx, 4 * 320 - 4);
        EXPECT_EQ(f[1].uly, 4 * 240 - r.band);
        EXPECT_EQ(f[1].lry, 4 * 240 - 4);
        EXPECT_EQ(end[-1].w0, 0xBA001402u);
        EXPECT_EQ(end[-1].w1, 0u);
    }
    // Several players: no overlay.
    LevelTest::prepareStage(2);
    g_portPauseBoxEased = 1.0f;
    Gfx list[16];
    EXPECT_EQ(portPillarOverlayDraw(list), list);
}

TEST_F(WatchView, TheFpsCounterShowsOnTheFirstViewOnly) {
    setenv("QV_SHOWFPS", "1", 1);
    portGettersResetForTest();
    for (s32 players : {1, 2}) {
        LevelTest::prepareStage(players);
        for (s32 n = 0; n < players; n++) {
            set_cur_player(n);
            // Empties the text log for each view, so the entry read below was written by this
            // call.
            textDrawLogClear();
            Gfx list[64];
            Gfx *end = portDrawFpsCounter(list);
            if (n > 0) {
                EXPECT_EQ(end, list) << "player " << n;
                continue;
            }
            ASSERT_GE(end - list, 2);
            EXPECT_EQ(list[0].w0, 0x3AFFFF8Fu);
            EXPECT_EQ(list[0].w1, 0x10u);
            EXPECT_EQ(end[-1].w0, 0x3AFFFF8Fu);
            EXPECT_EQ(end[-1].w1, 0u);
            char want[16];
            snprintf(want, sizeof want, "%d", (int)g_PortStatFps);
            ASSERT_GE(textDrawLogCount(), 1);
            // The number is the last text logged; the checks allow for other text before it. It
            // starts three units right of the view's left edge.
            const TextDrawCall *t = textDrawLogAt(textDrawLogCount() - 1);
            EXPECT_STREQ(t->text, want);
            EXPECT_EQ(t->x, g_CurrentPlayer->viewleft + 3);
        }
    }
    setenv("QV_SHOWFPS", "0", 1);
    portGettersResetForTest();
    Gfx list[8];
    EXPECT_EQ(portDrawFpsCounter(list), list);
}

} // namespace
