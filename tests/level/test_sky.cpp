// The sky: texture scroll, plane intersections, the corner masks' polygons,
// the fill without water, snapping, and the two polygon builders' command
// streams and ring entries.
#include <gtest/gtest.h>

#include "game/core/dyn.h"
#include "game/level/fog.h"
#include "game/level/lvl.h"
#include "game/level/sky.h"
#include "game/model/texdl.h"
#include "game/player/player.h"
#include "gfx/gfx_pc.h"
#include "level/level_fixture.h"
#include "libzorta/gu/gu.h"

#include <math.h>
#include <string.h>

#include <vector>

namespace sky_test {

namespace {

const f32 kPi = 3.14159265f;

// A 320 x 240 view at the screen's top-left, 60 degrees high, with a cloud
// plane 1,000 units above the eye and a water plane 1,000 below.
class Sky : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        load(57, 1);
        savedEnv = g_CurrentEnvironment;
        savedScroll = g_SkyCloudOffset;
        savedClock = g_ClockTimer;
        skyResetForTest();
        qv_sky_reset();
        CurrentEnvironmentRecord env = {};
        env.Red = 10, env.Green = 20, env.Blue = 30;
        env.Clouds = 1;
        env.CloudRepeat = 1000.0f;
        env.CloudRed = 200.0f, env.CloudGreen = 150.0f, env.CloudBlue = 100.0f;
        env.IsWater = 1;
        env.WaterRepeat = -1000.0f;
        env.WaterImageId = 1;
        env.WaterRed = 0.0f, env.WaterGreen = 60.0f, env.WaterBlue = 120.0f;
        g_CurrentEnvironment = env;
        g_SkyCloudOffset = 0.0f;
        currentPlayerSetScreenSize(320.0f, 240.0f);
        currentPlayerSetScreenPosition(0.0f, 0.0f);
        currentPlayerSetPerspective(10.0f, 60.0f, 4.0f / 3.0f);
        currentPlayerSetCameraScale();
        u16 norm;
        guPerspectiveF(proj, &norm, 60.0f, 4.0f / 3.0f, 10.0f, 10000.0f, 1.0f);
        currentPlayerSetProjectionMatrixF(proj);
    }
    void TearDown() override {
        g_CurrentEnvironment = savedEnv;
        g_SkyCloudOffset = savedScroll;
        g_ClockTimer = savedClock;
        skyResetForTest();
        LevelTest::TearDown();
    }

    // Looks from the origin: pitch up in degrees, roll to the right.
    static void look(f32 pitchDeg, f32 rollDeg = 0.0f) {
        const f32 p = pitchDeg * kPi / 180.0f, r = rollDeg * kPi / 180.0f;
        coord3d eye = {{0.0f, 0.0f, 0.0f}};
        coord3d dir = {{0.0f, sinf(p), -cosf(p)}};
        // Up: perpendicular to the direction, turned about it by the roll.
        coord3d up0 = {{0.0f, cosf(p), sinf(p)}}, right = {{1.0f, 0.0f, 0.0f}};
        coord3d up = {{up0.x * cosf(r) + right.x * sinf(r), up0.y * cosf(r) + right.y * sinf(r),
                       up0.z * cosf(r) + right.z * sinf(r)}};
        jarnviewUpdateCameraMatrices(&eye, &dir, &up);
    }

    // The roll (10 degrees one way or the other) that puts the horizon lower
    // on the left side of the view.
    static f32 rollLeftLower(void) {
        look(0.0f, -10.0f);
        coord3d l, r;
        skyGetWorldPosFromScreenPos(0.0f, 120.0f, &l);
        skyGetWorldPosFromScreenPos(319.9f, 120.0f, &r);
        return l.y > r.y ? -10.0f : 10.0f;
    }

    static std::vector<Gfx> draw(void) {
        Gfx *start = dynGetMasterDisplayList();
        Gfx *end = skyRender(start);
        return std::vector<Gfx>(start, end);
    }

    f32 proj[4][4];

private:
    CurrentEnvironmentRecord savedEnv;
    f32 savedScroll;
    s32 savedClock;
};

