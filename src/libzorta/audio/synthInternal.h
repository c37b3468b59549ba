// Private to src/libzorta/audio and its tests: the filter records of the
// voice chain, the buses and the effect unit, the working-memory map the
// filters share, and the command writers.
//
// Folder src/libzorta/audio: the console audio library's synthesizer and
// services (synth, heap, events, links), the physical voice chain and buses
// (voice, bus), the effect unit (fx) and the bank loader (bnkf). Boundary
// header: include/console/libaudio.h. Tests: tests/audio.
#pragma once

#include "console/libaudio.h"

// Working-memory map (byte addresses in the executor's DMEM).
#define AL_RESAMPLER_OUT 0x000   // resampler out, envelope mixer in; ADPCM bytes; final interleave
#define AL_DECODER_OUT 0x140     // loader out, resampler in
#define AL_TEMP_BUF 0x280        // effect unit's chorus buffer
#define AL_MAIN_L_OUT 0x440
#define AL_MAIN_R_OUT 0x580
#define AL_AUX_L_OUT 0x6C0
#define AL_AUX_R_OUT 0x800
#define AL_MAX_RSP_SAMPLES 160

typedef Acmd *(*ALCmdHandler)(void *filter, s16 *outp, s32 outCount, s32 sampleOffset, Acmd *p);
typedef s32 (*ALSetParam)(void *filter, s32 paramID, void *param);

enum {
    AL_ADPCM = 0,
    AL_RESAMPLE = 1,
    AL_BUFFER = 2,
    AL_SAVE = 3,
    AL_ENVMIX = 4,
    AL_FX = 5,
    AL_AUXBUS = 6,
    AL_MAINBUS = 7,
};

typedef struct ALFilter_s {
    struct ALFilter_s *source;
    ALCmdHandler handler;
    ALSetParam setParam;
    s16 inp;
    s16 outp;
    s32 type;
} ALFilter;

typedef struct {
    ALFilter filter;
    ADPCM_STATE *state;
    ADPCM_STATE *lstate;
    ALRawLoop loop;
    ALWaveTable *table;
    s32 bookSize;
    ALDMAproc dma;
    void *dmaState;
    s32 sample;
    s32 lastsam;
    s32 first;
    s32 memin;
} ALLoadFilter;

typedef struct {
    ALFilter filter;
    RESAMPLE_STATE *state;
    f32 ratio;
    s32 upitch;
    f32 delta;
    s32 first;
    ALParam *ctrlList;
    ALParam *ctrlTail;
    s32 motion;
} ALResampler;

typedef struct {
    ALFilter filter;
    ENVMIX_STATE *state;
    s16 pan;
    s16 volume;
    s16 cvolL;
    s16 cvolR;
    s16 dryamt;
    s16 wetamt;
    u16 lratl;
    s16 lratm;
    s16 ltgt;
    u16 rratl;
    s16 rratm;
    s16 rtgt;
    s32 delta;
    s32 segEnd;
    s32 first;
    ALParam *ctrlList;
    ALParam *ctrlTail;
    ALFilter **sources;
    s32 motion;
} ALEnvMixer;

typedef struct ALMainBus_s {
    ALFilter filter;
    s32 sourceCount;
    s32 maxSources;
    ALFilter **sources;
} ALMainBus;

typedef struct {
    s16 fc;
    s16 fgain;
    union {
        s16 fccoef[16];
        s64 force_aligned;
    } fcvec;
    POLEF_STATE *fstate;
    s32 first;
} ALLowPass;

typedef struct {
    u32 input;
    u32 output;
    s16 ffcoef;
    s16 fbcoef;
    s16 gain;
    f32 rsinc;
    f32 rsval;
    s32 rsdelta;
    f32 rsgain;
    ALLowPass *lp;
    ALResampler *rs;
} ALDelay;

typedef s32 (*ALSetFXParam)(void *, s32, void *);

typedef struct ALFx_s {
    ALFilter filter;
    s16 *base;
    s16 *input;
    u32 length;
    ALDelay *delay;
    u8 section_count;
    ALSetFXParam paramHdl;
} ALFx;

typedef struct ALAuxBus_s {
    ALFilter filter;
    s32 sourceCount;
    s32 maxSources;
    ALFilter **sources;
    ALFx *fx;
} ALAuxBus;

typedef struct ALSave_s {
    ALFilter filter;
    s32 dramout;
    s32 first;
} ALSave;

typedef struct PVoice_s {
    ALLink node;
    ALVoice *vvoice;
    ALFilter *channelKnob;
    ALLoadFilter decoder;
    ALResampler resampler;
    ALEnvMixer envmixer;
    s32 offset;
} PVoice;

// 128 equal-power gains: entry i = round(32767 cos(i pi / 254)).
extern const s16 eqpower[128];

// The custom effect's parameter table (6 sections, delay line of 6400).
extern const s32 CUSTOM_FX_PARAMS_N[50];

void alFilterNew(ALFilter *f, ALCmdHandler h, ALSetParam s, s32 type);
void alLoadNew(ALLoadFilter *f, ALDMANew dmaNew, ALHeap *hp);
void alResampleNew(ALResampler *r, ALHeap *hp);
void alEnvmixerNew(ALEnvMixer *e, ALHeap *hp);
void alAuxBusNew(ALAuxBus *m, void *sources, s32 maxSources);
void alMainBusNew(ALMainBus *m, void *sources, s32 maxSources);
void alSaveNew(ALSave *f);
void alFxNew(ALFx *r, ALSynConfig *c, ALHeap *hp);

