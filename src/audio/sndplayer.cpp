// The sound-effect player (see sndplayer.h).
#include "sndplayer.h"

#include "deb.h"
#include "port_console.h"
#include "port_net.h"
#include "port_rollback.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// What the level and the menus tell the deferral (no game time passes in
// this frame, controls locked, the pause menu holds the game).
extern s32 g_ClockTimer;
s32 lvlGetControlsLockedFlag(void);
s32 checkGamePaused(void);

// A thirtieth of a second in microseconds. Chain delays, voice retries and pitch slides count in
// this unit, while the heartbeat uses the frameTime of 33000 set in playerInit.
#define SND_FRAME_US 33333
#define SND_SLOTS 7
#define SND_DEFERRED_MAX 32
// Single-sound types (play, pitch, decay, end, play-sound); all others walk
// the chain.
#define SND_SINGLE_TYPES 0x2D1

ALSndPlayer g_sndPlayer;
// Set as the last step of playerInit, so a null pointer means there is no usable player:
// sndPlaySfx then returns null and the event calls return without posting.
ALSndPlayer *g_sndPlayerPtr;
// Head of the free list, linked through link.next only. sndSetupSound takes from it and
// sndUnlinkClearSound gives back.
ALSoundState *g_sndPlayerSoundStatePtr;
s16 g_sndAllocatedVoicesCount;
ALBank *g_sfxBankPtr;
SndTestLog g_sndTestLog = {0, 0, -1, {}, 0, {}, 0};

// The allocated list: next = head (newest), prev = tail (oldest).
static ALLink s_AllocList;
static s32 s_StateCount;

// The volumes as the game asked for them, before g_sndSfxVolumeScale. They are kept apart from the
// scaled ones so that a change of scale starts from the unscaled value and does not multiply an
// earlier result.
static u16 g_sndSfxSlotNaturalVolume[SND_SLOTS] = {0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF};
static s16 g_sndSfxSlotVolume[SND_SLOTS] = {0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF};
static f32 g_sndSfxVolumeScale = 1.0f;

// Three parallel arrays: index i holds one held-back pan or volume event, valid for i below
// s_DeferredVolCount. A state has at most one entry per type, because sndCreatePostEvent
// overwrites an existing one.
static ALSoundState *s_DeferredVolState[SND_DEFERRED_MAX];
static s16 s_DeferredVolType[SND_DEFERRED_MAX];
static s32 s_DeferredVolValue[SND_DEFERRED_MAX];
static s32 s_DeferredVolCount;

static s32 s_EvtqCoalesced, s_EvtqEvicted, s_EvtqFullPosts;
// The tests' player has no synthesizer to serve its queue (see sndTestPlayerInit).
static bool s_NoSynth;
static void sndHandleEvent(ALSndPlayer *p, ALEvent *evt);
static bool s_BadNumberLogged, s_ExhaustedLogged, s_StuckLogged;

// view() and makeEvent read and write a player event inside an ALEvent's storage, so a larger
// ALSndpEvent would write past the queue item.
static_assert(sizeof(ALSndpEvent) <= sizeof(ALEvent), "a player event fills the queue's slot");

// Only a value that begins with '0' turns the policy off; an unset or empty variable leaves it on.
int sndEvtqPolicyFrom(const char *value) { return !(value && value[0] == '0'); }

// Read once (-1: not yet).
static int s_EvtqPolicy = -1;

int portSndEvtqPolicy(void) {
    if (s_EvtqPolicy < 0) s_EvtqPolicy = sndEvtqPolicyFrom(getenv("QV_SNDEVTQ"));
    return s_EvtqPolicy;
}

// --- Events ----------------------------------------------------------------------

static ALEvent makeEvent(s16 type, ALSoundState *state, s32 value) {
    // Zeroing the whole event first leaves soundBank null for the types that do not set it.
    ALEvent e = {};
    ALSndpEvent *se = (ALSndpEvent *)&e;
    se->type = type;
    se->state = state;
    se->value.i = value;
    return e;
}

static ALEvent makePitchEvent(ALSoundState *state, f32 pitch) {
    ALEvent e = makeEvent(AL_SNDP_PITCH_EVT, state, 0);
    ((ALSndpEvent *)&e)->value.f = pitch;
    return e;
}

static ALSndpEvent *view(ALEvent *e) { return (ALSndpEvent *)e; }

// Items due now: the head and those after it with delta 0.
static ALEventListItem *firstDueOfType(ALEventQueue *q, s16 type, ALSoundState *state, bool anyState) {
    bool first = true;
    for (ALLink *ln = q->allocList.next; ln; ln = ln->next) {
        ALEventListItem *it = (ALEventListItem *)ln;
        if (!first && it->delta != 0) break;
        first = false;
        if (it->evt.type == type && (anyState || view(&it->evt)->state == state)) return it;
    }
    return nullptr;
}

// Unlinks a queued item and hands its delta to the item after it, so that later events keep their
// times. With deltas 5, 3, 4, removing the middle item leaves 5, 7, and the last one still comes
// at 12.
static void returnItem(ALEventQueue *q, ALEventListItem *it) {
    ALLink *next = it->node.next;
    if (next) ((ALEventListItem *)next)->delta += it->delta;
    alUnlink(&it->node);
    alLink(&it->node, &q->freeList);
    q->eventCount--;
}

