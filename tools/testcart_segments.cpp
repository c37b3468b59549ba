// The 31 fixed segments of the cartridge and the contents the builder gives
// them. Segments whose format no test needs yet stay zero-filled; a later
// asset is one function here.
#include "testcart_title.h"
#include "testcart.h"
#include "testcart_anims.h"
#include "testcart_banks.h"
#include "testcart_music.h"

#include <string.h>

// ---- fonts ----
// A font: a 13 x 13 kerning table (s32), 94 glyph records (index, baseline,
// height, width, kerning class, pixel offset; s32 each) for the codes 33 to
// 126, then the glyph bitmaps: 8-bit intensity-alpha texels, rows padded to a
// multiple of 8 bytes (padding 0xEE).
#define TC_FONT_KERNING 169
#define TC_FONT_GLYPHS 94
#define TC_FONT_HEADER_WORDS (TC_FONT_KERNING + TC_FONT_GLYPHS * 6) /* 733 */

static void tcBuildFont(uint8_t *out, uint32_t size, int width, int height) {
    for (int k = 0; k < TC_FONT_KERNING; k++) {
        int row = k / 13, col = k % 13;
        tcPut32(out + k * 4, (row + col) % 3 == 0 ? 1 : 0);
    }
    uint32_t stride = (uint32_t)(width + 7) & 0xF8u;
    uint32_t pix = TC_FONT_HEADER_WORDS * 4;
    for (int g = 0; g < TC_FONT_GLYPHS; g++) {
        uint8_t *rec = out + (TC_FONT_KERNING + g * 6) * 4;
        uint32_t glyphBytes = stride * (uint32_t)height;
        if (pix + glyphBytes > size) break; // a caller sizing error; the rest stay zero
        tcPut32(rec + 0, (uint32_t)g);
        tcPut32(rec + 4, (uint32_t)(g % 3 == 0 ? 1 : 0));
        tcPut32(rec + 8, (uint32_t)height);
        tcPut32(rec + 12, (uint32_t)width);
        tcPut32(rec + 16, (uint32_t)(g % 13));
        tcPut32(rec + 20, pix);
        // A framed box with the character code's bits across its middle row;
        // the row padding holds 0xEE, which the loader must clear.
        memset(out + pix, 0xEE, glyphBytes);
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
                bool bit = y == height / 2 && x >= 1 && x <= 7 && ((g + 33) >> (x - 1) & 1);
                out[pix + (uint32_t)y * stride + (uint32_t)x] = edge || bit ? 0xFF : 0x00;
            }
        }
        pix += glyphBytes;
    }
}

static void tcBuildFontGothic(uint8_t *out, uint32_t size) { tcBuildFont(out, size, 6, 8); }
static void tcBuildFontZurich(uint8_t *out, uint32_t size) { tcBuildFont(out, size, 8, 11); }

// The font display list: 24 commands, pipe syncs ended by end-of-list.
static void tcBuildFontDl(uint8_t *out, uint32_t size) {
    uint32_t n = size / 8;
    for (uint32_t i = 0; i + 1 < n; i++) tcPut32(out + i * 8, 0xE7000000u);
    tcPut32(out + (n - 1) * 8, 0xB8000000u);
}

// Japanese and extra glyph bitmaps (4 bits per texel): a fixed pattern.
static void tcBuildGlyphBits(uint8_t *out, uint32_t size) {
    for (uint32_t i = 0; i < size; i++) out[i] = (uint8_t)((i & 8) ? 0x5A : 0xA5);
}

// ---- the developer's logo model ----
// Consecutive ranges of the 26,608-byte model, addressed as segment 2:
// display lists (kind 1), textures with four levels (kind 2), plain 16-bit
// textures (kind 3) and vertices (kind 4).
enum { TC_LOGO_RAW, TC_LOGO_DL, TC_LOGO_TEXLEVELS, TC_LOGO_TEX, TC_LOGO_VTX };

struct TcLogoRange {
    uint32_t start, end;
    int kind;
};

static const TcLogoRange kTcLogoRanges[] = {
    {0x0, 0x18, TC_LOGO_RAW},          {0x18, 0x20, TC_LOGO_DL},       {0x20, 0xAD8, TC_LOGO_TEXLEVELS},
    {0xAD8, 0xAE0, TC_LOGO_DL},        {0xAE0, 0x1598, TC_LOGO_TEXLEVELS}, {0x1598, 0x15A0, TC_LOGO_DL},
    {0x15A0, 0x2058, TC_LOGO_TEXLEVELS}, {0x2058, 0x2060, TC_LOGO_DL},   {0x2060, 0x2B18, TC_LOGO_TEXLEVELS},
    {0x2B18, 0x43E8, TC_LOGO_VTX},     {0x43E8, 0x4FE0, TC_LOGO_DL},    {0x4FE0, 0x4FE8, TC_LOGO_DL},
    {0x4FE8, 0x5FE8, TC_LOGO_TEX},     {0x5FE8, 0x5FF0, TC_LOGO_DL},    {0x5FF0, 0x67F0, TC_LOGO_TEX},
};

