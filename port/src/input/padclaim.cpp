// The player-1 claim: during the game's intro the first pad that presses
// something becomes player 1, wherever it was assigned; an intro without a
// press settles player 1 on keyboard and mouse. With the getters of player
// 1's device and view and of the window focus. Main thread only.
#include "pad_internal.h"
#include "input_internal.h"
#include "port_console.h"
#include "port_input_settings.h"

#include <stdio.h>

// Presses and the slot move are kept apart: inputP1NotePress only records which pad pressed, and
// portInputP1ClaimWindow later finds that pad's current slot and moves it to slot 0. It records
// the pad's identity instead of its slot, because slots can change in between. Once s_P1Claimed is
// set, only the test reset clears it, so the claim is settled a single time.
static int s_P1Window, s_P1Claimed, s_P1Device;
static SDL_JoystickID s_P1Pending = -1;  // -2: a press on an adapter channel
static int s_P1PendingRaphnet;           // adapter channel + 1
volatile int s_WindowFocused = 1;

void inputP1NotePress(int slot) {
    if (!s_P1Window || s_P1Claimed || s_P1Pending != -1 || slot < 0 || slot >= PAD_SLOTS) return;
    if (!inputSlotAnyButtonDown(slot)) return;
    s_P1PendingRaphnet = s_PadRaphnet[slot];
    // An adapter channel has no SDL instance id, so -2 stands in for it and s_P1PendingRaphnet
    // tells the channels apart.
    s_P1Pending = s_PadRaphnet[slot] ? -2 : s_PadInstance[slot];
    portConLogf("qv: input: player 1 = the pad in slot %d (it pressed something during the intro)\n", slot + 1);
}

static int slotOfPending(void) {
    for (int s = 0; s < PAD_SLOTS; s++) {
        if (s_P1Pending == -2 ? s_PadRaphnet[s] == s_P1PendingRaphnet
                              : (s_Pads[s] || s_Joys[s]) && s_PadInstance[s] == s_P1Pending)
            return s;
    }
    return -1;
}

static bool slot0Open(void) {
    int n = SDL_NumJoysticks();
    // With no used list, each matching device counts as untaken, so slot 0 is closed if its pinned
    // device is merely listed.
    return inputSlotOpenToAuto(0, nullptr, n < 0 ? 0 : n > PAD_MAX_DEVICES ? PAD_MAX_DEVICES : n) != 0;
}

static void logPinsPad1(int slot) {
    portConLogf("qv: input: qvmp.ini pins pad1=%s, so the claiming pad stays in slot %d\n", g_PadOpt.pin[0], slot + 1);
}

void portInputP1ClaimWindow(int open) {
    s_P1Window = open != 0;
    // Runs whether the window is being opened or closed. If the pad has gone by now, slot is -1:
    // the claim is still spent and s_P1Device keeps its value.
    if (s_P1Pending != -1 && !s_P1Claimed) {
        int slot = slotOfPending();
        SDL_JoystickID inst = s_P1Pending;
        int chan = s_P1PendingRaphnet - 1;
        s_P1Pending = -1;
        s_P1PendingRaphnet = 0;
        s_P1Claimed = 1;
        portInputSetOption("p1_view", "pad");
        if (slot == 0) {
            s_P1Device = 1;
        } else if (slot > 0 && inst == -2) {
            char own[24];
            // A stored value of 2 gives channel 1 and the text "raphnet1". A slot pinned to that
            // text would get the channel back in the pin pass, so moving it is not tried.
            snprintf(own, sizeof own, "raphnet%d", chan);
            if (!slot0Open()) {
                logPinsPad1(slot);
            } else if (SDL_strcasecmp(g_PadOpt.pin[slot], own) == 0) {
                portConLogf("qv: input: pad%d=%s pins the claiming pad, so it stays in slot %d\n", slot + 1,
                            g_PadOpt.pin[slot], slot + 1);
            } else {
                s_RaphnetClaimChan = chan;
                inputAssignSlotsEx(1);
                s_P1Device = 1;
                portConLogf("qv: input: moved raphnet ch%d to player 1\n", chan);
            }
        } else if (slot > 0) {
            if (slot0Open()) {
                // s_P1Instance must be set before the rebuild, which reads it first of all, ahead
                // of pins and previous positions.
                s_P1Instance = inst;
                inputAssignSlotsEx(1);
                s_P1Device = 1;
                portConLogf("qv: input: moved it to player 1; the pad that was player 1 takes the first free slot "
                            "(normally the one it left), the rest stay put\n");
            } else {
                logPinsPad1(slot);
            }
        }
    } else if (!open && !s_P1Claimed) {
        s_P1Claimed = 1;
        s_P1Device = 0;
        portConLogf("qv: input: player 1 = keyboard and mouse (no pad pressed anything during the intro)\n");
    }
}

int portInputP1Device(void) { return s_P1Device; }

// Keyboard and mouse stay live for player 1 on a pad unless p1_hybrid is off.
int portInputP1KbmMuted(void) {
    float hybrid = 1;
    portInputMouseOptionGet("p1_hybrid", &hybrid);
    // Needs a device in slot 0 as well, so unplugging the pad brings keyboard and mouse back.
    return hybrid == 0 && s_P1Device == 1 && (s_Pads[0] || s_Joys[0] || s_PadRaphnet[0]);
}

int portInputP1ViewPad(void) { return g_PadOpt.p1ViewPad; }
int portInputOverlayPadChord(void) { return SDL_AtomicGet(&g_PadOpt.overlayPad); }
int portInputWindowFocused(void) { return s_WindowFocused; }

void inputP1SetDevice(int pad) { s_P1Device = pad != 0; }

void inputP1ClaimTestReset(void) {
    s_P1Window = s_P1Claimed = s_P1Device = 0;
    s_P1Pending = -1;
    s_P1PendingRaphnet = 0;
    s_WindowFocused = 1;
}
