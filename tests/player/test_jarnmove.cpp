// The player's movement: speed ramps and the boost, the pitch range, shot
// pushes, falls and the landing dip, a frame of no ticks, the step climb,
// walls met in quarter steps and slid along, crawl spaces, the recovery push
// and the repair of an out-of-bounds tile, on stage 57's tiles and small
// hand-made floors.
#include <gtest/gtest.h>

#include "core/memp_fixture.h"
#include "game/input/ramrom.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/player/bhead.h"
#include "game/player/jarnmove.h"
#include "game/player/jarncamera.h"
#include "game/player/player.h"
#include "game/player/player_input.h"
#include "level/stan_fixture.h"
#include "model/model_fixture.h"
#include "player/gait_table.h"
#include "prop/prop_fixture.h"
#include "random.h"
#include "romfile_convert.h"

#include "../../tools/testcart_levels.h"

#include <math.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

int oneRoom(int, int) { return 1; }

// A normal-height player's head above the feet (the eye stands 7 above it: 175).
constexpr f32 kHeadAboveFeet = 168.0f;

// The movement fixture over any test base: the step tests stand on the
// cartridge's loaded gait (ModelCart), the others need no cartridge.
template <class Base> class JarnMoveBase : public Base {
protected:
    TestBanks banks;
    ScopedPropPool pool{8};
    std::vector<uint8_t> cart;
    StanFile file;
    f32 savedDelta = 0.0f;
    s32 savedClock = 0, savedTimer = 0;
    u64 savedSeed = 0;

    void SetUp() override {
        Base::SetUp();
        if (Base::HasFatalFailure()) return;
        ASSERT_TRUE(pool.ok());
        banks.stagePlayers(1);
        set_cur_player(0);
        savedDelta = g_GlobalTimerDelta;
        savedClock = g_ClockTimer;
        savedTimer = g_GlobalTimer;
        savedSeed = g_randomSeed;
        ticks(1);
        g_GlobalTimer = 1000;
        // The player moves under its own control, as in play, whatever camera
        // mode, stopped timer or demo an earlier test left behind.
        g_CameraMode = CAMERAMODE_NONE;
        is_timer_active = 1;
        portRamromTestSetState(0, 0);
        jarnmoveTestReset();
        jarnviewCollisionTestReset();
    }
    void TearDown() override {
        stanUnbindForTest();
        g_GlobalTimerDelta = savedDelta;
        g_ClockTimer = savedClock;
        g_GlobalTimer = savedTimer;
        g_randomSeed = savedSeed;
        g_WorldTankProp = nullptr;
        g_portBlockProp = nullptr;
        g_portBlockTick = 0;
        unsetenv("QV_UNWEDGE_OFF");
        jarnmoveTestReset();
        jarnviewCollisionTestReset();
        Base::TearDown();
    }
    static void ticks(s32 n) {
        g_ClockTimer = n;
        g_GlobalTimerDelta = (f32)n;
    }

    // Stage 57's tiles as the ROM layer serves them, at the stage's scale.
    void bindStage57() {
        cart = tcLevelBgxStan().be;
        ASSERT_EQ(romfileStanConvert(cart.data(), (uint32_t)cart.size(), "TbgxZ", nullptr), 1);
        stanDetermineEOF((StandFile *)cart.data(), 0, (u32)(uintptr_t)cart.data());
        stanLoadFile((StandFile *)cart.data());
        setLevelScale(TC_BGX_LEVELSCALE);
    }
    // A 5 x 5 grid of 100-unit floor tiles at height 0, walls round it.
    int bindGrid(void (*edit)(StanFile &, int first) = nullptr) {
        StanGrid g = {5, 5, 100, oneRoom, nullptr};
        int first = stanAddGrid(file, g);
        if (edit) edit(file, first);
        file.bind();
        return first;
    }

    // The player standing at (x, z) on tile, facing +z, as a life begins.
    player *placeAt(f32 x, f32 z, StandTile *tile) {
        player *p = g_CurrentPlayer;
        PropRecord *prop = chrpropAllocate();
        prop->type = PROP_TYPE_VIEWER;
        chrpropActivate(prop);
        chrpropEnable(prop);
        p->prop = prop;
        p->registeredroom = -1;
        f32 floor = stanGetPositionYValue(tile, x, z);
        coord3d pos = {{x, floor, z}};
        change_player_pos_to_target(&p->collision_info, &pos, tile);
        p->stanHeight = p->feety = floor;
        p->feetspeed = 0.0f;
        p->headpos = {{0.0f, kHeadAboveFeet, 0.0f}};
        p->eyeheight = kHeadAboveFeet + 7.0f;
        p->speedboost = 1.0f;
        p->lookdowndrop = 15.0f;
        p->crouchpos = CROUCH_STAND;
        p->autocrouchpos = CROUCH_STAND;
        p->vv_theta = 0.0f;
        p->vv_verta = 0.0f;
        jarnviewApplyVertaTheta();
        return p;
    }
    static coord3d at(const player *p) { return p->collision_info.collision_position; }
};

