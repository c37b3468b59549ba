// PC input: devices, bindings and the pad tools.
//
// The input folder:
// - console pad layer (`joy`)
// - keyboard and mouse to pad with the keyboard's test drivers (`kbm`; `QV_AUTOSTART` and its
//   `_PERIOD`/`_AFTER`/`_UNTIL`, `QV_AUTOFIRE`, `QV_AUTOLOOK`, `QV_XHAIRAT`, `QV_AUTOSTICK`,
//   `QV_AUTOBTN`/`QV_AUTOBTN2` with their pulse and `QV_AUTOWHEEL` count the game's ticks,
//   `portJoyTicksConsumed`, not polls, so their windows hold on a loaded machine; what they do
//   once happens at one poll of its tick)
// - port actions (`joyport`; `QV_JOYPORT_AUTO`'s numbers are game ticks,
//   `portJoyTicksConsumed`, not polls: each press is down for every poll of its tick, or of the
//   first polled tick after it, and its debug line keeps the word "poll" for the tick)
// - mouse look and capture (`mouse`)
// - PC pads: map store, tokens and layout files (`padmap`)
// - devices in the four slots and hot-plug (`paddev`)
// - binding evaluation and axis arithmetic (`padeval`)
// - per-poll merge with the test drivers (`padmerge`; `QV_DRIVE` with its `QV_DRIVEBACK` window
//   and `QV_MPDRIVE` count the game's ticks, not merges, each `QV_MPDRIVE` turn drawn once at
//   the first merge of its tick; `QV_SKIPINTRO` counts the game's ticks,
//   `portJoyTicksConsumed`, not polls, and presses until the mode select runs, tick 880 at the
//   latest, logging where its presses ended)
// - their `[input]` keys and device-record paths (`padopts`)
// - sharing `pad_internal.h`
// - the console-pad adapter (`raphnet`)
// - hooks of later input layers (`input_hooks`)
// - the pad tools that run instead of the game (`padtools`)
#pragma once

// Pad tools chosen by environment switches at start-up; each ends the process.
// Initialises the PC input devices once; later calls do nothing.
void portInputInit(void);

[[noreturn]] void portInputListPadsAndExit(void);
[[noreturn]] void portInputCapturePadAndExit(const char *value);
[[noreturn]] void portInputCalibratePadAndExit(const char *value);
[[noreturn]] void portInputRumbleTestAndExit(const char *value);

// The console controller layer.
// Creates the controller message queues, clears both sample rings and marks
// the queues created; the pump polls controllers only after this.
void joyInit(void);
// Whether joyInit has run.
bool joyQueuesCreated(void);
// Takes one controller sample of every pad (the outermost pump calls it).
void joyPoll(void);
// Refreshes the controller status through its queues (nothing before joyInit).
void joyCheckStatusThreadSafe(void);
// Hands the samples gathered since the last tick to the game; once per tick.
void joyConsumeSamplesWrapper(void);
// How many ticks have taken their samples since start: the test drivers that
// must land on the same screens at any speed count these, not polls.
unsigned int portJoyTicksConsumed(void);
// A pad's held buttons (masked) and stick deflections in this tick's sample;
// pads without a device read as neutral.
unsigned short joyGetButtons(int pad, unsigned short mask);
signed char joyGetStickX(int pad);
signed char joyGetStickY(int pad);
// The port's per-player actions in the render pass, and whether the use
// press was spent as a B tap (reading it clears it).
void portJoyPortPlayerTick(void);
int portJoyPortUseNoReload(void);

// --- Controller polling paused around save-device transfers ---------------------
// A transfer posts to the pause queue, polls once and takes the
// acknowledgement; afterwards the same through the resume queue.
#include "console/os.h"
OSMesgQueue *joyPauseSendQueue(void);
OSMesgQueue *joyPauseReplyQueue(void);
OSMesgQueue *joyResumeSendQueue(void);
OSMesgQueue *joyResumeReplyQueue(void);
// joyPoll answers pause and resume requests itself; this does nothing and
// stays only while the transfer wrappers still call it.
void joyAnswerPauseRequests(void);
// Whether polling is paused for a transfer.
bool joyPollingPaused(void);

// --- Called by the window manager ------------------------------------------------
#include <stdint.h>
// Marks a key (0 < scancode < 512) as held over: the game ignores it until it
// is released (after Alt+Enter).
void portVideoHoldOverKey(int scancode);
// Non-zero while the game's text entry is active.
int portTextInputActive(void);
// A typed character (printable ASCII) for the text entry.
void portTextInputPushChar(int c);
// An editing key for the text entry: 1 Backspace, 2 Enter, 3 Escape, 4 Up,
// 5 Down, 6 Left, 7 Right.
void portTextInputPushKey(int code);
// A wheel movement from the event handler: dy > 0 one notch up, < 0 down.
void videoMouseWheel(int dy);
// Text entry of the on-screen keyboard: start, stop, and the oldest typed
// character (*chr) or editing key (*key), 0 when none.
void portTextInputStart(void);
void portTextInputStop(void);
void portTextInputPoll(int *chr, int *key);

