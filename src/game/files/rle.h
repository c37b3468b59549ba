// Run-length pictures: a 10-byte header (width, height, 6 unused bytes) and
// runs of {count, value}; a count of 0 writes one value without counting it.
#pragma once

#include "console/os.h"

#define RLE_HEADER_BYTES 10

// 8-bit pictures with a big-endian header; writes at most width x height
// bytes (a last run longer than what is left is cut short).
void rle_expand_8bit(const u8 *src, u8 *dst);
// The same with explicit bounds; returns the bytes written.
u32 rleExpand8Bounded(const u8 *src, u32 srcLen, u8 *dst, u32 dstCap);
// 4-byte runs {count, blue, green, red} with a native-order header: 16-bit
// texels (5 bits per colour, alpha bit set) or 32-bit red, green, blue, 255.
void rle_expand_rgb_to_u16_5551(const u8 *src, u16 *dst);
void rle_expand_rgb_to_rgba32(const u8 *src, u8 *dst);
