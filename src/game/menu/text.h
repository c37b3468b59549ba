// Menu text: the menu font and the display-list helpers that draw text and
// filled rectangles.
#pragma once

#include "console/gbi.h"

typedef struct TextFont TextFont;
typedef struct TextGlyph TextGlyph;

// The loaded menu font and its glyph table; null until the font is loaded.
extern TextFont *ptrFontBankGothic;
extern TextGlyph *ptrFontBankGothicChars;

// Puts the graphics state into text drawing; returns the new end.
Gfx *microcode_constructor(Gfx *dl);
// Ends text drawing and restores the modes; returns the new end.
Gfx *combiner_bayer_lod_perspective(Gfx *dl);
// A filled rectangle in colour rgba (pixels, 10 bits each); returns the new end.
Gfx *microcode_constructor_related_to_menus(Gfx *dl, s32 ulx, s32 uly, s32 lrx, s32 lry, u32 rgba);
// Draws text at *x, *y (advanced as it draws), clipped to clipW x clipH;
// lineHeight 0 takes the font's. Returns the new end.
Gfx *textRender(Gfx *dl, s32 *x, s32 *y, const char *text, TextGlyph *glyphs, TextFont *font, u32 rgba, s32 clipW,
                s32 clipH, s32 yOffset, s32 lineHeight);
// The top message box's font (null until the font is loaded).
extern TextFont *ptrFontZurichBold;
extern TextGlyph *ptrFontZurichBoldChars;
// A black box behind HUD text; returns the new end.
Gfx *draw_blackbox_to_screen(Gfx *dl, s32 ulx, s32 uly, s32 lrx, s32 lry);
// Text drawn in rgba with a one-pixel outline in outline; returns the new end.
Gfx *textRenderOutlined(Gfx *dl, s32 *x, s32 *y, const char *text, TextGlyph *glyphs, TextFont *font, u32 rgba,
                        u32 outline);
// The text's height and width in pixels.
void textMeasure(s32 *height, s32 *width, const char *text, TextGlyph *glyphs, TextFont *font, s32 lineHeight);
// The stand-ins' record of what was drawn, for tests: rectangles ('R') and
// texts ('T') with their position (a text's x2, y2 are 0) and colour.
typedef struct TextDrawCall {
    char kind;
    s32 x, y, x2, y2;
    u32 rgba;
    char text[64];
} TextDrawCall;
void textDrawLogClear(void);
s32 textDrawLogCount(void);
const TextDrawCall *textDrawLogAt(s32 i);
// One-time set-up of the text system.
void textInit(void);
