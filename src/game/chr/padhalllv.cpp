// Route search over waypoints and waygroups.
//
// Every index read from a list is checked against the tables' counts
// (padgraph_internal.h). A graph that failed the stage load's check (a link
// listed one way only, a group without a crossing point) makes a walk stop
// where it finds no next step, and the search then reports no route.
#include "game/chr/padhalllv.h"

#include "game/chr/padgraph_internal.h"
#include "random.h"

// The route array of waypointDebugTestRandomRoute.
#define WAYPOINT_DEBUG_ROUTE 50

// ---- one layer ----

static waygroup *pgGroupFindByDist(const PadGraph *g, const s32 *list, s32 d) {
    for (const s32 *p = list; p && *p >= 0; p++) {
        waygroup *h = pgGrp(g, *p);
        if (h && h->dist == d) return h;
    }
    return nullptr;
}

static void pgGroupsSetUnvisited(const PadGraph *g, const s32 *list, s32 d) {
    for (const s32 *p = list; p && *p >= 0; p++) {
        waygroup *h = pgGrp(g, *p);
        if (h && h->dist < 0) h->dist = d;
    }
}

// Every group at d gives its unreached neighbours d + 1; whether some group
// was at d.
static bool pgGroupsPropagate(const PadGraph *g, s32 d) {
    bool progress = false;
    for (s32 k = 0; k < g->ngrp; k++) {
        if (g->grp[k].dist != d) continue;
        progress = true;
        pgGroupsSetUnvisited(g, g->grp[k].neighbours, d + 1);
    }
    return progress;
}

// The first listed waypoint of the group whose dist is d.
static waypoint *pgFindByDist(const PadGraph *g, const s32 *list, s32 d, s32 group) {
    for (const s32 *p = list; p && *p >= 0; p++) {
        waypoint *w = pgWp(g, *p);
        if (w && w->groupNum == group && w->dist == d) return w;
    }
    return nullptr;
}

static void pgWaypointsSetUnvisited(const PadGraph *g, const s32 *list, s32 d, s32 group) {
    for (const s32 *p = list; p && *p >= 0; p++) {
        waypoint *w = pgWp(g, *p);
        if (w && w->groupNum == group && w->dist < 0) w->dist = d;
    }
}

// One layer inside a group: each listed waypoint at d gives its unreached
// neighbours of the group d + 1. A waypoint without a neighbour list is no
// progress; one with an empty list is.
static bool pgWaypointsPropagate(const PadGraph *g, const s32 *list, s32 d, s32 group) {
    bool progress = false;
    for (const s32 *p = list; p && *p >= 0; p++) {
        waypoint *w = pgWp(g, *p);
        if (!w || !w->neighbours || w->dist != d) continue;
        progress = true;
        pgWaypointsSetUnvisited(g, w->neighbours, d + 1, group);
    }
    return progress;
}

static void pgResetWaypoints(const PadGraph *g) {
    for (s32 i = 0; i < g->nwp; i++) g->wp[i].dist = WAYPOINT_DIST_UNVISITED;
}

// ---- floods and marks ----

static bool pgGroupsFlood(const PadGraph *g, s32 from, s32 to, bool all) {
    for (s32 k = 0; k < g->ngrp; k++) g->grp[k].dist = WAYPOINT_DIST_UNVISITED;
    g->grp[from].dist = 0;
    bool progress = true;
    for (s32 i = 0;; i++) {
        if (!all && to >= 0 && g->grp[to].dist >= 0) return true;
        if (!progress) return false;
        progress = pgGroupsPropagate(g, i);
    }
}

static bool pgGroupsMark(const PadGraph *g, s32 from, s32 to) {
    if (!pgGroupsFlood(g, from, to, false)) return false;
    waygroup *cur = &g->grp[to];
    for (s32 d = cur->dist;; d--) {
        cur->dist = d + WAYPOINT_DIST_ROUTE;
        if (d <= 0) return true;
        cur = pgGroupFindByDist(g, cur->neighbours, d - 1);
        if (!cur) return false; // a link listed one way only
    }
}

