// Light fixtures (stand-in: the texture rewriter's registration calls are
// noted; no fixture table exists yet).
#include "game/level/light.h"

#include "deb.h"

s32 g_LightDbgTexnum;

void lightFixtureEntryBegin(Gfx *) { debStandinNote("lightFixtureEntryBegin"); }
void lightFixtureEntryEnd(Gfx *) { debStandinNote("lightFixtureEntryEnd"); }
