// One frame of the mechanisms' share of the object tick: 8 vehicles driving
// (each move's clear-path line, volume test, clearance and the floor walks
// round its footprint) and
// 20 autoguns tracking and firing at the player, and the tank's two
// collision tests of a frame (its hull outline and barrel against the floor's
// edges: one that fits in the open, one that meets a wall). Per frame, to set
// against the 16.7 ms tick.
#include <benchmark/benchmark.h>

#include "../tests/core/memp_fixture.h"
#include "game/level/lvl.h"
#include "game/level/lvl_internal.h"
#include "game/player/player.h"
#include "game/prop/autogun.h"
#include "game/prop/objmove.h"
#include "game/prop/setupfile.h"
#include "game/prop/vehicle.h"
#include "game/player/tank.h"
#include "game/model/modeltypes.h"

#include "../tests/level/stan_fixture.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <deque>

namespace bench_mechanisms {

namespace {

const s32 kVehicles = 8, kGuns = 20;

// The vehicles' model: a footprint box at switch node 10, so every accepted
// move walks the floor round it.
struct FootprintModel {
    ModelRoData box = {};
    ModelNode node = {};
    ModelNode *switches[VEHICLE_SWITCH_FOOTPRINT + 1] = {};
    ModelFileHeader header = {};
    Model model = {};
    FootprintModel() {
        box.BoundingBox = {0, -40.0f, 40.0f, 0.0f, 30.0f, -60.0f, 60.0f};
        node.Opcode = MODELNODE_OPCODE_BBOX;
        node.Data = &box;
        switches[VEHICLE_SWITCH_FOOTPRINT] = &node;
        header.Switches = switches;
        header.numSwitches = VEHICLE_SWITCH_FOOTPRINT + 1;
        header.numMatrices = 1;
        model.obj = &header;
        model.scale = 1.0f;
    }
};

// The tank's model: a 120 x 180 hull box under the root.
struct TankModel {
    ModelRoData box = {};
    ModelNode root = {}, node = {};
    ModelFileHeader header = {};
    Model model = {};
    TankModel() {
        box.BoundingBox = {0, -60.0f, 60.0f, 0.0f, 40.0f, -90.0f, 90.0f};
        node.Opcode = MODELNODE_OPCODE_BBOX;
        node.Data = &box;
        root.Child = &node;
        header.RootNode = &root;
        header.numMatrices = 1;
        model.obj = &header;
        model.scale = 1.0f;
    }
};

struct Field {
    StanFile stan;
    std::deque<FootprintModel> models;
    std::deque<VehichleRecord> trucks;
    std::deque<AutogunRecord> guns;
    PropRecord *vprops[kVehicles], *gprops[kGuns];
    TankModel tankModel;
    TankRecord tank = {};
    PropRecord *tprop = nullptr;
    Field() {
        lvlTestPrepareStage(1);
        g_MaxNumRooms = 4;
        init_load_objpos_table();
        set_cur_player(0);
        stanBindOneRoom(stan);
        PropRecord *me = chrpropAllocate();
        me->type = PROP_TYPE_VIEWER;
        me->pos = {{500.0f, 0.0f, 500.0f}};
        me->stan = stan.at(0);
        g_CurrentPlayer->prop = me;
        g_CurrentPlayer->damageshowtime = 1; // no damage: every frame alike
        unsetenv("QV_SNDDBG");
        for (s32 i = 0; i < kVehicles; i++) {
            trucks.emplace_back();
            VehichleRecord &v = trucks.back();
            memset(&v, 0, sizeof v);
            v.base.header.type = PROPDEF_VEHICHLE;
            matrix_4x4_set_identity(&v.base.mtx);
            models.emplace_back();
            v.base.model = &models.back().model;
            vprops[i] = place(&v.base, 100.0f + 100.0f * (f32)i, 100.0f);
            v.speedtime60 = -1.0f;
        }
        for (s32 i = 0; i < kGuns; i++) {
            guns.emplace_back();
            AutogunRecord &g = guns.back();
            memset(&g, 0, sizeof g);
            g.base.header.type = PROPDEF_AUTOGUN;
            g.aimdist.f = 2000.0f;
            g.speed.f = 0.05f;
            g.unk88.f = 3.0f;
            g.unk8C.f = -3.0f;
            g.unkB8 = g.unkBC = g.unkC0 = -1;
            gprops[i] = place(&g.base, 50.0f + 45.0f * (f32)i, 900.0f);
        }
        tank.base.header.type = PROPDEF_TANK;
        tank.base.model = &tankModel.model;
        tprop = place(&tank.base, 500.0f, 300.0f);
        g_WorldTankProp = tprop;
    }
    PropRecord *place(ObjectRecord *obj, f32 x, f32 z) {
        PropRecord *prop = chrpropAllocate();
        prop->type = PROP_TYPE_OBJ;
        prop->obj = obj;
        obj->prop = prop;
        prop->pos = obj->runtime_pos = {{x, 0.0f, z}};
        prop->stan = stan.at(0);
        chrpropRegisterRoom(prop, 1);
        return prop;
    }
    // The props go too: a later benchmark's tick would walk them.
    ~Field() {
        propsResetForTest();
        tankTestReset();
        stanUnbindForTest();
        reset_play_data_ptrs();
    }
};

void BM_MechanismsFrame(benchmark::State &state) {
    TestBanks banks;
    Field field;
    g_GlobalTimerDelta = 1.0f;
    g_ClockTimer = 1;
    s64 fits = 0;
    for (auto _ : state) {
        g_GlobalTimer++;
        // The vehicles drive up and down the room and turn back near its ends.
        for (s32 i = 0; i < kVehicles; i++) {
            VehichleRecord &v = field.trucks[i];
            PropRecord *p = field.vprops[i];
            if (p->pos.z > 800.0f || p->pos.z < 100.0f) {
                p->pos.z = p->obj->runtime_pos.z = 450.0f;
            }
            v.speed = v.speedaim = 2.0f;
            vehicleTick(p);
        }
        for (PropRecord *p : field.gprops) {
            autogunTickAim(p);
            autogunTickFire(p);
        }
        const coord3d open = {{500.0f, 0.0f, 500.0f}}, atWall = {{960.0f, 0.0f, 500.0f}};
        fits += jarnviewCallTankCollisionStatus(&open, field.stan.at(0), 0.0f);
        fits += jarnviewCallTankCollisionStatus(&atWall, field.stan.at(0), 0.7853982f);
    }
    g_GlobalTimerDelta = 0.0f;
    g_ClockTimer = 0;
    // Every vehicle drove: none was refused.
    for (const VehichleRecord &v : field.trucks)
        if (v.speedtime60 >= 0.0f) state.SkipWithError("a vehicle was refused");
    // The tank fits in the open and not at the wall.
    if (fits != (s64)state.iterations()) state.SkipWithError("a tank test went the wrong way");
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_MechanismsFrame)->Unit(benchmark::kMicrosecond);

// The tank's two collision tests alone, for their share of the frame.
void BM_TankCollisionPair(benchmark::State &state) {
    TestBanks banks;
    Field field;
    const coord3d open = {{500.0f, 0.0f, 500.0f}}, atWall = {{960.0f, 0.0f, 500.0f}};
    s64 fits = 0;
    for (auto _ : state) {
        fits += jarnviewCallTankCollisionStatus(&open, field.stan.at(0), 0.0f);
        fits += jarnviewCallTankCollisionStatus(&atWall, field.stan.at(0), 0.7853982f);
    }
    if (fits != (s64)state.iterations()) state.SkipWithError("a tank test went the wrong way");
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_TankCollisionPair)->Unit(benchmark::kMicrosecond);

}  // namespace

} // namespace bench_mechanisms
