// The console graphics utility library: matrix records and the routines the
// view code uses to build its projection.
#pragma once

#include "console/os.h"

// The console's fixed-point 4x4 matrix (64 bytes): the first 32 bytes hold the
// integer parts, the next 32 the fraction parts, as 16-bit halves packed two
// to a 32-bit word, the element with the lower column index in the high half.
typedef struct Mtx {
    u32 m[4][4];
} Mtx;

// The same matrix in floats, row-major as the game indexes it: mf[row][col].
typedef f32 MtxF[4][4];

// Builds the perspective projection for a vertical field of view (degrees),
// aspect ratio and depth range, every element multiplied by scale, and the
// perspective normalisation the geometry stage uses for its depth precision.
void guPerspectiveF(MtxF mf, u16 *perspNorm, f32 fovy, f32 aspect, f32 near, f32 far, f32 scale);

// Converts a float matrix into the console's fixed-point layout (each element
// truncated to 16.16).
void guMtxF2L(MtxF mf, Mtx *m);
