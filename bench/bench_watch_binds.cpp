// The watch's Binds page drawn once: the label and value text of each of its
// 36 rows for a pad in port mode (each value the pad map entry's readable
// text), and the 35 rows of keyboard and mouse (each value the bind's key
// names). 1% of a 60 Hz frame is 166.7 microseconds.
#include <benchmark/benchmark.h>

#include "../tests/input/virtual_pad.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_watch.h"

namespace bench_watch_binds {

namespace {

void attachPad(void) {
    padTestUp();
    virtualPadAttach({"Bench Pad", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x1234, 0x100, 6, 15, 1});
    inputAssignSlotsEx(1);
}

void bindsPage(benchmark::State &state, int dev) {
    attachPad();
    portWatchTestReset();
    portWatchDeviceSet(dev);
    int rows = portWatchPageRows(PORTWATCH_BINDS);
    for (auto _ : state) {
        for (int r = 0; r < rows; r++) {
            benchmark::DoNotOptimize(portWatchRowLabel(PORTWATCH_BINDS, r));
            benchmark::DoNotOptimize(portWatchRowValueText(PORTWATCH_BINDS, r));
        }
    }
    state.counters["rows"] = rows;
    portWatchTestReset();
    padTestDown();
}

void BM_BindsPagePad(benchmark::State &state) { bindsPage(state, 1); }
BENCHMARK(BM_BindsPagePad);

void BM_BindsPageKeyboard(benchmark::State &state) { bindsPage(state, 0); }
BENCHMARK(BM_BindsPageKeyboard);

}  // namespace

} // namespace bench_watch_binds
