// The console audio library's records and calls, as the game's sound code
// was written against them: the synthesizer and its services (heap, event
// queue, links), the bank records the bank loader produces, and the audio
// command format the synthesizer writes and the PC executor runs. Records
// keep the console's field layout (pointers are 32-bit in this process).
#pragma once

#include "os.h"

// --- Audio commands -----------------------------------------------------------
// Two 32-bit words: opcode in bits 31-24 of w0, a flags byte in bits 23-16,
// a 16-bit field in bits 15-0; w1 is a process address or two 16-bit fields.
typedef struct {
    u32 w0;
    u32 w1;
} Acmd;

enum {
    A_SPNOOP = 0,
    A_ADPCM = 1,
    A_CLEARBUFF = 2,
    A_ENVMIXER = 3,
    A_LOADBUFF = 4,
    A_RESAMPLE = 5,
    A_SAVEBUFF = 6,
    A_SEGMENT = 7,
    A_SETBUFF = 8,
    A_SETVOL = 9,
    A_DMEMMOVE = 10,
    A_LOADADPCM = 11,
    A_MIXER = 12,
    A_INTERLEAVE = 13,
    A_POLEF = 14,
    A_SETLOOP = 15,
};

// Flag bits of the flags byte.
#define A_INIT 0x01
#define A_CONTINUE 0x00
#define A_LOOP 0x02
#define A_LEFT 0x02
#define A_RIGHT 0x00
#define A_VOL 0x04
#define A_RATE 0x00
#define A_AUX 0x08
#define A_MAIN 0x00

// Saved states the executor reads and writes in process memory.
typedef s16 ADPCM_STATE[16];
typedef s16 RESAMPLE_STATE[16];
typedef s16 POLEF_STATE[4];
typedef struct {
    s32 t[2];
    s32 rate[2];
    s16 tgt[2];
    s16 voldry;
    s16 volwet;
} PortEnvState;
// The envelope mixer reserves 80 bytes for its state, as on the console.
typedef s16 ENVMIX_STATE[40];

// --- Links, heap, events -------------------------------------------------------
typedef struct ALLink_s {
    struct ALLink_s *next;
    struct ALLink_s *prev;
} ALLink;

void alUnlink(ALLink *ln);
void alLink(ALLink *ln, ALLink *to);

typedef struct {
    u8 *base;
    u8 *cur;
    s32 len;
    s32 count;
} ALHeap;

void alHeapInit(ALHeap *hp, u8 *base, s32 len);
void *alHeapDBAlloc(u8 *file, s32 line, ALHeap *hp, s32 num, s32 size);
#define alHeapAlloc(hp, num, size) alHeapDBAlloc(0, 0, (hp), (num), (size))
// Reservations refused so far, process-wide (callers that cannot test every
// result compare the count before and after).
s32 alHeapRefusalCount(void);

// A client event: a type and 12 bytes of message the clients define.
typedef struct {
    s16 type;
    s16 pad;
    union {
        u8 bytes[12];
        s32 words[3];
        void *ptrs[3];
    } msg;
} ALEvent;

typedef struct {
    ALLink node;
    s32 delta;
    ALEvent evt;
} ALEventListItem;

typedef struct {
    ALLink freeList;
    ALLink allocList;
    s32 eventCount;
} ALEventQueue;

void alEvtqNew(ALEventQueue *q, ALEventListItem *items, s32 n);
s32 alEvtqNextEvent(ALEventQueue *q, ALEvent *evt);
void alEvtqPostEvent(ALEventQueue *q, ALEvent *evt, s32 delta);
void alEvtqFlushType(ALEventQueue *q, s16 type);
// Events dropped for a full queue, process-wide.
s32 alEvtqDropCount(void);

f32 alCents2Ratio(s32 cents);
void alCopy(void *src, void *dest, s32 len);

// --- Bank records ---------------------------------------------------------------
enum { AL_ADPCM_WAVE = 0, AL_RAW16_WAVE = 1 };

typedef struct {
    s32 order;
    s32 npredictors;
    s16 book[1]; // order x npredictors x 8
} ALADPCMBook;

typedef struct {
    u32 start;
    u32 end;
    u32 count;
    ADPCM_STATE state;
} ALADPCMloop;

