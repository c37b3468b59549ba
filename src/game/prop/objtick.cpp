// The object tick: run once per player pass for every object, door and
// weapon prop; the object's own logic runs in one pass a frame, the view work
// in every pass.
#include "game/prop/objtick.h"
#include "game/prop/door.h"

#include "game/core/dyn.h"
#include "game/level/bgquery.h"
#include "game/level/lvl.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/player/player.h"
#include "game/prop/objinit.h"
#include "game/prop/objmove.h"
#include "game/prop/projectile.h"
#include "game/prop/proptick.h"
#include "game/prop/autogun.h"
#include "game/prop/objfree.h"
#include "game/prop/objdamage.h"
#include "game/prop/objflight.h"
#include "game/prop/vehicle.h"
#include "game/player/tank.h"
#include "game/player/items.h"
#include "game/prop/setupfile.h"
#include "game/prop/tankobj.h"
#include "random.h"

// Children hang a few levels deep at most; a longer chain is a damaged list.
#define OBJ_CHILD_DEPTH_MAX 16

// The weapon-object tick reads a weapon record's item past the object
// record: only weapon objects and magazines have one to read.
static void objWeaponTick(PropRecord *prop) {
    // prop->obj must not be null; the callers in this file have checked it.
    const u8 kind = prop->obj->header.type;
    if (kind == PROPDEF_COLLECTABLE || kind == PROPDEF_MAGAZINE) chrobjWeaponTick(prop);
}

static void objFreeChild(PropRecord *prop) {
    ObjectRecord *obj = prop->obj;
    // A child's removal can't be reported to the prop loop, as objTick does with TICKOP_FREE for
    // its own object, so it is freed with 1 as the second argument where objTick passes 0.
    objFree(obj, 1, obj->header.state & PROPSTATE_RESPAWN);
}

static bool objChildMarkedForRemoval(PropRecord *prop) {
    return prop->obj && (prop->obj->runtime_bitflags & RUNTIMEBITFLAG_REMOVE);
}

// Each child from the newest through prev, its prev read before the visit.
static void objForEachChild(PropRecord *host, void (*visit)(PropRecord *, s32), s32 depth) {
    // The top object hands in 0 and each visit adds one, so children are visited down to level 16
    // and their own children are left alone.
    if (depth >= OBJ_CHILD_DEPTH_MAX) return;
    s32 budget = PROP_ACTIVE_MAX;
    for (PropRecord *child = host->child; child && budget-- > 0;) {
        // The visit may free the child, after which its links can't be relied on.
        PropRecord *prev = child->prev;
        visit(child, depth + 1);
        child = prev;
    }
}

static void objChildOffscreen(PropRecord *prop, s32 depth) {
    if (!prop->obj) return;
    // Removal comes before anything else, and the freed child's own children aren't visited from
    // here.
    if (objChildMarkedForRemoval(prop)) {
        objFreeChild(prop);
        return;
    }
    prop->flags &= (u8)~PROPFLAG_ONSCREEN;
    // Weapon logic runs out of view as well, so being off screen doesn't stop it.
    objWeaponTick(prop);
    objForEachChild(prop, objChildOffscreen, depth);
}

// The model's matrices for this frame, from the frame's memory; null when
// the model has none or the memory is spent.
static Mtxf *objTakeFrameMatrices(Model *model) {
    const s32 n = model->obj ? model->obj->numMatrices : 0;
    if (n <= 0) return nullptr;
    Mtxf *mtx = (Mtxf *)dynAllocate((u32)n * sizeof(Mtxf));
    // The pointer changes only on success. Callers treat null as not drawable and clear the
    // on-screen flag, so old matrices aren't taken for this frame's.
    if (mtx) model->render_pos = mtx;
    return mtx;
}

