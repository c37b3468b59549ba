// The watch's settings rows: the port's settings pages laid out on the watch
// face (page geometry, per-page memory, drawing by kind, value columns,
// drop-down lists, scrolling), pad navigation, confirming a row, page
// changes, the crosshair colour choices, the look-stick steps of drop-down
// lists and the volume setter of the mouse. Game thread only.
//
// The settings rows' files:
// - the watch's settings rows (`watchrows.h`): page geometry and per-page memory, value columns
//   and their hit, `portWatchFitText`, the drop-down box and anchor, the face box, scroll
//   follow and wheel scroll, pad navigation with hold-to-unbind and `QV_WATCHNAVDBG`,
//   confirming and stepping a row, page and tab changes, the modal back, the look-stick steps,
//   the crosshair colour table and the mouse's volume setter, with a test seam for the rows'
//   source (`watchrows`)
// - their drawing by kind with separators, scroll arrows, the animated drop-down and
//   `QV_WATCHMOUSEDBG`'s "watchclunk"/"watchbar" lines (`watchrows_draw`)
// - what the two share (`watchrows_internal.h`)
#pragma once

#include "console/gbi.h"
#include "console/os.h"

// --- State ---------------------------------------------------------------------------------
// The settings page shown (0..12), the first visible row, the index last
// brought into view, whether the mouse made the highlight, whether the next
// draw re-seeds the highlight trace, whether a hold-to-unbind fired during the
// current back-button hold, and the watch tab asked for (-1 none).
extern s32 g_portWatchPage;
extern s32 sPortWatchScroll;
extern s32 sPortWatchFollowIndex;
extern s32 sPortWatchIndexByMouse;
extern s32 sPortWatchHiliteReseed;
extern s32 sPortWatchHoldUnbound;
extern s32 sPortWatchPendingPage;

// --- Page geometry -------------------------------------------------------------------------
// Row spacing, value centre and the pages' bottom lines.
#define PORTWATCH_ROW_STEP 15
#define PORTWATCH_VALUE_X 225
#define PORTWATCH_BOTTOM_GENERAL 215
#define PORTWATCH_BOTTOM_OTHER 202
#define PORTWATCH_DROP_VISIBLE 7

s32 portWatchIndexFirst(void);
s32 portWatchIndexLimit(void);
s32 portWatchRowY0(void);
s32 portWatchRowSlots(void);
s32 portWatchVisibleRows(void);
s32 portWatchRowsOnPage(void);
// index - 2 when that is a row of the current page, else -1.
s32 portWatchCurrentRow(void);

// --- Drawing -------------------------------------------------------------------------------
Gfx *portWatchDrawRows(Gfx *gdl);
Gfx *portWatchDrawValueAt(Gfx *gdl, s32 x, s32 y, const char *text, u32 colour);
// The text, or a shortened copy ending in "..." that fits width (one shared
// buffer: valid until the next call).
const char *portWatchFitText(const char *text, s32 width);

// --- Values in columns and drop-down lists ---------------------------------------------------
// Column centres of a two- or three-value row into x[3]; the count, or 0 when
// the values do not fit side by side.
s32 portWatchValueColumns(s32 page, s32 row, s32 count, s32 *x);
s32 portWatchValuesFitPublic(s32 page, s32 row, s32 count);
s32 portWatchValueColumnHit(s32 page, s32 row, s32 count, f32 x);
f32 portWatchValueSplitX(s32 page, s32 row);
s32 portWatchRowDropdown(s32 page, s32 row);
void portWatchDropBox(s32 rowY, s32 *x0, s32 *y0, s32 *w, s32 *n);
void portWatchDropAnchor(s32 row);
// Screen box of a face rectangle (watch-face units).
void portWatchFaceBox(f32 x0, f32 z0, f32 x1, f32 z1, f32 *l, f32 *t, f32 *r, f32 *b);

// --- Scrolling and navigation ----------------------------------------------------------------
void portWatchScrollFollow(void);
s32 portWatchWheelScroll(s32 notches);
void portWatchRowNavigate(void);
s32 portWatchActivateRow(void);
void portWatchStepRow(s32 row, s32 dir);
s32 portMenuLookActive(void);
s32 portMenuLookSteps(void);

// --- Page changes ------------------------------------------------------------------------------
void portWatchGotoSubPage(s32 page);
void portWatchResetPage(void);
void portWatchGotoPage(s32 tab);
// Goes to the page asked for by portWatchRequestPage, if any.
void portWatchApplyPendingPage(void);
void portWatchRequestPage(s32 tab);
void portWatchEnterControllerTab(void);
s32 portWatchModalBack(void);

// --- Volumes from the mouse ----------------------------------------------------------------------
void portWatchSetVolume(s32 which, f32 level);

// --- Tests -----------------------------------------------------------------------------------
// Where the rows' contents come from (the settings pages unless a test sets
// its own; null puts the pages back).
typedef struct WatchRowsSource {
    int (*pageRows)(int page);
    int (*rowKind)(int page, int row);
    const char *(*rowLabel)(int page, int row);
    int (*rowPlayerOption)(int page, int row);
    const char *(*valueText)(int page, int row);
    const char *(*valueTextAt)(int page, int row, int idx);
    int (*valueCount)(int page, int row);
    int (*valueIndex)(int page, int row);
    int (*available)(int page, int row);
    int (*selectable)(int page, int row);
    int (*locked)(int page, int row);
} WatchRowsSource;
void portWatchRowsTestSetSource(const WatchRowsSource *source);
// Player 1's look-stick Y as the rows read it (null: the input layer's).
void portWatchRowsTestSetLookY(int (*lookY)(void));
// Every state of this module back to its program-start values.
void portWatchRowsResetForTest(void);
