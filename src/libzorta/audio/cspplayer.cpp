// The compressed-sequence player: one sequence, one bank, sixteen channels,
// a pool of voice states and an event queue of its own. Control calls post
// events; the synthesizer calls the handler, which acts on everything that
// is due and answers the time to the next event. A note costs one voice
// state and up to three queued events (envelope step, note off, note end).
#include "console/libaudio_seq.h"
#include "console/os.h"

#define CSP_SOURCE "src/libzorta/audio/cspplayer.cpp"
#define CSP_DEFAULT_USPT 488
#define CSP_FRAME_TIME 16000
#define CSP_KILL_TIME 50000
#define CSP_END_OF_QUEUE 0x7FFFFFFF
// The latest time an event may be posted for: a sequence's ticks times its
// microseconds per tick, a note's duration or an envelope time can pass what
// a queue delta holds, and saturate here (one below the end-of-queue mark).
#define CSP_MAX_DELAY 0x7FFFFFFE
#define CSP_HANDLER_ROUNDS 4096
// More pending note-offs than the largest event pool cannot exist.
#define CSP_MAX_RESCALE 1024

#define CSP_ASSERT(cond) cspAssert(#cond, __LINE__)

static void cspAssert(const char *cond, int line) {
    osSyncPrintf("\n--- ASSERTION FAULT - %s - %s, line %d\n\n", cond, CSP_SOURCE, line);
}

// --- Event messages -------------------------------------------------------------------
// Voice events carry the voice state, a time and a volume.
static ALVoiceState *evVoice(ALEvent *e) { return (ALVoiceState *)e->msg.ptrs[0]; }

static s32 clampDelay(s64 t) { return t < 0 ? 0 : t > CSP_MAX_DELAY ? CSP_MAX_DELAY : (s32)t; }

static s32 ticksToMicros(u32 ticks, s32 uspt) { return clampDelay((s64)ticks * uspt); }

// Player times wrap like the console's clock: sums and differences are
// taken modulo 2^32.
static ALMicroTime timeAfter(ALMicroTime t, s32 d) { return (ALMicroTime)((u32)t + (u32)d); }
static s32 timeBetween(ALMicroTime from, ALMicroTime to) { return (s32)((u32)to - (u32)from); }

static void post(ALCSPlayer *seqp, s16 type, s32 delta) {
    ALEvent e = {};
    e.type = type;
    alEvtqPostEvent(&seqp->evtq, &e, delta == CSP_END_OF_QUEUE ? delta : clampDelay(delta));
}

static void postVoice(ALCSPlayer *seqp, s16 type, ALVoiceState *vs, s32 time, s32 vol, s32 delta) {
    ALEvent e = {};
    e.type = type;
    e.msg.ptrs[0] = vs;
    e.msg.words[1] = time;
    e.msg.words[2] = vol;
    alEvtqPostEvent(&seqp->evtq, &e, clampDelay(delta));
}

// Takes an event's item out of the queue; its delta goes to the next item so
// the others keep their times (saturating: a damaged sequence's times can
// add up past what a delta holds).
static void unqueue(ALEventQueue *q, ALLink *ln) {
    ALEventListItem *it = (ALEventListItem *)ln;
    if (ln->next) {
        ALEventListItem *next = (ALEventListItem *)ln->next;
        next->delta = clampDelay((s64)next->delta + it->delta);
    }
    alUnlink(ln);
    alLink(ln, &q->freeList);
    q->eventCount--;
}

// Removes the queued events that match; each removed delta
// goes to the next item so the others keep their times.
template <typename F> static void removeEvents(ALEventQueue *q, F match) {
    ALLink *ln = q->allocList.next;
    while (ln) {
        ALLink *next = ln->next;
        ALEventListItem *it = (ALEventListItem *)ln;
        if (match(&it->evt)) unqueue(q, ln);
        ln = next;
    }
}

// --- Channels ---------------------------------------------------------------------------
static void __resetPerfChanState(ALCSPlayer *seqp, s32 chan) {
    ALChanState *c = &seqp->chanState[chan];
    c->fxId = 0;
    c->fxmix = 0;
    c->pan = 64;
    c->vol = 127;
    c->priority = 5;
    c->sustain = 0;
    c->bendRange = 200;
    c->pitchBend = 1.0f;
}

