// The console pad layer. The console's controller driver is replaced: every
// request completes at once and a read builds its sample from the PC input
// sources; no serial bus and no thread run. Main thread only.
#include "port_joy.h"
#include "port_input.h"
#include "input_internal.h"
#include "port_console.h"
#include "port_crash.h"
#include "port_net_lobby.h"
#include "port_net.h"
#include "port_overlay.h"
#include "console/eeprom.h"
#include "deb.h"

#include <stdlib.h>
#include <string.h>

// Keeps pad input in two sample rings: joyPoll fills ring 0 from the PC sources, the playback
// function fills ring 1, and the queries read whichever ring g_ContDataPtr names. Each joyPoll
// takes a waiting completion message, has osContGetReadData build a sample and posts the
// completion for the next read. joyConsumeSamplesWrapper then closes the window of samples
// gathered since the last tick, from which held buttons, sticks and presses are answered. joyInit
// prepares queues and rings, and joyCheckStatus must run once before joyPoll reads any sample.
contdata g_ContData[2];
contdata *g_ContDataPtr = &g_ContData[0];
u8 g_ConnectedControllers;
u8 g_ControllerStates;
OSContStatus g_ContStatus[MAXCONTROLLERS];
static OSPfs g_ContPfs[MAXCONTROLLERS];
// Per slot: 0 is not set up, 1 is ready, -1 is a failed setup. A -1 stays until joyCheckStatus
// finds the pad gone and puts back 0, so a failed motor is not tried again at every check.
s32 g_ContRumbleVekInitState[MAXCONTROLLERS];
s32 g_ContRumbleVekTargetState[MAXCONTROLLERS];
s32 g_ContRumbleVekCurrentState[MAXCONTROLLERS];
s32 g_ContRumbleVekTimer60[MAXCONTROLLERS];
u32 g_ContBadReadsStickX[MAXCONTROLLERS];
u32 g_ContBadReadsStickY[MAXCONTROLLERS];
u32 g_ContBadReadsButtons[MAXCONTROLLERS];
u32 g_ContBadReadsButtonsPressed[MAXCONTROLLERS];

#define CONT_INPUT_QUEUE_SLOTS 10
#define CONT_EVENT 5
static OSMesgQueue g_ContInputMessageQueue;
static OSMesg sContInputMsgs[CONT_INPUT_QUEUE_SLOTS];
static OSMesgQueue g_ContDisablePollSendMessageQueue, g_ContDisablePollReceiveMessageQueue;
static OSMesgQueue g_ContEnablePollSendMessageQueue, g_ContEnablePollReceiveMessageQueue;
static OSMesg sDisSendMsg[1], sDisRecvMsg[1], sEnSendMsg[1], sEnRecvMsg[1];
static bool sQueuesMade;
// True while a started read has its completion waiting in g_ContInputMessageQueue; the pause
// branch of joyPoll uses it to know that there is one to take out.
static bool g_ContBusy;
s32 g_ContPollDisableCount;
static bool g_ContInitDone;
static bool g_ContNeedsInit = true;
// Set by joyInit alone, while sQueuesMade is set by whichever caller first needs the queues.
// joyCheckStatusThreadSafe does nothing until this one is true.
static bool g_ContQueuesCreated;
static s32 g_ContCheckStatusTimer60;
static contplaybackfunc g_ContPlaybackFunc;
static contrecordfunc g_ContRecordFunc;
s32 qv_joy_calls, qv_joy_reads, qv_joy_disables, qv_joy_enables;

// Debug data registered under "joy_c_debug"; nothing reads it in play.
static s32 g_ContDebugData[4];

static u32 sReadDataCalls;
static u32 sConsumeCalls;
static int sNoInput = -1;    // QV_NOINPUT, cached on first use
static int sDriveFlag = -1;  // QV_MPDRIVE / QV_SKIPINTRO / QV_DRIVE, cached on first use

// Unset, empty and anything starting with 0 count as off, so "1" is on and "0" or "01" is off.
// QV_NOINPUT is not read through this: its mere presence turns it on.
static bool envOn(const char *name) {
    const char *v = getenv(name);
    return v && v[0] && v[0] != '0';
}

