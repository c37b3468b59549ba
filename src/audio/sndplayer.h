// The sound-effect player: a client of the synthesizer with its own event
// queue, a pool of sound states and a cap on the states holding a voice.
// One bank entry starts a chain of sounds (each with its start delay, the
// last one the caller's handle); a chain may re-trigger itself to loop.
// On top: an event-queue policy against overflow (coalesce due pan/volume
// changes, evict them before dropping anything else; QV_SNDEVTQ=0 turns it
// off), a table that defers pan and volume changes made in frames where no
// game time passes, and the rollback hooks.
//
// Part of the audio library (libqv_audio, outside the rollback spans; the
// state pool is reported to rollback as a block of its own). Code:
// sndplayer.cpp; tests: tests/audio/test_sndplayer.cpp.
//
// Bad numbers are refused: a sound number outside 1..soundCount-1 (from a
// caller or from a chain's key map) returns null (the chain ends there) and
// is logged once; a key map slot past 6 plays in slot 0. Without a player
// (audio off) every call is harmless and returns null / 0.
#pragma once

#include "console/libaudio.h"

typedef struct {
    s32 maybeSndStateCount;
    s32 maxEvents;
    s32 maybeMaxSounds;
    ALHeap *heap;
} ALSeqpSfxConfig;

int portSndEvtqPolicy(void);
// The policy a QV_SNDEVTQ value gives (null: unset).
int sndEvtqPolicyFrom(const char *value);

// Flags of a state (bits 16..128 come from the key map).
enum SoundFlags {
    SOUND_FLAG_FINAL_IN_SEQUENCE = 1,
    SOUND_FLAG_LOOPED = 2,
    SOUND_FLAG_PLAYING = 4,
    SOUND_FLAG_RETRIGGER = 16,
    SOUND_FLAG_PITCH_SLIDE = 32,
};

enum SoundState {
    SOUND_STATE_NONE = 0,
    SOUND_STATE_PLAYING = 1,
    SOUND_STATE_STOPPING = 2,
    SOUND_STATE_PREEMPT = 3,
    SOUND_STATE_WAIT_VOICE = 4,
    SOUND_STATE_INIT = 5,
};

enum ALSndpMsgType_e {
    AL_SNDP_PLAY_EVT = 1,
    AL_SNDP_STOP_EVT = 2,
    AL_SNDP_PAN_EVT = 4,
    AL_SNDP_VOL_EVT = 8,
    AL_SNDP_PITCH_EVT = 16,
    AL_SNDP_API_EVT = 32,
    AL_SNDP_DECAY_EVT = 64,
    AL_SNDP_END_EVT = 128,
    AL_SNDP_FX_EVT = 256,
    AL_SNDP_PLAY_SFX_EVT = 512,
    AL_SNDP_DEACTIVATE_EVT = 1024,
    AL_SNDP_RELEASE_EVT = 2048,
    AL_SNDP_UNKNOWN_12_EVT = 4096,
};

// A playing (or waiting) sound effect. The allocated states are linked
// through `link` (newest first); `state` is the owner: the caller's handle
// variable, cleared when the sound ends.
typedef struct ALSoundState {
    ALLink link;
    ALSound *sound;
    ALVoice voice;
    f32 pitch_28;
    f32 pitch_2c;
    struct ALSoundState **state;
    s16 vol;
    u8 priority;
    s8 unk37;
    s32 unk38;
    u8 pan;
    u8 fxMix;
    u8 unk3e;
    u8 playingState;
    f32 portPanPos[3];
    s32 portPanTracked;
} ALSoundState;

// The player's event: the play-sound form carries a sound number and bank
// in place of the value. It fills the queue's event slot.
typedef struct {
    s16 type;
    s16 pad;
    ALSoundState *state;
    union {
        s32 i;
        f32 f;
    } value;
    ALBank *soundBank;
} ALSndpEvent;

typedef struct {
    ALPlayer node;
    ALEventQueue evtq;
    ALEvent nextEvent;
    ALSynth *drvr;
    ALSoundState *target;
    ALSoundState *sndState;
    s32 maxSounds;
    ALMicroTime frameTime;
    ALMicroTime nextDelta;
    ALMicroTime curTime;
} ALSndPlayer;

