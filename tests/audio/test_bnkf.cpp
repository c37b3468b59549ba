// The sound bank loader: conversion in place, shared records swapped once,
// and damaged files rejected whole without touching anything. Seeded
// mutation runs (rom/fuzz_driver.h) over the cartridge's sound-effect and
// instrument banks, then played (LoaderFuzzBanks), and over damaged music
// sequences played over the instrument bank (LoaderFuzzSequences).
//
// LoaderFuzzBanks damages the control file (half the rounds in one byte;
// now and then the sample file is cut short), each file in a block of
// exactly its size. A bank the loader takes is played: the effects through
// the sound-effect player (every kind of chain, and sounds picked by the
// round), the instruments through a sequence player (a piece, then notes,
// programs and bends on every channel), then everything is stopped.
// LoaderFuzzSequences damages the cartridge's pieces and a few made to reach
// the player's loops, tempo changes and long notes; after some frames the
// player is stopped and must report AL_STOPPED within a few frames (a player
// that does not is a hang). A run passes when nothing crashes, hangs or (in
// the sanitizer build) reads or writes outside a file's bytes.
//
// A longer run with another seed (one suite per process):
//   QV_FUZZ_SEED=1234 QV_FUZZ_ROUNDS=20000 QEMU_RESERVED_VA=0xc0000000 ASAN_OPTIONS=detect_leaks=0
//     UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 QVTEST_WATCHDOG_SEC=0
//     build-asan/tests/qv_tests --gtest_filter='LoaderFuzzBanks.*'
#include "audio_fixture.h"
#include "audio/sndplayer.h"
#include "console/libaudio_seq.h"
#include "rom/fuzz_driver.h"
#include "testcart_music.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The smallest useful bank: one instrument with two sounds sharing their
// envelope and their raw sample data (odd length 5), no percussion.
void sharedBank(TcBank &b, uint16_t revision = 0x4231) {
    tcBankBegin(b, 1, revision);
    const int16_t s[3] = {0x0102, 0x0304, 0x0506};
    uint32_t data = tcBankRawSamples(b, s, 3);
    uint32_t env = tcBankEnvelope(b, 0x01020304, 0x05060708, 0x0A0B0C0D, 127, 100);
    uint32_t keys = tcBankKeyMap(b, 0, 127, 60, 0);
    uint32_t w1 = tcBankWave(b, data, 5, AL_RAW16_WAVE, 0, 0);
    uint32_t w2 = tcBankWave(b, data, 5, AL_RAW16_WAVE, 0, 0);
    uint32_t s1 = tcBankSound(b, env, keys, w1, 64, 127);
    uint32_t s2 = tcBankSound(b, env, keys, w2, 32, 100);
    uint32_t inst = tcBankInstrument(b, 127, 64, 5, 200, {s1, s2});
    tcBankBank(b, 0, 22050, 0, {inst});
}

void put32be(TcBankBytes &v, uint32_t at, uint32_t x) {
    v[at] = x >> 24;
    v[at + 1] = x >> 16;
    v[at + 2] = x >> 8;
    v[at + 3] = x;
}

uint32_t get32be(const TcBankBytes &v, uint32_t at) {
    return (uint32_t)v[at] << 24 | v[at + 1] << 16 | v[at + 2] << 8 | v[at + 3];
}

// Offsets of the records of the first bank's first instrument, as stored.
uint32_t bankAt(const TcBank &b) { return get32be(b.ctl, 4); }
uint32_t instAt(const TcBank &b) { return get32be(b.ctl, bankAt(b) + 12); }
uint32_t soundAt(const TcBank &b, int i) { return get32be(b.ctl, instAt(b) + 16 + 4 * i); }
uint32_t waveAt(const TcBank &b, int i) { return get32be(b.ctl, soundAt(b, i) + 8); }

} // namespace