using JarnMoveTest = JarnMoveBase<testing::Test>;

// The player walks on the gait's records, as on a stage.
class JarnStepTest : public JarnMoveBase<ModelCart> {
protected:
    void SetUp() override {
        JarnMoveBase<ModelCart>::SetUp();
        if (HasFatalFailure()) return;
        gaitTable.install();
        sets_a_bunch_of_JARNdata_values_to_default();
    }
    void TearDown() override {
        gaitTable.restore();
        JarnMoveBase<ModelCart>::TearDown();
    }
    GaitTable gaitTable;
};

// --- Speeds ---

TEST_F(JarnMoveTest, DigitalRampsReachFullSpeedInOneTickAndTheBoostComesAfter180Ticks) {
    player *p = g_CurrentPlayer;
    p->speedboost = 1.0f;
    const struct {
        s32 dir;
        f32 after;
    } strafe[] = {{1, 1.0f}, {1, 1.0f}, {0, 0.0f}, {-1, -1.0f}, {0, 0.0f}};
    for (const auto &c : strafe) {
        jarnviewUpdateSpeedSideways(c.dir);
        EXPECT_EQ(p->speedsideways, c.after) << c.dir;
    }
    // A full stick forward: 1.08 at once, the boost from 180 ticks on, 1.35 at tick 205.
    MoveData md = {};
    md.canLookAhead = 1;
    md.analogWalk = 75;
    for (s32 t = 1; t <= 205; t++) {
        MoveData m = md;
        jarnviewUpdateMovementSpeeds(&m);
        if (t == 1 || t == 180) {
            EXPECT_FLOAT_EQ(p->speedforwards, 1.08f) << t;
        }
        if (t == 204) {
            EXPECT_LT(p->speedforwards, 1.345f);
        }
    }
    EXPECT_FLOAT_EQ(p->speedforwards, 1.35f);
    // Letting go drops the boost back toward 1.
    MoveData idle = {};
    idle.canLookAhead = 1;
    jarnviewUpdateMovementSpeeds(&idle);
    EXPECT_EQ(p->speedforwards, 0.0f);
    EXPECT_FLOAT_EQ(p->speedboost, 1.24f);
}

TEST_F(JarnMoveTest, LookRampsAccelerateSlowlyAndBrakeFourTimesFaster) {
    player *p = g_CurrentPlayer;
    f32 r = jarnviewFovRatio();
    p->speedverta = 0.0f;
    for (s32 t = 1; t <= 10; t++) jarnviewCurrentPlayerUpdateSpeedVerta(1.0f);
    EXPECT_NEAR(p->speedverta, -0.125f * r, 1e-5f);
    for (s32 t = 0; t < 100; t++) jarnviewCurrentPlayerUpdateSpeedVerta(1.0f);
    EXPECT_NEAR(p->speedverta, -0.7f * r, 1e-5f);
    // Released: back to rest at 0.05 x r a tick, never past it.
    jarnviewCurrentPlayerUpdateSpeedVerta(0.0f);
    EXPECT_NEAR(p->speedverta, -0.65f * r, 1e-5f);
    for (s32 t = 0; t < 20; t++) jarnviewCurrentPlayerUpdateSpeedVerta(0.0f);
    EXPECT_EQ(p->speedverta, 0.0f);
    // Reversing brakes at the fast rate first.
    p->speedtheta = 0.3f * r;
    jarnviewCurrentPlayerUpdateSpeedTheta(1.0f);
    EXPECT_NEAR(p->speedtheta, 0.25f * r, 1e-5f);
    jarnviewCurrentPlayerUpdateSpeedTheta(-1.0f);
    EXPECT_NEAR(p->speedtheta, 0.2625f * r, 1e-5f);
}

