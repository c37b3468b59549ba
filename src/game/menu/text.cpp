// Fonts and text settings: loading the ROM fonts at every stage load, the
// settings, measuring and word wrapping, and the 2D state and rectangle
// emitters. The string renderers are in text_render.cpp.
#include "game/menu/text.h"

#include "deb.h"
#include "game/files/rom.h"
#include "game/menu/lang.h"
#include "game/menu/text_gbi.h"
#include "game/menu/text_internal.h"
#include "memp.h"
#include "port_console.h"
#include "romdata.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

// Loads the fonts, measures and wraps text with them, and emits the 2D drawing state and
// rectangles. At a stage load each ROM font is copied into stage memory, and textFontPrepare turns
// its bitmap offsets into pointers and repairs bad numbers before the font is published. textWrap
// builds lines by measuring one word at a time with textMeasure, which reads the shared spacing
// and scale settings. The drawing functions take a display list position and return the next one,
// so a caller must carry on from the returned pointer.
static_assert(sizeof(void *) != 4 || sizeof(TextGlyph) == 24, "a glyph record is six 32-bit words");
// ROM bytes are copied straight over these structs, so their layout must match the data. The check
// applies to 4-byte pointers, because a wider pixeldata changes the record's size.
static_assert(sizeof(void *) != 4 || sizeof(TextFont) == TEXT_FONT_TABLE_BYTES, "the font's tables are 733 words");

// The fonts live in the stage pool and these pointers are replaced at each stage load, so don't
// keep copies across one. They are null when the allocation failed.
TextFont *ptrFontBankGothic;
TextGlyph *ptrFontBankGothicChars;
TextFont *ptrFontZurichBold;
TextGlyph *ptrFontZurichBoldChars;

s32 text_spacing;
s32 text_orientation;
s32 text_wordwrap;
s32 overlap_correction = -1;
s32 g_JpnTextTlutNeedsLoad;
// Not part of textSettingsReset, so a scale that was set survives a stage load.
f32 port_text_scale = 1.0f;

// Limits a font record's numbers are held to, so no sum of them overflows.
#define TEXT_MAX_BASELINE 1024
#define TEXT_MAX_KERNING 1024
// The glyph the line height is taken from ('|').
#define TEXT_LINE_GLYPH ('|' - 33)
#define TEXT_JPN_MIN_LINE_H 14
#define TEXT_SPACE_W 5
// textWrap's word buffer: a word of more bytes is wrapped in pieces.
#define TEXT_WORD_BYTES 32

static bool sFontSegmentsRead;

// The stored spacing is subtracted from each advance, hence the sign change: passing 2 stores -2
// and moves glyphs 2 pixels further apart.
void setTextSpacingInverted(s32 s) { text_spacing = -s; }
s32 setTextOrientation(s32 orientation) { return text_orientation = orientation; }
s32 setTextWordWrap(s32 spaces) { return text_wordwrap = spaces; }
s32 setTextOverlapCorrection(s32 rows) { return overlap_correction = rows; }
// Zero, a negative number and NaN all fail the comparison and give scale 1.
void portTextScale(f32 s) { port_text_scale = s > 0.0f ? s : 1.0f; }
void textInit(void) {}

static void textSettingsReset(void) {
    text_spacing = 0;
    text_orientation = ROT_NORMAL;
    text_wordwrap = 0;
    overlap_correction = -1;
}

// ---- loading ---------------------------------------------------------------------