static void __initChanState(ALCSPlayer *seqp) {
    for (s32 i = 0; i < seqp->maxChannels; i++) {
        seqp->chanState[i].instrument = nullptr;
        __resetPerfChanState(seqp, i);
    }
}

static void __setInstChanState(ALCSPlayer *seqp, ALInstrument *inst, s32 chan) {
    ALChanState *c = &seqp->chanState[chan];
    c->instrument = inst;
    c->pan = inst->pan;
    c->vol = inst->volume;
    c->priority = inst->priority;
    c->bendRange = inst->bendRange;
}

static void __initFromBank(ALCSPlayer *seqp, ALBank *b) {
    ALInstrument *inst = nullptr;
    for (s32 i = 0; !inst && i < b->instCount; i++) inst = b->instArray[i];
    for (s32 i = 0; i < seqp->maxChannels; i++) {
        __resetPerfChanState(seqp, i);
        if (inst) __setInstChanState(seqp, inst, i);
    }
    if (b->percussion && seqp->maxChannels > 9) {
        __resetPerfChanState(seqp, 9);
        __setInstChanState(seqp, b->percussion, 9);
    }
}

// --- Voices -------------------------------------------------------------------------------
static ALSound *__lookupSoundQuick(ALCSPlayer *seqp, u8 key, u8 vel, u8 chan) {
    ALInstrument *inst = seqp->chanState[chan].instrument;
    if (!inst) return nullptr;
    s32 l = 1, r = inst->soundCount;
    while (r >= l) {
        s32 i = (l + r) / 2;
        ALSound *snd = inst->soundArray[i - 1];
        ALKeyMap *km = snd->keyMap;
        if (key < km->keyMin) {
            r = i - 1;
        } else if (key <= km->keyMax && vel < km->velocityMin) {
            r = i - 1;
        } else if (key <= km->keyMax && vel <= km->velocityMax) {
            return snd;
        } else {
            l = i + 1;
        }
    }
    return nullptr;
}

static ALVoiceState *__mapVoice(ALCSPlayer *seqp, u8 key, u8 vel, u8 chan) {
    ALVoiceState *vs = seqp->vFreeList;
    if (!vs) return nullptr;
    seqp->vFreeList = vs->next;
    vs->next = nullptr;
    if (seqp->vAllocTail) seqp->vAllocTail->next = vs;
    else seqp->vAllocHead = vs;
    seqp->vAllocTail = vs;
    vs->channel = chan;
    vs->key = key;
    vs->velocity = vel;
    vs->voice.clientPrivate = vs;
    return vs;
}

static void __unmapVoice(ALCSPlayer *seqp, ALVoiceState *vs) {
    ALVoiceState *prev = nullptr;
    for (ALVoiceState *v = seqp->vAllocHead; v; prev = v, v = v->next) {
        if (v != vs) continue;
        if (prev) prev->next = v->next;
        else seqp->vAllocHead = v->next;
        if (seqp->vAllocTail == v) seqp->vAllocTail = prev;
        v->next = seqp->vFreeList;
        seqp->vFreeList = v;
        return;
    }
}

static ALVoiceState *__lookupVoice(ALCSPlayer *seqp, u8 key, u8 chan) {
    for (ALVoiceState *vs = seqp->vAllocHead; vs; vs = vs->next)
        if (vs->key == key && vs->channel == chan && vs->phase != 3 && vs->phase != 4) return vs;
    return nullptr;
}

static s16 __vsVol(ALVoiceState *vs, ALCSPlayer *seqp) {
    u32 t1 = ((u32)vs->velocity * vs->tremelo * vs->envGain) >> 6;
    u32 t2 = ((u32)vs->sound->sampleVolume * (u32)(u16)seqp->vol * seqp->chanState[vs->channel].vol) >> 14;
    return (s16)((t1 * t2) >> 15);
}

static u8 __vsPan(ALVoiceState *vs, ALCSPlayer *seqp) {
    s32 p = seqp->chanState[vs->channel].pan + vs->sound->samplePan - 64;
    return (u8)(p < 0 ? 0 : p > 127 ? 127 : p);
}

static ALMicroTime __vsDelta(ALVoiceState *vs, ALMicroTime t) {
    s32 d = timeBetween(t, vs->envEndTime);
    return d >= 0 ? d : 1000;
}

