// The drivable tank's object: its turret and gun matrices, the turret's
// footprint and the muzzle flash's switch.
#pragma once

#include "game/prop/prop.h"

// Switch nodes the tank's model gives these parts (pivots, barrel and tip
// take matrices 1 to 4; the turret's box is node 6).
#define TANK_SW_PIVOT 1
#define TANK_SW_MOUNT 2
#define TANK_SW_BARREL 3
#define TANK_SW_TIP 4
#define TANK_SW_TURRET_BOX 6
#define TANK_SW_FLASH 7
#define TANK_SW_SPARE 8

// Matrices 1 to 4 from matrix 0 by the turret's and gun's angles, the
// turret's outline in the world written into the record (at most four
// points, their count into its count word), the flash shown while the gun
// fires.
void tankSetMatrices(PropRecord *prop);
