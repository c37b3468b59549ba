// Weak stand-ins for what the movement step calls in player code that is not
// written yet: the weapon sway, the tank (never ridden) and the body
// character's room detection.
#include "game/player/jarnmove.h"

#include "deb.h"
#include "game/level/lvl.h"
#include "port_console.h"
#include "port_env.h"

#define WEAK __attribute__((weak))

WEAK f32 g_TankTurretTurn, g_TankTurnSpeed;
WEAK s32 g_TankDamagePenaltyTicks, g_EnterTankAudioState;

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
