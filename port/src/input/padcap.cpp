// Pad capture: the next control pressed on one device becomes a binding
// token, so a menu can rebind one map entry; holding a button for two
// seconds is the gesture that clears the binding instead. Controls already
// held when the capture begins never count, and buttons are taken on their
// release so the press does not leak into the game. Main thread only.
#include "pad_internal.h"
#include "input_internal.h"
#include "port_console.h"
#include "port_env.h"
#include "port_input_settings.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Presses during this time go into the baseline, so the press that opened the capture is not taken
// as its answer.
#define CAP_SETTLE_MS 100
#define CAP_LIMIT_MS 10000
#define CAP_HOLD_MS 2000
// Half of an axis's reach from centre, measured from the baseline and not from zero.
#define CAP_AXIS_MOVE 16000

// Once done is set, an empty token means that the capture failed or timed out. holdSince is 0
// while its timer is not running.
static struct {
    int slot;  // -1 idle
    int settle;
    Uint32 armedAt;
    int done;
    char token[PAD_TOKEN_MAX];
    PadBaseline base;
    int anyBaseDown;
    Uint32 holdSince;
    int pendBtn;  // -1 none
    Uint32 pendSince;
} s_PadCap = {-1, 0, 0, 0, "", {}, 0, 0, -1, 0};

// There is one hold for all slots, shared with press-to-assign; setting a new one replaces the
// last.
PadCapHold s_PadCapHold = {-1, {0, 0, 0}};

static inline Uint32 nowMs(void) { return g_PortInputSdl->getTicks(); }
// The signed difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it gives
// 32.
static inline s32 since(Uint32 t) { return (s32)(nowMs() - t); }

void inputPadCapHoldSet(int slot, const PadMapEntry &e) {
    s_PadCapHold.slot = slot;
    s_PadCapHold.entry = e;
}

// Refuses a slot fed by the adapter and one without a joystick, since the tick reads its presses
// from an SDL joystick.
int portInputPadCaptureBegin(int dev) {
    int slot = portInputDeviceSlot(dev);
    if (slot < 0 || s_PadRaphnet[slot] || !inputSlotJoystick(slot)) return 0;
    s_PadCap.slot = slot;
    s_PadCap.settle = 1;
    s_PadCap.armedAt = nowMs();
    s_PadCap.done = 0;
    s_PadCap.token[0] = '\0';
    s_PadCap.anyBaseDown = 0;
    s_PadCap.holdSince = 0;
    s_PadCap.pendBtn = -1;
    return 1;
}

// Null ends the capture without a token, which the take call reports as 0.
static void finish(const char *token) {
    snprintf(s_PadCap.token, sizeof s_PadCap.token, "%s", token ? token : "");
    s_PadCap.done = 1;
    if (token) portConLogf("qv: input: captured %s on player %d\n", token, s_PadCap.slot + 1);
}

void padBaselineTake(SDL_Joystick *joy, SDL_GameController *gc, PadBaseline *b) {
    // SDL reports a failed count as a negative number, which must not become a loop bound; the
    // upper limit keeps the reads inside the arrays.
    auto clampCount = [](int n, int max) { return n < 0 ? 0 : n > max ? max : n; };
    b->nb = clampCount(SDL_JoystickNumButtons(joy), PAD_BASE_BUTTONS);
    b->na = clampCount(SDL_JoystickNumAxes(joy), PAD_BASE_AXES);
    b->nh = clampCount(SDL_JoystickNumHats(joy), PAD_BASE_HATS);
    for (int i = 0; i < b->nb; i++) b->btn[i] = SDL_JoystickGetButton(joy, i) != 0;
    for (int i = 0; i < b->na; i++) b->axis[i] = SDL_JoystickGetAxis(joy, i);
    for (int i = 0; i < b->nh; i++) b->hat[i] = SDL_JoystickGetHat(joy, i);
    for (int i = 0; gc && i < SDL_CONTROLLER_AXIS_MAX; i++)
        b->gcAxis[i] = SDL_GameControllerGetAxis(gc, (SDL_GameControllerAxis)i);
}

