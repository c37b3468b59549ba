// The control-options tab's input device: the choice between the settings
// rows and the adapter view, the adapter view's device row and navigation,
// press-to-assign started and ticked from the watch, and the watch harness.
#include "game/menu/watchdev.h"

#include "game/menu/text.h"
#include "game/menu/watchrows.h"
#include "game/menu/watchmouse.h"
#include "game/menu/watchmenu_state.h"
#include "game/player/player.h"
#include "port_env.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_watch.h"

#include <limits.h>
#include <stdio.h>

// The adapter view's items: the style list, the general options entry and
// the device row, shown top to bottom in the order 0, 2, 1.
#define ITEM_STYLES 0
#define ITEM_GENERAL 1
#define ITEM_DEVICE 2
#define ITEM_COUNT 3

#define DEVICE_ROW_Y 43
#define DEVICE_LABEL_X 64
#define DEVICE_VALUE_X 170
#define DEVICE_VALUE_WIDTH 130
#define TEXT_LINE 10

#define STICK_STEP 46
#define COL_PLAIN 0x00FF00B0u
#define COL_LIT 0xA0FFA0F0u
#define COL_WHITE 0xFFFFFFFFu
#define COL_OUTLINE 0x007000A0u

// The harness's bounds: the tabs, the settings pages, the device search and
// the most steps one run makes (a step count's size is the player's typing,
// and one step can save the settings).
#define HARNESS_TABS 5
#define HARNESS_DEVICE_SEARCH 8
#define HARNESS_STEP_LIMIT 255
#define DROP_VISIBLE_MAX 7

s32 sPortWatchAssignSwallow;
s32 sPortWatchHarnessDraw;

// The device last seen on the tab and its identity (slot x 2, + 1 for an
// adapter channel).
static s32 sLastDev = -1;
// -100 means no device has been seen yet. portWatchRaphnetView tests for it, so the first look
// after a start or a reset cannot count as a changed device.
static s32 sLastId = -100;

// parsed is -1 before the switches are read, 0 when there is nothing to run and 1 when there is.
// The -1 in tab, sub and row leaves that part of the watch as it is. stepped, accepted and devdone
// are latches that keep a repeated tick from doing its work twice; shown records that a drawing
// pass has come after the steps.
static struct Harness {
    s32 parsed = -1;
    s32 tab = -1, sub = -1, row = -1, sel = 0, step = 0, accept = 0;
    s32 stepped = 0, accepted = 0, shown = 0, devdone = 0;
    s32 findAdapter = 0;
} sHarness;

// --- Helpers -----------------------------------------------------------------------------------

static s32 deviceIdentity(s32 dev) { return portInputDeviceSlot(dev) * 2 + (portInputDeviceIsRaphnet(dev) ? 1 : 0); }

// Back to the player's own device on the controller page, everything closed.
static void backToControllerPage(void) {
    g_portWatchPage = PORTWATCH_CONTROLLER;
    game_options_index = 2;
    sPortWatchScroll = 0;
    controller_options_index = ITEM_STYLES;
    portWatchEnterControllerTab();
    watch_item_is_actively_selected = 0;
}

static s32 textWidth(const char *text) {
    // Without a loaded font the width is 0, and the device row then centres its value on the
    // column's left edge.
    if (!text || !ptrFontBankGothic || !ptrFontBankGothicChars) return 0;
    s32 w = 0, h = 0;
    textMeasure(&h, &w, text, ptrFontBankGothicChars, ptrFontBankGothic, TEXT_LINE);
    return w;
}

// --- Which view --------------------------------------------------------------------------------

s32 portWatchRaphnetView(void) {
    // The device is read before and after validation, since validation may replace it; a
    // difference means the shown device is gone.
    const s32 pre = portWatchDevice();
    portWatchDeviceValidate();
    const s32 dev = portWatchDevice();
    const s32 id = deviceIdentity(dev);
    // The same index can come to hold another device: slot 1 as a pad has identity 2, as an
    // adapter channel 3. A new index alone is no change under the watch, because stepping the
    // device row does just that.
    const bool otherDevice = dev == sLastDev && sLastId != -100 && sLastId != id;
    if (!portInputAssignActive() && (pre != dev || otherDevice)) {
        portWatchDropCloseNow();
        portWatchDeferCancel();
        portWatchBindCaptureCancel();
        backToControllerPage();
    }
    // This stores the device seen before any return to the controller page. If that return picked
    // another index, the next call finds the indices unequal and so does not reset the tab a
    // second time.
    sLastDev = dev;
    sLastId = id;
    // The device is asked for again here, because going back to the controller page may have put
    // another one on the tab.
    return portWatchDeviceIsRaphnet(portWatchDevice()) && g_portWatchPage != PORTWATCH_CTLGENERAL;
}

