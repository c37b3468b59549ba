// The string renderers: a walk over the text that emits, per glyph, the load
// of its bitmap and its texture rectangle; the outlined renderer draws each
// glyph nine times. Japanese two-byte characters come from the glyph cache.
#include "game/menu/text.h"

#include "game/menu/lang.h"
#include "game/menu/text_gbi.h"
#include "game/menu/text_internal.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Turns a string into display-list commands that load and draw its glyphs. The public entry points
// meet in render, which sets up a pen and clip box; walk then decodes the bytes, moves the pen and
// passes each glyph to the plain or the outlined drawer. Both load the bitmap first and then emit
// rectangles that sample it. Spacing, orientation and the Japanese palette flag are globals shared
// by the steps, and the pen's final position goes back to the caller.
const TextGlyph g_JpnGlyphDefaults = {0, 0, 12, 11, 0, nullptr};
// walk copies a template for each Japanese character and fills in index and bitmap, so the null
// bitmap here never reaches the drawing as it stands.
const TextGlyph g_JpnGlyphDefaultsOutlined = {0, 0, 12, 11, 0, nullptr};
// Each 4-bit texel of a Japanese block packs two glyphs: the low two bits
// the even code's, the high two the odd code's; a palette picks one.
const u16 g_JpnTextPalette0[16] = {0x0000, 0x5555, 0xAAAA, 0xFFFF, 0x0000, 0x5555, 0xAAAA, 0xFFFF,
                                   0x0000, 0x5555, 0xAAAA, 0xFFFF, 0x0000, 0x5555, 0xAAAA, 0xFFFF};
