// The input recorder: recording one poll (the pad line, flushed, and the
// action line) to a file, and replaying a one-hour recording (216,000 polls
// at 60 a second): loading it, and the per-poll lookup. 1% of a 60 Hz frame
// is 166.7 microseconds.
#include <benchmark/benchmark.h>

#include "input/input_internal.h"
#include "port_input.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace bench_recorder {

namespace {

#define BENCH_HOUR_POLLS 216000

std::string tempPath(const char *name) { return std::string("/tmp/qv_bench_") + std::to_string(getpid()) + name; }

void BM_RecordOnePoll(benchmark::State &state) {
    std::string path = tempPath("_rec.txt");
    setenv("QV_INPUTREC", path.c_str(), 1);
    portInputRecTestReset();
    OSContPad pads[4] = {};
    u8 acts[64] = {};
    acts[5] = 1;
    for (auto _ : state) {
        pads[0].button ^= 0x8000;
        portInputRecPad(pads);
        portInputRecActions(acts, 64);
        portInputRecTick();
    }
    portInputRecTestReset();
    unsetenv("QV_INPUTREC");
    unlink(path.c_str());
}
BENCHMARK(BM_RecordOnePoll);

// A recording of an hour: one P and one A line per poll, a poll per tick.
std::string writeHourFile(void) {
    std::string path = tempPath("_hour.txt");
    FILE *f = fopen(path.c_str(), "w");
    for (unsigned t = 0; t < BENCH_HOUR_POLLS; t++) {
        fprintf(f, "P %u %x %x %x\n", t, t & 0xFFFF, t & 0xFF, (t >> 8) & 0xFF);
        fprintf(f, "A %u %x %x\n", t, t & 1, 0);
    }
    fclose(f);
    return path;
}

void BM_ReplayLoadHour(benchmark::State &state) {
    std::string path = writeHourFile();
    setenv("QV_INPUTPLAY", path.c_str(), 1);
    OSContPad pads[4] = {};
    for (auto _ : state) {
        portInputRecTestReset();
        portInputRecPad(pads); // the first hook reads the file
        benchmark::DoNotOptimize(pads[0]);
    }
    portInputRecTestReset();
    unsetenv("QV_INPUTPLAY");
    unlink(path.c_str());
}
BENCHMARK(BM_ReplayLoadHour)->Unit(benchmark::kMillisecond);

void BM_ReplayLookupPoll(benchmark::State &state) {
    std::string path = writeHourFile();
    setenv("QV_INPUTPLAY", path.c_str(), 1);
    portInputRecTestReset();
    OSContPad pads[4] = {};
    portInputRecPad(pads);
    u8 acts[64] = {};
    unsigned polls = 0;
    for (auto _ : state) {
        if (++polls == BENCH_HOUR_POLLS) {
            // Start over before the recording runs out.
            state.PauseTiming();
            portInputRecTestReset();
            portInputRecPad(pads); // loads the file outside the timing
            polls = 0;
            state.ResumeTiming();
        }
        portInputRecPad(pads);
        portInputRecActions(acts, 64);
        portInputRecTick();
        benchmark::DoNotOptimize(pads[0]);
    }
    portInputRecTestReset();
    unsetenv("QV_INPUTPLAY");
    unlink(path.c_str());
}
BENCHMARK(BM_ReplayLookupPoll);

} // namespace

#undef BENCH_HOUR_POLLS

} // namespace bench_recorder
