// Route search over a generated waypoint graph of 600 waypoints in 30
// groups: the route across the stage (a character's six entries and the
// debug route's fifty), the step away from a far waypoint, and the stage
// load's check of the graph. Per call, to set against the 16.7 ms of a tick
// that may run several of them.
//
// The graph: a 6 x 5 grid of groups, each a 4 x 5 grid of waypoints linked
// to their four neighbours; neighbouring groups cross between the middles
// of their facing edges. Pads lie 100 units apart.
#include <benchmark/benchmark.h>

#include "game/chr/padhalllv.h"
#include "game/chr/pads.h"
#include "game/prop/setup.h"
#include "game/prop/setup_internal.h"

#include <vector>

namespace bench_routes {

namespace {

#define BENCH_GROUPS_X 6
#define BENCH_GROUPS_Z 5
#define BENCH_GROUP_W 4
#define BENCH_GROUP_H 5
#define BENCH_GROUP_WAYPOINTS (BENCH_GROUP_W * BENCH_GROUP_H)
#define BENCH_GROUPS (BENCH_GROUPS_X * BENCH_GROUPS_Z)
#define BENCH_WAYPOINTS (BENCH_GROUPS * BENCH_GROUP_WAYPOINTS)

struct RouteGraph {
    std::vector<std::vector<s32>> lists; // each ended by -1; never grows after the pointers are taken
    std::vector<waypoint> wp;
    std::vector<waygroup> grp;
    std::vector<PadRecord> pads;
    stagesetup saved = g_CurrentSetup;

    static s32 index(s32 group, s32 c, s32 r) { return group * BENCH_GROUP_WAYPOINTS + r * BENCH_GROUP_W + c; }

    RouteGraph() {
        std::vector<std::vector<s32>> nb(BENCH_WAYPOINTS), gnb(BENCH_GROUPS), gwp(BENCH_GROUPS);
        pads.resize(BENCH_WAYPOINTS);
        for (s32 gz = 0; gz < BENCH_GROUPS_Z; gz++) {
            for (s32 gx = 0; gx < BENCH_GROUPS_X; gx++) {
                const s32 k = gz * BENCH_GROUPS_X + gx;
                for (s32 r = 0; r < BENCH_GROUP_H; r++) {
                    for (s32 c = 0; c < BENCH_GROUP_W; c++) {
                        const s32 i = index(k, c, r);
                        gwp[(size_t)k].push_back(i);
                        if (c > 0) nb[(size_t)i].push_back(index(k, c - 1, r));
                        if (c + 1 < BENCH_GROUP_W) nb[(size_t)i].push_back(index(k, c + 1, r));
                        if (r > 0) nb[(size_t)i].push_back(index(k, c, r - 1));
                        if (r + 1 < BENCH_GROUP_H) nb[(size_t)i].push_back(index(k, c, r + 1));
                        pads[(size_t)i].pos = {{(f32)(gx * BENCH_GROUP_W + c) * 100.0f, 0.0f,
                                                (f32)(gz * BENCH_GROUP_H + r) * 100.0f}};
                    }
                }
                if (gx + 1 < BENCH_GROUPS_X) {
                    const s32 right = k + 1, a = index(k, BENCH_GROUP_W - 1, 2), b = index(right, 0, 2);
                    nb[(size_t)a].push_back(b);
                    nb[(size_t)b].push_back(a);
                    gnb[(size_t)k].push_back(right);
                    gnb[(size_t)right].push_back(k);
                }
                if (gz + 1 < BENCH_GROUPS_Z) {
                    const s32 down = k + BENCH_GROUPS_X, a = index(k, 1, BENCH_GROUP_H - 1), b = index(down, 1, 0);
                    nb[(size_t)a].push_back(b);
                    nb[(size_t)b].push_back(a);
                    gnb[(size_t)k].push_back(down);
                    gnb[(size_t)down].push_back(k);
                }
            }
        }
        lists.reserve(BENCH_WAYPOINTS + 2 * BENCH_GROUPS);
        for (s32 i = 0; i < BENCH_WAYPOINTS; i++)
            wp.push_back({i, list(nb[(size_t)i]), -1, 0});
        wp.push_back({-1, nullptr, 0, 0});
        for (s32 k = 0; k < BENCH_GROUPS; k++) grp.push_back({list(gnb[(size_t)k]), list(gwp[(size_t)k]), 0});
        grp.push_back({nullptr, nullptr, 0});
        g_CurrentSetup.pathwaypoints = wp.data();
        g_CurrentSetup.waypointgroups = grp.data();
        setupSetPadsForTest(pads.data(), BENCH_WAYPOINTS, nullptr, 0);
        init_path_table_links();
    }
    ~RouteGraph() {
        g_CurrentSetup = saved;
        setupSetPadsForTest(nullptr, 0, nullptr, 0);
    }
    s32 *list(std::vector<s32> values) {
        values.push_back(-1);
        lists.push_back(std::move(values));
        return lists.back().data();
    }
};

// From one corner of the stage to the other: ten groups, 48 hops. Arg: the
// route's capacity.
void BM_RouteAcross(benchmark::State &state) {
    RouteGraph g;
    if (padgraphLastErrors() != 0) state.SkipWithError("the generated graph did not check clean");
    const s32 n = (s32)state.range(0);
    std::vector<waypoint *> route((size_t)n);
    waypoint *from = &g.wp[0], *to = &g.wp[BENCH_WAYPOINTS - 1];
    for (auto _ : state) benchmark::DoNotOptimize(waypointFindRoute(from, to, route.data(), n));
}
BENCHMARK(BM_RouteAcross)->Arg(6)->Arg(50);

// A step away from a waypoint in the far corner's group, from the middle of
// the stage (across groups) and from inside the same group.
void BM_StepAway(benchmark::State &state) {
    RouteGraph g;
    const bool sameGroup = state.range(0) != 0;
    waypoint *a = &g.wp[(size_t)RouteGraph::index(BENCH_GROUPS / 2, 1, 2)];
    waypoint *b = sameGroup ? &g.wp[(size_t)RouteGraph::index(BENCH_GROUPS / 2, 3, 4)] : &g.wp[BENCH_WAYPOINTS - 1];
    for (auto _ : state) benchmark::DoNotOptimize(waypointFindNextStepToward(a, b));
}
BENCHMARK(BM_StepAway)->Arg(0)->Arg(1);

// The stage load's check of the whole graph.
void BM_Validate(benchmark::State &state) {
    RouteGraph g;
    for (auto _ : state) {
        init_path_table_links();
        benchmark::DoNotOptimize(padgraphLastErrors());
    }
}
BENCHMARK(BM_Validate);

} // namespace

#undef BENCH_GROUPS_X
#undef BENCH_GROUPS_Z
#undef BENCH_GROUP_W
#undef BENCH_GROUP_H
#undef BENCH_GROUP_WAYPOINTS
#undef BENCH_GROUPS
#undef BENCH_WAYPOINTS

} // namespace bench_routes
