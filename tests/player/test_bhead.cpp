// Head bob and breathing on the cartridge's gait records: the per-stage
// set-up (multipliers, standing height, the first idle pose's draws), the
// root-motion sum that stops at a record's last frame, idle blends, the
// walking damping, walk to run keeping the phase, the ground speed a cycle
// gives, frame pacing, zoom steadiness, head roll off and the view rows.
#include "model/model_fixture.h"
#include "player/gait_table.h"
#include "player/one_player.h"

#include "game/core/frametiming.h"
#include "game/core/viewport.h"
#include "game/level/lvl.h"
#include "game/model/animtable.h"
#include "game/player/bhead.h"
#include "game/player/player.h"
#include "random.h"
#include "romdata.h"
#include "testcart_anims.h"

#include <cmath>
#include <math.h>
#include <string>
#include <stdlib.h>
#include <string.h>

namespace {

player sPlayer;

class Bhead : public ModelCart {
protected:
    void SetUp() override {
        ModelCart::SetUp();
        if (HasFatalFailure()) return;
        gaitTable.install();
        onePlayer.install(&sPlayer);
        savedDelta = g_GlobalTimerDelta;
        savedClock = g_ClockTimer;
        savedSeed = g_randomSeed;
        g_GlobalTimerDelta = 1;
        g_ClockTimer = 1;
        bheadTestReset();
        sets_a_bunch_of_JARNdata_values_to_default();
    }
    void TearDown() override {
        unsetenv("QV_TICKHZ");
        portTickResetForTest();
        bheadTestReset();
        onePlayer.restore();
        g_GlobalTimerDelta = savedDelta;
        g_ClockTimer = savedClock;
        g_randomSeed = savedSeed;
        gaitTable.restore();
        ModelCart::TearDown();
    }
    static f32 walkMultiplier() { return 18 * TC_ANIM_GAIT_DZ * 0.1f / 17.5f; }
    static f32 runMultiplier() { return 10 * TC_ANIM_GAIT_DZ * 0.1f / 9.5f; }

    GaitTable gaitTable;
    OnePlayer onePlayer;
    s32 savedClock = 1;
    f32 savedDelta = 1;
    u64 savedSeed = 0;
};

TEST_F(Bhead, StageSetUpComputesTheMultipliersAndDrawsTheFirstIdlePose) {
    EXPECT_NEAR(g_JarnMoveAnimationSetup[0].speedMultiplier, walkMultiplier(), 1e-5);
    EXPECT_NEAR(g_JarnMoveAnimationSetup[1].speedMultiplier, runMultiplier(), 1e-5);
    EXPECT_FLOAT_EQ(sPlayer.standheight, 168.0f);
    EXPECT_EQ(sPlayer.headanim, 0);
    EXPECT_FLOAT_EQ(sPlayer.headdamp, 0.93f);
    EXPECT_FLOAT_EQ(bheadGetCycleFrame(), 9.5f);
    // The first idle pose: four draws, look x, up x, look y, up z.
    u64 state = savedSeed;
    g_randomSeed = savedSeed;
    sPlayer.standcnt = 0;
    bheadUpdateIdleRoll();
    f32 u[4];
    for (f32 &v : u) v = (f32)(randomGetNextFrom(&state) >> 8) / 16777216.0f;
    EXPECT_FLOAT_EQ(sPlayer.standlook[0].x, (u[0] - 0.5f) * 0.02f);
    EXPECT_FLOAT_EQ(sPlayer.standup[0].x, (u[1] - 0.5f) * 0.02f);
    EXPECT_FLOAT_EQ(sPlayer.standlook[0].y, u[2] * -0.01f);
    EXPECT_FLOAT_EQ(sPlayer.standup[0].z, u[3] * 0.01f);
    EXPECT_EQ(sPlayer.standcnt, 1);
}

TEST_F(Bhead, RootMotionSumStopsAtTheRecordsLastFrame) {
    coord3d sum;
    bheadSumAnimRootMotion(TC_ANIM_GAIT_RUN_AT, 0, 40, &sum);
    EXPECT_FLOAT_EQ(sum.z, (f32)(TC_ANIM_GAIT_FRAMES * TC_ANIM_GAIT_DZ));
    bheadSumAnimRootMotion(TC_ANIM_WALK_AT, 9, 27, &sum);  // ten frames only
    EXPECT_FLOAT_EQ(sum.z, (f32)(1 * TC_ANIM_WALK_DZ));
    bheadSumAnimRootMotion(TC_ANIM_WALK_AT, 0, 27, &sum);
    EXPECT_FLOAT_EQ(sum.z, (f32)(TC_ANIM_WALK_FRAMES * TC_ANIM_WALK_DZ));
}

TEST_F(Bhead, IdleBlendsTakeOneHundredTwentyTicksAndLessWhenBreathing) {
    const struct {
        f32 breathing;
        int ticks;
    } rows[] = {{0.0f, 120}, {1.0f, 30}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.breathing);
        sPlayer.standfrac = 0;
        sPlayer.jarnbreathing = r.breathing;
        const s32 c = sPlayer.standcnt;
        // Whole ticks of 1/120 summed in float land within a hair of 1.
        for (int t = 1; t < r.ticks; t++) jarnviewMoveAnimationTick(0, 0, 0);
        EXPECT_EQ(sPlayer.standcnt, c);
        jarnviewMoveAnimationTick(0, 0, 0);
        if (sPlayer.standcnt == c) jarnviewMoveAnimationTick(0, 0, 0);
        EXPECT_EQ(sPlayer.standcnt, 1 - c);
        EXPECT_FLOAT_EQ(sPlayer.headdamp, 0.99f);
    }
}

