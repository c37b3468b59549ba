// The own-coding family's methods: raw texels, Huffman and run-length coded
// channel planes with pixel predictors, colour lookup tables, and the 2x2
// level generation both families use. Every count read from a record is
// checked against the buffer it fills: a malformed record fails its texture.
#include <string.h>

#include "game/model/image_huffman.h"
#include "game/model/image_internal.h"

// ---- bit reader ----

const u8 *img_curpos;
// Holds the bits fetched so far. Only the lowest img_bitcount bits are still unread; the bits
// above them are already consumed and are masked off when a value is extracted.
u32 img_curdatatable;
s32 img_bitcount;
static const u8 *sImgEnd;
// Sticky: once a fetch passes the end, this stays set until the next texSetBitstring, so a decoder
// may test it after many reads instead of after each one.
static s32 sImgOverrun;

void texSetBitstring(const u8 *p, const u8 *end) {
    img_curpos = p;
    sImgEnd = end;
    img_curdatatable = 0;
    img_bitcount = 0;
    sImgOverrun = 0;
}

// The byte at p, or 0 past the reader's end (marking the overrun).
static inline u32 texFetchByte(const u8 *p) {
    if (p < sImgEnd) return *p;
    sImgOverrun = 1;
    return 0;
}

// Reads the most significant bit first: with 0xA5 as the next byte and nothing buffered, a 3-bit
// read gives 0xA5 >> 5 = 5 and leaves five bits. The refill can buffer up to n + 7 bits, so n must
// not exceed 25, or unread bits are shifted out of the 32-bit word. Wider values are read in two
// parts by the callers below.
u32 texReadBits(s32 n) {
    if (n <= 0) return 0;
    while (img_bitcount < n) {
        img_curdatatable = img_curdatatable << 8 | texFetchByte(img_curpos++);
        img_bitcount += 8;
    }
    img_bitcount -= n;
    return (img_curdatatable >> img_bitcount) & ((1u << n) - 1u);
}

s32 texBitsOverrun(void) { return sImgOverrun; }

// Drops the rest of a partly read byte. On an exact byte boundary there is nothing to drop, and
// one whole byte is passed over instead.
void texSkipToNextByte(void) {
    if (img_bitcount == 0) img_curpos++;
    img_bitcount = 0;
}

// Bits needed to store an index from 0 to n - 1: n = 5 gives 4 = 100b, so 3 bits, and n = 256
// gives 8. One entry or none needs 0 bits, for which texReadBits returns 0 without touching the
// stream.
s32 texGetBitSize(s32 n) {
    s32 bits = 0;
    for (u32 v = n > 1 ? (u32)(n - 1) : 0; v; v >>= 1) bits++;
    return bits;
}

// Expands one bit per pixel to one byte per pixel, each 0 or 1, the form texChannelsToPixels takes
// for a plane.
void texReadAlphaBits(u8 *out, s32 n) {
    for (s32 i = 0; i < n; i++) out[i] = (u8)texReadBits(1);
}

// ---- Huffman ----

