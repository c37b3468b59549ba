// Texture records of the test cartridge and the bytes they decode to, both
// written from the record format (see testcart_textures.h).
#include "testcart_textures.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>

#include <zlib.h>

#include "game/model/image_huffman.h"
#include "game/model/image_static_data.h"
#include "game/prop/monitor_data.h"

namespace {

// Turns a texture number into a description of a picture and a coding, then encodes it as a record
// and builds the bytes that decoding the record should give. tcTexKindOf picks the description,
// and tcTexEncode passes it to ownRecord, which writes a bit stream, or to zlibRecord, which
// writes a palette and DEFLATE streams. Pictures come from a hash of the seed and position, so the
// same description gives the same texels on each call. Both encoders carry a level's width, height
// and decoded words forward, since stored and generated levels follow from the level before. The
// intensity functions at the end redraw those pictures without encoding them.
typedef std::vector<uint8_t> Bytes;

// ---- formats ----
enum { F_RGBA32, F_RGBA16, F_RGB24, F_RGB15, F_IA16, F_IA8, F_IA4, F_I8, F_I4, F_CI8_RGBA, F_CI4_RGBA, F_CI8_IA, F_CI4_IA };

// Decoded texel size by format: 3 is 32 bits, 2 is 16, 1 is 8 and 0 is 4. RGB24 and RGB15 count as
// 32 and 16 bits because decoding gives them an alpha field that the record does not store.
const int kDepth[13] = {3, 2, 3, 2, 2, 1, 0, 1, 0, 1, 0, 1, 0};
const int kBits[13] = {32, 16, 24, 15, 16, 8, 4, 8, 4, 8, 4, 8, 4}; // raw texel / lookup entry bits
// Component ranges (largest value) of each format's texel fields.
const int kMax[9][4] = {{255, 255, 255, 255}, {31, 31, 31, 1}, {255, 255, 255, 0}, {31, 31, 31, 0}, {255, 255, 0, 0},
                        {15, 15, 0, 0},       {7, 1, 0, 0},    {255, 0, 0, 0},     {15, 0, 0, 0}};
// Planes of the own coding: channels in order, and whether a 1-bit alpha
// plane (the last component) follows.
const int kPlanes[9] = {4, 3, 3, 3, 2, 2, 1, 1, 1};
const bool kAlphaBit[9] = {false, true, false, false, false, false, true, false, false};
// Number of values a coded channel can take, one more than its kMax. It serves as the Huffman
// symbol count and as the modulus of the residuals, so both must use the same entry.
const int kChannelSize[9] = {256, 32, 256, 32, 256, 16, 8, 256, 16};

// Components are red, green, blue, alpha for colour formats, and intensity then alpha for the IA
// formats. Intensity-only formats use c[0] alone. Components a format lacks normally stay 0, but
// fromWord fills c[3] for RGB24 and RGB15 from the decoded word.
struct Texel {
    int c[4] = {0, 0, 0, 0};
};

// Bytes in a decoded row, padded to 8 bytes, or to 16 for 32-bit texels. A row of 13 texels takes
// (13 + 15) / 16 * 8 = 8 bytes at 4 bits each and 16 bytes at 8 bits each.
int stride(int format, int w) {
    switch (kDepth[format]) {
    case 3: return (w + 3) / 4 * 16;
    case 2: return (w + 3) / 4 * 8;
    case 1: return (w + 7) / 8 * 8;
    default: return (w + 15) / 16 * 8;
    }
}

// The decoded word of a texel.
uint32_t word(int format, const Texel &t) {
    const int *c = t.c;
    switch (format) {
    case F_RGBA32: return (uint32_t)c[0] << 24 | (uint32_t)c[1] << 16 | (uint32_t)c[2] << 8 | (uint32_t)c[3];
    // RGB24 and RGB15 store no alpha, so their decoded words get it at full value: 0xFF here, and
    // a set lowest bit for RGB15.
    case F_RGB24: return (uint32_t)c[0] << 24 | (uint32_t)c[1] << 16 | (uint32_t)c[2] << 8 | 0xFFu;
    case F_RGBA16: return (uint32_t)(c[0] << 11 | c[1] << 6 | c[2] << 1 | c[3]);
    case F_RGB15: return (uint32_t)(c[0] << 11 | c[1] << 6 | c[2] << 1 | 1);
    case F_IA16: return (uint32_t)(c[0] << 8 | c[1]);
    case F_IA8: return (uint32_t)(c[0] << 4 | c[1]);
    case F_IA4: return (uint32_t)(c[0] << 1 | c[1]);
    default: return (uint32_t)c[0]; // I8, I4, indices
    }
}

// The texel's value as stored raw or as a lookup entry (kBits bits).
uint32_t stored(int format, const Texel &t) {
    const int *c = t.c;
    switch (format) {
    // Packed without alpha to fit the 24 or 15 bits of kBits. BitWriter::put keeps just the low
    // bits it is asked for, so handing it the decoded word of RGB24 would lose red and write alpha
    // instead.
    case F_RGB24: return (uint32_t)(c[0] << 16 | c[1] << 8 | c[2]);
    case F_RGB15: return (uint32_t)(c[0] << 10 | c[1] << 5 | c[2]);
    default: return word(format, t);
    }
}

// The inverse of word(), used when averaging. The filled-in alpha of RGB24 and RGB15 comes back as
// a component too, so avg can treat those formats like the ones that have real alpha.
Texel fromWord(int format, uint32_t w) {
    Texel t;
    switch (format) {
    case F_RGBA32:
    case F_RGB24: t.c[0] = w >> 24; t.c[1] = w >> 16 & 0xFF; t.c[2] = w >> 8 & 0xFF; t.c[3] = w & 0xFF; break;
    case F_RGBA16:
    case F_RGB15: t.c[0] = w >> 11 & 31; t.c[1] = w >> 6 & 31; t.c[2] = w >> 1 & 31; t.c[3] = w & 1; break;
    case F_IA16: t.c[0] = w >> 8 & 0xFF; t.c[1] = w & 0xFF; break;
    case F_IA8: t.c[0] = w >> 4 & 15; t.c[1] = w & 15; break;
    case F_IA4: t.c[0] = w >> 1 & 7; t.c[1] = w & 1; break;
    default: t.c[0] = (int)w; break;
    }
    return t;
}

// Writes words (w x h, row order) in the decoded layout.
Bytes layout(int format, int w, int h, const std::vector<uint32_t> &words) {
    const int s = stride(format, w);
    // Starting from zeros matters twice: row padding must read as 0, and the 4-bit case below ORs
    // its nibbles into place.
    Bytes out((size_t)s * (size_t)h, 0);
    for (int y = 0; y < h; y++) {
        uint8_t *row = out.data() + (size_t)y * (size_t)s;
        for (int x = 0; x < w; x++) {
            const uint32_t v = words[(size_t)(y * w + x)];
            switch (kDepth[format]) {
            // The 32-bit and 16-bit words are copied in the host's byte order, while the record
            // itself is written with the most significant bit first.
            case 3: memcpy(row + 4 * x, &v, 4); break;
            case 2: {
                const uint16_t v16 = (uint16_t)v;
                memcpy(row + 2 * x, &v16, 2);
                break;
            }
            case 1: row[x] = (uint8_t)v; break;
            // Even columns take the high nibble. A row of 1, 2, 3 becomes 0x12, 0x30.
            default: row[x / 2] |= (uint8_t)(x & 1 ? (v & 15) : (v & 15) << 4); break;
            }
        }
    }
    out.resize((out.size() + 7) / 8 * 8, 0);
    return out;
}

// ---- bits ----
struct BitWriter {
    Bytes out;
    int used = 0; // bits used in the last byte (0 = byte-aligned)
    // Writes the low n bits of v, highest first, and ignores higher bits. After put(5, 3) on an
    // aligned writer the last byte is 0xA0 and used is 3. With n = 0 nothing is written.
    void put(uint32_t v, int n) {
        for (int i = n - 1; i >= 0; i--) {
            if (used == 0) out.push_back(0);
            if (v >> i & 1) out.back() |= (uint8_t)(0x80 >> used);
            used = (used + 1) & 7;
        }
    }
    // The end of a level: to the next byte boundary, or one whole byte when
    // already on one.
    void endLevel() {
        // With 16 bits written the level ends in a third, zero byte. With 13 written the padding
        // of the second byte is enough. Later levels start at a position that depends on this.
        if (used == 0) out.push_back(0);
        used = 0;
    }
};

// Bits needed to hold v: 0 gives 0, 255 gives 8 and 256 gives 9. Callers that need at least one
// bit must raise the result themselves.
int bitLen(int v) {
    int b = 0;
    while (v > 0) {
        b++;
        v >>= 1;
    }
    return b;
}

// ---- Huffman (the tree the weights define) ----
void huffman(BitWriter &bw, const std::vector<int> &values, int symbols) {
    std::vector<long> freq((size_t)symbols, 0);
    // Values index the table directly, so each must lie in 0 to symbols - 1. The residuals'
    // modulus and the lookup indices keep to this.
    for (int v : values) freq[(size_t)v]++;
    long total = 0;
    for (long f : freq) total += f;
    uint16_t weight[HUFF_SLOTS], l0[HUFF_SLOTS], l1[HUFF_SLOTS];
    for (int k = 0; k < HUFF_SLOTS; k++) {
        if (k >= symbols) {
            // Slots past the symbol range are marked as used before the tree is built, and no
            // weight is written for them.
            weight[k] = HUFF_USED;
            continue;
        }
        const long f = freq[(size_t)k];
        // Weights are scaled to fit 8 bits, and a symbol that occurs keeps at least 1, because 0
        // means absent. Among 192 values, 3 occurrences give 3 * 4000 / 192 = 62, while 20 give
        // 416, cut to 255. The division is reached just for a nonzero count, so empty input does
        // not divide by zero.
        weight[k] = (uint16_t)(f ? std::max<long>(1, std::min<long>(255, f * 4000 / total)) : 0);
        bw.put(weight[k], 8);
    }
    // The codes come from the rounded weights just written, not from the true counts. The stream
    // holds nothing else about the tree, so a decoder has to build the same one from the same
    // weights.
    const int root = texHuffmanTree(weight, l0, l1, symbols);
    if (root == -2) {
        fprintf(stderr, "qv_testcart: Huffman tree without a free slot\n");
        exit(1);
    }
    if (root < 0) return; // one symbol: no bits
    std::vector<std::string> code((size_t)symbols);
    std::vector<std::pair<int, std::string>> stack = {{root, ""}};
    while (!stack.empty()) {
        // The pair is copied before the pop. A reference to the top of the stack would dangle
        // after pop_back and the pushes below.
        auto [node, path] = stack.back();
        stack.pop_back();
        const int links[2] = {l0[(size_t)node], l1[(size_t)node]};
        for (int bit = 0; bit < 2; bit++) {
            const int l = links[bit];
            // A leaf link is HUFF_LEAF plus the symbol, and HUFF_NONE marks a missing branch, so
            // it has to be excluded before the subtraction. Other links are inner nodes whose path
            // grows by one digit, 0 for l0 and 1 for l1.
            if (l >= HUFF_LEAF && l != HUFF_NONE) {
                code[(size_t)(l - HUFF_LEAF)] = path + (char)('0' + bit);
            } else if (l != HUFF_NONE) {
                stack.push_back({l, path + (char)('0' + bit)});
            }
        }
    }
    for (int v : values) {
        const std::string &c = code[(size_t)v];
        // Writing no bits for such a value would shift the rest of the stream, so the program
        // stops instead.
        if (c.empty()) {
            fprintf(stderr, "qv_testcart: Huffman symbol %d has no code\n", v);
            exit(1);
        }
        for (char ch : c) bw.put(ch == '1', 1);
    }
}

// ---- run-length ----
// minBits: the value width at least (lookup indices of more than 256
// colours are read as 16-bit values, which a width above 8 gives).
void runLength(BitWriter &bw, const std::vector<int> &values, int d, int l, int minBits = 1) {
    int maxv = 0;
    for (int v : values) maxv = std::max(maxv, v);
    // If all values are 0, bitLen gives 0 and the minimum of one bit applies. The width goes into
    // a 4-bit field, so it must stay at or below 15.
    const int v = std::max(minBits, bitLen(maxv));
    bw.put((uint32_t)d, 3);
    bw.put((uint32_t)l, 3);
    bw.put((uint32_t)v, 4);
    // Shortest copy worth taking. A copy token costs 1 + d + l bits plus the v-bit value after it,
    // and a literal costs 1 + v, so this is the first cost divided by the second, rounded up. With
    // d = 4, l = 3 and v = 5 it is 18 / 6 = 3: the token takes 13 bits against 18 for three
    // literals.
    const int m = (d + l + v + 1 + v) / (v + 1);
    const int count = (int)values.size();
    int n = 0;
    while (n < count) {
        int bestLen = 0, bestDist = 0;
        for (int dist = 1; dist <= (1 << d) && dist <= n; dist++) {
            // The length stops at (1 << l) - 1 + m so that length minus m fits l bits, and one
            // value before the end because a literal must follow the copy. The source may overlap
            // the run: in six equal values, the first is a literal, distance 1 then copies four,
            // and the last is the closing literal.
            int len = 0;
            while (len < (1 << l) - 1 + m && n + len + 1 < count && values[(size_t)(n + len)] == values[(size_t)(n + len - dist)]) len++;
            // The strict comparison keeps the nearest distance when two give the same length.
            if (len >= m && len > bestLen) {
                bestLen = len;
                bestDist = dist;
            }
        }
        if (bestLen) {
            bw.put(1, 1);
            // Distance is stored less 1 and length less m, since neither 0 nor a shorter copy
            // occurs. This lets d bits reach distances up to 1 << d.
            bw.put((uint32_t)(bestDist - 1), d);
            bw.put((uint32_t)(bestLen - m), l);
            n += bestLen;
        } else {
            bw.put(0, 1);
        }
        // This value is written after a copy as well as after a 0 flag, so a copy token moves n on
        // by its length plus one.
        bw.put((uint32_t)values[(size_t)n], v);
        n++;
    }
}

// ---- pictures ----
uint32_t mix(uint32_t a) {
    // Arithmetic wraps at 32 bits. Each step can be undone, so different inputs give different
    // results, and 0 gives 0.
    a ^= a >> 16;
    a *= 0x7FEB352Du;
    a ^= a >> 15;
    a *= 0x846CA68Bu;
    a ^= a >> 16;
    return a;
}

// Distinct colours of a format for lookup tables and palettes.
std::vector<Texel> colourSet(int format, int count, int seed) {
    // Candidates are compared by their stored bits, so two colours that would be written alike
    // count as one. The set may come out smaller than asked, and callers use its size rather than
    // count. The format must be one of the nine with a kMax row, not an indexed one.
    std::vector<Texel> set;
    std::vector<uint32_t> seen;
    for (uint32_t k = 0; (int)set.size() < count; k++) {
        Texel t;
        for (int c = 0; c < 4; c++) {
            const int mx = kMax[format][c];
            t.c[c] = mx ? (int)(mix((uint32_t)seed * 7919u + k * 4u + (uint32_t)c) % (uint32_t)(mx + 1)) : 0;
        }
        const uint32_t w = stored(format, t);
        if (std::find(seen.begin(), seen.end(), w) != seen.end()) {
            if (k > 100000) break; // fewer colours than asked exist
            continue;
        }
        seen.push_back(w);
        set.push_back(t);
    }
    return set;
}

// A level of one colour, at full alpha.
std::vector<Texel> solidPicture(int format, int w, int h, int rgb) {
    const int ch[3] = {(rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255};
    Texel t;
    if (kPlanes[format] >= 3) {
        // Scales an 8-bit channel down to the format's range: 200 becomes 200 * 31 / 255 = 24 in a
        // 5-bit field.
        for (int c = 0; c < 3; c++) t.c[c] = ch[c] * kMax[format][c] / 255;
        t.c[3] = kMax[format][3];
    } else {
        // Intensity formats take the brightest channel. The second component gets its largest
        // value, which is full alpha for IA and 0 for formats that have no alpha.
        t.c[0] = std::max(ch[0], std::max(ch[1], ch[2])) * kMax[format][0] / 255;
        t.c[1] = kMax[format][1];
    }
    return std::vector<Texel>((size_t)(w * h), t);
}

// The photo tiles: each row one level up from the last, odd columns half
// the range away, so flipped rows, nibble order and strides all show.
std::vector<Texel> rampPicture(int format, int w, int h, int base) {
    const int mx = kMax[format][0];
    std::vector<Texel> px((size_t)(w * h));
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            Texel &t = px[(size_t)(y * w + x)];
            // With base 3, row 2 and column 1, a 4-bit texel is 3 + 2 + 8 = 13 and an 8-bit one is
            // 48 + 8 + 128 = 184. Rows thus step by 1 in 4-bit formats and by 4 in 8-bit ones,
            // wrapping at the range.
            t.c[0] = mx == 15 ? (base + y + (x & 1) * 8) & 15 : (base * 16 + y * 4 + (x & 1) * 128) & 255;
        }
    }
    return px;
}

