// The solo watch menu's drawing: the face with its tab rectangles, bars and
// static, the labels and option values every tab uses, and the status,
// inventory, game-options and briefing tabs with the input that runs inside
// their drawing (abort dialog, inventory list and equip, sliders, briefing
// sub-pages). Vertices and matrices come from the frame's display memory.
#include "game/menu/watchmenu_draw.h"

#include "game/core/dyn.h"
#include "game/core/viewport.h"
#include "game/level/lvl.h"
#include "game/menu/lang.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/playeropts.h"
#include "game/menu/text.h"
#include "game/menu/watchmenu.h"
#include "game/menu/watchdev.h"
#include "game/menu/watchmouse.h"
#include "game/menu/watchrows.h"
#include "game/menu/watchmenu_state.h"
#include "game/model/gamemath.h"
#include "game/player/gunhand.h"
#include "game/player/hud.h"
#include "game/player/inventory.h"
#include "game/player/jarnwatch.h"
#include "game/player/player.h"
#include "game/player/watchitems.h"
#include "game/prop/objective.h"
#include "debugmenu.h"
#include "port_input.h"
#include "port_video.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

// Display-list words.
#define W_PIPESYNC 0xE7000000u
#define W_OTHERMODE_H 0xBA000000u
#define W_RENDERMODE 0xB900031Du
#define W_COMBINE 0xFCFFFFFFu
#define W_SHADE_COMBINE 0xFFFE793Cu
#define W_BACKDROP_COMBINE 0xFFFDF6FBu
#define W_PRIMCOLOUR 0xFA000000u
#define W_MTX_LOAD 0x01020040u
#define W_MTX_MUL 0x01000040u
#define W_MTX_PROJ 0x01030040u
#define W_CALL 0x06000000u
#define W_CLEARGEOM 0xB6000000u
#define W_SETGEOM 0xB7000000u
#define W_SCISSOR 0xED000000u
#define RM_TEXT_STATIC 0x0050004Bu
#define RM_TEXT 0x005041C8u
#define RM_BACKDROP 0x00504240u
#define RM_ITEM 0x0F0A4000u

#define BACKDROP_VERTS 30
// 248 bytes hold 31 commands of two 32-bit words, which is the room draw_watch_background has for
// one block.
#define BACKDROP_DL_BYTES 248
// 462 squared, the radius within which the static line is kept.
#define SCANLINE_RADIUS_SQ 213444.0f
#define SCANLINE_HEIGHT 4
#define ITEM_NEAR 10.0f
#define ITEM_FAR 10000.0f
#define LINE_SPACING 10

// Appends one command and returns the next free place. The result must be stored back, or the next
// command overwrites this one.
static inline Gfx *word(Gfx *g, u32 w0, u32 w1) {
    *g++ = Gfx{w0, w1};
    return g;
}
// A command word has 32 bits, so just the low half of a 64-bit pointer goes into the list.
static inline u32 addr(const void *p) { return (u32)(uintptr_t)p; }

static TextGlyph *glyphs(void) { return ptrFontBankGothicChars; }
static TextFont *font(void) { return ptrFontBankGothic; }
static bool jp(void) { return j_text_trigger != 0; }

// --- Labels ------------------------------------------------------------------------------------

Gfx *draw_options_labels(Gfx *gdl, s32 x, s32 y, const char *text, u32 colour, s32 outlined, u32 outline,
                         s32 centred, s32 background, u32 backgroundColour, s32 rightAligned) {
    if (!text) return gdl;
    s32 w = 0, h = 0;
    textMeasure(&h, &w, text, glyphs(), font(), LINE_SPACING);
    // Centring wins over right alignment. A text 50 wide at x 200 starts at 175 centred, at 150
    // right aligned and at 200 otherwise.
    s32 left = centred ? x - w / 2 : rightAligned ? x - w : x;
    s32 right = left + w;
    // The static mode applies to the background box at most: the plain text mode is set again
    // before the glyphs are drawn.
    gdl = word(gdl, W_RENDERMODE, g_WatchBackgroundGreen < WATCH_GREEN_CALM ? RM_TEXT_STATIC : RM_TEXT);
    if (background)
        gdl = microcode_constructor_related_to_menus(gdl, left - 1, y + outlined + 1, right + 1, y + h + 1,
                                                     backgroundColour);
    gdl = word(gdl, W_RENDERMODE, RM_TEXT);
    s32 px = left, py = y;
    if (outlined)
        return textRenderOutlined(gdl, &px, &py, text, glyphs(), font(), colour, outline, w + 1, h, 0, LINE_SPACING);
    return textRender(gdl, &px, &py, text, glyphs(), font(), colour, w, h, 0, LINE_SPACING);
}

// A label in the watch's three looks: plain green, lit, white outlined.
static Gfx *label3(Gfx *gdl, s32 x, s32 y, const char *text, bool onRow, bool editing) {
    if (onRow && editing) return draw_options_labels(gdl, x, y, text, WATCH_COL_WHITE, 1, WATCH_COL_OUTLINE, 0, 0, 0, 0);
    return draw_options_labels(gdl, x, y, text, onRow ? WATCH_COL_LIT : WATCH_COL_GREEN, 0, 0, 0, 0, 0, 0);
}

Gfx *draw_toggle_option_values(Gfx *gdl, s32 y, s32 option, s32 rowstate) {
    if (option < 0 || option >= PLAYER_OPTION_COUNT) return gdl;
    // The input runs before the values are read, so a change made in this frame is already shown
    // in this frame's colours.
    if (rowstate == 2) game_option_toggle_input(option);
    const game_options &o = game_options_entries[option];
    // Entries 1 to 3 of the text ids are the values' names; a zero third one marks an option with
    // two values, which get the wider spacing.
    const bool three = o.text[3] != 0;
    const s32 xs3[3] = {jp() ? 170 : 180, jp() ? 220 : 225, 270};
    const s32 xs2[2] = {jp() ? 190 : 200, 250};
    for (s32 v = 0; v < (three ? 3 : 2); v++) {
        u32 colour = WATCH_COL_DIM;
        if ((u32)v == o.current_value) colour = rowstate == 2 ? WATCH_COL_LIT : WATCH_COL_GREEN;
        gdl = draw_options_labels(gdl, three ? xs3[v] : xs2[v], y, langGet(o.text[v + 1]), colour, 0, 0, 1, 0, 0, 0);
    }
    return gdl;
}