s32 texInflateHuffman(u8 *out, u32 outCap, s32 count, s32 symbols) {
    if (symbols < 1 || symbols > TEX_HUFF_SLOTS || count < 0) return 0;
    // With up to 256 symbols the largest is 255 and fits a byte; beyond that the values are stored
    // as u16. texInflateLookupFromBuffer picks its index width by the same limit, so the two must
    // change together.
    const u32 valueBytes = symbols <= 256 ? 1 : 2;
    // The product is taken in 64 bits so that a large count cannot wrap round and pass the test.
    if ((u64)count * valueBytes > outCap) return 0;
    u16 weight[TEX_HUFF_SLOTS], link0[TEX_HUFF_SLOTS], link1[TEX_HUFF_SLOTS];
    // The record holds one 8-bit weight for each symbol. Slots past the symbols are marked
    // HUFF_USED before the tree is built.
    for (s32 k = 0; k < TEX_HUFF_SLOTS; k++) weight[k] = k < symbols ? (u16)texReadBits(8) : (u16)HUFF_USED;
    const s32 root = texHuffmanTree(weight, link0, link1, symbols);
    if (root == -2) return 0; // no free slot: malformed
    if (root < 0) {
        // A single symbol needs no bits.
        memset(out, 0, (size_t)count * valueBytes);
        return 1;
    }
    // The reader's state in locals: one bit per step is the hot loop.
    const u8 *pos = img_curpos;
    // The locals are written back only on success. A failed decode leaves the shared reader where
    // the weights ended, though the overrun mark may be set.
    u32 acc = img_curdatatable;
    s32 bits = img_bitcount;
    for (s32 i = 0; i < count; i++) {
        s32 node = root;
        u32 link = HUFF_NONE;
        for (s32 steps = 0;; steps++) {
            // A walk that takes as many steps as there are slots without reaching a leaf must be
            // going round a loop in the links, so it is given up instead of spinning for ever.
            if (steps >= TEX_HUFF_SLOTS) return 0;
            if (bits == 0) {
                acc = acc << 8 | texFetchByte(pos++);
                bits = 8;
            }
            bits--;
            link = (acc >> bits & 1) ? link1[node] : link0[node];
            // Links at or above HUFF_LEAF are leaves carrying HUFF_LEAF + symbol, except
            // HUFF_NONE. Whatever remains has to be a slot number, which the next test enforces
            // before it indexes the link arrays.
            if (link >= HUFF_LEAF && link != HUFF_NONE) break;
            if (link >= (u32)TEX_HUFF_SLOTS) return 0;
            node = (s32)link;
        }
        const u32 sym = link - HUFF_LEAF;
        if (sym >= (u32)symbols) return 0;
        if (valueBytes == 1) {
            out[i] = (u8)sym;
        } else {
            ((u16 *)out)[i] = (u16)sym;
        }
    }
    img_curpos = pos;
    img_curdatatable = acc;
    img_bitcount = bits;
    // The overrun is tested once, after the loop. Until then missing bytes read as zeros, and the
    // loop still ends because count and the step limit bound it.
    return texBitsOverrun() ? 0 : 1;
}

// ---- run-length ----

s32 texInflateRle(u8 *out, u32 outCap, s32 count) {
    // The header gives the bit widths of the distance (d), the run length (l) and the literal
    // value (v).
    const s32 d = (s32)texReadBits(3), l = (s32)texReadBits(3), v = (s32)texReadBits(4);
    // A run with its trailing literal costs d + l + v + 1 bits, a lone literal v + 1, so shorter
    // runs are not coded and a stored length of 0 means m copies. With d = 5, l = 3 and v = 8 this
    // is 25 / 9 = 2, as two literals cost 18 bits against 17.
    const s32 m = (d + l + v + 1 + v) / (v + 1); // least m with m (v+1) >= d + l + v + 1
    const s32 wide = v > 8;
    if (count < 0 || (u64)count * (wide ? 2u : 1u) > outCap) return 0;
    u16 *out16 = (u16 *)out;
    s32 n = 0;
    while (n < count) {
        // A set flag bit introduces a run followed by a literal; a clear one introduces a literal
        // alone.
        if (texReadBits(1)) {
            const s32 dist = (s32)texReadBits(d) + 1;
            const s32 len = (s32)texReadBits(l) + m;
            // A back-reference before the first value, or a run (with the
            // literal after it) past the count, is malformed.
            if (dist > n || n + len + 1 > count) return 0;
            // Copies one value at a time, front to back, because source and destination may
            // overlap. With dist 1 and a last value of 7, a run of 3 writes 7, 7, 7, each read
            // from the one just written; a block copy would not repeat it.
            for (s32 k = 0; k < len; k++, n++) {
                if (wide) {
                    out16[n] = out16[n - dist];
                } else {
                    out[n] = out[n - dist];
                }
            }
        }
        // Both cases end here. There is room for the literal: the loop condition covers the lone
        // one, and the run's check reserved one more place.
        const u32 lit = texReadBits(v);
        if (wide) {
            out16[n++] = (u16)lit;
        } else {
            out[n++] = (u8)lit;
        }
        if (texBitsOverrun()) return 0;
    }
    return 1;
}

