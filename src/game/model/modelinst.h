// Model instances: the per-stage slot pools, initialisation, the per-node
// data words (rw-data), head attachment and the part accessors.
#pragma once

#include "game/model/modeltypes.h"

#define MODEL_SPARE_PLAIN_SLOTS 30
#define MODEL_SPARE_ANIM_SLOTS 10
#define MODEL_SPARE_PLAIN_WORDS 20
#define MODEL_SPARE_ANIM_WORDS 140

extern ModelSlot *g_ModelSlots;
extern s32 g_MaxModelSlots;
extern AnimModelSlot *g_AnimModelSlots;
extern s32 g_MaxAnimModelSlots;
extern s32 g_ModelIsLvResetting;

void modelmgrResetSlotCounts(void);
void modelmgrSetLevelResetting(s32 flag);
// n + 30 plain slots and n + 10 animated slots from bank 4, the spare ones at
// the end with a block of their own for instances created during play.
void modelmgrAllocateModelSlots(s32 n);
void modelmgrAllocateAnimModelSlots(s32 n);
// A new instance of the header from the pools (policy by g_ModelIsLvResetting),
// or null.
Model *modelmgrInstantiateModel(ModelFileHeader *header);
Model *modelmgrInstantiateModelWithAnim(ModelFileHeader *header);
bool modelmgrCanSlotFitRwdata(const Model *slot, const ModelFileHeader *header);

void modelInit(Model *model, ModelFileHeader *header, u32 *datas);
void animInit(Model *model, ModelFileHeader *header, u32 *datas);
void clear_model_obj(Model *model);
void clear_aircraft_model_obj(Model *model);

// Default words over the node, its subtree and its following siblings.
void modelInitRwData(Model *model, ModelNode *node);
// The node's words (in the block of the model that contains it); null when
// that model has no block.
u32 *modelGetNodeRwData(Model *model, ModelNode *node);
// The root header node's 24 words, or null when the root is not a header.
ModelRwData_HeaderRecord *modelGetRootRwData(Model *model);

// Links a child model under a head node; its words follow the parent
// model's own. The count of the child's words, 0 when refused.
s32 modelAttachPart(Model *model, ModelFileHeader *header, ModelNode *headNode, ModelFileHeader *child);
// 0 when the head could not be attached (the body is then headless).
s32 modelAttachHead(Model *model, ModelNode *headNode, ModelFileHeader *head);

void modelSetScale(Model *model, f32 scale);
void modelSetAnimTranslationScale(Model *model, f32 scale);
f32 getinstsize(Model *model);
f32 getjointsize(Model *model, ModelNode *node);
// The header record's two group halves read as the one float they also are.
f32 modelHeaderGroupsAsF32(const ModelRoData_HeaderRecord *r);
void getpartoffset(Model *model, ModelNode *node, coord3d *out);
void setpartoffset(Model *model, ModelNode *node, const coord3d *pos);
void getsuboffset(Model *model, coord3d *out);
void setsuboffset(Model *model, const coord3d *pos);
f32 getsubroty(Model *model);
void setsubroty(Model *model, f32 angle);
