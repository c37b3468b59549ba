// The first-person gun models: the model slot's wait and cancel, the
// keyframe sampler and its mirror image, the sway ring and the phase gap of
// the two guns, the trigger part and the bolt, the weapon field of view and
// the beam table.
#include "player/items_fixture.h"

#include "game/player/gunhand.h"
#include "game/player/gunmodel.h"
#include "port_settings.h"
#include "random.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>

namespace {

class GunModel : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        savedClock = g_ClockTimer;
        savedDelta = g_GlobalTimerDelta;
        savedSeed = g_randomSeed;
        savedFov = portFovLocal();
        savedWeaponFov = portWeaponFov();
        g_ClockTimer = 1;
        g_GlobalTimerDelta = 1.0f;
        gunModelTestReset();
        player *p = g_CurrentPlayer;
        for (int h = 0; h < 2; h++) {
            p->hands[h] = g_DefaultHandStateTemplate;
            p->ptr_hand_weapon_buffer[h] = nullptr;
            p->hand_invisible[h] = 0;
            p->hand_item[h] = ITEM_UNARMED;
            p->handmodelitem[h] = -1;
            p->lock_hand_model[h] = 0;
        }
    }
    void TearDown() override {
        g_ClockTimer = savedClock;
        g_GlobalTimerDelta = savedDelta;
        g_randomSeed = savedSeed;
        setFov(savedFov, savedWeaponFov);
        unsetenv("QV_HANDPOSEDBG");
        gunModelTestReset();
        ItemsTest::TearDown();
    }
    static void setFov(float fov, int weaponFov) {
        char text[32];
        snprintf(text, sizeof text, "%g", fov);
        videoSetDisplayOption("fov", text);
        videoSetDisplayOption("weapon_fov", weaponFov ? "1" : "0");
    }
    // The next uniform draw of the game's generator, without drawing it.
    static f32 peek(int ahead = 0) {
        u64 s = g_randomSeed;
        u32 v = 0;
        for (int i = 0; i <= ahead; i++) v = randomGetNextFrom(&s);
        return (f32)((double)v / 4294967296.0);
    }
    static hand &H(int h) { return g_CurrentPlayer->hands[h]; }

    s32 savedClock = 0;
    f32 savedDelta = 0.0f;
    u64 savedSeed = 0;
    float savedFov = 60.0f;
    int savedWeaponFov = 0;
};

TEST_F(GunModel, SwapWaitsThreeTicksFromAShownModelAndLoadsAtOnceFromNone) {
    player *p = g_CurrentPlayer;
    // From a shown pistol: hidden at -1, -2, -3, loaded on the third tick.
    p->hand_item[GUNRIGHT] = ITEM_WPPK;
    p->hand_invisible[GUNRIGHT] = 1;
    place_item_in_hand_swap_and_make_visible(GUNRIGHT, ITEM_TT33);
    int seen[4];
    for (int &s : seen) {
        s = p->hand_invisible[GUNRIGHT];
        used_to_load_1st_person_model_on_demand(GUNRIGHT);
    }
    EXPECT_EQ(seen[0], -1);
    EXPECT_EQ(seen[1], -2);
    EXPECT_EQ(seen[2], -3);
    EXPECT_EQ(seen[3], 1);
    EXPECT_EQ(p->hand_item[GUNRIGHT], ITEM_TT33);
    EXPECT_EQ(p->handmodelitem[GUNRIGHT], -1);
    // From an empty hand: at once.
    place_item_in_hand_swap_and_make_visible(GUNLEFT, ITEM_WPPK);
    used_to_load_1st_person_model_on_demand(GUNLEFT);
    EXPECT_EQ(p->hand_invisible[GUNLEFT], 1);
    EXPECT_EQ(p->hand_item[GUNLEFT], ITEM_WPPK);
    // Asking for the shown item during the wait cancels the swap.
    place_item_in_hand_swap_and_make_visible(GUNRIGHT, ITEM_WPPK);
    used_to_load_1st_person_model_on_demand(GUNRIGHT);
    place_item_in_hand_swap_and_make_visible(GUNRIGHT, ITEM_TT33);
    EXPECT_EQ(p->hand_invisible[GUNRIGHT], 1);
    EXPECT_EQ(p->hand_item[GUNRIGHT], ITEM_TT33);
    // The lock blocks both the request and the load.
    p->lock_hand_model[GUNRIGHT] = 1;
    place_item_in_hand_swap_and_make_visible(GUNRIGHT, ITEM_KNIFE);
    EXPECT_EQ(p->hand_invisible[GUNRIGHT], 1);
    p->hand_invisible[GUNRIGHT] = -3;
    used_to_load_1st_person_model_on_demand(GUNRIGHT);
    EXPECT_EQ(p->hand_invisible[GUNRIGHT], -3);
}

