// Doors: creation, the open state machine, rings and airlocks, the frame
// step and the motion, geometry by kind, windows, clipped doors, sounds, the
// use test and the debug trace (see door.h).
#include "game/prop/door.h"
#include "game/player/inventory.h"

#include "game/level/bgquery.h"
#include "game/level/glass.h"
#include "game/level/lvl.h"
#include "game/core/frametiming.h"
#include "game/menu/lang.h"
#include "game/model/modeldraw.h"
#include "game/model/modelinst.h"
#include "game/model/vertex.h"
#include "game/player/cheat.h"
#include "game/player/player.h"
#include "game/prop/proptick.h"
#include "game/prop/objinit.h"
#include "game/prop/objmove.h"
#include "game/prop/propcoll.h"
#include "game/prop/propmodels.h"
#include "game/prop/propsnd.h"
#include "game/prop/setup.h"
#include "game/prop/objfree.h"
#include "mema.h"
#include "memp.h"
#include "port_env.h"
#include "port_gfx_game.h"
#include "snd.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#ifndef TICKOP_NONE
// Fallback for when none of the headers above define it. propdoorInteract returns this value on
// every path.
#define TICKOP_NONE 0
#endif

// Only the addresses of these three count here. doorTickWindow and doorSetRenderMatrices compare a
// model file's Skeleton pointer with them to tell the door models apart, so the zeroed contents
// are not read in this file.
ModelSkeleton skeleton_door = {0, 0, nullptr, 0, 0};
ModelSkeleton skeleton_eyelid_door = {0, 0, nullptr, 0, 0};
ModelSkeleton skeleton_iris_door = {0, 0, nullptr, 0, 0};

static const f32 kTwoPi = 6.2831855f;
static const f32 kPi = 3.1415927f;
// Collision of DOORFLAG_EXTENDEDY doors reaches this far below and above.
static const f32 kExtendedY = 1000.0f;
// Fall-away doors block from far below to this far above their centre.
static const f32 kFallawayBelow = 10000.0f;
static const f32 kFallawayAbove = 1000.0f;
// Eye and iris doors opened past this share of their travel stop blocking
// all but the lowest 50 units.
static const f32 kEyeOpenShare = 0.4f;
static const f32 kEyeLowTop = 50.0f;
// Door sounds: full volume to 200 units, silent from 6000.
static const f32 kSndLow = 5000.0f;
static const f32 kSndHigh = 6000.0f;
// Console clock counts per millisecond.
static const f32 kCountsPerMs = 46875.0f;

// --- Record fields the setup header names by their file offsets ---------------------------

static f32 &doorVecY(DoorRecord *d) { return d->scratch[0]; }
// The slide vector is split over three fields: x sits in frac, y and z in the first two scratch
// words. doorInit fills all three and doorGetRenderMatrix scales them by openPosition.
static f32 &doorVecZ(DoorRecord *d) { return d->scratch[1]; }
// The record keeps its box as raw storage. The size assertion below must hold, because
// doorUpdateBbox assigns a whole bounding box through this pointer.
static ModelRoData_BoundingBoxRecord *doorBox(DoorRecord *d) { return (ModelRoData_BoundingBoxRecord *)d->bbox; }
static_assert(sizeof(((DoorRecord *)nullptr)->bbox) == sizeof(ModelRoData_BoundingBoxRecord), "door box size");
// One word: the open position at the start of a motion step, then the tick
// serial of that step.
static void doorSetLastPos(DoorRecord *d, f32 v) { memcpy(&d->lastcalc60, &v, sizeof v); }
// The field is an integer word, so the float's bits are copied with memcpy rather than converted.
// The value is readable only between doorSetLastPos and the end of doorTickMotion, which
// overwrites the same word with the tick serial.
static f32 doorLastPos(const DoorRecord *d) {
    f32 v;
    memcpy(&v, &d->lastcalc60, sizeof v);
    return v;
}
// Returns a reference to the stored pointer, so callers can null the slot or pass its address to
// sndPlaySfx. Index 0 is the open slot and any other index the close slot; the start sounds use
// whichever is free, not the one matching the direction.
static ALSoundState *&doorSlot(DoorRecord *d, s32 i) {
    return *(ALSoundState **)(i == 0 ? &d->openSoundState : &d->closeSoundState);
}

// The door's bound pad (tests may serve their own).
static BoundPadRecord *(*sPadLookup)(s32 padnum) = nullptr;
// The result can be null, and each caller has its own answer for that: the matrix falls back to
// sliding, the side test says "in front", the view range stays at zero.
static const BoundPadRecord *doorPad(const DoorRecord *door) {
    return sPadLookup ? sPadLookup(door->base.pad) : setupGetBoundPad(door->base.pad);
}

// --- Creation and links -------------------------------------------------------------------

// The first geometry group of a clipped door's model (root's child's
// child), a collision list: the file's vertices and the instance's word
// naming the vertices it draws (the renderer and the shot test read them
// there). Null when the model has no such list.
static ModelNode *doorGeometryGroup(DoorRecord *door) {
    ModelFileHeader *file = door->base.model ? door->base.model->obj : nullptr;
    ModelNode *root = file ? file->RootNode : nullptr;
    ModelNode *node = root && root->Child ? root->Child->Child : nullptr;
    // Data is read as a different record for each node kind, so the kind has to be checked before
    // DisplayListCollision is touched.
    if (!node || !node->Data || MODELNODE_KIND(node) != MODELNODE_OPCODE_DLCOLLISION) return nullptr;
    const ModelRoData_DisplayList_CollisionRecord *r = &node->Data->DisplayListCollision;
    return r->Vertices && r->numVertices > 0 ? node : nullptr;
}

// Word 0 of the group's instance data holds the vertex address as a 32-bit number. Code that
// stores there casts through uintptr_t to u32, so those vertices must live at addresses that fit
// in 32 bits.
static u32 *doorDrawnVerticesWord(DoorRecord *door, ModelNode *group) {
    return modelGetNodeRwData(door->base.model, group);
}
static void doorClipGroup(DoorRecord *door, bool perFrame);

// Builds the prop first, then resets the motion, sound and link fields, and last derives the
// geometry. The box, the clipped vertices and the shade all read fields set earlier here, so new
// initialisation belongs before doorUpdateBbox. linkedDoor is cleared and must be filled later by
// doorLinkFromSetup.
PropRecord *doorInit(DoorRecord *door, const coord3d *pos, const Mtxf *mtx, StandTile *tile, const coord3d *vector,
                     const coord3d *centre) {
    ObjectRecord *obj = &door->base;
    // Every door has a collision block.
    obj->flags |= PROPFLAG_DOOR_INIT;
    // When objInit fails the function returns null with the record's remaining fields untouched,
    // so such a door has no prop. doorLinkFromSetup checks for exactly that before linking to one.
    PropRecord *prop = objInit(obj, PitemZ_entries[obj->obj].header, nullptr, nullptr);
    if (!prop) return nullptr;
    obj->mtx = *mtx;
    matrix_scalar_multiply(PitemZ_entries[obj->obj].scale, &obj->mtx);
    door->frac = vector->x;
    doorVecY(door) = vector->y;
    doorVecZ(door) = vector->z;
    // A keep-open door begins fully open but with openedTime 0. doorTickFrame needs a positive
    // openedTime to close a door by itself, so this one stays open until someone uses it.
    door->openPosition = (obj->flags & PROPFLAG_DOOR_KEEPOPEN) ? door->maxFrac : 0.0f;
    door->openstate = DOORSTATE_STATIONARY;
    door->scratch2 = 0;
    door->speed = 0.0f;
    door->linkedDoor = nullptr;
    door->vertices = nullptr;
    door->openedTime = 0;
    // Negative means no portal. Both portal functions ignore it, while 0 is a valid portal number.
    door->portalNumber = -1;
    door->openSoundState = nullptr;
    door->closeSoundState = nullptr;
    door->lastcalc60 = 0;
    prop->type = PROP_TYPE_DOOR;
    prop->door = obj;
    prop->pos = *pos;
    prop->stan = tile;
    obj->runtime_pos = *centre;
    // A clipped door needs vertices of its own, since the file's list must stay whole as the
    // source for every later clip. The size is rounded up to a multiple of 16, so 100 bytes would
    // ask for 112. Without a usable group, vertices stays null and the clipping functions return
    // early.
    if (door->doorFlags & DOORFLAG_CLIP_TO_BBOX) {
        ModelNode *group = doorGeometryGroup(door);
        if (group)
            door->vertices = mempAllocBytesInBank(
                ((u32)group->Data->DisplayListCollision.numVertices * sizeof(Vertex) + 15u) & ~15u, MEMPOOL_STAGE);
    }
    // Has to run before the clip below, which takes its cutting edge from the box computed here.
    doorUpdateBbox(door);
    // Straight into the store: no frame is being drawn yet.
    doorClipGroup(door, false);
    // Both shades from the floor (a self-lit door keeps its own).
    objSetShadeFromTile(prop, obj->nextcol);
    memcpy(obj->shadecol, obj->nextcol, sizeof obj->shadecol);
    return prop;
}

