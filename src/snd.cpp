// Sound effects (minimal: the level module's calls are stand-ins that keep
// just enough state to be observed).
#include "snd.h"

#include "deb.h"

#include <string.h>

// Live sound-effect states of the stand-in.
#define SND_STANDIN_STATES 8

u8 g_sndBootswitchSound;

void *g_sfxBankPtr;
s32 g_SndStandinStarted;
s32 g_SndStandinStopped;
s32 g_SndStandinLastSound = -1;

static SndState sStates[SND_STANDIN_STATES];

void sndSetScalerApplyVolumeAllSfxSlot(f32) { debStandinNote("sndSetScalerApplyVolumeAllSfxSlot"); }
void sndDeactivateAllSfxByFlag_1(void) { debStandinNote("sndDeactivateAllSfxByFlag_1"); }

s32 g_SndStandinAsked[SND_STANDIN_ASKED];
s32 g_SndStandinAskedCount;

SndState *sndPlaySfx(void *, s32 sound, SndState **cell) {
    g_SndStandinLastSound = sound;
    if (g_SndStandinAskedCount < SND_STANDIN_ASKED) g_SndStandinAsked[g_SndStandinAskedCount] = sound;
    g_SndStandinAskedCount++;
    for (SndState &s : sStates) {
        if (s.playing) continue;
        s = {};
        s.playing = 1;
        s.sound = sound;
        s.pan = 64;
        g_SndStandinStarted++;
        if (cell) *cell = &s;
        return &s;
    }
    return nullptr;
}

SndPostedEvent g_SndStandinEvents[SND_STANDIN_EVENTS];
s32 g_SndStandinEventCount;
static SndState *sTestAllocated;
static bool sTestAllocatedSet;

void sndCreatePostEvent(SndState *state, s32 event, s32 value) {
    if (!state) return;
    if (g_SndStandinEventCount < SND_STANDIN_EVENTS) g_SndStandinEvents[g_SndStandinEventCount] = {state, event, value};
    g_SndStandinEventCount++;
    if (event == 4) state->pan = (u8)value;
}

SndState *sndGetAllocatedList(void) {
    if (sTestAllocatedSet) return sTestAllocated;
    SndState *head = nullptr;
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

void sndStandinSetAllocatedList(SndState *head) {
    sTestAllocated = head;
    sTestAllocatedSet = head != nullptr;
}

s32 sndGetPlayingState(SndState *state) { return state && state->playing; }

void sndDeactivate(SndState *state) {
    if (!state || !state->playing) return;
    state->playing = 0;
    g_SndStandinStopped++;
}

void sndFlushDeferredVolumes(void) { debStandinNote("sndFlushDeferredVolumes"); }

s32 portSndKillAllSfx(s32 *withVoice) {
    s32 killed = 0;
    for (SndState &s : sStates) {
        if (s.playing) killed++;
        s.playing = 0;
    }
    // The stand-in has no voices: every state counts as one that held a voice.
    if (withVoice) *withVoice = killed;
    return killed;
}
