// The event pump. Minimal for now: it counts its calls; pacing, events,
// input, audio and the scheduler's messages come with the stage loop.
#include "pcsched.h"

uint32_t g_PortFramesPumped;

int portPumpEvents(void) {
    g_PortFramesPumped++;
    return 0;
}
