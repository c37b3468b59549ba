// The hands' state machine with the real weapon tables: pistol recoil and
// refire, bursts, switch timings and the held switch, the grenade's hold,
// two-gun trigger windows, reloads, the automatic switch, zero-tick frames,
// the hands' sounds and recoil poses that stay finite.
#include "player/items_fixture.h"

#include "game/player/gunhand.h"
#include "game/player/gunmodel.h"
#include "port_settings.h"
#include "snd.h"

#include <math.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

class GunHand : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        savedClock = g_ClockTimer;
        savedDelta = g_GlobalTimerDelta;
        savedTimer = g_GlobalTimer;
        savedTicks = g_GlobalTickCount;
        g_ClockTimer = 1;
        g_GlobalTimerDelta = 1.0f;
        gunHandTestReset();
        portSndKillAllSfx(nullptr);
        lvlSetControlsLockedFlag(0);
        setupPlayer();
    }
    void TearDown() override {
        g_ClockTimer = savedClock;
        g_GlobalTimerDelta = savedDelta;
        g_GlobalTimer = savedTimer;
        g_GlobalTickCount = savedTicks;
        for (const std::string &name : envSet) unsetenv(name.c_str());
        gunHandTestReset();
        gunModelTestReset();
        portSndKillAllSfx(nullptr);
        ItemsTest::TearDown();
    }
    void setEnvFor(const char *name, const char *value) {
        setenv(name, value, 1);
        envSet.push_back(name);
        gunHandTestReset();
        gunModelTestReset();
    }
    // The current player as a stage start leaves it: template hands, the
    // sway ring filled, nothing held.
    static void setupPlayer() {
        player *p = g_CurrentPlayer;
        for (hand &h : p->hands) h = g_DefaultHandStateTemplate;
        for (int h = 0; h < 2; h++) {
            // No buffers: a model load only marks the model shown.
            p->ptr_hand_weapon_buffer[h] = nullptr;
            p->hand_invisible[h] = 0;
            p->hand_item[h] = ITEM_UNARMED;
            p->handmodelitem[h] = -1;
            p->lock_hand_model[h] = 0;
        }
        p->magnetattracttime = -1;
        p->cur_item_weapon_getname = ITEM_FIST;
    }
    static hand &H(int h) { return g_CurrentPlayer->hands[h]; }
    // A weapon already raised in a hand with a magazine and carried ammo.
    static void hold(int h, s32 item, s32 mag, s32 carried = 0) {
        H(h).weaponnum = item;
        H(h).weapon_ammo_in_magazine = mag;
        g_CurrentPlayer->hand_item[h] = item;
        g_CurrentPlayer->hand_invisible[h] = 1;
        s32 type = get_ammo_type_for_weapon(item);
        if (type) g_CurrentPlayer->ammoheldarr[type] = carried;
    }
    // One game step with the fire button.
    static void step(s32 trigger) {
        g_GlobalTimer += g_ClockTimer;
        g_GlobalTickCount++;
        gunTickGameplay(trigger);
    }
    // Steps with the button and the firing status of each hand per step.
    static std::vector<int> fireSteps(int h, const std::vector<int> &buttons) {
        std::vector<int> fired;
        for (size_t i = 0; i < buttons.size(); i++) {
            step(buttons[i]);
            if (get_hands_firing_status(h)) fired.push_back((int)i);
        }
        return fired;
    }
    static bool finite(const Mtxf &m) {
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                if (!isfinite(m.m[r][c])) return false;
        return true;
    }

    std::vector<std::string> envSet;
    s32 savedClock = 0, savedTimer = 0, savedTicks = 0;
    f32 savedDelta = 0.0f;
};

std::vector<int> pressFor(int on, int total) {
    std::vector<int> b(total, 0);
    for (int i = 0; i < on && i < total; i++) b[i] = 1;
    return b;
}