// Texture levels of a kind-2 range: offset, bytes per line, lines.
static const uint32_t kTcLogoLevels[4][3] = {{0, 64, 32}, {2048, 32, 16}, {2560, 16, 8}, {2688, 8, 4}};

#define TC_SEG2(ofs) (0x02000000u | (ofs))

static void tcDlCmd(uint8_t *&p, uint32_t w0, uint32_t w1) {
    tcPut32(p, w0);
    tcPut32(p + 4, w1);
    p += 8;
}

static void tcBuildLogoMainDl(uint8_t *start, uint8_t *end) {
    uint8_t *p = start;
    static const uint32_t texLevels[] = {0x20, 0xAE0, 0x15A0, 0x2060};
    uint32_t vtx = 0x2B18;
    for (uint32_t tex : texLevels) {
        tcDlCmd(p, 0xFD100000u | 31, TC_SEG2(tex));             // set texture image, 16-bit, 32 wide
        tcDlCmd(p, 0x04F00100u, TC_SEG2(vtx));                  // 16 vertices
        tcDlCmd(p, 0xBF000000u, (0u << 16) | (10u << 8) | 20u); // triangle 0,1,2
        tcDlCmd(p, 0xBF000000u, (0u << 16) | (20u << 8) | 30u); // triangle 0,2,3
        vtx += 16 * 16;
    }
    tcDlCmd(p, 0xFD100000u | 63, TC_SEG2(0x4FE8));
    tcDlCmd(p, 0xFD100000u | 63, TC_SEG2(0x5FF0));
    tcDlCmd(p, 0x06000000u, TC_SEG2(0x4FE0)); // call the small list that follows
    while (p + 8 < end) tcDlCmd(p, 0xE7000000u, 0);
    tcDlCmd(p, 0xB8000000u, 0);
}

static void tcBuildLogo(uint8_t *out, uint32_t) {
    for (const TcLogoRange &r : kTcLogoRanges) {
        uint8_t *s = out + r.start, *e = out + r.end;
        switch (r.kind) {
        case TC_LOGO_RAW:
            for (uint8_t *p = s; p < e; p++) *p = (uint8_t)(p - s);
            break;
        case TC_LOGO_DL:
            if (r.start == 0x43E8) {
                tcBuildLogoMainDl(s, e);
            } else {
                for (uint8_t *p = s; p + 8 < e;) tcDlCmd(p, 0xE7000000u, 0);
                tcPut32(e - 8, 0xB8000000u);
                tcPut32(e - 4, 0);
            }
            break;
        case TC_LOGO_TEXLEVELS:
            for (const uint32_t *lv : kTcLogoLevels) {
                uint8_t *base = s + lv[0];
                for (uint32_t line = 0; line < lv[2]; line++) {
                    uint8_t *row = base + line * lv[1];
                    for (uint32_t t = 0; t < lv[1] / 2; t++) tcPut16(row + t * 2, (line * 0x0842u + t * 0x0421u) | 1);
                    // Texture memory interleaves odd lines: their 4-byte halves
                    // of every 8-byte group are stored exchanged.
                    if (line & 1) {
                        for (uint32_t g = 0; g + 8 <= lv[1]; g += 8) {
                            uint8_t tmp[4];
                            memcpy(tmp, row + g, 4);
                            memcpy(row + g, row + g + 4, 4);
                            memcpy(row + g + 4, tmp, 4);
                        }
                    }
                }
            }
            break;
        case TC_LOGO_TEX:
            for (uint8_t *p = s; p + 2 <= e; p += 2) tcPut16(p, (uint32_t)((p - s) * 0x21) | 1);
            break;
        case TC_LOGO_VTX:
            for (uint8_t *p = s; p + 16 <= e; p += 16) {
                uint32_t v = (uint32_t)(p - s) / 16;
                tcPut16(p + 0, (v % 16) * 10);    // x
                tcPut16(p + 2, (v / 16) * 10);    // y
                tcPut16(p + 4, 0);                // z
                tcPut16(p + 6, 0);                // flag
                tcPut16(p + 8, (v % 2) * 1024);   // s
                tcPut16(p + 10, (v / 2 % 2) * 1024); // t
                tcPut32(p + 12, 0xFFFFFFFFu);     // colour
            }
            break;
        }
    }
}

