// The waypoint and waygroup tables: their counts, checked row access, and
// the check of the graph after a stage load.
#include "game/chr/pads.h"

#include "deb.h"
#include "game/chr/padgraph_internal.h"
#include "game/prop/setup.h"
#include "port_console.h"

#include <stdarg.h>
#include <stdio.h>

// ---- counts ----

// Rows of rowBytes from table that may be read: as far as the loaded file
// goes for a table inside it, else PADGRAPH_MAX_ROWS.
static s32 padgraphRoom(const void *table, u32 rowBytes) {
    // The addresses are compared as integers, since a table may lie outside the loaded file, where
    // comparing pointers has no defined result.
    const uintptr_t at = (uintptr_t)table, base = (uintptr_t)g_ptrStageSetupFile;
    const u32 size = setupFileSize();
    if (!g_ptrStageSetupFile || at < base || at - base >= size) return PADGRAPH_MAX_ROWS;
    // The division rounds down, so a row cut off by the end of the file is not counted: 100 bytes
    // left with 16-byte rows give 6.
    const u32 rows = (u32)(size - (at - base)) / rowBytes;
    return rows < PADGRAPH_MAX_ROWS ? (s32)rows : PADGRAPH_MAX_ROWS;
}

// Both tables are walked anew on each call and nothing is cached, so a view is good only for the
// setup it was taken from. A missing table keeps count 0, which makes the index checks refuse any
// row of it.
PadGraph padgraphView(void) {
    PadGraph g = {g_CurrentSetup.pathwaypoints, 0, g_CurrentSetup.waypointgroups, 0};
    if (g.wp) {
        // The loop tests the room before it reads a row, so a table without its end mark stops at
        // the limit instead of being read past it.
        const s32 room = padgraphRoom(g.wp, sizeof(waypoint));
        while (g.nwp < room && g.wp[g.nwp].padID >= 0) g.nwp++;
    }
    if (g.grp) {
        // A null neighbour list ends this table, so a counted group has a list, even if an empty
        // one.
        const s32 room = padgraphRoom(g.grp, sizeof(waygroup));
        while (g.ngrp < room && g.grp[g.ngrp].neighbours) g.ngrp++;
    }
    return g;
}

s32 padgraphWaypointCount(void) { return padgraphView().nwp; }
s32 padgraphGroupCount(void) { return padgraphView().ngrp; }

waypoint *padgraphWaypoint(s32 index) {
    const PadGraph g = padgraphView();
    // The row belongs to the setup's own table, so the pointer stays good after the local view is
    // gone.
    return pgWp(&g, index);
}

waygroup *padgraphGroup(s32 index) {
    const PadGraph g = padgraphView();
    return pgGrp(&g, index);
}

s32 pgWpIndex(const PadGraph *g, const waypoint *wp) {
    if (!wp || !g->wp || wp < g->wp || wp >= g->wp + g->nwp) return -1;
    return (s32)(wp - g->wp);
}

s32 pgGrpIndex(const PadGraph *g, const waygroup *group) {
    if (!group || !g->grp || group < g->grp || group >= g->grp + g->ngrp) return -1;
    return (s32)(group - g->grp);
}

s32 padgraphWaypointIndex(const waypoint *wp) {
    const PadGraph g = padgraphView();
    return pgWpIndex(&g, wp);
}

s32 padgraphGroupIndex(const waygroup *group) {
    const PadGraph g = padgraphView();
    return pgGrpIndex(&g, group);
}

PadRecord *padgraphWaypointPad(const waypoint *wp) {
    return wp ? setupGetPad(wp->padID) : nullptr;
}

// ---- the check ----

// Lines of one check before the rest are only counted.
#define PADGRAPH_LOG_LINES 32

static s32 sErrors;

s32 padgraphLastErrors(void) { return sErrors; }

__attribute__((format(printf, 1, 2))) static void padgraphError(const char *fmt, ...) {
    // The count goes up even when the line is dropped, so it ends as the full total: errors 1 to
    // 32 are printed, the 33rd is only counted.
    if (sErrors++ >= PADGRAPH_LOG_LINES) return;
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    portConLogf("qv: waypoints: %s\n", line);
}

static bool pgListHas(const s32 *list, s32 value) {
    // A null list counts as empty; a negative entry ends a list.
    for (const s32 *p = list; p && *p >= 0; p++)
        if (*p == value) return true;
    return false;
}

// Pads, neighbours and the symmetry of each link.
static void padgraphCheckWaypoints(const PadGraph *g) {
    const s32 pads = setupPadCount();
    for (s32 w = 0; w < g->nwp; w++) {
        const waypoint *wp = &g->wp[w];
        if (!setupGetPad(wp->padID))
            padgraphError("waypoint %d stands on pad %d, which the file does not hold (%d pads)", w, wp->padID, pads);
        for (const s32 *n = wp->neighbours; n && *n >= 0; n++) {
            // The range test has to come before the link-back test, which indexes the table with
            // this entry.
            if (*n == w) {
                padgraphError("waypoint %d lists itself as its neighbour", w);
            } else if (*n >= g->nwp) {
                padgraphError("waypoint %d lists waypoint %d, which the table does not hold (%d waypoints)", w, *n,
                              g->nwp);
            } else if (!pgListHas(g->wp[*n].neighbours, w)) {
                padgraphError("waypoint %d lists waypoint %d, which does not list it back", w, *n);
            }
        }
    }
}

