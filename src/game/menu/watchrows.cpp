// The watch's settings rows: page geometry and memory, value columns, text
// fitting, drop-down placement, scrolling, pad navigation, confirming a row,
// page changes, the look-stick steps, the crosshair colours and the volume
// setter of the mouse. The drawing is in watchrows_draw.cpp.
#include "game/menu/watchrows.h"

#include "game/core/frametiming.h"
#include "game/menu/lang.h"
#include "game/menu/menu.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/playeropts.h"
#include "game/menu/text.h"
#include "game/menu/watchdev.h"
#include "game/menu/watchmouse.h"
#include "game/menu/watchmenu_state.h"
#include "game/menu/watchrows_internal.h"
#include "game/player/jarnwatch.h"
#include "game/player/player.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_settings.h"
#include "port_watch.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Keeps the cursor, scroll position and current page of the settings rows and turns buttons,
// sticks, wheel and confirms into changes of them. Row facts come through a replaceable table of
// functions, while the shared game_options_index holds the cursor as row + 2. portWatchRowNavigate
// is the per-step entry: it feeds the hold timer, then gives input to a running capture, an open
// drop-down, the way back or the row cursor, in that order, and lets the scroll follow. Page
// changes cancel pending edits first, and remember the place left so that a return to the parent
// restores it.
#define PAGE_COUNT PORTWATCH_PAGES
#define FIRST_Y_GENERAL 80
#define FIRST_Y_OTHER 37
#define SLOTS_GENERAL 9
#define SLOTS_OTHER 11
// Value columns: the label's gap, the right limit and the split's floor.
#define LABEL_EDGE_PAD 72
#define COLUMNS_RIGHT 305
#define SPLIT_PAD 68
#define SPLIT_MIN 165.0f
// Drop-down box: its right limit and left floor.
#define DROP_RIGHT 289
#define DROP_LEFT 64
// Hold to unbind: 120 fields (two seconds).
#define HOLD_FIELDS 119
// The step rate grows from a deflection of 24 up to 24 + 61 = 85 and stays level beyond that.
#define LOOK_DEAD 24
#define LOOK_SPAN 61.0f
// 59 kept bytes, three dots, the newline and the terminator fill the 64 bytes of the fitting
// buffer exactly, so the two sizes must change together.
#define FIT_KEEP_MAX 59
#define FIT_BUF_BYTES 64
#define ZOOM_TICKS 15.0f

s32 g_portWatchPage = 0;
s32 sPortWatchScroll = 0;
// The cursor index the scroll last followed; -1 makes the next portWatchScrollFollow place the
// view afresh if the cursor is on a row.
s32 sPortWatchFollowIndex = -1;
// One-shot mark that the mouse moved the cursor; portWatchScrollFollow clears it on each call,
// whether or not it used it.
s32 sPortWatchIndexByMouse = 0;
s32 sPortWatchHiliteReseed = 0;
// Set when a long hold removed a binding, so that letting go of B afterwards does not also leave
// the page.
s32 sPortWatchHoldUnbound = 0;
// The tab waiting for portWatchApplyPendingPage; a negative value means none.
s32 sPortWatchPendingPage = -1;

// Cursor index and scroll of each page at the time a deeper page was opened from it; a row entry
// of -1 means nothing is remembered.
static s32 sPortWatchPageRow[PAGE_COUNT];
static s32 sPortWatchPageScroll[PAGE_COUNT];
static s32 sPortWatchPageRowInit = 0;

// One zoom per tab, indexed by the tab number; portWatchGotoPage compares two entries to decide
// whether a zoom is needed at all.
static const f32 zooms[WATCH_INDEX_COUNT] = {5.9f, 4.6f, 3.95f, 3.95f, 4.6f};

// --- Where rows come from ------------------------------------------------------------------

static const WatchRowsSource kPages = {portWatchPageRows,     portWatchRowKind,       portWatchRowLabel,
                                       portWatchRowPlayerOption, portWatchRowValueText, portWatchRowValueTextAt,
                                       portWatchRowValueCount, portWatchRowValueIndex, portWatchRowAvailable,
                                       portWatchRowSelectable, portWatchRowLocked};
// Queries about rows go through this pointer so that tests can supply their own pages. Calls that
// change something, such as portWatchRowStep or portWatchDropOpen, are made directly and do not
// follow the replacement.
static const WatchRowsSource *sSource = &kPages;
static int (*sLookY)(void) = portInputPadLookYP1;

const WatchRowsSource &watchRowsSrc(void) { return *sSource; }
void portWatchRowsTestSetSource(const WatchRowsSource *source) { sSource = source ? source : &kPages; }
void portWatchRowsTestSetLookY(int (*lookY)(void)) { sLookY = lookY ? lookY : portInputPadLookYP1; }

// --- Geometry --------------------------------------------------------------------------------

static s32 pageOf(s32 page) { return (page < 0 || page >= PAGE_COUNT) ? 0 : page; }
static s32 curPage(void) { return pageOf(g_portWatchPage); }