// The flood inside from's group. A target outside the group is never
// reached (its dist belongs to another group's search).
static bool pgWaypointsFlood(const PadGraph *g, waypoint *from, const waypoint *to, bool all) {
    const s32 group = from->groupNum;
    const waygroup *grp = pgGrp(g, group);
    if (!grp) return false;
    for (const s32 *p = grp->waypoints; p && *p >= 0; p++)
        if (waypoint *w = pgWp(g, *p)) w->dist = WAYPOINT_DIST_UNVISITED;
    from->dist = 0;
    const bool inGroup = to && to->groupNum == group;
    bool progress = true;
    for (s32 i = 0;; i++) {
        if (!all && inGroup && to->dist >= 0) return true;
        if (!progress) return false;
        progress = pgWaypointsPropagate(g, grp->waypoints, i, group);
    }
}

// False when the walk back found no next step (the route is not marked).
static bool pgWaypointsMark(const PadGraph *g, waypoint *from, waypoint *to) {
    const s32 group = from->groupNum;
    pgWaypointsFlood(g, from, to, false);
    s32 d = pgGrp(g, group) && to->groupNum == group ? to->dist : WAYPOINT_DIST_UNVISITED;
    if (d <= 0) {
        to->dist = d + WAYPOINT_DIST_ROUTE;
        return true;
    }
    waypoint *cur = to;
    for (;; d--) {
        cur->dist = d + WAYPOINT_DIST_ROUTE;
        if (d == 0) return true;
        cur = pgFindByDist(g, cur->neighbours, d - 1, group);
        if (!cur) return false;
    }
}

// ---- routes ----

static s32 pgRouteInGroup(const PadGraph *g, waypoint *from, waypoint *to, waypoint **array, s32 n) {
    if (!array || n <= 0) return 0;
    if (n == 1 || !from || !to) {
        array[0] = nullptr;
        return 1;
    }
    const bool marked = pgWaypointsMark(g, from, to);
    s32 count = 0;
    array[count++] = from;
    if (marked && to->dist > WAYPOINT_DIST_ROUTE && n > 2) {
        waypoint *prev = from;
        for (s32 k = 1; WAYPOINT_DIST_ROUTE + k <= to->dist && k <= n - 2; k++) {
            waypoint *next = pgFindByDist(g, prev->neighbours, WAYPOINT_DIST_ROUTE + k, from->groupNum);
            if (!next) break;
            array[count++] = next;
            prev = next;
        }
    }
    array[count++] = nullptr;
    return count;
}

static s32 pgGroupRoute(const PadGraph *g, s32 from, s32 to, waygroup **array, s32 n) {
    if (!array || n <= 0) return 0;
    if (n < 2 || !pgGrp(g, from) || !pgGrp(g, to) || !pgGroupsMark(g, from, to)) {
        array[0] = nullptr;
        return 1;
    }
    s32 count = 0;
    array[count++] = &g->grp[from];
    const s32 last = g->grp[to].dist;
    if (last > WAYPOINT_DIST_ROUTE && n > 2) {
        waygroup *prev = &g->grp[from];
        for (s32 k = 1; WAYPOINT_DIST_ROUTE + k <= last && k <= n - 2; k++) {
            waygroup *next = pgGroupFindByDist(g, prev->neighbours, WAYPOINT_DIST_ROUTE + k);
            if (!next) break;
            array[count++] = next;
            prev = next;
        }
    }
    array[count++] = nullptr;
    return count;
}

static s32 pgNoRoute(waypoint **array, s32 n) {
    if (!array || n <= 0) return 0;
    array[0] = nullptr;
    return 1;
}

static s32 pgRoute(const PadGraph *g, waypoint *from, waypoint *to, waypoint **array, s32 n) {
    if (!array || n <= 0) return 0;
    if (g->ngrp == 0 || !from || !to) return pgNoRoute(array, n);
    const s32 first = from->groupNum, target = to->groupNum;
    if (!pgGrp(g, first) || !pgGrp(g, target) || !pgGroupsMark(g, first, target)) return pgNoRoute(array, n);
    s32 at = 0, left = n, group = first;
    for (s32 i = g->grp[first].dist + 1; i <= g->grp[target].dist && left > 1; i++) {
        waygroup *next = pgGroupFindByDist(g, g->grp[group].neighbours, i);
        waypoint *exit = nullptr, *entry = nullptr;
        if (next) pgFindLinkWaypoints(g, group, (s32)(next - g->grp), &exit, &entry);
        if (!exit) return pgNoRoute(array, n);
        const s32 added = pgRouteInGroup(g, from, exit, array + at, left) - 1;
        at += added;
        left -= added;
        from = entry;
        group = (s32)(next - g->grp);
    }
    return at + pgRouteInGroup(g, from, to, array + at, left);
}

