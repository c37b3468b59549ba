// The front-end menu machine (minimal: what the stage loop and the
// console-speed model ask of it; no menu runs yet).
#pragma once

#include "console/os.h"

// The first front-end screens: legal screen, two logo screens, gun-barrel
// intro, title logo.
#define MENU_LEGAL_SCREEN 0
#define MENU_EYE_INTRO 3
#define MENU_TITLE_LOGO 4

// The menu machine's current menu.
extern s32 current_menu;
// The gun-barrel intro's current mode.
extern u8 gunbarrel_mode;

s32 get_currentmenu(void);
// The number of players chosen in the menus.
s32 get_selected_num_players(void);
// A stage other than the front end is running.
bool portStageRunning(void);
// The gun-barrel intro is in the phase whose ticks are held to field rate.
bool portGunbarrelClampPhase(void);
// One-time set-up of the game data.
void initGameData(void);