s32 portWatchRowsOnPage(void) {
    s32 n = watchRowsSrc().pageRows(curPage());
    return n < 0 ? 0 : n;
}
// Indices 0 and 1 are stops above the rows and can be reached only on the general page; elsewhere
// the cursor starts at 2, which is row 0.
s32 portWatchIndexFirst(void) { return curPage() == PORTWATCH_GENERAL ? 0 : 2; }
// One past the last index: with 5 rows the last row has index 6 and the limit is 7.
s32 portWatchIndexLimit(void) { return portWatchRowsOnPage() + 2; }
s32 portWatchRowY0(void) { return curPage() == PORTWATCH_GENERAL ? FIRST_Y_GENERAL : FIRST_Y_OTHER; }
s32 portWatchRowSlots(void) { return curPage() == PORTWATCH_GENERAL ? SLOTS_GENERAL : SLOTS_OTHER; }
s32 portWatchVisibleRows(void) {
    s32 rows = portWatchRowsOnPage(), slots = portWatchRowSlots();
    return rows < slots ? rows : slots;
}
// Gives -1 when the cursor stands on index 0 or 1 or past the end of the page. The cast to signed
// comes before the subtraction, so index 0 gives -2 and not a huge unsigned number.
s32 portWatchCurrentRow(void) {
    s32 r = (s32)game_options_index - 2;
    return (r >= 0 && r < portWatchRowsOnPage()) ? r : -1;
}
s32 watchRowsBottomLine(void) {
    return curPage() == PORTWATCH_GENERAL ? PORTWATCH_BOTTOM_GENERAL : PORTWATCH_BOTTOM_OTHER;
}

// --- Text measure and fitting ------------------------------------------------------------------

s32 watchRowsTextWidth(const char *text) {
    // Without the fonts every width is 0, so callers treat any text as fitting instead of failing.
    if (!text || !ptrFontBankGothic || !ptrFontBankGothicChars) return 0;
    s32 w = 0, h = 0;
    textMeasure(&h, &w, text, ptrFontBankGothicChars, ptrFontBankGothic, WATCHROWS_LINE_SPACING);
    return w;
}

// Tries ever shorter beginnings, measured with the dots included, until one fits. The result is
// either the caller's own pointer or one static buffer that the next shortening overwrites, so use
// or copy it before calling again.
const char *portWatchFitText(const char *text, s32 width) {
    static char buf[FIT_BUF_BYTES];
    if (!text || watchRowsTextWidth(text) <= width) return text;
    s32 len = (s32)strlen(text);
    s32 keep = len - 1 < FIT_KEEP_MAX ? len - 1 : FIT_KEEP_MAX;
    for (s32 k = keep; k > 0; k--) {
        // A cut just after a newline would put the dots on a line of their own.
        if (text[k - 1] == '\n') continue;
        snprintf(buf, sizeof buf, "%.*s...\n", (int)k, text);
        if (watchRowsTextWidth(buf) <= width) return buf;
    }
    // Not even one character with dots fits, so the full text is returned and may be wider than
    // asked.
    return text;
}

// --- Value columns -------------------------------------------------------------------------------

// The row's own label, or the player option's text; empty without either.
const char *watchRowsLabel(s32 page, s32 row) {
    const char *label = watchRowsSrc().rowLabel(page, row);
    if (label) return label;
    s32 opt = watchRowsSrc().rowPlayerOption(page, row);
    if (opt < 0 || opt >= PLAYER_OPTION_COUNT) return "";
    const char *t = langGet(game_options_entries[opt].text[0]);
    return t ? t : "";
}

// Finds the centre x of each of two or three values written side by side, or returns 0 if they
// cannot be placed without touching the label, each other or the right limit. x may be null for a
// mere test and is written only on success. Example with two values 20 and 30 wide and a label 170
// wide: the label edge is 242, the shift 52 is cut to 40, giving 240 and 290, and the first value
// then moves on by 12 to 252.
s32 portWatchValueColumns(s32 page, s32 row, s32 count, s32 *x) {
    if (count != 2 && count != 3) return 0;
    static const s32 kStart2[3] = {200, 250, 270}, kStart3[3] = {180, 225, 270};
    const s32 *start = count == 2 ? kStart2 : kStart3;
    const s32 gap = count == 2 ? 6 : 4, last = count - 1;
    const s32 labelEdge = watchRowsTextWidth(watchRowsLabel(page, row)) + LABEL_EDGE_PAD;
    s32 col[3] = {start[0], start[1], start[2]}, w[3] = {0, 0, 0};
    for (s32 i = 0; i < count; i++) w[i] = watchRowsTextWidth(watchRowsSrc().valueTextAt(page, row, i));
    // How far the columns must move right for the first value's left edge to clear the label; a
    // short label leaves the standard columns where they are.
    s32 shift = labelEdge + w[0] / 2 - col[0];
    if (shift < 0) shift = 0;
    // The part of the shift that would push the last value past the right limit is taken back,
    // though never beyond the standard position.
    s32 excess = shift + w[last] / 2 + col[last] - COLUMNS_RIGHT;
    if (excess > 0) shift = shift - excess < 0 ? 0 : shift - excess;
    for (s32 i = 0; i < count; i++) col[i] += shift;
    // The first value still overlaps the label after the common shift. With two values it may move
    // alone into the free space before the second; with three there is no such attempt.
    if (col[0] - w[0] / 2 < labelEdge) {
        if (count == 3) return 0;
        s32 room = (col[1] - w[1] / 2) - gap - (col[0] + w[0] / 2);
        s32 need = labelEdge - (col[0] - w[0] / 2);
        s32 move = room < need ? room : need;
        if (move <= 0) return 0;
        col[0] += move;
        if (col[0] - w[0] / 2 < labelEdge) return 0;
    }
    // Wide values can fail even at the standard positions, so the right limit and the gaps are
    // checked on the final columns.
    if (col[last] + w[last] / 2 > COLUMNS_RIGHT) return 0;
    if (col[0] + w[0] / 2 + gap > col[1] - w[1] / 2) return 0;
    if (count == 3 && col[1] + w[1] / 2 + gap > col[2] - w[2] / 2) return 0;
    if (x)
        for (s32 i = 0; i < count; i++) x[i] = col[i];
    return count;
}

