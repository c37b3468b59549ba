// Footprints of props for collision on the floor plane: a convex polygon of
// at most 8 points with a height range, by prop kind; the point-in-polygon
// test; building an object's footprint from a box under a matrix; the
// extents of a box or a model along an axis; and the padded bound-pad test.
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"
#include "game/prop/prop.h"

struct Model;
struct BoundPadRecord;
typedef struct ModelRoData_BoundingBoxRecord ModelRoData_BoundingBoxRecord;

// Collision types callers select props with.
#define CDTYPE_OBJS 0x0001
#define CDTYPE_DOORS 0x0002
#define CDTYPE_PLAYERS 0x0004
#define CDTYPE_CHRS 0x0008
#define CDTYPE_PATHBLOCKER 0x0010
#define CDTYPE_BG 0x0020
#define CDTYPE_OBJSIMMUNETOGUNFIRE 0x0080
#define CDTYPE_AIOPAQUE 0x0100
#define CDTYPE_OBJSIMMUNETOEXPLOSIONS 0x0200
#define CDTYPE_OBJSNOTSAFEORHELI 0x0400
#define CDTYPE_DOORSWITHOUTFLAG 0x0800
#define CDTYPE_CLOSEDDOORS 0x1000
#define CDTYPE_OPENDOORS 0x2000
#define CDTYPE_AJARDOORS 0x4000
#define CDTYPE_DOORSLOCKEDTOAI 0x8000
#define CDTYPE_ALL 0x003F

// The most footprint points a prop reports.
#define PROP_OUTLINE_MAX_POINTS COLLISION_DATA_POINTS

// The prop's footprint by kind: objects and doors their own, characters and
// players theirs; no polygon and 0 points for other kinds (and for an object
// without a footprint).
void chraiGetCollisionBounds(PropRecord *prop, coord2d **polygon, s32 *count, f32 *top, f32 *bottom);
// An object's own footprint: with collision data, flag 0x100 and collision
// not switched off; else 0 points.
void objGetCollisionBounds(PropRecord *prop, coord2d **polygon, s32 *count, f32 *top, f32 *bottom);
void chraiGetCollisionBoundsWithoutY(PropRecord *prop, coord2d **polygon, s32 *count);
// 1 when the point (x and z) lies inside the polygon or on its edge.
s32 chrpropTestPointInPolygon(const coord3d *point, const coord2d *polygon, s32 count);
// A character's or a player's radius, height and step height; radius 0 for
// other kinds.
void chrpropGetCollisionBounds(PropRecord *prop, f32 *radius, f32 *height, f32 *step);
f32 propGetGroundHeight(PropRecord *prop);
// Switches the prop's collision off (0) or on (1), e.g. around its own
// line tests.
void propSetCollisionEnabled(PropRecord *prop, s32 enabled);
// The first active object (from the tail) standing in the room whose
// footprint holds the position, or null.
ObjectRecord *objFindByPointInRoom(const coord3d *pos, s32 room);
// Smallest (Pos) and largest (Neg) coordinate of the box's corners under the
// matrix's rotation part.
f32 chrpropSumMatrixPosX(const ModelRoData_BoundingBoxRecord *box, const Mtxf *m);
f32 chrpropSumMatrixPosY(const ModelRoData_BoundingBoxRecord *box, const Mtxf *m);
f32 chrpropSumMatrixPosZ(const ModelRoData_BoundingBoxRecord *box, const Mtxf *m);
f32 chrpropSumMatrixNegX(const ModelRoData_BoundingBoxRecord *box, const Mtxf *m);
f32 chrpropSumMatrixNegY(const ModelRoData_BoundingBoxRecord *box, const Mtxf *m);
f32 chrpropSumMatrixNegZ(const ModelRoData_BoundingBoxRecord *box, const Mtxf *m);
f32 chrpropBBOXGetYmin(const ModelRoData_BoundingBoxRecord *box);
f32 chrpropBBOXGetYmax(const ModelRoData_BoundingBoxRecord *box);
f32 chrpropBBOXGetZmin(const ModelRoData_BoundingBoxRecord *box);
// The footprint of the box under the matrix into polygon (8 points of room)
// and its point count into data->edges; the caller sets top and bottom.
void propBboxFootprint(const ModelRoData_BoundingBoxRecord *box, const Mtxf *m, coord2d *polygon,
                       collision_data *data);
// Over every box node of the model under its current matrix: the largest
// maximum and smallest minimum along the axis (0 x, 1 y, 2 z); nothing
// written for a model without a root or boxes.
void modelGetAxisExtents(struct Model *model, f32 *max, f32 *min, s32 axis);
void modelGetXYExtents(struct Model *model, f32 *xmax, f32 *xmin, f32 *ymax, f32 *ymin);
// 1 when the point lies in the pad's box grown by radius on every side.
s32 chrpropTestPointInPaddedBoundPad(const coord3d *point, f32 radius, const struct BoundPadRecord *pad);

// A door's state bits: closed, open or ajar, and locked to characters.
u32 propDoorGetCdTypes(const PropRecord *prop);
// Whether the prop matches any of the requested collision types.
s32 propIsOfCdType(PropRecord *prop, u32 types);
