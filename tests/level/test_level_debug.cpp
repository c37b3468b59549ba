// The level's debug views and controls, reached only when the debug settings
// leave their defaults: the raster and freeze modes, the debug modes of the
// tick, the portal view and its controls, the collision overlays and the
// detail-edit buffer.
#include "level/level_fixture.h"

#include "deb.h"
#include "debugmenu.h"
#include "game/chr/chr.h"
#include "game/core/dyn.h"
#include "game/core/viewport.h"
#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/level/lvl_internal.h"
#include "game/model/animtable.h"
#include "game/player/player.h"
#include "memp.h"
#include "port_joy.h"
#include "snd.h"

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Bits of the controller's button word. The four c buttons make up the low four bits, so a row
// with 0x000f has them all down.
constexpr u16 kA = 0x8000, kB = 0x4000, kDUp = 0x0800, kDDown = 0x0400, kDLeft = 0x0200, kDRight = 0x0100,
              kL = 0x0020, kR = 0x0010, kCUp = 0x0008, kCDown = 0x0004, kCLeft = 0x0002, kCRight = 0x0001;

// Pad 0 and pad 1 as the tick reads them: held buttons, buttons pressed this
// frame, pad 0's stick.
struct Pads {
    // Rows fill this by position, as in {kR, 0, kDDown, 0}: held on pad 0, held on pad 1, pressed
    // on pad 0, pressed on pad 1. A new field must go at the end to keep them right.
    u16 held0 = 0, held1 = 0, pressed0 = 0, pressed1 = 0;
    s8 stickX = 0, stickY = 0;
};

// Writes straight into the sample that curlast selects, so the tick sees these pads without a poll
// in between. Held and pressed are separate inputs: setting one does not imply the other. The
// value 3 has one bit for pad 0 and one for pad 1.
void setPads(const Pads &p) {
    g_ConnectedControllers = 3;
    OSContPad *pads = g_ContDataPtr->samples[g_ContDataPtr->curlast].pads;
    pads[0].button = p.held0;
    pads[1].button = p.held1;
    pads[0].stick_x = p.stickX;
    pads[0].stick_y = p.stickY;
    g_ContDataPtr->buttonspressed[0] = p.pressed0;
    g_ContDataPtr->buttonspressed[1] = p.pressed1;
}

// Puts the debug state in a known condition around a test: settings at their defaults, and free
// camera, pads, screen offsets and viewer reset. The first animation list is saved, replaced with
// the start-up one and put back, because the viewer tests index it by position. TearDown turns
// world drawing on again, since the portal view switches it off.
class LevelDebug : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        joyTestReset();
        lvlDebugTestReset();
        debugSettingsSetForTest(nullptr);
        // The viewer walks the game's first animation list as start-up leaves it.
        memcpy(savedList1, animation_table_ptrs1, sizeof savedList1);
        // The save above must come first. The size covers one element more than
        // ANIMTABLE_LIST1_ENTRIES, in both copies.
        memcpy(animation_table_ptrs1, kAnimTableList1, sizeof savedList1);
        chrAnimViewerResetForTest();
    }
    void TearDown() override {
        debugSettingsSetForTest(nullptr);
        debugCameraSetForTest(nullptr, nullptr, nullptr);
        lvlDebugTestReset();
        joyTestReset();
        viSetHorizontalOffset(0);
        viSet800232A0(0);
        chrAnimViewerResetForTest();
        memcpy(animation_table_ptrs1, savedList1, sizeof savedList1);
        lvlSetDrawWorldFlag(1);
        LevelTest::TearDown();
    }
    // Starts from the defaults and changes three fields. The tests here treat raster 2, freeze 2
    // and mode 2 as normal play.
    static void settings(s32 raster, s32 freeze, s32 mode) {
        DebugSettings s = debugSettingsDefaults();
        s.renderRaster = raster;
        s.freezeProcessing = freeze;
        s.mode = mode;
        debugSettingsSetForTest(&s);
    }
    u32 savedList1[ANIMTABLE_LIST1_ENTRIES + 1];
};

// The last entry of the first animation list that holds an animation.
s32 lastListedAnimation() {
    // Starts at the last listed entry, below the array's extra element, and goes down past
    // placeholders; the list has to hold at least one animation for it to stop.
    s32 i = ANIMTABLE_LIST1_ENTRIES - 1;
    while (kAnimTableList1[i] == ANIMTABLE_NO_ANIMATION) i--;
    return i;
}