s32 textFontPrepare(TextFont *font, u32 size, const char *name) {
    if (!font || size < TEXT_FONT_TABLE_BYTES) return 0;
    u8 *const base = (u8 *)font;
    s32 repaired = 0, kernings = 0;
    for (s32 &k : font->kerning) {
        if (k < -TEXT_MAX_KERNING || k > TEXT_MAX_KERNING) {
            k = 0;
            kernings++;
        }
    }
    for (s32 i = 0; i < TEXT_FONT_GLYPHS; i++) {
        TextGlyph *g = &font->chars[i];
        bool bad = false;
        // The record holds the bitmap's offset from the font's start.
        const u32 offset = (u32)(uintptr_t)g->pixeldata;
        // Rows are padded to 8 bytes, one byte per pixel: a glyph 10 wide and 12 high takes 16 *
        // 12 = 192 bytes. The 64-bit product can't wrap, so an oversized record can't pass the
        // bounds test with a small result. That test also checks offset > size before it subtracts
        // the two.
        const u64 stride = ((u64)(u32)g->width + 7) & ~7ull;
        const u64 bytes = stride * (u64)(u32)g->height;
        // Bitmaps live in the pixel data after the tables: one anywhere else
        // would be read past the font, or have its padding cleared over the
        // glyph records themselves.
        if (g->width < 0 || g->height < 0 || offset < TEXT_FONT_TABLE_BYTES || offset > size ||
            bytes > (u64)(size - offset)) {
            // A rejected bitmap becomes an empty glyph instead of failing the whole font, so the
            // other characters stay usable.
            g->pixeldata = nullptr;
            g->width = g->height = 0;
            bad = true;
        } else {
            g->pixeldata = base + offset;
        }
        // The unsigned cast catches negative values as well. Class 0 is the fallback, as in
        // textKerning.
        if ((u32)g->kerningindex >= TEXT_KERNING_CLASSES) {
            g->kerningindex = 0;
            bad = true;
        }
        if (g->baseline < -TEXT_MAX_BASELINE || g->baseline > TEXT_MAX_BASELINE) {
            g->baseline = 0;
            bad = true;
        }
        if ((u32)g->index >= 128) {
            g->index = i;
            bad = true;
        }
        // Counts a record once, however many of its fields were repaired.
        repaired += bad;
    }
    for (const TextGlyph &g : font->chars) {
        if (!g.pixeldata || g.width <= 0 || g.height <= 0) continue;
        const s32 stride = (g.width + 7) & 0xF8;
        for (s32 row = 0; row < g.height; row++) memset(g.pixeldata + row * stride + g.width, 0, (size_t)(stride - g.width));
    }
    if (repaired || kernings) {
        portConLogf("qv: text: font %s: %d glyph records and %d kerning values out of range - repaired (a bitmap "
                    "outside the font draws nothing)\n",
                    name ? name : "?", repaired, kernings);
    }
    return repaired + kernings;
}

static TextFont *textFontLoad(const u8 *segment, u32 size, const char *name) {
    TextFont *font = (TextFont *)mempAllocBytesInBank(size, MEMPOOL_STAGE);
    if (!font) return nullptr;
    // The segment is only read and the repairs go into the copy, so the next stage load starts
    // again from raw offsets.
    romCopy(font, segment, size);
    textFontPrepare(font, size, name);
    return font;
}

void load_font_tables(void) {
    debCallNote("load_font_tables"); // the stage load's order, for its tests
    // The segments come from the image; without one (tests) the fonts stay
    // as the last image left them, all zero before any.
    if (!sFontSegmentsRead && romdataTablesImage(nullptr)) {
        portFontBuildSegments();
        // Set only once an image was there, so a load without one leaves the next load free to
        // build the segments.
        sFontSegmentsRead = true;
    }
    textSettingsReset();
    ptrFontBankGothic = textFontLoad(_fontbankgothicSegmentRomStart, ROMDATA_FONT_GOTHIC_BYTES, "fontbankgothic");
    // A font that failed to load leaves its glyph pointer null too, and textMeasure then reports a
    // size of 0 by 0.
    ptrFontBankGothicChars = ptrFontBankGothic ? ptrFontBankGothic->chars : nullptr;
    ptrFontZurichBold = textFontLoad(_fontzurichboldSegmentRomStart, ROMDATA_FONT_ZURICH_BYTES, "fontzurichbold");
    ptrFontZurichBoldChars = ptrFontZurichBold ? ptrFontZurichBold->chars : nullptr;
}

// ---- measuring and wrapping --------------------------------------------------------

