// Speed graph. Markers are stamped with the console count; each commit makes
// the current frame's markers the ones the graph shows. The graph's two
// display lists alternate so the one being rebuilt is never the one a frame
// in flight could reference.
#include "speedgraph.h"

#include <string.h>

// The bars are not drawn (nothing shows the graph): each list holds only
// its end command.
#define SPEEDGRAPH_GFX_PER_LIST 1
#define G_ENDDL_W0 0xB8000000u

typedef struct {
    s32 id;
    u32 count;
} SpeedgraphMarker;

typedef struct {
    SpeedgraphMarker markers[SPEEDGRAPH_MAX_MARKERS];
    s32 num;
} SpeedgraphFrame;

static SpeedgraphFrame s_SpeedgraphCurrent;
static SpeedgraphFrame s_SpeedgraphCommitted;
static Gfx s_SpeedgraphGfx[2][SPEEDGRAPH_GFX_PER_LIST];
static s32 s_SpeedgraphGfxIndex;

void speedgraphHoles(void (*hole)(void *start, u32 size)) {
    hole(&s_SpeedgraphCurrent, sizeof s_SpeedgraphCurrent);
    hole(&s_SpeedgraphCommitted, sizeof s_SpeedgraphCommitted);
    hole(s_SpeedgraphGfx, sizeof s_SpeedgraphGfx);
    hole(&s_SpeedgraphGfxIndex, sizeof s_SpeedgraphGfxIndex);
}

static void speedgraphEndList(Gfx *list) {
    list[0].w0 = G_ENDDL_W0;
    list[0].w1 = 0;
}

void speedgraphInit(void) {
    memset(&s_SpeedgraphCurrent, 0, sizeof s_SpeedgraphCurrent);
    memset(&s_SpeedgraphCommitted, 0, sizeof s_SpeedgraphCommitted);
    speedgraphEndList(s_SpeedgraphGfx[0]);
    speedgraphEndList(s_SpeedgraphGfx[1]);
    s_SpeedgraphGfxIndex = 0;
}

void speedgraphMarkerCommit(void) {
    s_SpeedgraphCommitted = s_SpeedgraphCurrent;
    s_SpeedgraphCurrent.num = 0;
}

void speedgraphMarkerHandler(s32 id) {
    if (s_SpeedgraphCurrent.num >= SPEEDGRAPH_MAX_MARKERS) return;
    SpeedgraphMarker *m = &s_SpeedgraphCurrent.markers[s_SpeedgraphCurrent.num++];
    m->id = id;
    m->count = osGetCount();
}

void speedgraphRenderGraph(void) {
    s_SpeedgraphGfxIndex ^= 1;
    speedgraphEndList(s_SpeedgraphGfx[s_SpeedgraphGfxIndex]);
}

Gfx *speedgraphDisplayMetrics(Gfx *gdl) { return gdl; }