// --- Raster and freeze modes -----------------------------------------------------------

TEST_F(LevelDebug, RasterModesChooseTheCameraAndTheHud) {
    // cameraSet says whether the render pass gives the player a new view matrix, and
    // fromFreeCamera whether that matrix sits at the free camera's position. hud is the number of
    // calls to the gun update.
    struct Row {
        s32 raster;
        bool cameraSet, fromFreeCamera;
        int hud;
    };
    const Row rows[] = {
        {0, true, true, 0},    // the free debug camera, no gun or HUD
        {1, false, false, 0},  // the empty collision view: no camera at all
        {2, true, false, 1},   // the player's camera and HUD
    };
    // Somewhere the player never stands.
    const f32 freePos[3] = {1234.0f, 567.0f, -890.0f};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.raster);
        load(57, 1);
        settings(r.raster, 2, 2);
        debugCameraSetForTest(freePos, nullptr, nullptr);
        player *p = playerGetRecord(0);
        // Pointers are compared, not matrix contents: a pass that sets the camera stores a new
        // pointer, and raster mode 1 leaves the old one, which may be null.
        Mtxf *before = p->viewtoworldmtxf;
        debCallTraceBegin();
        Gfx *start = dynGetMasterDisplayList();
        Gfx *end = lvlRender(start);
        EXPECT_EQ(p->viewtoworldmtxf != before, r.cameraSet);
        const f32 *at = p->viewtoworldmtxf ? p->viewtoworldmtxf->m[3] : nullptr;
        EXPECT_EQ(at && at[0] == freePos[0] && at[1] == freePos[1] && at[2] == freePos[2], r.fromFreeCamera);
        EXPECT_EQ(debCallCount("gunUpdateAndFireBothHands"), r.hud);
        // The world is still written and ends the same way.
        EXPECT_EQ(debCallCount("propsTick"), 1);
        ASSERT_GT(end, start);
        EXPECT_EQ(end[-1].w0, 0xED000000u);
        lvlUnloadStageTextData();
    }
}

// A world point in the view's space: row vectors, translation in row 3.
static coord3d lvViewPoint(const Mtxf *m, const coord3d &v) {
    coord3d out;
    for (int c = 0; c < 3; c++) out.f[c] = v.x * m->m[0][c] + v.y * m->m[1][c] + v.z * m->m[2][c] + m->m[3][c];
    return out;
}

TEST_F(LevelDebug, TheFreeCameraViewFollowsItsPositionForwardAndUp) {
    // forward need not be of length 1. In the second row it is 5 long, so the point ahead is 50
    // away, at x = -30 + 50 = 20, and must appear at z = -50 in the view.
    struct Row {
        const char *what;
        coord3d pos, forward, up;
    };
    const Row rows[] = {
        {"looking down -z", {{100.0f, 50.0f, -200.0f}}, {{0.0f, 0.0f, -1.0f}}, {{0.0f, 1.0f, 0.0f}}},
        {"looking along +x, a longer forward", {{-30.0f, 10.0f, 400.0f}}, {{5.0f, 0.0f, 0.0f}}, {{0.0f, 1.0f, 0.0f}}},
        {"looking down at 45 degrees", {{5.0f, -20.0f, 7.0f}}, {{0.0f, -1.0f, 1.0f}}, {{0.0f, 1.0f, 0.0f}}},
        {"rolled: up is +x", {{0.0f, 300.0f, 0.0f}}, {{0.0f, 0.0f, -1.0f}}, {{1.0f, 0.0f, 0.0f}}},
    };
    load(57, 1);
    settings(0, 2, 2);
    player *p = playerGetRecord(0);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        debugCameraSetForTest(r.pos.f, r.forward.f, r.up.f);
        lvlRender(dynGetMasterDisplayList());
        ASSERT_NE(p->mtxworldtocamf, nullptr);
        ASSERT_NE(p->viewtoworldmtxf, nullptr);
        // The eye is the camera's position, both ways.
        for (int a = 0; a < 3; a++) EXPECT_FLOAT_EQ(p->viewtoworldmtxf->m[3][a], r.pos.f[a]);
        coord3d eye = lvViewPoint(p->mtxworldtocamf, r.pos);
        for (int a = 0; a < 3; a++) EXPECT_NEAR(eye.f[a], 0.0f, 1e-3f);
        // A point ahead lies straight down the view's -z at its distance.
        coord3d aheadW;
        for (int a = 0; a < 3; a++) aheadW.f[a] = r.pos.f[a] + 10.0f * r.forward.f[a];
        const f32 dist = 10.0f * sqrtf(r.forward.x * r.forward.x + r.forward.y * r.forward.y +
                                       r.forward.z * r.forward.z);
        coord3d ahead = lvViewPoint(p->mtxworldtocamf, aheadW);
        EXPECT_NEAR(ahead.x, 0.0f, 1e-3f);
        EXPECT_NEAR(ahead.y, 0.0f, 1e-3f);
        EXPECT_NEAR(ahead.z, -dist, 1e-3f);
        // Up (at right angles to forward in every row) is the view's +y.
        coord3d aboveW;
        for (int a = 0; a < 3; a++) aboveW.f[a] = r.pos.f[a] + 10.0f * r.up.f[a];
        coord3d above = lvViewPoint(p->mtxworldtocamf, aboveW);
        // When up leans against forward, only part of it shows as height in the view, so the exact
        // 10 cannot be asked. In the 45 degree row the dot product is -1 and the point lands about
        // 7.07 up; there the sign alone is checked. Comparing with exactly 0 works because the
        // rows hold small whole numbers.
        const bool square = r.forward.x * r.up.x + r.forward.y * r.up.y + r.forward.z * r.up.z == 0.0f;
        if (square) {
            EXPECT_NEAR(above.x, 0.0f, 1e-3f);
            EXPECT_NEAR(above.y, 10.0f, 1e-3f);
        } else {
            EXPECT_GT(above.y, 0.0f);
        }
    }
    lvlUnloadStageTextData();
}