TEST_F(JarnMoveTest, PitchIsWrappedThenClampedAndTheFacingFollowsTheYaw) {
    player *p = g_CurrentPlayer;
    const struct {
        f32 in, out;
    } cases[] = {{95, 90}, {-200, 90}, {-95, -90}, {190, -90}, {45, 45}, {-30, -30}, {720.5f, 0.5f}};
    for (const auto &c : cases) {
        p->vv_verta = c.in;
        jarnviewApplyVertaTheta();
        EXPECT_FLOAT_EQ(p->vv_verta, c.out) << c.in;
        EXPECT_FLOAT_EQ(p->vv_verta360, c.out < 0 ? c.out + 360 : c.out) << c.in;
    }
    p->vv_theta = 90.0f;
    jarnviewApplyVertaTheta();
    EXPECT_NEAR(p->collision_info.theta_transform.x, -1.0f, 1e-6f);
    EXPECT_NEAR(p->collision_info.theta_transform.z, 0.0f, 1e-6f);
}

// --- Gravity, shot push, zero-tick frames ---

TEST_F(JarnMoveTest, FallsLandWithTheDipOfTheirSpeedAndNoDamage) {
    bindGrid();
    const struct {
        f32 drop, speed, dip;
    } cases[] = {{100, -7.4536f, -26.54f}, {400, -14.907f, -90.0f}, {20, -3.333f, 0.0f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.drop);
        player *p = placeAt(250, 250, file.at(12));
        p->jarnhealth = 1.0f;
        p->feety = c.drop;
        p->vertical_bounce_adjust = 0.0f;
        p->landdiphold = 0;
        f32 landing = 0.0f;
        for (s32 t = 0; t < 200 && p->feety > 0.0f; t++) {
            jarnviewUpdatePlayerY(0, 0.0f);
            if (p->feety <= 0.0f) landing = -sqrtf(2.0f * 0.2777778f * c.drop);
        }
        EXPECT_EQ(p->feety, 0.0f);
        EXPECT_EQ(p->feetspeed, 0.0f);
        EXPECT_NEAR(landing, c.speed, 0.01f);
        EXPECT_NEAR(p->vertical_bounce_adjust, c.dip, 0.05f);
        EXPECT_EQ(p->landdiphold, c.dip < 0.0f ? 14 : 0);  // one tick of the hold already spent
        EXPECT_EQ(p->jarnhealth, 1.0f);
        // The dip rises 4.5 a tick once the hold is over.
        for (s32 t = 0; t < 14; t++) jarnviewUpdatePlayerY(0, 0.0f);
        f32 held = p->vertical_bounce_adjust;
        jarnviewUpdatePlayerY(0, 0.0f);
        EXPECT_NEAR(p->vertical_bounce_adjust, fminf(0.0f, held + 4.5f), 1e-4f);
        p->prop = nullptr;
    }
}

TEST_F(JarnMoveTest, ShotPushesDieInFifteenTicksPerUnitWithoutChangingSign) {
    bindGrid();
    const struct {
        coord3d push;
        s32 ticks;
    } cases[] = {{{{0.6f, 0.0f, -0.8f}}, 15}, {{{-3.0f, 0.0f, 0.0f}}, 45}};
    for (const auto &c : cases) {
        player *p = placeAt(250, 250, file.at(12));
        p->jarnshotspeed = c.push;
        s32 t = 0;
        while ((p->jarnshotspeed.x != 0.0f || p->jarnshotspeed.z != 0.0f) && t < 100) {
            f32 sx = p->jarnshotspeed.x, sz = p->jarnshotspeed.z;
            MoveJarn(0, 0, 0, 0);
            EXPECT_GE(p->jarnshotspeed.x * sx, 0.0f);
            EXPECT_GE(p->jarnshotspeed.z * sz, 0.0f);
            t++;
        }
        EXPECT_NEAR(t, c.ticks, 1) << c.push.x;
        p->prop = nullptr;
    }
}

