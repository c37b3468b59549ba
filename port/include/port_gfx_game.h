// Renderer services and display lists the game's level drivers use.
#pragma once

#include "console/gbi.h"

#include <stdint.h>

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

// The renderer's part marker before a model list call (kind 5 display
// lists, 4 collision lists); writes it only in part-cache mode and for the
// enabled kinds. Returns the next write position.
Gfx *portPartCacheEmit(Gfx *gdl, int kind);
// A vertex array is gone (part-cache mode only).
void portPartCacheVerticesFreed(const void *vertices);

// Drops every texture the renderer imported (queued to the render thread
// while it runs), so pixels rewritten in place are imported again.
void gfx_texture_cache_clear_c(void);
// Drops any texture the renderer imported from that address (queued to the
// render thread while it runs), so new pixels written there are imported.
void gfx_texture_cache_delete(const void *addr);

// Statistics counters of the frame: joint-list entries drawn, joint-list
// nodes visited, collision display lists drawn.
extern uint32_t qv_dbg0, qv_dbg1, qv_dbg2;