TEST_F(LevelDebug, FreezeModesGiveTheStickToTheFreeCameraOrToNobody) {
    // playerMoves counts calls that move the player's view. cameraMoves is read off x, which the
    // stick drives, and cameraRises off y, which held c-up drives, so one set of pads tells stick
    // and button control apart.
    struct Row {
        const char *what;
        s32 freeze, mode, cameraSecond;
        int playerMoves;
        bool cameraMoves, cameraRises;
    };
    // The stick goes to the player with freeze 2, to the free camera with freeze 0 and to neither
    // with 1. The camera takes buttons too in mode 0, and in mode 59 with the second setting at -1
    // but not at 0.
    const Row rows[] = {
        {"normal play", 2, 2, -1, 1, false, false},
        {"free camera, mode 0: stick and buttons", 0, 0, -1, 0, true, true},
        {"free camera, mode 59, second setting -1: buttons too", 0, 59, -1, 0, true, true},
        {"free camera, mode 59, second setting 0: stick only", 0, 59, 0, 0, true, false},
        {"free camera, mode 2: stick only", 0, 2, -1, 0, true, false},
        {"collision view: nothing moves", 1, 1, -1, 0, false, false},
    };
    load(57, 1);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        DebugSettings s = debugSettingsDefaults();
        s.freezeProcessing = r.freeze;
        s.mode = r.mode;
        s.cameraSecond = r.cameraSecond;
        debugSettingsSetForTest(&s);
        Pads pads;
        pads.held0 = kCUp;
        pads.stickX = 40;
        setPads(pads);
        const f32 *cam = debugCameraPos();
        // cam points at the live position, so the old coordinates are copied before the tick; the
        // camera is not put back between rows.
        f32 x = cam[0], y = cam[1];
        debCallTraceBegin();
        lvlViewMoveTick();
        EXPECT_EQ(debCallCount("jarnviewMovePlayerUpdateViewport"), r.playerMoves);
        EXPECT_EQ(cam[0] != x, r.cameraMoves);
        EXPECT_EQ(cam[1] != y, r.cameraRises);
    }
}

// --- Debug modes of the tick -----------------------------------------------------------