TEST(BankLoader, ConvertsInPlaceAndSwapsSharedRecordsOnce) {
    TcBank b;
    sharedBank(b);
    TestBank t;
    t.load(b);
    t.convert();
    ALBankFile *f = t.file();
    EXPECT_EQ(f->revision, AL_BANK_VERSION);
    ASSERT_EQ(f->bankCount, 1);
    ALBank *bank = f->bankArray[0];
    EXPECT_EQ(bank->flags, 1);
    EXPECT_EQ(bank->sampleRate, 22050);
    EXPECT_EQ(bank->percussion, nullptr) << "a percussion offset of 0 stays null";
    ALInstrument *inst = bank->instArray[0];
    EXPECT_EQ(inst->bendRange, 200);
    ASSERT_EQ(inst->soundCount, 2);
    ALSound *s1 = inst->soundArray[0], *s2 = inst->soundArray[1];
    EXPECT_EQ(s1->envelope, s2->envelope);
    EXPECT_EQ(s1->envelope->attackTime, 0x01020304) << "the shared envelope is swapped once";
    EXPECT_EQ(s1->envelope->releaseTime, 0x0A0B0C0D);
    EXPECT_EQ(s1->keyMap->keyBase, 60);
    ALWaveTable *w = s1->wavetable;
    EXPECT_EQ(w->len, 5);
    EXPECT_EQ(w->base, t.tbl);
    EXPECT_EQ(s2->wavetable->base, w->base);
    s16 v[2];
    memcpy(v, w->base, 4);
    EXPECT_EQ(v[0], 0x0102) << "shared sample data is swapped once";
    EXPECT_EQ(v[1], 0x0304);
    EXPECT_EQ(w->base[4], 0x05) << "odd length 5: two samples swapped, the last byte left";
    EXPECT_EQ(w->base[5], 0x06);
    EXPECT_TRUE(t.poisonIntact());
}

TEST(BankLoader, AWrongRevisionSwapsOnlyTheRevision) {
    TcBank b;
    sharedBank(b, 0x4230);
    TestBank t;
    t.load(b);
    t.convert();
    EXPECT_EQ(t.file()->revision, 0x4230);
    EXPECT_EQ(memcmp(t.ctl + 2, b.ctl.data() + 2, b.ctl.size() - 2), 0);
    EXPECT_EQ(memcmp(t.tbl, b.tbl.data(), b.tbl.size()), 0);
}

TEST(BankLoader, TheSoundEffectBankHasItsTestTones) {
    TcBank b;
    tcSfxBank(b);
    TestBank t;
    t.load(b);
    t.convert();
    ALInstrument *inst = t.file()->bankArray[0]->instArray[0];
    ASSERT_EQ(inst->soundCount, TC_SFX_SOUNDS);
    ALWaveTable *sine = t.sound(TC_SFX_SINE)->wavetable;
    EXPECT_EQ(sine->type, AL_RAW16_WAVE);
    EXPECT_EQ(sine->waveInfo.rawWave.loop->count, 0xFFFFFFFFu);
    s16 q;
    memcpy(&q, sine->base + 2 * (TC_SFX_SINE_PERIOD / 4), 2);
    EXPECT_EQ(q, TC_SFX_SINE_AMP);
    ALWaveTable *ad = t.sound(TC_SFX_ADPCM)->wavetable;
    EXPECT_EQ(ad->type, AL_ADPCM_WAVE);
    EXPECT_EQ(ad->waveInfo.adpcmWave.book->order, 2);
    EXPECT_EQ(ad->waveInfo.adpcmWave.book->npredictors, 2);
    EXPECT_EQ(ad->waveInfo.adpcmWave.book->book[8], kTcAdpcmBook[8]);
    // The other sounds share wave tables: the pistol the square's, every
    // other one the blip's.
    EXPECT_EQ(t.sound(TC_SFX_PISTOL)->wavetable, t.sound(TC_SFX_SQUARE)->wavetable);
    ALWaveTable *blip = t.sound(3)->wavetable;
    EXPECT_NE(blip, t.sound(TC_SFX_SINE)->wavetable);
    EXPECT_EQ(t.sound(TC_SFX_SOUNDS - 1)->wavetable, blip);
    EXPECT_EQ(blip->len, 2 * TC_SFX_BLIP_SAMPLES);
}

