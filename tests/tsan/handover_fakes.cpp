/*
 * These fakes stand in for the renderer, the window manager and the game's view, so the hand-over
 * code can run without a device. The test sets the view width, pillarbox and tick rate; gfx_run
 * then logs what each drawn frame carried and fills the work record from it. Device operations
 * only raise counters. The drawn log and the counters have no lock, so the test must read them
 * after the render thread has stopped.
 */
#include "handover_fakes.h"

#include "core/video_internal.h"
#include "game/core/viewport.h"
#include "gfx/gfx_dl.h"
#include "gfx/gfx_hwload.h"
#include "gfx/gfx_pc.h"
#include "gfx/gfx_sdl2.h"
#include "port_console.h"
#include "port_crash.h"
#include "port_env.h"
#include "settings/settings_internal.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

int g_FakeViewX = 100;
bool g_FakePillar;
int g_FakeTickHz = 60;
std::vector<FakeDrawn> g_FakeDrawn;
int g_FakeSwapIntervals, g_FakeFilters, g_FakeTexDeletes, g_FakeTexClears, g_FakeRocOps;

// --- The renderer's globals the hand-over writes -----------------------------------------

XYWidthHeight gfx_current_native_viewport;
float gfx_current_native_aspect;
GfxDimensions gfx_current_window_dimensions;
uint32_t gfx_low_res;
uint32_t gfx_qv_aspect_pin;
bool gfx_qv_pillarbox;
float gfx_qv_pillarbox_aspect;
uint32_t gfx_real_window_width;
uint32_t gfx_msaa_user, gfx_msaa_level, gfx_p64_aa_user, gfx_p64_aa;
GfxWindowManagerAPI *gfx_wapi;
unsigned int qv_state_serial;
PortHwLoad g_PortHwLoadFrame;
PortHwLoad g_PortHwLoadLast;
s32 s_CfgRenderThread = -1;
s32 s_CfgTickHz = 60;
uint32_t s_FrameNum;

static uint32_t sFrames;

// The result lies between 2 and 8 and depends on the width alone: 100 gives 100 % 7 + 2 = 4, and
// 101 gives 5. Neighbouring widths thus give different counts, which exposes a record mixed from
// two frames.
uint32_t fakeListCmds(uint32_t viewW) { return viewW % 7 + 2; }

void gfx_start_frame(void) {}
void gfx_end_frame(void) {}
void gfx_run(Gfx *) {
    // Counted before use, so the first frame drawn is number 1.
    sFrames++;
    g_FakeDrawn.push_back({sFrames, gfx_current_native_viewport.width, gfx_qv_pillarbox});
    // Field by field, as the interpreter counts: a torn copy would mix frames.
    g_PortHwLoadFrame.frame = sFrames;
    g_PortHwLoadFrame.cmds = fakeListCmds(gfx_current_native_viewport.width);
    // Tied to the frame number, so the test can recompute it: frame 5 must show 15.
    g_PortHwLoadFrame.tris = sFrames * 3;
}
void gfx_init(const GfxInitSettings *set) { gfx_wapi = set->wapi; }

static bool fakeSetSwap(int) {
    g_FakeSwapIntervals++;
    return true;
}
void fakeHandoverBringUp(void) {
    // Static because gfx_init keeps the pointer it is given. The entries not set here stay null.
    static GfxWindowManagerAPI wapi = {};
    wapi.set_swap_interval = fakeSetSwap;
    videoTestBringUp(&wapi, nullptr, 640, 480, nullptr);
}

void gfx_texture_cache_clear(void) { g_FakeTexClears++; }
void gfx_texture_cache_delete_now(const void *) { g_FakeTexDeletes++; }
void gfx_set_texture_filter_now(FilteringMode) { g_FakeFilters++; }
void gfx_roc_apply_op(const RocPendingOp *) { g_FakeRocOps++; }
void gfx_sdl_gl_make_current(void) {}
void gfx_sdl_gl_release_current(void) {}

// --- The main thread's decisions ------------------------------------------------------------

int viGetX(void) { return g_FakeViewX; }
int viGetY(void) { return 240; }
bool portPillarboxFrame(void) { return g_FakePillar; }
float portPillarboxAspect(void) { return 4.0f / 3.0f; }
float portWideFactor(void) { return 1.0f; }
// Both outputs are written on every call, so the caller never reads an unset value.
void videoFramePinLowRes(int, uint32_t *pin, uint32_t *lowRes) {
    *pin = 0;
    *lowRes = 0;
}
int videoMissionSceneRecent(void) { return 0; }
// Leaves sFrames alone, so the fake frame numbers keep rising.
void videoScenesResetForTest(void) { s_FrameNum = 0; }
// Separate from s_CfgTickHz; a test that changes the rate must set both.
s32 portTickHz(void) { return g_FakeTickHz; }

// --- Services ---------------------------------------------------------------------------------

const char *portEnvGet(const char *name) { return getenv(name); }
int portConLogf(const char *, ...) { return 0; }
void sysFatalError(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    abort();
}
// Crash reports are not part of this build: the render thread's signal stack
// is the real program's business.
void portThreadSignalStack(void) {}
