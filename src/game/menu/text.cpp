// Menu text (minimal: no font is loaded, drawing appends nothing but is
// recorded for tests, and every character measures one fixed width).
#include "text.h"

#include <stdio.h>
#include <string.h>

#define TEXT_FIXED_GLYPH_W 8
#define TEXT_FIXED_LINE_H 12

TextFont *ptrFontBankGothic;
TextGlyph *ptrFontBankGothicChars;

Gfx *microcode_constructor(Gfx *dl) { return dl; }
Gfx *combiner_bayer_lod_perspective(Gfx *dl) { return dl; }
#define TEXT_DRAW_LOG_MAX 256
static TextDrawCall sDrawLog[TEXT_DRAW_LOG_MAX];
static s32 sDrawCount;

static void drawNote(char kind, s32 x, s32 y, s32 x2, s32 y2, u32 rgba, const char *text) {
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
const TextDrawCall *textDrawLogAt(s32 i) { return (i >= 0 && i < sDrawCount) ? &sDrawLog[i] : nullptr; }

Gfx *microcode_constructor_related_to_menus(Gfx *dl, s32 ulx, s32 uly, s32 lrx, s32 lry, u32 rgba) {
    drawNote('R', ulx, uly, lrx, lry, rgba, nullptr);
    return dl;
}

Gfx *textRender(Gfx *dl, s32 *x, s32 *y, const char *text, TextGlyph *, TextFont *, u32 rgba, s32, s32, s32, s32) {
    drawNote('T', x ? *x : 0, y ? *y : 0, 0, 0, rgba, text);
    if (x && text) *x += (s32)strlen(text) * TEXT_FIXED_GLYPH_W;
    return dl;
}

void textMeasure(s32 *height, s32 *width, const char *text, TextGlyph *, TextFont *, s32 lineHeight) {
    if (height) *height = lineHeight > 0 ? lineHeight : TEXT_FIXED_LINE_H;
    if (width) *width = text ? (s32)strlen(text) * TEXT_FIXED_GLYPH_W : 0;
}

void textInit(void) {}
