// Game-state snapshots: the whole simulation state as one buffer. The state
// is the game library's two static-data spans (gsDataBegin..gsDataEnd,
// gsBssBegin..gsBssEnd, gathered by cmake/gamestate.ld), the pad layer's
// simulation sample ring, the action layer's simulation state and the used
// part of memory pools 1-6, minus holes: bookkeeping that must survive a
// restore (display-list and frame-timing state, sound handles and the like),
// last of them the frame loop's own bookkeeping (frame messages, the tick
// pacer's count, the speed graph, the net match's display-list ring), which a
// re-run through the simulation tick alone never advances.
//
// A buffer is the whole GsHeader ("GSS1", 32 segment slots) followed by the
// segments' bytes without gaps. It holds raw addresses, so it is only good
// inside this process. The region and hole lists are gathered at every save,
// hash and size query, and the layout is cut from them again only when they
// changed (a stage load, a bank that grew); a restore writes back to the
// addresses the snapshot recorded. Main thread only.
//
// A layout that needs more than 32 segments or 48 holes cannot be saved:
// a lost segment would be state a restore leaves at its later value. The
// save fails (the caller treats the tick as unsaved) and says so once per
// stage.
#pragma once

#include "console/os.h"

#define GS_MAGIC 0x47535331u // "GSS1"
#define GS_MAX_SEGMENTS 32
#define GS_MAX_HOLES 48

struct GsSeg {
    void *p;
    u32 n;
};

struct GsHeader {
    u32 magic;
    u32 count;
    GsSeg seg[GS_MAX_SEGMENTS];
};

// A growable buffer owned by its user; gsSave reuses and only grows it.
struct GsSnapshot {
    u8 *buf;
    u32 cap;
    u32 len;
};

struct GsHole {
    u8 *p;
    u32 n;
};

// A region list split around a hole list. wantSegments and wantHoles count
// what the layout asked for, including whatever did not fit.
struct GsLayout {
    GsHeader h;
    GsHole hole[GS_MAX_HOLES];
    u32 holeCount;
    u32 wantSegments;
    u32 wantHoles;
};

void gsLayoutClear(GsLayout *l);
// Ignores a null address or zero length; holes past the 48th only count.
void gsLayoutHole(GsLayout *l, void *p, u32 n);
// Adds [p, p + n) cut around the holes (add every hole first).
void gsLayoutRange(GsLayout *l, void *p, u32 n);
// 1 when everything the layout asked for fits.
int gsLayoutFits(const GsLayout *l);
// The game's layout as it is now, cut afresh.
void gsLayoutBuild(GsLayout *l);

// Saves the layout's current bytes; need or 0 (does not fit, or no memory:
// the snapshot is then left as it was).
u32 gsSaveLayout(GsSnapshot *snap, const GsLayout *l);
u64 gsHashLayout(const GsLayout *l);

u32 gsSize(void);
u32 gsSave(GsSnapshot *snap);
int gsRestore(const GsSnapshot *snap);
void gsFree(GsSnapshot *snap);
u64 gsHash(void);
// Prints the differences to standard output; the differing bytes, or
// (u32)-1 when the layouts differ. same() may call two differing aligned
// words equivalent.
u32 gsDiff(const GsSnapshot *a, const GsSnapshot *b, s32 max, int (*same)(u32 wa, u32 wb));
