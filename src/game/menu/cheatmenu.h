// The cheat menu (menu 21) and the cheats a save folder has earned; the
// checks themselves are declared with the folder menus that call them
// (filesel_needs.h), the handlers with the menu table's (menu_handlers.h).
#pragma once

#include "console/os.h"
#include "game/player/cheat.h"

// The earned cheats in id order, as the menu lists them, and their number.
extern u32 arrayUnlockedCheats[CHEAT_COUNT];
extern s32 totalunlockedcheats;
// The highlighted list entry.
extern s32 cheathighlighted;
// This tick's request to toggle the highlighted cheat.
extern s32 MP_menu_selected_option;