static void joyQueuesMake(void) {
    if (sQueuesMade) return;
    osCreateMesgQueue(&g_ContInputMessageQueue, sContInputMsgs, CONT_INPUT_QUEUE_SLOTS);
    osCreateMesgQueue(&g_ContDisablePollSendMessageQueue, sDisSendMsg, 1);
    osCreateMesgQueue(&g_ContDisablePollReceiveMessageQueue, sDisRecvMsg, 1);
    osCreateMesgQueue(&g_ContEnablePollSendMessageQueue, sEnSendMsg, 1);
    osCreateMesgQueue(&g_ContEnablePollReceiveMessageQueue, sEnRecvMsg, 1);
    sQueuesMade = true;
}

// Clearing sample 0 is enough, since all four indexes point at it and the other slots are written
// by a poll before an index reaches them. The playback count of -1 means no playback; 0 would
// already count as one.
static void ringClear(contdata *ring) {
    ring->curlast = ring->curstart = ring->nextlast = ring->nextsecondlast = 0;
    memset(&ring->samples[0], 0, sizeof ring->samples[0]);
    memset(ring->buttonspressed, 0, sizeof ring->buttonspressed);
    ring->playbackcontcount = -1;
}

void joyInit(void) {
    debTryAdd(g_ContDebugData, "joy_c_debug");
    // Dropping the flag makes joyQueuesMake create the queues anew, so messages left from an
    // earlier run are not taken for completions.
    sQueuesMade = false;
    joyQueuesMake();
    osSetEventMesg(CONT_EVENT, &g_ContInputMessageQueue, nullptr);
    ringClear(&g_ContData[0]);
    ringClear(&g_ContData[1]);
    g_ContPlaybackFunc = nullptr;
    g_ContRecordFunc = nullptr;
    g_ContQueuesCreated = true;
}

bool joyQueuesCreated(void) { return g_ContQueuesCreated; }

// Queue accessors kept for the save-device transfer wrappers.
OSMesgQueue *joyPauseSendQueue(void) { return joyQueuesMake(), &g_ContDisablePollSendMessageQueue; }
OSMesgQueue *joyPauseReplyQueue(void) { return joyQueuesMake(), &g_ContDisablePollReceiveMessageQueue; }
OSMesgQueue *joyResumeSendQueue(void) { return joyQueuesMake(), &g_ContEnablePollSendMessageQueue; }
OSMesgQueue *joyResumeReplyQueue(void) { return joyQueuesMake(), &g_ContEnablePollReceiveMessageQueue; }
// joyPoll answers every request itself; nothing is left for this to do.
void joyAnswerPauseRequests(void) {}
bool joyPollingPaused(void) { return g_ContPollDisableCount != 0; }

// --- Console controller requests, completed at once ------------------------------

static void contPostCompletion(OSMesgQueue *mq) {
    // The message carries no data, only the fact that a request is done. With the queue full
    // nothing is sent, as the completions already waiting serve the next poll just as well.
    if (mq && mq->validCount < mq->msgCount) osSendMesg(mq, nullptr, OS_MESG_NOBLOCK);
}

// In a lobby with more than one member the mask follows the member count, not the local devices: 3
// members give (1 << 3) - 1 = 7, slots 0 to 2. More than 4 members are cut to 4, which gives 15.
static u8 contPresenceMask(void) {
    int members = portNetMemberCount();
    if (portNetInLobby() && members > 1) return (u8)((1u << (members > 4 ? 4 : members)) - 1);
    return (u8)(portInputPadMask() & 0xF);
}

void osContGetQuery(OSContStatus *status) {
    u8 mask = contPresenceMask();
    for (int i = 0; i < MAXCONTROLLERS; i++) {
        status[i].status = 0;
        status[i].type = 0;
        if (mask & (1 << i)) {
            status[i].type = CONT_TYPE_NORMAL;
            status[i].status = portInputVekPresent(i) ? 1 : 0;
            status[i].errnum = 0;
        } else {
            status[i].errnum = CONT_NO_RESPONSE_ERROR;
        }
    }
}