TEST_F(LevelDebug, DebugModesOfTheTick) {
    // A row gives the state before the tick, the pads and the state after it for several modes at
    // once, so a control that also touched another mode's state would fail.
    struct Row {
        const char *what;
        s32 mode;
        bool frontEnd;
        u16 held, pressed;
        s16 sound;       // sound id before
        s32 music;       // sequence before
        s16 soundAfter;  // sound id after
        s32 played;      // sound started (-1 none)
        s32 musicAfter;
        s32 sequence;  // sequence started (-1 none)
        int hOffset, vOffset;
        const char *call;  // a watched call made once (null: none of them)
        s32 stepFlag;      // the animation viewer's, after
        s32 animIndex = 0; // the viewer's list entry after (it starts at 0)
        s32 stepMode = 0;
    };
    // Sound and music controls and the viewer's list steps act on pressed buttons, while the
    // screen offsets follow held ones. Sound, music and offset modes run on the front end as well;
    // the animation viewer does not. Music numbers run from 1 to 62, so back from 1, and also from
    // 0, gives 62.
    const Row rows[] = {
        {"sound back with D-left", 13, false, 0, kDLeft, 5, 0, 4, 4, 0, -1, 0, 0, nullptr, 0},
        {"sound back with L", 13, false, 0, kL, 5, 0, 4, 4, 0, -1, 0, 0, nullptr, 0},
        {"sound forward with c-right", 13, false, 0, kCRight, 5, 0, 6, 6, 0, -1, 0, 0, nullptr, 0},
        {"sound forward with D-up", 13, true, 0, kDUp, 5, 0, 6, 6, 0, -1, 0, 0, nullptr, 0},
        {"c-up plays the current sound", 13, false, 0, kCUp, 5, 0, 5, 5, 0, -1, 0, 0, nullptr, 0},
        {"c-down stops the flagged group", 13, false, 0, kCDown, 5, 0, 5, -1, 0, -1, 0, 0,
         "sndDeactivateAllSfxByFlag_1", 0},
        {"sound held, not pressed: nothing", 13, false, kDLeft, 0, 5, 0, 5, -1, 0, -1, 0, 0, nullptr, 0},
        {"music back from 1 wraps to 62", 12, false, 0, kCLeft, 0, 1, 0, -1, 62, 62, 0, 0, nullptr, 0},
        {"music back from 0 is 62", 12, true, 0, kDLeft, 0, 0, 0, -1, 62, 62, 0, 0, nullptr, 0},
        {"music forward from 62 wraps to 1", 12, false, 0, kDRight, 0, 62, 0, -1, 1, 1, 0, 0, nullptr, 0},
        {"music forward", 12, false, 0, kCRight, 0, 5, 0, -1, 6, 6, 0, 0, nullptr, 0},
        {"D-down stops track 1", 12, false, 0, kDDown, 0, 5, 0, -1, 5, -1, 0, 0, "musicTrack1Stop", 0},
        {"B keeps the volume", 12, false, 0, kB, 0, 5, 0, -1, 5, -1, 0, 0,
         "musicTrack1SaveCurrentVolumeAsTrackDefault", 0},
        {"screen offsets up", 56, false, kCRight | kCDown, 0, 0, 0, 0, -1, 0, -1, 1, 1, nullptr, 0},
        {"screen offsets down", 56, true, kCLeft | kCUp, 0, 0, 0, 0, -1, 0, -1, -1, -1, nullptr, 0},
        {"opposite c buttons cancel", 56, false, 0x000f, 0, 0, 0, 0, -1, 0, -1, 0, 0, nullptr, 0},
        {"previous animation wraps to the list's last", 8, false, 0, kCLeft, 0, 0, 0, -1, 0, -1, 0, 0, nullptr, 0,
         lastListedAnimation()},
        {"next animation", 8, false, 0, kCRight, 0, 0, 0, -1, 0, -1, 0, 0, nullptr, 0, 1},
        {"L toggles the step mode, R held steps", 8, false, kR, kL, 0, 0, 0, -1, 0, -1, 0, 0, nullptr, 1, 0, 1},
        {"the animation viewer is not on the front end", 8, true, kR, kCLeft, 0, 0, 0, -1, 0, -1, 0, 0, nullptr, 0},
        {"tile stepping changes nothing", 4, false, 0, kCLeft | kCRight, 0, 0, 0, -1, 0, -1, 0, 0, nullptr, 0},
        {"normal play ignores every button", 2, false, 0xffff, 0xffff, 5, 5, 5, -1, 5, -1, 0, 0, nullptr, 0},
    };
    const char *watched[] = {"sndDeactivateAllSfxByFlag_1", "musicTrack1Stop",
                             "musicTrack1SaveCurrentVolumeAsTrackDefault"};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        settings(2, 2, r.mode);
        g_DebugMpGameSoundFxIndex = r.sound;
        musictrack1_playing = r.music;
        // -1 is set beforehand so that a row where nothing starts can be told from one that starts
        // the same number again, as c-up does with sound 5.
        g_sndTestLog.lastSound = g_musicTrack1LastAsked = -1;
        chrAnimViewerResetForTest();
        portSndKillAllSfx(nullptr);
        viSetHorizontalOffset(0);
        viSet800232A0(0);
        Pads pads;
        pads.held0 = r.held;
        pads.pressed0 = r.pressed;
        setPads(pads);
        debCallTraceBegin();
        lvlDebugTick(r.frontEnd);
        EXPECT_EQ(g_DebugMpGameSoundFxIndex, r.soundAfter);
        EXPECT_EQ(g_sndTestLog.lastSound, r.played);
        EXPECT_EQ(musictrack1_playing, r.musicAfter);
        EXPECT_EQ(g_musicTrack1LastAsked, r.sequence);
        EXPECT_EQ(viGetHorizontalOffset(), r.hOffset);
        EXPECT_EQ(viGet800232A0(), r.vOffset);
        EXPECT_EQ(g_ChrAnimViewer.stepFlag, r.stepFlag);
        EXPECT_EQ(g_ChrAnimViewer.index, r.animIndex);
        EXPECT_EQ(g_ChrAnimViewer.stepMode, r.stepMode);
        // The three watched calls are counted for each row, so a row fails on an unexpected call
        // as well as on a missing one.
        for (const char *name : watched) {
            bool want = r.call && strcmp(r.call, name) == 0;
            EXPECT_EQ(debCallCount(name), want ? 1 : 0) << name;
        }
    }
}

