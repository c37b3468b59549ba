// The waypoint graph's check after a stage load on graphs a file could hold:
// each fault is flagged with its line, every check runs, nothing reads past a
// table, and the searches over a flagged graph end without a route through
// the fault.
#include "chr/pad_fixture.h"

#include "game/chr/padhalllv.h"

#include <string>

namespace {

using PadGraphHostile = PadGraphTest;

// The case table fills this by position, so the order of the members matters, and `pads` comes
// last so that a case can leave it out.
struct Hostile {
    const char *what;
    std::vector<TestWaypoint> wps;
    std::vector<TestGroup> groups;
    // Each entry is searched for as a substring of the log, so it may be a whole line or a
    // fragment, and further lines in the log go unnoticed.
    std::vector<std::string> lines; // each must show; none: the graph is clean
    s32 pads = 0;                   // pad table rows (0: one per waypoint)
};

// Two groups of two, linked through w1 - w2: the base the faults change.
const std::vector<TestWaypoint> kLine = {{0, {1}}, {1, {0, 2}}, {2, {1, 3}}, {3, {2}}};
// The first list of a group holds its neighbour groups, the second its waypoints: group 0 borders
// group 1 and holds waypoints 0 and 1.
const std::vector<TestGroup> kTwo = {{{1}, {0, 1}}, {{0}, {2, 3}}};

// Takes the table by value, so `kLine` stays intact for the other cases. Only waypoint i changes:
// `with(kLine, 1, {2})` drops 0 from waypoint 1 while waypoint 0 still lists 1, which makes the
// link one-sided. i must be a valid index.
std::vector<TestWaypoint> with(std::vector<TestWaypoint> w, s32 i, std::vector<s32> neighbours) {
    w[(size_t)i].neighbours = std::move(neighbours);
    return w;
}

TEST_F(PadGraphHostile, EachFaultIsFlaggedAndSearchesStayInTheTables) {
    // The last case adds up to 7 errors: waypoint 0's list {0, 1, 99} gives three, waypoint 2
    // gives two (a one-sided link and no group), and group 0's list {0, 5} gives two.
    const Hostile cases[] = {
        {"a sound graph", kLine, kTwo, {}},
        {"an empty neighbour list", {{0, {}}, {1, {2}}, {2, {1}}}, {{{}, {0}}, {{}, {1, 2}}}, {}},
        {"a waypoint its own neighbour", with(kLine, 0, {1, 0}), kTwo, {"qv: waypoints: waypoint 0 lists itself as its neighbour\n"}},
        {"a one-sided link", with(kLine, 1, {2}), kTwo,
         {"qv: waypoints: waypoint 0 lists waypoint 1, which does not list it back\n"}},
        {"waypoint 99", with(kLine, 3, {2, 99}), kTwo,
         {"qv: waypoints: waypoint 3 lists waypoint 99, which the table does not hold (4 waypoints)\n"}},
        {"pad 99", {{0, {1}}, {99, {0}}}, {{{}, {0, 1}}},
         {"qv: waypoints: waypoint 1 stands on pad 99, which the file does not hold (2 pads)\n"}, 2},
        {"a waypoint in two groups", kLine, {{{1}, {0, 1}}, {{0}, {1, 2, 3}}},
         {"qv: waypoints: waypoint 1 is in group 0 and listed by group 1\n"}},
        {"a waypoint in no group", kLine, {{{1}, {0, 1}}, {{0}, {2}}}, {"qv: waypoints: waypoint 3 is in no group\n"}},
        {"a group number past the table",
         {{0, {1}, 0}, {1, {0}, 0}, {2, {}, 7}},
         {{{}, {0, 1}}},
         {"qv: waypoints: waypoint 2 names group 7, which the table does not hold (1 groups)\n"}},
        {"a split group", {{0, {1}}, {1, {0}}, {2, {}}}, {{{}, {0, 1, 2}}},
         {"qv: waypoints: group 0 is split: waypoint 2 cannot be reached from waypoint 0\n"}},
        {"a group its own neighbour", kLine, {{{1, 0}, {0, 1}}, {{0}, {2, 3}}},
         {"qv: waypoints: group 0 lists itself as its neighbour\n"}},
        {"a one-sided group link", kLine, {{{1}, {0, 1}}, {{}, {2, 3}}},
         {"qv: waypoints: group 0 lists group 1, which does not list it back\n"}},
        {"group 99", kLine, {{{1, 99}, {0, 1}}, {{0}, {2, 3}}},
         {"qv: waypoints: group 0 lists group 99, which the table does not hold (2 groups)\n"}},
        {"a group listing waypoint 99", kLine, {{{1}, {0, 1, 99}}, {{0}, {2, 3}}},
         {"qv: waypoints: group 0 lists waypoint 99, which the table does not hold (4 waypoints)\n"}},
        {"linked groups without a crossing", {{0, {1}}, {1, {0}}, {2, {3}}, {3, {2}}}, kTwo,
         {"qv: waypoints: groups 0 and 1 are linked but no waypoints of theirs neighbour each other\n",
          "qv: waypoints: groups 1 and 0 are linked but no waypoints of theirs neighbour each other\n"}},
        {"a group of no waypoints linked", {{0, {}}}, {{{1}, {0}}, {{0}, {}}},
         {"qv: waypoints: groups 0 and 1 are linked but no waypoints of theirs neighbour each other\n"}},
        {"every fault at once", {{0, {0, 1, 99}}, {1, {}}, {2, {1}}}, {{{0, 5}, {0, 1}}},
         {"waypoint 0 lists itself", "waypoint 0 lists waypoint 1, which does not list it back",
          "waypoint 2 lists waypoint 1, which does not list it back", "waypoint 0 lists waypoint 99",
          "group 0 lists itself", "group 0 lists group 5", "waypoint 2 is in no group",
          "qv: waypoints: the graph of 3 waypoints and 1 groups has 7 error(s) - routes over them may fail\n"}},
    };
    for (const Hostile &c : cases) {
        SCOPED_TRACE(c.what);
        TestGraph graph(c.wps, c.groups, c.pads);
        graph.install();
        // Capture has to start before the check runs, since the check reports on stderr, and has
        // to end before the next case starts its own.
        testing::internal::CaptureStderr();
        init_path_table_links();
        const std::string log = testing::internal::GetCapturedStderr();
        if (c.lines.empty()) {
            EXPECT_EQ(padgraphLastErrors(), 0) << log;
            EXPECT_EQ(log.find("qv: waypoints:"), std::string::npos) << log;
        } else {
            // Only a count above zero is asked for, because one change to a graph can raise more
            // than one error.
            EXPECT_GT(padgraphLastErrors(), 0);
            for (const std::string &line : c.lines) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        }
        // Every waypoint listed by a group ends in one.
        for (const TestGroup &g : c.groups)
            for (s32 w : g.waypoints)
                if (w < (s32)c.wps.size()) {
                    // The bound above skips entries such as 99, which have no waypoint to look at.
                    // A waypoint listed by two groups passes with either number.
                    EXPECT_GE(graph.w(w)->groupNum, 0) << "waypoint " << w;
                }

        // Every search between every pair ends inside the tables.
        const s32 n = (s32)c.wps.size();
        // The null that ends a route takes one of the six slots, leaving room for five waypoints.
        waypoint *route[6];
        coord3d pos = {{150.0f, 0.0f, 0.0f}};
        // Both directions and a == b are covered, so four waypoints give 16 searches.
        for (s32 a = 0; a < n; a++) {
            for (s32 b = 0; b < n; b++) {
                const s32 got = waypointFindRoute(graph.w(a), graph.w(b), route, 6);
                // These two must be ASSERTs: the next line indexes with `got - 1`, and a count of
                // 0 would read before the array.
                ASSERT_GE(got, 1);
                ASSERT_LE(got, 6);
                EXPECT_EQ(route[got - 1], nullptr);
                // `got` counts the closing null, so the loop stops one short: 3 checks two
                // waypoints, and 1, no route, checks none.
                for (s32 k = 0; k + 1 < got; k++) EXPECT_GE(padgraphWaypointIndex(route[k]), 0);
                // The step leads away from the second waypoint, and a dead end has none, so null
                // is accepted here.
                if (waypoint *s = waypointFindNextStepToward(graph.w(a), graph.w(b))) {
                    EXPECT_GE(padgraphWaypointIndex(s), 0);
                }
            }
            // The results of this call and the two after the loops are ignored; they only have to
            // return on a faulty graph.
            waypointRefineNearestToPos(&pos, graph.w(a));
        }
        waypointFindNearestToPos(&pos);
        waypointDebugTestRandomRoute();
    }
}

// Tables of no rows, and no tables, flag nothing and find nothing.
TEST_F(PadGraphHostile, EmptyTablesFindNothing) {
    TestGraph graph({}, {});
    graph.install();
    testing::internal::CaptureStderr();
    init_path_table_links();
    // Stricter than the clean cases above: nothing at all may be printed, not just no waypoint
    // line.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(padgraphWaypointCount(), 0);
    EXPECT_EQ(padgraphGroupCount(), 0);
    coord3d pos = {{0, 0, 0}};
    EXPECT_EQ(waypointFindNearestToPos(&pos), nullptr);
    g_CurrentSetup.pathwaypoints = nullptr;
    g_CurrentSetup.waypointgroups = nullptr;
    // Run again so that the error count read next belongs to the null tables, not to the empty
    // ones.
    init_path_table_links();
    EXPECT_EQ(padgraphLastErrors(), 0);
    waypoint *route[2] = {graph.w(0), graph.w(0)};
    // 1 means the null alone. In a graph with rows, a search from a waypoint to itself returns 2,
    // the start and the null.
    EXPECT_EQ(waypointFindRoute(graph.w(0), graph.w(0), route, 2), 1);
    EXPECT_EQ(route[0], nullptr);
}

} // namespace