// Counts the queue and the live states for the log. The 4096 and 512 limits end the walk even if a
// list loops back on itself. The heartbeat may sit in nextEvent, already fetched, or still in the
// queue, so both places are looked at.
static void printCensus(ALSndPlayer *p) {
    s32 queued = 0, dueNow = 0, pan = 0, vol = 0, play = 0, decay = 0, stop = 0, end = 0, other = 0;
    bool heartbeat = p->nextEvent.type == AL_SNDP_API_EVT, due = true;
    for (ALLink *ln = p->evtq.allocList.next; ln && queued < 4096; ln = ln->next) {
        ALEventListItem *it = (ALEventListItem *)ln;
        if (queued > 0 && it->delta != 0) due = false;
        if (due) dueNow++;
        queued++;
        switch (it->evt.type) {
        case AL_SNDP_PAN_EVT: pan++; break;
        case AL_SNDP_VOL_EVT: vol++; break;
        case AL_SNDP_PLAY_EVT: play++; break;
        case AL_SNDP_DECAY_EVT: decay++; break;
        case AL_SNDP_STOP_EVT: stop++; break;
        case AL_SNDP_END_EVT: end++; break;
        case AL_SNDP_API_EVT: heartbeat = true; break;
        default: other++; break;
        }
    }
    s32 live = 0, voiced = 0, waiting = 0;
    for (ALLink *ln = s_AllocList.next; ln && live < 512; ln = ln->next) {
        ALSoundState *s = (ALSoundState *)ln;
        live++;
        if (s->unk3e & SOUND_FLAG_PLAYING) voiced++;
        if (s->playingState == SOUND_STATE_WAIT_VOICE) waiting++;
    }
    printf("qv: snd: evtq FULL - %d queued (%d due now) | pan %d vol %d play %d decay %d stop %d end %d other %d | "
           "states %d live, %d voiced, %d waiting for a voice (%d of %d voices) | heartbeat %s | coalesced %d "
           "evicted %d dropped %d\n",
           queued, dueNow, pan, vol, play, decay, stop, end, other, live, voiced, waiting, g_sndAllocatedVoicesCount,
           p->maxSounds, heartbeat ? "alive" : "LOST", s_EvtqCoalesced, s_EvtqEvicted, s_EvtqFullPosts);
    fflush(stdout);
}

// Every post goes through here. With the policy on, a pan or volume event for now overwrites the
// value of a due one of the same type and state, so repeated updates use one queue item. Other
// events, when no item is free, take the place of a due pan event or, failing that, a due volume
// event. A new immediate pan or volume event does not evict anything.
static void portSndPostEvent(ALEventQueue *q, ALEvent *evt, s32 delay) {
    ALSndpEvent *se = view(evt);
    // Without a synthesizer nothing drains the queue, so immediate events are applied on the spot.
    // Play events and the heartbeat are still queued.
    if (s_NoSynth && delay == 0 && se->type != AL_SNDP_PLAY_EVT && se->type != AL_SNDP_API_EVT) {
        sndHandleEvent(&g_sndPlayer, evt);
        return;
    }
    if (portSndEvtqPolicy()) {
        if (delay == 0 && se->state && (se->type == AL_SNDP_PAN_EVT || se->type == AL_SNDP_VOL_EVT)) {
            ALEventListItem *same = firstDueOfType(q, se->type, se->state, false);
            if (same) {
                view(&same->evt)->value = se->value;
                s_EvtqCoalesced++;
                return;
            }
        } else if (!q->freeList.next) {
            // The order matters: a volume event is given up only when no pan event is due.
            static const s16 kVictims[] = {AL_SNDP_PAN_EVT, AL_SNDP_VOL_EVT};
            for (s16 victim : kVictims) {
                ALEventListItem *it = firstDueOfType(q, victim, nullptr, true);
                if (!it) continue;
                returnItem(q, it);
                s_EvtqEvicted++;
                break;
            }
        }
    }
    if (!q->freeList.next) {
        // The counter is tested before it is raised, so posts 1 to 4 that find the queue full
        // print the census, then post 257, 513 and so on.
        if (s_EvtqFullPosts <= 3 || s_EvtqFullPosts % 256 == 0) printCensus(&g_sndPlayer);
        s_EvtqFullPosts++;
    }
    // With no free item left, the library's post drops the event.
    alEvtqPostEvent(q, evt, delay);
}

static void post(ALEvent e, s32 delay) { portSndPostEvent(&g_sndPlayer.evtq, &e, delay); }

// Removes every queued event of the state whose type is in the mask.
static void sndRemoveEvents(ALEventQueue *q, ALSoundState *state, u16 mask) {
    ALLink *ln = q->allocList.next;
    while (ln) {
        // Read before returnItem, which relinks the node into the free list and changes its next
        // pointer.
        ALLink *next = ln->next;
        ALEventListItem *it = (ALEventListItem *)ln;
        if (view(&it->evt)->state == state && (it->evt.type & mask)) returnItem(q, it);
        ln = next;
    }
}

// Drops the state's deferred entries: the last entry moves into each freed place.
static void portSndDropDeferred(ALSoundState *state) {
    for (s32 i = 0; i < s_DeferredVolCount;) {
        // The index moves on only when the entry stays. After a removal the entry moved into place
        // i has not been looked at yet.
        if (s_DeferredVolState[i] != state) {
            i++;
            continue;
        }
        s_DeferredVolCount--;
        s_DeferredVolState[i] = s_DeferredVolState[s_DeferredVolCount];
        s_DeferredVolType[i] = s_DeferredVolType[s_DeferredVolCount];
        s_DeferredVolValue[i] = s_DeferredVolValue[s_DeferredVolCount];
    }
}

// --- Bank data ---------------------------------------------------------------------

static ALInstrument *sfxInstrument(ALBank *bank) {
    if (!bank) bank = g_sfxBankPtr;
    if (!bank || bank->instCount < 1) return nullptr;
    return bank->instArray[0];
}

// Valid numbers run from 1 to soundCount - 1, as 0 marks the end of a chain. A sound without an
// envelope, key map or wavetable is refused here because the code further on reads all three
// without checking.
ALSound *sndBankSound(ALBank *bank, s32 index) {
    ALInstrument *inst = sfxInstrument(bank);
    if (!inst || index < 1 || index >= inst->soundCount) return nullptr;
    ALSound *s = inst->soundArray[index];
    return s && s->envelope && s->keyMap && s->wavetable ? s : nullptr;
}

