// Renderer services and display lists the game's level drivers use.
#pragma once

#include "console/gbi.h"

#include <stdint.h>

// The pipeline and depth-buffer set-up lists every frame calls at its head.
extern Gfx dlFastPipelineSetup[];
extern Gfx dlZBufferGeometry[];

// Slots a command with this opcode takes in a list; 0 for an opcode the
// display-list interpreter does not know (it would stop the program).
uint32_t gfxOpcodeSlots(uint32_t opcode);

// Room and part cache hooks. The room marker goes before the call of a
// room's primary list (the room number) and of its secondary list (the
// number + 512); the part marker before a model list call (segment 5 the
// gun's lists, 4 other models). Both return the next write position and
// write nothing when the cache mode does not mark them.
Gfx *portRoomCacheEmit(Gfx *gdl, int room);
Gfx *portPartCacheEmit(Gfx *gdl, int segment);
// Requests to the cache: a vertex buffer freed or replaced, a room unloaded
// (its recordings are dropped), a stage loaded (every part is dropped).
void portPartCacheVerticesFreed(const void *vertices);
void portRoomCacheRoomFreed(int room);
void portPartCacheStageLoaded(int stage);

// Drops every texture the renderer imported (queued to the render thread
// while it runs), so pixels rewritten in place are imported again.
void gfx_texture_cache_clear_c(void);
// Drops any texture the renderer imported from that address (queued to the
// render thread while it runs), so new pixels written there are imported.
void gfx_texture_cache_delete(const void *addr);

// Stores a sky polygon of n (3 or 4) corners in the renderer's ring of
// float-precise sky polygons: screen x and y in pixels, s, t, inverse w and
// colour (0 to 255) per corner. Returns the low 16 bits of the entry's
// sequence number, which the list's sky hint carries (0: nothing stored).
uint32_t qv_sky_push(int n, const float *x, const float *y, const float *s, const float *t, const float *iw,
                     const float *r, const float *g, const float *b, const float *a, float texMul);

// Statistics counters of the frame: joint-list entries drawn, joint-list
// nodes visited, collision display lists drawn.
extern uint32_t qv_dbg0, qv_dbg1, qv_dbg2;
