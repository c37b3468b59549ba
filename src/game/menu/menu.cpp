// The front-end menu machine (minimal: the legal screen stays current, one
// player is chosen and the gun-barrel intro never reaches its held phase).
#include "game/menu/menu.h"

#include "boss.h"

s32 current_menu = MENU_LEGAL_SCREEN;
u8 gunbarrel_mode;

s32 get_currentmenu(void) { return current_menu; }
s32 get_selected_num_players(void) { return 1; }
bool portStageRunning(void) { return bossGetStageNum() != BOSS_TITLE_STAGE; }
bool portGunbarrelClampPhase(void) { return false; }
void initGameData(void) {}
