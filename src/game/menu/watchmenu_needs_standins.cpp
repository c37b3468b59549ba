// Weak stand-ins for the watch's mouse: the mouse does nothing.
#include "game/menu/watchmenu_needs.h"

#include "game/menu/watchrows.h"
#include "game/menu/watchmenu_state.h"

#define WEAK __attribute__((weak))

WEAK s32 sPortWatchDrag = 0;
WEAK s32 sPortWatchAteClick = 0;
WEAK s32 g_portWatchInvTextWidth = 0;
WEAK s32 g_portWatchHoverTab = -1;

WEAK void portWatchApplyPendingPage(void) {
    if (sPortWatchPendingPage < 0) return;
    portWatchGotoPage(sPortWatchPendingPage);
    sPortWatchPendingPage = -1;
}
WEAK void portWatchMouseTick(void) {}
