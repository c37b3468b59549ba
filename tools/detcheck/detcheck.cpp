// Prints the bit patterns of the game's maths over a fixed sweep of inputs,
// one hexadecimal word per result. Two builds of this program (different
// optimisation levels) must print exactly the same text.
#include "detmath.h"
#include "game/model/gamemath.h"
#include "libzorta/gu/gu.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

namespace {

// Feeds a fixed pseudo-random input sequence through the C maths functions, the game's matrix,
// quaternion and spline routines and the gu matrix calls, and prints the raw bits of the results.
// Values reach the output through put, which prints, hashes and counts them; integer results get
// there by way of putWord. The generator's state runs on from one draw to the next, so adding,
// dropping or moving a draw changes the inputs after it. The words go to stdout, the final count
// and hash to stderr.
constexpr int kSweep = 4096;

unsigned long sCount;
unsigned long sHash = 1469598103u;

void put(float v) {
    unsigned int bits;
    memcpy(&bits, &v, sizeof bits);
    printf("%08x\n", bits);
    // unsigned long may have 64 bits, but the low 32 bits of an xor and a product depend only on
    // the low 32 bits of their operands. The mask at the final print therefore gives the same hash
    // at either width.
    sHash = (sHash ^ bits) * 16777619u;
    sCount++;
}

// Reinterprets the word and does not convert it: 1 prints as 00000001, not as 3f800000.
void putWord(s32 w) {
    float f;
    memcpy(&f, &w, sizeof f);
    put(f);
}

void putMtx(const Mtxf &m) {
    for (int i = 0; i < 16; i++) put(m.m[i / 4][i % 4]);
}

// A fixed, platform-independent input sequence (a 32-bit LCG).
struct Inputs {
    unsigned int state = 12345;
    float next(float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits of the state fit a float exactly, so the conversion does not round.
        return lo + (hi - lo) * (float)(state >> 8) / 16777216.0f;
    }
};

}  // namespace

int main() {
    Inputs in;
    for (int i = 0; i < kSweep; i++) {
        float a = in.next(-20.0f, 20.0f), b = in.next(-20.0f, 20.0f), c = in.next(-1.0f, 1.0f);
        put(sinf(a));
        put(cosf(a));
        put(tanf(a));
        put(atanf(a));
        put(atan2f(a, b));
        put(acosf(c));
        put(asinf(c));
        // The added 0.01 keeps the base above zero, also when a is 0 and the exponent is negative.
        put(powf(fabsf(a) + 0.01f, c * 4.0f));
    }
    // 256 rounds of 128 words each, 32768 in all, as many as the 4096 rounds of 8 above.
    for (int i = 0; i < kSweep / 16; i++) {
        coord3d angles = {{in.next(0, 6.3f), in.next(0, 6.3f), in.next(0, 6.3f)}};
        coord3d pos = {{in.next(-900, 900), in.next(-900, 900), in.next(-900, 900)}};
        coord3d up = {{0.0f, 1.0f, 0.0f}};
        Mtxf m, n, out;
        matrix_4x4_set_position_and_rotation_around_xyz(&pos, &angles, &m);
        matrix_4x4_set_lookat(&n, &pos, &angles, &up);
        matrix_4x4_multiply(&m, &n, &out);
        putMtx(out);
        matrix_4x4_invert(&m, &out);
        putMtx(out);
        matrix_4x4_invert_affine(&n, &out);
        putMtx(out);
        coord3d back;
        matrix_4x4_get_rotation_around_xyz(&m, &back);
        for (float v : back.f) put(v);

        quatf q1, q2, r;
        quaternion_set_rotation_around_xyzf(&angles, &q1);
        quaternion_from_matrix(&n, &q2);
        quaternion_slerp(&q1, &q2, in.next(0, 1), &r);
        put(r.w), put(r.x), put(r.y), put(r.z);
        quaternion_squad(&q1, &q2, &r, &q1, in.next(0, 1), &r);
        put(r.w), put(r.x), put(r.y), put(r.z);
        coord3d spline;
        coord3dCubicSplineInterp(&pos, &angles, &up, &back, in.next(0, 1), 0.5f, &spline);
        for (float v : spline.f) put(v);

        Mtx fx;
        matrix_4x4_set_fixed_scale(in.next(0.05f, 2.0f));
        matrix_4x4_f32_to_s32(&m, &fx);
        for (int k = 0; k < 16; k++) putWord(fx.m[k / 4][k % 4]);

        MtxF gf;
        u16 norm;
        guPerspectiveF(gf, &norm, in.next(20, 120), in.next(0.5f, 2.5f), in.next(1, 50), in.next(100, 20000), 1.0f);
        guMtxF2L(gf, &fx);
        for (int k = 0; k < 16; k++) putWord(fx.m[k / 4][k % 4]);
        putWord(norm);
        LookAt l;
        guLookAtReflectF(gf, &l, pos.x, pos.y, pos.z, angles.x, angles.y, angles.z, 0, 1, 0);
        for (int k = 0; k < 16; k++) put(gf[k / 4][k % 4]);
        guRotateF(gf, in.next(-360, 360), angles.x, angles.y, angles.z);
        for (int k = 0; k < 16; k++) put(gf[k / 4][k % 4]);
        putWord(sins((u16)(i * 977)));
    }
    fprintf(stderr, "detcheck: %lu values, hash %08lx\n", sCount, sHash & 0xFFFFFFFFu);
    return 0;
}
