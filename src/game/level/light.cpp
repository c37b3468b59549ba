// Light fixtures (stand-in: the calls of the texture rewriter and the room
// loader are noted; no fixture table exists yet).
#include "game/level/light.h"

#include "deb.h"

s32 g_LightDbgTexnum;
s32 g_LightDbgRoomLoad;

void lightFixtureEntryBegin(Gfx *) { debStandinNote("lightFixtureEntryBegin"); }
void lightFixtureEntryEnd(Gfx *) { debStandinNote("lightFixtureEntryEnd"); }
void lightFixtureInitTables(void) { debStandinNote("lightFixtureInitTables"); }
void redarken_lights_in_room(s32) { debStandinNote("redarken_lights_in_room"); }
void clear_light_fixturetable_in_room(s32) { debStandinNote("clear_light_fixturetable_in_room"); }
