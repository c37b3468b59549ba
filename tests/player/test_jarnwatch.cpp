// The watch: the full open and close from a level pitch with its tilt, rise
// and zoom times, sounds and locked controls, fast_pause, the growing speed
// factor, a busy hand holding the opening in state 13, the request table
// with its close-only requests, and the refusal of an oversized watch model.
#include "player/items_fixture.h"

#include "game/level/lvl.h"
#include "game/menu/menu_frontend.h"
#include "game/model/modeltypes.h"
#include "game/player/gunhand.h"
#include "game/player/jarnintro.h"
#include "game/player/jarnwatch.h"
#include "game/player/tank.h"
#include "game/prop/alarm.h"
#include "game/prop/prop.h"
#include "game/prop/setupfile.h"
#include "prop/prop_fixture.h"
#include "port_settings.h"
#include "snd.h"

#include <math.h>
#include <vector>

namespace {

class WatchStates : public ItemsTest {
  protected:
    void SetUp() override {
        ItemsTest::SetUp();
        portVideoOptionGet("fast_pause", &savedFast);
        portVideoOptionSet("fast_pause", 0);
        savedSpeed = watch_transition_time;
        savedDelta = g_GlobalTimerDelta;
        savedFrames = speedgraphframes;
        // No save folder is written back when the watch closes.
        savedFolder = selected_folder_num;
        selected_folder_num = -1;
        fov = portFovDefault();
        players(1);
        p()->vv_verta = 0.0f;
        p()->hand_invisible[0] = p()->hand_invisible[1] = 1;  // the slots have settled
        watch_transition_time = WATCH_SPEED_START;
    }
    void TearDown() override {
        portVideoOptionSet("fast_pause", savedFast);
        watch_transition_time = savedSpeed;
        g_GlobalTimerDelta = savedDelta;
        speedgraphframes = savedFrames;
        selected_folder_num = savedFolder;
        lvlSetControlsLockedFlag(0);
        ItemsTest::TearDown();
    }
    player *p() { return g_CurrentPlayer; }
    // The hands take a watch request at once: they show the item asked for.
    void handsFollow() {
        for (hand &h : p()->hands) {
            if (h.weapon_current_animation != GUN_ANIM_STATE_WATCH_LOWER) continue;
            h.weaponnum_watchmenu = h.weapon_next_weapon;
            h.weapon_current_animation = 0;
        }
    }
    // One frame of one tick; the state after it.
    s32 frame() {
        g_GlobalTimerDelta = 1.0f;
        speedgraphframes = 1;
        jarnviewWatchAnimationTick();
        handsFollow();
        return p()->watch_animation_state;
    }
    // Frames until the state leaves `from` (at most limit); the frames run.
    int runWhile(s32 from, int limit = 400) {
        int n = 0;
        while (p()->watch_animation_state == from && n < limit) {
            frame();
            n++;
        }
        return n;
    }
    int savedFast = 0;
    f32 savedSpeed = 0, savedDelta = 0, fov = 60;
    s32 savedFrames = 0, savedFolder = 0;
};

// Pausing stops the world's loops that play: the alarm, the gas, the tank's
// two and the engine of a vehicle and of an aircraft on the active list.
TEST_F(WatchStates, PausingStopsTheAlarmGasTankAndEngines) {
    ScopedPropPool pool(2);
    ASSERT_TRUE(pool.ok());
    portSndKillAllSfx(nullptr);  // every sound slot free, whatever an earlier test left playing
    static VehichleRecord car;
    static AircraftRecord heli;
    car = {};
    heli = {};
    car.base.header.type = PROPDEF_VEHICHLE;
    heli.base.header.type = PROPDEF_AIRCRAFT;
    ObjectRecord *objs[2] = {&car.base, &heli.base};
    for (ObjectRecord *o : objs) {
        PropRecord *prop = chrpropAllocate();
        ASSERT_NE(prop, nullptr);
        prop->type = PROP_TYPE_OBJ;
        prop->obj = o;
        o->prop = prop;
        chrpropActivate(prop);
    }
    ALSoundState *carSound = nullptr, *heliSound = nullptr;
    sndPlaySfx(g_sfxBankPtr, 1, &ptr_alarm_sfx);
    sndPlaySfx(g_sfxBankPtr, 2, &ptr_gas_sound);
    sndPlaySfx(g_sfxBankPtr, TANK_SFX_ENGINE, &g_TankSfxState[0]);
    sndPlaySfx(g_sfxBankPtr, TANK_SFX_ENGINE_START, &g_TankSfxState[1]);
    sndPlaySfx(g_sfxBankPtr, 3, &carSound);
    sndPlaySfx(g_sfxBankPtr, 4, &heliSound);
    car.Sound = carSound;
    heli.Sound = heliSound;
    ALSoundState *const all[] = {ptr_alarm_sfx, ptr_gas_sound, g_TankSfxState[0], g_TankSfxState[1], carSound, heliSound};
    for (ALSoundState *st : all) ASSERT_TRUE(st && sndGetPlayingState(st));
    const int stopped = g_sndTestLog.stopped;
    jarnviewPlayerStopAudioForPause();
    for (ALSoundState *st : all) EXPECT_FALSE(sndGetPlayingState(st));
    EXPECT_EQ(g_sndTestLog.stopped - stopped, 6);
    // Nothing playing: nothing more is stopped.
    jarnviewPlayerStopAudioForPause();
    EXPECT_EQ(g_sndTestLog.stopped - stopped, 6);
    ptr_alarm_sfx = ptr_gas_sound = g_TankSfxState[0] = g_TankSfxState[1] = nullptr;
    portSndKillAllSfx(nullptr);
}

TEST_F(WatchStates, AFullOpenAndCloseFromALevelPitch) {
    ASSERT_EQ(fov, 60.0f);
    trigger_solo_watch_menu(0);
    EXPECT_EQ(p()->watch_animation_state, WATCH_STATE_LOWER_WEAPONS);
    EXPECT_NEAR(watch_transition_time, 1.0f, 1e-6);
    watch_transition_time = 1.0f;
    std::vector<s32> seen{p()->watch_animation_state};
    struct Span {
        s32 state;
        int frames;
    };
    std::vector<Span> spans;
    f32 tilt = 0, rise = 0, zoom = 0;
    g_sndTestLog.lastSound = 0;
    for (int n = 0; n < 400 && p()->watch_animation_state != WATCH_STATE_OPEN; n++) {
        const s32 before = p()->watch_animation_state;
        const s32 now = frame();
        if (now != before) seen.push_back(now);
        if (now == WATCH_STATE_RAISE && before != now) tilt = p()->pause_transition_duration;
        if (now == WATCH_STATE_RAISE) rise = p()->pause_watch_related;
        if (now == WATCH_STATE_ZOOM_IN && before != now) {
            zoom = p()->zoomintimemax;
            EXPECT_EQ(g_sndTestLog.lastSound, WATCH_SFX_OPEN);
        }
        EXPECT_EQ(lvlGetControlsLockedFlag(), now == WATCH_STATE_OPEN ? 1 : 0);
    }
    EXPECT_EQ(seen, (std::vector<s32>{1, 2, 3, 4, 5}));
    EXPECT_FLOAT_EQ(tilt, 40.0f);
    EXPECT_FLOAT_EQ(rise, 40.0f);
    EXPECT_NEAR(zoom, 45.0f, 1e-3);
    EXPECT_FLOAT_EQ(p()->vv_verta, WATCH_TILT_PITCH);
    EXPECT_FLOAT_EQ(p()->zoominfovy, WATCH_FOVY);
    EXPECT_EQ(p()->step_in_view_watch_animation, WATCH_MODEL_UP);
    EXPECT_TRUE(portWatchMenuUp());
    EXPECT_EQ(p()->hands[GUNLEFT].weaponnum_watchmenu, ITEM_SUIT_LF_HAND);
    EXPECT_EQ(p()->gunammooff & 4, 4);
    // Closing: 12 holds three steps, then the way back.
    trigger_solo_watch_menu(0);
    EXPECT_EQ(p()->watch_animation_state, WATCH_STATE_CLOSE_REQUESTED);
    seen = {WATCH_STATE_CLOSE_REQUESTED};
    int frames = 0;
    for (; frames < 400 && p()->watch_animation_state != WATCH_STATE_CLOSED; frames++) {
        const s32 before = p()->watch_animation_state;
        const s32 now = frame();
        if (now != before) seen.push_back(now);
        if (before == WATCH_STATE_CLOSE_REQUESTED) {
            EXPECT_EQ(lvlGetControlsLockedFlag(), now == before ? 1 : 0);
        }
        if (now == WATCH_STATE_ZOOM_OUT && before != now) {
            EXPECT_EQ(g_sndTestLog.lastSound, WATCH_SFX_CLOSE);
        }
    }
    EXPECT_EQ(seen, (std::vector<s32>{12, 6, 7, 8, 0}));
    EXPECT_FLOAT_EQ(p()->vv_verta, 0.0f);
    EXPECT_FLOAT_EQ(p()->zoominfovy, fov);
    EXPECT_EQ(p()->hands[GUNLEFT].weaponnum_watchmenu, -1);
    EXPECT_EQ(p()->gunammooff & 4, 0);
    EXPECT_FALSE(portWatchMenuUp());
    // 3 steps, 45 of zoom, then the 60-tick tilt back carries the rest.
    EXPECT_GE(frames, 2 + 45 + 60);
    EXPECT_LE(frames, 2 + 46 + 61);
}

// A request the hand has lost is made again once it rests; a dead player's
// hands take none, and the watch closes without them.
TEST_F(WatchStates, TheWeaponsReturnEvenWhenTheHandsDoNotAnswer) {
    p()->hands[GUNLEFT].weaponnum = ITEM_TT33;
    p()->hands[GUNLEFT].weaponnum_watchmenu = ITEM_SUIT_LF_HAND;
    p()->watch_animation_state = WATCH_STATE_WEAPONS_BACK;
    p()->pause_state = 0;
    g_GlobalTimerDelta = 1.0f;
    speedgraphframes = 1;
    jarnviewWatchAnimationTick();
    EXPECT_EQ(p()->hands[GUNLEFT].weapon_current_animation, GUN_ANIM_STATE_WATCH_LOWER);
    p()->hands[GUNLEFT].weapon_current_animation = 0;  // overridden, then dropped
    jarnviewWatchAnimationTick();
    EXPECT_EQ(p()->hands[GUNLEFT].weapon_current_animation, GUN_ANIM_STATE_WATCH_LOWER);
    EXPECT_EQ(p()->watch_animation_state, WATCH_STATE_WEAPONS_BACK);
    p()->jarndead = 2;
    jarnviewWatchAnimationTick();
    EXPECT_EQ(p()->watch_animation_state, WATCH_STATE_CLOSED);
    EXPECT_EQ(p()->hands[GUNLEFT].weaponnum_watchmenu, -1);
}

TEST_F(WatchStates, FastPauseRunsTheTicksAtOnePointSeven) {
    portVideoOptionSet("fast_pause", 1);
    trigger_solo_watch_menu(0);
    runWhile(WATCH_STATE_LOWER_WEAPONS);
    ASSERT_EQ(p()->watch_animation_state, WATCH_STATE_TILT_DOWN);
    EXPECT_NEAR(p()->pause_transition_time, 1.7f, 1e-6);
    // The whole 40-degree tilt within 40 / 1.7 frames, the watch's 40-tick
    // rise likewise.
    int tilt = 1;
    while (p()->pause_state == 1 && tilt < 100) {
        frame();
        tilt++;
    }
    EXPECT_EQ(tilt, 24);
    EXPECT_EQ(p()->watch_animation_state, WATCH_STATE_RAISE);
    EXPECT_NEAR(p()->pause_watch_related_scaled * 1.7f, 1.7f * 20.0f / 40.0f, 1e-6);
}

TEST_F(WatchStates, TheSpeedFactorGrowsByATenthPerOpeningUpToOnePointSeven) {
    const f32 want[] = {1.0f, 1.1f, 1.21f, 1.331f, 1.4641f, 1.61051f, 1.7f, 1.7f};
    for (f32 w : want) {
        p()->watch_animation_state = 0;
        trigger_solo_watch_menu(0);
        EXPECT_NEAR(watch_transition_time, w, 1e-5);
    }
    // A close-only request opens nothing and grows nothing.
    p()->watch_animation_state = 0;
    watch_transition_time = 1.0f;
    trigger_solo_watch_menu(1);
    EXPECT_EQ(p()->watch_animation_state, 0);
    EXPECT_EQ(watch_transition_time, 1.0f);
}

TEST_F(WatchStates, ABusyHandHoldsTheOpeningInStateThirteen) {
    p()->hands[GUNLEFT].weapon_action_state = GUN_ANIM_STATE_SWITCH_SWAP;
    trigger_solo_watch_menu(0);
    EXPECT_EQ(p()->watch_animation_state, WATCH_STATE_WAIT_HANDS);
    for (int i = 0; i < 5; i++) EXPECT_EQ(frame(), WATCH_STATE_WAIT_HANDS);
    p()->hands[GUNLEFT].weapon_action_state = GUN_ANIM_STATE_IDLE;
    EXPECT_EQ(frame(), WATCH_STATE_LOWER_WEAPONS);
    EXPECT_EQ(p()->watch_pause_time, 0);
    // Its first step comes on the next frame.
    EXPECT_EQ(p()->hands[GUNLEFT].weapon_current_animation, 0);
    frame();
    EXPECT_EQ(p()->hands[GUNLEFT].weaponnum_watchmenu, ITEM_SUIT_LF_HAND);
    // A press while waiting gives up the opening.
    p()->watch_animation_state = WATCH_STATE_WAIT_HANDS;
    trigger_solo_watch_menu(0);
    EXPECT_EQ(p()->watch_animation_state, WATCH_STATE_CLOSED);
}

TEST_F(WatchStates, TheRequestTableAndItsCloseOnlyRequests) {
    struct Row {
        s32 from, press, closeOnly;
    } rows[] = {
        {1, 9, 9},   {2, 10, 10}, {3, 7, 7},   {4, 6, 6},   {5, 12, 12}, {6, 4, 6},   {7, 3, 7},
        {8, 11, 8},  {9, 1, 9},   {10, 1, 10}, {11, 8, 8},  {12, 12, 12}, {13, 0, 0},
    };
    for (const Row &r : rows) {
        for (s32 closeonly : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << "state " << r.from << " closeonly " << closeonly);
            p()->watch_animation_state = r.from;
            p()->watch_pause_time = p()->timer_1C4 = 7;
            p()->open_close_solo_watch_menu = 1;
            trigger_solo_watch_menu(closeonly);
            const s32 want = closeonly ? r.closeOnly : r.press;
            EXPECT_EQ(p()->watch_animation_state, want);
            const bool moved = want != r.from && r.from != WATCH_STATE_WAIT_HANDS;
            EXPECT_EQ(p()->watch_pause_time, moved ? 0 : 7);
            if (r.from == WATCH_STATE_OPEN) {
                EXPECT_EQ(p()->open_close_solo_watch_menu, 0);
            }
        }
    }
}