TEST_F(GunHand, PistolFreshPressCutsTheRecoilShortOnlyAfterB1) {
    // The PP7's recoil bytes are (0, 3, 8, 4): total 12 ticks, and a press
    // from recoil tick 3 on takes the short return (b0 = 0 ticks). The recoil
    // starts on step 1 at tick 0.
    struct Case {
        s32 item;
        std::vector<int> buttons;
        std::vector<int> shots;
    } cases[] = {
        // Pressed again at tick 3 and held: short return, fire on step 5.
        {ITEM_WPPK, {1, 0, 0, 0, 1, 1, 1, 1}, {0, 5}},
        // A tap at tick 2 is too early and is lost.
        {ITEM_WPPK, {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0}},
        // The Zalven gun's b0 is negative: the recoil runs to tick 12 (step
        // 13) and the held press fires on the step after.
        {ITEM_ZALVENGUN, {1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 14}},
    };
    for (const Case &c : cases) {
        setupPlayer();
        hold(GUNRIGHT, c.item, 5);
        EXPECT_EQ(fireSteps(GUNRIGHT, c.buttons), c.shots) << c.item;
    }
}

TEST_F(GunHand, HeldPistolRefiresAfterTotalAndRate) {
    // Held: the recoil lasts SingleFiringRate (16) + 12 ticks; idle takes the
    // held trigger on the step after.
    hold(GUNRIGHT, ITEM_WPPK, 7);
    EXPECT_EQ(fireSteps(GUNRIGHT, pressFor(61, 61)), (std::vector<int>{0, 30, 60}));
    EXPECT_EQ(H(GUNRIGHT).weapon_ammo_in_magazine, 4);
}

TEST_F(GunHand, BurstOfThreeWhenNotAiming) {
    struct Case {
        s32 item;
        int aiming;
        std::vector<int> shots;
    } cases[] = {
        {ITEM_AK47, 0, {0, 3, 6}},  // rate 3
        {ITEM_M16, 0, {0, 2, 4}},   // rate 2
        {ITEM_AK47, 1, {0}},
        {ITEM_M16, 1, {0}},
        {ITEM_UZI, 0, {0}},  // no burst flag
    };
    for (const Case &c : cases) {
        setupPlayer();
        portTickCadence = 2;
        g_CurrentPlayer->insightaimmode = c.aiming;
        hold(GUNRIGHT, c.item, 30);
        EXPECT_EQ(fireSteps(GUNRIGHT, pressFor(1, 12)), c.shots) << c.item << " aiming " << c.aiming;
        EXPECT_EQ(H(GUNRIGHT).weapon_ammo_in_magazine, 30 - (int)c.shots.size());
        EXPECT_EQ(H(GUNRIGHT).weapon_action_state, GUN_ANIM_STATE_RECOIL1) << c.item;
    }
    g_CurrentPlayer->insightaimmode = 0;
}

TEST_F(GunHand, SwitchLowersHoldsAndRaisesByPlayerCount) {
    // The pistol's model is shown, so the new one loads on the third tick
    // after the swap: the raise starts three steps after it.
    struct Case {
        int players;
        int lower, hold, raise;
    } cases[] = {{1, 16, 17, 23}, {2, 12, 13, 12}};
    for (const Case &c : cases) {
        players(c.players);
        setupPlayer();
        hold(GUNRIGHT, ITEM_WPPK, 7, 20);
        jarninvAddInvItem(ITEM_KNIFE);
        gunRequestHandWeaponChange(GUNRIGHT, ITEM_KNIFE, 1);
        std::vector<int> states;
        const int raiseAt = c.hold + 3;
        for (int i = 0; i <= raiseAt + c.raise; i++) {
            step(0);
            states.push_back(H(GUNRIGHT).weapon_action_state);
        }
        EXPECT_EQ(states[c.lower - 1], GUN_ANIM_STATE_SWITCH_LOWER) << c.players;
        EXPECT_EQ(states[c.lower], GUN_ANIM_STATE_SWITCH_SWAP) << c.players;
        EXPECT_EQ(states[c.hold - 1], GUN_ANIM_STATE_SWITCH_SWAP) << c.players;
        EXPECT_EQ(states[c.hold], GUN_ANIM_STATE_SWITCH_HOLD) << c.players;
        EXPECT_EQ(states[raiseAt - 1], GUN_ANIM_STATE_SWITCH_HOLD) << c.players;
        EXPECT_EQ(states[raiseAt], GUN_ANIM_STATE_SWITCH_RAISE) << c.players;
        EXPECT_EQ(states[raiseAt + c.raise - 1], GUN_ANIM_STATE_SWITCH_RAISE) << c.players;
        EXPECT_EQ(states[raiseAt + c.raise], GUN_ANIM_STATE_IDLE) << c.players;
        EXPECT_EQ(H(GUNRIGHT).weaponnum, ITEM_KNIFE);
        EXPECT_EQ(H(GUNRIGHT).previous_weapon, ITEM_WPPK);
        // The pistol's rounds went back to the carried ammo.
        EXPECT_EQ(g_CurrentPlayer->ammoheldarr[AMMO_9MM], 27);
    }
}

