// Security cameras and autoguns: the camera's count towards the alarm and its
// sweep, the autogun's fire rate, hit accumulator, yaw limits, idle sweep
// (from the generator) and drone guns.
#include <gtest/gtest.h>

#include "level/stan_fixture.h"
#include "prop/prop_fixture.h"

#include "game/chr/chrlvquery.h"
#include "game/level/lvl.h"
#include "game/player/player.h"
#include "game/prop/alarm.h"
#include "game/prop/autogun.h"
#include "game/prop/explosion.h"
#include "game/prop/setupfile.h"
#include "random.h"

#include <math.h>
#include <stdlib.h>

#include <deque>

namespace {

class Mechanisms : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pool.ok());
        stanBindOneRoom(stan);
        autogunResetForTest();
        unsetenv("QV_AGRATE");
        unsetenv("QV_SNDDBG");
        alarmGasClockReset();
        savedSeed = g_randomSeed;
        g_randomSeed = 0x5EED5EEDull;
        testPlayerAt({{500, 0, 300}});
        g_CurrentPlayer->damageshowtime = -1;
        chrpropRegisterRoom(g_CurrentPlayer->prop, 1);
        g_CurrentPlayer->prop->stan = stan.at(0);
        g_GlobalTimer = 0;
        g_ClockTimer = 1;
        g_GlobalTimerDelta = 1.0f;
        g_AutogunPendingDamageTick = g_AutogunDamageScalar = 1.0f;
        explosionHitNotesResetForTest();
        explosionHitNotesWatchForTest(1); // the player's damage intake notes what reaches it
    }
    void TearDown() override {
        explosionHitNotesWatchForTest(0);
        reset_play_data_ptrs();
        autogunResetForTest();
        unsetenv("QV_AGRATE");
        alarmGasClockReset();
        g_CameraDamageDifficultyFactor = 1.0f;
        g_AutogunPendingDamageTick = g_AutogunDamageScalar = 1.0f;
        g_randomSeed = savedSeed;
        g_GlobalTimer = 0;
        g_ClockTimer = 0;
        g_GlobalTimerDelta = 0.0f;
        explosionHitNotesResetForTest();
    }
    template <typename T> T *make(u8 kind, f32 x, f32 y, f32 z) {
        T *rec = new T{};
        owned.emplace_back(rec, [](void *p) { delete (T *)p; });
        rec->base.header.type = kind;
        PropRecord *prop = chrpropAllocate();
        prop->type = PROP_TYPE_OBJ;
        prop->obj = &rec->base;
        rec->base.prop = prop;
        prop->pos = rec->base.runtime_pos = {{x, y, z}};
        prop->stan = stan.at(0);
        return rec;
    }
    void tick(s32 n = 1) { g_GlobalTimer += n; }
    ScopedPropPool pool{4};
    StanFile stan;
    std::deque<std::unique_ptr<void, void (*)(void *)>> owned;
    u64 savedSeed = 0;
};

