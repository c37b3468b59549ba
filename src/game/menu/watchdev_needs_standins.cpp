// Weak stand-ins for the settings rows the device row and the harness use:
// texts are not shortened, values drawn nowhere, a new drop-down stays where
// the settings put it; a row opens a list when it is a resolution, crosshair
// or layout row with more than two values.
#include "game/menu/watchdev_needs.h"

#include "port_watch.h"

#define WEAK __attribute__((weak))

WEAK s32 sPortWatchScroll = 0;
WEAK s32 sPortWatchHarnessDraw = 0;

WEAK const char *portWatchFitText(const char *text, s32) { return text; }
WEAK Gfx *portWatchDrawValueAt(Gfx *gdl, s32, s32, const char *, u32) { return gdl; }
WEAK s32 portWatchRowDropdown(s32 page, s32 row) {
    const s32 kind = portWatchRowKind(page, row);
    return portWatchRowValueCount(page, row) > 2 &&
           (kind == PWROW_RESOLUTION || kind == PWROW_XHAIR || kind == PWROW_LAYOUT);
}
WEAK void portWatchDropAnchor(s32) {}
