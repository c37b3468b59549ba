// One player on a stage with the input step's switches, pads, options and
// clocks put back afterwards; a helper runs one input step.
#pragma once

#include "player/items_fixture.h"
#include "snd.h"

#include "../../port/src/input/pad_internal.h"
#include "game/menu/menu_frontend.h"
#include "game/player/movedata.h"
#include "game/player/player_input.h"
#include "port_input_settings.h"

#include <stdlib.h>

class JarnInputTest : public ItemsTest {
protected:
    void SetUp() override {
        // The base set-up comes first: it makes the player whose control style, aim setting and
        // look inversion are saved below.
        ItemsTest::SetUp();
        savedDelta = g_GlobalTimerDelta;
        savedClock = g_ClockTimer;
        savedStyle = cur_player_get_stored_control_type();
        savedAimControl = cur_player_get_aim_control();
        savedInvert = get_cur_player_look_vertical_inverted();
        // Each step covers exactly one tick, whatever frame time an earlier test left behind.
        g_GlobalTimerDelta = 1.0f;
        g_ClockTimer = 1;
        resetAll();
        for (int s = 0; s < 4; s++) portInputPadConsoleTestSet(s, 1);
        cur_player_set_control_type(0);
        cur_player_set_aim_control(0);
        set_cur_player_look_vertical_inverted(0);
        g_CurrentPlayer->crouchpos = 2;
        g_CurrentPlayer->damageshowtime = -1;
    }
    void TearDown() override {
        for (int s = 0; s < 4; s++) portInputPadConsoleTestSet(s, -1);
        // The environment outlives a test, so a value set inside one is dropped here even when the
        // test stopped early.
        unsetenv("QV_PADLOOK");
        // The saved settings were read from player 0, and the setters below write to the current
        // player, which a test may have changed.
        set_cur_player(0);
        cur_player_set_control_type(savedStyle);
        cur_player_set_aim_control(savedAimControl);
        set_cur_player_look_vertical_inverted(savedInvert);
        resetAll();
        g_GlobalTimerDelta = savedDelta;
        g_ClockTimer = savedClock;
        // The hands' firing sounds stay in the sound module's voice states.
        portSndKillAllSfx(nullptr);
        // The base goes last, since it resets the player data that the setters above still use.
        ItemsTest::TearDown();
    }
    static void resetAll() {
        jarninputTestReset();
        jarnaimTestReset();
        g_PlayerIsInTank = 0;
        for (int s = 0; s < 4; s++) {
            s_PadHasRight[s] = 0;
            s_PadRightX[s] = s_PadRightY[s] = 0;
        }
    }
    // Holds slot 0's right stick until the next call or resetAll. The casts to s8 limit x and y to
    // -128 to 127.
    static void rightStick(int x, int y) {
        s_PadHasRight[0] = 1;
        s_PadRightX[0] = (s8)x;
        s_PadRightY[0] = (s8)y;
    }
    // One input step of the current player; its intentions.
    static MoveData step(int x, int y, u16 buttons, u16 old = 0) {
        jarnviewProcessInput((s8)x, (s8)y, buttons, old);
        // Returned as a copy, so a test can keep one step's result and compare it with a later
        // step's.
        return *jarninputLastMoveData();
    }

    f32 savedDelta = 1;
    s32 savedClock = 1;
    s32 savedStyle = 0, savedAimControl = 0, savedInvert = 0;
};
