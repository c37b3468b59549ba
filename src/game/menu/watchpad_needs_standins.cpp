// Weak stand-ins for what the control-options tab reads of the watch menu
// and the settings rows until they are written: the watch state at its
// stage-start values, labels drawn plainly at their alignment, no backdrop,
// no item state, no adapter view, no rows.
#include "deb.h"
#include "game/menu/text.h"
#include "game/menu/watchpad_needs.h"

#define WEAK __attribute__((weak))

WEAK s32 watch_item_is_actively_selected;
WEAK u32 controller_options_index;
WEAK s32 watch_control_style_count = 8;
WEAK s32 g_WatchBackgroundGreen = 224;
WEAK u32 watch_stick_y_prev_active;
WEAK s32 g_portWatchPage;

WEAK Gfx *draw_options_labels(Gfx *gdl, s32 x, s32 y, const char *text, u32 colour, s32 outlined,
                              u32 outlinecolour, s32 centred, s32, u32, s32 rightaligned) {
    if (!gdl || !text || !ptrFontBankGothic || !ptrFontBankGothicChars) return gdl;
    s32 w = 0, h = 0;
    textMeasure(&h, &w, text, ptrFontBankGothicChars, ptrFontBankGothic, 10);
    s32 left = centred ? x - w / 2 : rightaligned ? x - w : x;
    if (outlined)
        return textRenderOutlined(gdl, &left, &y, text, ptrFontBankGothicChars, ptrFontBankGothic, colour,
                                  outlinecolour, w + 1, h + 16, 0, 10);
    return textRender(gdl, &left, &y, text, ptrFontBankGothicChars, ptrFontBankGothic, colour, w, h + 16, 0,
                      10);
}

WEAK Gfx *draw_background_health_and_armor(Gfx *gdl, Mtx *, s32) {
    debStandinNote("draw_background_health_and_armor");
    return gdl;
}

WEAK Gfx *watch_item_render_setup(Gfx *gdl) {
    return gdl;
}

WEAK s32 portWatchRaphnetView(void) {
    return 0;
}
WEAK Gfx *portWatchDrawDeviceRow(Gfx *gdl) {
    return gdl;
}
WEAK Gfx *portWatchDrawRows(Gfx *gdl) {
    return gdl;
}
WEAK void portWatchEnterControllerTab(void) {
    debStandinNote("portWatchEnterControllerTab");
}