TEST_F(JarnMoveTest, AFrameOfNoTicksChangesNothing) {
    bindGrid();
    player *p = placeAt(250, 250, file.at(12));
    MoveJarn(0, 60, 0, 0);  // settle the sums at one tick
    p->feety += 3.0f;
    p->feetsmoothsum = p->feety / 0.17f;
    p->vertical_bounce_adjust = -20.0f;
    p->landdipsum = -40.0f;
    player before = *p;
    ticks(0);
    MoveJarn(0, 80, 0, 0);
    EXPECT_EQ(at(p).x, before.collision_info.collision_position.x);
    EXPECT_EQ(at(p).z, before.collision_info.collision_position.z);
    EXPECT_EQ(p->feety, before.feety);
    EXPECT_EQ(p->feetsmoothsum, before.feetsmoothsum);
    EXPECT_EQ(p->landdipsum, before.landdipsum);
    EXPECT_EQ(p->viewlagsum.z, before.viewlagsum.z);
    EXPECT_EQ(p->vv_theta, before.vv_theta);
    EXPECT_EQ(p->jarnbreathing, before.jarnbreathing);
}

// --- Step edges ---

// A step: two step tiles, the second a ramp from 0 to 40 units over its 100.
// The level's step query needs the pair, so stage 57's single step tile
// (p5a) forms no joint and is walked onto as a plain floor.
TEST_F(JarnStepTest, AStepEdgeIsClimbedOneInFourUpToItsTop) {
    int first = bindGrid([](StanFile &f, int first) {
        f.tile(first + 12).special = 3;
        f.tile(first + 13).special = 3;
        for (StanPt &q : f.tile(first + 13).pts)
            if (q.x == 400) q.y = 40;
    });
    player *p = placeAt(150, 250, file.at(first + 11));
    p->vv_theta = 270.0f;  // facing +x
    jarnviewApplyVertaTheta();
    s32 climbing = 0;
    for (s32 t = 0; t < 240; t++) {
        f32 h0 = p->stanHeight;
        MoveJarn(0, 80, 0, 0);
        f32 dh = p->stanHeight - h0;
        // The move the gait asked for this tick (one tick: the head's stride);
        // the climb carries the player along the joint's slope instead.
        f32 travel = hypotf(p->headpos.x, p->headpos.z);
        ASSERT_TRUE(isfinite(at(p).x) && isfinite(at(p).z) && isfinite(p->stanHeight)) << t;
        ASSERT_LE(p->stanHeight, 40.0f + 1e-3f) << t;
        // Within the radius of the joint a whole tick's travel climbs a quarter of it.
        if (dh > 0.0f && h0 > 0.0f && p->stanHeight < 40.0f - travel) {
            EXPECT_NEAR(dh, 0.25f * travel, 1e-3f) << t;
            climbing++;
        }
    }
    EXPECT_GT(climbing, 5);
}

// A step tile level with its neighbour has no slope: the move stays finite.
TEST_F(JarnStepTest, AFlatStepStaysFinite) {
    int first = bindGrid([](StanFile &f, int first) { f.tile(first + 13).special = 3; });
    player *p = placeAt(250, 250, file.at(first + 12));
    p->vv_theta = 270.0f;  // facing +x, toward the flat step tile
    jarnviewApplyVertaTheta();
    for (s32 t = 0; t < 240 && at(p).x <= 300.0f; t++) MoveJarn(0, 80, 0, 0);
    EXPECT_TRUE(isfinite(at(p).x) && isfinite(at(p).z) && isfinite(p->stanHeight));
    EXPECT_GT(at(p).x, 300.0f);
    EXPECT_EQ(p->stanHeight, 0.0f);
    // Walking across square tiles never counts as out of bounds.
    EXPECT_EQ(g_JarnRecovery.oobcount[0], 0u);
    EXPECT_EQ(p->collision_info.current_tile_ptr, file.at(first + 13 + (at(p).x >= 400.0f ? 1 : 0)));
}

