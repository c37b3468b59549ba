// Weapons and the gun (minimal: the gun texture audit the pump runs once).
#pragma once

// Prints the gun texture audit (the QV_GUN_AUDIT frame).
void portGunTexAudit(void);
// Groups the weapon animations; once, in the game's initialisation.
void init_weapon_animation_groups_maybe(void);