// ---- demos ----
// A demo: a 232-byte header (seeds, stage, difficulty, pads per sample, save
// record, length in ticks, file size) and blocks {fields, samples, seed byte,
// check} each followed by its samples {stick x, stick y, buttons low, high}.
// Played through the stage loop, the generator draws once when the stage's
// player records are made and three times a tick for the players' order
// (nothing else draws on the test cartridge's stages), so block n's seed byte,
// checked as tick n starts, is the state's low byte after 1 + 3 (n - 1)
// draws from the header seed.
#define TC_DEMO_HEADER 232
#define TC_DEMO_SEED_HIGH 0x12345678u
#define TC_DEMO_SEED_LOW 0x42u
#define TC_DEMO_DRAWS_AT_LOAD 1
#define TC_DEMO_DRAWS_PER_TICK 3

// One step of the game's generator on a 64-bit state.
static void tcRandomStep(uint64_t *state) {
    uint64_t s = *state;
    uint64_t s1 = (((s << 63) >> 31) | ((s << 31) >> 32)) ^ ((s << 44) >> 32);
    *state = s1 ^ ((s1 >> 20) & 0xFFF);
}

static uint8_t tcDemoSeedAtTick(int tick) {
    uint64_t state = (uint64_t)TC_DEMO_SEED_HIGH << 32 | TC_DEMO_SEED_LOW;
    for (int i = 0; i < TC_DEMO_DRAWS_AT_LOAD + TC_DEMO_DRAWS_PER_TICK * (tick - 1); i++) tcRandomStep(&state);
    return (uint8_t)state;
}

enum TcDemoKind { TC_DEMO_VALID, TC_DEMO_BAD_CHECK, TC_DEMO_SEED_MISMATCH, TC_DEMO_HOSTILE, TC_DEMO_EMPTY };

struct TcDemoBlock {
    uint8_t fields, count;
    int8_t x, y;
    uint16_t buttons;
};

static uint32_t tcDemoBlock(uint8_t *p, const TcDemoBlock &b, uint32_t pads, uint8_t seed, int checkSkew) {
    uint32_t sum = b.fields + b.count + seed;
    uint8_t *s = p + 4;
    for (uint32_t i = 0; i < b.count; i++) {
        for (uint32_t pad = 0; pad < pads; pad++) {
            uint8_t bytes[4] = {(uint8_t)(b.x + (int)i), (uint8_t)(b.y - (int)pad), (uint8_t)b.buttons,
                                (uint8_t)(b.buttons >> 8)};
            for (uint8_t v : bytes) {
                *s++ = v;
                sum += v;
            }
        }
    }
    p[0] = b.fields;
    p[1] = b.count;
    p[2] = seed;
    p[3] = (uint8_t)(sum + (uint32_t)checkSkew);
    return (uint32_t)(s - p);
}

static void tcBuildDemo(uint8_t *out, uint32_t size, TcDemoKind kind) {
    uint32_t pads = kind == TC_DEMO_HOSTILE ? 7 : 2;
    tcPut32(out + 0, TC_DEMO_SEED_HIGH);
    tcPut32(out + 4, TC_DEMO_SEED_LOW);
    tcPut32(out + 8, 0x0BADCAFEu);
    tcPut32(out + 12, 0x00000007u);
    tcPut32(out + 16, 33);   // stage
    tcPut32(out + 20, 0);    // difficulty
    tcPut32(out + 24, pads); // pads per sample
    out[40] = 0x01;          // options, big-endian
    out[41] = 0x02;
    tcPut32(out + 124, 600); // ticks recorded
    tcPut32(out + 140, 1);   // players
    uint32_t at = TC_DEMO_HEADER;
    if (kind == TC_DEMO_HOSTILE) {
        // Blocks of 40 samples until the segment ends, and no terminator.
        while (at + 4 + 40 * pads * 4 <= size) at += tcDemoBlock(out + at, {1, 40, 5, 5, 0x8000}, pads, 0, 0);
        tcPut32(out + 128, size);
        return;
    }
    if (kind != TC_DEMO_EMPTY) {
        static const TcDemoBlock blocks[] = {
            {4, 0, 0, 0, 0},          // a tick without samples
            {2, 3, 10, -20, 0x0000},  // three samples
            {1, 1, 0, 0, 0x0000},
            {1, 2, 30, 40, 0x0010},
            {1, 1, 0, 0, 0x0000},
        };
        int n = 0;
        for (const TcDemoBlock &b : blocks) {
            n++;
            uint8_t seed = tcDemoSeedAtTick(n);
            if (kind == TC_DEMO_SEED_MISMATCH && n == 2) seed ^= 0xFF;
            at += tcDemoBlock(out + at, b, pads, seed, kind == TC_DEMO_BAD_CHECK && n == 3 ? 1 : 0);
        }
    }
    at += 4; // the terminator: four zero bytes
    tcPut32(out + 128, at);
}

