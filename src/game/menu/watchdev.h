// The control-options tab's input device: which of its two views applies
// (the settings rows, or the console-pad adapter's own layout), the adapter
// view's device row and navigation, press-to-assign from the watch, and the
// harness that drives the watch into a given state from QV_WATCHPAGE.
// Game thread only.
//
// The control-options tab's device:
// - the control-options tab's device (`watchdev`): which view applies (the settings rows or the
//   adapter view) with the shown device's identity tracked and a device changed under the watch
//   sending the tab back to the player's device on the controller page, the adapter view's
//   device row ("input", "PRESS A BUTTON" while assigning) and its navigation in screen order
//   0, 2, 1, press-to-assign started and ticked from the watch with the swallow flag (the
//   claiming A or Z confirms nothing)
// - and the watch harness (`QV_WATCHPAGE` tab, page, row, open, steps, accept: read once,
//   saturating numbers, at most 255 steps, accept once after steps and a drawn frame;
//   `QV_WATCHDEV=r` finds an adapter channel)
#pragma once

#include "console/gbi.h"
#include "console/os.h"

// Set while press-to-assign has just claimed a device: the watch then
// ignores A and Z until both are up (the claiming press confirms nothing).
extern s32 sPortWatchAssignSwallow;

// Whether the tab shows the adapter view (its device is an adapter channel
// and the general control options page is not open). Tracks the device's
// identity and, when it changed under the watch, goes back to the player's
// own device on the controller page.
s32 portWatchRaphnetView(void);
// The adapter view's device row at y 43.
Gfx *portWatchDrawDeviceRow(Gfx *gdl);
s32 portWatchRaphnetDeviceRowFocused(void);
// Up/down through the adapter view's items (screen order 0, 2, 1), and in
// edit mode left/right stepping the device.
void portWatchRaphnetNavigate(void);
void portWatchDeviceRowNavigate(void);

void portWatchAssignBegin(void);
// 1 while press-to-assign runs (the tab then takes no other input).
s32 portWatchAssignTick(void);
s32 portWatchAssignSwallowing(void);
// The swallow flag, cleared first once nothing claims and A and Z are up.
s32 portWatchAssignSwallowPoll(void);

// One harness step: from the watch's input tick, and in drawing mode (the
// row drawing sets sPortWatchHarnessDraw around its call).
void portWatchHarnessTick(void);
extern s32 sPortWatchHarnessDraw;

// Test support: view tracking, the swallow flag and the harness back to the
// program's start (the harness reads its switches again).
void portWatchDevTestReset(void);