bool isHint(const Gfx &g) { return g.w0 == 0xC0000000u && (g.w1 >> 16) == 0x5359u; }

// The ring entries that the list's hints name, in list order.
std::vector<QvSkyEntry> ringOf(const std::vector<Gfx> &dl) {
    std::vector<QvSkyEntry> out;
    for (const Gfx &g : dl)
        if (isHint(g)) out.push_back(s_QvSkyRingBuf[(g.w1 & 0xFFFFu) & (QV_SKY_RING_SIZE - 1)]);
    return out;
}

int countCmd(const std::vector<Gfx> &dl, u32 w0, u32 w1) {
    int n = 0;
    for (const Gfx &g : dl) n += g.w0 == w0 && g.w1 == w1;
    return n;
}

int find(const std::vector<Gfx> &dl, u32 w0, u32 w1) {
    for (size_t i = 0; i < dl.size(); i++)
        if (dl[i].w0 == w0 && dl[i].w1 == w1) return (int)i;
    return -1;
}

const u32 kWaterMode = 0x0F0A4000u, kSkyCombine = 0x55FEF97Cu;

TEST_F(Sky, ScrollWrapsOnceAt4096) {
    struct Case {
        f32 from;
        s32 ticks;
        f32 to;
    } cases[] = {{4095.0f, 3, 2.0f}, {100.0f, 5, 105.0f}, {4094.0f, 2, 4096.0f}, {0.0f, 0, 0.0f}};
    for (const Case &c : cases) {
        g_SkyCloudOffset = c.from;
        g_ClockTimer = c.ticks;
        skyTick();
        EXPECT_EQ(g_SkyCloudOffset, c.to) << c.from << " + " << c.ticks;
    }
    setEnv("QV_SKY_NOSCROLL", "");
    skyResetForTest();
    g_SkyCloudOffset = 50.0f;
    skyTick();
    EXPECT_EQ(g_SkyCloudOffset, 0.0f);
}

TEST_F(Sky, PlaneIntersectionsAndFractions) {
    look(0.0f);
    coord3d out;
    f32 f;
    // Straight up meets the cloud plane above the eye, fraction 0.
    coord3d up = {{0.0f, 100.0f, 0.0f}};
    ASSERT_EQ(skyIsScreenCornerInSky(&up, &out, &f), 1);
    EXPECT_NEAR(out.y, 1000.0f, 1e-3f);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(skyIsCornerInWater(&up, &out, &f), 0);
    // Level: nudged onto the plane, pulled back to 300,000 units, fraction 1.
    coord3d level = {{0.0f, 0.0f, -100.0f}};
    ASSERT_EQ(skyIsScreenCornerInSky(&level, &out, &f), 1);
    EXPECT_NEAR(out.z, -300000.0f, 1.0f);
    EXPECT_EQ(f, 1.0f);
    ASSERT_EQ(skyIsCornerInWater(&level, &out, &f), 1);
    EXPECT_NEAR(out.z, -300000.0f, 1.0f);
    EXPECT_LT(out.y, 0.0f);
    // Down meets only the water.
    coord3d down = {{0.0f, -100.0f, -1.0f}};
    EXPECT_EQ(skyIsScreenCornerInSky(&down, &out, &f), 0);
    ASSERT_EQ(skyIsCornerInWater(&down, &out, &f), 1);
    EXPECT_NEAR(out.y, -1000.0f, 1e-2f);
    // A direction that is no number is not in the sky.
    coord3d nan = {{0.0f, NAN, 0.0f}};
    EXPECT_EQ(skyIsScreenCornerInSky(&nan, &out, &f), 0);
}

