// Texture import: a tile's bytes found in texture memory are looked up in the
// texture cache and, on a miss, converted to 32-bit RGBA texels (bytes R, G,
// B, A), wrapped or cropped by the tile's masks and uploaded.
#include "gfx/gfx_tex.h"

#include "gfx/gfx_dl.h"
#include "gfx/gfx_opengl.h"

#include "port_crash.h"
#include "port_env.h"
#include "port_mem.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Carries one import from tile state to device texture. import_texture resolves the tile's bytes,
// builds the key and binds it, and on a miss calls gfx_tex_convert, which picks a converter by
// format and size. The converters write into tex_upload_buffer, which they share, so one import
// has to finish before the next starts. Those that address texels by the masks upload directly;
// the others go through qv_upload_masked, which fits the picture to the tile's masks. The
// qv_dbg_import values must be set before the conversion, because the masking step and the failure
// report read the address from them.
uint8_t *tex_upload_buffer;
uint64_t tex_upload_capacity;
static uint8_t *sWrapBuf;
static uint64_t sWrapCap;

#define MAX_UPLOAD_BYTES 0x7FFFFFFFull

// Addresses a trace message was written for, so each is written once.
struct TraceSeen {
    const void *addr[256];
    uint32_t n;
    // Answers true at the first sight of an address. Once 256 are held, further new addresses are
    // no longer stored and answer true each time.
    bool first(const void *a) {
        for (uint32_t i = 0; i < n; i++)
            if (addr[i] == a) return false;
        if (n < 256) addr[n++] = a;
        return true;
    }
};

static struct {
    bool read;
    bool noMaskWrap, noMaskCrop, trace, dumpJarn;
    int64_t slowUs; // 0: off
    char dumpAddr[32];
    // Lines written in the run.
    uint32_t noMemLines, degenerateLines, slowLines, jarnLines;
    TraceSeen wrap, wide, crop;
} sSw;

static void readSwitches(void) {
    if (sSw.read) return;
    sSw.read = true;
    sSw.noMaskWrap = portEnvOn("QV_NOMASKWRAP");
    sSw.noMaskCrop = portEnvOn("QV_NOMASKCROP");
    sSw.trace = portEnvOn("QV_TRACE_TEX");
    sSw.dumpJarn = portEnvOn("QV_DUMP_JARN");
    const char *s = portEnvGet("QV_SLOWUPLOADMS");
    // Unset or empty means 5 ms. A setting of 12 gives 12000 microseconds; zero, a negative number
    // or plain text switches the log off.
    long ms = (s && s[0]) ? strtol(s, nullptr, 10) : 5;
    sSw.slowUs = ms > 0 ? (int64_t)ms * 1000 : 0;
    const char *d = portEnvGet("QV_TEXDUMP_ADDR");
    if (d) {
        size_t i = 0;
        // Lowercased because dumpCi8 compares it with lowercase hex digits; input past 31
        // characters is cut off.
        for (; d[i] && i < sizeof sSw.dumpAddr - 1; i++)
            sSw.dumpAddr[i] = (char)tolower((unsigned char)d[i]);
        sSw.dumpAddr[i] = 0;
    }
}

// Frees the wrap buffer only; tex_upload_buffer and its capacity carry over to the next test.
void gfx_texconv_reset_for_test(void) {
    free(sWrapBuf);
    sWrapBuf = nullptr;
    sWrapCap = 0;
    sSw = {};
}

// --- Buffers ------------------------------------------------------------------------------

// Grows buf to at least bytes (exact reallocation); false when it cannot.
static bool grow(uint8_t *&buf, uint64_t &cap, uint64_t bytes) {
    if (cap >= bytes) return true;
    if (bytes > MAX_UPLOAD_BYTES) return false;
    void *p = realloc(buf, (size_t)bytes);
    // A failed realloc leaves the old block valid, so buf and cap keep their values and a later,
    // smaller request still succeeds.
    if (!p) return false;
    buf = (uint8_t *)p;
    cap = bytes;
    return true;
}

