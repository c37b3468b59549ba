// The renderer's per-frame work counters, read by the console-speed model.
// The interpreter and the triangle set-up count into g_PortHwLoad; the frame
// run (gfx_run.cpp) closes each frame's record into g_PortHwLoadFrame, on the
// thread that draws. The frame submission hands that record to the main
// thread with the frame's completion (under the render thread's mailbox
// lock), into g_PortHwLoadLast, which only the main thread touches.
#pragma once

#include <stdint.h>

typedef struct PortHwLoad {
    uint32_t fill1, fill2, fillx, fillr; // pixels covered, by kind
    uint32_t tris;                       // triangles with three positive w
    uint32_t loads, lbytes;              // texture loads and bytes loaded
    uint32_t draws;                      // device draw calls
    uint32_t cmds;                       // display-list commands dispatched
    uint32_t frame;                      // the frame number
} PortHwLoad;

// The record being counted and the last frame's (the drawing thread's), and
// the last finished frame's as the main thread knows it.
extern PortHwLoad g_PortHwLoad;
extern PortHwLoad g_PortHwLoadFrame;
extern PortHwLoad g_PortHwLoadLast;
