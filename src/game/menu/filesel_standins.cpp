// What the folder menus and the emulator menu ask of code not linked yet
// (weak; the entry page's opening and the emulator note their calls): the
// online entry page is offered (so the multiplayer line is live) and never
// opens; the emulator runs and draws nothing.
#include "game/menu/filesel_needs.h"

#include "deb.h"

#define WEAK __attribute__((weak))

WEAK s32 portMpEntryAvailable(void) { return 1; }
WEAK void portMpEntryOpen(void) { debStandinNote("portMpEntryOpen"); }
WEAK s32 portMpEntryIsOpen(void) { return 0; }
WEAK s32 portMpEntryInterface(void) { return PORT_MP_ENTRY_STAY; }
WEAK Gfx *portMpEntryDraw(Gfx *gdl) { return gdl; }

WEAK void init_spectrum_game(s32) { debStandinNote("init_spectrum_game"); }
WEAK void run_spectrum_game(void) { debStandinNote("run_spectrum_game"); }
WEAK Gfx *spectrum_draw_screen(Gfx *gdl) {
    debStandinNote("spectrum_draw_screen");
    return gdl;
}
