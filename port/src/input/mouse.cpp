// The mouse: capture (SDL relative mode) under the click/F1 or the smart-lock
// policy, motion read per poll and summed per tick into look deltas, and the
// virtual pointer the menus use, with a fallback to delta tracking where the
// platform ignores pointer warps.
#include "port_input.h"
#include "port_input_settings.h"
#include "port_console.h"
#include "port_overlay.h"
#include "input_internal.h"
#include "game/player/player_input.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

// Options (the mouse keeps its own cells).
static int s_OptMouse = 1, s_OptSmartLock = 1, s_OptHybrid = 1, s_OptBackground, s_OptShowInput;
// These scale only the mouse's share of the look deltas; touch uses a fixed 2.5 instead.
static float s_OptSensX = 2.5f, s_OptSensY = 2.5f, s_OptSensAim = 1.0f;

// s_MouseFreed is set when the toggle releases the mouse under smart lock. It holds off automatic
// recapture until a toggle or left click arrives with the window focused.
static int s_MouseLocked, s_MouseFreed;
static int s_ClickIsTouch, s_PointerIsTouch;
static int sGrabToggleLatched;
// Virtual pointer in window coordinates. It also follows relative motion while the mouse is
// captured.
static int s_MouseVX, s_MouseVY;
static int s_MouseMoved, s_MouseMovedAcc, s_MouseMovedTick;
// The Acc pair sums motion over polls; portInputMouseTickConsume moves it into the plain pair,
// which stays fixed until the next tick.
static int s_MouseAccDX, s_MouseAccDY, s_MouseDX, s_MouseDY;
static int s_TouchAccDX, s_TouchAccDY, s_TouchDX, s_TouchDY;
static u32 s_MouseButtons;
// The Prev pair holds the last reading that differed from the current one, so the difference gives
// the direction of the latest real motion even after idle polls.
static int s_PollX, s_PollY, s_PollPrevX, s_PollPrevY, s_PollValid;
static int s_WarpPending, s_WarpFromX, s_WarpFromY, s_WarpToX, s_WarpToY;
static int s_FreeDelta, s_FreeLastX, s_FreeLastY, s_FreeLastValid;
// The free pointer has been read over the window since it last came over it.
static int s_PointerSeen;
// Last touch-driven reading; -1 means none yet, so the first touch position counts as new.
static int s_TouchPtrX = -1, s_TouchPtrY = -1;
// sFakeAfter is -1 until the environment variable has been read, and 0 when synthetic motion is
// off.
static long sFakeAfter = -1, sFakeDX, sFakeDY, sFakeUntil = 2147483647, sFakeReads;

// Returns 1 when the key belongs to the mouse, 0 so that a caller can tell it was not handled.
// Keys match without regard to case, and text that is not a number stores 0.
int portInputMouseOption(const char *key, const char *value) {
    struct {
        const char *name;
        int *cell;
    } ints[] = {{"mouse", &s_OptMouse},           {"smart_mouse_lock", &s_OptSmartLock}, {"p1_hybrid", &s_OptHybrid},
                {"background_input", &s_OptBackground}, {"show_input", &s_OptShowInput}};
    struct {
        const char *name;
        float *cell;
    } floats[] = {{"mouse_sens_x", &s_OptSensX}, {"mouse_sens_y", &s_OptSensY}, {"mouse_sens_aim", &s_OptSensAim}};
    for (auto &o : ints)
        if (strcasecmp(key, o.name) == 0) return *o.cell = atoi(value), 1;
    for (auto &o : floats)
        if (strcasecmp(key, o.name) == 0) return *o.cell = (float)atof(value), 1;
    return 0;
}

// Integer options come back converted to float. The match is case-sensitive, and an unknown key
// leaves *out untouched.
bool portInputMouseOptionGet(const char *key, float *out) {
    const struct {
        const char *name;
        float value;
    } all[] = {{"mouse", (float)s_OptMouse},           {"smart_mouse_lock", (float)s_OptSmartLock},
               {"p1_hybrid", (float)s_OptHybrid},      {"show_input", (float)s_OptShowInput},
               {"mouse_sens_x", s_OptSensX},           {"mouse_sens_y", s_OptSensY},
               {"mouse_sens_aim", s_OptSensAim}};
    for (const auto &o : all)
        if (strcmp(key, o.name) == 0) return *out = o.value, true;
    return false;
}

