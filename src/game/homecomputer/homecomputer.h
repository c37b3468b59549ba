// The hidden home-computer emulator that the front end runs as menu state 25
// (`MENU_SPECTRUM_EMU`): a 48K machine whose processor runs the cartridge's
// system ROM and a snapshot, one emulated frame per front-end tick, fed from
// controller 1 and drawn as twelve 64x64 colour-index tiles.
#pragma once

#include "console/gbi.h"
#include "console/os.h"

// Sets the machine up from scratch with snapshot id (above 4: 0): buffers in
// the stage bank, ROM and snapshot loaded, registers from the snapshot. A
// missing or short file leaves the machine stopped (logged once).
void init_spectrum_game(u8 id);
// One emulated frame: pad mapping, the processor's frame, the screen update.
void run_spectrum_game(void);
// Appends the screen's 154 display-list commands; the position after them.
Gfx *spectrum_draw_screen(Gfx *gdl);
