// The synthesizer driver: builds the filter graph, serves the client players
// when they are due, hands out physical voices (stealing the quietest
// priority when none is free) and pulls the graph in slices of at most 160
// samples to write each output frame's audio command list.
#include "port_console.h"
#include "synthInternal.h"

// Wires each voice as loader, resampler and envelope mixer into the aux bus, which reaches the
// main bus directly or through the effect, and ends in the save filter. Voice calls don't touch
// sound directly: they queue update records, stamped with paramSamples, on the voice's envelope
// mixer. alAudioFrame therefore runs the due clients first, so their updates are queued, and then
// pulls the save filter, which draws on the whole graph. The update pool and the frame code reach
// the driver through alGlobals, so alInit must come before them.
ALGlobals *alGlobals;

// Both belong to the frame being written: alAudioFrame sets them before the first command, and
// aEmit compares against the end and raises the flag.
Acmd *__alCmdEnd;
s32 __alCmdOverflow;

// A stolen voice fades out over STEAL_FADE samples; its new owner's updates
// wait STEAL_OFFSET samples.
#define STEAL_OFFSET 512
// At 448 samples, the fade ends 64 samples before the stop update that alSynAllocVoice posts at
// offset 512.
#define STEAL_FADE (STEAL_OFFSET - 64)

void alInit(ALGlobals *g, ALSynConfig *c) {
    // The first call wins; later ones return without building a second graph.
    if (alGlobals) return;
    alGlobals = g;
    alSynNew(&g->drvr, c);
}

void __freeParam(ALParam *param) {
    ALSynth *drvr = &alGlobals->drvr;
    param->next = drvr->paramList;
    drvr->paramList = param;
}

// Returns null once the pool is empty, so callers must check. Only next is cleared; the other
// fields keep old contents until the caller fills them.
ALParam *__allocParam(void) {
    ALSynth *drvr = &alGlobals->drvr;
    ALParam *u = drvr->paramList;
    if (u) {
        drvr->paramList = u->next;
        u->next = nullptr;
    }
    return u;
}

static s32 samplesOf(ALSynth *drvr, s32 micros) {
    return (s32)((f32)drvr->outputRate * (f32)micros / 1000000.0f + 0.5f);
}

// Rounds down to a multiple of 16 samples: 5000 microseconds at 22050 Hz is 110 samples, which
// becomes 96.
s32 __timeToSamples(ALSynth *drvr, s32 micros) { return samplesOf(drvr, micros) & ~15; }

void alSynNew(ALSynth *drvr, ALSynConfig *c) {
    ALHeap *hp = c->heap;
    drvr->head = nullptr;
    drvr->numPVoices = c->maxPVoices;
    drvr->curSamples = 0;
    drvr->paramSamples = 0;
    drvr->outputRate = c->outputRate;
    drvr->maxOutSamples = AL_MAX_RSP_SAMPLES;
    drvr->dma = c->dmaproc;
    drvr->heap = hp;

    ALSave *save = (ALSave *)alHeapAlloc(hp, 1, sizeof(ALSave));
    alSaveNew(save);
    drvr->outputFilter = &save->filter;

    drvr->maxAuxBusses = 1;
    drvr->auxBus = (ALAuxBus *)alHeapAlloc(hp, 1, sizeof(ALAuxBus));
    void *auxSources = alHeapAlloc(hp, c->maxPVoices, sizeof(ALFilter *));
    alAuxBusNew(drvr->auxBus, auxSources, c->maxPVoices);

    drvr->mainBus = (ALMainBus *)alHeapAlloc(hp, 1, sizeof(ALMainBus));
    void *mainSources = alHeapAlloc(hp, c->maxPVoices, sizeof(ALFilter *));
    alMainBusNew(drvr->mainBus, mainSources, c->maxPVoices);

    // With an effect, the main bus pulls the effect and the effect pulls the aux bus. Without one,
    // the main bus pulls the aux bus itself, so the voices are still heard.
    if (c->fxType != AL_FX_NONE) {
        alSynAllocFX(drvr, 0, c, hp);
    } else {
        drvr->mainBus->filter.setParam(drvr->mainBus, AL_FILTER_ADD_SOURCE, drvr->auxBus);
    }

    drvr->pFreeList.next = drvr->pFreeList.prev = nullptr;
    drvr->pLameList.next = drvr->pLameList.prev = nullptr;
    drvr->pAllocList.next = drvr->pAllocList.prev = nullptr;
    PVoice *pv = (PVoice *)alHeapAlloc(hp, c->maxPVoices, sizeof(PVoice));
    // If the voice array can't be allocated, the loop is skipped and the free list stays empty.
    for (s32 i = 0; pv && i < c->maxPVoices; i++) {
        PVoice *v = &pv[i];
        alLink(&v->node, &drvr->pFreeList);
        v->vvoice = nullptr;
        v->offset = 0;
        alLoadNew(&v->decoder, drvr->dma, hp);
        alResampleNew(&v->resampler, hp);
        alResampleParam(&v->resampler, AL_FILTER_SET_SOURCE, &v->decoder);
        alEnvmixerNew(&v->envmixer, hp);
        alEnvmixerParam(&v->envmixer, AL_FILTER_SET_SOURCE, &v->resampler);
        drvr->auxBus->filter.setParam(drvr->auxBus, AL_FILTER_ADD_SOURCE, &v->envmixer);
        // Updates enter at the envelope mixer, the last filter of the voice and the one the aux
        // bus pulls.
        v->channelKnob = &v->envmixer.filter;
    }

    save->filter.setParam(save, AL_FILTER_SET_SOURCE, drvr->mainBus);

    ALParam *params = (ALParam *)alHeapAlloc(hp, c->maxUpdates, sizeof(ALParam));
    drvr->paramList = nullptr;
    for (s32 i = 0; params && i < c->maxUpdates; i++) {
        params[i].next = drvr->paramList;
        drvr->paramList = &params[i];
    }
}