TEST_F(GunHand, SecondCycleExtendsTheHoldAndEndsOnTheSecondTarget) {
    hold(GUNRIGHT, ITEM_WPPK, 7);
    jarninvAddInvItem(ITEM_KNIFE);
    jarninvAddInvItem(ITEM_TT33);
    gunRequestHandWeaponChange(GUNRIGHT, ITEM_KNIFE, 1);
    for (int i = 0; i < 6; i++) step(0);  // lowering, tick 5
    gunRequestHandWeaponChange(GUNRIGHT, ITEM_TT33, 1);
    EXPECT_EQ(H(GUNRIGHT).switch_hold_ticks, 5 + 17);
    // The same target again only extends the hold.
    for (int i = 0; i < 4; i++) step(0);
    gunRequestHandWeaponChange(GUNRIGHT, ITEM_TT33, 1);
    EXPECT_EQ(H(GUNRIGHT).switch_hold_ticks, 9 + 17);
    std::vector<int> states;
    for (int i = 0; i < 20; i++) {
        step(0);
        states.push_back(H(GUNRIGHT).weapon_action_state);
    }
    // Steps go on at tick 10: the swap waits until tick 26 (step index 16).
    EXPECT_EQ(states[15], GUN_ANIM_STATE_SWITCH_SWAP);
    EXPECT_EQ(states[16], GUN_ANIM_STATE_SWITCH_HOLD);
    EXPECT_EQ(H(GUNRIGHT).weaponnum, ITEM_TT33);
    // A request for the weapon already held does nothing.
    setupPlayer();
    hold(GUNRIGHT, ITEM_WPPK, 7);
    gunRequestHandWeaponChange(GUNRIGHT, ITEM_WPPK, 1);
    EXPECT_EQ(H(GUNRIGHT).weapon_current_animation, 0);
}

TEST_F(GunHand, GrenadeHeldThrowsAtTick240) {
    hold(GUNRIGHT, ITEM_GRENADE, 1, 3);
    int throwStep = -1, releaseStep = -1, heldFor = -1;
    for (int i = 0; i < 300; i++) {
        step(1);
        if (throwStep < 0 && H(GUNRIGHT).weapon_action_state == GUN_ANIM_STATE_GRENADE_THROW) {
            throwStep = i;
            heldFor = g_CurrentPlayer->last_z_trigger_timer;
        }
        if (releaseStep < 0 && get_hands_firing_status(GUNRIGHT)) releaseStep = i;
    }
    EXPECT_EQ(throwStep, 240);
    EXPECT_EQ(heldFor, 240);
    // The throw table's playable keys last 8 ticks.
    EXPECT_EQ(releaseStep, 248);
    EXPECT_EQ(H(GUNRIGHT).weapon_ammo_in_magazine, 1);  // the next grenade, from the carried three
}