// ---- texel writers ----

// Stores one texel of the format at column x of a row.
static void texPutTexel(u8 *row, s32 x, s32 format, u32 v) {
    switch (g_TexFormatDepths[format]) {
    case G_IM_SIZ_32b: ((u32 *)row)[x] = v; break;
    case G_IM_SIZ_16b: ((u16 *)row)[x] = (u16)v; break;
    case G_IM_SIZ_8b: row[x] = (u8)v; break;
    default:
        // Even columns use the high nibble and odd ones the low nibble, so x = 5 goes into the low
        // half of byte 2. The other half is kept, which lets texels be written in any order.
        if (x & 1) {
            row[x >> 1] = (u8)((row[x >> 1] & 0xF0) | (v & 0xF));
        } else {
            row[x >> 1] = (u8)((row[x >> 1] & 0x0F) | (v & 0xF) << 4);
        }
        break;
    }
}

static s32 texStride(s32 format, s32 width) {
    return texRowStride((s32)g_TexFormatGbiMappings[format], (s32)g_TexFormatDepths[format], width);
}

// A lookup entry as a texel of the format.
static u32 texLutTexel(u32 e, s32 format) {
    // The formats stored without alpha are made opaque here: RGB24 gains a low byte of 0xFF, and
    // RGB15 moves up one bit to make room for a set alpha bit, so 0x7FFF becomes 0xFFFF.
    switch (format) {
    case TEXFORMAT_RGB24: return e << 8 | 0xFF;
    case TEXFORMAT_RGB15: return (e << 1 | 1) & 0xFFFF;
    case TEXFORMAT_RGBA16:
    case TEXFORMAT_IA16: return e & 0xFFFF;
    case TEXFORMAT_IA8:
    case TEXFORMAT_I8: return e & 0xFF;
    case TEXFORMAT_IA4:
    case TEXFORMAT_I4: return e & 0xF;
    default: return e;
    }
}

s32 texReadUncompressed(u8 *out, s32 width, s32 height, s32 format) {
    if (format < 0 || format > TEXFORMAT_I4) return 0;
    const s32 stride = texStride(format, width);
    // Rows may be longer than their texels, so clearing first gives the padding a fixed value.
    memset(out, 0, (size_t)stride * (size_t)height);
    for (s32 y = 0; y < height; y++) {
        u8 *row = out + (size_t)y * (size_t)stride;
        // Two texels share each byte as stored, so whole bytes are copied. An odd width rounds up:
        // 5 texels take 3 bytes, the last nibble being padding that is present in the stream.
        if (format == TEXFORMAT_IA4 || format == TEXFORMAT_I4) {
            for (s32 x = 0; x < (width + 1) / 2; x++) row[x] = (u8)texReadBits(8);
            continue;
        }
        for (s32 x = 0; x < width; x++) {
            u32 v;
            switch (format) {
            // Two reads, because 32 bits exceed what texReadBits can hold. They are separate
            // statements so that the upper half is certain to be read first.
            case TEXFORMAT_RGBA32: v = texReadBits(16) << 16; v |= texReadBits(16); break;
            case TEXFORMAT_RGB24: v = texReadBits(24) << 8 | 0xFF; break;
            case TEXFORMAT_RGB15: v = texReadBits(15) << 1 | 1; break;
            case TEXFORMAT_RGBA16:
            case TEXFORMAT_IA16: v = texReadBits(16); break;
            default: v = texReadBits(8); break;
            }
            texPutTexel(row, x, format, v);
        }
    }
    return (s32)texLevelBytes(format, width, height);
}

// ---- lookup tables ----

