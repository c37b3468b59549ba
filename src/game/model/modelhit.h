// Model hit tests and joint lists: ray tests against a model's hit volumes
// (bounding boxes and the sphere-like opcode-17 nodes), the resumable walks
// that return the next part a ray hits, and joint lists (one entry per
// matrix-carrying node of one or more instances, with a depth) that are
// sorted far to near and drawn in that order.
#pragma once

#include "game/model/modeltypes.h"

#define MODEL_HIT_ENTRY_COUNT 600

// Opcode flags of an opcode-17 node: where its centre lies (at its position
// through the matrix, or midway to another node's origin; else the matrix's
// origin) and how it is squashed (along matrix rows 0 and 1 by scale1 and
// scale2, or along one row by scale1).
#define MODEL_OP17_CENTRE_AT_POS 0x100
#define MODEL_OP17_CENTRE_MIDWAY 0x200
#define MODEL_OP17_SQUASH_ROWS01 0x400
#define MODEL_OP17_SQUASH_ROW0 0x800
#define MODEL_OP17_SQUASH_ROW1 0x1000
#define MODEL_OP17_SQUASH_ROW2 0x2000

// One joint of a list; a list is a doubly linked run of entries whose first
// prev and last next are null.
typedef struct ModelHitEntry {
    Model *model;
    ModelNode *rootnode;  // the matrix-carrying node the entry stands for
    f32 sortvalue;        // depth in front of the viewer; larger is farther
    struct ModelHitEntry *next;
    struct ModelHitEntry *prev;
} ModelHitEntry;

extern ModelHitEntry g_ModelHitEntries[MODEL_HIT_ENTRY_COUNT];
extern ModelHitEntry *g_ModelHitFreeList;

// Whether a node kind gets an entry of its own (and so bounds the subtree
// another entry draws or searches).
bool modelHitIsJointKind(u32 kind);

// At each stage load: every entry, in order, back on the free list.
void initModelHitEntryFreeList(void);
// Takes one free entry per joint node of the instance (pre-order, as far as
// the pool lasts) and appends them to list; returns the list.
ModelHitEntry *modelHitEntriesAppend(ModelHitEntry *list, Model *model);
// Returns a whole list to the pool.
void modelHitEntriesFree(ModelHitEntry *list);
// Every entry's depth from this frame's matrices, with the adjustment for an
// item attached to another instance.
void modelHitEntriesCalcDepths(ModelHitEntry *list);
// Farthest first; equal depths keep their order; depths at or below -2^32
// (and NaN) are never chosen and stay behind the rest in their order.
ModelHitEntry *modelHitEntriesSort(ModelHitEntry *list);
// Draws each entry's subtree (joints below it excluded) in list order.
void drawjointlist(ModelRenderData *ctx, ModelHitEntry *list);

// First part that the ray (start, direction, view space) hits, testing from
// the list's last (nearest) entry backward. *entry is the list on the way in
// and the entry hit on the way out; the part number, or 0.
s32 modelHitEntriesFindRayHit(ModelHitEntry **entry, coord3d *start, coord3d *dir, Model **outModel,
                              ModelNode **outNode);
// The same, continuing from *entry after *outNode (below the entry's root
// when *outNode is null).
s32 probably_damage_detail_blood_effect_related(ModelHitEntry **entry, coord3d *start, coord3d *dir,
                                                Model **outModel, ModelNode **outNode);
// Next part hit in one instance's tree after *node (after the root when it
// is null); *node becomes the node hit.
s32 modelFindNextProjectileHitCandidate(Model *model, coord3d *start, coord3d *dir, ModelNode **node);

bool modelTestRayIntersectsNodeBBox(Model *model, ModelNode *node, coord3d *start, coord3d *dir);
// The box given in the local space of matrix m (whose rows 0-2 may carry a
// scale).
bool modelTestRayIntersectsTransformedBBox(const ModelRoData_BoundingBoxRecord *box, const Mtxf *m,
                                           const coord3d *start, const coord3d *dir);
bool modelTestRayIntersectsOp17(Model *model, ModelNode *node, coord3d *start, coord3d *dir);
