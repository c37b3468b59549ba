// The cartridge's music pieces and sequence table (see testcart_music.h).
#include "testcart_music.h"

#include "testcart.h"

#include <string.h>

void tcSeqDelta(TcSeqBytes &b, uint32_t ticks) {
    uint8_t tmp[5];
    int n = 0;
    tmp[n++] = ticks & 0x7F;
    while (ticks >>= 7) tmp[n++] = (uint8_t)(0x80 | (ticks & 0x7F));
    while (n) b.push_back(tmp[--n]);
}

TcSeqBytes tcSeqBuild(uint32_t division, const std::vector<std::pair<int, TcSeqBytes>> &tracks) {
    TcSeqBytes out(68, 0);
    for (const auto &t : tracks) {
        tcPut32(&out[4 * t.first], (uint32_t)out.size());
        out.insert(out.end(), t.second.begin(), t.second.end());
    }
    tcPut32(&out[64], division);
    return out;
}

// A note that sounds for ever: loop start, the note for a quarter, a loop
// end that jumps back for ever, end of track (never reached).
static TcSeqBytes loopedNote(uint8_t key) {
    TcSeqBytes t;
    t.insert(t.end(), {0xFF, 0x2E, 0x00, 0x00});
    size_t target = t.size();
    t.push_back(0); // delta before the note: the loop jumps back here
    t.insert(t.end(), {0x90, key, 0x7F});
    tcSeqDelta(t, TC_MUSIC_DIVISION);
    tcSeqDelta(t, TC_MUSIC_DIVISION);
    t.insert(t.end(), {0xFF, 0x2D, 0xFF, 0xFF, 0, 0, 0, 0});
    uint32_t dist = (uint32_t)(t.size() - target);
    tcPut32(&t[t.size() - 4], dist);
    t.insert(t.end(), {0x00, 0xFF, 0x2F});
    return t;
}

TcSeqBytes tcMusicPieceA(void) {
    TcSeqBytes t1 = {0x00, 0xB0, 0x0A, 0x00, 0x00}; // pan hard left
    TcSeqBytes note = loopedNote(TC_MUSIC_PIECE_A_KEY);
    t1.insert(t1.end(), note.begin(), note.end());
    // Track 2: a channel volume, the same three bytes again as a
    // back-reference, then a delta of 16129 ticks whose first byte is an
    // escaped 0xFE, then its end.
    TcSeqBytes t2 = {0x00, 0xB0, 0x07, 0x7F, 0x00, 0xFE, 0x00, 0x04, 0x03, 0xFE, 0xFE, 0x01, 0xFF, 0x2F};
    return tcSeqBuild(TC_MUSIC_DIVISION, {{1, t1}, {2, t2}});
}

TcSeqBytes tcMusicPieceWatch(void) {
    TcSeqBytes t0 = {0x00};
    TcSeqBytes note = loopedNote(TC_MUSIC_WATCH_KEY);
    t0.insert(t0.end(), note.begin(), note.end());
    return tcSeqBuild(TC_MUSIC_DIVISION, {{0, t0}});
}

TcSeqBytes tcMusicPieceShort(void) {
    TcSeqBytes t0 = {0x00, 0x90, TC_MUSIC_PIECE_A_KEY, 0x7F};
    tcSeqDelta(t0, TC_MUSIC_DIVISION);
    tcSeqDelta(t0, TC_MUSIC_DIVISION);
    t0.insert(t0.end(), {0xFF, 0x2F});
    return tcSeqBuild(TC_MUSIC_DIVISION, {{0, t0}});
}

void tcBuildMusicTbl(uint8_t *out, uint32_t size) {
    TcSeqBytes pieceA = tcMusicPieceA();
    TcSeqBytes odd = pieceA;
    odd.push_back(0);
    if (odd.size() % 2 == 0) odd.push_back(0);
    const TcSeqBytes plain[4] = {pieceA, tcMusicPieceWatch(), tcMusicPieceShort(), odd};
    uint32_t at = (4 + 8 * TC_MUSIC_ENTRIES + 15) & ~15u;
    uint32_t ofs[4], ulen[4], clen[4];
    for (int i = 0; i < 4; i++) {
        TcBytes c = tcCompress1172(plain[i].data(), plain[i].size());
        if (at + c.size() > size) return;
        memcpy(out + at, c.data(), c.size());
        ofs[i] = at;
        ulen[i] = (uint32_t)plain[i].size();
        clen[i] = (uint32_t)c.size();
        at = (at + (uint32_t)c.size() + 15) & ~15u;
    }
    tcPut16(out, TC_MUSIC_ENTRIES);
    for (int e = 1; e < TC_MUSIC_ENTRIES; e++) {
        int s = e == TC_MUSIC_WATCH ? 1 : e == TC_MUSIC_SHORT ? 2 : e == TC_MUSIC_ODD ? 3 : 0;
        uint8_t *row = out + 4 + 8 * e;
        tcPut32(row, ofs[s]);
        tcPut16(row + 4, ulen[s]);
        tcPut16(row + 6, clen[s]);
    }
}
