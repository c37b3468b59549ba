// Objects in motion: the collision-tested step of a free object, the ray
// tests projectiles make against props and characters, the motion profile of
// doors, vehicles and turning objects, settling a landed object, laying it on
// a surface, embedding it into another prop's model, the weapon-object tick
// (fuses, proximity and remote mines), the 2D polygon tests of prop against
// prop, the clearance test, the vehicle's ground alignment and its brush with
// a player, tinted-glass opacity and the small gravity and spin steps.
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"
#include "game/player/items.h"
#include "game/prop/prop.h"
#include "game/prop/projectile.h"

struct Model;
struct ModelNode;
struct StandTile;
struct ChrRecord;
struct VehichleRecord;

#ifndef RUNTIMEBITFLAG_REMOVE
#define RUNTIMEBITFLAG_REMOVE 0x00000004
#endif
// Set by destruction that makes the object fall; settling clears it.
#define RUNTIMEBITFLAG_FALLING 0x00010000
// A magazine hit hard enough to go off (set by damage).
#define PROPFLAG_MAGAZINE_DETONATE 0x10000000
// flags2: the weapon object explodes with the bigger row.
#define PROPFLAG2_BIGEXPLOSION 0x80000000u
// flags bits that suppress the scorch of an object's explosion.
#define PROPFLAG_NOSCORCH_MASK 0x0000000E

// Explosion rows the weapon objects use.
#define EXPLOSIONTYPE_MAGAZINE 12
#define EXPLOSIONTYPE_WEAPON 13
#define EXPLOSIONTYPE_WEAPON_BIG 17
#define EXPLOSIONTYPE_REMOTE_STAGE34 19
#define OBJ_REMOTE_STAGE 34

#define OBJ_PROXY_MINES_MAX 30
// A proximity mine goes off when the current player comes this near (squared).
#define OBJ_PROXY_TRIGGER_DIST_SQ 62500.0f
// Gravity, world units per tick squared.
#define OBJ_GRAVITY 0.2777778f
#define OBJ_WIDTH_KEY 20.0f
#define OBJ_WIDTH_DEFAULT 10.0f
// A blocked move slides this fraction of the free distance along its line.
#define OBJ_SLIDE_FRACTION 0.99f
#define VEHICLE_CARRY_SLOTS 8

extern PropRecord *proxy_mine_table[OBJ_PROXY_MINES_MAX];
// One bit per player: that player's remote mines go off.
extern u32 g_RemoteMineOwnerTriggerFlag;

// The prop that blocked the last clearance test, and a prop it ignores.
extern PropRecord *s_portCollideBlocker;
extern PropRecord *s_portCollideSkip;

// A vehicle's carry of the player it pushes, with what float conversion lost.
typedef struct PortVehicleCarry {
    struct VehichleRecord *truck; // null: free
    f32 x, z;
    f64 remx, remz;
    s32 lossfield;
} PortVehicleCarry;
extern PortVehicleCarry s_portVehicleCarry[VEHICLE_CARRY_SLOTS];
extern PortVehicleCarry s_portVehicleCarryPending;

// --- Moving a free object ----------------------------------------------------------------
Projectile *objEnsureProjectile(PropRecord *prop);
f32 objGetWidth(ObjectRecord *obj);
// 1 moved (or nothing to do), 0 blocked: then hitpos and normal hold the
// wall, and the object slid up to 99 % of the free distance.
s32 objTryMovePropWithCollision(ObjectRecord *obj, const coord3d *target, coord3d *hitpos, coord3d *normal);

// --- Ray tests of projectiles ------------------------------------------------------------
// 1 when the segment crosses the prop's polygon nearer than *dist.
s32 propRayHitCollisionBounds(PropRecord *prop, const coord3d *start, const coord3d *end, const coord3d *dir,
                              coord3d *hitpos, coord3d *normal, f32 *dist);
s32 chrRayHitModel(PropRecord *prop, const coord3d *origin, const coord3d *dir, f32 reach,
                   const coord3d *modelOrigin, const coord3d *modelDir, coord3d *hitpos, coord3d *normal,
                   f32 *dist);

// --- Motion profile ------------------------------------------------------------------------
// Step source of the profile: 0 the animation step, 1 whole clock ticks, 2+
// one step a call.
extern s32 g_portApplySpeedFieldPaced;
// Moves *pos toward target accelerating and braking; the steps taken.
s32 chrobjApplySpeed(f32 *pos, f32 target, f32 *speed, f32 accel, f32 decel, f32 maxspeed);
// The same on an angle in radians, the shorter way round, kept in [0, 2pi).
s32 chrobjCallsApplySpeed(f32 *angle, f32 target, f32 *speed, f32 accel, f32 decel, f32 maxspeed);

// --- Rest and placement --------------------------------------------------------------------
void objSettle(ObjectRecord *obj, const coord3d *contact);
void mtxOrientToNormal(const coord3d *dir, Mtxf *out);
void objPlaceOnSurface(ObjectRecord *obj, const coord3d *pos, struct StandTile *tile, const coord3d *normal);
s32 objEmbed(PropRecord *prop, PropRecord *parent, struct Model *model, struct ModelNode *node);

// --- Weapon objects ------------------------------------------------------------------------
void propExplode(PropRecord *prop, s32 type);
void chrobjWeaponTick(PropRecord *prop);

// --- 2D polygons and clearance ------------------------------------------------------------
s32 chrobjSeparatingAxisTheorem(const coord2d *a, s32 na, const coord2d *b, s32 nb);
s32 chrobjTestPolygonsTouchingOrOverlap2D(const coord2d *a, s32 na, const coord2d *b, s32 nb);
s32 chrobjTestPointPolygonCollision(const coord3d *point, f32 radius, const coord2d *polygon, s32 n);
// Distance to the nearest edge, 0 inside, -1 without edges.
f32 portPointPolygonDist2D(const coord2d *polygon, s32 n, f32 x, f32 z);
s32 propTestClearance(PropRecord *prop);

// --- Vehicles --------------------------------------------------------------------------------
s32 portVehiclePlayerBrush(PropRecord *prop, const coord3d *from, f32 yaw, f32 prevyaw);
s32 vehicleAlignToGround(ObjectRecord *vehicle);

// --- Glass -----------------------------------------------------------------------------------
s32 glassCalculateOpacity(const coord3d *pos, f32 xludist, f32 opadist, f32 frac);

// --- Throw and fall steps ------------------------------------------------------------------
void mtxLoadRandomRotation(Mtxf *m);
void objRandomVelocityAndSpin(coord3d *vel, Mtxf *m);
void objFallStep1D(f32 *pos, f32 *vel, f32 dt);
void objFallStep3D(coord3d *pos, coord3d *vel, f32 dt);
void objFallStepWithSpin(coord3d *pos, coord3d *vel, Mtxf *mtx, const Mtxf *spin, s32 n);
void objApplySpinSteps(Mtxf *mtx, const Mtxf *spin, s32 n);

// Empties the proximity-mine table and the remote trigger bits (stage load).
void objWeaponReset(void);

// Tests: the mine table, the trigger bits, the blocker and the carry slots
// emptied.
void objMoveResetForTest(void);