// The system cursor shows only while the mouse option is off.
static void mouseSetCursor(void) { g_PortInputSdl->showCursor(s_OptMouse == 0); }

static void mouseCapture(const char *log) {
    s_MouseLocked = 1;
    s_WarpPending = 0;
    g_PortInputSdl->setRelativeMouseMode(SDL_TRUE);
    mouseSetCursor();
    // Reading the relative state discards motion gathered before the capture; without this the
    // first captured poll could jump the view.
    g_PortInputSdl->getRelativeMouseState(nullptr, nullptr);
    if (log) portConLogf("%s", log);
}

// Leaves s_MouseFreed alone, so the caller decides whether smart lock may take the mouse back by
// itself.
static void mouseRelease(const char *log) {
    s_MouseLocked = 0;
    g_PortInputSdl->setRelativeMouseMode(SDL_FALSE);
    mouseSetCursor();
    if (log) portConLogf("%s", log);
}

// Drops unconsumed mouse motion, but keeps the touch sums and the values already latched for the
// current tick.
static void clearMotion(void) {
    s_MouseMoved = 0;
    s_MouseMovedAcc = 0;
    s_MouseAccDX = s_MouseAccDY = 0;
}

// Limits v to 0..size-1: with size 640, 650 becomes 639 and -5 becomes 0. A size of 0 or less
// skips the upper limit, so an unknown window size does not pin the pointer.
static int clampTo(int v, int size) {
    if (v < 0) return 0;
    if (size > 0 && v >= size) return size - 1;
    return v;
}

// With background input on, motion over an unfocused window still moves the virtual pointer but is
// not reported as movement.
static bool mayMove(bool focused) { return !s_OptBackground || focused; }