s32 osContInit(OSMesgQueue *mq, u8 *bitpattern, OSContStatus *status) {
    if (bitpattern) *bitpattern = contPresenceMask();
    if (status) osContGetQuery(status);
    contPostCompletion(mq);
    return 0;
}

s32 osContStartQuery(OSMesgQueue *mq) {
    contPostCompletion(mq);
    return 0;
}

s32 osContStartReadData(OSMesgQueue *mq) {
    contPostCompletion(mq);
    return 0;
}

static void padNeutral(OSContPad *pads) {
    for (int i = 0; i < MAXCONTROLLERS; i++) {
        pads[i].button = 0;
        pads[i].stick_x = pads[i].stick_y = 0;
        portInputPadNeutral(i);
    }
}

// The per-poll hub: one sample of all four slots from every PC source.
void osContGetReadData(OSContPad *pads) {
    u8 mask = contPresenceMask();
    sReadDataCalls++;
    if (sReadDataCalls == 1 || sReadDataCalls % 300 == 0) {
        float v = (float)sReadDataCalls;
        qv_dbg_vec("contread calls", &v, 1);
    }
    for (int i = 0; i < MAXCONTROLLERS; i++) {
        pads[i].button = 0;
        pads[i].stick_x = pads[i].stick_y = 0;
        pads[i].errnum = (mask & (1 << i)) ? 0 : CONT_NO_RESPONSE_ERROR;
    }
    // QV_NOINPUT skips the pad and touch merges below unless one of the drive variables is on too.
    // videoGetPad runs in either case, so what it puts into pad 0 stays.
    if (sNoInput < 0) sNoInput = getenv("QV_NOINPUT") != nullptr;
    videoGetPad(&pads[0]);
    portInputPollTick();
    if (sDriveFlag < 0) sDriveFlag = envOn("QV_MPDRIVE") || envOn("QV_SKIPINTRO") || envOn("QV_DRIVE");
    if (portConIsOpen()) {
        padNeutral(pads);
    } else if (!sNoInput || sDriveFlag) {
        portInputPadMerge(0, &pads[0]);
        portTouchMerge(&pads[0]);
        portInputPadGadgetChord(0, &pads[0]);
        for (int i = 1; i < MAXCONTROLLERS; i++) {
            portInputPadMerge(i, &pads[i]);
            portInputPadGadgetChord(i, &pads[i]);
        }
    }
    // Taken before the overlay is asked, because padNeutral would wipe the buttons it needs to
    // know about.
    bool anyHeld = false;
    for (int i = 0; i < MAXCONTROLLERS; i++) anyHeld = anyHeld || pads[i].button != 0;
    if (portOverlayBlocksInput(anyHeld)) padNeutral(pads);
    // The commit empties the pending port actions into holds and latches, so it follows every step
    // that may raise one in this poll. An action raised after it would count for the next poll.
    portJoyPortPollCommit();
    for (int i = 0; i < MAXCONTROLLERS; i++) portInputStickGate(&pads[i], i);
    // Kept last: a recording then holds pad 0 as the game will see it, stick gate included, and a
    // replayed sample is not changed by any step above.
    portInputRecPad(pads);
}

// --- Rumble accessory -------------------------------------------------------------

s32 osMotorInit(OSMesgQueue *, OSPfs *pfs, int channel) {
    if (pfs) pfs->channel = channel;
    return 0;
}
s32 osMotorStart(OSPfs *pfs) {
    if (pfs) portInputRumble(pfs->channel, 1);
    return 0;
}
s32 osMotorStop(OSPfs *pfs) {
    if (pfs) portInputRumble(pfs->channel, 0);
    return 0;
}

// Needs a pad whose status bit 0 is set, which osContGetQuery does when portInputVekPresent says
// so. An osPfsInit answer other than the two tested leaves the state as it was, so the next status
// check tries again.
void joyRumbleVekInit(s32 i) {
    if (i < 0 || i >= MAXCONTROLLERS) return;
    if (g_ContRumbleVekInitState[i] < 0 || !(g_ContStatus[i].type & 4) || !(g_ContStatus[i].status & 1)) return;
    s32 answer = osPfsInit(&g_ContInputMessageQueue, &g_ContPfs[i], i);
    if (answer == 10 || answer == PFS_ERR_DEVICE)
        g_ContRumbleVekInitState[i] = osMotorInit(&g_ContInputMessageQueue, &g_ContPfs[i], i) == 0 ? 1 : -1;
}

