// Collision tiles: the floor mesh of a stage (standing tiles), the floor
// queries, the walks across linked tiles and the line and volume tests built
// on them. Main thread only: the remembered collision and the block
// diagnostics are module globals that a caller reads right after its test.
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/level/coord.h"

typedef struct PropRecord PropRecord;

// Rooms the per-room tables cover (room bytes 0 to 138).
#define STAN_ROOMS 139
#define STAN_TILE_MAX_POINTS 10
// A link of this or less marks a wall.
#define STAN_LINK_WALL_MAX 15

typedef struct StandTilePoint {
    s16 x, y, z;
    u16 link;
} StandTilePoint;

typedef struct StandTileHeaderMid {
    u16 special : 4;
    u16 r : 4;
    u16 g : 4;
    u16 b : 4;
} StandTileHeaderMid;

typedef struct StandTileHeaderTail {
    u16 pointCount : 4;
    u16 headerC : 4;
    u16 headerD : 4;
    u16 headerE : 4;
} StandTileHeaderTail;

// One tile as bound (converted to native order). Only pointCount points
// exist; the array's size is the most a tile can have.
typedef struct StandTile {
    u32 id : 24;
    u32 room : 8;
    StandTileHeaderMid mid;
    StandTileHeaderTail tail;
    StandTilePoint points[STAN_TILE_MAX_POINTS];
} StandTile;

// The bound file: a 0 word, the first tile, the rooms' first tiles ended by
// 0, the tiles ended by a 0 word.
typedef struct StandFile {
    u32 stanfile;
    StandTile *ptr_firstroom;
    StandTile *rooms[1];
} StandFile;

typedef enum StanCollisionResult {
    STAN_COLLISION_NONE = -2,
    STAN_COLLISION_FOUND = 2,
    STAN_COLLISION_TRAVERSAL_LIMIT = 5,
} StanCollisionResult;

typedef struct StandTileWalkCallbackRecord {
    s32 *roomBuf;
    s32 count;
    s32 bufMax;
    s32 lastRoom;
} StandTileWalkCallbackRecord;

// The special-tile test reads the first two words as two flags: a special
// tile touched, a step neighbour seen.
typedef struct StandTileLocusCallbackRecord {
    union {
        s32 *rooms;
        s32 specialTouched;
    };
    s32 count;
    s32 bufMax;
    s32 nearEdgeCount;
} StandTileLocusCallbackRecord;

typedef void (*StanWalkCallback)(StandTile *tile, StandTile *prev, StandTileWalkCallbackRecord *record);
typedef void (*StanTileCallback)(StandTile *tile, StandTileLocusCallbackRecord *record);
typedef s32 (*StanEdgeCallback)(StandTile *tile, s32 k, f32 d, f32 dA, f32 dB, StandTileLocusCallbackRecord *record);
typedef s32 (*StanHitCallback)(StandTile **visited, s32 count, StandTileLocusCallbackRecord *record);

extern const u8 g_StanTileSpecialFlags[16];
extern const s32 list_of_tilesizes[12];

// --- Binding and the per-room index --------------------------------------------------
// Boot: registers the notice list "stan_c_debug".
void stanInit(void);
// Walks a file's tiles once, from its first tile (or, without one, from
// newBase - originBase); the final 0 word.
u32 stanDetermineEOF(StandFile *file, u32 originBase, u32 newBase);
// Binds a converted file: the room index, the "-stanlinelog" token, both
// scales 1.0. Null unbinds.
void stanLoadFile(StandFile *file);
// The stage-load step: loads the game file by name, logs it and binds it
// (its packed copy when the ROM layer did not convert it). The file, or null
// when it cannot be read.
StandFile *stanBindStageFile(s32 levelid, const char *name);
// Whether the files handed to stanDetermineEOF and stanLoadFile come
// converted from the ROM layer (the default); when not, their packed copy is
// bound instead.
void stanSetFileConverted(s32 converted);
// The packed copy of a file that was not converted: its tiles back to back
// after a header of addresses, ended by a 0 word. The copy is cached by the
// file's first tile; without high memory the file itself is returned.
StandFile *portStanPack(StandFile *file);
StandFile *portStanPackForProbe(StandFile *file);
void setLevelScale(f32 scale);
extern s32 stanlinelog_flag;