TEST_F(Sky, WithoutCloudsTheViewIsFilled) {
    g_CurrentEnvironment.Clouds = 0;
    look(0.0f);
    std::vector<Gfx> dl = draw();
    const int l = viGetViewLeft(), t = viGetViewTop();
    const u32 r = (u32)(l + viGetViewWidth() - 1), b = (u32)(t + viGetViewHeight() - 1);
    const std::vector<Gfx> want = {
        {0xBA001402u, 0x00300000u},
        {0xC0000000u, 0x46000000u | 10u << 16 | 20u << 8 | 30u},
        dl.size() > 2 ? dl[2] : Gfx{}, // the fill colour in the output's format
        {0xF6000000u | (r << 14 & 0xFFC000u) | (b << 2 & 0xFFCu), ((u32)l << 14 & 0xFFC000u) | ((u32)t << 2 & 0xFFCu)},
        {0xE7000000u, 0},
    };
    ASSERT_EQ(dl.size(), want.size());
    EXPECT_EQ(dl[2].w0, 0xF7000000u);
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(dl[i].w0, want[i].w0) << i;
        EXPECT_EQ(dl[i].w1, want[i].w1) << i;
    }
    EXPECT_TRUE(ringOf(dl).empty());
}

TEST_F(Sky, LookingUpDrawsOneCloudQuadOnTheViewCorners) {
    look(80.0f);
    std::vector<Gfx> dl = draw();
    EXPECT_EQ(countCmd(dl, 0xB900031Du, kWaterMode), 0) << "no water";
    EXPECT_EQ(countCmd(dl, 0xFB000000u, 10u << 24 | 20u << 16 | 30u << 8 | 0xFFu), 1);
    EXPECT_EQ(countCmd(dl, 0xFC40FE81u, kSkyCombine), 1);
    std::vector<QvSkyEntry> ring = ringOf(dl);
    ASSERT_EQ(ring.size(), 2u) << "the quad as two triangles";
    // The corners, projected within a pixel of the view's edges, lie on them.
    for (const QvSkyEntry &e : ring) {
        EXPECT_EQ(e.n, 3);
        for (int i = 0; i < 3; i++) {
            EXPECT_TRUE(e.x[i] == 0.0f || e.x[i] == 320.0f) << e.x[i];
            EXPECT_TRUE(e.y[i] == 0.0f || e.y[i] == 240.0f) << e.y[i];
        }
    }
    // Every polygon is its hint and 40 word commands.
    const int hint = find(dl, 0xC0000000u, 0x53590000u | (ring[0].seq & 0xFFFFu));
    ASSERT_GE(hint, 0);
    EXPECT_EQ(dl[hint + 1].w0, 0xB4000000u);
    EXPECT_EQ(dl[hint + 1].w1 >> 24, 0xCEu);
    EXPECT_EQ(dl[hint + 40].w0, 0xB3000000u);
    EXPECT_TRUE(isHint(dl[hint + 41]));
}

TEST_F(Sky, LookingDownDrawsOnlyTheWater) {
    look(-80.0f);
    std::vector<Gfx> dl = draw();
    EXPECT_EQ(countCmd(dl, 0xB900031Du, kWaterMode), 1);
    EXPECT_EQ(countCmd(dl, 0xFC40FE81u, kSkyCombine), 0) << "no sky polygon";
    std::vector<QvSkyEntry> ring = ringOf(dl);
    ASSERT_EQ(ring.size(), 2u);
    // The water takes its tint toward the fog colour (steep: mostly tint).
    EXPECT_LT(ring[0].r[0], 20.0f);
    EXPECT_GT(ring[0].b[0], 100.0f);
}

