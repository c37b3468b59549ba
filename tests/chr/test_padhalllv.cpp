// Routes over the waypoint graph: which of equal routes is taken, how a
// route is cut at the caller's capacity, the start alone, no route, the
// random choices' draws and the step away from a waypoint.
#include "chr/pad_fixture.h"

#include "game/chr/padhalllv.h"
#include "random.h"

#include <vector>

namespace {

using PadRoutes = PadGraphTest;

// The waypoint indices of a route up to its null.
std::vector<s32> indices(waypoint **route, s32 count) {
    std::vector<s32> out;
    for (s32 k = 0; k < count && route[k]; k++) out.push_back(padgraphWaypointIndex(route[k]));
    return out;
}

// A diamond 0 - {1, 2} - 3 in one group: two routes of two hops.
TEST_F(PadRoutes, OfEqualRoutesNeighbourOrderDecides) {
    struct Case {
        std::vector<s32> lastNeighbours;
        std::vector<s32> want;
    } cases[] = {{{1, 2}, {0, 1, 3}}, {{2, 1}, {0, 2, 3}}};
    for (const Case &c : cases) {
        TestGraph g({{0, {1, 2}}, {1, {0, 3}}, {2, {0, 3}}, {3, c.lastNeighbours}}, {{{}, {0, 1, 2, 3}}});
        g.install();
        init_path_table_links();
        ASSERT_EQ(padgraphLastErrors(), 0);
        waypoint *route[6];
        EXPECT_EQ(waypointFindRoute(g.w(0), g.w(3), route, 6), 4);
        EXPECT_EQ(indices(route, 6), c.want);
        // The marks: the route's hops above 10000, the other middle one its
        // flood distance.
        EXPECT_EQ(g.w(3)->dist, 10002);
        EXPECT_EQ(g.w(c.want[1])->dist, 10001);
        EXPECT_EQ(g.w(3 - c.want[1])->dist, 1);
    }
}

// Group 0 a chain w0 - w1 - w2 - w3, group 1 w4 - w5 - w6, crossing w3 - w4;
// group 2 (w7) linked to nothing.
class PadChain : public PadRoutes {
  protected:
    TestGraph g{{{0, {1}}, {1, {0, 2}}, {2, {1, 3}}, {3, {2, 4}}, {4, {3, 5}}, {5, {4, 6}}, {6, {5}}, {7, {}}},
                {{{1}, {0, 1, 2, 3}}, {{0}, {4, 5, 6}}, {{}, {7}}}};
    void SetUp() override {
        PadRoutes::SetUp();
        g.install();
        init_path_table_links();
        ASSERT_EQ(padgraphLastErrors(), 0);
    }
};

TEST_F(PadChain, CapacityCutsTheRoute) {
    struct Case {
        s32 n, ret;
        std::vector<s32> want;
    } cases[] = {
        {10, 8, {0, 1, 2, 3, 4, 5, 6}},
        {6, 6, {0, 1, 2, 3, 4}}, // a character's route: five waypoints
        {3, 3, {0, 1}},          // AI_TRYUnknown6e's: above 2, a second waypoint
        {2, 2, {0}},
        {1, 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        std::vector<waypoint *> route((size_t)c.n, g.w(7));
        EXPECT_EQ(waypointFindRoute(g.w(0), g.w(6), route.data(), c.n), c.ret);
        EXPECT_EQ(indices(route.data(), c.n), c.want);
        EXPECT_EQ(route[(size_t)c.ret - 1], nullptr);
    }
}

TEST_F(PadChain, StartAloneAndNoRoute) {
    waypoint *route[6];
    // From a waypoint to itself: the start alone.
    EXPECT_EQ(waypointFindRoute(g.w(5), g.w(5), route, 6), 2);
    EXPECT_EQ(route[0], g.w(5));
    EXPECT_EQ(g.w(5)->dist, 10000);
    // Group 2 is reached from nowhere: no route at all.
    route[0] = g.w(1);
    EXPECT_EQ(waypointFindRoute(g.w(0), g.w(7), route, 6), 1);
    EXPECT_EQ(route[0], nullptr);
    // The groups' own routes.
    waygroup *groups[4];
    EXPECT_EQ(waygroupFindRoute(g.g(1), g.g(0), groups, 4), 3);
    EXPECT_EQ(groups[0], g.g(1));
    EXPECT_EQ(groups[1], g.g(0));
    EXPECT_EQ(waygroupFindRoute(g.g(1), g.g(2), groups, 4), 1);
    EXPECT_EQ(groups[0], nullptr);
    EXPECT_EQ(waygroupFindRoute(g.g(1), g.g(0), groups, 1), 1);
    // The crossing points.
    waypoint *a, *b;
    waygroupFindLinkWaypoints(g.g(0), g.g(1), &a, &b);
    EXPECT_EQ(a, g.w(3));
    EXPECT_EQ(b, g.w(4));
    waygroupFindLinkWaypoints(g.g(0), g.g(2), &a, &b);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
}

// A target its own group cannot reach: the last leg is its start alone.
TEST_F(PadRoutes, UnreachableInsideTheGroup) {
    TestGraph g({{0, {1}, 0}, {1, {0, 2}, 0}, {2, {1}, 1}, {3, {}, 1}}, {{{1}, {0, 1}}, {{0}, {2, 3}}});
    g.install();
    waypoint *route[6];
    EXPECT_EQ(waypointFindRoute(g.w(0), g.w(3), route, 6), 4);
    EXPECT_EQ(indices(route, 6), (std::vector<s32>{0, 1, 2}));
    EXPECT_EQ(waypointFindRouteInGroup(g.w(2), g.w(3), route, 6), 2);
    EXPECT_EQ(g.w(3)->dist, 9999); // unreached, then marked
    EXPECT_EQ(waypointFindRoute(g.w(3), g.w(2), route, 6), 2);
    EXPECT_EQ(route[0], g.w(3));
}

// A link listed one way only: the walk back from the target finds no
// neighbour one hop nearer and the search reports no route, in a group and
// over groups.
TEST_F(PadRoutes, AOneSidedLinkGivesNoRoute) {
    TestGraph g({{0, {1}, 0}, {1, {2}, 0}, {2, {1, 3}, 0}, {3, {2}, 1}}, {{{1}, {0, 1, 2}}, {{}, {3}}});
    g.install();
    waypoint *route[6];
    EXPECT_EQ(waypointFindRouteInGroup(g.w(0), g.w(2), route, 6), 2);
    EXPECT_EQ(route[0], g.w(0));
    EXPECT_EQ(route[1], nullptr);
    // Group 1 does not list group 0: no group route from 0 to 1.
    EXPECT_EQ(waypointFindRoute(g.w(0), g.w(3), route, 6), 1);
    EXPECT_EQ(route[0], nullptr);
    EXPECT_FALSE(waygroupsMarkRoute(g.g(0), g.g(1), g.grp.data()));
}

TEST_F(PadRoutes, FloodsGoLayerByLayer) {
    // Group order in the table does not change the layers.
    TestGraph g({{0, {}}, {1, {}}, {2, {}}, {3, {}}},
                {{{3}, {0}}, {{2, 3}, {1}}, {{1}, {2}}, {{0, 1}, {3}}});
    g.install();
    EXPECT_TRUE(waygroupsFloodDist(g.g(0), g.g(2), g.grp.data(), 0));
    EXPECT_EQ(g.g(0)->dist, 0);
    EXPECT_EQ(g.g(3)->dist, 1);
    EXPECT_EQ(g.g(1)->dist, 2);
    EXPECT_EQ(g.g(2)->dist, 3);
    // All: the whole graph, and false.
    EXPECT_FALSE(waygroupsFloodDist(g.g(2), g.g(0), g.grp.data(), 1));
    EXPECT_EQ(g.g(0)->dist, 3);
    // A table the module does not hold is refused.
    waygroup other[2] = {};
    EXPECT_FALSE(waygroupsFloodDist(g.g(0), g.g(2), other, 0));
}

TEST_F(PadRoutes, RandomChoicesDrawOnceEvenForAnEmptyList) {
    TestGraph g({{0, {}}, {1, {}}, {2, {}}, {3, {}}}, {{{}, {0, 1, 2, 3}}});
    g.install();
    s32 empty[] = {-1};
    for (s32 *list : {empty, (s32 *)nullptr}) {
        u64 want = g_randomSeed;
        randomGetNextFrom(&want);
        EXPECT_EQ(waypointFindRandomByDist(list, 0), nullptr);
        EXPECT_EQ(g_randomSeed, want);
        want = g_randomSeed;
        randomGetNextFrom(&want);
        EXPECT_EQ(waygroupFindRandomByDist(list, 0), nullptr);
        EXPECT_EQ(g_randomSeed, want);
    }
    // The scan starts at the drawn entry and wraps: of the entries at
    // distance 5, the first at or after it.
    s32 list[] = {0, 1, 2, 3, -1};
    for (s32 i = 0; i < 4; i++) g.w(i)->dist = i == 1 || i == 2 ? 5 : 0;
    for (int round = 0; round < 8; round++) {
        u64 peek = g_randomSeed;
        const u32 s = randomGetNextFrom(&peek) % 4;
        const s32 want = s == 2 ? 2 : 1;
        EXPECT_EQ(waypointFindRandomByDist(list, 5), g.w(want)) << s;
    }
    // With no waypoints the debug route still makes its two draws.
    TestGraph none({}, {});
    none.install();
    u64 want = g_randomSeed;
    randomGetNextFrom(&want);
    randomGetNextFrom(&want);
    waypointDebugTestRandomRoute();
    EXPECT_EQ(g_randomSeed, want);
}

// Stepping away: inside one group the neighbour one hop farther; across
// groups toward a group farther from b, or away from b's crossing.
TEST_F(PadRoutes, StepAway) {
    // Groups 1 - 0 - 2 in a chain; group 0 holds w0 - w1 - w2, group 1 w3
    // (linked to w0), group 2 w4 (linked to w2).
    TestGraph g({{0, {1, 3}}, {1, {0, 2}}, {2, {1, 4}}, {3, {0}}, {4, {2}}},
                {{{1, 2}, {0, 1, 2}}, {{0}, {3}}, {{0}, {4}}});
    g.install();
    init_path_table_links();
    ASSERT_EQ(padgraphLastErrors(), 0);
    // Same group, from w1 away from w0: w1's neighbours are w0 (0) and w2
    // (2), none outside the flood, so w2.
    EXPECT_EQ(waypointFindNextStepToward(g.w(1), g.w(0)), g.w(2));
    // From w0 away from w0 itself: w3 lies outside the group's flood.
    EXPECT_EQ(waypointFindNextStepToward(g.w(0), g.w(0)), g.w(3));
    // From w1 away from w3 (group 1): group 2 lies farther; its crossing is
    // w2 - w4, and the first step toward w2 is w2.
    EXPECT_EQ(waypointFindNextStepToward(g.w(1), g.w(3)), g.w(2));
    // At the crossing itself: into group 2.
    EXPECT_EQ(waypointFindNextStepToward(g.w(2), g.w(3)), g.w(4));
    // From w4 (group 2, a dead end) away from w1: no farther group, so a
    // step away from group 2's crossing into group 0 - none inside group 2.
    EXPECT_EQ(waypointFindNextStepToward(g.w(4), g.w(1)), nullptr);
    // No group table: nothing.
    g.install(false);
    EXPECT_EQ(waypointFindNextStepToward(g.w(1), g.w(0)), nullptr);
    waypoint *route[3];
    EXPECT_EQ(waypointFindRoute(g.w(0), g.w(2), route, 3), 1);
}

// The single-layer steps the floods are made of.
TEST_F(PadRoutes, OneLayer) {
    TestGraph g({{0, {1}, 0}, {1, {0, 2}, 0}, {2, {1}, 0}, {3, {}, 0, true}}, {{{}, {0, 1, 2, 3}}});
    g.install();
    resetWaypointDistances();
    for (s32 i = 0; i < 4; i++) EXPECT_EQ(g.w(i)->dist, -1);
    s32 *list = g.g(0)->waypoints;
    g.w(1)->dist = 0;
    EXPECT_TRUE(waypointsPropagateDist(list, 0, 0));
    EXPECT_EQ(g.w(0)->dist, 1);
    EXPECT_EQ(g.w(2)->dist, 1);
    EXPECT_EQ(findPadWithDistAndSet(list, 1, 0), g.w(0));
    EXPECT_EQ(findPadWithDistAndSet(list, 1, 5), nullptr);
    // A waypoint without a neighbour list is no progress.
    g.w(3)->dist = 2;
    EXPECT_FALSE(waypointsPropagateDist(list, 2, 0));
    waypointsSetUnvisitedDist(list, 7, 0);
    EXPECT_EQ(g.w(3)->dist, 2);
    s32 groups[] = {0, -1};
    g.g(0)->dist = -1;
    waygroupsSetUnvisitedDist(groups, 4);
    EXPECT_EQ(waygroupFindByDist(groups, 4), g.g(0));
    EXPECT_TRUE(waygroupsPropagateDist(g.grp.data(), 4));
    EXPECT_FALSE(waygroupsPropagateDist(g.grp.data(), 5));
}

} // namespace
