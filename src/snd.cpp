// Sound effects (minimal: the level module's calls are stand-ins that keep
// just enough state to be observed).
#include "snd.h"

#include "deb.h"
#include "port_rollback.h"

#include <string.h>

// Live sound-effect states of the stand-in.
#define SND_STANDIN_STATES 8

u8 g_sndBootswitchSound;

void *g_sfxBankPtr;
s32 g_SndStandinStarted;
s32 g_SndStandinStopped;
// Stays -1 until the first call of sndPlaySfx.
s32 g_SndStandinLastSound = -1;

// An entry is free when its playing field is 0; sndPlaySfx takes the lowest free one.
static SndState sStates[SND_STANDIN_STATES];
// What each state was started as (a serial): a reused state is another sound.
static void *sStartedAs[SND_STANDIN_STATES];

void sndSetScalerApplyVolumeAllSfxSlot(f32) { debStandinNote("sndSetScalerApplyVolumeAllSfxSlot"); }
void sndDeactivateAllSfxByFlag_1(void) { debStandinNote("sndDeactivateAllSfxByFlag_1"); }

// Holds the first SND_STANDIN_ASKED requests. The count goes on past the array's end, so a reader
// must limit its index.
s32 g_SndStandinAsked[SND_STANDIN_ASKED];
s32 g_SndStandinAskedCount;

SndState *sndPlaySfx(void *bank, s32 sound, SndState **cell) {
    // Requests are noted before anything can fail, so one that finds no free state is counted too.
    g_SndStandinLastSound = sound;
    if (g_SndStandinAskedCount < SND_STANDIN_ASKED) g_SndStandinAsked[g_SndStandinAskedCount] = sound;
    g_SndStandinAskedCount++;
    static bool sRegistered;
    if (!sRegistered) {
        portSndStateBlock(sStates, sizeof sStates);
        sRegistered = true;
    }
    // A rollback's re-run keeps the sound its first run started.
    void *again = nullptr;
    // A hit returns before a state is taken, so neither the started count nor the serial moves.
    if (portRbSoundAgain(bank, sound, (void **)cell, &again)) return (SndState *)again;
    static uintptr_t sSerial;
    for (SndState &s : sStates) {
        if (s.playing) continue;
        s = {};
        s.playing = 1;
        s.sound = sound;
        s.pan = 64;
        // The serial is raised before use, so the first sound gets 1 and a started state never
        // holds null.
        sStartedAs[&s - sStates] = (void *)++sSerial;
        g_SndStandinStarted++;
        if (cell) *cell = &s;
        portRbSoundStarted(bank, sound, cell, &s, sStartedAs[&s - sStates]);
        return &s;
    }
    // With all eight states playing the request is dropped: no sound is cut short for it, and the
    // caller's cell is not written.
    return nullptr;
}

// The range check comes before any read, so a pointer from outside sStates is not followed. If a
// state started as serial 5 is stopped and reused as 6, asking with 5 gives 0.
int portSndStillPlays(void *state, void *sound) {
    const SndState *s = (const SndState *)state;
    if (!s || s < sStates || s >= sStates + SND_STANDIN_STATES) return 0;
    return s->playing && sStartedAs[s - sStates] == sound;
}

void portSndReown(void *state, void *owner) {
    if (owner) *(SndState **)owner = (SndState *)state;
}

void portSndStop(void *state) { sndDeactivate((SndState *)state); }

SndPostedEvent g_SndStandinEvents[SND_STANDIN_EVENTS];
s32 g_SndStandinEventCount;
static SndState *sTestAllocated;
static bool sTestAllocatedSet;

void sndCreatePostEvent(SndState *state, s32 event, s32 value) {
    if (!state) return;
    if (g_SndStandinEventCount < SND_STANDIN_EVENTS) g_SndStandinEvents[g_SndStandinEventCount] = {state, event, value};
    g_SndStandinEventCount++;
    // Event 4 sets the pan at once, keeping the low 8 bits: 300 becomes 44.
    if (event == 4) state->pan = (u8)value;
}

SndState *sndGetAllocatedList(void) {
    if (sTestAllocatedSet) return sTestAllocated;
    SndState *head = nullptr;
    // Walking down while adding at the head gives rising order: with states 1 and 4 playing, the
    // list is 1, then 4. The links are rebuilt on each call, so a list from an earlier call may be
    // out of date.
    for (s32 i = SND_STANDIN_STATES - 1; i >= 0; i--) {
        if (!sStates[i].playing) continue;
        sStates[i].next = head;
        head = &sStates[i];
    }
    return head;
}

void sndStandinResetEvents(void) {
    g_SndStandinEventCount = 0;
    sTestAllocated = nullptr;
    sTestAllocatedSet = false;
}

void sndStandinStopAll(void) {
    for (SndState &s : sStates) s.playing = 0;
}

// A null head removes the override instead of posing as an empty list.
void sndStandinSetAllocatedList(SndState *head) {
    sTestAllocated = head;
    sTestAllocatedSet = head != nullptr;
}

s32 sndGetPlayingState(SndState *state) { return state && state->playing; }

void sndDeactivate(SndState *state) {
    // A state already stopped is ignored, so each sound is counted once in g_SndStandinStopped.
    if (!state || !state->playing) return;
    state->playing = 0;
    g_SndStandinStopped++;
}

void sndFlushDeferredVolumes(void) { debStandinNote("sndFlushDeferredVolumes"); }

s32 portSndKillAllSfx(s32 *withVoice) {
    s32 killed = 0;
    // Stops made here are returned to the caller and do not raise g_SndStandinStopped.
    for (SndState &s : sStates) {
        if (s.playing) killed++;
        s.playing = 0;
    }
    // The stand-in has no voices: every state counts as one that held a voice.
    if (withVoice) *withVoice = killed;
    return killed;
}