extern ALSndPlayer g_sndPlayer;
// Null until the player exists.
extern ALSndPlayer *g_sndPlayerPtr;
// Head of the free list.
extern ALSoundState *g_sndPlayerSoundStatePtr;
extern s16 g_sndAllocatedVoicesCount;
// The sound-effect bank the game's calls name (set when the player is made).
extern ALBank *g_sfxBankPtr;

void sndNewPlayerInit(ALSeqpSfxConfig *config);
ALMicroTime sndPlayerVoiceHandler(void *node);

ALSoundState *sndPlaySfx(ALBank *bank, s16 soundIndex, ALSoundState **handle);
ALSoundState *portSndPlaySfxPitched(ALBank *bank, s16 soundIndex, f32 pitch);
void sndCreatePostEvent(ALSoundState *state, s16 eventType, s32 value);
void sndDeactivate(ALSoundState *state);
u8 sndGetPlayingState(ALSoundState *state);
ALSoundState *sndGetAllocatedList(void);
// The next state of the allocated list (null at its end).
ALSoundState *sndNextAllocated(ALSoundState *state);
void sndDeactivateAllSfxByFlag(u8 flags);
void sndDeactivateAllSfxByFlag_1(void);
void sndDeactivateAllSfxByFlag_11(void);
void sndDeactivateAllSfxByFlag_3(void);
void sndFlushDeferredVolumes(void);
s32 portSndKillAllSfx(s32 *voices);
void sndSetSfxSlotVolume(u8 slot, u16 volume);
void sndApplyVolumeAllSfxSlot(u16 volume);
void sndSetScalerApplyVolumeAllSfxSlot(f32 scale);
u16 sndGetSfxSlotFirstNaturalVolume(void);
u16 sndGetSfxSlotNaturalVolume(u8 slot);
void sndSetPriority(ALSoundState *state, u8 priority);
// The bank sound of a sound number (null outside 1..soundCount-1).
ALSound *sndBankSound(ALBank *bank, s32 index);

// --- Tests -----------------------------------------------------------------------
// What the game asked of the player, recorded whether or not audio is up:
// every number asked for, chains started (a state came back), handles
// deactivated (a live state), and pan/volume/other changes posted through
// sndCreatePostEvent.
#define SND_TEST_EVENTS 64
#define SND_TEST_ASKED 16
typedef struct {
    ALSoundState *state;
    s32 event;
    s32 value;
} SndPostedEvent;
typedef struct {
    s32 started;
    s32 stopped;
    s32 lastSound; // -1 none
    s32 asked[SND_TEST_ASKED];
    s32 askedCount;
    SndPostedEvent events[SND_TEST_EVENTS];
    s32 eventCount;
} SndTestLog;
extern SndTestLog g_sndTestLog;
// The sound number a state plays (0 when unknown).
s32 sndTestSoundNumber(ALSoundState *state);
// The player's queue statistics and deferred entries.
s32 sndTestDeferredCount(void);
void sndTestEvtqStats(s32 *coalesced, s32 *evicted, s32 *dropped);
// Tests: forgets the player, the statistics and a set policy; every call is harmless
// again, or the tests' player comes back through g_sndTestPlayerUp when that is set.
void sndTestShutdown(void);
extern void (*g_sndTestPlayerUp)(void);
// The tests' player (built with the tests: tests/audio/snd_test_env.cpp), for
// game tests that run without audio: a player over `bank` and no
// synthesizer. Nothing serves its queue, so every sound stays waiting for a
// voice (sndGetPlayingState non-zero) and the events due now (stop, pan,
// volume) act at once.
void sndTestPlayerInit(ALSeqpSfxConfig *c, ALBank *bank);
// Sets the queue policy in place of QV_SNDEVTQ's (until the next shutdown).
void sndTestSetEvtqPolicy(int on);
// Forgets the recorded events.
void sndTestResetEvents(void);
// A test's own states (linked through link.next) as the allocated list;
// the player's own states are then lost until the next shutdown.
void sndTestSetAllocatedList(ALSoundState *head);
