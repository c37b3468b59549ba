// Fonts and text rendering: the two ROM fonts, the plain and outlined text
// emitters, measuring, word wrapping, the text settings and the 2D state and
// rectangle emitters. Every emitter writes display-list commands at the
// caller's position and returns the position after them.
#pragma once

#include "console/gbi.h"
#include "game/core/viewport.h"

// A glyph: the character codes 33 to 126 are glyphs 0 to 93 of a font.
typedef struct TextGlyph {
    s32 index;        // 0-127 font glyphs; 128 and above a Japanese glyph
    s32 baseline;     // rows from the pen's y to the glyph's top row
    s32 height;       // rows
    s32 width;        // columns; the pen advances by this much
    s32 kerningindex; // kerning class 0-12
    u8 *pixeldata;    // 8-bit intensity-alpha rows of (width + 7) & 0xF8 bytes
} TextGlyph;

#define TEXT_KERNING_CLASSES 13
#define TEXT_FONT_GLYPHS 94
typedef struct TextFont {
    s32 kerning[TEXT_KERNING_CLASSES * TEXT_KERNING_CLASSES]; // row previous class, column current
    TextGlyph chars[TEXT_FONT_GLYPHS];
    // the glyph bitmaps follow
} TextFont;
// The kerning and glyph tables' size: where a font's pixel data starts.
#define TEXT_FONT_TABLE_BYTES (TEXT_KERNING_CLASSES * TEXT_KERNING_CLASSES * 4 + TEXT_FONT_GLYPHS * 24)

// The small font and the large bold font, reloaded at every stage load; null
// before the first load.
extern TextFont *ptrFontBankGothic;
extern TextGlyph *ptrFontBankGothicChars;
extern TextFont *ptrFontZurichBold;
extern TextGlyph *ptrFontZurichBoldChars;

// ---- settings (reset at every stage load but the scale) ------------------------------

typedef enum TEXT_ORIENTATION { ROT_NORMAL = 0, ROT_90CW = 1 } TEXT_ORIENTATION;
extern s32 text_spacing;       // added to every glyph's kerning step
extern s32 text_orientation;   // TEXT_ORIENTATION
extern s32 text_wordwrap;      // spaces textWrap starts each broken line with
extern s32 overlap_correction; // -1 off; n: a break on an empty line moves n rows
extern s32 g_JpnTextTlutNeedsLoad;
extern f32 port_text_scale;
// Japanese glyph records are built from these templates.
extern const TextGlyph g_JpnGlyphDefaults;
extern const TextGlyph g_JpnGlyphDefaultsOutlined;
extern const u16 g_JpnTextPalette0[16];
extern const u16 g_JpnTextPalette1[16];
// The outline colour of menu text in Japanese.
#define TEXT_GLOW_RGBA 0xA096288Cu

void setTextSpacingInverted(s32 s);
s32 setTextOrientation(s32 orientation);
s32 setTextWordWrap(s32 spaces);
s32 setTextOverlapCorrection(s32 rows);
// The scale of plain text and measuring; 1.0 for s <= 0.
void portTextScale(f32 s);
void textInit(void);

// ---- loading ---------------------------------------------------------------------

// Copies both fonts into stage memory (reading the ROM's font segments the
// first time), checks and rebases their glyph records, clears the bitmaps'
// row padding and resets the settings. Called at every stage load.
void load_font_tables(void);
// Checks and rebases one font image of size bytes in place: a bitmap outside
// the font's pixel data gets null and zero size, a kerning class outside 0-12
// becomes 0, out-of-range baselines and kerning values are cut; then the row
// padding is cleared. The number of records repaired (logged when not 0).
s32 textFontPrepare(TextFont *font, u32 size, const char *name);

// ---- drawing ---------------------------------------------------------------------

// Text at the pen (*x, *y, advanced as it draws), clipped to the box from the
// pen at entry to clipW x clipH further; yOffset moves every glyph without
// moving the pen; lineHeight 0 takes the font's.
Gfx *textRender(Gfx *dl, s32 *x, s32 *y, const char *text, TextGlyph *glyphs, TextFont *font, u32 rgba, s32 clipW,
                s32 clipH, s32 yOffset, s32 lineHeight);
// The same with each glyph drawn over eight copies in the outline colour.
Gfx *textRenderOutlined(Gfx *dl, s32 *x, s32 *y, const char *text, TextGlyph *glyphs, TextFont *font, u32 rgba,
                        u32 outline, s32 clipW, s32 clipH, s32 yOffset, s32 lineHeight);
// Outlined text clipped to the screen.
inline Gfx *textRenderOutlined(Gfx *dl, s32 *x, s32 *y, const char *text, TextGlyph *glyphs, TextFont *font, u32 rgba,
                               u32 outline) {
    return textRenderOutlined(dl, x, y, text, glyphs, font, rgba, outline, viGetX(), viGetY(), 0, 0);
}
// The menus' text: plain in English, outlined in TEXT_GLOW_RGBA in Japanese.
Gfx *frontPrintText(Gfx *dl, s32 *x, s32 *y, const char *text, TextGlyph *glyphs, TextFont *font, u32 rgba, s32 clipW,
                    s32 clipH, s32 yOffset, s32 lineHeight);
// The text's width and the height of its line breaks (a one-line text
// measures 0 high).
void textMeasure(s32 *height, s32 *width, const char *text, TextGlyph *glyphs, TextFont *font, s32 lineHeight);
// Breaks src into lines no wider than wrapWidth into dst (dstSize bytes,
// never written past, always NUL-ended); words longer than 31 bytes are
// wrapped in pieces. The address of dst's terminating NUL (null when dst
// holds no byte).
char *textWrap(s32 wrapWidth, const char *src, char *dst, u32 dstSize, TextGlyph *glyphs, TextFont *font);

// 2D text state, and back to 3D drawing.
Gfx *microcode_constructor(Gfx *dl);
Gfx *combiner_bayer_lod_perspective(Gfx *dl);
// A rectangle in transparent black, and one in rgba (whole pixels).
Gfx *draw_blackbox_to_screen(Gfx *dl, s32 ulx, s32 uly, s32 lrx, s32 lry);
Gfx *microcode_constructor_related_to_menus(Gfx *dl, s32 ulx, s32 uly, s32 lrx, s32 lry, u32 rgba);

// ---- tests -----------------------------------------------------------------------

// What was drawn, for tests: rectangles ('R') and texts ('T') with their
// position (a text's x2, y2 are 0) and colour; the first 256 calls after a
// clear.
typedef struct TextDrawCall {
    char kind;
    s32 x, y, x2, y2;
    u32 rgba;
    char text[64];
} TextDrawCall;
void textDrawLogClear(void);
s32 textDrawLogCount(void);
const TextDrawCall *textDrawLogAt(s32 i);
void textDrawNote(char kind, s32 x, s32 y, s32 x2, s32 y2, u32 rgba, const char *text);
// Forgets the fonts (their stage memory goes with a test's banks) and puts
// the settings back.
void textResetForTest(void);
