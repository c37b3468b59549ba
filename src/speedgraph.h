// The speed graph: per-frame timing markers and a bar graph built from them.
// The graph is drawn only with the memory-usage display, which never shows on
// the PC, so nothing of it reaches the screen.
#pragma once

#include "console/gbi.h"

#define SPEEDGRAPH_MARKER_TICK_START 0x20000
#define SPEEDGRAPH_MARKER_FRAME_SUBMITTED 0x10000
// Markers kept per frame; later ones in the same frame are dropped.
#define SPEEDGRAPH_MAX_MARKERS 16

void speedgraphInit(void);
// The graph's frame records and display lists, for the rollback hole list.
void speedgraphHoles(void (*hole)(void *start, u32 size));
// Closes the current frame's markers and starts a new frame.
void speedgraphMarkerCommit(void);
// Records marker `id` with the current count.
void speedgraphMarkerHandler(s32 id);
// Rebuilds the graph of the last committed frame into the static lists.
void speedgraphRenderGraph(void);
// Would draw the graph; runs only with the memory-usage display on.
Gfx *speedgraphDisplayMetrics(Gfx *gdl);
