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

WEAK s32 current_mp_stage_highlighted;

STANDIN_VOID(init_menu0E_mpoptions)
STANDIN_VOID(init_menu0f_mpcharsel)
STANDIN_VOID(init_menu10_mphandicap)
STANDIN_VOID(init_menu11_mpcontrol)
STANDIN_VOID(init_menu14_mpteamsel)

STANDIN_VOID(interface_menu0E_mpoptions)
STANDIN_VOID(interface_menu0F_mpcharsel)
STANDIN_VOID(interface_menu10_mphandicap)
STANDIN_VOID(interface_menu11_mpcontrols)
STANDIN_VOID(portMpStageInterface)
STANDIN_VOID(interface_menu13_mpscenario)
STANDIN_VOID(interface_menu14_mpteams)

STANDIN_GFX(constructor_menu0E_mpoptions)
STANDIN_GFX(constructor_menu0F_mpcharsel)
STANDIN_GFX(constructor_menu10_mphandicap)
STANDIN_GFX(constructor_menu11_mpcontrol)
STANDIN_GFX(portMpStageConstruct)
STANDIN_GFX(constructor_menu13_mpscenario)
STANDIN_GFX(constructor_menu14_mpteams)

static void tabSelectionsClear(void) { tab_start_selected = tab_next_selected = tab_prev_selected = 0; }

static void tabFlagsClear(void) {
    tabSelectionsClear();
    tab_start_highlight = tab_next_highlight = tab_prev_highlight = 0;
}

WEAK void init_menu12_mpstage(void) {
    debStandinNote("init_menu12_mpstage");
    tabFlagsClear();
    current_mp_stage_highlighted = 0;
}

WEAK void init_menu13_mpscenariosel(void) {
    debStandinNote("init_menu13_mpscenariosel");
    tabFlagsClear();
}