// --- Collision ---

TEST_F(JarnMoveTest, WallsAreMetInQuarterStepsThenSlidAlongUnlessLeaning) {
    bindGrid();
    const struct {
        s32 scoot;
        f32 x1, z1, x2, z2;
    } cases[] = {
        // 20 units into the west wall, 10 along it: the circle touches after
        // 15 of the 20 (t = 0.75), a quarter of that is taken, then the slide.
        {1, 45 - 20 * 0.75f * 0.25f, 260, 41.25f - 20 * 0.5625f * 0.25f, 270},
        {0, 41.25f, 250 + 10 * 0.75f * 0.25f, 41.25f - 20 * 0.5625f * 0.25f, 251.875f + 10 * 0.5625f * 0.25f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scoot);
        player *p = placeAt(45, 250, file.at(2 * 5 + 0));
        coord3d move = {{-20, 0, 10}};
        jarnviewCalcUpdatePlayerCollision(&move, c.scoot);
        EXPECT_EQ(s_portLastBlocked, 1);
        EXPECT_EQ(s_portLastFrac, 1);
        EXPECT_NEAR(at(p).x, c.x1, 1e-3f);
        EXPECT_NEAR(at(p).z, c.z1, 1e-3f);
        jarnviewCalcUpdatePlayerCollision(&move, c.scoot);
        EXPECT_NEAR(at(p).x, c.x2, 1e-3f);
        EXPECT_NEAR(at(p).z, c.z2, 1e-3f);
        EXPECT_GE(at(p).x, 30.0f);
        // A free move is taken whole.
        coord3d away = {{20, 0, 0}};
        jarnviewCalcUpdatePlayerCollision(&away, c.scoot);
        EXPECT_EQ(s_portLastBlocked, 0);
        EXPECT_EQ(s_portLastFrac, 9);
        EXPECT_NEAR(at(p).x, c.x2 + 20, 1e-3f);
        p->prop = nullptr;
    }
}

TEST_F(JarnMoveTest, CrawlSpacesAreEnteredOnlyFullySquattingAndKeepThePlayerDown) {
    int first = bindGrid([](StanFile &f, int first) { f.tile(first + 13).special = 1; });
    player *p = placeAt(250, 250, file.at(first + 12));
    coord3d in = {{60, 0, 0}};
    const struct {
        f32 duck;
        bool moves;
    } cases[] = {{0, false}, {-60, false}, {-100, true}};
    for (const auto &c : cases) {
        p->ducking_height_offset = c.duck;
        coord3d before = at(p);
        jarnviewCalcUpdatePlayerCollision(&in, 1);
        if (c.moves) {
            EXPECT_NEAR(at(p).x, before.x + 60.0f, 1e-3f) << c.duck;
        } else {
            EXPECT_LT(at(p).x, 300.0f - 30.0f + 1e-3f) << c.duck;
            EXPECT_NEAR(at(p).z, before.z, 1e-3f) << c.duck;
        }
    }
    EXPECT_EQ(p->collision_info.current_tile_ptr, file.at(first + 13));
    EXPECT_EQ(p->autocrouchpos, CROUCH_SQUAT);
}

