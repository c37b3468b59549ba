// The console-pad USB adapter. Its device code is not written yet: no
// adapter answers, so its channels never take a slot and its SDL joystick
// face is assigned like any other pad.
#include "pad_internal.h"

int portRaphnetAvailable(void) { return 0; }
int portRaphnetPeek(int) { return 0; }
int portRaphnetPoll(int, u16 *, s8 *, s8 *) { return 0; }