// A controller axis half that moved far from its baseline, as a token.
static bool gcAxisToken(SDL_GameController *gc, char *out) {
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; a++) {
        s32 v = SDL_GameControllerGetAxis(gc, (SDL_GameControllerAxis)a), base = s_PadCap.base.gcAxis[a];
        // A stick held at 20000 when the capture began and then let go would otherwise look like a
        // move of -20000. Here the baseline follows it down to 0, and a later push to 20000 counts
        // as the positive half.
        if (abs(v) < abs(base)) {
            // Heading back to rest: that is the new baseline.
            s_PadCap.base.gcAxis[a] = (s16)v;
            continue;
        }
        if (abs(v - base) <= CAP_AXIS_MOVE) continue;
        inputAxisToken(gc, (SDL_GameControllerAxis)a, v > base ? 1 : -1, out);
        // "-" stands for no binding, so an axis half without one is passed over and the search
        // goes on.
        if (strcmp(out, "-") != 0) return true;
    }
    return false;
}

static bool rawAxisToken(SDL_Joystick *joy, int slot, char *out) {
    for (int a = 0; a < s_PadCap.base.na; a++) {
        s32 v = SDL_JoystickGetAxis(joy, a), base = s_PadCap.base.axis[a];
        // A trigger that reads 0 until first touched, then its true rest.
        if (base == 0 && (v == -32768 || v == 32767)) {
            s_PadCap.base.axis[a] = (s16)v;
            continue;
        }
        if (a < PAD_AXES_LEARNT && (s_PadAxisRestSeen[slot] >> a & 1)) {
            s32 rest = inputAxisRest(slot, a, v);
            // Distance is measured from the learnt rest, which need not be 0. For a trigger with
            // rest -32768 and baseline 10000, a reading of -20000 is nearer to rest (12768 against
            // 42768) and becomes the baseline. Without this, letting go of the trigger would be
            // captured as its negative half.
            if (abs(v - rest) < abs(base - rest)) {
                s_PadCap.base.axis[a] = (s16)v;
                continue;
            }
        }
        if (abs(v - base) <= CAP_AXIS_MOVE) continue;
        snprintf(out, PAD_TOKEN_MAX, "a%d%c", a, v > base ? '+' : '-');
        return true;
    }
    return false;
}

// Returns 1 when the capture has ended, with or without a token. Buttons are looked at before hats
// and hats before axes, so one call yields at most one token.
int portInputPadCaptureTick(void) {
    if (s_PadCap.slot < 0) return 0;
    if (s_PadCap.done) return 1;
    int slot = s_PadCap.slot;
    SDL_Joystick *joy = inputSlotJoystick(slot);
    if (!joy || !SDL_JoystickGetAttached(joy)) {
        finish(nullptr);
        return 1;
    }
    SDL_GameController *gc = s_Pads[slot];
    if (s_PadCap.settle) {
        if (since(s_PadCap.armedAt) >= CAP_SETTLE_MS) {
            padBaselineTake(joy, gc, &s_PadCap.base);
            s_PadCap.settle = 0;
        }
        return 0;
    }
    if (since(s_PadCap.armedAt) > CAP_LIMIT_MS) {
        finish(nullptr);
        return 1;
    }
    int anyBase = 0;
    for (int b = 0; b < s_PadCap.base.nb; b++) {
        // A button held at the start counts as new once it has been released; the same goes for
        // the hats below.
        if (s_PadCap.base.btn[b] && !SDL_JoystickGetButton(joy, b)) s_PadCap.base.btn[b] = 0;
        anyBase |= s_PadCap.base.btn[b];
    }
    for (int h = 0; h < s_PadCap.base.nh; h++)
        if (s_PadCap.base.hat[h] != SDL_HAT_CENTERED && SDL_JoystickGetHat(joy, h) == SDL_HAT_CENTERED)
            s_PadCap.base.hat[h] = SDL_HAT_CENTERED;
    s_PadCap.anyBaseDown = anyBase;
    if (!anyBase) s_PadCap.holdSince = 0;
    else if (!s_PadCap.holdSince) s_PadCap.holdSince = nowMs() | 1;

    char token[PAD_TOKEN_MAX];
    // While a button is pending nothing else is considered; its release completes the token. The
    // ten-second limit above still applies to a button that is never let go.
    if (s_PadCap.pendBtn >= 0) {
        if (SDL_JoystickGetButton(joy, s_PadCap.pendBtn)) return 0;
        snprintf(token, sizeof token, "b%d", s_PadCap.pendBtn);
        finish(token);
        return 1;
    }
    for (int b = 0; b < s_PadCap.base.nb; b++) {
        if (s_PadCap.base.btn[b] || !SDL_JoystickGetButton(joy, b)) continue;
        s_PadCap.pendBtn = b;
        s_PadCap.pendSince = nowMs();
        return 0;
    }
    for (int h = 0; h < s_PadCap.base.nh; h++) {
        int v = SDL_JoystickGetHat(joy, h);
        if (v == s_PadCap.base.hat[h] || v == SDL_HAT_CENTERED) continue;
        // A diagonal is reduced to one direction: up and right together is 3 and gives "u", so hat
        // 0 yields "h0u".
        snprintf(token, sizeof token, "h%d%c", h, inputHatLetter(v));
        finish(token);
        return 1;
    }
    // With a controller open, its mapped axes are read and turned into raw tokens; a plain
    // joystick is read directly.
    if (gc ? gcAxisToken(gc, token) : rawAxisToken(joy, slot, token)) {
        finish(token);
        return 1;
    }
    return 0;
}