s32 portWatchValuesFitPublic(s32 page, s32 row, s32 count) { return portWatchValueColumns(page, row, count, nullptr) > 0; }

// The boundary between two values is the midpoint of their centres: with columns 252 and 290, x =
// 270 picks value 0 and x = 271 picks value 1. Positions beyond the outer values still pick the
// nearest one; -1 means the row has no columns.
s32 portWatchValueColumnHit(s32 page, s32 row, s32 count, f32 x) {
    s32 col[3];
    s32 n = portWatchValueColumns(page, row, count, col);
    if (n <= 0) return -1;
    for (s32 i = 0; i + 1 < n; i++)
        if (x < (f32)((col[i] + col[i + 1]) / 2)) return i;
    return n - 1;
}

// Uses only the row's own label, not the player option's text, so a row without one gets the floor
// of 165. A label 97 wide just reaches the floor, and a wider one moves the split right.
f32 portWatchValueSplitX(s32 page, s32 row) {
    const char *label = watchRowsSrc().rowLabel(page, row);
    if (!label || !label[0]) return SPLIT_MIN;
    f32 x = (f32)(watchRowsTextWidth(label) + SPLIT_PAD);
    return x < SPLIT_MIN ? SPLIT_MIN : x;
}

// Two values or fewer never open a list. An option row opens one only when its values cannot stand
// side by side, which includes any count above three, since portWatchValueColumns rejects those.
s32 portWatchRowDropdown(s32 page, s32 row) {
    if (watchRowsSrc().valueCount(page, row) <= 2) return 0;
    switch (watchRowsSrc().rowKind(page, row)) {
    case PWROW_RESOLUTION:
    case PWROW_XHAIR:
    case PWROW_LAYOUT: return 1;
    case PWROW_OPT: return !portWatchValuesFitPublic(page, row, watchRowsSrc().valueCount(page, row));
    default: return 0;
    }
}

// --- Drop-down placement -------------------------------------------------------------------------

static s32 dropVisible(s32 entries) {
    if (entries < 0) return 0;
    return entries < PORTWATCH_DROP_VISIBLE ? entries : PORTWATCH_DROP_VISIBLE;
}

// Lifted to end on the page's bottom line, never above the first row.
static s32 dropBound(s32 top, s32 n) {
    // The bottom limit is applied first and the first-row limit second, so a box taller than the
    // page starts at the first row and runs over the bottom.
    if (top + PORTWATCH_ROW_STEP * n > watchRowsBottomLine()) top = watchRowsBottomLine() - PORTWATCH_ROW_STEP * n;
    if (top < portWatchRowY0()) top = portWatchRowY0();
    return top;
}

// Works out the box from the widest of all entries, not only the visible ones, so its width stays
// the same while the list scrolls. Any of the output pointers may be null.
void portWatchDropBox(s32 rowY, s32 *x0, s32 *y0, s32 *w, s32 *n) {
    const s32 entries = portWatchDropCount();
    const s32 vis = dropVisible(entries);
    s32 widest = 0;
    for (s32 i = 0; i < entries; i++) {
        s32 tw = watchRowsTextWidth(portWatchDropTextAt(i));
        if (tw > widest) widest = tw;
    }
    s32 width = widest + 8 + (entries > vis ? 8 : 0);
    s32 left = PORTWATCH_VALUE_X - width / 2;
    // The right edge is pulled back to 288: a box 108 wide that would pass the limit gets its left
    // at 180. The left floor below is applied last and wins for a very wide box.
    if (left + width >= DROP_RIGHT) left = DROP_RIGHT - 1 - width;
    if (left < DROP_LEFT) left = DROP_LEFT;
    // The top stored by portWatchDropAnchor is used when it is positive; otherwise the box starts
    // at the row itself.
    s32 top = portWatchDropTop() > 0 ? portWatchDropTop() : rowY;
    if (x0) *x0 = left;
    if (y0) *y0 = dropBound(top, vis);
    if (w) *w = width;
    if (n) *n = vis;
}

// Not clamped: a row scrolled out above the page gives a y above the first slot.
s32 watchRowsRowY(s32 row) { return portWatchRowY0() + PORTWATCH_ROW_STEP * (row - sPortWatchScroll); }