// --- Tile geometry --------------------------------------------------------------------
// The tile across edge k (from point k to the next), or null for a wall or a
// link that addresses no tile of the bound file.
StandTile *stanGetLinkedTile(const StandTile *tile, s32 k);
s32 getTileRoom(const StandTile *tile);
// The box of a room's tiles (file units); false when the index does not
// know the room or it has no tiles.
bool stanGetRoomBounds(s32 room, s16 *lo, s16 *hi);
// Tile bytes for a point count (0 for an invalid count).
s32 stanTileSize(s32 pointCount);
// The tile after this one in file order, or null at the end.
StandTile *stanNextTile(const StandTile *tile);
// True when tile is the start of one of the bound file's tiles.
bool stanIsTile(const StandTile *tile);
f32 stanGetPositionYValue(const StandTile *tile, f32 x, f32 z);
StandTile *stanFindTileBelowPos(const coord3d *pos, const u8 *rooms, f32 *heightOut);
StandTile *stanFindNearestFreeTilePoint(f32 *x, f32 *y, f32 *z, f32 radius);
void getTileMidPoint(const StandTile *tile, coord3d *out);
void getPointJustInsideOfTileTriple(const StandTile *tile, s32 i, coord3d *out);
void copy_tile_RGB_as_24bit(const StandTile *tile, f32 x, f32 z, u8 *rgb);
bool stanTileHasZeroArea(const StandTile *tile);
s32 stanPackId(const char *text, u16 *idHigh, u8 *idLow);
StandTile *stanMatchTileName(const char *text);
// Debug drawing of one tile in a colour (RGBA): writes nothing here.
Gfx *stanDrawDebugTile(Gfx *gdl, StandTile *tile, u32 rgba);
// The collision debug views (render raster 1, the problem and region
// overlays) and debug mode 4's tile step: write and change nothing here.
Gfx *stanRenderDebugStanView(Gfx *gdl);
Gfx *stanDrawDebugProblems(Gfx *gdl);
Gfx *stanDrawDebugRegions(Gfx *gdl);
void stanDebugStepTile(s32 step);
// Signed distances of (x, z) from a tile edge or a triple edge, file units.
f32 getShortest2dDispToInfTileEdge(const StandTile *tile, s32 k, f32 x, f32 z);
f32 getShortest2dDispToInfTripleEdge(const StandTile *tile, s32 i, f32 x, f32 z);
// The same with 0 for a degenerate triple edge.
f32 getShortest2dDispToInfTripleEdgeOrZero(const StandTile *tile, s32 i, f32 x, f32 z);
// World coordinates in, world units out.
f32 getShortest2dDispToInfTileEdgeUnscaled(const StandTile *tile, s32 k, f32 x, f32 z);
bool isPointInsideTriStandTileUnscaled_Maybe(const StandTile *tile, f32 x, f32 z);
bool stanTestPointWithinTileBoundsMaybe(const StandTile *tile, f32 x, f32 z);
bool stanPointProjectsOntoTileEdge(const StandTile *tile, s32 k, f32 x, f32 z);

// --- Walks, line and volume tests (world units) ---------------------------------------------
s32 stanWalkTilesToPoint(StandTile **cursor, f32 sx, f32 sz, f32 tx, f32 tz, StanWalkCallback callback,
                         StandTileWalkCallbackRecord *record);
s32 walkTilesBetweenPoints_NoCallback(StandTile **cursor, f32 sx, f32 sz, f32 tx, f32 tz);
s32 stanGetRoomsBetweenPoints(StandTile *start, f32 sx, f32 sz, StandTile **dest, f32 tx, f32 tz, s32 *rooms,
                              s32 size);
PropRecord *stanFindFirstPropOnSegment(StandTile *start, f32 sx, f32 sz, f32 tx, f32 tz, u32 types);
StanCollisionResult stanLocusWalk(StandTile **cursor, f32 x, f32 z, f32 radius, StanTileCallback tileCallback,
                                  StanEdgeCallback edgeCallback, StanHitCallback hitCallback,
                                  StandTileLocusCallbackRecord *record);
s32 stanCollectLocusRooms(StandTile **cursor, f32 x, f32 z, f32 radius, s32 *rooms, s32 *count, s32 size);
s32 stanTileDistanceRelated(StandTile **cursor, f32 x, f32 z, f32 radius, StandTileLocusCallbackRecord *record);
s32 stanTestLocusEdgeAboveY(StandTile **cursor, f32 x, f32 z, f32 radius, f32 height);
s32 stanTestVolume(StandTile **cursor, f32 x, f32 z, f32 radius, u32 types, f32 top, f32 bottom);
s32 stanTestLineUnobstructed(StandTile **cursor, f32 sx, f32 sz, f32 tx, f32 tz, u32 types, f32 top, f32 bottom,
                             f32 endTop, f32 endBottom);
void stanResetHits(void);
s32 getCollisionEdge_maybe(coord3d *a, coord3d *b);
void getTileEdgePoints(const StandTile *tile, s32 k, coord3d *a, coord3d *b);
s32 *stanGetLocusField0(StandTileLocusCallbackRecord *record);
s32 stanGetLocusCount(StandTileLocusCallbackRecord *record);
StandTile *stanFillSearch(StandTile *start, bool (*predicate)(StandTile *tile));
s32 stanGetMoveJarnCollisionTiles(StandTile **b, StandTile **n, coord3d *corners);

// The remembered collision.
extern StandTile *stanSavedColl_tile;
extern s32 stanSavedColl_pointI;
extern coord2d stanSavedColl_pntA, stanSavedColl_pntB;
extern s32 stanSavedColl_valid;
extern PropRecord *stanSavedColl_posData;
extern f32 stanSavedColl_someMin;

// Block diagnostics, written whenever a prop blocks.
#define STAN_BLOCK_ROOMS 24
extern PropRecord *g_portBlockProp;
extern s32 g_portBlockSrc, g_portBlockTick, g_portBlockGate;
extern f32 g_portBlockTop, g_portBlockBot, g_portBlockLo, g_portBlockHi;
extern f32 g_portBlockFloor, g_portBlockTX, g_portBlockTZ;
extern StandTile *g_portBlockTileUsed;
extern s32 g_portBlockRooms[STAN_BLOCK_ROOMS];
extern s32 g_portBlockRoomCount;

// Test seams: the index's room count and a room's first tile; the packer's
// allocator (null: the high arena), which also empties the cache.
s32 stanIndexedRoomCount(void);
StandTile *stanFirstTileInRoom(s32 room);
void stanPackSetAllocatorForTest(void *(*alloc)(u32 size));
