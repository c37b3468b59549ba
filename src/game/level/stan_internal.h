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

// The cached packed copy of an unconverted file, reading the source no
// further than limit (when given); the copy's size in *bytes.
StandFile *stanPackForProbeWithin(StandFile *file, const u8 *limit, u32 *bytes);
// Binds a stage's file as the background load does (stanDetermineEOF, then
// stanLoadFile); its tiles never reach past limit (when given), and a file
// not converted is bound through its packed copy.
void stanBindFileWithin(StandFile *file, u8 *limit, s32 converted);

// The bound file's tile base (the first tile - 128), null while none is bound.
const u8 *stanTileBase(void);
// Forgets the walks' state that points into the previous stage's tiles.
void stanWalkResetForStage(void);