static void __seqpStopOsc(ALCSPlayer *seqp, ALVoiceState *vs) {
    if (!vs->flags) return;
    removeEvents(&seqp->evtq, [&](ALEvent *e) {
        if ((e->type != AL_TREM_OSC_EVT && e->type != AL_VIB_OSC_EVT) || evVoice(e) != vs) return false;
        if (seqp->stopOsc) seqp->stopOsc(e->msg.ptrs[1]);
        vs->flags &= e->type == AL_TREM_OSC_EVT ? ~1 : ~2;
        return true;
    });
}

static void __seqpReleaseVoice(ALCSPlayer *seqp, ALVoice *voice, ALMicroTime t) {
    ALVoiceState *vs = (ALVoiceState *)voice->clientPrivate;
    if (vs->envPhase == 0)
        removeEvents(&seqp->evtq, [&](ALEvent *e) { return e->type == AL_SEQP_ENV_EVT && evVoice(e) == vs; });
    vs->velocity = 0;
    vs->envPhase = 3;
    vs->envGain = 0;
    vs->envEndTime = timeAfter(seqp->curTime, t);
    alSynSetPriority(seqp->drvr, voice, 0);
    alSynSetVol(seqp->drvr, voice, 0, t);
    postVoice(seqp, AL_NOTE_END_EVT, vs, 0, 0, t);
}

// Whether a voice must be faded: its note end is not due within killTime
// (that note end is then taken out of the queue).
static bool __voiceNeedsNoteKill(ALCSPlayer *seqp, ALVoice *voice, ALMicroTime killTime) {
    ALVoiceState *vs = (ALVoiceState *)voice->clientPrivate;
    s64 t = 0;
    for (ALLink *ln = seqp->evtq.allocList.next; ln; ln = ln->next) {
        ALEventListItem *it = (ALEventListItem *)ln;
        t += it->delta;
        if (it->evt.type != AL_NOTE_END_EVT || evVoice(&it->evt) != vs) continue;
        if (t <= killTime) return false;
        unqueue(&seqp->evtq, ln);
        return true;
    }
    return true;
}

