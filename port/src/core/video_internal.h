// Video internals shared by the start-up (video.cpp) and the frame submission
// (video_frame.cpp), and their test seams.
//
// The port core folder:
// - start-up (`main`)
// - program paths (`paths`)
// - environment (`env`)
// - console OS services (`libzorta_shim`)
// - pump and pacing (`pcsched`)
// - frame submission (`video`, `video_frame`)
// - view layout, log and in-game console (`port_console`)
// - high-memory arenas (`highmem`)
// - console-speed model (`hwpace`, `hwload`)
// - re-simulation scratch (`bosssim`)
// - the one atomic whole-file write every store uses (`atomic_file`, `port_file.h`)
#pragma once

#include <stdint.h>

#include "port_video.h"

typedef struct GfxWindowManagerAPI GfxWindowManagerAPI;
typedef struct GfxRenderingAPI GfxRenderingAPI;

// Frames submitted since start.
extern uint32_t s_FrameNum;

// The aspect pin mode and the low-resolution line count of the frame being
// submitted, for a view height viY.
void videoFramePinLowRes(int viY, uint32_t *pin, uint32_t *lowRes);
// Non-zero when a wide-scene call happened within the last two frames.
int videoMissionSceneRecent(void);

// How the render thread takes and gives back the graphics context.
typedef struct VideoContextOps {
    void (*makeCurrent)(void);
    void (*releaseCurrent)(void);
} VideoContextOps;

// Marks video up with the window manager's context moves (after gfx_init).
void videoContextCapture(void);

// --- Test seams ----------------------------------------------------------------------

// Binds the given tables as gfx_init does, with a window of w x h, and marks
// video up without a window system (null ops: no context is moved).
void videoTestBringUp(GfxWindowManagerAPI *wapi, GfxRenderingAPI *rapi, uint32_t w, uint32_t h,
                      const VideoContextOps *ops);
// Forgets the frame count and the scene markers.
void videoScenesResetForTest(void);
// Stops the render thread and forgets every frame and marker state.
void videoResetForTest(void);
// Frames the render thread finished that a replay did not add (tests).
uint32_t videoTestCompletedTotal(void);