static void tcBuildDemoValid(uint8_t *out, uint32_t size) { tcBuildDemo(out, size, TC_DEMO_VALID); }
static void tcBuildDemoBadCheck(uint8_t *out, uint32_t size) { tcBuildDemo(out, size, TC_DEMO_BAD_CHECK); }
static void tcBuildDemoSeedMismatch(uint8_t *out, uint32_t size) { tcBuildDemo(out, size, TC_DEMO_SEED_MISMATCH); }
static void tcBuildDemoHostile(uint8_t *out, uint32_t size) { tcBuildDemo(out, size, TC_DEMO_HOSTILE); }
static void tcBuildDemoEmpty(uint8_t *out, uint32_t size) { tcBuildDemo(out, size, TC_DEMO_EMPTY); }

const TcSegment kTcSegments[TC_SEG_COUNT] = {
    {"cdata", TC_CDATA_ROMOFS, TC_CDATA_SEGSIZE, nullptr}, // written by the code-data step
    {"fontdl", 0x117880, 192, tcBuildFontDl},
    {"jfontchardata", 0x117940, 46848, tcBuildGlyphBits},
    {"efontchardata", 0x123040, 6784, tcBuildGlyphBits},
    {"animation_entries", 0x124AC0, 1482432, tcBuildAnimEntries},
    {"animation_data", 0x28E980, 59360, tcBuildAnimData},
    {"Globalimagetable", 0x29D160, 2760, nullptr},
    {"vorlwarelogo", 0x29E560, 26608, tcBuildLogo},
    {"gunbarrel", 0x2A4D50, 107904, tcBuildBackdrop},
    {"redevi_Did_1", 0x2BF2D0, 20992, tcBuildDemoValid},
    {"ramrom_Dam_2", 0x2C44D0, 8144, tcBuildDemoBadCheck},
    {"ramrom_Facility_1", 0x2C64A0, 6832, tcBuildDemoSeedMismatch},
    {"ramrom_Facility_2", 0x2C7F50, 9184, tcBuildDemoHostile},
    {"ramrom_Facility_3", 0x2CA330, 7280, tcBuildDemoEmpty},
    {"ramrom_Runway_1", 0x2CBFA0, 10064, tcBuildDemoEmpty},
    {"ramrom_Runway_2", 0x2CE6F0, 10512, tcBuildDemoEmpty},
    {"ramrom_BunkerI_1", 0x2D1000, 13200, tcBuildDemoEmpty},
    {"ramrom_BunkerI_2", 0x2D4390, 21120, tcBuildDemoEmpty},
    {"ramrom_Silo_1", 0x2D9610, 8592, tcBuildDemoEmpty},
    {"ramrom_Silo_2", 0x2DB7A0, 8144, tcBuildDemoEmpty},
    {"ramrom_Frigate_1", 0x2DD770, 6576, tcBuildDemoEmpty},
    {"ramrom_Frigate_2", 0x2DF120, 13536, tcBuildDemoEmpty},
    {"ramrom_Train", 0x2E2600, 15856, tcBuildDemoEmpty},
    {"fontbankgothic", 0x2E63F0, 9392, tcBuildFontGothic},
    {"fontzurichbold", 0x2E88A0, 13632, tcBuildFontZurich},
    {"sfxctl", 0x2EBDE0, 23488, tcBuildSfxCtl},
    {"sfxtbl", 0x2F19A0, 797360, tcBuildSfxTbl},
    {"instrumentsctl", 0x3B4450, 17312, tcBuildInstCtl},
    {"instrumentstbl", 0x3B87F0, 397216, tcBuildInstTbl},
    {"musicsampletbl", 0x419790, 126667, tcBuildMusicTbl},
    {"images", TC_IMAGES_ROMOFS, TC_IMAGES_SEGSIZE, nullptr}, // written from the texture table
};

const TcSegment *tcSegment(const char *name) {
    for (const TcSegment &s : kTcSegments) {
        if (strcmp(s.name, name) == 0) return &s;
    }
    return nullptr;
}