// --- Text helpers ------------------------------------------------------------------------------

s32 g_portWatchInvTextWidth;

s32 watch_text_count_lines(const char *text) {
    s32 n = 0;
    // This counts line breaks, not lines: "a\nb" gives 1, and a last line without a break is not
    // counted.
    for (; text && *text; text++)
        if (*text == '\n') n++;
    return n;
}

const char *watch_text_last_line(const char *text) {
    if (!text) return text;
    const char *last = text;
    // A break at the very end starts no new line, so "ab\ncd\n" gives "cd\n" and not an empty
    // text.
    for (const char *p = text; *p; p++)
        if (*p == '\n' && p[1]) last = p + 1;
    return last;
}

// Appends src to dst (size bytes) after what it holds; a text that does not
// fit is cut. Returns whether all of src went in.
bool watchTextAppend(char *dst, u32 size, const char *src) {
    if (!dst || size == 0 || !src) return false;
    // The search stops at size - 1, so a place for the terminator remains even if dst held none.
    // With 8 bytes holding "abc" the room is 4: "hello" goes in as "hell" and the result is false.
    size_t used = strnlen(dst, size - 1);
    size_t room = size - 1 - used, n = strlen(src);
    size_t take = n < room ? n : room;
    memcpy(dst + used, src, take);
    dst[used + take] = 0;
    return take == n;
}

// --- The face ----------------------------------------------------------------------------------

static void colourRect(WatchRectangle *r, u8 red, u8 green, u8 blue) {
    for (Vertex &v : r->vtx) {
        v.rgba[0] = red;
        v.rgba[1] = green;
        v.rgba[2] = blue;
    }
}

void set_page_rectangle_colors(s32 tab, WatchRectangle *rects) {
    // The colours are written straight into the player's vertices, with alpha left as it was. The
    // current tab is brightest, dimmer while an item is being edited, and the tab under the mouse
    // lies between it and the rest.
    for (s32 i = 0; i < WATCH_INDEX_COUNT; i++) {
        if (i == tab) {
            if (watch_item_is_actively_selected) colourRect(&rects[i], 0x30, 0xA0, 0x30);
            else colourRect(&rects[i], 0x50, 0xF0, 0x50);
        } else if (i == g_portWatchHoverTab) {
            colourRect(&rects[i], 0x38, 0xB0, 0x38);
        } else {
            colourRect(&rects[i], 0x20, 0x70, 0x20);
        }
    }
}

void build_watch_static_scanline_vertices(Vertex *v) {
    const s32 y = g_WatchStaticScanlineY;
    // The line ends on the circle: its half width is the root of 213444 - y * y, which is 462 at y
    // 0 and 351 at y 300. Beyond the circle the width is 0 and nothing shows, and the root of a
    // negative number is avoided.
    f32 sq = SCANLINE_RADIUS_SQ - (f32)(y * y);
    const s32 h = sq > 0.0f ? (s32)sqrtf(sq) : 0;
    const s32 xs[4] = {-h, -h, h, h}, zs[4] = {y, y + SCANLINE_HEIGHT, y, y + SCANLINE_HEIGHT};
    for (s32 i = 0; i < 4; i++) {
        memset(&v[i], 0, sizeof v[i]);
        v[i].coord[0] = (s16)xs[i];
        v[i].coord[2] = (s16)zs[i];
        v[i].rgba[1] = 0xA0;
        v[i].rgba[3] = (u8)(g_WatchStaticScanlineAlpha > 255 ? 255 : g_WatchStaticScanlineAlpha);
    }
}

static Gfx *mulScale(Gfx *gdl, f32 x, f32 y, f32 z) {
    // The list stores the matrix's address and is run later, so the matrix must be in display
    // memory and not on the stack. If none is left, drawing goes on without this scale.
    Mtx *m = dynAllocateMatrix();
    if (!m) return gdl;
    guScale(m, x, y, z);
    return word(gdl, W_MTX_MUL, addr(m));
}

// The face's squash: 1 without a zoom, else the square of the zoom's progress
// of the field of view (1 when it exceeds 1).
static f32 faceSquash(const player *p) {
    // The zero test guards the division below. With a field of view change of 4 and a tenth of the
    // time gone, the progress is 0.4 and the squash 0.16.
    if (!check_watch_page_transistion_running() || p->zoomintimemax == 0.0f) return 1.0f;
    f32 s = fabsf((p->zoominfovynew - p->zoominfovyold) * p->zoomintime / p->zoomintimemax);
    return s > 1.0f ? 1.0f : s * s;
}

// A backdrop block: 30 vertices at the scale and their own display list.
static Gfx *backdropBlock(Gfx *gdl, f32 scale, s32 centre, WatchVertex **outVerts) {
    WatchVertex *v = (WatchVertex *)dynAllocateVertices(BACKDROP_VERTS);
    Gfx *dl = (Gfx *)dynAllocate(BACKDROP_DL_BYTES);
    *outVerts = v;
    // The vertices are handed out before this check, so the caller may get null or a block that is
    // not drawn; it must test the pointer before it writes.
    if (!v || !dl) return gdl;
    memset(v, 0, sizeof(WatchVertex) * BACKDROP_VERTS);
    hudMakeWatchBackgroundVertices(v, BACKDROP_VERTS, scale, centre);
    draw_watch_background(dl, v, 0, centre);
    return word(gdl, W_CALL, addr(dl));
}

