// Sixty characters' root callbacks in one tick, against the 16.7 ms of a
// 60 Hz tick: each walks two units across a grid of floor tiles among the
// others, every move tested for walls and for the other characters'
// collision diamonds, the floor read and followed. A second case has them
// all walking into the grid's north wall, so every move runs the slide.
#include <benchmark/benchmark.h>

#include "../tests/core/memp_fixture.h"
#include "game/chr/chr.h"
#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/modeltypes.h"
#include "game/prop/prop.h"

// The tests' file builder, shared so both build the same floors.
#include "../tests/level/stan_fixture.h"

#include <vector>

namespace bench_chrmove {

namespace {

const int kChrs = 60;

int oneRoom(int, int) { return 1; }

struct Crowd {
    TestBanks banks;
    StanFile grid;
    StanGrid g = {30, 20, 100, oneRoom, nullptr};
    s32 savedRooms = g_MaxNumRooms;
    std::vector<ChrRecord> chrs = std::vector<ChrRecord>(kChrs);
    std::vector<Model> models = std::vector<Model>(kChrs);
    std::vector<coord3d> pos = std::vector<coord3d>(kChrs);
    Crowd() {
        banks.stagePlayers(1);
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
            models[(size_t)i] = {};
            models[(size_t)i].chr = &c;
            models[(size_t)i].playspeed = 1.0f;
            c = {};
            c.prop = p;
            c.model = &models[(size_t)i];
            c.chrwidth = 20.0f;
            c.chrheight = 185.0f;
            c.actiontype = ACT_STAND;
            placeInRows(i);
        }
    }
    // The props go too: a later benchmark's tick would walk them.
    ~Crowd() {
        propsResetForTest();
        stanUnbindForTest();
        g_MaxNumRooms = savedRooms;
    }
    // Six rows of ten, 150 units apart in x and 100 in z.
    void placeInRows(int i) { place(i, 250.0f + 150.0f * (f32)(i % 10), 250.0f + 100.0f * (f32)(i / 10)); }
    void place(int i, f32 x, f32 z) {
        ChrRecord &c = chrs[(size_t)i];
        c.prop->pos = {{x, 0.0f, z}};
        c.prop->stan = grid.at(stanGridIndex(g, (int)(x / 100.0f), (int)(z / 100.0f)));
        c.ground = c.manground = c.sumground = 0.0f;
        pos[(size_t)i] = c.prop->pos;
        chrDetectRooms(&c);
    }
    // One tick: every character's root moves dz.
    void tick(f32 dz) {
        for (int i = 0; i < kChrs; i++) {
            coord3d src = pos[(size_t)i], dst = {{src.x, 0.0f, src.z + dz}};
            f32 ground;
            chrMoveRootCallback(&models[(size_t)i], &src, &dst, &ground);
            pos[(size_t)i] = {{dst.x, 0.0f, dst.z}};
            chrs[(size_t)i].prop->pos.x = dst.x;
            chrs[(size_t)i].prop->pos.z = dst.z;
        }
    }
};

void BM_SixtyRootCallbacksWalking(benchmark::State &state) {
    Crowd c;
    int n = 0;
    for (auto _ : state) {
        c.tick(2.0f);
        // Back before the rows reach the next row's places.
        if (++n == 30) {
            state.PauseTiming();
            for (int i = 0; i < kChrs; i++) c.placeInRows(i);
            n = 0;
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(c.pos.data());
}
BENCHMARK(BM_SixtyRootCallbacksWalking);

void BM_SixtyRootCallbacksIntoAWall(benchmark::State &state) {
    Crowd c;
    // In one line 25 units from the north wall (z = 2000), clear of each
    // other, all walking into it a little aslant.
    for (int i = 0; i < kChrs; i++) c.place(i, 50.0f + 48.0f * (f32)i, 1975.0f);
    for (auto _ : state) {
        for (int i = 0; i < kChrs; i++) {
            coord3d src = c.pos[(size_t)i], dst = {{src.x + 0.5f, 0.0f, src.z + 8.0f}};
            f32 ground;
            chrMoveRootCallback(&c.models[(size_t)i], &src, &dst, &ground);
        }
    }
    benchmark::DoNotOptimize(c.pos.data());
}
BENCHMARK(BM_SixtyRootCallbacksIntoAWall);

}  // namespace

} // namespace bench_chrmove
