// Model files: the loader and its tree walks.
#include "game/model/modelfile.h"

#include "game/files/file.h"
#include "memp.h"
#include "port_console.h"
#include "port_crash.h"
#include "port_env.h"
#include "port_hwpace.h"
#include "port_mem.h"
#include "romdata.h"
#include "romfile_convert.h"

#include <stdio.h>
#include <string.h>

ModelNode s_portEmptyModelNode;

static texpool s_ModelPool;
static u8 *s_ModelArena;
static u8 *s_InlineTexSwapped[MODEL_INLINE_SWAP_SLOTS];

// ---- switches ----

static bool modelSwitch(int *cache, const char *name) {
    if (*cache < 0) *cache = portEnvGet(name) != nullptr;
    return *cache != 0;
}
static int s_ModelTimeOn = -1, s_ColAuditOn = -1, s_ModelAuditOn = -1;

// ---- small helpers ----

bool modelPtrUsable(const void *p) {
    const uintptr_t a = (uintptr_t)p;
    return a >= PORT_HIGH_FLOOR && (a & 3) == 0;
}

// A node's record when its address is usable (a node reached only through
// a link the file's walk never relocated still holds segment words).
static ModelRoData *nodeData(const ModelNode *n) { return modelPtrUsable(n->Data) ? n->Data : nullptr; }

static bool isSeg5(u32 v) { return v >> 24 == MODEL_SEGMENT_BASE >> 24; }

// Relocates one 32-bit address field when it still holds a segment-5 word.
static void relocWord(void *field, u32 load) {
    u32 v;
    memcpy(&v, field, 4);
    if (isSeg5(v)) {
        v = v - MODEL_SEGMENT_BASE + load;
        memcpy(field, &v, 4);
    }
}

static void setBase(void *field, u32 load) { memcpy(field, &load, 4); }

// Set when a walk outran its bound: the tree links back on itself.
static bool s_ModelWalkOverrun;

ModelNode *modelTreeNext(ModelNode *n, ModelNode *stop, bool descend) {
    if (descend && n->Child) return n->Child;
    // A node that is its own ancestor would keep the climb going for ever.
    for (s32 climbs = 0; modelPtrUsable(n); climbs++) {
        if (n->Next) return n->Next;
        if (climbs >= MODEL_WALK_MAX_STEPS) {
            s_ModelWalkOverrun = true;
            portModelAuditReport("modelTreeNext:parent-cycle?", n, stop, nullptr);
            return nullptr;
        }
        n = n->Parent;
        if (n == stop) return nullptr;
    }
    return nullptr;
}

bool modelWalkBudget(s32 *steps, ModelNode *n, const char *site) {
    if (++*steps <= MODEL_WALK_MAX_STEPS) return true;
    s_ModelWalkOverrun = true;
    portModelAuditReport(site, n, nullptr, nullptr);
    return false;
}

// ---- relocation ----

// Address fields (byte offsets, -1 for none) and the BaseAddr field per kind.
struct ModelRelocKind {
    s16 fields[5];
    s16 base;
};

static const ModelRelocKind kRelocKinds[MODELNODE_OPCODE_MAX] = {
    /* 0 NULL */ {{-1, -1, -1, -1, -1}, -1},
    /* 1 HEADER */ {{4, -1, -1, -1, -1}, -1},
    /* 2 GROUP */ {{20, -1, -1, -1, -1}, -1},
    /* 3 OP03 */ {{20, -1, -1, -1, -1}, -1},
    /* 4 DL */ {{0, 4, 12, -1, -1}, 8},
    /* 5 OP05 */ {{4, 8, 12, -1, -1}, 420},
    /* 6 OP06 */ {{-1, -1, -1, -1, -1}, 20},
    /* 7 OP07 */ {{0, 4, 12, 16, 20}, 428},
    /* 8 LOD */ {{8, -1, -1, -1, -1}, -1},
    /* 9 BSP */ {{24, 28, -1, -1, -1}, -1},
    /* 10 BBOX */ {{-1, -1, -1, -1, -1}, -1},
    /* 11 OP11 */ {{60, -1, -1, -1, -1}, 72},
    /* 12 GUNFIRE */ {{24, -1, -1, -1, -1}, 36},
    /* 13 SHADOW */ {{16, 20, -1, -1, -1}, 28},
    /* 14 OP14 */ {{-1, -1, -1, -1, -1}, -1},
    /* 15 INTERLINK */ {{-1, -1, -1, -1, -1}, -1},
    /* 16 OP16 */ {{-1, -1, -1, -1, -1}, -1},
    /* 17 OP17 */ {{20, -1, -1, -1, -1}, -1},
    /* 18 SWITCH */ {{0, -1, -1, -1, -1}, -1},
    /* 19 OP19 */ {{-1, -1, -1, -1, -1}, -1},
    /* 20 OP20 */ {{4, -1, -1, -1, -1}, -1},
    /* 21 GROUPSIMPLE */ {{-1, -1, -1, -1, -1}, -1},
    /* 22 DLPRIMARY */ {{4, 8, -1, -1, -1}, 12},
    /* 23 HEAD */ {{-1, -1, -1, -1, -1}, -1},
    /* 24 DLCOLLISION */ {{0, 4, 8, 16, 20}, 28},
};