void pgFindLinkWaypoints(const PadGraph *g, s32 a, s32 b, waypoint **outA, waypoint **outB) {
    *outA = *outB = nullptr;
    const waygroup *ga = pgGrp(g, a);
    if (!ga || !pgGrp(g, b)) return;
    for (const s32 *p = ga->waypoints; p && *p >= 0; p++) {
        waypoint *w = pgWp(g, *p);
        if (!w) continue;
        for (const s32 *n = w->neighbours; n && *n >= 0; n++) {
            waypoint *nb = pgWp(g, *n);
            if (nb && nb->groupNum == b) {
                *outA = w;
                *outB = nb;
                return;
            }
        }
    }
}

// ---- random choices and the step away ----

// The start of a scan over c entries: one draw whatever c is, so that peers
// stay in step; -1 for an empty list.
static s32 pgRandomStart(const s32 *list) {
    s32 c = 0;
    while (list && list[c] >= 0) c++;
    const u32 r = randomGetNext();
    return c > 0 ? (s32)(r % (u32)c) : -1;
}

// The first entry of the list, scanning from a drawn start to the end and
// then from the top, whose row has dist d.
template <typename Row>
static Row *pgRandomByDist(Row *(*rowOf)(const PadGraph *, s32), const PadGraph *g, const s32 *list, s32 d) {
    const s32 s = pgRandomStart(list);
    if (s < 0) return nullptr;
    for (s32 k = s; list[k] >= 0; k++) {
        Row *r = rowOf(g, list[k]);
        if (r && r->dist == d) return r;
    }
    for (s32 k = 0; k < s; k++) {
        Row *r = rowOf(g, list[k]);
        if (r && r->dist == d) return r;
    }
    return nullptr;
}

static waypoint *pgRandomWpByDist(const PadGraph *g, const s32 *list, s32 d) {
    return pgRandomByDist(pgWp, g, list, d);
}

static waygroup *pgRandomGrpByDist(const PadGraph *g, const s32 *list, s32 d) {
    return pgRandomByDist(pgGrp, g, list, d);
}

// The first neighbour of w, in list order, in the group with dist d.
static waypoint *pgFirstNeighbour(const PadGraph *g, const waypoint *w, s32 group, s32 d) {
    return pgFindByDist(g, w->neighbours, d, group);
}

static waypoint *pgStepAway(const PadGraph *g, waypoint *a, waypoint *b) {
    if (g->ngrp == 0 || !a || !b) return nullptr;
    const s32 ga = a->groupNum, gb = b->groupNum;
    if (!pgGrp(g, ga) || !pgGrp(g, gb)) return nullptr;
    if (ga == gb) {
        pgResetWaypoints(g);
        pgWaypointsFlood(g, b, b, true);
        if (waypoint *out = pgRandomWpByDist(g, a->neighbours, WAYPOINT_DIST_UNVISITED)) return out;
        return pgRandomWpByDist(g, a->neighbours, a->dist + 1);
    }
    if (!pgGroupsFlood(g, gb, ga, false)) return nullptr;
    waypoint *exit = nullptr, *entry = nullptr;
    if (waygroup *far = pgRandomGrpByDist(g, g->grp[ga].neighbours, WAYPOINT_DIST_UNVISITED)) {
        // A group one layer farther from b: toward its crossing.
        pgFindLinkWaypoints(g, ga, (s32)(far - g->grp), &exit, &entry);
        if (!exit) return nullptr;
        if (a == exit) return entry;
        if (!pgWaypointsMark(g, a, exit) || exit->dist <= WAYPOINT_DIST_ROUTE) return nullptr;
        return pgFirstNeighbour(g, a, ga, WAYPOINT_DIST_ROUTE + 1);
    }
    // None: away from the crossing through which b's side is reached.
    waygroup *near = pgGroupFindByDist(g, g->grp[ga].neighbours, g->grp[ga].dist - 1);
    if (!near) return nullptr;
    pgFindLinkWaypoints(g, ga, (s32)(near - g->grp), &exit, &entry);
    if (!exit) return nullptr;
    pgWaypointsFlood(g, exit, exit, true);
    return pgFirstNeighbour(g, a, ga, a->dist + 1);
}

// ---- the module's calls ----

// w when it is a row of the view's table, else null.
static waypoint *pgCheckedWp(const PadGraph *g, waypoint *w) {
    return pgWpIndex(g, w) >= 0 ? w : nullptr;
}

