// Rollback's costs, each timed in alternation with its reference in the same
// process ("ratio": ours / reference): saving and restoring the game's real
// snapshot layout against one memcpy of as many bytes, cutting the layout
// afresh against the check that reuses it, and a whole rollback
// (a restore and 12 re-run ticks, each saved, as a wrong guess costs) against
// one tick. The state is that of 20 guards in view on a stage's banks, and
// each tick, first run or re-run, is their tick with both drawing passes
// (bench_chrframe.h).
#include <benchmark/benchmark.h>

#include "bench_chrframe.h"
#include "bench_paired.h"
#include "port_net.h"
#include "rollback/rollback_internal.h"

#include <stdlib.h>
#include <string.h>

namespace bench_rollback {

namespace {

u32 layoutBytes(void) {
    static GsLayout l;
    gsLayoutBuild(&l);
    u32 n = 0;
    for (u32 i = 0; i < l.h.count; i++) n += l.h.seg[i].n;
    return n;
}

// The reference: a copy of as many bytes between two blocks of their own,
// written first so that every page is mapped (pages never written all read
// the one zero page, which flatters the copy).
struct SameBytes {
    u32 n = layoutBytes();
    u8 *a = (u8 *)malloc(n), *b = (u8 *)malloc(n);
    SameBytes() {
        memset(a, 0x5A, n);
        memset(b, 0xA5, n);
    }
    ~SameBytes() {
        free(a);
        free(b);
    }
    SameBytes(const SameBytes &) = delete;
    SameBytes &operator=(const SameBytes &) = delete;
    void copy(void) {
        memcpy(b, a, n);
        benchmark::ClobberMemory();
    }
};

void BM_GsSave(benchmark::State &state) {
    BenchGuardFrame guards;
    guards.tickAndBothPasses();
    SameBytes same;
    GsSnapshot s = {};
    gsSave(&s);
    benchpair::run(
        state, "save", [&] { benchmark::DoNotOptimize(gsSave(&s)); }, "memcpy", [&] { same.copy(); });
    state.counters["bytes"] = s.len;
    gsFree(&s);
}
BENCHMARK(BM_GsSave);

void BM_GsRestore(benchmark::State &state) {
    BenchGuardFrame guards;
    guards.tickAndBothPasses();
    SameBytes same;
    GsSnapshot s = {};
    gsSave(&s);
    benchpair::run(
        state, "restore", [&] { benchmark::DoNotOptimize(gsRestore(&s)); }, "memcpy", [&] { same.copy(); });
    state.counters["bytes"] = s.len;
    gsFree(&s);
}
BENCHMARK(BM_GsRestore);

// What a save spends on its layout: cutting the regions around the holes
// afresh against the check a save makes before it reuses the last cut (the
// holes and regions gathered and compared).
void BM_GsLayoutCut(benchmark::State &state) {
    BenchGuardFrame guards;
    static GsLayout l;
    benchpair::run(
        state, "cut", [&] { gsLayoutBuild(&l); }, "check", [&] { benchmark::DoNotOptimize(gsSize()); });
    state.counters["segments"] = l.h.count;
    state.counters["holes"] = l.holeCount;
}
BENCHMARK(BM_GsLayoutCut);

void BM_GsHash(benchmark::State &state) {
    BenchGuardFrame guards;
    guards.tickAndBothPasses();
    for (auto _ : state) benchmark::DoNotOptimize(gsHash());
    state.SetBytesProcessed((int64_t)state.iterations() * layoutBytes());
}
BENCHMARK(BM_GsHash);

// A rollback of 12 ticks: every tick guesses, so each re-run tick is saved
// again; the lockstep is a counter.
BenchGuardFrame *sGuards;
s32 sTick, sFrom = -1;
void guardsTick(void) {
    portRollbackSimTick(1);
    sGuards->tickAndBothPasses();
    sTick++;
    portRollbackSimTick(0);
}
const RbEnv kBench = {
    [] { return (s32)1; },
    [] { return sTick; },
    [] { return (s32)1; },
    [] { return (s32)-1; },
    [](s32) { return (s32)1; },
    [] { return sFrom; },
    [](s32) { sFrom = -1; },
    [](s32 t) { sTick = t; },
    guardsTick,
    [](s32) {},
    [] {},
    [](void *, void *) { return 0; },
    [](void *, void *) {},
    [](void *) {},
    gsSave,
    gsRestore,
};

void BM_RollbackTwelveTicks(benchmark::State &state) {
    BenchGuardFrame guards;
    sGuards = &guards;
    rbSetEnvForTest(&kBench);
    sTick = 100;
    sFrom = -1;
    for (int i = 0; i < 12; i++) {
        portRollbackFrameStart();
        guardsTick();
    }
    benchpair::run(
        state, "rollback",
        [] {
            sFrom = sTick - 12;
            portRollbackFrameStart();
        },
        "tick", [] { guardsTick(); });
    rbSetEnvForTest(nullptr);
    sGuards = nullptr;
}
BENCHMARK(BM_RollbackTwelveTicks)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_rollback
