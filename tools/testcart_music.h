// The cartridge's music: compressed MIDI sequences written from the format
// and the sequence table of the "musicsampletbl" segment (63 big-endian
// entries over a few shared "1172" streams). Also used by the music tests.
#pragma once

#include <stdint.h>

#include <utility>
#include <vector>

typedef std::vector<uint8_t> TcSeqBytes;

#define TC_MUSIC_ENTRIES 63
#define TC_MUSIC_DIVISION 96
// Piece A: tracks 1 and 2 only, channel 0 panned hard left, key 60 (the
// instrument's sine at 551.25 Hz) looping for ever; track 2 holds an escaped
// 0xFE and a back-reference. Nearly every entry plays it.
#define TC_MUSIC_PIECE_A_KEY 60
// Piece 24 (the watch piece): key 72 (1102.5 Hz) at the centre, looping.
#define TC_MUSIC_WATCH 24
#define TC_MUSIC_WATCH_KEY 72
// Entry 0 is empty; entry 1 is a short piece that ends by itself; entry 2
// is piece A with one byte more (an odd uncompressed length).
#define TC_MUSIC_SHORT 1
#define TC_MUSIC_ODD 2

// A sequence: the 68-byte big-endian header (track offsets, division) and
// the tracks' bytes, each given as (track number, bytes).
TcSeqBytes tcSeqBuild(uint32_t division, const std::vector<std::pair<int, TcSeqBytes>> &tracks);
// A delta time as a MIDI variable-length quantity.
void tcSeqDelta(TcSeqBytes &b, uint32_t ticks);
// The pieces.
TcSeqBytes tcMusicPieceA(void);
TcSeqBytes tcMusicPieceWatch(void);
TcSeqBytes tcMusicPieceShort(void);
// The whole segment (table and streams), size bytes zeroed on entry.
void tcBuildMusicTbl(uint8_t *out, uint32_t size);
