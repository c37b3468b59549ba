// Stage 45 of the test cartridge: the loader turns the mechanisms' records
// into objects with their angles and ranges converted, and the autogun
// facing the spawn sees the player at once but comes on target only after
// its turn of some 60 degrees.
#include "level/level_fixture.h"

#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/player/player.h"
#include "game/prop/alarm.h"
#include "game/prop/autogun.h"
#include "game/prop/proptick_standins.h"
#include "game/prop/setup.h"
#include "game/prop/setupfile.h"
#include "game/prop/monitor.h"
#include "game/player/tank.h"

#include "../../tools/testcart_levels.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

namespace {

class MechanismsStage : public LevelTest {
  protected:
    void SetUp() override {
        LevelTest::SetUp();
        autogunResetForTest();
        unsetenv("QV_SNDDBG");
    }
    void TearDown() override {
        autogunResetForTest();
        alarmGasClockReset();
        g_GlobalTimer = 0;
        g_ClockTimer = 0;
        g_GlobalTimerDelta = 0.0f;
        LevelTest::TearDown();
    }
};

TEST_F(MechanismsStage, RecordsBecomeMechanismsAndTheGunTurnsOntoTheSpawn) {
    LEVEL_NEEDS_TEST_CART();
    load(TC_MECH_STAGE, 1);
    AutogunRecord *gun = (AutogunRecord *)setupCommandGetObject(TC_MECH_STAGE, TC_MECH_AUTOGUN);
    CCTVRecord *cam = (CCTVRecord *)setupCommandGetObject(TC_MECH_STAGE, TC_MECH_CCTV);
    VehichleRecord *truck = (VehichleRecord *)setupCommandGetObject(TC_MECH_STAGE, TC_MECH_VEHICLE);
    AircraftRecord *plane = (AircraftRecord *)setupCommandGetObject(TC_MECH_STAGE, TC_MECH_AIRCRAFT);
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(truck, nullptr);
    ASSERT_NE(plane, nullptr);
    ASSERT_NE(gun->base.prop, nullptr);
    ASSERT_NE(truck->base.prop, nullptr);
    ASSERT_NE(plane->base.prop, nullptr);
    EXPECT_FLOAT_EQ(gun->aimdist.f, (float)TC_MECH_AUTOGUN_AIMDIST);
    EXPECT_NEAR(gun->speed.f, TC_MECH_AUTOGUN_SPEED * 6.2831853f / 65536.0f, 1e-6f);
    EXPECT_NEAR(gun->unk88.f, 3.14159265f, 1e-5f);
    EXPECT_NE(gun->beam, nullptr);
    // Its rest yaw lies 60 degrees off the direction to the spawn.
    const float toSpawn = atan2f(TC_MECH_SPAWN_X - gun->base.prop->pos.x, TC_MECH_SPAWN_Z - gun->base.prop->pos.z);
    float off = fabsf(gun->rot_related - toSpawn);
    if (off > 3.14159265f) off = 6.2831853f - off;
    EXPECT_NEAR(off, 1.0471976f, 0.02f);
    // The camera looks at the spawn: its cone (opposite the head's yaw)
    // holds the spawn's bearing; no sweep.
    EXPECT_NEAR(cam->unkCC.f, TC_MECH_CCTV_YAW * 6.2831853f / 65536.0f, 1e-5f);
    EXPECT_EQ(cam->unkDC.f, 0.0f);
    // The vehicle and the aircraft wait for their AI lists.
    EXPECT_EQ(truck->speedtime60, -1.0f);
    EXPECT_EQ(truck->path, nullptr);
    EXPECT_EQ(plane->rotaryspeedtime, -1.0f);
    ASSERT_NE(truck->base.prop->stan, nullptr);
    EXPECT_EQ(getTileRoom(truck->base.prop->stan), 4);
    for (int i = 5; i <= 7; i++) {
        ASSERT_NE(setupGetPad(i)->stan, nullptr) << i;
        EXPECT_EQ(getTileRoom(setupGetPad(i)->stan), 4) << i;
    }
    ASSERT_NE(g_CurrentSetup.patrolpaths, nullptr);
    EXPECT_EQ(g_CurrentSetup.patrolpaths[0].len, 3);

    // The player at the spawn: the gun sees him at once, and is on target
    // after some 120 ticks.
    PropRecord *me = g_CurrentPlayer ? g_CurrentPlayer->prop : nullptr;
    ASSERT_NE(me, nullptr);
    me->pos = {{TC_MECH_SPAWN_X, TC_MECH_SPAWN_Y, TC_MECH_SPAWN_Z}};
    me->stan = setupGetPad(0)->stan;
    g_ClockTimer = 1;
    g_GlobalTimerDelta = 1.0f;
    int firstActive = -1;
    for (int t = 1; t <= 300 && firstActive < 0; t++) {
        g_GlobalTimer = t;
        autogunTickAim(gun->base.prop);
        if (t == 1) {
            EXPECT_TRUE(gun->base.flags & OBJFLAG_AUTOGUN_SEEN);
        }
        if (gun->is_active) firstActive = t;
    }
    EXPECT_GT(firstActive, 60);
    EXPECT_LT(firstActive, 180);
    // The camera counts the ticks it sees him.
    for (int t = 301; t <= 350; t++) {
        g_GlobalTimer = t;
        cctvTick(cam->base.prop);
    }
    EXPECT_EQ(cam->timer, 50);
}

} // namespace

