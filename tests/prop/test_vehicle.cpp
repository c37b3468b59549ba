// Vehicles and aircraft: the speed approach, driving to a waypoint straight
// ahead, braking at the path's end, refusal at a wall, and the fast-tick
// carry's speed-loss rule and slot order.
#include <gtest/gtest.h>

#include "level/stan_fixture.h"
#include "prop/prop_fixture.h"

#include "game/core/frametiming.h"
#include "game/level/lvl.h"
#include "game/player/player.h"
#include "game/prop/objmove.h"
#include "game/prop/setupfile.h"
#include "game/prop/setup.h"
#include "game/prop/vehicle.h"
#include "game/model/modeltypes.h"

#include <math.h>

#include <cmath>
#include <string.h>

#include <deque>

namespace {

PadRecord s_pads[4];
const PadRecord *testPad(s32 n) { return n >= 0 && n < 4 ? &s_pads[n] : nullptr; }

class Vehicles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pool.ok());
        stanBindOneRoom(stan);
        portVehicleCarryReset();
        savedSetup = g_CurrentSetup;
        savedLookup = g_VehiclePadLookup;
        g_VehiclePadLookup = testPad;
        memset(s_pads, 0, sizeof s_pads);
        memset(waypoints, 0, sizeof waypoints);
        for (s32 i = 0; i < 4; i++) waypoints[i].padID = i;
        waypoints[4].padID = -1;
        g_CurrentSetup.pathwaypoints = waypoints;
        g_GlobalTimer = 100;
        g_ClockTimer = 1;
        g_GlobalTimerDelta = 1.0f;
    }
    void TearDown() override {
        portVehicleCarryReset();
        g_CurrentSetup = savedSetup;
        g_VehiclePadLookup = savedLookup;
        g_GlobalTimer = 0;
        g_ClockTimer = 0;
        g_GlobalTimerDelta = 0.0f;
    }
    VehichleRecord *truck(f32 x, f32 z, f32 roty, f32 speed) {
        trucks.emplace_back();
        VehichleRecord *v = &trucks.back();
        *v = {};
        v->base.header.type = PROPDEF_VEHICHLE;
        matrix_4x4_set_identity(&v->base.mtx);
        PropRecord *prop = chrpropAllocate();
        prop->type = PROP_TYPE_OBJ;
        prop->obj = &v->base;
        v->base.prop = prop;
        prop->pos = v->base.runtime_pos = {{x, 0, z}};
        prop->stan = stan.at(0);
        prop->rooms[0] = 1;
        prop->rooms[1] = PROP_ROOM_END;
        chrpropRegisterRooms(prop);
        v->roty = roty;
        v->speed = v->speedaim = speed;
        v->speedtime60 = -1.0f;
        return v;
    }
    ScopedPropPool pool{4};
    StanFile stan;
    std::deque<VehichleRecord> trucks;
    waypoint waypoints[5];
    stagesetup savedSetup;
    const PadRecord *(*savedLookup)(s32);
};

TEST_F(Vehicles, SpeedApproach) {
    struct Case {
        f32 c, a, t, dt, wantC, wantT;
    } cases[] = {
        {0, 10, 4, 1, 2.5f, 3},   // a quarter of the way in a quarter of the time
        {0, 10, 0.5f, 1, 10, -0.5f}, // within the frame: there
        {5, 10, -1, 1, 5, -1},    // idle
        {8, 0, 60, 2, 8 - 8 * 2 / 60.0f, 58},
    };
    for (const Case &c : cases) {
        g_GlobalTimerDelta = c.dt;
        f32 v = c.c, t = c.t;
        vehicleApproach(&v, c.a, &t);
        EXPECT_FLOAT_EQ(v, c.wantC);
        EXPECT_FLOAT_EQ(t, c.wantT);
    }
}

