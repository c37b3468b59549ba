// The audio manager: finishes the synthesizer configuration, creates the
// synthesizer and makes the console audio reservations. Its data, like the
// audio library's, lives outside the rollback spans (library qv_audio): a
// rollback must never rewind the mixer. Tests: tests/audio.
#pragma once

#include "console/libaudio.h"

// Samples of one output frame at the output rate, and its bounds.
extern s32 g_FrameSize;
extern s32 g_MinFrameSize;
extern s32 g_MaxFrameSize;

typedef struct {
    ALLink node;
    u32 startAddr;
    u32 lastFrame;
    u8 *ptr;
} AMDMABuffer;

typedef struct {
    u8 initialized;
    AMDMABuffer *firstUsed;
    AMDMABuffer *firstFree;
} AMDMAState;

OSThread *amCreateAudioManager(ALSynConfig *c);
void amStartAudioThread(void);
ALDMAproc amDmaNew(void *state);
s32 amDmaCallback(s32 addr, s32 len, void *state);
