// The player's input step: one tick's intentions (MoveData) read from the
// controller sample, the mouse and the keys, the port's input state that
// steers the simulation, the control-state queries, the crosshair aiming
// with the port's mouse aim, and the head bob that carries the player.
#pragma once

#include "game/model/gamemath.h"
#include "game/prop/prop.h"
#include "console/os.h"

// One tick's intentions (MoveData) and the movement steps: jarnmove.h.
#include "game/player/jarnmove.h"

// Console button bits.
#define BTN_A 0x8000
#define BTN_B 0x4000
#define BTN_Z 0x2000
#define BTN_START 0x1000
#define BTN_UP_PAIR 0x0808
#define BTN_DOWN_PAIR 0x0404
#define BTN_LEFT_PAIR 0x0202
#define BTN_RIGHT_PAIR 0x0101
#define BTN_L 0x0020
#define BTN_R 0x0010
#define BTN_C_DOWN 0x0004

// --- Port input state (game data: rollback snapshots carry it) -----------------
extern s32 g_portMouseDirect;
extern f32 g_portMouseYawDeg, g_portMousePitchDeg;
extern f32 g_portPadLookYawDeg, g_portPadLookPitchDeg;
extern f32 g_portPadTankSteer;
extern f32 sPortLookAheadHold[4];
extern s32 sPortDigitalWalk, sPortTwinFed, sPortTwinMoveSecond;
extern s32 port_aim_look_on, port_aim_look_x, port_aim_look_y;
extern u8 sPadLookNatural[4];
extern s32 g_portJarnFrozenTick;
extern s32 g_jarnviewForceDisarm;

// --- The input step ---------------------------------------------------------------
// The dead zone every stick value that moves or looks goes through.
s32 jarnviewDeadZone(s32 v);
// The current player's input step (called by the movement step).
void jarnviewProcessInput(s8 stick_x, s8 stick_y, u16 buttons, u16 oldbuttons);
// Lean and crouch requests (run by the speed step after the walking speeds).
void jarnviewLeanAndCrouch(MoveData *md);
// The movement and view speeds from one tick's intentions (the movement
// code's; it calls jarnviewLeanAndCrouch on foot).
void jarnviewUpdateMovementSpeeds(MoveData *md);
// Edge rates from look input, as the aim-mode stick sets them.
void portAimEdgeTurnFromLook(MoveData *md, s32 x, s32 y);
// QV_PADLOOK: 1 direct, 0 natural (read once).
s32 portPadLookDirect(void);
// Forgets the switches read once and the port input state (tests).
void jarninputTestReset(void);
// The intentions of the last input step (tests).
const MoveData *jarninputLastMoveData(void);

// --- Control-state queries --------------------------------------------------------
s32 portMouseLookPermitted(void);
s32 portPlayerControlsLive(s32 p);
s32 portKbmPlayer(void);
s32 portSecondRumbleIndex(s32 pn);
s32 portTankTurretWeaponHeld(void);
void portUnwedgeWhy(const char *reason);

// --- Crosshair aiming and aim assistance ------------------------------------------
typedef struct PortMouseAim {
    f32 swivelX, swivelY;
    s32 seeded, swayFromMouse, mouseMoved;
    f32 posX, posY;
    f32 swayLpX, swayLpY;
} PortMouseAim;
extern PortMouseAim sPortMouseAim[4];
// Set while the manual-aim crosshair call makes the crosshair jump.
extern s32 g_portAimCrosshairSnap;

void currentPlayerSetLookAheadSetting(s32 v);
s32 currentPlayerGetLookAheadSetting(void);
void currentPlayerSetYAutoAimEnabled(s32 v);
void currentPlayerSetXAutoAimEnabled(s32 v);
s32 currentPlayerGetYAutoAimEnabled(void);
s32 currentPlayerGetXAutoAimEnabled(void);
s32 currentPlayerGetYAutoAimEnabledRedirect(void);
s32 currentPlayerGetXAutoAimEnabledRedirect(void);
s32 currentPlayerGetIsAiming(void);
void jarnviewUpdateYAutoAimTime(PropRecord *target, f32 y);
void jarnviewUpdateXAutoAimTime(PropRecord *target, f32 x);
s32 portAimLockActive(void);
f32 portAimReachX(void);
f32 portAimIsoY(void);
// The mouse's edge turning (before the fire step).
void jarnaimMouseEdgeTurn(MoveData *md);
// The mouse aim state and the crosshair target (end of the input step).
void jarnaimUpdate(const MoveData *md);
// Forgets the switches read once and the mouse aim table (tests).
void jarnaimTestReset(void);

// --- What the input step asks of the hands, watch, tank and match watch menu ------
s32 disablePlayerActionsWhenPausedOrInMpMenu(void);
s32 portMpGamePaused(void);
s32 portMpPlayStopped(void);
s32 portMpGameOver(void);
void trigger_solo_watch_menu(s32 arg);
s32 portWatchModalBack(void);
void portWatchRequestPage(s32 page);
void gunTickGameplay(s32 triggerOn);
void gunSetSightVisible(s32 reason, s32 visible);
void gunSetAimType(s32 type);
f32 get_item_in_hand_zoom(void);
void camera_sniper_zoom_in(f32 rate);
void camera_sniper_zoom_out(f32 rate);
void chrCheckGuardsHeardSound(f32 noise);
void jarnviewTriggerWatchZoom(f32 fovy);
void jarnviewUpdateWatchZoomIn(void);
void backstep_through_inventory(void);
void advance_through_inventory(void);
void trigger_remote_mine_detonation(void);
void autoadvance_on_deplete_all_ammo(void);
void jarnviewTankModelRotationRelated(void);
// The crosshair moves toward (x, y) at the given speeds.
void jarnviewSetCrosshairTarget(f32 x, f32 y, f32 crossSpeed, f32 aimLockSpeed);
// The tank beside the player and whether it may be entered.
extern PropRecord *g_PlayerTankProp;
extern s32 g_JarnCanEnterTank;