s32 texBuildLookup(u32 *table, s32 bitsPerEntry) {
    // An 11-bit count reaches 2047, so the caller's table must have room for that many entries.
    const s32 count = (s32)texReadBits(11);
    for (s32 i = 0; i < count; i++) {
        if (bitsPerEntry > 24) {
            // Entries wider than 24 bits come in two parts, upper part first: 32 bits are read as
            // 24 and then 8. The upper part needs its own statement, since the operands of | have
            // no fixed evaluation order.
            const u32 hi = texReadBits(24);
            table[i] = hi << (bitsPerEntry - 24) | texReadBits(bitsPerEntry - 24);
        } else {
            table[i] = texReadBits(bitsPerEntry);
        }
    }
    return count;
}

// Shared by both lookup decoders. Null indices mean that each index is read from the bit stream as
// the texel is written; otherwise they come from a buffer with width entries per row and no
// padding.
static s32 texLookupWrite(const u8 *indices, s32 wideIndices, s32 width, s32 height, u8 *out, const u32 *table,
                          s32 colours, s32 format) {
    if (format < 0 || format > TEXFORMAT_I4 || colours < 1) return 0;
    const s32 stride = texStride(format, width);
    memset(out, 0, (size_t)stride * (size_t)height);
    const s32 bits = texGetBitSize(colours);
    for (s32 y = 0; y < height; y++) {
        u8 *row = out + (size_t)y * (size_t)stride;
        for (s32 x = 0; x < width; x++) {
            u32 idx;
            if (!indices) {
                idx = texReadBits(bits);
            } else {
                const s32 at = y * width + x;
                idx = wideIndices ? ((const u16 *)indices)[at] : indices[at];
            }
            // The bit width can express more than the table holds: 5 colours take 3 bits, so 5 to
            // 7 are possible and are rejected here.
            if (idx >= (u32)colours) return 0;
            texPutTexel(row, x, format, texLutTexel(table[idx], format));
        }
    }
    return (s32)texLevelBytes(format, width, height);
}

s32 texInflateLookup(s32 width, s32 height, u8 *out, const u32 *table, s32 colours, s32 format) {
    return texLookupWrite(nullptr, 0, width, height, out, table, colours, format);
}

s32 texInflateLookupFromBuffer(const u8 *indices, s32 width, s32 height, u8 *out, const u32 *table, s32 colours,
                               s32 format) {
    return texLookupWrite(indices, colours > 256, width, height, out, table, colours, format);
}

// ---- planes ----

s32 texChannelsToPixels(const u8 *planes, s32 width, s32 height, u8 *out, s32 format) {
    if (format < 0 || format > TEXFORMAT_I4) return 0;
    const s32 px = width * height;
    const s32 stride = texStride(format, width);
    // The planes lie one after another, px bytes each, one byte per pixel whatever the channel's
    // width. Only the planes the format uses are read.
    const u8 *c0 = planes, *c1 = planes + px, *c2 = planes + 2 * px, *c3 = planes + 3 * px;
    memset(out, 0, (size_t)stride * (size_t)height);
    for (s32 y = 0; y < height; y++) {
        u8 *row = out + (size_t)y * (size_t)stride;
        for (s32 x = 0; x < width; x++) {
            const s32 i = y * width + x;
            u32 v;
            switch (format) {
            case TEXFORMAT_RGBA32: v = (u32)c0[i] << 24 | (u32)c1[i] << 16 | (u32)c2[i] << 8 | c3[i]; break;
            case TEXFORMAT_RGB24: v = (u32)c0[i] << 24 | (u32)c1[i] << 16 | (u32)c2[i] << 8 | 0xFF; break;
            case TEXFORMAT_RGBA16: v = (c0[i] & 31u) << 11 | (c1[i] & 31u) << 6 | (c2[i] & 31u) << 1 | (c3[i] & 1u); break;
            case TEXFORMAT_RGB15: v = (c0[i] & 31u) << 11 | (c1[i] & 31u) << 6 | (c2[i] & 31u) << 1 | 1u; break;
            case TEXFORMAT_IA16: v = (u32)c0[i] << 8 | c1[i]; break;
            case TEXFORMAT_IA8: v = (c0[i] & 15u) << 4 | (c1[i] & 15u); break;
            // The alpha bit comes from the fourth plane, as in RGBA16, while IA16 and IA8 take
            // their alpha from the second.
            case TEXFORMAT_IA4: v = (c0[i] & 7u) << 1 | (c3[i] & 1u); break;
            default: v = c0[i]; break; // I8, I4
            }
            texPutTexel(row, x, format, v);
        }
    }
    return (s32)texLevelBytes(format, width, height);
}

