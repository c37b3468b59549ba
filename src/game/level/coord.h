// The game's plane and space vectors as the collision code uses them. The
// same records as the game maths library's; kept here so the level world
// builds on its own until both share one header.
#pragma once

#include "console/os.h"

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