s32 portWatchRaphnetDeviceRowFocused(void) { return controller_options_index == ITEM_DEVICE; }

// --- The device row ----------------------------------------------------------------------------

Gfx *portWatchDrawDeviceRow(Gfx *gdl) {
    if (!gdl) return gdl;
    const bool focused = portWatchRaphnetDeviceRowFocused();
    const bool edited = focused && watch_item_is_actively_selected;
    const u32 label = edited ? COL_WHITE : focused ? COL_LIT : COL_PLAIN;
    const u32 value = edited ? COL_LIT : COL_PLAIN;
    gdl = draw_options_labels(gdl, DEVICE_LABEL_X, DEVICE_ROW_Y, "input\n", label, edited, COL_OUTLINE, 0, 0, 0, 0);
    const char *text =
        portInputAssignActive() ? "PRESS A BUTTON\n" : portWatchFitText(portWatchDeviceText(), DEVICE_VALUE_WIDTH);
    // The value is drawn centred on x, so half its width is added to keep its left edge at 170: a
    // text 60 wide is centred on 200.
    return portWatchDrawValueAt(gdl, DEVICE_VALUE_X + textWidth(text) / 2, DEVICE_ROW_Y, text, value);
}

// --- Adapter-view navigation -------------------------------------------------------------------

void portWatchDeviceRowNavigate(void) {
    s32 dir = 0;
    // A button press counts by itself, while the stick also needs the left/right latch. Clearing
    // the latch after a step keeps a held stick from running through the devices.
    if (watchPressed(WATCH_MASK_LEFT) || (watchStickX() <= -STICK_STEP && controlstick_lr_enabled)) dir = -1;
    else if (watchPressed(WATCH_MASK_RIGHT) || (watchStickX() >= STICK_STEP && controlstick_lr_enabled)) dir = 1;
    if (!dir) return;
    portWatchDeviceStep(dir);
    controlstick_lr_enabled = 0;
    watchPlay(OPTION_CHOOSE_SFX);
}

void portWatchRaphnetNavigate(void) {
    // In edit mode up and down are ignored, so the focus cannot leave the item being edited; the
    // device row is the one item that takes input here.
    if (watch_item_is_actively_selected) {
        if (portWatchRaphnetDeviceRowFocused()) portWatchDeviceRowNavigate();
        return;
    }
    static const u32 kOrder[ITEM_COUNT] = {ITEM_STYLES, ITEM_DEVICE, ITEM_GENERAL};
    s32 move = 0;
    if (watchPressed(WATCH_MASK_UP) || port_watch_rep[0] || (watchStickY() >= STICK_STEP && watch_stick_y_nav_ready))
        move = -1;
    else if (watchPressed(WATCH_MASK_DOWN) || port_watch_rep[1] ||
             (watchStickY() <= -STICK_STEP && watch_stick_y_nav_ready))
        move = 1;
    if (!move) return;
    // An index that is not in the list counts as the top item.
    s32 at = 0;
    for (s32 i = 0; i < ITEM_COUNT; i++)
        if (kOrder[i] == controller_options_index) at = i;
    // Adding ITEM_COUNT keeps the remainder from going negative: up from the top gives (0 - 1 + 3)
    // % 3 = 2, the general options entry at the bottom, and down from there gives 3 % 3 = 0.
    controller_options_index = kOrder[(at + move + ITEM_COUNT) % ITEM_COUNT];
    watch_stick_y_nav_ready = 0;
}

// --- Press-to-assign ---------------------------------------------------------------------------

void portWatchAssignBegin(void) {
    // An open list, a running binding capture and edit mode are ended first, so that none of them
    // is still active beside the assignment. The beep tells the player that the assignment did
    // start.
    portWatchDropCloseNow();
    portWatchBindCaptureCancel();
    watch_item_is_actively_selected = 0;
    if (portInputAssignBegin(get_cur_playernum())) watchPlay(CAMERA_BEEP1_SFX);
}