TEST_F(JarnMoveTest, AWedgedPlayerIsPushedOutAfterThreeTicksButNeverAwayFromACharacter) {
    bindGrid();
    for (bool chr : {false, true}) {
        SCOPED_TRACE(chr);
        jarnviewCollisionTestReset();
        player *p = placeAt(22, 250, file.at(10));  // 22 from the west wall: inside the radius
        PropRecord other = {};
        other.type = PROP_TYPE_CHR;
        coord3d into = {{-5, 0, 0}};
        std::vector<f32> xs;
        for (s32 t = 0; t < 6; t++) {
            g_GlobalTimer++;
            if (chr) {
                g_portBlockProp = &other;
                g_portBlockTick = g_GlobalTimer;
            }
            jarnviewCalcUpdatePlayerCollision(&into, 1);
            xs.push_back(at(p).x);
        }
        if (chr) {
            for (f32 x : xs) EXPECT_LE(x, 22.0f);
        } else {
            // Held on ticks 1 and 2, pushed on the third by the first legal
            // distance (6 leaves it inside, 10 reaches the radius), then held.
            EXPECT_LE(xs[1], 22.0f);
            EXPECT_NEAR(xs[2], xs[1] + 10.0f, 1e-3f);
            EXPECT_GE(xs[3], 30.0f - 1e-3f);
            EXPECT_EQ(g_JarnRecovery.lastpush60[0], 1000 + 3 + 1);
        }
        g_portBlockProp = nullptr;
        p->prop = nullptr;
    }
}

TEST_F(JarnMoveTest, AnOutOfBoundsTileIsRepairedByHopsAndLoggedEverySixtyTimes) {
    StanTileSpec a = {0x000100, 1, 0, {{0, 0, 0, -1}, {0, 0, 100, -1}, {100, 0, 100, 1}, {100, 0, 0, -1}}};
    StanTileSpec b = {0x000200, 1, 0, {{100, 0, 0, -1}, {100, 0, 100, -1}, {200, 0, 100, -1}, {200, 0, 0, 0}}};
    file.add(a);
    file.add(b);
    file.bind();
    setenv("QV_UNWEDGE_OFF", "1", 1);
    jarnviewCollisionTestReset();
    // In b while the record says a: one neighbour, so the first hop repairs it.
    player *p = placeAt(50, 50, file.at(0));
    p->collision_info.collision_position.x = 150;
    coord3d none = {{0, 0, 0}};
    u64 seed = g_randomSeed;
    testing::internal::CaptureStderr();
    jarnviewCalcUpdatePlayerCollision(&none, 1);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p->collision_info.current_tile_ptr, file.at(1));
    EXPECT_NE(out.find("qv: OOB p0 pos=(150.0 "), std::string::npos) << out;
    EXPECT_NE(out.find("id=000100 room=1 | lastgood"), std::string::npos) << out;
    EXPECT_NE(g_randomSeed, seed);  // the hop drew its neighbour
    EXPECT_EQ(g_JarnRecovery.portLastGoodTile[0], nullptr);
    jarnviewCalcUpdatePlayerCollision(&none, 1);
    EXPECT_EQ(g_JarnRecovery.portLastGoodTile[0], file.at(1));
    EXPECT_EQ(g_JarnRecovery.portLastGoodPos[0].x, 150.0f);
    // Outside both: the hops find nothing and the tile stays; lines at 1, 61.
    jarnviewCollisionTestReset();
    setenv("QV_UNWEDGE_OFF", "1", 1);
    p->collision_info.current_tile_ptr = file.at(0);
    p->collision_info.collision_position.x = 350;
    s32 lines = 0;
    for (s32 n = 1; n <= 121; n++) {
        testing::internal::CaptureStderr();
        jarnviewCalcUpdatePlayerCollision(&none, 1);
        std::string o = testing::internal::GetCapturedStderr();
        if (o.find("qv: OOB p0") != std::string::npos) {
            lines++;
            EXPECT_TRUE(n == 1 || n == 61 || n == 121) << n;
        }
    }
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(g_JarnRecovery.oobcount[0], 121u);
}

TEST_F(JarnMoveTest, TheBlockTraceLogsEveryMove) {
    bindGrid();
    setenv("QV_BLOCKTRACE", "1", 1);
    jarnviewCollisionTestReset();
    player *p = placeAt(45, 250, file.at(10));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    coord3d move = {{-20, 0, 10}};
    jarnviewCalcUpdatePlayerCollision(&move, 1);
    std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    unsetenv("QV_BLOCKTRACE");
    EXPECT_NE(out.find("qv: btrace t=1000 ct=1 pre=(45.00 250.00) want=(25.00 260.00) post=(41.25 260.00) frac=1 "
                       "scoot=1 unw=0 edge=(0 "),
              std::string::npos)
        << out;
    (void)p;
}

} // namespace
