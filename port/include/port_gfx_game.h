// Renderer services and display lists the game's level drivers use.
#pragma once

#include "console/gbi.h"

// The pipeline and depth-buffer set-up lists every frame calls at its head.
extern Gfx dlFastPipelineSetup[];
extern Gfx dlZBufferGeometry[];

// Tags the next list call for the room cache (a room's translucent list as
// room + 512); returns the advanced list. Writes nothing yet.
Gfx *portRoomCacheEmit(Gfx *gdl, int room);
// A room's lists are about to be freed: drop its cached draws.
void portRoomCacheRoomFreed(int room);

// Tells the room cache that the stage's geometry is loaded.
void portPartCacheStageLoaded(int stage);

// Drops every texture the renderer imported (queued to the render thread
// while it runs), so pixels rewritten in place are imported again.
void gfx_texture_cache_clear_c(void);
