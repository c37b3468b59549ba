// Weapons and the gun (minimal: no gun textures are loaded yet, so the audit
// has nothing to print).
#include "game/player/gun.h"

void portGunTexAudit(void) {}

CasingRecord g_Casings[CASING_COUNT];