// A level of a plain picture: smooth ramps with some noise, so that each
// method has runs and repeats to find.
std::vector<Texel> picture(int format, int w, int h, int seed, int level) {
    std::vector<Texel> px((size_t)(w * h));
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            Texel &t = px[(size_t)(y * w + x)];
            for (int c = 0; c < 4; c++) {
                const int mx = kMax[format][c];
                if (!mx) continue;
                const uint32_t noise = mix((uint32_t)(seed * 131 + level * 17 + c) * 65599u + (uint32_t)(y * w + x));
                // Column pairs share a ramp value, which gives the run-length coder repeats. For
                // component 0 at x = 5, y = 7 with seed and level 0, this is 2 * 1 + 2 * 3 = 8,
                // before the wrap at mx + 1.
                const int ramp = (x / 2 * (c + 1) + y / 3 * (3 - c) + seed + level) % (mx + 1);
                // About one texel component in four is replaced by noise. The value uses the hash
                // bits above the low 8, so it is not tied to the test on the lowest two.
                t.c[c] = (noise % 4 == 0) ? (int)(noise >> 8) % (mx + 1) : ramp;
            }
        }
    }
    return px;
}

// ---- generated levels ----
uint32_t avg(int format, const uint32_t *w4) {
    Texel t[4];
    for (int i = 0; i < 4; i++) t[i] = fromWord(format, w4[i]);
    auto sum = [&](int c) { return t[0].c[c] + t[1].c[c] + t[2].c[c] + t[3].c[c]; };
    Texel o;
    switch (format) {
    case F_RGBA32:
    case F_RGB24:
        for (int c = 0; c < 3; c++) o.c[c] = sum(c) / 4;
        // Colours round down but alpha adds 1 first: alphas 255, 255, 255 and 254 average to 255,
        // where a colour channel would give 254.
        o.c[3] = (sum(3) + 1) / 4;
        return (uint32_t)o.c[0] << 24 | (uint32_t)o.c[1] << 16 | (uint32_t)o.c[2] << 8 | (uint32_t)o.c[3];
    case F_RGBA16:
    case F_RGB15:
        for (int c = 0; c < 3; c++) o.c[c] = sum(c) / 4;
        // One-bit alpha is set when at least two of the four texels have it: (2 + 2) / 4 = 1, but
        // (1 + 2) / 4 = 0.
        o.c[3] = (sum(3) + 2) / 4;
        return (uint32_t)(o.c[0] << 11 | o.c[1] << 6 | o.c[2] << 1 | o.c[3]);
    case F_IA16:
    case F_IA8:
    case F_IA4:
        o.c[0] = sum(0) / 4;
        // The smaller rounding term makes IA4 stricter than RGBA16: three of four alpha bits must
        // be set, as (2 + 1) / 4 = 0.
        o.c[1] = (sum(1) + 1) / 4;
        return word(format, o);
    // I8 adds 1 before dividing while I4 in the default case does not, so the two cannot be
    // merged.
    case F_I8: return (uint32_t)(sum(0) + 1) / 4;
    default: return (uint32_t)sum(0) / 4;
    }
}