TEST_F(Bhead, WalkingDampsAtPointNineNineThenPointNineThree) {
    for (int t = 1; t <= 62; t++) {
        jarnviewMoveAnimationTick(1.0f, 1.0f, 0);
        EXPECT_FLOAT_EQ(sPlayer.headdamp, t < 60 ? 0.99f : 0.93f) << t;
    }
    // Changing the damping keeps the lag outputs where they were.
    sPlayer.headlooksum = {{0.5f, 0.2f, 90.0f}};
    sPlayer.headdamp = 0.99f;
    const f32 before = sPlayer.headlooksum.z * (1 - 0.99f);
    bheadSetdamp(0.93f);
    EXPECT_NEAR(sPlayer.headlooksum.z * (1 - 0.93f), before, 1e-4);
    // Standing still again resets the walking time.
    jarnviewMoveAnimationTick(0, 0, 0);
    EXPECT_EQ(sPlayer.headwalkingtime60, 0);
}

TEST_F(Bhead, WalkToRunKeepsThePhase) {
    const init_jarn_anim_unk &W = g_JarnMoveAnimationSetup[0], &R = g_JarnMoveAnimationSetup[1];
    bheadAdjustAnimation(1.0f);
    EXPECT_EQ(sPlayer.headanim, 0);
    // Halfway through the walk cycle.
    const f32 half = W.loopframe + 0.5f * (W.endframe - W.loopframe);
    while (bheadGetCycleFrame() < half - 0.01f || bheadGetCycleFrame() > half + 0.01f) {
        bheadAdjustAnimation(1.0f);
        bheadUpdate(1.0f, 0);
        if (sPlayer.headwalkingtime60 > 1000) break;
        if (bheadGetCycleFrame() > half && bheadGetCycleFrame() < half + 1.0f) break;
    }
    const f32 t = (bheadGetCycleFrame() - W.loopframe) / (W.endframe - W.loopframe);
    bheadAdjustAnimation(2.0f);
    EXPECT_EQ(sPlayer.headanim, 1);
    EXPECT_NEAR(bheadGetCycleFrame(), R.loopframe + t * (R.endframe - R.loopframe), 1e-4);
    EXPECT_NEAR(bheadGetCycleSpeed(), 2.0f * 0.5f, 1e-5);  // the run row's own speed
    // The run bound (100 x R) leaves the choice alone.
    bheadAdjustAnimation(1000.0f);
    EXPECT_EQ(sPlayer.headanim, 1);
    bheadAdjustAnimation(0.5f);
    EXPECT_EQ(sPlayer.headanim, 0);
}