ALFx *alSynAllocFX(ALSynth *drvr, s16 bus, ALSynConfig *c, ALHeap *hp) {
    (void)bus;
    ALFx *fx = (ALFx *)alHeapAlloc(hp, 1, sizeof(ALFx));
    alFxNew(fx, c, hp);
    alFxParam(fx, AL_FILTER_SET_SOURCE, drvr->auxBus);
    drvr->mainBus->filter.setParam(drvr->mainBus, AL_FILTER_ADD_SOURCE, fx);
    drvr->auxBus->fx = fx;
    return fx;
}

void alSynAddPlayer(ALSynth *drvr, ALPlayer *client) {
    // Despite its name, samplesLeft is an absolute sample time, not a countdown. Starting at the
    // current time makes the client due in the next frame.
    client->samplesLeft = drvr->curSamples;
    client->next = drvr->head;
    drvr->head = client;
}

Acmd *alAudioFrame(Acmd *cmdList, s32 *cmdLen, s16 *outBuf, s32 outLen, s32 cmdCap) {
    ALSynth *drvr = &alGlobals->drvr;
    // Without clients, no commands are written, outBuf isn't set as a target and the clock stands
    // still.
    if (!drvr->head) {
        *cmdLen = 0;
        return cmdList;
    }

    // Serve the clients in time order; equal times go in list order.
    for (;;) {
        ALPlayer *client = drvr->head;
        for (ALPlayer *cl = drvr->head->next; cl; cl = cl->next)
            if (cl->samplesLeft - drvr->curSamples < client->samplesLeft - drvr->curSamples) client = cl;
        // Set before the exit test, so voice calls made between frames are stamped with the time
        // of the next client due.
        drvr->paramSamples = client->samplesLeft;
        if (client->samplesLeft - drvr->curSamples >= outLen) break;
        drvr->paramSamples = client->samplesLeft & ~15;
        // The handler returns the microseconds until its next call. It must in time return enough
        // to pass the end of the frame, or this loop doesn't end.
        ALMicroTime t = client->handler(client);
        // Adds to the time before its rounding to 16, so that rounding error doesn't build up from
        // call to call.
        client->samplesLeft += samplesOf(drvr, t);
    }
    drvr->paramSamples &= ~15;

    alLoadStageReset();
    __alCmdEnd = cmdList + (cmdCap > 0 ? cmdCap : 0);
    __alCmdOverflow = 0;
    Acmd *p = cmdList;
    s16 tmp = 0;
    // Slices are capped because each working buffer holds 160 samples: a frame of 400 is pulled as
    // 160, 160 and 80.
    while (outLen > 0) {
        p = aSegment(p);
        drvr->outputFilter->setParam(drvr->outputFilter, AL_FILTER_SET_DRAM, outBuf);
        s32 n = outLen < drvr->maxOutSamples ? outLen : drvr->maxOutSamples;
        p = drvr->outputFilter->handler(drvr->outputFilter, &tmp, n, drvr->curSamples, p);
        drvr->curSamples += n;
        // Output is interleaved stereo, so each sample time takes two s16 values.
        outBuf += 2 * n;
        outLen -= n;
    }
    *cmdLen = (s32)(p - cmdList);

    // Voices freed by the clients wait on the lame list until the graph has been pulled, and only
    // then join the free list.
    while (drvr->pLameList.next) {
        ALLink *ln = drvr->pLameList.next;
        alUnlink(ln);
        alLink(ln, &drvr->pFreeList);
    }

    if (__alCmdOverflow) {
        // The frame did not fit its list: hand the executor a list it rejects
        // (a process address of 0), so the frame is counted and plays silent.
        static s32 logged;
        if (!logged) {
            logged = 1;
            portConLogf("qv: audio: WARNING - an audio frame needs more than %d commands; it plays silent\n", cmdCap);
        }
        *cmdLen = 0;
        // The sample clock has already advanced, so the players keep their timing through a silent
        // frame. With no capacity, not even the one rejecting command is written.
        if (cmdCap > 0) {
            cmdList[0].w0 = (u32)A_SETLOOP << 24;
            cmdList[0].w1 = 0;
            *cmdLen = 1;
        }
    }
    return cmdList + *cmdLen;
}