// Child entries of opcodes 5 and 7 beyond this count are not a real record.
#define MODEL_MAX_CHILD_ENTRIES 4096

static void relocChildEntries(ModelRoData_Child *children, s32 count, u32 load) {
    if (!children || count <= 0 || count > MODEL_MAX_CHILD_ENTRIES) return;
    for (s32 i = 0; i < count; i++) relocWord(&children[i].unk04, load);
}

// Collision vertices: a link that arrived with its halves exchanged is put
// right on the first relocation at this address, then relocated.
static void relocCollisionLinks(ModelRoData_DisplayList_CollisionRecord *r, u32 oldBase, u32 load) {
    if (!r->CollisionVertices || r->numCollisionVertices <= 0) return;
    for (s32 i = 0; i < r->numCollisionVertices; i++) {
        Vertex *v = &r->CollisionVertices[i];
        u32 link;
        memcpy(&link, &v->LinkedTo, 4);
        if (oldBase != load && link != 0 && (link & 0xFFFF) == (MODEL_SEGMENT_BASE >> 16)) {
            link = link >> 16 | link << 16;
            memcpy(&v->LinkedTo, &link, 4);
            u16 idx = (u16)v->CollisionRelatedIndex;
            v->CollisionRelatedIndex = (s16)(u16)(idx >> 8 | idx << 8);
        }
        relocWord(&v->LinkedTo, load);
    }
}

static void relocRecord(ModelNode *n, u32 load) {
    const u32 kind = MODELNODE_KIND(n);
    if (kind >= MODELNODE_OPCODE_MAX || !nodeData(n)) return;
    u8 *rec = (u8 *)n->Data;
    const ModelRelocKind &k = kRelocKinds[kind];
    u32 oldBase = 0;
    if (kind == MODELNODE_OPCODE_DLCOLLISION) memcpy(&oldBase, rec + 28, 4);
    for (s16 f : k.fields) {
        if (f >= 0) relocWord(rec + f, load);
    }
    if (k.base >= 0) setBase(rec + k.base, load);
    switch (kind) {
    case MODELNODE_OPCODE_LOD: n->Child = n->Data->LOD.Affects; break;
    case MODELNODE_OPCODE_OP05: relocChildEntries(n->Data->Op05.Children, n->Data->Op05.NumChildren, load); break;
    case MODELNODE_OPCODE_OP07: relocChildEntries(n->Data->Op07.Children, n->Data->Op07.NumChildren, load); break;
    case MODELNODE_OPCODE_DLCOLLISION: relocCollisionLinks(&n->Data->DisplayListCollision, oldBase, load); break;
    default: break;
    }
}

void modelPromoteNodeOffsetsToPointers(ModelNode *node, u32, u32 load) {
    s32 steps = 0;
    for (ModelNode *n = node; n; n = modelTreeNext(n, nullptr, true)) {
        if (!modelPtrUsable(n) || !modelWalkBudget(&steps, n, "modelPromote:node-cycle?")) return;
        relocWord(&n->Data, load);
        relocWord(&n->Parent, load);
        relocWord(&n->Next, load);
        relocWord(&n->Prev, load);
        relocWord(&n->Child, load);
        relocRecord(n, load);
    }
}

void modelPromoteFileOffsetsToPointers(ModelFileHeader *header, u32 segbase, u32 load) {
    for (s32 i = 0; i < header->numSwitches; i++) relocWord(&header->Switches[i], load);
    modelPromoteNodeOffsetsToPointers(header->RootNode, segbase, load);
}

// ---- embedded textures ----

enum { SWAP_SERVED, SWAP_LINKED };

