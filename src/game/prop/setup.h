// The level setup loader (minimal: the post-load diagnostic hook only).
#pragma once

#include <stdint.h>

// Checks the waypoint data after a stage load, tagged with the text.
void portDbgCheckWp(const char *tag);

#include "console/os.h"
#include "game/model/gamemath.h"

struct StandTile;

// A pad of the setup file: a position with its up and look directions.
typedef struct PadRecord {
    coord3d pos;
    coord3d up;
    coord3d look;
    const char *plink;        // the pad's name text
    struct StandTile *stan;   // filled at load
} PadRecord;

// A pad with a box in its own frame (x along up x look, y along up, z along
// look).
typedef struct BoundPadRecord {
    PadRecord pad;
    f32 xmin, xmax, ymin, ymax, zmin, zmax;
} BoundPadRecord;

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(PadRecord) == 44, "pad record layout");
static_assert(sizeof(BoundPadRecord) == 68, "bound pad record layout");
#endif
