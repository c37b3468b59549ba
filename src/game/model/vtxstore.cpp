// The deformation and decal vertex stores.
#include "game/model/vtxstore.h"

#include "game/level/lvl.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "memp.h"
#include "port_gfx_game.h"

// Hands out runs of vertices from two fixed pools, one for deformation and one for decals, both
// set up anew by vtxstoreInit. Each pool pairs a vertex array with block records that are chained
// by index in address order, starting at record 0. Allocation splits a free block, and release
// lowers the block's owner count and joins free neighbours. When the deformation pool runs low,
// the tick lets blocks with equal keys share one copy and redirects the objects that used the
// duplicates.
VtxStore g_VtxStores[VTXSTORE_COUNT];

// Vertices and block records per store: two or more players, one player.
#define VTX_DEFORM_MP 1000
#define VTX_DEFORM_MP_BLOCKS 40
#define VTX_DEFORM_SP 3000
#define VTX_DEFORM_SP_BLOCKS 80
#define VTX_DECAL_MP 6000
#define VTX_DECAL_MP_BLOCKS 160
#define VTX_DECAL_SP 1000
#define VTX_DECAL_SP_BLOCKS 40
// Stages whose solo deformation store stays at the multi-player size.
#define VTX_SMALL_STAGE_A 29
#define VTX_SMALL_STAGE_B 30

typedef unk_09B7A0_struct_parent VtxBlock;

// Starts the chain as one free block in record 0 spanning the whole pool; the other records are
// spares for later splits. Record 0 stays the head for good, since splits add records behind a
// block and joins fold the later record into the earlier.
static void storeSetUp(VtxStore *s, s32 vertices, s32 blocks) {
    s->vertices = (Vertex *)mempAllocBytesInBank((u32)vertices * sizeof(Vertex), MEMPOOL_STAGE);
    s->blocks = (VtxBlock *)mempAllocBytesInBank((u32)blocks * sizeof(VtxBlock), MEMPOOL_STAGE);
    s->numVertices = vertices;
    s->numBlocks = blocks;
    s->freeCount = vertices;
    for (s32 i = 0; i < blocks; i++) {
        VtxBlock *b = &s->blocks[i];
        b->unk00 = nullptr;
        b->unk04 = b->unk08 = 0;
        b->unk0C = 0;
        b->unk0E = VTXBLOCK_UNUSED;
        b->unk10 = b->unk12 = VTXBLOCK_END;
    }
    VtxBlock *b0 = &s->blocks[0];
    b0->unk00 = s->vertices;
    // Block lengths are signed 16-bit, so a pool must not exceed 32767 vertices; the largest here
    // is 6000.
    b0->unk0C = (s16)vertices;
    b0->unk0E = VTXBLOCK_FREE;
}

void vtxstoreInit(void) {
    const s32 stage = lvlGetCurrentStageToLoad();
    const bool solo = getPlayerCount() < 2;
    // These stages cut only the solo deformation pool, to 1000 vertices and 40 records; the decal
    // pool depends on the player count alone.
    const bool small = stage == VTX_SMALL_STAGE_A || stage == VTX_SMALL_STAGE_B;
    if (solo && !small) {
        storeSetUp(&g_VtxStores[VTXSTORE_DEFORM], VTX_DEFORM_SP, VTX_DEFORM_SP_BLOCKS);
    } else {
        storeSetUp(&g_VtxStores[VTXSTORE_DEFORM], VTX_DEFORM_MP, VTX_DEFORM_MP_BLOCKS);
    }
    if (solo) {
        storeSetUp(&g_VtxStores[VTXSTORE_DECAL], VTX_DECAL_SP, VTX_DECAL_SP_BLOCKS);
    } else {
        storeSetUp(&g_VtxStores[VTXSTORE_DECAL], VTX_DECAL_MP, VTX_DECAL_MP_BLOCKS);
    }
}

static VtxStore *storeOfType(s32 type) {
    if (type == VTXSTORE_TYPE_DEFORM) return &g_VtxStores[VTXSTORE_DEFORM];
    if (type == VTXSTORE_TYPE_DECAL) return &g_VtxStores[VTXSTORE_DECAL];
    return nullptr;
}