static u32 bswap32(u32 v) { return __builtin_bswap32(v); }
static u32 halves32(u32 v) { return v >> 16 | v << 16; }

// limit: the file's size; texture rows and data past it are left alone.
static void swapEmbeddedTextures(ModelFileHeader *header, u8 *load, int mode, u32 limit) {
    for (s32 i = 0; i < header->numtextures; i++) {
        const ModelFileTextures *t = &header->Textures[i];
        if ((u64)((u8 *)(t + 1) - load) > limit) break;
        if (!isSeg5(t->TextureID)) continue;
        u8 *data = load + (t->TextureID & 0xFFFFFF);
        const u32 bytes = ((((u32)t->Width * t->Height) << (t->RenderDepth & 3)) / 2 + 3) & ~3u;
        if ((u64)(t->TextureID & 0xFFFFFF) + bytes > limit) continue;
        for (u32 o = 0; o < bytes; o += 4) {
            u32 w;
            memcpy(&w, data + o, 4);
            if (t->RenderDepth == 2) {
                w = mode == SWAP_SERVED ? halves32(bswap32(w)) : halves32(w);
            } else if (t->RenderDepth == 3) {
                if (mode == SWAP_SERVED) w = bswap32(w);
            } else if (mode == SWAP_LINKED) {
                w = bswap32(w);
            }
            memcpy(data + o, &w, 4);
        }
    }
}

// A linked copy is the same memory every load: swap it only once.
static void swapLinkedOnce(ModelFileHeader *header, u8 *load) {
    for (u8 *&slot : s_InlineTexSwapped) {
        if (slot == load) return;
        if (!slot) {
            slot = load;
            if (header->numtextures > 0) swapEmbeddedTextures(header, load, SWAP_LINKED, UINT32_MAX);
            return;
        }
    }
    swapEmbeddedTextures(header, load, SWAP_LINKED, UINT32_MAX);
}

// ---- display-list copies ----
//
// The copies and the texture pool live for the whole run, while the same
// models load again at every stage (and guns and bodies during play). A copy
// is therefore kept by file, place in the file and contents: loading a list
// whose source bytes are unchanged reuses the copy made before, so repeated
// stage loads leave high-memory use flat. Display lists address the file
// through segment 5 and their textures live in the run-long model pool, so
// an earlier copy stays valid for a later load of the same file.

#define GDL_CACHE_ROWS 8192u /* a power of two */

struct GdlCacheRow {
    u32 nameHash;
    u32 offset;
    u64 srcHash;
    u32 count;
    Gfx *copy;
};

struct GdlCache {
    u32 rows;
    u32 copies;
    int fullReported;
    GdlCacheRow row[GDL_CACHE_ROWS];
    Gfx *made[GDL_CACHE_ROWS]; // every copy, hashed by its address
};

static GdlCache *s_GdlCache;

static u32 fnv32(const char *s) {
    u32 h = 2166136261u;
    for (; *s; s++) h = (h ^ (u8)*s) * 16777619u;
    return h;
}

