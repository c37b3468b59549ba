// The pad tools. They are not written yet: each only says so and ends the
// process, as every pad tool does.
#include "port_input.h"
#include "port_console.h"

#include <stdio.h>
#include <stdlib.h>

[[noreturn]] static void portInputToolUnavailable(const char *tool) {
    portConLogf("qv: input: %s: no pad support in this build\n", tool);
    fflush(stderr);
    exit(0);
}

void portInputListPadsAndExit(void) {
    portInputToolUnavailable("QV_LISTPADS");
}
void portInputCapturePadAndExit(const char *) {
    portInputToolUnavailable("QV_CAPTUREPAD");
}
void portInputCalibratePadAndExit(const char *) {
    portInputToolUnavailable("QV_CALIBRATE");
}
void portInputRumbleTestAndExit(const char *) {
    portInputToolUnavailable("QV_RUMBLETEST");
}

// Console-pad adapter polls since start (no adapter is read yet).
uint32_t g_PortRaphnetPolls;