// The offset is relative to this door's own setup index, and 0 means no link. The target must
// already have its prop, so the links can be made only after the linked door has been created; a
// target that is missing, of another type or without a prop leaves the door on its own.
void doorLinkFromSetup(DoorRecord *door, s32 index) {
    door->linkedDoor = nullptr;
    if (door->linkedDoorOffset == 0) return;
    PropDefHeaderRecord *rec = setupGetPtrToCommandByIndex(setupIndexAfter(index, door->linkedDoorOffset));
    if (rec && rec->type == PROPDEF_DOOR && ((ObjectRecord *)rec)->prop) door->linkedDoor = (DoorRecord *)rec;
}

void doorActivatePortal(DoorRecord *door) {
    if (door->portalNumber >= 0) bgToggleDataPortalsContrlBytes1Bit1(door->portalNumber, 1);
}

void doorDeactivatePortal(DoorRecord *door) {
    if (door->portalNumber >= 0) bgToggleDataPortalsContrlBytes1Bit1(door->portalNumber, 0);
}

// --- Ring walks ----------------------------------------------------------------------------

s32 doorGetRing(DoorRecord *door, DoorRecord **out, s32 max) {
    // With a non-null door and a positive max, out[0] is the door itself; callers that want only
    // the others start at index 1. A chain A, B, C that leads back to B gives three entries. An
    // open chain simply ends at the null link.
    s32 n = 0;
    // A ring that loops back to another door than the first would never end:
    // every walk stops at a door it has already seen.
    for (DoorRecord *d = door; d && n < max; d = d->linkedDoor) {
        for (s32 i = 0; i < n; i++)
            if (out[i] == d) return n;
        out[n++] = d;
    }
    return n;
}

// --- Debug trace ----------------------------------------------------------------------------

typedef struct PortDoorDbg {
    // Null marks a free entry, which is how doorDbgNote finds room and how doorDbgFinish releases
    // it.
    DoorRecord *door;
    s32 state;
    u32 startCount;
    s32 startTimer;
    s32 lastSerial;
    s32 ticks;
    s32 passes;
    // Sum of portAnimTicks over the passes, so it can be fractional, whereas ticks sums the whole
    // g_ClockTimer counts.
    f32 fields;
    f32 startPos;
} PortDoorDbg;

static PortDoorDbg sDoorDbg[DOOR_DBG_ENTRIES];
// -1 until the environment has been read, then 0 or 1 for the rest of the run unless
// doorResetForTest sets it back.
static s32 sDoorDbgOn = -1;

// Unset, empty, or starting with the character 0 means off; anything else, such as 1, means on.
static bool doorDbgOn(void) {
    if (sDoorDbgOn < 0) {
        const char *v = portEnvGet("QV_DOORDBG");
        sDoorDbgOn = v && v[0] && v[0] != '0';
    }
    return sDoorDbgOn != 0;
}

static PortDoorDbg *doorDbgFind(DoorRecord *door) {
    for (PortDoorDbg &e : sDoorDbg)
        if (e.door == door) return &e;
    return nullptr;
}

// Finds how many whole ticks a travel should take by replaying it from rest with the same
// chrobjApplySpeed that moves real doors. The negated comparisons also turn away NaN, and
// DOOR_DBG_REPLAY_MAX ends a replay that never arrives, for example with a zero maximum speed.
s32 doorDbgExpectTicks(f32 travel, f32 accel, f32 decel, f32 maxSpeed) {
    if (!(travel > 0.0f) || !(decel > 0.0f)) return 0;
    const s32 paced = g_portApplySpeedFieldPaced;
    g_portApplySpeedFieldPaced = 2; // one whole tick a call
    f32 pos = 0.0f, speed = 0.0f;
    s32 ticks = 0;
    while (pos < travel && ticks < DOOR_DBG_REPLAY_MAX) {
        chrobjApplySpeed(&pos, travel, &speed, accel, decel, maxSpeed);
        ticks++;
    }
    // The switch is global and real door motion reads it too, so the old value must be put back
    // before returning.
    g_portApplySpeedFieldPaced = paced;
    return ticks;
}

// One motion pass of a moving door.
static void doorDbgNote(DoorRecord *door) {
    if (!doorDbgOn()) return;
    PortDoorDbg *e = doorDbgFind(door);
    // A door that reverses part way gets a fresh entry, so its trace starts from the position
    // where it turned round rather than mixing both directions.
    if (e && e->state != door->openstate) e->door = nullptr, e = nullptr;
    if (!e) {
        for (PortDoorDbg &f : sDoorDbg) {
            if (!f.door) {
                e = &f;
                break;
            }
        }
        if (!e) return; // all 32 in use: this door goes untraced
        *e = {};
        e->door = door;
        e->state = door->openstate;
        e->startCount = osGetCount();
        e->startTimer = g_GlobalTimer;
        e->lastSerial = g_PortTickSerial;
        e->startPos = door->openPosition;
    }
    e->passes++;
    e->fields += portAnimTicks();
    e->ticks += g_ClockTimer;
    e->lastSerial = g_PortTickSerial;
}

// Must run before the finish functions' effects matter but after the final position is reached. An
// opening is measured from the recorded start to maxFrac, a closing from the recorded start to 0.
// A door without an entry prints nothing.
static void doorDbgFinish(DoorRecord *door, bool opened) {
    if (!doorDbgOn()) return;
    PortDoorDbg *e = doorDbgFind(door);
    if (!e) return;
    const f32 travel = opened ? door->maxFrac - e->startPos : e->startPos;
    const s32 expect = doorDbgExpectTicks(travel, door->accel, door->decel, door->maxSpeed);
    const u32 now = osGetCount();
    // The unsigned difference stays right when the counter wraps: a start of 0xFFFFFFFB and a now
    // of 5 give 10 counts. One second is 46,875,000 counts, which divides to 1000 ms.
    const f32 ms = (f32)(u32)(now - e->startCount) / kCountsPerMs;
    fprintf(stderr,
            "doordbg: t=%d wall=%.0f pad=%d type=%d %s travel=%.3f fields=%.2f expect=%d ticks=%d passes=%d ms=%.0f "
            "(=%.1f fields@60) timer+%d tickhz=%d spd=%.4f acc=%.5f\n",
            g_GlobalTimer, (f64)((f32)now / kCountsPerMs), door->base.pad, door->doorType, opened ? "OPEN " : "CLOSE",
            (f64)travel, (f64)e->fields, expect, e->ticks, e->passes, (f64)ms, (f64)(ms * 60.0f / 1000.0f),
            g_GlobalTimer - e->startTimer, portTickHz(), (f64)door->maxSpeed, (f64)door->accel);
    fflush(stderr);
    e->door = nullptr;
}

// --- Sounds ----------------------------------------------------------------------------------

static const DoorSoundRow kDoorSounds[DOOR_SOUND_KINDS] = {
    {{0, 0}, 0, {0, 0}, 0, 0, 0},           {{210, 0}, 211, {210, 0}, 211, 210, 210},
    {{210, 0}, 7, {210, 0}, 7, 210, 210},   {{202, 0}, 204, {202, 0}, 204, 203, 203},
    {{214, 0}, 216, {214, 0}, 216, 215, 215}, {{188, 0}, 0, {0, 0}, 0, 0, 187},
    {{7, 0}, 0, {0, 0}, 0, 0, 7},           {{192, 0}, 191, {192, 0}, 191, 210, 210},
    {{188, 0}, 7, {188, 0}, 7, 187, 187},   {{0, 0}, 194, {0, 0}, 194, 195, 195},
    {{196, 0}, 0, {0, 0}, 0, 0, 197},       {{7, 0}, 0, {0, 0}, 0, 0, 199},
    {{200, 0}, 0, {0, 0}, 0, 0, 201},       {{7, 0}, 7, {7, 0}, 7, 7, 7},
    {{0, 0}, 218, {0, 0}, 218, 219, 219},   {{0, 0}, 225, {0, 0}, 225, 226, 226},
    {{214, 0}, 0, {214, 0}, 0, 215, 215},   {{7, 202}, 204, {7, 202}, 204, 203, 203},
    {{0, 0}, 0, {0, 0}, 0, 0, 0},
};