// One generated level from the level above (words w x h): 2x2 averages,
// the right neighbour past the last column the block's left texel (for
// 4-bit formats the row's padding nibble, 0), the lower row past the last
// the upper row.
std::vector<uint32_t> shrink(int format, const std::vector<uint32_t> &src, int w, int h) {
    const int w2 = (w + 1) / 2, h2 = (h + 1) / 2;
    const bool fourBit = kDepth[format] == 0;
    std::vector<uint32_t> out((size_t)(w2 * h2));
    auto at = [&](int x, int y) -> uint32_t {
        // Reached only for an odd width, when 2 * x + 1 equals w, so x - 1 is the block's left
        // texel. In a 4-bit format with 12 in the last column of both rows, the result is (12 + 0
        // + 12 + 0) / 4 = 6.
        if (x >= w) return fourBit ? 0u : src[(size_t)(y * w + x - 1)];
        return src[(size_t)(y * w + x)];
    };
    for (int y = 0; y < h2; y++) {
        for (int x = 0; x < w2; x++) {
            const int y1 = 2 * y + 1 < h ? 2 * y + 1 : 2 * y;
            const uint32_t q[4] = {at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, y1), at(2 * x + 1, y1)};
            out[(size_t)(y * w2 + x)] = avg(format, q);
        }
    }
    return out;
}