TEST_F(GunHand, MeleeThrowsAndPlacementsReleaseOnTheirTick) {
    struct Case {
        s32 item;
        s32 mag;
        int held;         // steps the button is held from step 0
        int release;      // step on which the firing status is set
        s32 magAfter;     // rounds left once released
    } cases[] = {
        {ITEM_KNIFE, 0, 1, 24, 0},       // the strike after 23 ticks
        {ITEM_FIST, 0, 1, 30, 0},        // the punch after 29 ticks
        {ITEM_REMOTEMINE, 1, 1, 8, 0},   // the placing table's 8 ticks
        {ITEM_GRENADE, 1, 1, 9, 0},      // thrown on the release, 8 ticks later
        {ITEM_THROWKNIFE, 2, 3, 16, 1},  // drawn back over 16 ticks, thrown once released
    };
    for (const Case &c : cases) {
        setupPlayer();
        hold(GUNRIGHT, c.item, c.mag);
        std::vector<int> fired = fireSteps(GUNRIGHT, pressFor(c.held, c.release + 1));
        EXPECT_EQ(fired, (std::vector<int>{c.release})) << c.item;
        EXPECT_EQ(H(GUNRIGHT).weapon_ammo_in_magazine, c.magAfter) << c.item;
    }
    // The slash sound is one of the three, on the step the strike begins.
    setupPlayer();
    hold(GUNRIGHT, ITEM_KNIFE, 0);
    g_sndTestLog.lastSound = -1;
    fireSteps(GUNRIGHT, pressFor(1, 16));
    EXPECT_EQ(g_sndTestLog.lastSound, -1);
    step(0);
    EXPECT_GE(g_sndTestLog.lastSound, 95);
    EXPECT_LE(g_sndTestLog.lastSound, 97);
    // A throwing knife with an empty magazine never leaves the hand.
    setupPlayer();
    hold(GUNRIGHT, ITEM_THROWKNIFE, 0);
    H(GUNRIGHT).weapon_action_state = GUN_ANIM_STATE_THROWKNIFE_DRAW;
    EXPECT_TRUE(fireSteps(GUNRIGHT, pressFor(0, 30)).empty());
}

TEST_F(GunHand, TwoGunsAlternateWithinTheWindowAndFireTogetherAfter) {
    struct Case {
        s32 item;
        int window;
    } cases[] = {{ITEM_WPPK, 20}, {ITEM_UZI, 30}};
    for (const Case &c : cases) {
        setupPlayer();
        g_CurrentPlayer->z_trigger_timer = 0;
        g_CurrentPlayer->trigger_down = 0;
        g_CurrentPlayer->current_trigger_hand = 0;
        hold(GUNRIGHT, c.item, 30);
        hold(GUNLEFT, c.item, 30);
        // Taps alternate: the first fresh press goes to the other hand.
        std::vector<int> hands;
        for (int tap = 0; tap < 3; tap++) {
            step(1);
            hands.push_back(H(GUNRIGHT).weapon_hold_time ? 0 : 1);
            EXPECT_NE(H(GUNRIGHT).weapon_hold_time, H(GUNLEFT).weapon_hold_time) << c.item;
            for (int i = 0; i < 40; i++) step(0);
        }
        EXPECT_EQ(hands, (std::vector<int>{1, 0, 1})) << c.item;
        // Held: one hand until the window has passed, then both.
        for (int i = 1; i <= c.window; i++) {
            step(1);
            ASSERT_EQ(H(GUNRIGHT).weapon_hold_time + H(GUNLEFT).weapon_hold_time, 1) << c.item << " tick " << i;
        }
        step(1);
        EXPECT_EQ(H(GUNRIGHT).weapon_hold_time + H(GUNLEFT).weapon_hold_time, 2) << c.item;
        for (int i = 0; i < 40; i++) step(0);
    }
}