// Reports the clearing gesture for a new press as well as for a button held since before the
// capture. It does not end the capture, so the caller has to take or cancel it, or the release
// will still produce a token.
int portInputPadCaptureHoldLong(void) {
    if (s_PadCap.slot < 0 || s_PadCap.done || s_PadCap.settle) return 0;
    PadMapEntry e = {'b', 0, 0};
    if (s_PadCap.pendBtn >= 0 && since(s_PadCap.pendSince) >= CAP_HOLD_MS) {
        e.idx = (s16)s_PadCap.pendBtn;
    } else if (s_PadCap.anyBaseDown && s_PadCap.holdSince && since(s_PadCap.holdSince) >= CAP_HOLD_MS) {
        // anyBaseDown was set by the last tick from these same flags, so the search finds a button
        // within range.
        int b = 0;
        while (b < s_PadCap.base.nb && !s_PadCap.base.btn[b]) b++;
        e.idx = (s16)b;
    } else {
        return 0;
    }
    inputPadCapHoldSet(s_PadCap.slot, e);
    return 1;
}

// Returns the capture to idle in every case, so the token can be fetched once. On failure buf gets
// an empty string.
int portInputPadCaptureTake(char *buf, int len) {
    bool got = s_PadCap.slot >= 0 && s_PadCap.done && s_PadCap.token[0];
    if (buf && len > 0) snprintf(buf, (size_t)len, "%s", got ? s_PadCap.token : "");
    PadMapEntry e;
    // A button has already been released by now, but a hat or axis is usually still deflected. The
    // hold keeps it out of the game until it returns to rest.
    if (got && inputParseMapToken(s_PadCap.token, &e)) inputPadCapHoldSet(s_PadCap.slot, e);
    s_PadCap.slot = -1;
    s_PadCap.done = 0;
    return got ? 1 : 0;
}

int portInputPadCaptureActive(void) { return s_PadCap.slot >= 0 && !s_PadCap.done; }

void portInputPadCaptureCancel(void) {
    s_PadCap.slot = -1;
    s_PadCap.done = 0;
}

// The slot counts as watched during the settle time too, but no longer once a result is waiting to
// be taken.
int inputPadCaptureSlot(void) { return s_PadCap.done ? -1 : s_PadCap.slot; }

// --- Anything pressed ------------------------------------------------------------------------

int portInputSlotAnyButtonDown(int slot) { return inputSlotAnyButtonDown(slot); }

int portInputAnyHeld(void) {
    static int sNoInput = -1;
    // The environment is read on the first call and the answer kept, so setting the variable later
    // has no effect.
    if (sNoInput < 0) sNoInput = portEnvGet("QV_NOINPUT") != nullptr;
    if (sNoInput) return 0;
    for (int s = 0; s < PAD_SLOTS; s++)
        if (inputSlotAnyButtonDown(s)) return 1;
    int n = 0;
    const Uint8 *keys = g_PortInputSdl->getKeyboardState(&n);
    for (int k = 0; keys && k < n; k++)
        if (keys[k]) return 1;
    return g_PortInputSdl->getMouseState(nullptr, nullptr) != 0;
}

void inputPadCaptureTestReset(void) {
    portInputPadCaptureCancel();
    s_PadCapHold.slot = -1;
}
