// Security cameras and autoguns: the camera's sweep and its count towards the
// alarm, the autogun's idle sweep, tracking, barrel spin and fire frames with
// their flashes, shot sounds, hit accumulator, sparks, ricochets and tracers,
// and both kinds' joint matrices. The QV_SNDDBG trace prints "qv: agstat",
// "qv: agpos" and "qv: agsnd" lines; QV_AGRATE sets the fire rate.
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"
#include "game/model/modeltypes.h"
#include "game/prop/prop.h"

// Radians a camera head accelerates per tick squared.
#define CCTV_SWEEP_ACCEL 0.00065449846f
// Ticks of sight a camera needs (times the difficulty's camera factor).
#define CCTV_ALARM_TICKS 300
// flags bits: a camera off / a drone gun; the gun has seen the player; the
// gun was shot; the range counts height too.
#define OBJFLAG_CCTV_DISABLED_OR_DRONE 0x10000000u
#define OBJFLAG_AUTOGUN_SEEN 0x20000000u
#define OBJFLAG_CCTV_BLIND 0x20000000u
#define OBJFLAG_AUTOGUN_DAMAGED 0x40000000u
#define OBJFLAG_AUTOGUN_RANGE3D 0x08000000u
// flags2 bits: the idle sweep, holding still within it.
#define OBJFLAG2_AUTOGUN_IDLE 0x80000000u
#define OBJFLAG2_AUTOGUN_HOLD 0x40000000u
// Ticks the gun keeps its aim after losing sight.
#define AUTOGUN_HOLD_TICKS 120
#define AUTOGUN_LOOK_HALF_ANGLE 1.2217306f
#define AUTOGUN_SHOT_SFX 253
#define AUTOGUN_REPORTED_MAX 64
// Switch nodes of the gun's model.
#define AUTOGUN_SW_BASE 1
#define AUTOGUN_SW_PITCH 2
#define AUTOGUN_SW_BARREL 3
#define AUTOGUN_SW_BODY 4
#define AUTOGUN_SW_FLASH_A 5
#define AUTOGUN_SW_BARREL2 6
#define AUTOGUN_SW_FLASH_B 7

// The camera skeleton: switch node 0 is the head, node 1 the lens. Only its
// identity matters here (the camera models point at it).
extern ModelSkeleton skeleton_cctv;
#define CCTV_SW_HEAD 0
#define CCTV_SW_LENS 1

void cctvTick(PropRecord *prop);
void autogunTickAim(PropRecord *prop);
void autogunTickFire(PropRecord *prop);
void cctvAutogunSetMatrices(PropRecord *prop);
// Ages the gun's tracer by the frame's ticks.
void autogunAdvanceBeam(PropRecord *prop);

// The fire step's shared state, for tests.
typedef struct AutogunFireState {
    s32 agrate;        // -1 until read from QV_AGRATE
    s32 stampGt, lastFireGt;
    bool hadFire;
    f32 fireDelta;
    s32 census;
    PropRecord *seen[AUTOGUN_REPORTED_MAX];
} AutogunFireState;
extern AutogunFireState g_AutogunFire;
// Tests: forget the fire statics and the debug switches (read again).
void autogunResetForTest(void);

