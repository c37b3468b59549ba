// Fakes for the native ThreadSanitizer build of the render-thread hand-over
// (port/src/core/video_frame.cpp and port/gfx/gfx_async.cpp): the renderer's
// frame, the game's view and the scene decisions, as plain state the test
// drives.
#pragma once

#include <stdint.h>

#include <vector>

// Decided on the main thread for the next frame.
extern int g_FakeViewX;
extern bool g_FakePillar;
extern int g_FakeTickHz;

// What the fake renderer saw of each frame it drew (written by the drawing
// thread; read by the test after the render thread has stopped).
struct FakeDrawn {
    uint32_t num;   // frame number
    uint32_t viewW; // the console view width the frame carried
    bool pillar;    // the pillarbox decision it carried
};
extern std::vector<FakeDrawn> g_FakeDrawn;
// Device work the hand-over applied, counted on the drawing thread.
extern int g_FakeSwapIntervals, g_FakeFilters, g_FakeTexDeletes, g_FakeTexClears, g_FakeRocOps;

// The work a list of this view counts, so a record can be checked whole.
uint32_t fakeListCmds(uint32_t viewW);
// Binds the fake window manager (for the swap interval) and marks video up.
void fakeHandoverBringUp(void);