void joyRumbleVekStart(s32 pad, f32 seconds) {
    if (pad < 0 || pad >= MAXCONTROLLERS) return;
    if (portRollbackResimulating() || g_ContPlaybackFunc || g_ContRumbleVekInitState[pad] <= 0) return;
    s32 ticks = (s32)(60.0f * seconds);
    // A shorter request does not cut a longer one: with 40 ticks left, 0.5 seconds (30 ticks)
    // changes nothing, while 1 second raises the timer to 60.
    if (ticks > g_ContRumbleVekTimer60[pad]) g_ContRumbleVekTimer60[pad] = ticks;
    if (g_ContRumbleVekCurrentState[pad] == 0) g_ContRumbleVekTargetState[pad] = 1;
}

// Current is set to 1 even for a motor that is off, so that the next joyRumbleVekTick sees a
// difference from target 0 and sends a stop to every slot.
void joyRumbleVekStop(void) {
    for (int i = 0; i < MAXCONTROLLERS; i++) {
        g_ContRumbleVekCurrentState[i] = 1;
        g_ContRumbleVekTargetState[i] = 0;
    }
}

// Runs once per sample read. The motor follows the target first and the timer counts after, so a
// timer of 30 starts the motor on the first call, clears the target on the 30th and stops the
// motor on the 31st.
void joyRumbleVekTick(void) {
    for (int i = 0; i < MAXCONTROLLERS; i++) {
        if (g_ContRumbleVekTargetState[i] != g_ContRumbleVekCurrentState[i]) {
            s32 r = g_ContRumbleVekTargetState[i] ? osMotorStart(&g_ContPfs[i]) : osMotorStop(&g_ContPfs[i]);
            if (r != 0)
                g_ContRumbleVekInitState[i] = 0;
            else
                g_ContRumbleVekCurrentState[i] = g_ContRumbleVekTargetState[i];
        }
        if (g_ContRumbleVekTimer60[i] <= 0) {
            g_ContRumbleVekTimer60[i] = 0;
        } else {
            if (g_ContRumbleVekTimer60[i] == 1) g_ContRumbleVekTargetState[i] = 0;
            g_ContRumbleVekTimer60[i]--;
        }
    }
}

// --- Status and polling --------------------------------------------------------------

void joyCheckStatus(void) {
    joyQueuesMake();
    if (g_ContNeedsInit) {
        g_ContNeedsInit = false;
        // This completion is left in the queue on purpose: it is the one that lets the first
        // joyPoll read. The query branch below takes its own back out, so the number waiting does
        // not grow with each check.
        osContInit(&g_ContInputMessageQueue, &g_ConnectedControllers, g_ContStatus);
        g_ContInitDone = true;
    } else {
        osContStartQuery(&g_ContInputMessageQueue);
        osRecvMesg(&g_ContInputMessageQueue, nullptr, OS_MESG_NOBLOCK);
        osContGetQuery(g_ContStatus);
        g_ConnectedControllers = 15;
        for (int i = 0; i < MAXCONTROLLERS; i++)
            if (g_ContStatus[i].errnum & CONT_NO_RESPONSE_ERROR) g_ConnectedControllers &= (u8)~(1 << i);
    }
    for (int i = 0; i < MAXCONTROLLERS; i++) {
        bool present = (g_ConnectedControllers & (1 << i)) && (g_ContStatus[i].type & 3) && g_ContStatus[i].errnum == 0;
        if (present) {
            // A pad that stays present but has no working rumble comes through here at every
            // check, so an accessory added later is still found.
            if (!(g_ControllerStates & (1 << i)) || g_ContRumbleVekInitState[i] <= 0) {
                joyRumbleVekInit(i);
                g_ControllerStates |= (u8)(1 << i);
            }
        } else if (g_ControllerStates & (1 << i)) {
            // Forgetting the rumble state here gives a pad that returns a fresh setup, even if the
            // last one failed.
            g_ContRumbleVekInitState[i] = 0;
            g_ControllerStates &= (u8)~(1 << i);
        }
    }
}

