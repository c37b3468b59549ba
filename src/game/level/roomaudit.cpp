// The room-memory audit (minimal: the switch only; no room keeps a shadow
// copy yet, so a heap reset has nothing to drop).
#include "game/level/roomaudit.h"
#include "port_env.h"

bool portRoomAuditEnabled(void) {
    static int cached = -1;
    if (cached < 0) cached = portEnvOn("QV_ROOM_AUDIT");
    return cached != 0;
}

void portRoomAuditOnHeapReset(void) {}