u32 portInputMouseUpdate(void) {
    bool toggle = sGrabToggleLatched || portVideoMouseUnlockPressed();
    // Cleared before the early returns, so a toggle requested while the overlay has the input is
    // dropped rather than acted on later.
    sGrabToggleLatched = 0;
    if (portOverlayCapturesInput()) {
        if (s_MouseLocked) mouseRelease(nullptr);
        if (g_PortInputSdl->getRelativeMouseMode()) g_PortInputSdl->setRelativeMouseMode(SDL_FALSE);
        // Comes after mouseRelease, which would show the system cursor when the mouse option is
        // off.
        g_PortInputSdl->showCursor(0);
        // Buttons reach the caller only while a binding is being captured; otherwise clicks on the
        // overlay would also act in the game.
        s_MouseButtons = portBindCaptureActive() ? g_PortInputSdl->getMouseState(nullptr, nullptr) : 0;
        clearMotion();
        return s_MouseButtons;
    }
    int x = 0, y = 0;
    s_MouseButtons = g_PortInputSdl->getMouseState(&x, &y) & 0x1F;
    // The first reading seeds both pairs, so it gives no motion.
    if (!s_PollValid) {
        s_PollX = s_PollPrevX = x;
        s_PollY = s_PollPrevY = y;
        s_PollValid = 1;
    } else if (x != s_PollX || y != s_PollY) {
        // Shift only on a change: x readings of 100, 110, 110 leave 100 and 110, so the last
        // motion stays +10.
        s_PollPrevX = s_PollX;
        s_PollPrevY = s_PollY;
        s_PollX = x;
        s_PollY = y;
    }
    mouseSetCursor();
    if (!s_OptMouse) {
        if (s_MouseLocked) mouseRelease(nullptr);
        clearMotion();
        return s_MouseButtons;
    }
    bool focused = g_PortInputSdl->hasFocus() != 0;
    bool left = s_MouseButtons & 1;
    // s_MouseFreed is not set here, so under smart lock the mouse is recaptured once focus returns
    // and gameplay wants it. Without smart lock it takes a click or the toggle.
    if (s_MouseLocked && !focused) mouseRelease("qv: input: mouse released (window lost focus)\n");
    if (s_OptSmartLock) {
        bool want = portGameplayHasPointer() != 0;
        if (toggle && s_MouseLocked) {
            mouseRelease("qv: input: mouse released (F1) - F1 or a click takes it back\n");
            s_MouseFreed = 1;
        } else if (s_MouseFreed && focused && (toggle || left)) {
            // The capture test below then runs in the same poll, so this one toggle or click is
            // enough to take the mouse back.
            s_MouseFreed = 0;
        }
        if (s_MouseLocked && !want)
            mouseRelease("qv: input: mouse released (smart lock: gameplay does not own the pointer)\n");
        else if (!s_MouseLocked && want && focused && !s_MouseFreed)
            mouseCapture("qv: input: mouse captured (smart lock: gameplay)\n");
    } else if (!s_MouseLocked) {
        // A click that came from touch does not capture the mouse.
        if (left && !s_ClickIsTouch && focused)
            mouseCapture(toggle ? "qv: input: mouse captured (F1)\n" : nullptr);
        else if (toggle && focused)
            mouseCapture("qv: input: mouse captured (F1)\n");
    } else if (toggle) {
        mouseRelease("qv: input: mouse released (F1)\n");
    }

    int dx = 0, dy = 0;
    int moved = 0;
    if (s_MouseLocked) {
        // Puts relative mode back if something else switched it off while the mouse counted as
        // captured.
        if (!g_PortInputSdl->getRelativeMouseMode()) {
            g_PortInputSdl->setRelativeMouseMode(SDL_TRUE);
            s_WarpPending = 0;
        }
        g_PortInputSdl->getRelativeMouseState(&dx, &dy);
        // Once free again, the pointer's first reading is where it rests.
        s_PointerSeen = 0;
        int w = 0, h = 0;
        g_PortInputSdl->windowSize(&w, &h);
        s_MouseVX = clampTo(s_MouseVX + dx, w);
        s_MouseVY = clampTo(s_MouseVY + dy, h);
        moved = dx || dy;
    } else if (s_PointerIsTouch) {
        // An unchanged touch reading leaves the virtual pointer where a menu put it. A new one
        // also updates the free-pointer baseline, so returning to a real mouse produces no false
        // jump.
        if (x != s_TouchPtrX || y != s_TouchPtrY) {
            s_TouchPtrX = x;
            s_TouchPtrY = y;
            moved = x != s_MouseVX || y != s_MouseVY;
            s_MouseVX = s_FreeLastX = x;
            s_MouseVY = s_FreeLastY = y;
            s_FreeLastValid = 1;
            s_WarpPending = 0;
        }
    } else if (s_WarpPending) {
        s_WarpPending = 0;
        // First poll after a warp. From (100,100) to (320,240), a reading still at (100,100) means
        // the warp had no effect, and delta tracking stays on until a test reset. Whatever the
        // reading, it becomes the baseline and is not counted as movement.
        if (!s_FreeDelta && x == s_WarpFromX && y == s_WarpFromY && (x != s_WarpToX || y != s_WarpToY)) {
            s_FreeDelta = 1;
            portConLogf("qv: input: pointer warp ignored by the platform - menu cursor now tracks mouse deltas\n");
        }
        s_FreeLastX = x;
        s_FreeLastY = y;
        s_FreeLastValid = 1;
    } else if (!s_PointerSeen || !g_PortInputSdl->mouseFocus()) {
        // Where the pointer is when it comes over the window is no movement:
        // a window that opens under a resting pointer, or a pointer left
        // outside while a menu moved the cursor, does not hand the menus to
        // the mouse. The player's next motion over the window does.
        s_PointerSeen = g_PortInputSdl->mouseFocus() != 0;
        if (s_PointerSeen) {
            s_FreeLastX = x;
            s_FreeLastY = y;
            s_FreeLastValid = 1;
        }
    } else if (s_FreeDelta) {
        // Adds the change in reading to the virtual pointer: a reading going from 100 to 108 moves
        // a cursor at 320 to 328, though the system pointer is elsewhere.
        int ddx = s_FreeLastValid ? x - s_FreeLastX : 0, ddy = s_FreeLastValid ? y - s_FreeLastY : 0;
        int w = 0, h = 0;
        g_PortInputSdl->windowSize(&w, &h);
        s_MouseVX = clampTo(s_MouseVX + ddx, w);
        s_MouseVY = clampTo(s_MouseVY + ddy, h);
        s_FreeLastX = x;
        s_FreeLastY = y;
        s_FreeLastValid = 1;
        moved = (ddx || ddy) && mayMove(focused);
    } else {
        // Movement is the pointer's reading changing. After a warp the
        // platform could not make (another window has the keyboard) the
        // virtual pointer stands elsewhere until the player moves.
        const bool changed = x != s_FreeLastX || y != s_FreeLastY;
        moved = changed && mayMove(focused);
        if (changed) {
            s_MouseVX = x;
            s_MouseVY = y;
        }
        s_FreeLastX = x;
        s_FreeLastY = y;
    }
    s_MouseMoved = moved;
    // dx and dy are non-zero only while captured; free pointer motion never turns the view.
    s_MouseAccDX += dx;
    s_MouseAccDY += dy;
    s_MouseMovedAcc |= moved;

    if (sFakeAfter == -1) {
        sFakeAfter = 0;
        const char *v = getenv("QV_FAKEMOUSE");
        long until = 2147483647;
        int n = v ? sscanf(v, "%ld,%ld,%ld,%ld", &sFakeAfter, &sFakeDX, &sFakeDY, &until) : 0;
        // The first three fields are required; with fewer, synthetic motion stays off.
        // "100,5,0,200" gives dx 5 from read 100 through read 200. Polls that returned early above
        // are not counted as reads.
        if (n < 3) sFakeAfter = 0;
        sFakeUntil = n >= 4 ? until : 2147483647;
    }
    sFakeReads++;
    if (sFakeAfter > 0 && sFakeReads >= sFakeAfter && sFakeReads <= sFakeUntil) {
        // The locked flag is forced because mouseLooks demands it. The deltas are assigned, not
        // added, so a tick with several polls still gets the amount once.
        s_MouseLocked = 1;
        s_MouseAccDX = (int)sFakeDX;
        s_MouseAccDY = (int)sFakeDY;
    }
    return s_MouseButtons;
}

