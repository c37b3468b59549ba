/*
 * Replaces the window and the rendering device with function tables that draw nothing, so frame
 * and video code can run in a test without a display. The set-up functions point g_Fake at the
 * test's own record and pass both tables to the code under test; the callbacks then take their
 * answers from that record and note calls in it for the test to check. A gate built on a mutex and
 * a condition variable can hold a swap half-way, which lets a test look at the state while a frame
 * is in flight. Bring-up with fakeVideoUp is paired with fakeVideoDown, which opens the gate and
 * puts the globals back.
 */
#include "gfx/test_frame_fakes.h"

#include "core/video_internal.h"
#include "game/core/frametiming.h"
#include "game/core/viewport.h"
#include "port_settings.h"
#include "settings/settings_internal.h"

#include <stdlib.h>

#include <chrono>

// The record belongs to the test; this pointer only borrows it. Many callbacks read it without a
// null check, so it must be set before either table is used and stay set until the last callback
// has returned.
FakeGfx *g_Fake;

namespace {

void wInit(const GfxWindowInitSettings *) {}
void wClose(void) {}
int wDisplayMode(int, int *, int *) { return 0; }
int wCurrentDisplayMode(int *, int *) { return 0; }
int wNumModes(void) { return 0; }
int32_t wFsState(void) { return 0; }
void wFsCallback(void (*)(bool)) {}
void wSetFs(bool) {}
void wSetFsExcl(bool) {}
void wSetFsFlag(int32_t) {}
int32_t wFsFlagMode(void) { return g_Fake->fullscreenFlagMode; }
int32_t wMaxState(void) { return 0; }
void wSetMax(bool) {}
void wRefresh(uint32_t *r) { *r = 60; }
void wCursor(bool) {}
void wClosestRes(int32_t, int32_t, bool) {}
void wSetDims(uint32_t, uint32_t, int32_t, int32_t) {}
// The size follows the record, so a test can change it between frames; the position is fixed.
void wGetDims(uint32_t *w, uint32_t *h, int32_t *x, int32_t *y) {
    *w = g_Fake->winW;
    *h = g_Fake->winH;
    *x = 10;
    *y = 20;
}
void wCentered(int32_t, int32_t, int32_t *x, int32_t *y) { *x = *y = 0; }
void wHandleEvents(void) { g_Fake->handleEvents++; }
bool wStartFrame(void) { return g_Fake->startFrameAnswer; }
// Announces its arrival before it waits, so fakeGateWaitFor can see a swap that is being held.
// inSwap is a running count of entries and is not lowered on the way out, while swapsBegun rises
// only once the gate has let the swap through.
void wSwapBegin(void) {
    std::unique_lock<std::mutex> lk(g_Fake->gateMtx);
    g_Fake->inSwap++;
    g_Fake->gateCv.notify_all();
    // Waiting releases the mutex, so the test can still open the gate. The predicate lets an open
    // gate pass at once and ignores spurious wake-ups.
    g_Fake->gateCv.wait(lk, [] { return !g_Fake->gateClosed; });
    g_Fake->swapsBegun++;
    // The hook runs unlocked, so it may itself call the gate functions, which take the same
    // non-recursive mutex.
    lk.unlock();
    if (g_Fake->onSwap) g_Fake->onSwap();
}
void wSwapEnd(void) { g_Fake->swapsEnded++; }
double wTime(void) { return 0.0; }
int32_t wGetFps(void) { return g_Fake->targetFps; }
void wSetFps(int fps) { g_Fake->targetFps = fps; }
bool wCanDisableVsync(void) { return true; }
void *wHandle(void) { return nullptr; }
void wTitle(const char *) {}
// Reports the latest interval set, or 1 before any was set.
int wGetSwap(void) { return g_Fake->swapIntervals.empty() ? 1 : g_Fake->swapIntervals.back(); }
bool wSetSwap(int i) {
    g_Fake->swapIntervals.push_back(i);
    return true;
}

const char *rName(void) { return "fake"; }
int rMaxTex(void) { return 4096; }
GfxClipParameters rClip(void) { return GfxClipParameters{false, false}; }
void rUnload(ShaderProgram *) {}
void rLoad(ShaderProgram *) {}
ShaderProgram *rCreate(uint64_t, uint32_t) { return nullptr; }
ShaderProgram *rLookup(uint64_t, uint32_t) { return nullptr; }
// The outputs must be written even here, or the caller would read indeterminate values.
void rInfo(ShaderProgram *, uint8_t *n, bool u[2]) {
    *n = 0;
    u[0] = u[1] = false;
}
void rClearShaders(void) {}
uint32_t rNewTex(void) { return 1; }
void rSelTex(int, uint32_t, bool) {}
void rUpload(const uint8_t *, uint32_t, uint32_t) {}
void rSampler(int, bool, uint32_t, uint32_t) {}
void rDepthMode(bool, bool, bool, bool, uint16_t) {}
void rDepthRange(float, float) {}
void rViewport(int, int, int, int) {}
void rScissor(int, int, int, int) {}
void rAlpha(bool, bool) {}
void rDraw(float[], size_t, size_t) {}
void rInit(void) {}
void rResize(void) {}
// Notes the calling thread along with the values in force at that moment, so a test can tell which
// thread rendered a frame and with which state. The lists are not guarded by gateMtx.
void rStartFrame(void) {
    g_Fake->frameThreads.push_back(std::this_thread::get_id());
    g_Fake->framePins.push_back(gfx_qv_aspect_pin);
    g_Fake->frameMarks.push_back({num_dls, gfx_current_native_viewport.width, g_GfxPresentW});
    g_Fake->deviceFrames++;
}
void rEndFrame(void) {}
void rFinish(void) { g_Fake->finishRenders++; }
int rCreateFb(void) { return g_Fake->nextFb++; }
// Keeps just the latest parameters for each framebuffer; an earlier update of the same id is
// overwritten.
void rUpdateFb(int id, uint32_t w, uint32_t h, uint32_t msaa, bool inv, bool rt, bool depth, bool extract) {
    g_Fake->fb[id] = FakeFbParams{w, h, msaa, inv, rt, depth, extract};
}
bool rStartDraw(int id, float) {
    g_Fake->drawTargets.push_back(id);
    return true;
}
void rCopyFb(int, int, int, int, bool, bool) {}
void rClearFb(bool, bool) { g_Fake->clears++; }
void rResolve(int dst, int src) { g_Fake->resolves.push_back({dst, src}); }
// Turns the id into a recognisable non-null value, 103 for framebuffer 3. It is a label and must
// not be dereferenced.
void *rFbTex(int id) { return (void *)(uintptr_t)(100 + id); }
void rSelTexFb(int) {}
void rDelTex(uint32_t) {}
void rSetFilter(FilteringMode m) { g_Fake->filters.push_back(m); }
// Answers linear until a filter has been set, then the latest one.
FilteringMode rGetFilter(void) { return g_Fake->filters.empty() ? FILTER_LINEAR : g_Fake->filters.back(); }
int rRetCreate(uint32_t) { return -1; }
void rRetDestroy(int) {}
int rRetBuild(int, uint32_t, ShaderProgram *, const float *, size_t, size_t, const float *, const float *,
              const uint32_t *, const bool *, const uint8_t *, int) {
    return -1;
}
void rRetDraw(int, const float *, const float *, const float *, const float *, const float *, uint32_t,
              const float *, const float *, const float *) {}
void rRetMats(int, int, const float *) {}
void rRetDrawIdx(int, const uint16_t *, uint32_t, const float *, const float *, const float *, const float *,
                 const float *, uint32_t, const float *, const float *, const float *) {}
void rP64(int, int) { g_Fake->p64Resolves++; }

} // namespace

