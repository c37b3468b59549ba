// Frame pacing on the real clock: for each tick rate the pump paces a loop
// that does a fixed amount of simulated game work per frame. Reported per
// rate: the processor time the pump spends per second of pacing (cpu_pct, in
// percent of one core; the work itself is not counted), the spread of frame
// start times (spread_us: standard deviation of the interval between two frame
// starts; worst_us: the largest distance of an interval from the period) and
// the frames per second reached. BM_Tick60Limiter60 runs the frame as the
// game does at tick 60 with Max FPS 60: pump, tick wait (which spins on the
// game's count until the tick is due), work, the window manager's frame
// limiter; its cpu_pct is the main loop's whole idle share of a core, the
// tick wait's spin included (wait_pct: the tick wait alone), and it counts
// ticks that advanced by more than one.
//
// Under the i386 emulator processor figures are indicative only; compare
// them as ratios. bench/native builds the pacing natively (64-bit,
// QV_BENCH_NATIVE) for figures without the emulator: the pump, the tick wait
// and the frame limiter themselves, with fakes for the rest.
#include <benchmark/benchmark.h>

#include "game/core/frametiming.h"
#include "gfx/gfx_sdl2.h"
#include "bench_pump_util.h"
#include "pcsched.h"
#include "scheduler.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <vector>

namespace bench_pace {

namespace {

#define BENCH_WORK_US 300
#define BENCH_SECONDS_PER_RATE 2

uint64_t monoUs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

uint64_t threadCpuUs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

// The game's share of a frame: busy for a fixed time.
void simulatedWork(void) {
    uint64_t end = monoUs() + BENCH_WORK_US;
    while (monoUs() < end) {
    }
}

OSMesgQueue *setUp(int hz) {
    unsetenv("QV_NOSLEEP");
    portPumpResetForTest();
    portTickSetHz(hz);
    return benchPumpClient();
}

struct PaceFigures {
    double cpuPct, spreadUs, worstUs, fps;
};

// Frame starts are the moments the pump returns.
PaceFigures figures(const std::vector<uint64_t> &starts, uint64_t pumpCpuUs, int hz) {
    PaceFigures f = {0, 0, 0, 0};
    size_t n = starts.size();
    if (n < 3) return f;
    double wall = (double)(starts[n - 1] - starts[0]);
    double period = 1e6 / hz;
    double sum = 0, sq = 0, worst = 0;
    for (size_t i = 1; i < n; i++) {
        double d = (double)(starts[i] - starts[i - 1]);
        sum += d;
        sq += d * d;
        double off = fabs(d - period);
        if (off > worst) worst = off;
    }
    double mean = sum / (double)(n - 1);
    double var = sq / (double)(n - 1) - mean * mean;
    f.cpuPct = 100.0 * (double)pumpCpuUs / wall;
    f.spreadUs = var > 0 ? sqrt(var) : 0;
    f.worstUs = worst;
    f.fps = (double)(n - 1) * 1e6 / wall;
    return f;
}

void report(benchmark::State &state, const PaceFigures &f) {
    state.counters["cpu_pct"] = f.cpuPct;
    state.counters["spread_us"] = f.spreadUs;
    state.counters["worst_us"] = f.worstUs;
    state.counters["fps"] = f.fps;
}

void BM_PacePump(benchmark::State &state) {
    int hz = (int)state.range(0);
    QuietStdout quiet;
    for (auto _ : state) {
        OSMesgQueue *q = setUp(hz);
        std::vector<uint64_t> starts;
        uint64_t pumpCpu = 0;
        portPumpEvents(); // the first pump starts the deadlines
        for (int i = 0; i < hz * BENCH_SECONDS_PER_RATE; i++) {
            uint64_t c0 = threadCpuUs();
            portPumpEvents();
            pumpCpu += threadCpuUs() - c0;
            starts.push_back(monoUs());
            osRecvMesg(q, nullptr, OS_MESG_NOBLOCK);
            simulatedWork();
        }
        report(state, figures(starts, pumpCpu, hz));
    }
}
BENCHMARK(BM_PacePump)->Arg(60)->Arg(120)->Arg(240)->Arg(500)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Ten seconds of the tick-60 frame with the limiter at 60.
void BM_Tick60Limiter60(benchmark::State &state) {
    QuietStdout quiet;
    for (auto _ : state) {
        OSMesgQueue *q = setUp(60);
        portTickResetForTest();
        portTickSetHz(60);
        gfx_sdl_limiter_set_fps(60);
        std::vector<uint64_t> starts;
        uint64_t idleCpu = 0, waitCpu = 0;
        int doubleTicks = 0;
        portPumpEvents();
        // The count starts where the game's first frame would: after the pump
        // has set its first deadline.
        store_osgetcount();
        for (int i = 0; i < 60 * 10; i++) {
            uint64_t c0 = threadCpuUs();
            portPumpEvents();
            idleCpu += threadCpuUs() - c0;
            starts.push_back(monoUs());
            osRecvMesg(q, nullptr, OS_MESG_NOBLOCK);
            c0 = threadCpuUs();
            waitForNextFrame();
            const uint64_t waited = threadCpuUs() - c0;
            waitCpu += waited;
            idleCpu += waited;
            if (speedgraphframes > 1) doubleTicks++;
            simulatedWork();
            c0 = threadCpuUs();
            gfx_sdl_limit_frame();
            idleCpu += threadCpuUs() - c0;
        }
        PaceFigures f = figures(starts, idleCpu, 60);
        report(state, f);
        state.counters["wait_pct"] = f.cpuPct * (double)waitCpu / (double)(idleCpu ? idleCpu : 1);
        state.counters["double_ticks"] = doubleTicks;
        gfx_sdl_limiter_set_fps(0);
    }
}
BENCHMARK(BM_Tick60Limiter60)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

#undef BENCH_WORK_US
#undef BENCH_SECONDS_PER_RATE

} // namespace bench_pace