TEST_F(Bhead, FullStickGroundSpeedIsHalfTheRunMultiplierTimesTheForwardSpeed) {
    // The cycle plays at f x R / row x 0.5 frames a tick; each frame carries
    // the record's step, which the row's multiplier (summed from its
    // fractional loop frame) slightly overstates.
    const f32 forwards[] = {1.08f, 1.35f, 0.5f, 2.0f};
    for (f32 f : forwards) {
        SCOPED_TRACE(f);
        for (int t = 0; t < 400; t++) jarnviewMoveAnimationTick(f, f, 0);
        const f32 row = g_JarnMoveAnimationSetup[sPlayer.headanim].speedMultiplier;
        const f32 perFrame = TC_ANIM_GAIT_DZ * 0.1f;
        // The model's loop restarts at the (fractional) loop frame: the part
        // of a key frame the wrap cuts through carries less, so the ground
        // falls a little short of the record's step, more the faster it wraps.
        const f32 want = 0.5f * runMultiplier() * f * (perFrame / row) * sPlayer.headamplitude;
        EXPECT_LE(sPlayer.headpos.z, want * 1.001f);
        EXPECT_GE(sPlayer.headpos.z, want * 0.92f);
        // The cartridge's height wave (38 to 62 at a tenth) bobs about the stand.
        EXPECT_NEAR(sPlayer.headpos.y, 168.0f, 1.3f);
    }
}

// The gait model's height wave and head-joint turn sway a walking head; a
// death animation turns the look to the dying head's.
TEST_F(Bhead, AWalkBobsAndTurnsTheHeadAndADeathMovesTheLook) {
    f32 lo = 1e9f, hi = -1e9f, lookX = 0, headLo = 1e9f, headHi = -1e9f;
    for (int t = 0; t < 240; t++) {
        jarnviewMoveAnimationTick(1.0f, 1.0f, 0);
        if (t < 90) continue;
        lo = fminf(lo, sPlayer.headpos.y);
        hi = fmaxf(hi, sPlayer.headpos.y);
        headLo = fminf(headLo, sPlayer.jarnheadmatrices[BHEAD_GAIT_HEAD].m[3][1]);
        headHi = fmaxf(headHi, sPlayer.jarnheadmatrices[BHEAD_GAIT_HEAD].m[3][1]);
        lookX = fmaxf(lookX, fabsf(sPlayer.headlook.x));
        // The root goes back under the origin every frame.
        EXPECT_NEAR(sPlayer.jarnheadmatrices[2].m[3][0], 0.0f, 1e-3f) << t;
    }
    // The head matrix spans the wave's 24 units at a tenth; the lag keeps part.
    EXPECT_NEAR(headHi - headLo, 2.4f, 0.05f);
    EXPECT_GT(hi - lo, 0.2f);
    EXPECT_LT(hi - lo, 2.4f);
    EXPECT_GT(lookX, 0.01f);

    // A death: the look eases to the head matrix's third row.
    const s32 *d = g_jarnviewJarnDeathAnimations;
    // One of the cartridge's still records (no root stream), whose head
    // joint holds a fixed turn.
    while (*d && ((const ModelAnimation *)(ptr_animation_table + *d))->unk0C != 0) d++;
    ASSERT_NE(*d, 0);
    sPlayer.jarndead = 1;
    sPlayer.startnewjarndie = 0;
    bheadStartDeathAnimation((u32)*d, 0, 0.0f, 1.0f);
    const coord3d before = sPlayer.headlook;
    for (int t = 0; t < 120; t++) jarnviewMoveAnimationTick(0, 0, 0);
    const Mtxf &h = sPlayer.jarnheadmatrices[BHEAD_GAIT_HEAD];
    coord3d T = {{h.m[2][0], h.m[2][1], h.m[2][2]}};
    const f32 len = sqrtf(T.x * T.x + T.y * T.y + T.z * T.z);
    for (f32 &v : T.f) v /= len;
    for (int i = 0; i < 3; i++) EXPECT_NEAR(sPlayer.headlook.f[i], T.f[i], 0.02f) << i;
    const f32 dx = sPlayer.headlook.x - before.x, dy = sPlayer.headlook.y - before.y;
    EXPECT_GT(sqrtf(dx * dx + dy * dy), 0.1f);
    sPlayer.jarndead = 0;
}