// Undoes the prediction in place: each stored value is a difference, modulo channelSize, from a
// guess made of its left, upper and upper-left neighbours. Rows must run downwards and columns
// rightwards, so that those neighbours are already restored. Neighbours outside the area count as
// 0, and predictor 7 means the values are stored as they are.
void texBlur(u8 *planes, s32 width, s32 rows, s32 predictor, s32 channelSize) {
    if (predictor == 7 || width <= 0) return;
    const s32 s = channelSize;
    for (s32 y = 0; y < rows; y++) {
        for (s32 x = 0; x < width; x++) {
            const s32 i = y * width + x;
            const s32 L = x > 0 ? planes[i - 1] : 0;
            const s32 U = y > 0 ? planes[i - width] : 0;
            const s32 UL = x > 0 && y > 0 ? planes[i - width - 1] : 0;
            s32 p;
            switch (predictor) {
            case 0: p = L; break;
            case 1: p = U; break;
            case 2: p = UL; break;
            case 3: p = U + L - UL; break;
            case 4: p = L + (U - UL) / 2; break;
            case 5: p = U + (L - UL) / 2; break;
            default: p = (U + L) / 2; break;
            }
            // Adding 2 * s keeps the dividend positive, since % on a negative number would give a
            // negative remainder. With s = 32, a stored 5, U = 10, L = 2, UL = 31 and predictor 3,
            // p is -19 and the result is 50 % 32 = 18.
            planes[i] = (u8)((planes[i] + 2 * s + p) % s);
        }
    }
}

// ---- level generation ----

static u32 texGetTexel(const u8 *row, s32 x, s32 depth) {
    switch (depth) {
    case G_IM_SIZ_32b: return ((const u32 *)row)[x];
    case G_IM_SIZ_16b: return ((const u16 *)row)[x];
    case G_IM_SIZ_8b: return row[x];
    default: return x & 1 ? row[x >> 1] & 0xFu : (u32)row[x >> 1] >> 4;
    }
}

// Sums field (shift, mask) over four texels.
static u32 texSum4(const u32 *t, s32 shift, u32 mask) {
    return (t[0] >> shift & mask) + (t[1] >> shift & mask) + (t[2] >> shift & mask) + (t[3] >> shift & mask);
}

// Each field is averaged by itself so that no carry runs into its neighbour. Colour fields round
// down, while alpha gets a small bias: in RGBA16 two opaque texels of four give (2 + 2) / 4 = 1,
// but in IA4 three are needed, as (2 + 1) / 4 is 0.
static u32 texAverage(const u32 *t, s32 format) {
    switch (format) {
    case TEXFORMAT_RGBA32:
    case TEXFORMAT_RGB24:
        return (texSum4(t, 24, 0xFF) / 4) << 24 | (texSum4(t, 16, 0xFF) / 4) << 16 | (texSum4(t, 8, 0xFF) / 4) << 8 |
               (texSum4(t, 0, 0xFF) + 1) / 4;
    case TEXFORMAT_RGBA16:
    case TEXFORMAT_RGB15:
        return (texSum4(t, 11, 31) / 4) << 11 | (texSum4(t, 6, 31) / 4) << 6 | (texSum4(t, 1, 31) / 4) << 1 |
               (texSum4(t, 0, 1) + 2) / 4;
    case TEXFORMAT_IA16: return (texSum4(t, 8, 0xFF) / 4) << 8 | (texSum4(t, 0, 0xFF) + 1) / 4;
    case TEXFORMAT_IA8: return (texSum4(t, 4, 0xF) / 4) << 4 | (texSum4(t, 0, 0xF) + 1) / 4;
    case TEXFORMAT_IA4: return (texSum4(t, 1, 7) / 4) << 1 | (texSum4(t, 0, 1) + 1) / 4;
    case TEXFORMAT_I8: return (texSum4(t, 0, 0xFF) + 1) / 4;
    default: return texSum4(t, 0, 0xF) / 4; // I4
    }
}

