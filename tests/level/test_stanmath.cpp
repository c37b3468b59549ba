// Intersection maths: the collinear rules, the touching thresholds, the
// fraction's edge values, the moving circle and the ray-triangle test.
#include <gtest/gtest.h>

#include "game/level/stanmath.h"

namespace stanmath_test {

namespace {

// The segments run from s1 to e1 and from s2 to e2 in the x-z plane. Each row carries two
// expectations because the two functions disagree about contact: a touch or a collinear overlap
// counts for doSegmentsIntersect but is no proper crossing.
struct SegCase {
    const char *what;
    f32 s1x, s1z, e1x, e1z, s2x, s2z, e2x, e2z;
    bool intersect; // doSegmentsIntersect (threshold 1)
    bool proper;    // stanSegmentCrossesEdge with threshold 0
};

// The collinear disjoint row leaves a gap of exactly 1 (x 10 to 11) and the parallel row lies 1
// apart, so both pin that a unit gap is still no intersection.
const SegCase kSegCases[] = {
    {"proper crossing", 0, 0, 10, 10, 0, 10, 10, 0, true, true},
    {"shared end point", 0, 0, 10, 0, 10, 0, 10, 10, true, false},
    {"end point on the other segment", 0, 0, 10, 0, 5, 0, 5, 10, true, false},
    {"collinear overlap", 0, 0, 10, 0, 5, 0, 15, 0, true, false},
    {"collinear disjoint", 0, 0, 10, 0, 11, 0, 20, 0, false, false},
    {"collinear disjoint behind", 5, 0, 10, 0, -5, 0, 0, 0, false, false},
    {"parallel", 0, 0, 10, 0, 0, 1, 10, 1, false, false},
    {"apart", 0, 0, 1, 1, 5, 0, 6, -1, false, false},
};

TEST(StanMath, SegmentCrossingTable) {
    for (const SegCase &c : kSegCases) {
        EXPECT_EQ(doSegmentsIntersect(c.s1x, c.s1z, c.e1x, c.e1z, c.s2x, c.s2z, c.e2x, c.e2z), c.intersect) << c.what;
        EXPECT_EQ(stanSegmentCrossesEdge(c.s1x, c.s1z, c.e1x, c.e1z, c.s2x, c.s2z, c.e2x, c.e2z, 0), c.proper)
            << c.what;
        // Swapping the segments never changes the answer.
        EXPECT_EQ(doSegmentsIntersect(c.s2x, c.s2z, c.e2x, c.e2z, c.s1x, c.s1z, c.e1x, c.e1z), c.intersect) << c.what;
    }
}

// Off the line, the result is the sign of a.x * b.y - a.y * b.x: (0, 1) gives 2, so 1, and (1, 0)
// gives -2, so -1. Collinear vectors make that zero, and the result then tells where b ends: 0
// within a, 1 past its tip, -1 when it points backwards.
TEST(StanMath, OrientationOfCollinearVectors) {
    coord2d a = {2, 2};
    const struct {
        coord2d b;
        s32 want;
    } cases[] = {{{1, 1}, 0}, {{2, 2}, 0}, {{3, 3}, 1}, {{-1, -1}, -1}, {{0, 1}, 1}, {{1, 0}, -1}};
    for (const auto &c : cases) EXPECT_EQ(getRotationalDirectionBetween(&a, &c.b), c.want) << c.b.x << "," << c.b.y;
}

TEST(StanMath, IntersectionFractionTable) {
    const struct {
        const char *what;
        coord2d s1, e1, s2, e2;
        f32 want;
    } cases[] = {
        {"half way", {0, 0}, {10, 0}, {5, -5}, {5, 5}, 0.5f},
        {"parallel", {0, 0}, {10, 0}, {0, 1}, {10, 1}, 1.0f},
        {"meets behind the start", {0, 0}, {10, 0}, {-5, -5}, {-5, 5}, 1.0f},
        {"meets beyond the end", {0, 0}, {10, 0}, {20, -5}, {20, 5}, 1.0f},
        {"at the start", {0, 0}, {10, 0}, {0, -5}, {0, 5}, 0.0f},
    };
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(calculateSegmentIntersectionFraction(&c.s1, &c.e1, &c.s2, &c.e2), c.want) << c.what;
}

TEST(StanMath, DistancesAndProjection) {
    // The sign is opposite to that of the cross product (b - a) x (p - a): here 10 * -4 = -40,
    // divided by the length 10 and negated, gives 4.
    EXPECT_FLOAT_EQ(stanGetSignedPointLineDistance(0, 0, 10, 0, 3, -4), 4.0f);
    EXPECT_FLOAT_EQ(stanGetSignedPointLineDistance(0, 0, 10, 0, 3, 4), -4.0f);
    EXPECT_FLOAT_EQ(stanGetSignedPointLineDistance(1, 1, 1, 1, 4, 5), 5.0f); // degenerate: distance to b
    EXPECT_TRUE(stanPointProjectsOntoEdge(0, 0, 10, 0, 5, 7));
    EXPECT_FALSE(stanPointProjectsOntoEdge(0, 0, 10, 0, 0, 7));  // at a's end: not strictly inside
    EXPECT_FALSE(stanPointProjectsOntoEdge(0, 0, 10, 0, 10, 7)); // at b's end
    coord2d o = {1, 1}, p = {4, 5};
    EXPECT_FLOAT_EQ(distBetweenPoints2d(&o, &p), 5.0f);
}

// The result is the fraction of v travelled at first contact, with 1.0 when the whole move is
// free. Towards the wall at 3, a circle of radius 1 touches once its centre reaches 2, and 2 / 10
// = 0.2. An end point counts as a point obstacle: (5 - 1) / 10 = 0.4.
TEST(StanMath, MovingCircleTable) {
    const struct {
        const char *what;
        coord3d circle; // radius, centre x, z
        coord2d a, b, v;
        f32 want;
    } cases[] = {
        {"towards a wall", {{1, 0, 0}}, {-5, 3}, {5, 3}, {0, 10}, 0.2f},
        {"same wall, ends swapped", {{1, 0, 0}}, {5, 3}, {-5, 3}, {0, 10}, 0.2f},
        {"wall out of reach", {{1, 0, 0}}, {-5, 30}, {5, 30}, {0, 10}, 1.0f},
        {"passes beside the wall", {{1, 0, 0}}, {5, 3}, {15, 3}, {0, 10}, 1.0f},
        {"towards the wall's end point", {{1, 0, 0}}, {0, 5}, {10, 5}, {0, 10}, 0.4f},
        {"already touching the end point", {{1, 0, 0}}, {0, 0.5f}, {0, 10}, {0, 10}, 0.0f},
        {"degenerate wall is a point", {{1, 0, 0}}, {0, 4}, {0, 4}, {0, 10}, 0.3f},
        {"moving parallel to the wall", {{1, 0, 0}}, {3, 0}, {3, 10}, {0, 10}, 1.0f},
        {"no movement", {{1, 0, 0}}, {-5, 3}, {5, 3}, {0, 0}, 1.0f},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(calculateRayToSegmentIntersectionNormalized(&c.circle, &c.a, &c.b, &c.v), c.want, 1e-5f) << c.what;
    // The line through the centre along d passes 5 units from q, beyond the radius of 1, so the
    // no-contact value comes back.
    coord3d circle = {{1, 0, 0}};
    coord2d d = {1, 0}, q = {0, 5};
    EXPECT_EQ(pointLineDistanceWithRadius(&circle, &d, &q), STAN_FLT_MAX);
}

Vertex vtx(s16 x, s16 y, s16 z) {
    // The empty braces zero the members that are not set below.
    Vertex v{};
    v.coord[0] = x;
    v.coord[1] = y;
    v.coord[2] = z;
    return v;
}

TEST(StanMath, RayTriangleTable) {
    // A floor triangle at y = 0, placed 100 units up by its offset.
    Vertex v0 = vtx(0, 0, 0), v1 = vtx(10, 0, 0), v2 = vtx(0, 0, 10);
    coord3d off = {{0, 100, 0}};
    const struct {
        const char *what;
        coord3d start, dir;
        bool hit;
    } cases[] = {
        {"straight down inside", {{2, 150, 2}}, {{0, -1, 0}}, true},
        {"on an edge (v = 0)", {{5, 150, 0}}, {{0, -1, 0}}, true},
        {"on the hypotenuse", {{5, 150, 5}}, {{0, -1, 0}}, true},
        {"outside", {{6, 150, 6}}, {{0, -1, 0}}, false},
        {"parallel to the plane", {{2, 100, 2}}, {{1, 0, 0}}, false},
        {"behind the start", {{2, 50, 2}}, {{0, -1, 0}}, false},
    };
    for (const auto &c : cases) {
        HitThing h{};
        // A non-zero marker, so the check for 0 below proves that a hit overwrites the field.
        h.texturenum = 77;
        bool got = intersectRayTriangle(&v0, &v1, &v2, &off, &c.start, &c.start, &c.dir, &h);
        EXPECT_EQ(got, c.hit) << c.what;
        // The outputs are checked only after a hit; a miss promises nothing here about h.
        if (got) {
            EXPECT_FLOAT_EQ(h.hitpos.y, 100.0f) << c.what;
            EXPECT_FLOAT_EQ(h.hitpos.x, c.start.x) << c.what;
            // (10, 0, 0) x (-10, 0, 10) has y = -100, so this normal points along the downward
            // ray. The wall below has its normal against the ray, so hits are expected from both
            // sides.
            EXPECT_FLOAT_EQ(h.normal.y, -100.0f) << c.what; // (v1 - v0) x (v2 - v1), not normalised
            EXPECT_EQ(h.texturenum, 0) << c.what;
        }
    }
    // A wall in the x-y plane (no x-y determinant issue; v from x) and one in
    // the y-z plane (v1.x = v0.x: v from y).
    Vertex w0 = vtx(0, 0, 0), w1 = vtx(0, 10, 0), w2 = vtx(0, 0, 10);
    coord3d zero = {{0, 0, 0}}, s = {{5, 2, 2}}, d = {{-1, 0, 0}};
    HitThing h{};
    // From x = 5 the ray reaches the plane at (0, 2, 2), inside the triangle because y + z = 4 is
    // under 10.
    EXPECT_TRUE(intersectRayTriangle(&w0, &w1, &w2, &zero, &s, &s, &d, &h));
    EXPECT_FLOAT_EQ(h.hitpos.x, 0.0f);
    // Three equal corners: zero normal, never a hit.
    EXPECT_FALSE(intersectRayTriangle(&w0, &w0, &w0, &zero, &s, &s, &d, &h));
}

} // namespace

} // namespace stanmath_test
