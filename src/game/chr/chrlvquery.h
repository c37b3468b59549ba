// Small geometric queries the object code asks of the characters: the aim
// tolerance by distance and two tests of a point against a ray or a step in
// the floor plane.
//
// Queries, world commands and AI sound:
// - the aim tolerance by distance and the ray and step tests against a point in the floor plane
//   (`chrlvquery`)
// - the AI lists' world commands: objects and doors by tag, the stage flag word, objectives,
//   clocks and difficulty, the player's controls, the HUD countdown and texts, music, the
//   running vehicle's or aircraft's own commands, cameras, fades and the stage's end
//   (`aiworld`, door-state bits and control flags in `aiworld.h`)
// - and the eight AI sound channels with their start, per-frame update and stage reset
//   (`aisound`)
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"

// The aim tolerance in radians for a squared distance.
f32 chrlvGetAimLimitAngle(f32 distsq);
// 1 when the ray from point along dir passes within radius of target (x, z):
// the target ahead of point and within radius of the ray's line (for no
// direction: within radius of point).
s32 chrlvRayPassesNearPoint(const coord3d *point, const coord3d *dir, const coord3d *target, f32 radius);
// 1 when the step from prev to cur passes within range of target (x, z):
// the step's box reaches the target's, the target lies ahead of prev along
// the step and within range of its line; a chr that did not move arrives
// within range.
s32 chrlvIsArrivingLaterallyAtPos(const coord3d *prev, const coord3d *cur, const coord3d *target, f32 range);
