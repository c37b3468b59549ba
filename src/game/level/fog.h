// Fog and environment tables (stand-in: the ROM loader's hook, the room
// loader's combiner rewrite and the fog commands of room drawing, none of
// which change anything until the fog tables exist).
#pragma once

#include "console/gbi.h"
#include "console/os.h"

// The combiner and render-mode rewrites a room list gets at load.
enum { CCRMLUT_PRIMARY, CCRMLUT_SECONDARY, CCRMLUT_PRIMARY_ADDFOG, CCRMLUT_SECONDARY_ADDFOG };

// The stage has fog (never, until the fog tables exist).
extern s32 g_FogSkyIsEnabled;

// Replaces the built-in fog tables by those of the ROM's code data; called
// once by the ROM loader at start-up. Does nothing without code data.
void portFogServeFromRom(void);

// --- Stand-ins until the fog tables exist ------------------------------------------
// Rewrites the combiner and render-mode commands of bytes of a list.
void bgApplyDynamicCCRMLUT(Gfx *gdl, s32 bytes, s32 lut);
// The fog colour commands of a mode (0 opaque, 1 translucent), and fog off.
Gfx *fogSetRenderFogColor(Gfx *gdl, s32 mode);
Gfx *fogRenderClearFogMode(Gfx *gdl);
