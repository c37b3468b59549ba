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
#include "game/prop/setup.h"
#include "game/prop/setupfile.h"
#include "game/prop/monitor.h"
#include "game/player/tank.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/prop/mechanism_util.h"
#include "game/prop/objmove.h"
#include "game/prop/propmodels.h"
#include "game/prop/tankobj.h"
#include "game/prop/vehicle.h"

#include "../../tools/testcart_levels.h"
#include "../../tools/testcart_mechmodels.h"
#include "../../tools/testcart_tank.h"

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

namespace {

// The matrices of an object's model for one frame: the instance's own slots
// while the test runs, world-to-camera the identity, matrix 0 the object's
// placement.
class FrameMatrices {
  public:
    explicit FrameMatrices(ObjectRecord *obj) : model_(obj->model), saved_(obj->model->render_pos) {
        savedW2c_ = g_CurrentPlayer->worldtocamf;
        matrix_4x4_set_identity(&identity_);
        g_CurrentPlayer->worldtocamf = &identity_;
        mtx_.resize(model_->obj->numMatrices);
        for (Mtxf &m : mtx_) matrix_4x4_set_identity(&m);
        mtx_[0] = obj->mtx;
        for (int k = 0; k < 3; k++) mtx_[0].m[3][k] = obj->runtime_pos.f[k];
        model_->render_pos = mtx_.data();
    }
    ~FrameMatrices() {
        model_->render_pos = saved_;
        g_CurrentPlayer->worldtocamf = savedW2c_;
    }
    Mtxf &operator[](int i) { return mtx_[i]; }

