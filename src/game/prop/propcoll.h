// What the collision tests ask of the prop core: the props standing in a set
// of rooms, their collision types and their plan outlines.
//
// Stand-in until the prop core exists: props registered here with a room,
// collision types, a fixed outline and a height range.
#pragma once

#include "console/os.h"

typedef struct PropRecord PropRecord;

// The most outline points a prop reports.
#define PROP_OUTLINE_MAX_POINTS 8

// Writes up to max props that stand in any of the rooms (a list of count
// room numbers) to out; the number written. A prop standing in several of
// them is listed once.
s32 roomGetProps(const s32 *rooms, s32 count, PropRecord **out, s32 max);
// Whether the prop is of any of the collision types.
bool propIsOfCdType(const PropRecord *prop, u32 types);
// The prop's plan outline (x, z pairs, edge i runs from point i to point
// i + 1, the last back to point 0) and height range, world units; false when
// it has none.
bool chraiGetCollisionBounds(const PropRecord *prop, f32 *xz, s32 *numPoints, f32 *ymax, f32 *ymin);

// --- Stand-in registry (tests and the test cartridge) ------------------------------
#define PROP_STANDIN_MAX 32
// Adds a prop; its record, or null when the registry is full.
PropRecord *propCollStandinAdd(s32 room, u32 types, const f32 *xz, s32 numPoints, f32 ymax, f32 ymin);
void propCollStandinClear(void);
