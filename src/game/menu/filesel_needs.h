// What the folder menus, the cast roll and the emulator menu ask of code
// other parts of the front end and the port own (the desk backdrop is the
// title screens', title.h): the cheat menu's checks (cheatmenu.cpp), the
// online entry pages (netplay's, port/src/net/net_entry.cpp) and the
// home-computer emulator (homecomputer.h).
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/menu/title.h"

// --- The cheat menu's checks ---------------------------------------------------------------
// 1 when the chosen folder has earned the cheat, else 0 (0 for ids outside 1-77).
s32 frontCheckIfCheatIsUnlocked(s32 cheat);
// Switches off every switched-on cheat the chosen folder has not earned.
void frontDropUnearnedCheats(void);

// --- The online entry page the mode select opens ------------------------------------------
enum PortMpEntryResult {
    PORT_MP_ENTRY_STAY = 0,
    PORT_MP_ENTRY_BACK = 1,
    PORT_MP_ENTRY_LOCAL = 2,
    PORT_MP_ENTRY_ONLINE = 3,
};
s32 portMpEntryAvailable(void);
void portMpEntryOpen(void);
s32 portMpEntryIsOpen(void);
s32 portMpEntryInterface(void);
Gfx *portMpEntryDraw(Gfx *gdl);

// --- The home-computer emulator -------------------------------------------------------------
#include "game/homecomputer/homecomputer.h"
