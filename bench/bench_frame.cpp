// The frame path without a GPU: one synchronous frame through the frame shell
// and the frame run, and one round trip through the render thread's mailbox
// (post, draw, completion), against do-nothing window and device tables.
#include <benchmark/benchmark.h>

#include "console/gbi.h"
#include "gfx/gfx_pc.h"
#include "core/video_internal.h"

#include <stdlib.h>
#include <string.h>

namespace bench_frame {

namespace {

void nopInit(const GfxWindowInitSettings *) {}
void nopVoid(void) {}
bool yes(void) { return true; }
void dims(uint32_t *w, uint32_t *h, int32_t *x, int32_t *y) {
    *w = 640;
    *h = 480;
    *x = *y = 0;
}
bool swapInterval(int) { return true; }
void fbParams(int, uint32_t, uint32_t, uint32_t, bool, bool, bool, bool) {}
int fbCreate(void) {
    static int next = 1;
    return next++;
}
bool fbDraw(int, float) { return true; }
void fbClear(bool, bool) {}

GfxWindowManagerAPI sWapi;
GfxRenderingAPI sRapi;

// Brought up afresh for each benchmark: another may have bound its own
// device since. The do-nothing device has no shaders, so none are compiled
// ahead of use (the list another benchmark's device recorded in Data/ would
// be compiled through this one).
void bringUp(void) {
    setenv("QV_SHADERPREWARM", "0", 1);
    gfx_run_reset_for_test();
    memset(&sWapi, 0, sizeof sWapi);
    memset(&sRapi, 0, sizeof sRapi);
    sWapi.init = nopInit;
    sWapi.get_dimensions = dims;
    sWapi.handle_events = nopVoid;
    sWapi.start_frame = yes;
    sWapi.swap_buffers_begin = nopVoid;
    sWapi.swap_buffers_end = nopVoid;
    sWapi.set_swap_interval = swapInterval;
    sRapi.init = nopVoid;
    sRapi.start_frame = nopVoid;
    sRapi.end_frame = nopVoid;
    sRapi.finish_render = nopVoid;
    sRapi.create_framebuffer = fbCreate;
    sRapi.update_framebuffer_parameters = fbParams;
    sRapi.start_draw_to_framebuffer = fbDraw;
    sRapi.clear_framebuffer = fbClear;
    videoTestBringUp(&sWapi, &sRapi, 640, 480, nullptr);
}

Gfx sList[2] = {{0xE7000000u, 0}, {0xB8000000u, 0}};

void BM_FrameSynchronous(benchmark::State &state) {
    bringUp();
    for (auto _ : state) {
        videoStartFrame();
        videoSubmitCommands(sList);
        videoEndFrame();
    }
    // Video down again: a later benchmark's frames would draw through this
    // device, which has no viewport to set.
    videoResetForTest();
}
BENCHMARK(BM_FrameSynchronous);

void BM_FrameRenderThreadRoundTrip(benchmark::State &state) {
    bringUp();
    setenv("QV_RENDERTHREAD", "1", 1);
    portRenderThreadStart();
    for (auto _ : state) {
        videoSubmitAsync(sList);
        while (portRenderDrainCompletions() == 0) portRenderWaitCompletion(1);
    }
    portRenderThreadStop();
    videoResetForTest();
}
BENCHMARK(BM_FrameRenderThreadRoundTrip)->UseRealTime();

} // namespace

} // namespace bench_frame
