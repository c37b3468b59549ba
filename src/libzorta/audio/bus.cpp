// The buses and the output stage: the aux bus collects every voice (their dry
// outputs land in the main buffers, their sends in the aux buffers), the main
// bus adds the send path after the effect, and the save filter interleaves
// the main buffers into the output.
#include "synthInternal.h"

void alAuxBusNew(ALAuxBus *m, void *sources, s32 maxSources) {
    alFilterNew(&m->filter, alAuxBusPull, alAuxBusParam, AL_AUXBUS);
    m->sourceCount = 0;
    m->maxSources = maxSources;
    m->sources = (ALFilter **)sources;
    m->fx = nullptr;
}

void alMainBusNew(ALMainBus *m, void *sources, s32 maxSources) {
    alFilterNew(&m->filter, alMainBusPull, alMainBusParam, AL_MAINBUS);
    m->sourceCount = 0;
    m->maxSources = maxSources;
    m->sources = (ALFilter **)sources;
}

void alSaveNew(ALSave *f) {
    alFilterNew(&f->filter, alSavePull, alSaveParam, AL_SAVE);
    f->dramout = 0;
    f->first = 1;
}

// The synthesizer adds exactly as many sources as it made room for; a bus
// refuses any beyond that.
s32 alAuxBusParam(void *filter, s32 paramID, void *param) {
    ALAuxBus *m = (ALAuxBus *)filter;
    if (paramID == AL_FILTER_ADD_SOURCE && m->sourceCount < m->maxSources) m->sources[m->sourceCount++] = (ALFilter *)param;
    return 0;
}

s32 alMainBusParam(void *filter, s32 paramID, void *param) {
    ALMainBus *m = (ALMainBus *)filter;
    if (paramID == AL_FILTER_ADD_SOURCE && m->sourceCount < m->maxSources) m->sources[m->sourceCount++] = (ALFilter *)param;
    return 0;
}

s32 alSaveParam(void *filter, s32 paramID, void *param) {
    ALSave *f = (ALSave *)filter;
    if (paramID == AL_FILTER_SET_SOURCE) f->filter.source = (ALFilter *)param;
    else if (paramID == AL_FILTER_SET_DRAM) f->dramout = (s32)(uintptr_t)param;
    return 0;
}

Acmd *alAuxBusPull(void *filter, s16 *outp, s32 outCount, s32 sampleOffset, Acmd *p) {
    ALAuxBus *m = (ALAuxBus *)filter;
    p = aClearBuffer(p, AL_AUX_L_OUT, (u32)(2 * outCount));
    p = aClearBuffer(p, AL_AUX_R_OUT, (u32)(2 * outCount));
    for (s32 i = 0; i < m->sourceCount; i++) p = m->sources[i]->handler(m->sources[i], outp, outCount, sampleOffset, p);
    return p;
}

Acmd *alMainBusPull(void *filter, s16 *outp, s32 outCount, s32 sampleOffset, Acmd *p) {
    ALMainBus *m = (ALMainBus *)filter;
    p = aClearBuffer(p, AL_MAIN_L_OUT, (u32)(2 * outCount));
    p = aClearBuffer(p, AL_MAIN_R_OUT, (u32)(2 * outCount));
    for (s32 i = 0; i < m->sourceCount; i++) {
        p = m->sources[i]->handler(m->sources[i], outp, outCount, sampleOffset, p);
        p = aSetBuffer(p, 0, 0, 0, (u32)(2 * outCount));
        p = aMix(p, 0x7FFF, AL_AUX_L_OUT, AL_MAIN_L_OUT);
        p = aMix(p, 0x7FFF, AL_AUX_R_OUT, AL_MAIN_R_OUT);
    }
    return p;
}

Acmd *alSavePull(void *filter, s16 *outp, s32 outCount, s32 sampleOffset, Acmd *p) {
    ALSave *f = (ALSave *)filter;
    ALFilter *source = f->filter.source;
    p = source->handler(source, outp, outCount, sampleOffset, p);
    p = aSetBuffer(p, 0, 0, 0, (u32)(2 * outCount));
    p = aInterleave(p, AL_MAIN_L_OUT, AL_MAIN_R_OUT);
    p = aSetBuffer(p, 0, 0, 0, (u32)(4 * outCount));
    p = aSaveBuffer(p, (const void *)(uintptr_t)f->dramout);
    return p;
}