// --- Voices --------------------------------------------------------------------------------

s32 alSynAllocVoice(ALSynth *drvr, ALVoice *voice, ALVoiceConfig *vc) {
    voice->priority = vc->priority;
    voice->unityPitch = vc->unityPitch;
    voice->table = nullptr;
    voice->fxBus = vc->fxBus;
    voice->state = 0;
    voice->pvoice = nullptr;

    PVoice *pv = nullptr;
    s32 stolen = 0;
    // The node is the first member of PVoice, which is what allows the cast from a link.
    if (drvr->pLameList.next) {
        pv = (PVoice *)drvr->pLameList.next;
    } else if (drvr->pFreeList.next) {
        pv = (PVoice *)drvr->pFreeList.next;
    }
    if (pv) {
        alUnlink(&pv->node);
        alLink(&pv->node, &drvr->pAllocList);
    } else {
        s16 limit = vc->priority;
        for (ALLink *ln = drvr->pAllocList.next; ln; ln = ln->next) {
            PVoice *cand = (PVoice *)ln;
            // Takes the lowest priority that doesn't exceed the request, and the last in the list
            // among equals: a request of 64 against 70, 50, 50 takes the second 50. A non-zero
            // offset marks a voice already stolen, which isn't taken again.
            if (cand->vvoice && cand->vvoice->priority <= limit && cand->offset == 0) {
                pv = cand;
                limit = cand->vvoice->priority;
            }
        }
        // The caller gets 0 and a voice without a physical voice, for which newUpdate posts
        // nothing.
        if (!pv) return 0;
        stolen = 1;
    }

    if (stolen) {
        pv->offset = STEAL_OFFSET;
        // Detaches the old owner, so its later calls can't alter the sound of the new one.
        pv->vvoice->pvoice = nullptr;
        ALParam *u = __allocParam();
        if (u) {
            u->delta = drvr->paramSamples;
            u->type = AL_FILTER_SET_VOLUME;
            u->data.i = 0;
            u->moredata.i = STEAL_FADE;
            pv->channelKnob->setParam(pv->channelKnob, AL_FILTER_ADD_UPDATE, u);
            u = __allocParam();
            if (u) {
                // The stop falls at the same delay as the new owner's first updates, but is queued
                // ahead of them.
                u->delta = drvr->paramSamples + pv->offset;
                u->type = AL_FILTER_STOP_VOICE;
                pv->channelKnob->setParam(pv->channelKnob, AL_FILTER_ADD_UPDATE, u);
            }
        }
    } else {
        pv->offset = 0;
    }
    voice->pvoice = pv;
    pv->vvoice = voice;
    return 1;
}

