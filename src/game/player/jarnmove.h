// The player's movement: the per-tick intentions of the controls (MoveData)
// turned into walk, strafe, turn and look speeds, the movement step that
// carries the player over the collision tiles with gravity, steps and the
// landing dip, and the collision moves with their retries and recovery.
#pragma once

#include "game/chr/chr.h"
#include "game/player/bhead.h"
#include "game/player/player.h"

struct StandTile;

// One tick's intentions of the controls, filled by the input step and read
// by the speed step. Every field is zero at the start of a call unless set.
typedef struct MoveData {
    s32 analogWalk, analogStrafe, analogPitch, analogTurn;
    s32 controlStickYRaw, controlStickXRaw, controlStickYSafe, controlStickXSafe;
    s32 disableLookAhead, invertPitch, canAutoAim, detonating;
    s32 rLeanRight, rLeanLeft, crouchUp, crouchDown;
    f32 zoomInFovPersec, zoomOutFovPersec;
    s32 zooming, aiming, weaponForwardOffset, weaponBackOffset;
    f32 aimTurnRightSpeed, aimTurnLeftSpeed, speedVertaUp, speedVertaDown;
    f32 tankTurnRightSpeed, tankTurnLeftSpeed;
    s32 digitalStepRight, digitalStepLeft, digitalStepBack, digitalStepForward;
    s32 canNaturalPitch, canNaturalTurn, canTurnTank, canLookAhead;
    s32 btap, triggerOn, canManualAim, canSwivelGun;
    f32 freeLookDx, freeLookDy;
} MoveData;

// --- The port input state the movement reads (written by the input step) ---
extern s32 g_portMouseDirect;  // mouse look works in degrees this tick
extern f32 g_portMouseYawDeg, g_portMousePitchDeg;
extern f32 g_portPadLookYawDeg, g_portPadLookPitchDeg;
extern f32 g_portPadTankSteer;
// This tick: the second stick came from the player's own pad, that stick is
// the movement stick, digital walking came from the movement keys.
extern s32 sPortTwinFed, sPortTwinMoveSecond, sPortDigitalWalk;
// Per player: ticks of walking, for the look-ahead centring.
extern f32 sPortLookAheadHold[4];
// Aim lock (the crosshair stays centred and the view follows).
s32 portAimLockActive(void);
// Logs why a recovery push was declined (under QV_BLOCKDBG, throttled).
void portUnwedgeWhy(const char *reason);

// --- The tank's state the speeds read and write ---
extern f32 g_TankTurretTurn, g_TankTurnSpeed;
extern s32 g_TankDamagePenaltyTicks, g_EnterTankAudioState;

// --- Speeds, turning, pitch and look-ahead ---
// Digital ramps, dir -1, 0 or 1.
void jarnviewUpdateSpeedSideways(s32 dir);
void jarnviewUpdateSpeedForwards(s32 dir);
// Eases the pitch or turn speed toward the target of rate v.
void jarnviewCurrentPlayerUpdateSpeedVerta(f32 v);
void jarnviewCurrentPlayerUpdateSpeedTheta(f32 v);
// 0 for v = 0, else -0.7 x v x the field-of-view ratio.
f32 jarnviewTargetLookSpeed(f32 v);
// Wraps and clamps the pitch and derives the sines, cosines and facing.
void jarnviewApplyVertaTheta(void);
// The pitch the look-ahead centres toward, in degrees.
f32 jarnviewLookAheadTarget(void);
// The movement and view speeds of one tick from the intentions (run by the
// input step after its fire and zoom step); calls the lean and crouch step.
void jarnviewUpdateMovementSpeeds(MoveData *md);
// The input step's lean and crouch requests (run inside the speed step).
void jarnviewLeanAndCrouch(MoveData *md);
// The current field of view over the configured one.
f32 jarnviewFovRatio(void);

// --- The movement step ---
extern coord3d g_DefaultMoveJarnOffset;
extern s32 g_jarnviewForceDisarm;
extern s32 g_portJarnFrozenTick;
// The movement step of the current player.
void MoveJarn(s8 stick_x, s8 stick_y, u16 buttons, u16 oldbuttons);
// Floor, gravity, landing and the landing dip.
void jarnviewUpdatePlayerY(s32 use_stanHeight, f32 stanHeight_offset);
// The floor height at (x, z) (on the tank, the tank's).
f32 jarnviewYPositionRelated(struct StandTile *tile, f32 x, f32 z);
// Eye height, body top, view position, tiles and the lagged view.
void jarnviewUpdatePlayerCollisionPositionFields(void);
// The collision diamond.
void jarnviewUpdatePlayerCollisionBounds(void);
// A player prop's radius, height and the step-over height (30).
void jarnviewGetCollisionRadius(PropRecord *prop, f32 *collision_radius, f32 *height, f32 *always_30);