// The size the builder gives the next stored level.
void nextStoredSize(int &w, int &h) {
    // Halves round up, so 16 x 12 is followed by 8 x 6 and 4 x 3, and a side of 1 stays 1.
    w = std::max(1, (w + 1) / 2);
    h = std::max(1, (h + 1) / 2);
}

// ---- own-coding family ----
std::vector<int> planeValues(int format, const std::vector<Texel> &px) {
    // All of channel 0 comes first, then all of channel 1, and so on. A one-bit alpha is left out
    // here and written by alphaBits.
    std::vector<int> v;
    for (int c = 0; c < kPlanes[format]; c++) {
        for (const Texel &t : px) v.push_back(t.c[c]);
    }
    return v;
}

// Guesses a value from its left, upper and upper-left neighbours. The result may be negative or
// beyond the channel's range, which residuals wraps. Halved differences truncate toward zero: with
// p = 4, L = 10, U = 3 and UL = 6 the guess is 10 - 1 = 9.
int predict(int p, int L, int U, int UL) {
    switch (p) {
    case 0: return L;
    case 1: return U;
    case 2: return UL;
    case 3: return U + L - UL;
    case 4: return L + (U - UL) / 2;
    case 5: return U + (L - UL) / 2;
    case 6: return (U + L) / 2;
    default: return 0;
    }
}

// Residuals of the planes seen as one image of w columns.
std::vector<int> residuals(const std::vector<int> &v, int w, int p, int s) {
    // Predictor 7 guesses 0, so the residuals are the values themselves. The methods without a
    // predictor pass 7 to share this path.
    if (p == 7) return v;
    std::vector<int> r(v.size());
    // The row count covers all planes stacked together, so the first row of a later plane is
    // predicted from the last row of the plane before it.
    const int rows = (int)v.size() / w;
    for (int y = 0; y < rows; y++) {
        for (int x = 0; x < w; x++) {
            const int i = y * w + x;
            const int L = x > 0 ? v[(size_t)(i - 1)] : 0, U = y > 0 ? v[(size_t)(i - w)] : 0;
            const int UL = x > 0 && y > 0 ? v[(size_t)(i - w - 1)] : 0;
            // The second modulo lifts negative remainders into range: value 2 with guess 5 and s =
            // 32 gives -3, then 29. Adding the guess back modulo 32 returns 2.
            r[(size_t)i] = ((v[(size_t)i] - predict(p, L, U, UL)) % s + s) % s;
        }
    }
    return r;
}

// Writes one bit per texel after the coded channels, and nothing for formats without a separate
// alpha bit. The bit is component 1 in IA4 and component 3 in RGBA16.
void alphaBits(BitWriter &bw, int format, const std::vector<Texel> &px) {
    if (!kAlphaBit[format]) return;
    const int c = format == F_IA4 ? 1 : 3;
    for (const Texel &t : px) bw.put((uint32_t)t.c[c], 1);
}

