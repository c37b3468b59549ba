// The audio library's compressed MIDI sequences: the reader that pulls
// events out of an inflated sequence in place, and the compressed-sequence
// player that plays one through the synthesizer with the instruments of a
// bank. Control calls only post events; the player acts on them when the
// synthesizer next calls its handler. Code: src/libzorta/audio/cseq.cpp,
// cspplayer.cpp; tests: tests/audio/test_cseq.cpp, test_csplayer.cpp.
//
// The sequence is the user's file: the reader keeps every read, every
// back-reference and every loop jump inside the data it was given; a track
// that would leave it ends with one log line ("qv: audio: music sequence
// ..."). A division of 0 is refused (no track plays).
#pragma once

#include "libaudio.h"

// --- Sequence reader ------------------------------------------------------------
#define AL_CSEQ_TRACKS 16

typedef struct {
    u32 trackOffset[AL_CSEQ_TRACKS];
    u32 division;
} ALCMidiHdr;

typedef struct {
    ALCMidiHdr *base;
    u32 validTracks;
    f32 qnpt;
    u32 lastTicks;
    u32 lastDeltaTicks;
    u32 deltaFlag;
    u8 *curLoc[AL_CSEQ_TRACKS];
    u8 *curBUPtr[AL_CSEQ_TRACKS];
    u8 curBULen[AL_CSEQ_TRACKS];
    u8 lastStatus[AL_CSEQ_TRACKS];
    u32 evtDeltaTicks[AL_CSEQ_TRACKS];
    // The end of the data the reader may touch, and a read that left it
    // (track number + 1, 0 none).
    u8 *end;
    s32 fault;
} ALCSeq;

// Sequence event types (also the player's queue types, below).
enum {
    AL_SEQ_REF_EVT = 0,
    AL_SEQ_MIDI_EVT = 1,
    AL_SEQP_MIDI_EVT = 2,
    AL_TEMPO_EVT = 3,
    AL_SEQ_END_EVT = 4,
    AL_NOTE_END_EVT = 5,
    AL_SEQP_ENV_EVT = 6,
    AL_SEQP_META_EVT = 7,
    AL_SEQP_API_EVT = 9,
    AL_SEQP_VOL_EVT = 10,
    AL_SEQP_PRIORITY_EVT = 12,
    AL_SEQP_SEQ_EVT = 13,
    AL_SEQP_BANK_EVT = 14,
    AL_SEQP_PLAY_EVT = 15,
    AL_SEQP_STOP_EVT = 16,
    AL_SEQP_STOPPING_EVT = 17,
    AL_TRACK_END = 18,
    AL_CSP_LOOPSTART = 19,
    AL_CSP_LOOPEND = 20,
    AL_CSP_NOTEOFF_EVT = 21,
    AL_TREM_OSC_EVT = 22,
    AL_VIB_OSC_EVT = 23,
};

// The message views of an ALEvent (12 bytes).
typedef struct {
    s32 ticks;
    u8 status;
    u8 byte1;
    u8 byte2;
    u8 pad;
    u32 duration;
} ALMIDIEvent;

typedef struct {
    s32 ticks;
    u8 status;
    u8 type;
    u8 len;
    u8 byte1;
    u8 byte2;
    u8 byte3;
} ALTempoEvent;

static inline ALMIDIEvent *alEvtMidi(ALEvent *e) { return (ALMIDIEvent *)e->msg.bytes; }
static inline ALTempoEvent *alEvtTempo(ALEvent *e) { return (ALTempoEvent *)e->msg.bytes; }

// Sets a reader up over len bytes of sequence data (the header is put in
// host order in place).
void alCSeqNew(ALCSeq *seq, u8 *data, s32 len);
bool __alCSeqNextDelta(ALCSeq *seq, s32 *ticks);
void alCSeqNextEvent(ALCSeq *seq, ALEvent *evt);
u8 __getTrackByte(ALCSeq *seq, u32 track);

// --- Compressed-sequence player ----------------------------------------------------
typedef struct {
    ALInstrument *instrument;
    s16 bendRange;
    u8 fxId;
    u8 pan;
    u8 priority;
    u8 vol;
    u8 fxmix;
    u8 sustain;
    f32 pitchBend;
} ALChanState;

typedef struct ALVoiceState_s {
    struct ALVoiceState_s *next;
    ALVoice voice;
    ALSound *sound;
    ALMicroTime envEndTime;
    f32 pitch;
    f32 vibrato;
    u8 envGain;
    u8 channel;
    u8 key;
    u8 velocity;
    u8 envPhase;
    u8 phase;
    u8 tremelo;
    u8 flags;
} ALVoiceState;

typedef ALMicroTime (*ALOscInit)(void **oscState, f32 *initVal, u8 oscType, u8 oscRate, u8 oscDepth, u8 oscDelay);
typedef ALMicroTime (*ALOscUpdate)(void *oscState, f32 *updateVal);
typedef void (*ALOscStop)(void *oscState);

typedef struct {
    s32 maxVoices;
    s32 maxEvents;
    u8 maxChannels;
    u8 debugFlags;
    ALHeap *heap;
    ALOscInit initOsc;
    ALOscUpdate updateOsc;
    ALOscStop stopOsc;
} ALSeqpConfig;

enum { AL_STOPPED = 0, AL_PLAYING = 1, AL_STOPPING = 2 };

typedef struct {
    ALPlayer node;
    ALSynth *drvr;
    ALCSeq *target;
    ALMicroTime curTime;
    ALBank *bank;
    s32 uspt;
    s32 nextDelta;
    s32 state;
    u16 chanMask;
    s16 vol;
    u8 maxChannels;
    u8 debugFlags;
    ALEvent nextEvent;
    ALEventQueue evtq;
    ALMicroTime frameTime;
    ALChanState *chanState;
    ALVoiceState *vAllocHead;
    ALVoiceState *vAllocTail;
    ALVoiceState *vFreeList;
    ALOscInit initOsc;
    ALOscUpdate updateOsc;
    ALOscStop stopOsc;
} ALCSPlayer;

void alCSPNew(ALCSPlayer *seqp, ALSeqpConfig *config);
void alSeqpSetBank(ALCSPlayer *seqp, ALBank *bank);
void alCSPSetSeq(ALCSPlayer *seqp, ALCSeq *seq);
void alCSPPlay(ALCSPlayer *seqp);
void alCSPStop(ALCSPlayer *seqp);
void alCSPSetVol(ALCSPlayer *seqp, s16 vol);
s32 alCSPGetState(ALCSPlayer *seqp);