TEST_F(GunModel, ModelSharesOfTheHandBuffer) {
    struct Case {
        s32 item;
        u32 share;
    } cases[] = {{ITEM_WPPK, 30000}, {ITEM_WATCHLASER, 45008}, {ITEM_TRIGGER, 45008}, {ITEM_SUIT_LF_HAND, 48496}};
    for (const Case &c : cases) EXPECT_EQ(gunModelShare(c.item), c.share) << c.item;
    EXPECT_EQ(PLAYER_GUN_BUFFER_BYTES, 84000);
}

TEST_F(GunModel, SamplerHitsTheKeysAndEnds) {
    struct Case {
        const Weapon1PTransformKeyframe *keys;
        f32 t;
        s32 running;
        coord3d pos;
    } cases[] = {
        {grenadeThrowKeyframes, 0.0f, 1, {{0.0f, 0.0f, 0.0f}}},
        {grenadeThrowKeyframes, 4.0f, 1, {{10.0f, 12.5f, 17.5f}}},
        // The playable keys last 8 ticks; then the pose holds the last.
        {grenadeThrowKeyframes, 8.0f, 0, {{10.0f, 34.5f, 25.5f}}},
        {grenadeThrowKeyframes, 500.0f, 0, {{10.0f, 34.5f, 25.5f}}},
        {knifeSlash1Keyframes, 8.0f, 1, {{6.0f, -1.5f, 0.0f}}},
        {knifeSlash1Keyframes, 16.0f, 1, {{12.5f, -3.5f, 0.0f}}},
        {fistMeleeKeyframes1, 41.0f, 1, {{-28.0f, -4.0f, 2.0f}}},
        {fistMeleeKeyframes1, 42.0f, 0, {{0.0f, 0.0f, 0.0f}}},
    };
    for (const Case &c : cases) {
        Mtxf m;
        EXPECT_EQ(gunSample1PTransform(c.keys, c.t, &m, GUNRIGHT), c.running) << c.t;
        for (int i = 0; i < 3; i++) EXPECT_NEAR(m.m[3][i], c.pos.f[i], 1e-4f) << c.t << " axis " << i;
    }
}

TEST_F(GunModel, LeftHandPoseIsTheMirrorImage) {
    for (f32 t : {3.0f, 13.0f, 27.0f}) {
        Mtxf r, l;
        gunSample1PTransform(knifeSlash2Keyframes, t, &r, GUNRIGHT);
        gunSample1PTransform(knifeSlash2Keyframes, t, &l, GUNLEFT);
        // The position is mirrored in x; the rotation's quaternion has its x
        // and y negated, which flips the terms that mix z with x or y.
        EXPECT_NEAR(l.m[3][0], -r.m[3][0], 1e-4f) << t;
        EXPECT_NEAR(l.m[3][1], r.m[3][1], 1e-4f) << t;
        EXPECT_NEAR(l.m[3][2], r.m[3][2], 1e-4f) << t;
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) {
                const f32 sign = (i == 2) != (j == 2) ? -1.0f : 1.0f;
                EXPECT_NEAR(l.m[i][j], sign * r.m[i][j], 1e-4f) << t << " at " << i << "," << j;
            }
        }
    }
}

