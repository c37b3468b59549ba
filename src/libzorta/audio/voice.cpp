// The physical voice chain: sample loaders (ADPCM and raw 16-bit), the
// resampler and the envelope mixer, which splits each slice at the times of
// its voice's parameter updates.
#include "synthInternal.h"

#include <string.h>

// Builds the audio command list for one voice by pulling backwards through a chain: the envelope
// mixer asks the resampler for samples, and the resampler asks the loader, which fetches wave data
// and decodes it. Handlers append commands to p and return the new end, so sound is made only when
// the list runs. Settings travel the same way through setParam, each filter keeping what it knows
// and passing the rest to its source. Timed updates queue in the mixer, which cuts a slice at
// their times. The table here falls from full to zero and is read from both ends for left and
// right, and for dry and wet.
const s16 eqpower[128] = {
    32767, 32764, 32757, 32744, 32727, 32704, 32677, 32644, 32607, 32564, 32517, 32464, 32407, 32344, 32277, 32205,
    32127, 32045, 31958, 31866, 31770, 31668, 31561, 31450, 31334, 31213, 31087, 30957, 30822, 30682, 30537, 30388,
    30234, 30075, 29912, 29744, 29572, 29395, 29214, 29028, 28838, 28643, 28444, 28241, 28033, 27821, 27605, 27385,
    27160, 26931, 26698, 26461, 26220, 25975, 25726, 25473, 25216, 24956, 24691, 24423, 24151, 23875, 23596, 23313,
    23026, 22736, 22442, 22145, 21845, 21541, 21234, 20924, 20610, 20294, 19974, 19651, 19325, 18997, 18665, 18331,
    17993, 17653, 17310, 16965, 16617, 16266, 15913, 15558, 15200, 14840, 14477, 14113, 13746, 13377, 13006, 12633,
    12258, 11881, 11503, 11122, 10740, 10357, 9971,  9584,  9196,  8806,  8415,  8023,  7630,  7235,  6839,  6442,
    6044,  5646,  5246,  4845,  4444,  4042,  3640,  3237,  2833,  2429,  2025,  1620,  1216,  810,   405,   0,
};

void alFilterNew(ALFilter *f, ALCmdHandler h, ALSetParam s, s32 type) {
    f->source = nullptr;
    f->handler = h;
    f->setParam = s;
    f->inp = 0;
    f->outp = 0;
    f->type = type;
}

// --- Loaders ----------------------------------------------------------------------------

void alLoadNew(ALLoadFilter *f, ALDMANew dmaNew, ALHeap *hp) {
    // A loader starts out as an ADPCM one; AL_FILTER_SET_WAVETABLE swaps the handler to suit the
    // type of each table it is given.
    alFilterNew(&f->filter, alAdpcmPull, alLoadParam, AL_ADPCM);
    f->state = (ADPCM_STATE *)alHeapAlloc(hp, 1, sizeof(ADPCM_STATE));
    f->lstate = (ADPCM_STATE *)alHeapAlloc(hp, 1, sizeof(ADPCM_STATE));
    // dmaNew hands back the fetch routine and fills in dmaState, which fetch passes to that
    // routine on each call.
    f->dma = dmaNew(&f->dmaState);
    f->table = nullptr;
    f->bookSize = 0;
    f->sample = 0;
    f->memin = 0;
    f->lastsam = 0;
    f->first = 1;
    memset(&f->loop, 0, sizeof f->loop);
}