// --- Keyboard and mouse latches (each taken once) and reads ----------------------
int portVideoMouseUnlockPressed(void);
int portVideoClassicTogglePressed(void);
int portMouseAimPressed(void);
int portMouseClickPressed(void);
int portVideoDeleteEdge(void);
int portMouseWheelSteps(void);
int portMouseClickHeld(void);
uint16_t portMouseBindMask(void);
void portVideoKbdDigitalMove(int *dx, int *dy);
// A slot's digital move (-1/0/+1, x right, y up): the net frame's in a net
// match; player 1's pad direction per axis, else the keyboard's, through the
// recorder. 1 when either is non-zero.
int portInputDigitalMove(int slot, int *dx, int *dy);
// Player 1's pad-else-keyboard move, without net frame or recorder.
void portInputLocalDigitalMove(int *dx, int *dy);
// Slot 0's pad direction from the last merge; its second-stick Y (0 without one).
int portInputPadDigMoveP1(int *dx, int *dy);
int portInputPadLookYP1(void);
int portVideoKbdStickDown(void);
int portVideoLookDigital(int *x, int *y);
int portVideoMouseUnlockBound(void);
// Whether this tick's Start came from Return alone.
int portReturnStartThisTick(void);
int portVideoCapsState(void);

// --- Bind capture and its cooldown --------------------------------------------------
void portVideoBindCaptureBegin(void);
void portVideoBindCaptureCancel(void);
int portVideoBindCaptureArmed(void);
// 1 with the captured key's name in out (empty: Escape, a cancel), once a
// key or button was captured; 0 before.
int portVideoBindCaptureTake(char *out, int len);
void portBindCooldownStart(void);
int portBindCooldownActive(void);

// --- Pad capture, layouts and press-to-assign ---------------------------------------
// Devices by index: 0 keyboard and mouse, n the n-th slot holding a pad.
// Capture: the next control pressed on a pad (game controller or raw
// joystick) as a binding token. Tick: 1 once finished (a token, or none
// after 10 s or when the pad went); Take copies the token (empty for none)
// and ends it, 1 when there was one; HoldLong: a button held 2 s (the
// gesture that clears a binding).
int portInputPadCaptureBegin(int dev);
int portInputPadCaptureTick(void);
int portInputPadCaptureTake(char *buf, int len);
int portInputPadCaptureHoldLong(void);
int portInputPadCaptureActive(void);
void portInputPadCaptureCancel(void);
// Layouts of the two layout files (loaded on first use); names are empty
// text out of range; InUse and the index answers are -1 for none.
int portInputLayoutCount(void);
const char *portInputLayoutName(int i);
int portInputLayoutIsUser(int i);
int portInputLayoutApply(int dev, int i);
int portInputLayoutFitsSlot(int slot, int i);
const char *portInputLayoutActive(int dev);
int portInputLayoutInUse(int dev);
const char *portInputLayoutShown(int dev);
void portInputLayoutReconcileMode(int dev);
int portInputLayoutDelete(int i);
int portInputLayoutSaveCurrent(int dev, const char *name);
// Press-to-assign: the first device pressed takes player slot `slot`. Take
// answers the device now in the slot (0 keyboard and mouse), -2 refused,
// -1 no result. The Ex form seats: slots in seatedMask are refused.
int portInputAssignBegin(int slot);
int portInputAssignBeginEx(int slot, int seatedMask);
int portInputAssignTick(void);
int portInputAssignTake(void);
int portInputAssignActive(void);
void portInputAssignCancel(void);
// Anything pressed on a slot's device; on any pad, key or mouse button
// (never under QV_NOINPUT).
int portInputSlotAnyButtonDown(int slot);
int portInputAnyHeld(void);
// The Escape latch of the event watch (reading clears it).
int portEscPressed(void);

// --- Port actions --------------------------------------------------------------------
// Raises one action on a pad; takes one latched press of a local pad.
void portJoyPortPadDown(int pad, int act);
int portJoyPortTakeLocal(int pad, int act);
int portJoyPortHeld(int act);

