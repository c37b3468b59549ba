// Deterministic maths: double-precision kernels built from a fixed sequence of
// IEEE-754 operations, so every peer of a net match and every replay of a demo
// computes bit-identical results.
//
// detmath.cpp also defines sinf, cosf, tanf, atanf, atan2f, acosf, asinf and
// powf with C linkage and hidden visibility: they take the place of the platform's functions for all
// code linked into the program (never for shared libraries). Callers use the
// ordinary <math.h> declarations; they are not redeclared here because the
// platform header declares them noexcept.
#pragma once

#include "console/os.h"

// Sine and cosine of x (finite; huge arguments give a defined but meaningless
// result, as the reduction's integer saturates).
double detmSin(double x);
double detmCos(double x);
// Natural logarithm of a positive finite x.
double detmLog(double x);
// e to the power y: +inf above 709, +0 below -745.
double detmExp(double y);

// The game's table-driven arc cosine of x / 32767: 0..65535 for 0..pi. acosf
// and atan2f (result in [0, 2pi)) build on it. Named apart from the standard
// acos and asin, whose integer overloads would silently take calls made with
// an int.
u16 acosS16(s16 x);
// The arc sine of x / 32767 as a signed 16-bit angle (32767 = pi/2).
s16 asinS16(s16 x);
