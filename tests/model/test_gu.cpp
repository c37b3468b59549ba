// The console matrix routines: the sine table and its 16-bit sine and
// cosine, the fixed-point split layout, projection and view matrices.
#include <gtest/gtest.h>

#include "game/model/model.h"
#include "libzorta/gu/gu.h"

#include <math.h>

namespace {

TEST(Gu, SineTableRows) {
    struct Row {
        int i, v;
    };
    const Row rows[] = {{0, 0}, {1, 50}, {2, 100}, {4, 201}, {7, 352}, {512, 23187},
                        {1020, 32766}, {1021, 32766}, {1022, 32766}, {1023, 32767}};
    for (const Row &r : rows) EXPECT_EQ(sintable[r.i], r.v) << "row " << r.i;
    // Neighbours may be equal, as rows 1020 to 1022 are, so the check is for never falling rather
    // than always rising.
    for (int i = 1; i < GU_SINTABLE_SIZE; i++) ASSERT_GE(sintable[i], sintable[i - 1]) << "a rising quarter wave";
}

TEST(Gu, SixteenBitSineAndCosine) {
    struct Row {
        u16 x;
        s16 sin;
    };
    // One table row spans 16 angle units, and the second quarter reads the table backwards: 0x0010
    // is row 1, 0x3FF0 row 1023, and 0x4010 row 1022. The second half turn negates the value.
    const Row rows[] = {
        {0x0000, 0},      {0x4000, 32767},           {0x8000, 0},        {0xC000, -32767},
        {0x3FF0, 32767},  {0x4010, sintable[1022]},  {0x0010, 50},       {0x8010, -50},
    };
    for (const Row &r : rows) EXPECT_EQ(sins(r.x), r.sin) << std::hex << "sins(0x" << r.x << ")";
    EXPECT_EQ(coss(0), 32767);
    EXPECT_EQ(coss(0xC000), 0);   // wraps to sins(0)
    // Cosine is sine a quarter turn further on: 0x8000 + 0x4000 = 0xC000, whose sine is -32767.
    EXPECT_EQ(coss(0x8000), -32767);
}

TEST(Gu, FloatToFixedSplitsHalves) {
    MtxF mf;
    guMtxIdentF(mf);
    mf[0][0] = -0.5f;
    mf[0][1] = 1.25f;
    mf[3][2] = -3.75f;
    Mtx m;
    guMtxF2L(mf, &m);
    // Words 0 to 7 hold the integer halves, two elements to a word, and words 8 to 15 the
    // fractions in the same order.
    const u32 *w = (const u32 *)&m.m[0][0];
    // Element 0 is -0.5 = 0xFFFF8000, element 1 is 1.25 = 0x00014000.
    EXPECT_EQ(w[0], 0xFFFF0001u);
    EXPECT_EQ(w[8], 0x80004000u);
    // Element 14 (-3.75 = 0xFFFC4000) shares word 7 with element 15 (1.0).
    EXPECT_EQ(w[7], 0xFFFC0001u);
    EXPECT_EQ(w[15], 0x40000000u);

    MtxF back;
    guMtxL2F(back, &m);
    for (int r = 0; r < 4; r++) {
        // Equality is exact because every value used is a multiple of 1/65536.
        for (int c = 0; c < 4; c++) EXPECT_EQ(back[r][c], mf[r][c]);
    }
}

TEST(Gu, PerspectiveNormalisation) {
    struct Row {
        float near, far;
        u16 norm;
    };
    // The factor is 131072 / (near + far), truncated: 131072 / 2.5 = 52428.8 gives 52428. Sums up
    // to 2 give 0xFFFF, and a result of 0 is raised to 1.
    const Row rows[] = {{10.0f, 10000.0f, 13}, {1.0f, 1.0f, 0xFFFF}, {0.5f, 1.5f, 0xFFFF}, {1.0f, 1.5f, 52428},
                        {1.0f, 300000.0f, 1}};
    for (const Row &r : rows) {
        MtxF mf;
        u16 norm = 0;
        guPerspectiveF(mf, &norm, 60.0f, 4.0f / 3.0f, r.near, r.far, 1.0f);
        EXPECT_EQ(norm, r.norm) << r.near << ".." << r.far;
        EXPECT_EQ(mf[2][3], -1.0f);
        EXPECT_EQ(mf[3][3], 0.0f);
    }
    // The half angle goes through double precision: 60 degrees gives cot 30.
    MtxF mf;
    // A null pointer is allowed when the caller does not want the normalisation factor. The final
    // scale of 2 multiplies the whole matrix.
    guPerspectiveF(mf, nullptr, 60.0f, 1.0f, 10.0f, 100.0f, 2.0f);
    EXPECT_NEAR(mf[1][1], 2.0f * 1.7320508f, 1e-5f);
    EXPECT_NEAR(mf[3][2], 2.0f * 2000.0f / -90.0f, 1e-4f);
}

TEST(Gu, LookAtReflectDirections) {
    struct Row {
        float atZ;
        s8 right;
    };
    // Looking down -Z, the right axis is +X (1.0 -> 127); down +Z it is -X (-1.0 -> -128).
    const Row rows[] = {{-1.0f, 127}, {1.0f, -128}};
    for (const Row &r : rows) {
        MtxF mf;
        LookAt l;
        guLookAtReflectF(mf, &l, 0, 0, 0, 0, 0, r.atZ, 0, 1, 0);
        // Directions are scaled by 128 and capped at 127, the largest s8, which is why the two
        // signs are not symmetric.
        EXPECT_EQ(l.l[0].l.dir[0], r.right);
        EXPECT_EQ(l.l[1].l.dir[1], 127);
        EXPECT_EQ(l.l[0].l.col[1], 0);
        EXPECT_EQ(l.l[1].l.col[1], 0x80);
        EXPECT_EQ(l.l[1].l.colc[1], 0x80);
        MtxF plain;
        guLookAtF(plain, 0, 0, 0, 0, 0, r.atZ, 0, 1, 0);
        for (int i = 0; i < 4; i++) {
            // Filling in the two reflection lights must not alter the view matrix.
            for (int j = 0; j < 4; j++) EXPECT_EQ(mf[i][j], plain[i][j]);
        }
    }
}

TEST(Gu, AlignAndRotate) {
    MtxF mf;
    for (float angle : {0.0f, 30.0f, 200.0f}) {
        // An axis along Y has no horizontal part to align, so the result is the identity at each
        // angle.
        guAlignF(mf, angle, 0.0f, 1.0f, 0.0f);
        for (int r = 0; r < 4; r++) {
            for (int c = 0; c < 4; c++) EXPECT_EQ(mf[r][c], r == c ? 1.0f : 0.0f) << "angle " << angle;
        }
    }
    // Align turns Z onto -(axis).
    guAlignF(mf, 0.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(mf[2][0], -1.0f);
    // A quarter turn about Z carries X onto Y.
    guRotateF(mf, 90.0f, 0.0f, 0.0f, 2.0f);
    // The axis was given with length 2; it is normalised first, so the length does not stretch the
    // result.
    EXPECT_NEAR(mf[0][1], 1.0f, 1e-6f);
    EXPECT_NEAR(mf[0][0], 0.0f, 1e-6f);
}

TEST(Gu, OrthoAndTheWorldScaleMatrix) {
    MtxF mf;
    guOrthoF(mf, 0, 320, 0, 240, 1, 9, 2.0f);
    EXPECT_EQ(mf[0][0], 2.0f * 2.0f / 320.0f);
    EXPECT_EQ(mf[3][3], 2.0f);
    // The x offset is -(320 + 0) / 320 = -1, times the scale of 2.
    EXPECT_EQ(mf[3][0], -2.0f);

    // Fills g_GuScaleMtx, so it must run before the matrix is read back.
    set_gu_scale();
    MtxF scale;
    guMtxL2F(scale, &g_GuScaleMtx);
    // 0.1 has no exact 16.16 form, so one fixed-point unit of error is allowed.
    EXPECT_NEAR(scale[0][0], 0.1f, 1.0f / 65536.0f);
    EXPECT_NEAR(scale[2][2], 0.1f, 1.0f / 65536.0f);
    EXPECT_EQ(scale[3][3], 1.0f);
    EXPECT_EQ(scale[0][1], 0.0f);
}

}  // namespace