TEST_F(GunHand, ReloadLowersTheRocketLauncherFurther) {
    struct Case {
        s32 item;
        f32 drop;
    } cases[] = {{ITEM_WPPK, -60.0f}, {ITEM_ROCKETLAUNCH, -80.0f}};
    for (const Case &c : cases) {
        setupPlayer();
        hold(GUNRIGHT, c.item, 0, 5);
        H(GUNRIGHT).gun_model_visible = 1;
        EXPECT_EQ(attempt_reload_item_in_hand(GUNRIGHT), 0);
        // A second ask while one is pending returns it.
        EXPECT_EQ(attempt_reload_item_in_hand(GUNRIGHT), GUN_ANIM_STATE_RELOAD_START);
        for (int i = 0; i < 17; i++) step(0);
        ASSERT_EQ(H(GUNRIGHT).weapon_action_state, GUN_ANIM_STATE_RELOAD_SWAP) << c.item;
        EXPECT_NEAR(H(GUNRIGHT).pose_mtx.m[3][1], (1.0f - cosf(0.6981317f)) * c.drop, 1e-3f) << c.item;
        EXPECT_NEAR(H(GUNRIGHT).pose_mtx.m[3][2], 15.0f * sinf(0.6981317f), 1e-3f) << c.item;
        for (int i = 0; i < 17; i++) step(0);
        EXPECT_EQ(H(GUNRIGHT).weapon_action_state, GUN_ANIM_STATE_RELOAD_RAISE) << c.item;
        EXPECT_GT(H(GUNRIGHT).weapon_ammo_in_magazine, 0) << c.item;
    }
    // Nothing to reload with: no request.
    setupPlayer();
    hold(GUNRIGHT, ITEM_KNIFE, 0);
    EXPECT_EQ(attempt_reload_item_in_hand(GUNRIGHT), 0);
    EXPECT_EQ(H(GUNRIGHT).weapon_current_animation, 0);
}

TEST_F(GunHand, EmptyRemoteMineHandSwitchesToTheDetonator) {
    jarninvAddInvItem(ITEM_REMOTEMINE);
    jarninvAddInvItem(ITEM_TRIGGER);
    jarninvAddInvItem(ITEM_WPPK);
    hold(GUNRIGHT, ITEM_REMOTEMINE, 0, 0);
    g_CurrentPlayer->ammoheldarr[AMMO_9MM] = 10;
    step(0);
    EXPECT_EQ(H(GUNRIGHT).weapon_action_state, GUN_ANIM_STATE_IDLE);  // waits for a release
    g_CurrentPlayer->trigger_released = 1;
    step(0);
    EXPECT_EQ(H(GUNRIGHT).weapon_action_state, GUN_ANIM_STATE_SWITCH_LOWER);
    EXPECT_EQ(H(GUNRIGHT).weapon_next_weapon, ITEM_TRIGGER);
    EXPECT_EQ(H(GUNLEFT).weapon_next_weapon, ITEM_UNARMED);
}

TEST_F(GunHand, ZeroTickFrameChangesNoState) {
    hold(GUNRIGHT, ITEM_WPPK, 7);
    step(1);
    ASSERT_EQ(H(GUNRIGHT).weapon_firing_status, 1);
    hand before = H(GUNRIGHT);
    g_ClockTimer = 0;
    g_GlobalTimerDelta = 0.0f;
    for (int i = 0; i < 5; i++) step(i & 1);
    EXPECT_EQ(H(GUNRIGHT).weapon_firing_status, 0);
    EXPECT_EQ(H(GUNRIGHT).weapon_action_state, before.weapon_action_state);
    EXPECT_EQ(H(GUNRIGHT).state_ticks, before.state_ticks);
    EXPECT_EQ(H(GUNRIGHT).state_frames, before.state_frames);
    EXPECT_EQ(H(GUNRIGHT).weapon_ammo_in_magazine, before.weapon_ammo_in_magazine);
}

