// The game's maths: the table-driven inverse trigonometry, matrices, fixed
// point, quaternions and splines, as cases with known answers and as
// identities over a seeded sweep of rotations.
#include <gtest/gtest.h>

#include "detmath.h"
#include "game/model/gamemath.h"
#include "random.h"

#include <math.h>

namespace gamemath_test {

namespace {

// These are the nearest floats, so an angle computed in float can be compared exactly where a
// tolerance of 0 is used.
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

// The angle of a 16-bit half-turn unit count, as acosf computes it.
float halfTurnUnits(int v) { return (float)v * kPi / 65535.0f; }

// Covers exact entries, values between entries and both ends, so a wrong shift, offset or table
// choice fails on a row of its own.
TEST(GameMath, InverseCosineTablesAndSteps) {
    struct Row {
        s16 x;
        u16 acos;
    };
    // The interpolation shifts drop their remainder: 59 x 16 >> 5 is 29, not 29.5, which makes
    // 7385. A negative input gives 65535 minus the result for its positive twin, so -512 gives
    // 33093.
    const Row rows[] = {
        {0, 32768},       // table_1 entry 0
        {512, 32442},     // table_1 entry 1
        {768, 32279},     // halfway between entries 1 and 2: 32442 - (326 x 256 >> 9)
        {30720, 7414},    // first row of table_2
        {30736, 7385},    // 7414 - (59 x 16 >> 5)
        {32735, 934},     // last step of table_2: 1304 - (382 x 31 >> 5)
        {32740, 860},     // table_3 with steps of 8: 922 - (124 x 4 >> 3)
        {32767, 58},      // the table's value for +1
        {-32767, 65477},  // 65535 - 58
        {-512, 65535 - 32442},
    };
    for (const Row &r : rows) EXPECT_EQ(acosS16(r.x), r.acos) << "acosS16(" << r.x << ")";
    // The arcsine comes out as 32767 minus the arccosine and inherits its offset at the ends: for
    // -32767 that is 32767 - 65477 = -32710, the same as 58 - 32768.
    EXPECT_EQ(asinS16(32767), 32767 - 58);
    EXPECT_EQ(asinS16(-32767), 58 - 32768);
    EXPECT_EQ(asinS16(0), -1);  // 32767 - 32768
}

TEST(GameMath, AcosfAndAsinfClampAndScale) {
    struct Row {
        float c;
        int units;
    };
    // Inputs beyond 1 or -1 must give the same count as the end they passed, and NaN must give the
    // count for 0 rather than index a table.
    const Row rows[] = {{1.0f, 58}, {2.0f, 58}, {-1.0f, 65477}, {-7.0f, 65477}, {0.0f, 32768}, {NAN, 32768}};
    // Exact equality relies on halfTurnUnits multiplying before it divides, in float. Regrouping
    // the expression could change the last bit and fail these rows.
    for (const Row &r : rows) EXPECT_EQ(acosf(r.c), halfTurnUnits(r.units)) << "acosf(" << r.c << ")";
    // The ends stay 58 units short of 0 and of pi: 58 x pi / 65535 = 0.00278. Code that compares
    // an angle with exactly 0 or pi must allow for that.
    EXPECT_NEAR(acosf(1.0f), 0.00278f, 1e-5f);
    EXPECT_NEAR(acosf(-1.0f), 3.13881f, 1e-5f);
    EXPECT_EQ(asinf(1.0f), halfTurnUnits(32767 - 58));
    EXPECT_EQ(asinf(-1.0f), halfTurnUnits(58 - 32768));
}

TEST(GameMath, Atan2fQuadrantsAndRange) {
    struct Row {
        float y, x, want, tol;
    };
    // Axis directions and the zero vector must be exact, hence tolerance 0; the diagonals may be
    // off by 1e-3. Angles run from 0 up to a full turn, so straight down is 3 pi / 2, not -pi / 2.
    const Row rows[] = {
        {0.0f, 1.0f, 0.0f, 0.0f},   {0.0f, 0.0f, 0.0f, 0.0f},          {0.0f, -1.0f, kPi, 0.0f},
        {1.0f, 0.0f, kPi / 2, 0.0f}, {-1.0f, 0.0f, 3 * kPi / 2, 0.0f}, {-1.0f, -1.0f, 3.927f, 1e-3f},
        {1.0f, 1.0f, kPi / 4, 1e-3f}, {1.0f, -1.0f, 3 * kPi / 4, 1e-3f}, {-1.0f, 1.0f, 7 * kPi / 4, 1e-3f},
    };
    for (const Row &r : rows) EXPECT_NEAR(atan2f(r.y, r.x), r.want, r.tol) << "atan2f(" << r.y << ", " << r.x << ")";

    // A fixed seed repeats the same 2,000 directions on every run, so a failure can be reproduced.
    u64 state = 0x5EED;
    for (int i = 0; i < 2000; i++) {
        // The remainder is 0 to 2000, which gives whole numbers from -1000 to 1000. Zero is among
        // them, so the sweep can also land on an axis.
        float y = (float)(s32)(randomGetNextFrom(&state) % 2001) - 1000.0f;
        float x = (float)(s32)(randomGetNextFrom(&state) % 2001) - 1000.0f;
        float a = atan2f(y, x);
        ASSERT_GE(a, 0.0f) << y << ", " << x;
        // The upper bound is strict: a tiny negative angle that rounds up to a full turn must not
        // come back as 2 pi.
        ASSERT_LT(a, kTwoPi) << y << ", " << x;
        // The same direction within the tables' precision, which is coarsest
        // next to the axes (about 0.006 rad).
        if (x != 0.0f || y != 0.0f) {
            // The library's double result lies between -pi and pi, so negative angles gain a full
            // turn to match the game's range.
            double want = atan2((double)y, (double)x);
            if (want < 0) want += 2 * M_PI;
            double d = fabs((double)a - want);
            // Measures the shorter way round: 6.282 against 0.001 differs by about 0.002, not
            // 6.281.
            if (d > M_PI) d = 2 * M_PI - d;
            ASSERT_LT(d, 8e-3) << y << ", " << x;
        }
    }
}

TEST(GameMath, CeilingAndFloor) {
    // A plain cast truncates -0.5 to 0 for both functions. Floor has to step down to -1, while
    // ceiling must not step up to 1.
    EXPECT_EQ(ceilFloatToInt(-0.5f), 0);
    EXPECT_EQ(floorFloatToInt(-0.5f), -1);
    EXPECT_EQ(ceilFloat(2.0f), 2.0f);
    EXPECT_EQ(ceilFloat(2.25f), 3.0f);
    EXPECT_EQ(floorFloat(-2.25f), -3.0f);
    EXPECT_EQ(floorFloat(-2.0f), -2.0f);
    EXPECT_EQ(ceilFloatToInt(7.5f), 8);
    EXPECT_EQ(floorFloatToInt(7.5f), 7);
    // 1e10 does not fit a 32-bit integer, so a floor that always went through an int would fail
    // here.
    EXPECT_EQ(floorFloat(1e10f), 1e10f);  // already whole
}

TEST(GameMath, GimbalBranchTakesXAsZero) {
    // A quarter turn about Y puts the X axis onto -Z: rows 1 and 2 lose their Z.
    Mtxf m;
    matrix_4x4_set_rotation_around_y(kPi / 2, &m);
    coord3d angles;
    matrix_4x4_get_rotation_around_xyz(&m, &angles);
    // At this pole the X and Z turns share one axis and only their combination can be recovered,
    // so the getter settles on X = 0.
    EXPECT_EQ(angles.x, 0.0f);
    EXPECT_NEAR(angles.y, kPi / 2, 2e-3f);
}

TEST(GameMath, DepthScale) {
    // The expected values fit 131072 / (near + far), truncated and kept within 1 to 0xFFFF: 131072
    // / 2 = 65536 is one too many for a u16, and 131072 / 10010 = 13.09 gives 13.
    EXPECT_EQ(matrix_4x4_calc_depth_scale(1.0f, 1.0f), 0xFFFF);
    EXPECT_EQ(matrix_4x4_calc_depth_scale(10.0f, 10000.0f), 13);
    EXPECT_EQ(matrix_4x4_calc_depth_scale(1.0f, 200000.0f), 1);  // 0 becomes 1
    u16 depth = 0;
    Mtxf p;
    matrix_4x4_set_projection(&p, &depth, kPi / 3, 4.0f / 3.0f, 10.0f, 10000.0f, 1.0f);
    EXPECT_EQ(depth, 13);
    // Here the game's projection differs from guPerspectiveF, which puts -1 in this element: the
    // value is larger by the fixed-point unit, 65536.
    EXPECT_EQ(p.m[2][3], -65536.0f);
    EXPECT_EQ(p.m[3][3], 0.0f);
}

TEST(GameMath, FixedPointWorldScale) {
    Mtxf m;
    matrix_4x4_set_identity(&m);
    m.m[3][0] = 10.0f;
    // The scale is global state read by the later conversion, so it has to be set before
    // matrix_4x4_f32_to_s32 runs.
    matrix_4x4_set_fixed_scale(0.1f);
    Mtx fx;
    matrix_4x4_f32_to_s32(&m, &fx);
    s32 words[16];
    matrix_4x4_unpack_s32(&fx, words);
    EXPECT_EQ(words[12], 65536);  // 10 x 0.1 = 1.0
    EXPECT_EQ(words[15], 65536);  // column 3 keeps the unit scale
    // 65536 x 0.1 = 6553.6, and the fraction is dropped, not rounded.
    EXPECT_EQ(words[0], 6553);    // 1.0 x 0.1, truncated

    // One-level push: a second push forgets the first saved value.
    matrix_4x4_push_unit_fixed_scale();
    EXPECT_EQ(g_FixedPointScale[0], 65536.0f);
    matrix_4x4_pop_fixed_scale();
    EXPECT_EQ(g_FixedPointScale[0], 65536.0f * 0.1f);
    matrix_4x4_push_unit_fixed_scale();
    matrix_4x4_push_unit_fixed_scale();
    // The second push saved the unit scale already in force, so this pop brings back 65536 and the
    // 0.1 scale is lost. Pushes must therefore not be nested.
    matrix_4x4_pop_fixed_scale();
    EXPECT_EQ(g_FixedPointScale[0], 65536.0f);
    // The scale outlives the test; other conversions in the same process would inherit 0.1 or
    // whatever was left here.
    matrix_4x4_set_fixed_scale(1.0f);
}

TEST(GameMath, ProductTransformsByRhsThenLhs) {
    Mtxf a, b, ab;
    coord3d move = {{1.0f, 2.0f, 3.0f}};
    matrix_4x4_set_rotation_around_z(kPi / 2, &a);
    matrix_4x4_set_identity_and_position(&move, &b);
    // The right operand acts first: b moves (1, 0, 0) to (2, 2, 3), then a turns that point about
    // Z. In the other order the translation itself would not be turned.
    matrix_4x4_multiply(&a, &b, &ab);
    coord3d p = {{1.0f, 0.0f, 0.0f}}, viaB, viaBoth, viaProduct;
    matrix_4x4_transform_vector(&b, &p, &viaB);
    matrix_4x4_transform_vector(&a, &viaB, &viaBoth);
    matrix_4x4_transform_vector(&ab, &p, &viaProduct);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(viaProduct.f[i], viaBoth.f[i], 1e-5f);
    Mtxf homo;
    matrix_4x4_multiply_homogeneous(&a, &b, &homo);
    for (int r = 0; r < 4; r++) {
        // Only the first three columns are compared; the last column of the homogeneous product is
        // not checked here.
        for (int c = 0; c < 3; c++) EXPECT_EQ(homo.m[r][c], ab.m[r][c]);
    }
}

TEST(GameMath, LookAtAndBasisAreTransposes) {
    // The eye is off the origin so that the translation matters, and up is not parallel to the
    // line of sight, which would leave the right axis undefined.
    coord3d eye = {{5.0f, 1.0f, -2.0f}}, target = {{0.0f, 3.0f, 4.0f}}, up = {{0.0f, 1.0f, 0.0f}};
    Mtxf view, object, product;
    matrix_4x4_set_lookat_target(&view, &eye, &target, &up);
    matrix_4x4_set_basis_and_position_target(&object, &eye, &target, &up);
    // The camera-to-world matrix undoes the view: their product is the identity.
    matrix_4x4_multiply(&view, &object, &product);
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f) << r << "," << c;
    }
    // The eye lands on the origin, the target straight ahead on -Z.
    coord3d p;
    matrix_4x4_transform_vector(&view, &target, &p);
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    // The offset from eye to target is (-5, 2, 6), so a view that keeps lengths puts the target
    // near z = -8.06. Only the sign is checked.
    EXPECT_LT(p.z, 0.0f);
}