s32 alLoadParam(void *filter, s32 paramID, void *param) {
    ALLoadFilter *f = (ALLoadFilter *)filter;
    ALWaveTable *t;
    switch (paramID) {
    case AL_FILTER_RESET:
        f->first = 1;
        f->sample = 0;
        f->lastsam = 0;
        t = f->table;
        if (t) {
            f->memin = (s32)(uintptr_t)t->base;
            // Pulls count f->loop.count down in place, so a rewind has to take the full number of
            // passes from the table again. Start and end are never changed by a pull and can stay.
            if (t->type == AL_ADPCM_WAVE && t->waveInfo.adpcmWave.loop)
                f->loop.count = t->waveInfo.adpcmWave.loop->count;
            else if (t->type == AL_RAW16_WAVE && t->waveInfo.rawWave.loop)
                f->loop.count = t->waveInfo.rawWave.loop->count;
        }
        break;
    case AL_FILTER_SET_WAVETABLE:
        // This sets the table and the read position, but lastsam and first keep their values. A
        // RESET clears those, and the mixer sends one when it handles AL_FILTER_STOP_VOICE.
        t = (ALWaveTable *)param;
        f->table = t;
        f->sample = 0;
        if (!t) break;
        f->memin = (s32)(uintptr_t)t->base;
        if (t->type == AL_RAW16_WAVE) {
            f->filter.handler = alRaw16Pull;
            if (t->waveInfo.rawWave.loop) f->loop = *t->waveInfo.rawWave.loop;
            else memset(&f->loop, 0, sizeof f->loop);
        } else if (t->type == AL_ADPCM_WAVE) {
            f->filter.handler = alAdpcmPull;
            // The length is cut in place to whole 9-byte frames, for example 100 to 99.
            // alAdpcmPull relies on this when it turns the bytes past the end into a number of
            // missing frames.
            t->len = t->len / 9 * 9;
            ALADPCMBook *b = t->waveInfo.adpcmWave.book;
            // The size is in bytes: order 2 with 4 predictors gives 128. A table without a book
            // gets 0, and alAdpcmPull then returns before it uses it.
            f->bookSize = b ? b->order * b->npredictors * 16 : 0;
            ALADPCMloop *l = t->waveInfo.adpcmWave.loop;
            if (l) {
                f->loop.start = l->start;
                f->loop.end = l->end;
                f->loop.count = l->count;
                memcpy(f->lstate, l->state, sizeof(ADPCM_STATE));
            } else {
                memset(&f->loop, 0, sizeof f->loop);
            }
        }
        break;
    default:
        break;
    }
    return 0;
}

// A loop runs only while it has passes left and spans at least one sample
// (an empty loop would never let the slice finish).
static int loopActive(const ALLoadFilter *f, s32 outCount) {
    // The slice must run past the loop end, not just reach it. With the end at 1000, sample 816
    // and 184 wanted, the sum is 1000 and the test fails; the next slice begins at 1000, passes
    // the test and jumps back with no samples left before the end.
    return f->loop.count != 0 && f->loop.end > f->loop.start && (u32)f->sample + (u32)outCount > f->loop.end &&
           (u32)f->sample <= f->loop.end;
}

// --- Fetches clamped to the wave table ---------------------------------------------------
// A fetch loads whole 8-byte groups from an 8-aligned address, and the
// executor rounds every load up to 8 bytes: near either end of a wave table
// that would read bytes outside it. A fetch that leaves the table loads only
// the groups wholly inside it; a group cut by an end of the table is copied
// into the stage below with zeros outside the table, and the rest of the
// fetch reads as zeros. The stage is filled while a frame's list is written and read
// when it runs, so it starts empty with each frame; when it is full the cut
// group reads as zeros too.
#define LOAD_STAGE_GROUPS 512
static u8 s_LoadStage[LOAD_STAGE_GROUPS][8] __attribute__((aligned(8)));
static s32 s_LoadStageUsed;
static uintptr_t s_LoadStageLast[3]; // group, table start, table end of the last copy

void alLoadStageReset(void) { s_LoadStageUsed = 0; }

static const u8 *stageGroup(uintptr_t g, uintptr_t lo, uintptr_t hi) {
    // Neighbouring fetches often meet the same cut group, so a repeat of the last copy shares its
    // slot. The count is tested first because a reset leaves the three remembered values in place
    // although the slots are free again.
    if (s_LoadStageUsed > 0 && s_LoadStageLast[0] == g && s_LoadStageLast[1] == lo && s_LoadStageLast[2] == hi)
        return s_LoadStage[s_LoadStageUsed - 1];
    if (s_LoadStageUsed >= LOAD_STAGE_GROUPS) return nullptr;
    u8 *st = s_LoadStage[s_LoadStageUsed++];
    for (uintptr_t i = 0; i < 8; i++) st[i] = g + i >= lo && g + i < hi ? *(const u8 *)(g + i) : 0;
    s_LoadStageLast[0] = g;
    s_LoadStageLast[1] = lo;
    s_LoadStageLast[2] = hi;
    return st;
}