const DoorSoundRow *doorSoundRow(u32 kind) {
    // The kind comes from the file: one beyond the table plays nothing.
    return kind < DOOR_SOUND_KINDS ? &kDoorSounds[kind] : nullptr;
}

// A door without a prop is heard from its record's own position instead.
static const coord3d *doorSoundPos(DoorRecord *door) {
    return door->base.prop ? &door->base.prop->pos : &door->base.runtime_pos;
}

// Zero in the sound table means no sound, so it is filtered here. No slot is passed to sndPlaySfx:
// a one-shot gets its position once at the start and is not followed by doorUpdateSlots.
static void doorPlayShot(DoorRecord *door, s32 id) {
    if (id <= 0) return;
    ALSoundState *st = sndPlaySfx(g_sfxBankPtr, id, nullptr);
    chrobjSndCreatePostEvent(st, doorSoundPos(door), kSndLow, kSndHigh);
}

// Refreshes volume and pan for the held slots. The playing check comes first so that a finished
// sound's state is dropped before any event is posted to it. While the controls are locked the
// volume is forced to 0, but the sound keeps running and its slot stays held.
static void doorUpdateSlots(DoorRecord *door) {
    for (s32 i = 0; i < 2; i++) {
        ALSoundState *&slot = doorSlot(door, i);
        if (!slot) continue;
        // The audio side lets go of a finished sound's slot.
        if (!sndGetPlayingState(slot)) {
            slot = nullptr;
            continue;
        }
        const coord3d *pos = doorSoundPos(door);
        const s32 vol = lvlGetControlsLockedFlag() ? 0 : objSndVolumeAtPosRange(pos, kSndLow, kSndHigh);
        sndCreatePostEvent(slot, SND_EVENT_VOLUME, vol);
        portSndApplyPan(slot, pos);
    }
}

// A start: one-shots, then the loop into the first free slot.
static void doorPlayStart(DoorRecord *door, const s16 *shots, s32 loop) {
    doorStopSounds(door);
    for (s32 i = 0; i < 2; i++) doorPlayShot(door, shots[i]);
    // The loop just told to stop may still hold its slot, which is why a door has two. If both are
    // still held, the new loop is not played at all, since overwriting a slot would lose track of
    // a sound that is still sounding.
    if (loop > 0) {
        if (!doorSlot(door, 0))
            sndPlaySfx(g_sfxBankPtr, loop, &doorSlot(door, 0));
        else if (!doorSlot(door, 1))
            sndPlaySfx(g_sfxBankPtr, loop, &doorSlot(door, 1));
    }
    // Gives the new loop its distance volume and pan at once instead of leaving it at its starting
    // level until the next update.
    doorUpdateSlots(door);
}

static void doorPlayEnd(DoorRecord *door, s32 shot) {
    doorStopSounds(door);
    doorPlayShot(door, shot);
    doorUpdateSlots(door);
}

// For a kind beyond the table the row is null, so two zero shots and a zero loop are passed: the
// running sounds still stop and nothing new starts.
void doorPlayOpenSound0(DoorRecord *door) {
    const DoorSoundRow *r = doorSoundRow(door->doorOpenSound);
    static const s16 none[2] = {0, 0};
    doorPlayStart(door, r ? r->openShot : none, r ? r->openLoop : 0);
}

void doorPlayCloseSound0(DoorRecord *door) {
    const DoorSoundRow *r = doorSoundRow(door->doorOpenSound);
    static const s16 none[2] = {0, 0};
    doorPlayStart(door, r ? r->closeShot : none, r ? r->closeLoop : 0);
}

void doorPlayOpenSound1(DoorRecord *door) {
    const DoorSoundRow *r = doorSoundRow(door->doorOpenSound);
    doorPlayEnd(door, r ? r->openEnd : 0);
}

void doorPlayCloseSound1(DoorRecord *door) {
    const DoorSoundRow *r = doorSoundRow(door->doorOpenSound);
    doorPlayEnd(door, r ? r->closeEnd : 0);
}

void doorStopSounds(DoorRecord *door) {
    // The slots stay held until the audio side lets go of them.
    sndDeactivate(doorSlot(door, 0));
    sndDeactivate(doorSlot(door, 1));
}

void doorUpdateSounds(PropRecord *prop) {
    if (prop && prop->door && prop->door->header.type == PROPDEF_DOOR) doorUpdateSlots((DoorRecord *)prop->door);
}

// --- State machine ---------------------------------------------------------------------------

static void doorClearCollision(DoorRecord *door) {
    // Zero edges leaves the footprint polygon empty while the block stays allocated.
    // doorUpdateBbox does the same once a door is open past perimFrac.
    if (door->base.ptr_allocated_collisiondata_block) door->base.ptr_allocated_collisiondata_block->edges = 0;
}

// Does the side effects of starting to open and leaves openstate to the caller. The portal goes
// active before the first movement, so the space behind is already visible when the gap appears.
void doorStartOpen(DoorRecord *door) {
    ObjectRecord *obj = &door->base;
    obj->flags &= ~PROPFLAG_DOOR_KEEPOPEN;
    obj->runtime_bitflags |= RUNTIMEBITFLAG_BEENOPENED;
    doorPlayOpenSound0(door);
    doorActivatePortal(door);
    if (door->doorType == DOORTYPE_FALLAWAY) {
        // openPosition is clamped to 0 or more, so with perimFrac at 0 every later doorUpdateBbox
        // finds the door past it and keeps the collision empty. Clearing the edges alone would
        // last only until the next box update.
        door->perimFrac = 0.0f;
        doorClearCollision(door);
        // doorTestForInteract rejects a door with this flag, so a door that has begun to fall
        // cannot be used again.
        obj->flags |= PROPFLAG_CANNOT_ACTIVATE;
        obj->flags &= ~PROPFLAG_DOOR_INIT;
    }
}

// The portal is left active here because the door is still ajar; doorFinishClose switches it off
// once the gap is gone.
void doorStartClose(DoorRecord *door) {
    door->base.flags &= ~PROPFLAG_DOOR_KEEPOPEN;
    doorPlayCloseSound0(door);
}

// A fall-away door that reaches the end of its travel is handed on to the projectile code: it gets
// an airborne projectile with an identity matrix. If no projectile can be had, the door just stays
// at its open position.
void doorFinishOpen(DoorRecord *door) {
    doorPlayOpenSound1(door);
    if (door->doorType == DOORTYPE_FALLAWAY && door->base.prop) {
        Projectile *p = objEnsureProjectile(door->base.prop);
        if (p) {
            p->flags |= PROJECTILEFLAG_AIRBORNE;
            matrix_4x4_set_identity(&p->mtx);
        }
    }
}

void doorFinishClose(DoorRecord *door) {
    doorPlayCloseSound1(door);
    // Safe for visibility only at the very end of the travel, as the portal hides what lies behind
    // a shut door.
    doorDeactivatePortal(door);
}

// A waiting airlock door also counts as closed, because it has not moved yet.
s32 doorIsClosed(DoorRecord *door) {
    return (door->openstate == DOORSTATE_STATIONARY || door->openstate == DOORSTATE_WAITING) &&
           door->openPosition <= 0.0f;
}

// Start effects run only when leaving rest or waiting. Turning a closing door back to opening
// keeps its portal and sounds as they are, and turning an opening one to closing plays no close
// start. A close request to a door at rest at position 0 does nothing, so whole rings can be told
// to close without checking each one.
void doorSetOpenState(DoorRecord *door, s32 state) {
    const s32 cur = door->openstate;
    if (state == DOORSTATE_OPENING) {
        if (cur != DOORSTATE_OPENING && cur != DOORSTATE_CLOSING) doorStartOpen(door);
        door->openstate = DOORSTATE_OPENING;
    } else if (state == DOORSTATE_CLOSING) {
        if (cur == DOORSTATE_STATIONARY) {
            if (door->openPosition > 0.0f) {
                doorStartClose(door);
                door->openstate = DOORSTATE_CLOSING;
            }
        } else if (cur == DOORSTATE_OPENING) {
            door->openstate = DOORSTATE_CLOSING;
        } else if (cur == DOORSTATE_WAITING) {
            // A waiting door told to close has usually not moved, so the request just cancels the
            // wait; it closes for real only if it stands partly open.
            door->openstate = door->openPosition > 0.0f ? DOORSTATE_CLOSING : DOORSTATE_STATIONARY;
        }
    } else {
        door->openstate = (s8)state;
    }
}

