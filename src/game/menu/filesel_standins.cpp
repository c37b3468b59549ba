// What the folder menus ask of code not linked yet (weak; the entry page's
// opening notes its calls): the online entry page is offered, and opening it
// leads to the local match setup, as choosing LOCAL on the real page does:
// the page answers LOCAL at its next tick and closes (it draws nothing, so it
// must not keep the input).
#include "game/menu/filesel_needs.h"

#include "deb.h"
#include "port_net.h"

#define WEAK __attribute__((weak))

static s32 sMpEntryOpen;

WEAK s32 portMpEntryAvailable(void) { return 1; }
WEAK void portMpEntryOpen(void) {
    debStandinNote("portMpEntryOpen");
    sMpEntryOpen = 1;
}
WEAK s32 portMpEntryIsOpen(void) { return sMpEntryOpen; }
WEAK s32 portMpEntryInterface(void) {
    if (!sMpEntryOpen) return PORT_MP_ENTRY_BACK;
    sMpEntryOpen = 0;
    return PORT_MP_ENTRY_LOCAL;
}
WEAK Gfx *portMpEntryDraw(Gfx *gdl) { return gdl; }
WEAK void portMpEntryClose(void) { sMpEntryOpen = 0; }
