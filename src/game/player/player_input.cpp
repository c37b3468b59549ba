// The player code's answers to the input layer (minimal: controls are live
// whenever a stage runs, and no match menu or watch mouse mode exists yet).
#include "game/player/player_input.h"
#include "game/player/player.h"
#include "game/menu/menu.h"

int g_portWatchMouseOpen;

int portJarnControlsLive(void) { return portStageRunning() ? 1 : 0; }
int portKbmControlsLive(void) { return portStageRunning() ? 1 : 0; }
int portKbmPlayerInMatch(void) { return portStageRunning() && getPlayerCount() > 1; }
int portKbmPlayerMenuOpen(void) { return 0; }
