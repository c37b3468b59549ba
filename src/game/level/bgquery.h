// Background hit tests and world queries: shots against room triangles, the
// rooms a segment or a box reaches through portals, portal look-ups and the
// door switch. Main thread only.
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/level/bg.h"
#include "game/level/coord.h"
#include "game/level/stanmath.h"

// Texture of triangles that shots pass through.
#define BG_SHOT_THROUGH_TEXTURE 1277

// 0 when the segment a-b (world units) misses the portal; 1 when it passes
// from its low side (connectedRoom1), 2 the reverse.
s32 bgSegmentCrossesPortal(s32 portal, const coord3d *a, const coord3d *b);

bool bgTestRayIntersectsBbox(const coord3d *origin, const coord3d *dir, const s32 *bbmin, const s32 *bbmax);
bool bgTestRayIntersectionInRoom(const coord3d *from, const coord3d *to, const coord3d *dir,
                                 const RoomVtxBatchBounds *batch, s32 room, HitThing *hit);
bool bgTestBulletHitBackground(const coord3d *from, const coord3d *to, s32 room, HitThing *hit);
void bgFindRoomsAlongSegment(const coord3d *fromPos, const coord3d *toPos, const u8 *fromRooms, u8 *finalRooms,
                             s32 *traversedRooms, s32 *traversedRoomCount, s32 maxTraversedRooms);
s32 bgGetPortalBetweenRooms(s32 room1, s32 room2, const coord3d *a, const coord3d *b);
s32 bgFindNearestCrossedPortal(const coord3d *a, const coord3d *b);
void bgAddRoomsInBboxThroughPortals(const coord3d *bbmin, const coord3d *bbmax, s32 *roomList, s32 *count,
                                    s32 maxCount);
bool bgIsBboxOverlapping(const coord3d *portalbbmin, const coord3d *portalbbmax, const coord3d *propbbmin,
                         const coord3d *propbbmax);
s32 bgGetConnectedRooms(s32 roomIndex, s32 *list, s32 max);
bool bgRoomsSharePortal(s32 room1, s32 room2);
s32 getIndexOfPORTALID(s32 polygonAddress);
void bgToggleDataPortalsContrlBytes1Bit1(s32 portal, s32 toggle);
const char *bgDebPrintROOMID(s32 room);
const char *bgDebPrintPORTALID(s32 portal);
// Adds room to a 16-byte room set ended by 0xFF (at most 15 rooms).
void addToByteSetMaxSize15(u8 *set, s32 room);