TEST_F(GunHand, DrawReloadAndDryFireSounds) {
    struct Case {
        s32 item;
        s32 draw;  // -1: none
    } cases[] = {
        {ITEM_WPPK, 232}, {ITEM_KNIFE, 233}, {ITEM_THROWKNIFE, 233}, {ITEM_TIMEDMINE, 235},
        {ITEM_LASER, 242}, {ITEM_GRENADE, -1}, {ITEM_TRIGGER, -1},   {ITEM_FIST, -1},
    };
    for (const Case &c : cases) {
        setupPlayer();
        jarninvAddInvItem(c.item);
        g_sndTestLog.lastSound = -1;
        currentPlayerEquipWeaponWrapper(GUNRIGHT, c.item);
        // Steps until the raise has begun (items raised without a pose end
        // it in the same step).
        int i = 0;
        for (; i < 30; i++) {
            step(0);
            s32 st = H(GUNRIGHT).weapon_action_state;
            if (H(GUNRIGHT).weaponnum == c.item && st != GUN_ANIM_STATE_SWITCH_HOLD) break;
        }
        EXPECT_LT(i, 30) << c.item;
        EXPECT_EQ(g_sndTestLog.lastSound, c.draw) << c.item;
    }
    // A reload sound on the pistol; a dry fire on an empty pistol with
    // nothing carried (its flag 0x10 lets the trigger press).
    setupPlayer();
    hold(GUNRIGHT, ITEM_WPPK, 0, 5);
    g_sndTestLog.lastSound = -1;
    for (int i = 0; i < 18; i++) step(0);
    EXPECT_EQ(g_sndTestLog.lastSound, GUN_SFX_RELOAD);
    setupPlayer();
    hold(GUNRIGHT, ITEM_WPPK, 0, 0);
    g_sndTestLog.lastSound = -1;
    step(1);
    EXPECT_EQ(H(GUNRIGHT).weapon_action_state, GUN_ANIM_STATE_DRY_FIRE);
    EXPECT_EQ(g_sndTestLog.lastSound, GUN_SFX_DRY_FIRE);
    EXPECT_EQ(H(GUNRIGHT).bolt_kick, 1);
}

