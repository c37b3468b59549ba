// The alarm, the gas leak and the countdown clock, one frame step at a time:
// how long the alarm runs and when its sound may start, how the gas thickens,
// when the player coughs and is hurt, and what the clock shows.
#include <gtest/gtest.h>

#include "boss.h"
#include "deb.h"
#include "game/level/lvl.h"
#include "game/menu/text.h"
#include "game/prop/alarm.h"
#include "game/chr/chr.h"
#include "game/player/player.h"
#include "game/prop/explosion.h"
#include "game/prop/objmove.h"
#include "menu/text_fixture.h"
#include "prop/prop_fixture.h"
#include "snd.h"

#include <string.h>

#include <vector>

namespace {

class AlarmGasClock : public ::testing::Test {
  protected:
    s32 savedStage = 0;
    void SetUp() override {
        savedStage = g_StageNum;
        portSndKillAllSfx(nullptr);
        alarmGasClockReset();
        explosionHitNotesResetForTest();
        explosionHitNotesWatchForTest(1); // the player's damage intake notes what reaches it
        lvlSetControlsLockedFlag(0);
        g_GlobalTimer = 0;
    }
    void TearDown() override {
        explosionHitNotesWatchForTest(0);
        portSndKillAllSfx(nullptr);
        alarmGasClockReset();
        explosionHitNotesResetForTest();
        lvlSetControlsLockedFlag(0);
        g_StageNum = savedStage;
        g_ClockTimer = 0;
        g_GlobalTimerDelta = 0.0f;
        g_GlobalTimer = 0;
    }
    // One frame of ticks whole ticks.
    static void frame(s32 ticks) {
        g_ClockTimer = ticks;
        g_GlobalTimerDelta = (f32)ticks;
        g_GlobalTimer += ticks;
        handle_alarm_gas_timer_calldamage();
    }
};

TEST_F(AlarmGasClock, AlarmRunsFor1800TicksAndSoundsOnlyWithControlsUnlocked) {
    const struct {
        const char *what;
        s32 locked, ticksPerFrame, frames;
        bool runningAfter, soundStarted;
    } cases[] = {
        {"one tick short of the end", 0, 1, 1799, true, true},
        {"off by itself at 1800 ticks", 0, 1, 1800, false, true},
        {"long frames end it the same", 0, 4, 450, false, true},
        {"a cut scene: time runs, no sound", 1, 1, 1799, true, false},
        {"a cut scene: still stops", 1, 1, 1800, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        alarmGasClockReset();
        portSndKillAllSfx(nullptr);
        g_sndTestLog.lastSound = -1;
        lvlSetControlsLockedFlag(c.locked);
        alarmActivate();
        alarmActivate(); // a second start changes nothing
        EXPECT_EQ(alarm_timer, 1);
        bool heard = false;
        for (s32 i = 0; i < c.frames; i++) {
            frame(c.ticksPerFrame);
            heard |= g_sndTestLog.lastSound == ALARM3_SFX;
        }
        EXPECT_EQ(alarmIsActive() != 0, c.runningAfter);
        EXPECT_EQ(heard, c.soundStarted);
        if (!c.runningAfter) {
            EXPECT_EQ(alarm_timer, 0);
            EXPECT_TRUE(ptr_alarm_sfx == nullptr || !sndGetPlayingState(ptr_alarm_sfx));
        }
    }
}

TEST_F(AlarmGasClock, SwitchingTheAlarmOffStopsItsSound) {
    alarmActivate();
    frame(1);
    ASSERT_NE(ptr_alarm_sfx, nullptr);
    EXPECT_TRUE(sndGetPlayingState(ptr_alarm_sfx));
    deactivate_alarm_sound_effect(); // the pause: only the sound
    EXPECT_TRUE(alarmIsActive());
    frame(1); // and the next frame starts it again
    EXPECT_TRUE(sndGetPlayingState(ptr_alarm_sfx));
    cleanupAlarms();
    EXPECT_FALSE(alarmIsActive());
    EXPECT_FALSE(sndGetPlayingState(ptr_alarm_sfx));
}

// Coughs come at most every 225 ticks from a thickness of 600, each hurting
// by 0.125 from 1800; stage 32's smoke thickens in 120 ticks and does
// nothing else.
TEST_F(AlarmGasClock, GasThickensAndMakesThePlayerCoughAndHurts) {
    const struct {
        s32 stage;
        f32 full;
        bool harms;
    } cases[] = {{20, 3600.0f, true}, {32, 120.0f, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stage);
        alarmGasClockReset();
        portSndKillAllSfx(nullptr);
        explosionHitNotesResetForTest();
        g_GlobalTimer = 0;
        g_StageNum = c.stage;
        const coord3d source = {{10.0f, 20.0f, 30.0f}};
        init_trigger_toxic_gas_effect(&source);
        EXPECT_EQ(gasDoesDamageFlag, c.harms ? 1 : 0);
        EXPECT_EQ(gasTimeToFullOpacity, c.full);
        EXPECT_FALSE(check_if_toxic_gas_activated());
        std::vector<f32> coughs, hurts;
        bool hissed = false;
        for (s32 i = 0; i < 4000; i++) {
            g_sndTestLog.askedCount = 0;
            const s32 notesBefore = g_ExplosionHitNoteCount;
            frame(1);
            hissed |= ptr_gas_sound != nullptr;
            // The damage intake's own hit sound may follow a cough in the
            // same frame.
            for (s32 k = 0; k < g_sndTestLog.askedCount && k < SND_TEST_ASKED; k++)
                if (g_sndTestLog.asked[k] == COUGH_SFX) coughs.push_back(toxic_gas_sound_timer);
            for (s32 n = notesBefore; n < g_ExplosionHitNoteCount && n < EXPLOSION_HIT_NOTES; n++) {
                EXPECT_EQ(g_ExplosionHitNotes[n].damage, GAS_COUGH_DAMAGE);
                hurts.push_back(toxic_gas_sound_timer);
            }
            if ((f32)i + 1.0f < c.full) {
                EXPECT_EQ(toxic_gas_sound_timer, (f32)i + 1.0f);
            }
        }
        EXPECT_TRUE(check_if_toxic_gas_activated());
        EXPECT_EQ(toxic_gas_sound_timer, c.full);
        EXPECT_EQ(activate_gas_sound_timer, 0);
        EXPECT_EQ(hissed, c.harms);
        if (!c.harms) {
            EXPECT_TRUE(coughs.empty());
            EXPECT_TRUE(hurts.empty());
            continue;
        }
        ASSERT_FALSE(coughs.empty());
        EXPECT_GE(coughs.front(), GAS_COUGH_FROM);
        EXPECT_LT(coughs.front(), GAS_COUGH_FROM + GAS_COUGH_INTERVAL + 1);
        for (size_t k = 1; k < coughs.size(); k++) {
            const f32 gap = coughs[k] - coughs[k - 1];
            if (coughs[k] < c.full) {
                EXPECT_GE(gap, (f32)GAS_COUGH_INTERVAL);
            }
        }
        ASSERT_FALSE(hurts.empty());
        EXPECT_GE(hurts.front(), GAS_HURT_FROM);
        EXPECT_LT(hurts.front(), GAS_HURT_FROM + GAS_COUGH_INTERVAL + 1);
        // Every cough from 1800 hurts, and only those.
        size_t hurtingCoughs = 0;
        for (f32 t : coughs) hurtingCoughs += t >= GAS_HURT_FROM;
        EXPECT_EQ(hurts.size(), hurtingCoughs);
        // The hiss lasts the thickening time and is stopped after it.
        EXPECT_GE(gasLeakTimer, c.full);
        EXPECT_FALSE(sndGetPlayingState(ptr_gas_sound));
    }
}

TEST_F(AlarmGasClock, ClockShowsMinutesSecondsAndHundredths) {
    const struct {
        f32 ticks;
        const char *shown;
    } cases[] = {
        {5430.0f, "01:30:50"}, {-90.0f, "00:01:50"}, {0.0f, "00:00:00"},
        {59.9f, "00:00:99"},   {360000.0f, "00:00:00"}, {359999.0f, "99:59:98"},
    };
    for (const auto &c : cases) {
        char text[9];
        countdownTimerFormat(c.ticks, text);
        EXPECT_STREQ(text, c.shown) << c.ticks;
    }
}

TEST_F(AlarmGasClock, ClockRunsDownPastZeroAndDrawsOnlyWithoutHideBits) {
    countdownTimerSetValue(1.0f);
    frame(1);
    EXPECT_EQ(countdownTimerGetValue(), 1.0f); // stopped
    countdownTimerSetRunning(1);
    g_GlobalTimerDelta = 0.75f;
    g_ClockTimer = 1;
    handle_alarm_gas_timer_calldamage();
    handle_alarm_gas_timer_calldamage();
    EXPECT_EQ(countdownTimerGetValue(), -0.5f);
    EXPECT_TRUE(countdownTimerIsRunning());

    // Every stage starts hidden; any bit hides it. Shown, the clock draws its
    // eight characters, each a HUD text with its black box.
    FixedWidthFonts fonts;
    static Gfx list[8192];
    auto drawnTexts = [&]() {
        textDrawLogClear();
        countdownTimerRender(list);
        s32 boxes = 0;
        for (s32 i = 0; i < textDrawLogCount(); i++) boxes += textDrawLogAt(i)->kind == 'R';
        return boxes;
    };
    EXPECT_FALSE(is_clock_drawn_onscreen());
    EXPECT_EQ(drawnTexts(), 0);
    countdownTimerSetVisible(CLOCK_HIDDEN_START, 1);
    EXPECT_TRUE(is_clock_drawn_onscreen());
    EXPECT_EQ(drawnTexts(), 8);
    countdownTimerSetVisible(CLOCK_HIDDEN_PLASTIQUE, 0);
    EXPECT_EQ(drawnTexts(), 0);
}

// A dead player's body lets go of both hands' weapons; holding nothing
// droppable, nothing else is made.
TEST_F(AlarmGasClock, DroppingTheInventoryReleasesBothHands) {
    ScopedPropPool pool(4);
    ASSERT_TRUE(pool.ok());
    PropRecord *me = testPlayerAt({{0.0f, 0.0f, 0.0f}});
    ChrRecord chr = {};
    me->chr = &chr;
    const f32 xz[] = {0, 0, 1, 0, 1, 1};
    PropRecord *right = pool.addObject(0, xz, 3, 10, 0), *left = pool.addObject(0, xz, 3, 10, 0);
    ASSERT_TRUE(right && left);
    chr.weapons_held[0] = right;
    chr.weapons_held[1] = left;
    auto active = [] {
        s32 n = 0;
        for (PropRecord *p = chrpropGetActiveTail(); p && n <= PROP_ACTIVE_MAX; p = p->prev) n++;
        return n;
    };
    const s32 before = active();
    drop_inventory();
    EXPECT_TRUE(right->obj->runtime_bitflags & RUNTIMEBITFLAG_REMOVE);
    EXPECT_TRUE(left->obj->runtime_bitflags & RUNTIMEBITFLAG_REMOVE);
    EXPECT_EQ(active(), before);
    me->chr = nullptr;
    reset_play_data_ptrs();
}

TEST_F(AlarmGasClock, FrameStepClearsTheRemoteMineTrigger) {
    g_RemoteMineOwnerTriggerFlag = 0x5;
    frame(0);
    EXPECT_EQ(g_RemoteMineOwnerTriggerFlag, 0u);
}

} // namespace
