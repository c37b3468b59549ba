// The event pump: the emulated video retrace and the one place the program
// waits for time to pass.
#pragma once

#include <stdint.h>

// Calls of the pump at any depth since start.
extern uint32_t g_PortFramesPumped;

int portPumpEvents(void);