TEST(GameMath, AxisAngleIsTheTransposeOfTheConsoleAlign) {
    Mtxf game;
    MtxF gu;
    matrix_4x4_set_rotation_axis_angle(&game, 0.7f, 0.3f, 0.4f, -0.5f);
    // guAlignF takes degrees and the game's function radians, hence the factor 180 / pi.
    guAlignF(gu, 0.7f * 57.295776f, 0.3f, 0.4f, -0.5f);
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) EXPECT_NEAR(game.m[r][c], gu[c][r], 1e-6f) << r << "," << c;
    }
}

// Seeded random rotations and translations for the identities below.
struct Sweep {
    // Each test makes its own Sweep and starts from this seed, so the sample number in a failure
    // message identifies the same values on the next run.
    u64 state = 0xC0FFEE;
    // The remainder runs from 0 to 100000, so both lo and hi can be returned. Each call advances
    // the state, and adding a draw changes the values after it.
    float next(float lo, float hi) { return lo + (hi - lo) * (float)(randomGetNextFrom(&state) % 100001) / 100000.0f; }
};

TEST(GameMath, EulerAndQuaternionRoundTrips) {
    Sweep s;
    for (int i = 0; i < 300; i++) {
        // Y inside (-pi/2, pi/2) away from the poles, so the angles are unique.
        coord3d angles = {{s.next(0.0f, kTwoPi - 0.01f), s.next(-1.4f, 1.4f), s.next(0.0f, kTwoPi - 0.01f)}};
        Mtxf m;
        matrix_4x4_set_rotation_around_xyz(&angles, &m);
        coord3d back;
        matrix_4x4_get_rotation_around_xyz(&m, &back);
        // The getter returns angles from 0 to a full turn, so a negative Y is expected one turn
        // higher: -1.4 comes back as about 4.883.
        float wantY = angles.y < 0.0f ? angles.y + kTwoPi : angles.y;
        const float want[3] = {angles.x, wantY, angles.z};
        for (int k = 0; k < 3; k++) {
            float d = fabsf(back.f[k] - want[k]);
            if (d > kPi) d = kTwoPi - d;
            ASSERT_LT(d, 5e-3f) << "sample " << i << " axis " << k;
        }

        quatf q, q2;
        quaternion_set_rotation_around_xyzf(&angles, &q);
        Mtxf qm;
        // The quaternion path must build the same rotation as the direct Euler path, which ties
        // the two angle orders together.
        quaternion_to_matrix(&q, &qm);
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 3; c++) ASSERT_NEAR(qm.m[r][c], m.m[r][c], 5e-5f) << "sample " << i;
        }
        // From the matrix back to the quaternion. The game's formula takes the
        // trace branch whenever the trace is positive and loses its digits
        // when the trace is barely so (w near 0): such samples are left out.
        if (fabsf(q.w) < 0.05f) continue;
        quaternion_from_matrix(&qm, &q2);
        // q and -q are the same rotation, and the conversion may return either. A negative dot
        // product means the opposite sign, which is undone before comparing.
        float sign = (q.w * q2.w + q.x * q2.x + q.y * q2.y + q.z * q2.z) < 0.0f ? -1.0f : 1.0f;
        ASSERT_NEAR(q2.w * sign, q.w, 1e-3f);
        ASSERT_NEAR(q2.x * sign, q.x, 1e-3f);
        ASSERT_NEAR(q2.y * sign, q.y, 1e-3f);
        ASSERT_NEAR(q2.z * sign, q.z, 1e-3f);
    }
}

