// Shared between the watch pages and their editing side.
#pragma once

// Folds a text with a lower-case letter (other than x) to lower case.
const char *pwWatchCase(const char *text);
// Forces the device pages to rebuild on the next query.
void watchDynDirty(void);
// The bind row index of a PWROW_BIND row, else -1.
int watchBindArg(int page, int row);
// Keyboard key and pad entry of bind row i of device dev (null when none).
const char *watchBindKbKey(int dev, int i);
const char *watchBindPadKey(int dev, int i);
int watchRowInverted(int page, int row);
int watchRowDefers(int page, int row);
// The index of the layout shown for dev, -1 when none.
int watchLayoutIndexShown(int dev);

// Editing state the pages show.
int watchResetArmed(void);
void watchResetDisarm(void);
// The pending value of a deferred row, -1 when none.
int watchDeferPending(int page, int row);
int watchResPending(void);

void watchPagesTestReset(void);
// Test seam: a preset row at the top of the Graphics page while on (the reset
// takes it away).
void watchPagesTestPresetRow(int on);
