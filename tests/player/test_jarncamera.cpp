// The camera modes: the intro's overview with its captions and skip, the
// swirl with its segments, body fade and refused skip, the death camera's
// cycles and eye search, the multiplayer spiral and the demo's skip.
#include <gtest/gtest.h>

#include "boss.h"
#include "deb.h"
#include "game/input/ramrom.h"
#include "game/level/lvl.h"
#include "game/player/jarncamera.h"
#include "game/player/jarnintro.h"
#include "game/player/jarnmove.h"
#include "level/level_fixture.h"
#include "level/stan_fixture.h"
#include "menu/text_fixture.h"
#include "random.h"

#include <math.h>

#include <string>
#include <vector>

namespace {

#define A_BUTTON_W 0x8000
#define START_W 0x1000

class CameraModes : public ::testing::Test {
protected:
    void SetUp() override {
        savedDelta = g_GlobalTimerDelta;
        savedClock = g_ClockTimer;
        savedStage = g_MainStageNum;
        g_GlobalTimerDelta = 1.0f;
        g_ClockTimer = 1;
        stanBindOneRoom(stan);
        LevelTest::prepareStage(1);
        p = g_CurrentPlayer;
        place(500.0f, 500.0f, stan.at(0));
        jarncameraTestReset();
        jarnintroTestReset();
        portRamromTestSetState(0, 0);
        g_HudMsgBottomShown = 0;
    }
    void TearDown() override {
        jarncameraTestReset();
        jarnintroTestReset();
        portRamromTestSetState(0, 0);
        stanUnbindForTest();
        g_GlobalTimerDelta = savedDelta;
        g_ClockTimer = savedClock;
        g_MainStageNum = savedStage;
    }
    void place(f32 x, f32 z, StandTile *tile) {
        coord3d at = {{x, 0.0f, z}};
        change_player_pos_to_target(&p->collision_info, &at, tile);
        p->viewlagx = x;
        p->viewlagy = 0.0f;
        p->viewlagz = z;
    }
    // One view step of the current player with these buttons held.
    void tick(u16 buttons = 0) { jarnviewMovePlayerUpdateViewport(0, 0, buttons); }

    f32 savedDelta = 1;
    s32 savedClock = 1, savedStage = 0;
    StanFile stan;
    TestBanks banks;
    SavedViews views;
    player *p = nullptr;
};

// An overview camera with one caption or two: the captions come at ticks 120
// and 300, the fade begins after 300 ticks with one and after 480 with two;
// the fade runs 60 ticks, and a stage without swirl points then plays in
// first person.
TEST_F(CameraModes, OverviewCaptionsAndItsEnd) {
    struct Row {
        const char *second;
        int shownAt[2]; // ticks after which 1 and 2 captions have been shown (-1 never)
        int advanceAt;
    };
    const Row rows[] = {{nullptr, {120, -1}, 300}, {"second", {120, 300}, 480}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.second ? "two captions" : "one caption");
        jarncameraTestReset();
        g_HudMsgBottomShown = 0;
        IntroCameraRecord cam = {};
        cam.coords = {{100.0f, 50.0f, 100.0f}};
        cam.unk18 = -1;
        cam.lang1c = "first";
        cam.lang20 = r.second;
        ptr_random06cam_entry = &cam;
        jarnviewSetCameraMode(CAMERAMODE_INTRO);
        ASSERT_EQ(g_CameraMode, CAMERAMODE_INTRO);
        int first = -1, second = -1, advanced = -1, fp = -1;
        std::string err;
        testing::internal::CaptureStderr();
        for (int t = 1; t <= 700 && fp < 0; t++) {
            tick();
            if (g_HudMsgBottomShown >= 1 && first < 0) first = t;
            if (g_HudMsgBottomShown >= 2 && second < 0) second = t;
            if (g_CameraMode != CAMERAMODE_INTRO && advanced < 0) advanced = t;
            if (g_CameraMode == CAMERAMODE_FP && fp < 0) fp = t;
        }
        err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(first, r.shownAt[0]);
        EXPECT_EQ(second, r.shownAt[1]);
        EXPECT_EQ(advanced, r.advanceAt);
        EXPECT_EQ(fp, r.advanceAt + 60) << "the fade to the swirl, then first person";
        EXPECT_NE(err.find("by its timer (buttons 0x0000)"), std::string::npos) << err;
        tick();
        EXPECT_EQ(p->cameramode, 0) << "first person again";
    }
}

