// The solo watch menu's tabs as drawn onto the watch face: the status,
// inventory, game-options and briefing tabs, their parts, and the input that
// runs inside their drawing.
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/player/player.h"
#include "libzorta/gu/gu.h"

// The inventory list's joined names and the briefing tab's text: what does
// not fit is cut.
#define WATCH_INVENTORY_TEXT_BYTES 1024
#define WATCH_BRIEFING_TEXT_BYTES 2984

void set_page_rectangle_colors(s32 tab, WatchRectangle *rects);
void build_watch_static_scanline_vertices(Vertex *v);
Gfx *draw_watch_mission_status_page(Gfx *gdl, Mtx *face);
Gfx *draw_watch_inventory_page(Gfx *gdl, Mtx *face);
Gfx *draw_watch_game_options_page(Gfx *gdl, Mtx *face);
Gfx *draw_watch_mission_briefing_page(Gfx *gdl, Mtx *face);
Gfx *draw_text_mission_status(Gfx *gdl);
Gfx *draw_abort_cancel_confirm(Gfx *gdl);
Gfx *draw_watch_version_label(Gfx *gdl);
Gfx *draw_current_hand_item_and_ammo(Gfx *gdl);
Gfx *draw_music_volume_slider(Gfx *gdl);
Gfx *draw_fx_volume_slider(Gfx *gdl);
void watch_adjust_volume_slider(s32 *volume);
// The slider's 12 vertices (empty track, fill, soft edge; four each).
void update_volume_slider_verts(Vertex *v, f32 fill, s32 band);
void game_options_inventory_navigation(void);
void watch_inventory_select_tick(void);
void mission_brief_background_navigation(void);
void mission_brief_character1_navigation(void);
void mission_brief_character2_navigation(void);
void mission_brief_character3_navigation(void);
void mission_brief_objectives_navigation(void);
s32 watch_text_count_lines(const char *text);
const char *watch_text_last_line(const char *text);
// Appends src to dst (size bytes) after what it holds, cutting what does not
// fit; whether all of it went in.
bool watchTextAppend(char *dst, u32 size, const char *src);
