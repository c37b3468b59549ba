// Small per-slot operations around the per-poll merge: the console-mode
// chords (L + R held for the classic toggle, B then Z for the next gadget),
// the second-stick read of the twin-stick styles, the digital move, the
// presence mask and rumble. Cheap, allocation-free, main thread only.
#include "pad_internal.h"
#include "input_internal.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_net.h"

#include <string.h>

// The test is strictly greater, so a chord has to last 500 ms past its stored start. A start at
// tick 1000 is stored as 1001 and fires from tick 1501 on.
#define LR_TOGGLE_AFTER_MS 499
#define TWIN_LATCH_MS 150
#define RUMBLE_STRENGTH 0xC000
#define RUMBLE_MS 500

// Buttons as they came in, saved before Z is masked out, so the press test compares real states
// and not the edited ones.
static u16 s_ChordPrevBtn[PAD_SLOTS];
static int s_ChordZMasked[PAD_SLOTS];
static u32 s_PadLrSince[PAD_SLOTS];  // hold start | 1, so a held chord never reads 0
static int s_PadLrFired[PAD_SLOTS];
// -1 until a rumble call gets past the option checks, then 0 or 1 for the last request.
static int sLastRumble[PAD_SLOTS] = {-1, -1, -1, -1};

static inline u32 nowMs(void) { return g_PortInputSdl->getTicks(); }

// Clearing the previous buttons makes a B + Z still held count as a new chord on the next poll,
// and a held L + R starts its time again.
void inputSlotChordsReset(void) {
    memset(s_ChordPrevBtn, 0, sizeof s_ChordPrevBtn);
    memset(s_ChordZMasked, 0, sizeof s_ChordZMasked);
    memset(s_PadLrSince, 0, sizeof s_PadLrSince);
    memset(s_PadLrFired, 0, sizeof s_PadLrFired);
    for (int &r : sLastRumble) r = -1;
}

// Call it once per poll with the unedited buttons. The previous state is stored before the option
// checks, so a Z already down when the option comes on is no fresh press.
void portInputPadGadgetChord(int idx, OSContPad *pad) {
    if (idx < 0 || idx >= PAD_SLOTS || !pad) return;
    u16 prev = s_ChordPrevBtn[idx], b = pad->button;
    s_ChordPrevBtn[idx] = b;
    bool consoleStyles = !portNetMatchActive() && portInputPadIsP64(idx);
    if (g_PadOpt.lrClassic[idx] && consoleStyles) {
        if ((b & (L_TRIG | R_TRIG)) != (L_TRIG | R_TRIG)) {
            s_PadLrSince[idx] = 0;
        } else if (!s_PadLrSince[idx]) {
            // Setting bit 0 can put the start 1 ms ahead of the clock. The signed difference then
            // gives -1, where an unsigned one would be huge and fire at once.
            s_PadLrSince[idx] = nowMs() | 1;
            s_PadLrFired[idx] = 0;
        } else if (!s_PadLrFired[idx] && (s32)(nowMs() - s_PadLrSince[idx]) > LR_TOGGLE_AFTER_MS) {
            s_PadLrFired[idx] = 1;
            portJoyPortPadDown(idx, PORTACT_CLASSIC_TOGGLE);
        }
    }
    if (!g_PadOpt.gadgetSwitch[idx] || !consoleStyles) {
        s_ChordZMasked[idx] = 0;
        return;
    }
    if (!s_ChordZMasked[idx]) {
        // Z must be the new press, while B may be older or arrive in the same poll. Z first and B
        // after it does nothing.
        if ((b & B_BUTTON) && (b & Z_TRIG) && !(prev & Z_TRIG)) {
            pad->button &= (u16)~Z_TRIG;
            s_ChordZMasked[idx] = 1;
            portJoyPortPadDown(idx, PORTACT_NEXT_INVENTORY);
        }
    } else if (b & Z_TRIG) {
        // Z stays hidden until it is let go, even when B is released first, so the rest of the
        // chord is not taken for a plain Z press.
        pad->button &= (u16)~Z_TRIG;
    } else {
        s_ChordZMasked[idx] = 0;
    }
}

// --- Second stick and digital move ------------------------------------------------------------

