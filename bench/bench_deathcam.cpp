// The death camera's eye search against the 16.7 ms tick it runs in: from
// an open floor (the first directions find an eye) and from a walled-in
// tile, where all 129 attempts of 16 directions fail.
#include <benchmark/benchmark.h>

#include "../tests/core/memp_fixture.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/player/jarncamera.h"
#include "game/player/jarnmove.h"
#include "game/player/player.h"
#include "random.h"

// The tests' file builder, shared so both build the same floors.
#include "../tests/level/stan_fixture.h"

namespace bench_deathcam {

namespace {

int oneRoom(int, int) { return 1; }

struct Stage {
    TestBanks banks;
    StanFile floor;
    Stage(int cols, int size) {
        banks.stagePlayers(1);
        set_cur_player(0);
        StanGrid g = {cols, cols, size, oneRoom, nullptr};
        stanAddGrid(floor, g);
        floor.bind();
    }
    void place(f32 x, f32 z) {
        player *p = g_CurrentPlayer;
        p->prop = nullptr;
        coord3d pos = {{x, 0.0f, z}};
        change_player_pos_to_target(&p->collision_info, &pos, floor.at(0));
        walkTilesBetweenPoints_NoCallback(&p->collision_info.current_tile_ptr, 1.0f, 1.0f, x, z);
    }
};

void run(benchmark::State &state, Stage &s, f32 x, f32 z) {
    s.place(x, z);
    player *p = g_CurrentPlayer;
    coord3d look = {{x, 100.0f, z}};
    randomSetSeed(3);
    s32 found = 0;
    for (auto _ : state) {
        found += pickDeathCameraAngles(nullptr, &look, nullptr, &p->collision_info.collision_position,
                                       p->collision_info.current_tile_ptr, 200.0f);
    }
    state.counters["found"] = benchmark::Counter((double)found, benchmark::Counter::kAvgIterations);
}

void BM_DeathCameraOpenFloor(benchmark::State &state) {
    Stage s(20, 100);
    run(state, s, 1000.0f, 1000.0f);
}
BENCHMARK(BM_DeathCameraOpenFloor);

void BM_DeathCameraWalledIn(benchmark::State &state) {
    Stage s(1, 20);
    run(state, s, 10.0f, 10.0f);
}
BENCHMARK(BM_DeathCameraWalledIn)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_deathcam
