// What the control-options tab reads of the rest of the watch menu and of
// the settings rows (their state, the label routine, the backdrop and the
// adapter view's device row).
#pragma once

#include "console/gbi.h"
#include "console/os.h"

extern s32 watch_item_is_actively_selected;
extern u32 controller_options_index;
extern s32 watch_control_style_count;
extern s32 g_WatchBackgroundGreen;
extern u32 watch_stick_y_prev_active;
extern s32 g_portWatchPage;

Gfx *draw_options_labels(Gfx *gdl, s32 x, s32 y, const char *text, u32 colour, s32 outlined,
                         u32 outlinecolour, s32 centred, s32 background, u32 backgroundcolour,
                         s32 rightaligned);
Gfx *draw_background_health_and_armor(Gfx *gdl, Mtx *face, s32 mode);
Gfx *watch_item_render_setup(Gfx *gdl);

s32 portWatchRaphnetView(void);
Gfx *portWatchDrawDeviceRow(Gfx *gdl);
Gfx *portWatchDrawRows(Gfx *gdl);
void portWatchEnterControllerTab(void);
