// The console pad layer: two rings of pad samples (live and playback), the
// per-poll hub that builds a sample from every PC input source, the per-tick
// consume and the game's pad queries, and the rumble accessory state.
#pragma once

#include "console/cont.h"

#define JOY_RING_SAMPLES 20

typedef struct {
    OSContPad pads[MAXCONTROLLERS];
} contsample;

typedef struct {
    contsample samples[JOY_RING_SAMPLES];
    s32 curlast;
    s32 curstart;
    s32 nextlast;
    s32 nextsecondlast;
    u16 buttonspressed[MAXCONTROLLERS];
    s32 playbackcontcount;
} contdata;

typedef s32 (*contplaybackfunc)(contsample *samples, s32 curlast);
typedef void (*contrecordfunc)(contsample *samples, s32 start, s32 end);

extern contdata g_ContData[2];
extern contdata *g_ContDataPtr;
extern u8 g_ConnectedControllers;
extern u8 g_ControllerStates;
extern OSContStatus g_ContStatus[MAXCONTROLLERS];
extern s32 g_ContRumbleVekInitState[MAXCONTROLLERS];
extern s32 g_ContRumbleVekTargetState[MAXCONTROLLERS];
extern s32 g_ContRumbleVekCurrentState[MAXCONTROLLERS];
extern s32 g_ContRumbleVekTimer60[MAXCONTROLLERS];
extern u32 g_ContBadReadsStickX[MAXCONTROLLERS];
extern u32 g_ContBadReadsStickY[MAXCONTROLLERS];
extern u32 g_ContBadReadsButtons[MAXCONTROLLERS];
extern u32 g_ContBadReadsButtonsPressed[MAXCONTROLLERS];
extern s32 g_ContPollDisableCount;
extern s32 qv_joy_calls, qv_joy_reads, qv_joy_disables, qv_joy_enables;

// Pausing and resuming polling: a request, one poll that answers it, the answer.
void joyDisablePoll(void);
void joyEnablePoll(void);
void joyCheckStatus(void);
void joyConsumeSamples(contdata *ring);

// Queries about pad slot `pad` (0-3, taken as a signed byte). A slot outside
// 0-3 answers as an absent pad and counts nothing.
s8 joyGetStickX(s32 pad);
s8 joyGetStickY(s32 pad);
s8 joyGetStickXPrevTick(s32 pad);
s8 joyGetStickYPrevTick(s32 pad);
u16 joyGetButtons(s32 pad, u16 mask);
u16 joyGetButtonsPressedThisFrame(s32 pad, u16 mask);
s32 joyGetStickXInRange(s32 pad, s32 min, s32 max);
s32 joyGetStickYInRange(s32 pad, s32 min, s32 max);
f32 joyGetStickXInRangef(s32 pad, f32 min, f32 max);
f32 joyGetStickYInRangef(s32 pad, f32 min, f32 max);
s32 joyGetControllerCount(void);
u8 joyGetConnectedControllers(void);
s32 joyCountLeadingControllers(void);
void joyButtonBitsToText(char *out, u16 bits);
void portJoyInjectPressed(s32 pad, u16 mask);
void portJoyInjectHeld(s32 pad, u16 mask);

s32 joySetPlaybackFunc(contplaybackfunc func, s32 count);
void joySetRecordFunc(contrecordfunc func);
s32 joySetContDataIndex(s32 i);
s32 joyGetContDataIndex(void);

// Net sampling and rollback.
void portJoyLocalTickPad(OSContPad *out);
void *portJoySimRing(u32 *size);

// Rumble accessory.
void joyRumbleVekStart(s32 pad, f32 seconds);
void joyRumbleVekStop(void);
void joyRumbleVekInit(s32 pad);
void joyRumbleVekTick(void);

// Test seam: everything back to the state before joyInit, switches re-read.
void joyTestReset(void);
