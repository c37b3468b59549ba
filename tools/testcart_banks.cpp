// Sound bank files for the cartridge and the audio tests.
#include "testcart_banks.h"
#include "testcart.h"

#include <math.h>
#include <string.h>

// Builds sound banks as two byte arrays: a control file of big-endian records and a sample file
// they point into. Each writer appends one record and returns its byte offset, which later records
// store as their reference. Children therefore come first: samples, envelopes, key maps, loops and
// books, then waves, sounds, instruments and last the bank. tcBankBegin must run before any of
// them, as it clears both arrays and reserves the header that tcBankBank fills in. The ADPCM
// encoder supplies compressed sample data, and the segment builders at the end copy one array of a
// finished bank to the caller's buffer.
static void put8(TcBankBytes &v, uint8_t x) { v.push_back(x); }
static void put16(TcBankBytes &v, uint16_t x) {
    v.push_back(x >> 8);
    v.push_back(x & 0xFF);
}
static void put32(TcBankBytes &v, uint32_t x) {
    put16(v, x >> 16);
    put16(v, x & 0xFFFF);
}
// Overwrites four bytes already present and never grows the array, so at + 3 must lie inside it.
static void set32(TcBankBytes &v, uint32_t at, uint32_t x) {
    v[at] = x >> 24;
    v[at + 1] = (x >> 16) & 0xFF;
    v[at + 2] = (x >> 8) & 0xFF;
    v[at + 3] = x & 0xFF;
}
// Pads with zeros up to the next multiple of `to`, which must not be 0: 13 bytes aligned to 8
// become 16.
static void align(TcBankBytes &v, size_t to) {
    while (v.size() % to) v.push_back(0);
}
// Pads first and then gives the offset, so a writer must call it before its first put. Records
// need no padding at their own end: after a six-byte key map, the next record's call adds the two
// missing bytes.
static uint32_t here(TcBank &b) {
    align(b.ctl, 4);
    return (uint32_t)b.ctl.size();
}

// The header takes 4 + 4 x bankCount bytes, so with one bank the first record lands at offset 8.
// No control record can thus have offset 0, which leaves 0 free to mean "none" for loops, books
// and percussion.
void tcBankBegin(TcBank &b, int bankCount, uint16_t revision) {
    b.ctl.clear();
    b.tbl.clear();
    put16(b.ctl, revision);
    put16(b.ctl, (uint16_t)bankCount);
    for (int i = 0; i < bankCount; i++) put32(b.ctl, 0);
}

// Times are in microseconds. A decay of -1 is stored as 0xFFFFFFFF, which the looped sounds use
// for an envelope that never decays.
uint32_t tcBankEnvelope(TcBank &b, int32_t attack, int32_t decay, int32_t release, uint8_t attackVol,
                        uint8_t decayVol) {
    uint32_t at = here(b);
    put32(b.ctl, (uint32_t)attack);
    put32(b.ctl, (uint32_t)decay);
    put32(b.ctl, (uint32_t)release);
    put8(b.ctl, attackVol);
    put8(b.ctl, decayVol);
    put16(b.ctl, 0);
    return at;
}

// Six bytes, opening with the full velocity range 0 to 127, so only the key selects the sound.
uint32_t tcBankKeyMap(TcBank &b, uint8_t keyMin, uint8_t keyMax, uint8_t keyBase, int8_t detune) {
    uint32_t at = here(b);
    put8(b.ctl, 0);
    put8(b.ctl, 127);
    put8(b.ctl, keyMin);
    put8(b.ctl, keyMax);
    put8(b.ctl, keyBase);
    put8(b.ctl, (uint8_t)detune);
    return at;
}

