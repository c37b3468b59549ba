// Fog and environment tables. The tables themselves are not written yet, so
// there is nothing to take from the code data, no list to rewrite and no
// fog command to write.
#include "fog.h"

#include "deb.h"

s32 g_FogSkyIsEnabled;

void portFogServeFromRom(void) {}

void bgApplyDynamicCCRMLUT(Gfx *, s32, s32) { debStandinNote("bgApplyDynamicCCRMLUT"); }
Gfx *fogSetRenderFogColor(Gfx *gdl, s32) { return gdl; }
Gfx *fogRenderClearFogMode(Gfx *gdl) { return gdl; }