static void badNumber(s32 index) {
    if (s_BadNumberLogged) return;
    s_BadNumberLogged = true;
    portConLogf("qv: snd: sound number %d is not in the sound-effect bank; nothing plays\n", index);
}

// The bank's key map fields carry chain data. The top two bits of keyMin are bits 8 and 9 of the
// next sound's number: keyMin 0x43 with velocityMin 5 gives 5 + 256 = 261. A result of 0 ends the
// chain.
static s32 nextNumber(const ALKeyMap *k) { return k->velocityMin + ((k->keyMin >> 6) << 8); }

// The low six bits of keyMin choose the volume slot, so keyMin 0x43 is slot 3. Values of 7 and
// above fall back to slot 0, which keeps the index inside the slot arrays.
static s32 slotOf(const ALSound *s) {
    s32 slot = s->keyMap->keyMin & 0x3F;
    return slot < SND_SLOTS ? slot : 0;
}

// --- Synthesizer values -------------------------------------------------------------

static s16 stateVolume(ALSoundState *s, u8 envVolume) {
    s64 v = ((s64)s->vol * s->sound->sampleVolume * envVolume) / 16129;
    v = v * g_sndSfxSlotVolume[slotOf(s->sound)] / 32767 - 1;
    return (s16)(v < 0 ? 0 : v);
}

// Both pans are centred on 64, so one 64 is taken off: 64 and 64 give 64, while 127 and 100 give
// 163, which is clamped to 127.
static u8 statePan(ALSoundState *s) {
    s32 p = s->pan + s->sound->samplePan - 64;
    return (u8)(p < 0 ? 0 : p > 127 ? 127 : p);
}

// The low four bits of keyMax are the sound's own effect mix and are added to the state's. A sum
// of 15 gives 120; 16 gives 128 and is clamped to 127.
static u8 stateFx(ALSoundState *s) {
    s32 m = (s->fxMix + (s->sound->keyMap->keyMax & 15)) * 8;
    return (u8)(m > 127 ? 127 : m);
}

// Envelope times shrink as the pitch rises, in step with the faster sample: 10000 at a total pitch
// of 2.0 becomes 5000.
static ALMicroTime envTime(ALSoundState *s, s32 t) { return (ALMicroTime)((f32)t / s->pitch_28 / s->pitch_2c); }

static bool voiced(ALSoundState *s) { return (s->unk3e & SOUND_FLAG_PLAYING) != 0; }

static void setVolume(ALSoundState *s, u8 envVolume, ALMicroTime ramp) {
    if (voiced(s)) alSynSetVol(g_sndPlayer.drvr, &s->voice, stateVolume(s, envVolume), ramp);
}

// --- States ---------------------------------------------------------------------------

static ALSoundState *sndSetupSound(ALSound *sound) {
    ALSoundState *s = g_sndPlayerSoundStatePtr;
    if (!s) return nullptr;
    g_sndPlayerSoundStatePtr = (ALSoundState *)s->link.next;
    s->link.prev = nullptr;
    s->link.next = s_AllocList.next;
    if (s_AllocList.next) s_AllocList.next->prev = &s->link;
    else s_AllocList.prev = &s->link;
    s_AllocList.next = &s->link;

    const ALKeyMap *k = sound->keyMap;
    // A decayTime of -1 marks a looped sound. It gets priority 65 instead of 64 and has no decay
    // step of its own.
    bool looped = sound->envelope->decayTime == -1;
    s->playingState = SOUND_STATE_INIT;
    // Voice retries left before handlePlay tries to take a voice from another sound.
    s->unk38 = 2;
    s->sound = sound;
    s->pitch_2c = 1.0f;
    s->priority = (u8)(64 + (looped ? 1 : 0));
    s->state = nullptr;
    // The high four bits of keyMax are the sound's flags; the low four are the mix read by
    // stateFx.
    s->unk3e = k->keyMax & 0xF0;
    // Key 60 is the natural pitch: 60 * 100 - 6000 = 0 cents, a ratio of 1.0, and key 72 gives
    // 1200 cents, or 2.0. For a sliding sound detune is the step of the slide, so it is left out
    // of the base pitch.
    s32 cents = k->keyBase * 100 - 6000;
    if (!(s->unk3e & SOUND_FLAG_PITCH_SLIDE)) cents += k->detune;
    s->pitch_28 = alCents2Ratio(cents);
    if (looped) s->unk3e |= SOUND_FLAG_LOOPED;
    s->portPanTracked = 0;
    s->pan = 64;
    s->fxMix = 0;
    s->vol = 0x7FFF;
    return s;
}

static void sndUnlinkClearSound(ALSoundState *s) {
    ALLink *ln = &s->link;
    // The ends of the list hold null and do not point back to s_AllocList, so removing the first
    // or last state has to move the head or tail here.
    if (ln->prev) ln->prev->next = ln->next;
    else s_AllocList.next = ln->next;
    if (ln->next) ln->next->prev = ln->prev;
    else s_AllocList.prev = ln->prev;
    ln->prev = nullptr;
    if (s_NoSynth && g_sndPlayerSoundStatePtr) {
        // The tests' player stops at once where the real one stops a frame
        // later: it hands a freed state out last, so a caller still holding
        // it sees it freed rather than replaced by the next sound.
        ALLink *tail = &g_sndPlayerSoundStatePtr->link;
        while (tail->next) tail = tail->next;
        ln->next = nullptr;
        tail->next = ln;
        return;
    }
    ln->next = g_sndPlayerSoundStatePtr ? &g_sndPlayerSoundStatePtr->link : nullptr;
    g_sndPlayerSoundStatePtr = s;
}

