// The mouse on the open solo watch, driven by a fake pointer and a fake pad:
// opening, showing and hiding the pointer, the drop log's pace, tab clicks,
// slider drags and the wheel, drop-down arming, row clicks, the highlight a
// still pointer leaves alone, the inventory list, the abort dialog, the
// swallowing states, the wheel test switch and the diagnostic print.
#include "player/items_fixture.h"

#include "game/menu/menu.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/playeropts.h"
#include "game/menu/watchdev.h"
#include "game/menu/watchmouse.h"
#include "game/menu/watchrows.h"
#include "game/menu/watchmenu_state.h"
#include "game/player/jarnpause.h"
#include "game/player/inventory.h"
#include "game/player/player.h"
#include "game/player/player_input.h"
#include "port_settings.h"
#include "port_watch.h"
#include "settings/settings_internal.h"
#include "snd.h"
#include "test_root.h"

#include <math.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace watchmouse_test {

namespace {

struct FakeMouse {
    int x, y, moved, usable, click, held, wheel, aim;
    u16 bind;
    int warps, parks, parkCx, parkCy;
};
FakeMouse gM;

int mPos(int *x, int *y, int *moved) {
    *x = gM.x;
    *y = gM.y;
    *moved = gM.moved;
    gM.moved = 0;
    return gM.usable;
}
int take(int *v) {
    const int r = *v;
    *v = 0;
    return r;
}
int mClick(void) {
    return take(&gM.click);
}
int mHeld(void) {
    return gM.held;
}
int mWheel(void) {
    return take(&gM.wheel);
}
int mAim(void) {
    return take(&gM.aim);
}
u16 mBind(void) {
    return gM.bind;
}
void mWarp(int x, int y, int, int, int, int) {
    gM.x = x;
    gM.y = y;
    gM.warps++;
}
void mPark(int, int, int cx, int cy, int, int, int, int) {
    gM.parks++;
    gM.parkCx = cx;
    gM.parkCy = cy;
}
const WatchMouseInput kMouse = {mPos, mClick, mHeld, mWheel, mAim, mBind, mWarp, mPark};

struct FakePad {
    u16 pressed;
    s8 x, y;
};
FakePad gPad;
u16 padPressed(s32 pad, u16 mask) {
    return pad == 0 ? (u16)(gPad.pressed & mask) : 0;
}
u16 padHeld(s32 pad, u16 mask) {
    return pad == 0 ? (u16)(gPad.pressed & mask) : 0;
}
s8 padX(s32) {
    return gPad.x;
}
s8 padY(s32) {
    return gPad.y;
}
const WatchMenuInput kPad = {padPressed, padHeld, padX, padY, padX, padY};

class WatchMouse : public ItemsTest {
  protected:
    // A tab change zooms the watch when the tabs' zooms differ, and clicks are
    // eaten while it runs: the tests that click on let it end.
    static void endZoom(void) { g_CurrentPlayer->zoomintime = g_CurrentPlayer->zoomintimemax; }
    void SetUp() override {
        ItemsTest::SetUp();
        char tmpl[] = "/tmp/qvwatchmouse.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        videoIniTestSetPath((dir_ + "/qvmp.ini").c_str());
        savedMusic = get_mTrack2Vol();
        savedSfx = call_sndGetSfxSlotFirstNaturalVolume();
        savedTimer = g_GlobalTimer;
        memcpy(savedOpts, game_options_entries, sizeof savedOpts);
        portWatchGetHandMatrix(&savedHand, &savedFovy, &savedAspect);
        savedViewY = g_CurrentPlayer->viewy;
        savedViewTop = g_CurrentPlayer->viewtop;
        // The face square to the eye 170 units away: the tabs lie across
        // the top of the screen, the sliders low in the middle.
        Mtxf hand;
        matrix_4x4_set_identity(&hand);
        hand.m[3][2] = -170.0f;
        portWatchSetHandMatrix(&hand, 60.0f, 4.0f / 3.0f);
        g_CurrentPlayer->viewy = 240;
        g_CurrentPlayer->viewtop = 0;
        gM = {};
        gM.x = 160;
        gM.y = 120;
        gM.usable = 1;
        gPad = {};
        portWatchMenuTestSetInput(&kPad);
        watchMenuResetForTest();
        portWatchMouseTestSetInput(&kMouse);
        portWatchMouseResetForTest();
        g_portWatchPage = 0;
        g_sndTestLog.askedCount = 0;
        g_GlobalTimer = 1000;
        mouseOpt = portOptFind("mouse");
        if (mouseOpt >= 0) portOptValueIni(mouseOpt, savedMouse, sizeof savedMouse);
    }
    void TearDown() override {
        unsetenv("QV_WATCHWHEEL");
        unsetenv("QV_WATCHMOUSEDBG");
        portWatchDropCloseNow();
        portWatchMouseTestSetInput(nullptr);
        portWatchMouseResetForTest();
        portWatchMenuTestSetInput(nullptr);
        watchMenuResetForTest();
        g_portWatchPage = 0;
        sPortWatchAssignSwallow = 0;
        portWatchSetHandMatrix(&savedHand, savedFovy, savedAspect);
        g_CurrentPlayer->viewy = savedViewY;
        g_CurrentPlayer->viewtop = savedViewTop;
        g_GlobalTimer = savedTimer;
        set_mTrack2Vol(savedMusic);
        call_sndApplyVolumeAllSfxSlot(savedSfx);
        memcpy(game_options_entries, savedOpts, sizeof savedOpts);
        if (mouseOpt >= 0 && savedMouse[0]) portOptSetIni(mouseOpt, savedMouse);
        settingsResetForTest();
        testRootReset();
        std::filesystem::remove_all(dir_);
        ItemsTest::TearDown();
    }

