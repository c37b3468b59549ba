// One frame of characters: the visual update (chrTick) of 20 guards in
// view, each a 20-joint animated body whose joints pass through the aim
// callback, with their hit-entry lists, then both drawing passes of the same
// guards; and the cheap path of 20 unseen standing guards, which neither
// animate nor compute matrices. The guards' tick with both passes
// (bench_chrframe.h) is the game tick the audio and rollback benchmarks
// weigh their costs against.
#include <benchmark/benchmark.h>

#include "bench_chrframe.h"

namespace bench_chrframe {

namespace {

void BM_TwentyGuardsInViewTick(benchmark::State &state) {
    BenchGuardFrame f;
    for (auto _ : state) {
        BenchGuardFrame::newFrame();
        for (ChrRecord &c : f.chrs) chrTick(c.prop);
    }
    int onscreen = 0;
    for (ChrRecord &c : f.chrs) onscreen += (c.prop->flags & PROPFLAG_ONSCREEN) ? 1 : 0;
    state.counters["onscreen"] = onscreen;
}
BENCHMARK(BM_TwentyGuardsInViewTick);

void BM_TwentyGuardsInViewTickAndBothPasses(benchmark::State &state) {
    BenchGuardFrame f;
    ptrdiff_t commands = 0;
    for (auto _ : state) commands = f.tickAndBothPasses();
    state.counters["commands"] = (double)commands;
}
BENCHMARK(BM_TwentyGuardsInViewTickAndBothPasses);

void BM_TwentyUnseenStandingGuards(benchmark::State &state) {
    BenchGuardFrame f;
    g_BgRoomInfo[1].room_rendered = 0;
    for (auto _ : state) {
        for (ChrRecord &c : f.chrs) chrTick(c.prop);
    }
}
BENCHMARK(BM_TwentyUnseenStandingGuards);

}  // namespace

} // namespace bench_chrframe