// Applies a request to the whole ring. For an airlock being opened, the chosen door waits while
// the others are told to close, and doorTickFrame opens it when they are shut. If the chosen door
// is already moving, it opens straight away without waiting.
void doorActivate(DoorRecord *door, s32 state) {
    DoorRecord *ring[DOOR_RING_MAX];
    const s32 n = doorGetRing(door, ring, DOOR_RING_MAX);
    if ((door->base.flags2 & PROPFLAG2_DOOR_AIRLOCK) && state == DOORSTATE_OPENING) {
        const bool moving = door->openstate == DOORSTATE_OPENING || door->openstate == DOORSTATE_CLOSING;
        doorSetOpenState(door, moving ? DOORSTATE_OPENING : DOORSTATE_WAITING);
        // Starts at 1 because ring[0] is the door that should open.
        for (s32 i = 1; i < n; i++) doorSetOpenState(ring[i], DOORSTATE_CLOSING);
        return;
    }
    for (s32 i = 0; i < n; i++) doorSetOpenState(ring[i], state);
}

// Works as a toggle: an opening or waiting door closes, a closing one opens, and one at rest goes
// by its position. It makes no lock or key test, so callers have to do that first, as
// propdoorInteract does.
void doorActivateWrapper(PropRecord *prop) {
    if (!prop || prop->type != PROP_TYPE_DOOR || !prop->door) return;
    DoorRecord *door = (DoorRecord *)prop->door;
    switch (door->openstate) {
    case DOORSTATE_OPENING:
    case DOORSTATE_WAITING:
        doorActivate(door, DOORSTATE_CLOSING);
        break;
    case DOORSTATE_CLOSING:
        doorActivate(door, DOORSTATE_OPENING);
        break;
    default:
        // The limit is in openPosition units, not a share of the travel: at 0.3 the door still
        // counts as shut and opens, at 90 it closes.
        doorActivate(door, door->openPosition > 0.5f ? DOORSTATE_CLOSING : DOORSTATE_OPENING);
        break;
    }
    door->base.runtime_bitflags |= RUNTIMEBITFLAG_ACTIVATED;
    // A successful activation wipes the mark that propdoorInteract leaves after a failed attempt.
    door->base.flags2 &= ~PROPFLAG2_DOOR_TRIEDLOCKED;
    propActivateSwitchLinks(prop);
}

// --- Motion ------------------------------------------------------------------------------------

s32 updateDoorDisplacement(DoorRecord *door) {
    // Returns 1 when the door is in a moving state, even if this step did not change its position,
    // and 0 when it is at rest or waiting.
    f32 target;
    if (door->openstate == DOORSTATE_OPENING)
        target = door->maxFrac;
    else if (door->openstate == DOORSTATE_CLOSING)
        target = 0.0f;
    else
        return 0;
    chrobjApplySpeed(&door->openPosition, target, &door->speed, door->accel, door->decel, door->maxSpeed);
    // The clamps make the arrival tests in doorTickMotion reliable and keep the box and matrix
    // code from seeing a position outside 0 to maxFrac.
    if (door->openPosition > door->maxFrac) door->openPosition = door->maxFrac;
    if (door->openPosition < 0.0f) door->openPosition = 0.0f;
    return 1;
}

// Without a prop there is nothing to collide with, so the way counts as clear.
static s32 doorClear(DoorRecord *door) {
    return door->base.prop ? propTestClearance(door->base.prop) : 1;
}

// Moves the whole ring as one unit: every door steps, then all are tested, then either all keep
// their new position or all go back. Double doors therefore stay in step when only one leaf is
// blocked. It is called for one member and covers the others too.
void doorTickMotion(DoorRecord *door) {
    DoorRecord *ring[DOOR_RING_MAX];
    const s32 n = doorGetRing(door, ring, DOOR_RING_MAX);
    f32 start[DOOR_RING_MAX];
    // Holds four doors only; the whole-tick replay below is skipped for longer rings, so it never
    // reads beyond the array.
    f32 startSpeed[4] = {};
    bool moved = false;
    for (s32 i = 0; i < n; i++) {
        DoorRecord *d = ring[i];
        start[i] = d->openPosition;
        // Borrows the tick-serial word for the old position. The serial must be written again
        // before leaving, or doorTickFrame would compare the serial with float bits.
        doorSetLastPos(d, d->openPosition);
        if (i < 4) startSpeed[i] = d->speed;
        if (d->openstate == DOORSTATE_OPENING || d->openstate == DOORSTATE_CLOSING) doorDbgNote(d);
        if (updateDoorDisplacement(d)) moved = true;
    }
    if (moved) {
        bool blocked = false;
        // Each door's box is refreshed before its clearance test, so the test sees the new
        // position. The boxes are updated for all doors even after one is found blocked; only the
        // remaining tests are skipped.
        for (s32 i = 0; i < n; i++) {
            doorUpdateBbox(ring[i]);
            if (!blocked && !doorClear(ring[i])) blocked = true;
        }
        // A fractional step may slip a door past someone it would touch on a
        // whole tick: replay the whole ticks and take either refusal.
        const f32 steps = portAnimTicks();
        // With 0.5 ticks in this frame the replay runs; with exactly 1.0 or 2.0 it does not, since
        // the first pass was already whole.
        if (portFastTickFixOn() && n <= 4 && steps != floorf(steps)) {
            f32 pos[4], speed[4];
            const s32 paced = g_portApplySpeedFieldPaced;
            g_portApplySpeedFieldPaced = 1;
            bool blocked2 = false;
            for (s32 i = 0; i < n; i++) {
                DoorRecord *d = ring[i];
                pos[i] = d->openPosition;
                speed[i] = d->speed;
                // The replay must begin from the state before the first pass, otherwise the door
                // would be moved twice in one tick.
                d->openPosition = start[i];
                d->speed = startSpeed[i];
                if (!updateDoorDisplacement(d)) continue;
                doorUpdateBbox(d);
                if (!blocked2 && !doorClear(d)) blocked2 = true;
            }
            g_portApplySpeedFieldPaced = paced;
            // Puts the fractional result back, boxes included, since the replay was only a probe.
            // Only its verdict is kept, merged into blocked.
            for (s32 i = 0; i < n; i++) {
                ring[i]->openPosition = pos[i];
                ring[i]->speed = speed[i];
                doorUpdateBbox(ring[i]);
            }
            blocked = blocked || blocked2;
        }
        for (s32 i = 0; i < n; i++) {
            DoorRecord *d = ring[i];
            if (!blocked) {
                if (d->openstate == DOORSTATE_OPENING && d->openPosition >= d->maxFrac) {
                    d->openstate = DOORSTATE_STATIONARY;
                    d->speed = 0.0f;
                    // Starts the auto-close count, which doorTickFrame reads. Closing sets it to 0
                    // instead, which switches that count off.
                    d->openedTime = g_GlobalTimer;
                    doorDbgFinish(d, true);
                    doorFinishOpen(d);
                } else if (d->openstate == DOORSTATE_CLOSING && d->openPosition <= 0.0f) {
                    d->openstate = DOORSTATE_STATIONARY;
                    d->speed = 0.0f;
                    d->openedTime = 0;
                    doorDbgFinish(d, false);
                    doorFinishClose(d);
                }
                if (d->base.prop) objSetShadeFromTile(d->base.prop, d->base.nextcol);
            } else {
                // openstate is left as it was, so a blocked door tries again from a standstill on
                // the next tick rather than giving up.
                d->speed = 0.0f;
                d->openPosition = doorLastPos(d);
                doorUpdateBbox(d);
            }
            // Must follow the final doorUpdateBbox for this door, on both the moved and the
            // rolled-back path, because the cutting edge is read from the box.
            doorBuildClippedVertices(d);
        }
    } else {
        // Nothing moved, so clipped vertices still lying in the frame's memory are saved into the
        // door's own store.
        for (s32 i = 0; i < n; i++) doorKeepClippedVertices(ring[i]);
    }
    // Overwrites the saved position and marks every ring member as done, so when the others reach
    // doorTickFrame in the same tick they are not stepped again.
    for (s32 i = 0; i < n; i++) ring[i]->lastcalc60 = g_PortTickSerial;
}

