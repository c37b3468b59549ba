// Pads, the waypoint graph over them and the characters' presets: the check
// of the graph after a stage load, the queries that map a position to a
// waypoint or to a pad in a direction, and the AI commands that set a
// character's pad and chr presets.
//
// The tables are the current setup's (`g_CurrentSetup`). Every index the
// file gives (a neighbour, a group, a group's waypoint, a waypoint's pad) is
// checked against the tables' counts before it is followed: the graph check
// logs one outside the tables and every query and search skips it.
//
// Pads and routes:
// - the waypoint and waygroup tables counted and read by checked index, the stage load's check
//   of the graph with its "qv: waypoints:" lines (`padgraph`, `pads.h`; the searches' view of
//   the tables in `padgraph_internal.h`)
// - the queries from a position to a waypoint, the unseen way and the quadrants (`padquery`)
// - the pad and chr preset commands (`padpreset`)
// - the route search: floods, marks, routes, crossings, random choices and the step away
//   (`padhalllv`)
// - stage 33's graph and patrol paths are `kTcDamWaypoints`, `kTcDamWaygroups` and
//   `kTcDamPaths` in `tools/testcart_levels.h`, written between the bound pads and the pads
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"
#include "game/prop/setupfile.h"

struct ChrRecord;
struct StandTile;

// ---- the tables ----

// Rows the waypoint and waygroup tables hold before their end rows. A table
// of the loaded file is counted only as far as the file goes; one outside it
// (a test's) at most PADGRAPH_MAX_ROWS rows.
#define PADGRAPH_MAX_ROWS 10000
s32 padgraphWaypointCount(void);
s32 padgraphGroupCount(void);
// Row i of each table, or null when the table does not hold it.
waypoint *padgraphWaypoint(s32 index);
waygroup *padgraphGroup(s32 index);
// The row index of a waypoint or group of the tables, -1 for anything else.
s32 padgraphWaypointIndex(const waypoint *wp);
s32 padgraphGroupIndex(const waygroup *group);
// The pad a waypoint stands on (an entry of the pad table), or null.
PadRecord *padgraphWaypointPad(const waypoint *wp);

// ---- stage load ----

// Checks the waypoint and waygroup tables and fills in missing group
// numbers (every stage but the title stage, after the setup is read).
void init_path_table_links(void);
// Errors the last check found (0: the graph is sound).
s32 padgraphLastErrors(void);

// ---- queries ----

// Whether some waypoint's pad stands on the tile.
bool check_if_any_path_preset_lies_on_tile(struct StandTile *tile);
// The first waypoint in table order whose pad stands on the tile, or null.
waypoint *get_ptrpreset_in_table_matching_tile(struct StandTile *tile);
// Squared distance in the xz plane from pos to the waypoint's pad (the
// largest float for a waypoint without a pad).
f32 chrlvPadPresetRelated(coord3d *pos, waypoint *wp);
// The waypoint from which one standing at pos on tile starts a route: the
// first waypoint on the nearest tile that holds one (at most 350 tiles
// searched), or the last of its neighbours nearer to pos than it; null
// when none is found.
waypoint *chrlvStanPathRelated(coord3d *pos, struct StandTile *tile);
// The waypoint nearest to pos over the whole table (the first of equals),
// null for an empty table.
waypoint *waypointFindNearestToPos(coord3d *pos);
// Of wp and its neighbours, the one nearest to pos (a neighbour only when
// strictly nearer).
waypoint *waypointRefineNearestToPos(coord3d *pos, waypoint *wp);
// Whether the way over the floor from the chr's prop to point (on tile)
// runs only through rooms not drawn this frame.
bool chrlvStanRoomRelated(struct ChrRecord *chr, coord3d *point, struct StandTile *tile);
bool chrlvStanRoomRelatedPad(struct ChrRecord *chr, PadRecord *pad);
// A waypoint pad ahead of pos within the quadrant of heading (1 behind, 2 a
// quarter turn on, 4 three quarters on, else straight on); -1 when none.
s32 chrlvFindPathNeighborRelated(coord3d *pos, struct StandTile *tile, f32 heading, s32 quadrant);

// ---- AI commands ----

// The quadrant and route values of AI_TRYUnknown6e and AI_TRYUnknown6f that
// plan over the graph: a route's second waypoint toward the player, and a
// step away from the player.
#define PADPRESET_ROUTE_TOWARD 16
#define PADPRESET_ROUTE_AWAY 32
// AI_TRYUnknown6e: sets the pad preset; true when one was found.
bool check_2328_preset_set_with_method(struct ChrRecord *chr, s32 value);
// AI_TRYUnknown6f: the same with the quadrants seen from the current player.
bool chrlvSetPadPresetNearPlayer(struct ChrRecord *chr, s32 value);
// AI_TRYSettingMyPresetToChrWithinDistanceDecimeter (distance in world
// units): the chr preset becomes the first live character within the cube.
bool chrSetChrPresetToNearbyChr(struct ChrRecord *chr, f32 distance);
// AI_SetMyChrPreset, AI_SetChrChrPreset, AI_SetMyPadPreset,
// AI_SetChrPadPreset. Preset 252 and pad 9000 leave the running chr's own
// preset as it is but hand it to another chr.
void chrSetChrPreset(struct ChrRecord *chr, s32 id);
struct ChrRecord *chrSetChrPreset2(struct ChrRecord *chr, s32 chrid, s32 id);
void chrSetPadPreset(struct ChrRecord *chr, s32 pad);
struct ChrRecord *chrSetPadPresetByChrnum(struct ChrRecord *chr, s32 chrid, s32 pad);
