// Run-length pictures (the gun-barrel intro's backdrop).
#include "rle.h"

#include "romdata.h"

#include <string.h>

// Expands run-length pictures into a buffer the caller supplies. The 8-bit entry point works out
// limits for input and output and hands them to the bounded routine, while the two colour forms
// share one template and differ only in how a texel is packed. In each loop one counter follows
// the runs and another the texels written; they part when a run has count 0, so both are tested.
static u32 rleBe16(const u8 *p) { return (u32)p[0] << 8 | p[1]; }

// Goes through memcpy because src may be an odd address, where a direct 16-bit load is not
// allowed.
static u32 rleNative16(const u8 *p) {
    u16 v;
    memcpy(&v, p, sizeof v);
    return v;
}

u32 rleExpand8Bounded(const u8 *src, u32 srcLen, u8 *dst, u32 dstCap) {
    if (srcLen < RLE_HEADER_BYTES) return 0;
    const u32 total = rleBe16(src) * rleBe16(src + 2);
    const u32 cap = total < dstCap ? total : dstCap;
    u32 counted = 0, out = 0, pos = RLE_HEADER_BYTES;
    // pos starts at or below srcLen and moves only after a whole pair is known to fit, so the
    // subtraction cannot wrap.
    while (counted < total && out < cap && srcLen - pos >= 2) {
        const u32 count = src[pos], value = src[pos + 1];
        pos += 2;
        if (count == 0) {
            dst[out++] = (u8)value;
            continue;
        }
        const u32 n = count < cap - out ? count : cap - out;
        memset(dst + out, (int)value, n);
        out += n;
        counted += count;
    }
    return out;
}

void rle_expand_8bit(const u8 *src, u8 *dst) {
    const u32 total = rleBe16(src) * rleBe16(src + 2);
    // A picture inside the ROM image is read no further than the image's
    // end, whatever its runs claim.
    u32 srcLen = 0xFFFFFFFFu, romSize = 0;
    const u8 *rom = romdataTablesImage(&romSize);
    if (rom && src >= rom && src < rom + romSize) srcLen = (u32)(rom + romSize - src);
    rleExpand8Bounded(src, srcLen, dst, total);
}

// The 4-byte-run pictures: each run is {count, blue, green, red}; put writes
// one texel.
template <typename Texel, typename Put>
static void rleExpandRgb(const u8 *src, Texel *dst, Put put) {
    const u32 total = rleNative16(src) * rleNative16(src + 2);
    const u8 *p = src + RLE_HEADER_BYTES;
    u32 counted = 0, out = 0;
    while (counted < total && out < total) {
        const u32 count = p[0];
        const u8 b = p[1], g = p[2], r = p[3];
        p += 4;
        if (count == 0) {
            put(dst, out++, r, g, b);
            continue;
        }
        for (u32 i = 0; i < count && out < total; i++) put(dst, out++, r, g, b);
        counted += count;
    }
}

void rle_expand_rgb_to_u16_5551(const u8 *src, u16 *dst) {
    rleExpandRgb(src, dst, [](u16 *d, u32 i, u8 r, u8 g, u8 b) {
        // Keeps the top 5 bits of each colour: red 255 alone gives 31 << 11 | 1 = 0xF801.
        d[i] = (u16)((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | 1);
    });
}

void rle_expand_rgb_to_rgba32(const u8 *src, u8 *dst) {
    rleExpandRgb(src, dst, [](u8 *d, u32 i, u8 r, u8 g, u8 b) {
        d[i * 4 + 0] = r;
        d[i * 4 + 1] = g;
        d[i * 4 + 2] = b;
        d[i * 4 + 3] = 255;
    });
}