TEST_F(WatchStates, ThePitchTransitionAndZoomAccessors) {
    watch_transition_time = 1.0f;
    p()->vv_verta = 20.0f;
    jarnviewInitPauseTransition();
    // 60 degrees at full rate, the rest at half.
    EXPECT_FLOAT_EQ(jarnviewSetupPauseTransition(1), 60.0f);
    p()->vv_verta = 50.0f;
    EXPECT_FLOAT_EQ(jarnviewSetupPauseTransition(1), 60.0f + 15.0f);
    EXPECT_FLOAT_EQ(jarnviewSetupPauseTransition(0), 30.0f);
    jarnviewStartPauseTransition(40.0f);
    EXPECT_TRUE(jarnViewIsPauseTransitioning());
    g_GlobalTimerDelta = 1.0f;
    for (int i = 0; i < 10; i++) jarnviewUpdatePauseTransition();
    EXPECT_FLOAT_EQ(jarnViewGetPauseTransitionFrac(), 10.0f / 40.0f);
    // The sway sees the tilt, at most 0.7 a tick.
    EXPECT_LE(fabsf(p()->speedverta), 0.7f);
    EXPECT_LT(p()->speedverta, 0.0f);
    // A zoom to where it already goes is not restarted.
    jarnviewTriggerWatchZoom(30.0f);
    EXPECT_FLOAT_EQ(p()->zoomintimemax, 15.0f);
    p()->zoomintime = 5.0f;
    jarnviewTriggerWatchZoom(30.0f);
    EXPECT_FLOAT_EQ(p()->zoomintime, 5.0f);
    EXPECT_TRUE(check_watch_page_transistion_running());
    EXPECT_FLOAT_EQ(jarnviewGetWatchZoomFovy(), 30.0f);
}

} // namespace
