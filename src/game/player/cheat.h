// Cheats (stand-ins until the player subsystem's cheats exist: activation and
// on/off flags are kept, turning a cheat on has no effect yet).
#pragma once

#include "console/os.h"
#include "game/menu/menu_frontend.h"

#define CHEAT_COUNT 78
#define CHEAT_INVISIBILITY 10
#define CHEAT_INFINITE_AMMO 11
#define CHEAT_GROB_MODE 12
#define CHEAT_TINY_JARN 14
#define CHEAT_PAINTBALL 15
#define CHEAT_NO_RADAR_MP 23
#define CHEAT_TURBO_MODE 24
#define CHEAT_ENEMY_ROCKETS 28

// Cheats activated (unlocked and chosen) by id.
extern u8 g_CheatActivated[CHEAT_COUNT];
// Silences cheat notices while the first tick turns cheats on in a match.
extern s32 g_PortHudMsgQuiet;

void cheatButtonHandleCheatsTurnedOn(s32 id);
void cheatButtonTurnOnCheatForPlayers(s32 id);
void cheatDisableAllCheats(void);
s32 cheatIsActive(s32 id);
s32 cheatIsEnemyRockets(s32 id);
void cheatButtonSampleInput(void);
void initCheatTextBuffer(void);
void disableOnscreenCheatText(void);
