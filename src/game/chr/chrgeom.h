// Line geometry the characters' collision code shares with the props: where
// a line meets the wall edge the last tile test refused, and where a line
// through two points meets a ray (both in the x-z plane).
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"

// The point where the line through point along dir meets the line of the
// last refused edge (getCollisionEdge_maybe) into out; 0, and out = point,
// when no edge is remembered or the two lines are parallel. y is point's.
s32 chrlvStanLineDirIntersection(const coord3d *point, const coord3d *dir, coord3d *out);
// The point of the last refused edge (a, b) on the line through from along
// dir into point (y included); the edge's first end when the line is
// parallel to it, point unchanged when no edge is remembered.
void chrlvStanPointPointIntersection(const coord3d *from, const coord3d *dir, coord3d *point);
// The point where the line through a and b meets the ray from origin along
// dir into out; 0 when they are parallel (out = origin).
s32 chrlvLineLineIntersection(const coord3d *a, const coord3d *b, const coord3d *origin, const coord3d *dir,
                              coord3d *out);