// --- The frame step ------------------------------------------------------------------------

s32 doorIrisCrossSound(f32 prev, f32 now, f32 maxFrac) {
    // The threshold itself belongs to the lower side, so landing exactly on it gives one sound per
    // crossing. Opening to t is silent and the next step beyond it plays; closing to t plays at
    // once and the next step below it is silent.
    const f32 t = DOOR_IRIS_INNER_START * maxFrac;
    if (prev <= t && t < now) return METAL_SLIDE_OPEN_SFX;
    if (now <= t && t < prev) return METAL_SLIDE_CLOSE_SFX;
    return 0;
}

void doorTickFrame(PropRecord *prop) {
    if (!prop || !prop->door || prop->door->header.type != PROPDEF_DOOR) return;
    DoorRecord *door = (DoorRecord *)prop->door;
    ObjectRecord *obj = &door->base;
    // Taken before the motion, so the iris sound check at the end can compare both sides of this
    // step.
    const f32 before = door->openPosition;
    // Auto-close (a signed comparison: the timer may be small).
    if (door->openedTime > 0 && door->openedTime < g_GlobalTimer - (s32)door->autoCloseFrames &&
        door->openstate == DOORSTATE_STATIONARY && !(obj->flags & PROPFLAG_DOOR_KEEPOPEN)) {
        // With openedTime 1000 and autoCloseFrames 300, the ring is told to close when the timer
        // reaches 1301. This sets only the states; the movement itself happens in doorTickMotion
        // further down, in the same call.
        DoorRecord *ring[DOOR_RING_MAX];
        const s32 n = doorGetRing(door, ring, DOOR_RING_MAX);
        for (s32 i = 0; i < n; i++) doorSetOpenState(ring[i], DOORSTATE_CLOSING);
    }
    // A waiting airlock door opens once the rest of its ring is shut.
    if (door->openstate == DOORSTATE_WAITING) {
        DoorRecord *ring[DOOR_RING_MAX];
        const s32 n = doorGetRing(door, ring, DOOR_RING_MAX);
        // A waiting door with no linked partner has nothing to check and opens on its first frame
        // step.
        bool shut = true;
        for (s32 i = 1; i < n; i++)
            if (ring[i]->openstate != DOORSTATE_STATIONARY || ring[i]->openPosition > 0.0f) shut = false;
        if (shut) {
            doorStartOpen(door);
            door->openstate = DOORSTATE_OPENING;
        }
    }
    // A fall-away door needs no user: it starts to drop as soon as its padlock is gone. After the
    // fall it is at rest again but with openPosition above 0, so this does not trigger a second
    // time.
    if (door->doorType == DOORTYPE_FALLAWAY &&
        (door->openstate == DOORSTATE_STATIONARY || door->openstate == DOORSTATE_WAITING) &&
        door->openPosition <= 0.0f && doorIsPadlockFree(door))
        doorActivateWrapper(prop);
    // The serial matches when another door of the ring has already moved this one during the
    // current tick.
    if (door->lastcalc60 != g_PortTickSerial) doorTickMotion(door);
    if (door->doorType == DOORTYPE_IRIS) {
        const s32 id = doorIrisCrossSound(before, door->openPosition, door->maxFrac);
        if (id) doorPlayShot(door, id);
    }
}

// --- Windows ---------------------------------------------------------------------------------

// Switch node n of the door's model and its visibility word.
static ModelNode *doorSwitchNode(DoorRecord *door, s32 n) {
    // A door without a model, or whose model has too few switch nodes, gives null. doorSwitchWord
    // passes that on, so callers must check before reading the word.
    ModelFileHeader *file = door->base.model ? door->base.model->obj : nullptr;
    if (!file || !file->Switches || n >= file->numSwitches) return nullptr;
    return file->Switches[n];
}

static u32 *doorSwitchWord(DoorRecord *door, s32 n) {
    ModelNode *node = doorSwitchNode(door, n);
    return node ? modelGetNodeRwData(door->base.model, node) : nullptr;
}

void doorTickWindow(PropRecord *prop, s32 owningPass) {
    if (!prop || !prop->door || prop->door->header.type != PROPDEF_DOOR) return;
    DoorRecord *door = (DoorRecord *)prop->door;
    if (!(door->doorFlags & DOORFLAG_WINDOWED)) return;
    // CullDist, soundType and fadeTime60 read together as one distance.
    const s32 far = (s32)(((u32)(u16)door->CullDist << 16) | ((u32)(u8)door->soundType << 8) |
                          (u32)(u8)door->fadeTime60);
    // The distance is put together from high to low bytes: CullDist 0, soundType 3 and fadeTime60
    // 232 give 3 * 256 + 232 = 1000.
    door->calculatedopacity =
        (s16)glassCalculateOpacity(&door->base.runtime_pos, (f32)door->TintDist, (f32)far, 0.0f);
    // The opacity above is refreshed for every view, but the portal is shared, so it is switched
    // only in the owning pass and only with a single player; what is opaque for one view need not
    // be for another.
    if (!owningPass || getPlayerCount() != 1) return;
    const bool open = door->openPosition > 0.0f;
    // The portal has to stay active while anything behind can be seen: through glass below full
    // opacity (255) or through the gap of an open door.
    bool enable = door->calculatedopacity != 255 || open;
    if (!enable && door->base.model && door->base.model->obj &&
        door->base.model->obj->Skeleton == &skeleton_door) {
        u32 *pane = doorSwitchWord(door, 1);
        if (pane && *pane == 0) enable = true; // the pane is gone: the hole stays
    }
    if (enable)
        doorActivatePortal(door);
    else
        doorDeactivatePortal(door);
}

void doorShatterWindow(DoorRecord *door) {
    ModelNode *node = doorSwitchNode(door, 2);
    if (node && node->Data) {
        const ModelRoData_BoundingBoxRecord *b = &node->Data->BoundingBox;
        Mtxf m;
        doorGetRenderMatrix(door, &m);
        coord3d axes[3], centre;
        // Rows 0 to 2 of the door's matrix are its local axes in the world and row 3 its position,
        // which lets the pane's local box be handed to the shatter code as a placed rectangle that
        // follows an open door.
        for (s32 r = 0; r < 3; r++) axes[r] = {{m.m[r][0], m.m[r][1], m.m[r][2]}};
        centre = {{m.m[3][0], m.m[3][1], m.m[3][2]}};
        glassShatterWindow(&centre, &axes[0], &axes[1], &axes[2], b->xmin, b->xmax, b->ymin, b->ymax);
    }
    if (door->base.prop) objClearBulletImpacts(door->base.prop);
    u32 *pane = doorSwitchWord(door, 1);
    // Hides the pane for good. doorTickWindow reads this same word and keeps the portal active
    // when it is 0.
    if (pane) *pane = 0;
}

// --- Geometry --------------------------------------------------------------------------------

static coord3d vCross(const coord3d &a, const coord3d &b) {
    return {{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}};
}

