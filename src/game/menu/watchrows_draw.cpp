// Drawing the watch's settings rows: labels and values by row kind, value
// columns, separators, the page's scroll arrows and the animated drop-down
// list, with the QV_WATCHMOUSEDBG highlight trace and slider calibration.
#include "game/menu/lang.h"
#include "game/menu/playeropts.h"
#include "game/menu/text.h"
#include "game/menu/watchdev.h"
#include "game/menu/watchmouse.h"
#include "game/menu/watchrows.h"
#include "game/menu/watchmenu_state.h"
#include "game/menu/watchrows_internal.h"
#include "game/player/jarnwatch.h"
#include "game/player/player.h"
#include "port_watch.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Draws one frame of the watch's settings page into a display list: each helper takes the write
// pointer and returns it advanced, so the result must be passed on. portWatchDrawRows brings the
// scroll position up to date, gives each visible row a state of 0, 1 or 2, and lets drawRow choose
// the look by kind. Separators, scroll arrows and the drop-down follow, the list last so that it
// covers the rows. Drawing also acts on input, since the row being edited is stepped from drawRow.
// With QV_WATCHMOUSEDBG on, highlight moves and bar measurements go to stderr.
#define COL_PLAIN 0x00FF00B0u
#define COL_LIT 0xA0FFA0F0u
#define COL_EDIT 0xFFFFFFFFu
#define COL_EDIT_OUTLINE 0x007000A0u
#define COL_DIM 0x00800080u
#define COL_BAND 0x006000C0u
#define COL_SEPARATOR 0x00FF0070u
#define COL_ARROW 0xFFFFFFFFu
#define COL_DROP_FRAME 0x009030F0u
#define COL_DROP_BODY 0x00200AF0u
#define COL_DROP_BAR 0x00501AF0u
#define COL_DROP_ARROW 0x00FF40FFu
#define RM_TEXT_STATIC 0x0050004Bu
#define RM_TEXT 0x005041C8u
#define W_RENDERMODE 0xB900031Du

#define LABEL_X 64
// Equals SEPARATOR_RIGHT minus LABEL_X (268 - 64), so a fitted hint ends where the separator lines
// end.
#define HINT_WIDTH 204
#define SEPARATOR_LEFT 62
#define SEPARATOR_RIGHT 268
#define MASK_LEFT 0x0222
#define MASK_RIGHT 0x0111

static TextGlyph *glyphs(void) { return ptrFontBankGothicChars; }
static TextFont *font(void) { return ptrFontBankGothic; }

static Gfx *rect(Gfx *gdl, s32 l, s32 t, s32 r, s32 b, u32 rgba) {
    return microcode_constructor_related_to_menus(gdl, l, t, r, b, rgba);
}

Gfx *portWatchDrawValueAt(Gfx *gdl, s32 x, s32 y, const char *text, u32 colour) {
    // Empty text or a font that is not loaded adds nothing to the list, so callers can pass a null
    // string.
    if (!text || !text[0] || !font() || !glyphs()) return gdl;
    *gdl++ = Gfx{W_RENDERMODE, g_WatchBackgroundGreen < WATCH_GREEN_CALM ? RM_TEXT_STATIC : RM_TEXT};
    s32 w = 0, h = 0;
    textMeasure(&h, &w, text, glyphs(), font(), WATCHROWS_LINE_SPACING);
    // x is the centre of the text: a string 40 wide at x 225 starts at 205.
    s32 px = x - w / 2, py = y;
    return textRender(gdl, &px, &py, text, glyphs(), font(), colour, w, h + 8, 0, WATCHROWS_LINE_SPACING);
}

// A label in the row state's look: 2 white outlined, 1 lit, 0 plain.
static Gfx *stateLabel(Gfx *gdl, s32 y, const char *text, s32 state) {
    if (state == 2) return draw_options_labels(gdl, LABEL_X, y, text, COL_EDIT, 1, COL_EDIT_OUTLINE, 0, 0, 0, 0);
    return draw_options_labels(gdl, LABEL_X, y, text, state ? COL_LIT : COL_PLAIN, 0, 0, 0, 0, 0, 0);
}