// --- Steps of other parts of the player code the movement calls ---
// The input step: turns the controls into speeds, lean and crouch.
void jarnviewProcessInput(s8 stick_x, s8 stick_y, u16 buttons, u16 oldbuttons);
// The head animation: advances the gait and leaves the tick's walking
// displacement in headpos.
void jarnviewMoveAnimationTick(f32 activity, f32 forwards, f32 side);
// The gait's rows (g_JarnMoveAnimationSetup: 0 walk, 1 run) and the
// breathing value: bhead.h.
void jarnviewPlayerTickDamageAndHealth(void);
void jarnviewPlayerTickExplode(void);
void jarnviewKillCurrentPlayer(void);
void currentPlayerUnEquipWeaponWrapper(s32 hand, s32 item);
void jarnviewPlayerStopAudioForPause(void);
void portPauseBoxTick(void);
void jarnviewWatchAnimationTick(void);
void gunSetJarnWeaponSway(f32 breath, f32 activity, f32 pitchrate, f32 speedtheta);
void gunSetOffsetRelated(f32 angle);
// The turbo cheat's fast movement and the debug-position readout.
s32 jarnviewTurboModeOn(void);
s32 jarnviewDebugPosOn(void);
extern coord3d g_ForceJarnMoveOffset;
// The tank: the prop the player stands on or rides with its floor offset,
// the world's tank found by walking into it, the entry permission, the
// entry state, and the tank's own legality test.
extern PropRecord *g_PlayerTankProp, *g_WorldTankProp;
extern f32 g_PlayerTankYOffset;
extern s32 g_JarnCanEnterTank;
s32 jarnviewTankEntryState(void);
s32 jarnviewTankTryMoveToStan(coord3d *target, struct StandTile **tile_out);
// The tank's part of the movement step: its move, the left-over engine
// sounds run down on foot, its body update, its outline, and the floor
// offset on its platform (non-zero: the move is skipped this frame).
void jarnviewTankMove(coord3d *move);
void jarnviewRunDownTankSounds(void);
void jarnviewTankBodyUpdate(void);
void jarnviewGetTankCollisionBounds(rect4f *bounds);
s32 jarnviewTankPlatformStep(void);
// The stage's camera mode moves the player with the controls (modes 0 and
// 10, and 4 while the timer runs).
s32 jarnviewControlsMovePlayer(void);

// --- Collision ---
void jarnviewCalcUpdatePlayerCollision(coord3d *offset, s32 allow_scoot);
s32 jarnviewTryMoveToStan(coord3d *target, struct StandTile **tile_out);
s32 jarnviewTrySimpleMovePlayerCollision(coord3d *next, coord3d *edge_a, coord3d *edge_b);
s32 jarnviewTryFractionMovePlayerCollision(coord3d *next, coord3d *edge1_a, coord3d *edge1_b, coord3d *edge2_a,
                                           coord3d *edge2_b);
s32 jarnviewTryEdgeMovePlayerCollision(coord3d *next, coord3d *edge_a, coord3d *edge_b);
s32 jarnviewTryEndHopPlayerCollision(coord3d *next, coord3d *edge_a, coord3d *edge_b);
void change_player_pos_to_target(collision434 *col, coord3d *pos, struct StandTile *tile);
s32 jarnviewTestLineUnobstructed(struct StandTile **tile_io, f32 x, f32 z, f32 dest_x, f32 dest_z, u32 cdtypes,
                                 coord3d *coord_from, coord3d *coord_to);
void jarnviewUpdatePlayerRoom(player *p);
void jarnviewDeregisterPlayerRoom(player *p);
void jarnviewRemovePlayerBody(void);
// The last move's outcome: refused first try, fraction result (9 none),
// recovery push made.
extern s32 s_portLastBlocked, s_portLastFrac, s_portLastUnw;
// The recovery state and the last good tile, per local player.
typedef struct JarnRecovery {
    coord3d stuckanchor[4];
    s32 stuckfields[4];
    s32 lastpush60[4];
    struct StandTile *portLastGoodTile[4];
    coord3d portLastGoodPos[4];
    u32 oobcount[4];
} JarnRecovery;
extern JarnRecovery g_JarnRecovery;
// Clears the recovery state and re-reads the switches (tests).
void jarnviewCollisionTestReset(void);
// Clears the movement switches read once and the look-ahead holds (tests).
void jarnmoveTestReset(void);
void jarnspeedTestReset(void);