// Each damaged file logs one line and stays exactly as stored; nothing outside
// the two files is touched (the poison around them, and the sanitizer build).
TEST(BankLoaderHostile, DamagedFilesAreRejectedWhole) {
    struct Case {
        const char *name;
        void (*damage)(TcBank &b);
        const char *why;
    } cases[] = {
        {"an offset past the end",
         [](TcBank &b) {
             uint32_t bank = get32be(b.ctl, 4);
             put32be(b.ctl, bank + 12, (uint32_t)b.ctl.size() + 0x100);
         },
         "instrument outside the file"},
        {"bankCount 30000 in 64 bytes",
         [](TcBank &b) {
             b.ctl.resize(64);
             b.ctl[2] = 30000 >> 8;
             b.ctl[3] = 30000 & 0xFF;
         },
         "bank count past the end of the file"},
        {"a wave table past the sample table",
         [](TcBank &b) {
             // The first sound's wave table: its length past the sample file.
             uint32_t bank = get32be(b.ctl, 4);
             uint32_t inst = get32be(b.ctl, bank + 12);
             uint32_t snd = get32be(b.ctl, inst + 16);
             uint32_t wave = get32be(b.ctl, snd + 8);
             put32be(b.ctl, wave + 4, (uint32_t)b.tbl.size() + 2);
         },
         "wave table past the sample table"},
        {"32 predictors",
         [](TcBank &b) {
             uint32_t bank = get32be(b.ctl, 4);
             uint32_t inst = get32be(b.ctl, bank + 12);
             uint32_t snd = get32be(b.ctl, inst + 16 + 4 * TC_SFX_ADPCM);
             uint32_t wave = get32be(b.ctl, snd + 8);
             uint32_t book = get32be(b.ctl, wave + 16);
             put32be(b.ctl, book + 4, 32);
         },
         "codebook with too many predictors"},
        {"a loop past the sample",
         [](TcBank &b) {
             uint32_t bank = get32be(b.ctl, 4);
             uint32_t inst = get32be(b.ctl, bank + 12);
             uint32_t snd = get32be(b.ctl, inst + 16 + 4 * TC_SFX_SINE);
             uint32_t wave = get32be(b.ctl, snd + 8);
             uint32_t loop = get32be(b.ctl, wave + 12);
             put32be(b.ctl, loop + 4, 100000);
         },
         "loop past the sample"},
        // Records the conversion would take as converted already: their
        // fields would stay file offsets.
        {"the bank's flags byte set", [](TcBank &b) { b.ctl[bankAt(b) + 2] = 1; }, "record marked as converted"},
        {"a sound's flags byte set", [](TcBank &b) { b.ctl[soundAt(b, TC_SFX_PISTOL) + 14] = 1; },
         "record marked as converted"},
        {"a wave table's flags byte set", [](TcBank &b) { b.ctl[waveAt(b, TC_SFX_ADPCM) + 9] = 1; },
         "record marked as converted"},
        // Records that alias another: each would be swapped or relocated
        // twice.
        {"a sound's wave-table word aimed at the sound itself",
         [](TcBank &b) { put32be(b.ctl, soundAt(b, 3) + 8, soundAt(b, 3)); }, "records overlap"},
        {"a wave-table word aimed at an envelope",
         [](TcBank &b) { put32be(b.ctl, soundAt(b, 3) + 8, get32be(b.ctl, soundAt(b, 3))); }, "records overlap"},
        {"a sound aimed at the bank", [](TcBank &b) { put32be(b.ctl, instAt(b) + 16 + 4 * 5, bankAt(b)); },
         "records overlap"},
        {"a sound aimed into the middle of the one before",
         [](TcBank &b) { put32be(b.ctl, instAt(b) + 16 + 4 * 5, soundAt(b, 4) + 4); }, "records overlap"},
        {"raw samples overlapping another table's",
         [](TcBank &b) { put32be(b.ctl, waveAt(b, TC_SFX_SQUARE), get32be(b.ctl, waveAt(b, TC_SFX_SINE)) + 2); },
         "sample data of two wave tables overlap"},
        // Offsets of 0 where a record is required, and values no file holds.
        {"a key map at offset 0", [](TcBank &b) { put32be(b.ctl, soundAt(b, 4) + 4, 0); }, "sound without a key map"},
        {"a wave table of type 7", [](TcBank &b) { b.ctl[waveAt(b, TC_SFX_SINE) + 8] = 7; },
         "wave table of an unknown type"},
    };
    for (Case &c : cases) {
        TcBank b;
        tcSfxBank(b);
        c.damage(b);
        TestBank t;
        t.load(b);
        testing::internal::CaptureStderr();
        t.convert();
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(memcmp(t.ctl, b.ctl.data(), b.ctl.size()), 0) << c.name << ": the control file stays as stored";
        EXPECT_EQ(memcmp(t.tbl, b.tbl.data(), b.tbl.size()), 0) << c.name << ": the samples stay as stored";
        EXPECT_TRUE(t.poisonIntact()) << c.name;
        EXPECT_NE(log.find("qv: audio: bank file rejected: " + std::string(c.why)), std::string::npos)
            << c.name << ": " << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.name << ": " << log;
    }
}