// The left/right input of a row in edit mode: -1, +1 or 0.
static s32 editDirection(void) {
    // Left is tested first, so it wins when both directions are held.
    if (watchPressed(MASK_LEFT) || watch_stick_left_ready()) return -1;
    if (watchPressed(MASK_RIGHT) || watch_stick_right_ready()) return 1;
    return 0;
}

// Shows all choices side by side when they fit, with the current one highlighted, and otherwise
// only the current value, centred.
static Gfx *drawValues(Gfx *gdl, s32 page, s32 row, s32 y, s32 state) {
    const WatchRowsSource &src = watchRowsSrc();
    const u32 colour = state == 2 ? COL_LIT : COL_PLAIN;
    const s32 count = src.valueCount(page, row), cur = src.valueIndex(page, row);
    s32 col[3];
    const s32 n = portWatchValueColumns(page, row, count, col);
    if (n >= 1) {
        for (s32 i = 0; i < n; i++)
            gdl = portWatchDrawValueAt(gdl, col[i], y, src.valueTextAt(page, row, i), i == cur ? colour : COL_DIM);
        return gdl;
    }
    // A negative index or fewer than two values has no entry to look up, so the row's own text is
    // used.
    const char *text = (count >= 2 && cur >= 0) ? src.valueTextAt(page, row, cur) : src.valueText(page, row);
    gdl = portWatchDrawValueAt(gdl, PORTWATCH_VALUE_X, y, text, colour);
    if (state == 2) {
        // The markers are placed from the measured width and move with the value: for a text 40
        // wide they are centred at 197 and 253.
        const s32 w = watchRowsTextWidth(text);
        gdl = portWatchDrawValueAt(gdl, PORTWATCH_VALUE_X - 8 - w / 2, y, "<\n", COL_PLAIN);
        gdl = portWatchDrawValueAt(gdl, PORTWATCH_VALUE_X + 8 + w / 2, y, ">\n", COL_PLAIN);
    }
    return gdl;
}

// The order of the tests matters: kinds without a steppable value return first, then unavailable
// rows, then locked ones, so only a row that passes them all reaches portWatchStepRow.
static Gfx *drawRow(Gfx *gdl, s32 page, s32 row, s32 y, s32 state) {
    const WatchRowsSource &src = watchRowsSrc();
    const s32 kind = src.rowKind(page, row);
    const char *label = src.rowLabel(page, row);
    if (kind == PWROW_PLAYEROPT) {
        const s32 opt = src.rowPlayerOption(page, row);
        gdl = stateLabel(gdl, y, watchRowsLabel(page, row), state);
        return draw_toggle_option_values(gdl, y, opt, state);
    }
    if (kind == PWROW_SUBSCREEN || kind == PWROW_BACK || kind == PWROW_ACTION) {
        return draw_options_labels(gdl, LABEL_X, y, label ? label : "?\n", state ? COL_LIT : COL_PLAIN, state == 2,
                                   COL_EDIT_OUTLINE, 0, 1, COL_BAND, 0);
    }
    if (kind == PWROW_HINT) return stateLabel(gdl, y, portWatchFitText(label ? label : "", HINT_WIDTH), state);
    if (!src.available(page, row)) {
        gdl = draw_options_labels(gdl, LABEL_X, y, label ? label : "?\n", COL_DIM, 0, 0, 0, 0, 0, 0);
        return portWatchDrawValueAt(gdl, PORTWATCH_VALUE_X, y, "n/a\n", COL_DIM);
    }
    if (src.locked(page, row)) {
        // A locked row ends edit mode as soon as it is drawn. The state was worked out before
        // this, so the plain highlight logic takes over on the next draw.
        if (state == 2) watch_item_is_actively_selected = 0;
        gdl = draw_options_labels(gdl, LABEL_X, y, label ? label : "?\n", state ? COL_LIT : COL_DIM, 0, 0, 0, 0, 0, 0);
        return portWatchDrawValueAt(gdl, PORTWATCH_VALUE_X, y, src.valueText(page, row), COL_DIM);
    }
    gdl = stateLabel(gdl, y, label ? label : "?\n", state);
    // Runs on each draw while editing, with 0 when no direction is given. It comes before
    // drawValues, which reads the index afresh, so a change made by the step shows in the same
    // frame.
    if (state == 2 && watch_item_is_actively_selected) portWatchStepRow(row, editDirection());
    return drawValues(gdl, page, row, y, state);
}