// The horizon across both sides, lower on the left.
TEST_F(Sky, HorizonAcrossBothSidesDrawsOneSkyQuad) {
    const f32 roll = rollLeftLower();
    look(0.0f, roll);
    std::vector<Gfx> dl = draw();
    const int sky = find(dl, 0xFC40FE81u, kSkyCombine);
    ASSERT_GE(sky, 0);
    std::vector<QvSkyEntry> all = ringOf(dl);
    std::vector<QvSkyEntry> skyRing = ringOf(std::vector<Gfx>(dl.begin() + sky, dl.end()));
    ASSERT_EQ(skyRing.size(), 1u);
    const QvSkyEntry &q = skyRing[0];
    ASSERT_EQ(q.n, 4);
    // Around the quad: top-left, top-right, right horizon, left horizon.
    EXPECT_EQ(q.x[0], 0.0f);
    EXPECT_EQ(q.y[0], 0.0f);
    EXPECT_EQ(q.x[1], 320.0f);
    EXPECT_EQ(q.y[1], 0.0f);
    EXPECT_EQ(q.x[2], 320.0f);
    EXPECT_EQ(q.x[3], 0.0f);
    EXPECT_GT(q.y[3], q.y[2]) << "left horizon point lower";
    // Below the horizon, with water: two triangles; the interior horizon
    // points are raised by one pixel against the sky's.
    ASSERT_EQ(all.size(), 3u);
    const QvSkyEntry &w = all[0]; // c3 c2 left
    EXPECT_NEAR(w.y[2], q.y[3] - 1.0f, 0.1f);
    // The second half lies a quarter pixel lower.
    const QvSkyEntry &w2 = all[1]; // left right c3
    EXPECT_NEAR(w2.y[0], w.y[2] + 0.25f, 1e-3f);

    // The same view rolled the other way starts the quad at the right.
    qv_sky_reset();
    look(0.0f, -roll);
    dl = draw();
    skyRing = ringOf(std::vector<Gfx>(dl.begin() + find(dl, 0xFC40FE81u, kSkyCombine), dl.end()));
    ASSERT_EQ(skyRing.size(), 1u);
    EXPECT_EQ(skyRing[0].x[0], 320.0f);
    EXPECT_EQ(skyRing[0].x[1], 0.0f);
}

TEST_F(Sky, RightHorizonWithinAPixelOfTheTopDrawsOneTriangle) {
    // Pitch found by bisection so that the top-right corner's direction is
    // just above level: the right horizon point lies within a pixel of the top.
    const f32 roll = rollLeftLower();
    f32 lo = -30.0f, hi = 30.0f;
    for (int i = 0; i < 40; i++) {
        f32 mid = (lo + hi) / 2.0f;
        look(mid, roll);
        coord3d d;
        skyGetWorldPosFromScreenPos(319.9f, 0.0f, &d);
        (d.y < 0.0f ? lo : hi) = mid;
    }
    look(hi, roll);
    coord3d d;
    skyGetWorldPosFromScreenPos(319.9f, 0.0f, &d);
    ASSERT_GE(d.y, 0.0f);
    ASSERT_LT(d.y, 0.2f);
    std::vector<Gfx> dl = draw();
    const int sky = find(dl, 0xFC40FE81u, kSkyCombine);
    ASSERT_GE(sky, 0);
    std::vector<QvSkyEntry> skyRing = ringOf(std::vector<Gfx>(dl.begin() + sky, dl.end()));
    ASSERT_EQ(skyRing.size(), 1u);
    EXPECT_EQ(skyRing[0].n, 3);
}

TEST_F(Sky, WithoutWaterTheBelowHorizonBoxIsFilled) {
    g_CurrentEnvironment.IsWater = 0;
    look(0.0f, rollLeftLower());
    std::vector<Gfx> dl = draw();
    EXPECT_EQ(countCmd(dl, 0xB900031Du, kWaterMode), 0);
    const int at = find(dl, 0xBA001301u, 0);
    ASSERT_GE(at, 3);
    EXPECT_EQ(dl[at - 3].w0, 0xE7000000u);
    EXPECT_EQ(dl[at - 2].w1, 0x00300000u);
    EXPECT_EQ(dl[at - 1].w0, 0xB900031Du);
    EXPECT_EQ(dl[at - 1].w1, 0u);
    EXPECT_EQ(dl[at + 1].w0, 0x3AFFFF8Fu);
    EXPECT_EQ(dl[at + 1].w1, 0x40u);
    const Gfx rect = dl[at + 2];
    ASSERT_EQ(rect.w0 >> 24, 0xF6u);
    EXPECT_EQ((rect.w0 >> 14) & 0x3FFu, 319u) << "right edge";
    EXPECT_EQ((rect.w0 >> 2) & 0x3FFu, 239u) << "bottom edge";
    EXPECT_EQ((rect.w1 >> 14) & 0x3FFu, 0u) << "left edge";
    // The top is the higher horizon point, raised a pixel, in whole pixels.
    std::vector<QvSkyEntry> ring = ringOf(dl);
    ASSERT_EQ(ring.size(), 1u) << "only the sky quad";
    EXPECT_NEAR((f32)((rect.w1 >> 2) & 0x3FFu), ring[0].y[2] - 1.0f, 1.0f);
    EXPECT_EQ(dl[at + 3].w1, 0u);
    EXPECT_EQ(dl[at + 4].w0, 0xE7000000u);
    EXPECT_EQ(dl[at + 5].w0, 0xBA001301u);
    EXPECT_EQ(dl[at + 5].w1, 0x00080000u);
}

