// Doors as the setup creates them (see door.h).
#include "game/prop/door.h"

#include "game/level/bgquery.h"
#include "game/model/modelinst.h"
#include "game/prop/objinit.h"
#include "game/prop/propmodels.h"

#include <string.h>

PropRecord *doorInit(DoorRecord *door, const coord3d *pos, const Mtxf *mtx, StandTile *tile, const coord3d *vector,
                     const coord3d *centre) {
    ObjectRecord *obj = &door->base;
    // Every door has a collision block.
    obj->flags |= PROPFLAG_DOOR_INIT;
    PropRecord *prop = objInit(obj, PitemZ_entries[obj->obj].header, nullptr, nullptr);
    if (!prop) return nullptr;
    obj->mtx = *mtx;
    matrix_scalar_multiply(PitemZ_entries[obj->obj].scale, &obj->mtx);
    door->frac = vector->x;
    door->scratch[0] = vector->y;
    door->scratch[1] = vector->z;
    door->openPosition = (obj->flags & PROPFLAG_DOOR_KEEPOPEN) ? door->maxFrac : 0.0f;
    door->openstate = 0;
    door->scratch2 = 0;
    door->speed = 0.0f;
    door->linkedDoor = nullptr;
    door->portalNumber = -1;
    door->openSoundState = nullptr;
    door->closeSoundState = nullptr;
    prop->type = PROP_TYPE_DOOR;
    prop->door = obj;
    prop->pos = *pos;
    prop->stan = tile;
    obj->runtime_pos = *centre;
    chrobjCollisionRelated(obj);
    // Both shades from the floor (a self-lit door keeps its own).
    objSetShadeFromTile(prop, obj->nextcol);
    memcpy(obj->shadecol, obj->nextcol, sizeof obj->shadecol);
    return prop;
}

void doorActivatePortal(DoorRecord *door) {
    if (door->portalNumber >= 0) bgToggleDataPortalsContrlBytes1Bit1(door->portalNumber, 1);
}

void doorDeactivatePortal(DoorRecord *door) {
    if (door->portalNumber >= 0) bgToggleDataPortalsContrlBytes1Bit1(door->portalNumber, 0);
}