// One stored level: its fields, its data, the byte boundary after it.
void ownLevel(BitWriter &bw, const TcTexKind &s, int w, int h, int level, std::vector<uint32_t> &words) {
    const int f = s.format;
    // The level header is 24 bits. Width and height have 8 bits each, so neither may exceed 255.
    bw.put((uint32_t)f, 4);
    bw.put((uint32_t)w, 8);
    bw.put((uint32_t)h, 8);
    bw.put((uint32_t)s.method, 4);
    std::vector<Texel> px;
    std::vector<Texel> colours;
    std::vector<int> idx;
    const bool lookup = s.method >= 5 && s.method <= 7;
    if (lookup) {
        // Adding the level to the seed gives each stored level its own table. The lookup test
        // comes first, so solid and ramp have no effect with methods 5 to 7.
        colours = colourSet(f, s.colours, s.seed + level);
        for (int i = 0; i < w * h; i++) {
            // The index climbs by one every three texels and is shifted by 0 to 2, the shift
            // changing every five texels. The modulo uses the real table size, which may be below
            // the number requested.
            const int k = (i / 3 + (int)(mix((uint32_t)(s.seed + i / 5)) % 3u)) % (int)colours.size();
            idx.push_back(k);
            px.push_back(colours[(size_t)k]);
        }
    } else if (s.solid >= 0) {
        px = solidPicture(f, w, h, s.solid);
    } else if (s.ramp >= 0) {
        px = rampPicture(f, w, h, s.ramp);
    } else {
        px = picture(f, w, h, s.seed, level);
    }
    // The caller reuses this vector between levels, and after the last stored level it becomes the
    // source of the generated ones.
    words.clear();
    for (const Texel &t : px) words.push_back(word(f, t));
    // Window and length widths vary with the seed: d is 2 to 4 and l is 2 or 3. Seed 112 gives d =
    // 3 and l = 2.
    const int d = 2 + s.seed % 3, l = 2 + s.seed % 2;
    switch (s.method) {
    case 0:
    case 1:
        for (int y = 0; y < h; y++) {
            // Raw 4-bit rows are written in whole bytes, so an odd width ends its row with a zero
            // nibble. Other formats run on with no row padding, even at 15 bits a texel.
            if (kDepth[f] == 0) {
                for (int x = 0; x < w; x += 2) {
                    const uint32_t hi = word(f, px[(size_t)(y * w + x)]);
                    const uint32_t lo = x + 1 < w ? word(f, px[(size_t)(y * w + x + 1)]) : 0;
                    bw.put(hi << 4 | lo, 8);
                }
            } else {
                for (int x = 0; x < w; x++) bw.put(stored(f, px[(size_t)(y * w + x)]), kBits[f]);
            }
        }
        break;
    case 2:
    case 8:
        if (s.method == 8) bw.put((uint32_t)s.predictor, 3);
        huffman(bw, residuals(planeValues(f, px), w, s.method == 8 ? s.predictor : 7, kChannelSize[f]), kChannelSize[f]);
        alphaBits(bw, f, px);
        break;
    case 3:
        // Each channel gets its own weights and tree, where method 2 codes all channels with one.
        for (int c = 0; c < kPlanes[f]; c++) {
            std::vector<int> plane;
            for (const Texel &t : px) plane.push_back(t.c[c]);
            huffman(bw, plane, kChannelSize[f]);
        }
        alphaBits(bw, f, px);
        break;
    case 4:
    case 9:
        if (s.method == 9) bw.put((uint32_t)s.predictor, 3);
        runLength(bw, residuals(planeValues(f, px), w, s.method == 9 ? s.predictor : 7, kChannelSize[f]), d, l);
        alphaBits(bw, f, px);
        break;
    default: { // 5, 6, 7
        // Table entries already include any alpha, so these methods write no alpha plane. The
        // count has 11 bits, and direct indices use just the width of the last one: 12 colours
        // need bitLen(11) = 4 bits.
        const int n = (int)colours.size();
        bw.put((uint32_t)n, 11);
        for (const Texel &t : colours) bw.put(stored(f, t), kBits[f]);
        if (s.method == 5) {
            for (int k : idx) bw.put((uint32_t)k, bitLen(n - 1));
        } else if (s.method == 6) {
            huffman(bw, idx, n);
        } else {
            runLength(bw, idx, d, l, n > 256 ? 9 : 1);
        }
        break;
    }
    }
    bw.endLevel();
}

Bytes ownRecord(const TcTexKind &s, Bytes *expected) {
    BitWriter bw;
    // The top bit says that the levels are stored, and the low six hold the count. Three stored
    // levels give 0x83. Bit 6 stays clear, which separates these records from the DEFLATE family.
    bw.put((uint32_t)(s.explicitLods << 7 | (s.n & 0x3F)), 8);
    const int stored = s.explicitLods && s.n > 0 ? s.n : 1;
    Bytes exp;
    int w = s.width, h = s.height;
    std::vector<uint32_t> words;
    for (int i = 0; i < stored; i++) {
        ownLevel(bw, s, w, h, i, words);
        const Bytes lv = layout(s.format, w, h, words);
        exp.insert(exp.end(), lv.begin(), lv.end());
        if (i + 1 < stored) nextStoredSize(w, h);
    }
    // Generated levels appear in the expected bytes but not in the record. shrink needs the size
    // of the level above, so w and h change only after it has run.
    if (!s.explicitLods && s.n > 1) {
        for (int lvl = 1; lvl < s.n; lvl++) {
            words = shrink(s.format, words, w, h);
            w = (w + 1) / 2;
            h = (h + 1) / 2;
            const Bytes lv = layout(s.format, w, h, words);
            exp.insert(exp.end(), lv.begin(), lv.end());
        }
    }
    if (expected) *expected = exp;
    return bw.out;
}

// ---- DEFLATE family ----
Bytes deflate1172(const Bytes &data) {
    Bytes out = {0x11, 0x72};
    z_stream zs;
    memset(&zs, 0, sizeof zs);
    // Negative window bits select raw DEFLATE, with no zlib header or checksum around it. The two
    // leading bytes stand in front of that stream.
    if (deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) exit(1);
    // deflateBound leaves room for the whole stream, so one deflate call with Z_FINISH can
    // complete it. The resize has to come before next_out is set, because it may move the buffer.
    out.resize(2 + deflateBound(&zs, (uLong)data.size()));
    zs.next_in = const_cast<Bytef *>(data.data());
    zs.avail_in = (uInt)data.size();
    zs.next_out = out.data() + 2;
    zs.avail_out = (uInt)(out.size() - 2);
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) exit(1);
    // total_out does not count the two leading bytes, so they are added back.
    out.resize(2 + zs.total_out);
    deflateEnd(&zs);
    return out;
}

