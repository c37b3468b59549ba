// What the folder menus ask of code not linked yet (weak; the entry page's
// opening notes its calls): the online entry page is offered (so the
// multiplayer line is live) and never opens.
#include "game/menu/filesel_needs.h"

#include "deb.h"

#define WEAK __attribute__((weak))

WEAK s32 portMpEntryAvailable(void) { return 1; }
WEAK void portMpEntryOpen(void) { debStandinNote("portMpEntryOpen"); }
WEAK s32 portMpEntryIsOpen(void) { return 0; }
WEAK s32 portMpEntryInterface(void) { return PORT_MP_ENTRY_STAY; }
WEAK Gfx *portMpEntryDraw(Gfx *gdl) { return gdl; }