// --- MIDI and tempo ---------------------------------------------------------------------
static void __CSPHandleMIDIMsg(ALCSPlayer *seqp, ALEvent *event) {
    ALMIDIEvent *m = alEvtMidi(event);
    u8 status = m->status & 0xF0;
    u8 chan = m->status & 0x0F;
    u8 key = m->byte1;
    u8 value = m->byte2;
    if (chan >= seqp->maxChannels) return;
    ALChanState *c = &seqp->chanState[chan];
    ALVoiceState *vs;
    switch (status) {
    case 0x90:
        if (value != 0) {
            if (seqp->state != AL_PLAYING) return;
            ALSound *snd = __lookupSoundQuick(seqp, key, value, chan);
            if (!snd) return;
            vs = __mapVoice(seqp, key, value, chan);
            if (!vs) return;
            ALVoiceConfig vc;
            vc.priority = c->priority;
            vc.fxBus = 0;
            vc.unityPitch = 0;
            alSynAllocVoice(seqp->drvr, &vs->voice, &vc);
            ALKeyMap *km = snd->keyMap;
            ALEnvelope *env = snd->envelope;
            vs->sound = snd;
            vs->envPhase = 0;
            vs->phase = c->sustain > 63 ? 2 : 0;
            vs->pitch = alCents2Ratio((s16)((key - km->keyBase) * 100 + km->detune));
            vs->envGain = env->attackVolume;
            vs->flags = 0;
            vs->envEndTime = timeAfter(seqp->curTime, env->attackTime);
            vs->tremelo = 127;
            vs->vibrato = 1.0f;
            alSynStartVoiceParams(seqp->drvr, &vs->voice, snd->wavetable, vs->pitch * c->pitchBend * vs->vibrato,
                                  __vsVol(vs, seqp), __vsPan(vs, seqp), c->fxmix, env->attackTime);
            postVoice(seqp, AL_SEQP_ENV_EVT, vs, env->decayTime, env->decayVolume, env->attackTime);
            if (m->duration) {
                ALEvent off = {};
                off.type = AL_CSP_NOTEOFF_EVT;
                alEvtMidi(&off)->status = (u8)(0x80 | chan);
                alEvtMidi(&off)->byte1 = key;
                alEvtMidi(&off)->byte2 = 0;
                alEvtqPostEvent(&seqp->evtq, &off, ticksToMicros(m->duration, seqp->uspt));
            }
            return;
        }
        // A note on with velocity 0 is a note off.
        [[fallthrough]];
    case 0x80:
        vs = __lookupVoice(seqp, key, chan);
        if (!vs) return;
        if (vs->phase == 2) {
            vs->phase = 4;
        } else {
            vs->phase = 3;
            __seqpReleaseVoice(seqp, &vs->voice, vs->sound->envelope->releaseTime);
        }
        return;
    case 0xA0:
        for (vs = seqp->vAllocHead; vs; vs = vs->next) {
            if (vs->key != key || vs->channel != chan) continue;
            vs->velocity = value;
            alSynSetVol(seqp->drvr, &vs->voice, __vsVol(vs, seqp), __vsDelta(vs, seqp->curTime));
        }
        return;
    case 0xB0:
        switch (key) {
        case 7:
            c->vol = value;
            for (vs = seqp->vAllocHead; vs; vs = vs->next)
                if (vs->channel == chan && vs->envPhase != 3)
                    alSynSetVol(seqp->drvr, &vs->voice, __vsVol(vs, seqp), __vsDelta(vs, seqp->curTime));
            break;
        case 10:
            c->pan = value;
            for (vs = seqp->vAllocHead; vs; vs = vs->next)
                if (vs->channel == chan) alSynSetPan(seqp->drvr, &vs->voice, __vsPan(vs, seqp));
            break;
        case 16:
            c->priority = value;
            break;
        case 64:
            c->sustain = value;
            for (vs = seqp->vAllocHead; vs; vs = vs->next) {
                if (vs->channel != chan || vs->phase == 3) continue;
                if (value < 64) {
                    if (vs->phase == 2) vs->phase = 0;
                    else if (vs->phase == 4) {
                        vs->phase = 3;
                        __seqpReleaseVoice(seqp, &vs->voice, vs->sound->envelope->releaseTime);
                    }
                } else if (vs->phase == 0) {
                    vs->phase = 2;
                }
            }
            break;
        case 91:
            c->fxmix = value;
            for (vs = seqp->vAllocHead; vs; vs = vs->next)
                if (vs->channel == chan) alSynSetFXMix(seqp->drvr, &vs->voice, value);
            break;
        default:
            break;
        }
        return;
    case 0xC0:
        if (!seqp->bank) {
            CSP_ASSERT(seqp->bank != NULL);
            return;
        }
        if (key < seqp->bank->instCount && seqp->bank->instArray[key])
            __setInstChanState(seqp, seqp->bank->instArray[key], chan);
        return;
    case 0xD0:
        for (vs = seqp->vAllocHead; vs; vs = vs->next) {
            if (vs->channel != chan) continue;
            vs->velocity = key;
            alSynSetVol(seqp->drvr, &vs->voice, __vsVol(vs, seqp), __vsDelta(vs, seqp->curTime));
        }
        return;
    case 0xE0: {
        s32 cents = (((s32)value << 7) + key - 8192) * c->bendRange / 8192;
        c->pitchBend = alCents2Ratio(cents);
        for (vs = seqp->vAllocHead; vs; vs = vs->next)
            if (vs->channel == chan) alSynSetPitch(seqp->drvr, &vs->voice, vs->pitch * c->pitchBend * vs->vibrato);
        return;
    }
    default:
        return;
    }
}

static void __CSPHandleMetaMsg(ALCSPlayer *seqp, ALEvent *event) {
    ALTempoEvent *t = alEvtTempo(event);
    if (t->status != 0xFF || t->type != 0x51) return;
    s32 tempo = ((s32)t->byte1 << 16) | ((s32)t->byte2 << 8) | t->byte3;
    s32 oldUspt = seqp->uspt;
    s32 newUspt = seqp->target ? (s32)((f32)tempo * seqp->target->qnpt) : CSP_DEFAULT_USPT;
    // A tempo of 0 would stall the player and divide the rescale by zero.
    if (newUspt < 1) newUspt = 1;
    if (oldUspt < 1) oldUspt = 1;
    seqp->uspt = newUspt;
    // Pending note-offs move onto the new time scale; each is queued again
    // behind events due at the same time.
    static ALEvent moved[CSP_MAX_RESCALE];
    static s32 times[CSP_MAX_RESCALE];
    s32 n = 0;
    s64 t0 = 0;
    ALLink *ln = seqp->evtq.allocList.next;
    while (ln && n < CSP_MAX_RESCALE) {
        ALLink *next = ln->next;
        ALEventListItem *it = (ALEventListItem *)ln;
        t0 += it->delta;
        if (it->evt.type == AL_CSP_NOTEOFF_EVT) {
            moved[n] = it->evt;
            times[n++] = clampDelay(t0);
            t0 -= it->delta;
            unqueue(&seqp->evtq, ln);
        }
        ln = next;
    }
    for (s32 i = 0; i < n; i++)
        alEvtqPostEvent(&seqp->evtq, &moved[i], clampDelay((s64)(times[i] / oldUspt) * newUspt));
}

