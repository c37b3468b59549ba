// Internals of the texture decoders, shared by the loader (image.cpp), the
// decoders (image_decode.cpp, image_methods.cpp) and their tests.
#pragma once

#include "game/model/image.h"
#include "game/model/image_huffman.h"

// ---- the bit reader ----
// Bits are read most significant first across byte boundaries. The reader is
// bounded: bytes at or past its end read as 0 and mark the stream overrun,
// which fails the texture.
extern const u8 *img_curpos;
extern u32 img_curdatatable;
extern s32 img_bitcount;
void texSetBitstring(const u8 *p, const u8 *end);
// The next n bits (n 0 to 24).
u32 texReadBits(s32 n);
// 1 once the reader went past its end.
s32 texBitsOverrun(void);
// Moves to the next byte boundary; a level that ended on one skips a byte.
void texSkipToNextByte(void);

// ---- capacities ----
// The largest legal level: 8,192 texels (own-coding family), 4,096 texels
// (DEFLATE family).
#define TEX_MAX_TEXELS 8192
#define TEX_MAX_TEXELS_ZLIB 4096
// Planes: up to four one-byte planes per texel (RGBA32), or three and the
// 1-bit alpha plane at three times the pixel count.
#define TEX_PLANE_BYTES (4 * TEX_MAX_TEXELS)
// Indices of methods 6 and 7: 16-bit above 256 colours.
#define TEX_INDEX_BYTES (2 * TEX_MAX_TEXELS)
// Colour lookup table: an 11-bit count of entries of up to 32 bits.
#define TEX_LUT_ENTRIES 2047
#define TEX_HUFF_SLOTS HUFF_SLOTS
// Scratch of one compressed record, and one inflated DEFLATE level.
#define TEX_RECORD_BYTES 4000
#define TEX_INFLATE_BYTES 4160
// Pool space the loader asks for before it decodes.
#define TEX_FREE_MIN_ZLIB 2600
#define TEX_FREE_MIN_OWN 4300
// The DEFLATE family generates levels only up to this total.
#define TEX_ZLIB_GENERATED_LIMIT 2048

// Bytes of a decoded level of the format, rounded up to 8.
u32 texLevelBytes(s32 format, s32 width, s32 height);

// ---- decoders: each returns the decoded byte count, 0 on failure ----
// Both write only inside [out, out + outCap).
s32 texInflateZlib(const u8 *body, const u8 *bodyEnd, u8 *out, u32 outCap, s32 explicitLods, s32 n, tex *t);
s32 texInflateNonZlib(const u8 *body, const u8 *bodyEnd, u8 *out, u32 outCap, s32 explicitLods, s32 n, tex *t);

// Methods of the own-coding family (image_methods.cpp); bounded by the
// capacities in bytes given. Return 0 on a malformed stream.
s32 texInflateHuffman(u8 *out, u32 outCap, s32 count, s32 symbols);
s32 texInflateRle(u8 *out, u32 outCap, s32 count);
s32 texBuildLookup(u32 *table, s32 bitsPerEntry);
s32 texInflateLookup(s32 width, s32 height, u8 *out, const u32 *table, s32 colours, s32 format);
s32 texInflateLookupFromBuffer(const u8 *indices, s32 width, s32 height, u8 *out, const u32 *table, s32 colours,
                               s32 format);
s32 texReadUncompressed(u8 *out, s32 width, s32 height, s32 format);
s32 texChannelsToPixels(const u8 *planes, s32 width, s32 height, u8 *out, s32 format);
void texReadAlphaBits(u8 *out, s32 n);
void texBlur(u8 *planes, s32 width, s32 rows, s32 predictor, s32 channelSize);
s32 texShrinkNonPaletted(const u8 *src, u8 *out, s32 width, s32 height, s32 format);
s32 texShrinkPaletted(const u8 *src, u8 *out, s32 width, s32 height, s32 format, const u16 *palette, s32 colours);
s32 texFindClosestColourIndexRGBA(const u16 *palette, s32 count, s32 r, s32 g, s32 b, s32 a);
s32 texFindClosestColourIndexIA(const u16 *palette, s32 count, s32 i, s32 a);
// The bit length of n - 1 (0 for n of 1 or less).
s32 texGetBitSize(s32 n);

// ---- the LOD ring: recording the sizes of stored levels ----
// 1 when the texture's stored levels are to be recorded (explicit levels and
// the number not yet in the ring below its cursor).
s32 texLodRecordWanted(s32 texnum, s32 explicitLods);
// Files the item at the ring's cursor and in the persistent list.
void texLodRecordFinish(texcacheitem *item, s32 texnum);
// Lets the capped failure lines print again (tests).
void texLogResetForTest(void);
// Forgets the persistent list (tests).
void texLodPersistResetForTest(void);