Gfx *draw_background_health_and_armor(Gfx *gdl, Mtx *face, s32 mode) {
    // Draws the face under the tabs in this order: bars, outer ring, inner disc, the prebuilt
    // green backdrop and, below the calm level, the static line. The matrices multiplied here stay
    // in force for what follows, so the order of scales and calls decides what is squashed.
    player *p = g_CurrentPlayer;
    if (!p) return gdl;
    gdl = word(gdl, W_PIPESYNC, 0);
    gdl = word(gdl, W_OTHERMODE_H | 0x1402, 0);
    gdl = word(gdl, W_RENDERMODE, RM_TEXT);
    gdl = word(gdl, W_COMBINE, W_SHADE_COMBINE);
    gdl = word(gdl, W_PRIMCOLOUR, 0xE6E6E600u);
    gdl = word(gdl, W_MTX_LOAD, addr(face));
    const f32 s = faceSquash(p);
    // Mode 1 is the watch that is not fully open. The whole face is flattened, so the scale comes
    // before the bars; it follows the animation while zooming and is 0.05 otherwise. In the other
    // mode the bars are called before the squash and keep their shape.
    if (mode == 1) {
        g_WatchBackgroundGreen = WATCH_GREEN_CALM;
        const s32 st = p->watch_animation_state;
        const f32 z = (st == WATCH_STATE_ZOOM_IN || st == WATCH_STATE_ZOOM_OUT) ? jarnviewWatchAnimationRelated() : 0.05f;
        gdl = mulScale(gdl, 0.25f, 0.25f, 0.25f);
        gdl = mulScale(gdl, 1.0f, 1.0f, z);
        gdl = word(gdl, W_CLEARGEOM, 0x3000);
        gdl = word(gdl, W_CALL, addr(p->watch_body_armor_bar_gdl));
        gdl = word(gdl, W_CALL, addr(p->watch_health_bar_gdl));
    } else {
        gdl = mulScale(gdl, 0.25f, 0.25f, 0.25f);
        gdl = word(gdl, W_CLEARGEOM, 0x3000);
        gdl = word(gdl, W_CALL, addr(p->watch_body_armor_bar_gdl));
        gdl = word(gdl, W_CALL, addr(p->watch_health_bar_gdl));
        gdl = mulScale(gdl, 1.0f, 1.0f, s);
    }
    // Outer ring.
    gdl = word(gdl, W_PIPESYNC, 0);
    gdl = word(gdl, W_RENDERMODE, RM_BACKDROP);
    gdl = word(gdl, W_COMBINE, W_BACKDROP_COMBINE);
    gdl = word(gdl, W_PRIMCOLOUR, 0x00FF0000u);
    WatchVertex *ring = nullptr, *disc = nullptr;
    gdl = backdropBlock(gdl, 0.92f, 0, &ring);
    gdl = word(gdl, W_PIPESYNC, 0);
    // Inner disc: the centre vertex only while calm.
    const bool calm = g_WatchBackgroundGreen > WATCH_GREEN_CALM - 1;
    gdl = word(gdl, W_RENDERMODE, calm ? RM_TEXT : RM_TEXT_STATIC);
    gdl = word(gdl, W_COMBINE, W_SHADE_COMBINE);
    gdl = backdropBlock(gdl, 0.9f, calm ? 1 : 0, &disc);
    gdl = word(gdl, W_RENDERMODE, RM_BACKDROP);
    gdl = word(gdl, W_COMBINE, W_SHADE_COMBINE);
    gdl = word(gdl, W_CALL, addr(p->buffer_for_watch_greenbackdrop_DL));
    const u8 alpha = (u8)(g_WatchBackgroundGreen < 0 ? 0 : g_WatchBackgroundGreen > 255 ? 255 : g_WatchBackgroundGreen);
    // The blocks' alpha can still be set after their calls were added, because the list reads the
    // vertices when it is run. The level is clamped to 0 to 255 first, as a plain cast to a byte
    // would wrap.
    for (WatchVertex *block : {ring, disc})
        for (s32 i = 0; block && i < BACKDROP_VERTS; i++) block[i].rgba[3] = alpha;
    if (g_WatchBackgroundGreen <= WATCH_GREEN_CALM - 1) {
        // The line's vertices are rewritten for this frame's position before the player's prebuilt
        // list is called.
        build_watch_static_scanline_vertices(p->buffer_for_watch_static_vertices[0].vtx);
        gdl = word(gdl, W_RENDERMODE, RM_TEXT);
        gdl = word(gdl, W_CALL, addr(p->buffer_for_watch_static_DL));
    }
    return gdl;
}

Gfx *watch_item_render_setup(Gfx *gdl) {
    gdl = word(gdl, W_SETGEOM, 0x2000);                     // back-face culling
    gdl = word(gdl, W_OTHERMODE_H | 0x1402, 0);             // one cycle
    gdl = word(gdl, W_OTHERMODE_H | 0x1701, 0x00800000u);   // one primitive
    // The scissor's corner is in quarter pixels, x in the upper 12 bits and y in the lower: 320 by
    // 240 gives 1280 and 960, so the word is 0x5003C0. The other corner, in the first word, is 0,
    // 0.
    gdl = word(gdl, W_SCISSOR, ((u32)viGetX() * 4) << 12 | (u32)viGetY() * 4);
    gdl = word(gdl, W_OTHERMODE_H | 0x1001, 0x00010000u);   // texture LOD
    gdl = word(gdl, W_OTHERMODE_H | 0x0E02, 0);             // no LUT
    gdl = word(gdl, W_OTHERMODE_H | 0x1102, 0);             // detail clamp
    gdl = word(gdl, W_OTHERMODE_H | 0x1301, 0x00080000u);   // perspective
    gdl = word(gdl, W_OTHERMODE_H | 0x0C02, 0x00002000u);   // bilinear
    gdl = word(gdl, W_OTHERMODE_H | 0x0903, 0x00000C00u);   // filter conversion
    gdl = word(gdl, W_COMBINE, W_SHADE_COMBINE);
    gdl = word(gdl, W_OTHERMODE_H | 0x0801, 0);             // no colour key
    gdl = word(gdl, 0xB9000002u, 0);                        // no alpha compare
    gdl = word(gdl, W_RENDERMODE, RM_ITEM);
    gdl = word(gdl, W_OTHERMODE_H | 0x0602, 0);             // colour dither 0
    return gdl;
}

// The projection of an item on the face, and its model matrix looked at from
// the eye towards (0, v, h).
static Gfx *itemProjection(Gfx *gdl, f32 fovy) {
    Mtx *m = dynAllocateMatrix();
    if (!m) return gdl;
    u16 norm = 0;
    // The aspect ratio is 4:3 times the frame's wide factor, so that items keep their proportions
    // in a wider frame.
    guPerspective(m, &norm, fovy, 4.0f / 3.0f * portFrameWideFactor(), ITEM_NEAR, ITEM_FAR, 1.0f);
    return word(gdl, W_MTX_PROJ, addr(m));
}