// The captions show in the large bold font; the overview's end puts the
// small font back for the messages that follow.
TEST_F(CameraModes, CaptionsUseTheBoldFontUntilTheOverviewEnds) {
    struct FontsBack {
        ~FontsBack() { textResetForTest(); }
    } fontsBack;
    TestFont small(5, 8), bold(9, 12);
    ASSERT_EQ(small.prepare(), 0);
    ASSERT_EQ(bold.prepare(), 0);
    ptrFontBankGothic = small.font();
    ptrFontBankGothicChars = small.glyphs();
    ptrFontZurichBold = bold.font();
    ptrFontZurichBoldChars = bold.glyphs();
    p->viewleft = p->viewtop = 0;
    p->viewx = 320;
    p->viewy = 240;
    jarnviewResetIntroCameraMessageDialogs();
    IntroCameraRecord cam = {};
    cam.unk18 = -1;
    cam.lang1c = "Caption";
    ptr_random06cam_entry = &cam;
    jarnviewSetCameraMode(CAMERAMODE_INTRO);
    s32 hSmall = 0, wSmall = 0, hBold = 0, wBold = 0;
    textMeasure(&hSmall, &wSmall, "Caption", small.glyphs(), small.font(), 0);
    textMeasure(&hBold, &wBold, "Caption", bold.glyphs(), bold.font(), 0);
    ASSERT_NE(wSmall, wBold);
    // The width of the box the bottom box draws behind its text, and the text.
    Gfx gbuf[2048];
    auto boxWidth = [&](std::string *text) {
        textDrawLogClear();
        hudmsgBottomRender(gbuf);
        s32 w = -1;
        for (s32 i = 0; i < textDrawLogCount(); i++) {
            const TextDrawCall *c = textDrawLogAt(i);
            if (c->kind == 'R' && w < 0) w = c->x2 - c->x;
            if (c->kind == 'T') *text = c->text;
        }
        return w;
    };
    for (int t = 0; t < 120; t++) tick();
    jarnviewIntroCameraTextTick();
    std::string text;
    EXPECT_EQ(boxWidth(&text), wBold) << "the caption in the bold font";
    EXPECT_EQ(text, "Caption");
    EXPECT_EQ(p->jarnmesscnt, HUDMSG_BOTTOM_TICKS);
    // Skipped: the fade runs, then the swirl's entry empties the queue.
    tick(START_W);
    EXPECT_EQ(g_CameraMode, CAMERAMODE_FADESWIRL);
    for (int t = 0; t < 61 && g_CameraMode == CAMERAMODE_FADESWIRL; t++) tick();
    EXPECT_NE(g_CameraMode, CAMERAMODE_FADESWIRL);
    EXPECT_EQ(display_statusbar, 0);
    hudmsgBottomShow("Caption");
    jarnviewIntroCameraTextTick();
    text.clear();
    EXPECT_EQ(boxWidth(&text), wSmall) << "later messages in the small font";
    EXPECT_EQ(text, "Caption");
    textDrawLogClear();
}

// A button held since before the intro does not skip it; releasing it and
// pressing again does. The port's skip action counts as a press.
TEST_F(CameraModes, OverviewSkipNeedsAFreshPress) {
    IntroCameraRecord cam = {};
    cam.unk18 = -1;
    cam.lang1c = "first";
    ptr_random06cam_entry = &cam;
    jarnviewSetCameraMode(CAMERAMODE_INTRO);
    p->buttons_pressed = A_BUTTON_W; // held when the intro began
    for (int t = 0; t < 50; t++) tick(A_BUTTON_W);
    EXPECT_EQ(g_CameraMode, CAMERAMODE_INTRO) << "a held button never skips";
    EXPECT_EQ(p->cameramode, 1) << "the overview is a detached camera";
    EXPECT_FLOAT_EQ(p->pos.x, 0.0f);
    tick(0);
    EXPECT_EQ(g_CameraMode, CAMERAMODE_INTRO);
    testing::internal::CaptureStderr();
    tick(START_W);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_CameraMode, CAMERAMODE_FADESWIRL);
    EXPECT_NE(err.find("qv: intro: overview camera ended at 52.0 fields"), std::string::npos) << err;
    EXPECT_NE(err.find("by a skip press (buttons 0x1000)"), std::string::npos) << err;
}