// Gives the door's placement in the world for its present openPosition. Swinging and chair doors
// turn about a hinge taken from the pad; the others, and these two when no pad is found, slide
// along the stored vector. Collision, drawing and the shattering glass all use it, so they agree
// on where the door is.
void doorGetRenderMatrix(DoorRecord *door, Mtxf *m) {
    ObjectRecord *obj = &door->base;
    const BoundPadRecord *pad = doorPad(door);
    const bool swings = door->doorType == DOORTYPE_SWINGING || door->doorType == DOORTYPE_AZTECCHAIR;
    if (swings && pad) {
        const coord3d &P = pad->pad.pos, &up = pad->pad.up;
        const coord3d A = vCross(pad->pad.up, pad->pad.look);
        const bool front = (obj->flags & PROPFLAG_DOOR_OPENTOFRONT) != 0;
        const f32 x = (door->doorType == DOORTYPE_AZTECCHAIR || front) ? pad->xmax : pad->xmin;
        coord3d H;
        // The hinge point: from the pad's position to its ymin along up, then along up × look to
        // one of the pad's x edges. Opening to the front moves the hinge to the opposite edge for
        // a swinging door.
        for (s32 k = 0; k < 3; k++) H.f[k] = P.f[k] + up.f[k] * pad->ymin + A.f[k] * x;
        // openPosition is in degrees for doors that turn: 90 becomes about 1.571 radians. Opening
        // to the front uses 2π minus the angle, the same turn the other way round.
        f32 u = door->openPosition * kTwoPi / 360.0f;
        if (front) u = kTwoPi - u;
        Mtxf local = obj->mtx, rot, out;
        // The translation is made relative to the hinge before the turn, and the hinge is added
        // back afterwards. Without these two steps the door would spin about the world origin.
        local.m[3][0] = obj->runtime_pos.x - H.x;
        local.m[3][1] = obj->runtime_pos.y - H.y;
        local.m[3][2] = obj->runtime_pos.z - H.z;
        if (door->doorType == DOORTYPE_AZTECCHAIR)
            matrix_4x4_set_rotation_around_z(u, &rot);
        else
            matrix_4x4_set_rotation_around_y(u, &rot);
        matrix_4x4_multiply(&rot, &local, &out);
        for (s32 k = 0; k < 3; k++) out.m[3][k] += H.f[k];
        *m = out;
    } else {
        *m = obj->mtx;
        f32 p = door->openPosition;
        // The body of these doors stays put. Their openPosition is an angle for the moving parts,
        // which doorSetRenderMatrices turns, so it must not be used as a slide distance.
        if (door->doorType == DOORTYPE_EYE || door->doorType == DOORTYPE_IRIS) p = 0.0f;
        m->m[3][0] = obj->runtime_pos.x + p * door->frac;
        m->m[3][1] = obj->runtime_pos.y + p * doorVecY(door);
        m->m[3][2] = obj->runtime_pos.z + p * doorVecZ(door);
    }
    if (door->doorFlags & DOORFLAG_FLIP) {
        // Mirrors the local z axis and leaves the position alone.
        for (s32 k = 0; k < 4; k++) m->m[2][k] = -m->m[2][k];
    }
}

// Recomputes the box from the model's own each time, so clipping does not build up, then rebuilds
// the collision block from it. Call it after every change of openPosition; the clearance test and
// the clipped vertices depend on it.
void doorUpdateBbox(DoorRecord *door) {
    ObjectRecord *obj = &door->base;
    const ModelRoData_BoundingBoxRecord *src = chrobjGetBboxFromObjectRecord(obj);
    if (!src) return;
    ModelRoData_BoundingBoxRecord *box = doorBox(door);
    *box = *src;
    // For clipped doors the position acts as a share of the box: with xmin -50, xmax 50 and
    // position 0.25, xmin becomes -25. A vertical door with y from 0 to 200 gets its ymax lowered
    // to 150.
    const f32 p = door->openPosition;
    if (door->doorFlags & DOORFLAG_CLIP_TO_BBOX) {
        if (door->doorType == DOORTYPE_VERTICAL)
            box->ymax = box->ymax + (box->ymin - box->ymax) * p;
        else
            box->xmin = box->xmin + (box->xmax - box->xmin) * p;
    }
    collision_data *data = obj->ptr_allocated_collisiondata_block;
    if (!data) return;
    // Past perimFrac the door no longer blocks. The top and bottom are left stale, which does not
    // matter with zero edges.
    if (p >= door->perimFrac) {
        data->edges = 0;
        return;
    }
    Mtxf m;
    doorGetRenderMatrix(door, &m);
    propBboxFootprint(box, &m, data->polygon, data);
    const f32 low = chrpropSumMatrixPosY(box, &m), high = chrpropSumMatrixNegY(box, &m);
    const f32 ext = (door->doorFlags & DOORFLAG_EXTENDEDY) ? kExtendedY : 0.0f;
    // A vertical door's bottom is measured from its resting position instead of the moved matrix,
    // so while it lifts it goes on blocking down to where it stood until perimFrac is passed.
    // Fall-away doors use fixed reaches from the resting centre for both ends.
    if (door->doorType == DOORTYPE_VERTICAL)
        data->bottom = obj->runtime_pos.y + low;
    else if (door->doorType == DOORTYPE_FALLAWAY)
        data->bottom = obj->runtime_pos.y - kFallawayBelow;
    else
        data->bottom = m.m[3][1] + low - ext;
    // With maxFrac 90 the cut comes above 36: from there only a sill of 50 units blocks. This has
    // to follow the bottom, which it builds on.
    if ((door->doorType == DOORTYPE_EYE || door->doorType == DOORTYPE_IRIS) && p > kEyeOpenShare * door->maxFrac)
        data->top = data->bottom + kEyeLowTop;
    else if (door->doorType == DOORTYPE_FALLAWAY)
        data->top = obj->runtime_pos.y + kFallawayAbove;
    else
        data->top = m.m[3][1] + high + ext;
}

// m0 × (rotation at pos).
static void doorTurnAt(const Mtxf *m0, s32 axis, f32 angle, const coord3d *pos, Mtxf *out) {
    Mtxf r;
    if (axis == 0)
        matrix_4x4_set_rotation_around_x(angle, &r);
    else
        matrix_4x4_set_rotation_around_z(angle, &r);
    // Puts the turning point at the node's origin, so the part rotates about its own joint and not
    // about the door's centre.
    matrix_4x4_set_position(pos, &r);
    matrix_4x4_multiply(m0, &r, out);
}

// The two parts turn by equal angles in opposite directions about x: at openPosition 30 they get
// 330 and 30 degrees. Both hang directly on m0, and out needs room for two matrices.
void doorEyelidMatrices(f32 openPosition, const Mtxf *m0, const coord3d *node1, const coord3d *node2, Mtxf *out) {
    const f32 th = openPosition * kTwoPi / 360.0f;
    doorTurnAt(m0, 0, kTwoPi - th, node1, &out[0]);
    doorTurnAt(m0, 0, th, node2, &out[1]);
}

void doorIrisMatrices(f32 openPosition, f32 maxFrac, const Mtxf *m0, const coord3d *nodes, Mtxf *out) {
    const f32 a = openPosition * kTwoPi / 360.0f;
    const f32 t = DOOR_IRIS_INNER_START * maxFrac;
    // The second angle stays 0 up to t, then runs faster so that both angles reach maxFrac
    // together. If maxFrac were 80 and t 20, position 50 would give 30 * 80 / 60 = 40 degrees.
    const f32 b = openPosition <= t ? 0.0f : (openPosition - t) * maxFrac / (maxFrac - t) * kTwoPi / 360.0f;
    for (s32 blade = 0; blade < 6; blade++) {
        // The blade's first matrix must be built before the second, which hangs on it; the second
        // part therefore carries both turns. The nodes come in the same pairs, two for each of the
        // six blades.
        doorTurnAt(m0, 2, b, &nodes[blade * 2], &out[blade * 2]);
        doorTurnAt(&out[blade * 2], 2, a, &nodes[blade * 2 + 1], &out[blade * 2 + 1]);
    }
}

// A missing node yields a zero origin, so the part turns about the door's own origin instead of
// reading through null.
static coord3d doorNodeOrigin(DoorRecord *door, s32 n) {
    ModelNode *node = doorSwitchNode(door, n);
    if (node && node->Data) return node->Data->Group.Origin;
    return {{0.0f, 0.0f, 0.0f}};
}

// Writes matrix 0 for all doors and the part matrices after it. The caller's array must hold as
// many as the model file states; the numMatrices checks, 3 for the eyelid and 1 + 12 for the iris,
// keep a smaller model from being overrun.
void doorSetRenderMatrices(PropRecord *prop, Mtxf *mtx0) {
    if (!prop || prop->type != PROP_TYPE_DOOR || !prop->door || !mtx0) return;
    DoorRecord *door = (DoorRecord *)prop->door;
    Mtxf world;
    doorGetRenderMatrix(door, &world);
    matrix_4x4_multiply(camGetWorldToScreenMtxf(), &world, &mtx0[0]);
    const ModelFileHeader *file = door->base.model ? door->base.model->obj : nullptr;
    if (!file) return;
    if (file->Skeleton == &skeleton_eyelid_door && file->numMatrices >= 3) {
        const coord3d n1 = doorNodeOrigin(door, 1), n2 = doorNodeOrigin(door, 2);
        doorEyelidMatrices(door->openPosition, &mtx0[0], &n1, &n2, &mtx0[1]);
    } else if (file->Skeleton == &skeleton_iris_door && file->numMatrices >= 13) {
        coord3d nodes[12];
        for (s32 i = 0; i < 12; i++) nodes[i] = doorNodeOrigin(door, i + 1);
        doorIrisMatrices(door->openPosition, door->maxFrac, &mtx0[0], nodes, &mtx0[1]);
    }
}

