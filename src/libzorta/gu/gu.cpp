// The console graphics utility library. Trigonometry comes from the
// deterministic sinf and cosf; every formula keeps the library's order of
// operations so all peers build the same matrices.
#include "libzorta/gu/gu.h"

#include <math.h>
#include <string.h>

// Builds transform matrices and fixed-point sines for the graphics code. The functions ending in F
// work in floats, and their partners without the F run the same code and convert the result to the
// packed 16.16 layout through guMtxF2L. Vectors are rows multiplied on the left of a matrix, so
// translation sits in the last row. The look-at functions share one routine for the axes, which
// also gives the reflection lights their directions. No function keeps state between calls.
#define GU_DEG_TO_RAD 0.017453292f
// The perspective's half angle is taken through double precision.
#define GU_DEG_TO_RAD_DOUBLE 0.017453292222222222
#define GU_FIXED_ONE 65536.0f
#define GU_PERSPNORM_MAX 0xFFFF
#define GU_PERSPNORM_NUMERATOR 131072.0f
// A unit direction component becomes a signed 8-bit fraction of 128.
#define GU_LOOKAT_DIR_ONE 128.0
#define GU_LOOKAT_DIR_MAX 127
#define GU_LOOKAT_UP_COLOUR 0x80

// Splits sixteen 16.16 numbers into eight words of paired whole parts followed by eight of paired
// fractions. 1.5 and 2.0 (0x00018000 and 0x00020000) become 0x00010002 in word 0 and 0x80000000 in
// word 8. The unsigned casts stop a negative number's sign from spilling into its neighbour.
void guPackFixed(const s32 words[16], Mtx *m) {
    s32 *w = &m->m[0][0];
    for (int i = 0; i < 8; i++) {
        u32 a = (u32)words[2 * i];
        u32 b = (u32)words[2 * i + 1];
        w[i] = (s32)((a & 0xFFFF0000u) | (b >> 16));
        w[8 + i] = (s32)((a << 16) | (b & 0xFFFFu));
    }
}

void guUnpackFixed(const Mtx *m, s32 words[16]) {
    const s32 *w = &m->m[0][0];
    for (int i = 0; i < 8; i++) {
        u32 hi = (u32)w[i];
        u32 lo = (u32)w[8 + i];
        words[2 * i] = (s32)((hi & 0xFFFF0000u) | (lo >> 16));
        words[2 * i + 1] = (s32)((hi << 16) | (lo & 0xFFFFu));
    }
}

void guMtxIdentF(MtxF mf) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) mf[r][c] = r == c ? 1.0f : 0.0f;
    }
}

void guMtxIdent(Mtx *m) {
    MtxF mf;
    guMtxIdentF(mf);
    guMtxF2L(mf, m);
}

void guMtxF2L(const MtxF mf, Mtx *m) {
    s32 words[16];
    // Entries must fit 16.16, from -32768 to just under 32768.
    for (int i = 0; i < 16; i++) words[i] = guTruncF(mf[i / 4][i % 4] * GU_FIXED_ONE);
    guPackFixed(words, m);
}

void guMtxL2F(MtxF mf, const Mtx *m) {
    s32 words[16];
    guUnpackFixed(m, words);
    // An s32 can hold more digits than an f32, so large entries lose their lowest fraction bits on
    // the way back.
    for (int i = 0; i < 16; i++) mf[i / 4][i % 4] = (f32)words[i] * (1.0f / GU_FIXED_ONE);
}

void guTranslateF(MtxF mf, f32 x, f32 y, f32 z) {
    guMtxIdentF(mf);
    mf[3][0] = x;
    mf[3][1] = y;
    mf[3][2] = z;
}

void guTranslate(Mtx *m, f32 x, f32 y, f32 z) {
    MtxF mf;
    guTranslateF(mf, x, y, z);
    guMtxF2L(mf, m);
}

void guScaleF(MtxF mf, f32 x, f32 y, f32 z) {
    guMtxIdentF(mf);
    mf[0][0] = x;
    mf[1][1] = y;
    mf[2][2] = z;
}

void guScale(Mtx *m, f32 x, f32 y, f32 z) {
    MtxF mf;
    guScaleF(mf, x, y, z);
    guMtxF2L(mf, m);
}

void guNormalize(f32 *x, f32 *y, f32 *z) {
    // The vector must not be zero: its length would make k infinite and the components NaN.
    f32 k = 1.0f / sqrtf(*x * *x + *y * *y + *z * *z);
    *x = *x * k;
    *y = *y * k;
    *z = *z * k;
}

// Turns by angle degrees about the given axis, which need not be of unit length. A turn of 90
// about z puts 1 in mf[0][1] and -1 in mf[1][0], taking x to y.
void guRotateF(MtxF mf, f32 angle, f32 x, f32 y, f32 z) {
    guNormalize(&x, &y, &z);
    f32 a = angle * GU_DEG_TO_RAD;
    f32 s = sinf(a), c = cosf(a);
    f32 k = 1.0f - c;
    guMtxIdentF(mf);
    mf[0][0] = (1.0f - x * x) * c + x * x;
    mf[1][1] = (1.0f - y * y) * c + y * y;
    mf[2][2] = (1.0f - z * z) * c + z * z;
    mf[0][1] = z * s + x * y * k;
    mf[1][0] = x * y * k - z * s;
    mf[0][2] = x * z * k - y * s;
    mf[2][0] = y * s + x * z * k;
    mf[1][2] = x * s + y * z * k;
    mf[2][1] = y * z * k - x * s;
}