bool qv_tex_upload_reserve(uint64_t texels) {
    readSwitches();
    // An empty texture still reserves one texel, so the buffer is not null after a success.
    uint64_t bytes = texels ? texels * 4u : 4u;
    // Testing the texel count first catches counts so large that the multiplication by 4 could
    // have wrapped to a small number of bytes.
    if (texels > MAX_UPLOAD_BYTES || !grow(tex_upload_buffer, tex_upload_capacity, bytes)) {
        if (sSw.noMemLines < 8) {
            sSw.noMemLines++;
            fprintf(stderr, "qv: gfx: no memory for a %llu-texel texture upload - skipped\n",
                    (unsigned long long)texels);
        }
        return false;
    }
    return true;
}

// --- Texel rules ----------------------------------------------------------------------------

static inline uint16_t rd16(const uint8_t *p) {
    uint16_t v;
    // The copy allows odd addresses. The value is read in the host's byte order.
    memcpy(&v, p, 2);
    return v;
}

static inline uint8_t c5(uint32_t c) {
    // Stretches 0..31 to 0..255, rounding down: 31 gives 255 and 16 gives 131.
    return (uint8_t)(c * 255u / 31u);
}

static inline void put(uint8_t *o, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    o[0] = r, o[1] = g, o[2] = b, o[3] = a;
}

// Five bits each of red, green and blue from the top, then one alpha bit: 0xF801 becomes 255, 0, 0
// with alpha 255.
static inline void rgba5551(uint16_t v, uint8_t *o) {
    put(o, c5((v >> 11) & 31u), c5((v >> 6) & 31u), c5((v >> 1) & 31u), (v & 1u) ? 255 : 0);
}

static inline void paletteEntry(uint16_t e, uint8_t *o) {
    // In this palette format the high byte is the grey level and the low byte the alpha, so 0x80FF
    // is grey 128, opaque. Other values of palette_fmt read the entry as 5-5-5-1 colour.
    if (rdp.palette_fmt == 0xC000u)
        put(o, (uint8_t)(e >> 8), (uint8_t)(e >> 8), (uint8_t)(e >> 8), (uint8_t)e);
    else
        rgba5551(e, o);
}

// --- Masks ----------------------------------------------------------------------------------

bool qv_maskwrap_tile(int tile, uint32_t width) {
    readSwitches();
    const TextureTile &t = rdp.texture_tile[tile & 7];
    // Wrapping needs a mask in both directions and a decoded row shorter than the mask: width 48
    // with masks 6 qualifies, since 48 < 64.
    return !sSw.noMaskWrap && t.masks != 0 && t.maskt != 0 && (uint64_t)width < (1ull << t.masks);
}