static void itemMatrix(Mtxf *out, f32 rx, f32 ry, f32 ex, f32 ey, f32 ez, f32 v, f32 h) {
    Mtxf rotY, rotZ, rot, view;
    guRotateF(rotY.m, ry, 0.0f, 1.0f, 0.0f);
    // Subtracting from 360 turns the other way round: 30 becomes 330, the same as -30. This and
    // the turn about y are joined before the view, so the item turns in place while the eye stays
    // put.
    guRotateF(rotZ.m, 360.0f - rx, 0.0f, 0.0f, 1.0f);
    matrix_4x4_multiply(&rotY, &rotZ, &rot);
    guLookAtF(view.m, ex, ey, ez, 0.0f, v, h, 0.0f, 1.0f, 0.0f);
    matrix_4x4_multiply(&view, &rot, out);
}

// --- Status tab --------------------------------------------------------------------------------

Gfx *draw_watch_version_label(Gfx *gdl) {
    return draw_options_labels(gdl, jp() ? 96 : 101, 49, langGet(44075), WATCH_COL_GREEN, 0, 0, 0, 0, 0, 0);
}

Gfx *draw_text_mission_status(Gfx *gdl) {
    const char *head = langGet(44071);
    gdl = draw_options_labels(gdl, 81, 65, head, WATCH_COL_GREEN, 0, 0, 0, 0, 0, 0);
    s32 w = 0, h = 0;
    textMeasure(&h, &w, head, glyphs(), font(), LINE_SPACING);
    // The state follows the measured heading: a heading 90 wide puts it at 81 + 90 + 4 = 175, or
    // 34 further right with the Japanese text.
    const s32 x = 81 + w + (jp() ? 38 : 4);
    if (objectiveIsAllComplete())
        return draw_options_labels(gdl, x, 65, langGet(44072), WATCH_COL_GREEN, 0, 0, 0, 0, 0, 0);
    return draw_options_labels(gdl, x, 65, langGet(44073), watch_status_pulse_colour, 0, 0, 0, 0, 0, 0);
}

// The abort dialog's left/right choice: the stick without its latch, the
// buttons held.
static void abortDialogInput(void) {
    // The choice has two ends, so a held direction needs no latch: repeating it sets the same
    // value again.
    if (watch_abort_confirm_selected == 1) {
        if (is_holding_greater_than_2E_left_on_stick() || watchHeld(WATCH_MASK_LEFT)) watch_abort_confirm_selected = 0;
    } else if (is_holding_greater_than_2E_right_on_stick() || watchHeld(WATCH_MASK_RIGHT)) {
        watch_abort_confirm_selected = 1;
    }
}

Gfx *draw_abort_cancel_confirm(Gfx *gdl) {
    const s32 y = jp() ? 79 : 76;
    const s32 xCancel = jp() ? 146 : 136, xConfirm = jp() ? 204 : 189;
    // An unselected dialog is drawn dim and reads no input, so the choice cannot change until the
    // player has opened it.
    if (!watch_item_is_actively_selected) {
        gdl = draw_options_labels(gdl, 81, y, langGet(44068), WATCH_COL_DIM, 0, 0, 0, 0, 0, 0);
        gdl = draw_options_labels(gdl, xCancel, y, langGet(44070), WATCH_COL_DIM, 0, 0, 0, 0, 0, 0);
        return draw_options_labels(gdl, xConfirm, y, langGet(44069), WATCH_COL_DIM, 0, 0, 0, 0, 0, 0);
    }
    abortDialogInput();
    const bool confirm = watch_abort_confirm_selected == 1;
    gdl = draw_options_labels(gdl, 81, y, langGet(44068), WATCH_COL_LIT, 0, 0, 0, 0, 0, 0);
    // The chosen answer is white and outlined, the other one plain green. The input ran just
    // before, so the labels show this frame's choice.
    gdl = label3(gdl, xCancel, y, langGet(44070), !confirm, true);
    if (confirm) gdl = label3(gdl, xConfirm, y, langGet(44069), true, true);
    else gdl = draw_options_labels(gdl, xConfirm, y, langGet(44069), WATCH_COL_GREEN, 0, 0, 0, 0, 0, 0);
    return gdl;
}

Gfx *draw_current_hand_item_and_ammo(Gfx *gdl) {
    const s32 entry = jarninvGetCurEquippedItem();
    const s32 item = jarninvGetTextbyInvIndex(entry);
    const f32 v = jarninvGetVposWatchForIndex(entry), h = jarninvGetHposWatchForIndex(entry);
    const f32 d = jarninvGetDepthWatchForIndex(entry);
    gdl = itemProjection(gdl, jarninvGetDifferent45AngleForIndex(entry));
    Mtxf *mtx = (Mtxf *)dynAllocate(sizeof(Mtxf));
    if (mtx) {
        // Eye and target share v and h, so the view runs straight along the x axis from depth d;
        // unlike the inventory's item, this one is not circled.
        itemMatrix(mtx, jarninvGetXrotWatchForIndex(entry), jarninvGetYrotWatchForIndex(entry), d, v, h, v, h);
        gdl = watch_item_render_setup(gdl);
        // Below the calm level the item takes its alpha from the background's level, plus 1, so
        // that it fades together with the face. Ammunition and titles are drawn even without a
        // matrix.
        const s32 alpha = g_WatchBackgroundGreen > WATCH_GREEN_CALM - 1 ? 255 : g_WatchBackgroundGreen + 1;
        gdl = set_enviro_fog_for_items_in_solo_watch_menu(gdl, item, mtx, alpha, 0x64DD6428u);
    }
    gdl = gunDrawWatchAmmoDisplay(gdl);
    gdl = draw_options_labels(gdl, 96, 160, jarninvGetFirstTitlebyIndex(entry), WATCH_COL_GREEN, 0, 0, 0, 0, 0, 0);
    return draw_options_labels(gdl, 96, 170, jarninvGetSecondTitlebyIndex(entry), WATCH_COL_GREEN, 0, 0, 0, 0, 0, 0);
}

Gfx *draw_watch_mission_status_page(Gfx *gdl, Mtx *face) {
    gdl = draw_background_health_and_armor(gdl, face, 0);
    // During a page zoom just the face is drawn. As the tabs read their input inside their
    // drawing, this return also holds that input back.
    if (check_watch_page_transistion_running()) return gdl;
    gdl = draw_watch_version_label(gdl);
    gdl = draw_text_mission_status(gdl);
    gdl = draw_abort_cancel_confirm(gdl);
    return draw_current_hand_item_and_ammo(gdl);
}

// --- Inventory tab -----------------------------------------------------------------------------

