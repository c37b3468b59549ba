// Port actions on a fake console clock: latches, effects and the crouch machine.
#include "core/memp_fixture.h"
#include "port_input.h"
#include "port_joy.h"
#include "port_input_settings.h"
#include "input/input_internal.h"
#include "game/player/player.h"
#include "game/player/player_input.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

OSTime gNow;
OSTime fakeClock(void) { return gNow; }
const OSTime kMs = OS_COUNTS_PER_MS;

// The console clock is replaced by gNow, so a press ages only as a test moves the time.
// portJoyPortPadDown marks actions as down, portJoyPortPollCommit turns what is newly down into
// presses, and the take, step and detonate calls spend those presses. The first argument of
// portPlayerTestSet says whether the player's controls are live, the second is the crouch
// position.
class JoyPort : public ::testing::Test {
protected:
    void SetUp() override {
        gNow = 1000 * kMs;
        portJoyPortTestSetClock(fakeClock);
        portJoyPortTestReset();
        portJoyPortEffectsTestReset();
        portPlayerTestSet(1, 2);
        // The actions act for the current player's pad: pad 1 here.
        set_cur_player(0);
    }
    void TearDown() override {
        portJoyPortTestSetClock(nullptr);
        portJoyPortTestReset();
        portJoyPortEffectsTestReset();
        portPlayerTestSet(-1, 2);
    }
    // One poll with these actions down on pad 1.
    static void poll(std::initializer_list<int> acts = {}) {
        // Marked before the commit that reads them; a poll without actions is a release. The clock
        // moves afterwards, so a press is already 16 ms old when a test first asks for it.
        for (int a : acts) portJoyPortPadDown(0, a);
        portJoyPortPollCommit();
        gNow += 16 * kMs;
    }
};

// The first press is 16 + 300 = 316 ms old when it is asked for and is gone; the second is 216 ms
// old and is taken, once. The empty poll between them lets the key up, as otherwise the second
// would be a held key and no new press.
TEST_F(JoyPort, APressNotTakenWithin250MsIsForgotten) {
    poll({PORTACT_RELOAD});
    gNow += 300 * kMs;
    EXPECT_EQ(portJoyPortTakeLocal(0, PORTACT_RELOAD), 0);
    poll();
    poll({PORTACT_RELOAD});
    gNow += 200 * kMs;
    EXPECT_EQ(portJoyPortTakeLocal(0, PORTACT_RELOAD), 1);
    EXPECT_EQ(portJoyPortTakeLocal(0, PORTACT_RELOAD), 0);
}

// Three presses wait side by side and each call spends one. The six polls take 96 ms, so none of
// the presses runs out of time. Five polls with the key down count as one press.
TEST_F(JoyPort, QuickPressesStepOncePerTakeAndAHeldKeyPressesOnce) {
    for (int i = 0; i < 3; i++) {
        poll({PORTACT_NEXT_WEAPON});
        poll();
    }
    EXPECT_EQ(portJoyPortWeaponStep(), 1);
    EXPECT_EQ(portJoyPortWeaponStep(), 1);
    EXPECT_EQ(portJoyPortWeaponStep(), 1);
    EXPECT_EQ(portJoyPortWeaponStep(), 0);
    for (int i = 0; i < 5; i++) poll({PORTACT_PREV_WEAPON});
    EXPECT_EQ(portJoyPortWeaponStep(), -1);
    EXPECT_EQ(portJoyPortWeaponStep(), 0);
    // walk_toggle never delivers a press.
    poll({PORTACT_WALK_TOGGLE});
    EXPECT_EQ(portJoyPortTakeLocal(0, PORTACT_WALK_TOGGLE), 0);
}

// The call made while the controls are dead throws the press away instead of keeping it. The press
// is only 16 ms old at that point, so it is not age that loses it.
TEST_F(JoyPort, PressesAreLostWhileControlsAreNotLive) {
    poll({PORTACT_NEXT_WEAPON});
    portPlayerTestSet(0, 2);
    EXPECT_EQ(portJoyPortWeaponStep(), 0);
    portPlayerTestSet(1, 2);
    EXPECT_EQ(portJoyPortWeaponStep(), 0);
}

