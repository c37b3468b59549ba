// Video start-up and frame submission: the bridge between the game's graphics
// tasks and the renderer, drawn at once on the main thread or handed to the
// render thread. Also the per-frame scene markers and the aspect they decide,
// the error box and the quit request.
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
// The renderer's line display mode (the coverage view), taken at its next
// frame start; the stage loop sets it every tick. Defined by the renderer.
void gfx_set_line_mode(int on);
// Posts a frame to the render thread, waiting while its mailbox is full.
void videoSubmitAsync(Gfx *cmds);
// Draws the last submitted frame again (a repeat never counts as finished).
void videoRepresentLast(void);

// Whether the render thread takes frames.
bool portRenderAsyncActive(void);
// Finished frames since the last call (the count is cleared); the work
// record of the last of them becomes the main thread's g_PortHwLoadLast.
int portRenderDrainCompletions(void);
// Redraws handed to the render thread and not yet drawn to the end. A redraw
// reads the last frame's buffer, so the stage loop counts them with its
// pending frames: a buffer is never rewritten while it is being drawn.
int portRenderRedrawsInFlight(void);
// Whether a finished frame can be waited for.
bool portRenderCanWaitCompletion(void);
// True when at least one finished frame is counted; when none is and ms > 0,
// waits up to ms milliseconds first. Does not take the count.
bool portRenderWaitCompletion(int ms);
bool portRenderThreadWanted(void);
void portRenderThreadStart(void);
// Stops the render thread (a frame in its mailbox is drawn first); nothing
// without one, or on the render thread itself. Called before the process ends.
void portRenderThreadStop(void);
// Re-judges at each task submission whether the render thread should run.
void portRenderThreadFollowTick(void);

// --- Scene markers and aspect ------------------------------------------------------

// Markers set by the player, HUD and menu code during a frame; they count for
// the two frames after.
void portSetSceneWide(int wide);
void portSetSceneMp(int mp);
void portSetScenePillar(int on);
// Window width / height * 0.75, limited to 1..6 (1 when widescreen is off).
float portWideFactor(void);
// portWideFactor when a wide scene was marked lately, else 1.
float portFrameWideFactor(void);
bool portPillarboxFrame(void);
float portPillarboxAspect(void);
// The screen's aspect in thousandths, 1333..4000.
int32_t portScreenAspectMilli(void);

// --- Window services ---------------------------------------------------------------

// The window has keyboard focus (always, with QV_ASSUMEFOCUS).
bool videoHasFocus(void);
// The window manager's callback after a full-screen change.
void videoOnFullscreenChanged(bool on);
// An error message box, unless QV_FRAMES or QV_NOMSGBOX is set.
void portShowErrorBox(const char *title, const char *text);
// Asks the window system to quit; the window manager ends the process.
void portRequestQuit(void);
// SIGINT and SIGTERM: until the window is up they keep their default and end
// the program at once (portQuitSignalsDefault, before anything starts SDL);
// once it is, they ask for the window's quit, taken at its next event poll.
void portQuitSignalsDefault(void);
void portQuitSignalsToWindow(void);
bool portQuitSignalled(void);
