// The watch's control-options tab in its two-pad layout: both pads' spin,
// projection and placement, their eight labels and the style list, built
// into a display list; per frame, to set against 5% of the 16.7 ms of a
// 60 Hz tick. The bench has no cartridge, so the pad model itself is not
// drawn: the figure is the tab's own work.
#include <benchmark/benchmark.h>

#include "bench_stage.h"

#include "../tests/menu/text_fixture.h"
#include "console/gbi.h"
#include "game/core/dyn.h"
#include "game/core/frametiming.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/playeropts.h"
#include "game/menu/watchpad.h"
#include "game/menu/watchdev.h"
#include "game/menu/watchmouse.h"
#include "game/menu/watchrows.h"
#include "game/menu/watchmenu_state.h"
#include "port_joy.h"

#include <vector>

namespace bench_watchpad {

namespace {

void BM_WatchTwoPadsWithLabels(benchmark::State &state) {
    benchPrepareOnePlayerFrame();
    dynInitMemory();
    TestFont font;
    font.prepare();
    ScopedGameFonts fonts(font);
    // Two pads, style 2.1, editing the pad so both spin and turn.
    g_ContDataPtr->playbackcontcount = -1;
    g_ConnectedControllers = 3;
    cur_player_set_control_type(4);
    watch_control_style_count = 8;
    watch_item_is_actively_selected = 1;
    controller_options_index = 1;
    speedgraphframes = 1;
    OSContPad *pads = g_ContDataPtr->samples[g_ContDataPtr->curlast].pads;
    pads[0].stick_x = 40;
    pads[0].button = 0x2000;
    pads[1].stick_x = -40;
    pads[1].button = 0x4000;
    std::vector<Gfx> list(16 * 1024);
    for (auto _ : state) {
        dynSwapBuffers();
        Gfx *end = draw_watch_controller(list.data());
        end = draw_controller_style_text(end);
        benchmark::DoNotOptimize(end);
    }
}
BENCHMARK(BM_WatchTwoPadsWithLabels)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_watchpad