TEST_F(Mechanisms, CameraCountsSightTowardsTheAlarm) {
    // The camera at (500, 500), head yaw 0: its cone looks towards -z, where
    // the player stands; (500, 700) is behind it.
    struct Phase {
        bool inView;
        s32 ticks;
    };
    struct Case {
        const char *what;
        f32 factor, range;
        u32 flags;
        std::vector<Phase> phases;
        bool alarm;
    } cases[] = {
        {"150 seen, 150 away, 150 seen: the count is kept", 1, 0, 0, {{true, 150}, {false, 150}, {true, 150}}, true},
        {"299 seen", 1, 0, 0, {{true, 299}}, false},
        {"difficulty 0 needs 600: 300 are too few", 2, 0, 0, {{true, 300}}, false},
        {"difficulty 0: 600", 2, 0, 0, {{true, 600}}, true},
        {"beyond the view range", 1, 150, 0, {{true, 400}}, false},
        {"blind", 1, 0, OBJFLAG_CCTV_BLIND, {{true, 400}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        alarmGasClockReset();
        g_CameraDamageDifficultyFactor = c.factor;
        CCTVRecord *cam = make<CCTVRecord>(PROPDEF_CCTV, 500, 0, 500);
        cam->base.flags = c.flags;
        cam->unkE8 = c.range;
        for (const Phase &ph : c.phases) {
            g_CurrentPlayer->prop->pos = ph.inView ? coord3d{{500, 0, 300}} : coord3d{{500, 0, 700}};
            for (s32 i = 0; i < ph.ticks; i++) {
                tick();
                cctvTick(cam->base.prop);
            }
        }
        EXPECT_EQ(alarmIsActive() != 0, c.alarm);
        if (c.alarm) {
            EXPECT_LT(cam->timer, 300);
        }
    }
}

TEST_F(Mechanisms, CameraHeadSweepsBetweenItsLimits) {
    CCTVRecord *cam = make<CCTVRecord>(PROPDEF_CCTV, 500, 0, 500);
    cam->base.flags = OBJFLAG_CCTV_BLIND;
    cam->unkCC.f = 1.0f;
    cam->unkD0.f = 0.0f;
    cam->unkDC.f = 0.01f;
    cam->unkD4 = 1;
    f32 last = cam->unkC8, topSpeed = 0.0f;
    s32 ticks = 0;
    while (cam->unkD4 == 1 && ticks < 1000) {
        tick();
        cctvTick(cam->base.prop);
        ASSERT_GE(cam->unkC8, last);
        topSpeed = fmaxf(topSpeed, cam->unkD8);
        last = cam->unkC8;
        ticks++;
    }
    EXPECT_EQ(cam->unkD4, 0);
    EXPECT_FLOAT_EQ(cam->unkC8, 1.0f);
    EXPECT_EQ(cam->unkD8, 0.0f);
    EXPECT_LE(topSpeed, 0.01f);
    // 1 radian at up to 0.01 a tick, accelerating and braking: over 100 ticks.
    EXPECT_GT(ticks, 100);
    EXPECT_LT(ticks, 140);
    // And back down to the low limit.
    while (cam->unkD4 == 0 && ticks < 2000) {
        tick();
        cctvTick(cam->base.prop);
        ticks++;
    }
    EXPECT_EQ(cam->unkD4, 1);
    EXPECT_FLOAT_EQ(cam->unkC8, 0.0f);
}

// An active gun at (500, 0, 100) facing +z.
AutogunRecord *activeGun(AutogunRecord *g) {
    g->is_active = 1;
    g->unkB8 = g->unkBC = g->unkC0 = -1;
    g->unk90 = g->unk9C = 0.0f;
    g->aimdist.f = 2000.0f;
    g->speed.f = 0.05f;
    g->unk88.f = 3.0f;
    g->unk8C.f = -3.0f;
    return g;
}

TEST_F(Mechanisms, AutogunFireRate) {
    struct Case {
        const char *rate;
        f32 delta;
        s32 frames, shots;
        f32 credit;
    } cases[] = {
        {nullptr, 1.0f, 60, 30, 2.0f}, // 30 a second of game time
        {"", 1.0f, 60, 30, 2.0f},
        {nullptr, 0.5f, 120, 30, 2.0f}, // 120 frames a second still fire 30 times
        {"60", 0.5f, 120, 120, 0.5f}, // every frame, with its fractional delta
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate ? c.rate : "unset");
        autogunResetForTest();
        if (c.rate) setenv("QV_AGRATE", c.rate, 1);
        else unsetenv("QV_AGRATE");
        AutogunRecord *g = activeGun(make<AutogunRecord>(PROPDEF_AUTOGUN, 500, 0, 100));
        g_GlobalTimerDelta = c.delta;
        f32 clock = 0.0f;
        for (s32 f = 0; f < c.frames; f++) {
            const s32 before = (s32)clock;
            clock += c.delta;
            g_ClockTimer = (s32)clock - before;
            g_GlobalTimer = (s32)clock;
            autogunTickFire(g->base.prop);
        }
        EXPECT_EQ(g->unkAC, c.shots);
        EXPECT_FLOAT_EQ(g_AutogunFire.fireDelta, c.credit);
    }
}

TEST_F(Mechanisms, AutogunHitsByAccumulatedChance) {
    struct Case {
        f32 dist;
        s32 every;
    } cases[] = {{100, 7}, {400, 13}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dist);
        explosionHitNotesResetForTest();
        AutogunRecord *g = activeGun(make<AutogunRecord>(PROPDEF_AUTOGUN, 500, 0, 100));
        g_CurrentPlayer->prop->pos = {{500, 0, 100 + c.dist}};
        std::vector<s32> hitShots;
        for (s32 f = 0; f < 120; f++) {
            g_ClockTimer = 2;
            g_GlobalTimer += 2;
            g->unkBC = g_GlobalTimer; // on target with a clear line this tick
            g_CurrentPlayer->damageshowtime = -1; // each hit's display has run out
            const s32 before = g_ExplosionHitNoteCount;
            autogunTickFire(g->base.prop);
            if (g_ExplosionHitNoteCount > before) hitShots.push_back(g->unkAC);
        }
        // A model without flash node A shoots on every other count only.
        ASSERT_GE(hitShots.size(), 3u);
        EXPECT_EQ(hitShots[0], 2 * c.every);
        EXPECT_EQ(hitShots[1] - hitShots[0], 2 * c.every);
        // The damage: the weapon's destruction amount x 0.125, from the gun's yaw.
        EXPECT_EQ(g_ExplosionHitNotes[0].owner, -1);
        EXPECT_NEAR(g_ExplosionHitNotes[0].dirz, 1.0f, 1e-5f);
        // While the damage display runs nothing accumulates.
        g_CurrentPlayer->damageshowtime = 5;
        const f32 acc = g->unkD4;
        g_GlobalTimer += 2;
        g->unkBC = g_GlobalTimer;
        autogunTickFire(g->base.prop);
        EXPECT_EQ(g->unkD4, acc);
        g_CurrentPlayer->damageshowtime = -1;
    }
}

