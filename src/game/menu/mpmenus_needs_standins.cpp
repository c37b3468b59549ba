// The net room as outside one until the online lobby is built (weak); a
// test may stand the hub inside a room of its own making.
#include "game/menu/mpmenus_needs.h"

#define WEAK __attribute__((weak))

static struct {
    s32 active;
    const char *label;
    s32 enabled;
} sTestRoom;

void portMpLobbyTestSetRoom(s32 active, const char *label, s32 enabled) {
    sTestRoom.active = active != 0;
    sTestRoom.label = active ? label : nullptr;
    sTestRoom.enabled = active && enabled;
}

WEAK s32 portMpLobbyActive(void) { return sTestRoom.active; }
// Inside a room this member is the host: every row but the player count.
WEAK s32 portMpLobbyRowEditable(s32 row) { return !sTestRoom.active || row != 0; }
WEAK s32 portMpLobbyStartPressed(void) { return !sTestRoom.active; }
WEAK const char *portMpLobbyStartLabel(s32 *enabled) {
    if (enabled) *enabled = sTestRoom.enabled;
    return sTestRoom.label;
}
