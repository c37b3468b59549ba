// Releasing an object (see objfree.h).
#include "game/prop/objfree.h"

#include "game/model/modelinst.h"
#include "game/prop/door.h"
#include "game/prop/effects.h"
#include "game/prop/objdamage.h"
#include "game/prop/projectile.h"
#include "game/prop/weaponobj.h"
#include "snd.h"

s32 objIsHealthy(const ObjectRecord *obj) {
    if (!(obj->header.state & PROPSTATE_DESTROYED)) return 1;
    return ((s32)obj->maxdamage >> 2) == -1;
}

// The object behind a child prop, or null for one that holds none.
static ObjectRecord *objOfProp(PropRecord *prop) {
    switch (prop->type) {
    case PROP_TYPE_OBJ:
    case PROP_TYPE_DOOR:
    case PROP_TYPE_WEAPON:
        return prop->obj;
    default:
        return nullptr;
    }
}

// A sound slot the object played in is stopped and forgotten: the record may
// be reused while the audio side still holds the old state.
static void objStopSoundSlot(void **slot) {
    ALSoundState *st = (ALSoundState *)*slot;
    if (st && sndGetPlayingState(st)) sndDeactivate(st);
    *slot = nullptr;
}

void objClearBulletImpacts(PropRecord *prop) {
    explosionClearBulletImpactRoomByFlag(prop, 0);
    explosionClearBulletImpactRoomByFlag(prop, 1);
}

void objFree(ObjectRecord *obj, s32 freeprop, s32 canregen) {
    switch (obj->header.type) {
    case PROPDEF_DOOR:
        doorStopSounds((DoorRecord *)obj);
        break;
    case PROPDEF_COLLECTABLE: {
        WeaponObjRecord *weapon = (WeaponObjRecord *)obj;
        if (weapon->dualweapon) ((WeaponObjRecord *)weapon->dualweapon)->dualweapon = nullptr;
        weapon->dualweapon = nullptr;
        break;
    }
    case PROPDEF_AUTOGUN: {
        AutogunRecord *gun = (AutogunRecord *)obj;
        objStopSoundSlot(&gun->unkC4);
        objStopSoundSlot(&gun->unkC8);
        break;
    }
    case PROPDEF_VEHICHLE:
        objStopSoundSlot(&((VehichleRecord *)obj)->Sound);
        break;
    case PROPDEF_AIRCRAFT:
        objStopSoundSlot(&((AircraftRecord *)obj)->Sound);
        break;
    case PROPDEF_TINTED_GLASS: {
        // A pane that goes away no longer hides its portal.
        TintedGlassRecord *glass = (TintedGlassRecord *)obj;
        if (glass->portalnum >= 0 && (obj->flags & PROPFLAG_PORTAL)) {
            DoorRecord portal = {};
            portal.portalNumber = glass->portalnum;
            doorActivatePortal(&portal);
        }
        break;
    }
    default:
        break;
    }
    PropRecord *prop = obj->prop;
    if (!prop) return;
    objClearBulletImpacts(prop);
    if (canregen) return;
    if (prop->obj == obj) {
        objFreeEmbedmentOrProjectile(prop);
    } else {
        obj->runtime_bitflags &= ~(u32)(RUNTIMEBITFLAG_HASPROJECTILE | RUNTIMEBITFLAG_EMBEDDED);
        obj->projectile = nullptr;
    }
    // Through the object's own detach, so a holder's hand lets go of it (and
    // hides its flash) instead of keeping a pointer to a freed prop.
    if (prop->parent && prop->obj == obj) objDetach(prop);
    else chrpropDetach(prop);
    chrpropDeregisterRooms(prop);
    // Children go for good with their props; a child that holds no object
    // is only taken off.
    for (s32 guard = 0; prop->child && guard < PROP_POOL_SIZE; guard++) {
        PropRecord *child = prop->child;
        ObjectRecord *childobj = objOfProp(child);
        if (childobj && childobj->prop == child) {
            objFree(childobj, 1, 0);
        } else {
            chrpropDetach(child);
        }
    }
    if (prop->type != PROP_TYPE_DOOR) objModelFreeVertexCopies(obj);
    if (obj->model) {
        if (obj->header.type == PROPDEF_AIRCRAFT) {
            clear_aircraft_model_obj(obj->model);
        } else {
            clear_model_obj(obj->model);
        }
    }
    if (freeprop) {
        chrpropDelist(prop);
        chrpropDisable(prop);
        chrpropFree(prop);
    }
    obj->prop = nullptr;
}

void objFreePermanently(ObjectRecord *obj, s32 freeprop) {
    objFree(obj, freeprop, 0);
}