// Has the same six-byte shape as tcBankKeyMap with other meanings in the bytes, so a sound can
// refer to either kind.
uint32_t tcBankSfxKeyMap(TcBank &b, int next, uint8_t delayFrames, uint8_t slot, uint8_t flags, uint8_t keyBase,
                         int8_t detune) {
    uint32_t at = here(b);
    put8(b.ctl, (uint8_t)(next & 0xFF));
    put8(b.ctl, delayFrames);
    // The slot keeps six bits and the top two carry bits 8 and 9 of next. For next = 700 (0x2BC)
    // and slot 0, byte 0 is 0xBC and this one is 0x80. A larger next than 1023 would lose its
    // upper bits here.
    put8(b.ctl, (uint8_t)((slot & 0x3F) | ((next >> 8) << 6)));
    put8(b.ctl, flags);
    put8(b.ctl, keyBase);
    put8(b.ctl, (uint8_t)detune);
    return at;
}

// Writes two bytes a sample, high byte first. The first block of a bank gets offset 0, which is a
// valid place in the sample file and not a "none".
uint32_t tcBankRawSamples(TcBank &b, const int16_t *s, int n) {
    align(b.tbl, 8);
    uint32_t at = (uint32_t)b.tbl.size();
    for (int i = 0; i < n; i++) put16(b.tbl, (uint16_t)s[i]);
    return at;
}

// For data that is already a byte stream, such as encoded frames: it is copied without any byte
// swapping.
uint32_t tcBankBytesAt(TcBank &b, const uint8_t *bytes, int n) {
    align(b.tbl, 8);
    uint32_t at = (uint32_t)b.tbl.size();
    b.tbl.insert(b.tbl.end(), bytes, bytes + n);
    return at;
}

// Start and end count samples, not bytes; callers pass the sample count as end and 0xFFFFFFFF as
// the count for an endless loop.
uint32_t tcBankRawLoop(TcBank &b, uint32_t start, uint32_t end, uint32_t count) {
    uint32_t at = here(b);
    put32(b.ctl, start);
    put32(b.ctl, end);
    put32(b.ctl, count);
    return at;
}

// n should be a multiple of 16, since the encoder emits whole frames only while the loop end is n
// as given. 1600 samples give 100 frames, or 900 bytes.
void tcBankAdpcmSine(TcBank &b, int n, bool loop) {
    tcBankBegin(b, 1);
    std::vector<int16_t> s((size_t)n);
    for (int i = 0; i < n; i++) s[(size_t)i] = (int16_t)(12000 * sin(2 * M_PI * i / 50.0));
    TcBankBytes enc = tcAdpcmEncode(s.data(), n, kTcAdpcmBook, 2);
    uint32_t data = tcBankBytesAt(b, enc.data(), (int)enc.size());
    uint32_t env = tcBankEnvelope(b, 0, 1000000, 1000, 127, 127);
    uint32_t keys = tcBankKeyMap(b, 0, 127, 60, 0);
    uint32_t book = tcBankBook(b, 2, 2, kTcAdpcmBook);
    // The null state writes zeros, which is the history the encoder assumes before sample 0, so a
    // jump back to the start decodes like the first pass.
    uint32_t loops = loop ? tcBankAdpcmLoop(b, 0, (uint32_t)n, 0xFFFFFFFFu, nullptr) : 0;
    uint32_t wave = tcBankWave(b, data, (int32_t)enc.size(), 0, loops, book); // type 0: ADPCM
    // The nested tcBankSound call is an argument, so its record is complete before
    // tcBankInstrument takes its own offset.
    uint32_t inst = tcBankInstrument(b, 127, 64, 5, 0, {tcBankSound(b, env, keys, wave, 64, 127)});
    tcBankBank(b, 0, 22050, 0, {inst});
}

// The 16 state values must follow the loop record directly; its 12 bytes are a multiple of 4, so
// no padding comes between them.
uint32_t tcBankAdpcmLoop(TcBank &b, uint32_t start, uint32_t end, uint32_t count, const int16_t state[16]) {
    uint32_t at = tcBankRawLoop(b, start, end, count);
    for (int i = 0; i < 16; i++) put16(b.ctl, (uint16_t)(state ? state[i] : 0));
    return at;
}

// Two predictors of order 2 take 2 x 2 x 8 = 32 coefficients, 72 bytes with the two leading words.
// A null coefs writes a book of zeros of the same size.
uint32_t tcBankBook(TcBank &b, int32_t order, int32_t npred, const int16_t *coefs) {
    uint32_t at = here(b);
    put32(b.ctl, (uint32_t)order);
    put32(b.ctl, (uint32_t)npred);
    for (int i = 0; i < order * npred * 8; i++) put16(b.ctl, (uint16_t)(coefs ? coefs[i] : 0));
    return at;
}

