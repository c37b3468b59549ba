// The watch's settings rows: value columns, text fitting, the drop-down box
// and its anchor, pad navigation (wrap, hint skipping, sub-page memory, hold
// to unbind, cancelled modal states), the look-stick steps, the page's scroll
// arrows, tab changes, the crosshair table and the mouse's volume setter.
#include "player/items_fixture.h"

#include "game/core/frametiming.h"
#include "game/menu/menu.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/text.h"
#include "game/menu/watchdev.h"
#include "game/menu/watchmouse.h"
#include "game/menu/watchrows.h"
#include "game/menu/watchmenu_state.h"
#include "menu/text_fixture.h"
#include "port_settings.h"
#include "port_watch.h"
#include "settings/settings_internal.h"
#include "settings/watch_internal.h"
#include "snd.h"
#include "test_root.h"

#include <math.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace watchrows_test {

namespace {

// --- Pad 0 and the look stick ------------------------------------------------------------------

struct Pad {
    // nav() clears pressed after its tick, so a press is seen once; held keeps its value until the
    // next nav() writes it, and x and y stay until a test changes them.
    u16 pressed, held;
    s8 x, y;
};
Pad gPad;
int gLookY;

// Buttons exist on pad 0 alone, and the mask picks the wanted bits. The two stick functions below
// ignore the pad number, so a stick value shows on whichever pad is asked.
u16 padPressed(s32 pad, u16 mask) { return pad == 0 ? (u16)(gPad.pressed & mask) : 0; }
u16 padHeld(s32 pad, u16 mask) { return pad == 0 ? (u16)(gPad.held & mask) : 0; }
s8 padX(s32) { return gPad.x; }
s8 padY(s32) { return gPad.y; }
// The same two functions fill both pairs of stick slots, so gPad.x and gPad.y reach the menu
// whichever pair it reads.
const WatchMenuInput kPad = {padPressed, padHeld, padX, padY, padX, padY};
int lookY(void) { return gLookY; }

// --- Rows of a test's own ----------------------------------------------------------------------

struct FakeRow {
    // kind holds a PWROW_ value. index is the live value's position in values, and the strings
    // carry their closing newline just as the menu's own texts do.
    int kind;
    std::string label;
    std::vector<std::string> values;
    int index;
};
std::vector<FakeRow> gRows[PORTWATCH_PAGES];

// Returns null for a page or row out of range, which the callbacks below turn into a fallback
// value. The pointer leads into the vector, so it is good only until that page's rows are changed.
const FakeRow *fakeRow(int page, int row) {
    if (page < 0 || page >= PORTWATCH_PAGES || row < 0 || row >= (int)gRows[page].size()) return nullptr;
    return &gRows[page][(size_t)row];
}
int fPageRows(int page) { return (page >= 0 && page < PORTWATCH_PAGES) ? (int)gRows[page].size() : 0; }
int fKind(int page, int row) { return fakeRow(page, row) ? fakeRow(page, row)->kind : PWROW_BACK; }
const char *fLabel(int page, int row) { return fakeRow(page, row) ? fakeRow(page, row)->label.c_str() : "?\n"; }
int fPlayerOpt(int, int) { return -1; }
// An index outside the list gives "N/A\n", so a row made by kindRow(), which has no values, still
// yields a printable string.
const char *fValueAt(int page, int row, int i) {
    const FakeRow *r = fakeRow(page, row);
    return (r && i >= 0 && i < (int)r->values.size()) ? r->values[(size_t)i].c_str() : "N/A\n";
}
const char *fValue(int page, int row) {
    const FakeRow *r = fakeRow(page, row);
    return r ? fValueAt(page, row, r->index) : "N/A\n";
}
int fCount(int page, int row) { return fakeRow(page, row) ? (int)fakeRow(page, row)->values.size() : 0; }
int fIndex(int page, int row) { return fakeRow(page, row) ? fakeRow(page, row)->index : -1; }
// Rows a test marks as without a live value or as locked.
int gUnavailableRow = -1, gLockedRow = -1;
int fAvailable(int, int row) { return row != gUnavailableRow; }
// The highlight must step over hints; each other kind can carry it, headings and back rows
// included.
int fSelectable(int page, int row) { return fKind(page, row) != PWROW_HINT; }
int fLocked(int, int row) { return row == gLockedRow; }
// The entries are matched to the fields of WatchRowsSource by position, so a new or moved field
// there needs the same change here.
const WatchRowsSource kFake = {fPageRows, fKind,  fLabel,     fPlayerOpt, fValue, fValueAt,
                               fCount,    fIndex, fAvailable, fSelectable, fLocked};

// Two values with the first one live is the default, because that is the smallest row that can be
// laid out in columns.
FakeRow opt(const std::string &label, std::vector<std::string> values = {"On\n", "Off\n"}) {
    return {PWROW_OPT, label, std::move(values), 0};
}
FakeRow kindRow(int kind) { return {kind, "Row\n", {}, 0}; }

// A test runs on the menu's real rows until it calls useFakeRows(). SetUp() and TearDown() bring
// the menu's global state back to a known start, since these globals outlive a single test.
class WatchSettingsRows : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        char tmpl[] = "/tmp/qvwatchrows.XXXXXX";
        // mkdtemp() writes the final name over the X characters, so tmpl has to be a writable
        // array and not a pointer to a literal.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        videoIniTestSetPath((dir_ + "/qvmp.ini").c_str());
        // The tick length and the two volumes are process-wide values that tests here change, so
        // they are kept now and put back in TearDown().
        savedDelta = portTickDelta;
        savedMusic = get_mTrack2Vol();
        savedSfx = call_sndGetSfxSlotFirstNaturalVolume();
        // One call then counts as exactly one tick, which the hold and animation tests rely on
        // when they count calls.
        portTickDelta = 1.0f;
        gPad = {};
        gLookY = 0;
        gUnavailableRow = gLockedRow = -1;
        for (auto &p : gRows) p.clear();
        portWatchMenuTestSetInput(&kPad);
        watchMenuResetForTest();
        portWatchRowsResetForTest();
        portWatchTestReset();
        // The stick hook is set after portWatchRowsResetForTest(), the same order that the
        // look-stick test follows when it resets between its cases.
        portWatchRowsTestSetLookY(lookY);
        portWatchMenuFieldSet(1);
        g_sndTestLog.askedCount = 0;
        textDrawLogClear();
    }
    void TearDown() override {
        // Menu state is reset first, then the saved values go back, and the settings are reset
        // before their directory is deleted. The base class comes last, mirroring SetUp(), where
        // it comes first.
        portWatchRowsResetForTest();
        portWatchTestReset();
        portWatchMenuTestSetInput(nullptr);
        watchMenuResetForTest();
        portWatchMenuFieldSet(0);
        portTickDelta = savedDelta;
        set_mTrack2Vol(savedMusic);
        call_sndApplyVolumeAllSfxSlot(savedSfx);
        for (auto &p : gRows) p.clear();
        settingsResetForTest();
        testRootReset();
        std::filesystem::remove_all(dir_);
        ItemsTest::TearDown();
    }
    static void useFakeRows() { portWatchRowsTestSetSource(&kFake); }
    // One navigation tick with this pad.
    static void nav(u16 pressed = 0, u16 held = 0) {
        gPad.pressed = pressed;
        gPad.held = (u16)(held | pressed);
        portWatchRowNavigate();
        gPad.pressed = 0;
    }
    // Counts how often this effect was asked for since askedCount was last set to 0. The second
    // bound keeps the loop inside the array if more sounds were asked for than it can hold.
    static s32 sounds(s32 sfx) {
        s32 n = 0;
        for (s32 i = 0; i < g_sndTestLog.askedCount && i < SND_TEST_ASKED; i++)
            if (g_sndTestLog.asked[i] == sfx) n++;
        return n;
    }
    // The log is emptied first, so the checks after a draw see that one frame. The display list
    // itself is never looked at; the static buffer only gives the drawing code room to write.
    static void draw() {
        static Gfx dl[8192];
        textDrawLogClear();
        portWatchDrawRows(dl);
    }
    // Rectangles drawn in this colour, as (top, left, right) triples.
    static std::vector<std::vector<s32>> rects(u32 rgba) {
        std::vector<std::vector<s32>> out;
        for (s32 i = 0; i < textDrawLogCount(); i++) {
            const TextDrawCall *c = textDrawLogAt(i);
            if (c->kind == 'R' && c->rgba == rgba) out.push_back({c->y, c->x, c->x2});
        }
        return out;
    }
    static bool drewText(const char *text) { return drewTextAt(text, -1); }
    // A text drawn on line y (any line for -1).
    static bool drewTextAt(const char *text, s32 y) {
        // The whole string is compared, closing newline included, so "Low\n" does not match a
        // longer text that contains it.
        for (s32 i = 0; i < textDrawLogCount(); i++) {
            const TextDrawCall *c = textDrawLogAt(i);
            if (c->kind == 'T' && std::string(c->text) == text && (y < 0 || c->y == y)) return true;
        }
        return false;
    }
    std::string dir_;
    f32 savedDelta;
    s32 savedMusic, savedSfx;
};

