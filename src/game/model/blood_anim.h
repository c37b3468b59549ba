// The blood animation, authored for this program and built when it compiles:
// 42 frames of 96 coded rows (screen columns, left to right) of 80 values
// (screen rows, top down), each row a run of 255 from the top (how far the
// blood has run down that column) and 0 below it.
//
// The picture: seven thin drips show first (41 values in all) and run on by
// one value a frame and more; then bands of two to five columns start
// running, each band at a frame of its own between 2 and 19, its length
// growing by one value a frame plus the square of the frames since its start
// so the flow speeds up; a band's outer columns of three or more start one
// frame later, which rounds its edges. Every length reaches 80 in the last
// frame, so it is fully covered.
//
// The coding, per frame: a base length B (chosen per frame to make the frame
// shortest), then items until the 96 rows are complete. An item byte v other
// than 0xFF stands for (v >> 5) + 1 rows of B + (v & 0x1F) values of 255; a
// row outside B..B+31 is written 0xFF, its length, 0xFF.
#pragma once

#include "console/os.h"

#include <array>
#include <stddef.h>
#include <utility>

namespace blood_anim {

constexpr int kColumns = 96;
constexpr int kHeight = 80;
constexpr int kFrames = 42;
constexpr int kLastFrame = kFrames - 1;
constexpr int kMaxBaseOffset = 31;  // the five low bits of an item byte
constexpr int kMaxItemRows = 8;     // the three high bits, plus one
constexpr u8 kRowList = 0xFF;

// The drips that show in the first frame (column, length): 41 values.
struct Drip {
    int column, length;
};
constexpr Drip kFirstDrips[] = {{9, 6}, {23, 4}, {37, 7}, {50, 3}, {61, 8}, {74, 5}, {88, 8}};

constexpr u32 mix(u32 i) {
    u32 x = i * 2654435761u;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return x;
}

// Per column: the length it starts with and the frame after which it runs.
struct Column {
    int lead, start;
};

constexpr std::array<Column, kColumns> columns() {
    std::array<Column, kColumns> cols{};
    int band = 0;
    for (int c = 0; c < kColumns;) {
        bool drip = false;
        for (const Drip &d : kFirstDrips) {
            if (d.column == c) {
                cols[c] = {d.length, 0};
                drip = true;
            }
        }
        if (drip) {
            c++;
            continue;
        }
        int width = 2 + (int)(mix((u32)band) % 4u);
        const int start = 2 + (int)(mix((u32)band + 100u) % 18u);
        for (int k = 0; k < width; k++) {
            bool stop = c + k >= kColumns;
            for (const Drip &d : kFirstDrips) stop = stop || d.column == c + k;
            if (stop) {
                width = k;
                break;
            }
        }
        for (int k = 0; k < width; k++) {
            const bool edge = width >= 3 && (k == 0 || k == width - 1);
            cols[c + k] = {0, edge ? start + 1 : start};
        }
        c += width;
        band++;
    }
    return cols;
}

constexpr std::array<Column, kColumns> kColumnTable = columns();

constexpr int columnLength(int frame, int column) {
    const Column col = kColumnTable[column];
    int run = 0;
    if (frame > col.start) {
        const int since = frame - col.start, span = kLastFrame - col.start;
        run = since + (kHeight - span) * since * since / (span * span);
    }
    const int len = col.lead + run;
    return len < kHeight ? len : kHeight;
}

typedef std::array<std::array<u8, kColumns>, kFrames> LengthTable;

constexpr LengthTable lengths() {
    LengthTable t{};
    for (int f = 0; f < kFrames; f++) {
        for (int c = 0; c < kColumns; c++) t[f][c] = (u8)columnLength(f, c);
    }
    return t;
}

constexpr LengthTable kLengths = lengths();

// Encodes one frame with base b into out (when given); the byte count.
constexpr int encodeFrame(int frame, int b, u8 *out) {
    const std::array<u8, kColumns> &len = kLengths[frame];
    int n = 0;
    auto put = [&](int v) {
        if (out) out[n] = (u8)v;
        n++;
    };
    put(b);
    for (int r = 0; r < kColumns;) {
        const int l = len[r];
        if (l < b || l > b + kMaxBaseOffset) {
            put(kRowList);
            put(l);
            put(kRowList);
            r++;
            continue;
        }
        int rows = 1;
        while (r + rows < kColumns && rows < kMaxItemRows && len[r + rows] == l) rows++;
        // Eight rows at the largest offset would read as 0xFF.
        if (rows == kMaxItemRows && l - b == kMaxBaseOffset) rows--;
        put((rows - 1) << 5 | (l - b));
        r += rows;
    }
    return n;
}

// The base that makes a frame shortest.
constexpr int bestBase(int frame) {
    int best = 0, bestBytes = encodeFrame(frame, 0, nullptr);
    for (int b = 1; b <= kHeight; b++) {
        const int bytes = encodeFrame(frame, b, nullptr);
        if (bytes < bestBytes) {
            bestBytes = bytes;
            best = b;
        }
    }
    return best;
}

// One constant per frame keeps each search within the compiler's budget for
// a single constant evaluation.
template <int F> inline constexpr int kBestBase = bestBase(F);

template <size_t... F> constexpr std::array<int, kFrames> basesOf(std::index_sequence<F...>) {
    return {{kBestBase<(int)F>...}};
}

constexpr std::array<int, kFrames> kBases = basesOf(std::make_index_sequence<kFrames>());

constexpr size_t totalBytes() {
    size_t n = 0;
    for (int f = 0; f < kFrames; f++) n += (size_t)encodeFrame(f, kBases[f], nullptr);
    return n;
}

constexpr size_t kBytes = totalBytes();

constexpr std::array<u8, kBytes> build() {
    std::array<u8, kBytes> data{};
    size_t at = 0;
    for (int f = 0; f < kFrames; f++) at += (size_t)encodeFrame(f, kBases[f], data.data() + at);
    return data;
}

}  // namespace blood_anim