// Uploads the picture enlarged to the masks, cropped to them, or as it is. Cropping packs the rows
// inside rgba itself, so the caller cannot count on its contents afterwards.
void qv_upload_masked(uint8_t *rgba, uint32_t width, uint32_t height, int tile) {
    readSwitches();
    const TextureTile &t = rdp.texture_tile[tile & 7];
    const void *addr = qv_dbg_import_addr;
    // The number is for the trace lines only; the look-up walks the pools.
    int num = sSw.trace ? qv_texnum_of(addr) : -1;
    if (qv_maskwrap_tile(tile, width) && width != 0 && height != 0) {
        uint64_t mw = 1ull << t.masks, mh = 1ull << t.maskt;
        // If the buffer cannot grow, control falls through to the plain upload at the end, with
        // the decoded size unchanged.
        if (grow(sWrapBuf, sWrapCap, mw * mh * 4u)) {
            // A row shorter than the mask runs on into the next row, as
            // texture memory is addressed.
            uint64_t total = (uint64_t)width * height;
            // With width 48 and a mask width of 64, x = 50 in row 0 reads texel 50, which is
            // column 2 of decoded row 1. The modulo starts over at the first texel when the data
            // runs out.
            for (uint64_t y = 0; y < mh; y++)
                for (uint64_t x = 0; x < mw; x++)
                    memcpy(sWrapBuf + (y * mw + x) * 4u, rgba + ((y * width + x) % total) * 4u, 4);
            if (sSw.trace && sSw.wrap.first(addr))
                fprintf(stderr, "tex: MASKWRAP num=%d fmt=%d siz=%d decoded=%ux%u -> %ux%u line=%u addr=%p\n",
                        num, t.fmt, t.siz, width, height, (uint32_t)mw, (uint32_t)mh, t.line_size_bytes,
                        addr);
            gfx_rapi->upload_texture(sWrapBuf, (uint32_t)mw, (uint32_t)mh);
            return;
        }
    } else if (!sSw.noMaskCrop) {
        uint32_t w = width, h = height;
        // A width of 48 with masks 5 is cut to 32. The comparison shifts a 64-bit one, so the
        // 32-bit shift after it runs only when the result is known to fit.
        if (t.masks != 0 && (1ull << t.masks) < w) w = 1u << t.masks;
        if (t.maskt != 0 && (1ull << t.maskt) < h) h = 1u << t.maskt;
        if (sSw.trace && t.masks != 0 && (1ull << t.masks) > width && sSw.wide.first(addr))
            fprintf(stderr,
                    "tex: MASKWIDE num=%d fmt=%d siz=%d decoded=%ux%u masks=%d maskt=%d line=%u addr=%p\n",
                    num, t.fmt, t.siz, width, height, t.masks, t.maskt, t.line_size_bytes, addr);
        // Row 0 is already in place, hence the start at 1. Going upwards, each row lands at or
        // before its source, so no row is overwritten before it is moved; memmove covers a row
        // that overlaps itself. Cropping the height alone moves nothing.
        if (w != width || h != height) {
            if (w != width)
                for (uint32_t y = 1; y < h; y++)
                    memmove(rgba + (size_t)y * w * 4u, rgba + (size_t)y * width * 4u, (size_t)w * 4u);
            if (sSw.trace && sSw.crop.first(addr))
                fprintf(
                    stderr,
                    "tex: MASKCROP num=%d fmt=%d siz=%d decoded=%ux%u -> %ux%u (masks=%d maskt=%d) addr=%p\n",
                    num, t.fmt, t.siz, width, height, w, h, t.masks, t.maskt, addr);
            width = w;
            height = h;
        }
    }
    gfx_rapi->upload_texture(rgba, width, height);
}

// --- Conversions ----------------------------------------------------------------------------

typedef struct ConvIn {
    int tile;
    const TextureTile *t;
    const LoadedTexture *lt;
    const uint8_t *src;
    // Row length from the tile and byte count from the load. import_texture turns away a zero in
    // either, which matters because the converters divide by line.
    uint32_t line, size;
} ConvIn;

// The converters that call this read their rows back to back, which fits only a load as wide as
// its image. ci8 steps by the full image line instead and does without the check.
static void checkLines(const ConvIn &c) {
    if (c.lt->full_image_line_size_bytes != c.lt->line_size_bytes)
        gfx_assert_line("full_image_line_size_bytes == line_size_bytes", __LINE__);
}

static void rgba32(const ConvIn &c) {
    checkLines(c);
    // The reservation rounds up while the loop below converts whole texels only, so up to three
    // odd bytes at the end are ignored.
    if (!qv_tex_upload_reserve((c.size + 3u) / 4u)) return;
    uint8_t *o = tex_upload_buffer;
    for (uint32_t i = 0; i + 4u <= c.size; i += 4u)
        put(o + i, c.src[i + 3], c.src[i + 2], c.src[i + 1], c.src[i]);
    qv_upload_masked(o, c.line / 2u, c.size / 2u / c.line, c.tile);
}

// The value at byte (y * line + 2x) mod size of a tile repeating by its masks.
static inline uint32_t maskedOffset(const ConvIn &c, uint64_t x, uint64_t y) {
    return (uint32_t)((y * c.line + 2u * x) % (c.size & ~1u));
}

static void dumpJarn(const ConvIn &c, uint32_t w, uint32_t h) {
    if (!sSw.dumpJarn || sSw.jarnLines >= 4) return;
    sSw.jarnLines++;
    fprintf(stderr, "tex: rgba16 MASK import %ux%u line=%u size=%u addr=%p texels:", w, h, c.line, c.size,
            (const void *)c.src);
    uint64_t n = (uint64_t)w * h;
    // Samples every 37th texel, eight at most, and reads them the way the conversion does, so the
    // output shows the wrapped picture.
    for (uint64_t k = 0; k < 8 && k * 37u < n; k++) {
        uint64_t i = k * 37u;
        uint16_t v = rd16(c.src + maskedOffset(c, i % w, i / w));
        fprintf(stderr, " %04x(r%d,g%d,b%d)", v, (v >> 11) & 31, (v >> 6) & 31, (v >> 1) & 31);
    }
    fputc('\n', stderr);
}