// Effects for the current player (a pad where given); net copies in a net match.
int portJoyPortWeaponStep(void);
int portJoyPortUseTap(void);
int portJoyPortUseNoReload(void);
int portJoyPortDetonate(int minesInHand);
int portJoyPortShootChord(int fireHeld);
int portJoyPortCrouchStep(void);
int portJoyPortCrouchRelease(void);
void portJoyPortPlayerTick(void);
int portJoyPortWalkActive(void);
float portJoyPortLevel(int act);
int portJoyPortWatchStep(void);
int portJoyPortWatchStepUpDown(void);
void portJoyPortWatchHeldUpDown(int *up, int *down);
int portJoyPortUseMenuPressed(int pad);
int portJoyPortUseHeld(int pad);
int portJoyPortBackMenuPressed(int pad);
int portJoyPortMenuBackPressed(int pad);
int portJoyPortSkipPressed(int pad);
int portJoyPortWatchObjectivesPressed(int pad);
int portJoyPortClassicTogglePressed(int pad);
int portJoyPortInvScrollItem(int id);
const char *portJoyPortGadgetHudName(void);
// Net frame: net mode on or off; pad 1's bits and option word for a frame;
// a frame's bits applied to a pad.
void portJoyPortNetBegin(int on);
void portJoyPortNetSampleLocal(int player, uint32_t *held, uint32_t *pressed, uint16_t *opts);
void portJoyPortNetSet(int pad, uint32_t held, uint32_t pressed, uint16_t opts);
// The state a rollback re-simulation restores.
void *portJoyPortSimState(uint32_t *size);
// Twin stick: whether a pad has a second stick, its values, and the control
// style the QV_TWINSTICK_AUTO test asks for (-1 without it).
int portJoyTwinStickCapable(int pad);
void portJoyTwinStickRead(int pad, int8_t *x, int8_t *y, int muteC, int lookOnPad1);
int portJoyTwinStickAutoStyle(void);
// Test seam: effect state back to the start, net mode off.
void portJoyPortEffectsTestReset(void);

// Mouse to menu coordinates: the pointer in a menu rectangle (1 when it
// moved), in a 320 by 240 watch space (0 when no window can place it), and a
// menu point warped or parked to.
int portMouseMenuPos(int *gx, int *gy, int left, int top, int width, int height);
int portMouseWatchPos(int *nx, int *ny, int *moved);
void portMouseMenuWarp(int gx, int gy, int left, int top, int width, int height);
void portMouseMenuPark(int gx, int gy, int cx, int cy, int left, int top, int width, int height);

// --- Mouse -------------------------------------------------------------------------------
// This tick's look delta (radians-scaled counts) and the same in degrees.
void portInputMouseLookDelta(float *dx, float *dy);
void portInputMouseLookDeltaDeg(float *dxdeg, float *dydeg);
int portInputMouseDirectMode(void);
float portInputMouseAimScale(void);
// Touch look counts (touch input adds them).
void portInputTouchLook(int dx, int dy);
int portInputMouseMovedThisTick(void);
// The virtual pointer in window pixels and whether it moved.
void portInputMouseWindowPos(int *x, int *y, int *moved);
// Set the virtual pointer and move the system pointer there (park: only
// when the last motion on an axis of `axes` heads toward it).
void portInputMouseWarp(int x, int y);
void portInputMousePark(int x, int y, int axes);
int portInputMouseLocked(void);
int portInputShowInput(void);
// The grab latch: the built-in unlock key pressed (the event watch sets it).
void portInputMouseGrabToggle(void);

// --- Input recorder (QV_INPUTREC, QV_INPUTPLAY) -------------------------------------
// Each hook records its values or, while replaying, replaces them with the
// recorded ones: the mouse look of the player-input step, player 1's digital
// move, and the player's facing (degrees) and position as a drift check.
void portInputRecMouse(float *dx, float *dy, int *direct, float *yaw, float *pitch);
void portInputRecDigMove(int *x, int *y);
void portInputRecCheck(float angle, float x, float y, float z);
// Test seam: the recorder back to uninitialised, its file closed.
void portInputRecTestReset(void);

// --- Touch (no touch front end calls the setters in this program) -----------------
// Stores buttons, actions (bit i: the i-th touch action) and the stick,
// clamped to -85..85; ends the touch; asks for the touch defaults at the next
// merge; passes a look drag on; the context bits a touch overlay needs.
void portTouchSet(u16 buttons, u32 acts, int x, int y);
void portTouchEnd(void);
void portTouchDefaults(void);
void portTouchLook(int dx, int dy);
int portTouchState(void);
void portTouchTestReset(void);

// Console-pad adapter polls since start (the window's statistics line shows
// them per second); the adapter's poller thread counts them.
#include <atomic>
extern std::atomic<uint32_t> g_PortRaphnetPolls;
