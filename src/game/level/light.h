// Light fixtures: the runs of a room's display list drawn with one light
// texture, registered while the texture rewriter expands the list.
#pragma once

#include "console/gbi.h"

// The light texture of the fixture being registered.
extern s32 g_LightDbgTexnum;
// Raised while a room's primary list is expanded at load.
extern s32 g_LightDbgRoomLoad;

// --- Stand-ins until the light fixtures exist -------------------------------------------
// Opens a fixture at the display-list position / closes the open one there.
void lightFixtureEntryBegin(Gfx *at);
void lightFixtureEntryEnd(Gfx *at);
// Stage load: empties the fixture tables.
void lightFixtureInitTables(void);
// A room load: re-applies the room's darkened fixtures to its vertices, and
// forgets the room's fixtures before its primary list is expanded again.
void redarken_lights_in_room(s32 room);
void clear_light_fixturetable_in_room(s32 room);