// --- Handler --------------------------------------------------------------------------------
static void __CSPPostNextSeqEvent(ALCSPlayer *seqp) {
    if (seqp->state != AL_PLAYING || !seqp->target) return;
    s32 delta;
    if (!__alCSeqNextDelta(seqp->target, &delta)) return;
    post(seqp, AL_SEQ_REF_EVT, ticksToMicros((u32)delta, seqp->uspt));
}

static void actOn(ALCSPlayer *seqp, ALEvent *e) {
    ALVoiceState *vs;
    switch (e->type) {
    case AL_SEQ_REF_EVT: {
        if (!seqp->target) break;
        ALEvent se;
        alCSeqNextEvent(seqp->target, &se);
        switch (se.type) {
        case AL_SEQ_MIDI_EVT:
            __CSPHandleMIDIMsg(seqp, &se);
            __CSPPostNextSeqEvent(seqp);
            break;
        case AL_TEMPO_EVT:
            __CSPHandleMetaMsg(seqp, &se);
            __CSPPostNextSeqEvent(seqp);
            break;
        case AL_TRACK_END:
        case AL_CSP_LOOPSTART:
        case AL_CSP_LOOPEND:
            __CSPPostNextSeqEvent(seqp);
            break;
        case AL_SEQ_END_EVT:
            seqp->state = AL_STOPPING;
            post(seqp, AL_SEQP_STOP_EVT, CSP_END_OF_QUEUE);
            break;
        default:
            CSP_ASSERT(FALSE);
            break;
        }
        break;
    }
    case AL_SEQP_MIDI_EVT:
    case AL_CSP_NOTEOFF_EVT:
        __CSPHandleMIDIMsg(seqp, e);
        break;
    case AL_NOTE_END_EVT:
        vs = evVoice(e);
        alSynStopVoice(seqp->drvr, &vs->voice);
        alSynFreeVoice(seqp->drvr, &vs->voice);
        __seqpStopOsc(seqp, vs);
        __unmapVoice(seqp, vs);
        break;
    case AL_SEQP_ENV_EVT:
        vs = evVoice(e);
        if (vs->envPhase == 0) vs->envPhase = 1;
        vs->envEndTime = timeAfter(seqp->curTime, e->msg.words[1]);
        vs->envGain = (u8)e->msg.words[2];
        alSynSetVol(seqp->drvr, &vs->voice, __vsVol(vs, seqp), e->msg.words[1]);
        break;
    case AL_SEQP_META_EVT:
        __CSPHandleMetaMsg(seqp, e);
        break;
    case AL_SEQP_API_EVT:
        post(seqp, AL_SEQP_API_EVT, seqp->frameTime);
        break;
    case AL_SEQP_VOL_EVT:
        seqp->vol = (s16)e->msg.words[0];
        for (vs = seqp->vAllocHead; vs; vs = vs->next)
            alSynSetVol(seqp->drvr, &vs->voice, __vsVol(vs, seqp), __vsDelta(vs, seqp->curTime));
        break;
    case AL_SEQP_PRIORITY_EVT: {
        s32 ch = e->msg.words[0];
        if (ch >= 0 && ch < seqp->maxChannels) seqp->chanState[ch].priority = (u8)e->msg.words[1];
        break;
    }
    case AL_SEQP_SEQ_EVT: {
        if (seqp->state == AL_PLAYING) CSP_ASSERT(seqp->state != AL_PLAYING);
        ALCSeq *seq = (ALCSeq *)e->msg.ptrs[0];
        seqp->target = seq;
        seqp->uspt = seq ? (s32)(500000.0f * seq->qnpt) : CSP_DEFAULT_USPT;
        if (seqp->uspt < 1) seqp->uspt = 1;
        if (seqp->bank) __initFromBank(seqp, seqp->bank);
        break;
    }
    case AL_SEQP_BANK_EVT:
        if (seqp->state != AL_STOPPED) CSP_ASSERT(seqp->state == AL_STOPPED);
        seqp->bank = (ALBank *)e->msg.ptrs[0];
        if (seqp->bank) __initFromBank(seqp, seqp->bank);
        break;
    case AL_SEQP_PLAY_EVT:
        if (seqp->state != AL_PLAYING) {
            seqp->state = AL_PLAYING;
            s32 delta;
            if (seqp->target && __alCSeqNextDelta(seqp->target, &delta))
                post(seqp, AL_SEQ_REF_EVT, ticksToMicros((u32)delta, seqp->uspt));
        }
        break;
    case AL_SEQP_STOPPING_EVT:
        if (seqp->state == AL_STOPPED) break;
        // A sequence that ended by itself is stopping already, its stop
        // queued behind its last note-offs, which a damaged sequence can put
        // half an hour away: a stop asked for cuts them short as in play.
        if (seqp->state == AL_STOPPING) alEvtqFlushType(&seqp->evtq, AL_SEQP_STOP_EVT);
        alEvtqFlushType(&seqp->evtq, AL_SEQ_REF_EVT);
        alEvtqFlushType(&seqp->evtq, AL_CSP_NOTEOFF_EVT);
        alEvtqFlushType(&seqp->evtq, AL_SEQP_MIDI_EVT);
        for (vs = seqp->vAllocHead; vs; vs = vs->next)
            if (__voiceNeedsNoteKill(seqp, &vs->voice, CSP_KILL_TIME))
                __seqpReleaseVoice(seqp, &vs->voice, CSP_KILL_TIME);
        seqp->state = AL_STOPPING;
        post(seqp, AL_SEQP_STOP_EVT, CSP_END_OF_QUEUE);
        break;
    case AL_SEQP_STOP_EVT:
        if (seqp->state != AL_STOPPING) break;
        while ((vs = seqp->vAllocHead) != nullptr) {
            alSynStopVoice(seqp->drvr, &vs->voice);
            alSynFreeVoice(seqp->drvr, &vs->voice);
            __seqpStopOsc(seqp, vs);
            // Its pending note end would free the state a second time.
            removeEvents(&seqp->evtq, [&](ALEvent *x) {
                return (x->type == AL_NOTE_END_EVT || x->type == AL_SEQP_ENV_EVT) && evVoice(x) == vs;
            });
            __unmapVoice(seqp, vs);
        }
        seqp->state = AL_STOPPED;
        break;
    case AL_TREM_OSC_EVT:
    case AL_VIB_OSC_EVT:
        break;
    default:
        CSP_ASSERT(FALSE);
        break;
    }
}