TEST_F(Vehicles, DrivesStraightToAWaypointAheadAndBrakesAtThePathsEnd) {
    // Waypoint 0 lies 5 units off the heading line 300 ahead: no turn.
    s_pads[0].pos = {{505, 0, 400}};
    s32 list[] = {0, -1};
    PathRecord path = {list, 1, 0, 1};
    VehichleRecord *v = truck(500, 100, 0.0f, 5.0f);
    v->path = &path;
    for (s32 i = 0; i < 60 && v->path; i++) {
        g_GlobalTimer++;
        vehicleTick(v->base.prop);
        if (v->path) {
            EXPECT_EQ(v->roty, 0.0f) << i;
        }
    }
    // Within 100 units of the pad the path's end is reached.
    EXPECT_EQ(v->path, nullptr);
    EXPECT_EQ(v->nextstep, 1);
    EXPECT_EQ(v->speedaim, 0.0f);
    EXPECT_FLOAT_EQ(v->speedtime60, 60.0f);
    EXPECT_GT(v->base.prop->pos.z, 300.0f);
    EXPECT_LT(v->base.prop->pos.z, 320.0f);
    // Braking over 60 ticks.
    for (s32 i = 0; i < 61; i++) {
        g_GlobalTimer++;
        vehicleTick(v->base.prop);
    }
    EXPECT_EQ(v->speed, 0.0f);
}

TEST_F(Vehicles, TurnsTowardsAWaypointOffItsLine) {
    s_pads[0].pos = {{900, 0, 500}};
    s32 list[] = {0, -1};
    PathRecord path = {list, 1, 0, 1};
    VehichleRecord *v = truck(500, 100, 0.0f, 2.0f);
    v->path = &path;
    g_GlobalTimer++;
    vehicleTick(v->base.prop);
    EXPECT_GT(v->roty, 0.0f);
    EXPECT_LE(v->roty, VEHICLE_TURN_ACCEL + 1e-7f);
}

TEST_F(Vehicles, RefusedAtAWallKeepsItsPlaceAndStops) {
    VehichleRecord *v = truck(500, 990, 0.0f, 20.0f);
    const coord3d before = v->base.prop->pos;
    g_GlobalTimerDelta = 2.0f; // the fast-tick fix is off: every refusal stops it
    ASSERT_FALSE(portFastTickFixOn());
    g_GlobalTimer += 2;
    vehicleTick(v->base.prop);
    EXPECT_EQ(v->base.prop->pos.z, before.z);
    EXPECT_EQ(v->base.runtime_pos.z, before.z);
    EXPECT_EQ(v->base.prop->stan, stan.at(0));
    EXPECT_EQ(v->speed, 0.0f);
    EXPECT_EQ(v->speedaim, 20.0f); // it speeds up again over 60 ticks
    EXPECT_FLOAT_EQ(v->speedtime60, 60.0f);
    EXPECT_EQ(v->base.prop->rooms[0], 1);
}

TEST_F(Vehicles, FastTickSpeedLossAtMostEveryTwoTicks) {
    VehichleRecord *v = truck(500, 500, 0.0f, 1.0f);
    struct Case {
        f32 delta;
        s32 frames, wantLosses;
    } cases[] = {
        {0.5f, 8, 3}, // 120 Hz: 8 frames span ticks 1000 to 1004: losses at 1000, 1002, 1004
        {0.5f, 16, 5},
        {2.0f, 8, 8}, // the fix off: every blocked frame
    };
    for (const Case &c : cases) {
        portVehicleCarryReset();
        g_GlobalTimerDelta = c.delta;
        f32 clock = 0.0f;
        s32 losses = 0;
        for (s32 f = 0; f < c.frames; f++) {
            clock += c.delta;
            g_GlobalTimer = 1000 + (s32)clock;
            losses += portVehicleSpeedLossDue(v);
        }
        EXPECT_EQ(losses, c.wantLosses) << c.delta << " " << c.frames;
    }
}

