// Stage backgrounds: rooms, portals, visibility and their drawing (minimal:
// the debug registration and stand-ins for the level drivers' calls).
#pragma once

#include "console/gbi.h"
#include "console/os.h"

// Registers the debug notice list "bg_c_debug".
void bgInit(void);

// --- Stand-ins until the background issues exist ---------------------------------
// Binds the stage's row of the stage table: its collision tiles and scales
// (the bg file itself is not read yet).
void load_bg_file(s32 stage);
// The room scales (level scale and its inverse) and the collision tiles'
// scale, as the load sets them from the stage's row.
void bgSetLevelScale(f32 levelscale);
// The stage's visibility scale and level scale with its inverse.
f32 bgGetLevelVisibilityScale(void);
f32 get_room_data_float1(void);
f32 get_room_data_float2(void);
void cleanup_rooms(void);
// Ages the room matrix slots once per tick.
void updateRoomStatusFlags(void);
// The rooms the current player sees (none yet).
void bgRoomVisibilityRelated(void);
// Draws the visible rooms and their props (writes nothing yet).
Gfx *bgLevelRender(Gfx *gdl);