s32 textLineHeight(const TextGlyph *glyphs, s32 lineHeight) {
    // Zero asks for the font's own height. If '|' has baseline 2 and height 10 the line is 12
    // high, and the Japanese minimum then raises it to 14.
    if (lineHeight == 0 && glyphs) lineHeight = glyphs[TEXT_LINE_GLYPH].baseline + glyphs[TEXT_LINE_GLYPH].height;
    if (j_text_trigger && lineHeight < TEXT_JPN_MIN_LINE_H) lineHeight = TEXT_JPN_MIN_LINE_H;
    return lineHeight;
}

// The cast cuts towards zero, so half is added away from zero first: 2.4 gives 2 and -1.5 gives
// -2.
s32 textNearest(f32 v) { return (s32)(v < 0.0f ? v - 0.5f : v + 0.5f); }

s32 textKerning(const TextFont *font, const TextGlyph *prev, const TextGlyph *cur) {
    const u32 a = (u32)prev->kerningindex, b = (u32)cur->kerningindex;
    // The previous glyph's class picks the row and the current one's the column, so the order of
    // the two arguments matters.
    return font->kerning[(a < TEXT_KERNING_CLASSES ? a : 0) * TEXT_KERNING_CLASSES + (b < TEXT_KERNING_CLASSES ? b : 0)];
}

// Height comes first in the arguments, and either result pointer may be null. Only newlines add
// height: "A\nB" measures one line high, and the width is that of the widest line.
void textMeasure(s32 *height, s32 *width, const char *text, TextGlyph *glyphs, TextFont *font, s32 lineHeight) {
    s32 h = 0, w = 0, longest = 0;
    if (text && glyphs && font) {
        const f32 scale = port_text_scale;
        const s32 lh = textLineHeight(glyphs, lineHeight);
        const TextGlyph *prev = &glyphs['H' - 33];
        for (const u8 *p = (const u8 *)text; *p; p++) {
            const u8 b = *p;
            if (b == '\n') {
                if (w > longest) longest = w;
                h += lh;
                w = 0;
            } else if (b < 33 || b == 127) {
                // A space just before a newline adds no width, so the trailing space textWrap
                // leaves on a broken line doesn't widen the text.
                if (p[1] != '\n') w += (s32)(TEXT_SPACE_W * scale);
                prev = &glyphs['H' - 33];
            } else if (b >= 128) {
                // A two-byte character whose second byte is the NUL ends the text here; stepping
                // over it would run past the end.
                if (!p[1]) break;
                w += (b > 0xBF ? 16 : 12) - text_spacing - font->kerning[0];
                p++;
            } else {
                const TextGlyph *cur = &glyphs[b - 33];
                // The scaled width is taken in quarter pixels and rounded up: width 7 at scale 1.5
                // is 42 quarters, so 11 pixels. Spacing and kerning less 1 come off after that: at
                // scale 1 with spacing 0 and kerning 2, width 7 advances 6.
                w += (((s32)(cur->width * 4 * scale) + 3) >> 2) -
                     textNearest((f32)(text_spacing + textKerning(font, prev, cur) - 1) * scale);
                prev = cur;
            }
        }
        if (scale != 1.0f) h = (s32)(h * scale);
    }
    if (height) *height = h;
    // The last line has no newline to record it in longest, so it is compared here.
    if (width) *width = w > longest ? w : longest;
}

namespace {
// The destination of textWrap: never written past, room kept for the NUL.
struct WrapOut {
    char *at, *end;
    void put(char c) {
        if (at < end) *at++ = c;
    }
    void put(const char *s) {
        while (*s) put(*s++);
    }
    void indent() {
        for (s32 i = 0; i < text_wordwrap; i++) put(' ');
    }
};
} // namespace

