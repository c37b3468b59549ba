// Game-state snapshots: building the layout, save, restore, hash and diff.
#include "rollback/gamestate.h"

#include "boss.h"
#include "game/core/dyn.h"
#include "game/core/frametiming.h"
#include "game/core/rsp.h"
#include "game/model/image.h"
#include "game/model/modelfile.h"
#include "game/player/hud.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "mainproc.h"
#include "memp.h"
#include "port_console.h"
#include "port_input.h"
#include "port_joy.h"
#include "speedgraph.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

extern "C" char gsDataBegin[], gsDataEnd[], gsBssBegin[], gsBssEnd[];

#define HEADER_BYTES ((u32)sizeof(GsHeader))
#define FNV_PRIME 0x100000001B3ull
#define HASH_SEED 0x9E3779B97F4A7C15ull

void gsLayoutClear(GsLayout *l) { memset(l, 0, sizeof *l); }

void gsLayoutHole(GsLayout *l, void *p, u32 n) {
    if (!p || !n) return;
    l->wantHoles++;
    if (l->holeCount >= GS_MAX_HOLES) return;
    l->hole[l->holeCount++] = {(u8 *)p, n};
}

void gsLayoutRange(GsLayout *l, void *start, u32 n) {
    u8 *p = (u8 *)start, *end = p + n;
    // Segments past the 32nd are still counted, so that the save can refuse
    // a layout that does not fit instead of leaving state out.
    while (p < end) {
        u8 *cut = end, *resume = end;
        for (u32 i = 0; i < l->holeCount; i++) {
            u8 *hs = l->hole[i].p, *he = hs + l->hole[i].n;
            if (hs < cut && p < he) {
                cut = hs > p ? hs : p;
                resume = he;
            }
        }
        if (p < cut) {
            l->wantSegments++;
            if (l->h.count < GS_MAX_SEGMENTS) l->h.seg[l->h.count++] = {p, (u32)(cut - p)};
        }
        if (resume >= end) break;
        p = resume;
    }
}

int gsLayoutFits(const GsLayout *l) {
    return l->wantSegments <= GS_MAX_SEGMENTS && l->wantHoles <= GS_MAX_HOLES;
}

// What a layout is cut from: the holes in the order they were reported (a
// layout with no segments yet) and the regions. The same inputs always give
// the same layout.
#define GS_MAX_REGIONS (4 + MEMPOOL_COUNT)
struct GsInputs {
    GsLayout holes;
    GsHole region[GS_MAX_REGIONS];
    u32 regionCount;
};

// The hole callbacks are plain function pointers: they add to the inputs
// being gathered.
static GsInputs *sGathering;
static void addHole(void *p, u32 n) { gsLayoutHole(&sGathering->holes, p, n); }

static void addRegion(GsInputs *in, void *p, u32 n) {
    if (in->regionCount < GS_MAX_REGIONS) in->region[in->regionCount++] = {(u8 *)p, n};
}