// base is an offset in the sample file, while loop and book are offsets in the control file. len
// is in bytes, so raw data passes twice its sample count.
uint32_t tcBankWave(TcBank &b, uint32_t base, int32_t len, uint8_t type, uint32_t loop, uint32_t book) {
    uint32_t at = here(b);
    put32(b.ctl, base);
    put32(b.ctl, (uint32_t)len);
    put8(b.ctl, type);
    put8(b.ctl, 0);
    put16(b.ctl, 0);
    put32(b.ctl, loop);
    // Only ADPCM waves refer to a codebook; for another type the argument is dropped and 0 is
    // stored.
    put32(b.ctl, type == 0 ? book : 0);
    return at;
}

uint32_t tcBankSound(TcBank &b, uint32_t env, uint32_t keyMap, uint32_t wave, uint8_t pan, uint8_t vol) {
    uint32_t at = here(b);
    put32(b.ctl, env);
    put32(b.ctl, keyMap);
    put32(b.ctl, wave);
    put8(b.ctl, pan);
    put8(b.ctl, vol);
    put8(b.ctl, 0);
    put8(b.ctl, 0);
    return at;
}

// A sound's number within the instrument is its position in `sounds`. The fixed part is 16 bytes,
// followed by four for each sound, and the count is stored in 16 bits.
uint32_t tcBankInstrument(TcBank &b, uint8_t vol, uint8_t pan, uint8_t prio, int16_t bend,
                          const std::vector<uint32_t> &sounds) {
    uint32_t at = here(b);
    put8(b.ctl, vol);
    put8(b.ctl, pan);
    put8(b.ctl, prio);
    put8(b.ctl, 0);
    for (int i = 0; i < 8; i++) put8(b.ctl, 0); // tremolo and vibrato
    put16(b.ctl, (uint16_t)bend);
    put16(b.ctl, (uint16_t)sounds.size());
    for (uint32_t s : sounds) put32(b.ctl, s);
    return at;
}

uint32_t tcBankBank(TcBank &b, int index, int32_t rate, uint32_t percussion, const std::vector<uint32_t> &insts) {
    uint32_t at = here(b);
    put16(b.ctl, (uint16_t)insts.size());
    put8(b.ctl, 0);
    put8(b.ctl, 0);
    put32(b.ctl, (uint32_t)rate);
    put32(b.ctl, percussion);
    for (uint32_t i : insts) put32(b.ctl, i);
    // Fills the header slot that tcBankBegin left at 0. index must be below the bankCount given
    // there, or this would overwrite a record instead.
    set32(b.ctl, 4 + 4 * index, at);
    return at;
}

// --- ADPCM encoder ---------------------------------------------------------------------

// Predictor k: y[n] = a1 y[n-1] + a2 y[n-2], as impulse responses in Q11.
static void bookRows(double a1, double a2, int16_t *row) {
    double p1[10] = {}, p2[10] = {};
    // response to the last sample (y[-1] = 1) and the second-last (y[-2] = 1)
    double y1 = 1, y2 = 0;
    // Runs the recurrence with no input, so p1[j] is how much the last sample before the group
    // adds to sample j. For 1.9 and -0.95 it starts 1.9, 2.66, stored as 3891 and 5448.
    for (int j = 0; j < 8; j++) {
        double y = a1 * y1 + a2 * y2;
        p1[j] = y;
        y2 = y1;
        y1 = y;
    }
    y1 = 0;
    y2 = 1;
    for (int j = 0; j < 8; j++) {
        double y = a1 * y1 + a2 * y2;
        p2[j] = y;
        y2 = y1;
        y1 = y;
    }
    for (int j = 0; j < 8; j++) {
        // The second-last sample's row comes first; decodeGroup and the encoder rely on this order
        // when they take c0 and then c1.
        row[j] = (int16_t)lround(2048 * p2[j]);
        row[8 + j] = (int16_t)lround(2048 * p1[j]);
    }
}

