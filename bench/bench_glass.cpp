// A full shard pool through a frame of four views: the tick, then the shards
// drawn once per view, as a four-player match with a window just broken.
#include <benchmark/benchmark.h>

#include "game/core/dyn.h"
#include "game/level/glass.h"
#include "game/level/lvl.h"
#include "game/level/lvl_internal.h"
#include "game/player/player.h"

#include <vector>

namespace bench_glass {

namespace {

#define VIEWS 4

void setUpFourViews(void) {
    lvlTestPrepareStage(VIEWS);
    alloc_shattered_window_pieces();
}

void BM_ShardPoolTickAndFourViews(benchmark::State &state) {
    setUpFourViews();
    std::vector<Gfx> dl(VIEWS * (16 + 3 * (size_t)glassShardPoolSize()) + 64);
    const coord3d at = {{0.0f, 0.0f, 0.0f}};
    g_ClockTimer = 1;
    for (auto _ : state) {
        // Keep the pool full: shards freed by age are replaced.
        for (int i = 0; i < glassShardPoolSize(); i++)
            if (!ptr_shattered_window_pieces[i].active) glassCreateShard(&at, 0.0f, 10.0f);
        update_broken_windows();
        dynSwapBuffers();
        Gfx *gdl = dl.data();
        for (int v = 0; v < VIEWS; v++) {
            set_cur_player(v);
            gdl = glassRenderShards(gdl);
        }
        benchmark::DoNotOptimize(gdl);
    }
    state.counters["shards"] = glassShardPoolSize();
}
BENCHMARK(BM_ShardPoolTickAndFourViews);

} // namespace

#undef VIEWS

} // namespace bench_glass