namespace {

// The appended records: a console facing the spawn whose screen runs the red
// fill's list, a four-screen console on the four fills, the tank with its
// four-point turret outline and shells in store, and the gas container.
TEST_F(MechanismsStage, ConsolesTankAndGasContainer) {
    LEVEL_NEEDS_TEST_CART();
    load(TC_MECH_STAGE, 1);
    MonitorObjRecord *mon = (MonitorObjRecord *)setupCommandGetObject(TC_MECH_STAGE, TC_MECH_MONITOR);
    MultiMonitorObjRecord *mon4 = (MultiMonitorObjRecord *)setupCommandGetObject(TC_MECH_STAGE, TC_MECH_MONITOR4);
    TankRecord *tank = (TankRecord *)setupCommandGetObject(TC_MECH_STAGE, TC_MECH_TANK);
    ObjectRecord *gas = setupCommandGetObject(TC_MECH_STAGE, TC_MECH_GAS);
    ASSERT_NE(mon, nullptr);
    ASSERT_NE(mon4, nullptr);
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(gas, nullptr);
    EXPECT_EQ(mon->base.header.type, PROPDEF_MONITOR);
    EXPECT_EQ(mon4->base.header.type, PROPDEF_MULTI_MONITOR);
    EXPECT_EQ(tank->base.header.type, PROPDEF_TANK);
    EXPECT_EQ(gas->header.type, PROPDEF_GAS_RELEASING);
    for (ObjectRecord *o : {&mon->base, &mon4->base, &tank->base, gas}) EXPECT_NE(o->prop, nullptr);
    EXPECT_EQ(mon->ImageNum, TC_MECH_MONITOR_IMAGE);
    EXPECT_EQ(monitorRecordAt(mon->monitor)->cmdlist, monitorListWords(TC_MECH_MONITOR_IMAGE, nullptr));
    // Turned to face the spawn (its screen side towards -z).
    EXPECT_LT(mon->base.mtx.m[2][2], 0.0f);
    std::vector<int> fills;
    for (u8 n : mon4->ImageNums) fills.push_back(n);
    std::sort(fills.begin(), fills.end());
    EXPECT_EQ(fills, (std::vector<int>{32, 33, 34, 35}));
    EXPECT_EQ((intptr_t)tank->collision, 4);
    EXPECT_EQ(tank->unkD8, TC_MECH_TANK_SHELLS);
    EXPECT_NEAR(tank->rect[0].x, TC_MECH_WORLD(150) - TC_MECH_TANK_TURRET_HALF, 1e-3f);
    EXPECT_NEAR(tank->rect[2].y, TC_MECH_WORLD(120) + TC_MECH_TANK_TURRET_HALF, 1e-3f);
    // Its model's seven nodes: the hull's and the turret's heights from
    // switches 5 and 6, the outline from the hull's box.
    ASSERT_NE(tank->base.model, nullptr);
    ASSERT_NE(tank->base.model->obj, nullptr);
    EXPECT_EQ(tank->base.model->obj->numSwitches, 7);
    const f32 scale = tank->base.model->scale;
    EXPECT_NEAR(tankHullHeight(&tank->base), 30.0f * scale, 1e-3f);
    EXPECT_NEAR(tankTurretHeight(&tank->base), 20.0f * scale, 1e-3f);
}

} // namespace