// Frees a state at once, with its voice if it has one. The check for SOUND_STATE_NONE makes a
// second call do nothing, which keeps a state from entering the free list twice and the voice
// count from dropping twice.
static void sndDisposeSound(ALSoundState *s) {
    if (s->playingState == SOUND_STATE_NONE) return;
    if (voiced(s)) {
        alSynStopVoice(g_sndPlayer.drvr, &s->voice);
        alSynFreeVoice(g_sndPlayer.drvr, &s->voice);
        g_sndAllocatedVoicesCount--;
    }
    sndUnlinkClearSound(s);
    s->unk3e &= (u8)~SOUND_FLAG_PLAYING;
    s->playingState = SOUND_STATE_NONE;
    // The owner's handle is cleared only if it still points here. A retriggered sound passes the
    // same handle on to its successor, and that newer value must survive the end of the older
    // state.
    if (s->state && *s->state == s) *s->state = nullptr;
    s->state = nullptr;
    // The state may be handed out again at once, so events and deferred entries left over from the
    // old sound must not reach the new one.
    sndRemoveEvents(&g_sndPlayer.evtq, s, 0xFFFF);
    portSndDropDeferred(s);
}

// Fades a sound out over its release time and leaves an end event to free it. With a release time
// of 0 it is freed now, so the caller must not use the state afterwards.
static void sndRelease(ALSoundState *s) {
    // A decay event still waiting would raise the volume again in the middle of the fade.
    sndRemoveEvents(&g_sndPlayer.evtq, s, AL_SNDP_DECAY_EVT);
    ALMicroTime t = envTime(s, s->sound->envelope->releaseTime);
    if (voiced(s)) alSynSetVol(g_sndPlayer.drvr, &s->voice, 0, t);
    if (t != 0) {
        post(makeEvent(AL_SNDP_END_EVT, s, 0), t);
        // In this state neither isPlaying nor isWaiting holds, so a second stop does not restart
        // the fade.
        s->playingState = SOUND_STATE_STOPPING;
    } else {
        sndDisposeSound(s);
    }
}

static bool isPlaying(ALSoundState *s) { return s->playingState == SOUND_STATE_PLAYING; }
static bool isWaiting(ALSoundState *s) {
    return s->playingState == SOUND_STATE_WAIT_VOICE || s->playingState == SOUND_STATE_INIT;
}

// Posts the next step of a slide one frame ahead. Applying that pitch event calls this again, so
// the steps multiply: a detune of 100 cents doubles the pitch after 12 frames. The chain of events
// ends when sndDisposeSound removes the one that is queued.
static void slidePitch(ALSoundState *s) {
    post(makePitchEvent(s, alCents2Ratio(s->sound->keyMap->detune) * s->pitch_2c), SND_FRAME_US);
}

// Tries to give a waiting state a voice. On failure the state first waits, then takes the voice of
// an older sound, and is freed if neither works. A play event for a state that is already playing
// or stopping is ignored.
static void handlePlay(ALSndPlayer *p, ALSoundState *s, ALEvent *evt) {
    if (!isWaiting(s)) return;
    bool retrigger = (s->unk3e & SOUND_FLAG_RETRIGGER) != 0;
    s32 got = 0;
    // A state with the retrigger flag may ask the synthesizer even when maxSounds is reached.
    if (g_sndAllocatedVoicesCount < p->maxSounds || retrigger) {
        ALVoiceConfig vc = {s->priority, 0, 0};
        got = alSynAllocVoice(p->drvr, &s->voice, &vc);
    }
    if (got) {
        const ALEnvelope *env = s->sound->envelope;
        s->unk3e |= SOUND_FLAG_PLAYING;
        alSynStartVoice(p->drvr, &s->voice, s->sound->wavetable);
        s->playingState = SOUND_STATE_PLAYING;
        g_sndAllocatedVoicesCount++;
        // The voice is set to 0 without a ramp first, so that the attack climbs from silence to
        // attackVolume. The decay event is timed for the end of that ramp.
        alSynSetVol(p->drvr, &s->voice, 0, 0);
        ALMicroTime attack = envTime(s, env->attackTime);
        alSynSetVol(p->drvr, &s->voice, stateVolume(s, env->attackVolume), attack);
        alSynSetPan(p->drvr, &s->voice, statePan(s));
        alSynSetPitch(p->drvr, &s->voice, s->pitch_28 * s->pitch_2c);
        alSynSetFXMix(p->drvr, &s->voice, stateFx(s));
        post(makeEvent(AL_SNDP_DECAY_EVT, s, 0), attack);
        return;
    }
    // Looped and retriggering sounds keep asking every frame. Others have two retries: unk38 goes
    // 2, 1, 0, and the third failure moves on to the steps below.
    if ((s->unk3e & SOUND_FLAG_LOOPED) || retrigger || s->unk38 > 0) {
        s->playingState = SOUND_STATE_WAIT_VOICE;
        s->unk38--;
        portSndPostEvent(&p->evtq, evt, SND_FRAME_US);
        return;
    }
    // The player is under its own limit, so the synthesizer itself refused the voice and taking
    // one from another sound is not tried.
    if (g_sndAllocatedVoicesCount < p->maxSounds) {
        sndDisposeSound(s);
        return;
    }
    // Walks from the tail, so the oldest one-shot sound with a voice is chosen. Looped and
    // retriggering sounds are passed over, as are those already giving up their voice to another
    // state.
    for (ALLink *ln = s_AllocList.prev; ln; ln = ln->prev) {
        ALSoundState *o = (ALSoundState *)ln;
        if (!voiced(o) || (o->unk3e & (SOUND_FLAG_LOOPED | SOUND_FLAG_RETRIGGER)) ||
            o->playingState == SOUND_STATE_PREEMPT)
            continue;
        // The victim fades for 1000 microseconds and is freed at that point; this state's play
        // event comes at 1001, after the voice is back. The retry count starts again at 2 for that
        // attempt.
        post(makeEvent(AL_SNDP_END_EVT, o, 0), 1000);
        o->playingState = SOUND_STATE_PREEMPT;
        alSynSetVol(p->drvr, &o->voice, 0, 1000);
        s->unk38 = 2;
        portSndPostEvent(&p->evtq, evt, 1001);
        return;
    }
    sndDisposeSound(s);
}