// Loads count bytes (a multiple of 8) from src (8-aligned) to DMEM d,
// reading only the bytes of [lo, hi).
static Acmd *loadClamped(Acmd *p, uintptr_t src, u32 count, u32 d, uintptr_t lo, uintptr_t hi) {
    const uintptr_t end = src + count;
    // The usual case, a fetch wholly inside the table, needs a single load and no clearing.
    if (src >= lo && end <= hi) {
        p = aSetBuffer(p, 0, d, 0, count);
        return aLoadBuffer(p, (const void *)src);
    }
    // Clearing the whole range first means that groups outside the table, and a cut group that
    // found no slot, need no command of their own. It has to come before the loads or it would
    // wipe them.
    p = aClearBuffer(p, d, count);
    for (uintptr_t g = src; g < end;) {
        if (g + 8 <= lo || g >= hi) {
            g += 8;
        } else if (g >= lo && g + 8 <= hi) {
            // Whole groups in a row are joined into one load. With the table ending 20 bytes into
            // a 32-byte fetch, the first 16 bytes go as one load, the group at 16 comes from the
            // stage with 4 real bytes and 4 zeros, and the group at 24 stays cleared.
            uintptr_t r = g + 8;
            while (r + 8 <= end && r + 8 <= hi) r += 8;
            p = aSetBuffer(p, 0, d + (u32)(g - src), 0, (u32)(r - g));
            p = aLoadBuffer(p, (const void *)g);
            g = r;
        } else {
            const u8 *st = stageGroup(g, lo, hi);
            if (st) {
                p = aSetBuffer(p, 0, d + (u32)(g - src), 0, 8);
                p = aLoadBuffer(p, st);
            }
            g += 8;
        }
    }
    return p;
}

// Fetches nbytes at the loader's read position into DMEM d: the data begin
// at d plus the returned skew.
static Acmd *fetch(ALLoadFilter *f, s32 nbytes, u32 d, s32 *skewOut, Acmd *p) {
    s32 a = f->dma(f->memin, nbytes, f->dmaState);
    // The source address is rounded down to 8 and the distance is reported as skew, so the caller
    // knows where its first byte landed.
    s32 skew = a & 7;
    // The table's bytes where the DMA put them (the same addresses here).
    uintptr_t shift = (uintptr_t)(u32)a - (uintptr_t)(u32)f->memin;
    uintptr_t lo = (uintptr_t)f->table->base + shift, hi = lo + (u32)f->table->len;
    // The count covers the skew and is rounded to whole groups with one to spare: 99 bytes at skew
    // 5 make 104, so 112 are loaded. The destination needs room for those extra bytes.
    p = loadClamped(p, (uintptr_t)(u32)(a - skew), (u32)(((nbytes + skew) & ~7) + 8), d, lo, hi);
    *skewOut = skew;
    return p;
}

// Queues one decode of tsam samples from nbytes of frames. The wave data are staged at DMEM 0 and
// out is where the result goes. The decoder first writes the 16 samples held in its state and then
// the new ones, so the output is 32 bytes longer than tsam suggests. With A_LOOP that state comes
// from lstate instead of from the previous decode.
static Acmd *decodeChunk(ALLoadFilter *f, s32 tsam, s32 nbytes, s16 out, s32 flags, Acmd *p) {
    s32 skew = 0;
    if (tsam < 0) tsam = 0;
    if (nbytes > 0) p = fetch(f, nbytes, 0, &skew, p);
    if (flags & A_LOOP) p = aSetLoop(p, f->lstate);
    p = aSetBuffer(p, 0, (u32)skew, (u32)out, (u32)(2 * tsam));
    p = aADPCMdec(p, (u32)flags, f->state);
    // first serves as the decoder's flag for starting from a blank state, so it must be cleared
    // only after the command has been queued.
    f->first = 0;
    return p;
}

// Rounds samples up to whole frames of 16: 173 samples need 11 frames.
static inline s32 ceil16(s32 n) { return (n + 15) >> 4; }

