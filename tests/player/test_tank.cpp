// The tank: boarding at several frame rates, the drive into a wall, the hull
// turn's push estimates (with no blocking edge and with zero-length
// segments), the loops' volumes, a frame without ticks, the turret outline's
// count word, the gun's direction and the unload line. The player stands on
// a 5 x 5 grid of floor tiles; the tank has no model (a point outline).
#include <gtest/gtest.h>

#include "core/memp_fixture.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/player/jarnmove.h"
#include "game/player/player.h"
#include "game/player/player_input.h"
#include "game/player/tank.h"
#include "game/prop/setupfile.h"
#include "game/model/modeltypes.h"
#include "level/stan_fixture.h"
#include "prop/prop_fixture.h"

#include <math.h>
#include <string.h>

#include <string>

namespace {

int oneRoom(int, int) { return 1; }

class Tank : public ::testing::Test {
protected:
    TestBanks banks;
    ScopedPropPool pool{8};
    StanFile file;
    TankRecord tank = {};
    PropRecord *tankProp = nullptr;
    f32 savedDelta = 0.0f;
    s32 savedClock = 0;

    void SetUp() override {
        ASSERT_TRUE(pool.ok());
        banks.stagePlayers(1);
        set_cur_player(0);
        savedDelta = g_GlobalTimerDelta;
        savedClock = g_ClockTimer;
        ticks(1.0f);
        jarnmoveTestReset();
        jarnviewCollisionTestReset();
        tankTestReset();
        StanGrid g = {5, 5, 100, oneRoom, nullptr};
        first = stanAddGrid(file, g);
        file.bind();
    }
    void TearDown() override {
        tankTestReset();
        portSndKillAllSfx(nullptr);  // the engine's start and the loops leave no state behind
        stanUnbindForTest();
        g_GlobalTimerDelta = savedDelta;
        g_ClockTimer = savedClock;
        jarnmoveTestReset();
        jarnviewCollisionTestReset();
    }
    static void ticks(f32 t) {
        g_GlobalTimerDelta = t;
        g_ClockTimer = (s32)ceilf(t);
    }
    StandTile *tileAt(f32 x, f32 z) { return file.at(first + (int)(z / 100.0f) * 5 + (int)(x / 100.0f)); }
    // The player at (x, z); the tank's prop at (tx, tz); riding it in state.
    player *ride(f32 x, f32 z, f32 tx, f32 tz, s32 state) {
        player *p = g_CurrentPlayer;
        PropRecord *prop = chrpropAllocate();
        prop->type = PROP_TYPE_VIEWER;
        chrpropActivate(prop);
        chrpropEnable(prop);
        p->prop = prop;
        StandTile *tile = tileAt(x, z);
        coord3d pos = {{x, 0.0f, z}};
        change_player_pos_to_target(&p->collision_info, &pos, tile);
        p->collision_info.collision_radius = 20.0f;
        tankProp = chrpropAllocate();
        tankProp->type = PROP_TYPE_OBJ;
        tankProp->obj = &tank.base;
        tankProp->pos = {{tx, 0.0f, tz}};
        tankProp->stan = tileAt(tx, tz);
        tank.base.prop = tankProp;
        tank.base.header.type = PROPDEF_TANK;
        g_WorldTankProp = g_PlayerTankProp = tankProp;
        g_PlayerIsInTank = 1;
        g_EnterTankAudioState = state;
        g_EnterTankCoord = p->collision_info.collision_position;
        g_TankEnteringSitHeight = 0.0f;
        g_TankEnteringSitHeightRemain = 1.0f;
        return p;
    }
    int first = 0;
};

// The climb takes 45 ticks at any frame rate, gliding eased from where the
// player stood to the seat; the rider's floor sinks to h - 37 meanwhile.
TEST_F(Tank, BoardingTakes45TicksAt30_60And120Hz) {
    for (f32 delta : {2.0f, 1.0f, 0.5f}) {
        tankTestReset();
        player *p = ride(250.0f, 250.0f, 280.0f, 250.0f, TANK_STATE_CLIMBING);
        g_TankOrientationAngle = 3.14159265f / 2.0f;
        g_TankEnterJarnHorizAngleDeg = p->vv_theta = 0.0f;
        ticks(delta);
        f32 elapsed = 0.0f, lastRemain = 1.0f, lastX = p->collision_info.collision_position.x;
        int frames = 0;
        while (g_EnterTankAudioState == TANK_STATE_CLIMBING && frames < 400) {
            jarnviewTankMove(nullptr);
            elapsed += delta;
            frames++;
            EXPECT_LE(g_TankEnteringSitHeightRemain, lastRemain) << delta;
            EXPECT_GE(p->collision_info.collision_position.x, lastX - 1e-3f) << delta;
            lastRemain = g_TankEnteringSitHeightRemain;
            lastX = p->collision_info.collision_position.x;
            jarnviewTankPlatformStep();
            EXPECT_NEAR(g_PlayerTankYOffset, -TANK_SEAT_DROP * (1.0f - g_TankEnteringSitHeightRemain), 1e-3f);
        }
        EXPECT_EQ(g_EnterTankAudioState, TANK_STATE_SEATED) << delta;
        EXPECT_GE(elapsed, 45.0f) << delta;
        EXPECT_LT(elapsed, 45.0f + delta) << delta;
        EXPECT_NEAR(p->collision_info.collision_position.x, 280.0f, 0.01f) << delta;
        EXPECT_NEAR(p->vv_theta, 90.0f, 0.01f) << delta;
        // Seated, then driving with the engine started.
        jarnviewTankMove(nullptr);
        EXPECT_EQ(g_EnterTankAudioState, TANK_STATE_DRIVING);
        EXPECT_EQ(g_TankEngineSfxVolume, 25000);
    }
}

// Driving into a wall keeps the speed's sign but takes what was covered.
TEST_F(Tank, DrivingIntoAWallKeepsTheSignOfSpeed) {
    player *p = ride(250.0f, 490.0f, 250.0f, 490.0f, TANK_STATE_DRIVING);
    p->speedforwards = 20.0f;  // heading 0: +z, into the wall at 500
    jarnviewTankMove(nullptr);
    EXPECT_GE(p->speedforwards, 0.0f);
    EXPECT_LT(p->speedforwards, 20.0f);
    EXPECT_LE(p->collision_info.collision_position.z, 500.0f);
    p->speedforwards = -10.0f;
    jarnviewTankMove(nullptr);
    EXPECT_NEAR(p->speedforwards, -10.0f, 1e-3f);
}

// A frame without ticks keeps the turret's rate (no division by zero).
TEST_F(Tank, AFrameWithoutTicksKeepsTheTurretRate) {
    ride(250.0f, 250.0f, 250.0f, 250.0f, TANK_STATE_DRIVING);
    tank_turret_turn_speed = 0.5f;
    g_TankTurretTurn = 0.1f;
    ticks(0.0f);
    jarnviewTankMove(nullptr);
    EXPECT_EQ(tank_turret_turn_speed, 0.5f);
    EXPECT_TRUE(std::isfinite(g_CurrentPlayer->vv_theta));
    EXPECT_TRUE(std::isfinite(g_TankTurretOrientationAngleRad));
}

// A turret turn that would put the barrel through a wall leaves the turret
// where it was; in the open it turns. The model: nodes 2, 3 and 4 place the
// barrel's tip 400 units along the turret's axis.
TEST_F(Tank, ABarrelIntoAWallKeepsTheTurret) {
    static ModelRoData data[7];
    static ModelNode nodes[7];
    static ModelNode *switches[7];
    static ModelFileHeader header;
    static Model model;
    for (int i = 0; i < 7; i++) {
        data[i] = {};
        nodes[i] = {};
        nodes[i].Opcode = MODELNODE_OPCODE_GROUP;
        nodes[i].Data = &data[i];
        switches[i] = &nodes[i];
    }
    data[4].Group.Origin = {{0.0f, 0.0f, 400.0f}};
    header = {};
    header.Switches = switches;
    header.numSwitches = 7;
    model = {};
    model.obj = &header;
    model.scale = 1.0f;
    struct Row {
        f32 x;
        bool turns;
    };
    for (const Row &r : {Row{400.0f, true}, Row{460.0f, false}}) {
        tankTestReset();
        ride(r.x, 450.0f, r.x, 450.0f, TANK_STATE_DRIVING);
        tank.base.model = &model;
        const f32 pi = 3.14159265f;
        // The barrel points -z; the turn asks for +x.
        g_TankTurretAngle = g_TankTurretOrientationAngleRad = pi;
        g_TankTurretOrientationAngleDeg = pi / 0.08f;
        g_TankTurretTurn = pi / 2.0f;
        jarnviewTankMove(nullptr);
        if (r.turns) {
            EXPECT_NEAR(g_TankTurretAngle, 1.5f * pi, 1e-4f) << r.x;
            EXPECT_GT(g_TankTurretOrientationAngleRad, pi + 0.1f) << r.x;
        } else {
            EXPECT_NEAR(g_TankTurretAngle, pi, 1e-5f) << r.x;
            EXPECT_NEAR(g_TankTurretOrientationAngleRad, pi, 1e-5f) << r.x;
        }
        tank.base.model = nullptr;
    }
}

// The push out of a wall: the smaller estimate (the wall's on a tie) times
// 1.01 along its normal; none without a blocking edge, none for segments of
// no length, none when the hull does not reach past the wall.
TEST_F(Tank, PushEstimates) {
    struct Row {
        const char *what;
        coord3d ea, eb, A, B;
        s32 edge;
        bool pushes;
        f32 px, pz;
    };
    const Row rows[] = {
        {"both estimates, tie", {{12, 0, -5}}, {{12, 0, 5}}, {{10, 0, -50}}, {{10, 0, 50}}, 1, true, -2.02f, 0.0f},
        {"no blocking edge", {{12, 0, -5}}, {{12, 0, 5}}, {{10, 0, -50}}, {{10, 0, 50}}, 0, false, 0, 0},
        {"wall of no length", {{12, 0, -5}}, {{12, 0, 5}}, {{10, 0, 0}}, {{10, 0, 0}}, 1, true, -2.02f, 0.0f},
        {"both of no length", {{12, 0, 5}}, {{12, 0, 5}}, {{10, 0, 0}}, {{10, 0, 0}}, 1, false, 0, 0},
        {"hull short of the wall", {{8, 0, -5}}, {{8, 0, 5}}, {{10, 0, -50}}, {{10, 0, 50}}, 1, false, 0, 0},
        {"hull segment of no length", {{12, 0, 5}}, {{12, 0, 5}}, {{10, 0, -50}}, {{10, 0, 50}}, 1, true, -2.02f,
         0.0f},
    };
    const coord3d c = {{0, 0, 0}};
    for (const Row &r : rows) {
        coord3d push = {{99, 99, 99}};
        const s32 got = tankPushEstimate(&c, &r.ea, &r.eb, r.edge, &r.A, &r.B, &push);
        EXPECT_EQ(got != 0, r.pushes) << r.what;
        if (!r.pushes) continue;
        EXPECT_NEAR(push.x, r.px, 1e-4f) << r.what;
        EXPECT_NEAR(push.z, r.pz, 1e-4f) << r.what;
    }
}

// The loops' volumes by load.
TEST_F(Tank, LoopVolumes) {
    struct Row {
        f32 load;
        s32 motion, engine;
    };
    const Row rows[] = {{0.0f, 0, 25000},      {0.075f, 10000, 25647}, {0.15f, 20000, 26294},
                        {0.525f, 26383, 29530}, {0.9f, 32767, 32767},   {1.5f, 32767, 32767}};
    for (const Row &r : rows) {
        EXPECT_NEAR(tankMotionVolume(r.load), r.motion, 1) << r.load;
        EXPECT_NEAR(tankEngineVolume(r.load), r.engine, 1) << r.load;
    }
}

// The turret outline's count word is read as a number of points: a word of
// 9 reads four (the reserved words after the outline are never points).
TEST_F(Tank, TurretCountWordOfNineReadsFourPoints) {
    TankRecord t = {};
    const coord2d square[4] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
    memcpy(t.rect, square, sizeof square);
    for (u32 &w : t.reserved) w = 0x7F7FFFFFu;  // huge floats: a fifth point would take in everything
    const coord3d inside = {{0, 0, 0}}, outside = {{50, 0, 50}};
    for (intptr_t n : {4, 9}) {
        t.collision = (collision_data *)n;
        EXPECT_TRUE(tankPointOnTurret(&t, &inside)) << n;
        EXPECT_FALSE(tankPointOnTurret(&t, &outside)) << n;
    }
    t.collision = (collision_data *)2;
    EXPECT_FALSE(tankPointOnTurret(&t, &inside));
}

// The gun's unit direction from the hull yaw plus the turret and the pitch.
TEST_F(Tank, GunDirection) {
    struct Row {
        f32 hull, turret, pitch, x, y, z;
    };
    const f32 q = 3.14159265f / 2.0f;
    const Row rows[] = {{0, 0, 0, 0, 0, 1}, {q, 0, 0, -1, 0, 0}, {q, q, 0, 0, 0, -1}, {0, 0, q / 3, 0, 0.5f, 0.866f}};
    for (const Row &r : rows) {
        g_TankOrientationAngle = r.hull;
        g_TankTurretOrientationAngleRad = r.turret;
        g_TankTurretVerticalAngle = r.pitch;
        coord3d d;
        jarnviewGetTankGunDirection(&d);
        EXPECT_NEAR(d.x, r.x, 1e-3f);
        EXPECT_NEAR(d.y, r.y, 1e-3f);
        EXPECT_NEAR(d.z, r.z, 1e-3f);
        EXPECT_EQ(jarnviewGetTankGunPitch(), r.pitch);
    }
}

// The unload line names both loops; none playing is "(nil)".
TEST_F(Tank, UnloadLine) {
    ::testing::internal::CaptureStderr();
    cleanupSFXRelated();
    const std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "qv: snd: stage unload - tank sfx engine=(nil) (state 0) motion=(nil) (state 0)\n");
}

} // namespace