TEST_F(GunHand, RecoilOfGunsWithoutRiseOrFallStaysFinite) {
    // The sniper rifle (0, 0, 0, 0) and the laser (6, 6, 0, 6) have no fall;
    // held, they stay in recoil for SingleFiringRate + total ticks.
    for (s32 item : {ITEM_SNIPERRIFLE, ITEM_LASER}) {
        setupPlayer();
        hold(GUNRIGHT, item, 8, 8);
        int recoilSteps = 0;
        for (int i = 0; i < 40; i++) {
            step(1);
            if (H(GUNRIGHT).weapon_action_state != GUN_ANIM_STATE_RECOIL1) continue;
            recoilSteps++;
            ASSERT_TRUE(finite(H(GUNRIGHT).pose_mtx)) << item << " step " << i;
        }
        EXPECT_GT(recoilSteps, 10) << item;
    }
    EXPECT_FLOAT_EQ(gunRecoilFraction(5, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(gunRecoilFraction(7, 0, 6), 0.0f);
    EXPECT_FLOAT_EQ(gunRecoilFraction(2, 8, 4), sinf(2 * 3.1415927f / 2 / 4));
    EXPECT_FLOAT_EQ(gunRecoilFraction(8, 8, 4), 0.5f);
}

TEST_F(GunHand, FiringSoundSlotsAndDebugLine) {
    setEnvFor("QV_SNDDBG", "1");
    hold(GUNRIGHT, ITEM_WPPK, 7);
    testing::internal::CaptureStdout();
    step(1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("qv: firesnd ser="), std::string::npos) << out;
    EXPECT_NE(out.find(" hand=0 item=4 rate=0 "), std::string::npos) << out;
    EXPECT_NE(out.find("-> slot0"), std::string::npos) << out;
    EXPECT_EQ(g_sndTestLog.lastSound, 107);
    EXPECT_EQ(H(GUNRIGHT).last_fire_sound_time, g_GlobalTimer);
}

TEST_F(GunHand, RateLimitedFiringSoundsAndDroppedSounds) {
    // The FN P90's sound may restart every 2 ticks, forced odd to 3 unless
    // QV_GUNSNDRATE is 60.
    struct Case {
        const char *rate;
        s32 gap;
    } cases[] = {{nullptr, 3}, {"30", 3}, {"60", 2}};
    for (const Case &c : cases) {
        if (c.rate) setEnvFor("QV_GUNSNDRATE", c.rate);
        setupPlayer();
        portTickCadence = 2;
        hold(GUNRIGHT, ITEM_FNP90, 80);
        step(1);
        EXPECT_EQ(H(GUNRIGHT).next_fire_sound_time - g_GlobalTimer, c.gap) << (c.rate ? c.rate : "unset");
        for (int i = 0; i < 10; i++) step(0);
        unsetenv("QV_GUNSNDRATE");
        gunHandTestReset();
    }
    // Overlap allowed and both slots busy: the sound is dropped.
    setEnvFor("QV_GUNSND_OVERLAP", "1");
    setEnvFor("QV_SNDDBG", "1");
    setupPlayer();
    hold(GUNRIGHT, ITEM_WPPK, 7);
    sndPlaySfx(g_sfxBankPtr, 1, &H(GUNRIGHT).audioHandle);
    sndPlaySfx(g_sfxBankPtr, 2, &H(GUNRIGHT).audioHandle2);
    testing::internal::CaptureStdout();
    step(1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("-> DROPPED\n"), std::string::npos) << out;
}

TEST_F(GunHand, ShotsRumbleAndRaiseTheNoise) {
    static std::vector<std::pair<s32, f32>> rumbles;
    rumbles.clear();
    g_GunRumbleHook = [](s32 pad, f32 seconds) { rumbles.push_back({pad, seconds}); };
    hold(GUNRIGHT, ITEM_WPPK, 7);
    H(GUNRIGHT).noise = 1.0f;
    step(1);
    ASSERT_EQ(rumbles.size(), 1u);
    EXPECT_EQ(rumbles[0].first, 0);
    EXPECT_FLOAT_EQ(rumbles[0].second, 0.1f);
    // The PP7: +2 a shot, up to 12; the larger of the two decays, down to 1.
    const f32 grown = 3.0f - (3.0f - 1.0f) / (4.0f * 60.0f) > 3.0f - 2.0f / (2.0f * 60.0f)
                          ? 3.0f - 2.0f / (2.0f * 60.0f)
                          : 3.0f - (3.0f - 1.0f) / (4.0f * 60.0f);
    EXPECT_FLOAT_EQ(H(GUNRIGHT).noise, grown);
    for (int i = 0; i < 600; i++) step(0);
    EXPECT_FLOAT_EQ(H(GUNRIGHT).noise, 1.0f);
    // The camera's picture does not rumble.
    rumbles.clear();
    setupPlayer();
    hold(GUNRIGHT, ITEM_CAMERA, 0);
    for (int i = 0; i < 3; i++) step(1);
    EXPECT_TRUE(rumbles.empty());
}

TEST_F(GunHand, MagnetSoundStopsAfter300Ticks) {
    g_CurrentPlayer->magnetattracttime = 0;
    g_sndTestLog.lastSound = -1;
    step(0);
    EXPECT_EQ(g_sndTestLog.lastSound, GUN_SFX_MAGNET_LOOP);
    ASSERT_NE(H(GUNRIGHT).audioHandle, nullptr);
    ALSoundState *loop = H(GUNRIGHT).audioHandle;
    for (int i = 1; i < 299; i++) step(0);
    EXPECT_EQ(g_CurrentPlayer->magnetattracttime, 299);
    EXPECT_TRUE(sndGetPlayingState(loop));
    step(0);
    EXPECT_EQ(g_CurrentPlayer->magnetattracttime, -1);
    EXPECT_FALSE(sndGetPlayingState(loop));
}

TEST_F(GunHand, ZoomStaysBetweenSevenDegreesAndTheDefault) {
    jarninvAddInvItem(ITEM_SNIPERRIFLE);
    hold(GUNRIGHT, ITEM_SNIPERRIFLE, 8);
    g_CurrentPlayer->sniper_zoom = 15.0f;
    for (int i = 0; i < 60; i++) camera_sniper_zoom_in(1.0f);
    EXPECT_FLOAT_EQ(get_item_in_hand_zoom(), 7.0f);
    for (int i = 0; i < 60; i++) camera_sniper_zoom_out(1.0f);
    EXPECT_FLOAT_EQ(get_item_in_hand_zoom(), portFovDefault());
    // Another weapon's zoom is its statistic and does not change.
    hold(GUNRIGHT, ITEM_AK47, 8);
    camera_sniper_zoom_in(1.0f);
    EXPECT_FLOAT_EQ(get_item_in_hand_zoom(), 30.0f);
}

}  // namespace
