// The event pump: the cost of one pump when nothing waits (everything but the
// pacing sleep runs: the neighbours' steps, the status counters, the
// graphics-done drain and a retrace to the frame queue), and the same with the
// pacing arithmetic on a clock that is always past the deadline.
#include <benchmark/benchmark.h>

#include "game/core/frametiming.h"
#include "bench_pump_util.h"
#include "pcsched.h"
#include "scheduler.h"

#include <stdio.h>
#include <stdlib.h>

namespace bench_pump {

namespace {

void BM_PumpEmpty(benchmark::State &state) {
    setenv("QV_NOSLEEP", "1", 1);
    portPumpResetForTest();
    OSMesgQueue *q = benchPumpClient();
    QuietStdout quiet;
    for (auto _ : state) {
        portPumpEvents();
        osRecvMesg(q, nullptr, OS_MESG_NOBLOCK);
    }
    unsetenv("QV_NOSLEEP");
}
BENCHMARK(BM_PumpEmpty);

// Each reading of the clock is a tick period later, so the deadline is always
// behind and the pump never sleeps.
uint64_t s_Now;
uint64_t behindNow(void) {
    return s_Now += 1000000000u / 60u * 3u;
}
void noSleep(uint64_t) {}
void noRelax(void) {}
const PortPaceClock kBehind = {behindNow, noSleep, noRelax};

void BM_PumpPacedBehind(benchmark::State &state) {
    portPumpResetForTest();
    portPaceSetClock(&kBehind);
    if (portTickHz() != 60) portTickSetHz(60);
    OSMesgQueue *q = benchPumpClient();
    QuietStdout quiet;
    for (auto _ : state) {
        portPumpEvents();
        osRecvMesg(q, nullptr, OS_MESG_NOBLOCK);
    }
    portPaceSetClock(nullptr);
}
BENCHMARK(BM_PumpPacedBehind);

} // namespace

} // namespace bench_pump
