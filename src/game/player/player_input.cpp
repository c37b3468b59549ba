// The player code's answers to the input layer: whether controls are live,
// the keyboard player's match state, crouch and aim, and the hands' weapons.
#include "game/player/player_input.h"

#include "game/menu/menu.h"
#include "game/player/movedata.h"
#include "game/player/player.h"
#include "port_net.h"

int g_portWatchMouseOpen;

// Test seam: -1 follows the game.
static int sTestControlsLive = -1;
static int sTestCrouchPos = 2;
void portPlayerTestSet(int controlsLive, int crouchPos) {
    sTestControlsLive = controlsLive;
    sTestCrouchPos = crouchPos;
}

int portJarnControlsLive(void) {
    if (sTestControlsLive >= 0) return sTestControlsLive;
    return portStageRunning() ? portMouseLookPermitted() : 0;
}

// The keyboard player: the local slot in a net match, else player 0.
static int kbmSlot(void) { return portNetMatchActive() ? portNetLocalSlot() : 0; }

int portKbmControlsLive(void) {
    if (sTestControlsLive >= 0) return sTestControlsLive;
    return portStageRunning() ? portPlayerControlsLive(kbmSlot()) : 0;
}
int portKbmPlayerInMatch(void) { return portStageRunning() && getPlayerCount() > 1; }
int portKbmPlayerMenuOpen(void) {
    if (!portKbmPlayerInMatch()) return 0;
    const int slot = kbmSlot();
    if (slot < 0) return 0;
    const player *p = playerGetRecord(slot);
    return p && p->mpmenuon && !portMpGameOver() ? 1 : 0;
}
int portKbmPlayerHudState(void) {
    if (!portStageRunning()) return 0;
    const int slot = kbmSlot();
    const player *p = slot >= 0 ? playerGetRecord(slot) : nullptr;
    if (!p) return 0;
    int bits = 0;
    if (p->insightaimmode) bits |= 0x10;
    if (p->watch_animation_state != 0) bits |= 0x04;
    if (p->crouchpos != 2) bits |= 0x20;
    if (p->jarndead) bits |= 0x40;
    return bits;
}

// The effective crouch position of the current player (the seam's while set).
int portPlayerCrouchPos(void) {
    if (sTestControlsLive >= 0 || !g_CurrentPlayer) return sTestCrouchPos;
    return currentPlayerGetCrouchPos();
}
// A hand's action state, the weapon a switch goes to and the weapon it held
// before.
void portPlayerHandLogState(int hand, int *state, int *next, int *prev) {
    const player *p = g_CurrentPlayer;
    const bool ok = p && (hand == 0 || hand == 1);
    *state = ok ? p->hands[hand].weapon_action_state : 0;
    *next = ok ? p->hands[hand].weapon_next_weapon : 0;
    *prev = ok ? p->hands[hand].previous_weapon : 0;
}
int portPlayerInSightAim(void) { return g_CurrentPlayer ? g_CurrentPlayer->insightaimmode : 0; }
int portGameplayHasPointer(void) {
    if (sTestControlsLive >= 0) return sTestControlsLive;
    return portStageRunning() ? portKbmControlsLive() : 0;
}
