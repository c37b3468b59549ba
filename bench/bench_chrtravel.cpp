// Fifty characters' steering updates in one tick, against the 16.7 ms of a
// 60 Hz tick: each on a go-to across a grid of floor tiles, running the
// corridor probes of its steering mode (up to five floor lines each), the
// door search on every tenth update and the paced turn. A second case sends
// them all toward goals beyond the grid's wall, so every update runs the
// detour search round the wall's ends.
#include <benchmark/benchmark.h>

#include "../tests/core/memp_fixture.h"
#include "../tests/prop/box_model.h"
#include "game/chr/chr.h"
#include "game/chr/chrsteer.h"
#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/modelinst.h"
#include "game/model/modeltypes.h"
#include "game/prop/prop.h"

// The tests' file builder, shared so both build the same floors.
#include "../tests/level/stan_fixture.cpp"

#include <vector>

namespace {

const int kChrs = 50;

int oneRoom(int, int) { return 1; }

struct Travellers {
    TestBanks banks;
    StanFile grid;
    StanGrid g = {30, 20, 100, oneRoom, nullptr};
    s32 savedRooms = g_MaxNumRooms;
    std::vector<ChrRecord> chrs = std::vector<ChrRecord>(kChrs);
    std::vector<coord3d> goals = std::vector<coord3d>(kChrs);
    // A box whose root keeps the header words the facing lives in.
    BoxModel box{-10.0f, 10.0f, 0.0f, 185.0f, -10.0f, 10.0f, 100.0f};
    ModelRoData_HeaderRecord head = {};
    Travellers(bool beyondWall) {
        box.root.Data = (ModelRoData *)&head;
        box.header.numRecords = box.header.numOwnRecords = MODEL_HEADER_RW_WORDS;
        banks.stagePlayers(1);
        modelmgrResetSlotCounts();
        modelmgrAllocateAnimModelSlots(kChrs);
        g_MaxNumRooms = 2;
        init_load_objpos_table();
        stanAddGrid(grid, g);
        grid.bind();
        g_ClockTimer = 1;
        g_GlobalTimerDelta = 1.0f;
        for (int i = 0; i < kChrs; i++) {
            ChrRecord &c = chrs[(size_t)i];
            PropRecord *p = chrpropAllocate();
            p->type = PROP_TYPE_CHR;
            p->chr = &c;
            chrpropEnable(p);
            chrpropActivate(p);
            modelmgrSetLevelResetting(1);
            Model *m = modelmgrInstantiateModelWithAnim(&box.header);
            modelmgrSetLevelResetting(0);
            c = {};
            c.prop = p;
            c.model = m;
            m->chr = &c;
            c.chrwidth = 20.0f;
            c.chrheight = 185.0f;
            c.actiontype = ACT_GOPOS;
            c.act_gopos.unk59 = SPEED_RUN;
            // Five rows of ten in the grid's southern half.
            const f32 x = 150.0f + 280.0f * (f32)(i % 10), z = 150.0f + 180.0f * (f32)(i / 10);
            p->pos = {{x, 0.0f, z}};
            p->stan = grid.at(stanGridIndex(g, (int)(x / 100.0f), (int)(z / 100.0f)));
            chrDetectRooms(&c);
            goals[(size_t)i] = beyondWall ? coord3d{{x + 40.0f, 0.0f, 2400.0f}} : coord3d{{2900.0f - x, 0.0f, 1900.0f - z}};
            c.act_gopos.waydata.age = i;
        }
    }
    ~Travellers() {
        stanUnbindForTest();
        g_MaxNumRooms = savedRooms;
    }
    void tick() {
        for (int i = 0; i < kChrs; i++) {
            ChrRecord &c = chrs[(size_t)i];
            c.act_gopos.waydata.age++;
            chrlvTravelTick(&c, &goals[(size_t)i], nullptr, &c.act_gopos.waydata);
        }
    }
};

void BM_FiftyTravelTicksOpenFloor(benchmark::State &state) {
    Travellers t(false);
    for (auto _ : state) t.tick();
    benchmark::DoNotOptimize(t.chrs.data());
}
BENCHMARK(BM_FiftyTravelTicksOpenFloor);

void BM_FiftyTravelTicksDetouring(benchmark::State &state) {
    Travellers t(true);
    for (auto _ : state) t.tick();
    benchmark::DoNotOptimize(t.chrs.data());
}
BENCHMARK(BM_FiftyTravelTicksDetouring);

}  // namespace