// Places an opened list so that the live entry lies over its row where the page leaves room, and
// scrolls to make up the rest. The list must already be open, since its entry count and index are
// read here.
void portWatchDropAnchor(s32 row) {
    const s32 entries = portWatchDropCount();
    if (entries <= 0) return;
    const s32 vis = dropVisible(entries);
    s32 live = portWatchDropLiveIndex();
    if (live < 0) live = portWatchDropIndex();
    const s32 rowY = watchRowsRowY(row);
    const s32 top = dropBound(rowY - PORTWATCH_ROW_STEP * live, vis);
    // The visible slot of the box that covers the row. Once the box has been moved by the page
    // limits, this slot differs from the live entry's number.
    s32 slot = 0;
    if (rowY >= top - 14) {
        slot = (rowY - top) / PORTWATCH_ROW_STEP;
        if (slot > vis - 1) slot = vis - 1;
        if (slot < 0) slot = 0;
    }
    // Puts the live entry into that slot: entry 6 over slot 2 needs a scroll of 4. The limits
    // below keep the list from scrolling past either end.
    s32 scroll = live - slot;
    if (scroll > entries - vis) scroll = entries - vis;
    if (scroll < 0) scroll = 0;
    portWatchDropSetScroll(scroll);
    portWatchDropSetTop(top);
    portWatchDropScrollFollow(vis);
}

// Projects the four corners of a rectangle on the watch face and returns the screen box around
// them. All four are needed because the projection may tilt the rectangle or swap its sides.
void portWatchFaceBox(f32 x0, f32 z0, f32 x1, f32 z1, f32 *l, f32 *t, f32 *r, f32 *b) {
    const f32 xs[4] = {x0, x1, x1, x0}, zs[4] = {z0, z0, z1, z1};
    f32 minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (s32 i = 0; i < 4; i++) {
        f32 sx = 0, sy = 0;
        portWatchProjectFace(xs[i], zs[i], &sx, &sy);
        // The first corner seeds all four limits; the zeros they start with would otherwise count
        // as a corner.
        if (i == 0 || sx < minX) minX = sx;
        if (i == 0 || sx > maxX) maxX = sx;
        if (i == 0 || sy < minY) minY = sy;
        if (i == 0 || sy > maxY) maxY = sy;
    }
    if (l) *l = minX;
    if (t) *t = minY;
    if (r) *r = maxX;
    if (b) *b = maxY;
}

// --- Scrolling -----------------------------------------------------------------------------------

void portWatchScrollFollow(void) {
    const s32 vis = portWatchVisibleRows();
    const s32 rows = portWatchRowsOnPage();
    const s32 maxScroll = rows - vis > 0 ? rows - vis : 0;
    const s32 row = portWatchCurrentRow();
    if (row >= 0 && (s32)game_options_index != sPortWatchFollowIndex) {
        s32 margin, want;
        // A row picked with the mouse is already under the pointer, so no margin is kept around it
        // and the list does not slide away.
        if (sPortWatchIndexByMouse) {
            margin = 0;
            want = row;
        } else if (vis < 5) {
            margin = (vis - 1) / 2;
            want = row - margin;
        } else {
            // Keeps two rows in sight beyond the cursor. With 9 visible rows and scroll 0, moving
            // to row 8 gives 8 + 2 - 9 + 1 = 2, so rows 2 to 10 show if the page has that many.
            margin = 2;
            want = row - 2;
        }
        sPortWatchFollowIndex = (s32)game_options_index;
        if (want < sPortWatchScroll) sPortWatchScroll = want;
        if (row + margin >= sPortWatchScroll + vis) sPortWatchScroll = row + margin - vis + 1;
    }
    sPortWatchIndexByMouse = 0;
    if (sPortWatchScroll > maxScroll) sPortWatchScroll = maxScroll;
    if (sPortWatchScroll < 0) sPortWatchScroll = 0;
}

// Positive notches scroll towards the first row. Returns 1 whenever the page is longer than its
// window, even if it already stands at the end, and 0 when there is nothing to scroll.
s32 portWatchWheelScroll(s32 notches) {
    const s32 rows = portWatchRowsOnPage(), vis = portWatchVisibleRows();
    if (notches == 0 || rows <= vis) return 0;
    s32 s = sPortWatchScroll - notches;
    if (s > rows - vis) s = rows - vis;
    if (s < 0) s = 0;
    sPortWatchScroll = s;
    const s32 row = portWatchCurrentRow();
    // The cursor must stay in sight, so it goes to the nearest visible row: with a scroll of 3 and
    // the cursor on row 1 it moves to row 3, index 5.
    if (row >= 0 && (row < s || row >= s + vis)) {
        game_options_index = (u32)((row < s ? s : s + vis - 1) + 2);
        // The follow leaves a wheel-made view alone.
        sPortWatchFollowIndex = (s32)game_options_index;
    }
    return 1;
}

// --- Look-stick steps ----------------------------------------------------------------------------

static s32 sLookDir = 0;
static f32 sLookAcc = 0.0f;

s32 portMenuLookActive(void) { return abs(sLookY()) > LOOK_DEAD; }

