// Object creation from the setup: each object record the stage keeps is put
// into the world at its pad, on its character or inside its container; the
// per-kind set-up; the rooms of an object; the search for a record to reuse;
// the per-stage reset and the stage-end release of the objects.
#pragma once

#include "game/prop/setupfile.h"

struct ModelFileHeader;
struct ModelRoData_BoundingBoxRecord;

// Objects of the current load left out because no floor tile lies under
// their pad, counted up to 32 (it limits their log lines).
extern s32 g_PortNotPositioned;
#define SETUP_NOT_POSITIONED_MAX 32

void domakedefaultobj(s32 stage, ObjectRecord *obj, s32 index);
void setupDoor(s32 stage, DoorRecord *door, s32 index);
void setupCctv(s32 stage, ObjectRecord *cctv, s32 index);
void setupAutogun(s32 stage, ObjectRecord *autogun, s32 index);
void setupSingleMonitor(s32 stage, MonitorObjRecord *monitor, s32 index);
void setupMultiMonitor(s32 stage, MultiMonitorObjRecord *monitor, s32 index);
void setupHat(s32 stage, ObjectRecord *hat, s32 index);
// A weapon lying in the world: in a match weapons 240-247 take their item,
// model and size from that slot of the selected weapon set and lie there only
// when the slot names an item that may be picked up; lastmpweaponnum names
// the slot the last one took, placed or not (-1 none; each setup load starts
// at -1).
void weaponAssignToHome(s32 stage, WeaponObjRecord *weapon, s32 index);
extern s32 lastmpweaponnum;
#define SETUP_MP_WEAPON_SLOT0 240
#define SETUP_MP_WEAPON_SLOTS 8
// A multi-ammo crate: in a match its slot for the ammo type of the weapon
// set's slot lastmpweaponnum holds that slot's amount, and without an amount
// (or without such a slot) there is no crate; the models of its filled slots.
void setupAmmoCrate(s32 stage, MultiAmmoCrateRecord *crate, s32 index);
// The tank: shell models, the object, turret angles 0, heading and floor.
void setupTank(s32 stage, TankRecord *tank, s32 index);

// The centre of a bound pad's box in world space.
void boundpadGetCentre(const BoundPadRecord *pad, coord3d *out);
// The rooms on either side of a door's bound pad (-1 none) and the two
// points 50 units to either side of its centre.
void propFindDoorRooms(const BoundPadRecord *pad, s32 *room1, s32 *room2, coord3d *p1, coord3d *p2);
// Scales the object's model and matrix so that its bounding box fills the
// pad's box on the axes its flags name (uniformly with 0x10).
void setupFitToBoundPad(ObjectRecord *obj, const BoundPadRecord *pad, const struct ModelRoData_BoundingBoxRecord *box,
                        Mtxf *mtx);
// Copies position and tile; 0 without a tile, or with a radius above 0 when
// a cylinder of that radius there touches a tile wall.
s32 getposstan(const coord3d *pos, struct StandTile *tile, f32 radius, coord3d *outpos, struct StandTile **outtile);
// Each weapon of a dual pair records the other and its item.
void propweaponSetDual(WeaponObjRecord *left, WeaponObjRecord *right);

// Recomputes and re-registers the object prop's rooms (after every move).
void setupUpdateObjectRoomPosition(ObjectRecord *obj);
// A record of the wanted type a new weapon or hat may take over: one without
// a prop at once when neither prop nor model is needed; otherwise null, with
// the first qualifying off-screen record and the first qualifying record
// through the out arguments.
ObjectRecord *setupFindObjForReuse(s32 wanttype, ObjectRecord **offscreen, ObjectRecord **anyobj, s32 needprop,
                                   s32 needmodel, struct ModelFileHeader *header);