TEST_F(Sky, ProbePrintsTheViewCentre) {
    setEnv("QV_SKY_PROBE", "1");
    skyResetForTest();
    look(80.0f);
    std::string out = captured(1, [] {
        for (int i = 0; i < 62; i++) draw();
    });
    EXPECT_EQ(out.find("skyprobe: fovy="), 0u) << out;
    EXPECT_NE(out.find("scroll=0.0"), std::string::npos);
    // The first and the 62nd drawing print.
    EXPECT_NE(out.find("skyprobe: fovy=", 1), std::string::npos);
    look(-80.0f);
    out = captured(1, [] {
        for (int i = 0; i < 61; i++) draw();
    });
    EXPECT_NE(out.find("ctr=BELOW-HORIZON"), std::string::npos) << out;
}

// --- The polygon builders ----------------------------------------------------------------

SkyRelated38 vtx(f32 x, f32 y, f32 s = 0.0f, f32 t = 0.0f) {
    SkyRelated38 v = {};
    v.unk28 = x, v.unk2c = y;
    v.unk20 = s, v.unk24 = t;
    v.unk0c = 1.0f, v.unk34 = 1.0f;
    v.r = v.g = v.b = v.a = 255.0f;
    return v;
}

class SkyPoly : public Sky {
protected:
    Gfx buf[64];
    // The RDP word i of the polygon written at buf.
    u32 word(int i) const { return buf[1 + i].w1; }
};

TEST_F(SkyPoly, CornersLessThanAQuarterPixelApartWriteNothing) {
    struct Case {
        f32 apart;
        size_t cmds;
    } cases[] = {{0.9f, 0}, {1.0f, 41}};
    for (const Case &c : cases) {
        SkyRelated38 p = vtx(400, 400), q = vtx(400 + c.apart, 400), r = vtx(400, 800);
        EXPECT_EQ(skyRenderTri(buf, &p, &q, &r, 130.0f, 1) - buf, (ptrdiff_t)c.cmds) << c.apart;
    }
    // Three corners on a line have no area.
    SkyRelated38 a = vtx(0, 0), b = vtx(40, 40), c = vtx(80, 80);
    EXPECT_EQ(skyRenderTri(buf, &a, &b, &c, 130.0f, 1), buf);
}

TEST_F(SkyPoly, TriangleEdgesAndRingEntry) {
    SkyRelated38 p = vtx(100, 40, 3.0f, 4.0f), q = vtx(300, 200), r = vtx(60, 400);
    p.r = 10.0f;
    ASSERT_EQ(skyRenderTri(buf, &p, &q, &r, 130.0f, 1) - buf, 41);
    ASSERT_TRUE(isHint(buf[0]));
    const QvSkyEntry &e = s_QvSkyRingBuf[(buf[0].w1 & 0xFFFFu) & (QV_SKY_RING_SIZE - 1)];
    EXPECT_EQ(e.seq, buf[0].w1 & 0xFFFFu);
    EXPECT_EQ(e.n, 3);
    EXPECT_EQ(e.x[0], 25.0f);
    EXPECT_EQ(e.y[0], 10.0f);
    EXPECT_EQ(e.x[2], 15.0f);
    EXPECT_EQ(e.r[0], 10.0f);
    EXPECT_EQ(e.sw[0], 3.0f); // s times inverse w
    // The top vertex on a pixel row: f = 0, so XH = XM = its x (25 pixels).
    EXPECT_EQ(word(0) >> 24, 0xCEu);
    EXPECT_EQ(word(0) & 0x3FFFu, 400u) << "YL";
    EXPECT_EQ(word(1), 200u << 16 | 40u) << "YM, YH";
    EXPECT_EQ(word(4), 25u << 16);
    EXPECT_EQ(word(6), 25u << 16);
    EXPECT_EQ(word(2), 75u << 16) << "XL: the middle vertex";
    for (int i = 0; i < 40; i++) EXPECT_EQ(buf[1 + i].w0, i == 39 ? 0xB3000000u : (i & 1) ? 0xB2000000u : 0xB4000000u);
    // The major edge (top to bottom) on the left: left-major; with the
    // middle vertex on the left instead, not.
    EXPECT_EQ((word(0) >> 23) & 1u, 1u);
    SkyRelated38 q2 = vtx(-100, 200);
    skyRenderTri(buf, &p, &q2, &r, 130.0f, 1);
    EXPECT_EQ((word(0) >> 23) & 1u, 0u);
}

