// Weapons and the gun (minimal: no gun textures are loaded yet, so the audit
// has nothing to print).
#include "game/player/gun.h"

void portGunTexAudit(void) {}

// No weapon animations are loaded yet, so there is nothing to group.
void init_weapon_animation_groups_maybe(void) {}
