// Deterministic maths: double-precision kernels built from a fixed sequence of
// IEEE-754 operations, so every peer of a net match and every replay of a demo
// computes bit-identical results.
//
// detmath.cpp also defines sinf, cosf, tanf, atanf and powf with C linkage and
// hidden visibility: they take the place of the platform's functions for all
// code linked into the program (never for shared libraries). Callers use the
// ordinary <math.h> declarations; they are not redeclared here because the
// platform header declares them noexcept.
#pragma once

// Sine and cosine of x (finite; huge arguments give a defined but meaningless
// result, as the reduction's integer saturates).
double detmSin(double x);
double detmCos(double x);
// Natural logarithm of a positive finite x.
double detmLog(double x);
// e to the power y: +inf above 709, +0 below -745.
double detmExp(double y);