// The four texels of the 2x2 block of output texel (x, y), neighbours past
// the edge replaced by the block's left column or upper row. 4-bit formats
// take both nibbles of the block's byte as stored.
static void texBlock(const u8 *src, s32 stride, s32 width, s32 height, s32 depth, s32 x, s32 y, s32 fourBitBytes,
                     u32 *t) {
    // With an odd height the last block has no lower row, so the upper one is used twice: for
    // height 5 and y = 2, row 5 does not exist and row 4 stands in.
    const s32 y1 = 2 * y + 1 < height ? 2 * y + 1 : 2 * y;
    const u8 *r0 = src + (size_t)(2 * y) * (size_t)stride, *r1 = src + (size_t)y1 * (size_t)stride;
    s32 x0 = 2 * x, x1 = 2 * x + 1;
    if (!fourBitBytes && x1 >= width) x1 = x0;
    t[0] = texGetTexel(r0, x0, depth);
    t[1] = texGetTexel(r0, x1, depth);
    t[2] = texGetTexel(r1, x0, depth);
    t[3] = texGetTexel(r1, x1, depth);
}

s32 texShrinkNonPaletted(const u8 *src, u8 *out, s32 width, s32 height, s32 format) {
    if (format < 0 || format > TEXFORMAT_I4) return 0;
    const s32 depth = (s32)g_TexFormatDepths[format];
    // Odd sizes round up, so a 5 x 3 level shrinks to 3 x 2.
    const s32 w2 = (width + 1) / 2, h2 = (height + 1) / 2;
    const s32 stride = texStride(format, width), stride2 = texStride(format, w2);
    const s32 fourBit = depth == G_IM_SIZ_4b;
    // The output is cleared before the source is read, so the two must not overlap.
    memset(out, 0, (size_t)stride2 * (size_t)h2);
    for (s32 y = 0; y < h2; y++) {
        for (s32 x = 0; x < w2; x++) {
            u32 t[4];
            texBlock(src, stride, width, height, depth, x, y, fourBit, t);
            texPutTexel(out + (size_t)y * (size_t)stride2, x, format, texAverage(t, format));
        }
    }
    return (s32)texLevelBytes(format, w2, h2);
}

s32 texShrinkPaletted(const u8 *src, u8 *out, s32 width, s32 height, s32 format, const u16 *palette, s32 colours) {
    if (format < TEXFORMAT_RGBA16_CI8 || format > TEXFORMAT_IA16_CI4) return 0;
    const s32 depth = (s32)g_TexFormatDepths[format];
    // Relies on the order of the format values: within the accepted range, everything from
    // TEXFORMAT_IA16_CI8 on has an IA palette.
    const s32 ia = format >= TEXFORMAT_IA16_CI8;
    const s32 w2 = (width + 1) / 2, h2 = (height + 1) / 2;
    const s32 stride = texRowStride(G_IM_FMT_CI, depth, width), stride2 = texRowStride(G_IM_FMT_CI, depth, w2);
    memset(out, 0, (size_t)stride2 * (size_t)h2);
    for (s32 y = 0; y < h2; y++) {
        for (s32 x = 0; x < w2; x++) {
            u32 t[4];
            texBlock(src, stride, width, height, depth, x, y, 0, t);
            // Indices have no meaningful average, so they are replaced by their colours, averaged,
            // and the result is matched to the nearest palette entry.
            for (u32 &c : t) c = palette[c & 0xFF];
            s32 idx;
            if (ia) {
                const u32 v = texAverage(t, TEXFORMAT_IA16);
                idx = texFindClosestColourIndexIA(palette, colours, (s32)(v >> 8), (s32)(v & 0xFF));
            } else {
                const u32 v = texAverage(t, TEXFORMAT_RGBA16);
                idx = texFindClosestColourIndexRGBA(palette, colours, (s32)(v >> 11 & 31), (s32)(v >> 6 & 31),
                                                    (s32)(v >> 1 & 31), (s32)(v & 1));
            }
            // The intensity formats serve only to choose an index's width, 4 or 8 bits, in
            // texPutTexel.
            texPutTexel(out + (size_t)y * (size_t)stride2, x, depth == G_IM_SIZ_4b ? TEXFORMAT_I4 : TEXFORMAT_I8,
                        (u32)idx);
        }
    }
    return (s32)(((u32)stride2 * (u32)h2 + 7u) & ~7u);
}