// Bank and instrument entries of offset 0 are empty: they become null, the
// rest converts, and nothing reads the header as a bank.
TEST(BankLoader, EmptyEntriesBecomeNull) {
    TcBank b;
    tcBankBegin(b, 2);
    const int16_t s[4] = {1, 2, 3, 4};
    uint32_t data = tcBankRawSamples(b, s, 4);
    uint32_t env = tcBankEnvelope(b, 1000, 2000, 3000, 127, 100);
    uint32_t keys = tcBankKeyMap(b, 0, 127, 60, 0);
    uint32_t wave = tcBankWave(b, data, 8, AL_RAW16_WAVE, 0, 0);
    uint32_t inst = tcBankInstrument(b, 127, 64, 5, 200, {tcBankSound(b, env, keys, wave, 64, 127)});
    tcBankBank(b, 1, 22050, 0, {0, inst});
    TestBank t;
    t.load(b);
    testing::internal::CaptureStderr();
    t.convert();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ALBankFile *f = t.file();
    ASSERT_EQ(f->bankCount, 2);
    EXPECT_EQ(f->bankArray[0], nullptr) << "a bank offset of 0 is an empty entry, not the header";
    ALBank *bank = f->bankArray[1];
    ASSERT_NE(bank, nullptr);
    ASSERT_EQ(bank->instCount, 2);
    EXPECT_EQ(bank->instArray[0], nullptr);
    ASSERT_NE(bank->instArray[1], nullptr);
    EXPECT_EQ(bank->instArray[1]->soundArray[0]->envelope->releaseTime, 3000);
    EXPECT_TRUE(t.poisonIntact());
}

