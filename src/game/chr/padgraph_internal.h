// The waypoint graph as the pad queries and route searches read it: both
// tables with their counts, taken once per call from outside, so that every
// index followed inside is checked against them.
#pragma once

#include "game/prop/setupfile.h"

struct PadGraph {
    waypoint *wp;
    s32 nwp;
    waygroup *grp;
    s32 ngrp;
};

// The current setup's tables, counted.
PadGraph padgraphView(void);

// Row i, or null when the table does not hold it.
static inline waypoint *pgWp(const PadGraph *g, s32 i) {
    return i >= 0 && i < g->nwp ? &g->wp[i] : nullptr;
}
static inline waygroup *pgGrp(const PadGraph *g, s32 i) {
    return i >= 0 && i < g->ngrp ? &g->grp[i] : nullptr;
}
s32 pgWpIndex(const PadGraph *g, const waypoint *wp);
s32 pgGrpIndex(const PadGraph *g, const waygroup *group);

// The crossing point from group a into group b (by index): the first
// waypoint of a's list with a neighbour in b, and that neighbour; both null
// when there is none.
void pgFindLinkWaypoints(const PadGraph *g, s32 a, s32 b, waypoint **outA, waypoint **outB);