// Decodes outCount samples and moves *outp to the first wanted one. lastsam is how many samples of
// the last decoded frame have been used, with 0 meaning none are left over. Since the decoder
// repeats that frame ahead of new output, the remainder is taken from there. With lastsam 5 and
// 184 wanted, 11 are left over, 173 are new, 11 frames (99 bytes) are read and lastsam becomes 13.
Acmd *alAdpcmPull(void *filter, s16 *outp, s32 outCount, s32 sampleOffset, Acmd *p) {
    ALLoadFilter *f = (ALLoadFilter *)filter;
    (void)sampleOffset;
    if (outCount == 0) return p;
    ALWaveTable *t = f->table;
    if (!t || !t->waveInfo.adpcmWave.book) return p;
    p = aLoadADPCM(p, (u32)f->bookSize, t->waveInfo.adpcmWave.book->book);

    if (loopActive(f, outCount)) {
        // This first part plays only up to the loop end. Samples still left in the last frame are
        // taken off before the frames to read are counted.
        s32 nSam = (s32)f->loop.end - f->sample;
        s32 tsam = f->lastsam ? nSam - (16 - f->lastsam) : nSam;
        if (tsam < 0) tsam = 0;
        s32 nframes = ceil16(tsam);
        p = decodeChunk(f, tsam, 9 * nframes, *outp, f->first, p);
        *outp += f->lastsam ? 2 * f->lastsam : 32;

        // The frame that holds the loop start is not read again: lstate supplies its 16 samples,
        // so reading resumes at the frame after it. A loop start of 100 gives lastsam 4 and an
        // offset of 9 * 6 + 9 = 63 bytes.
        f->lastsam = f->loop.start & 15;
        f->memin = (s32)(uintptr_t)t->base + 9 * (s32)(f->loop.start / 16) + 9;
        f->sample = (s32)f->loop.start;
        s32 bEnd = *outp;
        s32 nf = 0;
        for (;;) {
            // A count of all ones means loop forever and is never counted down.
            if (f->loop.count != 0 && f->loop.count != 0xFFFFFFFFu) f->loop.count--;
            outCount -= nSam;
            s32 span = (s32)(f->loop.end - f->loop.start);
            // A loop shorter than the rest of the slice is repeated, each turn adding at most one
            // span. memin stays at the loop's first frame until the last turn is done, so every
            // turn reads the same data.
            s32 m = outCount < span ? outCount : span;
            tsam = f->lastsam + m - 16;
            if (tsam < 0) tsam = 0;
            nf = ceil16(tsam);
            // Each turn is decoded to a 32-byte boundary above the previous output, because the
            // decoder writes the 16 state samples first and would otherwise overwrite finished
            // sound. The wanted part is then moved down to join the end of the earlier samples.
            s32 op = (bEnd + 32 * nframes + 32) & ~31;
            p = decodeChunk(f, tsam, 9 * nf, (s16)op, f->first | A_LOOP, p);
            bEnd += 2 * nSam;
            p = aDMEMMove(p, (u32)(op + 2 * f->lastsam), (u32)bEnd, (u32)(2 * m));
            if (m >= outCount) break;
            nSam = m;
            nframes = nf;
        }
        // outCount is by now only what the last turn played, so sample, which was set to the loop
        // start, ends up at the true position within the loop.
        f->lastsam = (outCount + f->lastsam) & 15;
        f->sample += outCount;
        f->memin += 9 * nf;
        return p;
    }

    s32 nLeft = f->lastsam ? 16 - f->lastsam : 0;
    s32 tsam = outCount - nLeft;
    if (tsam < 0) tsam = 0;
    s32 nframes = ceil16(tsam);
    s32 nbytes = 9 * nframes;
    // This is how many of the wanted bytes lie past the end of the table. With 27 bytes left and
    // 184 samples wanted from a fresh frame, 108 bytes are needed, 81 are missing, and nOver
    // becomes 144 samples.
    s32 overflow = f->memin + nbytes - ((s32)(uintptr_t)t->base + t->len);
    if (overflow < 0) overflow = 0;
    s32 nOver = 16 * (overflow / 9);
    if (nOver > nLeft + 16 * nframes) nOver = nLeft + 16 * nframes;
    // Some real sound remains, so decode what there is and clear the rest. In the case above 48
    // samples are decoded and the 144 after them are zeroed.
    if ((nOver & ~15) < outCount) {
        p = decodeChunk(f, 16 * nframes - nOver, nbytes - overflow, *outp, f->first, p);
        *outp += f->lastsam ? 2 * f->lastsam : 32;
        f->sample += outCount;
        f->lastsam = (outCount + f->lastsam) & 15;
        f->memin += nbytes;
        if (nOver) {
            f->lastsam = 0;
            p = aClearBuffer(p, (u32)(*outp + 2 * (nLeft + 16 * nframes - nOver)), (u32)(2 * nOver));
        }
    } else {
        // Nothing is left to decode, so the slice is silence. memin still moves on, which keeps
        // later pulls past the end as well.
        f->lastsam = 0;
        f->memin += nbytes;
        if (nOver) p = aClearBuffer(p, (u32)*outp, (u32)(2 * nOver));
    }
    return p;
}

// Fetches n raw samples to DMEM address d (8-aligned source): the samples
// begin skew bytes after d.
static Acmd *rawFetch(ALLoadFilter *f, s32 n, s32 d, s32 *skewOut, Acmd *p) { return fetch(f, 2 * n, (u32)d, skewOut, p); }