// Five swirl points make two 60-tick segments. A skip is taken while more
// than 60 ticks remain and refused in the last 60; the body fades out in the
// last 30; a zero-length segment jumps to its end point at once.
class Swirl : public CameraModes {
protected:
    // The player's body, whose fade the swirl starts.
    void SetUp() override {
        CameraModes::SetUp();
        wearBody();
    }
    // First person at a swirl's end takes the body back off the prop.
    void wearBody() {
        bodyProp = {};
        bodyProp.type = PROP_TYPE_VIEWER;
        bodyProp.chr = &body;
        p->prop = &bodyProp;
    }
    void TearDown() override {
        p->prop = nullptr;
        CameraModes::TearDown();
    }
    ChrRecord body = {};
    PropRecord bodyProp = {};
    void build(const f32 durations[5]) {
        for (int i = 0; i < 5; i++) {
            pts[i] = {};
            pts[i].kind = 3;
            pts[i].offsetfromJarn = {{(f32)(i * 10), 100.0f, 0.0f}};
            pts[i].scale = 0.5f;
            pts[i].duration = durations[i];
            pts[i].pad = -1;
        }
        pts[5] = {};
        pts[5].kind = 3;
        pts[5].bitflags = SWIRL_FLAG_END;
        g_IntroSwirl = pts;
        g_IntroSwirlPoints = 5;
    }
    IntroSwirlRecord pts[6];
};

TEST_F(Swirl, SkipRefusedInTheLastSixtyTicks) {
    struct Row {
        f32 segment;   // ticks of each of the two segments
        int pressAt;   // tick of a fresh A press (0 none)
        bool skipped;  // the skip fade starts
        int fpAt;      // tick on which first person begins
        int bodyFadeAt; // tick on which the body starts to fade out (-1 never)
    };
    // Without a skip the two segments run their length. A skip while the
    // entry's 60-tick fade in still runs fades back over the time it ran
    // (30 ticks at tick 30, 59 at tick 59); after it, over 60 ticks.
    const Row rows[] = {{60, 0, false, 120, 91},  {60, 30, true, 60, -1},    {60, 59, true, 118, 91},
                        {60, 61, false, 120, 91}, {90, 100, true, 160, 151}, {90, 121, false, 180, 151}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "segments of " << r.segment << ", press at " << r.pressAt);
        jarncameraTestReset();
        wearBody();
        const f32 d[5] = {r.segment, r.segment, r.segment, r.segment, r.segment};
        build(d);
        debCallTraceBegin();
        jarnviewSetCameraMode(CAMERAMODE_SWIRL);
        ASSERT_EQ(g_CameraMode, CAMERAMODE_SWIRL);
        // The fade in from the mode's entry.
        EXPECT_EQ(p->colourscreenfrac, 1.0f);
        int fp = -1, fadeOutAt = -1;
        testing::internal::CaptureStderr();
        for (int t = 1; t <= 200 && fp < 0; t++) {
            tick(t == r.pressAt ? A_BUTTON_W : 0);
            if (fadeOutAt < 0 && p->jarnfadetimemax60 == 30.0f && p->jarnfadefracnew == 0.0f) fadeOutAt = t;
            if (g_CameraMode == CAMERAMODE_FP) fp = t;
        }
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(fp, r.fpAt);
        EXPECT_EQ(fadeOutAt, r.bodyFadeAt) << "the body fades in the last 30 ticks";
        EXPECT_NE(err.find("qv: intro: Jarn swirl ended after"), std::string::npos) << err;
        EXPECT_EQ(camera_fade_active, r.skipped ? 1 : 0);
    }
}

TEST_F(Swirl, ZeroLengthSegmentJumpsToItsEnd) {
    const f32 d[5] = {60, 0, 60, 60, 60};
    build(d);
    jarnviewSetCameraMode(CAMERAMODE_SWIRL);
    tick();
    EXPECT_EQ(intro_camera_index, 2);
    EXPECT_FLOAT_EQ(camera_transition_timer, 1.0f);
    // The eye starts the second segment one tick in: near point 2, above
    // the lagged view position.
    EXPECT_NEAR(p->pos.x, p->viewlagx + 20.0f, 1.0f);
    EXPECT_NEAR(p->pos.y, p->viewlagy + 100.0f, 1e-3f);
}

