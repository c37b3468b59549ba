// The drivable tank: standing on its deck, boarding, the drive with its hull
// turn and pushes, the turret and gun pitch, the engine and motion sounds,
// placing the tank from the rider, crushing and the collision tests.
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"
#include "game/prop/prop.h"
#include "snd.h"

struct StandTile;

// The boarding climb's length (ticks), the seat's height below the top of
// the turret, and how fast the deck lifts a player walking on (units a tick).
#define TANK_BOARD_TICKS 45.0f
#define TANK_SEAT_DROP 37.0f
#define TANK_DECK_RISE 20.0f
// Sounds: the motion loop, the engine loop, the engine's start.
#define TANK_SFX_MOTION 62
#define TANK_SFX_ENGINE 65
#define TANK_SFX_ENGINE_START 66
// Boarding states.
#define TANK_STATE_CLIMBING 0
#define TANK_STATE_SEATED 1
#define TANK_STATE_DRIVING 2

// 1 while the player boards or drives the tank.
extern s32 g_PlayerIsInTank;
extern PropRecord *g_PlayerTankProp, *g_WorldTankProp;
extern f32 g_PlayerTankYOffset;
extern s32 g_JarnCanEnterTank;
extern s32 g_EnterTankAudioState;
extern f32 g_TankEnteringSitHeight, g_TankEnteringSitHeightRemain;
extern coord3d g_EnterTankCoord;
extern f32 g_TankEnterJarnVertAngleDeg, g_TankEnterJarnHorizAngleDeg;
extern f32 g_TankOrientationAngle, g_TankTurretTurn, g_TankTurretAngle, g_TankTurnSpeed;
extern f32 g_TankTurretOrientationAngleDeg, g_TankTurretOrientationAngleRad, tank_turret_turn_speed;
extern f32 g_TankTurretVerticalAngleRelated, g_TankTurretVerticalAngle;
// Cleared with the rest at stage start; nothing turns it.
extern f32 tank_turret_unused_angle;
extern coord3d g_TankModelPositionOffset;
extern s32 g_TankDamagePenaltyTicks;
extern ALSoundState *g_TankSfxState[2];
extern s32 g_TankEngineSfxVolume;

s32 isJarnInTank(void);
// The current player rides the tank.
s32 currentPlayerInTank(void);
// The current player's tank, or null.
struct ObjectRecord *get_ptr_for_players_tank(void);
// The tank's hull outline with its centre and hull angle.
void jarnviewGetTankCollisionBounds(rect4f *out, const coord3d *centre, f32 angle);
// 1 when the tank fits at centre with the hull angle; else 0 and, when
// edge_a is given, the blocked segment (y 0).
s32 jarnviewTankCollisionStatus(const coord3d *centre, struct StandTile *tile, f32 angle, coord3d *edge_a,
                                coord3d *edge_b);
s32 jarnviewCallTankCollisionStatus(const coord3d *centre, struct StandTile *tile, f32 angle);
void jarnviewTankModelRotationRelated(void);
void jarnviewGetTankGunDirection(coord3d *out);
// The tank gun's tip in the world while the ridden tank is on screen: 1,
// else 0 (out untouched).
s32 jarnviewGetTankGunPosition(coord3d *out);
f32 jarnviewGetTankGunPitch(void);
// Stage unload: the two loops' line, and both stopped where they play.
void cleanupSFXRelated(void);

// The hull turn's push out of a wall: from the blocked hull segment ea-eb
// and, when haveEdge, the level's blocking edge A-B, with c the centre.
// 1 with push (1.01 x the smaller estimate along its normal), 0 when
// neither estimate exists.
s32 tankPushEstimate(const coord3d *c, const coord3d *ea, const coord3d *eb, s32 haveEdge, const coord3d *A,
                     const coord3d *B, coord3d *push);
// The point lies inside the turret's outline (the record's count word names
// how many of its points, four at most).
s32 tankPointOnTurret(const struct TankRecord *tank, const coord3d *pos);
// The loops' volumes for a load.
s32 tankMotionVolume(f32 load);
s32 tankEngineVolume(f32 load);
// The hull's and the turret's heights (scaled; 0 without the node's box).
f32 tankHullHeight(const ObjectRecord *obj);
f32 tankTurretHeight(const ObjectRecord *obj);
// The stage start's clearing of the tank state (the player's intro section).
void tankStageReset(void);
// Tests: every tank global back to its start.
void tankTestReset(void);
