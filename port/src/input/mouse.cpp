// The mouse (minimal: its buttons and movement are read for the keyboard
// mapping; pointer capture and mouse look are not built yet).
#include "input_internal.h"

static u32 sButtons;
static int sLastX = -1, sLastY = -1;
static bool sMoved;

u32 portInputMouseUpdate(void) {
    int x = 0, y = 0;
    sButtons = g_PortInputSdl->getMouseState(&x, &y) & 0x1F;
    sMoved = sLastX >= 0 && (x != sLastX || y != sLastY);
    sLastX = x;
    sLastY = y;
    return sButtons;
}
u32 portInputMouseButtons(void) { return sButtons; }
int portInputMouseMoved(void) { return sMoved; }
void portInputMouseTickConsume(void) {}