static s32 rowHeight(void) { return jp() ? 14 : 12; }
// Gates the gradual changes: the cursor's creep, the list's scroll and the volume. On frames where
// it is false they stand still, while single steps still count.
static bool field(void) { return portWatchMenuField() != 0; }
// Rounds down rather than towards zero, so a cursor at -0.3 is in row -1; a plain cast would give
// row 0.
static s32 whole(f32 c) { return (s32)floorf(c); }

static bool verticalDigitalMove(void) {
    int dx = 0, dy = 0;
    // The keyboard is asked first and the pad after it; the movement is cleared in between so that
    // a keyboard value cannot pass for the pad's.
    if (portVideoKbdStickDown()) {
        portVideoKbdDigitalMove(&dx, &dy);
        if (dy != 0) return true;
    }
    dx = dy = 0;
    portInputPadDigMoveP1(&dx, &dy);
    return dy != 0;
}

void game_options_inventory_navigation(void) {
    const s32 count = jarninvCountTotalItemsInInv();
    const s32 row = rowHeight();
    // The cursor is a position in rows, and its whole part is the highlighted entry. Input moves
    // it first; then it is clamped, turned into the index, turned into a scroll target and at last
    // drawn back towards the middle of its row.
    f32 &cur = watch_inventory_cursor_pos;
    const s32 y = watchStickY();
    if (!watch_item_is_actively_selected) {
        // Digital movement skips this block and moves by the latched and repeated steps below, so
        // one press is not counted in both places.
        if (!verticalDigitalMove() && !get_debug_gunwatchpos_flag()) {
            if (watchPressed(WATCH_MASK_UP) || y > 70) {
                if (whole(cur) > 0) cur -= 1.0f;
            } else if (watchPressed(WATCH_MASK_DOWN) || y < -70) {
                if (whole(cur) < count - 1) cur += 1.0f;
            }
            if (watchHeld(WATCH_MASK_UP)) {
                if (whole(cur) > 0 && field()) cur -= 0.1f;
            } else if (watchHeld(WATCH_MASK_DOWN)) {
                if (whole(cur) < count - 1 && field()) cur += 0.1f;
            }
            // A half-tilted stick creeps: a y of 60 moves the cursor by 0.2 rows per field. Up is
            // positive and lowers the cursor, hence the subtraction.
            if (((y >= 31 && y <= 69 && g_curWatchItemIndex > 0) || (y >= -69 && y <= -31 && whole(cur) < count - 1)) &&
                field())
                cur -= (f32)y / 300.0f;
        }
        // These tests use the index of the frame before, as the new one is worked out further
        // down.
        if ((watch_stick_y_pressed_up() || port_watch_rep[0]) && g_curWatchItemIndex > 0) cur -= 1.0f;
        else if ((watch_stick_y_pressed_down() || port_watch_rep[1]) && g_curWatchItemIndex < count - 1) cur += 1.0f;
        watch_stick_y_prev_active = (y >= 16 || y <= -16);
    }
    s32 index;
    // Five entries clamp the cursor to 4.5 and the index to 4. An empty inventory clamps it to
    // -0.5, whose whole part is -1; the later test for a negative index turns that into 0.
    if (cur > (f32)count - 0.5f) {
        cur = (f32)count - 0.5f;
        index = whole(cur);
    } else if (cur < -0.5f) {
        cur = -0.5f;
        index = 0;
    } else {
        index = whole(cur);
    }
    if (index < 0) index = 0;
    g_curWatchItemIndex = index;
    // The highlighted entry sits on the third row of the window. With rows of 12, index 0 scrolls
    // by 24, index 2 by 0 and index 5 by -36. This must agree with where the page draws its bar
    // and lit name.
    watch_inventory_text_target_y = (2 - index) * row;
    const s32 target = watch_inventory_text_target_y;
    if (target < watch_inventory_text_y) {
        // Each move covers a third of the distance plus 1: from 12 away it goes to 7, 4, 2, 1 and
        // 0. The added 1 lets it arrive, and since the step is at most the distance it does not
        // overshoot.
        if (field()) watch_inventory_text_y -= (watch_inventory_text_y - target) / 3 + 1;
        watch_inventory_text_is_settled = false;
    } else if (target > watch_inventory_text_y) {
        if (field()) watch_inventory_text_y += (target - watch_inventory_text_y) / 3 + 1;
        watch_inventory_text_is_settled = false;
    } else {
        watch_inventory_text_is_settled = true;
    }
    // With no button held the cursor drifts to the middle of its row, between 0.45 and 0.55, so
    // that a small creep either way does not change the entry at once.
    if (!watchHeld(0xFFFF) && field()) {
        if (cur > (f32)index + 0.55f) cur -= 0.1f;
        else if (cur <= (f32)index + 0.45f) cur += 0.1f;
    }
}

void watch_inventory_select_tick(void) {
    // A click already used elsewhere by the mouse is taken back here, so it does not also equip
    // the highlighted entry.
    const s32 ate = sPortWatchAteClick;
    sPortWatchAteClick = 0;
    if (ate) return;
    const s32 item = jarninvGetTextbyInvIndex(g_curWatchItemIndex);
    const bool confirm = watchPressed(WATCH_MASK_CONFIRM);
    // Start equips the entry only if its weapon is not in hand 0 already; the confirm button does
    // so regardless.
    const bool start = watchPressed(WATCH_BTN_START) && getCurrentPlayerWeaponId(0) != item;
    if (!confirm && !start) return;
    // Hand 0 gets the chosen item and hand 1 gets item 0, so a weapon held in both hands does not
    // stay behind in the second.
    currentPlayerUnEquipWeaponWrapper(0, item);
    currentPlayerUnEquipWeaponWrapper(1, 0);
    jarninvSetCurEquippedItem(g_curWatchItemIndex);
    // The page counts this down before it draws, so the name is outlined for up to nine frames
    // after this one.
    watch_inventory_equip_flash = 10;
    watchPlay(CAMERA_BEEP1_SFX);
}