// Entries are matched to the table by position. Several share a signature, such as wSetFs,
// wSetFsExcl, wSetMax and wCursor, so swapping two of them would still compile and call the wrong
// fake.
GfxWindowManagerAPI g_FakeWapi = {
    wInit,       wClose,        wDisplayMode, wCurrentDisplayMode, wNumModes,  wFsState,   wFsCallback, wSetFs,
    wSetFsExcl,  wSetFsFlag,    wFsFlagMode,  wMaxState,           wSetMax,    wRefresh,   wCursor,     wClosestRes,
    wSetDims,    wGetDims,      wCentered,    wHandleEvents,       wStartFrame, wSwapBegin, wSwapEnd,   wTime,
    wGetFps,     wSetFps,       wCanDisableVsync, wHandle,         wTitle,     wGetSwap,   wSetSwap,
};

// Also positional: rViewport and rScissor, or rCreate and rLookup, could change places without a
// compile error.
GfxRenderingAPI g_FakeRapi = {
    rName,     rMaxTex,   rClip,     rUnload,   rLoad,      rCreate,  rLookup,    rInfo,       rClearShaders,
    rNewTex,   rSelTex,   rUpload,   rSampler,  rDepthMode, rDepthRange, rViewport, rScissor,  rAlpha,
    rDraw,     rInit,     rResize,   rStartFrame, rEndFrame, rFinish,  rCreateFb,  rUpdateFb,   rStartDraw,
    rCopyFb,   rClearFb,  rResolve,  rFbTex,    rSelTexFb,  rDelTex,  rSetFilter, rGetFilter,  rRetCreate,
    rRetDestroy, rRetBuild, rRetDraw, rRetMats, rRetDrawIdx, rP64,
};