TEST_F(Mechanisms, AutogunStaysWithinItsYawLimits) {
    AutogunRecord *g = make<AutogunRecord>(PROPDEF_AUTOGUN, 500, 0, 500);
    g->aimdist.f = 2000.0f;
    g->speed.f = 0.02f;
    g->unk88.f = 0.5f;
    g->unk8C.f = -0.5f;
    g->rot_related = g->unk90 = 0.0f;
    g->unkB8 = g->unkBC = -1;
    f32 worst = 0.0f;
    bool wasActive = false;
    for (s32 t = 0; t < 1200; t++) {
        const f32 a = t * 0.01f; // the player circles the gun
        g_CurrentPlayer->prop->pos = {{500 + 300 * sinf(a), 0, 500 + 300 * cosf(a)}};
        tick();
        autogunTickAim(g->base.prop);
        f32 off = g->unk90 > 3.14159265f ? g->unk90 - 6.2831855f : g->unk90;
        worst = fmaxf(worst, fabsf(off));
        wasActive |= g->is_active != 0;
    }
    // The turn profile brakes in whole steps: it may end a few of them past
    // the clamped target, never further.
    EXPECT_LE(worst, 0.5f + 0.01f);
    EXPECT_TRUE(wasActive);
    EXPECT_TRUE(g->base.flags & OBJFLAG_AUTOGUN_SEEN);
}

TEST_F(Mechanisms, AutogunComesOnTargetAndSpinsItsBarrel) {
    // The player 60 degrees off the rest yaw, a top speed that brings the gun
    // on target only after some 180 ticks.
    AutogunRecord *g = make<AutogunRecord>(PROPDEF_AUTOGUN, 500, 0, 500);
    g->aimdist.f = 1000.0f;
    g->speed.f = 0.004f;
    g->unk88.f = 3.0f;
    g->unk8C.f = -3.0f;
    g->rot_related = g->unk90 = 0.0f;
    g->unkB8 = g->unkBC = -1;
    g_CurrentPlayer->prop->pos = {{500 + 300 * sinf(1.0471976f), 20, 500 + 300 * cosf(1.0471976f)}};
    s32 firstActive = -1;
    for (s32 t = 1; t <= 400 && firstActive < 0; t++) {
        tick();
        autogunTickAim(g->base.prop);
        if (g->is_active) firstActive = t;
    }
    ASSERT_GT(firstActive, 150);
    EXPECT_EQ(g->unkB8, g_GlobalTimer);
    for (s32 t = 0; t < 100; t++) {
        tick();
        autogunTickAim(g->base.prop);
    }
    EXPECT_TRUE(g->is_active);
    EXPECT_FLOAT_EQ(g->unkB0, 0.5983986f);
    // Out of sight (the floor line no longer ends on the player's tile): the
    // aim holds for 120 ticks, then the barrel winds down.
    g_CurrentPlayer->prop->stan = nullptr;
    tick();
    autogunTickAim(g->base.prop);
    EXPECT_TRUE(g->is_active);
    for (s32 t = 0; t < 130; t++) {
        tick();
        autogunTickAim(g->base.prop);
    }
    EXPECT_FALSE(g->is_active);
    EXPECT_LT(g->unkB0, 0.5983986f);
}

