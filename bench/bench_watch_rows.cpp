// The watch's settings rows against 2% of the 16.7 ms tick: drawing a 12-row
// page whose values sit in columns with the crosshair row's 10-entry list open,
// plus one navigation tick. The counter "budget" is the share of the 2%
// (0.334 ms) one frame takes.
#include <benchmark/benchmark.h>

#include "../tests/menu/text_fixture.h"
#include "game/menu/menu.h"
#include "game/menu/watchmenu_state.h"
#include "game/menu/watchrows.h"
#include "game/player/player.h"
#include "port_watch.h"

#include <chrono>
#include <string>
#include <vector>

namespace bench_watch_rows {

namespace {

#define ROWS 12
// 2% of 16.7 ms, in nanoseconds: 334,000.
#define BUDGET_NS (16.7e6 * 0.02)

const char *const kLabels[ROWS] = {"Always Crosshair\n", "Crosshair Colour\n", "Mission Timer\n", "Pause Pillars\n",
                                   "Health Bar\n",       "Wide Health\n",      "Scale\n",         "Show FPS\n",
                                   "Armor\n",            "Fog\n",              "Detail\n",        "Speed\n"};
const char *const kTwo[2] = {"On\n", "Off\n"};
const char *const kThree[3] = {"Low\n", "Mid\n", "High\n"};

// These functions stand in for the real settings. Only the HUD page has rows; for other pages or
// rows they return fallbacks instead of indexing the tables.
int rows(int page) { return page == PORTWATCH_HUD ? ROWS : 0; }
bool inPage(int page, int row) { return page == PORTWATCH_HUD && row >= 0 && row < ROWS; }
int kind(int page, int row) {
    if (!inPage(page, row)) return PWROW_BACK;
    return row == 1 ? PWROW_XHAIR : PWROW_OPT;
}
const char *label(int page, int row) { return inPage(page, row) ? kLabels[row] : "?\n"; }
int noOption(int, int) { return -1; }
// Row 1 takes its count from the crosshair list. Of the rest, odd rows have three choices and even
// rows two: row 3 has 3, row 4 has 2.
int count(int page, int row) {
    if (!inPage(page, row)) return 0;
    if (row == 1) return portXhairCount();
    return row % 2 ? 3 : 2;
}
const char *valueAt(int page, int row, int i) {
    if (!inPage(page, row) || i < 0 || i >= count(page, row)) return "N/A\n";
    // Row 1 must be handled before the count is tested, because its names come from the crosshair
    // list and not from kTwo or kThree.
    if (row == 1) return portXhairName(i);
    return count(page, row) == 3 ? kThree[i] : kTwo[i];
}
// Odd rows show choice 1 and even rows choice 0, so row 3 reads "Mid" and row 4 "On". The -1 for
// an unknown row becomes "N/A" in valueAt.
int valueIndex(int page, int row) { return inPage(page, row) ? row % 2 : -1; }
const char *value(int page, int row) { return valueAt(page, row, valueIndex(page, row)); }
int yes(int, int) { return 1; }
int no(int, int) { return 0; }
// Filled by position, so the entries must follow the field order of WatchRowsSource; several share
// a signature, and a swap would still compile.
const WatchRowsSource kRows = {rows, kind, label, noOption, value, valueAt, count, valueIndex, yes, yes, no};

u16 noPress(s32, u16) { return 0; }
s8 noStick(s32) { return 0; }
// No buttons and centred sticks: the navigation tick runs with no input to act on.
const WatchMenuInput kIdle = {noPress, noPress, noStick, noStick, noStick, noStick};

void BM_WatchRowsFrame(benchmark::State &state) {
    TestFont font{6, 8};
    font.prepare();
    ScopedGameFonts fonts(font);
    portWatchMenuTestSetInput(&kIdle);
    portWatchRowsResetForTest();
    portWatchTestReset();
    portWatchRowsTestSetSource(&kRows);
    portWatchMenuFieldSet(1);
    g_portWatchPage = PORTWATCH_HUD;
    game_options_index = 3;
    portWatchDropOpen(PORTWATCH_HUD, 1);
    portWatchDropAnchor(1);
    // The list's animation is advanced ten ticks before timing starts, and the loop makes no such
    // call.
    for (int i = 0; i < 10; i++) portWatchDropAnimTick();
    std::vector<Gfx> list(16384);
    double total = 0;
    for (auto _ : state) {
        // The benchmark's own clock is read around each frame as well, because the budget counter
        // needs the mean time in nanoseconds.
        auto t0 = std::chrono::steady_clock::now();
        Gfx *end = portWatchDrawRows(list.data());
        portWatchRowNavigate();
        benchmark::DoNotOptimize(end);
        total += (double)std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0)
                     .count();
    }
    // A mean of 33,400 ns gives 0.1; 1.0 means the whole budget is used.
    state.counters["budget"] = total / (double)state.iterations() / BUDGET_NS;
    // The page, rows and input are global state, so they are put back for whatever benchmark runs
    // next.
    portWatchRowsResetForTest();
    portWatchTestReset();
    portWatchMenuFieldSet(0);
    portWatchMenuTestSetInput(nullptr);
}
BENCHMARK(BM_WatchRowsFrame);

}  // namespace

#undef ROWS
#undef BUDGET_NS

} // namespace bench_watch_rows