// Does the work of alAdpcmPull for plain 16-bit samples. There are no frames or decoder state, so
// the position is exact and the data are loaded straight into the output. *outp moves only by the
// skew of the fetch.
Acmd *alRaw16Pull(void *filter, s16 *outp, s32 outCount, s32 sampleOffset, Acmd *p) {
    ALLoadFilter *f = (ALLoadFilter *)filter;
    (void)sampleOffset;
    if (outCount == 0) return p;
    ALWaveTable *t = f->table;
    if (!t) return p;
    s32 skew;
    if (loopActive(f, outCount)) {
        s32 nSam = (s32)f->loop.end - f->sample;
        if (nSam > 0) {
            p = rawFetch(f, nSam, *outp, &skew, p);
            *outp += skew;
        }
        f->memin = (s32)(uintptr_t)t->base + 2 * (s32)f->loop.start;
        f->sample = (s32)f->loop.start;
        s32 op = *outp;
        while (outCount > nSam) {
            op += 2 * nSam;
            outCount -= nSam;
            if (f->loop.count != 0 && f->loop.count != 0xFFFFFFFFu) f->loop.count--;
            s32 span = (s32)(f->loop.end - f->loop.start);
            nSam = outCount < span ? outCount : span;
            // Loads go to 8-byte boundaries in DMEM, but a turn can end anywhere. An unaligned
            // turn is loaded at the next boundary and moved down; an aligned one needs moving only
            // if its source was skewed.
            if (op & 7) {
                s32 d = (op + 7) & ~7;
                p = rawFetch(f, nSam, d, &skew, p);
                p = aDMEMMove(p, (u32)(d + skew), (u32)op, (u32)(2 * nSam));
            } else {
                p = rawFetch(f, nSam, op, &skew, p);
                if (skew) p = aDMEMMove(p, (u32)(op + skew), (u32)op, (u32)(2 * nSam));
            }
        }
        f->sample += outCount;
        f->memin += 2 * outCount;
        return p;
    }
    s32 nbytes = 2 * outCount;
    s32 overflow = f->memin + nbytes - ((s32)(uintptr_t)t->base + t->len);
    if (overflow < 0) overflow = 0;
    // Once the position is far past the end, the excess would be larger than the slice, so it is
    // held to the slice and the whole output is cleared.
    if (overflow > nbytes) overflow = nbytes;
    if (overflow < nbytes) {
        p = rawFetch(f, outCount - overflow / 2, *outp, &skew, p);
        *outp += skew;
        f->sample += outCount;
    }
    f->memin += nbytes;
    if (overflow) p = aClearBuffer(p, (u32)(*outp + (nbytes - overflow)), (u32)overflow);
    return p;
}

// --- Resampler -------------------------------------------------------------------------

void alResampleNew(ALResampler *r, ALHeap *hp) {
    alFilterNew(&r->filter, alResamplePull, alResampleParam, AL_RESAMPLE);
    r->state = (RESAMPLE_STATE *)alHeapAlloc(hp, 1, sizeof(RESAMPLE_STATE));
    r->delta = 0.0f;
    r->first = 1;
    r->motion = 0;
    r->ratio = 1.0f;
    r->upitch = 0;
    r->ctrlList = nullptr;
    r->ctrlTail = nullptr;
}

// Keeps pitch, start and reset for itself and sends anything unknown, such as a wave table, on to
// the loader.
s32 alResampleParam(void *filter, s32 paramID, void *param) {
    ALResampler *r = (ALResampler *)filter;
    ALFilter *src = r->filter.source;
    union {
        f32 f;
        s32 i;
    } data;
    switch (paramID) {
    case AL_FILTER_SET_SOURCE:
        r->filter.source = (ALFilter *)param;
        break;
    case AL_FILTER_RESET:
        r->delta = 0.0f;
        r->first = 1;
        r->motion = 0;
        r->upitch = 0;
        if (src) src->setParam(src, AL_FILTER_RESET, nullptr);
        break;
    case AL_FILTER_SET_PITCH:
        // The pitch arrives as the bits of an f32 carried in a pointer, so the union reads the
        // bits back without converting the number.
        data.i = (s32)(intptr_t)param;
        r->ratio = data.f;
        break;
    case AL_FILTER_SET_UNITY_PITCH:
        // Unity stays on until a RESET, and while it is on the ratio is not used.
        r->upitch = 1;
        break;
    case AL_FILTER_START:
        r->motion = 1;
        if (src) src->setParam(src, AL_FILTER_START, param);
        break;
    default:
        if (src) src->setParam(src, paramID, param);
        break;
    }
    return 0;
}

