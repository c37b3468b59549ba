// The net room as outside one until the online lobby is built (weak).
#include "game/menu/mpmenus_needs.h"

#define WEAK __attribute__((weak))

WEAK s32 portMpLobbyActive(void) { return 0; }
WEAK s32 portMpLobbyRowEditable(s32) { return 1; }
WEAK s32 portMpLobbyStartPressed(void) { return 1; }
WEAK const char *portMpLobbyStartLabel(s32 *enabled) {
    if (enabled) *enabled = 0;
    return nullptr;
}