TEST_F(Bhead, ThirtyHertzFramesCoverSixtyHertzGround) {
    auto ground = [&](const char *hz, f32 delta, int frames) {
        if (hz) setenv("QV_TICKHZ", hz, 1);
        else unsetenv("QV_TICKHZ");
        portTickResetForTest();
        bheadTestReset();
        memset(&sPlayer, 0, sizeof sPlayer);
        sets_a_bunch_of_JARNdata_values_to_default();
        g_GlobalTimerDelta = delta;
        g_ClockTimer = (s32)delta;
        f32 z = 0;
        for (int i = 0; i < frames; i++) {
            jarnviewMoveAnimationTick(1.08f, 1.08f, 0);
            z += sPlayer.headpos.z * g_GlobalTimerDelta;
        }
        return z;
    };
    const f32 at60 = ground(nullptr, 1.0f, 240);
    const f32 at30 = ground(nullptr, 2.0f, 120);
    // The lag's first ticks counted twice, and two ticks a frame wrap the
    // model's cycle a step later.
    EXPECT_NEAR(at30, at60, at60 * 0.02f);
    const f32 smooth60 = ground("120", 0.5f, 480);
    const f32 smooth30 = ground("120", 2.0f, 120);
    EXPECT_NEAR(smooth30, at60, at60 * 0.02f);
    EXPECT_NEAR(smooth60, at60, at60 * 0.01f);
    // A frame of no ticks moves nothing and changes no lag.
    const coord3d sum = sPlayer.headpossum;
    g_GlobalTimerDelta = 0;
    g_ClockTimer = 0;
    jarnviewMoveAnimationTick(1.08f, 1.08f, 0);
    EXPECT_EQ(sPlayer.headpossum.z, sum.z);
    EXPECT_EQ(sPlayer.headpos.z * g_GlobalTimerDelta, 0.0f);
}

// A dead player's fall ends on every death animation of the list, at a
// quarter of a frame per tick, and at once on a record that cannot be
// played (one the cartridge does not hold), so the death sequence goes on.
TEST_F(Bhead, EveryDeathAnimationEndsAndAnUnplayableOneAtOnce) {
    sPlayer.jarndead = 1;
    sPlayer.startnewjarndie = 0;
    for (const s32 *d = g_jarnviewJarnDeathAnimations; *d; d++) {
        SCOPED_TRACE(*d);
        const ModelAnimation *a = (const ModelAnimation *)(ptr_animation_table + *d);
        const bool playable = a->unk04 > 0 && (uintptr_t)a->bitDescriptors >= ROMDATA_ANIM_DATA_BYTES &&
                              (uintptr_t)a->bitStream >= ROMDATA_ANIM_DATA_BYTES;
        bheadStartDeathAnimation((u32)*d, 0, 0.0f, 1.0f);
        EXPECT_EQ(sPlayer.headanim, -1);
        EXPECT_EQ(bheadDeathAnimFinished(), playable ? 0 : 1);
        const s32 limit = playable ? 4 * (s32)a->unk04 + 8 : 0;
        s32 ticks = 0;
        while (!bheadDeathAnimFinished() && ticks < limit) {
            jarnviewMoveAnimationTick(0.0f, 0.0f, 0.0f);
            ticks++;
        }
        EXPECT_TRUE(bheadDeathAnimFinished()) << ticks << " ticks";
        if (playable) {
            EXPECT_GE(ticks, 4 * ((s32)a->unk04 - 1) - 1);
        }
    }
    sPlayer.jarndead = 0;
}

TEST_F(Bhead, ViewRowsFollowTheYawAndPitch) {
    const struct {
        f32 theta, verta;
    } rows[] = {{0, 0}, {90, 0}, {200, 30}, {45, -60}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.theta);
        sets_a_bunch_of_JARNdata_values_to_default();
        sPlayer.resetheadrot = 0;
        sPlayer.headlooksum = {{0, 0, 1 / (1 - 0.93f)}};
        sPlayer.headupsum = {{0, 1 / (1 - 0.93f), 0}};
        sPlayer.vv_theta = r.theta;
        sPlayer.vv_verta = r.verta;
        jarnviewMoveAnimationTick(0, 0, 0);
        const f32 t = r.theta * 0.017453292f, v = r.verta * 0.017453292f;
        const coord3d &a = sPlayer.collision_info.applied_view;
        EXPECT_NEAR(a.x, -sinf(t) * cosf(v), 0.02f);
        EXPECT_NEAR(a.y, sinf(v), 0.02f);
        EXPECT_NEAR(a.z, cosf(t) * cosf(v), 0.02f);
        const coord3d &u = sPlayer.collision_info.applied_view2;
        EXPECT_NEAR(u.x * a.x + u.y * a.y + u.z * a.z, 0.0f, 1e-3);
        EXPECT_GT(u.y, 0.0f);
    }
}

