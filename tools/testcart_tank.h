// The tank model of the test cartridge: a hull box with seven switch nodes
// (the root, the turret's two pivot nodes, the barrel's two nodes, the hull's
// box and the turret's box).
#pragma once

#include "testcart_levels.h"

// Bounds of the hull's and the turret's boxes (model units: x, y, z pairs),
// the pivots' and the barrel's node origins, and the hull's colour.
#define TC_TANK_HULL_BOUNDS {-40, 40, 0, 30, -60, 60}
#define TC_TANK_TURRET_BOUNDS {-25, 25, 30, 50, -25, 25}
#define TC_TANK_PIVOT_A {0, 30, 0}
#define TC_TANK_PIVOT_B {0, 10, 0}
#define TC_TANK_BARREL {0, 10, 20}
#define TC_TANK_TIP {0, 10, 90}
#define TC_TANK_SWITCHES 7
#define TC_TANK_RGBA 0x506030FFu

TcLevelFile tcTankModelFile(void);
void tcTankModelBytes(std::vector<uint8_t> &out);
