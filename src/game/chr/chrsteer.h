// Steering a travelling character between two points of its route: probes
// of a corridor as wide as the character, the detour point round the end of
// a wall edge that blocks the way, the six-mode machine that picks the point
// turned toward, doors opened on the way and the paced turn with its speed
// limits. Also the free distance ahead of a character.
#pragma once

#include "console/os.h"
#include "game/chr/chr.h"

struct PropRecord;
struct StandTile;

// Travel speeds (the go-to state's unk59).
#define SPEED_WALK 0
#define SPEED_RUN 1
#define SPEED_SPRINT 2

// waydata.mode: the on-screen steering modes and off-screen travel.
enum {
    WAYMODE_0 = 0, // straight probe toward the goal
    WAYMODE_1 = 1, // detour with the target check
    WAYMODE_2 = 2, // straight probe again after six failed detours
    WAYMODE_3 = 3, // detour without the target check
    WAYMODE_4 = 4, // confirm the point steered for with every obstacle
    WAYMODE_5 = 5, // pinned detour round the edge mode 4 found
    WAYMODE_MAGIC = 6,
};

// What a steering character treats as an obstacle: objects, players, chrs,
// path blockers and doors locked to AI (other doors it opens); while a door
// pushes it, every door.
#define CHR_STEER_TYPES 0x801Du
#define CHR_STEER_TYPES_PUSHED 31u
// Door objects that walking characters never open (object flags2).
#define PROPFLAG2_20000000 0x20000000u
// Doors this far or farther (three dimensions) are not opened yet.
#define CHR_STEER_DOOR_RANGE 200.0f
// Steering modes give up after this many failed updates.
#define CHR_STEER_RETRIES 5

// --- Probes (the chr marked as moving while they run) ---------------------------------------

// The corridor of width w from `from` (on tile) toward `to`, each side line
// running on lookahead past it: 1 clear; 0 blocked, with the blocking edge
// ordered for the travel direction in (a, b).
s32 chrlvProbeCorridor(ChrRecord *chr, const coord3d *from, struct StandTile *tile, const coord3d *to,
                       f32 lookahead, f32 w, u32 types, coord3d *a, coord3d *b);
// The same; when both sides are blocked the edge hit first along its line.
s32 chrlvProbeCorridorNearest(ChrRecord *chr, const coord3d *from, struct StandTile *tile, const coord3d *to,
                              f32 lookahead, f32 w, u32 types, coord3d *a, coord3d *b);
// The point where a line from the chr touches the circle of radius
// clearance round corner (side 1 or 0 picks the side), checked with a
// corridor probe (and, with targetcheck, a walk via it to target). A block
// replaces the corner and other corner by the new edge. Success sets pos
// (or, pinned, pos_copy) of wd. A chr standing on the corner finds none.
s32 chrlvFindDetourPoint(ChrRecord *chr, waydata *wd, coord3d *corner, s32 side, coord3d *other,
                         f32 clearance, s32 targetcheck, const coord3d *target, struct StandTile *targettile,
                         f32 lookahead, u32 types, s32 pin);
// A floor line from -> to is clear (and ends on totile when given).
s32 chrlvCanWalkStraightTo(ChrRecord *chr, const coord3d *from, struct StandTile *fromtile, const coord3d *to,
                           struct StandTile *totile, u32 types);
// The two lines offset d to either side of from -> to are clear.
s32 chrlvIsCorridorClear(ChrRecord *chr, const coord3d *from, struct StandTile *fromtile, const coord3d *to,
                         f32 d, u32 types);
// from -> via -> to clear as lines (ending on totile when given).
s32 chrlvCanWalkViaPoint(ChrRecord *chr, const coord3d *from, struct StandTile *fromtile, const coord3d *via,
                         const coord3d *to, struct StandTile *totile, u32 types);
// The same, each leg also as a corridor of offset d.
s32 chrlvCanWalkViaPointWide(ChrRecord *chr, const coord3d *from, struct StandTile *fromtile,
                             const coord3d *via, const coord3d *to, struct StandTile *totile, f32 d,
                             u32 types);
// Orders (a, b) as an edge for the travel direction dir.
void chrlvSwapIfDiffArg2Determinate(coord3d *a, coord3d *b, const coord3d *dir);

// --- Steering ---------------------------------------------------------------------------------

// One steering update toward goal: the mode's action, the point turned
// toward, the door check (every tenth update) and the turn.
void chrlvTravelTick(ChrRecord *chr, coord3d *goal, struct StandTile *goaltile, waydata *wd);
// Turns the chr's model toward point at the travel speed's pace; true when
// it faces the point exactly (turnspeed then 0).
s32 chrlvApplySpeed(ChrRecord *chr, const coord3d *point, s32 speed, f32 *turnspeed);
// The free distance from the prop along angle, up to maxdist, for every
// obstacle and the chr's own height.
f32 chrlvFreeDistanceAhead(struct PropRecord *prop, f32 angle, f32 maxdist);