// Three 1-pixel lines of half widths h0, h1, h2 centred on cx from line y.
static Gfx *triangle(Gfx *gdl, s32 cx, s32 y, s32 h0, s32 h1, s32 h2, u32 rgba) {
    const s32 h[3] = {h0, h1, h2};
    // The right edge is exclusive, so a half width h gives 2h + 1 pixels: 1, 2, 3 draws lines of
    // 3, 5 and 7, pointing up, and 3, 2, 1 points down.
    for (s32 i = 0; i < 3; i++) gdl = rect(gdl, cx - h[i], y + i, cx + h[i] + 1, y + i + 1, rgba);
    return gdl;
}

static Gfx *drawSeparators(Gfx *gdl, s32 page, s32 vis) {
    const WatchRowsSource &src = watchRowsSrc();
    for (s32 s = 0; s < vis; s++) {
        const s32 row = sPortWatchScroll + s, y = portWatchRowY0() + PORTWATCH_ROW_STEP * s;
        // Row 0 has no row before it to compare with.
        if (row < 1) continue;
        const s32 kind = src.rowKind(page, row), prev = src.rowKind(page, row - 1);
        // This line goes below the hint row and the other one above the sub-screen row. With a
        // step of 15, y + 12 is also 3 pixels above the following row.
        if (page == PORTWATCH_CONTROLLER && kind == PWROW_HINT && prev == PWROW_DEVICE)
            gdl = rect(gdl, SEPARATOR_LEFT, y + 12, SEPARATOR_RIGHT, y + 13, COL_SEPARATOR);
        else if (page == PORTWATCH_GENERAL && kind == PWROW_SUBSCREEN && prev == PWROW_PLAYEROPT)
            gdl = rect(gdl, SEPARATOR_LEFT, y - 3, SEPARATOR_RIGHT, y - 2, COL_SEPARATOR);
    }
    return gdl;
}

static Gfx *drawScrollArrows(Gfx *gdl, s32 rows, s32 vis) {
    const s32 y0 = portWatchRowY0();
    if (sPortWatchScroll > 0) gdl = triangle(gdl, 58, y0 - 3, 1, 2, 3, COL_ARROW);
    // With 12 rows and 9 visible, scroll 2 still shows the lower arrow (11 < 12) and scroll 3 does
    // not.
    if (sPortWatchScroll + vis < rows)
        gdl = triangle(gdl, 58, y0 + PORTWATCH_ROW_STEP * vis - 4, 3, 2, 1, COL_ARROW);
    return gdl;
}