// --- Clipped doors ----------------------------------------------------------------------------

static s32 vtxCoord(const Vertex &v, s32 axis) { return v.coord[axis]; }

// Flattens everything beyond the limit onto it and shifts the texture coordinates to match, so the
// picture is cut off rather than squeezed. Works on groups of four vertices that each form a quad
// in order; vertices left over after the last full four are not touched.
void doorClipVertices(Vertex *v, s32 count, s32 limit, s32 vertical) {
    const s32 axis = vertical ? 1 : 0;
    const s32 o1 = vertical ? 0 : 1, o2 = 2;
    for (s32 q = 0; q + 4 <= count; q += 4) {
        Vertex orig[4];
        // The neighbours must be read from this copy, because earlier corners of the same quad may
        // already have been moved to the limit.
        memcpy(orig, &v[q], sizeof orig);
        for (s32 i = 0; i < 4; i++) {
            const s32 c = vtxCoord(orig[i], axis);
            // Vertical doors are cut from the top, others from the low x side, matching how
            // doorUpdateBbox shrinks the box.
            const bool beyond = vertical ? c >= limit : c <= limit;
            if (!beyond) continue;
            Vertex &out = v[q + i];
            out.coord[axis] = (s16)limit;
            // Along an edge of the quad to a corner that differs only in the
            // clipped coordinate: next, opposite, previous.
            const s32 tries[3] = {(i + 1) & 3, (i + 2) & 3, (i + 3) & 3};
            for (s32 j : tries) {
                const Vertex &n = orig[j];
                if (vtxCoord(n, o1) != vtxCoord(orig[i], o1) || vtxCoord(n, o2) != vtxCoord(orig[i], o2)) continue;
                const s32 cn = vtxCoord(n, axis);
                // A neighbour at the same coordinate gives no edge to measure along and would
                // divide by zero below.
                if (cn == c) continue;
                // Share of the way to the neighbour: from x -50 to 50 with the limit at 0 this is
                // 0.5, so s values of 0 and 1000 give 500. If no neighbour qualifies, the corner
                // moves but keeps its texture coordinates.
                const f32 f = (f32)(limit - c) / (f32)(cn - c);
                out.s = (s16)(orig[i].s + (s32)((f32)(n.s - orig[i].s) * f));
                out.t = (s16)(orig[i].t + (s32)((f32)(n.t - orig[i].t) * f));
                break;
            }
        }
    }
}

// Clips a copy of the group's file vertices and points the instance at it:
// a copy from the frame's vertex memory while the door moves (the part
// cache keeps nothing built from those), else the door's own store, whose
// old vertices the part cache must then forget.
static void doorClipGroup(DoorRecord *door, bool perFrame) {
    if (!(door->doorFlags & DOORFLAG_CLIP_TO_BBOX) || !door->vertices) return;
    ModelNode *group = doorGeometryGroup(door);
    if (!group) return;
    const ModelRoData_DisplayList_CollisionRecord *r = &group->Data->DisplayListCollision;
    const s32 count = r->numVertices;
    if (count < 4) return; // a group this small keeps its own
    // Without an allocator, or when it returns null, even a moving door falls back to its own
    // store.
    Vertex *v = perFrame && vtxallocator ? vtxallocator(count) : nullptr;
    const bool store = v == nullptr;
    if (store) v = (Vertex *)door->vertices;
    // Starts from the file's full vertices each time, so a door that closes again gets back the
    // parts that were cut off.
    memcpy(v, r->Vertices, (size_t)count * sizeof(Vertex));
    const ModelRoData_BoundingBoxRecord *box = doorBox(door);
    const bool vertical = door->doorType == DOORTYPE_VERTICAL;
    const s32 limit = (s32)((vertical ? box->ymax : box->xmin) + 0.5f);
    doorClipVertices(v, count, limit, vertical);
    if (store) portPartCacheVerticesFreed(v);
    u32 *drawn = doorDrawnVerticesWord(door, group);
    if (drawn) drawn[0] = (u32)(uintptr_t)v;
}

void doorBuildClippedVertices(DoorRecord *door) { doorClipGroup(door, true); }

// Called when the ring did not move. Vertices clipped during the last moving step lie in the
// frame's memory and would not last, so they are copied into the door's store and the instance is
// pointed there.
void doorKeepClippedVertices(DoorRecord *door) {
    if (!(door->doorFlags & DOORFLAG_CLIP_TO_BBOX) || !door->vertices) return;
    ModelNode *group = doorGeometryGroup(door);
    u32 *drawn = group ? doorDrawnVerticesWord(door, group) : nullptr;
    if (!drawn) return;
    const ModelRoData_DisplayList_CollisionRecord *r = &group->Data->DisplayListCollision;
    Vertex *cur = (Vertex *)(uintptr_t)drawn[0];
    // Nothing to save when no list is set, when the store is already in use, or when the instance
    // still draws the file's own vertices.
    if (!cur || cur == (Vertex *)door->vertices || cur == r->Vertices) return;
    memcpy(door->vertices, cur, (size_t)r->numVertices * sizeof(Vertex));
    portPartCacheVerticesFreed(door->vertices);
    drawn[0] = (u32)(uintptr_t)door->vertices;
}

// --- Use --------------------------------------------------------------------------------------

s32 posIsInFrontOfDoor(const coord3d *pos, DoorRecord *door) {
    const BoundPadRecord *pad = doorPad(door);
    if (!pad) return 1;
    const coord3d A = vCross(pad->pad.up, pad->pad.look);
    // Projects the offset from the pad onto up × look; the sign tells the side, and a point
    // exactly in the plane counts as in front. Without a pad the answer is in front, whatever the
    // flip flag says.
    const f32 d = A.x * (pos->x - pad->pad.pos.x) + A.y * (pos->y - pad->pad.pos.y) + A.z * (pos->z - pad->pad.pos.z);
    const bool front = d >= 0.0f;
    return (door->doorFlags & DOORFLAG_FLIP) ? !front : front;
}

// Lets a two-way door swing according to the user's side. It acts only on a shut door at rest,
// since changing the hinge side on an open one would make it jump.
void doorsChooseSwingDirection(PropRecord *user, DoorRecord *door) {
    if (!user || door->openstate != DOORSTATE_STATIONARY || door->openPosition > 0.0f ||
        !(door->base.flags & PROPFLAG_DOOR_TWOWAY))
        return;
    // With a pad the two flip tests cancel out: want is true exactly when the user is on the
    // negative side of the pad's up × look axis, flipped door or not.
    const bool want = ((door->doorFlags & DOORFLAG_FLIP) != 0) != !posIsInFrontOfDoor(&user->pos, door);
    const bool have = (door->base.flags & PROPFLAG_DOOR_OPENTOFRONT) != 0;
    if (want == have) return;
    DoorRecord *ring[DOOR_RING_MAX];
    const s32 n = doorGetRing(door, ring, DOOR_RING_MAX);
    // Toggles instead of setting, so doors of a pair that open with opposite flags stay opposite.
    for (s32 i = 0; i < n; i++) ring[i]->base.flags ^= PROPFLAG_DOOR_OPENTOFRONT;
}

// Brings an angle into the range above -π up to and including π: 3π/2 becomes -π/2.
static f32 wrapAngle(f32 a) {
    while (a > kPi) a -= kTwoPi;
    while (a <= -kPi) a += kTwoPi;
    return a;
}

