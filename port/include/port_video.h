// Video start-up and frame submission: the bridge between the game's graphics
// tasks and the renderer, drawn at once on the main thread or handed to the
// render thread.
#pragma once

#include <stdint.h>

typedef struct Gfx Gfx;

// Graphics tasks submitted since start (the stall watchdog and the frame-limit
// line read it).
extern uint32_t g_PortGfxTasksSubmitted;

// Reads the settings, opens the window and its GL context, starts the render
// thread when enabled and initialises input.
void videoInit(void);

// The synchronous frame, on the thread that holds the context.
void videoStartFrame(void);
void videoSubmitCommands(Gfx *cmds);
void videoEndFrame(void);
// Posts a frame to the render thread, waiting while its mailbox is full.
void videoSubmitAsync(Gfx *cmds);

// Whether the render thread takes frames.
bool portRenderAsyncActive(void);
// Finished frames since the last call (the count is cleared).
int portRenderDrainCompletions(void);
// Whether a finished frame can be waited for.
bool portRenderCanWaitCompletion(void);
// True when at least one finished frame is counted; when none is and ms > 0,
// waits up to ms milliseconds first. Does not take the count.
bool portRenderWaitCompletion(int ms);
bool portRenderThreadWanted(void);
void portRenderThreadStart(void);
// Stops the render thread (a frame in its mailbox is drawn first); nothing
// without one. Called before the process ends.
void portRenderThreadStop(void);
// Re-judges at each task submission whether the render thread should run.
void portRenderThreadFollowTick(void);