Acmd *alAdpcmPull(void *f, s16 *outp, s32 outCount, s32 sampleOffset, Acmd *p);
Acmd *alRaw16Pull(void *f, s16 *outp, s32 outCount, s32 sampleOffset, Acmd *p);
// Starts each frame's list: the loaders' copies of wave-table ends (voice.cpp)
// are read when the list runs, so they last one frame.
void alLoadStageReset(void);
Acmd *alResamplePull(void *f, s16 *outp, s32 outCount, s32 sampleOffset, Acmd *p);
Acmd *alEnvmixerPull(void *f, s16 *outp, s32 outCount, s32 sampleOffset, Acmd *p);
Acmd *alAuxBusPull(void *f, s16 *outp, s32 outCount, s32 sampleOffset, Acmd *p);
Acmd *alMainBusPull(void *f, s16 *outp, s32 outCount, s32 sampleOffset, Acmd *p);
Acmd *alSavePull(void *f, s16 *outp, s32 outCount, s32 sampleOffset, Acmd *p);
Acmd *alFxPull(void *f, s16 *outp, s32 outCount, s32 sampleOffset, Acmd *p);

s32 alLoadParam(void *f, s32 paramID, void *param);
s32 alResampleParam(void *f, s32 paramID, void *param);
s32 alEnvmixerParam(void *f, s32 paramID, void *param);
s32 alAuxBusParam(void *f, s32 paramID, void *param);
s32 alMainBusParam(void *f, s32 paramID, void *param);
s32 alSaveParam(void *f, s32 paramID, void *param);
s32 alFxParam(void *f, s32 paramID, void *param);

// The synthesizer's services to its filters.
void __freeParam(ALParam *param);
ALParam *__allocParam(void);
s32 __timeToSamples(ALSynth *drvr, s32 micros);

// --- Command writers ------------------------------------------------------------------
// Every command goes through aEmit, which never writes at or past the end of
// the frame's list: a frame that does not fit is marked and rejected whole.
extern Acmd *__alCmdEnd;
extern s32 __alCmdOverflow;

static inline Acmd *aEmit(Acmd *p, u32 w0, u32 w1) {
    if (p >= __alCmdEnd) {
        __alCmdOverflow = 1;
        return p;
    }
    p->w0 = w0;
    p->w1 = w1;
    return p + 1;
}

static inline u32 aAddr(const void *a) { return (u32)(uintptr_t)a; }
static inline u32 aOp(u32 op, u32 flags, u32 low) { return op << 24 | (flags & 0xFF) << 16 | (low & 0xFFFF); }

static inline Acmd *aSegment(Acmd *p) { return aEmit(p, aOp(A_SEGMENT, 0, 0), 0); }
static inline Acmd *aClearBuffer(Acmd *p, u32 d, u32 n) { return aEmit(p, A_CLEARBUFF << 24 | (d & 0xFFFFFF), n); }
static inline Acmd *aSetBuffer(Acmd *p, u32 flags, u32 in, u32 out, u32 count) {
    return aEmit(p, aOp(A_SETBUFF, flags, in), (out & 0xFFFF) << 16 | (count & 0xFFFF));
}
static inline Acmd *aLoadBuffer(Acmd *p, const void *src) { return aEmit(p, aOp(A_LOADBUFF, 0, 0), aAddr(src)); }
static inline Acmd *aSaveBuffer(Acmd *p, const void *dst) { return aEmit(p, aOp(A_SAVEBUFF, 0, 0), aAddr(dst)); }
static inline Acmd *aADPCMdec(Acmd *p, u32 flags, const void *state) {
    return aEmit(p, aOp(A_ADPCM, flags, 0), aAddr(state));
}
static inline Acmd *aResample(Acmd *p, u32 flags, u32 pitch, const void *state) {
    return aEmit(p, aOp(A_RESAMPLE, flags, pitch), aAddr(state));
}
static inline Acmd *aEnvMixer(Acmd *p, u32 flags, const void *state) {
    return aEmit(p, aOp(A_ENVMIXER, flags, 0), aAddr(state));
}
static inline Acmd *aSetVolume(Acmd *p, u32 flags, s32 v, u32 w1) { return aEmit(p, aOp(A_SETVOL, flags, (u32)v), w1); }
static inline Acmd *aDMEMMove(Acmd *p, u32 src, u32 dst, u32 count) {
    return aEmit(p, aOp(A_DMEMMOVE, 0, src & 0xFFF), (dst & 0xFFF) << 16 | (count & 0xFFFF));
}
static inline Acmd *aLoadADPCM(Acmd *p, u32 count, const void *src) {
    return aEmit(p, A_LOADADPCM << 24 | (count & 0xFFFFFF), aAddr(src));
}
static inline Acmd *aMix(Acmd *p, s32 gain, u32 in, u32 out) {
    return aEmit(p, aOp(A_MIXER, 0, (u32)gain), (in & 0xFFF) << 16 | (out & 0xFFF));
}
static inline Acmd *aInterleave(Acmd *p, u32 l, u32 r) {
    return aEmit(p, aOp(A_INTERLEAVE, 0, 0), (l & 0xFFF) << 16 | (r & 0xFFF));
}
static inline Acmd *aPoleFilter(Acmd *p, u32 flags, s32 gain, const void *state) {
    return aEmit(p, aOp(A_POLEF, flags, (u32)gain), aAddr(state));
}
static inline Acmd *aSetLoop(Acmd *p, const void *state) { return aEmit(p, aOp(A_SETLOOP, 0, 0), aAddr(state)); }