TEST_F(SkyPoly, SlopesClampAndUntexturedIsEdgesOnly) {
    struct Case {
        f32 hx, lx;
        u32 dxhdy;
    } cases[] = {{0.0f, 5000.0f, 0x07550000u}, {5000.0f, 0.0f, 0xF8AA0000u}};
    for (const Case &c : cases) {
        SkyRelated38 h = vtx(c.hx, 0), m = vtx(100, 0.5f), l = vtx(c.lx, 1);
        ASSERT_EQ(skyRenderTri(buf, &h, &m, &l, 130.0f, 1) - buf, 41);
        EXPECT_EQ(word(5), c.dxhdy);
    }
    SkyRelated38 p = vtx(100, 40), q = vtx(300, 200), r = vtx(60, 400);
    ASSERT_EQ(skyRenderTri(buf, &p, &q, &r, 130.0f, 0) - buf, 9);
    EXPECT_EQ(word(0) >> 24, 0xC8u);
    EXPECT_EQ(buf[8].w0, 0xB2000000u);
}

TEST_F(SkyPoly, TextureRangeHalvesAtTwiceTheLimit) {
    // S is 32,768 or 16,384 at M and 0 elsewhere; with wn = 1 the S term is
    // twice that (the x gradient counts double).
    struct Case {
        f32 sAtM;
        u32 wInt;
    } cases[] = {{32768.0f, 16383u}, {16384.0f, 32767u}};
    for (const Case &c : cases) {
        SkyRelated38 h = vtx(0, 0), m = vtx(8, 400, c.sAtM), l = vtx(0, 400);
        ASSERT_EQ(skyRenderTri(buf, &h, &m, &l, 131072.0f, 1) - buf, 41);
        const int tex = 8 + 16;
        EXPECT_EQ(word(tex + 2) >> 16, 8192u) << "DsDx int, " << c.sAtM;
        EXPECT_EQ(word(tex + 1) >> 16, c.wInt) << "W int, " << c.sAtM;
    }
}

TEST_F(SkyPoly, QuadLowEdgeOnOneRow) {
    struct Case {
        f32 x0, x1;
        u32 flag, slope;
    } cases[] = {{0.0f, 1280.0f, 1u, 0xF8AA0000u}, {1280.0f, 0.0f, 0u, 0x07550000u}};
    for (const Case &c : cases) {
        SkyRelated38 q0 = vtx(c.x0, 0), q1 = vtx(c.x1, 0), q2 = vtx(c.x0, 400), q3 = vtx(c.x1, 399.5f);
        ASSERT_EQ(skyRenderFull(buf, &q0, &q1, &q2, &q3, 130.0f) - buf, 41);
        EXPECT_EQ((word(0) >> 23) & 1u, c.flag);
        EXPECT_EQ(word(3), c.slope);
        EXPECT_EQ(word(5), 0u) << "the view's border is upright";
        const QvSkyEntry &e = s_QvSkyRingBuf[(buf[0].w1 & 0xFFFFu) & (QV_SKY_RING_SIZE - 1)];
        EXPECT_EQ(e.n, 4);
        EXPECT_EQ(e.y[2], 399.5f / 4.0f) << "around the quad: q3 third";
    }
    SkyRelated38 a = vtx(0, 0), b = vtx(1280, 0), c2 = vtx(0, 0.5f), d = vtx(1280, 400);
    EXPECT_EQ(skyRenderFull(buf, &a, &b, &c2, &d, 130.0f), buf) << "two corners together";
}

} // namespace

} // namespace sky_test
