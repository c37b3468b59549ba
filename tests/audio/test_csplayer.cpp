// The compressed-sequence player through the real synthesizer and the
// cartridge's instrument bank: notes, the sustain pedal, controllers, pitch
// bend, program changes, stopping (the 50 ms kill), tempo changes that move
// pending note-offs, and a tempo of 0.
#include "audio_fixture.h"
#include "console/libaudio_seq.h"
#include "testcart_music.h"

#include <gtest/gtest.h>

#include <math.h>

namespace {

struct CSPlayer : ::testing::Test {
    TestSynth synth;
    TestBank inst;
    ALCSPlayer p;
    std::vector<u8> seqMem;
    ALCSeq seq;

    void SetUp() override {
        synth.init(16, AL_FX_NONE);
        TcBank b;
        tcInstrumentBank(b);
        inst.load(b);
        inst.convert();
        ALSeqpConfig c = {};
        c.maxVoices = 8;
        c.maxEvents = 64;
        c.maxChannels = 16;
        c.heap = &synth.heap;
        alCSPNew(&p, &c);
        alSeqpSetBank(&p, inst.file()->bankArray[0]);
        frames(1);
    }
    // Frames of 368 samples (about 16.7 ms); the output kept.
    std::vector<s16> out;
    void frames(int n) {
        for (int i = 0; i < n; i++) testRunFrame(368, &out);
    }
    void midi(u8 status, u8 b1, u8 b2, u32 duration = 0) {
        ALEvent e = {};
        e.type = AL_SEQP_MIDI_EVT;
        alEvtMidi(&e)->status = status;
        alEvtMidi(&e)->byte1 = b1;
        alEvtMidi(&e)->byte2 = b2;
        alEvtMidi(&e)->duration = duration;
        alEvtqPostEvent(&p.evtq, &e, 0);
    }
    int voices() {
        int n = 0;
        for (ALVoiceState *v = p.vAllocHead; v; v = v->next) n++;
        return n;
    }
    ALVoiceState *voice(u8 key) {
        for (ALVoiceState *v = p.vAllocHead; v; v = v->next)
            if (v->key == key) return v;
        return nullptr;
    }
    // Queued events of a type, with their absolute times.
    std::vector<s32> queued(s16 type) {
        std::vector<s32> t;
        s32 at = 0;
        for (ALLink *ln = p.evtq.allocList.next; ln; ln = ln->next) {
            ALEventListItem *it = (ALEventListItem *)ln;
            at += it->delta;
            if (it->evt.type == type) t.push_back(at);
        }
        return t;
    }
    void play(const TcSeqBytes &b) {
        seqMem.assign(b.begin(), b.end());
        alCSeqNew(&seq, seqMem.data(), (s32)seqMem.size());
        alCSPSetSeq(&p, &seq);
        alCSPPlay(&p);
    }
    void playing() {
        alCSPPlay(&p);
        frames(1);
        ASSERT_EQ(alCSPGetState(&p), AL_PLAYING);
    }
};

TEST_F(CSPlayer, NotesSoundAndVelocityZeroReleases) {
    playing();
    midi(0x90, 60, 100);
    frames(3);
    ASSERT_EQ(voices(), 1);
    ALVoiceState *v = voice(60);
    EXPECT_EQ(v->phase, 0);
    EXPECT_FLOAT_EQ(v->pitch, 1.0f);
    size_t from = out.size();
    frames(4);
    s32 peak = 0;
    for (size_t i = from; i < out.size(); i++) peak = std::max(peak, abs((s32)out[i]));
    EXPECT_GT(peak, 1000) << "the note is heard";
    midi(0x90, 60, 0);
    frames(1);
    EXPECT_EQ(v->envPhase, 3);
    EXPECT_EQ(v->phase, 3);
    frames(12); // release 100 ms
    EXPECT_EQ(voices(), 0);
}

TEST_F(CSPlayer, SustainPedalHoldsTheNoteOff) {
    playing();
    midi(0xB0, 64, 100);
    midi(0x90, 62, 90);
    frames(2);
    ASSERT_EQ(voice(62)->phase, 2);
    midi(0x80, 62, 0);
    frames(2);
    EXPECT_EQ(voice(62)->phase, 4) << "the pedal keeps the note";
    EXPECT_NE(voice(62)->envPhase, 3);
    midi(0xB0, 64, 0);
    frames(1);
    EXPECT_EQ(voice(62)->phase, 3);
    EXPECT_EQ(voice(62)->envPhase, 3);
}

TEST_F(CSPlayer, ControllersBendAndPrograms) {
    playing();
    midi(0x90, 60, 100);
    frames(1);
    struct {
        u8 ctl, value;
    } ctls[] = {{7, 33}, {10, 5}, {16, 9}, {91, 44}, {1, 99}};
    for (auto c : ctls) midi(0xB0, c.ctl, c.value);
    frames(1);
    ALChanState *ch = &p.chanState[0];
    EXPECT_EQ(ch->vol, 33);
    EXPECT_EQ(ch->pan, 5);
    EXPECT_EQ(ch->priority, 9);
    EXPECT_EQ(ch->fxmix, 44);
    midi(0xE0, 0, 64);
    frames(1);
    EXPECT_FLOAT_EQ(ch->pitchBend, 1.0f);
    midi(0xE0, 0, 0);
    frames(1);
    EXPECT_FLOAT_EQ(ch->pitchBend, alCents2Ratio(-200));
    ALInstrument *before = ch->instrument;
    midi(0xC0, 5, 0); // past the bank's one instrument
    frames(1);
    EXPECT_EQ(ch->instrument, before);
    EXPECT_EQ(p.chanState[9].instrument, inst.file()->bankArray[0]->percussion);
}

TEST_F(CSPlayer, StoppingKillsNotesOver50msThenStops) {
    playing();
    midi(0x90, 60, 100);
    frames(2);
    ALVoiceState *v = voice(60);
    alCSPStop(&p);
    frames(1);
    EXPECT_EQ(alCSPGetState(&p), AL_STOPPING);
    EXPECT_EQ(v->envPhase, 3) << "a note without an end within 50 ms is faded";
    std::vector<s32> ends = queued(AL_NOTE_END_EVT);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_LE(ends[0], 50000);
    frames(6);
    EXPECT_EQ(alCSPGetState(&p), AL_STOPPED);
    EXPECT_EQ(voices(), 0);
    EXPECT_TRUE(queued(AL_NOTE_END_EVT).empty());
}

TEST_F(CSPlayer, TempoChangesRescalePendingNoteOffs) {
    // uspt 500000 / 96 = 5208; a note of 960 ticks is 5 s long; a tempo
    // change to twice as slow halfway moves its note-off.
    TcSeqBytes t = {0x00, 0x90, 60, 100};
    tcSeqDelta(t, 960);
    tcSeqDelta(t, 480);
    t.insert(t.end(), {0xFF, 0x51, 0x0F, 0x42, 0x40}); // 1000000 us per quarter
    t.insert(t.end(), {0x00, 0xFF, 0x2F});
    play(tcSeqBuild(96, {{0, t}}));
    frames(2);
    EXPECT_EQ(p.uspt, 5208);
    std::vector<s32> off = queued(AL_CSP_NOTEOFF_EVT);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_NEAR(off[0], 960 * 5208, 2 * 16689);
    // Run to just past the tempo event (480 ticks = 2.5 s): the 2.5 s left
    // of the note become 5 s (less the few ms run since the change).
    frames(152);
    EXPECT_EQ(p.uspt, 10416);
    off = queued(AL_CSP_NOTEOFF_EVT);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_GT(off[0], 4500000);
    EXPECT_LT(off[0], 5100000);
}

TEST_F(CSPlayer, TempoZeroKeepsThePlayerRunning) {
    TcSeqBytes t = {0x00, 0xFF, 0x51, 0x00, 0x00, 0x00, 0x00, 0x90, 60, 100, 0x10, 0x10,
                    0xFF, 0x51, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F};
    play(tcSeqBuild(96, {{0, t}}));
    frames(3);
    EXPECT_EQ(p.uspt, 5208) << "the later tempo change is read";
    frames(30);
    EXPECT_EQ(alCSPGetState(&p), AL_STOPPED) << "the sequence reached its end";
}

// Damaged sequences: their times never wrap (no queued event is due before
// the present), the player keeps being called, and a stop asked for ends in
// AL_STOPPED within a few frames whatever the sequence holds.
TEST_F(CSPlayer, DamagedSequencesStopWithinFrames) {
    auto be32 = [](TcSeqBytes &t, u32 v) { t.insert(t.end(), {(u8)(v >> 24), (u8)(v >> 16), (u8)(v >> 8), (u8)v}); };
    // A loop for ever around `body`, which follows the loop start's delta.
    auto forever = [&](const TcSeqBytes &body) {
        TcSeqBytes t = {0x00, 0xFF, 0x2E, 0x00, 0x00};
        size_t loopAt = t.size();
        t.insert(t.end(), body.begin(), body.end());
        t.insert(t.end(), {0xFF, 0x2D, 0xFF, 0xFF});
        be32(t, (u32)(t.size() + 4 - loopAt));
        t.insert(t.end(), {0x00, 0xFF, 0x2F});
        return t;
    };
    // The largest delta at the slowest tempo: 2^28 ticks of 2^24 us.
    TcSeqBytes huge = {0x00, 0xFF, 0x51, 0xFF, 0xFF, 0xFF, 0x00, 0x90, 60, 100, 0x10, 0xFF, 0xFF, 0xFF, 0x7F,
                       0xC0, 0x01, 0x00, 0xFF, 0x2F};
    // A note far longer than its sequence: the sequence's own end queues
    // the stop behind the note-off.
    TcSeqBytes longNote = {0x00, 0x90, 60, 100, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0xFF, 0x2F};
    // Notes released at once by a velocity of 0, each leaving its long
    // note-off queued: the queue fills with them.
    TcSeqBytes fill = forever({0x00, 0x90, 60, 100, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x90, 60, 0x00, 0x00, 0x01});
    // 90 bytes, three track offsets outside them, the one track inside
    // holding long notes in an endless loop.
    TcSeqBytes outside = tcSeqBuild(1, {{0, forever({0x00, 0x90, 62, 90, 0xFF, 0xFF, 0xFF, 0x7F, 0x01})}});
    outside.resize(90, 0);
    for (int track : {3, 7, 12}) {
        outside[4 * track + 2] = 0x01;
        outside[4 * track + 3] = 0x2C;
    }
    struct Case {
        const char *name;
        TcSeqBytes seq;
        int framesBeforeStop;
    } cases[] = {{"the largest delta at the slowest tempo", tcSeqBuild(1, {{0, huge}}), 4},
                 {"a note longer than its sequence", tcSeqBuild(1, {{0, longNote}}), 4},
                 {"note-offs filling the queue", tcSeqBuild(96, {{0, fill}}), 90},
                 {"a 90-byte piece with three track offsets outside it", outside, 20}};
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        play(c.seq);
        for (int f = 0; f < c.framesBeforeStop; f++) {
            frames(1);
            for (ALLink *ln = p.evtq.allocList.next; ln; ln = ln->next)
                ASSERT_GE(((ALEventListItem *)ln)->delta, 0) << "frame " << f;
        }
        alCSPStop(&p);
        int n = 0;
        while (alCSPGetState(&p) != AL_STOPPED && n < 12) {
            frames(1);
            n++;
        }
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(alCSPGetState(&p), AL_STOPPED) << "after " << n << " frames";
        EXPECT_LE(n, 6);
        EXPECT_EQ(voices(), 0);
    }
}

TEST_F(CSPlayer, PieceAPlaysItsNoteOnTheLeft) {
    play(tcMusicPieceA());
    frames(4);
    size_t from = out.size();
    frames(20);
    double l = 0, r = 0;
    for (size_t i = from; i < out.size(); i += 2) {
        l += fabs(out[i]);
        r += fabs(out[i + 1]);
    }
    EXPECT_GT(l, 100.0 * (out.size() - from) / 2);
    EXPECT_LT(r, l / 20);
    frames(200);
    EXPECT_EQ(alCSPGetState(&p), AL_PLAYING) << "the piece loops for ever";
}

} // namespace