// Returns the address of the closing NUL, so a caller can go on from there, or null when there is
// no room even for that. Text that doesn't fit is cut off silently.
char *textWrap(s32 wrapWidth, const char *src, char *dst, u32 dstSize, TextGlyph *glyphs, TextFont *font) {
    if (!dst || dstSize == 0) return nullptr;
    // The end stops one byte short of the buffer to keep room for the NUL; a size of 1 gives an
    // empty string.
    WrapOut out = {dst, dst + dstSize - 1};
    s32 line = 0;
    const u8 *p = (const u8 *)(src ? src : "");
    for (;;) {
        char word[TEXT_WORD_BYTES];
        u32 n = 0;
        s32 term = -1; // the byte that ended the word; -1: a piece of a long word
        for (;;) {
            const u8 b = *p;
            if (b < 33) {
                term = b;
                // The NUL is not stepped over, so the outer loop ends on it.
                if (b) p++;
                break;
            }
            const bool pair = b >= 128;
            if (pair && !p[1]) { // a character cut off by the NUL ends the text
                term = 0;
                break;
            }
            // Tested before the bytes are stored, so a piece holds at most 31 bytes and a two-byte
            // character is not split: at 30 bytes it moves whole to the next piece. term stays -1
            // to mark the piece.
            if (n + (pair ? 2 : 1) > TEXT_WORD_BYTES - 1) break;
            word[n++] = (char)b;
            if (pair) word[n++] = (char)p[1];
            p += pair ? 2 : 1;
        }
        word[n] = '\0';
        s32 wh = 0, ww = 0;
        textMeasure(&wh, &ww, word, glyphs, font, 0);
        line += ww;
        // A word ended by another control byte is dropped with it (its
        // width stays counted).
        if (term == '\n' || term == ' ' || term == 0 || term == -1) {
            // The word is already counted, so the break goes before it, and a line of exactly
            // wrapWidth still fits. At 80 pixels with a width of 100, a 25-pixel word makes 105
            // and starts a new line.
            const bool broken = line > wrapWidth;
            if (broken) {
                out.put('\n');
                out.indent();
            }
            out.put(word);
            // A newline from the source restarts the count without an indent; only breaks made by
            // wrapping are indented.
            if (term == '\n') {
                out.put('\n');
                line = 0;
            } else if (term == ' ') {
                out.put(' ');
                // After a break the line holds the indent, the word and the space: with a 25-pixel
                // word and an indent of 2 spaces that is 25 + 10 + 5 = 40.
                line = broken ? ww + TEXT_SPACE_W * text_wordwrap + TEXT_SPACE_W : line + TEXT_SPACE_W;
            } else if (term == -1 && broken) {
                line = ww + TEXT_SPACE_W * text_wordwrap;
            }
        }
        if (term == 0) break;
    }
    *out.at = '\0';
    return out.at;
}

// ---- 2D state and rectangles --------------------------------------------------------

Gfx *microcode_constructor(Gfx *dl) {
    // The sync comes first so that primitives still in the pipeline finish before the modes change
    // under them.
    dl = textSync(dl, TEXT_OP_PIPESYNC);
    dl = textOtherModeH(dl, TEXT_MDSFT_CYCLETYPE, 2, TEXT_CYC_1CYCLE);
    dl = textOtherModeH(dl, TEXT_MDSFT_RGBDITHER, 2, TEXT_CD_DISABLE);
    dl = textOtherModeL(dl, TEXT_MDSFT_RENDERMODE, 29, TEXT_RM_AA_XLU_SURF2);
    dl = textPut(dl, TEXT_CC_TEXT_W0, TEXT_CC_TEXT_W1);
    dl = textOtherModeH(dl, TEXT_MDSFT_TEXTPERSP, 1, TEXT_TP_NONE);
    dl = textOtherModeL(dl, TEXT_MDSFT_ALPHACOMPARE, 2, TEXT_AC_NONE);
    dl = textOtherModeH(dl, TEXT_MDSFT_TEXTLOD, 1, TEXT_TL_TILE);
    dl = textOtherModeH(dl, TEXT_MDSFT_TEXTCONV, 3, TEXT_TC_FILT);
    dl = textOtherModeH(dl, TEXT_MDSFT_TEXTLUT, 2, TEXT_TT_NONE);
    return textOtherModeH(dl, TEXT_MDSFT_TEXTFILT, 2, TEXT_TF_BILERP);
}

// Puts back Bayer dither, perspective and LOD, but not the cycle type, combine or render mode that
// microcode_constructor set; later 3D drawing has to set those itself.
Gfx *combiner_bayer_lod_perspective(Gfx *dl) {
    dl = textSync(dl, TEXT_OP_PIPESYNC);
    dl = textOtherModeH(dl, TEXT_MDSFT_RGBDITHER, 2, TEXT_CD_BAYER);
    dl = textOtherModeH(dl, TEXT_MDSFT_TEXTPERSP, 1, TEXT_TP_PERSP);
    return textOtherModeH(dl, TEXT_MDSFT_TEXTLOD, 1, TEXT_TL_LOD);
}