void doorGetViewAngleRange(DoorRecord *door, const coord3d *look, f32 yaw, f32 *amin, f32 *amax, s32 alt) {
    *amin = *amax = 0.0f;
    const BoundPadRecord *pad = doorPad(door);
    if (!pad) return;
    const coord3d &P = pad->pad.pos;
    // The range is measured over the pad's up extent, or over its up × look extent when alt is
    // set. Only x and z of the end points are used, as the test is about heading.
    coord3d axis3 = alt ? vCross(pad->pad.up, pad->pad.look) : pad->pad.up;
    const f32 lo = alt ? pad->xmin : pad->ymin, hi = alt ? pad->xmax : pad->ymax;
    f32 e1x = P.x + axis3.x * lo, e1z = P.z + axis3.z * lo;
    f32 e2x = P.x + axis3.x * hi, e2z = P.z + axis3.z * hi;
    // The far end is swung round the near end by the door's present angle, so an open door is
    // looked for where it now stands.
    if (door->doorType == DOORTYPE_SWINGING) {
        f32 u = door->openPosition * kTwoPi / 360.0f;
        if (door->base.flags & PROPFLAG_DOOR_OPENTOFRONT) u = -u;
        const f32 c = cosf(u), s = sinf(u), ext = hi - lo;
        e2x = e1x + (axis3.x * c + axis3.z * s) * ext;
        e2z = e1z + (-axis3.x * s + axis3.z * c) * ext;
    }
    // atan2f takes x before z because yaw 0 points along +z, the same convention as the sine and
    // cosine in doorTestForInteract. After subtracting the yaw, 0 is straight ahead.
    const f32 a1 = wrapAngle(atan2f(e1x - look->x, e1z - look->z) - yaw);
    const f32 a2 = wrapAngle(atan2f(e2x - look->x, e2z - look->z) - yaw);
    *amin = a1 < a2 ? a1 : a2;
    *amax = a1 < a2 ? a2 : a1;
}

// Returns 0 when the door is faced. Either the whole span lies inside the use angle, or the span,
// widened by the linked doors, passes across straight ahead.
s32 doorNotFacingPlayer(DoorRecord *door, const coord3d *look, f32 yaw, s32 alt) {
    f32 mn, mx;
    doorGetViewAngleRange(door, look, yaw, &mn, &mx, alt);
    if (mn >= -DOOR_USE_HALF_ANGLE && mx <= DOOR_USE_HALF_ANGLE) return 0;
    DoorRecord *ring[DOOR_RING_MAX];
    const s32 n = doorGetRing(door, ring, DOOR_RING_MAX);
    // A door seen from 0.2 to 0.9 is wholly to one side. A partner from -0.5 to 0.2 widens the
    // span to -0.5 to 0.9, which crosses 0, so looking at the partner also counts as facing this
    // door.
    for (s32 i = 1; i < n && (mn > 0.0f || mx < 0.0f); i++) {
        f32 lmn, lmx;
        doorGetViewAngleRange(ring[i], look, yaw, &lmn, &lmx, alt);
        if (mn > 0.0f) {
            if (lmn < mn) mn = lmn;
        } else if (lmx > mx) {
            mx = lmx;
        }
    }
    // The width limit rules out a span that is really behind the user: ends at -3.0 and 3.0
    // surround 0 but are 6.0 apart.
    return (mn < 0.0f && 0.0f < mx && mx - mn < kPi) ? 0 : 1;
}

// Returns 0 once this door has been taken as the one to use, with g_InteractProp set, and 1 to let
// the search go on. The cheap refusals come first: not usable, no travel, not on screen.
s32 doorTestForInteract(PropRecord *prop) {
    if (!prop || prop->type != PROP_TYPE_DOOR || !prop->door) return 1;
    DoorRecord *door = (DoorRecord *)prop->door;
    ObjectRecord *obj = &door->base;
    if ((obj->flags & PROPFLAG_CANNOT_ACTIVATE) || door->maxFrac <= 0.0f || !(prop->flags & PROPFLAG_ONSCREEN))
        return 1;
    player *p = g_CurrentPlayer;
    if (!p || !p->prop) return 1;
    const coord3d &at = p->prop->pos;
    const f32 dx = at.x - obj->runtime_pos.x, dy = at.y - obj->runtime_pos.y, dz = at.z - obj->runtime_pos.z;
    // Reach is a flat circle plus a separate height limit, not a sphere.
    bool reach = dx * dx + dz * dz <= DOOR_USE_REACH * DOOR_USE_REACH && fabsf(dy) <= DOOR_USE_REACH;
    if (!reach) {
        // A wide door's centre can be out of reach while its edge is near, so the padded pad
        // volume is tried as well, provided player and door share a room. The extra element in
        // each list is for the closing -1.
        s32 a[PROP_ROOMS_MAX + 1], b[PROP_ROOMS_MAX + 1];
        s32 na = 0, nb = 0;
        for (s32 i = 0; i < PROP_ROOMS_MAX && prop->rooms[i] != PROP_ROOM_END; i++) a[na++] = prop->rooms[i];
        for (s32 i = 0; i < PROP_ROOMS_MAX && p->prop->rooms[i] != PROP_ROOM_END; i++) b[nb++] = p->prop->rooms[i];
        a[na] = b[nb] = -1;
        const BoundPadRecord *pad = doorPad(door);
        reach = pad && roomListsIntersect(a, b) && chrpropTestPointInPaddedBoundPad(&at, DOOR_USE_PAD_REACH, pad);
    }
    if (!reach) return 1;
    // Another prop already answered this search.
    if (g_InteractProp) return 1;
    const f32 yaw = jarnviewGetPlayerYawRadians();
    const coord3d look = {{at.x + DOOR_USE_LOOK_AHEAD * sinf(yaw), at.y, at.z + DOOR_USE_LOOK_AHEAD * cosf(yaw)}};
    // Doors with the alternative coordinate flag get a second chance, measured along the pad's
    // other axis.
    if (!doorNotFacingPlayer(door, &look, yaw, 0) ||
        ((obj->flags2 & PROPFLAG2_DOOR_ALTCOORDSYSTEM) && !doorNotFacingPlayer(door, &look, yaw, 1))) {
        g_InteractProp = prop;
        return 0;
    }
    return 1;
}

// Decides whether the current player may operate the door, then either toggles it or reports it
// locked. The swing direction must be picked before the activation, because it can change only
// while the door is still at rest.
s32 propdoorInteract(PropRecord *prop) {
    if (!prop || prop->type != PROP_TYPE_DOOR || !prop->door) return TICKOP_NONE;
    DoorRecord *door = (DoorRecord *)prop->door;
    ObjectRecord *obj = &door->base;
    PropRecord *user = g_CurrentPlayer ? g_CurrentPlayer->prop : nullptr;
    const bool padlockFree = doorIsPadlockFree(door) != 0;
    const bool keys = door->keyflags == 0 || jarninvCheckHasKeyFlags(door->keyflags);
    bool can = keys && padlockFree;
    if (!can && !keys && padlockFree && user) {
        // Someone without the key may still pass from one side: value 2 opens from the front, 1
        // from behind, and 0 or 3 from neither. A padlock is not overruled by this, only by the
        // cheat below.
        const u32 side = (obj->flags2 & PROPFLAG2_DOOR_ONESIDED_MASK) >> PROPFLAG2_DOOR_ONESIDED_SHIFT;
        can = posIsInFrontOfDoor(&user->pos, door) ? side == 2 : side == 1;
    }
    if (!can && cheatIsActive(CHEAT_PORT_UNLOCK_DOORS)) can = true;
    if (can) {
        doorsChooseSwingDirection(user, door);
        doorActivateWrapper(prop);
    } else if (door->openstate == DOORSTATE_STATIONARY && door->openPosition < 0.5f) {
        // Reached only for a door at rest and practically shut, so a moving or open door gives no
        // locked message. The flag silences just the text; the attempt is still recorded below.
        if (!(obj->flags2 & PROPFLAG2_DOOR_NOLOCKEDMSG)) {
            const textoverride *over = jarninvGetTextbyObj(obj);
            hudmsgBottomShow(langGet(over && over->pickuptext ? (s32)over->pickuptext : DOOR_LOCKED_TEXT));
        }
        obj->runtime_bitflags |= RUNTIMEBITFLAG_ACTIVATED;
        obj->flags2 |= PROPFLAG2_DOOR_TRIEDLOCKED;
    }
    return TICKOP_NONE;
}

// --- Tests --------------------------------------------------------------------------------------

void doorSetPadLookupForTest(BoundPadRecord *(*lookup)(s32 padnum)) { sPadLookup = lookup; }

// Clearing the table also frees every trace entry, since a null door marks one as unused, and -1
// makes the next trace call read the environment again.
void doorResetForTest(void) {
    sPadLookup = nullptr;
    sDoorDbgOn = -1;
    memset(sDoorDbg, 0, sizeof sDoorDbg);
}
