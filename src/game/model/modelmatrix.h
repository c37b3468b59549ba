// Node matrices: the matrix lookup of a node and the links that the
// state-dependent nodes (level of detail, switches, heads) take from their
// per-instance words.
#pragma once

#include "game/model/modeltypes.h"

// The slot of the nearest matrix-carrying node at or above node (which: 0,
// 256 for the half-rotation, 512 for the bend matrix); -1 when none.
s32 modelFindNodeMtxIndex(ModelNode *node, s32 which);
Mtxf *modelFindNodeMtx(Model *model, ModelNode *node, s32 which);

void modelApplyDistanceRelations(Model *model, ModelNode *node);
void modelApplyToggleRelations(Model *model, ModelNode *node);
void modelApplyHeadRelations(Model *model, ModelNode *node);