// Whole-pixel corners, each modulo 1024, in 10.2 fixed point.
static Gfx *textFillRect(Gfx *dl, s32 ulx, s32 uly, s32 lrx, s32 lry) {
    // The mask comes before the shift: 1000 becomes 4000, while -1 wraps to 1023 and becomes 4092.
    // Corners off the screen's left or top edge must therefore be clipped by the caller.
    const auto q = [](s32 v) { return (s32)(((u32)v & 0x3FFu) << 2); };
    return textPut(dl, TEXT_OP_FILLRECT << 24 | textXY12(q(lrx), q(lry)), textXY12(q(ulx), q(uly)));
}

// A translucent rectangle in one colour; the text's combine mode is set
// again by the caller.
static Gfx *textColourRect(Gfx *dl, s32 ulx, s32 uly, s32 lrx, s32 lry, u32 rgba) {
    textDrawNote('R', ulx, uly, lrx, lry, rgba, nullptr);
    dl = textOtherModeL(dl, TEXT_MDSFT_RENDERMODE, 29, TEXT_RM_XLU_SURF2);
    dl = textPut(dl, TEXT_CC_PRIM_W0, TEXT_CC_PRIM_W1);
    dl = textPrimColor(dl, rgba);
    return textFillRect(dl, ulx, uly, lrx, lry);
}

Gfx *draw_blackbox_to_screen(Gfx *dl, s32 ulx, s32 uly, s32 lrx, s32 lry) {
    dl = textColourRect(dl, ulx, uly, lrx, lry, 0);
    dl = textOtherModeL(dl, TEXT_MDSFT_RENDERMODE, 29, TEXT_RM_XLU_SURF2);
    return textPut(dl, TEXT_CC_TEXT_W0, TEXT_CC_TEXT_W1);
}

// Restores the text's combine mode but leaves the render mode at XLU_SURF2, so text drawn next
// uses that until microcode_constructor runs again.
Gfx *microcode_constructor_related_to_menus(Gfx *dl, s32 ulx, s32 uly, s32 lrx, s32 lry, u32 rgba) {
    dl = textColourRect(dl, ulx, uly, lrx, lry, rgba);
    return textPut(dl, TEXT_CC_TEXT_W0, TEXT_CC_TEXT_W1);
}

// ---- tests ---------------------------------------------------------------------------

#define TEXT_DRAW_LOG_MAX 256
static TextDrawCall sDrawLog[TEXT_DRAW_LOG_MAX];
static s32 sDrawCount;

void textDrawNote(char kind, s32 x, s32 y, s32 x2, s32 y2, u32 rgba, const char *text) {
    // Once full, the log keeps its first 256 entries and drops later ones, so a test of a long
    // scene should clear it first.
    if (sDrawCount >= TEXT_DRAW_LOG_MAX) return;
    TextDrawCall &c = sDrawLog[sDrawCount++];
    c.kind = kind;
    c.x = x;
    c.y = y;
    c.x2 = x2;
    c.y2 = y2;
    c.rgba = rgba;
    snprintf(c.text, sizeof c.text, "%s", text ? text : "");
}

void textDrawLogClear(void) { sDrawCount = 0; }
s32 textDrawLogCount(void) { return sDrawCount; }
// Points into the log itself, so the entry may be overwritten by draws that follow a clear.
const TextDrawCall *textDrawLogAt(s32 i) { return (i >= 0 && i < sDrawCount) ? &sDrawLog[i] : nullptr; }

// Resets the scale as well, unlike a stage load, and leaves the draw log to textDrawLogClear.
void textResetForTest(void) {
    textGlyphDumpReset();
    ptrFontBankGothic = ptrFontZurichBold = nullptr;
    ptrFontBankGothicChars = ptrFontZurichBoldChars = nullptr;
    textSettingsReset();
    port_text_scale = 1.0f;
}
