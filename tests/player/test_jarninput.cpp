// The player's input step: one table of controller samples against the
// intentions they give (dead zone, aim rates, zoom against crouch, weapon
// chords, two-stick styles without a second pad, the port's look stick), the
// aim button on toggle and on hold, crouching through the lean and crouch
// step, the direct look curve, START and Escape, and the tank's entry and exit.
#include "player/jarninput_fixture.h"

#include "deb.h"
#include "game/menu/menu.h"
#include "game/prop/setupfile.h"
#include "game/level/lvl.h"
#include "game/player/jarnintro.h"

#include <functional>
#include <string.h>

namespace {

// Feeds one controller sample at a time to the current player through the fixture's step() and
// checks the MoveData it returns, or the player and tank state it leaves behind. A sample is the
// stick, the buttons down now and the buttons down before; a button counts as newly pressed when
// it is in the first set and not in the second. State carries from one step to the next inside a
// test, so the order of steps matters. Environment switches are remembered after their first
// reading, so tests that change one call jarninputTestReset() before stepping or querying again.
struct InputCase {
    const char *name;
    int style;
    int consolePad;  // 0: the pad runs in port mode
    int item;        // right hand
    // The right stick sample is handed over only when hasRight is set. Without it the case runs as
    // if there were no second stick, which differs from a second stick at rest.
    int rightX, rightY, hasRight;
    int x, y;
    // To test a chord, the button held first goes in both fields: A|Z with old A means Z is the
    // new press.
    u16 buttons, old;
    std::function<void(const MoveData &)> check;
};

class JarnInput : public JarnInputTest {};

// Stick values lose the 5 units of the dead zone, so 6 gives 1, 40 gives 35 and 60 gives 55. The
// expected numbers in the table follow from that unless a case clamps or scales the stick first.
TEST_F(JarnInput, SamplesGiveTheirIntentions) {
    const u16 A = BTN_A, B = BTN_B, Z = BTN_Z, R = BTN_R;
    const InputCase cases[] = {
        {"stick at 5 is inside the dead zone", 0, 1, 0, 0, 0, 0, 5, -5, 0, 0,
         [](const MoveData &m) {
             EXPECT_EQ(m.analogTurn, 0);
             EXPECT_EQ(m.analogWalk, 0);
             // The raw value keeps the 5 that the dead zone removes from the others.
             EXPECT_EQ(m.controlStickXRaw, 5);
         }},
        {"stick at 6 gives 1", 0, 1, 0, 0, 0, 0, 6, -6, 0, 0,
         [](const MoveData &m) {
             EXPECT_EQ(m.analogTurn, 1);
             EXPECT_EQ(m.analogWalk, -1);
             EXPECT_EQ(m.controlStickYSafe, -1);
             EXPECT_TRUE(m.canNaturalTurn);
             EXPECT_TRUE(m.canLookAhead);
         }},
        {"style 0 aiming, stick at 70 turns at full rate", 0, 1, 0, 0, 0, 0, 70, 0, R, 0,
         [](const MoveData &m) {
             // Together with the next case, where 65 gives 0.5, this fits a ramp of (x - 60) / 10
             // for the aiming turn.
             EXPECT_FLOAT_EQ(m.aimTurnRightSpeed, 1.0f);
             EXPECT_TRUE(m.canManualAim);
             EXPECT_FALSE(m.canNaturalTurn);
             EXPECT_TRUE(m.aiming);
         }},
        {"style 0 aiming, stick at 65 turns at half rate", 0, 1, 0, 0, 0, 0, 65, 0, R, 0,
         [](const MoveData &m) { EXPECT_FLOAT_EQ(m.aimTurnRightSpeed, 0.5f); }},
        {"style 0 aiming, the d-pad left leans and does not sidestep", 0, 1, 0, 0, 0, 0, 0, 0, (u16)(R | 0x0200), 0,
         [](const MoveData &m) {
             // While aiming, the d-pad bit is spent on the lean, so the same press must not also
             // move the player sideways.
             EXPECT_TRUE(m.rLeanLeft);
             EXPECT_FALSE(m.digitalStepLeft);
         }},
        {"sniper rifle: C-down zooms out and does not crouch", 0, 1, ITEM_SNIPERRIFLE, 0, 0, 0, 0, 0,
         (u16)(R | BTN_C_DOWN), 0,
         [](const MoveData &m) {
             // C-down has two uses while aiming, and the weapon in the right hand decides: a zoom
             // weapon takes it for the zoom and leaves both crouch requests clear.
             EXPECT_FLOAT_EQ(m.zoomOutFovPersec, 1.0f);
             EXPECT_FALSE(m.crouchDown);
             EXPECT_FALSE(m.crouchUp);
         }},
        {"pistol: C-down crouches", 0, 1, ITEM_WPPK, 0, 0, 0, 0, 0, (u16)(R | BTN_C_DOWN), 0,
         [](const MoveData &m) {
             EXPECT_FLOAT_EQ(m.zoomOutFovPersec, 0.0f);
             // Both requests are set by the same sample. The crouch test further down shows that
             // the step then ends crouched, at crouchpos 0.
             EXPECT_TRUE(m.crouchDown);
             EXPECT_TRUE(m.crouchUp);
         }},
        {"A held and Z pressed cycles back and does not fire", 0, 1, ITEM_WPPK, 0, 0, 0, 0, 0, (u16)(A | Z), A,
         [](const MoveData &m) {
             EXPECT_TRUE(m.weaponBackOffset);
             EXPECT_FALSE(m.weaponForwardOffset);
             // Z is down, but the chord with A has used it up, so changing weapon does not fire a
             // shot.
             EXPECT_FALSE(m.triggerOn);
         }},
        {"A pressed alone cycles forward", 0, 1, ITEM_WPPK, 0, 0, 0, 0, 0, A, 0,
         [](const MoveData &m) {
             EXPECT_TRUE(m.weaponForwardOffset);
             EXPECT_FALSE(m.weaponBackOffset);
         }},
        {"Z alone fires", 0, 1, ITEM_WPPK, 0, 0, 0, 0, 0, Z, 0,
         [](const MoveData &m) {
             EXPECT_TRUE(m.triggerOn);
             EXPECT_FALSE(m.weaponBackOffset);
         }},
        {"remote mines: A held and B pressed detonates", 0, 1, ITEM_REMOTEMINE, 0, 0, 0, 0, 0, (u16)(A | B), A,
         [](const MoveData &m) {
             // The chord uses up both buttons: B is no longer a tap, which would otherwise count
             // as a use, and A does not change the weapon.
             EXPECT_TRUE(m.detonating);
             EXPECT_FALSE(m.btap);
             EXPECT_FALSE(m.weaponForwardOffset);
             EXPECT_FALSE(m.weaponBackOffset);
         }},
        {"B pressed alone is a tap", 0, 1, ITEM_WPPK, 0, 0, 0, 0, 0, B, 0,
         [](const MoveData &m) { EXPECT_TRUE(m.btap); }},
        {"style 4 without a second pad walks and turns but cannot strafe", 4, 1, 0, 0, 0, 0, 40, 60, 0, 0,
         [](const MoveData &m) {
             // Without a second pad the one stick has just two axes. Style 4 gives them to walking
             // and turning, while style 5 in the next case gives them to turning and pitching.
             EXPECT_EQ(m.analogWalk, 55);
             EXPECT_EQ(m.analogTurn, 35);
             EXPECT_EQ(m.analogStrafe, 0);
             EXPECT_EQ(m.analogPitch, 0);
         }},
        {"style 5 without a second pad turns and pitches but cannot walk", 5, 1, 0, 0, 0, 0, 40, 60, 0, 0,
         [](const MoveData &m) {
             EXPECT_EQ(m.analogTurn, 35);
             EXPECT_EQ(m.analogPitch, 55);
             EXPECT_EQ(m.analogWalk, 0);
             EXPECT_EQ(m.analogStrafe, 0);
         }},
        {"style 5 on a console pad with a right stick walks with it", 5, 1, 0, 30, 70, 1, 40, 0, 0, 0,
         [](const MoveData &m) {
             // The right stick (30, 70) gives strafe 25 and walk 65 while the left stick's 40
             // still turns at 35, so both sticks act in one sample.
             EXPECT_EQ(m.analogWalk, 65);
             EXPECT_EQ(m.analogStrafe, 25);
             EXPECT_EQ(m.analogTurn, 35);
             EXPECT_FALSE(m.canManualAim);
         }},
        {"style 5 with the pad's R: the second pad's Z aims, walking stops, the right stick leans", 5, 1, 0, 40, 70,
         1, 40, 0, R, 0,
         [](const MoveData &m) {
             EXPECT_TRUE(m.canManualAim);
             // The right stick is at 70 as in the case above, where it walked at 65; with aiming
             // on, that movement is dropped and its x of 40 becomes a lean.
             EXPECT_EQ(m.analogWalk, 0);
             EXPECT_EQ(m.analogStrafe, 0);
             EXPECT_TRUE(m.rLeanRight);
         }},
        {"port mode: the left stick walks and strafes and never turns", 0, 0, 0, 0, 0, 0, 30, 60, 0, 0,
         [](const MoveData &m) {
             EXPECT_EQ(m.analogWalk, 55);
             EXPECT_EQ(m.analogStrafe, 25);
             // In port mode turning belongs to the right stick, so the left stick's x goes to
             // strafing instead.
             EXPECT_EQ(m.analogTurn, 0);
             EXPECT_TRUE(m.canTurnTank);
         }},
        {"port look (85, 0) turns at 80", 0, 0, 0, 85, 0, 1, 0, 0, 0, 0,
         [](const MoveData &m) {
             // 85 less the dead zone of 5 is 80, the most a single axis can give, since larger
             // samples are clamped to 85.
             EXPECT_EQ(m.analogTurn, 80);
             EXPECT_TRUE(m.canNaturalTurn);
             EXPECT_TRUE(m.canNaturalPitch);
         }},
        {"port look (127, 0) is clamped to 85 and turns at 80", 0, 0, 0, 127, 0, 1, 0, 0, 0, 0,
         [](const MoveData &m) { EXPECT_EQ(m.analogTurn, 80); }},
        {"port look (80, 80) is scaled to 65 each and gives 60", 0, 0, 0, 80, 80, 1, 0, 0, 0, 0,
         [](const MoveData &m) {
             // The diagonal is scaled down before the dead zone is taken off: 65 - 5 = 60 on each
             // axis, less than the 80 of a full push along one axis.
             EXPECT_EQ(m.analogTurn, 60);
             EXPECT_EQ(m.analogPitch, 60);
         }},
    };
    for (const InputCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share one player, so the common state is reset first and the case's own values are
        // then put on top.
        resetAll();
        portInputPadConsoleTestSet(0, c.consolePad);
        cur_player_set_control_type(c.style);
        g_CurrentPlayer->hands[0].weaponnum = c.item;
        g_CurrentPlayer->insightaimmode = 0;
        g_CurrentPlayer->controldef = 0;
        // The remembered buttons are cleared so that the previous case cannot decide what counts
        // as newly pressed in this one.
        g_CurrentPlayer->prev_buttons_pressed = 0;
        if (c.hasRight) rightStick(c.rightX, c.rightY);
        c.check(step(c.x, c.y, c.buttons, c.old));
    }
}

// Aim control 1 is toggle and 0 is hold. On toggle a new press flips the mode, while holding or
// releasing R changes nothing; on hold the mode follows the button.
TEST_F(JarnInput, AimButtonFlipsOnToggleAndFollowsOnHold) {
    const u16 R = BTN_R;
    cur_player_set_aim_control(1);
    // Held for several ticks: one flip.
    step(0, 0, R, 0);
    EXPECT_EQ(g_CurrentPlayer->insightaimmode, 1);
    step(0, 0, R, R);
    step(0, 0, R, R);
    EXPECT_EQ(g_CurrentPlayer->insightaimmode, 1);
    step(0, 0, 0, R);
    EXPECT_EQ(g_CurrentPlayer->insightaimmode, 1);
    step(0, 0, R, 0);
    EXPECT_EQ(g_CurrentPlayer->insightaimmode, 0);
    // On hold, releasing ends aim mode on the next tick.
    cur_player_set_aim_control(0);
    step(0, 0, R, 0);
    EXPECT_EQ(g_CurrentPlayer->insightaimmode, 1);
    // controldef follows aim mode: 2 while aiming and 0 once it ends.
    EXPECT_EQ(g_CurrentPlayer->controldef, 2);
    step(0, 0, 0, R);
    EXPECT_EQ(g_CurrentPlayer->insightaimmode, 0);
    EXPECT_EQ(g_CurrentPlayer->controldef, 0);
}

// crouchpos 2 is standing and 0 is fully crouched. R stays down on the second step so that the
// release of C-down is the only change.
TEST_F(JarnInput, CDownCrouchesAndReleasingStandsUpOnTheNextTick) {
    const u16 R = BTN_R;
    g_CurrentPlayer->hands[0].weaponnum = ITEM_WPPK;
    step(0, 0, (u16)(R | BTN_C_DOWN), 0);
    EXPECT_EQ(g_CurrentPlayer->crouchpos, 0);
    step(0, 0, R, (u16)(R | BTN_C_DOWN));
    EXPECT_EQ(g_CurrentPlayer->crouchpos, 2);
    // A zoom weapon asks for no crouch.
    g_CurrentPlayer->hands[0].weaponnum = ITEM_SNIPERRIFLE;
    step(0, 0, (u16)(R | BTN_C_DOWN), R);
    EXPECT_EQ(g_CurrentPlayer->crouchpos, 2);
}

// The d-pad bits 0x0100 and 0x0200 lean right and left while aiming. The target has a sign and
// goes straight from 75 to -75, and a step without the buttons brings it back to 0.
TEST_F(JarnInput, LeanRequestSetsTheSwayTarget) {
    step(0, 0, (u16)(BTN_R | 0x0100), 0);
    EXPECT_FLOAT_EQ(g_CurrentPlayer->swaytarget, 75.0f);
    step(0, 0, (u16)(BTN_R | 0x0200), BTN_R);
    EXPECT_FLOAT_EQ(g_CurrentPlayer->swaytarget, -75.0f);
    step(0, 0, 0, BTN_R);
    EXPECT_FLOAT_EQ(g_CurrentPlayer->swaytarget, 0.0f);
}

// Direct look writes angles per tick instead of analog values. Past a dead zone of 8 the curve is
// squared: 85 - 8 = 77 gives the full 220 degrees a second, and 9 gives 1/77 squared, or 1/5929,
// of it. Pitch peaks at 140. Dividing by 60 turns a second into a tick.
TEST_F(JarnInput, DirectLookGivesTwoHundredTwentyDegreesASecond) {
    setenv("QV_PADLOOK", "d", 1);
    jarninputTestReset();
    portInputPadConsoleTestSet(0, 0);
    const struct {
        int x, y;
        f32 yawPerTick, pitchPerTick;
    } rows[] = {
        {85, 0, 220.0f / 60.0f, 0},
        {8, 0, 0, 0},
        {-85, 85, -220.0f / 60.0f, -140.0f / 60.0f},  // pitch negated: inversion off
        {9, 0, 220.0f / 5929.0f / 60.0f, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.x);
        rightStick(r.x, r.y);
        MoveData m = step(0, 0, 0, 0);
        EXPECT_NEAR(g_portPadLookYawDeg, r.yawPerTick, 1e-5);
        EXPECT_NEAR(g_portPadLookPitchDeg, r.pitchPerTick, 1e-5);
        // The angle is already in g_portPadLookYawDeg, so a nonzero analogTurn would turn the
        // player twice.
        EXPECT_EQ(m.analogTurn, 0);
    }
    // Half a tick gives half the angle.
    g_GlobalTimerDelta = 0.5f;
    rightStick(85, 0);
    step(0, 0, 0, 0);
    EXPECT_NEAR(g_portPadLookYawDeg, 110.0f / 60.0f, 1e-5);
}

// The tick after release still reports natural pitch, but with zero movement. The flag drops on
// the second tick with the stick at rest, so the three steps must follow each other directly.
TEST_F(JarnInput, NaturalLookGivesOneSettlingTickAfterTheStickIsReleased) {
    portInputPadConsoleTestSet(0, 0);
    rightStick(40, 0);
    EXPECT_TRUE(step(0, 0, 0, 0).canNaturalPitch);
    rightStick(0, 0);
    MoveData m = step(0, 0, 0, 0);
    EXPECT_TRUE(m.canNaturalPitch);
    EXPECT_EQ(m.analogTurn, 0);
    EXPECT_FALSE(step(0, 0, 0, 0).canNaturalPitch);
}

TEST_F(JarnInput, StartOpensTheWatchInSoloButNeverFromReturnOrWhileDisarmed) {
    // Kept because opening the watch can change this global; it is put back before the last part
    // of the test.
    const f32 speed = watch_transition_time;
    step(0, 0, BTN_START, 0);
    EXPECT_NE(g_CurrentPlayer->watch_animation_state, 0);
    g_CurrentPlayer->watch_animation_state = 0;
    step(0, 0, BTN_START, BTN_START);  // held, not newly pressed
    EXPECT_EQ(g_CurrentPlayer->watch_animation_state, 0);
    // A new press of START is ignored while this flag is set, even though the watch is closed.
    g_jarnviewForceDisarm = 1;
    step(0, 0, BTN_START, 0);
    EXPECT_EQ(g_CurrentPlayer->watch_animation_state, 0);
    g_jarnviewForceDisarm = 0;
    watch_transition_time = speed;
    // While the watch moves, the controls are not read but the trigger is.
    g_CurrentPlayer->watch_animation_state = 3;
    MoveData m = step(0, 0, BTN_Z, 0);
    EXPECT_FALSE(m.triggerOn);
    EXPECT_FALSE(m.canNaturalTurn);
    g_CurrentPlayer->watch_animation_state = 0;
    // The controls lock is a level-wide flag, so it is cleared here to keep it from blocking input
    // in later tests.
    lvlSetControlsLockedFlag(0);
}

// A damageshowtime of 0 or more would be a display in progress, and -1 is idle. The trigger is
// read from the stored move data, which shows its value after the whole step.
TEST_F(JarnInput, TriggerIsHeldOffDuringTheDamageDisplayInSolo) {
    g_CurrentPlayer->damageshowtime = 5;
    step(0, 0, BTN_Z, 0);
    EXPECT_EQ(jarninputLastMoveData()->triggerOn, 0);
    g_CurrentPlayer->damageshowtime = -1;
    step(0, 0, BTN_Z, 0);
    EXPECT_EQ(jarninputLastMoveData()->triggerOn, 1);
}

TEST_F(JarnInput, TapNextToATankEntersItAndTapInsideLeavesIt) {
    // Static, because g_PlayerTankProp points to the prop and the prop to the tank across several
    // steps; both are cleared by hand since a static is initialised just once.
    static TankRecord tank;
    tank = {};
    tank.base.header.type = PROPDEF_TANK;
    // The shells move with the player: entering takes these 7 into the AMMO_TANK count and leaves
    // 0 in the tank, and leaving puts them back. The shell item is in the inventory only while
    // inside.
    tank.unkD8 = 7;
    tank.turret_vertical_angle = 0.12f;
    tank.tank_orientation_angle = 1.5f;
    static PropRecord prop;
    prop = {};
    prop.type = PROP_TYPE_OBJ;
    prop.obj = &tank.base;
    g_PlayerTankProp = &prop;
    g_JarnCanEnterTank = 1;
    g_CurrentPlayer->vv_theta = 33.0f;
    step(0, 0, BTN_B, 0);
    EXPECT_EQ(g_PlayerIsInTank, 1);
    EXPECT_EQ(g_CurrentPlayer->crouchpos, 1);
    EXPECT_EQ(g_CurrentPlayer->usebuttonpressed, 0);
    EXPECT_TRUE(jarninvHasInvItem(ITEM_TANKSHELLS));
    EXPECT_EQ(g_CurrentPlayer->ammoheldarr[AMMO_TANK], 7);
    EXPECT_EQ(tank.unkD8, 0);
    // The same B press now means leaving, because g_PlayerIsInTank is set. Its old buttons are 0,
    // so it counts as a new press without a release step between.
    step(0, 0, BTN_B, 0);
    EXPECT_EQ(g_PlayerIsInTank, 0);
    EXPECT_EQ(g_CurrentPlayer->crouchpos, 2);
    EXPECT_EQ(tank.unkD8, 7);
    EXPECT_FALSE(jarninvHasInvItem(ITEM_TANKSHELLS));
    // Elsewhere the tap is a use request.
    g_PlayerTankProp = nullptr;
    step(0, 0, BTN_B, 0);
    EXPECT_EQ(g_CurrentPlayer->usebuttonpressed, 1);
    g_JarnCanEnterTank = 0;
}

// The use press the props' pass reads: a B tap that enters or leaves the
// tank, or that detonates with A, is spent on that; a plain tap is a use, for
// any player's pad.
TEST_F(JarnInput, UsePressIsTheTapNotSpentOnTheTankOrTheMines) {
    static TankRecord tank;
    static PropRecord prop;
    const u16 A = BTN_A, B = BTN_B;
    const struct Case {
        const char *what;
        int players, who;
        // tankNear sets both the tank pointer and the permission to enter, while inTank sets the
        // flag that turns the same tap into leaving.
        bool tankNear, inTank;
        int item;
        u16 buttons, old;
        s32 use;
    } cases[] = {
        {"B next to the tank enters it", 1, 0, true, false, ITEM_WPPK, B, 0, 0},
        {"B in the tank leaves it", 1, 0, true, true, ITEM_WPPK, B, 0, 0},
        {"B with A held detonates", 1, 0, false, false, ITEM_REMOTEMINE, (u16)(A | B), A, 0},
        {"a plain B", 1, 0, false, false, ITEM_WPPK, B, 0, 1},
        {"no B", 1, 0, false, false, ITEM_WPPK, 0, 0, 0},
        {"player 2's plain B", 2, 1, false, false, ITEM_WPPK, B, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The players are staged before one is selected, since player 2 does not exist in the solo
        // cases. The fields set below belong to whichever player is current.
        players(c.players);
        resetAll();
        set_cur_player(c.who);
        g_CurrentPlayer->crouchpos = 2;
        g_CurrentPlayer->damageshowtime = -1;
        tank = {};
        tank.base.header.type = PROPDEF_TANK;
        prop = {};
        prop.type = PROP_TYPE_OBJ;
        prop.obj = &tank.base;
        g_PlayerTankProp = c.tankNear ? &prop : nullptr;
        g_JarnCanEnterTank = c.tankNear;
        g_PlayerIsInTank = c.inTank;
        g_CurrentPlayer->hands[0].weaponnum = c.item;
        step(0, 0, c.buttons, c.old);
        // Read after the step, when the tank and the mines have had their chance to use up the
        // tap.
        EXPECT_EQ(jarn_pressed_reload_activate(), c.use);
    }
    g_PlayerTankProp = nullptr;
    g_JarnCanEnterTank = 0;
    g_PlayerIsInTank = 0;
    players(1);
}

// Watch state, camera mode and death each close the gate on their own, so a test of one has to
// clear the one before it.
TEST_F(JarnInput, ControlsLiveFollowTheGate) {
    EXPECT_EQ(portMouseLookPermitted(), 1);
    g_CurrentPlayer->watch_animation_state = 5;
    EXPECT_EQ(portMouseLookPermitted(), 0);
    // With the switch at "0" the open watch no longer blocks the mouse. The state of 5 from above
    // is still set when this is checked.
    setenv("QV_MOUSEGATE", "0", 1);
    jarninputTestReset();
    EXPECT_EQ(portMouseLookPermitted(), 1);
    unsetenv("QV_MOUSEGATE");
    jarninputTestReset();
    g_CurrentPlayer->watch_animation_state = 0;
    g_CurrentPlayer->cameramode = 4;
    EXPECT_EQ(portMouseLookPermitted(), 0);
    EXPECT_EQ(portPlayerControlsLive(0), 0);
    g_CurrentPlayer->cameramode = 0;
    EXPECT_EQ(portPlayerControlsLive(0), 1);
    EXPECT_EQ(portPlayerControlsLive(1), 0);  // no such player
    // Both a missing player and a number beyond the player range answer 0, so a caller can ask
    // without checking first.
    EXPECT_EQ(portPlayerControlsLive(7), 0);
    g_CurrentPlayer->jarndead = 1;
    // Aim mode and a crouch are set along with death to show that neither reopens the gate.
    g_CurrentPlayer->insightaimmode = 1;
    g_CurrentPlayer->crouchpos = 1;
    EXPECT_EQ(portMouseLookPermitted(), 0);
    g_CurrentPlayer->jarndead = 0;
    g_CurrentPlayer->insightaimmode = 0;
    g_CurrentPlayer->crouchpos = 2;
}

}  // namespace

namespace {

class JarnInputQueries : public JarnInputTest {};

TEST_F(JarnInputQueries, UnwedgeReasonsAreLoggedAtMostOncePerSixtyTicksUnderBlockDbg) {
    const s32 savedTimer = g_GlobalTimer;
    // Runs a call and returns what it printed to standard output; an empty string means that it
    // stayed silent.
    auto lines = [&](const std::function<void()> &fn) {
        ::testing::internal::CaptureStdout();
        fn();
        return ::testing::internal::GetCapturedStdout();
    };
    unsetenv("QV_BLOCKDBG");
    jarninputTestReset();
    EXPECT_EQ(lines([] { portUnwedgeWhy("character"); }), "");
    setenv("QV_BLOCKDBG", "1", 1);
    jarninputTestReset();
    g_GlobalTimer = 1000;
    EXPECT_EQ(lines([] { portUnwedgeWhy("character"); }), "qv:   unwedge declined: character\n");
    g_GlobalTimer = 1059;
    // 59 ticks after the last print is one too early. The interval is shared by all reasons, so a
    // different text is held back too, and a suppressed call does not restart it: 1060 prints
    // although 1059 was just refused.
    EXPECT_EQ(lines([] { portUnwedgeWhy("leaning"); }), "");
    g_GlobalTimer = 1060;
    EXPECT_EQ(lines([] { portUnwedgeWhy("leaning"); }), "qv:   unwedge declined: leaning\n");
    unsetenv("QV_BLOCKDBG");
    g_GlobalTimer = savedTimer;
}

// With one player the pad after the last player's is index 1. The result -1 means no pad, and it
// is also the answer for the out-of-range players -1 and 4.
TEST_F(JarnInputQueries, SecondRumbleGoesToThePadAfterThePlayers) {
    // One player whose pad cannot read a second stick: pad 1 serves it.
    EXPECT_EQ(portSecondRumbleIndex(0), 1);
    EXPECT_EQ(portSecondRumbleIndex(-1), -1);
    EXPECT_EQ(portSecondRumbleIndex(4), -1);
    // A pad that reads a second stick itself needs none.
    s_PadHasRight[0] = 1;
    EXPECT_EQ(portSecondRumbleIndex(0), -1);
}

TEST_F(JarnInputQueries, KeyboardPlayerStateBits) {
    player *p = g_CurrentPlayer;
    // The state is reported only while a stage runs, so the expected value depends on this: aim
    // mode and a crouch together give 0x30, or 0 with no stage.
    const bool running = portStageRunning();
    p->insightaimmode = 1;
    p->crouchpos = 1;
    EXPECT_EQ(portKbmPlayerHudState(), running ? 0x30 : 0);
    EXPECT_EQ(portPlayerInSightAim(), 1);
    p->insightaimmode = 0;
    p->crouchpos = 2;
    EXPECT_EQ(portTankTurretWeaponHeld(), 0);
    // Being in the tank is half of the condition; the shells must also be in the right hand.
    g_PlayerIsInTank = 1;
    p->hands[0].weaponnum = ITEM_TANKSHELLS;
    EXPECT_EQ(portTankTurretWeaponHeld(), 1);
    g_PlayerIsInTank = 0;
}

}  // namespace

namespace {

using JarnInputNoise = JarnInputTest;

// Guards hear a shot, not a hand that is only switching weapons.
TEST_F(JarnInputNoise, GuardsHearOnlyAReleasedShot) {
    struct Case {
        const char *name;
        s32 state;  // the hand's state before the step
        u16 buttons;
        bool heard;
    } cases[] = {
        {"shot", GUN_ANIM_STATE_IDLE, BTN_Z, true},
        {"switching", GUN_ANIM_STATE_SWITCH_LOWER, 0, false},
        {"idle", GUN_ANIM_STATE_IDLE, 0, false},
    };
    for (const Case &c : cases) {
        player *p = g_CurrentPlayer;
        // Both hands return to the template, so a shot or a weapon change begun in one case does
        // not run on into the next.
        p->hands[0] = p->hands[1] = g_DefaultHandStateTemplate;
        p->hands[0].weaponnum = ITEM_WPPK;
        // A loaded magazine gives the shot case something to fire; the other cases get the same so
        // that state and button are the only differences.
        p->hands[0].weapon_ammo_in_magazine = 7;
        p->hands[0].weapon_action_state = c.state;
        p->trigger_down = 0;
        g_VisibleToGuardsFlag = 1;
        // Recording starts after the setup, so the trace holds calls made by the step, and it is
        // searched before being ended.
        debCallTraceBegin();
        step(0, 0, c.buttons);
        bool heard = false;
        for (s32 i = 0; i < debCallTraceCount(); i++) {
            if (!strcmp(debCallTraceAt(i), "chrCheckGuardsHeardSound")) heard = true;
        }
        debCallTraceEnd();
        EXPECT_EQ(heard, c.heard) << c.name;
    }
}

}  // namespace