// A request, one poll that answers it, the answer.
static void joyPollHandshake(OSMesgQueue *send, OSMesgQueue *reply) {
    joyQueuesMake();
    osSendMesg(send, nullptr, OS_MESG_NOBLOCK);
    // No thread polls, so joyPoll is called here to answer the request. The reply is then taken
    // out because its queue has one slot, and a reply left there would block the next.
    joyPoll();
    osRecvMesg(reply, nullptr, OS_MESG_NOBLOCK);
}
void joyDisablePoll(void) { joyPollHandshake(&g_ContDisablePollSendMessageQueue, &g_ContDisablePollReceiveMessageQueue); }
void joyEnablePoll(void) { joyPollHandshake(&g_ContEnablePollSendMessageQueue, &g_ContEnablePollReceiveMessageQueue); }

void joyCheckStatusThreadSafe(void) {
    if (!g_ContQueuesCreated) return;
    // The pause takes the outstanding completion out, so that the check works on its own messages,
    // and joyEnablePoll starts a new read afterwards. The two must stay paired, as each moves
    // g_ContPollDisableCount by one.
    joyDisablePoll();
    joyCheckStatus();
    joyEnablePoll();
}

void joyPoll(void) {
    joyQueuesMake();
    qv_joy_calls++;
    OSMesg m;
    if (osRecvMesg(&g_ContDisablePollSendMessageQueue, &m, OS_MESG_NOBLOCK) == 0) {
        qv_joy_disables++;
        // The read in flight is abandoned: its completion is removed, so no stale message is left
        // to set off a read after the pause.
        if (g_ContBusy) {
            osRecvMesg(&g_ContInputMessageQueue, nullptr, OS_MESG_NOBLOCK);
            g_ContBusy = false;
        }
        osSendMesg(&g_ContDisablePollReceiveMessageQueue, m, OS_MESG_NOBLOCK);
        g_ContPollDisableCount++;
        return;
    }
    if (osRecvMesg(&g_ContEnablePollSendMessageQueue, &m, OS_MESG_NOBLOCK) == 0) {
        qv_joy_enables++;
        // Posts the completion that the next joyPoll needs; without it polling would be enabled
        // but line up no read.
        osContStartReadData(&g_ContInputMessageQueue);
        g_ContBusy = true;
        osSendMesg(&g_ContEnablePollReceiveMessageQueue, m, OS_MESG_NOBLOCK);
        g_ContPollDisableCount--;
        return;
    }
    // Pauses nest: after two disables the count is 2, and reading goes on only when two enables
    // have brought it back to 0.
    if (g_ContPollDisableCount != 0 || !g_ContInitDone) return;
    if (osRecvMesg(&g_ContInputMessageQueue, nullptr, OS_MESG_NOBLOCK) != 0) return;
    qv_joy_reads++;
    g_ContBusy = false;
    contdata *ring = &g_ContData[0];
    // The slot at curstart must survive, as the previous-tick stick queries still read it. When
    // the next slot would be that one, nextlast stays where it is.
    s32 target = (ring->nextlast + 1) % JOY_RING_SAMPLES;
    if (target == ring->curstart) target = ring->nextlast;  // full: the newest sample is overwritten
    osContGetReadData(ring->samples[target].pads);
    ring->nextlast = target;
    ring->nextsecondlast = (target + JOY_RING_SAMPLES - 1) % JOY_RING_SAMPLES;

    g_ContCheckStatusTimer60++;
    if (g_ContCheckStatusTimer60 % 120 == 0) joyCheckStatus();
    for (int i = 0; i < MAXCONTROLLERS; i++) {
        // Comparing the two newest samples shows a pad that came or went at this very poll,
        // without waiting for the check made every 120 reads. One check covers all slots, hence
        // the break.
        bool a = ring->samples[ring->nextlast].pads[i].errnum == 0;
        bool b = ring->samples[ring->nextsecondlast].pads[i].errnum == 0;
        if (a != b) {
            joyCheckStatus();
            break;
        }
    }
    joyRumbleVekTick();
    osContStartReadData(&g_ContInputMessageQueue);
    g_ContBusy = true;
    if (g_ContCheckStatusTimer60 % 60 == 0) {
        for (int i = 0; i < MAXCONTROLLERS; i++) {
            g_ContBadReadsStickX[i] = g_ContBadReadsStickY[i] = 0;
            g_ContBadReadsButtons[i] = g_ContBadReadsButtonsPressed[i] = 0;
        }
    }
}