static ALMicroTime __CSPVoiceHandler(void *node) {
    ALCSPlayer *seqp = (ALCSPlayer *)((ALPlayer *)node)->clientData;
    for (int round = 0; round < CSP_HANDLER_ROUNDS; round++) {
        if (seqp->nextEvent.type != -1) actOn(seqp, &seqp->nextEvent);
        seqp->nextDelta = alEvtqNextEvent(&seqp->evtq, &seqp->nextEvent);
        if (seqp->nextEvent.type == -1) {
            // A full queue lost the periodic event: start it again, so the
            // synthesizer keeps calling and never waits on a zero time.
            post(seqp, AL_SEQP_API_EVT, seqp->frameTime);
            seqp->nextDelta = alEvtqNextEvent(&seqp->evtq, &seqp->nextEvent);
        }
        if (seqp->nextDelta != 0) break;
    }
    if (seqp->nextDelta <= 0) seqp->nextDelta = seqp->frameTime;
    if (seqp->nextDelta > seqp->frameTime) {
        // The periodic event is never further away than this: a full queue
        // dropped it. Put the next event back at the head (due as before)
        // and run a periodic one first, so the player is still called every
        // frameTime and a stop asked for now is acted on now.
        ALEventListItem *it = (ALEventListItem *)seqp->evtq.freeList.next;
        if (it) {
            alUnlink(&it->node);
            it->evt = seqp->nextEvent;
            it->delta = seqp->nextDelta - seqp->frameTime;
            alLink(&it->node, &seqp->evtq.allocList);
            seqp->evtq.eventCount++;
            seqp->nextEvent = {};
            seqp->nextEvent.type = AL_SEQP_API_EVT;
            seqp->nextDelta = seqp->frameTime;
        }
    }
    seqp->curTime = timeAfter(seqp->curTime, seqp->nextDelta);
    return seqp->nextDelta;
}