static s32 firstUnused(const VtxStore *s) {
    for (s32 i = 0; i < s->numBlocks; i++) {
        if (s->blocks[i].unk0E == VTXBLOCK_UNUSED) return i;
    }
    return -1;
}

// Takes the first free block that is long enough, or returns null if there is none. A request for
// 24 from a fresh pool of 1000 leaves record 0 with 24 vertices and a new free record of 976
// starting at vertex 24.
Vertex *vtxstore_allocate(s32 count, s32 type, s32 key1, s32 key2) {
    VtxStore *s = storeOfType(type);
    if (!s || !s->blocks || count <= 0) return nullptr;
    s32 i = 0;
    for (s32 visits = 0; i != VTXBLOCK_END; i = s->blocks[i].unk10) {
        // A damaged chain ends the search instead of looping.
        if (++visits > s->numBlocks || i < 0 || i >= s->numBlocks) return nullptr;
        const VtxBlock *b = &s->blocks[i];
        if (b->unk0E == VTXBLOCK_FREE && b->unk0C >= count) break;
    }
    if (i == VTXBLOCK_END) return nullptr;
    VtxBlock *b = &s->blocks[i];
    // The block starts with one owner; the keys let vtxstoreTick recognise blocks it may merge.
    b->unk0E = 1;
    b->unk04 = key1;
    b->unk08 = key2;
    if (b->unk0C > count) {
        const s32 r = firstUnused(s);
        if (r >= 0) {
            VtxBlock *rest = &s->blocks[r];
            rest->unk00 = b->unk00 + count;
            rest->unk0C = (s16)(b->unk0C - count);
            rest->unk0E = VTXBLOCK_FREE;
            rest->unk04 = rest->unk08 = 0;
            // The remainder must take over the old successor before the block's own link is
            // overwritten, or the rest of the chain would be lost.
            rest->unk10 = b->unk10;
            rest->unk12 = (s16)i;
            if (b->unk10 != VTXBLOCK_END) s->blocks[b->unk10].unk12 = (s16)r;
            b->unk10 = (s16)r;
            b->unk0C = (s16)count;
        }
    }
    // Without a spare record the whole block goes out: the free count falls
    // by what was handed out, so it stays the sum of the free blocks.
    s->freeCount -= b->unk0C;
    return b->unk00;
}

// Folds record j (free, following i in the chain) into free record i.
static void absorbNext(VtxStore *s, s32 i) {
    // The free count stays as it is, because both blocks were already counted in it.
    VtxBlock *b = &s->blocks[i];
    const s32 j = b->unk10;
    VtxBlock *n = &s->blocks[j];
    b->unk0C = (s16)(b->unk0C + n->unk0C);
    b->unk10 = n->unk10;
    if (n->unk10 != VTXBLOCK_END) s->blocks[n->unk10].unk12 = (s16)i;
    n->unk0E = VTXBLOCK_UNUSED;
    n->unk10 = n->unk12 = VTXBLOCK_END;
}

static bool inStore(const VtxStore *s, const Vertex *v) {
    return s->vertices && v >= s->vertices && v < s->vertices + s->numVertices;
}

// Finds the pool by address, so no type is needed. The pointer must be the start of a block, as
// returned by the allocation; one from inside a block matches no record and is ignored.
void vtxstore_free(Vertex *vertices) {
    portPartCacheVerticesFreed(vertices);
    VtxStore *s = inStore(&g_VtxStores[VTXSTORE_DECAL], vertices)    ? &g_VtxStores[VTXSTORE_DECAL]
                  : inStore(&g_VtxStores[VTXSTORE_DEFORM], vertices) ? &g_VtxStores[VTXSTORE_DEFORM]
                                                                     : nullptr;
    if (!s) return;
    s32 i = 0;
    for (s32 visits = 0; i != VTXBLOCK_END && s->blocks[i].unk00 != vertices; i = s->blocks[i].unk10) {
        if (++visits > s->numBlocks) return;
    }
    if (i == VTXBLOCK_END) return;
    VtxBlock *b = &s->blocks[i];
    // Releasing a block nobody owns would turn it into an unused record
    // still in the chain: it is ignored.
    if (b->unk0E <= VTXBLOCK_FREE) return;
    if (--b->unk0E != VTXBLOCK_FREE) return;
    s->freeCount += b->unk0C;
    // The successor is folded in first, while record i is still in the chain; the predecessor can
    // then absorb the combined block.
    if (b->unk10 != VTXBLOCK_END && s->blocks[b->unk10].unk0E == VTXBLOCK_FREE) absorbNext(s, i);
    if (b->unk12 != VTXBLOCK_END && s->blocks[b->unk12].unk0E == VTXBLOCK_FREE) absorbNext(s, b->unk12);
}