// ---- nearest palette colour ----

// Binary search by magnitude, then the least distance among the nine
// entries around the landing point.
template <typename Mag, typename Dist>
static s32 texClosest(const u16 *palette, s32 count, u16 exact, s32 target, Mag mag, Dist dist) {
    if (count <= 0) return 0;
    // An exact match wins at once, and among duplicates the lowest index is returned.
    for (s32 i = 0; i < count; i++) {
        if (palette[i] == exact) return i;
    }
    // The search narrows correctly only if the palette is sorted by rising magnitude. mid survives
    // the loop only when a magnitude equals the target; otherwise it is reset to -1 and the upper
    // bound becomes the landing point.
    s32 lo = 0, hi = count - 1, mid = -1;
    while (hi - lo >= 2) {
        mid = (lo + hi) / 2;
        const s32 m = mag(palette[mid]);
        if (m == target) break;
        if (m < target) {
            lo = mid;
        } else {
            hi = mid;
        }
        mid = -1;
    }
    if (mid < 0) mid = hi;
    // Larger than any distance either caller can produce: at most 3844 for RGBA16 and 130050 for
    // IA16. Ties keep the lower index because the comparison is strict.
    s32 best = 999999, bestIdx = 0;
    const s32 first = mid - 4 < 0 ? 0 : mid - 4, last = mid + 4 > count - 1 ? count - 1 : mid + 4;
    for (s32 i = first; i <= last; i++) {
        const s32 d = dist(palette[i]);
        if (d < best) {
            best = d;
            bestIdx = i;
        }
    }
    return bestIdx;
}

s32 texFindClosestColourIndexRGBA(const u16 *palette, s32 count, s32 r, s32 g, s32 b, s32 a) {
    const u16 exact = (u16)(r << 11 | g << 6 | b << 1 | a);
    auto mag = [](u16 e) {
        const s32 er = e >> 11 & 31, eg = e >> 6 & 31, eb = e >> 1 & 31;
        // 961 is 31 * 31, so the single alpha bit weighs as much as a full-range colour channel.
        // The distance below uses the same weight.
        return er * er + eg * eg + eb * eb + 961 * (e & 1);
    };
    auto dist = [&](u16 e) {
        const s32 dr = (e >> 11 & 31) - r, dg = (e >> 6 & 31) - g, db = (e >> 1 & 31) - b;
        return dr * dr + dg * dg + db * db + ((e & 1) != a ? 961 : 0);
    };
    return texClosest(palette, count, exact, r * r + g * g + b * b + 961 * a, mag, dist);
}

s32 texFindClosestColourIndexIA(const u16 *palette, s32 count, s32 i, s32 a) {
    const u16 exact = (u16)(i << 8 | a);
    auto mag = [](u16 e) { return (e >> 8) * (e >> 8) + (e & 0xFF) * (e & 0xFF); };
    auto dist = [&](u16 e) {
        const s32 di = (e >> 8) - i, da = (e & 0xFF) - a;
        return di * di + da * da;
    };
    return texClosest(palette, count, exact, i * i + a * a, mag, dist);
}