TEST_F(GunModel, BlendTargetsFollowTheSideSequence) {
    H(GUNRIGHT).weaponnum = ITEM_WPPK;  // Sway 1
    const f32 r0 = peek(0), r1 = peek(1), r4 = peek(4), r5 = peek(5), r6 = peek(6);
    bgunCalculateBlend(GUNRIGHT);
    EXPECT_EQ(H(GUNRIGHT).curblendpos, 1);
    EXPECT_FLOAT_EQ(H(GUNRIGHT).blendlook[2].x, (r0 - 0.5f) * 0.08f);
    EXPECT_FLOAT_EQ(H(GUNRIGHT).blendlook[2].y, (r1 - 0.5f) * 0.1f);
    EXPECT_FLOAT_EQ(H(GUNRIGHT).blendpos[2].x, r4 * 0.75f + 1.5f);
    EXPECT_FLOAT_EQ(H(GUNRIGHT).blendpos[2].y, r5 + 2.0f);
    EXPECT_FLOAT_EQ(H(GUNRIGHT).blendpos[2].z, (r6 - 0.5f) * 2.5f);
    // Sides 2, -1, -2, 1, 2; the x of a target drawn after a negative side
    // is on the left; the vertical scale flips each time.
    const s32 sides[] = {2, -1, -2, 1, 2};
    const bool left[] = {false, false, true, true, false};
    for (int i = 0; i < 5; i++) {
        if (i > 0) bgunCalculateBlend(GUNRIGHT);
        int k = (i + 2) % 4;
        EXPECT_EQ(H(GUNRIGHT).sideflag, sides[i]) << i;
        EXPECT_EQ(H(GUNRIGHT).blendpos[k].x < 0, left[i]) << i;
        EXPECT_FLOAT_EQ(H(GUNRIGHT).blendscale1, i % 2 == 0 ? -1.0f : 1.0f) << i;
    }
}

