// Sound effects and music (minimal: no music plays yet, so fades have
// nothing to advance; the level module's calls are stand-ins that keep just
// enough state to be observed).
#include "snd.h"

#include "deb.h"

#include <string.h>

// Live sound-effect states of the stand-in.
#define SND_STANDIN_STATES 8

void musicFadeTick(void) {}

u8 g_sndBootswitchSound;

// No sound banks are loaded yet, so there are no players to create.
void musicSeqPlayerInit(void) {}

void *g_sfxBankPtr;
s32 g_SndStandinStarted;
s32 g_SndStandinStopped;
s32 g_SndStandinLastSound = -1;
s32 g_SndStandinLastSequence = -1;
s32 g_musicXTrack1Fade;

static SndState sStates[SND_STANDIN_STATES];
static s32 sMissionState;

void sndSetScalerApplyVolumeAllSfxSlot(f32) { debStandinNote("sndSetScalerApplyVolumeAllSfxSlot"); }
void musicTrack1ApplySeqpVol(s32) { debStandinNote("musicTrack1ApplySeqpVol"); }
void musicTrack2ApplySeqpVol(s32) { debStandinNote("musicTrack2ApplySeqpVol"); }
void musicTrack3ApplySeqpVol(s32) { debStandinNote("musicTrack3ApplySeqpVol"); }
MusicSlotStandin g_SndStandinMusicSlots[MUSIC_SLOT_COUNT];
s32 g_SndStandinMusicSlotStarts;

void clear_all_music_slots(void) {
    debStandinNote("clear_all_music_slots");
    for (MusicSlotStandin &m : g_SndStandinMusicSlots) m = {};
}

void musicPlaySlot(s32 slot, s32 secondsStopped, s32 secondsTotal) {
    debStandinNote("musicPlaySlot");
    if (slot < 0 || slot >= MUSIC_SLOT_COUNT || g_SndStandinMusicSlots[slot].active) return;
    g_SndStandinMusicSlots[slot] = {1, secondsStopped * 60, secondsTotal * 60};
    g_SndStandinMusicSlotStarts++;
}

void musicStopSlot(s32 slot) {
    debStandinNote("musicStopSlot");
    if (slot >= MUSIC_SLOT_COUNT) return;
    for (s32 i = 0; i < MUSIC_SLOT_COUNT; i++)
        if (slot < 0 || i == slot) g_SndStandinMusicSlots[i].active = 0;
}
void reset_all_music_slots(void) { debStandinNote("reset_all_music_slots"); }

void set_missionstate_for_stage(s32) {
    debStandinNote("set_missionstate_for_stage");
    // No stage has a background track yet.
    sMissionState = 1;
}

s32 get_mission_state(void) { return sMissionState; }
void set_missionstate(s32 state) { sMissionState = state; }
void portMusicKillAll(void) { debStandinNote("portMusicKillAll"); }
void musicTrack1Play(s32 sequence) {
    debStandinNote("musicTrack1Play");
    g_SndStandinLastSequence = sequence;
}
void musicTrack1Stop(void) { debStandinNote("musicTrack1Stop"); }
void musicTrack1SaveCurrentVolumeAsTrackDefault(void) { debStandinNote("musicTrack1SaveCurrentVolumeAsTrackDefault"); }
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