// Strictly below: with 1000 vertices, 249 free counts as low and 250 does not.
static bool belowQuarter(const VtxStore *s) { return s->freeCount * 4 < s->numVertices; }

void vtxstoreTick(void) {
    VtxStore *s = &g_VtxStores[VTXSTORE_DEFORM];
    if (!s->blocks || !belowQuarter(s)) return;
    bool shared = false;
    s32 vi = 0;
    for (s32 i = 0; i != VTXBLOCK_END && vi++ <= s->numBlocks; i = s->blocks[i].unk10) {
        VtxBlock *a = &s->blocks[i];
        if (a->unk0E < 1) continue;
        s32 vj = 0;
        // Searching only behind the current block meets each pair once and keeps the earlier copy.
        for (s32 j = a->unk10; j != VTXBLOCK_END && vj++ <= s->numBlocks; j = s->blocks[j].unk10) {
            VtxBlock *b = &s->blocks[j];
            if (b->unk0E < 1 || b->unk04 != a->unk04 || b->unk08 != a->unk08) continue;
            vtxstoreFixRefs(b->unk00, a->unk00);
            // The surviving block inherits the owners of the duplicate: with counts 1 and 2 it
            // needs three releases before it is free.
            a->unk0E = (s16)(a->unk0E + b->unk0E);
            s->freeCount += b->unk0C;
            // Only marked free here, because joining records now would change the chain under both
            // loops; the pass below does it.
            b->unk0E = VTXBLOCK_FREE;
            shared = true;
        }
    }
    if (shared) {
        s32 visits = 0;
        for (s32 i = 0; i != VTXBLOCK_END && visits++ <= 2 * s->numBlocks;) {
            const s32 next = s->blocks[i].unk10;
            if (s->blocks[i].unk0E == VTXBLOCK_FREE && next != VTXBLOCK_END && s->blocks[next].unk0E == VTXBLOCK_FREE) {
                absorbNext(s, i);
                // Stays on the same record after a fold, so a run of three or more free blocks
                // collapses into one.
                continue;
            }
            i = next;
        }
    }
    // Tested again because the merging may already have freed enough.
    if (belowQuarter(s)) objFreeOffscreenForVertices();
}

// Returns the first collision display-list node of the tree that has usable data, or null; the
// step limit ends the walk on a looping tree.
ModelNode *vtxstoreObjectNode(Model *model) {
    if (!model || !model->obj) return nullptr;
    s32 steps = 0;
    for (ModelNode *n = model->obj->RootNode; modelPtrUsable(n) && ++steps <= MODEL_WALK_MAX_STEPS;
         n = modelTreeNext(n, nullptr, true)) {
        if (MODELNODE_KIND(n) == MODELNODE_OPCODE_DLCOLLISION && modelPtrUsable(n->Data)) return n;
    }
    return nullptr;
}

// Repoints each active object whose node data holds the old vertices in its first word. Block
// records and owner counts are left to the caller.
void vtxstoreFixRefs(Vertex *oldVertices, Vertex *newVertices) {
    s32 steps = 0;
    for (PropRecord *p = chrpropGetActiveTail(); p && ++steps <= PROP_ACTIVE_MAX; p = p->prev) {
        if (p->type != PROP_TYPE_OBJ || !p->obj) continue;
        ModelNode *n = vtxstoreObjectNode(p->obj->model);
        u32 *w = n ? modelGetNodeRwData(p->obj->model, n) : nullptr;
        if (!w || w[0] != (u32)(uintptr_t)oldVertices) continue;
        portPartCacheVerticesFreed(oldVertices);
        w[0] = (u32)(uintptr_t)newVertices;
    }
}
