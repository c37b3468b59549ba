// The net room's answers the options hub asks for (the room side of the
// multiplayer setup, port/src/net/net_mpsetup.cpp).
#pragma once

#include "console/os.h"

// 1 while the game menus run inside a net room, else 0.
s32 portMpLobbyActive(void);
// 1 when the room lets this member change hub row `row` (0 players,
// 1 scenario, 2 level, 3 limits, 4 weapons, 5 health, 6 player options,
// 7 gameplay, 8 settings); 1 for every row outside a room.
s32 portMpLobbyRowEditable(s32 row);
// 1 outside a room (start the local match); 0 inside one after starting
// the net match or toggling ready.
s32 portMpLobbyStartPressed(void);
// The room's start label ("START\n", "READY\n"...) and whether it is
// enabled; null outside a room.
const char *portMpLobbyStartLabel(s32 *enabled);