Bytes zlibRecord(const TcTexKind &s, Bytes *expected) {
    const bool fourBit = kDepth[s.format] == 0;
    // Relies on the enum order: the two formats with IA palettes come last.
    const bool ia = s.format >= F_CI8_IA;
    const int palFormat = ia ? F_IA16 : F_RGBA16;
    const int maxColours = fourBit ? 16 : 256;
    // A plain picture is one palette colour.
    const std::vector<Texel> pal = s.solid >= 0 ? solidPicture(palFormat, 1, 1, s.solid)
                                                : colourSet(palFormat, std::min(s.colours, maxColours), s.seed);
    const int ncol = (int)pal.size();
    // Bit 6 marks this family. The colour count is stored less 1 so that 256 fits a byte as 255.
    Bytes rec = {(uint8_t)(s.explicitLods << 7 | 1 << 6 | (s.n & 0x3F)), (uint8_t)s.format, (uint8_t)(ncol - 1)};
    for (const Texel &t : pal) {
        const uint32_t v = word(palFormat, t);
        // Palette words go high byte first in the record but low byte first in the expected bytes
        // at the end.
        rec.push_back((uint8_t)(v >> 8));
        rec.push_back((uint8_t)v);
    }
    const int stored = s.explicitLods && s.n > 0 ? s.n : 1;
    Bytes exp;
    int w = s.width, h = s.height;
    std::vector<uint32_t> idx;
    for (int i = 0; i < stored; i++) {
        idx.clear();
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                // In a blocky picture each 4 x 4 square has one index. Two halvings shrink the
                // square to a single texel, so picking one source texel stays exact for two
                // generated levels but not for a third.
                const int bx = s.blocky ? x / 4 : x, by = s.blocky ? y / 4 : y;
                idx.push_back(mix((uint32_t)(s.seed * 977 + i * 31 + by * 61 + bx)) % (uint32_t)ncol);
            }
        }
        rec.push_back((uint8_t)w);
        rec.push_back((uint8_t)h);
        Bytes raw;
        for (int y = 0; y < h; y++) {
            if (fourBit) {
                for (int x = 0; x < w; x += 2) {
                    raw.push_back((uint8_t)(idx[(size_t)(y * w + x)] << 4 | (x + 1 < w ? idx[(size_t)(y * w + x + 1)] : 0)));
                }
            } else {
                for (int x = 0; x < w; x++) raw.push_back((uint8_t)idx[(size_t)(y * w + x)]);
            }
        }
        const Bytes z = deflate1172(raw);
        rec.insert(rec.end(), z.begin(), z.end());
        const Bytes lv = layout(s.format, w, h, idx);
        exp.insert(exp.end(), lv.begin(), lv.end());
        if (i + 1 < stored) nextStoredSize(w, h);
    }
    if (!s.explicitLods && s.n > 1) {
        // Blocky pictures: each generated texel's four sources are one
        // palette colour, which the palette holds once.
        for (int lvl = 1; lvl < s.n; lvl++) {
            const int w2 = (w + 1) / 2, h2 = (h + 1) / 2;
            // Levels that would take the texels past 2,048 bytes are dropped, with the palette not
            // counted. A 64 x 32 picture of 8-bit indices fills this at level 0, so no generated
            // level follows. A 16 x 16 one of 4-bit indices takes 128 + 64 + 32 bytes and keeps
            // all three.
            if (exp.size() + tcTexLevelBytes(s.format, w2, h2) > 2048) break;
            std::vector<uint32_t> next;
            for (int y = 0; y < h2; y++) {
                for (int x = 0; x < w2; x++) next.push_back(idx[(size_t)(2 * y * w + 2 * x)]);
            }
            idx = next;
            w = w2;
            h = h2;
            const Bytes lv = layout(s.format, w, h, idx);
            exp.insert(exp.end(), lv.begin(), lv.end());
        }
    }
    // The palette follows the last level, and its bytes are then padded to a multiple of 8: 9
    // colours are 18 bytes.
    for (const Texel &t : pal) {
        const uint16_t v = (uint16_t)word(palFormat, t);
        exp.push_back((uint8_t)(v & 0xFF));
        exp.push_back((uint8_t)(v >> 8));
    }
    exp.resize((exp.size() + 7) / 8 * 8, 0);
    if (expected) *expected = exp;
    return rec;
}

// ---- the table ----
const int kRows = TC_PHOTO_TILE_LAST + 2; // the last row takes the rest
const int kCatalogueFirst = 10;
const int kLights[] = {201, 203, 205, 252, 253, 254, 255, 256, 428, 982, 1383};

// Derives the settings a caller does not give: the predictor is 0 to 7 and the colour count 3 to
// 19. They matter just to the methods that read them, and callers override them afterwards.
TcTexKind own(int format, int method, int w, int h, int seed) {
    TcTexKind s;
    s.format = format;
    s.method = method;
    s.width = w;
    s.height = h;
    s.seed = seed;
    s.predictor = seed % 8;
    s.colours = 3 + seed % 17;
    return s;
}

TcTexKind ci(int format, int w, int h, int e, int n, int colours, int seed) {
    TcTexKind s;
    s.zlib = true;
    s.format = format;
    s.width = w;
    s.height = h;
    s.explicitLods = e;
    s.n = n;
    s.colours = colours;
    s.seed = seed;
    return s;
}

// The kind behind a command format and texel size of the static tables.
int staticFormat(int fmt, int depth) {
    // Sizes not named fall to the last choice in each case. Indexed formats come back with RGBA
    // palettes, and the caller adds 2 to get the IA kind.
    switch (fmt) {
    case IMGS_RGBA: return depth == IMGS_32B ? F_RGBA32 : F_RGBA16;
    case IMGS_IA: return depth == IMGS_16B ? F_IA16 : depth == IMGS_8B ? F_IA8 : F_IA4;
    case IMGS_I: return depth == IMGS_8B ? F_I8 : F_I4;
    default: return depth == IMGS_4B ? F_CI4_RGBA : F_CI8_RGBA;
    }
}

} // namespace

