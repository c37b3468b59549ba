// The two families of compressed texture records: the DEFLATE family of
// palette-indexed images and the own-coding family, with the LOD ring that
// remembers the sizes of stored levels. Every level's size is checked
// against the output's capacity before it is written.
#include <string.h>

#include "game/files/rzip.h"
#include "game/model/image_internal.h"
#include "port_crash.h"
#include "port_hwpace.h"

// Turns one compressed texture record into pixels or palette indices laid out in padded rows, with
// its levels back to back in the caller's buffer. The two entry points, texInflateZlib and
// texInflateNonZlib, set up the shared bit reader through texFamilyStart, decode the stored levels
// in stream order and return the bytes used, or 0 on failure. When the record holds only its first
// level, smaller ones are made by shrinking the previous one. The caller must set g_TexNumToLoad
// first, because sizes of stored levels are filed under that number in the ring and the persistent
// list.
const u32 g_TexFormatLutModes[TEXFORMAT_COUNT] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x8000, 0x8000, 0xC000, 0xC000};
// Texel size codes: 0 is 4-bit, 1 is 8-bit, 2 is 16-bit and 3 is 32-bit, so RGB24 occupies 32 bits
// once decoded. For the CI formats this is the size of an index, while g_TexFormatBitsPerPixel
// gives the 16 bits of a palette entry.
const u32 g_TexFormatDepths[TEXFORMAT_COUNT] = {3, 2, 3, 2, 2, 1, 0, 1, 0, 1, 0, 1, 0};
const u32 g_TexFormatGbiMappings[TEXFORMAT_COUNT] = {0, 0, 0, 0, 3, 3, 3, 4, 4, 2, 2, 2, 2};
const u32 g_TexFormatBitsPerPixel[TEXFORMAT_COUNT] = {32, 16, 24, 15, 16, 8, 4, 8, 4, 16, 16, 16, 16};
// How many values one channel can take, which is also the symbol count given to the Huffman
// decoder. IA4 has 8 because its fourth bit is the alpha bit that is read separately.
const u32 g_TexFormatChannelSizes[TEXFORMAT_COUNT] = {256, 32, 256, 32, 256, 16, 8, 256, 16, 256, 16, 256, 16};
const u32 g_TexFormatHas1BitAlpha[TEXFORMAT_COUNT] = {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
const u32 g_TexFormatNumChannels[TEXFORMAT_COUNT] = {4, 3, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1};

texcacheitem g_TexCacheItems[TEX_LOD_RING];
s32 g_TexCacheCount;
static texcacheitem s_TexLodPersist[TEX_LOD_PERSIST];
static s32 s_TexLodPersistCount;

// Width 5 takes 32 bytes in 32-bit texels (20 + 12, cut to a multiple of 16) and 16 bytes in
// 16-bit texels. Both 4-bit formulas agree: width 17 takes 16 bytes either way.
s32 texRowStride(s32 gbiformat, s32 depth, s32 width) {
    switch (depth) {
    case G_IM_SIZ_32b: return (4 * width + 12) & ~15;
    case G_IM_SIZ_16b: return (2 * width + 6) & ~7;
    case G_IM_SIZ_8b: return (width + 7) & ~7;
    default: return gbiformat == G_IM_FMT_CI ? ((width + 1) / 2 + 7) & ~7 : (width + 15) / 16 * 8;
    }
}

u32 texLevelBytes(s32 format, s32 width, s32 height) {
    const u32 stride = (u32)texRowStride((s32)g_TexFormatGbiMappings[format], (s32)g_TexFormatDepths[format], width);
    return (stride * (u32)height + 7u) & ~7u;
}

// ---- LOD ring and persistent list ----

s32 texLodRecordWanted(s32 texnum, s32 explicitLods) {
    if (!explicitLods) return 0;
    // g_TexCacheCount is the next slot to write, not a fill count. After the ring wraps, older
    // items above it are not searched, so a texture can be recorded in the ring again.
    for (s32 i = 0; i < g_TexCacheCount && i < TEX_LOD_RING; i++) {
        if (g_TexCacheItems[i].texturenum == texnum) return 0;
    }
    return 1;
}

void texLodRecordFinish(texcacheitem *item, s32 texnum) {
    item->texturenum = (s16)texnum;
    g_TexCacheItems[g_TexCacheCount] = *item;
    portTexLodRemember(item);
    g_TexCacheCount = g_TexCacheCount + 1 >= TEX_LOD_RING ? 0 : g_TexCacheCount + 1;
}

// The first sizes filed for a number stay: a repeat is ignored, and so is any new item once the
// list is full.
void portTexLodRemember(const texcacheitem *item) {
    if (s_TexLodPersistCount >= TEX_LOD_PERSIST) return;
    for (s32 i = 0; i < s_TexLodPersistCount; i++) {
        if (s_TexLodPersist[i].texturenum == item->texturenum) return;
    }
    s_TexLodPersist[s_TexLodPersistCount++] = *item;
}

s32 portTexLodLookup(s32 texturenum, s32 level, s32 height) {
    // Level 0 has no slot here, since its size lives in the tex record; level 1 is at index 0.
    if (level < 1 || level > 7) return 0;
    for (s32 i = 0; i < s_TexLodPersistCount; i++) {
        const texcacheitem *it = &s_TexLodPersist[i];
        if (it->texturenum == texturenum) return height ? it->heights[level - 1] : it->widths[level - 1];
    }
    return 0;
}

void texLodPersistResetForTest(void) { s_TexLodPersistCount = 0; }

// Stores a further level's size in the ring item: only seven levels have room.
static void texLodNote(texcacheitem *item, s32 level, s32 width, s32 height) {
    if (level < 1 || level > 7) return;
    item->widths[level - 1] = (u8)width;
    item->heights[level - 1] = (u8)height;
}

static void texFillRecord(tex *t, s32 format, s32 width, s32 height) {
    t->width = (u8)width;
    t->height = (u8)height;
    t->gbiformat = g_TexFormatGbiMappings[format] & 7;
    t->depth = g_TexFormatDepths[format] & 3;
    // Keeps the top two bits of the 16-bit mode: 0x8000 becomes 2, 0xC000 becomes 3 and 0 stays 0.
    t->lutmodeindex = (g_TexFormatLutModes[format] >> 14) & 3;
}

// ---- DEFLATE family ----

// Copies inflated indices (rows unpadded) into rows padded to 8 bytes.
static void texAlignIndices(const u8 *src, u8 *dst, s32 width, s32 height, s32 fourBit) {
    // A 4-bit row of width 5 arrives as 3 bytes and leaves as 8, the last 5 of them zero.
    const s32 in = fourBit ? (width + 1) / 2 : width;
    const s32 stride = texRowStride(G_IM_FMT_CI, fourBit ? G_IM_SIZ_4b : G_IM_SIZ_8b, width);
    for (s32 y = 0; y < height; y++) {
        memcpy(dst + (size_t)y * (size_t)stride, src + (size_t)y * (size_t)in, (size_t)in);
        memset(dst + (size_t)y * (size_t)stride + in, 0, (size_t)(stride - in));
    }
}

// The start both families share: the reader at the body, the record's level
// fields, and whether the stored levels' sizes are to be recorded.
static s32 texFamilyStart(const u8 *body, const u8 *bodyEnd, s32 explicitLods, s32 n, tex *t, texcacheitem *item) {
    texSetBitstring(body, bodyEnd);
    t->maxlod = (u32)n & 7;
    t->hasExplicitLods = explicitLods & 1;
    // Levels that the record does not store keep size 0, which portTexLodLookup also returns for
    // an unlisted texture.
    memset(item, 0, sizeof *item);
    return texLodRecordWanted(g_TexNumToLoad, explicitLods);
}

s32 texInflateZlib(const u8 *body, const u8 *bodyEnd, u8 *out, u32 outCap, s32 explicitLods, s32 n, tex *t) {
    texcacheitem item;
    const s32 recording = texFamilyStart(body, bodyEnd, explicitLods, n, t, &item);
    const s32 texnum = g_TexNumToLoad;

    const s32 format = (s32)texReadBits(8);
    // The count is stored minus one, so it runs from 1 to 256 and cannot exceed the palette array.
    const s32 colours = (s32)texReadBits(8) + 1;
    if (format < TEXFORMAT_RGBA16_CI8 || format > TEXFORMAT_IA16_CI4) return 0;
    u16 palette[256] = {0};
    for (s32 i = 0; i < colours; i++) palette[i] = (u16)texReadBits(16);
    const s32 fourBit = g_TexFormatDepths[format] == G_IM_SIZ_4b;
    // Without explicit levels, or with n at 0, the stream holds a single level and n only says how
    // many levels to end up with.
    const s32 stored = explicitLods && n > 0 ? n : 1;

    s32 width = (s32)texReadBits(8), height = (s32)texReadBits(8);
    portHwTexInfo(format, width, height, 255, colours, n);
    texFillRecord(t, format, width, height);
    t->unk0a = (u8)(colours - 1);

    u32 total = 0;
    u8 inflated[TEX_INFLATE_BYTES];
    for (s32 i = 0; i < stored; i++) {
        if (i > 0) {
            width = (s32)texReadBits(8);
            height = (s32)texReadBits(8);
            if (recording) texLodNote(&item, i, width, height);
        }
        // The texel cap also bounds the index bytes wanted to 4,096, which fits the inflate
        // scratch.
        if (width * height > TEX_MAX_TEXELS_ZLIB || texBitsOverrun()) return 0;
        const u32 want = (u32)(fourBit ? (width + 1) / 2 : width) * (u32)height;
        const u32 bytes = texLevelBytes(format, width, height);
        if (total + bytes > outCap) return 0;
        // The fields read before this point are 8 or 16 bits wide, so the compressed data starts
        // on a whole byte and can be inflated straight from the reader's position.
        const u32 got = decompressdataBounded(img_curpos, (u32)(bodyEnd - img_curpos), inflated, sizeof inflated);
        if (got < want) return 0;
        texAlignIndices(inflated, out + total, width, height, fourBit);
        total += bytes;
        // The inflater's end position is where the next level's size bytes begin, so the bit
        // reader restarts there. It has to be fetched before another inflate.
        const u8 *next = rzipGetSomething();
        if (!next || next > bodyEnd) return 0;
        texSetBitstring(next, bodyEnd);
    }
    // Filed only after all stored levels decoded, so a level that fails leaves no sizes behind.
    if (recording) texLodRecordFinish(&item, texnum);

    if (!explicitLods && n > 1) {
        s32 kept = 1, w = width, h = height;
        const u8 *src = out;
        for (s32 lvl = 1; lvl < n; lvl++) {
            const s32 w2 = (w + 1) / 2, h2 = (h + 1) / 2;
            const u32 bytes = texLevelBytes(format, w2, h2);
            // Running out of room ends the chain instead of failing the texture, and maxlod is
            // lowered to the levels kept. A 64x32 CI8 image already fills 2,048 bytes, so it keeps
            // just its first level.
            if (total + bytes > TEX_ZLIB_GENERATED_LIMIT || total + bytes > outCap) break;
            texShrinkPaletted(src, out + total, w, h, format, palette, colours);
            src = out + total;
            total += bytes;
            w = w2;
            h = h2;
            kept++;
        }
        t->maxlod = (u32)kept & 7;
    }
    // The palette follows the last level, padded with zeros to 8 bytes: 5 colours take 10 bytes
    // and 6 of padding. The generated-level limit does not count it.
    const u32 withPalette = (total + 2u * (u32)colours + 7u) & ~7u;
    if (withPalette > outCap) return 0;
    memcpy(out + total, palette, 2u * (u32)colours);
    memset(out + total + 2u * (u32)colours, 0, withPalette - total - 2u * (u32)colours);
    return (s32)withPalette;
}

// ---- own-coding family ----

static void texDumpInfo(s32 texnum, s32 lod, s32 format, s32 width, s32 height, s32 method) {
    const float v[6] = {(float)texnum, (float)lod, (float)format, (float)width, (float)height, (float)method};
    qv_dbg_vec("texinf num/lod/fmt/w/h/method", v, 6);
}

// Decodes one stored level by its method into out (outCap bytes free);
// the level's byte count, 0 on failure.
static s32 texDecodeLevel(s32 method, s32 format, s32 width, s32 height, u8 *out, s32 *colours) {
    const s32 px = width * height;
    const s32 channels = (s32)g_TexFormatNumChannels[format];
    const s32 size = (s32)g_TexFormatChannelSizes[format];
    const s32 alpha = (s32)g_TexFormatHas1BitAlpha[format];
    u8 planes[TEX_PLANE_BYTES];
    u8 indices[TEX_INDEX_BYTES];
    u32 lut[TEX_LUT_ENTRIES];
    *colours = 0;
    switch (method) {
    case 0:
    case 1: return texReadUncompressed(out, width, height, format);
    case 2:
    case 3:
    case 4:
    case 8:
    case 9: {
        s32 predictor = 7;
        // The predictor precedes the symbols in the stream, so it must be read first. The default
        // of 7 goes unused, as only methods 8 and 9 call texBlur.
        if (method >= 8) predictor = (s32)texReadBits(3);
        s32 ok;
        // Method 3 codes each channel plane with its own Huffman pass; methods 2 and 8 run one
        // pass over all planes together.
        if (method == 3) {
            ok = 1;
            for (s32 c = 0; c < channels && ok; c++) {
                ok = texInflateHuffman(planes + c * px, (u32)(TEX_PLANE_BYTES - c * px), px, size);
            }
        } else if (method == 2 || method == 8) {
            ok = texInflateHuffman(planes, TEX_PLANE_BYTES, px * channels, size);
        } else {
            ok = texInflateRle(planes, TEX_PLANE_BYTES, px * channels);
        }
        if (!ok) return 0;
        if (method >= 8) texBlur(planes, width, height * channels, predictor, size);
        // Alpha goes into the fourth plane whatever the channel count: a 32x32 IA4 image has
        // intensity at 0 and alpha at 3,072. It is read after the blur, which covers only the
        // colour planes.
        if (alpha) texReadAlphaBits(planes + 3 * px, px);
        return texChannelsToPixels(planes, width, height, out, format);
    }
    case 5:
    case 6:
    case 7: {
        const s32 n = texBuildLookup(lut, (s32)g_TexFormatBitsPerPixel[format]);
        *colours = n;
        if (n < 1) return 0;
        // Method 5 writes pixels while reading the stream; methods 6 and 7 first unpack all
        // indices into the scratch buffer.
        if (method == 5) return texInflateLookup(width, height, out, lut, n, format);
        const s32 ok = method == 6 ? texInflateHuffman(indices, sizeof indices, px, n)
                                   : texInflateRle(indices, sizeof indices, px);
        if (!ok) return 0;
        // Run-length indices come as bytes or 16-bit values by their own
        // width; the table is read by the colour count.
        return texInflateLookupFromBuffer(indices, width, height, out, lut, n, format);
    }
    default: return 0; // methods 10 to 15 are not defined
    }
}

s32 texInflateNonZlib(const u8 *body, const u8 *bodyEnd, u8 *out, u32 outCap, s32 explicitLods, s32 n, tex *t) {
    texcacheitem item;
    const s32 recording = texFamilyStart(body, bodyEnd, explicitLods, n, t, &item);
    const s32 texnum = g_TexNumToLoad;
    const s32 stored = explicitLods && n > 0 ? n : 1;

    u32 total = 0;
    s32 format = 0, width = 0, height = 0, lastStart = 0;
    for (s32 i = 0; i < stored; i++) {
        // Each stored level has its own 24-bit header, so format and method may differ between
        // levels. The tex record describes the first one.
        format = (s32)texReadBits(4);
        width = (s32)texReadBits(8);
        height = (s32)texReadBits(8);
        const s32 method = (s32)texReadBits(4);
        texDumpInfo(texnum, i, format, width, height, method);
        // Formats above 8 have no own coding.
        if (format > TEXFORMAT_I4 || texBitsOverrun()) return 0;
        if (i == 0) {
            texFillRecord(t, format, width, height);
        } else if (recording) {
            texLodNote(&item, i, width, height);
        }
        if (width * height > TEX_MAX_TEXELS) return 0;
        const u32 bytes = texLevelBytes(format, width, height);
        if (total + bytes > outCap) return 0;
        s32 colours = 0;
        const s32 got = texDecodeLevel(method, format, width, height, out + total, &colours);
        if (got <= 0 || texBitsOverrun()) return 0;
        if (i == 0) portHwTexInfo(format, width, height, method, method >= 5 && method <= 7 ? colours : 0, n);
        lastStart = (s32)total;
        // Advances by the computed level size, the same figure the capacity check used; the
        // decoder's own count only signals success.
        total += bytes;
        texSkipToNextByte();
    }
    if (recording) texLodRecordFinish(&item, texnum);

    if (!explicitLods && n > 1) {
        s32 w = width, h = height;
        for (s32 lvl = 1; lvl < n; lvl++) {
            const s32 w2 = (w + 1) / 2, h2 = (h + 1) / 2;
            const u32 bytes = texLevelBytes(format, w2, h2);
            // Unlike the DEFLATE family, lack of room here fails the whole texture, so maxlod
            // stays as set at the start. An RGBA16 image of 32x32 with n at 3 needs 2,048 + 512 +
            // 128 = 2,688 bytes.
            if (total + bytes > outCap) return 0;
            // Shrinks the level just written, so lastStart, w and h must move on together after
            // the call.
            texShrinkNonPaletted(out + lastStart, out + total, w, h, format);
            lastStart = (s32)total;
            total += bytes;
            w = w2;
            h = h2;
        }
    }
    return (s32)total;
}