TEST_F(GunModel, TheTwoGunsKeepAPhaseGap) {
    struct Case {
        f32 before, after;
    } cases[] = {{0.05f, -0.1f}, {-0.05f, 0.1f}, {0.0f, 0.1f}, {0.7f, 0.5f}, {-0.3f, -0.3f}, {-0.9f, -0.5f}};
    player *p = g_CurrentPlayer;
    for (const Case &c : cases) {
        p->swayspeed = p->swayamp = 0.0f;
        p->syncchange = 0.0f;
        p->synccount = 0.0f;
        p->syncoffset = 0;
        p->gunsync = c.before;
        gunSetJarnWeaponSway(0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_FLOAT_EQ(p->gunsync, c.after) << c.before;
    }
    // Turn and pitch lag both guns.
    gunSetJarnWeaponSway(0.0f, 0.5f, 0.25f, -1.0f);
    for (const hand &h : p->hands) {
        EXPECT_FLOAT_EQ(h.weapon_theta_displacement, 1.75f);
        EXPECT_FLOAT_EQ(h.weapon_verta_displacement, -0.5f);
    }
    gunSetOffsetRelated(3.1415927f / 2);
    EXPECT_FLOAT_EQ(H(GUNLEFT).gunofs2_z, 5.0f);
}

TEST_F(GunModel, TriggerPartAndBolt) {
    struct Case {
        s32 item;
        f32 most;
    } cases[] = {{ITEM_WPPK, 0.17453294f}, {ITEM_WATCHLASER, 0.08726647f}};
    for (const Case &c : cases) {
        H(GUNRIGHT).weaponnum = c.item;
        H(GUNRIGHT).trigger_part_angle = 0.0f;
        gunRampTriggerPartAngle(GUNRIGHT, 1);
        EXPECT_FLOAT_EQ(H(GUNRIGHT).trigger_part_angle, 0.029088823f);
        for (int i = 0; i < 10; i++) gunRampTriggerPartAngle(GUNRIGHT, 1);
        EXPECT_FLOAT_EQ(H(GUNRIGHT).trigger_part_angle, c.most) << c.item;
        for (int i = 0; i < 20; i++) gunRampTriggerPartAngle(GUNRIGHT, 0);
        EXPECT_FLOAT_EQ(H(GUNRIGHT).trigger_part_angle, 0.0f);
    }
    // The PP7's bolt goes back 30 units in four ticks, then returns over six
    // while the magazine holds a round; an empty gun keeps it back.
    H(GUNRIGHT).weaponnum = ITEM_WPPK;
    H(GUNRIGHT).weapon_ammo_in_magazine = 1;
    gunStartBoltRecoil(GUNRIGHT);
    for (int i = 0; i < 4; i++) gunTickBoltRecoil(GUNRIGHT);
    EXPECT_FLOAT_EQ(H(GUNRIGHT).bolt_offset, 30.0f);
    EXPECT_EQ(H(GUNRIGHT).bolt_kick, 0);
    gunTickBoltRecoil(GUNRIGHT);
    EXPECT_FLOAT_EQ(H(GUNRIGHT).bolt_offset, 25.0f);
    H(GUNRIGHT).weapon_ammo_in_magazine = 0;
    gunTickBoltRecoil(GUNRIGHT);
    EXPECT_FLOAT_EQ(H(GUNRIGHT).bolt_offset, 25.0f);
}

TEST_F(GunModel, WeaponFieldOfView) {
    setFov(90.0f, 1);
    ASSERT_FLOAT_EQ(portFovDefault(), 90.0f);
    EXPECT_FLOAT_EQ(gunWeaponFovY(90.0f), 60.0f);
    EXPECT_NEAR(gunWeaponFovY(45.0f), (45.0f - 5.9f) * 54.1f / 84.1f + 5.9f, 1e-4f);
    EXPECT_NEAR(gunWeaponFovY(45.0f), 31.05f, 0.01f);
    EXPECT_FLOAT_EQ(gunWeaponFovY(5.0f), 5.0f);
    g_CurrentPlayer->fovy = 90.0f;
    EXPECT_NEAR(gunWeaponFovScale(), 1.0f / tanf(3.1415927f / 6), 1e-4f);
    // Off, or a default of 60: no correction.
    setFov(90.0f, 0);
    EXPECT_FLOAT_EQ(gunWeaponFovY(45.0f), 45.0f);
    EXPECT_FLOAT_EQ(gunWeaponFovScale(), 0.0f);
    setFov(60.0f, 1);
    g_CurrentPlayer->fovy = 60.0f;
    EXPECT_FLOAT_EQ(gunWeaponFovY(45.0f), 45.0f);
    EXPECT_FLOAT_EQ(gunWeaponFovScale(), 0.0f);
}

TEST_F(GunModel, BeamTable) {
    struct Case {
        s32 item;
        f32 dist;
        f32 length, speed, segment;
        f32 startLo, startHi;
    } cases[] = {
        {ITEM_LASER, 12000.0f, 10000.0f, 2500.0f, 3000.0f, -4000.0f, -1000.0f},
        {ITEM_LASER, 400.0f, 400.0f, 125.0f, 300.0f, -200.0f, -50.0f},
        {ITEM_LASER, 2000.0f, 2000.0f, 500.0f, 1200.0f, -800.0f, -200.0f},
        {ITEM_WPPK, 300.0f, 300.0f, 100.0f, 100.0f, -100.0f, 100.0f},
        {ITEM_WPPK, 2000.0f, 2000.0f, 400.0f, 400.0f, -400.0f, 400.0f},
        {ITEM_WPPK, 20000.0f, 10000.0f, 2000.0f, 2000.0f, -2000.0f, 2000.0f},
        {ITEM_WATCHLASER, 1000.0f, 300.0f, 1000.0f, 500.0f, 0.0f, 0.0f},
    };
    for (const Case &c : cases) {
        BeamRecord b = {};
        coord3d from = {{0.0f, 0.0f, 0.0f}}, to = {{0.0f, 0.0f, c.dist}};
        const f32 r = peek();
        CapBeamLengthAndDecideIfRendered(&b, c.item, &from, &to);
        EXPECT_FLOAT_EQ(b.unk1c, c.length) << c.item << " at " << c.dist;
        EXPECT_FLOAT_EQ(b.unk20, c.speed) << c.item << " at " << c.dist;
        EXPECT_FLOAT_EQ(b.unk24, c.segment) << c.item << " at " << c.dist;
        EXPECT_GE(b.unk28, c.startLo);
        EXPECT_LE(b.unk28, c.startHi);
        if (c.item == ITEM_LASER) {
            EXPECT_FLOAT_EQ(b.unk28, (-0.1f - 0.3f * r) * (c.dist > 10000.0f ? 10000.0f : c.dist < 500.0f ? 500.0f : c.dist));
        }
        EXPECT_FLOAT_EQ(b.delta.z, 1.0f);
        EXPECT_EQ(b.unk00, 0);
        EXPECT_EQ(b.item_id, c.item);
    }
    // A tracer whose random start lands past its length is finished at once.
    while (peek() < 0.8f) randomGetNext();
    BeamRecord b = {};
    coord3d from = {{0.0f, 0.0f, 0.0f}}, to = {{0.0f, 50.0f, 0.0f}};
    CapBeamLengthAndDecideIfRendered(&b, ITEM_WPPK, &from, &to);
    EXPECT_EQ(b.unk00, -1);
    gunAdvanceBeamTimer(&b);
    EXPECT_EQ(b.unk00, -1);
    // A live beam counts its ticks and ends at its length.
    BeamRecord w = {};
    coord3d far = {{0.0f, 0.0f, 1000.0f}};
    CapBeamLengthAndDecideIfRendered(&w, ITEM_WATCHLASER, &from, &far);
    gunAdvanceBeamTimer(&w);
    EXPECT_EQ(w.unk00, -1);  // 1000 per tick against a length of 300
}

TEST_F(GunModel, HandPoseDebugLineAndInvalidPosesStay) {
    setenv("QV_HANDPOSEDBG", "1", 1);
    PortHandPose pose = {};
    matrix_4x4_set_identity(&pose.prev);
    matrix_4x4_set_identity(&pose.cur);
    pose.cur.m[3][1] = 8.0f;
    pose.vprev = 0;
    pose.vcur = 1;
    H(GUNRIGHT).pose_mtx.m[3][1] = 3.0f;
    testing::internal::CaptureStdout();
    portHandPosePresent(GUNRIGHT, &pose);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(H(GUNRIGHT).pose_mtx.m[3][1], 3.0f);
    EXPECT_EQ(out.rfind("qv: handpose: p0 state=0 f890=0 field=1 phase=", 0), 0u) << out;
    EXPECT_NE(out.find(" v=01 ty prev=0.000 cur=8.000 -> out=3.000\n"), std::string::npos) << out;
}

}  // namespace