static void gatherInputs(GsInputs *in) {
    // Cleared whole, so that two gatherings compare equal byte for byte.
    memset(in, 0, sizeof *in);
    sGathering = in;
    addHole(&g_GfxMemPos, sizeof g_GfxMemPos);
    addHole(&g_GfxActiveBufferIndex, sizeof g_GfxActiveBufferIndex);
    addHole(&g_GfxRequestedDisplayList, sizeof g_GfxRequestedDisplayList);
    addHole(&copy_of_osgetcount_value_0, sizeof copy_of_osgetcount_value_0);
    addHole(&copy_of_osgetcount_value_1, sizeof copy_of_osgetcount_value_1);
    addHole(&g_portHudSlideLastFrame, sizeof g_portHudSlideLastFrame);
    portModelTexPoolHoles(addHole);
    portRspHoles(addHole);
    portGunSoundHoles(addHole);
    portImageBankHoles(addHole);
    portFrameTimingHoles(addHole);
    for (u32 i = 0; i < 3; i++) addHole(&g_GfxBuffers[i], sizeof g_GfxBuffers[i]);
    for (u32 i = 0; i < 3; i++) addHole(&g_VtxBuffers[i], sizeof g_VtxBuffers[i]);
    portDynHoles(addHole);
    portPlayerRenderHoles(addHole);
    // Frame bookkeeping the frame loop keeps in the game library: a re-run
    // through the simulation tick alone never touches it, so restoring it
    // would only make a replay look different.
    addHole(&g_PortTicksAdmitted, sizeof g_PortTicksAdmitted);
    portMainFrameMsgHoles(addHole);
    speedgraphHoles(addHole);
    portDynRingHoles(addHole);
    sGathering = nullptr;

    addRegion(in, gsDataBegin, (u32)(gsDataEnd - gsDataBegin));
    addRegion(in, gsBssBegin, (u32)(gsBssEnd - gsBssBegin));
    u32 n = 0;
    void *p = portJoySimRing(&n);
    if (p) addRegion(in, p, n);
    uint32_t m = 0;
    p = portJoyPortSimState(&m);
    if (p) addRegion(in, p, m);
    for (s32 i = MEMPOOL_TOTAL + 1; i < MEMPOOL_COUNT; i++) {
        const MemoryPool *mp = &g_mempPools[i];
        if (mp->start && mp->start < mp->pos && mp->pos <= mp->end) addRegion(in, mp->start, (u32)(mp->pos - mp->start));
    }
}

static void layoutFromInputs(GsLayout *l, const GsInputs *in) {
    *l = in->holes;
    l->h.magic = GS_MAGIC;
    for (u32 i = 0; i < in->regionCount; i++) gsLayoutRange(l, in->region[i].p, in->region[i].n);
}

void gsLayoutBuild(GsLayout *l) {
    static GsInputs in;
    gatherInputs(&in);
    layoutFromInputs(l, &in);
}

// The layout a save, a hash or a size query uses. It changes only when a
// hole or a region moves or resizes (a stage loads: its banks are split, its
// players and display-list buffers allocated; or a bank grows), so the
// inputs are gathered and compared every time (a few calls) and the regions
// cut around the holes again only when they differ.
static const GsLayout *currentLayout(void) {
    static GsInputs built, now;
    static GsLayout layout;
    static bool valid;
    gatherInputs(&now);
    if (!valid || memcmp(&now, &built, sizeof now) != 0) {
        layoutFromInputs(&layout, &now);
        built = now;
        valid = true;
    }
    return &layout;
}

static u32 layoutBytes(const GsHeader *h) {
    u32 n = HEADER_BYTES;
    for (u32 i = 0; i < h->count; i++) n += h->seg[i].n;
    return n;
}

// Says once per stage that rollback cannot save this stage's state.
static void noteTooBig(const GsLayout *l) {
    static s32 sToldStage = -0x7FFFFFFF;
    if (sToldStage == g_StageNum) return;
    sToldStage = g_StageNum;
    portConLogf("qv: rollback: the snapshot needs %d segments and %d holes (32 and 48 fit) - no rollback this stage\n",
                (int)l->wantSegments, (int)l->wantHoles);
}

u32 gsSaveLayout(GsSnapshot *snap, const GsLayout *l) {
    if (!gsLayoutFits(l)) {
        noteTooBig(l);
        return 0;
    }
    u32 need = layoutBytes(&l->h);
    if (snap->cap < need) {
        u32 cap = need + need / 8;
        u8 *buf = (u8 *)realloc(snap->buf, cap);
        if (!buf) return 0;
        snap->buf = buf;
        snap->cap = cap;
    }
    memcpy(snap->buf, &l->h, HEADER_BYTES);
    u8 *out = snap->buf + HEADER_BYTES;
    for (u32 i = 0; i < l->h.count; i++) {
        memcpy(out, l->h.seg[i].p, l->h.seg[i].n);
        out += l->h.seg[i].n;
    }
    snap->len = need;
    return need;
}

