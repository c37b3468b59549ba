// The console graphics utility library: perspective projection and the
// float to fixed-point matrix conversion.
#include "libzorta/gu/gu.h"

#include <math.h>

#define GU_PI 3.1415926f
// The normalisation is a 16-bit value; the widest depth range maps to 1.
#define GU_PERSPNORM_MAX 65535

void guPerspectiveF(MtxF mf, u16 *perspNorm, f32 fovy, f32 aspect, f32 near, f32 far, f32 scale) {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) mf[i][j] = 0.0f;
    }
    f32 half = fovy * (GU_PI / 180.0f) / 2.0f;
    f32 cot = cosf(half) / sinf(half);
    mf[0][0] = cot / aspect;
    mf[1][1] = cot;
    mf[2][2] = (near + far) / (near - far);
    mf[2][3] = -1.0f;
    mf[3][2] = 2.0f * near * far / (near - far);
    mf[3][3] = 0.0f;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) mf[i][j] *= scale;
    }
    if (perspNorm) {
        if (near + far <= 2.0f) {
            *perspNorm = GU_PERSPNORM_MAX;
        } else {
            f32 n = 131072.0f / (near + far);
            *perspNorm = n >= (f32)GU_PERSPNORM_MAX ? GU_PERSPNORM_MAX : n < 1.0f ? 1 : (u16)n;
        }
    }
}

void guMtxF2L(MtxF mf, Mtx *m) {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j += 2) {
            u32 a = (u32)(s32)(mf[i][j] * 65536.0f);
            u32 b = (u32)(s32)(mf[i][j + 1] * 65536.0f);
            // Integer halves fill rows 0-1 of the record, fraction halves rows 2-3.
            m->m[i / 2][(i % 2) * 2 + j / 2] = (a & 0xFFFF0000u) | (b >> 16);
            m->m[2 + i / 2][(i % 2) * 2 + j / 2] = (a << 16) | (b & 0xFFFFu);
        }
    }
}