static void rgba16(const ConvIn &c) {
    const TextureTile &t = *c.t;
    checkLines(c);
    // Taken when the tile's line is not exactly the mask width in bytes: masks 5 means 64 bytes,
    // so a line of 80 is rebuilt as a picture 32 wide. The result already has the size of the
    // masks and skips qv_upload_masked.
    if (t.masks != 0 && t.maskt != 0 && c.size > 1 && c.line != 2u << t.masks) {
        uint64_t w = 1ull << t.masks, h = 1ull << t.maskt;
        if (!qv_tex_upload_reserve(w * h)) return;
        for (uint64_t y = 0; y < h; y++)
            for (uint64_t x = 0; x < w; x++)
                rgba5551(rd16(c.src + maskedOffset(c, x, y)), tex_upload_buffer + (y * w + x) * 4u);
        dumpJarn(c, (uint32_t)w, (uint32_t)h);
        gfx_rapi->upload_texture(tex_upload_buffer, (uint32_t)w, (uint32_t)h);
        return;
    }
    if (!qv_tex_upload_reserve(c.size / 2u)) return;
    for (uint32_t i = 0; i < c.size / 2u; i++)
        rgba5551(rd16(c.src + 2u * i), tex_upload_buffer + 4u * i);
    qv_upload_masked(tex_upload_buffer, c.line / 2u, c.size / c.line, c.tile);
}

// 16-bit texels read through the palette by their first byte.
static void rgba16Palette(const ConvIn &c) {
    const TextureTile &t = *c.t;
    checkLines(c);
    uint64_t w = c.line / 2u, h = c.size / c.line;
    // Without masks, or when the line matches them, the size comes from the line; otherwise the
    // masks decide, as in rgba16.
    if (t.masks != 0 && t.maskt != 0 && (2ull << t.masks) != c.line) w = 1ull << t.masks, h = 1ull << t.maskt;
    // Less than one texel per row, less than one full row or less than one texel in total leaves
    // nothing to show, and would also break the modulo in maskedOffset.
    if (w == 0 || c.size < c.line || c.size <= 1) return;
    if (!qv_tex_upload_reserve(w * h)) return;
    for (uint64_t y = 0; y < h; y++)
        for (uint64_t x = 0; x < w; x++)
            paletteEntry(rdp.palette[c.src[maskedOffset(c, x, y)]], tex_upload_buffer + (y * w + x) * 4u);
    gfx_rapi->upload_texture(tex_upload_buffer, (uint32_t)w, (uint32_t)h);
}

// Bytes per row the palette formats upload.
static uint32_t scaledLine(const ConvIn &c) {
    // A scale of zero or below counts as 1. The product is cut to whole bytes, so a small scale
    // can give 0, which the callers must turn away before dividing by it.
    float s = c.lt->raw_tex_metadata.h_byte_scale;
    return (uint32_t)(c.line * (s > 0.0f ? s : 1.0f));
}

static void ci4(const ConvIn &c) {
    checkLines(c);
    uint32_t w = scaledLine(c);
    if (w == 0 || !qv_tex_upload_reserve((uint64_t)c.size * 2u)) return;
    // Each 4-bit palette spans 16 entries: palette 3 covers 48 to 63. The high half of a byte is
    // the left texel.
    uint32_t pal = (c.t->palette & 15u) * 16u;
    for (uint32_t i = 0; i < c.size; i++) {
        paletteEntry(rdp.palette[pal + (c.src[i] >> 4)], tex_upload_buffer + 8u * i);
        paletteEntry(rdp.palette[pal + (c.src[i] & 15u)], tex_upload_buffer + 8u * i + 4u);
    }
    // w is in bytes and a byte holds two texels, so the width doubles while the row count still
    // comes from bytes.
    qv_upload_masked(tex_upload_buffer, 2u * w, c.size / w, c.tile);
}