// Puts renderer globals back to fixed values, since they outlive a test and would otherwise carry
// over into the next one.
void fakeGfxResetRenderer(void) {
    gfx_set_async_mode(0);
    gfx_msaa_user = gfx_msaa_level = 1;
    gfx_p64_aa_user = gfx_p64_aa = 0;
    gfx_set_line_mode(0);
    gfx_framebuffers_enabled = true;
    gfx_low_res = 0;
    gfx_qv_aspect_pin = 0;
    gfx_qv_pillarbox = false;
    gfx_qv_pillarbox_aspect = 4.0f / 3.0f;
    gfx_prev_dimensions = GfxDimensions{};
    gfx_current_native_viewport = XYWidthHeight{0, 0, 320, 240};
    // The pending values become -1 before the apply call, so a change queued by an earlier test is
    // not applied here.
    gfx_async_pending_swapint = gfx_async_pending_filter = gfx_async_pending_aa = -1;
    gfx_async_apply_pending();
    gfx_run_reset_for_test();
    // Removes a clock or poll hook that a test installed.
    gfx_run_test_set_clock(nullptr);
    gfx_run_test_set_gl_poll(nullptr);
    dropped_frame = false;
}

void fakeGfxInit(FakeGfx *fake, uint32_t w, uint32_t h) {
    // Set before gfx_init, which receives the tables and may call into them.
    g_Fake = fake;
    // Allocated here and released by fakeVideoDown.
    fake->views = new SavedViews;
    fake->winW = w;
    fake->winH = h;
    GfxInitSettings set = {};
    set.wapi = &g_FakeWapi;
    set.rapi = &g_FakeRapi;
    set.window_settings.width = w;
    set.window_settings.height = h;
    gfx_init(&set);
}

// Settings, renderer and video state are reset before the bring-up, so it starts from the same
// state whatever ran earlier.
void fakeVideoUp(FakeGfx *fake, uint32_t w, uint32_t h) {
    settingsResetForTest();
    fakeGfxResetRenderer();
    // Cleared before the bring-up so that a value in the caller's environment cannot affect the
    // test.
    unsetenv("QV_RENDERTHREAD");
    portTickSetHz(60);
    videoResetForTest();
    g_Fake = fake;
    // Views already present are kept, so an earlier allocation is not lost.
    if (!fake->views) fake->views = new SavedViews;
    fake->winW = w;
    fake->winH = h;
    videoTestBringUp(&g_FakeWapi, &g_FakeRapi, w, h, nullptr);
    videoSettingsSetInitDone(1);
}

void fakeVideoDown(FakeGfx *fake) {
    // The gate opens first: a thread held in wSwapBegin has to get out before the video state is
    // reset.
    fakeGateOpen(fake);
    videoResetForTest();
    unsetenv("QV_RENDERTHREAD");
    portTickSetHz(60);
    settingsResetForTest();
    fakeGfxResetRenderer();
    // The tables and g_Fake are dropped after the resets, which may still call the fakes.
    gfx_wapi = nullptr;
    gfx_rapi = nullptr;
    g_Fake = nullptr;
    delete fake->views;
    // Cleared so that a later fakeVideoUp on the same record allocates new views.
    fake->views = nullptr;
}

// Holds swaps that reach the gate from now on; one already past its wait is not stopped.
void fakeGateClose(FakeGfx *f) {
    std::lock_guard<std::mutex> lk(f->gateMtx);
    f->gateClosed = true;
}

// Waits for the total number of entries, so 2 means the second swap since the record was new.
// After 30 seconds it returns without reporting the timeout, so a caller that depends on the swap
// should check inSwap.
void fakeGateWaitFor(FakeGfx *f, int inSwap) {
    std::unique_lock<std::mutex> lk(f->gateMtx);
    f->gateCv.wait_for(lk, std::chrono::seconds(30), [&] { return f->inSwap >= inSwap; });
}

void fakeGateOpen(FakeGfx *f) {
    std::lock_guard<std::mutex> lk(f->gateMtx);
    f->gateClosed = false;
    // Wakes every waiter, because held swaps and fakeGateWaitFor share one condition variable and
    // waking a single one might pick the wrong thread.
    f->gateCv.notify_all();
}
