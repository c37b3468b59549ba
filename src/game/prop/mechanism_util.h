// Helpers the mechanisms (cameras, autoguns, vehicles, aircraft) share:
// angle wrapping and a model's switch nodes, their positions and matrices.
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"
#include "game/model/modeltypes.h"
#include "game/prop/prop.h"

// The angle in [0, 2pi) (0 for a value that is not finite).
f32 mechWrap2Pi(f32 a);
// Switch node i of the model, or null.
ModelNode *mechSwitch(Model *model, s32 i);
// A group node's position in its parent (zero for other nodes or none).
coord3d mechNodeOrigin(ModelNode *node);
// The node's position through the object's matrix, at the object.
coord3d mechNodeWorld(ObjectRecord *obj, ModelNode *node);
// The node's render matrix of this frame, or null.
Mtxf *mechNodeMatrix(Model *model, ModelNode *node);
// A rotation about axis 0 (x), 1 (y) or 2 (z) placed at a point.
void mechRotAt(s32 axis, f32 angle, const coord3d *at, Mtxf *out);
