// Route search over the waypoint graph: breadth-first floods over the
// groups and, inside a group, over its waypoints; routes marked back from
// the target; a step away from a waypoint.
//
// Distances are hops. The searches keep their scratch in the tables'
// `dist` fields (-1 unvisited, 0.. hops from the flood's start, 9999 a
// target the flood did not reach, 10000 + k k hops along a marked route)
// and allocate nothing. Of equal routes the one taken follows neighbour list
// order, so that every peer of a match picks the same one. A route is
// written into the caller's array of capacity n: at most n - 1 entries from
// the start, then a null; the return value counts the entries with the null.
#pragma once

#include "console/os.h"
#include "game/prop/setupfile.h"

// Marks of the searches.
#define WAYPOINT_DIST_UNVISITED -1
#define WAYPOINT_DIST_ROUTE 10000

// Floods the group graph from `from`. With all 0: true as soon as `to` has a
// distance, false when the flood runs out first; otherwise the whole
// reachable graph, false.
bool waygroupsFloodDist(waygroup *from, waygroup *to, waygroup *groups, s32 all);
// Floods, then marks the route back from `to`; false when there is none.
bool waygroupsMarkRoute(waygroup *from, waygroup *to, waygroup *groups);
// The same flood over the waypoints of `from`'s group.
bool do_BFS_withinPathSet(waypoint *from, waypoint *to, s32 all);
// Floods within the group and marks the route back from `to` (same group).
void waypointMarkRoute(waypoint *from, waypoint *to);
s32 waypointFindRouteInGroup(waypoint *from, waypoint *to, waypoint **array, s32 n);
s32 waygroupFindRoute(waygroup *from, waygroup *to, waygroup **array, s32 n);
// The route between any two waypoints, across groups.
s32 waypointFindRoute(waypoint *from, waypoint *to, waypoint **array, s32 n);
// The crossing point from group A into group B, or two nulls.
void waygroupFindLinkWaypoints(waygroup *groupA, waygroup *groupB, waypoint **a, waypoint **b);
// A random entry of a list of indices whose `dist` is d, scanning on from a
// drawn start; null when none. One draw always, even for an empty list.
waypoint *waypointFindRandomByDist(s32 *list, s32 d);
waygroup *waygroupFindRandomByDist(s32 *list, s32 d);
// A neighbour of a that leads away from b, or null.
waypoint *waypointFindNextStepToward(waypoint *a, waypoint *b);

// One layer of the floods.
waygroup *waygroupFindByDist(s32 *list, s32 d);
void waygroupsSetUnvisitedDist(s32 *list, s32 d);
bool waygroupsPropagateDist(waygroup *groups, s32 d);
waypoint *findPadWithDistAndSet(s32 *list, s32 d, s32 group);
void waypointsSetUnvisitedDist(s32 *list, s32 d, s32 group);
bool waypointsPropagateDist(s32 *list, s32 d, s32 group);
void resetWaypointDistances(void);
// Plans a route between two random waypoints and forgets it (two draws).
void waypointDebugTestRandomRoute(void);