TEST_F(Mechanisms, IdleSweepDrawsItsRestsFromTheGenerator) {
    AutogunRecord *g = make<AutogunRecord>(PROPDEF_AUTOGUN, 500, 0, 500);
    g->base.flags2 = OBJFLAG2_AUTOGUN_IDLE;
    u64 state = g_randomSeed;
    const f32 u = (f32)randomGetNextFrom(&state) / 4294967296.0f;
    const f32 u2 = (f32)randomGetNextFrom(&state) / 4294967296.0f;
    tick();
    autogunTickAim(g->base.prop);
    EXPECT_FLOAT_EQ(g->unk98, (1.0f + 39.0f * u) * 3.14159265f / 180.0f);
    EXPECT_FLOAT_EQ(g->rot_related, 6.2831855f * u2);
    EXPECT_EQ(g->is_active, 0);
    // Holding: the rests become the current aim, nothing is drawn.
    g->base.flags2 |= OBJFLAG2_AUTOGUN_HOLD;
    const u64 before = g_randomSeed;
    tick();
    autogunTickAim(g->base.prop);
    EXPECT_EQ(g_randomSeed, before);
    EXPECT_EQ(g->rot_related, g->unk90);
}

TEST_F(Mechanisms, DroneGunNeverFiresAndHidesItsFlashes) {
    AutogunRecord *g = activeGun(make<AutogunRecord>(PROPDEF_AUTOGUN, 500, 0, 100));
    g->base.flags = OBJFLAG_CCTV_DISABLED_OR_DRONE;
    for (s32 f = 0; f < 20; f++) {
        tick();
        autogunTickFire(g->base.prop);
    }
    EXPECT_EQ(g->unkAC, 0);
    EXPECT_EQ(g->unkC4, nullptr);
}

TEST_F(Mechanisms, TracerEveryFourthShot) {
    AutogunRecord *g = activeGun(make<AutogunRecord>(PROPDEF_AUTOGUN, 500, 0, 100));
    AutogunBeam beam = {};
    beam.age = -1;
    g->beam = &beam;
    g_CurrentPlayer->prop->pos = {{900, 0, 900}};
    for (s32 f = 0; f < 4; f++) {
        g_ClockTimer = 2;
        g_GlobalTimer += 2;
        autogunTickFire(g->base.prop);
        EXPECT_EQ(beam.age, f == 3 ? 0 : -1) << f;
    }
    EXPECT_EQ(beam.weaponnum, ITEM_FNP90);
    EXPECT_NEAR(beam.dir.z, 1.0f, 1e-5f);
    EXPECT_LE(beam.maxdist, 10000.0f);
    EXPECT_GE(beam.speed, 100.0f);
    EXPECT_LE(fabsf(beam.dist), beam.speed);
}

TEST(ChrlvQuery, AimToleranceAndPlaneTests) {
    struct Case {
        f32 dist, want;
    } cases[] = {{100, 0.25132743f}, {200, 0.25132743f}, {300, 0.14959966f}, {700, 0.07479983f},
                 {1600, 0.037623864f}, {5000, 0.018755777f}};
    for (const Case &c : cases)
        EXPECT_EQ(chrlvGetAimLimitAngle(c.dist * c.dist), c.want) << c.dist;
    const coord3d o = {{0, 0, 0}}, dir = {{0, 0, 1}};
    const coord3d near = {{9, 50, 200}}, far = {{11, 0, 200}}, behind = {{0, 0, -50}};
    EXPECT_TRUE(chrlvRayPassesNearPoint(&o, &dir, &near, 10));
    EXPECT_FALSE(chrlvRayPassesNearPoint(&o, &dir, &far, 10));
    EXPECT_FALSE(chrlvRayPassesNearPoint(&o, &dir, &behind, 10));
    const coord3d step = {{0, 0, 100}}, pad = {{50, 0, 150}};
    EXPECT_TRUE(chrlvIsArrivingLaterallyAtPos(&o, &step, &pad, 100));
    // Within range of the step's line and ahead, and the step reaches the
    // pad's box: arriving; a pad whose box the step does not reach: not.
    EXPECT_TRUE(chrlvIsArrivingLaterallyAtPos(&o, &step, &pad, 60));
    const coord3d beyond = {{50, 0, 200}};
    EXPECT_FALSE(chrlvIsArrivingLaterallyAtPos(&o, &step, &beyond, 60));
}

} // namespace