// --- Per tick ---------------------------------------------------------------------------

void joyConsumeSamples(contdata *ring) {
    // The old curlast becomes curstart, the base that the first new sample is compared with. If no
    // poll came since the last tick, both indexes end up equal and no press is reported, even for
    // a button still held.
    s32 p = ring->curlast, n = ring->nextlast;
    ring->curlast = n;
    ring->curstart = p;
    for (int pad = 0; pad < MAXCONTROLLERS; pad++) {
        u16 pressed = 0;
        for (s32 s = p; s != n;) {
            s32 next = (s + 1) % JOY_RING_SAMPLES;
            // Collects each change from up to down along the window, so a tap that starts and ends
            // between two ticks is kept: samples 0, 0x8000, 0 give 0x8000 as pressed although the
            // button is up at curlast.
            pressed |= ring->samples[next].pads[pad].button & ~ring->samples[s].pads[pad].button;
            s = next;
        }
        ring->buttonspressed[pad] = pressed;
    }
}

unsigned int portJoyTicksConsumed(void) {
    return sConsumeCalls;
}

void joyConsumeSamplesWrapper(void) {
    portInputMouseTickConsume();
    portReturnStartTickConsume();
    if (g_ContPlaybackFunc) {
        // The playback function is given ring 1's samples and its curlast, and returns the index
        // of the last sample, which the next call consumes like live input.
        g_ContData[1].nextlast = g_ContPlaybackFunc(g_ContData[1].samples, g_ContData[1].curlast);
        joyConsumeSamples(&g_ContData[1]);
    }
    contdata *live = &g_ContData[0];
    // The live ring is consumed during playback too; otherwise its window would stay open and new
    // polls would soon have no free slot.
    joyConsumeSamples(live);
    sConsumeCalls++;
    if (sConsumeCalls % 60 == 0) {
        float v[9] = {(float)live->buttonspressed[0],
                      (float)live->samples[live->curlast].pads[0].button,
                      (float)live->curstart,
                      (float)live->curlast,
                      (float)live->nextlast,
                      (float)qv_joy_calls,
                      (float)qv_joy_reads,
                      (float)qv_joy_disables,
                      (float)g_ContPollDisableCount};
        qv_dbg_vec("joywin press/raw/cs/cl/nl/calls/reads/dis/cnt", v, 9);
    }
    // Called after the window has moved, so curstart to curlast are the samples of the tick just
    // consumed.
    if (g_ContRecordFunc) g_ContRecordFunc(live->samples, live->curstart, live->curlast);
}

// --- Queries ------------------------------------------------------------------------

// The pad readable for a query: the slot as a signed byte, within 0-3, and
// either a playback runs or the slot has a pad.
static bool padReadable(s32 pad, s8 *slot) {
    *slot = (s8)pad;
    // The range test comes before the shift below, which needs a slot from 0 to 3. A pad of 255
    // becomes -1 as a signed byte and is refused here.
    if (*slot < 0 || *slot >= MAXCONTROLLERS) return false;
    return g_ContDataPtr->playbackcontcount >= 0 || (g_ConnectedControllers & (1 << *slot));
}

static void countBadRead(u32 *counters, s8 slot) {
    // padReadable also fails for slots out of range, so the index has to be tested again before it
    // is used on the counters.
    if (slot >= 0 && slot < MAXCONTROLLERS) counters[slot]++;
}

static const OSContPad &padAt(s32 index, s8 slot) { return g_ContDataPtr->samples[index].pads[slot]; }

