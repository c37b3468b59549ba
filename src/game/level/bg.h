// Stage backgrounds: the bg file (rooms, portals, the visibility script and
// the compressed room blobs), rooms loaded into the stage heap on demand and
// aged out again, the per-view visibility pass with its portal walk, and the
// drawing of the visible rooms. Main thread only.
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/level/coord.h"
#include "game/model/vertex.h"

#define BG_MAX_PORTALS 200
#define BG_MAX_ROOMS 150
#define PORTALFLAG_DISABLED 0x01
#define PORTALFLAG_SPECIAL 0x02
// The most points a portal polygon may have.
#define BG_PORTAL_POINTS_MAX 32
// Drawn-room list entries.
#define BG_DRAWN_MAX 204
// Rooms the visibility script may add in one view.
#define BG_SCRIPT_ROOMS_MAX 152
// Loads allowed while one view is drawn.
#define BG_ROOM_LOAD_BUDGET 200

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

// A room record of the file: blob offsets (0x0F000000 + file offset, 0 =
// none) and the room's origin in room units.
typedef struct bg_room_data {
    u32 pPointTableBin;
    u32 pPriMappingBin;
    u32 pSecMappingBin;
    coord3d pos;
} bg_room_data;

// One slot of the visibility script; a command spans length slots.
typedef struct GlobalVisCommand {
    u8 type;
    u8 length;
    u8 pad[2];
    s32 arg;
} GlobalVisCommand;

// The box of the vertices one vertex-load command of a primary list loads
// (room units, the room's origin included).
typedef struct RoomVtxBatchBounds {
    s16 gdlindex;
    s16 pad02;
    s32 xmin, ymin, zmin, xmax, ymax, zmax;
} RoomVtxBatchBounds;

// The runtime record of a room.
typedef struct s_room_info {
    u8 room_rendered;
    u8 room_neighbor_to_rendered;
    u8 model_bin_loaded; // 0 unloaded; 1 drawn since the last ageing step; 2..4 steps without a draw
    u8 portal_visit_count;
    Vertex *vertices;
    Gfx *ptr_expanded_mapping_info;
    Gfx *ptr_secondary_expanded_mapping_info;
    s32 csize_point_index_binary, csize_primary_DL_binary, csize_secondary_DL_binary;
    s32 usize_point_index_binary, usize_primary_DL_binary, usize_secondary_DL_binary;
    s32 cur_room_totalsize; // -1 before the first load, 0 after a failed one
    RoomVtxBatchBounds *vtx_batch_bounds;
    s16 num_vtx_batch_bounds;
    s16 field_32;
    u8 room_loaded_mask; // kept off the current view's drawn list
    u8 field_35;         // pinned: never aged out
    s16 field_36;
    coord3d minbounds, maxbounds;
    coord3d pos; // the room's origin, as the room table holds it
} s_room_info;

// The plane of a portal: unit normal and the range of normal . point.
typedef struct PortalMetric {
    coord3d normal;
    f32 min, max;
} PortalMetric;

typedef struct bbox2d {
    f32 x0, y0, x1, y1;
} bbox2d;

// An entry of the drawn-room list.
typedef struct s_bound_info {
    s32 roomid;
    s32 unk1; // order key: the deepest portal depth that reached the room
    bbox2d bbox;
    s32 next; // 1 added directly, 2 through a special portal
} s_bound_info;

// --- Loaded stage ------------------------------------------------------------------
extern bg_portal_data_entry *g_BgPortals;
extern s_room_info g_BgRoomInfo[BG_MAX_ROOMS];
// Rooms run 1 to g_MaxNumRooms - 1.
extern s32 g_MaxNumRooms;
extern bg_room_data *g_BgRoomTable;
extern GlobalVisCommand *g_BgGlobalVisCommands;
extern f32 *g_BgRoomFloatTable;
extern s32 g_BgFileForm; // 1 whole-level display list, 2 rooms
extern u32 g_BgSingleDisplayList;
extern u8 *g_BgFileData;
extern s32 g_RoomLoadBudget;
extern s32 levelentry_index;
extern u8 g_BgPortalIsVertical[BG_MAX_PORTALS];
extern f32 s_BgLevelFloorY;