// Hand-worked points of the spline: points 0..3 at x 0, 10, 20, 30 (and 40),
// scale 0.5; halfway along a segment the eye is halfway; at the last point
// the points beyond it repeat it. A point turned with the facing, and the
// look weights of the look-straight flag.
TEST_F(Swirl, SplinePointsClampingTurnAndLook) {
    const f32 d[5] = {60, 60, 60, 60, 60};
    build(d);
    p->collision_info.applied_view = {{0.0f, 0.0f, 1.0f}};
    coord3d eye, look;
    jarnviewCalcIntroSwirlCamera(1, 30.0f, &eye, &look);
    EXPECT_NEAR(eye.x, 500.0f + 15.0f, 1e-3f);
    EXPECT_NEAR(look.z, 500.0f + 40.0f, 1e-3f) << "no look flag: 40 along the view";
    // At point 4 (the last before the end record) points 5 and 6 are point 4.
    jarnviewCalcIntroSwirlCamera(4, 30.0f, &eye, &look);
    EXPECT_NEAR(eye.x, 500.0f + (-0.0625f * 30.0f + 1.0625f * 40.0f), 1e-3f);
    // Turned with the facing (+x): an offset along z lands along x.
    pts[1].bitflags = SWIRL_FLAG_TURN;
    pts[1].offsetfromJarn = {{0.0f, 0.0f, 10.0f}};
    p->collision_info.theta_transform = {{1.0f, 0.0f, 0.0f}};
    jarnviewCalcIntroSwirlCamera(1, 0.0f, &eye, &look);
    EXPECT_NEAR(eye.x, 510.0f, 1e-4f);
    EXPECT_NEAR(eye.z, 500.0f, 1e-4f);
    // Look weights: this point only t, the next only 1 - t, both 0.
    struct LookRow {
        int here, next;
        f32 weight;
    };
    const LookRow looks[] = {{1, 0, 0.25f}, {0, 1, 0.75f}, {1, 1, 0.0f}, {0, 0, 1.0f}};
    for (const LookRow &l : looks) {
        pts[1].bitflags = l.here ? SWIRL_FLAG_LOOK : 0;
        pts[2].bitflags = l.next ? SWIRL_FLAG_LOOK : 0;
        jarnviewCalcIntroSwirlCamera(1, 15.0f, &eye, &look);
        EXPECT_NEAR(look.z, 500.0f + 40.0f * l.weight, 1e-3f) << l.here << l.next;
    }
}

// While a demo plays or is recorded the overview and the swirl are skipped.
TEST_F(CameraModes, ADemoSkipsTheIntro) {
    IntroCameraRecord cam = {};
    cam.unk18 = -1;
    IntroSwirlRecord pts[2] = {};
    pts[1].bitflags = SWIRL_FLAG_END;
    for (int rec = 0; rec < 2; rec++) {
        jarncameraTestReset();
        ptr_random06cam_entry = &cam;
        g_IntroSwirl = pts;
        g_IntroSwirlPoints = 1;
        portRamromTestSetState(rec ? 0 : 1, rec);
        jarnviewSetCameraMode(CAMERAMODE_INTRO);
        EXPECT_EQ(g_CameraMode, CAMERAMODE_FP) << (rec ? "recording" : "playing");
    }
}

// The death camera: three cycles of modes 5 and 6 without a press, each
// with a new eye; a press after the blood and the death animation makes the
// running cycle the last. Then the title.
TEST_F(CameraModes, DeathCycles) {
    struct Row {
        int pressAt; // 0 none
        int cycles;
    };
    const Row rows[] = {{0, 3}, {10, 1}, {300, 2}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "press at " << r.pressAt);
        jarncameraTestReset();
        p->jarndead = 1;
        p->redbloodfinished = p->deathanimfinished = 1;
        p->previous_collision_info = p->collision_info;
        jarnviewSetCameraMode(CAMERAMODE_DEATH_CAM_SP);
        ASSERT_EQ(g_CameraMode, CAMERAMODE_DEATH_CAM_SP);
        std::vector<coord3d> eyes = {g_DeathCamEyePos};
        int cycles = 1, t = 0;
        s32 last = g_CameraMode;
        while (g_CameraMode != CAMERAMODE_NONE && t < 2000) {
            t++;
            tick(t == r.pressAt ? START_W : 0);
            if (g_CameraMode == CAMERAMODE_DEATH_CAM_SP && last == CAMERAMODE_DEATH_CAM_MP) {
                cycles++;
                eyes.push_back(g_DeathCamEyePos);
            }
            last = g_CameraMode;
        }
        EXPECT_EQ(cycles, r.cycles);
        EXPECT_EQ(g_CameraMode, CAMERAMODE_NONE);
        if (eyes.size() > 1) {
            EXPECT_NE(eyes[0].x, eyes[1].x) << "each cycle finds a new eye";
        }
        g_CameraTitleRequests = 0;
        tick();
        EXPECT_EQ(g_CameraTitleRequests, 1) << "after the last cycle the title runs";
    }
    p->jarndead = 0;
}