// Applies one event to one state.
static void applyEvent(ALSndPlayer *p, ALSoundState *s, s16 type, ALEvent *evt) {
    ALSndpEvent *se = view(evt);
    const ALEnvelope *env = s->sound->envelope;
    switch (type) {
    case AL_SNDP_PLAY_EVT: handlePlay(p, s, evt); break;
    // sndHandleEvent turns a stop into this type for the rest of the chain. It ends looped members
    // only; one-shot members run out by themselves.
    case AL_SNDP_UNKNOWN_12_EVT:
        if (!(s->unk3e & SOUND_FLAG_LOOPED)) break;
        [[fallthrough]];
    case AL_SNDP_STOP_EVT:
    case AL_SNDP_DEACTIVATE_EVT:
        if (isPlaying(s)) sndRelease(s);
        else if (isWaiting(s)) sndDisposeSound(s);
        break;
    case AL_SNDP_PAN_EVT:
        // The value is stored even without a voice, because handlePlay reads it when the voice
        // starts. Volume, mix and pitch work the same way.
        s->pan = (u8)se->value.i;
        if (isPlaying(s)) alSynSetPan(p->drvr, &s->voice, statePan(s));
        break;
    case AL_SNDP_VOL_EVT:
        s->vol = (s16)se->value.i;
        if (isPlaying(s)) setVolume(s, env->decayVolume, 1000);
        break;
    case AL_SNDP_FX_EVT:
        s->fxMix = (u8)se->value.i;
        if (isPlaying(s)) alSynSetFXMix(p->drvr, &s->voice, stateFx(s));
        break;
    case AL_SNDP_PITCH_EVT:
        s->pitch_2c = se->value.f;
        if (isPlaying(s)) alSynSetPitch(p->drvr, &s->voice, s->pitch_28 * s->pitch_2c);
        if (s->unk3e & SOUND_FLAG_PITCH_SLIDE) slidePitch(s);
        break;
    case AL_SNDP_DECAY_EVT:
        // A looped sound holds its level until it is stopped; its decayTime of -1 must not be used
        // as a time.
        if (s->unk3e & SOUND_FLAG_LOOPED) break;
        setVolume(s, env->decayVolume, envTime(s, env->decayTime));
        post(makeEvent(AL_SNDP_STOP_EVT, s, 0), envTime(s, env->decayTime));
        if (s->unk3e & SOUND_FLAG_PITCH_SLIDE) slidePitch(s);
        break;
    case AL_SNDP_END_EVT: sndDisposeSound(s); break;
    // Does not end the sound: it moves the volume to its current target over the release time.
    // sndSetSfxSlotVolume posts it so that playing sounds take up a new slot volume.
    case AL_SNDP_RELEASE_EVT:
        if (isPlaying(s)) setVolume(s, env->decayVolume, envTime(s, env->releaseTime));
        break;
    case AL_SNDP_PLAY_SFX_EVT:
        // Starts the sound again with the same handle. That call posts the next event of this
        // type, so the repeat goes on until the flag is cleared, as sndDeactivate does.
        if (s->unk3e & SOUND_FLAG_RETRIGGER) sndPlaySfx(se->soundBank, (s16)se->value.i, s->state);
        break;
    default: break;
    }
}

// Applies an event to the state and, unless the type is a single one, to the rest of its chain. A
// handle points to the final and newest member, so the walk runs towards older ones and stops at
// the next final flag, where another sound begins. With B2, B1, A2, A1 in the list, an event for
// B2 reaches B2 and B1 and stops at A2.
static void sndHandleEvent(ALSndPlayer *p, ALEvent *evt) {
    ALSoundState *s = view(evt)->state;
    // A freed state's links belong to the free list: an event that finds one
    // (a stale handle, or the already-fetched next event) does nothing.
    if (!s || !s->sound || s->playingState == SOUND_STATE_NONE) return;
    s16 type = evt->type;
    for (;;) {
        // Read before the event is applied, since that may free the state and put its link in the
        // free list.
        ALSoundState *next = (ALSoundState *)s->link.next;
        applyEvent(p, s, type, evt);
        if (type & SND_SINGLE_TYPES) return;
        if (type == AL_SNDP_STOP_EVT) type = AL_SNDP_UNKNOWN_12_EVT;
        if (!next || (next->unk3e & SOUND_FLAG_FINAL_IN_SEQUENCE)) return;
        s = next;
    }
}

// Called by the synthesizer driver; the result is the time in microseconds until the next call.
// Each call handles the event fetched by the one before, then goes on while the following events
// have a delta of 0. The heartbeat posts itself again each time it is handled, so the queue does
// not normally run empty.
ALMicroTime sndPlayerVoiceHandler(void *node) {
    ALSndPlayer *p = (ALSndPlayer *)((ALPlayer *)node)->clientData;
    for (s32 round = 0; round < 4096; round++) {
        // Type -1 is what the queue returns when it is empty. Without a new heartbeat there would
        // be no event left to wait for.
        if (p->nextEvent.type == -1) {
            post(makeEvent(AL_SNDP_API_EVT, nullptr, 0), p->frameTime);
            p->nextDelta = alEvtqNextEvent(&p->evtq, &p->nextEvent);
            if (!s_ExhaustedLogged) {
                s_ExhaustedLogged = true;
                printf("qv: snd: event queue exhausted - heartbeat lost, re-posted\n");
                fflush(stdout);
            }
            return p->nextDelta ? p->nextDelta : p->frameTime;
        }
        if (p->nextEvent.type == AL_SNDP_API_EVT) post(makeEvent(AL_SNDP_API_EVT, nullptr, 0), p->frameTime);
        else sndHandleEvent(p, &p->nextEvent);
        p->nextDelta = alEvtqNextEvent(&p->evtq, &p->nextEvent);
        if (p->nextDelta != 0) {
            p->curTime += p->nextDelta;
            return p->nextDelta;
        }
    }
    if (!s_StuckLogged) {
        s_StuckLogged = true;
        printf("qv: snd: event queue exhausted (nextDelta stuck at 0) - breaking out\n");
        fflush(stdout);
    }
    return p->frameTime;
}