// Registers the debug notice list "bg_c_debug".
void bgInit(void);
// Loads the stage's bg and collision files and prepares all room state.
void load_bg_file(s32 stage);
// Loads the room's blobs when it is a room and not loaded.
void bgLoadRoomModelData(s32 room);
// Pins the room, then loads it; 1 when it was not loaded before.
s32 bgCheckIfRoomModelNeedsLoad(s32 room);
void delete_room_data(s32 room);
// Frees every loaded room, then resets the fixed-point matrix scale.
void cleanup_rooms(void);
void unload_rooms(void);
// One ageing step of the loaded rooms.
void bgRoomsTickUnload(void);
void bgRoomCalcBB(s32 room);
s32 getMaxNumRooms(void);
// The level scale (world to room units) and its inverse.
void bgSetStageScales(f32 levelscale, f32 visibility);
f32 get_room_data_float1(void);
f32 get_room_data_float2(void);
f32 bgGetLevelVisibilityScale(void);
f32 bgGetLevelFloorY(void);
f32 bgGetRoomFloat(s32 room);
s32 getPointTableBinCount(s32 room);
s32 getPriMappingBinCount(s32 room);
s32 getSecMappingBinCount(s32 room);
s32 roomsHandleStateDebugging(void);
// Whether the bytes lie inside the loaded bg file (always, when its size is
// not known).
bool bgInBgFile(const void *p, u32 bytes);
// The end of the loaded bg file, or null when its size is not known.
const u8 *bgBgFileEnd(void);
// QV_DUMP_JARN is read again at its next use, with its dumps counted anew.
void bgLoadSwitchesResetForTest(void);
// The number of portals of the loaded stage.
s32 bgPortalCount(void);
// The room scales and the collision tiles' scale.
void bgSetLevelScale(f32 levelscale);

// --- Visibility pass -----------------------------------------------------------------
extern s_bound_info g_BgDrawnRooms[BG_DRAWN_MAX];
extern s32 g_BgNumberOfRoomsDrawn;
extern s32 g_BgCurrentRoom;

// Ages rooms (first view of the frame), finds the camera room and runs the
// visibility pass for the current player.
void bgRoomVisibilityRelated(void);
void bgDetermineVisibleRooms(void);
s32 bgAddDrawnRoom(s32 room, s32 key, bbox2d *box, s32 flags);
s32 bgIsRoomOnScreen(s32 room, const bbox2d *box);
s32 bgProjectRoomCoordToScreen(const coord3d *roomPoint, coord3d *out);
s32 bgGetPortalScreenBox(s32 portal, bbox2d *out);
// Camera-space points of the portal moved by offset along its normal, with
// the near-plane crossings appended; out holds at least 2 x BG_PORTAL_POINTS_MAX.
s32 bgGetPortalViewPoints(s32 portal, f32 offset, coord3d *out);
void bgCalcPortalMetric(s32 portal, PortalMetric *out);
void bgOrderPortal(s32 portal);
s32 bgIsPortalVertical(s32 portal);
f32 bgGetPortalSlack(s32 portal);
// One portal's record (a number outside the stage's table reads 0 and
// changes nothing): bit 0 (disabled) and bit 1 (special) of the first control
// byte, the tuning byte stepped one step up or down (bgSlackStepUp/Down on a
// byte: 0x0F <-> 0x18, 255 and 0 stay), and the two rooms exchanged (returns
// the old first room).
s32 bgGetDataPortalsControlBytes1Bit1(s32 portal);
s32 bgGetDataPortalsControlBytes1Bit2(s32 portal);
void bgSetDataPortalsControlBytes1Bit2(s32 portal);
void bgClearDataPortalsControlBytes1Low2Bits(s32 portal);
u8 bgSlackStepUp(u8 b);
u8 bgSlackStepDown(u8 b);
void bgPortalSlackStepUp(s32 portal);
void bgPortalSlackStepDown(s32 portal);
s32 bgSwapConnectedRooms(s32 portal);
// The portal debug view's draw (writes nothing) and its hook (keeps nothing).
Gfx *bgDebugRemovedPassThrough(Gfx *gdl);
void bgRemovedHookA(s32 portal);
void bgUpdateCurrentPlayerScreenMinMax(void);
s32 bgGet2dBboxByRoomId(s32 room, bbox2d *out);
s32 getROOMID_isRendered(s32 room);
s32 getROOMID_isNeighborToRendered(s32 room);
s32 bgCopyDrawnRoomsToList(s32 *out, s32 max);
s32 bgCopyVisibleRoomsToList(s32 *out, s32 max);
s32 bgRectIntersect(bbox2d *a, const bbox2d *b);
void bgRectOutersect(bbox2d *a, const bbox2d *b);
void bbox2dCopy(const bbox2d *from, bbox2d *to);
void bgGetRoomCenter(s32 room, coord3d *out);
// The current view's screen box.
const bbox2d *bgViewBox(void);
// The visibility pass's switches are read again at their next use.
void bgVisSwitchesResetForTest(void);