// Turns the look stick into list steps, negative for up. It keeps the fraction between calls and
// takes whole steps out of it, so a second call in the same frame would advance the list twice.
s32 portMenuLookSteps(void) {
    const s32 y = sLookY();
    if (y >= -LOOK_DEAD && y <= LOOK_DEAD) {
        sLookDir = 0;
        sLookAcc = 0.0f;
        return 0;
    }
    const s32 dir = y > LOOK_DEAD ? -1 : 1;
    // The first push, or a change of side, steps at once and drops the old fraction, so a short
    // tap moves exactly one entry.
    if (dir != sLookDir) {
        sLookDir = dir;
        sLookAcc = 0.0f;
        return dir;
    }
    const f32 r = (f32)(abs(y) - LOOK_DEAD) / LOOK_SPAN;
    // Steps per tick rise with the square of the deflection, from 0.04 at the dead zone to 0.6 at
    // full. A deflection of 54 gives r of about 0.49 and a rate of about 0.18, one step in roughly
    // six ticks.
    const f32 rate = r > 1.0f ? 0.6f : 0.56f * r * r + 0.04f;
    sLookAcc += rate * portTickDelta;
    const s32 whole = (s32)sLookAcc;
    sLookAcc -= (f32)whole;
    return whole * dir;
}

// --- Modal states ----------------------------------------------------------------------------------

static void cancelRowModals(void) {
    portWatchResCancel();
    portWatchDeferCancel();
    portWatchDropCloseNow();
    portWatchBindCaptureCancel();
}

static void clearMemory(void) {
    for (s32 i = 0; i < PAGE_COUNT; i++) {
        sPortWatchPageRow[i] = -1;
        sPortWatchPageScroll[i] = 0;
    }
    sPortWatchPageRowInit = 1;
}

// Ends one open state per call, the drop-down before a binding capture before a device assignment.
// Returns 0 if none was open, so the caller can tell whether the press was used up.
s32 portWatchModalBack(void) {
    if (portWatchDropIsOpen()) {
        portWatchDropClose();
    } else if (portWatchBindCaptureActive()) {
        portWatchBindCaptureCancel();
    } else if (portInputAssignActive()) {
        portInputAssignCancel();
    } else {
        return 0;
    }
    watchPlay(CAMERA_BEEP1_SFX);
    return 1;
}

// --- Page changes -----------------------------------------------------------------------------------

static void enterPage(s32 page, s32 index, s32 scroll) {
    g_portWatchPage = page;
    game_options_index = (u32)index;
    sPortWatchScroll = scroll;
    // Marking the index as already followed keeps the given scroll; otherwise the next follow
    // would shift a restored view by its margin.
    sPortWatchFollowIndex = index;
    watch_item_is_actively_selected = 0;
}

// Going to the parent restores the place stored there and forgets it; any other move stores the
// place being left and starts at the first row. Pending edits are cancelled before the page
// changes, while their own page is still current.
void portWatchGotoSubPage(s32 page) {
    if (!sPortWatchPageRowInit) clearMemory();
    portInputAssignCancel();
    cancelRowModals();
    // Reads the Delete edge and drops the result, so a press made before the change is not taken
    // for a binding on the new page.
    portVideoDeleteEdge();
    page = pageOf(page);
    const s32 cur = curPage();
    if (page != cur && page == portWatchParentPage(cur)) {
        enterPage(page, 2, 0);
        portWatchPageEntered(page);
        const s32 m = sPortWatchPageRow[page];
        const s32 rows = watchRowsSrc().pageRows(page);
        // Restored only if the remembered row still exists, because the page may have fewer rows
        // now. Indices 0 and 1 are not restored, and the cursor then stays on the first row.
        if (m >= 2 && m - 2 < rows) enterPage(page, m, sPortWatchPageScroll[page]);
        sPortWatchPageRow[page] = -1;
        sPortWatchPageScroll[page] = 0;
    } else {
        sPortWatchPageRow[cur] = (s32)game_options_index;
        sPortWatchPageScroll[cur] = sPortWatchScroll;
        enterPage(page, 2, 0);
        portWatchPageEntered(page);
    }
    watchPlay(OPTION_CHOOSE_SFX);
}

void portWatchResetPage(void) {
    portInputAssignCancel();
    cancelRowModals();
    g_portWatchPage = PORTWATCH_GENERAL;
    sPortWatchScroll = 0;
    sPortWatchFollowIndex = -1;
    sPortWatchHiliteReseed = 1;
    clearMemory();
}

void portWatchEnterControllerTab(void) {
    cancelRowModals();
    // A player number outside 0 to 3 falls back to slot 0.
    const s32 slot = get_cur_playernum() >= 0 && get_cur_playernum() < 4 ? get_cur_playernum() : 0;
    s32 dev = portInputSlotDevice(slot);
    // The first player is shown device 0 unless portInputP1ViewPad asks for the pad; a slot
    // without a device also ends up on 0.
    if (slot == 0 && !portInputP1ViewPad()) dev = 0;
    if (dev < 0) dev = 0;
    portWatchDeviceSet(dev);
    portWatchDeviceValidate();
    portVideoDeleteEdge();
    enterPage(PORTWATCH_CONTROLLER, 2, 0);
    sPortWatchHiliteReseed = 1;
}

