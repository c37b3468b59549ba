// Model drawing: the per-node step that writes an instance's display-list
// commands.
#pragma once

#include "game/model/modeltypes.h"

void modelRenderNode(ModelRenderData *ctx, Model *model, ModelNode *node);
