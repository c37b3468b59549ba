// The compressed MIDI sequence reader: byte streams against the events they
// give, loops, ties between tracks, the header's byte order, and damaged
// sequences, which end their track without reading outside the data (each
// sequence sits in a heap block of its exact size for the sanitizer).
#include "console/libaudio_seq.h"
#include "testcart_music.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

namespace {

struct Ev {
    s16 type;
    s32 ticks;
    u8 status, b1, b2;
    u32 dur;
    bool operator==(const Ev &o) const {
        return type == o.type && ticks == o.ticks && status == o.status && b1 == o.b1 && b2 == o.b2 && dur == o.dur;
    }
};

std::ostream &operator<<(std::ostream &os, const Ev &e) {
    return os << "{type " << e.type << " ticks " << e.ticks << " " << (int)e.status << "," << (int)e.b1 << ","
              << (int)e.b2 << " dur " << e.dur << "}";
}

Ev midi(s32 ticks, u8 st, u8 b1, u8 b2, u32 dur = 0) { return {AL_SEQ_MIDI_EVT, ticks, st, b1, b2, dur}; }
Ev other(s16 type, s32 ticks) { return {type, ticks, 0, 0, 0, 0}; }

// A sequence in a block of its exact size.
struct Seq {
    std::unique_ptr<u8[]> mem;
    s32 len;
    ALCSeq seq;
    explicit Seq(const TcSeqBytes &b) : mem(new u8[b.size()]), len((s32)b.size()) {
        memcpy(mem.get(), b.data(), b.size());
        alCSeqNew(&seq, mem.get(), len);
    }
    // Reads up to max events, as the player does (a delta first).
    std::vector<Ev> read(int max = 64) {
        std::vector<Ev> out;
        s32 d;
        while ((int)out.size() < max && __alCSeqNextDelta(&seq, &d)) {
            ALEvent e;
            alCSeqNextEvent(&seq, &e);
            Ev v = other(e.type, alEvtMidi(&e)->ticks);
            if (e.type == AL_SEQ_MIDI_EVT) {
                ALMIDIEvent *m = alEvtMidi(&e);
                v = midi(m->ticks, m->status, m->byte1, m->byte2, m->duration);
            } else if (e.type == AL_TEMPO_EVT) {
                ALTempoEvent *t = alEvtTempo(&e);
                v = {AL_TEMPO_EVT, t->ticks, t->byte1, t->byte2, t->byte3, 0};
            }
            EXPECT_EQ(d, v.ticks) << "the next delta names the next event's ticks";
            out.push_back(v);
            if (e.type == AL_SEQ_END_EVT) break;
        }
        return out;
    }
};

TcSeqBytes oneTrack(const TcSeqBytes &t, int track = 0, u32 division = 96) { return tcSeqBuild(division, {{track, t}}); }

TEST(CSeqReader, RunningStatusDurationsAndMeta) {
    TcSeqBytes t = {0x00, 0x90, 0x3C, 0x64, 0x10, 0x05, 0x40, 0x20, 0x08,
                    0x03, 0xFF, 0x51, 0x07, 0xA1, 0x20, // tempo 500000
                    0x00, 0x50, 0x10, // tempo clears running status: status 0
                    0x81, 0x00, 0xC3, 0x05, 0x00, 0xE1, 0x00, 0x40, 0x00, 0xFF, 0x2F};
    Seq s(oneTrack(t));
    std::vector<Ev> want = {midi(0, 0x90, 0x3C, 0x64, 16), midi(5, 0x90, 0x40, 0x20, 8),
                            {AL_TEMPO_EVT, 3, 0x07, 0xA1, 0x20, 0},      midi(0, 0x00, 0x50, 0x10),
                            midi(128, 0xC3, 0x05, 0),                    midi(0, 0xE1, 0x00, 0x40),
                            other(AL_SEQ_END_EVT, 0)};
    EXPECT_EQ(s.read(), want);
    EXPECT_EQ(s.seq.lastTicks, 136u);
}

TEST(CSeqReader, EscapesAndBackReferences) {
    // 0xFE 0xFE is one 0xFE byte (here the first byte of a delta), and
    // 0xFE 0x00 0x08 0x03 repeats the three bytes 8 before the 0xFE.
    TcSeqBytes t = {0x00, 0xB0, 0x07, 0x64, 0xFE, 0xFE, 0x01, 0xB0, 0x0A, 0x20, 0x00, 0xB0,
                    0x0B, 0x05, 0x00, 0xFE, 0x00, 0x08, 0x03, 0x00, 0xFF, 0x2F};
    Seq s(oneTrack(t));
    std::vector<Ev> want = {midi(0, 0xB0, 7, 0x64), midi(16129, 0xB0, 10, 0x20), midi(0, 0xB0, 11, 5),
                            midi(0, 0xB0, 10, 0x20), other(AL_SEQ_END_EVT, 0)};
    EXPECT_EQ(s.read(), want);
}

TcSeqBytes loopTrack(u8 count, u8 left) {
    TcSeqBytes t = {0x00, 0xFF, 0x2E, 0x00, 0x00, 0x00, 0xC0, 0x01, 0x02, 0xFF, 0x2D, count, left, 0, 0, 0, 0x0C,
                    0x00, 0xC0, 0x09, 0x00, 0xFF, 0x2F};
    return oneTrack(t);
}

TEST(CSeqReader, LoopsJumpBackAndRewriteLoopsLeft) {
    Seq s(loopTrack(2, 2));
    std::vector<Ev> got = s.read();
    std::vector<Ev> want = {other(AL_CSP_LOOPSTART, 0)};
    for (int pass = 0; pass < 3; pass++) {
        want.push_back(midi(0, 0xC0, 1, 0));
        want.push_back(other(AL_CSP_LOOPEND, 2));
    }
    want.push_back(midi(0, 0xC0, 9, 0));
    want.push_back(other(AL_SEQ_END_EVT, 0));
    EXPECT_EQ(got, want);
    EXPECT_EQ(s.mem[68 + 12], 2) << "loops left is back at the count for the next time";

    Seq forever(loopTrack(0xFF, 0xFF));
    std::vector<Ev> many = forever.read(200);
    ASSERT_EQ(many.size(), 200u);
    EXPECT_EQ(forever.mem[68 + 12], 0xFF);
    for (const Ev &e : many) EXPECT_NE(e.type, AL_SEQ_END_EVT);
}

TEST(CSeqReader, TiesGoToTheLowerTrackAndTracksEndApart) {
    TcSeqBytes t3 = {0x05, 0xC3, 0x03, 0x00, 0xFF, 0x2F};
    TcSeqBytes t1 = {0x05, 0xC1, 0x01, 0x02, 0xC1, 0x02, 0x00, 0xFF, 0x2F};
    Seq s(tcSeqBuild(96, {{3, t3}, {1, t1}}));
    std::vector<Ev> want = {midi(5, 0xC1, 1, 0), midi(0, 0xC3, 3, 0), other(AL_TRACK_END, 0), midi(2, 0xC1, 2, 0),
                            other(AL_SEQ_END_EVT, 0)};
    EXPECT_EQ(s.read(), want);
    EXPECT_FLOAT_EQ(s.seq.qnpt, 1.0f / 96);
}

TEST(CSeqReader, ByteOrderIsJudgedByTheFirstNonZeroWord) {
    // Piece A has no track 0: it is still swapped, and a second set-up over
    // the same buffer leaves it as it is.
    Seq a(tcMusicPieceA());
    EXPECT_EQ(a.seq.validTracks, 0x6u);
    EXPECT_EQ(a.seq.base->division, (u32)TC_MUSIC_DIVISION);
    alCSeqNew(&a.seq, a.mem.get(), a.len);
    EXPECT_EQ(a.seq.validTracks, 0x6u);
    EXPECT_EQ(a.seq.base->trackOffset[1], 68u);

    // A header already in host order (first word below 0x10000).
    TcSeqBytes b = oneTrack({0x00, 0xC0, 0x01, 0x00, 0xFF, 0x2F});
    u32 host[17] = {68};
    host[16] = 96;
    memcpy(b.data(), host, sizeof host);
    Seq h(b);
    EXPECT_EQ(h.seq.validTracks, 0x1u);
    EXPECT_EQ(h.read().size(), 2u);
}

TEST(CSeqReader, PieceAReadsItsEscapeAndBackReference) {
    Seq a(tcMusicPieceA());
    std::vector<Ev> got = a.read(12);
    ASSERT_GE(got.size(), 6u);
    EXPECT_EQ(got[0], midi(0, 0xB0, 10, 0));
    int volumes = 0, notes = 0;
    for (const Ev &e : got) {
        volumes += e == midi(0, 0xB0, 7, 0x7F);
        notes += e.type == AL_SEQ_MIDI_EVT && e.status == 0x90 && e.b1 == TC_MUSIC_PIECE_A_KEY;
    }
    EXPECT_EQ(volumes, 2) << "the back-reference repeats the volume";
    EXPECT_GE(notes, 2) << "the note loops";
}

// Damaged sequences: each ends its track with a line, reading nothing
// outside the block.
TEST(CSeqReader, DamagedSequencesStayInside) {
    struct Case {
        const char *what;
        TcSeqBytes seq;
        size_t eventsAtMost;
    };
    TcSeqBytes farOffset = oneTrack({0x00, 0xC0, 0x01});
    farOffset[3] = 0xFF; // track 0 at offset 255, past the end
    TcSeqBytes loopOut = loopTrack(2, 2);
    loopOut[68 + 16] = 75; // back into the header
    TcSeqBytes loopHuge = loopTrack(2, 2);
    loopHuge[68 + 13] = 0xF0; // far before the data
    TcSeqBytes zeroDiv = oneTrack({0x00, 0xC0, 0x01, 0x00, 0xFF, 0x2F}, 0, 0);
    const Case cases[] = {
        {"back-reference before the data", oneTrack({0x00, 0xFE, 0x01, 0x00, 0x03, 0x00, 0xFF, 0x2F}), 1},
        {"back-reference past the end", oneTrack({0x00, 0xC0, 0x01, 0x00, 0xFE, 0x00, 0x04, 0x40}), 2},
        {"escape cut off", oneTrack({0x00, 0xC0, 0x01, 0x00, 0xFE, 0x00}), 2},
        {"no end of track", oneTrack({0x00, 0x90, 0x3C, 0x64}), 1},
        {"endless delta", oneTrack({0x00, 0xC0, 0x01, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}), 2},
        {"loop end cut off", oneTrack({0x00, 0xFF, 0x2D, 0x02, 0x02}), 1},
        {"loop jump into the header", loopOut, 4},
        {"loop jump before the data", loopHuge, 4},
        {"track offset past the end", farOffset, 0},
        {"division 0", zeroDiv, 0},
        {"unknown meta event", oneTrack({0x00, 0xFF, 0x01, 0x05, 0x00, 0xFF, 0x2F}), 1},
        {"shorter than the header", TcSeqBytes(40, 0), 0},
    };
    for (const Case &c : cases) {
        Seq s(c.seq);
        std::vector<Ev> got = s.read(50);
        EXPECT_LE(got.size(), c.eventsAtMost) << c.what;
        s32 d;
        EXPECT_FALSE(__alCSeqNextDelta(&s.seq, &d)) << c.what << ": no track is left";
    }
}

} // namespace
