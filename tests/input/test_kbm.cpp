// Keyboard and mouse as player 1's pad, on a fake key array, mouse and clock.
#include "core/memp_fixture.h"
#include "game/menu/menudriver.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_console.h"
#include "port_joy.h"
#include "port_settings.h"
#include "input/fake_sdl.h"
#include "gfx/gfx_pc.h"
#include "gfx/gfx_sdl2.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

Uint8 *const gKeys = fakeSdl().keys;
Uint32 &gTicks = fakeSdl().ticks;

class Kbm : public ::testing::Test {
protected:
    void SetUp() override {
        fakeSdlReset();
        portInputTestSetSdl(fakeSdlTable());
        portKbmTestReset();
        portJoyPortTestReset();
        portInputMouseTestReset();
        portInputTestSetP64(0);
        videoKbmBindsReset();
    }
    void TearDown() override {
        if (portConIsOpen()) portConToggle();
        portInputTestSetSdl(nullptr);
        portInputTestSetP64(0);
        portKbmTestReset();
        portJoyPortTestReset();
    }
    static OSContPad poll() {
        OSContPad pad = {};
        videoGetPad(&pad);
        return pad;
    }
};

TEST_F(Kbm, MoveKeysDriveTheStickInStepsOf85) {
    struct {
        std::vector<SDL_Scancode> keys;
        int x, y;
        u16 button;
    } cases[] = {
        {{SDL_SCANCODE_A, SDL_SCANCODE_D}, -85, 0, L_CBUTTONS | R_CBUTTONS},
        {{SDL_SCANCODE_W, SDL_SCANCODE_S}, 0, 0, U_CBUTTONS | D_CBUTTONS},
        {{SDL_SCANCODE_W, SDL_SCANCODE_D}, 85, 85, U_CBUTTONS | R_CBUTTONS},
        {{SDL_SCANCODE_D}, 85, 0, R_CBUTTONS},
    };
    for (const auto &c : cases) {
        memset(gKeys, 0, 512);
        for (auto k : c.keys) gKeys[k] = 1;
        OSContPad p = poll();
        EXPECT_EQ(p.stick_x, c.x);
        EXPECT_EQ(p.stick_y, c.y);
        EXPECT_EQ(p.button, c.button);
    }
}

TEST_F(Kbm, ConsoleStylesTakeTheStickAndTheSharedCKeys) {
    portInputTestSetP64(1);
    gKeys[SDL_SCANCODE_W] = 1;
    OSContPad p = poll();
    EXPECT_EQ(p.button, 0);
    EXPECT_EQ(p.stick_y, 0);
    int dx = 9, dy = 9;
    portVideoKbdDigitalMove(&dx, &dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 1);
    EXPECT_EQ(portVideoKbdStickDown(), 0);
}

TEST_F(Kbm, KeysHeldAcrossTheConsoleStayIgnoredUntilReleased) {
    gKeys[SDL_SCANCODE_W] = 1;
    EXPECT_EQ(poll().stick_y, 85);
    portConToggle();
    EXPECT_EQ(poll().stick_y, 0);
    portConToggle();
    EXPECT_EQ(poll().stick_y, 0);  // still held: ignored
    gKeys[SDL_SCANCODE_W] = 0;
    poll();
    gKeys[SDL_SCANCODE_W] = 1;
    EXPECT_EQ(poll().stick_y, 85);
}

TEST_F(Kbm, ReturnConfirmsInMenusAndAltEnterReachesNothing) {
    gKeys[SDL_SCANCODE_RETURN] = 1;
    OSContPad p = poll();
    EXPECT_EQ(p.button & A_BUTTON, A_BUTTON);
    EXPECT_EQ(p.button & START_BUTTON, 0);
    portReturnStartTickConsume();
    EXPECT_EQ(portReturnStartThisTick(), 1);
    gKeys[SDL_SCANCODE_RETURN] = 0;
    poll();
    portReturnStartTickConsume();
    EXPECT_EQ(portReturnStartThisTick(), 0);

    // Alt+Enter: the window manager holds Enter over.
    gKeys[SDL_SCANCODE_RETURN] = 1;
    portVideoHoldOverKey(SDL_SCANCODE_RETURN);
    EXPECT_EQ(poll().button, 0);
    gKeys[SDL_SCANCODE_RETURN] = 0;
    poll();

    // In a running stage: solo the keys map as bound; in a match an Escape
    // press is START while playing and B with the player's menu open, where
    // Return confirms with A instead of starting.
    TestBanks banks;
    const s32 savedMenu = current_menu;
    current_menu = MENU_RUN_STAGE;
    struct Row {
        const char *what;
        s32 players, menuOn;
        SDL_Scancode key;
        u16 want, never;
    } rows[] = {
        {"solo: Escape", 1, 0, SDL_SCANCODE_ESCAPE, 0, START_BUTTON | B_BUTTON},
        {"match, playing: Escape", 2, 0, SDL_SCANCODE_ESCAPE, START_BUTTON, B_BUTTON},
        {"match, playing: Return", 2, 0, SDL_SCANCODE_RETURN, START_BUTTON, A_BUTTON},
        {"match, menu open: Escape", 2, 1, SDL_SCANCODE_ESCAPE, B_BUTTON, START_BUTTON},
        {"match, menu open: Return", 2, 1, SDL_SCANCODE_RETURN, A_BUTTON, START_BUTTON},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        banks.stagePlayers(r.players);
        playerGetRecord(0)->mpmenuon = r.menuOn;
        memset(gKeys, 0, 512);
        poll();
        gKeys[r.key] = 1;
        const u16 first = poll().button, held = poll().button;
        EXPECT_EQ(first & (r.want | r.never), r.want);
        if (r.key == SDL_SCANCODE_ESCAPE) {
            EXPECT_EQ(held & (r.want | r.never), 0) << "held: no new press";
        }
    }
    memset(gKeys, 0, 512);
    current_menu = savedMenu;
    reset_play_data_ptrs();
}