static void padgraphCheckGroupLinks(const PadGraph *g) {
    for (s32 k = 0; k < g->ngrp; k++) {
        // No null test is needed: padgraphView stops counting at the first group without a list.
        for (const s32 *h = g->grp[k].neighbours; *h >= 0; h++) {
            if (*h == k) {
                padgraphError("group %d lists itself as its neighbour", k);
            } else if (*h >= g->ngrp) {
                padgraphError("group %d lists group %d, which the table does not hold (%d groups)", k, *h, g->ngrp);
            } else if (!pgListHas(g->grp[*h].neighbours, k)) {
                padgraphError("group %d lists group %d, which does not list it back", k, *h);
            }
        }
    }
}

// Linked groups have a crossing point. Run once the group numbers are
// filled in: a file may leave them to the load.
static void padgraphCheckCrossings(const PadGraph *g) {
    // Without waypoints no crossing can be found, and each link between two groups would be
    // reported.
    if (!g->wp) return;
    for (s32 k = 0; k < g->ngrp; k++) {
        for (const s32 *h = g->grp[k].neighbours; *h >= 0; h++) {
            // These links were already reported by padgraphCheckGroupLinks.
            if (*h == k || *h >= g->ngrp) continue;
            waypoint *a, *b;
            pgFindLinkWaypoints(g, k, *h, &a, &b);
            if (!a) padgraphError("groups %d and %d are linked but no waypoints of theirs neighbour each other", k, *h);
        }
    }
}

static void padgraphCheckMembership(const PadGraph *g) {
    for (s32 k = 0; k < g->ngrp; k++) {
        for (const s32 *w = g->grp[k].waypoints; w && *w >= 0; w++) {
            if (*w >= g->nwp) {
                padgraphError("group %d lists waypoint %d, which the table does not hold (%d waypoints)", k, *w,
                              g->nwp);
                continue;
            }
            waypoint *wp = &g->wp[*w];
            // A negative number means not yet assigned, and the first group that lists the
            // waypoint claims it. With -1 and listings by groups 2 and 4, it becomes 2, and group
            // 4's listing is then reported.
            if (wp->groupNum < 0)
                wp->groupNum = k;
            else if (wp->groupNum != k)
                padgraphError("waypoint %d is in group %d and listed by group %d", *w, wp->groupNum, k);
        }
    }
    // This waits until all lists have been read: a number still negative here means that no group
    // listed the waypoint.
    for (s32 w = 0; w < g->nwp; w++) {
        const s32 group = g->wp[w].groupNum;
        if (group < 0)
            padgraphError("waypoint %d is in no group", w);
        else if (group >= g->ngrp)
            padgraphError("waypoint %d names group %d, which the table does not hold (%d groups)", w, group, g->ngrp);
    }
}

// Every waypoint of a group is reached from its first one through
// neighbour links that start in the group. The marks stay in `dist`.
static void padgraphCheckConnected(const PadGraph *g) {
    for (s32 k = 0; k < g->ngrp; k++) {
        const s32 *list = g->grp[k].waypoints;
        if (!list) continue;
        // The first listed waypoint is the seed with mark 1, the others get 0. Leaving marks
        // behind does not disturb a later search, as pgWaypointsFlood sets its group's listed
        // waypoints to unvisited before it spreads.
        for (const s32 *w = list; *w >= 0; w++)
            if (waypoint *wp = pgWp(g, *w)) wp->dist = w == list ? 1 : 0;
        // One sweep may not be enough, because it follows list order. With the list 7, 4, 9, 5 and
        // links 7-9, 9-4 and 4-5, the first sweep marks 9 and then 4, but has already passed 4, so
        // 5 is marked in the second.
        for (;;) {
            bool changed = false;
            for (const s32 *w = list; *w >= 0; w++) {
                waypoint *wp = pgWp(g, *w);
                if (!wp || wp->dist != 1) continue;
                for (const s32 *n = wp->neighbours; n && *n >= 0; n++) {
                    waypoint *nb = pgWp(g, *n);
                    // A neighbour in another group may be marked too, but only listed waypoints
                    // spread the mark, so no path through another group counts.
                    if (nb && nb->dist != 1) nb->dist = 1, changed = true;
                }
            }
            s32 unreached = -1;
            for (const s32 *w = list; *w >= 0 && unreached < 0; w++) {
                const waypoint *wp = pgWp(g, *w);
                if (wp && wp->dist != 1) unreached = *w;
            }
            if (unreached < 0) break;
            // Marks are never taken back within a group, so each further sweep needs at least one
            // new mark and the loop must end. A split group is reported once, with the first
            // unreached waypoint of its list.
            if (!changed) {
                padgraphError("group %d is split: waypoint %d cannot be reached from waypoint %d", k, unreached,
                              list[0]);
                break;
            }
        }
    }
}

void init_path_table_links(void) {
    debCallNote("init_path_table_links"); // the stage load's order, for its tests
    sErrors = 0;
    const PadGraph g = padgraphView();
    padgraphCheckWaypoints(&g);
    const bool groupLinks = g.ngrp > 0;
    if (groupLinks) padgraphCheckGroupLinks(&g);
    // Membership has to run before the crossings: pgFindLinkWaypoints recognises a neighbour's
    // group by groupNum, which may be filled in only here.
    if (g.wp && g.grp) padgraphCheckMembership(&g);
    if (groupLinks) padgraphCheckCrossings(&g);
    padgraphCheckConnected(&g);
    // Errors are only logged and counted; the load goes on. With 40 errors, 32 lines are followed
    // by a note of 8 more and the total.
    if (sErrors > 0) {
        if (sErrors > PADGRAPH_LOG_LINES)
            portConLogf("qv: waypoints: %d more error(s) not shown\n", sErrors - PADGRAPH_LOG_LINES);
        portConLogf("qv: waypoints: the graph of %d waypoints and %d groups has %d error(s) - routes over them "
                    "may fail\n",
                    g.nwp, g.ngrp, sErrors);
    }
}
