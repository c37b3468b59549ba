// Shared between the collision-tile files: the bound file's extent and the
// scales.
#pragma once

#include "game/level/stan.h"

extern f32 stanLevelScale;
extern f32 stanInvLevelScale;

// The triple point i (0 = headerC, 1 = headerD, 2 = headerE) of a tile.
const StandTilePoint *stanTriplePoint(const StandTile *tile, s32 i);
// Point k of a tile's outline, k taken modulo the point count (n > 0).
static inline const StandTilePoint *stanTilePoint(const StandTile *tile, s32 k) {
    return &tile->points[k % tile->tail.pointCount];
}