TEST(GameMath, InversesUndoTheMatrix) {
    Sweep s;
    for (int i = 0; i < 200; i++) {
        // Braced initialisers are evaluated left to right, so the draws reach x, y and z in a
        // fixed order.
        coord3d angles = {{s.next(0, kTwoPi), s.next(0, kTwoPi), s.next(0, kTwoPi)}};
        coord3d pos = {{s.next(-500, 500), s.next(-500, 500), s.next(-500, 500)}};
        Mtxf m, inv[3], id;
        matrix_4x4_set_position_and_rotation_around_xyz(&pos, &angles, &m);
        // With a scale the transpose is no longer the inverse: at scale 2 it would leave 4 on the
        // diagonal instead of 1.
        matrix_scalar_multiply_2(s.next(0.5f, 2.0f), &m);  // uniform scale
        matrix_4x4_invert_affine(&m, &inv[0]);
        matrix_4x4_invert(&m, &inv[1]);
        matrix_4x4_set_inverse_rotation_and_translation(&m, &inv[2]);
        // All three inversion routines have to pass the same check on this kind of matrix.
        for (const Mtxf &v : inv) {
            matrix_4x4_multiply(&v, &m, &id);
            for (int r = 0; r < 4; r++) {
                for (int c = 0; c < 4; c++)
                    ASSERT_NEAR(id.m[r][c], r == c ? 1.0f : 0.0f, 1e-3f) << "sample " << i << " " << r << "," << c;
            }
        }
        // Scaling the 3 x 3 part by 2 gives a determinant of 8, and its inverse 1/8.
        EXPECT_NEAR(matrix_4x4_determinant(&inv[1]) * matrix_4x4_determinant(&m), 1.0f, 1e-3f);
    }
}