Gfx *draw_watch_inventory_page(Gfx *gdl, Mtx *face) {
    gdl = draw_background_health_and_armor(gdl, face, 0);
    if (check_watch_page_transistion_running()) return gdl;
    // Taken before the navigation runs, so the model belongs to the entry of the frame before,
    // while the name drawn below already uses the new index.
    const s32 entry = g_curWatchItemIndex;
    const f32 d = jarninvGetDepthForIndex(entry), v = jarninvGetVoffsetForIndex(entry);
    const f32 h = jarninvGetHoffsetForIndex(entry), a = watch_item_spin_angle;
    gdl = itemProjection(gdl, jarninvGet45AngleForIndex(entry));
    Mtxf *mtx = (Mtxf *)dynAllocate(sizeof(Mtxf));
    if (mtx) {
        // The eye circles the item at distance d: at angle 0 it is at (d, v, h), a quarter turn
        // later at (0, v, h + d). The item's own rotation does not change.
        itemMatrix(mtx, jarninvGetXrotWatchForIndex(entry), jarninvGetYrotWatchForIndex(entry), cosf(a) * d, v,
                   sinf(a) * d + h, v, h);
        gdl = watch_item_render_setup(gdl);
        gdl = set_enviro_fog_for_items_in_solo_watch_menu(gdl, jarninvGetTextbyInvIndex(entry), mtx, 64, 0xA0FFA03Cu);
    }
    // The list: every entry's short name on a line of its own, cut when the
    // buffer is full. Names end in a line break already; one without gets
    // its own, so that each entry takes exactly one row of the scroll.
    static char list[WATCH_INVENTORY_TEXT_BYTES];
    list[0] = 0;
    const s32 count = jarninvCountTotalItemsInInv();
    for (s32 i = 0; i < count; i++) {
        const char *name = jarninvGetNameByIndex(i);
        if (!name) name = "";
        const size_t len = strlen(name);
        if (!watchTextAppend(list, sizeof list, name)) break;
        if ((len == 0 || name[len - 1] != '\n') && !watchTextAppend(list, sizeof list, "\n")) break;
    }
    if (watch_inventory_equip_flash > 0) watch_inventory_equip_flash--;
    game_options_inventory_navigation();
    const s32 row = rowHeight();
    s32 w = 0, th = 0;
    textMeasure(&th, &w, list, glyphs(), font(), row);
    g_portWatchInvTextWidth = w;
    gdl = microcode_constructor_related_to_menus(gdl, 78, 140, 78 + w, jp() ? 210 : 200, 0x00000000u);
    s32 x = 78, y = 140;
    // The window is five rows high in either language, 60 / 12 or 70 / 14, which puts the
    // highlighted third row in the middle.
    gdl = textRender(gdl, &x, &y, list, glyphs(), font(), WATCH_COL_PLAIN, w + 1, jp() ? 70 : 60,
                     watch_inventory_text_y, row);
    gdl = microcode_constructor_related_to_menus(gdl, 75, jp() ? 169 : 165, w + 82, jp() ? 181 : 175, 0x00800050u);
    // The lit name covers the list's own copy in the middle row, so it has to wait until the
    // scroll has arrived. Equipping waits too, so a press cannot take an entry that is still
    // moving into place.
    if (watch_inventory_text_is_settled) {
        const char *name = jarninvGetNameByIndex(g_curWatchItemIndex);
        s32 nx = 78, ny = jp() ? 168 : 164;
        if (watch_inventory_equip_flash > 0)
            gdl = textRenderOutlined(gdl, &nx, &ny, name, glyphs(), font(), WATCH_COL_WHITE, WATCH_COL_OUTLINE,
                                     viGetX(), viGetY(), 0, row);
        else
            gdl = textRender(gdl, &nx, &ny, name, glyphs(), font(), WATCH_COL_LIT, viGetX(), viGetY(), 0, row);
        watch_inventory_select_tick();
    }
    return gdl;
}

// --- Game-options tab --------------------------------------------------------------------------

void watch_adjust_volume_slider(s32 *volume) {
    if (!field()) return;
    s32 v = *volume;
    if (watchHeld(WATCH_MASK_RIGHT)) v += 1024;
    if (watchHeld(WATCH_MASK_LEFT)) v -= 1024;
    // Button and stick add up. Between 8 and 70 the stick's step grows with the tilt, from 29 to
    // 63 * 1024 / 35 = 1843, which is also the fixed step beyond 70, so there is no jump.
    const s32 x = watchStickX();
    if (x > 70) v += 1843;
    else if (x < -70) v -= 1843;
    else if (x >= 8) v += (x - 7) * 1024 / 35;
    else if (x <= -8) v += (x + 7) * 1024 / 35;
    // The range is 0 to 32767; the slider divides by the same 32767 to get its fraction.
    if (v > 32767) v = 32767;
    if (v < 0) v = 0;
    *volume = v;
}

static void setVtx(Vertex *v, s32 x, s32 z, u8 r, u8 g, u8 b, u8 a) {
    v->coord[0] = (s16)x;
    v->coord[2] = (s16)z;
    v->rgba[0] = r;
    v->rgba[1] = g;
    v->rgba[2] = b;
    v->rgba[3] = a;
}

// Sets a rectangle's x extent; its left side's two vertices are 0 and 1.
static void spanX(Vertex *r, s32 left, s32 right) {
    // Vertices 0 and 1 are the left side and 2 and 3 the right, the order in which the static line
    // is built too.
    r[0].coord[0] = r[1].coord[0] = (s16)left;
    r[2].coord[0] = r[3].coord[0] = (s16)right;
}

void update_volume_slider_verts(Vertex *v, f32 f, s32 band) {
    const s32 b = -167, a = 301;
    // The bar runs from -167 to 301 as fill, blended part and dark track. The blend's half width c
    // shrinks as the volume grows. At f 0.5 and band 30, c is 21, the fill ends at 56 and the
    // blend at 98. At 0 the fill is clamped to no width; at 1 it reaches 301 and the other two
    // vanish.
    const s32 c = (s32)((f32)band * (1.2f - f));
    s32 e = (s32)((f32)b + (f32)(a - b + c) * f - (f32)c);
    if (e < b) e = b;
    s32 softEnd = (s32)((f32)b + (f32)(a - b + c) * f + (f32)c);
    if (softEnd > a) softEnd = a;
    const u8 fr = (u8)(64 + 48 * f), fg = (u8)(128 + 96 * f);
    Vertex *track = v, *fill = v + 4, *soft = v + 8;
    spanX(fill, b, e);
    for (s32 i = 0; i < 4; i++) setVtx(&fill[i], fill[i].coord[0], fill[i].coord[2], fr, fg, fr, 0xF0);
    spanX(soft, e, softEnd);
    setVtx(&soft[0], soft[0].coord[0], soft[0].coord[2], fr, fg, fr, 0xF0);
    setVtx(&soft[1], soft[1].coord[0], soft[1].coord[2], fr, fg, fr, 0xF0);
    setVtx(&soft[2], soft[2].coord[0], soft[2].coord[2], 0x20, 0x70, 0x20, 0xF0);
    setVtx(&soft[3], soft[3].coord[0], soft[3].coord[2], 0x20, 0x70, 0x20, 0xF0);
    spanX(track, softEnd, a);
    for (s32 i = 0; i < 4; i++) setVtx(&track[i], track[i].coord[0], track[i].coord[2], 0x20, 0x40, 0x20, 0xE0);
}