// --- Visibility script -------------------------------------------------------------
#define BG_STACK_SIZE 20
extern s32 g_BgStack[BG_STACK_SIZE];
extern s32 g_BgStackCount;
extern s32 current_visibility;
extern u8 list_visible_rooms_in_cur_global_vis_packet[BG_SCRIPT_ROOMS_MAX];
extern s32 num_visible_rooms_in_cur_global_vis_packet;

void bgRunGlobalVisScript(GlobalVisCommand *list);
GlobalVisCommand *parse_global_vis_command_list(GlobalVisCommand *cmd, s32 execute);
void bgStackPush(s32 v);
s32 bgStackPop(void);
s32 bgStackGetNthValueFromEnd(s32 n);

// --- Drawing -----------------------------------------------------------------------
// Ages the room matrix slots once per tick.
void updateRoomStatusFlags(void);
// Stage load: resets the room matrix pool.
void initializeRoomData(void);
// Writes the whole background of the current view.
Gfx *bgLevelRender(Gfx *gdl);
Gfx *bgRenderRoomsInView(Gfx *gdl);
Gfx *bgRenderRoomList(Gfx *gdl);
Gfx *bgRenderRoomPrimary(Gfx *gdl, s32 room);
Gfx *bgRenderRoomSecondary(Gfx *gdl, s32 room);
// Binds a matrix slot for the room and writes its modelview load.
Gfx *applyRoomMatrixToDisplayList(Gfx *gdl, s32 room);
// The room's matrix slot for the current player, built when needed.
s32 setupRoomTransformationMatrix(s32 room);
// Stores the current player's anchor room index.
void setPlayerRoomField(s32 anchor);
// The matrix slot bound to the room for a player slot (0 to 3), or -1.
s32 bgRoomMtxSlot(s32 playerSlot, s32 room);
// A slot's matrix (the address the modelview loads name).
const Mtx *bgRoomMtxAt(s32 slot);
coord3d *getRoomPositionByIndex(s32 room);
void getRoomPositionScaledByIndex(s32 room, coord3d *out);
Gfx *bgScissorCurrentPlayerViewDefault(Gfx *gdl);
Gfx *bgScissorCurrentPlayerView(Gfx *gdl, s32 left, s32 top, s32 right, s32 bottom);
Gfx *bgScissorCurrentPlayerViewF(Gfx *gdl, f32 left, f32 top, f32 right, f32 bottom);
Gfx *bgFillRectangle(Gfx *gdl, s32 ulx, s32 uly, s32 lrx, s32 lry);
Gfx *bgFillRectangleWithSides(Gfx *gdl, s32 ulx, s32 uly, s32 lrx, s32 lry);
// The room-matrix audit's per-pump checks.
void portRoomMtxDrawnFlush(u32 frame);
void portRoomMtxAuditScan(u32 frame);