// A stick axis of the sample at curlast (or, for the previous tick, curstart).
static s8 stickRead(s32 pad, bool y, bool prevTick) {
    s8 s;
    if (!padReadable(pad, &s)) {
        countBadRead(y ? g_ContBadReadsStickY : g_ContBadReadsStickX, s);
        return 0;
    }
    const OSContPad &p = padAt(prevTick ? g_ContDataPtr->curstart : g_ContDataPtr->curlast, s);
    return y ? p.stick_y : p.stick_x;
}
s8 joyGetStickX(s32 pad) { return stickRead(pad, false, false); }
s8 joyGetStickY(s32 pad) { return stickRead(pad, true, false); }
s8 joyGetStickXPrevTick(s32 pad) { return stickRead(pad, false, true); }
s8 joyGetStickYPrevTick(s32 pad) { return stickRead(pad, true, true); }
u16 joyGetButtons(s32 pad, u16 mask) {
    s8 s;
    if (padReadable(pad, &s)) return padAt(g_ContDataPtr->curlast, s).button & mask;
    countBadRead(g_ContBadReadsButtons, s);
    return 0;
}
u16 joyGetButtonsPressedThisFrame(s32 pad, u16 mask) {
    s8 s;
    if (padReadable(pad, &s)) return g_ContDataPtr->buttonspressed[s] & mask;
    countBadRead(g_ContBadReadsButtonsPressed, s);
    return 0;
}

// The stick within 0..120 (60 for an absent pad).
static s32 stickSpan(s32 pad, bool y) {
    s8 s;
    if (!padReadable(pad, &s)) {
        countBadRead(y ? g_ContBadReadsStickY : g_ContBadReadsStickX, s);
        return 60;
    }
    const OSContPad &p = padAt(g_ContDataPtr->curlast, s);
    // Moves -60..60 to 0..120 and cuts off what lies beyond: a stick of 30 gives 90, one of -75
    // gives 0.
    s32 v = (y ? p.stick_y : p.stick_x) + 60;
    return v < 0 ? 0 : v > 120 ? 120 : v;
}
// Multiplying before the division keeps the integer result exact to the last step: stick 30 over 0
// to 100 is 100 * 90 / 120 = 75. A centred or absent pad gives the middle, 50.
s32 joyGetStickXInRange(s32 pad, s32 min, s32 max) { return min + (max - min) * stickSpan(pad, false) / 120; }
s32 joyGetStickYInRange(s32 pad, s32 min, s32 max) { return min + (max - min) * stickSpan(pad, true) / 120; }
f32 joyGetStickXInRangef(s32 pad, f32 min, f32 max) { return (f32)stickSpan(pad, false) / 120.0f * (max - min) + min; }
f32 joyGetStickYInRangef(s32 pad, f32 min, f32 max) { return (f32)stickSpan(pad, true) / 120.0f * (max - min) + min; }

// Counts up to the first gap, not the number of set bits: slots 0, 1 and 3 connected (mask 11)
// give 2.
static s32 leadingControllers(void) {
    s32 n = 0;
    while (n < MAXCONTROLLERS && (g_ConnectedControllers & (1 << n))) n++;
    return n;
}
s32 joyGetControllerCount(void) {
    if (g_ContDataPtr->playbackcontcount >= 0) return g_ContDataPtr->playbackcontcount;
    return leadingControllers();
}
u8 joyGetConnectedControllers(void) { return g_ConnectedControllers; }
s32 joyCountLeadingControllers(void) {
    if (g_ContDataPtr->playbackcontcount >= 0) return g_ConnectedControllers & 1;
    return leadingControllers();
}

// Bit 15 goes to out[0] and bit 0 to out[15]. Sixteen characters are written and no terminator, so
// the caller provides room and ends the string.
void joyButtonBitsToText(char *out, u16 bits) {
    for (int i = 0; i < 16; i++) out[i] = (bits & (0x8000 >> i)) ? '1' : ' ';
}

void portJoyInjectPressed(s32 pad, u16 mask) {
    if (pad < 0 || pad >= MAXCONTROLLERS || g_ContDataPtr->playbackcontcount >= 0) return;
    // Lasts until the ring is next consumed, when buttonspressed is written anew; inject after
    // that step, not before it.
    g_ContDataPtr->buttonspressed[pad] |= mask;
}
void portJoyInjectHeld(s32 pad, u16 mask) {
    if (pad < 0 || pad >= MAXCONTROLLERS || g_ContDataPtr->playbackcontcount >= 0) return;
    // Changes the stored sample, which is also the base for the next tick's presses: inject 0x8000
    // now, and a real 0x8000 in the next sample gives no new press.
    g_ContDataPtr->samples[g_ContDataPtr->curlast].pads[pad].button |= mask;
}