TEST_F(Bhead, BreathingValueFollowsTheCycle) {
    sPlayer.jarnbreathing = 0.4f;
    bheadAdjustAnimation(0);  // standing: the cycle stops
    EXPECT_FLOAT_EQ(bheadGetBreathingValue(), 0.4f * 0.0125f + 1.0f / 240.0f);
    bheadAdjustAnimation(1.0f);
    const f32 c = bheadGetCycleSpeed() / (27.0f - 9.5f);
    EXPECT_FLOAT_EQ(bheadGetBreathingValue(), c > 0.4f * 0.0125f + 1.0f / 240.0f ? c : 0.4f * 0.0125f + 1.0f / 240.0f);
    sPlayer.headanim = -1;
    EXPECT_FLOAT_EQ(bheadGetBreathingValue(), 0.0f);
}

}  // namespace

namespace {

TEST_F(Bhead, ACycleWithoutForwardMotionStaysStillAndSaysSoOnce) {
    const init_jarn_anim_unk saved = g_JarnMoveAnimationSetup[0];
    g_JarnMoveAnimationSetup[0].anim_id = TC_ANIM_TURN_AT;  // no forward root motion
    sets_a_bunch_of_JARNdata_values_to_default();
    EXPECT_EQ(g_JarnMoveAnimationSetup[0].speedMultiplier, 0.0f);
    ::testing::internal::CaptureStdout();
    // Standing keeps the walk row, whose speed would be 0 / 0.
    for (int t = 0; t < 5; t++) jarnviewMoveAnimationTick(0, 0, 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(bheadGetCycleSpeed(), 0.0f);
    EXPECT_TRUE(std::isfinite(sPlayer.headpos.z));
    EXPECT_EQ(sPlayer.headpos.z, 0.0f);
    EXPECT_EQ(out, "qv: headbob: gait record 0x214 has no forward root motion - the cycle stays still\n");
    g_JarnMoveAnimationSetup[0] = saved;
}

}  // namespace

extern s32 s_CfgScopeSteady, s_CfgNoHeadRoll;

namespace {

TEST_F(Bhead, ANarrowViewWithScopeSteadyDoesNotSwayAndHeadRollOffKeepsTheUpLevel) {
    const s32 savedSteady = s_CfgScopeSteady, savedRoll = s_CfgNoHeadRoll;
    const f32 savedFov = viGetFovY();
    // Sway the head first: a tilted look and up.
    sPlayer.resetheadrot = 0;
    sPlayer.headdamp = 0.93f;
    const coord3d tiltedLook = {{0.2f, 0.1f, 0.97f}}, tiltedUp = {{0.1f, 0.99f, 0.05f}};
    auto tilt = [&] {
        for (int i = 0; i < 3; i++) {
            sPlayer.headlooksum.f[i] = tiltedLook.f[i] / (1 - 0.93f);
            sPlayer.headupsum.f[i] = tiltedUp.f[i] / (1 - 0.93f);
        }
        sPlayer.headdamp = 0.93f;
    };
    s_CfgScopeSteady = 1;
    s_CfgNoHeadRoll = 0;
    viSetFovY(20.0f);
    tilt();
    jarnviewMoveAnimationTick(0, 0, 0);
    EXPECT_FLOAT_EQ(sPlayer.headlook.x, 0.0f);
    EXPECT_FLOAT_EQ(sPlayer.headlook.z, 1.0f);
    EXPECT_FLOAT_EQ(sPlayer.headup.y, 1.0f);
    EXPECT_FLOAT_EQ(sPlayer.headup.z, 0.0f);
    // Head roll off: the up direction is the world's up made square to the look.
    s_CfgScopeSteady = 0;
    s_CfgNoHeadRoll = 1;
    viSetFovY(60.0f);
    tilt();
    const s32 cnt = sPlayer.standcnt;
    const f32 frac = sPlayer.standfrac;
    jarnviewMoveAnimationTick(0, 0, 0);
    const coord3d &L = sPlayer.headlook, &U = sPlayer.headup;
    EXPECT_NEAR(L.x * U.x + L.y * U.y + L.z * U.z, 0.0f, 1e-5);
    EXPECT_NEAR(U.x * U.x + U.y * U.y + U.z * U.z, 1.0f, 1e-5);
    EXPECT_NEAR(U.x * L.z - U.z * L.x, 0.0f, 1e-5);  // no roll about the look
    EXPECT_EQ(sPlayer.standcnt, cnt);  // no idle roll either
    EXPECT_EQ(sPlayer.standfrac, frac);
    s_CfgScopeSteady = savedSteady;
    s_CfgNoHeadRoll = savedRoll;
    viSetFovY(savedFov);
}

}  // namespace
