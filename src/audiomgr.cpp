// The audio manager. On the PC the sample data already lies in process
// memory, so a voice's "DMA" hands back the address it is given; the console
// audio task's buffers, queues and thread are still reserved from the audio
// heap (they count against it) but the PC output path never uses them.
#include "audiomgr.h"
#include "libzorta/audio/synthInternal.h"

#include <math.h>

#define AM_OUTPUT_RATE 22050
#define AM_OUTPUT_RECORDS 3
#define AM_OUTPUT_RECORD_BYTES 96
#define AM_DMA_BUFFERS 64
#define AM_DMA_BUFFER_BYTES 512
#define AM_CMDLIST_BYTES 24000
#define AM_THREAD_PRIORITY 20
#define AM_STACK_BYTES 4096

s32 g_FrameSize;
s32 g_MinFrameSize;
s32 g_MaxFrameSize;

static ALGlobals s_AudioGlobals;
static s32 s_CustomFxParams[50];
static AMDMAState s_DmaState;
static AMDMABuffer *s_DmaBuffers;
static OSThread s_AudioThread;
static u64 s_AudioStack[AM_STACK_BYTES / 8];
static OSMesg s_AudioFrameMsgs[8], s_AudioReplyMsgs[8], s_AudioDmaMsgs[64];
static OSMesgQueue s_AudioFrameQueue, s_AudioReplyQueue, s_AudioDmaQueue;

// The console audio task's entry: the platform never runs console thread
// bodies, so this is never called.
static void amMain(void *arg) { (void)arg; }

s32 amDmaCallback(s32 addr, s32 len, void *state) {
    (void)len;
    (void)state;
    return addr;
}

ALDMAproc amDmaNew(void *state) {
    if (!s_DmaState.initialized) {
        s_DmaState.firstUsed = nullptr;
        s_DmaState.firstFree = s_DmaBuffers;
        s_DmaState.initialized = 1;
    }
    *(AMDMAState **)state = &s_DmaState;
    return amDmaCallback;
}

OSThread *amCreateAudioManager(ALSynConfig *c) {
    c->outputRate = osAiSetFrequency(AM_OUTPUT_RATE);
    g_FrameSize = (s32)ceilf(2.0f * (f32)c->outputRate / 60.0f);
    if (g_FrameSize % 16) g_FrameSize = (g_FrameSize / 16 + 1) * 16;
    g_MinFrameSize = g_FrameSize - 16;
    g_MaxFrameSize = g_FrameSize + 53;
    c->dmaproc = amDmaNew;
    if (c->fxType == AL_FX_CUSTOM) {
        for (int i = 0; i < 50; i++) s_CustomFxParams[i] = CUSTOM_FX_PARAMS_N[i];
        c->params = s_CustomFxParams;
    }
    alInit(&s_AudioGlobals, c);

    ALHeap *hp = c->heap;
    for (int i = 0; i < AM_OUTPUT_RECORDS; i++) {
        alHeapAlloc(hp, 1, AM_OUTPUT_RECORD_BYTES);
        alHeapAlloc(hp, 1, g_MaxFrameSize * 4);
    }
    AMDMABuffer *prev = nullptr;
    for (int i = 0; i < AM_DMA_BUFFERS; i++) {
        AMDMABuffer *b = (AMDMABuffer *)alHeapAlloc(hp, 1, sizeof(AMDMABuffer));
        if (!b) break;
        b->ptr = (u8 *)alHeapAlloc(hp, 1, AM_DMA_BUFFER_BYTES);
        b->startAddr = 0;
        b->lastFrame = 0;
        b->node.next = b->node.prev = nullptr;
        if (prev) alLink(&b->node, &prev->node);
        else s_DmaBuffers = b;
        prev = b;
    }
    alHeapAlloc(hp, 1, AM_DMA_BUFFER_BYTES);
    alHeapAlloc(hp, 1, AM_CMDLIST_BYTES);
    alHeapAlloc(hp, 1, AM_CMDLIST_BYTES);

    osCreateMesgQueue(&s_AudioFrameQueue, s_AudioFrameMsgs, 8);
    osCreateMesgQueue(&s_AudioReplyQueue, s_AudioReplyMsgs, 8);
    osCreateMesgQueue(&s_AudioDmaQueue, s_AudioDmaMsgs, 64);
    osCreateThread(&s_AudioThread, 4, amMain, nullptr, (u8 *)s_AudioStack + AM_STACK_BYTES, AM_THREAD_PRIORITY);
    return &s_AudioThread;
}

void amStartAudioThread(void) { osStartThread(&s_AudioThread); }