typedef struct {
    u32 start;
    u32 end;
    u32 count;
} ALRawLoop;

typedef struct {
    ALADPCMloop *loop;
    ALADPCMBook *book;
} ALADPCMWaveInfo;

typedef struct {
    ALRawLoop *loop;
} ALRAWWaveInfo;

typedef struct {
    u8 *base;
    s32 len;
    u8 type;
    u8 flags;
    u8 pad[2];
    union {
        ALADPCMWaveInfo adpcmWave;
        ALRAWWaveInfo rawWave;
    } waveInfo;
} ALWaveTable;

typedef struct {
    s32 attackTime;
    s32 decayTime;
    s32 releaseTime;
    u8 attackVolume;
    u8 decayVolume;
    u8 pad[2];
} ALEnvelope;

typedef struct {
    u8 velocityMin;
    u8 velocityMax;
    u8 keyMin;
    u8 keyMax;
    u8 keyBase;
    s8 detune;
} ALKeyMap;

typedef struct {
    ALEnvelope *envelope;
    ALKeyMap *keyMap;
    ALWaveTable *wavetable;
    u8 samplePan;
    u8 sampleVolume;
    u8 flags;
    u8 pad;
} ALSound;

typedef struct {
    u8 volume;
    u8 pan;
    u8 priority;
    u8 flags;
    u8 tremType;
    u8 tremRate;
    u8 tremDepth;
    u8 tremDelay;
    u8 vibType;
    u8 vibRate;
    u8 vibDepth;
    u8 vibDelay;
    s16 bendRange;
    s16 soundCount;
    ALSound *soundArray[1];
} ALInstrument;

typedef struct {
    s16 instCount;
    u8 flags;
    u8 pad;
    s32 sampleRate;
    ALInstrument *percussion;
    ALInstrument *instArray[1];
} ALBank;

typedef struct {
    s16 revision;
    s16 bankCount;
    ALBank *bankArray[1];
} ALBankFile;

#define AL_BANK_VERSION 0x4231 // "B1"

// Converts a control file in place (table: its sample file). The lengths
// bound every record, array and sample the file names; a file that names
// anything outside them is logged and left unconverted.
void alBnkfNew(ALBankFile *f, u8 *table, s32 ctlLen, s32 tblLen);

// --- Synthesizer ------------------------------------------------------------------
typedef s32 (*ALDMAproc)(s32 addr, s32 len, void *state);
typedef ALDMAproc (*ALDMANew)(void *state);

enum {
    AL_FX_NONE = 0,
    AL_FX_SMALLROOM = 1,
    AL_FX_BIGROOM = 2,
    AL_FX_CHORUS = 3,
    AL_FX_FLANGE = 4,
    AL_FX_ECHO = 5,
    AL_FX_CUSTOM = 6,
};
typedef u8 ALFxId;

typedef struct {
    s32 maxVVoices;
    s32 maxPVoices;
    s32 maxUpdates;
    s32 maxFXbusses;
    ALDMANew dmaproc;
    ALHeap *heap;
    s32 outputRate;
    ALFxId fxType;
    s32 *params;
} ALSynConfig;

typedef s32 ALMicroTime;

typedef struct ALPlayer_s {
    struct ALPlayer_s *next;
    void *clientData;
    ALMicroTime (*handler)(void *);
    ALMicroTime callTime;
    s32 samplesLeft;
} ALPlayer;

struct PVoice_s;

typedef struct ALVoice_s {
    ALLink node;
    struct PVoice_s *pvoice;
    ALWaveTable *table;
    void *clientPrivate;
    s16 state;
    s16 priority;
    s16 fxBus;
    s16 unityPitch;
} ALVoice;

typedef struct {
    s16 priority;
    s16 fxBus;
    u8 unityPitch;
} ALVoiceConfig;