s32 portWatchAssignTick(void) {
    // The tick is also what releases the swallow flag: while nothing is being assigned it polls
    // for the confirm buttons coming up.
    if (!portInputAssignActive()) {
        portWatchAssignSwallowPoll();
        return 0;
    }
    if (portInputAssignTick()) {
        // A negative result means no device was claimed. The swallow flag is set even then, as the
        // press that ended the assignment may still be held.
        const s32 dev = portInputAssignTake();
        sPortWatchAssignSwallow = 1;
        if (dev >= 0) {
            portWatchDeviceSet(dev);
            watchPlay(OPTION_CHOOSE_SFX);
        }
        portWatchDeviceValidate();
        backToControllerPage();
    }
    // The up/down latch stays cleared while assigning, and the finishing tick still returns 1, so
    // the input that ended the assignment does not also move through the tab.
    watch_stick_y_nav_ready = 0;
    return 1;
}

s32 portWatchAssignSwallowing(void) { return sPortWatchAssignSwallow; }

s32 portWatchAssignSwallowPoll(void) {
    if (sPortWatchAssignSwallow && !portInputAssignActive() && !watchHeld(WATCH_MASK_CONFIRM))
        sPortWatchAssignSwallow = 0;
    return sPortWatchAssignSwallow;
}

// --- The harness -------------------------------------------------------------------------------

// A signed decimal at *p, saturating at +-INT_MAX (so its size always has a
// value); false when *p holds no number.
static bool harnessNumber(const char **p, s32 *out) {
    const char *s = *p;
    while (*s == ' ' || *s == '\t') s++;
    bool neg = *s == '-';
    if (*s == '-' || *s == '+') s++;
    // Failure leaves *p and *out untouched, so the field keeps its unset value.
    if (*s < '0' || *s > '9') return false;
    s32 v = 0;
    // The limit (INT_MAX - 9) / 10 is 214748363: from there any digit still fits, the largest
    // result being 2147483639. A value above it becomes INT_MAX and stays there for the remaining
    // digits, and its negation fits as well.
    for (; *s >= '0' && *s <= '9'; s++) v = v > (INT_MAX - 9) / 10 ? INT_MAX : v * 10 + (*s - '0');
    *out = neg ? -v : v;
    *p = s;
    return true;
}

static void harnessRead(void) {
    // Marked as read before the switch is looked up, so a missing or empty one ends the harness
    // until the next reset.
    sHarness.parsed = 0;
    const char *page = portEnvGet("QV_WATCHPAGE");
    if (!page || !*page) return;
    s32 *fields[6] = {&sHarness.tab, &sHarness.sub, &sHarness.row, &sHarness.sel, &sHarness.step, &sHarness.accept};
    const char *p = page;
    s32 n = 0;
    // Reading stops at the first field without a number or without a comma after it. "3,1,2" sets
    // tab, sub and row; "3,,2" sets the tab alone. The harness runs with what was read.
    while (n < 6 && harnessNumber(&p, fields[n])) {
        n++;
        if (*p != ',') break;
        p++;
    }
    if (n < 6) fprintf(stderr, "qv: QV_WATCHPAGE '%.32s': %d of its 6 numbers read, the rest stay unset\n", page, (int)n);
    const char *dev = portEnvGet("QV_WATCHDEV");
    sHarness.findAdapter = dev && dev[0] == 'r';
    sHarness.parsed = 1;
}

static void harnessFindAdapter(void) {
    if (portWatchDeviceIsRaphnet(portWatchDevice())) return;
    bool any = false;
    // Looked up first, so that the player's device is not stepped around when there is no adapter
    // channel to find.
    for (s32 d = 1; d < portInputDeviceCount(); d++) any = any || portInputDeviceIsRaphnet(d);
    if (!any) return;
    for (s32 i = 0; i < HARNESS_DEVICE_SEARCH && !portWatchDeviceIsRaphnet(portWatchDevice()); i++)
        portWatchDeviceStep(1);
    // When the search ends without an adapter, validation runs once; devdone keeps later ticks
    // from repeating it.
    if (!portWatchDeviceIsRaphnet(portWatchDevice()) && !sHarness.devdone) {
        sHarness.devdone = 1;
        portWatchDeviceValidate();
    }
}

static s32 currentRow(void) {
    // Indices 0 and 1 are the volume sliders, so settings row 0 is index 2. The cast comes before
    // the subtraction because the index is unsigned: index 1 must give -1, not a huge row.
    const s32 row = (s32)game_options_index - 2;
    return row >= 0 && row < portWatchPageRows(g_portWatchPage) ? row : -1;
}

