// Sound bank files in the console audio library's big-endian format (a
// control file and its sample file), written from the format for the bank
// loader's and the synthesizer's tests and for the cartridge's sound-effect
// and instrument banks. Every record is 4-byte aligned; samples start on
// 8-byte boundaries of the sample file.
#pragma once

#include <stdint.h>

#include <vector>

typedef std::vector<uint8_t> TcBankBytes;

struct TcBank {
    TcBankBytes ctl;
    TcBankBytes tbl;
};

// The cartridge's sound-effect bank: one 22050 Hz bank, one instrument of
// TC_SFX_SOUNDS sounds. The first three are the test tones; the pistol's
// shot is the square at the centre; every other sound is a short blip at
// the centre, and a few of those carry the effect player's chains, loops,
// slides and slots for its tests.
#define TC_SFX_SOUNDS 262
#define TC_SFX_RATE 22050
#define TC_SFX_SINE 0    // raw sine of period 40 (551.25 Hz), looping for ever
#define TC_SFX_SQUARE 1  // raw square of period 10 (2205 Hz), looping for ever
#define TC_SFX_ADPCM 2   // ADPCM sine of period 50 from the encoder, no loop
#define TC_SFX_BLIP_PERIOD 16 // the blip's raw sine: 1378.125 Hz
#define TC_SFX_BLIP_SAMPLES 400
// The pistol's fire sound (the sidearm's row of the weapon table): the
// square, centred, a short shot's envelope.
#define TC_SFX_PISTOL 107
// Effect data for the effect player's tests (all blips, slot 0 unless
// named): a one-shot; a chain of three whose own start delays are 0, 5 and
// 10 frames;
// a chain of two (2 frames, then 3) whose second sound re-triggers the
// chain; a sound whose envelope never decays (looped); a pitch slide of
// TC_SFX_SLIDE_CENTS a step; a sound of slot 9; a chain whose next number is
// 700 (outside the bank); a chain started at once whose first sound loops,
// whose second is a one-shot and whose last (the handle) is a blip that
// stops first.
#define TC_SFX_ONESHOT 249
#define TC_SFX_CHAIN 250 // 250 -> 251 -> 252
#define TC_SFX_CHAIN_DELAYS {0, 5, 10}
#define TC_SFX_RETRIG 253 // 253 -> 254 (re-triggers)
#define TC_SFX_RETRIG_DELAYS {2, 3}
#define TC_SFX_LOOPED 255
#define TC_SFX_SLIDE 256
#define TC_SFX_SLIDE_CENTS 100
#define TC_SFX_SLOT9 257
#define TC_SFX_TO_700 258
#define TC_SFX_STOPCHAIN 259 // 259 (looped) -> 260 -> 261 (blip)
// The units' envelopes: attack 1 ms, decay 1 s (never for the looped one),
// release 2 ms, volumes 127 then 100.
#define TC_SFX_UNIT_ATTACK 1000
#define TC_SFX_UNIT_DECAY 1000000
#define TC_SFX_UNIT_RELEASE 2000
#define TC_SFX_SINE_PERIOD 40
#define TC_SFX_SINE_AMP 16000
#define TC_SFX_SINE_SAMPLES 400
#define TC_SFX_ADPCM_SAMPLES 1600
// The instrument bank: a sine instrument (key base 60) and a percussion one.
#define TC_INST_KEYBASE 60

void tcBankBegin(TcBank &b, int bankCount, uint16_t revision = 0x4231);
uint32_t tcBankEnvelope(TcBank &b, int32_t attack, int32_t decay, int32_t release, uint8_t attackVol,
                        uint8_t decayVol);
uint32_t tcBankKeyMap(TcBank &b, uint8_t keyMin, uint8_t keyMax, uint8_t keyBase, int8_t detune);
// A key map as the effects player reads it: the chain's next sound number
// (0 ends it, up to 1023), the start delay in frames of 33333 us, the slot,
// the flag bits (16 re-trigger, 32 pitch slide) and the base key.
uint32_t tcBankSfxKeyMap(TcBank &b, int next, uint8_t delayFrames, uint8_t slot, uint8_t flags, uint8_t keyBase,
                         int8_t detune);
// Sample data in the sample file; its offset there.
uint32_t tcBankRawSamples(TcBank &b, const int16_t *s, int n);
uint32_t tcBankBytesAt(TcBank &b, const uint8_t *bytes, int n);
uint32_t tcBankRawLoop(TcBank &b, uint32_t start, uint32_t end, uint32_t count);
uint32_t tcBankAdpcmLoop(TcBank &b, uint32_t start, uint32_t end, uint32_t count, const int16_t state[16]);
uint32_t tcBankBook(TcBank &b, int32_t order, int32_t npred, const int16_t *coefs);
// A wave table over sample data at base (offset in the sample file).
uint32_t tcBankWave(TcBank &b, uint32_t base, int32_t len, uint8_t type, uint32_t loop, uint32_t book);
uint32_t tcBankSound(TcBank &b, uint32_t env, uint32_t keyMap, uint32_t wave, uint8_t pan, uint8_t vol);
uint32_t tcBankInstrument(TcBank &b, uint8_t vol, uint8_t pan, uint8_t prio, int16_t bend,
                          const std::vector<uint32_t> &sounds);
// Writes bank `index` of the header.
uint32_t tcBankBank(TcBank &b, int index, int32_t rate, uint32_t percussion, const std::vector<uint32_t> &insts);

// The encoder's codebook: order 2, two predictors (a gentle one and a
// resonant one), 16 coefficients each.
extern const int16_t kTcAdpcmBook[2 * 16];
// Encodes n samples (a multiple of 16) as 9-byte frames with a codebook of
// npred predictors of order 2; the decoder's output is what the executor
// gives for them.
TcBankBytes tcAdpcmEncode(const int16_t *s, int n, const int16_t *book, int npred);

void tcSfxBank(TcBank &b);
void tcInstrumentBank(TcBank &b);

// A bank of one ADPCM sound: n samples of a sine of period 50, amplitude
// 12000, at 22050 Hz; looping for ever when asked.
void tcBankAdpcmSine(TcBank &b, int n, bool loop);

// The cartridge's segments (testcart_segments.cpp's table).
void tcBuildSfxCtl(uint8_t *out, uint32_t size);
void tcBuildSfxTbl(uint8_t *out, uint32_t size);
void tcBuildInstCtl(uint8_t *out, uint32_t size);
void tcBuildInstTbl(uint8_t *out, uint32_t size);
