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

WEAK s32 mission_failed_or_aborted;
WEAK s32 final_menu_briefing_page;
WEAK s32 current_menu_briefing_page;
WEAK s32 highlight_enemy_reaction;
WEAK s32 highlight_enemy_health;
WEAK s32 highlight_enemy_damage;
WEAK s32 highlight_enemy_accuracy;
WEAK s32 current_mp_stage_highlighted;

STANDIN_MENU(init_menu15_cheat, update_menu15_cheat, interface_menu15_cheat, constructor_menu15_cheat)

STANDIN_VOID(update_menu0A_briefing)
STANDIN_VOID(init_menu0C_missionfailed)
STANDIN_VOID(init_menu0E_mpoptions)
STANDIN_VOID(init_menu0f_mpcharsel)
STANDIN_VOID(init_menu10_mphandicap)
STANDIN_VOID(init_menu11_mpcontrol)
STANDIN_VOID(init_menu14_mpteamsel)

STANDIN_VOID(interface_menu07_missionsel)
STANDIN_VOID(interface_menu08_difficulty)
STANDIN_VOID(interface_menu09_k42options)
STANDIN_VOID(interface_menu0A_briefing)
STANDIN_VOID(interface_menu0C_missionfailed)
STANDIN_VOID(interface_menu0D_missioncomplete)
STANDIN_VOID(interface_menu0E_mpoptions)
STANDIN_VOID(interface_menu0F_mpcharsel)
STANDIN_VOID(interface_menu10_mphandicap)
STANDIN_VOID(interface_menu11_mpcontrols)
STANDIN_VOID(portMpStageInterface)
STANDIN_VOID(interface_menu13_mpscenario)
STANDIN_VOID(interface_menu14_mpteams)

STANDIN_GFX(constructor_menu07_missionsel)
STANDIN_GFX(constructor_menu08_difficulty)
STANDIN_GFX(constructor_menu09_k42options)
STANDIN_GFX(constructor_menu0A_briefing)
STANDIN_GFX(constructor_menu0C_missionfailed)
STANDIN_GFX(constructor_menu0D_missioncomplete)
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

WEAK void init_menu07_missionselect(void) {
    debStandinNote("init_menu07_missionselect");
    selected_stage = -1;
    briefingpage = -1;
    tabSelectionsClear();
}

WEAK void init_menu08_difficultyselect(void) {
    debStandinNote("init_menu08_difficultyselect");
    selected_difficulty = -1;
    tabSelectionsClear();
}

WEAK void init_menu09_k42difficultyselect(void) {
    debStandinNote("init_menu09_k42difficultyselect");
    tabFlagsClear();
    highlight_enemy_reaction = highlight_enemy_health = highlight_enemy_damage = highlight_enemy_accuracy = 0;
}

WEAK void init_menu0A_briefing(void) {
    debStandinNote("init_menu0A_briefing");
    tabSelectionsClear();
    final_menu_briefing_page = 5;
    current_menu_briefing_page = 0;
}

WEAK void init_menu0D_missioncomplete(void) {
    debStandinNote("init_menu0D_missioncomplete");
    tabSelectionsClear();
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
