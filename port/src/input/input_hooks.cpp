// The hooks that later input layers fill (the rumble device, the
// console-mode chords and the second-stick read). Until they exist: four
// slots present, no rumble accessory, no second stick.
#include "input_internal.h"

static u32 sVekMask;
static u32 sPadMask = 0xF;
static int sLastRumble[4] = {-1, -1, -1, -1};

void portInputPadGadgetChord(int, OSContPad *) {}
u32 portInputPadMask(void) { return sPadMask; }
int portInputVekPresent(int slot) { return slot >= 0 && slot < 4 && (sVekMask & (1u << slot)) != 0; }
void portInputRumble(int slot, int on) {
    if (slot >= 0 && slot < 4) sLastRumble[slot] = on;
}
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
void portInputTestSetPadMask(u32 mask) { sPadMask = mask; }