TEST(GameMath, FixedPointRoundTrips) {
    Sweep s;
    for (int i = 0; i < 200; i++) {
        Mtxf m, back;
        // A signed 16.16 number holds about -32768 to 32767, so values within 1000 cannot
        // overflow.
        for (int k = 0; k < 16; k++) m.m[k / 4][k % 4] = s.next(-1000.0f, 1000.0f);
        s32 words[16], again[16];
        matrix_4x4_f32_to_fixed(&m, words);
        Mtx packed;
        matrix_4x4_pack_s32(words, &packed);
        matrix_4x4_unpack_s32(&packed, again);
        // Packing only rearranges the halves of each word, so the round trip must be exact.
        for (int k = 0; k < 16; k++) ASSERT_EQ(again[k], words[k]);

        matrix_4x4_set_fixed_scale(0.25f);
        matrix_4x4_f32_to_s32(&m, &packed);
        matrix_4x4_s32_to_f32(&packed, &back);
        for (int k = 0; k < 16; k++) {
            // One unit of the element's scale at most, toward zero.
            float unit = (k % 4 == 3) ? 1.0f / 65536.0f : 1.0f / (65536.0f * 0.25f);
            // At scale 0.25 one fixed-point unit is worth 1/16384 in the first three columns, four
            // times as coarse as in the unscaled last column.
            ASSERT_NEAR(back.m[k / 4][k % 4], m.m[k / 4][k % 4], unit) << "element " << k;
        }
        matrix_4x4_set_fixed_scale(1.0f);
    }
}