// Returns -1 when the number is not an effect's texture. Each flame frame adds 4 to green, so
// frame 14 lies 0x3800 above the first.
int tcTexEffectColour(int num) {
    // The flames' fifteen frames: the first fifteen global lists' textures.
    if (num >= IMGS_GLOBAL_DL_FIRST_TEX && num < IMGS_GLOBAL_DL_FIRST_TEX + TC_FLAME_FRAMES)
        return TC_FLAME_RGB + ((num - IMGS_GLOBAL_DL_FIRST_TEX) << 8) * 4;
    if (num == IMGS_GLOBAL_DL_FIRST_TEX + IMGS_GLOBAL_DLS - 1) return TC_PARTICLE_RGB;
    if (num == kImgStaticRuns[IMGS_GENERIC].first) return TC_SCORCH_RGB;
    // Impacts and puffs are intensity pictures the vertex colours tint.
    if (num >= kImgStaticRuns[IMGS_IMPACT].first && num < kImgStaticRuns[IMGS_IMPACT].first + kImgStaticRuns[IMGS_IMPACT].count)
        return 0xFFFFFF;
    if (num >= kImgStaticRuns[IMGS_SMOKE].first && num < kImgStaticRuns[IMGS_SMOKE].first + kImgStaticRuns[IMGS_SMOKE].count)
        return 0xFFFFFF;
    return -1;
}

// Has to agree with the size layout produces, since zlibRecord uses it to decide whether another
// level fits.
uint32_t tcTexLevelBytes(int format, int width, int height) {
    return (uint32_t)((stride(format, width) * height + 7) / 8 * 8);
}

int tcTexRowCount(void) { return kRows; }

// This row is raw 32 x 32 RGBA32: 1 header byte, 3 for the level, 4,096 of texels and 1 closing
// byte, 4,101 in all. The catalogue leaves it out.
int tcTexOversized(void) { return 132; }

std::vector<int> tcTexCatalogue(void) {
    std::vector<int> v;
    for (int n = kCatalogueFirst; n <= 133; n++) {
        if (n != tcTexOversized()) v.push_back(n);
    }
    return v;
}

// The first matching rule wins, so the order of the tests is part of the table. The number is also
// the seed, which makes rows of equal format and size differ.
TcTexKind tcTexKindOf(int num) {
    if (num >= TC_PHOTO_TILE_FIRST && num <= TC_PHOTO_TILE_LAST) {
        // Fours from 2602 alternate between I4 and I8; portrait 3 (2606 to
        // 2609) mixes the two, and the last tiles (portrait 15's) are I4.
        bool eight = (num - IMGS_GROUP_TEX_FIRST) / 4 % 2 == 1 && num < 2690;
        if (num == 2607 || num == 2609) eight = false;
        TcTexKind s = own(eight ? F_I8 : F_I4, 0, 12, 10, num);
        s.ramp = num % 16;
        return s;
    }
    // Every own-coding format in every method, single level: 10 to 99.
    if (num >= kCatalogueFirst && num < kCatalogueFirst + 90) {
        // The tens digit of k picks the format and the units digit the method. Row 57 has k = 47:
        // IA16 with method 7, 14 wide and 7 high.
        const int k = num - kCatalogueFirst;
        return own(k / 10, k % 10, 8 + (k % 3) * 3, 6 + k % 2, num);
    }
    switch (num) {
    case 100: { // stored levels
        TcTexKind s = own(F_RGBA16, 2, 16, 12, num);
        s.explicitLods = 1;
        s.n = 3;
        return s;
    }
    case 110: { // one stored level with E set and N 0
        TcTexKind s = own(F_I8, 0, 8, 8, num);
        s.explicitLods = 1;
        s.n = 0;
        return s;
    }
    case 111: { // large lookup tables: 16-bit indices
        TcTexKind s = own(F_RGBA16, 6, 32, 16, num);
        s.colours = 300;
        return s;
    }
    // With 512 texels the largest index possible is 170 + 2 = 172, which fits 8 bits. It is the
    // minimum width passed to runLength for more than 256 colours that makes the values 9 bits
    // wide.
    case 112: {
        TcTexKind s = own(F_RGBA16, 7, 32, 16, num);
        s.colours = 300;
        return s;
    }
    case 113: { // stored levels of a lookup method
        TcTexKind s = own(F_IA8, 5, 16, 16, num);
        s.explicitLods = 1;
        s.n = 2;
        return s;
    }
    case 130: return ci(F_CI8_RGBA, 64, 32, 1, 2, 32, num); // decodes to 2,624 bytes
    case 131: {                                              // decodes to 5,376 bytes
        TcTexKind s = own(F_RGBA32, 5, 32, 32, num);
        s.n = 3;
        return s;
    }
    case 132: return own(F_RGBA32, 0, 32, 32, num);     // a record larger than the loader's copy
    case 133: return ci(F_CI8_RGBA, 32, 32, 0, 1, 256, num); // 256 colours
    case 120: return ci(F_CI8_RGBA, 16, 8, 0, 1, 40, num);
    case 121: return ci(F_CI4_RGBA, 13, 7, 0, 1, 16, num);
    case 122: return ci(F_CI8_IA, 12, 10, 0, 1, 200, num);
    case 123: return ci(F_CI4_IA, 16, 16, 0, 1, 9, num);
    case 124: return ci(F_CI8_RGBA, 16, 16, 1, 3, 30, num); // stored levels
    case 125: return ci(F_CI4_RGBA, 8, 8, 1, 0, 12, num);   // E set, N 0
    case 126: {                                              // level 0 fills the 2,048 bytes
        TcTexKind s = ci(F_CI8_RGBA, 64, 32, 0, 4, 20, num);
        s.blocky = true;
        return s;
    }
    case 127: {
        TcTexKind s = ci(F_CI4_IA, 16, 16, 0, 3, 10, num);
        s.blocky = true;
        return s;
    }
    default: break;
    }
    // Generated levels in each own-coding format: 101 to 109.
    if (num >= 101 && num <= 109) {
        // Row 107 is I8 with method 7 at 13 x 10. Its odd width, and the height of 5 after one
        // halving, exercise the edge rules of shrink.
        TcTexKind s = own(num - 101, num % 10, 12 + (num & 1), 10, num);
        s.n = 3;
        return s;
    }
    // Method 8 with each predictor: 114 to 119 and 128, 129.
    if ((num >= 114 && num <= 119) || num == 128 || num == 129) {
        TcTexKind s = own(num & 1 ? F_IA16 : F_RGBA16, 8, 10, 9, num);
        // Rows 114 to 119 give predictors 0 to 5, and 128 and 129 give 6 and 7.
        s.predictor = num >= 128 ? num - 122 : num - 114;
        return s;
    }
    // Must come before the search of the static runs, which also contain some of these numbers and
    // would give them a patterned picture.
    if (const int rgb = tcTexEffectColour(num); rgb >= 0) {
        // The effects' textures: one plain colour each, in colours no room
        // uses, so that a screenshot shows where they are drawn.
        const int fmtRow = num >= IMGS_GLOBAL_DL_FIRST_TEX ? -1 : num;
        // The shape used for textures of the global lists. For other effects the loop replaces it
        // with the run's own format and size. Method 0 matters because the lookup methods ignore
        // solid.
        TcTexKind s = own(F_RGBA16, 0, 32, 32, num);
        for (const ImgStaticRun &r : kImgStaticRuns) {
            if (fmtRow < r.first || fmtRow >= r.first + r.count) continue;
            s = own(staticFormat(r.format, r.depth), 0, r.width, r.height, num);
        }
        s.solid = rgb;
        return s;
    }
    for (const ImgStaticRun &r : kImgStaticRuns) {
        if (num < r.first || num >= r.first + r.count) continue;
        const int f = staticFormat(r.format, r.depth);
        if (f >= F_CI8_RGBA) {
            // Portraits carry IA16 palettes.
            const int fmt = r.first == kImgStaticRuns[IMGS_MPCHAR].first ? f + 2 : f;
            TcTexKind k = ci(fmt, r.width, r.height, 0, 1, 64, num);
            // The monitor pictures are the plain colours the monitor lists
            // name.
            if (r.first == kImgStaticRuns[IMGS_MONITOR].first) {
                k.solid = (int)monitorImageRgb(num - r.first);
                k.colours = 1;
            }
            return k;
        }
        TcTexKind s = own(f, num % 10, r.width, r.height, num);
        // In runs with several levels, odd numbers store them all and even numbers leave them to
        // be generated.
        if (r.level) {
            s.n = r.level;
            s.explicitLods = num % 2;
        }
        return s;
    }
    if (num >= IMGS_GLOBAL_DL_FIRST_TEX && num < IMGS_GLOBAL_DL_FIRST_TEX + IMGS_GLOBAL_DLS) {
        return own(F_RGBA16, num % 10, 32, 32, num);
    }
    if (num == IMGS_WATER_TEX_A) return own(F_I4, 4, 32, 32, num);
    if (num == IMGS_WATER_TEX_B) return ci(F_CI8_RGBA, 32, 32, 0, 1, 32, num);
    if (num >= IMGS_GROUP_TEX_FIRST && num < IMGS_GROUP_TEX_FIRST + IMGS_GROUP_TEX_COUNT) {
        return own(F_RGBA16, 0, 32, 32, num);
    }
    for (int l : kLights) {
        if (num == l) return own(F_IA8, 0, 16, 16, num);
    }
    // Every other row: a small raw intensity texture.
    return own(F_I8, 0, 4, 4, num);
}

