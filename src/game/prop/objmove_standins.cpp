#include "game/prop/objmove_standins.h"

#include "game/prop/prop.h"

#include <string.h>

s32 clock_drawn_flag = 1;

s32 propobjFindHit(Model *model, ModelNode *startNode, coord3d *rayPos, coord3d *rayDir, HitThing *hit,
                   s32 *dstmtxindex, ModelNode **dstnode) {
    (void)model, (void)startNode, (void)rayPos, (void)rayDir, (void)hit, (void)dstmtxindex, (void)dstnode;
    return 0;
}

void objMoveStandinsResetForTest(void) {
    clock_drawn_flag = 1;
}