static void dumpCi8(const ConvIn &c, uint32_t w, uint32_t h) {
    // The setting matches as a substring of the address in hex, so a few digits are enough to pick
    // several textures. The file holds bare RGBA texels without a header; its name carries the
    // size.
    if (!sSw.dumpAddr[0]) return;
    char hex[32];
    snprintf(hex, sizeof hex, "%08lx", (unsigned long)(uintptr_t)c.src);
    if (!strstr(hex, sSw.dumpAddr)) return;
    char name[96];
    snprintf(name, sizeof name, "texgl_%p_%ux%u.bin", (const void *)c.src, w, h);
    FILE *f = fopen(name, "wb");
    if (!f) return;
    fwrite(tex_upload_buffer, 4, (size_t)w * h, f);
    fclose(f);
    fprintf(stderr, "texgl: dumped %s (pal[0..3]=%04x %04x %04x %04x)\n", name, rdp.palette[0],
            rdp.palette[1], rdp.palette[2], rdp.palette[3]);
}

static void skipDegenerate(int tile, int fmt, int siz) {
    // Counts each skipped import but prints the first one alone.
    if (sSw.degenerateLines++ == 0)
        fprintf(stderr, "gfx: skipping degenerate texture import (tile %d, fmt %d siz %d line 0)\n", tile,
                fmt, siz);
}

static void ci8(const ConvIn &c) {
    // rowBytes are taken from each row while stride moves the source on, so a tile cut out of a
    // wider image is gathered into packed rows.
    uint32_t rowBytes = c.lt->line_size_bytes, stride = c.lt->full_image_line_size_bytes;
    uint32_t w = scaledLine(c);
    // A tile line that disagrees with its load copies nothing per row.
    if (rowBytes == 0 || w == 0) {
        skipDegenerate(c.tile, c.t->fmt, c.t->siz);
        return;
    }
    // The loop writes whole rows and may run past size by part of one. With size 100 and rows of
    // 32 it writes 128 texels, within the 132 reserved.
    if (!qv_tex_upload_reserve((uint64_t)c.size + rowBytes)) return;
    uint8_t *o = tex_upload_buffer;
    uint32_t written = 0;
    for (uint32_t row = 0; written < c.size; row++) {
        const uint8_t *s = c.src + (size_t)row * stride;
        for (uint32_t i = 0; i < rowBytes; i++)
            paletteEntry(rdp.palette[s[i]], o + 4u * (written + i));
        written += rowBytes;
    }
    dumpCi8(c, w, c.size / w);
    qv_upload_masked(o, w, c.size / w, c.tile);
}

static void ia4(const ConvIn &c) {
    checkLines(c);
    if (!qv_tex_upload_reserve((uint64_t)c.size * 2u)) return;
    for (uint32_t i = 0; i < c.size; i++) {
        for (int k = 0; k < 2; k++) {
            uint32_t n = k == 0 ? c.src[i] >> 4 : c.src[i] & 15u;
            // Three bits of grey and one of alpha: the steps of 36 make the brightest value 252,
            // not 255. A nibble of 8 gives grey 144, fully transparent.
            uint8_t v = (uint8_t)(((n >> 1) & 7u) * 36u);
            put(tex_upload_buffer + 8u * i + 4u * k, v, v, v, (n & 1u) ? 255 : 0);
        }
    }
    qv_upload_masked(tex_upload_buffer, c.line * 2u, c.size / c.line, c.tile);
}

static void ia8(const ConvIn &c) {
    checkLines(c);
    if (!qv_tex_upload_reserve(c.size)) return;
    for (uint32_t i = 0; i < c.size; i++) {
        // Multiplying by 17 repeats the nibble, so 15 becomes 255: byte 0xA3 gives grey 170 and
        // alpha 51.
        uint8_t v = (uint8_t)((c.src[i] >> 4) * 17u);
        put(tex_upload_buffer + 4u * i, v, v, v, (uint8_t)((c.src[i] & 15u) * 17u));
    }
    qv_upload_masked(tex_upload_buffer, c.line, c.size / c.line, c.tile);
}

static void ia16(const ConvIn &c) {
    checkLines(c);
    if (!qv_tex_upload_reserve(c.size / 2u)) return;
    for (uint32_t i = 0; i < c.size / 2u; i++) {
        uint16_t v = rd16(c.src + 2u * i);
        // Grey is the high byte of the value and alpha the low one, as in the palette entries of
        // that kind.
        uint8_t l = (uint8_t)(v >> 8);
        put(tex_upload_buffer + 4u * i, l, l, l, (uint8_t)v);
    }
    qv_upload_masked(tex_upload_buffer, c.line / 2u, c.size / c.line, c.tile);
}

