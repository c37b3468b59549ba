// The two vertex stores: long-lived per-object vertex copies (deformations
// and decals) carved first-fit from per-stage arrays, shared between objects
// with equal keys, merged back when released.
#pragma once

#include "game/model/modeltypes.h"

#define VTXSTORE_TYPE_DEFORM 0x0B0B
#define VTXSTORE_TYPE_DECAL 0xCCCC

enum { VTXSTORE_DEFORM = 0, VTXSTORE_DECAL = 1, VTXSTORE_COUNT = 2 };

// Record states: unused, free block, and from 1 the number of owners.
#define VTXBLOCK_UNUSED (-1)
#define VTXBLOCK_FREE 0
#define VTXBLOCK_END (-1)

// A block record; records are chained in address order from record 0.
typedef struct unk_09B7A0_struct_parent {
    Vertex *unk00; // first vertex
    s32 unk04;     // owner keys
    s32 unk08;
    s16 unk0C;     // vertex count
    s16 unk0E;     // state
    s16 unk10;     // next record, VTXBLOCK_END at the end
    s16 unk12;     // previous record
} unk_09B7A0_struct_parent;

typedef struct VtxStore {
    Vertex *vertices;
    unk_09B7A0_struct_parent *blocks;
    s32 numVertices;
    s32 numBlocks;
    s32 freeCount; // always the sum of the free blocks' counts
} VtxStore;

extern VtxStore g_VtxStores[VTXSTORE_COUNT];

// Sizes both stores for the stage being loaded and the player count.
void vtxstoreInit(void);
// The first vertex of a block of count vertices, or 0 when the store is full.
Vertex *vtxstore_allocate(s32 count, s32 type, s32 key1, s32 key2);
void vtxstore_free(Vertex *vertices);
void vtxstoreTick(void);
void vtxstoreFixRefs(Vertex *oldVertices, Vertex *newVertices);
// The first collision display list of the instance's model (whose rw words
// are its current vertices and list); null when it has none.
ModelNode *vtxstoreObjectNode(Model *model);