static Gfx *slider(Gfx *gdl, s32 volume, s32 zoffset) {
    Vertex *v = (Vertex *)dynAllocateVertices(12);
    if (!v) return gdl;
    memset(v, 0, sizeof(Vertex) * 12);
    // The three rectangles start out alike, 468 wide at the slider's height.
    // update_volume_slider_verts then sets their x extents and colours and keeps the z values from
    // here, so this has to run first.
    for (s32 r = 0; r < 3; r++) setup_watch_rectangles(v + 4 * r, 0, 0, 468, 20, -167, zoffset);
    update_volume_slider_verts(v, (f32)volume / 32767.0f, 30);
    gdl = word(gdl, W_RENDERMODE, RM_BACKDROP);
    for (s32 r = 0; r < 3; r++) gdl = draw_watch_rectangle(gdl, v + 4 * r);
    return gdl;
}

static bool editingRow(u32 row) { return watch_item_is_actively_selected && game_options_index == row; }

Gfx *draw_music_volume_slider(Gfx *gdl) {
    s32 vol = get_mTrack2Vol();
    if (editingRow(0)) watch_adjust_volume_slider(&vol);
    // The volume is written back on each drawn frame, edited or not, and the slider shows that
    // same value.
    set_mTrack2Vol(vol);
    return slider(gdl, vol, -253);
}

Gfx *draw_fx_volume_slider(Gfx *gdl) {
    s32 vol = call_sndGetSfxSlotFirstNaturalVolume();
    if (editingRow(1)) watch_adjust_volume_slider(&vol);
    call_sndApplyVolumeAllSfxSlot(vol);
    return slider(gdl, vol, -183);
}

Gfx *draw_watch_game_options_page(Gfx *gdl, Mtx *face) {
    gdl = draw_background_health_and_armor(gdl, face, 0);
    if (check_watch_page_transistion_running()) return gdl;
    // An unknown page is reset before the page number is used. Page 0 has the two volume sliders
    // above its rows; the others consist of rows alone.
    if (g_portWatchPage > 8) portWatchResetPage();
    if (g_portWatchPage != 0) return portWatchDrawRows(gdl);
    gdl = draw_music_volume_slider(gdl);
    gdl = draw_fx_volume_slider(gdl);
    // The sliders take indices 0 and 1, which is why the settings rows count from 2.
    gdl = label3(gdl, 64, 37, langGet(44085), game_options_index == 0, watch_item_is_actively_selected != 0);
    gdl = label3(gdl, 64, 59, langGet(44086), game_options_index == 1, watch_item_is_actively_selected != 0);
    return portWatchDrawRows(gdl);
}

// --- Briefing tab ------------------------------------------------------------------------------

// Each move leaves edit mode and needs the up/down latch again.
static void briefMove(s32 to) {
    mission_brief_index = to;
    disable_watch_stick_y_nav_ready();
    watch_item_is_actively_selected = 0;
}
static bool briefUp(void) { return watchPressed(WATCH_MASK_UP) || watch_nav_up_ready(); }
static bool briefDown(void) { return watchPressed(WATCH_MASK_DOWN) || watch_nav_down_ready(); }

void mission_brief_background_navigation(void) {
    // Up from the first sub-page wraps round to the last one, the objectives.
    if (briefUp()) briefMove(BRIEF_INDEX_OBJECTIVES);
    if (briefDown()) briefMove(BRIEF_INDEX_CHARACTER1);
}
static void briefStep(s32 here) {
    // Stepping by one needs the sub-page indices to be consecutive, in the order of the page's
    // navigation table. Down from the objectives wraps to the background.
    if (briefUp()) briefMove(here - 1);
    else if (briefDown()) briefMove(here == BRIEF_INDEX_OBJECTIVES ? BRIEF_INDEX_BACKGROUND : here + 1);
}
void mission_brief_character1_navigation(void) { briefStep(BRIEF_INDEX_CHARACTER1); }
void mission_brief_character2_navigation(void) { briefStep(BRIEF_INDEX_CHARACTER2); }
void mission_brief_character3_navigation(void) { briefStep(BRIEF_INDEX_CHARACTER3); }
void mission_brief_objectives_navigation(void) { briefStep(BRIEF_INDEX_OBJECTIVES); }

// Lines above the objective: `lines` single breaks then `n` double ones.
static void objectivePrefix(char *buf, u32 size, s32 lines, s32 n) {
    // The spaces and breaks push a text down from a fixed start, so an objective and its state can
    // be drawn by separate calls and still line up.
    for (s32 i = 0; i < lines; i++) watchTextAppend(buf, size, " \n");
    for (s32 i = 0; i < n; i++) watchTextAppend(buf, size, " \n\n");
}

