// Node matrices: the per-frame walk that gives every matrix-carrying node of
// an instance its matrix (root motion, joints, offsets) and settles the
// state-dependent links on the way (level of detail, BSP order, switches,
// heads, tube view entries); the matrix lookup of a node and the queries
// built on the root matrix.
#pragma once

#include "game/model/modeltypes.h"

// The tube view table: one row per elevation step.
#define MODEL_TUBE_VIEW_ROWS 32
// Bytes of a tube record's view data (Data and the two bytes after it).
#define MODEL_TUBE_VIEW_BYTES 402
// A bend angle from here on stretches by MODEL_BEND_STRETCH_MAX.
#define MODEL_BEND_STRETCH_LIMIT 0.890118f
#define MODEL_BEND_STRETCH_MAX 1.5f

typedef void (*ModelJointPositionedFunc)(s32 slot, Mtxf *matrix);

extern s32 g_ModelDistanceDisabled;
extern f32 g_ModelDistanceScale;
extern ModelJointPositionedFunc g_ModelJointPositionedFunc;
extern const s32 g_TubeViewTable[MODEL_TUBE_VIEW_ROWS][3];

// Loads the instance's animation frames for this frame, then instcalcmatrices.
void subcalcmatrices(ModelRenderData *ctx, Model *model);
// Takes the instance's matrices from the context's list and runs the walk.
void instcalcmatrices(ModelRenderData *ctx, Model *model);
void modelUpdateMatrices(ModelRenderData *ctx, Model *model);
// The walk without matrices: tubes, LODs, BSPs, switches and heads only.
void modelUpdateNodeRelations(Model *model);
// Tubes, LODs, BSPs and heads below a parent, without entering joints.
void modelUpdateRelationsQuick(Model *model, ModelNode *parent);

// The slot of the nearest matrix-carrying node at or above node (which: 0,
// 256 for the half-rotation, 512 for the bend matrix); -1 when none.
s32 modelFindNodeMtxIndex(ModelNode *node, s32 which);
Mtxf *modelFindNodeMtx(Model *model, ModelNode *node, s32 which);
Mtxf *getsubmatrix(Model *model);
f32 getsubdepth(Model *model);
void modelCalculateScaledRootToOriginDir(Model *model, coord3d *out);
void modelGetScaledRootToOriginDir(Model *model, coord3d *out);

void modelApplyDistanceRelations(Model *model, ModelNode *node);
void modelApplyToggleRelations(Model *model, ModelNode *node);
void modelApplyHeadRelations(Model *model, ModelNode *node);
void modelApplyReorderRelations(Model *model, ModelNode *node);

void modelSetDistanceDisabled(s32 value);
void modelSetDistanceScale(f32 value);
