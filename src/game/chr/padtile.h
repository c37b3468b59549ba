// Pads and their floor tiles: each pad of the setup is given the tile it
// stands on when the stage loads.
#pragma once

#include "game/prop/setupfile.h"

// Resolves the pad's floor tile into *tile: 1 when the tile named by
// tilename holds the pad, 2 when a tile was found by searching from the
// pad's position, 0 when none was found (*tile is then null). The pad's
// position is never changed.
s32 init_pathtable_something(PadRecord *pad, const char *tilename, struct StandTile **tile);