int portInputPadTwinStickCapable(int idx) { return idx >= 0 && idx < PAD_SLOTS ? s_PadHasRight[idx] : 0; }

// On 0 the outputs are left untouched. Either pointer may be null, for a caller that wants one
// axis or just the latch.
int portInputPadTwinStick(int idx, s8 *x, s8 *y, int muteC, int lookOnPad1) {
    if (idx < 0 || idx >= PAD_SLOTS || !s_PadHasRight[idx]) return 0;
    if (x) *x = s_PadRightX[idx];
    if (y) *y = s_PadRightY[idx];
    if (muteC) {
        // A deadline and not a flag: each call with muteC moves it to 150 ms from now.
        u32 until = nowMs() + TWIN_LATCH_MS;
        s_PadRightCMute[idx] = until;
        if (lookOnPad1) s_PadSwapSticks[idx] = until;
    }
    return 1;
}

int portInputPadDigMoveP1(int *dx, int *dy) {
    *dx = s_PadDigMove[0][0];
    *dy = s_PadDigMove[0][1];
    return *dx || *dy;
}

int portInputPadLookYP1(void) { return s_PadHasRight[0] ? s_PadRightY[0] : 0; }

// Player 1: the pad's direction per axis, else the keyboard's.
void portInputLocalDigitalMove(int *dx, int *dy) {
    int kx = 0, ky = 0;
    portVideoKbdDigitalMove(&kx, &ky);
    *dx = s_PadDigMove[0][0] ? s_PadDigMove[0][0] : kx;
    *dy = s_PadDigMove[0][1] ? s_PadDigMove[0][1] : ky;
}

int portInputDigitalMove(int slot, int *dx, int *dy) {
    // In a net match the values come from the match's frame, so the local pad and keyboard are not
    // read here.
    if (portNetMatchActive()) return portNetFrameDigitalMove(slot, dx, dy);
    *dx = *dy = 0;
    if (slot < 0 || slot >= PAD_SLOTS) return 0;
    if (slot > 0) {
        *dx = s_PadDigMove[slot][0];
        *dy = s_PadDigMove[slot][1];
    } else {
        portInputLocalDigitalMove(dx, dy);
        portInputRecDigMove(dx, dy);
    }
    return *dx || *dy;
}

// --- Presence and rumble --------------------------------------------------------------------

u32 portInputPadMask(void) {
    // The count is held to 1 to 4 and fills the low bits; devices add theirs. One pad asked for
    // and a device in slot 2 give 1 | 4 = 5.
    int n = g_PadOpt.pads < 1 ? 1 : g_PadOpt.pads > 4 ? 4 : g_PadOpt.pads;
    u32 mask = (1u << n) - 1;
    for (int s = 0; s < PAD_SLOTS; s++)
        if (s_Pads[s] || s_Joys[s] || s_PadRaphnet[s]) mask |= 1u << s;
    return mask;
}

int portInputVekPresent(int slot) {
    return slot >= 0 && slot < PAD_SLOTS && g_PadOpt.rumble && g_PadOpt.slotRumble[slot];
}

void portInputRumble(int slot, int on) {
    if (!portInputVekPresent(slot)) return;
    // Player 1 looking with the mouse does not feel the pad shake.
    if (on && slot == 0 && g_PadOpt.p1ViewKbm) return;
    // Noted before the device checks, so the request is recorded even for a slot without a motor.
    // An "on" dropped for mouse look is not recorded, but "off" still passes and can stop a
    // running motor.
    sLastRumble[slot] = on != 0;
    // The slot holds the channel plus one, which leaves 0 to mean no adapter.
    if (s_PadRaphnet[slot]) {
        portRaphnetRumble(s_PadRaphnet[slot] - 1, on);
        return;
    }
    if (!s_PadHasRumble[slot]) return;
    Uint16 strength = on ? RUMBLE_STRENGTH : 0;
    Uint32 ms = on ? RUMBLE_MS : 0;
    if (s_Pads[slot])
        SDL_GameControllerRumble(s_Pads[slot], strength, strength, ms);
    else if (s_Joys[slot])
        SDL_JoystickRumble(s_Joys[slot], strength, strength, ms);
}

int portInputTestLastRumble(int slot) { return slot >= 0 && slot < PAD_SLOTS ? sLastRumble[slot] : -1; }