TEST_F(Vehicles, MoreThanEightVehiclesShareTheCarrySlots) {
    g_GlobalTimerDelta = 0.5f;
    ASSERT_TRUE(portFastTickFixOn());
    std::vector<VehichleRecord *> all;
    for (s32 i = 0; i < 9; i++)
        all.push_back(truck(100 + 90 * i, 100, 0.0f, 1.0f));
    g_GlobalTimer++;
    for (VehichleRecord *v : all)
        vehicleTick(v->base.prop);
    // The first eight own the slots in order; the ninth took slot 0.
    EXPECT_EQ(s_portVehicleCarry[0].truck, all[8]);
    for (s32 i = 1; i < 8; i++)
        EXPECT_EQ(s_portVehicleCarry[i].truck, all[i]);
    EXPECT_EQ(s_portVehicleCarry[0].lossfield, g_GlobalTimer - 2);
    // A blocked vehicle that owns no slot while all are owned loses its
    // speed every frame.
    for (s32 f = 0; f < 3; f++)
        EXPECT_EQ(portVehicleSpeedLossDue(all[0]), 1);
    // The remainder carried in double is what float storage lost.
    const PortVehicleCarry &s = s_portVehicleCarry[3];
    EXPECT_EQ(s.x, all[3]->base.prop->pos.x);
    EXPECT_EQ(s.z, all[3]->base.prop->pos.z);
    EXPECT_LT(fabs(s.remz), 1e-4);
}

TEST_F(Vehicles, WheelsRollOnlyWithAWheelBoxAndSteerWithTheTurn) {
    // A model of five matrices whose switch node 6 is the wheel box (or none,
    // or a flat one): no box, no roll, and no division by its height.
    ModelRoData box = {};
    ModelNode node = {};
    node.Opcode = MODELNODE_OPCODE_BBOX;
    node.Data = &box;
    ModelNode *switches[7] = {};
    ModelFileHeader header = {};
    header.Switches = switches;
    header.numSwitches = 7;
    header.numMatrices = 5;
    Mtxf mtx[5];
    for (Mtxf &m : mtx) matrix_4x4_set_identity(&m);
    Model model = {};
    model.obj = &header;
    model.scale = 1.0f;
    model.render_pos = mtx;
    struct Case {
        const char *what;
        bool withBox;
        f32 height, turn, wantRoll, wantSteer;
    } cases[] = {
        {"no wheel box", false, 0, 0.0f, 0.0f, 0.0f},
        {"a flat wheel box", true, 0, 0.0f, 0.0f, 0.0f},
        // 2 units a tick over a wheel 20 high: 2 x 2 pi / (pi x 20) = 0.2,
        // stored twice.
        {"a wheel 20 high", true, 20, 0.0f, 0.4f, 0.0f},
        {"turning left", true, 20, -0.01f, 0.4f, 0.01f},
        {"turning right", true, 20, 0.01f, 0.4f, 6.2831855f - 0.01f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        switches[6] = c.withBox ? &node : nullptr;
        box.BoundingBox.ymin = 0.0f;
        box.BoundingBox.ymax = c.height;
        VehichleRecord *v = truck(500, 500, 0.0f, 2.0f);
        v->base.model = &model;
        v->turnrot60 = c.turn;
        vehicleSetMatrices(v->base.prop);
        EXPECT_NEAR(v->wheelxrot, c.wantRoll, 1e-5f);
        EXPECT_NEAR(v->wheelyrot, c.wantSteer, 1e-5f);
        EXPECT_TRUE(std::isfinite(mtx[3].m[1][1]));
    }
}

TEST_F(Vehicles, AircraftWithoutAnimationOnlySpinsItsRotor) {
    AircraftRecord a = {};
    a.base.header.type = PROPDEF_AIRCRAFT;
    PropRecord *prop = chrpropAllocate();
    prop->type = PROP_TYPE_OBJ;
    prop->obj = &a.base;
    a.base.prop = prop;
    prop->pos = a.base.runtime_pos = {{300, 50, 300}};
    a.rotaryspeedaim = 0.3f;
    a.rotaryspeedtime = 10.0f;
    a.speedtime60 = -1.0f;
    for (s32 i = 0; i < 12; i++) {
        g_GlobalTimer++;
        aircraftTick(prop);
    }
    EXPECT_FLOAT_EQ(a.rotaryspeed, 0.3f);
    EXPECT_EQ(prop->pos.x, 300.0f);
    EXPECT_EQ(prop->pos.y, 50.0f);
    chrpropFree(prop);
}

} // namespace