// Texel 9 is binary 1001: palette 0 reads the low bits 01 and gives 0x5555, while this one reads
// the high bits 10 and gives 0xAAAA.
const u16 g_JpnTextPalette1[16] = {0x0000, 0x0000, 0x0000, 0x0000, 0x5555, 0x5555, 0x5555, 0x5555,
                                   0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

// Keeps Japanese indexes apart from font ones for loadGlyph. Being even, it also leaves a code's
// lowest bit intact, which picks the palette.
#define TEXT_JPN_INDEX_BASE 128
#define TEXT_JPN_LAST_CODE 966
#define TEXT_JPN_UNKNOWN_CODE 2 // the glyph a code past the last is drawn with
// Palettes go in the upper half of texture memory, from word 256. Each has 16 entries of one word,
// so palette 1 starts at 272.
#define TEXT_JPN_TMEM_PALETTE0 256
#define TEXT_JPN_TMEM_PALETTE1 272
// Texture steps are 5.10 fixed point: 0x400 is one texel per pixel, and 0xFC00 is minus one in 16
// bits.
#define TEXT_STEP_ONE 0x400u
#define TEXT_STEP_MINUS_ONE 0xFC00u
#define TEXT_GLYPHDUMP_MAX 24

namespace {

// One call's pen, clip box and output.
struct TextPen {
    Gfx *dl;
    // All in whole pixels. x0 is where a line break returns to; x0 and y0 are also the clip box's
    // left and top.
    s32 x, y, x0, y0, clipR, clipB, yOff, lineH;
    const TextFont *font;
    f32 scale;
    bool outlined;
    u32 rgba, outline;
};

// ---- glyph dump (QV_GLYPHDUMP) ----
struct GlyphDump {
    bool read = false, on = false;
    s32 only = -1, printed = 0;
    u8 seen[256] = {};
};
GlyphDump sDump;

void glyphDump(const TextGlyph *g) {
    // The variable is read once and remembered. A number above 1 selects that single glyph index;
    // any other value prints each glyph the first time it is loaded, up to the maximum.
    if (!sDump.read) {
        sDump.read = true;
        const char *v = getenv("QV_GLYPHDUMP");
        sDump.on = v != nullptr;
        if (v) {
            const long n = strtol(v, nullptr, 10);
            if (n > 1) sDump.only = (s32)n;
        }
    }
    // The unsigned cast also turns a negative index away before it is used on seen.
    if (!sDump.on || (u32)g->index >= 256 || sDump.seen[g->index] || sDump.printed >= TEXT_GLYPHDUMP_MAX) return;
    if (sDump.only >= 0 && g->index != sDump.only) return;
    sDump.seen[g->index] = 1;
    sDump.printed++;
    const s32 stride = (g->width + 7) & 0xF8;
    printf("qv: glyph %d w=%d h=%d stride=%d\n", g->index, g->width, g->height, stride);
    for (s32 row = 0; row < g->height; row++) {
        printf("qv: glyph   ");
        for (s32 c = 0; c < stride; c++) printf("%02x%s", g->pixeldata[row * stride + c], c == g->width - 1 ? " | " : " ");
        printf("\n");
    }
}

} // namespace

void textGlyphDumpReset(void) { sDump = GlyphDump(); }

namespace {

// ---- bitmap loads ----
Gfx *loadFontGlyph(Gfx *dl, const TextGlyph *g) {
    // Rows are padded to whole 64-bit words: width 9 gives a stride of 16 and 2 words. A width of
    // 0 would divide by zero below, so drawable must have passed the glyph.
    const u32 stride = (u32)(g->width + 7) & 0xF8u, words = stride / 8;
    // The load counts 16-bit texels, two bytes each: 12 rows of 16 bytes end at texel 95.
    const u32 last = (u32)g->height * stride / 2 - 1;
    dl = textOtherModeH(dl, TEXT_MDSFT_TEXTLUT, 2, TEXT_TT_NONE);
    dl = textSetTImg(dl, G_IM_FMT_IA, G_IM_SIZ_16b, osVirtualToPhysical(g->pixeldata));
    dl = textSetTile(dl, G_IM_FMT_IA, G_IM_SIZ_16b, 0, 0, TEXT_TX_LOADTILE, 0, 0, 0);
    dl = textSync(dl, TEXT_OP_LOADSYNC);
    // The cap of 2047 is the most one block load takes, 4096 bytes. The line step is 2048 / words
    // rounded up: 1024 for 2 words, 683 for 3.
    dl = textLoadBlock(dl, TEXT_TX_LOADTILE, last < 2047 ? last : 2047, (2047 + words) / words);
    dl = textSync(dl, TEXT_OP_PIPESYNC);
    // The same bytes are now described as 8-bit texels. The sync before this keeps the tile from
    // changing under earlier drawing.
    dl = textSetTile(dl, G_IM_FMT_IA, G_IM_SIZ_8b, words, 0, TEXT_TX_RENDERTILE, 0, TEXT_TX_WRAP, TEXT_TX_WRAP);
    return textSetTileSize(dl, TEXT_TX_RENDERTILE, stride - 1, (u32)g->height - 1);
}

Gfx *loadJpnPalette(Gfx *dl, const u16 *palette, u32 tmem) {
    dl = textSetTImg(dl, G_IM_FMT_RGBA, G_IM_SIZ_16b, osVirtualToPhysical((void *)palette));
    dl = textSync(dl, TEXT_OP_TILESYNC);
    dl = textSetTile(dl, G_IM_FMT_RGBA, G_IM_SIZ_4b, 0, tmem, TEXT_TX_LOADTILE, 0, 0, 0);
    dl = textSync(dl, TEXT_OP_LOADSYNC);
    dl = textLoadTlut(dl, TEXT_TX_LOADTILE, 16);
    return textSync(dl, TEXT_OP_PIPESYNC);
}

Gfx *loadJpnGlyph(Gfx *dl, const TextGlyph *g) {
    // A row is 16 texels of 4 bits, or four 16-bit units, so 12 rows end at 47.
    const u32 last = (u32)g->height * 4 - 1;
    dl = textSync(dl, TEXT_OP_PIPESYNC);
    dl = textOtherModeH(dl, TEXT_MDSFT_TEXTLUT, 2, TEXT_TT_IA16);
    // render raises this flag, so both palettes are loaded once per call, at its first Japanese
    // glyph, and reused by the later ones.
    if (g_JpnTextTlutNeedsLoad) {
        g_JpnTextTlutNeedsLoad = 0;
        dl = loadJpnPalette(dl, g_JpnTextPalette0, TEXT_JPN_TMEM_PALETTE0);
        dl = loadJpnPalette(dl, g_JpnTextPalette1, TEXT_JPN_TMEM_PALETTE1);
    }
    dl = textSetTImg(dl, G_IM_FMT_CI, G_IM_SIZ_16b, osVirtualToPhysical(g->pixeldata));
    dl = textSetTile(dl, G_IM_FMT_CI, G_IM_SIZ_16b, 0, 0, TEXT_TX_LOADTILE, 0, 0, 0);
    dl = textSync(dl, TEXT_OP_LOADSYNC);
    dl = textLoadBlock(dl, TEXT_TX_LOADTILE, last < 2047 ? last : 2047, 0x800);
    dl = textSync(dl, TEXT_OP_PIPESYNC);
    // The index's low bit selects the palette and so which of the two packed glyphs shows: code 5
    // has index 133 and uses palette 1.
    dl = textSetTile(dl, G_IM_FMT_CI, G_IM_SIZ_4b, 1, 0, TEXT_TX_RENDERTILE, (u32)g->index & 1u, TEXT_TX_CLAMP,
                     TEXT_TX_CLAMP);
    return textSetTileSize(dl, TEXT_TX_RENDERTILE, 15, (u32)g->height - 1);
}

// A glyph without a bitmap or without size has nothing to load or draw.
bool drawable(const TextGlyph *g) { return g->pixeldata && g->width > 0 && g->height > 0; }

Gfx *loadGlyph(Gfx *dl, const TextGlyph *g) {
    if (g->index >= TEXT_JPN_INDEX_BASE) return loadJpnGlyph(dl, g);
    glyphDump(g);
    return loadFontGlyph(dl, g);
}

// ---- rectangles (corners in quarter pixels, s and t in 10.5) ----
Gfx *rect(Gfx *dl, bool flip, s32 ulx, s32 uly, s32 lrx, s32 lry, s32 s, s32 t, u32 dsdx, u32 dtdy) {
    const u32 op = flip ? TEXT_OP_TEXRECTFLIP : TEXT_OP_TEXRECT;
    // The lower-right corner goes in the first word and the upper-left in the second. The two
    // commands that follow complete this one and must stay directly behind it.
    dl = textPut(dl, op << 24 | textXY12(lrx, lry), (u32)TEXT_TX_RENDERTILE << 24 | textXY12(ulx, uly));
    dl = textPut(dl, TEXT_OP_TEXRECT_CONT1 << 24, ((u32)s & 0xFFFFu) << 16 | ((u32)t & 0xFFFFu));
    return textPut(dl, TEXT_OP_TEXRECT_CONT2 << 24, (dsdx & 0xFFFFu) << 16 | (dtdy & 0xFFFFu));
}

// Rotated text runs down the screen.
Gfx *rectRotated(Gfx *dl, const TextGlyph *g, s32 x, s32 drawY) {
    // The pen's x becomes the screen row and its y the column. With drawY 100, baseline 2, height
    // 10, x 20 and width 8, the rectangle spans columns 88 to 98 and rows 20 to 28. Texture rows
    // start at the last and step back, which puts the glyph's top on the right.
    return rect(dl, true, (drawY - g->height - g->baseline) * 4, x * 4, (drawY - g->baseline) * 4, (x + g->width) * 4,
                0, (g->height - 1) * 32, TEXT_STEP_ONE, TEXT_STEP_MINUS_ONE);
}

// ---- the plain glyph ----
void glyphPlain(TextPen &p, const TextGlyph *cur, const TextGlyph *prev) {
    const s32 drawY = p.y + p.yOff;
    const f32 scale = p.scale;
    // Spacing and kerning pull the pen back before drawing, less one pixel: with both 0 the pen
    // moves 1 right, with kerning 3 it moves 2 left.
    p.x -= textNearest((f32)(text_spacing + textKerning(p.font, prev, cur) - 1) * scale);
    const s32 x = p.x, w = cur->width, h = cur->height, top = drawY + cur->baseline, bottom = top + h;
    bool show = true;
    // The screen tests apply to upright text only, since rotated text swaps the pen's axes. A
    // hidden glyph still advances the pen, so the rest of the line keeps its place.
    if (text_orientation == ROT_NORMAL && (x <= 0 || x > viGetX() || top > viGetY())) show = false;
    if (x > p.clipR || top > p.clipB || x < p.x0 || bottom < p.y0) show = false;
    if (show && drawable(cur)) {
        p.dl = loadGlyph(p.dl, cur);
        // A glyph crossing the right edge is dropped whole, while the top and bottom edges cut it.
        // Rotation and scaling apply only to glyphs that need no cut.
        if (x + w <= p.clipR) {
            if (top < p.y0) {
                // Starts at the clip edge and skips the hidden texture rows: with y0 50 and top
                // 47, t is 3 * 32 = 96.
                p.dl = rect(p.dl, false, x * 4, p.y0 * 4, (x + w) * 4, bottom * 4, 0, (p.y0 - top) * 32, TEXT_STEP_ONE,
                            TEXT_STEP_ONE);
            } else if (bottom > p.clipB) {
                if (top <= p.clipB) {
                    p.dl = rect(p.dl, false, x * 4, top * 4, (x + w) * 4, p.clipB * 4, 0, 0, TEXT_STEP_ONE,
                                TEXT_STEP_ONE);
                }
            } else if (text_orientation == ROT_90CW) {
                p.dl = rectRotated(p.dl, cur, x, drawY);
            } else if (scale != 1.0f) {
                // Sizes are worked out in quarter pixels, and the texture step shrinks as the
                // glyph grows: at scale 2 it is 512, half a texel per pixel.
                const s32 uly = drawY * 4 + (s32)((f32)cur->baseline * scale * 4.0f);
                const s32 lrx = x * 4 + (s32)((f32)w * scale * 4.0f);
                const s32 lry = uly + (s32)((f32)h * scale * 4.0f);
                const u32 step = (u32)(s32)(1024.0f / scale);
                p.dl = rect(p.dl, false, x * 4, uly, lrx, lry, 0, 0, step, step);
            } else {
                p.dl = rect(p.dl, false, x * 4, top * 4, (x + w) * 4, bottom * 4, 0, 0, TEXT_STEP_ONE, TEXT_STEP_ONE);
            }
        }
    }
    // Rounds the scaled width up to a whole pixel: width 7 at 1.5 is 42 quarters and advances 11;
    // at scale 1 it advances exactly 7.
    p.x += ((s32)((f32)w * 4.0f * scale) + 3) >> 2;
}

// ---- the outlined glyph ----
void quad(TextPen &p, const TextGlyph *g, s32 x, s32 drawY) {
    const s32 top = drawY + g->baseline, bottom = top + g->height;
    // Tested for every copy on its own, so near the right edge some outline copies can drop out
    // while others are drawn. The caller must have loaded the bitmap and set the colour.
    if (x + g->width > p.clipR || bottom < p.y0 || top > p.clipB) return;
    if (text_orientation == ROT_90CW) {
        p.dl = rectRotated(p.dl, g, x, drawY);
        return;
    }
    const s32 uly = top < p.y0 ? p.y0 : top, lry = bottom > p.clipB ? p.clipB : bottom;
    p.dl = rect(p.dl, false, x * 4, uly * 4, (x + g->width) * 4, lry * 4, 0, (uly - top) * 32, TEXT_STEP_ONE,
                TEXT_STEP_ONE);
}

// Loads the bitmap once, draws the eight shifted copies in the outline colour, then the glyph
// itself in the text colour. That order matters, as the last quad must cover the copies. Pen steps
// here take no scale.
void glyphOutlined(TextPen &p, const TextGlyph *cur, const TextGlyph *prev) {
    static const s8 kAround[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    const s32 drawY = p.y + p.yOff;
    p.x = p.x - text_spacing - textKerning(p.font, prev, cur) + 1;
    const s32 x = p.x, top = drawY + cur->baseline;
    const bool show = !(x <= 0 || x > viGetX() || top > viGetY() || x > p.clipR || top > p.clipB || x < p.x0 ||
                        top + cur->height < p.y0);
    if (show && drawable(cur)) {
        p.dl = loadGlyph(p.dl, cur);
        p.dl = textPrimColor(p.dl, p.outline);
        for (const auto &d : kAround) quad(p, cur, x + d[0], drawY + d[1]);
        p.dl = textPrimColor(p.dl, p.rgba);
        quad(p, cur, x, drawY);
    }
    p.x += cur->width;
}

void glyph(TextPen &p, const TextGlyph *cur, const TextGlyph *prev) {
    if (p.outlined) glyphOutlined(p, cur, prev);
    else glyphPlain(p, cur, prev);
}

// The walk both renderers share.
Gfx *walk(TextPen &p, const char *text, const TextGlyph *glyphs) {
    // The letter H stands in as the previous glyph at the start of a text and after a break or
    // space, so kerning always has a left neighbour.
    const TextGlyph *const H = &glyphs['H' - 33];
    const TextGlyph *prev = H;
    const s32 space = p.outlined ? 5 : (s32)(5.0f * p.scale);
    for (const u8 *s = (const u8 *)text; *s; s++) {
        const u8 b = *s;
        if (b == '\n') {
            // In plain text, a break with the pen still at the line's start counts as an empty
            // line and moves by the correction when that is not negative.
            if (!p.outlined && overlap_correction >= 0 && p.x == p.x0) p.y += overlap_correction;
            else p.y += p.lineH;
            p.x = p.x0;
            prev = H;
        } else if (b < 33 || b == 127) {
            // These codes have no glyph, and those below 33 would index before the table. They
            // advance as spaces, without spacing or kerning.
            p.x += space;
            prev = H;
        } else if (b < 128) {
            glyph(p, &glyphs[b - 33], prev);
            prev = &glyphs[b - 33];
        } else {
            const u8 c = s[1];
            // A lead byte with nothing after it ends the walk; stepping over the pair would pass
            // the terminator.
            if (!c) break;
            s++;
            // Outside Japanese the pair is consumed without drawing or moving the pen.
            if (!j_text_trigger) continue;
            // Seven bits come from each byte: 0x83 0x85 gives 3 * 128 + 5 = 389. A lead byte of
            // 0xC0 or more also sets bit 13, which the range check masks out.
            s32 code = (s32)((b & 0x7Fu) << 7 | (c & 0x7Fu));
            TextGlyph rec = p.outlined ? g_JpnGlyphDefaultsOutlined : g_JpnGlyphDefaults;
            if ((code & 0x1FFF) > TEXT_JPN_LAST_CODE) code = TEXT_JPN_UNKNOWN_CODE;
            rec.index = code + TEXT_JPN_INDEX_BASE;
            if (b >= 0xC0) {
                rec.height = 16;
                rec.width = 15;
            }
            rec.pixeldata = langGetJpnCharPixels(code);
            // The record lasts for this pass only, so it serves as its own neighbour and prev is
            // never pointed at it.
            glyph(p, &rec, &rec);
        }
    }
    return textPut(p.dl, TEXT_OP_NOOP << 24, TEXT_SPAN_CLOSE);
}

// With a null list or pen pointer nothing is logged or written. With a null text, glyph table or
// font the call is logged, but the list and pen stay as they were.
Gfx *render(Gfx *dl, s32 *x, s32 *y, const char *text, TextGlyph *glyphs, TextFont *font, u32 rgba, u32 outline,
            bool outlined, s32 clipW, s32 clipH, s32 yOffset, s32 lineHeight) {
    if (!dl || !x || !y) return dl;
    // The log holds an outlined text as its outline and its text.
    if (outlined) textDrawNote('T', *x, *y, 0, 0, outline, text);
    textDrawNote('T', *x, *y, 0, 0, rgba, text);
    if (!text || !glyphs || !font) return dl;
    // Drawing between calls may have replaced the palettes in texture memory, so each call loads
    // them afresh.
    g_JpnTextTlutNeedsLoad = 1;
    TextPen p;
    p.dl = textPut(dl, TEXT_OP_NOOP << 24, TEXT_SPAN_OPEN);
    // Plain text needs its colour once; the outlined drawer switches colours at every glyph it
    // shows.
    if (!outlined) p.dl = textPrimColor(p.dl, rgba);
    p.x = p.x0 = *x;
    p.y = p.y0 = *y;
    p.clipR = p.x0 + clipW;
    p.clipB = p.y0 + clipH;
    p.yOff = yOffset;
    p.lineH = textLineHeight(glyphs, lineHeight);
    p.font = font;
    // Outlined drawing works in whole unscaled pixels, so the scale setting affects plain text
    // only.
    p.scale = outlined ? 1.0f : port_text_scale;
    p.outlined = outlined;
    p.rgba = rgba;
    p.outline = outline;
    dl = walk(p, text, glyphs);
    *x = p.x;
    *y = p.y;
    return dl;
}

} // namespace

Gfx *textRender(Gfx *dl, s32 *x, s32 *y, const char *text, TextGlyph *glyphs, TextFont *font, u32 rgba, s32 clipW,
                s32 clipH, s32 yOffset, s32 lineHeight) {
    return render(dl, x, y, text, glyphs, font, rgba, 0, false, clipW, clipH, yOffset, lineHeight);
}

Gfx *textRenderOutlined(Gfx *dl, s32 *x, s32 *y, const char *text, TextGlyph *glyphs, TextFont *font, u32 rgba,
                        u32 outline, s32 clipW, s32 clipH, s32 yOffset, s32 lineHeight) {
    return render(dl, x, y, text, glyphs, font, rgba, outline, true, clipW, clipH, yOffset, lineHeight);
}

// Since the Japanese flag picks the renderer, it also decides whether the text scale and the
// empty-line correction apply; only the plain one uses them.
Gfx *frontPrintText(Gfx *dl, s32 *x, s32 *y, const char *text, TextGlyph *glyphs, TextFont *font, u32 rgba, s32 clipW,
                    s32 clipH, s32 yOffset, s32 lineHeight) {
    if (j_text_trigger) {
        return textRenderOutlined(dl, x, y, text, glyphs, font, rgba, TEXT_GLOW_RGBA, clipW, clipH, yOffset,
                                  lineHeight);
    }
    return textRender(dl, x, y, text, glyphs, font, rgba, clipW, clipH, yOffset, lineHeight);
}