Acmd *alResamplePull(void *filter, s16 *outp, s32 outCnt, s32 sampleOffset, Acmd *p) {
    ALResampler *r = (ALResampler *)filter;
    ALFilter *source = r->filter.source;
    if (outCnt == 0) return p;
    s16 inp = AL_DECODER_OUT;
    // At unity pitch samples are copied one for one. The copy is still needed because the loader
    // moves inp to wherever its first sample fell.
    if (r->upitch) {
        p = source->handler(source, &inp, outCnt, sampleOffset, p);
        return aDMEMMove(p, (u32)inp, (u32)*outp, (u32)(2 * outCnt));
    }
    // The resampler's pitch field is Q1.15: anything at 2 or above plays
    // just below it.
    f32 ratio = r->ratio;
    if (ratio > 1.99996f) ratio = 1.999939f;
    else ratio = (f32)(s32)(ratio * 32768.0f) / 32768.0f;
    // delta carries the fraction of an input sample from slice to slice, so rounding does not
    // shift the pitch. A ratio of 0.3 becomes 9830/32768; 184 outputs then need about 55.198
    // inputs, so 55 are pulled and 0.198 is carried. The ratio was rounded to the command's own
    // steps first so that this count matches what the resampler uses up.
    f32 c = (f32)outCnt * ratio + r->delta;
    s32 n = (s32)c;
    r->delta = c - (f32)n;
    p = source->handler(source, &inp, n, sampleOffset, p);
    p = aSetBuffer(p, 0, (u32)inp, (u32)*outp, (u32)(2 * outCnt));
    p = aResample(p, (u32)r->first, (u32)(s32)(ratio * 32768.0f), r->state);
    r->first = 0;
    return p;
}

// --- Envelope mixer ----------------------------------------------------------------------

void alEnvmixerNew(ALEnvMixer *e, ALHeap *hp) {
    alFilterNew(&e->filter, alEnvmixerPull, alEnvmixerParam, AL_ENVMIX);
    e->state = (ENVMIX_STATE *)alHeapAlloc(hp, 1, sizeof(ENVMIX_STATE));
    e->first = 1;
    e->motion = 0;
    e->volume = 1;
    e->ltgt = 1;
    e->rtgt = 1;
    e->cvolL = 1;
    e->cvolR = 1;
    e->dryamt = 0;
    e->wetamt = 0;
    e->lratm = 1;
    e->lratl = 0;
    e->rratm = 0; // as the console sets it up: only the left starts at 1
    e->rratl = 0;
    e->delta = 0;
    e->segEnd = 0;
    e->pan = 0;
    e->ctrlList = nullptr;
    e->ctrlTail = nullptr;
    e->sources = nullptr;
}

// Queues timed updates and handles start and reset, passing both of those down the chain. Queued
// updates survive a RESET, which matters because alEnvmixerPull sends one while it is still
// walking the queue.
s32 alEnvmixerParam(void *filter, s32 paramID, void *param) {
    ALEnvMixer *e = (ALEnvMixer *)filter;
    ALFilter *src = e->filter.source;
    switch (paramID) {
    case AL_FILTER_SET_SOURCE:
        e->filter.source = (ALFilter *)param;
        break;
    case AL_FILTER_ADD_UPDATE: {
        ALParam *u = (ALParam *)param;
        // Updates are added at the tail and the pull only looks at the head, so they must be added
        // in time order. The queue owns an update from here until the pull gives it to
        // __freeParam.
        u->next = nullptr;
        if (e->ctrlTail) e->ctrlTail->next = u;
        else e->ctrlList = u;
        e->ctrlTail = u;
        break;
    }
    case AL_FILTER_RESET:
        e->first = 1;
        e->motion = 0;
        e->volume = 1;
        if (src) src->setParam(src, AL_FILTER_RESET, param);
        break;
    case AL_FILTER_START:
        e->motion = 1;
        if (src) src->setParam(src, AL_FILTER_START, param);
        break;
    default:
        if (src) src->setParam(src, paramID, param);
        break;
    }
    return 0;
}

// Scales a volume by one side's share. Callers pass pan for the left and 127 - pan for the right,
// so pan 0 is fully left: volume 32767 gives 32766 on the left and 0 on the right. The mask keeps
// the index inside the table.
static s16 panVol(s32 volume, s32 pan) { return (s16)((volume * eqpower[pan & 127]) >> 15); }

// Rate of a linear ramp from cur to tgt over segEnd samples, as the
// executor's 16.16 increment per 8 samples.
static void rampRate(s32 tgt, s32 cur, s32 segEnd, s16 *ratm, u16 *ratl) {
    if (segEnd) {
        f32 r = (f32)(tgt - cur) / (f32)segEnd * 8.0f;
        // The low half is an unsigned fraction added to the whole part, so a falling rate needs
        // its whole part rounded down. From 1000 to 750 over 800 samples the rate is -2.5, stored
        // as -3 and about one half.
        if (r < 0.0f) r -= 1.0f;
        s32 ip = (s32)r;
        *ratm = (s16)ip;
        *ratl = (u16)(s32)((r - (f32)ip) * 65535.0f);
    } else if (tgt >= cur) {
        *ratm = 0x7FFF;
        *ratl = 0xFFFF;
    } else {
        *ratm = (s16)0x8000;
        *ratl = 0;
    }
}