u64 gsHashLayout(const GsLayout *l) {
    u64 x = HASH_SEED;
    for (u32 i = 0; i < l->h.count; i++) {
        const u8 *p = (const u8 *)l->h.seg[i].p;
        u32 n = l->h.seg[i].n, o = 0;
        for (; o + 8 <= n; o += 8) {
            u64 w;
            memcpy(&w, p + o, 8); // little-endian on this target
            x ^= w;
            x *= FNV_PRIME;
            x ^= x >> 29;
        }
        for (; o < n; o++) {
            x ^= p[o];
            x *= FNV_PRIME;
        }
    }
    return x;
}

u32 gsSize(void) { return layoutBytes(&currentLayout()->h); }

u32 gsSave(GsSnapshot *snap) { return gsSaveLayout(snap, currentLayout()); }

u64 gsHash(void) { return gsHashLayout(currentLayout()); }

int gsRestore(const GsSnapshot *snap) {
    if (!snap->buf || snap->len < HEADER_BYTES) return 0;
    GsHeader h;
    memcpy(&h, snap->buf, HEADER_BYTES);
    if (h.magic != GS_MAGIC || h.count > GS_MAX_SEGMENTS) return 0;
    // Summed in 64 bits: a damaged header cannot wrap its way to a match.
    u64 total = HEADER_BYTES;
    for (u32 i = 0; i < h.count; i++) total += h.seg[i].n;
    if (total != snap->len) return 0;
    const u8 *in = snap->buf + HEADER_BYTES;
    for (u32 i = 0; i < h.count; i++) {
        memcpy(h.seg[i].p, in, h.seg[i].n);
        in += h.seg[i].n;
    }
    return 1;
}

void gsFree(GsSnapshot *snap) {
    free(snap->buf);
    snap->buf = nullptr;
    snap->cap = 0;
    snap->len = 0;
}

static u32 wordAt(const u8 *p) {
    u32 w;
    memcpy(&w, p, 4);
    return w;
}

u32 gsDiff(const GsSnapshot *a, const GsSnapshot *b, s32 max, int (*same)(u32 wa, u32 wb)) {
    GsHeader ha, hb;
    if (!a->buf || !b->buf || a->len < HEADER_BYTES || b->len < HEADER_BYTES) {
        printf("qv: gsdiff: different layouts\n");
        return (u32)-1;
    }
    memcpy(&ha, a->buf, HEADER_BYTES);
    memcpy(&hb, b->buf, HEADER_BYTES);
    if (ha.count != hb.count || ha.count > GS_MAX_SEGMENTS || layoutBytes(&ha) != a->len || layoutBytes(&hb) != b->len) {
        printf("qv: gsdiff: different layouts\n");
        return (u32)-1;
    }
    u32 ranges = 0, bytes = 0;
    const u8 *pa = a->buf + HEADER_BYTES, *pb = b->buf + HEADER_BYTES;
    for (u32 i = 0; i < ha.count; i++) {
        const GsSeg &sa = ha.seg[i], &sb = hb.seg[i];
        if (sa.n != sb.n || sa.p != sb.p)
            printf("qv: gsdiff: segment %u moved or resized (%p+%x vs %p+%x)\n", i, sa.p, sa.n, sb.p, sb.n);
        u32 len = sa.n < sb.n ? sa.n : sb.n;
        uintptr_t base = (uintptr_t)sa.p;
        u32 k = 0;
        while (k < len) {
            if (pa[k] == pb[k]) {
                k++;
                continue;
            }
            if (same) {
                u32 o = (u32)((base + k) % 4);
                if (k >= o && k - o + 4 <= len && same(wordAt(pa + k - o), wordAt(pb + k - o))) {
                    k = k - o + 4;
                    continue;
                }
            }
            // The range ends at an equal byte followed by 16 more equal
            // bytes (or by the segment's last 16 bytes).
            u32 j = k + 1;
            while (j < len && !(pa[j] == pb[j] && (len - j <= 16 || memcmp(pa + j, pb + j, 16) == 0))) j++;
            if ((s32)ranges < max) printf("qv: gsdiff: %08x +%u\n", (unsigned)(base + k), j - k);
            ranges++;
            bytes += j - k;
            k = j;
        }
        pa += sa.n;
        pb += sb.n;
    }
    printf("qv: gsdiff: %u differing ranges, %u bytes\n", ranges, bytes);
    return bytes;
}
