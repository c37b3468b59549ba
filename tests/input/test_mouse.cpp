// Mouse capture policies, look deltas and warp detection on a fake SDL.
#include "port_input.h"
#include "input/fake_sdl.h"
#include "game/player/player_input.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>

namespace {

FakeSdlState &gM = fakeSdl();

class Mouse : public ::testing::Test {
protected:
    void SetUp() override {
        fakeSdlReset();
        portInputTestSetSdl(fakeSdlTable());
        portInputMouseTestReset();
        portPlayerTestSet(1, 2);
    }
    void TearDown() override {
        portInputTestSetSdl(nullptr);
        portInputMouseTestReset();
        portPlayerTestSet(-1, 2);
    }
    static std::string update() {
        testing::internal::CaptureStderr();
        portInputMouseUpdate();
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(Mouse, OffShowsTheCursorAndNeverCaptures) {
    portInputMouseOption("mouse", "0");
    portInputMouseOption("smart_mouse_lock", "0");
    gM.buttons = 1;
    update();
    EXPECT_EQ(portInputMouseLocked(), 0);
    EXPECT_EQ(gM.cursorShown, 1);
}

TEST_F(Mouse, ClickCapturesAndFocusLossReleases) {
    portInputMouseOption("smart_mouse_lock", "0");
    update();
    EXPECT_EQ(portInputMouseLocked(), 0);
    gM.buttons = 1;
    update();
    EXPECT_EQ(portInputMouseLocked(), 1);
    EXPECT_TRUE(gM.relative);
    gM.focus = false;
    EXPECT_EQ(update(), "qv: input: mouse released (window lost focus)\n");
    EXPECT_EQ(portInputMouseLocked(), 0);
    // The built-in unlock key (the grab latch) captures again in a focused window.
    gM.focus = true;
    gM.buttons = 0;
    portInputMouseGrabToggle();
    EXPECT_EQ(update(), "qv: input: mouse captured (F1)\n");
    portInputMouseGrabToggle();
    EXPECT_EQ(update(), "qv: input: mouse released (F1)\n");
}

TEST_F(Mouse, SmartLockFollowsGameplayAndF1KeepsItFree) {
    EXPECT_EQ(update(), "qv: input: mouse captured (smart lock: gameplay)\n");
    portInputMouseGrabToggle();
    EXPECT_EQ(update(), "qv: input: mouse released (F1) - F1 or a click takes it back\n");
    EXPECT_EQ(update(), "");  // stays free during gameplay
    EXPECT_EQ(portInputMouseLocked(), 0);
    gM.buttons = 1;
    EXPECT_EQ(update(), "qv: input: mouse captured (smart lock: gameplay)\n");
    gM.buttons = 0;
    portPlayerTestSet(0, 2);  // back to a menu
    EXPECT_EQ(update(), "qv: input: mouse released (smart lock: gameplay does not own the pointer)\n");
}

TEST_F(Mouse, CountsBecomeLookDeltasPerTick) {
    portInputMouseOption("smart_mouse_lock", "0");
    gM.buttons = 1;
    update();
    gM.buttons = 0;
    gM.relX = 5;
    update();
    gM.relX = 7;
    update();
    portInputMouseTickConsume();
    float dx = 0, dy = 0, degx = 0;
    portInputMouseLookDelta(&dx, &dy);
    EXPECT_FLOAT_EQ(dx, 12 / 3.5f * 2.5f * 0.022f);
    EXPECT_EQ(dy, 0.0f);
    gM.relX = 35;
    update();
    portInputMouseTickConsume();
    portInputMouseLookDelta(&dx, nullptr);
    portInputMouseLookDeltaDeg(&degx, nullptr);
    EXPECT_NEAR(dx, 0.55f, 1e-6);
    EXPECT_FLOAT_EQ(degx, 3.5f);
    portInputMouseTickConsume();  // a tick without updates
    portInputMouseLookDelta(&dx, nullptr);
    EXPECT_EQ(dx, 0.0f);
}

TEST_F(Mouse, AnIgnoredWarpSwitchesToDeltaTrackingOnce) {
    portInputMouseOption("smart_mouse_lock", "0");
    update();
    gM.warpIgnored = true;
    portInputMouseWarp(300, 200);
    EXPECT_EQ(gM.warps, 1);
    std::string out = update();
    EXPECT_EQ(out, "qv: input: pointer warp ignored by the platform - menu cursor now tracks mouse deltas\n");
    gM.x += 10;
    update();
    int x, y, moved;
    portInputMouseWindowPos(&x, &y, &moved);
    EXPECT_EQ(x, 310);
    EXPECT_EQ(y, 200);
    EXPECT_EQ(moved, 1);
    portInputMouseWarp(50, 50);
    EXPECT_EQ(update(), "");
}

// Where the pointer is when it comes over the window is not a movement: the
// menus keep their cursor until the player moves the mouse over the window.
TEST_F(Mouse, APointerComingOverTheWindowIsNoMovementUntilItMoves) {
    portInputMouseOption("smart_mouse_lock", "0");
    int x, y, moved;
    // The window opens under a pointer resting at (100, 100).
    update();
    portInputMouseTickConsume();
    portInputMouseWindowPos(&x, &y, &moved);
    EXPECT_EQ(moved, 0) << "a resting pointer under the new window";
    gM.x += 4;
    update();
    portInputMouseWindowPos(&x, &y, &moved);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(x, 104);
    portInputMouseTickConsume();
    portInputMouseTickConsume();

    // Outside the window: a menu places its cursor, the pointer stays put.
    gM.pointerAway = true;
    portInputMouseWarp(300, 200);
    EXPECT_EQ(gM.warps, 0) << "the pointer is not the window's to move";
    update();
    portInputMouseTickConsume();
    portInputMouseWindowPos(&x, &y, &moved);
    EXPECT_EQ(moved, 0) << "the pointer's last place over the window is no movement";
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
    // It comes back over the window at (50, 60), then moves there.
    gM.pointerAway = false;
    gM.x = 50;
    gM.y = 60;
    update();
    portInputMouseTickConsume();
    portInputMouseWindowPos(&x, &y, &moved);
    EXPECT_EQ(moved, 0) << "coming back over the window";
    gM.y = 61;
    update();
    portInputMouseWindowPos(&x, &y, &moved);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 61);
    portInputMouseTickConsume();
    portInputMouseTickConsume();

    // Another window has the keyboard: a menu's warp cannot move the
    // pointer, and the pointer staying where it was is no movement.
    gM.focus = false;
    portInputMouseWarp(200, 150);
    EXPECT_EQ(gM.warps, 0);
    update();
    portInputMouseTickConsume();
    portInputMouseWindowPos(&x, &y, &moved);
    EXPECT_EQ(moved, 0) << "a warp the platform did not make";
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);
}

// Tracking deltas, the pointer's jump between leaving the window and coming
// back moves nothing; its motion over the window does.
TEST_F(Mouse, DeltaTrackingIgnoresTheJumpWhileThePointerWasAway) {
    portInputMouseOption("smart_mouse_lock", "0");
    update();
    gM.warpIgnored = true;
    portInputMouseWarp(300, 200);
    update();  // the ignored warp switches to deltas
    gM.pointerAway = true;
    update();
    gM.pointerAway = false;
    gM.x = 20;
    gM.y = 30;
    update();
    portInputMouseTickConsume();
    int x, y, moved;
    portInputMouseWindowPos(&x, &y, &moved);
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
    gM.x += 6;
    update();
    portInputMouseWindowPos(&x, &y, &moved);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(x, 306);
    EXPECT_EQ(y, 200);
}

TEST_F(Mouse, FakeMouseCountsAsCapturedForItsUpdates) {
    setenv("QV_FAKEMOUSE", "2,5,-3,3", 1);
    portInputMouseTestReset();
    portInputMouseOption("smart_mouse_lock", "0");
    float dx[4];
    for (float &d : dx) {
        update();
        portInputMouseTickConsume();
        portInputMouseLookDeltaDeg(&d, nullptr);
    }
    unsetenv("QV_FAKEMOUSE");
    EXPECT_EQ(dx[0], 0.0f);
    EXPECT_FLOAT_EQ(dx[1], 0.5f);
    EXPECT_FLOAT_EQ(dx[2], 0.5f);
    EXPECT_EQ(dx[3], 0.0f);
    portInputMouseTestReset();
}

}  // namespace