// --- Creation -------------------------------------------------------------------------

static void playerInit(ALSeqpSfxConfig *c, ALSynth *drvr) {
    // Sets up the single player for both the game and the tests. If the heap refuses either block
    // it returns before g_sndPlayerPtr is set.
    ALSndPlayer *p = &g_sndPlayer;
    memset(p, 0, sizeof *p);
    p->target = nullptr;
    p->frameTime = 33000;
    p->maxSounds = c->maybeMaxSounds;
    // The heap's refusal count is compared before and after, so a refused allocation is noticed
    // even if a pointer comes back.
    s32 refused = alHeapRefusalCount();
    ALSoundState *states = (ALSoundState *)alHeapAlloc(c->heap, c->maybeSndStateCount, sizeof(ALSoundState));
    ALEventListItem *items = (ALEventListItem *)alHeapAlloc(c->heap, c->maxEvents, sizeof(ALEventListItem));
    if (!states || !items || alHeapRefusalCount() != refused) {
        portConLogf("qv: snd: the audio heap could not hold the sound-effect player; effects stay silent\n");
        return;
    }
    portSndStateBlock(states, (u32)c->maybeSndStateCount * sizeof(ALSoundState));
    p->sndState = states;
    s_StateCount = c->maybeSndStateCount;
    alEvtqNew(&p->evtq, items, c->maxEvents);
    s_AllocList.next = s_AllocList.prev = nullptr;
    g_sndPlayerSoundStatePtr = nullptr;
    for (s32 i = c->maybeSndStateCount - 1; i >= 0; i--) {
        memset(&states[i], 0, sizeof states[i]);
        states[i].link.next = i + 1 < c->maybeSndStateCount ? &states[i + 1].link : nullptr;
    }
    g_sndPlayerSoundStatePtr = c->maybeSndStateCount > 0 ? &states[0] : nullptr;
    g_sndAllocatedVoicesCount = 0;
    for (s32 i = 0; i < SND_SLOTS; i++) {
        g_sndSfxSlotNaturalVolume[i] = 0x7FFF;
        g_sndSfxSlotVolume[i] = 0x7FFF;
    }
    s_DeferredVolCount = 0;
    p->drvr = drvr;
    p->node.next = nullptr;
    p->node.handler = sndPlayerVoiceHandler;
    p->node.clientData = p;
    if (drvr) alSynAddPlayer(p->drvr, &p->node);
    // Posts the first heartbeat and fetches it into nextEvent, so that the first call of the
    // handler has an event to work on.
    post(makeEvent(AL_SNDP_API_EVT, nullptr, 0), p->frameTime);
    p->nextDelta = alEvtqNextEvent(&p->evtq, &p->nextEvent);
    g_sndPlayerPtr = p;
}

void sndNewPlayerInit(ALSeqpSfxConfig *c) {
    s_NoSynth = false;
    playerInit(c, alGlobals ? &alGlobals->drvr : nullptr);
}

// --- Game calls -----------------------------------------------------------------------

ALSoundState *sndPlaySfx(ALBank *bank, s16 soundIndex, ALSoundState **handle) {
    g_sndTestLog.lastSound = soundIndex;
    if (g_sndTestLog.askedCount < SND_TEST_ASKED) g_sndTestLog.asked[g_sndTestLog.askedCount] = soundIndex;
    g_sndTestLog.askedCount++;

    ALSoundState *again = nullptr;
    // When this call answers true, its result is returned before a state is taken or an event
    // posted. The test log above has counted the request by then.
    if (portRbSoundAgain(bank, soundIndex, (void **)handle, (void **)&again)) return again;
    if (soundIndex == 0 || !g_sndPlayerPtr) return nullptr;
    if (!bank) bank = g_sfxBankPtr;
    ALSndPlayer *p = g_sndPlayerPtr;

    s32 index = soundIndex, total = 0, retrigIndex = 0, retrigDelay = 0;
    bool retrig = false;
    ALSoundState *prev = nullptr, *final = nullptr;
    for (;;) {
        ALSound *sound = sndBankSound(bank, index);
        // A bad number in mid-chain keeps the members already made, with the last of them as the
        // final one. Running out of states does the same.
        if (!sound) {
            badNumber(index);
            final = prev;
            break;
        }
        ALSoundState *s = sndSetupSound(sound);
        if (!s) {
            final = prev;
            if (!final && handle) *handle = nullptr;
            break;
        }
        p->target = s;
        s32 delay = sound->keyMap->velocityMax * SND_FRAME_US;
        // The flag moves from this member to the final state. This member starts after the summed
        // delays of those before it, the others after their own delay. If the first sound has
        // velocityMax 2 and this one has 5, it plays at 2 * 33333 + 1 = 66667 and the repeat is
        // due at 5 * 33333 + 1 = 166666. The added 1 lets an immediate event come before the play
        // event.
        if (s->unk3e & SOUND_FLAG_RETRIGGER) {
            s->unk3e &= (u8)~SOUND_FLAG_RETRIGGER;
            post(makeEvent(AL_SNDP_PLAY_EVT, s, 0), total + 1);
            retrig = true;
            retrigIndex = index;
            retrigDelay = delay + 1;
        } else {
            post(makeEvent(AL_SNDP_PLAY_EVT, s, 0), delay + 1);
        }
        total += delay;
        index = nextNumber(sound->keyMap);
        prev = s;
        if (index == 0) {
            final = s;
            break;
        }
    }
    if (!final) return nullptr;
    // Marks where this chain begins in the newest-first list, so that a walk along a newer chain
    // stops here.
    final->unk3e |= SOUND_FLAG_FINAL_IN_SEQUENCE;
    final->state = handle;
    if (retrig) {
        final->unk3e |= SOUND_FLAG_FINAL_IN_SEQUENCE | SOUND_FLAG_RETRIGGER;
        ALEvent e = makeEvent(AL_SNDP_PLAY_SFX_EVT, final, retrigIndex);
        // The bank travels in the event because the repeat may not be from the default bank.
        view(&e)->soundBank = bank;
        post(e, retrigDelay);
    }
    if (handle) *handle = final;
    g_sndTestLog.started++;
    portRbSoundStarted(bank, soundIndex, handle, final, final->sound);
    return final;
}

