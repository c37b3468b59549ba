// The capture tool. It is not written yet: it only says so and ends the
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

void portInputCapturePadAndExit(const char *) {
    portInputToolUnavailable("QV_CAPTUREPAD");
}