// Update messages of the filters (shared by the synthesizer, the voice chain
// and the effect unit).
enum {
    AL_FILTER_FREE_VOICE = 0,
    AL_FILTER_SET_SOURCE = 1,
    AL_FILTER_ADD_SOURCE = 2,
    AL_FILTER_ADD_UPDATE = 3,
    AL_FILTER_RESET = 4,
    AL_FILTER_SET_WAVETABLE = 5,
    AL_FILTER_SET_DRAM = 6,
    AL_FILTER_SET_PITCH = 7,
    AL_FILTER_SET_UNITY_PITCH = 8,
    AL_FILTER_START = 9,
    AL_FILTER_SET_STATE = 10,
    AL_FILTER_SET_VOLUME = 11,
    AL_FILTER_SET_PAN = 12,
    AL_FILTER_START_VOICE_ALT = 13,
    AL_FILTER_START_VOICE = 14,
    AL_FILTER_STOP_VOICE = 15,
    AL_FILTER_SET_FXAMT = 16,
};

typedef struct ALParam_s {
    struct ALParam_s *next;
    s32 delta;
    s16 type;
    union {
        f32 f;
        s32 i;
    } data;
    union {
        f32 f;
        s32 i;
    } moredata;
    union {
        f32 f;
        s32 i;
    } stillmoredata;
    union {
        f32 f;
        s32 i;
    } yetstillmoredata;
} ALParam;

// The start-voice form: unity after the type, then pitch, volume, pan, fxMix,
// samples and the wave table in the four data words.
typedef struct {
    struct ALParam_s *next;
    s32 delta;
    s16 type;
    s16 unity;
    f32 pitch;
    s16 volume;
    u8 pan;
    u8 fxMix;
    s32 samples;
    ALWaveTable *wave;
} ALStartParamAlt;

typedef struct {
    struct ALParam_s *next;
    s32 delta;
    s16 type;
    s16 unity;
    ALWaveTable *wave;
} ALStartParam;

struct ALFilter_s;
struct ALSave_s;
struct ALMainBus_s;
struct ALAuxBus_s;

typedef struct {
    struct ALPlayer_s *head;
    ALLink pFreeList;
    ALLink pAllocList;
    ALLink pLameList;
    s32 paramSamples;
    s32 curSamples;
    ALDMANew dma;
    ALHeap *heap;
    struct ALParam_s *paramList;
    struct ALMainBus_s *mainBus;
    struct ALAuxBus_s *auxBus;
    struct ALFilter_s *outputFilter;
    s32 numPVoices;
    s32 maxAuxBusses;
    s32 outputRate;
    s32 maxOutSamples;
} ALSynth;

typedef struct {
    ALSynth drvr;
} ALGlobals;

extern ALGlobals *alGlobals;

void alInit(ALGlobals *g, ALSynConfig *c);
void alSynNew(ALSynth *drvr, ALSynConfig *c);
// Builds the command list of outLen stereo samples into outBuf. cmdCap bounds
// the list: a frame whose commands do not fit becomes a list the executor
// rejects (a silent frame) and nothing is written past cmdCap commands.
Acmd *alAudioFrame(Acmd *cmdList, s32 *cmdLen, s16 *outBuf, s32 outLen, s32 cmdCap);

void alSynAddPlayer(ALSynth *drvr, ALPlayer *client);
s32 alSynAllocVoice(ALSynth *drvr, ALVoice *voice, ALVoiceConfig *vc);
void alSynFreeVoice(ALSynth *drvr, ALVoice *voice);
void alSynSetPriority(ALSynth *drvr, ALVoice *voice, s16 priority);
void alSynStartVoice(ALSynth *drvr, ALVoice *voice, ALWaveTable *table);
void alSynStartVoiceParams(ALSynth *drvr, ALVoice *voice, ALWaveTable *table, f32 pitch, s16 vol, u8 pan, u8 fxmix,
                           ALMicroTime t);
void alSynStopVoice(ALSynth *drvr, ALVoice *voice);
void alSynSetVol(ALSynth *drvr, ALVoice *voice, s16 vol, ALMicroTime t);
void alSynSetPitch(ALSynth *drvr, ALVoice *voice, f32 pitch);
void alSynSetPan(ALSynth *drvr, ALVoice *voice, u8 pan);
void alSynSetFXMix(ALSynth *drvr, ALVoice *voice, u8 fxmix);
struct ALFx_s *alSynAllocFX(ALSynth *drvr, s16 bus, ALSynConfig *c, ALHeap *hp);