static void objChildOnscreen(PropRecord *prop, s32 depth) {
    ObjectRecord *obj = prop->obj;
    if (!obj) return;
    if (objChildMarkedForRemoval(prop)) {
        objFreeChild(prop);
        return;
    }
    Model *model = obj->model;
    PropRecord *host = prop->parent;
    Model *hostModel = host && host->obj ? host->obj->model : nullptr;
    // Only a child embedded in a node of a host with matrices can be placed. Hosts are handled
    // before their children, so the host's matrices are this frame's when the walk gets here.
    if (model && model->attachedto_objinst && hostModel && hostModel->render_pos &&
        (obj->runtime_bitflags & RUNTIMEBITFLAG_EMBEDDED) && obj->embedment) {
        Mtxf *nodeMtx = modelFindNodeMtx(hostModel, model->attachedto_objinst, 0);
        // Frame memory is taken only once the node's matrix is found, so a failed lookup costs
        // none.
        Mtxf *mtx = nodeMtx ? objTakeFrameMatrices(model) : nullptr;
        if (mtx) {
            prop->flags |= PROPFLAG_ONSCREEN;
            // The host's node matrix is already in camera space, so multiplying by the embedment's
            // offset puts the child there too, without the camera matrix.
            matrix_4x4_multiply(nodeMtx, &obj->embedment->matrix, &mtx[0]);
            if (model->obj->RootNode) modelUpdateRelationsQuick(model, model->obj->RootNode);
            objWeaponTick(prop);
            objForEachChild(prop, objChildOnscreen, depth);
            return;
        }
    }
    // Reached when the child isn't embedded, its node has no matrix or the memory is spent; the
    // whole branch below it then goes off screen with it.
    objChildOffscreen(prop, depth);
}

// Both start at depth 0 with the child itself, leaving room for 16 levels below it.
void objTickChildOffscreen(PropRecord *prop) { objChildOffscreen(prop, 0); }
void objTickChildOnscreen(PropRecord *prop) { objChildOnscreen(prop, 0); }

// The kind logic of the owning pass.
static void objTickKind(PropRecord *prop, ObjectRecord *obj) {
    switch (obj->header.type) {
    case PROPDEF_DOOR:
        doorTickFrame(prop);
        break;
    case PROPDEF_CCTV:
        // The flag stops only the aiming step here; a drone gun's firing, at the end of objTick,
        // doesn't look at it.
        if (!(obj->flags & OBJFLAG_NOAIMSTEP)) cctvTick(prop);
        break;
    case PROPDEF_AUTOGUN:
        if (!(obj->flags & OBJFLAG_NOAIMSTEP)) autogunTickAim(prop);
        break;
    case PROPDEF_VEHICHLE:
        vehicleTick(prop);
        break;
    case PROPDEF_AIRCRAFT:
        aircraftTick(prop);
        break;
    default:
        break;
    }
}

// Tinted glass: its opacity for the current player; its portal follows only
// in a one-player stage's owning pass.
static void objTickGlass(ObjectRecord *obj, bool portalToo) {
    TintedGlassRecord *glass = (TintedGlassRecord *)obj;
    // Depends on the viewing player, so it is worked out again in every pass and holds only for
    // the pass being drawn.
    glass->calculatedopacity =
        glassCalculateOpacity(&obj->runtime_pos, (f32)glass->TintDist, (f32)glass->CullDist, glass->opacity.f);
    // The portal gets 0 only at full opacity, 255, and 1 at 254 or less; a negative number means
    // there is no portal. One portal can't follow several players' opacities, hence the one-player
    // rule.
    if (portalToo && glass->portalnum >= 0)
        bgToggleDataPortalsContrlBytes1Bit1(glass->portalnum, glass->calculatedopacity != 255);
}

static bool objIsVisible(PropRecord *prop, ObjectRecord *obj) {
    // Must come first: the size test at the end reads the model.
    if (!obj->model || !obj->model->obj) return false;
    // The player's tank and always-on-screen objects are accepted before the hidden bits are
    // looked at, so those bits can't hide them.
    if (obj == get_ptr_for_players_tank()) return true;
    if (obj->flags2 & OBJFLAG2_ALWAYSONSCREEN) return true;
    if (obj->runtime_bitflags & RUNTIMEBITFLAG_NEVERDRAWN) return false;
    if (obj->flags2 & OBJFLAG2_HIDDEN) return false;
    return posIsOnScreen(prop, &obj->runtime_pos, getinstsize(obj->model),
                         obj->header.type != PROPDEF_TINTED_GLASS) != 0;
}