  private:
    Model *model_;
    Mtxf *saved_, *savedW2c_, identity_;
    std::vector<Mtxf> mtx_;
};

coord3d apply(const Mtxf &m, coord3d p) {
    coord3d out;
    matrix_4x4_transform_vector(&m, &p, &out);
    return out;
}

// Local is parent x (a rotation about an axis by an angle, placed at the
// node's origin): compare what both make of a few points.
void expectChild(const Mtxf &parent, const Mtxf &child, int axis, f32 angle, coord3d at) {
    Mtxf local, want;
    mechRotAt(axis, angle, &at, &local);
    matrix_4x4_multiply(&parent, &local, &want);
    for (coord3d p : {coord3d{{0, 0, 0}}, coord3d{{10, 0, 0}}, coord3d{{0, 10, 0}}, coord3d{{0, 0, 10}}}) {
        const coord3d a = apply(want, p), b = apply(child, p);
        for (int k = 0; k < 3; k++) EXPECT_NEAR(a.f[k], b.f[k], 1e-3f) << "axis " << axis << " point " << k;
    }
}

// Each mechanism's object carries its own model with the switch nodes its
// code reads, and the code poses them: the autogun's barrel points where it
// aims, the camera's head sits on its post, the vehicle's wheels roll and
// the aircraft's rotors turn.
TEST_F(MechanismsStage, EachMechanismPosesTheSwitchNodesOfItsModel) {
    LEVEL_NEEDS_TEST_CART();
    load(TC_MECH_STAGE, 1);
    ASSERT_NE(g_CurrentPlayer, nullptr);
    const struct {
        int record, model;
        std::vector<int> groups, boxes, other; // switch nodes by kind
    } rows[] = {
        {TC_MECH_AUTOGUN, PROP_MODEL_AUTOGUN, {0, 1, 2, 3, 4, 6}, {}, {5, 7}},
        {TC_MECH_CCTV, PROP_MODEL_CCTV, {0}, {}, {1}},
        {TC_MECH_VEHICLE, PROP_MODEL_VEHICLE, {0, 1, 2, 3, 4, 5}, {6, 10}, {}},
        {TC_MECH_AIRCRAFT, PROP_MODEL_AIRCRAFT, {0, 1, 2, 3, 4}, {}, {}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.model);
        ObjectRecord *obj = setupCommandGetObject(TC_MECH_STAGE, r.record);
        ASSERT_NE(obj, nullptr);
        ASSERT_NE(obj->model, nullptr);
        ASSERT_EQ(obj->model->obj, propModelHeader(r.model));
        for (int s : r.groups) {
            ModelNode *n = mechSwitch(obj->model, s);
            ASSERT_NE(n, nullptr) << s;
            EXPECT_EQ(MODELNODE_KIND(n), MODELNODE_OPCODE_GROUP) << s;
        }
        for (int s : r.boxes) {
            ModelNode *n = mechSwitch(obj->model, s);
            ASSERT_NE(n, nullptr) << s;
            EXPECT_EQ(MODELNODE_KIND(n), MODELNODE_OPCODE_BBOX) << s;
        }
        for (int s : r.other) EXPECT_NE(mechSwitch(obj->model, s), nullptr) << s;
    }
    g_GlobalTimerDelta = 1.0f;
    g_ClockTimer = 1;

    // The autogun: matrix 1 turns the base to the yaw, 2 pitches, the
    // barrels spin; each flash switch has its visibility word and lies in
    // its barrel's matrix.
    {
        AutogunRecord *gun = (AutogunRecord *)setupCommandGetObject(TC_MECH_STAGE, TC_MECH_AUTOGUN);
        Model *model = gun->base.model;
        FrameMatrices m(&gun->base);
        gun->unk90 = 0.7f;
        gun->unk9C = 0.3f;
        gun->unkB4 = 1.1f;
        cctvAutogunSetMatrices(gun->base.prop);
        const coord3d base = mechNodeWorld(&gun->base, mechSwitch(model, AUTOGUN_SW_BASE));
        for (int k = 0; k < 3; k++) EXPECT_NEAR(m[1].m[3][k], base.f[k], 1e-3f);
        const coord3d pitchAt = TC_AUTOGUN_PITCH_ORIGIN, barrelAt = TC_AUTOGUN_BARREL_ORIGIN,
                      barrel2At = TC_AUTOGUN_BARREL2_ORIGIN;
        expectChild(m[1], m[2], 2, -gun->unk9C, pitchAt);
        expectChild(m[2], m[3], 0, gun->unkB4, barrelAt);
        expectChild(m[2], m[5], 0, gun->unkB4, barrel2At);
        EXPECT_EQ(mechNodeMatrix(model, mechSwitch(model, AUTOGUN_SW_BODY)), &m[4]);
        EXPECT_EQ(mechNodeMatrix(model, mechSwitch(model, AUTOGUN_SW_FLASH_A)), &m[3]);
        EXPECT_EQ(mechNodeMatrix(model, mechSwitch(model, AUTOGUN_SW_FLASH_B)), &m[5]);
        for (int s : {AUTOGUN_SW_FLASH_A, AUTOGUN_SW_FLASH_B}) {
            EXPECT_EQ(MODELNODE_KIND(mechSwitch(model, s)), MODELNODE_OPCODE_SWITCH) << s;
            EXPECT_NE(modelGetNodeRwData(model, mechSwitch(model, s)), nullptr) << s;
        }
        // The barrel (the model's -x) points along the aim.
        const coord3d root = apply(m[3], {{0, 0, 0}}), tip = apply(m[3], {{-100, 0, 0}});
        const f32 yaw = gun->unk90, pitch = gun->unk9C;
        const f32 want[3] = {cosf(pitch) * sinf(yaw), sinf(pitch), cosf(pitch) * cosf(yaw)};
        const f32 len = 100.0f * model->scale;
        for (int k = 0; k < 3; k++) EXPECT_NEAR((tip.f[k] - root.f[k]) / len, want[k], 1e-3f) << k;
    }

    // The camera: a skeleton_cctv model whose head (matrix 1) sits at switch
    // node 0 and holds the lens.
    {
        CCTVRecord *cam = (CCTVRecord *)setupCommandGetObject(TC_MECH_STAGE, TC_MECH_CCTV);
        Model *model = cam->base.model;
        EXPECT_EQ(model->obj->Skeleton, &skeleton_cctv);
        FrameMatrices m(&cam->base);
        cctvAutogunSetMatrices(cam->base.prop);
        const coord3d head = mechNodeWorld(&cam->base, mechSwitch(model, CCTV_SW_HEAD));
        for (int k = 0; k < 3; k++) EXPECT_NEAR(m[1].m[3][k], head.f[k], 1e-3f);
        EXPECT_GT(head.y, cam->base.runtime_pos.y);
        EXPECT_EQ(mechNodeMatrix(model, mechSwitch(model, CCTV_SW_LENS)), &m[1]);
    }

    // The vehicle: at 2 units a tick its wheels (30 high) roll, front and
    // rear by their own matrices; its four wheel points fit it to the flat
    // floor.
    {
        VehichleRecord *truck = (VehichleRecord *)setupCommandGetObject(TC_MECH_STAGE, TC_MECH_VEHICLE);
        Model *model = truck->base.model;
        EXPECT_EQ(vehicleAlignToGround(&truck->base), 1);
        EXPECT_NEAR(truck->base.mtx.m[1][1], model->scale, 1e-4f);
        FrameMatrices m(&truck->base);
        truck->speed = 2.0f;
        truck->turnrot60 = 0.0f;
        vehicleSetMatrices(truck->base.prop);
        const f32 wheel = 30.0f * model->scale, roll = 2.0f * 6.2831855f / (3.14159265f * wheel);
        EXPECT_NEAR(truck->wheelxrot, 2.0f * roll, 1e-4f);
        const coord3d wheels[4] = {TC_VEHICLE_WHEEL1, TC_VEHICLE_WHEEL2, TC_VEHICLE_WHEEL3, TC_VEHICLE_WHEEL4};
        for (int i = 0; i < 4; i++) expectChild(m[0], m[1 + i], 0, truck->wheelxrot, wheels[i]);
        EXPECT_EQ(vehicleFootprintClear(&truck->base), 1);
    }

    // The aircraft: its main rotor turns about y at switch node 2, the tail
    // rotor about x at node 3, the tail moved to node 4.
    {
        AircraftRecord *plane = (AircraftRecord *)setupCommandGetObject(TC_MECH_STAGE, TC_MECH_AIRCRAFT);
        FrameMatrices m(&plane->base);
        plane->rotaryspeed = 0.25f;
        vehicleSetMatrices(plane->base.prop);
        EXPECT_NEAR(plane->rotoryrot, 0.25f, 1e-6f);
        const coord3d rotor = TC_AIRCRAFT_ROTOR_ORIGIN, tailRotor = TC_AIRCRAFT_TAIL_ROTOR_ORIGIN,
                      tail = TC_AIRCRAFT_TAIL_ORIGIN;
        expectChild(m[0], m[1], 0, 0.0f, {{0, 0, 0}});
        expectChild(m[1], m[2], 1, 0.25f, rotor);
        expectChild(m[1], m[3], 0, 0.25f, tailRotor);
        expectChild(m[1], m[4], 0, 0.0f, tail);
    }
}

// The tank's turret turns about its pivot, the gun pitches at the barrel
// node and the tip turns a quarter; the turret's box under the turned
// turret becomes the record's outline. A positive angle turns the model by
// 2pi minus it, a negative one by its negation.
TEST_F(MechanismsStage, TheTankTurnsItsTurretAndGunAndKeepsTheTurretOutline) {
    LEVEL_NEEDS_TEST_CART();
    load(TC_MECH_STAGE, 1);
    ASSERT_NE(g_CurrentPlayer, nullptr);
    TankRecord *tank = (TankRecord *)setupCommandGetObject(TC_MECH_STAGE, TC_MECH_TANK);
    ASSERT_NE(tank, nullptr);
    Model *model = tank->base.model;
    ASSERT_EQ(model->obj->numMatrices, 5);
    const coord3d pivot = TC_TANK_PIVOT_A, mount = TC_TANK_PIVOT_B, barrel = TC_TANK_BARREL, tip = TC_TANK_TIP;
    const f32 twoPi = 6.2831855f;
    const struct {
        f32 turret, gun, modelTurret, modelGun;
    } cases[] = {
        {0.5f, 0.2f, twoPi - 0.5f, twoPi - 0.2f},
        {-0.5f, -0.2f, 0.5f, 0.2f},
        {0.0f, 0.0f, 0.0f, 0.0f},
    };
    Mtxf identity, *savedV2w = g_CurrentPlayer->viewtoworldmtxf;
    matrix_4x4_set_identity(&identity);
    g_CurrentPlayer->viewtoworldmtxf = &identity;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.turret);
        FrameMatrices m(&tank->base);
        tank->turret_orientation_angle = c.turret;
        tank->turret_vertical_angle = c.gun;
        tank->collision = nullptr;
        tankSetMatrices(tank->base.prop);
        expectChild(m[0], m[1], 1, c.modelTurret, pivot);
        expectChild(m[1], m[3], 0, c.modelGun, barrel);
        expectChild(m[3], m[4], 1, 1.5707964f, tip);
        expectChild(m[1], m[2], 1, 0.0f, mount);
        // The outline: the four corners of the turret's box under matrix 1.
        const f32 box[6] = TC_TANK_TURRET_BOUNDS;
        ASSERT_EQ((intptr_t)tank->collision, 4);
        for (int i = 0; i < 4; i++) {
            bool found = false;
            for (int k = 0; k < 4 && !found; k++) {
                const coord3d corner = apply(m[1], coord3d{{box[k & 1], box[2], box[4 + (k >> 1)]}});
                found = fabsf(corner.x - tank->rect[i].x) < 1e-2f && fabsf(corner.z - tank->rect[i].y) < 1e-2f;
            }
            EXPECT_TRUE(found) << "outline point " << i << " " << tank->rect[i].x << "," << tank->rect[i].y;
        }
    }
    g_CurrentPlayer->viewtoworldmtxf = savedV2w;
}

} // namespace
