// Line geometry of the characters' collision: a line through two points
// against a ray, and a line against the wall edge the last tile test refused.
#include <gtest/gtest.h>

#include "level/stan_fixture.h"

#include "game/chr/chrgeom.h"

namespace {

TEST(ChrGeom, LinesMeetRays) {
    struct Case {
        coord3d a, b, origin, dir;
        s32 ok;
        f32 x, z;
    } cases[] = {
        {{{0, 0, 10}}, {{10, 0, 10}}, {{5, 0, 0}}, {{0, 0, 1}}, 1, 5, 10},  // straight across
        {{{0, 0, 10}}, {{10, 0, 10}}, {{5, 0, 0}}, {{1, 0, 1}}, 1, 15, 10}, // beyond the two points
        {{{0, 0, 10}}, {{10, 0, 10}}, {{5, 0, 20}}, {{0, 0, 2}}, 1, 5, 10}, // behind the origin
        {{{0, 0, 10}}, {{10, 0, 10}}, {{5, 0, 0}}, {{1, 0, 0}}, 0, 5, 0},   // parallel
    };
    for (const Case &c : cases) {
        coord3d out;
        EXPECT_EQ(chrlvLineLineIntersection(&c.a, &c.b, &c.origin, &c.dir, &out), c.ok);
        EXPECT_FLOAT_EQ(out.x, c.x);
        EXPECT_FLOAT_EQ(out.z, c.z);
    }
}

TEST(ChrGeom, ALineMeetsTheLastRefusedWall) {
    StanFile f;
    StanGrid g = {1, 1, 100, nullptr, nullptr};
    stanAddGrid(f, g);
    f.bind();
    stanResetHits();
    coord3d p = {{50, 7, 50}}, dir = {{1, 0, 1}}, out;
    EXPECT_EQ(chrlvStanLineDirIntersection(&p, &dir, &out), 0); // no wall refused yet
    EXPECT_EQ(out.x, 50.0f);
    // The line east leaves the tile through its wall at x = 100.
    StandTile *tile = f.at(0);
    ASSERT_EQ(stanTestLineUnobstructed(&tile, 50, 50, 150, 50, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(chrlvStanLineDirIntersection(&p, &dir, &out), 1);
    EXPECT_FLOAT_EQ(out.x, 100.0f);
    EXPECT_FLOAT_EQ(out.z, 100.0f);
    EXPECT_EQ(out.y, 7.0f);
    coord3d point = {{200, 0, 30}}, from = {{50, 0, 30}}, east = {{1, 0, 0}};
    chrlvStanPointPointIntersection(&from, &east, &point);
    EXPECT_FLOAT_EQ(point.x, 100.0f);
    EXPECT_FLOAT_EQ(point.z, 30.0f);
}

} // namespace
