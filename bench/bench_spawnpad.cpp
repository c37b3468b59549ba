// The match's start-pad choice with 16 pads and four players on an 8 x 8 grid
// of tiles (one room per row): the other three players stand among the pads,
// so the line tests and the view records refuse most pads and the choice
// runs through several passes. Per call, to set against the 16.7 ms of the
// tick a respawn runs in. Arg 1 marks every pad's room as drawn by one player
// (the passes that read the view records refuse them all).
#include <benchmark/benchmark.h>

#include "../tests/core/memp_fixture.h"
#include "../tests/level/stan_fixture.h"
#include "game/player/jarnlife.h"
#include "game/player/player.h"
#include "game/prop/setupfile.h"

#include <string.h>

extern s32 s_CfgMpRandomSpawns;

namespace bench_spawnpad {

namespace {

#define BENCH_PADS 16
#define BENCH_GRID 8
#define BENCH_TILE 250

struct PadStage {
    TestBanks banks;
    StanFile stan;
    PropRecord props[MAX_PLAYER_COUNT];
    PadRecord pads[BENCH_PADS];
    s32 savedRandom = s_CfgMpRandomSpawns;
    PadStage() {
        StanGrid g = {BENCH_GRID, BENCH_GRID, BENCH_TILE, [](int, int row) { return row + 1; }, nullptr};
        stanAddGrid(stan, g);
        stan.bind();
        TestBanks::stagePlayers(MAX_PLAYER_COUNT);
        for (s32 n = 0; n < MAX_PLAYER_COUNT; n++) {
            player *p = playerGetRecord(n);
            props[n] = {};
            const s32 col = 1 + 2 * n, row = 3;
            props[n].pos = {{col * BENCH_TILE + 125.0f, 0.0f, row * BENCH_TILE + 125.0f}};
            props[n].stan = stan.at(stanGridIndex(g, col, row));
            p->prop = &props[n];
            p->jarnhealth = 1.0f;
        }
        for (s32 i = 0; i < BENCH_PADS; i++) {
            const s32 col = i % BENCH_GRID, row = (i / BENCH_GRID) * 5 + 1;
            pads[i] = {};
            pads[i].pos = {{col * BENCH_TILE + 100.0f, 0.0f, row * BENCH_TILE + 100.0f}};
            pads[i].stan = stan.at(stanGridIndex(g, col, row));
            g_Startpad[i] = &pads[i];
        }
        startpadcount = BENCH_PADS;
        s_CfgMpRandomSpawns = 1;
        set_cur_player(0);
    }
    ~PadStage() {
        s_CfgMpRandomSpawns = savedRandom;
        startpadcount = 0;
        memset(sPortStartpadVis, 0, sizeof sPortStartpadVis);
        reset_play_data_ptrs();
        stanUnbindForTest();
    }
};

void BM_SpawnPadChoice(benchmark::State &state) {
    PadStage stage;
    if (state.range(0))
        for (s32 i = 0; i < BENCH_PADS; i++) sPortStartpadVis[2][i] = STARTPAD_VIS_DRAWN;
    for (auto _ : state) benchmark::DoNotOptimize(jarnviewGetRandomSpawnPadIndex());
}

BENCHMARK(BM_SpawnPadChoice)->Arg(0)->Arg(1)->ArgName("all_drawn");

} // namespace

#undef BENCH_PADS
#undef BENCH_GRID
#undef BENCH_TILE

} // namespace bench_spawnpad
