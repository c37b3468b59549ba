// Sixty characters' action updates in one tick, against the 16.7 ms of a
// 60 Hz tick: every one's sleep runs out, so each runs its AI list (the
// interpreter's stand-in) and the stand tick, and each stand tick runs the
// wall check: eight free-distance probes of up to 1,000 units across a grid
// of floor tiles, the sort and the turn rules. A second case is the cheap
// update of characters whose scripts sleep.
#include <benchmark/benchmark.h>

#include "../tests/core/memp_fixture.h"
#include "../tests/prop/box_model.h"
#include "game/chr/chr.h"
#include "game/chr/chraction.h"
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

const int kChrs = 60;

int oneRoom(int, int) { return 1; }

struct Guards {
    TestBanks banks;
    StanFile grid;
    StanGrid g = {30, 20, 100, oneRoom, nullptr};
    s32 savedRooms = g_MaxNumRooms;
    std::vector<ChrRecord> chrs = std::vector<ChrRecord>(kChrs);
    // A box whose root keeps the header words the facing lives in.
    BoxModel box{-10.0f, 10.0f, 0.0f, 185.0f, -10.0f, 10.0f, 100.0f};
    ModelRoData_HeaderRecord head = {};
    Guards() {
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
            c.actiontype = ACT_STAND;
            // Six rows of ten, some near the grid's walls.
            const f32 x = 60.0f + 290.0f * (f32)(i % 10), z = 60.0f + 370.0f * (f32)(i / 10);
            p->pos = {{x, 0.0f, z}};
            p->stan = grid.at(stanGridIndex(g, (int)(x / 100.0f), (int)(z / 100.0f)));
            setsubroty(c.model, (f32)(i % 8) * 0.785f);
        }
    }
    ~Guards() {
        stanUnbindForTest();
        g_MaxNumRooms = savedRooms;
    }
    // Every guard due now and due a wall check.
    void due(bool wallcheck) {
        for (ChrRecord &c : chrs) {
            c.actiontype = ACT_STAND;
            c.sleep = wallcheck ? 0 : 100;
            c.act_stand.prestand = 0;
            c.act_stand.face_entitytype = 0;
            c.act_stand.checkfacingwall = wallcheck ? 1 : 0;
            c.act_stand.wallcount = -1000;
        }
    }
};

void BM_SixtyActionUpdatesWithWallChecks(benchmark::State &state) {
    Guards gs;
    for (auto _ : state) {
        state.PauseTiming();
        gs.due(true);
        state.ResumeTiming();
        for (ChrRecord &c : gs.chrs) chrlvActionTick(&c);
    }
    benchmark::DoNotOptimize(gs.chrs.data());
}
BENCHMARK(BM_SixtyActionUpdatesWithWallChecks);

void BM_SixtyActionUpdatesAsleep(benchmark::State &state) {
    Guards gs;
    gs.due(false);
    for (auto _ : state) {
        for (ChrRecord &c : gs.chrs) {
            c.sleep = 100;
            chrlvActionTick(&c);
        }
    }
    benchmark::DoNotOptimize(gs.chrs.data());
}
BENCHMARK(BM_SixtyActionUpdatesAsleep);

}  // namespace
