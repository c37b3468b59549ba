// Sixty characters' action updates in one tick, against the 16.7 ms of a
// 60 Hz tick: every one's sleep runs out, so each runs its AI list (the
// interpreter's stand-in) and the stand tick, and each stand tick runs the
// wall check: eight free-distance probes of up to 1,000 units across a grid
// of floor tiles, the sort and the turn rules. A second case is the cheap
// update of characters whose scripts sleep.
#include <benchmark/benchmark.h>

#include "bench_chrcrowd.h"
#include "game/chr/chraction.h"

namespace bench_chrtick {

namespace {

const int kChrs = 60;

struct Guards : ChrBenchCrowd {
    Guards() : ChrBenchCrowd(kChrs) {
        for (int i = 0; i < kChrs; i++) {
            ChrRecord &c = chrs[(size_t)i];
            c.actiontype = ACT_STAND;
            // Six rows of ten, some near the grid's walls.
            place(i, 60.0f + 290.0f * (f32)(i % 10), 60.0f + 370.0f * (f32)(i / 10));
            setsubroty(c.model, (f32)(i % 8) * 0.785f);
        }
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

} // namespace bench_chrtick