struct TcAdpcmBookInit {
    int16_t v[32];
    TcAdpcmBookInit() {
        // The first predictor just holds the last sample: its c0 row is all 0 and its c1 row all
        // 2048, which is 1.0 in Q11.
        bookRows(1.0, 0.0, v);
        bookRows(1.9, -0.95, v + 16);
    }
};
// Must stay above kTcAdpcmBook: objects in one source file are initialised from top to bottom, and
// the table copies these values. Static initialisers in other files have no such order and must
// not read the table.
static const TcAdpcmBookInit kBookInit;
const int16_t kTcAdpcmBook[2 * 16] = {
#define R(i) kBookInit.v[i]
    R(0),  R(1),  R(2),  R(3),  R(4),  R(5),  R(6),  R(7),  R(8),  R(9),  R(10), R(11), R(12), R(13), R(14), R(15),
    R(16), R(17), R(18), R(19), R(20), R(21), R(22), R(23), R(24), R(25), R(26), R(27), R(28), R(29), R(30), R(31),
#undef R
};

// Takes a wide value so that saturation happens before narrowing: 40000 gives 32767 rather than
// wrapping to a negative sample.
static int16_t clampS16(long long v) { return (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

// Decodes one group of 8 from nibbles exactly as the executor does.
static void decodeGroup(const int16_t *c0, const int16_t *c1, const int *x, int p1, int p2, int16_t *y) {
    for (int j = 0; j < 8; j++) {
        long long acc = (long long)c0[j] * p2 + (long long)c1[j] * p1 + (long long)x[j] * 2048;
        // An innovation at position k acts on the samples after it as a "last sample" would, so
        // its effect on sample j is weighted by c1[j - 1 - k]. All eight outputs thus depend only
        // on the history before the group and on x.
        for (int k = 0; k < j; k++) acc += (long long)c1[j - 1 - k] * x[k];
        y[j] = clampS16(acc >> 11);
    }
}

// Tries every predictor with every scale for each frame, decodes the result and keeps the one with
// the least squared error; two predictors make 26 trials. A trailing part shorter than 16 samples
// is not encoded. npred can be at most 16, as the frame header has four bits for it.
TcBankBytes tcAdpcmEncode(const int16_t *s, int n, const int16_t *book, int npred) {
    TcBankBytes out;
    int p1 = 0, p2 = 0;
    for (int f = 0; f + 16 <= n; f += 16) {
        // Above any error 16 samples can reach, so the first trial always replaces it.
        double best = 1e300;
        uint8_t bestBytes[9] = {};
        int bestP1 = 0, bestP2 = 0;
        for (int pred = 0; pred < npred; pred++) {
            const int16_t *c0 = book + 16 * pred, *c1 = c0 + 8;
            for (int scale = 0; scale <= 12; scale++) {
                uint8_t bytes[9];
                // Scale in the high four bits, predictor in the low: scale 3 with predictor 1
                // gives 0x31.
                bytes[0] = (uint8_t)(scale << 4 | pred);
                // Each trial works on copies, so all of them start from the history the last
                // chosen frame left.
                int q1 = p1, q2 = p2;
                double err = 0;
                for (int g = 0; g < 2; g++) {
                    int x[8], nib[8];
                    for (int j = 0; j < 8; j++) {
                        // the prediction without this sample's innovation
                        long long acc = (long long)c0[j] * q2 + (long long)c1[j] * q1;
                        // Uses the quantised x of earlier samples, which is why the nibbles must
                        // be picked in order.
                        for (int k = 0; k < j; k++) acc += (long long)c1[j - 1 - k] * x[k];
                        double want = (double)s[f + 8 * g + j] * 2048.0 - (double)acc;
                        // Brings the Q11 remainder to whole steps of 1 << scale. If the prediction
                        // is 100 too low at scale 4, 100 / 16 = 6.25 gives 6 and x becomes 96.
                        long v = lround(want / 2048.0 / (double)(1 << scale));
                        if (v > 7) v = 7;
                        if (v < -8) v = -8;
                        nib[j] = (int)v;
                        x[j] = (int)v * (1 << scale);
                    }
                    int16_t y[8];
                    // The error is measured on real decoder output, so its rounding and saturation
                    // count in the choice.
                    decodeGroup(c0, c1, x, q1, q2, y);
                    for (int j = 0; j < 8; j++) {
                        double d = (double)y[j] - s[f + 8 * g + j];
                        err += d * d;
                    }
                    // Masking keeps each value's four-bit two's complement: -3 and 5 pack to 0xD5.
                    // Group 0 fills bytes 1 to 4 and group 1 bytes 5 to 8.
                    for (int b = 0; b < 4; b++) bytes[1 + 4 * g + b] = (uint8_t)((nib[2 * b] & 15) << 4 | (nib[2 * b + 1] & 15));
                    q2 = y[6];
                    q1 = y[7];
                }
                // On a tie the earlier trial stays, so silence after silence becomes nine zero
                // bytes.
                if (err < best) {
                    best = err;
                    memcpy(bestBytes, bytes, 9);
                    bestP1 = q1;
                    bestP2 = q2;
                }
            }
        }
        out.insert(out.end(), bestBytes, bestBytes + 9);
        // The next frame predicts from decoded samples, not the originals, because the decoder has
        // only those; otherwise errors would build up from frame to frame.
        p1 = bestP1;
        p2 = bestP2;
    }
    return out;
}

// --- The cartridge's banks -----------------------------------------------------------------

void tcSfxBank(TcBank &b) {
    tcBankBegin(b, 1);
    // The looped waves hold whole periods, so the end joins the start smoothly: 400 samples are 10
    // periods of the sine, 40 of the square and 25 of the blip. Changing a length or period must
    // keep this.
    int16_t sine[TC_SFX_SINE_SAMPLES];
    for (int i = 0; i < TC_SFX_SINE_SAMPLES; i++)
        sine[i] = (int16_t)lround(TC_SFX_SINE_AMP * sin(2 * M_PI * i / TC_SFX_SINE_PERIOD));
    int16_t square[400];
    for (int i = 0; i < 400; i++) square[i] = (i % 10) < 5 ? 12000 : -12000;
    int16_t tone[TC_SFX_ADPCM_SAMPLES];
    for (int i = 0; i < TC_SFX_ADPCM_SAMPLES; i++) tone[i] = (int16_t)lround(12000 * sin(2 * M_PI * i / 50.0));
    TcBankBytes enc = tcAdpcmEncode(tone, TC_SFX_ADPCM_SAMPLES, kTcAdpcmBook, 2);
    int16_t blip[TC_SFX_BLIP_SAMPLES];
    for (int i = 0; i < TC_SFX_BLIP_SAMPLES; i++)
        blip[i] = (int16_t)lround(8000 * sin(2 * M_PI * i / TC_SFX_BLIP_PERIOD));

    uint32_t sineAt = tcBankRawSamples(b, sine, TC_SFX_SINE_SAMPLES);
    uint32_t squareAt = tcBankRawSamples(b, square, 400);
    uint32_t adpcmAt = tcBankBytesAt(b, enc.data(), (int)enc.size());
    // The sine and square take 800 bytes each, so the ADPCM data starts at 1600; its 900 bytes end
    // at 2500 and alignment puts the blip at 2504.
    uint32_t blipAt = tcBankRawSamples(b, blip, TC_SFX_BLIP_SAMPLES);

    uint32_t env = tcBankEnvelope(b, 0, 2000000, 10000, 127, 127);
    uint32_t envShort = tcBankEnvelope(b, 10000, 200000, 50000, 127, 100);
    uint32_t envShot = tcBankEnvelope(b, 1000, 150000, 20000, 127, 110);
    uint32_t envBlip = tcBankEnvelope(b, 1000, 60000, 10000, 127, 60);
    uint32_t envUnit = tcBankEnvelope(b, TC_SFX_UNIT_ATTACK, TC_SFX_UNIT_DECAY, TC_SFX_UNIT_RELEASE, 127, 100);
    uint32_t envLoop = tcBankEnvelope(b, TC_SFX_UNIT_ATTACK, -1, TC_SFX_UNIT_RELEASE, 127, 100);
    // The effects player reads the key map as effect data: no chain, no
    // start delay, slot 0, no flags, the sample's own pitch.
    uint32_t keys = tcBankSfxKeyMap(b, 0, 0, 0, 0, TC_INST_KEYBASE, 0);
    uint32_t sineLoop = tcBankRawLoop(b, 0, TC_SFX_SINE_SAMPLES, 0xFFFFFFFFu);
    uint32_t squareLoop = tcBankRawLoop(b, 0, 400, 0xFFFFFFFFu);
    uint32_t blipLoop = tcBankRawLoop(b, 0, TC_SFX_BLIP_SAMPLES, 0xFFFFFFFFu);
    uint32_t book = tcBankBook(b, 2, 2, kTcAdpcmBook);
    uint32_t sineWave = tcBankWave(b, sineAt, 2 * TC_SFX_SINE_SAMPLES, 1, sineLoop, 0);
    uint32_t squareWave = tcBankWave(b, squareAt, 800, 1, squareLoop, 0);
    uint32_t adpcmWave = tcBankWave(b, adpcmAt, (int32_t)enc.size(), 0, 0, book);
    uint32_t blipWave = tcBankWave(b, blipAt, 2 * TC_SFX_BLIP_SAMPLES, 1, blipLoop, 0);
    // The units' sounds: each its own key map and envelope.
    uint32_t unitKeys[TC_SFX_SOUNDS] = {}, unitEnv[TC_SFX_SOUNDS] = {};
    // Writes the key map at once but only notes its offset and the envelope; the sound records
    // follow in the loop below. Entries left at 0 mark numbers without effect data of their own.
    auto unit = [&](int n, int next, uint8_t delay, uint8_t slot, uint8_t flags, int8_t detune, uint32_t e) {
        unitKeys[n] = tcBankSfxKeyMap(b, next, delay, slot, flags, TC_INST_KEYBASE, detune);
        unitEnv[n] = e;
    };
    const uint8_t chain[] = TC_SFX_CHAIN_DELAYS, retrig[] = TC_SFX_RETRIG_DELAYS;
    unit(TC_SFX_CHAIN, TC_SFX_CHAIN + 1, chain[0], 0, 0, 0, envUnit);
    unit(TC_SFX_CHAIN + 1, TC_SFX_CHAIN + 2, chain[1], 0, 0, 0, envUnit);
    unit(TC_SFX_CHAIN + 2, 0, chain[2], 0, 0, 0, envUnit);
    unit(TC_SFX_RETRIG, TC_SFX_RETRIG + 1, retrig[0], 0, 0, 0, envUnit);
    unit(TC_SFX_RETRIG + 1, 0, retrig[1], 0, 16, 0, envUnit);
    unit(TC_SFX_LOOPED, 0, 0, 0, 0, 0, envLoop);
    unit(TC_SFX_SLIDE, 0, 0, 0, 32, TC_SFX_SLIDE_CENTS, envUnit);
    unit(TC_SFX_SLOT9, 0, 0, 9, 0, 0, envUnit);
    unit(TC_SFX_TO_700, 700, 0, 0, 0, 0, envUnit);
    unit(TC_SFX_ONESHOT, 0, 0, 0, 0, 0, envUnit);
    unit(TC_SFX_STOPCHAIN, TC_SFX_STOPCHAIN + 1, 0, 0, 0, 0, envLoop);
    unit(TC_SFX_STOPCHAIN + 1, TC_SFX_STOPCHAIN + 2, 0, 0, 0, 0, envUnit);
    unit(TC_SFX_STOPCHAIN + 2, 0, 0, 0, 0, 0, envBlip);

    // Position here is the sound number that chains and the TC_SFX constants refer to, so exactly
    // one sound must be pushed for each number, in order.
    std::vector<uint32_t> sounds;
    sounds.push_back(tcBankSound(b, env, keys, sineWave, 64, 127));
    sounds.push_back(tcBankSound(b, env, keys, squareWave, 64, 127));
    sounds.push_back(tcBankSound(b, envShort, keys, adpcmWave, 64, 127));
    for (int i = 3; i < TC_SFX_SOUNDS; i++) {
        if (i == TC_SFX_PISTOL) sounds.push_back(tcBankSound(b, envShot, keys, squareWave, 64, 127));
        else if (unitKeys[i]) sounds.push_back(tcBankSound(b, unitEnv[i], unitKeys[i], blipWave, 64, 127));
        else sounds.push_back(tcBankSound(b, envBlip, keys, blipWave, 64, 100));
    }
    uint32_t inst = tcBankInstrument(b, 127, 64, 5, 200, sounds);
    tcBankBank(b, 0, TC_SFX_RATE, 0, {inst});
}

void tcInstrumentBank(TcBank &b) {
    tcBankBegin(b, 1);
    int16_t sine[TC_SFX_SINE_SAMPLES];
    for (int i = 0; i < TC_SFX_SINE_SAMPLES; i++)
        sine[i] = (int16_t)lround(TC_SFX_SINE_AMP * sin(2 * M_PI * i / TC_SFX_SINE_PERIOD));
    int16_t click[256];
    // Deterministic noise from -10000 to 9999 for 128 samples, then silence: i = 1 gives 7919 -
    // 10000 = -2081. The segments are built by separate calls, so the values must be the same each
    // time.
    for (int i = 0; i < 256; i++) click[i] = (int16_t)(i < 128 ? ((i * 7919) % 20000) - 10000 : 0);
    uint32_t sineAt = tcBankRawSamples(b, sine, TC_SFX_SINE_SAMPLES);
    uint32_t clickAt = tcBankRawSamples(b, click, 256);
    uint32_t env = tcBankEnvelope(b, 5000, 1000000, 100000, 127, 110);
    uint32_t keys = tcBankKeyMap(b, 0, 127, TC_INST_KEYBASE, 0);
    uint32_t drumKeys = tcBankKeyMap(b, 35, 81, 60, 0);
    uint32_t loop = tcBankRawLoop(b, 0, TC_SFX_SINE_SAMPLES, 0xFFFFFFFFu);
    uint32_t sineWave = tcBankWave(b, sineAt, 2 * TC_SFX_SINE_SAMPLES, 1, loop, 0);
    uint32_t clickWave = tcBankWave(b, clickAt, 512, 1, 0, 0);
    uint32_t sineInst = tcBankInstrument(b, 127, 64, 5, 200, {tcBankSound(b, env, keys, sineWave, 64, 127)});
    uint32_t drums = tcBankInstrument(b, 127, 64, 5, 0, {tcBankSound(b, env, drumKeys, clickWave, 64, 127)});
    // The drums are reached through the percussion reference alone and are not in the instrument
    // list, so the sine is instrument 0.
    tcBankBank(b, 0, TC_SFX_RATE, drums, {sineInst});
}

// The cartridge's segments: each control file, then its sample file.
static void copyInto(uint8_t *out, uint32_t size, const TcBankBytes &v) {
    // A bank longer than the segment is cut at size; after a shorter one, the rest of out keeps
    // what it held.
    memcpy(out, v.data(), v.size() < size ? v.size() : size);
}
// Builds the whole bank and keeps only the control half. tcBuildSfxTbl builds it again for the
// samples, and the wave offsets match because tcSfxBank gives the same bytes on every run.
void tcBuildSfxCtl(uint8_t *out, uint32_t size) {
    TcBank b;
    tcSfxBank(b);
    copyInto(out, size, b.ctl);
}
void tcBuildSfxTbl(uint8_t *out, uint32_t size) {
    TcBank b;
    tcSfxBank(b);
    copyInto(out, size, b.tbl);
}
void tcBuildInstCtl(uint8_t *out, uint32_t size) {
    TcBank b;
    tcInstrumentBank(b);
    copyInto(out, size, b.ctl);
}
void tcBuildInstTbl(uint8_t *out, uint32_t size) {
    TcBank b;
    tcInstrumentBank(b);
    copyInto(out, size, b.tbl);
}