    // The watch opens: the first tick centres the pointer.
    static void open() {
        portWatchMouseReset();
        portWatchMouseTick();
    }
    // One tick with the pointer at (x, y) (moved when it changed), a click,
    // the button held, wheel notches and pad 0's pressed buttons and stick.
    static void tick(int x, int y, int click = 0, int held = 0, int wheel = 0, u16 pad = 0, s8 sx = 0) {
        gM.moved = (x != gM.x || y != gM.y) ? 1 : 0;
        gM.x = x;
        gM.y = y;
        gM.click = click;
        gM.held = held || click;
        gM.wheel = wheel;
        gPad.pressed = pad;
        gPad.x = sx;
        portWatchMouseTick();
        gPad.pressed = 0;
        gPad.x = 0;
    }
    // Shows the pointer at (x, y) on the open watch, with no click left over.
    static void showAt(int x, int y) {
        open();
        tick(x, y == 120 ? 121 : 120);
        tick(x, y);
        sPortWatchAteClick = 0;
    }
    static void faceBox(f32 x0, f32 z0, f32 x1, f32 z1, f32 *l, f32 *t, f32 *r, f32 *b) {
        portWatchFaceBox(x0, z0, x1, z1, l, t, r, b);
    }
    static int tabCentreX(s32 t, int *y) {
        f32 l, tp, r, b;
        faceBox(-299.0f + 125.0f * t, 310.0f, -199.0f + 125.0f * t, 330.0f, &l, &tp, &r, &b);
        *y = (int)((tp + b) / 2);
        return (int)((l + r) / 2);
    }
    static s32 sounds(s32 id) {
        s32 n = 0;
        for (s32 i = 0; i < g_sndTestLog.askedCount && i < SND_TEST_ASKED; i++)
            if (g_sndTestLog.asked[i] == id) n++;
        return n;
    }