// The newline comes on top of n, so with the fixed fonts the line is 8 * n pixels wide.
std::string chars(int n, char c = 'A') { return std::string((size_t)n, c) + "\n"; }

// --- Columns, fitting, split -----------------------------------------------------------------------

TEST_F(WatchSettingsRows, ValueColumnsShiftMoveOrRefuse) {
    FixedWidthFonts fonts;
    s32 h = 0, w = 0;
    textMeasure(&h, &w, "ABC\n", ptrFontBankGothicChars, ptrFontBankGothic, 10);
    ASSERT_EQ(w, 24);  // every character 8 pixels: the label's edge is 8 * length + 72
    useFakeRows();
    // The numbers follow from the text widths. With 20 characters the label's edge is 232, and
    // "On" is 16 wide, so its centre moves to 232 + 8 = 240, a shift of 40 that the second column
    // shares. "Offish" is 48 wide and stops at 281 because 281 + 24 = 305 is the right limit.
    // Fourteen characters at 250 would reach 250 + 56 = 306, one pixel too far, so that row is
    // refused.
    struct Case {
        const char *what;
        FakeRow row;
        s32 want, x0, x1, x2;
    } cases[] = {
        {"short label: the start columns", opt("Aim\n"), 2, 200, 250, 0},
        {"longer label: both columns shift right", opt(chars(20)), 2, 240, 290, 0},
        {"shift cut at the right edge, the first moved alone", opt(chars(20), {"On\n", "Offish\n"}), 2, 240, 281, 0},
        {"no room to move the first far enough", opt(chars(21), {"On\n", "Offish\n"}), 0, 0, 0, 0},
        {"three short values", opt("Aim\n", {"Low\n", "Mid\n", "High\n"}), 3, 180, 225, 270},
        {"three values under a long label fall back", opt(chars(16), {"Low\n", "Mid\n", "High\n"}), 0, 0, 0, 0},
        {"last value past the right edge", opt("Aim\n", {"On\n", chars(14, 'B')}), 0, 0, 0, 0},
        {"one value", opt("Aim\n", {"On\n"}), 0, 0, 0, 0},
        {"four values", opt("Aim\n", {"A\n", "B\n", "C\n", "D\n"}), 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        gRows[3] = {c.row};
        s32 x[3] = {0, 0, 0};
        const s32 n = (s32)c.row.values.size();
        EXPECT_EQ(portWatchValueColumns(3, 0, n, x), c.want) << c.what;
        // The yes-or-no query must agree with the column count, as a row would otherwise be drawn
        // in one layout and hit-tested in the other.
        EXPECT_EQ(portWatchValuesFitPublic(3, 0, n), c.want > 0) << c.what;
        if (c.want == 0) {
            // Without columns there is nothing to hit, and -1 says so even for an x where the
            // first column would normally stand.
            EXPECT_EQ(portWatchValueColumnHit(3, 0, n, 200.0f), -1) << c.what;
            continue;
        }
        EXPECT_EQ(x[0], c.x0) << c.what;
        EXPECT_EQ(x[1], c.x1) << c.what;
        if (c.want == 3) {
            EXPECT_EQ(x[2], c.x2) << c.what;
        }
    }
    // The hit splits half-way between column centres.
    gRows[3] = {opt("Aim\n", {"Low\n", "Mid\n", "High\n"})};
    EXPECT_EQ(portWatchValueColumnHit(3, 0, 3, 0.0f), 0);
    EXPECT_EQ(portWatchValueColumnHit(3, 0, 3, 201.9f), 0);
    // The centres are 180, 225 and 270. The middle of the first two is 202 in whole pixels, (180 +
    // 225) / 2, and the border itself belongs to the right-hand column; the next border is 247.
    EXPECT_EQ(portWatchValueColumnHit(3, 0, 3, 202.0f), 1);
    EXPECT_EQ(portWatchValueColumnHit(3, 0, 3, 247.0f), 2);
    EXPECT_EQ(portWatchValueColumnHit(3, 0, 3, 900.0f), 2);
    // The value area starts 68 pixels after the label, at least at 165.
    EXPECT_FLOAT_EQ(portWatchValueSplitX(3, 0), 165.0f);
    gRows[3] = {opt(chars(20))};
    // 20 characters are 160 pixels, and 160 + 68 = 228. The short label above gives only 24 + 68 =
    // 92, so the lower limit of 165 applies there.
    EXPECT_FLOAT_EQ(portWatchValueSplitX(3, 0), 228.0f);
    gRows[3] = {opt("")};
    EXPECT_FLOAT_EQ(portWatchValueSplitX(3, 0), 165.0f);
}

TEST_F(WatchSettingsRows, ALongThreeValueLabelDrawsOneValueBetweenArrows) {
    FixedWidthFonts fonts;
    useFakeRows();
    gRows[3] = {opt(chars(16), {"Low\n", "Mid\n", "High\n"}), opt("Aim\n", {"Low\n", "Mid\n", "High\n"})};
    g_portWatchPage = 3;
    // Index 2 is the page's first row: game_options_index is the row number plus 2 on the pages,
    // as 0 and 1 are kept for the two volume sliders of the general page.
    game_options_index = 2;
    watch_item_is_actively_selected = 1;
    gRows[3][0].index = 1;
    draw();
    EXPECT_TRUE(drewTextAt("Mid\n", 37));
    EXPECT_TRUE(drewTextAt("<\n", 37));
    EXPECT_TRUE(drewTextAt(">\n", 37));
    // The second row does draw "Low", so this check has to name the line; searching the whole
    // frame would find the wrong one.
    EXPECT_FALSE(drewTextAt("Low\n", 37));
    EXPECT_TRUE(drewTextAt("Low\n", 52));
    // The row with room shows all three in columns and no arrows.
    game_options_index = 3;
    watch_item_is_actively_selected = 0;
    draw();
    EXPECT_TRUE(drewText("Low\n"));
    EXPECT_TRUE(drewText("High\n"));
    EXPECT_FALSE(drewText("<\n"));
    // A long label with three values opens a list; with columns it does not.
    EXPECT_EQ(portWatchRowDropdown(3, 0), 1);
    EXPECT_EQ(portWatchRowDropdown(3, 1), 0);
}

TEST_F(WatchSettingsRows, FitTextCutsAtTheEndKeepsAtMost59AndNeverEndsOnALineBreak) {
    FixedWidthFonts fonts;
    // The dots take 24 pixels. At 204 there is room for 22 characters, as 22 * 8 + 24 = 200 while
    // 23 would need 208. At 496 exactly 59 fit, 472 + 24, which is also the most that is kept. In
    // the two-line text each line is measured by itself: "CD..." fills 40. At a width of 10 not
    // even the dots fit, so the text comes back whole.
    struct Case {
        std::string text;
        s32 width;
        std::string want;
    } cases[] = {
        {chars(60), 10000, chars(60)},
        {chars(60), 204, std::string(22, 'A') + "...\n"},
        {chars(70), 496, std::string(59, 'A') + "...\n"},
        {"AB\nCDEFGHIJKL\n", 40, "AB\nCD...\n"},
        {"AB\nCDEFGHIJKL\n", 24, "AB\nCDEFGHIJKL\n"},  // only the cut on the line break would fit
        {chars(60), 10, chars(60)},
    };
    for (const Case &c : cases) {
        const char *got = portWatchFitText(c.text.c_str(), c.width);
        EXPECT_EQ(std::string(got), c.want) << c.text << " in " << c.width;
        // Text that is left uncut is returned as the caller's own pointer, not as a copy, so it
        // lives as long as the caller's string does.
        if (c.want == c.text) {
            EXPECT_EQ(got, c.text.c_str());
        }
        // The longest cut result is 59 characters plus "...\n", which makes 63 and leaves one byte
        // of 64 for the terminator.
        EXPECT_LT(strlen(got), c.want == c.text ? 1000u : 64u);
    }
    EXPECT_EQ(portWatchFitText(nullptr, 10), nullptr);
}

// --- Drop-down box and anchor ---------------------------------------------------------------------

TEST_F(WatchSettingsRows, DropBoxNearTheBottomEndsOnThePagesBottomLine) {
    FixedWidthFonts fonts;
    // The crosshair row of the HUD page: ten colours, seven shown.
    ASSERT_EQ(portWatchRowKind(PORTWATCH_HUD, 1), PWROW_XHAIR);
    // portWatchDropBox() takes its entries from the open list, so the list is opened once and only
    // the page and the row's line change between the cases.
    portWatchDropOpen(PORTWATCH_HUD, 1);
    ASSERT_EQ(portWatchDropCount(), 10);
    struct Case {
        s32 page, rowY, wantTop;
    } cases[] = {
        {PORTWATCH_HUD, 52, 52},
        {PORTWATCH_HUD, 190, 202 - 105},
        {PORTWATCH_GENERAL, 190, 215 - 105},
        {PORTWATCH_GENERAL, 40, 80},
    };
    for (const Case &c : cases) {
        g_portWatchPage = c.page;
        s32 x0 = 0, y0 = 0, w = 0, n = 0;
        portWatchDropBox(c.rowY, &x0, &y0, &w, &n);
        EXPECT_EQ(n, 7);
        EXPECT_EQ(y0, c.wantTop) << c.page << " " << c.rowY;
        // The widest entry ("magenta") + 8, + 8 more for the hidden entries.
        EXPECT_EQ(w, 7 * 8 + 16);
        // The box is centred on x 225: a width of 72 puts its left edge at 189.
        EXPECT_EQ(x0, 225 - w / 2);
    }
}

TEST_F(WatchSettingsRows, ADropDownOpenedLowOnThePageShowsTheLiveEntryOnTheBar) {
    FixedWidthFonts fonts;
    // Find the lowest visible row of the video page that opens a list.
    g_portWatchPage = PORTWATCH_VIDEO;
    s32 row = -1;
    // The loop runs on after a match, so row ends up as the last, lowest fit. Locked rows and rows
    // without a live value are passed over because they would not give a list with a live entry.
    for (s32 r = 0; r < portWatchVisibleRows(); r++)
        if (portWatchRowDropdown(PORTWATCH_VIDEO, r) && portWatchRowAvailable(PORTWATCH_VIDEO, r) &&
            !portWatchRowLocked(PORTWATCH_VIDEO, r) && portWatchRowValueIndex(PORTWATCH_VIDEO, r) >= 0)
            row = r;
    ASSERT_GE(row, 5) << "no list row low on the video page";
    game_options_index = (u32)(row + 2);
    sPortWatchFollowIndex = (s32)game_options_index;
    EXPECT_EQ(portWatchActivateRow(), 1);
    ASSERT_TRUE(portWatchDropOpenOn(PORTWATCH_VIDEO, row));
    EXPECT_EQ(sounds(CAMERA_BEEP1_SFX), 1);
    // The list opens over several ticks. The box and its bar are checked at their final size, so
    // the animation has to be finished before the draw.
    for (s32 i = 0; i < 10; i++) portWatchDropAnimTick();
    ASSERT_TRUE(portWatchDropAnimDone());
    draw();
    s32 x0 = 0, y0 = 0, w = 0, n = 0;
    const s32 rowY = 37 + 15 * (row - sPortWatchScroll);
    portWatchDropBox(rowY, &x0, &y0, &w, &n);
    EXPECT_LE(y0 + 15 * n, 202);
    EXPECT_GE(y0, 37);
    const auto bar = rects(0x00501AF0u);
    ASSERT_EQ(bar.size(), 1u);
    const s32 live = portWatchDropLiveIndex();
    // The bar starts 2 pixels above its entry's text line, and the list's own scroll counts too:
    // with y0 at 97, live entry 3 and a list scroll of 1, the bar's top is 97 + 30 - 2 = 125.
    EXPECT_EQ(bar[0][0], y0 + 15 * (live - portWatchDropScroll()) - 2);
    if (y0 + 15 * n < 202) {
        EXPECT_EQ(bar[0][0], rowY - 2);  // not lifted: the live entry on the row's line
    }
    // The selected entry is drawn white; confirming takes it and closes.
    EXPECT_EQ(portWatchActivateRow(), 1);
    EXPECT_FALSE(portWatchDropIsOpen());
}

TEST_F(WatchSettingsRows, ConfirmingARowByKind) {
    // index is the highlight's index, so 9 on the general page is row 7, while 0 is the music
    // slider and no row at all. want is 1 when the call has dealt with the press and 0 when the
    // watch's own code still has to act on it.
    struct Case {
        const char *what;
        s32 page, index, want, pageAfter, chooseSounds;
    } cases[] = {
        {"a volume slider is the watch's own", PORTWATCH_GENERAL, 0, 0, PORTWATCH_GENERAL, 0},
        {"a sub-page row opens its page", PORTWATCH_GENERAL, 9, 1, PORTWATCH_GAMEPLAY, 1},
        {"a back row returns to the parent", PORTWATCH_DISPLAY, 4, 1, PORTWATCH_GENERAL, 1},
        {"a two-value option toggles edit mode", PORTWATCH_HUD, 2, 0, PORTWATCH_HUD, 0},
        {"an action row runs", PORTWATCH_BINDS, 2, 1, PORTWATCH_BINDS, 1},
        {"the device row starts press-to-assign", PORTWATCH_CONTROLLER, 2, 1, PORTWATCH_CONTROLLER, 0},
    };
    for (const Case &c : cases) {
        // A case can leave a changed page or a running press-to-assign behind, so the state is
        // reset before each one and the page and index are set after that.
        portWatchRowsResetForTest();
        portWatchTestReset();
        g_portWatchPage = c.page;
        game_options_index = (u32)c.index;
        g_sndTestLog.askedCount = 0;
        EXPECT_EQ(portWatchActivateRow(), c.want) << c.what;
        EXPECT_EQ(g_portWatchPage, c.pageAfter) << c.what;
        EXPECT_EQ(sounds(OPTION_CHOOSE_SFX), c.chooseSounds) << c.what;
    }
    // Stepping: nothing without a row or a direction; a step sounds and
    // needs the stick's latch again.
    g_portWatchPage = PORTWATCH_HUD;
    const s32 before = portWatchRowValueIndex(PORTWATCH_HUD, 0);
    g_sndTestLog.askedCount = 0;
    // -1 stands for no row and a step of 0 for no direction; neither may sound or change a value.
    portWatchStepRow(-1, 1);
    portWatchStepRow(0, 0);
    EXPECT_EQ(sounds(OPTION_CHOOSE_SFX), 0);
    // The step spends the latch. A stick that is simply held over would otherwise change the value
    // again on each following tick.
    controlstick_lr_enabled = 1;
    portWatchStepRow(0, 1);
    EXPECT_EQ(sounds(OPTION_CHOOSE_SFX), 1);
    EXPECT_EQ(controlstick_lr_enabled, 0u);
    EXPECT_NE(portWatchRowValueIndex(PORTWATCH_HUD, 0), before);
}

TEST_F(WatchSettingsRows, RowsWithoutAValueOrLockedDrawDimAndLeaveEditMode) {
    FixedWidthFonts fonts;
    useFakeRows();
    gRows[3] = {opt("Gone\n"), opt("Held\n", {"Low\n", "Mid\n", "High\n"}), kindRow(PWROW_SUBSCREEN)};
    gRows[3][1].index = 2;
    gUnavailableRow = 0;
    gLockedRow = 1;
    g_portWatchPage = 3;
    // Index 3 is the locked row, and edit mode is switched on by hand, so the draw itself has to
    // notice the lock and end it.
    game_options_index = 3;
    watch_item_is_actively_selected = 1;
    draw();
    EXPECT_EQ(watch_item_is_actively_selected, 0);  // a locked row cannot be edited
    bool naDim = false, lockedValueDim = false, band = false;
    for (s32 i = 0; i < textDrawLogCount(); i++) {
        const TextDrawCall *c = textDrawLogAt(i);
        // The expected text is lower case, unlike the "N/A\n" of the fake source, so it must come
        // from the menu's own handling of an unavailable row and not from the row's value.
        if (c->kind == 'T' && std::string(c->text) == "n/a\n" && c->y == 37) naDim = c->rgba == 0x00800080u;
        if (c->kind == 'T' && std::string(c->text) == "High\n" && c->y == 52) lockedValueDim = c->rgba == 0x00800080u;
        if (c->kind == 'R' && c->rgba == 0x006000C0u) band = true;
    }
    EXPECT_TRUE(naDim);
    EXPECT_TRUE(lockedValueDim);
    EXPECT_TRUE(band);  // the heading row's band
    // Confirming a locked row is taken and does nothing.
    EXPECT_EQ(portWatchActivateRow(), 1);
    EXPECT_FALSE(portWatchDropIsVisible());
}

// --- Navigation ----------------------------------------------------------------------------------

TEST_F(WatchSettingsRows, WrapAndHintSkipping) {
    useFakeRows();
    // Nine rows take the indices 2 to 10, after the sliders at 0 and 1. On page 3 the indices are
    // 2 to 6 with hints at 2, 4 and 6, which leaves 3 and 5 to land on.
    for (int i = 0; i < 9; i++) gRows[0].push_back(opt("Opt\n"));
    gRows[3] = {kindRow(PWROW_HINT), opt("A\n"), kindRow(PWROW_HINT), opt("B\n"), kindRow(PWROW_HINT)};
    // Down from 5 passes the hint at 6, wraps to the hint at 2 and stops on 3. Up from 3 takes the
    // same way back and ends on 5.
    struct Step {
        s32 page, from;
        u16 button;
        s32 want;
    } steps[] = {
        {0, 10, WATCH_MASK_DOWN, 0},  // past the last row to the music slider
        {0, 0, WATCH_MASK_UP, 10},    // up from the slider to the last row
        {0, 1, WATCH_MASK_DOWN, 2},
        {3, 3, WATCH_MASK_DOWN, 5},  // over a hint
        {3, 5, WATCH_MASK_DOWN, 3},  // over a hint, the wrap, and the hint it lands on
        {3, 3, WATCH_MASK_UP, 5},    // up from the first selectable row: wrap, then over the hint
    };
    for (const Step &s : steps) {
        g_portWatchPage = s.page;
        game_options_index = (u32)s.from;
        // Edit mode is on before each move so that the check after it proves that changing the row
        // ends editing.
        watch_item_is_actively_selected = 1;
        nav(s.button);
        EXPECT_EQ((s32)game_options_index, s.want) << "page " << s.page << " from " << s.from;
        EXPECT_EQ(watch_item_is_actively_selected, 0);
    }
    // Held stick steps need the latch; the repeat request steps without it.
    g_portWatchPage = 0;
    game_options_index = 4;
    // With the latch at 0 the stick alone must not move the row. nav() leaves gPad.y as it is, so
    // the stick is still pushed down when the repeat request arrives.
    watch_stick_y_nav_ready = 0;
    gPad.y = -80;
    nav();
    EXPECT_EQ(game_options_index, 4u);
    port_watch_rep[1] = 1;
    nav();
    EXPECT_EQ(game_options_index, 5u);
    port_watch_rep[1] = 0;
    gPad.y = 0;
}

TEST_F(WatchSettingsRows, TheNavigationLineReportsAChangedIndex) {
    useFakeRows();
    gRows[3] = {opt("A\n"), opt("B\n")};
    g_portWatchPage = 3;
    game_options_index = 2;
    setenv("QV_WATCHNAVDBG", "1", 1);
    // The second nav() is idle and must add nothing. Two rows have the indices 2 and 3, so the
    // limit of 4 in the line is one past the last.
    const std::string err = stderrOf([] {
        nav(WATCH_MASK_DOWN);
        nav();
    });
    unsetenv("QV_WATCHNAVDBG");
    EXPECT_EQ(err, "qv: watchnav: page 3 row 2 -> 3 (first 2 limit 4)\n");
}

TEST_F(WatchSettingsRows, BackFromASubPageRestoresRowAndScrollAndEnteringAgainStartsAtTheTop) {
    useFakeRows();
    for (int i = 0; i < 20; i++) gRows[PORTWATCH_GAMEPLAY].push_back(opt("Opt\n"));
    for (int i = 0; i < 5; i++) gRows[PORTWATCH_HUD].push_back(opt("Hud\n"));
    g_portWatchPage = PORTWATCH_GAMEPLAY;
    game_options_index = 2;
    // Fifteen steps from index 2 lead to 17, which is row 15 and too low for an unscrolled view;
    // this gives the test a scroll position worth restoring.
    for (int i = 0; i < 15; i++) nav(WATCH_MASK_DOWN);
    ASSERT_EQ(game_options_index, 17u);
    const s32 scroll = sPortWatchScroll;
    ASSERT_GT(scroll, 0);
    portWatchGotoSubPage(PORTWATCH_HUD);
    EXPECT_EQ(g_portWatchPage, PORTWATCH_HUD);
    EXPECT_EQ(game_options_index, 2u);
    EXPECT_EQ(sPortWatchScroll, 0);
    // The sub-page's row is moved before leaving. Entering it again then has to show index 2,
    // because only the parent's position is remembered.
    nav(WATCH_MASK_DOWN);
    nav(WATCH_BTN_B);
    EXPECT_EQ(g_portWatchPage, PORTWATCH_GAMEPLAY);
    EXPECT_EQ(game_options_index, 17u);
    EXPECT_EQ(sPortWatchScroll, scroll);
    // An idle tick afterwards shows that the normal scroll following does not undo the restored
    // view.
    nav();
    EXPECT_EQ(sPortWatchScroll, scroll);
    portWatchGotoSubPage(PORTWATCH_HUD);
    EXPECT_EQ(game_options_index, 2u);
    nav(WATCH_BTN_B);
    EXPECT_EQ(g_portWatchPage, PORTWATCH_GAMEPLAY);
    EXPECT_EQ(game_options_index, 17u);
    // A reset forgets the positions: back then starts at the parent's top.
    portWatchResetPage();
    portWatchGotoSubPage(PORTWATCH_HUD);
    nav(WATCH_BTN_B);
    EXPECT_EQ(game_options_index, 2u);
    EXPECT_EQ(sPortWatchScroll, 0);
    // B does nothing on the top pages.
    g_portWatchPage = PORTWATCH_CONTROLLER;
    nav(WATCH_BTN_B);
    EXPECT_EQ(g_portWatchPage, PORTWATCH_CONTROLLER);
    // Three entries and three returns make six sounds; the B press on the controller page adds
    // none.
    EXPECT_EQ(sounds(OPTION_CHOOSE_SFX), 6);
}

TEST_F(WatchSettingsRows, TheHighlightTraceReportsChangesOnTheSamePage) {
    FixedWidthFonts fonts;
    useFakeRows();
    gRows[3] = {opt("A\n"), opt("B\n"), opt("C\n")};
    gRows[4] = {opt("D\n"), opt("E\n")};
    setenv("QV_WATCHMOUSEDBG", "1", 1);
    // The reset comes after the variable is set, so the trace starts with no recorded frame. The
    // fake rows are then put in place again, and the second reset below keeps the trace state from
    // later tests.
    portWatchRowsResetForTest();
    useFakeRows();
    g_portWatchPage = 3;
    game_options_index = 2;
    const std::string err = stderrOf([] {
        draw();  // the first frame only records
        // The one change that is reported: same page, a recorded frame before it and no re-seed.
        // The draw after that finds the same index and stays silent. Both entry numbers are -1
        // because no list is open.
        game_options_index = 3;
        draw();
        draw();
        sPortWatchHiliteReseed = 1;
        game_options_index = 4;
        draw();  // re-seeded: recorded, not reported
        g_portWatchPage = 4;
        game_options_index = 3;
        draw();  // another page: recorded, not reported
    });
    unsetenv("QV_WATCHMOUSEDBG");
    portWatchRowsResetForTest();
    EXPECT_EQ(err, "qv: watchclunk: row 2->3 entry -1->-1\n");
}

TEST_F(WatchSettingsRows, TheSliderCalibrationPrintsOnceOnTheFirstPage) {
    FixedWidthFonts fonts;
    useFakeRows();
    gRows[0] = {opt("A\n")};
    gRows[3] = {opt("B\n")};
    setenv("QV_WATCHMOUSEDBG", "1", 1);
    portWatchRowsResetForTest();
    useFakeRows();
    g_portWatchPage = 3;
    const std::string err = stderrOf([] {
        draw();
        g_portWatchPage = 0;
        draw();
        draw();
    });
    unsetenv("QV_WATCHMOUSEDBG");
    portWatchRowsResetForTest();
    // The page without sliders is drawn first and page 0 twice. A text that begins with bar 0 and
    // has just six lines therefore shows that page 3 printed nothing and that the second frame did
    // not repeat it.
    EXPECT_EQ(lines(err), 6) << err;
    EXPECT_EQ(err.find("qv: watchbar 0: bbox "), 0u) << err;
    EXPECT_NE(err.find("qv: watchbar 1: bbox "), std::string::npos);
    EXPECT_NE(err.find("qv: watchbar fill t=0.00: f=0.0000 band "), std::string::npos);
    EXPECT_NE(err.find("qv: watchbar fill t=0.75: f="), std::string::npos);
}

TEST_F(WatchSettingsRows, HoldingBTwoSecondsOnABindingRowUnbindsAndStaysAShortPressLeaves) {
    useFakeRows();
    gRows[PORTWATCH_BINDS] = {kindRow(PWROW_BIND), kindRow(PWROW_BIND), kindRow(PWROW_BACK)};
    // Two seconds are 120 ticks at a tick length of 1. The cases stand on either side of that
    // limit, at 119 and 121, next to a short press of 3.
    struct Case {
        s32 heldTicks;
        bool leaves, unbound;
    } cases[] = {{3, true, false}, {119, true, false}, {121, false, true}};
    for (const Case &c : cases) {
        g_portWatchPage = PORTWATCH_BINDS;
        game_options_index = 3;
        nav();  // nothing held: the row the hold starts on
        nav(WATCH_BTN_B);
        // The press above was the first tick, so the loop adds heldTicks - 1 more and the button
        // is down for exactly heldTicks.
        for (s32 i = 1; i < c.heldTicks; i++) nav(0, WATCH_BTN_B);
        EXPECT_EQ(g_portWatchPage, PORTWATCH_BINDS) << c.heldTicks << " ticks: left before the release";
        EXPECT_EQ(sPortWatchHoldUnbound, c.unbound ? 1 : 0) << c.heldTicks;
        // Letting go decides a short press: the page is left only now, since until then the press
        // might still have become a hold. After an unbind the release must not leave the page as
        // well.
        nav();
        EXPECT_EQ(g_portWatchPage, c.leaves ? PORTWATCH_CONTROLLER : PORTWATCH_BINDS) << c.heldTicks;
    }
    // On any other row B leaves on the press.
    g_portWatchPage = PORTWATCH_BINDS;
    game_options_index = 4;
    nav();
    nav(WATCH_BTN_B);
    EXPECT_EQ(g_portWatchPage, PORTWATCH_CONTROLLER);
}

TEST_F(WatchSettingsRows, AnIndexChangeCancelsAClosingListAndADeferredValue) {
    FixedWidthFonts fonts;
    g_portWatchPage = PORTWATCH_HUD;
    game_options_index = 3;  // the crosshair row
    ASSERT_EQ(portWatchActivateRow(), 1);
    ASSERT_TRUE(portWatchDropIsOpen());
    // Up and down move the list's selection, not the row.
    const s32 sel = portWatchDropIndex();
    nav(WATCH_MASK_DOWN);
    // The selection wraps round the ten colours, so the check also holds if the list was opened on
    // its last entry.
    EXPECT_EQ(portWatchDropIndex(), (sel + 1) % 10);
    EXPECT_EQ(game_options_index, 3u);
    // B closes it with its animation; moving the row removes it at once.
    nav(WATCH_BTN_B);
    EXPECT_FALSE(portWatchDropIsOpen());
    // Open and visible are separate states. While the list is folding up it no longer takes the
    // pad, so the next press reaches the rows and removes what is left of it.
    EXPECT_TRUE(portWatchDropIsVisible());
    nav(WATCH_MASK_DOWN);
    EXPECT_EQ(game_options_index, 4u);
    EXPECT_FALSE(portWatchDropIsVisible());
    // A deferred row's pending value goes with the index change.
    g_portWatchPage = PORTWATCH_VIDEO;
    game_options_index = 2;
    ASSERT_TRUE(portWatchRowDeferred(PORTWATCH_VIDEO, 0));
    portWatchDeferBegin(PORTWATCH_VIDEO, 0);
    // A pending value is an entry index, so 0 or more means that one is waiting and -1 that there
    // is none.
    EXPECT_GE(watchDeferPending(PORTWATCH_VIDEO, 0), 0);
    nav(WATCH_MASK_DOWN);
    EXPECT_EQ(watchDeferPending(PORTWATCH_VIDEO, 0), -1);
}

TEST_F(WatchSettingsRows, ModalBackClosesAListOrACaptureFirst) {
    g_portWatchPage = PORTWATCH_HUD;
    game_options_index = 3;
    ASSERT_EQ(portWatchActivateRow(), 1);
    // Opening the list makes the same beep as closing it, so the log is emptied in between to
    // count the closing alone.
    g_sndTestLog.askedCount = 0;
    EXPECT_EQ(portWatchModalBack(), 1);
    EXPECT_FALSE(portWatchDropIsOpen());
    EXPECT_EQ(sounds(CAMERA_BEEP1_SFX), 1);
    // With nothing left to close the call returns 0, which leaves the back press to the caller.
    EXPECT_EQ(portWatchModalBack(), 0);
}

// A push down is negative and gives positive steps. Fractions are carried from tick to tick: at
// 0.5 ticks, nine further calls of 0.3 make 2.7, so 1 + 2 = 3 steps; at 2.0 they make 10.8, so 1 +
// 10 = 11. For -54 the curve uses (54 - 24) / (85 - 24), and ten calls of 0.175 add one more step
// to the first.
TEST_F(WatchSettingsRows, LookStickStepsFollowTheRateCurveAtAnyTickLength) {
    struct Case {
        int y;
        f32 delta;
        s32 ticks, want;
    } cases[] = {
        {20, 1.0f, 10, 0},      // inside the dead band
        {-85, 0.5f, 10, 3},     // 1 at once, then 0.6 x 0.5 a tick
        {-85, 2.0f, 10, 11},    // 1 at once, then 0.6 x 2 a tick
        {85, 1.0f, 7, -4},      // up: 1 at once, then 0.6 a tick
        {-127, 1.0f, 7, 4},     // beyond the curve: 0.6
        {-54, 1.0f, 11, 2},     // (30/61)^2 x 0.56 + 0.04 = 0.175 a tick
    };
    for (const Case &c : cases) {
        // The reset drops the fraction carried over from the case before, and the stick hook is
        // then set again.
        portWatchRowsResetForTest();
        portWatchRowsTestSetLookY(lookY);
        portTickDelta = c.delta;
        gLookY = c.y;
        s32 total = 0;
        for (s32 i = 0; i < c.ticks; i++) total += portMenuLookSteps();
        EXPECT_EQ(total, c.want) << c.y << " at " << c.delta;
        EXPECT_EQ(portMenuLookActive(), abs(c.y) > 24);
    }
    // Back in the dead band the next push is one step at once.
    gLookY = 0;
    // This call is needed: the return to the dead band has to be seen by the code before the next
    // push counts as a new one with its immediate step.
    EXPECT_EQ(portMenuLookSteps(), 0);
    gLookY = -85;
    EXPECT_EQ(portMenuLookSteps(), 1);
}

// --- Scroll, arrows -------------------------------------------------------------------------------

TEST_F(WatchSettingsRows, ScrollArrowsShowOnlyWhenRowsAreHidden) {
    FixedWidthFonts fonts;
    useFakeRows();
    struct Case {
        s32 page, rows;
        bool down;
    } cases[] = {{0, 9, false}, {0, 10, true}, {3, 11, false}, {3, 12, true}};
    for (const Case &c : cases) {
        gRows[c.page].assign((size_t)c.rows, opt("Opt\n"));
        g_portWatchPage = c.page;
        sPortWatchScroll = 0;
        game_options_index = (u32)portWatchIndexFirst();
        sPortWatchFollowIndex = -1;
        draw();
        const auto white = rects(0xFFFFFFFFu);
        const s32 y0 = c.page == 0 ? 80 : 37, slots = c.page == 0 ? 9 : 11;
        // An arrow is three one-line rectangles. Exactly three at the top of the page means that
        // the down arrow is there and the up arrow is not.
        ASSERT_EQ(white.size(), c.down ? 3u : 0u) << c.page << "/" << c.rows;
        if (c.down) {
            EXPECT_EQ(white[0], (std::vector<s32>{y0 + 15 * slots - 4, 55, 62}));
            EXPECT_EQ(white[2], (std::vector<s32>{y0 + 15 * slots - 2, 57, 60}));
        }
        // At the end only the up arrow shows.
        game_options_index = (u32)(c.rows + 1);
        draw();
        const auto end = rects(0xFFFFFFFFu);
        if (c.down) {
            ASSERT_EQ(end.size(), 3u);
            // The up arrow widens downwards, from 57-60 to 55-62, and stands just above the first
            // row; the down arrow above narrows instead and ends at the bottom of the last.
            EXPECT_EQ(end[0], (std::vector<s32>{y0 - 3, 57, 60}));
            EXPECT_EQ(end[2], (std::vector<s32>{y0 - 1, 55, 62}));
        } else {
            EXPECT_TRUE(end.empty());
        }
        gRows[c.page].clear();
    }
}

TEST_F(WatchSettingsRows, TheWheelScrollsAndPullsTheHighlightIntoView) {
    useFakeRows();
    gRows[3].assign(20, opt("Opt\n"));
    g_portWatchPage = 3;
    game_options_index = 2;
    portWatchScrollFollow();
    EXPECT_EQ(portWatchWheelScroll(0), 0);
    // A negative amount moves the view down the page. With a scroll of 4 the highlight's old row 0
    // is out of view, so it is pulled to row 4, index 6.
    EXPECT_EQ(portWatchWheelScroll(-4), 1);
    EXPECT_EQ(sPortWatchScroll, 4);
    EXPECT_EQ(game_options_index, 6u);  // the top visible row
    portWatchScrollFollow();
    EXPECT_EQ(sPortWatchScroll, 4);  // the follow leaves the wheel's view alone
    EXPECT_EQ(portWatchWheelScroll(-100), 1);
    // Twenty rows with eleven on screen leave 9 as the largest scroll, however far the wheel is
    // turned.
    EXPECT_EQ(sPortWatchScroll, 9);
    game_options_index = 21;
    EXPECT_EQ(portWatchWheelScroll(3), 1);
    EXPECT_EQ(sPortWatchScroll, 6);
    // A scroll of 6 shows the rows 6 to 16, so the highlight comes up from row 19 to row 16, which
    // is index 18.
    EXPECT_EQ(game_options_index, 18u);  // the bottom visible row
    gRows[3].resize(5);
    // Five rows fit without scrolling, so the wheel has nothing to move and reports 0.
    EXPECT_EQ(portWatchWheelScroll(1), 0);
}

// --- Tabs and pages -------------------------------------------------------------------------------

TEST_F(WatchSettingsRows, TabChangesResetThePagesAndBeepOrZoom) {
    watch_screen_index = WATCH_INDEX_MISSION_STATUS;
    g_portWatchPage = PORTWATCH_HUD;
    game_options_index = 5;
    portWatchGotoPage(WATCH_INDEX_GAME_OPTIONS);
    EXPECT_EQ(watch_screen_index, (u32)WATCH_INDEX_GAME_OPTIONS);
    EXPECT_EQ(g_portWatchPage, 0);
    EXPECT_EQ(game_options_index, 0u);
    EXPECT_FLOAT_EQ(g_CurrentPlayer->zoominfovynew, 3.95f);
    // Set to a value that a zoom would overwrite, so the check after the next tab change can tell
    // that none was started.
    g_CurrentPlayer->zoominfovynew = 0.0f;
    g_sndTestLog.askedCount = 0;
    // Same zoom: a beep and no zoom.
    portWatchGotoPage(WATCH_INDEX_CONTROL_OPTIONS);
    EXPECT_EQ(watch_screen_index, (u32)WATCH_INDEX_CONTROL_OPTIONS);
    EXPECT_EQ(g_portWatchPage, PORTWATCH_CONTROLLER);
    // The controller page has no sliders, so its highlight starts at index 2 and not at 0 as on
    // the general page.
    EXPECT_EQ(game_options_index, 2u);
    EXPECT_EQ(portWatchDevice(), 0);
    EXPECT_FLOAT_EQ(g_CurrentPlayer->zoominfovynew, 0.0f);
    EXPECT_EQ(sounds(CAMERA_BEEP1_SFX), 1);
    // The current tab and tabs past the last do nothing.
    portWatchGotoPage(WATCH_INDEX_CONTROL_OPTIONS);
    portWatchGotoPage(5);
    EXPECT_EQ(sounds(CAMERA_BEEP1_SFX), 1);
    // A half-given abort confirmation must not survive a tab change and be waiting when the player
    // returns.
    watch_abort_confirm_selected = 1;
    portWatchGotoPage(WATCH_INDEX_MISSION_STATUS);
    EXPECT_EQ(watch_abort_confirm_selected, 0);
    // A request waits for the watch's tick.
    portWatchRequestPage(WATCH_INDEX_MISSION_BRIEFING);
    // The request is only stored here; watch_screen_index changes when portWatchApplyPendingPage()
    // runs.
    EXPECT_EQ(sPortWatchPendingPage, WATCH_INDEX_MISSION_BRIEFING);
    portWatchApplyPendingPage();
    EXPECT_EQ(watch_screen_index, (u32)WATCH_INDEX_MISSION_BRIEFING);
}

// --- Crosshair colours and volumes -------------------------------------------------------------------

TEST_F(WatchSettingsRows, TheCrosshairTable) {
    static const char *const names[] = {"Default\n", "White\n", "Orange\n", "Yellow\n",  "Green\n",
                                        "Cyan\n",    "Blue\n",  "Purple\n", "Magenta\n", "Grey\n"};
    static const char *const stored[] = {"default", "FFFFFF", "FF8000", "FFFF00", "00FF00",
                                         "00FFFF",  "0080FF", "A500FF", "FF00FF", "808080"};
    ASSERT_EQ(portXhairCount(), 10);
    // A round trip for each entry: applying it writes the key, the key is compared with the
    // expected text, and looking the index up again must find the same entry.
    for (s32 i = 0; i < 10; i++) {
        EXPECT_STREQ(portXhairName(i), names[i]);
        portXhairApply(i);
        char buf[32] = {};
        ASSERT_TRUE(portVideoIniGetKey("crosshair_color", buf, sizeof buf));
        EXPECT_STREQ(buf, stored[i]);
        EXPECT_EQ(portXhairIndex(), i) << stored[i];
    }
    EXPECT_STREQ(portXhairName(-1), "Custom\n");
    EXPECT_STREQ(portXhairName(10), "Custom\n");
    // The game's red counts as the default; any other colour is custom.
    portVideoIniSetKey("crosshair_color", "FF0000");
    // Entry 0 is written as "default", yet the explicit red value maps to it as well, so the
    // lookup is not a plain comparison with the stored strings.
    EXPECT_EQ(portXhairIndex(), 0);
    portVideoIniSetKey("crosshair_color", "123456");
    EXPECT_EQ(portXhairIndex(), -1);
    EXPECT_STREQ(portXhairName(portXhairIndex()), "Custom\n");
    // Indices outside the table write nothing. -1 is also what the lookup gives for a custom
    // colour, so applying that result leaves the player's own colour in place.
    portXhairApply(10);
    portXhairApply(-1);
    char buf[32] = {};
    portVideoIniGetKey("crosshair_color", buf, sizeof buf);
    EXPECT_STREQ(buf, "123456");
}

TEST_F(WatchSettingsRows, VolumeFromTheMouseIsBoundedAndRounded) {
    // which is 0 for the music and 1 for the effects. The scale is 32767: 0.5 gives 16383.5 and is
    // rounded to 16384, and 0.25 gives 8191.75, which cutting off would turn into 8191. NAN fails
    // each comparison, so plain limits alone do not catch it; it has to end as 0.
    struct Case {
        s32 which;
        f32 level;
        s32 want;
    } cases[] = {{0, -0.5f, 0}, {0, 0.0f, 0}, {0, 0.5f, 16384}, {0, 1.0f, 32767}, {0, 3.0f, 32767},
                 {1, 0.25f, 8192}, {1, NAN, 0}};
    for (const Case &c : cases) {
        // Both volumes start at 1, a value that no case expects, so a setter that did nothing
        // would show, and so would one that touched the other volume.
        set_mTrack2Vol(1);
        call_sndApplyVolumeAllSfxSlot(1);
        portWatchSetVolume(c.which, c.level);
        EXPECT_EQ(c.which == 0 ? get_mTrack2Vol() : call_sndGetSfxSlotFirstNaturalVolume(), c.want) << c.level;
        EXPECT_EQ(c.which == 0 ? call_sndGetSfxSlotFirstNaturalVolume() : get_mTrack2Vol(), 1);
    }
}

}  // namespace

} // namespace watchrows_test