// Switches the watch to another tab; the tab already shown and numbers out of range do nothing.
// The rows are reset to the general page first, so the control tab's own page must be entered
// after that reset.
void portWatchGotoPage(s32 tab) {
    const s32 old = (s32)watch_screen_index;
    if (tab < 0 || tab >= WATCH_INDEX_COUNT || tab == old) return;
    portWatchResetPage();
    watch_screen_index = (u32)tab;
    watch_item_is_actively_selected = 0;
    if (tab == WATCH_INDEX_CONTROL_OPTIONS) {
        controller_options_index = 0;
        portWatchEnterControllerTab();
        controlstick_lr_enabled = 0;
    } else if (tab == WATCH_INDEX_GAME_OPTIONS) {
        game_options_index = 0;
        portWatchResetPage();
        controlstick_lr_enabled = 0;
    } else if (tab == WATCH_INDEX_MISSION_STATUS) {
        watch_abort_confirm_selected = 0;
    }
    // An old index out of range gets -1, which matches no entry, so the zoom runs. Tabs with equal
    // zooms, such as 1 and 4 at 4.6, change with only a beep.
    const f32 was = (old >= 0 && old < WATCH_INDEX_COUNT) ? zooms[old] : -1.0f;
    if (zooms[tab] == was) {
        watchPlay(CAMERA_BEEP1_SFX);
    } else {
        watch_page_change_effects();
        trigger_watch_zoom(zooms[tab], ZOOM_TICKS);
    }
}

// Only records the tab; a later request before portWatchApplyPendingPage replaces it.
void portWatchRequestPage(s32 tab) { sPortWatchPendingPage = tab; }

void portWatchApplyPendingPage(void) {
    if (sPortWatchPendingPage < 0) return;
    portWatchGotoPage(sPortWatchPendingPage);
    sPortWatchPendingPage = -1;
}

// --- Confirming and stepping -------------------------------------------------------------------------

void portWatchStepRow(s32 row, s32 dir) {
    if (row < 0 || dir == 0 || watchRowsSrc().locked(curPage(), row)) return;
    portWatchRowStep(curPage(), row, dir);
    controlstick_lr_enabled = 0;
    watchPlay(OPTION_CHOOSE_SFX);
}

// Confirms the row under the cursor. Returns 1 when the press is fully dealt with here and 0 when
// there was nothing to do or the row is edited in two presses, where
// watch_item_is_actively_selected says which press this is. That flag is only read for such rows,
// so the caller has to toggle it.
s32 portWatchActivateRow(void) {
    const s32 page = curPage(), row = portWatchCurrentRow();
    if (row < 0) return 0;
    const s32 kind = watchRowsSrc().rowKind(page, row);
    if (kind == PWROW_DEVICE) {
        portWatchAssignBegin();
        return 1;
    }
    if (kind == PWROW_BIND) {
        // A second confirm during a capture cancels it instead of starting another.
        if (portWatchBindCaptureActive()) {
            portWatchBindCaptureCancel();
            watchPlay(CAMERA_BEEP1_SFX);
            return 1;
        }
        if (!portWatchBindCaptureBegin(page, row)) return 0;
        watchPlay(OPTION_CHOOSE_SFX);
        return 1;
    }
    if (portWatchDropIsOpen()) {
        portWatchDropChoose();
        watch_item_is_actively_selected = 0;
        watchPlay(OPTION_CHOOSE_SFX);
        return 1;
    }
    if (watchRowsSrc().locked(page, row)) return 1;
    // Checked before the deferred and resolution cases, so a resolution row with more than two
    // values opens its list and never reaches the two-press edit below.
    if (portWatchRowDropdown(page, row)) {
        portWatchDropOpen(page, row);
        portWatchDropAnchor(row);
        watchPlay(CAMERA_BEEP1_SFX);
        return 1;
    }
    if (portWatchRowDeferred(page, row)) {
        if (watch_item_is_actively_selected) portWatchDeferCommit();
        else portWatchDeferBegin(page, row);
        return 0;
    }
    switch (kind) {
    case PWROW_RESOLUTION:
        if (watch_item_is_actively_selected) portWatchResCommit();
        else portWatchResBegin();
        return 0;
    case PWROW_SUBSCREEN: portWatchGotoSubPage(portWatchRowSubPage(page, row)); return 1;
    case PWROW_ACTION:
        portWatchRowAction(page, row);
        watchPlay(OPTION_CHOOSE_SFX);
        return 1;
    case PWROW_BACK: portWatchGotoSubPage(portWatchParentPage(page)); return 1;
    default: return 0;
    }
}

// --- Navigation --------------------------------------------------------------------------------------

static struct {
    s32 held, fired, holdRow, holdPage, lastRow, lastPage, bwait;
} sHold = {0, 0, -2, -1, -2, -1, 0};

static s32 envSwitch(const char *name) {
    const char *v = getenv(name);
    return v && v[0] && strcmp(v, "0") != 0;
}

static s32 sNavDebug = -1;
static s32 navDebug(void) {
    if (sNavDebug < 0) sNavDebug = envSwitch("QV_WATCHNAVDBG");
    return sNavDebug;
}

static void unbindRow(s32 page, s32 row) {
    portWatchBindCaptureCancel();
    if (portWatchBindUnbind(page, row)) watchPlay(OPTION_CHOOSE_SFX);
}