// The expected bytes are optional: a null pointer skips handing them back and does not change the
// record.
std::vector<uint8_t> tcTexEncode(const TcTexKind &kind, std::vector<uint8_t> *expected) {
    return kind.zlib ? zlibRecord(kind, expected) : ownRecord(kind, expected);
}

// Gives one byte per texel in row order, or an empty vector when the texture is not a plain
// intensity picture. The size is set in both cases. I4 values stay 0 to 15 and are not scaled.
std::vector<uint8_t> tcTexIntensity(int num, int *w, int *h) {
    const TcTexKind k = tcTexKindOf(num);
    *w = k.width;
    *h = k.height;
    if (k.zlib || (k.format != F_I4 && k.format != F_I8)) return {};
    // Repeats the choice ownLevel makes for level 0, so the two must change together or the result
    // no longer matches the encoded texture.
    std::vector<Texel> px = k.ramp >= 0 ? rampPicture(k.format, k.width, k.height, k.ramp)
                            : k.solid >= 0 ? solidPicture(k.format, k.width, k.height, k.solid)
                                           : picture(k.format, k.width, k.height, k.seed, 0);
    if (k.method >= 5 && k.method <= 7) return {}; // lookup pictures are not plain
    std::vector<uint8_t> v;
    for (const Texel &t : px) v.push_back((uint8_t)t.c[0]);
    return v;
}

// Joins one tile, or four as a 2 x 2 square, into an RGBA picture. Neighbouring tiles share a
// column or row, so four tiles of 12 x 10 give 23 x 19. The count must not exceed 4. An empty
// result means a tile was not a plain intensity picture, and then w and h are not set.
std::vector<uint8_t> tcPhotoPicture(const int *tiles, int count, int *w, int *h) {
    int tw = 0, th = 0;
    std::vector<std::vector<uint8_t>> lv;
    std::vector<int> four;
    for (int i = 0; i < count; i++) {
        int a, b;
        lv.push_back(tcTexIntensity(tiles[i], &a, &b));
        if (lv.back().empty()) return {};
        four.push_back(tcTexKindOf(tiles[i]).format == F_I4);
        if (i == 0) tw = a, th = b;
    }
    *w = count == 4 ? 2 * tw - 1 : tw;
    *h = count == 4 ? 2 * th - 1 : th;
    std::vector<uint8_t> out((size_t)(*w * *h * 4), 0);
    const int at[4][2] = {{0, 0}, {tw - 1, 0}, {0, th - 1}, {tw - 1, th - 1}};
    for (int i = 0; i < count; i++) {
        int a, b;
        tcTexIntensity(tiles[i], &a, &b);
        for (int r = 0; r < b; r++) {
            for (int x = 0; x < a; x++) {
                const int px = at[i][0] + x, py = at[i][1] + r;
                // Clips against the size taken from the first tile, so a larger later tile cannot
                // write outside the buffer.
                if (px >= *w || py >= *h) continue;
                // Rows are read from the tile's last to its first, which turns each tile upside
                // down. I4 values are multiplied by 17 so that 15 becomes 255. Where tiles
                // overlap, the later one overwrites the shared pixels.
                const int v = lv[(size_t)i][(size_t)((b - 1 - r) * a + x)] * (four[(size_t)i] ? 17 : 1);
                uint8_t *o = &out[(size_t)((py * *w + px) * 4)];
                o[0] = o[1] = o[2] = (uint8_t)v;
                o[3] = 255;
            }
        }
    }
    return out;
}
