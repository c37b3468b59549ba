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
// TC_SFX_SOUNDS sounds. The first three are the test tones; the others share
// the envelopes and wave tables of those.
#define TC_SFX_SOUNDS 262
#define TC_SFX_RATE 22050
#define TC_SFX_SINE 0    // raw sine of period 40 (551.25 Hz), looping for ever
#define TC_SFX_SQUARE 1  // raw square of period 10 (2205 Hz), looping for ever
#define TC_SFX_ADPCM 2   // ADPCM sine of period 50 from the encoder, no loop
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