// A rack's matrices 1 to 4: matrix 0 moved to the rest position of switch
// nodes 0 to 3.
static void objRackMatrices(Model *model, Mtxf *mtx) {
    const ModelFileHeader *file = model->obj;
    // Slot i fills matrix i + 1, so the matrix count limits the slots: a model with 3 matrices
    // gets slots 0 and 1 only.
    for (s32 i = 0; i < OBJ_RACK_SLOTS && i + 1 < file->numMatrices && i < file->numSwitches; i++) {
        const ModelNode *node = file->Switches ? file->Switches[i] : nullptr;
        if (!node || !node->Data) continue;
        Mtxf move;
        matrix_4x4_set_identity_and_position(&node->Data->Group.Origin, &move);
        matrix_4x4_multiply(&mtx[0], &move, &mtx[i + 1]);
    }
}

// Steps 10 to 12 for an object in view; false when no matrices could be had.
static bool objTickMatrices(PropRecord *prop, ObjectRecord *obj) {
    Model *model = obj->model;
    Mtxf *mtx = objTakeFrameMatrices(model);
    // Nothing on the prop has changed yet, so the caller has to clear the on-screen flag itself.
    if (!mtx) return false;
    prop->flags |= PROPFLAG_ONSCREEN;
    // A copy, so the stored matrix is left alone; its position row is replaced by runtime_pos,
    // which is where the object really is.
    Mtxf place = obj->mtx;
    place.m[3][0] = obj->runtime_pos.x;
    place.m[3][1] = obj->runtime_pos.y;
    place.m[3][2] = obj->runtime_pos.z;
    matrix_4x4_multiply(camGetWorldToScreenMtxf(), &place, &mtx[0]);
    const s32 n = model->obj->numMatrices;
    // Matrix 0 has to be finished before this, because the part matrices build on it, as a rack's
    // slots do. The relations are updated from the root only after these are in place.
    switch (obj->header.type) {
    case PROPDEF_DOOR:
        doorSetRenderMatrices(prop, mtx);
        break;
    case PROPDEF_CCTV:
    case PROPDEF_AUTOGUN:
        cctvAutogunSetMatrices(prop);
        break;
    case PROPDEF_COLLECTABLE:
        for (s32 i = 1; i < n; i++) matrix_4x4_set_identity(&mtx[i]);
        break;
    case PROPDEF_RACK:
        objRackMatrices(model, mtx);
        break;
    case PROPDEF_VEHICHLE:
    case PROPDEF_AIRCRAFT:
        vehicleSetMatrices(prop);
        break;
    case PROPDEF_TANK:
        tankSetMatrices(prop);
        break;
    default:
        break;
    }
    if (model->obj->RootNode) modelUpdateRelationsQuick(model, model->obj->RootNode);
    // Negated because the camera looks along negative z: an object at z = -250 gets depth 250.
    prop->zDepth = -mtx[0].m[3][2];
    return true;
}

