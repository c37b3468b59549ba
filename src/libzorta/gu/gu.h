// The console graphics utility library: the fixed-point matrix record that
// display lists carry, its float form, and the routines that build view,
// projection and model matrices. Each routine comes as a float version (name
// ending in F) and a fixed-point one that converts with guMtxF2L. Angles are
// degrees unless stated; 16-bit angles have 65,536 units to a turn.
#pragma once

#include "console/os.h"

#include <xmmintrin.h>

// The console's fixed-point 4x4 matrix (64 bytes, s15.16 elements): words
// 0-7 hold the integer halves and words 8-15 the fraction halves, two
// elements to a word in element order, the even element in the upper half.
typedef s32 Mtx_t[4][4];
typedef union Mtx {
    Mtx_t m;
    s64 force_align;
} Mtx;

// The same matrix in floats, row-major as the game indexes it: mf[row][col].
typedef f32 MtxF[4][4];

// A directional light as the geometry stage reads it, padded to 16 bytes.
typedef struct Light_t {
    u8 col[3];
    s8 pad1;
    u8 colc[3];
    s8 pad2;
    s8 dir[3];
    s8 pad3;
} Light_t;

typedef union Light {
    Light_t l;
    s64 force_align[2];
} Light;

// The reflection-mapping view record: l[0].dir the view's right axis,
// l[1].dir its up axis, as signed 8-bit fractions.
typedef struct LookAt {
    Light l[2];
} LookAt;

#define GU_SINTABLE_SIZE 1024
// A quarter sine wave of 32,767 amplitude.
extern const s16 sintable[GU_SINTABLE_SIZE];

// Truncation toward zero as the SSE conversion does it: a value outside the
// s32 range (or a NaN) gives 0x80000000 instead of undefined behaviour.
static inline s32 guTruncF(f32 v) { return _mm_cvtt_ss2si(_mm_set_ss(v)); }

// 16 plain s15.16 words in element order to and from the split layout.
void guPackFixed(const s32 words[16], Mtx *m);
void guUnpackFixed(const Mtx *m, s32 words[16]);

void guMtxIdentF(MtxF mf);
void guMtxIdent(Mtx *m);
// Each element x 65,536, truncated toward zero, then split.
void guMtxF2L(const MtxF mf, Mtx *m);
void guMtxL2F(MtxF mf, const Mtx *m);

void guTranslateF(MtxF mf, f32 x, f32 y, f32 z);
void guTranslate(Mtx *m, f32 x, f32 y, f32 z);
void guScaleF(MtxF mf, f32 x, f32 y, f32 z);
void guScale(Mtx *m, f32 x, f32 y, f32 z);
// Scales the vector to unit length; a zero vector is not guarded.
void guNormalize(f32 *x, f32 *y, f32 *z);
void guRotateF(MtxF mf, f32 angle, f32 x, f32 y, f32 z);
void guRotate(Mtx *m, f32 angle, f32 x, f32 y, f32 z);
// Turns the Z axis onto -(x, y, z) and rolls it by the angle; the identity
// when the axis is vertical.
void guAlignF(MtxF mf, f32 angle, f32 x, f32 y, f32 z);
void guAlign(Mtx *m, f32 angle, f32 x, f32 y, f32 z);
void guOrthoF(MtxF mf, f32 l, f32 r, f32 b, f32 t, f32 n, f32 f, f32 scale);
void guOrtho(Mtx *m, f32 l, f32 r, f32 b, f32 t, f32 n, f32 f, f32 scale);
// The perspective projection and the normalisation value the geometry stage
// uses for its depth precision (perspNorm may be null).
void guPerspectiveF(MtxF mf, u16 *perspNorm, f32 fovy, f32 aspect, f32 near, f32 far, f32 scale);
void guPerspective(Mtx *m, u16 *perspNorm, f32 fovy, f32 aspect, f32 near, f32 far, f32 scale);
void guLookAtF(MtxF mf, f32 xEye, f32 yEye, f32 zEye, f32 xAt, f32 yAt, f32 zAt, f32 xUp, f32 yUp, f32 zUp);
void guLookAt(Mtx *m, f32 xEye, f32 yEye, f32 zEye, f32 xAt, f32 yAt, f32 zAt, f32 xUp, f32 yUp, f32 zUp);
// The look-at matrix and the reflection-mapping record of the same view.
void guLookAtReflectF(MtxF mf, LookAt *l, f32 xEye, f32 yEye, f32 zEye, f32 xAt, f32 yAt, f32 zAt, f32 xUp, f32 yUp,
                      f32 zUp);
void guLookAtReflect(Mtx *m, LookAt *l, f32 xEye, f32 yEye, f32 zEye, f32 xAt, f32 yAt, f32 zAt, f32 xUp, f32 yUp,
                     f32 zUp);

// Sine and cosine of a 16-bit angle as fractions of 32,767.
s16 sins(u16 x);
s16 coss(u16 x);
