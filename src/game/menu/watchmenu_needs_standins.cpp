// Weak stand-ins for the watch's settings rows and mouse: no rows are drawn
// (the row drawing only runs the harness in its drawing mode), navigated or
// activated, the mouse does nothing and a page change only changes the tab.
#include "game/menu/watchmenu_needs.h"

#include "game/menu/watchdev_needs.h"
#include "game/menu/watchmenu_state.h"

#define WEAK __attribute__((weak))

WEAK s32 g_portWatchPage = 0;
WEAK s32 sPortWatchPendingPage = -1;
WEAK s32 sPortWatchDrag = 0;
WEAK s32 sPortWatchAteClick = 0;
WEAK s32 g_portWatchInvTextWidth = 0;
WEAK s32 g_portWatchHoverTab = -1;

WEAK void portWatchApplyPendingPage(void) {
    if (sPortWatchPendingPage < 0) return;
    portWatchGotoPage(sPortWatchPendingPage);
    sPortWatchPendingPage = -1;
}
WEAK void portWatchGotoPage(s32 tab) {
    if (tab >= 0 && tab < WATCH_INDEX_COUNT) watch_screen_index = (u32)tab;
}
WEAK void portWatchMouseTick(void) {}
WEAK void portWatchRowNavigate(void) {}
WEAK void portWatchResetPage(void) {}
WEAK void portWatchEnterControllerTab(void) {}
WEAK void portWatchGotoSubPage(s32) {}
WEAK s32 portWatchActivateRow(void) { return 0; }
WEAK Gfx *portWatchDrawRows(Gfx *gdl) {
    sPortWatchHarnessDraw = 1;
    portWatchHarnessTick();
    sPortWatchHarnessDraw = 0;
    return gdl;
}
