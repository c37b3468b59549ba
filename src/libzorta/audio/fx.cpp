// The effect unit: a multi-tap delay line of mono samples fed by the aux
// bus, with per section an all-pass style pair of coefficients, an output
// gain, an optional one-pole low-pass and an optional chorus modulation of the
// output tap. Its output goes back to both aux channels.
#include "synthInternal.h"

#include <math.h>
#include <string.h>

// Builds a ring-shaped delay line and its sections from a flat parameter table, then adds the
// commands that run them for each slice of samples. Nothing is mixed on the CPU: alFxPull only
// writes commands, while alFxNew and init_lpfilter prepare the coefficients those commands load.
// The write position, each chorus sweep and the resampler and low-pass states carry over from one
// pull to the next, so pulls must come in time order. The source has to be set through alFxParam
// before the first pull, which calls it unconditionally.
#define SECTION_WORDS 8

// Section rows: input, output, fbcoef, ffcoef, gain, chorus rate, chorus
// depth, low-pass cut-off.
const s32 CUSTOM_FX_PARAMS_N[50] = {
    6,    6400,
    0,    160,  9830,  -9830,  0,     0,   0,  0,
    160,  320,  9830,  -9830,  11140, 0,   0,  9472,
    800,  2560, 16384, -16384, 4587,  0,   0,  12288,
    3200, 5600, 16384, -16384, 4587,  0,   0,  13568,
    3360, 4800, 8192,  -8192,  0,     0,   0,  16384,
    0,    5920, 13000, -13000, 0,     380, 10, 17664,
};

// Each table opens with the section count and the delay-line length in samples, so its size is 2 +
// 8 x sections: here 2 + 8 x 3 = 26. A changed count needs a matching number of rows.
static const s32 SMALLROOM_PARAMS[26] = {
    3,   4000,
    0,   2160, 9830, -9830, 0,     0, 0, 0,
    760, 1520, 3276, -3276, 16383, 0, 0, 0,
    0,   2400, 5000, 0,     0,     0, 0, 20480,
};

static const s32 BIGROOM_PARAMS[34] = {
    4,    4000,
    0,    2640, 9830, -9830, 0,     0, 0, 0,
    880,  2160, 3276, -3276, 16383, 0, 0, 0,
    2640, 3640, 3276, -3276, 16383, 0, 0, 0,
    0,    3760, 8000, 0,     0,     0, 0, 20480,
};

