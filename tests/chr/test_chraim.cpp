// Aiming: the pitch split between back and shoulders, the aim height at the
// player by each spread formula with its draws taken from the generator in
// order, level aim, forward aim, the twist limits with and without a
// mirrored animation, an unseen player, the sway by character number, and
// the weapon heading by state.
#include "chr/chrfire_fixture.h"

#include <math.h>

#include "game/model/modelinst.h"

namespace {

#define PI_F 3.1415927f

// The game's atan2f answers in [0, 2pi); the aim takes angles into (-pi, pi].
f32 wrapPi(f32 a) {
    return a > PI_F ? a - 2.0f * PI_F : a;
}

class ChrAim : public ChrCombat {
  protected:
    void SetUp() override {
        ChrCombat::SetUp();
        if (HasFatalFailure()) return;
        row = {};
        row.max_up = 0.5f;
        row.max_down = -0.4f;
        row.max_left = 0.3f;
        row.max_right = -0.1f;
        row.free_arm_frac_up = 0.5f;
        row.free_arm_frac_down = 0.25f;
    }
    static void attack(ChrRecord *c, u32 type, weapon_firing_animation_table *r = nullptr) {
        c->actiontype = ACT_ATTACK;
        memset(&c->act_attack, 0, sizeof c->act_attack);
        c->act_attack.attacktype = type;
        c->act_attack.animfloats = r;
    }
    weapon_firing_animation_table row = {};
};

// A pitch beyond the row's range goes to the back; a shoulder without a
// weapon follows by the row's share; without a row the pitch is used whole.
TEST_F(ChrAim, PitchSplitsBetweenBackAndShoulders) {
    ChrRecord *c = spawn(500.0f, 500.0f);
    ASSERT_NE(c, nullptr);
    struct Case {
        bool withRow;
        s32 left, right;
        f32 pitch, rshoulder, lshoulder, back;
    } const cases[] = {
        {true, 0, 1, 0.3f, 0.3f, 0.15f, 0.0f},    {true, 1, 1, 0.3f, 0.3f, 0.3f, 0.0f},
        {true, 1, 0, 0.3f, 0.15f, 0.3f, 0.0f},    {true, 0, 1, 0.8f, 0.5f, 0.25f, 0.3f},
        {true, 0, 1, -0.6f, -0.4f, -0.1f, -0.2f}, {false, 0, 1, 0.8f, 0.8f, 0.0f, 0.0f},
        {false, 1, 0, -0.6f, 0.0f, -0.6f, 0.0f},
    };
    for (const auto &k : cases) {
        chrlvUpdateAimendbackShoulders(c, k.withRow ? &row : nullptr, k.left, k.right, k.pitch);
        EXPECT_FLOAT_EQ(c->aimendrshoulder, k.rshoulder) << k.pitch << " row " << k.withRow;
        EXPECT_FLOAT_EQ(c->aimendlshoulder, k.lshoulder) << k.pitch << " row " << k.withRow;
        EXPECT_NEAR(c->aimendback, k.back, 1e-6f) << k.pitch << " row " << k.withRow;
    }
}

// Each aim-height formula at the player takes its own draws in order: the
// pitch toward the chosen height and the generator's state afterwards both
// follow from the draws; a level-aim target draws the same and aims level.
TEST_F(ChrAim, AimHeightFormulasTakeTheirDrawsInOrder) {
    ChrRecord *c = spawn(500.0f, 100.0f);
    ASSERT_NE(c, nullptr);
    const f32 h = 160.0f; // the fixture player's eye height
    // Seeds whose first draw is, and is not, a multiple of 3.
    u64 third = 0, other = 0, s = RANDOM_INITIAL_STATE;
    for (s32 i = 0; i < 64 && (!third || !other); i++) {
        const u32 d = draws(s, 1)[0];
        if (d % 3 == 0 && !third) third = s;
        if (d % 3 != 0 && !other) other = s;
        g_randomSeed = s;
        randomGetNext();
        s = g_randomSeed;
    }
    ASSERT_TRUE(third && other);
    typedef f32 (*Formula)(f32 w, f32 h, f32 k, const std::vector<u32> &d);
    struct Case {
        const char *what;
        u32 flags, attacktype;
        f32 dist, w, k;
        u64 seed;
        s32 used;
        Formula dy;
    } const cases[] = {
        {"far, a third", 0, 0, 1100.0f, 0.0f, 1.0f, third, 2,
         [](f32 w, f32 h, f32 k, const std::vector<u32> &d) {
             return w + h * (0.05f + 0.1f * k * unit(d[1]));
         }},
        {"far, not a third", 0, 0, 1100.0f, 0.0f, 1.0f, other, 2,
         [](f32 w, f32 h, f32 k, const std::vector<u32> &d) {
             return w - h * (0.05f + 0.55f * k * unit(d[1]));
         }},
        {"near, far below", 0, 0, 300.0f, 240.0f, 1.0f, third, 1,
         [](f32 w, f32 h, f32 k, const std::vector<u32> &d) {
             return w - h * (0.55f + 0.1f * k * unit(d[0]));
         }},
        {"near, level", 0, 0, 300.0f, 40.0f, 0.2f, other, 1,
         [](f32 w, f32 h, f32 k, const std::vector<u32> &d) {
             return w - h * (0.15f + 0.1f * k * unit(d[0]));
         }},
        {"near, between", 0, 0, 300.0f, 120.0f, 1.0f, third, 1,
         [](f32, f32 h, f32 k, const std::vector<u32> &d) { return h * (0.1f * k * unit(d[0]) - 0.05f); }},
        {"no blood, close, far below", CHRSTART_FORCENOBLOOD, 0, 100.0f, 330.0f, 1.0f, other, 1,
         [](f32 w, f32 h, f32 k, const std::vector<u32> &d) {
             return w - h * (0.55f + 0.1f * k * unit(d[0]));
         }},
        {"no blood, close, level", CHRSTART_FORCENOBLOOD, 0, 200.0f, 40.0f, 1.0f, third, 1,
         [](f32 w, f32 h, f32 k, const std::vector<u32> &d) {
             return w - h * (0.15f + 0.1f * k * unit(d[0]));
         }},
        {"no blood, close, between", CHRSTART_FORCENOBLOOD, 0, 200.0f, 120.0f, 0.2f, other, 1,
         [](f32, f32, f32 k, const std::vector<u32> &d) { return 40.0f * (1.0f + 0.1f * k * unit(d[0])); }},
        {"no blood, beyond 400", CHRSTART_FORCENOBLOOD, 0, 500.0f, 0.0f, 1.0f, third, 1,
         [](f32 w, f32 h, f32 k, const std::vector<u32> &d) {
             return w + h * (0.025f - 0.05f * k * unit(d[0]));
         }},
        {"level bit", 0, ATTACKTYPE_JARN | CHR_AIM_LEVEL_BIT, 1100.0f, 0.0f, 1.0f, other, 2,
         [](f32, f32, f32, const std::vector<u32> &) { return 0.0f; }},
    };
    for (const auto &k : cases) {
        c->chrflags = k.flags;
        if (k.attacktype)
            attack(c, k.attacktype);
        else
            c->actiontype = ACT_INIT;
        player(500.0f, k.w, 100.0f + k.dist);
        jarnviewSetVisibleToGuardsFlag(0);
        const std::vector<u32> d = draws(k.seed, 3);
        g_randomSeed = k.seed;
        EXPECT_EQ(chrlvUpdateAimendsideback(c, nullptr, 0, 1, k.k), 1) << k.what;
        const u64 after = g_randomSeed;
        const f32 dy = k.dy(k.w, h, k.k, d);
        EXPECT_FLOAT_EQ(c->aimendrshoulder, wrapPi(atan2f(dy, k.dist))) << k.what;
        EXPECT_EQ(c->aimendback, 0.0f) << k.what;
        // Unseen: no twist.
        EXPECT_EQ(c->aimendsideback, 0.0f) << k.what;
        EXPECT_EQ(c->aimendcount, CHR_AIMEND_FRAMES) << k.what;
        g_randomSeed = k.seed;
        for (s32 i = 0; i < k.used; i++)
            randomGetNext();
        EXPECT_EQ(after, g_randomSeed) << k.what << ": draws taken";
    }
}

// Aiming forward: every end value 0, within limits, nothing drawn.
TEST_F(ChrAim, ForwardAimClearsTheEndValuesWithoutDrawing) {
    ChrRecord *c = spawn(500.0f, 500.0f);
    ASSERT_NE(c, nullptr);
    player(500.0f, 300.0f, 900.0f);
    attack(c, ATTACKTYPE_FORWARD, &row);
    c->aimendlshoulder = c->aimendrshoulder = c->aimendback = c->aimendsideback = 0.7f;
    c->aimendcount = 3;
    const u64 seed = g_randomSeed;
    EXPECT_EQ(chrlvUpdateAimendsideback(c, &row, 1, 1, 1.0f), 1);
    EXPECT_EQ(g_randomSeed, seed);
    EXPECT_EQ(c->aimendlshoulder, 0.0f);
    EXPECT_EQ(c->aimendrshoulder, 0.0f);
    EXPECT_EQ(c->aimendback, 0.0f);
    EXPECT_EQ(c->aimendsideback, 0.0f);
    EXPECT_EQ(c->aimendcount, CHR_AIMEND_FRAMES);
}

// The twist toward the player stays within the row's limits (left the
// positive side), reported false when clamped; a mirrored animation swaps
// and negates them. The back's own side aim does not move the result; a
// pending turn of the model is taken off first.
TEST_F(ChrAim, TwistClampsToTheRowsMirroredLimits) {
    ChrRecord *c = spawn(500.0f, 500.0f);
    ASSERT_NE(c, nullptr);
    struct Case {
        f32 degrees;
        s8 mirrored;
        f32 sideback;
        bool clamped;
        f32 twist; // when clamped
        s32 within;
        f32 turnLeft; // a pending turn of the model: frames left at 0.05 a frame
    } const cases[] = {
        {10.0f, 0, 0.0f, false, 0.0f, 1, 0.0f},  {10.0f, 0, 0.2f, false, 0.0f, 1, 0.0f},
        {40.0f, 0, 0.0f, true, 0.3f, 0, 0.0f},   {-40.0f, 0, 0.0f, true, -0.1f, 0, 0.0f},
        {10.0f, 1, 0.0f, true, 0.1f, 0, 0.0f},   {-15.0f, 1, 0.0f, false, 0.0f, 1, 0.0f},
        {-40.0f, 1, 0.0f, true, -0.3f, 0, 0.0f}, {10.0f, 0, 0.0f, false, 0.0f, 1, 2.0f},
        {40.0f, 0, 0.0f, false, 0.0f, 1, 8.0f},
    };
    ModelRwData_HeaderRecord *root = modelGetRootRwData(c->model);
    ASSERT_NE(root, nullptr);
    for (const auto &k : cases) {
        const f32 t = k.degrees * PI_F / 180.0f;
        player(500.0f + 300.0f * sinf(t), 0.0f, 500.0f + 300.0f * cosf(t));
        // Held pose: no sight test and no sway.
        attack(c, ATTACKTYPE_JARN | ATTACKTYPE_AIMONLY | ATTACKTYPE_DONTTURN, &row);
        c->model->gunhand = k.mirrored;
        c->aimsideback = k.sideback;
        root->unk5c = k.turnLeft;
        root->unk58 = 0.05f;
        const PropRecord *jp = getCurrentPlayerProp();
        // The turn still to come is taken off the twist.
        const f32 bearing = wrapPi(atan2f(jp->pos.x - 500.0f, jp->pos.z - 500.0f)) - k.turnLeft * 0.05f;
        EXPECT_EQ(chrlvUpdateAimendsideback(c, &row, 0, 1, 1.0f), k.within)
            << k.degrees << " m" << (int)k.mirrored;
        EXPECT_NEAR(c->aimendsideback, k.clamped ? k.twist : bearing, 1e-5f)
            << k.degrees << " m" << (int)k.mirrored;
    }
    c->model->gunhand = 0;
    c->aimsideback = 0.0f;
    root->unk5c = 0.0f;
}

// With the aiming hand's weapon drawn and the player near, the bearing is
// measured from where the line of fire crosses the line through the body
// across the target direction, so a muzzle held to the side turns the
// twist; a weapon not drawn measures from the body.
TEST_F(ChrAim, DrawnMuzzleCorrectsTheTwist) {
    ChrRecord *c = spawn(500.0f, 500.0f);
    ASSERT_NE(c, nullptr);
    for (bool drawn : {false, true}) {
        player(500.0f, 0.0f, 800.0f);
        worldView();
        GunModel gun;
        gun.fireData.Gunfire.Offset = {{520.0f, 100.0f, 530.0f}};
        hold(c, 0, ITEM_WPPK, drawn ? &gun : nullptr);
        attack(c, ATTACKTYPE_JARN | ATTACKTYPE_AIMONLY | ATTACKTYPE_DONTTURN, &row);
        row.max_left = 0.8f;
        row.max_right = -0.8f;
        EXPECT_EQ(chrlvUpdateAimendsideback(c, &row, 0, 1, 1.0f), 1) << drawn;
        // From (520, 500) to the player at (500, 800).
        EXPECT_NEAR(c->aimendsideback, drawn ? wrapPi(atan2f(-20.0f, 300.0f)) : 0.0f, 1e-5f) << drawn;
        c->weapons_held[0] = nullptr;
    }
}

// A character that cannot see the player pitches toward the player's height
// only; its twist end value is 0 and the result true.
TEST_F(ChrAim, UnseenPlayerGetsPitchButNoTwist) {
    ChrRecord *c = spawn(500.0f, 500.0f);
    ASSERT_NE(c, nullptr);
    player(800.0f, 0.0f, 500.0f);
    attack(c, ATTACKTYPE_JARN, &row);
    for (s32 visible = 0; visible < 2; visible++) {
        jarnviewSetVisibleToGuardsFlag(visible);
        c->aimendsideback = 0.5f;
        EXPECT_EQ(chrlvUpdateAimendsideback(c, &row, 0, 1, 1.0f), visible ? 0 : 1) << visible;
        // The player lies 90 degrees to the side: clamped when seen.
        EXPECT_FLOAT_EQ(c->aimendsideback, visible ? row.max_left : 0.0f) << visible;
        EXPECT_NE(c->aimendrshoulder, 0.0f) << visible;
    }
}

// Two guards at the same distance sway out of step: the sway is the
// phase of the character number and the clock times half the tolerance.
TEST_F(ChrAim, SwayPhaseFollowsTheCharacterNumber) {
    ChrRecord *a = spawn(300.0f, 200.0f), *b = spawn(700.0f, 200.0f);
    ASSERT_TRUE(a && b);
    a->chrnum = 7;
    b->chrnum = 22;
    PropRecord *jp = player(500.0f, 0.0f, 700.0f);
    g_GlobalTimer = 1000;
    f32 sway[2];
    ChrRecord *both[2] = {a, b};
    for (s32 i = 0; i < 2; i++) {
        ChrRecord *c = both[i];
        attack(c, ATTACKTYPE_JARN | ATTACKTYPE_AIMONLY);
        ASSERT_EQ(chrlvUpdateAimendsideback(c, nullptr, 0, 1, 1.0f), 1);
        const f32 still = c->aimendsideback;
        ASSERT_NE(still, 0.0f) << "the player is seen";
        attack(c, ATTACKTYPE_JARN);
        chrlvUpdateAimendsideback(c, nullptr, 0, 1, 1.0f);
        sway[i] = c->aimendsideback - still;
        const f32 dx = jp->pos.x - c->prop->pos.x, dz = jp->pos.z - c->prop->pos.z;
        const s32 phase = (c->chrnum + (s32)((f32)g_GlobalTimer * c->model->playspeed)) % 60;
        EXPECT_NEAR(sway[i],
                    sinf(2.0f * PI_F * (f32)phase / 60.0f) * chrlvAimSwayAmplitude(dx * dx + dz * dz), 1e-5f)
            << i;
    }
    EXPECT_GT(fabsf(sway[0] - sway[1]), 0.01f);
}

// The sway amplitude is half the aim tolerance at every distance band.
TEST_F(ChrAim, SwayIsHalfTheTolerance) {
    for (f32 d : {100.0f, 300.0f, 600.0f, 1200.0f, 2000.0f}) {
        EXPECT_NEAR(chrlvAimSwayAmplitude(d * d), chrlvGetAimLimitAngle(d * d) / 2.0f, 2e-4f) << d;
    }
}

// The weapon heading: facing plus the back's side aim; in the attack states
// (and the player body's state with a row) the row's offset too, as its
// complement when mirrored; wrapped into [0, 2pi).
TEST_F(ChrAim, WeaponHeadingAddsTheRowsOffsetByState) {
    ChrRecord *c = spawn(500.0f, 500.0f);
    ASSERT_NE(c, nullptr);
    row.angle_offset = 0.3f;
    struct Case {
        u8 state;
        bool withRow;
        s8 mirrored;
        f32 facing, sideback, want;
    } const cases[] = {
        {ACT_STAND, true, 0, 1.0f, 0.5f, 1.5f},
        {ACT_ATTACK, true, 0, 1.0f, 0.5f, 1.8f},
        {ACT_ATTACK, true, 1, 1.0f, 0.5f, 1.2f},
        {ACT_ATTACKROLL, true, 0, 1.0f, 0.5f, 1.8f},
        {ACT_ATTACK, true, 0, 6.0f, 0.5f, 6.8f - 2.0f * PI_F},
        {ACT_JARNMULTI, true, 0, 1.0f, 0.0f, 1.3f},
        {ACT_JARNMULTI, false, 0, 1.0f, 0.0f, 1.0f},
    };
    for (const auto &k : cases) {
        c->actiontype = k.state;
        memset(c->act_bytes, 0, sizeof c->act_bytes);
        if (k.state == ACT_JARNMULTI)
            c->act_jarnmulti.aimtable = k.withRow ? (const f32 *)&row : nullptr;
        else if (k.state == ACT_ATTACKROLL)
            c->act_attackroll.animfloats = &row;
        else if (k.state == ACT_ATTACK)
            c->act_attack.animfloats = &row;
        setsubroty(c->model, k.facing);
        c->model->gunhand = k.mirrored;
        c->aimsideback = k.sideback;
        EXPECT_NEAR(chrlvGetSubrotySideback(c), k.want, 1e-5f) << (int)k.state << " m" << (int)k.mirrored;
    }
    c->model->gunhand = 0;
}

} // namespace

#undef PI_F