void guRotate(Mtx *m, f32 angle, f32 x, f32 y, f32 z) {
    MtxF mf;
    guRotateF(mf, angle, x, y, z);
    guMtxF2L(mf, m);
}

void guAlignF(MtxF mf, f32 angle, f32 x, f32 y, f32 z) {
    guNormalize(&x, &y, &z);
    f32 a = angle * GU_DEG_TO_RAD;
    f32 s = sinf(a), c = cosf(a);
    f32 g = sqrtf(x * x + z * z);
    guMtxIdentF(mf);
    // A direction straight up or down has no horizontal part to divide by, so the result stays the
    // identity and angle has no effect. Otherwise the last axis is the direction negated: (0, 0,
    // -1) at angle 0 also gives the identity.
    if (g == 0.0f) return;
    f32 t = 1.0f / g;
    mf[0][0] = (-c * z - s * y * x) * t;
    mf[0][1] = s * g;
    mf[0][2] = (c * x - s * y * z) * t;
    mf[1][0] = (s * z - x * y * c) * t;
    mf[1][1] = g * c;
    mf[1][2] = (-s * x - y * c * z) * t;
    mf[2][0] = -x;
    mf[2][1] = -y;
    mf[2][2] = -z;
}

void guAlign(Mtx *m, f32 angle, f32 x, f32 y, f32 z) {
    MtxF mf;
    guAlignF(mf, angle, x, y, z);
    guMtxF2L(mf, m);
}

// Scaling all sixteen entries, the w column included, leaves projected points where they were
// after the divide and only changes how well the numbers use the fixed-point range.
static void guScaleAll(MtxF mf, f32 scale) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) mf[r][c] = mf[r][c] * scale;
    }
}

// Maps the box to -1 to 1 on each axis: with l = 0 and r = 320, x = 0 gives -1 and x = 320 gives
// 1. Opposite sides must differ, or the divisions fail.
void guOrthoF(MtxF mf, f32 l, f32 r, f32 b, f32 t, f32 n, f32 f, f32 scale) {
    memset(mf, 0, sizeof(MtxF));
    mf[0][0] = 2.0f / (r - l);
    mf[1][1] = 2.0f / (t - b);
    mf[2][2] = -2.0f / (f - n);
    mf[3][0] = -(r + l) / (r - l);
    mf[3][1] = -(t + b) / (t - b);
    mf[3][2] = -(f + n) / (f - n);
    mf[3][3] = 1.0f;
    guScaleAll(mf, scale);
}

void guOrtho(Mtx *m, f32 l, f32 r, f32 b, f32 t, f32 n, f32 f, f32 scale) {
    MtxF mf;
    guOrthoF(mf, l, r, b, t, n, f, scale);
    guMtxF2L(mf, m);
}

void guPerspectiveF(MtxF mf, u16 *perspNorm, f32 fovy, f32 aspect, f32 near, f32 far, f32 scale) {
    f32 half = (f32)((f64)fovy * GU_DEG_TO_RAD_DOUBLE) * 0.5f;
    f32 k = cosf(half) / sinf(half);
    memset(mf, 0, sizeof(MtxF));
    mf[0][0] = k / aspect;
    mf[1][1] = k;
    mf[2][2] = (far + near) / (near - far);
    // This makes w the distance in front of the eye, since the view looks along negative z.
    mf[2][3] = -1.0f;
    mf[3][2] = (near + near) * far / (near - far);
    mf[3][3] = 0.0f;
    guScaleAll(mf, scale);
    if (!perspNorm) return;
    // At a sum of 2 the quotient would be 65536, one more than 16 bits hold. A sum of 12800 gives
    // 10, and one above 131072 would give 0, which is raised to 1.
    if (near + far <= 2.0f) {
        *perspNorm = GU_PERSPNORM_MAX;
    } else {
        // Truncated to 16 bits, as the geometry stage's register holds it.
        *perspNorm = (u16)guTruncF(GU_PERSPNORM_NUMERATOR / (near + far));
        if (*perspNorm == 0) *perspNorm = 1;
    }
}

void guPerspective(Mtx *m, u16 *perspNorm, f32 fovy, f32 aspect, f32 near, f32 far, f32 scale) {
    MtxF mf;
    guPerspectiveF(mf, perspNorm, fovy, aspect, near, far, scale);
    guMtxF2L(mf, m);
}

