// The front-end menus' handlers as the menu table calls them: init on
// entering, update on leaving, interface each tick, constructor each frame.
#pragma once

#include "console/gbi.h"

// Intro screens.
void init_menu00_legalscreen(void);
void update_menu00_legalscreen(void);
void interface_menu00_legalscreen(void);
Gfx *constructor_menu00_legalscreen(Gfx *gdl);
void init_menu01_pavrosta(void);
void update_menu01_pavrosta(void);
void interface_menu01_pavrosta(void);
Gfx *constructor_menu01_pavrosta(Gfx *gdl);
void init_menu02_vorllogo(void);
void update_menu02_zezudura(void);
void interface_menu02_zezudura(void);
Gfx *constructor_menu02_zezudura(Gfx *gdl);
void init_menu03_gunbarrel(void);
void update_menu_03_gunbarrel(void);
void interface_menu03_eye(void);
Gfx *constructor_menu03_eye(Gfx *gdl);
void init_menu04_keldarothlogo(void);
void update_menu04_keldaroth(void);
void interface_menu04_keldarothlogo(void);
Gfx *constructor_menu04_keldarothlogo(Gfx *gdl);
// Solo folder menus.
void init_menu05_fileselect(void);
void update_menu05_filesel(void);
void interface_menu05_fileselect(void);
Gfx *constructor_menu05_fileselect(Gfx *gdl);
void init_menu06_modeselect(void);
void interface_menu06_modesel(void);
Gfx *constructor_menu06_modesel(Gfx *gdl);
void init_menu07_missionselect(void);
void interface_menu07_missionsel(void);
Gfx *constructor_menu07_missionsel(Gfx *gdl);
void init_menu08_difficultyselect(void);
void interface_menu08_difficulty(void);
Gfx *constructor_menu08_difficulty(Gfx *gdl);
void init_menu09_k42difficultyselect(void);
void interface_menu09_k42options(void);
Gfx *constructor_menu09_k42options(Gfx *gdl);
void init_menu0A_briefing(void);
void update_menu0A_briefing(void);
void interface_menu0A_briefing(void);
Gfx *constructor_menu0A_briefing(Gfx *gdl);
void init_menu0C_missionfailed(void);
void update_menu0C_missionfailed(void);
void interface_menu0C_missionfailed(void);
Gfx *constructor_menu0C_missionfailed(Gfx *gdl);
void init_menu0D_missioncomplete(void);
void update_menu0D_missioncomplete(void);
void interface_menu0D_missioncomplete(void);
Gfx *constructor_menu0D_missioncomplete(Gfx *gdl);
// Multiplayer menus.
void init_menu0E_mpoptions(void);
void interface_menu0E_mpoptions(void);
Gfx *constructor_menu0E_mpoptions(Gfx *gdl);
void init_menu0f_mpcharsel(void);
void interface_menu0F_mpcharsel(void);
Gfx *constructor_menu0F_mpcharsel(Gfx *gdl);
void init_menu10_mphandicap(void);
void interface_menu10_mphandicap(void);
Gfx *constructor_menu10_mphandicap(Gfx *gdl);
void init_menu11_mpcontrol(void);
void interface_menu11_mpcontrols(void);
Gfx *constructor_menu11_mpcontrol(Gfx *gdl);
void init_menu12_mpstage(void);
void portMpStageInterface(void);
Gfx *portMpStageConstruct(Gfx *gdl);
void init_menu13_mpscenariosel(void);
void interface_menu13_mpscenario(void);
Gfx *constructor_menu13_mpscenario(Gfx *gdl);
void init_menu14_mpteamsel(void);
void interface_menu14_mpteams(void);
Gfx *constructor_menu14_mpteams(Gfx *gdl);
// Cheats, the no-controllers screen, the cast roll and the emulator.
void init_menu15_cheat(void);
void update_menu15_cheat(void);
void interface_menu15_cheat(void);
Gfx *constructor_menu15_cheat(Gfx *gdl);
void init_menu16_nocontroller(void);
void update_menu16_nocontrollers(void);
void interface_menu16_nocontrollers(void);
Gfx *constructor_menu16_nocontrollers(Gfx *gdl);
void init_menu18_displaycast(void);
void update_menu18_displaycast(void);
void interface_menu18_displaycast(void);
Gfx *constructor_menu18_displaycast(Gfx *gdl);
void init_menu19_spectrum(void);
void update_menu19_spectrum(void);
void interface_menu19_spectrum(void);
Gfx *constructor_menu19_spectrum(Gfx *gdl);

// The driver's own menus: the run-stage hand-over and the switch screen.
void init_menu0B_runstage(void);
void interface_menu17_switchscreens(void);
Gfx *constructor_menu17_switchscreens(Gfx *gdl);

// State of later menus the driver sets on entering them or at a reset.
extern s32 mission_failed_or_aborted;
extern s32 full_actor_intro;
extern s32 intro_character_index;
extern s32 randomly_selected_intro_animation;
extern s32 intro_animation_count;
extern void *cast_model;
extern void *cast_model_weapon;
extern s32 folder_selection_screen_option_icon;  // 0 crosshair, 1 and 2 the folder icons
extern s32 folder_selected_for_deletion;
extern s32 folder_selected_for_deletion_choice;
extern s32 final_menu_briefing_page;
extern s32 current_menu_briefing_page;
extern s32 highlight_enemy_reaction;
extern s32 highlight_enemy_health;
extern s32 highlight_enemy_damage;
extern s32 highlight_enemy_accuracy;
extern s32 current_mp_stage_highlighted;

// The front end's test switches, run as the driver's second step.
void portMenuTestSwitchesTick(void);
// Puts the driver back to its boot state, for tests.
void portMenuDriverResetForTest(void);
