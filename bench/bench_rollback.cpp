// Rollback's costs: saving, restoring and hashing the game's real snapshot
// layout against one memcpy of the same bytes, and a whole rollback (restore
// and a 12-tick re-run of a stub tick) against the 16.7 ms a tick may take.
#include <benchmark/benchmark.h>

#include "port_net.h"
#include "rollback/rollback_internal.h"

#include <chrono>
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

void BM_GsSave(benchmark::State &state) {
    GsSnapshot s = {};
    for (auto _ : state) benchmark::DoNotOptimize(gsSave(&s));
    state.SetBytesProcessed((int64_t)state.iterations() * s.len);
    gsFree(&s);
}
BENCHMARK(BM_GsSave);

void BM_GsRestore(benchmark::State &state) {
    GsSnapshot s = {};
    gsSave(&s);
    for (auto _ : state) benchmark::DoNotOptimize(gsRestore(&s));
    state.SetBytesProcessed((int64_t)state.iterations() * s.len);
    gsFree(&s);
}
BENCHMARK(BM_GsRestore);

void BM_GsHash(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(gsHash());
    state.SetBytesProcessed((int64_t)state.iterations() * layoutBytes());
}
BENCHMARK(BM_GsHash);

// The floor: one copy of as many bytes.
void BM_MemcpySameBytes(benchmark::State &state) {
    const u32 n = layoutBytes();
    u8 *a = (u8 *)calloc(n, 1), *b = (u8 *)calloc(n, 1);
    for (auto _ : state) {
        memcpy(b, a, n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * n);
    free(a);
    free(b);
}
BENCHMARK(BM_MemcpySameBytes);

// A rollback of 12 ticks over the real layout, each re-run tick a stub that
// touches a little state and saves (every tick still guesses).
s32 sTick, sFrom = -1;
volatile u32 sWork;
void stubTick(void) {
    portRollbackSimTick(1);
    sWork = sWork * 3 + 1;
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
    stubTick,
    [](s32) {},
    [] {},
    [](void *, void *) { return 0; },
    [](void *, void *) {},
    [](void *) {},
    gsSave,
    gsRestore,
};

void BM_RollbackTwelveTicks(benchmark::State &state) {
    rbSetEnvForTest(&kBench);
    sTick = 100;
    for (int i = 0; i < 12; i++) {
        portRollbackFrameStart();
        stubTick();
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        sFrom = sTick - 12;
        portRollbackFrameStart();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The share of one 60 Hz tick a rollback takes (timing overhead included).
    state.counters["share_of_tick"] = ms / (double)state.iterations() / 16.7;
    rbSetEnvForTest(nullptr);
}
BENCHMARK(BM_RollbackTwelveTicks)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_rollback