bool waygroupsFloodDist(waygroup *from, waygroup *to, waygroup *groups, s32 all) {
    const PadGraph g = padgraphView();
    const s32 f = pgGrpIndex(&g, from);
    if (f < 0 || groups != g.grp) return false;
    return pgGroupsFlood(&g, f, pgGrpIndex(&g, to), all != 0);
}

bool waygroupsMarkRoute(waygroup *from, waygroup *to, waygroup *groups) {
    const PadGraph g = padgraphView();
    const s32 f = pgGrpIndex(&g, from), t = pgGrpIndex(&g, to);
    if (f < 0 || t < 0 || groups != g.grp) return false;
    return pgGroupsMark(&g, f, t);
}

bool do_BFS_withinPathSet(waypoint *from, waypoint *to, s32 all) {
    const PadGraph g = padgraphView();
    if (!pgCheckedWp(&g, from)) return false;
    return pgWaypointsFlood(&g, from, pgCheckedWp(&g, to), all != 0);
}

void waypointMarkRoute(waypoint *from, waypoint *to) {
    const PadGraph g = padgraphView();
    if (pgCheckedWp(&g, from) && pgCheckedWp(&g, to)) pgWaypointsMark(&g, from, to);
}

s32 waypointFindRouteInGroup(waypoint *from, waypoint *to, waypoint **array, s32 n) {
    const PadGraph g = padgraphView();
    return pgRouteInGroup(&g, pgCheckedWp(&g, from), pgCheckedWp(&g, to), array, n);
}

s32 waygroupFindRoute(waygroup *from, waygroup *to, waygroup **array, s32 n) {
    const PadGraph g = padgraphView();
    return pgGroupRoute(&g, pgGrpIndex(&g, from), pgGrpIndex(&g, to), array, n);
}

s32 waypointFindRoute(waypoint *from, waypoint *to, waypoint **array, s32 n) {
    const PadGraph g = padgraphView();
    return pgRoute(&g, pgCheckedWp(&g, from), pgCheckedWp(&g, to), array, n);
}

void waygroupFindLinkWaypoints(waygroup *groupA, waygroup *groupB, waypoint **a, waypoint **b) {
    const PadGraph g = padgraphView();
    pgFindLinkWaypoints(&g, pgGrpIndex(&g, groupA), pgGrpIndex(&g, groupB), a, b);
}

waypoint *waypointFindRandomByDist(s32 *list, s32 d) {
    const PadGraph g = padgraphView();
    return pgRandomWpByDist(&g, list, d);
}

waygroup *waygroupFindRandomByDist(s32 *list, s32 d) {
    const PadGraph g = padgraphView();
    return pgRandomGrpByDist(&g, list, d);
}

waypoint *waypointFindNextStepToward(waypoint *a, waypoint *b) {
    const PadGraph g = padgraphView();
    return pgStepAway(&g, pgCheckedWp(&g, a), pgCheckedWp(&g, b));
}

waygroup *waygroupFindByDist(s32 *list, s32 d) {
    const PadGraph g = padgraphView();
    return pgGroupFindByDist(&g, list, d);
}

void waygroupsSetUnvisitedDist(s32 *list, s32 d) {
    const PadGraph g = padgraphView();
    pgGroupsSetUnvisited(&g, list, d);
}

bool waygroupsPropagateDist(waygroup *groups, s32 d) {
    const PadGraph g = padgraphView();
    return groups == g.grp && pgGroupsPropagate(&g, d);
}

waypoint *findPadWithDistAndSet(s32 *list, s32 d, s32 group) {
    const PadGraph g = padgraphView();
    return pgFindByDist(&g, list, d, group);
}

void waypointsSetUnvisitedDist(s32 *list, s32 d, s32 group) {
    const PadGraph g = padgraphView();
    pgWaypointsSetUnvisited(&g, list, d, group);
}

bool waypointsPropagateDist(s32 *list, s32 d, s32 group) {
    const PadGraph g = padgraphView();
    return pgWaypointsPropagate(&g, list, d, group);
}

void resetWaypointDistances(void) {
    const PadGraph g = padgraphView();
    pgResetWaypoints(&g);
}

void waypointDebugTestRandomRoute(void) {
    const PadGraph g = padgraphView();
    const u32 a = randomGetNext(), b = randomGetNext();
    if (g.nwp == 0) return; // both draws made: peers stay in step
    waypoint *route[WAYPOINT_DEBUG_ROUTE];
    pgRoute(&g, &g.wp[a % (u32)g.nwp], &g.wp[b % (u32)g.nwp], route, WAYPOINT_DEBUG_ROUTE);
}
