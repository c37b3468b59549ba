// Inside the input folder: the hooks of the per-poll hub and the seams
// through which tests drive keys, mouse and time.
#pragma once

#include "console/cont.h"

#include <SDL.h>

// --- Sources of the per-poll hub --------------------------------------------------
// Keyboard and mouse into player 1's sample.
void videoGetPad(OSContPad *pad);
// Once per tick: the Return-as-Start value of the tick.
void portReturnStartTickConsume(void);
// Once per tick: the mouse look of the tick.
void portInputMouseTickConsume(void);
// Once per poll, after every source: latches this poll's port actions.
void portJoyPortPollCommit(void);
// Raises the actions whose byte is set on pad 1.
void portJoyPortPoll(const u8 *down);

// One poll's menu keys and the contexts of the menu mapping.
typedef struct {
    u8 enter, escape, up, down, left, right, mouseLeft, startOnlyFromEnter;
} PortKbmKeys;
enum { KBM_MENUS = 0, KBM_MATCH_MENU = 1, KBM_MATCH_PLAY = 2, KBM_SOLO_PLAY = 3 };
void portKbmApplyContext(OSContPad *pad, const PortKbmKeys *keys);

// The mouse: updates it for this poll and returns its button mask (bit
// code-512 of each button); the mask as last read; whether it moved.
u32 portInputMouseUpdate(void);
int portInputMouseOption(const char *key, const char *value);
// A mouse option's current value (mouse, smart_mouse_lock, p1_hybrid,
// show_input, mouse_sens_*); false for other keys.
bool portInputMouseOptionGet(const char *key, float *out);
void portInputMouseTestReset(void);
// The recorder's per-tick step.
void portInputRecTick(void);
u32 portInputMouseButtons(void);
// The mouse layer's touch flags: the last click and the last pointer event
// came from touch emulation.
void inputMouseTouchNote(int isClick, int isTouch);
int portInputMouseMoved(void);

// Test seams: keyboard and port-action state back to the start.
void portKbmTestReset(void);
void portJoyPortTestReset(void);
void portJoyPortOptionsTestReset(void);
void portJoyPortTestSetClock(OSTime (*clock)(void));

// Later input hooks (pad devices, touch, recorder, adapter).
void portInputPollTick(void);
void portInputPadMerge(int slot, OSContPad *pad);
void portTouchMerge(OSContPad *pad);
void portInputPadGadgetChord(int slot, OSContPad *pad);
void portInputPadNeutral(int slot);
void portInputStickGate(OSContPad *pad, int slot);
void portInputRecPad(OSContPad *pads);
void portInputRecActions(u8 *pending, int count);
u32 portInputPadMask(void);
int portInputVekPresent(int slot);
void portInputRumble(int slot, int on);
int portInputPadIsP64(int slot);
float portInputPadActionLevel(int pad, int act);
// Whether a slot's last merge produced a second stick; that stick's values
// (0 and nothing written when not), arming the C-mute latch with muteC and
// the stick swap as well with lookOnPad1.
int portInputPadTwinStickCapable(int idx);
int portInputPadTwinStick(int idx, s8 *x, s8 *y, int muteC, int lookOnPad1);
// The recorder's hook on player 1's digital move (records or replays it).
void portInputRecDigMove(int *dx, int *dy);

// Test seam: the last motor request that reached a slot (-1 none).
int portInputTestLastRumble(int slot);
// A test's own sample ORed into a slot by the merge's test drivers, the
// slots present, merges so far.
void portInputTestSetPad(int slot, u16 button, s8 x, s8 y);
u32 portInputTestMerges(void);
// Slots forced to the console control styles (even without a device).
void portInputTestSetP64(u32 mask);
// A slot's C-mute and stick-swap latch deadlines, and its blank hold.
void portInputTestArmLatches(int slot, u32 cMuteUntil, u32 swapUntil);
void portInputTestLatches(int slot, u32 *cMuteUntil, u32 *swapUntil);
int portInputTestBlankHeld(int slot);

// --- SDL and time seams --------------------------------------------------------------
// The SDL calls the keyboard and mouse code makes; tests swap in a fake key
// array, mouse and clock (pushed SDL events do not change the key array).
typedef struct {
    const Uint8 *(*getKeyboardState)(int *numkeys);
    Uint32 (*getMouseState)(int *x, int *y);
    Uint32 (*getRelativeMouseState)(int *x, int *y);
    void (*warpMouseInWindow)(SDL_Window *window, int x, int y);
    int (*setRelativeMouseMode)(SDL_bool enabled);
    SDL_bool (*getRelativeMouseMode)(void);
    int (*showCursor)(int toggle);
    SDL_Keymod (*getModState)(void);
    Uint32 (*getTicks)(void);
    void (*startTextInput)(void);
    void (*stopTextInput)(void);
    SDL_bool (*isTextInputActive)(void);
    int (*videoUp)(void);   // the window exists
    int (*hasFocus)(void);  // the window has keyboard focus
    int (*mouseFocus)(void);  // the window has mouse focus
    SDL_Window *(*window)(void);
    void (*windowSize)(int *w, int *h);  // 0, 0 without a window
} PortInputSdl;

extern const PortInputSdl *g_PortInputSdl;
// Null restores SDL's own calls.
void portInputTestSetSdl(const PortInputSdl *table);