// Pulls outCount samples and mixes them into the main and auxiliary buses at byte offset *outp.
// After a change, marked by first, it sends the start volumes, targets and rates and begins a new
// envelope; otherwise the mixer goes on from its saved state. It advances *inp itself, while the
// caller advances *outp.
static Acmd *pullSubFrame(ALEnvMixer *e, s16 *inp, s16 *outp, s32 outCount, s32 sampleOffset, Acmd *p) {
    if (outCount == 0) return p;
    ALFilter *source = e->filter.source;
    p = source->handler(source, inp, outCount, sampleOffset, p);
    p = aSetBuffer(p, 0, (u32)*inp, (u32)(AL_MAIN_L_OUT + *outp), (u32)(2 * outCount));
    p = aSetBuffer(p, A_AUX, (u32)(AL_MAIN_R_OUT + *outp), (u32)(AL_AUX_L_OUT + *outp), (u32)(AL_AUX_R_OUT + *outp));
    if (e->first) {
        e->first = 0;
        e->ltgt = panVol(e->volume, e->pan);
        e->rtgt = panVol(e->volume, 127 - e->pan);
        rampRate(e->ltgt, e->cvolL, e->segEnd, &e->lratm, &e->lratl);
        rampRate(e->rtgt, e->cvolR, e->segEnd, &e->rratm, &e->rratl);
        p = aSetVolume(p, A_LEFT | A_VOL, e->cvolL, 0);
        p = aSetVolume(p, A_RIGHT | A_VOL, e->cvolR, 0);
        p = aSetVolume(p, A_LEFT | A_RATE, e->ltgt, (u32)(u16)e->lratm << 16 | e->lratl);
        p = aSetVolume(p, A_RIGHT | A_RATE, e->rtgt, (u32)(u16)e->rratm << 16 | e->rratl);
        p = aSetVolume(p, A_AUX, e->dryamt, (u32)(u16)e->wetamt);
        p = aEnvMixer(p, A_INIT | A_AUX, e->state);
    } else {
        p = aEnvMixer(p, A_CONTINUE | A_AUX, e->state);
    }
    *inp += (s16)(2 * outCount);
    return p;
}

// The current volumes partway through a ramp (or at its end).
static void settleVolumes(ALEnvMixer *e) {
    // The start volume plus the rate for every 8 samples gives the present level: from 1000 at a
    // rate of 10, 400 samples reach 1500. Past the end of the ramp the target is used directly.
    if (e->delta < e->segEnd) {
        f32 lr = (f32)e->lratm + (f32)e->lratl / 65536.0f;
        f32 rr = (f32)e->rratm + (f32)e->rratl / 65536.0f;
        e->cvolL = (s16)(s32)((f32)e->cvolL + lr * (f32)e->delta / 8.0f);
        e->cvolR = (s16)(s32)((f32)e->cvolR + rr * (f32)e->delta / 8.0f);
    } else {
        e->delta = e->segEnd;
        e->cvolL = panVol(e->volume, e->pan);
        e->cvolR = panVol(e->volume, 127 - e->pan);
    }
    // Zero is raised to 1, the same lowest level that a new mixer and a ramped voice start use.
    if (e->cvolL == 0) e->cvolL = 1;
    if (e->cvolR == 0) e->cvolR = 1;
}

