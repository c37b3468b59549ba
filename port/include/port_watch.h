// The settings side of the watch (pause) menu: thirteen pages of rows, their
// labels and values, stepping, deferred rows, drop-down lists and bind
// capture. The watch menu asks by page and row; the overlay's bind sheet
// uses the bind tables with a device of its own.
#pragma once

enum PortWatchPage {
    PORTWATCH_GENERAL = 0,
    PORTWATCH_DISPLAY = 1,
    PORTWATCH_GAMEPLAY = 2,
    PORTWATCH_HUD = 3,
    PORTWATCH_PORTOPTS = 4,
    PORTWATCH_VIDEO = 5,
    PORTWATCH_AUDIO = 6,
    PORTWATCH_GRAPHICS = 7,
    PORTWATCH_GENSETTINGS = 8,
    PORTWATCH_CONTROLLER = 9,
    PORTWATCH_CONTROLLER_MORE = 10,
    PORTWATCH_CTLGENERAL = 11,
    PORTWATCH_BINDS = 12,
    PORTWATCH_PAGES = 13,
};

enum PortWatchRowKind {
    PWROW_OPT = 0,
    PWROW_PLAYEROPT = 1,
    PWROW_PRESET = 2,
    PWROW_SUBSCREEN = 3,
    PWROW_BACK = 4,
    PWROW_DEVICE = 5,
    PWROW_BIND = 6,
    PWROW_HINT = 7,
    PWROW_BINDMODE = 8,
    PWROW_RESOLUTION = 9,
    PWROW_XHAIR = 10,
    PWROW_ACTION = 11,
    PWROW_LAYOUT = 12,
};

// --- Pages and rows -----------------------------------------------------------------------
int portWatchPageRows(int page);
int portWatchRowKind(int page, int row);
int portWatchRowPlayerOption(int page, int row);
int portWatchRowSubPage(int page, int row);
int portWatchRowOpt(int page, int row);
// Null for a game player-option row (the menu supplies its label).
const char *portWatchRowLabel(int page, int row);
const char *portWatchRowValueText(int page, int row);
const char *portWatchRowValueTextAt(int page, int row, int idx);
int portWatchRowValueCount(int page, int row);
int portWatchRowValueIndex(int page, int row);
int portWatchRowAvailable(int page, int row);
int portWatchRowSelectable(int page, int row);
int portWatchRowLocked(int page, int row);
int portWatchParentPage(int page);
void portWatchPageEntered(int page);

// --- Device -------------------------------------------------------------------------------
int portWatchDevice(void);
void portWatchDeviceSet(int dev);
void portWatchDeviceStep(int dir);
void portWatchDeviceValidate(void);
int portWatchDeviceNoneConnected(void);
int portWatchDeviceIsRaphnet(int dev);
const char *portWatchDeviceText(void);

// --- Bind tables (also the overlay's sheet) -------------------------------------------------
int portBindCount(int dev);
const char *portBindLabel(int dev, int i);
const char *portBindValueText(int dev, int i);
int portBindModeIsP64(int dev);
int portBindModeCanP64(int dev);
void portBindModeToggle(int dev);

// --- Presets --------------------------------------------------------------------------------
void portWatchPresetApply(int which);
int portWatchPresetActive(void);

// --- Changing rows --------------------------------------------------------------------------
void portWatchRowStep(int page, int row, int dir);
void portWatchRowSetIndex(int page, int row, int idx);
int portWatchRowAction(int page, int row);

int portWatchRowDeferred(int page, int row);
void portWatchDeferBegin(int page, int row);
void portWatchDeferCommit(void);
void portWatchDeferCancel(void);

void portWatchResBegin(void);
void portWatchResStep(int dir);
void portWatchResCommit(void);
void portWatchResCancel(void);
const char *portWatchResText(void);

// --- Drop-down lists --------------------------------------------------------------------------
void portWatchDropOpen(int page, int row);
int portWatchDropIsOpen(void);
int portWatchDropIsVisible(void);
int portWatchDropOpenOn(int page, int row);
int portWatchDropPage(void);
int portWatchDropRow(void);
int portWatchDropIndex(void);
int portWatchDropScroll(void);
int portWatchDropOpens(void);
int portWatchDropCount(void);
int portWatchDropLiveIndex(void);
const char *portWatchDropTextAt(int i);
void portWatchDropMove(int dir);
void portWatchDropSetIndex(int i);
void portWatchDropScrollFollow(int vis);
void portWatchDropScrollBy(int n, int vis);
void portWatchDropSetScroll(int i);
void portWatchDropSetTop(int y);
int portWatchDropTop(void);
void portWatchDropChoose(void);
void portWatchDropClose(void);
void portWatchDropCloseNow(void);
void portWatchDropAnimTick(void);
float portWatchDropAnimW(void);
float portWatchDropAnimH(void);
int portWatchDropAnimDone(void);

// --- Bind capture on the watch ----------------------------------------------------------------
int portWatchBindCaptureBegin(int page, int row);
int portWatchBindCaptureTick(void);
void portWatchBindCaptureCancel(void);
int portWatchBindCaptureActive(void);
int portWatchBindCapturing(int page, int row);
int portWatchBindUnbind(int page, int row);

// --- Bind capture on the overlay's sheet ------------------------------------------------------
int portBindCaptureBegin(int dev, int i);
int portBindCaptureTick(void);
void portBindCaptureCancel(void);
// portBindCaptureActive is declared with the input settings.
int portBindCapturingRow(int i);
int portBindUnbind(int dev, int i);
void portBindResetDefaults(int dev);

// Test seam: capture, drop-down, deferred and device state back to the start.
void portWatchTestReset(void);