s32 objTick(PropRecord *prop) {
    ObjectRecord *obj = prop->obj;
    if (!obj) return TICKOP_NONE;
    const s32 players = getPlayerCount();
    // Handled before any other work, and obj isn't touched after the free; the return value tells
    // the caller that the object is gone.
    if (obj->runtime_bitflags & RUNTIMEBITFLAG_REMOVE) {
        objFree(obj, 0, obj->header.state & PROPSTATE_RESPAWN);
        return TICKOP_FREE;
    }
    // Read once, before objTickFlight can end the flight, so the choice of owner and the flight
    // step below agree.
    const bool inFlight = (obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) && obj->projectile;
    // A flying object is called twice per pass. The first call finds the bit clear, sets it and
    // returns TICKOP_RETICK; the second clears it and does the work, leaving it ready for the next
    // pass.
    if (obj->runtime_bitflags & RUNTIMEBITFLAG_ISRETICK) {
        obj->runtime_bitflags &= ~RUNTIMEBITFLAG_ISRETICK;
    } else if (obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) {
        // An object in flight moves after every other prop of the pass.
        prop->flags &= (u8)~PROPFLAG_ONSCREEN;
        obj->runtime_bitflags |= RUNTIMEBITFLAG_ISRETICK;
        return TICKOP_RETICK;
    }
    bool owning;
    if (players <= 1) {
        owning = true;
    } else {
        // With several players there is one pass each, and the object's logic must run in just
        // one. A flying object goes with the player who launched it; the others, and those without
        // an owner, go with whoever is first in the shuffled order.
        const s32 k = get_player_position_in_shuffled(get_cur_playernum());
        PropRecord *owner = inFlight ? obj->projectile->ownerprop : nullptr;
        owning = owner ? owner == getCurrentPlayerProp() : k == 0;
    }
    s32 result = TICKOP_NONE;
    if (owning) {
        // The flight moves the object before its visibility and matrices are worked out, so both
        // use the new position.
        if (inFlight) result = objTickFlight(prop);
        objTickKind(prop, obj);
    }
    if (obj->header.type == PROPDEF_TINTED_GLASS) objTickGlass(obj, owning && players == 1);
    if (obj->header.type == PROPDEF_DOOR) doorTickWindow(prop, owning);

    if (!objIsVisible(prop, obj)) {
        prop->flags &= (u8)~PROPFLAG_ONSCREEN;
        // Each of the three outcomes runs the weapon logic once, after the on-screen flag is
        // settled.
        objWeaponTick(prop);
        objForEachChild(prop, objChildOffscreen, 0);
    } else {
        // Shading advances once a frame, and only while the object is in view in the owning pass.
        if (owning) update_color_shading(obj->shadecol, obj->nextcol);
        if (objTickMatrices(prop, obj)) {
            objWeaponTick(prop);
            objForEachChild(prop, objChildOnscreen, 0);
        } else {
            // Out of frame memory, the object counts as unseen for this pass; the flag may still
            // be set from an earlier one.
            prop->flags &= (u8)~PROPFLAG_ONSCREEN;
            objWeaponTick(prop);
            objForEachChild(prop, objChildOffscreen, 0);
        }
    }

    if (obj->runtime_bitflags & RUNTIMEBITFLAG_LANDINGKNOCK) {
        // Cleared before the damage, so one landing knocks once, in whichever pass meets the bit
        // first.
        obj->runtime_bitflags &= ~RUNTIMEBITFLAG_LANDINGKNOCK;
        // Scales the random number to between 0 and 1: 0x80000000 gives 0.5, and so the base plus
        // half the span. The damage is credited to the player number, 0 to 3, kept in two of the
        // runtime bits.
        const f32 u = (f32)randomGetNext() / 4294967296.0f;
        objApplyDamage(obj, OBJ_LANDING_KNOCK_BASE + OBJ_LANDING_KNOCK_SPAN * u, &obj->runtime_pos, ITEM_UNARMED,
                       (s32)((obj->runtime_bitflags >> RUNTIMEBITFLAG_PLAYER_SHIFT) & 3));
    }
    if (owning) {
        if (obj->header.type == PROPDEF_DOOR) doorUpdateSounds(prop);
        // Firing waits until this pass's aim and matrices are done, and stops while the controls
        // are locked.
        if (obj->header.type == PROPDEF_AUTOGUN && !lvlGetControlsLockedFlag()) autogunTickFire(prop);
    }
    // This is the only flight result passed on; others end as TICKOP_NONE. The tile is dropped
    // with it, and code such as objHit then uses room 0.
    if (result == TICKOP_CHANGEDLIST) {
        prop->stan = nullptr;
        return TICKOP_CHANGEDLIST;
    }
    return TICKOP_NONE;
}