TEST(GameMath, SplinesMeetTheirKeys) {
    // At either end of the segment the outer keys 5 and 9 must have no influence.
    EXPECT_EQ(scalarCatmullRomInterp(5.0f, 1.0f, 2.0f, 9.0f, 0.0f), 1.0f);
    EXPECT_EQ(scalarCatmullRomInterp(5.0f, 1.0f, 2.0f, 9.0f, 1.0f), 2.0f);
    EXPECT_EQ(scalarCubicHermiteInterp(3.0f, 7.0f, 1.0f, 1.0f, 0.0f), 3.0f);
    EXPECT_EQ(scalarCubicHermiteInterp(3.0f, 7.0f, 1.0f, 1.0f, 1.0f), 7.0f);
    coord3d p[4] = {{{0, 0, 0}}, {{1, 2, 3}}, {{4, 5, 6}}, {{9, 9, 9}}}, cr, cs, lerp;
    for (float t : {0.1f, 0.5f, 0.8f}) {
        coord3dCatmullRomInterp(&p[0], &p[1], &p[2], &p[3], t, &cr);
        coord3dCubicSplineInterp(&p[0], &p[1], &p[2], &p[3], t, 0.5f, &cs);
        for (int i = 0; i < 3; i++) EXPECT_NEAR(cs.f[i], cr.f[i], 1e-5f) << "tension 0.5 is Catmull-Rom";
    }
    // The function returns its destination pointer, so calls can be chained.
    EXPECT_EQ(vec3Lerp(&p[1], &p[2], 0.5f, &lerp), &lerp);
    EXPECT_EQ(lerp.y, 3.5f);
}

