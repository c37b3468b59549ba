// The hooks that later input layers fill (pad devices and their merge, touch,
// the input recorder, the rumble device). Until they exist: no pad device,
// no touch, nothing recorded, four slots present, no rumble accessory.
#include "input_internal.h"

#include <string.h>

static u32 sVekMask;
static u32 sPadMask = 0xF;
static OSContPad sTestPads[4];
static u32 sMerges;
static int sLastRumble[4] = {-1, -1, -1, -1};

void portInputPollTick(void) {}
void portInputPadMerge(int slot, OSContPad *pad) {
    if (slot < 0 || slot >= 4) return;
    sMerges++;
    pad->button |= sTestPads[slot].button;
    if (sTestPads[slot].stick_x) pad->stick_x = sTestPads[slot].stick_x;
    if (sTestPads[slot].stick_y) pad->stick_y = sTestPads[slot].stick_y;
}
void portTouchMerge(OSContPad *) {}
void portInputPadGadgetChord(int, OSContPad *) {}
void portInputPadNeutral(int) {}
void portInputStickGate(OSContPad *, int) {}
void portInputRecPad(OSContPad *) {}
void portInputRecActions(u8 *, int) {}
void portInputRecTick(void) {}
u32 portInputPadMask(void) { return sPadMask; }
int portInputVekPresent(int slot) { return slot >= 0 && slot < 4 && (sVekMask & (1u << slot)) != 0; }
void portInputRumble(int slot, int on) {
    if (slot >= 0 && slot < 4) sLastRumble[slot] = on;
}
static u32 sP64Mask;
int portInputPadIsP64(int slot) { return slot >= 0 && slot < 4 && (sP64Mask >> slot & 1); }
void portInputTestSetP64(u32 mask) { sP64Mask = mask; }
float portInputPadActionLevel(int, int) { return 0.0f; }
int portInputTwinStickCapable(int) { return 0; }
void portInputTwinStickSecond(int, s8 *x, s8 *y) {
    *x = 0;
    *y = 0;
}

void portInputTestSetVekMask(u32 mask) {
    sVekMask = mask;
    for (int &r : sLastRumble) r = -1;
}
int portInputTestLastRumble(int slot) { return slot >= 0 && slot < 4 ? sLastRumble[slot] : -1; }

void portInputTestSetPad(int slot, u16 button, s8 x, s8 y) {
    if (slot < 0 || slot >= 4) return;
    sTestPads[slot].button = button;
    sTestPads[slot].stick_x = x;
    sTestPads[slot].stick_y = y;
}
void portInputTestSetPadMask(u32 mask) { sPadMask = mask; }
u32 portInputTestMerges(void) { return sMerges; }