// The pitch event has delay 0 and the play event at least 1, so the pitch is stored before the
// voice starts. It reaches only the returned state of a chain. A pitch of 0 or less leaves the
// sound at its normal pitch.
ALSoundState *portSndPlaySfxPitched(ALBank *bank, s16 soundIndex, f32 pitch) {
    ALSoundState *s = sndPlaySfx(bank, soundIndex, nullptr);
    if (s && pitch > 0) post(makePitchEvent(s, pitch), 0);
    return s;
}

// Holds pan and volume back only while no game time passes, the controls are free and the game is
// not paused.
static bool deferNow(void) { return g_ClockTimer == 0 && !lvlGetControlsLockedFlag() && !checkGamePaused(); }

void sndFlushDeferredVolumes(void) {
    debCallNote("sndFlushDeferredVolumes");
    for (s32 i = 0; i < s_DeferredVolCount; i++)
        post(makeEvent(s_DeferredVolType[i], s_DeferredVolState[i], s_DeferredVolValue[i]), 0);
    s_DeferredVolCount = 0;
}

// The game's entry for changing a sound. Types other than pan and volume are posted at once. Pan
// and volume are written directly to a state that has no running voice yet, held back while
// deferNow() is true, and otherwise queued.
void sndCreatePostEvent(ALSoundState *state, s16 eventType, s32 value) {
    if (!state) return;
    if (g_sndTestLog.eventCount < SND_TEST_EVENTS)
        g_sndTestLog.events[g_sndTestLog.eventCount] = {state, eventType, value};
    g_sndTestLog.eventCount++;
    if (!g_sndPlayerPtr) return;
    ALEvent e = makeEvent(eventType, state, value);
    if (eventType != AL_SNDP_PAN_EVT && eventType != AL_SNDP_VOL_EVT) {
        post(e, 0);
        return;
    }
    if (state->playingState != SOUND_STATE_PLAYING && state->playingState != SOUND_STATE_STOPPING) {
        sndHandleEvent(g_sndPlayerPtr, &e);
        return;
    }
    if (deferNow()) {
        // The latest value wins, so many changes while time stands still become one event per
        // state and type.
        for (s32 i = 0; i < s_DeferredVolCount; i++) {
            if (s_DeferredVolState[i] == state && s_DeferredVolType[i] == eventType) {
                s_DeferredVolValue[i] = value;
                return;
            }
        }
        // With 32 entries held, a change for a new pair of state and type is dropped.
        if (s_DeferredVolCount >= SND_DEFERRED_MAX) return;
        s_DeferredVolState[s_DeferredVolCount] = state;
        s_DeferredVolType[s_DeferredVolCount] = eventType;
        s_DeferredVolValue[s_DeferredVolCount] = value;
        s_DeferredVolCount++;
        return;
    }
    // Held values are older than this one and must be posted first, or they would overwrite it.
    if (s_DeferredVolCount > 0) sndFlushDeferredVolumes();
    post(e, 0);
}

void sndDeactivate(ALSoundState *state) {
    if (!state) return;
    if (state->playingState != SOUND_STATE_NONE) g_sndTestLog.stopped++;
    if (!g_sndPlayerPtr) return;
    // Cleared now and not when the event is handled, so that a repeat already due cannot start the
    // sound again.
    state->unk3e &= (u8)~SOUND_FLAG_RETRIGGER;
    post(makeEvent(AL_SNDP_DEACTIVATE_EVT, state, 0), 0);
}

void portSndStop(void *state) { sndDeactivate((ALSoundState *)state); }

// The sound is compared as well, because a freed state may since have been handed out for a
// different one.
int portSndStillPlays(void *state, void *sound) {
    const ALSoundState *s = (const ALSoundState *)state;
    return s && s->sound == sound && s->playingState != SOUND_STATE_NONE;
}

// Changes which handle sndDisposeSound will clear, and points that handle at the state. A null
// owner leaves the state without a handle.
void portSndReown(void *state, void *owner) {
    ALSoundState *s = (ALSoundState *)state;
    if (!s) return;
    s->state = (ALSoundState **)owner;
    if (owner) *(ALSoundState **)owner = s;
}

u8 sndGetPlayingState(ALSoundState *state) { return state ? state->playingState : 0; }

ALSoundState *sndGetAllocatedList(void) { return (ALSoundState *)s_AllocList.next; }

ALSoundState *sndNextAllocated(ALSoundState *state) { return state ? (ALSoundState *)state->link.next : nullptr; }

// A state matches only if it has every bit given: 3 needs both bit 0 and bit 1.
void sndDeactivateAllSfxByFlag(u8 flags) {
    for (ALLink *ln = s_AllocList.next; ln; ln = ln->next) {
        ALSoundState *s = (ALSoundState *)ln;
        if ((s->unk3e & flags) != flags) continue;
        s->unk3e &= (u8)~SOUND_FLAG_RETRIGGER;
        post(makeEvent(AL_SNDP_DEACTIVATE_EVT, s, 0), 0);
    }
}