// The look-at axes: f backwards along the view, s to the right, u up.
static void guLookAtAxes(const f32 eye[3], const f32 at[3], const f32 up[3], f32 s[3], f32 u[3], f32 f[3]) {
    f[0] = at[0] - eye[0];
    f[1] = at[1] - eye[1];
    f[2] = at[2] - eye[2];
    // The minus sign turns f to point from the target back to the eye. The two points must differ,
    // and up must not be parallel to the view, or a length below is zero. An eye at (0, 0, 10)
    // looking at the origin with y up gives the plain x, y and z axes.
    f32 k = -1.0f / sqrtf(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    f[0] = f[0] * k;
    f[1] = f[1] * k;
    f[2] = f[2] * k;
    s[0] = up[1] * f[2] - up[2] * f[1];
    s[1] = up[2] * f[0] - f[2] * up[0];
    s[2] = up[0] * f[1] - up[1] * f[0];
    k = 1.0f / sqrtf(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    s[0] = s[0] * k;
    s[1] = s[1] * k;
    s[2] = s[2] * k;
    u[0] = f[1] * s[2] - f[2] * s[1];
    u[1] = f[2] * s[0] - f[0] * s[2];
    u[2] = f[0] * s[1] - f[1] * s[0];
    k = 1.0f / sqrtf(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    u[0] = u[0] * k;
    u[1] = u[1] * k;
    u[2] = u[2] * k;
}

static void guLookAtMatrix(MtxF mf, const f32 eye[3], const f32 s[3], const f32 u[3], const f32 f[3]) {
    const f32 *axes[3] = {s, u, f};
    for (int c = 0; c < 3; c++) {
        for (int r = 0; r < 3; r++) mf[r][c] = axes[c][r];
        // Moves the eye to the origin: each entry is the eye's distance along that axis, negated.
        mf[3][c] = -(eye[0] * axes[c][0] + eye[1] * axes[c][1] + eye[2] * axes[c][2]);
        mf[c][3] = 0.0f;
    }
    mf[3][3] = 1.0f;
}

void guLookAtF(MtxF mf, f32 xEye, f32 yEye, f32 zEye, f32 xAt, f32 yAt, f32 zAt, f32 xUp, f32 yUp, f32 zUp) {
    f32 eye[3] = {xEye, yEye, zEye}, at[3] = {xAt, yAt, zAt}, up[3] = {xUp, yUp, zUp};
    f32 s[3], u[3], f[3];
    guLookAtAxes(eye, at, up, s, u, f);
    guLookAtMatrix(mf, eye, s, u, f);
}

void guLookAt(Mtx *m, f32 xEye, f32 yEye, f32 zEye, f32 xAt, f32 yAt, f32 zAt, f32 xUp, f32 yUp, f32 zUp) {
    MtxF mf;
    guLookAtF(mf, xEye, yEye, zEye, xAt, yAt, zAt, xUp, yUp, zUp);
    guMtxF2L(mf, m);
}

static s8 guLookAtDir(f32 v) {
    f64 d = (f64)v * GU_LOOKAT_DIR_ONE;
    // A component of 1.0 would be 128, which an s8 cannot hold, so it is limited to 127; -1.0 fits
    // as -128.
    return (s8)(d < GU_LOOKAT_DIR_MAX ? (s32)d : GU_LOOKAT_DIR_MAX);
}

void guLookAtReflectF(MtxF mf, LookAt *l, f32 xEye, f32 yEye, f32 zEye, f32 xAt, f32 yAt, f32 zAt, f32 xUp, f32 yUp,
                      f32 zUp) {
    f32 eye[3] = {xEye, yEye, zEye}, at[3] = {xAt, yAt, zAt}, up[3] = {xUp, yUp, zUp};
    f32 s[3], u[3], f[3];
    guLookAtAxes(eye, at, up, s, u, f);
    guLookAtMatrix(mf, eye, s, u, f);
    // The clear must come before the colours and directions are written, as it covers both lights.
    memset(l, 0, sizeof *l);
    l->l[1].l.col[1] = GU_LOOKAT_UP_COLOUR;
    l->l[1].l.colc[1] = GU_LOOKAT_UP_COLOUR;
    for (int i = 0; i < 3; i++) {
        l->l[0].l.dir[i] = guLookAtDir(s[i]);
        l->l[1].l.dir[i] = guLookAtDir(u[i]);
    }
}

void guLookAtReflect(Mtx *m, LookAt *l, f32 xEye, f32 yEye, f32 zEye, f32 xAt, f32 yAt, f32 zAt, f32 xUp, f32 yUp,
                     f32 zUp) {
    MtxF mf;
    guLookAtReflectF(mf, l, xEye, yEye, zEye, xAt, yAt, zAt, xUp, yUp, zUp);
    guMtxF2L(mf, m);
}

// A full turn is 65536 and the table covers a quarter in 1024 steps, so the low four bits are
// dropped. Bit 0x4000 reads the table backwards and bit 0x8000 negates: 0x5000 gives index 0x100,
// mirrored to 0x2FF.
s16 sins(u16 x) {
    u32 i = (x >> 4) & 0x3FFu;
    if (x & 0x4000u) i ^= 0x3FFu;
    s16 v = sintable[i];
    return (x & 0x8000u) ? (s16)-v : v;
}

// Cosine is sine a quarter turn ahead; the cast wraps the sum, so 0xF000 becomes 0x3000.
s16 coss(u16 x) { return sins((u16)(x + 0x4000u)); }
