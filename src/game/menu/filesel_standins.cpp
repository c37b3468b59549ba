// What the folder menus and the emulator menu ask of code not linked yet
// (weak; the entry page's opening and the emulator note their calls): the
// online entry page is offered, and opening it leads to the local match
// setup, as choosing LOCAL on the real page does: the page answers LOCAL at
// its next tick and closes (it draws nothing, so it must not keep the input);
// the emulator runs and draws nothing.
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

WEAK void init_spectrum_game(s32) { debStandinNote("init_spectrum_game"); }
WEAK void run_spectrum_game(void) { debStandinNote("run_spectrum_game"); }
WEAK Gfx *spectrum_draw_screen(Gfx *gdl) {
    debStandinNote("spectrum_draw_screen");
    return gdl;
}