void sndDeactivateAllSfxByFlag_1(void) {
    debCallNote("sndDeactivateAllSfxByFlag_1");
    sndDeactivateAllSfxByFlag(1);
}
void sndDeactivateAllSfxByFlag_11(void) { sndDeactivateAllSfxByFlag(0x11); }
void sndDeactivateAllSfxByFlag_3(void) { sndDeactivateAllSfxByFlag(3); }

// Frees all states at once without a fade. Each disposal unlinks the head, so the loop takes the
// new head until the list is empty. Returns the number freed and, if asked, how many had a voice.
s32 portSndKillAllSfx(s32 *voices) {
    s32 count = 0, withVoice = 0;
    while (s_AllocList.next) {
        ALSoundState *s = (ALSoundState *)s_AllocList.next;
        if (voiced(s)) withVoice++;
        sndDisposeSound(s);
        count++;
    }
    // nextEvent has already left the queue, so sndRemoveEvents cannot reach it. As a pan event it
    // cannot start or end a state that is handed out again. The heartbeat and the empty marker are
    // left alone because the handler needs them to keep running.
    if (count && g_sndPlayerPtr && g_sndPlayer.nextEvent.type != AL_SNDP_API_EVT && g_sndPlayer.nextEvent.type != -1)
        g_sndPlayer.nextEvent.type = AL_SNDP_PAN_EVT;
    if (voices) *voices = withVoice;
    return count;
}

// Stores the plain volume and the scaled one: 32767 at a scale of 0.5 gives 16383. Each live sound
// in the slot then gets a release event, which moves it to the new level. Slot numbers of 7 and
// above mean slot 0.
void sndSetSfxSlotVolume(u8 slot, u16 volume) {
    if (slot >= SND_SLOTS) slot = 0;
    g_sndSfxSlotNaturalVolume[slot] = volume;
    g_sndSfxSlotVolume[slot] = (s16)(s32)((f32)volume * g_sndSfxVolumeScale);
    if (!g_sndPlayerPtr) return;
    for (ALLink *ln = s_AllocList.next; ln; ln = ln->next) {
        ALSoundState *s = (ALSoundState *)ln;
        if (slotOf(s->sound) == slot) post(makeEvent(AL_SNDP_RELEASE_EVT, s, 0), 0);
    }
}

void sndApplyVolumeAllSfxSlot(u16 volume) {
    for (u8 i = 0; i < SND_SLOTS; i++) sndSetSfxSlotVolume(i, volume);
}

// The plain volume of slot 0 is given to all slots, so volumes set for single slots are replaced.
void sndSetScalerApplyVolumeAllSfxSlot(f32 scale) {
    debCallNote("sndSetScalerApplyVolumeAllSfxSlot");
    g_sndSfxVolumeScale = scale;
    sndApplyVolumeAllSfxSlot(g_sndSfxSlotNaturalVolume[0]);
}

u16 sndGetSfxSlotFirstNaturalVolume(void) { return g_sndSfxSlotNaturalVolume[0]; }

u16 sndGetSfxSlotNaturalVolume(u8 slot) { return g_sndSfxSlotNaturalVolume[slot < SND_SLOTS ? slot : 0]; }

// handlePlay reads the priority when it asks for a voice, so a change after that does not reach
// the voice.
void sndSetPriority(ALSoundState *state, u8 priority) {
    if (state) state->priority = priority;
}

// --- Tests ----------------------------------------------------------------------------

s32 sndTestSoundNumber(ALSoundState *state) {
    ALInstrument *inst = sfxInstrument(nullptr);
    if (!state || !inst) return 0;
    for (s32 i = 1; i < inst->soundCount; i++)
        if (inst->soundArray[i] == state->sound) return i;
    return 0;
}

s32 sndTestDeferredCount(void) { return s_DeferredVolCount; }

void sndTestEvtqStats(s32 *coalesced, s32 *evicted, s32 *dropped) {
    *coalesced = s_EvtqCoalesced;
    *evicted = s_EvtqEvicted;
    *dropped = s_EvtqFullPosts;
}

void (*g_sndTestPlayerUp)(void);

// The flag is set before playerInit, and the null driver keeps the player from being registered
// with a synthesizer.
void sndTestPlayerInit(ALSeqpSfxConfig *c, ALBank *bank) {
    s_NoSynth = true;
    playerInit(c, nullptr);
    g_sfxBankPtr = bank;
}

// Setting the policy to -1 makes the next post read the environment again. The hook runs last,
// when all the state above is cleared, so it can set up a player.
void sndTestShutdown(void) {
    g_sndPlayerPtr = nullptr;
    g_sndPlayerSoundStatePtr = nullptr;
    s_AllocList.next = s_AllocList.prev = nullptr;
    g_sndAllocatedVoicesCount = 0;
    s_DeferredVolCount = 0;
    s_EvtqCoalesced = s_EvtqEvicted = s_EvtqFullPosts = 0;
    s_BadNumberLogged = s_ExhaustedLogged = s_StuckLogged = false;
    s_NoSynth = false;
    s_EvtqPolicy = -1;
    if (g_sndTestPlayerUp) g_sndTestPlayerUp();
}

void sndTestSetEvtqPolicy(int on) { s_EvtqPolicy = on; }

void sndTestResetEvents(void) { g_sndTestLog.eventCount = 0; }

// Replaces the list with a ready-made chain and finds the tail by walking it. The prev links of
// the given states are left as they are.
void sndTestSetAllocatedList(ALSoundState *head) {
    s_AllocList.next = head ? &head->link : nullptr;
    ALLink *tail = nullptr;
    for (ALLink *ln = s_AllocList.next; ln; ln = ln->next) tail = ln;
    s_AllocList.prev = tail;
}