// The viewer steps over the list's placeholders both ways, wraps at both
// ends, and a second L turns the step mode off again.
TEST_F(LevelDebug, AnimationViewerWalksTheListsAnimations) {
    settings(2, 2, 8);
    // Searching from 1 keeps placeholder - 1 a valid index. The rows below take the entries on
    // both sides of the placeholder as real animations.
    s32 placeholder = 1;
    while (kAnimTableList1[placeholder] != ANIMTABLE_NO_ANIMATION) placeholder++;
    const s32 last = lastListedAnimation();
    struct Row {
        const char *what;
        s32 from;
        u16 pressed;
        s32 to, stepMode;
    } rows[] = {
        {"next skips a placeholder", placeholder - 1, kCRight, placeholder + 1, 0},
        {"previous skips it back", placeholder + 1, kCLeft, placeholder - 1, 0},
        {"next past the last wraps to the first", last, kCRight, 0, 0},
        {"previous from the first wraps to the last", 0, kCLeft, last, 0},
        {"c-left and c-right together come back", 5, kCLeft | kCRight, 5, 0},
        {"L twice: step mode off again", 3, kL, 3, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        chrAnimViewerResetForTest();
        g_ChrAnimViewer.index = r.from;
        // The first L is made by this call and the second by the tick, so step mode ends at 0.
        if (r.pressed == kL) chrToggleAnimDebugStepMode();
        Pads pads;
        pads.pressed0 = r.pressed;
        setPads(pads);
        lvlDebugTick(false);
        EXPECT_EQ(g_ChrAnimViewer.index, r.to);
        EXPECT_EQ(g_ChrAnimViewer.stepMode, r.stepMode);
    }
}

// Forward then back must give n again at the ends too: 62 goes to 1 and back to 62.
TEST_F(LevelDebug, MusicStepsCoverOneToSixtyTwo) {
    for (s32 n = 1; n <= 62; n++) {
        s32 back = lvlMusicTestStep(n, -1), forward = lvlMusicTestStep(n, 1);
        EXPECT_TRUE(back >= 1 && back <= 62 && forward >= 1 && forward <= 62) << n;
        EXPECT_EQ(lvlMusicTestStep(forward, -1), n);
    }
}

// --- Portal debug --------------------------------------------------------------------------

// Three portals (a fourth row ends the table).
class PortalDebug : public LevelDebug {
protected:
    bg_portal_entry poly = {4, {0, 0, 0}, {{{0, 0, 0}}}};
    // The fourth row stays zero, and its null offset_portal is what ends the table.
    bg_portal_data_entry table[4] = {};
    bg_portal_data_entry *saved = nullptr;

    // The base SetUp puts the debug settings back to defaults, so it has to run before portal is
    // set to 1.
    void SetUp() override {
        LevelDebug::SetUp();
        saved = g_BgPortals;
        // Portal i joins rooms i + 1 and i + 2, so its two rooms differ and a swap shows. The
        // slack 0x18 sits on an exponent boundary: one step down gives 0x0F, one step up 0x19.
        for (int i = 0; i < 3; i++) table[i] = {&poly, (u8)(i + 1), (u8)(i + 2), 0, 0x18};
        g_BgPortals = table;
        DebugSettings s = debugSettingsDefaults();
        s.portal = 1;
        debugSettingsSetForTest(&s);
    }
    void TearDown() override {
        // The table is a member of the fixture and goes with it, so the global must be put back
        // before that.
        g_BgPortals = saved;
        LevelDebug::TearDown();
    }
};

TEST_F(PortalDebug, SlackStepsKeepTheMantissaNormalised) {
    // The upper four bits are the exponent and the lower four the mantissa, which steps keep
    // within 8 to 15 once the exponent is above 0. So 0x0F steps up to 0x18, not 0x10, and 0x18
    // steps down to 0x0F. At the ends, 0xFF does not step up and 0x00 does not step down.
    struct Row {
        u8 b, up, down;
    };
    const Row rows[] = {
        {0x00, 0x01, 0x00}, {0x01, 0x02, 0x00}, {0x0F, 0x18, 0x0E}, {0x10, 0x19, 0x0F},
        {0x18, 0x19, 0x0F}, {0x19, 0x1A, 0x18}, {0x1F, 0x28, 0x1E}, {0x28, 0x29, 0x1F},
        {0xFF, 0xFF, 0xFE},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(bgSlackStepUp(r.b), r.up) << std::hex << (int)r.b;
        EXPECT_EQ(bgSlackStepDown(r.b), r.down) << std::hex << (int)r.b;
    }
    // Stepping a portal changes its slack by one step and no other portal.
    bgPortalSlackStepUp(1);
    EXPECT_EQ(table[1].controlbytes2, 0x19);
    EXPECT_EQ(table[0].controlbytes2, 0x18);
}

TEST_F(PortalDebug, RecordsOutsideTheTableAreLeftAlone) {
    // 3 is the index of the closing row, the first one past the real portals, and the other values
    // lie outside the array, so a helper must find the end of the table before it touches a row.
    for (s32 p : {-1, 3, 199, 1000}) {
        SCOPED_TRACE(p);
        bgPortalSlackStepUp(p);
        bgPortalSlackStepDown(p);
        bgSetDataPortalsControlBytes1Bit2(p);
        bgClearDataPortalsControlBytes1Low2Bits(p);
        EXPECT_EQ(bgSwapConnectedRooms(p), 0);
        EXPECT_EQ(bgGetDataPortalsControlBytes1Bit1(p), 0);
        EXPECT_EQ(bgGetDataPortalsControlBytes1Bit2(p), 0);
    }
    EXPECT_EQ(table[3].offset_portal, nullptr);
    EXPECT_EQ(table[3].controlbytes1, 0);
    EXPECT_EQ(table[3].controlbytes2, 0);
    EXPECT_EQ(bgSwapConnectedRooms(2), 3);
    EXPECT_EQ(table[2].connectedRoom1, 4);
    EXPECT_EQ(table[2].connectedRoom2, 3);
}

TEST_F(PortalDebug, ControlsOfTheTick) {
    // Bit 0 of the first control byte closes a portal and bit 1 makes it special. 0x80 is set in
    // the closing and opening rows and has to survive both. cb2After is the slack, 0x18 before the
    // control acts.
    struct Row {
        const char *what;
        s32 index;  // the portal index before (moved there with D-right presses)
        u8 cb1;     // portal index's first control byte before
        Pads pads;
        s32 indexAfter;
        u8 cb1After, cb2After;
        bool swapped;
    };
    // Without a shoulder button, D-up and D-down step the slack; R turns them into open and close,
    // L into special and plain, and R with L makes D-down on pad 0 swap the rooms. Shoulder
    // buttons are read as held and may be on either pad; the D-pad is read as pressed.
    const Row rows[] = {
        {"D-right on pad 1 moves on", 0, 0, {0, 0, 0, kDRight}, 1, 0, 0x18, false},
        {"D-left stops at 0", 0, 0, {0, 0, kDLeft, 0}, 0, 0, 0x18, false},
        {"D-right stops at the last portal", 2, 0, {0, 0, kDRight, 0}, 2, 0, 0x18, false},
        {"D-down steps the slack down", 1, 0, {0, 0, kDDown, 0}, 1, 0, 0x0F, false},
        {"D-up on pad 1 steps it up", 1, 0, {0, 0, 0, kDUp}, 1, 0, 0x19, false},
        {"R and D-down close an open portal", 1, 0x80, {kR, 0, kDDown, 0}, 1, 0x81, 0x18, false},
        {"R and D-down leave a closed one", 1, 0x81, {kR, 0, kDDown, 0}, 1, 0x81, 0x18, false},
        {"R on pad 1 and D-up open a closed one", 1, 0x81, {0, kR, kDUp, 0}, 1, 0x80, 0x18, false},
        {"L and D-up make a portal special", 1, 0x01, {kL, 0, kDUp, 0}, 1, 0x03, 0x18, false},
        {"L and D-down make it plain", 1, 0x03, {kL, 0, kDDown, 0}, 1, 0x01, 0x18, false},
        {"L and D-down leave a plain one", 1, 0x01, {kL, 0, kDDown, 0}, 1, 0x01, 0x18, false},
        {"R and L with D-down on pad 0 swap the rooms", 1, 0, {kR | kL, 0, kDDown, 0}, 1, 0, 0x18, true},
        {"R and L held on two pads count too", 1, 0, {kR, kL, kDDown, 0}, 1, 0, 0x18, true},
        {"R and L with D-down on pad 1 only: nothing", 1, 0, {kR | kL, 0, 0, kDDown}, 1, 0, 0x18, false},
        {"the index moves before the control acts", 0, 0, {0, 0, kDRight | kDDown, 0}, 1, 0, 0x0F, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // Brings the index back to 0 and, with the refill below, undoes what the row before did to
        // the slack, bits and rooms.
        lvlDebugTestReset();
        for (int i = 0; i < 3; i++) table[i] = {&poly, (u8)(i + 1), (u8)(i + 2), 0, 0x18};
        for (s32 i = 0; i < r.index; i++) {
            setPads({0, 0, kDRight, 0});
            lvlDebugTick(false);
        }
        ASSERT_EQ(lvlPortalDebugIndex(), r.index);
        table[r.index].controlbytes1 = r.cb1;
        setPads(r.pads);
        lvlDebugTick(false);
        EXPECT_EQ(lvlPortalDebugIndex(), r.indexAfter);
        const bg_portal_data_entry &e = table[r.indexAfter];
        EXPECT_EQ(e.controlbytes1, r.cb1After);
        EXPECT_EQ(e.controlbytes2, r.cb2After);
        // Portal n starts with room n + 1 first and n + 2 second; after a swap portal 1 has 3
        // first instead of 2.
        EXPECT_EQ(e.connectedRoom1, r.swapped ? r.indexAfter + 2 : r.indexAfter + 1);
    }
}

TEST_F(PortalDebug, ControlsNeedTheFlagAndAStageWithPortals) {
    debugSettingsSetForTest(nullptr);
    setPads({0, 0, kDRight | kDDown, 0});
    lvlDebugTick(false);
    EXPECT_EQ(lvlPortalDebugIndex(), 0);
    EXPECT_EQ(table[0].controlbytes2, 0x18);

    DebugSettings s = debugSettingsDefaults();
    s.portal = 1;
    debugSettingsSetForTest(&s);
    // Without a portal table there is no last portal to stop at, so the index has to stay where it
    // is.
    g_BgPortals = nullptr;
    lvlDebugTick(false);
    EXPECT_EQ(lvlPortalDebugIndex(), 0);
    g_BgPortals = table;
    // The front end has no rooms: its tick runs the debug modes only.
    lvlDebugTick(true);
    EXPECT_EQ(table[0].controlbytes2, 0x18);
}

TEST_F(PortalDebug, HoldingABlinksTheWorldOffForThreePasses) {
    // A held on pad 0 or pad 1, pass by pass, and the draw-world flag after.
    struct Pass {
        u16 held0, held1;
        s32 world;
    };
    // A change of A, down or up, switches the world off for the pass it happens in and the two
    // after. The pads are taken together: moving A from pad 0 to pad 1 in the fourth pass is no
    // new change. The press gives three passes off, then two on while A is held; the release gives
    // three more off.
    const Pass passes[] = {
        {0, 0, 1}, {kA, 0, 0}, {kA, 0, 0}, {0, kA, 0}, {kA, kA, 1}, {kA, 0, 1},
        {0, 0, 0}, {0, 0, 0},  {0, 0, 0},  {0, 0, 1},  {0, 0, 1},
    };
    lvlSetDrawWorldFlag(1);
    Gfx list[4];
    for (size_t i = 0; i < sizeof passes / sizeof passes[0]; i++) {
        setPads({passes[i].held0, passes[i].held1, 0, 0});
        EXPECT_EQ(lvlDebugOverlays(list), list) << "writes nothing";
        EXPECT_EQ(lvlGetDrawWorldFlag(), passes[i].world) << "pass " << i;
    }
    // Without the flag the view is off.
    debugSettingsSetForTest(nullptr);
    // A goes from up to down here, which would blank the world with the flag on.
    setPads({kA, 0, 0, 0});
    lvlDebugOverlays(list);
    EXPECT_EQ(lvlGetDrawWorldFlag(), 1);
}

// --- Collision overlays and the detail-edit buffer ------------------------------------------

TEST_F(LevelDebug, CollisionOverlaysFollowTheRooms) {
    load(57, 1);
    DebugSettings s = debugSettingsDefaults();
    // These two flags alone do not draw the tiles; the call appears when stanHit is added.
    s.stanProblems = s.stanRegion = 1;
    debugSettingsSetForTest(&s);
    debCallTraceBegin();
    lvlRender(dynGetMasterDisplayList());
    EXPECT_EQ(debCallCount("write_stan_tiles_in_yellow"), 0);

    s.stanHit = 1;
    debugSettingsSetForTest(&s);
    debCallTraceBegin();
    lvlRender(dynGetMasterDisplayList());
    expectOrder(trace(), {"propsTickPlayer", "write_stan_tiles_in_yellow", "explosionRenderFlyingParticles"});
    EXPECT_EQ(debCallCount("write_stan_tiles_in_yellow"), 1);
}

// The render pass turns the animation viewer on exactly in debug mode 8.
TEST_F(LevelDebug, RenderPassTurnsTheAnimationViewerOnInModeEight) {
    load(57, 1);
    // Mode 8 comes twice, so the pass is seen to turn the viewer off and then on again.
    for (s32 mode : {8, 2, 4, 8, 13}) {
        SCOPED_TRACE(mode);
        settings(2, 2, mode);
        lvlRender(dynGetMasterDisplayList());
        EXPECT_EQ(g_ChrAnimViewer.on, mode == 8 ? 1 : 0);
    }
}

TEST_F(LevelDebug, DetailEditBufferOncePerStage) {
    load(57, 1);
    lvlTick();
    EXPECT_EQ(g_LvlDetailEditBuf, nullptr) << "flag off";

    DebugSettings s = debugSettingsDefaults();
    s.detailEdit = 1;
    debugSettingsSetForTest(&s);
    // The next bytes of the stage bank, filled with ones to show which bits
    // the fill keeps.
    u8 *next = (u8 *)mempAllocBytesInBank(0, MEMPOOL_STAGE);
    ASSERT_GE(mempGetBankSizeLeft(MEMPOOL_STAGE), 0x3000u);
    memset(next, 0xff, 0x3000);
    lvlTick();
    ASSERT_EQ(g_LvlDetailEditBuf, next);
    for (int i = 0; i < 3000; i++) {
        const u8 *cell = next + 4 * i;
        ASSERT_EQ(cell[0], 255) << i;
        ASSERT_EQ(cell[1], 0x27) << i;  // 001 001 and the two low bits kept
        ASSERT_EQ(cell[2], 0xff) << i;
        ASSERT_EQ(cell[3], 0xff) << i;
    }
    // The first byte after the last cell, at 4 * 3000 = 12000, still has the value from the
    // memset, so the fill stops there although the allocation runs to 0x3000 = 12288.
    EXPECT_EQ(next[12000], 0xff);
    EXPECT_EQ((u8 *)mempAllocBytesInBank(0, MEMPOOL_STAGE), next + 0x3000);
    lvlTick();
    EXPECT_EQ((u8 *)mempAllocBytesInBank(0, MEMPOOL_STAGE), next + 0x3000) << "allocated once";

    // The next stage has a buffer of its own.
    load(57, 1);
    // Loading clears the pointer, which lets the next tick allocate again for the new stage.
    EXPECT_EQ(g_LvlDetailEditBuf, nullptr);
    lvlTick();
    EXPECT_NE(g_LvlDetailEditBuf, nullptr);
}

} // namespace