static Gfx *drawObjectives(Gfx *gdl, s32 y0, char *buf, u32 size) {
    s32 lines = 1, n = 0;
    setTextOverlapCorrection(jp() ? 1 : 5);
    const s32 count = objectiveGetCount();
    for (s32 i = 0; i < count; i++) {
        // Objectives above the chosen difficulty are passed over without counting, so the letters
        // run on without a gap.
        if (get_difficulty_for_objective(i) > lvlGetSelectedDifficulty()) continue;
        buf[0] = 0;
        objectivePrefix(buf, size, lines, n);
        // Marks where the prefix ends, so that the line count and the width below cover this
        // objective's own text.
        const size_t letterAt = strlen(buf);
        char letter[8] = {(char)('a' + n), ':', ' ', 0};
        watchTextAppend(buf, size, letter);
        const char *text = get_text_for_objective(i);
        watchTextAppend(buf, size, text ? text : "");
        s32 x = 60, y = y0;
        gdl = textRender(gdl, &x, &y, buf, glyphs(), font(), WATCH_COL_GREEN, viGetX(), viGetY(), 0, LINE_SPACING);
        lines += watch_text_count_lines(buf + letterAt);
        s32 w = 0, h = 0;
        textMeasure(&h, &w, watch_text_last_line(buf + letterAt), glyphs(), font(), LINE_SPACING);
        // If the last line ends left of the screen's middle, the state fits beside it and one line
        // is taken back. On a screen 320 wide that holds for a last line under 100. Otherwise the
        // state keeps a line of its own.
        if (w + 60 < viGetX() / 2) lines--;
        buf[0] = 0;
        // The prefix is built again with the new line count, so the state lands on the line just
        // chosen while being drawn from the same y0.
        objectivePrefix(buf, size, lines, n);
        const s32 status = get_status_of_objective(i);
        const char *word = langGet(status == 1 ? 44072 : status == 2 ? 44087 : 44073);
        // The default colour, for an objective neither 1 nor 2, puts the pulsing value in the
        // green byte between fixed red and blue.
        u32 colour = (u32)(0x40 << 24 | (watch_objective_pulse_green & 0xFF) << 16 | 0x40 << 8 | 0xFF);
        if (status == 1) colour = WATCH_COL_LIT;
        else if (status == 2) colour = jp() ? WATCH_COL_LIT : WATCH_COL_GREEN;
        watchTextAppend(buf, size, word);
        s32 sw = 0, sh = 0;
        textMeasure(&sh, &sw, word, glyphs(), font(), LINE_SPACING);
        s32 sx = jp() ? 245 - sw : 175, sy = y0;
        gdl = textRender(gdl, &sx, &sy, buf, glyphs(), font(), colour, 210, viGetY(), 0, LINE_SPACING);
        // The count gives the next letter and also adds one double break to the next prefix, which
        // separates the objectives.
        n++;
    }
    // The correction set for this list is dropped again, so that later texts are not spaced by it.
    setTextOverlapCorrection(-1);
    return gdl;
}

Gfx *draw_watch_mission_briefing_page(Gfx *gdl, Mtx *face) {
    gdl = draw_background_health_and_armor(gdl, face, 0);
    if (check_watch_page_transistion_running()) return gdl;
    static char buf[WATCH_BRIEFING_TEXT_BYTES];
    memset(buf, 0, sizeof buf);
    const char *title = get_ptr_text_for_watch_breifing_page(0);
    s32 w = 0, h = 0;
    textMeasure(&h, &w, title, glyphs(), font(), LINE_SPACING);
    // Centres the title in a strip 170 wide that starts at 75: a title 100 wide starts at 35 + 75
    // = 110.
    const s32 x0 = (170 - w) / 2 + 75;
    gdl = draw_blackbox_to_screen(gdl, x0, 30, x0 + w, 30 + h);
    s32 px = x0, py = 30;
    gdl = textRender(gdl, &px, &py, title, glyphs(), font(), WATCH_COL_LIT, viGetX(), viGetY(), 0, LINE_SPACING);
    static const s32 kHeading[5] = {44088, 44089, 44090, 44091, 44092};
    static void (*const kNav[5])(void) = {mission_brief_background_navigation, mission_brief_character1_navigation,
                                          mission_brief_character2_navigation, mission_brief_character3_navigation,
                                          mission_brief_objectives_navigation};
    // An index outside 0 to 4 falls back to the last entry, as it selects from both tables below.
    const s32 index = mission_brief_index >= 0 && mission_brief_index <= 4 ? mission_brief_index : 4;
    if (index == BRIEF_INDEX_OBJECTIVES) {
        gdl = drawObjectives(gdl, py + (jp() ? 1 : 5), buf, sizeof buf);
        // The objectives are already drawn; emptying the buffer keeps the shared text block below
        // from drawing its remains.
        buf[0] = 0;
    } else {
        // Text 0 is the title, so sub-page 0 takes text 1. The wrap is bounded by the buffer's
        // size.
        textWrap(210, get_ptr_text_for_watch_breifing_page(index + 1), buf, sizeof buf, glyphs(), font());
    }
    s32 hx = 65, hy = py;
    gdl = textRender(gdl, &hx, &hy, langGet(kHeading[index]), glyphs(), font(), WATCH_COL_LIT, 210, 130, 0,
                     LINE_SPACING);
    if (buf[0]) {
        s32 bx = 60, by = hy + 5;
        gdl = textRender(gdl, &bx, &by, buf, glyphs(), font(), WATCH_COL_GREEN, 210, 130, 0, LINE_SPACING);
    }
    // The input comes after the drawing, so a move shows from the next frame on.
    kNav[index]();
    return gdl;
}

// --- The frame ---------------------------------------------------------------------------------

Gfx *draw_watch_current_page(Gfx *gdl, Mtx *face, s32 open) {
    player *p = g_CurrentPlayer;
    if (!p || !gdl) return gdl;
    // Done whether or not the watch is open, since the backdrop list that is called in both cases
    // draws the player's stored rectangles.
    set_page_rectangle_colors((s32)watch_screen_index, p->buffer_for_watch_greenbackdrop_vertices);
    // Until the watch is fully open the world is still drawn behind it and no tab runs. Once it is
    // open the world is switched off, and the flag has to be set back here when the watch closes.
    if (!open) {
        lvlSetDrawWorldFlag(1);
        set_JARNdata_outside_watch_menu_flag(1);
        return draw_background_health_and_armor(gdl, face, 1);
    }
    set_JARNdata_outside_watch_menu_flag(0);
    lvlSetDrawWorldFlag(0);
    // The confirm button is handled before the tab, so the tab draws and reads its input with this
    // frame's edit state.
    watch_confirm_button_tick();
    switch (watch_screen_index) {
    case WATCH_INDEX_MISSION_STATUS: gdl = draw_watch_mission_status_page(gdl, face); break;
    case WATCH_INDEX_INVENTORY: gdl = draw_watch_inventory_page(gdl, face); break;
    case WATCH_INDEX_CONTROL_OPTIONS: gdl = draw_watch_control_options_page(gdl, face); break;
    case WATCH_INDEX_GAME_OPTIONS: gdl = draw_watch_game_options_page(gdl, face); break;
    case WATCH_INDEX_MISSION_BRIEFING: gdl = draw_watch_mission_briefing_page(gdl, face); break;
    default: break;
    }
    // The inventory clears this flag just when its list has settled. Clearing it here keeps a used
    // click from swallowing a press in a later frame.
    sPortWatchAteClick = 0;
    return gdl;
}