// Walks the updates due in this slice, playing up to each with the old settings before applying
// it, then plays the rest. With a slice of 184 at offset 1000 and a volume change at 1060, 60
// samples use the old volume and 124 the new one. Output goes to the fixed mixing buses, so outp
// is not used.
Acmd *alEnvmixerPull(void *filter, s16 *outp, s32 outCount, s32 sampleOffset, Acmd *p) {
    ALEnvMixer *e = (ALEnvMixer *)filter;
    (void)outp;
    s16 inp = AL_RESAMPLER_OUT;
    s16 loutp = 0;
    s32 lastOffset = sampleOffset;
    while (e->ctrlList) {
        ALParam *u = e->ctrlList;
        s32 samples = u->delta - lastOffset;
        // An update beyond this slice stays at the head of the queue for a later one.
        if (samples > outCount) break;
        if (samples < 0 || samples > AL_MAX_RSP_SAMPLES) {
            osSyncPrintf("\n--- ASSERTION FAULT - %s - %s, line %d\n\n",
                         "(samples >= 0) && (samples <= AL_MAX_RSP_SAMPLES)", __FILE__, __LINE__);
            // An update due before this slice acts at its start.
            if (samples < 0) samples = 0;
        }
        switch (u->type) {
        case AL_FILTER_FREE_VOICE: {
            PVoice *pv = (PVoice *)(uintptr_t)u->data.i;
            ALSynth *drvr = &alGlobals->drvr;
            pv->offset = 0;
            alUnlink(&pv->node);
            alLink(&pv->node, &drvr->pLameList);
            break;
        }
        case AL_FILTER_SET_VOLUME:
        case AL_FILTER_SET_PAN:
        case AL_FILTER_SET_FXAMT:
            p = pullSubFrame(e, &inp, &loutp, samples, lastOffset, p);
            e->delta += samples;
            // The level reached so far becomes the start of the next envelope, so it must be
            // worked out before volume, pan or segEnd change.
            settleVolumes(e);
            if (u->type == AL_FILTER_SET_PAN) {
                e->pan = (s16)u->data.i;
            } else if (u->type == AL_FILTER_SET_VOLUME) {
                e->delta = 0;
                // Volume is squared, so half the input, 16384, gives a quarter of full level,
                // 8192.
                e->volume = (s16)((u->data.i * u->data.i) >> 15);
                e->segEnd = u->moredata.i;
            } else {
                // Dry and wet read the table from opposite ends: an amount of 0 gives dry 32767
                // and wet 0.
                e->dryamt = eqpower[u->data.i & 127];
                e->wetamt = eqpower[(127 - u->data.i) & 127];
            }
            e->first = 1;
            break;
        case AL_FILTER_START_VOICE_ALT: {
            ALStartParamAlt *s = (ALStartParamAlt *)u;
            ALFilter *src = e->filter.source;
            if (s->unity) alEnvmixerParam(e, AL_FILTER_SET_UNITY_PITCH, nullptr);
            alEnvmixerParam(e, AL_FILTER_SET_WAVETABLE, s->wave);
            alEnvmixerParam(e, AL_FILTER_START, nullptr);
            e->first = 1;
            e->delta = 0;
            e->segEnd = s->samples;
            e->volume = (s16)((s->volume * s->volume) >> 15);
            e->pan = s->pan;
            e->dryamt = eqpower[s->fxMix & 127];
            e->wetamt = eqpower[(127 - s->fxMix) & 127];
            // A start with a ramp rises from the lowest level over that many samples; without one
            // the voice begins at its target.
            if (s->samples) {
                e->cvolL = 1;
                e->cvolR = 1;
            } else {
                e->cvolL = panVol(e->volume, e->pan);
                e->cvolR = panVol(e->volume, 127 - e->pan);
            }
            union {
                f32 f;
                s32 i;
            } pitch;
            pitch.f = s->pitch;
            if (src) src->setParam(src, AL_FILTER_SET_PITCH, (void *)(intptr_t)pitch.i);
            break;
        }
        case AL_FILTER_START_VOICE: {
            // Unlike the other start, this leaves volume, pan, pitch and the ramp as they are.
            // Neither start pulls the samples before it, so that stretch adds nothing to the
            // buses.
            ALStartParam *s = (ALStartParam *)u;
            if (s->unity) alEnvmixerParam(e, AL_FILTER_SET_UNITY_PITCH, nullptr);
            alEnvmixerParam(e, AL_FILTER_SET_WAVETABLE, s->wave);
            alEnvmixerParam(e, AL_FILTER_START, nullptr);
            break;
        }
        case AL_FILTER_STOP_VOICE:
            // The voice sounds up to the stop time. The RESET then clears motion, so the rest of
            // the slice is not pulled.
            p = pullSubFrame(e, &inp, &loutp, samples, lastOffset, p);
            alEnvmixerParam(e, AL_FILTER_RESET, nullptr);
            break;
        default:
            p = pullSubFrame(e, &inp, &loutp, samples, lastOffset, p);
            e->delta += samples;
            alEnvmixerParam(e, u->type, (void *)(intptr_t)u->data.i);
            break;
        }
        loutp += (s16)(2 * samples);
        outCount -= samples;
        lastOffset += samples;
        // The next pointer must be read before the update is freed. Emptying the list also clears
        // the tail, or the next update would be linked to a freed one.
        e->ctrlList = u->next;
        if (!e->ctrlList) e->ctrlTail = nullptr;
        __freeParam(u);
    }
    if (e->motion == 1) {
        p = pullSubFrame(e, &inp, &loutp, outCount, lastOffset, p);
        e->delta += outCount;
    }
    // Holding delta at the ramp's end keeps it from growing through a long note; settleVolumes
    // treats the two being equal as a finished ramp.
    if (e->delta > e->segEnd) e->delta = e->segEnd;
    return p;
}
