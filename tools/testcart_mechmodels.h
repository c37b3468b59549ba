// The mechanisms' models of the test cartridge (stage 45): an autogun, a
// camera, a vehicle and an aircraft, each a tree of groups (with matrices of
// their own where the game turns the part), boxes and switch nodes named by
// the file's switch words, in the counts propmodels_table.h gives.
//
// The autogun: a base box (matrix 0); switch 1 the yawing base group
// (matrix 1), switch 2 the pitching group (matrix 2) holding switch 4 the
// body (matrix 4) and the two barrels, switches 3 and 6 (matrices 3 and 5),
// each with its flash switch (5 and 7) over a flash box. The barrels point
// along the model's -x axis, the direction the gun's yaw turns towards its
// aim. The camera: a post; switch 0 the head group (matrix 1), switch 1 the
// lens box in it. The vehicle: its body box; switches 1-4 the wheel groups
// (front left, front right, rear left, rear right; matrices 1-4) at the axle
// height, switch 5 the cab group, switch 6 a wheel's box (in wheel 1),
// switch 10 the footprint box. The aircraft: switch 1 the body group
// (matrix 1), switch 2 the main rotor (matrix 2) with its blade, switch 3
// the tail rotor (matrix 3), switch 4 the tail (matrix 4).
//
// The same writer makes the two doors whose parts turn (PROP_MODEL_EYELIDDOOR
// and PROP_MODEL_IRISDOOR): a box of the doorway, then the eyelid door's two
// lids, switches 1 (upper, hinged at the top) and 2 (lower, hinged at the
// bottom), or the iris door's six blades about the doorway's centre, each an
// outer group on the rim (switch 2b + 1) holding its inner group (switch
// 2b + 2); every lid or blade group has the matrix of its switch's number.
#pragma once

#include <stdint.h>

#include <vector>

#include "game/prop/propmodels_table.h"

struct TcLevelFile;

// Node positions and boxes the tests check (model units).
#define TC_AUTOGUN_BASE_ORIGIN {0, 20, 0}
#define TC_AUTOGUN_PITCH_ORIGIN {0, 15, 0}
#define TC_AUTOGUN_BARREL_ORIGIN {-10, 0, -4}
#define TC_AUTOGUN_BARREL2_ORIGIN {-10, 0, 4}
#define TC_CCTV_HEAD_ORIGIN {0, 70, 0}
#define TC_VEHICLE_WHEEL1 {-35, 15, 45}
#define TC_VEHICLE_WHEEL2 {35, 15, 45}
#define TC_VEHICLE_WHEEL3 {-35, 15, -45}
#define TC_VEHICLE_WHEEL4 {35, 15, -45}
#define TC_VEHICLE_WHEEL_BOX {-5, 5, -15, 15, -15, 15}
#define TC_VEHICLE_FOOTPRINT {-40, 40, 0, 60, -70, 70}
#define TC_AIRCRAFT_ROTOR_ORIGIN {0, 50, 0}
#define TC_AIRCRAFT_TAIL_ROTOR_ORIGIN {5, 30, -75}
#define TC_AIRCRAFT_TAIL_ORIGIN {0, 20, -70}

// The doors' box and part origins (model units); blade b's outer group lies
// on a circle of TC_IRIS_RIM about the centre, at 60 b degrees.
#define TC_DOOR_PART_BOX {-150, 150, 0, 300, -10, 10}
#define TC_EYELID_UPPER_ORIGIN {0, 300, 0}
#define TC_EYELID_LOWER_ORIGIN {0, 0, 0}
#define TC_IRIS_CENTRE_Y 150
#define TC_IRIS_RIM 100
#define TC_IRIS_INNER_ORIGIN {-30, 0, 0}

// The model file of one of the four mechanisms (PROP_MODEL_AUTOGUN ..
// _AIRCRAFT) or the two doors; empty for any other number.
TcLevelFile tcMechModelFile(int model);
void tcAutogunModelBytes(std::vector<uint8_t> &out);
void tcCctvModelBytes(std::vector<uint8_t> &out);
void tcVehicleModelBytes(std::vector<uint8_t> &out);
void tcAircraftModelBytes(std::vector<uint8_t> &out);
void tcEyelidDoorModelBytes(std::vector<uint8_t> &out);
void tcIrisDoorModelBytes(std::vector<uint8_t> &out);