namespace test_bnkf {

// The defaults of the sanitizer stage.
constexpr int kBankRounds = 40;
constexpr int kSequenceRounds = 80;
// Frames of 368 samples (about 16.7 ms).
constexpr int kPlayFrames = 8;
// A stop fades notes over 50 ms: three frames, and one for the stop event.
constexpr int kStopFrames = 8;

void runFrames(int n) {
    for (int i = 0; i < n; i++) testRunFrame(368, nullptr);
}

// A sequence player over the synthesizer (as the start-up makes them).
void newPlayer(ALCSPlayer *p, TestSynth &s, ALBank *bank) {
    ALSeqpConfig c = {};
    c.maxVoices = 16;
    c.maxEvents = 64;
    c.maxChannels = 16;
    c.heap = &s.heap;
    alCSPNew(p, &c);
    alSeqpSetBank(p, bank);
}

void midi(ALCSPlayer *p, u8 status, u8 b1, u8 b2) {
    ALEvent e = {};
    e.type = AL_SEQP_MIDI_EVT;
    alEvtMidi(&e)->status = status;
    alEvtMidi(&e)->byte1 = b1;
    alEvtMidi(&e)->byte2 = b2;
    alEvtMidi(&e)->duration = 96;
    alEvtqPostEvent(&p->evtq, &e, 0);
}

// Stops the player and waits a bounded number of frames; false when it is
// still not stopped.
bool stops(ALCSPlayer *p) {
    alCSPStop(p);
    for (int i = 0; i < kStopFrames && alCSPGetState(p) != AL_STOPPED; i++) runFrames(1);
    return alCSPGetState(p) == AL_STOPPED;
}

void playEffects(TestSynth &s, ALBank *bank, fuzz::Rng &r) {
    std::vector<u8> heapMem(256 * 1024, 0);
    ALHeap heap;
    alHeapInit(&heap, heapMem.data(), (s32)heapMem.size());
    ALSeqpSfxConfig c = {64, 128, 16, &heap};
    sndNewPlayerInit(&c);
    if (!g_sndPlayerPtr) return;
    (void)s;
    g_sfxBankPtr = bank;
    ALSoundState *handles[12] = {};
    const s16 chosen[] = {TC_SFX_PISTOL, TC_SFX_CHAIN, TC_SFX_RETRIG, TC_SFX_LOOPED, TC_SFX_SLIDE, TC_SFX_STOPCHAIN};
    for (int i = 0; i < 12; i++) {
        s16 n = i < 6 ? chosen[i] : (s16)(1 + r.below(TC_SFX_SOUNDS));
        sndPlaySfx(bank, n, &handles[i]);
        if (i % 3 == 2) runFrames(1);
    }
    runFrames(kPlayFrames);
    for (ALSoundState *&h : handles) sndDeactivate(h);
    runFrames(2);
    portSndKillAllSfx(nullptr);
    runFrames(2);
    sndTestShutdown();
}

void playInstruments(TestSynth &s, ALBank *bank, fuzz::Rng &r) {
    ALCSPlayer p;
    newPlayer(&p, s, bank);
    TcSeqBytes piece = tcMusicPieceA();
    ALCSeq seq;
    alCSeqNew(&seq, piece.data(), (s32)piece.size());
    alCSPSetSeq(&p, &seq);
    alCSPPlay(&p);
    runFrames(2);
    for (u8 ch = 0; ch < 16; ch++) {
        midi(&p, (u8)(0xC0 | ch), (u8)r.below(4), 0);
        midi(&p, (u8)(0x90 | ch), (u8)r.below(128), (u8)(1 + r.below(127)));
        midi(&p, (u8)(0xE0 | ch), (u8)r.below(128), (u8)r.below(128));
    }
    runFrames(kPlayFrames);
    EXPECT_TRUE(stops(&p)) << "the player does not stop";
    runFrames(1);
}

// The pieces damaged: the cartridge's, and some that reach the player's
// loops, tempo changes and long notes.
std::vector<fuzz::Bytes> pieces() {
    TcSeqBytes tempoLoop = {0x00, 0xFF, 0x51, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2E, 0x00, 0x00,
                            0x00, 0x90, 60, 100, 0x30, 0x10, 0xB0, 64, 100, 0x10, 0x80, 60, 0x00,
                            0x05, 0xE0, 0x00, 0x50, 0x05, 0xFF, 0x51, 0x0F, 0x42, 0x40, 0x05,
                            0xFF, 0x2D, 0x03, 0x03, 0x00, 0x00, 0x00, 0x1E, 0x00, 0xFF, 0x2F};
    TcSeqBytes chords = {0x00, 0x91, 60, 90, 0x60, 0x00, 64, 90, 0x60, 0x00, 67, 90, 0x60, 0x10, 0xB1, 7, 50,
                         0x10, 0xA1, 60, 20, 0x10, 0xD1, 30, 0x10, 0xC1, 0x00, 0x00, 0xFF, 0x2F};
    return {tcMusicPieceA(), tcMusicPieceWatch(), tcMusicPieceShort(), tcSeqBuild(96, {{0, tempoLoop}, {3, chords}})};
}

} // namespace test_bnkf