// Latches the sums once per tick and zeroes them, so every reader within the tick sees the same
// motion and none is counted twice.
void portInputMouseTickConsume(void) {
    s_MouseDX = s_MouseAccDX;
    s_MouseDY = s_MouseAccDY;
    s_MouseAccDX = s_MouseAccDY = 0;
    s_TouchDX = s_TouchAccDX;
    s_TouchDY = s_TouchAccDY;
    s_TouchAccDX = s_TouchAccDY = 0;
    s_MouseMovedTick = s_MouseMovedAcc;
    s_MouseMovedAcc = 0;
    portInputRecTick();
}

// Gates the mouse part of the look only; touch look passes regardless.
static bool mouseLooks(void) { return s_OptMouse && s_MouseLocked && !portInputP1KbmMuted(); }

// Example: 35 counts at sensitivity 2.5 give 35 / 3.5 * 2.5 * 0.022 = 0.55. Either output may be
// null.
void portInputMouseLookDelta(float *dx, float *dy) {
    const float k = 0.022f;
    float mx = 0.0f, my = 0.0f;
    if (mouseLooks()) {
        mx = (float)s_MouseDX / 3.5f * s_OptSensX * k;
        my = (float)s_MouseDY / 3.5f * s_OptSensY * k;
    }
    if (dx) *dx = (float)s_TouchDX / 3.5f * 2.5f * k + mx;
    if (dy) *dy = (float)s_TouchDY / 3.5f * 2.5f * k + my;
}

// Sensitivity is taken relative to 2.5, so 35 counts give 3.5 degrees at 2.5 and 7 degrees at 5.
void portInputMouseLookDeltaDeg(float *dxdeg, float *dydeg) {
    float mx = 0.0f, my = 0.0f;
    if (mouseLooks()) {
        mx = (float)s_MouseDX / 10.0f * (s_OptSensX / 2.5f);
        my = (float)s_MouseDY / 10.0f * (s_OptSensY / 2.5f);
    }
    if (dxdeg) *dxdeg = (float)s_TouchDX / 10.0f + mx;
    if (dydeg) *dydeg = (float)s_TouchDY / 10.0f + my;
}