// Hold to unbind (any button held two seconds on a binding row) and Delete.
static void holdTick(s32 page, s32 row, bool bindRow, bool onTarget, bool deleteEdge) {
    if (!watchHeld(0xFFFF)) {
        sHold.lastRow = row;
        sHold.lastPage = page;
        sHold.holdRow = -2;
        sHold.held = 0;
        sHold.fired = 0;
    } else {
        if (sHold.holdRow == -2) {
            sHold.holdRow = (row == sHold.lastRow && page == sHold.lastPage) ? row : -3;
            sHold.holdPage = page;
        } else if (sHold.holdRow != row || sHold.holdPage != page) {
            sHold.holdRow = -3;
        }
        if (bindRow && sHold.holdRow == row) {
            // Counts menu fields rather than calls, so the time does not depend on how often this
            // runs. The 120th field fires, and fired then blocks a repeat until release.
            if (portWatchMenuField()) sHold.held++;
            if (sHold.held > HOLD_FIELDS && !sHold.fired && onTarget) {
                sHold.fired = 1;
                sPortWatchHoldUnbound = 1;
                unbindRow(page, row);
            }
        }
    }
    if (deleteEdge && bindRow && onTarget) unbindRow(page, row);
}

static void dropNavigate(void) {
    const s32 entries = portWatchDropCount();
    const s32 vis = dropVisible(entries);
    if (watchPressed(WATCH_BTN_B)) {
        portWatchDropClose();
        watchPlay(CAMERA_BEEP1_SFX);
        disable_watch_stick_y_nav_ready();
    } else {
        bool moved = false;
        const s32 steps = portMenuLookSteps();
        if (steps != 0) {
            // A fast stick can give several steps in one frame; the list is moved one entry at a
            // time for each.
            for (s32 i = 0; i < abs(steps); i++) portWatchDropMove(steps < 0 ? -1 : 1);
            moved = true;
        } else {
            // The stick may be off centre without having gathered a whole step yet. In those
            // frames only the single bits 0x0800 and 0x0400 count instead of the full up and down
            // masks.
            const bool lookRest = !portMenuLookActive();
            if (watchPressed(lookRest ? WATCH_MASK_UP : 0x0800) || watch_nav_up_ready()) {
                portWatchDropMove(-1);
                moved = true;
            } else if (watchPressed(lookRest ? WATCH_MASK_DOWN : 0x0400) || watch_nav_down_ready()) {
                portWatchDropMove(1);
                moved = true;
            }
        }
        if (moved) {
            portWatchDropScrollFollow(vis);
            disable_watch_stick_y_nav_ready();
        }
    }
    if (portWatchDropScroll() > entries - vis) portWatchDropSetScroll(entries - vis);
}

// B on a page below the top: back to its parent; on a binding row on release,
// unless the hold removed the binding. 1 when the page went back.
static s32 backTick(s32 page, bool bindRow) {
    if (page == PORTWATCH_GENERAL || page == PORTWATCH_CONTROLLER) return 0;
    bool back = false;
    if (sHold.bwait) {
        if (!watchHeld(WATCH_BTN_B)) {
            sHold.bwait = 0;
            back = !sPortWatchHoldUnbound;
        }
    } else if (watchPressed(WATCH_BTN_B)) {
        // B held on a binding row may become an unbind, so going back waits for the release. A
        // short press goes back then; a hold of 120 fields unbinds and its release leaves the page
        // open.
        if (bindRow && watchHeld(WATCH_BTN_B)) {
            sHold.bwait = 1;
            sPortWatchHoldUnbound = 0;
        } else {
            back = true;
        }
    }
    if (!back) return 0;
    portWatchGotoSubPage(portWatchParentPage(page));
    disable_watch_stick_y_nav_ready();
    return 1;
}

// Past the end goes to the first stop and before the start to the last row. With 5 rows on the
// general page, 7 becomes 0 and -1 becomes 6.
static s32 wrapIndex(s32 idx, s32 first, s32 limit, s32 rows) {
    if (idx >= limit) return first;
    if (idx < first) return rows + 1;
    return idx;
}