// --- Control calls ----------------------------------------------------------------------
void alCSPNew(ALCSPlayer *seqp, ALSeqpConfig *c) {
    seqp->drvr = &alGlobals->drvr;
    seqp->nextDelta = 0;
    seqp->frameTime = CSP_FRAME_TIME;
    seqp->target = nullptr;
    seqp->curTime = 0;
    seqp->bank = nullptr;
    seqp->uspt = CSP_DEFAULT_USPT;
    seqp->state = AL_STOPPED;
    seqp->chanMask = 0x00FF;
    seqp->vol = 0x7FFF;
    seqp->debugFlags = c->debugFlags;
    seqp->initOsc = c->initOsc;
    seqp->updateOsc = c->updateOsc;
    seqp->stopOsc = c->stopOsc;
    seqp->nextEvent = {};
    seqp->nextEvent.type = AL_SEQP_API_EVT;
    seqp->maxChannels = c->maxChannels;
    seqp->chanState = (ALChanState *)alHeapAlloc(c->heap, c->maxChannels, sizeof(ALChanState));
    seqp->vAllocHead = seqp->vAllocTail = seqp->vFreeList = nullptr;
    ALVoiceState *vs = (ALVoiceState *)alHeapAlloc(c->heap, c->maxVoices, sizeof(ALVoiceState));
    ALEventListItem *items = (ALEventListItem *)alHeapAlloc(c->heap, c->maxEvents, sizeof(ALEventListItem));
    if (!seqp->chanState || !vs || !items) {
        // The heap refused: the player never joins the synthesizer, and
        // every control call finds a stopped player with an empty queue.
        seqp->maxChannels = 0;
        alEvtqNew(&seqp->evtq, nullptr, 0);
        seqp->node.handler = nullptr;
        return;
    }
    __initChanState(seqp);
    for (s32 i = 0; i < c->maxVoices; i++) {
        vs[i] = {};
        vs[i].next = seqp->vFreeList;
        seqp->vFreeList = &vs[i];
    }
    alEvtqNew(&seqp->evtq, items, c->maxEvents);
    seqp->node.next = nullptr;
    seqp->node.handler = __CSPVoiceHandler;
    seqp->node.clientData = seqp;
    alSynAddPlayer(seqp->drvr, &seqp->node);
}

void alSeqpSetBank(ALCSPlayer *seqp, ALBank *bank) {
    ALEvent e = {};
    e.type = AL_SEQP_BANK_EVT;
    e.msg.ptrs[0] = bank;
    alEvtqPostEvent(&seqp->evtq, &e, 0);
}

void alCSPSetSeq(ALCSPlayer *seqp, ALCSeq *seq) {
    ALEvent e = {};
    e.type = AL_SEQP_SEQ_EVT;
    e.msg.ptrs[0] = seq;
    alEvtqPostEvent(&seqp->evtq, &e, 0);
}

void alCSPPlay(ALCSPlayer *seqp) { post(seqp, AL_SEQP_PLAY_EVT, 0); }
void alCSPStop(ALCSPlayer *seqp) {
    // The stop must not be lost to a queue that a damaged sequence filled
    // (with note-offs of notes whose voices were freed early): it flushes
    // what it would flush anyway to make room.
    if (!seqp->evtq.freeList.next) {
        alEvtqFlushType(&seqp->evtq, AL_SEQ_REF_EVT);
        alEvtqFlushType(&seqp->evtq, AL_CSP_NOTEOFF_EVT);
        alEvtqFlushType(&seqp->evtq, AL_SEQP_MIDI_EVT);
    }
    post(seqp, AL_SEQP_STOPPING_EVT, 0);
}

void alCSPSetVol(ALCSPlayer *seqp, s16 vol) {
    ALEvent e = {};
    e.type = AL_SEQP_VOL_EVT;
    e.msg.words[0] = vol;
    alEvtqPostEvent(&seqp->evtq, &e, 0);
}

s32 alCSPGetState(ALCSPlayer *seqp) { return seqp->state; }
