// Model drawing: the per-node steps that write an instance's display-list
// commands (render set-up by model type and prop type, the model's own
// lists, and the generated geometry of tubes, gunfire flashes, drop shadows
// and flickering quads).
#pragma once

#include "game/model/modeltypes.h"

// Room for count 16-byte vertices that live until the frame is drawn.
typedef Vertex *(*ModelVtxAllocator)(s32 count);

extern ModelVtxAllocator vtxallocator;
extern s32 g_ShadowAlpha;
extern Vertex g_ShadowVertexTemplate;
extern Vertex g_GunfireVertexTemplate;

void set_vtxallocator(ModelVtxAllocator allocator);
// Shadow alpha = alpha x the shadow opacity setting in percent / 100.
void modelSetShadowIntensity(s32 alpha);
// The title sequence's fainter shadows: alpha x 15 / 100.
void portShadowIntensityIntro(s32 alpha);

void subdraw(ModelRenderData *ctx, Model *model);
void modelRenderNode(ModelRenderData *ctx, Model *model, ModelNode *node);
void modelRenderNodeGundl(ModelRenderData *ctx, ModelNode *node);
void modelRenderNodeDl(ModelRenderData *ctx, Model *model, ModelNode *node);
void modelApplyRenderModeType1(ModelRenderData *ctx);
void modelApplyRenderModeType2(ModelRenderData *ctx);
void modelApplyRenderModeType3(ModelRenderData *ctx, s32 primary);
void modelApplyRenderModeType4(ModelRenderData *ctx, s32 primary);
void modelApplyCullMode(ModelRenderData *ctx);
void dotube(ModelRenderData *ctx, Model *model, ModelNode *node);
void dogfnegx(ModelRenderData *ctx, Model *model, ModelNode *node);
void doshadow(ModelRenderData *ctx, Model *model, ModelNode *node);
void dorottex(ModelRenderData *ctx, Model *model, ModelNode *node);
// The size factor of a drop shadow whose root stands height units above
// the ground.
f32 modelShadowSizeScale(f32 height);