TEST_F(Kbm, WheelPulsesAlternateWithAReleasePoll) {
    videoMouseWheel(-1);
    videoMouseWheel(-1);
    int steps[4];
    for (int &s : steps) {
        poll();
        s = portMouseWheelSteps();
    }
    EXPECT_EQ(steps[0], -1);
    EXPECT_EQ(steps[1], 0);
    EXPECT_EQ(steps[2], -1);
    EXPECT_EQ(steps[3], 0);
}

TEST_F(Kbm, CaptureTakesOneKeyWithModifiersAloneAndEscapeAsCancel) {
    struct Step {
        std::vector<SDL_Scancode> down;
    };
    struct {
        const char *what;
        std::vector<Step> steps;
        int taken;
        const char *name;
    } cases[] = {
        {"shift alone", {{{SDL_SCANCODE_LSHIFT}}, {{}}}, 1, "Left Shift"},
        {"shift then A", {{{SDL_SCANCODE_LSHIFT}}, {{SDL_SCANCODE_LSHIFT, SDL_SCANCODE_A}}}, 1, "A"},
        {"escape", {{{SDL_SCANCODE_ESCAPE}}}, 1, ""},
        {"alt+key ignored", {{{SDL_SCANCODE_LALT}}, {{SDL_SCANCODE_LALT, SDL_SCANCODE_K}}}, 0, nullptr},
        {"grave ignored", {{{SDL_SCANCODE_GRAVE}}}, 0, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        portKbmTestReset();
        memset(gKeys, 0, 512);
        portVideoBindCaptureBegin();
        for (const auto &s : c.steps) {
            memset(gKeys, 0, 512);
            for (auto k : s.down) gKeys[k] = 1;
            OSContPad p = poll();
            EXPECT_EQ(p.button, 0);  // the keyboard is blocked while armed
        }
        char name[32] = "x";
        EXPECT_EQ(portVideoBindCaptureTake(name, sizeof name), c.taken);
        if (c.taken) {
            EXPECT_STREQ(name, c.name);
        }
        portVideoBindCaptureCancel();
    }
}

TEST_F(Kbm, CooldownBlocksTheKeyboardFor120Ms) {
    portBindCooldownStart();
    gKeys[SDL_SCANCODE_D] = 1;
    gTicks += 119;
    EXPECT_EQ(poll().stick_x, 0);
    gKeys[SDL_SCANCODE_D] = 0;
    poll();
    gTicks += 1;
    gKeys[SDL_SCANCODE_D] = 1;
    EXPECT_EQ(poll().stick_x, 85);
}

TEST_F(Kbm, TextQueueKeepsThirtyTwoEntries) {
    portTextInputStart();
    for (int i = 0; i < 33; i++) portTextInputPushChar('a' + (i % 26));
    int chr, key, n = 0;
    std::string got;
    for (;; n++) {
        portTextInputPoll(&chr, &key);
        if (!chr && !key) break;
        got += (char)chr;
    }
    EXPECT_EQ(n, 32);
    // The first 32 stay, in order; the 33rd is the one dropped.
    EXPECT_EQ(got, "abcdefghijklmnopqrstuvwxyzabcdef");
    portTextInputPushKey(1);
    portTextInputPoll(&chr, &key);
    EXPECT_EQ(key, 1);
    // Keys typed into the box do not act after it closes.
    gKeys[SDL_SCANCODE_D] = 1;
    EXPECT_EQ(poll().stick_x, 0);
    portTextInputStop();
    EXPECT_EQ(poll().stick_x, 0);
}

// The menus map the pointer over the game window as the renderer knows it,
// whichever window has the keyboard focus (the fake's focus window is
// 640 x 480, the game window 800 x 600).
TEST_F(Kbm, MenuPointerMapsOverTheGameWindowAndTheMovedLatchIsTaken) {
    const GfxDimensions savedDims = gfx_current_window_dimensions;
    const uint32_t savedReal = gfx_real_window_width;
    gfx_current_window_dimensions = GfxDimensions{1.0f, 800, 600, 800.0f / 600.0f};
    gfx_real_window_width = 0;
    // The pointer rests where it was when the window opened, then moves.
    poll();
    fakeSdl().x = 400;
    fakeSdl().y = 300;
    poll();
    int gx = -1, gy = -1;
    EXPECT_EQ(portMouseMenuPos(&gx, &gy, 0, 0, 320, 240), 1);
    EXPECT_EQ(gx, 160);
    EXPECT_EQ(gy, 120);
    gfx_real_window_width = 1000; // the drawable before pillarboxing comes first
    char wide[16] = "0";
    portVideoIniGetKey("widescreen", wide, sizeof wide);
    EXPECT_EQ(portMouseMenuPos(&gx, &gy, 0, 0, 320, 240), 1);
    // The 4:3 area of a 1000 x 600 window is 800 wide from x 100.
    EXPECT_EQ(gx, atoi(wide) ? 120 : 128);
    gfx_real_window_width = 0;

    // A move at this poll is reported, and the latch it set is spent with it.
    int nx = -1, ny = -1, moved = -1;
    EXPECT_EQ(portMouseWatchPos(&nx, &ny, &moved), 1);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(nx, 160);
    EXPECT_EQ(ny, 120);
    gTicks += 20;
    poll();
    gTicks += 20;
    poll();
    portMouseWatchPos(&nx, &ny, &moved);
    EXPECT_EQ(moved, 0) << "an old move reported again";
    // Without a window size there is nowhere to place the pointer.
    gfx_current_window_dimensions = GfxDimensions{1.0f, 0, 0, 1.0f};
    EXPECT_EQ(portMouseWatchPos(&nx, &ny, &moved), 0);
    gfx_current_window_dimensions = savedDims;
    gfx_real_window_width = savedReal;
}

// The test drivers' windows are game ticks: every poll of a tick gives the
// same sample, however many polls the tick takes, and what happens once (a
// screenshot, the wheel's notch) happens at one poll only.
TEST_F(Kbm, TestDriversCountTicksHoweverManyPollsATickTakes) {
    const char *const env[][2] = {
        {"QV_AUTOBTN", "0x8000,3,5"},      // A on ticks 3-5
        {"QV_AUTOBTN2", "0x0100,1,40,1"},  // right pulsed: ticks 1-7, 16-23, 32-39
        {"QV_AUTOSTART", "1"},             // START on ticks 21-30 and 41-45, a shot at tick 40
        {"QV_AUTOSTART_PERIOD", "20"},
        {"QV_AUTOSTART_AFTER", "21"},
        {"QV_AUTOSTART_UNTIL", "45"},
        {"QV_AUTOFIRE", "10"},             // Z on ticks 10-39
        {"QV_AUTOSTICK", "30,-20,12,14"},
        {"QV_AUTOLOOK", "25"},
        {"QV_AUTOWHEEL", "1,6"},
    };
    for (const auto &kv : env) setenv(kv[0], kv[1], 1);
    joyTestReset();
    qv_shot_force = 0;
    struct {
        long tick;
        u16 button;
        int x, y;
    } expect[] = {
        {0, 0, 0, 0},
        {1, R_JPAD, 0, 0},
        {3, A_BUTTON | R_JPAD, 0, 0},
        {5, A_BUTTON | R_JPAD, 0, 0},
        {6, R_JPAD, 0, 0},
        {8, 0, 0, 0},
        {10, Z_TRIG, 0, 0},
        {12, Z_TRIG, 30, -20},
        {14, Z_TRIG, 30, -20},
        {15, Z_TRIG, 0, 0},
        {16, Z_TRIG | R_JPAD, 0, 0},
        {21, START_BUTTON | Z_TRIG | R_JPAD, 0, 0},
        {25, START_BUTTON | Z_TRIG, 0, -80},
        {30, START_BUTTON | Z_TRIG, 0, -80},
        {31, Z_TRIG, 0, -80},
        {39, Z_TRIG | R_JPAD, 0, -80},
        {40, 0, 0, -80},
        {41, START_BUTTON, 0, -80},
        {45, START_BUTTON, 0, -80},
        {46, 0, 0, -80},
    };
    size_t next = 0;
    std::vector<long> shots, wheel;
    for (long t = 0; t <= 46; t++) {
        for (int p = 0; p < 3; p++) {
            SCOPED_TRACE("tick " + std::to_string(t) + " poll " + std::to_string(p));
            const OSContPad pad = poll();
            if (qv_shot_force) shots.push_back(t);
            qv_shot_force = 0;
            if (portMouseWheelSteps()) wheel.push_back(t);
            if (next < sizeof expect / sizeof expect[0] && expect[next].tick == t) {
                EXPECT_EQ(pad.button, expect[next].button);
                EXPECT_EQ(pad.stick_x, expect[next].x);
                EXPECT_EQ(pad.stick_y, expect[next].y);
            }
        }
        if (next < sizeof expect / sizeof expect[0] && expect[next].tick == t) next++;
        joyConsumeSamplesWrapper();
    }
    EXPECT_EQ(next, sizeof expect / sizeof expect[0]);
    EXPECT_EQ(shots, (std::vector<long>{40}));
    EXPECT_EQ(wheel, (std::vector<long>{6}));
    for (const auto &kv : env) unsetenv(kv[0]);
    joyTestReset();
}

}  // namespace