static Gfx *drawDropDown(Gfx *gdl, s32 page, s32 vis) {
    if (!portWatchDropIsVisible() || portWatchDropPage() != page) return gdl;
    const s32 row = portWatchDropRow();
    // The list hangs on its row, so it is not drawn while that row is scrolled out of view.
    if (row < sPortWatchScroll || row >= sPortWatchScroll + vis) return gdl;
    s32 x0 = 0, y0 = 0, w = 0, n = 0;
    portWatchDropBox(watchRowsRowY(row), &x0, &y0, &w, &n);
    // Half sizes scaled by the animation, so the box grows from its centre. Fully open with 7
    // entries, hh is 111 / 2 = 55 and cy is y0 + 50, which covers y0 - 5 to y0 + 105.
    const s32 hw = (s32)((f32)(w + 4) * 0.5f * portWatchDropAnimW());
    s32 hh = (s32)((f32)(PORTWATCH_ROW_STEP * n + 6) * 0.5f * portWatchDropAnimH());
    // Keeps a thin line visible while the height factor is still near 0; a zero width draws
    // nothing.
    if (hh < 1) hh = 1;
    if (hw <= 0) return gdl;
    const s32 cx = x0 + w / 2, cy = y0 + (PORTWATCH_ROW_STEP * n - 4) / 2;
    gdl = rect(gdl, cx - hw, cy - hh, cx + hw, cy + hh, COL_DROP_FRAME);
    if (2 * hw > 4 && 2 * hh > 4) gdl = rect(gdl, cx - hw + 2, cy - hh + 2, cx + hw - 2, cy + hh - 2, COL_DROP_BODY);
    // Entries wait for the full box, because their positions come from its final size and would
    // stick out of a smaller one.
    if (!portWatchDropAnimDone()) return gdl;
    const s32 scroll = portWatchDropScroll(), live = portWatchDropLiveIndex(), sel = portWatchDropIndex();
    // The bar marks the live index and the white text below marks the highlighted entry; the two
    // can differ. Scrolled out of the list's window, the bar is left out.
    if (live >= scroll && live < scroll + n) {
        const s32 ly = y0 + PORTWATCH_ROW_STEP * (live - scroll);
        gdl = rect(gdl, x0 + 1, ly - 2, x0 + w - 1, ly + 12, COL_DROP_BAR);
    }
    for (s32 e = 0; e < n; e++) {
        const char *text = portWatchDropTextAt(scroll + e);
        const s32 ey = y0 + PORTWATCH_ROW_STEP * e;
        if (scroll + e == sel)
            gdl = draw_options_labels(gdl, x0 + 4, ey, text, COL_EDIT, 1, COL_EDIT_OUTLINE, 0, 0, 0, 0);
        else
            gdl = draw_options_labels(gdl, x0 + 4, ey, text, COL_PLAIN, 0, 0, 0, 0, 0, 0);
    }
    const s32 ax = x0 + w - 4;
    if (scroll > 0) gdl = triangle(gdl, ax, y0 - 1, 1, 2, 3, COL_DROP_ARROW);
    if (scroll + n < portWatchDropCount())
        gdl = triangle(gdl, ax, y0 + PORTWATCH_ROW_STEP * n - 6, 3, 2, 1, COL_DROP_ARROW);
    return gdl;
}

// --- QV_WATCHMOUSEDBG ----------------------------------------------------------------------------

static struct {
    // on is -1 until the environment is read; index and entry hold the values of the previous
    // draw, with entry -1 while no list is open.
    s32 on, seeded, page, index, entry, open, barsShown;
} sTrace = {-1, 0, -1, -1, -1, -1, 0};

static bool traceOn(void) {
    if (sTrace.on < 0) {
        const char *v = getenv("QV_WATCHMOUSEDBG");
        sTrace.on = v && v[0] && strcmp(v, "0") != 0;
    }
    return sTrace.on != 0;
}

// Prints a line only when the highlight moved within the same page and the same open or closed
// list. Opening a list changes entry from -1 to an index, but open changes too, so nothing is
// printed.
static void highlightTrace(s32 page) {
    const s32 open = portWatchDropIsOpen() != 0;
    const s32 entry = open ? portWatchDropIndex() : -1, index = (s32)game_options_index;
    if (sTrace.seeded && !sPortWatchHiliteReseed && page == sTrace.page && open == sTrace.open &&
        !check_watch_page_transistion_running() && (index != sTrace.index || entry != sTrace.entry))
        fprintf(stderr, "qv: watchclunk: row %d->%d entry %d->%d\n", (int)sTrace.index, (int)index, (int)sTrace.entry,
                (int)entry);
    // Stored even when nothing was printed, so a page change or reseed becomes the new starting
    // point instead of a reported move.
    sTrace = {sTrace.on, 1, page, index, entry, open, sTrace.barsShown};
    sPortWatchHiliteReseed = 0;
}

// Face geometry of the volume bars and the fill's soft band (band 30).
#define BAR_LEFT -167.0f
#define BAR_RIGHT 301.0f
#define BAR_HEIGHT 20.0f
static const f32 kBarZ[2] = {-253.0f, -183.0f};

static f32 faceX(f32 x, f32 z) {
    f32 sx = 0, sy = 0;
    portWatchProjectFace(x, z, &sx, &sy);
    return sx;
}