// The highlighted row opened: its list, or its binding's capture.
static void harnessOpen(void) {
    const s32 row = currentRow();
    if (row < 0) return;
    if (portWatchRowDropdown(g_portWatchPage, row)) {
        // The harness ticks again and again with the same switches, so a list or capture that is
        // already open must not be started anew.
        if (!portWatchDropIsOpen()) {
            portWatchDropOpen(g_portWatchPage, row);
            portWatchDropAnchor(row);
        }
    } else if (portWatchRowKind(g_portWatchPage, row) == PWROW_BIND && !portWatchBindCaptureActive()) {
        portWatchBindCaptureBegin(g_portWatchPage, row);
    }
    // The tick sets edit mode from the switch each time; an open list needs it off again.
    if (portWatchDropIsOpen()) watch_item_is_actively_selected = 0;
}

static void harnessSteps(void) {
    if (sHarness.step == 0 || sHarness.stepped) return;
    // Latched before the row is checked, so the steps are spent even when no row is highlighted. A
    // step count of 0 returns earlier and leaves the latch clear, which also holds back the
    // accept.
    sHarness.stepped = 1;
    const s32 dir = sHarness.step > 0 ? 1 : -1;
    const s32 count = sHarness.step > 0 ? sHarness.step : -sHarness.step;
    const s32 n = count < HARNESS_STEP_LIMIT ? count : HARNESS_STEP_LIMIT;
    if (portWatchDropIsOpen()) {
        const s32 entries = portWatchDropCount();
        const s32 vis = entries < DROP_VISIBLE_MAX ? entries : DROP_VISIBLE_MAX;
        for (s32 i = 0; i < n; i++) {
            portWatchDropMove(dir);
            // The scroll follows after each single move, with at most 7 entries visible: 12
            // entries give 7, 4 give 4.
            portWatchDropScrollFollow(vis);
        }
        return;
    }
    const s32 row = currentRow();
    if (row < 0) return;
    for (s32 i = 0; i < n; i++) portWatchRowStep(g_portWatchPage, row, dir);
}

static void harnessAccept(void) {
    if (!sHarness.accept || sHarness.accepted || !sHarness.stepped) return;
    // The accept takes two passes. A drawing pass after the steps sets shown, and a later input
    // tick acts on it, so the stepped state has been drawn before it is accepted.
    if (sPortWatchHarnessDraw) {
        sHarness.shown = 1;
        return;
    }
    if (!sHarness.shown) return;
    sHarness.accepted = 1;
    if (portWatchDropIsOpen()) {
        portWatchDropChoose();
        return;
    }
    const s32 row = currentRow();
    const bool deviceRow = (watch_screen_index == WATCH_INDEX_CONTROL_OPTIONS && portWatchRaphnetView() &&
                            portWatchRaphnetDeviceRowFocused()) ||
                           (row >= 0 && portWatchRowKind(g_portWatchPage, row) == PWROW_DEVICE);
    if (deviceRow) {
        portWatchAssignBegin();
        return;
    }
    portWatchResCommit();
    portWatchDeferCommit();
}

void portWatchHarnessTick(void) {
    if (sHarness.parsed < 0) harnessRead();
    if (sHarness.parsed == 0) return;
    // The tab first: entering the control-options tab puts the player's own
    // device on it, which the adapter search then steps away from.
    if (sHarness.tab >= 0 && sHarness.tab < HARNESS_TABS) portWatchGotoPage(sHarness.tab);
    if (sHarness.findAdapter) harnessFindAdapter();
    if (watch_screen_index == WATCH_INDEX_CONTROL_OPTIONS || watch_screen_index == WATCH_INDEX_GAME_OPTIONS) {
        // The page is entered when it differs from the current one; doing it on each tick would
        // repeat the entry work.
        if (sHarness.sub >= 0 && sHarness.sub < PORTWATCH_PAGES && g_portWatchPage != sHarness.sub) {
            g_portWatchPage = sHarness.sub;
            portWatchPageEntered(sHarness.sub);
        }
        // The INT_MAX - 2 bound keeps row + 2 from overflowing, as the number read may be
        // saturated.
        if (sHarness.row >= 0 && sHarness.row <= INT_MAX - 2 && sHarness.row < portWatchPageRows(g_portWatchPage))
            game_options_index = (u32)(sHarness.row + 2);
        watch_item_is_actively_selected = sHarness.sel != 0;
        if (sHarness.sel) harnessOpen();
    }
    // Steps come after the opening, so they move through the list just opened instead of changing
    // the row's value.
    harnessSteps();
    harnessAccept();
}

void portWatchDevTestReset(void) {
    // A press-to-assign a test began is ended with the rest.
    if (portInputAssignActive()) portInputAssignCancel();
    sLastDev = -1;
    sLastId = -100;
    sPortWatchAssignSwallow = 0;
    sHarness = Harness();
}