    std::string dir_;
    s32 savedMusic = 0, savedSfx = 0, savedTimer = 0, savedViewY = 0, savedViewTop = 0;
    game_options savedOpts[PLAYER_OPTION_COUNT];
    Mtxf savedHand;
    int mouseOpt = -1;
    char savedMouse[32] = "";
    f32 savedFovy = 0, savedAspect = 0;
};

TEST_F(WatchMouse, OpeningCentresTheHiddenPointerAndSwallowsThePendingClick) {
    int ty;
    const int tx = tabCentreX(WATCH_INDEX_GAME_OPTIONS, &ty);
    gM.x = tx;
    gM.y = ty;
    gM.click = 1;
    gM.wheel = 3;
    gM.moved = 1;
    open();
    EXPECT_EQ(gM.warps, 1);
    EXPECT_EQ(sPortWatchArmed, 1);
    EXPECT_EQ(sPortWatchCursorShown, 0) << "the opening shows nothing";
    EXPECT_FLOAT_EQ(sPortWatchMouseX, 160.0f);
    EXPECT_FLOAT_EQ(sPortWatchMouseY, 120.0f);
    EXPECT_EQ(gM.click, 0);
    EXPECT_EQ(gM.wheel, 0);
    EXPECT_EQ(watch_screen_index, (u32)WATCH_INDEX_MISSION_STATUS) << "the opening click chose a tab";
    EXPECT_EQ(g_portWatchMouseOpen, 1);
    // A still pointer stays hidden, even when the warp's own motion is
    // reported; the first movement shows it.
    tick(160, 120);
    EXPECT_EQ(sPortWatchCursorShown, 0);
    gM.moved = 1;
    portWatchMouseTick();
    EXPECT_EQ(sPortWatchCursorShown, 0) << "the warp's echo showed the pointer";
    tick(170, 125);
    EXPECT_EQ(sPortWatchCursorShown, 1);
    EXPECT_FLOAT_EQ(sPortWatchMouseX, 170.0f);
    // Outside the area the pointer is parked at its edge.
    tick(400, 3);
    EXPECT_EQ(gM.parks, 1);
    EXPECT_EQ(gM.parkCx, 308);
    EXPECT_EQ(gM.parkCy, 12);
    EXPECT_FLOAT_EQ(sPortWatchMouseX, 308.0f);
    EXPECT_FLOAT_EQ(sPortWatchMouseY, 12.0f);
}

TEST_F(WatchMouse, NoUsableMouseDoesNothing) {
    gM.usable = 0;
    open();
    EXPECT_EQ(gM.warps, 0);
    EXPECT_EQ(sPortWatchArmed, 0);
    EXPECT_EQ(g_portWatchMouseOpen, 0);
}

TEST_F(WatchMouse, AnUnboundPadButtonHidesThePointerWithOneLinePerSecond) {
    showAt(100, 100);
    ASSERT_EQ(sPortWatchCursorShown, 1);
    std::string err = stderrOf([] { tick(100, 100, 0, 0, 0, WATCH_BTN_A); });
    EXPECT_EQ(sPortWatchCursorShown, 0);
    EXPECT_EQ(err, "qv: watch: mouse cursor dropped - pad/keyboard activity (buttons=0x8000 stick=0,0)\n");
    // Shown and dropped again 30 ticks later: no second line yet.
    g_GlobalTimer += 30;
    tick(110, 100);
    ASSERT_EQ(sPortWatchCursorShown, 1);
    err = stderrOf([] { tick(110, 100, 0, 0, 0, 0, 40); });
    EXPECT_EQ(sPortWatchCursorShown, 0) << "a stick past 20 hands the menu back";
    EXPECT_EQ(err, "");
    // 60 ticks after the first line the next one is written.
    g_GlobalTimer += 30;
    tick(120, 100);
    err = stderrOf([] { tick(120, 100, 0, 0, 0, WATCH_BTN_B); });
    EXPECT_EQ(lines(err), 1);
    EXPECT_NE(err.find("buttons=0x4000"), std::string::npos);
    // A hidden pointer drops nothing and writes nothing.
    g_GlobalTimer += 100;
    EXPECT_EQ(stderrOf([] { tick(120, 100, 0, 0, 0, WATCH_BTN_B); }), "");
    // A button the mouse itself is bound to keeps it, and so does a light stick.
    tick(130, 100);
    gM.bind = WATCH_BTN_A;
    tick(130, 100, 0, 0, 0, WATCH_BTN_A, 20);
    EXPECT_EQ(sPortWatchCursorShown, 1);
}

TEST_F(WatchMouse, ClicksBesideTheTabRowMoveOneTabWithWrap) {
    f32 l, t, r, b;
    faceBox(-299.0f, 310.0f, -199.0f, 330.0f, &l, &t, &r, &b);
    const int left = (int)l - 7;
    ASSERT_GE(left, 12);
    showAt(left, 150);
    tick(left, 150, 1);
    EXPECT_EQ(watch_screen_index, (u32)WATCH_INDEX_MISSION_BRIEFING);
    EXPECT_EQ(sPortWatchAteClick, 1);
    sPortWatchAteClick = 0;
    endZoom();
    faceBox(-299.0f + 500.0f, 310.0f, -199.0f + 500.0f, 330.0f, &l, &t, &r, &b);
    const int right = (int)r + 8;
    tick(right, 150, 1);
    EXPECT_EQ(watch_screen_index, (u32)WATCH_INDEX_MISSION_STATUS);
    sPortWatchAteClick = 0;
    endZoom();
    // Inside the span, away from the tabs, the click is left to the confirm.
    tick(160, 150, 1);
    EXPECT_EQ(watch_screen_index, (u32)WATCH_INDEX_MISSION_STATUS);
    EXPECT_EQ(sPortWatchAteClick, 0);
    // The current tab's own label only eats the click; another tab is hovered
    // and clicked.
    int ty;
    int tx = tabCentreX(WATCH_INDEX_MISSION_STATUS, &ty);
    tick(tx, ty, 1);
    EXPECT_EQ(sPortWatchAteClick, 1);
    EXPECT_EQ(watch_screen_index, (u32)WATCH_INDEX_MISSION_STATUS);
    sPortWatchAteClick = 0;
    tx = tabCentreX(WATCH_INDEX_INVENTORY, &ty);
    tick(tx, ty);
    EXPECT_EQ(g_portWatchHoverTab, WATCH_INDEX_INVENTORY);
    tick(tx, ty, 1);
    EXPECT_EQ(watch_screen_index, (u32)WATCH_INDEX_INVENTORY);
    EXPECT_EQ(g_portWatchHoverTab, -1);
}

TEST_F(WatchMouse, AClickOnTheGameOptionsTabFromASubPageReturnsToPageZero) {
    watch_screen_index = WATCH_INDEX_GAME_OPTIONS;
    portWatchGotoSubPage(PORTWATCH_HUD);
    // Until the settings rows change pages themselves the page is set here.
    const bool rowsChangePages = g_portWatchPage == PORTWATCH_HUD;
    g_portWatchPage = PORTWATCH_HUD;
    int ty;
    const int tx = tabCentreX(WATCH_INDEX_GAME_OPTIONS, &ty);
    showAt(tx, ty);
    tick(tx, ty, 1);
    EXPECT_EQ(sPortWatchAteClick, 1);
    EXPECT_EQ(watch_screen_index, (u32)WATCH_INDEX_GAME_OPTIONS);
    if (rowsChangePages) {
        EXPECT_EQ(g_portWatchPage, PORTWATCH_GENERAL);
    }
}

TEST_F(WatchMouse, DraggingASliderPastBothEndsGivesSilenceAndFullVolume) {
    watch_screen_index = WATCH_INDEX_GAME_OPTIONS;
    set_mTrack2Vol(12345);
    f32 l, t, r, b;
    faceBox(-167.0f, -253.0f, 301.0f, -233.0f, &l, &t, &r, &b);
    const int y = (int)((t + b) / 2), x = (int)((l + r) / 2);
    showAt(x, y);
    game_options_index = 4;
    tick(x, y, 1);
    ASSERT_GT(r - l, 100.0f);
    EXPECT_EQ(sPortWatchDrag, 1);
    EXPECT_EQ(sPortWatchAteClick, 1);
    EXPECT_EQ(game_options_index, 0u);
    tick(12, y + 40, 0, 1);
    EXPECT_EQ(get_mTrack2Vol(), 0) << "the drag follows the pointer off the bar";
    tick(308, y - 60, 0, 1);
    EXPECT_EQ(get_mTrack2Vol(), 32767);
    // Releasing ends the drag; the pointer moving on changes nothing.
    tick(308, y - 60, 0, 0);
    EXPECT_EQ(sPortWatchDrag, 0);
    tick(12, y, 0, 1);
    EXPECT_EQ(get_mTrack2Vol(), 32767);
    // The effects slider the same way.
    faceBox(-167.0f, -183.0f, 301.0f, -163.0f, &l, &t, &r, &b);
    const int ey = (int)((t + b) / 2);
    tick(x, ey, 1);
    EXPECT_EQ(sPortWatchDrag, 2);
    tick(308, ey, 0, 1);
    EXPECT_EQ(call_sndGetSfxSlotFirstNaturalVolume(), 32767);
    tick(12, ey, 0, 1);
    EXPECT_EQ(call_sndGetSfxSlotFirstNaturalVolume(), 0);
}

TEST_F(WatchMouse, TheSliderLevelFollowsTheBarsFillCurve) {
    watch_screen_index = WATCH_INDEX_GAME_OPTIONS;
    f32 xL, xR, y, l, t, r, b;
    portWatchProjectFace(-167.0f, -243.0f, &xL, &y);
    portWatchProjectFace(301.0f, -243.0f, &xR, &y);
    faceBox(-167.0f, -253.0f, 301.0f, -233.0f, &l, &t, &r, &b);
    showAt(150, (int)y);
    // Half way along the track is not half volume: the bar fills on a curve.
    for (const int x : {130, 160, 200, 230}) {
        tick(x, (int)y, 1);
        const f32 f = ((f32)x - xL) / (xR - xL);
        const f32 level = (504.0f - sqrtf(254016.0f - 56880.0f * f)) / 60.0f;
        EXPECT_EQ(get_mTrack2Vol(), (s32)(level * 32767.0f + 0.5f)) << "x " << x;
        tick(x, (int)y, 0, 0);
    }
}

TEST_F(WatchMouse, TheWheelOnASliderInEditModeMoves1024PerNotch) {
    watch_screen_index = WATCH_INDEX_GAME_OPTIONS;
    set_mTrack2Vol(10000);
    call_sndApplyVolumeAllSfxSlot(32000);
    showAt(300, 220);
    game_options_index = 0;
    watch_item_is_actively_selected = 1;
    tick(300, 220, 0, 0, 1);
    EXPECT_EQ(get_mTrack2Vol(), 11024);
    tick(300, 220, 0, 0, -3);
    EXPECT_EQ(get_mTrack2Vol(), 7952);
    game_options_index = 1;
    tick(300, 220, 0, 0, 2);
    EXPECT_EQ(call_sndGetSfxSlotFirstNaturalVolume(), 32767) << "bounded at full volume";
    EXPECT_EQ(watch_item_is_actively_selected, 1);
}

TEST_F(WatchMouse, AStillPointerKeepsThePadsHighlightOnAPageThatFits) {
    watch_screen_index = WATCH_INDEX_GAME_OPTIONS;
    const s32 rows = portWatchPageRows(PORTWATCH_GENERAL);
    ASSERT_GE(rows, 3);
    ASSERT_LE(rows, 9) << "page 0 fits its slots";
    // Row slot 1 (index 3) lies at y 95.
    showAt(200, 95);
    EXPECT_EQ(game_options_index, 3u) << "a moving pointer takes the highlight";
    game_options_index = 2; // the pad moves it
    tick(200, 95);
    EXPECT_EQ(game_options_index, 2u);
    tick(201, 95);
    EXPECT_EQ(game_options_index, 3u);
    // The music slider's label band.
    tick(201, 45);
    EXPECT_EQ(game_options_index, 0u);
}

TEST_F(WatchMouse, ADropDownTakesOnlyAClickAfterThePointerMovedInIt) {
    watch_screen_index = WATCH_INDEX_GAME_OPTIONS;
    g_portWatchPage = PORTWATCH_HUD;
    const s32 page = PORTWATCH_HUD;
    // The first visible row with values of the HUD page opens as a list.
    s32 row = -1;
    for (s32 r = 0; r < portWatchPageRows(page) && r < 11 && row < 0; r++)
        if (portWatchRowValueCount(page, r) >= 2 && !portWatchRowLocked(page, r)) row = r;
    ASSERT_GE(row, 0);
    showAt(200, 30);
    auto openList = [&] {
        sPortWatchAteClick = 0;
        g_sndTestLog.askedCount = 0;
        portWatchDropOpen(page, row);
        portWatchMenuFieldSet(1);
        for (s32 i = 0; i < 20 && !portWatchDropAnimDone(); i++)
            portWatchDropAnimTick();
        portWatchMenuFieldSet(0);
    };
    openList();
    ASSERT_TRUE(portWatchDropIsOpen());
    ASSERT_TRUE(portWatchDropAnimDone());
    s32 x0, y0, w, n;
    portWatchDropBox(37 + 15 * row, &x0, &y0, &w, &n);
    ASSERT_GE(n, 1);
    const int ix = x0 + w / 2, iy = y0 + 2;
    // A click with the pointer still where the list opened closes it.
    tick(200, 30, 1);
    EXPECT_EQ(sPortWatchAteClick, 1);
    EXPECT_FALSE(portWatchDropIsOpen()) << "an unarmed list took a choice";
    EXPECT_EQ(sounds(CAMERA_BEEP1_SFX), 1);
    EXPECT_EQ(sounds(OPTION_CHOOSE_SFX), 0);
    portWatchDropCloseNow();
    // Opened again and clicked where it is without moving: still no choice.
    openList();
    gM.x = ix;
    gM.y = iy;
    tick(ix, iy, 1);
    EXPECT_EQ(sounds(OPTION_CHOOSE_SFX), 0);
    portWatchDropCloseNow();
    // Opened again, moved over, clicked: the entry under the pointer is chosen.
    openList();
    tick(ix, iy + 1);
    tick(ix, iy);
    EXPECT_EQ(portWatchDropIndex(), portWatchDropScroll());
    tick(ix, iy, 1);
    EXPECT_EQ(sPortWatchAteClick, 1);
    EXPECT_EQ(sounds(OPTION_CHOOSE_SFX), 1);
    EXPECT_FALSE(portWatchDropIsOpen());
}

TEST_F(WatchMouse, TheWheelSwitchInjectsItsNotchesOnceOnItsCall) {
    watch_screen_index = WATCH_INDEX_MISSION_BRIEFING;
    mission_brief_index = BRIEF_INDEX_OBJECTIVES;
    setenv("QV_WATCHWHEEL", "2,3", 1);
    std::string err = stderrOf([] {
        open();         // call 1
        tick(160, 120); // call 2
        tick(160, 120); // call 3: two notches up
        tick(160, 120);
    });
    EXPECT_EQ(err, "qv: watchwheel: injected 2 notches\n");
    EXPECT_EQ(mission_brief_index, BRIEF_INDEX_CHARACTER2) << "two pages back";
    EXPECT_EQ(sPortWatchCursorShown, 1) << "the wheel shows the pointer";
    // A notch down wraps past the last page to the first.
    tick(160, 120, 0, 0, -3);
    EXPECT_EQ(mission_brief_index, BRIEF_INDEX_BACKGROUND);
}

TEST_F(WatchMouse, TheWheelSwitchIsBoundedAndBadTextIsIgnored) {
    struct Case {
        const char *text, *line;
    };
    const Case cases[] = {
        {"99999999999,1", "qv: watchwheel: injected 32 notches\n"},
        {"-40,1", "qv: watchwheel: injected -32 notches\n"},
        {"two,1", "qv: watchwheel: QV_WATCHWHEEL=\"two,1\" is not \"notches,call\", ignored\n"},
        {"5", "qv: watchwheel: QV_WATCHWHEEL=\"5\" is not \"notches,call\", ignored\n"},
        {"3,-2147483649", ""},
    };
    for (const Case &c : cases) {
        portWatchMouseResetForTest();
        setenv("QV_WATCHWHEEL", c.text, 1);
        EXPECT_EQ(stderrOf([] {
                      open();
                      tick(160, 120);
                  }),
                  c.line)
            << c.text;
    }
}

TEST_F(WatchMouse, PressToAssignAndTheMouseOptionSwallowTheMouse) {
    showAt(100, 100);
    sPortWatchAssignSwallow = 1;
    gM.click = 1;
    gM.wheel = 2;
    gM.moved = 1;
    gM.x = 30;
    portWatchMouseTick();
    EXPECT_EQ(gM.click, 0);
    EXPECT_EQ(gM.wheel, 0);
    EXPECT_FLOAT_EQ(sPortWatchMouseX, 100.0f) << "nothing else happens";
    EXPECT_EQ(watch_screen_index, (u32)WATCH_INDEX_MISSION_STATUS);
    sPortWatchAssignSwallow = 0;
    // Mouse off in the settings: the pointer hides and clicks are swallowed.
    const int opt = portOptFind("mouse");
    ASSERT_GE(opt, 0);
    ASSERT_NE(portOptSetIni(opt, "off"), 0);
    tick(30, 100, 1);
    EXPECT_EQ(sPortWatchCursorShown, 0);
    EXPECT_EQ(gM.click, 0);
    EXPECT_EQ(watch_screen_index, (u32)WATCH_INDEX_MISSION_STATUS);
}

TEST_F(WatchMouse, TheAbortDialogFollowsThePointerInEditMode) {
    showAt(150, 80);
    watch_item_is_actively_selected = 1;
    watch_abort_confirm_selected = 0;
    tick(200, 80);
    EXPECT_EQ(watch_abort_confirm_selected, 1);
    tick(140, 80);
    EXPECT_EQ(watch_abort_confirm_selected, 0);
    tick(200, 100);
    EXPECT_EQ(watch_abort_confirm_selected, 0) << "below the dialog";
}

TEST_F(WatchMouse, InventoryLinesPickAndEquipAndTheWheelMovesTheCursor) {
    jarninvReinitInv();
    jarninvAddInvItem(2);
    jarninvAddInvItem(3);
    jarninvAddInvItem(4);
    const s32 count = jarninvCountTotalItemsInInv();
    ASSERT_GE(count, 3);
    watch_screen_index = WATCH_INDEX_INVENTORY;
    g_portWatchInvTextWidth = 60;
    g_curWatchItemIndex = 0;
    watch_inventory_cursor_pos = 0.5f;
    showAt(100, 120);
    // The wheel down two notches, then far past the end.
    tick(100, 120, 0, 0, -2);
    EXPECT_EQ(g_curWatchItemIndex, 2);
    EXPECT_FLOAT_EQ(watch_inventory_cursor_pos, 2.5f);
    tick(100, 120, 0, 0, -100);
    EXPECT_EQ(g_curWatchItemIndex, count - 1);
    // Line 3 (y 176..187) is the entry after the selected one (line 2).
    g_curWatchItemIndex = 1;
    watch_inventory_cursor_pos = 1.5f;
    g_sndTestLog.askedCount = 0;
    tick(100, 180, 1);
    EXPECT_EQ(g_curWatchItemIndex, 2);
    EXPECT_FLOAT_EQ(watch_inventory_cursor_pos, 2.5f);
    EXPECT_EQ(getCurrentPlayerWeaponId(0), jarninvGetTextbyInvIndex(2));
    EXPECT_EQ(watch_inventory_equip_flash, 10);
    EXPECT_EQ(sounds(CAMERA_BEEP1_SFX), 1);
    EXPECT_EQ(sPortWatchAteClick, 1);
    // Line 0 above the first entry has nothing to pick: the click is not
    // the list's, and right of the text is not the list either.
    sPortWatchAteClick = 0;
    g_curWatchItemIndex = 0;
    tick(100, 141, 1);
    EXPECT_EQ(g_curWatchItemIndex, 0);
    EXPECT_EQ(sPortWatchAteClick, 0);
    tick(150, 165, 1);
    EXPECT_EQ(sPortWatchAteClick, 0);
}

TEST_F(WatchMouse, TheDiagnosticSwitchPrintsThePointerEverySixtiethFrame) {
    static Gfx buf[4096];
    EXPECT_EQ(portWatchMouseDraw(buf), buf) << "nothing before the pointer is armed";
    setenv("QV_WATCHMOUSEDBG", "1", 1);
    portWatchMouseResetForTest();
    watch_screen_index = WATCH_INDEX_GAME_OPTIONS;
    open();
    const std::string err = stderrOf([] {
        for (s32 f = 0; f < 61; f++) {
            Gfx *end = portWatchMouseDraw(buf);
            ASSERT_GT(end, buf) << "the hit areas are drawn";
            ASSERT_LT(end, buf + 4096);
        }
    });
    unsetenv("QV_WATCHMOUSEDBG");
    size_t n = 0;
    for (size_t at = err.find("qv: watchmouse: mouse 160.0,120.0 shown 0 hover -1\n");
         at != std::string::npos; at = err.find("qv: watchmouse: mouse", at + 1))
        n++;
    EXPECT_EQ(n, 2u);
    EXPECT_NE(err.find("qv: watchmouse: fovy 60.00"), std::string::npos);
}

TEST_F(WatchMouse, RowClicksPickPlayerOptionValuesAndTheWheelWrapsThem) {
    watch_screen_index = WATCH_INDEX_GAME_OPTIONS;
    // The first player-option row of page 0 (slot 0, y 80).
    ASSERT_EQ(portWatchRowKind(PORTWATCH_GENERAL, 0), PWROW_PLAYEROPT);
    const s32 option = portWatchRowPlayerOption(PORTWATCH_GENERAL, 0);
    ASSERT_GE(option, 0);
    u32 *value = &game_options_entries[option].current_value;
    const bool three = game_options_entries[option].text[3] != 0;
    const f32 split = portWatchValueSplitX(PORTWATCH_GENERAL, 0);
    const int right = (int)fmaxf(split, three ? 247.0f : 225.0f) + 5;
    ASSERT_LE(right, 305);
    *value = 0;
    showAt(right, 80);
    EXPECT_EQ(game_options_index, 2u);
    watch_item_is_actively_selected = 1;
    tick(right, 80, 1);
    EXPECT_EQ(*value, three ? 2u : 1u);
    EXPECT_EQ(watch_item_is_actively_selected, 0) << "a value click leaves edit mode";
    EXPECT_EQ(sPortWatchAteClick, 1);
    // In edit mode the wheel steps the value round its values.
    watch_item_is_actively_selected = 1;
    tick(right, 80, 0, 0, 1);
    EXPECT_EQ(*value, 0u) << "past the last value to the first";
    tick(right, 80, 0, 0, -1);
    EXPECT_EQ(*value, three ? 2u : 1u);
    // Left of the value area outside edit mode the click is the confirm's.
    watch_item_is_actively_selected = 0;
    sPortWatchAteClick = 0;
    tick(70, 80, 1);
    EXPECT_EQ(sPortWatchAteClick, 0);
    // A sub-page row takes its click and leaves edit mode.
    s32 sub = -1;
    for (s32 r = 0; r < portWatchPageRows(PORTWATCH_GENERAL) && sub < 0; r++)
        if (portWatchRowKind(PORTWATCH_GENERAL, r) == PWROW_SUBSCREEN) sub = r;
    ASSERT_GE(sub, 0);
    watch_item_is_actively_selected = 1;
    tick(290, 80 + 15 * sub, 1);
    EXPECT_EQ(sPortWatchAteClick, 1);
    EXPECT_EQ(watch_item_is_actively_selected, 0);
}

} // namespace

} // namespace watchmouse_test