// Compares each bar's screen box with its track ends projected at mid height, then samples the
// fill of bar 0 at t = 0, 0.25, 0.5 and 0.75.
static void barCalibration(void) {
    for (s32 bar = 0; bar < 2; bar++) {
        const f32 z = kBarZ[bar], mid = z + BAR_HEIGHT * 0.5f;
        f32 l = 0, t = 0, r = 0, b = 0;
        portWatchFaceBox(BAR_LEFT, z, BAR_RIGHT, z + BAR_HEIGHT, &l, &t, &r, &b);
        const f32 tl = faceX(BAR_LEFT, mid), tr = faceX(BAR_RIGHT, mid);
        fprintf(stderr,
                "qv: watchbar %d: bbox %.2f..%.2f (w %.2f)  track %.2f..%.2f (w %.2f)  left err %+.2f px  right err "
                "%+.2f px\n",
                (int)bar, l, r, r - l, tl, tr, tr - tl, tl - l, tr - r);
        if (bar != 0) continue;
        for (s32 k = 0; k < 4; k++) {
            const f32 tt = 0.25f * (f32)k;
            // Root of 504f - 30f² = 474t, which gives f = 0 at t = 0 and f = 1 at t = 1. The band
            // centre is then BAR_LEFT + 474t: at t = 0.5, f is about 0.484, c about 21.5 and the
            // centre 70.
            const f32 f = (504.0f - sqrtf(254016.0f - 56880.0f * tt)) / 60.0f;
            const f32 c = 30.0f * (1.2f - f);
            const f32 e = BAR_LEFT + (BAR_RIGHT - BAR_LEFT + c) * f - c;
            const f32 soft = BAR_LEFT + (BAR_RIGHT - BAR_LEFT + c) * f + c;
            // The band is cut at the bar's ends. At t = 0 it would run from -203 to -131, so only
            // -167 to -131 is measured and its centre lies right of the cursor.
            const f32 bl = faceX(e < BAR_LEFT ? BAR_LEFT : e, mid), br = faceX(soft > BAR_RIGHT ? BAR_RIGHT : soft, mid);
            const f32 cursor = tl + (tr - tl) * tt;
            fprintf(stderr,
                    "qv: watchbar fill t=%.2f: f=%.4f band %.2f..%.2f (%.2f px left of the cursor, %.2f right) centre "
                    "err %+.2f px\n",
                    tt, f, bl, br, cursor - bl, br - cursor, (bl + br) * 0.5f - cursor);
        }
    }
}

// --- The rows --------------------------------------------------------------------------------------

Gfx *portWatchDrawRows(Gfx *gdl) {
    const s32 page = (g_portWatchPage < 0 || g_portWatchPage >= PORTWATCH_PAGES) ? 0 : g_portWatchPage;
    if (traceOn()) {
        highlightTrace(page);
        if (page == PORTWATCH_GENERAL && !sTrace.barsShown && g_CurrentPlayer) {
            sTrace.barsShown = 1;
            barCalibration();
        }
    } else {
        // Cleared with the trace off as well, so that an old request does not linger.
        sPortWatchHiliteReseed = 0;
    }
    sPortWatchHarnessDraw = 1;
    portWatchHarnessTick();
    sPortWatchHarnessDraw = 0;

    const s32 rows = portWatchRowsOnPage(), vis = portWatchVisibleRows();
    // Must come before the loop, which turns slots into rows through sPortWatchScroll.
    portWatchScrollFollow();
    gdl = microcode_constructor(gdl);
    for (s32 s = 0; s < vis; s++) {
        const s32 row = sPortWatchScroll + s;
        if (row >= rows) break;
        s32 state = 0;
        // Menu indices are two ahead of page rows: index 2 is row 0.
        if ((s32)game_options_index == row + 2) state = watch_item_is_actively_selected ? 2 : 1;
        gdl = drawRow(gdl, page, row, portWatchRowY0() + PORTWATCH_ROW_STEP * s, state);
    }
    gdl = drawSeparators(gdl, page, vis);
    gdl = drawScrollArrows(gdl, rows, vis);
    return drawDropDown(gdl, page, vis);
}

// Setting on back to -1 makes the next draw read the environment again, and the bar measurements
// can print once more.
void watchRowsDrawResetForTest(void) { sTrace = {-1, 0, -1, -1, -1, -1, 0}; }
