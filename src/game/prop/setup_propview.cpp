// What the setup's prop dump reads of a prop.
#include "game/prop/prop.h"
#include "game/prop/setup_internal.h"

void setupPropPlace(const PropRecord *prop, coord3d *pos, s32 *room) {
    *pos = prop->pos;
    *room = prop->rooms[0] == 0xFF ? -1 : prop->rooms[0];
}
