// The later front-end menus until they are written (weak): each handler only
// records its call, and an init handler sets the menu state the menu table
// gives it on entering; a constructor draws nothing.
#include "game/menu/menu_handlers.h"

#include "deb.h"
#include "game/files/savefile.h"
#include "game/menu/frontcursor.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menudriver.h"

#define WEAK __attribute__((weak))
#define STANDIN_VOID(name) \
    WEAK void name(void) { debStandinNote(#name); }
#define STANDIN_GFX(name) \
    WEAK Gfx *name(Gfx *gdl) { debStandinNote(#name); return gdl; }
#define STANDIN_MENU(init, exit, tick, draw) STANDIN_VOID(init) STANDIN_VOID(exit) STANDIN_VOID(tick) STANDIN_GFX(draw)