static const s32 ECHO_PARAMS[10] = {1, 8000, 0, 7160, 12000, 0, 32767, 0, 0, 0};
// The sweep in alFxPull runs at rate / 2000 cycles per second, so 7600 gives 3.8.
static const s32 CHORUS_PARAMS[10] = {1, 800, 0, 200, 16384, 0, 32767, 7600, 700, 0};
static const s32 FLANGE_PARAMS[10] = {1, 800, 0, 200, 0, 24575, 32767, 380, 500, 0};
// A length of 0 sends alFxPull down its branch that clears both aux channels.
static const s32 NULL_PARAMS[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Fills the second half of the table with the pole's successive powers, its decay over 1 to 8
// samples, scaled by 16384. A cut-off of 9472 gives c = 4736, a gain of 11648 and 4736 x 4736 /
// 16384 = 1369 as the next entry. Gain and c add up to 16384, which keeps a constant signal at its
// level.
static void init_lpfilter(ALLowPass *lp) {
    for (int i = 0; i < 8; i++) lp->fcvec.fccoef[i] = 0;
    s16 c = (s16)(lp->fc / 2);
    lp->fcvec.fccoef[8] = c;
    lp->fgain = (s16)(16384 - c);
    lp->first = 1;
    double f = c / 16384.0;
    for (int k = 2; k <= 8; k++) lp->fcvec.fccoef[7 + k] = (s16)(16384.0 * pow(f, k));
}

void alFxNew(ALFx *r, ALSynConfig *c, ALHeap *hp) {
    const s32 *param;
    switch (c->fxType) {
    case AL_FX_SMALLROOM: param = SMALLROOM_PARAMS; break;
    case AL_FX_BIGROOM: param = BIGROOM_PARAMS; break;
    case AL_FX_ECHO: param = ECHO_PARAMS; break;
    case AL_FX_CHORUS: param = CHORUS_PARAMS; break;
    case AL_FX_FLANGE: param = FLANGE_PARAMS; break;
    // A custom table is read as it stands, so its count must match the rows that follow. A null
    // pointer selects the empty set.
    case AL_FX_CUSTOM: param = c->params ? c->params : NULL_PARAMS; break;
    default: param = NULL_PARAMS; break;
    }
    alFilterNew(&r->filter, alFxPull, alFxParam, AL_FX);
    r->paramHdl = nullptr;
    r->section_count = (u8)param[0];
    r->length = (u32)param[1];
    r->delay = (ALDelay *)alHeapAlloc(hp, r->section_count, sizeof(ALDelay));
    r->base = (s16 *)alHeapAlloc(hp, (s32)r->length, sizeof(s16));
    r->input = r->base;
    // Taps reach back to samples that no pull has written yet, so the line has to start out
    // silent.
    if (r->base) memset(r->base, 0, r->length * sizeof(s16));
    for (u32 k = 0; k < r->section_count; k++) {
        const s32 *s = &param[2 + SECTION_WORDS * k];
        ALDelay *d = &r->delay[k];
        d->input = (u32)s[0];
        d->output = (u32)s[1];
        d->fbcoef = (s16)s[2];
        d->ffcoef = (s16)s[3];
        d->gain = (s16)s[4];
        d->rsinc = 0.0f;
        d->rsval = 0.0f;
        d->rsdelta = 0;
        d->rsgain = 0.0f;
        d->rs = nullptr;
        d->lp = nullptr;
        if (s[5]) {
            // The sweep value covers 4 units per cycle and moves by rsinc for each output sample.
            d->rsinc = ((f32)s[5] / 1000.0f) * 2.0f / (f32)c->outputRate;
            d->rsval = 1.0f;
            d->rsdelta = 0;
            // The tap distance multiplied in here is divided out again in alFxPull, so a chorus
            // section needs different input and output taps.
            d->rsgain = (f32)s[6] / 173123.404906676f * (f32)(d->output - d->input);
            d->rs = (ALResampler *)alHeapAlloc(hp, 1, sizeof(ALResampler));
            d->rs->state = (RESAMPLE_STATE *)alHeapAlloc(hp, 1, sizeof(RESAMPLE_STATE));
            d->rs->delta = 0.0f;
            d->rs->first = 1;
        }
        if (s[7]) {
            d->lp = (ALLowPass *)alHeapAlloc(hp, 1, sizeof(ALLowPass));
            d->lp->fstate = (POLEF_STATE *)alHeapAlloc(hp, 1, sizeof(POLEF_STATE));
            d->lp->fc = (s16)s[7];
            init_lpfilter(d->lp);
        }
    }
}

s32 alFxParam(void *filter, s32 paramID, void *param) {
    ALFx *r = (ALFx *)filter;
    if (paramID == AL_FILTER_SET_SOURCE) r->filter.source = (ALFilter *)param;
    return 0;
}

// Reads count samples of the delay line at curr into DMEM buff, in two
// transfers when they pass the end of the line.
static Acmd *_loadBuffer(ALFx *r, s16 *curr, s32 buff, s32 count, Acmd *p) {
    s16 *end = r->base + r->length;
    if (curr < r->base) curr += r->length;
    // Example: in a line of 4000 samples, 160 samples from position 3900 split into 200 bytes up
    // to the end and 120 bytes from the base.
    if (curr + count > end) {
        s32 before = (s32)(end - curr) * 2;
        s32 after = count * 2 - before;
        p = aSetBuffer(p, 0, (u32)buff, 0, (u32)before);
        p = aLoadBuffer(p, curr);
        p = aSetBuffer(p, 0, (u32)(buff + before), 0, (u32)after);
        p = aLoadBuffer(p, r->base);
    } else {
        p = aSetBuffer(p, 0, (u32)buff, 0, (u32)(count * 2));
        p = aLoadBuffer(p, curr);
    }
    // aMix carries no byte count and relies on the last aSetBuffer, so the full count is put back
    // after a split transfer.
    return aSetBuffer(p, 0, 0, 0, (u32)(count * 2));
}

static Acmd *_saveBuffer(ALFx *r, s16 *curr, s32 buff, s32 count, Acmd *p) {
    s16 *end = r->base + r->length;
    if (curr < r->base) curr += r->length;
    if (curr + count > end) {
        s32 before = (s32)(end - curr) * 2;
        s32 after = count * 2 - before;
        p = aSetBuffer(p, 0, 0, (u32)buff, (u32)before);
        p = aSaveBuffer(p, curr);
        p = aSetBuffer(p, 0, 0, (u32)(buff + before), (u32)after);
        p = aSaveBuffer(p, r->base);
        p = aSetBuffer(p, 0, 0, 0, (u32)(count * 2));
    } else {
        p = aSetBuffer(p, 0, 0, (u32)buff, (u32)(count * 2));
        p = aSaveBuffer(p, curr);
    }
    return p;
}

Acmd *alFxPull(void *filter, s16 *outp, s32 outCount, s32 sampleOffset, Acmd *p) {
    ALFx *r = (ALFx *)filter;
    ALFilter *source = r->filter.source;
    const s32 bufA = AL_RESAMPLER_OUT, bufB = AL_DECODER_OUT;
    // The source runs first because the sections reuse the voices' resampler and decoder buffers
    // as scratch space.
    p = source->handler(source, outp, outCount, sampleOffset, p);
    if (!r->base || r->length == 0) {
        // No delay line (an empty parameter set): the effect returns
        // nothing, so the sends must not reach the main bus dry.
        p = aClearBuffer(p, AL_AUX_L_OUT, (u32)(2 * outCount));
        return aClearBuffer(p, AL_AUX_R_OUT, (u32)(2 * outCount));
    }

    // Mono input: left x 0.7071 plus right x 0.7071, into the left aux buffer.
    p = aSetBuffer(p, 0, 0, 0, (u32)(2 * outCount));
    // The mix adds to its destination, so scaling in place takes 0.7071 - 1 = -0.2929, or -9597 /
    // 32768.
    p = aMix(p, -9597, AL_AUX_L_OUT, AL_AUX_L_OUT);
    p = aMix(p, 23170, AL_AUX_R_OUT, AL_AUX_L_OUT);
    // Saved before the sections run, so that a section with input tap 0 reads this slice's own
    // samples.
    p = _saveBuffer(r, r->input, AL_AUX_L_OUT, outCount, p);
    p = aClearBuffer(p, AL_AUX_R_OUT, (u32)(2 * outCount));

    // Sections share one line and run in table order, so a later one can read what an earlier one
    // has just written back.
    for (u32 k = 0; k < r->section_count; k++) {
        ALDelay *d = &r->delay[k];
        s16 *inTap = r->input - d->input;
        s16 *outTap = r->input - d->output;
        if (inTap < r->base) inTap += r->length;
        if (outTap < r->base) outTap += r->length;
        p = _loadBuffer(r, inTap, bufA, outCount, p);
        if (d->rs) {
            f32 v = d->rsinc * (f32)outCount + d->rsval;
            // Going from 2 to -2 leaves the absolute value unchanged, so the triangle sweep has no
            // jump.
            if (v > 2.0f) v -= 4.0f;
            d->rsval = v;
            f32 m = (fabsf(v) - 1.0f) * d->rsgain / (f32)(d->output - d->input);
            // Cut to 1/32768 steps so that the sample count below uses exactly the ratio passed to
            // the resampler.
            m = (f32)(s32)(m * 32768.0f) / 32768.0f;
            f32 ratio = 1.0f - m;
            // The fraction is carried over: at a ratio near 1.004, 160 outputs take 160 samples
            // and leave 0.64, and the next slice takes 161.
            f32 c = d->rs->delta + ratio * (f32)outCount;
            s32 count = (s32)c;
            d->rs->delta = c - (f32)count;
            s16 *tap = r->input - ((s32)d->output - d->rsdelta);
            while (tap < r->base) tap += r->length;
            while (tap >= r->base + r->length) tap -= r->length;
            // Backs up to the 8-byte boundary below the tap; the resampler's input address skips
            // the extra samples. Count plus skew must stay within the 224 samples between
            // AL_TEMP_BUF and AL_MAIN_L_OUT.
            s32 skew = (s32)(((uintptr_t)tap & 7) / 2);
            p = _loadBuffer(r, tap - skew, AL_TEMP_BUF, count + skew, p);
            p = aSetBuffer(p, 0, (u32)(AL_TEMP_BUF + 2 * skew), (u32)bufB, (u32)(2 * outCount));
            p = aResample(p, (u32)d->rs->first, (u32)(s32)(32768.0f * ratio), d->rs->state);
            d->rs->first = 0;
            // Adds the drift so that the next slice's tap starts where this one stopped reading.
            d->rsdelta += count - outCount;
        } else {
            p = _loadBuffer(r, outTap, bufB, outCount, p);
        }
        // Order matters: the feedback mix uses the output already changed by the feed-forward mix.
        // With coefficients of about 0.3 and -0.3, A = 1000 and B = 2000 become B = 1700, then A =
        // 1510.
        if (d->ffcoef) p = aMix(p, d->ffcoef, bufA, bufB);
        if (d->fbcoef) {
            p = aMix(p, d->fbcoef, bufB, bufA);
            p = _saveBuffer(r, inTap, bufA, outCount, p);
        }
        if (d->lp) {
            p = aSetBuffer(p, 0, (u32)bufB, (u32)bufB, (u32)(2 * outCount));
            p = aLoadADPCM(p, 32, d->lp->fcvec.fccoef);
            p = aPoleFilter(p, (u32)d->lp->first, d->lp->fgain, d->lp->fstate);
            d->lp->first = 0;
        }
        // A chorus tap drifts and holds resampled data, so it isn't written back; such a section
        // reaches the line only through its feedback.
        if (!d->rs) p = _saveBuffer(r, outTap, bufB, outCount, p);
        if (d->gain) p = aMix(p, d->gain, bufB, AL_AUX_R_OUT);
    }
    r->input += outCount;
    // One subtraction is enough as long as a slice is no longer than the line.
    if (r->input >= r->base + r->length) r->input -= r->length;
    return aDMEMMove(p, AL_AUX_R_OUT, AL_AUX_L_OUT, (u32)(2 * outCount));
}