// The eye search: from an open tile an eye 200 or more from the body; from a
// walled-in one every attempt fails (one draw each), and the death camera
// then returns to the title.
TEST_F(CameraModes, DeathEyeOpenAndWalledIn) {
    p->collision_info.collision_radius = 30.0f;
    coord3d look = {{500.0f, 100.0f, 500.0f}};
    randomSetSeed(5);
    ASSERT_EQ(pickDeathCameraAngles(p->prop, &look, p->prop, &p->collision_info.collision_position,
                                    p->collision_info.current_tile_ptr, 200.0f),
              1);
    f32 dx = g_DeathCamEyePos.x - 500.0f, dz = g_DeathCamEyePos.z - 500.0f;
    EXPECT_GE(sqrtf(dx * dx + dz * dz), 200.0f);
    EXPECT_TRUE(g_DeathCamEyePos.x > 0.0f && g_DeathCamEyePos.x < 1000.0f);
    EXPECT_TRUE(g_DeathCamEyePos.y >= 30.0f && g_DeathCamEyePos.y <= 185.0f);

    StanFile box;
    StanGrid g = {1, 1, 20, nullptr, nullptr};
    stanAddGrid(box, g);
    box.bind();
    place(10.0f, 10.0f, box.at(0));
    look = {{10.0f, 100.0f, 10.0f}};
    randomSetSeed(9);
    u64 expect = g_randomSeed;
    for (int i = 0; i < 129; i++) randomGetNextFrom(&expect);
    randomSetSeed(9);
    EXPECT_EQ(pickDeathCameraAngles(p->prop, &look, p->prop, &p->collision_info.collision_position,
                                    p->collision_info.current_tile_ptr, 200.0f),
              0);
    EXPECT_EQ(g_randomSeed, expect) << "129 attempts, one angle drawn each";
    p->previous_collision_info = p->collision_info;
    g_CameraTitleRequests = 0;
    testing::internal::CaptureStderr();
    jarnviewSetCameraMode(CAMERAMODE_DEATH_CAM_SP);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_CameraTitleRequests, 1);
}

// The multiplayer spiral starts at -90 degrees and 80 units, turns without
// closing in until the angle passes 80, and ends below 5.
TEST_F(CameraModes, SpiralClosesInAndEnds) {
    jarnviewSetCameraMode(CAMERAMODE_MP);
    EXPECT_EQ(g_MpSwirlAngleDegrees, -90.0f);
    EXPECT_EQ(g_MpSwirlDistance, 80.0f);
    f32 lastDistance = 80.0f;
    int t = 0;
    while (g_CameraMode == CAMERAMODE_MP && t < 2000) {
        tick();
        t++;
        if (g_MpSwirlAngleDegrees <= 80.0f) {
            EXPECT_EQ(g_MpSwirlDistance, 80.0f) << "tick " << t;
        }
        lastDistance = g_MpSwirlDistance;
    }
    EXPECT_EQ(g_CameraMode, CAMERAMODE_NONE);
    EXPECT_LT(lastDistance, 5.0f);
    EXPECT_EQ(g_MpSwirlAngleDegrees, 180.0f);
}

} // namespace

namespace {

// The status-bar queue's timer: a message shows 30 ticks while others wait
// and the last one 120 (the timer runs to below 0: one tick more each, and
// the first tick starts it); a message arriving while one shows cuts it to
// 30. The timer stands still while the box is hidden.
TEST_F(CameraModes, StatusQueueTimer) {
    struct Row {
        int queued;
        int ticksUntilEmpty;
    };
    const Row rows[] = {{1, 1 + 121}, {2, 1 + 31 + 121}, {3, 1 + 31 + 31 + 121}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.queued);
        jarnviewResetIntroCameraMessageDialogs();
        display_statusbar = r.queued;
        int t = 0;
        while (display_statusbar > 0 && t < 1000) {
            jarnviewIntroCameraTextTick();
            t++;
        }
        EXPECT_EQ(t, r.ticksUntilEmpty);
        EXPECT_EQ(status_bar_text_buffer_index, r.queued % 5);
    }
    jarnviewResetIntroCameraMessageDialogs();
    display_statusbar = 1;
    for (int t = 0; t < 10; t++) jarnviewIntroCameraTextTick();
    EXPECT_EQ(p->jarnmesscnt, 111);
    display_statusbar = 2;
    jarnviewIntroCameraTextTick();
    EXPECT_EQ(p->jarnmesscnt, 30) << "cut short for the one waiting";
    jarnviewResetIntroCameraMessageDialogs();
    display_statusbar = 1;
    p->hudmessoff = 1;
    for (int t = 0; t < 200; t++) jarnviewIntroCameraTextTick();
    EXPECT_EQ(display_statusbar, 1);
    EXPECT_EQ(p->jarnmesscnt, -1);
    p->hudmessoff = 0;
    display_statusbar = 0;
}

} // namespace

#undef A_BUTTON_W
#undef START_W
