// What the solo watch menu asks of the watch's settings rows, its mouse, its
// test harness and press-to-assign before they exist (weak stand-ins in
// watchmenu_needs_standins.cpp).
#pragma once

#include "console/gbi.h"
#include "console/os.h"

// The settings rows' current page, its pending tab (-1 none), the mouse's
// drag and the click it took this frame, and press-to-assign's swallow flag.
extern s32 g_portWatchPage;
extern s32 sPortWatchPendingPage;
extern s32 sPortWatchDrag;
extern s32 sPortWatchAteClick;
extern s32 sPortWatchAssignSwallow;
extern s32 g_portWatchInvTextWidth;
extern s32 g_portWatchHoverTab;

void portWatchApplyPendingPage(void);
void portWatchGotoPage(s32 tab);
void portWatchHarnessTick(void);
void portWatchMouseTick(void);
s32 portWatchAssignTick(void);
s32 portWatchRaphnetView(void);
void portWatchRaphnetNavigate(void);
void portWatchRowNavigate(void);
void portWatchResetPage(void);
void portWatchEnterControllerTab(void);
void portWatchAssignBegin(void);
void portWatchGotoSubPage(s32 page);
s32 portWatchActivateRow(void);
Gfx *portWatchDrawRows(Gfx *gdl);
// The adapter view's device row.
Gfx *portWatchDrawDeviceRow(Gfx *gdl);
