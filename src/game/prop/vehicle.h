// Vehicles and aircraft: the speed approach, engine sounds, a vehicle's path
// heading, turn, drift and clear-path and footprint checks, braking at the
// path's end, the refusal that restores place and rooms, and the fast-tick
// carry (the part of a move lost to single precision kept in double, and a
// blocked vehicle's speed loss at most once per two ticks); an aircraft's
// animation steps; wheel and rotor matrices.
#pragma once

#include "console/os.h"
#include "game/prop/prop.h"

struct VehichleRecord;
struct PadRecord;

#define VEHICLE_ENGINE_SFX 65
#define AIRCRAFT_ENGINE_SFX 58
// flags2: the engine stays silent; flags: snap the heading (vehicle) or turn
// the rotor about z and silence the engine (aircraft).
#define OBJFLAG2_VEHICLE_SILENT 0x00080000u
#define OBJFLAG_VEHICLE_SNAP 0x20000000u
#define VEHICLE_TURN_ACCEL 0.00010908308f
#define VEHICLE_TURN_DECEL 0.00021816617f
#define VEHICLE_TURN_MAX 0.006544985f
#define VEHICLE_STRAIGHT_RADIUS 10.0f
#define VEHICLE_ARRIVE_RANGE 100.0f
#define VEHICLE_CLEAR_RADIUS 10.0f
#define VEHICLE_BRAKE_TICKS 60.0f
#define VEHICLE_SWITCH_FOOTPRINT 10
#define VEHICLE_SWITCH_WHEEL_BOX 6
#define AIRCRAFT_ANIM_SCALE_BIG 10.438f
#define AIRCRAFT_ANIM_SCALE 1.0438f

// c moves to a over t ticks (t counts down; negative leaves c alone).
void vehicleApproach(f32 *c, f32 a, f32 *t);
void vehicleTick(PropRecord *prop);
void aircraftTick(PropRecord *prop);
void vehicleSetMatrices(PropRecord *prop);
// Whether a blocked vehicle loses its speed this frame (see vehicle.cpp).
s32 portVehicleSpeedLossDue(struct VehichleRecord *vehicle);
// The floor walks round the footprint of switch node 10 from the position.
s32 vehicleFootprintClear(ObjectRecord *obj);
// The pad of a path's waypoint (the stage setup's; tests put their own).
extern const struct PadRecord *(*g_VehiclePadLookup)(s32 padnum);