TEST(GameMath, SlerpAndSquadStayBetweenTheKeys) {
    quatf a, b, r;
    quaternion_set_rotation_around_y(0.2f, &a);
    quaternion_set_rotation_around_y(1.4f, &b);
    quaternion_slerp(&a, &b, 0.0f, &r);
    EXPECT_NEAR(r.w, a.w, 1e-3f);
    quaternion_slerp(&a, &b, 1.0f, &r);
    EXPECT_NEAR(r.y, b.y, 1e-3f);
    quaternion_slerp(&a, &b, 0.5f, &r);
    quatf mid;
    quaternion_set_rotation_around_y(0.8f, &mid);
    EXPECT_NEAR(r.w, mid.w, 2e-3f);
    EXPECT_NEAR(r.y, mid.y, 2e-3f);

    // Parallel keys blend linearly, opposite ones subtract.
    quaternion_slerp(&a, &a, 0.25f, &r);
    EXPECT_NEAR(r.w, a.w, 1e-6f);
    quatf neg = {-a.w, -a.x, -a.y, -a.z};
    // The negated key is the same rotation. Subtracting gives 0.75a + 0.25a = a, where adding
    // would shrink the result to 0.5a.
    quaternion_slerp(&a, &neg, 0.25f, &r);
    EXPECT_NEAR(r.w, a.w, 1e-6f);

    quatf q[4];
    for (int i = 0; i < 4; i++) quaternion_set_rotation_around_z(0.3f * (float)i, &q[i]);
    // The segment runs from q[1] at 0.3 to q[2] at 0.6. With evenly spaced keys its middle is
    // 0.45.
    quaternion_squad(&q[0], &q[1], &q[2], &q[3], 0.5f, &r);
    quatf half;
    quaternion_set_rotation_around_z(0.45f, &half);
    EXPECT_NEAR(r.w, half.w, 2e-3f);
    EXPECT_NEAR(r.z, half.z, 2e-3f);
    // Half of b's turn of 1.4 is 0.7.
    quaternion_slerp_from_identity(&b, 0.5f, &r);
    quatf halfB;
    quaternion_set_rotation_around_y(0.7f, &halfB);
    EXPECT_NEAR(r.w, halfB.w, 2e-3f);
    EXPECT_NEAR(r.y, halfB.y, 2e-3f);
}

}  // namespace

} // namespace gamemath_test
