// Menu text (minimal: no font is loaded, drawing appends nothing and every
// character measures one fixed width).
#include "text.h"

#include <string.h>

#define TEXT_FIXED_GLYPH_W 8
#define TEXT_FIXED_LINE_H 12

TextFont *ptrFontBankGothic;
TextGlyph *ptrFontBankGothicChars;

Gfx *microcode_constructor(Gfx *dl) { return dl; }
Gfx *combiner_bayer_lod_perspective(Gfx *dl) { return dl; }
Gfx *microcode_constructor_related_to_menus(Gfx *dl, s32, s32, s32, s32, u32) { return dl; }

Gfx *textRender(Gfx *dl, s32 *x, s32 *, const char *text, TextGlyph *, TextFont *, u32, s32, s32, s32, s32) {
    if (x && text) *x += (s32)strlen(text) * TEXT_FIXED_GLYPH_W;
    return dl;
}

void textMeasure(s32 *height, s32 *width, const char *text, TextGlyph *, TextFont *, s32 lineHeight) {
    if (height) *height = lineHeight > 0 ? lineHeight : TEXT_FIXED_LINE_H;
    if (width) *width = text ? (s32)strlen(text) * TEXT_FIXED_GLYPH_W : 0;
}

void textInit(void) {}
