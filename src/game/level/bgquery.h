// Background hit tests and world queries: shots against room triangles, the
// rooms a segment or a box reaches through portals, portal look-ups and the
// door switch. Main thread only.
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/level/coord.h"
#include "game/level/stanmath.h"

#define BG_MAX_PORTALS 200
#define BG_MAX_ROOMS 150
#define PORTALFLAG_DISABLED 0x01
#define PORTALFLAG_SPECIAL 0x02
// Texture of triangles that shots pass through.
#define BG_SHOT_THROUGH_TEXTURE 1277

// A portal polygon: numPoints points in room units.
typedef struct bg_portal_entry {
    u8 numPoints;
    u8 pad[3];
    coord3d points[1];
} bg_portal_entry;

// A portal table row; the table ends at the first row whose polygon is null.
typedef struct bg_portal_data_entry {
    bg_portal_entry *offset_portal;
    u8 connectedRoom1;
    u8 connectedRoom2;
    u8 controlbytes1;
    u8 controlbytes2;
} bg_portal_data_entry;

typedef struct RoomVtxBatchBounds {
    s16 gdlindex;
    s16 pad02;
    s32 xmin, ymin, zmin, xmax, ymax, zmax;
} RoomVtxBatchBounds;

// What the queries read of a loaded room.
typedef struct BgRoomQueryRecord {
    Vertex *vertices;
    s32 usize_point_index_binary; // bytes of vertices
    Gfx *ptr_expanded_mapping_info;
    RoomVtxBatchBounds *vtx_batch_bounds;
    s16 num_vtx_batch_bounds;
    coord3d pos;
    coord3d minbounds, maxbounds;
} BgRoomQueryRecord;

// The plane of a portal: unit normal and the range of normal . point.
typedef struct PortalMetric {
    coord3d normal;
    f32 min, max;
} PortalMetric;

// Stand-in for the background loader's tables: the portal table, the room
// records and the room count N (rooms 1 to N-1). Tests fill them directly.
extern bg_portal_data_entry *g_BgPortals;
extern BgRoomQueryRecord g_BgRoomQuery[BG_MAX_ROOMS];
extern s32 g_BgQueryRoomCount;

void bgCalcPortalMetric(s32 portal, PortalMetric *out);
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
bool check_if_imageID_is_light(s32 imageId);