// The second poll is use pressed over a reload still held. Detonating spends that use press, so
// portJoyPortUseTap finds none; with the option off, the same two polls leave it to be taken as a
// tap.
TEST_F(JoyPort, DetonateChordTakesTheUsePressSoItIsNoBTap) {
    poll({PORTACT_RELOAD});
    poll({PORTACT_RELOAD, PORTACT_USE});
    EXPECT_EQ(portJoyPortDetonate(1), 1);
    EXPECT_EQ(portJoyPortUseTap(), 0);
    // Without mines in hand nothing detonates, and the detonate press is spent.
    poll({PORTACT_DETONATE});
    EXPECT_EQ(portJoyPortDetonate(0), 0);
    EXPECT_EQ(portJoyPortDetonate(1), 0);
    // With the chord option off only the detonate action works.
    portJoyPortSetOption("detonate_use_reload", "0");
    poll({PORTACT_RELOAD});
    poll({PORTACT_RELOAD, PORTACT_USE});
    EXPECT_EQ(portJoyPortDetonate(1), 0);
    EXPECT_EQ(portJoyPortUseTap(), 1);
    portJoyPortSetOption("detonate_use_reload", "1");
}

TEST_F(JoyPort, CrouchToggleAndHold) {
    // The actions down at the poll, the crouch position the game reports after it, and the move
    // wanted. -1 asks for lower, 1 for higher and 0 for no move; position 2 is standing and 0 is
    // crouched.
    struct Step {
        std::vector<int> acts;
        int crouchpos;
        int want;
    };
    // In the second case, the hold pressed at position 0 cancels the toggle and the machine
    // answers 1 until position 2 is reached. It then stays at 0 although the hold is still down,
    // and only a release and a fresh press give -1.
    struct {
        const char *what;
        std::vector<Step> steps;
    } cases[] = {
        {"hold crouches while held",
         {{{PORTACT_CROUCH_HOLD}, 2, -1}, {{PORTACT_CROUCH_HOLD}, 0, -1}, {{}, 0, 1}, {{}, 2, 0}}},
        {"toggle on, hold clears it and stands until released and pressed again",
         {{{PORTACT_CROUCH_TOGGLE}, 2, -1},
          {{}, 0, -1},
          {{PORTACT_CROUCH_HOLD}, 0, 1},
          {{PORTACT_CROUCH_HOLD}, 1, 1},
          {{PORTACT_CROUCH_HOLD}, 2, 0},
          {{}, 2, 0},
          {{PORTACT_CROUCH_HOLD}, 2, -1}}},
        {"toggle dropped when the game stands the player up",
         {{{PORTACT_CROUCH_TOGGLE}, 2, -1}, {{}, 0, -1}, {{}, 2, 0}, {{}, 2, 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        portJoyPortTestReset();
        portJoyPortEffectsTestReset();
        int i = 0;
        for (const auto &s : c.steps) {
            for (int a : s.acts) portJoyPortPadDown(0, a);
            portJoyPortPollCommit();
            portPlayerTestSet(1, s.crouchpos);
            EXPECT_EQ(portJoyPortCrouchStep(), s.want) << "step " << i++;
        }
    }
}

TEST_F(JoyPort, OptionsStartOnAndPadKeysFollowOrSet) {
    int v = -5;
    EXPECT_EQ(portJoyPortOptionGet("shoot_next_prev", &v), 1);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(portJoyPortDetonateUseReload(), 1);
    // pad2 is pad index 1, and index 2 of its options is look_updown. An x means follow and reads
    // back as -1; 7 reads back as 1.
    EXPECT_EQ(portJoyPortSetOption("pad2_look_updown", "x"), 1);
    EXPECT_EQ(portJoyPortPadOptGet(1, 2), -1);
    EXPECT_EQ(portJoyPortSetOption("pad2_look_updown", "7"), 1);
    EXPECT_EQ(portJoyPortPadOptGet(1, 2), 1);
    EXPECT_EQ(portJoyPortSetOption("pad2_always_walk", "1"), 1);
    EXPECT_EQ(portJoyPortPadOptGet(1, 0), 0);
    EXPECT_EQ(portJoyPortSetOption("player3_profile", "x"), 1);
    EXPECT_EQ(portJoyPortSetOption("pad5_look_updown", "1"), 0);
    portJoyPortSetOption("pad2_look_updown", "x");
}

TEST_F(JoyPort, TwinStickTestDriverServesTheFirstPads) {
    setenv("QV_TWINSTICK_AUTO", "40,-20,3", 1);
    setenv("QV_TWINSTICK_AUTO_PADS", "9", 1);
    // The switches are read again after a reset, so one follows each change of the environment.
    // Asked for 9 pads, the driver serves pad 3 too, and it prints its line for pad 0 at the first
    // question.
    portJoyPortTestReset();
    testing::internal::CaptureStderr();
    EXPECT_EQ(portJoyTwinStickCapable(3), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("qv: joyport: QV_TWINSTICK_AUTO pad0 right=(40,-20) style=3\n"), std::string::npos);
    int8_t x = 0, y = 0;
    portJoyTwinStickRead(2, &x, &y, 0, 0);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, -20);
    EXPECT_EQ(portJoyTwinStickAutoStyle(), 3);
    unsetenv("QV_TWINSTICK_AUTO");
    unsetenv("QV_TWINSTICK_AUTO_PADS");
    portJoyPortTestReset();
    EXPECT_EQ(portJoyTwinStickCapable(0), 0);
    EXPECT_EQ(portJoyTwinStickAutoStyle(), -1);
}

// QV_JOYPORT_AUTO's presses are at game ticks: every poll of its tick holds
// the action down, so a one-shot action latches once and a held one reads
// held for the tick, however many polls the tick takes; a press whose tick
// goes unpolled comes at the next polled tick.
TEST_F(JoyPort, AutoPressesCountTicksHoweverManyPollsATickTakes) {
    setenv("QV_JOYPORT_AUTO", "reload:3,nonsense:4,walk:5,next_weapon:6,reload:9", 1);
    setenv("QV_JOYPORT_DBG", "1", 1);
    joyTestReset();
    portJoyPortTestReset();
    std::vector<long> reloads, walkPolls, steps;
    testing::internal::CaptureStderr();
    for (long t = 0; t <= 11; t++) {
        // Ticks 6 and 7 run without a poll (a resimulated stretch).
        for (int p = 0; t != 6 && t != 7 && p < 3; p++) {
            // Taking after each poll finds reload only once at tick 3, while walk, read as held,
            // appears at all three polls of tick 5.
            poll();
            if (portJoyPortTakeLocal(0, PORTACT_RELOAD)) reloads.push_back(t);
            if (portJoyPortHeld(PORTACT_WALK)) walkPolls.push_back(t);
            if (portJoyPortTakeLocal(0, PORTACT_NEXT_WEAPON)) steps.push_back(t);
        }
        // Closes the tick, also for 6 and 7, so the count goes on without polls and next_weapon:6
        // comes at tick 8.
        joyConsumeSamplesWrapper();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    unsetenv("QV_JOYPORT_AUTO");
    unsetenv("QV_JOYPORT_DBG");
    joyTestReset();
    EXPECT_EQ(reloads, (std::vector<long>{3, 9}));
    EXPECT_EQ(walkPolls, (std::vector<long>{5, 5, 5}));
    EXPECT_EQ(steps, (std::vector<long>{8}));
    std::string want;
    for (const char *l : {"reload at poll 3", "walk at poll 5", "next_weapon at poll 8", "reload at poll 9"})
        want += std::string("qv: joyport: AUTO press ") + l + "\n";
    // The number after "poll" in these lines is the tick. Gathering them all checks their order
    // and that there is no fifth press.
    std::string got;
    for (size_t at = 0; (at = log.find("qv: joyport: AUTO press ", at)) != std::string::npos; at++)
        got += log.substr(at, log.find('\n', at) + 1 - at);
    EXPECT_EQ(got, want) << log;
    EXPECT_NE(log.find("qv: QV_JOYPORT_AUTO: unknown action \"nonsense\"\n"), std::string::npos) << log;
}

}  // namespace

namespace {

// In a net match every peer must read the synced options of the frame, never
// its own seat's: the local settings here are the opposite of the frame's.
TEST_F(JoyPort, OptionReadsFollowTheNetFrameInANetMatch) {
    portJoyPortSetOption("no_aim_crouch", "0");
    portJoyPortSetOption("detonate_use_reload", "0");
    portJoyPortSetOption("pad2_look_updown", "0");
    portJoyPortSetOption("pad2_look_ahead", "x");
    portJoyPortSetOption("pad2_auto_aim", "0");
    // Pad 2's frame: always_walk, detonate, look_updown 1, look_ahead 2,
    // auto_aim 3, no_aim_crouch.
    const u16 opts = 1 | 1 << 1 | 1 << 2 | 2 << 4 | 3 << 6 | 1 << 9;
    // The local rows expect the settings made above, with x read as -1. The net rows come out of
    // opts: bits 0, 1 and 2 give 1 each, the field from bit 4 gives 2 and the one from bit 6 gives
    // 3.
    struct Case {
        bool net;
        int which;
        int want;
    } cases[] = {
        {false, 0, 0}, {false, 1, 0}, {false, 2, 0}, {false, 3, -1}, {false, 4, 0}, {false, 9, 0},
        {true, 0, 1},  {true, 1, 1},  {true, 2, 1},  {true, 3, 2},   {true, 4, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "net " << c.net << " which " << c.which);
        portJoyPortNetBegin(c.net);
        portJoyPortNetSet(1, 0, 0, opts);
        EXPECT_EQ(portJoyPortPadOptGet(1, c.which), c.want);
    }
    // portJoyPortNoAimCrouch goes by the current player. Only player 1's frame has bit 9, so in a
    // net match player 0 gets 0; outside one the local 0 counts.
    struct Crouch {
        bool net;
        int player;
        int want;
    } crouch[] = {{false, 1, 0}, {true, 1, 1}, {true, 0, 0}};
    for (const Crouch &c : crouch) {
        SCOPED_TRACE(testing::Message() << "net " << c.net << " player " << c.player);
        portJoyPortNetBegin(c.net);
        portJoyPortNetSet(0, 0, 0, 0);
        portJoyPortNetSet(1, 0, 0, opts);
        set_cur_player(c.player);
        EXPECT_EQ(portJoyPortNoAimCrouch(), c.want);
    }
    set_cur_player(0);
}

// The detonation's line belongs to the port actions' debug switch.
TEST_F(JoyPort, TheDetonateLineNeedsTheDebugSwitch) {
    // The detonation succeeds either way; only the printed line depends on the switch.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        if (on) setenv("QV_JOYPORT_DBG", "1", 1);
        portJoyPortTestReset(); // the switch is read again
        poll({PORTACT_DETONATE});
        testing::internal::CaptureStderr();
        EXPECT_EQ(portJoyPortDetonate(1), 1);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("qv: joyport: pad 0 detonate (remote mines)\n") != std::string::npos, on) << err;
        unsetenv("QV_JOYPORT_DBG");
    }
    portJoyPortTestReset();
}

// Every 60th player tick logs the hands' state from the player's hand records.
TEST_F(JoyPort, TheHandsLineShowsTheHandsState) {
    TestBanks banks;
    banks.stagePlayers(1);
    setenv("QV_JOYPORT_DBG", "1", 1);
    portJoyPortTestReset();
    ASSERT_NE(g_CurrentPlayer, nullptr);
    PlayerHand saved[2] = {g_CurrentPlayer->hands[0], g_CurrentPlayer->hands[1]};
    // Two different states, so that swapped hands would show: hands[0] is printed first and
    // hands[1] after "left".
    g_CurrentPlayer->hands[0].weapon_action_state = 7;
    g_CurrentPlayer->hands[1].weapon_action_state = 3;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 60; i++) portJoyPortPlayerTick();
    std::string err = testing::internal::GetCapturedStderr();
    g_CurrentPlayer->hands[0] = saved[0];
    g_CurrentPlayer->hands[1] = saved[1];
    unsetenv("QV_JOYPORT_DBG");
    portJoyPortTestReset();
    EXPECT_NE(err.find("(state 7 next 0 prev 0) left=0 (state 3 next 0 prev 0)"), std::string::npos) << err;
}

} // namespace
