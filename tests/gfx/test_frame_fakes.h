// Fake window manager and rendering device for the frame shell, the frame
// run and the render thread: they record what the renderer asks of them and
// never touch a window system.
#pragma once

#include "core/view_fixture.h"

#include "gfx/gfx_pc.h"

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

struct FakeFbParams {
    uint32_t w = 0, h = 0, msaa = 0;
    bool invertY = false, renderTarget = false, depth = false, extractDepth = false;
};

struct FakeGfx {
    // The game's view records as they were when the fake came up: frames
    // size the views and swap the records.
    SavedViews *views = nullptr;
    // Window manager.
    uint32_t winW = 640, winH = 480;
    bool startFrameAnswer = true;
    std::atomic<int> handleEvents{0};
    std::atomic<int> swapsBegun{0};
    std::atomic<int> swapsEnded{0};
    std::vector<int> swapIntervals;
    int targetFps = -1;
    // Device.
    int nextFb = 1;
    std::map<int, FakeFbParams> fb;
    std::vector<int> drawTargets;        // start_draw_to_framebuffer ids
    std::vector<std::pair<int, int>> resolves;
    int p64Resolves = 0;
    std::atomic<int> deviceFrames{0};
    int finishRenders = 0;
    int clears = 0;
    std::vector<FilteringMode> filters;
    std::vector<std::thread::id> frameThreads; // thread of each device start_frame
    std::vector<uint32_t> framePins;           // gfx_qv_aspect_pin at each device frame
    // At each device frame: the frame number, the console view width and
    // the pillarbox width the frame shell chose.
    struct FrameMark {
        uint32_t num, viewW;
        int32_t presentW;
    };
    std::vector<FrameMark> frameMarks;
    // A gate the render thread waits at inside swap_buffers_begin.
    std::mutex gateMtx;
    std::condition_variable gateCv;
    bool gateClosed = false;
    int inSwap = 0;
    // Called at every swap, on the thread that swaps.
    void (*onSwap)(void) = nullptr;
    int fullscreenFlagMode = 0;
};

extern FakeGfx *g_Fake;
extern GfxWindowManagerAPI g_FakeWapi;
extern GfxRenderingAPI g_FakeRapi;

// Binds the fakes through gfx_init with a window of w x h.
void fakeGfxInit(FakeGfx *fake, uint32_t w, uint32_t h);
// Resets the renderer's process state the tests touch.
void fakeGfxResetRenderer(void);
// Video up on the fakes with a window of w x h (default settings, tick 60,
// no render thread yet), and everything back down after a test.
void fakeVideoUp(FakeGfx *fake, uint32_t w, uint32_t h);
void fakeVideoDown(FakeGfx *fake);
// The gate: close it, wait until the render thread sits in it, open it.
void fakeGateClose(FakeGfx *f);
void fakeGateWaitFor(FakeGfx *f, int inSwap);
void fakeGateOpen(FakeGfx *f);
