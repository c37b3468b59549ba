// Fifty characters' steering updates in one tick, against the 16.7 ms of a
// 60 Hz tick: each on a go-to across a grid of floor tiles, running the
// corridor probes of its steering mode (up to five floor lines each), the
// door search on every tenth update and the paced turn. A second case sends
// them all toward goals beyond the grid's wall, so every update runs the
// detour search round the wall's ends.
#include <benchmark/benchmark.h>

#include "bench_chrcrowd.h"
#include "game/chr/chrsteer.h"

namespace bench_chrtravel {

namespace {

const int kChrs = 50;

struct Travellers : ChrBenchCrowd {
    std::vector<coord3d> goals = std::vector<coord3d>(kChrs);
    explicit Travellers(bool beyondWall) : ChrBenchCrowd(kChrs) {
        for (int i = 0; i < kChrs; i++) {
            ChrRecord &c = chrs[(size_t)i];
            c.chrwidth = 20.0f;
            c.chrheight = 185.0f;
            c.actiontype = ACT_GOPOS;
            c.act_gopos.unk59 = SPEED_RUN;
            c.act_gopos.waydata.age = i;
            // Five rows of ten in the grid's southern half.
            const f32 x = 150.0f + 280.0f * (f32)(i % 10), z = 150.0f + 180.0f * (f32)(i / 10);
            place(i, x, z);
            chrDetectRooms(&c);
            goals[(size_t)i] =
                beyondWall ? coord3d{{x + 40.0f, 0.0f, 2400.0f}} : coord3d{{2900.0f - x, 0.0f, 1900.0f - z}};
        }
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
    for (auto _ : state)
        t.tick();
    benchmark::DoNotOptimize(t.chrs.data());
}
BENCHMARK(BM_FiftyTravelTicksOpenFloor);

void BM_FiftyTravelTicksDetouring(benchmark::State &state) {
    Travellers t(true);
    for (auto _ : state)
        t.tick();
    benchmark::DoNotOptimize(t.chrs.data());
}
BENCHMARK(BM_FiftyTravelTicksDetouring);

} // namespace

} // namespace bench_chrtravel
