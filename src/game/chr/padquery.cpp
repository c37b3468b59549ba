// Queries over pads and waypoints: the waypoint a position starts a route
// from, the nearest waypoint, whether a way runs through unseen rooms only,
// and a waypoint pad in a given direction.
#include "game/chr/pads.h"

#include "game/chr/chr.h"
#include "game/chr/padgraph_internal.h"
#include "game/level/bg.h"
#include "game/level/stan.h"
#include "game/prop/prop.h"

#include <float.h>
#include <math.h>

#define PAD_PI 3.1415927f
#define PAD_HALF_PI 1.5707964f
#define PAD_THREE_HALF_PI 4.712389f
#define PAD_TWO_PI 6.2831855f
// Rooms a way over the floor may cross and still count as unseen.
#define PAD_UNSEEN_ROOMS 20

// ---- pads of waypoints ----

static f32 padDistXzSq(const coord3d *pos, const PadRecord *pad) {
    const f32 dx = pad->pos.x - pos->x, dz = pad->pos.z - pos->z;
    return dx * dx + dz * dz;
}

f32 chrlvPadPresetRelated(coord3d *pos, waypoint *wp) {
    const PadRecord *pad = padgraphWaypointPad(wp);
    return pad && pos ? padDistXzSq(pos, pad) : FLT_MAX;
}

static waypoint *padFirstOnTile(const PadGraph *g, StandTile *tile) {
    if (!tile) return nullptr;
    for (s32 i = 0; i < g->nwp; i++) {
        const PadRecord *pad = padgraphWaypointPad(&g->wp[i]);
        if (pad && pad->stan == tile) return &g->wp[i];
    }
    return nullptr;
}

waypoint *get_ptrpreset_in_table_matching_tile(StandTile *tile) {
    const PadGraph g = padgraphView();
    return padFirstOnTile(&g, tile);
}

// The graph the tile search's predicate reads while chrlvStanPathRelated
// runs (counted once for the whole search), else null.
static const PadGraph *sSearchGraph;

bool check_if_any_path_preset_lies_on_tile(StandTile *tile) {
    if (sSearchGraph) return padFirstOnTile(sSearchGraph, tile) != nullptr;
    const PadGraph g = padgraphView();
    return padFirstOnTile(&g, tile) != nullptr;
}

waypoint *chrlvStanPathRelated(coord3d *pos, StandTile *tile) {
    if (!pos) return nullptr;
    const PadGraph g = padgraphView();
    sSearchGraph = &g;
    StandTile *found = stanFillSearch(tile, check_if_any_path_preset_lies_on_tile);
    sSearchGraph = nullptr;
    waypoint *w = padFirstOnTile(&g, found);
    if (!w) return nullptr;
    // The reference stays the found waypoint's distance: of several nearer
    // neighbours the last in list order wins, not the nearest.
    const f32 ref = chrlvPadPresetRelated(pos, w);
    waypoint *best = w;
    for (const s32 *n = w->neighbours; n && *n >= 0; n++) {
        waypoint *nb = pgWp(&g, *n);
        if (nb && chrlvPadPresetRelated(pos, nb) < ref) best = nb;
    }
    return best;
}

waypoint *waypointFindNearestToPos(coord3d *pos) {
    const PadGraph g = padgraphView();
    waypoint *best = nullptr;
    f32 bestDist = 0.0f;
    for (s32 i = 0; pos && i < g.nwp; i++) {
        const PadRecord *pad = padgraphWaypointPad(&g.wp[i]);
        if (!pad) continue;
        const f32 d = padDistXzSq(pos, pad);
        if (!best || d < bestDist) best = &g.wp[i], bestDist = d;
    }
    return best;
}

waypoint *waypointRefineNearestToPos(coord3d *pos, waypoint *wp) {
    const PadGraph g = padgraphView();
    if (!pos || pgWpIndex(&g, wp) < 0) return wp;
    waypoint *best = wp;
    f32 bestDist = chrlvPadPresetRelated(pos, wp);
    for (const s32 *n = wp->neighbours; n && *n >= 0; n++) {
        waypoint *nb = pgWp(&g, *n);
        if (!nb) continue;
        const f32 d = chrlvPadPresetRelated(pos, nb);
        if (d < bestDist) best = nb, bestDist = d;
    }
    return best;
}

// ---- unseen ways ----

bool chrlvStanRoomRelated(ChrRecord *chr, coord3d *point, StandTile *tile) {
    if (!chr || !chr->prop || !point) return false;
    s32 rooms[PAD_UNSEEN_ROOMS];
    StandTile *dest = tile;
    const s32 n = stanGetRoomsBetweenPoints(chr->prop->stan, chr->prop->pos.x, chr->prop->pos.z, &dest, point->x,
                                            point->z, rooms, PAD_UNSEEN_ROOMS);
    // A full list may have lost rooms: not known to be unseen.
    if (n <= 0 || n >= PAD_UNSEEN_ROOMS) return false;
    for (s32 i = 0; i < n; i++)
        if (getROOMID_isRendered(rooms[i])) return false;
    return true;
}

bool chrlvStanRoomRelatedPad(ChrRecord *chr, PadRecord *pad) {
    return pad && chrlvStanRoomRelated(chr, &pad->pos, pad->stan);
}

// ---- a pad in a quadrant ----

// Strictly within a quarter turn either side of the heading, seen from pos.
static bool padIsAhead(const waypoint *wp, const coord3d *pos, f32 heading) {
    const PadRecord *pad = padgraphWaypointPad(wp);
    if (!pad) return false;
    const f32 angle = atan2f(pad->pos.x - pos->x, pad->pos.z - pos->z);
    f32 diff = heading - angle;
    if (diff < 0.0f) diff += PAD_TWO_PI;
    return diff < PAD_HALF_PI || diff > PAD_THREE_HALF_PI;
}

s32 chrlvFindPathNeighborRelated(coord3d *pos, StandTile *tile, f32 heading, s32 quadrant) {
    waypoint *w = chrlvStanPathRelated(pos, tile);
    if (!w) return -1;
    switch (quadrant) {
    case 1:
        heading += PAD_PI;
        break;
    case 2:
        heading += PAD_HALF_PI;
        break;
    case 4:
        heading += PAD_THREE_HALF_PI;
        break;
    default:
        break;
    }
    if (heading >= PAD_TWO_PI) heading -= PAD_TWO_PI;
    if (padIsAhead(w, pos, heading)) return w->padID;
    const PadGraph g = padgraphView();
    for (const s32 *n = w->neighbours; n && *n >= 0; n++) {
        const waypoint *nb = pgWp(&g, *n);
        if (nb && padIsAhead(nb, pos, heading)) return nb->padID;
    }
    return -1;
}
