// Frame display-list memory: two buffers, one written by the current tick
// while the other may still be drawn, each split into a command area and a
// data area (vertices, matrices, lights). Sized per stage by the option tokens
// and taken from the stage bank; in a net match a ring of frames outside the
// banks instead.
#pragma once

#include "console/gbi.h"
#include "libzorta/gu/gu.h"

#define DYN_MAX_PLAYERS 4
#define DYN_BUFFER_COUNT 2
#define DYN_RING_SLOTS 16
#define DYN_VERTEX_BYTES 16
#define DYN_LIGHT_BYTES 16
#define DYN_ALIGN 16
#define DYN_MEMBAR_LEN 25

// Command-area and data-area size of one buffer by player count - 1, bytes.
extern s32 g_GfxSizesByPlayerCount[DYN_MAX_PLAYERS];
extern s32 g_VtxSizesByPlayerCount[DYN_MAX_PLAYERS];
// Buffer i's command area is [g_GfxBuffers[i], g_GfxBuffers[i+1]); its data
// area [g_VtxBuffers[i], g_VtxBuffers[i+1]).
extern u8 *g_GfxBuffers[DYN_BUFFER_COUNT + 1];
extern u8 *g_VtxBuffers[DYN_BUFFER_COUNT + 1];
extern u8 g_GfxActiveBufferIndex;
extern u8 *g_GfxMemPos;  // next free byte of the active data area
extern s32 g_GfxRequestedDisplayList;

extern char membars_string1[DYN_MEMBAR_LEN + 1];
extern char membars_string2[DYN_MEMBAR_LEN + 1];
extern char membars_string3[DYN_MEMBAR_LEN + 1];

void dynInit(void);
// Per stage, once the players exist: sizes and allocates both buffers.
void dynInitMemory(void);
Gfx *dynGetMasterDisplayList(void);

// Frame data. Each takes from the active data area and returns the old
// position; a request that does not fit stops the program with a diagnostic
// rather than write past the area.
void *dynAllocateVertices(s32 count);
Mtx *dynAllocateMatrix(void);
void *dynAllocateLights(s32 count);
void *dynAllocate(u32 size);

// Commands (8 bytes each) left between gdl and the end of the active area.
s32 dynGetFreeGfx(Gfx *gdl);
// The same, for the end of a finished frame: a frame whose commands ran past
// the area stops the program here, before it is ever submitted.
s32 dynGetFreeGfx2(Gfx *gdl);
s32 dynGetFreeVtx(void);
// Switches to the other buffer at the end of a tick; returns the new data
// position.
u8 *dynSwapBuffers(void);

void portDynAuditFrameEnd(Gfx *gdlEnd);
bool portIsDynVertexPointer(const void *p);
bool portDynFrameMemory(const void *p);
// Reports the frame memory to rollback so snapshots leave it alone.
void portDynHoles(void (*hole)(void *start, u32 size));
// The net match's display-list ring: its position and, while allocated, its
// memory, for the rollback hole list.
void portDynRingHoles(void (*hole)(void *start, u32 size));

void dynRemovedFunc(void);
s32 dynCalculateMembarLength(const char *text);
s32 dynDrawMembars(Gfx *gdl);
