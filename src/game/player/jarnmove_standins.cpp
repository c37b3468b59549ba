// Weak stand-ins for what the movement step calls in player code that is not
// written yet: the input step (stick y walks, stick x turns), the head
// animation (a constant gait that carries the player at half the run row's
// multiplier per unit of speed, with the head at the feet until the gait
// model lifts it, so the eye stands at the body's 30-unit minimum), lean and
// crouch from the
// request flags, the damage, explosion, watch and pause ticks, the weapon
// sway, the tank (never ridden), the turbo cheat and the body character's
// room detection. The port input state starts with the mouse in degrees.
#include "game/player/jarnmove.h"

#include "deb.h"
#include "game/level/lvl.h"
#include "port_console.h"
#include "port_env.h"

#define WEAK __attribute__((weak))

WEAK s32 g_portMouseDirect = 1;
WEAK f32 g_portMouseYawDeg, g_portMousePitchDeg;
WEAK f32 g_portPadLookYawDeg, g_portPadLookPitchDeg;
WEAK f32 g_portPadTankSteer;
WEAK s32 sPortTwinFed, sPortTwinMoveSecond, sPortDigitalWalk;
WEAK s32 portAimLockActive(void) { return 0; }

static s32 sUnwedgeWhyOn = -1;
static s32 sUnwedgeWhyLast = -1000;
WEAK void portUnwedgeWhy(const char *reason) {
    if (sUnwedgeWhyOn < 0) sUnwedgeWhyOn = portEnvGet("QV_BLOCKDBG") ? 1 : 0;
    if (!sUnwedgeWhyOn || g_GlobalTimer - sUnwedgeWhyLast < 60) return;
    sUnwedgeWhyLast = g_GlobalTimer;
    portConLogf("qv:   unwedge declined: %s\n", reason);
}

WEAK f32 g_TankTurretTurn, g_TankTurnSpeed;
WEAK s32 g_TankDamagePenaltyTicks, g_EnterTankAudioState;

static s32 deadZone(s32 v) { return v < -5 ? v + 5 : v > 5 ? v - 5 : 0; }

WEAK void jarnviewProcessInput(s8 stick_x, s8 stick_y, u16, u16) {
    debStandinNote("jarnviewProcessInput");
    MoveData md = {};
    md.invertPitch = 1;
    md.analogWalk = deadZone(stick_y);
    md.analogTurn = deadZone(stick_x);
    md.canLookAhead = 1;
    md.canNaturalTurn = 1;
    md.canSwivelGun = 1;
    jarnviewUpdateMovementSpeeds(&md);
}

WEAK void jarnviewLeanAndCrouch(MoveData *md) {
    player *p = g_CurrentPlayer;
    p->swaytarget = md->rLeanLeft ? -75.0f : md->rLeanRight ? 75.0f : 0.0f;
    if (md->crouchDown)
        currentPlayerAdjustCrouchPos(-2);
    else if (md->crouchUp)
        currentPlayerAdjustCrouchPos(2);
}

// Walk, side and run rows.
WEAK JarnMoveAnimRow g_JarnMoveAnimationSetup[3] = {{2.0f}, {2.0f}, {4.0f}};

WEAK void jarnviewMoveAnimationTick(f32, f32 forwards, f32 side) {
    player *p = g_CurrentPlayer;
    p->headpos.x = g_GlobalTimerDelta > 0.0f ? side / g_GlobalTimerDelta : 0.0f;
    p->headpos.y = 0.0f;
    p->headpos.z = 0.5f * g_JarnMoveAnimationSetup[2].speedMultiplier * forwards;
}

WEAK f32 bheadGetBreathingValue(void) { return g_CurrentPlayer ? g_CurrentPlayer->jarnbreathing : 0.0f; }
WEAK void jarnviewPlayerTickDamageAndHealth(void) {}
WEAK void jarnviewPlayerTickExplode(void) {}
WEAK void jarnviewKillCurrentPlayer(void) { debStandinNote("jarnviewKillCurrentPlayer"); }
WEAK void currentPlayerUnEquipWeaponWrapper(s32 hand, s32) {
    debStandinNote("currentPlayerUnEquipWeaponWrapper");
    if (g_CurrentPlayer && (hand == 0 || hand == 1)) g_CurrentPlayer->hands[hand].item = 0;
}
WEAK void jarnviewPlayerStopAudioForPause(void) {}
WEAK void portPauseBoxTick(void) {}
WEAK void jarnviewWatchAnimationTick(void) {}
WEAK void gunSetJarnWeaponSway(f32, f32, f32, f32) {}
WEAK void gunSetOffsetRelated(f32) {}
WEAK s32 jarnviewTurboModeOn(void) { return 0; }
WEAK s32 jarnviewDebugPosOn(void) { return 0; }
WEAK coord3d g_ForceJarnMoveOffset;

WEAK PropRecord *g_PlayerTankProp, *g_WorldTankProp;
WEAK f32 g_PlayerTankYOffset;
WEAK s32 g_JarnCanEnterTank;
WEAK s32 jarnviewTankEntryState(void) { return 0; }
WEAK s32 jarnviewTankTryMoveToStan(coord3d *, struct StandTile **) { return 0; }
WEAK void jarnviewTankMove(coord3d *) { debStandinNote("jarnviewTankMove"); }
WEAK void jarnviewRunDownTankSounds(void) {}
WEAK void jarnviewTankBodyUpdate(void) {}
WEAK void jarnviewGetTankCollisionBounds(rect4f *) {}
WEAK s32 jarnviewTankPlatformStep(void) { return 0; }
// No intro or death cameras yet: a stage plays in first person (tests may
// set another mode).
WEAK s32 g_jarnviewCameraModeStandin = CAMERAMODE_FP_STANDIN;
WEAK s32 jarnviewGlobalCameraMode(void) { return g_jarnviewCameraModeStandin; }
WEAK void chrDetectRooms(struct ChrRecord *) { debStandinNote("chrDetectRooms"); }
WEAK void chrpropCleanupForRemoval(struct ChrRecord *) { debStandinNote("chrpropCleanupForRemoval"); }