static u64 fnv64(const void *p, size_t n) {
    u64 h = 14695981039346656037ull;
    const u8 *b = (const u8 *)p;
    for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

static GdlCache *gdlCache(void) {
    if (!s_GdlCache) {
        s_GdlCache = (GdlCache *)portAllocHigh(sizeof(GdlCache));
        if (s_GdlCache) memset(s_GdlCache, 0, sizeof *s_GdlCache);
    }
    return s_GdlCache;
}

static u32 ptrSlot(const Gfx *p) { return ((u32)(uintptr_t)p >> 4) * 2654435761u; }

static bool gdlIsCopy(GdlCache *c, const Gfx *list) {
    for (u32 i = 0; i < GDL_CACHE_ROWS; i++) {
        const Gfx *m = c->made[(ptrSlot(list) + i) & (GDL_CACHE_ROWS - 1)];
        if (!m) return false;
        if (m == list) return true;
    }
    return false;
}

static void gdlRememberCopy(GdlCache *c, Gfx *copy) {
    for (u32 i = 0; i < GDL_CACHE_ROWS; i++) {
        Gfx *&m = c->made[(ptrSlot(copy) + i) & (GDL_CACHE_ROWS - 1)];
        if (!m) {
            m = copy;
            return;
        }
    }
}

// The row for this key, the free row where it would go, or null when full.
static GdlCacheRow *gdlFind(GdlCache *c, u32 nameHash, u32 offset, u64 srcHash, u32 count) {
    const u32 start = (nameHash * 31u + offset) * 2654435761u;
    for (u32 i = 0; i < GDL_CACHE_ROWS; i++) {
        GdlCacheRow *r = &c->row[(start + i) & (GDL_CACHE_ROWS - 1)];
        if (!r->copy) return r;
        if (r->nameHash == nameHash && r->offset == offset && r->srcHash == srcHash && r->count == count) return r;
    }
    return nullptr;
}

// Commands up to and including the end command; 0 when there is none within
// MODEL_DL_COPY_MAX_COMMANDS or, for a list inside the file [load, end), before
// the file's end.
static u32 gdlCount(const Gfx *list, const u8 *load, const u8 *end) {
    u32 max = MODEL_DL_COPY_MAX_COMMANDS;
    const u8 *at = (const u8 *)list;
    if (end && at >= load && at < end) {
        const u32 room = (u32)(end - at) / (u32)sizeof(Gfx);
        if (room < max) max = room;
    }
    for (u32 i = 0; i < max; i++) {
        if (list[i].w0 >> 24 == 0xB8) return i + 1;
    }
    return 0;
}

// The expanded copy of one list, reused when the same source was copied
// before; null when the list stays as it is.
static Gfx *gdlCopy(const char *name, const u8 *load, const u8 *end, Gfx *list, texpool *pool) {
    const u32 count = gdlCount(list, load, end);
    if (count == 0) return nullptr;
    GdlCache *c = gdlCache();
    if (c && gdlIsCopy(c, list)) return nullptr; // a linked copy loaded again: already expanded
    const u32 bytes = count * sizeof(Gfx);
    const u32 nameHash = fnv32(name ? name : "");
    const u32 offset = (u32)((uintptr_t)list - (uintptr_t)load);
    const u64 srcHash = fnv64(list, bytes);
    GdlCacheRow *row = c ? gdlFind(c, nameHash, offset, srcHash, count) : nullptr;
    if (row && row->copy) return row->copy;
    if (c && !row && !c->fullReported) {
        c->fullReported = 1;
        portConLogf("qv: model: display-list copy table full (%u lists) - later copies are not shared\n", c->rows);
    }

    const u32 room = (count + 24) * MODEL_DL_COPY_GROWTH;
    Gfx *copy = (Gfx *)portAllocHigh(room);
    if (!copy) return nullptr;
    if (texLoadFromGdl(list, (s32)bytes, copy, (s32)room, pool) < 0) return nullptr;
    if (row) {
        *row = GdlCacheRow{nameHash, offset, srcHash, count, copy};
        c->rows++;
        gdlRememberCopy(c, copy);
    }
    return copy;
}

texpool *portModelTexPool(void) {
    if (!s_ModelArena) {
        s_ModelArena = (u8 *)portAllocHigh(MODEL_TEXPOOL_BYTES);
        if (!s_ModelArena) {
            portConLogf("qv: model: no high memory for the %u-byte model texture pool\n", MODEL_TEXPOOL_BYTES);
            static u8 none[16];
            return texInitPool(&s_ModelPool, none, 0u);
        }
        texInitPool(&s_ModelPool, s_ModelArena, MODEL_TEXPOOL_BYTES);
    }
    return &s_ModelPool;
}

void portModelTexPoolHoles(void (*hole)(void *address, u32 length)) {
    hole(&s_ModelPool, sizeof s_ModelPool);
    hole(&s_ModelArena, sizeof s_ModelArena);
    hole(&s_GdlCache, sizeof s_GdlCache);
}

// The end of a served file loaded at load (null when the file's size is not known).
static const u8 *modelFileEnd(const char *name, const u8 *load) {
    const s32 index = name ? fileGetIndex(name) : -1;
    if (index <= 0 || !romdataFileServed(index)) return nullptr;
    const u32 n = resource_lookup_data_array[index].poolRemaining;
    return n ? load + n : nullptr;
}

// Step 9: the textures into the model pool, every list copied; lists inside
// the file [load, end) are counted only up to end (null: size not known).
static void modelLoadLists(ModelFileHeader *header, const char *name, const u8 *end) {
    texpool *pool = portModelTexPool();
    texLoadFromModelFileHeader(header, pool);
    const u8 *load = (const u8 *)header->Switches;
    ModelNode *node = nullptr;
    Gfx *dl = nullptr;
    Gfx *list = modelIterateDisplayLists(header, &node, &dl);
    // Every node offers two lists at most: more lists than that means nodes
    // linked in a ring that the walk would go round for ever.
    const u32 maxLists = end ? 2 * ((u32)(end - load) / sizeof(ModelNode)) + 2 : 2 * MODEL_WALK_MAX_STEPS;
    for (u32 fetched = 1; list; fetched++) {
        if (fetched > maxLists) {
            s_ModelWalkOverrun = true;
            portModelAuditReport("modelFileLoadTextures:list-cycle?", list, header, node);
            break;
        }
        ModelNode *listNode = node;
        // The next list is fetched before this one is replaced: the walk
        // compares against the list it returned.
        Gfx *next = modelIterateDisplayLists(header, &node, &dl);
        Gfx *copy = gdlCopy(name, load, end, list, pool);
        if (copy) modelNodeReplaceGdl(header, listNode, list, copy);
        list = next;
    }
}

void modelFileLoadTextures(ModelFileHeader *header, const char *name, void *, texpool *) {
    modelLoadLists(header, name, modelFileEnd(name, (const u8 *)header->Switches));
}

// ---- display-list walk ----

Gfx *modelIterateDisplayLists(ModelFileHeader *header, ModelNode **node, Gfx **dl) {
    ModelNode *kept = *node;
    Gfx *keptList = *dl;
    ModelNode *n = kept ? kept : header->RootNode;
    s32 steps = 0;
    for (; n; n = modelTreeNext(n, nullptr, true)) {
        if (!modelPtrUsable(n) || !modelWalkBudget(&steps, n, "modelIterateDisplayLists:node-cycle?")) break;
        ModelRoData *d = nodeData(n);
        Gfx *offer = nullptr;
        switch (MODELNODE_KIND(n)) {
        case MODELNODE_OPCODE_DL:
            if (d) offer = n == kept ? (d->DisplayList.Secondary != keptList ? d->DisplayList.Secondary : nullptr)
                                     : d->DisplayList.Primary;
            break;
        case MODELNODE_OPCODE_DLCOLLISION:
            if (d)
                offer = n == kept ? (d->DisplayListCollision.Secondary != keptList ? d->DisplayListCollision.Secondary
                                                                                  : nullptr)
                                  : d->DisplayListCollision.Primary;
            break;
        case MODELNODE_OPCODE_DLPRIMARY:
            if (d && n != kept) offer = d->DisplayListPrimary.Primary;
            break;
        case MODELNODE_OPCODE_LOD:
            if (d) n->Child = d->LOD.Affects;
            break;
        case MODELNODE_OPCODE_SWITCH:
            if (d) n->Child = d->Switch.Controls;
            break;
        case MODELNODE_OPCODE_BSP: modelApplyReorderRelationsByArg(n, 1); break;
        default: break;
        }
        if (offer) {
            *node = n;
            *dl = offer;
            return offer;
        }
    }
    *node = nullptr;
    *dl = nullptr;
    return nullptr;
}

void modelNodeReplaceGdl(ModelFileHeader *, ModelNode *node, Gfx *oldGdl, Gfx *newGdl) {
    ModelRoData *d = nodeData(node);
    if (!d) return;
    switch (MODELNODE_KIND(node)) {
    case MODELNODE_OPCODE_DL:
        if (d->DisplayList.Primary == oldGdl) {
            d->DisplayList.Primary = newGdl;
        } else if (d->DisplayList.Secondary == oldGdl) {
            d->DisplayList.Secondary = newGdl;
        }
        break;
    case MODELNODE_OPCODE_DLCOLLISION:
        if (d->DisplayListCollision.Primary == oldGdl) {
            d->DisplayListCollision.Primary = newGdl;
        } else if (d->DisplayListCollision.Secondary == oldGdl) {
            d->DisplayListCollision.Secondary = newGdl;
        }
        break;
    case MODELNODE_OPCODE_DLPRIMARY:
        if (d->DisplayListPrimary.Primary == oldGdl) d->DisplayListPrimary.Primary = newGdl;
        break;
    default: break;
    }
}

// The end of a sibling chain from n, stopping before stop.
static ModelNode *chainEnd(ModelNode *n, ModelNode *stop) {
    s32 steps = 0;
    while (modelPtrUsable(n->Next) && n->Next != stop && ++steps < MODEL_WALK_MAX_STEPS) n = n->Next;
    return n;
}

void modelApplyReorderRelationsByArg(ModelNode *node, s32 order) {
    const ModelRoData *d = nodeData(node);
    if (!d) return;
    ModelNode *first = d->BSP.leftChild, *second = d->BSP.rightChild;
    if (!modelPtrUsable(first)) first = nullptr;
    if (!modelPtrUsable(second)) second = nullptr;
    if (order) {
        ModelNode *t = first;
        first = second;
        second = t;
    }
    if (first) {
        node->Child = first;
        first->Prev = nullptr;
        ModelNode *end = chainEnd(first, second);
        end->Next = second;
        if (second) {
            second->Prev = end;
            chainEnd(second, first)->Next = nullptr;
        }
    } else {
        node->Child = second;
        if (second) second->Prev = nullptr;
    }
}

// ---- rw-data numbering ----

u16 modelCalculateRwDataIndexes(ModelNode *node) {
    if (!node) return 0;
    ModelNode *stop = node->Parent;
    u32 index = 0;
    s32 steps = 0;
    for (ModelNode *n = node; n;) {
        if (!modelPtrUsable(n) || !modelWalkBudget(&steps, n, "modelCalculateRwDataIndexes:node-cycle?")) break;
        ModelRoData *d = nodeData(n);
        bool descend = true;
        if (d) {
            switch (MODELNODE_KIND(n)) {
            case MODELNODE_OPCODE_HEADER: d->Header.RwDataIndex = (u16)index; index += MODEL_HEADER_RW_WORDS; break;
            case MODELNODE_OPCODE_OP07: d->Op07.RwDataIndex = (u16)index++; break;
            case MODELNODE_OPCODE_LOD:
                d->LOD.RwDataIndex = (u16)index++;
                n->Child = d->LOD.Affects;
                break;
            case MODELNODE_OPCODE_BSP:
                d->BSP.RwDataIndex = (u16)index++;
                modelApplyReorderRelationsByArg(n, 0);
                break;
            case MODELNODE_OPCODE_OP11: d->Op11.RwDataIndex = (u16)index++; break;
            case MODELNODE_OPCODE_GUNFIRE: d->Gunfire.RwDataIndex = (u16)index++; break;
            case MODELNODE_OPCODE_SWITCH:
                d->Switch.RwDataIndex = (u16)index++;
                n->Child = d->Switch.Controls;
                break;
            case MODELNODE_OPCODE_HEAD:
                d->Head.RwDataIndex = (u16)index;
                index += 2;
                n->Child = nullptr;
                descend = false;
                break;
            case MODELNODE_OPCODE_DLCOLLISION:
                d->DisplayListCollision.RwDataIndex = (u16)index;
                index += 2;
                break;
            default: break;
            }
        }
        n = modelTreeNext(n, stop, descend);
    }
    return (u16)index;
}

s32 modelCalculateRwDataLen(ModelFileHeader *header) {
    header->isLoaded = 1;
    s_ModelWalkOverrun = false;
    u16 count = modelCalculateRwDataIndexes(header->RootNode);
    if (s_ModelWalkOverrun) {
        // Links that loop: the model is refused like a file that failed its checks.
        s_ModelWalkOverrun = false;
        portConLogf("qv: model: the node links of model %p loop - rendering nothing\n", (void *)header);
        header->RootNode = &s_portEmptyModelNode;
        count = 0;
    }
    header->numRecords = (s16)count;
    header->numOwnRecords = (s16)count;
    return count;
}

// ---- loading ----

static f64 usToMs(u64 us) { return (f64)us / 1000.0; }

// A refused file: the empty root, and the line every refusal gives.
static void modelRefuse(ModelFileHeader *header, const char *name) {
    header->RootNode = &s_portEmptyModelNode;
    fprintf(stderr, "qv: romdata: model %s could not be converted - rendering nothing\n", name);
}

// Steps after conversion: relocation, the texture swap, the audit and the
// list copies (lists inside [load, end) counted only up to end). A walk that
// outran its bound refuses the file.
static void modelFinishLoad(ModelFileHeader *header, const char *name, u8 *load, u32 n, bool served) {
    s_ModelWalkOverrun = false;
    if (served) {
        modelPromoteFileOffsetsToPointers(header, MODEL_SEGMENT_BASE, (u32)(uintptr_t)load);
        swapEmbeddedTextures(header, load, SWAP_SERVED, n);
    } else {
        modelPromoteFileOffsetsToPointers(header, (u32)(uintptr_t)load, (u32)(uintptr_t)load);
        swapLinkedOnce(header, load);
    }
    portModelCollisionAudit(header->RootNode, name);
    if (!s_ModelWalkOverrun) modelLoadLists(header, name, served && n ? load + n : nullptr);
    if (s_ModelWalkOverrun) {
        // A walk went round in circles: nothing of the file is drawn.
        s_ModelWalkOverrun = false;
        modelRefuse(header, name);
    }
}

bool modelFileLoadServedBytes(ModelFileHeader *header, const char *name, u8 *load, u32 n) {
    header->Switches = (ModelNode **)load;
    header->Textures = (ModelFileTextures *)(load + 4 * header->numSwitches);
    header->RootNode = (ModelNode *)((u8 *)header->Textures + 12 * header->numtextures);
    const int ok = romfileModelConvert(load, n, header->numSwitches, header->numtextures, name, nullptr);
    if (!ok || !modelFileCheck(load, n, header->numSwitches, header->numtextures, name)) {
        modelRefuse(header, name);
        return false;
    }
    modelFinishLoad(header, name, load, n, true);
    return header->RootNode != &s_portEmptyModelNode;
}

void load_object_fill_header(ModelFileHeader *header, const char *name, void *target, u32 size, texpool *pool) {
    const u64 t0 = portProfNow();
    if (pool) portHwLoadSuppress(1);
    u8 *load = target ? (u8 *)_fileNameLoadToAddr(name, 0, (u8 *)target, size)
                      : (u8 *)_fileNameLoadToBank(name, 0, 256, MEMPOOL_STAGE);
    if (!load) {
        portConLogf("qv: model: %s could not be loaded - rendering nothing\n", name);
        header->RootNode = &s_portEmptyModelNode;
        if (pool) portHwLoadSuppress(0);
        return;
    }
    header->Switches = (ModelNode **)load;
    header->Textures = (ModelFileTextures *)(load + 4 * header->numSwitches);
    header->RootNode = (ModelNode *)((u8 *)header->Textures + 12 * header->numtextures);

    const s32 index = fileGetIndex(name);
    const bool served = romdataFileServed(index) != 0;
    u32 n = 0;
    if (served) {
        n = resource_lookup_data_array[index].poolRemaining;
        const u64 t1 = portProfNow();
        const int ok = romfileModelConvert(load, n, header->numSwitches, header->numtextures, name,
                                           romdataFileCompiled(index));
        if (modelSwitch(&s_ModelTimeOn, "QV_MODELTIME")) {
            fprintf(stderr, "qv: modeltime: %-16s load %.2f ms convert %.2f ms (%u bytes)\n", name, usToMs(t1 - t0),
                    usToMs(portProfNow() - t1), n);
        }
        if (n != 0) fileSetSize(index, load, (n + 15) & ~15u, target ? 0 : 1);
        // Every link the walks follow must lie inside the file: a damaged
        // file is refused before any of them is followed, so neither its
        // texture rows nor its lists are touched.
        if (!ok || !modelFileCheck(load, n, header->numSwitches, header->numtextures, name)) {
            modelRefuse(header, name);
            if (pool) portHwLoadSuppress(0);
            portHitchNote(1, portProfNow() - t0);
            return;
        }
    }
    const u64 t2 = portProfNow();
    modelFinishLoad(header, name, load, n, served);
    if (modelSwitch(&s_ModelTimeOn, "QV_MODELTIME")) {
        fprintf(stderr, "qv: modeltime: %-16s textures %.2f ms (%d, own pool %d)\n", name, usToMs(portProfNow() - t2),
                header->numtextures, pool ? 1 : 0);
    }
    if (pool) {
        portHwLoadSuppress(0);
        for (s32 i = 0; i < header->numtextures && portTickHwPace(); i++) {
            const u32 word = header->Textures[i].TextureID;
            if (isSeg5(word)) continue; // embedded in the file: no ROM texture
            // A loaded row holds the data's address; the texture number is
            // the first half-word of the 8 bytes in front of the data.
            const s32 num = word > MODEL_TEXTURE_RESOLVED_MIN ? *(const u16 *)(uintptr_t)(word - 8) : (s32)word;
            portHwNoteTexture(num, portTexRomBytes(num));
        }
    }
    portHitchNote(1, portProfNow() - t0);
}

void fileLoad(ModelFileHeader *header, const char *name) { load_object_fill_header(header, name, nullptr, 0, nullptr); }

void load_object_into_memory_unused_maybe(ModelFileHeader *header, const char *name, void *target, u32 size) {
    load_object_fill_header(header, name, target, size, nullptr);
}

// ---- audits ----

static s32 s_AuditReports;

bool portPtrLooksBad(const void *p) {
    const uintptr_t a = (uintptr_t)p;
    return a < 0x10000 || (a & 3) != 0;
}

void portModelAuditReport(const char *site, const void *bad, const void *ctx1, const void *ctx2) {
    if (s_AuditReports >= MODEL_AUDIT_REPORT_CAP) return;
    s_AuditReports++;
    printf("qv: MODEL AUDIT: %s bad ptr %p (ctx %p %p)%s\n", site, bad, ctx1, ctx2,
           s_AuditReports == MODEL_AUDIT_REPORT_CAP ? " [report cap reached]" : "");
    fflush(stdout);
}

#define COLAUDIT_MAX_STEPS 8192
#define COLAUDIT_MAX_LINES 8

static const char *colLinkProblem(const Vertex *v) {
    ModelNode *t = v->LinkedTo;
    if (portPtrLooksBad(t) || !modelPtrUsable(t)) return "unusable node pointer";
    if (MODELNODE_KIND(t) != MODELNODE_OPCODE_DLCOLLISION) return "target is not a DLCOLLISION node";
    if (!nodeData(t)) return "target node has no rodata";
    if (v->CollisionRelatedIndex < 0 || v->CollisionRelatedIndex >= t->Data->DisplayListCollision.numCollisionVertices)
        return "related index out of range";
    return nullptr;
}

void portModelCollisionAudit(ModelNode *root, const char *name) {
    if (!modelSwitch(&s_ColAuditOn, "QV_COLAUDIT")) return;
    s32 links = 0, bad = 0, steps = 0;
    for (ModelNode *n = root; n && modelPtrUsable(n) && steps < COLAUDIT_MAX_STEPS;
         n = modelTreeNext(n, nullptr, true), steps++) {
        if (MODELNODE_KIND(n) != MODELNODE_OPCODE_DLCOLLISION || !nodeData(n)) continue;
        const ModelRoData_DisplayList_CollisionRecord *r = &n->Data->DisplayListCollision;
        if (r->numCollisionVertices <= 0 || !modelPtrUsable(r->CollisionVertices)) continue;
        for (s32 i = 0; i < r->numCollisionVertices; i++) {
            const Vertex *v = &r->CollisionVertices[i];
            if (!v->LinkedTo) continue;
            links++;
            const char *why = colLinkProblem(v);
            if (!why) continue;
            if (bad++ < COLAUDIT_MAX_LINES) {
                printf("qv: COLAUDIT %s: node %p vtx %d -> %p idx %d: %s\n", name, (void *)n, i, (void *)v->LinkedTo,
                       v->CollisionRelatedIndex, why);
            }
        }
    }
    printf("qv: COLAUDIT %s: %d collision link(s), %d bad\n", name, links, bad);
    fflush(stdout);
}

#define AUDIT_STACK 64
#define AUDIT_MAX_STEPS 4097

void portModelAuditWalk(ModelFileHeader *header, ModelNode *root) {
    if (!modelSwitch(&s_ModelAuditOn, "QV_MODEL_AUDIT")) return;
    if (portPtrLooksBad(root)) {
        portModelAuditReport("modelInit:RootNode", root, header, nullptr);
        return;
    }
    ModelNode *stack[AUDIT_STACK];
    s32 sp = 0, steps = 0;
    ModelNode *n = root;
    while (n) {
        if (++steps > AUDIT_MAX_STEPS) {
            portModelAuditReport("modelInit:node-cycle?", n, header, root);
            return;
        }
        if (n->Data && portPtrLooksBad(n->Data)) portModelAuditReport("modelInit:node->Data", n->Data, n, header);
        bool goodChild = n->Child && !portPtrLooksBad(n->Child);
        if (n->Child && !goodChild) portModelAuditReport("modelInit:node->Child", n->Child, n, header);
        ModelNode *next = n->Next;
        bool goodNext = next && !portPtrLooksBad(next);
        if (next && !goodNext) portModelAuditReport("modelInit:node->Next", next, n, header);
        if (goodChild) {
            if (goodNext && sp < AUDIT_STACK) stack[sp++] = next;
            n = n->Child;
        } else if (goodNext) {
            n = next;
        } else {
            n = sp ? stack[--sp] : nullptr;
        }
    }
}
