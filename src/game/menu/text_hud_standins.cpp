// What the HUD message boxes ask of the menu text code until its fonts and
// outlined text exist (weak): no top-box font, the black box a filled
// rectangle, outlined text the text drawn over its outline one pixel down
// and right.
#include "game/menu/text.h"

#define WEAK __attribute__((weak))

WEAK TextFont *ptrFontZurichBold;
WEAK TextGlyph *ptrFontZurichBoldChars;

WEAK Gfx *draw_blackbox_to_screen(Gfx *dl, s32 ulx, s32 uly, s32 lrx, s32 lry) {
    return microcode_constructor_related_to_menus(dl, ulx, uly, lrx, lry, 0x000000FFu);
}

WEAK Gfx *textRenderOutlined(Gfx *dl, s32 *x, s32 *y, const char *text, TextGlyph *glyphs, TextFont *font, u32 rgba,
                             u32 outline) {
    s32 ox = *x + 1, oy = *y + 1;
    dl = textRender(dl, &ox, &oy, text, glyphs, font, outline, 0x7FFF, 0x7FFF, 0, 0);
    return textRender(dl, x, y, text, glyphs, font, rgba, 0x7FFF, 0x7FFF, 0, 0);
}