// The weapon field of view's clear-line test for launches, on one room of
// floor 0..1000 with walls all round.
#include "level/stan_fixture.h"
#include "prop/prop_fixture.h"

namespace {

class GunFovClear : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pool.ok());
        stanBindOneRoom(stan);
        PropRecord *prop = testPlayerAt({{500.0f, 0.0f, 500.0f}});
        prop->stan = stan.at(0);
    }
    void TearDown() override { reset_play_data_ptrs(); }
    ScopedPropPool pool{4};
    StanFile stan;
};

TEST_F(GunFovClear, FractionOfTheClearLineAndNoTraceLeft) {
    struct Case {
        coord3d from, to;
        f32 want;
    } cases[] = {
        {{{500.0f, 50.0f, 500.0f}}, {{800.0f, 50.0f, 500.0f}}, 1.0f},
        // The wall at x 1000 halfway along, less 2 units of the 1000.
        {{{500.0f, 50.0f, 500.0f}}, {{1500.0f, 50.0f, 500.0f}}, 0.5f - 2.0f / 1000.0f},
        // The first leg from the player already leaves the room.
        {{{1200.0f, 50.0f, 500.0f}}, {{1300.0f, 50.0f, 500.0f}}, 0.0f},
    };
    for (const Case &c : cases) {
        stanSavedColl_someMin = 123.0f;
        stanSavedColl_valid = 7;
        stanSavedColl_pointI = 9;
        stanSavedColl_tile = nullptr;
        g_portBlockSrc = 99;
        g_portBlockRoomCount = 3;
        EXPECT_NEAR(gunWeaponFovClearFrac(&c.from, &c.to), c.want, 1e-3f) << c.to.x;
        EXPECT_EQ(stanSavedColl_someMin, 123.0f);
        EXPECT_EQ(stanSavedColl_valid, 7);
        EXPECT_EQ(stanSavedColl_pointI, 9);
        EXPECT_EQ(stanSavedColl_tile, nullptr);
        EXPECT_EQ(g_portBlockSrc, 99);
        EXPECT_EQ(g_portBlockRoomCount, 3);
        // The player's own collision is back on.
        EXPECT_EQ(g_CurrentPlayer->collisionenabled, 1);
    }
    // Without a floor tile there is no clear line.
    g_CurrentPlayer->prop->stan = nullptr;
    EXPECT_EQ(gunWeaponFovClearFrac(&cases[0].from, &cases[0].to), 0.0f);
}

}  // namespace
