// PC input layer. The device code is not written yet: the pad tools only say
// so and end the process, as every pad tool does.
#include "port_input.h"
#include "port_console.h"

#include <stdio.h>
#include <stdlib.h>

// No device code yet: nothing to open.
void portInputInit(void) {}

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

// --- Called by the window manager ----------------------------------------------------
// Stand-ins until the keyboard and the text entry exist: keys held over are
// only marked, text entry is never active, and no adapter is polled.
#define PORT_INPUT_SCANCODES 512
static bool sKeyHeldOver[PORT_INPUT_SCANCODES];
uint32_t g_PortRaphnetPolls;

void portVideoHoldOverKey(int scancode) {
    if (scancode > 0 && scancode < PORT_INPUT_SCANCODES) sKeyHeldOver[scancode] = true;
}
int portTextInputActive(void) { return 0; }
void portTextInputPushChar(int) {}
void portTextInputPushKey(int) {}

// Keyboard and mouse are not read yet.
#include "input_internal.h"
void videoGetPad(OSContPad *) {}
void portReturnStartTickConsume(void) {}
void portInputMouseTickConsume(void) {}
void portJoyPortPollCommit(void) {}