// Page, row and kind are read once at the start and the hold timer runs before all else, so
// holding works during a capture too. A capture takes all further input and returns early; an open
// drop-down or a step back replaces the cursor movement for this call.
void portWatchRowNavigate(void) {
    const s32 before = (s32)game_options_index;
    portWatchDropAnimTick();
    const s32 page = curPage();
    const s32 row = portWatchCurrentRow();
    const bool bindRow = row >= 0 && watchRowsSrc().rowKind(page, row) == PWROW_BIND;
    const bool deleteEdge = portVideoDeleteEdge() != 0;
    // While a capture runs for one row, unbinding is refused on the others.
    const bool onTarget = !(portWatchBindCaptureActive() && !portWatchBindCapturing(page, row));
    holdTick(page, row, bindRow, onTarget, deleteEdge);

    if (portWatchBindCaptureActive()) {
        portWatchBindCaptureTick();
        if (watchPressed(WATCH_BTN_B)) {
            // Read after the capture's tick: if the tick already ended the capture with this
            // press, no cancel beep is played.
            const bool was = portWatchBindCaptureActive() != 0;
            portWatchBindCaptureCancel();
            if (was) watchPlay(CAMERA_BEEP1_SFX);
        }
        disable_watch_stick_y_nav_ready();
        return;
    }
    if (portWatchDropIsOpen()) {
        dropNavigate();
    } else if (!backTick(page, bindRow)) {
        const s32 first = portWatchIndexFirst(), limit = portWatchIndexLimit(), rows = portWatchRowsOnPage();
        s32 idx = before, dir = 0;
        if (watchPressed(WATCH_MASK_UP) || watch_nav_up_ready()) dir = -1;
        else if (watchPressed(WATCH_MASK_DOWN) || watch_nav_down_ready()) dir = 1;
        if (dir != 0) {
            disable_watch_stick_y_nav_ready();
            watch_item_is_actively_selected = 0;
            idx = wrapIndex(idx + dir, first, limit, rows);
        }
        // Edits belong to the row being left, so they are dropped before the cursor moves.
        if (idx != before) {
            portWatchResCancel();
            portWatchDeferCancel();
            portWatchDropCloseNow();
            portWatchBindCaptureCancel();
        }
        if (dir != 0) {
            // Passes over rows that cannot be selected, in the direction of travel and around the
            // ends. The number of tries is bounded, so a page without a selectable row cannot loop
            // forever; indices 0 and 1 are accepted without asking.
            for (s32 k = 0; k < limit - first + 1; k++) {
                if (idx <= 1) break;
                if (watchRowsSrc().selectable(page, idx - 2)) break;
                idx = wrapIndex(idx + dir, first, limit, rows);
            }
        }
        game_options_index = (u32)idx;
    }
    portWatchScrollFollow();
    if (navDebug() && (s32)game_options_index != before)
        fprintf(stderr, "qv: watchnav: page %d row %d -> %d (first %d limit %d)\n", (int)curPage(), (int)before,
                (int)game_options_index, (int)portWatchIndexFirst(), (int)portWatchIndexLimit());
}

// --- Crosshair colours -------------------------------------------------------------------------------

#define XHAIR_COUNT 10
#define XHAIR_GAME_RED 0xFF0000
static const char *const port_xhair_name[XHAIR_COUNT] = {"Default\n", "White\n", "Orange\n", "Yellow\n",  "Green\n",
                                                        "Cyan\n",    "Blue\n",  "Purple\n", "Magenta\n", "Grey\n"};
// Parallel to the names above, entry for entry. The -1 of the default is not a colour and must not
// be written out as one.
static const s32 port_xhair_rgb[XHAIR_COUNT] = {-1,       0xFFFFFF, 0xFF8000, 0xFFFF00, 0x00FF00,
                                                0x00FFFF, 0x0080FF, 0xA500FF, 0xFF00FF, 0x808080};

s32 portXhairCount(void) { return XHAIR_COUNT; }

const char *portXhairName(s32 i) { return (i >= 0 && i < XHAIR_COUNT) ? port_xhair_name[i] : "Custom\n"; }

// Both -1 and the game's red count as the default. A colour not in the table gives -1, which
// portXhairName shows as Custom.
s32 portXhairIndex(void) {
    const s32 c = portCrosshairColor();
    if (c == XHAIR_GAME_RED || c == -1) return 0;
    for (s32 i = 1; i < XHAIR_COUNT; i++)
        if (port_xhair_rgb[i] == c) return i;
    return -1;
}

void portXhairApply(s32 i) {
    if (i < 0 || i >= XHAIR_COUNT) return;
    if (i == 0) {
        portVideoIniSetKey("crosshair_color", "default");
        return;
    }
    // Six digits and the terminator fit, as in 0080FF. Entry 0 has returned before this, since its
    // -1 would print as eight digits.
    char hex[8];
    snprintf(hex, sizeof hex, "%06X", (unsigned)port_xhair_rgb[i]);
    portVideoIniSetKey("crosshair_color", hex);
}

// --- Volumes from the mouse --------------------------------------------------------------------------

void portWatchSetVolume(s32 which, f32 level) {
    s32 v;
    if (!(level >= 0.0f)) v = 0;  // below 0, and a level that is not a number
    else if (level > 1.0f) v = 32767;
    else v = (s32)(level * 32767.0f + 0.5f);
    if (which == 0) set_mTrack2Vol(v);
    else if (which == 1) call_sndApplyVolumeAllSfxSlot(v);
}

// --- Tests -------------------------------------------------------------------------------------------

void portWatchRowsResetForTest(void) {
    g_portWatchPage = 0;
    sPortWatchScroll = 0;
    sPortWatchFollowIndex = -1;
    sPortWatchIndexByMouse = 0;
    sPortWatchHiliteReseed = 0;
    sPortWatchHoldUnbound = 0;
    sPortWatchPendingPage = -1;
    for (s32 i = 0; i < PAGE_COUNT; i++) {
        sPortWatchPageRow[i] = -1;
        sPortWatchPageScroll[i] = 0;
    }
    sPortWatchPageRowInit = 0;
    sHold = {0, 0, -2, -1, -2, -1, 0};
    sLookDir = 0;
    sLookAcc = 0.0f;
    sNavDebug = -1;
    sSource = &kPages;
    sLookY = portInputPadLookYP1;
    watchRowsDrawResetForTest();
}
