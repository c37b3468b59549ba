// Weak stand-ins for the watch's mouse, harness and press-to-assign: the
// harness and mouse do nothing.
#include "game/menu/watchmenu_needs.h"

#include "game/menu/watchmenu_state.h"

#define WEAK __attribute__((weak))

WEAK s32 sPortWatchDrag = 0;
WEAK s32 sPortWatchAteClick = 0;
WEAK s32 sPortWatchAssignSwallow = 0;
WEAK s32 g_portWatchInvTextWidth = 0;
WEAK s32 g_portWatchHoverTab = -1;

WEAK void portWatchApplyPendingPage(void) {
    if (sPortWatchPendingPage < 0) return;
    portWatchGotoPage(sPortWatchPendingPage);
    sPortWatchPendingPage = -1;
}
WEAK void portWatchHarnessTick(void) {}
WEAK void portWatchMouseTick(void) {}
WEAK s32 portWatchAssignTick(void) { return 0; }
WEAK s32 portWatchRaphnetView(void) { return 0; }
WEAK void portWatchRaphnetNavigate(void) {}
WEAK void portWatchAssignBegin(void) {}
WEAK Gfx *portWatchDrawDeviceRow(Gfx *gdl) { return gdl; }
