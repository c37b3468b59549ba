// The drawable bg file of stage 57 ("bg/bgx.seg"), authored field by field
// from the bg file format, with the unit variants the room tests need.
//
// Four rooms on vertex colours (shade combiner; each list also carries one
// compact texture command): room 1 red around the world origin; room 2 green
// straight ahead at heading 0, seen through portal 0 (with slack) and
// holding a translucent pane in its secondary list; room 3 blue behind the
// spawn, through portal 1; room 4 a grey courtyard to the side, through
// portal 2. The visibility script holds an IF block that adds room 4 from
// room 3, a preload of room 2 and a portal command by polygon offset.
//
// Self-contained (zlib only), so the unit tests link it on its own.
#pragma once

#include "testcart_levels.h"

enum TcBgxVariant {
    TC_BGX_LEVEL,        // the drawable level
    TC_BGX_WHOLE_LEVEL,  // header word 0 set: one display list, no rooms
    TC_BGX_ROOMS_151,    // 151 room records (more than the runtime tables hold)
    TC_BGX_SLACK_32,     // portal 0 has 32 points and a large slack
    TC_BGX_ZERO_LENGTH,  // the script's second command has length 0
    TC_BGX_BAD_PORTAL,   // portal 2 names room 9 of a four-room file
    TC_BGX_BIG_ROOM,     // room 1 holds TC_BGX_BIG_ROOM_VERTICES vertices
    TC_BGX_STACK,        // a shaft: rooms 1 to TC_BGX_STACK_ROOMS one above another, each
                         // joined to the next by a floor portal (portal n - 1 below room n + 1)
    TC_BGX_DAMAGED_ROOM, // the level with an unknown command in room 3's primary list
    TC_BGX_ENDLESS_ROOM, // the level with room 4's primary list missing its end command
    TC_BGX_TWO_WAYS,     // the level with portal 3 (rooms 1 and 4, beside portal 0 in room 1's
                         // x = 200 wall) and portal 4 (rooms 2 and 4, in room 2's x = 200 wall)
};
#define TC_BGX_BIG_ROOM_VERTICES 2000
#define TC_BGX_STACK_ROOMS 13
#define TC_BGX_STACK_STOREY 200 // room units from one floor of the shaft to the next

TcLevelFile tcLevelBgx(TcBgxVariant variant = TC_BGX_LEVEL);
// Builder row: the stored bytes of the drawable level.
void tcLevelBgxBytes(std::vector<uint8_t> &out);
// Builder row of the damaged-rooms cartridge: TC_BGX_DAMAGED_ROOM's stored bytes.
void tcLevelBgxDamagedBytes(std::vector<uint8_t> &out);
// The unknown command put into room 3's primary list.
#define TC_BGX_DAMAGED_OPCODE 0x4B

// Room colours (r, g, b) by room number; row 0 unused.
extern const uint8_t kTcBgxRoomRgb[5][3];
#define TC_BGX_ROOMS 5 // N: rooms 1 to 4 and the end record
#define TC_BGX_PORTALS 3
// The spawn facing portal 0 (world units, heading 0): on room 1's tile
// "p6a" of the collision file, portals 1 and 2 behind it.
#define TC_BGX_VIEW_X (20.0f / TC_BGX_LEVELSCALE)
#define TC_BGX_VIEW_Y 0.0f
#define TC_BGX_VIEW_Z (-150.0f / TC_BGX_LEVELSCALE)
// Its pitch: 4 degrees down, so room 1's floor fills the bottom of the view
// from the eye 175 units up.
#define TC_BGX_VIEW_PITCH (-4)
// A view from room 2's spawn (TC_BGX_SPAWN_X, _Z on tile "q1a3", its floor
// 100 room units above room 2's floor quad) facing portal 0 (heading 180),
// looking TC_BGX_ROOM2_PITCH degrees down from the eye, which stands 175
// units above the tile and so above the portal's top: room 2's green floor
// fills the view below the portal's lower edge, room 1's red floor lies
// through the portal above it. Two points of the picture (fractions of its
// width and height from the top left) inside each.
#define TC_BGX_ROOM2_HEADING 180
#define TC_BGX_ROOM2_PITCH -60
#define TC_BGX_ROOM2_GREEN_FX 0.5f
#define TC_BGX_ROOM2_GREEN_FY 0.85f
#define TC_BGX_ROOM2_RED_FX 0.5f
#define TC_BGX_ROOM2_RED_FY 0.35f
// The rooms drawn from the spawn facing portal 0 (TC_BGX_VIEW_*), in list
// order, and with QV_FORCEROOM=3. From the eye 175 units up a corner of
// portal 2 (behind and beside the spawn) lies within a unit of the eye's
// plane, so room 4 may be listed too, drawn through it over the whole view.
extern const int kTcBgxDrawnAtSpawn[2];
extern const int kTcBgxDrawnForced3[3];
// Vertices per room (one floor quad; rooms 2 and 3 add a wall quad, room 2
// its lamp and puddle of testcart_envrooms.h).
extern const int kTcBgxRoomVertices[5];
// Room 2's secondary list draws the translucent pane.
#define TC_BGX_TRANSLUCENT_ROOM 2
// The compact texture command's texture number.
#define TC_BGX_TEXNUM 1