static void i4(const ConvIn &c) {
    checkLines(c);
    if (!qv_tex_upload_reserve((uint64_t)c.size * 2u)) return;
    for (uint32_t i = 0; i < c.size; i++) {
        uint8_t hi = (uint8_t)((c.src[i] >> 4) * 17u), lo = (uint8_t)((c.src[i] & 15u) * 17u);
        // The intensity also serves as alpha, so black texels come out fully transparent.
        put(tex_upload_buffer + 8u * i, hi, hi, hi, hi);
        put(tex_upload_buffer + 8u * i + 4u, lo, lo, lo, lo);
    }
    qv_upload_masked(tex_upload_buffer, c.line * 2u, c.size / c.line, c.tile);
}

static void i8(const ConvIn &c) {
    checkLines(c);
    if (!qv_tex_upload_reserve(c.size)) return;
    for (uint32_t i = 0; i < c.size; i++)
        put(tex_upload_buffer + 4u * i, c.src[i], c.src[i], c.src[i], c.src[i]);
    qv_upload_masked(tex_upload_buffer, c.line, c.size / c.line, c.tile);
}

void gfx_tex_convert(int tile) {
    readSwitches();
    const TextureTile &t = rdp.texture_tile[tile & 7];
    const LoadedTexture &lt = rdp.loaded_texture[t.tmem % GFX_TMEM_WORDS];
    ConvIn c = {tile, &t, &lt, lt.addr, t.line_size_bytes, lt.size_bytes};
    bool lut = rdp.palette_fmt != 0;
    // The cases have no break: each ends in a return or in sysFatalError, and the switch relies on
    // the latter not coming back. RGBA of 4 or 8 bits does not arrive through gfx_dp_set_tile,
    // which stores such tiles as CI.
    switch (t.fmt) {
    case 0: // RGBA
        if (t.siz == 2) return lut ? rgba16Palette(c) : rgba16(c);
        if (t.siz == 3) return rgba32(c);
        sysFatalError("Bad size for RGBA texture in tile %d: %02x", tile, t.siz);
    case 2: // CI, read as intensities without a palette
        if (t.siz == 0) return lut ? ci4(c) : i4(c);
        if (t.siz == 1) return lut ? ci8(c) : i8(c);
        sysFatalError("Bad size for CI texture in tile %d: %02x", tile, t.siz);
    case 3: // IA
        if (t.siz == 0) return ia4(c);
        if (t.siz == 1) return ia8(c);
        if (t.siz == 2) return ia16(c);
        sysFatalError("Bad size for IA texture in tile %d: %02x", tile, t.siz);
    case 4: // I
        if (t.siz == 0) return i4(c);
        if (t.siz == 1) return i8(c);
        sysFatalError("Bad size for I texture in tile %d: %02x", tile, t.siz);
    default:
        sysFatalError("Bad texture format in tile %d: %02x %02x", tile, t.fmt, t.siz);
    }
}

// --- The import -----------------------------------------------------------------------------

static void traceLine(int slot, int tile) {
    const TextureTile &t = rdp.texture_tile[tile & 7];
    const LoadedTexture &lt = rdp.loaded_texture[t.tmem % GFX_TMEM_WORDS];
    QvTexRec r = qv_texrec_of(lt.addr);
    fprintf(
        stderr,
        "tex: import slot=%d tile=%d fmt=%d siz=%d tmem=%d line=%u size=%u addr=%p num=%d rec=%dx%d lods=%d "
        "rfmt=%d rdepth=%d lut=%d off=%d lod=%d ldtmem=%d ldaddr=%p first=%d det=%d h=%d\n",
        slot, tile, t.fmt, t.siz, t.tmem, t.line_size_bytes, lt.size_bytes, (const void *)lt.addr, r.num,
        r.width, r.height, r.lods, r.fmt, r.depth, r.lut, r.off, rdp.tex_lod ? 1 : 0,
        rdp.texture_to_load.tmem, (const void *)rdp.texture_to_load.addr, rdp.first_tile_index,
        rdp.tex_detail ? 1 : 0, t.height);
}