TEST(LoaderFuzzBanks, DamagedBanksLoadAndPlayOrAreRefused) {
    using namespace test_bnkf;
    TcBank sources[2];
    tcSfxBank(sources[0]);
    tcInstrumentBank(sources[1]);
    fuzz::Rng r(fuzz::seed() ^ 0x424E4B46u);
    const int rounds = fuzz::rounds(kBankRounds);
    ALGlobals *saved = alGlobals;
    int played = 0;
    for (int round = 0; round < rounds; round++) {
        const bool effects = round % 2 == 0;
        SCOPED_TRACE(testing::Message() << (effects ? "effects" : "instruments") << " bank, round " << round);
        fuzz::trace(effects ? "effects bank" : "instrument bank", round);
        TcBank b = sources[effects ? 0 : 1];
        // Half the rounds change one byte (most such banks still load and
        // play with odd values), the others take the driver's damage.
        if (r.below(2)) b.ctl[r.below((u32)b.ctl.size())] = (u8)r.next();
        else fuzz::mutate(b.ctl, r);
        if (r.below(16) == 0) b.tbl.resize(r.below((u32)b.tbl.size() + 1));
        const u32 pick = r.next();
        if (fuzz::skip(round)) continue;
        fuzz::quiet();
        TestBank t;
        t.load(b, 0);
        t.convert();
        ALBankFile *f = t.file();
        if (t.ctlLen >= 4 && f->revision == AL_BANK_VERSION && f->bankCount > 0 && f->bankArray[0]) {
            played++;
            TestSynth s;
            s.init(16, AL_FX_CUSTOM);
            fuzz::Rng pr(pick);
            if (effects) playEffects(s, f->bankArray[0], pr);
            else playInstruments(s, f->bankArray[0], pr);
        }
        fuzz::loud();
    }
    alGlobals = saved;
    // The damage must leave some banks whole enough to play (a round
    // replayed alone may not).
    if (fuzz::only() < 0) EXPECT_GT(played, rounds / 10);
}

TEST(LoaderFuzzSequences, DamagedSequencesPlayAndStop) {
    using namespace test_bnkf;
    const std::vector<fuzz::Bytes> sources = pieces();
    TcBank ib;
    tcInstrumentBank(ib);
    TestBank inst;
    inst.load(ib);
    inst.convert();
    ALBank *bank = inst.file()->bankArray[0];
    fuzz::Rng r(fuzz::seed() ^ 0x53455143u);
    const int rounds = fuzz::rounds(kSequenceRounds);
    ALGlobals *saved = alGlobals;
    int stuck = 0;
    for (int round = 0; round < rounds; round++) {
        const size_t which = (size_t)round % sources.size();
        SCOPED_TRACE(testing::Message() << "piece " << which << ", round " << round);
        fuzz::trace("sequence", round);
        fuzz::Bytes b = sources[which];
        fuzz::mutate(b, r);
        const int playFrames = 1 + (int)r.below(2 * kPlayFrames);
        if (fuzz::skip(round)) continue;
        fuzz::quiet();
        {
            fuzz::Exact data(b);
            TestSynth s;
            s.init(16, AL_FX_NONE);
            ALCSPlayer p;
            newPlayer(&p, s, bank);
            ALCSeq seq;
            alCSeqNew(&seq, data.p, (s32)data.n);
            alCSPSetSeq(&p, &seq);
            alCSPPlay(&p);
            runFrames(playFrames);
            if (!stops(&p)) stuck++;
        }
        fuzz::loud();
        if (stuck) {
            ADD_FAILURE() << "the player is not stopped " << kStopFrames << " frames after the stop";
            break;
        }
    }
    alGlobals = saved;
}
