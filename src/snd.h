// Sound effects on the game's side (minimal: the boot-sound flag and
// stand-ins for the sound-effect calls; no sound effect plays yet). Music
// is real: audio/music.h and audio/musicmission.h.
#pragma once

#include "console/os.h"

// The boot-sound flag that the "-s" option token would set.
extern u8 g_sndBootswitchSound;

// The audio start-up, the music tracks and the mission music.
#include "audio/music.h"
#include "audio/musicmission.h"

// --- Stand-ins until the audio layer exists -----------------------------------------
// A live sound-effect state. The allocated states are linked through their
// first field; pan is the state's stereo position (0 left, 64 centre, 127
// right); a positioned sound keeps its world position for the per-tick pan.
typedef struct SndState {
    struct SndState *next;
    s32 playing;
    s32 bank;
    s32 sound;
    u8 pan;
    f32 portPanPos[3];
    s32 portPanTracked;
} SndState;

// The sound-effect bank (an opaque handle here).
extern void *g_sfxBankPtr;

void sndSetScalerApplyVolumeAllSfxSlot(f32 scale);
// Stops the sound effects of the flagged group.
void sndDeactivateAllSfxByFlag_1(void);
// Starts sound id from the bank and stores its state in *cell when given.
SndState *sndPlaySfx(void *bank, s32 sound, SndState **cell);
s32 sndGetPlayingState(SndState *state);
void sndDeactivate(SndState *state);
void sndFlushDeferredVolumes(void);
// Kills every live sound-effect state: how many, and how many held a voice.
s32 portSndKillAllSfx(s32 *withVoice);

// Posts a change to a state: event 8 sets the volume (0..32767), event 4 the
// pan (0..127). The stand-in records each event and applies the pan.
void sndCreatePostEvent(SndState *state, s32 event, s32 value);
// The first allocated state (the stand-in's live states, or the list a test
// put in place).
SndState *sndGetAllocatedList(void);

// Events posted to the stand-in since the last reset (the first
// SND_STANDIN_EVENTS kept), and the reset, which also drops a test's list.
#define SND_STANDIN_EVENTS 64
typedef struct SndPostedEvent {
    SndState *state;
    s32 event;
    s32 value;
} SndPostedEvent;
extern SndPostedEvent g_SndStandinEvents[SND_STANDIN_EVENTS];
extern s32 g_SndStandinEventCount;
void sndStandinResetEvents(void);
// Stops every live state: a test that needs free states starts from none
// (earlier tests may leave sounds playing).
void sndStandinStopAll(void);
// A test's own allocated list (null: the stand-in's live states again).
void sndStandinSetAllocatedList(SndState *head);

// Calls made to the stand-ins, for tests: sounds started and stopped.
extern s32 g_SndStandinStarted;
extern s32 g_SndStandinStopped;
// The id of the last sound asked for (-1 none).
extern s32 g_SndStandinLastSound;
// Every sound asked for since a test set the count to 0 (the first
// SND_STANDIN_ASKED kept): one frame may ask for several.
#define SND_STANDIN_ASKED 16
extern s32 g_SndStandinAsked[SND_STANDIN_ASKED];
extern s32 g_SndStandinAskedCount;