int portInputMouseDirectMode(void) { return 1; }
// Zero or a negative setting falls back to 1, so aiming can be neither frozen nor reversed by it.
float portInputMouseAimScale(void) { return s_OptSensAim > 0.0f ? s_OptSensAim : 1.0f; }
void portInputTouchLook(int dx, int dy) {
    s_TouchAccDX += dx;
    s_TouchAccDY += dy;
}
int portInputMouseMovedThisTick(void) { return s_MouseMovedTick; }
void portInputMouseWindowPos(int *x, int *y, int *moved) {
    if (x) *x = s_MouseVX;
    if (y) *y = s_MouseVY;
    // Includes the tick's latch, so motion seen in an earlier poll is not lost when the latest
    // poll was still.
    if (moved) *moved = s_MouseMoved || s_MouseMovedTick;
}
u32 portInputMouseButtons(void) { return s_MouseButtons; }
int portInputMouseMoved(void) { return s_MouseMoved; }
int portInputMouseLocked(void) { return s_MouseLocked; }
int portInputShowInput(void) { return s_OptShowInput; }
// Held until the next portInputMouseUpdate; several calls before it count as one toggle.
void portInputMouseGrabToggle(void) { sGrabToggleLatched = 1; }

void inputMouseTouchNote(int isClick, int isTouch) {
    // Plain motion leaves the click's source as it was; only a click changes it.
    if (isClick) s_ClickIsTouch = isTouch != 0;
    s_PointerIsTouch = isTouch != 0;
}

// Moves the system pointer to (x, y) when the window has both focusses and,
// for axes non-zero, the last motion on that axis heads toward the target.
static void mouseWarpFree(int x, int y, int axes) {
    SDL_Window *w = g_PortInputSdl->window();
    if (!w || !g_PortInputSdl->hasFocus() || !g_PortInputSdl->mouseFocus()) return;
    int ox = 0, oy = 0;
    g_PortInputSdl->getMouseState(&ox, &oy);
    if (axes) {
        if (!s_PollValid) return;
        bool go = false;
        if (axes & 1) {
            int motion = s_PollX - s_PollPrevX;
            // With the pointer at 100 and the target at 320, a last motion of +10 allows the warp
            // and -10 refuses it, so a pointer heading away is not pulled back. No motion, or a
            // pointer already on target, also refuses.
            go = ox != x && motion && ((ox >= x && motion < 0) || (ox < x && motion > 0));
        } else if (axes & 2) {
            int motion = s_PollY - s_PollPrevY;
            go = oy != y && motion && ((oy >= y && motion < 0) || (oy < y && motion > 0));
        }
        if (!go) return;
    }
    // The starting point is recorded before the warp so that the next update can tell whether the
    // platform obeyed.
    s_WarpFromX = ox;
    s_WarpFromY = oy;
    s_WarpToX = x;
    s_WarpToY = y;
    s_WarpPending = 1;
    g_PortInputSdl->warpMouseInWindow(w, x, y);
}

void portInputMouseWarp(int x, int y) {
    s_MouseVX = x;
    s_MouseVY = y;
    if (!s_MouseLocked) mouseWarpFree(x, y, 0);
    // Clears the tick's latch as well, so motion from before the warp is not taken as the player
    // using the mouse at the new place.
    s_MouseMoved = s_MouseMovedAcc = s_MouseMovedTick = 0;
}

void portInputMousePark(int x, int y, int axes) {
    s_MouseVX = x;
    s_MouseVY = y;
    if (!s_MouseLocked) mouseWarpFree(x, y, axes);
    // Unlike portInputMouseWarp, this keeps the tick's movement flags, so motion already made in
    // this tick is still reported.
    s_MouseMoved = 0;
}

void portInputMouseTestReset(void) {
    s_OptMouse = s_OptSmartLock = s_OptHybrid = 1;
    s_OptBackground = s_OptShowInput = 0;
    s_OptSensX = s_OptSensY = 2.5f;
    s_OptSensAim = 1.0f;
    s_MouseLocked = s_MouseFreed = s_ClickIsTouch = s_PointerIsTouch = sGrabToggleLatched = 0;
    s_MouseVX = s_MouseVY = 0;
    s_MouseMoved = s_MouseMovedAcc = s_MouseMovedTick = 0;
    s_MouseAccDX = s_MouseAccDY = s_MouseDX = s_MouseDY = 0;
    s_TouchAccDX = s_TouchAccDY = s_TouchDX = s_TouchDY = 0;
    s_MouseButtons = 0;
    // Clearing the valid flags is enough to retire the stored positions, since the next readings
    // seed them again.
    s_PollValid = s_WarpPending = s_FreeDelta = s_FreeLastValid = s_PointerSeen = 0;
    s_TouchPtrX = s_TouchPtrY = -1;
    // Makes the next update read the environment variable again.
    sFakeAfter = -1;
    sFakeReads = 0;
}