void import_texture(int slot, int tile) {
    readSwitches();
    tile &= 7;
    const TextureTile &t = rdp.texture_tile[tile];
    const LoadedTexture &lt = rdp.loaded_texture[t.tmem % GFX_TMEM_WORDS];
    bool composite = false;
    // Has to run before the key is built: it may replace the address, line and size in lt and set
    // the composite hash, and the key takes its values from there.
    gfx_tex_resolve(tile, &composite);
    if (sSw.trace) traceLine(slot, tile);
    if (!lt.addr) return;
    // Converting would divide by a line of zero. Returning before the bind also keeps an entry
    // without a picture out of the cache.
    if (t.line_size_bytes == 0 || lt.size_bytes == 0) {
        skipDegenerate(tile, t.fmt, t.siz);
        return;
    }
    TextureCacheKey key = gfx_texcache_key(tile, composite);
    // False means the slot already holds the finished texture, so nothing is converted.
    if (!gfx_texcache_bind(slot, &key)) return;

    qv_dbg_import_addr = lt.addr;
    qv_dbg_import_fmt = t.fmt;
    qv_dbg_import_siz = t.siz;
    qv_dbg_import_tile = tile;
    qv_dbg_import_tmem = t.tmem;
    qv_dbg_import_palsum = key.palette_sum;
    // Cleared so that qv_slow_upload_log can tell an import that reached the device from one that
    // stopped during decoding.
    g_GfxUpW = g_GfxUpH = 0;
    g_GfxUpDrainUs = g_GfxUpTexUs = g_GfxUpMipUs = g_GfxUpErrUs = 0;
    uint64_t t0 = portProfNow();
    gfx_tex_convert(tile);
    // Taken before the failure handling, so that its printing and flushing do not count as upload
    // time.
    uint64_t us = portProfNow() - t0;
    gfx_texcache_after_upload(slot, tile);
    portHitchNote(4, us);
    qv_slow_upload_log(us, t.fmt, t.siz);
}

// A microsecond count as whole milliseconds and tenths.
#define MS(us) (unsigned long long)((us) / 1000u), (unsigned long long)((us) % 1000u / 100u)

void qv_slow_upload_log(uint64_t elapsedUs, int fmt, int siz) {
    readSwitches();
    // At most 200 lines are written in a run.
    if (sSw.slowUs == 0 || elapsedUs < (uint64_t)sSw.slowUs || sSw.slowLines >= 200) return;
    sSw.slowLines++;
    const char *evicted = qv_up_evicted ? " | evicted a node" : "";
    const char *recycled = qv_up_recycled ? " | reused a freed id" : "";
    if (g_GfxUpW == 0 && g_GfxUpH == 0) {
        // MS supplies two arguments, one for each half of the %llu.%llu pair: 12345 microseconds
        // print as 12.3.
        printf("qv: slow upload: %llu.%llu ms, no GL upload (decode only) fmt %u siz %u%s%s\n", MS(elapsedUs),
               (unsigned)fmt, (unsigned)siz, evicted, recycled);
        return;
    }
    uint64_t device = g_GfxUpDrainUs + g_GfxUpTexUs + g_GfxUpMipUs + g_GfxUpErrUs;
    // The remainder after the device's steps is put down to decoding. The timers are separate and
    // may add up to more than the total, in which case an unsigned subtraction would wrap, so it
    // is held at 0.
    uint64_t decode = elapsedUs > device ? elapsedUs - device : 0;
    printf("qv: slow upload: %llu.%llu ms %ux%u fmt %u siz %u | decode %llu.%llu drain-geterror %llu.%llu "
           "teximage "
           "%llu.%llu mips %llu.%llu geterror %llu.%llu | cache %u/%u%s%s\n",
           MS(elapsedUs), g_GfxUpW, g_GfxUpH, (unsigned)fmt, (unsigned)siz, MS(decode), MS(g_GfxUpDrainUs),
           MS(g_GfxUpTexUs), MS(g_GfxUpMipUs), MS(g_GfxUpErrUs), gfx_texture_cache_count(),
           (unsigned)GFX_TEXTURE_CACHE_CAPACITY, evicted, recycled);
}
