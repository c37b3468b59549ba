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

// The console controller layer (minimal: no pad is read yet; the queues are
// only marked created so that the pump's polling order holds).
static bool sJoyQueuesCreated;

void joyInit(void) { sJoyQueuesCreated = true; }
bool joyQueuesCreated(void) { return sJoyQueuesCreated; }
void joyPoll(void) {}
void joyCheckStatusThreadSafe(void) {}
void joyConsumeSamplesWrapper(void) {}
// No pad is read yet: every sample is neutral and no port action is raised.
unsigned short joyGetButtons(int, unsigned short) { return 0; }
signed char joyGetStickX(int) { return 0; }
signed char joyGetStickY(int) { return 0; }
void portJoyPortPlayerTick(void) {}
int portJoyPortUseNoReload(void) { return 0; }

// --- Controller polling paused around save-device transfers ---------------------

#define JOY_PAUSE_QUEUE_SLOTS 1

static OSMesgQueue sJoyPauseSendQ, sJoyPauseReplyQ, sJoyResumeSendQ, sJoyResumeReplyQ;
static OSMesg sJoyPauseSendMsg[JOY_PAUSE_QUEUE_SLOTS], sJoyPauseReplyMsg[JOY_PAUSE_QUEUE_SLOTS];
static OSMesg sJoyResumeSendMsg[JOY_PAUSE_QUEUE_SLOTS], sJoyResumeReplyMsg[JOY_PAUSE_QUEUE_SLOTS];
static bool sJoyPauseQueuesMade;
static bool sJoyPollingPaused;

// Made on first use, so a transfer works before joyInit.
static void joyPauseQueuesMake(void) {
    if (sJoyPauseQueuesMade) return;
    osCreateMesgQueue(&sJoyPauseSendQ, sJoyPauseSendMsg, JOY_PAUSE_QUEUE_SLOTS);
    osCreateMesgQueue(&sJoyPauseReplyQ, sJoyPauseReplyMsg, JOY_PAUSE_QUEUE_SLOTS);
    osCreateMesgQueue(&sJoyResumeSendQ, sJoyResumeSendMsg, JOY_PAUSE_QUEUE_SLOTS);
    osCreateMesgQueue(&sJoyResumeReplyQ, sJoyResumeReplyMsg, JOY_PAUSE_QUEUE_SLOTS);
    sJoyPauseQueuesMade = true;
}

OSMesgQueue *joyPauseSendQueue(void) {
    joyPauseQueuesMake();
    return &sJoyPauseSendQ;
}
OSMesgQueue *joyPauseReplyQueue(void) {
    joyPauseQueuesMake();
    return &sJoyPauseReplyQ;
}
OSMesgQueue *joyResumeSendQueue(void) {
    joyPauseQueuesMake();
    return &sJoyResumeSendQ;
}
OSMesgQueue *joyResumeReplyQueue(void) {
    joyPauseQueuesMake();
    return &sJoyResumeReplyQ;
}

void joyAnswerPauseRequests(void) {
    joyPauseQueuesMake();
    OSMesg m;
    if (osRecvMesg(&sJoyPauseSendQ, &m, OS_MESG_NOBLOCK) == 0) {
        sJoyPollingPaused = true;
        osSendMesg(&sJoyPauseReplyQ, m, OS_MESG_NOBLOCK);
    }
    if (osRecvMesg(&sJoyResumeSendQ, &m, OS_MESG_NOBLOCK) == 0) {
        sJoyPollingPaused = false;
        osSendMesg(&sJoyResumeReplyQ, m, OS_MESG_NOBLOCK);
    }
}

bool joyPollingPaused(void) { return sJoyPollingPaused; }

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
