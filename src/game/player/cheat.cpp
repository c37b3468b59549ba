// Cheats (stand-ins: flags only; no cheat changes the game yet).
#include "game/player/cheat.h"

#include "deb.h"

#include <string.h>

u8 g_CheatActivated[CHEAT_COUNT];
s32 g_PortHudMsgQuiet;

static u8 sCheatOn[CHEAT_COUNT];

static bool cheatValid(s32 id) { return id > 0 && id < CHEAT_COUNT; }

void cheatButtonHandleCheatsTurnedOn(s32 id) {
    debStandinNote("cheatButtonHandleCheatsTurnedOn");
    if (cheatValid(id)) sCheatOn[id] = 1;
}

void cheatButtonTurnOnCheatForPlayers(s32 id) {
    debStandinNote("cheatButtonTurnOnCheatForPlayers");
    if (cheatValid(id)) sCheatOn[id] = 1;
}

void cheatDisableAllCheats(void) {
    debStandinNote("cheatDisableAllCheats");
    memset(sCheatOn, 0, sizeof sCheatOn);
}

s32 cheatIsActive(s32 id) { return cheatValid(id) ? sCheatOn[id] : 0; }
s32 cheatIsEnemyRockets(s32 id) { return id == CHEAT_ENEMY_ROCKETS; }
void cheatButtonSampleInput(void) { debStandinNote("cheatButtonSampleInput"); }
void initCheatTextBuffer(void) { debStandinNote("initCheatTextBuffer"); }
void disableOnscreenCheatText(void) { debStandinNote("disableOnscreenCheatText"); }
