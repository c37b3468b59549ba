// The game's plane and space vectors as the collision code uses them: the
// game maths library's records where that library is present, else the same
// records declared here so the collision code builds on its own.
#pragma once

#include "console/os.h"

#if __has_include("game/model/gamemath.h")
#include "game/model/gamemath.h"
#else
typedef union coord3d {
    struct {
        f32 x, y, z;
    };
    f32 f[3];
} coord3d;

// In the collision code y holds the plane's z.
typedef struct coord2d {
    f32 x, y;
} coord2d;
#endif