void alSynFreeVoice(ALSynth *drvr, ALVoice *voice) {
    PVoice *pv = voice->pvoice;
    if (!pv) return;
    // After a steal, the updates are still timed against the offset, so the release is queued at
    // that delay instead of moving the voice now. If no record is left, the voice keeps its
    // physical voice and the call can be repeated.
    if (pv->offset) {
        ALParam *u = __allocParam();
        if (!u) return;
        u->delta = drvr->paramSamples + pv->offset;
        u->type = AL_FILTER_FREE_VOICE;
        u->data.i = (s32)(uintptr_t)pv;
        pv->channelKnob->setParam(pv->channelKnob, AL_FILTER_ADD_UPDATE, u);
    } else {
        alUnlink(&pv->node);
        alLink(&pv->node, &drvr->pLameList);
    }
    voice->pvoice = nullptr;
}

void alSynSetPriority(ALSynth *drvr, ALVoice *voice, s16 priority) {
    (void)drvr;
    // Takes effect only when a later alSynAllocVoice looks for a voice to steal.
    voice->priority = priority;
}

// An update for the voice's physical voice at the current parameter time,
// or null (nothing posted) without a physical voice or a free record.
static ALParam *newUpdate(ALSynth *drvr, ALVoice *voice, s16 type) {
    if (!voice->pvoice) return nullptr;
    ALParam *u = __allocParam();
    if (!u) return nullptr;
    // On a stolen voice the update lands after the fade: at time 3200 it is stamped 3200 + 512 =
    // 3712.
    u->delta = drvr->paramSamples + voice->pvoice->offset;
    u->type = type;
    return u;
}

// Needs a physical voice, which a non-null result from newUpdate guarantees. The record then
// belongs to the filter, so callers must not touch it again.
static void post(ALVoice *voice, ALParam *u) {
    ALFilter *knob = voice->pvoice->channelKnob;
    knob->setParam(knob, AL_FILTER_ADD_UPDATE, u);
}

void alSynStartVoice(ALSynth *drvr, ALVoice *voice, ALWaveTable *table) {
    // The pool holds ALParam records, so the start types must fit inside one and share its delta,
    // type and next fields.
    ALStartParam *u = (ALStartParam *)newUpdate(drvr, voice, AL_FILTER_START_VOICE);
    if (!u) return;
    u->unity = voice->unityPitch;
    u->wave = table;
    post(voice, (ALParam *)u);
}

void alSynStartVoiceParams(ALSynth *drvr, ALVoice *voice, ALWaveTable *table, f32 pitch, s16 vol, u8 pan, u8 fxmix,
                           ALMicroTime t) {
    // Starts the voice and sets pitch, volume, pan and effect mix with one pool record, where
    // separate calls would take five.
    ALStartParamAlt *u = (ALStartParamAlt *)newUpdate(drvr, voice, AL_FILTER_START_VOICE_ALT);
    if (!u) return;
    u->unity = voice->unityPitch;
    u->pitch = pitch;
    u->volume = vol;
    u->pan = pan;
    u->fxMix = fxmix;
    u->samples = __timeToSamples(drvr, t);
    u->wave = table;
    post(voice, (ALParam *)u);
}

void alSynStopVoice(ALSynth *drvr, ALVoice *voice) {
    ALParam *u = newUpdate(drvr, voice, AL_FILTER_STOP_VOICE);
    if (u) post(voice, u);
}

void alSynSetVol(ALSynth *drvr, ALVoice *voice, s16 vol, ALMicroTime t) {
    ALParam *u = newUpdate(drvr, voice, AL_FILTER_SET_VOLUME);
    if (!u) return;
    u->data.i = vol;
    // The ramp length is a multiple of 16 samples, so a time under 16 samples becomes 0.
    u->moredata.i = __timeToSamples(drvr, t);
    post(voice, u);
}

void alSynSetPitch(ALSynth *drvr, ALVoice *voice, f32 pitch) {
    ALParam *u = newUpdate(drvr, voice, AL_FILTER_SET_PITCH);
    if (!u) return;
    // Pitch travels in the float member of data, while volume, pan and effect mix use the integer
    // one; the reader has to pick the member by type.
    u->data.f = pitch;
    post(voice, u);
}

void alSynSetPan(ALSynth *drvr, ALVoice *voice, u8 pan) {
    ALParam *u = newUpdate(drvr, voice, AL_FILTER_SET_PAN);
    if (!u) return;
    u->data.i = pan;
    post(voice, u);
}

void alSynSetFXMix(ALSynth *drvr, ALVoice *voice, u8 fxmix) {
    ALParam *u = newUpdate(drvr, voice, AL_FILTER_SET_FXAMT);
    if (!u) return;
    u->data.i = fxmix;
    post(voice, u);
}
