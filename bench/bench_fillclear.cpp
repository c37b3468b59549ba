// The game's full-screen clear to black (fill cycle, fill colour, a fill
// rectangle over the 320 x 240 picture) on a real context, drawn as a
// full-screen quad and handed to the device as a clear, in a 640 x 480
// window. Needs a display:
//   xvfb-run -a bench/qv_bench --benchmark_filter=BM_ClearToBlack
// Each iteration waits for the device (glFinish), so the time is the device's.
#include <benchmark/benchmark.h>

#include "console/gbi.h"
#include "gfx/gfx_dl.h"
#include "gfx/gfx_opengl.h"
#include "gfx/gfx_pc.h"
#include "gfx/gfx_sdl2.h"
#include "gfx/gfx_stages.h"
#include "gfx/gfx_state.h"

#include <SDL.h>
#include <stdlib.h>

#include <vector>

namespace bench_fillclear {

namespace {

const uint32_t kW = 640, kH = 480;
uint8_t sImages[2][320 * 240 * 2]; // addresses only

bool windowUp(void) {
    static int state = -1;
    if (state >= 0) return state == 1;
    state = 0;
    const char *display = getenv("DISPLAY");
    if (!display || !display[0] || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    GfxWindowInitSettings set = {};
    set.title = "qv bench";
    set.width = kW;
    set.height = kH;
    set.display = -1;
    gfx_sdl.init(&set);
    gfx_opengl_api.init();
    gfx_rapi = &gfx_opengl_api;
    gfx_current_dimensions = GfxDimensions{1.0f, kW, kH, (float)kW / (float)kH};
    gfx_current_window_dimensions = gfx_current_dimensions;
    gfx_current_game_window_viewport = XYWidthHeight{0, 0, kW, kH};
    gfx_current_native_viewport = XYWidthHeight{0, 0, 320, 240};
    gfx_current_native_aspect = 4.0f / 3.0f;
    gfx_update_aspect_mode();
    gfx_set_async_mode(0);
    state = 1;
    return true;
}

void BM_ClearToBlack(benchmark::State &state) {
    if (!windowUp()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    gfx_fill_as_clear = state.range(0) != 0;
    std::vector<Gfx> list = {
        {0xED000000u, 1280u << 12 | 960u},                  // scissor: the picture
        {0xBA001402u, 0x00300000u},                         // fill cycle
        {0xFF10013Fu, (uint32_t)(uintptr_t)sImages[1]},     // colour image
        {0xF7000000u, 0x00010001u},                         // black
        {0xF6000000u | 1276u << 12 | 956u, 0},              // the whole picture
        {0xB8000000u, 0},
    };
    rdp.z_buf_address = sImages[0];
    rdp.other_mode_l = 0;
    gfx_opengl_clear_framebuffer(true, true);
    for (auto _ : state) {
        gfx_run_dl(list.data());
        gfx_flush();
        glFinish();
    }
    gfx_fill_as_clear = true;
    state.SetLabel(state.range(0) ? "as a clear" : "drawn");
}
BENCHMARK(BM_ClearToBlack)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_fillclear
