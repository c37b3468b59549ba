// What object movement asks of object damage, the countdown clock
// and object shading until they are built: the calls are noted for tests and
// change nothing else.
#pragma once

#include "console/os.h"
#include "game/level/stanmath.h"
#include "game/model/gamemath.h"

struct PropRecord;
struct ObjectRecord;
struct Model;
struct ModelNode;
struct StandTile;

// The ray against an object's model from a node: no node is hit yet.
s32 propobjFindHit(struct Model *model, struct ModelNode *startNode, coord3d *rayPos, coord3d *rayDir,
                   HitThing *hit, s32 *dstmtxindex, struct ModelNode **dstnode);

// Explosions: explosion.h.
#include "game/prop/explosion.h"

// The countdown clock's hide bits (drawn only when 0).
extern s32 clock_drawn_flag;

void objMoveStandinsResetForTest(void);