// --- Hooks ----------------------------------------------------------------------------

s32 joySetPlaybackFunc(contplaybackfunc func, s32 count) {
    g_ContPlaybackFunc = func;
    // Ring 1 carries the count, so the queries notice the playback only after
    // joySetContDataIndex(1) has pointed them at that ring.
    g_ContData[1].playbackcontcount = func ? count : -1;
    return count;
}
void joySetRecordFunc(contrecordfunc func) { g_ContRecordFunc = func; }
s32 joySetContDataIndex(s32 i) {
    // Any index but 1 selects the live ring, while the return value is i as passed in.
    g_ContDataPtr = &g_ContData[i == 1 ? 1 : 0];
    return i;
}
s32 joyGetContDataIndex(void) { return g_ContDataPtr == &g_ContData[1] ? 1 : 0; }

// Buttons are joined from curlast through nextlast, so a tap between ticks is not lost, while the
// stick comes from the newest sample. Call it before the tick is consumed: afterwards the two
// indexes are equal and a single sample is left. It reads the live ring even while playback is
// selected.
void portJoyLocalTickPad(OSContPad *out) {
    const contdata *ring = &g_ContData[0];
    u16 buttons = 0;
    for (s32 s = ring->curlast;; s = (s + 1) % JOY_RING_SAMPLES) {
        buttons |= ring->samples[s].pads[0].button;
        if (s == ring->nextlast) break;
    }
    out->button = buttons;
    out->stick_x = ring->samples[ring->nextlast].pads[0].stick_x;
    out->stick_y = ring->samples[ring->nextlast].pads[0].stick_y;
    out->errnum = 0;
}

// Hands out ring 1 itself, not a copy, so that its indexes, samples and playback count can be
// saved and put back as one block.
void *portJoySimRing(u32 *size) {
    if (size) *size = sizeof g_ContData[1];
    return &g_ContData[1];
}

void joyTestReset(void) {
    // This leaves playbackcontcount at 0, which the queries take for a running playback; joyInit
    // has to follow, as ringClear sets it to -1.
    memset(g_ContData, 0, sizeof g_ContData);
    g_ContDataPtr = &g_ContData[0];
    g_ConnectedControllers = g_ControllerStates = 0;
    memset(g_ContStatus, 0, sizeof g_ContStatus);
    memset(g_ContRumbleVekInitState, 0, sizeof g_ContRumbleVekInitState);
    memset(g_ContRumbleVekTargetState, 0, sizeof g_ContRumbleVekTargetState);
    memset(g_ContRumbleVekCurrentState, 0, sizeof g_ContRumbleVekCurrentState);
    memset(g_ContRumbleVekTimer60, 0, sizeof g_ContRumbleVekTimer60);
    memset(g_ContBadReadsStickX, 0, sizeof g_ContBadReadsStickX);
    memset(g_ContBadReadsStickY, 0, sizeof g_ContBadReadsStickY);
    memset(g_ContBadReadsButtons, 0, sizeof g_ContBadReadsButtons);
    memset(g_ContBadReadsButtonsPressed, 0, sizeof g_ContBadReadsButtonsPressed);
    sQueuesMade = false;
    g_ContBusy = false;
    g_ContPollDisableCount = 0;
    g_ContInitDone = false;
    g_ContNeedsInit = true;
    g_ContQueuesCreated = false;
    g_ContCheckStatusTimer60 = 0;
    g_ContPlaybackFunc = nullptr;
    g_ContRecordFunc = nullptr;
    qv_joy_calls = qv_joy_reads = qv_joy_disables = qv_joy_enables = 0;
    sReadDataCalls = sConsumeCalls = 0;
    // Back to -1 so that the next poll reads the environment again and a test can change it.
    sNoInput = sDriveFlag = -1;
}
