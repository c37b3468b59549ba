// The player code's answers to the input layer (minimal: controls are live
// whenever a stage runs, and no match menu or watch mouse mode exists yet).
#include "game/player/player_input.h"
#include "game/player/player.h"
#include "game/menu/menu.h"

int g_portWatchMouseOpen;

static int sTestControlsLive = -1;
static int sTestCrouchPos = 2;
void portPlayerTestSet(int controlsLive, int crouchPos) {
    sTestControlsLive = controlsLive;
    sTestCrouchPos = crouchPos;
}

int portJarnControlsLive(void) { return sTestControlsLive >= 0 ? sTestControlsLive : portStageRunning() ? 1 : 0; }
int portKbmControlsLive(void) { return portStageRunning() ? 1 : 0; }
int portKbmPlayerInMatch(void) { return portStageRunning() && getPlayerCount() > 1; }
int portKbmPlayerMenuOpen(void) { return 0; }
int portKbmPlayerHudState(void) { return 0; }

// No crouching or tank exist yet: the player stands.
int g_PlayerIsInTank;
int portPlayerCrouchPos(void) { return sTestCrouchPos; }
// The weapon each hand holds (stand-in until the hands' switching exists:
// what was last equipped).
int getCurrentPlayerWeaponId(int hand) {
    const player *p = g_CurrentPlayer;
    return p && (hand == 0 || hand == 1) ? p->hands[hand].item : 0;
}
void gunRequestHandWeaponChange(int, int, int) {}
// The hand record keeps its action state; the weapons a switch goes to and
// came from are the gun code's (stand-in until the player's gun code is
// built: no switch is ever under way, so both are 0).
void portPlayerHandLogState(int hand, int *state, int *next, int *prev) {
    const player *p = g_CurrentPlayer;
    *state = (p && (hand == 0 || hand == 1)) ? p->hands[hand].weapon_action_state : 0;
    *next = 0;
    *prev = 0;
}
// Stand-in until the player's aim controls are built: nobody aims yet.
int portPlayerInSightAim(void) { return 0; }
// The global look and aim options all start on.
int portPlayerOptResolve(int, int own) { return own >= 0 ? own : 1; }
int portGameplayHasPointer(void) {
    return sTestControlsLive >= 0 ? sTestControlsLive : portStageRunning() && portJarnControlsLive();
}
